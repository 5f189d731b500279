/*
 * Checks paragraph styles with their borders, backgrounds and tabs: defaults, comparison, copying
 * by property mask, storage, CSS output, scoring, merging and drawing. Most tests change a few
 * fields of a default style and look at what a single operation makes of them. Property masks run
 * through many of the tests, but their sense depends on the method: IsEqualInProperties takes the
 * properties to ignore, while AssignValidProperties and FindEqualStyle take those to use. Settings
 * files hold values that differ from the defaults, so exact key lists can be compared; colours are
 * written with red in the low byte.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "platform/gfx/Graphics.h"
#include "richtext/model/DVStyle.h"
#include "StyleTestUtil.h"

using namespace richtext;
using platform::clNone;

TEST(ParaStyle, NewStyleHasTheClassDefaults) {
    TParaInfo p;
    EXPECT_EQ(p.StyleName(), "Paragraph Style");
    EXPECT_EQ(p.LineSpacing, 100);
    EXPECT_EQ(p.LineSpacingType, TDVLineSpacingType::dvlsPercent);
    EXPECT_EQ(p.Alignment, TDVAlignment::dvaLeft);
    EXPECT_EQ(p.Border.Width, 1);
    EXPECT_EQ(p.Border.InternalWidth, 1);
    EXPECT_EQ(p.Border.Color, platform::clWindowText);
    EXPECT_EQ(p.Border.Style, TDVBorderStyle::dvbNone);
    // The sides start out visible, but with style dvbNone no border is shown; choosing a style is
    // enough to get all four. In NextParaNo and DefStyleNo, -1 stands for no reference.
    EXPECT_TRUE(p.Border.VisibleBorders.IsAllEqual(true));
    EXPECT_EQ(p.Background.Color, clNone);
    EXPECT_EQ(p.Tabs.Count(), 0);
    EXPECT_EQ(p.NextParaNo, -1);
    EXPECT_EQ(p.DefStyleNo, -1);
    EXPECT_EQ(p.Tabs.Owner(), &p);
}

TEST(ParaStyle, BorderTotalWidth) {
    // The totals add up lines and gaps, with a thick line counting as two widths. Double is 2 * 1
    // + 1 = 3, triple 3 * 2 + 2 * 1 = 8, thick inside 3 * 2 + 1 = 7, and thick outside 3 * 1 + 3 =
    // 6. Without a style the widths count for nothing.
    struct Case {
        TDVBorderStyle style;
        int width, internal, total;
    } cases[] = {
        {TDVBorderStyle::dvbNone, 3, 2, 0},         {TDVBorderStyle::dvbSingle, 3, 2, 3},
        {TDVBorderStyle::dvbDouble, 1, 1, 3},       {TDVBorderStyle::dvbTriple, 2, 1, 8},
        {TDVBorderStyle::dvbThickInside, 2, 1, 7},  {TDVBorderStyle::dvbThickOutside, 1, 3, 6},
    };
    for (const Case& c : cases) {
        TDVBorder b;
        b.Style = c.style;
        b.Width = c.width;
        b.InternalWidth = c.internal;
        EXPECT_EQ(b.GetTotalWidth(), c.total);
    }
}

TEST(Tabs, KeptInPositionOrder) {
    TDVTabInfos tabs;
    tabs.Add().SetPosition(100);
    tabs.Add().SetPosition(50);
    tabs.Add().SetPosition(100);
    TDVTabInfo& t = tabs.Add();
    EXPECT_EQ(&tabs.Items(3), &t);  // stays at the end until positioned
    // Setting the position is what moves a tab: this one goes from index 3 to index 0. Two tabs at
    // the same position are both kept.
    t.SetPosition(10);
    ASSERT_EQ(tabs.Count(), 4);
    EXPECT_EQ(tabs[0].Position(), 10);
    EXPECT_EQ(tabs[1].Position(), 50);
    EXPECT_EQ(tabs[2].Position(), 100);
    EXPECT_EQ(tabs[3].Position(), 100);
}

TEST(Tabs, SortComparesPositionsNotTheirDifference) {
    TDVTabInfos tabs;
    // INT32_MAX - INT32_MIN does not fit in 32 bits, so a comparison by subtraction could wrap and
    // reverse the order of these two.
    tabs.Add().SetPosition(INT32_MAX);
    tabs.Add().SetPosition(INT32_MIN);
    tabs.Add().SetPosition(5);
    EXPECT_EQ(tabs[0].Position(), INT32_MIN);
    EXPECT_EQ(tabs[1].Position(), 5);
    EXPECT_EQ(tabs[2].Position(), INT32_MAX);
}

TEST(Tabs, DisplayName) {
    TDVTabInfo t;
    t.SetPosition(40);
    t.Align = TDVTabAlign::dvtaRight;
    EXPECT_EQ(t.DisplayName(), "Right at 40");
    t.Leader = ".";
    // The leader is shown six times in brackets; without a leader the brackets are left out too.
    EXPECT_EQ(t.DisplayName(), "Right at 40 (......)");
}

TEST(ParaStyles, InvalidStyleHasARedBorder) {
    TParaInfos empty;
    TParaInfo& bad = empty.Items(-1);
    EXPECT_EQ(&bad, &empty.Items(0));
    EXPECT_EQ(bad.SpaceBefore, 1);
    EXPECT_EQ(bad.SpaceAfter, 1);
    EXPECT_EQ(bad.LeftIndent, 1);
    EXPECT_EQ(bad.RightIndent, 1);
    EXPECT_EQ(bad.FirstIndent, 0);
    EXPECT_EQ(bad.Border.Color, 255);
    EXPECT_EQ(bad.Border.Style, TDVBorderStyle::dvbSingle);
    EXPECT_EQ(bad.Border.Width, 2);
    EXPECT_EQ(bad.Border.BorderOffsets.Left, 1);
    EXPECT_EQ(bad.Border.BorderOffsets.Bottom, 1);

    TParaInfos one;
    one.Add().Alignment = TDVAlignment::dvaCenter;
    EXPECT_EQ(one.Items(1).Alignment, TDVAlignment::dvaCenter);
    EXPECT_EQ(one.Items(1).Border.Color, 255);
}

TEST(ParaStyle, WidowOrphanControlIsComparedButHasNoBitAndNoKey) {
    TParaInfo a, b;
    b.Options = dvpaoWidowOrphanControl;
    EXPECT_FALSE(a.IsEqual(b, false));
    // Nothing is ignored with a mask of 0, yet the styles count as equal: the option has no
    // property bit, so methods that work by mask cannot see it. For the same reason
    // AssignValidProperties does not copy it even with the full mask, while Assign does.
    EXPECT_TRUE(a.IsEqualInProperties(b, 0));
    TParaInfo c;
    c.AssignValidProperties(b, kDVAllParaInfoProperties);
    EXPECT_EQ(c.Options, 0);
    c.Assign(b);
    EXPECT_EQ(c.Options, dvpaoWidowOrphanControl);

    TDVMemIniFile ini;
    b.Options |= dvpaoNoWrap;
    b.SaveToINI(ini, "S", "P%s");
    EXPECT_EQ(ini.Keys("S"), (std::vector<std::string>{"PStyleName", "PNoWrap"}));
    TParaInfo d;
    d.Options = dvpaoWidowOrphanControl | dvpaoReadOnly;
    d.LoadFromINI(ini, "S", "P%s");
    EXPECT_EQ(d.Options, dvpaoNoWrap);  // reading clears the options first

    TParaInfo e;
    // Unlike the settings file, the property stream keeps the option.
    ASSERT_TRUE(styletest::StreamCopy(b, e));
    EXPECT_EQ(e.Options, dvpaoWidowOrphanControl | dvpaoNoWrap);
}

TEST(ParaStyle, ParaStylesNeverCompareBaseStyle) {
    TParaInfo a, b;
    b.SetBaseStyleNo(4);
    EXPECT_TRUE(a.IsEqual(b, false));
    EXPECT_TRUE(a.IsEqualInProperties(b, 0));
    b.SetStyleTemplateId(2);
    // The mask ignores each property that has a bit, but the style template and the
    // modified-property sets are compared regardless of it.
    EXPECT_FALSE(a.IsEqualInProperties(b, kDVAllParaInfoProperties));
    b.SetStyleTemplateId(-1);
    b.ModifiedProperties2 = 1;
    EXPECT_FALSE(a.IsEqualInProperties(b, kDVAllParaInfoProperties));
}

TEST(ParaStyle, IsEqualInPropertiesByNestedBits) {
    TParaInfo a, b;
    b.Border.BorderOffsets.Top = 5;
    b.Border.VisibleBorders.Left = false;
    b.Background.BorderOffsets.Right = 2;
    b.Tabs.Add().SetPosition(20);
    b.NextParaNo = 1;
    // The differences the comparison is told to overlook. The loop below takes one bit out at a
    // time, which proves that each bit covers its own part and that no other bit hides it. Tabs
    // have a single bit for the whole collection.
    TDVParaInfoProperties ignore = ParaProp(dvpiBorder_BO_Top) | ParaProp(dvpiBorder_Vis_Left) |
                                   ParaProp(dvpiBackground_BO_Right) | ParaProp(dvpiTabs) | ParaProp(dvpiNextParaNo);
    EXPECT_TRUE(a.IsEqualInProperties(b, ignore));
    for (auto p : {dvpiBorder_BO_Top, dvpiBorder_Vis_Left, dvpiBackground_BO_Right, dvpiTabs, dvpiNextParaNo})
        EXPECT_FALSE(a.IsEqualInProperties(b, ignore & ~ParaProp(p))) << p;
    EXPECT_FALSE(a.IsEqual(b, true));
}

TEST(ParaStyle, AssignValidPropertiesByNestedBits) {
    TParaInfo src, dst;
    src.Border.Color = 0x123456;
    src.Border.Width = 4;
    src.Border.BorderOffsets.SetAll(7);
    src.Background.Color = 0x00FF00;
    src.Tabs.Add().SetPosition(30);
    src.Options = dvpaoKeepWithNext | dvpaoReadOnly;
    src.DefStyleNo = 2;
    // Only the named parts are copied, down to one side of the border offsets: Bottom becomes 7
    // while Top stays 0. Options are merged bit by bit, so ReadOnly, set in the source but not in
    // the mask, does not come along.
    dst.AssignValidProperties(src, ParaProp(dvpiBorder_Color) | ParaProp(dvpiBorder_BO_Bottom) |
                                       ParaProp(dvpiTabs) | ParaProp(dvpiKeepWithNext) | ParaProp(dvpiDefStyleNo));
    EXPECT_EQ(dst.Border.Color, 0x123456);
    EXPECT_EQ(dst.Border.Width, 1);
    EXPECT_EQ(dst.Border.BorderOffsets.Bottom, 7);
    EXPECT_EQ(dst.Border.BorderOffsets.Top, 0);
    EXPECT_EQ(dst.Background.Color, clNone);
    EXPECT_EQ(dst.Tabs.Count(), 1);
    EXPECT_EQ(dst.Options, dvpaoKeepWithNext);
    EXPECT_EQ(dst.DefStyleNo, 2);
}

TEST(ParaStyle, SettingsKeysNestAndRoundTrip) {
    TParaInfo p;
    p.Border.Width = 3;
    p.Border.BorderOffsets.Left = 2;
    p.Border.VisibleBorders.Top = false;
    p.Background.Color = 0x00FFFF;
    p.Tabs.Add().SetPosition(40);
    TDVTabInfo& t = p.Tabs.Add();
    t.SetPosition(80);
    t.Align = TDVTabAlign::dvtaCenter;
    t.Leader = "-";
    p.NextParaNo = 3;
    TDVMemIniFile ini;
    p.SaveToINI(ini, "S", "P%s");
    // Each nested part extends the key pattern with its own name, as in PBorderOffsetsLeft.
    // Defaults are left out, so tab 0 has a position key only, while tab 1 also has its alignment
    // and leader.
    EXPECT_EQ(ini.Keys("S"),
              (std::vector<std::string>{"PStyleName", "PBorderWidth", "PBorderOffsetsLeft", "PBorderVisibleTop",
                                        "PBackgroundColor", "PTabTabCount", "PTabTabPos0", "PTabTabPos1",
                                        "PTabTabAlign1", "PTabTabLeader1", "PNextParaNo"}));
    TParaInfo q;
    q.LoadFromINI(ini, "S", "P%s");
    EXPECT_TRUE(q.IsEqual(p, false));

    TParaInfo fresh, r;
    r.Alignment = TDVAlignment::dvaJustify;
    r.SetStyleName("X");
    // Reading a section that does not exist still resets the style, name included, instead of
    // keeping the old values.
    r.LoadFromINI(ini, "Nothing", "P%s");
    EXPECT_TRUE(r.IsEqual(fresh, false));
    EXPECT_EQ(r.StyleName(), "Paragraph Style");
}

TEST(ParaStyle, SettingsCountsAreBounded) {
    struct Case {
        const char* count;
        int expected;
    } cases[] = {{"-5", 0}, {"3", 3}, {"5000", 1000}, {"x", 0}};
    // Negative and unreadable counts give no tabs, and 5000 is cut to 1000, so a damaged file
    // cannot ask for an unlimited number. Tabs within the count are made even though they have no
    // position keys.
    for (const Case& c : cases) {
        TDVMemIniFile ini;
        ini.SetText(std::string("[S]\nTabTabCount=") + c.count + "\n");
        TParaInfo p;
        p.LoadFromINI(ini, "S", "%s");
        EXPECT_EQ(p.Tabs.Count(), c.expected) << c.count;
    }
}

TEST(ParaStyle, StreamRoundTripWithParts) {
    TParaInfo p;
    p.FirstIndent = -10;
    p.Alignment = TDVAlignment::dvaRight;
    p.Border.Style = TDVBorderStyle::dvbTriple;
    p.Border.VisibleBorders.SetValues(true, false, true, false);
    p.Border.BorderOffsets.SetAll(3);
    p.Background.Color = 0x0000FF;
    p.Background.BorderOffsets.Top = 9;
    p.LineSpacing = 24;
    p.LineSpacingType = TDVLineSpacingType::dvlsLineHeightExact;
    p.Options = dvpaoKeepLinesTogether;
    p.BiDiMode = TDVBiDiMode::dvbdLeftToRight;
    p.Tabs.Add().SetPosition(70);
    p.Tabs.Add().SetPosition(20);
    // The tabs are already sorted to 20 and 70 here, so index 1 is the tab at 70.
    p.Tabs[1].Leader = ".";
    p.NextParaNo = 2;
    p.DefStyleNo = 1;
    p.ModifiedProperties1 = ParaProps1(ParaProp(dvpiBorder_Vis_Bottom));
    p.ModifiedProperties2 = ParaProps2(ParaProp(dvpiBiDiMode));
    TParaInfo q;
    // This tab must be gone after reading: the stream replaces the collection, so two tabs are
    // expected and not three.
    q.Tabs.Add().SetPosition(5);
    ASSERT_TRUE(styletest::StreamCopy(p, q));
    EXPECT_TRUE(q.IsEqual(p, false));
    EXPECT_EQ(q.Tabs.Count(), 2);
    EXPECT_EQ(q.ModifiedProperties2, p.ModifiedProperties2);
}

TEST(ParaStyle, CSSFragments) {
    TParaInfo plain;
    // Without a base style the declarations are written in full; with a base, only what differs
    // from it, so a style based on itself gives an empty string. The third argument leaves out
    // text-align, and the last puts each declaration on its own line.
    EXPECT_EQ(plain.CSSText(nullptr, false, false, false),
              " text-align: left; text-indent: 0px; padding: 0px 0px 0px 0px; margin: 0px 0px 0px 0px;");
    EXPECT_EQ(plain.CSSText(nullptr, false, true, false), " text-indent: 0px; padding: 0px 0px 0px 0px; margin: 0px 0px 0px 0px;");
    EXPECT_EQ(plain.CSSText(&plain, false, false, false), "");

    // Spacing is a percentage written as a factor with two decimals. 105 needs its zero (1.05, not
    // 1.5), and -50 must keep its sign although its whole part is 0. 100 is written only to
    // override a base that has another value; a baseSpacing of -1 means no base.
    struct Case {
        int spacing;
        int baseSpacing;
        const char* decl;  // null: none
    } cases[] = {
        {100, -1, nullptr}, {150, -1, " line-height: 1.50;"}, {105, -1, " line-height: 1.05;"},
        {100, 150, " line-height: 1.00;"}, {-50, -1, " line-height: -0.50;"}, {-150, -1, " line-height: -1.50;"},
        {150, 150, nullptr},
    };
    for (const Case& c : cases) {
        TParaInfo p, base;
        p.LineSpacing = c.spacing;
        base.LineSpacing = c.baseSpacing;
        std::string css = p.CSSText(c.baseSpacing >= 0 ? &base : nullptr, false, false, false);
        if (c.decl)
            EXPECT_NE(css.find(c.decl), std::string::npos) << css;
        else
            EXPECT_EQ(css.find("line-height"), std::string::npos) << css;
    }

    TParaInfo b;
    b.Border.Style = TDVBorderStyle::dvbDouble;
    b.Border.Color = 0x0000FF;
    b.Border.VisibleBorders.Left = false;
    b.Border.BorderOffsets.SetAll(2);
    b.LeftIndent = 10;
    b.Options = dvpaoNoWrap | dvpaoKeepWithNext;
    // Padding is taken back out of the margin so that the text stays where its indents put it: 0 -
    // 2 = -2 on three sides and 10 - 2 = 8 on the left. The double border is 2 * 1 + 1 = 3 wide,
    // and the hidden side is switched off after the general border declarations, which would
    // otherwise override it.
    EXPECT_EQ(b.CSSText(nullptr, false, true, true),
              " text-indent: 0px;\r\n white-space: nowrap;\r\n page-break-after: avoid;\r\n"
              " border-color: #ff0000;\r\n border-style: double;\r\n border-width: 3px;\r\n border-left: none;\r\n"
              " padding: 2px 2px 2px 2px;\r\n margin: -2px -2px -2px 8px;\r\n");
    // In the other direction, the plain style has to cancel what it would inherit from b, so the
    // defaults are spelled out.
    EXPECT_EQ(plain.CSSText(&b, false, true, false),
              " white-space: normal; page-break-after: auto; border: none; padding: 0px 0px 0px 0px;"
              " margin: 0px 0px 0px 0px;");

    TParaInfo ind;
    ind.FirstIndent = 5;
    ind.LeftIndent = 7;
    // The second argument leaves out the first-line and left indents. The margins are then written
    // side by side, as the short form would set the left one too.
    std::string css = ind.CSSText(nullptr, true, true, false);
    EXPECT_EQ(css, " padding: 0px 0px 0px 0px; margin-top: 0px; margin-right: 0px; margin-bottom: 0px;");

    TParaInfo bg;
    bg.Background.Color = 0x00FF00;
    bg.Background.BorderOffsets.SetAll(4);
    EXPECT_EQ(bg.CSSText(nullptr, false, true, false),
              " text-indent: 0px; background: #00ff00; padding: 4px 4px 4px 4px; margin: -4px -4px -4px -4px;");
}

TEST(ParaStyle, SimilarityTerms) {
    TParaInfo a, b;
    int64_t same = a.SimilarityValue(b);
    TParaInfo c;
    c.LineSpacingType = TDVLineSpacingType::dvlsLineHeightAtLeast;
    c.LineSpacing = 0;  // no line spacing either way: no penalty
    // Different spacing types lose the points that equal spacing values would earn. A further
    // 20000 goes only when there is real spacing to differ in: "at least 0" and 100 percent both
    // mean none.
    EXPECT_EQ(same - a.SimilarityValue(c), DVCompareInts(100, 100, 5000));
    c.LineSpacing = 12;
    EXPECT_EQ(same - a.SimilarityValue(c), DVCompareInts(100, 100, 5000) + 20000);
    TParaInfo d;
    d.Options = dvpaoReadOnly;
    EXPECT_EQ(same - a.SimilarityValue(d), 100000);
    TParaInfo e;
    e.Tabs.Add().SetPosition(10);
    EXPECT_EQ(same - a.SimilarityValue(e), 400);
    TParaInfo f;
    f.Border.Style = TDVBorderStyle::dvbSingle;  // four sides visible in one only
    // The sides are flagged visible in both styles, but a has no border style, so each of the four
    // counts as a difference: 160000 in total.
    EXPECT_EQ(same - a.SimilarityValue(f), 4 * 40000);
}

TEST(ParaStyles, FindEqualStylePrefersTheGivenNumber) {
    TParaInfos infos;
    infos.Add();
    infos.Add();
    TParaInfo sample;
    // Both styles match, so the given number decides. 5 is out of range and the search falls back
    // to the first match, 0; -1 means that no style matches.
    EXPECT_EQ(infos.FindEqualStyle(1, sample, kDVAllParaInfoProperties), 1);
    EXPECT_EQ(infos.FindEqualStyle(5, sample, kDVAllParaInfoProperties), 0);
    sample.SpaceAfter = 3;
    EXPECT_EQ(infos.FindEqualStyle(1, sample, kDVAllParaInfoProperties), -1);
    // Here the mask lists what must match: with SpaceAfter taken out, the difference of 3 no
    // longer counts.
    EXPECT_EQ(infos.FindEqualStyle(1, sample, kDVAllParaInfoProperties & ~ParaProp(dvpiSpaceAfter)), 1);
}

TEST(ParaStyleMerge, ReferencesOfAppendedStyles) {
    TParaInfos target, source;
    target.Add();
    TParaInfo& a = source.Add();
    a.SpaceAfter = 4;
    a.NextParaNo = 9;   // beyond the mapping
    a.DefStyleNo = 1;
    TParaInfo& b = source.Add();
    b.SpaceAfter = 5;
    b.NextParaNo = 0;
    b.DefStyleNo = 6;   // beyond the text mapping
    TDVIntegerList textMapping;
    textMapping.Add(0);
    textMapping.Add(4);
    TDVIntegerList mapping;
    // Neither source style has an equal in the target, so they are appended as 1 and 2, and their
    // references are translated. b.NextParaNo 0 becomes mapping[0] = 1, and a.DefStyleNo 1 becomes
    // textMapping[1] = 4. References beyond a mapping, 9 and 6, turn into -1 so that they cannot
    // point at an unrelated style. The source keeps its own numbers.
    target.MergeWith(source, 0, nullptr, mapping, &textMapping);
    EXPECT_EQ(mapping.Values(), (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(target.Items(1).NextParaNo, -1);
    EXPECT_EQ(target.Items(1).DefStyleNo, 4);
    EXPECT_EQ(target.Items(2).NextParaNo, 1);
    EXPECT_EQ(target.Items(2).DefStyleNo, -1);
    EXPECT_EQ(source.Items(0).NextParaNo, 9);
}

TEST(ParaStyles, AssignToStringList) {
    TParaInfos infos;
    infos.Add();
    infos.Add().SetStyleName("Centered");
    platform::TStringList list{"old"};
    // The list is replaced, not added to, so "old" disappears.
    infos.AssignTo(list);
    EXPECT_EQ(list, (platform::TStringList{"Paragraph Style", "Centered"}));
}

TEST(ParaStyle, BorderAndBackgroundDrawing) {
    platform::EnsureGuiApplication();
    platform::TBitmap bmp(40, 40);
    platform::TCanvas& c = bmp.Canvas();
    TDVBorder b;
    b.Color = 0x0000FF;
    b.BorderOffsets.SetAll(2);
    b.Draw(platform::TRect(10, 10, 30, 30), c);  // dvbNone: nothing
    EXPECT_EQ(c.Pixels(8, 20), 0xFFFFFF);
    b.Style = TDVBorderStyle::dvbSingle;
    b.VisibleBorders.Right = false;
    // The offsets grow the rectangle by 2 on each side, from 10..30 to 8..32, which is why the
    // pixels are read at 8 and 32. The pen width is 1 after drawing.
    b.Draw(platform::TRect(10, 10, 30, 30), c);
    EXPECT_EQ(c.Pixels(8, 20), 0x0000FF);   // left side, grown by the offset
    EXPECT_EQ(c.Pixels(20, 8), 0x0000FF);   // top
    EXPECT_NE(c.Pixels(32, 20), 0x0000FF);  // right side hidden
    EXPECT_EQ(c.Pen().Width, 1);

    // One bitmap for each colour mode, so that the white pixel in the second cannot be affected by
    // the first drawing. In black and white the red background leaves the pixel white.
    platform::TBitmap gray(10, 10), bw(10, 10);
    TDVBackgroundRect bg;
    bg.Color = 0x0000FF;
    bg.Draw(platform::TRect(2, 2, 5, 5), gray.Canvas(), TDVColorMode::dvcmColor, false);
    EXPECT_EQ(gray.Canvas().Pixels(4, 4), 0x0000FF);
    EXPECT_EQ(gray.Canvas().Pixels(5, 5), 0xFFFFFF);  // a clear pen leaves the grown edge out
    EXPECT_EQ(gray.Canvas().Brush().Style, platform::TBrushStyle::bsClear);
    bg.Draw(platform::TRect(2, 2, 5, 5), bw.Canvas(), TDVColorMode::dvcmBlackAndWhite, false);
    EXPECT_EQ(bw.Canvas().Pixels(3, 3), 0xFFFFFF);
}

TEST(ParaStyle, SettingsKeysInWritingOrder) {
    TParaInfo p;
    p.SpaceBefore = p.SpaceAfter = p.LeftIndent = p.RightIndent = p.FirstIndent = 1;
    p.LineSpacing = 2;
    p.LineSpacingType = TDVLineSpacingType::dvlsSpaceBetween;
    p.Alignment = TDVAlignment::dvaRight;
    p.BiDiMode = TDVBiDiMode::dvbdLeftToRight;
    // Sets seven option bits, but six option keys are expected, as dvpaoWidowOrphanControl has
    // none. NextParaNo stays at its default and gets no key, while DefStyleNo 0 is written because
    // its default is -1.
    p.Options = 0x7F;
    p.Border.Width = 2;
    p.Border.Style = TDVBorderStyle::dvbSingle;
    p.Border.Color = 0;
    p.Border.InternalWidth = 3;
    p.Border.BorderOffsets.SetAll(1);
    p.Border.VisibleBorders.SetAll(false);
    p.DefStyleNo = 0;
    TDVMemIniFile ini;
    p.SaveToINI(ini, "S", "%s");
    EXPECT_EQ(ini.Keys("S"),
              (std::vector<std::string>{
                  "StyleName", "SpaceBefore", "SpaceAfter", "LeftIndent", "RightIndent", "FirstIndent", "LineSpacing",
                  "LSType", "Alignment", "BiDiMode", "NoWrap", "ReadOnly", "StyleProtect", "DoNotWantReturns",
                  "KeepLinesTogether", "KeepWithNext", "BorderWidth", "BorderStyle", "BorderColor",
                  "BorderInternalWidth", "BorderOffsetsLeft", "BorderOffsetsRight", "BorderOffsetsTop",
                  "BorderOffsetsBottom", "BorderVisibleLeft", "BorderVisibleRight", "BorderVisibleTop",
                  "BorderVisibleBottom", "DefStyleNo"}));
}
