// Inserting at the caret: text items made and inserted for the editing
// operations, items placed at the caret, typing, inserted text and streams,
// and Backspace; each operation one undo step that gives back the document.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "BeepCounter.h"
#include "EditDocs.h"
#include "platform/rtl/Classes.h"

namespace {

using namespace edittest;

// The insertion methods are driven directly here, with no caret and no editor bracket, so the
// items they build can be checked option by option. Only the three insertions are undone. The
// direct writes to StyleNo are put back by hand, because a plain field write leaves nothing for
// undo to restore.
TEST(TextItems, MadeInTheStyleEncodingAndInsertedUndoably) {
    EditDoc doc;
    doc.Text("ab", 0);
    doc.Format();
    TDVEditDVData& d = doc.D();
    const std::string before = Dump(d);

    // The two booleans choose how the item is tied to the one before it. Here true, false gives
    // dvioBR, a new line in the same paragraph. The copy below passes false, true and gets
    // dvioSameAsPrev, and false, false on the empty item leaves the options at 0. The Unicode bit
    // comes from style 2.
    auto made = d.MakeTextItem(TDVTag::FromInt(7), 1, true, false, 2);
    EXPECT_EQ(made->ParaNo, 1);
    EXPECT_EQ(made->ItemOptions, dvioUnicodeText | dvioBR);
    EXPECT_EQ(made->Tag.AsInteger(), 7);
    EXPECT_EQ(&made->ItemClass(), &GetTextItemClass());

    // A copy of an 8-bit item whose option bit disagrees with its Unicode
    // style takes the style's encoding, text converted.
    TCustomDVItemInfo* odd = d.GetItem(0);
    // Only the style number changes, so the item still holds 8-bit text and no dvioUnicodeText bit
    // while style 2 calls for Unicode. The copy has to follow the style and not the source's bit.
    odd->StyleNo = 2;
    auto copy = d.MakeTextItemCopy(TDVTag(), *odd, false, true);
    EXPECT_EQ(copy->ItemOptions, dvioUnicodeText | dvioSameAsPrev);
    EXPECT_EQ(copy->StyleNo, 2);
    odd->StyleNo = 0;

    // The three insertions that follow belong to the step opened here, so the single Undo at the
    // end has to take the list from four items back to one.
    doc.Step();
    bool full = false;
    d.InsertNewTextItem(1, "cd", false, true, 1, 0, TDVTag(), full);
    d.InsertEmptyTextItem(2, false, false, dvsDefStyle, 1, TDVTag::FromString("x"), full);
    odd->StyleNo = 2;
    TCustomDVItemInfo* c = d.InsertTextItemCopy(3, "ef", true, false, *odd, TDVTag(), full);
    // This has to be restored before the final comparison: `before` was dumped with style 0 on
    // this item, and a leftover 2 would make the undone document differ.
    odd->StyleNo = 0;
    // The source text went in as the 8-bit "ef" and is expected back as wide text, because the
    // item took its encoding from style 2. Its true, false flags again give dvioBR.
    EXPECT_EQ(d.GetItemRawText(3), Wide(u"ef"));
    EXPECT_EQ(c->ItemOptions, dvioUnicodeText | dvioBR);
    EXPECT_EQ(d.ItemListCount(), 4);
    EXPECT_EQ(d.GetItem(2)->ItemOptions, 0);
    doc.Undo().Undo(d);
    EXPECT_EQ(Dump(d), before);
}

// The text items of the document, "|" between items, "/" at paragraph starts.
std::string Texts(TDVEditDVData& d) {
    // A soft line break shows as "|" just like a plain neighbour on the same line, since only
    // StartsParagraph gives "/". Non-text items appear as their negative style number, so a tab
    // item between two words reads "ax|<-12>|yb". The first item gets no separator.
    std::string r;
    for (int i = 0; i < d.ItemListCount(); ++i) {
        if (i > 0) r += d.GetItem(i)->StartsParagraph() ? "/" : "|";
        const TCustomDVItemInfo* it = d.GetItem(i);
        if (it->StyleNo < 0) {
            r += "<" + std::to_string(it->StyleNo) + ">";
            continue;
        }
        r += ShownText(d, i);
    }
    return r;
}

// Caret offsets count from 1, where 1 is before the first character. In "ab" offset 2 lies between
// the letters and 3 is the end, so typing x at 2 gives "axb".
struct OpCase {
    const char* what;
    std::u16string text;  // one Unicode paragraph (style 2), or 8-bit when empty
    std::string ansi;
    int caret;  // caret offset in item 0
    std::function<bool(TDVEditDVData&)> op;
    std::string expected;
};

TEST(EditAtCaret, EachOperationIsOneStepThatUndoAndRedoGiveBack) {
    using D = TDVEditDVData;
    // Offsets count UTF-16 units: in "a", a surrogate pair and "b", offset 4 is just after the
    // pair, and Backspace takes both halves. Combining marks go one at a time: at offset 4 of e,
    // U+0301, U+0323, x only U+0323 goes, leaving "e{769}x". CR LF and LF CR each make one
    // paragraph break. Ctrl+Backspace takes trailing spaces along with the word, so "ab cd  "
    // becomes "ab ". Expected strings show non-ASCII Unicode as {decimal} and 8-bit bytes as \hex.
    const OpCase cases[] = {
        {"type ASCII", u"ab", "", 2, [](D& d) { return d.TypeText(u"x"); }, "axb"},
        {"type n tilde", u"ab", "", 3, [](D& d) { return d.TypeText(u"\u00f1"); }, "ab{241}"},
        {"type a acute into 8-bit", u"", "ab", 3, [](D& d) { return d.TypeText(u"\u00e1"); }, "ab\\e1"},
        {"type a pair", u"ab", "", 2, [](D& d) { return d.TypeText(u"\U0001F600"); }, "a{55357}{56832}b"},
        {"type combining marks", u"ab", "", 3, [](D& d) { return d.TypeText(u"e\u0301\u0323"); },
         "abe{769}{803}"},
        {"text CR LF", u"ab", "", 2, [](D& d) { return d.InsertTextAtCaretW(Wide(u"x\r\ny"), false); }, "ax/yb"},
        {"text LF CR", u"ab", "", 2, [](D& d) { return d.InsertTextAtCaretW(Wide(u"x\n\ry"), false); }, "ax/yb"},
        {"text tab as item", u"ab", "", 2, [](D& d) { return d.InsertTextAtCaretW(Wide(u"x\ty"), false); },
         "ax|<-12>|yb"},
        {"text form feed", u"ab", "", 3, [](D& d) { return d.InsertTextAtCaretW(Wide(u"\fz"), false); }, "ab/z"},
        {"backspace pair", u"a\U0001F600b", "", 4, [](D& d) { return d.BackspaceAtCaret(false, false, false); },
         "ab"},
        {"backspace combining mark", u"e\u0301\u0323x", "", 4,
         [](D& d) { return d.BackspaceAtCaret(false, false, false); }, "e{769}x"},
        {"backspace word", u"ab cd  ", "", 8, [](D& d) { return d.BackspaceAtCaret(true, false, false); }, "ab "},
        {"backspace comma only", u"ab,", "", 4, [](D& d) { return d.BackspaceAtCaret(true, false, false); }, "ab"},
        {"backspace only char", u"a", "", 2, [](D& d) { return d.BackspaceAtCaret(false, false, false); }, ""},
    };
    for (const OpCase& c : cases) {
        SCOPED_TRACE(c.what);
        EditDoc doc;
        // An empty `text` selects the 8-bit item, so a case must fill exactly one of the two
        // strings to test what it names.
        if (c.text.empty()) doc.Text(c.ansi, 0);
        else doc.UText(c.text, 2);
        doc.Format();
        TDVEditDVData& d = doc.D();
        d.SetCaretAt(0, c.caret);
        // Typing uses the current style, not the style under the caret. With the item's own style
        // the typed text stays in one item; another style would split it and add "|" to the
        // result.
        d.CurTextStyleNo = d.GetItem(0)->StyleNo;
        const std::string start = Dump(d);
        ASSERT_TRUE(d.CanChange());
        // The order matches the editor's: CanChange first, then the sequence is opened, the
        // operation runs, and Change closes it. The undo count is checked only after Change.
        d.BeginUndoSequence(TDVEditDVData::kUndoKindInsert, true);
        ASSERT_TRUE(c.op(d));
        d.Change(true);
        EXPECT_EQ(Texts(d), c.expected);
        EXPECT_TRUE(d.HasCaret());
        // The layout is taken before Format, so it is the one the operation itself produced.
        // Comparing it with the layout after Format catches lines that the operation should have
        // laid out again but did not.
        const std::string end = Dump(d), layout = Layout(d);
        doc.Format();
        EXPECT_EQ(layout, Layout(d));
        EXPECT_EQ(doc.Undo().Count(), 1);
        doc.Undo().Undo(d);
        EXPECT_EQ(Dump(d), start);
        doc.Redo().Redo(d);
        EXPECT_EQ(Dump(d), end);
    }
}

// Offset 3 in "abcd" lies after b, so the word is cut into "ab" and "cd" with the picture between
// them, and the caret ends up on the picture, item 1. One undo must also join the two halves back
// into a single item, or the dump would differ from the start.
TEST(EditAtCaret, ItemsInsertedMidWordSplitTheWord) {
    EditDoc doc;
    doc.Text("abcd", 0);
    doc.Format();
    TDVEditDVData& d = doc.D();
    d.SetCaretAt(0, 3);
    const std::string start = Dump(d);
    doc.Step(TDVEditDVData::kUndoKindInsert);
    auto pic = std::make_unique<TDVGraphicItemInfo>(&d, std::make_unique<platform::TBitmap>(10, 10), 0);
    pic->StyleNo = dvsPicture;
    std::string name = "p";
    ASSERT_TRUE(d.InsertItemAtCaret(std::move(pic), name, false, false));
    EXPECT_EQ(Texts(d), "ab|<-3>|cd");
    EXPECT_EQ(d.CaretItemNo(), 1);
    const std::string layout = Layout(d);
    doc.Format();
    EXPECT_EQ(layout, Layout(d));
    doc.Undo().Undo(d);
    EXPECT_EQ(Dump(d), start);

    // A list marker into text is dropped.
    auto marker = std::make_unique<TDVMarkerItemInfo>(&d, 0, 0, 1, false);
    marker->StyleNo = dvsListMarker;
    std::string none;
    // Undo has just restored "abcd", so the marker is aimed at text again. A dropped marker still
    // counts as success: the call returns true and the text is unchanged.
    EXPECT_TRUE(d.InsertItemAtCaret(std::move(marker), none, false, false));
    EXPECT_EQ(Texts(d), "abcd");
}

// Offset 1 of item 1 is the start of the second paragraph. Both words have text style 0, so the
// join merges them into one item "abcd" in paragraph style 0, with the caret at offset 3 where the
// two words meet. No undo sequence is opened beforehand, yet one step must result.
TEST(EditAtCaret, BackspaceAtAParagraphStartJoinsInTheUpperStyle) {
    EditDoc doc;
    doc.Text("ab", 0, 0);
    doc.Text("cd", 0, 1);
    doc.Format();
    TDVEditDVData& d = doc.D();
    d.SetCaretAt(1, 1);
    const std::string start = Dump(d);
    ASSERT_TRUE(d.BackspaceAtCaret(false, false, false));
    EXPECT_EQ(Texts(d), "abcd");
    EXPECT_EQ(d.GetItem(0)->ParaNo, 0);
    EXPECT_EQ(d.CaretOffsInItem(), 3);
    EXPECT_EQ(doc.Undo().Count(), 1);
    doc.Undo().Undo(d);
    EXPECT_EQ(Dump(d), start);
}


using testsupport::BeepCounter;

// The bytes are copied by iterator range, so zero bytes inside the string are kept and the stream
// does not depend on the string's lifetime.
platform::TMemoryStream StreamOf(const std::string& bytes) {
    return platform::TMemoryStream(std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

// A DVF fragment: "XY" in text style 0, as one paragraph.
std::string DVFFragment() {
    EditDoc src;
    src.Text("XY", 0);
    platform::TMemoryStream ms;
    // This is EXPECT and not ASSERT because a fatal assertion returns without a value, which does
    // not compile in a function that returns a string. On failure the caller still receives
    // whatever was written.
    EXPECT_TRUE(src.D().WriteDVF(ms, dvfsWhole, platform::clNone, nullptr, nullptr));
    return ms.AsString();
}

const char kRTF[] = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 XY}";

// The temporary folder for files a test writes.
std::filesystem::path OutDir() {
    // getenv gives null for an unset variable, and only then is the system's temporary folder
    // used. A folder named by the variable must already exist, since opening a file for writing
    // does not create it.
    if (const char* out = std::getenv("QUORVA_TEST_OUT")) return out;
    return std::filesystem::temp_directory_path();
}

// Plays the editor's insertion bracket around op and checks that it is one
// step that undo and redo give back, laid out as a full format would.
void CheckOneStep(EditDoc& doc, const std::function<bool(TDVEditDVData&)>& op, const std::string& expected) {
    // The caller must have formatted the document, set the caret and chosen the current styles.
    // ASSERT failures in here return only from this helper, so the calling test goes on with its
    // own checks. On success the document is left in its redone state, and that is what later
    // checks in the tests look at.
    TDVEditDVData& d = doc.D();
    const std::string start = Dump(d);
    // The count is compared relative to this value and not to 1, so the helper also works on a
    // document that already has steps.
    const int undoBefore = doc.Undo().Count();
    ASSERT_TRUE(d.CanChange());
    d.BeginUndoSequence(TDVEditDVData::kUndoKindInsert, true);
    ASSERT_TRUE(op(d));
    d.Change(true);
    EXPECT_EQ(Texts(d), expected);
    EXPECT_TRUE(d.HasCaret());
    const std::string end = Dump(d), layout = Layout(d);
    // A full format puts the caret at the document's start: it goes back
    // where the operation left it.
    int caretItemNo = -1, caretOffs = 0;
    d.GetCaretPosition(caretItemNo, caretOffs);
    doc.Format();
    EXPECT_EQ(layout, Layout(d));
    d.SetCaretAt(caretItemNo, caretOffs);
    EXPECT_EQ(doc.Undo().Count(), undoBefore + 1);
    doc.Undo().Undo(d);
    EXPECT_EQ(Dump(d), start);
    EXPECT_TRUE(d.HasCaret());
    doc.Redo().Redo(d);
    EXPECT_EQ(Dump(d), end);
}

TEST(StreamsAtCaret, ContentLandsAtTheCaretInsideAWordAsOneStep) {
    using D = TDVEditDVData;
    const std::string dvf = DVFFragment();
    struct Case {
        const char* what;
        std::function<bool(D&)> op;
        std::string expected;
    };
    // The caret at offset 3 of "abcd" puts the content between "ab" and "cd". The ANSI case passes
    // an explicit length of 4, because the zero byte would otherwise end the string; that byte
    // comes in as "?". In the OEM case byte A4 is n with tilde, which is stored as F1 once
    // converted to the ANSI page. The lambdas hold `dvf` by reference and run before it goes out
    // of scope.
    const Case cases[] = {
        {"DVF mid-word", [&](D& d) {
             auto ms = StreamOf(dvf);
             return d.InsertDVFAtCaret(ms);
         }, "abXYcd"},
        {"RTF mid-word", [&](D& d) {
             auto ms = StreamOf(kRTF);
             return d.InsertRTFAtCaret(ms);
         }, "abXYcd"},
        {"text stream ANSI", [](D& d) {
             auto ms = StreamOf(std::string("x\xf1\0y", 4));
             return d.InsertTextFromStream(ms, false, false);
         }, "abx\\f1?ycd"},
        {"text stream OEM", [](D& d) {
             auto ms = StreamOf("x\xa4");
             return d.InsertTextFromStream(ms, true, false);
         }, "abx\\f1cd"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EditDoc doc;
        doc.Text("abcd", 0);
        doc.Format();
        doc.D().SetCaretAt(0, 3);
        doc.D().CurTextStyleNo = 0;
        CheckOneStep(doc, c.op, c.expected);
    }
}

// A stream of several paragraphs read into a paragraph of another style:
// the paragraph it joins at each end keeps one paragraph style (the lines
// after the caret took the stream's last paragraph without its style, and
// undoing a later edit there restyled them).
TEST(StreamsAtCaret, JoinedParagraphsKeepOneParagraphStyle) {
    // "ab" and "cd" are two lines of one paragraph in style 1, and "ef" is a separate paragraph in
    // style 2. With the caret at the start of the second line, the stream cuts the paragraph
    // between its lines: X starts a paragraph of its own and "cd" continues the one Y begins,
    // giving "ab/X/Y|cd/ef".
    EditDoc doc;
    doc.Text("ab", 0, 1);
    doc.Text("cd", 0, 1)->SetLineBreakBefore(true);
    doc.Text("ef", 0, 2);
    doc.Format();
    TDVEditDVData& d = doc.D();
    d.SetCaretAt(1, 1);  // the start of the second line
    d.CurTextStyleNo = 0;
    d.CurParaStyleNo = 0;  // the stream's paragraphs take style 0
    CheckOneStep(doc, [](TDVEditDVData& dd) {
        auto ms = StreamOf("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0 X\\par Y}");
        return dd.InsertRTFAtCaret(ms);
    }, "ab/X/Y|cd/ef");
    // Each item is compared with the first item of its own paragraph, so mixed styles inside one
    // paragraph fail whatever the style number is. The check sees the document as redo left it.
    for (int i = 0; i < d.ItemListCount(); ++i)
        EXPECT_EQ(d.GetItem(i)->ParaNo, d.GetItem(d.GetFirstParaItem(i))->ParaNo) << "item " << i << "\n" << Dump(d);
}

// Content read at a paragraph's start or end joins that paragraph at the
// edge it touches: at the start the caret's paragraph ends the content's
// last paragraph (in that paragraph's style), at the end the content's first
// paragraph continues the caret's. A fragment cut from inside a paragraph
// never joins the paragraph above the caret.
TEST(StreamsAtCaret, ContentAtAParagraphEdgeJoinsIt) {
    auto dvf = [](const std::vector<std::string>& paras, int para, bool inner) {
        EditDoc src;
        for (const std::string& p : paras) src.Text(p, 0, para);
        src.Format();
        platform::TMemoryStream ms;
        int scope = dvfsWhole;
        if (inner) {
            // Offsets 2 to length + 1 leave out the first character: for "qXY" that is 2 to 4,
            // which selects "XY". The selection starts inside the paragraph, and this is what
            // makes the fragment an inner one.
            src.D().SelectRange(0, 2, 0, src.D().ItemLength(0) + 1);  // all but the first character
            scope = dvfsSelection;
        }
        EXPECT_TRUE(src.D().WriteDVF(ms, scope, platform::clNone, nullptr, nullptr));
        return ms.AsString();
    };
    struct Case {
        const char* what;
        std::string stream;
        bool rtf;
        int caretItem, caretOffs;
        std::string expected;
        int32_t paraOfCD;  // the paragraph style "cd" ends up in (-1: the reader's)
    };
    const std::string xy = dvf({"XY"}, 0, false);
    // The caret's paragraphs are in style 1 and the DVF content in style 0. At the start of "cd"
    // the content comes first, so the joined paragraph takes style 0. At the end of "ab" the
    // content continues that paragraph, so "abXY" and the untouched "cd" stay in style 1. The
    // inner fragment brings no paragraph style of its own, so "cd" keeps 1 even though it lands
    // after "XY".
    const Case cases[] = {
        {"start of the second paragraph", xy, false, 1, 1, "ab/XYcd", 0},
        {"start of the document", xy, false, 0, 1, "XYab/cd", 1},
        {"end of the first paragraph", xy, false, 0, 3, "abXY/cd", 1},
        {"end of the document", xy, false, 1, 3, "ab/cdXY", 1},
        {"two paragraphs at a start", dvf({"X", "Y"}, 0, false), false, 1, 1, "ab/X/Ycd", 0},
        {"two paragraphs at an end", dvf({"X", "Y"}, 0, false), false, 0, 3, "abX/Y/cd", 1},
        {"inner fragment at a start", dvf({"qXY"}, 0, true), false, 1, 1, "ab/XYcd", 1},
        {"RTF at a start", "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0 XY}", true, 1, 1, "ab/XYcd", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EditDoc doc;
        doc.Text("ab", 0, 1);
        doc.Text("cd", 0, 1);
        doc.Format();
        TDVEditDVData& d = doc.D();
        d.SetCaretAt(c.caretItem, c.caretOffs);
        d.CurTextStyleNo = 0;
        d.CurParaStyleNo = 0;
        CheckOneStep(doc, [&](TDVEditDVData& dd) {
            auto ms = StreamOf(c.stream);
            return c.rtf ? dd.InsertRTFAtCaret(ms) : dd.InsertDVFAtCaret(ms);
        }, c.expected);
        for (int i = 0; i < d.ItemListCount(); ++i) {
            EXPECT_EQ(d.GetItem(i)->ParaNo, d.GetItem(d.GetFirstParaItem(i))->ParaNo) << "item " << i << "\n" << Dump(d);
            // "cd" may have merged with the content, as in "XYcd" or "cdXY", so its item is found
            // by searching the text and not by number. A value of -1 skips this check but not the
            // one above.
            if (c.paraOfCD >= 0 && d.GetItemRawText(i).find("cd") != std::string::npos) {
                EXPECT_EQ(d.GetItem(i)->ParaNo, c.paraOfCD);
            }
        }
    }
}

// The page break of the paragraph the content joins at its start stays
// where the paragraph begins: on the content's first item.
TEST(StreamsAtCaret, APageBreakStaysAtTheJoinedParagraphsStart) {
    EditDoc src;
    src.Text("XY", 0);
    platform::TMemoryStream out;
    ASSERT_TRUE(src.D().WriteDVF(out, dvfsWhole, platform::clNone, nullptr, nullptr));
    EditDoc doc;
    doc.Text("ab", 0);
    doc.Text("cd", 0, 0, dvioPageBreakBefore);
    doc.Format();
    TDVEditDVData& d = doc.D();
    d.SetCaretAt(1, 1);
    d.CurTextStyleNo = 0;
    CheckOneStep(doc, [&](TDVEditDVData& dd) {
        auto ms = StreamOf(out.AsString());
        return dd.InsertDVFAtCaret(ms);
    }, "ab/XYcd");
    // "XY" and "cd" merge into one item, which leaves two items in all, so item 1 is both the
    // content and the start of the joined paragraph. The count is a fatal check because the next
    // line indexes that item.
    ASSERT_EQ(d.ItemListCount(), 2);
    EXPECT_TRUE(d.GetItem(1)->GetPageBreakBefore());
}

TEST(StreamsAtCaret, TextFilesInAnsiAndOem) {
    const auto path = OutDir() / "quorva_insert_text.txt";
    {
        // Binary mode keeps the bytes as written; in text mode Windows would turn "\r\n" into
        // "\r\r\n" and change the number of breaks read. The enclosing block closes the file
        // before it is read back.
        std::ofstream f(path, std::ios::binary);
        f << "p\xa4q\r\nr";
    }
    // The same byte A4 separates the two pages: as ANSI it is character 164, as OEM it is 241. The
    // item is Unicode, so the converted code shows directly in the result.
    for (bool oem : {false, true}) {
        SCOPED_TRACE(oem ? "OEM" : "ANSI");
        EditDoc doc;
        doc.UText(u"ab", 2);
        doc.Format();
        doc.D().SetCaretAt(0, 2);
        doc.D().CurTextStyleNo = 2;
        CheckOneStep(doc, [&](TDVEditDVData& d) { return d.InsertTextFromFile(path.string(), oem, false); },
                     oem ? "ap{241}q/rb" : "ap{164}q/rb");
    }
    std::filesystem::remove(path);
    EditDoc doc;
    doc.Text("ab", 0);
    doc.Format();
    doc.D().SetCaretAt(0, 2);
    // The counter is created just before the call, so it counts only the beep of the failed open.
    // A missing file must return false and beep once.
    BeepCounter sound;
    EXPECT_FALSE(doc.D().InsertTextFromFile((OutDir() / "quorva_no_such_file.txt").string(), false, false));
    EXPECT_EQ(sound.beeps, 1);
}

TEST(StreamsAtCaret, TruncatedStreamsChangeNothing) {
    const std::string dvf = DVFFragment();
    // The text breaks off inside an open bold group, after a new font, a colour, a size and two
    // whole paragraphs have already been read. An import that added styles or items as it went
    // would have left some behind by then.
    const std::string rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Courier New;}}{\\colortbl;\\red255\\green0\\blue0;}"
                            "\\f0\\cf1\\fs40 XY\\par ZW\\par {\\b UV";
    for (int kind = 0; kind < 2; ++kind) {
        SCOPED_TRACE(kind == 0 ? "DVF" : "RTF");
        EditDoc doc;
        doc.Text("abcd", 0);
        doc.Format();
        TDVEditDVData& d = doc.D();
        d.SetCaretAt(0, 3);
        // An earlier step to keep.
        doc.Step(TDVEditDVData::kUndoKindInsert);
        // The typed z leaves an undo step behind, so the checks below can tell whether a failed
        // insertion keeps earlier history or drops it.
        ASSERT_TRUE(d.TypeText(u"z"));
        const std::string start = Dump(d);
        // Dump is compared separately; these counts catch text or paragraph styles that a
        // half-read stream left in the style tables, even when no item uses them.
        const int texts = doc.style.TextStyles().Count(), paras = doc.style.ParaStyles().Count();
        const int undo = doc.Undo().Count(), redo = doc.Redo().Count();
        BeepCounter sound;
        bool ok = true;
        if (kind == 0) {
            auto ms = StreamOf(dvf.substr(0, dvf.size() / 2));
            ok = d.InsertDVFAtCaret(ms);
        } else {
            auto ms = StreamOf(rtf);
            ok = d.InsertRTFAtCaret(ms);
        }
        EXPECT_FALSE(ok);
        EXPECT_EQ(sound.beeps, 1);
        EXPECT_EQ(Dump(d), start);
        EXPECT_EQ(doc.style.TextStyles().Count(), texts);
        EXPECT_EQ(doc.style.ParaStyles().Count(), paras);
        EXPECT_EQ(doc.Undo().Count(), undo);
        EXPECT_EQ(doc.Redo().Count(), redo);
        EXPECT_TRUE(d.HasCaret());
    }
}

TEST(Typing, ConsecutiveKeystrokesAreOneGroup) {
    EditDoc doc;
    doc.Text("ab", 0);
    doc.Format();
    TDVEditDVData& d = doc.D();
    d.SetCaretAt(0, 2);
    d.CurTextStyleNo = 0;
    const std::string start = Dump(d);
    // The caret is set only once, so each keystroke must move it past the new character. If it
    // stayed put, the result would be "azyxb" and not "axyzb".
    for (char16_t c : std::u16string(u"xyz")) {
        // Each keystroke in the editor's bracket.
        d.BeginUndoSequence(TDVEditDVData::kUndoKindInsert, true);
        ASSERT_TRUE(d.TypeText(std::u16string(1, c)));
        d.Change(true);
    }
    EXPECT_EQ(Texts(d), "axyzb");
    const std::string end = Dump(d), layout = Layout(d);
    doc.Format();
    EXPECT_EQ(layout, Layout(d));
    // One group, undone one character per call (the typing group's rule):
    // three undos take all three back, three redos give them back.
    EXPECT_EQ(doc.Undo().Count(), 1);
    for (int k = 0; k < 3; ++k) doc.Undo().Undo(d);
    EXPECT_EQ(Dump(d), start);
    // Count counts groups, not characters. The typing group leaves the undo list only once its
    // third character is undone, and by then it stands as one entry in the redo list.
    EXPECT_EQ(doc.Undo().Count(), 0);
    EXPECT_EQ(doc.Redo().Count(), 1);
    for (int k = 0; k < 3; ++k) doc.Redo().Redo(d);
    EXPECT_EQ(Dump(d), end);
    EXPECT_EQ(doc.Undo().Count(), 1);
}

}  // namespace

namespace {

using namespace edittest;

// A document whose item-text handler answers a fixed style (kKeep: the
// item's own) and counts its calls.
class InsTextEditData : public TDVEditDVData {
public:
    using TDVEditDVData::TDVEditDVData;
    // The value must differ from the answers given in the cases, because it means "do not answer".
    // Negative answers such as -3 have to reach the document so that its handling of them can be
    // tested.
    static constexpr int32_t kKeep = -100;
    int32_t Answer = kKeep;
    int Calls = 0;
    bool HasOnItemTextEdit() override { return true; }
    // styleNo comes in as the item's style and goes back by reference, so leaving it alone keeps
    // the style. Calls goes up either way, which lets a test prove that the handler was asked.
    void DoItemTextEdit(const std::string&, int, TDVTag&, int32_t& styleNo) override {
        ++Calls;
        if (Answer != kKeep) styleNo = Answer;
    }
};

// Passed to EditDoc's constructor, this makes the document's data an InsTextEditData. The
// static_cast in the test below is valid only because of it.
std::unique_ptr<TDocViewDVData> MakeInsTextEditData(TCustomDocView* v) {
    return std::make_unique<InsTextEditData>(v);
}

TEST(ItemTextHandler, AnsweredStyleOfTheOtherEncodingConvertsTheTextFirst) {
    using D = TDVEditDVData;
    auto backspace = [](D& d) { return d.BackspaceAtCaret(false, false, false); };
    struct Case {
        const char* what;
        int charset0, charset1;  // of text styles 0 and 1 (0: left as it is)
        std::u16string wide;     // a Unicode item of style 2, else
        std::string bytes;       // an 8-bit item of style 0
        int caret;
        int32_t answer;
        std::function<bool(D&)> op;
        std::string expected;
        int32_t styleAfter;  // of item 0
    };
    // Literals such as "ab\xe9" "cd" are split because a hex escape swallows the hex digits that
    // follow it. In the Shift-JIS cases the bytes 82 A0 are U+3042, shown as {12354}, which comes
    // out right only if charset 128 of the 8-bit style is used. Going to 8-bit, U+0436 has no
    // place in the page and becomes "?", while U+00E9 becomes E9. Answers 99, -3 and dvsDefStyle
    // name no usable style, so the item keeps its own.
    const Case cases[] = {
        {"8-bit to Unicode", 0, 0, u"", "ab\xe9" "cd", 6, 2, backspace, "ab{233}c", 2},
        {"8-bit Shift-JIS to Unicode, the old style's page", 128, 0, u"", "a\x82\xa0" "b", 5, 2, backspace,
         "a{12354}", 2},
        {"Unicode to 8-bit, odd length", 0, 0, u"a\u0436\u00e9d", "", 5, 0, backspace, "a?\\e9", 0},
        {"Unicode to 8-bit Shift-JIS, the new style's page", 0, 128, u"a\u3042b", "", 4, 1, backspace,
         "a\\82\\a0", 1},
        {"same encoding, only the style", 0, 0, u"", "abc", 4, 1, backspace, "ab", 1},
        {"out of range keeps the style", 0, 0, u"", "abc", 4, 99, backspace, "ab", 0},
        {"negative keeps the style", 0, 0, u"", "abc", 4, -3, backspace, "ab", 0},
        {"the default style number keeps the style", 0, 0, u"abc", "", 4, dvsDefStyle, backspace, "ab", 2},
        {"both halves of a word split by a picture", 0, 0, u"", "ab\xe9" "d", 3, 2,
         [](D& d) {
             auto pic = std::make_unique<TDVGraphicItemInfo>(&d, std::make_unique<platform::TBitmap>(10, 10), 0);
             pic->StyleNo = dvsPicture;
             std::string name = "p";
             return d.InsertItemAtCaret(std::move(pic), name, false, false);
         },
         "ab|<-3>|{233}d", 2},
        // The tail is cut from the word before the handler restyles its
        // first half: it keeps the word's bytes, converted with its page.
        {"both halves of a word split by Enter", 0, 0, u"", "ab\xe9" "d", 3, 2,
         [](D& d) { return d.InsertParaBreak(false); }, "ab/{233}d", 2},
        // A stream splits the word at the caret as Enter does.
        {"both halves of a word split by an RTF stream", 0, 0, u"", "ab\xe9" "d", 3, 2,
         [](D& d) {
             auto ms = StreamOf(kRTF);
             return d.InsertRTFAtCaret(ms);
         },
         "ab|XY|{233}d", 2},
        {"both halves of a word split by a DVF stream", 0, 0, u"", "ab\xe9" "d", 3, 2,
         [](D& d) {
             auto ms = StreamOf(DVFFragment());
             return d.InsertDVFAtCaret(ms);
         },
         "ab|XY|{233}d", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EditDoc doc(400, MakeInsTextEditData);
        // Zero leaves the style's charset as EditDoc set it. The charsets are changed before the
        // text is added and formatted, so the item is measured with the right page from the start.
        if (c.charset0 != 0) doc.style.TextStyles().Items(0).Charset = static_cast<uint8_t>(c.charset0);
        if (c.charset1 != 0) doc.style.TextStyles().Items(1).Charset = static_cast<uint8_t>(c.charset1);
        if (c.wide.empty()) doc.Text(c.bytes, 0);
        else doc.UText(c.wide, 2);
        doc.Format();
        auto& d = static_cast<InsTextEditData&>(doc.D());
        d.SetCaretAt(0, c.caret);
        // The answer is set only now, so building and formatting the document run with kKeep and
        // the item still has its original style when the operation starts.
        d.Answer = c.answer;
        CheckOneStep(doc, c.op, c.expected);
        // Without this check, the cases that expect the style to stay the same would also pass if
        // the handler were not called at all.
        EXPECT_GE(d.Calls, 1);
        EXPECT_EQ(d.GetItem(0)->StyleNo, c.styleAfter);
        for (int i = 0; i < d.ItemListCount(); ++i) {
            if (d.GetItem(i)->StyleNo < 0) continue;
            // The Unicode bit of every text item must agree with its style, including the second
            // half of a split word. A style changed without converting the text would fail here
            // even if the shown text looked right.
            EXPECT_EQ((d.GetItem(i)->ItemOptions & dvioUnicodeText) != 0,
                      doc.style.TextStyles().Items(d.GetItem(i)->StyleNo).Unicode)
                << i;
        }
    }
}

}  // namespace

namespace {

using namespace edittest;

// The counters of the document's list markers in document order.
std::vector<int> InsCounters(TDVEditDVData& d) {
    std::vector<int> r;
    // A document without a marker list gives an empty vector, so a comparison with expected
    // counters fails cleanly.
    if (TDVMarkerList* list = d.GetMarkerList(false))
        for (int i = 0; i < list->Count(); ++i) r.push_back(list->Items(i)->Counter);
    return r;
}

TEST(TextAtCaret, LineBreaksInAListParagraphStartNumberedParagraphs) {
    EditDoc doc;
    // Roman numbers: a renumbered marker changes its width, so a paragraph
    // not laid out again shows in the layout.
    doc.style.ListStyles().Items(0).Levels.Items(0).ListType = TDVListType::dvlstLowerRoman;
    doc.Marker();
    doc.Text("ab", 0, 0, dvioSameAsPrev);
    doc.Text("q");
    doc.Marker();
    doc.Text("cd", 0, 0, dvioSameAsPrev);
    // The widest paragraph elsewhere: the edit lays out only what it touches.
    doc.Text("wwwwwwwwwwwwwwww", 1);
    doc.Format();
    TDVEditDVData& d = doc.D();
    d.SetCaretAt(1, 2);
    d.CurTextStyleNo = 0;
    // The inserted text holds two breaks, CR LF and a lone LF, and both start a new paragraph with
    // its own marker. The caret after a in "ab" puts x behind a, and z ends up before b. The
    // marker of "cd" has to go from 2 to 4, although its paragraph is not next to the edit.
    CheckOneStep(doc, [](TDVEditDVData& e) { return e.InsertTextAtCaretW(Wide(u"x\r\ny\nz"), false); },
                 "<-11>|ax/<-11>|y/<-11>|zb/q/<-11>|cd/wwwwwwwwwwwwwwww");
    EXPECT_EQ(InsCounters(d), (std::vector<int>{1, 2, 3, 4}));
    // The items are now marker, "ax", marker, "y", marker, "zb", so item 5 at offset 2 is just
    // after the inserted z. These checks run after redo, which has to put the caret there too.
    EXPECT_EQ(d.CaretItemNo(), 5);
    EXPECT_EQ(d.CaretOffsInItem(), 2);
    for (int i = 0; i < d.ItemListCount(); ++i) EXPECT_EQ(d.GetItem(i)->ParaNo, 0) << i;
    doc.Undo().Undo(d);
    EXPECT_EQ(InsCounters(d), (std::vector<int>{1, 2}));
}

}  // namespace

namespace {

using namespace edittest;

// The document as Texts writes it, with "^" before an item that starts a
// page and checkpoints as {name}.
std::string InsShape(TDVEditDVData& d) {
    // The order within an item is separator, "^", content, checkpoint, as in "/^<-11>" or
    // "|cd{o}". Unicode characters outside ASCII also print in braces, but as numbers, so
    // checkpoint names made of letters cannot be confused with them.
    std::string r;
    for (int i = 0; i < d.ItemListCount(); ++i) {
        const TCustomDVItemInfo* it = d.GetItem(i);
        if (i > 0) r += it->StartsParagraph() ? "/" : "|";
        if (it->GetPageBreakBefore()) r += "^";
        if (it->StyleNo < 0) {
            r += "<" + std::to_string(it->StyleNo) + ">";
        } else {
            r += ShownText(d, i);
        }
        if (it->Checkpoint) r += "{" + it->Checkpoint->Name + "}";
    }
    return r;
}

// Item numbers count markers and pictures too, so this has to be called after the item has been
// added to the document. Ownership of the checkpoint passes to the document.
void InsAddCP(EditDoc& doc, int itemNo, const std::string& name, bool persistent) {
    auto cp = std::make_unique<TDVCPInfo>();
    cp->Name = name;
    cp->Persistent = persistent;
    doc.D().AddItemCheckpoint(itemNo, std::move(cp));
}

std::unique_ptr<TCustomDVItemInfo> InsPicture(TDVEditDVData& d, const char* cpName = nullptr, bool persistent = false) {
    auto pic = std::make_unique<TDVGraphicItemInfo>(&d, std::make_unique<platform::TBitmap>(12, 12), 0);
    pic->StyleNo = dvsPicture;
    // The persistent flag has an effect only together with a name; without one the picture carries
    // no checkpoint at all.
    if (cpName != nullptr) {
        pic->Checkpoint = std::make_unique<TDVCPInfo>();
        pic->Checkpoint->Name = cpName;
        pic->Checkpoint->Persistent = persistent;
    }
    return pic;
}

bool InsItemAtCaret(TDVEditDVData& d, std::unique_ptr<TCustomDVItemInfo> item) {
    // The style is read before the move, since afterwards `item` is null.
    std::string text = item->StyleNo == dvsPicture ? "p" : "";
    return d.InsertItemAtCaret(std::move(item), text, false, false);
}

// The build function adds only the case's own items. The runner appends its two at the end, so
// caretItem is not shifted by them. `check` runs after the operation and before undo, and only for
// cases that expect a change.
struct InsCase {
    const char* what;
    std::function<void(EditDoc&)> build;
    int caretItem, caretOffs;
    std::function<bool(TDVEditDVData&)> op;
    const char* expected;  // the shape after; nullptr: refused with a beep; "=": unchanged, no beep
    std::function<void(TDVEditDVData&)> check = nullptr;
};

// The widest paragraph (a picture: a word's letters may wrap), appended
// after a spacer to each document: an edit elsewhere is laid out on its
// own, and a paragraph it fails to lay out again shows.
const char kInsWide[] = "-/<-3>";

// Plays the editor's bracket around each case: one step or none, undone to
// the start, redone to the end, laid out as a full format, the caret on a
// stop.
void RunInsCases(const std::vector<InsCase>& cases) {
    for (const InsCase& c : cases) {
        SCOPED_TRACE(c.what);
        EditDoc doc;
        // Roman numbers change the marker's width: a renumbered paragraph
        // not laid out again shows in the layout.
        doc.style.ListStyles().Items(0).Levels.Items(0).ListType = TDVListType::dvlstUpperRoman;
        c.build(doc);
        doc.Text("-");
        doc.Picture(300, 10, 0);
        doc.Format();
        TDVEditDVData& d = doc.D();
        d.SetCaretAt(c.caretItem, c.caretOffs);
        // A fatal failure here or below leaves the function, so the remaining cases of the table
        // are not run.
        ASSERT_TRUE(d.HasCaret());
        const std::string start = Dump(d), startShape = InsShape(d);
        const int undoBefore = d.UndoList().Count();
        BeepCounter sound;
        ASSERT_TRUE(d.CanChange());
        d.BeginUndoSequence(TDVEditDVData::kUndoKindInsert, true);
        // Group mode is on while the operation runs, so an edit made of several changes, such as
        // removing a marker and renumbering the list, still counts as one step. An operation that
        // changed nothing would leave an empty record behind; RemoveEmptyLast drops it, so the
        // count stays as it was.
        d.SetUndoGroupMode(true);
        const bool ok = c.op(d);
        d.SetUndoGroupMode(false);
        d.UndoList().RemoveEmptyLast();
        d.Change(true);
        EXPECT_TRUE(d.HasCaret());
        if (d.HasCaret()) {
            // CaretOffs indexes the caret stops in CharEnds. The stop it points at must belong to
            // the draw item the caret claims to be in, otherwise the two have gone out of step.
            EXPECT_EQ(d.CharEnds[d.CaretOffs].DrawItemNo, d.CaretDrawItemNo) << "the caret on a stop of its line";
        }
        const std::string tail = std::string("/") + kInsWide;
        std::string shape = InsShape(d);
        // The appended "/-/<-3>" is cut off so that the expected shapes list only the case's own
        // items. If the operation damaged those two items, nothing is cut and the comparison
        // fails.
        if (shape.size() >= tail.size() && shape.compare(shape.size() - tail.size(), tail.size(), tail) == 0)
            shape.resize(shape.size() - tail.size());
        // Refused and ignored operations share these checks and differ in two values: nullptr
        // expects false and one beep, "=" expects true and silence. In both the document and the
        // number of undo steps must be as before.
        if (c.expected == nullptr || std::string(c.expected) == "=") {
            EXPECT_EQ(ok, c.expected != nullptr);
            EXPECT_EQ(sound.beeps, c.expected == nullptr ? 1 : 0);
            EXPECT_EQ(Dump(d), start);
            EXPECT_EQ(InsShape(d), startShape);
            EXPECT_EQ(d.UndoList().Count(), undoBefore) << "no trace";
            continue;
        }
        EXPECT_TRUE(ok);
        EXPECT_EQ(sound.beeps, 0);
        EXPECT_EQ(shape, c.expected);
        if (c.check) c.check(d);
        EXPECT_EQ(d.UndoList().Count(), undoBefore + 1) << "one step";
        const std::string end = Dump(d), layout = Layout(d);
        // The caret is saved because Format moves it. It is put back before Undo so that the undo
        // starts from the state the operation left.
        const int caretItem = d.CaretItemNo(), caretOffs = d.CaretOffsInItem();
        d.Format();
        EXPECT_EQ(layout, Layout(d)) << "the partial layout is a full one";
        d.SetCaretAt(caretItem, caretOffs);
        d.UndoList().Undo(d);
        EXPECT_EQ(Dump(d), start) << "undo gives the start";
        EXPECT_TRUE(d.HasCaret());
        d.RedoList().Redo(d);
        EXPECT_EQ(Dump(d), end) << "redo gives the end";
    }
}

// A check that the list markers' counters are these, in document order.
std::function<void(TDVEditDVData&)> CountersAre(std::vector<int> expected) {
    // The vector is captured by value because the check runs later, after this function's
    // parameter is gone.
    return [expected](TDVEditDVData& d) { EXPECT_EQ(InsCounters(d), expected); };
}

TEST(EditAtCaret, BackspaceCases) {
    using D = TDVEditDVData;
    const uint8_t cont = dvioSameAsPrev;
    auto bs = [](D& d) { return d.BackspaceAtCaret(false, false, false); };
    auto ctrlBs = [](D& d) { return d.BackspaceAtCaret(true, false, false); };
    auto paraStyles = [](std::vector<int32_t> expected) {
        return [expected](D& d) {
            std::vector<int32_t> got;
            // The last two items are the "-" and the picture that RunInsCases appends, so they are
            // left out of the comparison.
            for (int i = 0; i < d.ItemListCount() - 2; ++i) got.push_back(d.GetItem(i)->ParaNo);
            EXPECT_EQ(got, expected) << "paragraph styles of the items before the appended two";
        };
    };
    // Deleting an item that holds a persistent checkpoint must find it a new place: the item after
    // if that is free, else the item before. An ordinary checkpoint blocks a place too, so "ab",
    // picture{p}, "cd{o}" becomes "ab{p}|cd{o}". With both neighbours taken, Backspace is refused.
    // In the renumbering case the caret is before b, in item 3; removing marker 2 there turns the
    // last marker from 3 into 2.
    const std::vector<InsCase> cases = {
        {"Ctrl over a whole item of a line", [&](EditDoc& e) { e.Text("ab"); e.Text("cd", 1, 0, cont); }, 1, 3, ctrlBs,
         "ab"},
        {"Ctrl over a paragraph's only word", [](EditDoc& e) { e.Text("xy"); e.Text("abc"); }, 1, 4, ctrlBs, "xy/"},
        {"a list marker: the paragraph leaves the list, later ones renumber",
         [&](EditDoc& e) {
             e.Marker(); e.Text("a", 0, 0, cont); e.Marker(); e.Text("b", 0, 0, cont);
             e.Text("q"); e.Marker(); e.Text("c", 0, 0, cont);
         },
         3, 1, bs, "<-11>|a/b/q/<-11>|c", CountersAre({1, 2})},
        {"a page break", [](EditDoc& e) { e.Text("ab"); e.Text("cd", 0, 0, dvioPageBreakBefore); }, 1, 1, bs, "ab/cd"},
        {"a page break on the first item", [](EditDoc& e) { e.Text("ab", 0, 0, dvioPageBreakBefore); }, 0, 1, bs,
         "ab"},
        {"a page break on a list paragraph's marker",
         [&](EditDoc& e) {
             e.Text("x"); e.Marker()->SetPageBreakBefore(true); e.Text("ab", 0, 0, cont);
         },
         2, 1, bs, "x/<-11>|ab"},
        {"a double-byte character",
         [](EditDoc& e) { e.style.TextStyles().Items(0).Charset = 128; e.Text("a\x82\xa0"); }, 0, 4, bs, "a"},
        {"a picture's persistent checkpoint to the free item after",
         [&](EditDoc& e) { e.Text("ab"); e.Picture(); e.Text("cd", 1, 0, cont); InsAddCP(e, 1, "p", true); }, 1, 1, bs,
         "ab|cd{p}"},
        {"the item after occupied: to the item before",
         [&](EditDoc& e) {
             e.Text("ab"); e.Picture(); e.Text("cd", 1, 0, cont); InsAddCP(e, 1, "p", true); InsAddCP(e, 2, "o", false);
         },
         1, 1, bs, "ab{p}|cd{o}"},
        {"two persistent checkpoints around: refused",
         [&](EditDoc& e) {
             e.Text("ab"); e.Picture(); e.Text("cd", 1, 0, cont);
             InsAddCP(e, 0, "q", true); InsAddCP(e, 1, "p", true); InsAddCP(e, 2, "r", true);
         },
         1, 1, bs, nullptr},
        {"a picture alone on its line: the empty item takes its checkpoint",
         [&](EditDoc& e) { e.Text("x"); e.Picture(40, 20, 0); InsAddCP(e, 1, "p", true); }, 1, 1, bs, "x/{p}"},
        {"an empty paragraph with a persistent checkpoint: refused",
         [](EditDoc& e) { e.Text("x"); e.Text(""); InsAddCP(e, 1, "p", true); }, 1, 1, bs, nullptr},
        {"a list marker's persistent checkpoint stays, on its paragraph's item",
         [&](EditDoc& e) { e.Text("x"); e.Marker(); e.Text("ab", 0, 0, cont); InsAddCP(e, 1, "p", true); }, 2, 1, bs,
         "x/ab{p}"},
        {"a list marker's persistent checkpoint, the item occupied: to the first free one after",
         [&](EditDoc& e) {
             e.Text("x"); e.Marker(); e.Text("ab", 0, 0, cont); e.Text("y");
             InsAddCP(e, 1, "p", true); InsAddCP(e, 2, "o", false);
         },
         2, 1, bs, "x/ab{o}/y{p}"},
        {"a list marker before an item with a line break: the item starts the paragraph",
         [](EditDoc& e) { e.Text("q"); e.Marker(); e.Text("ab", 0, 0, dvioBR); }, 2, 1, bs, "q/ab"},
        {"an empty paragraph after a lone list marker's paragraph joins it; the marker stays",
         [](EditDoc& e) { e.Text("x"); e.Marker(); e.Text(""); }, 2, 1, bs, "x/<-11>"},
        {"an empty first line of a paragraph on a new page: the next line starts the page",
         [](EditDoc& e) { e.Text("x"); e.Text("", 0, 0, dvioPageBreakBefore); e.Text("ab", 0, 0, dvioBR); }, 2, 1, bs,
         "x/^ab"},
        {"a join into a paragraph holding a persistent checkpoint: refused",
         [](EditDoc& e) { e.Text("ab"); e.Text("cd"); InsAddCP(e, 1, "p", true); }, 1, 1, bs, nullptr},
        // The empty item that keeps a line inside a paragraph is of the
        // paragraph's style, whatever the current one.
        {"the only character of a soft-broken line, another current paragraph style",
         [](EditDoc& e) { e.Text("ab", 0, 1); e.Text("c", 0, 1, dvioBR); }, 1, 2,
         [](D& d) {
             d.CurParaStyleNo = 2;
             return d.BackspaceAtCaret(false, false, false);
         },
         "ab|", paraStyles({1, 1})},
    };
    RunInsCases(cases);
}

TEST(EditAtCaret, InsertionCases) {
    using D = TDVEditDVData;
    const uint8_t cont = dvioSameAsPrev;
    // The item is built inside the operation because it needs the document as its owner and the
    // insertion consumes it. Each case therefore gets a fresh one.
    auto insert = [](std::function<std::unique_ptr<TCustomDVItemInfo>(D&)> make) {
        return [make](D& d) { return InsItemAtCaret(d, make(d)); };
    };
    auto picture = [](const char* cp = nullptr, bool persistent = false) {
        return [cp, persistent](D& d) { return InsPicture(d, cp, persistent); };
    };
    auto brk = [](D& d) -> std::unique_ptr<TCustomDVItemInfo> {
        auto item = std::make_unique<TDVBreakItemInfo>(&d);
        item->StyleNo = dvsBreak;
        return item;
    };
    auto marker = [](D& d) -> std::unique_ptr<TCustomDVItemInfo> {
        auto item = std::make_unique<TDVMarkerItemInfo>(&d, 0, 0, 1, false);
        item->StyleNo = dvsListMarker;
        return item;
    };
    auto typeIn = [](int32_t styleNo) {
        return [styleNo](D& d) {
            // The style is set just before typing and differs from the empty item's style, so the
            // first character has to restyle that item and keep its checkpoint.
            d.CurTextStyleNo = styleNo;
            return d.TypeText(u"z");
        };
    };
    auto styleOf = [](int itemNo, int32_t styleNo) {
        return [itemNo, styleNo](D& d) { EXPECT_EQ(d.GetItem(itemNo)->StyleNo, styleNo); };
    };
    // A picture put into an empty paragraph replaces its empty item, whose checkpoint needs a new
    // holder. A picture without one takes it; if it has its own, the checkpoint moves to the next
    // item, as in "x/<-3>{c}/y{o}". When the next item is also taken, the empty item stays in
    // front to hold it: "x/{o}|<-3>{c}/y{z}". A break gets a paragraph of its own, so mid-word it
    // gives "ab/<-1>/cd". The form feed copies the list marker, and that copy carries the page
    // break.
    const std::vector<InsCase> cases = {
        {"a break mid-word", [](EditDoc& e) { e.Text("abcd"); }, 0, 3, insert(brk), "ab/<-1>/cd"},
        {"a list marker mid-word is dropped", [](EditDoc& e) { e.Text("abcd"); }, 0, 3, insert(marker), "="},
        {"a list marker into an empty paragraph renumbers the list after it",
         [&](EditDoc& e) {
             e.Marker(); e.Text("a", 0, 0, cont); e.Text(""); e.Text("q"); e.Marker(); e.Text("c", 0, 0, cont);
         },
         2, 1, insert(marker), "<-11>|a/<-11>/q/<-11>|c", CountersAre({1, 2, 3})},
        {"a form feed in a list paragraph: the marker copy starts the page",
         [&](EditDoc& e) { e.Marker(); e.Text("ab", 0, 0, cont); }, 1, 2,
         [](D& d) { return d.InsertTextAtCaretW(Wide(u"x\fy"), false); }, "<-11>|ax/^<-11>|yb",
         CountersAre({1, 2})},
        {"a picture into a bookmarked empty paragraph takes its checkpoint",
         [](EditDoc& e) { e.Text("x"); e.Text(""); e.Text("y"); InsAddCP(e, 1, "o", false); }, 1, 1,
         insert(picture()), "x/<-3>{o}/y"},
        {"an item with a persistent checkpoint beside another goes after the empty item",
         [](EditDoc& e) { e.Text("x"); e.Text(""); InsAddCP(e, 1, "p", true); }, 1, 1, insert(picture("q", true)),
         "x/{p}/<-3>{q}"},
        {"an item with its own checkpoint: the empty item's goes to the item after",
         [](EditDoc& e) { e.Text("x"); e.Text(""); e.Text("y"); InsAddCP(e, 1, "o", false); }, 1, 1,
         insert(picture("c")), "x/<-3>{c}/y{o}"},
        {"an item with its own checkpoint, the item after occupied",
         [](EditDoc& e) { e.Text("x"); e.Text(""); e.Text("y"); InsAddCP(e, 1, "o", true); InsAddCP(e, 2, "z", false); },
         1, 1, insert(picture("c")), "x/{o}|<-3>{c}/y{z}"},
        {"typed in another style into a bookmarked empty paragraph",
         [](EditDoc& e) { e.Text("x"); e.Text(""); InsAddCP(e, 1, "b", false); }, 1, 1, typeIn(1), "x/z{b}",
         styleOf(1, 1)},
        {"typed in another style into an empty paragraph with a persistent checkpoint",
         [](EditDoc& e) { e.Text("x"); e.Text("", 0, 1); InsAddCP(e, 1, "p", true); }, 1, 1, typeIn(2), "x/z{p}",
         styleOf(1, 2)},
        {"a break right after a lone list marker goes after the marker's empty item",
         [](EditDoc& e) { e.Text("x"); e.Marker(); }, 1, 1, insert(brk), "x/<-11>|/<-1>"},
        {"a picture into an empty line after a lone list marker keeps that line",
         [](EditDoc& e) { e.Text("x"); e.Marker(); e.Text("", 0, 0, dvioBR); }, 2, 1, insert(picture()), "x/<-11>|<-3>",
         [](D& d) { EXPECT_TRUE(d.GetItem(2)->GetLineBreakBefore()); }},
        {"a break at the start of a paragraph after a lone list marker's goes before it",
         [](EditDoc& e) { e.Text("x"); e.Marker(); e.Text("ab"); }, 2, 1, insert(brk), "x/<-11>/<-1>/ab"},
        {"a break before a line after a lone list marker gets a paragraph of its own",
         [](EditDoc& e) { e.Text("x"); e.Marker(); e.Text("ab", 0, 0, dvioBR); }, 2, 1, insert(brk), "x/<-11>/<-1>/ab"},
        {"a list marker into an empty line inside a paragraph is dropped",
         [](EditDoc& e) { e.Text("ab"); e.Text("", 0, 0, dvioBR); }, 1, 1, insert(marker), "="},
    };
    RunInsCases(cases);
}

}  // namespace
