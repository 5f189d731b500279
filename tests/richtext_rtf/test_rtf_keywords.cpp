// The keyword table: its size, its byte order, lookups and parameter defaults.
#include <gtest/gtest.h>

#include <map>

#include "RtfRecorder.h"

using namespace richtext;

// The strict comparison proves both the byte order and that no word occurs twice. The five kind
// counts add up to 374 (11 + 11 + 58 + 291 + 3), so an entry of another kind would break the sums.
TEST(RtfKeywords, TableHas374EntriesInByteOrder) {
    std::map<int, int> kinds;
    for (int i = 0; i < kRTFKeywordCount; ++i) {
        ++kinds[RTFKeywords[i].Kind];
        if (i > 0) {
            EXPECT_LT(RTFKeywords[i - 1].Keyword, RTFKeywords[i].Keyword) << i;
        }
        EXPECT_EQ(FindRTFKeyword(RTFKeywords[i].Keyword), i) << RTFKeywords[i].Keyword;
    }
    EXPECT_EQ(kRTFKeywordCount, 374);
    EXPECT_EQ(kinds[rtf_kind_Char], 11);
    EXPECT_EQ(kinds[rtf_kind_TypoChar], 11);
    EXPECT_EQ(kinds[rtf_kind_Destination], 58);
    EXPECT_EQ(kinds[rtf_kind_Property], 291);
    EXPECT_EQ(kinds[rtf_kind_Special], 3);
    // Byte order puts these before the lower-case words, while "{", "}" and "~" sort after "z" and
    // close the table.
    const char* first[] = {"\n", "\r", "'", "*", "-", "\\", "_"};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(RTFKeywords[i].Keyword, first[i]) << i;
    EXPECT_EQ(RTFKeywords[371].Keyword, "{");
    EXPECT_EQ(RTFKeywords[372].Keyword, "}");
    EXPECT_EQ(RTFKeywords[373].Keyword, "~");
}

TEST(RtfKeywords, LookupIsExact) {
    EXPECT_GE(FindRTFKeyword("b"), 0);
    EXPECT_GE(FindRTFKeyword("pard"), 0);
    EXPECT_GE(FindRTFKeyword("trwWidth"), 0);
    // The misses cover wrong case, a longer word, the empty string, and places before, between and
    // after the entries: "zz" sorts just below "{", "\xFF" past "~".
    for (const char* word : {"B", "pardx", "trwwidth", "", "\xFF", "~~", "zz"}) EXPECT_EQ(FindRTFKeyword(word), -1) << word;
}

// A written number replaces the default for "fs" (20, not 24), but "qj" with 5 still gives 3:
// there the table's value wins.
TEST(RtfKeywords, ParameterDefaults) {
    struct Case {
        const char* word;
        bool hasParam;
        int param;
        int expected;
    } cases[] = {
        {"b", false, 0, 1},   {"b", true, 0, 0},      {"fs", false, 0, 24}, {"fs", true, 20, 20},
        {"qj", true, 5, 3},   {"qc", false, 0, 2},    {"uld", false, 0, 3}, {"paperw", false, 0, 12240},
        {"margl", false, 0, 1800}, {"brdrengrave", true, 9, 24}, {"tlth", false, 0, 4}, {"up", false, 0, 6},
    };
    for (const Case& c : cases) {
        const int i = FindRTFKeyword(c.word);
        ASSERT_GE(i, 0) << c.word;
        EXPECT_EQ(RTFKeywordParam(RTFKeywords[i], c.hasParam, c.param), c.expected) << c.word;
    }
}
