// The caret of an editor's document: the stops of its line, placing it,
// the styles it adopts, the undo groups that keep it and the system caret
// a view shows for it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "BeepCounter.h"
#include "EditDocs.h"
#include "PngWriter.h"
#include "platform/ui/ExtCtrls.h"

namespace {

using namespace edittest;

using testsupport::BeepCounter;

// The caret line's stops as item offsets ("item:offset").
std::vector<std::string> StopPositions(TDVEditDVData& d) {
    std::vector<std::string> r;
    for (int k = 0; k < d.CharEnds.Count(); ++k) {
        int itemNo = -1, offs = 0;
        d.DrawItemToItem(d.CharEnds[k].DrawItemNo, d.CharEnds[k].Offset, itemNo, offs);
        r.push_back(std::to_string(itemNo) + ":" + std::to_string(offs));
    }
    return r;
}

// A hit test at every stop of the caret line gives that stop.
void ExpectHitTestsGiveStops(TDVEditDVData& d) {
    for (int k = 0; k < d.CharEnds.Count(); ++k) {
        const TDVCharPos& stop = d.CharEnds[k];
        const TDVDrawLineInfo* di = d.DrawLines.Items(stop.DrawItemNo);
        int hit = -1, offs = -1;
        d.FindDrawItemAtPoint(stop.X, di->Top + di->Height / 2, false, hit, offs);
        d.NormalizeDrawItemPos(hit, offs);
        EXPECT_EQ(hit, stop.DrawItemNo) << "stop " << k;
        EXPECT_EQ(offs, stop.Offset) << "stop " << k;
    }
}

constexpr uint32_t Bit(TDVProtectOption o) { return 1u << static_cast<int>(o); }

TEST(CaretStops, OneStopPerCharacterBoundary) {
    struct Case {
        const char* what;
        std::u16string text;  // Unicode item
        std::string bytes;    // else an 8-bit item of a Shift-JIS style
        std::vector<std::string> stops;
        int prevOfLast;  // the character start before the last character's end
    };
    const Case cases[] = {
        {"surrogate pair", u"a\U0001F600b", "", {"0:1", "0:2", "0:4", "0:5"}, 2},
        {"combining mark", u"e\u0301x", "", {"0:1", "0:3", "0:4"}, 1},
        {"double-byte page", u"", "a\x82\xa0" "b", {"0:1", "0:2", "0:4", "0:5"}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EditDoc doc;
        if (c.text.empty()) {
            doc.style.TextStyles().Items(0).Charset = 128;
            doc.Text(c.bytes, 0);
        } else {
            doc.UText(c.text);
        }
        doc.Format();
        // Every offset, also one inside a character, lands on a stop at
        // its character's start.
        for (int offs = 1; offs <= doc.D().ItemLength(0) + 1; ++offs) {
            doc.D().SetCaretAt(0, offs);
            ASSERT_TRUE(doc.D().HasCaret());
            EXPECT_EQ(StopPositions(doc.D()), c.stops);
            const std::string at = "0:" + std::to_string(doc.D().CaretOffsInItem());
            EXPECT_NE(std::find(c.stops.begin(), c.stops.end(), at), c.stops.end()) << offs;
            EXPECT_LE(doc.D().CaretOffsInItem(), offs);
        }
        EXPECT_EQ(doc.D().PrevCharOffset(0, doc.D().ItemLength(0)), c.prevOfLast) << "steps back over a character";
        ExpectHitTestsGiveStops(doc.D());
    }
}

TEST(CaretStops, MarkerAloneOnItsLineHasItsEnd) {
    EditDoc doc;
    doc.Text("one");
    doc.Marker();
    doc.Format();
    BeepCounter sound;
    doc.D().SetCaretAt(1, 0);
    ASSERT_TRUE(doc.D().HasCaret());
    ASSERT_EQ(doc.D().CharEnds.Count(), 1);
    EXPECT_EQ(doc.D().CaretOffs, 0);
    EXPECT_EQ(doc.D().CaretItemNo(), 1);
    EXPECT_EQ(doc.D().CaretOffsInItem(), 1);
    const TDVDrawLineInfo* di = doc.D().DrawLines.Items(doc.D().CaretDrawItemNo);
    EXPECT_EQ(doc.D().CharEnds[0].X, di->Left + di->Width);
    EXPECT_EQ(sound.beeps, 0);
}

TEST(CaretStops, MarkerBeforeTextIsSkipped) {
    EditDoc doc;
    doc.Marker();
    doc.Text("abc", 0, 0, dvioSameAsPrev);
    doc.Format();
    doc.D().SetCaretAt(0, 0);
    EXPECT_EQ(doc.D().CaretItemNo(), 1);
    EXPECT_EQ(doc.D().CaretOffsInItem(), 1);
    EXPECT_EQ(StopPositions(doc.D()), (std::vector<std::string>{"1:1", "1:2", "1:3", "1:4"}));
}

TEST(CaretStops, JustifiedPieceInnerStopsFollowItsExtraWidth) {
    EditDoc doc(300);
    doc.form.Show();
    doc.style.ParaStyles().Items(1).Alignment = TDVAlignment::dvaJustify;
    doc.style.ParaStyles().Items(1).LeftIndent = 0;
    // Words as items of their own: a justified line spreads its slack over
    // the pieces that start with a space.
    doc.Text("aaa", 0, 1);
    for (const char* w : {" bbb", " ccc", " ddd", " wwwwwwwwwwwwwwwwwwwwwwwwwww", " eee", " fff", " ggg", " hhh", " iii", " jjj", " kkk", " lll",
                          " mmm", " nnn", " ooo", " ppp", " qqq", " rrr", " sss", " ttt"})
        doc.Text(w, 0, 1, dvioSameAsPrev);
    doc.Format();
    TDVEditDVData& d = doc.D();
    int piece = -1;
    for (int i = 0; i < d.DrawLines.Count() && piece < 0; ++i)
        if (d.DrawLines.Items(i)->ExtraWidth > 0) piece = i;
    ASSERT_GE(piece, 0) << "a justified line has a piece with extra width\n" << Layout(d);
    const TDVDrawLineInfo* di = d.DrawLines.Items(piece);
    d.SetCaretAt(di->ItemNo, di->Offs + 1);
    ASSERT_TRUE(d.HasCaret());
    // The piece starts with the space that takes the extra width: the stop
    // after it lies past the extra width.
    const TDVCharPos& afterSpace = d.CaretStop();
    EXPECT_EQ(afterSpace.DrawItemNo, piece);
    EXPECT_GT(afterSpace.X, di->Left + di->ExtraWidth);
    ExpectHitTestsGiveStops(d);
}

TEST(CaretStops, WrapBoundaryIsTheLowerLinesStart) {
    EditDoc doc(150);
    // Shown once filled: an empty editor formatted gets an empty item.
    doc.Text("alpha beta gamma delta epsilon zeta eta theta iota kappa");
    doc.form.Show();
    doc.Format();
    TDVEditDVData& d = doc.D();
    ASSERT_GE(d.DrawLines.Count(), 2);
    const TDVDrawLineInfo* second = d.DrawLines.Items(1);
    ASSERT_TRUE(second->FromNewLine);
    d.SetCaretAt(0, second->Offs);
    EXPECT_EQ(d.CaretDrawItemNo, 1);
    EXPECT_EQ(d.CaretStop().Offset, 1);
    EXPECT_EQ(d.CaretStop().X, second->Left);
    EXPECT_EQ(d.CaretOffsInItem(), second->Offs);
    ExpectHitTestsGiveStops(d);
    // An empty selection at that offset stands there too.
    d.SelectRange(0, second->Offs, 0, second->Offs);
    EXPECT_EQ(d.FirstDrawItemNo, 1);
    EXPECT_EQ(d.FirstDrawItemOffs, 1);
}

TEST(CaretStops, StartOfAnItemInsideALineIsTheEndOfTheOneBefore) {
    EditDoc doc;
    doc.Text("abc");
    doc.Text("def", 1, 0, dvioSameAsPrev);
    doc.Format();
    TDVEditDVData& d = doc.D();
    d.SetCaretAt(1, 1);
    EXPECT_EQ(d.CaretItemNo(), 0);
    EXPECT_EQ(d.CaretOffsInItem(), 4);
    EXPECT_EQ(StopPositions(d), (std::vector<std::string>{"0:1", "0:2", "0:3", "0:4", "1:2", "1:3", "1:4"}));
    ExpectHitTestsGiveStops(d);
}

TEST(CaretStops, HebrewWordStopsFallRightToLeft) {
    EditDoc doc;
    doc.style.ParaStyles().Items(1).BiDiMode = TDVBiDiMode::dvbdRightToLeft;
    doc.style.ParaStyles().Items(1).LeftIndent = 0;
    doc.UText(u"\u05E9\u05DC\u05D5\u05DD", 2, 1);
    doc.Format();
    TDVEditDVData& d = doc.D();
    d.SetCaretAt(0, 1);
    ASSERT_EQ(d.CharEnds.Count(), 5);
    for (int k = 1; k < d.CharEnds.Count(); ++k)
        EXPECT_LT(d.CharEnds[k].X, d.CharEnds[k - 1].X) << "stop " << k;
    const TDVDrawLineInfo* di = d.DrawLines.Items(0);
    EXPECT_NEAR(d.CharEnds[0].X, di->Left + di->Width, 1) << "the word starts at its right edge";
    EXPECT_NEAR(d.CharEnds[4].X, di->Left, 1);
    ExpectHitTestsGiveStops(d);
}

// Hebrew and Latin letters with combining marks, in runs of both directions.
constexpr char16_t kMixed[] = u"\u05D0\u05B8\u05D1 e\u0301\u05D2\u0301x\u05D3\u05B8 ae\u0301";

// Clicks: where a click lands, also on lines of pieces of several heights
// and in right-to-left text with combining marks.
TEST(CaretHitTest, ClicksLandOnTheirLineAndBetweenWholeCharacters) {
    struct Case {
        const char* what;
        std::function<void(EditDoc&)> build;
        std::function<void(TDVEditDVData&)> check;
    };
    auto itemAt = [](TDVEditDVData& d, int x, int y) {
        int hit = -1, offs = -1, itemNo = -1, itemOffs = 0;
        d.FindDrawItemAtPoint(x, y, false, hit, offs);
        d.NormalizeDrawItemPos(hit, offs);
        if (hit >= 0) d.DrawItemToItem(hit, offs, itemNo, itemOffs);
        return std::make_pair(itemNo, itemOffs);
    };
    const Case cases[] = {
        // The marker sits on the baseline, lower than the tall picture's top:
        // a click near the line's top, above the marker, is still that line's.
        {"a list marker lower than a picture beside it",
         [](EditDoc& e) {
             e.Text("top");
             e.Marker();
             e.Picture(30, 60);
             e.Text("ab", 0, 0, dvioSameAsPrev);
             for (const char* line : {"c", "d", "e"}) e.Text(line);
         },
         [&](TDVEditDVData& d) {
             const int first = d.ItemToFirstDrawItem(1), picture = d.ItemToFirstDrawItem(2);
             const TDVDrawLineInfo* marker = d.DrawLines.Items(first);
             const TDVDrawLineInfo* pic = d.DrawLines.Items(picture);
             ASSERT_GT(marker->Top, pic->Top + 2) << "the marker sits lower";
             for (const int x : {marker->Left + 1, pic->Left + pic->Width / 2}) {
                 const auto [itemNo, offs] = itemAt(d, x, pic->Top + 1);
                 EXPECT_GE(itemNo, 1) << "x " << x << ": not the line above";
             }
         }},
        // Letters carry marks and runs of both directions meet: a click
        // anywhere gives a boundary of whole characters, one at a stop that
        // stop.
        {"a right-to-left paragraph with combining marks",
         [](EditDoc& e) {
             e.style.ParaStyles().Items(1).BiDiMode = TDVBiDiMode::dvbdRightToLeft;
             e.style.ParaStyles().Items(1).LeftIndent = 0;
             e.UText(kMixed, 2, 1);
         },
         [&](TDVEditDVData& d) {
             const std::u16string text = kMixed;
             // A click at a stop gives that stop, or, where runs of both
             // directions meet, the other stop at the same place.
             d.SetCaretAt(0, 1);
             for (int k = 0; k < d.CharEnds.Count(); ++k) {
                 const TDVCharPos& stop = d.CharEnds[k];
                 const TDVDrawLineInfo* di = d.DrawLines.Items(stop.DrawItemNo);
                 int hit = -1, offs = -1;
                 d.FindDrawItemAtPoint(stop.X, di->Top + di->Height / 2, false, hit, offs);
                 d.NormalizeDrawItemPos(hit, offs);
                 bool same = false;
                 for (int j = 0; j < d.CharEnds.Count() && !same; ++j)
                     same = d.CharEnds[j].DrawItemNo == hit && d.CharEnds[j].Offset == offs &&
                            std::abs(d.CharEnds[j].X - stop.X) <= 1;
                 EXPECT_TRUE(same) << "stop " << k << " gives " << hit << ":" << offs;
             }
             const TDVDrawLineInfo* di = d.DrawLines.Items(0);
             for (int x = di->Left - 2; x <= di->Left + di->Width + 2; ++x) {
                 const auto [itemNo, offs] = itemAt(d, x, di->Top + di->Height / 2);
                 ASSERT_EQ(itemNo, 0);
                 const size_t next = static_cast<size_t>(offs - 1);
                 if (next < text.size()) {
                     const char16_t c = text[next];
                     EXPECT_FALSE((c >= 0x0300 && c < 0x0370) || (c >= 0x0591 && c < 0x05C8))
                         << "x " << x << ": offset " << offs << " between a letter and its mark";
                 }
             }
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EditDoc doc;
        c.build(doc);
        doc.Format();
        c.check(doc.D());
    }
}

TEST(CaretStyles, AdoptedFromTheCaretsItemUnlessDoNotAutoSwitch) {
    EditDoc doc;
    doc.Text("abc", 0, 1);
    doc.Text("def", 1, 1, dvioSameAsPrev);
    doc.Text("ghi", 0, 0);
    doc.Format();
    TDVEditDVData& d = doc.D();
    d.SetCaretAt(1, 2);
    EXPECT_EQ(d.CurTextStyleNo, 1);
    EXPECT_EQ(d.LastTextStyleNo, 1);
    EXPECT_EQ(d.CurParaStyleNo, 1);
    d.SetCaretAt(1, 1);  // the start of an item inside a line: the item before
    EXPECT_EQ(d.CurTextStyleNo, 0);
    d.SetCaretAt(2, 2);
    EXPECT_EQ(d.CurParaStyleNo, 0);

    doc.style.TextStyles().Items(1).Protection = Bit(TDVProtectOption::dvprDoNotAutoSwitch);
    d.SetCaretAt(0, 2);
    EXPECT_EQ(d.CurTextStyleNo, 0);
    d.SetCaretAt(1, 3);
    EXPECT_EQ(d.CurTextStyleNo, 0) << "the style adopted last stays";
    EXPECT_EQ(d.LastTextStyleNo, 0);
    // Keeping styles leaves the paragraph style.
    d.SetCaretAt(2, 1);
    d.CurParaStyleNo = 2;
    d.ShowCaretAtStop(false, false, true);
    EXPECT_EQ(d.CurParaStyleNo, 2);
}

TEST(CaretPlacement, ClampedAndRefusedWithoutACaret) {
    EditDoc doc;
    doc.Text("abc");
    doc.Picture();
    TDVEditDVData& d = doc.D();
    BeepCounter sound;
    // No layout, no caret.
    EXPECT_FALSE(d.HasCaret());
    EXPECT_EQ(d.CaretItemNo(), -1);
    EXPECT_EQ(d.CaretOffsInItem(), -1);
    EXPECT_FALSE(d.CheckCaret());
    EXPECT_EQ(sound.beeps, 1);
    doc.Format();
    d.SetCaretAt(99, 99);
    EXPECT_EQ(d.CaretItemNo(), 1);
    EXPECT_EQ(d.CaretOffsInItem(), 1);
    d.SetCaretAt(-1, -7);  // a group stored without an item
    EXPECT_EQ(d.CaretItemNo(), 0);
    EXPECT_EQ(d.CaretOffsInItem(), 1);
    EXPECT_TRUE(d.CheckCaret());
    EXPECT_EQ(sound.beeps, 1);
    // Forgetting the layout forgets the caret.
    d.ClearDrawLines();
    EXPECT_FALSE(d.HasCaret());
    EXPECT_EQ(d.CharEnds.Count(), 0);
}

TEST(CaretPlacement, TallCaretIsCut) {
    EditDoc doc;
    doc.Picture(40, 1500, 0);
    doc.Format();
    TDVEditDVData& d = doc.D();
    d.SetCaretAt(0, 1, true);
    EXPECT_EQ(d.CaretHeight, TDVEditDVData::MaxCaretHeight);
    const TDVDrawLineInfo* di = d.DrawLines.Items(0);
    EXPECT_EQ(d.CaretRect.Height(), 1000);
    EXPECT_EQ(d.CaretRect.Bottom, di->Top + di->Height + 1 - d.GetVertScrollOffset()) << "its bottom meets the line's";
}

TEST(CaretPlacement, InvalidPositionRaisedAndCaretReset) {
    EditDoc doc;
    doc.Text("abc");
    doc.Text("def");
    doc.Format();
    TDVEditDVData& d = doc.D();
    d.SetCaretAt(1, 3);
    d.CaretOffs = 57;
    try {
        d.ShowCaretAtStop(false, false, false);
        ADD_FAILURE() << "no error";
    } catch (const EDocViewError& e) {
        EXPECT_STREQ(e.what(),
                     "Invalid caret position. Please contact the developer, if you can reproduce this problem");
    }
    ASSERT_TRUE(d.HasCaret());
    EXPECT_EQ(d.CaretItemNo(), 0);
    EXPECT_EQ(d.CaretOffsInItem(), 1);
    EXPECT_NO_THROW(d.ShowCaretAtStop(false, false, false));
}

TEST(CaretUndo, GroupsStoreAndRestoreTheCaret) {
    EditDoc doc;
    doc.Text("abcdef");
    doc.Text("ghi");
    doc.Format();
    TDVEditDVData& d = doc.D();
    d.SetCaretAt(0, 4);
    doc.Step();
    d.Do_InsertSubstring(1, 2, "zz");
    d.Format();
    d.SetCaretAt(1, 4);
    ASSERT_EQ(doc.Undo().Count(), 1);
    EXPECT_EQ(doc.Undo().Last()->CaretItemNo, 0);
    EXPECT_EQ(doc.Undo().Last()->CaretItemOffs, 4);
    doc.Undo().Undo(d);
    EXPECT_EQ(doc.RawText(1), "ghi");
    EXPECT_EQ(d.CaretItemNo(), 0);
    EXPECT_EQ(d.CaretOffsInItem(), 4);
    // The redo group keeps the caret as it was before the undo.
    ASSERT_EQ(doc.Redo().Count(), 1);
    EXPECT_EQ(doc.Redo().Last()->CaretItemNo, 1);
    EXPECT_EQ(doc.Redo().Last()->CaretItemOffs, 4);
    d.SetCaretAt(0, 2);
    doc.Redo().Undo(d);
    EXPECT_EQ(doc.RawText(1), "gzzhi");
    EXPECT_EQ(d.CaretItemNo(), 1);
    EXPECT_EQ(d.CaretOffsInItem(), 4);
    // A stored offset past the item is clamped.
    doc.Step();
    d.Do_InsertSubstring(0, 1, "q");
    ASSERT_GE(doc.Undo().Count(), 1);
    EXPECT_EQ(doc.Undo().Last()->CaretItemNo, 1);
    doc.Undo().Last()->CaretItemOffs = 500;
    doc.Undo().Undo(d);
    EXPECT_EQ(d.CaretItemNo(), 1);
    EXPECT_EQ(d.CaretOffsInItem(), 6);
}

TEST(CaretSeams, NeutralHooks) {
    EditDoc doc;
    doc.Text("abc");
    doc.Format();
    TDVEditDVData& d = doc.D();
    EXPECT_TRUE(d.CanChange());
    d.SetCaretAt(0, 2);
    doc.Step();
    d.Do_InsertSubstring(0, 2, "x");
    doc.Undo().Undo(d);
    ASSERT_EQ(doc.Redo().Count(), 1);
    d.Change(false);
    EXPECT_EQ(doc.Redo().Count(), 1);
    d.Change(true);
    EXPECT_EQ(doc.Redo().Count(), 0);
}

platform::TColor At(platform::TBitmap& bmp, int x, int y) { return bmp.Canvas().Pixels(x, y); }

TEST(SystemCaret, ShownInvertedAtCaretRectInAFocusedView) {
    platform::SetCaretFlashTime(0);
    EditDoc doc;
    doc.Text("Caret here");
    doc.Text("second paragraph");
    doc.form.Show();
    doc.view->SetFocus();
    doc.Format();
    TDVEditDVData& d = doc.D();
    ASSERT_TRUE(doc.view->Focused());
    d.SetCaretAt(0, 6);
    ASSERT_TRUE(doc.view->CaretExists());
    EXPECT_TRUE(doc.view->CaretShown());
    EXPECT_TRUE(doc.view->CaretBlinkOn());
    EXPECT_EQ(doc.view->CaretBounds(), d.CaretRect);
    EXPECT_EQ(d.CaretRect.Width(), TDVEditDVData::CaretWidth);
    const TDVDrawLineInfo* di = d.DrawLines.Items(d.CaretDrawItemNo);
    EXPECT_EQ(d.CaretRect.Height(), di->Height + 2);

    platform::TBitmap shot = doc.view->ClientSnapshot();
    ASSERT_GT(shot.Width(), 0);
    testsupport::WritePng(shot, testsupport::TestOutputPath("caret_shown.png"));
    const int cx = d.CaretRect.Left, cy = (d.CaretRect.Top + d.CaretRect.Bottom) / 2;
    // Between two letters the background shows: the caret inverts it to black.
    EXPECT_EQ(At(shot, cx, cy), platform::clBlack);
    EXPECT_EQ(At(shot, cx, d.CaretRect.Bottom + 3), platform::clWhite);

    // Moved: the old place is plain again, the new one inverted.
    const platform::TRect old = d.CaretRect;
    d.SetCaretAt(1, 3);
    EXPECT_NE(d.CaretRect, old);
    platform::TBitmap moved = doc.view->ClientSnapshot();
    EXPECT_EQ(At(moved, old.Left, cy), platform::clWhite);
    // Hidden: what lies below shows as it is.
    doc.view->HideCaret();
    EXPECT_FALSE(doc.view->CaretShown());
    platform::TBitmap hidden = doc.view->ClientSnapshot();
    for (int y = d.CaretRect.Top; y < d.CaretRect.Bottom; y += 3)
        EXPECT_EQ(At(moved, d.CaretRect.Left, y), At(hidden, d.CaretRect.Left, y) ^ 0xFFFFFF) << y;
    // A suppressed caret is destroyed.
    d.SetState(dvfsNoCaret);
    d.ShowCaretAtStop(false, false, false);
    EXPECT_FALSE(doc.view->CaretExists());
    d.ClearState(dvfsNoCaret);
    platform::SetCaretFlashTime(-1);
}

TEST(SystemCaret, BlinksOnlyWithAFlashTime) {
    EditDoc doc;
    doc.Text("blink");
    doc.form.Show();
    doc.view->SetFocus();
    doc.Format();
    platform::SetCaretFlashTime(1000);
    doc.D().SetCaretAt(0, 2);
    EXPECT_TRUE(doc.view->CaretShown());
    EXPECT_TRUE(doc.view->CaretBlinkOn());
    platform::SetCaretFlashTime(0);
    doc.D().SetCaretAt(0, 3);
    EXPECT_TRUE(doc.view->CaretBlinkOn());
    platform::SetCaretFlashTime(-1);
}

}  // namespace
