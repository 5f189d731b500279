// The table's record in the document stream: writing, reading back to the
// same bytes, copied selections, and hostile blocks that must fail the load
// without leaving an impossible grid.
#include <cstring>

#include "GridCheck.h"
#include "TableTestSupport.h"

#include "platform/rtl/PropStream.h"
#include "richtext/model/DVFMisc.h"
#include "richtext/model/DVItemGraphic.h"
#include "richtext/model/DVNote.h"

using namespace tabletest;

namespace {

// Builds small tables, writes them to the document stream in text and binary form, reads them back
// and compares bytes, grids and attributes. Whole documents go through SaveDoc and LoadDoc; a
// single table record is split by Lines and fed line by line to a fresh table by ReadRecord.
// Malformed input is put together with Seq and RawBlock and read by ReadBlock, and GridFault
// judges the grid after good and refused reads alike. The document defined here swaps its data for
// OptionsData before any item is added, since the binary flag must stay set between calls.
struct StreamDoc : Doc {
    StreamDoc() {
        data = std::make_unique<OptionsData>(&style);
        data->AreaWidth = 80;
        data->AreaHeight = 400;
    }
};

// Sets or clears the binary flag alone and keeps the other option bits. The flag stays on the
// document after the call. A failed write is recorded as a test failure, and the bytes written so
// far are still returned.
std::string SaveDoc(TCustomDVData& data, bool binary) {
    data.SetDVFOptions(binary ? static_cast<uint16_t>(data.GetDVFOptions() | dvfoSaveBinary)
                              : static_cast<uint16_t>(data.GetDVFOptions() & ~dvfoSaveBinary));
    platform::TMemoryStream ms;
    EXPECT_TRUE(data.WriteDVF(ms, dvfsWhole, platform::clNone, nullptr, nullptr));
    return ms.AsString();
}

// Answers false when the stream is refused. The document's options are not touched here, so a
// binary stream read into a new StreamDoc, whose options are 0, has to be recognised from its own
// contents.
bool LoadDoc(TCustomDVData& data, const std::string& bytes) {
    platform::TMemoryStream ms(std::vector<uint8_t>(bytes.begin(), bytes.end()));
    return data.LoadDVF(ms, nullptr, nullptr, nullptr);
}

// Every table of the document, nested ones too, keeps a sound grid.
void ExpectSoundGrids(TCustomDVData& data) {
    for (int i = 0; i < data.ItemListCount(); ++i)
        if (auto* t = dynamic_cast<TDVTableItemInfo*>(data.GetItem(i))) {
            EXPECT_EQ(GridFault(t->Rows()), "");
            // GetCell gives null for a slot covered by a span, so such slots are skipped. A cell
            // is itself a document, which lets the same check go down through nested tables.
            for (int r = 0; r < t->RowCount(); ++r)
                for (int c = 0; c < t->ColCount(); ++c)
                    if (TDVTableCellData* cell = t->GetCell(r, c)) ExpectSoundGrids(*cell);
        }
}

TDVTableItemInfo* FirstTable(TCustomDVData& data) {
    for (int i = 0; i < data.ItemListCount(); ++i)
        if (auto* t = dynamic_cast<TDVTableItemInfo*>(data.GetItem(i))) return t;
    return nullptr;
}

// Appends the text after what the cell already holds. A new cell starts with one item, so there
// the text becomes item 1, not item 0.
void Fill(TDVTableItemInfo& t) {
    for (int r = 0; r < t.RowCount(); ++r)
        for (int c = 0; c < t.ColCount(); ++c)
            if (TDVTableCellData* cell = t.GetCell(r, c))
                cell->AddTextItem("r" + std::to_string(r) + "c" + std::to_string(c), 0, TDVTag{}, 0);
}

platform::TBitmap Picture() {
    platform::TBitmap b(4, 3);
    b.Canvas().Brush().Style = platform::TBrushStyle::bsSolid;
    b.Canvas().Brush().Color = platform::clRed;
    b.Canvas().FillRect(platform::TRect(0, 0, 4, 3));
    return b;
}

// The document fixtures stored and read back.
using Builder = void (*)(Doc&);

// A 4 x 3 grid with spans over rows 0-1, columns 0-1 and over rows 2-3, columns 1-2, which leaves
// 6 of the 12 slots with a cell. Fill comes after Merge, because Merge takes the covered cells out
// and their text would go with them.
void BuildMerged(Doc& doc) {
    TDVTableItemInfo* t = AddTable(*doc.data, 4, 3);
    Merge(*t, 0, 0, 2, 2);
    Merge(*t, 2, 1, 2, 2);
    Fill(*t);
    t->GetCell(0, 2)->Color = platform::clYellow;
    t->GetCell(0, 2)->VisibleBorders.SetValues(true, false, true, false);
    t->GetCell(0, 2)->SetHint("a hint");
    t->GetCell(2, 0)->VAlign = TDVCellVAlign::dvcBottom;
    t->CellBorderWidth = 2;
    t->SetCellPadding(4);
}

// Each table is filled before the next is put into one of its cells, so a cell that holds a nested
// table has text ahead of it.
void BuildNested(Doc& doc) {
    TDVTableItemInfo* outer = AddTable(*doc.data, 2, 2);
    Fill(*outer);
    TDVTableItemInfo* middle = AddTable(*outer->GetCell(1, 1), 2, 1);
    Fill(*middle);
    TDVTableItemInfo* inner = AddTable(*middle->GetCell(0, 0), 1, 2);
    Merge(*inner, 0, 0, 1, 2);
    Fill(*inner);
}

// Related settings get different values, such as paddings 3 and 5 or cell widths -30 and -70, so
// that two values swapped in the stream would show.
void BuildWidthsPictureRows(Doc& doc) {
    TDVTableItemInfo* t = AddTable(*doc.data, 3, 2);
    Fill(*t);
    t->BestWidth = -80;
    t->GetCell(0, 0)->BestWidth = -30;
    t->GetCell(0, 1)->BestWidth = -70;
    t->CellHPadding = 3;
    t->CellVPadding = 5;
    const platform::TBitmap pic = Picture();
    t->SetBackgroundImage(&pic);
    t->SetBackgroundStyle(TBackgroundStyle::bsTiled);
    t->BackgroundImageFileName = "back.bmp";
    t->GetCell(1, 0)->SetBackgroundImage(&pic);
    t->Rows().GetItem(1)->VAlign = TDVCellVAlign::dvcMiddle;
    t->Rows().GetItem(2)->VAlign = TDVCellVAlign::dvcBottom;
    t->Rows().GetItem(2)->PageBreakBefore = true;
}

void BuildEmpty(Doc& doc) {
    // The table is made with one cell and then emptied, which gives a record whose grid has no
    // rows and must still load.
    TDVTableItemInfo* t = AddTable(*doc.data, 1, 1);
    t->Rows().Clear();
}

TEST(TableDVF, WrittenTablesReadBackToTheSameBytes) {
    // Tests that load whole documents register the table type first, as the reader has to create
    // the item itself. Tests that read a single record construct the table and do without this.
    RegisterTableItemType();
    struct Case {
        const char* name;
        Builder build;
    };
    const Case cases[] = {{"merges", BuildMerged},
                          {"three nesting levels", BuildNested},
                          {"widths, picture, rows", BuildWidthsPictureRows},
                          {"no rows", BuildEmpty}};
    for (const Case& c : cases)
        for (const bool binary : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.name << (binary ? " binary" : " text"));
            StreamDoc first;
            c.build(first);
            const std::string bytes = SaveDoc(*first.data, binary);
            StreamDoc second;
            ASSERT_TRUE(LoadDoc(*second.data, bytes));
            ExpectSoundGrids(*second.data);
            // This catches whatever is lost or changed on reading, because the second save would
            // then differ. It cannot notice a property that is not written at all; the next test
            // checks values for that.
            EXPECT_EQ(SaveDoc(*second.data, binary), bytes);
        }
}

TEST(TableDVF, ReadBackKeepsGridAttributesAndExtraProperty) {
    RegisterTableItemType();
    StreamDoc first;
    BuildWidthsPictureRows(first);
    // Both fixtures go into one document: the first table has the widths, picture and row
    // settings, and the last item is the merged table.
    BuildMerged(first);
    StreamDoc second;
    ASSERT_TRUE(LoadDoc(*second.data, SaveDoc(*first.data, false)));
    TDVTableItemInfo* t = FirstTable(*second.data);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->BestWidth, -80);
    EXPECT_EQ(t->GetCell(0, 1)->BestWidth, -70);
    EXPECT_EQ(t->CellHPadding, 3);
    EXPECT_EQ(t->CellVPadding, 5);
    EXPECT_EQ(t->BackgroundImageFileName, "back.bmp");
    std::string name;
    // The file name can also be read as string attribute 3, and both ways must agree after
    // loading.
    EXPECT_TRUE(t->ReadStrAttribute(3, name));
    EXPECT_EQ(name, "back.bmp");
    ASSERT_NE(t->GetBackgroundImage(), nullptr);
    EXPECT_EQ(t->GetBackgroundImage()->Width(), 4);
    EXPECT_EQ(t->GetBackgroundStyle(), TBackgroundStyle::bsTiled);
    EXPECT_NE(t->GetCell(1, 0)->GetBackgroundImage(), nullptr);
    EXPECT_EQ(t->Rows().GetItem(0)->VAlign, TDVCellVAlign::dvcTop);
    EXPECT_EQ(t->Rows().GetItem(1)->VAlign, TDVCellVAlign::dvcMiddle);
    EXPECT_EQ(t->Rows().GetItem(2)->VAlign, TDVCellVAlign::dvcBottom);
    EXPECT_FALSE(t->Rows().GetItem(1)->PageBreakBefore);
    EXPECT_TRUE(t->Rows().GetItem(2)->PageBreakBefore);
    EXPECT_EQ(t->GetCell(2, 1)->GetItemRawText(1), "r2c1");

    TDVTableItemInfo* merged = dynamic_cast<TDVTableItemInfo*>(second.data->GetItem(second.data->ItemListCount() - 1));
    ASSERT_NE(merged, nullptr);
    EXPECT_EQ(merged->GetCell(0, 0)->RowSpan, 2);
    EXPECT_EQ(merged->GetCell(0, 0)->ColSpan, 2);
    EXPECT_EQ(merged->GetCell(0, 1), nullptr);
    EXPECT_EQ(merged->GetCell(0, 2)->GetHint(), "a hint");
    EXPECT_EQ(merged->GetCell(0, 2)->Color, platform::clYellow);
    EXPECT_TRUE(merged->GetCell(0, 2)->VisibleBorders.IsEqualToValues(true, false, true, false));
    EXPECT_EQ(merged->GetCell(2, 0)->VAlign, TDVCellVAlign::dvcBottom);
    EXPECT_EQ(merged->GetCellPadding(), 4);
}

// --- One record on its own ---

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    size_t start = 0;
    // Text after the last line break is dropped, so "a\r\nb\r\nc" gives "a" and "b". A record
    // therefore yields its block only if that line is ended too.
    for (size_t at; (at = text.find("\r\n", start)) != std::string::npos; start = at + 2)
        out.push_back(text.substr(start, at - start));
    return out;
}

// The block is the last line of a text record, in hex. The list must not be empty, as back() needs
// an element.
std::string BlockOf(const std::vector<std::string>& lines) {
    std::string bytes;
    EXPECT_TRUE(HexToString(lines.back(), bytes));
    return bytes;
}

// Reads a text-form record's block into a fresh table.
std::unique_ptr<TDVTableItemInfo> ReadRecord(Doc& doc, const std::vector<std::string>& lines) {
    auto t = std::make_unique<TDVTableItemInfo>(doc.data.get());
    // 0 chooses the text form, the same number that stands fifth in the record's header; ReadBlock
    // passes 2 for raw bytes.
    t->BeginDVFRead(0);
    const int n = static_cast<int>(lines.size()) - 1;
    for (int i = 0; i < n; ++i)
        if (!t->ReadDVFLine(lines[i + 1], doc.data.get(), i, n)) return nullptr;
    return t;
}

TEST(TableDVF, RecordHeaderAndOptionalRowProperties) {
    StreamDoc doc;
    TDVTableItemInfo* t = AddTable(*doc.data, 2, 2);
    Merge(*t, 0, 0, 1, 2);
    for (const bool binary : {false, true}) {
        doc.data->SetDVFOptions(binary ? dvfoSaveBinary : 0);
        platform::TMemoryStream ms;
        t->WriteDVFRecord(ms, doc.data.get(), 0, 0, "", false);
        const std::string text = ms.AsString();
        // rfind with position 0 can match only at the start, so this is a prefix check. The second
        // number is how many lines follow the header, here 3; the fifth is 2 for binary and 0 for
        // text.
        EXPECT_EQ(text.rfind(binary ? "-60 3 0 0 2 " : "-60 3 0 0 0 ", 0), 0u) << text.substr(0, 20);
        // Only the text form is split into lines, since the raw bytes of a binary block may
        // themselves contain a line break.
        if (!binary) {
            const std::vector<std::string> lines = Lines(text);
            ASSERT_EQ(lines.size(), 4u);
            EXPECT_EQ(lines[2], "1");
            const std::string block = BlockOf(lines);
            // Row properties are left out of the block while no row has been given a value of its
            // own.
            EXPECT_EQ(block.find("RowVAlign"), std::string::npos);
            EXPECT_EQ(block.find("RowPageBreakBefore"), std::string::npos);
            auto back = ReadRecord(doc, lines);
            ASSERT_NE(back, nullptr);
            EXPECT_EQ(GridFault(back->Rows()), "");
            EXPECT_EQ(back->GetCell(0, 0)->ColSpan, 2);
            EXPECT_EQ(back->GetCell(0, 1), nullptr);
            EXPECT_NE(back->GetCell(1, 1), nullptr);
        }
    }
    // The file name adds a line, so the header's count goes from 3 to 4 and the record from 4
    // lines to 5, with the new line at the place where "1" stood. The page break on a single row
    // brings in RowPageBreakBefore, while RowVAlign stays out.
    t->BackgroundImageFileName = "x.png";
    t->Rows().GetItem(1)->PageBreakBefore = true;
    doc.data->SetDVFOptions(0);
    platform::TMemoryStream ms;
    t->WriteDVFRecord(ms, doc.data.get(), 0, 0, "", false);
    const std::vector<std::string> lines = Lines(ms.AsString());
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0].rfind("-60 4 ", 0), 0u);
    EXPECT_EQ(lines[2], "filename=x.png");
    EXPECT_NE(BlockOf(lines).find("RowPageBreakBefore"), std::string::npos);
    EXPECT_EQ(BlockOf(lines).find("RowVAlign"), std::string::npos);
}

TEST(TableDVF, SelectedCellsWriteTheRectangleWithSpansCut) {
    struct Case {
        int row, col, rows, cols;
        int expectRows, expectCols;
        int topLeftRowSpan, topLeftColSpan;
    };
    // The merged cell covers rows 0-1 and columns 0-1. The second range meets it at slot (1, 1)
    // alone, which leaves spans of 1 and 1. The third takes columns 1-2, so the cell keeps both
    // rows but one column: 2 and 1.
    const Case cases[] = {
        {2, 2, 1, 1, 1, 1, 1, 1},  // the lower-right cell alone
        {1, 1, 2, 2, 2, 2, 1, 1},  // starts inside the 2 x 2 span
        {0, 1, 3, 2, 3, 2, 2, 1},  // cuts the span's left column away
        {0, 0, 3, 3, 3, 3, 2, 2},  // everything
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.row << "," << c.col << " " << c.rows << "x" << c.cols);
        StreamDoc doc;
        TDVTableItemInfo* t = AddTable(*doc.data, 3, 3);
        Merge(*t, 0, 0, 2, 2);
        Fill(*t);
        platform::TMemoryStream ms;
        t->WriteDVFCellRange(ms, doc.data.get(), 0, "", c.row, c.col, c.rows, c.cols, false);
        auto back = ReadRecord(doc, Lines(ms.AsString()));
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(GridFault(back->Rows()), "");
        EXPECT_EQ(back->RowCount(), c.expectRows);
        EXPECT_EQ(back->ColCount(), c.expectCols);
        EXPECT_EQ(back->GetCell(0, 0)->RowSpan, c.topLeftRowSpan);
        EXPECT_EQ(back->GetCell(0, 0)->ColSpan, c.topLeftColSpan);
    }
}

// The item's own form for a copied selection writes the selected rectangle,
// whichever corner the selection was started from, and nothing without one.
TEST(TableDVF, SelectedCellsFormFollowsTheCellSelection) {
    StreamDoc doc;
    TDVTableItemInfo* t = AddTable(*doc.data, 3, 3);
    Merge(*t, 0, 0, 2, 2);
    Fill(*t);
    platform::TMemoryStream none;
    // Without a selection the call answers false and must not write a single byte, header
    // included.
    EXPECT_FALSE(t->WriteDVFSelectedCells(none, doc.data.get(), 0));
    EXPECT_EQ(none.Size(), 0);

    struct Case {
        int row, col, rowOffs, colOffs;
        int top, left, rows, cols;
    };
    // Offsets count from the starting cell, so 0 still selects one row or column. From (2, 2) by
    // -1, -1 the selection is rows 1-2 and columns 1-2; from row 0 by 9 it is cut to the 3 rows
    // there are.
    const Case cases[] = {
        {2, 2, 0, 0, 2, 2, 1, 1},    // one cell
        {2, 2, -1, -1, 1, 1, 2, 2},  // dragged up and left, into the merge
        {0, 0, 9, 9, 0, 0, 3, 3},    // beyond the grid: cut to it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.row << "," << c.col << " by " << c.rowOffs << "," << c.colOffs);
        t->SelectCells(c.row, c.col, c.rowOffs, c.colOffs);
        platform::TMemoryStream selected, range;
        ASSERT_TRUE(t->WriteDVFSelectedCells(selected, doc.data.get(), 0));
        t->WriteDVFCellRange(range, doc.data.get(), 0, "", c.top, c.left, c.rows, c.cols, false);
        // Equal bytes mean that the selection decides nothing but the rectangle, so the span
        // cutting tested above holds for this form too.
        EXPECT_EQ(selected.AsString(), range.AsString());
        auto back = ReadRecord(doc, Lines(selected.AsString()));
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(GridFault(back->Rows()), "");
        EXPECT_EQ(back->RowCount(), c.rows);
        EXPECT_EQ(back->ColCount(), c.cols);
    }
    // Deselecting must bring back the answer for no selection rather than write the last rectangle
    // again.
    t->DeselectCells();
    platform::TMemoryStream after;
    EXPECT_FALSE(t->WriteDVFSelectedCells(after, doc.data.get(), 0));
}

// --- Hostile blocks ---

// The tagged sequence of the cell list, built by hand.
struct Seq {
    std::string s;
    // Writes tag 1 and then the value as 8 bytes, lowest first. The cast to unsigned turns a
    // negative value into its bit pattern, so -1 becomes eight 0xFF bytes.
    Seq& Int(int64_t v) {
        s.push_back(1);
        for (int i = 0; i < 8; ++i) s.push_back(static_cast<char>((static_cast<uint64_t>(v) >> (8 * i)) & 0xFF));
        return *this;
    }
    Seq& Start() { s.push_back(2); return *this; }
    Seq& End() { s.push_back(3); return *this; }
    // A cell with its spans and no properties.
    Seq& Cell(int64_t colSpan, int64_t rowSpan) {
        // The column span goes first, the other way round from Merge. Cell(1, 2) is one column
        // wide and two rows high.
        Int(colSpan).Int(rowSpan);
        s.push_back(4);
        // The cell's block is 5 bytes long; its zero is added by hand because a string built from
        // a literal stops before the terminator. The length goes ahead as 4 bytes, lowest first,
        // so only the first of them is non-zero.
        const std::string empty = std::string("QPS1") + '\0';
        for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>(i == 0 ? empty.size() : 0));
        s += empty;
        return *this;
    }
};

// A block with the given defined properties on the table block and on "T".
class RawBlock : public platform::TPropObject {
public:
    // Pairs of property name and raw value. They are written just as given, which lets a test
    // store any bytes under a name the table reads.
    std::vector<std::pair<std::string, std::string>> Own, OfT;
    const platform::TPropClass& PropClass() const override {
        // The class description is built once and shared by all RawBlock objects, so the getter
        // for "T" takes the object as an argument. It gives null for a block that has no inner
        // one.
        static const platform::TPropClassOf<RawBlock> cls = [] {
            platform::TPropClassOf<RawBlock> c("TDVTableSW");
            c.Object("T", [](RawBlock& o) -> platform::TPropObject* { return o.inner_.get(); });
            return c;
        }();
        return cls;
    }
    // The reading side does nothing, as these blocks are only written. The value is captured by
    // copy, so the writer does not depend on the loop's variables.
    void DefineProperties(platform::TPropDefiner& d) override {
        for (const auto& property : Own) {
            const std::string value = property.second;
            d.DefineBinary(property.first, [value] { return value; }, [](const std::string&) {});
        }
    }
    std::string Write() {
        // The inner block has to exist before WritePropStream runs, because the getter for "T"
        // hands out inner_ as it stands then.
        if (!OfT.empty()) {
            inner_ = std::make_unique<RawBlock>();
            inner_->Own = OfT;
        }
        platform::TMemoryStream ms;
        platform::WritePropStream(ms, *this);
        return ms.AsString();
    }

private:
    std::unique_ptr<RawBlock> inner_;
};

bool ReadBlock(Doc& doc, const std::string& block, std::unique_ptr<TDVTableItemInfo>& out) {
    // The table is made before anything can fail, so a caller can examine it after a refused read
    // as well.
    out = std::make_unique<TDVTableItemInfo>(doc.data.get());
    out->BeginDVFRead(2);
    // These are the three lines that follow the header of a record without a file name. The block
    // comes last, as raw bytes, and a line that is refused stops the chain.
    return out->ReadDVFLine("", doc.data.get(), 0, 3) && out->ReadDVFLine("1", doc.data.get(), 1, 3) &&
           out->ReadDVFLine(block, doc.data.get(), 2, 3);
}

TEST(TableDVF, HostileCellListsFailTheLoadAndLeaveNoGrid) {
    struct Case {
        const char* name;
        std::string cells;
        bool reads;
    };
    // The largest signed 32-bit value: it fits an int, so converting it reveals nothing wrong,
    // while its square no longer fits 32 bits.
    const int64_t big = (int64_t{1} << 31) - 1;
    // Cells take the free slots row by row. In "slot covered twice" the cell (1, 2) at row 0,
    // column 1 reaches down into row 1, and the cell (2, 1) at row 1, column 0 needs that same
    // slot. A span over the edge is cut instead: 9 columns in a grid of 2 become 2. In the
    // overflow case, twice 6003387363726722307 is more than 2^63 - 1, and 1024 x 1024 asks for
    // 1048576 slots.
    const Case cases[] = {
        {"2 x 2 sound", Seq().Int(2).Int(2).Start().Cell(1, 1).Cell(1, 1).Cell(1, 1).Cell(1, 1).End().s, true},
        {"no rows", Seq().Int(0).s, true},
        {"spans past the grid are cut", Seq().Int(2).Int(2).Start().Cell(9, 1).Cell(1, 1).Cell(1, 1).End().s, true},
        {"negative rows", Seq().Int(-1).Int(2).Start().End().s, false},
        {"negative columns", Seq().Int(2).Int(-2).Start().End().s, false},
        {"rows and columns at 2^31 - 1", Seq().Int(big).Int(big).Start().Cell(1, 1).End().s, false},
        {"columns whose product with the rows overflows",
         Seq().Int(2).Int(int64_t{6003387363726722307}).Start().Cell(1, 1).End().s, false},
        {"cells past the bound", Seq().Int(1024).Int(1024).Start().Cell(1, 1).End().s, false},
        {"column span 0", Seq().Int(1).Int(2).Start().Cell(0, 1).Cell(1, 1).End().s, false},
        {"row span below 0", Seq().Int(1).Int(1).Start().Cell(1, -3).End().s, false},
        {"list too short", Seq().Int(2).Int(2).Start().Cell(1, 1).Cell(1, 1).Cell(1, 1).End().s, false},
        {"list too long", Seq().Int(1).Int(1).Start().Cell(1, 1).Cell(1, 1).End().s, false},
        {"slot covered twice", Seq().Int(2).Int(2).Start().Cell(1, 1).Cell(1, 2).Cell(2, 1).End().s, false},
        {"rectangle cuts a merge",
         Seq().Int(3).Int(3).Start().Cell(1, 1).Cell(1, 2).Cell(1, 1).Cell(2, 1).Cell(1, 1).End().s, false},
        {"truncated integer", Seq().Int(2).s.substr(0, 5), false},
        {"no list end", Seq().Int(1).Int(1).Start().Cell(1, 1).s, false},
        {"cell block longer than the bytes", Seq().Int(1).Int(1).Start().Int(1).Int(1).s + "\x04\xff\xff\xff\x7f", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StreamDoc doc;
        RawBlock raw;
        raw.Own = {{"C", c.cells}};
        std::unique_ptr<TDVTableItemInfo> t;
        EXPECT_EQ(ReadBlock(doc, raw.Write(), t), c.reads);
        // The grid is examined after a refused read too: it must have no rows, not those cells
        // that came before the bad one.
        EXPECT_EQ(GridFault(t->Rows()), "");
        if (!c.reads) {
            EXPECT_EQ(t->RowCount(), 0);
        }
    }
}

TEST(TableDVF, HostileRowListsAndPictures) {
    const std::string cells = Seq().Int(2).Int(1).Start().Cell(1, 1).Cell(1, 1).End().s;
    // Four values for two rows: 2 puts row 0 at the bottom, 7 is no alignment, so row 1 stays at
    // the top, and 1 and 3 have no row to go to.
    const std::string rowAligns = Seq().Start().Int(2).Int(7).Int(1).Int(3).End().s;
    // The first two values belong to rows 0 and 1; the third lies past the last row.
    const std::string breaks = Seq().Start().Int(0).Int(1).Int(1).End().s;
    {
        SCOPED_TRACE("values past the last row and alignments out of range are ignored");
        StreamDoc doc;
        RawBlock raw;
        raw.Own = {{"C", cells}, {"RowVAlign", rowAligns}, {"RowPageBreakBefore", breaks}};
        std::unique_ptr<TDVTableItemInfo> t;
        ASSERT_TRUE(ReadBlock(doc, raw.Write(), t));
        EXPECT_EQ(t->Rows().GetItem(0)->VAlign, TDVCellVAlign::dvcBottom);
        EXPECT_EQ(t->Rows().GetItem(1)->VAlign, TDVCellVAlign::dvcTop);
        EXPECT_TRUE(t->Rows().GetItem(1)->PageBreakBefore);
    }
    std::string good;
    {
        const platform::TBitmap pic = Picture();
        // A stored picture is a 4-byte length, lowest byte first, then a class name of that
        // length, then the picture's data. The explicit size 4 keeps the zero bytes, which would
        // otherwise end the string.
        good = std::string("\x07\0\0\0", 4) + "TBitmap" + GraphicToString(pic);
    }
    struct Case {
        const char* name;
        std::string picture;
        bool reads;
    };
    // The cell list is sound in all cases, so the picture alone decides. The third case claims
    // 0x0FFFFFFF bytes of name where 7 follow; the last has 2 of the 4 length bytes.
    const Case cases[] = {
        {"registered class", good, true},
        {"unknown class", std::string("\x05\0\0\0", 4) + "TNope" + "data", false},
        {"name longer than the bytes", std::string("\xff\xff\xff\x0f", 4) + "TBitmap", false},
        {"length cut", std::string("\x07\0", 2), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StreamDoc doc;
        RawBlock raw;
        raw.Own = {{"C", cells}};
        raw.OfT = {{"BackgroundImg", c.picture}};
        std::unique_ptr<TDVTableItemInfo> t;
        EXPECT_EQ(ReadBlock(doc, raw.Write(), t), c.reads);
        // A refused picture must not leave an image behind in the table.
        EXPECT_EQ(t->GetBackgroundImage() != nullptr, c.reads);
    }
}

TEST(TableDVF, TextBlocksMustBeWholeHex) {
    StreamDoc doc;
    // An odd number of digits, no hex digit at all, and a wrong character after eight good digits:
    // a valid beginning is not enough.
    for (const char* hex : {"5150533", "ZZ", "51505331G0"}) {
        SCOPED_TRACE(hex);
        auto t = std::make_unique<TDVTableItemInfo>(doc.data.get());
        t->BeginDVFRead(0);
        // The text goes in directly as number 2 of 3, the place of the block, without the two
        // lines before it.
        EXPECT_FALSE(t->ReadDVFLine(hex, doc.data.get(), 2, 3));
        EXPECT_EQ(GridFault(t->Rows()), "");
    }
}

TEST(TableDVF, NestingPastTheBoundFailsTheLoad) {
    RegisterTableItemType();
    // Text records keep the nested cells' documents binary, so that a deep
    // table does not double in size at every level.
    for (const bool binary : {false, true})
        for (const int levels : {kDVTableMaxNesting, kDVTableMaxNesting + 1}) {
            SCOPED_TRACE(testing::Message() << levels << (binary ? " binary" : " text"));
            StreamDoc first;
            TCustomDVData* into = first.data.get();
            // Each turn puts a 1 x 1 table into the cell of the one before, so the loop ends with
            // into at the innermost cell.
            for (int i = 0; i < levels; ++i) into = AddTable(*into, 1, 1)->GetCell(0, 0);
            into->AddTextItem("deepest", 0, TDVTag{}, 0);
            const std::string bytes = SaveDoc(*first.data, binary);
            // Doubling at each level would soon pass this limit: a single byte doubled 18 times is
            // already 262144.
            EXPECT_LT(bytes.size(), 200000u);
            StreamDoc second;
            // A depth equal to the bound loads and one more does not. SaveDoc must manage both
            // depths, so the refusal comes from reading alone, and the grids are checked even
            // then.
            EXPECT_EQ(LoadDoc(*second.data, bytes), levels <= kDVTableMaxNesting);
            ExpectSoundGrids(*second.data);
            if (levels <= kDVTableMaxNesting) {
                EXPECT_EQ(SaveDoc(*second.data, binary), bytes);
            }
        }
}

// The deepest table the import makes holds a note in its cell: the stream
// reads it back, so the bound on nested documents leaves room for the note
// below 64 tables.
TEST(TableDVF, NoteBelowTheDeepestTableReadsBack) {
    RegisterStandardItemTypes();
    RegisterTableItemType();
    for (const bool binary : {false, true}) {
        SCOPED_TRACE(binary ? "binary" : "text");
        StreamDoc first;
        TCustomDVData* into = first.data.get();
        for (int i = 0; i < kDVTableMaxNesting; ++i) into = AddTable(*into, 1, 1)->GetCell(0, 0);
        into->AddTextItem("deepest", 0, TDVTag{}, 0);
        auto note = std::make_unique<TDVFootnoteItemInfo>(into, 0, 0, false);
        note->ParaNo = 0;
        note->SetContinuesPara(true);
        // The note has a document of its own, one level below the innermost cell. Its text goes in
        // before the insertion, because note is null once it has been moved.
        note->Document->AddTextItem("the note", 0, {}, 0);
        into->InsertItemAt(into->ItemListCount(), "", std::move(note));
        const std::string bytes = SaveDoc(*first.data, binary);
        StreamDoc second;
        // The tables already stand at the bound, so this succeeds only if the note's document is
        // not refused as one level too many.
        ASSERT_TRUE(LoadDoc(*second.data, bytes));
        ExpectSoundGrids(*second.data);
        EXPECT_EQ(SaveDoc(*second.data, binary), bytes);
    }
}

}  // namespace
