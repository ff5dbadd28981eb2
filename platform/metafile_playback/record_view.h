#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "platform/graphics/byte_source.h"

namespace playback {

// Thrown when a field lies outside its record: the record is skipped, playback goes on.
struct RecordTooShort {};

// The bytes of one record with bounds-checked little-endian fields at byte offsets.
class RecordView {
public:
    explicit RecordView(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    std::size_t size() const { return bytes_.size(); }
    bool has(std::uint64_t offset, std::uint64_t length) const {
        return offset <= bytes_.size() && length <= bytes_.size() - offset;
    }
    std::span<const std::uint8_t> bytes() const { return bytes_; }
    std::span<const std::uint8_t> span(std::uint64_t offset, std::uint64_t length) const {
        need(offset, length);
        return bytes_.subspan(std::size_t(offset), std::size_t(length));
    }

    std::uint8_t u8(std::uint64_t at) const { need(at, 1); return bytes_[std::size_t(at)]; }
    std::uint16_t u16(std::uint64_t at) const { need(at, 2); return gfx::le16(p(at)); }
    std::int16_t i16(std::uint64_t at) const { need(at, 2); return gfx::le16s(p(at)); }
    std::uint32_t u32(std::uint64_t at) const { need(at, 4); return gfx::le32(p(at)); }
    std::int32_t i32(std::uint64_t at) const { need(at, 4); return gfx::le32s(p(at)); }
    float f32(std::uint64_t at) const {
        const std::uint32_t v = u32(at);
        float f;
        std::memcpy(&f, &v, sizeof f);
        return f;
    }

private:
    void need(std::uint64_t offset, std::uint64_t length) const {
        if (!has(offset, length)) throw RecordTooShort{};
    }
    const std::uint8_t* p(std::uint64_t at) const { return bytes_.data() + at; }

    std::span<const std::uint8_t> bytes_;
};

}  // namespace playback
