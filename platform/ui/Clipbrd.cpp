#include "platform/ui/Clipbrd.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

#include <memory>

#include "platform/gfx/QtBridge.h"
#include "platform/rtl/ClipFormats.h"
#include "platform/ui/Forms.h"
#include "platform/ui/UiPrivate.h"

namespace platform {

namespace {

// The toolkit's name for a registered format (the form it maps to native
// formats of that name).
QString MimeOf(TClipboardFormat format) {
    const std::string name = ClipboardFormatName(format);
    if (name.empty()) return {};
    return QStringLiteral("application/x-qt-windows-mime;value=\"") + QStr(name) + QStringLiteral("\"");
}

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
void Put(int openCount, Fn&& fill) {
    if (openCount > 0) {
        if (!Pending()) Pending() = std::make_unique<QMimeData>();
        fill(*Pending());
        return;
    }
    auto data = std::make_unique<QMimeData>();
    fill(*data);
    SystemClipboard()->setMimeData(data.release());  // the clipboard takes it
}

}  // namespace

TClipboardFormat RegisterClipboardFormat(const std::string& name) { return RegisterClipFormat(name); }

std::string ClipboardFormatName(TClipboardFormat format) {
    if (format > 0xFFFF) return {};
    return ClipFormatName(static_cast<TClipFormat>(format)).value_or(std::string());
}

void TClipboard::Open() { ++openCount_; }

void TClipboard::Close() {
    if (openCount_ == 0) return;
    if (--openCount_ == 0 && Pending()) SystemClipboard()->setMimeData(Pending().release());
}

void TClipboard::Clear() {
    if (openCount_ > 0)
        Pending() = std::make_unique<QMimeData>();
    else
        SystemClipboard()->clear();
}

bool TClipboard::HasFormat(TClipboardFormat format) const {
    const QMimeData* data = SystemClipboard()->mimeData();
    if (!data) return false;
    switch (format) {
    case CF_TEXT:
    case CF_UNICODETEXT: return data->hasText();
    case CF_BITMAP:
    case CF_DIB: return data->hasImage();
    default: {
        const QString mime = MimeOf(format);
        return !mime.isEmpty() && data->hasFormat(mime);
    }
    }
}

std::string TClipboard::AsText() const {
    const QMimeData* data = SystemClipboard()->mimeData();
    return data && data->hasText() ? StdStr(data->text()) : std::string();
}

void TClipboard::SetAsText(const std::string& text) {
    Put(openCount_, [&](QMimeData& d) { d.setText(QStr(text)); });
}

std::vector<uint8_t> TClipboard::GetAsHandle(TClipboardFormat format) const {
    const QString mime = MimeOf(format);
    const QMimeData* data = SystemClipboard()->mimeData();
    if (mime.isEmpty() || !data || !data->hasFormat(mime)) return {};
    const QByteArray bytes = data->data(mime);
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

void TClipboard::SetAsHandle(TClipboardFormat format, const std::vector<uint8_t>& bytes) {
    const QString mime = MimeOf(format);
    if (mime.isEmpty()) throw Exception("Clipboard format not registered");
    Put(openCount_, [&](QMimeData& d) {
        d.setData(mime, QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())));
    });
}

void TClipboard::SetBitmap(const TBitmap& bitmap) {
    const QImage image = BitmapImage(bitmap);
    Put(openCount_, [&](QMimeData& d) { d.setImageData(image); });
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

bool TClipboard::GetBitmap(TBitmap& bitmap) const {
    const QMimeData* data = SystemClipboard()->mimeData();
    if (!data || !data->hasImage()) return false;
    const QImage image = qvariant_cast<QImage>(data->imageData());
    if (image.isNull()) return false;
    SetBitmapImage(bitmap, image);
    return true;
}

TClipboard& Clipboard() {
    static TClipboard clipboard;
    return clipboard;
}

}  // namespace platform
