// The write buffer hands its bytes on in order, answers the position with
// what it holds, and writes out before anything else touches the target.
#include <gtest/gtest.h>

#include "platform/rtl/BufferedStream.h"

#include <stdexcept>
#include <string>

using namespace platform;

namespace {

// Counts the calls that reach it.
class TCountingStream : public TMemoryStream {
public:
    int64_t Write(const void* buffer, int64_t count) override {
        ++writes;
        if (failAfter >= 0 && Size() + count > failAfter) throw std::runtime_error("disk full");
        return TMemoryStream::Write(buffer, count);
    }
    int writes = 0;
    int64_t failAfter = -1;
};

}  // namespace

TEST(BufferedWriteStream, KeepsOrderAndPositionWithFewWrites) {
    TCountingStream target;
    {
        TBufferedWriteStream s(target, 16);
        std::string expected;
        for (int i = 0; i < 100; ++i) {
            const std::string piece = std::to_string(i) + ",";
            s.WriteString(piece);
            expected += piece;
            ASSERT_EQ(s.Position(), static_cast<int64_t>(expected.size()));
        }
        s.WriteString(std::string(40, 'x'));  // larger than the buffer: straight through
        expected += std::string(40, 'x');
        s.Flush();
        EXPECT_EQ(target.AsString(), expected);
        EXPECT_LT(target.writes, 40);
        s.WriteString("tail");
    }  // the destructor writes out the rest
    EXPECT_EQ(target.AsString().substr(target.AsString().size() - 4), "tail");
}

TEST(BufferedWriteStream, SeekAndReadWriteOutFirst) {
    TMemoryStream target;
    TBufferedWriteStream s(target);
    s.WriteString("abcdef");
    EXPECT_EQ(s.Seek(1, TSeekOrigin::soBeginning), 1);
    char c = 0;
    ASSERT_EQ(s.Read(&c, 1), 1);
    EXPECT_EQ(c, 'b');
    EXPECT_EQ(s.Size(), 6);
}

TEST(BufferedWriteStream, AFailingTargetRaisesAtFlushAndNotFromTheDestructor) {
    TCountingStream target;
    target.failAfter = 10;
    auto s = std::make_unique<TBufferedWriteStream>(target, 64);
    s->WriteString(std::string(20, 'a'));  // held in the buffer
    EXPECT_THROW(s->Flush(), std::runtime_error);
    s->WriteString("more");
    EXPECT_NO_THROW(s.reset());
}
