// BMP files: the picture as shown against the platform's own rendering (bmp/ref/X.png, where
// bmp/ref/results.tsv says "ok"), and a round trip that keeps every pixel and, for run-length
// files, every byte.

#include <fstream>
#include <map>
#include <sstream>

#include "platform/graphics/bitmap_files/bmp.h"
#include "platform/graphics/drawing/show_picture.h"
#include "tests/conformance/corpus_check.h"
#include "tests/conformance/reference_image.h"

namespace corpus {

namespace {

// Files whose rendering is known to differ from the platform's, each with the reason.
const std::map<std::string, std::string>& known_differences() {
    static const std::map<std::string, std::string> known = [] {
        std::map<std::string, std::string> m;
        for (auto& [path, reason] : read_known_list(conformance_dir() / "bmp_known_differences.tsv")) m[path] = reason;
        return m;
    }();
    return known;
}

// Files the platform showed, relative to bmp/.
const std::map<std::string, std::string>& platform_results() {
    static const std::map<std::string, std::string> results = [] {
        std::map<std::string, std::string> m;
        std::ifstream in(corpus_dir() / "bmp/ref/results.tsv");
        std::string line;
        std::getline(in, line);
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            std::string file, status;
            std::getline(fields, file, '\t');
            std::getline(fields, status, '\t');
            m[file] = status;
        }
        return m;
    }();
    return results;
}

void check_reference(const Entry& entry, const gfx::TPicture& picture, Findings& findings) {
    const std::string relative = entry.path.substr(4);  // after "bmp/"
    auto result = platform_results().find(relative);
    if (result == platform_results().end() || result->second != "ok") return;
    const bool listed = known_differences().count(entry.path) != 0;

    const auto ref = read_reference_image(corpus_dir() / "bmp/ref" / (relative + ".png"));
    if (!ref) {
        findings.add("reference unreadable");
        return;
    }
    const int w = gfx::shown_width(picture), h = gfx::shown_height(picture);
    if (w != ref->width || h != ref->height) {
        findings.add("shown " + std::to_string(w) + "x" + std::to_string(h) + ", reference " +
                     std::to_string(ref->width) + "x" + std::to_string(ref->height));
        return;
    }
    const gfx::RgbaImage shown = gfx::show_picture(picture, gfx::clWhite, w, h);
    std::size_t differ = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if ((shown.at(x, y) & 0xFFFFFF) != ref->at(x, y)) ++differ;
    if (differ && !listed) findings.add(std::to_string(differ) + " pixels differ from the reference");
    if (!differ && listed) findings.add("listed in bmp_known_differences.tsv but matches the reference");
}

void check_round_trip(const Entry&, const gfx::TPicture& before, const gfx::TPicture& after,
                      const std::vector<std::uint8_t>& original, const std::vector<std::uint8_t>& saved,
                      Findings& findings) {
    const gfx::TBitmap* a = before.bitmap();
    const gfx::TBitmap* b = after.bitmap();
    if (!a || !b) {
        findings.add("round trip lost the bitmap");
        return;
    }
    if (a->origin().rle_file && saved != original) findings.add("run-length file not written back byte for byte");
    if (a->width() != b->width() || a->height() != b->height() || a->bits_per_pixel() != b->bits_per_pixel()) {
        findings.add("round trip changed the size or depth");
        return;
    }
    std::size_t differ = 0;
    for (int y = 0; y < a->height(); ++y)
        for (int x = 0; x < a->width(); ++x)
            if (a->pixel_color(x, y) != b->pixel_color(x, y)) ++differ;
    if (differ) findings.add("round trip changed " + std::to_string(differ) + " pixels");
}

const bool registered =
    register_reference_check("bmp", check_reference) && register_round_trip_check("bmp", check_round_trip);

}  // namespace

}  // namespace corpus
