// Ctrl+C in a view, read back from the clipboard as another program would:
// the formats the options ask for, the length a "DocView Format" block
// starts with, pictures (alone, with text, metafiles), a copy without a
// selection, OnCopy and handlers or writers that raise, and a selection of
// table cells in every format.
#include <stdexcept>

#include "CopyTestSupport.h"
#include "richtext/edit/DVTable.h"
#include "richtext/model/DVItemGraphic.h"

using namespace copytest;
using platform::CF_BITMAP;
using platform::CF_ENHMETAFILE;
using platform::CF_TEXT;
using platform::CF_UNICODETEXT;

namespace {

// The mask of the options the cases below switch. A case clears the whole mask before it sets its
// own bits, so the view's other options keep their values.
constexpr TDVOptions kAllCopy =
    dvoAutoCopyText | dvoAutoCopyUnicodeText | dvoAutoCopyDVF | dvoAutoCopyImage | dvoAutoCopyRTF;

// Formats for a failure message, in ascending order of their numbers: a format without a name is
// shown by its number, and a ";" follows each one.
std::string Names(const std::set<TClipboardFormat>& formats) {
    std::string s;
    for (TClipboardFormat f : formats) {
        const std::string n = platform::ClipboardFormatName(f);
        s += (n.empty() ? std::to_string(f) : n) + ";";
    }
    return s;
}

}  // namespace

// The whole set of MIME types is compared, so a type too many fails a case just as a missing one
// does.
TEST(ClipboardCopy, TheOptionsNameTheMimeTypes) {
    CopyForm f;
    using Types = std::set<std::string>;
    const std::string dvf = WindowsMime("DocView Format");
    const Types rich{"text/rtf", WindowsMime("Rich Text Format"), "text/html"};
    struct Case {
        const char* name;
        TDVOptions options;
        Types expected;
    };
    const Case cases[] = {
        {"DVF", dvoAutoCopyDVF, {dvf}},
        {"8-bit text: one Unicode text", dvoAutoCopyText, {"text/plain"}},
        {"Unicode text", dvoAutoCopyUnicodeText, {"text/plain"}},
        {"both texts: still one", dvoAutoCopyText | dvoAutoCopyUnicodeText, {"text/plain"}},
        {"RTF brings HTML", dvoAutoCopyRTF, rich},
        {"picture, but text selected: nothing", dvoAutoCopyImage, {}},
        {"everything", kAllCopy, {dvf, "text/rtf", WindowsMime("Rich Text Format"), "text/html", "text/plain"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Text from before the copy makes an emptied clipboard tell itself apart from an untouched
        // one: in the picture case the copy puts nothing, and "text/plain" would still be found
        // had the old content stayed.
        platform::Clipboard().SetAsText("before");
        // One view serves all the cases, so the bits of the case before must go first.
        f.view->SetOptions((f.view->Options() & ~kAllCopy) | c.options);
        // Offsets in a text count the gaps between characters from 1, and the end is exclusive: 1
        // to 6 takes characters 1 to 5.
        f.view->SelectRange(0, 1, 0, 6);  // "Hello"
        f.CtrlC();
        EXPECT_EQ(ClipMimeTypes(), c.expected);
    }
    // What the formats hold.
    f.view->SetOptions(f.view->Options() | kAllCopy);
    // Offset 7 lies before the "w" of "Hello world", and 8 lies after the seventh and last
    // character of " strong". The two items share a paragraph, so the text has no line break
    // between them.
    f.view->SelectRange(0, 7, 1, 8);  // "world strong"
    f.CtrlC();
    EXPECT_EQ(ClipText(), "world strong");
    // A format that is absent becomes an empty block here, so the checks below fail with a message
    // instead of reading an empty optional.
    const std::string rtf = AsString(ClipBytes(FmtRTF()).value_or(std::vector<uint8_t>{}));
    // Searching backwards from position 0 can match only at the very start, so a result of 0 means
    // the RTF begins with this.
    EXPECT_EQ(rtf.rfind("{\\rtf1", 0), 0u) << rtf.substr(0, 40);
    EXPECT_NE(rtf.find("world"), std::string::npos);
    EXPECT_NE(rtf.find("\\b"), std::string::npos) << "the bold run";
    EXPECT_EQ(rtf.find("Hello"), std::string::npos);
    const std::string html = ClipHtml();
    EXPECT_NE(html.find("world"), std::string::npos) << html;
    EXPECT_NE(html.find("bold"), std::string::npos) << "inline style of the bold run: " << html;
    EXPECT_EQ(html.find("Hello"), std::string::npos);
    // The items are read over the form's own style sheet. The two runs differ in style and so come
    // back as two items, which is what the "|" stands between.
    ReadBack back(f.style);
    ASSERT_TRUE(back.Read(ClipBytes(FmtDVF()).value_or(std::vector<uint8_t>{})));
    EXPECT_EQ(back.Texts(), "world| strong");
}

TEST(ClipboardCopy, ADocViewBlockStartsWithTheLengthOfTheDVFAfterIt) {
    CopyForm f;
    f.view->SelectRange(0, 2, 0, 3);  // "e"
    f.CtrlC();
    const std::vector<uint8_t> block = ClipBytes(FmtDVF()).value_or(std::vector<uint8_t>{});
    // This must hold before the subtraction below: the size is unsigned, and a block shorter than
    // 4 bytes would wrap to a huge number.
    ASSERT_GT(block.size(), 4u);
    EXPECT_EQ(BlockLength(block), block.size() - 4);
    ReadBack back(f.style);
    ASSERT_TRUE(back.Read(block));
    EXPECT_EQ(back.Texts(), "e");
}

TEST(ClipboardCopy, APictureGoesAloneOnlyWhenItIsTheWholeSelection) {
    CopyForm f;
    // The form already holds items 0 to 3, so this one gets number 4, which the cases below
    // select.
    f.view->AddPicture("emf", HeaderOnlyEmf(2000, 1000), 0, 0);  // item 4
    f.view->Format();
    struct Case {
        const char* name;
        int s, so, e, eo;
        bool bitmap, metafile;
    };
    // A picture is one position wide: 0 is before it and 1 after it. Offset 8 is the end of the
    // seven characters of " strong", so the second case takes in no character of it and still
    // counts as the bitmap alone. Offset 3 takes in "trong", and then no picture format is
    // offered.
    const Case cases[] = {
        {"the bitmap alone", 2, 0, 2, 1, true, false},
        {"the bitmap from the end of the text before", 1, 8, 2, 1, true, false},
        {"text and the bitmap", 1, 3, 2, 1, false, false},
        {"the metafile alone", 4, 0, 4, 1, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        f.view->SelectRange(c.s, c.so, c.e, c.eo);
        f.CtrlC();
        const std::set<TClipboardFormat> got = ClipFormats();
        EXPECT_EQ(got.count(CF_BITMAP) != 0, c.bitmap) << Names(got);
        EXPECT_EQ(got.count(CF_ENHMETAFILE) != 0, c.metafile) << Names(got);
        EXPECT_TRUE(got.count(FmtDVF())) << "the DVF goes along";
    }
    // In HTML the bitmap is a PNG inside the page; the metafile, which
    // draws nothing here, is left out.
    f.view->SelectRange(1, 3, 2, 1);
    f.CtrlC();
    EXPECT_NE(ClipHtml().find("src=\"data:image/png;base64,iVBORw0KGgo"), std::string::npos) << ClipHtml();
    // The metafile keeps its own bytes.
    f.view->SelectRange(4, 0, 4, 1);
    f.CtrlC();
    EXPECT_EQ(ClipHtml().find("<img"), std::string::npos) << ClipHtml();
    // The cast gives null when nothing or another kind of picture is selected, so the check after
    // it has to stop the test before Bytes() is called.
    const auto* mf = dynamic_cast<const platform::TMetafile*>(f.view->GetSelectedImage());
    ASSERT_NE(mf, nullptr);
    EXPECT_EQ(ClipBytes(CF_ENHMETAFILE).value_or(std::vector<uint8_t>{}), mf->Bytes());
}

TEST(ClipboardCopy, WithoutASelectionTheClipboardIsLeftAlone) {
    CopyForm f;
    int copies = 0;
    // The handler only counts: it must not run for any of the three attempts below, one by key and
    // two by direct call.
    f.view->OnCopy = [&](platform::TComponent*) { ++copies; };
    platform::Clipboard().SetAsText("kept");
    f.view->Deselect();
    f.CtrlC();
    EXPECT_FALSE(f.view->CopyToClipboard());
    f.view->SelectRange(0, 3, 0, 3);  // a caret, nothing selected
    EXPECT_FALSE(f.view->CopyToClipboard());
    EXPECT_EQ(copies, 0);
    EXPECT_EQ(ClipText(), "kept");
}

TEST(ClipboardCopy, OnCopyAddsToAnEmptyBatchAndItsFormatStays) {
    CopyForm f;
    const TClipboardFormat own = platform::RegisterClipboardFormat("Quorva Copy Test");
    std::string seen;
    // The handler runs while the batch is open, so what it reads and what it puts are on different
    // sides: reading gives the published content, putting adds to the batch.
    f.view->OnCopy = [&](platform::TComponent*) {
        // Nothing is published until the copy ends: the old text is still there.
        seen = ClipText();
        platform::Clipboard().SetAsHandle(own, {1, 2, 3});
    };
    platform::Clipboard().SetAsText("old");
    // With every automatic format off, the handler is the only source of data for this copy.
    f.view->SetOptions(f.view->Options() & ~kAllCopy);
    f.view->SelectRange(0, 1, 0, 6);
    EXPECT_TRUE(f.view->CopyToClipboard()) << "a handler alone is reason to copy";
    EXPECT_EQ(seen, "old");
    EXPECT_EQ(Names(ClipFormats()), "") << "the old text went with the batch";
    EXPECT_EQ(platform::Clipboard().GetAsHandle(own), (std::vector<uint8_t>{1, 2, 3}));
    f.view->SetOptions(f.view->Options() | dvoAutoCopyText);
    // The second copy runs the handler again and adds the view's own text to the same batch. Both
    // are found afterwards, so neither wipes out the other.
    EXPECT_TRUE(f.view->CopyToClipboard());
    EXPECT_EQ(platform::Clipboard().GetAsHandle(own), (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(ClipText(), "Hello");
}

// An exception through the copy leaves the clipboard closed: what was put
// before it is published, and a later write takes effect at once.
TEST(ClipboardCopy, AnExceptionThroughTheCopyClosesTheClipboard) {
    CopyForm f;
    f.view->SetOptions(f.view->Options() | kAllCopy);
    f.view->SelectRange(0, 1, 0, 6);
    f.view->OnCopy = [](platform::TComponent*) { throw std::runtime_error("handler"); };
    EXPECT_THROW(f.view->CopyToClipboard(), std::runtime_error);
    platform::Clipboard().SetAsText("after the handler");
    // This reads the published content, so a batch left open by the exception would show up as
    // older text or none.
    EXPECT_EQ(ClipText(), "after the handler");

    // A writer that raises: the DVF and the text put before the RTF stay.
    f.view->OnCopy = nullptr;
    // This is called while the RTF is being written, so the exception comes before the finished
    // RTF can be put on the clipboard. OnCopy had to be removed first, or its own exception would
    // end the copy again.
    f.view->OnSaveRTFExtra = [](TCustomDocView*, TDVRTFSaveArea, const void*, std::string&) {
        throw std::runtime_error("writer");
    };
    EXPECT_THROW(f.view->CopyToClipboard(), std::runtime_error);
    const std::set<TClipboardFormat> got = ClipFormats();
    EXPECT_TRUE(got.count(FmtDVF())) << Names(got);
    EXPECT_EQ(ClipText(), "Hello");
    EXPECT_FALSE(got.count(FmtRTF())) << Names(got);
    platform::Clipboard().SetAsText("after the writer");
    EXPECT_EQ(ClipText(), "after the writer");
}

// Two of three rows and columns selected as cells: every format holds that
// 2 x 2 table and nothing of the other cells.
TEST(ClipboardCopy, ACellSelectionCopiesItsCellsOnly) {
    // The standard types the form registers are not enough here: the table type has to be known as
    // well for the table to be read back from the DVF.
    RegisterTableItemType();
    CopyForm f;
    auto made = TDVTableItemInfo::CreateWithSize(3, 3, &f.Data());
    // The view takes over the table below, so this plain pointer is kept to reach it afterwards.
    // It is good only as long as the view keeps the item.
    TDVTableItemInfo* table = made.get();
    // Each cell's text names its row and column, as "r1c2", so finding a text later tells exactly
    // which cell was copied.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            table->GetCell(r, c)->AddTextItem("r" + std::to_string(r) + "c" + std::to_string(c), 0, TDVTag{}, 0);
    f.view->AddItem("", std::move(made));
    f.view->Format();
    // The last two numbers say how far the selection reaches beyond the first cell, not how many
    // cells it has: from row 1 and column 1, one further each way gives rows 1 to 2 and columns 1
    // to 2.
    table->SelectCells(1, 1, 1, 1);
    // The cells are selected inside the table; the document's data must also be told which item
    // holds the selection, and the check below makes sure the view sees it.
    f.Data().SetPartialSelectedItem(table);
    ASSERT_TRUE(f.view->HasSelection());
    f.view->SetOptions(f.view->Options() | kAllCopy);
    ASSERT_TRUE(f.view->CopyToClipboard());

    ReadBack back(f.style);
    ASSERT_TRUE(back.Read(ClipBytes(FmtDVF()).value_or(std::vector<uint8_t>{})));
    ASSERT_EQ(back.doc.ItemListCount(), 1);
    auto* got = dynamic_cast<TDVTableItemInfo*>(back.doc.GetItem(0));
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got->RowCount(), 2);
    EXPECT_EQ(got->ColCount(), 2);
    // The copied cells are numbered anew from 0, so the old cell 1,1 is now 0,0. Taking the last
    // item finds the added text even if another item stands before it in the cell.
    EXPECT_EQ(got->GetCell(0, 0)->ItemTextAnsi(got->GetCell(0, 0)->ItemListCount() - 1), "r1c1");
    EXPECT_EQ(got->GetCell(1, 1)->ItemTextAnsi(got->GetCell(1, 1)->ItemListCount() - 1), "r2c2");

    const std::string rtf = AsString(ClipBytes(FmtRTF()).value_or(std::vector<uint8_t>{}));
    const std::string html = ClipHtml();
    const std::string text = ClipText();
    // A search for "\cell" also hits every "\cellx", the word that sets a cell's right edge. With
    // four of each the count is 8, and 4 + 4 leaves the four cell ends.
    EXPECT_EQ(Count(rtf, "\\cell"), 4 + Count(rtf, "\\cellx")) << rtf;
    EXPECT_EQ(Count(rtf, "\\row"), 2) << rtf;
    // The tag is left open so that attributes do not matter, and a closing "</td>" does not match.
    EXPECT_EQ(Count(html, "<td"), 4) << html;
    EXPECT_EQ(Count(html, "<tr"), 2) << html;
    for (const char* cell : {"r1c1", "r1c2", "r2c1", "r2c2"}) {
        EXPECT_NE(rtf.find(cell), std::string::npos) << cell;
        EXPECT_NE(html.find(cell), std::string::npos) << cell;
        EXPECT_NE(text.find(cell), std::string::npos) << cell;
    }
    // These lie in the row above and the column left of the selection; "Hello" is text outside the
    // table.
    for (const char* cell : {"r0c0", "r0c1", "r1c0", "r2c0", "Hello"}) {
        EXPECT_EQ(rtf.find(cell), std::string::npos) << cell;
        EXPECT_EQ(html.find(cell), std::string::npos) << cell;
        EXPECT_EQ(text.find(cell), std::string::npos) << cell;
    }
    // The clipboard must hold the same text the data itself gives for the selection, separators
    // between cells included.
    EXPECT_EQ(f.Data().GetSelText(false), std::string(text.begin(), text.end()));
}
