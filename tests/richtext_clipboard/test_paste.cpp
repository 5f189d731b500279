// Paste into the editor from the real clipboard, filled as other programs
// fill it: the order of formats, failures that change nothing, the source
// folder, the reader settings of a paste and EM_CANPASTE.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "BeepCounter.h"
#include "ClipboardDoc.h"
#include "platform/ui/DragDrop.h"
#include "richtext/edit/DVTable.h"
#include "richtext/model/DVItemGraphic.h"
#include "richtext/model/DVRTFReaderProps.h"

using namespace cliptest;
using richtext::TCustomDocViewEdit;

namespace {

const std::string kDVF = WinMime("DocView Format");
const std::string kRTF = "text/rtf";
const std::string kText = "text/plain";

// The DVF of one paragraph "word" as our own copy puts it.
std::string WordDVF(const std::string& word) {
    // A throwaway editor writes the stream, so the tests start from real DVF that they can then
    // cut short or wrap with a wrong length.
    ClipEditor src({word});
    return src.DVF();
}

}  // namespace

TEST(PasteValues, SourceFolderOfHTMLFormat) {
    struct Case {
        std::string block;
        std::string folder;
    };
    const std::string head = "Version:0.9\r\nStartHTML:00000097\r\n";
    // A file URL becomes a decoded local path while http and https stay URLs; both are cut after
    // the last slash, and a bare host gains one. The scheme matches in either case and keeps its
    // spelling. Decoding happens once: in "%300" the "%30" turns into "0" and the next "0" stays,
    // giving "00".
    const std::vector<Case> cases = {
        {head + "SourceURL:file:///home/u/a%20b/x.html\r\n<html>", "/home/u/a b/"},
        {head + "SourceURL:http://h/d/p.html\r\n", "http://h/d/"},
        {head + "SourceURL:https://h/d/p.html\n", "https://h/d/"},
        {head + "SourceURL:HTTPS://h\r\n", "HTTPS://h/"},
        {head + "<html>no source</html>", ""},
        // Sought only in the first 4 KB.
        {head + std::string(5000, ' ') + "SourceURL:http://h/d/p.html\r\n", ""},
        {head + "SourceURL:ftp://h/d/p.html\r\n", ""},
        // An encoded NUL makes no folder: cut there it would name another one.
        {head + "SourceURL:file:///home/u/a%00/../x.html\r\n", ""},
        {head + "SourceURL:file:///home/u/d/x.html%00\r\n", ""},
        {head + "SourceURL:file:///home/u/%300/x.html\r\n", "/home/u/00/"},
    };
    // Each block starts with head, so the substr in the message stays within range and shows the
    // part that differs.
    for (const Case& c : cases)
        EXPECT_EQ(TCustomDocViewEdit::SourceFolderOfHTML(c.block), c.folder) << c.block.substr(head.size(), 60);
}

TEST(PasteValues, FileGroupDescriptorNameNeedsTheWholeRecord) {
    // Builds a descriptor block of exactly the given size: the item count in the first bytes, then
    // the name at 76, which is the 4 bytes of the count plus the 72 that precede the name in a
    // record.
    auto block = [](const std::string& name, size_t size, bool wide) {
        std::vector<uint8_t> b(size, 0);
        b[0] = 1;
        for (size_t i = 0; i < name.size(); ++i) {
            // Wide names take two bytes a character and the high byte stays zero: 'S' lands at 76
            // and 'i' at 78.
            const size_t at = 76 + (wide ? 2 * i : i);
            if (at < b.size()) b[at] = static_cast<uint8_t>(name[i]);
        }
        return b;
    };
    EXPECT_EQ(TCustomDocViewEdit::FileGroupDescriptorName(block("Sitio.url", 4 + 72 + 260, false), false), "Sitio.url");
    EXPECT_EQ(TCustomDocViewEdit::FileGroupDescriptorName(block("Sitio.url", 4 + 72 + 520, true), true), "Sitio.url");
    // The name would fit, as it ends at byte 80 of 100, but a whole narrow record needs 4 + 72 +
    // 260 = 336 bytes, so the answer is empty.
    EXPECT_EQ(TCustomDocViewEdit::FileGroupDescriptorName(block("a.ur", 100, false), false), "");
    // These 376 bytes would hold a narrow record but not a wide one, which needs 596; the size
    // must be judged by the width asked for.
    EXPECT_EQ(TCustomDocViewEdit::FileGroupDescriptorName(block("Sitio.url", 4 + 72 + 300, true), true), "");
}

TEST(Paste, FormatsAreTakenInOrder) {
    const std::string rtf = "{\\rtf1\\ansi rtf}";
    struct Case {
        const char* what;
        Entries entries;
        int style;  // the current text style
        std::string text;
    };
    // Each text shows which format won: "dvfab" means that neither the RTF nor the plain text
    // beside the DVF was inserted as well. The two Cyrillic rows paste the same bytes, and only
    // the current style decides between the letter and "?".
    const std::vector<Case> cases = {
        {"DVF before RTF and text", {{kDVF, DVFBlock(WordDVF("dvf"))}, {kRTF, Bytes(rtf)}, {kText, Bytes("text")}}, 0,
         "dvfab"},
        {"RTF before text", {{kRTF, Bytes(rtf)}, {kText, Bytes("text")}}, 0, "rtfab"},
        {"text", {{kText, Bytes("text")}}, 0, "textab"},
        {"a Cyrillic letter in an 8-bit style", {{kText, Bytes("\xD0\x96")}}, 0, "?ab"},
        {"a Cyrillic letter in a Unicode style", {{kText, Bytes("\xD0\x96")}}, 2, "\xD0\x96" "ab"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ClipEditor e({"ab"});
        // Offset 1 is the place before the first character, so what is pasted stands ahead of
        // "ab".
        e.D().SetCaretAt(0, 1);
        e.ed->SetCurTextStyleNo(c.style);
        SetClipboard(c.entries);
        // Made after the setup and right before the paste, so that it counts the beeps of the
        // paste.
        testsupport::BeepCounter beeps;
        EXPECT_TRUE(e.ed->DoPaste());
        EXPECT_EQ(e.Text(), c.text);
        EXPECT_EQ(e.UndoCount(), 1);
        EXPECT_EQ(beeps.beeps, 0);
    }
}

TEST(Paste, PictureFormatsWithoutText) {
    ClipEditor e({"ab"});
    // A 2 x 1 BMP.
    const std::vector<uint8_t> bmp = {'B', 'M', 62, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 2, 0, 0, 0,
                                      1, 0, 0, 0, 1, 0, 24, 0, 0, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                      0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0};
    SetClipboard({{"image/bmp", bmp}});
    e.D().SetCaretAt(0, 1);
    EXPECT_TRUE(e.ed->DoPaste());
    // The picture becomes an item of its own in front of the text item, and its negative style
    // number tells it from text.
    ASSERT_EQ(e.D().ItemListCount(), 2);
    EXPECT_LT(e.D().GetItem(0)->StyleNo, 0);
    EXPECT_EQ(e.UndoCount(), 1);
}

// A paste that cannot read what the clipboard offers changes nothing; with
// a text form beside it, the text is pasted instead, as one step.
TEST(Paste, FailedFormatsChangeNothing) {
    const std::string dvf = WordDVF("dvf");
    struct Row {
        const char* what;
        Entries hostile;
        size_t limit = 0;  // 0: the normal limit
    };
    const std::vector<Row> rows = {
        {"length past the block", {{kDVF, DVFBlock(dvf, static_cast<int64_t>(dvf.size()) + 1)}}},
        {"three bytes", {{kDVF, std::vector<uint8_t>{1, 0, 0}}}},
        {"DVF cut mid-record", {{kDVF, DVFBlock(dvf.substr(0, dvf.size() / 2))}}},
        {"RTF the reader rejects", {{kRTF, Bytes("{\\rtf1 {{{")}}},
        {"DVF over the limit", {{kDVF, DVFBlock(dvf)}}, 16},
    };
    // Each row runs four times, with and without a selection and with and without plain text to
    // fall back on, each time in a fresh editor.
    for (const Row& row : rows) {
        for (bool selection : {false, true}) {
            for (bool fallback : {false, true}) {
                SCOPED_TRACE(std::string(row.what) + (selection ? ", selection" : "") + (fallback ? ", text too" : ""));
                ClipEditor e({"uno dos", "tres"});
                // Offsets here count from 0: 2 to 6 of "uno dos" covers "o do", which leaves "un"
                // and "s" around the pasted "R".
                if (selection) e.Select(2, 6);
                const std::string before = e.DVF();
                // Catches a reader that adds text styles to the sheet before it fails and leaves
                // them behind.
                const int styles = e.StyleCount();
                Entries entries = row.hostile;
                if (fallback) entries.push_back({kText, Bytes("R")});
                SetClipboard(entries);
                // Lowered only after the clipboard is filled, to 16 bytes in the last row: too few
                // for the DVF, enough for the one-byte text.
                if (row.limit != 0) platform::SetMaxTransferBytes(row.limit);
                testsupport::BeepCounter beeps;
                const bool pasted = e.ed->DoPaste();
                // The limit is shared by the whole program, so it is put back before any check can
                // leave this pass.
                platform::SetMaxTransferBytes(platform::kMaxTransferBytes);
                EXPECT_EQ(pasted, fallback);
                EXPECT_EQ(e.StyleCount(), styles);
                // If a failed read is rolled back by undoing it, that must not leave a step to
                // redo.
                EXPECT_EQ(e.RedoCount(), 0);
                if (!fallback) {
                    EXPECT_EQ(e.DVF(), before);
                    EXPECT_EQ(e.UndoCount(), 0);
                    // One beep for the paste as a whole when nothing could be used; a fallback
                    // that works stays silent.
                    EXPECT_EQ(beeps.beeps, 1);
                    continue;
                }
                EXPECT_EQ(e.Text(), selection ? "unRs\ntres" : "Runo dos\ntres");
                EXPECT_EQ(beeps.beeps, 0);
                // Removing the selection and inserting the text have to share one step, since the
                // single Undo below must bring back the starting document.
                ASSERT_EQ(e.UndoCount(), 1);
                e.ed->Undo();
                EXPECT_EQ(e.DVF(), before);
            }
        }
    }
}

// With the undo list full, a paste that fails takes no step from it: the
// oldest edit still undoes, and the document is not marked changed.
TEST(Paste, FailedPasteAtTheUndoLimitKeepsEveryStep) {
    const std::string dvf = WordDVF("dvf");
    struct Row {
        const char* what;
        Entries hostile;
    };
    const std::vector<Row> rows = {
        {"length past the block", {{kDVF, DVFBlock(dvf, static_cast<int64_t>(dvf.size()) + 1)}}},
        {"DVF cut mid-record", {{kDVF, DVFBlock(dvf.substr(0, dvf.size() / 2))}}},
        {"RTF the reader rejects", {{kRTF, Bytes("{\\rtf1 {{{")}}},
    };
    for (const Row& row : rows) {
        for (bool selection : {false, true}) {
            SCOPED_TRACE(std::string(row.what) + (selection ? ", selection" : ""));
            ClipEditor e({"uno dos", "tres"});
            // The two insertions below fill this list, so any step that a paste adds, even for a
            // moment, would push out the oldest.
            e.ed->SetUndoLimit(2);
            const std::string original = e.DVF();
            e.CaretAt(0);
            ASSERT_TRUE(e.ed->InsertText("x"));
            ASSERT_TRUE(e.ed->InsertText("y"));
            ASSERT_EQ(e.UndoCount(), 2);
            if (selection) e.Select(3, 6);
            // The insertions marked the document as changed; clearing that here makes a mark found
            // after the paste the paste's own doing.
            e.ed->SetModified(false);
            const std::string before = e.DVF();
            SetClipboard(row.hostile);
            EXPECT_FALSE(e.ed->DoPaste());
            EXPECT_EQ(e.DVF(), before);
            EXPECT_FALSE(e.ed->Modified());
            ASSERT_EQ(e.UndoCount(), 2);
            // The count alone proves little: it would still be 2 had the paste dropped the first
            // insertion and added a step. Only undoing both and arriving at the original shows
            // that the two old steps are still there.
            e.ed->Undo();
            e.ed->Undo();
            EXPECT_EQ(e.DVF(), original);
        }
    }
}

TEST(Paste, RTFReadsWithThePasteSettingsAndRestoresThem) {
    ClipEditor e({"ab"});
    richtext::TDVRTFReaderProperties& props = *e.ed->RTFReadProperties();
    // The checks after the paste look for exactly these two values, so a paste that swaps in its
    // own for the reading has to put them back.
    props.BasePath = "/app/base/";
    props.ReadDocParameters = true;
    SetClipboard({{kRTF, Bytes("{\\rtf1\\ansi\\paperw5000 x}")},
                  {WinMime("HTML Format"), Bytes("Version:0.9\r\nSourceURL:file:///srv/docs/p.html\r\n")}});
    std::string seen;
    EXPECT_TRUE(e.ed->PasteRTF());
    // Only "x" is inserted; the paper size from the RTF leaves no trace in the text.
    EXPECT_EQ(e.Text(), "xab");
    EXPECT_EQ(props.BasePath, "/app/base/");
    EXPECT_TRUE(props.ReadDocParameters);
    // The folder comes from the HTML Format entry, although the paste itself read the RTF: the URL
    // loses its scheme and "p.html".
    EXPECT_EQ(e.ed->ClipboardSourceFolder(), "/srv/docs/");
}

TEST(Paste, CanPasteFormatAnswers) {
    ClipEditor e({"ab"});
    // Registered formats have no fixed number, so the ids are looked up by name.
    const uint32_t dvf = platform::RegisterClipboardFormat("DocView Format");
    const uint32_t rtf = platform::RegisterClipboardFormat("Rich Text Format");
    SetClipboard({{kText, Bytes("t")}, {kDVF, DVFBlock(WordDVF("w"))}, {kRTF, Bytes("{\\rtf1 r}")}});
    struct Case {
        uint32_t format;
        int64_t answer;
    };
    // Format 0 asks whether anything on the clipboard can be pasted. The others ask for one
    // format, and those the clipboard does not hold answer 0.
    for (const Case& c : std::vector<Case>{{0, 1}, {1, 1}, {2, 0}, {3, 0}, {13, 1}, {14, 0}, {15, 0}, {dvf, 1},
                                           {rtf, 1}, {0xC123, 0}})
        EXPECT_EQ(e.ed->Perform(richtext::EM_CANPASTE, c.format, 0), c.answer) << c.format;
    // The clipboard is unchanged, so the answers turn to 0 because of the editor's state alone.
    e.ed->SetReadOnly(true);
    EXPECT_EQ(e.ed->Perform(richtext::EM_CANPASTE, 0, 0), 0);
    EXPECT_EQ(e.ed->Perform(richtext::EM_CANPASTE, 1, 0), 0);
}

TEST(Paste, OnPasteCanTakeOver) {
    ClipEditor e({"ab"});
    SetClipboard({{kText, Bytes("t")}});
    int calls = 0;
    e.ed->OnPaste = [&](TCustomDocViewEdit*, bool& doDefault) {
        ++calls;
        doDefault = false;
    };
    // With doDefault cleared, DoPaste reports false although the handler ran, so callers cannot
    // read false as a failure only.
    EXPECT_FALSE(e.ed->DoPaste());
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(e.Text(), "ab");
}

namespace {

// The deepest table nesting of a document.
int TableNesting(richtext::TCustomDVData& d) {
    int deepest = 0;
    for (int i = 0; i < d.ItemListCount(); ++i) {
        auto* t = dynamic_cast<richtext::TDVTableItemInfo*>(d.GetItem(i));
        if (t == nullptr) continue;
        for (int r = 0; r < t->RowCount(); ++r)
            for (int c = 0; c < t->ColCount(); ++c)
                if (richtext::TDVTableCellData* cell = t->GetCell(r, c))
                    deepest = std::max(deepest, 1 + TableNesting(*cell));
    }
    return deepest;
}

}  // namespace

// A read into a document that lies in one table already has one level less
// for the tables of its stream: 64 nested tables are refused as DVF and
// flattened from RTF, where a top-level document takes them whole.
TEST(PasteNesting, ReadersTakeTheLevelsLeftByTheDocument) {
    richtext::RegisterStandardItemTypes();
    richtext::RegisterTableItemType();
    ClipEditor src({});
    // Points at the document that takes the next table; each pass moves it into the cell of the
    // table just added, so the tables nest instead of standing side by side.
    richtext::TCustomDVData* into = &src.D();
    for (int i = 0; i < richtext::kDVTableMaxNesting; ++i) {
        auto table = richtext::TDVTableItemInfo::CreateWithSize(1, 1, into);
        // Taken before the move: ownership passes to the document, but the table stays at the same
        // address, so its cell can still be reached.
        richtext::TDVTableItemInfo* t = table.get();
        into->AddItem("", std::move(table));
        into = t->GetCell(0, 0);
    }
    // A marker at the very bottom; finding it after the RTF is read shows that flattening a level
    // did not lose what was inside.
    into->AddTextItem("fondo", 0, richtext::TDVTag{}, 0);
    ASSERT_EQ(TableNesting(src.D()), richtext::kDVTableMaxNesting);
    const std::string dvf = src.DVF();
    platform::TMemoryStream rtfOut;
    ASSERT_TRUE(src.ed->WriteRTF(rtfOut, false));
    const std::string rtf = rtfOut.AsString();

    for (int outer : {0, 1}) {
        SCOPED_TRACE(testing::Message() << "tables around: " << outer);
        {
            ClipEditor e({"ab"});
            const std::string before = e.DVF();
            // Acts for as long as it lives and makes the reader count as if outer tables already
            // stood around the document. It must therefore stay in scope until the insertion is
            // done.
            const richtext::TDVTableReadNesting nesting(outer);
            platform::TMemoryStream s(std::vector<uint8_t>(dvf.begin(), dvf.end()));
            // With outer 0 the 64 levels just fit; with 1 they would make 65, and the DVF is
            // refused as a whole.
            EXPECT_EQ(e.ed->InsertDVFFromStream(s), outer == 0);
            if (outer == 0) {
                EXPECT_EQ(TableNesting(e.D()), richtext::kDVTableMaxNesting);
            } else {
                EXPECT_EQ(e.DVF(), before);
                EXPECT_EQ(e.UndoCount(), 0);
            }
        }
        {
            ClipEditor e({"ab"});
            const richtext::TDVTableReadNesting nesting(outer);
            platform::TMemoryStream s(std::vector<uint8_t>(rtf.begin(), rtf.end()));
            EXPECT_TRUE(e.ed->InsertRTFFromStream(s));
            // RTF is still accepted: with one level taken, 64 - 1 = 63 tables remain and the text
            // of the one too many is kept.
            EXPECT_EQ(TableNesting(e.D()), richtext::kDVTableMaxNesting - outer);
            EXPECT_NE(e.Text().find("fondo"), std::string::npos);
            EXPECT_EQ(e.UndoCount(), 1);
        }
    }
}
