/*
 * Exercises the style sheet as a whole: its default styles, tab stop search, CSS export,
 * streaming, hover and colour rules, and the factories that create its items. Most tests start
 * from a fresh TDVStyle, change a few styles by index and compare the result, so they depend on
 * the order of the default styles. Colours are stored with red in the low byte, while the CSS
 * writes red first. The last part derives a sheet with its own item classes and follows which
 * class each item gets when it is added, copied, streamed in or reset.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "platform/rtl/Classes.h"
#include "richtext/model/DVStyle.h"
#include "StyleTestUtil.h"

using namespace richtext;

TEST(StyleSheet, NewSheetDefaults) {
    TDVStyle s;
    // The count must hold before the loop below reads items 0 to 5.
    ASSERT_EQ(s.TextStyles().Count(), 6);
    EXPECT_EQ(s.ParaStyles().Count(), 2);
    EXPECT_EQ(s.ListStyles().Count(), 0);
    EXPECT_EQ(s.StyleTemplates().Count(), 0);
    EXPECT_EQ(s.JumpCursor, 101);
    EXPECT_EQ(s.DefTabWidth, 48);
    EXPECT_EQ(s.Color, platform::clWindow);
    EXPECT_EQ(s.SelectionMode, TDVSelectionMode::dvsmWord);
    EXPECT_EQ(s.EndnoteNumbering, TDVSeqType::dvseqLowerRoman);
    struct Row {
        const char* name;
        platform::TFontStyles style;
        // Red is the low byte: the 0xFF0000 of Heading is blue and appears as #0000ff in the CSS.
        platform::TColor color;
        bool jump;
    } rows[] = {
        {"Normal text", {}, platform::clWindowText, false},
        {"Heading", platform::fsBold, 0xFF0000, false},
        {"Subheading", platform::fsBold, 0x800000, false},
        {"Keywords", platform::fsItalic, 0x000080, false},
        {"Jump 1", platform::fsUnderline, 0x008000, true},
        {"Jump 2", platform::fsUnderline, 0x008000, true},
    };
    for (int i = 0; i < 6; ++i) {
        const TFontInfo& f = s.TextStyles().Items(i);
        EXPECT_EQ(f.StyleName(), rows[i].name);
        EXPECT_EQ(f.Style, rows[i].style);
        EXPECT_EQ(f.Color, rows[i].color);
        EXPECT_EQ(f.Jump, rows[i].jump);
        EXPECT_EQ(f.JumpCursor, 101);
        EXPECT_EQ(f.FontName, "Arial");
    }
    EXPECT_EQ(s.ParaStyles().Items(0).StyleName(), "Paragraph Style");
    EXPECT_EQ(s.ParaStyles().Items(1).StyleName(), "Centered");
    EXPECT_EQ(s.ParaStyles().Items(1).Alignment, TDVAlignment::dvaCenter);
    // A new sheet already carries a picture of its own, before SetInvalidPicture is called.
    EXPECT_FALSE(s.InvalidPicture().Graphic()->Empty());
}

TEST(StyleSheet, FindNextTabStop) {
    TDVStyle s;
    // A new sheet has paragraph styles 0 and 1, so this one gets index 2, which the rows below
    // use.
    TParaInfo& p = s.ParaStyles().Add();  // 2
    p.Tabs.Add().SetPosition(100);
    TDVTabInfo& t = p.Tabs.Add();
    t.SetPosition(200);
    t.Align = TDVTabAlign::dvtaRight;
    t.Leader = ".";
    TDVTabResolution same;
    TDVTabResolution printer;
    // Twice the 96 at which positions are taken unchanged, so the tabs at 100 and 200 move to 200
    // and 400.
    printer.Res.DeviceX = 192;
    TDVTabResolution tiny;
    tiny.Res.DeviceX = 1;
    const TDVBiDiMode rtl = TDVBiDiMode::dvbdRightToLeft;
    // A stop must lie strictly beyond x: 48 leads to 96, and 100 leads to the tab at 200. Past the
    // last tab the default grid takes over, so 250 leads to 6 * 48 = 288. A left margin shifts
    // that grid: 10 + 48 = 58. In the right-to-left row the result is 96 less the 20 of boundA,
    // which is 76.
    struct Case {
        int para, x, boundA, boundB, defTab;
        const TDVBiDiMode* bidi;
        const TDVTabResolution* res;
        int margin;
        int pos;
        TDVTabAlign align;
        const char* leader;
    } cases[] = {
        {0, 48, 0, 0, 48, nullptr, &same, 0, 96, TDVTabAlign::dvtaLeft, ""},
        {0, 0, 0, 0, 48, nullptr, &same, 0, 48, TDVTabAlign::dvtaLeft, ""},
        {0, 50, 0, 0, 0, nullptr, &same, 0, 51, TDVTabAlign::dvtaLeft, ""},   // DefTabWidth 0: 1-pixel stops
        {0, 50, 0, 0, 48, nullptr, &tiny, 0, 51, TDVTabAlign::dvtaLeft, ""},  // scaled to 0: still 1
        {0, 50, 0, 0, 48, nullptr, &same, 10, 58, TDVTabAlign::dvtaLeft, ""},
        {0, 10, 0, 30, 48, nullptr, &same, 0, 30, TDVTabAlign::dvtaLeft, ""}, // implicit stop
        {2, 10, 0, 0, 48, nullptr, &same, 0, 100, TDVTabAlign::dvtaLeft, ""},
        {2, 100, 0, 0, 48, nullptr, &same, 0, 200, TDVTabAlign::dvtaRight, "."},
        {2, 10, 0, 50, 48, nullptr, &same, 0, 50, TDVTabAlign::dvtaLeft, ""}, // implicit before the tab
        {2, 250, 0, 0, 48, nullptr, &same, 0, 288, TDVTabAlign::dvtaLeft, ""},
        {2, 150, 0, 0, 48, nullptr, &printer, 0, 200, TDVTabAlign::dvtaLeft, ""},  // tabs scaled x2
        {0, 48, 20, 0, 48, &rtl, &same, 0, 76, TDVTabAlign::dvtaLeft, ""},
    };
    for (const Case& c : cases) {
        s.DefTabWidth = c.defTab;
        // Works on a copy, because several rows point at the same resolution object and the margin
        // differs between them.
        TDVTabResolution r = *c.res;
        r.LeftMargin = c.margin;
        TDVTabStop stop = s.FindNextTabStop(c.para, c.x, c.boundA, c.boundB, c.bidi, r);
        EXPECT_EQ(stop.Position, c.pos) << "para " << c.para << " x " << c.x;
        EXPECT_EQ(stop.Align, c.align) << "x " << c.x;
        EXPECT_EQ(stop.Leader, c.leader) << "x " << c.x;
    }
}

TEST(StyleSheet, CSSOfTheDefaultSheet) {
    TDVStyle s;
    std::string css = s.CSSText(0);
    std::vector<std::string> lines = platform::SplitLines(css);
    ASSERT_GT(lines.size(), 10u);
    EXPECT_EQ(lines[0], "/* ========== Text Styles ========== */");
    // The rule colour follows text style 0, whose clWindowText comes out as black here.
    EXPECT_EQ(lines[1], "hr { color: #000000}");
    EXPECT_EQ(lines[2], "body, table /* Normal text */");
    EXPECT_EQ(lines[3], "{");
    // Style 0 is written as the body rule, so Heading lists just its differences, bold and colour;
    // the shared font name and size are left out.
    EXPECT_NE(css.find("span.dvts1 /* Heading */\r\n{\r\n font-weight: bold;\r\n color: #0000ff;\r\n}\r\n"),
              std::string::npos);
    // Jump styles get a selector for links as well as one for spans.
    EXPECT_NE(css.find("a.dvts4, span.dvts4 /* Jump 1 */\r\n{\r\n color: #008000;\r\n text-decoration: underline;\r\n}\r\n"),
              std::string::npos);
    EXPECT_NE(css.find("/* ========== Para Styles ========== */\r\np,ul,ol /* Paragraph Style */\r\n{\r\n"),
              std::string::npos);
    EXPECT_NE(css.find(".dvps1 /* Centered */\r\n{\r\n text-align: center;\r\n}\r\n"), std::string::npos);
    // No hover colour or effect is set on a new sheet, so no hover rule may appear.
    EXPECT_EQ(css.find(":hover"), std::string::npos);
}

TEST(StyleSheet, CSSOptionsAndBodyStyle) {
    TDVStyle s;
    // With a background colour, style 0 gets a span rule of its own, and later styles can no
    // longer leave out what they share with it.
    s.TextStyles().Items(0).BackColor = 0x00FFFF;
    s.TextStyles().Items(0).Color = 0x0000FF;
    std::string css = s.CSSText(0);
    EXPECT_NE(css.find("span.dvts0 /* Normal text */\r\n{\r\n font-size: 10pt;"), std::string::npos);
    // No base: style 1 writes its full declarations.
    EXPECT_NE(css.find("span.dvts1 /* Heading */\r\n{\r\n font-size: 10pt;"), std::string::npos);

    TDVStyle t;
    t.TextStyles().Items(0).Color = 0x0000FF;
    std::string skipped = t.CSSText(dvcssSkipTextStyle0);
    std::vector<std::string> lines = platform::SplitLines(skipped);
    // Skipping style 0 drops its rule but not its influence: the hr colour is still its red, and
    // the next rule is that of style 1.
    EXPECT_EQ(lines[1], "hr { color: #ff0000}");
    EXPECT_EQ(lines[2], "span.dvts1 /* Heading */");

    // A style that is not standard is written without its name comment, so the selector is
    // followed directly by the line end.
    t.TextStyles().Items(1).SetStandard(false);
    std::string noBody = t.CSSText(dvcssNoBodyStyle);
    EXPECT_NE(noBody.find("span.dvts0 /* Normal text */"), std::string::npos);
    EXPECT_NE(noBody.find("span.dvts1\r\n"), std::string::npos);
    EXPECT_NE(noBody.find(".dvps0 /* Paragraph Style */\r\n{\r\n text-align: left;"), std::string::npos);
    // The options are bits and combine. Without the second one, paragraph style 0 has just written
    // its left alignment.
    std::string noAlign = t.CSSText(dvcssNoBodyStyle | dvcssNoDefaultAlign);
    EXPECT_EQ(noAlign.find(" text-align: left;"), std::string::npos);

    TDVStyle inh;
    // Subheading now builds on Heading. Both are bold, so the colour is the one difference left:
    // 0x800000 becomes #000080.
    inh.TextStyles().Items(2).SetBaseStyleNo(1);
    std::string inherited = inh.CSSText(dvcssInherit);
    EXPECT_NE(inherited.find("span.dvts2 /* Subheading */\r\n{\r\n color: #000080;\r\n}\r\n"), std::string::npos);
}

TEST(StyleSheet, CSSHoverRule) {
    TDVStyle s;
    TFontInfo& j = s.TextStyles().Items(4);
    j.HoverColor = 0x0000FF;
    j.HoverEffects = dvheUnderline;
    j.HoverBackColor = 0x00FF00;
    std::string css = s.CSSText(0);
    EXPECT_NE(css.find("a.dvts4:hover { color: #ff0000; background-color: #00ff00; text-decoration: underline; }\r\n"),
              std::string::npos)
        << css;
    // The sheet's colour is the fallback for a jump style without its own, here Jump 2 at index 5.
    s.HoverColor = 0x00FFFF;
    css = s.CSSText(0);
    EXPECT_NE(css.find("a.dvts5:hover { color: #ffff00; }\r\n"), std::string::npos) << css;
}

TEST(StyleSheet, NamesCannotEndTheCommentOrTheStyleElement) {
    TDVStyle s;
    // Style names are written inside CSS comments, so a name with a comment end or a closing style
    // tag could break out of its place in the output.
    s.TextStyles().Items(1).SetStyleName("a */ b </style><script>");
    s.TextStyles().Items(1).FontName = "Evil */ </style>";
    s.ParaStyles().Items(1).SetStyleName("*/");
    std::string css = s.CSSText(0);
    EXPECT_EQ(css.find("</style>"), std::string::npos);
    size_t pos = 0;
    // An end marker copied from a name would make the closing count exceed the opening one.
    int opens = 0, closes = 0;
    while ((pos = css.find("/*", pos)) != std::string::npos) ++opens, pos += 2;
    pos = 0;
    while ((pos = css.find("*/", pos)) != std::string::npos) ++closes, pos += 2;
    EXPECT_EQ(opens, closes);
}

TEST(StyleSheet, StreamRoundTrip) {
    TDVStyle s;
    s.TextStyles().Items(0).Size = 9;
    s.TextStyles().Add().SetStyleName("Extra");
    s.ParaStyles().Items(1).Tabs.Add().SetPosition(33);
    s.ListStyles().Add().Levels.Add().ListType = TDVListType::dvlstDecimal;
    s.DefTabWidth = 60;
    s.SelectionMode = TDVSelectionMode::dvsmParagraph;
    s.HoverColor = 0x112233;
    platform::TPicture pic;
    pic.SetGraphic(std::make_unique<platform::TBitmap>(5, 3));
    s.SetInvalidPicture(&pic);
    TDVStyle r;
    platform::TMemoryStream m;
    s.SaveToStream(m);
    // Saving leaves the position at the end, so the stream must be rewound before it is read.
    m.Seek(0, platform::TSeekOrigin::soBeginning);
    ASSERT_TRUE(r.LoadFromStream(m));
    // The target began with six default styles. A count of 7 rather than 13 shows that loading
    // replaces them.
    ASSERT_EQ(r.TextStyles().Count(), 7);
    for (int i = 0; i < 7; ++i) EXPECT_TRUE(r.TextStyles().Items(i).IsEqual(s.TextStyles().Items(i), false)) << i;
    EXPECT_EQ(r.TextStyles().Items(6).StyleName(), "Extra");
    ASSERT_EQ(r.ParaStyles().Count(), 2);
    EXPECT_TRUE(r.ParaStyles().Items(1).IsEqual(s.ParaStyles().Items(1), false));
    ASSERT_EQ(r.ListStyles().Count(), 1);
    // Comparing the whole list style also covers the level that was added with its decimal type.
    EXPECT_TRUE(r.ListStyles().Items(0).IsEqual(s.ListStyles().Items(0), false, false));
    EXPECT_EQ(r.DefTabWidth, 60);
    EXPECT_EQ(r.SelectionMode, TDVSelectionMode::dvsmParagraph);
    EXPECT_EQ(r.HoverColor, 0x112233);
    EXPECT_EQ(r.InvalidPicture().Width(), 5);
    EXPECT_EQ(r.InvalidPicture().Height(), 3);
}

TEST(StyleSheet, HoverSensitivity) {
    TDVStyle s;
    EXPECT_FALSE(s.StyleHoverSensitive(4));
    // A hover background alone is enough to make a style sensitive.
    s.TextStyles().Items(4).HoverBackColor = 0x00FF00;
    EXPECT_TRUE(s.StyleHoverSensitive(4));
    // The sheet's hover colour reaches style 0 too, although that is not a jump style.
    s.HoverColor = 0x0000FF;
    EXPECT_TRUE(s.StyleHoverSensitive(0));
    EXPECT_EQ(s.GetHoverColor(0), 0x0000FF);
    // The handler has the last word and can turn off what the colours would imply.
    s.OnStyleHoverSensitive = [](TDVStyle&, int, bool& sensitive) { sensitive = false; };
    EXPECT_FALSE(s.StyleHoverSensitive(0));
}

TEST(StyleSheet, ColoursForDrawStates) {
    TDVStyle s;
    platform::TBitmap bmp(4, 4);
    platform::TCanvas& c = bmp.Canvas();
    TFontInfo& f = s.TextStyles().Items(4);
    f.BackColor = 0x00FFFF;
    f.HoverColor = 0x0000FF;
    s.ApplyStyleColor(c, 4, 0, false, TDVColorMode::dvcmColor);
    EXPECT_EQ(c.Font().Color, 0x008000);
    EXPECT_EQ(c.Brush().Color, 0x00FFFF);
    s.ApplyStyleColor(c, 4, dvtsHover, false, TDVColorMode::dvcmColor);
    EXPECT_EQ(c.Font().Color, 0x0000FF);
    // Hovering does not fall back to the normal background: the style has no hover background, so
    // the brush is cleared even though BackColor is set.
    EXPECT_EQ(c.Brush().Style, platform::TBrushStyle::bsClear);
    s.ApplyStyleColor(c, 4, dvtsSelected | dvtsControlFocused, false, TDVColorMode::dvcmColor);
    EXPECT_EQ(c.Font().Color, s.SelTextColor);
    // Black on white ignores both the green text colour and the yellow background of the style.
    s.ApplyStyleColor(c, 4, 0, true, TDVColorMode::dvcmBlackOnWhite);
    EXPECT_EQ(c.Font().Color, platform::clBlack);
    EXPECT_EQ(c.Brush().Style, platform::TBrushStyle::bsClear);
    bool called = false;
    s.OnApplyStyleColor = [&](TDVStyle&, platform::TCanvas&, int, uint32_t, bool& doDefault) {
        called = true;
        doDefault = false;
    };
    // A marker value that must survive the call, since the handler refuses the default work.
    c.Font().Color = 1;
    s.ApplyStyleColor(c, 4, 0, false, TDVColorMode::dvcmColor);
    EXPECT_TRUE(called);
    EXPECT_EQ(c.Font().Color, 1);
}

namespace {
// CreateSame must be overridden along with the class; otherwise an item created through it would
// be a plain TFontInfo.
struct TTaggedFontInfo : TFontInfo {
    std::unique_ptr<TCustomDVInfo> CreateSame() const override { return std::make_unique<TTaggedFontInfo>(); }
};
struct TTaggedParaInfo : TParaInfo {
    std::unique_ptr<TCustomDVInfo> CreateSame() const override { return std::make_unique<TTaggedParaInfo>(); }
};
struct TTaggedListInfo : TDVListInfo {
    std::unique_ptr<TCustomDVInfo> CreateSame() const override { return std::make_unique<TTaggedListInfo>(); }
};

// A descendant sheet with its own item classes; resetDefaults makes its
// default styles from them too.
class TTaggedSheet : public TDVStyle {
public:
    // While the base constructor runs, virtual calls still reach the base class factories.
    // Resetting in this body, when the overrides are in force, is what makes the default styles
    // tagged.
    explicit TTaggedSheet(bool resetDefaults) {
        if (resetDefaults) {
            ResetTextStyles();
            ResetParaStyles();
        }
    }
    // Initialised before the constructor body runs, so the reset there reads false and gets the
    // right class.
    bool WrongTextClass = false;
    std::function<std::unique_ptr<TCustomDVInfo>()> GetTextStyleClass() const override {
        // Deliberately a paragraph item for the text collection, to provoke the refusal tested at
        // the end.
        if (WrongTextClass) return [] { return std::unique_ptr<TCustomDVInfo>(new TParaInfo()); };
        return [] { return std::unique_ptr<TCustomDVInfo>(new TTaggedFontInfo()); };
    }
    std::function<std::unique_ptr<TCustomDVInfo>()> GetParaStyleClass() const override {
        return [] { return std::unique_ptr<TCustomDVInfo>(new TTaggedParaInfo()); };
    }
    std::function<std::unique_ptr<TCustomDVInfo>()> GetListStyleClass() const override {
        return [] { return std::unique_ptr<TCustomDVInfo>(new TTaggedListInfo()); };
    }
};

// The cast is on a pointer, so a mismatch gives null and not an exception.
template <class T, class U>
bool Is(const U& v) {
    return dynamic_cast<const T*>(&v) != nullptr;
}
}  // namespace

TEST(StyleSheet, DescendantItemClassesAreUsed) {
    TTaggedSheet s(false);
    // Made while the base was being built: the base classes.
    EXPECT_FALSE(Is<TTaggedFontInfo>(s.TextStyles().Items(0)));
    // Everything made afterwards comes from the descendant's classes.
    EXPECT_TRUE(Is<TTaggedFontInfo>(s.TextStyles().Add()));
    EXPECT_TRUE(Is<TTaggedParaInfo>(s.ParaStyles().Add()));
    EXPECT_TRUE(Is<TTaggedListInfo>(s.ListStyles().Add()));
    // An index out of range yields a substitute item marked in red instead of failing, and the
    // sheet's factory makes that item too.
    const TFontInfo& badText = s.TextStyles().Items(-1);
    EXPECT_TRUE(Is<TTaggedFontInfo>(badText));
    EXPECT_EQ(badText.BackColor, platform::clRed);
    EXPECT_TRUE(Is<TTaggedParaInfo>(s.ParaStyles().Items(100)));
    EXPECT_EQ(s.ParaStyles().Items(100).Border.Color, 255);

    // Copies into the sheet and streaming in make the descendant's items.
    TDVStyle plain;
    // The sheet held seven styles after the Add above, so a count of six shows that the old items
    // are replaced.
    s.SetTextStyles(plain.TextStyles());
    ASSERT_EQ(s.TextStyles().Count(), 6);
    for (int i = 0; i < 6; ++i) EXPECT_TRUE(Is<TTaggedFontInfo>(s.TextStyles().Items(i))) << i;
    TTaggedSheet r(false);
    platform::TMemoryStream m;
    plain.SaveToStream(m);
    m.Seek(0, platform::TSeekOrigin::soBeginning);
    ASSERT_TRUE(r.LoadFromStream(m));
    ASSERT_EQ(r.ParaStyles().Count(), 2);
    EXPECT_TRUE(Is<TTaggedParaInfo>(r.ParaStyles().Items(1)));
    EXPECT_EQ(r.ParaStyles().Items(1).StyleName(), "Centered");

    // A descendant that resets in its constructor has its own defaults.
    TTaggedSheet d(true);
    ASSERT_EQ(d.TextStyles().Count(), 6);
    EXPECT_TRUE(Is<TTaggedFontInfo>(d.TextStyles().Items(5)));
    EXPECT_EQ(d.TextStyles().Items(5).StyleName(), "Jump 2");
    EXPECT_TRUE(Is<TTaggedParaInfo>(d.ParaStyles().Items(0)));

    // A class that does not belong in the collection is refused.
    d.WrongTextClass = true;
    EXPECT_THROW(d.TextStyles().Add(), std::invalid_argument);
    // The refused item must not stay behind in the collection.
    EXPECT_EQ(d.TextStyles().Count(), 6);
}
