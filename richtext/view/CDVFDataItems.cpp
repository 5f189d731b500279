// Item services of a laid-out document: the hyperlink areas, positions of
// items in the document, the item that captured the mouse, keyboard focus
// inside items, scrolling a rectangle into view, the protection tests that
// decide whether text may be inserted, and the defaults of the event hooks.
#include <cstdint>

#include "platform/ui/Dialogs.h"
#include "richtext/model/DVBack.h"
#include "richtext/view/CDVFData.h"

namespace richtext {

namespace {

// The formatted data an event is asked of, or nullptr when that is this one.
TCustomDVFormattedData* FormattedOther(TCustomDVFormattedData* self, TCustomDVData* other) {
    if (other == nullptr || other == self) return nullptr;
    return dynamic_cast<TCustomDVFormattedData*>(other);
}

// An item that holds documents of its own (a table's cells) may have focus
// targets inside it: the focus search does not step over it at once.
bool HoldsFocusTargets(TCustomDVItemInfo* item) {
    void* pos = nullptr;
    return item->GetSubData(pos, 0) != nullptr;
}

// Resolves a text style number given to an item (dvsDefStyle: the
// paragraph's default style); -1 when the sheet has no such style.
int32_t ValidTextStyle(TDVStyle& style, int32_t styleNo, int32_t paraNo) {
    if (styleNo == dvsDefStyle) {
        if (paraNo < 0 || paraNo >= style.ParaStyles().Count()) return 0;
        const int32_t def = style.ParaStyles().Items(paraNo).DefStyleNo;
        styleNo = def < 0 ? 0 : def;
    }
    if (styleNo < 0 || styleNo >= style.TextStyles().Count()) return -1;
    return styleNo;
}

}  // namespace

// --- Hyperlink areas ---

void TCustomDVFormattedData::BuildJumpList(int& jumpCount, TDVJumpList* list) {
    if (list == nullptr) {
        Jumps.clear();
        list = &Jumps;
    }
    TDVStyle* style = GetDVStyle();
    int counter = 0;
    const TCustomDVItemInfo* previous = nullptr;
    // The same rectangles as the layout records: in the coordinates of the
    // outermost document, less the vertical alignment shift.
    // Found only when a link needs it: the origin of a cell searches its
    // table among the holding document's items.
    int ox = 0, oy = 0, vshift = 0;
    bool originKnown = false;
    for (int i = 0; i < DrawLines.Count(); ++i) {
        const TDVDrawLineInfo* di = DrawLines.Items(i);
        if (di == nullptr || di->ItemNo < 0 || di->ItemNo >= ItemListCount()) continue;
        TCustomDVItemInfo* item = GetItem(di->ItemNo);
        const bool isJump = style != nullptr && item->GetStyledBoolProperty(2, *style);
        if (isJump && item->StyleNo >= 0 && ItemLength(di->ItemNo) == 0) {
            // An empty link has nothing to click: no area, no number (as laid out).
            item->JumpID = -3;
        } else if (isJump) {
            if (!originKnown) {
                GetOrigin(ox, oy);
                vshift = GetVAlignShift();
                originKnown = true;
            }
            auto j = std::make_unique<TDVJumpInfo>();
            j->DVData = this;
            j->Left = SatCoord(int64_t{di->Left} + ox);
            j->Top = SatCoord(int64_t{di->Top} + oy - vshift);
            j->Width = di->Width;
            j->Height = di->Height;
            j->Id = SatCoord(int64_t{jumpCount} + counter - (item == previous ? 1 : 0));
            j->DrawItemNo = i;
            if (item->StyleNo >= 0) {
                const int32_t ts = ValidTextStyle(*style, item->StyleNo, item->ParaNo);
                j->Cursor = ts >= 0 ? style->TextStyles().Items(ts).JumpCursor : style->JumpCursor;
            } else {
                j->Cursor = item->GetHypertextCursor(*style);
            }
            item->JumpID = j->Id;
            list->push_back(std::move(j));
            if (item != previous) {
                ++counter;
                previous = item;
            }
        } else if (item->StyleNo < 0) {
            // Jumps of documents inside the item (a table's cells).
            const int next = item->BuildJumps(di->Left, di->Top, SatCoord(int64_t{jumpCount} + counter));
            counter = SatCoord(int64_t{next} - jumpCount);
        }
    }
    jumpCount = SatCoord(int64_t{jumpCount} + counter);
    JumpCount = jumpCount;
}

// --- Item positions and the captured item ---

bool TCustomDVFormattedData::ItemDocumentPosition(int itemNo, int& left, int& top) {
    const int d = ItemToFirstDrawItem(itemNo);
    if (d < 0) {
        left = top = 0;
        return false;
    }
    left = DrawLines.Items(d)->Left;
    top = DrawLines.Items(d)->Top;
    return true;
}

bool TCustomDVFormattedData::ToItemCoords(int itemNo, int& x, int& y) {
    int left = 0, top = 0;
    if (!ItemDocumentPosition(itemNo, left, top)) return false;
    x = SatCoord(int64_t{x} - left);
    y = SatCoord(int64_t{y} - top);
    return true;
}

int TCustomDVFormattedData::CapturedItemDrawItem() {
    if (CapturedItem == nullptr) return -1;
    const int d = CapturedDrawItemNo;
    if (d >= 0 && d < DrawLines.Count() && DrawLines.Items(d) != nullptr) {
        const int itemNo = DrawLines.Items(d)->ItemNo;
        if (itemNo >= 0 && itemNo < ItemListCount() && GetItem(itemNo) == CapturedItem &&
            ItemToFirstDrawItem(itemNo) == d)
            return d;
    }
    // The layout changed since: look the item up again.
    CapturedDrawItemNo = ItemToFirstDrawItem(IndexOfItem(CapturedItem));
    return CapturedDrawItemNo;
}

bool TCustomDVFormattedData::SetCapturedItem(TCustomDVItemInfo* item, int& left, int& top) {
    left = top = 0;
    if (item == nullptr) return false;
    if (item != CapturedItem) {
        CapturedItem = item;
        CapturedDrawItemNo = -1;
    }
    const int d = CapturedItemDrawItem();
    if (d < 0) {
        // Not laid out in this document: nothing to hand the mouse to.
        CapturedItem = nullptr;
        CapturedDrawItemNo = -1;
        return false;
    }
    DrawItemUnderMouse = d;
    left = DrawLines.Items(d)->Left;
    top = DrawLines.Items(d)->Top;
    return true;
}

void TCustomDVFormattedData::ReleaseCapturedItem(TCustomDVItemInfo* item) {
    if (item != nullptr && item == CapturedItem) {
        CapturedItem = nullptr;
        CapturedDrawItemNo = -1;
    }
}

// --- Keyboard focus inside items ---

int TCustomDVFormattedData::FindFocusableItem(int startItemNo, bool forward, TCustomDVFormattedData*& data) {
    data = nullptr;
    const int n = ItemListCount();
    if (FocusedItemNo < -1 || FocusedItemNo >= n) FocusedItemNo = -1;
    if (startItemNo < -1 || startItemNo >= n) startItemNo = -1;
    TDVStyle* style = GetDVStyle();
    auto focusable = [&](int i) {
        TCustomDVItemInfo* item = GetItem(i);
        if (style != nullptr && item->GetStyledBoolProperty(3, *style)) return true;
        return item->MoveFocus(forward);
    };
    // Only a real start item is asked whether focus targets lie inside it;
    // it is the result again only for a further place inside, never for
    // itself, or the search would not move past a focusable holder.
    const bool stay = startItemNo >= 0 && HoldsFocusTargets(GetItem(startItemNo));
    if (stay && GetItem(startItemNo)->MoveFocus(forward)) {
        data = this;
        return startItemNo;
    }
    const int from = !forward && startItemNo < 0 ? n : startItemNo;
    const int dir = forward ? 1 : -1;
    for (int i = from + dir; i >= 0 && i < n; i += dir)
        if (focusable(i)) {
            data = this;
            return i;
        }
    return -1;
}

void TCustomDVFormattedData::ClearFocusInSubItem() {
    if (FocusedItemNo < -1 || FocusedItemNo >= ItemListCount()) FocusedItemNo = -1;
    if (FocusedItemNo >= 0) GetItem(FocusedItemNo)->ClearInnerFocus();
}

// --- Scrolling a rectangle into view ---

void TCustomDVFormattedData::ShowRectangle(int x, int y, int width, int height) {
    const int64_t w = GetAreaWidth(), h = GetAreaHeight(), step = GetVSmallStep();
    const int64_t hoff = GetHorzScrollOffset();
    if (x < hoff || int64_t{x} + width > hoff + w) ScrollToX(SatCoord(int64_t{x} - w / 4));
    const int64_t voff = GetVertScrollOffset();
    const int64_t bottom = int64_t{y} + height;
    // Taller than what is left between one step at the top and two at the
    // bottom: the view stays where it is.
    if (bottom > voff + h - 2 * step && y < voff + step) return;
    if (bottom > voff + h) ScrollToY(SatCoord(bottom - h + step));
    else if (y < voff) ScrollToY(y);
}

// --- Partial selection and the item edited in place ---

void TCustomDVFormattedData::UnselectPartialItem(TCustomDVItemInfo* newItem) {
    if (PartialSelectedItem != nullptr && PartialSelectedItem != newItem) {
        TCustomDVItemInfo* item = PartialSelectedItem;
        PartialSelectedItem = nullptr;
        item->ClearInnerSelection();
    }
    if (ChosenItem != nullptr && ChosenItem != newItem && !IsControlDestroying()) ReleaseChosenData();
}

void TCustomDVFormattedData::SetPartialSelectedItem(TCustomDVItemInfo* item) {
    if (item == PartialSelectedItem) return;
    Deselect(item, true);
    PartialSelectedItem = item;
    DoSelect();
}

void TCustomDVFormattedData::ReleaseChosenData() { SetState(dvfsChosenReleased); }

// --- Protection ---

bool TCustomDVFormattedData::ParaHasOption(int paraNo, TDVParaOption option) {
    const int o = static_cast<int>(option);
    if (o < 0 || o > 7) return false;
    TDVStyle* style = GetDVStyle();
    if (style == nullptr || paraNo < 0 || paraNo >= style->ParaStyles().Count()) return false;
    return (style->ParaStyles().Items(paraNo).Options >> o) & 1u;
}

bool TCustomDVFormattedData::IsItemParaReadOnly(int itemNo) {
    if (itemNo < 0 || itemNo >= ItemListCount()) return false;
    return ParaHasOption(GetItem(itemNo)->ParaNo, TDVParaOption::dvpaoReadOnly);
}

bool TCustomDVFormattedData::ItemHasProtection(int itemNo, TDVProtectOption option) {
    const int o = static_cast<int>(option);
    if (o < 0 || o >= 16) return false;
    if (itemNo < 0 || itemNo >= ItemListCount()) return false;
    TCustomDVItemInfo* item = GetItem(itemNo);
    if (option == TDVProtectOption::dvprDeleteProtect && item->StyleNo < 0) {
        if (auto* nt = dynamic_cast<TDVNonTextItemInfo*>(item); nt != nullptr && nt->Unremovable) return true;
    }
    TDVStyle* style = GetDVStyle();
    if (style == nullptr) return false;
    const int32_t given = item->StyleNo >= 0 ? item->StyleNo : item->GetAssociatedTextStyleNo();
    const int32_t ts = ValidTextStyle(*style, given, item->ParaNo);
    if (ts < 0) return false;
    return (style->TextStyles().Items(ts).Protection >> o) & 1u;
}

bool TCustomDVFormattedData::IsInsertionBlockedAfter(int itemNo, bool silent) {
    using P = TDVProtectOption;
    const int n = ItemListCount();
    // An empty document has no neighbour to stick to.
    if (n == 0 || itemNo < -1 || itemNo >= n) return false;
    bool blocked;
    if (itemNo == -1) {
        blocked = ItemHasProtection(0, P::dvprStickToTop);
    } else if (itemNo == n - 1) {
        blocked = ItemHasProtection(itemNo, P::dvprStickToBottom);
    } else {
        auto both = [&](P o) { return ItemHasProtection(itemNo, o) && ItemHasProtection(itemNo + 1, o); };
        blocked = both(P::dvprSticking) || both(P::dvprSticking2) || both(P::dvprSticking3);
    }
    if (blocked && !silent) Beep();
    return blocked;
}

bool TCustomDVFormattedData::CanInsertAt(int itemNo, int offset) {
    const int n = ItemListCount();
    if (n == 0) return true;
    if (itemNo < 0 || itemNo >= n) return false;
    if (IsItemParaReadOnly(itemNo)) return false;
    if (offset <= ItemStartOffset(itemNo)) return !IsInsertionBlockedAfter(itemNo - 1, true);
    if (offset < ItemEndOffset(itemNo)) return !ItemHasProtection(itemNo, TDVProtectOption::dvprModifyProtect);
    return !IsInsertionBlockedAfter(itemNo, true);
}

void TCustomDVFormattedData::Beep() {
    TDVStyle* style = GetDVStyle();
    if (style != nullptr && style->UseSound) platform::Beep();
}

// --- Background ---

void TCustomDVFormattedData::UpdateBackgroundPalette(TDVBackground* background) {
    SetState(dvfsBackPaletteUpdate);
    struct Reset {
        TCustomDVFormattedData* d;
        ~Reset() { d->ClearState(dvfsBackPaletteUpdate); }
    } reset{this};
    // Displays here are true-colour: the picture needs no copy adapted to a
    // palette, so there is nothing to prepare beyond the flag's bracket.
    (void)background;
}

// --- Event hook defaults ---

bool TCustomDVFormattedData::HasOnDVRightClick() {
    auto* o = FormattedOther(this, GetOutermostData());
    return o != nullptr && o->HasOnDVRightClick();
}

void TCustomDVFormattedData::DoDVRightClick(const std::string& clickedWord, int styleNo, int x, int y) {
    if (auto* o = FormattedOther(this, GetOutermostData())) o->DoDVRightClick(clickedWord, styleNo, x, y);
}

bool TCustomDVFormattedData::HasOnDVDblClick() {
    auto* o = FormattedOther(this, GetOutermostData());
    return o != nullptr && o->HasOnDVDblClick();
}

void TCustomDVFormattedData::DoDVDblClick(const std::string& clickedWord, int styleNo) {
    if (auto* o = FormattedOther(this, GetOutermostData())) o->DoDVDblClick(clickedWord, styleNo);
}

void TCustomDVFormattedData::DoSelect() {
    if (auto* o = FormattedOther(this, GetOutermostData())) o->DoSelect();
}

TCPEventKind TCustomDVFormattedData::GetCPEventKind() {
    auto* o = FormattedOther(this, GetOutermostData());
    return o != nullptr ? o->GetCPEventKind() : TCPEventKind::cpeNone;
}

bool TCustomDVFormattedData::CanStartDrag() {
    auto* o = FormattedOther(this, GetOutermostData());
    return o != nullptr && o->CanStartDrag();
}

bool TCustomDVFormattedData::IsDragging() {
    auto* o = FormattedOther(this, GetOutermostData());
    return o != nullptr && o->IsDragging();
}

void TCustomDVFormattedData::DoCopy() {
    if (auto* o = FormattedOther(this, GetTopData())) o->DoCopy();
}

bool TCustomDVFormattedData::HasOnCopy() {
    auto* o = FormattedOther(this, GetTopData());
    return o != nullptr && o->HasOnCopy();
}

}  // namespace richtext
