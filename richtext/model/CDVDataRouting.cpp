// Document data: the ways up to the top and outermost documents, the
// settings and events routed to them, and the lists of markers and sequence
// items kept by the outermost document.
#include <algorithm>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "richtext/model/CDVDataImpl.h"
#include "richtext/model/DVFuncs.h"
#include "richtext/model/DVItemGraphic.h"
#include "richtext/model/DVMarker.h"
#include "richtext/model/DVRTFReaderProps.h"
#include "richtext/model/DVSeqItem.h"
#include "richtext/model/DVStyle.h"
#include "richtext/model/DVUni.h"

namespace richtext {

using namespace cdvdata;

// ---------------------------------------------------------------------------
// Ways up and routing. Each operation asks the top or outermost data when
// that is another document; the root itself answers a neutral value.

TCustomDVData* TCustomDVData::GetTopData() {
    TCustomDVData* d = this;
    // The climb ends at a document that names no encloser or names itself. The kMaxNesting bound
    // makes it end even if the links form a ring; the document reached by then is the answer, so
    // the result is never null.
    for (int n = 0; n < kMaxNesting; ++n) {
        TCustomDVData* up = d->GetEnclosingData();
        if (up == nullptr || up == d) break;
        d = up;
    }
    return d;
}

// Same climb as GetTopData, but along GetOuterEnclosingData, so the two can end at different
// documents. The marker and sequence lists are kept at the end of this path, and callers compare
// the result with this to learn whether they are the keeper.
TCustomDVData* TCustomDVData::GetOutermostData() {
    TCustomDVData* d = this;
    for (int n = 0; n < kMaxNesting; ++n) {
        TCustomDVData* up = d->GetOuterEnclosingData();
        if (up == nullptr || up == d) break;
        d = up;
    }
    return d;
}

// Expands to the whole body of a getter, since both branches return. The comparison with this is
// what stops the recursion: a root calling itself here would enter the same method again without
// end. The neutral expression is evaluated only at the root.
#define DV_ASK(way, call, neutral)          \
    do {                                    \
        TCustomDVData* root_ = way();       \
        if (root_ != this) return root_->call; \
        return neutral;                     \
    } while (0)
// The counterpart for calls without a result. At the root nothing happens at all, so a setter
// built on it stores no value here, and reference arguments such as styleNo or doDefault keep what
// the caller put in them.
#define DV_TELL(way, call)                  \
    do {                                    \
        TCustomDVData* root_ = way();       \
        if (root_ != this) root_->call;     \
    } while (0)

// The neutral value here is true, unlike the false or 0 of the other settings: a root with no
// answer of its own wraps its text.
bool TCustomDVData::GetWordWrap() { DV_ASK(GetOutermostData, GetWordWrap(), true); }
TDVOptions TCustomDVData::GetOptions() { DV_ASK(GetTopData, GetOptions(), 0); }
void TCustomDVData::SetOptions(TDVOptions value) { DV_TELL(GetTopData, SetOptions(value)); }
uint16_t TCustomDVData::GetDVFOptions() { DV_ASK(GetTopData, GetDVFOptions(), 0); }
void TCustomDVData::SetDVFOptions(uint16_t value) { DV_TELL(GetTopData, SetDVFOptions(value)); }
uint32_t TCustomDVData::GetRTFOptions() { DV_ASK(GetTopData, GetRTFOptions(), 0); }
void TCustomDVData::SetRTFOptions(uint32_t value) { DV_TELL(GetTopData, SetRTFOptions(value)); }
uint8_t TCustomDVData::GetDVFLoadFlags() { DV_ASK(GetTopData, GetDVFLoadFlags(), 0); }
void TCustomDVData::SetDVFLoadFlags(uint8_t value) { DV_TELL(GetTopData, SetDVFLoadFlags(value)); }
int TCustomDVData::GetDVFTextStylesReadMode() { DV_ASK(GetTopData, GetDVFTextStylesReadMode(), 0); }
int TCustomDVData::GetDVFParaStylesReadMode() { DV_ASK(GetTopData, GetDVFParaStylesReadMode(), 0); }
uint16_t TCustomDVData::GetStateFlags() { DV_ASK(GetTopData, GetStateFlags(), 0); }
void TCustomDVData::SetStateFlags(uint16_t value) { DV_TELL(GetTopData, SetStateFlags(value)); }
int TCustomDVData::GetMaxLength() { DV_ASK(GetOutermostData, GetMaxLength(), 0); }
int TCustomDVData::GetDoInPaletteMode() { DV_ASK(GetTopData, GetDoInPaletteMode(), 0); }
uint8_t TCustomDVData::GetBiDiMode() { DV_ASK(GetTopData, GetBiDiMode(), 0); }

// The paragraph style decides first and the document's mode fills in when the style leaves it
// unspecified or there is no style sheet. The result can still be dvbdUnspecified, so callers have
// to allow for it.
TDVBiDiMode TCustomDVData::GetParaBiDiMode(int32_t paraNo) {
    TDVStyle* style = GetDVStyle();
    TDVBiDiMode mode = style != nullptr ? style->ParaStyles().Items(paraNo).BiDiMode : TDVBiDiMode::dvbdUnspecified;
    if (mode == TDVBiDiMode::dvbdUnspecified) {
        const uint8_t doc = GetBiDiMode();
        // The document's mode arrives as a plain byte. A value above dvbdRightToLeft is not turned
        // into the enumeration, and the mode then stays unspecified.
        if (doc <= static_cast<uint8_t>(TDVBiDiMode::dvbdRightToLeft)) mode = static_cast<TDVBiDiMode>(doc);
    }
    return mode;
}

TDVBiDiMode TCustomDVData::GetItemBiDiMode(int itemNo) {
    TCustomDVItemInfo* item = GetItem(itemNo);
    TDVStyle* style = GetDVStyle();
    // Only items with a StyleNo of 0 or more index the text styles; negative numbers mark other
    // kinds of item, which go straight to the mode of their paragraph.
    if (style != nullptr && item->StyleNo >= 0) {
        const TDVBiDiMode mode = style->TextStyles().Items(item->StyleNo).BiDiMode;
        if (mode != TDVBiDiMode::dvbdUnspecified) return mode;
    }
    return GetParaBiDiMode(item->ParaNo);
}
const std::u16string* TCustomDVData::GetDelimiters() { DV_ASK(GetTopData, GetDelimiters(), nullptr); }
TDVRTFReaderProperties* TCustomDVData::GetRTFReadProperties() { DV_ASK(GetTopData, GetRTFReadProperties(), nullptr); }
void* TCustomDVData::GetControl() { DV_ASK(GetTopData, GetControl(), nullptr); }
TDVDocParameters* TCustomDVData::GetDocParameters() { DV_ASK(GetTopData, GetDocParameters(), nullptr); }
bool TCustomDVData::GetAnimationMode() { DV_ASK(GetTopData, GetAnimationMode(), false); }
bool TCustomDVData::GetOverwriteHTMLImages() { DV_ASK(GetOutermostData, GetOverwriteHTMLImages(), false); }
std::string TCustomDVData::GetNoteText() { DV_ASK(GetOutermostData, GetNoteText(), std::string()); }
bool TCustomDVData::HasOnProgress() { DV_ASK(GetOutermostData, HasOnProgress(), false); }
void TCustomDVData::DoProgress(int percent) { DV_TELL(GetOutermostData, DoProgress(percent)); }

// Climbs by recursion, one enclosing document at a time, instead of jumping to the top. A root
// reached this way gives nullptr, which is why the callers test the style sheet before using it.
TDVStyle* TCustomDVData::GetDVStyle() {
    TCustomDVData* up = GetEnclosingData();
    return up != nullptr && up != this ? up->GetDVStyle() : nullptr;
}

// With no selection to consult at this level, the range covers the whole document: for 3 items it
// runs from the start offset of item 0 to the end offset of item 2.
TDVSelectionRange TCustomDVData::ReadSelectionRange() {
    TDVSelectionRange r;
    if (ItemListCount() == 0) return r;  // an empty range
    r.StartItemNo = 0;
    r.StartOffs = ItemStartOffset(0);
    r.EndItemNo = ItemListCount() - 1;
    r.EndOffs = ItemEndOffset(r.EndItemNo);
    return r;
}

// False means that the text was not taken over, and the caller goes on with its own form of the
// item. When the result is true, the plain-text writer writes whatever text holds on return,
// without converting it.
bool TCustomDVData::DoSaveItemToFile(TDVSaveFormat format, TCustomDVItemInfo* item, std::string& text) {
    DV_ASK(GetOutermostData, DoSaveItemToFile(format, item, text), false);
}

bool TCustomDVData::DoSaveComponentToFile(platform::TDocControl* control, TDVSaveFormat format, std::string& text) {
    DV_ASK(GetOutermostData, DoSaveComponentToFile(control, format, text), false);
}

void TCustomDVData::DoControlAction(TDVControlAction action, int itemNo, TCustomDVItemInfo* item,
                                    platform::TDocControl* control) {
    DV_TELL(GetOutermostData, DoControlAction(action, itemNo, item, control));
}

// Items that hold no control, and a null item, fail the cast and are ignored. The control is
// passed as a bare pointer, so the item keeps ownership of it.
void TCustomDVData::NotifyControlAction(TDVControlAction action, int itemNo, TCustomDVItemInfo* item) {
    auto* ci = dynamic_cast<TDVControlItemInfo*>(item);
    if (ci == nullptr) return;
    GetOutermostData()->DoControlAction(action, itemNo, item, ci->Control.get());
}

uint8_t TCustomDVData::AppendRTF(platform::TStream& stream) {
    TDVRTFReaderProperties* props = GetRTFReadProperties();
    if (props == nullptr) return rtf_err_Assertion;
    const int oldCount = ItemListCount();
    const uint8_t result = props->ReadFromStream(stream, this);
    // Merging starts at the last item that was there before, so the seam between old and new
    // content is covered too. With 5 items growing to 8 the range is 4 to 7; with none before, max
    // turns -1 into 0. This runs whatever result the reader gave, so a partly read document is
    // merged as well.
    if (ItemListCount() > 0) MergeItemsInRange(std::max(oldCount - 1, 0), ItemListCount() - 1);
    return result;
}

void TCustomDVData::DoReadHyperlink(const std::string& target, const std::string& extra, TDVLoadFormat format,
                                    int32_t& styleNo, TDVTag& tag) {
    DV_TELL(GetOutermostData, DoReadHyperlink(target, extra, format, styleNo, tag));
}

// The graphic passes to the caller through the unique_ptr. A null result means that no picture was
// supplied, which callers must expect.
std::unique_ptr<platform::TGraphic> TCustomDVData::DoImportPicture(const std::string& location) {
    DV_ASK(GetOutermostData, DoImportPicture(location), nullptr);
}

void TCustomDVData::DoAddStyle(TCustomDVInfo* style) { DV_TELL(GetOutermostData, DoAddStyle(style)); }

std::unique_ptr<platform::TGraphic> TCustomDVData::DoDVFPictureNeeded(const std::string& name, const TDVTag& tag) {
    DV_ASK(GetOutermostData, DoDVFPictureNeeded(name, tag), nullptr);
}

std::unique_ptr<platform::TDocControl> TCustomDVData::DoDVFControlNeeded(const std::string& name,
                                                                          const TDVTag& tag) {
    DV_ASK(GetOutermostData, DoDVFControlNeeded(name, tag), nullptr);
}

platform::TCustomImageList* TCustomDVData::DoDVFImageListNeeded(int32_t tag) {
    DV_ASK(GetOutermostData, DoDVFImageListNeeded(tag), nullptr);
}

void TCustomDVData::DoHTMLSaveImage(int itemNo, const TDVHTMLSaveInfo& info, std::string& location,
                                    bool& doDefault) {
    DV_TELL(GetOutermostData, DoHTMLSaveImage(itemNo, info, location, doDefault));
}

void TCustomDVData::DoSaveImage2(const platform::TGraphic& graphic, TDVHTMLSaveInfo& info, std::string& fileName,
                                 bool& doDefault) {
    DV_TELL(GetOutermostData, DoSaveImage2(graphic, info, fileName, doDefault));
}

// The neutral value is the hint itself, so without another document to ask the caller gets its own
// text back unchanged.
std::string TCustomDVData::DoItemHint(TDVDocumentHooks* data, int itemNo, const std::string& hint) {
    DV_ASK(GetOutermostData, DoItemHint(data, itemNo, hint), hint);
}

// The list exists only at the outermost document and is made on first demand. With allowCreate
// false the result may be null, which lets callers look without leaving an empty list behind.
TDVMarkerList* TCustomDVData::GetMarkerList(bool allowCreate) {
    TCustomDVData* root = GetOutermostData();
    if (root != this) return root->GetMarkerList(allowCreate);
    if (!markerList_ && allowCreate) {
        markerList_ = std::make_unique<TDVMarkerList>();
        // The link is a bare pointer set as the list is made; numberingState_ stays the owner.
        markerList_->PrevMarkerList = numberingState_.get();
    }
    return markerList_.get();
}

TDVMarkerList* TCustomDVData::GetNumberingState() {
    TCustomDVData* root = GetOutermostData();
    if (root != this) return root->GetNumberingState();
    return numberingState_.get();
}

// Covers the numbered items inside the sub-documents of the item, not the item itself. Depth 0
// makes RegisterNumberedIn take them all out of the lists before adding them again.
void TCustomDVData::RegisterNumberedItems(int itemNo) {
    if (itemNo < 0 || itemNo >= ItemListCount()) return;
    RegisterNumberedIn(GetItem(itemNo), 0);
}

// Walks every nested sub-document and calls the unregister methods on the document that directly
// holds each item. The depth limit bounds the recursion.
void TCustomDVData::UnregisterNumberedIn(TCustomDVItemInfo* item, int depth) {
    if (depth > kMaxNesting) return;
    for (TCustomDVData* d : SubDocumentsOf(item))
        for (int i = 0; i < d->ItemListCount(); ++i) {
            TCustomDVItemInfo* inner = d->GetItem(i);
            if (auto* m = dynamic_cast<TDVMarkerItemInfo*>(inner)) d->UnregisterMarker(m);
            if (auto* q = dynamic_cast<TDVSeqItemInfo*>(inner)) d->UnregisterSeqItem(q);
            d->UnregisterNumberedIn(inner, depth + 1);
        }
}

namespace {

// Gathers the markers without changing any list. Each marker is added before those nested within
// its item, so the vector follows document order.
void CollectMarkersIn(TCustomDVItemInfo* item, std::vector<TDVMarkerItemInfo*>& markers, int depth) {
    if (depth > kMaxNesting) return;
    for (TCustomDVData* d : SubDocumentsOf(item))
        for (int i = 0; i < d->ItemListCount(); ++i) {
            TCustomDVItemInfo* inner = d->GetItem(i);
            if (auto* m = dynamic_cast<TDVMarkerItemInfo*>(inner)) markers.push_back(m);
            CollectMarkersIn(inner, markers, depth + 1);
        }
}

}  // namespace

void TCustomDVData::ReleaseNumberedIn(TCustomDVItemInfo* item) {
    std::vector<TDVMarkerItemInfo*> markers;
    // The markers are gathered first so that ReleaseMarkers receives them all together, while they
    // are still registered.
    CollectMarkersIn(item, markers, 0);
    ReleaseMarkers(markers);
    // The hold must stand before the sequence items leave and last to the end of the method: while
    // it lasts, UnregisterSeqItem does not destroy an emptied list, and the destructor does so
    // afterwards.
    const TDVNumberingHold hold(*this);
    UnregisterNumberedIn(item, 0);
}

void TCustomDVData::RegisterNumberedIn(TCustomDVItemInfo* item, int depth) {
    if (depth > kMaxNesting) return;
    const std::vector<TCustomDVData*> subs = SubDocumentsOf(item);
    if (subs.empty()) return;
    // Items registered while their document was elsewhere (a cell of a
    // table being built) stand at the wrong place of the list: they all
    // leave, then join again one by one, each after the one before it,
    // and are numbered once when all have joined.
    std::optional<TDVNumberingHold> hold;
    // Only the outermost call holds the list and empties it of these items; the nested calls below
    // run under that same hold. The optional lets the hold be conditional and still live until the
    // method returns.
    if (depth == 0) {
        hold.emplace(*this);
        UnregisterNumberedIn(item, 0);
    }
    for (TCustomDVData* d : subs)
        for (int i = 0; i < d->ItemListCount(); ++i) {
            TCustomDVItemInfo* inner = d->GetItem(i);
            if (auto* m = dynamic_cast<TDVMarkerItemInfo*>(inner)) d->RegisterMarker(i, m);
            if (auto* q = dynamic_cast<TDVSeqItemInfo*>(inner)) d->RegisterSeqItem(i, q);
            // The contents join after the item that holds them, the same order that LastSeqItemIn
            // and FindPreviousSeqItem assume when they look for a predecessor.
            d->RegisterNumberedIn(inner, depth + 1);
        }
}

TDVSeqList* TCustomDVData::GetSeqList(bool allowCreate) {
    TCustomDVData* root = GetOutermostData();
    if (root != this) return root->GetSeqList(allowCreate);
    if (!seqList_ && allowCreate) seqList_ = std::make_unique<TDVSeqList>();
    return seqList_.get();
}

// Only the outermost document owns the list, so the call is passed up to it. Pointers obtained
// from GetSeqList are dangling after the reset.
void TCustomDVData::DestroySeqList() {
    TCustomDVData* root = GetOutermostData();
    if (root != this) {
        root->DestroySeqList();
        return;
    }
    seqList_.reset();
}

TDVSeqItemInfo* TCustomDVData::LastSeqItemIn(TCustomDVData* data, int beforeItemNo, int depth) {
    if (data == nullptr || depth > kMaxNesting) return nullptr;
    // beforeItemNo is exclusive and may exceed the count: 5 in a document of 3 items starts at
    // item 2, while 0 gives -1 and the loop does not run.
    for (int i = std::min(beforeItemNo, data->ItemListCount()) - 1; i >= 0; --i) {
        TCustomDVItemInfo* item = data->GetItem(i);
        // The sub-documents of an item come after the item itself.
        const std::vector<TCustomDVData*> subs = SubDocumentsOf(item);
        for (auto it = subs.rbegin(); it != subs.rend(); ++it)
            if (TDVSeqItemInfo* s = LastSeqItemIn(*it, (*it)->ItemListCount(), depth + 1)) return s;
        // An item not yet in a list has no place there to insert after, so it is passed over and
        // the search goes on backwards.
        if (auto* s = dynamic_cast<TDVSeqItemInfo*>(item); s != nullptr && s->RegisteredList() != nullptr) return s;
    }
    return nullptr;
}

TDVSeqItemInfo* TCustomDVData::FindPreviousSeqItem(int itemNo, int depth) {
    // The search goes backwards through the document and then outwards. For item 4 of a cell held
    // by item 7 of its parent, it tries items 3 to 0 of the cell, then the earlier cells, then
    // item 7 itself, then the parent's items 6 to 0, and so on up.
    if (TDVSeqItemInfo* s = LastSeqItemIn(this, itemNo, depth)) return s;
    TCustomDVData* parent = nullptr;
    int parentItem = -1;
    GetParentItemPosition(parent, parentItem);
    if (parent == nullptr || parent == this || depth > kMaxNesting) return nullptr;
    // The cells before this one come before it.
    if (TDVSeqItemInfo* s = FindInEarlierSiblings<TDVSeqItemInfo>(
            parent, parentItem, this,
            [&](TCustomDVData* sibling) { return LastSeqItemIn(sibling, sibling->ItemListCount(), depth + 1); }))
        return s;
    // The item holding this document comes before what it holds.
    if (parentItem >= 0 && parentItem < parent->ItemListCount())
        if (auto* s = dynamic_cast<TDVSeqItemInfo*>(parent->GetItem(parentItem));
            s != nullptr && s->RegisteredList() != nullptr)
            return s;
    // parentItem is an exclusive bound, so the holding item, already tested above, is not looked
    // at twice. The growing depth ends the climb.
    return parent->FindPreviousSeqItem(parentItem, depth + 1);
}

void TCustomDVData::RegisterSeqItem(int itemNo, TDVSeqItemInfo* item) {
    TDVSeqList* list = GetSeqList(true);
    // An item already in this list is left where it is, so registering twice does no harm. To move
    // an item, unregister it first, as RegisterNumberedIn does.
    if (list == nullptr || item->RegisteredList() == list) return;
    list->InsertAndRenumber(item, FindPreviousSeqItem(itemNo, 0));
}

void TCustomDVData::UnregisterSeqItem(TDVSeqItemInfo* item) {
    // The list comes from the item, not from GetSeqList, because the item may have joined while
    // its document had another outermost document. For the same reason the list is destroyed below
    // only if it is the one this document now reaches.
    TDVSeqList* list = item->RegisteredList();
    if (list == nullptr) return;
    // The document that keeps the list, being cleared, takes every item with
    // it: nothing is left to number again.
    if ((Flags & dvdfClearing) != 0 && list == seqList_.get()) list->Remove(item);
    else list->RemoveAndRenumber(item);
    // A held list goes (when emptied) as its hold ends.
    if (!list->Held() && list->Count() == 0 && list == GetSeqList(false)) DestroySeqList();
}

// Asking with false avoids making a list merely to hold it. If there is none yet, list_ is null
// and the hold does nothing at either end.
TDVNumberingHold::TDVNumberingHold(TCustomDVData& data) : data_(data), list_(data.GetSeqList(false)) {
    if (list_ != nullptr) list_->Hold();
}

TDVNumberingHold::~TDVNumberingHold() {
    // A held list is not destroyed: it is still the document's.
    if (list_ == nullptr) return;
    list_->Release();
    // Held is tested after Release because holds can overlap: while another one remains the list
    // stays, and the last to end destroys it if it is empty.
    if (!list_->Held() && list_->Count() == 0 && list_ == data_.GetSeqList(false)) data_.DestroySeqList();
}

// Drops the outermost document's list but leaves numberingState_ alone; a later
// GetMarkerList(true) makes a new list linked to that state again.
void TCustomDVData::DestroyMarkerList() {
    TCustomDVData* root = GetOutermostData();
    if (root != this) {
        root->DestroyMarkerList();
        return;
    }
    markerList_.reset();
}

#undef DV_ASK
#undef DV_TELL

}  // namespace richtext
