// Playing each public corpus metafile that the program opens, at its own shown size (reading the
// file is not measured; the 12047 x 15591 test-156.emf is played too), and as the editor plays it
// on opening: only the 361 x 361 part its drawing area shows (names ending in "/shown").

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "platform/graphics/byte_source.h"
#include "platform/graphics/errors.h"
#include "platform/graphics/metafiles/metafile_file.h"
#include "platform/metafile_playback/play_metafile.h"
#include "tests/conformance/metafile_refs/loadable_metafiles.h"

namespace {

const std::filesystem::path kCorpus = std::filesystem::path(CORPUS_DIR);

constexpr int kDrawingAreaSide = 361;

void play(benchmark::State& state, gfx::TMetafile metafile, int largest_side) {
    for (auto _ : state) {
        gfx::RgbaImage shown = playback::play_metafile_part(metafile, largest_side, largest_side);
        benchmark::DoNotOptimize(shown.pixels.data());
    }
    state.counters["pixels"] = double(std::min(metafile.width, largest_side)) * std::min(metafile.height, largest_side);
}

}  // namespace

int main(int argc, char** argv) {
    for (const std::string& path : corpus::loadable_metafiles(kCorpus)) {
        std::ifstream in(kCorpus / path, std::ios::binary);
        std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        try {
            gfx::TMetafile m = gfx::read_metafile(gfx::MemorySource(bytes));
            benchmark::RegisterBenchmark(path.c_str(), play, m, std::numeric_limits<int>::max())
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark((path + "/shown").c_str(), play, m, kDrawingAreaSide)
                ->Unit(benchmark::kMillisecond);
        } catch (const gfx::DecodeError&) {
        }
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
