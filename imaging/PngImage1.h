// PNG pictures: TPNGImage is a bitmap that loads itself from a PNG stream and
// saves itself as one, keeping the file's chunks in a chunk list. Gray and
// palette images of 1, 2, 4 and 8 bits are held as 8-bit bitmaps (one index
// per pixel) with a colour table: the palette, or a gray ramp. Every other
// image is held as a 24-bit bitmap: 16-bit samples keep their high byte,
// alpha is dropped. Images are always written as 8-bit RGB.
//
// Loading treats the stream as hostile: every length is checked against the
// bytes left before anything is allocated, the image size against fixed
// limits and against what the compressed data could possibly hold, and
// exactly the rows the header declares are inflated. The image data are
// inflated straight from the IDAT chunks as they are read, one row at a
// time; they are not kept. A file must give IHDR once, first, and PLTE
// before its image data.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/gfx/Graphics.h"
#include "platform/rtl/Classes.h"

namespace imaging {

// Message ids of the PNG handler.
enum TPNGMessage : int {
    pngInvalidHeader = 65520,
    pngChunkIndexOutOfRange = 65521,
    pngChunkClassIndexOutOfRange = 65522,
    pngCorruptedData = 65523,
    pngIHDRNotFirst = 65524,
    pngNoImageData = 65525,
    pngInvalidPalette = 65526,
    pngUnknownColorType = 65527,
    pngUnknownFilterType = 65528,
    pngUnknownInterlace = 65529,
    pngUnknownCriticalChunk = 65530,
    pngNoPalette = 65531,
    pngNotRGBForTransparency = 65532,
    pngChunkNotInList = 65533,
};

// The text of a message id ("" for an unknown id).
const char* PNGMessageText(int id);

// Every PNG failure. Derived from the platform's bad-graphic error, so that
// whatever refuses a bad picture refuses a bad PNG.
class EPNGImageException : public platform::EInvalidGraphic {
public:
    explicit EPNGImageException(int id);
    int MessageId() const { return id_; }

private:
    int id_;
};

// Limits of what a file may declare.
constexpr int64_t kPNGMaxChunkLength = 0x7FFFFFFF;
constexpr uint32_t kPNGMaxDimension = 1000000;
constexpr int64_t kPNGMaxPixels = int64_t{1} << 27;
// deflate never compresses better than about 1032 to 1.
constexpr int64_t kPNGMaxInflateRatio = 1032;
constexpr int64_t kPNGInflateSlack = 1024;
// Ancillary chunks kept beside the image; past these they are skipped.
constexpr int kPNGMaxKeptChunks = 1000;
constexpr int64_t kPNGMaxKeptBytes = int64_t{8} << 20;

// Filter set bits.
enum TPNGFilter : uint8_t { pfNone = 1, pfSub = 2, pfUp = 4, pfAverage = 8, pfPaeth = 16 };
constexpr uint8_t kPNGDefaultFilters = pfNone | pfSub | pfAverage | pfPaeth;

class TPNGImage;
class TChunk;
class TChunkList;
class TChunkIHDR;
class TChunkGAMA;

// A chunk class: its name and how to make one.
struct TChunkClassInfo {
    const char* className;
    std::unique_ptr<TChunk> (*create)(TChunkList* owner);
};
using TChunkClass = const TChunkClassInfo*;

// One chunk of the file: its four-letter type and its data.
class TChunk {
public:
    explicit TChunk(TChunkList* owner);
    virtual ~TChunk() = default;
    TChunk(const TChunk&) = delete;
    TChunk& operator=(const TChunk&) = delete;

    static const TChunkClassInfo& Class();
    virtual TChunkClass GetClass() const { return &Class(); }

    // Applies the chunk to the image after loading.
    virtual void Decode() {}
    // Brings the data in line with the image before writing; false when the
    // chunk is not to be written.
    virtual bool Encode() { return true; }
    virtual void Assign(const TChunk& source);
    // Writes length, type, data and CRC.
    virtual void SaveToStream(platform::TStream& stream);

    TChunkList* Owner() const { return owner_; }
    TPNGImage* Image() const;
    // The image's first chunk when it is an IHDR, else nullptr.
    TChunkIHDR* IHDR() const;
    // The first gAMA chunk of the image, or nullptr.
    TChunkGAMA* GAMA() const;
    int Index() const;

    const std::array<char, 4>& Type() const { return type_; }
    std::string TypeName() const { return std::string(type_.data(), 4); }
    void SetType(const std::array<char, 4>& type) { type_ = type; }
    platform::TMemoryStream& Data() { return data_; }
    const platform::TMemoryStream& Data() const { return data_; }
    int64_t DataSize() const { return static_cast<int64_t>(data_.Bytes().size()); }

protected:
    TChunkList* owner_;
    platform::TMemoryStream data_;
    std::array<char, 4> type_;
};

class TChunkIEND : public TChunk {
public:
    using TChunk::TChunk;
    static const TChunkClassInfo& Class();
    TChunkClass GetClass() const override { return &Class(); }
};

// The header: 13 bytes, read on demand.
class TChunkIHDR : public TChunk {
public:
    explicit TChunkIHDR(TChunkList* owner);
    static const TChunkClassInfo& Class();
    TChunkClass GetClass() const override { return &Class(); }
    bool Encode() override;

    uint32_t Width() const { return Get32(0); }
    uint32_t Height() const { return Get32(4); }
    uint8_t BitDepth() const { return Get8(8); }
    uint8_t ColorType() const { return Get8(9); }
    uint8_t CompressionMethod() const { return Get8(10); }
    uint8_t FilterMethod() const { return Get8(11); }
    uint8_t InterlaceMethod() const { return Get8(12); }
    // Width and height also resize the bitmap when they differ.
    void SetWidth(uint32_t v);
    void SetHeight(uint32_t v);
    void SetBitDepth(uint8_t v) { Set8(8, v); }
    void SetColorType(uint8_t v) { Set8(9, v); }
    void SetCompressionMethod(uint8_t v) { Set8(10, v); }
    void SetFilterMethod(uint8_t v) { Set8(11, v); }
    void SetInterlaceMethod(uint8_t v) { Set8(12, v); }

private:
    void SyncBitmap();
    uint32_t Get32(size_t at) const;
    uint8_t Get8(size_t at) const;
    void Set32(size_t at, uint32_t v);
    void Set8(size_t at, uint8_t v);
};

// Gamma: 4 bytes, gamma × 100000. A value of 0, above 2^31 − 1 or of
// another size is ignored: the chunk then gives no tables.
class TChunkGAMA : public TChunk {
public:
    explicit TChunkGAMA(TChunkList* owner);
    static const TChunkClassInfo& Class();
    TChunkClass GetClass() const override { return &Class(); }
    void Decode() override;

    std::optional<uint32_t> Value() const;
    void SetValue(uint32_t v);
    bool HasTables() const { return hasTables_; }
    // File sample → shown sample, and back (every value filled with the
    // nearest forward value).
    const std::array<uint8_t, 256>& Forward() const { return forward_; }
    const std::array<uint8_t, 256>& Inverse() const { return inverse_; }

private:
    std::array<uint8_t, 256> forward_{};
    std::array<uint8_t, 256> inverse_{};
    bool hasTables_ = false;
};

// Image data. A loaded image keeps one IDAT, at the place of the file's
// first, without data: the pixels were decoded as the chunks were read.
// Encoding fills it with the compressed bitmap.
class TChunkIDAT : public TChunk {
public:
    using TChunk::TChunk;
    static const TChunkClassInfo& Class();
    TChunkClass GetClass() const override { return &Class(); }
    // Decodes the chunk's own data into the bitmap.
    void Decode() override;
    // Decodes a zlib stream read from compressed, of at most compressedSize
    // bytes, into the bitmap as the IHDR (and the first PLTE, which is
    // decoded first) describe it; raises.
    void DecodeImage(platform::TStream& compressed, int64_t compressedSize);
    bool Encode() override;
    void SaveToStream(platform::TStream& stream) override;
};

// The palette: RGB triples (gamma applied where a gAMA chunk says so).
class TChunkPLTE : public TChunk {
public:
    using TChunk::TChunk;
    static const TChunkClassInfo& Class();
    TChunkClass GetClass() const override { return &Class(); }
    void Decode() override;
    // The bitmap holds no palette, so a palette is never written back.
    bool Encode() override { return false; }

    int Count() const { return static_cast<int>(colors_.size()); }
    // 0x00RRGGBB values, gamma applied.
    const std::vector<uint32_t>& Colors() const { return colors_; }

private:
    std::vector<uint32_t> colors_;
};

class TChunkTEXT : public TChunk {
public:
    explicit TChunkTEXT(TChunkList* owner);
    static const TChunkClassInfo& Class();
    TChunkClass GetClass() const override { return &Class(); }
};

// Transparency. For an RGB image the transparent colour; other colour types
// keep the chunk but give no colour.
class TChunkTRNS : public TChunk {
public:
    using TChunk::TChunk;
    static const TChunkClassInfo& Class();
    TChunkClass GetClass() const override { return &Class(); }
    bool Encode() override;
    // The transparent colour of an RGB image, mapped as its pixels are;
    // raises 65532 for other colour types, nullopt when the data are not 6 bytes.
    std::optional<platform::TColor> TransparentColor() const;
};

// The registry of chunk types and their classes.
class TChunkClasses {
public:
    void Add(const std::array<char, 4>& type, TChunkClass cls);
    int Count() const { return static_cast<int>(items_.size()); }
    int IndexOfClass(TChunkClass cls) const;
    int IndexOfType(const std::array<char, 4>& type) const;
    // Raises 65522 when out of range.
    const std::pair<std::array<char, 4>, TChunkClass>& Item(int index) const;

private:
    std::vector<std::pair<std::array<char, 4>, TChunkClass>> items_;
};

// The registered chunk classes, built once.
const TChunkClasses& ChunkClasses();

// The chunks of one image, in file order.
class TChunkList {
public:
    explicit TChunkList(TPNGImage* owner) : owner_(owner) {}
    TChunkList(const TChunkList&) = delete;
    TChunkList& operator=(const TChunkList&) = delete;

    TPNGImage* Owner() const { return owner_; }
    int Count() const { return static_cast<int>(items_.size()); }
    // Raises 65521 when out of range.
    TChunk* Item(int index) const;
    int IndexOf(const TChunk* chunk) const;
    int IndexOfClass(TChunkClass cls) const;
    TChunk* FirstOfClass(TChunkClass cls) const;
    TChunk* Add(std::unique_ptr<TChunk> chunk);
    TChunk* AddNew(TChunkClass cls);
    // Inserts a new chunk of the class before index (0..Count); 65521 otherwise.
    TChunk* InsertNew(int index, TChunkClass cls);
    // Moves a chunk of the list to another index; 65533 when it is not in
    // the list, 65521 when the index is out of range.
    void Move(TChunk* chunk, int newIndex);
    // Removes and frees a chunk; 65533 when it is not in the list.
    void Remove(TChunk* chunk);
    void Clear();
    // Reads one chunk from the stream; raises. The first IDAT reads the
    // whole run of IDAT chunks that starts with it and decodes the image; a
    // second IHDR, or a PLTE after the image data, is refused.
    void LoadFromStream(platform::TStream& stream);

private:
    int64_t IDATRunLength(platform::TStream& stream, uint32_t firstLength);

    TPNGImage* owner_;
    std::vector<std::unique_ptr<TChunk>> items_;
    int keptChunks_ = 0;
    int64_t keptBytes_ = 0;
};

class TPNGImage : public platform::TBitmap {
public:
    TPNGImage();
    TPNGImage(const TPNGImage& other);
    TPNGImage& operator=(const TPNGImage& other);
    ~TPNGImage() override;

    std::string ClassName() const override { return "TPNGImage"; }
    std::unique_ptr<platform::TGraphic> Clone() const override { return std::make_unique<TPNGImage>(*this); }

    // Raises EPNGImageException; the image is left empty on failure.
    void LoadFromStream(platform::TStream& stream) override;
    // Brings the chunk list in line with the bitmap and writes it.
    void SaveToStream(platform::TStream& stream) const override;

    // Copies chunks, filter set and interlace flag of another PNG image,
    // then the pixels.
    void Assign(const TPNGImage& source);
    // Takes the pixels of any bitmap.
    void Assign(const platform::TBitmap& source);

    uint8_t Filters() const { return filters_; }
    // None is always part of the set.
    void SetFilters(uint8_t filters) { filters_ = static_cast<uint8_t>((filters & 31) | pfNone); }
    bool Interlaced() const { return interlaced_; }
    void SetInterlaced(bool v) { interlaced_ = v; }
    TChunkList& Chunks() const { return *chunks_; }

    // An empty image: IHDR (0 × 0), IDAT and IEND.
    void NewImage();

    // Progress of a load or save, in percent.
    std::function<void(TPNGImage& sender, int percent)> OnProgress;

private:
    friend class TChunkIDAT;
    friend class TChunkIHDR;
    void Progress(int percent);

    uint8_t filters_ = kPNGDefaultFilters;
    bool interlaced_ = false;
    // Saving encodes the bitmap into the chunks.
    std::unique_ptr<TChunkList> chunks_;
    // Colour type and depth of the file loaded (0, 0 for an image made here),
    // so that a save that changes them drops chunks that describe them.
    uint8_t loadedColorType_ = 0, loadedBitDepth_ = 0;
};

// Header checks as one pure function: 0 when the 13 IHDR bytes describe an
// image this reader takes, else the message id.
int CheckPNGHeader(const uint8_t* data, size_t size);

// Registers file format "png" and class "TPNGImage" with the picture
// registry; the counterpart unregisters the format when every registration
// has been undone. Both count, so that several starts register once.
void RegisterPNGImage();
void UnregisterPNGImage();

}  // namespace imaging
