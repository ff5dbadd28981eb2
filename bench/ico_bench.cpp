// Reading icons: this program's reader beside Qt's own ico reader, on the same bytes in memory.
// "Open" is what the editor does with a file (the image shown at the standard size); "EveryImage"
// decodes every image of the file with each reader, which is the like-for-like comparison.

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <QtGlobal>

#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/graphics/icons/ico.h"
#include "platform/graphics/icons/ico_directory.h"
#include "platform/graphics/icons/ico_image.h"

namespace {

// A multi-size icon with a 256 x 256 PNG image and 48/32/24/16 32-bit DIBs, and one of DIBs only
// (4, 8 and 32 bits at 48, 32 and 16 pixels).
const char* const kWithPng = "ico/pillow/pillow.ico";
const char* const kDibsOnly = "ico/twelvemonkeys/ico/JavaCup.ico";

// Qt's PNG reader warns about the colour profiles of some files; the warnings are no part of this.
const bool qt_quiet = [] {
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    return true;
}();

std::vector<std::uint8_t> corpus_file(const char* relative) {
    std::ifstream in(std::filesystem::path(CORPUS_DIR) / relative, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void Open_Ours(benchmark::State& state, const char* file) {
    const auto bytes = corpus_file(file);
    for (auto _ : state) {
        gfx::TIcon icon = gfx::read_icon(gfx::MemorySource(bytes));
        benchmark::DoNotOptimize(icon.shown.pixels.data());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(bytes.size()));
}

// Qt reads the file's first image unless told otherwise.
void Open_Qt(benchmark::State& state, const char* file) {
    const auto bytes = corpus_file(file);
    const QByteArray data(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
    for (auto _ : state) {
        QBuffer buffer;
        buffer.setData(data);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer, "ico");
        QImage image = reader.read();
        if (image.isNull()) state.SkipWithError("Qt could not read the icon");
        benchmark::DoNotOptimize(image.constBits());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(bytes.size()));
}

void EveryImage_Ours(benchmark::State& state, const char* file) {
    const auto bytes = corpus_file(file);
    const gfx::MemorySource source(bytes);
    for (auto _ : state) {
        const std::size_t count = gfx::read_icon_directory(source).size();
        for (std::size_t i = 0; i < count; ++i) {
            gfx::IconImage image = gfx::read_icon_image(source, i);
            benchmark::DoNotOptimize(image.shown.pixels.data());
        }
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(bytes.size()));
}

void EveryImage_Qt(benchmark::State& state, const char* file) {
    const auto bytes = corpus_file(file);
    const QByteArray data(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
    for (auto _ : state) {
        QBuffer buffer;
        buffer.setData(data);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer, "ico");
        const int count = reader.imageCount();
        for (int i = 0; i < count; ++i) {
            if (!reader.jumpToImage(i)) state.SkipWithError("Qt could not go to an image");
            QImage image = reader.read();
            if (image.isNull()) state.SkipWithError("Qt could not read an image");
            benchmark::DoNotOptimize(image.constBits());
        }
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(bytes.size()));
}

BENCHMARK_CAPTURE(Open_Ours, with_png, kWithPng);
BENCHMARK_CAPTURE(Open_Qt, with_png, kWithPng);
BENCHMARK_CAPTURE(Open_Ours, dibs_only, kDibsOnly);
BENCHMARK_CAPTURE(Open_Qt, dibs_only, kDibsOnly);
BENCHMARK_CAPTURE(EveryImage_Ours, with_png, kWithPng);
BENCHMARK_CAPTURE(EveryImage_Qt, with_png, kWithPng);
BENCHMARK_CAPTURE(EveryImage_Ours, dibs_only, kDibsOnly);
BENCHMARK_CAPTURE(EveryImage_Qt, dibs_only, kDibsOnly);

}  // namespace
