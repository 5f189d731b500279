// The document's item list: building, text blocks, deleting, merging,
// taking items from another document, checkpoints, the engine's errors, the
// routing of settings and events through nested documents, and images saved
// beside HTML.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "DataTestDocs.h"
#include "platform/rtl/FileIO.h"

using namespace datatest;
namespace fs = std::filesystem;

namespace {

// Exercises a document's item list through small in-memory documents and compares texts, paragraph
// numbers, flags and error messages with literal values. The fixture gives each of its tests a
// fresh root document bound to a prepared style. The routing tests hang nested documents and an
// in-place editor under one root, then read back from the shared answeredBy map which document
// replied to a request. The HTML image tests write real files into a temporary directory whose
// name holds the process id, and load some of them back. Items are addressed by index, so the
// order of the Add calls in a test fixes the indexes it checks.
class DocData : public ::testing::Test {
protected:
    // The style is filled before the document gets its address, so a test never adds items against
    // an unprepared style.
    void SetUp() override {
        SetUpStyle(style);
        doc.Style = &style;
    }
    // Declared before doc and so destroyed after it, because doc keeps a pointer to this object.
    TDVStyle style;
    TRoot doc;
};

// Turns a thrown EDocViewError into its message so that a test can compare plain strings. When
// nothing is thrown the sentinel "<no error>" comes back and shows up as a mismatch; an exception
// of another type passes through and fails the test.
std::string ExpectError(const std::function<void()>& fn) {
    try {
        fn();
    } catch (const EDocViewError& e) {
        return e.what();
    }
    return "<no error>";
}

}  // namespace

TEST_F(DocData, AddingStartsAndContinuesParagraphs) {
    // A paragraph number of -1 asks to continue the current paragraph. The first item has nothing
    // to continue, so it starts a paragraph anyway, with number 0.
    doc.AddStyledText("x", 0, -1);
    EXPECT_TRUE(doc.StartsParagraph(0));
    EXPECT_EQ(doc.ItemParaNo(0), 0);
    EXPECT_FALSE(doc.GetItem(0)->GetContinuesPara());

    doc.AddStyledText("y", 1, -1);
    EXPECT_TRUE(doc.GetItem(1)->GetContinuesPara());
    doc.AddStyledText("z", 1, 2);
    EXPECT_TRUE(doc.StartsParagraph(2));
    EXPECT_EQ(doc.ItemParaNo(2), 2);

    // A paragraph start after a marker gets an empty text of style 0 in the
    // marker's paragraph first.
    doc.AddItem("", std::make_unique<TDVMarkerItemInfo>(&doc, 0, 0, 1, false));
    doc.AddStyledText("after", 2, 0);
    // Three texts, the marker, the inserted empty text at index 4 and "after" at index 5 make six.
    ASSERT_EQ(doc.ItemListCount(), 6);
    EXPECT_EQ(doc.GetItem(4)->StyleNo, 0);
    EXPECT_EQ(doc.GetItemRawText(4), "");
    EXPECT_TRUE(doc.GetItem(4)->GetContinuesPara());
    EXPECT_TRUE(doc.StartsParagraph(5));
}

TEST_F(DocData, MultilineTextSplitsLinesAndKeepsEmptyParagraphs) {
    // The last two arguments are the paragraph numbers of the first line and of the lines after
    // it. "\r\n" counts as one break and "\n\n" leaves an empty line between, so the lines are a,
    // b, empty and c, with paragraph numbers 1, 2, 2, 2.
    doc.AddMultilineText("a\r\nb\n\nc", 0, 1, 2);
    ASSERT_EQ(doc.ItemListCount(), 4);
    const char* texts[] = {"a", "b", "", "c"};
    const int paras[] = {1, 2, 2, 2};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(doc.GetItemRawText(i), texts[i]) << i;
        EXPECT_EQ(doc.ItemParaNo(i), paras[i]) << i;
        EXPECT_TRUE(doc.StartsParagraph(i)) << i;
    }
    // Merging never joins across a paragraph start: the empty paragraph stays.
    doc.MergeItemsInRange(0, 3);
    EXPECT_EQ(doc.ItemListCount(), 4);
}

TEST_F(DocData, TabsBecomeItemsOrSpaces) {
    // Zero selects separate tab items: "a\tb" becomes text, tab, text. The tab continues the
    // paragraph and remembers text style 1, the style of the text it was cut from.
    style.SpacesInTab = 0;
    doc.AddMultilineText("a\tb", 1, 0, 0);
    ASSERT_EQ(doc.ItemListCount(), 3);
    EXPECT_EQ(doc.GetItem(1)->StyleNo, dvsTab);
    EXPECT_EQ(static_cast<TDVTabItemInfo*>(doc.GetItem(1))->TextStyleNo, 1);
    EXPECT_TRUE(doc.GetItem(1)->GetContinuesPara());

    doc.Clear();
    // With a positive count the tab is replaced inside the string by that many spaces, so the text
    // stays one item.
    style.SpacesInTab = 4;
    doc.AddMultilineText("a\tb", 1, 0, 0);
    ASSERT_EQ(doc.ItemListCount(), 1);
    EXPECT_EQ(doc.GetItemRawText(0), "a    b");
}

TEST_F(DocData, FormFeedBreaksPagesOnlyWhereAllowed) {
    doc.AddMultilineText("a\fb", 0, 0, 0);
    ASSERT_EQ(doc.ItemListCount(), 2);
    EXPECT_TRUE(doc.GetPageBreakBefore(1));

    // The nested document is attached to item 0 of doc. The form feed still splits the text and
    // starts a paragraph here, but no page break is recorded on the new item.
    TNested cell(&doc, 0);
    cell.AddMultilineText("a\fb", 0, 0, 0);
    ASSERT_EQ(cell.ItemListCount(), 2);
    EXPECT_TRUE(cell.StartsParagraph(1));
    EXPECT_FALSE(cell.GetPageBreakBefore(1));
}

TEST_F(DocData, DeleteRanges) {
    struct Row {
        int first, count, left;
    };
    // With ten items, a count that runs past the end is cut off: first 5, count 100 removes items
    // 5 to 9. A first index equal to the item count, a negative first index and a count of zero or
    // less change nothing; {-1, 3} is not trimmed to the items it would overlap.
    const Row rows[] = {{5, 100, 5}, {10, 1, 10}, {0, 3, 7}, {9, 1, 9}, {-1, 3, 10}, {2, -1, 10}, {2, 0, 10}};
    for (const Row& r : rows) {
        doc.Clear();
        // Each text starts its own paragraph and is its own index, so the survivors of a deletion
        // can be recognised by their text.
        for (int i = 0; i < 10; ++i) doc.AddStyledText(std::to_string(i), 0, 0);
        doc.DeleteItems(r.first, r.count);
        EXPECT_EQ(doc.ItemListCount(), r.left) << r.first << "," << r.count;
    }
    // The remaining items are the right ones.
    doc.Clear();
    for (int i = 0; i < 5; ++i) doc.AddStyledText(std::to_string(i), 0, 0);
    doc.DeleteItems(1, 2);
    EXPECT_EQ(doc.GetItemRawText(0), "0");
    EXPECT_EQ(doc.GetItemRawText(1), "3");
}

TEST_F(DocData, EngineErrors) {
    doc.AddStyledText("a", 0, 0);
    // With one item, index 1 is the first invalid one. The upper bound is checked when reading a
    // flag, the lower bound when setting one.
    EXPECT_EQ(ExpectError([&] { doc.GetPageBreakBefore(1); }), "Item index is out of bounds");
    EXPECT_EQ(ExpectError([&] { doc.SetPageBreakBefore(-1, true); }), "Item index is out of bounds");
    EXPECT_EQ(ExpectError([&] { doc.GetItem(5); }), "Item index is out of bounds");
    // Item 0 is a text item, so asking for the graphic class throws, while the text class passes
    // below.
    EXPECT_EQ(ExpectError([&] { doc.CheckItemClass<TDVGraphicItemInfo>(0); }),
              "Can't get or set this kind of information for this item");
    EXPECT_NO_THROW(doc.CheckItemClass<TDVTextItemInfo>(0));
    TRoot other;
    // This option is set on the source alone, so the two documents disagree about the kind of tags
    // they hold.
    other.Options = dvoTagsArePChars;
    other.AddStyledText("b", 0, 0);
    EXPECT_EQ(ExpectError([&] { doc.TakeItemsFrom(&other); }), "Can't assign DocView to DocView - tags types mismatch");
    // The mismatch is detected before anything moves: the source still has its item after the
    // error.
    EXPECT_EQ(other.ItemListCount(), 1);
    // Raw Unicode text uses two bytes per unit, so three bytes cannot be a whole string and two
    // can.
    EXPECT_EQ(ExpectError([] { TCustomDVData::CheckUnicodeLength("abc"); }), "Can't perform Unicode operation");
    EXPECT_NO_THROW(TCustomDVData::CheckUnicodeLength("ab"));
    TRoot stranger;
    stranger.AddStyledText("c", 0, 0);
    // The two roots have no common ancestor, so there is no order to report and the comparison
    // throws.
    EXPECT_EQ(ExpectError([&] { TCustomDVData::CompareDocPositions(&doc, 0, &stranger, 0); }),
              "Error when comparing positions in the document");
}

TEST_F(DocData, PageBreakAfterMarkerGoesToMarker) {
    doc.AddStyledText("a", 0, 0);
    doc.AddItem("", std::make_unique<TDVMarkerItemInfo>(&doc, 0, 0, 1, false));
    doc.AddStyledText("b", 0, -1);
    // Item 2 continues the marker's paragraph, so a break requested for it is stored on the marker
    // at index 1. Reading item 2 afterwards still gives false.
    doc.SetPageBreakBefore(2, true);
    EXPECT_TRUE(doc.GetPageBreakBefore(1));
    EXPECT_FALSE(doc.GetPageBreakBefore(2));
}

TEST_F(DocData, TakeItemsMovesItemsAndCheckpoints) {
    TRoot source;
    source.Style = &style;
    source.AddStyledText("s1", 0, 3);
    // A checkpoint added after the last item waits for the next one, so this one lands on "s2",
    // not on "s1".
    source.AddCheckpoint("cp", true, TDVTag::FromInt(7));
    source.AddStyledText("s2", 1, -1);
    source.GetItem(1)->Checkpoint->Persistent = true;
    // No item follows, so this checkpoint is still unattached when the items are taken and has to
    // be carried over separately.
    source.AddCheckpoint("pending", false, {});

    doc.AddStyledText("d", 0, 0);
    doc.TakeItemsFrom(&source);
    EXPECT_EQ(source.ItemListCount(), 0);
    EXPECT_EQ(source.CPCount(), 0);
    EXPECT_EQ(source.FirstCP(), nullptr);
    ASSERT_EQ(doc.ItemListCount(), 3);
    // The items arrive after "d" as s1 and s2, at indexes 1 and 2. s2 still continues s1's
    // paragraph and so reports its number, 3.
    EXPECT_TRUE(doc.GetItem(2)->GetContinuesPara());
    EXPECT_EQ(doc.ItemParaNo(2), 3);
    TDVCPInfo* cp = doc.ItemCheckpoint(2);
    ASSERT_NE(cp, nullptr);
    EXPECT_EQ(cp->Name, "cp");
    EXPECT_TRUE(cp->Persistent);
    EXPECT_TRUE(cp->RaiseEvent);
    // FirstCP gives the first checkpoint attached to an item; the pending one is reached through
    // NotAddedCP. CPCount includes both, hence 2.
    EXPECT_EQ(doc.FirstCP(), cp);
    ASSERT_NE(doc.NotAddedCP(), nullptr);
    EXPECT_EQ(doc.NotAddedCP()->Name, "pending");
    EXPECT_EQ(doc.CPCount(), 2);

    // Taking from itself changes nothing.
    doc.TakeItemsFrom(&doc);
    EXPECT_EQ(doc.ItemListCount(), 3);
    // Deleting the item unlinks its checkpoint.
    doc.DeleteItems(2, 1);
    EXPECT_EQ(doc.FirstCP(), nullptr);
    // The one left is the pending checkpoint, which belongs to no item and so survives the
    // deletion.
    EXPECT_EQ(doc.CPCount(), 1);
}

TEST_F(DocData, CheckpointsFoundBeforeAnItem) {
    EXPECT_EQ(doc.AddCheckpoint("a", false, {}), 0);
    // The second call returns the index of the waiting checkpoint and keeps its name: the lookup
    // below finds "a", not "again".
    EXPECT_EQ(doc.AddCheckpoint("again", false, {}), 0);  // one pending already
    doc.AddStyledText("0", 0, 0);
    doc.AddStyledText("1", 0, 0);
    doc.AddCheckpoint("b", false, {});
    doc.AddStyledText("2", 0, 0);
    // The search excludes the given index. Item 0 carries "a", yet nothing lies before it; item 2
    // carries "b", which is found only from index 3, one past the last item.
    EXPECT_EQ(doc.FindCheckpointBefore(0), nullptr);
    EXPECT_EQ(doc.FindCheckpointBefore(2)->Name, "a");
    EXPECT_EQ(doc.FindCheckpointBefore(3)->Name, "b");
}

TEST_F(DocData, MergeJoinsEqualRunsOnly) {
    doc.AddStyledText("a", 0, 0);
    doc.AddStyledText("b", 0, -1);
    doc.AddStyledText("", 1, -1);
    doc.AddStyledText("c", 1, -1);
    doc.AddStyledText("d", 0, -1);
    doc.AddStyledText("e", 0, 0);
    // "a" and "b" share style 0 and become "ab". The empty text of style 1 leaves no item of its
    // own beside "c". "d" differs in style from "c", and "e" starts a paragraph, so both stay
    // separate.
    doc.MergeItemsInRange(0, 5);
    ASSERT_EQ(doc.ItemListCount(), 4);
    EXPECT_EQ(doc.GetItemRawText(0), "ab");
    EXPECT_EQ(doc.GetItemRawText(1), "c");
    EXPECT_EQ(doc.GetItemRawText(2), "d");
    EXPECT_EQ(doc.GetItemRawText(3), "e");
}

TEST(DocDataHelpers, ReplaceAllStrResumesAfterInsertedText) {
    struct Row {
        const char *text, *from, *to, *result;
    };
    // In the first row the replacement contains the search text, so searching inside inserted text
    // would never end. An empty search text leaves the string alone. For "aaaa" the first
    // replacement gives "aaa" and the search goes on at index 1, giving "aa"; starting over from
    // the front would shrink it to "a".
    const Row rows[] = {{"aXa", "a", "aa", "aaXaa"}, {"%s-%s", "%s", "1", "1-1"}, {"abc", "", "x", "abc"},
                        {"aaaa", "aa", "a", "aa"}};
    for (const Row& r : rows) {
        std::string s = r.text;
        ReplaceAllStr(s, r.from, r.to);
        EXPECT_EQ(s, r.result) << r.text;
    }
}

TEST(DocDataRouting, NestedDocumentsAskTopOrOutermost) {
    const fs::path dir = fs::temp_directory_path() / ("quorva_routing_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    // Two distinct styles let the style checks tell by address whether the root or the editor
    // replied.
    TDVStyle style, editorStyle;
    TRoot root;
    root.Style = &style;
    root.AddStyledText("t", 0, 0);
    TNested cell(&root, 0);
    cell.AddStyledText("u", 0, 0);
    TNested inner(&cell, 0);     // a cell of a table inside a cell
    inner.AddStyledText("v", 0, 0);
    TEditorDoc editor(&inner);   // the document of an in-place editor of that inner cell
    editor.Style = &editorStyle;

    // The ways up.
    struct Way {
        const char* operation;
        TCustomDVData* got;
        TCustomDVData* expected;
    };
    // The editor hangs below the inner cell but is its own top data; only the walk to the
    // outermost data goes on through the cells to the root.
    const Way ways[] = {
        {"inner GetTopData", inner.GetTopData(), &root},
        {"inner GetOutermostData", inner.GetOutermostData(), &root},
        {"editor GetTopData", editor.GetTopData(), &editor},
        {"editor GetOutermostData", editor.GetOutermostData(), &root},
        {"root GetTopData", root.GetTopData(), &root},
    };
    for (const Way& w : ways) EXPECT_EQ(w.got, w.expected) << w.operation;

    // Who answers: settings come from the top data of the asking document's
    // control, events and document-wide values from the outermost data. A
    // cell of a table inside the editor's document tells the two apart.
    TNested editorCell(&editor, 0);
    editorCell.AddStyledText("w", 0, 0);
    platform::TBitmap picture(2, 2);
    TDVHTMLSaveInfo info;
    info.Path = (dir / "page.htm").string();
    info.ImagesPrefix = "img";
    std::string text;
    // Maps the name of an operation to a call that triggers it. The keys must match the names that
    // the answering documents write into answeredBy, since a row's name is used for both lookups.
    const std::map<std::string, std::function<void(TCustomDVData&)>> ask = {
        {"GetOptions", [](TCustomDVData& d) { d.GetOptions(); }},
        {"GetDVFOptions", [](TCustomDVData& d) { d.GetDVFOptions(); }},
        {"SetDVFLoadFlags", [](TCustomDVData& d) { d.SetDVFLoadFlags(9); }},
        {"GetRTFOptions", [](TCustomDVData& d) { d.GetRTFOptions(); }},
        {"GetDelimiters", [](TCustomDVData& d) { d.IsDelimiterAtPos(0, 1); }},
        {"GetDVStyle", [](TCustomDVData& d) { d.GetDVStyle(); }},
        {"GetWordWrap", [](TCustomDVData& d) { d.GetWordWrap(); }},
        {"GetMaxLength", [](TCustomDVData& d) { d.GetMaxLength(); }},
        {"GetNoteText", [](TCustomDVData& d) { d.GetNoteText(); }},
        {"GetMarkerList", [](TCustomDVData& d) { d.GetMarkerList(true); }},
        {"DoSaveComponentToFile",
         [&](TCustomDVData& d) { d.DoSaveComponentToFile(nullptr, TDVSaveFormat::dvsfText, text); }},
        {"DoControlAction",
         [](TCustomDVData& d) { d.DoControlAction(TDVControlAction::dvcaAfterDVFLoad, 0, nullptr, nullptr); }},
        // Saving an image beside HTML asks three questions.
        {"DoSaveImage2", [&](TCustomDVData& d) { d.SaveImageForHTML(picture, platform::clWhite, info); }},
        {"GetOverwriteHTMLImages", [&](TCustomDVData& d) { d.SaveImageForHTML(picture, platform::clWhite, info); }},
        {"MakeImageFileName", [&](TCustomDVData& d) { d.SaveImageForHTML(picture, platform::clWhite, info); }},
    };
    struct Row {
        const char* operation;
        TCustomDVData* asking;
        TCustomDVData* answering;
    };
    const Row rows[] = {
        {"GetOptions", &inner, &root},
        {"GetOptions", &editor, &editor},
        {"GetOptions", &editorCell, &editor},
        {"GetOptions", &root, &root},
        {"GetDVFOptions", &inner, &root},
        {"SetDVFLoadFlags", &inner, &root},
        {"SetDVFLoadFlags", &editorCell, &editor},
        {"GetRTFOptions", &inner, &root},
        {"GetRTFOptions", &editorCell, &editor},
        {"GetDelimiters", &inner, &root},
        {"GetDelimiters", &editorCell, &editor},
        {"GetDVStyle", &inner, &root},
        {"GetDVStyle", &editorCell, &editor},
        {"GetWordWrap", &inner, &root},
        {"GetWordWrap", &editorCell, &root},
        {"GetMaxLength", &editor, &root},
        {"GetNoteText", &editorCell, &root},
        {"GetMarkerList", &inner, &root},
        {"GetMarkerList", &editorCell, &root},
        {"DoSaveComponentToFile", &editor, &root},
        {"DoControlAction", &inner, &root},
        {"DoControlAction", &editor, &root},
        {"DoControlAction", &editorCell, &root},
        {"DoControlAction", &root, &root},
        {"DoSaveImage2", &inner, &root},
        {"DoSaveImage2", &editorCell, &root},
        {"GetOverwriteHTMLImages", &inner, &root},
        {"GetOverwriteHTMLImages", &editorCell, &root},
        {"MakeImageFileName", &inner, &root},
        {"MakeImageFileName", &editorCell, &root},
    };
    auto label = [&](const TCustomDVData* d) {
        return d == &inner ? "inner cell" : d == &editor ? "editor" : d == &editorCell ? "editor's cell" : "root";
    };
    for (const Row& r : rows) {
        // Cleared before each request, so that a name recorded by an earlier row cannot satisfy
        // this one.
        answeredBy.clear();
        // at() throws for a name missing from the map, so a mistyped row fails instead of being
        // skipped.
        ask.at(r.operation)(*r.asking);
        const auto it = answeredBy.find(r.operation);
        const TCustomDVData* answering = it == answeredBy.end() ? nullptr : it->second;
        EXPECT_EQ(answering, r.answering) << r.operation << " asked by " << label(r.asking) << ", answered by "
                                          << (answering == nullptr ? "nobody" : label(answering));
    }

    // The answers are the answering document's values.
    root.Options = 0x55;
    root.maxLength = 77;
    EXPECT_EQ(inner.GetOptions(), 0x55);
    EXPECT_EQ(editor.GetOptions(), 0);
    EXPECT_EQ(root.DVFLoadFlags, 9);
    // The limit is a document-wide value, so the editor reports the root's 77 although it answers
    // for its own options.
    EXPECT_EQ(editor.GetMaxLength(), 77);
    EXPECT_EQ(editor.GetNoteText(), "root");
    EXPECT_EQ(inner.GetDVStyle(), &style);
    EXPECT_EQ(editor.GetDVStyle(), &editorStyle);
    EXPECT_EQ(editor.GetMarkerList(false), root.GetMarkerList(false));
    EXPECT_NE(root.GetMarkerList(false), nullptr);
    EXPECT_EQ(editor.events, std::vector<std::string>{});
    // Set by the editor's cell in the table, while the root's 9 came from the inner cell.
    EXPECT_EQ(editor.DVFLoadFlags, 9);
    // One component request and four control actions were in the table. All of them reached the
    // root, including those asked by the editor and its cell, so the editor's own event list stays
    // empty.
    EXPECT_EQ(root.events, (std::vector<std::string>{"root:component", "root:control0", "root:control0",
                                                      "root:control0", "root:control0"}));
    // Three operations in the table go through SaveImageForHTML, each asked by two documents, and
    // each save advances the counter by one.
    EXPECT_EQ(info.ImageCounter, 6);
    fs::remove_all(dir);
}

TEST(DocDataRouting, RootsAnswerNeutralValues) {
    // The base class is used directly, so these are the values a document gives when no derived
    // class overrides the queries.
    TCustomDVData root;  // no control behind it: nothing to ask
    EXPECT_EQ(root.GetOptions(), 0);
    EXPECT_EQ(root.GetDVStyle(), nullptr);
    EXPECT_EQ(root.GetMaxLength(), 0);
    EXPECT_EQ(root.GetControl(), nullptr);
    EXPECT_EQ(root.GetDocParameters(), nullptr);
    EXPECT_EQ(root.GetColor(), platform::clNone);
    EXPECT_TRUE(root.AllowsPageBreaks());
    // No stored value is checked here; the call just has to be accepted with no control present.
    root.SetOptions(1);
    std::string text;
    EXPECT_FALSE(root.DoSaveItemToFile(TDVSaveFormat::dvsfText, nullptr, text));
    const TDVSelectionRange empty = root.ReadSelectionRange();
    // An empty document has no item to point at, so both item numbers are -1.
    EXPECT_EQ(empty.StartItemNo, -1);
    EXPECT_EQ(empty.EndItemNo, -1);
    root.AddStyledText("abc", 0, 0);
    root.AddItem("", std::make_unique<TDVBreakItemInfo>(&root));
    const TDVSelectionRange all = root.ReadSelectionRange();
    EXPECT_EQ(all.StartItemNo, 0);
    // Offsets in a text item begin at 1, before its first character. The break at index 1 is not
    // text, and offset 1 there is its end, so the range spans the whole document.
    EXPECT_EQ(all.StartOffs, 1);
    EXPECT_EQ(all.EndItemNo, 1);
    EXPECT_EQ(all.EndOffs, 1);
}

TEST(DocDataRouting, ComparePositionsAcrossNestedDocuments) {
    TRoot root;
    for (int i = 0; i < 5; ++i) root.AddStyledText("x", 0, 0);
    // The second argument is the root item that owns the cell. Positions in different cells are
    // ordered by these owners: 1 comes before 3, and root item 4 comes after the cell at 3.
    TNested cellAt1(&root, 1), cellAt3(&root, 3);
    cellAt1.AddStyledText("a", 0, 0);
    cellAt3.AddStyledText("b", 0, 0);
    EXPECT_LT(TCustomDVData::CompareDocPositions(&cellAt1, 0, &cellAt3, 0), 0);
    EXPECT_GT(TCustomDVData::CompareDocPositions(&root, 4, &cellAt3, 0), 0);
    EXPECT_EQ(TCustomDVData::CompareDocPositions(&root, 2, &root, 2), 0);
}

// ---------------------------------------------------------------------------
// Images saved beside HTML

class HtmlImages : public ::testing::Test {
protected:
    // Anything left in the directory is removed first, because an existing image file would shift
    // the numbers in the names the tests expect. The images are expected in the same directory as
    // the page named in info.
    void SetUp() override {
        dir = fs::temp_directory_path() / ("quorva_docdata_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        info.Path = (dir / "page.htm").string();
        info.ImagesPrefix = "img";
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
    TDVHTMLSaveInfo info;
    TRoot doc;
};

TEST_F(HtmlImages, ConsecutiveNamesAndWhiteBackground) {
    platform::TBitmap bmp(4, 3);
    bmp.Canvas().Brush().Color = platform::clBlue;
    // The right edge is exclusive, so columns 0 and 1 turn blue and pixel (0, 0) can be checked
    // after reloading.
    bmp.Canvas().FillRect(platform::TRect(0, 0, 2, 3));
    // A name taken by someone else is passed over and left alone.
    { std::ofstream((dir / "img1.bmp").string()) << "keep"; }
    const std::string a = doc.SaveImageForHTML(bmp, platform::clNone, info);
    const std::string b = doc.SaveImageForHTML(bmp, platform::clNone, info);
    EXPECT_EQ(a, (dir / "img2.bmp").string());
    EXPECT_EQ(b, (dir / "img3.bmp").string());
    // The counter also advances over the occupied number: 1 is skipped, 2 and 3 are used.
    EXPECT_EQ(info.ImageCounter, 3);
    std::ifstream kept((dir / "img1.bmp").string());
    std::string keptText;
    kept >> keptText;
    EXPECT_EQ(keptText, "keep");

    platform::TBitmap back;
    back.LoadFromFile(a);
    // A fatal check, so that no pixel is read from an image that failed to load at the right size.
    ASSERT_EQ(back.Width(), 4);
    EXPECT_EQ(back.Canvas().Pixels(0, 0), platform::clBlue);

    // A graphic drawn over clNone shows white where it draws nothing.
    platform::TMetafile empty;
    platform::TMemoryStream ms;
    const std::vector<uint8_t> wmf = MakeBitmapPlaceableWMF(platform::TBitmap(5, 5));
    ms.WriteBuffer(wmf.data(), static_cast<int64_t>(wmf.size()));
    // Writing leaves the position at the end of the stream; without the rewind the metafile would
    // have nothing to read.
    ms.SetPosition(0);
    empty.LoadFromStream(ms);
    const std::string c = doc.SaveImageForHTML(empty, platform::clNone, info);
    platform::TBitmap drawn;
    drawn.LoadFromFile(c);
    // The mask keeps the three colour bytes and ignores the top byte of the pixel value.
    EXPECT_EQ(drawn.Canvas().Pixels(1, 1) & 0xFFFFFF, platform::clWhite);
}

TEST_F(HtmlImages, JpegModeAndOverwriting) {
    info.SaveOptions = dvsoHtmlJpeg;
    platform::TBitmap bmp(8, 8);
    const std::string a = doc.SaveImageForHTML(bmp, platform::clWhite, info);
    EXPECT_EQ(a, (dir / "img1.jpg").string());
    EXPECT_TRUE(fs::file_size(a) > 0);
    // Going back to 0 makes the next save try number 1 again. With overwriting on, the existing
    // img1.jpg is reused; otherwise the taken name would be passed over, as in the test above.
    info.ImageCounter = 0;
    doc.OverwriteHTMLImages = true;
    EXPECT_EQ(doc.SaveImageForHTML(bmp, platform::clWhite, info), a);
}

TEST_F(DocData, EightBitTextIntoUnicodeStyles) {
    // Only style 2 is switched to Unicode, so the first item stays 8-bit and the next is converted
    // when added.
    style.TextStyles().Items(2).Unicode = true;
    doc.AddStyledText("a", 0, 0);
    doc.AddTextItemA("\xE9t\xE9", 2, {}, -1);
    ASSERT_EQ(doc.ItemListCount(), 2);
    EXPECT_TRUE(doc.GetItem(1)->GetContinuesPara());
    EXPECT_TRUE(doc.GetItemOptions(1) & dvioUnicodeText);
    // The text is stored as little-endian UTF-16, two bytes per character. The explicit length 6
    // is needed because the literal holds zero bytes. The item length below counts characters, 3,
    // and the 8-bit reading restores the original bytes.
    EXPECT_EQ(doc.GetItemRawText(1), std::string("\xE9\0t\0\xE9\0", 6));
    EXPECT_EQ(doc.ItemLength(1), 3);
    EXPECT_EQ(doc.ItemTextAnsi(1), "\xE9t\xE9");
    // Tabs kept in the text are replaced in its UTF-16 form.
    style.SpacesInTab = 2;
    doc.AddMultilineTextA("x\ty", 2, 1, 1);
    ASSERT_EQ(doc.ItemListCount(), 3);
    // x, two spaces and y are four units, hence eight bytes.
    EXPECT_EQ(doc.GetItemRawText(2), std::string("x\0 \0 \0y\0", 8));
}

TEST_F(DocData, CharacterOffsetsAndDelimiters) {
    style.TextStyles().Items(1).Unicode = true;
    // "a", a surrogate pair, "e" with a combining acute accent, "."
    doc.AddTextItemRaw(std::string("a\0\x3D\xD8\x00\xDE" "e\0\x01\x03.\0", 12), 1, {}, 0);
    // Offsets count UTF-16 units from 1: a is 1, the surrogate pair 2 and 3, e is 4, its accent 5,
    // the full stop 6. Moving from 2 goes to 4 and from 4 to 6, so a caret never lands inside a
    // pair or between a letter and its accent.
    EXPECT_EQ(doc.NextCharOffset(0, 1), 2);
    EXPECT_EQ(doc.NextCharOffset(0, 2), 4);
    EXPECT_EQ(doc.NextCharOffset(0, 4), 6);
    EXPECT_EQ(doc.PrevCharOffset(0, 6), 4);
    EXPECT_EQ(doc.PrevCharOffset(0, 4), 2);
    EXPECT_TRUE(doc.IsDelimiterAtPos(0, 6));
    EXPECT_FALSE(doc.IsDelimiterAtPos(0, 1));
    // Offset 7 lies just past the last unit; there is no character there, so the answer is false
    // rather than an error.
    EXPECT_FALSE(doc.IsDelimiterAtPos(0, 7));
    doc.AddStyledText("x y", 0, 0);
    // This item uses the 8-bit style 0, where one byte is one character, and its space at offset 2
    // is a delimiter.
    EXPECT_EQ(doc.NextCharOffset(1, 1), 2);
    EXPECT_TRUE(doc.IsDelimiterAtPos(1, 2));
}

TEST_F(DocData, EnumeratingItems) {
    for (int i = 0; i < 4; ++i) doc.AddStyledText(std::to_string(i), 0, 0);
    int visited = 0;
    EXPECT_TRUE(doc.EnumItems([](TCustomDVData*, int, bool&, int& n, void*) { ++n; }, visited, nullptr));
    EXPECT_EQ(visited, 4);
    visited = 0;
    // The callback clears cont at item 1, after that item has been counted. The walk stops there,
    // so two items are visited and the result is false.
    EXPECT_FALSE(doc.EnumItems([](TCustomDVData*, int itemNo, bool& cont, int& n, void*) {
        ++n;
        cont = itemNo < 1;
    }, visited, nullptr));
    EXPECT_EQ(visited, 2);
    EXPECT_EQ(doc.FindItemOrOwner(doc.GetItem(2), 0), 2);
    // The second argument is the index where the search starts; item 2 lies before index 3 and is
    // not found.
    EXPECT_EQ(doc.FindItemOrOwner(doc.GetItem(2), 3), -1);
}

TEST(DocDataHelpers, RtfFontTable) {
    TDVRTFFontTable table;
    EXPECT_EQ(table.Add("Arial", 0), 0);
    EXPECT_EQ(table.Add("Symbol", 2), 1);
    // Names are compared without regard to case, so this finds entry 0 instead of adding a row.
    // The charset is part of the key: "Arial" with 238 gets a new row, and "Symbol" with charset 0
    // is not found.
    EXPECT_EQ(table.Add("ARIAL", 0), 0);
    EXPECT_EQ(table.Add("Arial", 238), 2);
    EXPECT_EQ(table.IndexOf("symbol", 2), 1);
    EXPECT_EQ(table.IndexOf("Symbol", 0), -1);
    EXPECT_EQ(table.Items(2).Charset, 238);
}
