#pragma once

namespace playback {

// Glyphs are laid out through Qt's font database, which needs a GUI application object. The editor
// makes its own before any picture is played; elsewhere (the command-line tool, tests, fuzzing) the
// first text played makes one, on the offscreen platform unless another is named, and keeps it
// until the process ends. Pictures without text never need one.
void ensure_qt_application();

}  // namespace playback
