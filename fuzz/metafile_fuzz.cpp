// Opens the bytes as a metafile file, plays and paints it, saves it both ways and opens and plays
// the converted Windows metafile again. Built twice, seeded with placeable and enhanced metafiles.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "fuzz/fuzz_load.h"
#include "platform/graphics/metafiles/metafile_file.h"
#include "platform/graphics/work_budget.h"
#include "platform/metafile_playback/play_metafile.h"

namespace {

// Larger metafiles are played by the hostile-file tests; here they would only make slow runs.
constexpr std::int64_t kLargestFuzzedPixels = std::int64_t(1) << 22;
// The sanitizers and the coverage counters make our own drawing code tens of times slower: a 64th
// of a picture's budget keeps every input within the run's time limit per input. The whole budget
// is reached by the hostile-file tests.
constexpr std::uint64_t kFuzzedWorkLimit = gfx::kPictureWorkLimit / 64;

template <class Work>
decltype(auto) within_budget(const char* too_long, Work&& work) {
    return gfx::within_picture_budget(too_long, std::forward<Work>(work), nullptr, kFuzzedWorkLimit);
}

// The metafile read and played as the Open command does; none when it is too large to play here.
std::optional<gfx::TMetafile> open_metafile(std::span<const std::uint8_t> bytes) {
    gfx::TMetafile m = gfx::read_metafile(gfx::MemorySource(bytes));
    if (std::int64_t(m.width) * m.height > kLargestFuzzedPixels) return std::nullopt;
    m.shown = std::make_shared<gfx::RgbaImage>(playback::play_metafile(m));
    return m;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> converted;
    // Opened and saved within the work budget of one picture, as the editor opens and saves.
    fuzz::expect_message_or_success([&] {
        const std::optional<gfx::TMetafile> m =
            within_budget(gfx::kPictureTakesTooLong, [&] { return open_metafile(fuzz::bytes_of(data, size)); });
        if (!m) return;
        fuzz::paint(gfx::TPicture(*m));
        const bool placeable = m->kind == gfx::MetafileKind::placeable_wmf;
        within_budget(gfx::kPictureTakesTooLongToConvert, [&] {
            if (gfx::write_metafile(*m, placeable) != *m->file_bytes) std::abort();
            if (!placeable) converted = gfx::write_metafile(*m, true);
        });
    });
    if (converted.empty()) return 0;
    // What the converter writes must open again as a placeable Windows metafile.
    try {
        const std::optional<gfx::TMetafile> wmf =
            within_budget(gfx::kPictureTakesTooLong, [&] { return open_metafile(converted); });
        if (wmf && wmf->kind != gfx::MetafileKind::placeable_wmf) std::abort();
    } catch (const gfx::DecodeError&) {
        std::abort();
    } catch (const std::bad_alloc&) {
    } catch (const gfx::EditorError&) {
    }
    return 0;
}
