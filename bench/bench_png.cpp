// PNG decoding and encoding against libpng on a 4000 x 3000 picture made
// here (gradients, noise and sharp edges), stored once by libpng at its
// defaults as RGBA. Decoding: ours into its bitmap, libpng's classic API
// (alpha stripped, BGR) into a 24-bit buffer. Encoding the same 24-bit
// pixels: ours with its default filter set at zlib's default level, libpng
// at its defaults; the counters give the sizes. BM_DecodeOursHeap reports
// the largest heap in use beyond the bitmap while ours decodes.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <png.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "imaging/PngImage1.h"
#include "platform/rtl/Classes.h"

// Heap accounting of everything that goes through operator new (the
// bitmap's pixels and zlib's own state do not).
namespace {
std::atomic<int64_t> gInUse{0}, gPeak{0};
void Note(int64_t delta) {
    const int64_t now = gInUse.fetch_add(delta) + delta;
    int64_t peak = gPeak.load();
    while (now > peak && !gPeak.compare_exchange_weak(peak, now)) {
    }
}
}  // namespace

void* operator new(size_t n) {
    void* p = std::malloc(n ? n : 1);
    if (!p) throw std::bad_alloc();
    Note(static_cast<int64_t>(malloc_usable_size(p)));
    return p;
}
void operator delete(void* p) noexcept {
    if (!p) return;
    Note(-static_cast<int64_t>(malloc_usable_size(p)));
    std::free(p);
}
void operator delete(void* p, size_t) noexcept { operator delete(p); }

namespace {

constexpr int kWidth = 4000, kHeight = 3000;

// RGBA rows: a diagonal gradient, a noisy band, hard-edged blocks.
std::vector<uint8_t> MakeRGBA() {
    std::vector<uint8_t> px(static_cast<size_t>(kWidth) * kHeight * 4);
    uint32_t s = 1;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            uint8_t* p = &px[(static_cast<size_t>(y) * kWidth + x) * 4];
            s = s * 1103515245u + 12345u;
            if (y < kHeight / 3) {
                p[0] = static_cast<uint8_t>(x * 255 / kWidth);
                p[1] = static_cast<uint8_t>(y * 255 / kHeight);
                p[2] = static_cast<uint8_t>((x + y) / 16);
            } else if (y < 2 * kHeight / 3) {
                p[0] = static_cast<uint8_t>(x / 16 + (s >> 28));
                p[1] = static_cast<uint8_t>((s >> 16) & 0x3F);
                p[2] = static_cast<uint8_t>(y / 12 + ((s >> 24) & 7));
            } else {
                const bool on = ((x / 50) + (y / 40)) % 2 == 0;
                p[0] = on ? 250 : 20;
                p[1] = on ? 30 : 200;
                p[2] = static_cast<uint8_t>((x / 200) * 12);
            }
            p[3] = static_cast<uint8_t>(255 - (x % 3));
        }
    return px;
}

void WriteBytes(png_structp png, png_bytep data, png_size_t n) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + n);
}
void Flush(png_structp) {}

std::vector<uint8_t> LibpngEncode(const uint8_t* pixels, int channels) {
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) std::abort();
    png_set_write_fn(png, &out, WriteBytes, Flush);
    png_set_IHDR(png, info, kWidth, kHeight, 8, channels == 4 ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < kHeight; ++y)
        png_write_row(png, const_cast<png_bytep>(pixels + static_cast<size_t>(y) * kWidth * channels));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

struct Source {
    const std::vector<uint8_t>* bytes;
    size_t at;
};
void ReadBytes(png_structp png, png_bytep out, png_size_t n) {
    auto* s = static_cast<Source*>(png_get_io_ptr(png));
    if (s->at + n > s->bytes->size()) png_error(png, "short");
    std::memcpy(out, s->bytes->data() + s->at, n);
    s->at += n;
}

void LibpngDecode(const std::vector<uint8_t>& file, std::vector<uint8_t>& bgr) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) std::abort();
    Source src{&file, 0};
    png_set_read_fn(png, &src, ReadBytes);
    png_read_info(png, info);
    png_set_strip_alpha(png);
    png_set_bgr(png);
    png_read_update_info(png, info);
    for (int y = 0; y < kHeight; ++y) png_read_row(png, bgr.data() + static_cast<size_t>(y) * kWidth * 3, nullptr);
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
}

struct Fixture {
    std::vector<uint8_t> file;  // libpng's RGBA file
    std::vector<uint8_t> rgb;   // the same pixels, 24 bits, R G B
    imaging::TPNGImage image;   // the same pixels in our bitmap
    Fixture() {
        const std::vector<uint8_t> rgba = MakeRGBA();
        file = LibpngEncode(rgba.data(), 4);
        rgb.resize(static_cast<size_t>(kWidth) * kHeight * 3);
        for (size_t i = 0, n = static_cast<size_t>(kWidth) * kHeight; i < n; ++i) std::memcpy(&rgb[i * 3], &rgba[i * 4], 3);
        platform::TMemoryStream ms(file);
        image.LoadFromStream(ms);
    }
};

Fixture& F() {
    static Fixture f;
    return f;
}

constexpr int64_t kPixelBytes = int64_t{kWidth} * kHeight * 3;

// The same image object each time, as libpng fills the same buffer.
void BM_DecodeOurs(benchmark::State& state) {
    platform::TMemoryStream ms(F().file);
    imaging::TPNGImage img;
    for (auto _ : state) {
        ms.SetPosition(0);
        img.LoadFromStream(ms);
        benchmark::DoNotOptimize(img.ScanLine(0));
    }
    state.SetBytesProcessed(state.iterations() * kPixelBytes);
    state.counters["file_bytes"] = static_cast<double>(F().file.size());
}
BENCHMARK(BM_DecodeOurs)->Unit(benchmark::kMillisecond);

void BM_DecodeLibpng(benchmark::State& state) {
    (void)F();
    std::vector<uint8_t> bgr(static_cast<size_t>(kPixelBytes));
    for (auto _ : state) {
        LibpngDecode(F().file, bgr);
        benchmark::DoNotOptimize(bgr.data());
    }
    state.SetBytesProcessed(state.iterations() * kPixelBytes);
}
BENCHMARK(BM_DecodeLibpng)->Unit(benchmark::kMillisecond);

void BM_EncodeOurs(benchmark::State& state) {
    (void)F();  // made outside the timing
    size_t size = 0;
    for (auto _ : state) {
        platform::TMemoryStream out;
        F().image.SaveToStream(out);
        size = static_cast<size_t>(out.Size());
    }
    state.SetBytesProcessed(state.iterations() * kPixelBytes);
    state.counters["png_bytes"] = static_cast<double>(size);
}
BENCHMARK(BM_EncodeOurs)->Unit(benchmark::kMillisecond);

void BM_EncodeLibpng(benchmark::State& state) {
    (void)F();
    size_t size = 0;
    for (auto _ : state) size = LibpngEncode(F().rgb.data(), 3).size();
    state.SetBytesProcessed(state.iterations() * kPixelBytes);
    state.counters["png_bytes"] = static_cast<double>(size);
}
BENCHMARK(BM_EncodeLibpng)->Unit(benchmark::kMillisecond);

// The peak of the heap beyond the bitmap while a decode runs: the input's
// stream is made before, the bitmap's pixels are not counted.
void BM_DecodeOursHeap(benchmark::State& state) {
    platform::TMemoryStream ms(F().file);
    int64_t beyond = 0;
    for (auto _ : state) {
        ms.SetPosition(0);
        imaging::TPNGImage img;
        const int64_t base = gInUse.load();
        gPeak.store(base);
        img.LoadFromStream(ms);
        beyond = gPeak.load() - base;
    }
    state.counters["peak_heap_bytes"] = static_cast<double>(beyond);
    state.counters["compressed_bytes"] = static_cast<double>(F().file.size());
    state.counters["row_bytes"] = static_cast<double>(kWidth * 4 + 1);
}
BENCHMARK(BM_DecodeOursHeap)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
