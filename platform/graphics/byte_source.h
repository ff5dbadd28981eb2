#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace gfx {

// Random-access bytes a reader decodes from: a whole file in memory, or a file read on demand so
// that large pixel blocks go straight into their final buffer.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    virtual std::uint64_t size() const = 0;
    // Fills `out` from `offset`; throws DecodeError{truncated} when the bytes are not all there.
    virtual void read(std::uint64_t offset, std::span<std::uint8_t> out) const = 0;
    // All the bytes at once, when the source holds them in memory, so that a reader can decode
    // them where they lie; empty for a source that reads on demand.
    virtual std::optional<std::span<const std::uint8_t>> view() const { return std::nullopt; }
};

class MemorySource final : public ByteSource {
public:
    explicit MemorySource(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    std::uint64_t size() const override { return bytes_.size(); }
    void read(std::uint64_t offset, std::span<std::uint8_t> out) const override;
    std::optional<std::span<const std::uint8_t>> view() const override { return bytes_; }

private:
    std::span<const std::uint8_t> bytes_;
};

// Little-endian field access on a buffer the caller has already bounds-checked.
inline std::uint16_t le16(const std::uint8_t* p) { return std::uint16_t(p[0] | (p[1] << 8)); }
inline std::uint32_t le32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}
inline std::int32_t le32s(const std::uint8_t* p) { return std::int32_t(le32(p)); }
inline std::int16_t le16s(const std::uint8_t* p) { return std::int16_t(le16(p)); }

}  // namespace gfx
