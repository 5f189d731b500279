// A window with one editor over a small document, for the editing test
// under a real X display (edit_test.sh): two paragraphs, a table of three
// columns and two rows (A1 B1 C1 / A2 B2 C2), a last paragraph. The test
// drives it with keys and clicks only and reads what it holds from a file
// written whenever it changed (a temporary file renamed over it):
//
//   editor: closed | open ROW,COL
//   caret: ITEM,OFFSET            (the root document's caret)
//   steps: UNDO REDO              (the root editor's lists)
//   cellsteps: UNDO REDO          (the open cell editor's lists)
//   vbar: 0 | 1                   (the open cell editor shows its vertical bar)
//   line: ITEM X Y W H            (each laid-out line of the root document)
//   cell R,C: X Y W H             (each cell of the table)
//   inner R,C: X Y W H            (each cell of the table in C2, with --nested)
//   view: X Y W H                 (the editor's client area)
//   cellsel: none | R,C-R,C       (the table's selected cells, top left to bottom right)
//   selcolor: R G B               (the colour of the selection in the focused editor)
//   --- text
//   the root document as plain text, an open cell's text in its place
//
// Places are the screen's pixels, as the view shows them now.
//
//   edit_fixture STATE_FILE [--cell R,C=TEXT]... [--para N=TEXT]...
//                [--nested] [--extra N] [--width W] [--height H]
//
// --cell puts text into a cell and --para into paragraph N (0 and 1 the
// first two, 2 the last), as if typed before the start; --nested puts a
// table of two columns and two rows (x1 y1 / x2 y2) into cell C2; --extra
// adds N paragraphs after the last one, for scrolling.
//
//   edit_fixture STATE_FILE --rtf FILE
//
// --rtf replaces the document by the one read from the RTF file (the state
// reports the cells of its first table).
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/rtl/Classes.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "richtext/edit/DVEdit.h"
#include "richtext/edit/DVTable.h"
#include "richtext/edit/DVTableEdit.h"
#include "richtext/model/DVClasses.h"
#include "richtext/model/DVItemGraphic.h"
#include "richtext/model/DVStyle.h"

namespace {

using namespace richtext;

struct TOptions {
    std::string state;
    std::vector<std::pair<std::string, std::string>> cells;  // "R,C" -> text
    std::vector<std::pair<int, std::string>> paras;
    bool nested = false;
    int extra = 0;
    int width = 640, height = 420;
    std::string rtf;  // --rtf: the document read from this file
};

bool ParseOptions(int argc, char** argv, TOptions& o) {
    if (argc < 2) return false;
    o.state = argv[1];
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        if (a == "--nested") {
            o.nested = true;
        } else if (a == "--cell" && hasValue) {
            const std::string v = argv[++i];
            const size_t eq = v.find('=');
            if (eq == std::string::npos) return false;
            o.cells.emplace_back(v.substr(0, eq), v.substr(eq + 1));
        } else if (a == "--para" && hasValue) {
            const std::string v = argv[++i];
            const size_t eq = v.find('=');
            if (eq == std::string::npos) return false;
            o.paras.emplace_back(std::atoi(v.substr(0, eq).c_str()), v.substr(eq + 1));
        } else if (a == "--extra" && hasValue) {
            o.extra = std::atoi(argv[++i]);
        } else if (a == "--width" && hasValue) {
            o.width = std::atoi(argv[++i]);
        } else if (a == "--height" && hasValue) {
            o.height = std::atoi(argv[++i]);
        } else if (a == "--rtf" && hasValue) {
            o.rtf = argv[++i];
        } else {
            return false;
        }
    }
    return true;
}

void PutCell(TDVTableItemInfo& t, int r, int c, const std::string& text) {
    TDVTableCellData* cell = t.GetCell(r, c);
    if (cell == nullptr) return;
    cell->Clear();
    cell->AddTextItemRaw(text, 0, TDVTag{}, 0);
}

std::string TextOf(TCustomDocView& view) {
    platform::TMemoryStream ms;
    view.WriteText(ms, 0, false, false);
    return ms.AsString();
}

class TFixtureForm : public platform::TForm {
public:
    explicit TFixtureForm(const TOptions& o) : options_(o) {
        SetCaption("Edición en celdas");
        SetBounds(40, 40, o.width, o.height);
        style_.TextStyles().Add();
        style_.ParaStyles().Add();
        editor_ = std::make_unique<TDocViewEdit>(this);
        editor_->SetAlign(platform::TAlign::alClient);
        editor_->SetStyle(&style_);
        // The document's texts are Windows-1252.
        std::string paras[3] = {"Primer p\xE1rrafo del texto.", "Segundo p\xE1rrafo.", "\xDAltimo p\xE1rrafo."};
        for (const auto& [n, text] : o.paras)
            if (n >= 0 && n < 3) paras[n] = text;
        editor_->AddStyledText(paras[0], 0, 0);
        editor_->AddStyledText(paras[1], 0, 0);
        auto table = TDVTableItemInfo::CreateWithSize(2, 3, &editor_->EditData());
        TDVTableItemInfo& t = *table;
        t.BestWidth = 420;
        editor_->AddItem("", std::move(table));
        const char* names[2][3] = {{"A1", "B1", "C1"}, {"A2", "B2", "C2"}};
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 3; ++c) PutCell(t, r, c, names[r][c]);
        for (const auto& [place, text] : o.cells) {
            int r = -1, c = -1;
            if (std::sscanf(place.c_str(), "%d,%d", &r, &c) == 2 && r >= 0 && r < 2 && c >= 0 && c < 3)
                PutCell(t, r, c, text);
        }
        if (o.nested) {
            TDVTableCellData* cell = t.GetCell(1, 2);
            cell->Clear();
            cell->AddTextItemRaw("C2", 0, TDVTag{}, 0);
            auto inner = TDVTableItemInfo::CreateWithSize(2, 2, cell);
            TDVTableItemInfo& n = *inner;
            cell->AddItem("", std::move(inner));
            const char* innerNames[2][2] = {{"x1", "y1"}, {"x2", "y2"}};
            for (int r = 0; r < 2; ++r)
                for (int c = 0; c < 2; ++c) PutCell(n, r, c, innerNames[r][c]);
        }
        editor_->AddStyledText(paras[2], 0, 0);
        for (int i = 0; i < o.extra; ++i) editor_->AddStyledText("L\xEDnea " + std::to_string(i + 1) + ".", 0, 0);
        if (!o.rtf.empty()) ReadRtf(o.rtf);
        editor_->Format();
        timer_.SetInterval(100);
        timer_.OnTimer = [this](platform::TComponent*) { WriteState(); };
        timer_.SetEnabled(true);
        OnShow = [this](platform::TComponent*) {
            if (editor_->CanFocus()) editor_->SetFocus();
        };
    }

private:
    // The document becomes the one of the RTF file, read as a file opened
    // in the program is.
    void ReadRtf(const std::string& fileName) {
        std::ifstream f(fileName, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        platform::TMemoryStream ms(std::vector<uint8_t>(bytes.begin(), bytes.end()));
        editor_->Clear();
        if (!f || !editor_->AppendRTF(ms)) std::fprintf(stderr, "edit_fixture: cannot read %s\n", fileName.c_str());
    }

    void WriteState() {
        std::string s;
        auto* cell = dynamic_cast<TDVTableInplaceEdit*>(editor_->GetChildEditor());
        if (cell != nullptr && !cell->Finished())
            s += "editor: open " + std::to_string(cell->Row) + "," + std::to_string(cell->Col) + "\n";
        else
            s += "editor: closed\n";
        int itemNo = -1, offs = 0;
        editor_->EditData().GetCaretPosition(itemNo, offs);
        s += "caret: " + std::to_string(itemNo) + "," + std::to_string(offs) + "\n";
        s += "steps: " + std::to_string(editor_->EditData().UndoList().Count()) + " " +
             std::to_string(editor_->EditData().RedoList().Count()) + "\n";
        if (cell != nullptr && !cell->Finished()) {
            s += "cellsteps: " + std::to_string(cell->EditData().UndoList().Count()) + " " +
                 std::to_string(cell->EditData().RedoList().Count()) + "\n";
            const bool bar = cell->ScrollBarState(platform::TScrollBarKind::sbVertical).Shown;
            s += std::string("vbar: ") + (bar ? "1" : "0") + "\n";
        }
        s += Geometry();
        s += ViewPlace();
        s += CellSelection();
        const platform::TColor sel = platform::ColorToRGB(style_.SelColor);
        s += "selcolor: " + std::to_string(platform::GetRValue(sel)) + " " + std::to_string(platform::GetGValue(sel)) +
             " " + std::to_string(platform::GetBValue(sel)) + "\n";
        s += "--- text\n" + TextOf(*editor_);
        if (s == last_) return;
        const std::string temp = options_.state + ".tmp";
        {
            std::ofstream f(temp, std::ios::binary | std::ios::trunc);
            f << s;
            if (!f) return;
        }
        if (std::rename(temp.c_str(), options_.state.c_str()) == 0) last_ = s;
    }

    std::string Place(const char* what, int64_t x, int64_t y, int64_t w, int64_t h) {
        const platform::TPoint p = editor_->ClientToScreen(platform::TPoint(static_cast<int>(x), static_cast<int>(y)));
        return std::string(what) + std::to_string(p.X) + " " + std::to_string(p.Y) + " " + std::to_string(w) + " " +
               std::to_string(h) + "\n";
    }

    std::string Geometry() {
        std::string s;
        TDVEditDVData& d = editor_->EditData();
        const int64_t dx = -int64_t{editor_->HPos()}, dy = -int64_t{d.GetVertScrollOffset()};
        for (int k = 0; k < d.DrawLines.Count(); ++k) {
            const TDVDrawLineInfo* di = d.DrawLines.Items(k);
            s += Place(("line: " + std::to_string(di->ItemNo) + " ").c_str(), dx + di->Left, dy + di->Top, di->Width,
                       di->Height);
        }
        TDVTableItemInfo* t = nullptr;
        int tableItem = -1;
        for (int i = 0; i < d.ItemListCount() && t == nullptr; ++i)
            if ((t = dynamic_cast<TDVTableItemInfo*>(d.GetItem(i))) != nullptr) tableItem = i;
        const int k = t != nullptr ? d.FindFirstDrawItemOfItem(tableItem) : -1;
        if (k < 0) return s;
        const TDVDrawLineInfo* ti = d.DrawLines.Items(k);
        for (int r = 0; r < t->RowCount(); ++r)
            for (int c = 0; c < t->ColCount(); ++c) {
                TDVTableCellData* cell = t->GetCell(r, c);
                if (cell == nullptr) continue;
                const int64_t cx = dx + ti->Left + cell->Left, cy = dy + ti->Top + cell->Top;
                const std::string rc = std::to_string(r) + "," + std::to_string(c) + ": ";
                s += Place(("cell " + rc).c_str(), cx, cy, cell->Width, cell->Height);
                // A table inside the cell (its items are the editor's while one is open there).
                for (int i = 0; i < cell->ItemListCount(); ++i) {
                    auto* inner = dynamic_cast<TDVTableItemInfo*>(cell->GetItem(i));
                    const int j = inner != nullptr ? cell->FindFirstDrawItemOfItem(i) : -1;
                    if (j < 0) continue;
                    const TDVDrawLineInfo* ii = cell->DrawLines.Items(j);
                    for (int ir = 0; ir < inner->RowCount(); ++ir)
                        for (int ic = 0; ic < inner->ColCount(); ++ic) {
                            TDVTableCellData* n = inner->GetCell(ir, ic);
                            if (n == nullptr) continue;
                            s += Place(("inner " + std::to_string(ir) + "," + std::to_string(ic) + ": ").c_str(),
                                       cx + ii->Left + n->Left, cy + ii->Top + n->Top, n->Width, n->Height);
                        }
                }
            }
        return s;
    }

    // Where the editor shows the document on the screen.
    std::string ViewPlace() { return Place("view: ", 0, 0, editor_->ClientWidth(), editor_->ClientHeight()); }
    std::string CellSelection() {
        TDVEditDVData& d = editor_->EditData();
        for (int i = 0; i < d.ItemListCount(); ++i) {
            auto* t = dynamic_cast<TDVTableItemInfo*>(d.GetItem(i));
            int top = -1, left = -1, rows = 0, cols = 0;
            if (t == nullptr || (t->State & TDVTableItemInfo::kStateCellsSelected) == 0 ||
                !t->GetNormalizedSelectionBounds(top, left, rows, cols))
                continue;
            return "cellsel: " + std::to_string(top) + "," + std::to_string(left) + "-" +
                   std::to_string(top + rows - 1) + "," + std::to_string(left + cols - 1) + "\n";
        }
        return "cellsel: none\n";
    }

    TOptions options_;
    TDVStyle style_;
    std::unique_ptr<TDocViewEdit> editor_;
    platform::TTimer timer_;
    std::string last_;
};

}  // namespace

int main(int argc, char** argv) {
    TOptions options;
    if (!ParseOptions(argc, argv, options)) {
        std::fprintf(stderr,
                     "usage: edit_fixture STATE_FILE [--cell R,C=TEXT]... [--para N=TEXT]... [--nested] "
                     "[--extra N] [--width W] [--height H] | STATE_FILE --rtf FILE\n");
        return 2;
    }
    platform::TApplication& app = platform::Application();
    app.Initialize(argc, argv);
    // What the program registers at start: the clipboard's formats and the
    // item types that documents (and drags between cells) carry.
    RegisterDVClipboardFormats();
    RegisterStandardItemTypes();
    RegisterTableItemType();
    app.SetTitle("Edición en celdas");
    app.CreateForm<TFixtureForm>(options);
    return app.Run();
}
