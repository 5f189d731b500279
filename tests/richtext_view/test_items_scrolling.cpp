// Scrolling a rectangle into view (area 400 x 300, vertical step 10).
#include <optional>

#include "ItemsTestSupport.h"

using namespace itemstest;

namespace {

// Records the scroll requests instead of moving.
struct ScrollHost : TDVCanvasFormattedData {
    using TDVCanvasFormattedData::TDVCanvasFormattedData;
    // An empty value means that no scroll was asked for, which a plain int could not tell from a
    // request to scroll to 0.
    std::optional<int> toX, toY;
    void ScrollToX(int x) override { toX = x; }
    void ScrollToY(int y) override { toY = y; }
};

// Each row gives the offsets before the call, the rectangle in document coordinates and the scroll
// request expected on each axis.
TEST(ItemsScrolling, ShowRectangleTable) {
    struct Case {
        const char* what;
        int hoff, voff;
        int x, y, w, h;
        std::optional<int> toX, toY;
    };
    const std::optional<int> none;
    // Worked rows: "below" ends at 1290 + 30 = 1320, so 1320 - 300 + 10 = 1030. "Touching" ends at
    // 1300, exactly the view's end, and stays. "Right of the view" goes to 450 - 100 = 350, a
    // quarter of the width before the rectangle.
    const Case cases[] = {
        {"inside", 0, 1000, 10, 1100, 50, 20, none, none},
        {"touching the bottom edge", 0, 1000, 10, 1280, 50, 20, none, none},
        {"below", 0, 1000, 10, 1290, 50, 30, none, 1030},      // bottom - H + S
        {"far below", 0, 1000, 10, 5000, 50, 20, none, 4730},
        {"above", 0, 1000, 10, 990, 50, 20, none, 990},
        {"taller than the view", 0, 1000, 10, 900, 50, 500, none, none},
        {"not fitting between the margins", 0, 1000, 10, 1005, 50, 290, none, none},
        {"left of the offset", 100, 1000, 50, 1100, 20, 20, -50, none},  // x - W/4
        {"right of the view", 0, 1000, 450, 1100, 100, 20, 350, none},
        {"at the left edge", 100, 1000, 100, 1100, 300, 20, none, none},
        {"left and below", 100, 0, 0, 400, 20, 20, -100, 130},
    };
    layouttest::Doc doc(400);
    auto host = std::make_unique<ScrollHost>(&doc.style);
    host->AreaWidth = 400;
    host->AreaHeight = 300;
    // The expected vertical targets include this step, so another value would make the table
    // meaningless.
    ASSERT_EQ(host->GetVSmallStep(), 10);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        host->HScrollOffset = c.hoff;
        host->VScrollOffset = c.voff;
        // The host keeps its last request, so without the reset a row expecting none would see the
        // previous row's target.
        host->toX.reset();
        host->toY.reset();
        host->ShowRectangle(c.x, c.y, c.w, c.h);
        EXPECT_EQ(host->toX, c.toX);
        EXPECT_EQ(host->toY, c.toY);
    }
}

// x + w is 4,000,000,000, above the 32-bit limit of 2,147,483,647; wrapped, it would turn
// negative. Only the sign of the targets is checked.
TEST(ItemsScrolling, HugeRectanglesDoNotOverflow) {
    layouttest::Doc doc(400);
    auto host = std::make_unique<ScrollHost>(&doc.style);
    host->AreaWidth = 400;
    host->AreaHeight = 300;
    host->ShowRectangle(2'000'000'000, 2'000'000'000, 2'000'000'000, 100);
    ASSERT_TRUE(host->toX.has_value());
    EXPECT_GT(*host->toX, 0);
    ASSERT_TRUE(host->toY.has_value());
    EXPECT_GT(*host->toY, 0);
}

}  // namespace
