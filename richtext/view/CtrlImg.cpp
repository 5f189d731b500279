/*
 * Turns window controls into pictures: a document control hands back its own bitmap, while an
 * ordinary control is snapshotted and copied to a canvas unless it has no size.
 */
#include "richtext/view/CtrlImg.h"

#include "platform/ui/Controls.h"
#include "platform/ui/DocControls.h"

namespace richtext {

std::unique_ptr<platform::TBitmap> DrawControlImage(const platform::TDocControl& control) {
    return control.DrawImage();
}

void DrawControl(const platform::TControl& control, platform::TCanvas& canvas, int x, int y) {
    if (control.Width() <= 0 || control.Height() <= 0) return;
    const platform::TBitmap picture = control.Snapshot();
    if (picture.Empty()) return;
    canvas.Draw(x, y, picture);
}

}  // namespace richtext
