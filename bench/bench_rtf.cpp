// The RTF reader over a 10 MB document of the kind word processors write:
// a font, colour and list table, then paragraphs with character formatting,
// accented and non-Latin text, list paragraphs, tables, PNG pictures with
// bitmap fallbacks and hyperlink fields, all in one outermost group. A
// recorder counts the events. With QUORVA_BENCH_RTF_OUT set the document is
// also written to that path (for whole-process comparisons with other
// readers); with QUORVA_BENCH_RTF_FILE set, BM_ReadRtfFile parses that file
// once, as a whole program would.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/rtl/Classes.h"
#include "richtext/model/DVRTF.h"

namespace {

using namespace richtext;

// A lower bound, not the exact size: Document() tests it before each block, so the text ends up to
// one block past it.
constexpr size_t kDocumentSize = 10u * 1024 * 1024;
const char* kPngHex = "89504e470d0a1a0a0000000d4948445200000018000000100802000000834628c20000002049444154789c63f84f25c030420c52703840121a3568d4206c06510286b14100d6078d2e45ab2d390000000049454e44ae426082";

// Writes each byte as two lower-case digits, high half first. The casts matter where char is
// signed: byte 0xF3 would be -13, and -13 >> 4 gives -1, an index before the table.
std::string HexOf(const std::string& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string s;
    for (size_t i = 0; i < bytes.size(); ++i) {
        s += digits[static_cast<unsigned char>(bytes[i]) >> 4];
        s += digits[static_cast<unsigned char>(bytes[i]) & 15];
        // Breaks the line after each 64 bytes, that is 128 digits. The 3112 bytes from DibHex get
        // 48 breaks and end with an unbroken line of 40 bytes.
        if (i % 64 == 63) s += "\r\n";
    }
    return s;
}

// A 32 x 32 24-bit bitmap without its file header.
std::string DibHex() {
    std::string dib;
    // Appends the low n bytes of v, lowest first, whatever the host's byte order: put(24, 2) gives
    // 18 00.
    auto put = [&](uint32_t v, int n) {
        for (int i = 0; i < n; ++i) dib += static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    // The header fields add up to the 40 bytes that the first one declares. Bitmap rows must fill
    // a multiple of 4 bytes; 32 pixels of 3 bytes make 96, so no padding is written. Another width
    // may need some.
    put(40, 4); put(32, 4); put(32, 4); put(1, 2); put(24, 2); put(0, 4); put(32 * 32 * 3, 4);
    put(0, 4); put(0, 4); put(0, 4); put(0, 4);
    // The product is unsigned and wraps, and put keeps its low three bytes, so the pixels vary but
    // are the same on every run.
    for (int i = 0; i < 32 * 32; ++i) { put(static_cast<uint32_t>(i * 2654435761u), 3); }
    return HexOf(dib);
}

// Built on the first call and kept for the life of the process. Callers fetch it before their
// timed loop, so building it is not measured.
const std::string& Document() {
    static const std::string doc = [] {
        const std::string dib = DibHex();
        std::string s;
        // The extra 64 KB holds the last block's overshoot, so the string doesn't reallocate while
        // it grows.
        s.reserve(kDocumentSize + 65536);
        s += "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1{\\fonttbl{\\f0\\froman\\fcharset0 Times New Roman;}"
             "{\\f1\\fswiss\\fcharset0 Arial;}{\\f2\\fswiss\\fcharset204 Arial Cyr;}{\\f3\\fnil\\fcharset2 Symbol;}}\r\n"
             "{\\colortbl;\\red0\\green0\\blue0;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}\r\n"
             "{\\stylesheet{\\s0\\f0\\fs24 Normal;}{\\s1\\sb240\\sa120\\b\\f1\\fs32 Heading 1;}}\r\n"
             "{\\*\\listtable{\\list\\listtemplateid1{\\listlevel\\levelnfc23\\leveljc0\\levelstartat1"
             "{\\leveltext\\'01\\u8226 ?;}{\\levelnumbers;}\\f3\\fi-360\\li720}\\listid1}}\r\n"
             "{\\*\\listoverridetable{\\listoverride\\listid1\\listoverridecount0\\ls1}}\r\n"
             "\\paperw11906\\paperh16838\\margl1134\\margr1134\\margt1134\\margb1134\r\n";
        for (int block = 0; s.size() < kDocumentSize; ++block) {
            s += "{\\pard\\s1\\sb240\\sa120\\b\\f1\\fs32 Evaluaci\\'f3n de riesgos " + std::to_string(block) + "\\par}\r\n";
            s += "\\pard\\plain\\f0\\fs24\\qj El factor {\\b carga mental} se mide con {\\i seis} preguntas; "
                 "la media del a\\'f1o fue de 12,50 \\u8364\\'80 y el {\\cf2 riesgo elevado} afecta al 23 % de la muestra. "
                 "Cita \\ldblquote entre comillas\\rdblquote{\\f2  \\'d0\\'f3\\'f1\\'f1\\'ea\\'e8\\'e9}, "
                 "\\u917?\\u955?\\u955?\\u951?\\u957?\\u953?\\u954?\\u940? y un {\\field{\\*\\fldinst "
                 "HYPERLINK \"https://example.org/factor\"}{\\fldrslt {\\ul\\cf3 enlace}}}.\\par\r\n";
            // \ls1 leads through the override table to list 1 of the header; the \listtext group
            // repeats the bullet as plain text for readers without list support.
            for (int item = 0; item < 3; ++item)
                s += "{\\listtext\\pard\\plain\\f3 \\'b7\\tab}\\pard\\ls1\\ilvl0\\fi-360\\li720 Elemento de la lista "
                     "n\\'famero " + std::to_string(item) + " con texto suficiente para una l\\'ednea.\\par\r\n";
            // One row definition serves the three rows below, since it holds until the next
            // \trowd. Its three \cellx edges must match the three \cell marks of each row.
            s += "\\trowd\\trgaph108\\trleft-108\\clbrdrt\\brdrs\\brdrw10\\clbrdrb\\brdrs\\brdrw10\\cellx3000"
                 "\\clbrdrt\\brdrs\\brdrw10\\cellx6000\\clcbpat2\\cellx9000\r\n";
            for (int row = 0; row < 3; ++row) {
                s += "\\pard\\intbl Factor " + std::to_string(row) + "\\cell 3,5\\cell {\\b elevado}\\cell\\row\r\n";
            }
            // \pard drops \intbl, so what follows is outside the table.
            s += "\\pard\\plain\\f0\\fs24\\par\r\n";
            // Blocks 0, 8, 16 and so on carry the picture, written in both forms.
            if (block % 8 == 0) {
                s += "{\\*\\shppict{\\pict\\pngblip\\picw24\\pich16\\picwgoal480\\pichgoal320 ";
                s += kPngHex;
                s += "}}{\\nonshppict{\\pict\\dibitmap0\\picw32\\pich32\\picwgoal480\\pichgoal480 ";
                s += dib;
                s += "}}\\par\r\n";
            }
        }
        s += "}";
        return s;
    }();
    return doc;
}

// text adds up bytes from OnNewText and UTF-16 units from OnNewUnicodeText.
struct Counts {
    int64_t text = 0, pictures = 0, tables = 0, other = 0;
};

// Uses a new reader for each call, so no state passes between parses. The handlers add to c, which
// the caller must zero first.
TDVRTFErrorCode ReadCounting(const std::string& rtf, Counts& c) {
    TDVRTFReader reader;
    reader.OnNewText = [&](TDVRTFReader&, const std::string& t, TDVRTFPosition) { c.text += static_cast<int64_t>(t.size()); };
    reader.OnNewUnicodeText = [&](TDVRTFReader&, const std::u16string& t, TDVRTFPosition) {
        c.text += static_cast<int64_t>(t.size());
    };
    reader.OnNewPicture = [&](TDVRTFReader&, TDVRTFPicture*, std::unique_ptr<platform::TGraphic>& g, TDVRTFPosition,
                              const std::string&, bool& inserted) {
        ++c.pictures;
        // A picture is counted even when it arrives without a graphic; only the flag handed back
        // tells the two cases apart.
        inserted = g != nullptr;
    };
    reader.OnTable = [&](TDVRTFReader&, TDVRTFTableEventKind, bool&) { ++c.tables; };
    reader.OnUpdateMarker = [&](TDVRTFReader&) { ++c.other; };
    // The stream gets its own copy of the text, and that copy is part of the measured time.
    platform::TMemoryStream ms(std::vector<uint8_t>(rtf.begin(), rtf.end()));
    return reader.ReadFromStream(ms);
}

void BM_ReadRtf10MB(benchmark::State& state) {
    const std::string& doc = Document();
    if (const char* out = std::getenv("QUORVA_BENCH_RTF_OUT")) {
        std::ofstream(out, std::ios::binary) << doc;
    }
    Counts c;
    for (auto _ : state) {
        // Starts from zero in each pass, so the counters reported below describe one parse and not
        // the sum of them.
        c = Counts();
        const TDVRTFErrorCode code = ReadCounting(doc, c);
        if (code != rtf_err_OK) state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(c);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(doc.size()));
    state.counters["text_bytes"] = static_cast<double>(c.text);
    state.counters["pictures"] = static_cast<double>(c.pictures);
    state.counters["table_events"] = static_cast<double>(c.tables);
}
BENCHMARK(BM_ReadRtf10MB)->Unit(benchmark::kMillisecond);

void BM_ReadRtfFile(benchmark::State& state) {
    const char* path = std::getenv("QUORVA_BENCH_RTF_FILE");
    if (!path) {
        state.SkipWithError("QUORVA_BENCH_RTF_FILE not set");
        return;
    }
    // The file is read whole before the loop, so disk time stays out of the measurement.
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    const std::string doc = ss.str();
    Counts c;
    for (auto _ : state) {
        c = Counts();
        if (ReadCounting(doc, c) != rtf_err_OK) state.SkipWithError("parse failed");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(doc.size()));
}
BENCHMARK(BM_ReadRtfFile)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
