// The editor's Ctrl-jump mode (hyperlinks answer the mouse while Ctrl is
// held down) and the text style that follows the keyboard's input language.
#include "platform/ui/Controls.h"
#include "richtext/edit/DVEdit.h"
#include "richtext/model/DVUni.h"

namespace richtext {

void TCustomDocViewEdit::CtrlPressed() {
    if (Destroying() || !HasEditorOption(dvoCtrlJumps)) return;
    TDVEditDVData& d = EditData();
    if (d.InJumpMode()) return;
    d.EnterJumpMode(false);
    // The pointer over a hyperlink shows the hyperlink's cursor at once.
    GenerateMouseMove();
}

void TCustomDocViewEdit::KeyUp(uint16_t& key, platform::TShiftState shift) {
    if (key == platform::VK_CONTROL && !Destroying()) {
        TDVEditDVData& d = EditData();
        if (d.InJumpMode()) {
            d.LeaveJumpMode();
            GenerateMouseMove();
        }
    }
    TCustomDocView::KeyUp(key, shift);
}

void TCustomDocViewEdit::InputLanguageChanged(uint16_t languageId) {
    if (Destroying() || !HasEditorOption(dvoAutoSwitchLang)) return;
    TDVStyle* style = Style();
    TDVEditDVData& d = EditData();
    if (style == nullptr || d.ItemListCount() == 0) return;
    TFontInfos& fonts = style->TextStyles();
    const int caretItem = d.CaretItemNo();
    const int32_t paraNo = caretItem >= 0 && caretItem < d.ItemListCount() ? d.GetItem(caretItem)->ParaNo : 0;
    const int32_t cur = d.ValidTextStyleNo(d.CurTextStyleNo, paraNo);
    if (cur < 0 || cur >= fonts.Count() || fonts.Items(cur).Unicode) return;
    const int32_t styleNo = d.CharsetTwinStyle(cur, LanguageToCharset(languageId));
    if (d.CurTextStyleNo == styleNo) return;
    d.CurTextStyleNo = styleNo;
    DoCurTextStyleChanged();
}

}  // namespace richtext
