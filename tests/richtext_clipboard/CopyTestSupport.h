// A view on a shown form whose selection the tests copy or drag, and what
// the clipboard holds afterwards, read back as another program would.
//
// Text styles: 0 plain, 1 a hyperlink, 2 a heading (those of the view
// tests), 3 bold, 4 italic red. The document: item 0 "Hello world" (style
// 0), item 1 " strong" (style 3, same paragraph), item 2 a 30 x 20 bitmap
// alone in its paragraph, item 3 "Last line" (style 4).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include "DocViewTestSupport.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/CodePage.h"
#include "platform/ui/Clipbrd.h"
#include "platform/ui/DragDrop.h"
#include "platform/ui/UiTesting.h"
#include "richtext/model/DVClasses.h"
#include "richtext/model/DVItemGraphic.h"

namespace copytest {

using namespace docviewtest;
using platform::TClipboardFormat;

inline TClipboardFormat FmtDVF() { return DVClipboardFormatDVF(); }
inline TClipboardFormat FmtRTF() { return DVClipboardFormatRTF(); }
inline TClipboardFormat FmtHTML() { return DVClipboardFormatHTML(); }

// A bitmap of one colour.
inline std::unique_ptr<platform::TBitmap> Solid(int w, int h, platform::TColor color) {
    auto b = std::make_unique<platform::TBitmap>(w, h);
    b->Canvas().Brush().Style = platform::TBrushStyle::bsSolid;
    b->Canvas().Brush().Color = color;
    b->Canvas().FillRect(platform::TRect(0, 0, w, h));
    return b;
}

// An enhanced metafile that is only its header, framed w x h hundredths of
// a millimetre.
inline std::unique_ptr<platform::TMetafile> HeaderOnlyEmf(int32_t w, int32_t h) {
    std::vector<uint8_t> b(88, 0);
    auto put = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
    };
    put(0, 1);  // EMR_HEADER
    put(4, 88);
    put(32, static_cast<uint32_t>(w));
    put(36, static_cast<uint32_t>(h));
    put(40, 0x464D4520u);  // " EMF"
    platform::TMemoryStream ms(b);
    auto mf = std::make_unique<platform::TMetafile>();
    mf->LoadFromStream(ms);
    return mf;
}

struct CopyForm : ViewForm {
    int copies = 0;
    CopyForm() : ViewForm(400, 300) {
        RegisterStandardItemTypes();  // as the programs do at start: pictures are read back
        TFontInfo& bold = style.TextStyles().Add();
        bold.FontName = "Arial";
        bold.Size = 10;
        bold.Style = platform::fsBold;
        TFontInfo& italic = style.TextStyles().Add();
        italic.FontName = "Arial";
        italic.Size = 10;
        italic.Style = platform::fsItalic;
        italic.Color = 0x0000FF;  // red
        view->AddStyledText("Hello world", 0, 0);
        view->AddStyledText(" strong", 3, -1);
        view->AddPicture("pic", Solid(30, 20, platform::clRed), 0, 0);
        view->AddStyledText("Last line", 4, 0);
        Show();
        view->Format();
        Pump();
    }
    // Ctrl+C typed into the view.
    void CtrlC() {
        view->SetFocus();
        platform::SendToolkitKey(*view, 'C', std::string(1, '\x03'), platform::ssCtrl);
        Pump();
    }
};

// The clipboard's formats (empty when it holds nothing).
inline std::set<TClipboardFormat> ClipFormats() {
    std::set<TClipboardFormat> out;
    if (auto data = platform::ClipboardData())
        for (TClipboardFormat f : data->Formats()) out.insert(f);
    return out;
}

// The MIME types other programs see on the clipboard.
inline std::set<std::string> ClipMimeTypes() {
    std::set<std::string> out;
    if (const QMimeData* d = QGuiApplication::clipboard()->mimeData())
        for (const QString& f : d->formats()) out.insert(f.toStdString());
    return out;
}
inline std::string WindowsMime(const char* name) {
    return std::string("application/x-qt-windows-mime;value=\"") + name + "\"";
}
// The clipboard's text/html.
inline std::string ClipHtml() {
    const QMimeData* d = QGuiApplication::clipboard()->mimeData();
    return d != nullptr ? d->html().toStdString() : std::string();
}

inline std::optional<std::vector<uint8_t>> ClipBytes(TClipboardFormat format) {
    auto data = platform::ClipboardData();
    if (!data) return std::nullopt;
    return data->Bytes(format);
}

inline std::string AsString(const std::vector<uint8_t>& b) { return std::string(b.begin(), b.end()); }

// CF_UNICODETEXT as UTF-8, without its terminating zero.
inline std::string ClipText() {
    auto b = ClipBytes(platform::CF_UNICODETEXT);
    if (!b) return "<none>";
    std::u16string t;
    for (size_t i = 0; i + 1 < b->size(); i += 2) t += static_cast<char16_t>((*b)[i] | ((*b)[i + 1] << 8));
    while (!t.empty() && t.back() == 0) t.pop_back();
    return platform::Utf16ToUtf8(t);
}

// The little-endian length a "DocView Format" block starts with.
inline uint32_t BlockLength(const std::vector<uint8_t>& block) {
    if (block.size() < 4) return 0;
    return block[0] | (block[1] << 8) | (block[2] << 16) | (uint32_t{block[3]} << 24);
}

// A document over the sheet that reads the DVF of a block (its length
// respected); empty item list when it cannot.
struct ReadBack {
    TDVRootData doc;
    explicit ReadBack(TDVStyle& style) { doc.Style = &style; }
    ~ReadBack() { doc.Clear(); }
    bool Read(const std::vector<uint8_t>& block) {
        if (block.size() < 4 || BlockLength(block) + 4 > block.size()) return false;
        platform::TMemoryStream ms(std::vector<uint8_t>(block.begin() + 4, block.begin() + 4 + BlockLength(block)));
        return doc.InsertDVF(ms, 0, nullptr, nullptr, nullptr, false);
    }
    // Every text item's text, item by item ("|" between).
    std::string Texts() {
        std::string s;
        for (int i = 0; i < doc.ItemListCount(); ++i) {
            if (!s.empty()) s += "|";
            s += doc.GetItem(i)->StyleNo >= 0 ? doc.ItemTextAnsi(i) : "#" + std::to_string(doc.GetItem(i)->StyleNo);
        }
        return s;
    }
};

inline int Count(const std::string& s, const std::string& what) {
    int n = 0;
    for (size_t p = s.find(what); p != std::string::npos; p = s.find(what, p + what.size())) ++n;
    return n;
}

}  // namespace copytest
