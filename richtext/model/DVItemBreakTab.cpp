// Document items: the break (a horizontal line) and the tab, drawn, printed
// and written in DVF, RTF, HTML and plain text.
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "richtext/model/DVItemImpl.h"

namespace richtext {

using namespace dvitem;
using platform::TRect;

// ---------------------------------------------------------------------------
// Break item

namespace {

// Filled in by both PaintFullWidth and Print, so DrawBreakLine needs no knowledge of zoom or
// colour mode. The numbers are in the units of the target canvas: pixels as stored on screen,
// scaled ones in print.
struct TBreakDrawing {
    int left, right, top, height;  // the item's room
    int lineWidth;                 // at least 1
    int style;                     // 0..4
    TColor color, dark, light;
    int bevel;                     // thickness of a 3-D edge
};

// Centres a line of lineWidth in the item's height. With top 10, height 9 and width 3, yc is 14,
// y0 is 13 and y1 is 16, so rows 13 to 15 are covered. An even width puts its extra row above yc:
// width 2 gives yc - 1 and yc.
void DrawBreakLine(TCanvas& canvas, const TBreakDrawing& d) {
    const int lw = std::max(1, d.lineWidth);
    const int yc = d.top + d.height / 2;
    const int y0 = yc - lw / 2, y1 = y0 + lw;
    platform::TBrush& brush = canvas.Brush();
    // The brush belongs to the canvas and is used by whoever draws next, so it is copied here and
    // put back on the way out.
    const platform::TBrush savedBrush = brush;
    brush.Style = platform::TBrushStyle::bsSolid;
    switch (d.style) {
        case 1:
            brush.Color = d.color;
            canvas.FrameRect(TRect(d.left, y0, d.right, y1));
            break;
        case 2: {
            // The light bottom and right edges go first, the dark top and left edges over them.
            // The order decides the corners, and also a line one unit thick: there both edges fall
            // on the same row and the dark one is what remains.
            const int b = std::max(1, d.bevel);
            brush.Color = d.light;
            canvas.FillRect(TRect(d.left, y1 - b, d.right, y1));
            canvas.FillRect(TRect(d.right - b, y0, d.right, y1));
            brush.Color = d.dark;
            // The dark edges are cut at y1 and d.right, so that a bevel thicker than the line does
            // not make them spill out of it.
            canvas.FillRect(TRect(d.left, y0, d.right, std::min(y0 + b, y1)));
            canvas.FillRect(TRect(d.left, y0, std::min(d.left + b, d.right), y1));
            break;
        }
        case 3:
        case 4:
            // Style 3 is dotted and 4 dashed, the same split that WriteHTML makes. Patterns 1 and
            // 2 are also what DrawTab passes for dotted and dashed underlines. The line is given
            // by its centre yc and its thickness, not by y0 and y1.
            DrawLinePattern(canvas, d.color, d.style == 3 ? 1 : 2, 0, yc, d.right, d.left, lw);
            break;
        // Style 0 ends up here as a plain filled bar; both callers have already turned styles
        // above 4 into 0.
        default:
            brush.Color = d.color;
            canvas.FillRect(TRect(d.left, y0, d.right, y1));
            break;
    }
    brush = savedBrush;
}

}  // namespace

bool TDVBreakItemInfo::GetStyledBoolProperty(int code, TDVStyle& style) const {
    return code == 1 ? false : TDVFullLineItemInfo::GetStyledBoolProperty(code, style);
}

// A source of another item kind fails the cast; this item then keeps its own line fields and takes
// over just what the base class copies.
void TDVBreakItemInfo::CopyItemFields(const TCustomDVItemInfo& source) {
    if (auto* s = dynamic_cast<const TDVBreakItemInfo*>(&source)) {
        LineWidth = s->LineWidth;
        Color = s->Color;
        Style = s->Style;
    }
    TDVFullLineItemInfo::CopyItemFields(source);
}

// The line is inset by 5 pixels on each side: a room from 0 to 200 gives a line from 5 to 195. The
// selection frame below uses part of that inset.
void TDVBreakItemInfo::PaintFullWidth(int left, int right, int top, TCanvas& canvas, uint32_t state,
                                      TDVStyle& style, const TRect&, const TDVDrawLineInfo* drawItem) {
    TBreakDrawing d{};
    d.left = left + 5;
    d.right = right - 5;
    d.top = top;
    // Without a layout piece the height is 0, and the line is centred on top itself.
    d.height = drawItem != nullptr ? drawItem->Height : 0;
    d.lineWidth = LineWidth;
    // ReadDVFHeaderTail accepts any style up to 255. A style with no drawing of its own is drawn
    // as 0 here, while the field keeps its value and is saved unchanged.
    d.style = Style <= 4 ? Style : 0;
    // clNone stands for "no colour of its own": the line then follows the colour of text style 0.
    d.color = Color != platform::clNone ? Color : style.TextStyles().Items(0).Color;
    d.dark = platform::clBtnShadow;
    d.light = platform::clBtnFace;
    d.bevel = 1;
    DrawBreakLine(canvas, d);
    if (state & dvidsSelected) {
        // The colour depends on whether the control has the focus; clNone as the selection colour
        // means that no frame is drawn.
        const TColor sel = (state & dvidsControlFocused) ? style.SelColor : style.InactiveSelColor;
        if (sel != platform::clNone) {
            // The same arithmetic as in DrawBreakLine, repeated so that the frame fits round the
            // line. A change to the centring there has to be made here too. For a line on rows 13
            // to 15 the frame rectangle runs from 11 to 18.
            const int lw = std::max(1, d.lineWidth);
            const int y0 = d.top + d.height / 2 - lw / 2;
            platform::TBrush& brush = canvas.Brush();
            const platform::TBrush saved = brush;
            brush.Style = platform::TBrushStyle::bsSolid;
            brush.Color = sel;
            canvas.FrameRect(TRect(d.left - 2, y0 - 2, d.right + 2, y0 + lw + 2));
            brush = saved;
        }
    }
}

// The printed counterpart of PaintFullWidth: the same geometry scaled to the device, colours
// passed through the colour mode, and no selection frame.
void TDVBreakItemInfo::Print(TCanvas& canvas, int x, int y, int x2, bool, bool, const TDVResolutionInfo& r,
                             TDVStyle& style, const TDVDrawLineInfo* drawItem, TDVColorMode colorMode,
                             TDVDocumentHooks*) {
    // The 5-pixel inset of the screen, converted so that it keeps its visual size on paper.
    const int margin = ScreenToDeviceX(5, r);
    TBreakDrawing d{};
    d.left = x + margin;
    d.right = x2 - margin;
    d.top = y;
    d.height = drawItem != nullptr ? drawItem->Height : 0;
    // The inner max makes a stored width of 0 count as one pixel before scaling; the outer one
    // keeps at least one device unit if the scaling rounds down to nothing.
    d.lineWidth = std::max(1, ScreenToDeviceY(std::max<int>(1, LineWidth), r));
    d.style = Style <= 4 ? Style : 0;
    // clNone has to be resolved before the colour mode is applied, since it is a marker and not a
    // colour that could be converted.
    const TColor c = Color != platform::clNone ? Color : style.TextStyles().Items(0).Color;
    d.color = ColorForColorMode(c, colorMode);
    d.dark = ColorForColorMode(platform::clBtnShadow, colorMode);
    d.light = ColorForColorMode(platform::clBtnHighlight, colorMode);
    // One screen pixel in device units: 600 device dots against 96 on screen is 6.25, rounded to
    // 6. With a resolution of 0 or less there is no ratio to divide, and 1 is used.
    d.bevel = (r.ScreenY > 0 && r.DeviceY > 0) ? std::max(1, DVNearest(static_cast<double>(r.DeviceY) / r.ScreenY))
                                               : 1;
    DrawBreakLine(canvas, d);
}

// Has to run before WriteRTF, which looks colours up in the table but adds none. A colour that is
// not found there is written as index 0.
void TDVBreakItemInfo::FillRTFTables(TDVRTFSaveInfo& info, TDVDocumentHooks*) {
    if (info.ColorTable != nullptr) info.ColorTable->AddUnique(Color);
}

// The order colour, style, width is the one ReadDVFHeaderTail expects. Colour 255, style 3 and
// width 2 give "255 3 2".
std::string TDVBreakItemInfo::GetDVFHeaderTail(TDVDocumentHooks*) const {
    return std::to_string(Color) + " " + std::to_string(Style) + " " + std::to_string(LineWidth);
}

bool TDVBreakItemInfo::ReadDVFHeaderTail(std::string_view rest, TDVDocumentHooks*) {
    // An empty tail is valid and resets the line to its defaults, whatever the item held before.
    if (TrimView(rest).empty()) {
        Color = platform::clNone;
        Style = 0;
        LineWidth = 1;
        return true;
    }
    // Exactly three integers are required, no fewer and no more.
    if (!IsIntList(rest, 3, 3)) return false;
    int32_t color = 0, style = 0, width = 0;
    if (!NextInt(rest, color) || !NextInt(rest, style) || !NextInt(rest, width)) return false;
    // Both values are stored in 8 bits, where 256 would wrap to 0, so the range is checked before
    // the casts. The fields are assigned after all the checks, which leaves the item unchanged
    // when the tail is rejected.
    if (style < 0 || style > 255 || width < 0 || width > 255) return false;
    Color = color;
    Style = static_cast<uint8_t>(style);
    LineWidth = static_cast<uint8_t>(width);
    return true;
}

namespace {

// Every nesting level above 0 is a table paragraph: readers that see "\itapN"
// without "\intbl" take it out of its table.
std::string NestingText(int level) {
    if (level <= 0) return {};
    return "\\intbl\\itap" + std::to_string(level);
}

}  // namespace

// RTF has no horizontal rule, so the break becomes an empty paragraph with a bottom border. Its
// font size is 6 half-points, that is 3 points, to keep the paragraph low. The border is a single
// line for every Style; only width and colour are carried over.
void TDVBreakItemInfo::WriteRTF(TStream& stream, TDVDocumentHooks*, int, const std::string&, TDVRTFSaveInfo& info) {
    const std::string nesting = NestingText(info.Level);
    // Border widths are in twips: 2 pixels at 15 twips each give \brdrw30.
    const long width = std::lround(LineWidth * info.TwipsPerPixel);
    int colorIndex = 0;
    if (Color != platform::clNone && info.ColorTable != nullptr)
        colorIndex = std::max(0, info.ColorTable->IndexOf(Color));
    // The second \pard ends the border, which the following paragraph would otherwise inherit.
    // Since \pard also clears the table membership, the nesting text is repeated after it.
    WriteText(stream, "\\pard" + nesting + "\\plain\\fs6\\brdrb\\brdrs\\brdrw" + std::to_string(width) +
                          "\\brdrcf" + std::to_string(colorIndex) + "\\par\\pard" + nesting);
}

// Writes one hr element. Of the styles, just 3 and 4 have a CSS form; 1 and 2 come out as an
// ordinary rule.
void TDVBreakItemInfo::WriteHTML(TStream& stream, TDVDocumentHooks* data, int, const std::string&,
                                 TDVHTMLSaveInfo& info) {
    const uint16_t opt = info.SaveOptions;
    std::string title = TitleAttr(Hint, data, opt);
    // The attribute carries its own trailing space, so an absent title leaves no double space in
    // the tag.
    if (!title.empty()) title += " ";
    const bool css = info.CSS || (opt & dvsoHtmlCSS) != 0;
    std::string cssText;
    // Builds the declarations, with "; " between them only if both are there: a coloured dotted
    // line gives "color : ...; border-style: dotted". With neither, the text stays empty and the
    // plain tag is written even though CSS is on.
    if (css) {
        if (Color != platform::clNone) cssText = "color : " + ColorToHtmlCode(Color, false);
        const char* border = Style == 3 ? "border-style: dotted" : Style == 4 ? "border-style: dashed" : nullptr;
        if (border != nullptr) {
            if (!cssText.empty()) cssText += "; ";
            cssText += border;
        }
    }
    const std::string noshade = HtmlFlagAttr("noshade", opt);
    const std::string size = HtmlIntAttr(LineWidth, opt);
    const std::string end = HtmlEmptyTagEnd(opt);
    std::string out;
    // With CSS on, a set colour makes cssText non-empty, so the color attribute of the second
    // branch is reached only without CSS.
    if (css && !cssText.empty())
        out = "<hr " + noshade + " size=" + size + " " + title + "style=\"" + cssText + "\"" + end + ">";
    else if (Color != platform::clNone)
        out = "<hr " + noshade + " size=" + size + " " + title + "color=" +
              HtmlStrAttr(ColorToHtmlCode(Color, false), opt) + end + ">";
    else
        out = "<hr " + noshade + " " + title + "size=" + size + end + ">";
    WriteText(stream, out);
}

// Draws the rule as a row of characters, at least one even when lineWidthChars is 0 or negative.
// Widths 0 and 1 use '-', thicker lines '='.
void TDVBreakItemInfo::GetPlainText(std::string& text, TDVDocumentHooks*, int, int lineWidthChars,
                                    bool unicode) const {
    const int n = std::max(1, lineWidthChars);
    const char c = LineWidth < 2 ? '-' : '=';
    text.clear();
    // The Unicode form is UTF-16 little-endian bytes held in a std::string: three characters give
    // six bytes, "-\0-\0-\0". Its size is therefore a byte count.
    if (unicode) {
        text.reserve(static_cast<size_t>(n) * 2);
        for (int i = 0; i < n; ++i) {
            text += c;
            text += '\0';
        }
    } else {
        text.assign(static_cast<size_t>(n), c);
    }
}

// ---------------------------------------------------------------------------
// Tab item

int32_t TDVTabItemInfo::ResolvedTextStyleNo(TDVStyle& style) const {
    // A style number set on the tab wins; dvsDefStyle defers to the default style of the
    // paragraph, and a negative default there becomes 0. The result is not checked against the
    // number of styles, which is why measuring and drawing pass it through DrawableTextStyleNo.
    if (TextStyleNo != dvsDefStyle) return TextStyleNo;
    const int32_t def = style.ParaStyles().Items(ParaNo).DefStyleNo;
    return def < 0 ? 0 : def;
}

bool TDVTabItemInfo::GetBoolProperty(int code) const {
    if (code == 3 || code == 5 || code == 12) return true;
    return TDVRectItemInfo::GetBoolProperty(code);
}

bool TDVTabItemInfo::GetStyledBoolProperty(int code, TDVStyle& style) const {
    if (code == 1) return false;
    if (code == 6) return true;
    return TDVRectItemInfo::GetStyledBoolProperty(code, style);
}

void TDVTabItemInfo::CopyItemFields(const TCustomDVItemInfo& source) {
    if (auto* s = dynamic_cast<const TDVTabItemInfo*>(&source)) {
        TextStyleNo = s->TextStyleNo;
        Leader = s->Leader;
    }
    TDVRectItemInfo::CopyItemFields(source);
}

// Measures only the height and descent that the tab's font gives the line. The piece gets a width
// of 0 here; DrawTab later works with whatever width the piece then has.
void TDVTabItemInfo::AdjustToDocWidth(TCanvas& canvas, TDVStyle& style, int, const TDVResolutionInfo*,
                                      TDVDrawLineInfo* printDrawItem, bool, bool, int& descent, int& height) {
    const int32_t ts = DrawableTextStyleNo(style, ResolvedTextStyleNo(style));
    descent = 0;
    height = 0;
    // Without a drawable style both measures stay 0. Otherwise the style has to be applied first,
    // as the metrics are those of the font currently set on the canvas.
    if (ts >= 0) {
        style.ApplyStyle(canvas, ts, false, 0, false, TDVBiDiMode::dvbdUnspecified);
        const platform::TTextMetric tm = canvas.GetTextMetrics();
        descent = tm.tmDescent;
        height = tm.tmHeight;
    }
    if (printDrawItem != nullptr) {
        printDrawItem->Width = 0;
        printDrawItem->Height = height;
    }
}

// The hook is given a resolved number when a style object is available, so it need not deal with
// dvsDefStyle. What it returns is stored, so a tab that followed its paragraph's default style
// takes on the returned number instead.
void TDVTabItemInfo::ApplyStyleConversion(TDVDocumentHooks* data, int32_t request) {
    if (data == nullptr) return;
    TDVStyle* style = data->GetDVStyle();
    const int32_t resolved = style != nullptr ? ResolvedTextStyleNo(*style) : TextStyleNo;
    TextStyleNo = data->DoStyleConversion(resolved, ParaNo, request);
}

void TDVTabItemInfo::MarkUsedStyles(TDVUsedStyles& used) {
    TDVRectItemInfo::MarkUsedStyles(used);
    // dvsDefStyle is a marker and not an index into TextStyles, so it is neither marked here nor
    // shifted by RenumberStyles. The two tests have to stay alike.
    if (TextStyleNo != dvsDefStyle) MarkUsed(TextStyleNo, used.TextStyles);
}

void TDVTabItemInfo::RenumberStyles(TDVUsedStyles& used) {
    TDVRectItemInfo::RenumberStyles(used);
    if (TextStyleNo != dvsDefStyle) Renumber(TextStyleNo, used.TextStyles);
}

std::string TDVTabItemInfo::GetDVFHeaderTail(TDVDocumentHooks* data) const {
    TDVStyle* style = StyleOf(data);
    // The name is written only if the option asks for it and the number is a valid index; Items is
    // not reached otherwise. In other cases, dvsDefStyle included, the number is written. The
    // quotes are what tells the two forms apart on reading.
    if (data != nullptr && (data->GetDVFOptions() & dvfoUseStyleNames) && style != nullptr && TextStyleNo >= 0 &&
        TextStyleNo != dvsDefStyle && TextStyleNo < style->TextStyles().Count())
        return MakeDVFQuotedString(EscapeDVFLine(style->TextStyles().Items(TextStyleNo).StyleName()));
    return std::to_string(TextStyleNo);
}

bool TDVTabItemInfo::ReadDVFHeaderTail(std::string_view rest, TDVDocumentHooks* data) {
    rest = TrimView(rest);
    // An empty tail leaves TextStyleNo as it is, unlike the break, which resets its fields.
    if (rest.empty()) return true;
    if (rest.front() == '"') {
        std::string name;
        // Text after the closing quote makes the tail invalid.
        if (!ReadDVFQuotedString(rest, name) || !TrimView(rest).empty()) return false;
        name = UnescapeDVFLine(name);
        // A name no style has gives -1, which the reader treats as out of range.
        TextStyleNo = -1;
        // With no style list to search, the read still succeeds and the number stays -1.
        const TCustomDVInfos* styles = DVFNameStylesOf(data, 1);
        if (styles == nullptr) return true;
        // The first style with the name is taken, so among duplicate names the lowest index wins.
        for (int i = 0; i < styles->Count(); ++i)
            if (styles->Item(i).StyleName() == name) {
                TextStyleNo = i;
                break;
            }
        return true;
    }
    int32_t v = 0;
    // The number is stored without a range check, as the styles may not match the document; the
    // check comes when the tab is measured or drawn.
    if (!IsIntList(rest, 1, 1) || !NextInt(rest, v)) return false;
    TextStyleNo = v;
    return true;
}

void TDVTabItemInfo::WriteRTF(TStream& stream, TDVDocumentHooks*, int, const std::string&, TDVRTFSaveInfo&) {
    // The space ends the control word and is swallowed by the RTF reader. Without it, a letter
    // that follows would be read as part of the word.
    WriteText(stream, "\\tab ");
}

// Imitates the tab with a repeated piece of text, enough to cover the style's SpacesInTab
// characters.
void TDVTabItemInfo::WriteHTML(TStream& stream, TDVDocumentHooks* data, int, const std::string&,
                               TDVHTMLSaveInfo& info) {
    std::string piece;
    int length;
    // A space followed by a non-breaking space shows as two characters, where a run of ordinary
    // spaces would be collapsed to one.
    if (Leader.empty()) {
        piece = " &nbsp;";
        length = 2;
    } else {
        piece = HtmlEscapeText(Leader, false);
        // The length is that of the leader before escaping: "&" counts as one although it is
        // written as "&amp;".
        length = static_cast<int>(Leader.size());
    }
    TDVStyle* style = StyleOf(data);
    int spaces = style != nullptr ? style->SpacesInTab : 0;
    if (spaces < 1) spaces = 8;
    // Rounds up. 8 spaces with a leader of 3 bytes take (8 + 2) / 3 = 3 pieces; the default piece
    // of 2 takes 4. The length is at least 1 in both branches above, so the division is defined.
    const int count = (spaces + length - 1) / length;
    HtmlXHTMLSpaces(piece, info.SaveOptions);
    for (int i = 0; i < count; ++i) WriteText(stream, piece);
}

void TDVTabItemInfo::GetPlainText(std::string& text, TDVDocumentHooks*, int, int, bool unicode) const {
    // The explicit length 2 is needed: built from the literal alone, the string would end at the
    // zero byte and lose half of the UTF-16 character.
    text = unicode ? std::string("\t\0", 2) : std::string("\t");
}

// Draws the tab for both Paint and Print, in layers: background, underline, overline, strikeout,
// leader, and on screen the special-character arrow.
void TDVTabItemInfo::DrawTab(TCanvas& canvas, const TRect& r, const std::string& leader, uint32_t state,
                             TDVStyle& style, bool printing, TDVColorMode colorMode) {
    // Any style number may come from a document; without text styles there is
    // nothing to draw the tab with.
    const int32_t ts = DrawableTextStyleNo(style, ResolvedTextStyleNo(style));
    if (ts < 0) return;
    uint32_t textState = 0;
    if (state & dvidsSelected) textState |= dvtsSelected;
    if (state & dvidsHover) textState |= dvtsHover;
    if (state & dvidsControlFocused) textState |= dvtsControlFocused;
    if (state & dvidsShowSpecialCharacters) textState |= dvtsSpecialCharacters;
    // These two calls set up the canvas, and the code below reads the brush, font colour, font
    // styles and metrics back from it. They have to come before any of that.
    style.ApplyStyle(canvas, ts, false, 0, false, TDVBiDiMode::dvbdUnspecified);
    style.ApplyStyleColor(canvas, ts, textState, printing, colorMode);
    const TFontInfo& fi = style.TextStyles().Items(ts);
    if (canvas.Brush().Style != platform::TBrushStyle::bsClear) canvas.FillRect(r);

    const platform::TTextMetric tm = canvas.GetTextMetrics();
    const TColor textColor = canvas.Font().Color;
    // Line thickness grows with the font: a height of 16 gives 1, a height of 45 gives 3.
    const int thickness = std::max(1, tm.tmHeight / 15);
    if (canvas.Font().Style.Contains(platform::fsUnderline)) {
        // The hover colour comes first, but only while hovering, then the style's underline
        // colour, then the text colour.
        TColor uc = (state & dvidsHover) && fi.HoverUnderlineColor != platform::clNone ? fi.HoverUnderlineColor
                    : fi.UnderlineColor != platform::clNone                              ? fi.UnderlineColor
                                                                                         : textColor;
        if (printing) uc = ColorForColorMode(uc, colorMode);
        int pattern = 0;
        bool thick = false, dbl = false;
        // Splits the type into a line pattern, a thick flag and a double flag. Types without a
        // case are drawn as a thin solid line.
        switch (fi.UnderlineType) {
            case TDVUnderlineType::dvutThick: thick = true; break;
            case TDVUnderlineType::dvutDouble: dbl = true; break;
            case TDVUnderlineType::dvutDotted: pattern = 1; break;
            case TDVUnderlineType::dvutThickDotted: pattern = 1; thick = true; break;
            case TDVUnderlineType::dvutDashed: pattern = 2; break;
            case TDVUnderlineType::dvutThickDashed: pattern = 2; thick = true; break;
            case TDVUnderlineType::dvutLongDashed: pattern = 3; break;
            case TDVUnderlineType::dvutThickLongDashed: pattern = 3; thick = true; break;
            case TDVUnderlineType::dvutDashDotted: pattern = 4; break;
            case TDVUnderlineType::dvutThickDashDotted: pattern = 4; thick = true; break;
            case TDVUnderlineType::dvutDashDotDotted: pattern = 5; break;
            case TDVUnderlineType::dvutThickDashDotDotted: pattern = 5; thick = true; break;
            default: break;
        }
        const int t = thick ? thickness * 2 : thickness;
        // Half the descent below the baseline, and at least one unit: top 0, ascent 12 and descent
        // 4 give 14. The sum is made in 64 bits and saturated, since the position may lie near the
        // limits of int.
        const int y = platform::SaturateInt(int64_t{r.Top} + tm.tmAscent + std::max(1, tm.tmDescent / 2));
        DrawLinePattern(canvas, uc, pattern, 0, y, r.Right, r.Left, t);
        // The second line is placed two thicknesses down, which leaves a gap about as wide as the
        // line itself.
        if (dbl) DrawLinePattern(canvas, uc, 0, 0, platform::SaturateInt(int64_t{y} + 2 * t), r.Right, r.Left, t);
    }
    if (fi.StyleEx & dvfsOverline) DrawLinePattern(canvas, textColor, 0, 0, r.Top, r.Right, r.Left, thickness);
    if (canvas.Font().Style.Contains(platform::fsStrikeOut))
        DrawLinePattern(canvas, textColor, 0, 0, platform::SaturateInt(int64_t{r.Top} + tm.tmAscent - tm.tmAscent / 3),
                        r.Right, r.Left, thickness);

    if (!leader.empty()) {
        const int lw = canvas.TextExtentAnsi(leader).cx;
        // The leader stays inside the tab: glyphs that overhang their cells
        // draw neither over the text around it nor past its line.
        const bool hadClip = canvas.HasClip();
        const TRect oldClip = canvas.ClipRect();
        // Intersecting with the clip already set keeps the drawing inside what the caller allowed;
        // setting r alone could widen it.
        canvas.SetClipRect(hadClip ? platform::IntersectRect(oldClip, r) : r);
        const TRect vis = canvas.VisibleRect();
        if (lw >= 1 && !vis.IsEmpty()) {  // a leader narrower than a pixel would never advance
            const platform::TBrushStyle savedBrush = canvas.Brush().Style;
            canvas.Brush().Style = platform::TBrushStyle::bsClear;
            // Copies every lw pixels from one leader width in, while one more
            // width is left before the right edge; only those that can show
            // (glyphs may overhang their cells by up to a line's height) are
            // drawn, the first of them found by arithmetic.
            const int64_t reach = int64_t{lw} + std::max(0, tm.tmHeight);
            // With a tab from 0 to 100 and a leader 10 wide, copies start at 10, 20 and so on up
            // to 80. The last one ends at 90, so one leader width stays free at each end.
            const int64_t last = int64_t{r.Right} - 2 * int64_t{lw};
            int64_t x = int64_t{r.Left} + lw;
            // Jumps in whole multiples of lw, so the copies keep their places whichever part is
            // being repainted. With x 10, lw 10, reach 26 and a visible left of 1000, the step is
            // 964 / 10 * 10 = 960 and drawing starts at 970.
            if (vis.Left - reach > x) x += (vis.Left - reach - x) / lw * lw;
            const int64_t end = std::min(last, int64_t{vis.Right} + reach);
            // The cast loses nothing: x lies between r.Left + lw and r.Right - 2 * lw, both within
            // int when the loop runs.
            for (; x <= end; x += lw) canvas.TextOutAnsi(static_cast<int>(x), r.Top, leader);
            canvas.Brush().Style = savedBrush;
        }
        if (hadClip) canvas.SetClipRect(oldClip);
        else canvas.ResetClip();
    }

    if ((state & dvidsShowSpecialCharacters) && !printing) {
        // The arrow is 5 to 10 units long and centred. A tab 30 wide gets it from 10 to 20; in one
        // narrower than 5 it sticks out at the sides.
        const int len = std::clamp(r.Width(), 5, 10);
        const int yc = static_cast<int>(int64_t{r.Top} + r.Height() / 2);
        const int xs = static_cast<int>(int64_t{r.Left} + (int64_t{r.Width()} - len) / 2), xe = xs + len;
        const bool rtl = fi.BiDiMode == TDVBiDiMode::dvbdRightToLeft;
        platform::TPen& pen = canvas.Pen();
        const platform::TPen savedPen = pen;
        pen.Color = textColor;
        pen.Width = 1;
        pen.Style = platform::TPenStyle::psSolid;
        pen.Mode = platform::TPenMode::pmCopy;
        canvas.MoveTo(xs, yc);
        canvas.LineTo(xe, yc);
        for (int i = 0; i < 3; ++i) {
            // The head is three vertical strokes that grow with the distance from the tip, from yc
            // - 1 to yc + 2 for the first and yc - 3 to yc + 4 for the third. The tip is at the
            // right end, or at the left for a right-to-left style.
            const int x = rtl ? xs + 1 + i : xe - 2 - i;
            canvas.MoveTo(x, platform::SaturateInt(int64_t{yc} - 1 - i));
            canvas.LineTo(x, platform::SaturateInt(int64_t{yc} + 2 + i));
        }
        pen = savedPen;
    }
}

namespace {

// The leader that the layout which made the piece found for the tab; a piece
// of another kind (not made by a layout) has none.
const std::string& LeaderOf(const TDVDrawLineInfo& drawItem) {
    // Static, because a reference to it is returned and has to outlive the call.
    static const std::string kNone;
    const auto* piece = dynamic_cast<const TDVTabDrawLineInfo*>(&drawItem);
    return piece != nullptr ? piece->Leader : kNone;
}

}  // namespace

void TDVTabItemInfo::Paint(int x, int y, TCanvas& canvas, uint32_t state, TDVStyle& style,
                           const TDVDrawLineInfo* drawItem) {
    if (drawItem == nullptr) return;
    // The leader comes from the layout piece and not from the item's own Leader field, which
    // WriteHTML uses.
    DrawTab(canvas, platform::Bounds(x, y, drawItem->Width, drawItem->Height), LeaderOf(*drawItem), state, style,
            false, TDVColorMode::dvcmColor);
}

void TDVTabItemInfo::Print(TCanvas& canvas, int x, int y, int, bool, bool, const TDVResolutionInfo&,
                           TDVStyle& style, const TDVDrawLineInfo* drawItem, TDVColorMode colorMode,
                           TDVDocumentHooks*) {
    if (drawItem == nullptr) return;
    // The state is 0, so nothing printed shows selection, hover or focus.
    DrawTab(canvas, platform::Bounds(x, y, drawItem->Width, drawItem->Height), LeaderOf(*drawItem), 0, style, true,
            colorMode);
}

}  // namespace richtext
