// Characters in the RTF written: 8-bit text as \'hh in its style's font and
// charset, Unicode text as "\u" with or without a fallback in the style's
// page; what is written reads back as the same text.
#include <gtest/gtest.h>

#include "RtfWriteDocs.h"
#include "richtext/model/DVLabelItem.h"

using namespace rtfwrite;

namespace {

struct Row {
    const char* name;
    uint8_t charset;
    bool unicode;              // the item holds UTF-16
    std::u16string text;       // the item's text
    bool duplicate;            // dvrtfDuplicateUnicode
    std::string expected;      // written right after the style's words
    std::string fontEntry;     // a font table entry that must be there ("" to skip)
};

}  // namespace

TEST(RtfCharacters, ByCharsetAndOption) {
    const Row rows[] = {
        {"e acute 8-bit", 0, false, u"\u00E9", false, "\\'e9", "{\\f1\\fnil\\fcharset0 Arial;}"},
        {"Cyrillic 8-bit", 204, false, u"\u0416", false, "\\'c6", "{\\f1\\fnil\\fcharset204 Arial;}"},
        {"Greek 8-bit", 161, false, u"\u03A9", false, "\\'d9", "{\\f1\\fnil\\fcharset161 Arial;}"},
        {"euro with fallback", 0, true, u"\u20AC", true, "\\u8364 \\'80", ""},
        {"euro without", 0, true, u"\u20AC", false, "\\u8364 ", ""},
        {"CJK in 1252", 0, true, u"\u4E2D", true, "\\u20013 ?", ""},
        {"emoji", 0, true, u"\U0001F600", true, "\\u-10179 ?\\u-8704 ?", ""},
        {"Shift-JIS", 128, true, u"\u65E5", true, "\\uc2\\u26085 \\'93\\'fa\\uc1 ", "\\fcharset128 "},
        // Second bytes 0x5C, 0x7B and 0x7D (ソ, 表, 能, ボ, マ; 本 of 日本語):
        // every byte of a two-byte character as \'hh, never "\\", "\{", "\}".
        {"Shift-JIS 8-bit, backslash and brace second bytes", 128, false, u"\u30BD\u8868\u80FD\u30DC\u30DEa{\\}\u65E5\u672C\u8A9E",
         false,
         "\\'83\\'5c\\'95\\'5c\\'94\\'5c\\'83\\'7b\\'83\\'7da\\{\\\\\\}\\'93\\'fa\\'96\\'7b\\'8c\\'ea",
         "\\fcharset128 "},
        {"Shift-JIS fallback, backslash second byte", 128, true, u"\u30BD\u672C", true,
         "\\uc2\\u12477 \\'83\\'5c\\uc1 \\uc2\\u26412 \\'96\\'7b\\uc1 ", ""},
        {"GBK 8-bit, backslash and brace second bytes", 134, false, u"\u8AA0\u8ABF", false,
         "\\'d5\\'5c\\'d5\\'7b", "\\fcharset134 "},
        {"Big5 8-bit, backslash second byte", 136, false, u"\u8A31\u529F", false, "\\'b3\\'5c\\'a5\\'5c",
         "\\fcharset136 "},
        {"braces", 0, false, u"{a}\\", false, "\\{a\\}\\\\", ""},
    };
    for (const Row& r : rows) {
        TFixedWriterSettings settings;
        TDVStyle style;
        style.DefCodePage = 1252;
        TFontInfo& f = style.TextStyles().Items(1);
        f.Charset = r.charset;
        f.Unicode = r.unicode;
        TWriterDoc doc;
        doc.Style = &style;
        doc.RTFOptions = r.duplicate ? uint32_t{dvrtfDuplicateUnicode} : 0u;
        const std::string utf16 = CopyWideStringToBytes(r.text);
        if (r.unicode) {
            doc.AddTextItem(utf16, 1, {}, 0);
        } else {
            const unsigned cp = doc.GetStyleCodePage(1);
            doc.AddTextItem(ConvertFromUnicodeText(cp, utf16), 1, {}, 0);
        }
        ASSERT_EQ(doc.ItemListCount(), 1) << r.name;
        EXPECT_EQ((doc.GetItem(0)->ItemOptions & dvioUnicodeText) != 0, r.unicode) << r.name;
        const std::string rtf = WriteRtf(doc);
        const size_t words = rtf.rfind("\\fs20");
        ASSERT_NE(words, std::string::npos) << r.name;
        EXPECT_EQ(rtf.substr(rtf.find(' ', words) + 1, r.expected.size()), r.expected) << r.name << "\n" << rtf;
        if (!r.fontEntry.empty()) {
            EXPECT_NE(rtf.find(r.fontEntry), std::string::npos) << r.name << "\n" << rtf;
        }
        TReadBack back(rtf);
        ASSERT_EQ(back.code, rtf_err_OK) << r.name;
        EXPECT_EQ(back.Paragraphs(), std::vector<std::u16string>{r.text}) << r.name << "\n" << rtf;
    }
}

// A label's text is escaped as text of the label's style: in a double-byte
// page every byte of a two-byte character as \'hh. The label follows text
// of its style, so that it reads back in that style's charset.
TEST(RtfCharacters, LabelTextByItsStylesCharset) {
    struct LabelRow {
        const char* name;
        uint8_t charset;
        std::u16string text;
        std::string expected;
    };
    const LabelRow rows[] = {
        {"Shift-JIS, backslash and brace second bytes", 128, u"\u30BD\u30DC\u30DEa{\\}\u672C",
         "\\'83\\'5c\\'83\\'7b\\'83\\'7da\\{\\\\\\}\\'96\\'7b"},
        {"Big5, backslash second byte", 136, u"\u8A31", "\\'b3\\'5c"},
        {"Western", 0, u"\u00E9{}", "\\'e9\\{\\}"},
    };
    for (const LabelRow& r : rows) {
        TFixedWriterSettings settings;
        TDVStyle style;
        style.DefCodePage = 1252;
        style.TextStyles().Items(1).Charset = r.charset;
        TWriterDoc doc;
        doc.Style = &style;
        doc.AddTextItem("x", 1, {}, 0);
        const std::string bytes = ConvertFromUnicodeText(doc.GetStyleCodePage(1), CopyWideStringToBytes(r.text));
        auto label = std::make_unique<TDVLabelItemInfo>(&doc, bytes, 1);
        label->ParaNo = -1;  // on the line of the text
        doc.AddItem("", std::move(label));
        const std::string rtf = WriteRtf(doc);
        EXPECT_NE(rtf.find("x" + r.expected + "\\par"), std::string::npos) << r.name << "\n" << rtf;
        TReadBack back(rtf);
        ASSERT_EQ(back.code, rtf_err_OK) << r.name;
        EXPECT_EQ(back.Paragraphs(), std::vector<std::u16string>{u"x" + r.text}) << r.name << "\n" << rtf;
    }
}

// Files written before escaped the second byte of a two-byte character as
// "\\", "\{" or "\}": they read as the same characters as the \'hh form.
TEST(RtfCharacters, DoubleByteSecondBytesReadInBothForms) {
    const std::string head = "{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0\\fnil\\fcharset128 MS Mincho;}}\\f0 ";
    for (const std::string body : {"\\'83\\\\\\'95\\\\\\'83\\{\\'83\\}\\'93\\'fa\\'96\\{\\'8c\\'ea",
                                   "\\'83\\'5c\\'95\\'5c\\'83\\'7b\\'83\\'7d\\'93\\'fa\\'96\\'7b\\'8c\\'ea",
                                   "\\uc2\\u12477 \\'83\\\\\\u34920 \\'95\\'5c\\u12508 \\'83\\{\\u12510 \\'83\\}"
                                   "\\u26085 \\'93\\'fa\\u26412 \\'96\\'7b\\u35486 \\'8c\\'ea"}) {
        TReadBack back(head + body + "}");
        ASSERT_EQ(back.code, rtf_err_OK) << body;
        EXPECT_EQ(back.Paragraphs(), std::vector<std::u16string>{u"\u30BD\u8868\u30DC\u30DE\u65E5\u672C\u8A9E"}) << body;
    }
}

TEST(RtfCharacters, LoneSurrogatesAndNulsStillParse) {
    TFixedWriterSettings settings;
    TDVStyle style;
    style.TextStyles().Items(1).Unicode = true;
    TWriterDoc doc;
    doc.Style = &style;
    for (uint32_t options : {0u, uint32_t{dvrtfDuplicateUnicode}}) {
        doc.Clear();
        doc.RTFOptions = options;
        doc.AddTextItem(CopyWideStringToBytes(std::u16string(u"a\xD800" u"b") + u'\0' + u"c\xDC00"), 1, {}, 0);
        doc.AddTextItem(std::string("x\0y", 3), 0, {}, 0);
        const std::string rtf = WriteRtf(doc);
        EXPECT_EQ(rtf.find("\\u0 "), std::string::npos);
        EXPECT_EQ(rtf.find("\\'00"), std::string::npos);
        TReadBack back(rtf);
        ASSERT_EQ(back.code, rtf_err_OK) << rtf;
        const std::vector<std::u16string> paras = back.Paragraphs();
        ASSERT_EQ(paras.size(), 2u) << rtf;
        EXPECT_EQ(paras[1], u"xy");
        EXPECT_EQ(paras[0].front(), u'a');
        EXPECT_NE(paras[0].find(u'b'), std::u16string::npos);
    }
}

TEST(RtfCharacters, HeaderFooterAndPageSetUp) {
    TFixedWriterSettings settings;
    TDVStyle style;
    style.TextStyles().Items(1).Unicode = true;
    TWriterDoc doc;
    doc.Style = &style;
    doc.AddTextItem("body", 0, {}, 0);
    TWriterDoc header;
    header.Style = &style;
    header.AddTextItem(CopyWideStringToBytes(u"\u20AC head"), 1, {}, 0);
    TWriterDoc footer;
    footer.Style = &style;
    footer.AddTextItem("foot", 0, {}, 0);

    doc.RTFOptions = dvrtfSaveHeaderFooter | dvrtfSaveDocParameters;
    platform::TMemoryStream ms;
    ASSERT_TRUE(doc.WriteRTF(ms, "", 0, 1, 0, 5, false, 0, platform::clNone, nullptr, &header, &footer));
    const std::string rtf = ms.AsString();
    EXPECT_NE(rtf.find("\\paperw11906\\paperh16838\\margl1800\\margr1800\\margt1440\\margb1440\r\n"),
              std::string::npos);
    // Without a fallback the header's "\u" must not eat the next character.
    EXPECT_NE(rtf.find("{\\header \\uc0 \r\n\\pard"), std::string::npos) << rtf;
    EXPECT_NE(rtf.find("\\u8364  head\\par}"), std::string::npos) << rtf;
    EXPECT_NE(rtf.find("{\\footer \\uc0 "), std::string::npos);
    EXPECT_LT(rtf.find("{\\footer"), rtf.find("body"));
    TReadBack back(rtf);
    ASSERT_EQ(back.code, rtf_err_OK);
    EXPECT_EQ(back.rec->Of("hf").size(), 4u);  // each starts and ends
    EXPECT_EQ(back.Paragraphs(), std::vector<std::u16string>{u"body"});

    // Without the option the documents are left out.
    doc.RTFOptions = 0;
    platform::TMemoryStream plain;
    ASSERT_TRUE(doc.WriteRTF(plain, "", 0, 1, 0, 5, false, 0, platform::clNone, nullptr, &header, &footer));
    EXPECT_EQ(plain.AsString().find("\\header"), std::string::npos);
}
