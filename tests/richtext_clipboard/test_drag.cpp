// Dragging a view's selection out, with the drag loop replaced by the
// tests' hook: when the drag begins (the pointer's distance, a release
// before it, dvoDisallowDrag), the formats offered, rendering only what is
// asked for and keeping each format apart, the enumerator of formats, what
// the view's data is told when the drag ends (also when the view goes in
// the middle of it), and the view's scrolling for a drag passing over it.
#include <chrono>
#include <thread>

#include "CopyTestSupport.h"
#include "richtext/view/DVDragDrop.h"

using namespace copytest;
using platform::CF_BITMAP;
using platform::CF_ENHMETAFILE;
using platform::CF_TEXT;
using platform::CF_UNICODETEXT;
using platform::TDragRequest;
using platform::TPoint;
using platform::TToolkitMouse;

namespace {

// The view's data, telling what the end of a drag brought.
struct EndRecordingData : TDocViewDVData {
    using TDocViewDVData::TDocViewDVData;
    std::vector<int> ended;
    int effects = platform::DROPEFFECT_COPY;
    void SelectionDragEnded(int effect) override { ended.push_back(effect); }
    int SelectionDragEffects() override { return effects; }
};

// A form whose view records the ends of its drags, and the drag hook: each
// drag the hook sees is recorded and answered by `answer`.
struct DragForm {
    TDVStyle style;
    platform::TForm form;
    std::unique_ptr<TDocView> view;
    std::function<int(const TDragRequest&)> answer = [](const TDragRequest&) { return platform::DROPEFFECT_NONE; };
    std::vector<TDragRequest> drags;

    DragForm() {
        RegisterStandardItemTypes();
        MakeSheet(style);
        form.SetBounds(0, 0, 400, 300);
        view = std::make_unique<TDocView>(&form, [](TCustomDocView* v) { return std::make_unique<EndRecordingData>(v); });
        view->SetAlign(platform::TAlign::alClient);
        view->SetStyle(&style);
        view->AddStyledText("Hello world", 0, 0);
        view->AddPicture("pic", Solid(30, 20, platform::clRed), 0, 0);
        view->AddPicture("emf", HeaderOnlyEmf(2000, 1000), 0, 0);
        view->AddStyledText("Last line", 0, 0);
        form.Show();
        view->Format();
        Pump();
        platform::SetDragLoopHook([this](const TDragRequest& r) {
            drags.push_back(r);
            return answer(r);
        });
    }
    ~DragForm() {
        platform::SetDragLoopHook(nullptr);
        platform::SetSimulatedInputState(0);
        form.Hide();
    }
    EndRecordingData& Data() { return static_cast<EndRecordingData&>(view->DVData()); }
    // The client point in the middle of an item's first draw item.
    TPoint Centre(int itemNo) {
        const TDVDrawLineInfo& di = *Data().DrawLines.Items(Data().ItemToFirstDrawItem(itemNo));
        return TPoint(di.Left + di.Width / 2 - Data().GetHorzScrollOffset(),
                      di.Top + di.Height / 2 - Data().GetVertScrollOffset());
    }
    void Send(TToolkitMouse kind, TPoint p) {
        platform::SendToolkitMouse(*view, kind, platform::TMouseButton::mbLeft, p.X, p.Y);
    }
    // A press inside the selection at p and the posted drag start; then the
    // pointer moves dx to the right with the button held.
    void PressAndMove(TPoint p, int dx) {
        Send(TToolkitMouse::Press, p);
        Pump();
        Send(TToolkitMouse::Move, TPoint(p.X + dx, p.Y));
    }
    TDVDropSource* Source(const TDragRequest& r) { return dynamic_cast<TDVDropSource*>(r.Data.get()); }
};

}  // namespace

TEST(DragOut, TheDragBeginsOnlyOnceThePointerMovedFarEnough) {
    DragForm f;
    const int distance = platform::StartDragDistance();
    ASSERT_GT(distance, 1);
    f.view->SelectRange(0, 1, 0, 12);
    const TPoint p = f.Centre(0);
    f.PressAndMove(p, 1);
    EXPECT_TRUE(f.drags.empty());
    EXPECT_TRUE(f.Data().IsDragging());
    EXPECT_FALSE(f.Data().CanStartDrag()) << "one drag at a time";

    // Released short of the distance: a click inside the selection.
    f.Send(TToolkitMouse::Release, TPoint(p.X + 1, p.Y));
    EXPECT_TRUE(f.drags.empty());
    int si = 0, so = 0, ei = 0, eo = 0;
    f.Data().GetSelBounds(si, so, ei, eo, false);
    EXPECT_EQ(si, 0);
    EXPECT_EQ(ei, 0);
    EXPECT_EQ(so, eo) << "collapsed at the pointer";
    EXPECT_GT(so, 1);
    EXPECT_FALSE(f.Data().IsDragging());
    EXPECT_TRUE(f.Data().CanStartDrag());
    EXPECT_TRUE(f.Data().ended.empty());

    // Far enough with the button held: the drag, from this view, copying.
    f.view->SelectRange(0, 1, 0, 12);
    bool duringDrag = false, out2 = true;
    f.answer = [&](const TDragRequest& r) {
        duringDrag = f.Data().IsDragging();
        out2 = f.Data().HasState(dvfsDragOut2);
        EXPECT_EQ(r.Source, f.view.get());
        EXPECT_EQ(r.AllowedEffects, platform::DROPEFFECT_COPY);
        return platform::DROPEFFECT_NONE;  // Escape
    };
    f.PressAndMove(p, distance);
    ASSERT_EQ(f.drags.size(), 1u);
    f.Send(TToolkitMouse::Release, TPoint(p.X + distance, p.Y));
    EXPECT_TRUE(duringDrag);
    EXPECT_FALSE(out2) << "no click any more once the drag began";
    f.Data().GetSelBounds(si, so, ei, eo, false);
    EXPECT_EQ(std::make_tuple(si, so, ei, eo), std::make_tuple(0, 1, 0, 12)) << "a cancelled drag keeps the selection";
    EXPECT_FALSE(f.Data().IsDragging());
    EXPECT_EQ(f.Source(f.drags[0])->Control(), nullptr) << "the view let go of the drag's data";
    EXPECT_EQ(f.Data().ended, (std::vector<int>{platform::DROPEFFECT_NONE})) << "nothing dropped, and told so";

    // A drop: the data hears of the effect.
    f.answer = [](const TDragRequest&) { return platform::DROPEFFECT_MOVE; };
    f.Data().effects = platform::DROPEFFECT_COPY | platform::DROPEFFECT_MOVE;
    f.PressAndMove(p, -distance);
    f.Send(TToolkitMouse::Release, TPoint(p.X - distance, p.Y));
    ASSERT_EQ(f.drags.size(), 2u);
    EXPECT_EQ(f.drags[1].AllowedEffects, platform::DROPEFFECT_COPY | platform::DROPEFFECT_MOVE);
    EXPECT_EQ(f.Data().ended, (std::vector<int>{platform::DROPEFFECT_NONE, platform::DROPEFFECT_MOVE}));
}

TEST(DragOut, NoDragWhereTheOptionsForbidIt) {
    DragForm f;
    f.view->SetOptions(f.view->Options() | dvoDisallowDrag);
    f.view->SelectRange(0, 1, 0, 12);
    const TPoint p = f.Centre(0);
    EXPECT_FALSE(f.Data().CanStartDrag());
    f.PressAndMove(p, 3 * platform::StartDragDistance());
    f.Send(TToolkitMouse::Release, TPoint(p.X + 3 * platform::StartDragDistance(), p.Y));
    EXPECT_TRUE(f.drags.empty());
    EXPECT_EQ(f.Data().GetDropSource(), nullptr);
    EXPECT_FALSE(f.Data().IsDragging());
}

TEST(DragOut, ABitmapOffersFiveFormatsAMetafileFiveAnythingElseFour) {
    DragForm f;
    const std::vector<TClipboardFormat> four{FmtDVF(), FmtRTF(), CF_TEXT, CF_UNICODETEXT};
    struct Case {
        const char* name;
        int s, so, e, eo;
        TClipboardFormat extra;  // 0: none
    };
    const Case cases[] = {
        {"text", 0, 1, 0, 6, 0},
        {"text and a picture", 0, 3, 1, 1, 0},
        {"a bitmap", 1, 0, 1, 1, CF_BITMAP},
        {"a metafile", 2, 0, 2, 1, CF_ENHMETAFILE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        f.drags.clear();
        f.view->SelectRange(c.s, c.so, c.e, c.eo);
        const TPoint p = f.Centre(c.s == c.e ? c.s : c.e);
        std::vector<TClipboardFormat> offered;
        const platform::TGraphic* picture = nullptr;
        f.answer = [&](const TDragRequest& r) {
            offered = r.Data->Formats();
            if (c.extra != 0) picture = r.Data->RenderPicture(c.extra);
            return platform::DROPEFFECT_COPY;
        };
        f.PressAndMove(p, platform::StartDragDistance());
        f.Send(TToolkitMouse::Release, p);
        ASSERT_EQ(f.drags.size(), 1u);
        std::vector<TClipboardFormat> expected = four;
        if (c.extra != 0) expected.push_back(c.extra);
        EXPECT_EQ(offered, expected);
        if (c.extra != 0) {
            EXPECT_EQ(picture, f.view->GetItem(c.s)->GetGraphic());
        }
    }
}

// Formats are written when asked for, once, each into its own slot.
TEST(DragOut, FormatsAreRenderedWhenAskedForAndKeptApart) {
    DragForm f;
    f.view->SelectRange(0, 1, 0, 6);  // "Hello"
    TDVDropSource source(f.view.get());
    EXPECT_EQ(source.RenderedCount(), 0u);
    EXPECT_FALSE(source.TestFormat(FmtDVF())) << "rendered fine";
    EXPECT_EQ(source.RenderedCount(), 1u);
    const std::vector<uint8_t> text = source.Render(CF_TEXT).value_or(std::vector<uint8_t>{});
    EXPECT_EQ(AsString(text), std::string("Hello") + '\0') << "the text, not the DVF tested before";
    const std::vector<uint8_t> wide = source.Render(CF_UNICODETEXT).value_or(std::vector<uint8_t>{});
    EXPECT_EQ(wide, (std::vector<uint8_t>{'H', 0, 'e', 0, 'l', 0, 'l', 0, 'o', 0, 0, 0}));
    const std::vector<uint8_t> block = source.Render(FmtDVF()).value_or(std::vector<uint8_t>{});
    EXPECT_EQ(BlockLength(block) + 4, block.size());
    ReadBack back(f.style);
    ASSERT_TRUE(back.Read(block));
    EXPECT_EQ(back.Texts(), "Hello");
    EXPECT_EQ(AsString(source.Render(FmtRTF()).value_or(std::vector<uint8_t>{})).rfind("{\\rtf1", 0), 0u);
    EXPECT_NE(AsString(source.Render(FmtHTML()).value_or(std::vector<uint8_t>{})).find("Hello"), std::string::npos);
    EXPECT_TRUE(source.TestFormat(CF_BITMAP)) << "not offered for text";
    EXPECT_TRUE(source.TestFormat(platform::CF_HDROP));
    // What was rendered stays once the view lets go; nothing new is made.
    source.Detach();
    EXPECT_EQ(AsString(source.Render(CF_TEXT).value_or(std::vector<uint8_t>{})), std::string("Hello") + '\0');
    EXPECT_FALSE(source.Render(platform::CF_DIB).has_value());
}

TEST(DragOut, ALongDocumentRendersNothingUntilAsked) {
    DragForm f;
    f.view->Clear();
    for (int i = 0; i < 10000; ++i) f.view->AddStyledText("Paragraph " + std::to_string(i), 0, 0);
    f.view->Format();
    f.view->SelectAll();
    size_t renderedAtStart = 99, renderedAfterText = 99;
    std::string lastLine;
    f.answer = [&](const TDragRequest& r) {
        TDVDropSource* s = f.Source(r);
        renderedAtStart = s->RenderedCount();
        const std::vector<uint8_t> t = s->Render(CF_TEXT).value_or(std::vector<uint8_t>{});
        lastLine = AsString(t).substr(t.size() > 16 ? t.size() - 16 : 0);
        renderedAfterText = s->RenderedCount();
        return platform::DROPEFFECT_COPY;
    };
    const TPoint p = f.Centre(0);
    f.PressAndMove(p, platform::StartDragDistance());
    f.Send(TToolkitMouse::Release, p);
    ASSERT_EQ(f.drags.size(), 1u);
    EXPECT_EQ(renderedAtStart, 0u);
    EXPECT_EQ(renderedAfterText, 1u);
    EXPECT_NE(lastLine.find("Paragraph 9999"), std::string::npos) << lastLine;
}

TEST(DragOut, TheEnumeratorWalksTheFormatsInOrder) {
    const platform::TBitmap bitmap(2, 2);
    TDVEnumFormatEtc e(&bitmap);
    std::vector<TClipboardFormat> got;
    int fetched = -1;
    EXPECT_EQ(e.Next(2, got, &fetched), TDVEnumFormatEtc::S_OK);
    EXPECT_EQ(fetched, 2);
    EXPECT_EQ(got, (std::vector<TClipboardFormat>{FmtDVF(), FmtRTF()}));
    // A clone goes on from the same place, on its own.
    std::unique_ptr<TDVEnumFormatEtc> clone = e.Clone();
    std::vector<TClipboardFormat> fromClone;
    EXPECT_EQ(clone->Next(1, fromClone), TDVEnumFormatEtc::S_OK);
    EXPECT_EQ(fromClone, (std::vector<TClipboardFormat>{CF_TEXT}));
    // Fewer left than asked for: those, and S_FALSE.
    EXPECT_EQ(e.Next(10, got, &fetched), TDVEnumFormatEtc::S_FALSE);
    EXPECT_EQ(fetched, 3);
    EXPECT_EQ(got, (std::vector<TClipboardFormat>{FmtDVF(), FmtRTF(), CF_TEXT, CF_UNICODETEXT, CF_BITMAP}));
    EXPECT_EQ(e.Next(1, got, &fetched), TDVEnumFormatEtc::S_FALSE);
    EXPECT_EQ(fetched, 0);
    e.Reset();
    EXPECT_EQ(e.Skip(4), TDVEnumFormatEtc::S_OK);
    EXPECT_EQ(e.Skip(2), TDVEnumFormatEtc::S_FALSE);
    TDVEnumFormatEtc none(nullptr);
    EXPECT_EQ(none.Skip(5), TDVEnumFormatEtc::S_FALSE);
    got.clear();
    none.Reset();
    EXPECT_EQ(none.Next(5, got), TDVEnumFormatEtc::S_FALSE);
    EXPECT_EQ(got.size(), 4u);
}

// A drop handler may close the window the drag came from.
TEST(DragOut, TheViewMayGoDuringTheDrag) {
    DragForm f;
    f.view->SelectRange(0, 1, 0, 12);
    std::shared_ptr<platform::TDataSource> data;
    f.answer = [&](const TDragRequest& r) {
        data = r.Data;
        EXPECT_TRUE(data->Render(CF_TEXT).has_value());
        f.view.reset();
        return platform::DROPEFFECT_COPY;
    };
    const TPoint p = f.Centre(0);
    f.PressAndMove(p, platform::StartDragDistance());
    ASSERT_EQ(f.view, nullptr);
    auto* source = dynamic_cast<TDVDropSource*>(data.get());
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->Control(), nullptr);
    EXPECT_TRUE(source->Render(CF_TEXT).has_value()) << "what was rendered stays";
    EXPECT_FALSE(source->Render(FmtRTF()).has_value());
    platform::SetSimulatedInputState(0);
}

// Timer 1 for a drag passing over the view: it scrolls with no button held,
// and stops when told.
TEST(DragOut, TheDragScrollRunsWithoutAButton) {
    ViewForm f(300, 120);
    for (int i = 0; i < 200; ++i) f.view->AddStyledText("Line " + std::to_string(i), 0, 0);
    f.Show();
    f.view->Format();
    Pump();
    platform::SetSimulatedInputState(0);
    auto waitFor = [&](auto&& done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (!done() && std::chrono::steady_clock::now() < end) {
            Application().ProcessMessages();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return done();
    };
    f.view->StartDragScroll(0, 10);
    EXPECT_TRUE(f.view->DragScrolling());
    EXPECT_TRUE(waitFor([&] { return f.view->VPos() >= 20; })) << f.view->VPos();
    f.view->StartDragScroll(0, -1);  // changes the steps
    const int at = f.view->VPos();
    EXPECT_TRUE(waitFor([&] { return f.view->VPos() < at; })) << f.view->VPos();
    f.view->StopDragScroll();
    EXPECT_FALSE(f.view->DragScrolling());
    EXPECT_FALSE(f.view->ScrollTimerActive());
    const int stopped = f.view->VPos();
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    Pump();
    EXPECT_EQ(f.view->VPos(), stopped);
}
