// A table that leaves the document leaves nothing painted behind: in every
// way it goes (Backspace below it, Delete above it, a selection holding it
// deleted, a move of a range holding it, the undo of its insertion) and when
// it comes back by an undo, what the editor marks for painting is all that
// differs between the window before and after. The window is modelled as
// the snapshot before with the marked rectangles painted anew from the
// snapshot after; a pixel of it that is not the after snapshot's is one a
// user would see stale.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TableEditFixture.h"
#include "platform/ui/UiTesting.h"
#include "richtext/view/DVDragDrop.h"

using namespace tableedit;
using editortest::SettleEvents;
using platform::SendToolkitKey;
using platform::TBitmap;
using platform::TRect;

namespace {

// Colour channels further apart than this tell two pixels apart.
constexpr int kTolerance = 24;

bool SamePixel(uint32_t a, uint32_t b) {
    for (int shift = 0; shift < 24; shift += 8) {
        const int ca = static_cast<int>((a >> shift) & 0xFF), cb = static_cast<int>((b >> shift) & 0xFF);
        if (std::abs(ca - cb) > kTolerance) return false;
    }
    return true;
}

// The pixels a window showing `before` keeps after `marked` was painted
// anew, where `after` differs: the count and their bounding box.
struct Stale {
    int count = 0;
    TRect box{0, 0, 0, 0};
    std::string Describe() const {
        return std::to_string(count) + " stale pixels in (" + std::to_string(box.Left) + "," +
               std::to_string(box.Top) + ")-(" + std::to_string(box.Right) + "," + std::to_string(box.Bottom) + ")";
    }
};

// The window scrolled by `scrolled` pixels (the content up for a positive
// count) in between: the toolkit moves what it showed and paints the strip
// it uncovers itself, all of it when the move is a client's height or more.
Stale StalePixels(const TBitmap& before, const TBitmap& after, const std::vector<TRect>& marked, int scrolled) {
    Stale s;
    const int w = std::min(before.Width(), after.Width()), h = std::min(before.Height(), after.Height());
    if (w <= 0 || h <= 0) return s;
    std::vector<uint8_t> painted(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
    const auto paint = [&](int top, int bottom, int left, int right) {
        for (int y = std::max(top, 0); y < std::min(bottom, h); ++y)
            for (int x = std::max(left, 0); x < std::min(right, w); ++x) painted[size_t(y) * size_t(w) + size_t(x)] = 1;
    };
    for (const TRect& r : marked) paint(r.Top, r.Bottom, r.Left, r.Right);
    if (scrolled >= h || scrolled <= -h) paint(0, h, 0, w);
    else if (scrolled > 0) paint(h - scrolled, h, 0, w);
    else if (scrolled < 0) paint(0, -scrolled, 0, w);
    for (int y = 0; y < h; ++y) {
        const int from = y + scrolled;  // the row of before that the scroll moved here
        if (from < 0 || from >= h) continue;
        const uint32_t* a = before.ScanLine(from);
        const uint32_t* b = after.ScanLine(y);
        for (int x = 0; x < w; ++x) {
            if (painted[size_t(y) * size_t(w) + size_t(x)] != 0 || SamePixel(a[x], b[x])) continue;
            if (s.count++ == 0) s.box = TRect(x, y, x + 1, y + 1);
            s.box = TRect(std::min(s.box.Left, x), std::min(s.box.Top, y), std::max(s.box.Right, x + 1),
                          std::max(s.box.Bottom, y + 1));
        }
    }
    return s;
}

struct Shown : TableEditor {
    // "antes", a table of `rows` rows and three columns, "después", and
    // `more` paragraphs after it.
    Shown(int rows, int more) : TableEditor(rows, 3) {
        // As the program does at its start: moves and pastes carry tables.
        RegisterTableItemType();
        for (int i = 0; i < more; ++i) ed->AddStyledText("linea " + std::to_string(i + 1), 0, 0);
        ed->Format();
        ed->SetFocus();
        SettleEvents();
    }
    void Key(int key) {
        SendToolkitKey(*ed, key, "");
        SettleEvents();
    }
    // Runs the action and answers what it left stale on the window.
    Stale Run(const std::function<void()>& action) {
        SettleEvents();
        const TBitmap before = ed->ClientSnapshot();
        const int top = D().GetVertScrollOffset();
        platform::RecordInvalidations(*ed, true);
        action();
        SettleEvents();
        const std::vector<TRect> marked = platform::TakeInvalidations(*ed);
        platform::RecordInvalidations(*ed, false);
        return StalePixels(before, ed->ClientSnapshot(), marked, D().GetVertScrollOffset() - top);
    }
    int TableItem() { return D().IndexOfItem(t); }
    // A drag of the selection dropped past the end of item's line.
    void DropAfter(int itemNo) {
        int y = -1;
        for (int k = 0; k < D().DrawLines.Count(); ++k)
            if (const TDVDrawLineInfo* di = D().DrawLines.Items(k); di->ItemNo == itemNo)
                y = di->Top + di->Height / 2 - D().GetVertScrollOffset();
        ASSERT_GE(y, 0);
        platform::TDragRequest request;
        request.Source = ed.get();
        request.AllowedEffects = D().SelectionDragEffects();
        request.Data = std::make_shared<TDVDropSource>(ed.get());
        const platform::TToolkitDragData data(request);
        const int x = ed->ClientWidth() - 5;
        const int all = platform::DROPEFFECT_COPY | platform::DROPEFFECT_MOVE;
        using platform::TToolkitDrag;
        platform::SendToolkitDrag(*ed, TToolkitDrag::Enter, data, x, y, platform::ssLeft, all);
        platform::SendToolkitDrag(*ed, TToolkitDrag::Move, data, x, y, platform::ssLeft, all);
        const int effect = platform::SendToolkitDrag(*ed, TToolkitDrag::Drop, data, x, y, platform::ssLeft, all);
        D().SelectionDragEnded(effect);
        EXPECT_EQ(effect, platform::DROPEFFECT_MOVE);
    }
};

bool HasTable(TDVEditDVData& d) {
    for (int i = 0; i < d.ItemListCount(); ++i)
        if (dynamic_cast<TDVTableItemInfo*>(d.GetItem(i)) != nullptr) return true;
    return false;
}

}  // namespace

// Each way a table leaves, with the document ending below it and with
// lines after it, a short table and one taller than the window; the undo
// that brings it back paints it whole.
TEST(TableRepaint, WhereADeletedTableStoodIsPaintedAnew) {
    struct Way {
        const char* what;
        std::function<void(Shown&)> prepare, remove;
        bool keepsTable = false;  // the table moves elsewhere
    };
    const std::vector<Way> ways = {
        {"Backspace twice at the start of the line below",
         [](Shown& e) { e.D().SetCaretAt(e.TableItem() + 1, e.D().ItemStartOffset(e.TableItem() + 1)); },
         [](Shown& e) {
             e.Key(platform::kToolkitKeyBackspace);
             e.Key(platform::kToolkitKeyBackspace);
         }},
        {"Delete twice at the end of the line above",
         [](Shown& e) { e.D().SetCaretAt(e.TableItem() - 1, e.D().ItemEndOffset(e.TableItem() - 1)); },
         [](Shown& e) {
             e.Key(platform::kToolkitKeyDelete);
             e.Key(platform::kToolkitKeyDelete);
         }},
        {"a selection from the line above to the line below deleted",
         [](Shown& e) { e.ed->SelectRange(e.TableItem() - 1, 3, e.TableItem() + 1, 3); },
         [](Shown& e) { e.Key(platform::kToolkitKeyDelete); }},
        {"a selection holding only the table deleted",
         [](Shown& e) { e.ed->SelectRange(e.TableItem(), 0, e.TableItem(), 1); },
         [](Shown& e) { e.Key(platform::kToolkitKeyBackspace); }},
        {"a range holding it moved past the last line",
         [](Shown& e) { e.ed->SelectRange(e.TableItem() - 1, 3, e.TableItem() + 1, 3); },
         [](Shown& e) {
             // The range lands at the end, below the text that moves up.
             e.DropAfter(e.D().ItemListCount() - 1);
         },
         true},
    };
    struct Size {
        int rows, more;
    };
    for (const Size size : {Size{2, 0}, Size{2, 4}, Size{200, 0}, Size{200, 4}}) {
        for (const Way& way : ways) {
            SCOPED_TRACE(std::string(way.what) + ", " + std::to_string(size.rows) + " rows, " +
                         std::to_string(size.more) + " lines after");
            Shown e(size.rows, size.more);
            way.prepare(e);
            SettleEvents();
            const std::string before = e.Dvf();
            const Stale gone = e.Run([&] { way.remove(e); });
            EXPECT_EQ(gone.count, 0) << "after the table went: " << gone.Describe();
            EXPECT_EQ(HasTable(e.D()), way.keepsTable);
            const Stale back = e.Run([&] { e.ed->Undo(); });
            EXPECT_EQ(back.count, 0) << "after the undo: " << back.Describe();
            EXPECT_EQ(e.Dvf(), before);
        }
    }
}

// A table pasted at the caret and taken away by Ctrl+Z leaves no trace.
TEST(TableRepaint, TheUndoOfATablesInsertionPaintsWhereItStood) {
    for (const int rows : {2, 200}) {
        SCOPED_TRACE(std::to_string(rows) + " rows");
        Shown e(2, 3);
        const int last = e.D().ItemListCount() - 1;
        e.D().SetCaretAt(last, e.D().ItemEndOffset(last));
        std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 ";
        for (int r = 0; r < rows; ++r) {
            rtf += "\\trowd\\cellx1500\\cellx3000\\cellx4500\\pard\\intbl";
            for (int c = 0; c < 3; ++c) rtf += " n" + std::to_string(r) + "," + std::to_string(c) + "\\cell";
            rtf += "\\row\n";
        }
        rtf += "}";
        const int items = e.D().ItemListCount();
        platform::TMemoryStream stream;
        stream.WriteString(rtf);
        stream.SetPosition(0);
        const Stale in = e.Run([&] { EXPECT_TRUE(e.ed->InsertRTFFromStream(stream)); });
        EXPECT_EQ(in.count, 0) << "after the paste: " << in.Describe();
        int tables = 0;
        for (int i = 0; i < e.D().ItemListCount(); ++i)
            tables += dynamic_cast<TDVTableItemInfo*>(e.D().GetItem(i)) != nullptr ? 1 : 0;
        EXPECT_EQ(tables, 2) << "the paste brought a table";
        const Stale out = e.Run([&] { SendToolkitKey(*e.ed, 'Z', "", platform::ssCtrl); });
        EXPECT_EQ(out.count, 0) << "after its undo: " << out.Describe();
        EXPECT_EQ(e.D().ItemListCount(), items) << "the undo took the pasted table away";
    }
}

namespace {

// A left click at the middle of cell (r, c) of the table, the editor's
// client coordinates found from the table's layout.
void ClickCell(Shown& e, int r, int c, platform::TToolkitMouse kind = platform::TToolkitMouse::Press) {
    int left = 0, top = 0;
    e.D().ItemDocumentPosition(e.TableItem(), left, top);
    const TDVTableCellData* cell = e.t->GetCell(r, c);
    const int x = left + cell->Left + cell->Width / 2 - e.D().GetHorzScrollOffset();
    const int y = top + cell->Top + cell->Height / 2 - e.D().GetVertScrollOffset();
    platform::SendToolkitMouse(*e.ed, kind, platform::TMouseButton::mbLeft, x, y,
                               kind == platform::TToolkitMouse::Move ? platform::ssLeft : 0);
}

}  // namespace

// A selection ended by a click into a cell of the table: what it had drawn
// (a block of cells, the table selected whole by Shift+Up from the line
// below, the table and the line below it, text above it) is painted anew.
TEST(TableRepaint, ASelectionEndedByAClickIntoACellIsPaintedAnew) {
    using platform::TToolkitMouse;
    struct Way {
        const char* what;
        std::function<void(Shown&)> select;
        int row, col;  // the cell clicked
    };
    const auto dragBlock = [](Shown& e) {
        ClickCell(e, 0, 0);
        ClickCell(e, 0, 1, TToolkitMouse::Move);
        ClickCell(e, 1, 1, TToolkitMouse::Move);
        ClickCell(e, 1, 1, TToolkitMouse::Release);
        SettleEvents();
        ASSERT_TRUE(e.t->IsCellSelected(0, 0));
    };
    // The caret on the line below, `chars` characters in; Shift+Up.
    const auto keysOver = [](int chars) {
        return [chars](Shown& e) {
            e.D().SetCaretAt(e.TableItem() + 1, e.D().ItemStartOffset(e.TableItem() + 1) + chars);
            SendToolkitKey(*e.ed, platform::kToolkitKeyUp, "", platform::ssShift);
            SettleEvents();
            ASSERT_TRUE(e.D().HasSelection());
        };
    };
    const std::vector<Way> ways = {
        {"a dragged block, a click into another cell", dragBlock, 2, 2},
        {"a dragged block, a click into its first cell", dragBlock, 0, 0},
        {"the table selected by Shift+Up from the start of the line below", keysOver(0), 1, 1},
        {"the table and a part of the line below", keysOver(3), 2, 0},
        {"a part of the line above",
         [](Shown& e) {
             e.ed->SelectRange(e.TableItem() - 1, 2, e.TableItem() - 1, 5);
             e.ed->Invalidate();
             SettleEvents();
         },
         0, 2},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.what);
        Shown e(3, 2);
        e.style.SelColor = e.style.InactiveSelColor = 0x3C8CF0;
        way.select(e);
        const Stale stale = e.Run([&] {
            ClickCell(e, way.row, way.col);
            ClickCell(e, way.row, way.col, TToolkitMouse::Release);
        });
        EXPECT_EQ(stale.count, 0) << stale.Describe();
        EXPECT_FALSE(e.D().HasSelection());
        EXPECT_EQ(e.D().PartialSelectedItem, nullptr);
        int row = -1, col = -1;
        EXPECT_TRUE(e.t->GetEditedCell(row, col));
        EXPECT_EQ(row, way.row);
        EXPECT_EQ(col, way.col);
    }
}
