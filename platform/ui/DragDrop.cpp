/*
 * Connects the controls' drag and drop methods with Qt's, in both directions. For a drag out,
 * ExecDrag wraps the data source in a TDragMimeData, which renders a format when a target first
 * asks for it and keeps the result, and then runs the drag loop until an effect is known. For a
 * drop in, DeliverDragEvent turns Qt's events into DragEnter, DragOver, DragLeave and Drop calls,
 * and keeps the data object in the control's private state from one event to the next. Effects and
 * Qt actions are translated both ways by small helpers.
 */
#include "platform/ui/DragDrop.h"

#include <QAbstractScrollArea>
#include <QDrag>
#include <QDropEvent>
#include <QGuiApplication>
#include <QImage>
#include <QStyleHints>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <atomic>
#include <cstring>

#include "platform/gfx/QtBridge.h"
#include "platform/rtl/CodePages.h"
#include "platform/ui/DragDropPrivate.h"
#include "platform/ui/Forms.h"
#include "platform/ui/UiPrivate.h"

namespace platform {

namespace {

// Atomic, so threads may read and set it at the same time; relaxed order is enough because no
// other data is published along with the number.
std::atomic<size_t> gMaxTransferBytes{kMaxTransferBytes};

TDragLoopHook& DragLoopHook() {
    static TDragLoopHook hook;
    return hook;
}

int KeyStateOf(Qt::MouseButtons buttons, Qt::KeyboardModifiers mods) {
    int keys = 0;
    if (buttons & Qt::LeftButton) keys |= MK_LBUTTON;
    if (buttons & Qt::RightButton) keys |= MK_RBUTTON;
    if (buttons & Qt::MiddleButton) keys |= MK_MBUTTON;
    if (mods & Qt::ShiftModifier) keys |= MK_SHIFT;
    if (mods & Qt::ControlModifier) keys |= MK_CONTROL;
    if (mods & Qt::AltModifier) keys |= MK_ALT;
    return keys;
}

// The action that carries out the effect a control chose, among those the
// source allows.
Qt::DropAction ActionOfEffect(int effect, Qt::DropActions possible) {
    // Move wins over copy and copy over link when several fit. A control that answers move and
    // copy to a source allowing only copy gets copy; one that answers only link there gets
    // IgnoreAction.
    if ((effect & DROPEFFECT_MOVE) && (possible & Qt::MoveAction)) return Qt::MoveAction;
    if ((effect & DROPEFFECT_COPY) && (possible & Qt::CopyAction)) return Qt::CopyAction;
    if ((effect & DROPEFFECT_LINK) && (possible & Qt::LinkAction)) return Qt::LinkAction;
    return Qt::IgnoreAction;
}

}  // namespace

size_t MaxTransferBytes() { return gMaxTransferBytes.load(std::memory_order_relaxed); }

void SetMaxTransferBytes(size_t limit) { gMaxTransferBytes.store(limit, std::memory_order_relaxed); }

Qt::DropActions DropActionsOf(int effects) {
    Qt::DropActions actions;
    if (effects & DROPEFFECT_COPY) actions |= Qt::CopyAction;
    if (effects & DROPEFFECT_MOVE) actions |= Qt::MoveAction;
    if (effects & DROPEFFECT_LINK) actions |= Qt::LinkAction;
    return actions;
}

int EffectsOf(Qt::DropActions actions) {
    int effects = DROPEFFECT_NONE;
    if (actions & Qt::CopyAction) effects |= DROPEFFECT_COPY;
    // TargetMoveAction is Qt's move in which the target removes the original itself; it counts as
    // a move here too.
    if (actions & (Qt::MoveAction | Qt::TargetMoveAction)) effects |= DROPEFFECT_MOVE;
    if (actions & Qt::LinkAction) effects |= DROPEFFECT_LINK;
    return effects;
}

// --- The drag adaptor ---

TDragMimeData::TDragMimeData(std::shared_ptr<TDataSource> source, QWidget* widget)
    : source_(std::move(source)), widget_(widget), guarded_(widget != nullptr) {
    if (source_) offered_ = source_->Formats();
    // Rich text goes out as HTML too (text/html), rendered like any other
    // format when a target first asks for it.
    const TClipboardFormat rtf = RegisterClipboardFormat(kRichTextFormatName);
    const TClipboardFormat html = RegisterClipboardFormat(kHtmlFormatName);
    // HTML goes directly behind rich text, so text, RTF, bitmap becomes text, RTF, HTML, bitmap.
    // The source is then asked to render HTML although its own list did not name it.
    if (Offers(rtf) && !Offers(html)) offered_.insert(std::find(offered_.begin(), offered_.end(), rtf) + 1, html);
}

TDragMimeData::~TDragMimeData() = default;

bool TDragMimeData::Offers(TClipboardFormat format) const {
    return std::find(offered_.begin(), offered_.end(), format) != offered_.end();
}

// Several formats can share a MIME type, so each type is listed once, at the place where it first
// appears. The list is empty once Alive() is false.
QStringList TDragMimeData::formats() const {
    QStringList out;
    if (!Alive()) return out;
    for (TClipboardFormat f : offered_)
        for (const QString& mime : MimeTypesOf(f))
            if (!out.contains(mime)) out.push_back(mime);
    return out;
}

bool TDragMimeData::hasFormat(const QString& mimeType) const { return formats().contains(mimeType); }

// A failed rendering is stored as an empty optional, so the source is not asked for the same
// format again.
const std::optional<std::vector<uint8_t>>& TDragMimeData::Rendered(TClipboardFormat format) const {
    auto it = rendered_.find(format);
    if (it != rendered_.end()) return it->second;
    std::optional<std::vector<uint8_t>> bytes;
    if (Alive()) {
        CallFromToolkit([&] {
            // Metafile formats are tried as a picture first; when that yields no TMetafile, the
            // source's plain bytes are used.
            if (format == CF_ENHMETAFILE || format == CF_METAFILEPICT) {
                if (const auto* metafile = dynamic_cast<const TMetafile*>(source_->RenderPicture(format))) {
                    bytes = metafile->Bytes();
                    return;
                }
            }
            bytes = source_->Render(format);
        });
    }
    return rendered_.emplace(format, std::move(bytes)).first->second;
}

// The image is made once, and a null image is kept as well. A bitmap is taken as it is, any other
// non-empty graphic is drawn onto a bitmap of its own size, and the DIB bytes serve only when the
// source answers no picture at all.
const QImage& TDragMimeData::RenderedImage() const {
    if (image_) return *image_;
    QImage image;
    if (Alive()) {
        CallFromToolkit([&] {
            if (const TGraphic* g = source_->RenderPicture(CF_BITMAP)) {
                if (const auto* bmp = dynamic_cast<const TBitmap*>(g)) {
                    image = BitmapImage(*bmp);
                } else if (!g->Empty()) {
                    TBitmap bmp(g->Width(), g->Height());
                    g->Draw(bmp.Canvas(), TRect(0, 0, bmp.Width(), bmp.Height()));
                    image = BitmapImage(bmp);
                }
                return;
            }
            if (!Offers(CF_DIB)) return;
            if (const std::optional<std::vector<uint8_t>>& dib = Rendered(CF_DIB)) {
                // A DIB that cannot be decoded leaves the image null, which retrieveData answers
                // with an invalid QVariant.
                try {
                    image = DecodeDib(dib->data(), dib->size(), false);
                } catch (const EInvalidGraphic&) {
                }
            }
        });
    }
    image_ = std::make_unique<QImage>(std::move(image));
    return *image_;
}

QVariant TDragMimeData::retrieveData(const QString& mimeType, QMetaType type) const {
    (void)type;  // the toolkit converts what is answered
    if (!source_ || !Alive()) return {};
    if (mimeType == QLatin1String("text/plain")) {
        // Unicode text comes first; the ANSI text is used only when no Unicode text is offered or
        // rendered.
        if (Offers(CF_UNICODETEXT)) {
            if (const auto& b = Rendered(CF_UNICODETEXT))
                return QString::fromStdU16String(Utf16LeUntilZero(b->data(), b->size()));
        }
        if (Offers(CF_TEXT)) {
            if (const auto& b = Rendered(CF_TEXT)) {
                const auto* s = reinterpret_cast<const char*>(b->data());
                // The text ends at the first zero byte, or at the end of the data when there is
                // none: the bytes of "abc", a zero and "xy" give "abc".
                const std::string_view ansi(s, strnlen(s, b->size()));
                return QString::fromStdU16String(MultiByteToWideChar(CP_ACP, 0, ansi).value_or(std::u16string()));
            }
        }
        return {};
    }
    if (mimeType == QLatin1String("application/x-qt-image")) {
        if (!Offers(CF_BITMAP) && !Offers(CF_DIB)) return {};
        const QImage& image = RenderedImage();
        return image.isNull() ? QVariant() : QVariant(image);
    }
    if (mimeType == QLatin1String("text/uri-list")) {
        if (!Offers(CF_HDROP)) return {};
        const auto& b = Rendered(CF_HDROP);
        if (!b) return {};
        QByteArray list;
        for (const std::string& name : NamesOfDropFiles(*b))
            list += QUrl::fromLocalFile(QString::fromStdString(name)).toEncoded() + "\r\n";
        return list;
    }
    // The first offered format with this MIME type decides; if it renders nothing, later ones are
    // not tried.
    for (TClipboardFormat f : offered_) {
        if (!MimeTypesOf(f).contains(mimeType)) continue;
        const auto& b = Rendered(f);
        if (!b) return {};
        const QByteArray bytes(reinterpret_cast<const char*>(b->data()), static_cast<qsizetype>(b->size()));
        // text/html is the HTML itself, as on the clipboard: no block header.
        if (f == RegisterClipboardFormat(kHtmlFormatName)) return HtmlOfBlock(bytes);
        return bytes;
    }
    return {};
}

void TDragMimeData::Continue() const {
    if (source_ && Alive()) CallFromToolkit([&] { source_->DragContinues(); });
}

// --- Drag out ---

int ExecDrag(const TDragRequest& request) {
    if (!request.Data) return DROPEFFECT_NONE;
    // The hook comes before the toolkit is required, so a drag can be played through without one.
    // It runs from a copy, so it may install another hook meanwhile.
    if (const TDragLoopHook hook = DragLoopHook()) return hook(request);
    const Qt::DropActions allowed = DropActionsOf(request.AllowedEffects);
    if (!allowed) return DROPEFFECT_NONE;
    Application().RequireToolkit();
    QWidget* widget = request.Source ? WidgetOf(*request.Source) : nullptr;
    // The toolkit deletes the drag once it ends.
    auto* drag = new QDrag(widget ? static_cast<QObject*>(widget) : QCoreApplication::instance());
    auto* mime = new TDragMimeData(request.Data, widget);
    // The drag takes ownership of the mime data, which shares ownership of the source, so neither
    // is deleted here.
    drag->setMimeData(mime);
    QTimer ticker;
    // Steps the source about 20 times a second, even while the pointer rests. The timer fires
    // inside the loop that exec runs and ends with this function.
    ticker.setInterval(50);
    // The control may go while the loop runs (and the drag and its data
    // with it): the steps reach its source only while it lives.
    QObject::connect(&ticker, &QTimer::timeout, [data = QPointer<TDragMimeData>(mime)] {
        if (data && (QGuiApplication::mouseButtons() & Qt::LeftButton)) data->Continue();
    });
    ticker.start();
    const Qt::DropAction preferred = (allowed & Qt::MoveAction) ? Qt::MoveAction : Qt::CopyAction;
    const Qt::DropAction done = drag->exec(allowed, preferred);
    // A cancelled drag gives DROPEFFECT_NONE, and the mask keeps out effects the caller did not
    // allow.
    return EffectsOf(done) & request.AllowedEffects;
}

void SetDragLoopHook(TDragLoopHook hook) { DragLoopHook() = std::move(hook); }

int StartDragDistance() {
    Application().RequireToolkit();
    return QGuiApplication::styleHints()->startDragDistance();
}

// --- Drop in ---

QWidget* DropWidgetOf(const TControlPrivate& d) {
    // Qt delivers a scroll area's drag events to its viewport, so that is the widget that must
    // accept drops. Without a widget the result is null, which the callers check.
    if (auto* area = qobject_cast<QAbstractScrollArea*>(d.widget.data())) return area->viewport();
    return d.widget.data();
}

void TWinControl::SetAcceptDrops(bool accept) {
    if (QWidget* w = DropWidgetOf(Private())) w->setAcceptDrops(accept);
}

bool TWinControl::AcceptDrops() const {
    const QWidget* w = DropWidgetOf(Private());
    return w && w->acceptDrops();
}

bool DeliverDragEvent(TWinControl& control, TControlPrivate& d, QEvent* event) {
    const QEvent::Type type = event->type();
    const QPointer<QWidget> alive = d.widget;
    // A leave event is not a QDropEvent, so it must be handled before the cast below.
    if (type == QEvent::DragLeave) {
        CallFromToolkit([&] { control.DragLeave(); });
        // The control's hook may destroy the widget; d is touched afterwards only while the widget
        // still exists.
        if (alive) {
            d.dragData.reset();
            d.dragMime = nullptr;
        }
        return true;
    }
    // Enter and move events are drop events too.
    auto* de = static_cast<QDropEvent*>(event);
    const QPoint p = de->position().toPoint();
    const int keys = KeyStateOf(de->buttons(), de->modifiers());
    const Qt::DropActions possible = de->possibleActions();
    const int allowed = EffectsOf(possible);
    const QMimeData* mime = de->mimeData();
    // Moves reuse the data object built on entering; a new one is made only when none is held or
    // the event brings other mime data.
    if (type == QEvent::DragEnter || !d.dragData || d.dragMime.data() != mime) {
        d.dragData = DataObjectOver(mime);
        d.dragMime = mime;
    }
    const std::shared_ptr<TDataObject> data = d.dragData;  // alive through the hooks
    int effect = DROPEFFECT_NONE;
    CallFromToolkit([&] {
        if (type == QEvent::DragEnter) effect = control.DragEnter(*data, keys, p.x(), p.y(), allowed);
        else if (type == QEvent::DragMove) effect = control.DragOver(keys, p.x(), p.y(), allowed);
        else effect = control.Drop(*data, keys, p.x(), p.y(), allowed);
    });
    // Qt sends no leave event after a drop, so the data is let go here; after an enter or a move
    // it is kept.
    if (type == QEvent::Drop && alive) {
        d.dragData.reset();
        d.dragMime = nullptr;
    }
    const Qt::DropAction action = ActionOfEffect(effect, possible);
    if (action == Qt::IgnoreAction) {
        de->ignore();
    } else {
        de->setDropAction(action);
        de->accept();
    }
    // A refused drop counts as handled too; the refusal itself is told by ignore() on the event.
    return true;
}

}  // namespace platform
