#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>
#include <optional>
#include <span>

#include "platform/graphics/errors.h"
#include "platform/graphics/picture.h"
#include "platform/graphics/drawing/show_picture.h"

namespace fuzz {

// The drawing area shows no more than this of a picture.
inline constexpr int kShownSide = 361;

inline std::span<const std::uint8_t> bytes_of(const std::uint8_t* data, std::size_t size) { return {data, size}; }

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

// Reads back a file the program has just written. A file it wrote and cannot open again is a
// finding, whatever the reader says; only a refused allocation is an outcome.
template <class Read>
auto must_read_back(Read&& read) -> std::optional<decltype(read())> {
    try {
        return read();
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    } catch (const gfx::DecodeError& e) {
        std::fprintf(stderr, "a written file does not read back: %s\n", e.detail);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "a written file does not read back: %s\n", e.what());
    }
    std::abort();
}

// Paints the picture as the drawing area would.
inline void paint(const gfx::TPicture& picture) {
    const int w = std::min(gfx::shown_width(picture), kShownSide);
    const int h = std::min(gfx::shown_height(picture), kShownSide);
    gfx::show_picture(picture, gfx::clWhite, std::max(w, 0), std::max(h, 0));
}

}  // namespace fuzz
