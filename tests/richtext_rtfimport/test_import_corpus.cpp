// RTF import end to end: documents written by real word processors, the
// report template's shape, and cells handed to a table builder.
#include <algorithm>
#include <iostream>
#include <regex>

#include "CorpusWords.h"
#include "PngWriter.h"
#include "ImportDoc.h"

using namespace importtest;

namespace {

// Base names under the test data's rtf directory. A name stands for a pair of files: the .rtf that
// is imported and the .txt with the words expected from it. Two tests walk this list, and the one
// without Unicode treats "abi_doc" apart, so a new name also has to fit one of its two fallback
// cases.
const char* const kCorpus[] = {"lo_doc", "pandoc_doc", "abi_doc"};

}  // namespace

// Imports a corpus document into a fresh TImportDoc and compares it with the expected text word by
// word, so differences in spacing and line ends between the two do not count. The ASSERT on the
// import ends the whole test, so names after a failing one are not reached.
TEST(RtfImportCorpus, DocumentTextMatchesTheProducersText) {
    for (const char* name : kCorpus) {
        const std::string base = std::string(QUORVA_TEST_DATA) + "/rtf/" + name;
        TImportDoc doc;
        // The corpus has Greek text, which does not get through when this mode is left alone, as
        // WithoutUnicodeTheFallbackStands shows.
        doc.props.UnicodeMode = dvruMixed;
        doc.props.TextStyleMode = dvrsAddIfNeeded;
        doc.props.ParaStyleMode = dvrsAddIfNeeded;
        ASSERT_EQ(doc.Append(ReadFile(base + ".rtf")), rtf_err_OK) << name;
        const std::string text = DocText(doc.data);
        // Written before the comparisons, so the imported text is there to look at when they fail.
        // The temporary stream closes at the end of the statement.
        std::ofstream(testsupport::TestOutputPath(std::string(name) + ".txt"), std::ios::binary) << text;
        const auto expected = testsupport::CorpusWords(ReadFile(base + ".txt"));
        // A floor on the expected words: without it an empty expected text would match an import
        // that produced nothing.
        EXPECT_GE(expected.size(), 15u) << name;
        EXPECT_EQ(testsupport::CorpusWords(text), expected) << name << "\n--- document:\n" << text;
        // Every item's style is in the sheet.
        for (int i = 0; i < doc.data.ItemListCount(); ++i) {
            TCustomDVItemInfo* item = doc.data.GetItem(i);
            // The upper bound alone is checked, because StyleNo also holds item kinds such as
            // dvsPicture and dvsFootnote, which are not indexes into the sheet. ParaNo is an index
            // for these items and is checked at both ends.
            EXPECT_LT(item->StyleNo, doc.style.TextStyles().Count());
            EXPECT_GE(item->ParaNo, 0);
            EXPECT_LT(item->ParaNo, doc.style.ParaStyles().Count());
        }
    }
}

// Checks the structure that a comparison of words cannot see: picture size, link target, line
// break, list markers and the footnote. Items are found by kind or by their text rather than by
// fixed index, so a different split into items does not upset most of the checks.
TEST(RtfImportCorpus, LibreOfficeDocumentDetails) {
    TImportDoc doc;
    doc.props.UnicodeMode = dvruMixed;
    doc.props.TextStyleMode = dvrsAddIfNeeded;
    doc.props.ParaStyleMode = dvrsAddIfNeeded;
    ASSERT_EQ(doc.Append(ReadFile(std::string(QUORVA_TEST_DATA) + "/rtf/lo_doc.rtf")), rtf_err_OK);
    THookRoot& d = doc.data;
    // One picture, 48 x 32.
    std::vector<int> pictures;
    for (int i = 0; i < d.ItemListCount(); ++i)
        if (d.GetItem(i)->StyleNo == dvsPicture || d.GetItem(i)->StyleNo == dvsHotPicture) pictures.push_back(i);
    // Has to be an ASSERT, since pictures[0] is read right after it.
    ASSERT_EQ(pictures.size(), 1u);
    TDVStyle& st = doc.style;
    EXPECT_EQ(d.GetItem(pictures[0])->GetImageWidth(st), 48);
    EXPECT_EQ(d.GetItem(pictures[0])->GetImageHeight(st), 32);
    // The hyperlink.
    ASSERT_EQ(d.links.size(), 1u);
    EXPECT_EQ(d.links[0].Target, "https://example.org/informe");
    bool linkText = false;
    // The text item must carry the same target as the document's link entry, compared through the
    // tag built from it. If "enlace" occurs in several items, the last one decides.
    for (int i = 0; i < d.ItemListCount(); ++i)
        if (ItemUtf8(d, i) == "enlace") linkText = d.GetItem(i)->Tag == TDVTag::FromString(d.links[0].Target);
    EXPECT_TRUE(linkText);
    // Two lines of one paragraph.
    int first = -1;
    // rfind with position 0 can match at the start of the string and nowhere else, so this is a
    // test for a prefix.
    for (int i = 0; i < d.ItemListCount(); ++i)
        if (ItemUtf8(d, i).rfind("Primera l\xC3\xAD" "nea", 0) == 0) first = i;
    ASSERT_GE(first, 0);
    int second = first + 1;
    while (second < d.ItemListCount() && ItemUtf8(d, second).rfind("segunda", 0) != 0) ++second;
    // The search stops at the item count when nothing matches, so this check must come before
    // GetItem(second).
    ASSERT_LT(second, d.ItemListCount());
    EXPECT_TRUE(d.GetItem(second)->GetLineBreakBefore());
    // Covers the items between the two lines as well: a paragraph start on one of them would split
    // the paragraph even if "segunda" itself were right.
    for (int i = first + 1; i <= second; ++i) EXPECT_FALSE(d.StartsParagraph(i));
    // Markers: two bullet levels and two numbers.
    std::vector<std::string> shown;
    for (int i = 0; i < d.ItemListCount(); ++i) {
        auto* m = dynamic_cast<TDVMarkerItemInfo*>(d.GetItem(i));
        if (m == nullptr) continue;
        // The level comes from the style sheet, so the marker's list and level numbers have to be
        // valid there; a null level would be read on the next lines.
        const TDVListLevel* level = m->GetLevelInfo(st);
        ASSERT_NE(level, nullptr);
        // A bullet's character is kept in the list level, while a number's text is kept in the
        // marker itself, so the two kinds are collected from different places.
        if (level->ListType == TDVListType::dvlstUnicodeBullet) shown.push_back(platform::Utf16ToUtf8(level->FormatStringW));
        else if (!m->DisplayString.empty()) shown.push_back(m->DisplayString);  // a heading's outline level shows nothing
    }
    // In document order: a first-level bullet U+2022, a second-level bullet U+25E6, the first
    // level again, then two numbered items.
    EXPECT_EQ(shown, (std::vector<std::string>{"\xE2\x80\xA2", "\xE2\x97\xA6", "\xE2\x80\xA2", "1.", "2."}));
    // One footnote, where its reference was, and no stray reference.
    std::vector<int> notes;
    for (int i = 0; i < d.ItemListCount(); ++i) {
        // In the main text the footnote item replaces the reference; a reference item left here
        // would show the number twice.
        EXPECT_NE(d.GetItem(i)->StyleNo, dvsNoteReference) << i;
        if (d.GetItem(i)->StyleNo == dvsFootnote) notes.push_back(i);
    }
    ASSERT_EQ(notes.size(), 1u);
    // The item before the note is read next, so the note must not be the first item.
    ASSERT_GT(notes[0], 0);
    EXPECT_EQ(ItemUtf8(d, notes[0] - 1), "Una nota");
    EXPECT_TRUE(d.GetItem(notes[0])->GetContinuesPara());
    auto* note = static_cast<TDVFootnoteItemInfo*>(d.GetItem(notes[0]));
    EXPECT_EQ(note->Text, "1");
    ASSERT_NE(note->Document, nullptr);
    const std::string body = DocText(*note->Document);
    EXPECT_NE(body.find("Texto de la nota."), std::string::npos) << body;
}

// Leaves UnicodeMode at its default, so a character written as a Unicode escape is taken from the
// fallback that follows it in the file. Letters with a fallback in the code page survive, such as
// the accented Spanish ones, while Greek is lost.
TEST(RtfImportCorpus, WithoutUnicodeTheFallbackStands) {
    for (const char* name : kCorpus) {
        const std::string base = std::string(QUORVA_TEST_DATA) + "/rtf/" + name;
        TImportDoc doc;
        doc.props.TextStyleMode = dvrsAddIfNeeded;
        ASSERT_EQ(doc.Append(ReadFile(base + ".rtf")), rtf_err_OK) << name;
        const std::string text = DocText(doc.data);
        // Spanish stays whole; Greek does not get through.
        EXPECT_NE(text.find("a\xC3\xB1o"), std::string::npos) << name;
        // This phrase puts a single "?" into the text, which is why the checks below look for two
        // in a row.
        EXPECT_NE(text.find("\xC2\xBFqu\xC3\xA9?"), std::string::npos) << name;
        EXPECT_EQ(text.find("\xCE\x95\xCE\xBB"), std::string::npos) << name;
        const bool abi = std::string(name) == "abi_doc";
        // After "\uc0" nothing stands in for a character; else "?".
        if (abi) {
            EXPECT_EQ(text.find("??"), std::string::npos) << name;
        } else {
            // Greek letters next to each other leave one "?" apiece, so a word of them gives a run
            // of at least two.
            EXPECT_NE(text.find("??"), std::string::npos) << name;
        }
    }
}

// ---------------------------------------------------------------------------
// The report template

TEST(RtfImportCorpus, TemplateAppendedAfterHeadingAndPicture) {
    // The document already has a line of text and a picture before the import, so this covers
    // appending to existing content rather than filling an empty document.
    TImportDoc doc;
    doc.props.TextStyleMode = dvrsAddIfNeeded;
    doc.props.ParaStyleMode = dvrsAddIfNeeded;
    doc.data.AddStyledText("Informe:", 1, 0);
    auto bmp = std::make_unique<platform::TBitmap>();
    bmp->SetSize(10, 10);
    doc.data.AddPicture("chart", std::move(bmp), 0, 0);
    // Also the index the first imported item will get, which is how it is used after Append.
    const int before = doc.data.ItemListCount();
    const std::string tmpl = ReadFile(std::string(QUORVA_TEST_DATA) + "/rtf/import_template.rtf");
    ASSERT_FALSE(tmpl.empty());
    ASSERT_EQ(doc.Append(tmpl), rtf_err_OK);
    // The imported text must open a paragraph of its own instead of running on after the picture.
    EXPECT_TRUE(doc.data.StartsParagraph(before));
    const std::string text = DocText(doc.data);
    const char* const order[] = {"Informe:", "Resultados de la evaluaci\xC3\xB3n",
                                 "La muestra incluye 37 personas", "Factor", "Carga mental",
                                 "Conclusi\xC3\xB3n", "Fin del informe."};
    size_t at = 0;
    for (const char* piece : order) {
        // Searching from the last hit makes this a check of order as well as presence. A missing
        // piece leaves "at" where it was, so the pieces after it are still looked for.
        const size_t found = text.find(piece, at);
        EXPECT_NE(found, std::string::npos) << piece << "\n" << text;
        if (found != std::string::npos) at = found;
    }
    EXPECT_EQ(text.find("######"), std::string::npos);
    // The heading and body paragraphs differ from the two the sheet had.
    EXPECT_GT(doc.props.AddedParaStyles(), 0);
    EXPECT_GT(doc.props.AddedTextStyles(), 0);
    std::ofstream(testsupport::TestOutputPath("import_template.txt"), std::ios::binary) << text;
}

// ---------------------------------------------------------------------------
// The table seam

namespace {

// Cells as documents of their own, each row's cells in a list; nested tables
// open cells inside cells.
class TStubTableBuilder : public TDVRTFTableBuilder {
public:
    // The importer creates the builder through the registered factory, so a test has no instance
    // to ask. Results go out through these pointers instead; they are used without a null check
    // and must be set before an import that meets a table. The vectors belong to the test, so the
    // cells outlive the builder.
    static inline std::vector<std::unique_ptr<TDVRootData>>* cells = nullptr;
    static inline std::vector<std::string>* events = nullptr;

    // Redirects the import by changing its target: a table start saves the current target and
    // opens a cell, a cell end opens the next cell, and a table end goes back to the saved target.
    // Setting processed reports the event as handled.
    void TableEvent(TDVRTFReaderProperties& props, TDVRTFTableEventKind kind, bool& processed) override {
        processed = true;
        switch (kind) {
        case dvf_tbl_TableStart:
            events->push_back("start");
            // For a nested table the saved target is a cell of the table around it, so the stack
            // keeps one way back for each open table.
            stack_.push_back(props.Target());
            OpenCell(props);
            break;
        case dvf_tbl_CellEnd:
            events->push_back("cell");
            // The next cell is opened before it is known whether one follows. A row of A1 and B1
            // therefore makes three cells, the last one empty, and a following row would begin in
            // that spare cell.
            OpenCell(props);
            break;
        case dvf_tbl_RowEnd: events->push_back("row"); break;
        case dvf_tbl_TableEnd:
        case dvf_tbl_TableForcedEnd:
            events->push_back("end");
            // An end event with no table open leaves the target as it is.
            if (!stack_.empty()) {
                props.SetTarget(stack_.back());
                stack_.pop_back();
            }
            break;
        }
    }
    // Compares addresses with the cells made so far, including those of tables already closed,
    // because cells are not removed from the vector here.
    bool OwnsTarget(const TCustomDVData* data) const override {
        for (auto& c : *cells)
            if (c.get() == data) return true;
        return false;
    }
    void ItemInserted(TCustomDVData*, int) override { ++inserted; }
    void Finish(TDVRTFReaderProperties& props) override {
        // With tables still open, the bottom of the stack is the target from before the outermost
        // one, so a single step leaves all the nesting. With none open the target is already
        // right.
        if (!stack_.empty()) props.SetTarget(stack_.front());
        stack_.clear();
    }
    // Static, so the count carries over from one builder to the next until a test sets it to zero.
    static inline int inserted = 0;

private:
    void OpenCell(TDVRTFReaderProperties& props) {
        auto cell = std::make_unique<TDVRootData>();
        // A cell shares the main document's style sheet, so the style numbers the importer gives
        // to its items mean the same in both.
        cell->Style = props.MainData()->GetDVStyle();
        props.SetTarget(cell.get());
        // Only the owning pointer moves; the cell stays at its address, so the target set just
        // before remains valid, also when the vector grows.
        cells->push_back(std::move(cell));
    }
    // Targets to return to, innermost last. The pointers do not own the documents.
    std::vector<TCustomDVData*> stack_;
};

}  // namespace

TEST(RtfImportTables, CellsFlowAsParagraphsWithoutABuilder) {
    TImportDoc doc;
    // The builder is registered globally, so this holds only if other tests take theirs away
    // again. The expected text below also shows that the end of a row adds no empty paragraph
    // after the last cell.
    ASSERT_FALSE(HasRTFTableBuilder());
    ASSERT_EQ(doc.Append(R"({\rtf1{\fonttbl{\f0 Arial;}}\trowd\cellx1000\cellx2000\intbl A1\cell B1\cell\row after\par})"),
              rtf_err_OK);
    EXPECT_EQ(DocText(doc.data), "A1\nB1\nafter");
}

TEST(RtfImportTables, RegisteredBuilderGetsTheCells) {
    std::vector<std::unique_ptr<TDVRootData>> cells;
    std::vector<std::string> events;
    TStubTableBuilder::cells = &cells;
    TStubTableBuilder::events = &events;
    TStubTableBuilder::inserted = 0;
    RegisterRTFTableBuilder([] { return std::make_unique<TStubTableBuilder>(); });
    // Takes the factory away when the test ends, also when an ASSERT returns early; otherwise
    // tests that expect no builder would find this one.
    struct Unregister {
        ~Unregister() { RegisterRTFTableBuilder(nullptr); }
    } unregister;

    TImportDoc doc;
    TDVRootData header;
    header.Style = &doc.style;
    // The header has somewhere to go, so its staying empty below shows that it was skipped inside
    // the cell and not that a destination was lacking.
    doc.props.HeaderData = &header;
    const std::string rtf =
        R"({\rtf1{\fonttbl{\f0 Arial;}}before\par\trowd\cellx1000\cellx2000\intbl A1{\*\bkmkstart incell}{\*\bkmkend incell}x{\header h}\cell B1\cell\row\pard after\par})";
    ASSERT_EQ(doc.Append(rtf), rtf_err_OK);
    EXPECT_EQ(DocText(doc.data), "before\nafter");
    // At least two and not exactly two, since the stub opens a spare cell after B1.
    ASSERT_GE(cells.size(), 2u);
    EXPECT_EQ(DocText(*cells[0]), "A1x");
    EXPECT_EQ(DocText(*cells[1]), "B1");
    EXPECT_TRUE(cells[0]->StartsParagraph(0));
    // "A1x" and "B1" lie in different cells, so they need at least one item apiece.
    EXPECT_GE(TStubTableBuilder::inserted, 2);
    // The bookmark belongs to the cell, not to the main text.
    EXPECT_EQ(doc.data.CPCount(), 0);
    EXPECT_EQ(cells[0]->CPCount(), 1);
    // A header met inside a cell is left out.
    EXPECT_EQ(header.ItemListCount(), 0);
    EXPECT_EQ(events.front(), "start");
    EXPECT_EQ(events.back(), "end");

    // A footnote in a cell: one footnote item in the cell, its body in its
    // own document, and the cell goes on after it.
    cells.clear();
    events.clear();
    TImportDoc withNote;
    // The reference and the group after it must merge into one item. The cell then reads "A1B",
    // with the note's number as the "1", and the note's body reads "1 n", where the "1" is its own
    // reference.
    ASSERT_EQ(withNote.Append(
                  R"({\rtf1{\fonttbl{\f0 Arial;}}\trowd\cellx1000\intbl A{\super\chftn}{\footnote{\super\chftn} n\par}B\cell\row\pard after\par})"),
              rtf_err_OK);
    ASSERT_FALSE(cells.empty());
    TCustomDVData& cell = *cells[0];
    EXPECT_EQ(CountStyle(cell, dvsFootnote), 1);
    EXPECT_EQ(CountStyle(cell, dvsNoteReference), 0);
    EXPECT_EQ(CountStyle(withNote.data, dvsFootnote), 0);
    EXPECT_EQ(DocText(cell), "A1B");
    for (int i = 0; i < cell.ItemListCount(); ++i)
        if (auto* n = dynamic_cast<TDVFootnoteItemInfo*>(cell.GetItem(i))) {
            EXPECT_EQ(DocText(*n->Document), "1 n");
            // The note is numbered by the document that holds it, which here is the cell and not
            // the main text.
            EXPECT_EQ(n->RegisteredList(), cell.GetSeqList(false));
        }
    EXPECT_EQ(DocText(withNote.data), "after");

    // Cell and row marks inside a note do not reach the table around the
    // note: its cell goes on after the note.
    cells.clear();
    events.clear();
    TImportDoc nested;
    ASSERT_EQ(nested.Append(
                  R"({\rtf1{\fonttbl{\f0 Arial;}}\trowd\cellx1000\intbl A{\footnote n\cell m\trowd\cellx500\intbl y\cell z}B\cell\row\pard after\par})"),
              rtf_err_OK);
    // The note's text has two \cell marks of its own. The single "cell" event is the one after
    // "B"; if the inner marks got through, there would be three.
    EXPECT_EQ(events, (std::vector<std::string>{"start", "cell", "row", "end"}));
    ASSERT_FALSE(cells.empty());
    EXPECT_EQ(CountStyle(*cells[0], dvsFootnote), 1);
    EXPECT_EQ(DocText(*cells[0]), "A1B");
    EXPECT_EQ(DocText(nested.data), "after");
    for (int i = 0; i < cells[0]->ItemListCount(); ++i)
        if (auto* n = dynamic_cast<TDVFootnoteItemInfo*>(cells[0]->GetItem(i))) {
            const std::string body = DocText(*n->Document);
            // "n" stands before the first inner cell mark and "z" after the last, so finding both
            // shows that the marks did not cut the note short.
            EXPECT_NE(body.find('n'), std::string::npos) << body;
            EXPECT_NE(body.find('z'), std::string::npos) << body;
        }

    // With IgnoreTables the builder is not asked.
    events.clear();
    TImportDoc plain;
    // The factory is still registered here, and the input is the one that gave events above, so an
    // empty list is the effect of this option.
    plain.props.IgnoreTables = true;
    ASSERT_EQ(plain.Append(rtf), rtf_err_OK);
    EXPECT_TRUE(events.empty());
}
