#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/graphics/picture.h"
#include "platform/graphics/drawing/rgba_image.h"

namespace corpus {

// One line of expect.tsv.
struct Entry {
    std::string path;      // relative to the corpus folder, e.g. "bmp/pillow/hopper.bmp"
    std::string expected;  // load, fail, fail:MESSAGE, either
    std::string note;
};

// What went wrong with one file; an empty list is a pass.
struct Findings {
    std::vector<std::string> problems;
    void add(std::string what) { problems.push_back(std::move(what)); }
};

std::filesystem::path corpus_dir();
// The folder of this program's own data (known-difference lists and the like).
std::filesystem::path conformance_dir();

// Compares a loaded picture with the platform's reference rendering of its file, if there is one.
using ReferenceCheck = void (*)(const Entry& entry, const gfx::TPicture& picture, Findings& findings);

// Compares a picture with the picture read back after saving it under the same kind of name.
// `saved` holds the bytes written, `original` the file as it was.
using RoundTripCheck = void (*)(const Entry& entry, const gfx::TPicture& before, const gfx::TPicture& after,
                                const std::vector<std::uint8_t>& original, const std::vector<std::uint8_t>& saved,
                                Findings& findings);

// Each kind ("bmp", "ico", "wmf", "emf": the corpus's top folder) registers its checks from its own
// file with a static initialiser. A kind without a round-trip check is compared as shown.
bool register_reference_check(const std::string& kind, ReferenceCheck check);
bool register_round_trip_check(const std::string& kind, RoundTripCheck check);

// Helpers for the checks.
std::vector<std::uint8_t> read_whole_file(const std::filesystem::path& path);
// The rows of expected-difference lists: "path<TAB>reason" per line, '#' starts a comment.
std::vector<std::pair<std::string, std::string>> read_known_list(const std::filesystem::path& file);
// Pixels (RGB, alpha ignored) that differ between two shown images of the same size.
std::size_t differing_pixels(const gfx::RgbaImage& a, const gfx::RgbaImage& b);

}  // namespace corpus
