#include "picture_files/replace_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <future>
#include <string>
#include <system_error>

#include "picture_files/full_path.h"
#include "platform/graphics/errors.h"
#include "platform/graphics/work_budget.h"

namespace picture_files {

namespace {

// Links followed before giving up, as the system does for a path.
constexpr int kMaxLinkDepth = 40;
constexpr int kTempNameAttempts = 100;

[[noreturn]] void fail_create(const std::string& name, int error) {
    throw gfx::EditorError(gfx::cannot_create_text(full_path(name), error));
}

// The file a name finally stands for once its symbolic links are followed (the link itself when
// it loops or is too deep: opening it then fails with the system's reason).
std::string resolve_links(const std::string& name) {
    std::string path = name;
    for (int depth = 0; depth < kMaxLinkDepth; ++depth) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
        std::string target(std::size_t(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
        const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
        if (n < 0 || std::size_t(n) >= target.size()) return path;
        target.resize(std::size_t(n));
        if (target.empty() || target[0] != '/') {
            const std::size_t slash = path.find_last_of('/');
            if (slash != std::string::npos) target = path.substr(0, slash + 1) + target;
        }
        path = target;
    }
    return path;
}

std::string folder_of(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string base_of(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

using Pieces = std::span<const std::span<const std::uint8_t>>;

using WriteContents = std::function<bool(const PutBytes&)>;

// Bytes go to the file a few megabytes a call: one write() of hundreds of megabytes from huge-page
// memory takes several times as long. Every so many written bytes are handed to the disk, so that
// writing a large file overlaps making the rest of it and the closing fsync waits for the last
// stretch only.
constexpr std::size_t kMostBytesPerWrite = std::size_t(4) << 20;
constexpr off_t kWritebackStep = off_t(32) << 20;

// Pieces held in memory are handed over this much at a time, each one unit of work, so that a stop
// request is noticed between them (the old file then stays).
constexpr std::size_t kBytesPerStopCheck = std::size_t(kWritebackStep);

// Large pieces are written on a second thread while the caller makes the next one: copying
// them into the system's cache is a good part of saving a big picture.
constexpr std::size_t kLeastBytesWrittenAside = std::size_t(1) << 20;

class FileWriter {
public:
    explicit FileWriter(int fd) : fd_(fd) {}

    // Waits for the piece before, then writes this one, aside when it is large.
    bool put(std::span<const std::uint8_t> bytes) {
        if (!finish()) return false;
        if (bytes.size() >= kLeastBytesWrittenAside) {
            try {
                pending_ = std::async(std::launch::async, [this, bytes] { return write_piece(bytes); });
                return true;
            } catch (const std::system_error&) {
                // No thread to be had: written here instead.
            }
        }
        return write_piece(bytes);
    }

    // Waits for the piece being written; says whether everything put so far was written.
    bool finish() {
        if (pending_.valid() && !pending_.get()) failed_ = true;
        return !failed_;
    }

private:
    bool write_piece(std::span<const std::uint8_t> bytes) {
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(fd_, bytes.data() + done, std::min(bytes.size() - done, kMostBytesPerWrite));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            done += std::size_t(n);
            written_ += n;
            if (written_ - handed_ >= kWritebackStep) {
                // Only a hint: a pipe or device refuses it, and the fsync still follows.
                ::sync_file_range(fd_, handed_, written_ - handed_, SYNC_FILE_RANGE_WRITE);
                handed_ = written_;
            }
        }
        return true;
    }

    int fd_;
    off_t written_ = 0;
    off_t handed_ = 0;
    bool failed_ = false;
    // Destroyed first: waits for a piece still being written, also when making the file failed.
    std::future<bool> pending_;
};

bool write_all(int fd, const WriteContents& write_contents) {
    FileWriter writer(fd);
    const bool made = write_contents([&writer](std::span<const std::uint8_t> piece) { return writer.put(piece); });
    return writer.finish() && made;
}

// Writes the bytes over the file itself: for targets that cannot be replaced by renaming (devices,
// a folder that takes no new files).
void write_in_place(int fd, const WriteContents& bytes) {
    bool ok = false;
    try {
        ok = write_all(fd, bytes);
    } catch (...) {
        ::close(fd);
        throw;
    }
    const int closed = ::close(fd);
    if (!ok || closed != 0) throw gfx::EditorError(gfx::kStreamWriteError);
}

}  // namespace

void replace_file(const std::string& name, std::span<const std::uint8_t> bytes) {
    const std::span<const std::uint8_t> pieces[] = {bytes};
    replace_file(name, pieces);
}

void replace_file(const std::string& name, Pieces pieces) {
    replace_file_streamed(name, [pieces](const PutBytes& put) {
        for (std::span<const std::uint8_t> piece : pieces)
            for (std::size_t at = 0; at < piece.size(); at += kBytesPerStopCheck) {
                gfx::charge_work(1);
                if (!put(piece.subspan(at, std::min(piece.size() - at, kBytesPerStopCheck)))) return false;
            }
        return true;
    });
}

void replace_file_streamed(const std::string& name, const WriteContents& bytes) {
    if (name.empty()) fail_create(name, ENOENT);
    const std::string target = resolve_links(name);

    // The target must be writable as such; this also gives the system's reason for a read-only
    // file, a folder, or a missing folder.
    struct stat old {};
    const bool exists = ::stat(target.c_str(), &old) == 0;
    if (exists && S_ISDIR(old.st_mode)) fail_create(name, EISDIR);
    if (exists) {
        const int probe = ::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
        if (probe < 0) fail_create(name, errno);
        if (!S_ISREG(old.st_mode)) {
            // Devices and pipes are written as they are.
            write_in_place(probe, bytes);
            return;
        }
        ::close(probe);
    }

    const std::string folder = folder_of(target);
    const std::string base = base_of(target);
    std::string temp;
    int fd = -1;
    int temp_error = 0;
    for (int attempt = 0; attempt < kTempNameAttempts && fd < 0; ++attempt) {
        temp = folder + "/." + base + "." + std::to_string(::getpid()) + "-" + std::to_string(attempt) + ".tmp";
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, exists ? 0600 : 0666);
        if (fd < 0) {
            temp_error = errno;
            if (temp_error != EEXIST) break;
        }
    }
    if (fd < 0) {
        // A folder that takes no new files may still hold a writable target: write it in place.
        const int direct = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (direct < 0) fail_create(name, exists ? errno : temp_error);
        write_in_place(direct, bytes);
        return;
    }

    bool ok = false;
    try {
        ok = write_all(fd, bytes);
    } catch (...) {
        // Making the contents failed (a picture played as it is written): the old file stays.
        ::close(fd);
        ::unlink(temp.c_str());
        throw;
    }
    if (ok && exists) {
        if (::fchmod(fd, old.st_mode & 07777) != 0) ok = false;
        // Only a privileged process may give the file away; otherwise it stays ours.
        [[maybe_unused]] const int owned = ::fchown(fd, old.st_uid, old.st_gid);
    }
    if (ok && ::fsync(fd) != 0) ok = false;
    if (::close(fd) != 0) ok = false;
    if (!ok) {
        ::unlink(temp.c_str());
        throw gfx::EditorError(gfx::kStreamWriteError);
    }
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        const int error = errno;
        ::unlink(temp.c_str());
        fail_create(name, error);
    }
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

}  // namespace picture_files
