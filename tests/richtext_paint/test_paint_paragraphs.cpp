// Paragraph backgrounds, the line-style selection band, page-break and
// checkpoint marks.
#include <memory>
#include <string>
#include <vector>

#include "test_paint_support.h"

using namespace painttest;

namespace {

constexpr platform::TColor kGreen = 0x00FF00;

TEST(PaintParagraphs, BackgroundRectangle) {
    struct Case {
        const char* name;
        uint16_t options;
        int maxTextWidth;
        int pictureWidth;  // 0: none
        int right;         // expected before the offsets; -1: the picture's right edge
    };
    // Margins 5 and 7, area 200, minimal text width 300 (document width 312), right indent 4.
    const Case cases[] = {
        {"document width", 0, 0, 0, 312 - 7 - 4},
        {"client width", dvoClientTextWidth, 0, 0, 200 - 7 - 4},
        {"maximal text width", 0, 100, 0, 5 + 100 - 4},
        {"never left of a piece", 0, 100, 150, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Doc doc(200);
        doc.data->LeftMargin = 5;
        doc.data->RightMargin = 7;
        doc.data->MinTextWidth = 300;
        doc.data->MaxTextWidth = c.maxTextWidth;
        doc.data->Options = c.options;
        int p;
        TParaInfo& para = doc.AddPara(p);
        para.LeftIndent = 10;
        para.FirstIndent = -6;
        para.RightIndent = 4;
        para.SpaceBefore = 3;
        para.Background.Color = kGreen;
        para.Background.BorderOffsets.SetAll(2);
        doc.Text("first", 0);
        doc.Text("aaaa bbbb cccc", p);
        if (c.pictureWidth > 0) doc.Picture(-1, c.pictureWidth, 10);
        doc.Format();
        doc.Paint(400, 200);
        ASSERT_EQ(doc.rec.paraBacks.size(), 2u);
        EXPECT_EQ(doc.rec.paraBacks[1].first, p);
        EXPECT_EQ(doc.rec.paraBackItems[1], 1);
        int64_t top = INT64_MAX, bottom = 0;
        for (int i = 1; i < doc.Count(); ++i) {
            top = std::min<int64_t>(top, doc.D(i).Top - doc.D(i).SpaceAbove);
            bottom = std::max<int64_t>(bottom, doc.D(i).Top + doc.D(i).Height + doc.D(i).SpaceBelow);
        }
        const TRect r = doc.rec.paraBacks[1].second;
        EXPECT_EQ(r.Left, 5 + 10 - 6 - 2);
        const TDVDrawLineInfo& lastPiece = doc.D(doc.Count() - 1);
        EXPECT_EQ(r.Right, (c.right >= 0 ? c.right : lastPiece.Left + lastPiece.Width) + 2);
        if (c.right < 0) {
            EXPECT_GT(lastPiece.Left + lastPiece.Width, 5 + 100 - 4);
        }
        EXPECT_EQ(r.Top, top - 2);
        EXPECT_EQ(r.Bottom, bottom + 2);
    }
}

TEST(PaintParagraphs, WhichParagraphsGetABackground) {
    Doc doc(200, false);
    int coloured, bordered;
    doc.AddPara(coloured).Background.Color = kGreen;
    doc.AddPara(bordered).Border.Style = TDVBorderStyle::dvbSingle;
    doc.Text("plain", 0);
    doc.Text("coloured", coloured);
    doc.Text("bordered", bordered);
    auto brk = std::make_unique<TDVBreakItemInfo>(doc.data.get());
    brk->StyleNo = dvsBreak;
    brk->ParaNo = coloured;  // a break never gets one, whatever its paragraph
    doc.data->AddItem("", std::move(brk));
    doc.Format();
    std::vector<int> calls;
    doc.style.OnDrawParaBack = [&](TDVStyle& st, platform::TCanvas&, int, const TRect&, bool&) {
        calls.push_back(st.DrawingItemNo);
    };
    // Without the event only paragraphs with a colour or a border are visited...
    doc.style.OnDrawParaBack = nullptr;
    platform::TBitmap bmp(200, 100);
    doc.Paint(bmp);
    const TDVDrawLineInfo& c = doc.D(1);
    EXPECT_EQ(bmp.Canvas().Pixels(150, c.Top + 1), kGreen);  // right of the text, inside the band
    EXPECT_EQ(bmp.Canvas().Pixels(150, doc.D(0).Top + 1), platform::clWhite);
    // ...with it every paragraph but the break.
    doc.style.OnDrawParaBack = [&](TDVStyle& st, platform::TCanvas&, int, const TRect&, bool&) {
        calls.push_back(st.DrawingItemNo);
    };
    doc.Paint(bmp);
    EXPECT_EQ(calls, (std::vector<int>{0, 1, 2}));
}

// The selection band of SelectionStyle dvssLines: the whole line height,
// with the paragraph's spacing before on its first line and after on its last.
TEST(PaintParagraphs, LineStyleBand) {
    Doc doc(60, false);
    doc.style.SelectionStyle = TDVSelectionStyle::dvssLines;
    doc.style.SelColor = doc.style.InactiveSelColor = kGreen;
    int p;
    TParaInfo& para = doc.AddPara(p);
    para.LeftIndent = 10;
    para.SpaceBefore = 6;
    para.SpaceAfter = 9;
    doc.Text("top", 0);
    doc.Text("aaaa bbbb cccc", p);
    doc.Text("end", 0);
    doc.Format();
    ASSERT_EQ(doc.Count(), 5);
    doc.Select(1, 1, 3, 5);  // the three lines of the middle paragraph
    platform::TBitmap bmp(80, 120);
    doc.Paint(bmp);
    // Column 9 lies left of the text: only the band reaches it.
    int firstGreen = -1, lastGreen = -1;
    for (int y = 0; y < 120; ++y)
        if (bmp.Canvas().Pixels(9, y) == kGreen) {
            if (firstGreen < 0) firstGreen = y;
            lastGreen = y;
        }
    EXPECT_EQ(firstGreen, doc.D(1).Top - 6);
    EXPECT_EQ(lastGreen + 1, doc.D(3).Top + doc.D(3).Height + doc.D(3).SpaceBelow + 9);
    for (int y = firstGreen; y <= lastGreen; ++y) ASSERT_EQ(bmp.Canvas().Pixels(9, y), kGreen) << y;
}

TEST(PaintParagraphs, NoBandOfItsOwnForAListMarker) {
    Doc doc(200, false);
    doc.style.SelectionStyle = TDVSelectionStyle::dvssLines;
    doc.style.SelColor = doc.style.InactiveSelColor = kGreen;
    int p;
    doc.AddPara(p).SpaceBefore = 8;
    TDVListLevel& level = doc.style.ListStyles().Add().Levels.Add();
    level.ListType = TDVListType::dvlstDecimal;
    level.FormatString = "%0:s.";
    level.MarkerIndent = 0;
    level.LeftIndent = 30;
    auto marker = std::make_unique<TDVMarkerItemInfo>(doc.data.get(), 0, 0, 1, false);
    marker->ParaNo = p;
    TDVMarkerItemInfo* m = marker.get();
    doc.data->AddItem("", std::move(marker));
    doc.data->RegisterMarker(0, m);
    doc.Text("entry", -1);
    TRecordingPicture* pic = doc.Picture(-1, 10, 10);
    doc.Format();
    doc.data->SelectAll();
    platform::TBitmap bmp(200, 60);
    doc.Paint(bmp);
    const TDVDrawLineInfo& md = doc.D(0);
    const TDVDrawLineInfo& pd = doc.D(2);
    ASSERT_EQ(doc.data->GetItem(pd.ItemNo), pic);
    // The space before the line: banded above the picture, not above the marker.
    const int y = md.Top - 4;
    EXPECT_EQ(bmp.Canvas().Pixels(pd.Left + 2, y), kGreen);
    EXPECT_EQ(bmp.Canvas().Pixels(md.Left + 2, y), platform::clWhite);
}

TEST(PaintParagraphs, PageBreaksAndCheckpoints) {
    Doc doc;
    doc.Text("one");
    doc.data->AddCheckpoint("cp", false, TDVTag{});
    doc.Text("two");
    doc.data->SetPageBreakBefore(1, true);
    doc.Text("three");
    doc.data->AddCheckpoint("end", true, TDVTag{});
    doc.Format();
    doc.data->SoftPageBreaks = std::make_unique<TDVSoftPageBreakList>();
    doc.data->SoftPageBreaks->push_back({2, 1, -1});
    doc.data->SoftPageBreaks->push_back({57, 1, -1});  // an item the document no longer has
    doc.Paint();
    EXPECT_TRUE(doc.rec.pageBreaks.empty());  // not shown without the options
    EXPECT_TRUE(doc.rec.checkpoints.empty());

    doc.data->Options = dvoShowPageBreaks | dvoShowCheckpoints;
    doc.Paint();
    ASSERT_EQ(doc.rec.pageBreaks.size(), 2u);
    EXPECT_EQ(doc.rec.pageBreaks[0], std::make_pair(doc.D(2).Top - 1, TDVPageBreakType::dvpbSoftPageBreak));
    EXPECT_EQ(doc.rec.pageBreaks[1], std::make_pair(doc.D(1).Top - 1, TDVPageBreakType::dvpbPageBreak));
    ASSERT_EQ(doc.rec.checkpoints.size(), 2u);
    EXPECT_EQ(doc.rec.checkpoints[0], std::make_pair(doc.D(1).Top, 1));
    EXPECT_EQ(doc.rec.checkpoints[1], std::make_pair(doc.data->DocumentHeight, -1));
}

}  // namespace

namespace {

// A bordered paragraph far taller than the screen (a picture claiming a huge
// height): the frame's left side runs over the whole clip, its top and
// bottom stay out of it.
TEST(PaintParagraphs, FrameOfAParagraphTallerThanTheScreen) {
    Doc doc(200, false);
    int p;
    TParaInfo& para = doc.AddPara(p);
    para.LeftIndent = 10;
    para.Border.Style = TDVBorderStyle::dvbSingle;
    para.Border.Color = kGreen;
    doc.Text("above", 0);
    TRecordingPicture* pic = doc.Picture(p, 20, 12);
    pic->ImageHeight = 50000000;
    doc.Text("below", 0);
    doc.Format();
    const TDVDrawLineInfo& d = doc.D(1);
    ASSERT_GT(d.Height, 1000000);
    platform::TBitmap bmp(100, 100);
    doc.Paint(bmp, d.Top + d.Height / 2);
    for (int y = 0; y < 100; ++y) ASSERT_EQ(bmp.Canvas().Pixels(10, y), kGreen) << y;
    for (int x = 20; x < 100; ++x) EXPECT_NE(bmp.Canvas().Pixels(x, 0), kGreen) << x;
}

}  // namespace
