// Life cycle of the formatted data, the draw-line hole, tail layout,
// failures during a pass and the two font-information caches.
#include <memory>
#include <stdexcept>

#include "LayoutTestSupport.h"
#include "richtext/model/DVItemGraphic.h"
#include "richtext/model/DVUni.h"
#include "richtext/view/DVFontCache.h"

using namespace layouttest;

namespace {

// Tests that drive small documents through layout and check the state left behind. Items go into
// the formatted data, a format call turns them into draw items, and the tests read positions,
// counters and flags straight from the data. The hole tests work on a bare draw-line list and
// follow an order: open a hole, insert at its moving start, close it. Others lay out newly added
// items alone, throw during a layout, or compare two font caches given the same canvas.
TEST(LifeCycle, StatesOfTheData) {
    Doc doc(80);
    doc.data->TopMargin = 3;
    doc.data->BottomMargin = 4;
    // Fresh: nothing selected, nothing laid out.
    EXPECT_EQ(doc.data->FirstDrawItemNo, -1);
    EXPECT_EQ(doc.data->LastDrawItemNo, -1);
    EXPECT_EQ(doc.data->LastFormattedItemNo, -1);
    // Items but no draw items: SelectAll selects nothing.
    doc.Text("aaaa bbbb cccc");
    doc.data->SelectAll();
    EXPECT_EQ(doc.data->FirstDrawItemNo, -1);
    doc.Format();
    EXPECT_EQ(doc.data->LastFormattedItemNo, 0);
    doc.data->SelectAll();
    EXPECT_EQ(doc.data->FirstDrawItemNo, 0);
    EXPECT_EQ(doc.data->FirstDrawItemOffs, 1);
    EXPECT_EQ(doc.data->LastDrawItemNo, 1);
    // The end offset lies one past the last character: the second line holds the 4 characters of
    // cccc, so the selection ends at 5.
    EXPECT_EQ(doc.data->LastDrawItemOffs, 5);
    // A deselection while another runs does nothing.
    doc.data->SetState(dvfsDeselecting);
    doc.data->Deselect(nullptr, false);
    EXPECT_EQ(doc.data->FirstDrawItemNo, 0);
    doc.data->ClearState(dvfsDeselecting);
    // A focused item outside the list is forgotten without being told.
    doc.data->FocusedItemNo = 9;
    doc.data->Deselect(nullptr, false);
    EXPECT_EQ(doc.data->FocusedItemNo, -1);
    EXPECT_EQ(doc.data->FirstDrawItemNo, -1);
    EXPECT_FALSE(doc.data->HasState(dvfsDeselecting));
    // Clearing the draw lines leaves the margins' height and no leftovers.
    doc.data->SelectingInfo = std::make_unique<TDVSelectingInfo>();
    // Both fields get a value first; had they been null already, the checks below would pass
    // without the clearing doing anything.
    doc.data->CapturedItem = doc.data->GetItem(0);
    doc.data->ClearDrawLines();
    EXPECT_EQ(doc.data->DocumentHeight, 7);
    EXPECT_EQ(doc.data->CapturedItem, nullptr);
    EXPECT_EQ(doc.data->SelectingInfo, nullptr);
    EXPECT_EQ(doc.data->LastFormattedItemNo, -1);
    EXPECT_EQ(doc.data->DrawLines.Count(), 0);
}

struct MouseMoves : TDVCanvasFormattedData {
    using TDVCanvasFormattedData::TDVCanvasFormattedData;
    int moves = 0;
    void DoDVMouseMove(int jumpNo) override {
        if (jumpNo == -1) ++moves;
    }
};

// ClearJumps drops the hover flag of its own data and leaves the unrelated line selection flag
// alone. When CaptureMouseData points to another data with a hovered jump, that data's hover state
// is reset too and the data being cleared gets the notice.
TEST(LifeCycle, JumpBookkeepingReset) {
    TDVStyle style;
    MouseMoves a(&style), b(&style);
    a.SetState(dvfsLineSelection);
    a.SetState(dvfsJumpHovered);
    a.ClearJumps();  // nothing hovered in another data: no notice
    EXPECT_EQ(a.moves, 0);
    EXPECT_FALSE(a.HasState(dvfsJumpHovered));
    EXPECT_TRUE(a.HasState(dvfsLineSelection));
    b.SetState(dvfsJumpHovered);
    b.HoveredJump = 3;
    a.CaptureMouseData = &b;
    a.ClearJumps();
    EXPECT_EQ(a.moves, 1);
    EXPECT_FALSE(b.HasState(dvfsJumpHovered));
    EXPECT_EQ(b.HoveredJump, -1);
    EXPECT_EQ(a.CaptureMouseData, nullptr);
}

TEST(LifeCycle, ClearKeepsSoftPageBreaksWhenAsked) {
    Doc doc(80);
    doc.Text("abc");
    doc.Format();
    doc.data->SoftPageBreaks = std::make_unique<TDVSoftPageBreakList>(1);
    doc.data->SetState(dvfsKeepSoftPageBreaks);
    doc.data->Clear();
    EXPECT_NE(doc.data->GetSoftPageBreakList(), nullptr);
    EXPECT_EQ(doc.data->ItemListCount(), 0);
    EXPECT_FALSE(doc.data->HasState(dvfsClearing));
    doc.data->ClearState(dvfsKeepSoftPageBreaks);
    doc.data->ClearSoftPageBreaks();
    EXPECT_EQ(doc.data->GetSoftPageBreakList(), nullptr);
}

// --- The hole ---

std::unique_ptr<TDVDrawLineInfo> Piece(int itemNo) {
    auto d = std::make_unique<TDVDrawLineInfo>();
    d->ItemNo = itemNo;
    return d;
}

// Five pieces lose two, so the final count is 3 plus the refill: 5, 4 or 7. Four new pieces exceed
// the two free slots, so the list has to grow; a single one leaves a slot for CloseHole to drop.
// The neighbours are compared by address, to show that they are the same objects after the
// shifting.
TEST(DrawLines, HoleRefilledWithSameFewerOrMoreItems) {
    struct Case {
        int refill;
        int count;
    } cases[] = {{2, 5}, {1, 4}, {4, 7}};
    for (const Case& c : cases) {
        TDVDrawLines lines;
        for (int i = 0; i < 5; ++i) lines.Add(Piece(i));
        TDVDrawLineInfo* before = lines.Items(0);
        TDVDrawLineInfo* after = lines.Items(4);
        // Both bounds are inclusive: slots 2 and 3 are emptied, and reading one gives null instead
        // of raising.
        lines.OpenHole(2, 3);
        EXPECT_EQ(lines.HoleCount, 2);
        EXPECT_EQ(lines.Items(2), nullptr);
        int at = lines.HoleStart;  // the caller's running counter
        for (int k = 0; k < c.refill; ++k) lines.Insert(at++, Piece(100 + k));
        lines.CloseHole();
        EXPECT_EQ(lines.Count(), c.count) << c.refill;
        EXPECT_EQ(lines.Items(0), before);
        EXPECT_EQ(lines.Items(c.count - 1), after);
        for (int k = 0; k < c.refill; ++k) EXPECT_EQ(lines.Items(2 + k)->ItemNo, 100 + k);
    }
}

// An open hole accepts a new piece at HoleStart. Inserting at 1 moves the start to 2, and deleting
// that piece moves it back to 1 with 2 free slots again.
TEST(DrawLines, MisuseRaisesAndNothingIsFreedTwice) {
    TDVDrawLines lines;
    for (int i = 0; i < 4; ++i) lines.Add(Piece(i));
    EXPECT_THROW(lines.Items(4), EListError);
    EXPECT_THROW(lines.Items(-1), EListError);
    lines.OpenHole(1, 2);
    EXPECT_THROW(lines.Insert(3, Piece(9)), EListError);  // not the hole's start
    EXPECT_THROW(lines.Delete(2), EListError);            // not the hole's edge
    lines.Insert(1, Piece(7));
    lines.Delete(1);  // the piece just made goes back into the hole
    EXPECT_EQ(lines.HoleStart, 1);
    EXPECT_EQ(lines.HoleCount, 2);
    // An exception between open and close: the list still clears cleanly.
    lines.Clear();
    EXPECT_EQ(lines.Count(), 0);
    EXPECT_EQ(lines.HoleCount, 0);
    TDVDrawLines empty;
    empty.Add(Piece(0));
    empty.OpenHole(1, 0);  // an empty hole, never a negative count
    EXPECT_EQ(empty.HoleCount, 0);
    empty.Insert(1, Piece(1));
    EXPECT_EQ(empty.Count(), 2);
}

// The results are byte strings, so three UTF-16 characters give a size of 6. A part starts at a
// 1-based offset and is cut at the end of the piece: 10 characters from the fifth of abcdef give
// ef.
TEST(DrawLines, SubStrings) {
    Doc doc(400);
    const int uni = doc.AddTextStyle();
    doc.style.TextStyles().Items(uni).Unicode = true;
    doc.Text("abcdef");
    doc.data->AddTextItem(CopyWideStringToBytes(u"xyz"), uni, TDVTag{}, -1);
    doc.Format();
    ASSERT_EQ(doc.Count(), 2);
    EXPECT_EQ(doc.data->DrawLines.GetSubString(0, doc.data->Items()), "abcdef");
    EXPECT_EQ(doc.data->DrawLines.GetSubStringPart(0, doc.data->Items(), 5, 10), "ef");
    EXPECT_EQ(doc.data->DrawLines.GetSubString(1, doc.data->Items()).size(), 6u);
}

// --- Tail layout and failures ---

TEST(Formatting, OnlyTailKeepsEarlierDrawItems) {
    Doc doc(80);
    doc.Text("aaaa bbbb cccc");
    doc.Format();
    TDVDrawLineInfo* first = doc.data->DrawLines.Items(0);
    TDVDrawLineInfo* second = doc.data->DrawLines.Items(1);
    const int height = doc.data->DocumentHeight;
    doc.Text("dddd");
    // The sixth argument asks for the tail alone. Item 0 keeps its two draw items, checked by
    // address, and the new paragraph starts at the old document height.
    doc.data->FormatDocument(false, false, false, 0, nullptr, true, false, false);
    ASSERT_EQ(doc.Count(), 3);
    EXPECT_EQ(doc.data->DrawLines.Items(0), first);
    EXPECT_EQ(doc.data->DrawLines.Items(1), second);
    EXPECT_EQ(doc.D(2).Top, height);
    EXPECT_EQ(doc.data->LastFormattedItemNo, 1);
    // The same as a full layout.
    Doc full(80);
    full.Text("aaaa bbbb cccc");
    full.Text("dddd");
    full.Format();
    EXPECT_EQ(full.D(2).Top, doc.D(2).Top);
    EXPECT_EQ(full.data->DocumentHeight, doc.data->DocumentHeight);
}

struct Throwing : TDVGraphicItemInfo {
    using TDVGraphicItemInfo::TDVGraphicItemInfo;
    void AdjustToDocWidth(TCanvas&, TDVStyle&, int, const TDVResolutionInfo*, TDVDrawLineInfo*, bool, bool, int&,
                          int&) override {
        throw std::runtime_error("sizing failed");
    }
};

// A failed layout must not leave half-made draw items for a later tail layout to build on, so the
// list is empty and LastFormattedItemNo is back at -1 after the throw.
TEST(Formatting, AnExceptionLeavesNoLayoutClaimed) {
    Doc doc(80);
    doc.Text("aaaa bbbb cccc");
    auto bad = std::make_unique<Throwing>(doc.data.get());
    bad->StyleNo = dvsPicture;
    doc.data->AddItem("", std::move(bad));
    EXPECT_THROW(doc.Format(), std::runtime_error);
    EXPECT_EQ(doc.Count(), 0);
    EXPECT_EQ(doc.data->LastFormattedItemNo, -1);
    EXPECT_FALSE(doc.data->HasState(dvfsFormatting));
    // Removes the throwing item, or the next layout would fail the same way. The text left gives
    // two lines of 15, hence the height of 30.
    doc.data->DeleteItems(1, 1);
    // A tail layout now starts from the first item, at the top.
    doc.data->FormatDocument(false, false, false, 0, nullptr, true, false, false);
    ASSERT_EQ(doc.Count(), 2);
    EXPECT_EQ(doc.D(0).Top, 0);
    EXPECT_EQ(doc.data->DocumentHeight, 30);
}

TEST(Formatting, HugeStyleValuesStaySaturated) {
    Doc doc(80);
    int p;
    TParaInfo& para = doc.AddPara(p);
    para.LeftIndent = INT32_MAX;
    para.RightIndent = INT32_MAX;
    para.SpaceBefore = INT32_MAX;
    para.SpaceAfter = INT32_MAX;
    para.LineSpacingType = TDVLineSpacingType::dvlsSpaceBetween;
    para.LineSpacing = INT32_MAX;
    doc.Text("aaaa bbbb cccc", p);
    doc.Text("dddd", p);
    doc.Format();
    ASSERT_GT(doc.Count(), 0);
    for (int i = 0; i < doc.Count(); ++i) {
        // Widening to 64 bits comes before abs, because the smallest 32-bit int has no 32-bit
        // absolute value.
        EXPECT_LE(std::abs(int64_t{doc.D(i).Top}), kDVCoordLimit);
        EXPECT_LE(std::abs(int64_t{doc.D(i).Left}), kDVCoordLimit);
    }
    EXPECT_LE(doc.data->DocumentHeight, kDVCoordLimit);
}

// --- Font-information caches ---

TEST(FontCache, BothKindsMeasureAlike) {
    TDVStyle style;
    style.TextStyles().Items(0).FontName = "Arial";
    TFontInfo& sub = style.TextStyles().Add();
    sub.SubSuperScriptType = TDVSubSuperScriptType::dvsssSubscript;
    const int subNo = style.TextStyles().Count() - 1;
    TFontInfo& sup = style.TextStyles().Add();
    const int supNo = style.TextStyles().Count() - 1;
    sup.SubSuperScriptType = TDVSubSuperScriptType::dvsssSuperScript;
    sup.Size = 14;
    TFontInfo& bold = style.TextStyles().Add();
    bold.Style = platform::TFontStyles{platform::fsBold};
    platform::TCanvas canvas;
    TDVFontInfoCacheFast fast(nullptr, &canvas, &canvas, &style, false);
    TDVFontInfoCacheLowResource low(nullptr, &canvas, &canvas, &style, false);
    TFontInfo& late = style.TextStyles().Add();  // added after the caches were made
    late.FontName = "Courier New";
    late.Size = 20;
    const std::string text = "Measured text, 123";
    // The range runs one past both ends: -1 and Count() are not style numbers, yet the caches have
    // to agree on them too.
    for (int s = -1; s <= style.TextStyles().Count(); ++s) {
        TDVFontInfoCacheItem& a = fast.GetItem(s);
        // The width is taken before the other cache is asked, so that a font selected on the
        // shared canvas by the second lookup cannot disturb it.
        const int wa = a.Canvas->TextWidth(std::string_view(text));
        TDVFontInfoCacheItem& b = low.GetItem(s);
        const int wb = b.Canvas->TextWidth(std::string_view(text));
        EXPECT_EQ(wa, wb) << s;
        EXPECT_EQ(a.TextMetric.tmHeight, b.TextMetric.tmHeight) << s;
        EXPECT_EQ(a.VerticalShift, b.VerticalShift) << s;
        EXPECT_EQ(a.HyphenWidth, b.HyphenWidth) << s;
    }
    // Agreement would also hold if both caches ignored the script type, so the direction of the
    // shifts and the smaller subscript are checked separately.
    EXPECT_LT(fast.GetItem(subNo).TextMetric.tmHeight, fast.GetItem(0).TextMetric.tmHeight);
    EXPECT_LT(fast.GetItem(subNo).VerticalShift, 0);
    EXPECT_GT(fast.GetItem(supNo).VerticalShift, 0);
}

}  // namespace
