// The style sheet component: its collections and view settings, default
// drawing that the view hands to it, tab stops and the CSS style sheet.
#include <algorithm>
#include <climits>

#include "richtext/model/DVStyle.h"
#include "richtext/model/DVStyleFields.h"
#include "richtext/model/DVUni.h"

namespace richtext {

using platform::TColor;
using platform::TRect;

namespace {
// The position of a name in these lists is the numeric value of its enum member, because the Enum
// properties in Class() cast between the two. Reordering or inserting a name shifts the meaning of
// the values after it, and the list size is also the upper limit for a value accepted on loading.
const std::vector<std::string> kSelModeNames = {"dvsmChar", "dvsmWord", "dvsmParagraph"};
const std::vector<std::string> kSelStyleNames = {"dvssItems", "dvssLines"};
const std::vector<std::string> kFieldHLNames = {"dvfhNever", "dvfhCurrent", "dvfhAlways"};
const std::vector<std::string> kSeqNames = {"dvseqDecimal", "dvseqLowerAlpha", "dvseqUpperAlpha", "dvseqLowerRoman",
                                            "dvseqUpperRoman"};

// A style name inside a CSS comment cannot end the comment or the style element.
std::string CSSCommentText(const std::string& name) {
    std::string out;
    for (size_t i = 0; i < name.size(); ++i) {
        char c = name[i];
        if (c == '*' && i + 1 < name.size() && name[i + 1] == '/') {
            out += "* ";
        } else if (c == '<') {
            out += "&lt;";
        } else if (c == '>') {
            // Angle brackets are replaced as well, so that a name containing a closing style tag
            // cannot end an HTML style element the sheet is embedded in.
            out += "&gt;";
        } else if (c == '\r' || c == '\n') {
            out += ' ';
        } else {
            out += c;
        }
    }
    return out;
}
}  // namespace

// The four collections must exist before the reset calls, which dereference them. Each collection
// receives this object as its owner argument.
TDVStyle::TDVStyle() {
    textStyles_ = std::make_unique<TFontInfos>(this);
    paraStyles_ = std::make_unique<TParaInfos>(this);
    listStyles_ = std::make_unique<TDVListInfos>(this);
    styleTemplates_ = std::make_unique<TDVStyleTemplateCollection>(this);
    ResetParaStyles();
    ResetTextStyles();
}

// Releases the collections explicitly in the reverse of their creation order, so the order does
// not depend on how the members are declared.
TDVStyle::~TDVStyle() {
    styleTemplates_.reset();
    listStyles_.reset();
    paraStyles_.reset();
    textStyles_.reset();
}

// Returns a factory rather than an item. Each call of the returned function creates a new object
// that belongs to whoever receives it. The paragraph and list versions below work the same way.
std::function<std::unique_ptr<TCustomDVInfo>()> TDVStyle::GetTextStyleClass() const {
    return [] { return std::unique_ptr<TCustomDVInfo>(new TFontInfo()); };
}
std::function<std::unique_ptr<TCustomDVInfo>()> TDVStyle::GetParaStyleClass() const {
    return [] { return std::unique_ptr<TCustomDVInfo>(new TParaInfo()); };
}
std::function<std::unique_ptr<TCustomDVInfo>()> TDVStyle::GetListStyleClass() const {
    return [] { return std::unique_ptr<TCustomDVInfo>(new TDVListInfo()); };
}

// Discards the current text styles and rebuilds the six defaults. Their order matters because
// styles are addressed by index: CSSText treats style 0 as the candidate for the page body, and
// the two jump styles end up at 4 and 5.
void TDVStyle::ResetTextStyles() {
    textStyles_->Clear();
    struct Def {
        const char* Name;
        platform::TFontStyle Style;
        TColor Color;
        bool Jump;
    };
    const Def defs[] = {
        {"Normal text", platform::TFontStyle(0), platform::clWindowText, false},
        {"Heading", platform::fsBold, 0xFF0000, false},
        {"Subheading", platform::fsBold, 0x800000, false},
        {"Keywords", platform::fsItalic, 0x000080, false},
        {"Jump 1", platform::fsUnderline, 0x008000, true},
        {"Jump 2", platform::fsUnderline, 0x008000, true},
    };
    for (const Def& d : defs) {
        TFontInfo& f = textStyles_->Add();
        f.SetStyleName(d.Name);
        // The table uses a zero style for plain text, which must not be passed to Include as if it
        // were a font style.
        if (d.Style) f.Style.Include(d.Style);
        f.Color = d.Color;
        // Jump styles take the component's JumpCursor as it stands at the time of the reset.
        if (d.Jump) {
            f.Jump = true;
            f.JumpCursor = JumpCursor;
        }
    }
}

// Leaves two paragraph styles: number 0 with the defaults of a new item, and number 1, which is
// centered. Paragraphs refer to them by these indexes.
void TDVStyle::ResetParaStyles() {
    paraStyles_->Clear();
    paraStyles_->Add();
    TParaInfo& c = paraStyles_->Add();
    c.SetStyleName("Centered");
    c.Alignment = TDVAlignment::dvaCenter;
}

// Builds the default picture on first use and keeps it. The returned reference is valid until the
// picture is replaced by loading or dropped by SetInvalidPicture with null.
platform::TPicture& TDVStyle::InvalidPicture() {
    if (!invalidPicture_) {
        // A small framed red cross marks a picture that cannot be drawn.
        auto bmp = std::make_unique<platform::TBitmap>(16, 16);
        TCanvas& c = bmp->Canvas();
        c.Brush().Color = platform::clWhite;
        c.FillRect(TRect(0, 0, 16, 16));
        c.Pen().Color = platform::clGray;
        c.Brush().Style = platform::TBrushStyle::bsClear;
        c.Rectangle(0, 0, 16, 16);
        c.Pen().Color = platform::clRed;
        c.Pen().Width = 2;
        c.MoveTo(4, 4);
        c.LineTo(12, 12);
        c.MoveTo(11, 4);
        c.LineTo(3, 12);
        invalidPicture_ = std::make_unique<platform::TPicture>();
        invalidPicture_->SetGraphic(std::move(bmp));
    }
    return *invalidPicture_;
}

// Null drops the stored picture, so the next call of InvalidPicture builds the default cross
// again. Otherwise the contents are assigned into an object owned here, and the caller keeps
// ownership of its own picture.
void TDVStyle::SetInvalidPicture(const platform::TPicture* picture) {
    if (!picture) {
        invalidPicture_.reset();
        return;
    }
    // The caller may pass the address obtained from InvalidPicture, in which case there is nothing
    // to assign.
    if (picture == invalidPicture_.get()) return;
    if (!invalidPicture_) invalidPicture_ = std::make_unique<platform::TPicture>();
    invalidPicture_->Assign(*picture);
}

// LoadFromStream calls this once reading has ended, including after a failed read, so that parent
// links are updated for whatever templates are then in the collection.
void TDVStyle::Loaded() { styleTemplates_->UpdateParentReferences(); }

// ---------------------------------------------------------------------------
// Drawing decisions.

void TDVStyle::ApplyStyle(TCanvas& canvas, int styleNo, bool ignoreSubSuperScript, int height,
                          bool useOwnerResolution, TDVBiDiMode defBiDiMode) {
    // The drawing methods share this pattern: the flag starts as true, the event handler runs
    // first, and a handler that clears the flag replaces the built-in drawing.
    bool doDefault = true;
    if (OnApplyStyle) OnApplyStyle(*this, canvas, styleNo, doDefault);
    if (doDefault)
        textStyles_->Items(styleNo).ApplyToCanvas(canvas, defBiDiMode, ignoreSubSuperScript, height, useOwnerResolution);
}

void TDVStyle::ApplyStyleColor(TCanvas& canvas, int styleNo, uint32_t drawState, bool printing,
                               TDVColorMode colorMode) {
    bool doDefault = true;
    if (OnApplyStyleColor) OnApplyStyleColor(*this, canvas, styleNo, drawState, doDefault);
    if (!doDefault) return;
    // The selection colors depend on whether the control has the focus, which the caller reports
    // through the dvtsControlFocused bit of the draw state.
    bool focused = (drawState & dvtsControlFocused) != 0;
    textStyles_->Items(styleNo).ApplyColor(canvas, drawState, colorMode, printing,
                                           focused ? SelColor : InactiveSelColor,
                                           focused ? SelTextColor : InactiveSelTextColor, GetHoverColor(styleNo));
}

void TDVStyle::DrawStyleText(const std::string& text, TCanvas& canvas, int styleNo, TDVDrawTextParams params) {
    bool doDefault = true;
    if (OnDrawStyleText) OnDrawStyleText(*this, text, canvas, styleNo, params.Rect, params.DrawState, doDefault);
    if (!doDefault) return;
    bool focused = (params.DrawState & dvtsControlFocused) != 0;
    // The handler above runs before these colors are chosen and sees just the rectangle and state.
    // The parameters were passed by value, so overwriting the colors here does not change the
    // caller's copy.
    params.SelColor = focused ? SelColor : InactiveSelColor;
    params.SelTextColor = focused ? SelTextColor : InactiveSelTextColor;
    params.HoverColor = GetHoverColor(styleNo);
    textStyles_->Items(styleNo).DrawStyleText(text, canvas, params);
}

// A style with clNone falls back to the component's HoverColor. The result can still be clNone
// when neither is set, so callers test for that.
TColor TDVStyle::GetHoverColor(int styleNo) {
    TColor c = textStyles_->Items(styleNo).HoverColor;
    return c == platform::clNone ? HoverColor : c;
}

// Tells whether text of this style looks different under the mouse. Because GetHoverColor includes
// the fallback, setting the component's HoverColor makes styles without their own hover color
// sensitive too. The handler runs last and receives the computed answer, so it can change it
// either way.
bool TDVStyle::StyleHoverSensitive(int styleNo) {
    const TFontInfo& f = textStyles_->Items(styleNo);
    bool sensitive = GetHoverColor(styleNo) != platform::clNone || f.HoverBackColor != f.BackColor ||
                     f.HoverUnderlineColor != platform::clNone || f.HoverEffects != 0;
    if (OnStyleHoverSensitive) OnStyleHoverSensitive(*this, styleNo, sensitive);
    return sensitive;
}

void TDVStyle::DrawTextBack(TCanvas& canvas, int styleNo, const TRect& r, uint32_t drawState) {
    bool doDefault = true;
    if (OnDrawTextBack) OnDrawTextBack(*this, canvas, styleNo, r, drawState, doDefault);
}

void TDVStyle::DrawCheckpoint(TCanvas& canvas, int x, int y, int width, int itemNo, int xShift, bool raiseEvent) {
    bool doDefault = true;
    if (OnDrawCheckpoint) OnDrawCheckpoint(*this, canvas, x, y, itemNo, xShift, raiseEvent, doDefault);
    if (!doDefault) return;
    canvas.Pen().Width = 1;
    canvas.Pen().Style = platform::TPenStyle::psSolid;
    canvas.Pen().Color = raiseEvent ? CheckpointEvColor : CheckpointColor;
    canvas.Brush().Style = platform::TBrushStyle::bsClear;
    // An item number of -1 means the checkpoint has no item to mark, so just the dotted line is
    // drawn. Otherwise a filled dot is centered on the point: for x = 10 its box runs from 8 to
    // 13.
    if (itemNo != -1) {
        canvas.Brush().Style = platform::TBrushStyle::bsSolid;
        canvas.Brush().Color = canvas.Pen().Color;
        canvas.Ellipse(x - 2, y - 2, x + 3, y + 3);
        canvas.Brush().Style = platform::TBrushStyle::bsClear;
    }
    canvas.Pen().Style = platform::TPenStyle::psDot;
    // The line spans the visible width in scrolled coordinates. With a shift of 30 and a width of
    // 200 it runs from -30 to 170.
    canvas.MoveTo(-xShift, y);
    canvas.LineTo(width - xShift, y);
    // Pen and brush are put back to solid and clear, so later drawing on this canvas does not
    // inherit the dotted pen.
    canvas.Pen().Style = platform::TPenStyle::psSolid;
    canvas.Brush().Style = platform::TBrushStyle::bsClear;
}

void TDVStyle::DrawPageBreak(TCanvas& canvas, int y, int xShift, TDVPageBreakType type, int clientWidth) {
    bool doDefault = true;
    if (OnDrawPageBreak) OnDrawPageBreak(*this, canvas, y, xShift, type, doDefault);
    if (!doDefault) return;
    canvas.Pen().Width = 1;
    canvas.Pen().Style = platform::TPenStyle::psSolid;
    canvas.Pen().Color = type == TDVPageBreakType::dvpbPageBreak ? PageBreakColor : SoftPageBreakColor;
    canvas.Brush().Style = platform::TBrushStyle::bsSolid;
    canvas.Brush().Color = platform::clWindow;
    // The last 8 pixels are kept for a folded corner. With a client width of 400 and no shift, the
    // line ends at 392 and the triangle joins (392, y), (400, y + 8) and (392, y + 8).
    int e = clientWidth - xShift - 8;
    canvas.MoveTo(-xShift, y);
    canvas.LineTo(e, y);
    canvas.Polygon({platform::Point(e, y), platform::Point(e + 8, y + 8), platform::Point(e, y + 8)});
}

void TDVStyle::DrawParaBack(TCanvas& canvas, int paraNo, const TRect& r, TDVColorMode colorMode, bool printing) {
    bool doDefault = true;
    if (OnDrawParaBack) OnDrawParaBack(*this, canvas, paraNo, r, doDefault);
    if (doDefault) paraStyles_->Items(paraNo).Background.Draw(r, canvas, colorMode, printing);
}

// ---------------------------------------------------------------------------
// Tab stops.

TDVTabStop TDVStyle::FindNextTabStop(int paraNo, int x, int boundA, int boundB, const TDVBiDiMode* biDiOverride,
                                     const TDVTabResolution& res) {
    // Finds the first stop strictly to the right of x, so a tab standing exactly on a stop moves
    // on to the next one. Candidates are the paragraph's own tabs, an implicit stop at one of the
    // bounds, and finally a grid of DefTabWidth steps.
    TParaInfo& para = paraStyles_->Items(paraNo);
    TDVBiDiMode dir = biDiOverride ? *biDiOverride : para.BiDiMode;
    bool rtl = dir == TDVBiDiMode::dvbdRightToLeft;
    const int64_t m = res.LeftMargin;
    // Comparisons are made relative to the left margin, and for right-to-left text also shifted by
    // the difference of the bounds. Both shifts are undone before returning. The 64-bit type keeps
    // these sums from overflowing.
    int64_t xr = int64_t{x} - m;
    if (rtl) xr += int64_t{boundA} - boundB;
    const int64_t implicit = rtl ? boundA : boundB;
    TDVTabStop r;
    bool found = false;
    int64_t pos = 0;
    bool anyTab = false;
    int64_t lastTab = 0;
    // The first tab beyond the position wins, so this relies on the tabs being stored in ascending
    // order. Positions are scaled to the device before comparing, because x is in device units.
    for (int i = 0; i < para.Tabs.Count() && !found; ++i) {
        const TDVTabInfo& t = para.Tabs.Items(i);
        int64_t tp = ScreenToDeviceX(t.Position(), res.Res);
        anyTab = true;
        lastTab = tp;
        // The implicit stop wins when it lies before the next real tab. With margin 10, bound 30
        // and a tab at 100, x = 15 gives relative position 5 and the result 40, while x = 60 gives
        // the tab at 110. Leader and alignment then keep their initial values.
        if (implicit > xr && implicit < tp) {
            pos = m + implicit;
            found = true;
        } else if (tp > xr) {
            pos = tp + m;
            r.Leader = t.Leader;
            r.Align = t.Align;
            found = true;
        }
    }
    // Reached with no tab beyond the position, so the implicit bound is the last candidate before
    // the default grid.
    if (!found && implicit > xr && (!anyTab || implicit > lastTab)) {
        pos = m + implicit;
        found = true;
    }
    if (!found) {
        // Never a step of 0, before or after scaling.
        int64_t step = std::max<int64_t>(1, ScreenToDeviceX(std::max(1, DefTabWidth), res.Res));
        // Rounds up to the next multiple of the step, strictly past the position. With a step of
        // 48, relative position 190 gives 238 / 48 = 4 and the stop 192, and position 48 gives 96
        // rather than 48.
        int64_t q = (xr + step) / step;
        pos = q * step + m;
        r.Leader.clear();
        r.Align = TDVTabAlign::dvtaLeft;
    }
    // Reverses the shift applied to the start position. With bounds 20 and 50 and no margin, x =
    // 100 is compared as 70, and a tab at 90 is returned as 120.
    if (rtl) pos = pos - boundA + boundB;
    // The sum was computed in 64 bits, so it is limited here instead of wrapping when narrowed.
    r.Position = static_cast<int32_t>(std::clamp<int64_t>(pos, INT32_MIN, INT32_MAX));
    return r;
}

// ---------------------------------------------------------------------------
// The CSS style sheet.

std::string TDVStyle::CSSText(uint32_t options) {
    std::string out;
    const bool utf8 = (options & dvcssUTF8) != 0;
    auto line = [&out](const std::string& s) { out += s + "\r\n"; };
    // Gives a trailing CSS comment for standard styles and nothing for the others. The name is
    // escaped first and then converted from DefCodePage if UTF-8 output is requested.
    auto comment = [&](const TCustomDVInfo& s) -> std::string {
        if (!s.Standard()) return std::string();
        std::string name = CSSCommentText(s.StyleName());
        if (utf8) name = ConvertTextToUTF8(DefCodePage, name);
        return " /* " + name + " */";
    };
    TFontInfos& ts = *textStyles_;
    line("/* ========== Text Styles ========== */");
    line("hr { color: " + ColorToHtmlCode(ts.Items(0).Color, false) + "}");
    // Style 0 can stand for the whole page only if it is not a link and has no background color.
    // When this holds, its rule is written for body and table, and it becomes the default base of
    // the other text styles.
    const bool bodyStyle = ts.Count() > 0 && !ts.Items(0).Jump && ts.Items(0).BackColor == platform::clNone &&
                           !(options & dvcssNoBodyStyle);
    for (int i = 0; i < ts.Count(); ++i) {
        // Skipping affects just the rule itself. Style 0 may still serve as the base of later
        // styles, so the page must then define it elsewhere.
        if (i == 0 && (options & dvcssSkipTextStyle0)) continue;
        const TFontInfo& f = ts.Items(i);
        std::string n = std::to_string(i);
        if (i == 0 && bodyStyle)
            line("body, table" + comment(f));
        else if (f.Jump)
            line("a.dvts" + n + ", span.dvts" + n + comment(f));
        else
            line("span.dvts" + n + comment(f));
        // The base is the style whose settings the current one is compared with. An explicit,
        // in-range BaseStyleNo is used when dvcssInherit is set; otherwise it is style 0 if that
        // was written as the body. With neither, the pointer stays null.
        const TFontInfo* base = nullptr;
        int baseNo = -1;
        if ((options & dvcssInherit) && f.BaseStyleNo() >= 0 && f.BaseStyleNo() < ts.Count())
            baseNo = f.BaseStyleNo();
        else if (i > 0 && bodyStyle)
            baseNo = 0;
        if (baseNo >= 0) base = &ts.Items(baseNo);
        line("{");
        out += f.CSSText(base, utf8, false, DefCodePage);
        line("}");
        TColor hover = GetHoverColor(i);
        // A hover rule is written just for jump styles that have a hover color, hover background
        // or hover effect.
        if (f.Jump && (hover != platform::clNone || f.HoverBackColor != platform::clNone || f.HoverEffects != 0)) {
            std::string h = "a.dvts" + n + ":hover {";
            const bool baseJump = base && base->Jump;
            // A base that is not a jump has no hover rule of its own, so a color that is set must
            // be written even if the base has the same value. With a jump as base, the color is
            // written only when it differs.
            if ((!baseJump && hover != platform::clNone) || (base && GetHoverColor(baseNo) != hover))
                h += " color: " + ColorToHtmlCode(hover, false) + ";";
            // The background is left out when it equals the base's value, or there is no base, and
            // in addition it is either unset or already covered by a jump base.
            if (!((baseJump || f.HoverBackColor == platform::clNone) && (!base || base->HoverBackColor == f.HoverBackColor)))
                h += " background-color: " + ColorToCSSColor(f.HoverBackColor) + ";";
            std::string deco = f.HoverDecorationCSS();
            bool hu = (f.HoverEffects & dvheUnderline) != 0;
            // The same reasoning applied to the underline effect: the decoration is omitted if the
            // underline state matches the base and is either off or given by a jump base.
            if (!deco.empty() &&
                !((baseJump || !hu) && (!base || ((base->HoverEffects & dvheUnderline) != 0) == hu)))
                h += " text-decoration: " + deco + ";";
            // An underline color matters only if an underline is visible, whether it comes from
            // the hover effect or from the normal font style.
            if ((hu || f.Style.Contains(platform::fsUnderline)) && f.HoverUnderlineColor != platform::clNone)
                h += " " + f.HoverUnderlineColorCSS() + ";";
            line(h + " }");
        }
    }
    line("/* ========== Para Styles ========== */");
    TParaInfos& ps = *paraStyles_;
    for (int i = 0; i < ps.Count(); ++i) {
        const TParaInfo& p = ps.Items(i);
        // Paragraph style 0 is attached to the plain elements unless dvcssNoBodyStyle is set. In
        // that case it gets a numbered class like the rest, and is no longer used as the implicit
        // base below.
        if (i == 0 && !(options & dvcssNoBodyStyle))
            line("p,ul,ol" + comment(p));
        else
            line(".dvps" + std::to_string(i) + comment(p));
        const TParaInfo* base = nullptr;
        if ((options & dvcssInherit) && p.BaseStyleNo() >= 0 && p.BaseStyleNo() < ps.Count())
            base = &ps.Items(p.BaseStyleNo());
        else if (i >= 1 && !(options & dvcssNoBodyStyle))
            base = &ps.Items(0);
        line("{");
        out += p.CSSText(base, false, (options & dvcssNoDefaultAlign) != 0, true);
        line("}");
    }
    return out;
}

void TDVStyle::SaveCSSToStream(TStream& stream, uint32_t options) { stream.WriteString(CSSText(options)); }

// ---------------------------------------------------------------------------
// Streaming.

const platform::TPropClass& TDVStyle::Class() {
    // The description is built once, on the first call, and shared by all instances. The callbacks
    // therefore take the object as a parameter instead of capturing one.
    static const auto cls = [] {
        using S = TDVStyle;
        platform::TPropClassOf<S> c("TDVStyle");
        c.Collection(
            "TextStyles", [](const S& o) { return o.textStyles_->Count(); },
            [](S& o, int i) -> platform::TPropObject& { return o.textStyles_->Item(i); },
            [](S& o) { o.textStyles_->Clear(); }, [](S& o) -> platform::TPropObject& { return o.textStyles_->AddItem(); });
        c.Collection(
            "ParaStyles", [](const S& o) { return o.paraStyles_->Count(); },
            [](S& o, int i) -> platform::TPropObject& { return o.paraStyles_->Item(i); },
            [](S& o) { o.paraStyles_->Clear(); }, [](S& o) -> platform::TPropObject& { return o.paraStyles_->AddItem(); });
        c.Collection(
            "ListStyles", [](const S& o) { return o.listStyles_->Count(); },
            [](S& o, int i) -> platform::TPropObject& { return o.listStyles_->Item(i); },
            [](S& o) { o.listStyles_->Clear(); }, [](S& o) -> platform::TPropObject& { return o.listStyles_->AddItem(); });
// The member name is also the property name in the stream, so renaming a member changes the stored
// format.
#define DV_INT(name, def) \
    c.Integer(#name, [](const S& o) { return o.name; }, [](S& o, int64_t v) { o.name = static_cast<decltype(o.name)>(v); }, int64_t{def})
#define DV_BOOL(name, def) \
    c.Boolean(#name, [](const S& o) { return o.name; }, [](S& o, int64_t v) { o.name = v != 0; }, def)
// A number outside the name list is ignored and the member keeps its current value. SelectionMode
// has three names, so a stored 3 has no effect.
#define DV_ENUM(name, names, def)                                                                      \
    c.Enum(#name, names, [](const S& o) { return static_cast<int>(o.name); },                          \
           [](S& o, int64_t v) {                                                                       \
               if (v >= 0 && v < static_cast<int64_t>(names.size())) o.name = static_cast<decltype(o.name)>(v); \
           },                                                                                          \
           int64_t{def})
        DV_INT(SpacesInTab, 0);
        DV_INT(DefTabWidth, 48);
        DV_INT(JumpCursor, 101);
        DV_INT(LineSelectCursor, 106);
        DV_BOOL(FullRedraw, false);
        DV_BOOL(UseSound, true);
        DV_INT(Color, platform::clWindow);
        DV_INT(HoverColor, platform::clNone);
        DV_INT(CurrentItemColor, platform::clNone);
        DV_INT(SelColor, platform::clHighlight);
        DV_INT(SelTextColor, platform::clHighlightText);
        DV_INT(InactiveSelColor, platform::clHighlight);
        DV_INT(InactiveSelTextColor, platform::clHighlightText);
        DV_INT(CheckpointColor, 0x008000);
        DV_INT(CheckpointEvColor, 0x00FF00);
        DV_INT(PageBreakColor, platform::clBtnShadow);
        DV_INT(SoftPageBreakColor, platform::clBtnFace);
        DV_INT(LiveSpellingColor, 0x0000FF);
        // Enum defaults are indexes into the name lists: 1 here is dvsmWord, and 3 for
        // EndnoteNumbering is dvseqLowerRoman.
        DV_ENUM(SelectionMode, kSelModeNames, 1);
        DV_ENUM(SelectionStyle, kSelStyleNames, 0);
        DV_INT(FieldHighlightColor, platform::clBtnFace);
        DV_ENUM(FieldHighlightType, kFieldHLNames, 1);
        DV_ENUM(FootnoteNumbering, kSeqNames, 0);
        DV_ENUM(EndnoteNumbering, kSeqNames, 3);
        DV_BOOL(FootnotePageReset, true);
        DV_INT(DefUnicodeStyle, -1);
        DV_INT(DefCodePage, 0);
#undef DV_INT
#undef DV_BOOL
#undef DV_ENUM
        // Saving reads the member directly, because calling InvalidPicture() would create the
        // default cross as a side effect.
        c.Binary(
            "InvalidPicture", [](const S& o) { return dvfields::PictureToStreamBytes(o.invalidPicture_.get()); },
            [](S& o, const std::string& v) {
                // Data that does not yield a picture leaves the present one in place.
                if (auto picture = dvfields::PictureFromStreamBytes(v)) o.invalidPicture_ = std::move(picture);
            });
        // The condition is true once a graphic exists, which includes the default cross after
        // InvalidPicture() has built it.
        c.Stored([](const S& o) { return o.invalidPicture_ && o.invalidPicture_->Graphic(); });
        c.Collection(
            "StyleTemplates", [](const S& o) { return o.styleTemplates_->Count(); },
            [](S& o, int i) -> platform::TPropObject& { return o.styleTemplates_->Items(i); },
            [](S& o) { o.styleTemplates_->Clear(); },
            [](S& o) -> platform::TPropObject& { return o.styleTemplates_->Add(); });
        return c;
    }();
    return cls;
}

const platform::TPropClass& TDVStyle::PropClass() const { return Class(); }

bool TDVStyle::LoadFromStream(TStream& stream, std::string* error) {
    // The flag marks the object as loading while properties are being set. It must be cleared on
    // each way out, including an exception, or the object would stay in the loading state.
    loading_ = true;
    bool ok = false;
    try {
        ok = platform::ReadPropStream(stream, *this, error);
    } catch (...) {
        loading_ = false;
        // Parent links are refreshed before the exception goes on, since part of the stream may
        // already have been applied.
        Loaded();
        throw;
    }
    loading_ = false;
    // Runs even when the read reports failure. The result and the error text are passed on to the
    // caller unchanged.
    Loaded();
    return ok;
}

void TDVStyle::SaveToStream(TStream& stream) { platform::WritePropStream(stream, *this); }

}  // namespace richtext
