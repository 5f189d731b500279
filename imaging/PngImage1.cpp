// PNG pictures: chunks, the chunk registry, loading and saving.
#include "imaging/PngImage1.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

#include "imaging/PNGZLIB1.h"
#include "platform/rtl/ByteCursor.h"

namespace imaging {

namespace {

// Loads, holds and saves PNG pictures as an ordered list of chunks beside the bitmap that
// TPNGImage itself is. While loading, the list reads one chunk at a time and makes it through the
// registry of chunk classes; the first IDAT has the pixels decoded straight from the file through
// TIDATRun, so a palette must already be in the list by then. TPNGImage then checks the list as a
// whole, decodes the other chunks and sets the transparent colour. Saving repairs the list,
// encodes its chunks from the bitmap and only then writes. Chunks reach the header, the gamma and
// the image through their owning list, and a failed load ends in a new, empty image.
constexpr uint8_t kSignature[8] = {137, 80, 78, 71, 13, 10, 26, 10};

using Type4 = std::array<char, 4>;
// The parameter has five characters because a literal carries a closing zero, which is dropped; a
// name of any other length does not compile.
constexpr Type4 T(const char (&s)[5]) { return {s[0], s[1], s[2], s[3]}; }

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
// Letter case carries meaning in chunk types: an upper-case first letter marks a chunk a decoder
// must understand, and SaveToStream looks at the fourth letter.
bool IsUpper(char c) { return c >= 'A' && c <= 'Z'; }

[[noreturn]] void Fail(int id) { throw EPNGImageException(id); }

uint32_t Crc(uint32_t crc, const void* data, size_t size) {
    const auto* p = static_cast<const Bytef*>(data);
    // zlib counts in unsigned int, hence the pieces. With size 0 the running value comes back
    // untouched, which matters for empty chunks: crc32 given a null pointer would answer its start
    // value instead.
    while (size > 0) {
        const uInt piece = static_cast<uInt>(std::min<size_t>(size, 1u << 30));
        crc = static_cast<uint32_t>(crc32(crc, p, piece));
        p += piece;
        size -= piece;
    }
    return crc;
}

// PNG numbers are stored with the most significant byte first: 13 becomes 0, 0, 0, 13.
void PutBE32(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v >> 24);
    p[1] = static_cast<uint8_t>(v >> 16);
    p[2] = static_cast<uint8_t>(v >> 8);
    p[3] = static_cast<uint8_t>(v);
}

void WriteChunk(platform::TStream& stream, const Type4& type, const uint8_t* data, size_t size) {
    uint8_t head[8];
    // The length field has 32 bits, so size must fit in them; TChunkIDAT::SaveToStream cuts its
    // data for that reason.
    PutBE32(head, static_cast<uint32_t>(size));
    std::memcpy(head + 4, type.data(), 4);
    // The CRC covers type and data but not the length. Feeding the two parts in turn gives the
    // same value as feeding them joined.
    uint32_t crc = Crc(crc32(0, nullptr, 0), type.data(), 4);
    crc = Crc(crc, data, size);
    uint8_t tail[4];
    PutBE32(tail, crc);
    stream.WriteBuffer(head, 8);
    if (size > 0) stream.WriteBuffer(data, static_cast<int64_t>(size));
    stream.WriteBuffer(tail, 4);
}

// Reads exactly count bytes or fails as corrupted data.
void ReadExactly(platform::TStream& stream, void* buffer, int64_t count) {
    // A count of 0 passes without touching the stream, so empty chunks need no case of their own.
    if (count > 0 && stream.Read(buffer, count) != count) Fail(pngCorruptedData);
}

template <class C>
std::unique_ptr<TChunk> Make(TChunkList* owner) {
    auto chunk = std::make_unique<C>(owner);
    const TChunkClasses& classes = ChunkClasses();
    // The four letters come from the registry, and a class that is not in it keeps the blank type.
    // The lookup happens when a chunk is made; the Class() methods merely take this function's
    // address, so building the registry does not enter itself.
    const int i = classes.IndexOfClass(&C::Class());
    if (i >= 0) chunk->SetType(classes.Item(i).first);
    return chunk;
}

// A chunk whose content describes the samples of the file as loaded: it is
// wrong once the image is written with another colour type or depth.
bool DescribesSamples(const Type4& t) {
    return t == T("sBIT") || t == T("bKGD") || t == T("hIST") || t == T("tRNS");
}

uint32_t BE32(const uint8_t* p) {
    // The bytes are widened before the shift, because a first byte of 128 or more would not fit in
    // a signed int once shifted by 24.
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

// Reads the 4-byte CRC after a chunk's data; a mismatch is corrupted data.
void CheckCrc(platform::TStream& stream, uint32_t crc) {
    uint8_t tail[4];
    ReadExactly(stream, tail, 4);
    if (BE32(tail) != crc) Fail(pngCorruptedData);
}

// The data of a run of IDAT chunks as one read-only stream, taken from the
// file as it is read: each chunk's CRC is checked when its data end, and the
// run ends before the first chunk of another type, where the file is left.
class TIDATRun : public platform::TStream {
public:
    // The file stands at the data of the run's first chunk.
    TIDATRun(platform::TStream& file, uint32_t firstLength)
        : file_(file), left_(firstLength), crc_(Crc(crc32(0, nullptr, 0), "IDAT", 4)) {}

    // Crosses chunk borders within one call. With chunks of 5 and 3 bytes, a read of 8 takes 5,
    // checks the first CRC, enters the second chunk and takes 3; the second CRC is checked only
    // when more is asked for.
    int64_t Read(void* buffer, int64_t count) override {
        auto* out = static_cast<uint8_t*>(buffer);
        int64_t done = 0;
        while (done < count) {
            // An IDAT may be empty: left_ is then 0 again after NextChunk, this round copies
            // nothing and the next one moves on to the following chunk.
            if (left_ == 0 && !NextChunk()) break;
            const int64_t n = std::min(left_, count - done);
            ReadExactly(file_, out + done, n);
            crc_ = Crc(crc_, out + done, static_cast<size_t>(n));
            left_ -= n;
            done += n;
        }
        read_ += done;
        return done;
    }
    int64_t Write(const void*, int64_t) override { Fail(pngCorruptedData); }
    // Only where it stands.
    int64_t Seek(int64_t offset, platform::TSeekOrigin origin) override {
        // Asking for the position is allowed, and so is a seek to the place already reached.
        // Moving is refused, since bytes handed out are not kept.
        if (!(offset == 0 && origin == platform::TSeekOrigin::soCurrent) &&
            !(offset == read_ && origin == platform::TSeekOrigin::soBeginning))
            Fail(pngCorruptedData);
        return read_;
    }
    // Reads and checks what is left of the run.
    void Finish() {
        // Needed even after a complete decode: the last chunk's CRC is checked only when a read
        // goes past its data. It also leaves the file at the next chunk if the decoder stopped
        // early or never ran.
        uint8_t piece[4096];
        while (Read(piece, sizeof piece) > 0) {
        }
    }

private:
    // Checks the CRC of the chunk just read and enters the next one when it
    // is an IDAT; false at the end of the run.
    bool NextChunk() {
        // Stops a further read from taking the next chunk's bytes for a CRC.
        if (ended_) return false;
        CheckCrc(file_, crc_);
        // Noted before the head is read, so that a chunk of another type can be handed back whole
        // to the list's loader.
        const int64_t at = file_.Position();
        uint8_t head[8];
        if (file_.Read(head, 8) != 8 || std::memcmp(head + 4, "IDAT", 4) != 0) {
            file_.SetPosition(at);
            ended_ = true;
            return false;
        }
        const uint32_t length = BE32(head);
        // The data and its 4-byte CRC must still be in the file. The sum is taken in 64 bits so
        // that a large length cannot wrap.
        if (length > kPNGMaxChunkLength || int64_t{length} + 4 > file_.Remaining()) Fail(pngCorruptedData);
        left_ = length;
        // The CRC starts afresh for each chunk with its type, although the data run on across the
        // border.
        crc_ = Crc(crc32(0, nullptr, 0), "IDAT", 4);
        return true;
    }

    // Borrowed, and must outlive the run.
    platform::TStream& file_;
    // Bytes of the current chunk not yet read; 0 sends the next read to NextChunk.
    int64_t left_;
    // CRC over the current chunk's type and the data read from it so far.
    uint32_t crc_;
    // Bytes handed out over the whole run, which is the position Seek answers.
    int64_t read_ = 0;
    bool ended_ = false;
};

}  // namespace

// ---------------------------------------------------------------------------
// Messages

const char* PNGMessageText(int id) {
    switch (id) {
    case 65520: return "Invalid Portable Graphics Network image, it has an invalid file header.";
    case 65521: return "The chunk index especified is out of the range.";
    case 65522: return "The chunk class index especified is  out of range.";
    case 65523: return "Can't read the PNG image, it has corrupted data. ";
    case 65524: return "This PNG image is invalid, the IHDR chunk is either not present or it isn't the first chunk.";
    case 65525: return "The current image being loaded has no data and could not be loaded.";
    case 65526: return "The current image being loaded has an invalid palette!";
    case 65527: return "Could not read the image because it has an unknown color type.";
    case 65528: return "The image could not be loaded because it uses an unknown set of filter types.";
    case 65529: return "The image has an unknown interlace method.";
    case 65530: return "The currently being loaded image contains critical(s) chunk(s) not reconized by the decoder.";
    case 65531: return "The current image requeries a palette but it is not avaliable.";
    case 65532: return "Can not get transparency information because the current image color type is not RGB (value 3)";
    case 65533:
        return "The especified chunk is not inside the chunk list containing the method being used. The funcion "
               "could not be completed.";
    default: return "";
    }
}

// The message is a fixed heading, a blank line and the text for the id. The id is kept beside it,
// so callers can tell failures apart without reading the text.
EPNGImageException::EPNGImageException(int id)
    : platform::EInvalidGraphic(std::string("Portable Network Graphics format handler error") + "\r\n\r\n" +
                                PNGMessageText(id)),
      id_(id) {}

// ---------------------------------------------------------------------------
// Header checks

int CheckPNGHeader(const uint8_t* data, size_t size) {
    // Answers 0 for a usable header and otherwise the message id of the first rule broken. It does
    // not raise; LoadFromStream turns the id into an exception.
    if (size != 13) return pngCorruptedData;
    platform::TByteCursor c(data, size);
    uint32_t width = 0, height = 0;
    uint8_t depth = 0, type = 0, compression = 0, filter = 0, interlace = 0;
    if (!c.ReadBE(width) || !c.ReadBE(height) || !c.ReadU8(depth) || !c.ReadU8(type) || !c.ReadU8(compression) ||
        !c.ReadU8(filter) || !c.ReadU8(interlace))
        return pngCorruptedData;
    // The zero test comes with the limits, and the product is taken in 64 bits so that it cannot
    // wrap before it is compared.
    if (width == 0 || height == 0 || width > kPNGMaxDimension || height > kPNGMaxDimension ||
        int64_t{width} * height > kPNGMaxPixels)
        return pngCorruptedData;
    bool pairOk = false;
    // Depth is valid only together with the colour type: a palette image (3) may have 1, 2, 4 or 8
    // bits, so type 3 with depth 16 is refused, while grey (0) with 16 passes.
    switch (type) {
    case 0: pairOk = depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16; break;
    case 3: pairOk = depth == 1 || depth == 2 || depth == 4 || depth == 8; break;
    case 2: case 4: case 6: pairOk = depth == 8 || depth == 16; break;
    default: break;
    }
    if (!pairOk) return pngUnknownColorType;
    if (compression != 0) return pngCorruptedData;
    if (filter != 0) return pngUnknownFilterType;
    // 0 means rows in order and 1 means Adam7 interlacing; the format has no others.
    if (interlace > 1) return pngUnknownInterlace;
    return 0;
}

// ---------------------------------------------------------------------------
// TChunk

const TChunkClassInfo& TChunk::Class() {
    // A static inside the function gives the class one object with one address, and that address
    // is its identity wherever classes are compared. The plain class is not in the registry, so it
    // is created without Make and its type must be set by the caller.
    static const TChunkClassInfo info{"TChunk", [](TChunkList* o) -> std::unique_ptr<TChunk> {
                                          return std::make_unique<TChunk>(o);
                                      }};
    return info;
}

TChunk::TChunk(TChunkList* owner) : owner_(owner), type_{' ', ' ', ' ', ' '} {}

// Copies bytes and type, not what was decoded from them. Gamma tables and palette colours must be
// decoded again afterwards, as TPNGImage::Assign does. The owner stays the list this chunk was
// made for.
void TChunk::Assign(const TChunk& source) {
    // Without this test the Clear below would empty the source too.
    if (&source == this) return;
    data_.Clear();
    data_.WriteBuffer(source.data_.Memory(), source.DataSize());
    type_ = source.type_;
}

void TChunk::SaveToStream(platform::TStream& stream) {
    WriteChunk(stream, type_, data_.Memory(), static_cast<size_t>(DataSize()));
}

TPNGImage* TChunk::Image() const { return owner_ ? owner_->Owner() : nullptr; }

TChunkIHDR* TChunk::IHDR() const {
    // The header counts only in first place; with another chunk there the cast gives null, and
    // callers have to cope with that.
    if (!owner_ || owner_->Count() == 0) return nullptr;
    return dynamic_cast<TChunkIHDR*>(owner_->Item(0));
}

TChunkGAMA* TChunk::GAMA() const {
    // FirstOfClass compares the exact class, so the static cast holds for whatever it finds, and
    // null stays null.
    return owner_ ? static_cast<TChunkGAMA*>(owner_->FirstOfClass(&TChunkGAMA::Class())) : nullptr;
}

int TChunk::Index() const { return owner_ ? owner_->IndexOf(this) : -1; }

// ---------------------------------------------------------------------------
// The chunk classes

const TChunkClassInfo& TChunkIEND::Class() {
    static const TChunkClassInfo info{"TChunkIEND", &Make<TChunkIEND>};
    return info;
}

const TChunkClassInfo& TChunkIHDR::Class() {
    static const TChunkClassInfo info{"TChunkIHDR", &Make<TChunkIHDR>};
    return info;
}

// Thirteen bytes: width and height with four each, then bit depth, colour type, compression,
// filter and interlace with one each.
TChunkIHDR::TChunkIHDR(TChunkList* owner) : TChunk(owner) { data_.SetSize(13); }

uint32_t TChunkIHDR::Get32(size_t at) const {
    // A loaded header can have any length until CheckPNGHeader has seen it, so a short one reads
    // as zeros instead of reaching past its data.
    if (DataSize() < 13) return 0;
    const uint8_t* p = data_.Memory() + at;
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

uint8_t TChunkIHDR::Get8(size_t at) const { return DataSize() < 13 ? 0 : data_.Memory()[at]; }

void TChunkIHDR::Set32(size_t at, uint32_t v) {
    // Brings a header of the wrong length to 13 bytes first, so that the write below stays inside
    // it.
    if (DataSize() != 13) data_.SetSize(13);
    PutBE32(data_.Memory() + at, v);
}

void TChunkIHDR::Set8(size_t at, uint8_t v) {
    if (DataSize() != 13) data_.SetSize(13);
    data_.Memory()[at] = v;
}

void TChunkIHDR::SetWidth(uint32_t v) {
    Set32(0, v);
    SyncBitmap();
}

void TChunkIHDR::SetHeight(uint32_t v) {
    Set32(4, v);
    SyncBitmap();
}

// The bitmap takes both sizes at once: a bitmap with one side 0 has none.
void TChunkIHDR::SyncBitmap() {
    TPNGImage* img = Image();
    if (!img) return;
    const uint32_t w = Width(), h = Height();
    // On a new image SetWidth(5) asks the bitmap for 5 by 0, which still counts as 0 by 0 here;
    // SetHeight(4) then finds header and bitmap unequal and asks for 5 by 4.
    const uint32_t hasW = img->Height() > 0 ? static_cast<uint32_t>(img->Width()) : 0;
    const uint32_t hasH = img->Width() > 0 ? static_cast<uint32_t>(img->Height()) : 0;
    if (w == hasW && h == hasH) return;
    // Cut to the platform's limit before the cast, because a header value above the int range
    // would turn negative.
    const uint32_t limit = static_cast<uint32_t>(platform::kMaxImageDimension);
    img->SetSize(static_cast<int>(std::min(w, limit)), static_cast<int>(std::min(h, limit)));
}

// Takes the sizes from the bitmap and overwrites the loaded format. Without an image there is
// nothing to describe, and false keeps the chunk out of the file.
bool TChunkIHDR::Encode() {
    const TPNGImage* img = Image();
    if (!img) return false;
    Set32(0, static_cast<uint32_t>(img->Width()));
    Set32(4, static_cast<uint32_t>(img->Height()));
    Set8(8, 8);    // every bitmap is written as 8-bit RGB
    // 2 is RGB. TChunkTRNS::Encode tests for it, which works because the header stands first in
    // the list and is encoded first.
    Set8(9, 2);
    Set8(10, 0);
    Set8(11, 0);
    Set8(12, 0);   // rows are always written in order
    return true;
}

const TChunkClassInfo& TChunkGAMA::Class() {
    static const TChunkClassInfo info{"TChunkGAMA", &Make<TChunkGAMA>};
    return info;
}

// The chunk stores gamma times 100000, so a new one means 1.0.
TChunkGAMA::TChunkGAMA(TChunkList* owner) : TChunk(owner) { SetValue(100000); }

std::optional<uint32_t> TChunkGAMA::Value() const {
    if (DataSize() != 4) return std::nullopt;
    const uint8_t* p = data_.Memory();
    const uint32_t v = (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
    // Zero would make Decode divide by zero, and PNG numbers stop at 2^31 - 1; either counts as no
    // gamma at all.
    if (v == 0 || v > 0x7FFFFFFFu) return std::nullopt;
    return v;
}

void TChunkGAMA::SetValue(uint32_t v) {
    data_.SetSize(4);
    PutBE32(data_.Memory(), v);
    Decode();
}

void TChunkGAMA::Decode() {
    const std::optional<uint32_t> v = Value();
    // Set before the early return, so that after a bad value users of the tables leave samples as
    // they are.
    hasTables_ = v.has_value();
    if (!hasTables_) return;
    // 2.2 stands for the display. A stored 100000 gives the exponent 1 / 2.2, which lifts 128 to
    // 186; a stored 45455 gives almost exactly 1 and leaves samples nearly unchanged.
    const double exponent = 1.0 / (*v / 100000.0 * 2.2);
    for (int i = 0; i < 256; ++i) {
        const int64_t f = platform::RoundHalfEven(std::pow(i / 255.0, exponent) * 255);
        forward_[i] = static_cast<uint8_t>(std::clamp<int64_t>(f, 0, 255));
    }
    // For every shown value the file value whose forward value is nearest
    // (the last one on a tie, so that exact hits keep the last i).
    for (int v2 = 0; v2 < 256; ++v2) {
        // 256 is more than two bytes can differ by, so the first candidate is always taken.
        int best = 0, bestDist = 256;
        for (int i = 0; i < 256; ++i) {
            // Example for a stored 100000: forward takes 0 to 0 and 1 to 21, so shown value 10
            // goes back to 0 and shown value 11 to 1.
            const int d = std::abs(forward_[i] - v2);
            if (d <= bestDist) {
                bestDist = d;
                best = i;
            }
        }
        inverse_[v2] = static_cast<uint8_t>(best);
    }
}

const TChunkClassInfo& TChunkIDAT::Class() {
    static const TChunkClassInfo info{"TChunkIDAT", &Make<TChunkIDAT>};
    return info;
}

void TChunkIDAT::SaveToStream(platform::TStream& stream) {
    // One chunk holds at most 2^31 - 1 bytes.
    const uint8_t* p = data_.Memory();
    size_t left = static_cast<size_t>(DataSize());
    const size_t piece = size_t{1} << 30;
    // The test stands at the end so that an IDAT without data still writes one empty chunk. Data
    // of 2.5 GiB go out as chunks of 1, 1 and 0.5 GiB.
    do {
        const size_t n = std::min(left, piece);
        WriteChunk(stream, type_, p, n);
        p += n;
        left -= n;
    } while (left > 0);
}

const TChunkClassInfo& TChunkPLTE::Class() {
    static const TChunkClassInfo info{"TChunkPLTE", &Make<TChunkPLTE>};
    return info;
}

void TChunkPLTE::Decode() {
    // Emptied first, so that a palette refused below leaves no colours of an earlier one.
    colors_.clear();
    const int64_t size = DataSize();
    const int64_t count = size / 3;
    // An entry takes three bytes and there are at most 256: 768 bytes pass, 769 do not divide by
    // three and 771 make 257 entries.
    if (size % 3 != 0 || count == 0 || count > 256) Fail(pngInvalidPalette);
    const TChunkIHDR* ihdr = IHDR();
    // Pixels of a palette image cannot name more entries than their depth allows, 16 at 4 bits.
    // For other colour types the palette is only a suggestion, and this limit does not apply.
    if (ihdr && ihdr->ColorType() == 3 && count > (int64_t{1} << ihdr->BitDepth())) Fail(pngInvalidPalette);
    const TChunkGAMA* gama = GAMA();
    const bool gamma = gama && gama->HasTables();
    const uint8_t* p = data_.Memory();
    colors_.reserve(static_cast<size_t>(count));
    for (int64_t i = 0; i < count; ++i) {
        uint8_t r = p[3 * i], g = p[3 * i + 1], b = p[3 * i + 2];
        // The colours are stored as shown, after gamma, so the gAMA chunk has to be decoded before
        // this runs.
        if (gamma) {
            r = gama->Forward()[r];
            g = gama->Forward()[g];
            b = gama->Forward()[b];
        }
        // Packed as 0x00RRGGBB, red in the highest used byte.
        colors_.push_back((uint32_t{r} << 16) | (uint32_t{g} << 8) | b);
    }
}

const TChunkClassInfo& TChunkTEXT::Class() {
    static const TChunkClassInfo info{"TChunkTEXT", &Make<TChunkTEXT>};
    return info;
}

TChunkTEXT::TChunkTEXT(TChunkList* owner) : TChunk(owner) { data_.SetSize(2); }

const TChunkClassInfo& TChunkTRNS::Class() {
    static const TChunkClassInfo info{"TChunkTRNS", &Make<TChunkTRNS>};
    return info;
}

std::optional<platform::TColor> TChunkTRNS::TransparentColor() const {
    // Raises instead of answering "none" when the image is not RGB, so callers test the colour
    // type first, as LoadFromStream does.
    const TChunkIHDR* ihdr = IHDR();
    if (!ihdr || ihdr->ColorType() != 2) Fail(pngNotRGBForTransparency);
    // An RGB tRNS holds three 16-bit samples; with another length there is no transparent colour.
    if (DataSize() != 6) return std::nullopt;
    // The sample as the pixels show it: the high byte of 16-bit samples,
    // through the gamma table.
    const uint8_t* p = data_.Memory();
    // Samples take two bytes at either depth. For 8-bit images the value sits in the low one:
    // bytes 0, 200 mean 200.
    const int at = ihdr->BitDepth() == 16 ? 0 : 1;
    uint8_t r = p[at], g = p[2 + at], b = p[4 + at];
    if (const TChunkGAMA* gama = GAMA(); gama && gama->HasTables()) {
        r = gama->Forward()[r];
        g = gama->Forward()[g];
        b = gama->Forward()[b];
    }
    return platform::RGB(r, g, b);
}

// Rebuilds the chunk from the image's transparent colour. False, for an image that is not RGB,
// leaves the chunk out of the saved file.
bool TChunkTRNS::Encode() {
    const TChunkIHDR* ihdr = IHDR();
    const TPNGImage* img = Image();
    if (!ihdr || !img || ihdr->ColorType() != 2) return false;
    const platform::TColor c = platform::ColorToRGB(img->TransparentColor());
    uint8_t r = static_cast<uint8_t>(platform::GetRValue(c)), g = static_cast<uint8_t>(platform::GetGValue(c)),
            b = static_cast<uint8_t>(platform::GetBValue(c));
    // The image holds the colour as shown while the file holds it before gamma, so this goes
    // through the inverse table; loading takes it forward again.
    if (const TChunkGAMA* gama = GAMA(); gama && gama->HasTables()) {
        r = gama->Inverse()[r];
        g = gama->Inverse()[g];
        b = gama->Inverse()[b];
    }
    // Each sample is 16 bits with its high byte first, which stays 0 because the file is written
    // with 8-bit depth.
    const uint8_t bytes[6] = {0, r, 0, g, 0, b};
    data_.Clear();
    data_.WriteBuffer(bytes, 6);
    return true;
}

// ---------------------------------------------------------------------------
// TChunkClasses

void TChunkClasses::Add(const Type4& type, TChunkClass cls) { items_.emplace_back(type, cls); }

// -1 tells Make to leave the type blank.
int TChunkClasses::IndexOfClass(TChunkClass cls) const {
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i].second == cls) return static_cast<int>(i);
    return -1;
}

// The comparison is exact, case included. -1 leads the loader to a plain chunk or, for a critical
// type, to a refusal.
int TChunkClasses::IndexOfType(const Type4& type) const {
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i].first == type) return static_cast<int>(i);
    return -1;
}

// The reference points into the registry, which is built once and not changed afterwards, so
// callers may keep it.
const std::pair<Type4, TChunkClass>& TChunkClasses::Item(int index) const {
    if (index < 0 || index >= Count()) Fail(pngChunkClassIndexOutOfRange);
    return items_[static_cast<size_t>(index)];
}

const TChunkClasses& ChunkClasses() {
    // Built on first use, and C++ makes that safe when several threads arrive together. A new
    // chunk class has to be added here, or files with its type are read as plain chunks.
    static const TChunkClasses classes = [] {
        TChunkClasses c;
        c.Add(T("IEND"), &TChunkIEND::Class());
        c.Add(T("IHDR"), &TChunkIHDR::Class());
        c.Add(T("gAMA"), &TChunkGAMA::Class());
        c.Add(T("IDAT"), &TChunkIDAT::Class());
        c.Add(T("PLTE"), &TChunkPLTE::Class());
        c.Add(T("tEXt"), &TChunkTEXT::Class());
        c.Add(T("tRNS"), &TChunkTRNS::Class());
        // tIME has no class: a timestamp is kept as a plain chunk.
        return c;
    }();
    return classes;
}

// ---------------------------------------------------------------------------
// TChunkList

TChunk* TChunkList::Item(int index) const {
    if (index < 0 || index >= Count()) Fail(pngChunkIndexOutOfRange);
    return items_[static_cast<size_t>(index)].get();
}

int TChunkList::IndexOf(const TChunk* chunk) const {
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i].get() == chunk) return static_cast<int>(i);
    return -1;
}

int TChunkList::IndexOfClass(TChunkClass cls) const {
    // Matches the exact class by its address; a class derived from cls would not be found.
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i]->GetClass() == cls) return static_cast<int>(i);
    return -1;
}

TChunk* TChunkList::FirstOfClass(TChunkClass cls) const {
    const int i = IndexOfClass(cls);
    return i < 0 ? nullptr : items_[static_cast<size_t>(i)].get();
}

// The pointer answered is to the chunk and not to its slot, so it stays good while the list grows
// or is reordered, until the chunk is removed.
TChunk* TChunkList::Add(std::unique_ptr<TChunk> chunk) {
    items_.push_back(std::move(chunk));
    return items_.back().get();
}

TChunk* TChunkList::AddNew(TChunkClass cls) { return Add(cls->create(this)); }

TChunk* TChunkList::InsertNew(int index, TChunkClass cls) {
    // Unlike Item, an index equal to Count is allowed and appends.
    if (index < 0 || index > Count()) Fail(pngChunkIndexOutOfRange);
    auto it = items_.insert(items_.begin() + index, cls->create(this));
    return it->get();
}

// newIndex counts in the list without the moved chunk: moving A in A, B, C to 2 gives B, C, A.
void TChunkList::Move(TChunk* chunk, int newIndex) {
    const int from = IndexOf(chunk);
    if (from < 0) Fail(pngChunkNotInList);
    if (newIndex < 0 || newIndex >= Count()) Fail(pngChunkIndexOutOfRange);
    // Ownership is taken out first, so that erasing the slot does not destroy the chunk.
    std::unique_ptr<TChunk> owned = std::move(items_[static_cast<size_t>(from)]);
    items_.erase(items_.begin() + from);
    items_.insert(items_.begin() + newIndex, std::move(owned));
}

// Destroys the chunk as well, so pointers to it end here.
void TChunkList::Remove(TChunk* chunk) {
    const int i = IndexOf(chunk);
    if (i < 0) Fail(pngChunkNotInList);
    items_.erase(items_.begin() + i);
}

void TChunkList::Clear() {
    while (!items_.empty()) items_.pop_back();  // last first
    // The caps on kept ancillary chunks apply to one load, so their counters go back with the
    // list.
    keptChunks_ = 0;
    keptBytes_ = 0;
}

// Adds up the compressed bytes of the run by hopping from head to head without reading the data.
// The decoder gets this total before the data are read.
int64_t TChunkList::IDATRunLength(platform::TStream& stream, uint32_t firstLength) {
    const int64_t back = stream.Position();
    const int64_t size = stream.Size();
    int64_t run = firstLength;
    // The stream stands at the first chunk's data; past them and the 4-byte CRC comes the next
    // head.
    int64_t pos = back + firstLength + 4;
    uint8_t head[8];
    // 12 is the size of an empty chunk: length, type and CRC. From position 50 with a first length
    // of 100 the next head is at 154; if it announces 20 bytes, run becomes 120 and pos 186.
    while (pos + 12 <= size) {
        stream.SetPosition(pos);
        if (stream.Read(head, 8) != 8 || std::memcmp(head + 4, "IDAT", 4) != 0) break;
        platform::TByteCursor c(head, 8);
        uint32_t length = 0;
        // A chunk that does not fit just ends the count here; TIDATRun raises when it gets to it.
        if (!c.ReadBE(length) || length > kPNGMaxChunkLength || pos + 12 + int64_t{length} > size) break;
        run += length;
        pos += 12 + int64_t{length};
    }
    // TIDATRun has to start at the data of the first chunk, so the position is put back.
    stream.SetPosition(back);
    return run;
}

void TChunkList::LoadFromStream(platform::TStream& stream) {
    uint8_t head[8];
    ReadExactly(stream, head, 8);
    platform::TByteCursor c(head, 8);
    uint32_t length = 0;
    Type4 type{};
    if (!c.ReadBE(length) || !c.ReadBytes(type.data(), 4)) Fail(pngCorruptedData);
    // Data and CRC must be there before anything is made for them.
    if (length > kPNGMaxChunkLength || int64_t{length} + 4 > stream.Remaining()) Fail(pngCorruptedData);
    // Anything but letters means the stream does not stand at a chunk. Tested before the type is
    // looked up or judged by its case.
    if (!std::all_of(type.begin(), type.end(), IsLetter)) Fail(pngCorruptedData);
    const TChunkClasses& classes = ChunkClasses();
    const int classIndex = classes.IndexOfType(type);
    // The picture cannot be shown rightly without a critical chunk, so an unknown one refuses the
    // file; an unknown ancillary one is kept as a plain chunk.
    if (classIndex < 0 && IsUpper(type[0])) Fail(pngUnknownCriticalChunk);

    uint32_t crc = Crc(crc32(0, nullptr, 0), type.data(), 4);
    // Holds crc by reference, so it compares the value as it stands when called, after the data
    // have been added.
    auto checkCrc = [&] { CheckCrc(stream, crc); };

    // One header, and the palette before the pixels that use it.
    if (type == T("IHDR") && FirstOfClass(&TChunkIHDR::Class())) Fail(pngInvalidHeader);
    if (type == T("PLTE") && FirstOfClass(&TChunkIDAT::Class())) Fail(pngInvalidPalette);

    // The first IDAT of an image's list decodes the image from the run of
    // IDAT chunks it starts, read here chunk by chunk; the list keeps an
    // IDAT without data in its place. (A list without an image keeps every
    // chunk as it is.)
    const bool decodes = type == T("IDAT") && owner_;
    const bool laterIDAT = decodes && FirstOfClass(&TChunkIDAT::Class());
    if (decodes && !laterIDAT) {
        const int64_t compressed = IDATRunLength(stream, length);
        // Added before decoding, because the chunk finds header and palette through the list. If
        // decoding raises, TPNGImage::LoadFromStream clears the list.
        auto* idat = static_cast<TChunkIDAT*>(Add(Make<TChunkIDAT>(this)));
        TIDATRun run(stream, length);
        // A palette image without its palette is not decoded: a PLTE further
        // on is refused as misplaced, and no PLTE at all as missing.
        const TChunkIHDR* ihdr = idat->IHDR();
        if (!(ihdr && ihdr->ColorType() == 3 && !FirstOfClass(&TChunkPLTE::Class())))
            idat->DecodeImage(run, compressed);
        // Runs whether or not the image was decoded, so that the CRCs are checked and the stream
        // stands at the next chunk.
        run.Finish();
        return;
    }

    // Ancillary chunks beyond the caps, and image data after other chunks
    // once the image is whole, are checked and dropped.
    const bool ancillary = !IsUpper(type[0]);
    if (laterIDAT || (ancillary && (keptChunks_ >= kPNGMaxKeptChunks || keptBytes_ + length > kPNGMaxKeptBytes))) {
        // Dropped data pass through a small piece, so their length costs no memory; a wrong CRC
        // still refuses the file.
        uint8_t piece[4096];
        int64_t left = length;
        while (left > 0) {
            const int64_t n = std::min<int64_t>(left, sizeof piece);
            ReadExactly(stream, piece, n);
            crc = Crc(crc, piece, static_cast<size_t>(n));
            left -= n;
        }
        checkCrc();
        return;
    }

    std::unique_ptr<TChunk> chunk = classIndex >= 0 ? classes.Item(classIndex).second->create(this)
                                                    : std::make_unique<TChunk>(this);
    chunk->SetType(type);
    platform::TMemoryStream& data = chunk->Data();
    // The length was compared with what remains in the stream, so a short file cannot ask for a
    // huge block here.
    data.SetSize(length);
    ReadExactly(stream, data.Memory(), length);
    data.SetPosition(0);
    crc = Crc(crc, data.Memory(), length);
    checkCrc();
    // Gamma tables follow the data at once, wherever the chunk stands.
    if (auto* gama = dynamic_cast<TChunkGAMA*>(chunk.get())) gama->Decode();
    // Only ancillary chunks count towards the caps; a critical one is not dropped for their sake.
    if (ancillary) {
        ++keptChunks_;
        keptBytes_ += length;
    }
    // The chunk joins the list only after its CRC held; until then a failure frees it.
    Add(std::move(chunk));
}

// ---------------------------------------------------------------------------
// TPNGImage

TPNGImage::TPNGImage() : chunks_(std::make_unique<TChunkList>(this)) { NewImage(); }

// Runs the default constructor first, so that Assign finds a chunk list to fill.
TPNGImage::TPNGImage(const TPNGImage& other) : TPNGImage() { Assign(other); }

TPNGImage& TPNGImage::operator=(const TPNGImage& other) {
    Assign(other);
    return *this;
}

TPNGImage::~TPNGImage() = default;

// Builds the smallest list that can be saved: header, image data and end, with a bitmap of no
// size.
void TPNGImage::NewImage() {
    chunks_->Clear();
    auto* ihdr = static_cast<TChunkIHDR*>(chunks_->AddNew(&TChunkIHDR::Class()));
    SetSize(0, 0);
    ihdr->SetWidth(0);
    ihdr->SetHeight(0);
    // These two hold until a save, when the header's Encode writes depth 8 and colour type 2 over
    // them.
    ihdr->SetBitDepth(2);
    ihdr->SetColorType(3);
    chunks_->AddNew(&TChunkIDAT::Class());
    chunks_->AddNew(&TChunkIEND::Class());
    // Zeros mean that the pixels did not come from a file; SaveToStream then has no earlier format
    // to compare with.
    loadedColorType_ = loadedBitDepth_ = 0;
}

void TPNGImage::Assign(const TPNGImage& source) {
    if (&source == this) return;
    chunks_->Clear();
    const TChunkClasses& classes = ChunkClasses();
    for (int i = 0; i < source.chunks_->Count(); ++i) {
        const TChunk* from = source.chunks_->Item(i);
        // The chunks are made anew for this list, so their owner is this image and not the source.
        // A type without a class becomes a plain chunk.
        const int k = classes.IndexOfType(from->Type());
        TChunk* to = chunks_->Add(k >= 0 ? classes.Item(k).second->create(chunks_.get())
                                         : std::make_unique<TChunk>(chunks_.get()));
        to->Assign(*from);
        // Gamma is decoded in the first pass and the palettes in a second one, because a palette
        // reads the gamma, which may stand later in the list.
        if (auto* g = dynamic_cast<TChunkGAMA*>(to)) g->Decode();
    }
    // The palette's colours follow its data and the gamma just copied.
    for (int i = 0; i < chunks_->Count(); ++i)
        if (auto* p = dynamic_cast<TChunkPLTE*>(chunks_->Item(i))) {
            // A palette that does not decode is left without colours and does not stop the copy;
            // its bytes are still there.
            try {
                p->Decode();
            } catch (const EPNGImageException&) {
            }
        }
    filters_ = source.filters_;
    interlaced_ = source.interlaced_;
    loadedColorType_ = source.loadedColorType_;
    loadedBitDepth_ = source.loadedBitDepth_;
    platform::TBitmap::operator=(source);
}

void TPNGImage::Assign(const platform::TBitmap& source) {
    if (&source == this) return;
    // A PNG passed as a plain bitmap is copied with its chunks. For any other bitmap just the
    // pixels change, and the header catches up when it is encoded for saving.
    if (const auto* png = dynamic_cast<const TPNGImage*>(&source)) {
        Assign(*png);
        return;
    }
    platform::TBitmap::operator=(source);
}

void TPNGImage::Progress(int percent) {
    if (OnProgress) OnProgress(*this, percent);
}

void TPNGImage::LoadFromStream(platform::TStream& stream) {
    try {
        // The bitmap stays until the new one is decoded: one of the same
        // size and format is written over in place.
        chunks_->Clear();
        loadedColorType_ = loadedBitDepth_ = 0;
        // Reset by hand, or a file without a tRNS would keep the transparency of the picture
        // before it.
        Transparent = false;
        SetTransparentColor(platform::clDefault);

        uint8_t signature[8];
        if (stream.Read(signature, 8) != 8 || !std::equal(signature, signature + 8, kSignature))
            Fail(pngInvalidHeader);

        for (;;) {
            // A file that ends without an IEND is accepted if the checks below find what they
            // need.
            if (stream.Position() >= stream.Size()) break;
            chunks_->LoadFromStream(stream);
            // Stops right behind IEND, so bytes that follow the picture stay unread in the stream.
            if (chunks_->Item(chunks_->Count() - 1)->Type() == T("IEND")) break;
        }

        // The header rules are applied once the list is complete, and before the remaining chunks
        // are decoded.
        if (chunks_->Count() == 0 || chunks_->Item(0)->GetClass() != &TChunkIHDR::Class()) Fail(pngIHDRNotFirst);
        const auto* ihdr = static_cast<const TChunkIHDR*>(chunks_->Item(0));
        if (const int id = CheckPNGHeader(ihdr->Data().Memory(), static_cast<size_t>(ihdr->DataSize())))
            Fail(id);
        if (!chunks_->FirstOfClass(&TChunkIDAT::Class())) Fail(pngNoImageData);
        if (ihdr->ColorType() == 3 && !chunks_->FirstOfClass(&TChunkPLTE::Class())) Fail(pngNoPalette);
        // The file's own format is kept apart, because a save overwrites the header and must still
        // know what the ancillary chunks described.
        loadedColorType_ = ihdr->ColorType();
        loadedBitDepth_ = ihdr->BitDepth();
        interlaced_ = ihdr->InterlaceMethod() == 1;

        // The image data were decoded as they were read.
        for (int i = 0; i < chunks_->Count(); ++i)
            if (TChunk* chunk = chunks_->Item(i); chunk->GetClass() != &TChunkIDAT::Class()) chunk->Decode();

        // TransparentColor raises for other colour types, so it is asked for RGB images only.
        if (ihdr->ColorType() == 2)
            if (auto* trns = static_cast<TChunkTRNS*>(chunks_->FirstOfClass(&TChunkTRNS::Class())))
                if (const std::optional<platform::TColor> c = trns->TransparentColor()) {
                    SetTransparentColor(*c);
                    Transparent = true;
                }
    } catch (...) {
        // Nothing half-read stays behind.
        Transparent = false;
        SetTransparentColor(platform::clDefault);
        NewImage();
        SetPixelFormat(platform::TPixelFormat::pf24bit);
        try {
            // Throws the exception being handled once more, so that the handlers below can sort it
            // by type after the image has been reset.
            throw;
        } catch (const EPNGImageException&) {
            // Passes on unchanged with its message id; the other failures caught here are reported
            // as corrupted data.
            throw;
        } catch (const std::bad_alloc&) {
            throw EPNGImageException(pngCorruptedData);
        } catch (const platform::Exception&) {
            // zlib failures, stream errors, a bitmap the platform cannot hold
            throw EPNGImageException(pngCorruptedData);
        }
    }
}

void TPNGImage::SaveToStream(platform::TStream& stream) const {
    if (Width() <= 0 || Height() <= 0) throw platform::EInvalidGraphicOperation("Cannot save an empty PNG image");
    // The method is const but the list behind the pointer is not: saving adds, moves, removes and
    // re-encodes the image's own chunks.
    TChunkList& list = *chunks_;
    if (list.Count() == 0) {
        list.AddNew(&TChunkIHDR::Class());
        list.AddNew(&TChunkIDAT::Class());
        list.AddNew(&TChunkIEND::Class());
    }
    // The encoding loop below takes the chunk at index 0 for the header without testing it.
    if (list.Item(0)->GetClass() != &TChunkIHDR::Class()) list.InsertNew(0, &TChunkIHDR::Class());

    // Transparency of an RGB image: one tRNS after IHDR (and PLTE), or none.
    if (Transparent) {
        if (!list.FirstOfClass(&TChunkTRNS::Class())) {
            // Without a palette IndexOfClass gives -1, which max turns into 0, the header's place,
            // so tRNS goes to 1. With PLTE at 2 it goes to 3.
            const int after = std::max(0, list.IndexOfClass(&TChunkPLTE::Class()));
            list.InsertNew(after + 1, &TChunkTRNS::Class());
        }
    } else {
        while (TChunk* t = list.FirstOfClass(&TChunkTRNS::Class())) list.Remove(t);
    }
    if (!list.FirstOfClass(&TChunkIEND::Class())) list.AddNew(&TChunkIEND::Class());
    if (!list.FirstOfClass(&TChunkIDAT::Class())) list.InsertNew(1, &TChunkIDAT::Class());
    // IEND closes the file.
    if (TChunk* iend = list.FirstOfClass(&TChunkIEND::Class()); iend->Index() != list.Count() - 1)
        list.Move(iend, list.Count() - 1);

    // Encode every chunk before anything is written, so that a failure
    // leaves the stream untouched.
    std::vector<TChunk*> written;
    bool samplesChanged = false;
    for (int i = 0; i < list.Count(); ++i) {
        TChunk* chunk = list.Item(i);
        const Type4& t = chunk->Type();
        // A second header and an IEND before the last place would break the file, so they are
        // passed over but stay in the list.
        if (i > 0 && (t == T("IHDR") || (t == T("IEND") && i != list.Count() - 1))) continue;
        // False means the chunk has nothing valid to write for this image, as a tRNS without an
        // RGB header.
        if (!chunk->Encode()) continue;
        if (i == 0) {
            const auto* ihdr = static_cast<const TChunkIHDR*>(chunk);
            // Compared after the header was encoded. A file loaded with a 4-bit palette is now RGB
            // with 8 bits, so its sBIT, bKGD and hIST no longer fit. The tRNS is spared below
            // because its Encode has just rebuilt it.
            samplesChanged = loadedColorType_ != 0 || loadedBitDepth_ != 0
                                 ? ihdr->ColorType() != loadedColorType_ || ihdr->BitDepth() != loadedBitDepth_
                                 : false;
        }
        // gAMA and tRNS pass this test; tEXt does not, so texts stay in the list but are missing
        // from the saved file.
        if (!IsUpper(t[3])) continue;  // only chunks whose fourth letter is upper case are written
        if (samplesChanged && DescribesSamples(t) && chunk->GetClass() != &TChunkTRNS::Class()) continue;
        written.push_back(chunk);
    }
    stream.WriteBuffer(kSignature, 8);
    for (TChunk* chunk : written) chunk->SaveToStream(stream);
}

// ---------------------------------------------------------------------------
// Registration

namespace {
std::mutex gRegisterMutex;
int gRegisterCount = 0;
}  // namespace

void RegisterPNGImage() {
    // Held through the registration, so that a second caller returns only when the format is
    // really there.
    std::lock_guard lock(gRegisterMutex);
    // Calls are counted and only the first one registers, so independent users can each register
    // and unregister.
    if (gRegisterCount++ > 0) return;
    (void)ChunkClasses();
    platform::TPicture::RegisterFileFormat("png", "Portable Network Graphics", "TPNGImage",
                                           [] { return std::make_unique<TPNGImage>(); });
}

void UnregisterPNGImage() {
    std::lock_guard lock(gRegisterMutex);
    // Does nothing when the count is already 0, and otherwise waits for the last user: after two
    // registrations, the second call here removes the format.
    if (gRegisterCount == 0 || --gRegisterCount > 0) return;
    platform::TPicture::UnregisterFileFormat("png");
}

}  // namespace imaging
