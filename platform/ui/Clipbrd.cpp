#include "platform/ui/Clipbrd.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QSet>
#include <QStringDecoder>
#include <QUrl>

#include <algorithm>
#include <cstring>
#include <exception>
#include <memory>

#include "platform/gfx/QtBridge.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/ClipFormats.h"
#include "platform/rtl/CodePages.h"
#include "platform/ui/DragDropPrivate.h"
#include "platform/ui/Forms.h"
#include "platform/ui/UiPrivate.h"

// The table between engine formats and MIME types:
//
//   engine format             written as                  read from
//   "DocView Format"          Windows-MIME                same
//   "Rich Text Format"        text/rtf, Windows-MIME      these, application/rtf,
//                                                         text/richtext starting {\rtf
//   "HTML Format"             text/html (the HTML text)   Windows-MIME block, else a
//                                                         block built for the SourceURL
//                                                         of text/x-moz-url-priv
//   CF_TEXT, CF_UNICODETEXT   one text/plain (Unicode)    text/plain, unless it only
//                                                         spells the file list
//   CF_BITMAP, CF_DIB         image data                  image/png, /bmp, /jpeg by the
//                                                         engine's graphic classes, else
//                                                         image data
//   CF_ENHMETAFILE            image/x-emf                 same
//   CF_METAFILEPICT           image/x-wmf                 same
//   CF_HDROP                  text/uri-list               local files of the URL list
//   "UniformResourceLocator"  not written                 first other URL of the list,
//                                                         else text/x-moz-url line 1
//   "FileGroupDescriptor(W)"  Windows-MIME                same, else one descriptor
//                                                         named by text/x-moz-url line 2
//   other registered formats  Windows-MIME                same
//
// Windows-MIME is application/x-qt-windows-mime;value="<name>", the form the
// toolkit maps to native formats of that name on Windows.

namespace platform {

namespace {

const QString kMimeTextPlain = QStringLiteral("text/plain");
const QString kMimeTextPlainUtf8 = QStringLiteral("text/plain;charset=utf-8");
const QString kMimeRtf = QStringLiteral("text/rtf");
const QString kMimeAppRtf = QStringLiteral("application/rtf");
const QString kMimeRichText = QStringLiteral("text/richtext");
const QString kMimeHtml = QStringLiteral("text/html");
const QString kMimeUriList = QStringLiteral("text/uri-list");
const QString kMimeQtImage = QStringLiteral("application/x-qt-image");
const QString kMimePng = QStringLiteral("image/png");
const QString kMimeBmp = QStringLiteral("image/bmp");
const QString kMimeJpeg = QStringLiteral("image/jpeg");
const QString kMimeEmf = QStringLiteral("image/x-emf");
const QString kMimeWmf = QStringLiteral("image/x-wmf");
const QString kMimeMozUrl = QStringLiteral("text/x-moz-url");
const QString kMimeMozUrlPriv = QStringLiteral("text/x-moz-url-priv");

TClipboardFormat FormatNamed(const char* name) { return RegisterClipboardFormat(name); }

std::vector<uint8_t> ToVector(const QByteArray& b) { return std::vector<uint8_t>(b.begin(), b.end()); }

QByteArray ToQBytes(const std::vector<uint8_t>& b) {
    return QByteArray(reinterpret_cast<const char*>(b.data()), static_cast<qsizetype>(b.size()));
}

void AppendLe32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

uint32_t ReadLe32(const uint8_t* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

// UTF-16LE bytes of a text, then a 16-bit zero.
std::vector<uint8_t> Utf16LeWithZero(const std::u16string& text) {
    std::vector<uint8_t> out;
    out.reserve(text.size() * 2 + 2);
    for (char16_t c : text) {
        out.push_back(static_cast<uint8_t>(c & 0xFF));
        out.push_back(static_cast<uint8_t>(c >> 8));
    }
    out.push_back(0);
    out.push_back(0);
    return out;
}


// Text another program put under a Mozilla or HTML type: UTF-16 with a
// byte-order mark or with zero high bytes, else UTF-8.
QString DecodeOutsideText(const QByteArray& b) {
    const auto* p = reinterpret_cast<const uint8_t*>(b.constData());
    const size_t n = static_cast<size_t>(b.size());
    if (n >= 2 && p[0] == 0xFF && p[1] == 0xFE) return QString::fromStdU16String(Utf16LeUntilZero(p + 2, n - 2));
    if (n >= 2 && p[0] == 0xFE && p[1] == 0xFF) {
        std::u16string text;
        for (size_t i = 2; i + 1 < n; i += 2) {
            const char16_t c = static_cast<char16_t>((p[i] << 8) | p[i + 1]);
            if (c == 0) break;
            text.push_back(c);
        }
        return QString::fromStdU16String(text);
    }
    if (n >= 2 && p[1] == 0 && p[0] != 0) return QString::fromStdU16String(Utf16LeUntilZero(p, n));
    QString s = QString::fromUtf8(b);
    if (const qsizetype z = s.indexOf(QChar(0)); z >= 0) s.truncate(z);
    return s;
}

QStringList LinesOf(const QString& text) {
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString& l : lines)
        if (l.endsWith(QLatin1Char('\r'))) l.chop(1);
    return lines;
}

// A text/uri-list block: one URL a line, '#' lines are comments.
QList<QUrl> ParseUriList(const QByteArray& block) {
    QList<QUrl> urls;
    for (const QByteArray& raw : block.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.isEmpty() || line.startsWith('#')) continue;
        QUrl url = QUrl::fromEncoded(line);
        if (url.isValid()) urls.push_back(std::move(url));
    }
    return urls;
}

// "HTML Format" of the Windows clipboard around a fragment.
std::vector<uint8_t> HtmlFormatBlock(const QByteArray& fragment, const QString& sourceUrl) {
    QByteArray url = sourceUrl.toUtf8();
    url.replace('\r', "").replace('\n', "");
    const QByteArray prefix = "<html><body>\r\n<!--StartFragment-->";
    const QByteArray suffix = "<!--EndFragment-->\r\n</body></html>";
    auto header = [&](qsizetype startHtml, qsizetype endHtml, qsizetype startFragment, qsizetype endFragment) {
        QByteArray h = "Version:0.9\r\n";
        h += "StartHTML:" + QByteArray::number(startHtml).rightJustified(10, '0') + "\r\n";
        h += "EndHTML:" + QByteArray::number(endHtml).rightJustified(10, '0') + "\r\n";
        h += "StartFragment:" + QByteArray::number(startFragment).rightJustified(10, '0') + "\r\n";
        h += "EndFragment:" + QByteArray::number(endFragment).rightJustified(10, '0') + "\r\n";
        if (!url.isEmpty()) h += "SourceURL:" + url + "\r\n";
        return h;
    };
    const qsizetype start = header(0, 0, 0, 0).size();
    const qsizetype startFragment = start + prefix.size();
    const qsizetype endFragment = startFragment + fragment.size();
    const qsizetype end = endFragment + suffix.size();
    return ToVector(header(start, end, startFragment, endFragment) + prefix + fragment + suffix);
}

// One FILEGROUPDESCRIPTOR(W) with one descriptor: the count, 72 bytes of
// flags, class, sizes, attributes and times (all zero), then a name field
// of 260 characters.
std::vector<uint8_t> FileGroupDescriptorBlock(const QString& name, bool wide) {
    std::vector<uint8_t> out;
    AppendLe32(out, 1);
    out.resize(out.size() + 72, 0);
    if (wide) {
        std::u16string n = name.toStdU16String();
        n.resize(std::min<size_t>(n.size(), 259));
        std::vector<uint8_t> field = Utf16LeWithZero(n);
        field.resize(520, 0);
        out.insert(out.end(), field.begin(), field.end());
    } else {
        std::string n = WideCharToMultiByte(CP_ACP, 0, name.toStdU16String()).value_or(std::string());
        n.resize(std::min<size_t>(n.size(), 259));
        n.resize(260, '\0');
        out.insert(out.end(), n.begin(), n.end());
    }
    return out;
}

// A DROPFILES block: the 20-byte header (names at 20, wide) and the names,
// each ended by a zero, the list by another.
std::vector<uint8_t> DropFilesBlock(const std::vector<std::string>& names) {
    std::vector<uint8_t> out;
    AppendLe32(out, 20);
    AppendLe32(out, 0);
    AppendLe32(out, 0);
    AppendLe32(out, 0);
    AppendLe32(out, 1);
    for (const std::string& name : names) {
        std::vector<uint8_t> n = Utf16LeWithZero(QString::fromStdString(name).toStdU16String());
        out.insert(out.end(), n.begin(), n.end());
    }
    out.push_back(0);
    out.push_back(0);
    return out;
}


// --- Pictures from outside ---

uint32_t ReadBe32(const uint8_t* p) {
    return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | uint32_t{p[3]};
}

bool SizeAcceptable(int64_t w, int64_t h) {
    if (w <= 0 || h <= 0 || w > kMaxImageDimension || h > kMaxImageDimension) return false;
    const int64_t pixels = w * h;
    return pixels <= kMaxImagePixels && static_cast<uint64_t>(pixels) * 4 <= MaxTransferBytes();
}

// Whether a picture's header describes one that can be decoded within the
// limits: its size and, for a BMP, a colour table inside the block.
bool PictureHeaderAcceptable(const QByteArray& block, const QString& mime) {
    const auto* p = reinterpret_cast<const uint8_t*>(block.constData());
    const size_t n = static_cast<size_t>(block.size());
    if (mime == kMimePng) {
        static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
        if (n < 24 || !std::equal(kSignature, kSignature + 8, p) || std::memcmp(p + 12, "IHDR", 4) != 0) return false;
        return SizeAcceptable(ReadBe32(p + 16), ReadBe32(p + 20));
    }
    if (mime == kMimeBmp) {
        if (n < 14 + 12 || p[0] != 'B' || p[1] != 'M') return false;
        const uint32_t header = ReadLe32(p + 14);
        int64_t w, h;
        unsigned bpp;
        uint64_t colors = 0, entry = 4;
        if (header == 12) {
            w = p[18] | p[19] << 8;
            h = p[20] | p[21] << 8;
            bpp = p[24] | p[25] << 8;
            entry = 3;
        } else {
            if (header < 40 || n < 14 + 40) return false;
            w = static_cast<int32_t>(ReadLe32(p + 18));
            h = static_cast<int32_t>(ReadLe32(p + 22));
            bpp = p[28] | p[29] << 8;
            colors = ReadLe32(p + 46);
        }
        if (h < 0) h = -h;
        if (bpp <= 8 && colors > (uint64_t{1} << bpp)) return false;  // more colours than the bits can index
        if (14 + uint64_t{header} + colors * entry > n) return false;  // a table past the block
        return SizeAcceptable(w, h);
    }
    if (mime == kMimeJpeg) {
        if (n < 4 || p[0] != 0xFF || p[1] != 0xD8) return false;
        size_t i = 2;
        while (i + 4 <= n) {
            if (p[i] != 0xFF) return false;
            const uint8_t marker = p[i + 1];
            if (marker == 0xFF) {  // fill byte
                ++i;
                continue;
            }
            if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
                i += 2;
                continue;
            }
            if (marker == 0xD9 || marker == 0xDA) return false;  // the scan before any frame
            const size_t length = size_t{p[i + 2]} << 8 | p[i + 3];
            if (length < 2) return false;
            const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
            if (frame) {
                if (i + 9 > n) return false;
                return SizeAcceptable(size_t{p[i + 7]} << 8 | p[i + 8], size_t{p[i + 5]} << 8 | p[i + 6]);
            }
            i += 2 + length;
        }
        return false;
    }
    return false;
}

// The graphic as a bitmap (other graphics drawn over white).
std::unique_ptr<TBitmap> AsBitmap(std::unique_ptr<TGraphic> g) {
    if (!g || g->Empty()) return nullptr;
    if (dynamic_cast<TBitmap*>(g.get())) return std::unique_ptr<TBitmap>(static_cast<TBitmap*>(g.release()));
    auto bmp = std::make_unique<TBitmap>(g->Width(), g->Height());
    g->Draw(bmp->Canvas(), TRect(0, 0, g->Width(), g->Height()));
    return bmp;
}

const char* ExtensionOf(const QString& mime) {
    if (mime == kMimePng) return "png";
    if (mime == kMimeBmp) return "bmp";
    return "jpeg";
}

// --- Reading ---

class TMimeDataObject : public TDataObject {
public:
    TMimeDataObject(const QMimeData* data, std::unique_ptr<QMimeData> owned)
        : owned_(std::move(owned)), data_(data) {}

    std::vector<TClipboardFormat> Formats() const override;
    std::optional<std::vector<uint8_t>> Bytes(TClipboardFormat format) const override;
    std::unique_ptr<TGraphic> Picture(TClipboardFormat format) const override;
    std::vector<std::string> FileNames() const override;
    TDataSource* OwnSource() const override {
        const auto* drag = dynamic_cast<const TDragMimeData*>(data_.data());
        return drag ? drag->Source() : nullptr;
    }

private:
    bool Has(const QString& mime) const { return data_ && data_->hasFormat(mime); }
    // A block; nullopt when absent, empty (its source could not give it) or
    // over the limit.
    std::optional<QByteArray> Block(const QString& mime) const {
        if (!Has(mime)) return std::nullopt;
        QByteArray b = data_->data(mime);
        if (b.isEmpty() || static_cast<size_t>(b.size()) > MaxTransferBytes()) return std::nullopt;
        return b;
    }
    std::optional<QString> Text() const;
    const QList<QUrl>& Urls() const;
    bool TextIsFileList() const;
    std::optional<QString> RtfMime() const;
    std::optional<QUrl> OtherUrl() const;
    // Line n of text/x-moz-url (0: the URL, 1: its title); empty when none.
    QString MozUrlLine(int n) const;
    std::optional<QString> PictureMime() const;
    std::unique_ptr<TBitmap> Bitmap() const;

    std::unique_ptr<QMimeData> owned_;
    QPointer<const QMimeData> data_;
    mutable std::optional<QList<QUrl>> urls_;
    mutable std::optional<bool> textIsFileList_;
};

std::optional<QString> TMimeDataObject::Text() const {
    for (const QString& mime : {kMimeTextPlain, kMimeTextPlainUtf8}) {
        if (!Has(mime)) continue;
        const std::optional<QByteArray> b = Block(mime);
        if (!b) return std::nullopt;
        QString text = QString::fromUtf8(*b);
        if (const qsizetype z = text.indexOf(QChar(0)); z >= 0) text.truncate(z);
        return text;
    }
    return std::nullopt;
}

const QList<QUrl>& TMimeDataObject::Urls() const {
    if (!urls_) {
        const std::optional<QByteArray> b = Block(kMimeUriList);
        urls_ = b ? ParseUriList(*b) : QList<QUrl>();
    }
    return *urls_;
}

bool TMimeDataObject::TextIsFileList() const {
    if (textIsFileList_) return *textIsFileList_;
    bool list = false;
    const QList<QUrl>& urls = Urls();
    if (std::any_of(urls.begin(), urls.end(), [](const QUrl& u) { return u.isLocalFile(); })) {
        if (const std::optional<QString> text = Text()) {
            // Every way a line may spell a file of the list, gathered once:
            // a file manager's copy of thousands of files is checked in
            // one pass over the lines.
            QSet<QString> spellings;
            for (const QUrl& u : urls) {
                if (!u.isLocalFile()) continue;
                spellings.insert(u.toLocalFile());
                spellings.insert(u.toString());
                spellings.insert(QString::fromUtf8(u.toEncoded()));
            }
            int lines = 0;
            list = true;
            for (const QString& raw : LinesOf(*text)) {
                const QString line = raw.trimmed();
                if (line.isEmpty()) continue;
                ++lines;
                if (!spellings.contains(line)) {
                    list = false;
                    break;
                }
            }
            list = list && lines > 0;
        }
    }
    textIsFileList_ = list;
    return list;
}

std::optional<QString> TMimeDataObject::RtfMime() const {
    const QString windows = WindowsMimeOf(kRichTextFormatName);
    for (const QString& mime : {kMimeRtf, windows, kMimeAppRtf})
        if (Has(mime)) return mime;
    if (Has(kMimeRichText)) {
        // text/richtext is another format under a similar name: only RTF counts.
        const std::optional<QByteArray> b = Block(kMimeRichText);
        if (b && b->startsWith("{\\rtf")) return kMimeRichText;
    }
    return std::nullopt;
}

std::optional<QUrl> TMimeDataObject::OtherUrl() const {
    for (const QUrl& u : Urls())
        if (!u.isLocalFile()) return u;
    const QString line = MozUrlLine(0).trimmed();
    if (!line.isEmpty()) {
        QUrl u(line, QUrl::TolerantMode);
        if (u.isValid() && !u.isLocalFile()) return u;
    }
    return std::nullopt;
}

QString TMimeDataObject::MozUrlLine(int n) const {
    const std::optional<QByteArray> b = Block(kMimeMozUrl);
    if (!b) return {};
    const QStringList lines = LinesOf(DecodeOutsideText(*b));
    return n < lines.size() ? lines[n] : QString();
}

std::optional<QString> TMimeDataObject::PictureMime() const {
    for (const QString& mime : {kMimePng, kMimeBmp, kMimeJpeg})
        if (Has(mime)) return mime;
    if (Has(kMimeQtImage)) return kMimeQtImage;
    return std::nullopt;
}

std::vector<TClipboardFormat> TMimeDataObject::Formats() const {
    std::vector<TClipboardFormat> out;
    if (!data_) return out;
    if (Has(WindowsMimeOf(kDocViewFormatName))) out.push_back(FormatNamed(kDocViewFormatName));
    if (RtfMime()) out.push_back(FormatNamed(kRichTextFormatName));
    if ((Has(kMimeTextPlain) || Has(kMimeTextPlainUtf8)) && !TextIsFileList()) {
        out.push_back(CF_TEXT);
        out.push_back(CF_UNICODETEXT);
    }
    if (PictureMime()) {
        out.push_back(CF_BITMAP);
        out.push_back(CF_DIB);
    }
    if (Has(kMimeEmf)) out.push_back(CF_ENHMETAFILE);
    if (Has(kMimeWmf)) out.push_back(CF_METAFILEPICT);
    const QList<QUrl>& urls = Urls();
    if (std::any_of(urls.begin(), urls.end(), [](const QUrl& u) { return u.isLocalFile(); })) out.push_back(CF_HDROP);
    if (OtherUrl()) out.push_back(FormatNamed(kUrlFormatName));
    if (Has(WindowsMimeOf(kHtmlFormatName)) || Has(kMimeMozUrlPriv)) out.push_back(FormatNamed(kHtmlFormatName));
    const bool titled = !MozUrlLine(1).trimmed().isEmpty();
    if (titled || Has(WindowsMimeOf(kFileGroupDescriptorWName))) out.push_back(FormatNamed(kFileGroupDescriptorWName));
    if (titled || Has(WindowsMimeOf(kFileGroupDescriptorName))) out.push_back(FormatNamed(kFileGroupDescriptorName));
    return out;
}

std::optional<std::vector<uint8_t>> TMimeDataObject::Bytes(TClipboardFormat format) const {
    if (!data_) return std::nullopt;
    auto bounded = [](std::vector<uint8_t> v) -> std::optional<std::vector<uint8_t>> {
        if (v.size() > MaxTransferBytes()) return std::nullopt;
        return v;
    };
    switch (format) {
    case CF_TEXT:
    case CF_UNICODETEXT: {
        if (TextIsFileList()) return std::nullopt;
        const std::optional<QString> text = Text();
        if (!text) return std::nullopt;
        if (format == CF_UNICODETEXT) return bounded(Utf16LeWithZero(text->toStdU16String()));
        std::string ansi = WideCharToMultiByte(CP_ACP, 0, text->toStdU16String()).value_or(std::string());
        std::vector<uint8_t> out(ansi.begin(), ansi.end());
        out.push_back(0);
        return bounded(std::move(out));
    }
    case CF_BITMAP:
    case CF_DIB: {
        const std::unique_ptr<TBitmap> bmp = Bitmap();
        if (!bmp) return std::nullopt;
        TMemoryStream file;
        bmp->SaveToStream(file);
        const std::vector<uint8_t>& b = file.Bytes();
        if (b.size() <= 14) return std::nullopt;
        return bounded(std::vector<uint8_t>(b.begin() + 14, b.end()));
    }
    case CF_ENHMETAFILE:
    case CF_METAFILEPICT: {
        const std::optional<QByteArray> b = Block(format == CF_ENHMETAFILE ? kMimeEmf : kMimeWmf);
        if (!b) return std::nullopt;
        return ToVector(*b);
    }
    case CF_HDROP: {
        const std::vector<std::string> names = FileNames();
        if (names.empty()) return std::nullopt;
        return bounded(DropFilesBlock(names));
    }
    default: break;
    }
    const std::string name = ClipboardFormatName(format);
    if (name.empty()) return std::nullopt;
    if (format == FormatNamed(kRichTextFormatName)) {
        const std::optional<QString> mime = RtfMime();
        if (!mime) return std::nullopt;
        const std::optional<QByteArray> b = Block(*mime);
        if (!b) return std::nullopt;
        return ToVector(*b);
    }
    if (format == FormatNamed(kUrlFormatName)) {
        const std::optional<QUrl> url = OtherUrl();
        if (!url) return std::nullopt;
        std::vector<uint8_t> out = ToVector(url->toEncoded());
        out.push_back(0);
        return bounded(std::move(out));
    }
    if (const std::optional<QByteArray> b = Block(WindowsMimeOf(format))) return ToVector(*b);
    if (Has(WindowsMimeOf(format))) return std::nullopt;  // there, but over the limit
    if (format == FormatNamed(kHtmlFormatName)) {
        const std::optional<QByteArray> priv = Block(kMimeMozUrlPriv);
        if (!priv) return std::nullopt;
        const QString url = LinesOf(DecodeOutsideText(*priv)).value(0).trimmed();
        QByteArray fragment;
        if (const std::optional<QByteArray> html = Block(kMimeHtml)) fragment = DecodeOutsideText(*html).toUtf8();
        return bounded(HtmlFormatBlock(fragment, url));
    }
    const bool wide = format == FormatNamed(kFileGroupDescriptorWName);
    if (wide || format == FormatNamed(kFileGroupDescriptorName)) {
        QString title = MozUrlLine(1).trimmed();
        if (title.isEmpty()) return std::nullopt;
        for (QChar& c : title)
            if (c.unicode() < 0x20) c = QLatin1Char(' ');
        title.truncate(255);
        return FileGroupDescriptorBlock(title + QStringLiteral(".url"), wide);
    }
    return std::nullopt;
}

std::unique_ptr<TBitmap> TMimeDataObject::Bitmap() const {
    const std::optional<QString> mime = PictureMime();
    if (!mime) return nullptr;
    if (*mime == kMimeQtImage) {
        const QImage image = qvariant_cast<QImage>(data_->imageData());
        if (image.isNull() || !SizeAcceptable(image.width(), image.height())) return nullptr;
        auto bmp = std::make_unique<TBitmap>();
        SetBitmapImage(*bmp, image);
        return bmp;
    }
    const std::optional<QByteArray> block = Block(*mime);
    if (!block || !PictureHeaderAcceptable(*block, *mime)) return nullptr;
    std::unique_ptr<TGraphic> g = TPicture::CreateGraphicForExtension(ExtensionOf(*mime));
    if (!g) return nullptr;
    try {
        TMemoryStream stream(ToVector(*block));
        g->LoadFromStream(stream);
        return AsBitmap(std::move(g));
    } catch (const std::exception&) {
        return nullptr;
    }
}

std::unique_ptr<TGraphic> TMimeDataObject::Picture(TClipboardFormat format) const {
    if (!data_) return nullptr;
    if (format == CF_BITMAP || format == CF_DIB) return Bitmap();
    if (format != CF_ENHMETAFILE && format != CF_METAFILEPICT) return nullptr;
    const std::optional<QByteArray> b = Block(format == CF_ENHMETAFILE ? kMimeEmf : kMimeWmf);
    if (!b) return nullptr;
    auto metafile = std::make_unique<TMetafile>();
    try {
        TMemoryStream stream(ToVector(*b));
        metafile->LoadFromStream(stream);
    } catch (const std::exception&) {
        return nullptr;
    }
    return metafile;
}

std::vector<std::string> TMimeDataObject::FileNames() const {
    std::vector<std::string> names;
    for (const QUrl& u : Urls())
        if (u.isLocalFile()) names.push_back(StdStr(u.toLocalFile()));
    return names;
}

// --- The system clipboard ---

QClipboard* SystemClipboard() {
    Application().RequireToolkit();
    return QGuiApplication::clipboard();
}

// The data collected between Open and Close.
std::unique_ptr<QMimeData>& Pending() {
    static std::unique_ptr<QMimeData> data;
    return data;
}

// Where a setter puts its format: the pending batch, or fresh data that
// replaces the clipboard's content at once.
template <class Fn>
void Put(bool open, Fn&& fill) {
    if (open) {
        if (!Pending()) Pending() = std::make_unique<QMimeData>();
        fill(*Pending());
        return;
    }
    QClipboard* clipboard = SystemClipboard();
    auto data = std::make_unique<QMimeData>();
    fill(*data);
    clipboard->setMimeData(data.release());  // the clipboard takes it
}

}  // namespace

// --- The table ---

std::vector<std::string> NamesOfDropFiles(const std::vector<uint8_t>& b) {
    std::vector<std::string> names;
    if (b.size() < 20) return names;
    const uint32_t at = ReadLe32(b.data());
    const bool wide = ReadLe32(b.data() + 16) != 0;
    if (at < 20 || at >= b.size()) return names;
    size_t i = at;
    while (i < b.size()) {
        std::u16string name;
        if (wide) {
            name = Utf16LeUntilZero(b.data() + i, b.size() - i);
            i += name.size() * 2 + 2;
        } else {
            const auto* s = reinterpret_cast<const char*>(b.data() + i);
            const size_t len = strnlen(s, b.size() - i);
            name = MultiByteToWideChar(CP_ACP, 0, std::string_view(s, len)).value_or(std::u16string());
            i += len + 1;
        }
        if (name.empty()) break;
        names.push_back(QString::fromStdU16String(name).toStdString());
    }
    return names;
}


// UTF-16LE bytes up to the first 16-bit zero; an odd last byte is dropped.
std::u16string Utf16LeUntilZero(const uint8_t* data, size_t size) {
    std::u16string text;
    for (size_t i = 0; i + 1 < size; i += 2) {
        const char16_t c = static_cast<char16_t>(data[i] | (data[i + 1] << 8));
        if (c == 0) break;
        text.push_back(c);
    }
    return text;
}


// The HTML text inside a Windows "HTML Format" block; the bytes as they are
// when they are no such block.
QByteArray HtmlOfBlock(const QByteArray& bytes) {
    if (!bytes.startsWith("Version:")) return bytes;
    const qsizetype headerEnd = std::min<qsizetype>(bytes.size(), 4096);
    auto offset = [&](const char* key) -> qsizetype {
        const qsizetype at = bytes.left(headerEnd).indexOf(key);
        if (at < 0) return -1;
        bool ok = false;
        const qsizetype from = at + static_cast<qsizetype>(qstrlen(key));
        qsizetype to = from;
        while (to < headerEnd && bytes[to] >= '0' && bytes[to] <= '9') ++to;
        const qlonglong v = bytes.mid(from, to - from).toLongLong(&ok);
        return ok && v >= 0 && v <= bytes.size() ? static_cast<qsizetype>(v) : -1;
    };
    const qsizetype start = offset("StartHTML:"), end = offset("EndHTML:");
    if (start < 0 || end < start) return bytes;
    return bytes.mid(start, end - start);
}

QString WindowsMimeOf(const char* name) {
    return QStringLiteral("application/x-qt-windows-mime;value=\"") + QString::fromUtf8(name) + QStringLiteral("\"");
}

QString WindowsMimeOf(TClipboardFormat format) {
    const std::string name = ClipboardFormatName(format);
    return name.empty() ? QString() : WindowsMimeOf(name.c_str());
}

QStringList MimeTypesOf(TClipboardFormat format) {
    switch (format) {
    case CF_TEXT:
    case CF_UNICODETEXT: return {kMimeTextPlain};
    case CF_BITMAP:
    case CF_DIB: return {kMimeQtImage};
    case CF_ENHMETAFILE: return {kMimeEmf};
    case CF_METAFILEPICT: return {kMimeWmf};
    case CF_HDROP: return {kMimeUriList};
    default: break;
    }
    if (ClipboardFormatName(format).empty() || format == FormatNamed(kUrlFormatName)) return {};
    if (format == FormatNamed(kHtmlFormatName)) return {kMimeHtml};
    if (format == FormatNamed(kRichTextFormatName)) return {kMimeRtf, WindowsMimeOf(format)};
    return {WindowsMimeOf(format)};
}

void PutFormat(QMimeData& data, TClipboardFormat format, const std::vector<uint8_t>& bytes) {
    switch (format) {
    case CF_TEXT: {
        const auto* s = reinterpret_cast<const char*>(bytes.data());
        const std::string_view ansi(s, strnlen(s, bytes.size()));
        data.setText(QString::fromStdU16String(MultiByteToWideChar(CP_ACP, 0, ansi).value_or(std::u16string())));
        return;
    }
    case CF_UNICODETEXT:
        data.setText(QString::fromStdU16String(Utf16LeUntilZero(bytes.data(), bytes.size())));
        return;
    case CF_BITMAP:
    case CF_DIB: data.setImageData(DecodeDib(bytes.data(), bytes.size(), false)); return;
    case CF_ENHMETAFILE: data.setData(kMimeEmf, ToQBytes(bytes)); return;
    case CF_METAFILEPICT: data.setData(kMimeWmf, ToQBytes(bytes)); return;
    case CF_HDROP: {
        QList<QUrl> urls;
        for (const std::string& name : NamesOfDropFiles(bytes)) urls.push_back(QUrl::fromLocalFile(QStr(name)));
        data.setUrls(urls);
        return;
    }
    default: break;
    }
    if (ClipboardFormatName(format).empty()) throw Exception("Clipboard format not registered");
    if (format == FormatNamed(kUrlFormatName)) return;  // links travel as text or URL lists
    if (format == FormatNamed(kHtmlFormatName)) {
        data.setHtml(QString::fromUtf8(HtmlOfBlock(ToQBytes(bytes))));
        return;
    }
    for (const QString& mime : MimeTypesOf(format)) data.setData(mime, ToQBytes(bytes));
}

void PutGraphic(QMimeData& data, const TGraphic& graphic) {
    if (const auto* metafile = dynamic_cast<const TMetafile*>(&graphic)) {
        data.setData(metafile->Enhanced() ? kMimeEmf : kMimeWmf, ToQBytes(metafile->Bytes()));
        return;
    }
    if (const auto* bmp = dynamic_cast<const TBitmap*>(&graphic)) {
        data.setImageData(BitmapImage(*bmp));
        return;
    }
    TBitmap bmp(std::max(1, graphic.Width()), std::max(1, graphic.Height()));
    graphic.Draw(bmp.Canvas(), TRect(0, 0, bmp.Width(), bmp.Height()));
    data.setImageData(BitmapImage(bmp));
}

std::unique_ptr<TDataObject> DataObjectOver(const QMimeData* data) {
    return std::make_unique<TMimeDataObject>(data, nullptr);
}

std::unique_ptr<TDataObject> MimeDataObject(const std::vector<std::pair<std::string, std::vector<uint8_t>>>& entries) {
    auto data = std::make_unique<QMimeData>();
    for (const auto& [mime, bytes] : entries) data->setData(QStr(mime), ToQBytes(bytes));
    const QMimeData* raw = data.get();
    return std::make_unique<TMimeDataObject>(raw, std::move(data));
}

bool TDataObject::HasFormat(TClipboardFormat format) const {
    const std::vector<TClipboardFormat> formats = Formats();
    return std::find(formats.begin(), formats.end(), format) != formats.end();
}

std::unique_ptr<TDataObject> ClipboardData() {
    const QMimeData* data = SystemClipboard()->mimeData();
    if (!data || data->formats().isEmpty()) return nullptr;
    return DataObjectOver(data);
}

void SetClipboardData(TDataSource& source) {
    auto fill = [&](QMimeData& d) {
        bool picture = false;
        for (TClipboardFormat f : source.Formats()) {
            if (MimeTypesOf(f).isEmpty()) continue;
            if (f == CF_BITMAP || f == CF_DIB) {
                if (picture) continue;
                picture = true;
                if (const TGraphic* g = source.RenderPicture(CF_BITMAP)) PutGraphic(d, *g);
                else if (const auto b = source.Render(CF_DIB)) PutFormat(d, CF_DIB, *b);
            } else if (f == CF_ENHMETAFILE || f == CF_METAFILEPICT) {
                if (const TGraphic* g = source.RenderPicture(f)) PutGraphic(d, *g);
                else if (const auto b = source.Render(f)) PutFormat(d, f, *b);
            } else if (const auto b = source.Render(f)) {
                PutFormat(d, f, *b);
            }
        }
    };
    if (Clipboard().IsOpen()) {
        Put(true, fill);
        return;
    }
    // Rendered in full before the clipboard changes: a source that raises
    // leaves it as it was.
    QClipboard* clipboard = SystemClipboard();
    auto data = std::make_unique<QMimeData>();
    fill(*data);
    clipboard->setMimeData(data.release());
}

// --- TClipboard ---

TClipboardFormat RegisterClipboardFormat(const std::string& name) { return RegisterClipFormat(name); }

std::string ClipboardFormatName(TClipboardFormat format) {
    if (format > 0xFFFF) return {};
    return ClipFormatName(static_cast<TClipFormat>(format)).value_or(std::string());
}

void TClipboard::Open() { ++openCount_; }

void TClipboard::Close() {
    if (openCount_ == 0 || --openCount_ > 0) return;
    std::unique_ptr<QMimeData> data = std::move(Pending());
    if (!data) return;
    try {
        QClipboard* clipboard = SystemClipboard();
        clipboard->setMimeData(data.release());
    } catch (...) {
        // Closing while an error unwinds the stack must not end the program.
        if (std::uncaught_exceptions() == 0) throw;
    }
}

void TClipboard::Clear() {
    if (openCount_ > 0)
        Pending() = std::make_unique<QMimeData>();
    else
        SystemClipboard()->clear();
}

bool TClipboard::HasFormat(TClipboardFormat format) const {
    const std::unique_ptr<TDataObject> data = ClipboardData();
    return data && data->HasFormat(format);
}

std::string TClipboard::AsText() const {
    const std::unique_ptr<TDataObject> data = ClipboardData();
    const std::optional<std::vector<uint8_t>> b = data ? data->Bytes(CF_UNICODETEXT) : std::nullopt;
    return b ? StdStr(QString::fromStdU16String(Utf16LeUntilZero(b->data(), b->size()))) : std::string();
}

void TClipboard::SetAsText(const std::string& text) {
    Put(IsOpen(), [&](QMimeData& d) { d.setText(QStr(text)); });
}

std::vector<uint8_t> TClipboard::GetAsHandle(TClipboardFormat format) const {
    const std::unique_ptr<TDataObject> data = ClipboardData();
    if (!data) return {};
    return data->Bytes(format).value_or(std::vector<uint8_t>());
}

void TClipboard::SetAsHandle(TClipboardFormat format, const std::vector<uint8_t>& bytes) { SetAsFormat(format, bytes); }

void TClipboard::SetAsFormat(TClipboardFormat format, const std::vector<uint8_t>& bytes) {
    if (MimeTypesOf(format).isEmpty() && ClipboardFormatName(format).empty())
        throw Exception("Clipboard format not registered");
    Put(IsOpen(), [&](QMimeData& d) { PutFormat(d, format, bytes); });
}

void TClipboard::SetBitmap(const TBitmap& bitmap) {
    const QImage image = BitmapImage(bitmap);
    Put(IsOpen(), [&](QMimeData& d) { d.setImageData(image); });
}

void TClipboard::SetGraphic(const TGraphic& graphic) {
    Put(IsOpen(), [&](QMimeData& d) { PutGraphic(d, graphic); });
}

void TClipboard::Assign(const TGraphic& graphic) {
    if (const auto* bmp = dynamic_cast<const TBitmap*>(&graphic)) {
        SetBitmap(*bmp);
        return;
    }
    TBitmap bmp(std::max(1, graphic.Width()), std::max(1, graphic.Height()));
    graphic.Draw(bmp.Canvas(), TRect(0, 0, bmp.Width(), bmp.Height()));
    SetBitmap(bmp);
}

void TClipboard::Assign(const TPicture& picture) {
    if (const TGraphic* g = picture.Graphic(); g && !g->Empty()) Assign(*g);
}

void TClipboard::SetFileNames(const std::vector<std::string>& names) {
    QList<QUrl> urls;
    for (const std::string& name : names) urls.push_back(QUrl::fromLocalFile(QStr(name)));
    Put(IsOpen(), [&](QMimeData& d) { d.setUrls(urls); });
}

bool TClipboard::GetBitmap(TBitmap& bitmap) const {
    const std::unique_ptr<TDataObject> data = ClipboardData();
    std::unique_ptr<TGraphic> g = data ? data->Picture(CF_BITMAP) : nullptr;
    auto* bmp = dynamic_cast<TBitmap*>(g.get());
    if (!bmp) return false;
    bitmap = *bmp;
    return true;
}

TClipboard& Clipboard() {
    static TClipboard clipboard;
    return clipboard;
}

}  // namespace platform
