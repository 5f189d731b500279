// TGraphic's file helpers, TIcon, TMetafile, TPicture and the registry of
// graphic classes.
#include <QImage>

#include <algorithm>
#include <cctype>
#include <map>
#include <mutex>

#include "platform/gfx/Jpeg.h"
#include "platform/gfx/QtBridge.h"
#include "platform/rtl/Bytes.h"

namespace platform {

namespace {

// Equals 67,108,864 bytes, the most ReadRest will load for one icon or metafile.
constexpr int64_t kMaxKeptBytes = int64_t{1} << 26;

// Takes everything from the current position to the end, so a graphic inside a larger stream must
// be its last item. The limit is checked before the buffer is allocated.
std::vector<uint8_t> ReadRest(TStream& stream, const char* what) {
    const int64_t available = stream.Remaining();
    if (available > kMaxKeptBytes) throw EInvalidGraphic(std::string("Invalid ") + what + ": file is too large");
    std::vector<uint8_t> bytes(static_cast<size_t>(available));
    stream.ReadBuffer(bytes.data(), available);
    return bytes;
}

// Neither reader checks bounds: the caller must first make sure that pos and the bytes after it
// lie inside b.
uint16_t Get16(const std::vector<uint8_t>& b, size_t pos) { return GetLE16(b.data() + pos); }
uint32_t Get32(const std::vector<uint8_t>& b, size_t pos) { return GetLE32(b.data() + pos); }

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The one spelling used for storing and looking up extensions: ".BMP", "BMP" and "bmp" all become
// "bmp". Only one leading dot is dropped.
std::string NormalExt(const std::string& ext) { return Lower(!ext.empty() && ext[0] == '.' ? ext.substr(1) : ext); }

}  // namespace

// Appends 22 bytes that TMetafile::LoadFromStream can read back. Left and top are zero, so right
// and bottom are the extent: 2880 at 1440 units per inch is two inches.
void AppendPlaceableMetafileHeader(std::vector<uint8_t>& out, int right, int bottom, int unitsPerInch) {
    const size_t start = out.size();
    PutLE32(out, 0x9AC6CDD7u);
    PutLE16(out, 0);  // handle
    PutLE16(out, 0);  // left
    PutLE16(out, 0);  // top
    // The reader takes the corners as signed 16-bit values, so an unclamped 40000 would come back
    // as -25536.
    PutLE16(out, static_cast<uint32_t>(std::clamp(right, 0, 32767)));
    PutLE16(out, static_cast<uint32_t>(std::clamp(bottom, 0, 32767)));
    PutLE16(out, static_cast<uint32_t>(std::clamp(unitsPerInch, 0, 32767)));
    PutLE32(out, 0);  // reserved
    uint16_t sum = 0;
    // The checksum is the XOR of the ten words before it. Counting from start keeps bytes already
    // in out from entering the sum.
    for (size_t i = start; i < start + 20; i += 2) sum ^= GetLE16(&out[i]);
    PutLE16(out, sum);
}

// ---------------------------------------------------------------------------
// TGraphic

void TGraphic::LoadFromFile(const std::string& path) {
    TFileStream stream(path, TFileMode::fmOpenRead);
    LoadFromStream(stream);
}

// The graphic is written to memory first, so an exception from SaveToStream comes before the file
// at path is touched.
void TGraphic::SaveToFile(const std::string& path) const {
    TMemoryStream stream;
    SaveToStream(stream);
    stream.SaveToFile(path);
}

// ---------------------------------------------------------------------------
// TIcon

TIcon::TIcon() : image_(std::make_unique<TBitmap>()) {}
// Copies the decoded bitmap as well as the bytes, so the two icons share nothing. Every
// constructor sets image_, which is why it is dereferenced without a check.
TIcon::TIcon(const TIcon& other)
    : TGraphic(other), bytes_(other.bytes_), image_(std::make_unique<TBitmap>(*other.image_)) {}
TIcon::~TIcon() = default;

int TIcon::Width() const { return image_->Width(); }
int TIcon::Height() const { return image_->Height(); }

void TIcon::LoadFromStream(TStream& stream) {
    std::vector<uint8_t> bytes = ReadRest(stream, "icon");
    // A 6-byte header and one 16-byte directory entry must be present. The size test comes first
    // because the reads after it rely on it.
    if (bytes.size() < 6 + 16 || Get16(bytes, 0) != 0 || (Get16(bytes, 2) != 1 && Get16(bytes, 2) != 2) ||
        Get16(bytes, 4) == 0)
        throw EInvalidGraphic("Invalid icon: not an icon file");
    // Only the first directory entry is decoded: its size is at byte 14 and its offset at byte 18.
    const uint32_t size = Get32(bytes, 6 + 8), offset = Get32(bytes, 6 + 12);
    // Subtracting avoids a 32-bit wrap: offset 100 plus size 0xFFFFFFF0 would give 84 and pass.
    // The minimum of 8 lets the signature comparison below read its eight bytes.
    if (offset > bytes.size() || size > bytes.size() - offset || size < 8)
        throw EInvalidGraphic("Invalid icon: image data is outside the file");
    const uint8_t* data = bytes.data() + offset;
    QImage img;
    static const uint8_t kPng[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (std::equal(kPng, kPng + 8, data)) {
        if (!img.loadFromData(data, static_cast<int>(size), "PNG") || img.isNull())
            throw EInvalidGraphic("Invalid icon: bad PNG image");
    } else {
        img = DecodeDib(data, size, true);
    }
    // The members change only after decoding and conversion have succeeded, so a bad file leaves
    // the icon as it was.
    auto bmp = std::make_unique<TBitmap>();
    SetBitmapImage(*bmp, img.convertToFormat(QImage::Format_ARGB32));
    image_ = std::move(bmp);
    bytes_ = std::move(bytes);
}

// Writes the loaded bytes back unchanged, including images that were never decoded. An icon that
// was never loaded writes nothing.
void TIcon::SaveToStream(TStream& stream) const {
    stream.WriteBuffer(bytes_.data(), static_cast<int64_t>(bytes_.size()));
}

void TIcon::Draw(TCanvas& canvas, const TRect& r) const { image_->Draw(canvas, r); }

// ---------------------------------------------------------------------------
// TMetafile

void TMetafile::LoadFromStream(TStream& stream) {
    // Only the header is examined, to find the size and kind; the drawing records are kept
    // unchecked.
    std::vector<uint8_t> bytes = ReadRest(stream, "metafile");
    // Zero means that the file gives no usable size.
    int w = 0, h = 0;
    bool enhanced = false;
    if (bytes.size() >= 22 && Get32(bytes, 0) == 0x9AC6CDD7u) {
        // Placeable WMF: bounding box in units of 1/inch.
        const int left = static_cast<int16_t>(Get16(bytes, 6)), top = static_cast<int16_t>(Get16(bytes, 8));
        const int right = static_cast<int16_t>(Get16(bytes, 10)), bottom = static_cast<int16_t>(Get16(bytes, 12));
        const int inch = Get16(bytes, 14);
        if (inch != 0) {
            // A width of 2880 units at 1440 per inch becomes 192 pixels at 96 per inch. The
            // absolute value accepts a box with swapped corners.
            w = std::abs(MulDiv(right - left, kScreenPixelsPerInch, inch));
            h = std::abs(MulDiv(bottom - top, kScreenPixelsPerInch, inch));
        }
    } else if (bytes.size() >= 88 && Get32(bytes, 0) == 1 && Get32(bytes, 40) == 0x464D4520u) {
        // EMF: frame in hundredths of a millimetre.
        enhanced = true;
        // 64 bits are needed because the difference of two 32-bit corners, and its product with
        // the resolution, can exceed an int.
        const int64_t l = static_cast<int32_t>(Get32(bytes, 24)), t = static_cast<int32_t>(Get32(bytes, 28));
        const int64_t r = static_cast<int32_t>(Get32(bytes, 32)), b = static_cast<int32_t>(Get32(bytes, 36));
        // An inch is 2540 hundredths of a millimetre, so a frame 5080 wide gives 192 pixels at 96
        // per inch. The result is capped at kMaxImageDimension.
        w = static_cast<int>(std::min<int64_t>(kMaxImageDimension, std::abs(r - l) * kScreenPixelsPerInch / 2540));
        h = static_cast<int>(std::min<int64_t>(kMaxImageDimension, std::abs(b - t) * kScreenPixelsPerInch / 2540));
    } else if (bytes.size() >= 18 && (Get16(bytes, 0) == 1 || Get16(bytes, 0) == 2) && Get16(bytes, 2) == 9) {
        // A WMF without a placeable header carries no size.
    } else {
        throw EInvalidGraphic("Invalid metafile: unknown format");
    }
    // Nothing is stored until the format is recognised, so a failed load keeps the previous
    // metafile whole.
    bytes_ = std::move(bytes);
    width_ = w;
    height_ = h;
    enhanced_ = enhanced;
}

void TMetafile::SaveToStream(TStream& stream) const {
    stream.WriteBuffer(bytes_.data(), static_cast<int64_t>(bytes_.size()));
}

// ---------------------------------------------------------------------------
// Registry

namespace {

// ext is kept in NormalExt form, and className is a key into Registry::classes. Several extensions
// may name the same class.
struct FileFormat {
    std::string ext, description, className;
};

// The mutex guards both containers, and callers take it themselves before touching either one or
// calling Find.
struct Registry {
    std::mutex mutex;
    std::vector<FileFormat> formats;
    std::map<std::string, TGraphicFactory> classes;

    Registry() {
        classes["TBitmap"] = [] { return std::make_unique<TBitmap>(); };
        classes["TIcon"] = [] { return std::make_unique<TIcon>(); };
        classes["TMetafile"] = [] { return std::make_unique<TMetafile>(); };
        classes["TJPEGImage"] = [] { return std::make_unique<TJPEGImage>(); };
        // Order matters: ExtensionForClass returns the first match, so TMetafile gives "emf" and
        // TJPEGImage gives "jpg". The file filter follows the same order.
        formats = {{"bmp", "Bitmaps", "TBitmap"},          {"ico", "Icons", "TIcon"},
                   {"emf", "Enhanced Metafiles", "TMetafile"}, {"wmf", "Metafiles", "TMetafile"},
                   {"jpg", "JPEG Image File", "TJPEGImage"},  {"jpeg", "JPEG Image File", "TJPEGImage"}};
    }
    // The pointer refers into the vector, so it must be used before the lock is released.
    const FileFormat* Find(const std::string& ext) const {
        for (const FileFormat& f : formats)
            if (f.ext == ext) return &f;
        return nullptr;
    }
};

Registry& TheRegistry() {
    // Built on first use, so code that registers formats during static initialisation finds the
    // registry ready.
    static Registry registry;
    return registry;
}

}  // namespace

void TPicture::RegisterFileFormat(const std::string& ext, const std::string& description,
                                  const std::string& className, TGraphicFactory factory) {
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    const std::string e = NormalExt(ext);
    // An empty factory leaves the class table alone, which lets a further extension be added for a
    // class already registered.
    if (factory) r.classes[className] = std::move(factory);
    for (FileFormat& f : r.formats)
        if (f.ext == e) {
            // A known extension is redefined in place, keeping extensions unique and its position
            // in the filter unchanged.
            f.description = description;
            f.className = className;
            return;
        }
    r.formats.push_back({e, description, className});
}

void TPicture::RegisterClass(const std::string& className, TGraphicFactory factory) {
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    r.classes[className] = std::move(factory);
}

// The class stays registered, so LoadFromStream can still create it by name.
void TPicture::UnregisterFileFormat(const std::string& ext) {
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    const std::string e = NormalExt(ext);
    std::erase_if(r.formats, [&](const FileFormat& f) { return f.ext == e; });
}

std::unique_ptr<TGraphic> TPicture::CreateGraphic(const std::string& className) {
    // The factory is copied out and called after the lock is released; one that used the registry
    // itself would otherwise deadlock on the mutex.
    TGraphicFactory factory;
    {
        Registry& r = TheRegistry();
        std::lock_guard lock(r.mutex);
        auto it = r.classes.find(className);
        if (it == r.classes.end()) return nullptr;
        factory = it->second;
    }
    return factory();
}

std::string TPicture::ClassNameForExtension(const std::string& ext) {
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    const FileFormat* f = r.Find(NormalExt(ext));
    return f ? f->className : std::string();
}

std::unique_ptr<TGraphic> TPicture::CreateGraphicForExtension(const std::string& ext) {
    // The lock is taken twice in turn, never nested. If no class is registered under the name
    // found, the result is null, as for an unknown extension.
    const std::string cls = ClassNameForExtension(ext);
    return cls.empty() ? nullptr : CreateGraphic(cls);
}

std::string TPicture::ExtensionForClass(const std::string& className) {
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    for (const FileFormat& f : r.formats)
        if (f.className == className) return f.ext;
    return {};
}

// With only bmp and ico registered the result is "All (*.bmp;*.ico)|*.bmp;*.ico|Bitmaps
// (*.bmp)|*.bmp|Icons (*.ico)|*.ico".
std::string TPicture::GraphicFilter() {
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    // Appended piece by piece: GCC 12 warns (-Wrestrict) about
    // "literal" + std::string&& at -O2 and above.
    std::string all, each;
    for (const FileFormat& f : r.formats) {
        if (!all.empty()) all += ';';
        all.append("*.").append(f.ext);
        each.append("|").append(f.description).append(" (*.").append(f.ext).append(")|*.").append(f.ext);
    }
    std::string filter = "All (";
    filter.append(all).append(")|").append(all).append(each);
    return filter;
}

// ---------------------------------------------------------------------------
// TPicture

TBitmap& TPicture::Bitmap() {
    // Any other graphic held, such as an icon, is discarded for a new bitmap, and references to it
    // become invalid.
    if (auto* b = dynamic_cast<TBitmap*>(graphic_.get())) return *b;
    graphic_ = std::make_unique<TBitmap>();
    return static_cast<TBitmap&>(*graphic_);
}

void TPicture::Assign(const TPicture& other) {
    if (this == &other) return;
    // The clone is made before the old graphic is released, so a failure while cloning keeps the
    // current picture.
    graphic_ = other.graphic_ ? other.graphic_->Clone() : nullptr;
}

void TPicture::LoadFromFile(const std::string& path) {
    // The dot is sought in the file name alone, so a folder such as "v1.2" is not mistaken for an
    // extension.
    const std::string name = ExtractFileName(path);
    const size_t dot = name.rfind('.');
    const std::string ext = dot == std::string::npos ? std::string() : name.substr(dot + 1);
    std::unique_ptr<TGraphic> g = CreateGraphicForExtension(ext);
    if (!g) throw EInvalidGraphic("Unknown picture file extension (." + ext + ")");
    // Loading goes into the new graphic first; if it throws, the picture keeps what it had.
    g->LoadFromFile(path);
    graphic_ = std::move(g);
}

void TPicture::SaveToFile(const std::string& path) const {
    if (!graphic_) throw EInvalidGraphicOperation("Cannot save an empty picture");
    // The graphic writes its own format; the extension in path does not select or convert it.
    graphic_->SaveToFile(path);
}

// A stream has no file name, so the caller names the class, matched exactly and with case.
void TPicture::LoadFromStream(const std::string& className, TStream& stream) {
    std::unique_ptr<TGraphic> g = CreateGraphic(className);
    if (!g) throw EInvalidGraphic("Unknown graphic class " + className);
    g->LoadFromStream(stream);
    graphic_ = std::move(g);
}

}  // namespace platform
