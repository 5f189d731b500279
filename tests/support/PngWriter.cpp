/*
 * Turns a bitmap into a PNG built in memory and writes it in one go. WritePng unpacks the pixels
 * to RGB rows, deflates them as one zlib stream and wraps header, data and end marker with Chunk,
 * which uses Put32 for the big-endian numbers PNG requires. An empty bitmap or a failed deflate
 * returns false before the file is opened.
 */
#include "PngWriter.h"

#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <vector>

#include "platform/gfx/Graphics.h"

namespace testsupport {

namespace {

void Put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<uint8_t>(v >> s));
}

// The CRC covers the type and the data but not the length, so start is taken after the length has
// been written.
void Chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
    Put32(out, static_cast<uint32_t>(data.size()));
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    const uLong crc = crc32(0L, out.data() + start, static_cast<uInt>(out.size() - start));
    Put32(out, static_cast<uint32_t>(crc));
}

}  // namespace

bool WritePng(const platform::TBitmap& bitmap, const std::string& path) {
    const int w = bitmap.Width(), h = bitmap.Height();
    if (w <= 0 || h <= 0) return false;
    std::vector<uint8_t> raw;
    raw.reserve(static_cast<size_t>(h) * (1 + 3 * static_cast<size_t>(w)));
    for (int y = 0; y < h; ++y) {
        raw.push_back(0);  // no filter
        const uint32_t* row = bitmap.ScanLine(y);
        for (int x = 0; x < w; ++x) {
            const uint32_t p = row[x];
            // The top byte of the pixel is dropped: 0x80112233 gives 11, 22, 33.
            raw.push_back(static_cast<uint8_t>(p >> 16));
            raw.push_back(static_cast<uint8_t>(p >> 8));
            raw.push_back(static_cast<uint8_t>(p));
        }
    }
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::vector<uint8_t> packed(size);
    if (compress2(packed.data(), &size, raw.data(), static_cast<uLong>(raw.size()), 9) != Z_OK) return false;
    // compress2 has replaced the worst-case bound in size by the real length; without the cut,
    // unused bytes would end up in IDAT.
    packed.resize(size);
    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    std::vector<uint8_t> ihdr;
    Put32(ihdr, static_cast<uint32_t>(w));
    Put32(ihdr, static_cast<uint32_t>(h));
    // Eight bits per sample, colour type 2 (RGB without alpha), default compression and filter
    // methods, no interlacing.
    ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});
    Chunk(out, "IHDR", ihdr);
    Chunk(out, "IDAT", packed);
    Chunk(out, "IEND", {});
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
    return static_cast<bool>(f);
}

std::string TestOutputPath(const std::string& fileName) {
    const char* dir = std::getenv("QUORVA_TEST_OUT");
    if (dir == nullptr || *dir == 0) return fileName;
    std::string p = dir;
    if (p.back() != '/') p += '/';
    return p + fileName;
}

}  // namespace testsupport
