/*
 * Keeps a piece of fixed text in a document as a single object: it sizes the text, draws it on
 * screen and paper, exports it and stores it as lines in a saved record. Sizes taken for the
 * screen are cached in the Measured fields, and changes to text, style or minimum width clear the
 * Measured flag so that the next layout or paint measures again. Layout fills a draw item with a
 * width and height, and painting or printing then reads them back, so layout has to come first for
 * those sizes to be right. The record writer and the line reader share one fixed order of lines
 * and must be changed together.
 */
#include "richtext/model/DVLabelItem.h"

#include <algorithm>

#include "richtext/model/DVFMisc.h"
#include "richtext/model/DVFuncs.h"
#include "richtext/model/DVStyle.h"
#include "richtext/model/DVUni.h"

namespace richtext {

namespace {

// Lines of a record before the extra properties: Text, the four from WriteLabelLines and the name,
// so 1 + 4 + 1 = 6. A new line changes this count, the writer and the index ranges in ReadDVFLine
// together.
constexpr int kLabelLineCount = 6;

TDVStyle* StyleOf(TDVDocumentHooks* data) { return data != nullptr ? data->GetDVStyle() : nullptr; }

// The number must fill the line apart from trailing spaces: "12  " is accepted, while "12x" is
// refused because the x is still in rest after the read.
bool ParseInt(std::string_view text, int32_t& value) {
    std::string_view rest = text;
    return ReadDVFInteger(rest, value) && rest.find_first_not_of(' ') == std::string_view::npos;
}

}  // namespace

// StyleNo marks the item as a label; the style its text is drawn in is kept apart, in TextStyleNo.
TDVLabelItemInfo::TDVLabelItemInfo(TDVDocumentHooks* data) : TDVRectItemInfo(data) {
    StyleNo = dvsLabel;
    OwnerData = data;
}

TDVLabelItemInfo::TDVLabelItemInfo(TDVDocumentHooks* data, std::string text, int32_t textStyleNo)
    : TDVLabelItemInfo(data) {
    Text = std::move(text);
    TextStyleNo = textStyleNo;
}

// An out-of-range TextStyleNo falls back to style 0 for drawing, but the stored number is left
// alone. With 5 styles in the sheet, 3 gives 3 and 7 gives 0; an empty sheet gives -1, which
// callers must test before indexing.
int32_t TDVLabelItemInfo::DrawStyleNo(TDVStyle& style) const {
    const int count = style.TextStyles().Count();
    if (count <= 0) return -1;
    return TextStyleNo >= 0 && TextStyleNo < count ? TextStyleNo : 0;
}

// Results go out through references so that Measure can fill the cached fields while
// AdjustToDocWidth fills locals and leaves the cache as it is. The style is applied first because
// both the metrics and the text extent depend on the canvas font. Without a usable style the
// height is 0 but minWidth still holds; a text 40 wide with minWidth 60 gives 60.
void TDVLabelItemInfo::MeasureOn(TCanvas& canvas, TDVStyle& style, const std::string& text, int32_t minWidth,
                                 int32_t& width, int32_t& height, int32_t& descent) const {
    const int32_t ts = DrawStyleNo(style);
    width = height = descent = 0;
    if (ts >= 0) {
        style.ApplyStyle(canvas, ts, false, 0, UsePPI, TDVBiDiMode::dvbdUnspecified);
        const platform::TTextMetric tm = canvas.GetTextMetrics();
        height = tm.tmHeight;
        descent = tm.tmDescent;
        width = canvas.TextExtentAnsi(text).cx;
    }
    width = std::max(width, minWidth);
}

// Fills the screen cache. Code that writes Text, TextStyleNo or MinWidth directly, not through the
// setters, has to clear Measured itself or the old size stays in use.
void TDVLabelItemInfo::Measure(TCanvas& canvas, TDVStyle& style) {
    MeasureOn(canvas, style, Text, MinWidth, MeasuredWidth, MeasuredHeight, MeasuredDescent);
    Measured = true;
}

// Works from the cached width and does not measure, so before the first measurement the answer is
// just MinWidth, scaled to the device when a resolution is given.
int TDVLabelItemInfo::GetMinWidth(const TDVResolutionInfo* r, TCanvas*, TDVDocumentHooks*) {
    const int32_t w = std::max(MeasuredWidth, MinWidth);
    return r != nullptr ? ScreenToDeviceX(w, *r) : w;
}

bool TDVLabelItemInfo::GetBoolProperty(int code) const {
    switch (code) {
        case 3: case 5: return true;
        case 12: return !ProtectTextStyleNo;
        default: return TDVRectItemInfo::GetBoolProperty(code);
    }
}

// Jump behaviour comes from the style actually drawn, so a label with an out-of-range TextStyleNo
// follows style 0. Code 0 is true only in the dvfhCurrent mode, the one in which DrawLabel's
// highlight depends on the dvidsCurrent bit.
bool TDVLabelItemInfo::GetStyledBoolProperty(int code, TDVStyle& style) const {
    const int32_t ts = DrawStyleNo(style);
    const bool jump = ts >= 0 && style.TextStyles().Items(ts).Jump;
    switch (code) {
        case 0: return style.FieldHighlightType == TDVFieldHighlightType::dvfhCurrent;
        case 1: return false;
        case 2: case 3: case 5: return jump;
        case 4: return jump && style.StyleHoverSensitive(ts);
        case 6: return true;
        default: return TDVRectItemInfo::GetStyledBoolProperty(code, style);
    }
}

// This version ignores its arguments, so the printed text differs from Text only where a derived
// class overrides it.
std::string TDVLabelItemInfo::PrintedText(const TDVDrawLineInfo*, TDVStyle&, bool) { return Text; }

void TDVLabelItemInfo::AdjustToDocWidth(TCanvas& canvas, TDVStyle& style, int, const TDVResolutionInfo* r,
                                        TDVDrawLineInfo* printDrawItem, bool, bool, int& descent, int& height) {
    // Equal resolutions on both axes count as the screen, so the cached measure can serve even
    // when r is given.
    const bool device = r != nullptr && (r->DeviceX != r->ScreenX || r->DeviceY != r->ScreenY);
    const std::string printed = printDrawItem != nullptr ? PrintedText(printDrawItem, style, true) : Text;
    if (device || printed != Text) {
        // Measured on the device, or with the text shown on paper; the
        // screen measure stays cached.
        int32_t w = 0, h = 0, d = 0;
        // MinWidth is kept in screen units and has to be scaled before it is compared with a width
        // measured on the device.
        MeasureOn(canvas, style, printed, device ? ScreenToDeviceX(MinWidth, *r) : MinWidth, w, h, d);
        descent = d;
        height = h;
        // Paint and Print take their box from these two fields, which is how the printed size
        // reaches them without a second measurement.
        if (printDrawItem != nullptr) {
            printDrawItem->Width = w;
            printDrawItem->Height = h;
        }
        return;
    }
    if (!Measured) Measure(canvas, style);
    descent = MeasuredDescent;
    height = MeasuredHeight;
    if (printDrawItem != nullptr) {
        printDrawItem->Width = MeasuredWidth;
        printDrawItem->Height = MeasuredHeight;
    }
}

// Draws in a fixed order: font, colours, background box, then text. The highlight test and the
// fill both depend on the brush and state prepared before them.
void TDVLabelItemInfo::DrawLabel(TCanvas& canvas, int x, int y, int width, int height, uint32_t state,
                                 TDVStyle& style, bool printing, TDVColorMode colorMode, const std::string& text) {
    const int32_t ts = DrawStyleNo(style);
    if (ts < 0) return;
    uint32_t textState = 0;
    if (state & dvidsSelected) textState |= dvtsSelected;
    if (state & dvidsHover) textState |= dvtsHover;
    if (state & dvidsControlFocused) textState |= dvtsControlFocused;
    style.ApplyStyle(canvas, ts, false, 0, UsePPI, TDVBiDiMode::dvbdUnspecified);
    style.ApplyStyleColor(canvas, ts, textState, printing, colorMode);
    const platform::TRect r = platform::Bounds(x, y, width, height);
    // The field highlight is for the screen only and gives way to the selection. When it applies,
    // it replaces whatever background the text style has set.
    const bool highlight = !printing && (state & dvidsSelected) == 0 &&
                           (style.FieldHighlightType == TDVFieldHighlightType::dvfhAlways ||
                            (style.FieldHighlightType == TDVFieldHighlightType::dvfhCurrent &&
                             (state & dvidsCurrent) != 0));
    if (highlight) {
        canvas.Brush().Style = platform::TBrushStyle::bsSolid;
        canvas.Brush().Color = style.FieldHighlightColor;
        canvas.FillRect(r);
    } else if (canvas.Brush().Style != platform::TBrushStyle::bsClear) {
        canvas.FillRect(r);
    }
    // With the brush cleared, the text goes over the box just filled without painting a background
    // of its own.
    canvas.Brush().Style = platform::TBrushStyle::bsClear;
    const int textWidth = canvas.TextExtentAnsi(text).cx;
    // For x = 10, a box 100 wide and a text 40 wide, left alignment starts at 10, right at 10 +
    // 100 - 40 = 70 and centre at 10 + 60 / 2 = 40.
    int left = x;
    if (Alignment == 1) left = x + width - textWidth;
    else if (Alignment == 2) left = x + (width - textWidth) / 2;
    canvas.TextOutAnsi(left, y, text);
}

void TDVLabelItemInfo::Paint(int x, int y, TCanvas& canvas, uint32_t state, TDVStyle& style,
                             const TDVDrawLineInfo* drawItem) {
    if (!Measured) Measure(canvas, style);
    const int w = drawItem != nullptr ? drawItem->Width : MeasuredWidth;
    const int h = drawItem != nullptr ? drawItem->Height : MeasuredHeight;
    // Painted on paper (the content of a printed table's cell), the label
    // shows what it prints: a note's number on its page.
    const bool printing = (state & dvidsPrinting) != 0 && drawItem != nullptr;
    // DrawLabel gets false for printing even on paper here; the local flag decides only which text
    // is shown.
    DrawLabel(canvas, x, y, w, h, state, style, false, TDVColorMode::dvcmColor,
              printing ? PrintedText(drawItem, style, false) : Text);
}

void TDVLabelItemInfo::Print(TCanvas& canvas, int x, int y, int, bool, bool, const TDVResolutionInfo& r,
                             TDVStyle& style, const TDVDrawLineInfo* drawItem, TDVColorMode colorMode,
                             TDVDocumentHooks*) {
    // A draw item's size is used as it stands because layout stored it for this device; the cached
    // size is in screen units and needs scaling.
    const int w = drawItem != nullptr ? drawItem->Width : ScreenToDeviceX(MeasuredWidth, r);
    const int h = drawItem != nullptr ? drawItem->Height : ScreenToDeviceY(MeasuredHeight, r);
    DrawLabel(canvas, x, y, w, h, 0, style, true, colorMode, PrintedText(drawItem, style, false));
}

void TDVLabelItemInfo::Inserting(TDVDocumentHooks* data, std::string& text, bool safe) {
    if (data != nullptr) OwnerData = data;
    TDVRectItemInfo::Inserting(data, text, safe);
}

// The owner is dropped while the item waits in the undo list; MovingFromUndoList sets it again and
// clears Measured, since the styles may have changed in between.
void TDVLabelItemInfo::MovingToUndoList(int itemNo, TDVDocumentHooks* data) {
    TDVRectItemInfo::MovingToUndoList(itemNo, data);
    OwnerData = nullptr;
}

void TDVLabelItemInfo::MovingFromUndoList(int itemNo, TDVDocumentHooks* data) {
    TDVRectItemInfo::MovingFromUndoList(itemNo, data);
    OwnerData = data;
    Measured = false;
}

// A source of another class passes on only its base fields. OwnerData stays that of the target.
void TDVLabelItemInfo::CopyItemFields(const TCustomDVItemInfo& source) {
    if (auto* s = dynamic_cast<const TDVLabelItemInfo*>(&source)) {
        TextStyleNo = s->TextStyleNo;
        Text = s->Text;
        ProtectTextStyleNo = s->ProtectTextStyleNo;
        MinWidth = s->MinWidth;
        Alignment = s->Alignment;
        Cursor = s->Cursor;
        Measured = false;
    }
    TDVRectItemInfo::CopyItemFields(source);
}

void TDVLabelItemInfo::MarkUsedStyles(TDVUsedStyles& used) {
    TDVRectItemInfo::MarkUsedStyles(used);
    if (TextStyleNo >= 0 && TextStyleNo < used.TextStyles.Count()) used.TextStyles.Put(TextStyleNo, 1);
}

// The entry for a used style is one more than the amount its number drops: an entry of 1 keeps the
// number, and an entry of 3 turns style 7 into 5.
void TDVLabelItemInfo::RenumberStyles(TDVUsedStyles& used) {
    TDVRectItemInfo::RenumberStyles(used);
    if (TextStyleNo >= 0 && TextStyleNo < used.TextStyles.Count())
        TextStyleNo -= used.TextStyles.Get(TextStyleNo) - 1;
}

// A protected label keeps its style whatever the request; otherwise the document picks the new
// number and the cached size is dropped.
void TDVLabelItemInfo::ApplyStyleConversion(TDVDocumentHooks* data, int32_t request) {
    if (ProtectTextStyleNo || data == nullptr) return;
    TextStyleNo = data->DoStyleConversion(TextStyleNo, ParaNo, request);
    Measured = false;
}

void TDVLabelItemInfo::FireJump(TDVDocumentHooks* data) {
    if (data == nullptr || !data->IsFormattedData()) return;
    TDVStyle* style = data->GetDVStyle();
    if (style == nullptr) return;
    const int32_t ts = DrawStyleNo(*style);
    // JumpID counts from the document's first jump number: with a first number of 10 and a JumpID
    // of 2, jump 12 is reported.
    if (ts >= 0 && style->TextStyles().Items(ts).Jump) data->DoJump(data->GetFirstJumpNo() + JumpID);
}

bool TDVLabelItemInfo::MouseMove(platform::TShiftState shift, int x, int y, int itemNo, TDVDocumentHooks* data) {
    return TDVRectItemInfo::MouseMove(shift, x, y, itemNo, data);
}

int16_t TDVLabelItemInfo::GetHypertextCursor(TDVStyle& style) const {
    return Cursor != 0 ? Cursor : TDVRectItemInfo::GetHypertextCursor(style);
}

void TDVLabelItemInfo::GetPlainText(std::string& text, TDVDocumentHooks*, int, int, bool unicode) const {
    text = unicode ? ConvertToUnicodeText(1252, Text) : Text;
}

void TDVLabelItemInfo::WriteRTF(TStream& stream, TDVDocumentHooks* data, int, const std::string&, TDVRTFSaveInfo&) {
    // Escaped as text of the label's style is: in a double-byte page a second
    // byte 0x5C, 0x7B or 0x7D stays part of its character.
    unsigned codePage = 0;
    if (TDVStyle* style = StyleOf(data)) {
        // The sheet's default page applies unless the drawn style names a charset of its own.
        // Without a sheet the page stays 0.
        codePage = style->DefCodePage;
        const int32_t ts = DrawStyleNo(*style);
        if (ts >= 0) {
            const auto charset = static_cast<uint8_t>(style->TextStyles().Items(ts).Charset);
            if (charset != platform::DEFAULT_CHARSET) codePage = CharsetToStyleCodePage(charset, codePage);
        }
    }
    WriteStreamString(stream, RTFEscapeCodePageText(Text, codePage, false));
}

void TDVLabelItemInfo::WriteHTML(TStream& stream, TDVDocumentHooks*, int, const std::string&,
                                 TDVHTMLSaveInfo& info) {
    std::string html = HtmlEscapeText(Text, false);
    HtmlXHTMLSpaces(html, info.SaveOptions);
    WriteStreamString(stream, html);
}

void TDVLabelItemInfo::WriteLabelLines(TStream& stream, TDVDocumentHooks* data) const {
    const bool names = data != nullptr && (data->GetDVFOptions() & dvfoUseStyleNames) != 0;
    WriteStreamLine(stream, MakeDVFTextStyleString(TextStyleNo, StyleOf(data), names));
    WriteStreamLine(stream, std::to_string(MinWidth));
    WriteStreamLine(stream, std::to_string(Alignment));
    WriteStreamLine(stream, ProtectTextStyleNo ? "protect" : "no-protect");
}

// The index follows the order in WriteLabelLines. A false result means that the line was not
// understood.
bool TDVLabelItemInfo::ReadLabelLine(std::string_view line, TDVDocumentHooks* data, int index) {
    switch (index) {
        case 0: {
            std::string_view rest = line;
            bool byName = false;
            int32_t no = 0;
            if (!ReadDVFStyleRef(rest, DVFNameStylesOf(data, 1), no, byName) ||
                rest.find_first_not_of(' ') != std::string_view::npos)
                return false;
            TextStyleNo = no;
            return true;
        }
        case 1: return ParseInt(line, MinWidth);
        case 2: {
            // Read into a local first, so that a number outside 0 to 2 leaves Alignment unchanged.
            int32_t a = 0;
            if (!ParseInt(line, a) || a < 0 || a > 2) return false;
            Alignment = static_cast<uint8_t>(a);
            return true;
        }
        // Any word other than exactly "protect" reads as unprotected.
        default: ProtectTextStyleNo = line == "protect"; return true;
    }
}

void TDVLabelItemInfo::WriteDVFRecord(TStream& stream, TDVDocumentHooks* data, int, int32_t paraNo,
                                      const std::string& text, bool forceContinue) const {
    WriteDVFItemHeader(stream, data, *this, kLabelLineCount + GetDVFExtraPropertyCount(), paraNo, 0, forceContinue);
    WriteStreamLine(stream, EscapeDVFLine(Text));
    WriteLabelLines(stream, data);
    WriteStreamLine(stream, EscapeDVFLine(text));
    SaveDVFExtraProperties(stream);
}

bool TDVLabelItemInfo::ReadDVFLine(std::string_view line, TDVDocumentHooks* data, int lineIndex, int lineCount) {
    if (lineIndex == 0) {
        // SetText also clears Measured, which covers the fields that the following lines set
        // directly.
        SetText(UnescapeDVFLine(line));
        return true;
    }
    if (lineIndex <= 4) return ReadLabelLine(line, data, lineIndex - 1);
    // The name line is not stored here; GetDVFNameLine reports its position, 5. Later lines are
    // extra properties and go to the base class with their index unchanged.
    if (lineIndex == 5) {
        OwnerData = data;
        return true;
    }
    return TDVRectItemInfo::ReadDVFLine(line, data, lineIndex, lineCount);
}

}  // namespace richtext
