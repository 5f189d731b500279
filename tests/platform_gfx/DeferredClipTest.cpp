// A vector device (a PDF printer) records every clip it is given as a new
// graphics state: the canvas hands its clip on only when drawing needs it,
// and what is drawn still lands exactly where the clip lets it. A recording
// device stands in for the printer here and keeps, for each drawing, the
// clip the device had then.
#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainterPath>
#include <QPainter>
#include <QTextItem>

#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/Graphics.h"
#include "platform/gfx/QtBridge.h"

using namespace platform;

namespace {

struct TDrawn {
    std::string what;  // "rect", "text ab", "line"
    QRect box;         // the rectangle filled; the glyphs' ink of a text
    bool clipped = false;
    QRect clip;
};

class TRecordingEngine : public QPaintEngine {
public:
    TRecordingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    Type type() const override { return QPaintEngine::User; }
    void updateState(const QPaintEngineState& s) override {
        const DirtyFlags f = s.state();
        if (f & (DirtyClipRegion | DirtyClipPath | DirtyClipEnabled)) ++clipChanges;
        if (f & DirtyClipRegion) Take(s.clipOperation(), s.clipRegion().boundingRect());
        if (f & DirtyClipPath) Take(s.clipOperation(), s.clipPath().boundingRect().toAlignedRect());
        if (f & DirtyClipEnabled) clipped = s.isClipEnabled() && clipped;
    }
    void drawRects(const QRect* rects, int n) override {
        for (int i = 0; i < n; ++i) drawn.push_back({"rect", rects[i], clipped, clip});
    }
    void drawRects(const QRectF* rects, int n) override {
        for (int i = 0; i < n; ++i) drawn.push_back({"rect", rects[i].toAlignedRect(), clipped, clip});
    }
    void drawLines(const QLine*, int) override { drawn.push_back({"line", QRect(), clipped, clip}); }
    void drawLines(const QLineF*, int) override { drawn.push_back({"line", QRect(), clipped, clip}); }
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override { drawn.push_back({"shape", QRect(), clipped, clip}); }
    void drawPath(const QPainterPath&) override { drawn.push_back({"shape", QRect(), clipped, clip}); }
    void drawTextItem(const QPointF& at, const QTextItem& item) override {
        const QRectF ink = QFontMetricsF(item.font(), paintDevice()).tightBoundingRect(item.text()).translated(at);
        drawn.push_back({"text " + item.text().toStdString(), ink.toAlignedRect(), clipped, clip});
    }
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}

    int clipChanges = 0;
    bool clipped = false;
    QRect clip;
    std::vector<TDrawn> drawn;

private:
    void Take(Qt::ClipOperation op, const QRect& r) {
        clipped = op != Qt::NoClip;
        clip = op == Qt::IntersectClip ? clip.intersected(r) : r;
    }
};

// A page of 1000 x 1000 pixels at 600 dpi drawn through the engine above.
class TRecordingDevice : public QPaintDevice {
public:
    QPaintEngine* paintEngine() const override { return &engine; }
    mutable TRecordingEngine engine;

protected:
    int metric(PaintDeviceMetric m) const override {
        switch (m) {
            case PdmWidth:
            case PdmHeight: return 1000;
            case PdmWidthMM:
            case PdmHeightMM: return 42;
            case PdmDpiX:
            case PdmDpiY:
            case PdmPhysicalDpiX:
            case PdmPhysicalDpiY: return 600;
            case PdmDepth: return 32;
            case PdmNumColors: return INT_MAX;
            case PdmDevicePixelRatio: return 1;
            case PdmDevicePixelRatioScaled: return static_cast<int>(devicePixelRatioFScale());
            default: return 0;
        }
    }
};

class DeferredClip : public testing::Test {
protected:
    static void SetUpTestSuite() { EnsureGuiApplication(); }
    void SetUp() override {
        painter = std::make_unique<QPainter>(&device);
        AttachCanvas(canvas, painter.get(), 600);
        canvas.Brush().Color = clRed;
        canvas.Font().Name = "Liberation Sans";
        canvas.Font().SetSize(10);
        canvas.Font().Color = clBlack;
    }
    void TearDown() override {
        DetachCanvas(canvas);
        painter->end();
    }
    TRecordingEngine& Engine() { return device.engine; }
    // The clip changes that reached the device while f ran.
    template <class F>
    int ChangesIn(F f) {
        const int before = Engine().clipChanges;
        f();
        return Engine().clipChanges - before;
    }
    // Text with a clear background, as documents draw it.
    void Text(int x, int y, std::u16string_view s) {
        canvas.Brush().Style = TBrushStyle::bsClear;
        canvas.TextOut(x, y, s);
        canvas.Brush().Style = TBrushStyle::bsSolid;
    }

    TRecordingDevice device;
    std::unique_ptr<QPainter> painter;
    TCanvas canvas;
};

QRect Q(int l, int t, int r, int b) { return QRect(l, t, r - l, b - t); }

}  // namespace

TEST_F(DeferredClip, ClipsReplacedWithNothingDrawnNeverReachTheDevice) {
    EXPECT_EQ(ChangesIn([&] {
                  canvas.SetClipRect(Rect(0, 0, 500, 500));
                  canvas.SetClipRect(Rect(10, 10, 400, 400));
                  canvas.ResetClip();
                  canvas.SetClipRect(Rect(100, 100, 500, 500));
              }),
              0);
    // A line needs the clip: it arrives, the last one only.
    canvas.Pen().Color = clBlue;
    canvas.MoveTo(0, 300);
    canvas.LineTo(900, 300);
    ASSERT_FALSE(Engine().drawn.empty());
    const TDrawn& line = Engine().drawn.back();
    EXPECT_TRUE(line.clipped);
    EXPECT_EQ(line.clip, Q(100, 100, 500, 500));
    // Back and forth to the clip the device has: nothing new is recorded.
    EXPECT_EQ(ChangesIn([&] {
                  canvas.SetClipRect(Rect(0, 0, 50, 50));
                  canvas.SetClipRect(Rect(100, 100, 500, 500));
                  canvas.LineTo(900, 310);
              }),
              0);
}

TEST_F(DeferredClip, FillsAreCutByTheCanvasAndChangeTheDeviceClipOnlyWhereItWouldCutThem) {
    canvas.SetClipRect(Rect(100, 100, 500, 500));
    canvas.FillRect(Rect(200, 200, 300, 300));  // the first clip of the page
    struct Case {
        const char* name;
        TRect clip, fill;
        QRect drawn;
        int changes;
        QRect deviceClip;
    } cases[] = {
        // The canvas clip widened; the fill lies within the device's clip.
        {"inside", Rect(0, 0, 1000, 1000), Rect(200, 200, 300, 300), Q(200, 200, 300, 300), 0, Q(100, 100, 500, 500)},
        // Cut by the canvas clip to what lies inside the device's.
        {"cut", Rect(150, 150, 1000, 1000), Rect(50, 50, 250, 250), Q(150, 150, 250, 250), 0, Q(100, 100, 500, 500)},
        // Reaching past the device's clip: the canvas clip is handed on.
        {"past", Rect(0, 0, 1000, 1000), Rect(50, 50, 150, 150), Q(50, 50, 150, 150), 1, Q(0, 0, 1000, 1000)},
        // Nothing of it inside the canvas clip: nothing is drawn or changed.
        {"outside", Rect(0, 0, 10, 10), Rect(50, 50, 150, 150), QRect(), 0, Q(0, 0, 1000, 1000)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t before = Engine().drawn.size();
        canvas.SetClipRect(c.clip);
        EXPECT_EQ(ChangesIn([&] { canvas.FillRect(c.fill); }), c.changes);
        if (c.drawn.isNull()) {
            EXPECT_EQ(Engine().drawn.size(), before);
            continue;
        }
        ASSERT_EQ(Engine().drawn.size(), before + 1);
        EXPECT_EQ(Engine().drawn.back().box, c.drawn);
        EXPECT_EQ(Engine().drawn.back().clip, c.deviceClip);
    }
    // Several rectangles at once: one change when any reaches past.
    canvas.SetClipRect(Rect(200, 200, 400, 400));
    canvas.MoveTo(250, 250);
    canvas.LineTo(260, 250);  // a line takes the clip along: the device now clips to 200..400
    canvas.SetClipRect(Rect(0, 0, 1000, 1000));
    EXPECT_EQ(ChangesIn([&] { canvas.FillRects({Rect(210, 210, 220, 220), Rect(300, 300, 310, 310)}); }), 0);
    EXPECT_EQ(ChangesIn([&] { canvas.FillRects({Rect(210, 210, 220, 220), Rect(500, 500, 510, 510)}); }), 1);
    EXPECT_EQ(Engine().drawn.back().clip, Q(0, 0, 1000, 1000));
}

TEST_F(DeferredClip, TextNeedsTheClipOnlyWhereItsGlyphsCouldReachOutOfIt) {
    // A line takes the clip along: the device clips to the page.
    auto pageClip = [&] {
        canvas.SetClipRect(Rect(0, 0, 1000, 1000));
        canvas.MoveTo(0, 0);
        canvas.LineTo(5, 0);
    };
    const int h = canvas.TextHeight(u"Xy");
    // A family without an italic or a bold face.
    const char* const kOneFace = "DejaVu Math TeX Gyre";
    struct Case {
        const char* name;
        std::u16string text;
        TRect clip;
        TFontStyles style;
        bool handedOn;
        unsigned align = TA_LEFT;
        const char* face = "Liberation Sans";
    } cases[] = {
        // Latin text well inside a cell's clip: the page's clip serves.
        {"inside", u"Factor 55", Rect(100, 100, 900, 100 + 2 * h), {}, false},
        {"accents", u"Peque\u00F1a \u00C1rea (%)", Rect(100, 100, 900, 100 + 2 * h), {}, false},
        // The family's own italic and bold faces: measured as drawn.
        {"italic", u"Factor", Rect(100, 100, 900, 100 + 2 * h), fsItalic, false},
        {"bold italic", u"Factor", Rect(100, 100, 900, 100 + 2 * h), fsBold | fsItalic, false},
        // The glyphs would cross the clip's right edge: it must cut them.
        {"long", u"Resultado del factor carga mental", Rect(100, 100, 300, 100 + 2 * h), {}, true},
        // A clip tighter than the line's own height.
        {"low", u"Factor", Rect(100, 140, 900, 100 + 2 * h), {}, true},
        // Lines drawn with the text reach out as the font draws them.
        {"underlined", u"Factor", Rect(100, 100, 900, 100 + 2 * h), fsUnderline, true},
        // Text the shaper may reorder or combine.
        {"hebrew", u"\u05D0\u05D1", Rect(100, 100, 900, 100 + 2 * h), {}, true},
        {"marks", u"e\u0301", Rect(100, 100, 900, 100 + 2 * h), {}, true},
        // A tab is moved to a tab stop, not by its advance.
        {"tab", u"a\tb", Rect(100, 100, 900, 100 + 2 * h), {}, true},
        // Right-to-left reading mirrors the brackets.
        {"right to left", u"(a)", Rect(100, 100, 900, 100 + 2 * h), {}, true, TA_RTLREADING},
        // A family with one face: its italic is slanted and its bold
        // overstruck by the font engine, past the upright glyphs' ink.
        {"made-up italic", u"Factor", Rect(100, 100, 900, 100 + 2 * h), fsItalic, true, TA_LEFT, kOneFace},
        {"made-up bold", u"Factor", Rect(100, 100, 900, 100 + 2 * h), fsBold, true, TA_LEFT, kOneFace},
        // Its regular face is drawn as measured.
        {"one face, regular", u"Factor", Rect(100, 100, 900, 100 + 2 * h), {}, false, TA_LEFT, kOneFace},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pageClip();
        canvas.Font().Name = c.face;
        canvas.Font().Style = c.style;
        canvas.SetTextAlign(c.align);
        canvas.SetClipRect(c.clip);
        EXPECT_EQ(ChangesIn([&] { Text(110, 110, c.text); }) > 0, c.handedOn);
        canvas.SetTextAlign(TA_LEFT);
        ASSERT_FALSE(Engine().drawn.empty());
        const TDrawn& last = Engine().drawn.back();
        EXPECT_TRUE(last.clipped);
        const QRect clip = Q(c.clip.Left, c.clip.Top, c.clip.Right, c.clip.Bottom);
        EXPECT_EQ(last.clip, c.handedOn ? clip : Q(0, 0, 1000, 1000));
        // Drawn without the canvas clip, the glyphs lie inside it all the same.
        if (!c.handedOn && last.what.rfind("text", 0) == 0) {
            EXPECT_TRUE(clip.contains(last.box)) << last.what;
        }
    }
    // Clips closing in on a text from each side, to a pixel inside its
    // glyphs: whenever the clip is not handed on, they lie inside it.
    canvas.Font().Name = "Liberation Sans";
    canvas.Font().Style = TFontStyles{};
    const std::u16string text = u"Wolf (jy) \u00C9pica";
    const int w = canvas.TextWidth(text);
    int kept = 0;
    for (int side = 0; side < 4; ++side)
        for (int d = 40; d >= -4; --d) {
            TRect clip(110 - 50, 110 - 50, 110 + w + 50, 110 + h + 50);
            if (side == 0) clip.Left = 110 - d;
            if (side == 1) clip.Top = 110 - d;
            if (side == 2) clip.Right = 110 + w + d;
            if (side == 3) clip.Bottom = 110 + h + d;
            pageClip();
            canvas.SetClipRect(clip);
            const bool handedOn = ChangesIn([&] { Text(110, 110, text); }) > 0;
            const TDrawn& last = Engine().drawn.back();
            const QRect want = Q(clip.Left, clip.Top, clip.Right, clip.Bottom);
            if (handedOn) {
                EXPECT_EQ(last.clip, want);
            } else {
                ++kept;
                EXPECT_TRUE(want.contains(last.box)) << "side " << side << ", " << d << " pixels out";
            }
        }
    EXPECT_GT(kept, 0);
}

TEST_F(DeferredClip, DetachingHandsTheLastClipToThePainter) {
    canvas.SetClipRect(Rect(10, 20, 30, 40));
    EXPECT_FALSE(painter->hasClipping());
    DetachCanvas(canvas);
    EXPECT_TRUE(painter->hasClipping());
    EXPECT_EQ(painter->clipBoundingRect().toAlignedRect(), Q(10, 20, 30, 40));
}
