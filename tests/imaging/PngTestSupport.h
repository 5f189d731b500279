// Shared helpers of the PNG tests: files of the test sets, expected pixels,
// the folder written files go to, pngcheck, and a small independent reader
// of the filter bytes of our own output.
#pragma once

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "imaging/PngImage1.h"
#include "platform/rtl/Classes.h"

namespace pngtest {

namespace fs = std::filesystem;

inline std::string DataDir() { return std::string(QUORVA_TEST_DATA) + "/png"; }

inline std::vector<uint8_t> ReadBytes(const fs::path& path) {
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

inline std::vector<fs::path> Files(const std::string& dir, const std::string& ext) {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().extension() == ext) out.push_back(e.path());
    std::sort(out.begin(), out.end());
    return out;
}

// The pixels an image shows, as R, G, B bytes, rows top down: 8-bit
// bitmaps through their colour table (left at 8 bits).
inline std::vector<uint8_t> RGBOf(const platform::TBitmap& bmp) {
    std::vector<uint8_t> out;
    out.reserve(static_cast<size_t>(bmp.Width()) * bmp.Height() * 3);
    const bool indexed = bmp.PixelFormat() == platform::TPixelFormat::pf8bit;
    std::vector<uint32_t> table = bmp.ColorTable();
    table.resize(256, 0);
    auto put = [&](uint32_t p) {
        out.push_back(static_cast<uint8_t>(p >> 16));
        out.push_back(static_cast<uint8_t>(p >> 8));
        out.push_back(static_cast<uint8_t>(p));
    };
    for (int y = 0; y < bmp.Height(); ++y) {
        if (indexed) {
            const uint8_t* line = bmp.ScanLine8(y);
            for (int x = 0; x < bmp.Width(); ++x) put(table[line[x]]);
        } else {
            const uint32_t* line = bmp.ScanLine(y);
            for (int x = 0; x < bmp.Width(); ++x) put(line[x]);
        }
    }
    return out;
}

// The format an image of the colour type and depth is held in: 8 bits for
// gray and palette images of up to 8 bits, 24 bits for every other.
inline platform::TPixelFormat FormatFor(int colorType, int depth) {
    return (colorType == 0 || colorType == 3) && depth <= 8 ? platform::TPixelFormat::pf8bit
                                                            : platform::TPixelFormat::pf24bit;
}

struct Expected {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
};

// NAME.rgb beside NAME.png: width and height (big-endian) then R, G, B.
inline Expected ReadExpected(const fs::path& png) {
    fs::path p = png;
    p.replace_extension(".rgb");
    const std::vector<uint8_t> b = ReadBytes(p);
    Expected e;
    if (b.size() < 8) return e;
    auto be = [&](size_t at) { return static_cast<int>((b[at] << 24) | (b[at + 1] << 16) | (b[at + 2] << 8) | b[at + 3]); };
    e.width = be(0);
    e.height = be(4);
    e.rgb.assign(b.begin() + 8, b.end());
    return e;
}

inline imaging::TPNGImage LoadPNG(const std::vector<uint8_t>& bytes) {
    imaging::TPNGImage img;
    platform::TMemoryStream ms(bytes);
    img.LoadFromStream(ms);
    return img;
}

inline std::vector<uint8_t> SavePNG(const imaging::TPNGImage& img) {
    platform::TMemoryStream ms;
    img.SaveToStream(ms);
    return ms.Bytes();
}

// Where written files are left: $QUORVA_TEST_OUT/png_written (default: the
// working directory).
inline fs::path WrittenDir() {
    const char* env = std::getenv("QUORVA_TEST_OUT");
    fs::path dir = fs::path(env && *env ? env : ".") / "png_written";
    fs::create_directories(dir);
    return dir;
}

// Writes the bytes under WrittenDir() and has pngcheck look at them.
inline void WriteAndCheck(const std::string& name, const std::vector<uint8_t>& bytes) {
    const fs::path path = WrittenDir() / (name + ".png");
    {
        std::ofstream f(path, std::ios::binary);
        f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
#ifdef QUORVA_PNGCHECK
    const std::string cmd = std::string(QUORVA_PNGCHECK) + " -q '" + path.string() + "' > /dev/null 2>&1";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << "pngcheck refuses " << path;
#endif
}

struct RawChunk {
    std::string type;
    std::vector<uint8_t> data;
};

// The chunks of a file, read without our reader.
inline std::vector<RawChunk> RawChunks(const std::vector<uint8_t>& f) {
    std::vector<RawChunk> out;
    size_t at = 8;
    while (at + 12 <= f.size()) {
        const uint32_t len = (uint32_t{f[at]} << 24) | (uint32_t{f[at + 1]} << 16) | (uint32_t{f[at + 2]} << 8) | f[at + 3];
        if (at + 12 + len > f.size()) break;
        RawChunk c;
        c.type.assign(reinterpret_cast<const char*>(&f[at + 4]), 4);
        c.data.assign(f.begin() + static_cast<ptrdiff_t>(at + 8), f.begin() + static_cast<ptrdiff_t>(at + 8 + len));
        out.push_back(std::move(c));
        at += 12 + len;
    }
    return out;
}

// The filter byte of every row of an 8-bit RGB, non-interlaced file.
inline std::vector<int> FilterBytes(const std::vector<uint8_t>& file, int width, int height) {
    std::vector<uint8_t> z;
    for (const RawChunk& c : RawChunks(file))
        if (c.type == "IDAT") z.insert(z.end(), c.data.begin(), c.data.end());
    const size_t row = static_cast<size_t>(width) * 3 + 1;
    std::vector<uint8_t> raw(row * static_cast<size_t>(height));
    uLongf size = static_cast<uLongf>(raw.size());
    if (uncompress(raw.data(), &size, z.data(), static_cast<uLong>(z.size())) != Z_OK || size != raw.size()) return {};
    std::vector<int> out;
    for (int y = 0; y < height; ++y) out.push_back(raw[static_cast<size_t>(y) * row]);
    return out;
}

inline void PutBE32(std::vector<uint8_t>& out, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<uint8_t>(v >> s));
}

// One chunk in the file layout.
inline std::vector<uint8_t> Chunk(const std::string& type, const std::vector<uint8_t>& data) {
    std::vector<uint8_t> out;
    PutBE32(out, static_cast<uint32_t>(data.size()));
    out.insert(out.end(), type.begin(), type.end());
    out.insert(out.end(), data.begin(), data.end());
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(type.data()), 4);
    if (!data.empty()) crc = crc32(crc, data.data(), static_cast<uInt>(data.size()));
    PutBE32(out, static_cast<uint32_t>(crc));
    return out;
}

inline std::vector<uint8_t> Header(uint32_t w, uint32_t h, uint8_t depth, uint8_t type, uint8_t interlace = 0) {
    std::vector<uint8_t> d;
    PutBE32(d, w);
    PutBE32(d, h);
    d.insert(d.end(), {depth, type, 0, 0, interlace});
    return Chunk("IHDR", d);
}

inline std::vector<uint8_t> Deflate(const std::vector<uint8_t>& raw) {
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::vector<uint8_t> out(size);
    compress(out.data(), &size, raw.data(), static_cast<uLong>(raw.size()));
    out.resize(size);
    return out;
}

// A file from its pieces: signature, IHDR, the chunks before the image
// data, IDAT of the raw (filtered) rows, the chunks after, IEND.
inline std::vector<uint8_t> BuildPNG(const std::vector<uint8_t>& ihdr, const std::vector<std::vector<uint8_t>>& before,
                                     const std::vector<uint8_t>& raw,
                                     const std::vector<std::vector<uint8_t>>& after = {}) {
    std::vector<uint8_t> f = {137, 80, 78, 71, 13, 10, 26, 10};
    f.insert(f.end(), ihdr.begin(), ihdr.end());
    for (const auto& c : before) f.insert(f.end(), c.begin(), c.end());
    const auto idat = Chunk("IDAT", Deflate(raw));
    f.insert(f.end(), idat.begin(), idat.end());
    for (const auto& c : after) f.insert(f.end(), c.begin(), c.end());
    const auto iend = Chunk("IEND", {});
    f.insert(f.end(), iend.begin(), iend.end());
    return f;
}

}  // namespace pngtest
