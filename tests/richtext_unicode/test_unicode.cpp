/*
 * Exercises the helpers that handle item text, which is a byte string holding either 8-bit
 * characters or UTF-16 units, low byte first, as the dvioUnicode option says. The first tests
 * cover indexing and editing such strings, conversion between code pages and UTF-16, and the
 * mapping from charsets to pages and languages. Later ones turn stored text into display text,
 * then measure and draw it on a canvas. Item text indexes count from 1, while the caret functions
 * count from 0. The display tests also depend on a global switch, DVAllowSoftHyphenDisplay, which
 * has to be put back after use.
 */
#include "richtext/model/DVUni.h"

#include "platform/gfx/Graphics.h"

#include <gtest/gtest.h>

#include <string>

using namespace richtext;

namespace {

// UTF-16 bytes, low byte first, of a UTF-16 text.
std::string U(std::u16string_view text) { return CopyWideStringToBytes(text); }

}  // namespace

TEST(ItemText, LengthCopyDeleteInsert) {
    // Seven bytes hold three whole units; the odd byte is not counted.
    EXPECT_EQ(ItemTextLength(std::string(7, 'x'), dvioUnicode), 3);
    EXPECT_EQ(ItemTextLength(std::string(7, 'x'), 0), 7);
    // Other option bits may be set along with dvioUnicode and do not affect the count.
    EXPECT_EQ(ItemTextLength("", dvioUnicode | 1), 0);

    struct CopyCase {
        std::string text;
        unsigned options;
        int index, count;
        std::string expected;
    };
    // An index below 1 is taken as 1 without shortening the count, so 0 with 2 gives "ab". Counts
    // that run past the end are cut, and a negative count gives nothing. The last row uses the
    // largest int for both values, where doubling the index into a byte offset would overflow.
    const CopyCase copies[] = {
        {"abcdef", 0, 2, 3, "bcd"},
        {"abcdef", 0, 5, 10, "ef"},
        {"abcdef", 0, 7, 1, ""},
        {"abcdef", 0, 0, 2, "ab"},
        {"abcdef", 0, 2, -1, ""},
        {U(u"\u0410bc"), dvioUnicode, 2, 2, U(u"bc")},
        {U(u"\u0410bc"), dvioUnicode, 1, 1, U(u"\u0410")},
        {U(u"\u0410bc"), dvioUnicode, 3, 5, U(u"c")},
        {U(u"\u0410bc"), dvioUnicode, 4, 1, ""},
        {"abcdef", dvioUnicode | 4, 0x7FFFFFFF, 0x7FFFFFFF, ""},
    };
    for (const CopyCase& c : copies)
        EXPECT_EQ(ItemTextCopy(c.text, c.index, c.count, c.options), c.expected) << c.index << "," << c.count;

    std::string s = U(u"abcd");
    // Index and count are in units, not bytes: two units from the second remove "bc", which is
    // four bytes.
    ItemTextDelete(s, 2, 2, dvioUnicode);
    EXPECT_EQ(s, U(u"ad"));
    ItemTextDelete(s, 3, 1, dvioUnicode);  // past the end: nothing
    EXPECT_EQ(s, U(u"ad"));
    ItemTextInsert(U(u"\u00F1"), s, 2, dvioUnicode);
    EXPECT_EQ(s, U(u"a\u00F1d"));
    // An index past the end appends, whereas deleting past the end does nothing.
    ItemTextInsert(U(u"!"), s, 99, dvioUnicode);
    EXPECT_EQ(s, U(u"a\u00F1d!"));

    std::string a = "abcd";
    // Deleting at index 0 leaves the text alone, unlike copying, which treats 0 as 1.
    ItemTextDelete(a, 0, 2, 0);
    EXPECT_EQ(a, "abcd");
    ItemTextDelete(a, 3, 9, 0);
    EXPECT_EQ(a, "ab");
    ItemTextInsert("X", a, 1, 0);
    // An index below 1 inserts at the front, so "Y" lands before the "X" just inserted.
    ItemTextInsert("Y", a, -5, 0);
    EXPECT_EQ(a, "YXab");
}

TEST(ItemText, SpacesAndWideCharacters) {
    const std::string w = U(u"a \u2020");
    EXPECT_FALSE(IsItemTextSpaceAt(w, 1, dvioUnicode));
    EXPECT_TRUE(IsItemTextSpaceAt(w, 2, dvioUnicode));
    EXPECT_FALSE(IsItemTextSpaceAt(U(u"\u0120"), 1, dvioUnicode));  // low byte 0x20, high byte not 0
    // The text has three units, so 4 lies past the end and 0 before the start; both answer false
    // instead of reading outside the string.
    EXPECT_FALSE(IsItemTextSpaceAt(w, 4, dvioUnicode));
    EXPECT_FALSE(IsItemTextSpaceAt(w, 0, dvioUnicode));
    EXPECT_TRUE(IsItemTextSpaceAt("a b", 2, 0));
    EXPECT_FALSE(IsItemTextSpaceAt("a b", 4, 0));

    const std::u16string t = u"abcab";
    EXPECT_EQ(FindWideChar(t.data(), u'c', 5), t.data() + 2);
    // The last argument is the number of units to search. "c" is the third unit, so a search of
    // two does not find it.
    EXPECT_EQ(FindWideChar(t.data(), u'c', 2), nullptr);
    EXPECT_EQ(FindWideChar(t.data(), u'a', 0), nullptr);
}

TEST(Conversions, ToAndFromUnicodeText) {
    struct Case {
        unsigned codePage;
        std::string bytes;
        std::u16string unicode;
    };
    const Case cases[] = {
        {1252, "Caf\xE9 \x80", u"Caf\u00E9 \u20AC"},
        {0, "\x80", u"\u20AC"},             // the ANSI page
        {12345, "\x80", u"\u20AC"},         // an unknown page converts through the ANSI page
        {1251, "\xC0\xE1", u"\u0410\u0431"},
        {1253, "\xE1", u"\u03B1"},
        {932, "\x93\xFA", u"\u65E5"},
        {1, "\xA5", u"\u00D1"},             // the OEM page
        {2, "\x8E", u"\u00E9"},             // the Macintosh page
    };
    // Each row holds in both directions, so one table checks both conversions. A row whose bytes
    // do not come back unchanged from Unicode has no place here.
    for (const Case& c : cases) {
        EXPECT_EQ(ConvertToUnicodeText(c.codePage, c.bytes), U(c.unicode)) << c.codePage;
        EXPECT_EQ(ConvertFromUnicodeText(c.codePage, U(c.unicode)), c.bytes) << c.codePage;
    }
    EXPECT_EQ(ConvertToUnicodeText(1252, ""), "");
    EXPECT_EQ(ConvertFromUnicodeText(1252, ""), "");
    EXPECT_EQ(ConvertFromUnicodeText(1252, "a"), "");                          // half a code unit
    // U+0100 has no byte in page 1252 and becomes "?". The "e" and the combining acute after it
    // join into the single byte E9, so three units give two bytes.
    EXPECT_EQ(ConvertFromUnicodeText(1252, U(u"\u0100e\u0301")), "?\xE9");    // missing; composed
    EXPECT_EQ(ConvertFromUnicodeText(99999, U(u"\u00F1")), "\xF1");
    // The bytes are read in their page first: F1 is U+00F1 and takes two bytes in UTF-8, while 80
    // is the euro sign and takes three.
    EXPECT_EQ(ConvertTextToUTF8(1252, "a\xF1\x80"), "a\xC3\xB1\xE2\x82\xAC");
    EXPECT_EQ(ConvertTextToUTF8(1251, ""), "");
    // The keyboard's page is expected to be 1252, as checked further down, and E9 is é there.
    EXPECT_EQ(ConvertKeyboardTextToUnicode("\xE9"), U(u"\u00E9"));
    EXPECT_FALSE(CanConvertUnicodeToCodePage(1252, U(u"abc")));
}

TEST(Conversions, ByteOrder) {
    // The length is explicit because the second byte is zero. Of the five bytes, 41 00 and 20 20
    // make two units and the last 7F is dropped.
    EXPECT_EQ(CopyBytesToWideString(std::string_view("\x41\x00\x20\x20\x7F", 5)), u"A\u2020");
    std::u16string t = u"\uFEFFab";
    char16_t* p = t.data();
    int count = 3;
    // Pointer and count are changed together so that they still describe the same end of the text;
    // the mark itself stays in the buffer.
    SkipUnicodeBOM(p, count);
    EXPECT_EQ(p, t.data() + 1);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(t, u"\uFEFFab");

    // A mark that reads as FFFE means every unit has its bytes reversed. The units after it are
    // swapped in place, 4100 becoming 0041, so the caller's buffer changes.
    t = u"\uFFFE\u4100\u4200";  // read with the wrong byte order
    p = t.data();
    count = 3;
    SkipUnicodeBOM(p, count);
    EXPECT_EQ(std::u16string(p, static_cast<size_t>(count)), u"AB");

    t = u"ab";
    p = t.data();
    // With a count of 0 there is no unit to look at, and the pointer must stay put.
    count = 0;
    SkipUnicodeBOM(p, count);
    EXPECT_EQ(p, t.data());
    count = 2;
    SkipUnicodeBOM(p, count);
    EXPECT_EQ(p, t.data());
    EXPECT_EQ(count, 2);

    SwapByteOrder(t.data(), 2);
    EXPECT_EQ(t, u"\u6100\u6200");
}

TEST(Charsets, CodePagesAndLanguages) {
    struct Case {
        int charset;
        unsigned codePage;
        std::uint16_t language;
    };
    // A page of 0 means the charset names none, as for 1, 2 and the unknown ones. Unknown charsets
    // also get language 0x0400, while 0 and 1 get 0.
    const Case cases[] = {
        {0, 1252, 0},         {1, 0, 0},            {2, 0, 0x0400},       {77, 2, 0x0400},
        {128, 932, 0x0411},   {129, 949, 0x0412},   {130, 1361, 0x0812},  {134, 936, 0x0804},
        {136, 950, 0x0404},   {161, 1253, 0x0408},  {162, 1254, 0x041F},  {163, 1258, 0x042A},
        {177, 1255, 0x040D},  {178, 1256, 0},       {186, 1257, 0},       {204, 1251, 0x0419},
        {222, 874, 0x041E},   {238, 1250, 0},       {254, 1252, 0x0400},  {255, 1, 0x0400},
        {3, 0, 0x0400},       {76, 0, 0x0400},      {200, 0, 0x0400},     {253, 0, 0x0400},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CharsetToCodePage(static_cast<std::uint8_t>(c.charset)), c.codePage) << c.charset;
        EXPECT_EQ(CharsetToLanguage(static_cast<std::uint8_t>(c.charset)), c.language) << c.charset;
    }
    // DEFAULT, SYMBOL and unknown charsets take the style sheet's default page.
    EXPECT_EQ(CharsetToStyleCodePage(1, 1251), 1251u);
    EXPECT_EQ(CharsetToStyleCodePage(2, 1250), 1250u);
    EXPECT_EQ(CharsetToStyleCodePage(3, 932), 932u);
    EXPECT_EQ(CharsetToStyleCodePage(1, 0), 0u);
    // A charset with a page of its own ignores the default: 0 gives 1252 although the style sheet
    // says 1251.
    EXPECT_EQ(CharsetToStyleCodePage(0, 1251), 1252u);
    EXPECT_EQ(CharsetToStyleCodePage(204, 1250), 1251u);
    EXPECT_EQ(CharsetToStyleCodePage(255, 1250), 1u);
    // The sublanguage goes above the low ten bits: 3 shifted left by 10 is 0x0C00, and with 0x0A
    // that makes 0x0C0A.
    EXPECT_EQ(MakeLanguageId(0x0A, 3), 0x0C0A);
    // The sort order fills the upper 16 bits, so 1 adds 0x00010000 to the language.
    EXPECT_EQ(MakeLocaleId(0x0C0A, 1), 0x00010C0Au);
    // A bare primary language gets sublanguage 1, which adds 0x0400.
    EXPECT_EQ(LanguageToLocale(0x0A), 0x040Au);
    EXPECT_EQ(LanguageToLocale(0x19), 0x0419u);
    EXPECT_EQ(GetKeyboardCodePage(), 1252u);
    EXPECT_EQ(GetKeyboardLanguageId(), 0x0C0A);
}

TEST(DisplayText, SoftHyphensAndZeroWidthCharacters) {
    const std::string text = U(u"ab\u00ADcd\u00AD");
    struct Case {
        bool atLineEnd, removeZeroWidth, show;
        std::u16string expected;
    };
    // A soft hyphen inside the line becomes a zero-width space, or vanishes when zero-width
    // characters are removed. Showing special characters outranks both this and the line end:
    // every soft hyphen then appears as U+00AC.
    const Case cases[] = {
        {true, false, false, u"ab\u200Bcd\u00AD"},   // the one at the line end stays a hyphen
        {true, true, false, u"abcd\u00AD"},
        {false, false, false, u"ab\u200Bcd\u200B"},
        {true, false, true, u"ab\u00ACcd\u00AC"},
        {false, true, true, u"ab\u00ACcd\u00AC"},
    };
    for (const Case& c : cases) {
        std::string result;
        PrepareDisplayText(text, dvioUnicode, false, 1252, c.atLineEnd, result, c.removeZeroWidth, c.show);
        EXPECT_EQ(CopyBytesToWideString(result), c.expected)
            << c.atLineEnd << c.removeZeroWidth << c.show;
    }
    std::string result;
    PrepareDisplayText(U(u"a\u200Db\u2060c\u200B"), dvioUnicode, false, 0, false, result, true, false);
    EXPECT_EQ(result, U(u"abc"));

    // With the switch off, the request to show soft hyphens has no effect and the result matches
    // the third row. The switch is global, so it is set back before the check to keep later tests
    // from seeing it.
    DVAllowSoftHyphenDisplay = false;
    PrepareDisplayText(text, dvioUnicode, false, 1252, false, result, false, true);
    DVAllowSoftHyphenDisplay = true;
    EXPECT_EQ(CopyBytesToWideString(result), u"ab\u200Bcd\u200B");

    // 8-bit text keeps its soft hyphens and zero-width bytes as they are.
    PrepareDisplayText("a\xAD" "b", 0, false, 1252, true, result, true, false);
    // In 8-bit text the soft hyphen survives even with removal of zero-width characters asked for.
    EXPECT_EQ(result, "a\xAD" "b");
}

// All capitals in the item's own code page: a letter whose capital the page
// lacks keeps its byte, and trail bytes of double-byte characters are left alone.
TEST(DisplayText, AllCaps) {
    struct Case {
        unsigned codePage;
        std::string text;
        std::string expected;
    };
    // In page 1252, FF is ÿ, whose capital has the byte 9F. B5 is the micro sign, whose capital is
    // a Greek letter the page lacks, so it stays. The result keeps the length of the text, byte
    // for byte.
    const Case cases[] = {
        {1252, "a\xF1\xFF\xB5\xE9z1", "A\xD1\x9F\xB5\xC9Z1"},
        {1251, "\xB8\xE0\xFF", "\xA8\xC0\xDF"},   // Cyrillic: yo, a, ya
        {1252, "\xB8", "\xB8"},                   // the same byte is a cedilla in 1252
        {1253, "\xE1\xF2\xC0", "\xC1\xD3\xC0"},   // alpha, final sigma; iota with two accents has no capital
        {0, "\xE0", "\xC0"},
        {932, "\x82\x81x", "\x82\x60X"},          // full-width a and a plain x
        {932, "\x83\x61", "\x83\x61"},            // a trail byte that looks like "a"
        {932, "a\xFF", "A\xFF"},                  // a byte that is no character stays
    };
    for (const Case& c : cases) {
        std::string result;
        PrepareDisplayText(c.text, 0, true, c.codePage, false, result, false, false);
        EXPECT_EQ(result, c.expected) << "page " << c.codePage;
    }
    std::string result;
    PrepareDisplayText(U(u"stra\u00DFe \u00E1\u00AD"), dvioUnicode, true, 1252, true, result, false, false);
    // The sharp s stays one unit and is not spelled out as "SS", so offsets into the text still
    // match. The last soft hyphen is kept because the text ends its line.
    EXPECT_EQ(CopyBytesToWideString(result), u"STRA\u00DFE \u00C1\u00AD");
}

// ---------------------------------------------------------------------------
// Measuring on a canvas.

class CanvasText : public ::testing::Test {
protected:
    void SetUp() override {
        canvas.Font().Name = "Liberation Sans";
        canvas.Font().SetSize(12);
        // The font's charset decides how 8-bit text is read when measured. Each test gets a new
        // canvas, so the change to charset 128 in Fit does not reach the others.
        canvas.Font().Charset = platform::ANSI_CHARSET;
    }
    platform::TCanvas canvas;
};

TEST_F(CanvasText, WidthsLeaveOutZeroWidthCharacters) {
    const int plain = GetItemTextWidth(U(u"Hola mundo"), canvas, dvioUnicode);
    // Rules out a zero or tiny width, with which the comparisons below would prove little.
    EXPECT_GT(plain, 20);
    EXPECT_EQ(plain, canvas.TextExtent(std::u16string_view(u"Hola mundo")).cx);
    EXPECT_NEAR(GetItemTextWidth(U(u"Hola\u200B mun\u2060do\u200D"), canvas, dvioUnicode), plain, 1);
    EXPECT_NEAR(GetItemTextWidth("Hola mundo", canvas, 0), plain, 1);
    EXPECT_EQ(GetItemTextWidth("", canvas, 0), 0);
    EXPECT_GE(GetZWSPWidth(canvas), 0);
    EXPECT_GE(GetZWJWidth(canvas), 0);
    EXPECT_GE(GetWJWidth(canvas), 0);
}

TEST_F(CanvasText, Fit) {
    const std::string text = U(u"abc def ghi");
    int extents[11] = {};
    int fit = -1;
    // extents[i] is the width of the text up to and including character i, and fit is the number
    // of characters within the limit. The limit of 100000 is wide enough for all 11.
    GetItemTextFit(canvas, text, 100000, dvioUnicode, extents, fit);
    EXPECT_EQ(fit, 11);
    for (int i = 1; i < 11; ++i) EXPECT_GE(extents[i], extents[i - 1]);
    EXPECT_EQ(extents[10], GetItemTextWidth(text, canvas, dvioUnicode));

    // The limit is inclusive: a width of exactly extents[4] fits the five characters 0 to 4. The
    // extents array may be left out.
    GetItemTextFit(canvas, text, extents[4], dvioUnicode, nullptr, fit);
    EXPECT_EQ(fit, 5);
    GetItemTextFit(canvas, text, extents[0] - 1, dvioUnicode, nullptr, fit);
    EXPECT_EQ(fit, 0);

    // 8-bit text fits byte by byte, double-byte characters as one.
    int ansi[4] = {};
    GetItemTextFit(canvas, "ab\xE9z", 100000, 0, ansi, fit);
    EXPECT_EQ(fit, 4);
    canvas.Font().Charset = 128;  // SHIFTJIS: 932
    int dbcs[3] = {};
    GetItemTextFit(canvas, "a\x93\xFA", 100000, 0, dbcs, fit);
    // fit counts bytes, not characters: the plain "a" and one two-byte character give 3.
    EXPECT_EQ(fit, 3);
    EXPECT_EQ(dbcs[1], dbcs[0]);  // the lead byte alone takes no room
    EXPECT_GT(dbcs[2], dbcs[1]);

    platform::TSize size;
    // A length beyond the text is cut to its 11 units, and a negative one counts as 0.
    EXPECT_TRUE(GetTextFitBuf(canvas, text, 99, size, dvioUnicode, nullptr, fit, 100000));
    EXPECT_EQ(fit, 11);
    EXPECT_TRUE(GetTextFitBuf(canvas, text, -3, size, dvioUnicode, nullptr, fit, 100000));
    EXPECT_EQ(fit, 0);
    EXPECT_EQ(size.cx, 0);
}

TEST_F(CanvasText, CaretPositionsAndRanges) {
    const std::string text = U(u"ab\u200Bcd");
    const int width = GetItemTextWidth(text, canvas, dvioUnicode);
    std::vector<int> pos;
    ASSERT_TRUE(GetCharCaretPositions(canvas, text, pos, width, dvioUnicode));
    // Five units have six caret places, one before each unit and one after the last, running from
    // 0 to the full width.
    ASSERT_EQ(pos.size(), 6u);
    EXPECT_EQ(pos[0], 0);
    EXPECT_EQ(pos[5], width);
    EXPECT_EQ(pos[3], pos[2]);  // the zero-width space
    for (size_t i = 1; i < pos.size(); ++i) EXPECT_GE(pos[i], pos[i - 1]);

    // The given width may differ from the measured one by 1 pixel but not by 2. On failure every
    // position becomes -1, so stale values cannot be taken for real ones.
    EXPECT_FALSE(GetCharCaretPositions(canvas, text, pos, width + 2, dvioUnicode));
    EXPECT_EQ(pos, std::vector<int>(6, -1));
    EXPECT_TRUE(GetCharCaretPositions(canvas, text, pos, width + 1, dvioUnicode));

    int left = -1, right = -1;
    // Takes the first unit from 0, then right before left, and the number of units last. Units 1
    // to 3 are "b", the zero-width space and "c", so the range ends at caret place 4. The pos
    // compared with it was filled again by the call just above.
    ASSERT_TRUE(GetTextRangeXBounds(canvas, text, 1, right, left, width, dvioUnicode, 3));
    EXPECT_LE(left, right);
    EXPECT_GT(left, 0);
    EXPECT_EQ(right, pos[4]);
    // The range is checked against the text.
    EXPECT_FALSE(GetTextRangeXBounds(canvas, text, -1, right, left, width, dvioUnicode, 1));
    EXPECT_FALSE(GetTextRangeXBounds(canvas, text, 4, right, left, width, dvioUnicode, 2));
    EXPECT_FALSE(GetTextRangeXBounds(canvas, text, 2, right, left, width, dvioUnicode, -1));
    // Start plus count would overflow an int here, so the range has to be refused without relying
    // on that sum.
    EXPECT_FALSE(GetTextRangeXBounds(canvas, text, 0x7FFFFFFF, right, left, width, dvioUnicode, 0x7FFFFFFF));
    // An empty range at the very end is valid, and both its bounds are the end of the text.
    EXPECT_TRUE(GetTextRangeXBounds(canvas, text, 5, right, left, width, dvioUnicode, 0));
    EXPECT_EQ(left, width);

    int glyphs = 0;
    EXPECT_TRUE(GetCharPlacementInfo(canvas, text, glyphs, width, dvioUnicode));
    // The zero-width space counts as a glyph although it takes no room.
    EXPECT_EQ(glyphs, 5);
    EXPECT_FALSE(GetCharPlacementInfo(canvas, text, glyphs, width + 10, dvioUnicode));
}

TEST_F(CanvasText, DrawOnlyWhenAsked) {
    platform::TBitmap bitmap;
    bitmap.SetSize(200, 40);
    bitmap.Canvas().Brush().Color = platform::clWhite;
    // The white ground gives the pixel checks something known to compare with.
    bitmap.Canvas().FillRect(platform::TRect(0, 0, 200, 40));
    bitmap.Canvas().Font().Name = "Liberation Sans";
    bitmap.Canvas().Font().SetSize(14);
    EXPECT_FALSE(DrawTextWithPlacement(bitmap.Canvas(), 2, 2, U(u"Hola"), false, dvioUnicode));
    EXPECT_EQ(bitmap.Canvas().Pixels(10, 15), platform::clWhite);
    EXPECT_TRUE(DrawTextWithPlacement(bitmap.Canvas(), 2, 2, "Hola", true, 0));
    bool inked = false;
    // The exact glyph shapes depend on the font, so any pixel that is not white within the area
    // around the text will do.
    for (int x = 0; x < 60 && !inked; ++x)
        for (int y = 0; y < 30 && !inked; ++y) inked = bitmap.Canvas().Pixels(x, y) != platform::clWhite;
    EXPECT_TRUE(inked);
}
