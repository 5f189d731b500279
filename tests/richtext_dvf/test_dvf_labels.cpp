// Labels and sequence items: numbering by name, number texts and formats,
// their records, RTF fields, HTML and plain text.
#include <gtest/gtest.h>

#include <climits>

#include "DvfTestDocs.h"
#include "richtext/model/DVRTF.h"
#include "richtext/model/DVSeqItem.h"

using namespace dvftest;

namespace {

// Builds small documents of sequence items and labels, then compares the numbers and texts they
// show, and the bytes they write, with expected ones. The helpers hand an item to the document and
// return a plain pointer, through which a test watches the number change as neighbours come and
// go. Later tests carry the same items through RTF, HTML and saved records, and measure and paint
// labels on a bitmap. The document refers to the fixture's style sheet, so the sheet is set up
// before anything is added.
class Seq : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterStandardItemTypes();
        SetUpSheet(style);
        doc.Style = &style;
    }
    // The start number counts when reset is true. Without reset the item goes on from the one
    // before it of the same name, whatever startFrom holds.
    TDVSeqItemInfo* Insert(int index, std::string name, TDVSeqType type = TDVSeqType::dvseqDecimal,
                           bool reset = false, int32_t startFrom = 0) {
        auto s = std::make_unique<TDVSeqItemInfo>(&doc, std::move(name), type, 0, startFrom, reset);
        s->ParaNo = 0;
        // The pointer is taken before the move gives the item to the document. It stays good until
        // that item is deleted, so a test must not read it after deleting the item.
        TDVSeqItemInfo* raw = s.get();
        doc.InsertItemAt(index, "", std::move(s));
        return raw;
    }
    TDVSeqItemInfo* Append(std::string name, TDVSeqType type = TDVSeqType::dvseqDecimal, bool reset = false,
                           int32_t startFrom = 0) {
        return Insert(doc.ItemListCount(), std::move(name), type, reset, startFrom);
    }
    // Declared before doc, so it is destroyed after it; doc holds a bare pointer to the sheet.
    TDVStyle style;
    TDvfDoc doc;
};

}  // namespace

// Five items share one counter in spite of their letter case, while "Table" between them counts
// alone and starts at 1.
TEST_F(Seq, NamesFoldCaseAndResetsRestart) {
    TDVSeqItemInfo* a = Append("Fig");
    TDVSeqItemInfo* b = Append("fig");
    TDVSeqItemInfo* other = Append("Table");
    TDVSeqItemInfo* c = Append("FIG");
    // The reset takes 10 though three items of the name come before it, and the next one goes on
    // with 11.
    TDVSeqItemInfo* d = Append("fig", TDVSeqType::dvseqDecimal, true, 10);
    TDVSeqItemInfo* e = Append("Fig");
    EXPECT_EQ(a->Text, "1");
    EXPECT_EQ(b->Text, "2");
    EXPECT_EQ(c->Text, "3");
    EXPECT_EQ(d->Text, "10");
    EXPECT_EQ(e->Text, "11");
    EXPECT_EQ(other->Text, "1");
    // Inserted before the others, a new one takes 1 and moves them up.
    TDVSeqItemInfo* first = Insert(0, "fIG");
    EXPECT_EQ(first->Text, "1");
    EXPECT_EQ(a->Text, "2");
    // Four now come up to and including c: the new one, a, b and c itself.
    EXPECT_EQ(c->Text, "4");
    EXPECT_EQ(d->Text, "10") << "a reset keeps its number";
    // Deleting the first numbers the rest again.
    doc.DeleteItems(0, 1);
    // The pointer named first died with its item, so the survivors alone are read here.
    EXPECT_EQ(a->Text, "1");
    EXPECT_EQ(c->Text, "3");
    // In Latin-1 the two last bytes are the small and the capital form of one accented letter, so
    // a locale-aware comparison would call the names equal.
    EXPECT_FALSE(SameSeqName("caf\xE9", "CAF\xC9")) << "only ASCII letters fold";
    EXPECT_TRUE(SameSeqName("caf\xE9", "CAF\xE9"));
}

// GetSeqList(false) looks without creating, so the null after the deletion means the list itself
// was dropped, not merely emptied.
TEST_F(Seq, EmptiedListGoesAway) {
    Append("x");
    ASSERT_NE(doc.GetSeqList(false), nullptr);
    doc.DeleteItems(0, 1);
    EXPECT_EQ(doc.GetSeqList(false), nullptr);
}

TEST_F(Seq, NumberTextsAndFormats) {
    // An empty name is replaced by a default one. The items in this test stay on the stack and
    // never enter the document, as GetNumberText works from the type, the format string and the
    // number passed in.
    TDVSeqItemInfo unnamed(&doc, "", TDVSeqType::dvseqDecimal, 0, 0, false);
    EXPECT_EQ(unnamed.SeqName, "tdocview");
    // Letters run on past z: 28 is 26 + 2, so "a" is followed by "b". In a format, the first %s
    // takes the number and a second one gives nothing, so 5 in "%s %s" is "5 " with its blank
    // kept. Other conversions such as %d or %n come out as written, and "%9:s" yields an empty
    // text.
    struct Case { TDVSeqType type; const char* format; int32_t n; const char* text; } cases[] = {
        {TDVSeqType::dvseqDecimal, "", 42, "42"},
        {TDVSeqType::dvseqUpperRoman, "", 4, "IV"},
        {TDVSeqType::dvseqLowerRoman, "", 4, "iv"},
        {TDVSeqType::dvseqUpperRoman, "(%s)", 4, "(IV)"},
        {TDVSeqType::dvseqLowerAlpha, "", 28, "ab"},
        {TDVSeqType::dvseqUpperAlpha, "", 3, "C"},
        {TDVSeqType::dvseqDecimal, "%d%n%x%p", 5, "%d%n%x%p"},
        {TDVSeqType::dvseqDecimal, "%9:s", 5, ""},
        {TDVSeqType::dvseqDecimal, "%s %s", 5, "5 "},
    };
    for (const Case& c : cases) {
        TDVSeqItemInfo s(&doc, "n", c.type, 0, 0, false);
        s.FormatString = c.format;
        EXPECT_EQ(s.GetNumberText(c.n), c.text) << c.format << " " << c.n;
    }
    // Written out in thousands, this number would need two million letters M, so the text has to
    // be bounded.
    TDVSeqItemInfo roman(&doc, "n", TDVSeqType::dvseqUpperRoman, 0, 0, false);
    EXPECT_LT(roman.GetNumberText(2000000000).size(), 16u) << "a huge number stays a short text";
}

TEST_F(Seq, CountersSaturate) {
    // Starting at the largest value leaves the next item no room: its counter stays at INT32_MAX,
    // where adding one would be signed overflow.
    TDVSeqItemInfo* a = Append("n", TDVSeqType::dvseqDecimal, true, INT32_MAX);
    TDVSeqItemInfo* b = Append("n");
    EXPECT_EQ(a->Counter, INT32_MAX);
    EXPECT_EQ(b->Counter, INT32_MAX);
}

TEST_F(Seq, RtfFieldWithBlanksIsReadBack) {
    // Lower-case letters restarted at 3 make the visible result "c", and the restart must appear
    // in the field as its \r switch.
    Append("My Fig", TDVSeqType::dvseqLowerAlpha, true, 3);
    TFixedSeed seed;
    const std::string rtf = RTFOf(doc);
    // The name is quoted because it holds a blank. A backslash inside the field instruction is
    // itself doubled in RTF, and C++ doubles it once more, hence four in the literal for one
    // switch.
    EXPECT_NE(rtf.find("{\\field{\\*\\fldinst {SEQ \"My Fig\" \\\\* alphabetic \\\\r 3 \\\\* MERGEFORMAT }}"
                       "{\\fldrslt {c}}}"),
              std::string::npos)
        << rtf;
    // The type starts at -1 so that a handler that never ran can't pass for one that reported a
    // real type.
    struct Seen { std::string name; int type = -1; bool reset = false; int startFrom = 0; } seen;
    TDVRTFReader reader;
    // The handler runs inside ReadFromStream and writes to seen by reference, so seen must outlive
    // the read.
    reader.OnNewSeq = [&](TDVRTFReader&, TDVRTFPosition, const std::string& name, TDVRTFSeqType type, bool reset,
                          int startFrom) {
        seen.name = name;
        seen.type = type;
        seen.reset = reset;
        seen.startFrom = startFrom;
    };
    platform::TMemoryStream ms(std::vector<uint8_t>(rtf.begin(), rtf.end()));
    ASSERT_EQ(static_cast<int>(reader.ReadFromStream(ms)), 0);
    EXPECT_EQ(seen.name, "My Fig");
    EXPECT_EQ(seen.type, rtf_seqLowerAlpha);
    EXPECT_TRUE(seen.reset);
    EXPECT_EQ(seen.startFrom, 3);
}

TEST_F(Seq, LabelOutputs) {
    // The text mixes the characters HTML has to escape with those RTF has to escape, so that one
    // label shows that neither writer touches the other's.
    auto label = std::make_unique<TDVLabelItemInfo>(&doc, "a<b> {x}", 1);
    // The document owns the label after AddItem; this pointer serves the direct calls to its
    // writers.
    TDVLabelItemInfo* raw = label.get();
    raw->ParaNo = 0;
    doc.AddItem("", std::move(label));
    std::string text;
    raw->GetPlainText(text, &doc, 0, 80, false);
    EXPECT_EQ(text, "a<b> {x}");
    platform::TMemoryStream html;
    TDVHTMLSaveInfo info;
    raw->WriteHTML(html, &doc, 0, "", info);
    // Angle brackets become entities and the braces stay, the reverse of the RTF below.
    EXPECT_EQ(html.AsString(), "a&lt;b&gt; {x}");
    platform::TMemoryStream rtf;
    TDVRTFSaveInfo rinfo;
    raw->WriteRTF(rtf, &doc, 0, "", rinfo);
    EXPECT_EQ(rtf.AsString(), "a<b> \\{x\\}");
}

// Records of labels and sequences through a save and a load, with names
// and texts that hold line ends, and a label whose style name no style has.
TEST_F(Seq, RecordsRoundTrip) {
    // The first pass writes style references as numbers, the second as names; both must read back
    // to the same items.
    for (uint16_t names : {uint16_t{0}, uint16_t{dvfoUseStyleNames}}) {
        TDvfDoc src;
        src.Style = &style;
        src.DVFOptions = names;
        auto label = std::make_unique<TDVLabelItemInfo>(&src, "label\r\ntext", 1);
        label->ParaNo = 0;
        label->MinWidth = 100;
        label->Alignment = 2;
        label->ProtectTextStyleNo = true;
        src.AddItem("label name", std::move(label));
        for (const char* n : {"Fig", "Table\r\nX", "fig"}) {
            // The start number 7 comes without a reset, so it is stored but does not affect the
            // count: "Fig" is 1 and "fig" is 2.
            auto s = std::make_unique<TDVSeqItemInfo>(&src, n, TDVSeqType::dvseqUpperRoman, 1, 7, false);
            s->ParaNo = 0;
            s->FormatString = "[%s]";
            src.InsertItemAt(src.ItemListCount(), "seq", std::move(s));
        }
        const std::string bytes = SaveDVF(src);
        TDvfDoc back;
        back.Style = &style;
        back.DVFOptions = names;
        ASSERT_TRUE(LoadDVF(back, bytes));
        ExpectSameItems(src, back);
        auto* l = dynamic_cast<TDVLabelItemInfo*>(back.GetItem(0));
        ASSERT_NE(l, nullptr);
        EXPECT_EQ(l->Text, "label\r\ntext");
        EXPECT_EQ(l->MinWidth, 100);
        EXPECT_EQ(l->Alignment, 2);
        EXPECT_TRUE(l->ProtectTextStyleNo);
        // Index 3 is "fig", after the label, "Fig" and "Table"; as second of its name it shows II
        // inside the brackets of its format.
        auto* s = dynamic_cast<TDVSeqItemInfo*>(back.GetItem(3));
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->Text, "[II]") << "numbered after the load";
        EXPECT_EQ(dynamic_cast<TDVSeqItemInfo*>(back.GetItem(2))->SeqName, "Table\r\nX");
        EXPECT_EQ(SaveDVF(back), bytes);
    }
    // A label's style name that no style has is out of range.
    TDvfDoc d;
    d.Style = &style;
    // The record announces six lines and has them: text, style name, two numbers, the protection
    // word and the item name. The style name is thus the sole reason to refuse it.
    EXPECT_FALSE(LoadDVF(d, "-8 1 3\r\n-200 6 0 0 0 0 \r\ntext\r\n\"Nobody\"\r\n0\r\n0\r\nno-protect\r\nname\r\n"));
    d.DVFOptions = dvfoConvUnknownStylesToZero;
    // The same bytes load once unknown names may become style 0, and the earlier refusal leaves d
    // usable.
    ASSERT_TRUE(LoadDVF(d, "-8 1 3\r\n-200 6 0 0 0 0 \r\ntext\r\n\"Nobody\"\r\n0\r\n0\r\nno-protect\r\nname\r\n"));
    EXPECT_EQ(d.GetItem(0)->GetAssociatedTextStyleNo(), 0);
}

// Inserting a stream with sequence items numbers them among the document's.
TEST_F(Seq, InsertedSequenceItemsNumberOnce) {
    Append("fig");
    Append("fig");
    TDvfDoc src;
    src.Style = &style;
    for (int i = 0; i < 2; ++i) {
        // In src these two are numbered 1 and 2, which must not survive the insertion.
        auto s = std::make_unique<TDVSeqItemInfo>(&src, "FIG", TDVSeqType::dvseqDecimal, 0, 0, false);
        s->ParaNo = 0;
        src.AddItem("", std::move(s));
    }
    // Index 1 puts them between the two existing items, so the old second item must move from 2 to
    // 4.
    ASSERT_TRUE(InsertDVF(doc, SaveDVF(src), 1));
    std::vector<std::string> texts;
    for (int i = 0; i < doc.ItemListCount(); ++i) texts.push_back(dynamic_cast<TDVSeqItemInfo*>(doc.GetItem(i))->Text);
    EXPECT_EQ(texts, (std::vector<std::string>{"1", "2", "3", "4"}));
    // Four items, four entries: an item entered in the list twice would show here even if the
    // texts looked right.
    EXPECT_EQ(doc.GetSeqList(false)->Count(), 4);
}

// Measuring: a label is at least MinWidth wide and as high as its text
// style's font; a longer text widens it. Painting places the text by
// Alignment inside the measured width.
TEST_F(Seq, LabelMeasuresAndPaintsByAlignment) {
    // Finds the leftmost and rightmost columns with a pixel that is not white. One such pixel
    // settles a column, hence the break, and both stay -1 on a blank bitmap.
    auto inkColumns = [](platform::TBitmap& bmp, int& first, int& last) {
        first = last = -1;
        for (int x = 0; x < 200; ++x)
            for (int y = 0; y < 40; ++y)
                if (bmp.Canvas().Pixels(x, y) != platform::clWhite) {
                    if (first < 0) first = x;
                    last = x;
                    break;
                }
    };
    // The bitmap lends its canvas for measuring; nothing is painted on it, so its size doesn't
    // matter.
    platform::TBitmap probe(10, 10);
    TDVLabelItemInfo wide(&doc, std::string(40, 'W'), 0);
    wide.SetMinWidth(100);
    int descent = 0, height = 0;
    wide.AdjustToDocWidth(probe.Canvas(), style, 500, nullptr, nullptr, false, false, descent, height);
    EXPECT_GT(wide.MeasuredWidth, 100);
    // The canvas is asked after AdjustToDocWidth, so the comparison uses the font that call left
    // in it.
    EXPECT_EQ(wide.MeasuredWidth, probe.Canvas().TextExtentAnsi(wide.Text).cx);

    struct TCase {
        uint8_t alignment;
        const char* name;
    };
    for (const TCase c : {TCase{0, "left"}, TCase{1, "right"}, TCase{2, "centre"}}) {
        SCOPED_TRACE(c.name);
        TDVLabelItemInfo label(&doc, "ii", 0);
        label.SetMinWidth(100);
        label.Alignment = c.alignment;
        platform::TBitmap bmp(200, 40);
        // The background is filled first because inkColumns takes anything that is not white for
        // text.
        bmp.Canvas().Brush().Color = platform::clWhite;
        bmp.Canvas().FillRect(platform::Bounds(0, 0, 200, 40));
        label.AdjustToDocWidth(bmp.Canvas(), style, 500, nullptr, nullptr, false, false, descent, height);
        EXPECT_EQ(label.MeasuredWidth, 100);
        EXPECT_EQ(label.GetMinWidth(nullptr, nullptr, &doc), 100);
        EXPECT_GT(height, 0);
        EXPECT_GT(descent, 0);
        EXPECT_LT(descent, height);
        const int textWidth = bmp.Canvas().TextExtentAnsi("ii").cx;
        // A narrow text keeps the three positions apart. If it were 10 wide, its box would start
        // at 0, 90 or 45 within the 100.
        ASSERT_LT(textWidth, 40);
        label.Paint(0, 0, bmp.Canvas(), 0, style, nullptr);
        int first = 0, last = 0;
        inkColumns(bmp, first, last);
        ASSERT_GE(first, 0) << "nothing painted";
        // The ink lies inside the text's own box, which Alignment places.
        const int box = c.alignment == 0 ? 0 : c.alignment == 1 ? 100 - textWidth : (100 - textWidth) / 2;
        // One pixel of slack is left on the left, as a glyph's ink may reach slightly outside its
        // box.
        EXPECT_GE(first, box - 1);
        EXPECT_LE(last, box + textWidth);
        EXPECT_LT(last, 100);
    }
}
