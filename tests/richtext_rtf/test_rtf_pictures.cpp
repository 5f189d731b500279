// Pictures, objects and the INCLUDEPICTURE, SYMBOL and SEQ fields.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "RtfRecorder.h"

using namespace richtext;
using namespace rtftest;

namespace {

// Builds small bitmaps, Windows metafiles and a BMP file byte by byte, writes them as hexadecimal
// into RTF text, and checks the events that parsing it hands to a Recorder. Picture tests go
// through PictureRun, which sets the reader up before it parses; the object and field tests make
// their own reader and recorder. The byte builders rest on the two little-endian writers, so the
// sizes stated in headers and records must agree with the bytes written, except where a case
// breaks them on purpose. The field tests check which instructions replace their stored result and
// which let it through as text.
void Put16(std::string& s, uint32_t v) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>((v >> 8) & 0xFF);
}
// Writes the low half first, so 40 comes out as the bytes 28 00 00 00.
void Put32(std::string& s, uint32_t v) {
    Put16(s, v & 0xFFFF);
    Put16(s, v >> 16);
}

// A 24-bit device-independent bitmap of w x h pixels (no file header).
std::string Dib(int w, int h) {
    std::string s;
    // Rows are padded to a multiple of four bytes: 3 pixels take 9 bytes and become 12, so Dib(3,
    // 2) has 24 bytes of pixels and 64 in all.
    const int stride = (w * 3 + 3) / 4 * 4;
    Put32(s, 40);
    Put32(s, static_cast<uint32_t>(w));
    Put32(s, static_cast<uint32_t>(h));
    Put16(s, 1);
    Put16(s, 24);
    Put32(s, 0);
    Put32(s, static_cast<uint32_t>(stride * h));
    // These four zero fields bring the header to the 40 bytes stated in its first field; with
    // fewer, pixel bytes would be read as header.
    for (int i = 0; i < 4; ++i) Put32(s, 0);
    s += std::string(static_cast<size_t>(stride * h), '\x7f');
    return s;
}

// A Windows metafile that only stretches one bitmap.
std::string WmfWithDib(const std::string& dib, bool extraRecord = false) {
    std::string body;
    // A record's size counts 16-bit words and includes its own 6-byte size and function fields.
    // The added 1 rounds an odd length up: for a 64-byte bitmap, (6 + 22 + 64 + 1) / 2 gives 46
    // words, which is 92 bytes.
    const uint32_t recWords = static_cast<uint32_t>((6 + 22 + dib.size() + 1) / 2);
    Put32(body, recWords);
    Put16(body, 0x0F43);
    // The 22 bytes are the raster operation, the colour usage and the source and destination
    // rectangles of StretchDIBits, all zero; the bitmap must start right after them.
    body += std::string(22, '\0');
    body += dib;
    // Supplies the byte that the rounding in recWords has already counted, so that the next record
    // starts on a word boundary.
    if (body.size() % 2) body += '\0';
    if (extraRecord) {  // a LineTo record: the metafile draws more than the bitmap
        Put32(body, 5);
        Put16(body, 0x0213);
        Put32(body, 0);
    }
    // The end record: three words, function 0, no parameters.
    Put32(body, 3);
    Put16(body, 0);
    std::string wmf;
    Put16(wmf, 1);
    Put16(wmf, 9);
    Put16(wmf, 0x300);
    // The header states the size of the whole metafile in words, its own 18 bytes included.
    Put32(wmf, static_cast<uint32_t>((18 + body.size()) / 2));
    Put16(wmf, 0);
    Put32(wmf, 0);
    Put16(wmf, 0);
    return wmf + body;
}

// A Windows metafile made of the given records (each a size, a function
// and its parameters) after its 18-byte header.
std::string WmfOf(const std::string& records) {
    std::string wmf;
    Put16(wmf, 1);
    Put16(wmf, 9);
    Put16(wmf, 0x300);
    Put32(wmf, static_cast<uint32_t>((18 + records.size()) / 2));
    Put16(wmf, 0);
    Put32(wmf, 0);
    Put16(wmf, 0);
    return wmf + records;
}

// One record: words is its size as the record states it.
std::string WmfRecord(uint32_t words, uint16_t fn, const std::string& params) {
    std::string r;
    Put32(r, words);
    Put16(r, fn);
    return r + params;
}

// A StretchDIBits record around a bitmap, with its own size.
std::string StretchRecord(const std::string& dib) {
    std::string params = std::string(22, '\0') + dib;
    if (params.size() % 2) params += '\0';
    return WmfRecord(static_cast<uint32_t>((6 + params.size()) / 2), 0x0F43, params);
}

// Writes two lower-case digits for each byte and puts sep after every seventh one, so a separator
// falls between bytes and never splits a pair of digits.
std::string Hex(const std::string& bytes, const char* sep = "") {
    static const char* digits = "0123456789abcdef";
    std::string s;
    for (size_t i = 0; i < bytes.size(); ++i) {
        // The cast keeps a byte such as 0xFF from turning into a negative index where char is
        // signed.
        s += digits[static_cast<uint8_t>(bytes[i]) >> 4];
        s += digits[static_cast<uint8_t>(bytes[i]) & 15];
        if (i % 7 == 6) s += sep;
    }
    return s;
}

// One parse with pictures switched on. The result code is kept rather than asserted, so that each
// test can report it with its own case.
struct PictureRun {
    // Must stay declared before rec: the recorder is built on this reader, and members are
    // destroyed in reverse order, so the reader outlives it.
    TDVRTFReader reader;
    std::unique_ptr<Recorder> rec;
    TDVRTFErrorCode code;
    PictureRun(const std::string& rtf, Options o = Options(), const std::string& basePath = "") {
        o.pictures = true;
        rec = std::make_unique<Recorder>(reader, o);
        reader.BasePath = basePath;
        // Fixes the scale behind the expected display sizes: 1440 twips, or 2540 hundredths of a
        // millimetre, make one inch and so 96 pixels.
        reader.PixelsPerInch = 96;
        code = Parse(reader, rtf);
    }
};

}  // namespace

TEST(RtfPictures, BitmapsAndMetafilesWithTheirDisplaySizes) {
    const std::string dib = Dib(3, 2);
    struct Case {
        std::string rtf;
        std::string cls;
        // The first pair is the size of the graphic itself, the second the size to show it at. The
        // show size is 0 where the group gives no goal or metafile size. A picture that stays a
        // metafile reports 96 x 48 for both, not the 3 x 2 of the bitmap inside it.
        int w, h, showW, showH;
    } cases[] = {
        {"{\\pict\\dibitmap0\\picwgoal1440\\pichgoal720 " + Hex(dib) + "}", "TBitmap", 3, 2, 96, 48},
        {"{\\pict\\dibitmap0 " + Hex(dib, " \r\n\t") + "}", "TBitmap", 3, 2, 0, 0},  // whitespace in the data
        {"{\\pict\\dibitmap0 " + Hex(dib, "zz") + "}", "TBitmap", 3, 2, 0, 0},  // other characters are dropped
        {"{\\pict\\wmetafile8\\picw2540\\pich1270 " + Hex(WmfWithDib(dib)) + "}", "TBitmap", 3, 2, 96, 48},
        {"{\\pict\\wmetafile8\\picw2540\\pich1270 " + Hex(WmfWithDib(dib, true)) + "}", "TMetafile", 96, 48, 96, 48},
        {"{\\pict\\wbitmap0\\picw16\\pich2\\wbmbitspixel1\\wbmplanes1\\wbmwidthbytes2 00ff00ff}", "TBitmap", 16, 2, 0, 0},
    };
    for (const Case& c : cases) {
        PictureRun run(c.rtf);
        EXPECT_EQ(run.code, rtf_err_OK) << c.rtf.substr(0, 60);
        auto pics = run.rec->Of("picture");
        ASSERT_EQ(pics.size(), 1u) << c.rtf.substr(0, 60);
        EXPECT_EQ(pics[0]->graphicClass, c.cls) << c.rtf.substr(0, 60);
        EXPECT_EQ(pics[0]->graphicWidth, c.w) << c.rtf.substr(0, 60);
        EXPECT_EQ(pics[0]->graphicHeight, c.h) << c.rtf.substr(0, 60);
        EXPECT_EQ(pics[0]->showWidth, c.showW) << c.rtf.substr(0, 60);
        EXPECT_EQ(pics[0]->showHeight, c.showH) << c.rtf.substr(0, 60);
    }
}

// A metafile hands its bitmap over only when every record it holds up to the
// end fits in its data and the bitmap is the one thing it draws; otherwise
// the picture stays a metafile.
TEST(RtfPictures, MetafileGivesItsBitmapOnlyWhenEveryRecordFits) {
    const std::string dib = Dib(3, 2);
    const std::string stretch = StretchRecord(dib);
    // Needed after the malformed records too, so that the one bad record is the sole reason for
    // refusing the bitmap.
    const std::string end = WmfRecord(3, 0, "");
    struct Case {
        const char* what;
        std::string wmf;
        bool bitmap;
    } cases[] = {
        {"bitmap, end record", WmfOf(stretch + end), true},
        {"bitmap, data ends without an end record", WmfOf(stretch), true},
        {"bitmap, fewer bytes than a record header after it", WmfOf(stretch + std::string("\x03\0\0", 3)), true},
        {"record longer than the data left", WmfOf(stretch.substr(0, stretch.size() - 2)), false},
        {"record shorter than its own header", WmfOf(WmfRecord(2, 0x0103, "") + stretch + end), false},
        {"record stating 2^32 - 1 words",
         WmfOf(WmfRecord(0xFFFFFFFFu, 0x0103, std::string(2, '\x01')) + stretch + end), false},
        {"bitmap part no longer than a core header",
         WmfOf(WmfRecord((6 + 22 + 12) / 2, 0x0F43, std::string(22 + 12, '\0')) + end), false},
        {"two bitmaps", WmfOf(stretch + stretch + end), false},
    };
    for (const Case& c : cases) {
        PictureRun run("{\\pict\\wmetafile8\\picw2540\\pich1270 " + Hex(c.wmf) + "}");
        EXPECT_EQ(run.code, rtf_err_OK) << c.what;
        auto pics = run.rec->Of("picture");
        ASSERT_EQ(pics.size(), 1u) << c.what;
        // For a refused bitmap this asks just that no TBitmap arrives; it does not say whether a
        // metafile graphic was made.
        EXPECT_EQ(pics[0]->hasGraphic && pics[0]->graphicClass == "TBitmap", c.bitmap) << c.what;
        if (c.bitmap) {
            EXPECT_EQ(pics[0]->graphicWidth, 3) << c.what;
        }
    }
}

TEST(RtfPictures, BadPicturesAreDeliveredWithoutAGraphicAndParsingGoesOn) {
    // Each picture fails in its own way: 16 x 20 at 2 bytes a row needs 40 bytes and gets 2, the
    // metafile has 5 bytes of an 18-byte header, and the goal sizes of 2147483647 would overflow
    // 32 bits if multiplied by 96 for scaling.
    const char* cases[] = {
        "{a{\\pict\\jpegblip 0102030405}b}",
        "{a{\\pict\\wbitmap0\\picw100000\\pich100000\\wbmbitspixel24 00}b}",
        "{a{\\pict\\wbitmap0\\picw16\\pich20\\wbmwidthbytes2 00ff}b}",   // data shorter than its rows
        "{a{\\pict\\wbitmap0\\picw16\\pich1\\wbmbitspixel7 00ff}b}",     // no such depth
        "{a{\\pict\\wmetafile8 0100090000}b}",
        "{a{\\pict\\dibitmap0 28000000ffffff7fffffff7f01001800}b}",
        "{a{\\pict\\picwgoal2147483647\\pichgoal2147483647\\jpegblip 00}b}",
    };
    for (const char* rtf : cases) {
        PictureRun run(rtf);
        EXPECT_EQ(run.code, rtf_err_OK) << rtf;
        // Text from both sides of the picture shows that the reader left the group at the right
        // brace and that no picture data leaked into the body.
        EXPECT_EQ(run.rec->Joined(), "ab") << rtf;
        auto pics = run.rec->Of("picture");
        ASSERT_EQ(pics.size(), 1u) << rtf;
        EXPECT_FALSE(pics[0]->hasGraphic) << rtf;
    }
    // kinds without a graphic are dropped without a word
    for (const char* rtf : {"{a{\\pict\\macpict 0102}b}", "{a{\\pict\\pmmetafile 0102}b}", "{a{\\pict\\dibitmap0}b}"}) {
        PictureRun run(rtf);
        EXPECT_EQ(run.code, rtf_err_OK) << rtf;
        // Unlike the damaged pictures above, these give no event at all, and a bitmap group
        // without data belongs with them.
        EXPECT_TRUE(run.rec->Of("picture").empty()) << rtf;
    }
}

TEST(RtfPictures, ShapePictureAndItsFallback) {
    const std::string dib = Hex(Dib(2, 2));
    const std::string rtf = "{{\\*\\shppict{\\pict\\dibitmap0 " + dib + "}}{\\nonshppict{\\pict\\dibitmap0 " + dib +
                            "}}{\\*\\shppict{\\pict\\jpegblip 0011}}{\\nonshppict{\\pict\\dibitmap0 " + dib + "}}}";
    PictureRun run(rtf);
    ASSERT_EQ(run.code, rtf_err_OK);
    auto pics = run.rec->Of("picture");
    // Four picture groups give three events, because the first fallback is skipped. Index 1 is the
    // broken JPEG and index 2 the fallback read in its place.
    ASSERT_EQ(pics.size(), 3u);
    EXPECT_TRUE(pics[0]->shpPict);
    EXPECT_TRUE(pics[0]->hasGraphic);  // inserted: its fallback is skipped
    EXPECT_TRUE(pics[1]->shpPict);
    EXPECT_FALSE(pics[1]->hasGraphic);  // bad: the fallback is read
    EXPECT_FALSE(pics[2]->shpPict);
    EXPECT_TRUE(pics[2]->hasGraphic);
}

TEST(RtfPictures, ObjectsCarryTheirData) {
    Options o;
    o.objects = true;
    TDVRTFReader reader;
    Recorder rec(reader, o);
    // The data spans a line break and contains the non-hexadecimal "zz"; both are passed over,
    // which leaves 01 02 03 04 and a lone 5.
    ASSERT_EQ(Parse(reader, "{{\\object\\objemb\\objw100\\objh50{\\*\\objdata 01 02\r\n0304 zz5}"
                            "{\\result fallback}}after}"),
              rtf_err_OK);
    auto objs = rec.Of("object");
    ASSERT_EQ(objs.size(), 1u);
    EXPECT_EQ(objs[0]->dataSize, 4);  // the odd trailing digit is dropped
    EXPECT_EQ(rec.Joined(), "after");  // the result of an inserted object is skipped
}

TEST(RtfFields, SeqAndSymbol) {
    TDVRTFReader reader;
    Recorder rec(reader, {});
    // The results of the SEQ fields (III, a, u) are not delivered, while those of the SYMBOL
    // fields (r, s, t, v) are. Of the SYMBOL fields, just the first adds a character of its own:
    // the second has no size, 300 does not fit in a byte, and the last has neither a size nor a
    // closing quote.
    ASSERT_EQ(Parse(reader, "{a{\\field{\\*\\fldinst SEQ Figura \\\\* ROMAN \\\\r 3}{\\fldrslt III}}"
                            "{\\field{\\*\\fldinst SEQ \"Tabla x\" \\\\* alphabetic}{\\fldrslt a}}"
                            "{\\field{\\*\\fldinst SYMBOL 183 \\\\f \"Symbol\" \\\\s 10.5}{\\fldrslt r}}"
                            "{\\field{\\*\\fldinst SYMBOL 183 \\\\f \"Symbol\"}{\\fldrslt s}}"
                            "{\\field{\\*\\fldinst SYMBOL 300 \\\\f \"Symbol\" \\\\s 10}{\\fldrslt t}}"
                            "{\\field{\\*\\fldinst SEQ}{\\fldrslt u}}"
                            "{\\field{\\*\\fldinst SYMBOL 65 \\\\f \"Wing}{\\fldrslt v}}}"),
              rtf_err_OK);
    auto seqs = rec.Of("seq");
    ASSERT_EQ(seqs.size(), 3u);
    EXPECT_EQ(seqs[0]->text, "Figura");
    // The letter case of the format word picks the variant: ROMAN gives upper case, alphabetic
    // gives lower case.
    EXPECT_EQ(seqs[0]->code, rtf_seqUpperRoman);
    // Set when the instruction has the \r switch, whose value 3 arrives in number.
    EXPECT_TRUE(seqs[0]->flag);
    EXPECT_EQ(seqs[0]->number, 3);
    EXPECT_EQ(seqs[1]->text, "Tabla x");
    EXPECT_EQ(seqs[1]->code, rtf_seqLowerAlpha);
    EXPECT_FALSE(seqs[1]->flag);
    // A SEQ without a name is still reported, with an empty name.
    EXPECT_EQ(seqs[2]->text, "");
    auto texts = rec.Of("text");
    std::string joined;
    for (const Event* e : texts) {
        joined += e->text;
        if (e->text == "\xB7") {
            EXPECT_EQ(e->charProps.FontName, "Symbol");
            // The half point of 10.5 is dropped.
            EXPECT_EQ(e->charProps.Size, 10);
        } else {
            // The symbol's font must not carry over to the text that follows it.
            EXPECT_EQ(e->charProps.FontName, "");
        }
    }
    EXPECT_EQ(joined, "a\xB7rstv");
}

TEST(RtfFields, InstructionTextPassesOutOfNestedGroupsOnly) {
    // Groups inside the instruction add their text to it; a group that turns
    // into another destination keeps what it had written to itself.
    TDVRTFReader reader;
    Recorder rec(reader, {});
    // In the first field "Fig", "ur" and the last "a" join up, while the "a" before \*\x is lost
    // with its group. In the second, T + ab + la cross two levels of nesting. In the third, both
    // groups change destination, so "Final" stands alone.
    ASSERT_EQ(Parse(reader, "{{\\field{\\*\\fldinst SEQ Fig{ur}{a\\*\\x zz}a}{\\fldrslt 1}}"
                            "{\\field{\\*\\fldinst SEQ {{T}{a\\*\\y b}ab}la}{\\fldrslt 2}}"
                            "{\\field{\\*\\fldinst SEQ {x\\*\\z}{{y\\*\\z}}Final}{\\fldrslt 3}}}"),
              rtf_err_OK);
    auto seqs = rec.Of("seq");
    ASSERT_EQ(seqs.size(), 3u);
    EXPECT_EQ(seqs[0]->text, "Figura");
    EXPECT_EQ(seqs[1]->text, "Tabla");
    EXPECT_EQ(seqs[2]->text, "Final");
}

TEST(RtfFields, IncludePictureLoadsLocalFilesOnly) {
    // The process id keeps test runs going on at the same time out of each other's directory.
    const auto dir = std::filesystem::temp_directory_path() / ("rtf_include_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    {
        // The enclosing block closes the stream, so the file is complete on disk before any case
        // reads it.
        std::ofstream f(dir / "pic.bmp", std::ios::binary);
        const std::string dib = Dib(4, 3);
        std::string file = "BM";
        Put32(file, static_cast<uint32_t>(14 + dib.size()));
        Put32(file, 0);
        // Offset of the pixels: the 14-byte file header plus the 40-byte bitmap header.
        Put32(file, 54);
        file += dib;
        f << file;
    }
    // The trailing slash matters, because the expected names are formed by plain joining: base +
    // "pic.bmp".
    const std::string base = dir.string() + "/";
    struct Case {
        // Held as it stands in the RTF, where a backslash is itself escaped: two of them there
        // reach the field instruction as one.
        std::string instruction;
        bool loads;
    } cases[] = {
        {"INCLUDEPICTURE \\\\d \"pic.bmp\" \\\\* MERGEFORMAT", true},
        {"IMPORT pic.bmp", true},
        {"INCLUDEPICTURE \"" + base + "pic.bmp\"", false},  // no colon: the base path goes in front
        {"INCLUDEPICTURE \"http://example.org/pic.bmp\"", false},
        {"INCLUDEPICTURE \"\\\\\\\\\\\\\\\\server\\\\\\\\share\\\\\\\\pic.bmp\"", false},
        {"INCLUDEPICTURE \"//server/share/pic.bmp\"", false},
        {"INCLUDEPICTURE \"missing.bmp\"", false},
        {"INCLUDEPICTURE \"pic.bmp", true},  // an unterminated quote runs to the end
    };
    for (const Case& c : cases) {
        TDVRTFReader reader;
        Options o;
        o.pictures = true;
        // Turns on the host's import event, which the test counts to see which locations get that
        // far.
        o.importPicture = true;
        Recorder rec(reader, o);
        reader.BasePath = base;
        ASSERT_EQ(Parse(reader, "{{\\field{\\*\\fldinst " + c.instruction + "}{\\fldrslt result}}}"), rtf_err_OK);
        auto pics = rec.Of("picture");
        const size_t imports = rec.Of("import").size();
        if (c.loads) {
            ASSERT_EQ(imports, 1u) << c.instruction;  // the host is asked first, then the file is read
            EXPECT_EQ(rec.Of("import")[0]->fileName, base + "pic.bmp");
            ASSERT_EQ(pics.size(), 1u) << c.instruction;
            EXPECT_EQ(pics[0]->fileName, base + "pic.bmp");
            EXPECT_EQ(pics[0]->graphicWidth, 4);
            EXPECT_EQ(rec.Joined(), "") << c.instruction;  // the field result is skipped
        } else {
            EXPECT_TRUE(pics.empty()) << c.instruction;
            // When nothing is loaded, the result stored in the field is delivered in place of the
            // picture.
            EXPECT_EQ(rec.Joined(), "result") << c.instruction;
        }
        // Picks out the web address and both network share forms; these must be turned down before
        // the host is even asked. For the missing file and the absolute path the number of
        // requests is left unchecked.
        if (c.instruction.find("//") != std::string::npos || c.instruction.find("\\\\\\\\\\\\\\\\") != std::string::npos) {
            EXPECT_EQ(imports, 0u) << c.instruction;
        }
    }
    std::filesystem::remove_all(dir);
}
