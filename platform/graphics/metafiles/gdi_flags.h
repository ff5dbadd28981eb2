#pragma once

#include <cstdint>

namespace gfx {

// The style, mode and option values that metafile records carry, named once for playback and
// conversion alike.

// A pen's style: the line style in the low bits, end cap, join and PS_GEOMETRIC above them.
enum PenStyle : std::uint32_t {
    kPsSolid = 0,
    kPsDash = 1,
    kPsDot = 2,
    kPsDashDot = 3,
    kPsDashDotDot = 4,
    kPsNull = 5,
    kPsInsideFrame = 6,
    kPsUserStyle = 7,
    kPsAlternate = 8,
    kPsStyleMask = 0xF,
    kPsEndcapSquare = 0x100,
    kPsEndcapFlat = 0x200,
    kPsEndcapMask = 0xF00,
    kPsJoinBevel = 0x1000,
    kPsJoinMiter = 0x2000,
    kPsJoinMask = 0xF000,
    kPsGeometric = 0x10000,
};

enum BrushStyle : std::uint32_t {
    kBsSolid = 0,
    kBsNull = 1,
    kBsHatched = 2,
    kBsPattern = 3,
    kBsDibPattern = 5,
    kBsDibPatternPt = 6,
};

enum HatchStyle : std::uint32_t {
    kHsHorizontal = 0,
    kHsVertical = 1,
    kHsFDiagonal = 2,
    kHsBDiagonal = 3,
    kHsCross = 4,
    kHsDiagCross = 5,
};

// ExtTextOut's options.
enum TextOptions : std::uint32_t {
    kEtoOpaque = 0x2,
    kEtoClipped = 0x4,
    kEtoGlyphIndex = 0x10,
    kEtoNoRect = 0x100,
    kEtoSmallChars = 0x200,  // EMR_SMALLTEXTOUT: one byte a character
    kEtoPdy = 0x2000,
};

enum TextAlign : std::uint32_t {
    kTaUpdateCp = 1,
    kTaRight = 2,
    kTaCenter = 6,
    kTaHorizontalMask = 6,
    kTaBottom = 8,
    kTaBaseline = 24,
    kTaVerticalMask = 24,
};

enum MapMode : int {
    kMmText = 1,
    kMmLoMetric = 2,
    kMmHiMetric = 3,
    kMmLoEnglish = 4,
    kMmHiEnglish = 5,
    kMmTwips = 6,
    kMmIsotropic = 7,
    kMmAnisotropic = 8,
};

enum BackgroundMode : int { kTransparent = 1, kOpaque = 2 };
enum PolyFillMode : int { kAlternate = 1, kWinding = 2 };
enum GraphicsMode : int { kGmCompatible = 1, kGmAdvanced = 2 };
enum StretchMode : int { kBlackOnWhite = 1, kWhiteOnBlack = 2, kColorOnColor = 3, kHalftone = 4 };
enum ArcDirection : int { kCounterClockwise = 1, kClockwise = 2 };
enum RegionMode : int { kRgnAnd = 1, kRgnOr = 2, kRgnXor = 3, kRgnDiff = 4, kRgnCopy = 5 };
enum WorldTransformMode : std::uint32_t {
    kMwtIdentity = 1,
    kMwtLeftMultiply = 2,
    kMwtRightMultiply = 3,
    kMwtSet = 4,
};
enum GradientFillMode : std::uint32_t { kGradientFillRectH = 0, kGradientFillRectV = 1, kGradientFillTriangle = 2 };

// A font's character set: which code page its text is written in.
enum CharSet : std::uint8_t {
    kAnsiCharset = 0,
    kDefaultCharset = 1,
    kSymbolCharset = 2,
    kShiftJisCharset = 128,
    kHangulCharset = 129,
    kGb2312Charset = 134,
    kChineseBig5Charset = 136,
    kGreekCharset = 161,
    kTurkishCharset = 162,
    kVietnameseCharset = 163,
    kHebrewCharset = 177,
    kArabicCharset = 178,
    kBalticCharset = 186,
    kRussianCharset = 204,
    kThaiCharset = 222,
    kEastEuropeCharset = 238,
};

// The binary raster operation a pen draws with (SetROP2, 1..16).
inline constexpr int kR2CopyPen = 13;

// Ternary raster operations as blit records hold them.
inline constexpr std::uint32_t kRopSrcCopy = 0x00CC0020;
inline constexpr std::uint32_t kRopPatCopy = 0x00F00021;
inline constexpr std::uint32_t kRopDstInvert = 0x00550009;

}  // namespace gfx
