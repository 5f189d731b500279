#include "platform/rtl/CodePages.h"

#include <gtest/gtest.h>

#include <string>

using namespace platform;

namespace {

constexpr unsigned kToUnicodeFlags = MB_PRECOMPOSED | MB_USEGLYPHCHARS;
constexpr unsigned kFromUnicodeFlags = WC_COMPOSITECHECK | WC_SEPCHARS | WC_DISCARDNS | WC_DEFAULTCHAR;

std::u16string ToWide(unsigned page, std::string_view bytes, unsigned flags = kToUnicodeFlags) {
    auto r = MultiByteToWideChar(page, flags, bytes);
    EXPECT_TRUE(r.has_value()) << "page " << page;
    return r.value_or(u"");
}

std::string FromWide(unsigned page, std::u16string_view text, unsigned flags = kFromUnicodeFlags, char def = '?') {
    auto r = WideCharToMultiByte(page, flags, text, def);
    EXPECT_TRUE(r.has_value()) << "page " << page;
    return r.value_or("");
}

const unsigned kSingleBytePages[] = {874, 1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257, 1258};

}  // namespace

// Every byte a single-byte page defines converts to one code unit and back to
// the same byte, and no two bytes share a code unit.
TEST(SingleBytePages, EveryDefinedByteRoundTrips) {
    for (unsigned page : kSingleBytePages) {
        int defined = 0;
        for (int b = 0; b < 256; ++b) {
            const std::string byte(1, static_cast<char>(b));
            const std::u16string wide = ToWide(page, byte);
            ASSERT_EQ(wide.size(), 1u) << "page " << page << " byte " << b;
            if (wide[0] == 0xFFFD) continue;
            ++defined;
            EXPECT_EQ(FromWide(page, wide), byte) << "page " << page << " byte " << std::hex << b;
            EXPECT_EQ(FromWide(page, wide, 0), byte) << "page " << page << " byte " << std::hex << b;
        }
        EXPECT_GE(defined, 200) << "page " << page;
    }
}

TEST(SingleBytePages, KnownBytes) {
    struct Case {
        unsigned page;
        unsigned char byte;
        char16_t unicode;
    };
    const Case cases[] = {
        {874, 0x80, 0x20AC},  {874, 0xA1, 0x0E01},  {874, 0xFB, 0x0E5B},
        {1250, 0x8A, 0x0160}, {1250, 0xEC, 0x011B}, {1250, 0xFF, 0x02D9},
        {1251, 0xC0, 0x0410}, {1251, 0xFF, 0x044F}, {1251, 0x88, 0x20AC},
        {1252, 0x80, 0x20AC}, {1252, 0x9F, 0x0178}, {1252, 0xE9, 0x00E9},
        {1253, 0xC1, 0x0391}, {1253, 0xA2, 0x0386},
        {1254, 0xD0, 0x011E}, {1254, 0xFD, 0x0131},
        {1255, 0xE0, 0x05D0}, {1255, 0xA4, 0x20AA},
        {1256, 0xC7, 0x0627}, {1256, 0x81, 0x067E},
        {1257, 0xC0, 0x0104}, {1257, 0xFF, 0x02D9},
        {1258, 0xC3, 0x0102}, {1258, 0xEC, 0x0301}, {1258, 0xFE, 0x20AB},
        // Undefined bytes: C1 controls in 0x80-0x9F, U+FFFD elsewhere.
        {1252, 0x81, 0x0081}, {1253, 0x81, 0x0081}, {874, 0x99, 0x0099},
        {1253, 0xAA, 0xFFFD}, {874, 0xDB, 0xFFFD}, {874, 0xFF, 0xFFFD}, {1255, 0xFF, 0xFFFD},
    };
    for (const Case& c : cases) {
        const std::u16string wide = ToWide(c.page, std::string(1, static_cast<char>(c.byte)));
        EXPECT_EQ(wide, std::u16string(1, c.unicode)) << "page " << c.page << " byte " << std::hex << int(c.byte);
    }
}

TEST(CodePages, SystemPagesAndUnsupportedNumbers) {
    EXPECT_EQ(GetACP(), 1252u);
    EXPECT_EQ(ResolveCodePage(CP_ACP), 1252u);
    EXPECT_EQ(ResolveCodePage(CP_THREAD_ACP), 1252u);
    EXPECT_EQ(ResolveCodePage(CP_OEMCP), 850u);
    EXPECT_EQ(ResolveCodePage(CP_MACCP), 10000u);
    EXPECT_EQ(ResolveCodePage(1250), 1250u);
    for (unsigned page : {0u, 1u, 2u, 3u, 874u, 932u, 936u, 949u, 950u, 1250u, 1252u, 1258u, 1361u, 850u, 10000u})
        EXPECT_TRUE(IsValidCodePage(page)) << page;
    for (unsigned page : {4u, 437u, 1200u, 1259u, 65001u, 12345u}) {
        EXPECT_FALSE(IsValidCodePage(page)) << page;
        EXPECT_FALSE(MultiByteToWideChar(page, 0, "abc").has_value()) << page;
        EXPECT_FALSE(WideCharToMultiByte(page, 0, u"abc").has_value()) << page;
    }
    EXPECT_EQ(ToWide(CP_ACP, "\x80"), u"\u20AC");
    EXPECT_EQ(ToWide(1252, ""), u"");
    EXPECT_EQ(FromWide(1252, u""), "");
}

// Characters a page lacks become the default character, one per code unit.
TEST(CodePages, MissingCharactersBecomeTheDefaultCharacter) {
    struct Case {
        unsigned page;
        std::u16string text;
        char def;
        std::string expected;
    };
    const Case cases[] = {
        {1252, u"a\u0100b", '?', "a?b"},
        {1252, u"\u0100", '*', "*"},
        {1252, u"x\U0001F600y", '?', "x??y"},    // a surrogate pair: two code units
        {1252, u"x\xD800y", '?', "x?y"},          // a lone surrogate
        {1251, u"\u0416\u00E9", '?', "\xC6?"},
        {1253, u"\uFFFD", '?', "?"},
        {932, u"A\u0E01B", '?', "A?B"},
        {936, u"\U0001F600", '?', "??"},
        {950, u"z\xDC00", '?', "z?"},
        {850, u"\u20AC", '#', "#"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FromWide(c.page, c.text, kFromUnicodeFlags, c.def), c.expected) << "page " << c.page;
}

// A base letter and a non-spacing mark: composed when the page has the
// precomposed letter, otherwise the mark is dropped, replaced or kept by the flags.
TEST(CodePages, CompositeCheck) {
    struct Case {
        unsigned page;
        unsigned flags;
        std::u16string text;
        std::string expected;
    };
    const Case cases[] = {
        {1252, kFromUnicodeFlags, u"e\u0301t\u00E9", "\xE9t\xE9"},
        {1252, kFromUnicodeFlags, u"q\u0301", "q"},
        {1252, WC_COMPOSITECHECK | WC_DEFAULTCHAR, u"q\u0301", "q?"},
        {1252, WC_COMPOSITECHECK | WC_SEPCHARS, u"q\u0301", "q?"},
        {1252, 0, u"e\u0301", "e?"},
        {1258, WC_COMPOSITECHECK | WC_SEPCHARS, u"q\u0301", "q\xEC"},
        {1258, kFromUnicodeFlags, u"a\u0300", "\xE0"},
        {1250, kFromUnicodeFlags, u"c\u030C", "\xE8"},
        {932, kFromUnicodeFlags, u"\u304B\u3099", "\x82\xAA"},  // ka + voiced mark = ga
        {1252, kFromUnicodeFlags, u"\u0301x", "?x"},              // a mark with no base
    };
    for (const Case& c : cases)
        EXPECT_EQ(FromWide(c.page, c.text, c.flags), c.expected) << "page " << c.page << " flags " << c.flags;
}

// Sample texts through the multi-byte pages and the OEM and Macintosh pages.
TEST(MultiBytePages, SampleTextsRoundTrip) {
    struct Case {
        unsigned page;
        std::u16string text;
        std::string encodedStart;  // the bytes the text begins with
    };
    const Case cases[] = {
        {932, u"\u65E5\u672C\u8A9E \u30C6\u30AD\u30B9\u30C8 \uFF76\uFF85 ABC", "\x93\xFA\x96\x7B"},
        {936, u"\u4E2D\u6587\u6587\u672C, GBK \u20AC", "\xD6\xD0"},
        {949, u"\uD55C\uAD6D\uC5B4 \uD14D\uC2A4\uD2B8 123", "\xC7\xD1"},
        {950, u"\u4E2D\u6587 \u7E41\u9AD4", "\xA4\xA4"},
        {1361, u"\uAC00\uD55C\uAE00 abc", "\x88\x61"},
        {850, u"\u00D1and\u00FA \u00C4\u00D6\u00DC \u00BD \u2593", "\xA5"},
        {10000, u"caf\u00E9 \u2122 \u03A9 \u00C5", "caf\x8E"},
    };
    for (const Case& c : cases) {
        const std::string bytes = FromWide(c.page, c.text);
        EXPECT_EQ(bytes.substr(0, c.encodedStart.size()), c.encodedStart) << "page " << c.page;
        EXPECT_EQ(bytes.find('?'), std::string::npos) << "page " << c.page;
        EXPECT_EQ(ToWide(c.page, bytes), c.text) << "page " << c.page;
    }
}

// A byte that starts no valid sequence becomes U+FFFD where it stands and the
// rest of the text still converts.
TEST(MultiBytePages, InvalidSequencesAreReplacedWhereTheyStand) {
    struct Case {
        unsigned page;
        std::string bytes;
        std::u16string expected;
    };
    const Case cases[] = {
        {932, "A\xFF" "B", u"A\uFFFDB"},
        {932, "AB\x82", u"AB\uFFFD"},               // a lead byte cut off at the end
        {932, "\x82\xA0\x82\xA0", u"\u3042\u3042"},
        {936, "\xD6\xD0\x81", u"\u4E2D\uFFFD"},
        {949, "x\xFFy", u"x\uFFFDy"},
        {950, "\xA4", u"\uFFFD"},
        {1361, "\xFF" "a", u"\uFFFDa"},
    };
    for (const Case& c : cases) EXPECT_EQ(ToWide(c.page, c.bytes), c.expected) << "page " << c.page;
}

// A pair the converter rejects becomes one replacement where it stands,
// wherever it stands, and no character around it is lost; a lead byte at the
// very end is one replacement too. Decoding never reads past the input.
TEST(MultiBytePages, RejectedPairsKeepTheirNeighbours) {
    struct Page {
        unsigned page;
        std::string valid;      // one character of the page
        char16_t validUnit;
        std::string rejected;   // a well-framed pair the page does not define
        std::string lead;       // a byte that opens a pair
    };
    const Page pages[] = {
        {932, "\x82\xA0", 0x3042, "\x81\xAD", "\x82"},
        {936, "\xD6\xD0", 0x4E2D, "\xA1\x40", "\xD6"},
        {949, "\xB0\xA1", 0xAC00, "\xA5\xAB", "\xB0"},
        {950, "\xA4\xA4", 0x4E2D, "\x81\x40", "\xA4"},
        {1361, "\x88\x61", 0xAC00, "\x84\x31", "\x88"},
    };
    for (const Page& p : pages) {
        const std::u16string c(1, p.validUnit);
        struct Row {
            std::string bytes;
            std::u16string expected;
        };
        const Row rows[] = {
            {"a" + p.valid + "b", u"a" + c + u"b"},
            {"a" + p.valid + p.rejected, u"a" + c + u"\uFFFD"},
            {p.valid + p.rejected + "abc" + p.valid, c + u"\uFFFDabc" + c},
            {p.rejected + p.rejected, u"\uFFFD\uFFFD"},
            {"ab" + p.valid + p.lead, u"ab" + c + u"\uFFFD"},
            {p.lead, u"\uFFFD"},
        };
        for (const Row& r : rows) {
            const std::u16string got = ToWide(p.page, r.bytes);
            EXPECT_EQ(got, r.expected) << "page " << p.page;
            EXPECT_LE(got.size(), r.bytes.size()) << "page " << p.page;
        }
    }
}

// Pairs the system's Korean page defines beyond the C library's converter,
// among them the one that made the converter swallow the bytes after it.
TEST(MultiBytePages, KoreanPairsOfTheSystemPage) {
    EXPECT_EQ(ToWide(949, "\xA2\xE6\xA2\xE7\xA2\xE8"), u"\u20AC\u00AE\u327E");
    EXPECT_EQ(ToWide(949, "\xA2\xE8" "abc"), u"\u327E" "abc");
    EXPECT_EQ(ToWide(949, "\xA2\xE8"), u"\u327E");
}

// The OEM page shows its control bytes as glyphs when asked, and takes the
// glyphs back.
TEST(MultiBytePages, OemGlyphCharacters) {
    EXPECT_EQ(ToWide(850, "\x01\x0D\x7F" "A", MB_USEGLYPHCHARS), u"\u263A\u266A\u2302A");
    EXPECT_EQ(ToWide(850, "\x01\x0D\x7F" "A", MB_PRECOMPOSED), u"\x01\x0D\x7F" "A");
    EXPECT_EQ(ToWide(850, std::string("\0\x14", 2), MB_USEGLYPHCHARS), std::u16string(u"\0\u00B6", 2));
    EXPECT_EQ(FromWide(850, u"\u263A\u2302 \u00B6"), "\x01\x7F \xF4");
    for (int b = 1; b < 256; ++b) {
        if (b == 0x14 || b == 0x15) continue;  // their glyphs are the page's own 0xF4 and 0xF5
        const std::string byte(1, static_cast<char>(b));
        EXPECT_EQ(FromWide(850, ToWide(850, byte)), byte) << std::hex << b;
    }
}

TEST(CodePages, UpperCase) {
    std::u16string text = u"abz\u00E1\u00F1\u00FF\u00B5\u0431\u03C9\u00DF\U0001F600 1!";
    CharUpperBuffW(text.data(), text.size());
    EXPECT_EQ(text, u"ABZ\u00C1\u00D1\u0178\u039C\u0411\u03A9\u00DF\U0001F600 1!");
}

TEST(CodePages, KeyboardLocale) {
    EXPECT_EQ(GetKeyboardLayout() & 0xFFFF, 0x0C0Au);
    struct Case {
        std::uint32_t locale;
        unsigned type;
        std::string expected;
    };
    const Case cases[] = {
        {0x0C0A, LOCALE_ILANGUAGE, "0c0a"},       {0x0C0A, LOCALE_IDEFAULTANSICODEPAGE, "1252"},
        {0x0411, LOCALE_IDEFAULTANSICODEPAGE, "932"}, {0x0804, LOCALE_IDEFAULTANSICODEPAGE, "936"},
        {0x0404, LOCALE_IDEFAULTANSICODEPAGE, "950"}, {0x0419, LOCALE_IDEFAULTANSICODEPAGE, "1251"},
        {0x0415, LOCALE_IDEFAULTANSICODEPAGE, "1250"}, {0x041E, LOCALE_ILANGUAGE, "041e"},
        {0x0409, 0x9999, ""}, {0, LOCALE_ILANGUAGE, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(GetLocaleInfoA(c.locale, c.type), c.expected) << std::hex << c.locale;
}
