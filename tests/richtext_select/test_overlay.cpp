// What is drawn over a document: the overlay of a callback, which comes and
// goes without a trace and is left alone by a control being taken down or by
// the unassigning of another callback; the drop caret, placed at the edges
// of pictures and between characters, drawn inverting, hidden where nothing
// is laid out; the soft page breaks recorded for painting; the drag state
// shared through the outermost document.
#include <climits>
#include <memory>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

#include "DocViewTestSupport.h"
#include "PngWriter.h"
#include "platform/ui/ScrollCtrl.h"
#include "richtext/view/DVCanvasData.h"

using namespace docviewtest;
using platform::TCanvas;
using platform::TRect;

namespace {

// --- Pixels ---

using PixelSet = std::set<std::pair<int, int>>;

// The pixels that differ between two grabs of the same size.
PixelSet Changed(platform::TBitmap& a, platform::TBitmap& b) {
    PixelSet s;
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x)
            if (a.Canvas().Pixels(x, y) != b.Canvas().Pixels(x, y)) s.insert({x, y});
    return s;
}

// Whether every pixel of the set is the inverse of the one in plain.
bool Inverted(platform::TBitmap& plain, platform::TBitmap& drawn, const PixelSet& s) {
    for (const auto& [x, y] : s)
        if ((plain.Canvas().Pixels(x, y) ^ 0xFFFFFF) != drawn.Canvas().Pixels(x, y)) return false;
    return true;
}

void Save(platform::TBitmap& bmp, const std::string& name) {
    EXPECT_TRUE(testsupport::WritePng(bmp, testsupport::TestOutputPath(name)));
}

// --- The overlay callback: a 20 x 10 box inverted at the overlay point ---

struct OverlayLog {
    int calls = 0;
    TRect viewport;
};

void InvertBox(void* data, TCustomDVFormattedData*, platform::TShiftState shift, int x, int y, TCanvas& canvas,
               const TRect& viewport) {
    auto* log = static_cast<OverlayLog*>(data);
    ++log->calls;
    log->viewport = viewport;
    EXPECT_EQ(shift, 0);
    canvas.Pen().Mode = platform::TPenMode::pmNot;
    canvas.Pen().Style = platform::TPenStyle::psSolid;
    for (int row = 0; row < 10; ++row) {
        canvas.MoveTo(x, y + row);
        canvas.LineTo(x + 20, y + row);
    }
}

void OtherOverlay(void*, TCustomDVFormattedData*, platform::TShiftState, int, int, TCanvas&, const TRect&) {}

PixelSet Box(int x, int y) {
    PixelSet s;
    for (int r = 0; r < 10; ++r)
        for (int c = 0; c < 20; ++c) s.insert({x + c, y + r});
    return s;
}

// The view's data, told by the test whether its control is being taken
// down, counting the repaints it asks for.
class WatchedData : public TDocViewDVData {
public:
    using TDocViewDVData::TDocViewDVData;
    bool destroying = false;
    int invalidations = 0;
    bool IsControlDestroying() override { return destroying || TDocViewDVData::IsControlDestroying(); }
    void Invalidate() override {
        ++invalidations;
        TDocViewDVData::Invalidate();
    }
};

// A shown form with a view over two lines of text and a picture.
struct OverlayForm {
    TDVStyle style;
    platform::TForm form;
    std::unique_ptr<TDocView> view;

    OverlayForm() {
        MakeSheet(style);
        form.SetBounds(0, 0, 300, 200);
        view = std::make_unique<TDocView>(
            &form, [](TCustomDocView* v) -> std::unique_ptr<TDocViewDVData> { return std::make_unique<WatchedData>(v); });
        view->SetAlign(platform::TAlign::alClient);
        view->SetStyle(&style);
        view->AddStyledText("Hello world, the first line.", 0, 0);
        view->AddStyledText("A second paragraph below it.", 0, 0);
        auto picture = std::make_unique<platform::TBitmap>(40, 30);
        picture->Canvas().Brush().Color = 0x5AB400;
        picture->Canvas().FillRect(TRect(0, 0, 40, 30));
        view->AddPicture("box", std::move(picture), 0, 0);
        form.Show();
        Pump();
        view->Format();
        Pump();
    }
    ~OverlayForm() { form.Hide(); }
    WatchedData& Data() { return static_cast<WatchedData&>(view->DVData()); }
    platform::TBitmap Grab() {
        Pump();
        return view->ClientSnapshot();
    }
};

}  // namespace

TEST(Overlay, AnInvertingCallbackComesAndGoesWithoutATrace) {
    OverlayForm f;
    OverlayLog log;
    platform::TBitmap plain = f.Grab();
    f.Data().AssignXorDrawing(InvertBox, &log);
    EXPECT_TRUE(f.Data().UsesXorDrawing(InvertBox));
    EXPECT_FALSE(f.Data().UsesXorDrawing(OtherOverlay));
    EXPECT_FALSE(f.Data().XorDrawingShown());

    f.Data().XorDrawAt(30, 20);
    EXPECT_TRUE(f.Data().XorDrawingShown());
    platform::TBitmap drawn = f.Grab();
    Save(drawn, "overlay_drawn.png");
    const PixelSet box = Changed(plain, drawn);
    EXPECT_EQ(box, Box(30, 20)) << "the box lies at the overlay point in client coordinates";
    EXPECT_TRUE(Inverted(plain, drawn, box));
    EXPECT_GT(log.calls, 0);
    EXPECT_EQ(log.viewport.Width(), f.view->ClientWidth());
    EXPECT_EQ(log.viewport.Height(), f.view->ClientHeight());
    // Painted into the bitmap of a clip rectangle (the repaint of a part of
    // the window), the box and the viewport are in the bitmap's coordinates.
    {
        const TRect clip(25, 15, 60, 45);
        platform::TBitmap white(clip.Width(), clip.Height()), part(clip.Width(), clip.Height());
        for (platform::TBitmap* b : {&white, &part}) {
            b->Canvas().Brush().Color = platform::clWhite;
            b->Canvas().FillRect(TRect(0, 0, clip.Width(), clip.Height()));
        }
        f.Data().PaintXorDrawing(part.Canvas(), clip, TRect(0, 0, 300, 200));
        EXPECT_EQ(Changed(white, part), Box(5, 5));
        EXPECT_EQ(log.viewport, TRect(-25, -15, 275, 185));
    }

    // Drawn a second time: gone.
    f.Data().XorDraw();
    platform::TBitmap again = f.Grab();
    EXPECT_TRUE(Changed(plain, again).empty());
    EXPECT_FALSE(f.Data().ClearXorDrawing()) << "nothing shown to clear";

    // Shown again at another point, then cleared.
    f.Data().XorDrawAt(100, 40);
    platform::TBitmap moved = f.Grab();
    EXPECT_EQ(Changed(plain, moved), Box(100, 40));
    EXPECT_TRUE(f.Data().ClearXorDrawing());
    platform::TBitmap cleared = f.Grab();
    EXPECT_TRUE(Changed(plain, cleared).empty());

    // Another callback assigned over a shown overlay erases it first.
    f.Data().XorDrawAt(60, 60);
    f.Data().AssignXorDrawing(OtherOverlay, nullptr);
    EXPECT_FALSE(f.Data().XorDrawingShown());
    EXPECT_TRUE(f.Data().UsesXorDrawing(OtherOverlay));
    const int callsBefore = log.calls;
    platform::TBitmap replaced = f.Grab();
    EXPECT_TRUE(Changed(plain, replaced).empty());
    EXPECT_EQ(log.calls, callsBefore);
}

TEST(Overlay, AShownOverlayFollowsTheMouseAHiddenOneStaysHidden) {
    OverlayForm f;
    OverlayLog log;
    platform::TBitmap plain = f.Grab();
    f.Data().AssignXorDrawing(InvertBox, &log);
    f.Data().SelectionMouseMove(0, 30, 20);
    EXPECT_FALSE(f.Data().XorDrawingShown()) << "a move does not show a hidden overlay";
    platform::TBitmap still = f.Grab();
    EXPECT_TRUE(Changed(plain, still).empty());

    f.Data().XorDraw();  // shown at the point the last move left
    platform::TBitmap shown = f.Grab();
    EXPECT_EQ(Changed(plain, shown), Box(30, 20));
    f.Data().SelectionMouseMove(0, 100, 40);
    EXPECT_TRUE(f.Data().XorDrawingShown());
    platform::TBitmap moved = f.Grab();
    EXPECT_EQ(Changed(plain, moved), Box(100, 40)) << "erased at the old point, drawn at the new one";
    EXPECT_TRUE(Inverted(plain, moved, Box(100, 40)));
    f.Data().UnassignXorDrawing(InvertBox, &log);
}

TEST(Overlay, UnassigningAShownOverlay) {
    struct Case {
        const char* name;
        TDVXorDrawProc proc;
        bool ownData;
        bool destroying;
        bool unassigned;  // the stored callback goes
        bool repaint;     // the erasing asks for a repaint
    } cases[] = {
        {"the stored callback", InvertBox, true, false, true, true},
        {"while the control is destroyed", InvertBox, true, true, true, false},
        {"another callback", OtherOverlay, true, false, false, false},
        {"the same callback for another owner", InvertBox, false, false, false, false},
        {"no callback", nullptr, true, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OverlayForm f;
        OverlayLog log, otherLog;
        platform::TBitmap plain = f.Grab();
        f.Data().AssignXorDrawing(InvertBox, &log);
        f.Data().XorDrawAt(30, 20);
        platform::TBitmap drawn = f.Grab();
        f.Data().destroying = c.destroying;
        const int before = f.Data().invalidations;
        f.Data().UnassignXorDrawing(c.proc, c.ownData ? static_cast<void*>(&log) : &otherLog);
        EXPECT_EQ(f.Data().invalidations - before, c.repaint ? 1 : 0);
        EXPECT_EQ(f.Data().UsesXorDrawing(InvertBox), !c.unassigned);
        EXPECT_EQ(f.Data().XorDrawingShown(), !c.unassigned);
        f.Data().destroying = false;
        // What the next paint shows: the overlay while it is kept.
        f.view->Invalidate();
        platform::TBitmap after = f.Grab();
        EXPECT_EQ(Changed(plain, after), c.unassigned ? PixelSet{} : Box(30, 20));
    }
}

// --- The drop caret on a document without a window ---

namespace {

// A document of Courier New 10 pt text (8 pixels a character) that owns a
// drop caret and records repaints and scrolls.
class CaretData : public TDVCanvasFormattedData {
public:
    using TDVCanvasFormattedData::TDVCanvasFormattedData;
    TDVDragDropCaretInfo caret;
    std::vector<TRect> invalidated;
    int scrolls = 0;
    TDVDragDropCaretInfo* GetDragDropCaretInfo() override { return &caret; }
    void InvalidateRect(const TRect& r) override { invalidated.push_back(r); }
    void ScrollToY(int y) override {
        ++scrolls;
        TDVCanvasFormattedData::ScrollToY(y);
    }
    void ScrollToX(int x) override {
        ++scrolls;
        TDVCanvasFormattedData::ScrollToX(x);
    }
};

struct CaretDoc {
    TDVStyle style;
    std::unique_ptr<CaretData> data;
    explicit CaretDoc(int width = 300, int height = 400) {
        TFontInfo& f = style.TextStyles().Items(0);
        f.FontName = "Courier New";
        f.Size = 10;
        data = std::make_unique<CaretData>(&style);
        data->AreaWidth = width;
        data->AreaHeight = height;
    }
    void Text(const std::string& s, int paraNo = 0) { data->AddTextItem(s, 0, TDVTag{}, paraNo); }
    void Picture(int w, int h, int paraNo = -1) {
        data->AddPicture("", std::make_unique<platform::TBitmap>(w, h), paraNo, 0);
    }
    TDVDrawLineInfo& D(int i) { return *data->DrawLines.Items(i); }
};

}  // namespace

TEST(DropCaret, PlacedAtPictureEdgesAndBetweenCharacters) {
    // "Hello world" (88 px) followed by a 40 x 30 picture on its line; a
    // second paragraph wrapped at 60 px: "Wrapped " / "text".
    CaretDoc doc;
    doc.Text("Hello world");
    doc.Picture(40, 30);
    doc.data->Format();
    ASSERT_EQ(doc.data->DrawLines.Count(), 2);
    CaretDoc wrapped(60);
    wrapped.Text("Wrapped text");
    wrapped.data->Format();
    ASSERT_EQ(wrapped.data->DrawLines.Count(), 2);
    ASSERT_EQ(wrapped.D(1).Offs, 9);
    constexpr int kRight = -1;

    struct Case {
        const char* name;
        CaretDoc* doc;
        int itemNo, offs;
        int keptOffs;  // the offset a drop would use
        int drawItemNo;
        int dx;  // from the draw item's left; kRight: its right edge
    } cases[] = {
        {"text start", &doc, 0, 1, 1, 0, 0},
        {"after one character", &doc, 0, 2, 2, 0, 8},
        {"inside the text", &doc, 0, 4, 4, 0, 24},
        {"text end", &doc, 0, 12, 12, 0, 88},
        {"offset beyond the text", &doc, 0, 40, 12, 0, 88},
        {"offset before the text", &doc, 0, -3, 1, 0, 0},
        {"picture, before", &doc, 1, 0, 0, 1, 0},
        {"picture, after", &doc, 1, 1, 1, 1, kRight},
        {"picture, beyond", &doc, 1, 5, 1, 1, kRight},
        {"second piece, inside", &wrapped, 0, 11, 11, 1, 16},
        {"second piece, its end", &wrapped, 0, 13, 13, 1, 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CaretData& d = *c.doc->data;
        d.caret = TDVDragDropCaretInfo{};
        d.SetDragCaret(c.itemNo, c.offs);
        const TDVDrawLineInfo& di = c.doc->D(c.drawItemNo);
        EXPECT_TRUE(d.caret.Placed);
        EXPECT_EQ(d.caret.DVData, &d);
        EXPECT_EQ(d.caret.ItemNo, c.itemNo);
        EXPECT_EQ(d.caret.ItemOffs, c.keptOffs);
        EXPECT_EQ(d.caret.X, di.Left + (c.dx == kRight ? di.Width : c.dx));
        EXPECT_EQ(d.caret.Y, di.Top);
        EXPECT_EQ(d.caret.Height, di.Height);
    }
}

TEST(DropCaret, NothingLaidOutHidesTheCaretAndScrollsNothing) {
    struct Case {
        const char* name;
        bool format;
        int itemNo;
    } cases[] = {
        {"items not laid out", false, 0},
        {"an empty document", false, -1},
        {"an item beyond the document", true, 17},
        {"item -1", true, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CaretDoc doc(300, 40);
        if (c.itemNo >= 0 || c.format)
            for (int i = 0; i < 10; ++i) doc.Text("Line", 0);
        if (c.format) doc.data->Format();
        CaretData& d = *doc.data;
        d.SetDragCaret(c.itemNo, 1);
        EXPECT_FALSE(d.caret.Placed);
        d.DrawDragCaret();
        EXPECT_FALSE(d.caret.Shown);
        if (!c.format) {
            // Far below the area: with a layout this would scroll.
            d.MoveDragCaret(3, 500);
            EXPECT_FALSE(d.caret.Placed);
            EXPECT_FALSE(d.caret.Shown);
        }
        EXPECT_EQ(d.scrolls, 0);
        EXPECT_EQ(d.VScrollOffset, 0);
        EXPECT_TRUE(d.invalidated.empty());
    }
}

TEST(DropCaret, MovingFollowsThePointAndScrollsItIntoView) {
    // Ten one-line paragraphs 15 px high in a 40 px area.
    CaretDoc doc(300, 40);
    for (int i = 0; i < 10; ++i) doc.Text("Line", 0);
    doc.data->Format();
    CaretData& d = *doc.data;
    ASSERT_EQ(doc.D(1).Top, 15);

    d.MoveDragCaret(3, 20);  // line 1, before its first character, in view
    EXPECT_TRUE(d.caret.Placed);
    EXPECT_TRUE(d.caret.Shown);
    EXPECT_EQ(d.caret.ItemNo, 1);
    EXPECT_EQ(d.caret.ItemOffs, 1);
    EXPECT_EQ(d.scrolls, 0);
    ASSERT_EQ(d.invalidated.size(), 1u);
    EXPECT_EQ(d.invalidated.back(), TRect(0, 15, 2, 31));

    d.MoveDragCaret(10, 35);  // line 2, after "L", reaching below the area
    EXPECT_TRUE(d.caret.Shown);
    EXPECT_EQ(d.caret.ItemNo, 2);
    EXPECT_EQ(d.caret.ItemOffs, 2);
    EXPECT_EQ(d.caret.X, 8);
    EXPECT_GT(d.scrolls, 0);
    EXPECT_GT(d.VScrollOffset, 0);
    // The old place was repainted when the caret left it.
    ASSERT_GE(d.invalidated.size(), 3u);
    EXPECT_EQ(d.invalidated[1], TRect(0, 15, 2, 31));

    d.EraseDragCaret();
    EXPECT_FALSE(d.caret.Shown);
    d.EraseDragCaret();  // erasing a hidden caret never shows it
    EXPECT_FALSE(d.caret.Shown);

    // Points far outside the window land on the nearest position.
    struct Far {
        int x, y;
        int itemNo, offs;
    } far[] = {
        {INT_MIN, INT_MIN, 0, 1},
        {INT_MAX, INT_MIN, 0, 5},
        {INT_MIN, INT_MAX, 9, 1},
        {INT_MAX, INT_MAX, 9, 5},
    };
    for (const Far& c : far) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        d.MoveDragCaret(c.x, c.y);
        EXPECT_TRUE(d.caret.Placed);
        EXPECT_EQ(d.caret.ItemNo, c.itemNo);
        EXPECT_EQ(d.caret.ItemOffs, c.offs);
        d.EraseDragCaret();
    }
}

TEST(DropCaret, DrawnInvertingAndGoneWhenDrawnAgain) {
    struct Case {
        const char* name;
        int itemNo, offs;
        bool scrolled;
    } cases[] = {
        {"text", 0, 3, false},
        {"picture, after", 2, 1, false},
        {"text, scrolled", 1, 5, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OverlayForm f;
        if (c.scrolled) {
            for (int i = 0; i < 30; ++i) f.view->AddStyledText("More text to scroll by.", 0, 0);
            f.view->Format();
            f.view->SetVPos(1, true);
        }
        WatchedData& d = f.Data();
        platform::TBitmap plain = f.Grab();
        d.BeginDragCaret();
        d.SetDragCaret(c.itemNo, c.offs);
        ASSERT_TRUE(d.GetDragDropCaretInfo()->Placed);
        d.DrawDragCaret();
        platform::TBitmap drawn = f.Grab();
        Save(drawn, std::string("drop_caret_") + (c.scrolled ? "scrolled" : std::to_string(c.itemNo)) + ".png");

        // Two pixels on every even row from the caret's top to top + height.
        const TDVDragDropCaretInfo& info = *d.GetDragDropCaretInfo();
        const int x = info.X - d.GetHorzScrollOffset();
        const int top = info.Y - d.GetVertScrollOffset();
        PixelSet expected;
        for (int y = top; y <= top + info.Height; ++y)
            if (y % 2 == 0 && y >= 0 && y < f.view->ClientHeight()) expected.insert({x, y}), expected.insert({x + 1, y});
        const PixelSet changed = Changed(plain, drawn);
        EXPECT_EQ(changed, expected);
        EXPECT_TRUE(Inverted(plain, drawn, changed));
        {
            // Into the bitmap of a clip rectangle around it (an odd top).
            const TRect clip(x - 3, top - 1 + ((top - 1) % 2 == 0 ? 1 : 0), x + 5, top + info.Height + 3);
            platform::TBitmap white(clip.Width(), clip.Height()), part(clip.Width(), clip.Height());
            for (platform::TBitmap* b : {&white, &part}) {
                b->Canvas().Brush().Color = platform::clWhite;
                b->Canvas().FillRect(TRect(0, 0, clip.Width(), clip.Height()));
            }
            d.PaintDragCaret(part.Canvas(), clip);
            PixelSet inPart;
            for (const auto& [px, py] : expected)
                if (py >= clip.Top) inPart.insert({px - clip.Left, py - clip.Top});
            EXPECT_EQ(Changed(white, part), inPart);
        }
        if (c.scrolled) {
            EXPECT_LT(top, info.Y);
        }

        d.DrawDragCaret();
        platform::TBitmap again = f.Grab();
        EXPECT_TRUE(Changed(plain, again).empty());

        // Ending the drag removes a shown caret.
        d.DrawDragCaret();
        d.EndDragCaret();
        EXPECT_EQ(d.GetDragDropCaretInfo(), nullptr);
        platform::TBitmap ended = f.Grab();
        EXPECT_TRUE(Changed(plain, ended).empty());
    }
}

// --- Shared drag state and soft page breaks ---

namespace {

// A document inside another: every document-wide question climbs to it.
// It lies at (20, 30) of the outer one.
class NestedData : public TDVCanvasFormattedData {
public:
    NestedData(TDVStyle* style, TCustomDVFormattedData* outer) : TDVCanvasFormattedData(style), outer_(outer) {}
    TCustomDVData* GetOutermostData() override { return outer_; }
    TCustomDVData* GetTopData() override { return outer_; }
    void GetOrigin(int& x, int& y) override {
        x = 20;
        y = 30;
    }

private:
    TCustomDVFormattedData* outer_;
};

class OuterData : public CaretData {
public:
    using CaretData::CaretData;
    int releases = 0;
    int source = 0;  // stands for the control's drag source
    TDVDropSource* GetDropSource() override { return reinterpret_cast<TDVDropSource*>(&source); }
    void ReleaseDropSource() override { ++releases; }
};

}  // namespace

TEST(DragState, NestedDocumentsShareTheOutermostOne) {
    TDVStyle style;
    style.TextStyles().Items(0).FontName = "Courier New";
    style.TextStyles().Items(0).Size = 10;
    OuterData outer(&style);
    NestedData inner(&style, &outer);
    inner.AreaWidth = 200;
    inner.AddTextItem("Cell text", 0, TDVTag{}, 0);
    inner.Format();

    EXPECT_EQ(inner.GetDropSource(), reinterpret_cast<TDVDropSource*>(&outer.source));
    inner.ReleaseDropSource();
    EXPECT_EQ(outer.releases, 1);
    EXPECT_EQ(inner.GetDragDropCaretInfo(), &outer.caret);
    inner.SetDragCaret(0, 5);
    EXPECT_EQ(outer.caret.DVData, &inner);
    EXPECT_TRUE(outer.caret.Placed);

    // Its caret is drawn by the outer document's control at the inner
    // document's origin, less the outer document's scrolling.
    outer.HScrollOffset = 4;
    outer.VScrollOffset = 10;
    inner.DrawDragCaret();
    EXPECT_TRUE(outer.caret.Shown);
    const TDVDrawLineInfo& di = *inner.DrawLines.Items(0);
    EXPECT_EQ(outer.caret.X, di.Left + 32);  // after "Cell"
    const int x = di.Left + 32 + 20 - 4, y = di.Top + 30 - 10;
    const TRect expected(x, y, x + 2, y + di.Height + 1);
    ASSERT_EQ(outer.invalidated.size(), 1u);
    EXPECT_EQ(outer.invalidated[0], expected);
    TRect r;
    EXPECT_TRUE(outer.GetDragCaretClientRect(r));
    EXPECT_EQ(r, expected);
    inner.EraseDragCaret();
    EXPECT_FALSE(outer.caret.Shown);
    EXPECT_EQ(outer.invalidated.size(), 2u);

    // A document of its own has no drag source and no caret.
    TDVCanvasFormattedData alone(&style);
    EXPECT_EQ(alone.GetDropSource(), nullptr);
    alone.ReleaseDropSource();
    EXPECT_EQ(alone.GetDragDropCaretInfo(), nullptr);
    alone.SetDragCaret(0, 1);
    alone.DrawDragCaret();
    alone.MoveDragCaret(0, 0);
    alone.EraseDragCaret();
}

TEST(SoftPageBreaks, RecordedOncePerPageStartInDocumentOrder) {
    using Entry = TDVSoftPageBreakInfo;
    auto list = [](TCustomDVFormattedData& d) {
        std::vector<std::tuple<int, int, int>> v;
        if (d.GetSoftPageBreakList() != nullptr)
            for (const Entry& e : *d.GetSoftPageBreakList()) v.emplace_back(e.ItemNo, e.Offset, e.ExtraData);
        return v;
    };
    TDVStyle style;
    TDVCanvasFormattedData d(&style);
    for (int i = 0; i < 6; ++i) d.AddTextItem("Page text", 0, TDVTag{}, 0);
    EXPECT_EQ(d.GetSoftPageBreakList(), nullptr);

    d.AddSoftPageBreak({3, 1, -1});
    d.AddSoftPageBreak({1, 5, -1});
    d.AddSoftPageBreak({5, 0, 2});   // a part of a multi-part item
    d.AddSoftPageBreak({5, 1, 40});  // its next part
    using V = std::vector<std::tuple<int, int, int>>;
    EXPECT_EQ(list(d), (V{{1, 5, -1}, {3, 1, -1}, {5, 0, 2}, {5, 1, 40}}));

    // The same page again: its entry is updated.
    d.AddSoftPageBreak({3, 1, 12});
    EXPECT_EQ(list(d), (V{{1, 5, -1}, {3, 1, 12}, {5, 0, 2}, {5, 1, 40}}));

    // Kept while locked, freed otherwise.
    d.SetState(dvfsKeepSoftPageBreaks);
    EXPECT_FALSE(d.ClearSoftPageBreaks());
    EXPECT_EQ(list(d).size(), 4u);
    d.ClearState(dvfsKeepSoftPageBreaks);
    EXPECT_TRUE(d.ClearSoftPageBreaks());
    EXPECT_EQ(d.GetSoftPageBreakList(), nullptr);
    EXPECT_FALSE(d.ClearSoftPageBreaks());

    // A new pagination starts a new list.
    d.AddSoftPageBreak({2, 1, -1});
    EXPECT_EQ(list(d), (V{{2, 1, -1}}));
}
