#pragma once

#include <cstdint>

namespace gfx {

// An object index with this bit set names a stock object by the number in its other bits.
inline constexpr std::uint32_t kStockObjectFlag = 0x80000000u;

inline bool is_stock_object(std::uint32_t index) { return (index & kStockObjectFlag) != 0; }
inline std::uint32_t stock_object_number(std::uint32_t index) { return index & ~kStockObjectFlag; }

// The stock objects a metafile may select.
enum StockObject : std::uint32_t {
    kWhiteBrush = 0,
    kLightGrayBrush = 1,
    kGrayBrush = 2,
    kDarkGrayBrush = 3,
    kBlackBrush = 4,
    kNullBrush = 5,
    kWhitePen = 6,
    kBlackPen = 7,
    kNullPen = 8,
    kOemFixedFont = 10,
    kAnsiFixedFont = 11,
    kAnsiVarFont = 12,
    kSystemFont = 13,
    kDeviceDefaultFont = 14,
    kDefaultPalette = 15,
    kSystemFixedFont = 16,
    kDefaultGuiFont = 17,
    kDcBrush = 18,
    kDcPen = 19,
};

}  // namespace gfx
