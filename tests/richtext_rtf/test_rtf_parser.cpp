// The parser: error codes, paragraph and line positions, flushing, groups,
// destinations, properties and table events.
#include <gtest/gtest.h>

#include <stdexcept>

#include "RtfRecorder.h"

using namespace richtext;
using namespace rtftest;

namespace {

// Returns just the error code; the recorder is there for its handlers, because which ones are
// assigned, and which one raises, changes the code.
TDVRTFErrorCode ParseWith(const std::string& rtf, const Options& o = Options()) {
    TDVRTFReader reader;
    Recorder rec(reader, o);
    return Parse(reader, rtf);
}

}  // namespace

// The same bytes can give different codes. A \pict inside a \pict is error 10 when OnNewPicture is
// assigned and 0 when it is not. An exception raised by the text handler comes back as 11, one
// raised by the table or bookmark handler as 9.
TEST(RtfParser, ErrorCodes) {
    struct Case {
        std::string rtf;
        Options options;
        int code;
    };
    Options pictures;
    pictures.pictures = true;
    Options objects;
    objects.objects = true;
    Options throwText;
    throwText.throwOn = "text";
    Options throwTable;
    throwTable.throwOn = "table";
    Options throwBookmark;
    throwBookmark.throwOn = "bookmark";
    // The order of checks matters where two faults meet. A backslash at the end of the data gives
    // 7 although the brace is open too, and 1001 open braces give 2, not the 3 of a missing brace.
    // A thousand levels are still accepted.
    const Case cases[] = {
        {"", {}, 0},
        {"{", {}, 3},
        {"}", {}, 1},
        {"{\\rtf1 a}", {}, 0},
        {"{\\rtf1 a}}}} trailing", {}, 0},
        {"{\\rtf1 a\\", {}, 7},
        {"{\\'4g}", {}, 4},
        {"{\\'4", {}, 4},
        {"{a\\'{", {}, 4},
        {"{\\\xFF}", {}, 0},
        {"{\\pict{\\pict}}", pictures, 10},
        {"{\\pict{\\pict}}", {}, 0},
        {"{\\object{\\object}}", objects, 10},
        // a picture or object ends with the group that began it, even when
        // the group went on to another destination
        {"{\\rtf1{\\pict\\fonttbl}{\\pict 00}}", pictures, 0},
        {"{\\rtf1{\\pict\\fonttbl\\pict 00}}", pictures, 10},
        {"{\\rtf1{\\object\\result x}{\\object{\\*\\objdata 00}}}", objects, 0},
        {"{\\*\\x \\'zz}", {}, 0},  // "\\'" does nothing in a skipped group
        {"{a}", throwText, 11},
        {"{\\intbl a\\cell}", throwTable, 9},
        {"{{\\*\\bkmkstart x}}", throwBookmark, 9},
        {std::string(1000, '{') + std::string(1000, '}'), {}, 0},
        {std::string(1001, '{'), {}, 2},
    };
    // The message shows at most 40 characters, which keeps the thousand-brace inputs from flooding
    // the output.
    for (const Case& c : cases) EXPECT_EQ(ParseWith(c.rtf, c.options), c.code) << c.rtf.substr(0, 40);
}

// Far deeper input than the limit allows must still end in an error code, not in exhausted memory
// or call stack.
TEST(RtfParser, AMillionBracesStopAtTheDepthLimit) {
    EXPECT_EQ(ParseWith(std::string(1000000, '{')), rtf_err_StackOverflow);
}

// A break raises no event of its own; it shows in the position of the piece that follows it. Two
// \par in a row therefore deliver an empty text for the paragraph between them.
TEST(RtfParser, ParagraphsAndLines) {
    TDVRTFReader reader;
    Recorder rec(reader, {});
    ASSERT_EQ(Parse(reader, "{a\\par\\par b}"), rtf_err_OK);
    std::vector<std::pair<std::string, std::string>> seen;
    for (const Event& e : rec.events) seen.emplace_back(e.kind, e.text);
    // The last piece is still pending when the outer group closes, so it arrives after the "end"
    // event. A receiver must not treat "end" as the last call it gets.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"text", "a"}, {"text", ""}, {"end", ""}, {"text", "b"}};
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(rec.events[0].position, rtf_ts_NewPara);
    EXPECT_EQ(rec.events[1].position, rtf_ts_NewPara);
    EXPECT_EQ(rec.events[3].position, rtf_ts_NewPara);

    // \line splits the text and marks the next piece as a new line, while \tab only adds a tab
    // character to the piece being collected.
    TDVRTFReader r2;
    Recorder rec2(r2, {});
    ASSERT_EQ(Parse(r2, "{a\\line b\\tab c}"), rtf_err_OK);
    ASSERT_EQ(rec2.Of("text").size(), 2u);
    EXPECT_EQ(rec2.Of("text")[1]->text, "b\tc");
    EXPECT_EQ(rec2.Of("text")[1]->position, rtf_ts_NewLine);
}

// Text is collected until a character property changes, so "c" and "d" stay one piece across \qc.
// The paragraph properties are those in force at delivery: "c" was read before \qc, yet its piece
// reports alignment 2.
TEST(RtfParser, CharacterPropertiesSplitTextParagraphPropertiesDoNot) {
    TDVRTFReader reader;
    Recorder rec(reader, {});
    ASSERT_EQ(Parse(reader, "{a\\b b\\b0 c\\qc d}"), rtf_err_OK);
    EXPECT_EQ(rec.Texts(), "a|b|cd");
    auto t = rec.Of("text");
    EXPECT_FALSE(t[0]->charProps.Style.Contains(platform::fsBold));
    EXPECT_TRUE(t[1]->charProps.Style.Contains(platform::fsBold));
    EXPECT_EQ(t[2]->paraProps.Alignment, 2);
}

// In the first case the byte taken by \bin0 is the "{", which comes out as text and opens no
// group, so the single "}" closes the document. The huge count swallows the closing brace, hence
// code 3 with the text still delivered.
TEST(RtfParser, BinaryDataAndOptionalDestinations) {
    struct Case {
        const char* rtf;
        const char* texts;
        int code;
    } cases[] = {
        {"{a\\bin0 {b}", "a{b", 0},          // \bin0 still takes one byte
        {"{a\\bin-5 \\b}", "a\\b", 0},        // so does a negative count
        {"{a\\bin2147483647 xyz", "axyz", 3},  // the count runs into the end of the data
        {"{x{\\*\\unknownword hidden}y}", "xy", 0},
        {"{x{\\unknownword shown}y}", "xshowny", 0},
        {"{x\\*{\\unknownword kept}y}", "xkepty", 0},  // "*" does not survive a brace
        {"{x\\*z\\unknownword w}", "xzw", 0},          // nor text
        {"{a{\\*\\x \\'zz}b}", "ab", 0},
        {"{a{\\fldinst x}b}", "ab", 0},      // an instruction outside a field is skipped
        {"{a{\\*\\fldinst x}b}", "ab", 0},
        {"{a{\\listname y}b}", "ab", 0},     // so is a list name outside a list
        {"{\\abcdefghijklmnopqrstuvwxyzabcdefghijklmn123456789012345 t}", "t", 0},
        {"{\\fs99999999999 t}", "t", 0},
    };
    // Joined() is compared, not Texts(), so the expectations do not depend on where the reader
    // splits the pieces.
    for (const auto& c : cases) {
        TDVRTFReader reader;
        Recorder rec(reader, {});
        EXPECT_EQ(Parse(reader, c.rtf), c.code) << c.rtf;
        EXPECT_EQ(rec.Joined(), c.texts) << c.rtf;
    }
}

// When the data ends, "second" is still waiting for something to flush it. The reader must deliver
// it before it returns the error, or the last words of a truncated document would be lost.
TEST(RtfParser, TrailingTextIsDeliveredAtUnmatchedBraces) {
    TDVRTFReader reader;
    Recorder rec(reader, {});
    EXPECT_EQ(Parse(reader, "{\\rtf1 first\\par second"), rtf_err_UnmatchedBrace);
    EXPECT_EQ(rec.Texts(), "first|second");
}

TEST(RtfParser, FontTableCodePageAndCharset) {
    TDVRTFReader reader;
    Recorder rec(reader, {});
    ASSERT_EQ(Parse(reader, "{\\rtf1\\ansi\\ansicpg1251\\deff0{\\fonttbl{\\f0\\froman\\fcharset300 Times;}"
                            "{\\f1\\fswiss\\fcharset204 Arial Cyr;}{\\f2\\fcharset238 CE;}}\\f1 x\\f7 y}"),
              rtf_err_OK);
    EXPECT_EQ(reader.CodePage, 1251);
    ASSERT_EQ(reader.FontTable.Count(), 3);
    // A charset of 300 does not fit in a byte. The expected result is 77, not the 44 that cutting
    // it to eight bits would give.
    EXPECT_EQ(reader.FontTable[0]->Charset, 77);
    EXPECT_EQ(reader.FontTable[0]->Family, 1);
    EXPECT_EQ(reader.FontTable[1]->Name, "Arial");
    EXPECT_EQ(reader.FontTable[2]->Name, "CE");  // not longer than its suffix
    auto t = rec.Of("text");
    EXPECT_EQ(t[0]->charProps.FontIndex, 1);
    EXPECT_EQ(t[1]->charProps.FontIndex, 0);  // an unknown number falls back to the default font
}

// These inputs put words that change an entry where there may be no entry: before any font or
// style number, after a nested table of the same kind, outside a list, or with a level far out of
// range. Only the return code is checked, so what such a table ends up holding is left open.
TEST(RtfParser, MalformedTablesDoNotReachMissingEntries) {
    const char* cases[] = {
        "{{\\fonttbl abc\\fcharset1\\fnil;}}",
        "{{\\fonttbl{\\f0 A;}{\\fonttbl x}\\fcharset3 y;}}",
        "{{\\stylesheet\\f1{\\s1{\\stylesheet}\\sbasedon0 Name;}}}",
        "{{\\listtable{\\list{\\listtable}{\\listlevel{\\leveltext\\'05ab;}}{\\listname n;}}}}",
        "{{\\listoverridetable{\\listoverride{\\listoverridetable}{\\lfolevel\\levelstartat3}\\listid5\\ls2}}}",
        "{{\\leveltext x}{\\listname y}{\\lfolevel\\listoverridestartat}{\\*\\pntxta z}}",
        "{\\pnseclvl99\\pnindent5 a}",
        "{{\\*\\pn\\pnlvl999\\pnf3\\pncf99{\\pntxta .}}b}",
    };
    for (const char* rtf : cases) {
        TDVRTFReader reader;
        Recorder rec(reader, {});
        EXPECT_EQ(Parse(reader, rtf), rtf_err_OK) << rtf;
    }
    // a level text that claims more characters than it has is not read past its end
    TDVRTFReader reader;
    ASSERT_EQ(Parse(reader, "{{\\*\\listtable{\\list{\\listlevel{\\leveltext\\'05ab;}{\\levelnumbers\\'09;}}\\listid7}}}"),
              rtf_err_OK);
    ASSERT_EQ(reader.ListTable.Count(), 1);
    EXPECT_EQ(reader.ListTable[0]->ListID, 7);
    // The length byte stays in front of the stored text, so it says 5 while just three characters
    // follow. The literal is split because "a" and "b" are hex digits and would otherwise be read
    // as part of the \x escape.
    EXPECT_EQ(reader.ListTable[0]->Items(0)->Text, "\x05" "ab;");
    EXPECT_EQ(reader.ListTable[0]->Items(0)->Numbers, "\x09;");
}

// Colours are stored with red in the lowest byte, so red 1, green 2, blue 3 gives 0x030201. A ";"
// with no components adds the default colour, and components are clamped to 0..255: 999 becomes
// 255 and -4 becomes 0.
TEST(RtfParser, ColourTable) {
    struct Case {
        const char* rtf;
        std::vector<int32_t> colors;
    } cases[] = {
        {"{{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}}",
         {kRTFDefaultColor, 0x0000FF, 0xFF0000}},
        {"{{\\colortbl\\red255\\green0\\blue0;}}", {0x0000FF}},
        {"{{\\colortbl\\red1\\green2\\blue3}}", {0x030201}},  // no ";" closed it: kept
        {"{{\\colortbl;}}", {kRTFDefaultColor}},
        {"{{\\colortbl\\red999\\green-4;}}", {0x0000FF}},
    };
    for (const auto& c : cases) {
        TDVRTFReader reader;
        ASSERT_EQ(Parse(reader, c.rtf), rtf_err_OK);
        EXPECT_EQ(reader.ColorTable.Values(), c.colors) << c.rtf;
    }
}

// Each property word flushes the text before it, so every letter is a piece with its own snapshot.
// The colour table has entries 0 to 3, entry 0 being the empty one. \cf5 misses it and leaves the
// green of \cf2 in place, while \highlight6 still gives red, so highlight numbers are not looked
// up there.
TEST(RtfParser, CharacterProperties) {
    TDVRTFReader reader;
    Recorder rec(reader, {});
    ASSERT_EQ(Parse(reader, "{{\\colortbl;\\red255\\green0\\blue0;\\red0\\green255\\blue0;\\red0\\green0\\blue255;}"
                            "\\fs21 a\\fs23 b\\cf2 c\\cf5 d\\highlight6 e\\ulth f\\ulnone\\up g\\dn4 h\\caps\\chcbpat0 i}"),
              rtf_err_OK);
    auto t = rec.Of("text");
    ASSERT_EQ(t.size(), 9u);
    EXPECT_EQ(t[0]->charProps.Size, 10);  // 10.5 rounds to the even neighbour
    EXPECT_EQ(t[1]->charProps.Size, 12);  // 11.5 likewise
    EXPECT_EQ(t[2]->charProps.Color, 0x00FF00);
    EXPECT_EQ(t[3]->charProps.Color, 0x00FF00);  // index 5 is not in the table
    EXPECT_EQ(t[4]->charProps.BackColor, 0x0000FF);
    EXPECT_EQ(t[5]->charProps.UnderlineType, 1);
    EXPECT_TRUE(t[5]->charProps.Style.Contains(platform::fsUnderline));
    EXPECT_EQ(t[6]->charProps.VShift, 6);
    EXPECT_EQ(t[7]->charProps.VShift, -4);
    EXPECT_EQ(t[8]->charProps.StyleEx, kRTFStyleExAllCaps);
    EXPECT_EQ(t[8]->charProps.BackColor, kRTFNoColor);  // the automatic colour is no background
}

// \brdrb selects side 3 for the border words after it. \tqc applies to the next \tx only. The stop
// set after \jclisttab goes to ListTabPos, which is why Tabs holds two entries and not three.
TEST(RtfParser, ParagraphBordersTabsAndShading) {
    TDVRTFReader reader;
    Recorder rec(reader, {});
    ASSERT_EQ(Parse(reader, "{{\\colortbl;\\red0\\green0\\blue0;}\\brdrb\\brdrs\\brdrdb\\tx720\\tqc\\tx1440"
                            "\\tqr\\jclisttab\\tx300\\shading5000\\cfpat1 a\\par\\pard"
                            "\\itap2147483647 b}"),
              rtf_err_OK);
    auto t = rec.Of("text");
    ASSERT_GE(t.size(), 2u);
    const TDVRTFParaProperties& pp = t[0]->paraProps;
    ASSERT_TRUE(pp.Border);
    EXPECT_EQ(pp.Border->Sides[3].BorderType, 1);
    EXPECT_EQ(pp.Border->Sides[3].Width, 10);
    ASSERT_TRUE(pp.Tabs);
    ASSERT_EQ(pp.Tabs->size(), 2u);
    EXPECT_EQ((*pp.Tabs)[0].Position, 720);
    EXPECT_EQ((*pp.Tabs)[0].Align, 0);
    EXPECT_EQ((*pp.Tabs)[1].Position, 1440);
    EXPECT_EQ((*pp.Tabs)[1].Align, 2);
    EXPECT_EQ(pp.ListTabPos, 300);
    // Black at 5000 hundredths of a percent over white is half of 255, cut to 127 or 0x7F. The
    // shading is mixed into the background and then reads 0, so a receiver must not apply it
    // again.
    EXPECT_EQ(pp.Background, 0x7F7F7F);
    EXPECT_EQ(pp.Shading, 0);
    // The nesting level asked for is the largest 32-bit integer; it is cut to the maximum.
    EXPECT_EQ(t.back()->paraProps.NestingLevel, kRTFMaxNestingLevel);
}

// Both loops must run past the caps to prove anything. If either constant is raised above 400,
// raise the loop counts with it.
TEST(RtfParser, TabsAndCellsAreCapped) {
    std::string rtf = "{";
    for (int i = 0; i < 400; ++i) rtf += "\\tx" + std::to_string(i * 10);
    rtf += "\\trowd";
    for (int i = 0; i < 400; ++i) rtf += "\\cellx" + std::to_string(i * 10 + 10);
    rtf += " a\\row}";
    TDVRTFReader reader;
    Recorder rec(reader, {});
    ASSERT_EQ(Parse(reader, rtf), rtf_err_OK);
    auto t = rec.Of("text");
    ASSERT_FALSE(t.empty());
    ASSERT_TRUE(t[0]->paraProps.Tabs);
    EXPECT_EQ(t[0]->paraProps.Tabs->size(), static_cast<size_t>(kRTFMaxTabsPerPara));
    auto rowEnd = rec.Of("table");
    ASSERT_EQ(rowEnd.size(), 1u);
    ASSERT_TRUE(rowEnd[0]->row);
    EXPECT_EQ(rowEnd[0]->row->Cells.size(), static_cast<size_t>(kRTFMaxCellsPerRow));
}

// The recorder copies the paragraph properties at each event, and Tabs is reached through a
// pointer. If the reader changed a list that an earlier snapshot still refers to, "a" would show
// the stop at 300 as well. \tx50 and \cellx200 are set inside a group and must vanish with it.
TEST(RtfParser, RowsAndTabsChangedInAGroupOrAfterAnEventKeepTheirEarlierState) {
    TDVRTFReader reader;
    Recorder rec(reader, {});
    ASSERT_EQ(Parse(reader, "{\\trowd\\cellx100{\\cellx200\\tx50}\\tx100 a\\b b\\tx300\\b0 c\\par\\intbl d\\cell\\row}"),
              rtf_err_OK);
    auto t = rec.Of("text");
    ASSERT_EQ(t.size(), 4u);
    ASSERT_TRUE(t[0]->paraProps.Tabs);
    EXPECT_EQ(t[0]->paraProps.Tabs->size(), 1u);  // not changed by the later "tx300"
    EXPECT_EQ((*t[0]->paraProps.Tabs)[0].Position, 100);
    ASSERT_TRUE(t[2]->paraProps.Tabs);
    ASSERT_EQ(t[2]->paraProps.Tabs->size(), 2u);
    EXPECT_EQ((*t[2]->paraProps.Tabs)[1].Position, 300);
    const Event* rowEnd = nullptr;
    for (const Event* e : rec.Of("table"))
        if (e->code == dvf_tbl_RowEnd) rowEnd = e;
    ASSERT_TRUE(rowEnd && rowEnd->row);
    ASSERT_EQ(rowEnd->row->Cells.size(), 1u);  // the group's own cell ended with it
    EXPECT_EQ(rowEnd->row->Cells[0].RightBoundary, 100);
}

// Where a number occurs twice the first entry wins: \f1 means font A at index 0, not C at index 2,
// and the same holds for styles, lists and overrides.
TEST(RtfParser, NumberedTablesFindTheFirstEntryWithANumber) {
    TDVRTFReader reader;
    Recorder rec(reader, {});
    ASSERT_EQ(Parse(reader, "{{\\fonttbl{\\f1 A;}{\\f2 B;}{\\f1 C;}}"
                            "{\\stylesheet{\\s5 a;}{\\s5 b;}{\\s6\\sbasedon5\\snext6 c;}}"
                            "{\\*\\listtable{\\list\\listid9}{\\list\\listid9}}"
                            "{\\*\\listoverridetable{\\listoverride\\ls4}{\\listoverride\\listid9\\ls4}}"
                            "\\f1\\ls4 x\\f2 y}"),
              rtf_err_OK);
    auto t = rec.Of("text");
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[0]->charProps.FontIndex, 0);
    EXPECT_EQ(t[1]->charProps.FontIndex, 1);
    EXPECT_EQ(t[0]->paraProps.ListOverrideIndex, 0);
    ASSERT_EQ(reader.StyleSheet.Count(), 3);
    EXPECT_EQ(reader.StyleSheet[2]->BasedOn, reader.StyleSheet[0]);
    EXPECT_EQ(reader.StyleSheet[2]->Next, reader.StyleSheet[2]);  // the entry being read finds itself
    EXPECT_EQ(reader.ListOverrideTable[1]->ListIndex, 0);

    // the list's own changes keep the look-ups right
    TDVRTFFontList& fonts = reader.FontTable;
    // The fonts' numbers are now 1, 2, 1. Deleting the first leaves 2, 1; the exchange gives 1, 2;
    // the insert gives 2, 1, 2, where the new entry hides the older 2 at index 2.
    fonts.Delete(0);  // B (2), C (1)
    EXPECT_EQ(fonts.IndexOfNumber(1), 1);
    EXPECT_EQ(fonts.IndexOfNumber(2), 0);
    fonts.Exchange(0, 1);
    EXPECT_EQ(fonts.IndexOfNumber(1), 0);
    auto f = std::make_unique<TDVRTFFont>();
    f->Number = 2;
    fonts.Insert(0, std::move(f));
    EXPECT_EQ(fonts.IndexOfNumber(2), 0);
    fonts.Add(std::make_unique<TDVRTFFont>());
    fonts.Last()->Number = 8;  // the last entry may still get its number
    EXPECT_EQ(fonts.IndexOfNumber(8), 3);
    // A new font starts with number 0, so it is found under 0 at index 4, and adding it must not
    // lose the 8 given to its predecessor after that one was added.
    fonts.Add(std::make_unique<TDVRTFFont>());
    EXPECT_EQ(fonts.IndexOfNumber(8), 3);
    EXPECT_EQ(fonts.IndexOfNumber(0), 4);
    EXPECT_EQ(fonts.GetFontIndex(77, 2), 0);  // unknown: the default font's index
    fonts.Clear();
    EXPECT_EQ(fonts.IndexOfNumber(1), -1);
    // Even an empty list answers 0 here, so the result is a valid index only if the list has
    // entries.
    EXPECT_EQ(fonts.GetFontIndex(1, 1), 0);
}

// Code 0 opens the table, 4 ends a cell, 3 ends the row and 1 closes the table. The closing event
// comes only once text outside the table is delivered, and just before that text.
TEST(RtfParser, TableEvents) {
    TDVRTFReader reader;
    Recorder rec(reader, {});
    ASSERT_EQ(Parse(reader, "{\\trowd\\trgaph108\\trleft-108\\trrh-300\\clvmgf\\clvmrg\\clcbpat0\\cellx1000"
                            "\\clmgf\\clshdng5000\\cellx2000\\pard\\intbl a\\cell b\\cell\\row"
                            "\\pard after\\par}"),
              rtf_err_OK);
    std::string seen;
    for (const Event& e : rec.events) {
        if (e.kind == "table") seen += "T" + std::to_string(e.code) + " ";
        if (e.kind == "text") seen += e.text + " ";
    }
    EXPECT_EQ(seen, "T0 a T4 b T4 T3 T1 after ");
    const auto tables = rec.Of("table");
    ASSERT_TRUE(tables[3]->row);
    // The row end is the fourth table event. Words before a \cellx describe the cell it closes.
    // The sign of \trrh is dropped from Height, whereas Left keeps its own.
    const TDVRTFRowProperties& row = *tables[3]->row;
    ASSERT_EQ(row.Cells.size(), 2u);
    EXPECT_EQ(row.Cells[0].VMerge, 1);
    EXPECT_EQ(row.Cells[0].RightBoundary, 1000);
    EXPECT_EQ(row.Cells[0].Color, kRTFNoColor);
    EXPECT_EQ(row.Cells[1].HMerge, 1);
    EXPECT_EQ(row.Cells[1].Color, 0x7F7F7F);  // white half-shaded with black
    EXPECT_EQ(row.Height, 300);
    EXPECT_EQ(row.Left, -108);
}

// Code 2 marks an end forced by the end of the document, as opposed to the normal 1. The result of
// Parse is ignored because the second input also lacks its closing brace.
TEST(RtfParser, TablesStillOpenAreForcedToEnd) {
    for (const char* rtf : {"{\\intbl a\\cell}", "{\\intbl a"}) {
        TDVRTFReader reader;
        Recorder rec(reader, {});
        Parse(reader, rtf);
        std::string seen;
        for (const Event& e : rec.events)
            if (e.kind == "table") seen += std::to_string(e.code);
            else if (e.kind == "text") seen += e.text;
        EXPECT_EQ(seen.front(), '0') << rtf;
        EXPECT_EQ(seen.back(), '2') << rtf;
        EXPECT_NE(seen.find('a'), std::string::npos) << rtf;
    }
}

// The handler gets the word without its backslash. Clearing doDefault puts its text in place of
// the reader's own, in the same piece as its neighbours. \endash is left alone and becomes the
// byte 0x96; the literal is split so that "c" is not read as a hex digit.
TEST(RtfParser, TranslateKeywordReplacesAWord) {
    TDVRTFReader reader;
    Recorder rec(reader, {});
    reader.OnTranslateKeyword = [](TDVRTFReader&, const std::string& kw, int, bool, std::string& text, bool& doDefault) {
        if (kw == "emdash") {
            text = "-";
            doDefault = false;
        }
    };
    ASSERT_EQ(Parse(reader, "{a\\emdash b\\endash c}"), rtf_err_OK);
    EXPECT_EQ(rec.Texts(), "a-b\x96" "c");
}

// Entering hidden text delivers an empty piece with Hidden set before the text itself, so a
// receiver must accept empty pieces that are not empty paragraphs. Closing the group makes "b"
// visible again.
TEST(RtfParser, HiddenTextStartsWithAMarkedPiece) {
    TDVRTFReader reader;
    Recorder rec(reader, {});
    ASSERT_EQ(Parse(reader, "{a{\\v h}b}"), rtf_err_OK);
    auto t = rec.Of("text");
    ASSERT_EQ(t.size(), 4u);
    EXPECT_EQ(t[1]->text, "");
    EXPECT_TRUE(t[1]->charProps.Hidden);
    EXPECT_EQ(t[2]->text, "h");
    EXPECT_TRUE(t[2]->charProps.Hidden);
    EXPECT_FALSE(t[3]->charProps.Hidden);
}

// Pending text is flushed before a bookmark, which fixes the mark between "a" and "b". A table
// opened inside a note is closed (T1) before the note ends (N3). N2 comes before "n" although
// \ftnalt follows it in the source, because "n" was still pending.
TEST(RtfParser, NotesBookmarksAndPageBreaks) {
    Options o;
    o.notes = true;
    TDVRTFReader reader;
    Recorder rec(reader, o);
    ASSERT_EQ(Parse(reader, "{a{\\*\\bkmkstart mark}b{\\super\\chftn}{\\footnote\\pard\\intbl n\\ftnalt\\cell}"
                            "\\page c}"),
              rtf_err_OK);
    std::string seen;
    for (const Event& e : rec.events) {
        if (e.kind == "note") seen += "N" + std::to_string(e.code) + " ";
        else if (e.kind == "table") seen += "T" + std::to_string(e.code) + " ";
        else if (e.kind == "text") seen += e.text + " ";
        else if (e.kind == "bookmark") seen += "B:" + e.text + " ";
        else seen += e.kind + " ";
    }
    EXPECT_EQ(seen, "a B:mark b N0 N1 T0 N2 n T4 T1 N3 page end c ");
}

// The answer given at the starting event decides whether the contents are read. When refused, the
// text, the \par and the nested group are all dropped, and the body goes on at "b" as before.
// Start and end events stay paired in both cases.
TEST(RtfParser, HeadersAndFootersAreReadOnlyWhenSupported) {
    for (bool supported : {true, false}) {
        Options o;
        o.headerFooter = true;
        o.supportHeaderFooter = supported;
        TDVRTFReader reader;
        Recorder rec(reader, o);
        ASSERT_EQ(Parse(reader, "{\\rtf1 a\\par{\\header h\\par}{\\footer{\\b f}\\par}b\\par}"), rtf_err_OK);
        std::string seen;
        for (const Event& e : rec.events) {
            if (e.kind == "hf") seen += std::string(e.code == rtf_hf_Header ? "H" : "F") + (e.flag ? "+" : "-") + " ";
            else if (e.kind == "text") seen += e.text + " ";
        }
        // an unsupported one is skipped, and still ends with an event
        EXPECT_EQ(seen, supported ? "a H+ h H- F+ f F- b " : "a H+ H- F+ F- b ") << supported;
    }
}

// Two bytes are braces, so the input is exactly the stated size. At 20480 bytes no progress is
// reported at all; at 30000 there is a start, strictly rising percentages up to 100 at most, and
// an end.
TEST(RtfParser, ProgressRisesWithinRange) {
    for (size_t size : {size_t{30000}, size_t{20480}}) {
        std::string rtf = "{" + std::string(size - 2, 'x') + "}";
        TDVRTFReader reader;
        std::vector<std::pair<int, int>> seen;
        reader.OnProgress = [&](TDVRTFReader&, TDVRTFProgressStage s, uint8_t p) { seen.emplace_back(s, p); };
        ASSERT_EQ(Parse(reader, rtf), rtf_err_OK);
        if (size == 20480) {
            EXPECT_TRUE(seen.empty());
            continue;
        }
        ASSERT_GE(seen.size(), 3u);
        EXPECT_EQ(seen.front(), std::make_pair(int{dvprtfprStarting}, 0));
        EXPECT_EQ(seen.back(), std::make_pair(int{dvprtfprEnding}, 0));
        int last = -1;
        for (size_t i = 1; i + 1 < seen.size(); ++i) {
            EXPECT_EQ(seen[i].first, dvprtfprRunning);
            EXPECT_GT(seen[i].second, last);
            EXPECT_LE(seen[i].second, 100);
            last = seen[i].second;
        }
    }
}

// The \pnseclvl3 group sets defaults for level 3, and \pnlvl3 in the paragraph picks them up:
// type, start and indent come from there, the "(" from the paragraph itself. What the marker
// leaves unset follows the text, so it turns bold with the \b read after its group, yet keeps
// \pnfs20 as size 10 against the 15 of \fs30.
TEST(RtfParser, OldStyleNumberingReachesTheParagraph) {
    Options o;
    o.updateMarker = true;
    TDVRTFReader reader;
    Recorder rec(reader, o);
    ASSERT_EQ(Parse(reader, "{{\\*\\pnseclvl3\\pnlcltr\\pnstart2\\pnindent360{\\pntxta )}}"
                            "\\pard{\\*\\pn\\pnlvl3\\pnf0\\pnfs20{\\pntxtb (}}\\fs30\\b item\\par}"),
              rtf_err_OK);
    auto t = rec.Of("text");
    ASSERT_EQ(t.size(), 1u);
    ASSERT_TRUE(t[0]->paraProps.Marker);
    const TDVRTFMarkerProperties& m = *t[0]->paraProps.Marker;
    EXPECT_EQ(m.Level, 3);
    EXPECT_EQ(m.NumberType, 2);
    EXPECT_EQ(m.StartAt, 2);
    EXPECT_EQ(m.Indent, 360);
    EXPECT_EQ(m.TextBefore, "(");
    EXPECT_EQ(m.FontSize, 10);  // its own size wins over the character size
    EXPECT_TRUE(m.FontStyle.Contains(platform::fsBold));
}
