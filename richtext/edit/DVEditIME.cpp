// The editor and input methods: the text being composed drawn at the caret,
// commits and replacements as editing operations, the answers input methods
// ask for (the caret's rectangle, the font, the caret's paragraph); and the
// custom caret that the application draws, blinking with window timer 3.
#include <algorithm>
#include <climits>

#include "richtext/edit/DVEDVPrivate.h"
#include "richtext/edit/DVEdit.h"
#include "richtext/model/DVUni.h"

namespace richtext {

namespace {

int SatInt(int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, INT_MIN, INT_MAX)); }

// The caret's paragraph as UTF-16 text, and where each item lies in it. A
// text item brings its characters, a tab "\t", a list marker nothing, any
// other item U+FFFC; a line that starts inside the paragraph starts with
// "\n".
class TParagraphText {
public:
    TParagraphText(TDVEditDVData& d, int itemNo) : d_(d) {
        first_ = d.GetFirstParaItem(itemNo);
        for (int i = first_; i < d.ItemListCount() && (i == first_ || !d.StartsParagraph(i)); ++i) {
            if (i > first_ && d.StartsNewLine(i)) text_ += u'\n';
            TPiece p;
            p.ItemNo = i;
            p.Start = static_cast<int>(text_.size());
            TCustomDVItemInfo* item = d.GetItem(i);
            if (edv::IsTextItem(item)) {
                p.Text = true;
                const std::string& raw = d.GetItemRawText(i);
                if (IsUnicodeItemText(item->ItemOptions)) {
                    text_ += CopyBytesToWideString(raw);
                } else {
                    p.CodePage = d.GetStyleCodePage(item->StyleNo);
                    const std::u16string wide = CopyBytesToWideString(ConvertToUnicodeText(p.CodePage, raw));
                    // A code page of one byte a character: offsets are units.
                    p.Bytes = wide.size() != raw.size();
                    text_ += wide;
                }
            } else if (item->StyleNo == dvsTab) {
                text_ += u'\t';
            } else if (!edv::IsListMarker(item)) {
                text_ += u'\xFFFC';
            } else {
                p.Marker = true;
            }
            p.Length = static_cast<int>(text_.size()) - p.Start;
            pieces_.push_back(p);
        }
    }

    const std::u16string& Text() const { return text_; }
    int Length() const { return static_cast<int>(text_.size()); }
    int FirstItem() const { return first_; }
    int LastItem() const { return pieces_.empty() ? first_ : pieces_.back().ItemNo; }

    // The text position of an item position (items outside the paragraph
    // give its edges).
    int PosOf(int itemNo, int offs) const {
        if (pieces_.empty() || itemNo < first_) return 0;
        if (itemNo > LastItem()) return Length();
        const TPiece& p = pieces_[static_cast<size_t>(itemNo - first_)];
        if (!p.Text) return offs <= d_.ItemStartOffset(itemNo) ? p.Start : p.Start + p.Length;
        const int k = std::clamp(offs, d_.ItemStartOffset(itemNo), d_.ItemEndOffset(itemNo)) - 1;
        return p.Start + UnitsOfPrefix(p, k);
    }

    // The item position of a text position (clamped to the paragraph); a
    // position between two items is the end of the first.
    void ItemPosOf(int pos, int& itemNo, int& offs) const {
        pos = std::clamp(pos, 0, Length());
        itemNo = first_;
        offs = d_.ItemStartOffset(first_);
        for (const TPiece& p : pieces_) {
            if (p.Marker || pos < p.Start) continue;
            itemNo = p.ItemNo;
            if (pos > p.Start + p.Length) {
                offs = d_.ItemEndOffset(p.ItemNo);
                continue;
            }
            if (!p.Text) {
                offs = pos == p.Start ? d_.ItemStartOffset(p.ItemNo) : d_.ItemEndOffset(p.ItemNo);
                return;
            }
            const int units = pos - p.Start;
            int k = units;
            if (p.Bytes) {
                const int bytes = static_cast<int>(d_.GetItemRawText(p.ItemNo).size());
                k = 0;
                while (k < bytes && UnitsOfPrefix(p, k) < units) ++k;
            }
            offs = std::clamp(k + 1, d_.ItemStartOffset(p.ItemNo), d_.ItemEndOffset(p.ItemNo));
            return;
        }
    }

private:
    struct TPiece {
        int ItemNo = 0;
        int Start = 0;
        int Length = 0;
        bool Text = false;
        bool Marker = false;
        bool Bytes = false;  // 8-bit text whose characters take more than a byte
        unsigned CodePage = 0;
    };

    // The UTF-16 units of the first k characters of a text item.
    int UnitsOfPrefix(const TPiece& p, int k) const {
        if (k <= 0) return 0;
        if (!p.Bytes) return std::min(k, p.Length);
        const std::string& raw = d_.GetItemRawText(p.ItemNo);
        const std::string part = raw.substr(0, std::min<size_t>(static_cast<size_t>(k), raw.size()));
        return static_cast<int>(ConvertToUnicodeText(p.CodePage, part).size() / 2);
    }

    TDVEditDVData& d_;
    int first_ = 0;
    std::u16string text_;
    std::vector<TPiece> pieces_;
};

}  // namespace

// ---------------------------------------------------------------------------
// The caret's rectangle

bool TCustomDocViewEdit::CaretClientRect(platform::TRect& r) {
    TDVEditDVData& d = EditData();
    if (!d.HasCaret()) return false;
    // As the data places the system caret, also while it is hidden or
    // after a scroll.
    r = d.CaretRectAtStop(d.CaretStop());
    return true;
}

// ---------------------------------------------------------------------------
// Input methods

bool TCustomDocViewEdit::InputMethodState(platform::TInputMethodState& state) {
    if (Destroying() || Style() == nullptr) return false;
    TDVEditDVData& d = EditData();
    state.MultiLine = true;
    const int itemNo = d.CaretItemNo();
    if (!d.HasCaret() || itemNo < 0 || itemNo >= d.ItemListCount()) return true;
    CaretClientRect(state.CursorRect);
    // The font text typed now takes: the current text style.
    const int32_t styleNo = d.ValidTextStyleNo(d.CurTextStyleNo, d.GetItem(itemNo)->ParaNo);
    if (styleNo >= 0 && styleNo < Style()->TextStyles().Count()) {
        platform::TCanvas canvas;
        Style()->ApplyStyle(canvas, styleNo, true, 0, false, BiDiMode());
        state.Font.Assign(canvas.Font());
    }
    const TParagraphText para(d, itemNo);
    state.SurroundingText = para.Text();
    state.CursorPosition = para.PosOf(itemNo, d.CaretOffsInItem());
    state.AnchorPosition = state.CursorPosition;
    if (d.HasSelection()) {
        int a = 0, ao = 0, b = 0, bo = 0;
        d.GetSelBounds(a, ao, b, bo, false);
        if (a >= 0) state.AnchorPosition = para.PosOf(a, ao);
    }
    return true;
}

void TCustomDocViewEdit::SelectInCaretParagraph(int from, int to) {
    TDVEditDVData& d = EditData();
    const int itemNo = d.CaretItemNo();
    if (itemNo < 0 || itemNo >= d.ItemListCount()) return;
    const TParagraphText para(d, itemNo);
    int si = 0, so = 0, ei = 0, eo = 0;
    para.ItemPosOf(from, si, so);
    para.ItemPosOf(to, ei, eo);
    d.SetCaretAt(ei, eo);
    int dn = -1, o = 0;
    d.ItemToDrawItem(si, so, dn, o);
    if (dn < 0) return;
    d.FirstDrawItemNo = dn;
    d.FirstDrawItemOffs = o;
}

void TCustomDocViewEdit::InputMethodInput(const platform::TInputMethodInput& input) {
    if (Destroying()) return;
    if (TCustomDocViewEdit* inner = InplaceEditor(); inner != this) {
        inner->InputMethodInput(input);
        return;
    }
    if (!input.Commit.empty() || input.ReplacementLength > 0) {
        // What was being composed is typed now (or given up).
        SetComposition(std::u16string());
        if (!CanChange()) return;
        TDVEditDVData& d = EditData();
        if (input.ReplacementLength > 0) {
            const int itemNo = d.CaretItemNo();
            if (itemNo >= 0 && itemNo < d.ItemListCount()) {
                const int caret = TParagraphText(d, itemNo).PosOf(itemNo, d.CaretOffsInItem());
                const int64_t from = int64_t{caret} + input.ReplacementStart;
                const int64_t to = from + input.ReplacementLength;
                SelectInCaretParagraph(SatInt(std::max<int64_t>(from, 0)), SatInt(std::max<int64_t>(to, 0)));
            }
        }
        // One step: the selection (the replaced part) and the text.
        const std::string bytes = CopyWideStringToBytes(input.Commit);
        if (!bytes.empty() || d.HasSelection())
            InsertBracket([&] { return bytes.empty() || d.InsertTextAtCaretW(bytes, false); });
    }
    // A read-only editor shows nothing being composed.
    SetComposition(readOnly_ || Style() == nullptr ? std::u16string() : input.Preedit);
}

void TCustomDocViewEdit::SetComposition(const std::u16string& text) {
    if (text == composition_) return;
    InvalidateCompositionBand();
    composition_ = text;
    InvalidateCompositionBand();
}

void TCustomDocViewEdit::InvalidateCompositionBand() {
    if (!compositionBand_.IsEmpty()) InvalidateRect(compositionBand_);
    compositionBand_ = platform::TRect();
    platform::TRect caret;
    if (composition_.empty() || !CaretClientRect(caret)) return;
    // The caret's line from the caret to the window's right edge.
    compositionBand_ = platform::TRect(caret.Left, caret.Top, std::max(caret.Left, ClientWidth()), caret.Bottom);
    InvalidateRect(compositionBand_);
}

void TCustomDocViewEdit::PaintComposition(platform::TCanvas& canvas) {
    if (composition_.empty()) return;
    TDVEditDVData& d = EditData();
    platform::TRect caret;
    const int itemNo = d.CaretItemNo();
    if (!CaretClientRect(caret) || itemNo < 0 || itemNo >= d.ItemListCount()) return;
    const TDVDrawLineInfo* di = d.DrawLines.Items(d.CaretStop().DrawItemNo);
    const int32_t styleNo = d.ValidTextStyleNo(d.CurTextStyleNo, d.GetItem(itemNo)->ParaNo);
    if (styleNo < 0 || styleNo >= Style()->TextStyles().Count()) return;
    Style()->ApplyStyle(canvas, styleNo, true, 0, false, BiDiMode());
    canvas.Font().Color = Style()->TextStyles().Items(styleNo).Color;
    const platform::TSize size = canvas.TextExtent(std::u16string_view(composition_));
    // Over the line's height at the caret, on the document's background,
    // baseline as the line's (text as high as the line sits at its foot).
    const int x = caret.Left + TDVEditDVData::CaretWidth / 2 + 1;
    const int lineTop = SatInt(int64_t{di->Top} - d.GetVertScrollOffset());
    const int lineHeight = std::max(di->Height, size.cy);
    const int top = SatInt(int64_t{lineTop} + std::max(0, di->Height - size.cy));
    canvas.Brush().Style = platform::TBrushStyle::bsSolid;
    canvas.Brush().Color = GetColor();
    canvas.FillRect(platform::TRect(x, lineTop, SatInt(int64_t{x} + size.cx), SatInt(int64_t{lineTop} + lineHeight)));
    canvas.Brush().Style = platform::TBrushStyle::bsClear;
    canvas.TextOut(x, top, std::u16string_view(composition_));
    // Underlined: what is composed is not typed yet.
    const int underline = SatInt(int64_t{top} + size.cy - 1);
    canvas.Pen().Color = canvas.Font().Color;
    canvas.Pen().Width = 1;
    canvas.MoveTo(x, underline);
    canvas.LineTo(SatInt(int64_t{x} + size.cx), underline);
}

// ---------------------------------------------------------------------------
// The custom caret

void TCustomDocViewEdit::SetCustomCaretInterval(int ms) {
    if (ms == customCaretInterval_) return;
    customCaretInterval_ = ms;
    if (ms <= 0) {
        KillTimer(kCustomCaretTimer);
        if (customCaretShown_ && !customCaretRect_.IsEmpty()) InvalidateRect(customCaretRect_);
        customCaretShown_ = false;
    }
    // The caret placed again: the system caret hides (or comes back), the
    // custom one starts in its shown phase.
    TDVEditDVData& d = EditData();
    if (!Destroying() && d.HasCaret() && Focused()) d.ShowCaretAtStop(false, false, true);
    else CaretPlaced();
}

bool TCustomDocViewEdit::CustomCaretCanShow() {
    if (Destroying() || customCaretInterval_ <= 0 || !OnDrawCustomCaret || GetChildEditor() != nullptr) return false;
    if (!HasFocusInChain()) return false;
    TDVEditDVData& d = EditData();
    if (d.HasState(dvfsNoCaret) || !d.HasCaret() || d.PartialSelectedItem != nullptr || d.ChosenItem != nullptr)
        return false;
    return !(readOnly_ && HasEditorOption(dvoHideReadOnlyCaret));
}

void TCustomDocViewEdit::InvalidateCustomCaret() {
    if (!customCaretRect_.IsEmpty()) InvalidateRect(customCaretRect_);
    platform::TRect r;
    if (CaretClientRect(r)) InvalidateRect(r);
}

void TCustomDocViewEdit::CaretPlaced() {
    if (Destroying()) return;
    // What is being composed follows the caret.
    if (!composition_.empty()) InvalidateCompositionBand();
    if (Focused()) InputMethodStateChanged();
    if (customCaretInterval_ <= 0) return;
    if (customCaretShown_) InvalidateCustomCaret();
    customCaretShown_ = CustomCaretCanShow();
    if (!customCaretShown_) {
        KillTimer(kCustomCaretTimer);
        return;
    }
    InvalidateCustomCaret();
    // Each placement starts the blink again from the shown phase.
    if (HandleAllocated()) SetTimer(kCustomCaretTimer, customCaretInterval_);
}

void TCustomDocViewEdit::TimerTick(unsigned id) {
    if (id == kInplaceWaitTimer) {
        InplaceWaitTick();
        return;
    }
    if (id != kCustomCaretTimer) {
        TCustomDocView::TimerTick(id);
        return;
    }
    if (Destroying()) return;
    if (!CustomCaretCanShow()) {
        KillTimer(kCustomCaretTimer);
        if (customCaretShown_) InvalidateCustomCaret();
        customCaretShown_ = false;
        return;
    }
    customCaretShown_ = !customCaretShown_;
    InvalidateCustomCaret();
}

void TCustomDocViewEdit::Paint(platform::TCanvas& canvas) {
    TCustomDocView::Paint(canvas);
    if (Destroying() || Style() == nullptr) return;
    PaintComposition(canvas);
    // The custom caret last, over the document and its overlays; its
    // erasing is a paint without it.
    if (!customCaretShown_ || !CustomCaretCanShow()) return;
    platform::TRect r;
    if (!CaretClientRect(r)) return;
    TCustomDocViewEdit* top = TopLevelEditor();
    if (OnMeasureCustomCaret) OnMeasureCustomCaret(top, r);
    customCaretRect_ = r;
    OnDrawCustomCaret(top, canvas, r);
}

void TCustomDocViewEdit::FocusLeft() {
    TCustomDocView::FocusLeft();
    if (Destroying()) return;
    // Ctrl is released where this editor cannot hear it: hyperlinks rest.
    if (EditData().InJumpMode()) {
        EditData().LeaveJumpMode();
        GenerateMouseMove();
    }
    // What was being composed is given up; the carets exist only with the focus.
    SetComposition(std::u16string());
    EditData().HideSystemCaret();
    KillTimer(kCustomCaretTimer);
    if (customCaretShown_) InvalidateCustomCaret();
    customCaretShown_ = false;
}

}  // namespace richtext
