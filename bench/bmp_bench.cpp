// Reading and writing BMP files of 8192 x 8192 pixels, each beside Qt's BMP reader and writer,
// stb_image, and a plain memcpy of the same bytes. Throughput counts the file's bytes.

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <fstream>
#include <memory>
#include <random>

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include "platform/graphics/bitmap_files/bmp.h"
#include "platform/graphics/file_source.h"
#include "platform/graphics/drawing/pixel_memory.h"

namespace {

// At 24 bits the pixels take 8192 x 8192 x 3 = 201326592 bytes, so file sizes still fit the int
// that stb_image takes. Rows are a multiple of four bytes at every depth used, 1024 bytes at 1 bit
// for one, so BMP adds no padding to them.
constexpr int kSide = 8192;

// A picture with some structure: horizontal runs of one value, as drawings have.
gfx::TBitmap make_bitmap(int bits_per_pixel) {
    std::vector<gfx::TColor> palette;
    // Only depths up to 8 bits have a palette. The products wrap at 256: entry 7 starts with 7 *
    // 37 = 259, stored as 3.
    if (bits_per_pixel <= 8)
        for (int i = 0; i < (1 << bits_per_pixel); ++i)
            palette.push_back({std::uint8_t(i * 37), std::uint8_t(i * 91), std::uint8_t(i * 13)});
    gfx::TBitmap b(kSide, kSide, bits_per_pixel, palette);
    // The fixed seed gives the same picture on every run, so results can be compared and a file
    // made earlier still matches.
    std::mt19937 rng(42);
    for (std::size_t i = 0; i < b.pixels().size();) {
        // Runs are 1 to 64 bytes long, not pixels. At 4 bits a byte holds two pixels, so a run of
        // 0x3A is the pixels 3, A, 3, A, which the RLE4 coder below has to write as an absolute
        // run.
        const std::size_t run = 1 + rng() % 64;
        const std::uint8_t v = std::uint8_t(rng());
        for (std::size_t k = 0; k < run && i < b.pixels().size(); ++k) b.pixels()[i++] = v;
    }
    return b;
}

// Stores x with its lowest byte first, as BMP fields are. The four bytes at that place must
// already exist.
void put32(std::vector<std::uint8_t>& v, std::size_t at, std::uint32_t x) {
    for (int i = 0; i < 4; ++i) v[at + i] = std::uint8_t(x >> (8 * i));
}

// Run-length codes a bitmap of 8 (or 4) bits per pixel: runs of equal pixels, absolute runs for
// the rest, an end of line after each row.
std::vector<std::uint8_t> rle_file(const gfx::TBitmap& b, bool rle4) {
    std::vector<std::uint8_t> file = gfx::write_bmp(b);
    // What precedes the pixels, headers and palette, is the file's length less the bitmap's own
    // bytes. That part is kept and the coded rows are added after it.
    const std::uint32_t off = std::uint32_t(file.size() - b.pixels().size());
    file.resize(off);
    std::vector<std::uint8_t> row(std::size_t(b.width()));
    // BMP rows run from the bottom of the picture to its top.
    for (int y = b.height() - 1; y >= 0; --y) {
        for (int x = 0; x < b.width(); ++x) row[std::size_t(x)] = std::uint8_t(b.pixel(x, y));
        const std::size_t n = row.size();
        // Length of the run of equal pixels starting at i, at least 1 and at most 255, the largest
        // count one byte holds.
        auto run_at = [&](std::size_t i) {
            std::size_t r = 1;
            while (i + r < n && r < 255 && row[i + r] == row[i]) ++r;
            return r;
        };
        // In RLE4 one byte carries two pixels that are used in turn, so a run of one colour
        // repeats it in both halves: 0xA becomes 0xAA.
        auto pair = [&](std::uint8_t v) { return rle4 ? std::uint8_t(v << 4 | v) : v; };
        std::size_t x = 0;
        while (x < n) {
            const std::size_t r = run_at(x);
            // Gathers neighbouring runs shorter than 3 into one absolute run and stops at a run
            // worth coding. Pixels 1 2 3 9 9 9 give lit = 3, written as 0 3 1 2 3 and a padding 0,
            // then the run as 3 9.
            std::size_t lit = 0;
            while (r < 3 && x + lit < n && lit < 254 && run_at(x + lit) < 3) lit += run_at(x + lit);
            // A run of two can carry the count from 253 to 255. The pixel cut off is taken up by
            // the next round.
            lit = std::min<std::size_t>(lit, 254);
            // After a zero byte the values 0, 1 and 2 are codes for end of line, end of bitmap and
            // a move, so an absolute run needs at least 3 pixels. Shorter stretches are written as
            // encoded runs of r pixels: 5 5 7 7 7 becomes 2 5, then 3 7.
            if (lit < 3) {  // an encoded run
                file.push_back(std::uint8_t(r));
                file.push_back(pair(row[x]));
                x += r;
                continue;
            }
            file.push_back(0);  // an absolute run, padded to 16 bits
            file.push_back(std::uint8_t(lit));
            // Counts bytes, not pixels, since the padding depends on them: 5 pixels take 3 bytes
            // in RLE4, the last with an empty lower half, and one zero follows.
            std::size_t bytes = 0;
            for (std::size_t k = 0; k < lit; k += rle4 ? 2 : 1, ++bytes)
                file.push_back(rle4 ? std::uint8_t(row[x + k] << 4 | (k + 1 < lit ? row[x + k + 1] : 0)) : row[x + k]);
            if (bytes & 1) file.push_back(0);
            x += lit;
        }
        file.push_back(0);
        file.push_back(0);
    }
    // Zero and one mark the end of the bitmap, after the last row's end of line.
    file.push_back(0);
    file.push_back(1);
    // The header copied from the plain file is corrected last, when the length is known: file size
    // at 2, compression at 30 (1 for RLE8, 2 for RLE4), size of the coded pixels at 34.
    put32(file, 2, std::uint32_t(file.size()));
    put32(file, 30, rle4 ? 2 : 1);
    put32(file, 34, std::uint32_t(file.size() - off));
    return file;
}

const std::vector<std::uint8_t>& file_of(int kind) {
    // kind: bits per pixel, or 108 for RLE8 and 104 for RLE4.
    static std::map<int, std::vector<std::uint8_t>> files;
    // An empty entry means the file has not been made yet. References into a std::map stay valid
    // as other kinds are added, so callers may keep the one returned.
    auto& f = files[kind];
    if (f.empty()) {
        if (kind == 108 || kind == 104) {
            const gfx::TBitmap b = make_bitmap(kind == 108 ? 8 : 4);
            f = rle_file(b, kind == 104);
            // The coded file must give back the picture it was made from.
            const gfx::TBitmap back = gfx::read_bmp(gfx::MemorySource(f));
            if (!std::equal(b.pixels().begin(), b.pixels().end(), back.pixels().begin())) std::abort();
        } else {
            f = gfx::write_bmp(make_bitmap(kind));
        }
    }
    return f;
}

std::string file_on_disk(int kind) {
    const std::string path =
        (std::filesystem::temp_directory_path() / ("bmp_bench_" + std::to_string(kind) + ".bmp")).string();
    // A file already there is used as it stands, so after a change to the picture or the coder the
    // old ones have to be deleted from the temporary directory.
    if (!std::filesystem::exists(path)) {
        const auto& f = file_of(kind);
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(f.data()), std::streamsize(f.size()));
    }
    return path;
}

// Called after the loop, when iterations() is the number of passes made; bytes is the size for one
// pass.
void count(benchmark::State& state, std::size_t bytes) {
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(bytes));
}

void BM_Read(benchmark::State& state) {
    // Fetched before the loop, so that making the file is not timed. The other benchmarks prepare
    // their input in the same way.
    const auto& f = file_of(int(state.range(0)));
    for (auto _ : state) {
        gfx::TBitmap b = gfx::read_bmp(gfx::MemorySource(f));
        benchmark::DoNotOptimize(b.pixels().data());
    }
    count(state, f.size());
}

void BM_ReadFromFile(benchmark::State& state) {
    const std::string path = file_on_disk(int(state.range(0)));
    for (auto _ : state) {
        gfx::TBitmap b = gfx::read_bmp(gfx::FileSource(::open(path.c_str(), O_RDONLY | O_CLOEXEC)));
        benchmark::DoNotOptimize(b.pixels().data());
    }
    // Needed only for its length. It may build the file in memory, which costs nothing here
    // because the timing is over.
    count(state, file_of(int(state.range(0))).size());
}

void BM_QtRead(benchmark::State& state) {
    const auto& f = file_of(int(state.range(0)));
    // Wraps the bytes without copying them, which holds because the file stays in the static map.
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(f.data()), qsizetype(f.size()));
    // Zero lifts Qt's limit on the memory of one decoded image. The setting is for the whole
    // process and stays in force afterwards.
    QImageReader::setAllocationLimit(0);
    for (auto _ : state) {
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer, "bmp");
        QImage image = reader.read();
        if (image.isNull()) {
            state.SkipWithError("Qt could not read the file");
            break;
        }
        benchmark::DoNotOptimize(image.constBits());
    }
    count(state, f.size());
}

void BM_StbRead(benchmark::State& state) {
    const auto& f = file_of(int(state.range(0)));
    for (auto _ : state) {
        int w = 0, h = 0, n = 0;
        // The final 0 asks for as many channels as the file has. stb_image does not read RLE-coded
        // BMP files, so kinds 108 and 104 end in the error branch with its reason as the message.
        stbi_uc* pixels = stbi_load_from_memory(f.data(), int(f.size()), &w, &h, &n, 0);
        if (!pixels) {
            state.SkipWithError(stbi_failure_reason());
            break;
        }
        benchmark::DoNotOptimize(pixels);
        stbi_image_free(pixels);
    }
    count(state, f.size());
}

// memcpy of the file's bytes into a new block, as a reader must fill one.
void BM_MemcpyNew(benchmark::State& state) {
    const auto& f = file_of(int(state.range(0)));
    for (auto _ : state) {
        // Plain new leaves the bytes unset. Zeroing them first, as make_unique does, would add a
        // second pass over the block to the time.
        std::unique_ptr<std::uint8_t[]> out(new std::uint8_t[f.size()]);
        std::memcpy(out.get(), f.data(), f.size());
        benchmark::DoNotOptimize(out.get());
    }
    count(state, f.size());
}

// memcpy into a new block of the bitmaps' own pixel memory.
void BM_MemcpyPixelMemory(benchmark::State& state) {
    const auto& f = file_of(int(state.range(0)));
    for (auto _ : state) {
        void* out = gfx::allocate_pixel_memory(f.size());
        std::memcpy(out, f.data(), f.size());
        benchmark::DoNotOptimize(out);
        // Takes the same size that was asked for at allocation.
        gfx::free_pixel_memory(out, f.size());
    }
    count(state, f.size());
}

// memcpy into the same block every time, its pages already mapped.
void BM_MemcpyReused(benchmark::State& state) {
    const auto& f = file_of(int(state.range(0)));
    // The vector zeroes its bytes here, which touches its pages before the timing starts.
    std::vector<std::uint8_t> out(f.size());
    for (auto _ : state) {
        std::memcpy(out.data(), f.data(), f.size());
        benchmark::DoNotOptimize(out.data());
    }
    count(state, f.size());
}

void BM_Write(benchmark::State& state) {
    const gfx::TBitmap b = make_bitmap(int(state.range(0)));
    std::size_t size = 0;
    for (auto _ : state) {
        std::vector<std::uint8_t> f = gfx::write_bmp(b);
        size = f.size();
        benchmark::DoNotOptimize(f.data());
    }
    count(state, size);
}

void BM_QtWrite(benchmark::State& state) {
    const auto& f = file_of(int(state.range(0)));
    QImage image = QImage::fromData(f.data(), int(f.size()), "bmp");
    std::size_t size = 0;
    for (auto _ : state) {
        QByteArray out;
        QBuffer buffer(&out);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "bmp");
        writer.write(image);
        size = std::size_t(out.size());
        benchmark::DoNotOptimize(out.data());
    }
    count(state, size);
}

void BM_StbWrite(benchmark::State& state) {
    // stb writes 24-bit files only: it gets the picture as RGB bytes.
    const auto& f = file_of(int(state.range(0)));
    int w = 0, h = 0, n = 0;
    stbi_uc* pixels = stbi_load_from_memory(f.data(), int(f.size()), &w, &h, &n, 3);
    std::size_t size = 0;
    for (auto _ : state) {
        std::vector<std::uint8_t> out;
        // The two headers take 14 + 40 = 54 bytes and the rows need no padding, so the file fits
        // exactly and the vector does not grow while stb writes.
        out.reserve(std::size_t(w) * std::size_t(h) * 3 + 54);
        stbi_write_bmp_to_func(
            [](void* context, void* data, int bytes) {
                auto* o = static_cast<std::vector<std::uint8_t>*>(context);
                // stb hands the file over in pieces, in order, so each is appended to those before
                // it.
                o->insert(o->end(), static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + bytes);
            },
            &out, w, h, 3, pixels);
        size = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    stbi_image_free(pixels);
    count(state, size);
}

void depths(benchmark::internal::Benchmark* b) {
    for (int kind : {1, 4, 8, 24, 108, 104}) b->Arg(kind);
}
// BM_Write passes the argument to make_bitmap as a depth, so the RLE kinds 108 and 104 cannot be
// listed here.
void written_depths(benchmark::internal::Benchmark* b) {
    for (int kind : {8, 24}) b->Arg(kind);
}

}  // namespace

// Argument: bits per pixel of an uncompressed file; 108 = RLE8, 104 = RLE4.
BENCHMARK(BM_Read)->Apply(depths)->Unit(benchmark::kMillisecond)->UseRealTime();
// Wall-clock time is used for all of these, so that work done on other threads or spent waiting is
// counted too.
BENCHMARK(BM_ReadFromFile)->Apply(depths)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_QtRead)->Apply(depths)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StbRead)->Apply(depths)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MemcpyNew)->Apply(depths)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MemcpyPixelMemory)->Apply(depths)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MemcpyReused)->Apply(depths)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Write)->Apply(written_depths)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_QtWrite)->Apply(written_depths)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StbWrite)->Apply(written_depths)->Unit(benchmark::kMillisecond)->UseRealTime();
