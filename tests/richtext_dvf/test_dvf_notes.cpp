// Footnotes, endnotes and note references: numbering by the style sheet,
// their documents through copies, DVF, RTF and HTML, and the walk over them.
#include <gtest/gtest.h>

#include "DvfTestDocs.h"
#include "richtext/model/DVNote.h"
#include "richtext/model/DVRTF.h"

using namespace dvftest;

namespace {

// Puts footnotes and endnotes, each with a document of its own, behind a line of main text and
// checks how they are numbered, found, copied, written and read. Notes sit in the same list as
// sequence items, so a change in the main text or inside a note's document can renumber what
// follows in either. The fixture's text is item 0, so the first note a test adds is item 1.
// Deleting a note ends its inner document with it, and pointers into that document must not be
// used afterwards.
class Notes : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterStandardItemTypes();
        SetUpSheet(style);
        doc.Style = &style;
        doc.StateFlags = dvstMainDocument;
        doc.AddTextItem("Main text", 0, {}, 0);
    }
    template <class T>
    T* AddNote(TCustomDVData& d, const std::string& text) {
        auto note = std::make_unique<T>(&d, 0, 0, false);
        note->ParaNo = 0;
        // The note joins the paragraph of the text before it, as a note mark would.
        note->SetContinuesPara(true);
        // The text becomes item 0 of the note's own document, so tests insert before it at 0 and
        // after it at 1.
        note->Document->AddTextItem(text, 0, {}, 0);
        T* raw = note.get();
        d.InsertItemAt(d.ItemListCount(), "", std::move(note));
        return raw;
    }
    // Writes the length as four bytes, lowest first, the form in which a binary body's size
    // precedes it.
    static std::string LE32(size_t n) {
        std::string r(4, '\0');
        for (int i = 0; i < 4; ++i) r[static_cast<size_t>(i)] = static_cast<char>((n >> (8 * i)) & 0xFF);
        return r;
    }
    // A stream of notes inside notes, levels deep (binary bodies).
    static std::string NestedNotes(int levels) {
        // Built from the inside out: each pass wraps the stream so far as the body of one more
        // note. The record counts eight parts, which are seven lines and the body after its
        // length. The length is taken from s before the assignment replaces it.
        std::string s = "-8 1 3\r\n0 1 0 0 0 0\r\ninnermost\r\n";
        for (int i = 0; i < levels; ++i)
            s = "-8 1 3\r\n-203 8 0 0 2 0 \r\n0\r\n0\r\n0\r\nno-protect\r\n0\r\n0\r\nnote\r\n" + LE32(s.size()) + s;
        return s;
    }
    TDVStyle style;
    TDvfDoc doc;
};

}  // namespace

TEST_F(Notes, NumbersFollowTheSheet) {
    style.EndnoteNumbering = TDVSeqType::dvseqLowerRoman;
    std::vector<TDVEndnoteItemInfo*> notes;
    for (int i = 0; i < 3; ++i) notes.push_back(AddNote<TDVEndnoteItemInfo>(doc, "e" + std::to_string(i)));
    // The note's own type is set against the sheet on purpose; recounting takes the type from the
    // sheet again, so the third note shows iii and not 3.
    notes[2]->NumberingType = TDVSeqType::dvseqDecimal;
    doc.GetSeqList(false)->RecalcCounters(0);
    EXPECT_EQ(notes[2]->Text, "iii");
    style.FootnoteNumbering = TDVSeqType::dvseqUpperAlpha;
    TDVFootnoteItemInfo* f = AddNote<TDVFootnoteItemInfo>(doc, "f");
    EXPECT_EQ(f->Text, "A") << "footnotes count apart from endnotes";
}

TEST_F(Notes, ReferenceShowsItsNotesNumber) {
    TDVFootnoteItemInfo* first = AddNote<TDVFootnoteItemInfo>(doc, "one");
    TDVFootnoteItemInfo* second = AddNote<TDVFootnoteItemInfo>(doc, "two");
    (void)first;
    // The reference belongs to the second note's document and finds its number through that
    // document, not through a number of its own.
    auto ref = std::make_unique<TDVNoteReferenceItemInfo>(second->Document.get(), 0);
    ref->ParaNo = 0;
    TDVNoteReferenceItemInfo* raw = ref.get();
    second->Document->InsertItemAt(0, "", std::move(ref));
    std::string text;
    raw->GetPlainText(text, second->Document.get(), 0, 80, false);
    // The number is worked out when the text is asked for. That is why the same reference says 1
    // further down, with no call to refresh it.
    EXPECT_EQ(text, "2");
    // Item 1 is the first note; the second, whose document holds the reference, lives on. The
    // pointer named first is dead from here.
    doc.DeleteItems(1, 1);
    raw->GetPlainText(text, second->Document.get(), 0, 80, false);
    EXPECT_EQ(text, "1");
}

// A sequence item inside a footnote comes after the footnote and before
// what follows it in the main text.
TEST_F(Notes, SequenceItemsInsideNotesNumberInDocumentOrder) {
    TDVFootnoteItemInfo* note = AddNote<TDVFootnoteItemInfo>(doc, "note");
    auto after = std::make_unique<TDVSeqItemInfo>(&doc, "fig", TDVSeqType::dvseqDecimal, 0, 0, false);
    after->ParaNo = 0;
    TDVSeqItemInfo* afterRaw = after.get();
    doc.InsertItemAt(doc.ItemListCount(), "", std::move(after));
    auto inside = std::make_unique<TDVSeqItemInfo>(note->Document.get(), "fig", TDVSeqType::dvseqDecimal, 0, 0, false);
    inside->ParaNo = 0;
    inside->SetContinuesPara(true);
    TDVSeqItemInfo* insideRaw = inside.get();
    // The item behind the note is already in the list as number 1. The new one must be placed
    // before it by its position in the document, not at the end by order of creation.
    note->Document->InsertItemAt(1, "", std::move(inside));
    EXPECT_EQ(insideRaw->Text, "1");
    EXPECT_EQ(afterRaw->Text, "2");
    // The same document through DVF.
    doc.DVFOptions = dvfoSaveBinary;
    TDvfDoc back;
    back.Style = &style;
    back.DVFOptions = dvfoSaveBinary;
    ASSERT_TRUE(LoadDVF(back, SaveDVF(doc)));
    auto* loadedNote = dynamic_cast<TDVFootnoteItemInfo*>(back.GetItem(1));
    ASSERT_NE(loadedNote, nullptr);
    EXPECT_EQ(dynamic_cast<TDVSeqItemInfo*>(loadedNote->Document->GetItem(1))->Text, "1");
    EXPECT_EQ(dynamic_cast<TDVSeqItemInfo*>(back.GetItem(2))->Text, "2");
    // The footnote and the two "fig" items make three, so the item inside the note is listed in
    // the main document's list.
    EXPECT_EQ(back.GetSeqList(false)->Count(), 3);
}

TEST_F(Notes, CopyHasItsOwnDocumentWithPictures) {
    TDVFootnoteItemInfo* note = AddNote<TDVFootnoteItemInfo>(doc, "with picture");
    note->Document->AddPicture("pic", std::make_unique<platform::TBitmap>(3, 2), -1, 0);
    // With picture bodies switched off, a copy made by way of the plain options would lose the
    // bitmap. The copy must have it all the same, and leave the options at 0.
    doc.DVFOptions = 0;  // no picture bodies
    std::unique_ptr<TCustomDVItemInfo> copy = DuplicateItem(*note, &doc, false);
    auto* c = dynamic_cast<TDVFootnoteItemInfo*>(copy.get());
    ASSERT_NE(c, nullptr);
    ASSERT_NE(c->Document, nullptr);
    // A shared document would be owned twice and an edit in one note would show in the other.
    EXPECT_NE(c->Document.get(), note->Document.get());
    ExpectSameItems(*note->Document, *c->Document);
    EXPECT_EQ(doc.DVFOptions, 0) << "the options are as they were";
}

TEST_F(Notes, FindingNotes) {
    EXPECT_EQ(FirstFootnote(&doc), nullptr);
    EXPECT_EQ(doc.GetSeqList(false), nullptr) << "looking creates no list";
    TDVFootnoteItemInfo* f1 = AddNote<TDVFootnoteItemInfo>(doc, "f1");
    TDVEndnoteItemInfo* e1 = AddNote<TDVEndnoteItemInfo>(doc, "e1");
    TDVFootnoteItemInfo* f2 = AddNote<TDVFootnoteItemInfo>(doc, "f2");
    EXPECT_EQ(FirstFootnote(&doc), f1);
    // The walk steps over the endnote that lies between the two footnotes.
    EXPECT_EQ(NextFootnote(&doc, f1), f2);
    EXPECT_EQ(NextFootnote(&doc, f2), nullptr);
    EXPECT_EQ(FirstEndnote(&doc), e1);
    EXPECT_EQ(NextEndnote(&doc, e1), nullptr);
    // This note was never put into the document, so it has no place from which a search could go
    // on.
    TDVFootnoteItemInfo stray(&doc);
    EXPECT_EQ(NextFootnote(&doc, &stray), nullptr) << "a note outside the list ends the walk";
}

TEST_F(Notes, RtfAndHtml) {
    AddNote<TDVFootnoteItemInfo>(doc, "foot text");
    // The text continues the note's paragraph, which makes it item 2 and the endnote item 3.
    doc.AddTextItem("after", 1, {}, -1);
    AddNote<TDVEndnoteItemInfo>(doc, "end text");
    TFixedSeed seed;
    const std::string rtf = RTFOf(doc);
    EXPECT_NE(rtf.find("\\chftn{\\footnote "), std::string::npos);
    // An endnote differs from a footnote by the \ftnalt word after \footnote.
    EXPECT_NE(rtf.find("\\chftn{\\footnote\\ftnalt "), std::string::npos);
    const size_t after = rtf.find("after");
    ASSERT_NE(after, std::string::npos);
    EXPECT_NE(rtf.rfind("\\plain", after), std::string::npos);
    // The last \plain before "after" must come later than the note's text; otherwise the
    // formatting set inside the note would be the latest one named.
    EXPECT_GT(rtf.rfind("\\plain", after), rtf.find("foot text")) << "the text after the note names its style again";
    std::vector<std::string> noteTexts;
    std::string current;
    bool inNote = false;
    TDVRTFReader reader;
    // Text is gathered between a start and an end event and stored at the end, so noteTexts keeps
    // the notes in stream order. Main text arrives while inNote is false and is passed over.
    reader.OnNote = [&](TDVRTFReader&, TDVRTFNoteEventType what, TDVRTFPosition) {
        if (what == rtf_ne_Start || what == rtf_ne_EndNote) {
            inNote = true;
            current.clear();
        } else if (what == rtf_ne_End) {
            inNote = false;
            noteTexts.push_back(current);
        }
    };
    reader.OnNewText = [&](TDVRTFReader&, const std::string& text, TDVRTFPosition) {
        if (inNote) current += text;
    };
    platform::TMemoryStream ms(std::vector<uint8_t>(rtf.begin(), rtf.end()));
    ASSERT_EQ(static_cast<int>(reader.ReadFromStream(ms)), 0);
    ASSERT_EQ(noteTexts.size(), 2u);
    EXPECT_NE(noteTexts[0].find("foot text"), std::string::npos);
    EXPECT_NE(noteTexts[1].find("end text"), std::string::npos);

    platform::TMemoryStream html;
    TDVHTMLSaveInfo info;
    doc.GetItem(1)->WriteHTML(html, &doc, 1, "", info);
    doc.GetItem(3)->WriteHTML(html, &doc, 3, "", info);
    // The anchors take 0 and 1 from one shared run, while the visible numbers count footnotes and
    // endnotes apart and so both stand at their first value.
    EXPECT_EQ(html.AsString(), "<a href=\"#footnote0\">1</a><a href=\"#endnote1\">i</a>");
}

TEST_F(Notes, DvfRoundTripAndHostileNotes) {
    // doc is not cleared between passes, so the second pass saves the text-mode note along with
    // the new one. The note under test is therefore looked up as the last item.
    for (uint16_t mode : {uint16_t{0}, uint16_t{dvfoSaveBinary}}) {
        doc.DVFOptions = mode | dvfoSavePicturesBody;
        TDVFootnoteItemInfo* note = AddNote<TDVFootnoteItemInfo>(doc, "outer");
        TDVEndnoteItemInfo* inner = AddNote<TDVEndnoteItemInfo>(*note->Document, "inner");
        // The picture lies two documents deep and its name holds a line end, so both the options
        // and the escaping have to reach the innermost level.
        inner->Document->AddPicture("p\r\nq", std::make_unique<platform::TBitmap>(2, 2), -1, 0);
        const std::string bytes = SaveDVF(doc);
        TDvfDoc back;
        back.Style = &style;
        back.DVFOptions = doc.DVFOptions;
        ASSERT_TRUE(LoadDVF(back, bytes));
        ExpectSameItems(doc, back);
        auto* n2 = dynamic_cast<TDVFootnoteItemInfo*>(back.GetItem(doc.ItemListCount() - 1));
        ASSERT_NE(n2, nullptr);
        ExpectSameItems(*note->Document, *n2->Document);
        auto* i2 = dynamic_cast<TDVEndnoteItemInfo*>(n2->Document->GetItem(1));
        ASSERT_NE(i2, nullptr);
        ExpectSameItems(*inner->Document, *i2->Document);
        EXPECT_EQ(SaveDVF(back), bytes);
    }
    // A note record of three lines.
    const std::string before = SaveDVF(doc);
    // The record is well framed but has too few lines for a note. Comparing the saved bytes before
    // and after shows that the refusal left no half-read item behind.
    EXPECT_FALSE(InsertDVF(doc, "-8 1 3\r\n-203 3 0 0 0 0 \r\n0\r\n0\r\n0\r\n", 1));
    EXPECT_EQ(SaveDVF(doc), before);
    // Notes 128 deep are read, 129 deep are refused.
    TDvfDoc deep;
    deep.Style = &style;
    EXPECT_TRUE(LoadDVF(deep, NestedNotes(kDVFMaxNestingLevel)));
    EXPECT_EQ(deep.ItemListCount(), 1);
    TDvfDoc tooDeep;
    tooDeep.Style = &style;
    // The text is there to be lost: a load that cleared the document before it met the depth limit
    // would fail the last check.
    tooDeep.AddTextItem("kept", 0, {}, 0);
    EXPECT_FALSE(LoadDVF(tooDeep, NestedNotes(kDVFMaxNestingLevel + 1)));
    EXPECT_EQ(tooDeep.GetItemRawText(0), "kept");
}

// Deleting a note takes the numbered items of its document out of the
// count; clearing the document empties the list.
TEST_F(Notes, DeletingANoteRenumbersWhatFollows) {
    TDVFootnoteItemInfo* note = AddNote<TDVFootnoteItemInfo>(doc, "note");
    auto inside = std::make_unique<TDVSeqItemInfo>(note->Document.get(), "fig", TDVSeqType::dvseqDecimal, 0, 0, false);
    inside->ParaNo = 0;
    inside->SetContinuesPara(true);
    // Index 1 is behind the note's own text. The item counts as the first "fig", which makes the
    // one in the main text the second.
    note->Document->InsertItemAt(1, "", std::move(inside));
    auto after = std::make_unique<TDVSeqItemInfo>(&doc, "fig", TDVSeqType::dvseqDecimal, 0, 0, false);
    after->ParaNo = 0;
    TDVSeqItemInfo* afterRaw = after.get();
    doc.InsertItemAt(doc.ItemListCount(), "", std::move(after));
    EXPECT_EQ(afterRaw->Text, "2");
    // Item 1 is the note, and the numbered item inside goes with it. The list must drop that item
    // too, or it would keep a pointer to freed memory and a count of 2.
    doc.DeleteItems(1, 1);
    EXPECT_EQ(afterRaw->Text, "1");
    doc.Clear();
    EXPECT_EQ(doc.GetSeqList(false), nullptr);
}
