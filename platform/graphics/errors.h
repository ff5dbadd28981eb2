#pragma once

#include <exception>
#include <stdexcept>
#include <string>

namespace gfx {

// An error whose text is exactly what the user is shown in the error box.
class EditorError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Inside the readers a failure is one of two kinds, kept apart until one place turns it into the
// user-facing text of the format ("Stream read error" or "... image is not valid").
enum class DecodeFailure { truncated, invalid };

struct DecodeError {
    DecodeFailure failure;
    const char* detail;  // for debugging only, never shown
};

[[noreturn]] inline void fail_truncated(const char* detail = "data ends early") {
    throw DecodeError{DecodeFailure::truncated, detail};
}
[[noreturn]] inline void fail_invalid(const char* detail) { throw DecodeError{DecodeFailure::invalid, detail}; }

// Every text the user can be shown for a failure.
inline constexpr const char* kStreamReadError = "Stream read error";
inline constexpr const char* kStreamWriteError = "Stream write error";
inline constexpr const char* kBitmapNotValid = "Bitmap image is not valid";
inline constexpr const char* kIconNotValid = "Icon image is not valid";
inline constexpr const char* kMetafileNotValid = "Metafile is not valid";
inline constexpr const char* kOutOfMemory = "Out of memory";
inline constexpr const char* kPictureTakesTooLong = "Picture takes too long to show";
inline constexpr const char* kPictureTakesTooLongToConvert = "Picture takes too long to convert";
inline constexpr const char* kCanOnlyModifyBitmap = "Can only modify an image if it contains a bitmap";
inline constexpr const char* kUnknownError = "Unknown error";

// "Unknown picture file extension (.EXT)", the extension as the name spells it.
std::string unknown_extension_text(const std::string& extension);
// "Cannot open file "PATH". REASON" and "Cannot create file "PATH". REASON", the reason the
// system's text for the error number.
std::string cannot_open_text(const std::string& full_path, int error_number);
std::string cannot_create_text(const std::string& full_path, int error_number);

// The user-facing error for a reader failure of a format whose invalid-contents text is given.
inline EditorError to_editor_error(const DecodeError& e, const char* invalid_message) {
    return EditorError(e.failure == DecodeFailure::truncated ? kStreamReadError : invalid_message);
}

// The text shown for any failure that reaches the error box: an EditorError's own, "Out of memory"
// for a failed allocation, a reader failure that escaped its format as a bitmap's.
std::string text_of_failure(std::exception_ptr failure);

}  // namespace gfx
