// PNG decoding and encoding against libpng, in one run on the same files.
//
// Seven 4000 x 3000 pictures made here (gradients, noise and sharp edges),
// each stored once by libpng at its default compression: 8-bit gray, 8-bit
// palette, 16-bit RGB, 8-bit RGB, 8-bit RGB interlaced, 8-bit RGB with every
// row Paeth-filtered, and 8-bit RGBA.
//
// Decoding (BM_Decode/<kind>/ours|libpng): every iteration starts from fresh
// buffers, as a program that opens a picture does: ours into a new image,
// libpng into a newly allocated buffer of what it hands back. libpng gives
// the pixels in the layout of our bitmap: gray samples and palette indices
// one byte each, everything else as B, G, R, 0xFF (16-bit samples cut to
// their high byte, alpha dropped). Before the timing both decoders are
// checked to show the same colours.
//
// BM_DecodePeak/<kind> decodes once and reports the peak of the process's
// resident memory during the decode beyond what was resident before it
// (the file's bytes are already in memory), against the final bitmap's
// size and one row of samples: peak_over_bitmap = (peak - row) / bitmap.
//
// Encoding (BM_Encode/ours|libpng) the same 24-bit pixels: ours with its
// default filter set at zlib's default level, libpng at its defaults.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "imaging/PngImage1.h"
#include "platform/rtl/Classes.h"

namespace {

constexpr int kWidth = 4000, kHeight = 3000;
constexpr size_t kPixels = static_cast<size_t>(kWidth) * kHeight;

enum class Kind { Gray8, Palette8, RGB16, RGB8, Interlaced, Paeth, RGBA };

struct KindInfo {
    Kind kind;
    const char* name;
    int colorType;
    int depth;
    bool interlaced;
    int filters;  // libpng filter set, 0 for its default
};

const KindInfo kKinds[] = {
    {Kind::Gray8, "gray8", PNG_COLOR_TYPE_GRAY, 8, false, 0},
    {Kind::Palette8, "palette8", PNG_COLOR_TYPE_PALETTE, 8, false, 0},
    {Kind::RGB16, "rgb16", PNG_COLOR_TYPE_RGB, 16, false, 0},
    {Kind::RGB8, "rgb8", PNG_COLOR_TYPE_RGB, 8, false, 0},
    {Kind::Interlaced, "rgb8_interlaced", PNG_COLOR_TYPE_RGB, 8, true, 0},
    {Kind::Paeth, "rgb8_paeth", PNG_COLOR_TYPE_RGB, 8, false, PNG_FILTER_PAETH},
    {Kind::RGBA, "rgba8", PNG_COLOR_TYPE_RGB_ALPHA, 8, false, 0},
};

// RGBA rows: a diagonal gradient, a noisy band, hard-edged blocks.
std::vector<uint8_t> MakeRGBA() {
    std::vector<uint8_t> px(kPixels * 4);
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

// The palette of the palette picture: 3 bits red, 3 green, 2 blue.
std::vector<png_color> Palette332() {
    std::vector<png_color> pal(256);
    for (int i = 0; i < 256; ++i)
        pal[static_cast<size_t>(i)] = {static_cast<png_byte>(((i >> 5) & 7) * 255 / 7),
                                       static_cast<png_byte>(((i >> 2) & 7) * 255 / 7),
                                       static_cast<png_byte>((i & 3) * 255 / 3)};
    return pal;
}

// The samples of one kind, rows top down, as libpng is given them.
std::vector<uint8_t> Samples(const KindInfo& k, const std::vector<uint8_t>& rgba) {
    std::vector<uint8_t> out;
    uint32_t s = 7;
    switch (k.kind) {
    case Kind::Gray8:
        out.resize(kPixels);
        for (size_t i = 0; i < kPixels; ++i)
            out[i] = static_cast<uint8_t>((rgba[4 * i] * 77 + rgba[4 * i + 1] * 150 + rgba[4 * i + 2] * 29) >> 8);
        break;
    case Kind::Palette8:
        out.resize(kPixels);
        for (size_t i = 0; i < kPixels; ++i)
            out[i] = static_cast<uint8_t>((rgba[4 * i] & 0xE0) | ((rgba[4 * i + 1] >> 3) & 0x1C) | (rgba[4 * i + 2] >> 6));
        break;
    case Kind::RGB16:
        // High bytes the picture, low bytes sensor-like noise.
        out.resize(kPixels * 6);
        for (size_t i = 0; i < kPixels; ++i)
            for (int c = 0; c < 3; ++c) {
                s = s * 1103515245u + 12345u;
                out[6 * i + 2 * c] = rgba[4 * i + c];
                out[6 * i + 2 * c + 1] = static_cast<uint8_t>(s >> 24);
            }
        break;
    case Kind::RGBA:
        out = rgba;
        break;
    default:
        out.resize(kPixels * 3);
        for (size_t i = 0; i < kPixels; ++i) std::memcpy(&out[3 * i], &rgba[4 * i], 3);
        break;
    }
    return out;
}

int Channels(int colorType) {
    switch (colorType) {
    case PNG_COLOR_TYPE_RGB: return 3;
    case PNG_COLOR_TYPE_RGB_ALPHA: return 4;
    default: return 1;
    }
}

void WriteBytes(png_structp png, png_bytep data, png_size_t n) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + n);
}
void Flush(png_structp) {}

std::vector<uint8_t> LibpngEncode(const uint8_t* samples, int colorType, int depth, bool interlaced, int filters) {
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) std::abort();
    png_set_write_fn(png, &out, WriteBytes, Flush);
    png_set_IHDR(png, info, kWidth, kHeight, depth, colorType,
                 interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    const std::vector<png_color> pal = Palette332();
    if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_PLTE(png, info, pal.data(), 256);
    if (filters != 0) png_set_filter(png, PNG_FILTER_TYPE_BASE, filters);
    png_write_info(png, info);
    const size_t row = static_cast<size_t>(kWidth) * Channels(colorType) * (depth / 8);
    std::vector<png_bytep> rows(kHeight);
    for (int y = 0; y < kHeight; ++y) rows[static_cast<size_t>(y)] = const_cast<png_bytep>(samples + y * row);
    png_write_image(png, rows.data());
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

// Bytes per pixel of what libpng hands back (and of our bitmap).
size_t OutBytesPerPixel(const KindInfo& k) {
    return k.colorType == PNG_COLOR_TYPE_GRAY || k.colorType == PNG_COLOR_TYPE_PALETTE ? 1 : 4;
}

// Decodes into a newly allocated buffer, which is returned.
std::unique_ptr<uint8_t[]> LibpngDecode(const std::vector<uint8_t>& file, const KindInfo& k) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) std::abort();
    Source src{&file, 0};
    png_set_read_fn(png, &src, ReadBytes);
    png_read_info(png, info);
    if (OutBytesPerPixel(k) == 4) {
        png_set_strip_16(png);
        png_set_strip_alpha(png);
        png_set_bgr(png);
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    }
    if (k.interlaced) png_set_interlace_handling(png);
    png_read_update_info(png, info);
    const size_t row = kWidth * OutBytesPerPixel(k);
    std::unique_ptr<uint8_t[]> out(new uint8_t[row * kHeight]);
    std::unique_ptr<png_bytep[]> rows(new png_bytep[kHeight]);
    for (int y = 0; y < kHeight; ++y) rows[static_cast<size_t>(y)] = out.get() + y * row;
    png_read_image(png, rows.get());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return out;
}

struct File {
    std::vector<uint8_t> bytes;
    size_t rowBytes = 0;  // one row of samples with its filter byte
};

const std::vector<uint8_t>& RGBA() {
    static const std::vector<uint8_t> px = MakeRGBA();
    return px;
}

// Ours and libpng show the same colours, or the run stops.
void CheckSamePixels(const KindInfo& k, const std::vector<uint8_t>& file) {
    const std::unique_ptr<uint8_t[]> theirs = LibpngDecode(file, k);
    imaging::TPNGImage img;
    platform::TMemoryStream ms(file);
    img.LoadFromStream(ms);
    const std::vector<png_color> pal = Palette332();
    for (int y = 0; y < kHeight; ++y) {
        const uint32_t* line = img.ScanLine(y);
        for (int x = 0; x < kWidth; ++x) {
            const size_t i = static_cast<size_t>(y) * kWidth + x;
            uint32_t want = 0;
            if (k.colorType == PNG_COLOR_TYPE_GRAY) {
                want = theirs[i] * 0x010101u;
            } else if (k.colorType == PNG_COLOR_TYPE_PALETTE) {
                const png_color c = pal[theirs[i]];
                want = (uint32_t{c.red} << 16) | (uint32_t{c.green} << 8) | c.blue;
            } else {
                const uint8_t* p = &theirs[4 * i];
                want = (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0];
            }
            if ((line[x] & 0xFFFFFFu) != want) {
                std::fprintf(stderr, "%s: pixel (%d, %d) differs from libpng's\n", k.name, x, y);
                std::abort();
            }
        }
    }
}

const File& FileOf(const KindInfo& k) {
    static File files[std::size(kKinds)];
    File& f = files[static_cast<size_t>(k.kind)];
    if (f.bytes.empty()) {
        const std::vector<uint8_t> samples = Samples(k, RGBA());
        f.bytes = LibpngEncode(samples.data(), k.colorType, k.depth, k.interlaced, k.filters);
        f.rowBytes = static_cast<size_t>(kWidth) * Channels(k.colorType) * (k.depth / 8) + 1;
        CheckSamePixels(k, f.bytes);
    }
    return f;
}

void DecodeOurs(benchmark::State& state, const KindInfo* k) {
    const File& f = FileOf(*k);
    platform::TMemoryStream ms(f.bytes);
    for (auto _ : state) {
        ms.SetPosition(0);
        imaging::TPNGImage img;
        img.LoadFromStream(ms);
        benchmark::DoNotOptimize(&img);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kPixels));
    state.counters["file_bytes"] = static_cast<double>(f.bytes.size());
}

void DecodeLibpng(benchmark::State& state, const KindInfo* k) {
    const File& f = FileOf(*k);
    for (auto _ : state) {
        std::unique_ptr<uint8_t[]> out = LibpngDecode(f.bytes, *k);
        benchmark::DoNotOptimize(out.get());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kPixels));
    state.counters["file_bytes"] = static_cast<double>(f.bytes.size());
}

// Resident set of the process and its peak, in bytes (/proc/self/status).
int64_t StatusBytes(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const size_t n = std::strlen(field);
    while (std::getline(status, line))
        if (line.compare(0, n, field) == 0) return std::atoll(line.c_str() + n + 1) * 1024;
    return -1;
}

// Starts the peak of the resident set again from the present one.
bool ResetPeak() {
    std::ofstream refs("/proc/self/clear_refs");
    refs << "5";
    refs.flush();
    return refs.good();
}

void DecodePeak(benchmark::State& state, const KindInfo* k) {
    const File& f = FileOf(*k);
    platform::TMemoryStream ms(f.bytes);
    int64_t peak = -1, bitmap = 0;
    for (auto _ : state) {
        ms.SetPosition(0);
        auto img = std::make_unique<imaging::TPNGImage>();
        malloc_trim(0);
        const bool reset = ResetPeak();
        const int64_t before = StatusBytes("VmRSS:");
        img->LoadFromStream(ms);
        const int64_t high = StatusBytes("VmHWM:");
        if (reset && before >= 0 && high >= 0) peak = high - before;
        bitmap = static_cast<int64_t>(kPixels) *
                 (img->PixelFormat() == platform::TPixelFormat::pf24bit || img->PixelFormat() == platform::TPixelFormat::pf32bit ? 4 : 1);
    }
    if (peak < 0) {
        state.SkipWithError("the peak of the resident set cannot be read");
        return;
    }
    state.counters["peak_bytes"] = static_cast<double>(peak);
    state.counters["bitmap_bytes"] = static_cast<double>(bitmap);
    state.counters["row_bytes"] = static_cast<double>(f.rowBytes);
    state.counters["peak_over_bitmap"] = static_cast<double>(peak - static_cast<int64_t>(f.rowBytes)) / static_cast<double>(bitmap);
}

// The RGB picture's pixels, 24 bits, and our bitmap of them.
struct EncodeFixture {
    std::vector<uint8_t> rgb;
    imaging::TPNGImage image;
    EncodeFixture() {
        rgb = Samples(kKinds[static_cast<size_t>(Kind::RGB8)], RGBA());
        platform::TMemoryStream ms(FileOf(kKinds[static_cast<size_t>(Kind::RGB8)]).bytes);
        image.LoadFromStream(ms);
    }
};

EncodeFixture& E() {
    static EncodeFixture f;
    return f;
}

void EncodeOurs(benchmark::State& state) {
    (void)E();  // made outside the timing
    size_t size = 0;
    for (auto _ : state) {
        platform::TMemoryStream out;
        E().image.SaveToStream(out);
        size = static_cast<size_t>(out.Size());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kPixels));
    state.counters["png_bytes"] = static_cast<double>(size);
}

void EncodeLibpng(benchmark::State& state) {
    (void)E();
    size_t size = 0;
    for (auto _ : state)
        size = LibpngEncode(E().rgb.data(), PNG_COLOR_TYPE_RGB, 8, false, 0).size();
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kPixels));
    state.counters["png_bytes"] = static_cast<double>(size);
}

}  // namespace

int main(int argc, char** argv) {
    for (const KindInfo& k : kKinds) {
        const std::string base = std::string("BM_Decode/") + k.name;
        benchmark::RegisterBenchmark((base + "/ours").c_str(), DecodeOurs, &k)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((base + "/libpng").c_str(), DecodeLibpng, &k)->Unit(benchmark::kMillisecond);
    }
    for (const KindInfo& k : kKinds)
        benchmark::RegisterBenchmark((std::string("BM_DecodePeak/") + k.name).c_str(), DecodePeak, &k)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
    benchmark::RegisterBenchmark("BM_Encode/ours", EncodeOurs)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_Encode/libpng", EncodeLibpng)->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
