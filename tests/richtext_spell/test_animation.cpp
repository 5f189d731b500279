// Animated pictures: a bitmap of 4 x 1 frames of 16 x 16 pixels played by
// the view's timer 2, the animator list's bound and the frame arithmetic.
#include <chrono>
#include <limits>
#include <string>
#include <thread>

#include "SpellTestSupport.h"
#include "richtext/model/DVItemGraphic.h"
#include "richtext/view/DVAnimate.h"

using namespace spelltest;

namespace {

const platform::TColor kFrameColours[4] = {0x0000FF, 0x00FF00, 0xFF0000, 0x00FFFF};

std::unique_ptr<platform::TBitmap> Strip(int frames, int size) {
    auto b = std::make_unique<platform::TBitmap>(frames * size, size);
    for (int i = 0; i < frames; ++i) {
        b->Canvas().Brush().Color = kFrameColours[i % 4];
        b->Canvas().FillRect(platform::TRect(i * size, 0, (i + 1) * size, size));
    }
    return b;
}

struct AnimatedView : SpellView {
    TDVGraphicItemInfo* picture = nullptr;

    // Adds a picture of a 4-frame strip with the given frame size and interval.
    TDVGraphicItemInfo* AddStrip(int frameW, int frameH, int interval) {
        auto g = std::make_unique<TDVGraphicItemInfo>(&Data(), Strip(4, 16), 0);
        g->ImageWidth = frameW;
        g->ImageHeight = frameH;
        g->Interval = interval;
        TDVGraphicItemInfo* raw = g.get();
        view->AddItem("strip", std::move(g));
        return raw;
    }
    // The colour at the middle of the picture as the view paints it.
    platform::TColor ShownColour() {
        const TDVDrawLineInfo* d = Data().DrawLines.Items(picture->DrawItemNo);
        const int x = d->Left + picture->Spacing + 8 - Data().GetHorzScrollOffset();
        const int y = d->Top + picture->Spacing + 8 - Data().GetVertScrollOffset() + Data().GetVAlignShift();
        platform::TBitmap shot = view->ClientSnapshot();
        return shot.Canvas().Pixels(x, y);
    }
};

// An animator that only counts; for filling a list.
struct CountingAnimator : TDVAnimator {
    int64_t GetFrameCount() override { return 2; }
    void ResetNoDraw() override {
        FrameIndex = 0;
        Interval = 100;
    }
    void ChangeFrame() override { FrameIndex = 1 - FrameIndex; }
    void Draw(int, int, TCanvas&) override {}
    int ExportWidth() const override { return 0; }
    int ExportHeight() const override { return 0; }
    void DrawForExport(TCanvas&) override {}
    void ChangeItem(TDVDocumentHooks*, TCustomDVItemInfo* item) override { Item = item; }
};

}  // namespace

TEST(Animation, StepsShowEveryFrameInTurn) {
    AnimatedView v;
    v.view->AddStyledText("Above the picture", 0, 0);
    v.picture = v.AddStrip(16, 16, 5);
    v.form.Show();
    v.view->Format();
    ASSERT_NE(v.picture->Animator, nullptr);
    ASSERT_NE(v.view->Animators(), nullptr);
    EXPECT_EQ(v.view->Animators()->Count(), 1);
    EXPECT_EQ(v.picture->Animator->GetFrameCount(), 4);

    v.view->StartAnimation();
    EXPECT_TRUE(v.view->TimerRunning(2));
    EXPECT_EQ(v.view->TimerInterval(2), 50);
    EXPECT_EQ(v.ShownColour(), kFrameColours[0]);
    for (int expected : {1, 2, 3, 0, 1}) {
        v.view->TimerTick(2);
        EXPECT_EQ(v.picture->Animator->FrameIndex, expected);
        EXPECT_EQ(v.view->TimerInterval(2), 50);
        EXPECT_EQ(v.ShownColour(), kFrameColours[expected]) << expected;
    }

    v.view->StopAnimation();
    EXPECT_FALSE(v.view->TimerRunning(2));
    // Freed with the document: the list lets go of it.
    v.view->Clear();
    EXPECT_EQ(v.view->Animators()->Count(), 0);
}

// A partial layout above the picture moves it to later draw items; the
// frame step repaints the picture where it now stands, reading its draw
// item number through the picture item itself.
TEST(Animation, AStepAfterALayoutAboveFindsThePicturesNewDrawItem) {
    AnimatedView v;
    v.view->AddStyledText("Above", 0, 0);
    v.picture = v.AddStrip(16, 16, 5);
    v.form.Show();
    v.view->Format();
    ASSERT_NE(v.picture->Animator, nullptr);
    const auto firstDrawItemOfPicture = [&] {
        // Read through the draw items, which leave the items as they are.
        for (int i = 0; i < v.Data().DrawLines.Count(); ++i)
            if (v.Data().DrawLines.ItemNoOf(i) == 1) return i;
        return -1;
    };
    const int before = firstDrawItemOfPicture();
    ASSERT_EQ(v.picture->DrawItemNo, before);

    // The first paragraph grows to several lines and is laid out again alone.
    std::string words;
    for (int i = 0; i < 60; ++i) words += "wrapping ";
    v.Data().Items()[0].Text = words;
    v.Data().ReformatParaOfDrawItem(0, 0, false, 0);
    const int after = firstDrawItemOfPicture();
    ASSERT_GT(after, before);

    v.view->StartAnimation();
    v.view->TimerTick(2);
    EXPECT_EQ(v.picture->Animator->FrameIndex, 1);
    EXPECT_EQ(v.picture->DrawItemNo, after);
    v.view->StopAnimation();
}

TEST(Animation, TheRealTimerAdvancesFramesWhileTheLoopRuns) {
    AnimatedView v;
    v.picture = v.AddStrip(16, 16, 1);
    v.form.Show();
    v.view->Format();
    v.view->StartAnimation();
    ASSERT_NE(v.picture->Animator, nullptr);
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (v.picture->Animator->FrameIndex == 0 && std::chrono::steady_clock::now() < limit) {
        Application().ProcessMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_NE(v.picture->Animator->FrameIndex, 0);
}

TEST(Animation, AFullListRefusesAndThePictureStaysStill) {
    AnimatedView v;
    std::vector<std::unique_ptr<CountingAnimator>> fillers(TDVAnimatorList::kMaxAnimators);
    for (auto& a : fillers) {
        a = std::make_unique<CountingAnimator>();
        ASSERT_TRUE(v.view->InsertAnimator(a.get()));
    }
    CountingAnimator extra;
    EXPECT_FALSE(v.view->Animators()->Add(&extra));
    EXPECT_EQ(extra.List, nullptr);

    TDVGraphicItemInfo* picture = v.AddStrip(16, 16, 5);
    EXPECT_EQ(picture->Animator, nullptr);
    EXPECT_EQ(v.view->Animators()->Count(), TDVAnimatorList::kMaxAnimators);

    // Freed animators leave the list.
    fillers.resize(10);
    EXPECT_EQ(v.view->Animators()->Count(), 10);
}

TEST(Animation, NoFramesNoAnimator) {
    AnimatedView v;
    struct Case {
        int w, h, interval;
    };
    for (const Case c : {Case{0, 16, 5}, Case{16, 0, 5}, Case{-16, 16, 5}, Case{16, 16, 0}, Case{64, 16, 5}}) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " every " + std::to_string(c.interval));
        TDVGraphicItemInfo* p = v.AddStrip(c.w, c.h, c.interval);
        EXPECT_EQ(p->Animator, nullptr);
    }
    EXPECT_TRUE(v.view->Animators() == nullptr || v.view->Animators()->Count() == 0);
}

TEST(Animation, FrameCountAndIntervalIn64Bits) {
    constexpr int64_t big = std::numeric_limits<int32_t>::max();
    EXPECT_EQ(TDVBitmapAnimator::FrameCountOf(64, 16, 16, 16), 4);
    EXPECT_EQ(TDVBitmapAnimator::FrameCountOf(64, 32, 16, 16), 8);
    EXPECT_EQ(TDVBitmapAnimator::FrameCountOf(64, 16, 0, 16), 0);
    EXPECT_EQ(TDVBitmapAnimator::FrameCountOf(64, 16, 16, -1), 0);
    EXPECT_EQ(TDVBitmapAnimator::FrameCountOf(big, big, 1, 1), big * big);

    TDVGraphicItemInfo item;
    TDVBitmapAnimator a(nullptr, &item);
    item.Interval = std::numeric_limits<int32_t>::max();
    EXPECT_EQ(a.IntervalMs(), big);
    item.Interval = 1;
    EXPECT_EQ(a.IntervalMs(), 10);
    item.Interval = -5;
    EXPECT_EQ(a.IntervalMs(), 1);
}
