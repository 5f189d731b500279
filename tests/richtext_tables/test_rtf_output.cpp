// Tables written as RTF: the row and cell words, the border words, merged
// cells, nested tables, layouts that no longer match the grid, and the
// written file read back by our RTF reader.
#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "GridCheck.h"
#include "TableTestSupport.h"
#include "platform/rtl/Classes.h"
#include "richtext/edit/DVTableImport.h"
#include "richtext/model/DVRTF.h"
#include "richtext/model/DVRTFReaderProps.h"

using namespace tabletest;

namespace {

// The lowest byte of a TColor is red and the third is blue, so these values read the other way
// round from the usual RRGGBB notation.
constexpr TColor kRed = 0x0000FF;
constexpr TColor kBlue = 0xFF0000;
constexpr TColor kGreen = 0x00FF00;

// The table alone at the given nesting level, with the colours it collects
// itself (or the given list) and the given twips per pixel.
std::string WriteTable(TDVTableItemInfo& t, TCustomDVData& holder, int level = 0, double tpp = 15.0,
                       TDVColorList* given = nullptr) {
    TDVColorList own;
    TDVRTFSaveInfo info;
    info.ColorTable = given != nullptr ? given : &own;
    info.TwipsPerPixel = tpp;
    info.Level = level;
    // Only a list made here is filled from the table. A list passed in is used exactly as given,
    // so a test can fix the colour indices by the order of its entries, or leave colours out and
    // see what the writer does without them.
    if (given == nullptr) t.FillRTFTables(info, &holder);
    platform::TMemoryStream ms;
    // The table is written by its index in the holder, so it must be an item of that holder: the
    // document for a top table, the cell itself for a nested one.
    t.WriteRTF(ms, &holder, holder.IndexOfItem(&t), "", info);
    return ms.AsString();
}

// Counts matches that do not overlap. The searched text must not be empty, since the search would
// then never move on. Longer words count too: "\itap" also finds "\itap2", while "\cell}" does not
// find "\nestcell}" because the backslash must match.
size_t CountOf(const std::string& s, const std::string& what) {
    size_t n = 0;
    for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + what.size())) ++n;
    return n;
}

// The whole document written by the document writer.
std::string WriteDocument(TCustomDVData& doc) {
    platform::TMemoryStream ms;
    // The range runs from the start of item 0 to the end of item n - 1, so the document must hold
    // at least one item.
    const int n = doc.ItemListCount();
    EXPECT_TRUE(doc.WriteRTF(ms, "", 0, doc.ItemStartOffset(0), n - 1, doc.ItemEndOffset(n - 1), false, 0,
                             platform::clNone, nullptr));
    return ms.AsString();
}

// Our reader over the text: its code, and the table events with the
// nesting level at which they came.
struct TTableEvents {
    TDVRTFErrorCode code = rtf_err_OK;
    std::vector<std::pair<TDVRTFTableEventKind, int>> events;
    // Both the kind and the level must match; the comparison binds tighter than the conditional,
    // so each event adds 1 or 0.
    size_t Count(TDVRTFTableEventKind kind, int level) const {
        size_t n = 0;
        for (const auto& e : events) n += e.first == kind && e.second == level ? 1 : 0;
        return n;
    }
};

TTableEvents ReadBack(const std::string& rtf) {
    TTableEvents out;
    TDVRTFReader reader;
    // The level is asked while the event is being handled, because the reader's nesting level
    // changes as it reads on. The handler refers to the local result, which is sound because the
    // reader lives no longer than this function.
    reader.OnTable = [&out](TDVRTFReader& sender, TDVRTFTableEventKind kind, bool& processed) {
        out.events.emplace_back(kind, sender.TableLevel());
        processed = true;
    };
    platform::TMemoryStream ms(std::vector<uint8_t>(rtf.begin(), rtf.end()));
    out.code = reader.ReadFromStream(ms);
    return out;
}

// Each cell gets its own grid position as text, such as "r1c2", so a misplaced cell shows up in
// the output. Slots covered by a merge have no cell and are skipped, so this may run before or
// after merging.
void Fill(TDVTableItemInfo& t) {
    for (int r = 0; r < t.RowCount(); ++r)
        for (int c = 0; c < t.ColCount(); ++c)
            if (TDVTableCellData* cell = t.GetCell(r, c))
                cell->AddStyledText("r" + std::to_string(r) + "c" + std::to_string(c), 0, -1);
}

// One table setup with the words that must and must not appear in its RTF. The default of 15 twips
// per pixel is 1440 twips per inch at 96 pixels per inch.
struct TWordsCase {
    const char* name;
    std::function<void(TDVTableItemInfo&)> setup;
    std::vector<std::string> present;
    std::vector<std::string> absent;
    double tpp = 15.0;
};

// Negative best widths are percentages, written in fiftieths of a percent: -50 gives 2500 and -25
// gives 1250. Positive ones are pixels turned into twips, and the table's own includes the border
// on both sides: (100 + 2 * 2) * 15 = 1560. The "\docview..." words keep the value as it was set,
// so that nothing is lost by the conversion.
TEST(TableRtfOutput, RowAndCellWords) {
    const std::vector<TWordsCase> cases = {
        {"percent table width", [](TDVTableItemInfo& t) { t.BestWidth = -50; },
         {"\\trwWidth2500\\trftsWidth2", "\\docviewtbw-50"}, {"\\trftsWidth3"}},
        {"pixel table width with borders",
         [](TDVTableItemInfo& t) {
             t.BestWidth = 100;
             t.BorderWidth = 2;
         },
         {"\\trwWidth1560\\trftsWidth3", "\\docviewtbw100"}, {}},
        {"automatic width with autofit",
         [](TDVTableItemInfo& t) { t.Options |= dvtoRTFAllowAutofit; }, {"\\trftsWidth1\\trautofit1"},
         {"\\trwWidth"}},
        {"automatic width", [](TDVTableItemInfo&) {}, {"\\trftsWidth1", "\\docviewtbw0"}, {"\\trautofit1"}},
        {"huge pixel width is clamped",
         [](TDVTableItemInfo& t) {
             // Width plus two borders, times 15, is far beyond 32 bits. The result must stop at
             // INT32_MAX; a wrapped sum would appear as a negative width, which the absent word
             // catches. The percentage case below does the same with a value whose negation still
             // fits an int.
             t.BestWidth = INT32_MAX;
             t.BorderWidth = INT32_MAX;
         },
         {"\\trwWidth2147483647\\trftsWidth3"}, {"\\trwWidth-"}},
        {"huge percentage is clamped", [](TDVTableItemInfo& t) { t.BestWidth = INT32_MIN + 1; },
         {"\\trwWidth2147483647\\trftsWidth2"}, {"\\trwWidth-"}},
        {"gap, padding and spacing",
         [](TDVTableItemInfo& t) {
             // Spacing is shared by the two sides that meet, so each side writes half: 2 pixels
             // across give 1 pixel, 15 twips. Down the table, the first row has half the border
             // spacing above (3 pixels, 45) and half the cell spacing below (4 pixels, 60). The
             // last row has these two swapped.
             t.CellHPadding = 3;
             t.CellVPadding = 4;
             t.CellBorderWidth = 1;
             t.CellHSpacing = 2;
             t.BorderVSpacing = 6;
             t.CellVSpacing = 8;
         },
         {"\\trgaph75\\trleft0\\itap1", "\\trpaddl45\\trpaddt60\\trpaddr45\\trpaddb60",
          "\\trspdl15\\trspdr15\\trspdfl3\\trspdfr3", "\\trspdt45\\trspdft3\\trspdb60\\trspdfb3",
          "\\trspdt60\\trspdft3\\trspdb45\\trspdfb3"},
         {}},
        {"halves round to even",
         [](TDVTableItemInfo& t) {
             // At 2.5 twips per pixel, 1 pixel is 2.5 and goes down to 2, while 3 pixels are 7.5
             // and go up to 8. Rounding halves up would give 3 for the first, so the pair tells
             // the two rules apart.
             t.CellHPadding = 1;
             t.CellVPadding = 3;
         },
         {"\\trpaddl2\\trpaddt8"}, {}, 2.5},
        {"heading row and kept rows",
         [](TDVTableItemInfo& t) {
             t.HeadingRowCount = 1;
             t.PrintOptions = 0;
         },
         {"\\trhdr", "\\trkeep\\trkeepfollow"}, {}},
        {"row height from the cells", [](TDVTableItemInfo& t) { t.GetCell(1, 1)->BestHeight = 20; },
         {"\\trrh300"}, {}},
        {"cell pixel width without the option",
         [](TDVTableItemInfo& t) {
             // Without the option the standard width word is 0 and the pixel width travels only in
             // the "\docviewcbw" word. With the option, in the next case, the same 80 pixels are
             // also written as 80 * 15 = 1200 twips.
             t.GetCell(0, 0)->BestWidth = 80;
             t.GetCell(0, 0)->BestHeight = 7;
         },
         {"\\clwWidth0\\docviewcbw80\\docviewcbh7"}, {"\\clwWidth1200"}},
        {"cell pixel width with the option",
         [](TDVTableItemInfo& t) {
             t.Options |= dvtoRTFSaveCellPixelBestWidth;
             t.GetCell(0, 0)->BestWidth = 80;
         },
         {"\\clwWidth1200\\clftsWidth3\\docviewcbw80\\docviewcbh0"}, {"\\clwWidth0"}},
        {"cell percentage", [](TDVTableItemInfo& t) { t.GetCell(0, 1)->BestWidth = -25; },
         {"\\clwWidth1250\\clftsWidth2\\docviewcbw-25"}, {}},
        {"no border widths, no border words",
         [](TDVTableItemInfo& t) {
             t.BorderWidth = 0;
             t.CellBorderWidth = 0;
         },
         {}, {"brdr"}},
        {"no colours, no shading",
         [](TDVTableItemInfo& t) {
             // The table's colour and the cells' colours are all cleared, so that no source of
             // shading is left.
             t.Color = platform::clNone;
             for (int r = 0; r < 2; ++r)
                 for (int c = 0; c < 2; ++c) t.GetCell(r, c)->Color = platform::clNone;
         },
         {}, {"\\clcbpat"}},
        {"vertical alignment",
         [](TDVTableItemInfo& t) {
             t.GetCell(0, 0)->VAlign = TDVCellVAlign::dvcBottom;
             t.GetCell(0, 1)->VAlign = TDVCellVAlign::dvcMiddle;
         },
         {"\\clvertalb", "\\clvertalc"}, {}},
    };
    // Each case gets a fresh two-row table, filled before its setup runs. Whatever the setup
    // changes, there must be two row ends and exactly one row marked as the last.
    for (const TWordsCase& k : cases) {
        SCOPED_TRACE(k.name);
        Doc doc(400);
        TDVTableItemInfo* t = AddTable(*doc.data, 2, 2);
        Fill(*t);
        k.setup(*t);
        const std::string rtf = WriteTable(*t, *doc.data, 0, k.tpp);
        for (const std::string& s : k.present) EXPECT_NE(rtf.find(s), std::string::npos) << s << "\n" << rtf;
        for (const std::string& s : k.absent) EXPECT_EQ(rtf.find(s), std::string::npos) << s << "\n" << rtf;
        EXPECT_EQ(CountOf(rtf, "\\lastrow"), 1u);
        EXPECT_EQ(CountOf(rtf, "\\row}"), 2u);
    }
}

TEST(TableRtfOutput, AlignmentFromTheTableParagraph) {
    const std::vector<std::pair<TDVAlignment, std::string>> cases = {
        {TDVAlignment::dvaLeft, ""}, {TDVAlignment::dvaRight, "\\trqr"},
        {TDVAlignment::dvaCenter, "\\trqc"}, {TDVAlignment::dvaJustify, ""}};
    for (const auto& [alignment, word] : cases) {
        SCOPED_TRACE(static_cast<int>(alignment));
        Doc doc(400);
        int paraNo = 0;
        doc.AddPara(paraNo).Alignment = alignment;
        TDVTableItemInfo* t = AddTable(*doc.data, 1, 1);
        t->ParaNo = paraNo;
        const std::string rtf = WriteTable(*t, *doc.data);
        // The alignment word is searched together with the words on both sides of it. With an
        // empty word the match therefore proves that nothing stands between "\trowd" and
        // "\trgaph", which is what left and justified tables must give.
        EXPECT_NE(rtf.find("{\\trowd" + word + "\\trgaph"), std::string::npos) << rtf;
    }
}

TEST(TableRtfOutput, BorderWords) {
    struct TCase {
        // The two coloured relief styles use the same pair of colours with the sides exchanged:
        // raised has the light colour (index 1) on the left and the border colour (index 0) on the
        // right, lowered the reverse. The plain relief styles leave the colour out. A width of 2
        // pixels is 30 twips throughout.
        TDVTableBorderStyle style;
        std::string left, right;  // the left and right side words, colours as indices in the list below
    };
    // Colour list: 0 red, 1 blue; the table's colour is in it too (2).
    const std::vector<TCase> cases = {
        {TDVTableBorderStyle::dvtbRaised, "\\trbrdrl\\brdroutset\\brdrw30", "\\trbrdrr\\brdroutset\\brdrw30"},
        {TDVTableBorderStyle::dvtbLowered, "\\trbrdrl\\brdrinset\\brdrw30", "\\trbrdrr\\brdrinset\\brdrw30"},
        {TDVTableBorderStyle::dvtbColor, "\\trbrdrl\\brdrs\\brdrw30\\brdrcf0", "\\trbrdrr\\brdrs\\brdrw30\\brdrcf0"},
        {TDVTableBorderStyle::dvtbRaisedColor, "\\trbrdrl\\brdrs\\brdrw30\\brdrcf1",
         "\\trbrdrr\\brdrs\\brdrw30\\brdrcf0"},
        {TDVTableBorderStyle::dvtbLoweredColor, "\\trbrdrl\\brdrs\\brdrw30\\brdrcf0",
         "\\trbrdrr\\brdrs\\brdrw30\\brdrcf1"},
    };
    for (const TCase& k : cases) {
        SCOPED_TRACE(static_cast<int>(k.style));
        Doc doc(400);
        TDVTableItemInfo* t = AddTable(*doc.data, 1, 1);
        t->BorderWidth = 2;
        t->BorderStyle = k.style;
        t->BorderColor = kRed;
        t->BorderLightColor = kBlue;
        // The order of these calls sets the indices that the expected words above rely on.
        TDVColorList colors;
        colors.Add(kRed);
        colors.Add(kBlue);
        colors.Add(t->Color);
        const std::string rtf = WriteTable(*t, *doc.data, 0, 15.0, &colors);
        // Adding the start of the next side makes the match end where the side's words end. A
        // stray colour word after "\brdrw30", or an index with more digits, would make it fail.
        EXPECT_NE(rtf.find(k.left + "\\trbrdrt"), std::string::npos) << rtf;
        EXPECT_NE(rtf.find(k.right + "\\trbrdrb"), std::string::npos) << rtf;
    }

    // Hidden sides are left out; a cell's own colours stand for the table's.
    Doc doc(400);
    TDVTableItemInfo* t = AddTable(*doc.data, 1, 1);
    t->CellBorderWidth = 1;
    t->CellBorderStyle = TDVTableBorderStyle::dvtbColor;
    t->CellBorderColor = kRed;
    TDVTableCellData* cell = t->GetCell(0, 0);
    cell->BorderColor = kGreen;
    // Only the top and bottom sides stay visible.
    cell->VisibleBorders.SetValues(false, true, false, true);
    const std::string rtf = WriteTable(*t, *doc.data);
    EXPECT_EQ(rtf.find("\\clbrdrl"), std::string::npos) << rtf;
    EXPECT_EQ(rtf.find("\\clbrdrr"), std::string::npos) << rtf;
    // Collects the colours again just as WriteTable did inside, to learn the index green had
    // there. This relies on the same table giving the same order each time.
    TDVColorList collected;
    TDVRTFSaveInfo info;
    info.ColorTable = &collected;
    t->FillRTFTables(info, doc.data.get());
    const std::string green = "\\brdrcf" + std::to_string(collected.IndexOf(kGreen));
    EXPECT_NE(rtf.find("\\clbrdrt\\brdrs\\brdrw15" + green + "\\clbrdrb\\brdrs\\brdrw15" + green), std::string::npos)
        << rtf;
    // The table's cell border colour is collected even though the only cell replaces it with its
    // own.
    EXPECT_EQ(collected.IndexOf(kRed) >= 0, true);
}

TEST(TableRtfOutput, ColoursMissingFromTheListWriteNoWord) {
    Doc doc(400);
    TDVTableItemInfo* t = AddTable(*doc.data, 1, 2);
    t->BorderWidth = 1;
    t->BorderStyle = TDVTableBorderStyle::dvtbColor;
    t->BorderColor = kRed;
    t->CellBorderWidth = 1;
    t->CellBorderStyle = TDVTableBorderStyle::dvtbRaisedColor;
    t->GetCell(0, 0)->Color = kGreen;
    // As a given list it stays empty, so every lookup fails. The "not found" index of -1 must not
    // reach the text, neither in a colour word nor anywhere else.
    TDVColorList empty;
    const std::string rtf = WriteTable(*t, *doc.data, 0, 15.0, &empty);
    EXPECT_EQ(rtf.find("\\brdrcf"), std::string::npos) << rtf;
    EXPECT_EQ(rtf.find("\\clcbpat"), std::string::npos) << rtf;
    EXPECT_EQ(rtf.find("-1"), std::string::npos) << rtf;
    // The border itself is still written with its style and width, 1 pixel being 15 twips; only
    // the colour word is dropped.
    EXPECT_NE(rtf.find("\\trbrdrl\\brdrs\\brdrw15\\trbrdrt"), std::string::npos) << rtf;
}

TEST(TableRtfOutput, CollectedColours) {
    Doc doc(400);
    TDVTableItemInfo* t = AddTable(*doc.data, 2, 2);
    t->Color = platform::clNone;
    t->BorderStyle = TDVTableBorderStyle::dvtbRaisedColor;
    t->BorderColor = kRed;
    t->BorderLightColor = kBlue;
    t->CellBorderStyle = TDVTableBorderStyle::dvtbLowered;
    t->VRuleWidth = 1;
    t->VRuleColor = 0x123456;
    t->HRuleColor = 0x654321;  // no rule of that kind: not collected
    t->GetCell(1, 1)->Color = kGreen;
    TDVColorList colors;
    TDVRTFSaveInfo info;
    info.ColorTable = &colors;
    t->FillRTFTables(info, doc.data.get());
    // The order matters as much as the contents, because the position in the list is the number
    // written in the RTF: the table border's colours come first, then the system colours, the
    // vertical rule and last the cell's own colour.
    const std::vector<TColor> expected = {kRed, kBlue, platform::clBtnHighlight, platform::clBtnShadow,
                                          platform::clBtnFace, 0x123456, kGreen};
    // A fatal check, so that the loop below cannot index past the end of a shorter list.
    ASSERT_EQ(colors.Count(), static_cast<int>(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(colors[static_cast<int>(i)], expected[i]) << i;

    const std::string rtf = WriteTable(*t, *doc.data, 0, 15.0, &colors);
    // Green is the seventh entry, hence index 6. The table has no colour of its own here, so the
    // other three cells write no shading at all.
    EXPECT_NE(rtf.find("\\clcbpat6"), std::string::npos) << rtf;
    EXPECT_EQ(CountOf(rtf, "\\clcbpat"), 1u) << rtf;
}

// The cell edges as written, row by row.
std::vector<std::vector<long long>> CellEdges(const std::string& rtf) {
    std::vector<std::vector<long long>> rows;
    size_t at = 0;
    while ((at = rtf.find("\\trowd", at)) != std::string::npos) {
        // A row's edges lie between its "\trowd" and the next one. For the last row the end is
        // npos, the largest size_t, so the comparison in the loop still holds. Rows of nested
        // tables would be listed as rows of their own.
        const size_t end = rtf.find("\\trowd", at + 1);
        rows.emplace_back();
        for (size_t x = rtf.find("\\cellx", at); x != std::string::npos && x < end; x = rtf.find("\\cellx", x + 1))
            rows.back().push_back(std::stoll(rtf.substr(x + 6)));
        at += 6;
    }
    return rows;
}

TEST(TableRtfOutput, MergedCells) {
    Doc doc(400);
    TDVTableItemInfo* t = AddTable(*doc.data, 3, 3);
    Fill(*t);
    // (0,0) over two columns; (0,2) over two rows.
    t->GetCell(0, 0)->ColSpan = 2;
    // A span is set on the main cell and the slots it covers are then emptied by taking their
    // cells out. Both halves are needed for a consistent grid, which GridFault confirms by
    // returning an empty string.
    t->Rows().GetItem(0)->TakeCell(1);
    t->GetCell(0, 2)->RowSpan = 2;
    t->GetCell(0, 2)->Color = kGreen;
    t->GetCell(0, 2)->VAlign = TDVCellVAlign::dvcBottom;
    t->Rows().GetItem(1)->TakeCell(2);
    EXPECT_EQ(tabletest::GridFault(t->Rows()), "");
    t->Layout(400, true, nullptr, t->FormattingInfo());
    const std::string rtf = WriteTable(*t, *doc.data);

    const auto edges = CellEdges(rtf);
    ASSERT_EQ(edges.size(), 3u);
    // Covered slots count differently in the two directions. A merge across columns gives one wide
    // cell with a single edge, so the first row has two. A merge down the rows keeps a cell in
    // each row, so the second has three.
    ASSERT_EQ(edges[0].size(), 2u);
    ASSERT_EQ(edges[1].size(), 3u);
    // The merged cell ends where the second column of the row below ends.
    EXPECT_EQ(edges[0][0], edges[1][1]);
    EXPECT_EQ(edges[0][1], edges[1][2]);
    EXPECT_EQ(edges[1], edges[2]);
    EXPECT_LT(edges[1][0], edges[1][1]);
    EXPECT_LT(edges[1][1], edges[1][2]);

    // The first row: one set of cell words for the merged cell, "\clvmgf" on
    // the tall one; the second: the covered slot repeats the main cell's
    // shading and alignment and has an empty body.
    const size_t row1 = rtf.find("\\trowd", rtf.find("\\trowd") + 1);
    const std::string first = rtf.substr(0, row1), second = rtf.substr(row1, rtf.find("\\trowd", row1 + 1) - row1);
    EXPECT_EQ(CountOf(first, "\\docviewcbw"), 2u) << first;
    EXPECT_EQ(CountOf(first, "\\clvmgf"), 1u) << first;
    EXPECT_EQ(CountOf(first, "\\cell}"), 2u) << first;
    EXPECT_NE(second.find("\\clvmrg"), std::string::npos) << second;
    // Only the two real cells of this row write their best width; the covered slot repeats the
    // look of the main cell but not its sizes. It still needs a cell end, hence three of those
    // below.
    EXPECT_EQ(CountOf(second, "\\docviewcbw"), 2u) << second;
    EXPECT_EQ(CountOf(second, "\\clvertalb"), 1u) << second;
    EXPECT_NE(second.find("{\\cell}}"), std::string::npos) << second;
    EXPECT_EQ(CountOf(second, "\\cell}"), 3u) << second;
}

TEST(TableRtfOutput, MergedRectangles) {
    struct TCase {
        const char* name;
        int rows, cols;
        int mainRow, mainCol, rowSpan, colSpan;
        // Each row crossed by the rectangle loses colSpan - 1 edges: in the 3 x 3 table with a 2 x
        // 2 block, rows 1 and 2 have 3 - 1 = 2. One row opens the vertical merge and the other
        // rowSpan - 1 continue it, so the cell over five rows gives 1 and 4, however many columns
        // it spans.
        std::vector<size_t> edgesPerRow;
        size_t vmergeFirst, vmergeRest;
    };
    const std::vector<TCase> cases = {
        {"tall cell over five rows", 5, 2, 0, 1, 5, 1, {2, 2, 2, 2, 2}, 1, 4},
        {"two by two in three by three", 3, 3, 1, 1, 2, 2, {3, 2, 2}, 1, 1},
        {"whole table", 2, 2, 0, 0, 2, 2, {1, 1}, 1, 1},
    };
    for (const TCase& k : cases) {
        SCOPED_TRACE(k.name);
        Doc doc(400);
        TDVTableItemInfo* t = AddTable(*doc.data, k.rows, k.cols);
        // Filled before merging, so the covered cells have text too. Taking them out must remove
        // it, and the continued slots must not repeat the main cell's text.
        Fill(*t);
        TDVTableCellData* main = t->GetCell(k.mainRow, k.mainCol);
        main->RowSpan = k.rowSpan;
        main->ColSpan = k.colSpan;
        for (int r = k.mainRow; r < k.mainRow + k.rowSpan; ++r)
            for (int c = k.mainCol; c < k.mainCol + k.colSpan; ++c)
                if (r != k.mainRow || c != k.mainCol) t->Rows().GetItem(r)->TakeCell(c);
        EXPECT_EQ(tabletest::GridFault(t->Rows()), "");
        const std::string rtf = WriteTable(*t, *doc.data);
        const auto edges = CellEdges(rtf);
        ASSERT_EQ(edges.size(), static_cast<size_t>(k.rows));
        for (size_t r = 0; r < edges.size(); ++r) EXPECT_EQ(edges[r].size(), k.edgesPerRow[r]) << r;
        EXPECT_EQ(CountOf(rtf, "\\clvmgf"), k.vmergeFirst);
        EXPECT_EQ(CountOf(rtf, "\\clvmrg"), k.vmergeRest);
        // The merged cell's text once.
        const std::string text = "r" + std::to_string(k.mainRow) + "c" + std::to_string(k.mainCol);
        EXPECT_EQ(CountOf(rtf, text), 1u);
    }
}

TEST(TableRtfOutput, NestedTableUsesTheNestedRowForm) {
    Doc doc(400);
    TDVTableItemInfo* outer = AddTable(*doc.data, 1, 2);
    Fill(*outer);
    TDVTableCellData* cell = outer->GetCell(0, 1);
    // A cell is itself a holder of items, so a table is added to it in the same way as to a
    // document, and it is passed as the holder when the inner table is written alone.
    TDVTableItemInfo* inner = AddTable(*cell, 2, 2);
    Fill(*inner);
    EXPECT_EQ(tabletest::GridFault(inner->Rows()), "");

    // The inner table on its own at level 1.
    const std::string rtf = WriteTable(*inner, *cell, 1);
    EXPECT_EQ(CountOf(rtf, "{\\*\\nesttableprops\\trowd"), 2u) << rtf;
    // Every word of the table is at level 2; afterwards the cell around it
    // goes on at level 1.
    EXPECT_EQ(CountOf(rtf, "\\itap2"), CountOf(rtf, "\\itap") - 1);
    const std::string back = "\\pard\\intbl\\itap1";
    EXPECT_EQ(rtf.compare(rtf.size() - back.size(), back.size(), back), 0) << rtf;
    EXPECT_EQ(CountOf(rtf, "\\nestcell}"), 4u) << rtf;
    EXPECT_EQ(CountOf(rtf, "\\nestrow}{\\nonesttables\\par}"), 2u) << rtf;
    // The last row says so, nested too: a table right after it in the
    // same cell is a table of its own.
    EXPECT_EQ(CountOf(rtf, "\\lastrow"), 1u);
    EXPECT_EQ(rtf.find("\\cell}"), std::string::npos);
    EXPECT_EQ(rtf.find("\\row}"), std::string::npos);
    // The cells' text comes before the row words, not inside their group.
    const size_t text = rtf.find("r0c0"), props = rtf.find("\\nesttableprops");
    EXPECT_LT(text, props);
    EXPECT_NE(rtf.find("\\itap2\\intbl"), std::string::npos) << rtf;

    // The whole document: the outer row in the plain form, its cells'
    // paragraphs at level 1 and the inner ones at level 2.
    const std::string all = WriteDocument(*doc.data);
    // One last row for the outer table and one for the inner. The outer table has a single row, so
    // the plain row end comes once and the nested form twice.
    EXPECT_EQ(CountOf(all, "\\lastrow"), 2u);
    EXPECT_EQ(CountOf(all, "\\row}"), 1u);
    EXPECT_EQ(CountOf(all, "\\nestrow}"), 2u);
    EXPECT_NE(all.find("\\itap1\\intbl"), std::string::npos);
    EXPECT_NE(all.find("\\itap2\\intbl"), std::string::npos);
}

TEST(TableRtfOutput, LayoutRedoneWhenItNoLongerFitsTheGrid) {
    // Never laid out.
    {
        Doc doc(400);
        TDVTableItemInfo* t = AddTable(*doc.data, 1, 3);
        Fill(*t);
        // Written without any call to Layout. The edges must still be positive and increasing, so
        // the writer cannot rely on the caller having laid the table out.
        const auto edges = CellEdges(WriteTable(*t, *doc.data));
        ASSERT_EQ(edges.size(), 1u);
        ASSERT_EQ(edges[0].size(), 3u);
        EXPECT_GT(edges[0][0], 0);
        EXPECT_LT(edges[0][0], edges[0][1]);
        EXPECT_LT(edges[0][1], edges[0][2]);
    }
    // Laid out with two columns, then a third column added to every row.
    {
        Doc doc(400);
        TDVTableItemInfo* t = AddTable(*doc.data, 2, 2);
        Fill(*t);
        t->Layout(400, true, nullptr, t->FormattingInfo());
        // Makes sure that the layout really holds two widths before the grid grows to three
        // columns; otherwise the test would not reach the state it is about.
        ASSERT_EQ(t->FormattingInfo().ColWidths.Count(), 2);
        for (int r = 0; r < 2; ++r) t->Rows().GetItem(r)->AddCell()->AddStyledText("new", 0, -1);
        ASSERT_EQ(t->ColCount(), 3);
        EXPECT_EQ(tabletest::GridFault(t->Rows()), "");
        const auto edges = CellEdges(WriteTable(*t, *doc.data));
        ASSERT_EQ(edges.size(), 2u);
        for (const auto& row : edges) {
            ASSERT_EQ(row.size(), 3u);
            EXPECT_LT(row[0], row[1]);
            EXPECT_LT(row[1], row[2]);
        }
    }
}

TEST(TableRtfOutput, WrittenDocumentReadsBack) {
    Doc doc(400);
    doc.Text("before");
    TDVTableItemInfo* outer = AddTable(*doc.data, 2, 3);
    Fill(*outer);
    outer->BorderWidth = 1;
    outer->CellBorderWidth = 1;
    outer->BorderStyle = TDVTableBorderStyle::dvtbColor;
    outer->GetCell(0, 0)->ColSpan = 2;
    outer->Rows().GetItem(0)->TakeCell(1);
    TDVTableItemInfo* inner = AddTable(*outer->GetCell(1, 2), 2, 2);
    Fill(*inner);
    TDVTableItemInfo* innermost = AddTable(*inner->GetCell(0, 0), 1, 1);
    Fill(*innermost);
    EXPECT_EQ(tabletest::GridFault(outer->Rows()), "");
    doc.Text("after");

    const std::string rtf = WriteDocument(*doc.data);
    const TTableEvents read = ReadBack(rtf);
    EXPECT_EQ(read.code, rtf_err_OK) << rtf;
    // Levels count from 1 for the outer table. Its 2 x 3 grid has one slot covered by the merge
    // across columns, which has no cell end of its own, so five cells end there; the tables inside
    // give 2 * 2 = 4 and 1.
    EXPECT_EQ(read.Count(dvf_tbl_RowEnd, 1), 2u) << rtf;
    EXPECT_EQ(read.Count(dvf_tbl_RowEnd, 2), 2u) << rtf;
    EXPECT_EQ(read.Count(dvf_tbl_RowEnd, 3), 1u) << rtf;
    EXPECT_EQ(read.Count(dvf_tbl_CellEnd, 1), 5u) << rtf;
    EXPECT_EQ(read.Count(dvf_tbl_CellEnd, 2), 4u) << rtf;
    EXPECT_EQ(read.Count(dvf_tbl_CellEnd, 3), 1u) << rtf;
}

// The grids of a document, nested ones after their holder: each slot '.'
// when covered, else its spans when above 1 and the cell's text.
void AppendGrids(TCustomDVData& d, std::string& out) {
    for (int i = 0; i < d.ItemListCount(); ++i) {
        // Items that are not tables are passed over, so text around the tables does not affect the
        // comparison.
        auto* t = dynamic_cast<TDVTableItemInfo*>(d.GetItem(i));
        if (t == nullptr) continue;
        out += std::to_string(t->RowCount()) + "x" + std::to_string(t->ColCount()) + ":";
        const std::string fault = tabletest::GridFault(t->Rows());
        // The fault becomes part of the text, so a broken grid after reading back fails the
        // comparison as well.
        if (!fault.empty()) out += " FAULT " + fault;
        // The cells are kept until the line of this table is finished, so that the grids nested in
        // them follow it instead of breaking into it.
        std::vector<TDVTableCellData*> cells;
        for (int r = 0; r < t->RowCount(); ++r)
            for (int c = 0; c < t->ColCount(); ++c) {
                out += c == 0 ? (r == 0 ? " " : " | ") : ",";
                TDVTableCellData* cell = t->GetCell(r, c);
                if (cell == nullptr) {
                    out += ".";
                    continue;
                }
                if (cell->RowSpan > 1 || cell->ColSpan > 1)
                    out += "[" + std::to_string(cell->RowSpan) + "x" + std::to_string(cell->ColSpan) + "]";
                // Only items with a style number of 0 or more add text; nested tables come through
                // the recursion below.
                for (int k = 0; k < cell->ItemListCount(); ++k)
                    if (cell->GetItem(k)->StyleNo >= 0) out += cell->GetItemRawText(k);
                cells.push_back(cell);
            }
        out += "\n";
        for (TDVTableCellData* cell : cells) AppendGrids(*cell, out);
    }
}

std::string Grids(TCustomDVData& d) {
    std::string out;
    AppendGrids(d, out);
    return out;
}

// Every table we write, read back by our own import, has the grid it had:
// the same size, the same merged rectangles, the same text in each cell.
// RTF has no columns of their own, only each row's cell edges: columns that
// no row divides (a merge across the whole table) come back as one column.
TEST(TableRtfOutput, WrittenTablesReadBackToTheSameGrid) {
    RegisterTableItemType();
    struct TCase {
        const char* name;
        std::function<void(Doc&)> build;
        // Empty means that the grid must come back unchanged.
        std::string collapsed = {};  // the grids read back when columns collapse
    };
    const std::vector<TCase> cases = {
        {"plain 3 x 4",
         [](Doc& d) { Fill(*AddTable(*d.data, 3, 4)); }},
        {"horizontal and vertical merges",
         [](Doc& d) {
             // Every column boundary is still divided by some row: the first by row 1, the second
             // and third by row 0. That is why these merges come back without any column
             // collapsing.
             TDVTableItemInfo* t = AddTable(*d.data, 4, 4);
             Merge(*t, 0, 0, 1, 2);
             Merge(*t, 1, 0, 2, 1);
             Merge(*t, 3, 1, 1, 3);
             Merge(*t, 0, 3, 3, 1);
             Fill(*t);
         }},
        {"3 x 3 block in 4 x 4",
         [](Doc& d) {
             TDVTableItemInfo* t = AddTable(*d.data, 4, 4);
             Merge(*t, 0, 0, 3, 3);
             Fill(*t);
         }},
        {"2 x 2 block in the middle",
         [](Doc& d) {
             TDVTableItemInfo* t = AddTable(*d.data, 3, 3);
             Merge(*t, 1, 1, 2, 2);
             Fill(*t);
         }},
        {"one row merged whole",
         [](Doc& d) {
             // The only row has a single edge after the merge, so it reads back as 1 x 1, and with
             // spans of 1 there is no bracket before the text.
             TDVTableItemInfo* t = AddTable(*d.data, 1, 2);
             Merge(*t, 0, 0, 1, 2);
             Fill(*t);
         },
         "1x1: r0c0\n"},
        {"three nesting levels with a merge inside",
         [](Doc& d) {
             TDVTableItemInfo* outer = AddTable(*d.data, 2, 2);
             Fill(*outer);
             TDVTableItemInfo* middle = AddTable(*outer->GetCell(1, 0), 2, 2);
             Merge(*middle, 0, 0, 2, 1);
             Fill(*middle);
             // The merged pair covers the second and third columns of a one-row table, so no row
             // divides them and 1 x 3 comes back as 1 x 2. The tall cell of the middle table keeps
             // its span, since merges down the rows are marked in each row.
             TDVTableItemInfo* inner = AddTable(*middle->GetCell(1, 1), 1, 3);
             Merge(*inner, 0, 1, 1, 2);
             Fill(*inner);
         },
         "2x2: r0c0,r0c1 | r1c0,r1c1\n2x2: [2x1]r0c0,r0c1 | .,r1c1\n1x2: r0c0,r0c1\n"},
        {"percent widths and two tables",
         [](Doc& d) {
             // Only the grids and texts are compared, so this shows that percentage widths do not
             // disturb the cell edges from which the columns are rebuilt.
             TDVTableItemInfo* t = AddTable(*d.data, 2, 2);
             t->BestWidth = -60;
             t->GetCell(0, 0)->BestWidth = -25;
             Fill(*t);
             d.Text("between");
             Fill(*AddTable(*d.data, 1, 3));
         }},
    };
    for (const TCase& k : cases) {
        SCOPED_TRACE(k.name);
        Doc doc(400);
        doc.Text("before");
        k.build(doc);
        doc.Text("after");
        const std::string before = Grids(*doc.data);
        // Stops on a badly built table, which would otherwise be blamed on the writer or the
        // reader.
        ASSERT_EQ(before.find("FAULT"), std::string::npos) << before;
        const std::string rtf = WriteDocument(*doc.data);

        Doc back(400);
        TDVRTFReaderProperties props;
        platform::TMemoryStream ms(std::vector<uint8_t>(rtf.begin(), rtf.end()));
        ASSERT_EQ(props.ReadFromStream(ms, back.data.get()), rtf_err_OK) << rtf;
        EXPECT_EQ(Grids(*back.data), k.collapsed.empty() ? before : k.collapsed) << rtf;
    }
}

}  // namespace
