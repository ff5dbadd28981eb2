#include "platform/graphics/file_source.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/graphics/errors.h"
#include "platform/graphics/work_budget.h"

namespace gfx {

namespace {

// Large blocks are read in pieces, each one unit of work, so that a stop request is noticed
// between them.
constexpr std::size_t kLargestRead = std::size_t(32) << 20;

}  // namespace

FileSource::FileSource(int fd) : fd_(fd) {
    struct stat st {};
    if (::fstat(fd_, &st) == 0 && st.st_size > 0) size_ = std::uint64_t(st.st_size);
}

FileSource::~FileSource() { ::close(fd_); }

void FileSource::read(std::uint64_t offset, std::span<std::uint8_t> out) const {
    if (offset > size_ || out.size() > size_ - offset) fail_truncated();
    std::size_t done = 0;
    while (done < out.size()) {
        charge_work(1);
        const std::size_t want = std::min(out.size() - done, kLargestRead);
        const ssize_t got = ::pread(fd_, out.data() + done, want, off_t(offset + done));
        if (got < 0 && errno == EINTR) continue;
        // A file that shrank under us, or failed to read, ends early as far as the reader is concerned.
        if (got <= 0) fail_truncated("file read failed");
        done += std::size_t(got);
    }
}

}  // namespace gfx
