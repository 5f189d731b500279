// Footnotes and endnotes: sequence items that own a document of their own,
// and the note reference that shows, inside a note's document, the number
// of the note.
#pragma once

#include <memory>

#include "richtext/model/DVSeqItem.h"
#include "richtext/model/DVSubData.h"

namespace richtext {

inline constexpr int32_t dvsFootnote = -203;
inline constexpr int32_t dvsEndnote = -204;
inline constexpr int32_t dvsNoteReference = -205;

class TCustomDVNoteItemInfo;

// The printing draw item of a note or of a note reference: the document it
// is laid out in, and the note's number on its printed page when notes are
// numbered per page (0: not given). Once measured on the printing canvas it
// carries its own size.
class TDVNotePrintInfo : public TDVDrawLineInfo {
public:
    explicit TDVNotePrintInfo(TDVDocumentHooks* data) : Data(data) {}
    TDVDocumentHooks* Data;
    int32_t PageNumber = 0;
    // The mark is printed without its number: a heading row repeated on a
    // page whose notes are numbered afresh, where the number it had on the
    // table's first page would name another note.
    bool NumberHidden = false;
    bool Measured = false;
    bool GetPrintSize(int32_t& width, int32_t& height) const override {
        if (!Measured) return false;
        width = Width;
        height = Height;
        return true;
    }
};

// The document of a note: its note text is the note's number.
class TDVNoteData : public TDVSubData {
public:
    using TDVSubData::TDVSubData;
    std::string GetNoteText() override;
};

class TCustomDVNoteItemInfo : public TDVSeqItemInfo {
public:
    TCustomDVNoteItemInfo(TDVDocumentHooks* data, const char* seqName, TDVSeqType numberingType, int32_t styleNo);

    std::unique_ptr<TDVNoteData> Document;

    TDVSeqType ActualNumberingType() const override;
    // Printed, a footnote shows its number on its page when the style sheet
    // numbers footnotes per page (FootnotePageReset); the print layout
    // measures it with the number 4.
    std::string PrintedText(const TDVDrawLineInfo* printDrawItem, TDVStyle& style, bool measuring) override;
    std::unique_ptr<TDVDrawLineInfo> CreatePrintingDrawItem(TDVDocumentHooks* data,
                                                            const TDVResolutionInfo& r) override;
    void AdjustToDocWidth(TCanvas& canvas, TDVStyle& style, int docWidth, const TDVResolutionInfo* r,
                          TDVDrawLineInfo* printDrawItem, bool force, bool printing, int& descent,
                          int& height) override;
    TDVDocumentHooks* GetSubData(void*& position, int code) override;
    void Inserting(TDVDocumentHooks* data, std::string& text, bool safe) override;
    // The other note's document through DVF (pictures and controls with
    // their bodies), then the sequence fields.
    void CopyItemFields(const TCustomDVItemInfo& source) override;
    void MovingToUndoList(int itemNo, TDVDocumentHooks* data) override;
    void MovingFromUndoList(int itemNo, TDVDocumentHooks* data) override;
    void MarkUsedStyles(TDVUsedStyles& used) override;
    void RenumberStyles(TDVUsedStyles& used) override;
    // "\chftn{\footnote", " " or "\ftnalt ", the document's body, "}".
    void WriteRTF(TStream& stream, TDVDocumentHooks* data, int itemNo, const std::string& text,
                  TDVRTFSaveInfo& info) override;
    // A link to the note: "<a href="#footnote%d">" (or endnote) and the text.
    void WriteHTML(TStream& stream, TDVDocumentHooks* data, int itemNo, const std::string& text,
                   TDVHTMLSaveInfo& info) override;
    // The label lines, Reset, StartFrom, the name, the extra properties, then
    // the document (a hex line, or a binary block with dvfoSaveBinary).
    void WriteDVFRecord(TStream& stream, TDVDocumentHooks* data, int itemNo, int32_t paraNo,
                        const std::string& text, bool forceContinue) const override;
    bool ReadDVFHeaderTail(std::string_view rest, TDVDocumentHooks* data) override;
    bool ReadDVFLine(std::string_view line, TDVDocumentHooks* data, int lineIndex, int lineCount) override;
    void BeginDVFRead(int saveType) override { dvfSaveType_ = saveType; }
    int GetDVFNameLine() const override { return 6; }

protected:
    virtual bool IsFootnote() const = 0;

private:
    int dvfSaveType_ = 0;
    int dvfLineCount_ = 0;
};

class TDVFootnoteItemInfo : public TCustomDVNoteItemInfo {
public:
    explicit TDVFootnoteItemInfo(TDVDocumentHooks* data = nullptr);
    TDVFootnoteItemInfo(TDVDocumentHooks* data, int32_t textStyleNo, int32_t startFrom, bool reset);
    DV_ITEM_CLASS(TDVFootnoteItemInfo)

protected:
    bool IsFootnote() const override { return true; }
};

class TDVEndnoteItemInfo : public TCustomDVNoteItemInfo {
public:
    explicit TDVEndnoteItemInfo(TDVDocumentHooks* data = nullptr);
    TDVEndnoteItemInfo(TDVDocumentHooks* data, int32_t textStyleNo, int32_t startFrom, bool reset);
    DV_ITEM_CLASS(TDVEndnoteItemInfo)

protected:
    bool IsFootnote() const override { return false; }
};

class TDVNoteReferenceItemInfo : public TDVLabelItemInfo {
public:
    explicit TDVNoteReferenceItemInfo(TDVDocumentHooks* data = nullptr);
    TDVNoteReferenceItemInfo(TDVDocumentHooks* data, int32_t textStyleNo);
    DV_ITEM_CLASS(TDVNoteReferenceItemInfo)

    // Takes the number of the note whose document holds the item.
    void RefreshText();
    // Printed, the number the printed note's document gives it (its page's
    // number for a footnote numbered per page), else Text.
    std::string PrintedText(const TDVDrawLineInfo* printDrawItem, TDVStyle& style, bool measuring) override;
    std::unique_ptr<TDVDrawLineInfo> CreatePrintingDrawItem(TDVDocumentHooks* data,
                                                            const TDVResolutionInfo& r) override;

    void AdjustToDocWidth(TCanvas& canvas, TDVStyle& style, int docWidth, const TDVResolutionInfo* r,
                          TDVDrawLineInfo* printDrawItem, bool force, bool printing, int& descent,
                          int& height) override;
    void GetPlainText(std::string& text, TDVDocumentHooks* data, int itemNo, int lineWidthChars,
                      bool unicode) const override;
    void WriteRTF(TStream& stream, TDVDocumentHooks* data, int itemNo, const std::string& text,
                  TDVRTFSaveInfo& info) override;
    void WriteHTML(TStream& stream, TDVDocumentHooks* data, int itemNo, const std::string& text,
                   TDVHTMLSaveInfo& info) override;
    void WriteDVFRecord(TStream& stream, TDVDocumentHooks* data, int itemNo, int32_t paraNo,
                        const std::string& text, bool forceContinue) const override;
    bool ReadDVFLine(std::string_view line, TDVDocumentHooks* data, int lineIndex, int lineCount) override;
    int GetDVFNameLine() const override { return 4; }
};

// The first note of noteClass after `after` (from the start when nullptr) in
// the data's sequence list, which is not created; nullptr when there is none
// or `after` is not in the list.
TCustomDVNoteItemInfo* FindNote(TCustomDVData* data, TCustomDVNoteItemInfo* after, const TDVItemClass& noteClass);
TDVFootnoteItemInfo* FirstFootnote(TCustomDVData* data);
TDVFootnoteItemInfo* NextFootnote(TCustomDVData* data, TDVFootnoteItemInfo* after);
TDVEndnoteItemInfo* FirstEndnote(TCustomDVData* data);
TDVEndnoteItemInfo* NextEndnote(TCustomDVData* data, TDVEndnoteItemInfo* after);

}  // namespace richtext
