// RTF import: the choice of text, paragraph and list styles for what is read.
// Exact matches are answered through an index of style descriptions built
// once per read and kept up to date as styles are added; closest matches are
// remembered per description, so that a document of many runs costs one
// look-up per run.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "platform/rtl/CodePage.h"
#include "richtext/model/CDVData.h"
#include "richtext/model/DVFuncs.h"
#include "richtext/model/DVItem.h"
#include "richtext/model/DVMarker.h"
#include "richtext/model/DVRTFReaderProps.h"
#include "richtext/model/DVStyle.h"
#include "richtext/model/DVUni.h"

namespace richtext {

namespace {

// Chooses the text and paragraph styles for imported content from the reader's current formatting
// state. That state is first turned into a description in style units; depending on the mode, the
// description is then matched exactly through a key index, added as a new style when nothing
// matches, or scored against the sheet's styles for the closest one. The indexes, the remembered
// closest matches and the counts of added styles are members shared by successive calls of one
// read. They rely on existing styles not being edited in place meanwhile, and style_ and reader_
// must be set before a description is built.
int ClampToInt(int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, INT_MIN, INT_MAX)); }

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// A description key made of fields, each written as its bytes.
class KeyBuilder {
public:
    // Writes the bytes of the value itself, so V must be a plain number, bool or enum. A type with
    // padding or pointers would make equal values give different keys.
    template <class V>
    KeyBuilder& Add(const V& v) {
        key_.append(reinterpret_cast<const char*>(&v), sizeof v);
        return *this;
    }
    KeyBuilder& Str(const std::string& s) {
        // The length goes first so that a string cannot run into the field after it, whatever
        // bytes it holds.
        Add(static_cast<uint32_t>(s.size()));
        key_ += s;
        return *this;
    }
    // Moves the key out; the builder is not meant to be used afterwards.
    std::string Take() { return std::move(key_); }

private:
    std::string key_;
};

// The RTF default color has no fixed value, so the caller says what it means: window text for
// letters, no color for backgrounds.
TColor ColorOf(TColor rtf, TColor automatic) {
    if (rtf == kRTFDefaultColor) return automatic;
    return rtf;
}

}  // namespace

// ---------------------------------------------------------------------------
// Text styles

struct TDVRTFReaderProperties::TextDesc {
    // Left out of Key, because both text style searches answer 0 before making a key when the font
    // table is empty.
    bool NoFontTable = false;
    std::string FontName;
    int32_t Size = 10;
    TColor Color = platform::clWindowText, BackColor = platform::clNone, UnderlineColor = platform::clNone;
    unsigned Style = 0;
    uint8_t Charset = 0;
    int32_t CharScale = 100, CharSpacing = 0, VShift = 0;
    bool AllCaps = false;
    uint8_t SSS = 0;
    uint32_t Protection = 0;
    uint8_t UnderlineType = 0;
    bool Unicode = false, Jump = false;

    // The fields an exact match compares (Jump apart).
    std::string Key() const {
        KeyBuilder k;
        k.Str(Lower(FontName)).Add(Size).Add(Color).Add(BackColor).Add(Style).Add(Charset).Add(CharScale);
        k.Add(CharSpacing).Add(AllCaps).Add(SSS).Add(VShift).Add(Protection).Add(UnderlineType).Add(UnderlineColor);
        k.Add(Unicode);
        return k.Take();
    }
};

int TDVRTFReaderProperties::Px(int64_t twips) const {
    // Rounds to the nearest pixel, halves away from zero. At 96 pixels to 1440 twips, 720 gives 48
    // and -360 gives -24; results beyond int are held at its limits.
    return ClampToInt(std::llround(static_cast<double>(twips) * pixelsPerTwip_));
}

void TDVRTFReaderProperties::BuildTextDesc(bool unicode, bool protectStyle, TextDesc& d) const {
    const TDVRTFReader& r = *reader_;
    const TDVRTFCharProperties& cp = r.RTFState.CharProps;
    d.NoFontTable = r.FontTable.Count() == 0;
    const TDVRTFFont* font =
        cp.FontIndex >= 0 && cp.FontIndex < r.FontTable.Count() ? r.FontTable.Items(cp.FontIndex) : nullptr;
    // A name set directly in the character properties wins over the font table, but the character
    // set still comes from the table's font, or is 0 without one.
    d.FontName = !cp.FontName.empty() ? cp.FontName : font ? font->Name : std::string();
    d.Charset = font ? font->Charset : 0;
    // These two names force character set 2 even when the table's font says otherwise. The test
    // looks at the directly set name only; a table font of that name keeps its own character set.
    if (cp.FontName == "Symbol" || cp.FontName == "Wingdings") d.Charset = 2;
    else if (d.Charset == 254 || d.Charset == 77) d.Charset = 0;
    // Size is the divisor of the vertical shift below, so 0 must not get through.
    d.Size = cp.Size == 0 ? 1 : cp.Size;
    d.Color = ColorOf(cp.Color, platform::clWindowText);
    d.BackColor = ColorOf(cp.BackColor, platform::clNone);
    d.UnderlineColor = ColorOf(cp.UnderlineColor, platform::clNone);
    // Held within 0 to 12 before the value is cast to an underline type in AddTextStyle.
    d.UnderlineType = static_cast<uint8_t>(std::clamp(cp.UnderlineType, 0, 12));
    d.Style = cp.Style.Bits();
    d.AllCaps = (cp.StyleEx & kRTFStyleExAllCaps) != 0;
    d.CharScale = cp.CharScaleX;
    d.SSS = cp.SScriptType;
    // Turns the shift into a percentage of the font size. Half the size is added with the shift's
    // sign, so that the division rounds instead of cutting off: a shift of 5 at size 12 gives (250
    // + 6) / 12 = 21, where 250 / 12 alone would give 20.
    d.VShift = ClampToInt((int64_t{cp.VShift} * 50 + (cp.VShift >= 0 ? 1 : -1) * (d.Size / 2)) / d.Size);
    d.CharSpacing = Px(cp.CharSpacing);
    d.Protection = protectStyle ? uint32_t{dvprDoNotAutoSwitch} : 0u;
    d.Unicode = unicode;
    // A run is a link only if the current field instruction is the one last examined and was found
    // to be a hyperlink. linkInstruction_ and linkIs_ must therefore be up to date before this is
    // called, or the link is described as ordinary text.
    d.Jump = !r.RTFState.FieldInstruction.Empty() && linkIs_ &&
             r.RTFState.FieldInstruction.View() == std::string_view(linkInstruction_);
}

// Only dvrsAddIfNeeded can make the sheet grow. Without a style sheet, the answer is 0 in all
// modes.
int32_t TDVRTFReaderProperties::GetCurrentTextStyleNo(bool unicode, bool protectStyle) {
    if (style_ == nullptr) return 0;
    const int count = style_->TextStyles().Count();
    switch (TextStyleMode) {
    case dvrsUseSpecified:
        // A number beyond the sheet gives the first style.
        return textStyleNo_ < count ? textStyleNo_ : 0;
    case dvrsUseClosest: {
        TextDesc d;
        BuildTextDesc(unicode, protectStyle, d);
        return FindClosestTextStyle(d);
    }
    case dvrsAddIfNeeded: {
        TextDesc d;
        BuildTextDesc(unicode, protectStyle, d);
        const int found = FindTextStyle(d);
        if (found >= 0) return found;
        return AddTextStyle(d);
    }
    }
    return 0;
}

int TDVRTFReaderProperties::FindTextStyle(const TextDesc& d) {
    // Without a font table the RTF names no fonts to match, and text takes style 0.
    if (d.NoFontTable) return 0;
    TFontInfos& styles = style_->TextStyles();
    // Fewer styles than were indexed means that some were removed and the numbers may have moved,
    // so the index starts over. A removal made good by an addition before the next call goes
    // unnoticed.
    if (textIndexed_ > styles.Count()) {
        textIndex_.clear();
        textIndexed_ = 0;
    }
    // Only styles added since the last call are described, which keeps the cost of a run to one
    // key look-up.
    for (; textIndexed_ < styles.Count(); ++textIndexed_) {
        TFontInfo& s = styles.Items(textIndexed_);
        if (!Usable(s)) continue;
        // A description can express all caps but no other extended style, so a style with more
        // than that cannot be an exact match.
        if (s.StyleEx != 0 && s.StyleEx != dvfsAllCaps) continue;
        TextDesc sd;
        sd.FontName = s.FontName;
        sd.Size = s.Size;
        sd.Color = s.Color;
        sd.BackColor = s.BackColor;
        sd.Style = s.Style.Bits();
        sd.Charset = s.Charset;
        sd.CharScale = s.CharScale;
        sd.CharSpacing = s.CharSpacing;
        sd.AllCaps = s.StyleEx == dvfsAllCaps;
        sd.SSS = static_cast<uint8_t>(s.SubSuperScriptType);
        sd.VShift = s.VShift;
        sd.Protection = s.Protection;
        sd.UnderlineType = static_cast<uint8_t>(s.UnderlineType);
        sd.UnderlineColor = s.UnderlineColor;
        sd.Unicode = s.Unicode;
        // try_emplace keeps the entry already there: of several equal styles, the one with the
        // lowest number answers.
        textIndex_.try_emplace((s.Jump ? "J" : "N") + sd.Key(), textIndexed_);
    }
    const std::string key = d.Key();
    int best = -1;
    // Link text matches hypertext styles only. Ordinary text matches ordinary ones and, with
    // UseHypertextStyles, hypertext ones as well; if both kinds match, the lower number wins.
    if (d.Jump || UseHypertextStyles)
        if (auto it = textIndex_.find("J" + key); it != textIndex_.end()) best = it->second;
    if (!d.Jump)
        if (auto it = textIndex_.find("N" + key); it != textIndex_.end() && (best < 0 || it->second < best))
            best = it->second;
    return best;
}

int TDVRTFReaderProperties::AddTextStyle(const TextDesc& d) {
    // At the limit text falls back to style 0 and keeps its content, losing only its formatting.
    if (addedText_ >= kRTFImportMaxNewTextStyles) return 0;
    TFontInfo& s = style_->TextStyles().Add();
    // Marks the style as not standard before it is filled in.
    s.SetStandard(false);
    s.FontName = d.FontName.empty() ? s.FontName : d.FontName;
    s.Size = d.Size;
    s.Color = d.Color;
    s.BackColor = d.BackColor;
    s.Style = platform::TFontStyles::FromBits(d.Style);
    s.StyleEx = d.AllCaps ? uint32_t{dvfsAllCaps} : 0u;
    s.Charset = d.Charset;
    s.CharScale = d.CharScale;
    s.CharSpacing = d.CharSpacing;
    s.SubSuperScriptType = static_cast<TDVSubSuperScriptType>(std::min<uint8_t>(d.SSS, 2));
    s.VShift = d.VShift;
    s.Protection = d.Protection;
    s.UnderlineType = static_cast<TDVUnderlineType>(d.UnderlineType);
    s.UnderlineColor = d.UnderlineColor;
    s.Unicode = d.Unicode;
    s.Jump = d.Jump;
    ++addedText_;
    // Taken before the notification, so the result is the style added here even if the handler
    // adds others.
    const int index = style_->TextStyles().Count() - 1;
    // An empty font name was stored as the default: find it under what it holds.
    NotifyAddStyle(s);
    FindTextStyle(d);  // indexes the new style
    return index;
}

int TDVRTFReaderProperties::FindClosestTextStyle(const TextDesc& d) {
    if (d.NoFontTable) return 0;
    // The remembered answer is kept per description, links and ordinary text apart. It is not
    // scored again when styles are added later, only when its number no longer exists.
    const std::string memoKey = std::string(d.Jump ? "J" : "N") + d.Key();
    TFontInfos& styles = style_->TextStyles();
    if (auto it = closestText_.find(memoKey); it != closestText_.end() && it->second < styles.Count())
        return it->second;
    const std::string name = Lower(d.FontName);
    int best = 0;
    int64_t bestScore = 0;
    bool any = false;
    for (int i = 0; i < styles.Count(); ++i) {
        TFontInfo& s = styles.Items(i);
        // Filter, Unicode flag and link kind are hard conditions, while the rest only earns or
        // loses points.
        if (!Usable(s) || s.Unicode != d.Unicode) continue;
        if (d.Jump ? !s.Jump : (s.Jump && !UseHypertextStyles)) continue;
        int64_t score = 0;
        if (Lower(s.FontName) == name) score += 10000;
        // The character set weighs more than the name, since the wrong one can make the text
        // unreadable. A 1 on either side counts as a partial match.
        if (s.Charset == d.Charset) score += 50000;
        else if (s.Charset == 1 || d.Charset == 1) score += 12500;
        score += DVCompareInts(d.Size, s.Size, 10000);
        score += DVCompareColors(d.Color, s.Color, 3333, 3000);
        score += DVCompareColors(d.BackColor, s.BackColor, 10000, 50000);
        score += DVCompareColors(d.UnderlineColor, s.UnderlineColor, 10000, 50000);
        if (((s.StyleEx & dvfsAllCaps) != 0) == d.AllCaps) score += 50000;
        // Each of the four basic style bits that agrees earns 50000, and full agreement another
        // 50000 below. A style with one bit wrong thus gets 150000 against 250000 for an exact
        // one.
        for (unsigned bit : {1u, 2u, 4u, 8u})
            if (((s.Style.Bits() & bit) != 0) == ((d.Style & bit) != 0)) score += 50000;
        // Bit 4 is underline: when both are underlined but in different ways, half of that bit's
        // points are taken back.
        if ((s.Style.Bits() & 4) && (d.Style & 4) && static_cast<uint8_t>(s.UnderlineType) != d.UnderlineType)
            score -= 25000;
        if (s.Style.Bits() == d.Style) score += 50000;
        // At most 300 points, one lost for each 1/3 percent of difference: equal scales give 300,
        // 150 against 100 gives 150, and 300 against 100 gives -300.
        score += std::llround((1.0 - std::abs(static_cast<double>(s.CharScale) - d.CharScale) / 100.0) * 300);
        score += DVCompareInts(d.CharSpacing, s.CharSpacing, 10000);
        if (static_cast<uint8_t>(s.SubSuperScriptType) == d.SSS) score += 50000;
        // Raised, lowered and unshifted text are kept apart: the amounts are compared only when
        // the directions agree.
        if (SignOf(s.VShift) == SignOf(d.VShift)) score += DVCompareInts(s.VShift, d.VShift, 50000);
        else score -= 50000;
        // Comes before the protection points, which therefore count in full whatever the extended
        // style.
        if (s.StyleEx != 0) score /= 4;
        if (s.Protection == d.Protection) score += 100000;
        // Only a higher score replaces the best so far, so equal scores go to the lower style
        // number.
        if (!any || score > bestScore) {
            any = true;
            bestScore = score;
            best = i;
        }
    }
    // With no style admitted, or none scoring above zero, style 0 is the answer, even if the
    // filter refused it.
    const int result = any && bestScore > 0 ? best : 0;
    closestText_[memoKey] = result;
    return result;
}

void TDVRTFReaderProperties::NotifyAddStyle(TCustomDVInfo& style) {
    // The main document is told even while the target is a cell or a note, and nothing is told
    // outside a read.
    if (mainData_ != nullptr) mainData_->DoAddStyle(&style);
}

// ---------------------------------------------------------------------------
// Paragraph styles

struct TDVRTFReaderProperties::ParaDesc {
    TDVAlignment Alignment = TDVAlignment::dvaLeft;
    int32_t FirstIndent = 0, LeftIndent = 0, RightIndent = 0, SpaceBefore = 0, SpaceAfter = 0;
    TDVLineSpacingType LineSpacingType = TDVLineSpacingType::dvlsPercent;
    int32_t LineSpacing = 100;
    // Multiple, Negative and RawSpacing serve the line spacing score of FindClosestParaStyle. Key
    // leaves them out and compares the spacing type and value instead.
    bool Multiple = true, Negative = false;
    int32_t RawSpacing = 240;
    TColor Background = platform::clNone;
    bool KeepLines = false, KeepNext = false;
    struct Tab {
        int32_t Pos;
        TDVTabAlign Align;
        std::string Leader;
    };
    std::vector<Tab> Tabs;
    bool CompareTabs = false;
    bool HasBorder = false;
    TDVBorderStyle BorderStyle = TDVBorderStyle::dvbNone;
    int32_t BorderWidth = 1, BorderInternal = 1;
    TColor BorderColor = platform::clWindowText;
    bool Visible[4] = {false, false, false, false};  // left, top, right, bottom
    int32_t Offsets[4] = {0, 0, 0, 0};

    std::string Key() const {
        KeyBuilder k;
        k.Add(Alignment).Add(FirstIndent).Add(LeftIndent).Add(RightIndent).Add(SpaceBefore).Add(SpaceAfter);
        // CompareTabs is itself part of the key, so descriptions made with and without tabs never
        // match each other.
        k.Add(LineSpacingType).Add(LineSpacing).Add(Background).Add(KeepLines).Add(KeepNext).Add(CompareTabs);
        if (CompareTabs) {
            k.Add(static_cast<uint32_t>(Tabs.size()));
            for (const Tab& t : Tabs) k.Add(t.Pos).Add(t.Align).Str(t.Leader);
        }
        k.Add(HasBorder);
        // Border details count only when there is a border. The offsets of hidden sides count as
        // well; BuildParaDesc leaves those at 0.
        if (HasBorder) {
            k.Add(BorderStyle).Add(BorderWidth).Add(BorderInternal).Add(BorderColor);
            for (int i = 0; i < 4; ++i) k.Add(Visible[i]).Add(Offsets[i]);
        }
        return k.Take();
    }
};

namespace {

// Types without a case of their own, other than 0, are drawn as a single line, so that a border is
// never lost for want of an equal.
TDVBorderStyle BorderKind(int rtfType) {
    switch (rtfType) {
    case 0: return TDVBorderStyle::dvbNone;
    case 4: return TDVBorderStyle::dvbDouble;
    case 11: return TDVBorderStyle::dvbTriple;
    case 13: case 14: case 15: case 16: case 17: case 18: case 19: case 20: case 21:
        return TDVBorderStyle::dvbThickInside;
    default: return TDVBorderStyle::dvbSingle;
    }
}

// Lines plus the gaps between them. With w and sp both 1, double gives 3, triple 5 and the thick
// kind 4, its thick line counting as two widths.
int64_t TotalBorderWidth(TDVBorderStyle kind, int64_t w, int64_t sp) {
    switch (kind) {
    case TDVBorderStyle::dvbNone: return 0;
    case TDVBorderStyle::dvbSingle: return w;
    case TDVBorderStyle::dvbDouble: return 2 * w + sp;
    case TDVBorderStyle::dvbTriple: return 3 * w + 2 * sp;
    default: return 3 * w + sp;
    }
}

}  // namespace

void TDVRTFReaderProperties::BuildParaDesc(ParaDesc& d) const {
    const TDVRTFParaProperties& pp = reader_->RTFState.ParaProps;
    // The cast relies on TDVAlignment having its values in the order of the RTF numbers 0 to 3.
    d.Alignment = static_cast<TDVAlignment>(std::clamp(pp.Alignment, 0, 3));
    d.FirstIndent = Px(pp.FirstIndent);
    d.LeftIndent = Px(pp.LeftIndent);
    d.RightIndent = Px(pp.RightIndent);
    d.SpaceBefore = Px(pp.SpaceBefore);
    d.SpaceAfter = Px(pp.SpaceAfter);
    d.RawSpacing = pp.LineSpacing;
    d.Multiple = pp.LineSpacingMulti != 0;
    d.Negative = pp.LineSpacing < 0;
    // Three cases: a multiple becomes a percentage, with 240 as single spacing, so 360 gives 150.
    // Otherwise a positive value is a minimum height in twips, and zero or a negative one an exact
    // height, so -240 gives 16 pixels at 96 to the inch.
    if (d.Multiple) {
        d.LineSpacingType = TDVLineSpacingType::dvlsPercent;
        d.LineSpacing = ClampToInt(int64_t{pp.LineSpacing} * 100 / 240);
    } else if (pp.LineSpacing >= 1) {
        d.LineSpacingType = TDVLineSpacingType::dvlsLineHeightAtLeast;
        d.LineSpacing = Px(pp.LineSpacing);
    } else {
        d.LineSpacingType = TDVLineSpacingType::dvlsLineHeightExact;
        d.LineSpacing = Px(std::abs(int64_t{pp.LineSpacing}));
    }
    // The default single spacing is the style default.
    if (d.Multiple && pp.LineSpacing == 240) d.LineSpacing = 100;
    d.Background = ColorOf(pp.Background, platform::clNone);
    d.KeepLines = pp.KeepLines;
    d.KeepNext = pp.KeepWithNext;
    // Tab stops matter only when the sheet does not replace tabs by a number of spaces. Otherwise
    // they are neither compared nor stored.
    d.CompareTabs = style_ != nullptr && style_->SpacesInTab < 1;
    if (d.CompareTabs && pp.Tabs) {
        for (const TDVRTFTab& t : *pp.Tabs) {
            ParaDesc::Tab tab;
            tab.Pos = Px(t.Position);
            tab.Align = t.Align == 1 || t.Align == 3 ? TDVTabAlign::dvtaRight
                        : t.Align == 2               ? TDVTabAlign::dvtaCenter
                                                     : TDVTabAlign::dvtaLeft;
            static const char* const leaders[] = {"", ".", "\xB7", "-", "_", "="};
            // Leader numbers above 5 have no character in the table and give a tab without leader.
            tab.Leader = t.Leader <= 5 ? leaders[t.Leader] : "";
            d.Tabs.push_back(std::move(tab));
        }
    }
    if (pp.Border) {
        const auto& sides = pp.Border->Sides;
        for (int i = 0; i < 4; ++i) {
            const TDVRTFBorderSide& s = sides[static_cast<size_t>(i)];
            if (s.BorderType == 0) continue;
            // A paragraph style has one line kind, width and color for all four sides, so the
            // first side with a border decides them. The others add only their visibility and
            // offset.
            if (!d.HasBorder) {
                d.HasBorder = true;
                d.BorderStyle = BorderKind(s.BorderType);
                // A thin line could round to 0 pixels and vanish, hence at least 1; the gap
                // between lines takes the same width.
                d.BorderWidth = std::max(1, Px(s.Width));
                d.BorderInternal = std::max(1, Px(s.Width));
                d.BorderColor = ColorOf(s.Color, platform::clWindowText);
            }
            d.Visible[i] = true;
            d.Offsets[i] = Px(s.Spacing);
        }
        if (d.HasBorder) {
            const int64_t total = TotalBorderWidth(d.BorderStyle, d.BorderWidth, d.BorderInternal);
            auto raise = [&](int32_t& v, int side) {
                // Makes room for the border on visible sides, and never reduces an indent. With a
                // double line of width 1 and gap 1, total 3, and an offset of 4, the indent
                // becomes at least 4 + 3 - 1 = 6.
                if (d.Visible[side]) v = ClampToInt(std::max<int64_t>(v, d.Offsets[side] + total - 1));
            };
            raise(d.LeftIndent, 0);
            raise(d.SpaceBefore, 1);
            raise(d.RightIndent, 2);
            raise(d.SpaceAfter, 3);
        }
    }
}

int32_t TDVRTFReaderProperties::GetCurrentParaStyleNo() {
    if (style_ == nullptr) return 0;
    const int count = style_->ParaStyles().Count();
    switch (ParaStyleMode) {
    // The setter refuses negative numbers, so only the upper end needs a check here.
    case dvrsUseSpecified: return paraStyleNo_ < count ? paraStyleNo_ : 0;
    case dvrsUseClosest: {
        ParaDesc d;
        BuildParaDesc(d);
        return FindClosestParaStyle(d);
    }
    case dvrsAddIfNeeded: {
        ParaDesc d;
        BuildParaDesc(d);
        const int found = FindParaStyle(d);
        return found >= 0 ? found : AddParaStyle(d);
    }
    }
    return 0;
}

// The reverse of AddParaStyle: it describes a style so that its key can equal one from
// BuildParaDesc. Indents are copied as stored, since those of an added style were already raised
// to clear its border.
void TDVRTFReaderProperties::ParaDescOf(const TParaInfo& s, bool compareTabs, ParaDesc& sd) const {
    sd.Alignment = s.Alignment;
    sd.FirstIndent = s.FirstIndent;
    sd.LeftIndent = s.LeftIndent;
    sd.RightIndent = s.RightIndent;
    sd.SpaceBefore = s.SpaceBefore;
    sd.SpaceAfter = s.SpaceAfter;
    sd.LineSpacingType = s.LineSpacingType;
    sd.LineSpacing = s.LineSpacing;
    sd.Multiple = s.LineSpacingType == TDVLineSpacingType::dvlsPercent;
    sd.Negative = s.LineSpacingType == TDVLineSpacingType::dvlsLineHeightExact;
    // A style keeps no raw RTF spacing, so only the sign is given, enough to tell exact from other
    // spacing.
    sd.RawSpacing = sd.Negative ? -1 : 1;
    sd.Background = s.Background.Color;
    sd.KeepLines = (s.Options & dvpaoKeepLinesTogether) != 0;
    sd.KeepNext = (s.Options & dvpaoKeepWithNext) != 0;
    sd.CompareTabs = compareTabs;
    if (sd.CompareTabs)
        for (int i = 0; i < s.Tabs.Count(); ++i) sd.Tabs.push_back({s.Tabs[i].Position(), s.Tabs[i].Align, s.Tabs[i].Leader});
    if (s.Border.Style != TDVBorderStyle::dvbNone) {
        sd.HasBorder = true;
        sd.BorderStyle = s.Border.Style;
        sd.BorderWidth = s.Border.Width;
        sd.BorderInternal = s.Border.InternalWidth;
        sd.BorderColor = s.Border.Color;
        sd.Visible[0] = s.Border.VisibleBorders.Left;
        sd.Visible[1] = s.Border.VisibleBorders.Top;
        sd.Visible[2] = s.Border.VisibleBorders.Right;
        sd.Visible[3] = s.Border.VisibleBorders.Bottom;
        sd.Offsets[0] = s.Border.BorderOffsets.Left;
        sd.Offsets[1] = s.Border.BorderOffsets.Top;
        sd.Offsets[2] = s.Border.BorderOffsets.Right;
        sd.Offsets[3] = s.Border.BorderOffsets.Bottom;
    }
}

int32_t TDVRTFReaderProperties::GetTableParaStyleNo() {
    if (style_ == nullptr) return 0;
    const int count = style_->ParaStyles().Count();
    if (ParaStyleMode == dvrsUseSpecified) return paraStyleNo_ < count ? paraStyleNo_ : 0;
    // Found once and kept for the read, as each table and row filler asks for it. The check
    // against the count guards against styles removed since.
    if (tableParaStyle_ >= 0 && tableParaStyle_ < count) return tableParaStyle_;
    // Paragraph style 0 without its indents: tables are never indented.
    ParaDesc d;
    // An empty sheet leaves the description at its defaults. Tabs follow the same test as in
    // BuildParaDesc, because the key holds the CompareTabs flag.
    if (count > 0) ParaDescOf(style_->ParaStyles().Items(0), style_->SpacesInTab < 1, d);
    d.FirstIndent = d.LeftIndent = d.RightIndent = 0;
    if (ParaStyleMode == dvrsUseClosest) {
        tableParaStyle_ = FindClosestParaStyle(d);
    } else {
        const int found = FindParaStyle(d);
        tableParaStyle_ = found >= 0 ? found : AddParaStyle(d);
    }
    return tableParaStyle_;
}

int TDVRTFReaderProperties::FindParaStyle(const ParaDesc& d) {
    TParaInfos& styles = style_->ParaStyles();
    // The same scheme as in FindTextStyle: start over if the sheet got shorter, otherwise index
    // only what is new.
    if (paraIndexed_ > styles.Count()) {
        paraIndex_.clear();
        paraIndexed_ = 0;
    }
    for (; paraIndexed_ < styles.Count(); ++paraIndexed_) {
        TParaInfo& s = styles.Items(paraIndexed_);
        // Other paragraph options than the two keep flags: never a match.
        if (!Usable(s) || (s.Options & ~(dvpaoKeepLinesTogether | dvpaoKeepWithNext)) != 0) continue;
        // RTF spacing is never described as space between lines, so such a style cannot equal an
        // imported paragraph.
        if (s.LineSpacingType == TDVLineSpacingType::dvlsSpaceBetween) continue;
        ParaDesc sd;
        // Styles are indexed with the CompareTabs of the call that reaches them first. SpacesInTab
        // must therefore not change during a read, or later keys would miss the styles indexed
        // earlier.
        ParaDescOf(s, d.CompareTabs, sd);
        paraIndex_.try_emplace(sd.Key(), paraIndexed_);
    }
    const auto it = paraIndex_.find(d.Key());
    return it == paraIndex_.end() ? -1 : it->second;
}

int TDVRTFReaderProperties::AddParaStyle(const ParaDesc& d) {
    // At the limit the paragraph takes style 0, as text does in AddTextStyle.
    if (addedPara_ >= kRTFImportMaxNewParaStyles) return 0;
    TParaInfo& s = style_->ParaStyles().Add();
    s.SetStandard(false);
    s.Alignment = d.Alignment;
    s.FirstIndent = d.FirstIndent;
    s.LeftIndent = d.LeftIndent;
    s.RightIndent = d.RightIndent;
    s.SpaceBefore = d.SpaceBefore;
    s.SpaceAfter = d.SpaceAfter;
    s.LineSpacingType = d.LineSpacingType;
    s.LineSpacing = d.LineSpacing;
    s.Background.Color = d.Background;
    // Only set, never cleared, so this relies on a new style starting without these options.
    if (d.KeepLines) s.Options |= dvpaoKeepLinesTogether;
    if (d.KeepNext) s.Options |= dvpaoKeepWithNext;
    if (d.CompareTabs)
        for (const ParaDesc::Tab& t : d.Tabs) {
            TDVTabInfo& tab = s.Tabs.Add();
            tab.Align = t.Align;
            tab.Leader = t.Leader;
            tab.SetPosition(t.Pos);
        }
    if (d.HasBorder) {
        s.Border.Style = d.BorderStyle;
        s.Border.Width = d.BorderWidth;
        s.Border.InternalWidth = d.BorderInternal;
        s.Border.Color = d.BorderColor;
        s.Border.VisibleBorders.SetValues(d.Visible[0], d.Visible[1], d.Visible[2], d.Visible[3]);
        s.Border.BorderOffsets.Left = d.Offsets[0];
        s.Border.BorderOffsets.Top = d.Offsets[1];
        s.Border.BorderOffsets.Right = d.Offsets[2];
        s.Border.BorderOffsets.Bottom = d.Offsets[3];
    }
    ++addedPara_;
    const int index = style_->ParaStyles().Count() - 1;
    NotifyAddStyle(s);
    // Called for its side effect: it puts the new style into the index, so that the next paragraph
    // like this one finds it.
    FindParaStyle(d);
    return index;
}

int TDVRTFReaderProperties::FindClosestParaStyle(const ParaDesc& d) {
    const std::string memoKey = d.Key() + (d.KeepLines ? "K" : "k") + (d.KeepNext ? "N" : "n");
    TParaInfos& styles = style_->ParaStyles();
    // As with text styles, a remembered answer is used again as long as its number exists.
    if (auto it = closestPara_.find(memoKey); it != closestPara_.end() && it->second < styles.Count())
        return it->second;
    int best = 0;
    int64_t bestScore = 0;
    bool any = false;
    for (int i = 0; i < styles.Count(); ++i) {
        TParaInfo& s = styles.Items(i);
        if (!Usable(s)) continue;
        int64_t score = 0;
        if (s.Alignment == d.Alignment) score += 50000;
        const uint8_t keep = dvpaoKeepLinesTogether | dvpaoKeepWithNext;
        // Options that RTF paragraphs cannot ask for cost more than a matching alignment earns, so
        // such a style wins only when the others fit badly.
        if ((s.Options & ~keep) != 0) score -= 100000;
        if (((s.Options & dvpaoKeepLinesTogether) != 0) == d.KeepLines) score += 500;
        if (((s.Options & dvpaoKeepWithNext) != 0) == d.KeepNext) score += 500;
        const int64_t bw = s.Border.GetTotalWidth();
        score += DVCompareInts(d.FirstIndent, s.FirstIndent, 1000);
        score += DVCompareInts(d.LeftIndent + bw, s.LeftIndent, 1000);
        score += DVCompareInts(d.RightIndent + bw, s.RightIndent, 1000);
        score += DVCompareInts(d.SpaceBefore + bw, s.SpaceBefore, 1000);
        score += DVCompareInts(d.SpaceAfter + bw, s.SpaceAfter, 1000);
        score += DVCompareColors(s.Background.Color, d.Background, 10000, 50000);
        // Values are compared only between spacing of the same kind, as a percentage and a pixel
        // height have no common scale. Percentage against height costs 20000, minimum against
        // exact height 15000.
        switch (s.LineSpacingType) {
        case TDVLineSpacingType::dvlsPercent:
            score += d.Multiple ? DVCompareInts(d.LineSpacing, s.LineSpacing, 5000) : -20000;
            break;
        case TDVLineSpacingType::dvlsLineHeightAtLeast:
            score += d.Multiple ? -20000 : d.Negative ? -15000 : DVCompareInts(d.LineSpacing, s.LineSpacing, 5000);
            break;
        case TDVLineSpacingType::dvlsLineHeightExact:
            score += d.Multiple ? -20000 : !d.Negative && d.RawSpacing >= 1
                                               ? -15000
                                               : DVCompareInts(d.LineSpacing, std::abs(s.LineSpacing), 5000);
            break;
        case TDVLineSpacingType::dvlsSpaceBetween: score -= 20000; break;
        }
        if (d.CompareTabs) {
            // Tab stops are compared in pairs by their order, as far as both lists go. Each one
            // left over costs 400: three stops against one lose 800.
            const int n = std::min<int>(static_cast<int>(d.Tabs.size()), s.Tabs.Count());
            for (int t = 0; t < n; ++t) {
                score += DVCompareInts(d.Tabs[static_cast<size_t>(t)].Pos, s.Tabs[t].Position(), 200);
                if (d.Tabs[static_cast<size_t>(t)].Align == s.Tabs[t].Align) score += 100;
                if (d.Tabs[static_cast<size_t>(t)].Leader == s.Tabs[t].Leader) score += 50;
            }
            score -= 400 * (std::max<int>(static_cast<int>(d.Tabs.size()), s.Tabs.Count()) - n);
        }
        const bool styleBorder = s.Border.Style != TDVBorderStyle::dvbNone;
        if (d.HasBorder) {
            const bool vis[4] = {s.Border.VisibleBorders.Left, s.Border.VisibleBorders.Top,
                                 s.Border.VisibleBorders.Right, s.Border.VisibleBorders.Bottom};
            for (int k = 0; k < 4; ++k) {
                // A side shown in both earns points for how well line, offset and color agree, a
                // side hidden in both earns 20000, and a side shown in only one earns nothing.
                const bool both = d.Visible[k] && styleBorder && vis[k];
                if (both) {
                    score += 5000 + DVCompareInts(d.BorderWidth, s.Border.Width, 1000) +
                             DVCompareInts(d.Offsets[k], k == 0   ? s.Border.BorderOffsets.Left
                                                         : k == 1 ? s.Border.BorderOffsets.Top
                                                         : k == 2 ? s.Border.BorderOffsets.Right
                                                                  : s.Border.BorderOffsets.Bottom,
                                           1000) +
                             DVCompareColors(s.Border.Color, d.BorderColor, 3333, 3000);
                    if (s.Border.Style == d.BorderStyle) score += 1000;
                } else if (!d.Visible[k] && !(styleBorder && vis[k])) {
                    score += 20000;
                }
            }
        } else if (!styleBorder) {
            score += 20000;
        }
        if (!any || score > bestScore) {
            any = true;
            bestScore = score;
            best = i;
        }
    }
    // The same fallback as for text: style 0 when no usable style scores above zero. That answer
    // is remembered too.
    const int result = any && bestScore > 0 ? best : 0;
    closestPara_[memoKey] = result;
    return result;
}

}  // namespace richtext
