// Line breaking and placement of text pieces.
#include <string>
#include <vector>

#include "LayoutTestSupport.h"
#include "richtext/model/DVUni.h"

using namespace layouttest;

namespace {

struct Piece {
    // Offs is 1-based and, like Length, counts characters; Left and Top are pixels. The table
    // fills the fields in this order.
    int Offs, Length, Left, Top;
};

struct WrapCase {
    const char* name;
    std::string text;
    int width;
    std::vector<Piece> pieces;
};

class WrapTest : public ::testing::TestWithParam<WrapCase> {};

TEST_P(WrapTest, PiecesAtTheirPlaces) {
    const WrapCase& c = GetParam();
    Doc doc(c.width);
    doc.data->MaxTextWidth = c.width;  // the wrap width even below the text's minimal width
    doc.Text(c.text);
    doc.Format();
    ASSERT_EQ(doc.Count(), static_cast<int>(c.pieces.size())) << c.name;
    for (size_t i = 0; i < c.pieces.size(); ++i) {
        const TDVDrawLineInfo& d = doc.D(static_cast<int>(i));
        EXPECT_EQ(d.Offs, c.pieces[i].Offs) << c.name << " piece " << i;
        EXPECT_EQ(d.Length, c.pieces[i].Length) << c.name << " piece " << i;
        EXPECT_EQ(d.Left, c.pieces[i].Left) << c.name << " piece " << i;
        EXPECT_EQ(d.Top, c.pieces[i].Top) << c.name << " piece " << i;
        EXPECT_EQ(d.Width, 8 * c.pieces[i].Length) << c.name << " piece " << i;
        EXPECT_EQ(d.Height, 15) << c.name;
    }
}

// At width 80 a line takes 10 characters. In the first case the space at position 10 belongs to
// neither piece: one ends at 9, the next starts at 11.
INSTANTIATE_TEST_SUITE_P(
    Table, WrapTest,
    ::testing::Values(WrapCase{"wrap at a space", "aaaa bbbb cccc", 80, {{1, 9, 0, 0}, {11, 4, 0, 15}}},
                      WrapCase{"one line", "aaaa bbbb cccc", 200, {{1, 14, 0, 0}}},
                      WrapCase{"long word cut", "abcdefghijklmnop", 80, {{1, 10, 0, 0}, {11, 6, 0, 15}}},
                      WrapCase{"a character a line at least", "ab", 4, {{1, 1, 0, 0}, {2, 1, 0, 15}}},
                      WrapCase{"empty item", "", 80, {{1, 0, 0, 0}}}),
    [](const ::testing::TestParamInfo<WrapCase>& i) {
        std::string n = i.param.name;
        // Test names may hold only letters, digits and underscores, so the spaces are replaced.
        for (char& ch : n)
            if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

// 800 pixels take 100 characters, and 1048576 characters make 10485 full lines and a last one of
// 76.
TEST(Lines, MegabyteWithoutSpacesCutsIntoFullLines) {
    Doc doc(800);
    doc.Text(std::string(1 << 20, 'x'));
    doc.Format();
    ASSERT_EQ(doc.Count(), 10486);
    for (int i = 0; i < doc.Count() - 1; ++i) ASSERT_EQ(doc.D(i).Length, 100) << i;
    EXPECT_EQ(doc.D(doc.Count() - 1).Length, 76);
    EXPECT_EQ(doc.D(doc.Count() - 1).Top, 15 * 10485);
    EXPECT_EQ(doc.data->DocumentHeight, 15 * 10486);
}

// Seven characters fit in 56 pixels, but eight letters are visible, so the line breaks after the
// soft hyphen, which counts in Length.
TEST(Lines, SoftHyphenEndsALineWithAHyphen) {
    Doc doc(56);
    doc.data->MaxTextWidth = 56;
    const int uni = doc.AddTextStyle();
    doc.style.TextStyles().Items(uni).Unicode = true;
    doc.data->AddTextItem(CopyWideStringToBytes(u"abc\u00ADdefgh"), uni, TDVTag{}, 0);
    doc.Format();
    ASSERT_EQ(doc.Count(), 2);
    EXPECT_EQ(doc.D(0).Length, 4);
    // Three letters, the hidden soft hyphen, and the hyphen shown at the line end.
    EXPECT_EQ(doc.D(0).Width, 24 + 0 + 8);
    EXPECT_EQ(doc.D(1).Offs, 5);
    EXPECT_EQ(doc.D(1).Length, 5);
}

}  // namespace
