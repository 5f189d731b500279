// Clipboard and drag data in engine formats: what each format is written as
// on the real clipboard and read back as, data other programs offer, the
// transfer limit, hostile picture headers, the lazy drag adaptor and drag
// events delivered to controls.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include "UiTestHooks.h"
#include "platform/ui/DragDropPrivate.h"
#include "platform/rtl/Classes.h"
#include "platform/ui/Clipbrd.h"
#include "platform/ui/DragDrop.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/ScrollCtrl.h"
#include "platform/ui/UiTesting.h"

using namespace platform;

namespace {

using Bytes = std::vector<uint8_t>;
using Entries = std::vector<std::pair<std::string, Bytes>>;

// Copies the characters byte for byte. A literal passed straight in becomes a std::string that
// ends at its first zero, so B("hola\0") gives four bytes; where the terminator matters the tests
// pass the length too, as in B(std::string("hola\0", 5)).
Bytes B(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Writes each code unit low byte first whatever the host's order, so ñ (U+00F1) becomes F1 00.
// With zero set it adds the two-byte terminator that the CF_UNICODETEXT blocks here end in; the
// text/x-moz-url data goes without.
Bytes Utf16Le(const std::u16string& s, bool zero) {
    Bytes out;
    for (char16_t c : s) {
        out.push_back(static_cast<uint8_t>(c & 0xFF));
        out.push_back(static_cast<uint8_t>(c >> 8));
    }
    if (zero) out.insert(out.end(), {0, 0});
    return out;
}

// Overwrites four bytes in place, low byte first: 40 becomes 28 00 00 00. There is no range check,
// so the caller must have sized the block to at least at + 4 bytes.
void PutLe32(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// Called again wherever an id is needed, also as a map key, so the tests rely on one name giving
// the same format each time.
TClipboardFormat Fmt(const char* name) { return RegisterClipboardFormat(name); }

// Qt's MIME spelling for a native clipboard format known by its name. The quotes around the name
// belong to the string and must match exactly.
std::string WindowsMime(const char* name) { return std::string("application/x-qt-windows-mime;value=\"") + name + "\""; }

// A 24-bit DIB of 2 x 1 pixels: red, then green.
Bytes TwoPixelDib() {
    // The bytes left at zero matter too: compression 0 means plain rows, and a colour count of 0
    // means that no table lies between the header and the pixels.
    Bytes dib(40, 0);
    PutLe32(dib, 0, 40);
    PutLe32(dib, 4, 2);
    PutLe32(dib, 8, 1);
    dib[12] = 1;   // planes
    dib[14] = 24;  // bits
    // Pixels are stored blue, green, red, so 0, 0, 255 is red. The two pixels take six bytes, and
    // two zeros pad the row to a multiple of four, which makes the whole DIB 48 bytes.
    const Bytes row = {0, 0, 255, 0, 255, 0, 0, 0};
    dib.insert(dib.end(), row.begin(), row.end());
    return dib;
}

// Puts the 14-byte file header before a DIB. The pixel offset is taken as given and not worked
// out, so a test can state a wrong one; for TwoPixelDib the true value is 14 + 40 = 54.
Bytes BmpFile(const Bytes& dib, uint32_t pixelOffset) {
    Bytes file(14, 0);
    file[0] = 'B';
    file[1] = 'M';
    PutLe32(file, 2, static_cast<uint32_t>(14 + dib.size()));
    PutLe32(file, 10, pixelOffset);
    file.insert(file.end(), dib.begin(), dib.end());
    return file;
}

// Gives 33 bytes: the signature and a lone IHDR chunk, with no image data behind it. That is
// enough for code that reads the size from the header, and for SpyDecoder, which does not look at
// its stream.
Bytes PngHeader(uint32_t w, uint32_t h) {
    Bytes b = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    // PNG numbers are stored high byte first, hence the shift counting down, the opposite of
    // PutLe32.
    for (uint32_t v : {w, h})
        for (int i = 3; i >= 0; --i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
    // Depth 8 and colour type 6 (RGBA), three zero bytes for compression, filter and interlace,
    // then four zeros where the CRC goes; no CRC is computed.
    b.insert(b.end(), {8, 6, 0, 0, 0, 0, 0, 0, 0});
    return b;
}

// The frame segment comes second, so a reader has to use the APP0 length (4, counting its own two
// bytes) to step over it. In the frame the height precedes the width, both high byte first.
Bytes JpegHeader(uint16_t w, uint16_t h) {
    return {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x04, 0x4A, 0x46,  // an APP0 segment to skip
            0xFF, 0xC0, 0x00, 0x11, 0x08, static_cast<uint8_t>(h >> 8), static_cast<uint8_t>(h),
            static_cast<uint8_t>(w >> 8), static_cast<uint8_t>(w), 3, 1, 0x22, 0, 2, 0x11, 1, 3, 0x11, 1};
}

// A graphic class standing in for a decoder: counts the streams given to it
// and shows 3 x 2 red pixels.
class SpyDecoder : public TGraphic {
public:
    // Static because the registered factory makes the instances and the tests never hold one. It
    // would carry over from test to test, so SpyDecoderScope sets it back to 0.
    static inline int loads = 0;
    std::string ClassName() const override { return "TSpyDecoder"; }
    int Width() const override { return 3; }
    int Height() const override { return 2; }
    // Leaves the stream unread and cannot fail, so even a block that is a bare header counts as
    // decoded. A refusal seen in a test therefore comes from the checks made before this call.
    void LoadFromStream(TStream&) override { ++loads; }
    void SaveToStream(TStream&) const override {}
    // Fills whatever rectangle it is given, so a bitmap made from this graphic is red up to its
    // last pixel.
    void Draw(TCanvas& canvas, const TRect& r) const override {
        canvas.Brush().Color = clRed;
        canvas.FillRect(r);
    }
    std::unique_ptr<TGraphic> Clone() const override { return std::make_unique<SpyDecoder>(); }
};

// The spy decodes PNG and JPEG while it lives.
struct SpyDecoderScope {
    SpyDecoderScope() {
        SpyDecoder::loads = 0;
        for (const char* ext : {"png", "jpeg"})
            TPicture::RegisterFileFormat(ext, "Spy", "TSpyDecoder", [] { return std::make_unique<SpyDecoder>(); });
    }
    // The two extensions end differently: "png" loses its entry, while "jpeg" is registered anew
    // as TJPEGImage with a null factory. Without this, later tests would go on getting SpyDecoder
    // pictures.
    ~SpyDecoderScope() {
        TPicture::UnregisterFileFormat("png");
        TPicture::RegisterFileFormat("jpeg", "JPEG Image File", "TJPEGImage", nullptr);
    }
};

// The limit stays in force until it is set again, so it has to be put back even when an assertion
// leaves the test early. The destructor sets kMaxTransferBytes and not the earlier value: scopes
// must not be nested, but a test may change the limit freely inside one.
struct LimitScope {
    explicit LimitScope(size_t limit) { SetMaxTransferBytes(limit); }
    ~LimitScope() { SetMaxTransferBytes(kMaxTransferBytes); }
};

// Data of a drag begun here: fixed bytes per format, with a count of the
// renderings asked for.
class CountingSource : public TDataSource {
public:
    // What the source claims to offer, kept apart from what it can render: a format may be listed
    // without bytes, or have bytes without being listed.
    std::vector<TClipboardFormat> formats;
    std::map<TClipboardFormat, Bytes> bytes;
    std::unique_ptr<TGraphic> picture;
    // Counts requests and not successes: Render adds one before it looks for the bytes.
    std::map<TClipboardFormat, int> renders;
    int pictureRenders = 0;

    std::vector<TClipboardFormat> Formats() const override { return formats; }
    // A format without an entry in bytes gives nullopt, which differs from an entry holding an
    // empty block.
    std::optional<Bytes> Render(TClipboardFormat f) override {
        ++renders[f];
        auto it = bytes.find(f);
        if (it == bytes.end()) return std::nullopt;
        return it->second;
    }
    // The picture stays owned by the source, so the pointer is good while the source keeps it. It
    // is null if no picture was set, and the request is counted all the same.
    const TGraphic* RenderPicture(TClipboardFormat) override {
        ++pictureRenders;
        return picture.get();
    }
    int TotalRenders() const {
        int n = pictureRenders;
        for (const auto& [f, count] : renders) n += count;
        return n;
    }
};

std::shared_ptr<CountingSource> TextSource() {
    auto s = std::make_shared<CountingSource>();
    // The HTML format stands last on purpose: TheDragAdaptorOffersRichTextAsHtmlToo removes it
    // with pop_back.
    s->formats = {Fmt(kDocViewFormatName), Fmt(kRichTextFormatName), CF_TEXT, CF_UNICODETEXT, Fmt(kHtmlFormatName)};
    s->bytes[Fmt(kDocViewFormatName)] = {3, 0, 0, 0, 'd', 'v', 'f'};
    s->bytes[Fmt(kRichTextFormatName)] = B("{\\rtf1 hola}");
    // Four bytes without a terminator, since the literal is cut at its zero. A test that reads
    // CF_TEXT as five bytes is thus seeing text made from the Unicode block and not this one.
    s->bytes[CF_TEXT] = B("hola\0");
    s->bytes[CF_UNICODETEXT] = Utf16Le(u"hola", true);
    s->bytes[Fmt(kHtmlFormatName)] = B("<b>hola</b>");
    return s;
}

class DragDataTest : public ::testing::Test {
protected:
    uitest::HookScope hooks;
    // Lets events still pending run before the test touches the clipboard.
    void SetUp() override { Application().ProcessMessages(); }
    // Another program's copy.
    static void PutForeign(const Entries& entries) {
        // Goes to Qt's clipboard directly and so bypasses TClipboard, which makes the data look
        // like another program's. The clipboard takes ownership in setMimeData, hence the bare new
        // without a delete.
        auto* data = new QMimeData;
        for (const auto& [mime, bytes] : entries)
            data->setData(QString::fromStdString(mime),
                          QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())));
        QGuiApplication::clipboard()->setMimeData(data);
    }
    static std::vector<std::string> ClipboardMimeTypes() {
        std::vector<std::string> out;
        if (const QMimeData* d = QGuiApplication::clipboard()->mimeData())
            for (const QString& f : d->formats()) out.push_back(f.toStdString());
        // Sorted so that the expected lists do not depend on the order in which Qt names the
        // formats; they must be written sorted as well.
        std::sort(out.begin(), out.end());
        return out;
    }
};

}  // namespace

// Each engine format alone through TClipboard: the MIME types other
// programs see, and what the engine reads back from them.
TEST_F(DragDataTest, EachFormatIsWrittenAsItsMimeTypesAndReadBack) {
    // A DROPFILES block: 20 bytes of header, with the offset of the names (20) at byte 0 and the
    // flag for wide characters at byte 16. The names follow, each with its zero, and one more zero
    // character ends the list.
    Bytes dropFiles(20, 0);
    PutLe32(dropFiles, 0, 20);
    PutLe32(dropFiles, 16, 1);
    for (const Bytes& name : {Utf16Le(u"/tmp/a b.bmp", true), Utf16Le(u"/tmp/c.txt", true)})
        dropFiles.insert(dropFiles.end(), name.begin(), name.end());
    dropFiles.insert(dropFiles.end(), {0, 0});
    // The same bytes serve both metafile cases and are expected back unchanged.
    const Bytes emf = {1, 0, 0, 0, 0x6C, 0, 0, 0, 9, 9};
    struct Case {
        const char* what;
        TClipboardFormat format;
        Bytes bytes;
        std::vector<std::string> mimes;  // sorted
        // May differ from the format written, which is how the text cases test the conversion
        // between the ANSI page and Unicode. A readBack of nullopt means that the format must read
        // as absent.
        TClipboardFormat readAs;
        std::optional<Bytes> readBack;
        bool listed = true;  // among Formats() when read back
    };
    // In the ANSI case the literal is split after \xFC and \xF1 because a hex escape would swallow
    // the letters e and a behind it. In the Unicode case Ж has no place in the ANSI page and reads
    // back as a question mark, while ñ becomes F1: four bytes with the terminator.
    const std::vector<Case> cases = {
        {"DocView Format", Fmt(kDocViewFormatName), {3, 0, 0, 0, 'a', 0, 'z'}, {WindowsMime(kDocViewFormatName)},
         Fmt(kDocViewFormatName), Bytes{3, 0, 0, 0, 'a', 0, 'z'}},
        {"RTF", Fmt(kRichTextFormatName), B("{\\rtf1 x}"), {WindowsMime(kRichTextFormatName), "text/rtf"},
         Fmt(kRichTextFormatName), B("{\\rtf1 x}")},
        // The HTML text for other programs; the engine reads HTML only for
        // a source folder, which this has not.
        {"HTML", Fmt(kHtmlFormatName), B("<b>x</b>"), {"text/html"}, Fmt(kHtmlFormatName), std::nullopt},
        {"ANSI text", CF_TEXT, B("Cig\xFC" "e\xF1" "a"), {"text/plain"}, CF_UNICODETEXT, Utf16Le(u"Cigüeña", true)},
        {"Unicode text in the ANSI page", CF_UNICODETEXT, Utf16Le(u"Ж ñ", true), {"text/plain"}, CF_TEXT,
         B(std::string("? \xF1\0", 4))},
        {"enhanced metafile", CF_ENHMETAFILE, emf, {"image/x-emf"}, CF_ENHMETAFILE, emf},
        {"metafile", CF_METAFILEPICT, emf, {"image/x-wmf"}, CF_METAFILEPICT, emf},
        {"file list", CF_HDROP, dropFiles, {"text/uri-list"}, CF_HDROP, dropFiles},
        {"URL (not written)", Fmt(kUrlFormatName), B("http://h/\0"), {}, Fmt(kUrlFormatName), std::nullopt},
        // Read by its name; Formats() names only the engine's own.
        {"other registered format", Fmt("Formato Propio"), {7, 7}, {WindowsMime("Formato Propio")},
         Fmt("Formato Propio"), Bytes{7, 7}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Earlier text has to be gone after the next call. In the URL case, which writes no MIME
        // type, anything left of it would show up in ClipboardMimeTypes.
        Clipboard().SetAsText("antes");
        Clipboard().SetAsFormat(c.format, c.bytes);
        EXPECT_EQ(ClipboardMimeTypes(), c.mimes);
        const std::unique_ptr<TDataObject> data = ClipboardData();
        // With nothing on the clipboard ClipboardData gives null and not an empty object, so there
        // is nothing further to read in this case.
        if (c.mimes.empty()) {
            EXPECT_EQ(data, nullptr);
            continue;
        }
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(data->Bytes(c.readAs), c.readBack);
        // HasFormat and Bytes may disagree: "Formato Propio" gives its two bytes when asked for by
        // name and is still not reported as present.
        EXPECT_EQ(data->HasFormat(c.readAs), c.readBack.has_value() && c.listed);
    }
}

TEST_F(DragDataTest, PicturesAndTheirFormats) {
    // A DIB becomes image data; it reads back as a bitmap and a DIB.
    Clipboard().SetAsFormat(CF_DIB, TwoPixelDib());
    std::unique_ptr<TDataObject> data = ClipboardData();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->Formats(), (std::vector<TClipboardFormat>{CF_BITMAP, CF_DIB}));
    std::unique_ptr<TGraphic> g = data->Picture(CF_BITMAP);
    // Points into the graphic that g owns, so it must not be used once g takes the metafile
    // further down.
    auto* bmp = dynamic_cast<TBitmap*>(g.get());
    ASSERT_NE(bmp, nullptr);
    EXPECT_EQ(bmp->Width(), 2);
    EXPECT_EQ(bmp->Canvas().Pixels(0, 0), RGB(255, 0, 0));
    EXPECT_EQ(bmp->Canvas().Pixels(1, 0), RGB(0, 255, 0));
    const std::optional<Bytes> dib = data->Bytes(CF_DIB);
    ASSERT_TRUE(dib);
    ASSERT_GE(dib->size(), 40u);
    // The DIB is made again from the image data, so just its header size and width are checked and
    // not equality with the block put in.
    EXPECT_EQ((*dib)[0], 40);
    EXPECT_EQ((*dib)[4], 2);

    // A metafile keeps its own format and bytes, without a bitmap.
    TMetafile metafile;
    Bytes wmf;
    // Appends to wmf, so it has to run before the body is added behind it.
    AppendPlaceableMetafileHeader(wmf, 100, 50, 1440);
    const Bytes body = {1, 0, 9, 0, 0, 3, 12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0};
    wmf.insert(wmf.end(), body.begin(), body.end());
    TMemoryStream in(wmf);
    metafile.LoadFromStream(in);
    Clipboard().SetGraphic(metafile);
    data = ClipboardData();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->Formats(), (std::vector<TClipboardFormat>{CF_METAFILEPICT}));
    EXPECT_EQ(data->Bytes(CF_METAFILEPICT), metafile.Bytes());
    g = data->Picture(CF_METAFILEPICT);
    ASSERT_NE(dynamic_cast<TMetafile*>(g.get()), nullptr);
    EXPECT_EQ(dynamic_cast<TMetafile*>(g.get())->Bytes(), metafile.Bytes());
    EXPECT_EQ(data->Picture(CF_BITMAP), nullptr);

    // Three bytes cannot hold even a DIB header, and 0x1234 is neither a predefined format nor one
    // registered here. Both calls raise instead of writing something unreadable.
    EXPECT_THROW(Clipboard().SetAsFormat(CF_DIB, {1, 2, 3}), EInvalidGraphic);
    EXPECT_THROW(Clipboard().SetAsFormat(0x1234, {1}), Exception);
}

// One batch offers its formats together, in the engine's order.
TEST_F(DragDataTest, ABatchIsReadInTheEngineOrder) {
    Clipboard().SetAsText("antes");
    Clipboard().Open();
    // The formats are set in an order unlike the expected one, so the order seen later cannot come
    // from the calls. This HTML names no source folder and so is missing from Formats(), while the
    // single CF_DIB is listed as CF_BITMAP too.
    Clipboard().SetAsFormat(Fmt(kHtmlFormatName), B("<i>x</i>"));
    Clipboard().SetAsFormat(CF_UNICODETEXT, Utf16Le(u"x", true));
    Clipboard().SetAsFormat(CF_TEXT, B("x"));
    Clipboard().SetAsFormat(Fmt(kRichTextFormatName), B("{\\rtf1 x}"));
    Clipboard().SetAsFormat(Fmt(kDocViewFormatName), {1, 0, 0, 0, 'x'});
    Clipboard().SetAsFormat(CF_DIB, TwoPixelDib());
    EXPECT_EQ(Clipboard().AsText(), "antes");  // nothing published before Close
    Clipboard().Close();
    const std::unique_ptr<TDataObject> data = ClipboardData();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->Formats(), (std::vector<TClipboardFormat>{Fmt(kDocViewFormatName), Fmt(kRichTextFormatName),
                                                              CF_TEXT, CF_UNICODETEXT, CF_BITMAP, CF_DIB}));
    EXPECT_EQ(Clipboard().AsText(), "x");
}

// The batch is closed by its destructor during unwinding, and that still publishes what was set
// before the error instead of dropping it.
TEST_F(DragDataTest, ABatchLeftByAnErrorIsPublished) {
    Clipboard().SetAsText("viejo");
    try {
        // Declared inside the try block so that it is destroyed before the handler ends and the
        // checks below see the closed clipboard.
        TClipboardBatch batch;
        Clipboard().SetAsFormat(Fmt(kRichTextFormatName), B("{\\rtf1 nuevo}"));
        Clipboard().SetAsText("nuevo");
        throw std::runtime_error("el escritor falla");
    } catch (const std::runtime_error&) {
    }
    // A batch that stayed open would hold back every later copy, which the "después" lines check
    // once more from the outside.
    EXPECT_FALSE(Clipboard().IsOpen());
    EXPECT_EQ(Clipboard().AsText(), "nuevo");
    EXPECT_EQ(Clipboard().GetAsHandle(Fmt(kRichTextFormatName)), B("{\\rtf1 nuevo}"));
    Clipboard().SetAsText("después");  // later copies are not held back
    EXPECT_EQ(Clipboard().AsText(), "después");
}

// A batch's end never raises (it may come while an error unwinds the
// stack); closing it publishes at once, and its end then publishes nothing
// more nor closes an outer batch.
TEST_F(DragDataTest, ABatchClosedEarlyAndItsEndRaisesNothing) {
    EXPECT_TRUE(std::is_nothrow_destructible_v<TClipboardBatch>);
    Clipboard().SetAsText("viejo");
    TClipboardBatch outer;
    {
        TClipboardBatch inner;
        Clipboard().SetAsText("nuevo");
        // Gives up the inner level alone. Nothing is published yet, since the outer batch is still
        // open.
        inner.Close();
        EXPECT_TRUE(Clipboard().IsOpen()) << "the outer batch still holds the clipboard";
    }
    // By now the destructor of inner has run after its explicit Close. Had it closed a second
    // time, the outer level would be gone and "nuevo" already published.
    EXPECT_TRUE(Clipboard().IsOpen());
    EXPECT_EQ(Clipboard().AsText(), "viejo");
    outer.Close();
    EXPECT_FALSE(Clipboard().IsOpen());
    EXPECT_EQ(Clipboard().AsText(), "nuevo");
    // A repeated Close must do nothing, just as the destructor must when it follows at the end of
    // the test.
    outer.Close();  // once only
    EXPECT_FALSE(Clipboard().IsOpen());
}

// What other programs offer, read through the real clipboard.
TEST_F(DragDataTest, ForeignDataIsReadAsTheTableSays) {
    // The URL on the first line and the title on the second, in UTF-16 without a terminator.
    const Bytes mozUrl = Utf16Le(u"https://h/d/p.html\nSitio", false);
    struct Case {
        const char* what;
        Entries entries;
        TClipboardFormat format;
        std::optional<Bytes> expected;
    };
    const std::vector<Case> cases = {
        {"application/rtf", {{"application/rtf", B("{\\rtf1 a}")}}, Fmt(kRichTextFormatName), B("{\\rtf1 a}")},
        {"text/richtext holding RTF", {{"text/richtext", B("{\\rtf1 b}")}}, Fmt(kRichTextFormatName), B("{\\rtf1 b}")},
        {"text/richtext of its own kind", {{"text/richtext", B("<bold>b</bold>")}}, Fmt(kRichTextFormatName),
         std::nullopt},
        {"text/plain only spelling the files", {{"text/uri-list", B("file:///tmp/a%20b.bmp\r\n")},
                                                {"text/plain", B("/tmp/a b.bmp\n")}},
         CF_TEXT, std::nullopt},
        {"text/plain spelling the files as URLs",
         {{"text/uri-list", B("file:///tmp/x.txt\r\nfile:///tmp/y.txt\r\n")},
          {"text/plain", B("file:///tmp/x.txt\r\nfile:///tmp/y.txt")}},
         CF_UNICODETEXT, std::nullopt},
        {"text/plain saying more than the files", {{"text/uri-list", B("file:///tmp/x.txt\r\n")},
                                                   {"text/plain", B("ver /tmp/x.txt")}},
         CF_TEXT, B(std::string("ver /tmp/x.txt\0", 15))},
        {"a link's text", {{"text/uri-list", B("http://h/p\r\n")}, {"text/plain", B("http://h/p")}}, CF_TEXT,
         B(std::string("http://h/p\0", 11))},
        {"the first URL that is no file", {{"text/uri-list", B("# comentario\r\nfile:///tmp/x\r\nhttp://h/p%20q\r\n")}},
         Fmt(kUrlFormatName), B(std::string("http://h/p%20q\0", 15))},
        {"the URL of text/x-moz-url", {{"text/x-moz-url", mozUrl}}, Fmt(kUrlFormatName),
         B(std::string("https://h/d/p.html\0", 19))},
        {"files of the list, names whole", {{"text/uri-list", B("file:///tmp/x\r\nhttp://h/\r\n")}}, CF_HDROP, [] {
             // Holds one name, as the http entry of the list is no file. The size is 20 for the
             // header, 14 for "/tmp/x" with its zero and 2 for the end of the list, 36 bytes in
             // all.
             Bytes b(20, 0);
             PutLe32(b, 0, 20);
             PutLe32(b, 16, 1);
             const Bytes name = Utf16Le(u"/tmp/x", true);
             b.insert(b.end(), name.begin(), name.end());
             b.insert(b.end(), {0, 0});
             return b;
         }()},
        {"HTML Format as stored", {{WindowsMime(kHtmlFormatName), B("Version:0.9\r\nSourceURL:http://h/d/\r\n")}},
         Fmt(kHtmlFormatName), B("Version:0.9\r\nSourceURL:http://h/d/\r\n")},
        {"a descriptor as stored", {{WindowsMime(kFileGroupDescriptorName), Bytes(100, 1)}},
         Fmt(kFileGroupDescriptorName), Bytes(100, 1)},
        {"no descriptor without a title", {{"text/x-moz-url", Utf16Le(u"https://h/", false)}},
         Fmt(kFileGroupDescriptorWName), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Replaces whatever the case before left on the clipboard, so no case sees another's
        // formats.
        PutForeign(c.entries);
        const std::unique_ptr<TDataObject> data = ClipboardData();
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(data->Bytes(c.format), c.expected);
        // Unlike the cases written by the engine, here a format is listed exactly when it can be
        // read.
        EXPECT_EQ(data->HasFormat(c.format), c.expected.has_value());
    }
}

TEST_F(DragDataTest, DescriptorsAndHtmlBlocksAreBuiltFromMozillaData) {
    // MimeDataObject builds the object from the entries directly, so this test does not touch the
    // clipboard.
    const std::unique_ptr<TDataObject> data = MimeDataObject({
        {"text/x-moz-url", Utf16Le(u"https://h/d/p.html\r\nSitio", false)},
        {"text/x-moz-url-priv", Utf16Le(u"file:///home/u/a%20b/x.html", false)},
        {"text/html", B("<p>Cigüeña</p>")},
    });
    // Three MIME types give four formats: the title in text/x-moz-url adds both descriptors. No
    // text format is listed, as there is no text/plain.
    EXPECT_EQ(data->Formats(), (std::vector<TClipboardFormat>{Fmt(kUrlFormatName), Fmt(kHtmlFormatName),
                                                              Fmt(kFileGroupDescriptorWName),
                                                              Fmt(kFileGroupDescriptorName)}));

    // One descriptor: the count, 72 bytes, a name field of 260 characters.
    const std::optional<Bytes> ansi = data->Bytes(Fmt(kFileGroupDescriptorName));
    ASSERT_TRUE(ansi);
    ASSERT_EQ(ansi->size(), 4u + 72 + 260);
    EXPECT_EQ((*ansi)[0], 1);
    // The name field starts at 4 + 72 = 76. Reading it as a C string stops at its first zero, so
    // this also shows that the name is terminated.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(ansi->data()) + 76), "Sitio.url");
    const std::optional<Bytes> wide = data->Bytes(Fmt(kFileGroupDescriptorWName));
    ASSERT_TRUE(wide);
    ASSERT_EQ(wide->size(), 4u + 72 + 520);
    // Twenty bytes: the nine characters of "Sitio.url" and their zero, two bytes each.
    EXPECT_EQ(Bytes(wide->begin() + 76, wide->begin() + 96), Utf16Le(u"Sitio.url", true));

    // The HTML block: its SourceURL, and offsets that find the fragment.
    const std::optional<Bytes> html = data->Bytes(Fmt(kHtmlFormatName));
    ASSERT_TRUE(html);
    const std::string block(html->begin(), html->end());
    // The address comes from text/x-moz-url-priv, the page the data was taken from, and not from
    // the https link in text/x-moz-url.
    EXPECT_NE(block.find("\r\nSourceURL:file:///home/u/a%20b/x.html\r\n"), std::string::npos);
    // Finds the first "key:" in the block and reads the ten characters behind it as a decimal
    // number, leading zeros included. A missing key gives npos.
    auto offset = [&](const std::string& key) {
        const size_t at = block.find(key + ":");
        return at == std::string::npos ? std::string::npos : std::stoul(block.substr(at + key.size() + 1, 10));
    };
    // An assertion and not an expectation: with npos for a missing key, the substr calls below
    // would work on a meaningless range.
    ASSERT_LT(offset("EndFragment"), block.size() + 1);
    // The offsets count bytes and not characters. In UTF-8 the fragment has 14 characters but
    // takes 16 bytes, as ü and ñ need two each, so counting characters would cut its end off.
    EXPECT_EQ(block.substr(offset("StartFragment"), offset("EndFragment") - offset("StartFragment")),
              "<p>Cigüeña</p>");
    EXPECT_EQ(block.substr(offset("StartHTML"), 6), "<html>");
    EXPECT_EQ(offset("EndHTML"), block.size());

    // An odd byte of UTF-16 is dropped; a long title keeps the field's size.
    Bytes odd = Utf16Le(u"https://h/\n" + std::u16string(300, u'x'), false);
    odd.push_back('!');
    const std::optional<Bytes> cut = MimeDataObject({{"text/x-moz-url", odd}})->Bytes(Fmt(kFileGroupDescriptorName));
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->size(), 4u + 72 + 260);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(cut->data()) + 76).size(), 259u);
    EXPECT_EQ(cut->back(), 0);
}

// A lowered limit: every block over it reads as absent, those under it stay.
TEST_F(DragDataTest, BlocksOverTheLimitAreAbsent) {
    // The blocks of 100 bytes are over 64 and the one of 40 is under it. The file list is over it
    // as well: 12 characters of prefix, 80 of name and 2 of line end make 94.
    LimitScope limit(64);
    const Bytes big(100, 'x');
    const Bytes small(40, 'y');
    const std::unique_ptr<TDataObject> data = MimeDataObject({
        {WindowsMime(kDocViewFormatName), big},
        {"text/rtf", small},
        {"text/plain", big},
        {"image/x-emf", big},
        {"text/uri-list", B("file:///tmp/" + std::string(80, 'f') + "\r\n")},
    });
    EXPECT_EQ(data->Bytes(Fmt(kDocViewFormatName)), std::nullopt);
    EXPECT_EQ(data->Bytes(Fmt(kRichTextFormatName)), small);
    // Both text formats come from the one text/plain block, so both vanish with it.
    EXPECT_EQ(data->Bytes(CF_UNICODETEXT), std::nullopt);
    EXPECT_EQ(data->Bytes(CF_TEXT), std::nullopt);
    EXPECT_EQ(data->Picture(CF_ENHMETAFILE), nullptr);
    EXPECT_TRUE(data->FileNames().empty());

    // A picture whose pixels would take more than the limit is not decoded.
    SpyDecoderScope spy;
    // The size is reckoned at four bytes a pixel: 100 x 100 needs 40,000. One byte less refuses
    // the picture and the exact value lets it through. The PNG block itself has just 33 bytes, so
    // the claimed size alone decides. The limit object still restores the default at the end.
    SetMaxTransferBytes(4 * 100 * 100 - 1);
    EXPECT_EQ(MimeDataObject({{"image/png", PngHeader(100, 100)}})->Picture(CF_BITMAP), nullptr);
    EXPECT_EQ(SpyDecoder::loads, 0);
    SetMaxTransferBytes(4 * 100 * 100);
    EXPECT_NE(MimeDataObject({{"image/png", PngHeader(100, 100)}})->Picture(CF_BITMAP), nullptr);
    EXPECT_EQ(SpyDecoder::loads, 1);
}

// Headers that claim what the block cannot hold are refused before any
// decoder sees them; sound ones reach the engine's classes.
TEST_F(DragDataTest, HostilePictureHeadersAreRefusedBeforeDecoding) {
    SpyDecoderScope spy;
    // Claims 0x7FFFFFFF colours in a block of 48 bytes. At four bytes an entry the table would
    // take almost 8 GB, a product that no longer fits in 32 bits, so a check done in 32-bit
    // arithmetic could be fooled.
    Bytes lyingColours = TwoPixelDib();
    lyingColours[14] = 8;
    PutLe32(lyingColours, 32, 0x7FFFFFFF);  // colours used
    Bytes tableOutside = TwoPixelDib();
    // Here the arithmetic is harmless, but 200 entries need 800 bytes and the block ends long
    // before that.
    PutLe32(tableOutside, 32, 200);  // a 24-bit picture with 200 colours listed
    // A sound header. The case below cuts it at 20 bytes, that is, after the width and before the
    // height.
    const Bytes png = PngHeader(3, 2);
    Bytes hugeBmp = TwoPixelDib();
    PutLe32(hugeBmp, 4, 40000);
    // A negative height is how a DIB says that its rows run from the top down. The size check has
    // to use the absolute value, or this picture would seem to need no memory.
    PutLe32(hugeBmp, 8, static_cast<uint32_t>(-40000));
    struct Case {
        const char* what;
        std::string mime;
        Bytes bytes;
    };
    const std::vector<Case> hostile = {
        {"PNG of 40,000 x 40,000", "image/png", PngHeader(40000, 40000)},
        {"PNG of 0 x 2", "image/png", PngHeader(0, 2)},
        {"PNG cut in its header", "image/png", Bytes(png.begin(), png.begin() + 20)},
        {"JPEG of 40,000 x 40,000", "image/jpeg", JpegHeader(40000, 40000)},
        {"JPEG without a frame", "image/jpeg", {0xFF, 0xD8, 0xFF, 0xD9}},
        {"BMP with a lying colour count", "image/bmp", BmpFile(lyingColours, 0)},
        {"BMP with a colour table past the block", "image/bmp", BmpFile(tableOutside, 0)},
        {"BMP of 40,000 x 40,000", "image/bmp", BmpFile(hugeBmp, 54)},
        {"not a BMP", "image/bmp", B("GIF89a")},
    };
    for (const Case& c : hostile) {
        SCOPED_TRACE(c.what);
        const std::unique_ptr<TDataObject> data = MimeDataObject({{c.mime, c.bytes}});
        // The format is listed from the MIME type alone, without a look at the bytes. The refusal
        // shows when the picture is read, so callers must be ready for null even after HasFormat.
        EXPECT_TRUE(data->HasFormat(CF_BITMAP));
        EXPECT_EQ(data->Picture(CF_BITMAP), nullptr);
        EXPECT_EQ(data->Bytes(CF_DIB), std::nullopt);
    }
    // This speaks for the PNG and JPEG cases, the two types the spy is registered for. For the BMP
    // cases the null picture above is the evidence.
    EXPECT_EQ(SpyDecoder::loads, 0);

    // Sound headers: the engine's class decodes, the result is a bitmap.
    std::unique_ptr<TGraphic> g = MimeDataObject({{"image/jpeg", JpegHeader(3, 2)}})->Picture(CF_DIB);
    ASSERT_NE(dynamic_cast<TBitmap*>(g.get()), nullptr);
    EXPECT_EQ(g->Width(), 3);
    EXPECT_EQ(dynamic_cast<TBitmap*>(g.get())->Canvas().Pixels(2, 1), clRed);
    EXPECT_EQ(SpyDecoder::loads, 1);
    // BMP data does not pass through the spy, so the true colours of TwoPixelDib come out: green
    // at (1, 0).
    g = MimeDataObject({{"image/bmp", BmpFile(TwoPixelDib(), 54)}})->Picture(CF_BITMAP);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(dynamic_cast<TBitmap*>(g.get())->Canvas().Pixels(1, 0), RGB(0, 255, 0));
}

// --- The drag adaptor ---

namespace {

// A control that records the drag events it gets and answers `answer`.
template <class Base>
class DropRecorder : public Base {
public:
    using Base::Base;
    // The kinds are E for enter, O for over, L for leave and D for drop; the test compares them
    // joined into one string.
    struct Event {
        char kind;
        int keys, x, y, allowed;
        // Kept to compare identities, and null for O and L, whose hooks get no data. It does not
        // keep the object alive, so contents are read in onDrop and not through this pointer
        // afterwards.
        const TDataObject* data;
    };
    std::vector<Event> events;
    // Returned by each hook but DragLeave, even if the effect is not among those allowed. Holding
    // it against the allowed effects is left to the caller, and the test relies on that.
    int answer = DROPEFFECT_COPY;
    // Runs inside Drop, while the data object is sure to exist; may be left empty.
    std::function<void(const TDataObject&)> onDrop;

    int DragEnter(const TDataObject& data, int keys, int x, int y, int allowed) override {
        events.push_back({'E', keys, x, y, allowed, &data});
        return answer;
    }
    int DragOver(int keys, int x, int y, int allowed) override {
        events.push_back({'O', keys, x, y, allowed, nullptr});
        return answer;
    }
    void DragLeave() override { events.push_back({'L', 0, 0, 0, 0, nullptr}); }
    int Drop(const TDataObject& data, int keys, int x, int y, int allowed) override {
        events.push_back({'D', keys, x, y, allowed, &data});
        if (onDrop) onDrop(data);
        return answer;
    }
};

class DragEventsTest : public DragDataTest {
protected:
    // Declared before the two controls, which take its address. Members are destroyed in reverse
    // order, so the controls go first.
    TForm form;
    DropRecorder<TScrollingControl> scrolling{&form};
    DropRecorder<TPanel> panel{&form};
    // Stands in place of the base SetUp and does not call it, but processes messages itself once
    // the form is shown.
    void SetUp() override {
        form.SetBounds(0, 0, 400, 300);
        // Both controls lie away from the form's corner, so positions given in form coordinates
        // would differ from the client ones the tests expect.
        scrolling.SetBounds(10, 20, 200, 150);
        panel.SetBounds(220, 30, 100, 100);
        form.Show();
        Application().ProcessMessages();
    }
    void TearDown() override { form.Hide(); }
};

}  // namespace

// Drags reach a control's hooks only once it takes drops, in client
// coordinates with the key state and the effects the source allows; the
// effect answered is the action the toolkit gets.
TEST_F(DragEventsTest, DragEventsReachTheHooksOfControlsThatTakeDrops) {
    const TToolkitDragData drag({{"text/plain", B("hola")}});
    // A generic lambda, as the two controls have different types. An ASSERT inside it leaves the
    // lambda and not the test, so the second control is still tried if the first one fails.
    auto run = [&](auto& control) {
        EXPECT_FALSE(control.AcceptDrops());
        // Before SetAcceptDrops the answer is "none" and the hook is not even called.
        EXPECT_EQ(SendToolkitDrag(control, TToolkitDrag::Enter, drag, 5, 6), DROPEFFECT_NONE);
        EXPECT_TRUE(control.events.empty());
        control.SetAcceptDrops(true);
        EXPECT_TRUE(control.AcceptDrops());

        EXPECT_EQ(SendToolkitDrag(control, TToolkitDrag::Enter, drag, 5, 6, ssLeft | ssCtrl,
                                  DROPEFFECT_COPY | DROPEFFECT_MOVE),
                  DROPEFFECT_COPY);
        control.answer = DROPEFFECT_MOVE;
        EXPECT_EQ(SendToolkitDrag(control, TToolkitDrag::Move, drag, 7, 60, ssLeft | ssShift | ssAlt, DROPEFFECT_MOVE),
                  DROPEFFECT_MOVE);
        control.answer = DROPEFFECT_LINK;  // not allowed: refused
        EXPECT_EQ(SendToolkitDrag(control, TToolkitDrag::Move, drag, 8, 61, ssRight, DROPEFFECT_COPY),
                  DROPEFFECT_NONE);
        control.answer = DROPEFFECT_NONE;
        EXPECT_EQ(SendToolkitDrag(control, TToolkitDrag::Move, drag, 9, 62), DROPEFFECT_NONE);
        control.answer = DROPEFFECT_COPY;
        std::string dropped;
        control.onDrop = [&](const TDataObject& data) {
            const std::optional<Bytes> text = data.Bytes(CF_TEXT);
            // The CF_TEXT block ends in a zero, which is left off so that the comparison is with
            // the bare word.
            dropped = text ? std::string(text->begin(), text->end() - 1) : "";
        };
        EXPECT_EQ(SendToolkitDrag(control, TToolkitDrag::Drop, drag, 10, 63, ssLeft), DROPEFFECT_COPY);
        EXPECT_EQ(dropped, "hola");
        // A second drag after the drop, this time abandoned, to get a leave event.
        SendToolkitDrag(control, TToolkitDrag::Enter, drag, 1, 1);
        SendToolkitDrag(control, TToolkitDrag::Leave, drag);

        // Seven events: one enter, three moves and the drop, then the enter and leave of the
        // second drag. The refused enter at the start left none, and the indexes below rely on
        // that.
        ASSERT_EQ(control.events.size(), 7u);
        const auto& e = control.events;
        EXPECT_EQ(std::string({e[0].kind, e[1].kind, e[2].kind, e[3].kind, e[4].kind, e[5].kind, e[6].kind}),
                  "EOOODEL");
        EXPECT_EQ(e[0].keys, MK_LBUTTON | MK_CONTROL);
        EXPECT_EQ(e[0].x, 5);
        EXPECT_EQ(e[0].y, 6);
        EXPECT_EQ(e[0].allowed, DROPEFFECT_COPY | DROPEFFECT_MOVE);
        EXPECT_EQ(e[1].keys, MK_LBUTTON | MK_SHIFT | MK_ALT);
        EXPECT_EQ(e[1].y, 60);
        EXPECT_EQ(e[1].allowed, DROPEFFECT_MOVE);
        EXPECT_EQ(e[2].keys, MK_RBUTTON);
        EXPECT_EQ(e[4].x, 10);
        // The drop was sent without naming effects, so this is the default of SendToolkitDrag:
        // copy, move and link.
        EXPECT_EQ(e[4].allowed, DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK);
        EXPECT_EQ(e[4].data, e[0].data);  // one data object from entering to the drop

        control.SetAcceptDrops(false);
        EXPECT_EQ(SendToolkitDrag(control, TToolkitDrag::Enter, drag, 5, 6), DROPEFFECT_NONE);
        // Still seven: once drops are switched off again, the hooks get nothing.
        EXPECT_EQ(control.events.size(), 7u);
    };
    {
        SCOPED_TRACE("scrolling control (its viewport)");
        run(scrolling);
    }
    {
        SCOPED_TRACE("plain window control");
        run(panel);
    }
}

// The adaptor renders a format when the target first reads it, once, and
// lets the target know the drag as its own.
TEST_F(DragEventsTest, TheDragAdaptorRendersLazilyOncePerFormat) {
    const std::shared_ptr<CountingSource> source = TextSource();
    TDragRequest request;
    request.Source = &scrolling;
    request.Data = source;
    const TToolkitDragData drag(request);
    scrolling.SetAcceptDrops(true);

    std::vector<TClipboardFormat> formats;
    TDataSource* own = nullptr;
    // The checks sit in the callback because they depend on the moment: the counts must still be
    // zero after Formats() and OwnSource() and before the first Bytes().
    scrolling.onDrop = [&](const TDataObject& data) {
        formats = data.Formats();
        own = data.OwnSource();
        EXPECT_EQ(source->TotalRenders(), 0);
        // Five bytes, though the source's own CF_TEXT block has four and no zero: the text is made
        // from the Unicode rendering, which is why CF_TEXT is missing from the counts below.
        EXPECT_EQ(data.Bytes(CF_TEXT), B(std::string("hola\0", 5)));
        EXPECT_EQ(data.Bytes(CF_UNICODETEXT), Utf16Le(u"hola", true));
        EXPECT_EQ(data.Bytes(Fmt(kDocViewFormatName)), source->bytes[Fmt(kDocViewFormatName)]);
        // Read a second time on purpose. The answer must come from the first rendering, as the
        // count of 1 below shows.
        EXPECT_EQ(data.Bytes(Fmt(kDocViewFormatName)), source->bytes[Fmt(kDocViewFormatName)]);
    };
    SendToolkitDrag(scrolling, TToolkitDrag::Enter, drag, 3, 3);
    SendToolkitDrag(scrolling, TToolkitDrag::Move, drag, 4, 4);
    // Entering and moving must not render: the user may pass over many controls before dropping
    // anywhere.
    EXPECT_EQ(source->TotalRenders(), 0);
    SendToolkitDrag(scrolling, TToolkitDrag::Drop, drag, 4, 4);
    EXPECT_EQ(own, source.get());
    // The HTML format is left out although the source lists it, and the counts below show that it
    // was not rendered to decide this.
    EXPECT_EQ(formats, (std::vector<TClipboardFormat>{Fmt(kDocViewFormatName), Fmt(kRichTextFormatName), CF_TEXT,
                                                      CF_UNICODETEXT}));
    // Text asked for by both engine names is rendered once, as Unicode.
    EXPECT_EQ(source->renders, (std::map<TClipboardFormat, int>{{CF_UNICODETEXT, 1}, {Fmt(kDocViewFormatName), 1}}));

    // Data from another program is no drag of ours.
    const std::unique_ptr<TDataObject> foreign = MimeDataObject({{"text/plain", B("x")}});
    EXPECT_EQ(foreign->OwnSource(), nullptr);
}

TEST_F(DragEventsTest, TheAdaptorRendersNothingOnceItsControlIsGone) {
    const std::shared_ptr<CountingSource> source = TextSource();
    auto view = std::make_unique<TPanel>(&form);
    TDragRequest request;
    request.Source = view.get();
    request.Data = source;
    const TToolkitDragData drag(request);
    // The control the drag began in goes while the drag still exists. The source itself lives on
    // through its shared pointers, so what is tested is the tie to the control and not the life of
    // the source.
    view.reset();
    Application().ProcessMessages();

    panel.SetAcceptDrops(true);
    // Starts with a value so that nullopt at the end proves two things: the drop was delivered,
    // and reading gave nothing.
    std::optional<Bytes> text = Bytes{1};
    panel.onDrop = [&](const TDataObject& data) { text = data.Bytes(CF_UNICODETEXT); };
    SendToolkitDrag(panel, TToolkitDrag::Enter, drag, 1, 1);
    SendToolkitDrag(panel, TToolkitDrag::Drop, drag, 1, 1);
    EXPECT_EQ(text, std::nullopt);
    EXPECT_EQ(source->TotalRenders(), 0);
}

// On the clipboard a source is rendered at once, in every format, and other
// programs get its HTML and picture in their own types.
TEST_F(DragDataTest, ASourcePutOnTheClipboardIsRenderedAtOnce) {
    const std::shared_ptr<CountingSource> source = TextSource();
    // Two picture formats are offered, but one call of RenderPicture must serve both, as the count
    // of 1 shows.
    source->formats.push_back(CF_BITMAP);
    source->formats.push_back(CF_DIB);
    auto bmp = std::make_unique<TBitmap>(2, 2);
    bmp->Canvas().SetPixel(1, 1, RGB(0, 0, 255));
    source->picture = std::move(bmp);
    SetClipboardData(*source);
    // The size of the map counts formats asked for and not calls: all five are rendered, also the
    // ANSI text that a drag leaves out.
    EXPECT_EQ(source->renders.size(), 5u);  // the stream formats
    EXPECT_EQ(source->pictureRenders, 1);
    // Seven formats become six types: both text formats share text/plain and both picture formats
    // share Qt's image type, while the rich text is written under two names.
    EXPECT_EQ(ClipboardMimeTypes(),
              (std::vector<std::string>{"application/x-qt-image", WindowsMime(kDocViewFormatName),
                                        WindowsMime(kRichTextFormatName), "text/html", "text/plain", "text/rtf"}));
    EXPECT_EQ(QGuiApplication::clipboard()->mimeData()->html().toStdString(), "<b>hola</b>");
    TBitmap back;
    ASSERT_TRUE(Clipboard().GetBitmap(back));
    EXPECT_EQ(back.Canvas().Pixels(1, 1), RGB(0, 0, 255));
    EXPECT_EQ(Clipboard().AsText(), "hola");
}

TEST_F(DragDataTest, TheDragLoopCanBeReplaced) {
    const std::shared_ptr<CountingSource> source = TextSource();
    std::vector<int> seen;
    // The hook holds references to locals of this test, so it has to be removed before they go.
    // The checks up to that point are expectations, which do not leave the function early.
    SetDragLoopHook([&](const TDragRequest& r) {
        seen.push_back(r.AllowedEffects);
        EXPECT_EQ(r.Data.get(), source.get());
        return DROPEFFECT_MOVE;
    });
    TDragRequest request;
    request.Data = source;
    EXPECT_EQ(ExecDrag(request), DROPEFFECT_MOVE);
    // A request without Data is answered before the hook is reached; the single entry in seen
    // confirms it.
    EXPECT_EQ(ExecDrag(TDragRequest{}), DROPEFFECT_NONE);  // nothing to drag: no loop
    SetDragLoopHook({});
    // The request set no effects, so the value recorded is the default, copy and move.
    EXPECT_EQ(seen, std::vector<int>{DROPEFFECT_COPY | DROPEFFECT_MOVE});
    EXPECT_EQ(source->TotalRenders(), 0);
    EXPECT_GT(StartDragDistance(), 0);
}

// Rich text a drag offers goes out as HTML too, rendered when a target
// first asks for it; a drag without rich text offers no HTML.
TEST_F(DragDataTest, TheDragAdaptorOffersRichTextAsHtmlToo) {
    const std::shared_ptr<CountingSource> source = TextSource();
    // Removes the format from the list but leaves its bytes, so the source can still render HTML
    // when the adaptor asks for it on account of the rich text.
    source->formats.pop_back();  // no "HTML Format" of its own
    TDragMimeData mime(source, nullptr);
    EXPECT_TRUE(mime.formats().contains(QStringLiteral("text/html")));
    EXPECT_EQ(source->TotalRenders(), 0);
    EXPECT_EQ(mime.html().toStdString(), "<b>hola</b>");
    // Asking whether text/html is offered rendered nothing; the one rendering came from html().
    EXPECT_EQ(source->renders[Fmt(kHtmlFormatName)], 1);
    // The same source now lists no rich text. A new adaptor is built for it, and the earlier one
    // is not used again.
    source->formats = {CF_TEXT, CF_UNICODETEXT};
    const TDragMimeData plain(source, nullptr);
    EXPECT_FALSE(plain.formats().contains(QStringLiteral("text/html")));
}

// Other programs read text/html of a drag begun here as they read it from
// the clipboard: the HTML itself, without the header of an "HTML Format"
// block.
TEST_F(DragEventsTest, TheDragGivesTheHtmlAsTheClipboardDoes) {
    const std::string html = "<html><body>\r\n<!--StartFragment--><b>hola</b><!--EndFragment-->\r\n</body></html>";
    // Builds the block in one go. The offsets lie in the header and also depend on its length,
    // which is why they are printed with a fixed ten digits: the length is then the same for any
    // values.
    auto block = [&] {
        auto header = [](size_t a, size_t b, size_t c, size_t d) {
            char h[128];
            // The header comes to 105 characters, so it fits in the buffer with its zero.
            std::snprintf(h, sizeof h, "Version:0.9\r\nStartHTML:%010zu\r\nEndHTML:%010zu\r\nStartFragment:%010zu\r\n"
                          "EndFragment:%010zu\r\n", a, b, c, d);
            return std::string(h);
        };
        // Measures the header by printing it with zeros; the real one below has the same size.
        const size_t start = header(0, 0, 0, 0).size();
        const size_t fragment = start + html.find("<b>");
        // The fragment is "<b>hola</b>", 11 characters. It starts 34 into the HTML, since "<b>"
        // does not match "<body>", so the offsets are 105 + 34 = 139 and 150.
        return header(start, start + html.size(), fragment, fragment + 11) + html;
    }();
    struct Case {
        const char* what;
        std::string bytes, expected;
    };
    const Case cases[] = {
        {"an HTML Format block", block, html},
        {"plain HTML", "<i>hola</i>", "<i>hola</i>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::shared_ptr<CountingSource> source = TextSource();
        source->bytes[Fmt(kHtmlFormatName)] = B(c.bytes);
        TDragRequest request;
        request.Source = &panel;
        request.Data = source;
        const TToolkitDragData drag(request);
        // The same bytes go out by both routes, and both must give the same HTML: the block loses
        // its header, and HTML without one passes unchanged.
        EXPECT_EQ(drag.Read("text/html"), B(c.expected));
        Clipboard().SetAsFormat(Fmt(kHtmlFormatName), B(c.bytes));
        EXPECT_EQ(QGuiApplication::clipboard()->mimeData()->html().toStdString(), c.expected);
    }
}

// The drag loop's steps reach the source while the control the drag began
// in lives; once it is gone the source (which may point into it) hears
// nothing more.
TEST_F(DragEventsTest, DragLoopStepsStopWithTheSourceControl) {
    // Counts the steps through an override of DragContinues; it renders nothing, as it has no
    // bytes.
    struct SteppedSource : CountingSource {
        int steps = 0;
        void DragContinues() override { ++steps; }
    };
    const auto source = std::make_shared<SteppedSource>();
    source->formats = {CF_UNICODETEXT};
    auto view = std::make_unique<TPanel>(&form);
    TDragRequest request;
    request.Source = view.get();
    request.Data = source;
    const TToolkitDragData drag(request);
    drag.Step();
    EXPECT_EQ(source->steps, 1);
    view.reset();
    Application().ProcessMessages();
    // The source is still alive here, so a count that stays at 1 shows that the step was held back
    // because the control is gone.
    drag.Step();
    EXPECT_EQ(source->steps, 1);
}

// A file manager's copy of many files offers their names as text too: that
// text is still told to be the file list, in one pass over its lines.
TEST_F(DragDataTest, ALongFileListIsToldFromItsText) {
    // Nothing here measures time, but comparing each line with each file would take up to 400
    // million comparisons and make the test noticeably slow.
    constexpr int kFiles = 20000;
    std::string uris, names;
    for (int i = 0; i < kFiles; ++i) {
        // The URL holds %20 where the text has a space, and the line ends differ too, so the lists
        // match only once decoded and split into lines.
        uris += "file:///tmp/carpeta/foto%20" + std::to_string(i) + ".bmp\r\n";
        names += "/tmp/carpeta/foto " + std::to_string(i) + ".bmp\n";
    }
    struct Case {
        const char* what;
        std::string text;
        bool isText;
    };
    // In the second case the odd word is the last line, so the pass must reach the end before the
    // text can be told from the list.
    const Case cases[] = {
        {"only the files", names, false},
        {"the files and a word", names + "fin\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::unique_ptr<TDataObject> data = MimeDataObject({{"text/uri-list", B(uris)}, {"text/plain", B(c.text)}});
        EXPECT_EQ(data->HasFormat(CF_TEXT), c.isText);
        // The file names come from the URL list and stay complete in both cases, whatever is
        // decided about the text.
        EXPECT_EQ(data->FileNames().size(), static_cast<size_t>(kFiles));
    }
}
