/*
 * Builds a PNG by hand, with no image library. SavePng streams the bitmap into memory as a BMP,
 * reads its header at fixed offsets and rebuilds the pixels as top-down RGB rows. These go
 * uncompressed into a zlib stream, which Chunk frames with length and CRC. ReadLe serves BMP's
 * little-endian numbers, Put32 PNG's big-endian ones.
 */
#include "PngOut.h"

#include <array>
#include <cstdint>
#include <fstream>
#include <vector>

#include "platform/rtl/Classes.h"

namespace testpng {

namespace {

// The inversions on entry and exit cancel out between calls, so passing an earlier result as crc
// continues that checksum.
uint32_t Crc32(const uint8_t* p, size_t n, uint32_t crc = 0) {
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    crc = ~crc;
    for (size_t i = 0; i < n; ++i) crc = table[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

void Put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<uint8_t>(v >> s));
}

// The length counts data alone, but the CRC also covers the four type letters, so both are joined
// in body first.
void Chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
    Put32(out, static_cast<uint32_t>(data.size()));
    std::vector<uint8_t> body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    out.insert(out.end(), body.begin(), body.end());
    Put32(out, Crc32(body.data(), body.size()));
}

uint32_t ReadLe(const std::vector<uint8_t>& b, size_t at, int bytes) {
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | b.at(at + static_cast<size_t>(i));
    return v;
}

}  // namespace

bool SavePng(const platform::TBitmap& bmp, const std::string& path) {
    platform::TMemoryStream ms;
    bmp.SaveToStream(ms);
    const std::vector<uint8_t>& b = ms.Bytes();
    const uint32_t offset = ReadLe(b, 10, 4);
    const int32_t w = static_cast<int32_t>(ReadLe(b, 18, 4));
    const int32_t hRaw = static_cast<int32_t>(ReadLe(b, 22, 4));
    const int bpp = static_cast<int>(ReadLe(b, 28, 2));
    // A positive BMP height means the bottom row is stored first: output row 0 of a 10-row image
    // then comes from stored row 9.
    const bool bottomUp = hRaw > 0;
    const int32_t h = bottomUp ? hRaw : -hRaw;
    const size_t bytesPerPixel = static_cast<size_t>(bpp / 8);
    // BMP rows are padded to four bytes: 5 pixels of 3 bytes take 15, rounded up to 16.
    const size_t stride = (static_cast<size_t>(w) * bytesPerPixel + 3) & ~size_t{3};

    std::vector<uint8_t> raw;
    raw.reserve(static_cast<size_t>(h) * (static_cast<size_t>(w) * 3 + 1));
    for (int32_t y = 0; y < h; ++y) {
        const size_t row = offset + static_cast<size_t>(bottomUp ? h - 1 - y : y) * stride;
        raw.push_back(0);
        for (int32_t x = 0; x < w; ++x) {
            const size_t px = row + static_cast<size_t>(x) * bytesPerPixel;
            // BMP stores blue first, so the three colour bytes are taken in reverse.
            raw.push_back(b.at(px + 2));
            raw.push_back(b.at(px + 1));
            raw.push_back(b.at(px));
        }
    }

    // zlib stream of stored blocks.
    std::vector<uint8_t> z = {0x78, 0x01};
    uint32_t a = 1, s2 = 0;
    for (uint8_t c : raw) {
        a = (a + c) % 65521;
        s2 = (s2 + a) % 65521;
    }
    size_t pos = 0;
    // A stored block has a 16-bit length, so 70000 bytes become blocks of 65535 and 4465. The do
    // loop still writes one final block when raw is empty.
    do {
        const size_t n = std::min<size_t>(65535, raw.size() - pos);
        const bool last = pos + n == raw.size();
        z.push_back(last ? 1 : 0);
        z.push_back(static_cast<uint8_t>(n));
        z.push_back(static_cast<uint8_t>(n >> 8));
        z.push_back(static_cast<uint8_t>(~n));
        z.push_back(static_cast<uint8_t>(~n >> 8));
        z.insert(z.end(), raw.begin() + static_cast<ptrdiff_t>(pos), raw.begin() + static_cast<ptrdiff_t>(pos + n));
        pos += n;
    } while (pos < raw.size());
    Put32(z, (s2 << 16) | a);

    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> ihdr;
    Put32(ihdr, static_cast<uint32_t>(w));
    Put32(ihdr, static_cast<uint32_t>(h));
    ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});
    Chunk(png, "IHDR", ihdr);
    Chunk(png, "IDAT", z);
    Chunk(png, "IEND", {});
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    return static_cast<bool>(f);
}

}  // namespace testpng
