// Documents written by real word processors: each parses with code 0, and
// the text delivered matches the producer's own plain-text export once the
// byte-order mark, list labels, table rules, picture placeholders and
// whitespace are normalised.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <regex>

#include "CorpusWords.h"
#include "FileText.h"
#include "RtfRecorder.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/CodePages.h"

using namespace richtext;
using namespace rtftest;
using testsupport::ReadFile;

namespace {

// The document's main text as the recorder receives it: paragraphs and line
// breaks on lines of their own, cells as paragraphs, note references
// numbered, note bodies and hidden text left out.
std::string DeliveredText(const std::string& rtf, TDVRTFErrorCode& code, int& bitmaps) {
    TDVRTFReader reader;
    std::string out;
    int noteDepth = 0, notes = 0;
    auto add = [&](const std::string& utf8, TDVRTFPosition pos) {
        if (noteDepth > 0 || reader.RTFState.CharProps.Hidden) return;
        if (pos != rtf_ts_ContinuePara) out += '\n';
        out += utf8;
    };
    reader.OnNewText = [&](TDVRTFReader& r, const std::string& text, TDVRTFPosition pos) {
        auto w = platform::MultiByteToWideChar(r.CurrentCodePage(), 0, text);
        add(platform::Utf16ToUtf8(w ? *w : std::u16string()), pos);
    };
    reader.OnNewUnicodeText = [&](TDVRTFReader&, const std::u16string& text, TDVRTFPosition pos) { add(platform::Utf16ToUtf8(text), pos); };
    reader.OnNote = [&](TDVRTFReader&, TDVRTFNoteEventType what, TDVRTFPosition pos) {
        if (what == rtf_ne_Character && noteDepth == 0) add(std::to_string(++notes), pos);
        if (what == rtf_ne_Start) ++noteDepth;
        if (what == rtf_ne_End) --noteDepth;
    };
    reader.OnTable = [&](TDVRTFReader&, TDVRTFTableEventKind, bool&) {};
    bitmaps = 0;
    reader.OnNewPicture = [&](TDVRTFReader&, TDVRTFPicture*, std::unique_ptr<platform::TGraphic>& g, TDVRTFPosition,
                              const std::string&, bool& inserted) {
        inserted = g != nullptr;
        if (g && g->ClassName() == "TBitmap" && g->Width() == 24 && g->Height() == 16) ++bitmaps;
    };
    platform::TMemoryStream ms(std::vector<uint8_t>(rtf.begin(), rtf.end()));
    code = reader.ReadFromStream(ms);
    return out;
}

}  // namespace

TEST(RtfCorpus, DeliveredTextMatchesTheProducersPlainText) {
    for (const char* name : {"lo_doc", "pandoc_doc", "abi_doc"}) {
        const std::string base = std::string(QUORVA_TEST_DATA) + "/rtf/" + name;
        const std::string rtf = ReadFile(base + ".rtf");
        ASSERT_FALSE(rtf.empty()) << name;
        TDVRTFErrorCode code;
        int bitmaps = 0;
        const std::string text = DeliveredText(rtf, code, bitmaps);
        EXPECT_EQ(code, rtf_err_OK) << name;
        // LibreOffice's PNG has a metafile fallback that only wraps the bitmap
        if (std::string(name) == "lo_doc") {
            EXPECT_EQ(bitmaps, 1);
        }
        const auto got = testsupport::CorpusWords(text), expected = testsupport::CorpusWords(ReadFile(base + ".txt"));
        EXPECT_GE(expected.size(), 15u) << name;
        EXPECT_EQ(got, expected) << name << "\n--- delivered:\n" << text;
        if (std::getenv("RTF_CORPUS_SHOW")) std::cout << text << "\n";
    }
}
