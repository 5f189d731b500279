// End to end: a report-like document in a 640 x 480 view filling its form,
// grabbed before and after scrolling with the wheel, the keys and the bar,
// then re-wrapped at 320 pixels keeping the first visible item.
#include "DocViewTestSupport.h"

#include "PngWriter.h"
#include "platform/ui/ScrollCtrl.h"

using namespace docviewtest;

namespace {

constexpr platform::TColor kPictureColour = 0x5AB400;  // RGB(0, 180, 90)
constexpr platform::TColor kHeadingColour = 0xFF0000;  // pure blue

// Counts exact matches in the rows from top up to, but not including, bottom. A negative bottom
// stands for the bitmap's height, and both ends are clamped to the bitmap. Smoothed edge pixels of
// text are blends and do not count.
int CountColour(platform::TBitmap& bmp, platform::TColor c, int top = 0, int bottom = -1) {
    if (bottom < 0) bottom = bmp.Height();
    int n = 0;
    for (int y = std::max(0, top); y < std::min(bottom, bmp.Height()); ++y)
        for (int x = 0; x < bmp.Width(); ++x)
            if (bmp.Canvas().Pixels(x, y) == c) ++n;
    return n;
}

}  // namespace

TEST(DocViewEndToEnd, ReportScrolledByWheelKeysAndBar) {
    platform::SetWheelScrollLines(3);
    // Declared before the view, so it is destroyed after it; the view is given just a pointer.
    TDVStyle style;
    MakeSheet(style);
    platform::TForm form;
    form.SetClientWidth(640);
    form.SetClientHeight(480);
    TDocView view(&form);
    view.SetAlign(platform::TAlign::alClient);
    view.SetStyle(&style);
    view.AddStyledText("Informe de evaluaci\xF3n", 2, 0);
    for (int i = 0; i < 40; ++i)
        view.AddStyledText("Introductory paragraph " + std::to_string(i + 1) +
                           " of the report, long enough to wrap in a narrow window.", 0, 0);
    auto picture = std::make_unique<platform::TBitmap>(300, 200);
    picture->Canvas().Brush().Color = kPictureColour;
    picture->Canvas().FillRect(platform::TRect(0, 0, 300, 200));
    view.AddPicture("chart", std::move(picture), 0, 0);
    // Taken right after the picture is added, while it is still the last item.
    const int pictureItem = view.ItemCount() - 1;
    for (int i = 0; i < 300; ++i) view.AddStyledText(std::to_string(i + 1) + ". Numbered paragraph.", 0, 0);
    view.AddStyledText("Jump 1", 1, 0);
    form.Show();
    Pump();
    view.Format();
    Pump();

    platform::TBitmap top = view.Snapshot();
    EXPECT_TRUE(testsupport::WritePng(top, testsupport::TestOutputPath("docview_top.png")));
    platform::TBitmap topClient = view.ClientSnapshot();
    EXPECT_GT(CountColour(topClient, kHeadingColour), 20);

    for (int i = 0; i < 5; ++i) platform::SendToolkitWheel(view, -platform::kWheelDelta, 100, 100);
    // Five notches make ten steps, two for each notch at this wheel setting.
    EXPECT_EQ(view.VPos(), 10);
    view.SendKey(platform::VK_NEXT);
    view.SendKey(platform::VK_DOWN);
    view.TriggerScrollAction(platform::TScrollBarKind::sbVertical, platform::TScrollCode::scLineDown);
    Pump();
    // A page is the client height divided by 10, and the key and the bar add one step each. A
    // client height of 480 would give 10 + 48 + 2 = 60.
    EXPECT_EQ(view.VPos(), 10 + view.ClientHeight() / 10 + 2);

    platform::TBitmap scrolled = view.Snapshot();
    EXPECT_TRUE(testsupport::WritePng(scrolled, testsupport::TestOutputPath("docview_scrolled.png")));
    platform::TBitmap client = view.ClientSnapshot();
    TDocViewDVData& data = view.DVData();
    // Wrapped paragraphs take several draw items, so the item number cannot index DrawLines
    // directly.
    const int di = data.ItemToFirstDrawItem(pictureItem);
    ASSERT_GE(di, 0);
    const TDVDrawLineInfo& d = *data.DrawLines.Items(di);
    // Layout positions are in document pixels; taking off the scroll offsets gives the place in
    // the grabbed client area.
    const int y = d.Top - data.GetVertScrollOffset();
    const int x = d.Left - data.GetHorzScrollOffset();
    ASSERT_GT(y + 20, 0);
    ASSERT_LT(y + 20, client.Height());
    EXPECT_EQ(client.Canvas().Pixels(x + 20, y + 20), kPictureColour);
    EXPECT_NE(client.Canvas().Pixels(x + 20, y - 3), kPictureColour);  // the picture begins there
    // The heading was visible at the top, so its colour disappearing shows that the text really
    // moved.
    EXPECT_EQ(CountColour(client, kHeadingColour), 0);

    // Narrower: taller, and the same item first in view.
    const int first = data.GetFirstVisibleItemNo();
    const int height = view.GetDocumentHeight();
    // Format is not called again: the resize itself has to wrap the text anew and restore the
    // scroll position.
    form.SetClientWidth(320);
    Pump();
    EXPECT_GT(view.GetDocumentHeight(), height);
    EXPECT_EQ(data.GetFirstVisibleItemNo(), first);
    form.Hide();
}
