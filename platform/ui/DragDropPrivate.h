// Inside of data exchange: the table between engine formats and the
// toolkit's MIME types, the reader over toolkit data, the drag adaptor and
// the delivery of drag events to controls. Included only by the platform's
// own source files.
#pragma once

#include <QMimeData>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/DragDrop.h"

class QEvent;
class QImage;
class QWidget;

namespace platform {

struct TControlPrivate;

// The toolkit's name for a registered format (the form its Windows
// clipboard maps to native formats of that name); empty for others.
QString WindowsMimeOf(TClipboardFormat format);
QString WindowsMimeOf(const char* name);

// Writes one format into data as the table says. Raises Exception for a
// format the table has no place for, EInvalidGraphic for a picture format
// whose bytes do not decode.
void PutFormat(QMimeData& data, TClipboardFormat format, const std::vector<uint8_t>& bytes);
// Writes a picture: a metafile as its bytes, anything else as image data.
void PutGraphic(QMimeData& data, const TGraphic& graphic);
// The MIME types a format is written as, in order (empty when none).
QStringList MimeTypesOf(TClipboardFormat format);

// UTF-16LE bytes up to the first 16-bit zero; an odd last byte is dropped.
std::u16string Utf16LeUntilZero(const uint8_t* data, size_t size);
// The names of a DROPFILES block (wide or 8-bit names).
std::vector<std::string> NamesOfDropFiles(const std::vector<uint8_t>& block);
// The HTML text inside a Windows "HTML Format" block; the bytes as they are
// when they are no such block.
QByteArray HtmlOfBlock(const QByteArray& bytes);

// Reads engine formats from data; data may go away (then nothing is there).
std::unique_ptr<TDataObject> DataObjectOver(const QMimeData* data);

// The data of a drag begun here: renders a format from the source when the
// toolkit first asks for one of its MIME types, and keeps it. Renders
// nothing once the widget it was made for is gone.
class TDragMimeData : public QMimeData {
public:
    TDragMimeData(std::shared_ptr<TDataSource> source, QWidget* widget);
    ~TDragMimeData() override;

    QStringList formats() const override;
    bool hasFormat(const QString& mimeType) const override;
    TDataSource* Source() const { return source_.get(); }
    // One step of the drag loop with the button held: the source hears of
    // it while its control lives.
    void Continue() const;

protected:
    QVariant retrieveData(const QString& mimeType, QMetaType type) const override;

private:
    bool Offers(TClipboardFormat format) const;
    // The bytes of a stream format, rendered on the first request.
    const std::optional<std::vector<uint8_t>>& Rendered(TClipboardFormat format) const;
    // The picture as an image, rendered on the first request.
    const QImage& RenderedImage() const;
    bool Alive() const { return !guarded_ || widget_; }

    std::shared_ptr<TDataSource> source_;
    std::vector<TClipboardFormat> offered_;
    QPointer<QWidget> widget_;
    bool guarded_ = false;
    mutable std::map<TClipboardFormat, std::optional<std::vector<uint8_t>>> rendered_;
    mutable std::unique_ptr<QImage> image_;
};

// Widget that receives drops for a control: the viewport of a scrolling
// control, else its widget.
QWidget* DropWidgetOf(const TControlPrivate& d);

// Hands a drag event to the control's drop hooks (called by the event
// bridge). Answers true: the event is the control's.
bool DeliverDragEvent(TWinControl& control, TControlPrivate& d, QEvent* event);

// Drop effects and toolkit actions.
Qt::DropActions DropActionsOf(int effects);
int EffectsOf(Qt::DropActions actions);

}  // namespace platform
