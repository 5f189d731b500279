// Paragraph properties: alignment, indents, spacing, breaks, tabs,
// justification, no-wrap, list markers, pictures, hyperlinks and bidi order.
#include <memory>
#include <string>

#include "LayoutTestSupport.h"
#include "platform/gfx/Graphics.h"
#include "richtext/model/DVItemGraphic.h"
#include "richtext/model/DVMarker.h"
#include "richtext/model/DVUni.h"

using namespace layouttest;

namespace {

std::unique_ptr<platform::TGraphic> Picture(int w, int h) { return std::make_unique<platform::TBitmap>(w, h); }

TEST(Paragraphs, AlignmentPlacesTheLine) {
    // The text abc is 24 wide, which leaves 76 of the 100 pixels: all of it goes to the left for
    // right alignment, half of it, 38, for centring.
    struct Case {
        TDVAlignment align;
        int left;
    } cases[] = {{TDVAlignment::dvaLeft, 0}, {TDVAlignment::dvaCenter, 38}, {TDVAlignment::dvaRight, 76}};
    for (const Case& c : cases) {
        Doc doc(100);
        int p;
        doc.AddPara(p).Alignment = c.align;
        doc.Text("abc", p);
        doc.Format();
        EXPECT_EQ(doc.D(0).Left, c.left) << static_cast<int>(c.align);
    }
}

// The picture is wider than the 80 pixels left beside the indent. Halving that negative slack
// would push it left of the indent, so the indent is the lower bound.
TEST(Paragraphs, CentredLineNeverLeftOfItsIndent) {
    Doc doc(100);
    doc.data->MaxTextWidth = 100;
    int p;
    TParaInfo& para = doc.AddPara(p);
    para.Alignment = TDVAlignment::dvaCenter;
    para.LeftIndent = 20;
    doc.data->AddPicture("", Picture(150, 10), p, 0);
    doc.Format();
    EXPECT_EQ(doc.D(0).Left, 20);
}

TEST(Paragraphs, FirstLineIndent) {
    // The first line's indent is added to the left indent: 20 + 10 gives 30 and 20 - 10 gives 10.
    // Later lines stay at 20.
    for (auto [first, expectFirst] : {std::pair{10, 30}, std::pair{-10, 10}}) {
        Doc doc(100);
        int p;
        TParaInfo& para = doc.AddPara(p);
        para.LeftIndent = 20;
        para.FirstIndent = first;
        doc.Text("aaaa bbbb cccc", p);
        doc.Format();
        ASSERT_GE(doc.Count(), 2);
        EXPECT_EQ(doc.D(0).Left, expectFirst) << first;
        EXPECT_EQ(doc.D(1).Left, 20) << first;
    }
}

TEST(Paragraphs, ExactLineHeight) {
    Doc doc(80);
    int p;
    TParaInfo& para = doc.AddPara(p);
    para.LineSpacingType = TDVLineSpacingType::dvlsLineHeightExact;
    para.LineSpacing = 20;
    doc.Text("aaaa bbbb cccc", p);
    doc.Format();
    ASSERT_EQ(doc.Count(), 2);
    // Baselines at 16 and 36: 16 above and 4 below each.
    EXPECT_EQ(doc.D(0).Top, 16 - 11);
    EXPECT_EQ(doc.D(1).Top - doc.D(0).Top, 20);
    EXPECT_EQ(doc.D(0).Top - doc.D(0).SpaceAbove, 0);
    // The text spans 5 to 20, so it already reaches the bottom of the exact height and no space is
    // left to add below.
    EXPECT_EQ(doc.D(0).Top + doc.D(0).Height + doc.D(0).SpaceBelow, 20);
    EXPECT_EQ(doc.data->DocumentHeight, 40);
}

TEST(Paragraphs, LineSpacingBelowTheLine) {
    // 150 percent of 15 is 22.5, cut to 22, which leaves 7 below the line. At 40 percent the
    // result would be smaller than the line itself, and the space stays 0 instead of turning
    // negative.
    struct Case {
        TDVLineSpacingType type;
        int value;
        int spaceBelow;
    } cases[] = {{TDVLineSpacingType::dvlsPercent, 150, 7},
                 {TDVLineSpacingType::dvlsPercent, 100, 0},
                 {TDVLineSpacingType::dvlsPercent, 40, 0},
                 {TDVLineSpacingType::dvlsSpaceBetween, 5, 5}};
    for (const Case& c : cases) {
        Doc doc(80);
        int p;
        TParaInfo& para = doc.AddPara(p);
        para.LineSpacingType = c.type;
        para.LineSpacing = c.value;
        doc.Text("aaaa bbbb cccc", p);
        doc.Format();
        ASSERT_EQ(doc.Count(), 2);
        EXPECT_EQ(doc.D(0).SpaceBelow, c.spaceBelow) << c.value;
        EXPECT_EQ(doc.D(1).Top, 15 + c.spaceBelow) << c.value;
    }
}

TEST(Paragraphs, SpaceBeforeAndAfterBetweenParagraphs) {
    Doc doc(200);
    int p1, p2;
    doc.AddPara(p1).SpaceAfter = 6;
    doc.AddPara(p2).SpaceBefore = 4;
    doc.Text("one", p1);
    doc.Text("two", p2);
    doc.Format();
    ASSERT_EQ(doc.Count(), 2);
    EXPECT_EQ(doc.D(0).Top, 0);
    // The two spacings add up; the larger one does not swallow the smaller.
    EXPECT_EQ(doc.D(1).Top, 15 + 6 + 4);
    EXPECT_EQ(doc.data->DocumentHeight, 15 + 10 + 15);
}

TEST(Paragraphs, BreakIsElevenHighAcrossTheWrapWidth) {
    Doc doc(200);
    doc.Text("a");
    auto brk = std::make_unique<TDVBreakItemInfo>(doc.data.get());
    brk->StyleNo = dvsBreak;
    doc.data->AddItem("", std::move(brk));
    doc.Text("b");
    doc.Format();
    ASSERT_EQ(doc.Count(), 3);
    EXPECT_EQ(doc.D(1).Height, 11);
    EXPECT_EQ(doc.D(1).Width, doc.data->WrapWidth);
    EXPECT_EQ(doc.D(1).Top, 15);
    // The break is a 1 pixel line with 5 pixels on either side, so the next paragraph starts at
    // 26.
    EXPECT_EQ(doc.D(2).Top, 15 + 5 + 1 + 5);
}

void AddTab(Doc& doc, int paraNo) {
    auto tab = std::make_unique<TDVTabItemInfo>(doc.data.get());
    tab->StyleNo = dvsTab;
    tab->ParaNo = paraNo;
    doc.data->AddItem("", std::move(tab));
}

// The text is 48 wide and the stop is at 200. A right tab ends the text there, from 152; a centre
// tab puts 24 on each side, from 176; a left tab starts it there. The tab itself fills the gap up
// to the text.
TEST(Paragraphs, RightAndCentreTabs) {
    struct Case {
        TDVTabAlign align;
        int left, right;
    } cases[] = {{TDVTabAlign::dvtaRight, 152, 200}, {TDVTabAlign::dvtaCenter, 176, 224},
                 {TDVTabAlign::dvtaLeft, 200, 248}};
    for (const Case& c : cases) {
        Doc doc(400);
        int p;
        TDVTabInfo& t = doc.AddPara(p).Tabs.Add();
        t.SetPosition(200);
        t.Align = c.align;
        AddTab(doc, p);
        doc.Text("abcdef", -1);
        doc.Format();
        ASSERT_EQ(doc.Count(), 2);
        EXPECT_EQ(doc.D(1).Left, c.left) << static_cast<int>(c.align);
        EXPECT_EQ(doc.D(1).Left + doc.D(1).Width, c.right) << static_cast<int>(c.align);
        EXPECT_EQ(doc.D(0).Left + doc.D(0).Width, doc.D(1).Left);
    }
}

// The tab starts at the indent of 60, already beyond the stop at 30, so the distance to the stop
// is negative and must not become the width.
TEST(Paragraphs, TabOnANewLinePastItsStopHasNoNegativeWidth) {
    Doc doc(100);
    int p;
    TParaInfo& para = doc.AddPara(p);
    para.LeftIndent = 60;
    TDVTabInfo& t = para.Tabs.Add();
    t.SetPosition(30);
    t.Align = TDVTabAlign::dvtaRight;
    doc.Text("xxxx", p);
    AddTab(doc, p);
    doc.Format();
    for (int i = 0; i < doc.Count(); ++i) EXPECT_GE(doc.D(i).Width, 0);
}

// The first line holds 11 characters, 88 pixels, which leaves 14 for three gaps. The shares match
// dividing what is left by the gaps left: 14 / 3 = 4, 10 / 2 = 5, 5 / 1 = 5. Each piece after the
// first begins with its space, and its width includes its share, so the second is 24 + 4 = 28
// wide.
TEST(Paragraphs, JustifiedSlackSharedFromTheLeft) {
    Doc doc(102);
    int p;
    doc.AddPara(p).Alignment = TDVAlignment::dvaJustify;
    doc.Text("aa bb cc dd eeeeeeeeee", p);
    doc.Format();
    ASSERT_EQ(doc.Count(), 5);
    const int extra[] = {0, 4, 5, 5};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(doc.D(i).ExtraWidth, extra[i]) << i;
    EXPECT_EQ(doc.D(1).Left, 16);
    EXPECT_EQ(doc.D(2).Left, 16 + 28);
    EXPECT_EQ(doc.D(3).Left + doc.D(3).Width, 102);
    // The last line stays left-aligned, its space consumed by the wrap.
    EXPECT_EQ(doc.D(4).Left, 0);
    EXPECT_EQ(doc.D(4).ExtraWidth, 0);
    // The space at offset 12 belongs to no piece, so the long word starts at 13.
    EXPECT_EQ(doc.D(4).Offs, 13);
}

TEST(Paragraphs, JustifiedWithABidiModeIsLeftAligned) {
    Doc doc(102);
    int p;
    TParaInfo& para = doc.AddPara(p);
    para.Alignment = TDVAlignment::dvaJustify;
    para.BiDiMode = TDVBiDiMode::dvbdLeftToRight;
    doc.Text("aa bb cc dd eeeeeeeeee", p);
    doc.Format();
    for (int i = 0; i < doc.Count(); ++i) EXPECT_EQ(doc.D(i).ExtraWidth, 0);
}

// Wrapping is switched off once by the paragraph option and once for the whole data. Either way 14
// characters stay on one line, and TextWidth reports their 112 pixels although the document is 80
// wide.
TEST(Paragraphs, NoWrapAndWordWrapOffLayFullLines) {
    for (bool paraNoWrap : {true, false}) {
        Doc doc(80);
        int p;
        if (paraNoWrap) doc.AddPara(p).Options = dvpaoNoWrap;
        else {
            p = 0;
            doc.data->WordWrap = false;
        }
        doc.Text("aaaa bbbb cccc", p);
        doc.Format();
        ASSERT_EQ(doc.Count(), 1) << paraNoWrap;
        EXPECT_EQ(doc.D(0).Length, 14);
        EXPECT_EQ(doc.data->TextWidth, 112);
    }
}

TEST(Paragraphs, ListMarkerAndContinuationLines) {
    Doc doc(120);
    TDVListInfo& list = doc.style.ListStyles().Add();
    TDVListLevel& level = list.Levels.Add();
    level.MarkerIndent = 5;
    level.LeftIndent = 24;
    level.FirstIndent = 0;
    auto marker = std::make_unique<TDVMarkerItemInfo>(doc.data.get(), 0, 0, 1, false);
    marker->ParaNo = 0;
    doc.data->AddItem("", std::move(marker));
    doc.Text("aaaa bbbb cccc dddd", -1);
    doc.Format();
    ASSERT_GE(doc.Count(), 3);
    EXPECT_EQ(doc.D(0).Left, 5);
    EXPECT_TRUE(doc.D(0).FromNewLine);
    EXPECT_FALSE(doc.D(1).FromNewLine);
    // The search starts at 2 because the marker and the first piece of text share the first line.
    // If no later piece starts a line, the -1 fails the assertion below.
    int cont = -1;
    for (int i = 2; i < doc.Count(); ++i)
        if (doc.D(i).FromNewLine) {
            cont = i;
            break;
        }
    ASSERT_GE(cont, 0);
    EXPECT_EQ(doc.D(cont).Left, 24);
}

TEST(Paragraphs, PictureVerticalAlignments) {
    // A 20 x 30 picture with 1 pixel of spacing around: 22 x 32.
    struct Case {
        // The value picks what the text baseline lines up with. With 0 it is the picture's bottom,
        // at 32; with 1 its middle, at 16. With 2 the tops meet.
        uint8_t vAlign;
        int textTop, pictureTop;
    } cases[] = {{0, 32 - 11, 0}, {1, 16 - 11, 0}, {2, 0, 0}};
    for (const Case& c : cases) {
        Doc doc(200);
        doc.Text("ab");
        doc.data->AddPicture("", Picture(20, 30), -1, c.vAlign);
        doc.Format();
        ASSERT_EQ(doc.Count(), 2);
        // The braces turn the value into an int, since a uint8_t would be streamed as a character.
        EXPECT_EQ(doc.D(0).Top, c.textTop) << int{c.vAlign};
        EXPECT_EQ(doc.D(1).Top, c.pictureTop) << int{c.vAlign};
        EXPECT_EQ(doc.D(1).Height, 32);
        EXPECT_EQ(doc.D(1).Left, 16);
    }
}

// Jumps holds one area for each line the link covers, both with the same Id, while JumpCount
// counts the link once.
TEST(Paragraphs, WrappedHyperlinkGivesOneIndexTwoAreas) {
    Doc doc(80);
    const int link = doc.AddTextStyle();
    doc.style.TextStyles().Items(link).Jump = true;
    doc.Text("aaaa bbbb cccc", 0, link);
    doc.Format();
    ASSERT_EQ(doc.data->Jumps.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        const TDVJumpInfo& j = *doc.data->Jumps[static_cast<size_t>(i)];
        EXPECT_EQ(j.Id, 0);
        EXPECT_EQ(j.DrawItemNo, i);
        EXPECT_EQ(j.Left, doc.D(i).Left);
        EXPECT_EQ(j.Top, doc.D(i).Top);
        EXPECT_EQ(j.Width, doc.D(i).Width);
    }
    EXPECT_EQ(doc.data->GetItem(0)->JumpID, 0);
    EXPECT_EQ(doc.data->JumpCount, 1);
}

TEST(Paragraphs, JustifiedHyperlinkKeepsJumpsOnLiveDrawItems) {
    // The wrap deletes a piece made only of a space; its area goes with it.
    Doc doc(100);
    const int link = doc.AddTextStyle();
    doc.style.TextStyles().Items(link).Jump = true;
    int p;
    doc.AddPara(p).Alignment = TDVAlignment::dvaJustify;
    doc.Text("aaaa bbbb cccc dddd eeee ffff", p, link);
    doc.Format();
    ASSERT_EQ(doc.data->Jumps.size(), static_cast<size_t>(doc.Count()));
    for (size_t i = 0; i < doc.data->Jumps.size(); ++i) {
        const TDVJumpInfo& j = *doc.data->Jumps[i];
        // Draw item numbers have to run without a gap, so an area after a deleted piece must have
        // been renumbered.
        EXPECT_EQ(j.DrawItemNo, static_cast<int>(i));
        EXPECT_EQ(j.Width, doc.D(j.DrawItemNo).Width);
        EXPECT_EQ(j.Id, 0);
    }
}

std::string Utf16(std::u16string_view s) { return CopyWideStringToBytes(s); }

TEST(Bidi, HebrewWordsReverseInsideALeftToRightLine) {
    Doc doc(400);
    const int uni = doc.AddTextStyle();
    doc.style.TextStyles().Items(uni).Unicode = true;
    int p;
    doc.AddPara(p).BiDiMode = TDVBiDiMode::dvbdLeftToRight;
    doc.data->AddTextItem(Utf16(u"A"), uni, TDVTag{}, p);
    // The -1 keeps the words in one paragraph as separate items, so their order on the line can be
    // read from their draw items.
    for (const char16_t* w : {u"\u05D0\u05D1", u"\u05D2\u05D3", u"\u05D4\u05D5"})
        doc.data->AddTextItem(Utf16(w), uni, TDVTag{}, -1);
    doc.data->AddTextItem(Utf16(u"E"), uni, TDVTag{}, -1);
    doc.Format();
    ASSERT_EQ(doc.Count(), 5);
    // Visual order A, D, C, B, E.
    EXPECT_LT(doc.D(0).Left, doc.D(3).Left);
    EXPECT_LT(doc.D(3).Left, doc.D(2).Left);
    EXPECT_LT(doc.D(2).Left, doc.D(1).Left);
    EXPECT_LT(doc.D(1).Left, doc.D(4).Left);
    EXPECT_EQ(doc.D(0).Left, 0);
    EXPECT_EQ(doc.D(3).Left, doc.D(0).Width);
}

// The empty item must not upset the left-to-right order: it has no width, so it and cd share the
// left edge at 16, right after ab.
TEST(Bidi, EmptyPieceTakesTheParagraphsDirection) {
    Doc doc(400);
    int p;
    doc.AddPara(p).BiDiMode = TDVBiDiMode::dvbdLeftToRight;
    doc.Text("ab", p);
    doc.Text("", -1);
    doc.Text("cd", -1);
    doc.Format();
    ASSERT_EQ(doc.Count(), 3);
    EXPECT_EQ(doc.D(0).Left, 0);
    EXPECT_EQ(doc.D(1).Left, 16);
    EXPECT_EQ(doc.D(2).Left, 16);
}

// The line is aligned to the right and the indent takes 10 of the 100 pixels on that side, so the
// text ends at 90.
TEST(Bidi, RightToLeftParagraphHasItsFirstLineIndentOnTheRight) {
    Doc doc(100);
    int p;
    TParaInfo& para = doc.AddPara(p);
    para.BiDiMode = TDVBiDiMode::dvbdRightToLeft;
    para.Alignment = TDVAlignment::dvaRight;
    para.FirstIndent = 10;
    doc.Text("abc", p);
    doc.Format();
    ASSERT_EQ(doc.Count(), 1);
    EXPECT_EQ(doc.D(0).Left + doc.D(0).Width, 90);
}

}  // namespace
