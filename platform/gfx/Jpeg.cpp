// TJPEGImage: decoding and encoding through libjpeg. libjpeg reports fatal
// errors through error_exit, which here jumps back (longjmp) to the guarded
// step that called it; the steps hold no C++ objects, so nothing is skipped.
#include "platform/gfx/Jpeg.h"

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>
#include <jerror.h>

#include "platform/gfx/QtBridge.h"

namespace platform {

namespace {

// Turns JPEG bytes into a bitmap and back, and wraps both in a graphic that remembers its file.
// Decoding runs in two guarded steps: ReadHeader finds the dimensions, DecodeJpeg checks them and
// allocates the picture, then Decode fills it row by row. Encode is the single guarded step of the
// other direction. State structs owned by the callers carry data, error text and the created flag
// across a jump, and local Cleanup objects release libjpeg's memory on success and on throw alike.
constexpr int64_t kMaxJpegBytes = int64_t{1} << 28;
// Given to libjpeg's memory manager in ReadHeader as its limit for working buffers; the QImage is
// not counted in it.
constexpr long kMaxJpegMemory = 512L * 1024 * 1024;

struct ErrorManager {
    // Must stay the first member: OnErrorExit casts libjpeg's pointer to it back to the whole
    // ErrorManager.
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// The text is formatted before the jump, because the caller builds its exception from message once
// the step has returned false. The jump is valid only while the function that called setjmp is
// still running, so each step arms its own.
extern "C" void OnErrorExit(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    std::longjmp(err->jump, 1);
}

// Drops warnings, which libjpeg would otherwise print to stderr; data that only causes warnings
// still decodes.
extern "C" void OnOutputMessage(j_common_ptr) {}

// A source over bytes in memory that fails, rather than inventing an end of
// image, when the data runs out.
extern "C" void SourceInit(j_decompress_ptr) {}
// The whole file is in the buffer from the start, so a request for more means the data ended
// early. error_exit jumps away, and the return only satisfies the signature.
extern "C" boolean SourceFill(j_decompress_ptr cinfo) {
    cinfo->err->msg_code = JERR_INPUT_EOF;
    (*cinfo->err->error_exit)(reinterpret_cast<j_common_ptr>(cinfo));
    return FALSE;
}
extern "C" void SourceSkip(j_decompress_ptr cinfo, long count) {
    jpeg_source_mgr* src = cinfo->src;
    if (count <= 0) return;
    // SourceFill does not return, so the subtraction below cannot wrap. Skipping exactly what is
    // left is allowed and leaves 0 bytes.
    if (static_cast<size_t>(count) > src->bytes_in_buffer) SourceFill(cinfo);
    src->next_input_byte += count;
    src->bytes_in_buffer -= static_cast<size_t>(count);
}
extern "C" void SourceTerm(j_decompress_ptr) {}

// Everything one decoding needs, with no C++ objects inside.
struct DecodeState {
    jpeg_decompress_struct cinfo;
    ErrorManager err;
    jpeg_source_mgr src;
    uint8_t* out = nullptr;  // 0xAARRGGBB rows
    size_t outStride = 0;
    // Set once cinfo has been initialised; before that Cleanup must not destroy it.
    bool created = false;
};

// Needs InitErrors and cinfo.err set beforehand, since even jpeg_create_decompress reports through
// them. On success the output size is known but no pixel has been decoded.
bool ReadHeader(DecodeState* s, const uint8_t* data, size_t size) {
    if (setjmp(s->err.jump)) return false;
    jpeg_create_decompress(&s->cinfo);
    s->created = true;
    s->cinfo.mem->max_memory_to_use = kMaxJpegMemory;
    s->src.init_source = SourceInit;
    s->src.fill_input_buffer = SourceFill;
    s->src.skip_input_data = SourceSkip;
    s->src.resync_to_restart = jpeg_resync_to_restart;
    s->src.term_source = SourceTerm;
    s->src.next_input_byte = data;
    s->src.bytes_in_buffer = size;
    s->cinfo.src = &s->src;
    jpeg_read_header(&s->cinfo, TRUE);
    const J_COLOR_SPACE in = s->cinfo.jpeg_color_space;
    // libjpeg does not convert CMYK or YCCK to RGB, so those come out as CMYK and Decode does the
    // rest. Others arrive as B, G, R, A bytes, ready to copy.
    s->cinfo.out_color_space = (in == JCS_CMYK || in == JCS_YCCK) ? JCS_CMYK : JCS_EXT_BGRA;
    // Fills output_width and output_height before decompression starts, so DecodeJpeg can refuse a
    // size before allocating.
    jpeg_calc_output_dimensions(&s->cinfo);
    return true;
}

// Requires a successful ReadHeader, and out pointing at output_height rows of outStride bytes.
bool Decode(DecodeState* s) {
    if (setjmp(s->err.jump)) return false;
    j_decompress_ptr c = &s->cinfo;
    jpeg_start_decompress(c);
    const bool cmyk = c->out_color_space == JCS_CMYK;
    // Memory from the image pool is released by libjpeg itself, so a jump out of the loop does not
    // leak the row.
    JSAMPARRAY row = (*c->mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(c), JPOOL_IMAGE,
                                             c->output_width * static_cast<JDIMENSION>(c->output_components), 1);
    const bool inverted = c->saw_Adobe_marker;  // Adobe writes CMYK inverted
    while (c->output_scanline < c->output_height) {
        // Read before the call below, which advances output_scanline.
        const JDIMENSION y = c->output_scanline;
        jpeg_read_scanlines(c, row, 1);
        uint8_t* dst = s->out + static_cast<size_t>(y) * s->outStride;
        if (!cmyk) {
            std::memcpy(dst, row[0], static_cast<size_t>(c->output_width) * 4);
            continue;
        }
        for (JDIMENSION x = 0; x < c->output_width; ++x) {
            const uint8_t* p = row[0] + 4 * x;
            int cc = p[0], m = p[1], yy = p[2], k = p[3];
            // Brings both conventions to 255 meaning no ink. Plain magenta 255, yellow 255, cyan
            // 0, black 0 becomes 0, 0, 255, 255, and the products below give red 255, green 0,
            // blue 0.
            if (!inverted) {
                cc = 255 - cc;
                m = 255 - m;
                yy = 255 - yy;
                k = 255 - k;
            }
            uint8_t* d = dst + 4 * x;
            d[0] = static_cast<uint8_t>(yy * k / 255);
            d[1] = static_cast<uint8_t>(m * k / 255);
            d[2] = static_cast<uint8_t>(cc * k / 255);
            d[3] = 255;
        }
    }
    jpeg_finish_decompress(c);
    return true;
}

// jpeg_std_error fills in the defaults, so the replacements must follow it; the default error_exit
// would end the process.
void InitErrors(ErrorManager& err) {
    jpeg_std_error(&err.pub);
    err.pub.error_exit = OnErrorExit;
    err.pub.output_message = OnOutputMessage;
    err.message[0] = '\0';
}

// Encoding into a growing block of memory owned by the caller's vector.
struct EncodeState {
    jpeg_compress_struct cinfo;
    ErrorManager err;
    jpeg_destination_mgr dest;
    // Null makes jpeg_mem_dest allocate the block with malloc, hence the std::free in EncodeJpeg.
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    const uint8_t* in = nullptr;  // 0xAARRGGBB rows
    size_t inStride = 0;
    int width = 0, height = 0, quality = 90;
    bool created = false;
};

bool Encode(EncodeState* s) {
    if (setjmp(s->err.jump)) return false;
    jpeg_create_compress(&s->cinfo);
    s->created = true;
    jpeg_mem_dest(&s->cinfo, &s->buffer, &s->size);
    s->cinfo.image_width = static_cast<JDIMENSION>(s->width);
    s->cinfo.image_height = static_cast<JDIMENSION>(s->height);
    s->cinfo.input_components = 4;
    s->cinfo.in_color_space = JCS_EXT_BGRX;
    // Derives its settings from in_color_space, so that must be set first; it also resets the
    // quality, so jpeg_set_quality comes after.
    jpeg_set_defaults(&s->cinfo);
    jpeg_set_quality(&s->cinfo, s->quality, TRUE);
    jpeg_start_compress(&s->cinfo, TRUE);
    while (s->cinfo.next_scanline < s->cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(s->in + static_cast<size_t>(s->cinfo.next_scanline) * s->inStride);
        jpeg_write_scanlines(&s->cinfo, &row, 1);
    }
    jpeg_finish_compress(&s->cinfo);
    return true;
}

// Called only outside the guarded steps, so the exception does not pass through libjpeg's C
// frames.
[[noreturn]] void Fail(const std::string& what) { throw EInvalidGraphic("Invalid JPEG image: " + what); }

QImage DecodeJpeg(const uint8_t* data, size_t size, bool& grayscale) {
    if (size < 4 || data[0] != 0xFF || data[1] != 0xD8) Fail("not a JPEG file");
    DecodeState s;
    InitErrors(s.err);
    s.cinfo.err = &s.err.pub;
    struct Cleanup {
        DecodeState& s;
        ~Cleanup() {
            if (s.created) jpeg_destroy_decompress(&s.cinfo);
        }
    } cleanup{s};
    if (!ReadHeader(&s, data, size)) Fail(s.err.message);
    const int64_t w = s.cinfo.output_width, h = s.cinfo.output_height;
    if (w <= 0 || h <= 0) Fail("empty image");
    if (w > kMaxImageDimension || h > kMaxImageDimension || w * h > kMaxImagePixels) Fail("image is too large");
    if (!s.cinfo.arith_code) {
        // Huffman coding spends at least one bit on every block of every
        // component, so a short file cannot hold a large picture: refuse it
        // before allocating the picture.
        uint64_t fewest = UINT64_MAX;
        // The smallest component sets the bound, so subsampled colour does not get a valid file
        // refused. A grey 8192 x 8192 picture has 1024 x 1024 = 1048576 blocks and needs at least
        // 131072 bytes.
        for (int i = 0; i < s.cinfo.num_components; ++i) {
            const jpeg_component_info& c = s.cinfo.comp_info[i];
            fewest = std::min<uint64_t>(fewest, uint64_t{c.width_in_blocks} * c.height_in_blocks);
        }
        if (fewest != UINT64_MAX && fewest > uint64_t{size} * 8) Fail("data is too short for the image size");
    }
    grayscale = s.cinfo.jpeg_color_space == JCS_GRAYSCALE;
    QImage img(static_cast<int>(w), static_cast<int>(h), QImage::Format_RGB32);
    if (img.isNull()) Fail("not enough memory for the image");
    // About 96 dots per inch (3780 x 0.0254 = 96.01), whatever density the file states.
    img.setDotsPerMeterX(3780);
    img.setDotsPerMeterY(3780);
    // Decode writes straight into the picture, stepping by bytesPerLine, so img must outlive that
    // call.
    s.out = img.bits();
    s.outStride = static_cast<size_t>(img.bytesPerLine());
    if (!Decode(&s)) Fail(s.err.message);
    return img;
}

}  // namespace

std::vector<uint8_t> EncodeJpeg(const TBitmap& bitmap, int quality) {
    if (bitmap.Empty()) throw EInvalidGraphicOperation("Cannot encode an empty image as JPEG");
    // Must stay alive until Encode returns, as s.in points into its pixels.
    const QImage img = BitmapImage(bitmap).convertToFormat(QImage::Format_RGB32);
    EncodeState s;
    InitErrors(s.err);
    s.cinfo.err = &s.err.pub;
    s.in = img.constBits();
    s.inStride = static_cast<size_t>(img.bytesPerLine());
    s.width = img.width();
    s.height = img.height();
    s.quality = std::clamp(quality, 1, 100);
    struct Cleanup {
        EncodeState& s;
        ~Cleanup() {
            if (s.created) jpeg_destroy_compress(&s.cinfo);
            std::free(s.buffer);
        }
    } cleanup{s};
    if (!Encode(&s)) throw EInvalidGraphicOperation(std::string("JPEG encoding failed: ") + s.err.message);
    // The bytes are copied into the vector before Cleanup frees the C block.
    return std::vector<uint8_t>(s.buffer, s.buffer + s.size);
}

TJPEGImage::TJPEGImage() : bitmap_(std::make_unique<TBitmap>()) {}

TJPEGImage::TJPEGImage(const TJPEGImage& other)
    : TGraphic(other),
      CompressionQuality(other.CompressionQuality),
      data_(other.data_),
      bitmap_(std::make_unique<TBitmap>(*other.bitmap_)),
      grayscale_(other.grayscale_) {}

TJPEGImage::~TJPEGImage() = default;

int TJPEGImage::Width() const { return bitmap_->Width(); }
int TJPEGImage::Height() const { return bitmap_->Height(); }

// Members change only after decoding has succeeded, so a failed load leaves the previous picture,
// bytes and grey flag intact. References from Bitmap() do not survive a successful load.
void TJPEGImage::LoadFromStream(TStream& stream) {
    const int64_t available = stream.Remaining();
    if (available > kMaxJpegBytes) Fail("file is too large");
    std::vector<uint8_t> bytes(static_cast<size_t>(available));
    stream.ReadBuffer(bytes.data(), available);
    bool gray = false;
    QImage img = DecodeJpeg(bytes.data(), bytes.size(), gray);
    auto bmp = std::make_unique<TBitmap>();
    SetBitmapImage(*bmp, img);
    bitmap_ = std::move(bmp);
    data_ = std::move(bytes);
    grayscale_ = gray;
}

// Without kept bytes the pixels are encoded anew on each call, as the result is not stored. After
// a load, CompressionQuality has no effect here until Assign drops the bytes.
void TJPEGImage::SaveToStream(TStream& stream) const {
    if (data_.empty()) {
        const std::vector<uint8_t> bytes = EncodeJpeg(*bitmap_, CompressionQuality);
        stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
        return;
    }
    stream.WriteBuffer(data_.data(), static_cast<int64_t>(data_.size()));
}

void TJPEGImage::Draw(TCanvas& canvas, const TRect& r) const { bitmap_->Draw(canvas, r); }

void TJPEGImage::Assign(const TBitmap& bitmap) {
    // The copy is complete before the old bitmap is released, so passing this image's own Bitmap()
    // works.
    bitmap_ = std::make_unique<TBitmap>(bitmap);
    bitmap_->SetPixelFormat(TPixelFormat::pf24bit);
    // Empty data_ is what tells SaveToStream to encode; stale bytes would save the former picture.
    data_.clear();
    grayscale_ = false;
}

}  // namespace platform
