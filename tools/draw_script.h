#pragma once

#include <cstdint>
#include <filesystem>

#include "platform/graphics/drawing/bitmap.h"

namespace tools {

// The largest bitmap a script's `new` may make.
inline constexpr std::int64_t kMaxScriptBitmapSide = 32768;
inline constexpr std::uint64_t kMaxScriptBitmapBytes = std::uint64_t(1) << 30;

// Runs a draw script (fixtures/draw/FORMAT.md). `open` reads names relative to the script's
// folder, `save` writes relative to `output_folder`. Returns the bitmap as the script left it.
// Throws gfx::EditorError with "SCRIPT:LINE: what is wrong" on a bad script, or the reader's or
// writer's message when a file cannot be read or written.
gfx::TBitmap run_draw_script(const std::filesystem::path& script, const std::filesystem::path& output_folder);

}  // namespace tools
