// Random series of table changes in an editor, with undos and redos between:
// after every step the grid holds, and every undo and redo gives back the
// document's bytes of when the undo list last had as many steps.
#include <cstdint>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "PngWriter.h"
#include "TableEditFixture.h"
#include "platform/ui/UiTesting.h"
#include "richtext/edit/DVTableEdit.h"

using namespace tableedit;

namespace {

struct Series {
    TableEditor e{5, 6};
    std::mt19937 rng;
    std::vector<std::string> bytes;  // by number of undo steps
    int steps = 0;
    std::string log;  // what was done, for a failure's message

    explicit Series(uint32_t seed) : rng(seed) {
        {
            TDVTableRecordingOff off(e.t->Rows());
            EXPECT_TRUE(e.t->Rows().MergeCells(1, 1, 2, 2, false, false, false));
            EXPECT_TRUE(e.t->Rows().MergeCells(3, 3, 3, 1, false, false, false));
        }
        e.ed->Format();
        e.D().UndoList().Clear();
        bytes.push_back(e.Dvf());
    }
    int Pick(int lo, int hi) {
        const int v = std::uniform_int_distribution<int>(lo, hi)(rng);
        log += std::to_string(v) + " ";
        return v;
    }
    bool Coin() { return Pick(0, 1) == 1; }

    // One random change; raising "Invalid row or column index" is allowed
    // for arguments out of range and must change nothing.
    void Change() {
        TDVTableItemInfo* t = e.t;
        const int R = t->RowCount(), C = t->ColCount();
        const int bold = e.style.TextStyles().Count() - 1;
        log += "\nchange: ";
        try {
            switch (Pick(0, 13)) {
            case 0: t->InsertRows(Pick(-1, R + 1), Pick(1, 2), Pick(-1, R), Coin()); break;
            case 1: t->InsertCols(Pick(-1, C + 1), Pick(1, 2), Pick(-1, C), Coin()); break;
            case 2:
                if (R > 2) t->DeleteRows(Pick(0, R - 1), Pick(1, 2), Coin());
                break;
            case 3:
                if (C > 2) t->DeleteCols(Pick(0, C - 1), Pick(1, 2), Coin());
                break;
            case 4: t->MergeCells(Pick(0, R - 1), Pick(0, C - 1), Pick(1, 3), Pick(1, 3)); break;
            case 5: t->DeleteEmptyRows(); break;
            case 6: t->SetBorderWidth(Pick(0, 4)); break;
            case 7: t->SetCellPadding(Pick(0, 5)); break;
            case 8:
            case 9: {
                int r = Pick(0, R - 1), c = Pick(0, C - 1), mr = -1, mc = -1;
                if (t->Rows().GetMainCell(r, c, mr, mc) == nullptr) break;
                if (Coin()) t->ChangeCellIntProperty(mr, mc, Coin() ? "Color" : "BestHeight", Pick(0, 60));
                else t->AssignCellAttributes(mr, mc, *t->Rows().GetMainCell(Pick(0, R - 1), 0, r, c));
                break;
            }
            case 10:
            case 11: {
                t->SelectCells(Pick(0, R - 1), Pick(0, C - 1), Pick(-2, 2), Pick(-2, 2));
                if (Coin()) t->ClearSelectedCells();
                else t->ApplyStyleToSelectedCells(1, Coin() ? bold : 0);
                t->DeselectCells();
                break;
            }
            default: {
                int r = Pick(0, R - 1), c = Pick(0, C - 1), mr = -1, mc = -1;
                if (t->Rows().GetMainCell(r, c, mr, mc) == nullptr) break;
                TDVTableInplaceEdit* cell = t->EditCell(mr, mc, -2);
                if (cell == nullptr) break;
                // Letters, a new line (the row grows), a long word (the
                // column's minimum grows), Backspace (both may shrink).
                for (int k = Pick(0, 4); k > 0; --k) {
                    switch (Pick(0, 5)) {
                    case 0: platform::SendToolkitKey(*cell, platform::kToolkitKeyReturn, "\r"); break;
                    case 1:
                        for (int n = 0; n < 12; ++n) platform::SendToolkitKey(*cell, 'W', "W");
                        break;
                    case 2: platform::SendToolkitKey(*cell, platform::kToolkitKeyBackspace, "\b"); break;
                    default: platform::SendToolkitKey(*cell, 'a' + k, std::string(1, char('a' + k)));
                    }
                    // Each key keeps the table as a layout from scratch has it.
                    ASSERT_EQ(e.LayoutFault(), "") << log;
                }
                if (Coin()) platform::SendToolkitKey(*cell, platform::kToolkitKeyTab, "\t");
                editortest::SettleEvents();
                t->CloseInplaceEditor();
                editortest::SettleEvents();
                break;
            }
            }
        } catch (const EDocViewError& err) {
            ASSERT_STREQ(err.what(), "Invalid row or column index");
        }
        t->DeselectCells();
        Settle();
    }

    // The step's bytes: a new step records them, none changes nothing.
    void Settle() {
        ASSERT_EQ(e.Fault(), "") << e.Grid() << log;
        ASSERT_EQ(e.LayoutFault(), "") << log;
        const std::string now = e.Dvf();
        const int count = e.Steps();
        if (count == steps) {
            ASSERT_EQ(now, bytes[static_cast<size_t>(count)]) << "a change without a step";
            return;
        }
        ASSERT_EQ(count, steps + 1) << "one step per change";
        steps = count;
        bytes.resize(static_cast<size_t>(count) + 1);
        bytes[static_cast<size_t>(count)] = now;
    }

    void Undo() {
        log += "\nundo";
        if (steps == 0) return;
        e.ed->Undo();
        editortest::SettleEvents();
        // An undo of a cell's typing opens that cell's editor; the series
        // changes the table with no editor open.
        e.t->CloseInplaceEditor();
        editortest::SettleEvents();
        ASSERT_EQ(e.Fault(), "") << e.Grid() << log;
        ASSERT_EQ(e.LayoutFault(), "") << log;
        steps = e.Steps();
        ASSERT_EQ(e.Dvf(), bytes[static_cast<size_t>(steps)]);
    }

    void Redo() {
        log += "\nredo";
        if (e.RedoSteps() == 0) return;
        e.ed->Redo();
        editortest::SettleEvents();
        // An undo of a cell's typing opens that cell's editor; the series
        // changes the table with no editor open.
        e.t->CloseInplaceEditor();
        editortest::SettleEvents();
        ASSERT_EQ(e.Fault(), "") << e.Grid() << log;
        ASSERT_EQ(e.LayoutFault(), "") << log;
        steps = e.Steps();
        ASSERT_LT(static_cast<size_t>(steps), bytes.size()) << log;
        ASSERT_EQ(e.Dvf(), bytes[static_cast<size_t>(steps)]);
    }
};

}  // namespace

// Each seed is a test of its own, so that the series run side by side (and
// apart, in the shards of the test program).
class TableEditProperty : public ::testing::TestWithParam<uint32_t> {};

TEST_P(TableEditProperty, RandomChangesUndoAndRedoToTheSameBytes) {
    // How much ran goes to table_edit_property_SEED.txt in the test output
    // folder: the random steps the series took.
    const uint32_t seed = GetParam();
    const std::string name = "table_edit_property_" + std::to_string(seed) + ".txt";
    int steps = 0;
    auto report = [&] {
        std::ofstream out(testsupport::TestOutputPath(name), std::ios::binary | std::ios::trunc);
        out << "seed " << seed << "\nsteps " << steps << "\n";
        out.close();
        std::ifstream in(testsupport::TestOutputPath(name), std::ios::binary);
        const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(written, "seed " + std::to_string(seed) + "\nsteps " + std::to_string(steps) + "\n");
    };
    Series s(seed);
    for (int i = 0; i < 800 && !::testing::Test::HasFatalFailure(); ++i) {
        SCOPED_TRACE("step " + std::to_string(i));
        const int what = s.Pick(0, 9);
        if (what < 6) s.Change();
        else if (what < 8) s.Undo();
        else s.Redo();
        ++steps;
    }
    if (::testing::Test::HasFatalFailure()) return report();
    while (s.e.Steps() > 0 && !::testing::Test::HasFatalFailure()) s.Undo();
    EXPECT_EQ(s.e.Dvf(), s.bytes.front());
    while (s.e.RedoSteps() > 0 && !::testing::Test::HasFatalFailure()) s.Redo();
    EXPECT_EQ(s.e.Dvf(), s.bytes.back());
    report();
}

INSTANTIATE_TEST_SUITE_P(Seeds, TableEditProperty, ::testing::Values(1u, 7u, 2024u, 31337u, 90210u));
