/*
 * Builds the instructions window and hands over to the question window. The constructor sets up
 * the form first, then its four child controls, filling the picture from the JPEG bytes compiled
 * into the program and the memo from kInstructions. After that the one path through the code is
 * the button's click, which shows frmMain and hides this window without closing it. frmMain is
 * assigned from outside after construction, so the constructor must not rely on it.
 */
#include "client/UPresentacion.h"

#include <memory>

#include "client/LogoData.h"
#include "client/UMain.h"
#include "platform/gfx/Jpeg.h"

namespace quorva {

namespace {

const platform::TStringList kInstructions = {
    "El objetivo de este cuestionario es conocer algunos aspectos",
    "sobre las condiciones psicosociales en su trabajo. ",
    "",
    "El cuestionario es anónimo y se garantiza la confidencialidad",
    "de las respuestas.  Por ello, no es posible dejar un cuestionario ",
    "parcialmente respondido para continuar posteriormente.",
    "",
    "Con el fin de que la información que se obtenga sea útil es necesario ",
    "que conteste sinceramente a todas las preguntas. ",
    "",
    "Tras leer atentamente cada pregunta así como sus opciones de ",
    "respuesta, marque en cada caso la respuesta que considere más ",
    "adecuada, señalando una sola respuesta por cada pregunta.  ",
};

}  // namespace

TfrmPresentacion::TfrmPresentacion() {
    SetName("frmPresentacion");
    SetCaption("Presentación de Velmar 3.1");
    SetPosition(platform::TPosition::poScreenCenter);
    SetBorderStyle(platform::TFormBorderStyle::bsSingle);
    SetClientWidth(460);
    SetClientHeight(430);

    Image1.SetName("Image1");
    Image1.SetBounds(53, 8, 353, 81);
    Image1.SetStretch(true);
    auto logo = std::make_unique<platform::TJPEGImage>();
    // The array is copied into a vector because the stream is built from one; kLogoJpegSize must
    // match the array, or the copy runs past its end.
    platform::TMemoryStream bytes(std::vector<uint8_t>(kLogoJpeg, kLogoJpeg + kLogoJpegSize));
    logo->LoadFromStream(bytes);
    // Ownership of the image passes to the picture here, so logo is null from this point on.
    Image1.Picture().SetGraphic(std::move(logo));
    Image1.PictureChanged();

    Label1.SetName("Label1");
    Label1.SetAutoSize(false);
    Label1.SetAlignment(platform::TAlignment::taCenter);
    Label1.SetBounds(8, 100, 444, 20);
    Label1.Font().Style = platform::TFontStyles(platform::fsBold);
    Label1.FontChanged();
    Label1.SetCaption("CUESTIONARIO DE EVALUACIÓN DE RIESGOS PSICOSOCIALES");

    Memo1.SetName("Memo1");
    Memo1.SetBounds(8, 128, 444, 250);
    Memo1.SetReadOnly(true);
    // With wrapping off, the line breaks are exactly those of kInstructions, so new text has to be
    // broken by hand to fit the 444 pixel width.
    Memo1.SetWordWrap(false);
    Memo1.SetLines(kInstructions);

    Button1.SetName("Button1");
    Button1.SetBounds(190, 392, 80, 27);
    Button1.SetCaption("Continuar");
    Button1.SetDefault(true);
    Button1.OnClick = [this](platform::TComponent* sender) { Button1Click(sender); };
}

void TfrmPresentacion::Button1Click(platform::TComponent*) {
    // The pointer stays null until both windows exist; a click before that only hides this window.
    if (frmMain) frmMain->Show();
    Hide();
}

}  // namespace quorva
