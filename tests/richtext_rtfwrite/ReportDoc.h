// A document made the way the workbench's report is made: headings with
// accents, multi-line paragraphs, the chart picture, a numbered list that
// restarts, a bulleted list, named and unnamed checkpoints, a hyperlink,
// Cyrillic, Greek and CJK paragraphs and an emoji.
#pragma once

#include <memory>

#include "RtfWriteDocs.h"
#include "richtext/model/DVItemGraphic.h"

namespace rtfwrite {

// Text styles: 0 normal, 1 heading (bold, 14, blue), 2 italic, 3 link,
// 4 Cyrillic (8-bit, charset 204), 5 Greek (8-bit, charset 161),
// 6 Unicode (Japanese charset), 7 Unicode (default charset).
// Lists: 0 decimal "%0:s.", 1 a bullet.
inline void SetUpReportStyle(TDVStyle& style) {
    style.DefCodePage = 1252;
    while (style.TextStyles().Count() < 8) style.TextStyles().Add();
    TFontInfo& heading = style.TextStyles().Items(1);
    heading.Style = platform::TFontStyles(platform::fsBold);
    heading.Size = 14;
    heading.Color = 0xFF0000;
    heading.Jump = false;
    TFontInfo& italic = style.TextStyles().Items(2);
    italic.Style = platform::TFontStyles(platform::fsItalic);
    italic.FontName = "Times New Roman";
    italic.Color = 0x008000;
    italic.Jump = false;
    TFontInfo& link = style.TextStyles().Items(3);
    link.Style = platform::TFontStyles(platform::fsUnderline);
    link.Color = 0x0000FF;
    link.Jump = true;
    style.TextStyles().Items(4).Charset = 204;
    style.TextStyles().Items(5).Charset = 161;
    style.TextStyles().Items(6).Charset = 128;
    style.TextStyles().Items(6).FontName = "MS Mincho";
    style.TextStyles().Items(6).Unicode = true;
    style.TextStyles().Items(7).Unicode = true;
    for (int i = 4; i < 8; ++i) {
        style.TextStyles().Items(i).Jump = false;
        style.TextStyles().Items(i).Style = platform::TFontStyles();
        style.TextStyles().Items(i).Color = platform::clWindowText;
    }

    TDVListLevel& numbered = style.ListStyles().Add().Levels.Add();
    numbered.ListType = TDVListType::dvlstDecimal;
    numbered.FormatString = "%0:s.";
    numbered.LeftIndent = 24;
    TDVListLevel& bullet = style.ListStyles().Add().Levels.Add();
    bullet.ListType = TDVListType::dvlstBullet;
    bullet.FormatString = "\xB7";
    bullet.Font().Name = "Symbol";
    bullet.Font().Charset = 2;
    bullet.LeftIndent = 24;
}

// One paragraph of 8-bit text in a style whose charset is not the default:
// the UTF-8 text converted to the style's page.
inline void AddCharsetText(TCustomDVData& doc, const std::u16string& text, int32_t styleNo) {
    doc.AddTextItem(ConvertFromUnicodeText(doc.GetStyleCodePage(styleNo), CopyWideStringToBytes(text)), styleNo, {},
                    0);
}

inline void AddListItem(TCustomDVData& doc, int32_t listNo, bool reset, const std::string& text) {
    InsertMarker(doc, listNo, 0, reset, 1);
    doc.AddTextItem(text, 0, {}, -1);
}

inline void BuildReport(TCustomDVData& doc) {
    doc.AddCheckpoint("inicio", false, {});
    doc.AddTextItem("Informe de evaluaci\xF3n psicosocial", 1, {}, 0);
    doc.AddMultilineTextA("Este informe resume las respuestas de la muestra.\r\n"
                          "Cada factor se compara con los valores de referencia.",
                          0, 0, 0);
    doc.AddTextItem("Perfil valorativo", 1, {}, 0);
    auto chart = std::make_unique<platform::TBitmap>(60, 40);
    chart->Canvas().Brush().Color = 0x00C0FF;
    chart->Canvas().FillRect(platform::TRect(0, 0, 60, 40));
    doc.AddPicture("chart", std::move(chart), 0, 0);
    doc.AddCheckpoint("", false, {});
    doc.AddTextItem("Factores con riesgo elevado", 1, {}, 0);
    AddListItem(doc, 0, false, "Carga mental");
    AddListItem(doc, 0, false, "Autonom\xED" "a temporal");
    AddListItem(doc, 0, true, "Participaci\xF3n y supervisi\xF3n");
    AddListItem(doc, 0, false, "Inter\xE9" "s por el trabajador");
    doc.AddTextItem("Recomendaciones", 1, {}, 0);
    AddListItem(doc, 1, false, "Revisar el contenido del trabajo");
    AddListItem(doc, 1, false, "Mejorar la comunicaci\xF3n");
    doc.AddTextItem("M\xE1" "s informaci\xF3n en ", 2, {}, 0);
    doc.AddTextItem("la p\xE1gina del m\xE9todo", 3, TDVTag::FromString("https://example.org/quorva?a=1&b=\"2\""), -1);
    doc.AddCheckpoint("", false, {});
    AddCharsetText(doc, u"\u0420\u0435\u0437\u0443\u043B\u044C\u0442\u0430\u0442\u044B \u043E\u043F\u0440\u043E\u0441\u0430", 4);
    AddCharsetText(doc, u"\u0391\u03C0\u03BF\u03C4\u03B5\u03BB\u03AD\u03C3\u03BC\u03B1\u03C4\u03B1 \u03AD\u03C1\u03B5\u03C5\u03BD\u03B1\u03C2", 5);
    doc.AddTextItem(CopyWideStringToBytes(u"\u8ABF\u67FB\u7D50\u679C"), 6, {}, 0);
    doc.AddTextItem(CopyWideStringToBytes(u"Fin del informe \U0001F600"), 7, {}, 0);
}

}  // namespace rtfwrite
