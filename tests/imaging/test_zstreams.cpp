// The compression streams: what a caller sees at the edges of a stream.
#include <gtest/gtest.h>
#include <zlib.h>

#include <functional>
#include <string>
#include <vector>

#include "imaging/PNGZLIB1.h"

using namespace imaging;
using platform::TMemoryStream;
using platform::TSeekOrigin;

namespace {

// The inner block ends the compressor's life before the bytes are taken, so nothing can still be
// added to the output afterwards.
std::vector<uint8_t> Compressed(const std::vector<uint8_t>& raw, TCompressionLevel level = TCompressionLevel::clDefault) {
    TMemoryStream out;
    {
        TZCompressionStream z(level, out);
        z.WriteBuffer(raw.data(), static_cast<int64_t>(raw.size()));
        z.Finish();
    }
    return out.Bytes();
}

// The data are the same on every run. Each seventh byte comes from a generator whose unsigned
// arithmetic wraps at 32 bits, and the rest are the low byte of the index: byte 0 is 108 and byte
// 300 is 44. The mix gives the compressor both regular and irregular input.
std::vector<uint8_t> Pattern(size_t n) {
    std::vector<uint8_t> v(n);
    uint32_t s = 7;
    for (size_t i = 0; i < n; ++i) {
        s = s * 1103515245u + 12345u;
        v[i] = static_cast<uint8_t>(i % 7 == 0 ? (s >> 16) : i);
    }
    return v;
}

// Only EZLibError is turned into text. The placeholder makes a call that wrongly succeeds show up
// as a plain string mismatch, and other exceptions pass through to the test.
std::string MessageOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const EZLibError& e) {
        return e.what();
    }
    return "(no error)";
}

}  // namespace

// Each case is its own lambda, so a failed ASSERT leaves only that case and the later ones still
// run.
TEST(ZStreams, EdgesOfTheStreams) {
    struct Case {
        const char* name;
        std::function<void()> run;
    };
    const Case cases[] = {
        {"0 bytes written give an empty deflate stream at Finish",
         [] {
             TMemoryStream out;
             TZCompressionStream z(TCompressionLevel::clDefault, out);
             // Creating the stream writes nothing, not even the zlib header.
             EXPECT_EQ(out.Size(), 0);
             z.Finish();
             // The smallest zlib stream has a 2-byte header, 2 bytes for an empty block and a
             // 4-byte checksum.
             ASSERT_GE(out.Size(), 8);
             // One byte of room gives uncompress a real buffer, although 0 bytes are expected
             // back.
             std::vector<uint8_t> back(1);
             uLongf n = 1;
             EXPECT_EQ(uncompress(back.data(), &n, out.Memory(), static_cast<uLong>(out.Size())), Z_OK);
             EXPECT_EQ(n, 0u);
         }},
        {"the destructor finishes an unfinished stream",
         [] {
             TMemoryStream out;
             const std::vector<uint8_t> raw = Pattern(200000);
             {
                 TZCompressionStream z(TCompressionLevel::clFastest, out);
                 // Finish is deliberately not called: the closing brace must write the rest.
                 // uncompress answers Z_OK only for a complete stream, so a missing tail would
                 // fail below.
                 z.WriteBuffer(raw.data(), static_cast<int64_t>(raw.size()));
             }
             std::vector<uint8_t> back(raw.size());
             uLongf n = static_cast<uLongf>(back.size());
             ASSERT_EQ(uncompress(back.data(), &n, out.Memory(), static_cast<uLong>(out.Size())), Z_OK);
             EXPECT_EQ(back, raw);
         }},
        {"Seek(0, current) after 100 bytes written answers 100",
         [] {
             TMemoryStream out;
             TZCompressionStream z(TCompressionLevel::clMax, out);
             const std::vector<uint8_t> raw(100, 'a');
             z.WriteBuffer(raw.data(), 100);
             // The position counts bytes before compression, not bytes in the output. Asking for
             // it is allowed, but the move by 1 and the read below are refused.
             EXPECT_EQ(z.Seek(0, TSeekOrigin::soCurrent), 100);
             EXPECT_EQ(MessageOf([&] { z.Seek(1, TSeekOrigin::soCurrent); }), "Invalid ZStream operation!");
             EXPECT_EQ(MessageOf([&] { uint8_t b; z.Read(&b, 1); }), "Invalid ZStream operation!");
         }},
        {"every level gives the bytes back, reading past the end gives fewer",
         [] {
             for (TCompressionLevel level : {TCompressionLevel::clNone, TCompressionLevel::clFastest,
                                             TCompressionLevel::clDefault, TCompressionLevel::clMax}) {
                 const std::vector<uint8_t> raw = Pattern(150000);
                 TMemoryStream in(Compressed(raw, level));
                 TZDecompressionStream z(in);
                 // Ten spare bytes make the read ask for 150010, so it must stop at 150000 by
                 // itself. They are cut off again before the comparison.
                 std::vector<uint8_t> back(raw.size() + 10);
                 EXPECT_EQ(z.Read(back.data(), static_cast<int64_t>(back.size())), static_cast<int64_t>(raw.size()));
                 back.resize(raw.size());
                 EXPECT_EQ(back, raw);
                 EXPECT_EQ(z.Read(back.data(), 10), 0);
             }
         }},
        {"bytes after the end of the compressed stream end the read",
         [] {
             std::vector<uint8_t> data = Compressed(Pattern(1000));
             // The junk must be neither returned nor reported as damage: a read of 4000 gives the
             // 1000 real bytes, and the next one gives 0.
             data.insert(data.end(), 5000, 0xAB);
             TMemoryStream in(data);
             TZDecompressionStream z(in);
             std::vector<uint8_t> back(4000);
             EXPECT_EQ(z.Read(back.data(), 4000), 1000);
             EXPECT_TRUE(z.StreamEnded());
             EXPECT_EQ(z.Read(back.data(), 4000), 0);
         }},
        {"a stream that needs a dictionary raises need dictionary",
         [] {
             z_stream d{};
             deflateInit(&d, 6);
             const char dict[] = "dictionary";
             // Setting a dictionary before the first deflate call marks the zlib header as needing
             // it. The size includes the terminating zero, so the dictionary is 11 bytes long.
             deflateSetDictionary(&d, reinterpret_cast<const Bytef*>(dict), sizeof dict);
             uint8_t raw[20] = {}, out[100];
             d.next_in = raw;
             d.avail_in = sizeof raw;
             d.next_out = out;
             d.avail_out = sizeof out;
             deflate(&d, Z_FINISH);
             TMemoryStream in(std::vector<uint8_t>(out, out + (sizeof out - d.avail_out)));
             deflateEnd(&d);
             TZDecompressionStream z(in);
             uint8_t back[20];
             EXPECT_EQ(MessageOf([&] { z.Read(back, 20); }), "need dictionary");
         }},
        {"damaged data raises data error",
         [] {
             std::vector<uint8_t> data = Compressed(std::vector<uint8_t>(10, 1), TCompressionLevel::clNone);
             // Bytes 0 and 1 are the zlib header, so byte 2 opens the first block. 0x07 sets the
             // final-block bit and both type bits.
             data[2] = 0x07;  // a reserved block type
             TMemoryStream in(data);
             TZDecompressionStream z(in);
             uint8_t back[10];
             EXPECT_EQ(MessageOf([&] { z.Read(back, 10); }), "data error");
         }},
        {"seeks: forward skips, to 0 starts again, backwards raises",
         [] {
             const std::vector<uint8_t> raw = Pattern(20000);
             TMemoryStream in(Compressed(raw));
             TZDecompressionStream z(in);
             // Skipped bytes count as read. The one-byte read then moves the position to 5001, so
             // the seek to 9000 goes forward again.
             EXPECT_EQ(z.Seek(5000, TSeekOrigin::soCurrent), 5000);
             uint8_t b = 0;
             ASSERT_EQ(z.Read(&b, 1), 1);
             EXPECT_EQ(b, raw[5000]);
             EXPECT_EQ(z.Seek(9000, TSeekOrigin::soBeginning), 9000);
             ASSERT_EQ(z.Read(&b, 1), 1);
             EXPECT_EQ(b, raw[9000]);
             // The position is now 9001, so both -1 and an absolute 10 lie behind it. Seeking from
             // the end is refused even with offset 0. Only an absolute 0 may go back, and reading
             // byte 0 again proves the restart.
             EXPECT_EQ(MessageOf([&] { z.Seek(-1, TSeekOrigin::soCurrent); }), "Invalid ZStream operation!");
             EXPECT_EQ(MessageOf([&] { z.Seek(10, TSeekOrigin::soBeginning); }), "Invalid ZStream operation!");
             EXPECT_EQ(MessageOf([&] { z.Seek(0, TSeekOrigin::soEnd); }), "Invalid ZStream operation!");
             EXPECT_EQ(z.Seek(0, TSeekOrigin::soBeginning), 0);
             ASSERT_EQ(z.Read(&b, 1), 1);
             EXPECT_EQ(b, raw[0]);
             // A skip past the end stops where the data end.
             EXPECT_EQ(z.Seek(1000000, TSeekOrigin::soCurrent), 20000);
             EXPECT_EQ(MessageOf([&] { z.Write(&b, 1); }), "Invalid ZStream operation!");
         }},
        {"progress fires once per buffer exchanged",
         [] {
             TMemoryStream out;
             int fired = 0;
             {
                 TZCompressionStream z(TCompressionLevel::clNone, out);
                 // Set before the first write so that no exchange goes uncounted.
                 z.OnProgress = [&](TCustomZStream&) { ++fired; };
                 const std::vector<uint8_t> raw = Pattern(300000);
                 z.WriteBuffer(raw.data(), static_cast<int64_t>(raw.size()));
                 z.Finish();
             }
             // The division rounds up, so a last, partly filled buffer of 65536 counts too. Level
             // 0 stores the 300000 bytes with a small overhead, which makes five buffers.
             EXPECT_EQ(fired, static_cast<int>((out.Size() + 65535) / 65536));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.run();
    }
}

TEST(ZStreams, MessagesAndLevels) {
    EXPECT_STREQ(ZLibMessage(Z_NEED_DICT), "need dictionary");
    EXPECT_STREQ(ZLibMessage(Z_STREAM_END), "stream end");
    EXPECT_STREQ(ZLibMessage(Z_DATA_ERROR), "data error");
    EXPECT_STREQ(ZLibMessage(Z_VERSION_ERROR), "incompatible version");
    // -7 lies just below the lowest zlib code, Z_VERSION_ERROR at -6. The answer must be an empty
    // string, not a null pointer, which EXPECT_STREQ tells apart.
    EXPECT_STREQ(ZLibMessage(-7), "");
    EXPECT_EQ(ZLibLevel(TCompressionLevel::clNone), 0);
    EXPECT_EQ(ZLibLevel(TCompressionLevel::clFastest), 1);
    // -1 is zlib's own request for its default level, not a level between 0 and 9.
    EXPECT_EQ(ZLibLevel(TCompressionLevel::clDefault), -1);
    EXPECT_EQ(ZLibLevel(TCompressionLevel::clMax), 9);
}
