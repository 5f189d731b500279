// Walking the cells of tables with merged cells: Left and Right at a cell's
// edge go to the previous and next cell in reading order, as Shift+Tab and
// Tab do, reach every cell once and leave the table only from its first or
// last cell; keys held while a move out of a cell is pending meet what a
// key typed in the editor that gets the caret meets; and the item handlers
// of the editor around hear of the items made in a cell's editor, not of
// the cell's own items going in and out of it.
#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Sanitized.h"
#include "TableEditFixture.h"
#include "platform/ui/UiTesting.h"
#include "richtext/edit/DVTableEdit.h"

using namespace tableedit;
using editortest::SettleEvents;
using platform::SendToolkitKey;

namespace {

using TCellPos = std::pair<int, int>;

struct TMerge {
    int top, left, cols, rows;
};

struct TShape {
    const char* name;
    int rows, cols;
    std::vector<TMerge> merges;
};

// The shapes walked: spans across and down, blocks, the first and the last
// cell merged, the last column's cell reaching the last row.
const std::vector<TShape>& Shapes() {
    static const std::vector<TShape> shapes = {
        {"B1 spanning two rows", 4, 4, {{0, 1, 1, 2}}},
        {"the last column's cell down to the last row", 4, 4, {{2, 3, 1, 2}}},
        {"the whole last column", 4, 4, {{0, 3, 1, 4}}},
        {"spans across", 3, 4, {{1, 0, 3, 1}, {0, 2, 2, 1}}},
        {"blocks across and down", 5, 4, {{0, 0, 1, 3}, {1, 1, 2, 2}, {3, 2, 2, 2}}},
        {"the first cell spanning", 3, 3, {{0, 0, 2, 2}}},
        {"the last cell spanning up and left", 3, 3, {{1, 1, 2, 2}}},
        {"no merge", 2, 3, {}},
    };
    return shapes;
}

// The cells in reading order, from the shape alone: every slot not covered
// by a merge beginning elsewhere, row by row.
std::vector<TCellPos> ReadingOrder(const TShape& s) {
    std::vector<std::vector<bool>> covered(s.rows, std::vector<bool>(s.cols, false));
    for (const TMerge& m : s.merges)
        for (int r = m.top; r < m.top + m.rows; ++r)
            for (int c = m.left; c < m.left + m.cols; ++c) covered[r][c] = r != m.top || c != m.left;
    std::vector<TCellPos> order;
    for (int r = 0; r < s.rows; ++r)
        for (int c = 0; c < s.cols; ++c)
            if (!covered[r][c]) order.emplace_back(r, c);
    return order;
}

void Merge(TDVTableItemInfo& t, const TShape& s) {
    TDVTableRecordingOff off(t.Rows());
    for (const TMerge& m : s.merges) EXPECT_TRUE(t.Rows().MergeCells(m.top, m.left, m.cols, m.rows, false, false, false));
}

// An editor holding "antes", a table of the shape with empty cells, "después".
struct ShapedTable : TableEditor {
    explicit ShapedTable(const TShape& s) : TableEditor(s.rows, s.cols) {
        Merge(*t, s);
        for (int r = 0; r < s.rows; ++r)
            for (int c = 0; c < s.cols; ++c)
                if (t->GetCell(r, c) != nullptr) Put(r, c, "");
        ed->Format();
        D().UndoList().Clear();
        ed->SetFocus();
        SettleEvents();
    }
    TDVTableInplaceEdit* Cell() { return t->InplaceEditor(); }
    TCellPos Where() { return Cell() != nullptr ? TCellPos(Cell()->Row, Cell()->Col) : TCellPos(-1, -1); }
    TCellPos Caret() {
        int itemNo = -1, offs = -1;
        D().GetCaretPosition(itemNo, offs);
        return {itemNo, offs};
    }
    // The text of the paragraphs around the table, tabs as "\t".
    std::string Around() {
        std::string s;
        for (int i = 0; i < D().ItemListCount(); ++i) {
            const int32_t styleNo = D().GetItem(i)->StyleNo;
            if (styleNo >= 0) s += D().GetItemRawText(i);
            else if (styleNo == dvsTab) s += '\t';
        }
        return s;
    }
};

std::string Name(const TCellPos& p) { return std::to_string(p.first) + "," + std::to_string(p.second); }

std::string Names(const std::vector<TCellPos>& cells) {
    std::string s;
    for (const TCellPos& p : cells) s += (s.empty() ? "" : " ") + Name(p);
    return s;
}

// The cells that walking from `from` in a direction reaches, up to the
// first without a neighbour.
std::vector<TCellPos> Walk(TDVTableItemInfo& t, TCellPos from, int direction) {
    std::vector<TCellPos> seen;
    int r = from.first, c = from.second;
    for (size_t guard = 0; guard <= static_cast<size_t>(t.RowCount()) * t.ColCount(); ++guard) {
        int nr = -1, nc = -1;
        if (t.FindNeighbourCell(r, c, direction, nr, nc) == nullptr) break;
        seen.emplace_back(nr, nc);
        r = nr;
        c = nc;
    }
    return seen;
}

char LetterOf(size_t k) { return static_cast<char>('a' + k % 26); }

}  // namespace

// Right and next from the first cell, Left and previous from the last, walk
// every cell once in reading order; none lies beyond the first and the last.
TEST(TableCellWalk, LeftAndRightGoInReadingOrderAsTabDoes) {
    for (const TShape& s : Shapes()) {
        SCOPED_TRACE(s.name);
        TableEditor e(s.rows, s.cols);
        Merge(*e.t, s);
        const std::vector<TCellPos> order = ReadingOrder(s);
        const std::vector<TCellPos> forward(order.begin() + 1, order.end());
        const std::vector<TCellPos> back(order.rbegin() + 1, order.rend());
        EXPECT_EQ(Names(Walk(*e.t, order.front(), 2)), Names(forward)) << "right";
        EXPECT_EQ(Names(Walk(*e.t, order.front(), 6)), Names(forward)) << "next";
        EXPECT_EQ(Names(Walk(*e.t, order.back(), 0)), Names(back)) << "left";
        EXPECT_EQ(Names(Walk(*e.t, order.back(), 7)), Names(back)) << "previous";
    }
}

// The same with the keys as the toolkit delivers them, one at a time and
// held down (queued before any move has run): a letter typed after each
// step lands in the cell reached, so each cell gets one letter, in order;
// the step after the last cell leaves the table, and the next letter goes
// to the text beside it.
TEST(TableCellWalk, ArrowKeysAtTheEdgesReachEveryCellOnce) {
    using platform::kToolkitKeyHome;
    using platform::kToolkitKeyLeft;
    using platform::kToolkitKeyRight;
    for (const TShape& s : Shapes()) {
        const std::vector<TCellPos> order = ReadingOrder(s);
        for (const bool right : {true, false}) {
            SCOPED_TRACE(std::string(s.name) + (right ? ", right" : ", left"));
            {
                // One key at a time: the cells the editor opens on.
                ShapedTable e(s);
                const TCellPos first = right ? order.front() : order.back();
                ASSERT_NE(e.t->EditCell(first.first, first.second), nullptr);
                SettleEvents();
                std::vector<TCellPos> seen = {e.Where()};
                while (e.Cell() != nullptr && seen.size() <= order.size()) {
                    SendToolkitKey(*e.Cell(), right ? kToolkitKeyRight : kToolkitKeyLeft, "");
                    SettleEvents();
                    if (e.Cell() != nullptr) seen.push_back(e.Where());
                }
                std::vector<TCellPos> expected = order;
                if (!right) std::reverse(expected.begin(), expected.end());
                EXPECT_EQ(Names(seen), Names(expected));
                EXPECT_EQ(e.Cell(), nullptr) << "out of the table";
                EXPECT_EQ(e.Caret(), TCellPos(1, right ? 1 : 0)) << "after (before) the table";
            }
            {
                // Held: every key sent to the first editor before any move ran.
                ShapedTable e(s);
                const TCellPos first = right ? order.front() : order.back();
                TDVTableInplaceEdit* cell = e.t->EditCell(first.first, first.second);
                ASSERT_NE(cell, nullptr);
                SettleEvents();
                for (size_t k = 0; k < order.size(); ++k) {
                    const std::string letter(1, LetterOf(k));
                    SendToolkitKey(*cell, letter[0], letter);
                    // Going left, the caret goes back before the letter first.
                    if (!right) SendToolkitKey(*cell, kToolkitKeyHome, "");
                    SendToolkitKey(*cell, right ? kToolkitKeyRight : kToolkitKeyLeft, "");
                }
                SendToolkitKey(*cell, 'Z', "Z");
                SettleEvents();
                EXPECT_EQ(e.Cell(), nullptr);
                const std::string around = e.Around();
                for (size_t k = 0; k < order.size(); ++k) {
                    const TCellPos p = order[right ? k : order.size() - 1 - k];
                    EXPECT_EQ(CellText(*e.t, p.first, p.second), std::string(1, LetterOf(k))) << Name(p);
                }
                EXPECT_EQ(std::count(around.begin(), around.end(), 'Z'), 1) << around;
            }
        }
    }
}

// A table nested in a cell: Right walks its cells in reading order, leaves
// it after its last cell into the outer cell, and goes on to the outer
// table's next cell; Left comes back the same way.
TEST(TableCellWalk, ANestedTableIsWalkedAndLeftInReadingOrder) {
    const TShape& inner = Shapes()[1];  // the last column's cell down to the last row
    const std::vector<TCellPos> order = ReadingOrder(inner);
    ShapedTable e(Shapes().back());  // 2 x 3, the nested table in (0, 1)
    TDVTableItemInfo* in = NestTable(*e.t, 0, 1, inner.rows, inner.cols);
    Merge(*in, inner);
    e.ed->Format();
    TDVTableInplaceEdit* outer = e.t->EditCell(0, 1);
    ASSERT_NE(outer, nullptr);
    ASSERT_TRUE(in->StartCellEditing(0, 0, true, false, false, true));
    SettleEvents();
    std::vector<TCellPos> seen;
    for (size_t k = 0; k < order.size() && in->InplaceEditor() != nullptr; ++k) {
        seen.emplace_back(in->InplaceEditor()->Row, in->InplaceEditor()->Col);
        TDVTableInplaceEdit* cell = in->InplaceEditor();
        SendToolkitKey(*cell, platform::kToolkitKeyEnd, "");
        SendToolkitKey(*cell, platform::kToolkitKeyRight, "");
        SettleEvents();
    }
    EXPECT_EQ(Names(seen), Names(order));
    EXPECT_EQ(in->InplaceEditor(), nullptr) << "out of the nested table";
    ASSERT_EQ(e.Cell(), outer);
    int itemNo = -1, offs = -1;
    outer->EditData().GetCaretPosition(itemNo, offs);
    EXPECT_EQ(outer->EditData().GetItem(itemNo), in);
    EXPECT_EQ(offs, 1) << "after the nested table";
    SendToolkitKey(*outer, platform::kToolkitKeyRight, "");
    SettleEvents();
    EXPECT_EQ(e.Where(), TCellPos(0, 2)) << "on to the outer table's next cell";
    SendToolkitKey(*e.Cell(), platform::kToolkitKeyLeft, "");
    SettleEvents();
    EXPECT_EQ(e.Where(), TCellPos(0, 1)) << "back into the outer cell, at its end";
}

// At a user's size and beyond: Right held through a table of a thousand
// rows whose rows have cells merged across and down reaches every cell
// once; in a table of ten thousand rows the walk over all its cells both
// ways ends, and held arrows walk a stretch in the middle there and back.
TEST(TableCellWalk, HeldArrowsThroughLongTablesWithMergedCells) {
    auto shapeOf = [](int rows) {
        TShape s{"long", rows, 3, {}};
        for (int r = 0; r + 1 < rows; r += 4) {
            s.merges.push_back({r, 1, 1, 2});      // down two rows
            s.merges.push_back({r + 2, 0, 2, 1});  // across two columns
        }
        s.merges.push_back({rows - 2, 2, 1, 2});  // the last column to the last row
        return s;
    };
    {
        const int kRows = testsupport::kSanitized ? 200 : 1000;
        const TShape s = shapeOf(kRows);
        const std::vector<TCellPos> order = ReadingOrder(s);
        ShapedTable e(s);
        TDVTableInplaceEdit* cell = e.t->EditCell(0, 0);
        ASSERT_NE(cell, nullptr);
        SettleEvents();
        for (size_t k = 0; k < order.size(); ++k) {
            const std::string letter(1, LetterOf(k));
            SendToolkitKey(*cell, letter[0], letter);
            SendToolkitKey(*cell, platform::kToolkitKeyRight, "");
        }
        SettleEvents();
        EXPECT_EQ(e.Cell(), nullptr) << "out after the last cell";
        int wrong = 0;
        for (size_t k = 0; k < order.size(); ++k)
            if (CellText(*e.t, order[k].first, order[k].second) != std::string(1, LetterOf(k)) && ++wrong < 5)
                ADD_FAILURE() << Name(order[k]) << " holds '" << CellText(*e.t, order[k].first, order[k].second) << "'";
        EXPECT_EQ(wrong, 0);
    }
    {
        const int kRows = testsupport::kSanitized ? 2000 : 10000;
        const TShape s = shapeOf(kRows);
        const std::vector<TCellPos> order = ReadingOrder(s);
        TableEditor e(kRows, 3);
        Merge(*e.t, s);
        EXPECT_EQ(Walk(*e.t, order.front(), 2).size(), order.size() - 1);
        EXPECT_EQ(Walk(*e.t, order.back(), 0).size(), order.size() - 1);
        e.ed->SetFocus();
        SettleEvents();
        const size_t middle = order.size() / 2;
        TDVTableInplaceEdit* cell = e.t->EditCell(order[middle].first, order[middle].second);
        ASSERT_NE(cell, nullptr);
        SettleEvents();
        constexpr int kSteps = 100;
        // Merged cells hold the lines of the cells merged into them.
        for (int k = 0; k < kSteps; ++k) {
            SendToolkitKey(*cell, platform::kToolkitKeyEnd, "", platform::ssCtrl);
            SendToolkitKey(*cell, platform::kToolkitKeyRight, "");
        }
        SettleEvents();
        ASSERT_NE(e.t->InplaceEditor(), nullptr);
        EXPECT_EQ(Name({e.t->InplaceEditor()->Row, e.t->InplaceEditor()->Col}), Name(order[middle + kSteps]));
        cell = e.t->InplaceEditor();
        for (int k = 0; k < kSteps; ++k) {
            SendToolkitKey(*cell, platform::kToolkitKeyHome, "", platform::ssCtrl);
            SendToolkitKey(*cell, platform::kToolkitKeyLeft, "");
        }
        SettleEvents();
        ASSERT_NE(e.t->InplaceEditor(), nullptr);
        EXPECT_EQ(Name({e.t->InplaceEditor()->Row, e.t->InplaceEditor()->Col}), Name(order[middle]));
    }
}

// A Tab held while a move out of the table is pending goes to the editor
// around as a Tab typed there would: without dvoWantTabs it types nothing
// and the focus moves on; with it, a tab is typed after the table.
TEST(TableCellWalk, AHeldTabMeetsTheChecksOfTheEditorGettingIt) {
    for (const bool wantTabs : {false, true}) {
        SCOPED_TRACE(wantTabs ? "dvoWantTabs on" : "dvoWantTabs off");
        ShapedTable e(Shapes().back());
        TDVEditorOptions options = e.ed->EditorOptions();
        e.ed->SetEditorOptions(wantTabs ? options | dvoWantTabs : options & ~dvoWantTabs);
        int tabsHeard = 0;
        e.ed->OnKeyPress = [&](platform::TComponent*, char& ch) { tabsHeard += ch == '\t'; };
        const std::string before = e.Around();
        TDVTableInplaceEdit* cell = e.t->EditCell(1, 2);  // the last cell
        ASSERT_NE(cell, nullptr);
        SettleEvents();
        SendToolkitKey(*cell, platform::kToolkitKeyRight, "");  // out after the table
        SendToolkitKey(*cell, platform::kToolkitKeyTab, "\t");
        SettleEvents();
        EXPECT_EQ(e.Cell(), nullptr);
        const std::string after = e.Around();
        EXPECT_EQ(std::count(after.begin(), after.end(), '\t'), wantTabs ? 1 : 0) << after;
        EXPECT_EQ(tabsHeard, 1) << "the editor's key events hear of it";
        EXPECT_EQ(e.other->Focused(), !wantTabs) << "the focus moves on";
        EXPECT_EQ(e.ed->Focused(), wantTabs);
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 3; ++c) EXPECT_EQ(CellText(*e.t, r, c), "");
        if (!wantTabs) {
            EXPECT_EQ(after, before);
        }
    }
}

// The editor's item handlers hear of items made in a cell's editor (a
// paragraph break and two letters), in a nested table's cell too, and of
// items made by a style change over selected cells; the cells' own items
// going into an editor and back are no news.
TEST(TableCellWalk, ItemsMadeInACellAreToldToTheEditorAround) {
    struct Heard {
        TDVItemAction action;
        TCustomDVItemInfo* item;
    };
    ShapedTable e(Shapes().back());
    e.Put(0, 0, "uno");
    TDVTableItemInfo* in = NestTable(*e.t, 1, 1, 2, 2);
    e.ed->Format();
    std::vector<Heard> heard;
    e.ed->OnItemAction = [&](TCustomDocView*, TDVItemAction a, TCustomDVItemInfo* item, std::string&) {
        heard.push_back({a, item});
    };
    auto count = [&](TDVItemAction a) {
        return std::count_if(heard.begin(), heard.end(), [&](const Heard& h) { return h.action == a; });
    };
    TCustomDVItemInfo* own = e.t->GetCell(0, 0)->GetItem(0);

    TDVTableInplaceEdit* cell = e.t->EditCell(0, 0, -2);
    ASSERT_NE(cell, nullptr);
    SettleEvents();
    EXPECT_TRUE(heard.empty()) << "the cell's items going into its editor";
    SendToolkitKey(*cell, platform::kToolkitKeyReturn, "\r");
    SendToolkitKey(*cell, 'D', "d");
    SendToolkitKey(*cell, 'O', "o");
    SettleEvents();
    ASSERT_EQ(CellText(*e.t, 0, 0), "unodo");
    EXPECT_EQ(count(TDVItemAction::dviaInserting), 1);
    EXPECT_EQ(count(TDVItemAction::dviaInserted), 1);
    EXPECT_GE(count(TDVItemAction::dviaTextModifying), 1);
    const size_t whileEditing = heard.size();
    EXPECT_GE(whileEditing, 3u);
    for (const Heard& h : heard)
        if (h.action == TDVItemAction::dviaInserting) {
            EXPECT_NE(h.item, own);
        }
    e.t->CloseInplaceEditor();
    SettleEvents();
    EXPECT_EQ(heard.size(), whileEditing) << "the items going back to their cell";

    // In a nested table's cell.
    heard.clear();
    ASSERT_NE(e.t->EditCell(1, 1), nullptr);
    ASSERT_TRUE(in->StartCellEditing(0, 0, true, false, false, true));
    SettleEvents();
    EXPECT_TRUE(heard.empty());
    SendToolkitKey(*in->InplaceEditor(), platform::kToolkitKeyReturn, "\r");
    SettleEvents();
    EXPECT_EQ(count(TDVItemAction::dviaInserted), 1);
    const size_t nested = heard.size();
    e.t->CloseInplaceEditor();
    SettleEvents();
    EXPECT_EQ(heard.size(), nested);

    // A style change over selected cells runs in the temporary editor: the
    // cells' items lent to it and given back are not told.
    heard.clear();
    e.t->SelectCells(0, 0, 1, 2);
    EXPECT_TRUE(e.t->ApplyStyleToSelectedCells(1, 1));
    for (const Heard& h : heard)
        EXPECT_NE(h.action, TDVItemAction::dviaInserting) << "an item lent to the temporary editor";
    e.ed->OnItemAction = nullptr;
}
