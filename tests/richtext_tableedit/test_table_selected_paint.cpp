// A table inside the document's selection as the screen shows it: every
// cell in the selection colour, in an editor (selected by keys or by a drag
// over it) and in a view that is not edited (the report), nested tables
// too; and a table of thousands of rows selected, shown and copied.
#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "TableEditFixture.h"
#include "PngWriter.h"
#include "platform/ui/Clipbrd.h"
#include "platform/ui/UiTesting.h"
#include "richtext/view/DocView.h"

using namespace tableedit;
using editortest::SettleEvents;
using platform::SendToolkitKey;
using platform::SendToolkitMouse;
using platform::TColor;
using platform::TMouseButton;
using platform::TToolkitMouse;

namespace {

constexpr TColor kSel = 0x3C8CF0;   // an orange no other part of the picture has
constexpr TColor kSelText = 0xFFFFFF;

void SelectionColours(TDVStyle& style) {
    style.SelColor = kSel;
    style.InactiveSelColor = kSel;
    style.SelTextColor = kSelText;
    style.InactiveSelTextColor = kSelText;
}

// A point inside cell (r, c) of the table at item itemNo of data, away
// from the cell's text and from what it may hold below its first line (near
// its top right corner), in client coordinates.
void CellProbe(TCustomDVFormattedData& data, int itemNo, TDVTableItemInfo& t, int r, int c, int& x, int& y) {
    const int k = data.FindFirstDrawItemOfItem(itemNo);
    ASSERT_GE(k, 0);
    const TDVDrawLineInfo* d = data.DrawLines.Items(k);
    const TDVTableCellData* cell = t.GetCell(r, c);
    x = d->Left + cell->Left + cell->Width - 3 - data.GetHorzScrollOffset();
    y = d->Top + cell->Top + 2 - data.GetVertScrollOffset();
}

// How many cells of the table show the selection colour at their probe.
int SelectedLooking(platform::TBitmap& shot, TCustomDVFormattedData& data, int itemNo, TDVTableItemInfo& t) {
    int n = 0;
    for (int r = 0; r < t.RowCount(); ++r)
        for (int c = 0; c < t.ColCount(); ++c) {
            int x = 0, y = 0;
            CellProbe(data, itemNo, t, r, c, x, y);
            if (x >= 0 && y >= 0 && x < shot.Width() && y < shot.Height() &&
                ColourNear(shot.Canvas().Pixels(x, y), kSel))
                ++n;
        }
    return n;
}

int CountNear(platform::TBitmap& shot, TColor colour, int left, int top, int right, int bottom) {
    int n = 0;
    for (int y = std::max(0, top); y < std::min(bottom, shot.Height()); ++y)
        for (int x = std::max(0, left); x < std::min(right, shot.Width()); ++x)
            if (ColourNear(shot.Canvas().Pixels(x, y), colour)) ++n;
    return n;
}

// The words of a text, each with how often it stands there.
std::map<std::string, int> Words(const std::string& text) {
    std::map<std::string, int> words;
    std::string w;
    std::istringstream in(text);
    while (in >> w) ++words[w];
    return words;
}

struct SelectedTableEditor : TableEditor {
    SelectedTableEditor() : TableEditor(3, 3) {
        SelectionColours(style);
        ed->SetFocus();
        SettleEvents();
    }
    // A point two characters into the text item, in client coordinates.
    void TextPoint(int itemNo, int& x, int& y) {
        int left = 0, top = 0;
        D().ItemDocumentPosition(itemNo, left, top);
        x = left + 14 - D().GetHorzScrollOffset();
        y = top + 4 - D().GetVertScrollOffset();
    }
    platform::TBitmap Shot() {
        SettleEvents();
        return ed->ClientSnapshot();
    }
};

// A view that is not edited (the report's kind) filling a 500 x 400 form,
// its selection drawn in the colours above.
struct SelectionView {
    TDVStyle style;
    platform::TForm form;
    richtext::TDocView view{&form};

    SelectionView() {
        style.TextStyles().Add();
        style.ParaStyles().Add();
        SelectionColours(style);
        form.SetBounds(0, 0, 500, 400);
        view.SetAlign(platform::TAlign::alClient);
        view.SetStyle(&style);
    }
};

}  // namespace

// Home then Shift+Up on the line below the table, Shift+Ctrl+End from the
// start of the text above, or a drag from the text above to the text below:
// the selection covers the table, every cell shows it, and a copy holds
// each cell's text once.
TEST(TableSelectedPaint, ATableInTheEditorsSelectionIsDrawnSelected) {
    enum Way { ShiftUpFromBelow, ShiftCtrlEndFromAbove, DragOver };
    const struct {
        const char* name;
        Way way;
    } ways[] = {
        {"Home, Shift+Up on the line below", ShiftUpFromBelow},
        {"Shift+Ctrl+End from above", ShiftCtrlEndFromAbove},
        {"a drag from the text above to the text below", DragOver},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        SelectedTableEditor e;
        platform::TBitmap before = e.Shot();
        EXPECT_EQ(SelectedLooking(before, e.D(), 1, *e.t), 0);
        switch (way.way) {
            case ShiftUpFromBelow:
                e.D().SetCaretAt(2, e.D().ItemEndOffset(2));
                SendToolkitKey(*e.ed, platform::kToolkitKeyHome, "");
                SendToolkitKey(*e.ed, platform::kToolkitKeyUp, "", platform::ssShift);
                break;
            case ShiftCtrlEndFromAbove:
                e.D().SetCaretAt(0, e.D().ItemStartOffset(0));
                SendToolkitKey(*e.ed, platform::kToolkitKeyEnd, "", platform::ssShift | platform::ssCtrl);
                break;
            case DragOver: {
                int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
                e.TextPoint(0, x1, y1);
                e.TextPoint(2, x2, y2);
                SendToolkitMouse(*e.ed, TToolkitMouse::Press, TMouseButton::mbLeft, x1, y1);
                SendToolkitMouse(*e.ed, TToolkitMouse::Move, TMouseButton::mbLeft, x1, (y1 + y2) / 2, platform::ssLeft);
                SendToolkitMouse(*e.ed, TToolkitMouse::Move, TMouseButton::mbLeft, x2, y2, platform::ssLeft);
                SendToolkitMouse(*e.ed, TToolkitMouse::Release, TMouseButton::mbLeft, x2, y2);
                break;
            }
        }
        SettleEvents();
        ASSERT_TRUE(e.D().HasSelection());
        platform::TBitmap shot = e.Shot();
        EXPECT_EQ(SelectedLooking(shot, e.D(), 1, *e.t), 9);
        testsupport::WritePng(shot, testsupport::TestOutputPath("table_selected_editor.png"));
        // Nothing right of the table is drawn selected.
        const int k = e.D().FindFirstDrawItemOfItem(1);
        const TDVDrawLineInfo* d = e.D().DrawLines.Items(k);
        const int tableRight = d->Left + e.t->FormattingInfo().TableWidth - e.D().GetHorzScrollOffset();
        const int tableTop = d->Top - e.D().GetVertScrollOffset();
        EXPECT_EQ(CountNear(shot, kSel, tableRight + 1, tableTop, shot.Width(), tableTop + d->Height), 0);

        platform::Clipboard().SetAsText("");
        SendToolkitKey(*e.ed, 'C', std::string(1, '\x03'), platform::ssCtrl);
        SettleEvents();
        const std::map<std::string, int> words = Words(platform::Clipboard().AsText());
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) {
                const std::string w = std::to_string(r) + "," + std::to_string(c);
                const auto it = words.find(w);
                EXPECT_EQ(it != words.end() ? it->second : 0, 1) << w;
            }
        // Without the selection the cells are plain again.
        e.D().SetCaretAt(0, e.D().ItemStartOffset(0));
        SettleEvents();
        platform::TBitmap after = e.Shot();
        EXPECT_EQ(SelectedLooking(after, e.D(), 1, *e.t), 0);
    }
}

// The workbench's report is a view, not an editor: a table selected there
// (with a table nested in one of its cells) is drawn selected as well.
TEST(TableSelectedPaint, ATableSelectedInAViewIsDrawnSelectedNestedTablesToo) {
    SelectionView v;
    richtext::TDocView& view = v.view;
    view.AddStyledText("Informe", 0, 0);
    auto table = TDVTableItemInfo::CreateWithSize(2, 3, &view.DVData());
    TDVTableItemInfo* t = table.get();
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c) PutCell(*t, r, c, "f" + std::to_string(r) + "c" + std::to_string(c));
    TDVTableItemInfo* inner = NestTable(*t, 1, 1, 2, 2);
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c) PutCell(*inner, r, c, "n" + std::to_string(r) + std::to_string(c));
    view.AddItem("", std::move(table));
    view.AddStyledText("Fin del informe", 0, 0);
    v.form.Show();
    view.Format();
    SettleEvents();

    TCustomDVFormattedData& data = view.DVData();
    platform::TBitmap before = view.ClientSnapshot();
    EXPECT_EQ(SelectedLooking(before, data, 1, *t), 0);
    view.SelectAll();
    SettleEvents();
    platform::TBitmap shot = view.ClientSnapshot();
    testsupport::WritePng(shot, testsupport::TestOutputPath("table_selected_view.png"));
    EXPECT_EQ(SelectedLooking(shot, data, 1, *t), 6);
    // The nested table's cells, at their place inside cell (1, 1).
    TDVTableCellData* holder = t->GetCell(1, 1);
    int ox = 0, oy = 0;
    holder->GetOrigin(ox, oy);
    const int innerItem = holder->IndexOfItem(inner);
    ASSERT_GE(innerItem, 0);
    const TDVDrawLineInfo* nd = holder->DrawLines.Items(holder->FindFirstDrawItemOfItem(innerItem));
    int inSel = 0;
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c) {
            const TDVTableCellData* cell = inner->GetCell(r, c);
            // The holding cell's document starts at its origin, in document
            // coordinates.
            const int x = ox - data.GetHorzScrollOffset() + nd->Left + cell->Left + cell->Width - 3;
            const int y = oy - data.GetVertScrollOffset() + nd->Top + cell->Top + cell->Height - 2;
            if (ColourNear(shot.Canvas().Pixels(x, y), kSel)) ++inSel;
        }
    EXPECT_EQ(inSel, 4);
    // The cells' letters are drawn in the selection's text colour.
    int x0 = 0, y0 = 0;
    CellProbe(data, 1, *t, 0, 0, x0, y0);
    const TDVTableCellData* a1 = t->GetCell(0, 0);
    EXPECT_GT(CountNear(shot, kSelText, x0 - a1->Width, y0 - a1->Height, x0, y0), 0);
    view.Deselect();
    SettleEvents();
    platform::TBitmap after = view.ClientSnapshot();
    EXPECT_EQ(SelectedLooking(after, data, 1, *t), 0);
}

// Bad input at a user's size: a table of 2,000 rows selected with the text
// around it, shown at its top, its middle and its end, and copied. Every
// cell shown is selected, nothing past the table or below the document is,
// and the copy holds every cell's word once.
TEST(TableSelectedPaint, ATwoThousandRowTableSelectedShowsAndCopiesEveryWordOnce) {
    constexpr int kRows = 2000;
    SelectionView v;
    richtext::TDocView& view = v.view;
    view.AddStyledText("Datos descriptivos", 0, 0);
    auto table = TDVTableItemInfo::CreateWithSize(kRows, 2, &view.DVData());
    TDVTableItemInfo* t = table.get();
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < 2; ++c) PutCell(*t, r, c, "r" + std::to_string(r) + "c" + std::to_string(c));
    view.AddItem("", std::move(table));
    view.AddStyledText("fin", 0, 0);
    v.form.Show();
    view.Format();
    view.SelectAll();
    SettleEvents();

    TCustomDVFormattedData& data = view.DVData();
    const int k = data.FindFirstDrawItemOfItem(1);
    ASSERT_GE(k, 0);
    const TDVDrawLineInfo* td = data.DrawLines.Items(k);
    const int tableWidth = t->FormattingInfo().TableWidth;
    const int docHeight = view.GetDocumentHeight();
    for (const int y : {0, td->Top + td->Height / 2, docHeight}) {
        SCOPED_TRACE("scrolled to " + std::to_string(y));
        view.ScrollToPixel(y, true);
        SettleEvents();
        platform::TBitmap shot = view.ClientSnapshot();
        const int voff = data.GetVertScrollOffset(), hoff = data.GetHorzScrollOffset();
        // Every row of the table in sight shows its cells selected.
        int rowsShown = 0, rowsSelected = 0;
        for (int r = 0; r < kRows; ++r)
            for (int c = 0; c < 2; ++c) {
                int x = 0, py = 0;
                CellProbe(data, 1, *t, r, c, x, py);
                if (py < 0 || py >= shot.Height()) continue;
                ++rowsShown;
                if (ColourNear(shot.Canvas().Pixels(x, py), kSel)) ++rowsSelected;
            }
        EXPECT_GT(rowsShown, 0);
        EXPECT_EQ(rowsSelected, rowsShown);
        // Right of the table, inside its rows: nothing selected.
        const int tableTop = td->Top - voff, tableBottom = td->Top + td->Height - voff;
        EXPECT_EQ(CountNear(shot, kSel, td->Left + tableWidth - hoff + 1, tableTop, shot.Width(), tableBottom), 0);
        // Below the document's end: nothing at all.
        EXPECT_EQ(CountNear(shot, kSel, 0, docHeight - voff, shot.Width(), shot.Height()), 0);
        if (y == docHeight) testsupport::WritePng(shot, testsupport::TestOutputPath("table_selected_2000_end.png"));
    }

    platform::Clipboard().SetAsText("");
    ASSERT_TRUE(view.CopyToClipboard());
    const std::map<std::string, int> words = Words(platform::Clipboard().AsText());
    int missing = 0, repeated = 0;
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < 2; ++c) {
            const auto it = words.find("r" + std::to_string(r) + "c" + std::to_string(c));
            if (it == words.end()) ++missing;
            else if (it->second != 1) ++repeated;
        }
    EXPECT_EQ(missing, 0);
    EXPECT_EQ(repeated, 0);
}
