/*
 * Implements notes that sit in the text as numbered sequence items while owning a document of
 * their own, plus the reference item that repeats the note's number inside that document. The
 * number flows inward: the sequence item holds it as its text, the note's document hands it on
 * through GetNoteText, and the reference copies it whenever it is measured or exported. Printing
 * may replace that number with a per-page one carried by the print draw item. Saving nests the
 * whole document as the last line of the item's record, and reading rebuilds it from there.
 * Copying a note goes through the same format in memory. The functions at the end walk a
 * document's sequence list to find notes of one class.
 */
#include "richtext/model/DVNote.h"

#include "richtext/model/DVFMisc.h"
#include "richtext/model/DVFuncs.h"
#include "richtext/model/DVStyle.h"

namespace richtext {

namespace {

// Four label lines, Reset, StartFrom, the name and the document. Extra properties come on top of
// this, between the name and the document, so the document is the last line of the record whatever
// their number.
constexpr int kNoteLineCount = 8;
// Four label lines and the name; a reference stores no document.
constexpr int kNoteReferenceLineCount = 5;

TCustomDVData* DataOf(TDVDocumentHooks* data) { return dynamic_cast<TCustomDVData*>(data); }

// Falls back to the data itself when it reports no outermost one, so the result is null only when
// the argument is null or not a TCustomDVData.
TCustomDVData* OutermostOf(TDVDocumentHooks* data) {
    TCustomDVData* d = DataOf(data);
    if (d == nullptr) return nullptr;
    TCustomDVData* outer = d->GetOutermostData();
    return outer != nullptr ? outer : d;
}

// The number must fill the line apart from trailing spaces: "12 " is accepted, "12x" is refused.
bool ParseInt(std::string_view text, int32_t& value) {
    std::string_view rest = text;
    return ReadDVFInteger(rest, value) && rest.find_first_not_of(' ') == std::string_view::npos;
}

}  // namespace

// Called by the references inside the note's document, so they show whatever text the owning note
// has at that moment. Gives an empty string when the owner is not a label item.
std::string TDVNoteData::GetNoteText() {
    if (auto* note = dynamic_cast<TDVLabelItemInfo*>(OwnerItem())) return note->Text;
    return {};
}

// ---------------------------------------------------------------------------
// Notes

TCustomDVNoteItemInfo::TCustomDVNoteItemInfo(TDVDocumentHooks* data, const char* seqName, TDVSeqType numberingType,
                                             int32_t styleNo)
    : TDVSeqItemInfo(data, seqName, numberingType, 0, 0, false) {
    StyleNo = styleNo;
    // With no data given, the document starts without main data; Inserting, or reading the
    // document line of a record, supplies it later.
    Document = std::make_unique<TDVNoteData>(this, OutermostOf(data));
}

TDVFootnoteItemInfo::TDVFootnoteItemInfo(TDVDocumentHooks* data)
    : TCustomDVNoteItemInfo(data, "@footnote@", TDVSeqType::dvseqDecimal, dvsFootnote) {}

TDVFootnoteItemInfo::TDVFootnoteItemInfo(TDVDocumentHooks* data, int32_t textStyleNo, int32_t startFrom, bool reset)
    : TDVFootnoteItemInfo(data) {
    TextStyleNo = textStyleNo;
    StartFrom = startFrom;
    Reset = reset;
}

TDVEndnoteItemInfo::TDVEndnoteItemInfo(TDVDocumentHooks* data)
    : TCustomDVNoteItemInfo(data, "@endnote@", TDVSeqType::dvseqLowerRoman, dvsEndnote) {}

TDVEndnoteItemInfo::TDVEndnoteItemInfo(TDVDocumentHooks* data, int32_t textStyleNo, int32_t startFrom, bool reset)
    : TDVEndnoteItemInfo(data) {
    TextStyleNo = textStyleNo;
    StartFrom = startFrom;
    Reset = reset;
}

// The style sheet decides the numbering for all footnotes or all endnotes; the item's own
// NumberingType counts only while no style sheet can be reached.
TDVSeqType TCustomDVNoteItemInfo::ActualNumberingType() const {
    TDVStyle* style = OwnerData != nullptr ? OwnerData->GetDVStyle() : nullptr;
    if (style == nullptr) return NumberingType;
    return IsFootnote() ? style->FootnoteNumbering : style->EndnoteNumbering;
}

std::string TCustomDVNoteItemInfo::PrintedText(const TDVDrawLineInfo* printDrawItem, TDVStyle& style,
                                               bool measuring) {
    const auto* info = dynamic_cast<const TDVNotePrintInfo*>(printDrawItem);
    if (info == nullptr || !IsFootnote() || !style.FootnotePageReset) return Text;
    // A hidden number is still measured, so the mark keeps its width in the layout and only the
    // drawing is empty.
    if (info->NumberHidden && !measuring) return {};
    if (info->PageNumber > 0) return GetNumberText(info->PageNumber);
    return measuring ? GetNumberText(4) : Text;
}

std::unique_ptr<TDVDrawLineInfo> TCustomDVNoteItemInfo::CreatePrintingDrawItem(TDVDocumentHooks* data,
                                                                               const TDVResolutionInfo&) {
    return std::make_unique<TDVNotePrintInfo>(data);
}

void TCustomDVNoteItemInfo::AdjustToDocWidth(TCanvas& canvas, TDVStyle& style, int docWidth,
                                             const TDVResolutionInfo* r, TDVDrawLineInfo* printDrawItem, bool force,
                                             bool printing, int& descent, int& height) {
    TDVSeqItemInfo::AdjustToDocWidth(canvas, style, docWidth, r, printDrawItem, force, printing, descent, height);
    // Set only after the inherited layout has run, because from here on GetPrintSize reports the
    // draw item's Width and Height instead of declining.
    if (auto* info = dynamic_cast<TDVNotePrintInfo*>(printDrawItem)) info->Measured = true;
}

// A note has a single nested document, so only code 0 returns it and position carries no state
// between calls.
TDVDocumentHooks* TCustomDVNoteItemInfo::GetSubData(void*& position, int code) {
    position = nullptr;
    return code == 0 ? Document.get() : nullptr;
}

void TCustomDVNoteItemInfo::Inserting(TDVDocumentHooks* data, std::string& text, bool safe) {
    TDVSeqItemInfo::Inserting(data, text, safe);
    // The note may have been built without data or for another document, so its own document is
    // tied to the one now receiving it. If the target gives no outermost data, the former link
    // stays.
    if (TCustomDVData* outer = OutermostOf(data)) Document->SetMainData(outer);
}

void TCustomDVNoteItemInfo::CopyItemFields(const TCustomDVItemInfo& source) {
    if (auto* s = dynamic_cast<const TCustomDVNoteItemInfo*>(&source); s != nullptr && s != this) {
        // The copy keeps pictures and controls whatever the options say.
        TDVNoteData& from = *s->Document;
        // The options belong to the source note's live document and are changed only for this
        // save, so they are put back both on success and when saving throws.
        const uint16_t saved = from.GetDVFOptions();
        from.SetDVFOptions(static_cast<uint16_t>(saved | dvfoSavePicturesBody | dvfoSaveControlsBody));
        platform::TMemoryStream ms;
        try {
            from.SaveDVFToStream(ms);
        } catch (...) {
            from.SetDVFOptions(saved);
            throw;
        }
        from.SetDVFOptions(saved);
        // Saving leaves the stream at its end; reading has to start from the first byte.
        ms.SetPosition(0);
        Document->Clear();
        int index = 0;
        // Read as a nested document: its numbered items join the lists when
        // this note is inserted.
        Document->ReadDVF(ms, index, nullptr, nullptr, nullptr, true, 1);
    }
    // Runs for sources that are not notes as well, in which case this note's document is left as
    // it was.
    TDVSeqItemInfo::CopyItemFields(source);
}

// The nested items follow the note into the undo list and back, since they leave and rejoin the
// document together with it.
void TCustomDVNoteItemInfo::MovingToUndoList(int itemNo, TDVDocumentHooks* data) {
    TDVSeqItemInfo::MovingToUndoList(itemNo, data);
    Document->ItemsMovingToUndoList();
}

void TCustomDVNoteItemInfo::MovingFromUndoList(int itemNo, TDVDocumentHooks* data) {
    TDVSeqItemInfo::MovingFromUndoList(itemNo, data);
    // The link to the main data is renewed before the nested items return, so they come back into
    // the document that now holds the note.
    if (TCustomDVData* outer = OutermostOf(data)) Document->SetMainData(outer);
    Document->ItemsMovingFromUndoList();
}

// Marking and renumbering must both reach into the nested document. A style used only inside a
// note would otherwise count as unused, or its items would keep old indexes after the styles are
// renumbered.
void TCustomDVNoteItemInfo::MarkUsedStyles(TDVUsedStyles& used) {
    TDVSeqItemInfo::MarkUsedStyles(used);
    Document->MarkItemsStyles(used);
}

void TCustomDVNoteItemInfo::RenumberStyles(TDVUsedStyles& used) {
    TDVSeqItemInfo::RenumberStyles(used);
    Document->RenumberItemsStyles(used);
}

void TCustomDVNoteItemInfo::WriteRTF(TStream& stream, TDVDocumentHooks*, int, const std::string&,
                                     TDVRTFSaveInfo& info) {
    WriteStreamString(stream, IsFootnote() ? "\\chftn{\\footnote " : "\\chftn{\\footnote\\ftnalt ");
    // An empty document is passed as the range 0 to -1 with zero offsets, so no offset is asked
    // for an item that does not exist.
    const int n = Document->ItemListCount();
    // The note's body changes the running state; the text after the note
    // starts again with its own words.
    Document->WriteRTF(stream, "", 0, n > 0 ? Document->ItemStartOffset(0) : 0, n - 1,
                       n > 0 ? Document->ItemEndOffset(n - 1) : 0, false, info.Level, platform::clNone, &info);
    WriteStreamString(stream, "}");
    info.CurTextStyle = -1;
    info.CurParaNo = -1;
    info.CurListLevel = nullptr;
    info.CurListLevelSet = false;
}

void TCustomDVNoteItemInfo::WriteHTML(TStream& stream, TDVDocumentHooks* data, int, const std::string&,
                                      TDVHTMLSaveInfo& info) {
    TCustomDVData* d = DataOf(data);
    TDVSeqList* list = d != nullptr ? d->GetSeqList(false) : nullptr;
    // The link uses the note's position in the sequence list rather than its displayed number, so
    // two notes that both show 1 after a restart still have different targets.
    const int index = GetIndexInList(list);
    std::string text = HtmlEscapeText(Text, false);
    HtmlXHTMLSpaces(text, info.SaveOptions);
    WriteStreamString(stream, std::string("<a href=\"#") + (IsFootnote() ? "footnote" : "endnote") +
                                  std::to_string(index) + "\">" + text + "</a>");
}

void TCustomDVNoteItemInfo::WriteDVFRecord(TStream& stream, TDVDocumentHooks* data, int, int32_t paraNo,
                                           const std::string& text, bool forceContinue) const {
    const bool binary = data != nullptr && (data->GetDVFOptions() & dvfoSaveBinary) != 0;
    // The count must equal the lines written below, since the reader finds the document by it:
    // with 3 extra properties it is 11, made of 4 label lines, Reset, StartFrom, the name, 3
    // properties and the document. The value 2 marks a binary document.
    WriteDVFItemHeader(stream, data, *this, kNoteLineCount + GetDVFExtraPropertyCount(), paraNo, binary ? 2 : 0,
                       forceContinue);
    WriteLabelLines(stream, data);
    WriteStreamLine(stream, Reset ? "1" : "0");
    WriteStreamLine(stream, std::to_string(StartFrom));
    WriteStreamLine(stream, EscapeDVFLine(text));
    SaveDVFExtraProperties(stream);
    platform::TMemoryStream ms;
    // The document is saved to memory first, because it has to go out as one unit, either a single
    // hex line or one block.
    Document->SaveDVFToStream(ms);
    if (binary) WriteDVFBinaryBlock(stream, ms.AsString());
    else WriteStreamLine(stream, StringToHex(ms.AsString()));
}

bool TCustomDVNoteItemInfo::ReadDVFHeaderTail(std::string_view rest, TDVDocumentHooks* data) {
    dvfLineCount_ = 0;
    return TDVSeqItemInfo::ReadDVFHeaderTail(rest, data);
}

bool TCustomDVNoteItemInfo::ReadDVFLine(std::string_view line, TDVDocumentHooks* data, int lineIndex,
                                        int lineCount) {
    // Fewer lines would make the last one both a label line and the document.
    if (lineCount < kNoteLineCount) return false;
    if (lineIndex == lineCount - 1) {
        std::string bytes;
        // The save type was handed over by BeginDVFRead; type 2 means the line already holds the
        // raw bytes.
        if (dvfSaveType_ == 2) bytes.assign(line);
        else if (!HexToString(line, bytes)) return false;
        TCustomDVData* d = DataOf(data);
        const TDVFStyleMaps* maps = d != nullptr ? d->GetDVFStyleMaps() : nullptr;
        const int depth = maps != nullptr ? maps->Depth : 0;
        // Linked before reading, so the items being loaded already belong to the outer document.
        if (TCustomDVData* outer = OutermostOf(data)) Document->SetMainData(outer);
        platform::TMemoryStream ms(std::vector<uint8_t>(bytes.begin(), bytes.end()));
        int index = 0;
        // Each nesting level reads one deeper than the record around it, starting from 1 when
        // there are no style maps. Bytes left over after the document make the line fail.
        return Document->ReadDVF(ms, index, nullptr, nullptr, nullptr, true, depth + 1) && ms.Remaining() == 0;
    }
    switch (lineIndex) {
        case 0: case 1: case 2: case 3: return ReadLabelLine(line, data, lineIndex);
        case 4: Reset = line != "0"; return true;
        case 5: return ParseInt(line, StartFrom);
        // The name line: its text is not stored here, and GetDVFNameLine tells the caller which
        // line it is.
        case 6: OwnerData = data; return true;
        default: return TDVRectItemInfo::ReadDVFLine(line, data, lineIndex, lineCount);
    }
}

// ---------------------------------------------------------------------------
// Note references

TDVNoteReferenceItemInfo::TDVNoteReferenceItemInfo(TDVDocumentHooks* data) : TDVLabelItemInfo(data) {
    StyleNo = dvsNoteReference;
    RefreshText();
}

TDVNoteReferenceItemInfo::TDVNoteReferenceItemInfo(TDVDocumentHooks* data, int32_t textStyleNo)
    : TDVNoteReferenceItemInfo(data) {
    TextStyleNo = textStyleNo;
}

// Without a document the present text stays. SetText is called only when the number differs, so
// repeated calls cost little.
void TDVNoteReferenceItemInfo::RefreshText() {
    TCustomDVData* d = DataOf(OwnerData);
    if (d == nullptr) return;
    std::string text = d->GetNoteText();
    if (text != Text) SetText(std::move(text));
}

void TDVNoteReferenceItemInfo::AdjustToDocWidth(TCanvas& canvas, TDVStyle& style, int docWidth,
                                                const TDVResolutionInfo* r, TDVDrawLineInfo* printDrawItem,
                                                bool force, bool printing, int& descent, int& height) {
    // The number may have changed since the last layout, and the width must be that of the current
    // one.
    RefreshText();
    TDVLabelItemInfo::AdjustToDocWidth(canvas, style, docWidth, r, printDrawItem, force, printing, descent, height);
    if (auto* info = dynamic_cast<TDVNotePrintInfo*>(printDrawItem)) info->Measured = true;
}

// Two documents are involved: the print item's data gives the number on the page, while the note
// owning this item's document formats it, so a reference matches its note's numbering style. If
// either is lacking, or the number is 0, Text is shown.
std::string TDVNoteReferenceItemInfo::PrintedText(const TDVDrawLineInfo* printDrawItem, TDVStyle&, bool) {
    const auto* info = dynamic_cast<const TDVNotePrintInfo*>(printDrawItem);
    const int32_t number = info != nullptr && info->Data != nullptr ? info->Data->GetPrintedNoteNumber() : 0;
    auto* noteData = dynamic_cast<TDVNoteData*>(DataOf(OwnerData));
    auto* note = noteData != nullptr ? dynamic_cast<TCustomDVNoteItemInfo*>(noteData->OwnerItem()) : nullptr;
    if (number <= 0 || note == nullptr) return Text;
    return note->GetNumberText(number);
}

std::unique_ptr<TDVDrawLineInfo> TDVNoteReferenceItemInfo::CreatePrintingDrawItem(TDVDocumentHooks* data,
                                                                                  const TDVResolutionInfo&) {
    return std::make_unique<TDVNotePrintInfo>(data);
}

void TDVNoteReferenceItemInfo::GetPlainText(std::string& text, TDVDocumentHooks* data, int itemNo,
                                            int lineWidthChars, bool unicode) const {
    // Refreshing alters the cached Text, which this const method needs up to date before exporting
    // it.
    const_cast<TDVNoteReferenceItemInfo*>(this)->RefreshText();
    TDVLabelItemInfo::GetPlainText(text, data, itemNo, lineWidthChars, unicode);
}

void TDVNoteReferenceItemInfo::WriteRTF(TStream& stream, TDVDocumentHooks*, int, const std::string&,
                                        TDVRTFSaveInfo&) {
    // The control word makes the RTF reader supply the number itself, so Text is not written.
    WriteStreamString(stream, "\\chftn ");
}

void TDVNoteReferenceItemInfo::WriteHTML(TStream& stream, TDVDocumentHooks* data, int itemNo,
                                         const std::string& text, TDVHTMLSaveInfo& info) {
    RefreshText();
    TDVLabelItemInfo::WriteHTML(stream, data, itemNo, text, info);
}

void TDVNoteReferenceItemInfo::WriteDVFRecord(TStream& stream, TDVDocumentHooks* data, int, int32_t paraNo,
                                              const std::string& text, bool forceContinue) const {
    WriteDVFItemHeader(stream, data, *this, kNoteReferenceLineCount + GetDVFExtraPropertyCount(), paraNo, 0,
                       forceContinue);
    WriteLabelLines(stream, data);
    WriteStreamLine(stream, EscapeDVFLine(text));
    SaveDVFExtraProperties(stream);
}

bool TDVNoteReferenceItemInfo::ReadDVFLine(std::string_view line, TDVDocumentHooks* data, int lineIndex,
                                           int lineCount) {
    if (lineIndex <= 3) return ReadLabelLine(line, data, lineIndex);
    if (lineIndex == 4) {
        // Must precede RefreshText, which reaches the note through OwnerData. The number is taken
        // from the note, not from the stored line.
        OwnerData = data;
        RefreshText();
        return true;
    }
    return TDVRectItemInfo::ReadDVFLine(line, data, lineIndex, lineCount);
}

// ---------------------------------------------------------------------------
// Walking the notes

TCustomDVNoteItemInfo* FindNote(TCustomDVData* data, TCustomDVNoteItemInfo* after, const TDVItemClass& noteClass) {
    TDVSeqList* list = data != nullptr ? data->GetSeqList(false) : nullptr;
    if (list == nullptr) return nullptr;
    int from = 0;
    if (after != nullptr) {
        const int at = after->GetIndexInList(list);
        if (at < 0) return nullptr;
        from = at + 1;
    }
    // The list can hold other sequence items too. Comparing class descriptors by address accepts
    // the exact class only, which is what makes the downcasts here and in the wrappers below
    // valid.
    for (int i = from; i < list->Count(); ++i)
        if (&list->Items(i)->ItemClass() == &noteClass) return static_cast<TCustomDVNoteItemInfo*>(list->Items(i));
    return nullptr;
}

TDVFootnoteItemInfo* FirstFootnote(TCustomDVData* data) {
    return static_cast<TDVFootnoteItemInfo*>(FindNote(data, nullptr, TDVFootnoteItemInfo::Class()));
}

TDVFootnoteItemInfo* NextFootnote(TCustomDVData* data, TDVFootnoteItemInfo* after) {
    return static_cast<TDVFootnoteItemInfo*>(FindNote(data, after, TDVFootnoteItemInfo::Class()));
}

TDVEndnoteItemInfo* FirstEndnote(TCustomDVData* data) {
    return static_cast<TDVEndnoteItemInfo*>(FindNote(data, nullptr, TDVEndnoteItemInfo::Class()));
}

TDVEndnoteItemInfo* NextEndnote(TCustomDVData* data, TDVEndnoteItemInfo* after) {
    return static_cast<TDVEndnoteItemInfo*>(FindNote(data, after, TDVEndnoteItemInfo::Class()));
}

}  // namespace richtext
