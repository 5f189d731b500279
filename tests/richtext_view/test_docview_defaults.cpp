// A new view's settings, the effective colour, the bounds of margins and
// text widths, the vertical unit after formatting, the vertical alignment
// shift and the scroll range of a document size.
#include "DocViewTestSupport.h"

#include "richtext/model/DVDocParams.h"
#include "richtext/model/DVRTFReaderProps.h"

using namespace docviewtest;

// The form is declared before the view that is built on it, so the view is destroyed first.
TEST(DocViewDefaults, NewViewSettings) {
    platform::TForm form;
    TDocView v(&form);
    const TDVOptions eleven = dvoAllowSelection | dvoScrollToEnd | dvoShowPageBreaks | dvoAutoCopyText |
                              dvoAutoCopyDVF | dvoAutoCopyImage | dvoAutoCopyRTF | dvoFormatInvalidate |
                              dvoDblClickSelectsWord | dvoRClickDeselects | dvoFastFormatting;
    // The whole mask is compared, so a flag too many fails just as a missing one does.
    EXPECT_EQ(v.Options(), eleven);
    EXPECT_EQ(v.RTFOptions(), 14u);
    EXPECT_EQ(v.DVFOptions(), 49219);
    EXPECT_EQ(v.DVFTextStylesReadMode(), dvf_sInsertMerge);
    EXPECT_EQ(v.DVFParaStylesReadMode(), dvf_sInsertMerge);
    EXPECT_EQ(v.LeftMargin(), 5);
    EXPECT_EQ(v.RightMargin(), 5);
    EXPECT_EQ(v.TopMargin(), 5);
    EXPECT_EQ(v.BottomMargin(), 5);
    EXPECT_EQ(v.MinTextWidth(), 0);
    EXPECT_EQ(v.MaxTextWidth(), 0);
    EXPECT_EQ(v.Flags(), 0x0D03);
    EXPECT_EQ(v.Color(), platform::clNone);
    EXPECT_EQ(v.Cursor(), platform::crDefault);
    EXPECT_EQ(v.Width(), 100);
    EXPECT_EQ(v.Height(), 40);
    EXPECT_TRUE(v.TabStop());
    EXPECT_TRUE(v.WordWrap());
    EXPECT_EQ(v.MaxLength(), 0);
    EXPECT_EQ(v.AnimationMode(), TDVAnimationMode::dvaniManualStart);
    EXPECT_EQ(v.BackgroundStyle(), TBackgroundStyle::bsNoBitmap);
    EXPECT_EQ(v.BiDiMode(), TDVBiDiMode::dvbdUnspecified);
    EXPECT_EQ(v.CPEventKind(), TCPEventKind::cpeNone);
    EXPECT_EQ(v.TabNavigation(), TDVTabNavigationType::dvtnTab);
    EXPECT_EQ(v.VAlign(), platform::TTextLayout::tlTop);
    EXPECT_EQ(v.FirstJumpNo(), 0);
    EXPECT_EQ(v.Style(), nullptr);
    EXPECT_EQ(v.BorderStyle(), TBorderStyle::bsSingle);
    EXPECT_TRUE(v.HScrollVisible());
    EXPECT_TRUE(v.VScrollVisible());
    EXPECT_EQ(v.WheelStep(), 2);
    EXPECT_TRUE(v.AllowSelection());
    EXPECT_FALSE(v.SingleClick());
    // The 28 delimiters, Windows-1252 codes.
    const std::u16string d = v.Delimiters();
    // The 28 characters below are all different, so finding each of them in a string of length 28
    // leaves no room for an extra or repeated delimiter.
    EXPECT_EQ(d.size(), 28u);
    for (char16_t c : std::u16string(u" .;,:(){}\"/\\<>!?[]-+*=\u0091\u0092\u0093\u0094\u00A0\u0084"))
        EXPECT_NE(d.find(c), std::u16string::npos) << int(c);
    // The data answers from the view.
    EXPECT_EQ(v.DVData().GetOptions(), eleven);
    EXPECT_EQ(v.DVData().GetStateFlags(), 0x0D03);
    // The addresses are compared: the data hands out the view's own string and not a copy, so a
    // change in the view is seen at once.
    EXPECT_EQ(v.DVData().GetDelimiters(), &v.Delimiters());
    // The list holds this quote as code 0x93, while the text holds U+201C, so the lookup has to
    // match the two forms of the character.
    EXPECT_TRUE(v.DVData().IsDelimiter(u'\u201C'));  // a curly quote as Unicode text meets it
    EXPECT_FALSE(v.DVData().IsDelimiter(u'a'));
    // Made on first use only.
    EXPECT_FALSE(v.HasDocParameters());
    EXPECT_FALSE(v.HasRTFReadProperties());
    // This call is what creates the object, so the check that it is absent has to come before it.
    EXPECT_NE(v.DVData().GetRTFReadProperties(), nullptr);
    EXPECT_TRUE(v.HasRTFReadProperties());
    // Setting null drops the object again, and the view is back in its first state.
    v.SetRTFReadProperties(nullptr);
    EXPECT_FALSE(v.HasRTFReadProperties());
}

// The view's own colour comes first, then the style's, then the window colour. The data follows
// the same order but answers clNone where the view falls back to clWindow.
TEST(DocViewDefaults, EffectiveColour) {
    platform::TForm form;
    TDocView v(&form);
    TDVStyle style;
    style.Color = 0x00C0FFEE & 0xFFFFFF;
    EXPECT_EQ(v.GetColor(), platform::clWindow);  // no colour, no style
    EXPECT_EQ(v.DVData().GetColor(), platform::clNone);
    v.SetStyle(&style);
    EXPECT_EQ(v.GetColor(), style.Color);
    EXPECT_EQ(v.DVData().GetColor(), style.Color);
    // The style is still attached here, so this shows that an explicit colour wins over it.
    v.SetColor(0x123456);
    EXPECT_EQ(v.GetColor(), 0x123456);
    EXPECT_EQ(v.DVData().GetColor(), 0x123456);
}

// Values outside the range are moved to the nearest bound and not refused. Margins stay within 0
// and 32767; text widths start at 0 too but go up to kDVCoordLimit.
TEST(DocViewDefaults, MarginsAndTextWidthsAreBounded) {
    platform::TForm form;
    TDocView v(&form);
    struct Case {
        int value, margin, width;
    };
    // 40000 tells the two upper bounds apart: as a margin it becomes 32767, as a text width it
    // stays 40000. The two extreme integers show that the bounding itself does not overflow.
    const Case cases[] = {{-5, 0, 0}, {0, 0, 0}, {20, 20, 20}, {32767, 32767, 32767}, {40000, 32767, 40000},
                          {INT32_MIN, 0, 0}, {INT32_MAX, 32767, int(kDVCoordLimit)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        v.SetLeftMargin(c.value);
        v.SetRightMargin(c.value);
        v.SetTopMargin(c.value);
        v.SetBottomMargin(c.value);
        v.SetMinTextWidth(c.value);
        v.SetMaxTextWidth(c.value);
        EXPECT_EQ(v.LeftMargin(), c.margin);
        EXPECT_EQ(v.RightMargin(), c.margin);
        EXPECT_EQ(v.TopMargin(), c.margin);
        EXPECT_EQ(v.BottomMargin(), c.margin);
        EXPECT_EQ(v.MinTextWidth(), c.width);
        EXPECT_EQ(v.MaxTextWidth(), c.width);
    }
    // A layout record from a file goes through the same setters.
    TDVLayoutInfo layout;
    // Left and right go past opposite bounds, while 7 and 8 differ so that exchanged top and
    // bottom margins would be noticed.
    layout.LeftMargin = -100;
    layout.RightMargin = INT32_MAX;
    layout.TopMargin = 7;
    layout.BottomMargin = 8;
    layout.MinTextWidth = -1;
    layout.MaxTextWidth = 300;
    // A number without a matching direction must end as dvbdUnspecified and not be cast into the
    // enum as it is.
    layout.BiDiMode = 200;  // no such direction
    v.ApplyLayout(layout);
    EXPECT_EQ(v.LeftMargin(), 0);
    EXPECT_EQ(v.RightMargin(), 32767);
    EXPECT_EQ(v.TopMargin(), 7);
    EXPECT_EQ(v.BottomMargin(), 8);
    EXPECT_EQ(v.MinTextWidth(), 0);
    EXPECT_EQ(v.MaxTextWidth(), 300);
    EXPECT_EQ(v.BiDiMode(), TDVBiDiMode::dvbdUnspecified);
}

// With the bar shown, the unit grows so that the document takes at most 32000 units, and it does
// not go below 10. Without the bar a large height leaves the unit alone.
TEST(DocViewLayout, VerticalUnitAfterFormatting) {
    ViewForm f;
    f.Show();
    TDocView& v = *f.view;
    struct Case {
        int height;
        int before;
        bool barShown;
        int unit;
    };
    // 320000 / 10 is exactly 32000 units and still fits; 320010 would need 32001, so the unit
    // becomes 11. 400000 / 32000 is 12.5, rounded up to 13. At 300000 a unit of 13 is brought back
    // to 10.
    const Case cases[] = {
        {320000, 10, true, 10},  {320010, 10, true, 11}, {400000, 10, true, 13}, {1000000, 10, true, 32},
        {300000, 13, true, 10},  {400000, 10, false, 10}, {100, 40, true, 10},   {0, 10, true, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.height);
        v.SetVScrollVisible(true);
        // The base class setter is called by name because the view's own SetVSmallStep may refuse
        // a value, and each case needs its starting unit exactly as listed.
        v.TDVScroller::SetVSmallStep(c.before);
        v.SetVScrollVisible(c.barShown);
        // The height is written directly, so no document of that size has to be built;
        // UpdateVScrollBar then works out the unit from it.
        f.Data().DocumentHeight = c.height;
        f.Data().UpdateVScrollBar();
        EXPECT_EQ(v.VSmallStep(), c.unit);
    }
    v.SetVScrollVisible(true);
}

// A refused step leaves the old one in force, and no nearest allowed value is taken instead. The
// height of 320000 makes 10 the smallest step that fits while the bar is shown.
TEST(DocViewLayout, VSmallStepRefusals) {
    ViewForm f;
    f.Show();
    TDocView& v = *f.view;
    v.TDVScroller::SetVSmallStep(10);
    f.Data().DocumentHeight = 320000;
    v.SetVSmallStep(0);
    EXPECT_EQ(v.VSmallStep(), 10);
    v.SetVSmallStep(-3);
    EXPECT_EQ(v.VSmallStep(), 10);
    v.SetVSmallStep(9);  // 35,555 units with the bar shown
    EXPECT_EQ(v.VSmallStep(), 10);
    // 320000 / 12 is about 26,666 units, within the limit, so the larger step is taken.
    v.SetVSmallStep(12);
    EXPECT_EQ(v.VSmallStep(), 12);
    v.SetVScrollVisible(false);
    v.SetVSmallStep(9);  // no bar: any step
    EXPECT_EQ(v.VSmallStep(), 9);
}

TEST(DocViewLayout, VAlignShiftAndScrollOffsets) {
    ViewForm f;
    f.Show();
    TDocView& v = *f.view;
    // A client area 400 high.
    f.form.SetClientHeight(400 + v.Height() - v.ClientHeight());
    Pump();
    // The shifts below are worked out for exactly this height, so the test stops here if the form
    // could not give it.
    ASSERT_EQ(v.ClientHeight(), 400);
    struct Case {
        int docHeight;
        platform::TTextLayout align;
        int shift;
    };
    using L = platform::TTextLayout;
    // The shift is the free height below the document, halved for tlCenter: (400 - 300) / 2 = 50,
    // and 100 for tlBottom. A document as high as the client area or higher gets 0, never a
    // negative shift, and an empty one is centred at 200.
    const Case cases[] = {{300, L::tlTop, 0},   {300, L::tlCenter, 50}, {300, L::tlBottom, 100},
                          {500, L::tlTop, 0},   {500, L::tlCenter, 0},  {500, L::tlBottom, 0},
                          {400, L::tlBottom, 0}, {0, L::tlCenter, 200}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.docHeight);
        v.SetVAlign(c.align);
        f.Data().DocumentHeight = c.docHeight;
        EXPECT_EQ(f.Data().GetVAlignShift(), c.shift);
        int x = -1, y = -1;
        // The origin starts at -1, -1, so the zeros expected afterwards must have been written by
        // the call.
        f.Data().GetOrigin(x, y);
        EXPECT_EQ(x, 0);
        EXPECT_EQ(y, c.shift);
    }
    // The vertical scroll offset is the position in pixels less the shift.
    v.SetVAlign(L::tlTop);
    f.Data().DocumentHeight = 1005;
    v.TDVScroller::SetVSmallStep(10);
    f.Data().SetDocumentSize(300, 1005);
    // The range is counted in units and rounded up: 1005 / 10 gives 101, so the last 5 pixels can
    // be reached, while 1000 gives exactly 100.
    EXPECT_EQ(v.VScrollMax(), 101);
    f.Data().SetDocumentSize(300, 1000);
    EXPECT_EQ(v.VScrollMax(), 100);
    f.Data().SetDocumentSize(300, 1005);
    v.SetVPos(30, false);
    ASSERT_EQ(v.VPos(), 30);
    // Position 30 times the unit of 10 is 300 pixels; with top alignment there is no shift to
    // subtract.
    EXPECT_EQ(f.Data().GetVertScrollOffset(), 300);
    v.SetVAlign(L::tlBottom);
    // A document of 350 in an area of 400 is shifted down by 50, so a position of 30 gives 300 -
    // 50 = 250.
    f.Data().DocumentHeight = 350;
    EXPECT_EQ(f.Data().GetVertScrollOffset(), v.VPos() * 10 - 50);
}
