// The RTF writer: the frame of the file, the tables, paragraph words, the
// body, nested documents and the hooks; what it writes is read back by our
// own reader.
#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "RtfWriteDocs.h"
#include "platform/rtl/CodePages.h"

using namespace rtfwrite;

namespace {

// Googletest builds a new fixture for each test, so style changes do not carry over. Members are
// destroyed in reverse order, so doc goes before the style it points to.
class RtfWriter : public ::testing::Test {
protected:
    void SetUp() override { doc.Style = &style; }

    TFixedWriterSettings settings;
    TDVStyle style;
    TWriterDoc doc;
};

// A list style of the given levels (decimal "%n:s." each).
TDVListInfo& AddList(TDVStyle& style, int levels) {
    TDVListInfo& list = style.ListStyles().Add();
    for (int i = 0; i < levels; ++i) {
        TDVListLevel& l = list.Levels.Add();
        l.ListType = TDVListType::dvlstDecimal;
        // Placeholders count levels from 0: AddList(style, 2) gives "%0:s." with indent 24 and
        // "%1:s." with indent 48.
        l.FormatString = "%" + std::to_string(i) + ":s.";
        l.LeftIndent = 24 * (i + 1);
        l.Options = dvloLevelReset;
    }
    return list;
}

std::vector<std::string> AllMatches(const std::string& text, const std::string& pattern) {
    std::vector<std::string> out;
    // The iterator keeps a pointer to the regex, so it must be a named object that outlives the
    // loop. The pattern needs one capture group, since group 1 is what is returned.
    const std::regex re(pattern);
    for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator(); ++it)
        out.push_back((*it)[1].str());
    return out;
}

}  // namespace

TEST_F(RtfWriter, EmptyDocumentWritesTheFrame) {
    for (bool duplicate : {false, true}) {
        doc.RTFOptions = duplicate ? uint32_t{dvrtfDuplicateUnicode} : 0u;
        const std::string rtf = WriteRtf(doc);
        // rfind with position 0 can match only at the start, so this is a prefix test.
        EXPECT_EQ(rtf.rfind("{\\rtf1\\ansi\\ansicpg", 0), 0u);
        EXPECT_NE(rtf.find("{\\fonttbl{\\f0\\fnil Arial;}}"), std::string::npos);
        // The empty entry before the first semicolon is colour 0, the automatic colour; black is 1
        // and blue 2.
        EXPECT_NE(rtf.find("{\\colortbl;\\red0\\green0\\blue0;\\red0\\green0\\blue255;"), std::string::npos);
        const std::string end = duplicate ? "\\uc1\\par}" : "\\uc0\\par}";
        // Guards the subtraction below, which would wrap round on a shorter string.
        ASSERT_GE(rtf.size(), end.size());
        EXPECT_EQ(rtf.substr(rtf.size() - end.size()), end) << rtf;
        EXPECT_EQ(TReadBack(rtf).code, rtf_err_OK);
    }
}

TEST_F(RtfWriter, DefaultCodePageZeroIsWrittenAsTheSystemPage) {
    style.DefCodePage = 0;
    // The closing backslash in the pattern makes the whole number match, not just its first
    // digits.
    EXPECT_NE(WriteRtf(doc).find("\\ansicpg" + std::to_string(platform::GetACP()) + "\\"), std::string::npos);
    style.DefCodePage = 1251;
    EXPECT_NE(WriteRtf(doc).find("\\ansicpg1251\\"), std::string::npos);
}

TEST_F(RtfWriter, SheetWithoutTextOrParagraphStylesWritesNothing) {
    // Starts as true so that a write which left the flag alone would fail the test.
    bool ok = true;
    style.TextStyles().Clear();
    EXPECT_EQ(WriteRtf(doc, false, -1, 0, -1, 0, &ok), "");
    EXPECT_FALSE(ok);
    // A new sheet whose text styles are untouched, so the missing paragraph styles alone must stop
    // the write.
    TDVStyle noParas;
    noParas.ParaStyles().Clear();
    doc.Style = &noParas;
    EXPECT_EQ(WriteRtf(doc, false, -1, 0, -1, 0, &ok), "");
    EXPECT_FALSE(ok);
    // Besides testing a document with no sheet, this drops the pointer to noParas, a local that
    // dies before the fixture's doc.
    doc.Style = nullptr;
    EXPECT_EQ(WriteRtf(doc, false, -1, 0, -1, 0, &ok), "");
    EXPECT_FALSE(ok);
}

TEST_F(RtfWriter, ParagraphWordsOnlyWhenTheyChange) {
    doc.AddTextItem("one", 0, {}, 0);
    doc.AddTextItem("two", 0, {}, 0);
    std::string rtf = WriteRtf(doc);
    // Both paragraphs use paragraph style 0 and text style 0, so the words stand once, before
    // "one", and "two" follows a bare \par.
    EXPECT_EQ(Count(rtf, "\\pard"), 1) << rtf;
    EXPECT_EQ(Count(rtf, "\\plain "), 1);
    EXPECT_NE(rtf.find("\\par two\\par}"), std::string::npos) << rtf;

    doc.AddTextItem("three", 0, {}, 1);
    rtf = WriteRtf(doc);
    // Only the paragraph style changed. The second \pard brings the words of style 1, and no
    // \plain stands before "three" because the text style is the same.
    EXPECT_EQ(Count(rtf, "\\pard"), 2);
    EXPECT_NE(rtf.find("\\par \\pard\\fi0\\li0\\qc\\ri0\\sb0\\sa0\\itap0 three"), std::string::npos) << rtf;
}

TEST_F(RtfWriter, ListParagraphs) {
    AddList(style, 2);
    InsertMarker(doc, 0, 0);
    // Paragraph number -1 joins the text to the paragraph that the marker before it opened.
    doc.AddTextItem("first", 0, {}, -1);
    InsertMarker(doc, 0, 0);
    doc.AddTextItem("second", 0, {}, -1);
    doc.AddTextItem("after", 0, {}, 0);
    const std::string rtf = WriteRtf(doc);
    const size_t body = rtf.find("\\uc0");
    ASSERT_NE(body, std::string::npos);
    // From here on only the body is searched; the list tables ahead of it hold similar words.
    const std::string b = rtf.substr(body);
    EXPECT_EQ(b.find("\\par "), b.find("\\par \\plain")) << b;  // none before the first list paragraph
    EXPECT_EQ(Count(b, "\\par \\plain"), 2);
    EXPECT_NE(b.find("{\\listtext\\pard\\plain\\f0\\fs16 1.\\tab}\\ls1\\ilvl0 "), std::string::npos) << b;
    EXPECT_NE(b.find("2.\\tab}\\ls1\\ilvl0 "), std::string::npos);
    // Lengths go out in twips at 15 to the pixel: the left indent of 24 becomes 360.
    EXPECT_NE(b.find("\\pard\\li360\\fi-360\\jclisttab\\tx510\\ql"), std::string::npos) << b;
    // The paragraph after the list takes its own words again.
    EXPECT_NE(b.find("\\par \\plain\\pard\\fi0\\li0"), std::string::npos) << b;

    TReadBack back(rtf);
    ASSERT_EQ(back.code, rtf_err_OK);
    // The labels "1." and "2." do not appear here: the reader keeps \listtext apart from the
    // paragraph's text.
    EXPECT_EQ(back.Paragraphs(), (std::vector<std::u16string>{u"first", u"second", u"after"}));
}

TEST_F(RtfWriter, ListTableLevels) {
    TDVListInfo& three = AddList(style, 3);
    // The third level shows the numbers of all three levels, so that the offsets checked below lie
    // at different places.
    three.Levels.Items(2).FormatString = "%0:s.%1:s.%2:s)";
    style.ListStyles().Add();  // no levels at all
    AddList(style, 1);
    InsertMarker(doc, 1, 0);  // a marker of the list without levels writes nothing
    doc.AddTextItem("x", 0, {}, -1);
    const std::string rtf = WriteRtf(doc);
    const std::vector<std::string> lists = AllMatches(rtf, R"(\{\\list\\listtemplateid(-?\d+))");
    ASSERT_EQ(lists.size(), 3u);
    // Nine levels, the last seven copies of the third.
    const size_t a = rtf.find("{\\list\\listtemplateid"), b = rtf.find("\\listid", a);
    // The levels of a list stand between its template id and its \listid, so this cut holds the
    // first list alone.
    const std::string first = rtf.substr(a, b - a);
    EXPECT_EQ(Count(first, "{\\listlevel"), 9);
    std::vector<std::string> levels;
    // Each level takes one line ending in CR LF, so a level's text runs from its opening brace to
    // the next line end.
    for (size_t p = first.find("{\\listlevel"); p != std::string::npos; p = first.find("{\\listlevel", p + 1))
        levels.push_back(first.substr(p, first.find("\r\n", p) - p));
    for (size_t i = 3; i < levels.size(); ++i) EXPECT_EQ(levels[i], levels[2]);
    // The first byte is the length: three placeholders, two full stops and a bracket make 6. The
    // level numbers are the placeholders' places counted from 1: 1, 3 and 5.
    EXPECT_NE(levels[2].find("{\\leveltext\\'06\\'00.\\'01.\\'02);}{\\levelnumbers\\'01\\'03\\'05;}"),
              std::string::npos)
        << levels[2];
    // The list without levels: one simple level without a number.
    EXPECT_NE(rtf.find("\\listsimple1\r\n{\\listlevel\\levelnfc255\\leveljc0\\li0\\fi0{\\leveltext\\'00;}"
                       "{\\levelnumbers;}}"),
              std::string::npos)
        << rtf;
    // The filler levels of the other lists must not turn into unnumbered ones; type 255 belongs to
    // the empty list alone.
    EXPECT_EQ(Count(rtf, "\\levelnfc255"), 1);
    // One override per list style, numbered in order.
    EXPECT_EQ(AllMatches(rtf, R"(\\listoverridecount0\\ls(\d+))"), (std::vector<std::string>{"1", "2", "3"}));
    TReadBack back(rtf);
    EXPECT_EQ(back.code, rtf_err_OK);
    EXPECT_EQ(back.reader.ListTable.Count(), 3);
}

TEST_F(RtfWriter, LevelTexts) {
    struct Row {
        TDVListType type;
        std::string format;
        std::string text;     // expected "{\leveltext...;}" content
        std::string numbers;  // expected levelnumbers content ("" to skip the check)
    };
    // Length and offsets count characters before RTF escaping. "{x}\%0:s" is four characters and a
    // placeholder, so length 5 and offset 5, though braces and backslash are written as two each.
    // In the third row the control characters are dropped, since low byte values stand for
    // placeholders in a level text: "a", placeholder and 0xE9 make 3, with offset 2.
    const Row rows[] = {
        {TDVListType::dvlstDecimal, "%0:s.%1:s.", "\\'04\\'00.\\'01.", "\\'01\\'03"},
        {TDVListType::dvlstDecimal, "{x}\\%0:s", "\\'05\\{x\\}\\\\\\'00", "\\'05"},
        {TDVListType::dvlstDecimal, std::string("a\x01\x02%0:s\xE9", 8), "\\'03a\\'00\\'e9", "\\'02"},
        {TDVListType::dvlstBullet, "\xB7", "\\'01\\'b7", ""},
        {TDVListType::dvlstBullet, "}", "\\'01\\}", ""},
    };
    for (const Row& r : rows) {
        // With the old list gone, the one list in the file is the row's own, so the search cannot
        // match a level of an earlier row.
        style.ListStyles().Clear();
        TDVListInfo& list = style.ListStyles().Add();
        TDVListLevel& l = list.Levels.Add();
        l.ListType = r.type;
        l.FormatString = r.format;
        const std::string rtf = WriteRtf(doc);
        // For the bullet rows the empty numbers field means that an empty "{\levelnumbers;}" must
        // follow the text.
        EXPECT_NE(rtf.find("{\\leveltext" + r.text + ";}{\\levelnumbers" + r.numbers + ";}"), std::string::npos)
            << r.format << "\n"
            << rtf;
        EXPECT_EQ(TReadBack(rtf).code, rtf_err_OK) << r.format;
    }

    // A format longer than the length byte is cut to 255 characters; the
    // placeholders stay whole.
    for (const std::string& format : {std::string(300, 'x'), std::string(254, 'y') + "%0:s%1:s"}) {
        style.ListStyles().Clear();
        TDVListLevel& l = style.ListStyles().Add().Levels.Add();
        l.ListType = TDVListType::dvlstDecimal;
        l.FormatString = format;
        const std::string rtf = WriteRtf(doc);
        const size_t p = rtf.find("{\\leveltext\\'");
        ASSERT_NE(p, std::string::npos);
        // "{\leveltext" is 11 characters long and the length escape 4, so the text itself starts
        // at p + 15.
        EXPECT_EQ(rtf.substr(p + 11, 4), "\\'ff");
        const size_t end = rtf.find(";}", p);
        const std::string body = rtf.substr(p + 15, end - p - 15);
        // Counts the escaped placeholders. 254 letters and the first placeholder fill all 255
        // places, so "%1:s" is left out and one escape remains; the run of 300 letters has none.
        EXPECT_EQ(Count(body, "\\'"), format[0] == 'y' ? 1 : 0) << body;
        EXPECT_EQ(TReadBack(rtf).code, rtf_err_OK);
    }

    // A Unicode bullet longer than the length byte, with the file's fallback count.
    style.ListStyles().Clear();
    TDVListLevel& u = style.ListStyles().Add().Levels.Add();
    u.ListType = TDVListType::dvlstUnicodeBullet;
    // 254 bullets and one character outside the basic plane, which takes two UTF-16 units: 256 in
    // all, one more than a length byte can count.
    u.FormatStringW = std::u16string(254, u'\x2022') + u"\U0001F600";
    const std::string rtf = WriteRtf(doc);
    // 'fe is 254, the bullets alone. One unit more would fit, but it would be half of a surrogate
    // pair.
    EXPECT_NE(rtf.find("{\\leveltext\\uc0\\'fe\\u8226 "), std::string::npos) << rtf.substr(0, 400);
    EXPECT_EQ(Count(rtf, "\\u-10179"), 0);  // the pair would pass the length byte: left out whole
    EXPECT_EQ(TReadBack(rtf).code, rtf_err_OK);
}

TEST_F(RtfWriter, RestartsInTheBodyAndInNestedDocumentsHaveTheirOverrides) {
    AddList(style, 2);
    AddList(style, 1);
    InsertMarker(doc, 0, 0);
    doc.AddTextItem("a", 0, {}, -1);
    // List 0, level 1, numbering restarted at 3.
    InsertMarker(doc, 0, 1, true, 3);
    doc.AddTextItem("b", 0, {}, -1);
    auto holder = std::make_unique<THolderItem>(&doc);
    // The document takes over the holder below, so a plain pointer is kept to set its Sub
    // afterwards.
    THolderItem* h = holder.get();
    holder->ParaNo = 0;
    doc.InsertItemAt(doc.ItemListCount(), "", std::move(holder));
    // The nested document gets its parent and the index of the item that holds it, here the last
    // one. It is a local, so it must stay alive while the file is written.
    TSubDoc cell(&doc, doc.ItemListCount() - 1);
    h->Sub = &cell;
    InsertMarker(cell, 1, 0, true, 5);
    cell.AddTextItem("c", 0, {}, -1);
    InsertMarker(doc, 0, 1000, true, 2);  // an absurd level
    doc.AddTextItem("d", 0, {}, -1);
    InsertMarker(doc, 1, 0);
    doc.AddTextItem("e", 0, {}, -1);

    const std::string rtf = WriteRtf(doc);
    // The overrides: list 0 has 1 + 2 restarts (ls 1..3), list 1 has 1 + 1 (ls 4, 5).
    std::vector<std::string> table = AllMatches(rtf, R"(\\ls(\d+)\})");
    // In the override table \ls is closed by a brace, while in the body \ilvl follows it, so this
    // pattern sees the table alone.
    EXPECT_EQ(table, (std::vector<std::string>{"1", "2", "3", "4", "5"})) << rtf;
    std::vector<std::string> used = AllMatches(rtf, R"(\\tab\}\\ls(\d+)\\ilvl)");
    // In reading order: "a" uses list 0 as it is (1), "b" its first restart (2), "c" in the cell
    // the restart of list 1 (5), "d" the second restart of list 0 (3) and "e" list 1 as it is (4).
    // Overrides are grouped by list, so the restarts of nested documents must be known before the
    // first number is given out.
    EXPECT_EQ(used, (std::vector<std::string>{"1", "2", "5", "3", "4"}));
    EXPECT_NE(rtf.find("{\\listoverride\\listid"), std::string::npos);
    // The restart is at level 1, so an empty entry stands for level 0 before the one that carries
    // the start value 3, and the count is 2.
    EXPECT_NE(rtf.find("\\listoverridecount2{\\lfolevel}{\\lfolevel\\listoverridestartat\\levelstartat3}\\ls2}"),
              std::string::npos);
    // Level 1000 of a two-level list is its second level.
    EXPECT_NE(rtf.find("{\\lfolevel\\listoverridestartat\\levelstartat2}\\ls3}"), std::string::npos);
    // RTF lists have nine levels, numbered 0 to 8.
    for (const std::string& l : AllMatches(rtf, R"(\\ilvl(\d+))")) EXPECT_LE(std::stoi(l), 8);
    EXPECT_EQ(TReadBack(rtf).code, rtf_err_OK);

    // A nine-level list: an absurd level is written as level 8.
    style.ListStyles().Clear();
    // Twelve levels in the style, three more than RTF can hold, so the bound comes from the format
    // and not from the list.
    AddList(style, 12);
    doc.Clear();
    InsertMarker(doc, 0, 2000000000, true, 4);
    doc.AddTextItem("deep", 0, {}, -1);
    const std::string deep = WriteRtf(doc);
    EXPECT_NE(deep.find("\\ls2\\ilvl8 "), std::string::npos);
    // Levels 0 to 7 have empty entries and level 8 carries the start value.
    EXPECT_EQ(Count(deep, "{\\lfolevel}"), 8);
    // The size shows that the level is brought into range before entries are written for it; two
    // thousand million of them would never fit.
    EXPECT_LT(deep.size(), 20000u);
}

TEST_F(RtfWriter, CheckpointsBecomeBookmarks) {
    doc.AddCheckpoint("", false, {});
    doc.AddTextItem("a", 0, {}, 0);
    doc.AddCheckpoint("", false, {});
    doc.AddTextItem("b", 0, {}, 0);
    // The semicolon is dropped and braces and backslash each become an underscore, which gives
    // name_x__y.
    doc.AddCheckpoint("name;{x}\\y", false, {});
    doc.AddTextItem("c", 0, {}, 0);
    // No item follows this checkpoint, so it has to be written after the last text.
    doc.AddCheckpoint("end", false, {});  // at the document's end
    const std::string rtf = WriteRtf(doc);
    EXPECT_NE(rtf.find("{\\*\\bkmkstart DocViewCheckpoint0}{\\*\\bkmkend DocViewCheckpoint0}"), std::string::npos);
    EXPECT_NE(rtf.find("{\\*\\bkmkstart DocViewCheckpoint1}"), std::string::npos);
    TReadBack back(rtf);
    ASSERT_EQ(back.code, rtf_err_OK);
    std::vector<std::string> names;
    for (const auto* e : back.rec->Of("bookmark")) names.push_back(e->text);
    // A checkpoint without a name gets a fixed prefix and its number, counted from 0.
    EXPECT_EQ(names, (std::vector<std::string>{"DocViewCheckpoint0", "DocViewCheckpoint1", "name_x__y", "end"}));
}

TEST_F(RtfWriter, ListIdentifiersAreDistinct) {
    AddList(style, 1);
    AddList(style, 2);
    SetDVRandomSource(nullptr);  // the default source
    const std::string a = WriteRtf(doc), b = WriteRtf(doc);
    const std::string pattern = R"(\\list(?:template)?id(-?\d+))";
    // Identifiers are drawn anew for each write, so two writes of the same document differ in
    // them.
    EXPECT_NE(AllMatches(a, pattern), AllMatches(b, pattern));

    // A source that repeats a few numbers.
    class TRepeating : public TDVRandomSource {
    public:
        // Gives 0, 1000, 2000 and then 0 again, so the writer itself has to turn repeated numbers
        // into distinct identifiers.
        int32_t Next(int32_t) override { return (n_++ % 3) * 1000; }

    private:
        int n_ = 0;
    } repeating;
    SetDVRandomSource(&repeating);
    // With the two lists from above this makes 200.
    for (int i = 0; i < 198; ++i) AddList(style, 1 + i % 3);
    const std::string rtf = WriteRtf(doc);
    // The source is a local that was handed over by pointer. It is taken back before the first
    // ASSERT, which could leave the test while the pointer was still set.
    SetDVRandomSource(nullptr);
    const std::vector<std::string> ids = AllMatches(rtf, R"(\\list(?:template)?id(-?\d+))");
    // Each list has a template id and a list id, 400 in all, and each of the 200 overrides repeats
    // the id of its list. No marker restarts a list, so there are no further overrides.
    ASSERT_EQ(ids.size(), 200u * 2 + 200u);  // list table ids, then the overrides' listid
    // The overrides' ids are left out of the set, since they are meant to equal ids of the list
    // table.
    const std::set<std::string> distinct(ids.begin(), ids.begin() + 400);
    EXPECT_EQ(distinct.size(), 400u);
}

TEST_F(RtfWriter, ParagraphBordersAndSpacing) {
    TParaInfo& p = style.ParaStyles().Items(0);
    p.Border.Style = TDVBorderStyle::dvbSingle;
    p.Border.Width = 1;
    p.Border.Color = platform::clBtnFace;  // a system colour
    // The last of the four values is the bottom side, the one border looked for below.
    p.Border.VisibleBorders.SetValues(false, false, false, true);
    p.Border.BorderOffsets.Bottom = 2;
    p.LineSpacingType = TDVLineSpacingType::dvlsLineHeightExact;
    p.LineSpacing = 20;
    p.RightIndent = 2000000000;  // absurd lengths stay 32-bit numbers
    doc.AddTextItem("x", 0, {}, 0);
    const std::string rtf = WriteRtf(doc);
    // A negative \sl means an exact line height: 20 times 15 gives 300.
    EXPECT_NE(rtf.find("\\sl-300\\slmult0"), std::string::npos);
    // Offset 2 becomes \brsp30 and width 1 becomes \brdrw15, by the same factor of 15.
    EXPECT_NE(rtf.find("\\brdrbtw\\brdrb\\brsp30\\brdrs\\brdrcf17\\brdrw15"), std::string::npos) << rtf;
    // 2000000000 times 15 passes 32 bits, so the largest signed 32-bit number is written instead
    // of a wrapped one.
    EXPECT_NE(rtf.find("\\ri2147483647"), std::string::npos);
    const TColor rgb = platform::ColorToRGB(platform::clBtnFace);
    // A TColor holds red in its lowest byte, then green, then blue. The ";}" in the pattern asks
    // for the last entry of the table: the system colour is added behind the standard ones as
    // plain RGB.
    EXPECT_NE(rtf.find("\\red" + std::to_string(rgb & 0xFF) + "\\green" + std::to_string((rgb >> 8) & 0xFF) +
                       "\\blue" + std::to_string((rgb >> 16) & 0xFF) + ";}"),
              std::string::npos)
        << rtf;
    EXPECT_EQ(TReadBack(rtf).code, rtf_err_OK);
}

TEST_F(RtfWriter, NamesInTablesAreEscaped) {
    // A semicolon would end the table entry and a brace would open or close a group. The semicolon
    // is dropped and the others become underscores, so this name is written as AB_C__.
    style.TextStyles().Items(1).FontName = "A;B{C}\\";
    style.TextStyles().Items(1).SetStyleName("x}y");
    style.ParaStyles().Items(1).SetStyleName("p{;");
    style.TextStyles().Items(2).Size = 2000000000;
    doc.RTFOptions = dvrtfSaveStyleSheet;
    doc.AddTextItem("styled", 1, {}, 0);
    doc.AddTextItem("huge", 2, {}, -1);
    const std::string rtf = WriteRtf(doc);
    EXPECT_NE(rtf.find("{\\f1\\fnil AB_C__;}"), std::string::npos) << rtf;
    EXPECT_NE(rtf.find(" x_y;}"), std::string::npos);
    // \fs counts half points, so the size is doubled, and the product is held at the 32-bit limit.
    EXPECT_NE(rtf.find("\\fs2147483647"), std::string::npos);
    TReadBack back(rtf);
    ASSERT_EQ(back.code, rtf_err_OK);
    bool seen = false;
    // Searched by name, so the test does not depend on where the reader puts the font.
    for (int i = 0; i < back.reader.FontTable.Count(); ++i)
        seen = seen || back.reader.FontTable.Items(i)->Name == "AB_C__";
    EXPECT_TRUE(seen);
    EXPECT_EQ(back.Paragraphs(), (std::vector<std::u16string>{u"styledhuge"}));
}

TEST_F(RtfWriter, HyperlinkTargets) {
    struct Row {
        std::string target;
        std::string instruction;  // as our reader holds it
        std::string argument;     // after the field escapes are undone
    };
    // A leading "#" marks a place inside the document: it is dropped and the \l switch written.
    // Quotes and backslashes get a backslash before them as field escapes, while braces need none
    // at this level.
    const Row rows[] = {
        {"#top", "HYPERLINK \\l \"top\"", "top"},
        {"http://a/\"q\"", "HYPERLINK \"http://a/\\\"q\\\"\"", "http://a/\"q\""},
        {"x{y}\\\\z", "HYPERLINK \"x{y}\\\\\\\\z\"", "x{y}\\\\z"},
        {"#a\\b", "HYPERLINK \\l \"a\\\\b\"", "a\\b"},
    };
    for (const Row& r : rows) {
        doc.Clear();
        doc.AddTextItem("before ", 0, {}, 0);
        doc.AddTextItem("link", 4, TDVTag::FromString(r.target), -1);
        doc.AddTextItem(" after", 0, {}, -1);
        const std::string rtf = WriteRtf(doc);
        TReadBack back(rtf);
        ASSERT_EQ(back.code, rtf_err_OK) << rtf;
        const rtftest::Event* linkText = nullptr;
        std::string instruction;
        // Finds the link as a run of its own, not joined to the text on either side.
        for (const rtftest::Event& e : back.rec->events)
            if (e.kind == "text" && e.text == "link") linkText = &e;
        ASSERT_NE(linkText, nullptr) << rtf;
        // The instruction the reader held while it gave the link's text.
        back.reader.OnNewText = nullptr;
        TDVRTFReader again;
        again.OnNewText = [&](TDVRTFReader& rd, const std::string& t, TDVRTFPosition) {
            if (t == "link") instruction = rd.RTFState.FieldInstruction.Str();
        };
        ASSERT_EQ(rtftest::Parse(again, rtf), rtf_err_OK);
        // The cut drops whatever the reader holds before the keyword. Without the keyword substr
        // throws, which fails the test.
        EXPECT_EQ(instruction.substr(instruction.find("HYPERLINK")), r.instruction) << rtf;
        std::string arg = GetFieldArgument(instruction, instruction.find("HYPERLINK") + 9);
        std::string undone;
        for (size_t i = 0; i < arg.size(); ++i) {
            if (arg[i] == '\\' && i + 1 < arg.size()) ++i;
            undone += arg[i];
        }
        EXPECT_EQ(undone, r.argument);
        EXPECT_EQ(back.Paragraphs(), (std::vector<std::u16string>{u"before link after"}));
    }

    // Extra switches, before and after the target.
    doc.LinkExtra = std::string("\\o tip\0\\t frame", 15);
    const std::string rtf = WriteRtf(doc);
    // The document still holds the last row's link, a\b. Its backslash is doubled as a field
    // escape and each of the two is doubled again for RTF, so four stand in the file.
    EXPECT_NE(rtf.find("{\\field{\\*\\fldinst HYPERLINK \\\\l \\\\o tip \"a\\\\\\\\b\""), std::string::npos) << rtf;
    EXPECT_NE(rtf.find("b\" \\\\t frame}{\\fldrslt "), std::string::npos) << rtf;
}

TEST_F(RtfWriter, StyleNumbersOutOfRange) {
    style.ParaStyles().Items(1).DefStyleNo = 3;
    struct Row {
        int32_t styleNo, paraNo;
        std::string words;  // the text style's words that must follow "\plain "
    };
    // Text style 99 and paragraph style 99 do not exist; such items are written with the words of
    // style 0 instead of being left out.
    const Row rows[] = {
        {dvsDefStyle, 1, "\\plain \\f0\\i\\fs20\\cf"},  // the paragraph's default: style 3
        {99, 0, "\\plain \\f0\\fs20 "},
        {0, 99, "\\plain \\f0\\fs20 "},
    };
    for (const Row& r : rows) {
        doc.Clear();
        auto item = std::make_unique<TDVTextItemInfo>(&doc);
        item->StyleNo = r.styleNo;
        item->ParaNo = r.paraNo;
        doc.AddItem("t", std::move(item));
        const std::string rtf = WriteRtf(doc);
        EXPECT_NE(rtf.find(r.words), std::string::npos) << r.styleNo << " " << r.paraNo << "\n" << rtf;
        if (r.paraNo == 99) {
            EXPECT_NE(rtf.find("\\pard\\fi0\\li0\\ql"), std::string::npos);
        }
        EXPECT_EQ(TReadBack(rtf).code, rtf_err_OK);
    }
}

TEST_F(RtfWriter, NestedDocuments) {
    // Text after a group that used the style last: written with its words again.
    doc.AddTextItem("outer ", 0, {}, 0);
    auto holder = std::make_unique<THolderItem>(&doc);
    THolderItem* note = holder.get();
    // The nested text is written in braces of its own. The closing brace restores the formatting
    // from before it, so style 1, last used inside, is no longer in force for the text that
    // follows.
    note->Group = true;
    doc.AddItem("", std::move(holder));
    TSubDoc inner(&doc, 1);
    note->Sub = &inner;
    inner.AddTextItem("inner", 1, {}, 0);
    doc.AddTextItem(" same style", 1, {}, -1);
    std::string rtf = WriteRtf(doc);
    const size_t close = rtf.find("inner\\par}");
    ASSERT_NE(close, std::string::npos) << rtf;
    // "inner\par}" is 10 characters long, so \plain must stand directly behind the brace, although
    // " same style" has the same style as "inner".
    EXPECT_EQ(rtf.find("\\plain ", close), close + 10) << rtf;
    EXPECT_EQ(TReadBack(rtf).code, rtf_err_OK);

    // Paragraphs of a document nested two deep.
    doc.Clear();
    doc.AddTextItem("top", 0, {}, 0);
    auto h1 = std::make_unique<THolderItem>(&doc);
    THolderItem* table1 = h1.get();
    doc.AddItem("", std::move(h1));
    TSubDoc cell1(&doc, 1);
    table1->Sub = &cell1;
    cell1.AddTextItem("level one", 0, {}, 0);
    auto h2 = std::make_unique<THolderItem>(&cell1);
    THolderItem* table2 = h2.get();
    cell1.AddItem("", std::move(h2));
    // The parent here is cell1, not doc: the depth in \itap follows the chain of parents, giving
    // 0, 1 and 2.
    TSubDoc cell2(&cell1, 1);
    table2->Sub = &cell2;
    cell2.AddTextItem("level two", 0, {}, 0);
    rtf = WriteRtf(doc);
    EXPECT_NE(rtf.find("\\itap0 \\plain \\f0\\fs20 top"), std::string::npos) << rtf;
    // Inside a nested document the paragraph words also carry \intbl, which the outermost one
    // leaves out.
    EXPECT_NE(rtf.find("\\itap1\\intbl \\plain \\f0\\fs20 level one"), std::string::npos) << rtf;
    EXPECT_NE(rtf.find("\\itap2\\intbl \\plain \\f0\\fs20 level two"), std::string::npos) << rtf;
    // The caller's paragraph words are written again after the nested ones.
    EXPECT_EQ(Count(rtf, "\\itap0"), 1);
}

TEST_F(RtfWriter, HooksWriteWhereTheyBelong) {
    doc.RTFOptions = dvrtfSaveStyleSheet;
    doc.Extra = [](TDVRTFSaveArea area, int index, bool inSheet) -> std::string {
        switch (area) {
            // The closing "s" or "b" in the text shows whether the hook was asked for the style
            // sheet or for the body.
            case TDVRTFSaveArea::dv_rtfs_TextStyle: return "\\tsx" + std::to_string(index) + (inSheet ? "s" : "b");
            case TDVRTFSaveArea::dv_rtfs_ParaStyle: return "\\psx" + std::to_string(index) + (inSheet ? "s" : "b");
            case TDVRTFSaveArea::dv_rtfs_Doc: return "{\\*\\docextra}";
            default: return "";
        }
    };
    // Returning true puts the text left in the parameter into the file as it stands, control words
    // included; false lets the writer go on as usual.
    doc.SaveItem = [](TCustomDVItemInfo* item, std::string& text) {
        if (item->StyleNo == dvsBreak) {
            text = "{\\*\\brk}";
            return true;
        }
        if (text == "replace me") {
            text = "\\b REPLACED\\b0 ";
            return true;
        }
        return false;
    };
    doc.AddTextItem("plain", 0, {}, 0);
    doc.AddTextItem("replace me", 0, {}, 0);
    doc.AddItem("", CreateItemByStyleNo(dvsBreak, &doc));
    const std::string rtf = WriteRtf(doc);
    EXPECT_NE(rtf.find("{\\s0\\fi0\\li0\\ql\\ri0\\sb0\\sa0\\psx0s Paragraph Style;}"), std::string::npos) << rtf;
    // The hook is given the text style's own index, 0, though the sheet numbers that style as 2.
    EXPECT_NE(rtf.find("{\\*\\cs2\\f0\\fs20\\tsx0s Normal text;}"), std::string::npos) << rtf;
    EXPECT_NE(rtf.find("{\\*\\docextra}\r\n\\uc0"), std::string::npos);
    // The hook's words come after the writer's own for the same style and before the blank that
    // ends them, so they can override what the style wrote.
    EXPECT_NE(rtf.find("\\itap0\\psx0b \\plain \\cs2\\f0\\fs20\\tsx0b plain"), std::string::npos) << rtf;
    EXPECT_NE(rtf.find("\\b REPLACED\\b0 "), std::string::npos);
    EXPECT_NE(rtf.find("{\\*\\brk}"), std::string::npos) << rtf;
    // The break must not also be written in the usual way once the hook has taken it over.
    EXPECT_EQ(rtf.find("\\brdrb"), std::string::npos);
}

TEST_F(RtfWriter, SelectionsAndBreaks) {
    doc.AddTextItem("abcdef", 0, {}, 0);
    doc.AddTextItem("ghi", 1, {}, -1);
    doc.AddTextItem("next", 0, {}, 0);
    doc.SetPageBreakBefore(2, true);
    auto br = std::make_unique<TDVTextItemInfo>(&doc);
    br->StyleNo = 0;
    br->ParaNo = 0;
    // This item starts a new line without starting a new paragraph, so \line is expected before it
    // and not \par.
    br->SetLineBreakBefore(true);
    doc.AddItem("line", std::move(br));
    doc.GetItem(3)->SetLineBreakBefore(true);
    doc.GetItem(3)->SetContinuesPara(false);

    std::string rtf = WriteRtf(doc);
    EXPECT_NE(rtf.find("\\par \\page "), std::string::npos) << rtf;
    EXPECT_NE(rtf.find("\\line line"), std::string::npos) << rtf;
    TReadBack whole(rtf);
    ASSERT_EQ(whole.code, rtf_err_OK);

    // Within one item.
    rtf = WriteRtf(doc, true, 0, 2, 0, 5);
    EXPECT_NE(rtf.find(" bcd}"), std::string::npos) << rtf;  // ends inside the paragraph: no "\par"
    EXPECT_EQ(rtf.find("abc"), std::string::npos);
    // Across items; offsets outside an item are clamped to it.
    rtf = WriteRtf(doc, true, 0, 6, 2, 99);
    EXPECT_NE(rtf.find("\\fs20 f\\plain "), std::string::npos) << rtf;
    EXPECT_NE(rtf.find("ghi"), std::string::npos);
    EXPECT_NE(rtf.find("next}"), std::string::npos);  // the line after it is in the same paragraph
    // -50 is brought up to the start of the item, so the selection up to offset 2 is "a".
    rtf = WriteRtf(doc, true, 0, -50, 0, 2);
    EXPECT_NE(rtf.find(" a}"), std::string::npos) << rtf;
    EXPECT_EQ(TReadBack(rtf).code, rtf_err_OK);
}
