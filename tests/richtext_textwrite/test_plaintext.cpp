// The plain-text writer: paragraphs and lines, the two output forms and the
// conversions between them, page breaks, selections, list paragraphs, the
// host's item texts and a stream that fails.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "TextWriteDocs.h"
#include "richtext/model/DVItem.h"
#include "richtext/model/DVMarker.h"
#include "richtext/model/DVUni.h"

using namespace textwrite;

namespace {

// Text styles: 0 8-bit in the document's page, 1 Unicode, 2 Unicode
// Cyrillic, 3 8-bit Cyrillic. One decimal list "%0:s.".
void SetUpStyle(TDVStyle& style) {
    // Unicode text in style 1 goes to this page in 8-bit output, which is why é€ is expected as
    // the bytes E9 80.
    style.DefCodePage = 1252;
    while (style.TextStyles().Count() < 4) style.TextStyles().Add();
    style.TextStyles().Items(1).Unicode = true;
    style.TextStyles().Items(2).Unicode = true;
    // Charset 204 means page 1251, so "Жук" in this style is expected as C6 F3 EA even though the
    // document's page is 1252.
    style.TextStyles().Items(2).Charset = 204;
    style.TextStyles().Items(3).Charset = 204;
    TDVListLevel& level = style.ListStyles().Add().Levels.Add();
    level.ListType = TDVListType::dvlstDecimal;
    // The format yields "1." with no space after it; the space in the expected "1. first" does not
    // come from here.
    level.FormatString = "%0:s.";
}

// gtest builds a new fixture for every test, so items, selection and style changes do not carry
// over between tests. Within one test they do, and the table loops have to reset what they change.
struct TextFixture : ::testing::Test {
    TextFixture() {
        SetUpStyle(style);
        doc.Style = &style;
    }
    // Returns the raw bytes written, so UTF-16 results are compared byte by byte with W(...). The
    // success check is not fatal and also holds for empty output. The default width of 3 makes a
    // break item come out as "---".
    std::string Write(bool selectionOnly, bool unicode, bool bom, int lineWidth = 3) {
        platform::TMemoryStream ms;
        EXPECT_TRUE(doc.WritePlainText(ms, selectionOnly, unicode, bom, lineWidth, ""));
        return ms.AsString();
    }
    // Both markers of the list test are made with the same arguments and still give "1." and "2.",
    // so the number depends on the marker's place in the document and not on what is passed here.
    void AddMarker() {
        doc.InsertItemAt(doc.ItemListCount(), "", std::make_unique<TDVMarkerItemInfo>(&doc, 0, 0, 1, false));
    }
    void AddBreak() {
        auto item = std::make_unique<TDVBreakItemInfo>(&doc);
        // The writer's host callback recognizes a break by this number. ParaNo is left alone, so
        // the break stands in a paragraph of its own, unlike the tab item below.
        item->StyleNo = dvsBreak;
        doc.AddItem("", std::move(item));
    }
    // Declared before doc because doc keeps a pointer to it: members are destroyed in reverse
    // order, so the style outlives the document.
    TDVStyle style;
    TDoc doc;
};

using PlainText = TextFixture;

}  // namespace

TEST_F(PlainText, WholeDocumentInBothForms) {
    struct Row {
        const char* name;
        // The fixture is passed along with the document because AddBreak is a member of the
        // fixture.
        std::function<void(TDoc&, PlainText&)> build;
        bool unicode, bom, formFeed;
        int lineWidth;
        std::string expected;
    };
    // A paragraph number of 0 starts a new paragraph, while -1 continues the current one. This
    // gives two paragraphs, and "a\r\nb" shows that no line end follows the last.
    auto ab = [](TDoc& d, PlainText&) {
        d.AddStyledText("a", 0, 0);
        d.AddStyledText("b", 0, 0);
    };
    auto pageBreak = [](TDoc& d, PlainText&) {
        d.AddStyledText("a", 0, 0);
        d.AddStyledText("b", 0, 0);
        // Index 1 is the item "b". Its break replaces the paragraph's line end with a form feed
        // when the switch is on, giving "a\fb", and changes nothing when it is off.
        d.SetPageBreakBefore(1, true);
    };
    const Row rows[] = {
        {"two paragraphs", ab, false, false, false, 3, "a\r\nb"},
        {"two paragraphs, UTF-16 with mark", ab, true, true, false, 3, "\xFF\xFE" + W(u"a\r\nb")},
        {"two paragraphs, UTF-16 without mark", ab, true, false, false, 3, W(u"a\r\nb")},
        {"the mark only goes with UTF-16", ab, false, true, false, 3, "a\r\nb"},
        {"one paragraph, two items",
         [](TDoc& d, PlainText&) {
             d.AddStyledText("a", 0, 0);
             d.AddStyledText("b", 0, -1);
         },
         false, false, false, 3, "ab"},
        {"a line break inside a paragraph",
         [](TDoc& d, PlainText&) {
             d.AddStyledText("a", 0, 0);
             d.AddStyledText("b", 0, -1);
             d.GetItem(1)->SetLineBreakBefore(true);
         },
         false, false, false, 3, "a\r\nb"},
        {"page break, no form feed", pageBreak, false, false, false, 3, "a\r\nb"},
        {"page break with form feed", pageBreak, false, false, true, 3, "a\fb"},
        {"page break with form feed, UTF-16", pageBreak, true, false, true, 3, W(u"a\fb")},
        {"Unicode Cyrillic to 8-bit in its style's page",
         [](TDoc& d, PlainText&) { d.AddTextItemRaw(W(u"Жук"), 2, {}, 0); }, false, false, false, 3,
         "\xC6\xF3\xEA"},
        {"8-bit Cyrillic to UTF-16 from its style's page",
         [](TDoc& d, PlainText&) { d.AddTextItemRaw("\xC6", 3, {}, 0); }, true, false, false, 3, W(u"Ж")},
        {"Unicode in the document's page",
         [](TDoc& d, PlainText&) { d.AddTextItemRaw(W(u"é€"), 1, {}, 0); }, false, false, false, 3, "\xE9\x80"},
        {"a break item as a line of LineWidth characters",
         [](TDoc& d, PlainText& f) {
             // With a width of 10 the break becomes ten hyphens, and it is parted from its
             // neighbours by ordinary line ends.
             d.AddStyledText("a", 0, 0);
             f.AddBreak();
             d.AddStyledText("b", 0, 0);
         },
         false, false, false, 10, "a\r\n----------\r\nb"},
        {"a break item in UTF-16",
         [](TDoc&, PlainText& f) { f.AddBreak(); }, true, false, false, 2, W(u"--")},
        {"a tab item",
         [](TDoc& d, PlainText&) {
             d.AddStyledText("a", 0, 0);
             auto tab = std::make_unique<TDVTabItemInfo>(&d);
             tab->StyleNo = dvsTab;
             // With -1 the tab stays in the paragraph of "a", so no line end comes before it.
             tab->ParaNo = -1;
             d.AddItem("", std::move(tab));
             d.AddStyledText("b", 0, -1);
         },
         true, false, false, 3, W(u"a\tb")},
        {"an odd byte of UTF-16 text does not shift what follows",
         [](TDoc& d, PlainText&) {
             // The length is given because the literal holds a zero byte. Three bytes are one
             // UTF-16 unit and a half: the stray "b" is dropped, so the line end and "c" still
             // start on a unit boundary.
             d.AddTextItemRaw(std::string("a\0b", 3), 1, {}, 0);
             d.AddStyledText("c", 0, 0);
         },
         true, false, false, 3, W(u"a\r\nc")},
        {"empty document", [](TDoc&, PlainText&) {}, false, false, false, 3, ""},
        {"empty document writes no mark", [](TDoc&, PlainText&) {}, true, true, false, 3, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        doc.Clear();
        row.build(doc, *this);
        // The guard needs a name: an unnamed temporary would be destroyed before the Write below
        // runs.
        TSwitchGuard formFeed(TextPageBreakFormFeed, row.formFeed);
        EXPECT_EQ(Write(false, row.unicode, row.bom, row.lineWidth), row.expected);
    }
}

TEST_F(PlainText, Selection) {
    doc.AddStyledText("hello", 0, 0);                // 0
    // The -1 joins "world" to "hello", so items 0 and 1 form one paragraph and no line end is
    // expected between them.
    doc.AddStyledText("world", 0, -1);               // 1
    doc.AddTextItemRaw(W(u"Жук"), 2, {}, 0);         // 2
    AddBreak();                                      // 3
    doc.AddStyledText("end", 0, 0);                  // 4
    struct Row {
        const char* name;
        TDVSelectionRange range;
        bool unicode;
        std::string expected;
    };
    // A range is start item, start offset, end item, end offset. Text offsets count from 1 and
    // name the place before a character, so 2 to 5 in "hello" gives "ell" and 6 is the end of
    // "world". A break item has offset 0 before it and 1 after it.
    const Row rows[] = {
        {"inside one item", {0, 2, 0, 5}, false, "ell"},
        {"across items and paragraphs", {0, 4, 2, 3}, false, "loworld\r\n\xC6\xF3"},
        {"the same, UTF-16", {0, 4, 2, 3}, true, W(u"loworld\r\nЖу")},
        {"given end first", {2, 3, 0, 4}, false, "loworld\r\n\xC6\xF3"},
        {"from the end of a paragraph", {1, 6, 2, 2}, false, "\r\n\xC6"},
        {"offsets outside the items are clamped", {0, -5, 1, 99}, false, "helloworld"},
        {"a break item whole", {2, 4, 3, 1}, false, "\r\n---"},
        {"after a break item", {3, 1, 4, 2}, false, "\r\ne"},
        {"a break item left out at the end", {2, 4, 3, 0}, false, "\r\n"},
        {"empty", {1, 3, 1, 3}, true, ""},
        {"empty at a break item", {3, 1, 3, 1}, false, ""},
        {"an item outside the document", {0, 1, 9, 1}, false, ""},
        {"no selection", {-1, 0, -1, 0}, true, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        doc.Selection = row.range;
        // The mark is asked for along with UTF-16, and an empty selection must yield no bytes at
        // all, not a lone mark.
        EXPECT_EQ(Write(true, row.unicode, row.unicode), (row.unicode && !row.expected.empty() ? "\xFF\xFE" : "") +
                                                             row.expected);
    }
    // Without SelectionOnly the selection plays no part.
    doc.Selection = {0, 2, 0, 3};
    EXPECT_EQ(Write(false, false, false), "helloworld\r\n\xC6\xF3\xEA\r\n---\r\nend");
}

TEST_F(PlainText, ListParagraphsBeginWithTheirMarkers) {
    // The items become marker 0, "first" 1, marker 2 and "second" 3; the ranges below use these
    // indexes.
    AddMarker();
    doc.AddStyledText("first", 0, -1);
    AddMarker();
    doc.AddStyledText("second", 0, -1);
    EXPECT_EQ(Write(false, false, false), "1. first\r\n2. second");
    EXPECT_EQ(Write(false, true, false), W(u"1. first\r\n2. second"));
    // A range that starts inside a list paragraph gets its marker first, once.
    const TDVSelectionRange ranges[] = {{1, 3, 3, 4}, {0, 1, 3, 4}, {0, 0, 3, 4}};
    const char* expected[] = {"1. rst\r\n2. sec", "1. first\r\n2. sec", "1. first\r\n2. sec"};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        doc.Selection = ranges[i];
        EXPECT_EQ(Write(true, false, false), expected[i]);
    }
    // Starting in the second paragraph's text: its own marker.
    doc.Selection = {3, 2, 3, 7};
    EXPECT_EQ(Write(true, false, false), "2. econd");
}

TEST_F(PlainText, HostSuppliesItemTexts) {
    doc.AddTextItemRaw(W(u"Жук"), 2, {}, 0);
    AddBreak();
    doc.AddStyledText("plain", 0, 0);
    std::vector<TDVSaveFormat> formats;
    // Returning true puts the callback's text in place of the item's; returning false keeps the
    // item's own, as for "plain".
    doc.SaveItem = [&](TDVSaveFormat format, TCustomDVItemInfo* item, std::string& text) {
        formats.push_back(format);
        if (item->StyleNo == dvsBreak) {
            text = "XY";  // taken as it is, in either form
            return true;
        }
        if (item->StyleNo == 2) {
            EXPECT_EQ(text, W(u"Жук"));  // the item's own text
            text = "raw!";
            return true;
        }
        return false;
    };
    doc.Selection = {0, 1, 2, 6};  // the first item whole
    EXPECT_EQ(Write(true, false, false), "raw!\r\nXY\r\nplain");
    // The host's bytes are not widened: "raw!" stays four bytes while the line ends around it are
    // UTF-16. A host therefore has to supply bytes that suit the output form.
    EXPECT_EQ(Write(true, true, false), "raw!" + W(u"\r\n") + "XY" + W(u"\r\nplain"));
    for (TDVSaveFormat f : formats) EXPECT_EQ(f, TDVSaveFormat::dvsfText);
}

TEST_F(PlainText, StreamFailurePassesOnAndKeepsWhatWasWritten) {
    const std::string line(999, 'x');
    for (int i = 0; i < 100; ++i) doc.AddStyledText(line, 0, 0);
    platform::TMemoryStream whole;
    ASSERT_TRUE(doc.WritePlainText(whole, false, false, false, 80, ""));
    // 100 lines of 999 bytes and 99 line ends of 2 make 100098 bytes, so a stream that gives out
    // at 70000 fails partway through.
    ASSERT_EQ(whole.Size(), 100 * 999 + 99 * 2);

    TFailingStream failing(70000);
    EXPECT_THROW(doc.WritePlainText(failing, false, false, false, 80, ""), std::runtime_error);
    // Whole buffers reached the stream before it failed; they stay.
    ASSERT_GT(failing.Size(), 0);
    EXPECT_LE(failing.Size(), 70000);
    // What arrived must be an exact beginning of the full output, with nothing lost, repeated or
    // out of order. The size check above keeps an empty result from passing here.
    EXPECT_EQ(failing.AsString(), whole.AsString().substr(0, static_cast<size_t>(failing.Size())));
}

TEST_F(PlainText, EveryByteOfEachPageToUTF16AsTheConversionGivesIt) {
    // Single-byte pages and one of two-byte characters, whose lead bytes
    // join the byte after them.
    std::string all;
    for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
    // These charsets stand for pages 1252, 1251, 1253, 1250 and 932; the last is the one with
    // two-byte characters.
    for (uint8_t charset : {uint8_t{0}, uint8_t{204}, uint8_t{161}, uint8_t{238}, uint8_t{128}}) {
        SCOPED_TRACE(static_cast<int>(charset));
        doc.Clear();
        style.TextStyles().Items(3).Charset = charset;
        doc.AddTextItemRaw(all, 3, {}, 0);
        // The bytes 82 A0 form one character in page 932 and two in the others. The literal is
        // split because "a" is a hex digit and would otherwise be read as part of the escape.
        doc.AddTextItemRaw("\x82\xA0" "a", 3, {}, 0);
        const unsigned codePage = doc.GetStyleCodePage(3);
        // The expected text converts each item in one piece, so a writer that split a lead byte
        // from its trail byte would differ here.
        EXPECT_EQ(Write(false, true, false), ConvertToUnicodeText(codePage, all) + W(u"\r\n") +
                                                 ConvertToUnicodeText(codePage, "\x82\xA0" "a"));
    }
}
