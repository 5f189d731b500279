// The byte cursor reads integers in both orders and refuses every read that
// does not fit, leaving itself where it was.
#include <gtest/gtest.h>

#include "platform/rtl/ByteCursor.h"

#include <vector>

using platform::TByteCursor;

// The four reads use up the ten bytes exactly, 2 + 2 + 2 + 4, which is why Left() is 0 and AtEnd()
// is true after the last one.
TEST(ByteCursor, ReadsIntegersInBothOrders) {
    const std::vector<uint8_t> b = {0x01, 0x02, 0x03, 0x04, 0xFF, 0xFE, 0x80, 0x00, 0x00, 0x00};
    TByteCursor c(b);
    uint16_t u16 = 0;
    uint32_t u32 = 0;
    int16_t i16 = 0;
    ASSERT_TRUE(c.ReadLE(u16));
    EXPECT_EQ(u16, 0x0201);
    ASSERT_TRUE(c.ReadBE(u16));
    EXPECT_EQ(u16, 0x0304);
    ASSERT_TRUE(c.ReadLE(i16));
    // The bytes FF FE in little-endian order make 0xFEFF, 65279 unsigned; as a signed 16-bit value
    // that is 65279 - 65536 = -257.
    EXPECT_EQ(i16, -257);
    ASSERT_TRUE(c.ReadLE(u32));
    EXPECT_EQ(u32, 0x80u);
    EXPECT_EQ(c.Left(), 0u);
    EXPECT_TRUE(c.AtEnd());
    TByteCursor be(b);
    ASSERT_TRUE(be.ReadBE(u32));
    EXPECT_EQ(u32, 0x01020304u);
}

TEST(ByteCursor, RefusesWhatDoesNotFit) {
    const std::vector<uint8_t> b = {1, 2, 3, 4, 5, 6};
    struct Case {
        const char* what;
        bool (*read)(TByteCursor&);
    } cases[] = {
        {"a 32-bit integer with 2 bytes left", [](TByteCursor& c) { uint32_t v; return c.ReadLE(v); }},
        {"a 64-bit integer", [](TByteCursor& c) { uint64_t v; return c.ReadBE(v); }},
        {"three bytes", [](TByteCursor& c) { uint8_t v[3]; return c.ReadBytes(v, 3); }},
        {"a span past the end", [](TByteCursor& c) { std::span<const uint8_t> s; return c.ReadSpan(3, s); }},
        {"a skip past the end", [](TByteCursor& c) { return c.Skip(3); }},
        {"a huge count", [](TByteCursor& c) { return c.Skip(SIZE_MAX); }},
        {"a sub-cursor past its parent", [](TByteCursor& c) { TByteCursor s; return c.Sub(3, s); }},
        {"a seek past the end", [](TByteCursor& c) { return c.Seek(7); }},
    };
    // Skip(4) leaves two of the six bytes, so a request for three is one too many. For SIZE_MAX,
    // adding it to the position would wrap round to 3, which looks in range; the count has to be
    // compared with the bytes left. Seek counts from the start, so 7 is past the end.
    for (const Case& k : cases) {
        TByteCursor c(b);
        ASSERT_TRUE(c.Skip(4));
        EXPECT_FALSE(k.read(c)) << k.what;
        EXPECT_EQ(c.Position(), 4u) << k.what;  // nothing taken
    }
}

TEST(ByteCursor, ZeroLengthReadsAndSubCursors) {
    const std::vector<uint8_t> b = {1, 2, 3, 4, 5, 6};
    TByteCursor c(b);
    ASSERT_TRUE(c.Seek(6));
    std::span<const uint8_t> s;
    EXPECT_TRUE(c.ReadSpan(0, s));  // nothing asked at the end: allowed
    EXPECT_TRUE(c.Skip(0));
    EXPECT_TRUE(c.ReadBytes(nullptr, 0));

    TByteCursor parent(b), block;
    ASSERT_TRUE(parent.Skip(1));
    // Sub hands bytes 1 to 3 (values 2, 3, 4) to the block and moves the parent past them, from 1
    // to 4.
    ASSERT_TRUE(parent.Sub(3, block));
    EXPECT_EQ(parent.Position(), 4u);
    uint32_t v = 0;
    EXPECT_FALSE(block.ReadLE(v));  // the block holds three bytes, its parent more
    uint16_t w = 0;
    ASSERT_TRUE(block.ReadLE(w));
    // The refused 32-bit read took nothing, so this read still starts at the block's first byte:
    // 02 03 gives 0x0302.
    EXPECT_EQ(w, 0x0302);
    uint8_t last = 0;
    ASSERT_TRUE(block.ReadU8(last));
    EXPECT_EQ(last, 4);
    EXPECT_FALSE(block.ReadU8(last));

    TByteCursor empty(nullptr, 10);  // no data: no bytes, whatever the size says
    EXPECT_EQ(empty.Size(), 0u);
    EXPECT_FALSE(empty.ReadU8(last));
}
