// Text styles on a canvas: font selection and colours.
#include <cstdlib>

#include "platform/rtl/SysUtils.h"
#include "richtext/model/DVStyle.h"
#include "richtext/model/DVStyleFields.h"

namespace richtext {

using platform::TColor;

int TCustomDVFontInfo::GetSubSuperHeight(TCanvas& canvas) const {
    if (SubSuperScriptType == TDVSubSuperScriptType::dvsssNormal) return 0;
    return std::abs(DVNearest(canvas.Font().Height() * 2.0 / 3.0));
}

void TCustomDVFontInfo::ApplyToCanvas(TCanvas& canvas, TDVBiDiMode, bool ignoreSubSuperScript, int height,
                                      bool useCollectionResolution) const {
    platform::TFont& font = canvas.Font();
    if (!(font.Style == Style)) font.Style = Style;
    int ppi = (useCollectionResolution && collection_) ? collection_->PixelsPerInch : 0;
    if (ppi > 0) {
        int h = -platform::MulDiv(Size, ppi, 72);
        if (font.Height() != h) font.SetHeight(h);
    } else if (font.Size() != Size) {
        font.SetSize(Size);
    }
    if (!dvfields::SameTextNoCase(font.Name, FontName)) font.Name = FontName;
    if (font.Charset != Charset) font.Charset = Charset;
    if (!ignoreSubSuperScript && SubSuperScriptType != TDVSubSuperScriptType::dvsssNormal)
        font.SetHeight(-(height > 0 ? height : GetSubSuperHeight(canvas)));
}

void TCustomDVFontInfo::ApplyColor(TCanvas& canvas, uint32_t drawState, TDVColorMode colorMode, bool useColorMode,
                                   TColor selColor, TColor selTextColor, TColor hoverColor) const {
    platform::TFont& font = canvas.Font();
    platform::TBrush& brush = canvas.Brush();
    auto setBrush = [&brush](TColor c) {
        if (c == platform::clNone) {
            brush.Style = platform::TBrushStyle::bsClear;
        } else {
            brush.Style = platform::TBrushStyle::bsSolid;
            brush.Color = c;
        }
    };
    const bool hover = (drawState & dvtsHover) != 0, selected = (drawState & dvtsSelected) != 0;
    if (hover && (HoverEffects & dvheUnderline)) font.Style.Include(platform::fsUnderline);
    if (selected) {
        font.Color = selTextColor;
        setBrush(selColor);
        return;
    }
    if (hover) {
        font.Color = hoverColor == platform::clNone ? Color : hoverColor;
        setBrush(HoverBackColor);
        return;
    }
    if (!useColorMode) {
        font.Color = Color;
        setBrush(BackColor);
        return;
    }
    switch (colorMode) {
        case TDVColorMode::dvcmBlackAndWhite:
            if (BackColor == platform::clNone) {
                font.Color = platform::clBlack;
                setBrush(platform::clNone);
            } else if (ColorBrightness(Color) > ColorBrightness(BackColor)) {
                font.Color = platform::clWhite;
                setBrush(platform::clBlack);
            } else {
                font.Color = platform::clBlack;
                setBrush(platform::clWhite);
            }
            break;
        case TDVColorMode::dvcmBlackOnWhite:
            font.Color = platform::clBlack;
            setBrush(platform::clNone);
            break;
        default:
            font.Color = ColorForColorMode(Color, colorMode);
            setBrush(BackColor == platform::clNone ? platform::clNone : BackColorForColorMode(BackColor, colorMode));
            break;
    }
}

}  // namespace richtext
