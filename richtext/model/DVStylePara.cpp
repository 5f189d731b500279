// Paragraph styles and their parts: side records, borders, backgrounds, tab stops.
#include <algorithm>
#include <climits>

#include "richtext/model/DVStyle.h"
#include "richtext/model/DVStyleFields.h"

namespace richtext {

using platform::TColor;
using platform::TRect;
using namespace dvfields;

namespace {

// Enum rows pair one of these lists with getters and setters that work on the enum's integer
// value, so the names must stand in the enum's numeric order. A new enum value needs its name at
// the matching place.
const std::vector<std::string> kAlignNames = {"dvaLeft", "dvaRight", "dvaCenter", "dvaJustify"};
const std::vector<std::string> kLSNames = {"dvlsPercent", "dvlsSpaceBetween", "dvlsLineHeightAtLeast",
                                           "dvlsLineHeightExact"};
const std::vector<std::string> kBorderNames = {"dvbNone",   "dvbSingle",       "dvbDouble",
                                               "dvbTriple", "dvbThickInside", "dvbThickOutside"};
const std::vector<std::string> kTabAlignNames = {"dvtaLeft", "dvtaRight", "dvtaCenter"};
const std::vector<std::string> kBiDiNames = {"dvbdUnspecified", "dvbdLeftToRight", "dvbdRightToLeft"};
// The order of names is the order of property bits. The five Background names and the twelve
// Border names each form an unbroken block, in the same order as the bits inside TDVBackgroundRect
// and TDVBorder, because ParaTable gives those records only a first bit and a length.
const std::vector<std::string> kParaPropNames = {
    "dvpiFirstIndent", "dvpiLeftIndent", "dvpiRightIndent", "dvpiSpaceBefore", "dvpiSpaceAfter", "dvpiAlignment",
    "dvpiNextParaNo", "dvpiDefStyleNo", "dvpiLineSpacing", "dvpiLineSpacingType", "dvpiBackground_Color",
    "dvpiBackground_BO_Left", "dvpiBackground_BO_Top", "dvpiBackground_BO_Right", "dvpiBackground_BO_Bottom",
    "dvpiBorder_Color", "dvpiBorder_Style", "dvpiBorder_Width", "dvpiBorder_InternalWidth", "dvpiBorder_BO_Left",
    "dvpiBorder_BO_Top", "dvpiBorder_BO_Right", "dvpiBorder_BO_Bottom", "dvpiBorder_Vis_Left", "dvpiBorder_Vis_Top",
    "dvpiBorder_Vis_Right", "dvpiBorder_Vis_Bottom", "dvpiNoWrap", "dvpiReadOnly", "dvpiStyleProtect",
    "dvpiDoNotWantReturns", "dvpiKeepLinesTogether", "dvpiKeepWithNext", "dvpiTabs", "dvpiBiDiMode", "dvpiCustom"};
// The two halves are cut from kParaPropNames at kDVParaProps1Count, one for each
// ModifiedProperties word. They must stay below the full list: objects at namespace scope in one
// source file are initialised in order of definition, and an earlier copy would read a list not
// yet built.
const std::vector<std::string> kParaProp1Names(kParaPropNames.begin(), kParaPropNames.begin() + kDVParaProps1Count);
const std::vector<std::string> kParaProp2Names(kParaPropNames.begin() + kDVParaProps1Count, kParaPropNames.end());

// The usual set of passes for a row: full copy, full comparison, comparison under an ignore mask,
// and copy under a property mask. Rows that must stay out of one of these spell out their own
// flags instead.
constexpr uint32_t kAll = ffAssign | ffEqual | ffInProps | ffValid;

// TDVRect: bits Left 0, Top 1, Right 2, Bottom 3; keys and published order Left, Right, Top, Bottom.
const TTable<TDVRect>& RectTable() {
    static const TTable<TDVRect> t = [] {
        using R = TDVRect;
        TTable<R> t;
        t.push_back(IntRow<R>("Left", [](const R& o) -> int64_t { return o.Left; },
                              [](R& o, int64_t v) { o.Left = static_cast<int32_t>(v); }, 0, kAll, 0, "Left", 0));
        t.push_back(IntRow<R>("Right", [](const R& o) -> int64_t { return o.Right; },
                              [](R& o, int64_t v) { o.Right = static_cast<int32_t>(v); }, 0, kAll, 2, "Right", 1));
        t.push_back(IntRow<R>("Top", [](const R& o) -> int64_t { return o.Top; },
                              [](R& o, int64_t v) { o.Top = static_cast<int32_t>(v); }, 0, kAll, 1, "Top", 2));
        t.push_back(IntRow<R>("Bottom", [](const R& o) -> int64_t { return o.Bottom; },
                              [](R& o, int64_t v) { o.Bottom = static_cast<int32_t>(v); }, 0, kAll, 3, "Bottom", 3));
        return t;
    }();
    return t;
}

// Uses the same bits and keys as RectTable, but the default is true: a border shows all four sides
// unless told otherwise. The setters turn any nonzero number into true.
const TTable<TDVBooleanRect>& BoolRectTable() {
    static const TTable<TDVBooleanRect> t = [] {
        using R = TDVBooleanRect;
        TTable<R> t;
        t.push_back(BoolRow<R>("Left", [](const R& o) -> int64_t { return o.Left; },
                               [](R& o, int64_t v) { o.Left = v != 0; }, true, kAll, 0, "Left", 0));
        t.push_back(BoolRow<R>("Right", [](const R& o) -> int64_t { return o.Right; },
                               [](R& o, int64_t v) { o.Right = v != 0; }, true, kAll, 2, "Right", 1));
        t.push_back(BoolRow<R>("Top", [](const R& o) -> int64_t { return o.Top; },
                               [](R& o, int64_t v) { o.Top = v != 0; }, true, kAll, 1, "Top", 2));
        t.push_back(BoolRow<R>("Bottom", [](const R& o) -> int64_t { return o.Bottom; },
                               [](R& o, int64_t v) { o.Bottom = v != 0; }, true, kAll, 3, "Bottom", 3));
        return t;
    }();
    return t;
}

// TDVBorder: bits Color 0, Style 1, Width 2, InternalWidth 3, offsets 4..7, visible sides 8..11.
const TTable<TDVBorder>& BorderTable() {
    static const TTable<TDVBorder> t = [] {
        using B = TDVBorder;
        TTable<B> t;
        t.push_back(IntRow<B>("Width", [](const B& o) -> int64_t { return o.Width; },
                              [](B& o, int64_t v) { o.Width = static_cast<int32_t>(v); }, 1, kAll, 2, "Width", 0));
        t.push_back(IntRow<B>("InternalWidth", [](const B& o) -> int64_t { return o.InternalWidth; },
                              [](B& o, int64_t v) { o.InternalWidth = static_cast<int32_t>(v); }, 1, kAll, 3,
                              "InternalWidth", 3));
        t.push_back(IntRow<B>("Color", [](const B& o) -> int64_t { return o.Color; },
                              [](B& o, int64_t v) { o.Color = static_cast<TColor>(v); }, platform::clWindowText, kAll, 0,
                              "Color", 2));
        t.push_back(EnumRow<B>("Style", &kBorderNames, [](const B& o) -> int64_t { return static_cast<int>(o.Style); },
                               [](B& o, int64_t v) { o.Style = static_cast<TDVBorderStyle>(v); }, 0, kAll, 1, "Style",
                               1));
        // A nested record takes a first bit and a bit count in place of a single bit. Here 8 and 4
        // reserve bits 8 to 11, so the Right side, bit 2 of TDVBooleanRect, becomes bit 10 of the
        // border. The ranges of neighbouring rows must not overlap.
        t.push_back(RecRow<B>("VisibleBorders", [](B& o) -> TDVRecord& { return o.VisibleBorders; }, kAll, 8, 4,
                              "Visible%s", 5));
        t.push_back(RecRow<B>("BorderOffsets", [](B& o) -> TDVRecord& { return o.BorderOffsets; }, kAll, 4, 4,
                              "Offsets%s", 4));
        return t;
    }();
    return t;
}

// TDVBackgroundRect: bits Color 0, offsets 1..4.
const TTable<TDVBackgroundRect>& BackgroundTable() {
    static const TTable<TDVBackgroundRect> t = [] {
        using B = TDVBackgroundRect;
        TTable<B> t;
        t.push_back(IntRow<B>("Color", [](const B& o) -> int64_t { return o.Color; },
                              [](B& o, int64_t v) { o.Color = static_cast<TColor>(v); }, platform::clNone, kAll, 0,
                              "Color", 0));
        t.push_back(RecRow<B>("BorderOffsets", [](B& o) -> TDVRecord& { return o.BorderOffsets; }, kAll, 1, 4,
                              "Offsets%s", 1));
        return t;
    }();
    return t;
}

using CP = TCustomDVParaInfo;

// Builds a row for one bit of the Options byte. These rows share the field name Options, and
// BitName tells them apart. The accessors start as null and are filled in by the switch, so a bit
// with no DV_OPT line would be left without a getter and setter.
TField<CP> OptionRow(const char* bitName, uint8_t bit, uint32_t flags, int propBit, const char* ini, int order) {
    TField<CP> f = BoolRow<CP>("Options", nullptr, nullptr, false, flags, propBit, ini, order);
    f.BitName = bitName;
    // Row functions are plain function pointers, so each bit gets its own pair.
    switch (bit) {
// Each setter changes its own bit and keeps the other seven, so rows can be applied one after
// another in any order. The cast is needed because the bit operations are done in int.
#define DV_OPT(b)                                                                                   \
    case b:                                                                                         \
        f.Get = [](const CP& o) -> int64_t { return (o.Options & b) != 0; };                         \
        f.Set = [](CP& o, int64_t v) { o.Options = static_cast<uint8_t>(v ? (o.Options | b) : (o.Options & ~b)); }; \
        break;
        DV_OPT(dvpaoNoWrap)
        DV_OPT(dvpaoReadOnly)
        DV_OPT(dvpaoStyleProtect)
        DV_OPT(dvpaoDoNotWantReturns)
        DV_OPT(dvpaoKeepLinesTogether)
        DV_OPT(dvpaoKeepWithNext)
        DV_OPT(dvpaoWidowOrphanControl)
#undef DV_OPT
        default: break;
    }
    return f;
}

// Where the comparisons differ on purpose: dvpaoWidowOrphanControl is copied
// and compared by IsEqual (the whole Options byte) but has no property bit,
// so IsEqualInProperties and the masked copy pass it by, and no key. Paragraph
// styles never compare BaseStyleNo.
const TTable<CP>& ParaTable() {
    static const TTable<CP> t = [] {
        TTable<CP> t;
        t.push_back(IntRow<CP>("FirstIndent", [](const CP& o) -> int64_t { return o.FirstIndent; },
                               [](CP& o, int64_t v) { o.FirstIndent = static_cast<int32_t>(v); }, 0, kAll,
                               dvpiFirstIndent, "FirstIndent", 4));
        t.push_back(IntRow<CP>("LeftIndent", [](const CP& o) -> int64_t { return o.LeftIndent; },
                               [](CP& o, int64_t v) { o.LeftIndent = static_cast<int32_t>(v); }, 0, kAll,
                               dvpiLeftIndent, "LeftIndent", 2));
        t.push_back(IntRow<CP>("RightIndent", [](const CP& o) -> int64_t { return o.RightIndent; },
                               [](CP& o, int64_t v) { o.RightIndent = static_cast<int32_t>(v); }, 0, kAll,
                               dvpiRightIndent, "RightIndent", 3));
        t.push_back(IntRow<CP>("SpaceBefore", [](const CP& o) -> int64_t { return o.SpaceBefore; },
                               [](CP& o, int64_t v) { o.SpaceBefore = static_cast<int32_t>(v); }, 0, kAll,
                               dvpiSpaceBefore, "SpaceBefore", 0));
        t.push_back(IntRow<CP>("SpaceAfter", [](const CP& o) -> int64_t { return o.SpaceAfter; },
                               [](CP& o, int64_t v) { o.SpaceAfter = static_cast<int32_t>(v); }, 0, kAll,
                               dvpiSpaceAfter, "SpaceAfter", 1));
        t.push_back(EnumRow<CP>("Alignment", &kAlignNames,
                                [](const CP& o) -> int64_t { return static_cast<int>(o.Alignment); },
                                [](CP& o, int64_t v) { o.Alignment = static_cast<TDVAlignment>(v); }, 0, kAll,
                                dvpiAlignment, "Alignment", 7));
        // Twelve bits from dvpiBorder_Color cover the whole border: four for its own fields, four
        // for offsets, four for visible sides. Width has bit 2 inside TDVBorder and so falls on
        // the third name of the Border block in kParaPropNames.
        t.push_back(RecRow<CP>("Border", [](CP& o) -> TDVRecord& { return o.Border; }, kAll, dvpiBorder_Color, 12,
                               "Border%s", 15));
        t.push_back(RecRow<CP>("Background", [](CP& o) -> TDVRecord& { return o.Background; }, kAll,
                               dvpiBackground_Color, 5, "Background%s", 16));
        // The default of 100 belongs to dvlsPercent, the default type, and means plain single
        // spacing; HasLineSpacing and CSSText treat the same pair as having no spacing to apply.
        t.push_back(IntRow<CP>("LineSpacing", [](const CP& o) -> int64_t { return o.LineSpacing; },
                               [](CP& o, int64_t v) { o.LineSpacing = static_cast<int32_t>(v); }, 100, kAll,
                               dvpiLineSpacing, "LineSpacing", 5));
        t.push_back(EnumRow<CP>("LineSpacingType", &kLSNames,
                                [](const CP& o) -> int64_t { return static_cast<int>(o.LineSpacingType); },
                                [](CP& o, int64_t v) { o.LineSpacingType = static_cast<TDVLineSpacingType>(v); }, 0,
                                kAll, dvpiLineSpacingType, "LSType", 6));
        t.push_back(OptionRow("dvpaoNoWrap", dvpaoNoWrap, kAll, dvpiNoWrap, "NoWrap", 9));
        t.push_back(OptionRow("dvpaoReadOnly", dvpaoReadOnly, kAll, dvpiReadOnly, "ReadOnly", 10));
        t.push_back(OptionRow("dvpaoStyleProtect", dvpaoStyleProtect, kAll, dvpiStyleProtect, "StyleProtect", 11));
        t.push_back(OptionRow("dvpaoDoNotWantReturns", dvpaoDoNotWantReturns, kAll, dvpiDoNotWantReturns,
                              "DoNotWantReturns", 12));
        t.push_back(OptionRow("dvpaoKeepLinesTogether", dvpaoKeepLinesTogether, kAll, dvpiKeepLinesTogether,
                              "KeepLinesTogether", 13));
        t.push_back(OptionRow("dvpaoKeepWithNext", dvpaoKeepWithNext, kAll, dvpiKeepWithNext, "KeepWithNext", 14));
        t.push_back(OptionRow("dvpaoWidowOrphanControl", dvpaoWidowOrphanControl, ffAssign | ffEqual, -1, nullptr, 0));
        t.push_back(EnumRow<CP>("BiDiMode", &kBiDiNames,
                                [](const CP& o) -> int64_t { return static_cast<int>(o.BiDiMode); },
                                [](CP& o, int64_t v) { o.BiDiMode = static_cast<TDVBiDiMode>(v); }, 0, kAll,
                                dvpiBiDiMode, "BiDiMode", 8));
        {
            // Tabs take one property bit for the whole list, so a masked copy or comparison
            // handles the stops together or not at all. AddStream is replaced because the list is
            // published as a collection, which needs the count, access by index, clear and add
            // rather than nested fields.
            auto r = RecRow<CP>("Tabs", [](CP& o) -> TDVRecord& { return o.Tabs; }, kAll, dvpiTabs, 1, "Tab%s", 17);
            r.AddStream = [](platform::TPropClassOf<CP>& c) {
                c.Collection(
                    "Tabs", [](const CP& o) { return o.Tabs.Count(); },
                    [](CP& o, int i) -> platform::TPropObject& { return o.Tabs.Items(i); },
                    [](CP& o) { o.Tabs.Clear(); }, [](CP& o) -> platform::TPropObject& { return o.Tabs.Add(); });
            };
            t.push_back(r);
        }
        // The style name is compared but lacks ffAssign and ffValid, so neither the full nor the
        // masked table copy changes the name of the target style.
        t.push_back(StrRow<CP>(nullptr, [](const CP& o) { return o.StyleName(); },
                               [](CP& o, const std::string& v) { o.SetStyleName(v); }, "", ffEqual | ffInProps | ffNames,
                               -1, nullptr, 0));
        return t;
    }();
    return t;
}

using PI = TParaInfo;
// Holds just what TParaInfo adds to ParaTable. TParaInfo's methods run both tables, so a field
// must be listed in one of them and not in both.
const TTable<PI>& ParaInfoTable() {
    static const TTable<PI> t = [] {
        TTable<PI> t;
        // NextParaNo and DefStyleNo are indexes into style lists, with -1 for none. ffRef marks
        // them as such, so a comparison between styles of different documents can leave them out;
        // the numbers mean nothing outside their own lists.
        t.push_back(IntRow<PI>("NextParaNo", [](const PI& o) -> int64_t { return o.NextParaNo; },
                               [](PI& o, int64_t v) { o.NextParaNo = static_cast<int32_t>(v); }, -1, kAll | ffRef,
                               dvpiNextParaNo, "NextParaNo", 0));
        t.push_back(IntRow<PI>("DefStyleNo", [](const PI& o) -> int64_t { return o.DefStyleNo; },
                               [](PI& o, int64_t v) { o.DefStyleNo = static_cast<int32_t>(v); }, -1, kAll | ffRef,
                               dvpiDefStyleNo, "DefStyleNo", 1));
        {
            // The modified-property words have no property bit, no INI key and no ffValid: they
            // are copied by a full assignment but not by a masked one. The setter passes the value
            // through ParaProps1, so bits that belong to the second word are dropped.
            auto r = IntRow<PI>("ModifiedProperties1", [](const PI& o) -> int64_t { return o.ModifiedProperties1; },
                                [](PI& o, int64_t v) { o.ModifiedProperties1 = ParaProps1(static_cast<uint64_t>(v)); },
                                0, ffAssign | ffEqual | ffInProps, -1, nullptr, 0);
            r.Names = &kParaProp1Names;
            r.WholeSet = true;
            t.push_back(r);
        }
        {
            // The mask 0x1FF keeps nine bits, 0 to 8, and must grow with kParaProp2Names if
            // properties are added; a tenth bit would otherwise be lost on every write.
            auto r = IntRow<PI>("ModifiedProperties2", [](const PI& o) -> int64_t { return o.ModifiedProperties2; },
                                [](PI& o, int64_t v) { o.ModifiedProperties2 = static_cast<uint16_t>(v & 0x1FF); }, 0,
                                ffAssign | ffEqual | ffInProps, -1, nullptr, 0);
            r.Names = &kParaProp2Names;
            r.WholeSet = true;
            t.push_back(r);
        }
        // The template id is read-only here, hence the null setter. Without ffAssign the row
        // serves comparison alone.
        t.push_back(IntRow<PI>(nullptr, [](const PI& o) -> int64_t { return o.StyleTemplateId(); }, nullptr, -1,
                               ffEqual | ffInProps, -1, nullptr, 0));
        return t;
    }();
    return t;
}

}  // namespace

const std::vector<std::string>& ParaProperties1Names() { return kParaProp1Names; }
const std::vector<std::string>& ParaProperties2Names() { return kParaProp2Names; }

// ---------------------------------------------------------------------------
// TDVRect, TDVBooleanRect.

void TDVRect::InflateRect(TRect& r) const {
    r.Left -= Left;
    r.Top -= Top;
    r.Right += Right;
    r.Bottom += Bottom;
}

// Expects r in device units already and scales just the offsets. Horizontal and vertical values go
// through different conversions, since a device may have different resolutions along the two axes.
void TDVRect::InflateRectScaled(TRect& r, const TDVResolutionInfo& res) const {
    r.Left -= ScreenToDeviceX(Left, res);
    r.Top -= ScreenToDeviceY(Top, res);
    r.Right += ScreenToDeviceX(Right, res);
    r.Bottom += ScreenToDeviceY(Bottom, res);
}

// Works on each side alone, so the result can mix both sources: 5, 5, 0, 0 against 8, 2, 0, 0
// gives 8, 5, 0, 0. CSSText uses it to join border and background offsets into one padding.
void TDVRect::AssignToRectIfGreater(TRect& r) const {
    r.Left = std::max(r.Left, Left);
    r.Top = std::max(r.Top, Top);
    r.Right = std::max(r.Right, Right);
    r.Bottom = std::max(r.Bottom, Bottom);
}

int64_t TDVRect::SimilarityValue(const TDVRect& v, int64_t w) const {
    return DVCompareInts(Left, v.Left, w) + DVCompareInts(Top, v.Top, w) + DVCompareInts(Right, v.Right, w) +
           DVCompareInts(Bottom, v.Bottom, w);
}

// Gives a record class its TDVRecord operations from its field table. The argument arrives as the
// base type and is checked by dynamic_cast: with another class the copies change nothing and the
// comparisons return false. Masks use the record's own bit numbers, starting at 0. The property
// class is built on first use and then kept, so the table must be complete before that.
#define DV_RECORD_OPS(Cls, Table)                                                                         \
    void Cls::AssignRecord(const TDVRecord& source) {                                                      \
        if (auto* s = dynamic_cast<const Cls*>(&source)) AssignFields(Table(), *this, *s);                  \
    }                                                                                                      \
    bool Cls::IsEqualRecord(const TDVRecord& value) const {                                                \
        auto* v = dynamic_cast<const Cls*>(&value);                                                        \
        return v && EqualFields(Table(), *this, *v, false, false);                                         \
    }                                                                                                      \
    bool Cls::IsEqualEx(const TDVRecord& value, uint64_t ignore) const {                                   \
        auto* v = dynamic_cast<const Cls*>(&value);                                                        \
        return v && EqualInProps(Table(), *this, *v, ignore);                                              \
    }                                                                                                      \
    void Cls::AssignValidProperties(const TDVRecord& source, uint64_t props) {                             \
        if (auto* s = dynamic_cast<const Cls*>(&source)) AssignValid(Table(), *this, *s, props);            \
    }                                                                                                      \
    void Cls::SaveToINI(TDVIniFile& ini, const std::string& section, const std::string& pattern) const {   \
        SaveIniFields(Table(), *this, ini, section, pattern);                                              \
    }                                                                                                      \
    void Cls::LoadFromINI(const TDVIniFile& ini, const std::string& section, const std::string& pattern) { \
        LoadIniFields(Table(), *this, ini, section, pattern);                                              \
    }                                                                                                      \
    const platform::TPropClass& Cls::PropClass() const {                                                   \
        static const auto cls = [] {                                                                       \
            platform::TPropClassOf<Cls> c(#Cls);                                                           \
            AddStreamFields(Table(), c);                                                                   \
            return c;                                                                                      \
        }();                                                                                               \
        return cls;                                                                                        \
    }

// Each class must be paired with the table written for it; the macro also uses the class name as
// the name of the property class.
DV_RECORD_OPS(TDVRect, RectTable)
DV_RECORD_OPS(TDVBooleanRect, BoolRectTable)
DV_RECORD_OPS(TDVBorder, BorderTable)
DV_RECORD_OPS(TDVBackgroundRect, BackgroundTable)
#undef DV_RECORD_OPS

void TDVBooleanRect::SetValues(bool left, bool top, bool right, bool bottom) {
    Left = left;
    Top = top;
    Right = right;
    Bottom = bottom;
}

bool TDVBooleanRect::IsEqualToValues(bool left, bool top, bool right, bool bottom) const {
    return Left == left && Top == top && Right == right && Bottom == bottom;
}

// ---------------------------------------------------------------------------
// TDVBorder.

int32_t TDVBorder::GetTotalWidth() const {
    const int64_t w = Width, iw = InternalWidth;
    int64_t total = 0;
    switch (Style) {
        case TDVBorderStyle::dvbNone: total = 0; break;
        case TDVBorderStyle::dvbSingle: total = w; break;
        case TDVBorderStyle::dvbDouble: total = 2 * w + iw; break;
        case TDVBorderStyle::dvbTriple: total = 3 * w + 2 * iw; break;
        case TDVBorderStyle::dvbThickInside:
        case TDVBorderStyle::dvbThickOutside: total = 3 * w + iw; break;
    }
    return static_cast<int32_t>(std::clamp<int64_t>(total, INT32_MIN, INT32_MAX));
}

// Scores how alike two borders look, not how alike their fields are. A side counts as visible only
// if its flag is set and the border has a style other than dvbNone, so two borders without style
// score 80000 whatever their colours and widths.
int64_t TDVBorder::SimilarityValue(const TDVBorder& v) const {
    const bool a[4] = {VisibleBorders.Left, VisibleBorders.Top, VisibleBorders.Right, VisibleBorders.Bottom};
    const bool b[4] = {v.VisibleBorders.Left, v.VisibleBorders.Top, v.VisibleBorders.Right, v.VisibleBorders.Bottom};
    const int32_t oa[4] = {BorderOffsets.Left, BorderOffsets.Top, BorderOffsets.Right, BorderOffsets.Bottom};
    const int32_t ob[4] = {v.BorderOffsets.Left, v.BorderOffsets.Top, v.BorderOffsets.Right, v.BorderOffsets.Bottom};
    bool onA = Style != TDVBorderStyle::dvbNone, onB = v.Style != TDVBorderStyle::dvbNone;
    int k = 0;
    // k is the number of sides seen in both borders. Colour, width and style are scored once and
    // multiplied by it, so a likeness on four sides weighs four times as much as on one, and none
    // is counted where no side is shared.
    for (int i = 0; i < 4; ++i) k += (onA && a[i]) && (onB && b[i]);
    int64_t s = 0;
    if (k > 0)
        s = (DVCompareColors(Color, v.Color, 3333, 3000) + DVCompareInts(Width, v.Width, 1000) +
             DVCompareInts(InternalWidth, v.InternalWidth, 1000) + (Style == v.Style ? 1000 : 0)) *
            k;
    // Sides are then judged one by one: absent in both adds 20000, present in one alone takes
    // 20000 away, and present in both compares the offsets. A single border on all sides against
    // dvbNone therefore ends at -80000.
    for (int i = 0; i < 4; ++i) {
        bool va = onA && a[i], vb = onB && b[i];
        if (!va && !vb) s += 20000;
        else if (va != vb) s -= 20000;
        else s += DVCompareInts(oa[i], ob[i], 100);
    }
    return s;
}

// Draws the lines from the inside out on its own copy of the rectangle, which grows after each
// line. Sizes must already be in canvas units; Draw and DrawScaled differ just in how they prepare
// them. With dvbNone the canvas is left untouched.
void TDVBorder::DoDraw(TRect r, TCanvas& canvas, int width, int internalWidth, int onePixel,
                       TDVColorMode mode) const {
    if (Style == TDVBorderStyle::dvbNone) return;
    canvas.Pen().Width = width;
    canvas.Pen().Style = platform::TPenStyle::psInsideFrame;
    TColor c = Color;
    // The modes not named here draw in black, so borders stay visible in the black and white
    // modes, where TDVBackgroundRect::Draw paints nothing.
    switch (mode) {
        case TDVColorMode::dvcmColor: break;
        case TDVColorMode::dvcmPrinterColor: c = PrinterSysColor(Color); break;
        case TDVColorMode::dvcmGrayScale: c = ColorToGray(PrinterSysColor(Color)); break;
        default: c = platform::clBlack; break;
    }
    canvas.Pen().Color = c;
    int lines = 1;
    switch (Style) {
        case TDVBorderStyle::dvbDouble:
        case TDVBorderStyle::dvbThickInside:
        case TDVBorderStyle::dvbThickOutside: lines = 2; break;
        case TDVBorderStyle::dvbTriple: lines = 3; break;
        default: break;
    }
    // i counts down to 1, so i == lines is the innermost line and i == 1 the outermost. That is
    // why the thick line is i == 2 for dvbThickInside and i == 1 for dvbThickOutside.
    for (int i = lines; i >= 1; --i) {
        bool thick = (Style == TDVBorderStyle::dvbThickInside && i == 2) ||
                     (Style == TDVBorderStyle::dvbThickOutside && i == 1);
        canvas.Pen().Width = thick ? 2 * width : width;
        // Goes to the far end and back again. LineTo in GDI leaves out the point it ends on, so a
        // single pass would miss the last pixel of a side and leave a gap at the corner.
        auto line = [&canvas](int x1, int y1, int x2, int y2) {
            canvas.MoveTo(x1, y1);
            canvas.LineTo(x2, y2);
            canvas.LineTo(x1, y1);
        };
        if (VisibleBorders.Top) line(r.Left, r.Top, r.Right, r.Top);
        if (VisibleBorders.Right) line(r.Right, r.Top, r.Right, r.Bottom);
        if (VisibleBorders.Bottom) line(r.Right, r.Bottom, r.Left, r.Bottom);
        if (VisibleBorders.Left) line(r.Left, r.Bottom, r.Left, r.Top);
        // Moves every side outwards for the next line. With internalWidth 3 and onePixel 1, a left
        // edge at 10 goes to 6 and a right edge at 100 to 104.
        platform::InflateRect(r, internalWidth + onePixel, internalWidth + onePixel);
        // At width 1 the thick line is 2 units wide and cannot lie evenly around its coordinate.
        // One extra pixel evens out the gap: to the right and bottom before the thick outer line,
        // to the left and top after the thick inner one.
        if (width == 1) {
            if (Style == TDVBorderStyle::dvbThickOutside) {
                r.Right += onePixel;
                r.Bottom += onePixel;
            } else if (Style == TDVBorderStyle::dvbThickInside) {
                r.Left -= onePixel;
                r.Top -= onePixel;
            }
        }
    }
    // The width alone is put back. Pen style and colour stay as set above, so code that draws next
    // has to choose its own.
    canvas.Pen().Width = 1;
}

// Offsets are applied to a copy, so the caller's rectangle keeps its size. A screen pixel is one
// canvas unit here, hence the 1 for onePixel.
void TDVBorder::Draw(const TRect& rect, TCanvas& canvas) const {
    TRect r = rect;
    BorderOffsets.InflateRect(r);
    DoDraw(r, canvas, Width, InternalWidth, 1, TDVColorMode::dvcmColor);
}

// Takes a rectangle in screen units and converts it before the offsets are added, since
// InflateRectScaled adds device units. Line widths use the vertical scale for all four sides,
// which gives horizontal and vertical lines the same pen width.
void TDVBorder::DrawScaled(const TRect& rect, TCanvas& canvas, TDVColorMode mode, const TDVResolutionInfo& res) const {
    TRect r(ScreenToDeviceX(rect.Left, res), ScreenToDeviceY(rect.Top, res), ScreenToDeviceX(rect.Right, res),
            ScreenToDeviceY(rect.Bottom, res));
    BorderOffsets.InflateRectScaled(r, res);
    DoDraw(r, canvas, ScreenToDeviceY(Width, res), ScreenToDeviceY(InternalWidth, res), ScreenToDeviceY(1, res), mode);
}

// ---------------------------------------------------------------------------
// TDVBackgroundRect.

int64_t TDVBackgroundRect::SimilarityValue(const TDVBackgroundRect& v) const {
    return DVCompareColors(Color, v.Color, 10000, 50000) + BorderOffsets.SimilarityValue(v.BorderOffsets, 100);
}

// Fills the rectangle exactly as given: BorderOffsets are not added here, so a caller that wants
// them must inflate the rectangle first. A colour of clNone and both black and white modes return
// before the canvas is changed.
void TDVBackgroundRect::Draw(const TRect& rect, TCanvas& canvas, TDVColorMode mode, bool) const {
    if (Color == platform::clNone || mode == TDVColorMode::dvcmBlackAndWhite || mode == TDVColorMode::dvcmBlackOnWhite)
        return;
    TColor c = Color;
    if (mode == TDVColorMode::dvcmPrinterColor) c = PrinterSysColor(Color);
    if (mode == TDVColorMode::dvcmGrayScale) c = ColorToGray(PrinterSysColor(Color));
    canvas.Brush().Style = platform::TBrushStyle::bsSolid;
    canvas.Brush().Color = c;
    canvas.Pen().Style = platform::TPenStyle::psClear;
    // With a clear pen, GDI's Rectangle comes out one pixel short on the right and at the bottom,
    // and the added 1 makes up for it.
    canvas.Rectangle(rect.Left, rect.Top, rect.Right + 1, rect.Bottom + 1);
    // Pen and brush are set to fixed values, solid and clear, rather than to what they were on
    // entry. The clear brush lets text drawn afterwards keep the background just painted.
    canvas.Pen().Style = platform::TPenStyle::psSolid;
    canvas.Brush().Style = platform::TBrushStyle::bsClear;
}

// ---------------------------------------------------------------------------
// Tab stops.

void TDVTabInfo::SetPosition(int32_t v) {
    if (v == position_) return;
    position_ = v;
    if (collection_) collection_->SortTabs();
}

// Writes position_ directly and so does not trigger a sort. TDVTabInfos::AssignRecord relies on
// this to copy the stops in the order of the source. The owning collection is not copied.
void TDVTabInfo::Assign(const TDVTabInfo& source) {
    Align = source.Align;
    position_ = source.position_;
    Leader = source.Leader;
}

bool TDVTabInfo::IsEqual(const TDVTabInfo& v) const {
    return position_ == v.position_ && Align == v.Align && Leader == v.Leader;
}

int64_t TDVTabInfo::SimilarityValue(const TDVTabInfo& v) const {
    return DVCompareInts(position_, v.position_, 200) + (Align == v.Align ? 100 : 0) + (Leader == v.Leader ? 50 : 0);
}

// Builds a label such as "Left at 720 (......)" for a stop at 720 with the leader ".". The leader
// is repeated six times, and without one the brackets are left out.
std::string TDVTabInfo::DisplayName() const {
    static const char* const kNames[] = {"Left", "Right", "Center"};
    std::string s = std::string(kNames[static_cast<int>(Align) % 3]) + " at " + std::to_string(position_);
    if (!Leader.empty()) {
        s += " (";
        for (int i = 0; i < 6; ++i) s += Leader;
        s += ")";
    }
    return s;
}

void TDVTabInfo::SaveToINI(TDVIniFile& ini, const std::string& section, const std::string& pattern) const {
    DVIniWriteInt(ini, section, DVIniKey(pattern, "Pos"), position_, 0);
    DVIniWriteInt(ini, section, DVIniKey(pattern, "Align"), static_cast<int>(Align), 0);
    if (!Leader.empty()) ini.WriteString(section, DVIniKey(pattern, "Leader"), Leader);
}

// An absent key reads as 0 or as an empty leader, the same defaults that SaveToINI uses. An
// alignment outside 0 to 2, say 7, becomes dvtaLeft. SetPosition may sort the list in the middle
// of loading, while this object stays where it is in memory.
void TDVTabInfo::LoadFromINI(const TDVIniFile& ini, const std::string& section, const std::string& pattern) {
    SetPosition(ini.ReadInteger(section, DVIniKey(pattern, "Pos"), 0));
    int a = ini.ReadInteger(section, DVIniKey(pattern, "Align"), 0);
    Align = (a >= 0 && a <= 2) ? static_cast<TDVTabAlign>(a) : TDVTabAlign::dvtaLeft;
    Leader = ini.ReadString(section, DVIniKey(pattern, "Leader"), std::string());
}

const platform::TPropClass& TDVTabInfo::PropClass() const {
    static const auto cls = [] {
        using T = TDVTabInfo;
        platform::TPropClassOf<T> c("TDVTabInfo");
        // The setter checks the range again because streamed values do not pass through
        // LoadFromINI; an unknown alignment falls back to dvtaLeft here too.
        c.Enum("Align", kTabAlignNames, [](const T& o) { return static_cast<int>(o.Align); },
               [](T& o, int64_t v) { o.Align = (v >= 0 && v <= 2) ? static_cast<TDVTabAlign>(v) : TDVTabAlign::dvtaLeft; },
               int64_t{0});
        // Reading goes through SetPosition so that streamed stops are sorted into place like those
        // set in code.
        c.Integer("Position", [](const T& o) { return o.position_; },
                  [](T& o, int64_t v) { o.SetPosition(static_cast<int32_t>(v)); });
        c.String("Leader", [](const T& o) { return o.Leader; }, [](T& o, const std::string& v) { o.Leader = v; },
                 std::string());
        return c;
    }();
    return cls;
}

// A const list still hands out stops that can be changed, since constness does not reach through
// the owning pointers. A caller that changes a position this way can reorder the list.
TDVTabInfo& TDVTabInfos::Items(int index) const {
    if (index < 0 || index >= Count()) ListIndexError(index);
    return *items_[static_cast<size_t>(index)];
}

// Appends a blank stop at the end; it moves to its sorted place when its position is set. The list
// holds pointers, so the returned reference stays valid when the vector grows or is sorted, and
// ends when the stop is deleted or the list cleared.
TDVTabInfo& TDVTabInfos::Add() {
    items_.push_back(std::make_unique<TDVTabInfo>(this));
    return *items_.back();
}

void TDVTabInfos::Delete(int index) {
    // Called for its range check alone, so that a bad index is reported before erase is reached.
    Items(index);
    items_.erase(items_.begin() + index);
}

// A stable sort keeps stops at the same position in their present order. Only the pointers move,
// not the stops.
void TDVTabInfos::SortTabs() {
    // Positions compared as such: their difference could overflow.
    std::stable_sort(items_.begin(), items_.end(),
                     [](const auto& a, const auto& b) { return a->Position() < b->Position(); });
}

bool TDVTabInfos::IsEqual(const TDVTabInfos& v) const {
    if (Count() != v.Count()) return false;
    for (int i = 0; i < Count(); ++i)
        if (!Items(i).IsEqual(v.Items(i))) return false;
    return true;
}

// Pairs stops by index and takes 400 off for each stop without a partner. Three stops against one
// give the score of the first pair minus 800.
int64_t TDVTabInfos::SimilarityValue(const TDVTabInfos& v) const {
    int n = std::min(Count(), v.Count());
    int64_t s = 0;
    for (int i = 0; i < n; ++i) s += Items(i).SimilarityValue(v.Items(i));
    s -= 400 * static_cast<int64_t>(std::max(Count(), v.Count()) - n);
    return s;
}

// The test for self-assignment is needed because the list is emptied first, which would destroy
// the source. A record of another type leaves the list as it was.
void TDVTabInfos::AssignRecord(const TDVRecord& source) {
    auto* s = dynamic_cast<const TDVTabInfos*>(&source);
    if (!s || s == this) return;
    items_.clear();
    for (const auto& t : s->items_) Add().Assign(*t);
}

bool TDVTabInfos::IsEqualRecord(const TDVRecord& value) const {
    auto* v = dynamic_cast<const TDVTabInfos*>(&value);
    return v && IsEqual(*v);
}

// The list has a single property, bit 0. When that bit is ignored the answer is true and value is
// not looked at.
bool TDVTabInfos::IsEqualEx(const TDVRecord& value, uint64_t ignore) const {
    return (ignore & 1) || IsEqualRecord(value);
}

void TDVTabInfos::AssignValidProperties(const TDVRecord& source, uint64_t props) {
    if (props & 1) AssignRecord(source);
}

void TDVTabInfos::SaveToINI(TDVIniFile& ini, const std::string& section, const std::string& pattern) const {
    DVIniWriteInt(ini, section, DVIniKey(pattern, "TabCount"), Count(), 0);
    // The index goes behind the %s, so the stop at index 2 gets a pattern ending in "Tab%s2" and
    // the placeholder stays free for the stop's own key names. LoadFromINI must build the same
    // prefix.
    std::string prefix = DVIniKey(pattern, "") + "Tab%s";
    for (int i = 0; i < Count(); ++i) Items(i).SaveToINI(ini, section, prefix + std::to_string(i));
}

// Replaces the present stops. Each one is added at the end and then loaded, so stops stored as 300
// and 100 end up as 100, 300.
void TDVTabInfos::LoadFromINI(const TDVIniFile& ini, const std::string& section, const std::string& pattern) {
    items_.clear();
    int n = DVIniReadCount(ini, section, DVIniKey(pattern, "TabCount"));
    std::string prefix = DVIniKey(pattern, "") + "Tab%s";
    for (int i = 0; i < n; ++i) Add().LoadFromINI(ini, section, prefix + std::to_string(i));
}

// Publishes no fields, because the stops are streamed by the Tabs row of ParaTable as a collection
// of their owner.
const platform::TPropClass& TDVTabInfos::PropClass() const {
    static const platform::TPropClass cls("TDVTabInfos");
    return cls;
}

// ---------------------------------------------------------------------------
// TCustomDVParaInfo.

TCustomDVParaInfo::TCustomDVParaInfo(TCustomDVInfos* collection) : TCustomDVInfo(collection) {
    styleName_ = "Paragraph Style";
}

// Even the base class answers with a TParaInfo, which belongs to no collection.
std::unique_ptr<TCustomDVInfo> TCustomDVParaInfo::CreateSame() const { return std::make_unique<TParaInfo>(); }

// Copies the paragraph fields only if the source is a paragraph style; the part held by
// TCustomDVInfo is left to the base call in either case.
void TCustomDVParaInfo::Assign(const TCustomDVInfo& source) {
    if (auto* s = dynamic_cast<const TCustomDVParaInfo*>(&source)) AssignFields(ParaTable(), *this, *s);
    TCustomDVInfo::Assign(source);
}

// ParaTable has no ffRef rows, so the flag for ignoring references makes no difference at this
// level and is left unnamed. TParaInfo applies it to its own table.
bool TCustomDVParaInfo::IsEqual(const TCustomDVInfo& value, bool, bool) const {
    auto* v = dynamic_cast<const TCustomDVParaInfo*>(&value);
    return v && EqualFields(ParaTable(), *this, *v, false, false);
}

bool TCustomDVParaInfo::IsEqualInProperties(const TCustomDVParaInfo& value, TDVParaInfoProperties ignore) const {
    return EqualInProps(ParaTable(), *this, value, ignore);
}

void TCustomDVParaInfo::AssignValidProperties(const TCustomDVParaInfo& source, TDVParaInfoProperties props) {
    AssignValid(ParaTable(), *this, source, props);
}

// Tells whether the spacing changes anything. As a percentage, 100 is neutral and any other value
// counts, even 0; for the other types a value of 1 or more counts.
bool TCustomDVParaInfo::HasLineSpacing() const {
    if (LineSpacingType == TDVLineSpacingType::dvlsPercent) return LineSpacing != 100;
    return LineSpacing >= 1;
}

// A higher result means a closer match, and it can go below zero. It is a weighted sum rather than
// a test: equal alignment is worth 50000 and an equal read-only state 100000, so these outweigh
// small differences elsewhere. A style of another kind scores 0.
int64_t TCustomDVParaInfo::SimilarityValue(const TCustomDVInfo& value) const {
    auto* vp = dynamic_cast<const TCustomDVParaInfo*>(&value);
    if (!vp) return 0;
    const TCustomDVParaInfo& v = *vp;
    int64_t s = DVCompareInts(FirstIndent, v.FirstIndent, 1000) + DVCompareInts(LeftIndent, v.LeftIndent, 1000) +
                DVCompareInts(RightIndent, v.RightIndent, 1000) + DVCompareInts(SpaceBefore, v.SpaceBefore, 1000) +
                DVCompareInts(SpaceAfter, v.SpaceAfter, 1000);
    s += Background.SimilarityValue(v.Background) + Tabs.SimilarityValue(v.Tabs) + Border.SimilarityValue(v.Border);
    if (Alignment == v.Alignment) s += 50000;
    if (BiDiMode == v.BiDiMode) s += 10000;
    const std::pair<uint8_t, int64_t> weights[] = {{dvpaoNoWrap, 1000},           {dvpaoReadOnly, 100000},
                                                   {dvpaoStyleProtect, 1000},     {dvpaoDoNotWantReturns, 10000},
                                                   {dvpaoKeepLinesTogether, 500}, {dvpaoKeepWithNext, 500}};
    // An option scores when both styles agree on it, whether on or off. dvpaoWidowOrphanControl
    // has no weight and so does not influence the match.
    for (auto [bit, w] : weights)
        if ((Options & bit) == (v.Options & bit)) s += w;
    // Amounts are compared only under the same type, as 150 percent and 150 pixels have nothing in
    // common. With different types, 20000 is taken off if just one side has spacing: 100 percent
    // against dvlsSpaceBetween 0 costs nothing, 150 percent against it does.
    if (LineSpacingType == v.LineSpacingType)
        s += DVCompareInts(LineSpacing, v.LineSpacing, 5000);
    else if (HasLineSpacing() != v.HasLineSpacing())
        s -= 20000;
    return s;
}

void TCustomDVParaInfo::SaveToINI(TDVIniFile& ini, const std::string& section, const std::string& pattern) const {
    TCustomDVInfo::SaveToINI(ini, section, pattern);
    SaveIniFields(ParaTable(), *this, ini, section, pattern);
}

void TCustomDVParaInfo::LoadFromINI(const TDVIniFile& ini, const std::string& section, const std::string& pattern) {
    TCustomDVInfo::LoadFromINI(ini, section, pattern);
    // The option rows touch one bit each and dvpaoWidowOrphanControl has no key, so without this
    // reset it would keep its state from before the load.
    Options = 0;
    LoadIniFields(ParaTable(), *this, ini, section, pattern);
}

// A static function, so that TParaInfo can name this class as its parent without having an object.
// The result is built once and returned by reference, which keeps its address valid for derived
// classes.
const platform::TPropClass& TCustomDVParaInfo::Class() {
    static const auto cls = [] {
        platform::TPropClassOf<CP> c("TCustomDVParaInfo", &TCustomDVInfo::Class());
        AddStreamFields(ParaTable(), c);
        return c;
    }();
    return cls;
}

const platform::TPropClass& TCustomDVParaInfo::PropClass() const { return Class(); }

namespace {
const char* AlignCSS(TDVAlignment a) {
    switch (a) {
        case TDVAlignment::dvaRight: return "right";
        case TDVAlignment::dvaCenter: return "center";
        case TDVAlignment::dvaJustify: return "justify";
        default: return "left";
    }
}
// "inherit" is reached when a base style sets a direction and this one leaves it unspecified;
// without a base, CSSText writes no direction for that case.
const char* BiDiCSS(TDVBiDiMode m) {
    switch (m) {
        case TDVBiDiMode::dvbdLeftToRight: return "ltr";
        case TDVBiDiMode::dvbdRightToLeft: return "rtl";
        default: return "inherit";
    }
}
bool BorderShown(const TDVBorder& b) { return b.Style != TDVBorderStyle::dvbNone && b.Color != platform::clNone; }

// A percentage as a factor with two decimals, one sign: 150 "1.50", -50 "-0.50".
std::string PercentFactor(int32_t v) {
    // The sign is taken off before the division, because -50 / 100 is 0 and would lose it.
    // Widening to 64 bits comes first, since the lowest int32_t has no positive counterpart.
    int64_t a = v < 0 ? -static_cast<int64_t>(v) : v;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%s%lld.%02lld", v < 0 ? "-" : "", static_cast<long long>(a / 100),
                  static_cast<long long>(a % 100));
    return buf;
}

TRect Padding(const TCustomDVParaInfo& p) {
    TRect r;
    if (BorderShown(p.Border)) p.Border.BorderOffsets.AssignToRect(r);
    return r;
}
}  // namespace

// Writes CSS declarations for this style, each with a leading space so that they can be joined on
// one line. With a base, the parts that match it are mostly left out; without one, a full set is
// written apart from neutral values. ignoreDefaults drops left alignment alone, and only when
// there is no base. Padding is worked out after border and background, and margins after padding,
// as each needs the result before it.
std::string TCustomDVParaInfo::CSSText(const TCustomDVParaInfo* base, bool ignoreLeftIndents, bool ignoreDefaults,
                                       bool multiline) const {
    std::string out;
    auto decl = [&](const std::string& d) {
        out += d;
        if (multiline) out += "\r\n";
    };
    auto px = [](int64_t v) { return std::to_string(v) + "px"; };
    if (base ? base->Alignment != Alignment : !(ignoreDefaults && Alignment == TDVAlignment::dvaLeft))
        decl(std::string(" text-align: ") + AlignCSS(Alignment) + ";");
    if (base ? base->BiDiMode != BiDiMode : BiDiMode != TDVBiDiMode::dvbdUnspecified)
        decl(std::string(" direction: ") + BiDiCSS(BiDiMode) + ";");
    if (!ignoreLeftIndents && !(base && base->FirstIndent == FirstIndent))
        decl(" text-indent: " + px(FirstIndent) + ";");
    switch (LineSpacingType) {
        case TDVLineSpacingType::dvlsLineHeightAtLeast:
        case TDVLineSpacingType::dvlsLineHeightExact:
            if (!(base && base->LineSpacingType == LineSpacingType && base->LineSpacing == LineSpacing))
                decl(" line-height: " + px(LineSpacing) + ";");
            break;
        case TDVLineSpacingType::dvlsPercent:
            if (base ? (base->LineSpacingType != LineSpacingType || base->LineSpacing != LineSpacing) : LineSpacing != 100)
                decl(" line-height: " + PercentFactor(LineSpacing) + ";");
            break;
        case TDVLineSpacingType::dvlsSpaceBetween: break;
    }
    // A set option is written even if the base has it as well. The off value appears only to undo
    // an option of the base, so a plain style without a base gets neither.
    auto option = [&](uint8_t bit, const char* on, const char* off) {
        if (Options & bit) decl(on);
        else if (base && (base->Options & bit)) decl(off);
    };
    option(dvpaoNoWrap, " white-space: nowrap;", " white-space: normal;");
    option(dvpaoKeepLinesTogether, " page-break-inside: avoid;", " page-break-inside: auto;");
    option(dvpaoKeepWithNext, " page-break-after: avoid;", " page-break-after: auto;");
    TRect p;
    if (!BorderShown(Border)) {
        if (base && BorderShown(base->Border)) decl(" border: none;");
    } else {
        decl(" border-color: " + ColorToHtmlCode(Border.Color, false) + ";");
        // CSS has no triple or thick-and-thin style, so all borders but the single one become
        // "double" with their full width. A triple border with Width 1 and InternalWidth 1 is
        // written as double, 5px.
        decl(std::string(" border-style: ") +
             (Border.Style == TDVBorderStyle::dvbSingle ? "solid" : "double") + ";");
        decl(" border-width: " + px(Border.GetTotalWidth()) + ";");
        // Hidden sides must follow the general border declarations. In CSS the later declaration
        // wins, so in the reverse order border-style and border-width would bring the hidden sides
        // back.
        if (!Border.VisibleBorders.Top) decl(" border-top: none;");
        if (!Border.VisibleBorders.Right) decl(" border-right: none;");
        if (!Border.VisibleBorders.Bottom) decl(" border-bottom: none;");
        if (!Border.VisibleBorders.Left) decl(" border-left: none;");
        Border.BorderOffsets.AssignToRect(p);
    }
    TRect q = base ? Padding(*base) : TRect();
    if (base ? base->Background.Color != Background.Color : Background.Color != platform::clNone)
        decl(" background: " + ColorToCSSColor(Background.Color) + ";");
    // Border and background offsets share the one CSS padding, and the larger wins on each side: 5
    // from the border and 8 from the background give 8. Without a background colour its offsets
    // play no part.
    if (Background.Color != platform::clNone) Background.BorderOffsets.AssignToRectIfGreater(p);
    if (!base || !(p == q))
        decl(" padding: " + px(p.Top) + " " + px(p.Right) + " " + px(p.Bottom) + " " + px(p.Left) + ";");
    // Margins are held in 64 bits because subtracting padding from an extreme 32-bit indent could
    // overflow.
    struct Margins {
        int64_t Left, Top, Right, Bottom;
        bool operator==(const Margins&) const = default;
    };
    // An indent is measured to the text, whereas a CSS margin ends where the padding begins, so
    // the padding is taken off. LeftIndent 20 with left padding 5 gives a left margin of 15, and
    // an indent of 0 gives -5.
    auto margins = [](const TCustomDVParaInfo& s, const TRect& pad) {
        return Margins{int64_t{s.LeftIndent} - pad.Left, int64_t{s.SpaceBefore} - pad.Top,
                       int64_t{s.RightIndent} - pad.Right, int64_t{s.SpaceAfter} - pad.Bottom};
    };
    Margins m = margins(*this, p);
    if (!(base && margins(*base, q) == m)) {
        // The short form of margin would set the left side too, so the other three are written
        // singly when left indents are to be left alone.
        if (ignoreLeftIndents) {
            decl(" margin-top: " + px(m.Top) + ";");
            decl(" margin-right: " + px(m.Right) + ";");
            decl(" margin-bottom: " + px(m.Bottom) + ";");
        } else {
            decl(" margin: " + px(m.Top) + " " + px(m.Right) + " " + px(m.Bottom) + " " + px(m.Left) + ";");
        }
    }
    return out;
}

void TCustomDVParaInfo::SaveCSS(TStream& stream, const TCustomDVParaInfo* base, bool ignoreLeftIndents,
                                bool ignoreDefaults, bool multiline) const {
    stream.WriteString(CSSText(base, ignoreLeftIndents, ignoreDefaults, multiline));
}

// ---------------------------------------------------------------------------
// TParaInfo.

TParaInfo::TParaInfo(TCustomDVInfos* collection) : TCustomDVParaInfo(collection) {}

std::unique_ptr<TCustomDVInfo> TParaInfo::CreateSame() const { return std::make_unique<TParaInfo>(); }

void TParaInfo::Assign(const TCustomDVInfo& source) {
    if (auto* s = dynamic_cast<const TParaInfo*>(&source)) AssignFields(ParaInfoTable(), *this, *s);
    TCustomDVParaInfo::Assign(source);
}

// ignoreReferences leaves out the ffRef rows, NextParaNo and DefStyleNo. The base comparison goes
// first and settles most differences without looking at the second table.
bool TParaInfo::IsEqual(const TCustomDVInfo& value, bool ignoreReferences, bool ignoreId) const {
    auto* v = dynamic_cast<const TParaInfo*>(&value);
    return v && TCustomDVParaInfo::IsEqual(value, ignoreReferences, ignoreId) &&
           EqualFields(ParaInfoTable(), *this, *v, false, ignoreReferences);
}

bool TParaInfo::IsEqualInProperties(const TParaInfo& value, TDVParaInfoProperties ignore) const {
    return TCustomDVParaInfo::IsEqualInProperties(value, ignore) && EqualInProps(ParaInfoTable(), *this, value, ignore);
}

// Compares with a style from another list, whose NextParaNo counts in that list. mapping turns
// that number into one of this list: if value has 2 and mapping[2] is 5, this style must have 5. A
// reference that is negative or beyond the mapping cannot be translated and does not count as a
// difference. The static_cast relies on IsEqual having checked the type.
bool TParaInfo::IsEqualWithMapping(const TCustomDVInfo& value, const TDVIntegerList& mapping) const {
    if (!IsEqual(value, true)) return false;
    int32_t next = static_cast<const TParaInfo&>(value).NextParaNo;
    if (next < 0 || next >= mapping.Count()) return true;
    return mapping[next] == NextParaNo;
}

// The source may be a plain TCustomDVParaInfo, in which case the shared properties are copied and
// NextParaNo and DefStyleNo stay as they are.
void TParaInfo::AssignValidProperties(const TCustomDVParaInfo& source, TDVParaInfoProperties props) {
    TCustomDVParaInfo::AssignValidProperties(source, props);
    if (auto* s = dynamic_cast<const TParaInfo*>(&source)) AssignValid(ParaInfoTable(), *this, *s, props);
}

void TParaInfo::SaveToINI(TDVIniFile& ini, const std::string& section, const std::string& pattern) const {
    TCustomDVParaInfo::SaveToINI(ini, section, pattern);
    SaveIniFields(ParaInfoTable(), *this, ini, section, pattern);
}

void TParaInfo::LoadFromINI(const TDVIniFile& ini, const std::string& section, const std::string& pattern) {
    TCustomDVParaInfo::LoadFromINI(ini, section, pattern);
    LoadIniFields(ParaInfoTable(), *this, ini, section, pattern);
}

const platform::TPropClass& TParaInfo::Class() {
    static const auto cls = [] {
        platform::TPropClassOf<PI> c("TParaInfo", &TCustomDVParaInfo::Class());
        AddStreamFields(ParaInfoTable(), c);
        return c;
    }();
    return cls;
}

const platform::TPropClass& TParaInfo::PropClass() const { return Class(); }

// ---------------------------------------------------------------------------
// TParaInfos.

TParaInfos::TParaInfos(TDVStyle* owner)
    : TCustomDVInfos(
          owner, &TDVStyle::GetParaStyleClass, [] { return std::unique_ptr<TCustomDVInfo>(new TParaInfo()); },
          [](const TCustomDVInfo& item) { return dynamic_cast<const TParaInfo*>(&item) != nullptr; }) {}
TParaInfos::~TParaInfos() = default;

// Never fails on a bad index: it returns one spare style, built on first need and reused after
// that. The spare starts as a copy of the first style, if there is one, with indents and a border
// set so that it stands out on screen. It is not part of the list, and changes made to it stay for
// later bad indexes.
TParaInfo& TParaInfos::Items(int index) {
    if (index >= 0 && index < Count()) return static_cast<TParaInfo&>(Item(index));
    if (!invalid_) {
        std::unique_ptr<TCustomDVInfo> made = MakeItem();
        invalid_.reset(static_cast<TParaInfo*>(made.release()));
        if (Count() > 0) invalid_->Assign(Item(0));
        invalid_->SpaceBefore = invalid_->SpaceAfter = invalid_->LeftIndent = invalid_->RightIndent = 1;
        invalid_->Border.Color = 255;
        invalid_->Border.Style = TDVBorderStyle::dvbSingle;
        invalid_->Border.Width = 2;
        invalid_->Border.BorderOffsets.SetAll(1);
    }
    return *invalid_;
}

TParaInfo& TParaInfos::Add() { return static_cast<TParaInfo&>(AddItem()); }

// props names the properties that matter, while the comparison wants those to ignore, hence the
// complement. paraNo is tried first, so a paragraph keeps its present style when that one fits;
// otherwise the lowest matching index is returned, or -1. A paraNo outside the list simply skips
// the first step.
int TParaInfos::FindEqualStyle(int paraNo, const TParaInfo& sample, TDVParaInfoProperties props) const {
    TDVParaInfoProperties ignore = kDVAllParaInfoProperties & ~props;
    if (paraNo >= 0 && paraNo < Count() &&
        sample.IsEqualInProperties(static_cast<const TParaInfo&>(Item(paraNo)), ignore))
        return paraNo;
    for (int i = 0; i < Count(); ++i)
        if (i != paraNo && sample.IsEqualInProperties(static_cast<const TParaInfo&>(Item(i)), ignore)) return i;
    return -1;
}

// Names are added in index order after clearing, so a position in the list is also the style
// number.
void TParaInfos::AssignTo(platform::TStringList& list) const {
    list.Clear();
    for (int i = 0; i < Count(); ++i) list.Add(Item(i).StyleName());
}

// Translates the references of a style that came from another list. With a mapping of {4, 7}, a
// NextParaNo of 1 becomes 7, 2 lies past the end and becomes -1, and a negative value is kept.
// DefStyleNo refers to text styles and so needs textMapping; when that is null it stays unchanged.
void TParaInfos::RemapAppended(TCustomDVInfo& style, const TDVIntegerList& mapping,
                               const TDVIntegerList* textMapping) const {
    TCustomDVInfos::RemapAppended(style, mapping, textMapping);
    auto& p = static_cast<TParaInfo&>(style);
    auto map = [](int32_t ref, const TDVIntegerList& m) { return ref < 0 ? ref : (ref < m.Count() ? m[ref] : -1); };
    p.NextParaNo = map(p.NextParaNo, mapping);
    if (textMapping) p.DefStyleNo = map(p.DefStyleNo, *textMapping);
}

}  // namespace richtext
