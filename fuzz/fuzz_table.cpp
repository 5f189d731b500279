// Tables built from hostile input, as a reader of stored tables would pass
// on whatever a file says: grid sizes (checked against the bounds, built
// when small), spans and empty slots set slot by slot whether consistent or
// not, every property over its full 32-bit range, cell texts, and tables
// nested in cells up to past the nesting bound. The table is formatted in a
// root document at a width from the input and painted into a 320 x 240
// bitmap under a clip from the input. Only the documented errors may be
// raised, sizes stay in range, cells lie inside the table when its spacings
// are not negative, and nothing is painted outside the table's rectangle.
// The document written as RTF reads back without error.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/Graphics.h"
#include "richtext/edit/DVTable.h"
#include "platform/rtl/Classes.h"
#include "richtext/model/DVRTF.h"
#include "richtext/model/DVStyle.h"
#include "richtext/view/DVCanvasData.h"

#include "FuzzInput.h"

using namespace richtext;

namespace {

// Drives one table through its whole life on a single stream of input bytes, so each choice
// depends on the bytes used before it. MakeTable judges the size and builds it, SetProperties
// disturbs the table, and the document then takes ownership while raw pointers go on reaching it.
// Nested tables are made and disturbed the same way inside cells. Formatting must come before
// Check, the RTF pass and painting, since the sizes they compare against are its results. A broken
// rule ends in abort, which the fuzzer reports as a crash.
constexpr platform::TColor kMark = 0x00123456;
// Limit on cells actually built, so that sizes the table itself would accept cannot make one run
// slow.
constexpr int64_t kBuildCells = 4096;

using Input = FuzzInput;

// Errors are told apart by their message text alone, so rewording one of these messages means
// keeping the constants in step.
bool Documented(const EDocViewError& e) {
    const std::string m = e.what();
    return m == dverr::InvalidRowCol || m == dverr::NoMemory;
}

// A table of a size from the input; nullptr when refused or too big to build here.
std::unique_ptr<TDVTableItemInfo> MakeTable(Input& in, TCustomDVData* data) {
    int32_t rows = 0, cols = 0;
    // One byte value in eight gives sizes from the full 32-bit range; the others stay within 0 to
    // 8 rows and 0 to 6 columns, zero included, so empty tables are tried too.
    if (in.Byte() % 8 == 0) {
        rows = in.Int();
        cols = in.Int();
    } else {
        rows = in.Byte() % 9;
        cols = in.Byte() % 7;
    }
    // Predicts whether creation must raise. The product is taken in 64 bits because two large
    // 32-bit sizes would overflow. Columns have no bound of their own, so 0 rows with a huge
    // column count counts as acceptable.
    const bool refused = rows < 0 || cols < 0 || rows > kDVTableMaxRows || int64_t{rows} * cols > kDVTableMaxCells;
    // Columns count as at least one here, so rows without cells still cost something: 5000 x 0 is
    // skipped as 5000 > 4096, while 0 x 5000 is built.
    if (!refused && int64_t{rows} * std::max(cols, 1) > kBuildCells) return nullptr;
    try {
        auto t = TDVTableItemInfo::CreateWithSize(rows, cols, data);
        // The prediction is checked both ways: a size past the bounds must raise, and one within
        // them must not, not even with a documented error.
        if (refused) abort();
        return t;
    } catch (const EDocViewError& e) {
        if (!refused || !Documented(e)) abort();
        return nullptr;
    }
}

void SetProperties(TDVTableItemInfo& t, Input& in) {
    const int n = in.Byte() % 24;
    for (int i = 0; i < n && in.left > 0; ++i) {
        const int32_t v = in.Int();
        // Values 20 to 25 all fall to the default branch, so 6 draws in 26 go to a single cell
        // rather than to the table.
        switch (in.Byte() % 26) {
            case 0: t.BorderWidth = v; break;
            case 1: t.CellBorderWidth = v; break;
            case 2: t.BestWidth = v; break;
            case 3: t.BorderHSpacing = v; break;
            case 4: t.BorderVSpacing = v; break;
            case 5: t.CellHSpacing = v; break;
            case 6: t.CellVSpacing = v; break;
            case 7: t.CellHPadding = v; break;
            case 8: t.CellVPadding = v; break;
            case 9: t.HRuleWidth = v; break;
            case 10: t.VRuleWidth = v; break;
            case 11: t.Options = static_cast<uint16_t>(v); break;
            // The unsigned remainder keeps the enum within 0 to 4; a signed one would turn a
            // negative value into a negative style.
            case 12: t.BorderStyle = static_cast<TDVTableBorderStyle>(static_cast<uint32_t>(v) % 5); break;
            case 13: t.CellBorderStyle = static_cast<TDVTableBorderStyle>(static_cast<uint32_t>(v) % 5); break;
            case 14: t.HOutermostRule = v & 1; t.VOutermostRule = v & 2; break;
            case 15: t.VisibleBorders.SetValues(v & 1, v & 2, v & 4, v & 8); break;
            case 16: t.Color = static_cast<platform::TColor>(v); break;
            case 17: t.BorderColor = static_cast<platform::TColor>(v); break;
            case 18: t.VRuleColor = static_cast<platform::TColor>(v); break;
            case 19: t.HRuleColor = static_cast<platform::TColor>(v); break;
            default: {
                if (t.RowCount() == 0 || t.ColCount() == 0) break;
                // One value picks both slots, the row from all its bits and the column from the
                // upper half. With 4 rows and 3 columns, 0x00050003 gives row 3 and column 5 % 3 =
                // 2.
                const int r = static_cast<int>(static_cast<uint32_t>(v) % static_cast<uint32_t>(t.RowCount()));
                const int c = static_cast<int>((static_cast<uint32_t>(v) >> 16) % static_cast<uint32_t>(t.ColCount()));
                // An earlier deletion may have left this row shorter than the column count, so the
                // slot is checked before it is used.
                if (c >= t.Rows().Items(r)->Count()) break;
                // May be null once a slot has been emptied, hence the test in each branch that
                // writes to the cell.
                TDVTableCellData* cell = t.GetCell(r, c);
                const int32_t w = in.Int();
                switch (in.Byte() % 9) {
                    case 0: t.Rows().Items(r)->PutCell(c, nullptr); break;
                    case 8: t.Rows().Items(r)->Delete(c); break;  // rows of unequal length
                    case 1: if (cell) cell->RowSpan = w; break;
                    case 2: if (cell) cell->ColSpan = w; break;
                    case 3: if (cell) cell->BestWidth = w; break;
                    case 4: if (cell) cell->BestHeight = w; break;
                    case 5: if (cell) cell->VisibleBorders.SetValues(w & 1, w & 2, w & 4, w & 8); break;
                    case 6: if (cell) cell->Color = static_cast<platform::TColor>(w); break;
                    default: if (cell) cell->VAlign = static_cast<TDVCellVAlign>(static_cast<uint32_t>(w) % 4); break;
                }
            }
        }
    }
}

void Check(TDVTableItemInfo& t) {
    const TDVTableItemFormattingInfo& f = t.FormattingInfo();
    if (f.TableWidth < 0 || f.TableWidth > kDVCoordLimit || f.TableHeight < 0 || f.TableHeight > kDVCoordLimit)
        abort();
    // Negative spacings can pull cells past the table's edges, so positions are judged only
    // without them; cell sizes must be non-negative in either case.
    const bool spaced = t.BorderHSpacing >= 0 && t.BorderVSpacing >= 0 && t.CellHSpacing >= 0 &&
                        t.CellVSpacing >= 0;
    for (int r = 0; r < t.RowCount(); ++r)
        for (int c = 0; c < t.ColCount(); ++c) {
            if (c >= t.Rows().Items(r)->Count()) continue;
            TDVTableCellData* cell = t.GetCell(r, c);
            if (cell == nullptr) continue;
            if (cell->Width < 0 || cell->Height < 0) abort();
            if (spaced && (cell->Left < 0 || cell->Top < 0 || int64_t{cell->Left} + cell->Width > f.TableWidth ||
                           int64_t{cell->Top} + cell->Height > f.TableHeight))
                abort();
        }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Input in{data, size};
    TDVStyle style;
    style.TextStyles().Items(0).FontName = "Courier New";
    TDVCanvasFormattedData doc(&style);
    // The remainder keeps the sign, so widths run from -99999 to 99999.
    doc.AreaWidth = static_cast<int>(in.Int() % 100000);
    doc.AreaHeight = 240;
    try {
        std::unique_ptr<TDVTableItemInfo> made = MakeTable(in, &doc);
        if (made == nullptr) return 0;
        // Taken before the move below: the document owns the table from then on, and this pointer
        // stays usable as long as doc holds it.
        TDVTableItemInfo* outer = made.get();
        SetProperties(*outer, in);
        doc.AddItem("", std::move(made));
        // Cell texts and nested tables.
        TDVTableItemInfo* current = outer;
        const int depth = in.Byte() % (kDVTableMaxNesting + 4);
        for (int d = 0; d < depth && in.left > 0; ++d) {
            if (current->RowCount() == 0 || current->ColCount() == 0) break;
            TDVTableRow* row = current->Rows().Items(in.Byte() % current->RowCount());
            // SetProperties can delete every cell of a row, and the remainder below would then
            // divide by zero.
            if (row->Count() == 0) break;
            TDVTableCellData* cell = row->GetCell(in.Byte() % row->Count());
            if (cell == nullptr) break;
            cell->AddStyledText(in.Bytes(in.Byte() % 24), 0, 0);
            // The cell is passed as the data the inner table belongs to, and the next round
            // descends into that table, so each round adds one nesting level.
            std::unique_ptr<TDVTableItemInfo> inner = MakeTable(in, cell);
            if (inner == nullptr) break;
            TDVTableItemInfo* next = inner.get();
            SetProperties(*next, in);
            cell->AddItem("", std::move(inner));
            current = next;
        }
        doc.Format();
        Check(*outer);
        {
            platform::TMemoryStream ms;
            const int n = doc.ItemListCount();
            doc.WriteRTF(ms, "", 0, doc.ItemStartOffset(0), n - 1, doc.ItemEndOffset(n - 1), false, 0,
                         platform::clNone, nullptr);
            const std::string rtf = ms.AsString();
            platform::TMemoryStream back(std::vector<uint8_t>(rtf.begin(), rtf.end()));
            TDVRTFReader reader;
            // Answers each table event as processed and builds nothing, so only the reader's
            // return code is judged.
            reader.OnTable = [](TDVRTFReader&, TDVRTFTableEventKind, bool& processed) { processed = true; };
            if (reader.ReadFromStream(back) != rtf_err_OK) abort();
        }
        platform::TBitmap bmp(320, 240);
        // The bitmap is filled with one known colour first, so that a pixel changed outside the
        // allowed area shows up below.
        bmp.Canvas().Brush().Color = kMark;
        bmp.Canvas().FillRect(platform::TRect(0, 0, 320, 240));
        // Signed bytes place the table from -128 to 127, so it may start left of or above the
        // bitmap.
        const int x = static_cast<int8_t>(in.Byte()), y = static_cast<int8_t>(in.Byte());
        const int cl = in.Byte(), ct = in.Byte() % 240;
        // The added 1 keeps the clip at least one pixel wide and high. It may pass the bitmap's
        // edge: a left of 250 and a byte of 100 give a right of 351.
        const platform::TRect clip(cl, ct, cl + 1 + in.Byte() % 320, ct + 1 + in.Byte() % 240);
        outer->PaintTo(bmp.Canvas(), x, y, clip, outer->FormattingInfo());
        const TDVTableItemFormattingInfo& f = outer->FormattingInfo();
        const int64_t right = int64_t{x} + f.TableWidth, bottom = int64_t{y} + f.TableHeight;
        // Every third pixel each way is sampled to keep runs quick. Right and bottom edges are
        // exclusive: a table at x = 10, 50 wide, may paint column 57 but not column 60.
        for (int py = 0; py < 240; py += 3)
            for (int px = 0; px < 320; px += 3)
                if ((px < x || py < y || px >= right || py >= bottom || px < clip.Left || px >= clip.Right ||
                     py < clip.Top || py >= clip.Bottom) &&
                    bmp.Canvas().Pixels(px, py) != kMark)
                    abort();
    } catch (const EDocViewError& e) {
        if (!Documented(e)) abort();
    }
    return 0;
}
