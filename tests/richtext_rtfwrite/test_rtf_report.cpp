// End to end: the report written whole through the atomic file stream as
// writers_report.rtf and read back by our own reader; LibreOffice's text of
// the file when it is installed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <regex>

#include "ReportDoc.h"
#include "platform/rtl/BufferedStream.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/FileIO.h"

using namespace rtfwrite;

namespace {

// An unset variable and an empty one both give ".", the current directory. The result carries no
// closing slash, so callers add "/name" themselves.
std::string OutDir() {
    const char* dir = std::getenv("QUORVA_TEST_OUT");
    return dir != nullptr && *dir != '\0' ? dir : ".";
}

// The paragraphs of the document as UTF-16, joined runs, empty ones left out.
std::vector<std::u16string> DocParagraphs(TCustomDVData& doc) {
    std::vector<std::u16string> paras;
    for (int i = 0; i < doc.ItemListCount(); ++i) {
        TCustomDVItemInfo* item = doc.GetItem(i);
        // The first item opens a paragraph whatever its own flag says, so paras.back() below never
        // meets an empty vector.
        if (i == 0 || item->StartsParagraph()) paras.emplace_back();
        // Items with a negative style number hold no text to compare. The test stands after the
        // paragraph start, so a paragraph that begins with such an item is still opened.
        if (item->StyleNo < 0) continue;
        const std::string& t = doc.GetItemRawText(i);
        // With the flag set the item's bytes are UTF-16 already and are just copied into wide
        // characters. Otherwise they are in the code page of the item's style and are converted
        // first.
        paras.back() += (item->ItemOptions & dvioUnicodeText)
                            ? CopyBytesToWideString(t)
                            : CopyBytesToWideString(ConvertToUnicodeText(doc.GetStyleCodePage(item->StyleNo), t));
    }
    // The read-back paragraphs are filtered the same way in the test, so empty paragraphs cannot
    // make the two lists differ.
    std::erase_if(paras, [](const std::u16string& p) { return p.empty(); });
    return paras;
}

// The words of a text: runs between blanks, line ends and ASCII punctuation,
// of two characters or more (list numbers and bullets aside).
std::vector<std::u16string> Words(const std::u16string& text) {
    std::vector<std::u16string> words;
    std::u16string cur;
    // cur is cleared whether or not it was kept, so a dropped single letter does not run into the
    // next word.
    auto flush = [&] {
        if (cur.size() >= 2) words.push_back(cur);
        cur.clear();
    };
    for (char16_t c : text) {
        // Characters from 0x80 up count as letters, save the no-break space, the bullet and the
        // middle dot. "1. página" gives one word, "página": the "1" is flushed at the full stop
        // and is too short to keep.
        const bool separator = c <= 0x20 || (c < 0x80 && !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') ||
                                                         (c >= 'A' && c <= 'Z'))) ||
                               c == 0x00A0 || c == 0x2022 || c == 0x00B7;
        if (separator) flush();
        else cur += c;
    }
    // The last word has no separator behind it and would be lost without this call.
    flush();
    return words;
}

bool HaveProgram(const char* name) {
    return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

}  // namespace

TEST(RtfReport, WrittenThroughTheAtomicStreamAndReadBack) {
    TFixedWriterSettings settings;
    TDVStyle style;
    SetUpReportStyle(style);
    TWriterDoc doc;
    doc.Style = &style;
    doc.RTFOptions = dvrtfDuplicateUnicode | dvrtfSaveStyleSheet | dvrtfSaveDocParameters;
    BuildReport(doc);

    const std::string path = OutDir() + "/writers_report.rtf";
    {
        // The block ends the stream's life before the file is read back, and the text is committed
        // inside it.
        platform::TAtomicFileStream file(path);
        const int n = doc.ItemListCount();
        // The range is spelled out from the first item's start to the last item's end, so the
        // document must hold at least one item.
        ASSERT_TRUE(doc.WriteRTF(file, "", 0, doc.ItemStartOffset(0), n - 1, doc.ItemEndOffset(n - 1), false, 0,
                                 platform::clNone, nullptr));
        std::string error;
        ASSERT_TRUE(file.Commit(&error)) << error;
    }
    // The plain text of the same document, Unicode with a byte order mark.
    const std::string textPath = OutDir() + "/writers_report.txt";
    {
        platform::TAtomicFileStream file(textPath);
        ASSERT_TRUE(doc.WritePlainText(file, false, true, true, 80, OutDir()));
        std::string error;
        ASSERT_TRUE(file.Commit(&error)) << error;
    }
    std::string plainBytes;
    ASSERT_TRUE(platform::ReadWholeFile(textPath, plainBytes));
    // Stops the test on a file too short for the mark; substr(2) below throws on a string of fewer
    // than two bytes.
    ASSERT_GE(plainBytes.size(), 2u);
    EXPECT_EQ(plainBytes.substr(0, 2), "\xFF\xFE");
    const std::vector<std::u16string> plainWords = Words(CopyBytesToWideString(plainBytes.substr(2)));
    // A floor on the count, since the loops over plainWords would pass on an empty list.
    EXPECT_GE(plainWords.size(), 30u);
    std::string rtf;
    ASSERT_TRUE(platform::ReadWholeFile(path, rtf));

    TReadBack back(rtf);
    ASSERT_EQ(back.code, rtf_err_OK);

    // Paragraphs.
    std::vector<std::u16string> read = back.Paragraphs();
    std::erase_if(read, [](const std::u16string& p) { return p.empty(); });
    EXPECT_EQ(read, DocParagraphs(doc));
    // Every word of the plain text is in what our reader read.
    std::u16string readAll;
    // The line end between paragraphs keeps a word from matching across the end of one and the
    // start of the next.
    for (const std::u16string& p : read) readAll += p + u"\n";
    for (const std::u16string& w : plainWords)
        EXPECT_NE(readAll.find(w), std::u16string::npos) << platform::Utf16ToUtf8(w);

    // Runs: each text item's text comes back in its style's font, size,
    // bold, italic and colour.
    int checked = 0;
    for (int i = 0; i < doc.ItemListCount(); ++i) {
        TCustomDVItemInfo* item = doc.GetItem(i);
        if (item->StyleNo < 0) continue;
        const TFontInfo& f = style.TextStyles().Items(item->StyleNo);
        const std::string& t = doc.GetItemRawText(i);
        const std::u16string text = (item->ItemOptions & dvioUnicodeText)
                                        ? CopyBytesToWideString(t)
                                        : CopyBytesToWideString(ConvertToUnicodeText(doc.GetStyleCodePage(item->StyleNo), t));
        // The search does not stop at the first match, so the last event with the same text is the
        // one compared. Items with equal text are therefore held against the same run.
        const rtftest::Event* run = nullptr;
        for (const rtftest::Event& e : back.rec->events) {
            if (e.kind == "utext" && e.wtext == text) run = &e;
            // A "text" event carries bytes with their own code page, a "utext" event wide text;
            // both are brought to UTF-16 before they are compared with the item.
            if (e.kind == "text" && CopyBytesToWideString(ConvertToUnicodeText(e.codePage, e.text)) == text) run = &e;
        }
        if (run == nullptr) continue;  // split over lines
        ++checked;
        const TDVRTFCharProperties& cp = run->charProps;
        // The run carries the font's number from the file, which need not be its place in the
        // reader's table, so it is looked up before Items is used.
        const int fi = back.reader.FontTable.GetFontIndex(cp.FontIndex, 0);
        EXPECT_EQ(back.reader.FontTable.Items(fi)->Name, f.FontName) << i;
        EXPECT_EQ(cp.Size, f.Size) << i;
        EXPECT_EQ(cp.Style.Contains(platform::fsBold), f.Style.Contains(platform::fsBold)) << i;
        EXPECT_EQ(cp.Style.Contains(platform::fsItalic), f.Style.Contains(platform::fsItalic)) << i;
        // Window text colour is expected back as the reader's default colour. Other colours are
        // resolved to plain RGB first, the form the file's colour table holds.
        const TColor expected = f.Color == platform::clWindowText ? kRTFDefaultColor : platform::ColorToRGB(f.Color);
        EXPECT_EQ(cp.Color, expected) << i;
    }
    // Items without a matching run are skipped silently above; this floor keeps the loop from
    // passing with next to nothing compared.
    EXPECT_GE(checked, 15);

    // List texts, in order, with the restart.
    std::vector<std::string> listTexts;
    // "[^ ]*" swallows the font words up to the first blank, and the group takes what stands
    // before \tab. "{\listtext\pard\plain\f0\fs16 1.\tab}" gives "1."; the second branch takes an
    // escaped bullet, which holds a backslash.
    const std::regex re(R"(\{\\listtext\\pard\\plain[^ ]* ([^\\]*|\\'b7)\\tab\})");
    for (auto it = std::sregex_iterator(rtf.begin(), rtf.end(), re); it != std::sregex_iterator(); ++it)
        listTexts.push_back((*it)[1].str());
    EXPECT_EQ(listTexts, (std::vector<std::string>{"1.", "2.", "1.", "2.", "\\'b7", "\\'b7"}));
    EXPECT_EQ(back.reader.ListOverrideTable.Count(), 3);

    // Bookmarks.
    std::vector<std::string> names;
    for (const auto* e : back.rec->Of("bookmark")) names.push_back(e->text);
    EXPECT_EQ(names, (std::vector<std::string>{"inicio", "DocViewCheckpoint1", "DocViewCheckpoint2"}));

    // The link's result and its target.
    std::string instruction;
    // The field instruction is reader state that changes as parsing goes on, so a second pass
    // samples it at the moment the link's visible text is delivered.
    TDVRTFReader again;
    again.OnNewText = [&](TDVRTFReader& rd, const std::string& t, TDVRTFPosition) {
        if (t == "la p\xE1gina del m\xE9todo") instruction = rd.RTFState.FieldInstruction.Str();
    };
    ASSERT_EQ(rtftest::Parse(again, rtf), rtf_err_OK);
    // 9 is the length of "HYPERLINK", so the argument is looked for right after the keyword.
    std::string arg = GetFieldArgument(instruction, instruction.find("HYPERLINK") + 9);
    std::string undone;
    for (size_t i = 0; i < arg.size(); ++i) {
        // A backslash is dropped and the character after it kept, so \"2\" becomes "2" in quotes.
        // A lone backslash at the very end stays.
        if (arg[i] == '\\' && i + 1 < arg.size()) ++i;
        undone += arg[i];
    }
    EXPECT_EQ(undone, "https://example.org/quorva?a=1&b=\"2\"");

    // LibreOffice's text of the file holds every word of ours.
    if (!HaveProgram("soffice")) GTEST_SKIP() << "soffice is not installed: the LibreOffice comparison is skipped";
    // The converted file takes the base name of the RTF, writers_report.txt, so a directory of its
    // own keeps it from replacing the plain text written above.
    const std::string conv = OutDir() + "/writers_report_lo";
    // A profile of its own, so that conversions running at once do not meet.
    const std::string profile = "/tmp/quorva-lo-report-" + std::to_string(::getpid());
    const std::string cmd = "soffice -env:UserInstallation=file://" + profile +
                            " --headless --convert-to \"txt:Text (encoded):UTF8\" --outdir '" + conv + "' '" +
                            path + "' >/dev/null 2>&1";
    const int rc = std::system(cmd.c_str());
    std::error_code ignored;
    // Removed before the exit code is asserted, so a failed conversion leaves no profile behind.
    // The error_code form reports trouble there without throwing.
    std::filesystem::remove_all(profile, ignored);
    ASSERT_EQ(rc, 0);
    std::string lo;
    ASSERT_TRUE(platform::ReadWholeFile(conv + "/writers_report.txt", lo));
    // These paragraphs hold item text without list labels, so they are searched for inside the
    // converted text, not compared line by line.
    for (const std::u16string& p : DocParagraphs(doc)) {
        const std::string utf8 = platform::Utf16ToUtf8(p);
        EXPECT_NE(lo.find(utf8), std::string::npos) << utf8;
    }
    for (const std::u16string& w : plainWords) {
        const std::string utf8 = platform::Utf16ToUtf8(w);
        EXPECT_NE(lo.find(utf8), std::string::npos) << utf8;
    }
}
