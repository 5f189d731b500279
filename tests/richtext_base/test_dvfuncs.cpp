/*
 * Tests free helper functions that turn text into HTML and RTF, map colours, scale between screen
 * and device, and draw line patterns and pictures. Most tests walk a table of inputs and expected
 * results and name the failing case in the message. The drawing tests render into in-memory
 * bitmaps and read the pixels back, after EnsureGuiApplication has run. The URL hook and the
 * pixels-per-inch override are global, so the tests that set them clear them again.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "platform/gfx/Graphics.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/SysUtils.h"
#include "richtext/model/DVFuncs.h"

using namespace richtext;
using namespace platform;

namespace {
// UTF-16 item text (low byte first) from code units.
std::string W(std::u16string_view units) {
    // Each code unit gives two bytes, so 0x00E9 becomes E9 00. Surrogates pass through singly,
    // which lets a test build broken text such as a lone D800.
    std::string s;
    for (char16_t c : units) {
        s += static_cast<char>(c & 0xFF);
        s += static_cast<char>(c >> 8);
    }
    return s;
}
}  // namespace

// ---------------------------------------------------------------------------
// Strings

TEST(DVFuncsStrings, ReplaceAllEndsAndKeepsItsResults) {
    struct Case {
        bool repeated;
        const char* text;
        const char* oldText;
        const char* newText;
        const char* result;
    };
    // A repeated replacement also matches what new text forms with its neighbours on either side,
    // but not new text alone. In "aab" the first match leaves "a" + "b", which is replaced again
    // to give "b"; in "aaa" the inserted "aa" is not looked at again, so the loop ends.
    const Case cases[] = {
        {true, "a   b", "  ", "&nbsp; ", "a&nbsp;&nbsp; b"},
        {true, "x    ", "  ", "&nbsp; ", "x&nbsp;&nbsp;&nbsp; "},
        {true, "aaa", "a", "aa", "aaaaaa"},     // the new text holds the old: ends
        {true, "abab", "ab", "b", "bb"},
        // A shorter new text forms a match with the bytes before it.
        {true, "aab", "ab", "b", "b"},
        {true, "xxaaab", "ab", "b", "xxb"},
        {true, "aaaa", "aa", "a", "a"},
        {true, "abcbcd", "abc", "a", "ad"},
        {true, "a a", "  ", "&nbsp; ", "a a"},
        {false, "aab", "ab", "b", "ab"},        // a single pass keeps what it formed
        {true, "abc", "", "x", "abc"},          // an empty old text is refused
        {false, "aaa", "a", "aa", "aaaaaa"},
        {false, "a&b&", "&", "&amp;", "a&amp;b&amp;"},
        {false, "abc", "", "x", "abc"},
    };
    for (const Case& c : cases) {
        std::string s = c.text;
        if (c.repeated) ReplaceAllRepeated(s, c.oldText, c.newText);
        else ReplaceAll(s, c.oldText, c.newText);
        EXPECT_EQ(s, c.result) << c.text << " / " << c.oldText << " -> " << c.newText;
    }
}

TEST(DVFuncsStrings, SmallRoutines) {
    // A tab becomes a fixed number of spaces and is not aligned to a column: width 3 gives three
    // spaces here, where a tab stop would give two.
    EXPECT_EQ(ReplaceTabs("a\tb", 3), "a   b");
    EXPECT_EQ(ReplaceTabsW(W(u"a\tb"), 2), W(u"a  b"));
    const char buf[] = "hello";
    // Positions count from 1, which leaves 0 free to mean not found or no buffer.
    EXPECT_EQ(FindByteInBuffer(buf, 'l', 5), 3);
    EXPECT_EQ(FindByteInBuffer(buf, 'z', 5), 0);
    EXPECT_EQ(FindByteInBuffer(nullptr, 'l', 5), 0);

    struct Url {
        const char* in;
        bool lineBreaks;
        const char* out;
    };
    // Decoding needs two hex digits after the percent sign, in either case; otherwise the text
    // stays. Line break codes are decoded only on request.
    const Url urls[] = {{"a%20b%2fc", false, "a b/c"},
                        {"%0D%0a", false, "%0D%0a"},
                        {"%0D%0a", true, "\r\n"},
                        {"%2541", false, "%41"},  // a decoded "%" starts nothing
                        {"%4", false, "%4"},
                        {"%zz%", false, "%zz%"}};
    for (const Url& u : urls) {
        std::string s = u.in;
        UrlDecodeInPlace(s, u.lineBreaks);
        EXPECT_EQ(s, u.out) << u.in;
    }

    std::string s = "a{b}c";
    ReplaceCharsInSet(s, '_', "{}");
    EXPECT_EQ(s, "a_b_c");
    s = "a{b}";
    InsertBeforeCharsInSet(s, '\\', "{}");
    EXPECT_EQ(s, "a\\{b\\}");
    s.clear();
    AppendWithSpace(s, "x");
    AppendWithSpace(s, "y");
    EXPECT_EQ(s, "x y");

    EXPECT_TRUE(StartsWithText("ab", "abc"));
    EXPECT_FALSE(StartsWithText("ab", "ab")) << "the text must be longer than the prefix";
    EXPECT_FALSE(StartsWithText("ab", "Abc"));
    EXPECT_EQ(HexDigitValue('f'), 15);
    EXPECT_EQ(HexDigitValue('B'), 11);
    EXPECT_EQ(HexDigitValue('g'), 0);
    EXPECT_EQ(SignOf(-7), -1);
    EXPECT_EQ(SignOf(0), 0);
    EXPECT_TRUE(PointInBox(10, 5, 10, 5, 1, 1));
    EXPECT_FALSE(PointInBox(11, 5, 10, 5, 1, 1));
    // The right edge, INT_MAX - 1 + 10, does not fit an int, yet a point one pixel past the left
    // edge must count as inside. The double negation asserts true.
    EXPECT_FALSE(PointInBox(INT_MAX, 0, INT_MAX - 1, 0, 10, 10) == false) << "no overflow at the edge";
    EXPECT_TRUE(AreRectsEqual(TRect(1, 2, 3, 4), TRect(1, 2, 3, 4)));
    EXPECT_FALSE(AreRectsEqual(TRect(1, 2, 3, 4), TRect(1, 2, 3, 5)));
}

TEST(DVFuncsStrings, SizeSteps) {
    // The pairs follow two thirds of the size, rounded to the nearest: 10 gives 6.67 and so 7, 5
    // gives 3.33 and so 3.
    const std::pair<int, int> css[] = {{1, 1}, {2, 1}, {3, 2}, {4, 3}, {5, 3}, {6, 4}, {10, 7}, {12, 8}};
    for (auto [size, step] : css) EXPECT_EQ(CSSSizeStep(size), step) << size;
    const std::pair<int, int> thick[] = {{10, 1}, {22, 1}, {23, 2}, {37, 2}, {38, 3}};
    for (auto [size, t] : thick) EXPECT_EQ(LineThicknessForSize(size), t) << size;
    const std::pair<int, int> html[] = {{8, 1}, {9, 2}, {10, 2}, {11, 3}, {12, 3}, {13, 4}, {14, 4},
                                        {15, 5}, {18, 5}, {19, 6}, {24, 6}, {25, 7}};
    for (auto [pt, sz] : html) EXPECT_EQ(FontSizeToHtmlSize(pt), sz) << pt;
}

TEST(DVFuncsStrings, RomanNumeralsAndLetters) {
    const std::pair<int, const char*> roman[] = {{0, "?"},   {-5, "?"},   {1, "I"},         {4, "IV"},
                                                 {9, "IX"},  {14, "XIV"}, {40, "XL"},       {90, "XC"},
                                                 {400, "CD"}, {1994, "MCMXCIV"}, {3888, "MMMDCCCLXXXVIII"}};
    for (auto [v, s] : roman) EXPECT_EQ(IntToRoman(v), s) << v;
    // Letters count like base 26 without a zero digit: 52 = 1 * 26 + 26 gives AZ and 53 = 2 * 26 +
    // 1 gives BA. Values below 1 give an empty string, where the Roman routine gives a question
    // mark.
    const std::pair<int, const char*> letters[] = {{0, ""},    {-1, ""},   {1, "A"},    {26, "Z"},   {27, "AA"},
                                                   {28, "AB"}, {52, "AZ"}, {53, "BA"}, {702, "ZZ"}, {703, "AAA"}};
    for (auto [v, s] : letters) EXPECT_EQ(IntToLetters(v), s) << v;
    EXPECT_EQ(IntToLetters(INT_MAX), "FXSHRXW");
}

// ---------------------------------------------------------------------------
// HTML

TEST(DVFuncsHtml, EscapingTexts) {
    // This routine puts the plain blank last in a run, unlike the per-character rule below, which
    // keeps the first one plain. A true flag returns the text unchanged.
    EXPECT_EQ(HtmlEscapeText("a   b", false), "a&nbsp;&nbsp; b");
    EXPECT_EQ(HtmlEscapeText("<&>", false), "&lt;&amp;&gt;");
    EXPECT_EQ(HtmlEscapeText("<&>  ", true), "<&>  ");

    // One rule for runs of blanks: first plain, following ones "&nbsp;",
    // a leading one and a last one "&nbsp;".
    struct Case {
        std::u16string text;
        const char* ansi;
        const char* utf8;
    };
    // A no-break space does not count as a blank, so the blank after it stays plain. A surrogate
    // pair is joined into one number, and a lone surrogate becomes U+FFFD, 65533.
    const Case cases[] = {
        {u" x", "&nbsp;x", "&nbsp;x"},
        {u"x  ", "x &nbsp;", "x &nbsp;"},
        {u"a    b", "a &nbsp;&nbsp;&nbsp;b", "a &nbsp;&nbsp;&nbsp;b"},
        {u"a<b>&c", "a&lt;b&gt;&amp;c", "a&lt;b&gt;&amp;c"},
        {u"\u00E9 \u00A0 x", "&#233; &nbsp; x", "\xC3\xA9 &nbsp; x"},
        {u"\U0001F600", "&#128512;", "\xF0\x9F\x98\x80"},
        {u"\xD800z", "&#65533;z", "\xEF\xBF\xBDz"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(UnicodeToHtml(W(c.text), false), c.ansi);
        EXPECT_EQ(UnicodeToHtmlUTF8(W(c.text), false), c.utf8);
        // The 8-bit routine agrees wherever the text is ASCII.
        bool ascii = true;
        std::string bytes;
        for (char16_t u : c.text) {
            ascii = ascii && u < 128;
            bytes += static_cast<char>(u);
        }
        if (!ascii) continue;
        std::string r;
        // Starting with true treats the text start as if a blank came before it, so a leading
        // blank becomes an entity. HtmlEscapeChar updates the flag, so one variable must serve the
        // whole loop.
        bool prev = true;
        for (size_t i = 0; i < bytes.size(); ++i) HtmlEscapeChar(bytes[i], prev, false, r, i + 1 == bytes.size());
        EXPECT_EQ(r, c.ansi);
    }
    EXPECT_EQ(UnicodeToHtmlUTF8(W(u"<\u00E9>"), true), "<\xC3\xA9>");
    EXPECT_EQ(HtmlEntityOfChar(u'&'), "&amp;");
    EXPECT_EQ(HtmlEntityOfChar(0xA0), "&nbsp;");
    EXPECT_EQ(HtmlEntityOfChar(u'x'), "");
}

TEST(DVFuncsHtml, SymbolFontEntities) {
    struct Case {
        std::string in;
        const char* out;
    };
    // The bytes are character codes of a symbol font, so 0x61 means alpha and not the letter a.
    // Some codes give an empty string, so characters can vanish from the result.
    const Case cases[] = {{"\x61", "&alpha;"}, {"\x22", "&forall;"},      {"\x4A", "&#977;"}, {"\x80", ""},
                          {"\x27", "?"},       {"\xC6", ""},             {"\xB0", "\xB0"},   {"\x1F\xFF", ""},
                          {"\xE8", "\\"},      {"\xB7", "&#8226;"},      {"1+1", "1+1"},     {"<&", "&lt;&amp;"}};
    for (const Case& c : cases) EXPECT_EQ(SymbolToHtml(c.in), c.out) << c.out;
    EXPECT_EQ(SymbolToHtmlW(W(u"\xF061\x0061\xF0FF\x0100")), "&alpha;&alpha;");
}

TEST(DVFuncsHtml, CharsetNames) {
    // Charset numbers 1 and 2 name no fixed encoding and give an empty string, which a caller must
    // handle before writing it into a page.
    const std::pair<int, const char*> table[] = {
        {0, "Windows-1252"},   {128, "shift_jis"},    {129, "EUC-KR"},       {130, "CP1361"},
        {134, "gb2312"},       {136, "big5"},         {161, "Windows-1253"}, {162, "Windows-1254"},
        {163, "Windows-1258"}, {177, "Windows-1255"}, {178, "Windows-1256"}, {186, "Windows-1257"},
        {204, "Windows-1251"}, {222, "Windows-874"},  {238, "Windows-1250"}, {255, "ascii"},
        {1, ""},               {2, ""}};
    for (auto [cs, name] : table) EXPECT_EQ(CharsetToHtmlName(cs), name) << cs;
}

TEST(DVFuncsHtml, Attributes) {
    const uint16_t x = kHtmlOptXHTML;
    EXPECT_EQ(HtmlEmptyTagEnd(x), " /");
    EXPECT_EQ(HtmlEmptyTagEnd(0), "");
    EXPECT_EQ(HtmlFlagAttr("noshade", x), "noshade=\"noshade\"");
    EXPECT_EQ(HtmlFlagAttr("noshade", 0), "noshade");
    EXPECT_EQ(HtmlIntAttr(5, x), "\"5\"");
    EXPECT_EQ(HtmlIntAttr(-5, 0), "-5");
    struct Case {
        const char* in;
        uint16_t options;
        const char* out;
    };
    // One outer pair of quotes is taken off first, then the rest is escaped, and quotes are put
    // back when XHTML asks for them, when they were there, or when the content needs them.
    // Entities are not recognised, so text that was already escaped gets escaped twice: a&quot;
    // turns into a&amp;quot;.
    const Case attrs[] = {{"left", x, "\"left\""},
                          {"\"left\"", x, "\"left\""},
                          {"left", 0, "left"},
                          {"a\"b", x, "\"a&quot;b\""},           // no way out of the quotes
                          {"\"a\" onclick=\"x\"", x, "\"a&quot; onclick=&quot;x\""},
                          {"\"left\"", 0, "\"left\""},
                          {"#00FF7f", 0, "#00FF7f"},
                          {"x_1.5-y", 0, "x_1.5-y"},
                          // Without XHTML anything else is quoted, so that it cannot end the attribute.
                          {"a\"b", 0, "\"a&quot;b\""},
                          {"a onclick=x", 0, "\"a onclick=x\""},
                          {"a>b", 0, "\"a>b\""},
                          {"a'b", 0, "\"a'b\""},
                          {"a\tb", 0, "\"a\tb\""},
                          {"a=b", 0, "\"a=b\""},
                          {"", 0, "\"\""},
                          {"", x, "\"\""},
                          {"a&b", 0, "\"a&amp;b\""},
                          {"a&quot;", x, "\"a&amp;quot;\""},
                          {"\"a&b\"", 0, "\"a&amp;b\""}};
    for (const Case& c : attrs) EXPECT_EQ(HtmlStrAttr(c.in, c.options), c.out) << c.in;

    // The first argument picks the form: 1 gives an HTML title with inner double quotes made
    // single, 2 gives an RTF \o switch with braces replaced, and 0 returns the bare text.
    EXPECT_EQ(FormatHintAttribute(1, "say \"hi\""), "title=\"say 'hi'\"");
    EXPECT_EQ(FormatHintAttribute(2, "a{b}\xE9"), "\\o \"a_b_\\'e9\"");
    EXPECT_EQ(FormatHintAttribute(0, "plain"), "plain");
    EXPECT_EQ(FormatHintAttribute(1, ""), "");
    EXPECT_EQ(FileNameToHtmlUrl("img\\a\xE9.png", 1252, 0), "img/a\xE9.png");
    EXPECT_EQ(FileNameToHtmlUrl("img\\a\xE9.png", 1252, kHtmlOptUTF8), "img/a\xC3\xA9.png");
}

TEST(DVFuncsHtml, UrlsAndEmail) {
    struct Case {
        const char* text;
        bool url;
    };
    // A prefix alone is not enough: at least one more character must follow it.
    const Case cases[] = {{"http://x", true}, {"HTTP://X", true},  {"http://", false}, {"www.", false},
                          {"www.a", true},    {"mailto:a", true},  {"ftp.x", true},    {"news:x", true},
                          {"htp://x", false}, {"", false},         {"https://a", true}, {"telnet:h", true}};
    for (const Case& c : cases) EXPECT_EQ(IsUrl(c.text), c.url) << c.text;
    // No built-in prefix fits this text, so the result can come only from the hook. It is global
    // and must be cleared, or later tests would see it.
    SetDVUrlHook([](const std::string& t) { return t == "custom"; });
    EXPECT_TRUE(IsUrl("custom"));
    SetDVUrlHook(nullptr);
    EXPECT_FALSE(IsUrl("custom"));

    EXPECT_TRUE(IsEmailAddress("a@b.c"));
    EXPECT_FALSE(IsEmailAddress("a.b@c"));
    EXPECT_FALSE(IsEmailAddress("abc"));
    EXPECT_TRUE(IsEmailAddress("a@b@c.d"));
}

TEST(DVFuncsHtml, Colours) {
    EXPECT_EQ(ColorToHtmlCode(RGB(255, 0, 0), false), "#ff0000");
    EXPECT_EQ(ColorToHtmlCode(RGB(0x12, 0xAB, 0xEF), true), "\"#12abef\"");
    EXPECT_EQ(ColorToHtmlCode(clWindowText, false), "#000000");
    EXPECT_EQ(ColorToHtmlCode(clNone, true), "");
    EXPECT_EQ(ColorToCSSColor(clNone), "transparent");
    EXPECT_EQ(ColorToCSSColor(clBlue), "#0000ff");
}

TEST(DVFuncsHtml, FontTagsAndCSS) {
    TFont f;
    f.Name = "Times \"New\"";
    f.SetSize(12);
    f.Color = clRed;
    f.Style = fsBold | fsUnderline;
    std::string open;
    // Without a base font everything is written. With one, as below, only the differences are.
    HtmlOpenFontTagsForFont(f, nullptr, true, open, 0);
    EXPECT_EQ(open, "<font size=3 color=\"#ff0000\" face=\"Times &quot;New&quot;\"><b><u>");
    std::string close;
    HtmlCloseFontTagsForFont(f, nullptr, true, close);
    EXPECT_EQ(close, "</u></b></font>");

    TFont base = f;
    // Against this base, italic must end and underline must begin, while bold is common to both
    // and gives no tag. Closing undoes that in reverse order and opens italic again, so the
    // surrounding text keeps its tags balanced.
    base.Style = fsItalic | fsBold;
    open.clear();
    HtmlOpenFontTagsForFont(f, &base, true, open, kHtmlOptXHTML);
    EXPECT_EQ(open, "</i><u>") << "same size, colour and face: no font tag";
    close.clear();
    HtmlCloseFontTagsForFont(f, &base, true, close);
    EXPECT_EQ(close, "</u><i>");

    f.Name = "Arial";
    f.Style = fsItalic | fsStrikeOut | fsUnderline;
    // Both decorations must share one declaration, since a second text-decoration would override
    // the first.
    EXPECT_EQ(FontToCSS(f, true),
              "font-style: italic; font-size: 12pt; font-family: 'Arial'; text-decoration: underline line-through; "
              "color: #ff0000;");
    f.Name = "symbol";
    f.Style = TFontStyles();
    EXPECT_EQ(FontToCSS(f, true),
              "font-size: 12pt; font-family: 'Arial Unicode MS', 'Lucida Sans Unicode', 'Arial'; color: #ff0000;");
    f.Name = "O'Brien";
    // The quote in the name must be escaped, or it would end the CSS string early.
    EXPECT_NE(FontToCSS(f, true).find("font-family: 'O\\'Brien';"), std::string::npos);
}

// ---------------------------------------------------------------------------
// RTF

TEST(DVFuncsRtf, Escaping) {
    struct Case {
        const char* name;
        std::string got;
        const char* expected;
    };
    std::string high = "a\xE9\x95\xA0\t";
    std::string typo = high;
    // Both calls edit their string in place and must run before the table below copies the
    // results.
    RTFEscapeHigh(high, false);
    RTFEscapeHigh(typo, true);
    // A field argument is parsed twice, once as RTF and once as a field, so one backslash becomes
    // four, while a brace is escaped for RTF only. The special code flag lets braces and
    // backslashes through as RTF and still escapes high bytes.
    const Case cases[] = {
        {"RTFHexByte", RTFHexByte(0xE9), "'e9"},
        {"high", high, "a\\'e9\\'95\\'a0\\'09"},
        {"typographic", typo, "a\\'e9\\bullet \\~\\'09"},
        {"braces", RTFEscapeText("{x}", false, false), "\\{x\\}"},
        {"backslash", RTFEscapeText("a\\b", false, false), "a\\\\b"},
        {"special code", RTFEscapeText("{\\par}\xE9", true, false), "{\\par}\\'e9"},
        {"field backslash", RTFEscapeFieldText("\\"), "\\\\\\\\"},
        {"field brace", RTFEscapeFieldText("{"), "\\{"},
        {"field text", RTFEscapeFieldText("HYPERLINK \"c:\\a{1}.htm\""),
         "HYPERLINK \"c:\\\\\\\\a\\{1\\}.htm\""},
        {"name", RTFEscapeName("a\\b{c}\xE9"), "a_b_c_\\'e9"},
        {"identifier", RTFSafeIdentifier("my anchor-1\xE9!"), "my_anchor_1\\'e9_"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.expected) << c.name;
}

TEST(DVFuncsRtf, UnicodeText) {
    struct Case {
        std::u16string text;
        unsigned codePage;
        bool special, ansi;
        const char* expected;
    };
    const Case cases[] = {
        {u"a{b}", 1252, false, false, "a\\{b\\}"},
        {u"{", 1252, true, false, "{"},
        {u"\u2014\u2018\u00A0\u00AD", 1252, false, true, "\\emdash \\lquote \\~\\-"},
        {u"\u2014", 1252, true, false, "\\u8212 "},
        {u"\u00E9", 1252, false, true, "\\u233 \\'e9"},
        {u"\u00E9", 1252, false, false, "\\u233 "},
        {u"\uFF01", 1252, false, false, "\\u-255 "},  // signed 16-bit
        {u"\u4E2D", 936, false, true, "\\uc2\\u20013 \\'d6\\'d0\\uc1 "},
        {u"\u4E2D", 1252, false, true, "\\u20013 ?"},
    };
    for (const Case& c : cases) {
        platform::TMemoryStream m;
        RTFWriteUnicodeText(m, W(c.text), c.codePage, c.special, c.ansi);
        EXPECT_EQ(m.AsString(), c.expected) << c.expected;
    }
}

// ---------------------------------------------------------------------------
// Colours and scaling

TEST(DVFuncsColours, ModesAndGray) {
    EXPECT_EQ(ColorBrightness(clWhite), 255);
    EXPECT_EQ(ColorBrightness(RGB(100, 0, 0)), 30);
    EXPECT_EQ(ColorToGray(clNone), clNone);
    EXPECT_EQ(ColorToGray(RGB(10, 20, 30)), RGB(18, 18, 18));  // 3 + 11.8 + 3.3 = 18.1
    EXPECT_EQ(PrinterSysColor(clBtnFace), 0xC0C0C0);
    EXPECT_EQ(PrinterSysColor(clWindow), clWhite);
    EXPECT_EQ(PrinterSysColor(clWindowText), clBlack);
    EXPECT_EQ(PrinterSysColor(clBtnShadow), 0x808080);
    EXPECT_EQ(PrinterSysColor(clHighlight), clHighlight);

    struct Case {
        TColor color;
        TDVColorMode mode;
        TColor fore, back;
    };
    // In black and white, yellow turns black as a foreground and white as a background, so text
    // stays readable on its fill. clNone passes through, since it stands for no colour at all.
    const Case cases[] = {
        {clBtnFace, TDVColorMode::dvcmGrayScale, RGB(192, 192, 192), RGB(192, 192, 192)},
        {clRed, TDVColorMode::dvcmColor, clRed, clRed},
        {clBtnFace, TDVColorMode::dvcmPrinterColor, 0xC0C0C0, 0xC0C0C0},
        {clWhite, TDVColorMode::dvcmBlackAndWhite, clWhite, clWhite},
        {clYellow, TDVColorMode::dvcmBlackAndWhite, clBlack, clWhite},
        {clYellow, TDVColorMode::dvcmBlackOnWhite, clBlack, clWhite},
        {clNone, TDVColorMode::dvcmBlackOnWhite, clNone, clNone},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ColorForColorMode(c.color, c.mode), c.fore) << c.color;
        EXPECT_EQ(BackColorForColorMode(c.color, c.mode), c.back) << c.color;
    }
}

TEST(DVFuncsScaling, ScreenAndDevice) {
    TDVResolutionInfo r{96, 96, 600, 300};
    EXPECT_EQ(ScreenToDeviceX(96, r), 600);
    EXPECT_EQ(ScreenToDeviceY(96, r), 300);
    EXPECT_EQ(DeviceToScreenX(600, r), 96);
    // 1073741823 * 600 / 96 is about 6.7 billion, too large for an int, so the result stops at the
    // end of the range.
    EXPECT_EQ(ScreenToDeviceX(INT_MAX / 2, r), INT_MAX) << "clamped, not -1";
    EXPECT_EQ(ScreenToDeviceX(INT_MIN / 2, r), INT_MIN);
    // MulDiv rounds halves away from zero, unlike the half-to-even nearest.
    TDVResolutionInfo half{2, 2, 1, 1};
    // 5 * 1 / 2 = 2.5 goes to 3 here, while DVNearest takes the same 2.5 to 2, so the two
    // roundings must not be swapped.
    EXPECT_EQ(ScreenToDeviceX(5, half), 3);
    EXPECT_EQ(ScreenToDeviceX(-5, half), -3);
    EXPECT_EQ(DVNearest(2.5), 2);
    EXPECT_EQ(DVNearest(3.5), 4);
    EXPECT_EQ(DVNearest(-2.5), -2);

    TDVResolutionInfo zero{96, 96, 0, 0};
    EXPECT_EQ(DeviceToScreenX(123, zero), 123) << "a device resolution of 0 divides nothing";
    EXPECT_EQ(DeviceToScreenY(-7, zero), -7);
    TRect rect(600, 300, 1200, 600);
    DeviceToScreenRect(rect, r);
    EXPECT_EQ(rect, TRect(96, 96, 192, 192));

    EXPECT_EQ(GetScreenPixelsPerInchY(), 96);
    DVScreenPixelsPerInchOverride = 144;
    EXPECT_EQ(GetScreenPixelsPerInchY(), 144);
    DVScreenPixelsPerInchOverride = 0;
}

// ---------------------------------------------------------------------------
// Line patterns

namespace {
// The x of every red pixel on row y.
std::vector<int> RedAt(TBitmap& b, int y) {
    std::vector<int> xs;
    for (int x = 0; x < b.Width(); ++x)
        if (ColorToRGB(b.Canvas().Pixels(x, y)) == clRed) xs.push_back(x);
    return xs;
}
}  // namespace

TEST(DVFuncsLines, PatternsStepAndStopAtRight) {
    EnsureGuiApplication();
    struct Case {
        int pattern, unit, thickness;
        std::vector<int> red;  // on row 5, drawing from 0 to 12
    };
    // Pattern 2 repeats every 2 pixels, 3 every 3, 4 every 5 and 5 every 7, counted in line
    // thicknesses when the unit is 0. A unit replaces that: unit 4 with pattern 2 draws 2 pixels
    // in every 4.
    const Case cases[] = {
        {0, 0, 1, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
        {2, 0, 1, {0, 2, 4, 6, 8, 10}},
        {3, 0, 1, {0, 1, 3, 4, 6, 7, 9, 10}},
        {4, 0, 1, {0, 1, 3, 5, 6, 8, 10, 11}},
        {5, 0, 1, {0, 1, 3, 5, 7, 8, 10}},
        {2, 4, 1, {0, 1, 4, 5, 8, 9}},
        // Steps that round to 0 still advance by a pixel.
        {2, 1, 1, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
        {4, 1, 1, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
        {5, 1, 1, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
    };
    for (const Case& c : cases) {
        TBitmap b(16, 10);
        // The row comes first, then the right end, then the start; the right end is exclusive, so
        // pixel 11 is the last.
        DrawLinePattern(b.Canvas(), clRed, c.pattern, c.unit, 5, 12, 0, c.thickness);
        EXPECT_EQ(RedAt(b, 5), c.red) << "pattern " << c.pattern << " unit " << c.unit;
        EXPECT_TRUE(RedAt(b, 4).empty());
    }
}

TEST(DVFuncsLines, ThickPiecesAreCentredAndHugeSpansEnd) {
    EnsureGuiApplication();
    TBitmap b(40, 20);
    // The band starts at 10 - 4 / 2 = 8. The fourth dash begins at 36 and would run to 43, but is
    // cut at the right end 40.
    DrawLinePattern(b.Canvas(), clRed, 3, 0, 10, 40, 0, 4);  // dash 8 every 12, rows 8..11
    EXPECT_EQ(RedAt(b, 7), std::vector<int>{});
    EXPECT_EQ(RedAt(b, 8), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 12, 13, 14, 15, 16, 17, 18, 19, 24, 25, 26,
                                             27, 28, 29, 30, 31, 36, 37, 38, 39}));
    EXPECT_EQ(RedAt(b, 11), RedAt(b, 8));
    EXPECT_TRUE(RedAt(b, 12).empty());

    // A span far wider than the surface: only the visible periods are drawn,
    // in phase with the span's start.
    TBitmap wide(12, 4);
    // The span is longer than an int can hold, so its length must not be computed as one. Its
    // start, INT_MIN + 11, is odd, and with a period of 2 the red pixels fall on odd x.
    DrawLinePattern(wide.Canvas(), clRed, 2, 0, 1, INT_MAX - 10, INT_MIN + 11, 1);
    EXPECT_EQ(RedAt(wide, 1), (std::vector<int>{1, 3, 5, 7, 9, 11}));
}

TEST(DVFuncsLines, ClippedAndFarSpansLookAsDrawnWhole) {
    // Every pattern, thin and thick (thick dots are circles), with and
    // without a unit: inside a clip rectangle the pixels are those of the
    // whole span, and so they are for a span that starts hundreds of
    // millions of pixels to the left, a whole number of periods earlier,
    // and runs to the end of the int range.
    EnsureGuiApplication();
    constexpr int kShift = 2520 * 100000;  // a multiple of every period below
    // The clip starts 54 pixels after the span's start at 3, so a period of 5 is entered at its
    // last pixel (54 = 10 * 5 + 4). Starting a fresh period at the clip edge would shift the
    // pattern.
    const TRect clip = Rect(57, 0, 121, 20);
    auto inside = [&](TBitmap& b) {
        std::vector<TColor> px;
        for (int y = clip.Top; y < clip.Bottom; ++y)
            for (int x = clip.Left; x < clip.Right; ++x) px.push_back(b.Canvas().Pixels(x, y));
        return px;
    };
    for (int pattern = 0; pattern <= 5; ++pattern)
        for (int thickness : {1, 3})
            for (int unit : {0, 7}) {
                SCOPED_TRACE(testing::Message() << "pattern " << pattern << " thickness " << thickness << " unit "
                                                << unit);
                TBitmap whole(200, 20), clipped(200, 20), far(200, 20);
                DrawLinePattern(whole.Canvas(), clRed, pattern, unit, 10, 190, 3, thickness);
                clipped.Canvas().SetClipRect(clip);
                DrawLinePattern(clipped.Canvas(), clRed, pattern, unit, 10, 190, 3, thickness);
                far.Canvas().SetClipRect(clip);
                DrawLinePattern(far.Canvas(), clRed, pattern, unit, 10, INT_MAX, 3 - kShift, thickness);
                const std::vector<TColor> want = inside(whole);
                // Without this check, drawings that all came out empty would compare as equal.
                EXPECT_NE(std::count(want.begin(), want.end(), clRed), 0);
                EXPECT_EQ(inside(clipped), want);
                EXPECT_EQ(inside(far), want);
                // Nothing outside the clip.
                clipped.Canvas().ResetClip();
                int red = 0;
                for (int y = 0; y < 20; ++y)
                    for (int x = 0; x < 200; ++x) red += clipped.Canvas().Pixels(x, y) == clRed;
                EXPECT_EQ(red, std::count(want.begin(), want.end(), clRed));
            }

    // A band at either end of the int range overflows nothing and draws nothing.
    for (int y : {INT_MAX, INT_MIN}) {
        TBitmap b(20, 20);
        // Five pixels around INT_MAX would end above the int range, and around INT_MIN begin below
        // it; wrapped values could land on the bitmap.
        for (int pattern : {0, 1, 3}) DrawLinePattern(b.Canvas(), clRed, pattern, 0, y, INT_MAX, INT_MIN, 5);
        for (int row = 0; row < 20; ++row) EXPECT_TRUE(RedAt(b, row).empty()) << y;
    }
}

TEST(DVFuncsPictures, TransparencyAndDeviceScaling) {
    EnsureGuiApplication();
    TBitmap pic(2, 2);
    pic.Canvas().Brush().Color = clBlue;
    pic.Canvas().FillRect(TRect(0, 0, 2, 2));
    EXPECT_FALSE(IsTransparentGraphic(pic));
    pic.Transparent = true;
    EXPECT_TRUE(IsTransparentGraphic(pic));
    TMetafile meta;
    EXPECT_TRUE(IsTransparentGraphic(meta)) << "other graphics count as transparent";
    pic.Transparent = false;

    // 2x2 screen pixels at 96 dpi become 4x4 device pixels at 192 dpi.
    TBitmap device(8, 8);
    TDVResolutionInfo r{96, 96, 192, 192};
    // The position is taken in device pixels and only the size is scaled: 2 * 192 / 96 = 4, so the
    // picture covers 1 to 4 and pixel 5 stays white. With -1 for both sizes the picture's own size
    // is used.
    DrawGraphicToDevice(device.Canvas(), 1, 1, false, pic, &r, -1, -1);
    EXPECT_EQ(ColorToRGB(device.Canvas().Pixels(1, 1)), clBlue);
    EXPECT_EQ(ColorToRGB(device.Canvas().Pixels(4, 4)), clBlue);
    EXPECT_EQ(ColorToRGB(device.Canvas().Pixels(5, 5)), clWhite);
    EXPECT_EQ(ColorToRGB(device.Canvas().Pixels(0, 0)), clWhite);
}
