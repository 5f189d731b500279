// The report-like document of the writer, DVF, typing and reformat
// benchmarks: paragraphs of
// three runs in three text styles, every fifth paragraph in a Unicode style
// (Cyrillic, CJK and the euro sign), a list marker every tenth (restarting
// every fiftieth) and a 16 x 16 chart every thousandth.
#pragma once

#include <QFont>
#include <QString>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

#include <functional>
#include <memory>
#include <string>

#include "platform/gfx/Graphics.h"
#include "richtext/model/CDVData.h"
#include "richtext/model/DVMarker.h"
#include "richtext/model/DVStyle.h"
#include "richtext/model/DVUni.h"

namespace benchdoc {

inline const char* const kReportRuns[3] = {"Resultado del factor ", "carga mental", " por encima del percentil 75."};
inline const char16_t* const kReportUnicode = u"\u0420\u0435\u0437\u0443\u043B\u044C\u0442\u0430\u0442 \u8ABF\u67FB \u20AC";

// Text style 3 holds Unicode; one decimal list.
inline void SetUpReportSheet(richtext::TDVStyle& style) {
    style.TextStyles().Items(3).Unicode = true;
    richtext::TDVListLevel& lvl = style.ListStyles().Add().Levels.Add();
    lvl.ListType = richtext::TDVListType::dvlstDecimal;
    lvl.FormatString = "%0:s.";
}

// Four text styles in the font at 10 pt, 1 bold and 2 italic, over the
// sheet above.
inline void SetUpReportStyles(richtext::TDVStyle& style, const char* font) {
    while (style.TextStyles().Count() < 4) style.TextStyles().Add();
    for (int i = 0; i < 4; ++i) {
        richtext::TFontInfo& f = style.TextStyles().Items(i);
        f.FontName = font;
        f.Size = 10;
    }
    style.TextStyles().Items(1).Style = platform::fsBold;
    style.TextStyles().Items(2).Style = platform::fsItalic;
    SetUpReportSheet(style);
}

// afterRuns(i), when given, runs after the three runs of paragraph i.
inline void BuildReport(richtext::TCustomDVData& doc, int paragraphs,
                        const std::function<void(int)>& afterRuns = {}) {
    using namespace richtext;
    const std::string unicode = CopyWideStringToBytes(kReportUnicode);
    for (int i = 0; i < paragraphs; ++i) {
        if (i % 1000 == 999) {
            doc.AddPicture("chart", std::make_unique<platform::TBitmap>(16, 16), 0, 0);
            continue;
        }
        if (i % 10 == 0) {
            auto m = std::make_unique<TDVMarkerItemInfo>(&doc, 0, 0, 1, i % 50 == 0);
            m->ParaNo = 0;
            doc.AddItem("", std::move(m));
        }
        if (i % 5 == 4) {
            doc.AddTextItem(unicode, 3, {}, i % 10 == 0 ? -1 : 0);
            continue;
        }
        doc.AddTextItem(kReportRuns[0], 0, {}, i % 10 == 0 ? -1 : 0);
        doc.AddTextItem(kReportRuns[1], 1, {}, -1);
        doc.AddTextItem(kReportRuns[2], 2, {}, -1);
        if (afterRuns) afterRuns(i);
    }
}

// The same paragraphs in the toolkit's text document, the peers' input:
// the runs in normal, bold and italic, the Unicode paragraphs as they are.
inline void BuildQtReport(QTextDocument& doc, int paragraphs) {
    QTextCursor cursor(&doc);
    QTextCharFormat normal, bold, italic;
    bold.setFontWeight(QFont::Bold);
    italic.setFontItalic(true);
    const QString unicode = QString::fromUtf16(kReportUnicode);
    for (int i = 0; i < paragraphs; ++i) {
        if (i > 0) cursor.insertBlock();
        if (i % 5 == 4) {
            cursor.insertText(unicode, normal);
            continue;
        }
        cursor.insertText(QString::fromUtf8(kReportRuns[0]), normal);
        cursor.insertText(QString::fromUtf8(kReportRuns[1]), bold);
        cursor.insertText(QString::fromUtf8(kReportRuns[2]), italic);
    }
}

// The toolkit's peer of a report in the font at 10 pt, no margin, laid out
// at the width.
inline void SetUpQtReport(QTextDocument& doc, int paragraphs, const char* font, int width) {
    QFont f(QString::fromUtf8(font));
    f.setPointSize(10);
    doc.setDefaultFont(f);
    doc.setDocumentMargin(0);
    BuildQtReport(doc, paragraphs);
    doc.setTextWidth(width);
}

}  // namespace benchdoc
