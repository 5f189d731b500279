// The whole document the layout and paint tests share: a bold "Arial"
// heading, two justified paragraphs, a numbered list, a right-aligned line,
// a centred picture, a break and a right tab. Each test fills in the
// right-aligned line and may decorate the paragraph styles before it lays
// the document out.
#pragma once

#include <memory>

#include "platform/gfx/Graphics.h"
#include "richtext/model/DVItem.h"
#include "richtext/model/DVItemGraphic.h"
#include "richtext/model/DVMarker.h"
#include "richtext/model/DVStyle.h"
#include "richtext/view/DVCanvasData.h"

namespace testsupport {

struct EndToEndStyles {
    int heading;  // text style
    int justP, rightP, centreP, tabP, listP;
    int listNo;
};

// Adds the heading's text style, the paragraph styles (justified, right,
// centred, with a right tab at 200, list) and a decimal list.
inline EndToEndStyles AddEndToEndStyles(richtext::TDVStyle& st) {
    using namespace richtext;
    EndToEndStyles s{};
    TFontInfo& heading = st.TextStyles().Add();
    heading.FontName = "Arial";
    heading.Size = 14;
    heading.Style = platform::TFontStyles{platform::fsBold};
    s.heading = st.TextStyles().Count() - 1;
    auto addPara = [&st]() {
        st.ParaStyles().Add();
        return st.ParaStyles().Count() - 1;
    };
    s.justP = addPara();
    st.ParaStyles().Items(s.justP).Alignment = TDVAlignment::dvaJustify;
    s.rightP = addPara();
    st.ParaStyles().Items(s.rightP).Alignment = TDVAlignment::dvaRight;
    s.centreP = addPara();
    st.ParaStyles().Items(s.centreP).Alignment = TDVAlignment::dvaCenter;
    s.tabP = addPara();
    TDVTabInfo& tab = st.ParaStyles().Items(s.tabP).Tabs.Add();
    tab.SetPosition(200);
    tab.Align = TDVTabAlign::dvtaRight;
    s.listP = addPara();
    TDVListLevel& level = st.ListStyles().Add().Levels.Add();
    level.ListType = TDVListType::dvlstDecimal;
    level.FormatString = "%0:s.";
    level.MarkerIndent = 4;
    level.LeftIndent = 28;
    s.listNo = st.ListStyles().Count() - 1;
    return s;
}

// The heading, the justified paragraphs and the two list entries.
inline void AddEndToEndOpening(richtext::TDVCanvasFormattedData& data, const EndToEndStyles& s) {
    using namespace richtext;
    data.AddTextItem("A bold heading", s.heading, TDVTag{}, 0);
    const char* para = "Justified text fills each of its lines from the left edge to the right edge, "
                       "except the last line of the paragraph, which keeps to the left.";
    data.AddTextItem(para, 0, TDVTag{}, s.justP);
    data.AddTextItem(para, 0, TDVTag{}, s.justP);
    for (const char* entry : {"First entry of the list", "Second entry, long enough to wrap onto a second line"}) {
        auto marker = std::make_unique<TDVMarkerItemInfo>(&data, s.listNo, 0, 1, false);
        marker->ParaNo = s.listP;
        TDVMarkerItemInfo* m = marker.get();
        data.AddItem("", std::move(marker));
        data.RegisterMarker(data.ItemListCount() - 1, m);  // numbered in the document's list
        data.AddTextItem(entry, 0, TDVTag{}, -1);
    }
}

// The centred 60 x 40 red picture, a break, and "Before", a tab and "tabbed".
inline void AddEndToEndClosing(richtext::TDVCanvasFormattedData& data, const EndToEndStyles& s) {
    using namespace richtext;
    auto picture = std::make_unique<platform::TBitmap>(60, 40);
    picture->Canvas().Brush().Color = 0x0000FF;
    picture->Canvas().FillRect(platform::TRect(0, 0, 60, 40));
    data.AddPicture("", std::move(picture), s.centreP, 0);
    auto brk = std::make_unique<TDVBreakItemInfo>(&data);
    brk->StyleNo = dvsBreak;
    data.AddItem("", std::move(brk));
    data.AddTextItem("Before", 0, TDVTag{}, s.tabP);
    auto t = std::make_unique<TDVTabItemInfo>(&data);
    t->StyleNo = dvsTab;
    t->ParaNo = -1;  // continues the paragraph of "Before"
    data.AddItem("", std::move(t));
    data.AddTextItem("tabbed", 0, TDVTag{}, -1);
}

}  // namespace testsupport
