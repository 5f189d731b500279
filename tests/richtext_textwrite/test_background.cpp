// The background record: its image, owned or copied, and the two tests the
// writers and the stored-property checks ask.
#include <gtest/gtest.h>

#include <memory>

#include "richtext/model/DVBack.h"

using namespace richtext;

// Exercises the picture held by a background record and the answers the record gives about it.
// Handing over a unique_ptr must keep that very object, while passing a plain pointer must copy
// the picture and leave the caller's alone. A table then sets style and picture separately and
// reads both predicates for each pairing.
TEST(Background, ImageOwnedOrCopied) {
    TDVBackground none;
    EXPECT_EQ(none.GetImage(), nullptr);
    EXPECT_EQ(none.Style, TBackgroundStyle::bsNoBitmap);
    TDVBackground withBitmap(true);
    ASSERT_NE(withBitmap.GetImage(), nullptr);
    EXPECT_EQ(withBitmap.GetImage()->ClassName(), "TBitmap");
    EXPECT_TRUE(withBitmap.GetImage()->Empty());

    // The raw address is taken before the move, because owned is null afterwards and could not
    // prove that the same object arrived.
    auto owned = std::make_unique<platform::TBitmap>(5, 4);
    platform::TGraphic* raw = owned.get();
    withBitmap.AssignImage(std::move(owned));
    EXPECT_EQ(withBitmap.GetImage(), raw);

    platform::TBitmap source(7, 3);
    withBitmap.AssignImage(&source);  // a copy of the same class
    ASSERT_NE(withBitmap.GetImage(), nullptr);
    EXPECT_NE(withBitmap.GetImage(), &source);
    EXPECT_EQ(withBitmap.GetImage()->ClassName(), "TBitmap");
    EXPECT_EQ(withBitmap.GetImage()->Width(), 7);
    EXPECT_EQ(withBitmap.GetImage()->Height(), 3);

    // Assigning the record's own picture must be a no-op: freeing the old one first and copying
    // afterwards would read a dead object.
    const platform::TGraphic* current = withBitmap.GetImage();
    withBitmap.AssignImage(current);  // itself: kept as it is
    EXPECT_EQ(withBitmap.GetImage(), current);
    withBitmap.AssignImage(static_cast<const platform::TGraphic*>(nullptr));
    EXPECT_EQ(withBitmap.GetImage(), nullptr);
}

TEST(Background, EmptyAndHasImage) {
    struct Row {
        TBackgroundStyle style;
        int image;  // 0 none, 1 empty, 2 with pixels
        bool isEmpty, hasImage;
    };
    // The predicates are not opposites: bsNoBitmap with pixels and bsTiled without a picture
    // answer false to both.
    const Row rows[] = {
        {TBackgroundStyle::bsNoBitmap, 0, true, false},    {TBackgroundStyle::bsNoBitmap, 1, true, false},
        {TBackgroundStyle::bsNoBitmap, 2, false, false},   {TBackgroundStyle::bsTiled, 0, false, false},
        {TBackgroundStyle::bsTiled, 1, false, false},      {TBackgroundStyle::bsTiled, 2, false, true},
        {TBackgroundStyle::bsBottomRight, 2, false, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(static_cast<int>(row.style) * 10 + row.image);
        TDVBackground b(row.image == 1);
        if (row.image == 2) b.AssignImage(std::make_unique<platform::TBitmap>(2, 2));
        b.Style = row.style;
        EXPECT_EQ(b.IsEmpty(), row.isEmpty);
        EXPECT_EQ(b.HasImage(), row.hasImage);
    }
}
