#include "picture_files/full_path.h"

#include <filesystem>
#include <system_error>

namespace picture_files {

std::string full_path(const std::string& name) {
    if (name.empty()) return name;
    std::error_code ec;
    std::filesystem::path p = std::filesystem::absolute(name, ec);
    if (ec) return name;
    return p.lexically_normal().string();
}

}  // namespace picture_files
