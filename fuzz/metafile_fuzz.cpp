// Opens the bytes as a metafile file, plays and paints it, saves it both ways and opens and plays
// the converted Windows metafile again. Built twice, seeded with placeable and enhanced metafiles.
#include <QGuiApplication>

#include <cstdint>
#include <cstdlib>
#include <memory>

#include "fuzz/fuzz_load.h"
#include "platform/graphics/metafile_file.h"
#include "platform/metafile_playback/play_metafile.h"

namespace {

gfx::TMetafile open_metafile(std::span<const std::uint8_t> bytes) {
    gfx::TMetafile m = gfx::read_metafile(gfx::MemorySource(bytes));
    m.shown = std::make_shared<gfx::RgbaImage>(playback::play_metafile(m));
    return m;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> converted;
    fuzz::expect_message_or_success([&] {
        const gfx::TMetafile m = open_metafile(fuzz::bytes_of(data, size));
        fuzz::paint(gfx::TPicture(m));
        const std::vector<std::uint8_t> same = gfx::write_metafile(m, m.kind == gfx::MetafileKind::placeable_wmf);
        if (same != *m.file_bytes) std::abort();
        if (m.kind == gfx::MetafileKind::emf) converted = gfx::write_metafile(m, true);
    });
    if (converted.empty()) return 0;
    // What the converter writes must open again as a placeable Windows metafile.
    try {
        const gfx::TMetafile wmf = open_metafile(converted);
        if (wmf.kind != gfx::MetafileKind::placeable_wmf) std::abort();
    } catch (const gfx::DecodeError&) {
        std::abort();
    } catch (const std::bad_alloc&) {
    }
    return 0;
}
