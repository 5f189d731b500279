// A canvas attached to a painter that someone else owns (widget painting,
// printing): drawing goes through it, clipping reaches it, resolution and
// fonts follow the device, and detaching leaves the painter to its owner.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "platform/gfx/Graphics.h"
#include "platform/gfx/QtBridge.h"

using namespace platform;

namespace {

class PainterCanvas : public testing::Test {
protected:
    static void SetUpTestSuite() { EnsureGuiApplication(); }
};

QImage WhiteImage(int w, int h) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::white);
    return img;
}

TColor At(const QImage& img, int x, int y) { return FromQColor(QColor::fromRgb(img.pixel(x, y))); }

}  // namespace

TEST_F(PainterCanvas, DrawsThroughTheOutsidePainterUntilDetached) {
    QImage img = WhiteImage(100, 50);
    QPainter painter(&img);
    {
        TPainterCanvas c(&painter);
        EXPECT_EQ(c.PixelsPerInch(), 96);
        EXPECT_EQ(c.ClipRect(), Rect(0, 0, 100, 50));  // the device's size
        c.Brush().Color = clRed;
        c.FillRect(Rect(10, 10, 20, 20));
        c.Pen().Color = clBlue;
        c.MoveTo(0, 30);
        c.LineTo(50, 30);
        EXPECT_EQ(c.Pixels(15, 15), clRed);  // read back through the painter's image
        EXPECT_EQ(c.Pixels(200, 15), clNone);

        // The canvas clip reaches the painter.
        c.SetClipRect(Rect(60, 0, 70, 50));
        c.Brush().Color = clLime;
        c.FillRect(Rect(50, 40, 100, 45));
        c.ResetClip();

        c.Font().Name = "Arial";
        c.Font().SetHeight(-13);
        c.Font().Color = clBlack;
        c.Brush().Color = clYellow;
        c.TextOut(70, 2, "ab");
        EXPECT_EQ(c.PenPos(), TPoint(70 + c.TextWidth("ab"), 2));
    }
    // Detached: the painter is still the owner's and still paints.
    EXPECT_TRUE(painter.isActive());
    painter.fillRect(QRect(0, 0, 2, 2), Qt::green);
    painter.end();

    EXPECT_EQ(At(img, 10, 10), clRed);
    EXPECT_EQ(At(img, 19, 19), clRed);
    EXPECT_EQ(At(img, 20, 20), clWhite);
    EXPECT_EQ(At(img, 0, 30), clBlue);
    EXPECT_EQ(At(img, 49, 30), clBlue);
    EXPECT_EQ(At(img, 50, 30), clWhite);  // the end pixel is left out
    EXPECT_EQ(At(img, 59, 42), clWhite);
    EXPECT_EQ(At(img, 60, 42), clLime);
    EXPECT_EQ(At(img, 69, 42), clLime);
    EXPECT_EQ(At(img, 70, 42), clWhite);
    EXPECT_EQ(At(img, 70, 2), clYellow);  // the text cell's background
    EXPECT_EQ(At(img, 0, 0), RGB(0, 255, 0));
}

TEST_F(PainterCanvas, PrinterResolutionSetsFontSizes) {
    QImage img = WhiteImage(400, 200);
    QPainter painter(&img);
    TCanvas c;
    c.Font().Name = "Arial";
    c.Font().SetSize(10);
    const int screenHeight = c.TextHeight("Xy");
    AttachCanvas(c, &painter, 600);
    EXPECT_EQ(c.PixelsPerInch(), 600);
    EXPECT_EQ(c.Font().PixelsPerInch(), 600);
    EXPECT_EQ(c.Font().Size(), 10);
    EXPECT_EQ(c.Font().Height(), -83);
    EXPECT_NEAR(c.TextHeight("Xy"), screenHeight * 600 / 96, 6);
    TOutlineTextMetric otm;
    ASSERT_TRUE(c.GetOutlineTextMetrics(otm));
    EXPECT_EQ(otm.emHeight, 83);
    EXPECT_EQ(otm.subscriptSize.cy, 54);  // 1331 * 83 / 2048

    DetachCanvas(c);
    // Without a surface nothing is drawn and nothing fails.
    c.Brush().Color = clRed;
    c.FillRect(Rect(0, 0, 10, 10));
    c.TextOut(0, 0, "x");
    painter.end();
    EXPECT_EQ(At(img, 5, 5), clWhite);
}

TEST_F(PainterCanvas, ABitmapCanvasDrawsOnItsBitmapAgainOnceDetached) {
    TBitmap bmp(20, 20);
    QImage img = WhiteImage(20, 20);
    QPainter painter(&img);
    TCanvas& c = bmp.Canvas();
    AttachCanvas(c, &painter);
    c.Brush().Color = clRed;
    c.FillRect(Rect(0, 0, 10, 10));
    DetachCanvas(c);
    painter.end();
    c.Brush().Color = clBlue;
    c.FillRect(Rect(10, 10, 20, 20));
    EXPECT_EQ(At(img, 5, 5), clRed);
    EXPECT_EQ(At(img, 15, 15), clWhite);
    EXPECT_EQ(c.Pixels(5, 5), clWhite);
    EXPECT_EQ(c.Pixels(15, 15), clBlue);
}
