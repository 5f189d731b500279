/*
 * Keeps the state of a laid-out document consistent as its layout, selection and items are
 * dropped, and tests offsets against the anchor of a mouse selection. Requests that need a canvas
 * or a root view climb to the top or outermost data, where a host's override answers; without one
 * the defaults give null, false or nothing. Clear runs the teardown in order: page breaks,
 * selection, draw lines, then the items themselves. Raw pointers to items are reset before the
 * item goes, since nothing here owns what they point to.
 */
#include "richtext/view/CDVFData.h"

#include "richtext/view/DVFontCache.h"

namespace richtext {

// --- Selecting info ---

void TDVSelectingInfo::InitE(uint8_t mode) {
    // The anchor's current values are copied aside first, so that later tests can still compare
    // with them after the live ones move. Only mode 3 carries over to AnchorMode; mode 2, for
    // example, gives AnchorMode 0.
    SvDrawItemSOffs = DrawItemSOffs;
    SvDrawItemSWordOffs1 = DrawItemSWordOffs1;
    SvDrawItemSWordOffs2 = DrawItemSWordOffs2;
    SvDrawItemSNo = DrawItemSNo;
    Mode = mode;
    AnchorMode = mode == 3 ? 3 : 0;
}

// Both ends count as on the anchor. With draw item 4 and word offsets 3 to 7, (4, 7) is on it, (4,
// 8) is after it and (3, 50) is before it, so with ordered offsets exactly one of the three tests
// holds.
bool TDVSelectingInfo::IsOnAnchor(int drawItemNo, int offs) const {
    return drawItemNo == DrawItemSNo && offs >= DrawItemSWordOffs1 && offs <= DrawItemSWordOffs2;
}

bool TDVSelectingInfo::IsAfterAnchor(int drawItemNo, int offs) const {
    return drawItemNo > DrawItemSNo || (drawItemNo == DrawItemSNo && offs > DrawItemSWordOffs2);
}

bool TDVSelectingInfo::IsBeforeAnchor(int drawItemNo, int offs) const {
    return drawItemNo < DrawItemSNo || (drawItemNo == DrawItemSNo && offs < DrawItemSWordOffs1);
}

// Compares offsets alone; the draw item number plays no part.
bool TDVSelectingInfo::IsSavedRange(int a, int b) const {
    return a == SvDrawItemSWordOffs1 && b == SvDrawItemSWordOffs2;
}

bool TDVSelectingInfo::IsOutsideSavedOffs(int drawItemNo, int offs) const {
    return (IsBeforeAnchor(drawItemNo, offs) && offs > SvDrawItemSOffs) ||
           (IsAfterAnchor(drawItemNo, offs) && offs < SvDrawItemSOffs);
}

// --- Life cycle ---

TCustomDVFormattedData::TCustomDVFormattedData() = default;

// The members are cleared directly and not through ClearDrawLines, which asks for the top and
// bottom margins: those are pure virtual in this class, and the host's overrides are already gone
// when this destructor runs.
TCustomDVFormattedData::~TCustomDVFormattedData() {
    // Only what this class owns: the draw items and jump areas go with their
    // members; nothing of a host is reached from here.
    DrawLines.Clear();
    Jumps.clear();
}

// Climbs until a data is its own top, which hands back the canvas it was given; null therefore
// stays null.
platform::TCanvas* TCustomDVFormattedData::GetFormatCanvasFor(platform::TCanvas* canvas) {
    TCustomDVData* top = GetTopData();
    if (top != this) {
        if (auto* f = dynamic_cast<TCustomDVFormattedData*>(top)) return f->GetFormatCanvasFor(canvas);
    }
    return canvas;
}

platform::TCanvas* TCustomDVFormattedData::GetCanvas() {
    TCustomDVData* top = GetTopData();
    if (top != this) {
        if (auto* f = dynamic_cast<TCustomDVFormattedData*>(top)) return f->GetCanvas();
    }
    return nullptr;
}

platform::TCanvas* TCustomDVFormattedData::GetFormatCanvas() { return GetFormatCanvasFor(GetCanvas()); }

void TCustomDVFormattedData::FillResolutionInfo(platform::TCanvas* canvas, TDVResolutionInfo& r) {
    if (canvas != nullptr) GetResolutionInfo(r, *canvas);
    else r = TDVResolutionInfo{};
}

// A root data stops here at once; any other passes the request outwards, and the call ends quietly
// when the outermost data is this one.
void TCustomDVFormattedData::ApplyPendingSpellingRestart() {
    if (GetStateFlags() & dvstRoot) return;
    TCustomDVData* outer = GetOutermostData();
    if (outer != this) {
        if (auto* f = dynamic_cast<TCustomDVFormattedData*>(outer)) f->ApplyPendingSpellingRestart();
    }
}

void TCustomDVFormattedData::ResetAnimators() {
    TCustomDVData* outer = GetOutermostData();
    if (outer != this) {
        if (auto* f = dynamic_cast<TCustomDVFormattedData*>(outer)) f->ResetAnimators();
    }
}

bool TCustomDVFormattedData::InsertAnimator(TDVAnimator* animator) {
    TCustomDVData* outer = GetOutermostData();
    if (outer == this) return false;
    auto* f = dynamic_cast<TCustomDVFormattedData*>(outer);
    return f != nullptr && f->InsertAnimator(animator);
}

void TCustomDVFormattedData::LiveSpellingRestartAt(TCustomDVData* data, int itemNo) {
    TCustomDVData* outer = GetOutermostData();
    if (outer == this) return;
    if (auto* f = dynamic_cast<TCustomDVFormattedData*>(outer)) f->LiveSpellingRestartAt(data, itemNo);
}

void TCustomDVFormattedData::ReleaseFontInfoCache(TDVFontInfoCache*& cache) {
    // The base makes no caches; a host that does frees its own.
    if (cache != nullptr && cache->Owner == this) cache = nullptr;
}

TDVFontInfoCache* TCustomDVFormattedData::GetFontInfoCache(platform::TCanvas* canvas, TCustomDVFormattedData* data) {
    TCustomDVData* outer = GetOutermostData();
    if (outer != this) {
        if (auto* f = dynamic_cast<TCustomDVFormattedData*>(outer)) return f->GetFontInfoCache(canvas, data);
    }
    return nullptr;
}

// Resets the hover and press marks in the data that captured the mouse as well as here, because
// the two can be different documents. The -1 passed to DoDVMouseMove stands for no jump.
void TCustomDVFormattedData::ClearJumps() {
    Jumps.clear();
    // The jump bookkeeping.
    if (CaptureMouseData != nullptr) {
        CaptureMouseData->ClearState(dvfsJumpHovered);
        CaptureMouseData->HoveredJump = -1;
        CaptureMouseData->PressedJump = -1;
        DoDVMouseMove(-1);
    }
    ClearState(dvfsJumpHovered);
    HoveredJump = -1;
    PressedJump = -1;
    CaptureMouseData = nullptr;
}

void TCustomDVFormattedData::ClearDrawLines() {
    DrawLines.Clear();
    DropParaWidths();
    ClearJumps();
    JumpCount = 0;
    CurrentItem = nullptr;
    // The item holding the mouse is told that it lost it.
    if (TCustomDVItemInfo* captured = CapturedItem) {
        // The capture is forgotten before the item is told, so a call coming back from
        // MouseCaptureLost finds no captured item.
        CapturedItem = nullptr;
        CapturedDrawItemNo = -1;
        captured->MouseCaptureLost();
    }
    DrawItemUnderMouse = -1;
    CaptureMouseData = nullptr;
    ClearState(dvfsMouseSelecting);
    ClearState(dvfsLineSelection);
    ClearState(dvfsJumpHovered);
    PressedDrawItem = -1;
    SelectingInfo.reset();
    LastFormattedItemNo = -1;
    // An empty layout is as high as its margins: 5 above and 8 below give 13. The sum runs in 64
    // bits and is then bounded.
    DocumentHeight = SatCoord(int64_t{GetTopMargin()} + GetBottomMargin());
}

bool TCustomDVFormattedData::ClearSoftPageBreaks() {
    if (HasState(dvfsKeepSoftPageBreaks)) return false;
    // Items hold soft page breaks only as parts of the document's own
    // pagination: without that there is nothing to clear, and an edit does
    // not walk the whole document.
    if (SoftPageBreaks == nullptr) return false;
    SoftPageBreaks.reset();
    for (int i = 0; i < ItemListCount(); ++i) GetItem(i)->ClearSoftPageBreaks();
    return true;
}

// The state bit makes a call that arrives while another is running return at once, and the local
// Reset object clears it on every way out, exceptions included. redraw decides only whether
// DoSelect is called.
void TCustomDVFormattedData::Deselect(TCustomDVItemInfo* newPartialSelectedItem, bool redraw) {
    if (HasState(dvfsDeselecting)) return;
    SetState(dvfsDeselecting);
    struct Reset {
        TCustomDVFormattedData* d;
        ~Reset() { d->ClearState(dvfsDeselecting); }
    } reset{this};
    ClearState(dvfsMouseSelecting);
    ClearState(dvfsLineSelection);
    FirstDrawItemNo = LastDrawItemNo = -1;
    FirstDrawItemOffs = LastDrawItemOffs = 0;
    if (FocusedItemNo >= 0 && FocusedItemNo < ItemListCount()) GetItem(FocusedItemNo)->ClearInnerFocus();
    FocusedItemNo = -1;
    UnselectPartialItem(newPartialSelectedItem);
    if (redraw) DoSelect();
}

void TCustomDVFormattedData::Clear() {
    // A nested Clear leaves the bit set, so that only the outermost call ends the clearing state.
    const bool wasClearing = HasState(dvfsClearing);
    SetState(dvfsClearing);
    struct Reset {
        TCustomDVFormattedData* d;
        bool was;
        ~Reset() {
            if (!was) d->ClearState(dvfsClearing);
        }
    } reset{this, wasClearing};
    ClearSoftPageBreaks();
    // Must come before the items are freed, since it still reaches the focused item through the
    // list.
    Deselect(nullptr, true);
    ClearDrawLines();
    // The checkpoints go with the items; a new layout alone reports none again.
    LastReportedCheckpoint = nullptr;
    TCustomDVData::Clear();
}

// The capture is released while the item is still alive; the base takes ownership only after every
// pointer checked here has let go of it.
void TCustomDVFormattedData::FreeItem(std::unique_ptr<TCustomDVItemInfo> item) {
    if (item && item.get() == CapturedItem) ReleaseCapturedItem(item.get());
    if (item && item.get() == ChosenItem) ChosenItem = nullptr;
    if (item && item.get() == CurrentItem) CurrentItem = nullptr;
    if (item && item.get() == PartialSelectedItem) PartialSelectedItem = nullptr;
    TCustomDVData::FreeItem(std::move(item));
}

int TCustomDVFormattedData::DrawItemStartOffset(int drawItemNo) const {
    return GetItem(DrawLines.Items(drawItemNo)->ItemNo)->StyleNo >= 0 ? 1 : 0;
}

// Text offsets are caret positions from 1, so a piece of 5 characters runs from 1 to 6; a non-text
// item has just 0 before it and 1 after it. The draw item number must be valid, as it is not
// checked here.
int TCustomDVFormattedData::DrawItemEndOffset(int drawItemNo) const {
    const TDVDrawLineInfo* d = DrawLines.Items(drawItemNo);
    return GetItem(d->ItemNo)->StyleNo >= 0 ? d->Length + 1 : 1;
}

void TCustomDVFormattedData::SelectAll() {
    // Items without draw items (not formatted yet) give nothing to select.
    if (ItemListCount() == 0 || DrawLines.Count() == 0) return;
    ApplyPendingSpellingRestart();
    DestroyChildEditor();
    // Drops an item selected partly before the bounds of the whole document are stored, so the two
    // kinds of selection do not stand together.
    UnselectPartialItem(nullptr);
    FirstDrawItemNo = 0;
    FirstDrawItemOffs = DrawItemStartOffset(0);
    LastDrawItemNo = DrawLines.Count() - 1;
    LastDrawItemOffs = DrawItemEndOffset(LastDrawItemNo);
    AfterSelectionChange(false);
    DoSelect();
}

}  // namespace richtext
