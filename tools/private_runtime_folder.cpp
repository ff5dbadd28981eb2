#include "tools/private_runtime_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace tools {

namespace {

// The folder made, as a plain buffer so that a signal handler can remove it.
char made_folder[4096] = "";

// What Qt accepts without making a folder of its own: a folder owned by this user that no one
// else may enter.
bool usable(const char* folder) {
    struct stat st {};
    return folder && *folder && ::stat(folder, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
           (st.st_mode & 0777) == 0700;
}

}  // namespace

PrivateRuntimeFolder::PrivateRuntimeFolder() {
    if (usable(std::getenv("XDG_RUNTIME_DIR"))) return;
    std::error_code error;
    const std::string pattern = (std::filesystem::temp_directory_path(error) / "pictool-runtime-XXXXXX").string();
    if (error || pattern.size() >= sizeof made_folder) return;
    std::strcpy(made_folder, pattern.c_str());
    if (!::mkdtemp(made_folder)) {
        made_folder[0] = '\0';
        return;
    }
    ::setenv("XDG_RUNTIME_DIR", made_folder, 1);
}

PrivateRuntimeFolder::~PrivateRuntimeFolder() {
    if (!made_folder[0]) return;
    std::error_code ignored;
    std::filesystem::remove_all(made_folder, ignored);
    made_folder[0] = '\0';
}

void PrivateRuntimeFolder::remove_now() noexcept {
    if (made_folder[0]) ::rmdir(made_folder);
}

}  // namespace tools
