#pragma once

#include <cstdint>
#include <span>

#include "platform/graphics/byte_source.h"

namespace gfx {

// The bytes of an open file, read on demand with pread so that a large pixel block goes straight
// from the file into its buffer (so it has no view of its bytes). Owns the descriptor; the size is
// the file's when opened.
class FileSource final : public ByteSource {
public:
    explicit FileSource(int fd);
    ~FileSource() override;
    FileSource(const FileSource&) = delete;
    FileSource& operator=(const FileSource&) = delete;

    std::uint64_t size() const override { return size_; }
    void read(std::uint64_t offset, std::span<std::uint8_t> out) const override;

private:
    int fd_;
    std::uint64_t size_ = 0;
};

}  // namespace gfx
