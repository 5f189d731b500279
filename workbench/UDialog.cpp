/*
 * Builds the yes/no dialog in code and runs it modally. Each button carries a modal result that
 * ends ShowModal, and AskOk reduces that result to true for mrOk and false for anything else.
 */
#include "workbench/UDialog.h"

#include <memory>

namespace quorva {

using namespace platform;

TOKDlg* OKDlg = nullptr;

// lblMensaje is constructed on Panel1, so Panel1 must stay declared before it in the class.
TOKDlg::TOKDlg() : Panel1(this), lblMensaje(&Panel1), OKBtn(this), CancelBtn(this) {
    SetName("OKDlg");
    SetBorderStyle(TFormBorderStyle::bsDialog);
    SetPosition(TPosition::poScreenCenter);
    SetClientWidth(329);
    SetClientHeight(103);

    Panel1.SetName("Panel1");
    Panel1.SetAlign(TAlign::alTop);
    Panel1.SetHeight(41);
    Panel1.SetBevelOuter(TBevelCut::bvNone);

    lblMensaje.SetName("lblMensaje");
    lblMensaje.SetAutoSize(false);
    lblMensaje.SetAlign(TAlign::alClient);
    lblMensaje.SetAlignment(TAlignment::taCenter);
    lblMensaje.SetLayout(TTextLayout::tlCenter);
    lblMensaje.SetWordWrap(true);
    lblMensaje.Font().SetSize(10);
    lblMensaje.FontChanged();

    OKBtn.SetName("OKBtn");
    OKBtn.SetCaption("Sí");
    OKBtn.SetBounds(79, 60, 75, 25);
    OKBtn.Font().Style = TFontStyles(fsBold);
    OKBtn.FontChanged();
    OKBtn.SetDefault(true);
    OKBtn.SetModalResult(TModalResult::mrOk);

    CancelBtn.SetName("CancelBtn");
    CancelBtn.SetCaption("No");
    CancelBtn.SetBounds(175, 60, 75, 25);
    CancelBtn.Font().Style = TFontStyles(fsBold);
    CancelBtn.FontChanged();
    CancelBtn.SetCancel(true);
    CancelBtn.SetModalResult(TModalResult::mrCancel);
}

bool AskOk(const std::string& message, const std::string& caption) {
    auto dlg = std::make_unique<TOKDlg>();
    OKDlg = dlg.get();
    // Clears OKDlg on every way out, an exception included. Being declared after dlg it is
    // destroyed first, so the pointer is already null when the dialog goes.
    struct Forget {
        ~Forget() { OKDlg = nullptr; }
    } forget;
    dlg->lblMensaje.SetCaption(message);
    dlg->SetCaption(caption);
    return dlg->ShowModal() == TModalResult::mrOk;
}

}  // namespace quorva
