/*
 * Writes bytes into a named file, keeping an existing file's identity. write_in_place opens it,
 * write_all writes and syncs, and a failure on the way becomes an EditorError.
 */
#include "tools/write_in_place.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "picture_files/full_path.h"
#include "platform/graphics/errors.h"

namespace tools {

namespace {

constexpr mode_t kNewFileMode = 0666;

bool write_all(int fd, std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        // One write may take fewer bytes than asked, so the rest goes round again.
        bytes = bytes.subspan(std::size_t(n));
    }
    return ::fsync(fd) == 0;
}

}  // namespace

void write_in_place(const std::string& name, std::span<const std::uint8_t> bytes) {
    bool made = true;
    // With O_EXCL an existing file fails with EEXIST, so `made` stays true only for a file created
    // here.
    int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kNewFileMode);
    if (fd < 0 && errno == EEXIST) {
        made = false;
        fd = ::open(name.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    }
    if (fd < 0) throw gfx::EditorError(gfx::cannot_create_text(picture_files::full_path(name), errno));
    const bool written = write_all(fd, bytes);
    const bool closed = ::close(fd) == 0;
    if (!written || !closed) {
        if (made) ::unlink(name.c_str());
        throw gfx::EditorError(gfx::kStreamWriteError);
    }
}

}  // namespace tools
