// The document background behind items: the formatted data's background
// slot and the buffer prepared behind a picture that draws itself
// transparently.
#include <gtest/gtest.h>

#include <limits>
#include <memory>

#include "platform/gfx/Graphics.h"
#include "richtext/model/DVBack.h"
#include "richtext/model/DVItemGraphic.h"
#include "richtext/model/DVStyle.h"
#include "richtext/view/DVCanvasData.h"

namespace {

using namespace richtext;
using platform::TBitmap;
using platform::TColor;
using platform::TRect;

constexpr TColor kDoc = platform::RGB(250, 240, 200);
constexpr TColor kUntouched = platform::RGB(1, 2, 3);

// A window-less document with a background of its own.
struct BackData : TDVCanvasFormattedData {
    using TDVCanvasFormattedData::TDVCanvasFormattedData;
    TDVBackground Back{true};
    TColor Color = kDoc;
    TDVBackground* GetBackground() override { return &Back; }
    TColor GetColor() override { return Color; }
};

// A 5 x 3 tile in which every pixel differs, so that any misplacement shows.
std::unique_ptr<TBitmap> Tile() {
    auto bmp = std::make_unique<TBitmap>(5, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) bmp->Canvas().SetPixel(x, y, platform::RGB(30 + x * 40, 30 + y * 70, 90));
    return bmp;
}

struct Doc {
    TDVStyle style;
    BackData data{&style};
    int pictureNo = -1;

    // Text, a picture claiming pictureW x pictureH pixels, text; the
    // background tiled and scrolled with the document.
    Doc(int pictureW, int pictureH, TBackgroundStyle backStyle = TBackgroundStyle::bsTiledAndScrolled) {
        style.TextStyles().Items(0).FontName = "Arial";
        data.AreaWidth = 200;
        data.AreaHeight = 150;
        data.Back.Style = backStyle;
        data.Back.AssignImage(std::unique_ptr<platform::TGraphic>(Tile()));
        data.AddTextItem("before", 0, TDVTag{}, 0);
        data.AddPicture("", std::make_unique<TBitmap>(8, 8), 0, 0);
        pictureNo = data.ItemListCount() - 1;
        auto* pic = dynamic_cast<TDVGraphicItemInfo*>(data.GetItem(pictureNo));
        pic->ImageWidth = pictureW;
        pic->ImageHeight = pictureH;
        data.AddTextItem("after", 0, TDVTag{}, 0);
        data.Format();
    }
    // The whole window's background as the view would paint it.
    TBitmap Window() {
        TBitmap w(data.AreaWidth, data.AreaHeight);
        data.DrawBackground(w.Canvas(), platform::Rect(0, 0, data.AreaWidth, data.AreaHeight));
        return w;
    }
    const TDVDrawLineInfo& PictureDrawItem() { return *data.DrawLines.Items(data.ItemToFirstDrawItem(pictureNo)); }
};

// Every pixel of the buffer is the window's background at the same place.
void ExpectBufferMatchesWindow(Doc& doc, const TRect& r, TBitmap& buffer) {
    TBitmap window = doc.Window();
    const int hs = doc.data.HScrollOffset, vs = doc.data.VScrollOffset;
    int wrong = 0;
    for (int y = 0; y < buffer.Height(); ++y)
        for (int x = 0; x < buffer.Width(); ++x)
            if (buffer.Canvas().Pixels(x, y) != window.Canvas().Pixels(r.Left - hs + x, r.Top - vs + y)) ++wrong;
    EXPECT_EQ(wrong, 0);
}

TEST(BackgroundBuffer, LargePictureBuffersOnlyItsVisiblePart) {
    // 100,000 pixels a side would be a 40 GB image; the largest size a
    // picture can claim must not overflow either.
    for (int side : {100000, std::numeric_limits<int>::max()}) {
        SCOPED_TRACE(side);
        Doc doc(side, side);
        const TDVDrawLineInfo& di = doc.PictureDrawItem();
        doc.data.HScrollOffset = di.Left + 1000;
        doc.data.VScrollOffset = di.Top + 2000;
        TRect r;
        bool useBitmap = false;
        std::unique_ptr<TBitmap> bitmap;
        TColor color = platform::clNone;
        doc.data.PaintToBuffer(doc.pictureNo, r, useBitmap, bitmap, color, true);
        ASSERT_TRUE(useBitmap);
        ASSERT_TRUE(bitmap);
        EXPECT_EQ(color, kDoc);
        // The whole window lies inside the picture.
        EXPECT_EQ(r, platform::Bounds(doc.data.HScrollOffset, doc.data.VScrollOffset, 200, 150));
        EXPECT_EQ(bitmap->Width(), 200);
        EXPECT_EQ(bitmap->Height(), 150);
        ExpectBufferMatchesWindow(doc, r, *bitmap);
    }
}

TEST(BackgroundBuffer, PartlyVisiblePictureAtItsImageRectangle) {
    Doc doc(60, 40);
    const TDVDrawLineInfo& di = doc.PictureDrawItem();
    doc.data.HScrollOffset = 0;
    doc.data.VScrollOffset = di.Top + 25;  // the picture's top 24 rows are above the window
    TRect r;
    bool useBitmap = false;
    auto bitmap = std::make_unique<TBitmap>(3, 3);  // a buffer handed in is reused
    TBitmap* given = bitmap.get();
    TColor color = platform::clNone;
    doc.data.PaintToBuffer(doc.pictureNo, r, useBitmap, bitmap, color, true);
    ASSERT_TRUE(useBitmap);
    EXPECT_EQ(bitmap.get(), given);
    // spacing 1: the image starts one pixel in
    EXPECT_EQ(r, TRect(di.Left + 1, di.Top + 25, di.Left + 61, di.Top + 41));
    EXPECT_EQ(bitmap->Width(), 60);
    EXPECT_EQ(bitmap->Height(), 16);
    ExpectBufferMatchesWindow(doc, r, *bitmap);

    // A rectangle of the caller's, cut to the window just the same.
    TRect own(-30, doc.data.VScrollOffset - 5, 50, doc.data.VScrollOffset + 7);
    doc.data.PaintToBuffer(doc.pictureNo, own, useBitmap, bitmap, color, false);
    ASSERT_TRUE(useBitmap);
    EXPECT_EQ(own, TRect(0, doc.data.VScrollOffset, 50, doc.data.VScrollOffset + 7));
    ExpectBufferMatchesWindow(doc, own, *bitmap);
}

TEST(BackgroundBuffer, NoBufferWhenTheBackgroundGivesNone) {
    struct Case {
        const char* name;
        int pictureW, pictureH;
        TBackgroundStyle style;
        int scrollBelowPicture;  // scrolls the picture out of the window by this much
        bool paraColour;
        int itemDelta;  // asks for another item than the picture
        TColor wantColor;
    };
    const Case cases[] = {
        {"scrolled out of view", 100000, 500, TBackgroundStyle::bsTiled, 600, false, 0, kDoc},
        {"left of the window", 300, 40, TBackgroundStyle::bsTiled, 0, false, 0, kDoc},
        {"no background picture", 60, 40, TBackgroundStyle::bsNoBitmap, 0, false, 0, kDoc},
        {"paragraph colour", 60, 40, TBackgroundStyle::bsTiled, 0, true, 0, platform::clYellow},
        {"item number past the end", 60, 40, TBackgroundStyle::bsTiled, 0, false, 100, kDoc},
        {"negative item number", 60, 40, TBackgroundStyle::bsTiled, 0, false, -100, kDoc},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Doc doc(c.pictureW, c.pictureH, c.style);
        if (c.paraColour) doc.style.ParaStyles().Items(0).Background.Color = platform::clYellow;
        const TDVDrawLineInfo& di = doc.PictureDrawItem();
        if (c.scrollBelowPicture > 0) doc.data.VScrollOffset = di.Top + c.scrollBelowPicture + 2;
        if (c.pictureW == 300) doc.data.HScrollOffset = di.Left + 400;
        TRect r;
        bool useBitmap = true;
        std::unique_ptr<TBitmap> bitmap;
        TColor color = platform::clNone;
        doc.data.PaintToBuffer(doc.pictureNo + c.itemDelta, r, useBitmap, bitmap, color, true);
        EXPECT_FALSE(useBitmap);
        EXPECT_FALSE(bitmap);
        EXPECT_EQ(color, c.wantColor);
    }
}

TEST(BackgroundBuffer, DrawBackgroundWithoutAPictureFillsTheColour) {
    struct Plain : TDVCanvasFormattedData {
        using TDVCanvasFormattedData::TDVCanvasFormattedData;
        TColor GetColor() override { return platform::clAqua; }
    };
    TDVStyle style;
    Plain data(&style);
    data.AreaWidth = 50;
    data.AreaHeight = 40;
    TBitmap canvas(30, 30);
    canvas.Canvas().Brush().Color = kUntouched;
    canvas.Canvas().FillRect(platform::Rect(0, 0, 30, 30));
    data.DrawBackground(canvas.Canvas(), platform::Rect(10, 10, 30, 25));
    EXPECT_EQ(canvas.Canvas().Pixels(0, 0), platform::clAqua);
    EXPECT_EQ(canvas.Canvas().Pixels(19, 14), platform::clAqua);
    EXPECT_EQ(canvas.Canvas().Pixels(20, 15), kUntouched);  // the canvas's origin is the rectangle's corner
}

}  // namespace
