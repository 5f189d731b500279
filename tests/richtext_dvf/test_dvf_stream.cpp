// The DVF document stream: records and their framing, versions, style
// sections, round trips of every item kind, and hostile streams that must
// leave the document and its style sheet exactly as they were.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "DvfTestDocs.h"
#include "platform/rtl/FileIO.h"
#include "richtext/model/DVBack.h"
#include "richtext/model/DVLabelItem.h"
#include "richtext/model/DVRTF.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"

using namespace dvftest;

namespace {

// Saves documents to the stream form and reads them back, comparing bytes, items, style sheets and
// RTF. A typical test builds a source document, saves it, loads or inserts the bytes into a second
// one with the same options, and saves that again: equal bytes show that reading lost nothing and
// writing is stable. Hand-written streams cover older versions, odd option bits and damage, and
// there a refused read must leave the target as it was. Later tests use document subclasses to
// watch the calls a read makes on its target.
class Dvf : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterStandardItemTypes();
        SetUpSheet(style);
        doc.Style = &style;
        doc.StateFlags = dvstMainDocument;
    }
    std::vector<std::string> Lines(const std::string& bytes) {
        std::vector<std::string> r;
        size_t at = 0;
        while (at < bytes.size()) {
            const size_t end = bytes.find("\r\n", at);
            if (end == std::string::npos) {
                r.push_back(bytes.substr(at));
                break;
            }
            r.push_back(bytes.substr(at, end - at));
            at = end + 2;
        }
        return r;
    }
    TDVStyle style;
    TDvfDoc doc;
};

}  // namespace

TEST_F(Dvf, EmptyDocumentWritesNothing) {
    doc.DVFOptions = dvfoSaveTextStyles | dvfoSaveParaStyles | dvfoSaveBack | dvfoSaveDocProperties;
    // All the sections and a colour are asked for, yet a document without items gives not even the
    // version line.
    EXPECT_EQ(SaveDVF(doc, platform::clRed), "");
}

TEST_F(Dvf, ParagraphsOfOneStyleShareOneRecord) {
    doc.AddTextItem("one", 0, {}, 0);
    doc.AddTextItem("two", 0, {}, 0);
    doc.AddTextItem("three", 0, {}, 0);
    // The first line carries the version, 1.3. The next gives the text style, the number of lines
    // and the paragraph style, then options, mode and tag, so three like paragraphs need one
    // header with the count 3.
    EXPECT_EQ(SaveDVF(doc), "-8 1 3\r\n0 3 0 0 0 0\r\none\r\ntwo\r\nthree\r\n");
}

TEST_F(Dvf, CheckpointStartsItsOwnRecord) {
    doc.AddTextItem("one", 0, {}, 0);
    doc.AddCheckpoint("here", true, {});
    doc.AddTextItem("two", 0, {}, 0);
    // The checkpoint comes before "two", so the run of like paragraphs is broken there and a
    // second header with the count 1 follows. The 1 after the tag is the true passed to
    // AddCheckpoint.
    EXPECT_EQ(SaveDVF(doc), "-8 1 3\r\n0 1 0 0 0 0\r\none\r\n-2 1 0 0 0 0 1 0\r\nhere\r\n0 1 0 0 0 0\r\ntwo\r\n");
}

TEST_F(Dvf, UnicodeLinesByMode) {
    doc.AddTextItem(Wide(u"\u00e9t\u00e9"), 2, {}, 0);
    // Option 8 marks the line as Unicode and mode 3 as hex. The first letter, 0x00E9, is written
    // low byte first as E900.
    EXPECT_EQ(SaveDVF(doc), "-8 1 3\r\n2 1 0 8 3 0\r\nE9007400E900\r\n");
    doc.DVFOptions = dvfoSaveBinary;
    // In binary form the raw 16-bit text is closed by U+2029, bytes 29 20, in place of a line end.
    // The length is explicit as the data has null bytes: 8 for the version line, 13 for the
    // header, 6 of text and 2 for the end.
    EXPECT_EQ(SaveDVF(doc), std::string("-8 1 3\r\n2 1 0 8 0 0\r\n\xE9\x00t\x00\xE9\x00\x29\x20", 29));
}

// Text that would break the framing goes in a record of its own as Unicode
// hex; the hint and the names of pictures are escaped.
TEST_F(Dvf, LineEndsAndParagraphSeparatorsKeepTheFraming) {
    for (uint16_t mode : {uint16_t{0}, uint16_t{dvfoSaveBinary}}) {
        SCOPED_TRACE(mode);
        TDvfDoc src;
        src.Style = &style;
        src.DVFOptions = mode | dvfoSavePicturesBody;
        // U+2029 is the very mark that ends a raw Unicode line, so written as it is it would cut
        // the text short on reading.
        src.AddTextItem(Wide(u"a\u2029b"), 2, {}, 0);
        // Line ends of all three kinds occur here. Left in a text line, they would be counted as
        // further lines of the record.
        src.AddTextItem("x\r\ny\nz\rw", 0, {}, 0);
        src.GetItem(1)->Hint = "h\r\nint";
        src.AddPicture("pic\r\nname", std::make_unique<platform::TBitmap>(2, 2), 0, 0);
        src.AddTextItem("last", 0, {}, 0);
        const std::string bytes = SaveDVF(src);
        TDvfDoc back;
        back.Style = &style;
        back.DVFOptions = src.DVFOptions;
        ASSERT_TRUE(LoadDVF(back, bytes));
        ExpectSameItems(src, back);
        EXPECT_EQ(SaveDVF(back), bytes);
    }
}

// Streams of other versions: before 1.2 there is no options field and tags
// are never quoted; from 1.2 on (also 2.0) the options are read.
TEST_F(Dvf, Versions) {
    // The version decides about quotes as well. Under 1.1 "q is a plain word with its quote kept;
    // under 1.2 a quoted tag with a blank is refused, because the word ends at the blank and
    // leaves a rest; under 2.0 the same field is one tag.
    struct Case { const char* stream; bool tagsArePChars; bool ok; uint8_t options; const char* tag; } cases[] = {
        {"0 1 0 0 5\r\nold\r\n", false, true, 0, ""},
        {"-8 1 1\r\n0 1 0 0 \"q\r\nold\r\n", true, true, 0, "\"q"},
        {"-8 1 2\r\n0 1 0 2 0 0\r\nnew\r\n", false, true, 2, ""},
        {"-8 2 0\r\n0 1 0 2 0 \"a b\"\r\nnew\r\n", true, true, 2, "a b"},
        {"-8 1 2\r\n0 1 0 2 0 \"a b\"\r\nnew\r\n", true, false, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stream);
        TDvfDoc d;
        d.Style = &style;
        d.Options = c.tagsArePChars ? dvoTagsArePChars : 0;
        ASSERT_EQ(LoadDVF(d, c.stream), c.ok);
        if (!c.ok) continue;
        ASSERT_EQ(d.ItemListCount(), 1);
        // The continuation bit is masked out, as it depends on the item's place in the document
        // and not on the field alone.
        EXPECT_EQ(d.GetItem(0)->ItemOptions & ~dvioSameAsPrev, c.options);
        if (c.tagsArePChars) {
            EXPECT_EQ(d.GetItem(0)->Tag.AsString(), c.tag);
        }
    }
}

TEST_F(Dvf, CheckpointAtTheEndStaysPending) {
    ASSERT_TRUE(LoadDVF(doc, "-8 1 3\r\n0 1 0 0 0 0\r\ntext\r\n-2 1 0 0 0 0 1 1\r\nlater\r\n"));
    // No item followed the checkpoint in the stream, so the document holds it aside, though it
    // already counts. The next text added takes it over.
    ASSERT_NE(doc.NotAddedCP(), nullptr);
    EXPECT_EQ(doc.NotAddedCP()->Name, "later");
    EXPECT_EQ(doc.CPCount(), 1);
    doc.AddTextItem("next", 0, {}, 0);
    ASSERT_NE(doc.ItemCheckpoint(1), nullptr);
    EXPECT_EQ(doc.ItemCheckpoint(1)->Name, "later");
}

TEST_F(Dvf, MarkerAtTheEndGetsAnEmptyTextItem) {
    doc.AddTextItem("before", 0, {}, 0);
    ASSERT_TRUE(InsertDVF(doc, "-8 1 3\r\n-11 0 0 0 0 0 0 0 1 0\r\n", 1));
    ASSERT_EQ(doc.ItemListCount(), 3);
    EXPECT_EQ(doc.GetItem(1)->StyleNo, dvsListMarker);
    // The text item in style 0 is made by the read; the stream holds nothing but the marker. It
    // continues the marker's paragraph, so no extra paragraph appears.
    EXPECT_EQ(doc.GetItem(2)->StyleNo, 0);
    EXPECT_TRUE(doc.GetItem(2)->GetContinuesPara());
    EXPECT_EQ(doc.GetItemRawText(2), "");
    ASSERT_NE(doc.GetMarkerList(false), nullptr);
    EXPECT_EQ(doc.GetMarkerList(false)->Count(), 1);
}

// Options are masked to the stored bits, and an item that has nothing to
// continue starts a paragraph whatever its bits say.
TEST_F(Dvf, OptionsAreMaskedAndFirstItemsStartParagraphs) {
    // 247 sets all the low eight bits but 8, the Unicode bit, which would change how the line has
    // to be read. Paragraph -1 together with bit 1 asks to continue a paragraph, and neither item
    // has one to continue.
    ASSERT_TRUE(LoadDVF(doc, "-8 1 3\r\n0 1 -1 247 0 0\r\na\r\n-1 0 -1 1 0 0\r\n0 1 -1 1 0 0\r\nb\r\n"));
    ASSERT_EQ(doc.ItemListCount(), 3);
    EXPECT_TRUE(doc.StartsParagraph(0));
    EXPECT_EQ(doc.GetItem(0)->ItemOptions & ~kDVItemOptionsStored, 0);
    EXPECT_TRUE(doc.StartsParagraph(2)) << "an item after a break starts a paragraph";
}

// An item with a paragraph number of its own does not continue the
// paragraph before it, even when its options say so; what is written then
// reads back the same (a sequence item and a text item alike).
TEST_F(Dvf, OwnParagraphNumberOverridesContinuation) {
    // Options 5 are bit 1, continue the paragraph, and bit 4. With a paragraph number of 0 in the
    // same header, bit 1 has to go and bit 4 has to stay.
    for (const char* second : {"0 1 0 5 0 0\r\nb\r\n", "-202 10 0 5 0 0\r\nFig\r\n4\r\n1\r\n7\r\n\"Heading\"\r\n0\r\n0\r\n"
                                                         "protect\r\nname\r\n(%s)\r\n"}) {
        TDvfDoc d;
        d.Style = &style;
        d.StateFlags = dvstMainDocument;
        ASSERT_TRUE(LoadDVF(d, std::string("-8 1 3\r\n0 1 0 0 0 0\r\na\r\n") + second)) << second;
        ASSERT_EQ(d.ItemListCount(), 2);
        EXPECT_EQ(d.GetItem(1)->ItemOptions & (dvioSameAsPrev | dvioBR), dvioBR) << second;
        // The comparison is between the first and the second save, not with the input, since the
        // input's contradictory options are not written again.
        const std::string once = SaveDVF(d);
        TDvfDoc again;
        again.Style = &style;
        again.StateFlags = dvstMainDocument;
        ASSERT_TRUE(LoadDVF(again, once));
        EXPECT_EQ(SaveDVF(again), once) << second;
    }
}

// Paragraphs whose tags differ only in kind (an empty text tag, the number
// 0) are written alike, so they share one record and read back the same.
TEST_F(Dvf, TagsThatWriteAlikeShareARecord) {
    for (bool pchars : {false, true}) {
        TDvfDoc d;
        d.Style = &style;
        d.StateFlags = dvstMainDocument;
        d.Options = pchars ? dvoTagsArePChars : 0;
        // Both tags are written as 0. If the writer took them for different, it would start a
        // second record; after a load both would be of one kind and share a record, and the bytes
        // would differ.
        d.AddTextItem("first", 0, TDVTag::FromString(""), 0);
        d.AddTextItem("second", 0, TDVTag::FromInt(0), 0);
        const std::string once = SaveDVF(d);
        TDvfDoc again;
        again.Style = &style;
        again.StateFlags = dvstMainDocument;
        again.Options = d.Options;
        ASSERT_TRUE(LoadDVF(again, once));
        EXPECT_EQ(SaveDVF(again), once) << pchars;
    }
}

// A break inserted before an item that continues its paragraph: that item
// starts a paragraph now, as reading the result back would make it.
TEST_F(Dvf, ItemAfterAnInsertedBreakStartsAParagraph) {
    TDvfDoc src;
    src.Style = &style;
    src.StateFlags = dvstMainDocument;
    auto brk = std::make_unique<TDVBreakItemInfo>(&src);
    brk->StyleNo = dvsBreak;
    src.AddItem("", std::move(brk));
    const std::string breakBytes = SaveDVF(src);
    doc.AddTextItem("a", 0, TDVTag{}, 0);
    // Paragraph -1 makes "b" continue the line of "a"; the break goes between them at index 1.
    doc.AddTextItem("b", 0, TDVTag{}, -1);
    ASSERT_TRUE(InsertDVF(doc, breakBytes, 1));
    ASSERT_EQ(doc.ItemListCount(), 3);
    EXPECT_TRUE(doc.StartsParagraph(2));
    const std::string once = SaveDVF(doc);
    TDvfDoc again;
    again.Style = &style;
    again.StateFlags = dvstMainDocument;
    ASSERT_TRUE(LoadDVF(again, once));
    // Had "b" kept its continuation bit, the first save would write it, the load would drop it,
    // and the second save would come out different.
    EXPECT_EQ(SaveDVF(again), once);
}

TEST_F(Dvf, StyleSectionsByReadMode) {
    // A stream made by a sheet with an extra text style "Red" used by its text.
    TDVStyle other;
    SetUpSheet(other);
    TFontInfo& red = other.TextStyles().Add();
    red.SetStyleName("Red");
    red.Color = platform::clRed;
    // An unusual size and colour set the style apart from those of the standard sheet, so a match
    // can't come about by chance.
    red.Size = 31;
    const int redNo = other.TextStyles().Count() - 1;
    TDvfDoc src;
    src.Style = &other;
    src.StateFlags = dvstMainDocument;
    src.DVFOptions = dvfoSaveTextStyles | dvfoSaveParaStyles;
    src.AddTextItem("red", redNo, {}, 0);
    // A tab keeps its text style in a field of its own and not in StyleNo, so mapping the item's
    // style number alone would miss it.
    auto tab = std::make_unique<TDVTabItemInfo>(&src);
    tab->StyleNo = dvsTab;
    tab->TextStyleNo = redNo;
    tab->ParaNo = -1;
    src.AddItem("", std::move(tab));
    const std::string bytes = SaveDVF(src);

    // The sheet lacks the red style: ignoring the section leaves it out of
    // range, mapping takes the closest existing style, merging adds it.
    for (int mode : {dvf_sIgnore, dvf_sInsertMap, dvf_sInsertMerge}) {
        SCOPED_TRACE(mode);
        TDVStyle sheet;
        SetUpSheet(sheet);
        const int n = sheet.TextStyles().Count();
        TDvfDoc d;
        d.Style = &sheet;
        d.TextMode = mode;
        d.AddTextItem("x", 0, {}, 0);
        // A read that fails after looking at the style section must not leave added styles behind,
        // so the sheet is kept as bytes to compare.
        const std::string sheetBefore = SheetBytes(sheet);
        const bool ok = InsertDVF(d, bytes, 1);
        // Ignoring the section leaves the item with a style number beyond the end of this sheet,
        // so the read is refused and the flag tells why.
        ASSERT_EQ(ok, mode != dvf_sIgnore);
        EXPECT_EQ(sheet.TextStyles().Count(), mode == dvf_sInsertMerge ? n + 1 : n);
        if (!ok) {
            EXPECT_EQ(SheetBytes(sheet), sheetBefore);
            EXPECT_EQ(d.DVFLoadFlags & dvflStyleOutOfRange, dvflStyleOutOfRange);
            continue;
        }
        ASSERT_EQ(d.ItemListCount(), 3);
        const int32_t mapped = d.GetItem(1)->StyleNo;
        EXPECT_EQ(d.GetItem(2)->GetAssociatedTextStyleNo(), mapped) << "a tab's text style is mapped too";
        if (mode == dvf_sInsertMerge) {
            // A merged style is added at the end, so its index is the old count n.
            EXPECT_EQ(mapped, n);
            EXPECT_EQ(sheet.TextStyles().Items(n).Color, platform::clRed);
        } else {
            EXPECT_GE(mapped, 0);
            EXPECT_LT(mapped, n);
        }
    }
    // Loading takes the stream's sheet whole.
    TDVStyle sheet;
    SetUpSheet(sheet);
    TDvfDoc d;
    d.Style = &sheet;
    ASSERT_TRUE(LoadDVF(d, bytes));
    // The target's own sheet is replaced, not extended: it ends with the last style of the source
    // sheet, and the item keeps its number without mapping.
    EXPECT_EQ(sheet.TextStyles().Count(), redNo + 1);
    EXPECT_EQ(d.GetItem(0)->StyleNo, redNo);
}

// Save -> load -> save gives the same bytes in every mode, and the loaded
// document holds the same items and writes the same RTF.
TEST_F(Dvf, EveryKindRoundTrip) {
    for (bool binary : {false, true})
        for (bool names : {false, true})
            for (bool stringTags : {false, true}) {
                SCOPED_TRACE(std::string(binary ? "binary" : "text") + (names ? " names" : " numbers") +
                             (stringTags ? " string tags" : " integer tags"));
                TDVStyle sheet;
                SetUpSheet(sheet);
                TDvfDoc src;
                src.Style = &sheet;
                src.StateFlags = dvstMainDocument;
                src.Options = stringTags ? dvoTagsArePChars : 0;
                // Saving and loading of properties, layout and background are separate bits. Both
                // are set because the same options serve the source and the reader.
                src.DVFOptions = dvfoSavePicturesBody | dvfoSaveDocProperties | dvfoLoadDocProperties |
                                 dvfoSaveTextStyles | dvfoSaveParaStyles | dvfoSaveLayout | dvfoLoadLayout |
                                 dvfoSaveBack | dvfoLoadBack | (binary ? dvfoSaveBinary : 0) |
                                 (names ? dvfoUseStyleNames : 0);
                BuildEveryKind(src, stringTags);
                TDVLayoutInfo layout;
                layout.LeftMargin = 11;
                layout.MaxTextWidth = 640;
                layout.BiDiMode = 1;
                const std::string bytes = SaveDVF(src, 0x123456, nullptr, &layout);

                // This sheet is left without the test's styles, so what the loaded document refers
                // to has to come from the stream.
                TDVStyle sheet2;
                TDvfDoc back;
                back.Style = &sheet2;
                back.StateFlags = dvstMainDocument;
                back.Options = src.Options;
                back.DVFOptions = src.DVFOptions;
                // Starts at a value different from the saved colour, so that a reader that did not
                // touch it would be found out.
                TColor color = platform::clNone;
                TDVBackground background;
                TDVLayoutInfo layout2;
                ASSERT_TRUE(LoadDVF(back, bytes, &color, &background, &layout2));
                EXPECT_EQ(color, 0x123456);
                EXPECT_TRUE(layout2.Loaded);
                EXPECT_EQ(layout2.LeftMargin, 11);
                EXPECT_EQ(layout2.MaxTextWidth, 640);
                EXPECT_EQ(back.Props.Count(), 2);
                // A property is one line in the stream, so the line end inside its text shows that
                // it was escaped and restored.
                EXPECT_EQ(back.Props[0], "Title=every\r\nkind");
                EXPECT_EQ(back.Params.ZoomPercent, 150);
                ExpectSameItems(src, back);
                // Saved with the colour and layout that were read, not with the originals, so an
                // error in either shows in the bytes.
                EXPECT_EQ(SaveDVF(back, color, nullptr, &layout2), bytes);
                TFixedSeed seed1;
                const std::string rtf1 = RTFOf(src);
                // A fresh seed object is made before the second writing as it was before the
                // first, so that both start alike and can be compared byte by byte.
                TFixedSeed seed2;
                EXPECT_EQ(RTFOf(back), rtf1);
            }
}

TEST_F(Dvf, InsertingPlacesItemsAndCheckpointsInOrder) {
    doc.AddTextItem("a", 0, {}, 0);
    doc.AddCheckpoint("b-cp", false, {});
    doc.AddTextItem("b", 0, {}, 0);
    // The stream's checkpoint belongs to "middle", which goes in before "b". The chain of
    // checkpoints follows document order, so "mid" must be linked ahead of "b-cp" though it was
    // added later.
    ASSERT_TRUE(InsertDVF(doc, "-8 1 3\r\n-2 1 0 0 0 0 0 0\r\nmid\r\n0 1 0 0 0 0\r\nmiddle\r\n", 1));
    ASSERT_EQ(doc.ItemListCount(), 3);
    EXPECT_EQ(doc.GetItemRawText(1), "middle");
    ASSERT_NE(doc.FirstCP(), nullptr);
    EXPECT_EQ(doc.FirstCP()->Name, "mid");
    ASSERT_NE(doc.FirstCP()->Next, nullptr);
    EXPECT_EQ(doc.FirstCP()->Next->Name, "b-cp");
    EXPECT_EQ(doc.LastCP()->ItemInfo, doc.GetItem(2));
    EXPECT_EQ(doc.CPCount(), 2);
}

TEST_F(Dvf, InsertedMarkersNumberInDocumentOrder) {
    for (int i = 0; i < 2; ++i) {
        auto m = std::make_unique<TDVMarkerItemInfo>(&doc, 0, 0, 1, false);
        m->StyleNo = dvsListMarker;
        doc.InsertItemAt(doc.ItemListCount(), "", std::move(m));
        doc.AddTextItem("item", 0, {}, -1);
    }
    // Every list paragraph here is a marker and a text, so index 2 lies between the two
    // paragraphs.
    ASSERT_TRUE(InsertDVF(doc, "-8 1 3\r\n-11 0 0 0 0 0 0 0 1 0\r\n0 1 -1 1 0 0\r\nins\r\n", 2));
    TDVMarkerList* list = doc.GetMarkerList(false);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->Count(), 3);
    EXPECT_EQ(list->Items(1), doc.GetItem(2));
    // The new marker takes 2 and the old second one moves to 3. Entering it at the end of the list
    // would give the right count but the wrong order.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(list->Items(i)->Counter, i + 1);
}

// Hostile and damaged streams: false, and the document, its checkpoints and
// its sheet exactly as they were.
TEST_F(Dvf, HostileStreamsChangeNothing) {
    const std::string bigBinary = std::string("-8 1 3\r\n-9 2 0 0 2 0 1\r\nTDVStyle\r\n\xFF\xFF\xFF\x7F", 33);
    std::string deep = "-8 1 3\r\n";
    // insertIgnores: a section that only a load reads.
    struct Case { std::string name, stream; uint16_t options; bool ok; bool insertIgnores = false; } cases[] = {
        {"negative line count", "-8 1 3\r\n0 -1 0 0 0 0\r\n", 0, false},
        {"huge line count", "-8 1 3\r\n0 2147483647 0 0 0 0\r\na\r\nb\r\nc\r\n", 0, false},
        {"binary count 0x7FFFFFFF", bigBinary, 0, false},
        {"negative binary count", std::string("-8 1 3\r\n-3 2 0 0 2 0 0\r\nn\r\nTBitmap\r\n\xFF\xFF\xFF\xFF", 35), 0,
         false},
        {"odd hex", "-8 1 3\r\n2 1 0 8 3 0\r\nABC\r\n", 0, false},
        {"non-hex", "-8 1 3\r\n2 1 0 8 3 0\r\nABCX\r\n", 0, false},
        {"unterminated quote", "-8 1 3\r\n0 1 0 0 0 0 \"hint\r\na\r\n", 0, false},
        {"unknown record with lines", "-8 1 3\r\n-77 2 0 0 0 0\r\nx\r\ny\r\n0 1 0 0 0 0\r\nz\r\n", 0, true},
        {"unknown style name", "-8 1 3\r\n\"Nobody\" 1 0 0 0 0\r\na\r\n", 0, false},
        {"unknown style name converted", "-8 1 3\r\n\"Nobody\" 1 0 0 0 0\r\na\r\n", dvfoConvUnknownStylesToZero,
         true},
        {"unknown paragraph name", "-8 1 3\r\n0 1 \"Nobody\" 0 0 0\r\na\r\n", 0, false},
        {"paragraph 999", "-8 1 3\r\n0 1 999 0 0 0\r\na\r\n", 0, false},
        {"text style 999", "-8 1 3\r\n999 1 0 0 0 0\r\na\r\n", 0, false},
        {"layout kind 0 of 20 bytes",
         "-8 1 3\r\n-9 2 0 0 0 0 3\r\n\r\n" + std::string(40, '0') + "\r\n0 1 0 0 0 0\r\na\r\n",
         dvfoLoadLayout, false, true},
        {"truncated mid-record", "-8 1 3\r\n0 3 0 0 0 0\r\na\r\nb", 0, false},
        {"Unicode line without U+2029", std::string("-8 1 3\r\n2 1 0 8 0 0\r\na\0b\0", 24), 0, false},
        {"picture block that is not a picture", "-8 1 3\r\n-3 4 0 0 0 0 0\r\nn\r\nTBitmap\r\nalt=x\r\n41424344\r\n",
         0, false},
        {"unknown picture class", "-8 1 3\r\n-3 3 0 0 0 0 0\r\nn\r\nTNoSuchPicture\r\n4142\r\n", 0, false},
        {"unknown picture class ignored", "-8 1 3\r\n-3 3 0 0 0 0 0\r\nn\r\nTNoSuchPicture\r\n4142\r\n",
         dvfoIgnoreUnknownPicFmt, true},
        {"control with a body", "-8 1 3\r\n-5 3 0 0 0 0 0\r\nn\r\nTNoSuchControl\r\n4142\r\n", 0, false},
        {"control with a body ignored", "-8 1 3\r\n-5 3 0 0 0 0 0\r\nn\r\nTNoSuchControl\r\n4142\r\n",
         dvfoIgnoreUnknownCtrls, true},
        {"integer overflow", "-8 1 3\r\n0 1 0 0 0 4294967296\r\na\r\n", 0, false},
        {"bad tail", "-8 1 3\r\n-1 0 0 0 0 0 x y z\r\n", 0, false},
        {"empty text-style section", "-8 1 3\r\n-9 2 0 0 0 0 1\r\nTDVStyle\r\n\r\n0 1 0 0 0 0\r\na\r\n", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each stream is tried both ways, as a load replaces the content and an insertion adds to
        // it; the two could fail at different moments with different things already changed.
        for (bool load : {false, true}) {
            TDVStyle sheet;
            SetUpSheet(sheet);
            TDvfDoc d;
            d.Style = &sheet;
            d.DVFOptions = c.options;
            // The target has two texts, a checkpoint, a property and a sheet of its own, so a
            // partial change to any of them can be seen.
            d.AddTextItem("keep", 0, {}, 0);
            d.AddCheckpoint("cp", false, {});
            d.AddTextItem("me", 1, {}, 1);
            d.Props.Add("p=1");
            const std::string before = SaveDVF(d), sheetBefore = SheetBytes(sheet);
            platform::TMemoryStream ms(std::vector<uint8_t>(c.stream.begin(), c.stream.end()));
            TDVLayoutInfo layout;
            const bool ok = load ? d.LoadDVF(ms, nullptr, nullptr, &layout)
                                 : d.InsertDVF(ms, 1, nullptr, nullptr, &layout, false);
            // A section that only a load reads can't spoil an insertion. The layout of 20 bytes is
            // the case for this: loading it fails, inserting passes over it.
            EXPECT_EQ(ok, c.ok || (!load && c.insertIgnores)) << (load ? "load" : "insert");
            // A failed read must not mark the layout as loaded, or a caller would apply values
            // from a broken stream.
            EXPECT_FALSE(!ok && layout.Loaded);
            if (!ok) {
                // Saving again shows a changed item or style reference. Properties are not in
                // these bytes unless asked for, so they are counted separately below.
                EXPECT_EQ(SaveDVF(d), before);
                EXPECT_EQ(SheetBytes(sheet), sheetBefore);
                EXPECT_EQ(d.CPCount(), 1);
                EXPECT_EQ(d.Props.Count(), 1);
            }
        }
    }
}

TEST_F(Dvf, ReaderLeavesTheStreamAfterWhatItRead) {
    doc.AddTextItem("block", 0, {}, 0);
    platform::TMemoryStream ms;
    doc.WriteDVFBlock(ms);
    // These bytes follow the block directly, as other data would when a document is embedded in a
    // larger stream.
    ms.WriteString("tail");
    ms.SetPosition(0);
    TDvfDoc cell;
    cell.Style = &style;
    ASSERT_TRUE(cell.LoadDVFWithLayout(ms));
    EXPECT_EQ(cell.GetItemRawText(0), "block");
    char rest[4] = {};
    // The reader must stop at the end of its own block. Reading on would swallow the tail, or take
    // it for a damaged record.
    ms.ReadBuffer(rest, 4);
    EXPECT_EQ(std::string(rest, 4), "tail");
}

// The every-kind document kept as files, in text and in binary form.
TEST_F(Dvf, EveryKindFilesLoadAndWriteTheSameRTF) {
    const char* outDir = std::getenv("QUORVA_TEST_OUT");
    // An unset or empty variable leaves the path empty, so the files are written to the current
    // directory.
    const std::string dir = outDir != nullptr && *outDir ? std::string(outDir) + "/" : std::string();
    for (bool binary : {false, true}) {
        TDVStyle sheet;
        SetUpSheet(sheet);
        TDvfDoc src;
        src.Style = &sheet;
        src.StateFlags = dvstMainDocument;
        src.DVFOptions = dvfoSavePicturesBody | dvfoSaveControlsBody | dvfoSaveDocProperties |
                         dvfoLoadDocProperties | dvfoSaveTextStyles | dvfoSaveParaStyles | dvfoSaveLayout |
                         dvfoLoadLayout | dvfoSaveBack | dvfoLoadBack | (binary ? dvfoSaveBinary : 0);
        BuildEveryKind(src, false);
        TDVLayoutInfo layout;
        layout.TopMargin = 5;
        const std::string path = dir + (binary ? "dvf_every_kind_bin.dvf" : "dvf_every_kind.dvf");
        {
            // The stream lives in its own block, so it is committed and gone before the same path
            // is opened for reading.
            platform::TAtomicFileStream file(path);
            ASSERT_TRUE(src.WriteDVF(file, dvfsWhole, platform::clYellow, nullptr, &layout));
            file.Commit();
        }
        std::ifstream in(path, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Writing to a file and to memory must agree. Reading in binary mode keeps the CR LF pairs
        // and the raw bodies as they are.
        EXPECT_EQ(bytes, SaveDVF(src, platform::clYellow, nullptr, &layout));
        TDVStyle sheet2;
        TDvfDoc back;
        back.Style = &sheet2;
        back.DVFOptions = src.DVFOptions;
        ASSERT_TRUE(LoadDVF(back, bytes));
        TFixedSeed seed1;
        const std::string rtf1 = RTFOf(src);
        TFixedSeed seed2;
        const std::string rtf2 = RTFOf(back);
        EXPECT_EQ(rtf2, rtf1);
        TDVRTFReader reader;
        platform::TMemoryStream rs(std::vector<uint8_t>(rtf2.begin(), rtf2.end()));
        // The RTF must also be acceptable to the reader, not just equal on both sides: two equal
        // but malformed texts would pass the comparison above.
        EXPECT_EQ(static_cast<int>(reader.ReadFromStream(rs)), 0);
        // A word processor's reading of that RTF, when one is installed.
        if (std::system("command -v soffice >/dev/null 2>&1") == 0) {
            const std::string base = dir + (binary ? "dvf_every_kind_bin_rtf" : "dvf_every_kind_rtf");
            std::ofstream(base + ".rtf", std::ios::binary) << rtf2;
            // A profile of its own, so that conversions running at once do not meet.
            const std::string profile = "/tmp/quorva-lo-dvf-" + std::to_string(::getpid());
            // The paths stand in single quotes for the shell, and the empty directory is replaced
            // by a dot, as the output option needs a value.
            const std::string cmd = "soffice -env:UserInstallation=file://" + profile +
                                    " --headless --convert-to txt:Text --outdir '" +
                                    (dir.empty() ? std::string(".") : dir) + "' '" + base + ".rtf' >/dev/null 2>&1";
            const int rc = std::system(cmd.c_str());
            std::error_code ignored;
            // The temporary profile is removed before the result is checked, because a failing
            // ASSERT leaves the test at once. The overload with an error code doesn't throw if the
            // removal fails.
            std::filesystem::remove_all(profile, ignored);
            ASSERT_EQ(rc, 0);
            std::ifstream txt(base + ".txt", std::ios::binary);
            const std::string text((std::istreambuf_iterator<char>(txt)), std::istreambuf_iterator<char>());
            // Single words are looked for rather than whole lines, so the layout the converter
            // chooses does not matter.
            for (const char* word : {"Hello", "world", "second", "paragraph", "third", "after", "tab", "first",
                                     "item", "restarted", "new", "page", "line", "two"})
                EXPECT_NE(text.find(word), std::string::npos) << word;
        }
    }
}

// Controls keep their class and component image (a property stream) in
// both modes; an unregistered class fails unless unknown controls may be
// passed over.
TEST_F(Dvf, ControlsWithTheirComponentImages) {
    platform::Application().RequireToolkit();
    // Controls are created by class name from a registry, so the classes must be registered before
    // CreateDocControl and before any load that contains them.
    platform::RegisterStandardDocControls();
    for (uint16_t mode : {uint16_t{0}, uint16_t{dvfoSaveBinary}}) {
        SCOPED_TRACE(mode);
        TDvfDoc src;
        src.Style = &style;
        src.DVFOptions = mode | dvfoSaveControlsBody;
        std::unique_ptr<platform::TDocControl> edit = platform::CreateDocControl("TEdit");
        ASSERT_NE(edit, nullptr);
        edit->SetLeft(3);
        edit->SetWidth(120);
        auto& props = *edit->Properties();
        // The property is found by name and set through its description, the same kind of access
        // that the check on the loaded control uses for reading. The line end in its text tests
        // the component image, not the record lines.
        const platform::TPropInfo* text = props.PropClass().Find("Text");
        ASSERT_NE(text, nullptr);
        text->SetStr(props, "typed\r\ntext");
        // The item takes over the control, so edit is empty after this and the control is reached
        // through the item.
        auto item = std::make_unique<TDVControlItemInfo>(&src, std::move(edit), 1);
        item->StyleNo = dvsComponent;
        item->ParaNo = 0;
        src.AddItem("edit", std::move(item));
        const std::string bytes = SaveDVF(src);
        TDvfDoc back;
        back.Style = &style;
        back.DVFOptions = src.DVFOptions;
        ASSERT_TRUE(LoadDVF(back, bytes));
        auto* c = dynamic_cast<TDVControlItemInfo*>(back.GetItem(0));
        ASSERT_NE(c, nullptr);
        ASSERT_NE(c->Control, nullptr);
        EXPECT_EQ(c->Control->ClassName(), "TEdit");
        EXPECT_EQ(c->Control->Width(), 120);
        EXPECT_EQ(c->VAlign, 1);
        auto& p2 = *c->Control->Properties();
        EXPECT_EQ(p2.PropClass().Find("Text")->GetStr(p2), "typed\r\ntext");
        EXPECT_EQ(SaveDVF(back), bytes);
    }
    // Registering the name with null makes the class unknown. The registry is shared by the whole
    // process, so the standard classes are registered again at the end; the checks in between are
    // EXPECTs, and a failing one still gets there.
    platform::RegisterDocControlClass("TEdit", nullptr);
    TDvfDoc src;
    src.Style = &style;
    src.DVFOptions = dvfoSaveControlsBody;
    // The control is wrapped by hand, because the registry can no longer make one of this class.
    // Saving still writes the class name.
    auto item = std::make_unique<TDVControlItemInfo>(&src, std::make_unique<platform::TWidgetDocControl>(
                                                               std::make_unique<platform::TEdit>(nullptr), "TEdit"),
                                                     0);
    item->StyleNo = dvsComponent;
    src.AddItem("edit", std::move(item));
    const std::string bytes = SaveDVF(src);
    TDvfDoc back;
    back.Style = &style;
    EXPECT_FALSE(LoadDVF(back, bytes));
    EXPECT_EQ(back.DVFLoadFlags & dvflUnknownCtrl, dvflUnknownCtrl);
    // The same bytes are read again into the same document, so the option alone makes the
    // difference between refusal and success.
    back.DVFOptions = dvfoIgnoreUnknownCtrls;
    EXPECT_TRUE(LoadDVF(back, bytes));
    platform::RegisterStandardDocControls();
}

// The background record: the colour alone, or a picture with its style, read
// only with dvfoLoadBack.
TEST_F(Dvf, BackgroundRecords) {
    doc.AddTextItem("text", 0, {}, 0);
    for (uint16_t mode : {uint16_t{0}, uint16_t{dvfoSaveBinary}}) {
        doc.DVFOptions = mode | dvfoSaveBack;
        TDVBackground back;
        back.Style = TBackgroundStyle::bsTiled;
        back.AssignImage(std::make_unique<platform::TBitmap>(5, 4));
        const std::string bytes = SaveDVF(doc, 0x00FF00, &back);
        // The version line is 8 bytes long, and searching backwards from position 8 for a match at
        // 8 shows that the background is the first record after it. The colour 0x00FF00 is written
        // in decimal as 65280, and the mode field follows the binary option.
        EXPECT_EQ(bytes.rfind(std::string("-7 2 0 0 ") + (mode ? "2" : "0") + " 0 2 65280\r\nTBitmap\r\n", 8), 8u);
        TDvfDoc d;
        d.Style = &style;
        TColor color = platform::clNone;
        TDVBackground read;
        ASSERT_TRUE(LoadDVF(d, bytes, &color, &read));
        // The record is passed over, not refused: the load succeeds and the caller's colour keeps
        // the value it had.
        EXPECT_EQ(color, platform::clNone) << "not read without dvfoLoadBack";
        d.DVFOptions = dvfoLoadBack;
        ASSERT_TRUE(LoadDVF(d, bytes, &color, &read));
        EXPECT_EQ(color, 0x00FF00);
        EXPECT_EQ(read.Style, TBackgroundStyle::bsTiled);
        ASSERT_NE(read.GetImage(), nullptr);
        EXPECT_EQ(read.GetImage()->Width(), 5);
    }
    // Without a picture the record has no lines, and red is the decimal 255 at its end. The 29
    // bytes compared are the 8 of the version line and the 21 of this record with its line end.
    EXPECT_EQ(SaveDVF(doc, platform::clRed).substr(0, 29), "-8 1 3\r\n-7 0 -1 0 0 0 0 255\r\n");
}

// A selection that starts inside a list paragraph takes the paragraph's
// marker along; its first text joins the marker's paragraph.
TEST_F(Dvf, SelectionInsideAListParagraph) {
    doc.AddTextItem("before", 0, {}, 0);
    auto m = std::make_unique<TDVMarkerItemInfo>(&doc, 0, 0, 1, false);
    m->StyleNo = dvsListMarker;
    doc.InsertItemAt(1, "", std::move(m));
    doc.AddTextItem("item text", 1, {}, -1);
    doc.AddTextItem("next", 0, {}, 1);
    doc.HasSelection = true;
    // The range runs from item 2, offset 3, to item 3, offset 3. Offsets in text count from 1 and
    // stand before a character, so "item text" gives "em text" and "next" gives "ne".
    doc.Selection = {2, 3, 3, 3};
    platform::TMemoryStream ms;
    ASSERT_TRUE(doc.WriteDVF(ms, dvfsSelection, platform::clNone, nullptr, nullptr));
    const std::string bytes = ms.AsString();
    // The marker at index 1 lies outside the range, yet its record comes first. The text after it
    // is written with paragraph -1 and option 1, which makes it continue the marker's paragraph on
    // reading.
    EXPECT_NE(bytes.find("-11 0 0 0 0 0 0 0 1 0\r\n1 1 -1 1 0 0\r\nem text\r\n"), std::string::npos) << bytes;
    TDvfDoc d;
    d.Style = &style;
    ASSERT_TRUE(LoadDVF(d, bytes));
    ASSERT_EQ(d.ItemListCount(), 3);
    EXPECT_EQ(d.GetItem(0)->StyleNo, dvsListMarker);
    EXPECT_EQ(d.GetItemRawText(1), "em text");
    EXPECT_TRUE(d.GetItem(1)->GetContinuesPara());
    EXPECT_EQ(d.GetItemRawText(2), "ne");
    EXPECT_EQ(d.GetItem(2)->ParaNo, 1);
}

// A selection that only touches an item that is not text (ending right
// before it, starting right after it) writes the text it holds, not the
// item; one that holds the item writes it.
TEST_F(Dvf, SelectionTouchingAnItemLeavesItOut) {
    doc.AddTextItem("ab", 0, {}, 0);
    auto label = std::make_unique<TDVLabelItemInfo>(&doc, "L", 0);
    label->ParaNo = 0;
    // All three items share one paragraph, so the results differ by the selection alone and not by
    // paragraph starts.
    label->SetContinuesPara(true);
    doc.InsertItemAt(1, "", std::move(label));
    doc.AddTextItem("cd", 0, {}, -1);
    // The four numbers are start item, start offset, end item and end offset. For the label,
    // offset 0 is before it and 1 is behind it.
    struct Case {
        TDVSelectionRange sel;
        std::string items;
    };
    // Take {0, 2, 1, 0}: it starts before the "b" of "ab" and ends in front of the label, so "b"
    // alone is written. With the end at {1, 1} the label is inside and joins it. The last case has
    // its start behind its end and must give the same as the range put in order.
    const Case cases[] = {
        {{0, 2, 1, 0}, "b"},      {{1, 1, 2, 2}, "c"},     {{0, 2, 1, 1}, "b|L"},
        {{1, 0, 2, 2}, "L|c"},    {{1, 0, 1, 1}, "L"},     {{0, 1, 2, 3}, "ab|L|cd"},
        {{2, 2, 1, 0}, "L|c"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.items);
        doc.HasSelection = true;
        doc.Selection = c.sel;
        platform::TMemoryStream ms;
        ASSERT_TRUE(doc.WriteDVF(ms, dvfsSelection, platform::clNone, nullptr, nullptr));
        TDvfDoc d;
        d.Style = &style;
        ASSERT_TRUE(LoadDVF(d, ms.AsString()));
        std::string items;
        for (int i = 0; i < d.ItemListCount(); ++i) {
            if (i > 0) items += "|";
            auto* l = dynamic_cast<TDVLabelItemInfo*>(d.GetItem(i));
            // Labels and texts are joined into one string, so a missing, extra or misplaced item
            // shows in a single comparison.
            items += l != nullptr ? l->Text : d.GetItemRawText(i);
        }
        EXPECT_EQ(items, c.items);
    }
}

// The every-kind document inserted into a document whose sheet lacks its
// styles: merging adds them and every reference follows.
TEST_F(Dvf, EveryKindInsertedMapsItsStyles) {
    TDVStyle sheet;
    SetUpSheet(sheet);
    TFontInfo& extra = sheet.TextStyles().Add();
    extra.SetStyleName("Extra");
    // The size serves as a mark by which the style can be recognised in the target sheet, where
    // its number may be another.
    extra.Size = 40;
    TDvfDoc src;
    src.Style = &sheet;
    src.StateFlags = dvstMainDocument;
    src.DVFOptions = dvfoSavePicturesBody | dvfoSaveTextStyles | dvfoSaveParaStyles | dvfoSaveBinary;
    BuildEveryKind(src, false);
    // Added last so that it can be found again as the last item after the insertion.
    src.AddTextItem("extra words", sheet.TextStyles().Count() - 1, {}, 0);
    const std::string bytes = SaveDVF(src);

    TDVStyle target;  // the default sheet: no "Wide", no "Extra"
    TDvfDoc dst;
    dst.Style = &target;
    // Merging is set for text and paragraph styles separately; with text styles alone, the
    // paragraph numbers checked below would have no new styles to point to.
    dst.TextMode = dst.ParaMode = dvf_sInsertMerge;
    dst.AddTextItem("host", 0, {}, 0);
    const int before = target.TextStyles().Count();
    ASSERT_TRUE(InsertDVF(dst, bytes, 1));
    EXPECT_GT(target.TextStyles().Count(), before);
    ASSERT_EQ(dst.ItemListCount(), src.ItemListCount() + 1);
    const int32_t last = dst.GetItem(dst.ItemListCount() - 1)->StyleNo;
    ASSERT_GE(last, 0);
    // The size is looked up through the number the item now has, so this proves both that the
    // style was added and that the item was led to it.
    EXPECT_EQ(target.TextStyles().Items(last).Size, 40);
    for (int i = 1; i < dst.ItemListCount(); ++i) {
        // A text item's StyleNo is its text style. Other kinds have a negative StyleNo that names
        // the kind, so they are asked for the text style they refer to.
        const int32_t ts = dst.GetItem(i)->StyleNo >= 0 ? dst.GetItem(i)->StyleNo
                                                        : dst.GetItem(i)->GetAssociatedTextStyleNo();
        // Negative means no text style, and the default style is a special number far above any
        // count, so neither can be compared with the sheet.
        if (ts >= 0 && ts != dvsDefStyle) {
            EXPECT_LT(ts, target.TextStyles().Count()) << i;
        }
        EXPECT_LT(dst.GetItem(i)->ParaNo, target.ParaStyles().Count()) << i;
    }
}

// A page carries the markers before it (the numbering state); a document
// loaded from it with its layout keeps them, and its own markers continue
// them. A damaged state fails the read and changes nothing.
TEST_F(Dvf, PageCarriesTheNumberingStateBeforeIt) {
    for (int i = 0; i < 3; ++i) {
        auto m = std::make_unique<TDVMarkerItemInfo>(&doc, 0, 0, 1, false);
        m->StyleNo = dvsListMarker;
        doc.InsertItemAt(doc.ItemListCount(), "", std::move(m));
        doc.AddTextItem("item", 0, {}, -1);
    }
    TDVSelectionRange page;
    // The six items are marker and text in turn, with markers at 0, 2 and 4. A page starting at
    // item 4 has two markers before it, and offset 5 is the end of the four letters of "item".
    page.StartItemNo = 4;
    page.StartOffs = 0;
    page.EndItemNo = 5;
    page.EndOffs = 5;
    for (const bool binary : {false, true}) {
        SCOPED_TRACE(binary ? "binary" : "text");
        doc.DVFOptions = binary ? dvfoSaveBinary : 0;
        TDVLayoutInfo layout;
        platform::TMemoryStream ms;
        ASSERT_TRUE(doc.WriteDVF(ms, dvfsPage, platform::clNone, nullptr, &layout, &page));
        const std::string bytes = ms.AsString();
        // Two markers before the page: ListNo 0, Level 0, no reset, StartFrom 1, counters 1 and 2.
        const std::string rec1("\0\0\0\0\0\0\0\0\0\1\0\0\0\1\0\0\0", 17), rec2("\0\0\0\0\0\0\0\0\0\1\0\0\0\2\0\0\0", 17);
        // The state is a zero, the count 2 and two records of 17 bytes: four numbers of 4 bytes
        // and a single byte for the reset. That makes 8 + 34 = 42 bytes, the 0x2A in front of the
        // binary form.
        const std::string state = std::string("\0\0\0\0\2\0\0\0", 8) + rec1 + rec2;
        // Both forms carry the same state: binary has a length and raw bytes, text has one line of
        // hex whose end is the line end.
        const std::string expected = binary ? std::string("-9 2 0 0 2 0 6\r\n\r\n\x2A\0\0\0", 22) + state
                                            : "-9 2 0 0 0 0 6\r\n\r\n" + StringToHex(state) + "\r\n";
        EXPECT_NE(bytes.find(expected), std::string::npos) << bytes;

        TDvfDoc loaded;
        loaded.Style = &style;
        loaded.DVFOptions = dvfoLoadLayout;
        TDVLayoutInfo read;
        ASSERT_TRUE(LoadDVF(loaded, bytes, nullptr, nullptr, &read));
        TDVMarkerList* prev = loaded.GetNumberingState();
        ASSERT_NE(prev, nullptr);
        ASSERT_EQ(prev->Count(), 2);
        EXPECT_EQ(prev->Items(1)->Counter, 2);
        ASSERT_NE(loaded.GetMarkerList(false), nullptr);
        EXPECT_EQ(loaded.GetMarkerList(false)->PrevMarkerList, prev);
        // The page's marker goes on from the 2 kept in the state. Without the link to the earlier
        // list it would start at 1 again.
        EXPECT_EQ(loaded.GetMarkerList(false)->Items(0)->Counter, 3);

        // Without dvfoLoadLayout, or when inserting, the state is not kept.
        TDvfDoc plain;
        plain.Style = &style;
        ASSERT_TRUE(LoadDVF(plain, bytes, nullptr, nullptr, &read));
        EXPECT_EQ(plain.GetNumberingState(), nullptr);
        loaded.DVFOptions = dvfoLoadLayout;
        ASSERT_TRUE(InsertDVF(loaded, bytes, 0));
        // An insertion keeps the state that the document had, down to the same object, though the
        // layout option is set and the stream brings a state of its own.
        EXPECT_EQ(loaded.GetNumberingState(), prev);
    }
    // Table: a state line, whether the read succeeds, and the list number kept.
    struct TCase {
        const char* name;
        std::string hex;
        bool ok;
        int32_t listNo;
    };
    // The first row says: zero, one record, list 7, level 0, no reset, start 1, counter 1. The
    // sheet has no list 7, so the number becomes 0. The second row has the same single record but
    // announces five.
    const TCase cases[] = {
        {"unknown list becomes 0", "0000000001000000" "07000000" "00000000" "00" "01000000" "01000000", true, 0},
        {"count beyond the bytes", "0000000005000000" "00000000" "00000000" "00" "01000000" "01000000", false, 0},
        {"odd hex", "000000000", false, 0},
        {"not zero first", "0100000000000000", false, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TDvfDoc target;
        target.Style = &style;
        target.DVFOptions = dvfoLoadLayout;
        target.AddTextItem("kept", 0, {}, 0);
        TDVLayoutInfo read;
        // A good text record follows the state, so a refusal can come from the state alone, and
        // "new" must not appear in the document then.
        const std::string stream = "-8 1 3\r\n-9 2 0 0 0 0 6\r\n\r\n" + c.hex + "\r\n0 1 0 0 0 0\r\nnew\r\n";
        EXPECT_EQ(LoadDVF(target, stream, nullptr, nullptr, &read), c.ok);
        if (!c.ok) {
            ASSERT_EQ(target.ItemListCount(), 1);
            EXPECT_EQ(target.GetItemRawText(0), "kept");
            EXPECT_EQ(target.GetNumberingState(), nullptr);
            continue;
        }
        // The read succeeds, but the flag still reports that a reference had to be changed.
        EXPECT_NE(target.GetDVFLoadFlags() & dvflStyleOutOfRange, 0);
        ASSERT_NE(target.GetNumberingState(), nullptr);
        EXPECT_EQ(target.GetNumberingState()->Items(0)->ListNo, c.listNo);
    }
}

// Reading into the editor's caret position: every item goes through
// InsertItemAt (which the editing data makes undoable), text in a style
// protected against it is dropped, a read checkpoint is attached to its item
// but left for the editing data to link, and the paragraph numbers around
// the insertion point stay as they are.
class TCaretDoc : public TDvfDoc {
public:
    std::vector<std::string> Inserted;
    using TDvfDoc::InsertItemAt;
    // Notes the text and passes the call on, so the document behaves as usual. Overriding one
    // overload hides the others of that name, which is why they are brought back by the using
    // declaration.
    bool InsertItemAt(int index, const std::string& text, std::unique_ptr<TCustomDVItemInfo> item,
                      TInsertMode mode) override {
        Inserted.push_back(text);
        return TDvfDoc::InsertItemAt(index, text, std::move(item), mode);
    }
};

TEST_F(Dvf, ReadingAtTheCaretGoesThroughTheEditor) {
    // Text style 1 is protected against insertion from a stream, and "prot" is the piece of text
    // that uses it.
    style.TextStyles().Items(1).Protection = dvprDVFInsertProtect;
    const std::string stream =
        "-8 1 3\r\n-2 1 0 0 0 0 0 0\r\ncp\r\n0 1 1 0 0 0\r\nkeep\r\n1 1 -1 1 0 0\r\nprot\r\n0 1 -1 1 0 0\r\ntoo\r\n";
    for (const bool atCaret : {false, true}) {
        SCOPED_TRACE(atCaret ? "caret" : "plain");
        TCaretDoc target;
        target.Style = &style;
        target.AddTextItem("a", 0, {}, 0);
        target.AddTextItem("b", 0, {}, -1);
        platform::TMemoryStream ms(std::vector<uint8_t>(stream.begin(), stream.end()));
        // The two passes differ in the last argument alone, so the differences checked below come
        // from reading at the caret.
        ASSERT_TRUE(target.InsertDVF(ms, 1, nullptr, nullptr, nullptr, false, atCaret));
        std::vector<std::string> texts;
        for (int i = 0; i < target.ItemListCount(); ++i) texts.push_back(target.GetItemRawText(i));
        TCustomDVItemInfo* read = target.GetItem(1);
        // The checkpoint hangs on "keep" and points back to it in both passes. What differs is
        // whether the document's own chain and count know of it.
        ASSERT_NE(read->Checkpoint, nullptr);
        EXPECT_EQ(read->Checkpoint->ItemInfo, read);
        // "b" continued the paragraph that "keep" (paragraph style 1) now starts.
        const TCustomDVItemInfo* b = target.GetItem(target.ItemListCount() - 1);
        if (atCaret) {
            EXPECT_EQ(texts, (std::vector<std::string>{"a", "keep", "too", "b"}));
            // Both items that were kept passed through the override, and the dropped one never
            // reached it.
            EXPECT_EQ(target.Inserted, (std::vector<std::string>{"keep", "too"}));
            EXPECT_EQ(target.CPCount(), 0);
            EXPECT_EQ(target.FirstCP(), nullptr);
            // At the caret "b" keeps its old paragraph number, since the read leaves the
            // surroundings alone. In the plain insertion it takes 1 from the paragraph it has
            // become part of.
            EXPECT_EQ(b->ParaNo, 0);
        } else {
            EXPECT_EQ(texts, (std::vector<std::string>{"a", "keep", "prot", "too", "b"}));
            // The plain insertion puts items in without calling this overload, so a subclass that
            // depends on it sees nothing of them.
            EXPECT_TRUE(target.Inserted.empty());
            EXPECT_EQ(target.CPCount(), 1);
            EXPECT_EQ(target.FirstCP(), read->Checkpoint.get());
            EXPECT_EQ(b->ParaNo, 1);
        }
    }
}

// A handler that raises as a read puts its items in ends the read: the
// maps the read built go with it, and the next reads (inserted, at the
// caret, a load) build and use their own.
class TRaisingDoc : public TCaretDoc {
public:
    // Off at first, so that the target can be filled; the test turns it on for one read and off
    // again.
    bool Raise = false;
    void DoItemAction(TDVItemAction action, TCustomDVItemInfo*, std::string&) override {
        if (Raise && action == TDVItemAction::dviaInserting) throw std::runtime_error("el manejador falla");
    }
};

TEST_F(Dvf, AHandlerRaisingWhileItemsGoInLeavesNoMapsBehind) {
    TDvfDoc src;
    src.Style = &style;
    // The style sections make the read build its maps from stream numbers to sheet numbers, which
    // are what must not be left behind.
    src.DVFOptions = dvfoSaveTextStyles | dvfoSaveParaStyles;
    src.AddTextItem("uno", 1, {}, 0);
    src.AddTextItem(Wide(u"dos"), 2, {}, 1);
    const std::string bytes = SaveDVF(src);
    auto texts = [](TCustomDVData& d) {
        std::vector<std::string> r;
        for (int i = 0; i < d.ItemListCount(); ++i) r.push_back(d.GetItemRawText(i));
        return r;
    };
    const std::vector<std::string> read = texts(src);
    for (const bool atCaret : {false, true}) {
        SCOPED_TRACE(atCaret ? "caret" : "plain");
        TRaisingDoc target;
        target.Style = &style;
        target.AddTextItem("mine", 0, {}, 0);
        target.Raise = true;
        {
            platform::TMemoryStream ms(std::vector<uint8_t>(bytes.begin(), bytes.end()));
            // The exception has to reach the caller. It must not be turned into the false that a
            // damaged stream gives.
            EXPECT_THROW(target.InsertDVF(ms, 1, nullptr, nullptr, nullptr, false, atCaret), std::runtime_error);
        }
        // Maps left over would belong to the abandoned read, and a later one could translate its
        // styles by them.
        EXPECT_EQ(target.GetDVFStyleMaps(), nullptr);
        target.Raise = false;
        {
            platform::TMemoryStream ms(std::vector<uint8_t>(bytes.begin(), bytes.end()));
            // A new stream is needed, as the first one was partly read when the exception came.
            ASSERT_TRUE(target.InsertDVF(ms, 0, nullptr, nullptr, nullptr, false, atCaret));
        }
        EXPECT_EQ(target.GetDVFStyleMaps(), nullptr);
        ASSERT_TRUE(LoadDVF(target, bytes));
        // The load replaces everything, so the texts equal those of src no matter what the reads
        // before it had put in.
        EXPECT_EQ(texts(target), read);
    }
}

// Controls read from a stream end up in the document's view and the document
// hears dvcaAfterDVFLoad for each, once the read has succeeded, whether it
// was loaded, inserted or read at the caret; a failed read tells nothing.
class TViewDoc : public TDvfDoc {
public:
    void* View = nullptr;
    // The parent is noted at the moment of the call, so the test can tell that the control had
    // joined the view before the document heard of it, not just by the end of the read.
    struct TAction {
        TDVControlAction Action;
        int ItemNo;
        platform::TDocControl* Control;
        void* Parent;
    };
    std::vector<TAction> Actions;
    // The document gets its view through this call, and the test supplies a panel here.
    void* GetControl() override { return View; }
    void DoControlAction(TDVControlAction action, int itemNo, TCustomDVItemInfo*,
                         platform::TDocControl* control) override {
        Actions.push_back({action, itemNo, control, control != nullptr ? control->ParentView() : nullptr});
    }
};

TEST_F(Dvf, ReadControlsJoinTheViewAndAreAnnounced) {
    platform::Application().RequireToolkit();
    platform::RegisterStandardDocControls();
    // Declared before the target documents, so the panel outlives the controls that are placed in
    // it.
    platform::TPanel view(nullptr);
    TDvfDoc src;
    src.Style = &style;
    src.DVFOptions = dvfoSaveControlsBody;
    src.AddTextItem("before", 0, {}, 0);
    auto item = std::make_unique<TDVControlItemInfo>(&src, platform::CreateDocControl("TButton"), 0);
    item->StyleNo = dvsComponent;
    item->ParaNo = 0;
    src.AddItem("button", std::move(item));
    const std::string bytes = SaveDVF(src);
    enum { kLoad, kInsert, kCaret };
    for (const int how : {kLoad, kInsert, kCaret}) {
        SCOPED_TRACE(how);
        TViewDoc target;
        target.Style = &style;
        target.View = &view;
        target.AddTextItem("mine", 0, {}, 0);
        platform::TMemoryStream ms(std::vector<uint8_t>(bytes.begin(), bytes.end()));
        // The button ends at index 1 in all three ways. A load drops "mine", leaving "before" and
        // the button; an insertion at 0 pushes "mine" behind them.
        const bool ok = how == kLoad ? target.LoadDVF(ms, nullptr, nullptr, nullptr)
                                     : target.InsertDVF(ms, 0, nullptr, nullptr, nullptr, false, how == kCaret);
        ASSERT_TRUE(ok);
        auto* c = dynamic_cast<TDVControlItemInfo*>(target.GetItem(1));
        ASSERT_NE(c, nullptr);
        ASSERT_NE(c->Control, nullptr);
        EXPECT_EQ(c->Control->ParentView(), &view);
        // One control, one call: announcing it on creation and again after the read would give
        // two.
        ASSERT_EQ(target.Actions.size(), 1u);
        EXPECT_EQ(target.Actions[0].Action, TDVControlAction::dvcaAfterDVFLoad);
        EXPECT_EQ(target.Actions[0].ItemNo, 1);
        EXPECT_EQ(target.Actions[0].Control, c->Control.get());
        EXPECT_EQ(target.Actions[0].Parent, &view);
        // The loading flag must be off again after the read; the failed read at the end is held to
        // the same rule.
        EXPECT_EQ(target.StateFlags & dvstLoading, 0);
    }
    TViewDoc target;
    target.Style = &style;
    target.View = &view;
    // Cutting four bytes takes the end off the control's record, the last in the stream, so the
    // read fails after "before" has been read. No control may be announced from such a read.
    const std::string cut = bytes.substr(0, bytes.size() - 4);
    EXPECT_FALSE(LoadDVF(target, cut));
    EXPECT_TRUE(target.Actions.empty());
    EXPECT_EQ(target.StateFlags & dvstLoading, 0);
}
