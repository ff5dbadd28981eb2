// Icon files: every image of the file drawn on white and on black against the platform's own
// drawing of it (ico/ref/X.<i>.white.png and .black.png where ico/ref/results.tsv says "ok"), the
// image shown being one of those, and a round trip that writes the file back byte for byte.

#include <fstream>
#include <map>
#include <sstream>

#include "platform/graphics/bitmap_files/bmp.h"
#include "platform/graphics/icons/ico_image.h"
#include "platform/graphics/drawing/show_picture.h"
#include "tests/conformance/corpus_check.h"
#include "tests/conformance/reference_image.h"

namespace corpus {

namespace {

// Files whose drawing is known to differ from the platform's, each with the reason.
const std::map<std::string, std::string>& known_differences() {
    static const std::map<std::string, std::string> known = [] {
        std::map<std::string, std::string> m;
        for (auto& [path, reason] : read_known_list(conformance_dir() / "ico_known_differences.tsv")) m[path] = reason;
        return m;
    }();
    return known;
}

// For each icon file (relative to ico/), the numbers of the images the platform could draw.
const std::map<std::string, std::vector<std::size_t>>& platform_images() {
    static const std::map<std::string, std::vector<std::size_t>> images = [] {
        std::map<std::string, std::vector<std::size_t>> m;
        std::ifstream in(corpus_dir() / "ico/ref/results.tsv");
        std::string line;
        std::getline(in, line);  // column names
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            std::string id, status;
            std::getline(fields, id, '\t');
            std::getline(fields, status, '\t');
            const std::size_t colon = id.rfind(':');
            if (status != "ok" || colon == std::string::npos) continue;
            m[id.substr(0, colon)].push_back(std::stoul(id.substr(colon + 1)));
        }
        return m;
    }();
    return images;
}

gfx::RgbaImage drawn_on(const gfx::IconImage& image, gfx::TColor background) {
    gfx::TIcon icon;
    icon.shown = image.shown;
    icon.invert_mask = image.invert_mask;
    return gfx::show_picture(gfx::TPicture(std::move(icon)), background, image.shown.width, image.shown.height);
}

// Pixels of `shown` that differ from a 24-bit reference drawing, or -1 when the sizes differ or
// the reference cannot be read.
long differing_from_reference(const gfx::RgbaImage& shown, const std::filesystem::path& ref_path) {
    const auto ref = read_reference_image(ref_path);
    if (!ref || ref->width != shown.width || ref->height != shown.height) return -1;
    long differ = 0;
    for (int y = 0; y < ref->height; ++y)
        for (int x = 0; x < ref->width; ++x)
            if ((shown.at(x, y) & 0xFFFFFFu) != ref->at(x, y)) ++differ;
    return differ;
}

std::filesystem::path reference_path(const std::string& file, std::size_t index, const char* background) {
    return corpus_dir() / "ico/ref" / (file + "." + std::to_string(index) + "." + background + ".png");
}

void check_reference(const Entry& entry, const gfx::TPicture& picture, Findings& findings) {
    const gfx::TIcon* icon = picture.icon();
    if (!icon) {
        findings.add("an icon file did not give an icon");
        return;
    }
    const std::string file = entry.path.substr(4);  // after "ico/"
    auto images = platform_images().find(file);
    if (images == platform_images().end()) return;

    const bool listed = known_differences().count(entry.path) != 0;
    Findings differences;
    const auto bytes = read_whole_file(corpus_dir() / entry.path);
    bool shown_is_one_of_them = false;
    for (std::size_t index : images->second) {
        gfx::IconImage image;
        try {
            image = gfx::read_icon_image(gfx::MemorySource(bytes), index);
        } catch (const gfx::DecodeError& e) {
            findings.add("image " + std::to_string(index) + " not decoded: " + e.detail);
            continue;
        }
        bool shown_matches = true;
        for (auto [background, name] : {std::pair{gfx::clWhite, "white"}, std::pair{gfx::clBlack, "black"}}) {
            const auto ref = reference_path(file, index, name);
            const long differ = differing_from_reference(drawn_on(image, background), ref);
            if (differ != 0)
                differences.add("image " + std::to_string(index) + " on " + name + ": " +
                                (differ < 0 ? std::string("size differs") : std::to_string(differ) + " pixels differ"));
            const auto shown =
                gfx::show_picture(picture, background, gfx::shown_width(picture), gfx::shown_height(picture));
            if (differing_from_reference(shown, ref) != 0) shown_matches = false;
        }
        shown_is_one_of_them = shown_is_one_of_them || shown_matches;
    }
    if (!shown_is_one_of_them) differences.add("the image shown is none of the platform's drawings");
    if (!listed)
        for (std::string& d : differences.problems) findings.add(std::move(d));
    if (listed && differences.problems.empty())
        findings.add("listed in ico_known_differences.tsv but matches the reference");
}

void check_round_trip(const Entry&, const gfx::TPicture&, const gfx::TPicture& after,
                      const std::vector<std::uint8_t>& original, const std::vector<std::uint8_t>& saved,
                      Findings& findings) {
    if (saved != original) findings.add("icon not written back byte for byte");
    if (!after.icon()) findings.add("the saved icon did not reopen as an icon");
}

const bool registered =
    register_reference_check("ico", check_reference) && register_round_trip_check("ico", check_round_trip);

}  // namespace

}  // namespace corpus
