// A test window built from the painting parts: a scroller showing a
// formatted document through a buffer of each clip rectangle (background,
// then the draw lines), as the view control will. Scrolled to the middle of
// 10,000 paragraphs, with a line-style selection, a hovered hyperlink, a
// misspelling and special characters shown, it matches its golden; and what
// scrolling leaves on the screen (pixels moved, strips painted) is what a
// paint of the whole window at the new place gives.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Golden.h"
#include "platform/ui/Forms.h"
#include "richtext/model/DVBack.h"
#include "richtext/model/DVWordPaint.h"
#include "richtext/view/DVCanvasData.h"
#include "richtext/view/DVScroll.h"

using namespace richtext;
using platform::TBitmap;
using platform::TRect;

namespace {

constexpr int kParagraphs = 10000;

class TPaintWindow;

// The document of the window: offsets and background come from the window.
class TWindowData : public TDVCanvasFormattedData {
public:
    TWindowData(TDVStyle* style, TPaintWindow& window) : TDVCanvasFormattedData(style), window_(window) {}
    int GetHorzScrollOffset() override;
    int GetVertScrollOffset() override;
    int GetVSmallStep() override;
    TDVBackground* GetBackground() override { return &Background; }
    TDVBackground Background;

private:
    TPaintWindow& window_;
};

class TPaintWindow : public TDVScroller {
public:
    TPaintWindow(platform::TWinControl* parent, TDVStyle* style)
        : TDVScroller(parent), Data(std::make_unique<TWindowData>(style, *this)) {}
    std::unique_ptr<TWindowData> Data;
    int Paints = 0;

    // Lays the document out for the client width and sets the bars.
    void Format() {
        for (int pass = 0; pass < 2; ++pass) {
            Data->AreaWidth = ClientWidth();
            Data->AreaHeight = ClientHeight();
            Data->Format();
            const int step = VSmallStep();
            UpdateScrollBars(Data->DocWidth, (Data->DocHeight + step - 1) / step, false, true);
            if (Data->AreaWidth == ClientWidth()) break;
        }
    }

    // What the window shows for clip, painted afresh into a bitmap of its size.
    void PaintClip(TBitmap& buffer, const TRect& clip) {
        buffer.SetSize(clip.Width(), clip.Height());
        Data->DrawBackground(buffer.Canvas(), clip);
        Data->PaintDrawLines(buffer.Canvas(), clip, 0, 0, false, false, false, false);
    }

protected:
    void Paint(platform::TCanvas& canvas) override {
        ++Paints;
        const TRect clip = canvas.ClipRect();
        if (clip.Width() <= 0 || clip.Height() <= 0) return;
        TBitmap buffer(1, 1);
        PaintClip(buffer, clip);
        canvas.CopyRect(clip, buffer.Canvas(), TRect(0, 0, clip.Width(), clip.Height()));
    }
};

int TWindowData::GetHorzScrollOffset() { return window_.HPos(); }
int TWindowData::GetVertScrollOffset() { return window_.VPos() * window_.VSmallStep(); }
int TWindowData::GetVSmallStep() { return window_.VSmallStep(); }

class PaintWindow : public ::testing::Test {
protected:
    void SetUp() override {
        TFontInfo& normal = style.TextStyles().Items(0);
        normal.FontName = "Arial";
        normal.Size = 10;
        TFontInfo& link = style.TextStyles().Add();
        link.FontName = "Arial";
        link.Size = 10;
        link.Jump = true;
        link.Color = 0xC00000;  // blue
        link.HoverColor = 0x0000C0;  // red while hovered
        link.Style = platform::TFontStyles{platform::fsUnderline};
        linkStyle = style.TextStyles().Count() - 1;
        style.SelectionStyle = TDVSelectionStyle::dvssLines;
        style.SelColor = 0xD77800;
        style.InactiveSelColor = 0xD77800;
        style.SelTextColor = platform::clWhite;
        style.InactiveSelTextColor = platform::clWhite;

        form.SetBounds(0, 0, 420, 300);
        window.SetBounds(0, 0, 360, 240);
        window.SetBorderStyle(TBorderStyle::bsNone);
        form.Show();  // the viewport takes its size once shown
        window.HandleNeeded();
        TWindowData& d = *window.Data;
        d.LeftMargin = d.RightMargin = 6;
        d.TopMargin = d.BottomMargin = 4;
        d.Options = dvoShowSpecialCharacters;
        for (int i = 0; i < kParagraphs; ++i) {
            d.AddTextItem("Paragraph " + std::to_string(i) + " of the long document, wrapped where the window ends.",
                          0, TDVTag{}, 0);
            if (i == kParagraphs / 2 + 3) {
                d.AddTextItem(" and a link", linkStyle, TDVTag{}, -1);
                linkItem = d.ItemListCount() - 1;
            }
        }
        // A misspelling inside the paragraph just below the middle.
        const int spelled = kParagraphs / 2 + 1;
        d.GetItem(spelled)->WordPainters = std::make_unique<TDVWordPainterList>();
        d.GetItem(spelled)->WordPainters->Add(std::make_unique<TDVWordMisspellPainter>(5, 4));
        window.Format();
        middle = window.Data->DocHeight / 2 / window.VSmallStep();
    }

    // A line-style selection over two paragraphs near the middle, and the
    // link hovered.
    void Decorate() {
        TWindowData& d = *window.Data;
        const int first = d.ItemToFirstDrawItem(kParagraphs / 2 + 5);
        const int last = d.ItemToFirstDrawItem(kParagraphs / 2 + 6);
        d.FirstDrawItemNo = first;
        d.FirstDrawItemOffs = 7;
        d.LastDrawItemNo = last;
        d.LastDrawItemOffs = 5;
        d.HoveredJump = d.GetItem(linkItem)->JumpID;
        d.SetState(dvfsJumpHovered);
    }

    TDVStyle style;
    platform::TForm form;
    TPaintWindow window{&form, &style};
    int linkStyle = -1;
    int linkItem = -1;
    int middle = 0;
};

TEST_F(PaintWindow, MiddleOfALongDocumentMatchesItsGolden) {
    Decorate();
    window.SetVPos(middle, false);
    window.InvalidateClient();
    const TBitmap shot = window.ClientSnapshot();
    EXPECT_GT(window.Paints, 0);
    EXPECT_TRUE(testsupport::MatchesGolden(shot, "paint_window_middle.png"));
}

// Wheel notches and a page move the window's pixels and paint the strips
// they uncover; the result must be what a whole paint at the new place gives.
TEST_F(PaintWindow, ScrollingLeavesWhatAFreshPaintGives) {
    Decorate();
    window.SetVPos(middle, true);
    (void)window.ClientSnapshot();
    for (int notch = 0; notch < 3; ++notch) {
        window.MouseWheel(0, -platform::kWheelDelta, 10, 10);
        window.UpdateClient();
    }
    window.VScroll(platform::TScrollCode::scPageDown, 0);
    window.UpdateClient();
    window.MouseWheel(0, platform::kWheelDelta, 10, 10);
    window.UpdateClient();
    const int expected = middle + 3 * 2 + window.ClientHeight() / window.VSmallStep() - 2;
    EXPECT_EQ(window.VPos(), expected);
    const TBitmap scrolled = window.ClientSnapshot();
    TBitmap fresh(1, 1);
    window.PaintClip(fresh, TRect(0, 0, window.ClientWidth(), window.ClientHeight()));
    const testsupport::TPictureDifference diff = testsupport::ComparePictures(scrolled, fresh);
    EXPECT_TRUE(diff.Matches()) << diff.DifferingPixels << " pixels differ";
}

}  // namespace
