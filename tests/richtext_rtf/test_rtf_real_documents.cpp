// Faults met on documents from real producers: multi-byte text that the
// converter rejects, typographic words in fonts outside the ANSI page, fonts
// that take the document's page, fields nested in instructions, headers and
// notes between body text, and hidden text at a paragraph's start.
#include <gtest/gtest.h>

#include "RtfRecorder.h"
#include "platform/rtl/CodePages.h"

using namespace richtext;
using namespace rtftest;

namespace {

// What a receiver sees: every piece in characters, 8-bit pieces read in the
// code page in force when they were delivered.
std::u16string Delivered(const std::string& rtf, bool unicodeEvent) {
    Options o;
    o.unicode = unicodeEvent;
    TDVRTFReader reader;
    Recorder rec(reader, o);
    EXPECT_EQ(Parse(reader, rtf), rtf_err_OK) << rtf;
    return rec.Delivered();
}

// The paragraphs a receiver builds, "/" between them; with dropHidden the
// pieces marked hidden are left out as the import leaves them out.
std::string Paragraphs(const Recorder& rec, bool dropHidden) {
    std::string out;
    bool first = true;
    for (const Event& e : rec.events) {
        if (e.kind != "text") continue;
        if (dropHidden && e.charProps.Hidden) continue;
        if (e.position == rtf_ts_NewPara && !first) out += "/";
        if (e.position == rtf_ts_NewLine) out += "\n";
        first = false;
        out += e.text;
    }
    return out;
}

}  // namespace

TEST(RtfRealDocuments, KoreanPairsAndTheirNeighboursSurvive) {
    const std::string font = "{\\rtf1{\\fonttbl{\\f0\\fcharset129 Batang;}}\\f0 ";
    struct Case {
        std::string body;
        std::u16string text;
    } cases[] = {
        {"\\'a2\\'e8\\u8364?}", u"\u327E\u20AC"},
        {"\\'a2\\'e8abc}", u"\u327Eabc"},
        {"x\\'a5\\'ab\\'b0\\'a1}", u"x\uFFFD\uAC00"},  // a pair the page does not define
        {"ab\\'b0}", u"ab\uFFFD"},                      // a lead byte at the very end
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Delivered(font + c.body, true), c.text) << c.body;
        EXPECT_EQ(Delivered(font + c.body, false).substr(0, 1), c.text.substr(0, 1)) << c.body;
    }
}

TEST(RtfRealDocuments, TypographicWordsKeepTheirCharacterInAnyFont) {
    const std::string body = "a\\emdash b \\ldblquote c\\rdblquote  d\\~e\\bullet f\\endash g\\lquote h\\rquote}";
    const std::u16string expected = u"a\u2014b \u201Cc\u201D d\u00A0e\u2022f\u2013g\u2018h\u2019";
    for (const char* charset : {"128", "77", "129", "204", "0"}) {
        const std::string rtf = std::string("{\\rtf1{\\fonttbl{\\f0\\fcharset") + charset + " X;}}\\f0 " + body;
        EXPECT_EQ(Delivered(rtf, true), expected) << "charset " << charset;
    }
    // Without the Unicode event a page that lacks the character gets the
    // page's default character, never another character.
    const std::u16string jis = Delivered("{\\rtf1{\\fonttbl{\\f0\\fcharset128 X;}}\\f0 " + body, false);
    EXPECT_EQ(jis.find(u'\u50AD'), std::u16string::npos);
    EXPECT_EQ(jis.substr(0, 1), u"a");
    // In the ANSI page the words still give their bytes, in one piece.
    TDVRTFReader reader;
    Recorder rec(reader, {});
    ASSERT_EQ(Parse(reader, "{\\rtf1{\\fonttbl{\\f0 X;}}\\f0 a\\emdash b\\~c\\bullet}"), rtf_err_OK);
    EXPECT_EQ(rec.Texts(), "a\x97" "b\xA0" "c\x95");
}

TEST(RtfRealDocuments, FontsWithoutCharsetTakeTheDocumentPage) {
    EXPECT_EQ(Delivered("{\\rtf1\\ansi\\ansicpg1251{\\fonttbl{\\f0\\fswiss Arial;}}\\f0 "
                        "\\'cf\\'f0\\'e8\\'e2\\'e5\\'f2}",
                        false),
              u"\u041F\u0440\u0438\u0432\u0435\u0442");
    // An explicit charset 0 is the ANSI page whatever the document says.
    EXPECT_EQ(Delivered("{\\rtf1\\ansi\\ansicpg1251{\\fonttbl{\\f0\\fcharset0 Arial;}}\\f0 \\'cf}", false), u"\u00CF");
    // No page named at all: the ANSI page.
    EXPECT_EQ(Delivered("{\\rtf1{\\fonttbl{\\f0 Arial;}}\\f0 \\'cf}", false), u"\u00CF");
}

TEST(RtfRealDocuments, AFieldInAnInstructionGivesNoBodyText) {
    TDVRTFReader reader;
    Recorder rec(reader, {});
    ASSERT_EQ(Parse(reader, "{\\rtf1{\\field{\\*\\fldinst IF 1 = 1 \"{\\field{\\*\\fldinst PAGE}{\\fldrslt 1}}\"}"
                            "{\\fldrslt X}} end}"),
              rtf_err_OK);
    EXPECT_EQ(rec.Joined(), "X end");
    // A field at body level still delivers its result.
    TDVRTFReader plain;
    Recorder plainRec(plain, {});
    ASSERT_EQ(Parse(plain, "{\\rtf1 a{\\field{\\*\\fldinst PAGE}{\\fldrslt 7}} b}"), rtf_err_OK);
    EXPECT_EQ(plainRec.Joined(), "a7 b");
}

TEST(RtfRealDocuments, HeadersAndNotesLeaveTheBodyParagraphWhereItWas) {
    {
        Options o;
        o.headerFooter = true;
        o.supportHeaderFooter = true;
        TDVRTFReader reader;
        Recorder rec(reader, o);
        ASSERT_EQ(Parse(reader, "{\\rtf1 a{\\header h\\par} b\\par}"), rtf_err_OK);
        std::vector<std::string> seen;
        for (const Event& e : rec.events)
            if (e.kind == "text" || e.kind == "hf") seen.push_back(e.kind == "hf" ? (e.flag ? "[" : "]") : e.text);
        EXPECT_EQ(seen, (std::vector<std::string>{"a", "[", "h", "]", " b"}));
        const Event* b = rec.Of("text").back();
        EXPECT_EQ(b->text, " b");
        EXPECT_EQ(b->position, rtf_ts_ContinuePara);
    }
    {
        Options o;
        o.notes = true;
        TDVRTFReader reader;
        Recorder rec(reader, o);
        ASSERT_EQ(Parse(reader, "{\\rtf1 a{\\super\\chftn}{\\*\\footnote\\chftn note\\par} b\\par}"), rtf_err_OK);
        const Event* b = rec.Of("text").back();
        EXPECT_EQ(b->text, " b");
        EXPECT_EQ(b->position, rtf_ts_ContinuePara);
    }
}

TEST(RtfRealDocuments, HiddenTextAtAParagraphStartKeepsTheBreak) {
    struct Case {
        const char* rtf;
        const char* kept;     // hidden pieces kept
        const char* dropped;  // hidden pieces dropped
    } cases[] = {
        {"{\\rtf1 a\\par {\\v hidden}b\\par}", "a/hiddenb", "a/b"},
        {"{\\rtf1 a\\line {\\v hidden}b}", "a\nhiddenb", "a\nb"},
        {"{\\rtf1 a {\\v hidden}b\\par}", "a hiddenb", "a b"},
    };
    for (const Case& c : cases) {
        TDVRTFReader reader;
        Recorder rec(reader, {});
        ASSERT_EQ(Parse(reader, c.rtf), rtf_err_OK);
        EXPECT_EQ(Paragraphs(rec, false), c.kept) << c.rtf;
        EXPECT_EQ(Paragraphs(rec, true), c.dropped) << c.rtf;
    }
}
