// Animated pictures: a picture item whose bitmap is a grid of frames gets a
// bitmap animator; the root view's animator list steps every animator on
// the view's animation timer and repaints the pictures that show.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "richtext/model/DVItemGraphic.h"

namespace richtext {

class TCustomDocView;

// The animators of one view. The list holds them without owning them (their
// picture items do); a freed animator leaves the list by itself.
class TDVAnimatorList final : public TDVAnimatorHolder {
public:
    static constexpr int kMaxAnimators = 100000;
    static constexpr int64_t kNoInterval = 2147483647;

    TDVAnimatorList() = default;
    TDVAnimatorList(const TDVAnimatorList&) = delete;
    TDVAnimatorList& operator=(const TDVAnimatorList&) = delete;
    // Detaches the animators left.
    ~TDVAnimatorList();

    bool TimerActive = false;
    int64_t CurrentInterval = kNoInterval;  // ms, what the timer runs at
    int64_t NextInterval = kNoInterval;     // ms, the smallest time left

    int Count() const { return static_cast<int>(items_.size()); }
    TDVAnimator* Items(int index) const { return items_.at(static_cast<size_t>(index)); }
    bool Contains(const TDVAnimator* a) const { return index_.count(const_cast<TDVAnimator*>(a)) != 0; }

    // Starts the animator's first interval and holds it; false (and nothing
    // held) when the list is full. An animator already held stays once.
    bool Add(TDVAnimator* animator);
    // One timer period (CurrentInterval) passed: animators whose time ran
    // out show their next frame; view (may be null) repaints those visible.
    void Step(TCustomDocView* view);
    // Every animator back to its first frame, nothing drawn.
    void ResetAll();
    // Lets go of every animator without freeing it.
    void Clear();
    // Frees every animator (its picture item drops it).
    void FreeAll();

    void DetachAnimator(TDVAnimator* animator) override;

private:
    std::vector<TDVAnimator*> items_;
    std::unordered_map<TDVAnimator*, size_t> index_;
};

// Plays a picture item whose bitmap is a grid of frames, each of the item's
// ImageWidth x ImageHeight, left to right then top to bottom, every
// Interval x 10 ms.
class TDVBitmapAnimator : public TDVAnimator {
public:
    TDVBitmapAnimator(TDVDocumentHooks* data, TDVGraphicItemInfo* item);

    int64_t GetFrameCount() override;
    void ResetNoDraw() override;
    void ChangeFrame() override;
    void Draw(int x, int y, TCanvas& canvas) override;
    int ExportWidth() const override;
    int ExportHeight() const override;
    void DrawForExport(TCanvas& canvas) override;
    void ChangeItem(TDVDocumentHooks* data, TCustomDVItemInfo* item) override;

    // The interval in ms (64-bit, at least 1, at most kNoInterval).
    int64_t IntervalMs() const;
    // The frame count of a bitmap for a frame size: 0 when either side of
    // the frame is 0 or less.
    static int64_t FrameCountOf(int64_t bitmapWidth, int64_t bitmapHeight, int64_t frameWidth, int64_t frameHeight);
};

// Installs the bitmap animator factory in DVAnimatorFactory (views do it
// when they are made and no factory is set).
void RegisterBitmapAnimator();

}  // namespace richtext
