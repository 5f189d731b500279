// Tab leaders on screen: the layout hands each tab its stop's leader, and the
// tab draws it between the text before it and the stop.
#include <memory>
#include <string>

#include "platform/rtl/PropStream.h"
#include "test_paint_support.h"

using namespace painttest;

namespace {

// "ab", a tab and "cd" in a paragraph with one stop at 200 (Courier New,
// 8 pixels a character: "ab" ends at 16).
struct TabDoc : Doc {
    TDVTabItemInfo* tab = nullptr;
    TabDoc(TDVTabAlign align, const std::string& leader, int32_t position = 200, int width = 300)
        : Doc(width, false) {
        int p;
        TDVTabInfo& stop = AddPara(p).Tabs.Add();
        stop.SetPosition(position);
        stop.Align = align;
        stop.Leader = leader;
        Text("ab", p);
        auto t = std::make_unique<TDVTabItemInfo>(data.get());
        t->StyleNo = dvsTab;
        t->ParaNo = -1;
        tab = t.get();
        data->AddItem("", std::move(t));
        Text("cd", -1);
    }
};

bool Dark(platform::TColor c) {
    return (c & 0xFF) + ((c >> 8) & 0xFF) + ((c >> 16) & 0xFF) < 3 * 160;
}

// Columns of [x0, x1) holding a dark pixel in rows [y0, y1).
int DarkColumns(platform::TBitmap& bmp, int x0, int x1, int y0, int y1) {
    int n = 0;
    for (int x = std::max(0, x0); x < std::min(x1, bmp.Width()); ++x)
        for (int y = std::max(0, y0); y < std::min(y1, bmp.Height()); ++y)
            if (Dark(bmp.Canvas().Pixels(x, y))) {
                ++n;
                break;
            }
    return n;
}

TEST(PaintTabs, LeaderDrawnBetweenTheTextAndTheStop) {
    struct Case {
        const char* name;
        TDVTabAlign align;
        const char* leader;
    };
    const Case cases[] = {
        {"left, dots", TDVTabAlign::dvtaLeft, "."},          {"right, dots", TDVTabAlign::dvtaRight, "."},
        {"left, hyphens", TDVTabAlign::dvtaLeft, "-"},       {"right, hyphens", TDVTabAlign::dvtaRight, "-"},
        {"left, underline", TDVTabAlign::dvtaLeft, "_"},     {"right, underline", TDVTabAlign::dvtaRight, "_"},
        {"centre, equal signs", TDVTabAlign::dvtaCenter, "="},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TabDoc doc(c.align, c.leader);
        doc.Format();
        ASSERT_EQ(doc.Count(), 3);
        EXPECT_EQ(doc.tab->Leader, c.leader);
        // The tab's place, kept: a new layout frees its lines.
        const TDVDrawLineInfo& tab = doc.D(1);
        const struct { int Left, Top, Height; } t{tab.Left, tab.Top, tab.Height};
        EXPECT_EQ(t.Left, 16);
        const int right = tab.Left + tab.Width;
        const TDVDrawLineInfo& after = doc.D(2);
        EXPECT_EQ(after.Left, right);
        if (c.align == TDVTabAlign::dvtaLeft) EXPECT_EQ(right, 200);
        else if (c.align == TDVTabAlign::dvtaRight) EXPECT_EQ(after.Left + after.Width, 200);
        else EXPECT_EQ(after.Left + after.Width / 2, 200);
        platform::TBitmap bmp(300, 60);
        doc.Paint(bmp);
        // Ink all along the tab, a leader width (8) in from either end...
        for (int x = t.Left + 8; x + 16 <= right - 8; x += 16)
            EXPECT_GT(DarkColumns(bmp, x, x + 16, t.Top, t.Top + t.Height), 0) << x;
        // ...and nothing past the tab's rectangle on its line.
        EXPECT_EQ(DarkColumns(bmp, right, after.Left, 0, bmp.Height()), 0);

        // Without a leader the tab is blank.
        doc.style.ParaStyles().Items(doc.style.ParaStyles().Count() - 1).Tabs.Items(0).Leader.clear();
        doc.Format();
        EXPECT_EQ(doc.tab->Leader, "");
        doc.Paint(bmp);
        EXPECT_EQ(DarkColumns(bmp, t.Left, right, 0, bmp.Height()), 0);
    }
}

TEST(PaintTabs, DefaultStopsHaveNoLeader) {
    // Past the paragraph's last stop the tab goes to a default stop, which
    // has no leader, even though the item had one from an earlier layout.
    TabDoc doc(TDVTabAlign::dvtaLeft, ".", 4);
    doc.tab->Leader = ".";
    doc.Format();
    EXPECT_EQ(doc.tab->Leader, "");
    platform::TBitmap bmp(300, 60);
    doc.Paint(bmp);
    const TDVDrawLineInfo& t = doc.D(1);
    EXPECT_GT(t.Width, 0);
    EXPECT_EQ(DarkColumns(bmp, t.Left, t.Left + t.Width, 0, bmp.Height()), 0);
}

TEST(PaintTabs, HostileLeadersAndStopsStayInTheirRectangle) {
    // A leader thousands of characters long (wider than any tab), and a stop
    // far past the window's width: painting is quick and draws nothing
    // outside the tab's rectangle.
    struct Case {
        const char* name;
        std::string leader;
        int32_t position;
        bool shows;  // a copy of the leader fits in sight
    };
    const Case cases[] = {
        {"long leader", std::string(5000, '.'), 200, false},
        {"long mixed leader", std::string(3000, '-') + std::string(3000, 'W'), 200, false},
        {"stop past the width", ".", 1000000000, true},
        {"long leader, far stop", std::string(5000, '_'), 1000000000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TabDoc doc(TDVTabAlign::dvtaLeft, c.leader, c.position);
        doc.Format();
        ASSERT_TRUE(doc.tab->Leader == c.leader);
        platform::TBitmap with(300, 60), without(300, 60);
        doc.Paint(with);
        auto* piece = dynamic_cast<TDVTabDrawLineInfo*>(&doc.D(doc.tab->DrawItemNo));
        ASSERT_NE(piece, nullptr);
        piece->Leader.clear();
        doc.Paint(without);
        const TDVDrawLineInfo& t = *piece;
        ASSERT_GT(t.Width, 0);
        int inside = 0;
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 300; ++x) {
                const bool in = x >= t.Left && x < int64_t{t.Left} + t.Width && y >= t.Top && y < t.Top + t.Height;
                if (in) inside += with.Canvas().Pixels(x, y) != without.Canvas().Pixels(x, y);
                else ASSERT_EQ(with.Canvas().Pixels(x, y), without.Canvas().Pixels(x, y)) << x << "," << y;
            }
        EXPECT_EQ(inside > 0, c.shows);
    }
}

}  // namespace
