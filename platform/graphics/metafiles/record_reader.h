#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "platform/graphics/byte_source.h"

namespace gfx {

// Thrown when a field lies outside its record. What happens then is the reader's user's choice:
// playback and conversion both leave the record out and go on.
struct FieldOutsideRecord {};

// The bytes of one metafile record with bounds-checked little-endian fields at byte offsets.
class RecordReader {
public:
    explicit RecordReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    std::size_t size() const { return bytes_.size(); }
    bool has(std::uint64_t offset, std::uint64_t length) const {
        return offset <= bytes_.size() && length <= bytes_.size() - offset;
    }
    std::span<const std::uint8_t> bytes() const { return bytes_; }
    // `count` items of `item_bytes` from `offset`, all inside the record.
    std::span<const std::uint8_t> bytes(std::uint64_t offset, std::uint64_t count, std::uint64_t item_bytes = 1) const {
        if (item_bytes != 0 && count > bytes_.size() / item_bytes) throw FieldOutsideRecord{};
        need(offset, count * item_bytes);
        return bytes_.subspan(std::size_t(offset), std::size_t(count * item_bytes));
    }

    std::uint8_t u8(std::uint64_t at) const {
        need(at, 1);
        return bytes_[std::size_t(at)];
    }
    std::uint16_t u16(std::uint64_t at) const {
        need(at, 2);
        return le16(p(at));
    }
    std::int16_t i16(std::uint64_t at) const {
        need(at, 2);
        return le16s(p(at));
    }
    std::uint32_t u32(std::uint64_t at) const {
        need(at, 4);
        return le32(p(at));
    }
    std::int32_t i32(std::uint64_t at) const {
        need(at, 4);
        return le32s(p(at));
    }
    float f32(std::uint64_t at) const {
        const std::uint32_t v = u32(at);
        float f;
        std::memcpy(&f, &v, sizeof f);
        return f;
    }
    // A float where infinities and NaNs stand for 0.
    float finite_f32(std::uint64_t at) const {
        const float f = f32(at);
        return std::isfinite(f) ? f : 0.0f;
    }

private:
    void need(std::uint64_t offset, std::uint64_t length) const {
        if (!has(offset, length)) throw FieldOutsideRecord{};
    }
    const std::uint8_t* p(std::uint64_t at) const { return bytes_.data() + at; }

    std::span<const std::uint8_t> bytes_;
};

}  // namespace gfx
