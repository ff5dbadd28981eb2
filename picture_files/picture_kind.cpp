#include "picture_files/picture_kind.h"

#include <algorithm>
#include <cctype>

namespace picture_files {

namespace {

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

}  // namespace

std::string file_extension(const std::string& name) {
    const std::size_t slash = name.find_last_of('/');
    const std::size_t component = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t dot = name.find_last_of('.');
    if (dot == std::string::npos || dot < component) return {};
    return name.substr(dot + 1);
}

std::optional<PictureKind> kind_of_extension(const std::string& extension) {
    const std::string e = lower(extension);
    if (e == "bmp") return PictureKind::bitmap;
    if (e == "ico") return PictureKind::icon;
    if (e == "wmf" || e == "emf") return PictureKind::metafile;
    return std::nullopt;
}

bool names_wmf(const std::string& name) { return lower(file_extension(name)) == "wmf"; }

}  // namespace picture_files
