// Text styles on a canvas: font selection, colours and the default drawing of a text.
#include <algorithm>
#include <cstdlib>

#include "platform/rtl/SysUtils.h"
#include "richtext/model/DVStyle.h"
#include "richtext/model/DVStyleFields.h"
#include "richtext/model/DVUni.h"

namespace richtext {

using platform::TColor;
using platform::TRect;

// Bit mask of the marks that may be drawn, with every bit set at start. DrawStyleText tests the
// space and non-breaking space bits, and a mark also needs dvtsSpecialCharacters in the draw
// state, so this mask alone turns nothing on.
uint32_t DVVisibleSpecialCharacters = ~0u;
bool DVComplexScripts = true;
bool DVNoWordBreaking = false;

// Returns a positive height for subscript or superscript text, or 0 for normal text. It reads the
// font currently selected into the canvas, so the base name and size must be set before the call;
// calling it after a script height is applied would shrink the text twice.
int TCustomDVFontInfo::GetSubSuperHeight(TCanvas& canvas) const {
    if (SubSuperScriptType == TDVSubSuperScriptType::dvsssNormal) return 0;
    platform::TOutlineTextMetric otm;
    if (canvas.GetOutlineTextMetrics(otm)) {
        int h = SubSuperScriptType == TDVSubSuperScriptType::dvsssSubscript ? otm.subscriptSize.cy
                                                                           : otm.superscriptSize.cy;
        // A third of the base height is the lower limit, so a font that reports a tiny or zero
        // script size still gives readable text: with a font height of -30, a reported 6 becomes
        // 10.
        return std::max(std::abs(h), std::abs(canvas.Font().Height()) / 3);
    }
    // Without outline metrics the script height is two thirds of the base: -30 gives 20.
    return std::abs(DVNearest(canvas.Font().Height() * 2.0 / 3.0));
}

// Selects this style into the canvas font, then sets letter spacing and reading direction. A
// positive height replaces the computed script height, and matters only when the style is a
// subscript or superscript that is not ignored.
void TCustomDVFontInfo::ApplyToCanvas(TCanvas& canvas, TDVBiDiMode defBiDiMode, bool ignoreSubSuperScript, int height,
                                      bool useCollectionResolution) const {
    platform::TFont& font = canvas.Font();
    // Zero means that the resolution of the canvas font decides the size; the collection's own
    // resolution counts only when the caller asks for it and a collection is attached.
    const int ownPpi = (useCollectionResolution && collection_) ? collection_->PixelsPerInch : 0;
    const bool script = !ignoreSubSuperScript && SubSuperScriptType != TDVSubSuperScriptType::dvsssNormal;
    // A scaled width is derived from the natural average width of the finished font, so here every
    // property is set first and the font is measured afterwards.
    if (CharScale != 100) {
        int ppi = ownPpi > 0 ? ownPpi : font.PixelsPerInch();
        font.Name = FontName;
        font.Style = Style;
        font.Charset = Charset;
        // Width 0 selects the natural width. A width left from an earlier scaled style would
        // distort the average measured below.
        font.SetWidth(0);
        // A negative height means character height rather than cell height. Size 10 at 96 pixels
        // per inch gives -13.
        font.SetHeight(-platform::MulDiv(Size, ppi, 72));
        if (script) font.SetHeight(-(height > 0 ? height : GetSubSuperHeight(canvas)));
        // Measured after any script height is set, so the scale applies to the final size: an
        // average width of 8 at a scale of 150 gives 12.
        platform::TTextMetric tm = canvas.GetTextMetrics();
        int avg = tm.tmAveCharWidth > 0 ? tm.tmAveCharWidth : canvas.TextWidth(std::string_view("x"));
        // A scale of 0 or less leaves the font at its natural width.
        font.SetWidth(CharScale > 0 ? std::max(1, platform::MulDiv(avg, CharScale, 100)) : 0);
    } else {
        // At normal scale only the properties that differ are assigned, so a canvas that already
        // carries this style keeps its font untouched.
        if (!(font.Style == Style)) font.Style = Style;
        if (ownPpi > 0) {
            int h = -platform::MulDiv(Size, ownPpi, 72);
            if (font.Height() != h) font.SetHeight(h);
        } else if (font.Size() != Size) {
            font.SetSize(Size);
        }
        if (!dvfields::SameTextNoCase(font.Name, FontName)) font.Name = FontName;
        if (font.Charset != Charset) font.Charset = Charset;
        // Clears the width that a previously applied scaled style may have left behind.
        if (font.Width() != 0) font.SetWidth(0);
        // Comes last because GetSubSuperHeight depends on the name and base size set above.
        if (script) font.SetHeight(-(height > 0 ? height : GetSubSuperHeight(canvas)));
    }
    // The style's own direction wins; the caller's default fills in only when the style leaves it
    // unspecified.
    TDVBiDiMode mode = BiDiMode == TDVBiDiMode::dvbdUnspecified ? defBiDiMode : BiDiMode;
    switch (mode) {
        case TDVBiDiMode::dvbdLeftToRight:
            canvas.SetTextCharacterExtra(0);
            canvas.SetTextAlign(platform::TA_LEFT);
            break;
        case TDVBiDiMode::dvbdRightToLeft:
            canvas.SetTextCharacterExtra(0);
            canvas.SetTextAlign(platform::TA_RTLREADING);
            break;
        // Letter spacing is applied only when no direction is known; both explicit directions set
        // it to zero. The text alignment stays as the canvas has it.
        case TDVBiDiMode::dvbdUnspecified: canvas.SetTextCharacterExtra(CharSpacing); break;
    }
}

// Sets text and background colours by priority: selection, then hover, then the style's own
// colours, which pass through colorMode only when useColorMode is set. Call it after
// ApplyToCanvas, which resets the font style that the hover underline is added to.
void TCustomDVFontInfo::ApplyColor(TCanvas& canvas, uint32_t drawState, TDVColorMode colorMode, bool useColorMode,
                                   TColor selColor, TColor selTextColor, TColor hoverColor) const {
    platform::TFont& font = canvas.Font();
    platform::TBrush& brush = canvas.Brush();
    // clNone stands for no background and becomes a clear brush, which DrawStyleText later takes
    // as a sign not to fill.
    auto setBrush = [&brush](TColor c) {
        if (c == platform::clNone) {
            brush.Style = platform::TBrushStyle::bsClear;
        } else {
            brush.Style = platform::TBrushStyle::bsSolid;
            brush.Color = c;
        }
    };
    const bool hover = (drawState & dvtsHover) != 0, selected = (drawState & dvtsSelected) != 0;
    // Done before the selection returns, so selected text under the mouse is underlined too.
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
            // With a background, only the contrast survives: text brighter than its background
            // becomes white on black, and anything else, equal brightness included, black on
            // white.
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
            // clNone is passed through unconverted, so that a transparent background stays
            // transparent.
            setBrush(BackColor == platform::clNone ? platform::clNone : BackColorForColorMode(BackColor, colorMode));
            break;
    }
}

namespace {

// Advances of every unit from the partial extents, measured without character extra.
std::vector<int> MeasureAdvances(TCanvas& canvas, const std::string& text, bool unicode) {
    // The call returns the previous spacing, which is put back after measuring.
    int extra = canvas.SetTextCharacterExtra(0);
    std::vector<int> pos = unicode ? canvas.CharPositions(CopyBytesToWideString(text)) : canvas.CharPositionsAnsi(text);
    canvas.SetTextCharacterExtra(extra);
    std::vector<int> adv(pos.size());
    // The positions are running totals, so each advance is the difference from the one before: 7,
    // 12, 20 become 7, 5, 8.
    for (size_t i = 0; i < pos.size(); ++i) adv[i] = pos[i] - (i ? pos[i - 1] : 0);
    return adv;
}

// Spreads d pixels over the advances: whole shares first, the rest one pixel at a time.
void Justify(std::vector<int>& adv, int64_t d) {
    const int64_t n = static_cast<int64_t>(adv.size());
    if (n == 0) return;
    // Division truncates toward zero, so share and remainder keep the sign of d: -7 over 3 units
    // takes 2 from each and leaves -1.
    if (std::llabs(d) >= n) {
        int64_t share = d / n;
        for (int& a : adv) a = static_cast<int>(a + share);
        d %= n;
    }
    // Fewer than n pixels remain. Each step skips an even part of the units still ahead, so the
    // pixels spread out instead of piling up at one end: for 5 units and 2 pixels, units 1 and 2
    // are widened. The total changes by exactly d.
    int64_t p = 0, r = n;
    while (p < n && d != 0) {
        p += (r - 1) / (std::llabs(d) + 1);
        if (p >= n) break;
        adv[static_cast<size_t>(p)] += d > 0 ? 1 : -1;
        d += d > 0 ? -1 : 1;
        r = n - p;
    }
}

// Pattern and Unit go unchanged to DrawLinePattern; Thick doubles the thickness and Double asks
// for two parallel lines.
struct TUnderlinePattern {
    int Pattern, Unit;
    bool Thick, Double;
};

TUnderlinePattern PatternOf(TDVUnderlineType t) {
    switch (t) {
        case TDVUnderlineType::dvutNormal: return {0, 0, false, false};
        case TDVUnderlineType::dvutThick: return {0, 0, true, false};
        case TDVUnderlineType::dvutDouble: return {0, 0, false, true};
        case TDVUnderlineType::dvutDotted: return {2, 4, false, false};
        case TDVUnderlineType::dvutThickDotted: return {2, 4, true, false};
        case TDVUnderlineType::dvutDashed: return {3, 12, false, false};
        case TDVUnderlineType::dvutThickDashed: return {3, 12, true, false};
        case TDVUnderlineType::dvutLongDashed: return {3, 24, false, false};
        case TDVUnderlineType::dvutThickLongDashed: return {3, 24, true, false};
        case TDVUnderlineType::dvutDashDotted: return {4, 14, false, false};
        case TDVUnderlineType::dvutThickDashDotted: return {4, 14, true, false};
        case TDVUnderlineType::dvutDashDotDotted: return {5, 16, false, false};
        case TDVUnderlineType::dvutThickDashDotDotted: return {5, 16, true, false};
    }
    return {0, 0, false, false};
}

}  // namespace

// Draws the text with explicit advances, measured on refCanvas when given and justified to
// justifyWidth when that is positive. False means that nothing was drawn and usedAdvances was left
// alone, so the caller must draw the text itself.
bool TCustomDVFontInfo::DrawTextWithAdvances(const std::string& text, bool unicode, TCanvas& canvas, int x, int y,
                                             int justifyWidth, TCanvas* refCanvas, bool useGlyphPlacement,
                                             std::vector<int>* usedAdvances) const {
    const std::u16string wide = unicode ? CopyBytesToWideString(text) : std::u16string();
    const int n = unicode ? static_cast<int>(wide.size()) : static_cast<int>(text.size());
    if (n < 2) return false;
    TCanvas& measure = refCanvas ? *refCanvas : canvas;
    if (refCanvas) {
        // The second TakeTextSettings follows ApplyToCanvas so that the settings it takes win over
        // those the style has just set there.
        refCanvas->TakeTextSettings(canvas);
        ApplyToCanvas(*refCanvas, TDVBiDiMode::dvbdUnspecified, false, 0, false);
        refCanvas->TakeTextSettings(canvas);
    }
    std::vector<int> adv;
    std::vector<uint32_t> glyphs;
    const bool byGlyph = refCanvas && useGlyphPlacement;
    if (byGlyph) {
        int extra = measure.SetTextCharacterExtra(0);
        platform::TCharacterPlacement cp =
            unicode ? measure.CharacterPlacement(wide, platform::GCP_GLYPHSHAPE | platform::GCP_DIACRITIC)
                    : measure.CharacterPlacementAnsi(text, platform::GCP_GLYPHSHAPE | platform::GCP_DIACRITIC);
        measure.SetTextCharacterExtra(extra);
        glyphs = std::move(cp.glyphs);
        adv = std::move(cp.advances);
    } else {
        adv = MeasureAdvances(measure, text, unicode);
    }
    // Spacing comes from the drawing canvas, even when the advances were measured on the reference
    // canvas.
    const int extra = canvas.TextCharacterExtra();
    if (justifyWidth > 0) {
        int64_t width = 0;
        for (int a : adv) width += a + extra;
        // The natural width already fits, and the drawing canvas has not been changed yet, so
        // plain drawing gives the same result.
        if (width == justifyWidth) return false;
        // Spacing counts toward the width but is added afterwards. Three advances of 10 with
        // spacing 1 make 33; for a width of 38, Justify spreads 5 to give 12, 12, 11, and the
        // spacing brings the sum to 38.
        Justify(adv, int64_t{justifyWidth} - width);
        for (int& a : adv) a += extra;
    } else {
        for (int& a : adv) a += extra;
    }
    // The advances carry the character extra; the canvas adds none while drawing.
    canvas.SetTextCharacterExtra(0);
    if (byGlyph)
        canvas.GlyphsOut(x, y, glyphs, adv);
    else if (unicode)
        canvas.TextOutWithAdvances(x, y, wide, adv);
    else
        canvas.TextOutWithAdvancesAnsi(x, y, text, adv);
    canvas.SetTextCharacterExtra(extra);
    // These include spacing and justification, so their sum is the drawn width that DrawStyleText
    // needs for marks and underlines.
    if (usedAdvances) *usedAdvances = std::move(adv);
    return true;
}

// Draws in a fixed order: background, text, marks, then the separate underline. Font and colours
// must be applied first, since the later steps read the brush and font style they leave.
void TCustomDVFontInfo::DrawStyleText(const std::string& text, TCanvas& canvas, const TDVDrawTextParams& p) const {
    ApplyToCanvas(canvas, p.DefBiDiMode, false, 0, p.Printing);
    ApplyColor(canvas, p.DrawState, p.ColorMode, p.Printing, p.SelColor, p.SelTextColor, p.HoverColor);
    if (canvas.Brush().Style == platform::TBrushStyle::bsSolid) canvas.FillRect(p.Rect);
    // The background is already filled, so the text itself must not paint one.
    canvas.Brush().Style = platform::TBrushStyle::bsClear;

    // Underlines other than the plain one are drawn as lines, not by the font.
    const bool hover = (p.DrawState & dvtsHover) != 0;
    const bool underlined = canvas.Font().Style.Contains(platform::fsUnderline);
    const TColor lineColor = hover && HoverUnderlineColor != platform::clNone ? HoverUnderlineColor : UnderlineColor;
    // A plain underline without a colour of its own stays with the font. Otherwise the flag is
    // removed so that the line is not drawn twice, and it is restored at the end.
    const bool ownLine = underlined && (UnderlineType != TDVUnderlineType::dvutNormal || lineColor != platform::clNone);
    if (ownLine) canvas.Font().Style.Exclude(platform::fsUnderline);

    const int x = p.Rect.Left + p.OffsetX, y = p.Rect.Top;
    std::vector<int> adv;
    bool drawn = false;
    // The reference canvas is used only for printing; on screen, explicit advances serve
    // justification alone.
    if (p.JustifyWidth > 0 || (p.Printing && p.RefCanvas))
        drawn = DrawTextWithAdvances(text, p.Unicode, canvas, x, y, p.JustifyWidth, p.Printing ? p.RefCanvas : nullptr,
                                     p.UseGlyphPlacement, &adv);
    const std::u16string wide = p.Unicode ? CopyBytesToWideString(text) : std::u16string();
    if (!drawn) {
        if (p.Unicode)
            canvas.TextOut(x, y, wide);
        else
            canvas.TextOutAnsi(x, y, text);
    }

    // Marks over spaces and non-breaking spaces.
    const bool marks = (p.DrawState & dvtsSpecialCharacters) && (DVVisibleSpecialCharacters & (dvscSpace | dvscNBSP));
    const int n = p.Unicode ? static_cast<int>(wide.size()) : static_cast<int>(text.size());
    if (marks && n > 0) {
        // Going through unsigned char keeps byte 0xA0 as 0xA0; a sign-extended value would never
        // match the non-breaking space.
        auto unit = [&](int i) -> char16_t {
            return p.Unicode ? wide[static_cast<size_t>(i)] : static_cast<unsigned char>(text[static_cast<size_t>(i)]);
        };
        std::vector<int> lefts(static_cast<size_t>(n));
        std::vector<int> visual;  // source index in visual order, when reordered
        platform::TCharacterPlacement cp =
            p.Unicode ? canvas.CharacterPlacement(wide, platform::GCP_REORDER | platform::GCP_GLYPHSHAPE | platform::GCP_DIACRITIC)
                      : canvas.CharacterPlacementAnsi(text, platform::GCP_REORDER | platform::GCP_GLYPHSHAPE | platform::GCP_DIACRITIC);
        bool moved = false;
        // The order array maps a source index to its glyph position. Any difference from the
        // identity means the text was reordered, and logical advances can no longer locate the
        // units.
        for (int i = 0; i < n && i < static_cast<int>(cp.order.size()); ++i) moved |= cp.order[static_cast<size_t>(i)] != i;
        if (moved) {
            // Placement advances leave out the letter spacing that drawing adds.
            const int extra = canvas.TextCharacterExtra();
            int gx = x;
            std::vector<int> glyphX(cp.advances.size());
            for (size_t g = 0; g < cp.advances.size(); ++g) {
                // With x at 100, spacing 1 and advances 8, 6, 7, the left edges are 100, 109 and
                // 116; a unit whose order is 2 takes 116.
                glyphX[g] = gx;
                gx += cp.advances[g] + extra;
            }
            for (int i = 0; i < n && i < static_cast<int>(cp.order.size()); ++i) {
                int g = cp.order[static_cast<size_t>(i)];
                lefts[static_cast<size_t>(i)] = (g >= 0 && g < static_cast<int>(glyphX.size())) ? glyphX[static_cast<size_t>(g)] : x;
            }
        } else if (!adv.empty()) {
            int cx = x;
            for (int i = 0; i < n; ++i) {
                lefts[static_cast<size_t>(i)] = cx;
                cx += i < static_cast<int>(adv.size()) ? adv[static_cast<size_t>(i)] : 0;
            }
        } else {
            // A position is the right edge of its unit, so unit i starts at position i - 1 and the
            // first one at x.
            std::vector<int> pos = p.Unicode ? canvas.CharPositions(wide) : canvas.CharPositionsAnsi(text);
            for (int i = 0; i < n; ++i)
                lefts[static_cast<size_t>(i)] = x + (i > 0 && i - 1 < static_cast<int>(pos.size()) ? pos[static_cast<size_t>(i - 1)] : 0);
        }
        const platform::TBrush savedBrush = canvas.Brush();
        canvas.Brush().Style = platform::TBrushStyle::bsClear;
        struct Mark {
            char16_t ch, mark;
            uint32_t flag;
            int shift;
            bool measured;
        } kinds[2] = {{u' ', u'\u00B7', dvscSpace, 0, false}, {u'\u00A0', u'\u00B0', dvscNBSP, 0, false}};
        for (int i = 0; i < n; ++i) {
            char16_t c = unit(i);
            for (Mark& k : kinds) {
                if (c != k.ch || !(DVVisibleSpecialCharacters & k.flag)) continue;
                if (!k.measured) {
                    // Centres the mark within the space it stands for: a space 8 wide and a mark 4
                    // wide give a shift of 2. It is measured once per kind, on first use.
                    k.shift = DVNearest((canvas.TextWidth(std::u16string_view(&k.ch, 1)) -
                                         canvas.TextWidth(std::u16string_view(&k.mark, 1))) / 2.0);
                    k.measured = true;
                }
                canvas.TextOut(lefts[static_cast<size_t>(i)] + k.shift, y, std::u16string_view(&k.mark, 1));
            }
        }
        canvas.Brush() = savedBrush;
    }

    if (ownLine) {
        platform::TTextMetric tm = canvas.GetTextMetrics();
        int right = x;
        if (!adv.empty()) {
            for (int a : adv) right += a;
        } else {
            right += p.Unicode ? canvas.TextWidth(wide) : canvas.TextExtentAnsi(text).cx;
        }
        TUnderlinePattern up = PatternOf(UnderlineType);
        // The thickness is scaled from 96 pixels per inch, so 1 becomes 3 at 288, and it never
        // drops below one pixel.
        int thickness = std::max(1, platform::MulDiv(LineThicknessForSize(Size), canvas.PixelsPerInch(), 96));
        if (up.Thick) thickness *= 2;
        // The line lies below the baseline by half the descent, at least one pixel: ascent 16 and
        // descent 5 put it at y + 18.
        int lineY = y + tm.tmAscent + std::max(1, tm.tmDescent / 2);
        TColor color = lineColor == platform::clNone ? canvas.Font().Color : lineColor;
        const platform::TBrush savedBrush = canvas.Brush();
        const platform::TPen savedPen = canvas.Pen();
        if (up.Double) {
            // Each of the two lines gets half the thickness: at 4, lines of 2 are drawn 4 above
            // and 4 below lineY.
            int half = std::max(1, thickness / 2);
            DrawLinePattern(canvas, color, up.Pattern, up.Unit, lineY - thickness, right, x, half);
            DrawLinePattern(canvas, color, up.Pattern, up.Unit, lineY + thickness, right, x, half);
        } else {
            DrawLinePattern(canvas, color, up.Pattern, up.Unit, lineY, right, x, thickness);
        }
        canvas.Brush() = savedBrush;
        canvas.Pen() = savedPen;
        canvas.Font().Style.Include(platform::fsUnderline);
    }
}

}  // namespace richtext
