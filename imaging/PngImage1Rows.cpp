// PNG image data: rows inflated one at a time into two row buffers, the five
// filters undone and done, Adam7 passes, samples mapped into the bitmap.
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "imaging/PNGZLIB1.h"
#include "imaging/PngImage1.h"

namespace imaging {

namespace {

// One Adam7 pass as a grid: the first column and row it fills, then the distance between its
// columns and between its rows. Together the seven passes cover each pixel of the image exactly
// once, which is why DecodeImage need not clear the bitmap before an interlaced image.
struct Pass {
    uint32_t x0, y0, dx, dy;
};
constexpr Pass kAdam7[7] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                            {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};

uint32_t PassSize(uint32_t size, uint32_t start, uint32_t step) {
    // Counts the grid points start, start + step, ... below size, rounding up. With size 10, start
    // 4 and step 8 this is (10 - 4 + 7) / 8 = 1. A size of 4 gives 0, and the test also keeps the
    // unsigned subtraction from wrapping.
    return size > start ? (size - start + step - 1) / step : 0;
}

int Channels(int colorType) {
    switch (colorType) {
    case 0: case 3: return 1;
    case 2: return 3;
    case 4: return 2;
    case 6: return 4;
    default: return 0;
    }
}

// Bytes of one row of width pixels, without the filter byte.
uint64_t RowBytes(uint64_t width, int colorType, int depth) {
    return (width * static_cast<uint64_t>(Channels(colorType)) * static_cast<uint64_t>(depth) + 7) / 8;
}

inline uint8_t Paeth(int a, int b, int c) {
    // p is the linear guess from left (a), above (b) and above left (c); the neighbour nearest to
    // it wins, with ties going to a, then b. For a = 10, b = 20, c = 15 the guess is 15, the
    // distances are 5, 5 and 0, and c is returned.
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc) return static_cast<uint8_t>(a);
    return static_cast<uint8_t>(pb <= pc ? b : c);
}

// Undoes the filter of row (n bytes) in place; prev is the previous row
// (zeros for the first row of an image or pass).
void Unfilter(uint8_t type, uint8_t* row, const uint8_t* prev, size_t n, size_t bpp) {
    switch (type) {
    case 0:
        break;
    case 1:
        // Runs forwards because row[i - bpp] must already be restored when it is added. The first
        // bpp bytes have no left neighbour and stay as they are.
        for (size_t i = bpp; i < n; ++i) row[i] = static_cast<uint8_t>(row[i] + row[i - bpp]);
        break;
    case 2:
        for (size_t i = 0; i < n; ++i) row[i] = static_cast<uint8_t>(row[i] + prev[i]);
        break;
    case 3:
        // The first pixel has no left neighbour, which counts as 0, so just half of the byte above
        // is added. The sum in the next loop is formed as int, so two bytes of 255 average to 255
        // without losing the carry.
        for (size_t i = 0; i < std::min(bpp, n); ++i) row[i] = static_cast<uint8_t>(row[i] + (prev[i] >> 1));
        for (size_t i = bpp; i < n; ++i) row[i] = static_cast<uint8_t>(row[i] + ((row[i - bpp] + prev[i]) >> 1));
        break;
    case 4:
        // With left and above left both 0 the predictor comes out as the byte above, so the first
        // pixel needs no distances.
        for (size_t i = 0; i < std::min(bpp, n); ++i) row[i] = static_cast<uint8_t>(row[i] + prev[i]);
        for (size_t i = bpp; i < n; ++i) {
            // The branch-free form of the predictor.
            const int a = row[i - bpp], b = prev[i], c = prev[i - bpp];
            // These are the distances of Paeth() with p = a + b - c substituted: p - a is b - c, p
            // - b is a - c, and p - c is a + b - 2c. The choice and its tie order must match
            // Paeth(), which Filter() uses when encoding.
            const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
            const int pred = (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
            row[i] = static_cast<uint8_t>(row[i] + pred);
        }
        break;
    default:
        throw EPNGImageException(pngUnknownFilterType);
    }
}

// Maps the samples of a row into bitmap pixels: 32-bit pixels for RGB,
// gray with alpha and 16-bit gray, one index per pixel for the others.
struct RowConverter {
    int colorType = 0, depth = 0;
    uint32_t lut[256];     // 16-bit gray and gray with alpha: sample → pixel
    uint8_t forward[256];  // RGB images: sample → shown sample

    static bool Indexed(int colorType, int depth) { return (colorType == 0 || colorType == 3) && depth <= 8; }

    // Indices of 1, 2, 4 or 8 bits, one byte each.
    void Convert(const uint8_t* src, uint32_t count, uint8_t* dst, size_t step) const {
        if (depth == 8) {
            if (step == 1) {
                std::memcpy(dst, src, count);
            } else {
                // A step above 1 occurs in the interlaced passes, where the pixels in between
                // belong to other passes and must not be touched.
                for (uint32_t i = 0; i < count; ++i) dst[i * step] = src[i];
            }
            return;
        }
        // The leftmost pixel sits in the highest bits. At depth 2 the mask is 3 and a byte holds 4
        // pixels, so 0x1B (00 01 10 11) unpacks to 0, 1, 2, 3.
        const unsigned d = static_cast<unsigned>(depth), mask = (1u << d) - 1, perByte = 8 / d;
        uint32_t i = 0;
        for (; i + perByte <= count; i += perByte) {
            const unsigned byte = *src++;
            for (unsigned k = 0; k < perByte; ++k) dst[(i + k) * step] = static_cast<uint8_t>((byte >> (8 - d * (k + 1))) & mask);
        }
        // A last byte that is partly filled. Ten pixels at depth 1 take one whole byte in the loop
        // above and the top two bits of the next; the padding bits are ignored.
        if (i < count) {
            const unsigned byte = *src;
            for (unsigned k = 0; i < count; ++i, ++k) dst[i * step] = static_cast<uint8_t>((byte >> (8 - d * (k + 1))) & mask);
        }
    }

    void Convert(const uint8_t* src, uint32_t count, uint32_t* dst, size_t step) const {
        constexpr uint32_t opaque = 0xFF000000u;
        switch (colorType) {
        case 0:
        case 4: {
            // 16-bit gray, gray with alpha: the (high) gray byte.
            const size_t stride = colorType == 0 ? 2 : depth == 16 ? 4 : 2;
            for (uint32_t i = 0; i < count; ++i) dst[i * step] = lut[src[i * stride]];
            break;
        }
        case 2:
        case 6: {
            // With 16-bit samples the three colours lie at offsets 0, 2 and 4, and the high byte
            // of each is used. For colour type 6 the alpha sample is stepped over and the pixel is
            // written opaque.
            const size_t sample = depth == 16 ? 2 : 1;
            const size_t stride = sample * (colorType == 2 ? 3 : 4);
            for (uint32_t i = 0; i < count; ++i) {
                const uint8_t* p = src + i * stride;
                dst[i * step] = opaque | (uint32_t{forward[p[0]]} << 16) | (uint32_t{forward[p[sample]]} << 8) |
                                forward[p[2 * sample]];
            }
            break;
        }
        default:
            throw EPNGImageException(pngUnknownColorType);
        }
    }
};

}  // namespace

void TChunkIDAT::Decode() {
    data_.SetPosition(0);
    DecodeImage(data_, DataSize());
}

// Validates the header, builds the colour mapping, prepares the bitmap, then inflates, unfilters
// and places one row after another. Errors are thrown; one found while reading rows leaves the
// rows placed so far in the bitmap.
void TChunkIDAT::DecodeImage(platform::TStream& compressed, int64_t compressedSize) {
    TPNGImage* img = Image();
    const TChunkIHDR* ihdr = IHDR();
    if (!img || !ihdr) throw EPNGImageException(pngIHDRNotFirst);
    if (const int id = CheckPNGHeader(ihdr->Data().Memory(), static_cast<size_t>(ihdr->DataSize())))
        throw EPNGImageException(id);
    const uint32_t width = ihdr->Width(), height = ihdr->Height();
    const int depth = ihdr->BitDepth(), colorType = ihdr->ColorType();
    const bool interlaced = ihdr->InterlaceMethod() == 1;
    const bool indexed = RowConverter::Indexed(colorType, depth);

    // Sample mapping. The palette follows its data and the gamma read so far.
    auto* plte = static_cast<TChunkPLTE*>(Owner()->FirstOfClass(&TChunkPLTE::Class()));
    if (plte) plte->Decode();
    auto conv = std::make_unique<RowConverter>();
    conv->colorType = colorType;
    conv->depth = depth;
    const TChunkGAMA* gama = GAMA();
    const bool gamma = gama && gama->HasTables();
    for (int i = 0; i < 256; ++i) conv->forward[i] = gamma ? gama->Forward()[i] : static_cast<uint8_t>(i);
    // Gray and palette images: one colour per possible sample value.
    std::vector<uint32_t> table;
    // For depths up to 8 this becomes the bitmap's own colour table, so gamma is applied to the
    // colours and the indices stay untouched. Colour types 2 and 6 leave it empty and go through
    // forward instead.
    if (colorType == 3) {
        if (!plte) throw EPNGImageException(pngNoPalette);
        // Indices past the palette show black.
        table.resize(size_t{1} << depth, 0xFF000000u);
        for (size_t i = 0; i < table.size() && i < plte->Colors().size(); ++i) table[i] |= plte->Colors()[i];
    } else if (colorType == 0 || colorType == 4) {
        const int entries = depth >= 8 ? 256 : 1 << depth;
        table.resize(static_cast<size_t>(entries));
        for (int i = 0; i < entries; ++i) {
            // Spreads the possible samples over 0..255 before the gamma lookup. At depth 2 there
            // are 4 entries, so sample 1 becomes 1 * 255 / 3 = 85; with 256 entries the value is
            // unchanged.
            const uint32_t g = conv->forward[platform::MulDiv(i, 255, entries - 1)];
            table[static_cast<size_t>(i)] = 0xFF000000u | (g << 16) | (g << 8) | g;
        }
        std::copy(table.begin(), table.end(), conv->lut);
    }

    // What the header declares must fit what the data could hold.
    const size_t bpp = static_cast<size_t>(std::max(1, Channels(colorType) * depth / 8));
    // Inflated size the image needs, counting one filter byte per row: 10 by 10 pixels of 8-bit
    // RGB need 10 * (30 + 1) = 310 bytes. An interlaced image has a filter byte for each row of
    // each pass, and empty passes add nothing.
    uint64_t declared = 0;
    if (interlaced) {
        for (const Pass& p : kAdam7) {
            const uint32_t pw = PassSize(width, p.x0, p.dx), ph = PassSize(height, p.y0, p.dy);
            if (pw > 0 && ph > 0) declared += uint64_t{ph} * (RowBytes(pw, colorType, depth) + 1);
        }
    } else {
        declared = uint64_t{height} * (RowBytes(width, colorType, depth) + 1);
    }
    if (declared > static_cast<uint64_t>(kPNGMaxInflateRatio * compressedSize + kPNGInflateSlack))
        throw EPNGImageException(pngCorruptedData);
    if (width > static_cast<uint32_t>(platform::kMaxImageDimension) ||
        height > static_cast<uint32_t>(platform::kMaxImageDimension) ||
        int64_t{width} * height > platform::kMaxImagePixels)
        throw EPNGImageException(pngCorruptedData);

    // Every pixel is written below: a bitmap of the right size and format is
    // used as it is, any other is dropped first rather than converted.
    const platform::TPixelFormat format = indexed ? platform::TPixelFormat::pf8bit : platform::TPixelFormat::pf24bit;
    if (img->PixelFormat() != format || img->Width() != static_cast<int>(width) ||
        img->Height() != static_cast<int>(height))
        img->SetSize(0, 0);
    // The format goes first because TBitmap::SetColorTable refuses anything but pf8bit, and the
    // size last so that the new pixels are created in their final format.
    img->SetPixelFormat(format);
    if (indexed) img->SetColorTable(table);
    img->SetSize(static_cast<int>(width), static_cast<int>(height));

    auto z = std::make_unique<TZDecompressionStream>(compressed);
    const uint64_t fullRow = RowBytes(width, colorType, depth) + 1;
    // The vector starts zeroed, so prev serves as the zero row above the first one. A pass is
    // never wider than the image, so the same two buffers are long enough for the passes too.
    std::vector<uint8_t> buffers(2 * fullRow);
    uint8_t* cur = buffers.data();
    uint8_t* prev = buffers.data() + fullRow;

    auto readRow = [&](uint64_t bytes) {
        // Fewer bytes than asked for means the data ended early. Unfilter needs prev to hold the
        // restored row above, not its filtered bytes, hence the swap of the two pointers after
        // each row.
        if (z->Read(cur, static_cast<int64_t>(bytes)) != static_cast<int64_t>(bytes))
            throw EPNGImageException(pngCorruptedData);
        Unfilter(cur[0], cur + 1, prev + 1, bytes - 1, bpp);
    };
    // Puts count samples of the row just read at (x, y), step pixels apart.
    auto place = [&](uint32_t x, uint32_t y, uint32_t count, size_t step) {
        if (indexed)
            conv->Convert(cur + 1, count, img->ScanLine8(static_cast<int>(y)) + x, step);
        else
            conv->Convert(cur + 1, count, img->ScanLine(static_cast<int>(y)) + x, step);
    };

    if (!interlaced) {
        for (uint32_t y = 0; y < height; ++y) {
            readRow(fullRow);
            place(0, y, width, 1);
            std::swap(cur, prev);
            img->Progress(static_cast<int>(uint64_t{y} * 100 / height));
        }
    } else {
        for (int pass = 0; pass < 7; ++pass) {
            const Pass& p = kAdam7[pass];
            const uint32_t pw = PassSize(width, p.x0, p.dx), ph = PassSize(height, p.y0, p.dy);
            if (pw > 0 && ph > 0) {
                const uint64_t bytes = RowBytes(pw, colorType, depth) + 1;
                // The first row of a pass must not be predicted from the last row of the pass
                // before. Clearing the bytes this pass uses is enough.
                std::fill(prev, prev + bytes, uint8_t{0});
                for (uint32_t r = 0; r < ph; ++r) {
                    readRow(bytes);
                    // Row r of the pass lands on its grid line: in the third pass (0, 4, 4, 8) row
                    // 1 goes to y = 4 + 8 = 12, at x = 0, 4, 8 and so on.
                    place(p.x0, p.y0 + r * p.dy, pw, p.dx);
                    std::swap(cur, prev);
                }
            }
            img->Progress(pass * 100 / 6);
        }
    }
}

namespace {

// Positions from the fifth byte on whose byte equals each of the four before it.
size_t CountRuns(const uint8_t* row, size_t n) {
    size_t count = 0;
    for (size_t i = 4; i < n; ++i) {
        const uint8_t v = row[i];
        // Joined with & so that there is no branch per byte. Six equal bytes count 2, for
        // positions 4 and 5; Encode uses the count to compare filters.
        count += (v == row[i - 1]) & (v == row[i - 2]) & (v == row[i - 3]) & (v == row[i - 4]);
    }
    return count;
}

// Writes the differences to out and leaves row alone, because the left neighbours must be the raw
// bytes that Unfilter will have restored at that point. Differences wrap modulo 256, and the
// addition in Unfilter wraps back.
void Filter(int type, const uint8_t* row, const uint8_t* prev, uint8_t* out, size_t n, size_t bpp) {
    switch (type) {
    case 1:
        for (size_t i = 0; i < std::min(bpp, n); ++i) out[i] = row[i];
        for (size_t i = bpp; i < n; ++i) out[i] = static_cast<uint8_t>(row[i] - row[i - bpp]);
        break;
    case 2:
        for (size_t i = 0; i < n; ++i) out[i] = static_cast<uint8_t>(row[i] - prev[i]);
        break;
    case 3:
        for (size_t i = 0; i < std::min(bpp, n); ++i) out[i] = static_cast<uint8_t>(row[i] - (prev[i] >> 1));
        for (size_t i = bpp; i < n; ++i) out[i] = static_cast<uint8_t>(row[i] - ((row[i - bpp] + prev[i]) >> 1));
        break;
    case 4:
        for (size_t i = 0; i < std::min(bpp, n); ++i) out[i] = static_cast<uint8_t>(row[i] - prev[i]);
        for (size_t i = bpp; i < n; ++i) out[i] = static_cast<uint8_t>(row[i] - Paeth(row[i - bpp], prev[i], prev[i - bpp]));
        break;
    default:
        std::memcpy(out, row, n);
        break;
    }
}

}  // namespace

bool TChunkIDAT::Encode() {
    const TPNGImage* img = Image();
    if (!img) return false;
    const size_t width = static_cast<size_t>(std::max(0, img->Width()));
    const int height = img->Height();
    // Rows are written as three bytes per pixel whatever the bitmap's format, so alpha is not
    // stored and the left neighbour is 3 bytes back.
    const size_t n = 3 * width, bpp = 3;

    uint8_t inverse[256];
    const TChunkGAMA* gama = GAMA();
    const bool gamma = gama && gama->HasTables();
    for (int i = 0; i < 256; ++i) inverse[i] = gamma ? gama->Inverse()[i] : static_cast<uint8_t>(i);

    const uint8_t filters = img->Filters();
    data_.Clear();
    auto z = std::make_unique<TZCompressionStream>(TCompressionLevel::clDefault, data_);
    // Per filter type a row with its filter byte in front; the raw row and
    // the previous raw row.
    std::vector<uint8_t> buffers(7 * (n + 1), 0);
    uint8_t* candidate[5];
    for (int t = 0; t < 5; ++t) candidate[t] = buffers.data() + static_cast<size_t>(t) * (n + 1);
    uint8_t* raw = buffers.data() + 5 * (n + 1) + 1;
    uint8_t* prev = buffers.data() + 6 * (n + 1) + 1;

    // An 8-bit bitmap is written in the colours its table gives.
    const bool indexed = img->PixelFormat() == platform::TPixelFormat::pf8bit;
    std::vector<uint32_t> table;
    if (indexed) {
        table = img->ColorTable();
        // Padding to 256 entries lets any index byte be looked up without a check; indices past
        // the table come out black.
        table.resize(256, 0);
    }
    auto put = [&](size_t x, uint32_t p) {
        raw[3 * x] = inverse[(p >> 16) & 0xFF];
        raw[3 * x + 1] = inverse[(p >> 8) & 0xFF];
        raw[3 * x + 2] = inverse[p & 0xFF];
    };

    for (int y = 0; y < height; ++y) {
        if (indexed) {
            const uint8_t* line = img->ScanLine8(y);
            for (size_t x = 0; x < width; ++x) put(x, table[line[x]]);
        } else {
            const uint32_t* line = img->ScanLine(y);
            for (size_t x = 0; x < width; ++x) put(x, line[x]);
        }
        int chosen = 0;
        if (filters != pfNone) {
            size_t best = 0;
            for (int t = 0; t < 5; ++t) {
                if (!(filters & (1 << t))) continue;
                Filter(t, raw, prev, candidate[t] + 1, n, bpp);
                const size_t count = CountRuns(candidate[t] + 1, n);
                if (count > best) {
                    best = count;
                    chosen = t;
                }
            }
        } else {
            std::memcpy(candidate[0] + 1, raw, n);
        }
        candidate[chosen][0] = static_cast<uint8_t>(chosen);
        z->WriteBuffer(candidate[chosen], static_cast<int64_t>(n + 1));
        // The unfiltered row becomes the one above the next. Only the pointers change places, and
        // the old prev is overwritten by the next row.
        std::swap(raw, prev);
    }
    z->Finish();
    return true;
}

}  // namespace imaging
