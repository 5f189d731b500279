// RTF import with the table builder over arbitrary bytes. Afterwards every
// table, nested ones and those inside notes too, has a sound grid (each slot
// covered once, spans inside the grid), lies at most kDVTableMaxNesting
// tables deep, and stays within the bounds on columns, rows and cells.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "GridCheck.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/UserHooks.h"
#include "richtext/edit/DVTable.h"
#include "richtext/edit/DVTableImport.h"
#include "richtext/model/CDVData.h"
#include "richtext/model/DVFuncs.h"
#include "richtext/model/DVNote.h"
#include "richtext/model/DVRTFReaderProps.h"
#include "richtext/model/DVStyle.h"

namespace {

using namespace richtext;

void CheckAt(bool ok, int line) {
    if (ok) return;
    std::fprintf(stderr, "check failed at line %d\n", line);
    std::abort();
}
#define Check(ok) CheckAt((ok), __LINE__)

// level: the tables around d.
void CheckTables(TCustomDVData& d, int level) {
    for (int i = 0; i < d.ItemListCount(); ++i) {
        TCustomDVItemInfo* item = d.GetItem(i);
        if (auto* note = dynamic_cast<TCustomDVNoteItemInfo*>(item)) {
            if (note->Document) CheckTables(*note->Document, level);
            continue;
        }
        auto* t = dynamic_cast<TDVTableItemInfo*>(item);
        if (t == nullptr) continue;
        Check(level + 1 <= kDVTableMaxNesting);
        const std::string fault = tabletest::GridFault(t->Rows());
        if (!fault.empty()) std::fprintf(stderr, "%s\n", fault.c_str());
        Check(fault.empty());
        Check(t->RowCount() > 0 && t->ColCount() > 0);
        Check(t->ColCount() <= kRTFImportMaxColumns);
        Check(t->RowCount() <= kDVTableMaxRows);
        Check(int64_t{t->RowCount()} * t->ColCount() <= kDVTableMaxCells);
        for (int r = 0; r < t->RowCount(); ++r)
            for (int c = 0; c < t->ColCount(); ++c)
                if (TDVTableCellData* cell = t->GetCell(r, c)) {
                    Check(cell->ItemListCount() > 0);
                    CheckTables(*cell, level + 1);
                }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static platform::TSilentUserHook hook;
    static bool installed = (platform::SetUserHook(&hook), RegisterTableItemType(), true);
    (void)installed;
    DVScreenPixelsPerInchOverride = 96;

    TDVStyle style;
    TDVRTFReaderProperties props;
    TDVRootData doc;
    doc.Style = &style;
    doc.RTFReadProperties = &props;
    props.UseSingleCellPadding = size > 0 && (data[0] & 1) != 0;
    props.AutoHideTableGridLines = size > 0 && (data[0] & 2) != 0;
    platform::TMemoryStream ms(std::vector<uint8_t>(data, data + size));
    const uint8_t code = doc.AppendRTF(ms);
    (void)code;
    CheckTables(doc, 0);
    return 0;
}
