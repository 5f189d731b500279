#include "richtext/model/DVUni.h"

#include <gtest/gtest.h>

#include <string>

using namespace richtext;

namespace {

// One character of each class, in class order.
constexpr char16_t kSample[20] = {
    u'(', u')', u'"', u'$', 0x3005, u'!', u'/', u',', u'+', u'%',
    u'1', u'a', 0x4E00, 0x2026, u'-', u'|', 0x00B4, 0x2014, 0x200B, 0x0300,
};
const char* const kClassNames[20] = {"OP", "CL", "QU", "GL", "NS", "EX", "SY", "IS", "PR", "PO",
                                     "NU", "AL", "ID", "IN", "HY", "BA", "BB", "B2", "ZW", "CM"};

// Break actions: row = class before, column = class after; 0 direct, 1 only
// across spaces, 2 never.
const char* const kExpectedPairs[20] = {
        "22222222222222222221",  // OP
        "02112222010000110021",  // CL
        "22111222111111111121",  // QU
        "12111222111111111121",  // GL
        "02111222000000110021",  // NS
        "02111222000000110021",  // EX
        "02111222001000110021",  // SY
        "02111222001000110021",  // IS
        "12111222001110110021",  // PR
        "02111222000000110021",  // PO
        "02111222011101110021",  // NU
        "02111222001101110021",  // AL
        "02111222010001110021",  // ID
        "02111222000001110021",  // IN
        "02111222000000110021",  // HY
        "02111222000000110021",  // BA
        "12111222111111111121",  // BB
        "02111222000000110221",  // B2
        "00000000000000000021",  // ZW
        "02111222001101110021",  // CM
};

int BreakIndex(std::u16string_view text, int pos, bool lastChar) {
    const char16_t* p = FindUnicodeLineBreak(text.data(), static_cast<int>(text.size()), pos, lastChar);
    return p ? static_cast<int>(p - text.data()) : -1;
}

}  // namespace

TEST(LineBreak, SampleCharactersHaveTheirClasses) {
    for (int c = 0; c < 20; ++c) EXPECT_EQ(GetLineBreakClass(kSample[c]), c) << kClassNames[c];
}

// Every pair of classes, next to each other and with a space between: a
// direct break is found in both, an indirect one only across the space.
TEST(LineBreak, PairTableAtEveryClassBoundary) {
    for (int before = 0; before < 20; ++before) {
        for (int after = 0; after < 20; ++after) {
            const int action = kExpectedPairs[before][after] - '0';
            EXPECT_EQ(GetLineBreakAction(static_cast<TDVLineBreakClass>(before), static_cast<TDVLineBreakClass>(after)),
                      action)
                << kClassNames[before] << " " << kClassNames[after];
            const std::u16string adjacent{kSample[before], kSample[after]};
            const std::u16string spaced{kSample[before], u' ', kSample[after]};
            EXPECT_EQ(BreakIndex(adjacent, 1, false), action == 0 ? 0 : -1)
                << kClassNames[before] << " " << kClassNames[after];
            EXPECT_EQ(BreakIndex(spaced, 2, false), action == 2 ? -1 : 1)
                << kClassNames[before] << " space " << kClassNames[after];
        }
    }
}

TEST(LineBreak, ClassesAtRangeEdges) {
    struct Case {
        char16_t ch;
        TDVLineBreakClass cls;
    };
    const Case cases[] = {
        {0x0000, lbCM}, {0x0009, lbBA}, {0x000A, lbAL}, {0x000B, lbCM}, {0x000D, lbAL}, {0x001F, lbCM},
        {0x0020, lbAL}, {u'$', lbGL},   {u'+', lbPR},   {u'\\', lbPR},  {u'|', lbBA},   {u'}', lbCL},
        {0x007F, lbCM}, {0x009F, lbCM}, {0x00A0, lbGL}, {0x00AD, lbBA}, {0x00B4, lbBB}, {0x00BB, lbQU},
        {0x00FF, lbAL}, {0x0100, lbAL}, {0x02C8, lbBB}, {0x02CC, lbBB}, {0x02FF, lbAL}, {0x0300, lbCM},
        {0x034F, lbCM}, {0x0350, lbAL}, {0x0360, lbCM}, {0x0589, lbIS}, {0x0660, lbNU}, {0x0669, lbNU},
        {0x066A, lbAL}, {0x0E3F, lbPR}, {0x0E5A, lbNS}, {0x0E5B, lbNS}, {0x0E5C, lbAL}, {0x1100, lbID},
        {0x1159, lbID}, {0x115A, lbAL}, {0x115F, lbID}, {0x1160, lbCM}, {0x11A2, lbCM}, {0x11A3, lbAL},
        {0x2000, lbBA}, {0x2006, lbBA}, {0x2007, lbGL}, {0x200A, lbBA}, {0x200B, lbZW}, {0x200C, lbCM},
        {0x200F, lbCM}, {0x2010, lbBA}, {0x2011, lbGL}, {0x2014, lbB2}, {0x2015, lbAL}, {0x2018, lbQU},
        {0x201A, lbOP}, {0x2024, lbIN}, {0x2026, lbIN}, {0x2027, lbBA}, {0x2030, lbPO}, {0x2037, lbPO},
        {0x2038, lbAL}, {0x2060, lbGL}, {0x20A7, lbPO}, {0x20B1, lbPR}, {0x20B2, lbAL}, {0x3000, lbID},
        {0x3001, lbCL}, {0x3002, lbCL}, {0x3005, lbNS}, {0x3041, lbNS}, {0x3042, lbID}, {0x4DB5, lbID},
        {0x4DB6, lbAL}, {0x4E00, lbID}, {0x9FA5, lbID}, {0x9FA6, lbAL}, {0xAC00, lbID}, {0xD7A3, lbID},
        {0xD7A4, lbAL}, {0xD800, lbAL}, {0xDBFF, lbAL}, {0xDC00, lbAL}, {0xDFFF, lbAL}, {0xF900, lbID},
        {0xFEFF, lbGL}, {0xFF01, lbEX}, {0xFF5F, lbOP}, {0xFF60, lbCL}, {0xFF64, lbCL}, {0xFF65, lbNS},
        {0xFFE6, lbPR}, {0xFFE7, lbAL}, {0xFFF9, lbCM}, {0xFFFB, lbCM}, {0xFFFC, lbAL}, {0xFFFF, lbAL},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetLineBreakClass(c.ch), c.cls) << std::hex << static_cast<int>(c.ch);
}

TEST(LineBreak, FindBreak) {
    struct Case {
        std::u16string text;
        int pos;
        bool lastChar;
        int expected;  // index of the character the line ends after; -1 for none
    };
    const Case cases[] = {
        {u"a b", 2, false, 1},       // the space stays on the line
        {u"ab", 1, false, -1},       // AL AL needs a space
        {u"a-b", 2, false, 1},       // after the hyphen
        {u"(a", 1, false, -1},       // nothing after an opening parenthesis
        {u"   ", 2, false, -1},      // spaces only
        {u"   ", 2, true, -1},
        {u"$1", 1, false, -1},       // GL before NU
        {u"$ 1", 2, false, 1},
        {u"ab  cd", 4, false, 3},    // every space stays on the line
        {u"a b ", 3, true, 1},       // a trailing space at the end is stepped over
        {u"ab ", 2, true, -1},
        {u"a ", 1, true, -1},
        {u"a\u200Bb", 2, false, 1},  // after a zero-width space
        {u"a))b", 3, false, 2},      // CL before AL; CL CL keeps going
        {u"1.5", 2, false, -1},      // IS before NU, NU before IS
        {u"x 1.5", 4, false, 1},     // back over the number to the space
        {u"\u4E00\u4E01", 1, false, 0},  // ideographs break anywhere
    };
    for (const Case& c : cases)
        EXPECT_EQ(BreakIndex(c.text, c.pos, c.lastChar), c.expected)
            << "pos " << c.pos << " last " << c.lastChar << " size " << c.text.size();
}

// Positions outside the text give no break instead of reading outside it.
TEST(LineBreak, PositionOutsideTheText) {
    const std::u16string text = u" a";
    EXPECT_EQ(BreakIndex(text, 0, true), -1);   // a space at position 0, last character
    EXPECT_EQ(BreakIndex(u" ", 0, true), -1);
    EXPECT_EQ(BreakIndex(u"a", 0, false), -1);
    EXPECT_EQ(BreakIndex(text, -1, false), -1);
    EXPECT_EQ(BreakIndex(text, 2, false), -1);
    EXPECT_EQ(BreakIndex(text, 99, true), -1);
    EXPECT_EQ(FindUnicodeLineBreak(nullptr, 0, 0, false), nullptr);
    EXPECT_EQ(FindUnicodeLineBreak(text.data(), 0, 0, false), nullptr);
}
