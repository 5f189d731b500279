// An editor on a shown offscreen form for the clipboard and drop tests,
// and the clipboard filled as another program fills it (MIME entries).
#pragma once

#include <QByteArray>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QString>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "EditorOnForm.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/CodePage.h"
#include "richtext/view/LinearPositions.h"

namespace cliptest {

using Entries = std::vector<std::pair<std::string, std::vector<uint8_t>>>;

inline std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// The MIME type a registered format travels as.
inline std::string WinMime(const std::string& name) {
    return "application/x-qt-windows-mime;value=\"" + name + "\"";
}

// A "DocView Format" block: the 4-byte length, then the DVF.
inline std::vector<uint8_t> DVFBlock(const std::string& dvf, int64_t claimed = -1) {
    const auto n = static_cast<uint32_t>(claimed < 0 ? dvf.size() : claimed);
    std::vector<uint8_t> out = {static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n >> 16),
                                static_cast<uint8_t>(n >> 24)};
    out.insert(out.end(), dvf.begin(), dvf.end());
    return out;
}

// Replaces what the clipboard holds.
inline void SetClipboard(const Entries& entries) {
    auto* mime = new QMimeData;
    for (const auto& [type, bytes] : entries)
        mime->setData(QString::fromStdString(type),
                      QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())));
    QGuiApplication::clipboard()->setMimeData(mime);
    editortest::SettleEvents();
}

// Text styles 0 and 1 are 8-bit Arial (code page 1252), 2 is Unicode.
struct ClipEditor : editortest::EditorOnForm {
    explicit ClipEditor(const std::vector<std::string>& paragraphs, int height = 300) {
        while (style.TextStyles().Count() < 3) style.TextStyles().Add();
        for (int i = 0; i < 3; ++i) {
            richtext::TFontInfo& f = style.TextStyles().Items(i);
            f.FontName = "Arial";
            f.Size = 10;
            f.Unicode = i == 2;
        }
        if (style.ParaStyles().Count() < 1) style.ParaStyles().Add();
        MakeEditor(400, height);
        for (const std::string& p : paragraphs) ed->AddStyledText(p, 0, 0);
        form.Show();
        ed->Format();
        ed->SetFocus();
        editortest::SettleEvents();
        if (D().ItemListCount() > 0) D().SetCaretAt(0, 1);
    }
    std::string DVF() {
        platform::TMemoryStream s;
        ed->WriteDVF(s, false);
        return s.AsString();
    }
    std::string SelectionDVF() {
        platform::TMemoryStream s;
        ed->WriteDVF(s, true);
        return s.AsString();
    }
    // The document's text, paragraphs separated by "\n".
    std::string Text() {
        std::string s = platform::Utf16ToUtf8(richtext::GetLinearTextRange(*ed, 0, -1));
        for (char& c : s)
            if (c == '\r') c = '\n';
        return s;
    }
    std::string Selected() {
        int64_t start = 0, length = 0;
        richtext::GetLinearSelection(*ed, start, length);
        if (length < 0) {
            start += length;
            length = -length;
        }
        return platform::Utf16ToUtf8(richtext::GetLinearTextRange(*ed, start, length));
    }
    int UndoCount() { return D().UndoList().Count(); }
    int RedoCount() { return D().RedoList().Count(); }
    int StyleCount() { return style.TextStyles().Count() + style.ParaStyles().Count(); }
    // Selects [from, to) of the text by linear positions.
    void Select(int64_t from, int64_t to) { richtext::SetLinearSelection(*ed, from, to - from); }
    void CaretAt(int64_t at) { richtext::SetLinearSelection(*ed, at, 0); }
};

}  // namespace cliptest
