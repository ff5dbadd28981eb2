#include "platform/graphics/errors.h"

#include <cstring>
#include <new>

namespace gfx {

std::string unknown_extension_text(const std::string& extension) {
    return "Unknown picture file extension (." + extension + ")";
}

std::string cannot_open_text(const std::string& full_path, int error_number) {
    return "Cannot open file \"" + full_path + "\". " + std::strerror(error_number);
}

std::string cannot_create_text(const std::string& full_path, int error_number) {
    return "Cannot create file \"" + full_path + "\". " + std::strerror(error_number);
}

std::string text_of_failure(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::bad_alloc&) {
        return kOutOfMemory;
    } catch (const std::exception& e) {
        return e.what();
    } catch (const DecodeError& e) {
        return to_editor_error(e, kBitmapNotValid).what();
    } catch (...) {
        return kUnknownError;
    }
}

}  // namespace gfx
