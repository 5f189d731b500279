// RTF import: footnotes, endnotes, note references and SEQ fields.
#include "ImportDoc.h"

using namespace importtest;

namespace {

// Leaves the outer group open. Rtf() adds the closing brace after the body, so a body must have
// balanced braces of its own.
const std::string kHead = R"({\rtf1\ansi\deff0{\fonttbl{\f0\fswiss Arial;}})";

std::string Rtf(const std::string& body) { return kHead + body + "}"; }

// Gives indexes in document order. They hold as long as no item is inserted or removed, and an
// empty result means there is no such item.
std::vector<int> ItemsOf(TCustomDVData& d, int32_t styleNo) {
    std::vector<int> found;
    for (int i = 0; i < d.ItemListCount(); ++i)
        if (d.GetItem(i)->StyleNo == styleNo) found.push_back(i);
    return found;
}

}  // namespace

// Both ways of writing a note must end in the same main text: "ab1cd", with a single "1". A
// reference kept beside its note would give a second number in the first case.
TEST(RtfImportNotes, FootnoteTakesTheReferencesPlace) {
    // The reference before the group, as writers put it, and without one.
    for (const char* body : {R"(ab{\super\chftn}{\footnote{\super\chftn} note text}cd)",
                             R"(ab{\footnote note text}cd)"}) {
        TImportDoc doc;
        ASSERT_EQ(doc.Append(Rtf(body)), rtf_err_OK) << body;
        EXPECT_EQ(DocText(doc.data), "ab1cd") << body;
        EXPECT_TRUE(ItemsOf(doc.data, dvsNoteReference).empty()) << body;
        const auto notes = ItemsOf(doc.data, dvsFootnote);
        ASSERT_EQ(notes.size(), 1u) << body;
        auto* note = static_cast<TDVFootnoteItemInfo*>(doc.data.GetItem(notes[0]));
        // Searched for rather than compared whole, because in the first case the body also has its
        // own reference in front of the words.
        EXPECT_NE(DocText(*note->Document).find("note text"), std::string::npos) << body;
        TDVSeqList* list = doc.data.GetSeqList(false);
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->Count(), 1);
        // Compares addresses: the one entry of the sequence list has to be the very item that is
        // in the document.
        EXPECT_EQ(list->Items(0), note);
    }
}

// Looks at the second note, since a reference that showed "1" whatever its note would pass on the
// first.
TEST(RtfImportNotes, ReferenceInsideTheNoteShowsItsNumber) {
    TImportDoc doc;
    ASSERT_EQ(doc.Append(Rtf(R"(a{\super\chftn}{\footnote{\super\chftn} one}b{\super\chftn}{\footnote{\super\chftn} two})")),
              rtf_err_OK);
    const auto notes = ItemsOf(doc.data, dvsFootnote);
    ASSERT_EQ(notes.size(), 2u);
    auto* second = static_cast<TDVFootnoteItemInfo*>(doc.data.GetItem(notes[1]));
    EXPECT_EQ(second->Text, "2");
    TDVNoteData& body = *second->Document;
    const auto refs = ItemsOf(body, dvsNoteReference);
    ASSERT_EQ(refs.size(), 1u);
    auto* ref = static_cast<TDVNoteReferenceItemInfo*>(body.GetItem(refs[0]));
    // Refreshed before the comparison, so the "2" is worked out from the note and is not just text
    // left from reading.
    ref->RefreshText();
    EXPECT_EQ(ref->Text, "2");
}

// The \ftnalt mark comes inside the group, when the note has already been started as a footnote,
// so the endnote has to take over the place, the body and the numbering entry. In the third text a
// real footnote comes first, and the endnote still shows "i": the two kinds count separately.
TEST(RtfImportNotes, FootnoteMarkedAsEndnoteBecomesOneEndnote) {
    // First item of the document, and later in the main text.
    for (const char* body : {R"({\super\chftn}{\footnote\ftnalt{\super\chftn} end text}x)",
                             R"(ab{\super\chftn}{\footnote\ftnalt{\super\chftn} end text}cd)",
                             R"(ab{\super\chftn}{\footnote{\super\chftn} foot}c{\super\chftn}{\footnote\ftnalt end text}d)"}) {
        TImportDoc doc;
        ASSERT_EQ(doc.Append(Rtf(body)), rtf_err_OK) << body;
        const auto ends = ItemsOf(doc.data, dvsEndnote);
        ASSERT_EQ(ends.size(), 1u) << body;
        EXPECT_TRUE(ItemsOf(doc.data, dvsNoteReference).empty()) << body;
        auto* end = static_cast<TDVEndnoteItemInfo*>(doc.data.GetItem(ends[0]));
        ASSERT_NE(end->Document, nullptr);
        // The body has to point back to the endnote; a link to the item it was first made for
        // would be left dangling.
        EXPECT_EQ(end->Document->OwnerItem(), end);
        EXPECT_NE(DocText(*end->Document).find("end text"), std::string::npos) << body;
        // The sequence list holds the notes that are in the document, no freed one.
        TDVSeqList* list = doc.data.GetSeqList(false);
        ASSERT_NE(list, nullptr);
        const auto foots = ItemsOf(doc.data, dvsFootnote);
        // The endnote plus the remaining footnotes: 0 + 1 for the first two texts and 1 + 1 for
        // the third. An entry left over from a replaced item would make the count too high.
        ASSERT_EQ(list->Count(), static_cast<int>(foots.size()) + 1) << body;
        bool listed = false;
        // Looks for the same object at any position, as the order of the list is not what is
        // tested here.
        for (int i = 0; i < list->Count(); ++i) listed = listed || list->Items(i) == end;
        EXPECT_TRUE(listed) << body;
        // Endnotes number in the sheet's endnote style: lower roman.
        EXPECT_EQ(end->Text, "i") << body;
    }
}

// The bookmark is attached to the reference item, which is replaced twice, so it must be handed on
// both times. Here \ftnalt comes after the note's text, so the change to an endnote happens when
// the body already has content.
TEST(RtfImportNotes, BookmarkOnTheReferenceStaysWithTheNote) {
    // The reference is the first item read (it goes into the document at
    // once) or a later one; the footnote, then the endnote, take its place.
    for (const char* body : {R"({\*\bkmkstart b}\chftn{\footnote x\ftnalt}y)", R"(a{\*\bkmkstart b}\chftn{\footnote x\ftnalt}y)"}) {
        TImportDoc doc;
        ASSERT_EQ(doc.Append(Rtf(body)), rtf_err_OK) << body;
        ASSERT_EQ(doc.data.CPCount(), 1) << body;
        TDVCPInfo* cp = doc.data.FirstCP();
        ASSERT_NE(cp, nullptr);
        EXPECT_EQ(cp->Name, "b");
        // A negative index would mean that the bookmark still points to an item no longer in the
        // document.
        const int at = doc.data.IndexOfItem(cp->ItemInfo);
        ASSERT_GE(at, 0) << body;
        EXPECT_EQ(doc.data.GetItem(at)->StyleNo, dvsEndnote) << body;
        // The link is checked from both ends: the checkpoint names its item, and that item owns
        // this same checkpoint.
        EXPECT_EQ(doc.data.GetItem(at)->Checkpoint.get(), cp) << body;
    }
}

// The note has two \par marks. The first splits its body into two paragraphs; the second ends the
// body without adding an empty one. Neither may reach the main text, where "ab", the note and "cd"
// remain one paragraph.
TEST(RtfImportNotes, NoteEndingAParagraphLeavesTheBodyParagraphWhole) {
    TImportDoc doc;
    ASSERT_EQ(doc.Append(Rtf(R"(ab{\footnote note text\par more\par}cd)")), rtf_err_OK);
    EXPECT_EQ(DocText(doc.data), "ab1cd");
    // at(0) throws when there is no footnote, so the test fails there instead of reading past an
    // empty vector.
    auto* note = static_cast<TDVFootnoteItemInfo*>(doc.data.GetItem(ItemsOf(doc.data, dvsFootnote).at(0)));
    EXPECT_EQ(DocText(*note->Document), "note text\nmore");
}

TEST(RtfImportNotes, HeaderInsideANoteIsSkipped) {
    TImportDoc doc;
    TDVRootData header;
    header.Style = &doc.style;
    // Without a header document the empty result below would say little; with one, it shows that
    // the group was passed over because it stands in a note.
    doc.props.HeaderData = &header;
    ASSERT_EQ(doc.Append(Rtf(R"(ab{\footnote note text{\header inner}more}cd)")), rtf_err_OK);
    EXPECT_EQ(DocText(doc.data), "ab1cd");
    EXPECT_EQ(header.ItemListCount(), 0);
    auto* note = static_cast<TDVFootnoteItemInfo*>(doc.data.GetItem(ItemsOf(doc.data, dvsFootnote).at(0)));
    const std::string text = DocText(*note->Document);
    // The words on both sides of the skipped group are checked, so reading must go on in the same
    // note once the group is closed.
    EXPECT_NE(text.find("note text"), std::string::npos) << text;
    EXPECT_NE(text.find("more"), std::string::npos) << text;
}

// Dropping just the \footnote group would leave the \chftn in front of it as a reference without a
// note, so both kinds are checked.
TEST(RtfImportNotes, IgnoreNotesLeavesThemOut) {
    TImportDoc doc;
    doc.props.IgnoreNotes = true;
    ASSERT_EQ(doc.Append(Rtf(R"(ab{\super\chftn}{\footnote note}cd)")), rtf_err_OK);
    EXPECT_TRUE(ItemsOf(doc.data, dvsFootnote).empty());
    EXPECT_TRUE(ItemsOf(doc.data, dvsNoteReference).empty());
}

// A SEQ field becomes one sequence item whose name, number format and restart value are read from
// the instruction.
TEST(RtfImportNotes, SeqFieldsBecomeSequenceItems) {
    struct Case {
        const char* instruction;
        std::string name;
        TDVSeqType type;
        bool reset;
        // Compared only when reset is set; in the other rows the value is a filler.
        int start;
    };
    // The backslashes are escaped twice, for C++ and for RTF: four in the source are two in the
    // document and one in the instruction. The \r 4 switch gives a reset starting from 4. A name
    // that begins with "@" comes out with "_" in front, so "@FootNote@" is stored as
    // "_@FootNote@".
    const Case cases[] = {
        {"SEQ Figure \\\\* ARABIC", "Figure", TDVSeqType::dvseqDecimal, false, 0},
        {"SEQ Tabla \\\\* ROMAN \\\\r 4", "Tabla", TDVSeqType::dvseqUpperRoman, true, 4},
        {"SEQ @FootNote@", "_@FootNote@", TDVSeqType::dvseqDecimal, false, 0},
        {"SEQ @endnote@", "_@endnote@", TDVSeqType::dvseqDecimal, false, 0},
    };
    for (const Case& c : cases) {
        TImportDoc doc;
        const std::string body =
            std::string("Fig {\\field{\\*\\fldinst {") + c.instruction + "}}{\\fldrslt {9}}} end";
        ASSERT_EQ(doc.Append(Rtf(body)), rtf_err_OK) << c.instruction;
        const auto seqs = ItemsOf(doc.data, dvsSequence);
        ASSERT_EQ(seqs.size(), 1u) << c.instruction;
        auto* seq = static_cast<TDVSeqItemInfo*>(doc.data.GetItem(seqs[0]));
        EXPECT_EQ(seq->SeqName, c.name) << c.instruction;
        EXPECT_EQ(seq->NumberingType, c.type) << c.instruction;
        EXPECT_EQ(seq->Reset, c.reset) << c.instruction;
        if (c.reset) {
            EXPECT_EQ(seq->StartFrom, c.start) << c.instruction;
        }
        EXPECT_EQ(seq->RegisteredList(), doc.data.GetSeqList(false)) << c.instruction;
        // The item stays on the line of the "Fig " before it.
        EXPECT_TRUE(seq->GetContinuesPara()) << c.instruction;
    }
    // IgnoreSequences: no item.
    TImportDoc doc;
    // Set on a fresh document, so no sequence item from the cases above can be found by mistake.
    doc.props.IgnoreSequences = true;
    ASSERT_EQ(doc.Append(Rtf(R"(Fig {\field{\*\fldinst {SEQ Figure}}{\fldrslt {9}}})")), rtf_err_OK);
    EXPECT_TRUE(ItemsOf(doc.data, dvsSequence).empty());
}
