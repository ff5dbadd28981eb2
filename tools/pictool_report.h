#pragma once

#include <cstdio>

#include "platform/graphics/errors.h"

namespace tools {

// Prints the error's text alone on stderr; returns pictool's exit status for it.
inline int report(const gfx::EditorError& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
}

}  // namespace tools
