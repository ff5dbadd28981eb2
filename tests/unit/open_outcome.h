#pragma once

// Opening a file as the Open command does, told as the text the user would see.
#include <filesystem>
#include <set>
#include <string>

#include "picture_files/picture_io.h"
#include "platform/graphics/errors.h"

namespace open_outcome {

inline constexpr const char* kLoads = "loads";

// Every message a load may end with when the file's contents are at fault.
inline const std::set<std::string>& content_messages() {
    static const std::set<std::string> messages{gfx::kStreamReadError, gfx::kBitmapNotValid, gfx::kIconNotValid,
                                                gfx::kMetafileNotValid, gfx::kOutOfMemory};
    return messages;
}

// "loads" or the message of the error the load ends with. Any other exception escapes.
inline std::string open_file(const std::filesystem::path& file) {
    try {
        picture_files::load_picture(file.string());
        return kLoads;
    } catch (const gfx::EditorError& e) {
        return e.what();
    }
}

}  // namespace open_outcome
