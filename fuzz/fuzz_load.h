#pragma once

#include <algorithm>
#include <cstdint>
#include <new>
#include <span>

#include "platform/graphics/errors.h"
#include "platform/graphics/picture.h"
#include "platform/graphics/show_picture.h"

namespace fuzz {

// The drawing area shows no more than this of a picture.
inline constexpr int kShownSide = 361;

inline std::span<const std::uint8_t> bytes_of(const std::uint8_t* data, std::size_t size) {
    return {data, size};
}

// Runs one load as the Open command does: a reader's failure or a refused allocation is an
// outcome the user sees as a message; anything else escapes and is a finding.
template <class Load>
void expect_message_or_success(Load&& load) {
    try {
        load();
    } catch (const gfx::DecodeError&) {
    } catch (const gfx::EditorError&) {
    } catch (const std::bad_alloc&) {
    }
}

// Paints the picture as the drawing area would.
inline void paint(const gfx::TPicture& picture) {
    const int w = std::min(gfx::shown_width(picture), kShownSide);
    const int h = std::min(gfx::shown_height(picture), kShownSide);
    gfx::show_picture(picture, gfx::clWhite, std::max(w, 0), std::max(h, 0));
}

}  // namespace fuzz
