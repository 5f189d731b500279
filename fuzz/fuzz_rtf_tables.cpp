// RTF import with the table builder over arbitrary bytes. Afterwards every
// table, nested ones and those inside notes too, has a sound grid (each slot
// covered once, spans inside the grid), lies at most kDVTableMaxNesting
// tables deep, and stays within the bounds on columns, rows and cells. The
// notes and list markers of the document, those in cells and in notes
// included, are registered in document order. The document written as RTF
// reads back without an error to the same grids (notes in cells included)
// and the same numbered items, and its DVF reads back and is written again
// to the same bytes.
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
#include "richtext/model/DVFMisc.h"
#include "richtext/model/DVFuncs.h"
#include "richtext/model/DVItemGraphic.h"
#include "richtext/model/DVMarker.h"
#include "richtext/model/DVNote.h"
#include "richtext/model/DVRTFReaderProps.h"
#include "richtext/model/DVSeqItem.h"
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

// A document with the builder's reading properties and the style sheet.
struct TDoc {
    TDVStyle style;
    TDVRTFReaderProperties props;
    TDVRootData data;
    TDoc() {
        data.Style = &style;
        data.RTFReadProperties = &props;
        data.DVFOptions = dvfoSaveBinary | dvfoSaveTextStyles | dvfoSaveParaStyles | dvfoSavePicturesBody;
    }
};

// The slots of every table of the document, nested ones and notes too.
int64_t Slots(TCustomDVData& d) {
    int64_t n = 0;
    for (int i = 0; i < d.ItemListCount(); ++i) {
        TCustomDVItemInfo* item = d.GetItem(i);
        if (auto* note = dynamic_cast<TCustomDVNoteItemInfo*>(item)) {
            if (note->Document) n += Slots(*note->Document);
            continue;
        }
        auto* t = dynamic_cast<TDVTableItemInfo*>(item);
        if (t == nullptr) continue;
        n += int64_t{t->RowCount()} * t->ColCount();
        for (int r = 0; r < t->RowCount(); ++r)
            for (int c = 0; c < t->ColCount(); ++c)
                if (TDVTableCellData* cell = t->GetCell(r, c)) n += Slots(*cell);
    }
    return n;
}

// The shape of every table in document order (those in cells and notes
// after the item holding them) and where it is: its rows. (Columns and
// spans are not compared: the edges of merged cells written as RTF may
// join columns that no cell divides, or split them again.)
void Shapes(TCustomDVData& d, std::string& out) {
    for (int i = 0; i < d.ItemListCount(); ++i) {
        TCustomDVItemInfo* item = d.GetItem(i);
        if (auto* t = dynamic_cast<TDVTableItemInfo*>(item)) out += std::to_string(t->RowCount()) + " rows\n";
        if (dynamic_cast<TCustomDVNoteItemInfo*>(item) != nullptr) out += "note\n";
        for (TCustomDVData* sub : SubDocumentsOf(item)) Shapes(*sub, out);
    }
}

// The notes, sequence items and list markers in document order.
void Numbered(TCustomDVData& d, std::vector<TDVSeqItemInfo*>& seqs, std::vector<TDVMarkerItemInfo*>& markers) {
    for (int i = 0; i < d.ItemListCount(); ++i) {
        TCustomDVItemInfo* item = d.GetItem(i);
        if (auto* q = dynamic_cast<TDVSeqItemInfo*>(item)) seqs.push_back(q);
        if (auto* m = dynamic_cast<TDVMarkerItemInfo*>(item)) markers.push_back(m);
        for (TCustomDVData* sub : SubDocumentsOf(item)) Numbered(*sub, seqs, markers);
    }
}

// The lists of the document hold its numbered items, each once, in the
// order of the document. Answers the notes' numbers in that order.
std::string CheckNumbering(TCustomDVData& d) {
    std::vector<TDVSeqItemInfo*> seqs;
    std::vector<TDVMarkerItemInfo*> markers;
    Numbered(d, seqs, markers);
    TDVSeqList* seqList = d.GetSeqList(false);
    Check((seqList ? seqList->Count() : 0) == static_cast<int>(seqs.size()));
    for (size_t i = 0; i < seqs.size(); ++i) Check(seqList->Items(static_cast<int>(i)) == seqs[i]);
    TDVMarkerList* markerList = d.GetMarkerList(false);
    Check((markerList ? markerList->Count() : 0) == static_cast<int>(markers.size()));
    for (size_t i = 0; i < markers.size(); ++i) Check(markerList->Items(static_cast<int>(i)) == markers[i]);
    std::string numbers;
    for (TDVSeqItemInfo* q : seqs)
        if (dynamic_cast<TCustomDVNoteItemInfo*>(q) != nullptr) numbers += q->Text + " ";
    return numbers;
}

// Grids beyond this are checked as read; writing and reading them back again
// would make one input cost seconds.
constexpr int64_t kRoundTripSlots = 20000;

std::string WriteRtf(TCustomDVData& d) {
    platform::TMemoryStream ms;
    const int n = d.ItemListCount();
    if (n == 0) return {};
    Check(d.WriteRTF(ms, "", 0, d.ItemStartOffset(0), n - 1, d.ItemEndOffset(n - 1), false, 0, platform::clNone,
                     nullptr));
    return ms.AsString();
}

std::string WriteDvf(TCustomDVData& d) {
    platform::TMemoryStream ms;
    Check(d.WriteDVF(ms, dvfsWhole, platform::clNone, nullptr, nullptr));
    return ms.AsString();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static platform::TSilentUserHook hook;
    static bool installed = (platform::SetUserHook(&hook), RegisterStandardItemTypes(), RegisterTableItemType(), true);
    (void)installed;
    DVScreenPixelsPerInchOverride = 96;

    TDoc first;
    TDVRTFReaderProperties& props = first.props;
    TDVRootData& doc = first.data;
    props.UseSingleCellPadding = size > 0 && (data[0] & 1) != 0;
    props.AutoHideTableGridLines = size > 0 && (data[0] & 2) != 0;
    platform::TMemoryStream ms(std::vector<uint8_t>(data, data + size));
    const uint8_t code = doc.AppendRTF(ms);
    (void)code;
    CheckTables(doc, 0);
    const std::string notes = CheckNumbering(doc);
    if (Slots(doc) > kRoundTripSlots) return 0;

    // Our own RTF of the document reads back cleanly, with the same tables
    // and the same notes, numbered alike.
    const std::string rtf = WriteRtf(doc);
    if (!rtf.empty()) {
        TDoc again;
        platform::TMemoryStream in(std::vector<uint8_t>(rtf.begin(), rtf.end()));
        const uint8_t back = again.data.AppendRTF(in);
        if (back != 0) std::fprintf(stderr, "written RTF read back with code %d\n", back);
        Check(back == 0);
        CheckTables(again.data, 0);
        std::string before, after;
        Shapes(doc, before);
        Shapes(again.data, after);
        if (before != after) std::fprintf(stderr, "grids read back\n%s-- as\n%s", before.c_str(), after.c_str());
        Check(before == after);
        const std::string notesAgain = CheckNumbering(again.data);
        if (notes != notesAgain) std::fprintf(stderr, "notes %s read back as %s\n", notes.c_str(), notesAgain.c_str());
        Check(notes == notesAgain);
    }

    // The stored document reads back and stores to the same bytes.
    const std::string dvf = WriteDvf(doc);
    TDoc stored;
    platform::TMemoryStream in(std::vector<uint8_t>(dvf.begin(), dvf.end()));
    Check(stored.data.LoadDVF(in, nullptr, nullptr, nullptr));
    CheckTables(stored.data, 0);
    Check(WriteDvf(stored.data) == dvf);
    return 0;
}
