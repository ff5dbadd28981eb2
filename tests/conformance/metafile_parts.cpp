// Metafiles: the part of the picture the editor plays (only what its drawing area shows) holds the
// same pixels as the top left of the whole picture played at its own size.

#include <algorithm>

#include "platform/metafile_playback/play_metafile.h"
#include "tests/conformance/corpus_check.h"

namespace corpus {

namespace {

void check_parts(const Entry&, const gfx::TPicture& picture, Findings& findings) {
    const gfx::TMetafile* metafile = picture.metafile();
    if (!metafile || !metafile->shown) return;
    const gfx::RgbaImage& whole = *metafile->shown;
    for (const auto& [width, height] : {std::pair{361, 361}, std::pair{100, 37}}) {
        const gfx::RgbaImage part = playback::play_metafile_part(*metafile, width, height);
        if (part.width != std::min(width, whole.width) || part.height != std::min(height, whole.height)) {
            findings.add("the " + std::to_string(width) + " x " + std::to_string(height) + " part is " +
                         std::to_string(part.width) + " x " + std::to_string(part.height));
            continue;
        }
        long differ = 0;
        for (int y = 0; y < part.height; ++y)
            for (int x = 0; x < part.width; ++x) differ += part.at(x, y) != whole.at(x, y);
        if (differ)
            findings.add(std::to_string(differ) + " pixels of the " + std::to_string(width) + " x " +
                         std::to_string(height) + " part differ from the whole picture's");
    }
}

const bool registered = register_reference_check("wmf", check_parts) && register_reference_check("emf", check_parts);

}  // namespace

}  // namespace corpus
