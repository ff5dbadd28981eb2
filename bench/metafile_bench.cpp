// Reading (header and record-chain walk) and EMF-to-WMF conversion of large enhanced metafiles.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/graphics/byte_source.h"
#include "platform/graphics/metafiles/metafile_file.h"

namespace {

// Appends x low byte first, the byte order metafiles use, whatever the host's own: 0x00010004
// becomes 04 00 01 00.
void put32(std::vector<std::uint8_t>& v, std::uint32_t x) {
    for (int i = 0; i < 4; ++i) v.push_back(std::uint8_t(x >> (8 * i)));
}

// An EMF of `lines` MoveTo/LineTo pairs with a pen change every 16 lines.
std::vector<std::uint8_t> many_lines(std::uint32_t lines) {
    std::vector<std::uint8_t> v;
    // The frame is in hundredths of a millimetre and agrees with the device size below: 1000
    // pixels * 254 mm / 960 pixels = 264.58 mm, hence 26458. The file size, the thirteenth value,
    // stays 0 until the records are written.
    for (std::uint32_t x : {1u, 88u, 0u, 0u, 1000u, 1000u, 0u, 0u, 26458u, 26458u, 0x464D4520u, 0x10000u, 0u, 0u})
        put32(v, x);
    put32(v, 0x00010004);  // nHandles 4, sReserved
    for (std::uint32_t x : {0u, 0u, 0u, 960u, 480u, 254u, 127u}) put32(v, x);
    for (std::uint32_t i = 0; i < lines; ++i) {
        // Pens alternate between handles 1 and 2 (i = 0 gives 1, 16 gives 2, 32 gives 1 again), so
        // a new pen never takes the handle of the one currently selected.
        if (i % 16 == 0) {
            for (std::uint32_t x : {38u, 28u, 1u + i / 16 % 2, 0u, 2u, 0u, i * 77u & 0xFFFFFF})
                put32(v, x);                                                  // CREATEPEN
            for (std::uint32_t x : {37u, 12u, 1u + i / 16 % 2}) put32(v, x);  // SELECTOBJECT
        }
        for (std::uint32_t x : {27u, 16u, i % 1000, (i * 7) % 1000}) put32(v, x);         // MOVETOEX
        for (std::uint32_t x : {54u, 16u, (i * 13) % 1000, (i * 3) % 1000}) put32(v, x);  // LINETO
    }
    for (std::uint32_t x : {14u, 20u, 0u, 16u, 20u}) put32(v, x);
    const std::uint32_t size = std::uint32_t(v.size());
    // Twelve 32-bit values precede the size field, so it starts at byte 48. For 1000 lines it gets
    // 88 + 63 * 40 + 1000 * 32 + 20 = 34628.
    for (int i = 0; i < 4; ++i) v[48 + i] = std::uint8_t(size >> (8 * i));
    return v;
}

void BM_ReadEmf(benchmark::State& state) {
    const auto file = many_lines(std::uint32_t(state.range(0)));
    for (auto _ : state) {
        gfx::MemorySource source(file);
        benchmark::DoNotOptimize(gfx::read_metafile(source));
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(file.size()));
}
BENCHMARK(BM_ReadEmf)->Arg(1000)->Arg(100000);

void BM_ConvertEmfToWmf(benchmark::State& state) {
    const auto file = many_lines(std::uint32_t(state.range(0)));
    gfx::MemorySource source(file);
    // Parsed once outside the loop, so only the conversion is timed.
    const gfx::TMetafile emf = gfx::read_metafile(source);
    std::size_t out = 0;
    for (auto _ : state) out = gfx::write_metafile(emf, true).size();
    // The rate counts EMF bytes taken in, not WMF bytes produced; those go to the separate
    // counter.
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(file.size()));
    state.counters["wmf_bytes"] = double(out);
}
BENCHMARK(BM_ConvertEmfToWmf)->Arg(1000)->Arg(100000);

// The largest EMF of the picture-file corpus (52160 records), when it is there.
void BM_ConvertCorpusEmf(benchmark::State& state) {
    const auto path = std::filesystem::path(CORPUS_DIR) / "emf/libemf2svg/emf/test-105.emf";
    std::ifstream in(path, std::ios::binary);
    const std::vector<std::uint8_t> file((std::istreambuf_iterator<char>(in)), {});
    // A file that cannot be opened also yields no bytes, so this must return before the parser
    // sees them.
    if (file.empty()) {
        state.SkipWithError("no corpus");
        return;
    }
    gfx::MemorySource source(file);
    const gfx::TMetafile emf = gfx::read_metafile(source);
    for (auto _ : state) benchmark::DoNotOptimize(gfx::write_metafile(emf, true));
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(file.size()));
}
BENCHMARK(BM_ConvertCorpusEmf);

}  // namespace
