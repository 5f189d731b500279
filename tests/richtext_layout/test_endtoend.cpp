// A whole document laid out at 400 pixels and drawn piece by piece.
#include <algorithm>
#include <memory>
#include <vector>

#include "LayoutTestSupport.h"
#include "PngWriter.h"
#include "platform/gfx/Graphics.h"
#include "richtext/model/DVItemGraphic.h"
#include "richtext/model/DVMarker.h"

using namespace layouttest;

namespace {

constexpr int kWidth = 400;
constexpr platform::TColor kRed = 0x0000FF;

struct Box {
    int64_t l, t, r, b;
};

void Draw(TCustomDVFormattedData& data, TDVStyle& style, platform::TCanvas& canvas) {
    for (int i = 0; i < data.DrawLines.Count(); ++i) {
        const TDVDrawLineInfo* d = data.DrawLines.Items(i);
        TCustomDVItemInfo* item = data.GetItem(d->ItemNo);
        if (item->StyleNo >= 0) {
            TDVDrawTextParams p;
            p.Rect = platform::TRect(d->Left, d->Top, d->Left + d->Width, d->Top + d->Height);
            p.OffsetX = d->ExtraWidth;
            p.Unicode = (item->ItemOptions & dvioUnicodeText) != 0;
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
    const int heading = doc.AddTextStyle();
    st.TextStyles().Items(heading).FontName = "Arial";
    st.TextStyles().Items(heading).Size = 14;
    st.TextStyles().Items(heading).Style = platform::TFontStyles{platform::fsBold};
    int justP, rightP, centreP, tabP, listP;
    doc.AddPara(justP).Alignment = TDVAlignment::dvaJustify;
    doc.AddPara(rightP).Alignment = TDVAlignment::dvaRight;
    doc.AddPara(centreP).Alignment = TDVAlignment::dvaCenter;
    TDVTabInfo& tab = doc.AddPara(tabP).Tabs.Add();
    tab.SetPosition(200);
    tab.Align = TDVTabAlign::dvtaRight;
    doc.AddPara(listP);
    TDVListLevel& level = st.ListStyles().Add().Levels.Add();
    level.ListType = TDVListType::dvlstDecimal;
    level.FormatString = "%0:s.";
    level.MarkerIndent = 4;
    level.LeftIndent = 28;
    const int listNo = st.ListStyles().Count() - 1;

    doc.Text("A bold heading", 0, heading);
    const char* para = "Justified text fills each of its lines from the left edge to the right edge, "
                       "except the last line of the paragraph, which keeps to the left.";
    doc.Text(para, justP);
    doc.Text(para, justP);
    for (const char* entry : {"First entry of the list", "Second entry, long enough to wrap onto a second line"}) {
        auto marker = std::make_unique<TDVMarkerItemInfo>(doc.data.get(), listNo, 0, 1, false);
        marker->ParaNo = listP;
        TDVMarkerItemInfo* m = marker.get();
        doc.data->AddItem("", std::move(marker));
        doc.data->RegisterMarker(doc.data->ItemListCount() - 1, m);  // numbered in the document's list
        doc.Text(entry, -1);
    }
    doc.Text("Right-aligned", rightP);
    auto picture = std::make_unique<platform::TBitmap>(60, 40);
    picture->Canvas().Brush().Color = kRed;
    picture->Canvas().FillRect(platform::TRect(0, 0, 60, 40));
    doc.data->AddPicture("", std::move(picture), centreP, 0);
    auto brk = std::make_unique<TDVBreakItemInfo>(doc.data.get());
    brk->StyleNo = dvsBreak;
    doc.data->AddItem("", std::move(brk));
    doc.Text("Before", tabP);
    auto t = std::make_unique<TDVTabItemInfo>(doc.data.get());
    t->StyleNo = dvsTab;
    t->ParaNo = -1;  // continues the paragraph of "Before"
    doc.data->AddItem("", std::move(t));
    doc.Text("tabbed", -1);
    doc.Format();
    ASSERT_GT(doc.Count(), 10);

    const int height = doc.data->DocumentHeight + 10;
    platform::TBitmap bitmap(kWidth + 40, height);
    bitmap.Canvas().Brush().Color = platform::clWhite;
    bitmap.Canvas().FillRect(platform::TRect(0, 0, kWidth + 40, height));
    Draw(*doc.data, st, bitmap.Canvas());
    EXPECT_TRUE(testsupport::WritePng(bitmap, testsupport::TestOutputPath("layout.png")));

    // Line boxes.
    std::vector<Box> lines;
    for (int i = 0; i < doc.Count(); ++i) {
        const TDVDrawLineInfo& d = doc.D(i);
        const Box b{d.Left, int64_t{d.Top} - d.SpaceAbove, int64_t{d.Left} + d.Width,
                    int64_t{d.Top} + d.Height + d.SpaceBelow};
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
            const uint32_t p = row[x] & 0xFFFFFF;
            if (p == 0xFFFFFF) continue;
            if (x >= kWidth) ++inkRight;
            if (p == 0xFF0000 && !(x >= pictureDi->Left && x < pictureDi->Left + pictureDi->Width &&
                                   y >= pictureDi->Top && y < pictureDi->Top + pictureDi->Height))
                ++redOutside;
            const bool inLine = std::any_of(lines.begin(), lines.end(), [&](const Box& b) {
                return x >= b.l - 1 && x < b.r + 1 && y >= b.t && y < b.b;
            });
            if (!inLine) ++outside;
        }
    }
    EXPECT_EQ(inkRight, 0);
    EXPECT_EQ(redOutside, 0);
    EXPECT_EQ(outside, 0);
    EXPECT_EQ(pictureDi->Left, (kWidth - pictureDi->Width) / 2);
    // The tabbed text ends at the right tab's stop, on the line of "Before".
    const TDVDrawLineInfo& tabbed = doc.D(doc.Count() - 1);
    EXPECT_FALSE(tabbed.FromNewLine);
    EXPECT_EQ(tabbed.Left + tabbed.Width, 200);
}

}  // namespace
