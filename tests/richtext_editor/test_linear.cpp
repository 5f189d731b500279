// Linear character positions and the view's text messages: counting,
// positions both ways, selection and text ranges, with tables, notes,
// pictures and markers, for both separator lengths.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "EditDocs.h"
#include "platform/rtl/Classes.h"
#include "richtext/edit/DVTable.h"
#include "richtext/model/DVNote.h"
#include "richtext/model/DVUni.h"
#include "richtext/view/LinearPositions.h"

namespace {

using namespace richtext;

// Sets the program-wide separator length for one test.
struct SeparatorLength {
    int old;
    // The old value is read in the initializer list, before the body overwrites the global, so
    // guards of different lengths can follow or nest and each puts back what it found. The length
    // changes at the point of declaration, not for the whole test.
    explicit SeparatorLength(int n) : old(LinearSeparatorLength) { LinearSeparatorLength = n; }
    ~SeparatorLength() { LinearSeparatorLength = old; }
};

// Plain text written with separators as "\r", in the form of the given length.
std::u16string WithSeparators(std::u16string text, int sep) {
    // With length 1 the "\r" form used in the tables and oracles is already the expected text.
    if (sep == 1) return text;
    std::u16string r;
    for (char16_t c : text) {
        r += c;
        // "ab\rcd" becomes "ab\r\ncd", 5 units grow to 7. Input must hold no "\n" of its own next
        // to a "\r", or it would be doubled.
        if (c == u'\r') r += u'\n';
    }
    return r;
}

// Whether position p falls between the two units of a "\r\n" separator.
bool InsideSeparator(const std::u16string& text, size_t p) {
    // In "ab\r\ncd" only p = 3 qualifies. The bounds come first because p - 1 wraps around at 0
    // and text[p] would lie past the end at size(). With one-unit separators the answer is false
    // for every p.
    return p > 0 && p < text.size() && text[p - 1] == u'\r' && text[p] == u'\n';
}

std::string Show(const std::u16string& s) {
    std::string r;
    for (char16_t c : s) {
        if (c == u'\r') r += "\\r";
        else if (c == u'\n') r += "\\n";
        else if (c == u'\t') r += "\\t";
        else if (c < 128) r += static_cast<char>(c);
        else r += "\\u" + std::to_string(static_cast<int>(c));
    }
    return r;
}

struct LinearDoc : edittest::EditDoc {
    LinearDoc() : EditDoc(500) {}

    int Count() { return D().ItemListCount(); }
    // Appends at the end, continuing the current paragraph by default; options 0 starts a new one.
    // The raw pointer is taken before the item is handed to the document.
    TCustomDVItemInfo* Tab(uint8_t options = dvioSameAsPrev) {
        auto tab = std::make_unique<TDVTabItemInfo>(&D());
        tab->StyleNo = dvsTab;
        tab->ParaNo = 0;
        tab->ItemOptions = options;
        TCustomDVItemInfo* raw = tab.get();
        D().InsertItemAt(Count(), "", std::move(tab));
        return raw;
    }
    // A 2 x 2 table, cells in row order.
    TDVTableItemInfo* Table(const std::vector<std::string>& cells, uint8_t options = 0) {
        // Needs exactly four texts or more: cell (1, 0) reads cells[2]. Paragraph number -1
        // continues the empty item that a new cell already contains, so a filled cell has two
        // items.
        auto t = TDVTableItemInfo::CreateWithSize(2, 2, &D());
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 2; ++c) t->GetCell(r, c)->AddStyledText(cells[static_cast<size_t>(r * 2 + c)], 0, -1);
        t->ParaNo = 0;
        t->ItemOptions = options;
        TDVTableItemInfo* raw = t.get();
        D().InsertItemAt(Count(), "", std::move(t));
        return raw;
    }
    TCustomDVItemInfo* Footnote(const std::string& text) {
        auto note = std::make_unique<TDVFootnoteItemInfo>(&D(), 0, 1, false);
        note->ParaNo = 0;
        // Keeps the note in the line of the text before it, so it adds no separator. Its own text
        // goes into the note's Document and adds nothing to the count: the whole footnote takes
        // one position.
        note->SetContinuesPara(true);
        note->Document->AddTextItem(text, 0, {}, 0);
        TCustomDVItemInfo* raw = note.get();
        D().InsertItemAt(Count(), "", std::move(note));
        return raw;
    }

    // The whole text through WM_GETTEXT, sized by WM_GETTEXTLENGTH.
    std::u16string All() {
        // The two messages are checked against each other: the buffer has room for exactly the
        // announced length and the terminator, and the text must fill it.
        const int64_t length = view->WMGetTextLength();
        // The '#' filling makes the terminator check meaningful, since a null found there must
        // have been written by the call.
        std::u16string buffer(static_cast<size_t>(length) + 1, u'#');
        const int64_t n = view->WMGetText(buffer.data(), static_cast<int32_t>(buffer.size()));
        EXPECT_EQ(n, length);
        EXPECT_EQ(buffer[static_cast<size_t>(n)], u'\0');
        buffer.resize(static_cast<size_t>(n));
        return buffer;
    }
    // The size counts units including the terminator and must be at least 1, because buffer[n] is
    // read even when n is 0. With the default of 1000 a longer text would come back cut.
    std::u16string Range(int32_t from, int32_t to, int32_t size = 1000) {
        std::u16string buffer(static_cast<size_t>(size), u'#');
        const int64_t n = view->EMGetTextRange(from, to, buffer.data(), size);
        EXPECT_EQ(buffer[static_cast<size_t>(n)], u'\0');
        buffer.resize(static_cast<size_t>(n));
        return buffer;
    }
    void Sel(int32_t& start, int32_t& end, int64_t* packed = nullptr) {
        // Neither end can be -7 in a real answer, so a call that leaves its outputs untouched
        // shows up.
        start = end = -7;
        const int64_t r = view->EMGetSel(&start, &end);
        if (packed != nullptr) *packed = r;
    }
    // Position p to an item position and back (ItemToLinear counts the
    // root's first separator).
    void ExpectRoundTrip(int64_t p, const std::string& where) {
        // The search starts at the root but may end in a table cell, so the way back has to start
        // from the document found. With separator 1 and p = 3 in "ab\rcd", ItemToLinear gives 4,
        // and taking off the root's leading separator gives 3.
        TCustomDVData* root = &D();
        int64_t linear = p;
        int offs = 0, itemNo = -1;
        TCustomDVData* found = nullptr;
        ASSERT_TRUE(LinearToItem(root, root, linear, offs, itemNo, found)) << where << " p=" << p;
        int64_t back = 0;
        ASSERT_TRUE(ItemToLinear(root, root, found, back, offs, itemNo)) << where << " p=" << p;
        EXPECT_EQ(back - LinearSeparator(), p) << where << " item " << itemNo << " offs " << offs;
    }
};

// --- Counting, text and positions, one table of documents ---

struct Case {
    const char* name;
    // Only adds items; the test formats the document afterwards.
    std::function<void(LinearDoc&)> build;
    std::u16string text;  // separators as "\r"
};

// In the expected texts each table cell has a separator in front and the last one also has one
// behind, so four empty cells give five. A table that starts a paragraph after other items adds
// the paragraph's own separator first: "ab\r\r1". One that continues a paragraph does not:
// "ab\r1". Pictures, markers and footnotes each stand as one space.
const std::vector<Case>& Cases() {
    static const std::vector<Case> cases = {
        {"two paragraphs", [](LinearDoc& d) { d.Text("ab"); d.Text("cd"); }, u"ab\rcd"},
        {"empty document", [](LinearDoc&) {}, u""},
        {"one empty paragraph", [](LinearDoc& d) { d.Text(""); }, u""},
        {"empty paragraphs", [](LinearDoc& d) { d.Text(""); d.Text(""); d.Text("x"); }, u"\r\rx"},
        {"tab and picture",
         [](LinearDoc& d) { d.Text("a"); d.Tab(); d.Picture(); d.Text("b", 0, 0, dvioSameAsPrev); }, u"a\t b"},
        {"paragraph starting with a tab", [](LinearDoc& d) { d.Text("a"); d.Tab(0); d.Text("b", 0, 0, dvioSameAsPrev); },
         u"a\r\tb"},
        {"ends in a picture", [](LinearDoc& d) { d.Text("ab"); d.Picture(40, 20, 0); }, u"ab\r "},
        {"ends in a table", [](LinearDoc& d) { d.Text("ab"); d.Table({"1", "2", "3", "4"}); }, u"ab\r\r1\r2\r3\r4\r"},
        {"starts with a table",
         [](LinearDoc& d) { d.Table({"1", "2", "3", "4"}); d.Text("z"); }, u"\r1\r2\r3\r4\r\rz"},
        {"empty cells", [](LinearDoc& d) { d.Table({"", "", "", ""}); }, u"\r\r\r\r\r"},
        {"table continuing a paragraph",
         [](LinearDoc& d) { d.Text("ab"); d.Table({"1", "", "", "4"}, dvioSameAsPrev); d.Text("c"); },
         u"ab\r1\r\r\r4\r\rc"},
        {"a footnote counts one",
         [](LinearDoc& d) { d.Text("ab"); d.Footnote("note text"); d.Text("c", 0, 0, dvioSameAsPrev); }, u"ab c"},
        {"marker and line break",
         [](LinearDoc& d) { d.Marker(); d.Text("x", 0, 0, dvioSameAsPrev); d.Text("y", 0, 0, dvioBR); }, u" x\ry"},
        {"8-bit and Unicode text",
         [](LinearDoc& d) {
             // The literal is split because "\xF1a" would be read as one hex escape. The byte F1
             // must come out as U+00F1, the same unit the Unicode item after it yields.
             d.Text("pi\xF1" "a");
             d.UText(u"\u00F1and\u00FA \u4F60\u597D", 2, 0, dvioSameAsPrev);
         },
         u"pi\u00F1a\u00F1and\u00FA \u4F60\u597D"},
    };
    return cases;
}

TEST(LinearPositions, DocumentsAsPlainText) {
    for (int sep : {1, 2}) {
        SeparatorLength guard(sep);
        for (const Case& c : Cases()) {
            SCOPED_TRACE(std::string(c.name) + ", separator " + std::to_string(sep));
            LinearDoc d;
            // A fresh document is built for each separator length, so nothing carries over between
            // the two passes.
            c.build(d);
            d.Format();
            const std::u16string expected = WithSeparators(c.text, sep);
            // Lengths are in UTF-16 units, with both units of a "\r\n" counted.
            EXPECT_EQ(d.view->WMGetTextLength(), static_cast<int64_t>(expected.size()));
            EXPECT_EQ(GetLinearTextLength(*d.view), static_cast<int64_t>(expected.size()));
            EXPECT_EQ(Show(d.All()), Show(expected));
            EXPECT_EQ(Show(GetLinearTextRange(*d.view, 0, -1)), Show(expected));
            // Unit by unit, the ranges make up the text.
            std::u16string units;
            // Ranges may cut a separator in two: with length 2, one step gives "\r" and the next
            // "\n". Item positions cannot do that, which is why the round trip below skips the
            // middle of a separator.
            for (size_t p = 0; p < expected.size(); ++p)
                units += d.Range(static_cast<int32_t>(p), static_cast<int32_t>(p + 1));
            EXPECT_EQ(Show(units), Show(expected));
            // The end of the text, p == size(), is a valid caret position and is included. An
            // empty document has no item to land on, so it is left out.
            for (size_t p = 0; p <= expected.size() && d.Count() > 0; ++p)
                if (!InsideSeparator(expected, p)) d.ExpectRoundTrip(static_cast<int64_t>(p), c.name);
            // Past the end there is no position (an empty document has none).
            TCustomDVData* root = &d.D();
            // For "ab\rcd" position 5 is the caret after "d" and 6 is the first to fail. In the
            // empty document 0 fails already.
            int64_t past = static_cast<int64_t>(expected.size()) + (d.Count() > 0 ? 1 : 0);
            int offs = 0, itemNo = 0;
            TCustomDVData* found = nullptr;
            EXPECT_FALSE(LinearToItem(root, root, past, offs, itemNo, found));
        }
    }
}

TEST(LinearPositions, CaretBeforeTheSecondParagraph) {
    LinearDoc d;
    d.Text("ab");
    d.Text("cd");
    d.Format();
    TCustomDVData* root = &d.D();
    // In "ab\rcd" position 3 comes right after the separator. Offsets in text items count from 1,
    // so the caret before "c" is item 1, offset 1.
    int64_t linear = 3;
    int offs = 0, itemNo = -1;
    TCustomDVData* found = nullptr;
    ASSERT_TRUE(LinearToItem(root, root, linear, offs, itemNo, found));
    EXPECT_EQ(found, root);
    EXPECT_EQ(itemNo, 1);
    EXPECT_EQ(offs, 1);
    // A separator of 2: the end of "ab" is 2, "c" starts at 4 and 3 lies
    // inside the separator, which goes on to the caret before "c".
    SeparatorLength guard(2);
    // The document is not formatted again after the length changes: the length is applied when a
    // position is converted, not stored with the layout.
    for (int64_t p : {int64_t{3}, int64_t{4}}) {
        linear = p;
        ASSERT_TRUE(LinearToItem(root, root, linear, offs, itemNo, found));
        EXPECT_EQ(itemNo, 1);
        EXPECT_EQ(offs, 1);
    }
}

TEST(LinearPositions, BackwardSelectionKeepsItsDirection) {
    for (int sep : {1, 2}) {
        SeparatorLength guard(sep);
        LinearDoc d;
        d.Text("ab");
        d.Text("cd");
        d.Format();
        // From before "d" back to after "b".
        d.view->SelectRange(1, 2, 0, 3);
        int64_t start = 0, length = 0;
        GetLinearSelection(*d.view, start, length);
        // The start lies before "d": 2 for "ab", the separator, 1 for "c". The selection ends at
        // 2, so its length is 2 - (3 + sep), which is -1 - sep; the minus sign is what records the
        // direction.
        EXPECT_EQ(start, 3 + sep);
        EXPECT_EQ(length, -1 - sep);
        int32_t s = 0, e = 0;
        int64_t packed = 0;
        d.Sel(s, e, &packed);
        // EM_GETSEL loses the direction: it reports the smaller position first, whichever end the
        // caret is at.
        EXPECT_EQ(s, 2);
        EXPECT_EQ(e, 3 + sep);
        // Start in the low 16 bits, end in the high ones; with separator 1 that is 4 << 16 | 2.
        // The same value is returned when no pointers are passed.
        EXPECT_EQ(packed, (int64_t{3 + sep} << 16) | 2);
        EXPECT_EQ(d.view->Perform(EM_GETSEL, 0, 0), packed);
        // Without a selection the caret stands for it: it stayed where the
        // selection ended.
        d.view->Deselect();
        GetLinearSelection(*d.view, start, length);
        EXPECT_EQ(start, 2);
        EXPECT_EQ(length, 0);
    }
}

TEST(LinearPositions, SelectionAcrossACellBoundaryDoesNothing) {
    LinearDoc d;
    d.Text("ab");
    TDVTableItemInfo* t = d.Table({"1", "22", "3", "4"});
    d.Format();
    // "ab\r\r1\r22\r3\r4\r": "1" at 4, "22" at 6.
    d.view->EMSetSel(1, 2);
    // The second argument is a length: 1 + 4 ends at 5, inside the first cell, while 1 lies in the
    // view's own document. The call reports failure and the selection 1..2 stays, as it does for
    // the same range through EMSetSel.
    EXPECT_FALSE(SetLinearSelection(*d.view, 1, 4));
    d.view->EMSetSel(1, 5);
    int32_t s = 0, e = 0;
    d.Sel(s, e);
    EXPECT_EQ(s, 1);
    EXPECT_EQ(e, 2);
    // Two cells are two documents too.
    EXPECT_FALSE(SetLinearSelection(*d.view, 5, 2));
    // Both ends in one cell select in that cell (its first item is the
    // empty one the cell was made with, "22" continues it).
    ASSERT_TRUE(SetLinearSelection(*d.view, 6, 2));
    TDVTableCellData* cell = t->GetCell(0, 1);
    // The range 6..8 covers "22". Its start resolves to the empty first item and its end to offset
    // 3 of item 1, after the second character.
    ASSERT_EQ(cell->ItemListCount(), 2);
    int si = -1, so = 0, ei = -1, eo = 0;
    cell->GetSelBounds(si, so, ei, eo, true);
    EXPECT_EQ(si, 0);
    EXPECT_EQ(so, 1);
    EXPECT_EQ(ei, 1);
    EXPECT_EQ(eo, 3);
    int64_t at = 0;
    ASSERT_TRUE(ItemToLinear(&d.D(), &d.D(), cell, at, eo, ei));
    // ItemToLinear answers 9, counting the root's leading separator of one unit, so the caret is
    // at 8.
    EXPECT_EQ(at - 1, 8);
}

TEST(LinearPositions, GetSelBeyondSixteenBits) {
    LinearDoc d;
    // Long enough for positions that do not fit the 16-bit halves of the packed result.
    d.Text(std::string(70000, 'x'));
    d.Format();
    d.view->EMSetSel(65000, 70000);
    int32_t s = 0, e = 0;
    int64_t packed = 0;
    d.Sel(s, e, &packed);
    // -1 tells the caller that the packed form cannot hold the ends; the pointers still receive
    // full 32-bit values.
    EXPECT_EQ(packed, -1);
    EXPECT_EQ(s, 65000);
    EXPECT_EQ(e, 70000);
    // 65535 is the last position that fits, and 65536 below the first that does not. One end too
    // large is enough for -1, even with the start at 10.
    d.view->EMSetSel(65535, 65535);
    d.Sel(s, e, &packed);
    EXPECT_EQ(packed, (int64_t{65535} << 16) | 65535);
    d.view->EMSetSel(10, 65536);
    d.Sel(s, e, &packed);
    EXPECT_EQ(packed, -1);
    EXPECT_EQ(s, 10);
    EXPECT_EQ(e, 65536);
    EXPECT_EQ(d.view->Perform(EM_GETSEL, 0, 0), -1);
}

TEST(LinearPositions, SetSelClampsAndTheTwoSpecialCases) {
    LinearDoc d;
    d.Text("ab");
    d.Text("cd");
    d.Format();
    // The first two fields go to EMSetSel as they are, the next two are what EM_GETSEL must
    // answer, in ascending order. For {3, -5} the end becomes 0 and 3..0 reads back as 0..3.
    struct Row {
        int64_t start, end;
        int32_t selStart, selEnd;  // then read back
        bool selected;
    };
    const Row rows[] = {
        {2, 1000, 2, 5, true},      // an end past the text stops at its end
        {1000, 2000, 5, 5, false},  // both past: an empty selection at the end
        {3, -5, 0, 3, true},        // a negative end (not -1 with start 0) is 0
        {-3, 2, 0, 2, true},        // a negative start other than -1 is 0
        {0, -1, 0, 5, true},        // everything
        {4, 1, 1, 4, true},         // backwards
        {-1, 3, 2, 2, false},       // deselects: the caret stays at the end of 1..2
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::to_string(r.start) + ".." + std::to_string(r.end));
        // Every row starts from the same selection, so rows do not depend on their order. The
        // deselecting row needs it too: its caret is expected at 2, the end of this selection.
        d.view->EMSetSel(1, 2);
        EXPECT_EQ(d.view->EMSetSel(r.start, r.end), 0);
        int32_t s = 0, e = 0;
        d.Sel(s, e);
        EXPECT_EQ(s, r.selStart);
        EXPECT_EQ(e, r.selEnd);
        EXPECT_EQ(d.view->HasSelection(), r.selected);
    }
    // The same by number; 32-bit -1 in wParam deselects.
    d.view->Perform(EM_SETSEL, 0, 0xFFFFFFFFu);
    int32_t s = 0, e = 0;
    d.Sel(s, e);
    // As a 64-bit lParam 0xFFFFFFFF is a large positive number; read as -1 or cut at the text's
    // end, it gives 5 either way.
    EXPECT_EQ(e, 5);
    d.view->Perform(EM_SETSEL, 0xFFFFFFFFu, 0);
    // Here the reading as 32-bit -1 matters: a start merely cut to 5 with an end of 0 would leave
    // everything selected.
    EXPECT_FALSE(d.view->HasSelection());
}

TEST(LinearPositions, TextRangeAndTextKeepToTheirBuffers) {
    LinearDoc d;
    d.Text("ab");
    d.Text("cd");
    d.Format();
    // The terminator takes one of the three units, so two are left for text.
    EXPECT_EQ(Show(d.Range(1, -1, 3)), "b\\r");  // "to the end" in a buffer of 3
    EXPECT_EQ(Show(d.Range(0, -1)), "ab\\rcd");
    EXPECT_EQ(Show(d.Range(4, 100)), "d");
    EXPECT_EQ(Show(d.Range(3, 3)), "");
    // Only an end of -1 means "to the end"; another end before the start, like a negative start or
    // one past the text, gives an empty string.
    EXPECT_EQ(Show(d.Range(3, 1)), "");
    EXPECT_EQ(Show(d.Range(-1, 2)), "");
    EXPECT_EQ(Show(d.Range(9, 12)), "");
    // A buffer of one unit holds just the terminator. With size 0 or no buffer, as below, nothing
    // is written and the answer is 0.
    EXPECT_EQ(Show(d.Range(0, 5, 1)), "");
    char16_t one = u'#';
    EXPECT_EQ(d.view->EMGetTextRange(0, 2, nullptr, 10), 0);
    EXPECT_EQ(d.view->EMGetTextRange(0, 2, &one, 0), 0);
    EXPECT_EQ(one, u'#');

    char16_t buffer[8];
    // The size includes the terminator but the answer does not: 3 units hold "ab" and the null,
    // and 2 is returned.
    EXPECT_EQ(d.view->WMGetText(buffer, 3), 2);
    EXPECT_EQ(std::u16string(buffer), u"ab");
    EXPECT_EQ(d.view->WMGetText(buffer, 1), 0);
    EXPECT_EQ(buffer[0], u'\0');
    EXPECT_EQ(d.view->WMGetText(buffer, 0), 0);
    EXPECT_EQ(d.view->WMGetText(nullptr, 8), 0);
    EXPECT_EQ(d.view->WMGetText(buffer, 8), 5);
    EXPECT_EQ(std::u16string(buffer), u"ab\rcd");
    EXPECT_EQ(d.view->Perform(WM_GETTEXTLENGTH, 0, 0), 5);

    LinearDoc empty;
    empty.Format();
    // Overwrites what the earlier calls left, so the null found afterwards comes from this call on
    // the empty document.
    buffer[0] = u'#';
    EXPECT_EQ(empty.view->WMGetText(buffer, 8), 0);
    EXPECT_EQ(buffer[0], u'\0');
    EXPECT_EQ(empty.view->WMGetTextLength(), 0);
    EXPECT_EQ(empty.Range(0, -1), u"");
}

TEST(LinearPositions, MessagesNeedTheirFlag) {
    LinearDoc d;
    d.Text("ab");
    d.Text("cd");
    d.Format();
    d.view->EMSetSel(1, 2);
    // Clears only this bit and leaves the other flags as they were. From here on the view must
    // ignore the text messages without touching the caller's variables.
    d.view->SetFlags(d.view->Flags() & ~0x0800);
    EXPECT_FALSE(d.view->AnswersTextMessages());
    int32_t s = -7, e = -7;
    EXPECT_EQ(d.view->EMGetSel(&s, &e), 0);
    EXPECT_EQ(s, -7);
    EXPECT_EQ(d.view->WMGetTextLength(), 0);
    EXPECT_EQ(d.view->Perform(WM_GETTEXTLENGTH, 0, 0), 0);
    char16_t buffer[8] = {u'#'};
    EXPECT_EQ(d.view->WMGetText(buffer, 8), 0);
    EXPECT_EQ(d.view->EMGetTextRange(0, 2, buffer, 8), 0);
    // No terminator is written either, unlike for an empty document, where the buffer gets a null.
    EXPECT_EQ(buffer[0], u'#');
    // Must have no effect, but that can be seen only once the flag is set again, because EM_GETSEL
    // is silent too. The selection is then still 1..2.
    d.view->EMSetSel(0, -1);
    EXPECT_EQ(d.view->WMSetText(u"new"), 0);
    EXPECT_EQ(d.D().ItemListCount(), 2);
    d.view->SetFlags(d.view->Flags() | 0x0800);
    d.Sel(s, e);
    EXPECT_EQ(s, 1);
    EXPECT_EQ(e, 2);
}

TEST(LinearPositions, SetTextReplacesTheDocument) {
    {
        LinearDoc d;  // style 0 is 8-bit
        d.Text("old");
        d.Format();
        const std::string before = edittest::Dump(d.D());
        // An empty text is refused with 0 and the dump shows the old document unchanged.
        EXPECT_EQ(d.view->WMSetText(u""), 0);
        EXPECT_EQ(edittest::Dump(d.D()), before);
        // "\r\n" and a lone "\n" each end one paragraph, so "\n\n" leaves an empty one in between:
        // four paragraphs, with the tab kept inside the second.
        EXPECT_EQ(d.view->WMSetText(u"ni\u00F1o\r\ndos\tx\n\ntres"), 1);
        EXPECT_EQ(Show(d.All()), Show(u"ni\u00F1o\rdos\tx\r\rtres"));
        // The item stores its text as bytes in the 8-bit style, with U+00F1 as the single byte F1.
        EXPECT_EQ(d.D().GetItemRawText(0), "ni\xF1o");
        EXPECT_EQ(d.D().ItemStyleNo(0), 0);
        EXPECT_EQ(d.D().ItemParaNo(0), 0);
    }
    {
        LinearDoc d;
        // Set before the text arrives, because the style decides whether the new items are stored
        // as Unicode. The Chinese characters and U+010A need it.
        d.style.TextStyles().Items(0).Unicode = true;
        EXPECT_EQ(d.view->WMSetText(u"\u4F60\u597D\r\n\u00F1\ta\u010A"), 1);
        // U+010A holds a line feed in its low byte: one character still.
        EXPECT_EQ(Show(d.All()), Show(u"\u4F60\u597D\r\u00F1\ta\u010A"));
        EXPECT_TRUE(d.D().GetItem(0)->ItemOptions & dvioUnicodeText);
        EXPECT_TRUE(d.view->HasSelection() || d.D().DrawLines.Count() > 0);  // laid out
    }
}

// The editor answers its own messages and hands the rest to the view.
class TMessageView : public TDocView {
public:
    using TDocView::TDocView;
    // Intercepts one message number and passes the others on with their arguments and results
    // unchanged, so the text messages keep working in a derived class.
    int64_t Perform(uint32_t msg, uint64_t wParam, int64_t lParam) override {
        if (msg == 0x0304) return 42;  // WM_UNDO
        return TDocView::Perform(msg, wParam, lParam);
    }
};

TEST(LinearPositions, PerformByNumber) {
    edittest::EditDoc d;
    // Declared after d, so it is destroyed before the form and style it was given.
    TMessageView v(&d.form);
    v.SetStyle(&d.style);
    v.AddStyledText("abc", 0, 0);
    v.Format();
    // Calls go through the base class, which checks that Perform is dispatched virtually: the 42
    // can only come from the override.
    TCustomDocView& base = v;
    EXPECT_EQ(base.Perform(0x0304, 0, 0), 42);
    EXPECT_EQ(base.Perform(WM_GETTEXTLENGTH, 0, 0), 3);
    EXPECT_EQ(base.Perform(0x0300, 0, 0), 0);  // WM_CUT: nothing in a view
    EXPECT_EQ(base.Perform(0x7FFF, 1, 2), 0);
    base.Perform(EM_SETSEL, 1, 3);
    EXPECT_EQ(base.Perform(EM_GETSEL, 0, 0), (int64_t{3} << 16) | 1);
}

TEST(LinearPositions, InnermostEditingDataFollowsTheEditors) {
    LinearDoc d;
    d.Text("ab");
    d.Format();
    EXPECT_EQ(GetInnermostEditingData(*d.view), &d.D());
    auto child = std::make_unique<TDocView>(d.view.get());
    TDocView* editor = child.get();
    // release() gives up the unique_ptr's hold before the view gets the editor. The pointer in
    // editor must not be used after DestroyChildEditor below.
    d.view->SetInplaceEditor(child.release(), d.D().GetItem(0));
    EXPECT_EQ(GetInnermostEditingData(*d.view), &editor->DVData());
    // An editor whose document the view's does not hold: no selection.
    int32_t s = -7, e = -7;
    d.view->EMGetSel(&s, &e);
    // The initial -7 is replaced by 0: the message is answered, as an empty selection at the
    // start, rather than ignored as it is without the flag.
    EXPECT_EQ(s, 0);
    EXPECT_EQ(e, 0);
    d.view->DestroyChildEditor();
    EXPECT_EQ(GetInnermostEditingData(*d.view), &d.D());
}

// --- Properties over random documents ---

// Random text of 8-bit (Windows-1252) or Unicode items.
struct TextMaker {
    // A reference, so the texts and the test's own choices draw from one sequence. With a fixed
    // seed a failing document number can be reproduced.
    std::mt19937& rng;
    // Gives 0 to n - 1; n must be positive, since the remainder by 0 is undefined.
    int Below(int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); }
    // Adds a text item and answers its UTF-16 form.
    std::u16string Add(LinearDoc& d, uint8_t options, int maxLength = 6) {
        // Every character here has a code below 256 that means the same in Windows-1252, which
        // lets the loop below make the bytes by a plain cast. U+20AC could not be in this set; it
        // is in the wide one.
        static const char16_t kLatin[] = u"abcdexyz \u00F1\u00E1\u00E9\u00BF";
        static const char16_t kWide[] = u"abc \u00F1\u4F60\u597D\u010A\u20AC";
        // May be 0, so empty text items occur among the others.
        const int n = Below(maxLength + 1);
        std::u16string text;
        if (Below(2) == 0) {
            // The - 1 leaves out the array's terminating null, which would otherwise turn up as a
            // character.
            for (int i = 0; i < n; ++i) text += kLatin[Below(static_cast<int>(std::size(kLatin)) - 1)];
            std::string bytes;
            for (char16_t c : text) bytes += static_cast<char>(c);  // Latin-1 codes, the same in 1252
            d.Text(bytes, 0, 0, options);
        } else {
            for (int i = 0; i < n; ++i) text += kWide[Below(static_cast<int>(std::size(kWide)) - 1)];
            d.UText(text, 2, 0, options);
        }
        return text;
    }
};

// Text, tabs, line breaks and paragraphs against the plain-text export
// (UTF-16, separator "\r\n"), which writes no line end after the last
// paragraph: the same text.
TEST(LinearPositions, RandomDocumentsMatchThePlainTextExport) {
    SeparatorLength guard(2);
    std::mt19937 rng(4105);
    TextMaker make{rng};
    for (int doc = 0; doc < 40; ++doc) {
        SCOPED_TRACE("document " + std::to_string(doc));
        LinearDoc d;
        const int paras = 1 + make.Below(10);
        for (int p = 0; p < paras; ++p) {
            const int parts = 1 + make.Below(4);
            for (int k = 0; k < parts; ++k) {
                // The first part always starts a paragraph. Later ones start a new line within it
                // one time in four and otherwise continue the line; both line breaks and
                // paragraphs appear as separators in the text.
                const uint8_t options = k == 0 ? 0 : make.Below(4) == 0 ? dvioBR : dvioSameAsPrev;
                if (make.Below(4) == 0) d.Tab(options);
                else make.Add(d, options);
            }
        }
        d.Format();
        platform::TMemoryStream ms;
        ASSERT_TRUE(d.view->WriteTextW(ms, 0, false, true));
        const std::u16string exported = CopyBytesToWideString(ms.AsString());
        EXPECT_EQ(Show(d.All()), Show(exported));
    }
}

// Pictures, markers, tabs, line breaks and a 2 x 2 table against the text
// the builder records as it goes.
TEST(LinearPositions, RandomDocumentsAgainstTheirOracle) {
    for (int sep : {1, 2}) {
        SeparatorLength guard(sep);
        // Gives each separator length its own sequence of documents, seeds 42 and 43.
        std::mt19937 rng(41 + sep);
        TextMaker make{rng};
        for (int doc = 0; doc < 25; ++doc) {
            SCOPED_TRACE("separator " + std::to_string(sep) + ", document " + std::to_string(doc));
            LinearDoc d;
            std::u16string oracle;  // separators as "\r"
            const int paras = 1 + make.Below(8);
            bool tableDone = false;
            for (int p = 0; p < paras; ++p) {
                // Separators stand between paragraphs, so the first adds none.
                if (p > 0) oracle += u'\r';
                if (!tableDone && make.Below(3) == 0) {
                    std::vector<std::string> cells;
                    for (int c = 0; c < 4; ++c) {
                        // Each cell repeats its own letter, k to n, 0 to 2 times, so text from the
                        // wrong cell would show.
                        cells.push_back(std::string(static_cast<size_t>(make.Below(3)), static_cast<char>('k' + c)));
                        oracle += u'\r';
                        for (char ch : cells.back()) oracle += static_cast<char16_t>(ch);
                    }
                    oracle += u'\r';
                    d.Table(cells);
                    tableDone = true;
                    // The table is the whole paragraph. It is added with options 0, so its
                    // paragraph separator is the one recorded at the top of the loop.
                    continue;
                }
                const int parts = 1 + make.Below(4);
                for (int k = 0; k < parts; ++k) {
                    uint8_t options = dvioSameAsPrev;
                    if (k == 0) {
                        options = 0;
                        if (make.Below(4) == 0) {
                            d.Marker();
                            oracle += u' ';
                        }
                    } else if (make.Below(4) == 0) {
                        options = dvioBR;
                        oracle += u'\r';
                    }
                    // After a marker the first part has to continue the marker's paragraph;
                    // options 0 would start another and add a separator the oracle does not have.
                    // A marker is always followed by a part, so one in last place belongs to this
                    // paragraph.
                    if (k == 0 && d.Count() > 0 && d.D().GetItem(d.Count() - 1)->StyleNo == dvsListMarker)
                        options = dvioSameAsPrev;
                    switch (make.Below(5)) {
                        case 0:
                            d.Picture(10, 10, options);
                            oracle += u' ';
                            break;
                        case 1:
                            d.Tab(options);
                            oracle += u'\t';
                            break;
                        default:
                            oracle += make.Add(d, options);
                    }
                }
            }
            d.Format();
            const std::u16string expected = WithSeparators(oracle, sep);
            const int64_t length = static_cast<int64_t>(expected.size());
            ASSERT_EQ(Show(d.All()), Show(expected));
            EXPECT_EQ(d.view->WMGetTextLength(), length);
            for (int n = 0; n < 30; ++n) {
                // Reaches length + 1, so ranges that start at the end or beyond it are tried as
                // well.
                const int from = make.Below(static_cast<int>(length) + 2);
                const int to = make.Below(4) == 0 ? -1 : from + make.Below(12);
                // The start is tested first because substr throws when it lies beyond the size. An
                // end past the text needs no care: substr stops there, as the message must.
                const std::u16string want =
                    from >= length ? u"" : to < 0 ? expected.substr(static_cast<size_t>(from))
                                                  : expected.substr(static_cast<size_t>(from),
                                                                    static_cast<size_t>(to - from));
                EXPECT_EQ(Show(d.Range(from, to)), Show(want)) << from << ".." << to;
            }
            TCustomDVData* root = &d.D();
            // No check for an empty document is needed: each paragraph adds at least one item.
            for (int64_t p = 0; p <= length; ++p)
                if (!InsideSeparator(expected, static_cast<size_t>(p))) d.ExpectRoundTrip(p, "oracle");
            // Selections whose ends lie in the view's own document read back.
            for (int n = 0; n < 20; ++n) {
                // Drawn independently, so backward and empty selections come up too.
                int64_t a = make.Below(static_cast<int>(length) + 1), b = make.Below(static_cast<int>(length) + 1);
                if (InsideSeparator(expected, static_cast<size_t>(a)) || InsideSeparator(expected, static_cast<size_t>(b)))
                    continue;
                int64_t la = a, lb = b;
                int offs = 0, itemNo = 0;
                TCustomDVData *da = nullptr, *db = nullptr;
                ASSERT_TRUE(LinearToItem(root, root, la, offs, itemNo, da));
                ASSERT_TRUE(LinearToItem(root, root, lb, offs, itemNo, db));
                // Only the documents found matter here. A position in a cell belongs to another
                // document, and a selection from there to the root would be refused, leaving the
                // previous one to be read back.
                if (da != root || db != root) continue;
                d.view->EMSetSel(a, b);
                int32_t s = 0, e = 0;
                d.Sel(s, e);
                EXPECT_EQ(s, std::min(a, b)) << a << ".." << b;
                EXPECT_EQ(e, std::max(a, b)) << a << ".." << b;
                int64_t start = 0, len = 0;
                GetLinearSelection(*d.view, start, len);
                // GetLinearSelection keeps the direction that EM_GETSEL sorts away: for a = 7, b =
                // 3 it must give start 7 and length -4.
                EXPECT_EQ(start, a);
                EXPECT_EQ(start + len, b);
            }
        }
    }
}

}  // namespace
