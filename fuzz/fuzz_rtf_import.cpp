// RTF import into a document over arbitrary bytes. A first byte below 0x20
// is a selector, not RTF: bits 0-1 the Unicode mode, bit 2 both style modes
// adding styles (else closest), bit 3 hidden text kept and line breaks as
// paragraphs, bit 4 insertion into the middle of an existing document with
// a header document set and a hyperlink hook that raises.
// Afterwards: a defined result, a first item that starts a paragraph, style
// numbers within the sheet, registered markers matching the marker items,
// a checkpoint count equal to the linked checkpoints, a sequence list
// holding exactly the sequence and note items of the document and of the
// notes' documents, each note's document owned by its note, and additions
// within the caps.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <vector>

#include "platform/rtl/Classes.h"
#include "platform/rtl/UserHooks.h"
#include "richtext/model/CDVData.h"
#include "richtext/model/DVFuncs.h"
#include "richtext/model/DVItemGraphic.h"
#include "richtext/model/DVMarker.h"
#include "richtext/model/DVNote.h"
#include "richtext/model/DVSeqItem.h"
#include "richtext/model/DVRTFReaderProps.h"
#include "richtext/model/DVStyle.h"

namespace {

using namespace richtext;

class TFuzzRoot : public TDVRootData {
public:
    bool raiseOnLink = false;
    void DoReadHyperlink(const std::string&, const std::string&, TDVLoadFormat, int32_t&, TDVTag&) override {
        if (raiseOnLink) throw std::runtime_error("hook");
    }
};

void Check(bool ok) {
    if (!ok) std::abort();
}

// seqs and markers count the sequence items and list markers met, notes'
// documents included: a note's document numbers them in the lists of the
// document that holds the note.
void CheckDocument(TCustomDVData& d, TDVStyle& style, int& seqs, int& markers) {
    if (d.ItemListCount() > 0) Check(d.GetItem(0)->StartsParagraph());
    int cps = 0;
    for (int i = 0; i < d.ItemListCount(); ++i) {
        TCustomDVItemInfo* item = d.GetItem(i);
        Check(item->StyleNo < style.TextStyles().Count());
        Check(item->ParaNo >= 0 && item->ParaNo < style.ParaStyles().Count());
        if (i > 0 && d.GetItem(i - 1)->GetBoolProperty(0)) Check(item->StartsParagraph());
        if (auto* m = dynamic_cast<TDVMarkerItemInfo*>(item)) {
            ++markers;
            Check(m->RegisteredList() != nullptr);
            Check(m->ListNo >= 0 && m->ListNo < style.ListStyles().Count());
        }
        if (item->Checkpoint) ++cps;
        if (auto* q = dynamic_cast<TDVSeqItemInfo*>(item)) {
            ++seqs;
            Check(q->RegisteredList() != nullptr && q->RegisteredList() == d.GetSeqList(false));
        }
        if (auto* n = dynamic_cast<TCustomDVNoteItemInfo*>(item)) {
            Check(n->Document != nullptr && n->Document->OwnerItem() == n);
            Check(n->Document->GetMarkerList(false) == nullptr ||
                  n->Document->GetMarkerList(false) == d.GetMarkerList(false));
            CheckDocument(*n->Document, style, seqs, markers);
        }
    }
    int linked = 0;
    for (TDVCPInfo* cp = d.FirstCP(); cp != nullptr && linked <= cps; cp = cp->Next) ++linked;
    Check(linked == cps);
    Check(d.CPCount() == cps);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static platform::TSilentUserHook hook;
    static bool installed = (platform::SetUserHook(&hook), true);
    (void)installed;
    DVScreenPixelsPerInchOverride = 96;

    uint8_t sel = 0;
    if (size > 0 && data[0] < 0x20) {
        sel = data[0];
        ++data;
        --size;
    }
    TDVStyle style;
    TDVRTFReaderProperties props;
    TFuzzRoot doc;
    TDVRootData header;
    doc.Style = &style;
    header.Style = &style;
    doc.RTFReadProperties = &props;
    props.UnicodeMode = static_cast<TDVReaderUnicode>((sel & 3) % 3);
    props.TextStyleMode = props.ParaStyleMode = (sel & 4) ? dvrsAddIfNeeded : dvrsUseClosest;
    props.SkipHiddenText = (sel & 8) == 0;
    props.LineBreaksAsParagraphs = (sel & 8) != 0;
    const bool insert = (sel & 16) != 0;
    if (insert) {
        props.HeaderData = &header;
        doc.raiseOnLink = true;
        doc.AddStyledText("one", 0, 0);
        doc.AddStyledText("two", 0, 0);
    }
    const int textStyles = style.TextStyles().Count(), paraStyles = style.ParaStyles().Count(),
              listStyles = style.ListStyles().Count();

    platform::TMemoryStream ms(std::vector<uint8_t>(data, data + size));
    uint8_t code;
    if (insert) {
        int index = 1;
        code = props.InsertFromStream(ms, &doc, index);
        Check(index >= -1 && index < doc.ItemListCount());
    } else {
        code = doc.AppendRTF(ms);
    }
    Check(code <= rtf_err_InsertRefused && code != 8);
    for (TCustomDVData* d : {static_cast<TCustomDVData*>(&doc), static_cast<TCustomDVData*>(&header)}) {
        int seqs = 0, markers = 0;
        CheckDocument(*d, style, seqs, markers);
        TDVSeqList* list = d->GetSeqList(false);
        Check((list ? list->Count() : 0) == seqs);
        TDVMarkerList* markerList = d->GetMarkerList(false);
        Check((markerList ? markerList->Count() : 0) == markers);
    }
    Check(style.TextStyles().Count() - textStyles <= kRTFImportMaxNewTextStyles);
    Check(style.ParaStyles().Count() - paraStyles <= kRTFImportMaxNewParaStyles);
    Check(style.ListStyles().Count() - listStyles <= kRTFImportMaxNewListStyles);
    return 0;
}
