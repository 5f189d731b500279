// The label item: a piece of fixed text drawn in a text style that behaves
// as one indivisible object.
#pragma once

#include <string>

#include "richtext/model/DVItem.h"

namespace richtext {

inline constexpr int32_t dvsLabel = -200;

class TDVLabelItemInfo : public TDVRectItemInfo {
public:
    explicit TDVLabelItemInfo(TDVDocumentHooks* data = nullptr);
    TDVLabelItemInfo(TDVDocumentHooks* data, std::string text, int32_t textStyleNo);
    DV_ITEM_CLASS(TDVLabelItemInfo)

    int32_t MeasuredWidth = 0, MeasuredHeight = 0, MeasuredDescent = 0;
    int32_t MinWidth = 0;
    uint8_t Alignment = 0;  // 0 left, 1 right, 2 centre
    bool UsePPI = false;
    TDVDocumentHooks* OwnerData = nullptr;
    bool Measured = false;
    std::string Text;
    int32_t TextStyleNo = 0;
    bool ProtectTextStyleNo = false;
    int16_t Cursor = 0;

    void SetMinWidth(int32_t value) {
        MinWidth = value;
        Measured = false;
    }
    void SetText(std::string value) {
        Text = std::move(value);
        Measured = false;
    }

    int32_t GetAssociatedTextStyleNo() const override { return TextStyleNo; }
    void SetAssociatedTextStyleNo(int32_t styleNo) override {
        TextStyleNo = styleNo;
        Measured = false;
    }
    // The text shown on paper by the printing draw item; measuring: while
    // the print layout is made. The label's Text unless numbered anew.
    virtual std::string PrintedText(const TDVDrawLineInfo* printDrawItem, TDVStyle& style, bool measuring);
    int GetMinWidth(const TDVResolutionInfo* r, TCanvas* canvas, TDVDocumentHooks* data) override;
    int GetWidth(TDVStyle&) const override { return MeasuredWidth; }
    int GetHeight(TDVStyle&) const override { return MeasuredHeight; }
    bool GetBoolProperty(int code) const override;
    bool GetStyledBoolProperty(int code, TDVStyle& style) const override;
    // Measures on the canvas given (descent and height out).
    void AdjustToDocWidth(TCanvas& canvas, TDVStyle& style, int docWidth, const TDVResolutionInfo* r,
                          TDVDrawLineInfo* printDrawItem, bool force, bool printing, int& descent,
                          int& height) override;
    void Paint(int x, int y, TCanvas& canvas, uint32_t state, TDVStyle& style,
               const TDVDrawLineInfo* drawItem) override;
    void Print(TCanvas& canvas, int x, int y, int x2, bool preview, bool correction, const TDVResolutionInfo& r,
               TDVStyle& style, const TDVDrawLineInfo* drawItem, TDVColorMode colorMode,
               TDVDocumentHooks* data) override;
    void Inserting(TDVDocumentHooks* data, std::string& text, bool safe) override;
    void MovingToUndoList(int itemNo, TDVDocumentHooks* data) override;
    void MovingFromUndoList(int itemNo, TDVDocumentHooks* data) override;
    void CopyItemFields(const TCustomDVItemInfo& source) override;
    void MarkUsedStyles(TDVUsedStyles& used) override;
    void RenumberStyles(TDVUsedStyles& used) override;
    void ApplyStyleConversion(TDVDocumentHooks* data, int32_t request) override;
    void FireJump(TDVDocumentHooks* data) override;
    bool MouseMove(platform::TShiftState shift, int x, int y, int itemNo, TDVDocumentHooks* data) override;
    void GetPlainText(std::string& text, TDVDocumentHooks* data, int itemNo, int lineWidthChars,
                      bool unicode) const override;
    void WriteRTF(TStream& stream, TDVDocumentHooks* data, int itemNo, const std::string& text,
                  TDVRTFSaveInfo& info) override;
    void WriteHTML(TStream& stream, TDVDocumentHooks* data, int itemNo, const std::string& text,
                   TDVHTMLSaveInfo& info) override;
    // Text, text style, MinWidth, Alignment, protection, name, extra lines.
    void WriteDVFRecord(TStream& stream, TDVDocumentHooks* data, int itemNo, int32_t paraNo,
                        const std::string& text, bool forceContinue) const override;
    bool ReadDVFLine(std::string_view line, TDVDocumentHooks* data, int lineIndex, int lineCount) override;
    int GetDVFNameLine() const override { return 5; }

    // The cursor the control shows over the item (0: the default one).
    int16_t GetHypertextCursor(TDVStyle& style) const override;

protected:
    // The four lines every label writes: text style, MinWidth, Alignment and
    // protection; and their reader (index 0 to 3 among them).
    void WriteLabelLines(TStream& stream, TDVDocumentHooks* data) const;
    bool ReadLabelLine(std::string_view line, TDVDocumentHooks* data, int index);
    // The text style the label is drawn in (-1: the sheet has none).
    int32_t DrawStyleNo(TDVStyle& style) const;
    void Measure(TCanvas& canvas, TDVStyle& style);
    void MeasureOn(TCanvas& canvas, TDVStyle& style, const std::string& text, int32_t minWidth, int32_t& width,
                   int32_t& height, int32_t& descent) const;
    void DrawLabel(TCanvas& canvas, int x, int y, int width, int height, uint32_t state, TDVStyle& style,
                   bool printing, TDVColorMode colorMode, const std::string& text);
};

}  // namespace richtext
