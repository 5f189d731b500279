// A whole document painted into a bitmap and compared with its golden: a
// heading, justified paragraphs with a background and a border, a list, a
// right-aligned line, a centred picture, a break and a tab.
#include <memory>

#include "Golden.h"
#include "richtext/model/DVItemGraphic.h"
#include "richtext/model/DVMarker.h"
#include "test_paint_support.h"

using namespace painttest;

namespace {

// Width of both the layout and the bitmap, so the right-hand edges fall inside the picture;
// another value needs another golden.
constexpr int kWidth = 400;

TEST(PaintGolden, EndToEndDocumentPaintedWhole) {
    Doc doc(kWidth, false);
    TDVStyle& st = doc.style;
    doc.data->LeftMargin = doc.data->RightMargin = 8;
    doc.data->TopMargin = doc.data->BottomMargin = 6;
    const int heading = doc.AddTextStyle("Arial");
    st.TextStyles().Items(heading).Size = 14;
    st.TextStyles().Items(heading).Style = platform::TFontStyles{platform::fsBold};
    const int link = doc.AddTextStyle();
    st.TextStyles().Items(link).Jump = true;
    st.TextStyles().Items(link).Color = 0xC00000;
    st.TextStyles().Items(link).Style = platform::TFontStyles{platform::fsUnderline};
    // AddPara hands back the new style's number through its argument. Each returned reference is
    // finished with before the next AddPara call, so nothing here relies on it staying valid while
    // the list grows.
    int justP, rightP, centreP, tabP, listP;
    TParaInfo& just = doc.AddPara(justP);
    just.Alignment = TDVAlignment::dvaJustify;
    just.SpaceBefore = just.SpaceAfter = 4;
    just.Background.Color = 0xE0F0FF;
    just.Background.BorderOffsets.SetAll(3);
    just.Border.Style = TDVBorderStyle::dvbSingle;
    just.Border.Color = 0x806040;
    just.Border.BorderOffsets.SetAll(4);
    doc.AddPara(rightP).Alignment = TDVAlignment::dvaRight;
    TParaInfo& centre = doc.AddPara(centreP);
    centre.Alignment = TDVAlignment::dvaCenter;
    centre.Border.Style = TDVBorderStyle::dvbDouble;
    centre.Border.Color = 0x008000;
    TDVTabInfo& tab = doc.AddPara(tabP).Tabs.Add();
    tab.SetPosition(200);
    tab.Align = TDVTabAlign::dvtaRight;
    doc.AddPara(listP).Background.Color = 0xF0F0F0;
    TDVListLevel& level = st.ListStyles().Add().Levels.Add();
    level.ListType = TDVListType::dvlstDecimal;
    level.FormatString = "%0:s.";
    level.MarkerIndent = 4;
    level.LeftIndent = 28;
    // Index of the list style just added, by which the markers refer to it.
    const int listNo = st.ListStyles().Count() - 1;

    doc.Text("A bold heading", 0, heading);
    const char* para = "Justified text fills each of its lines from the left edge to the right edge, "
                       "except the last line of the paragraph, which keeps to the left.";
    doc.Text(para, justP);
    doc.Text(para, justP);
    for (const char* entry : {"First entry of the list", "Second entry, long enough to wrap onto a second line"}) {
        // The marker opens the paragraph and carries its style; the entry's text follows with -1
        // and so stays on the marker's line. The raw pointer is taken before the move, because
        // RegisterMarker still needs it once the document has the item, along with the index of
        // that last item.
        auto marker = std::make_unique<TDVMarkerItemInfo>(doc.data.get(), listNo, 0, 1, false);
        marker->ParaNo = listP;
        TDVMarkerItemInfo* m = marker.get();
        doc.data->AddItem("", std::move(marker));
        doc.data->RegisterMarker(doc.data->ItemListCount() - 1, m);
        doc.Text(entry, -1);
    }
    doc.Text("Right-aligned with a ", rightP);
    // With -1 the link continues the paragraph begun above, so both pieces are right-aligned as
    // one line.
    doc.Text("hyperlink", -1, link);
    auto picture = std::make_unique<platform::TBitmap>(60, 40);
    picture->Canvas().Brush().Color = 0x0000FF;
    picture->Canvas().FillRect(TRect(0, 0, 60, 40));
    doc.data->AddPicture("", std::move(picture), centreP, 0);
    auto brk = std::make_unique<TDVBreakItemInfo>(doc.data.get());
    brk->StyleNo = dvsBreak;
    doc.data->AddItem("", std::move(brk));
    doc.Text("Before", tabP);
    auto t = std::make_unique<TDVTabItemInfo>(doc.data.get());
    t->StyleNo = dvsTab;
    // Keeps the tab on the line of "Before"; "tabbed" joins it the same way and ends at the
    // right-aligned stop.
    t->ParaNo = -1;
    doc.data->AddItem("", std::move(t));
    doc.Text("tabbed", -1);
    doc.Format();

    // Format has to come first: the bitmap takes its height from the layout, so a change in the
    // document's height also changes the picture's size.
    platform::TBitmap bmp(kWidth, doc.data->DocumentHeight);
    doc.Paint(bmp);
    EXPECT_TRUE(testsupport::MatchesGolden(bmp, "paint_endtoend.png"));
}

}  // namespace
