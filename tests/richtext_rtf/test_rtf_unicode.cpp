// "\u" characters: the skip count, delivery through OnNewUnicodeText, the
// 8-bit form without it, list-level texts and names that keep the fallback.
#include <gtest/gtest.h>

#include "RtfRecorder.h"

using namespace richtext;
using namespace rtftest;

namespace {

std::u16string UnicodeRun(const std::string& rtf) {
    Options o;
    o.unicode = true;
    TDVRTFReader reader;
    Recorder rec(reader, o);
    EXPECT_EQ(Parse(reader, rtf), rtf_err_OK) << rtf;
    return rec.Delivered();
}

}  // namespace

TEST(RtfUnicode, SkipCountRules) {
    struct Case {
        const char* rtf;
        std::u16string text;
    } cases[] = {
        {"{a\\u8364?b}", u"a\u20ACb"},
        {"{a\\u8364\\'80b}", u"a\u20ACb"},             // a hexadecimal escape is one character
        {"{a\\u8364\\bullet b}", u"a\u20ACb"},          // so is a control word
        {"{\\uc2 a\\u8364??b}", u"a\u20ACb"},
        {"{\\uc0 a\\u8364 b}", u"a\u20ACb"},
        {"{\\uc3 a{\\u8364}bc}", u"a\u20ACbc"},         // a brace ends the skip
        {"{a\\u8364\r\n?b}", u"a\u20ACb"},               // CR and LF are not counted
        {"{a\\u-3913?b}", u"a\uF0B7b"},                 // negative values count from 65536
        {"{{\\uc2 x}\\u8364?b}", u"x\u20ACb"},           // the count belongs to its group
        {"{a\\u-10179?\\u-8704?}", u"a\U0001F600"},      // a surrogate pair
    };
    for (const auto& c : cases) EXPECT_EQ(UnicodeRun(c.rtf), c.text) << c.rtf;
}

TEST(RtfUnicode, RunsWithUnicodeGoThroughTheUnicodeEventWhole) {
    Options o;
    o.unicode = true;
    TDVRTFReader reader;
    Recorder rec(reader, o);
    ASSERT_EQ(Parse(reader, "{{\\fonttbl{\\f0 Arial;}{\\f1\\fcharset204 Arial;}}\\f0 plain \\'e9\\par"
                            "\\f1 \\'c0\\u1041?\\'c2\\par\\f0 x\\u1046?y}"),
              rtf_err_OK);
    std::vector<std::pair<std::string, std::u16string>> seen;
    for (const Event& e : rec.events)
        if (e.kind == "text" || e.kind == "utext") seen.emplace_back(e.kind, e.kind == "text" ? u"" : e.wtext);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].first, "text");  // no "\u" in it: 8-bit as before
    EXPECT_EQ(seen[1].second, u"\u0410\u0411\u0412");  // bytes read in the font's code page (1251)
    EXPECT_EQ(seen[2].second, u"x\u0416y");
    EXPECT_EQ(rec.Of("text")[0]->text, "plain \xE9");
}

TEST(RtfUnicode, WithoutTheUnicodeEventAnExactCharacterBecomesItsByte) {
    struct Case {
        const char* rtf;
        const char* text;
    } cases[] = {
        {"{a\\u233?b}", "a\xE9" "b"},
        {"{a\\u8226\\'95b}", "a\x95" "b"},
        {"{a\\u1046?b}", "a?b"},           // not in the page: the writer's fallback stays
        {"{\\uc0 a\\u1046 b}", "ab"},
        {"{{\\fonttbl{\\f0\\fcharset204 X;}}\\f0 a\\u1046?b}", "a\xC6" "b"},  // page 1251
    };
    for (const auto& c : cases) {
        TDVRTFReader reader;
        Recorder rec(reader, {});
        ASSERT_EQ(Parse(reader, c.rtf), rtf_err_OK);
        EXPECT_EQ(rec.Joined(), c.text) << c.rtf;
    }
}

TEST(RtfUnicode, ListLevelTextKeepsBothForms) {
    for (bool unicodeEvent : {false, true}) {
        Options o;
        o.unicode = unicodeEvent;
        TDVRTFReader reader;
        Recorder rec(reader, o);
        ASSERT_EQ(Parse(reader, "{{\\*\\listtable{\\list{\\listlevel{\\leveltext \\'01\\u8226 ?;}}"
                                "{\\listlevel{\\leveltext \\'03\\'00.\\'01;}}"
                                "{\\listlevel{\\leveltext \\u8226 \\'01;}}}}}"),
                  rtf_err_OK);
        ASSERT_EQ(reader.ListTable.Count(), 1);
        const TDVRTFList97& list = *reader.ListTable[0];
        ASSERT_EQ(list.Count(), 3);
        EXPECT_EQ(list.Items(0)->Text, std::string("\x01?", 2));
        EXPECT_EQ(list.Items(0)->TextW, std::u16string(u"\x01\u2022"));
        EXPECT_EQ(list.Items(1)->Text, std::string("\x03\x00.\x01", 4));
        EXPECT_TRUE(list.Items(1)->TextW.empty());
        // a character before the length byte is not taken for the length
        EXPECT_EQ(list.Items(2)->Text, std::string("\x01;", 2));
        EXPECT_TRUE(list.Items(2)->TextW.empty());
    }
}

TEST(RtfUnicode, NamesAndInstructionsKeepTheFallback) {
    Options o;
    o.unicode = true;
    TDVRTFReader reader;
    Recorder rec(reader, o);
    ASSERT_EQ(Parse(reader, "{{\\fonttbl{\\f0 A\\u252?b;}}{\\*\\bkmkstart m\\u252?}"
                            "{\\field{\\*\\fldinst SEQ T\\u252?x}{\\fldrslt 1}}}"),
              rtf_err_OK);
    EXPECT_EQ(reader.FontTable[0]->Name, "A?b");
    ASSERT_EQ(rec.Of("bookmark").size(), 1u);
    EXPECT_EQ(rec.Of("bookmark")[0]->text, "m?");
    ASSERT_EQ(rec.Of("seq").size(), 1u);
    EXPECT_EQ(rec.Of("seq")[0]->text, "T?x");
}
