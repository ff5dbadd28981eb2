#include "platform/graphics/drawing/raster_fill.h"

#include <array>
#include <cstddef>
#include <cstring>
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace gfx {

namespace {

// Runs from this many bytes on have a middle long enough to stream.
constexpr std::size_t kStreamedRunBytes = 1024;
constexpr std::size_t kStreamedBitmapBytes = std::size_t(32) << 20;

// Writes `periods` times the 3 * width bytes at `period` from `out`, which is aligned to `width`.
// Three vector widths hold a whole number of pixels of 1, 2, 3 and 4 bytes.
struct RepeatKernel {
    std::size_t width;
    void (*repeat)(std::uint8_t* out, std::size_t periods, const std::uint8_t* period);
};

#if defined(__x86_64__)
template <bool Stream>
void repeat_sse2(std::uint8_t* out, std::size_t periods, const std::uint8_t* period) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(period));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(period + 16));
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(period + 32));
    for (; periods > 0; --periods, out += 48) {
        auto* v = reinterpret_cast<__m128i*>(out);
        if constexpr (Stream) {
            _mm_stream_si128(v, a);
            _mm_stream_si128(v + 1, b);
            _mm_stream_si128(v + 2, c);
        } else {
            _mm_store_si128(v, a);
            _mm_store_si128(v + 1, b);
            _mm_store_si128(v + 2, c);
        }
    }
}

template <bool Stream>
__attribute__((target("avx2"))) void repeat_avx2(std::uint8_t* out, std::size_t periods, const std::uint8_t* period) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(period));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(period + 32));
    const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(period + 64));
    for (; periods > 0; --periods, out += 96) {
        auto* v = reinterpret_cast<__m256i*>(out);
        if constexpr (Stream) {
            _mm256_stream_si256(v, a);
            _mm256_stream_si256(v + 1, b);
            _mm256_stream_si256(v + 2, c);
        } else {
            _mm256_store_si256(v, a);
            _mm256_store_si256(v + 1, b);
            _mm256_store_si256(v + 2, c);
        }
    }
}

// Streaming only: whole 64-byte lines leave at once, and the cached case gains nothing over AVX2.
__attribute__((target("avx512f"))) void stream_avx512(std::uint8_t* out, std::size_t periods,
                                                      const std::uint8_t* period) {
    const __m512i a = _mm512_loadu_si512(period);
    const __m512i b = _mm512_loadu_si512(period + 64);
    const __m512i c = _mm512_loadu_si512(period + 128);
    for (; periods > 0; --periods, out += 192) {
        auto* v = reinterpret_cast<__m512i*>(out);
        _mm512_stream_si512(v, a);
        _mm512_stream_si512(v + 1, b);
        _mm512_stream_si512(v + 2, c);
    }
}

bool has(VectorWidth width) {
    __builtin_cpu_init();
    switch (width) {
        case VectorWidth::w512: return __builtin_cpu_supports("avx512f");
        case VectorWidth::w256: return __builtin_cpu_supports("avx2");
        case VectorWidth::w128: return true;
    }
    return false;
}

// The widest vector instructions the processor has, up to `widest`. The cached kernels stop at
// AVX2: AVX-512 gained nothing on runs that stay in the cache.
RepeatKernel cached_kernel(VectorWidth widest) {
    if (widest != VectorWidth::w128 && has(VectorWidth::w256)) return {32, repeat_avx2<false>};
    return {16, repeat_sse2<false>};
}

RepeatKernel streamed_kernel(VectorWidth widest) {
    if (widest == VectorWidth::w512 && has(VectorWidth::w512)) return {64, stream_avx512};
    if (widest != VectorWidth::w128 && has(VectorWidth::w256)) return {32, repeat_avx2<true>};
    return {16, repeat_sse2<true>};
}
#else
void repeat_plain(std::uint8_t* out, std::size_t periods, const std::uint8_t* period) {
    for (; periods > 0; --periods, out += 48) std::memcpy(out, period, 48);
}

bool has(VectorWidth width) { return width == VectorWidth::w128; }
RepeatKernel cached_kernel(VectorWidth) { return {16, repeat_plain}; }
RepeatKernel streamed_kernel(VectorWidth) { return {16, repeat_plain}; }
#endif

RepeatKernel cached_repeat = cached_kernel(VectorWidth::w512);
RepeatKernel streamed_repeat = streamed_kernel(VectorWidth::w512);

constexpr std::size_t kWidestVector = 64;

// A pixel repeated over a vector width and a period after it. The last one made is kept: a shape
// hands over its runs in one colour, row after row.
struct RepeatedPixel {
    std::uint32_t value = 0;
    std::size_t size = 0;
    alignas(kWidestVector) std::uint8_t bytes[kWidestVector + 3 * kWidestVector + 4];
};

// The bytes of a raw pixel value in memory order, lowest first.
std::array<std::uint8_t, 4> bytes_of(std::uint32_t value) {
    return {std::uint8_t(value), std::uint8_t(value >> 8), std::uint8_t(value >> 16), std::uint8_t(value >> 24)};
}

const std::uint8_t* run_of(std::uint32_t value, std::size_t size) {
    thread_local RepeatedPixel run;
    if (run.size != size || run.value != value) {
        const std::array<std::uint8_t, 4> pixel = bytes_of(value);
        for (std::size_t i = 0; i + size <= sizeof run.bytes; i += size) std::memcpy(run.bytes + i, pixel.data(), size);
        run.value = value;
        run.size = size;
    }
    return run.bytes;
}

// Writes `total` bytes from `out` on: the pixel of Size bytes that `value` holds, over and over.
// Up to the first vector boundary and after the last whole period the bytes are copied from the
// run; in between, whole periods are written by the kernel.
template <std::size_t Size>
void repeat_pixel(std::uint8_t* out, std::size_t total, std::uint32_t value, const RepeatKernel& kernel) {
    const std::size_t period = 3 * kernel.width;
    if (total < 2 * period) {
        const std::array<std::uint8_t, 4> pixel = bytes_of(value);
        for (std::size_t i = 0; i < total; i += Size) std::memcpy(out + i, pixel.data(), Size);
        return;
    }
    const std::uint8_t* run = run_of(value, Size);
    const std::size_t head = (kernel.width - reinterpret_cast<std::uintptr_t>(out) % kernel.width) % kernel.width;
    std::memcpy(out, run, head);
    // From here on every period starts at the same place in the pixel as the run at `head`.
    const std::uint8_t* phase = run + head;
    const std::size_t periods = (total - head) / period;
    kernel.repeat(out + head, periods, phase);
    const std::size_t done = head + periods * period;
    std::memcpy(out + done, phase, total - done);
}

// memset for the runs of a row.
void fill_bytes(std::uint8_t* out, std::size_t count, std::uint8_t byte, RunStores stores) {
    // Up to 16 bytes (an outline's runs, mostly) with two stores that may overlap, or one by one.
    if (count <= 16) {
        const std::uint64_t pattern = 0x0101010101010101ull * byte;
        if (count >= 8) {
            std::memcpy(out, &pattern, 8);
            std::memcpy(out + count - 8, &pattern, 8);
        } else if (count >= 4) {
            std::memcpy(out, &pattern, 4);
            std::memcpy(out + count - 4, &pattern, 4);
        } else {
            for (std::size_t i = 0; i < count; ++i) out[i] = byte;
        }
        return;
    }
    if (stores == RunStores::streamed && count >= kStreamedRunBytes) {
        repeat_pixel<1>(out, count, byte, streamed_repeat);
        return;
    }
    // The C library's own, chosen for the processor: a loop of 32-byte stores beat it by a fifth
    // on one machine measured and lost by as much on another.
    std::memset(out, byte, count);
}

// A run of a pixel of 2, 3 or 4 bytes: one byte repeated where all of the pixel's bytes are alike.
template <std::size_t Size>
void fill_pixels(std::uint8_t* out, std::size_t count, std::uint32_t value, RunStores stores) {
    const std::uint8_t low = std::uint8_t(value);
    constexpr std::uint32_t kMask = Size == 4 ? ~0u : (1u << (8 * Size)) - 1;
    const std::size_t total = Size * count;
    if ((value & kMask) == (0x01010101u * low & kMask)) {
        fill_bytes(out, total, low, stores);
        return;
    }
    const bool streamed = stores == RunStores::streamed && total >= kStreamedRunBytes;
    repeat_pixel<Size>(out, total, value, streamed ? streamed_repeat : cached_repeat);
}

// Masked write of the bits [first_bit, last_bit) of one byte, most significant bit first.
void put_bits(std::uint8_t& byte, int first_bit, int last_bit, std::uint8_t pattern) {
    std::uint8_t mask = std::uint8_t((0xFFu >> first_bit) & (0xFFu << (8 - last_bit)));
    byte = std::uint8_t((byte & ~mask) | (pattern & mask));
}

// Fills a packed row of 1- or 4-bit pixels: masked edge bytes, whole bytes in between.
void fill_packed(std::uint8_t* row, int bits, int x0, int x1, std::uint8_t pattern, RunStores stores) {
    std::int64_t b0 = std::int64_t(x0) * bits, b1 = std::int64_t(x1) * bits;
    std::int64_t first_byte = b0 / 8, last_byte = (b1 - 1) / 8;
    if (first_byte == last_byte) {
        put_bits(row[first_byte], int(b0 % 8), int((b1 - 1) % 8 + 1), pattern);
        return;
    }
    put_bits(row[first_byte], int(b0 % 8), 8, pattern);
    fill_bytes(row + first_byte + 1, std::size_t(last_byte - first_byte - 1), pattern, stores);
    put_bits(row[last_byte], 0, int((b1 - 1) % 8 + 1), pattern);
}

}  // namespace

RunStores run_stores_for(const TBitmap& target) {
    return target.pixels().size() >= kStreamedBitmapBytes ? RunStores::streamed : RunStores::cached;
}

void fill_row_span(TBitmap& target, int y, int x0, int x1, std::uint32_t value, RunStores stores) {
    const ClippedRun run{y, x0, x1};
    fill_row_spans(target, {&run, 1}, value, stores);
}

void fill_row_spans(TBitmap& target, std::span<const ClippedRun> runs, std::uint32_t value, RunStores stores) {
    const auto each = [&](auto fill) {
        for (const ClippedRun& r : runs) fill(target.row(r.y), std::size_t(r.x0), std::size_t(r.x1 - r.x0));
    };
    switch (target.bits_per_pixel()) {
        case 1: {
            const std::uint8_t pattern = (value & 1) ? 0xFF : 0x00;
            each([&](std::uint8_t* row, std::size_t x, std::size_t n) {
                fill_packed(row, 1, int(x), int(x + n), pattern, stores);
            });
            break;
        }
        case 4: {
            const std::uint8_t pattern = std::uint8_t((value & 0xF) * 0x11);
            each([&](std::uint8_t* row, std::size_t x, std::size_t n) {
                fill_packed(row, 4, int(x), int(x + n), pattern, stores);
            });
            break;
        }
        case 8:
            each([&](std::uint8_t* row, std::size_t x, std::size_t n) {
                fill_bytes(row + x, n, std::uint8_t(value), stores);
            });
            break;
        case 16:
            each([&](std::uint8_t* row, std::size_t x, std::size_t n) {
                fill_pixels<2>(row + 2 * x, n, value, stores);
            });
            break;
        case 24:
            each([&](std::uint8_t* row, std::size_t x, std::size_t n) {
                fill_pixels<3>(row + 3 * x, n, value, stores);
            });
            break;
        case 32:
            each([&](std::uint8_t* row, std::size_t x, std::size_t n) {
                fill_pixels<4>(row + 4 * x, n, value, stores);
            });
            break;
    }
}

bool use_vectors_up_to(VectorWidth widest) {
    cached_repeat = cached_kernel(widest);
    streamed_repeat = streamed_kernel(widest);
    return has(widest);
}

void finish_streamed_stores() {
#if defined(__x86_64__)
    _mm_sfence();
#endif
}

}  // namespace gfx
