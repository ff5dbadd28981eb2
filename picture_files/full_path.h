#pragma once

#include <string>

namespace picture_files {

// The name as an absolute path, made from the working directory and with "." and ".." steps
// taken out, as error messages show it. The empty name stays empty.
std::string full_path(const std::string& name);

}  // namespace picture_files
