/*
 * Plays picture items whose bitmap holds several frames. The factory decides whether an item is
 * animated, makes or reuses its animator and offers it to the formatted data; the item keeps
 * ownership through its Animator pointer. The list steps the plain pointers it holds: Step takes
 * off the period that passed, advances the animators that are due and leaves the shortest
 * remaining wait in NextInterval. An animator's List pointer and the list's items_ and index_ have
 * to change together.
 */
#include "richtext/view/DVAnimate.h"

#include <algorithm>

#include "platform/gfx/Graphics.h"
#include "richtext/view/CDVFData.h"
#include "richtext/view/DocView.h"

namespace richtext {

// ---------------------------------------------------------------------------
// The list

TDVAnimatorList::~TDVAnimatorList() { Clear(); }

// Null and a full list are refused before the animator is touched, so a refused one stays in the
// list it was in. Leaving another list first keeps List naming the one list that holds the
// animator.
bool TDVAnimatorList::Add(TDVAnimator* animator) {
    if (animator == nullptr) return false;
    if (Contains(animator)) return true;
    if (Count() >= kMaxAnimators) return false;
    if (animator->List != nullptr && animator->List != this) animator->List->DetachAnimator(animator);
    animator->ResetNoDraw();
    NextInterval = std::min(NextInterval, animator->Interval);
    index_[animator] = items_.size();
    items_.push_back(animator);
    animator->List = this;
    return true;
}

// Removes without a search by moving the last animator into the gap, so the order of items_ is not
// kept. Removing A from A, B, C leaves C, B, and the index of C becomes 0. An animator that is not
// held is ignored.
void TDVAnimatorList::DetachAnimator(TDVAnimator* animator) {
    auto it = index_.find(animator);
    if (it == index_.end()) return;
    const size_t i = it->second;
    index_.erase(it);
    if (i + 1 != items_.size()) {
        items_[i] = items_.back();
        index_[items_[i]] = i;
    }
    items_.pop_back();
    animator->List = nullptr;
    if (items_.empty()) TimerActive = false;
}

namespace {

// Repaints the picture of an animator when its draw item shows in the view.
void RepaintIfVisible(TCustomDocView* view, TDVAnimator& a) {
    if (view == nullptr || a.Item == nullptr) return;
    auto* data = dynamic_cast<TCustomDVFormattedData*>(a.Data);
    if (data == nullptr) return;
    if (data != &view->DVData()) {
        // A picture inside a table cell: the view repaints as a whole.
        view->Invalidate();
        return;
    }
    // The item is reached through the animator, not the item list: the
    // list's pending shift of draw item numbers (left by a partial layout
    // above the picture) is written into the items first.
    data->Items().FoldDrawItemNos();
    // A number outside the draw lines means the present layout has nothing to repaint for this
    // item.
    const int d = a.Item->DrawItemNo;
    if (d < 0 || d >= data->DrawLines.Count()) return;
    const TDVDrawLineInfo* di = data->DrawLines.Items(d);
    const int64_t top = int64_t{di->Top} - data->GetVertScrollOffset() + view->DVData().GetVAlignShift();
    const int64_t bottom = top + di->Height;
    if (top < view->ClientHeight() && bottom > 0) data->InvalidateDrawItem(d, 0);
}

}  // namespace

// Rebuilds NextInterval from the animators still held. With a period of 100 ms and animators at
// 100 and 250 ms left, the first changes its frame and starts a full interval again, the second
// goes down to 150.
void TDVAnimatorList::Step(TCustomDocView* view) {
    const int64_t elapsed = CurrentInterval;
    NextInterval = kNoInterval;
    // A repaint may free nothing, but work on a copy all the same.
    const std::vector<TDVAnimator*> animators = items_;
    for (TDVAnimator* a : animators) {
        // An animator may have left the list since the copy was made; its pointer is then looked
        // up but not followed.
        if (!Contains(a)) continue;
        // The subtraction stops at INT64_MIN instead of overflowing.
        a->Interval = a->Interval > INT64_MIN + elapsed ? a->Interval - elapsed : INT64_MIN;
        if (a->Interval <= 0) {
            a->ChangeFrame();
            RepaintIfVisible(view, *a);
        }
        NextInterval = std::min(NextInterval, std::max<int64_t>(a->Interval, 1));
    }
}

void TDVAnimatorList::ResetAll() {
    NextInterval = kNoInterval;
    for (TDVAnimator* a : items_) {
        a->ResetNoDraw();
        NextInterval = std::min(NextInterval, a->Interval);
    }
}

// The back pointers are cleared too, so an animator freed later does not look for this list.
void TDVAnimatorList::Clear() {
    for (TDVAnimator* a : items_) a->List = nullptr;
    items_.clear();
    index_.clear();
    TimerActive = false;
}

// The list is emptied before anything is freed, so a destructor cannot change items_ during the
// walk. An animator is freed through the graphic item that owns it, and only if that item still
// holds this very one.
void TDVAnimatorList::FreeAll() {
    const std::vector<TDVAnimator*> animators = items_;
    Clear();
    for (TDVAnimator* a : animators) {
        if (auto* g = dynamic_cast<TDVGraphicItemInfo*>(a->Item); g != nullptr && g->Animator.get() == a)
            g->Animator.reset();
    }
}

// ---------------------------------------------------------------------------
// The bitmap animator

TDVBitmapAnimator::TDVBitmapAnimator(TDVDocumentHooks* data, TDVGraphicItemInfo* item) {
    // Both are set before ResetNoDraw, which reads the interval from Item.
    Data = data;
    Item = item;
    ResetNoDraw();
}

int64_t TDVBitmapAnimator::FrameCountOf(int64_t bitmapWidth, int64_t bitmapHeight, int64_t frameWidth,
                                        int64_t frameHeight) {
    // Only whole frames count: a 100 x 50 bitmap with 30 x 25 frames gives 3 * 2 = 6, and the 10
    // pixels left over at the right are ignored.
    if (frameWidth <= 0 || frameHeight <= 0 || bitmapWidth <= 0 || bitmapHeight <= 0) return 0;
    return (bitmapWidth / frameWidth) * (bitmapHeight / frameHeight);
}

namespace {

platform::TBitmap* BitmapOf(TCustomDVItemInfo* item) {
    auto* g = dynamic_cast<TDVGraphicItemInfo*>(item);
    return g != nullptr ? dynamic_cast<platform::TBitmap*>(g->Image.get()) : nullptr;
}

}  // namespace

int64_t TDVBitmapAnimator::GetFrameCount() {
    auto* g = dynamic_cast<TDVGraphicItemInfo*>(Item);
    platform::TBitmap* b = BitmapOf(Item);
    if (g == nullptr || b == nullptr) return 0;
    return FrameCountOf(b->Width(), b->Height(), g->ImageWidth, g->ImageHeight);
}

int64_t TDVBitmapAnimator::IntervalMs() const {
    auto* g = dynamic_cast<TDVGraphicItemInfo*>(Item);
    // Widened before the multiplication, so a large Interval cannot overflow. An Interval of 5
    // gives 50 ms; 0, or no graphic item, ends up as 1 ms.
    const int64_t ms = g != nullptr ? int64_t{g->Interval} * 10 : 0;
    return std::clamp<int64_t>(ms, 1, TDVAnimatorList::kNoInterval);
}

void TDVBitmapAnimator::ResetNoDraw() {
    FrameIndex = 0;
    Interval = IntervalMs();
}

void TDVBitmapAnimator::ChangeFrame() {
    const int64_t count = GetFrameCount();
    // With 4 frames the index goes 2, 3, 0. It also returns to 0 when there are no frames.
    FrameIndex = count > 0 && FrameIndex + 1 < count ? FrameIndex + 1 : 0;
    Interval = IntervalMs();
}

void TDVBitmapAnimator::Draw(int x, int y, TCanvas& canvas) {
    auto* g = dynamic_cast<TDVGraphicItemInfo*>(Item);
    platform::TBitmap* b = BitmapOf(Item);
    const int64_t count = GetFrameCount();
    if (g == nullptr || b == nullptr || count <= 0) return;
    const int64_t fw = g->ImageWidth, fh = g->ImageHeight;
    const int64_t cols = b->Width() / fw;
    // The image or the frame size may have changed since the last step, so the index is brought
    // into range before use.
    const int64_t frame = std::clamp<int64_t>(FrameIndex, 0, count - 1);
    // With 3 columns of 30 x 25 frames, frame 4 is column 1 of row 1 and is copied from 30, 25. A
    // positive count ensures that cols is at least 1.
    const int64_t sx = (frame % cols) * fw, sy = (frame / cols) * fh;
    auto sat = [](int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
    canvas.CopyRect(platform::TRect(x, y, sat(int64_t{x} + fw), sat(int64_t{y} + fh)), b->Canvas(),
                    platform::TRect(sat(sx), sat(sy), sat(sx + fw), sat(sy + fh)));
}

int TDVBitmapAnimator::ExportWidth() const {
    auto* g = dynamic_cast<TDVGraphicItemInfo*>(Item);
    return g != nullptr ? std::max(g->ImageWidth, 0) : 0;
}

int TDVBitmapAnimator::ExportHeight() const {
    auto* g = dynamic_cast<TDVGraphicItemInfo*>(Item);
    return g != nullptr ? std::max(g->ImageHeight, 0) : 0;
}

void TDVBitmapAnimator::DrawForExport(TCanvas& canvas) { Draw(0, 0, canvas); }

// Null data keeps the present one, while the item is replaced in any case. The frame and the time
// left stay until ResetNoDraw.
void TDVBitmapAnimator::ChangeItem(TDVDocumentHooks* data, TCustomDVItemInfo* item) {
    if (data != nullptr) Data = data;
    Item = item;
}

// ---------------------------------------------------------------------------
// The factory

namespace {

void BitmapAnimatorFactory(TDVGraphicItemInfo& item, TDVDocumentHooks* data,
                           std::unique_ptr<TDVAnimator>& animator) {
    auto* bitmap = dynamic_cast<platform::TBitmap*>(item.Image.get());
    const bool animated = item.Interval > 0 && bitmap != nullptr &&
                          TDVBitmapAnimator::FrameCountOf(bitmap->Width(), bitmap->Height(), item.ImageWidth,
                                                          item.ImageHeight) > 1;
    if (!animated) {
        animator.reset();
        return;
    }
    if (animator && dynamic_cast<TDVBitmapAnimator*>(animator.get()) == nullptr) animator.reset();
    if (animator) {
        animator->ChangeItem(data, &item);
        animator->ResetNoDraw();
        // Still held by a list, so it must not be inserted a second time.
        if (animator->List != nullptr) return;
    } else {
        animator = std::make_unique<TDVBitmapAnimator>(data, &item);
    }
    auto* formatted = dynamic_cast<TCustomDVFormattedData*>(data);
    // A list that is full (or no view to play in) leaves the picture still.
    if (formatted == nullptr || !formatted->InsertAnimator(animator.get())) animator.reset();
}

}  // namespace

void RegisterBitmapAnimator() { DVAnimatorFactory = BitmapAnimatorFactory; }

}  // namespace richtext
