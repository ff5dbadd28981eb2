#pragma once

#include <optional>
#include <string>

namespace picture_files {

enum class PictureKind { bitmap, icon, metafile };

// The part of the name's last component after its last dot ("" when it has none).
std::string file_extension(const std::string& name);

// The kind an extension names, in any letter case ("bmp", "ico", "wmf", "emf").
std::optional<PictureKind> kind_of_extension(const std::string& extension);

// Whether a name ends in ".wmf" in any letter case.
bool names_wmf(const std::string& name);

}  // namespace picture_files
