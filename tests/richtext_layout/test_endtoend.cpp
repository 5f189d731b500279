// A whole document laid out at 400 pixels and drawn piece by piece.
#include <algorithm>
#include <memory>
#include <vector>

#include "EndToEndDoc.h"
#include "LayoutTestSupport.h"
#include "PngWriter.h"
#include "platform/gfx/Graphics.h"
#include "richtext/model/DVItemGraphic.h"
#include "richtext/model/DVMarker.h"

using namespace layouttest;

namespace {

// Lays out a sample document, draws its pieces in list order on a bitmap wider than the document,
// and then checks the pixels against the boxes the layout gave. The boxes of one line are merged
// first, and a pixel that is not white must lie in some line's box. The extra width on the right
// shows drawing that runs past the document.
constexpr int kWidth = 400;

// Left and top belong to the box, right and bottom do not. The 64-bit members keep sums of 32-bit
// coordinates from overflowing.
struct Box {
    int64_t l, t, r, b;
};

void Draw(TCustomDVFormattedData& data, TDVStyle& style, platform::TCanvas& canvas) {
    for (int i = 0; i < data.DrawLines.Count(); ++i) {
        const TDVDrawLineInfo* d = data.DrawLines.Items(i);
        TCustomDVItemInfo* item = data.GetItem(d->ItemNo);
        // Numbers from 0 up are text styles; negative ones stand for other kinds of items, which
        // paint themselves.
        if (item->StyleNo >= 0) {
            TDVDrawTextParams p;
            p.Rect = platform::TRect(d->Left, d->Top, d->Left + d->Width, d->Top + d->Height);
            p.OffsetX = d->ExtraWidth;
            p.Unicode = (item->ItemOptions & dvioUnicodeText) != 0;
            // An item broken over several lines has several draw items, so only the part belonging
            // to this one is drawn.
            style.DrawStyleText(data.DrawLines.GetSubString(i, data.Items()), canvas, item->ResolveStyleNo(style), p);
        } else if (item->GetBoolProperty(0)) {
            item->PaintFullWidth(d->Left, d->Left + d->Width, d->Top, canvas, 0, style, canvas.ClipRect(), d);
        } else {
            item->Paint(d->Left, d->Top, canvas, 0, style, d);
        }
    }
}

TEST(EndToEnd, DocumentDrawnInsideItsBoxes) {
    Doc doc(kWidth);
    TDVStyle& st = doc.style;
    const testsupport::EndToEndStyles s = testsupport::AddEndToEndStyles(st);
    testsupport::AddEndToEndOpening(*doc.data, s);
    doc.Text("Right-aligned", s.rightP);
    // The closing part has to be added last: the final checks take the last draw item for its
    // tabbed text.
    testsupport::AddEndToEndClosing(*doc.data, s);
    doc.Format();
    ASSERT_GT(doc.Count(), 10);

    const int height = doc.data->DocumentHeight + 10;
    platform::TBitmap bitmap(kWidth + 40, height);
    bitmap.Canvas().Brush().Color = platform::clWhite;
    // The bitmap must start white, because the scan below takes any other colour for ink.
    bitmap.Canvas().FillRect(platform::TRect(0, 0, kWidth + 40, height));
    Draw(*doc.data, st, bitmap.Canvas());
    EXPECT_TRUE(testsupport::WritePng(bitmap, testsupport::TestOutputPath("layout.png")));

    // Line boxes.
    std::vector<Box> lines;
    for (int i = 0; i < doc.Count(); ++i) {
        const TDVDrawLineInfo& d = doc.D(i);
        const Box b{d.Left, int64_t{d.Top} - d.SpaceAbove, int64_t{d.Left} + d.Width,
                    int64_t{d.Top} + d.Height + d.SpaceBelow};
        // A draw item that does not start a line widens the last box: {10, 0, 50, 15} and {50, 2,
        // 90, 20} become {10, 0, 90, 20}. The test for an empty list keeps back() valid.
        if (d.FromNewLine || lines.empty()) lines.push_back(b);
        else {
            Box& l = lines.back();
            l = {std::min(l.l, b.l), std::min(l.t, b.t), std::max(l.r, b.r), std::max(l.b, b.b)};
        }
    }
    const TDVDrawLineInfo* pictureDi = nullptr;
    for (int i = 0; i < doc.Count(); ++i)
        if (doc.data->GetItem(doc.D(i).ItemNo)->StyleNo == dvsPicture) pictureDi = &doc.D(i);
    ASSERT_NE(pictureDi, nullptr);
    int outside = 0, redOutside = 0, inkRight = 0;
    for (int y = 0; y < height; ++y) {
        const uint32_t* row = bitmap.ScanLine(y);
        for (int x = 0; x < kWidth + 40; ++x) {
            // Drops the top byte, so that only red, green and blue are compared.
            const uint32_t p = row[x] & 0xFFFFFF;
            if (p == 0xFFFFFF) continue;
            if (x >= kWidth) ++inkRight;
            // Pure red is expected from the picture alone, so red elsewhere means it was drawn out
            // of place.
            if (p == 0xFF0000 && !(x >= pictureDi->Left && x < pictureDi->Left + pictureDi->Width &&
                                   y >= pictureDi->Top && y < pictureDi->Top + pictureDi->Height))
                ++redOutside;
            const bool inLine = std::any_of(lines.begin(), lines.end(), [&](const Box& b) {
                // One pixel of slack is allowed at the sides, but none above or below.
                return x >= b.l - 1 && x < b.r + 1 && y >= b.t && y < b.b;
            });
            if (!inLine) ++outside;
        }
    }
    EXPECT_EQ(inkRight, 0);
    EXPECT_EQ(redOutside, 0);
    EXPECT_EQ(outside, 0);
    // The picture is centred: one 100 wide would start at (400 - 100) / 2 = 150.
    EXPECT_EQ(pictureDi->Left, (kWidth - pictureDi->Width) / 2);
    // The tabbed text ends at the right tab's stop, on the line of "Before".
    const TDVDrawLineInfo& tabbed = doc.D(doc.Count() - 1);
    EXPECT_FALSE(tabbed.FromNewLine);
    EXPECT_EQ(tabbed.Left + tabbed.Width, 200);
}

}  // namespace
