// The shared pieces of the DVF stream: hex, fields, tags, style references
// and one-line escaping.
#include <gtest/gtest.h>

#include "DvfTestDocs.h"

using namespace dvftest;

// Checks the small readers and writers that records are built from, without any document. The
// readers take a view of the rest of a line and, on success, move it past the field and the blank
// after it, so that calls can follow one another along one line. The writers must produce what the
// readers take back, including line ends replaced by bytes 1 and 2.
TEST(DvfMisc, HexRoundTripAndRefusals) {
    // The length is given because the data starts with a null byte, which would end a C string at
    // once.
    EXPECT_EQ(StringToHex(std::string("\x00\x1f\xAB", 3)), "001FAB");
    // Each 16-bit unit goes out low byte first: 0x0041 becomes 4100 and 0x2029 becomes 2920.
    EXPECT_EQ(WideStringToHex(u"A\u2029"), "41002920");
    std::string out;
    EXPECT_TRUE(HexToString("001fAb", out));
    EXPECT_EQ(out, std::string("\x00\x1f\xAB", 3));
    // An empty text is valid hex for no bytes; an odd number of digits or a blank between them is
    // refused.
    struct Case { const char* hex; bool ok; } cases[] = {{"", true}, {"0", false}, {"ABC", false}, {"0G", false},
                                                         {"zz", false}, {"12 3", false}};
    for (const Case& c : cases) EXPECT_EQ(HexToString(c.hex, out), c.ok) << c.hex;
    std::u16string wide;
    EXPECT_TRUE(HexToWideString("41002920", wide));
    EXPECT_EQ(wide, u"A\u2029");
    // Three bytes are good hex but not a whole number of 16-bit units.
    EXPECT_FALSE(HexToWideString("410029", wide));
}

TEST(DvfMisc, IntegerAndQuotedFields) {
    // Both ends of the 32-bit range are read and one step beyond either is refused. A digit run
    // into a letter is refused as well, not read up to the letter.
    struct Case { const char* line; bool ok; int32_t value; const char* rest; } cases[] = {
        {"12 7", true, 12, "7"},        {"-2147483648", true, INT32_MIN, ""}, {"2147483647 x", true, INT32_MAX, "x"},
        {"2147483648", false, 0, ""},   {"-2147483649", false, 0, ""},        {"99999999999999999999", false, 0, ""},
        {"1x", false, 0, ""},           {"", false, 0, ""},                   {"-", false, 0, ""},
    };
    for (const Case& c : cases) {
        std::string_view rest = c.line;
        int32_t v = 0;
        EXPECT_EQ(ReadDVFInteger(rest, v), c.ok) << c.line;
        if (c.ok) {
            EXPECT_EQ(v, c.value);
            EXPECT_EQ(rest, c.rest);
        } else {
            EXPECT_EQ(rest, c.line) << "a refused field leaves the line as it was";
        }
    }
    // A doubled quote inside the field stands for one quote and does not end it.
    std::string_view rest = "\"a \"\"b\"\" c\" 5";
    std::string text;
    ASSERT_TRUE(ReadDVFQuotedString(rest, text));
    EXPECT_EQ(text, "a \"b\" c");
    EXPECT_EQ(rest, "5");
    rest = "\"unterminated";
    EXPECT_FALSE(ReadDVFQuotedString(rest, text));
    EXPECT_EQ(MakeDVFQuotedString("say \"hi\""), "\"say \"\"hi\"\"\"");
}

TEST(DvfMisc, TagsByKindAndVersion) {
    TDVTag tag;
    // For a text tag a bare 0 means the empty text, which is also how the writer puts it.
    std::string_view rest = "0 x";
    ASSERT_TRUE(ReadDVFTag(rest, true, true, tag));
    EXPECT_TRUE(tag.IsString());
    EXPECT_TRUE(tag.IsEmpty());
    rest = "\"a b\" x";
    ASSERT_TRUE(ReadDVFTag(rest, true, true, tag));
    EXPECT_EQ(tag.AsString(), "a b");
    EXPECT_EQ(rest, "x");
    rest = "\"a";  // quotes not allowed: a word
    ASSERT_TRUE(ReadDVFTag(rest, true, false, tag));
    EXPECT_EQ(tag.AsString(), "\"a");
    rest = "77";
    ASSERT_TRUE(ReadDVFTag(rest, false, true, tag));
    EXPECT_EQ(tag.AsInteger(), 77);
    rest = "seven";
    EXPECT_FALSE(ReadDVFTag(rest, false, true, tag));
    EXPECT_EQ(MakeDVFTagString(TDVTag::FromString({}), true), "0");
    EXPECT_EQ(MakeDVFTagString(TDVTag::FromString("x\r\ny"), true), "\"x\x01\x02y\"");
    EXPECT_EQ(MakeDVFTagString(TDVTag::FromInt(-4), false), "-4");
}

TEST(DvfMisc, StyleReferencesAndEscaping) {
    TDVStyle style;
    SetUpSheet(style);
    EXPECT_EQ(MakeDVFTextStyleString(1, &style, true), "\"Heading\"");
    // The default style has no name to write, so it stays a number even when names are asked for.
    EXPECT_EQ(MakeDVFTextStyleString(dvsDefStyle, &style, true), "2147483647");
    EXPECT_EQ(MakeDVFTextStyleString(1, &style, false), "1");
    EXPECT_EQ(MakeDVFParaStyleString(1, &style, true), "\"Quote\"");
    int32_t no = 0;
    bool byName = false;
    std::string_view rest = "\"Quote\" 3";
    ASSERT_TRUE(ReadDVFParaStyleRef(rest, &style, no, byName));
    EXPECT_EQ(no, 1);
    EXPECT_TRUE(byName);
    rest = "\"Nobody\"";
    ASSERT_TRUE(ReadDVFTextStyleRef(rest, &style, no, byName));
    // An unknown name is still a well-formed reference: the call succeeds and -1 leaves the
    // decision to the caller.
    EXPECT_EQ(no, -1);
    // Length 7 takes in the literal's closing null too; both nulls are dropped. The expected text
    // is split in two because \x02 would otherwise swallow the hex digits b and c.
    EXPECT_EQ(EscapeDVFLine(std::string("a\r\nb\0c", 7)), "a\x01\x02" "bc");
    EXPECT_EQ(UnescapeDVFLine(std::string("a\x01\x02\0b", 5)), "a\r\nb");
}
