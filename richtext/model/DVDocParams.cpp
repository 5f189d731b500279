/*
 * Converts page layout and view settings to and from key=value lines, writes them as RTF document
 * keywords, and publishes them as a property table. Lengths are plain numbers in whatever unit
 * Units names; UnitsToTwips and TwipsToUnits use UnitsPerInch to convert to and from twips, 1440
 * to the inch. The line writer leaves out values that equal their defaults, so a reader must start
 * from an object that has been Reset. ReadLine takes one line at a time, and a refused line
 * changes nothing.
 */
#include "richtext/model/DVDocParams.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <optional>

#include "platform/rtl/SysUtils.h"
#include "richtext/model/DVFuncs.h"

namespace richtext {

namespace {

// The position of a key is its case number in ReadLine's switch, so both must change together. The
// search there starts at 1, which leaves 0 to mean not found.
const char* const kKeys[] = {"",          "Units",       "Orientation", "ZoomPercent", "ZoomMode",
                             "PageWidth", "PageHeight",  "LeftMargin",  "RightMargin", "TopMargin",
                             "BottomMargin", "HeaderY",  "FooterY",     "MirrorMargins"};

// Shortest text that reads back to the same value, "." as separator.
std::string FloatText(double v) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

std::optional<double> ParseFloat(std::string_view text) {
    std::string s(Trim(text));
    // A decimal comma is accepted, so "2,5" reads as 2.5. Thousands separators are not: "1,234.5"
    // turns into "1.234.5", where parsing stops early and the end test below refuses it.
    for (char& c : s)
        if (c == ',') c = '.';
    // from_chars takes no leading plus sign, so one is cut off here; an empty text or a lone plus
    // is refused.
    if (s.empty() || s.front() == '+') {
        if (s.size() < 2) return std::nullopt;
        s.erase(0, 1);
    }
    double v = 0;
    auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    // The whole text must be consumed, which refuses "2.5in". from_chars also understands "inf"
    // and "nan", which the finite test keeps out.
    if (r.ec != std::errc() || r.ptr != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

std::optional<int32_t> ParseInt(std::string_view text) {
    return platform::TryStrToInt(std::string(Trim(text)));
}

}  // namespace

double UnitsPerInch(TDVUnits units) {
    switch (units) {
        case TDVUnits::dvuInches: return 1.0;
        case TDVUnits::dvuCentimeters: return 2.54;
        case TDVUnits::dvuMillimeters: return 25.4;
        case TDVUnits::dvuPicas: return 6.0;
        case TDVUnits::dvuPixels: return GetScreenPixelsPerInchY();
        case TDVUnits::dvuPoints: return 72.0;
    }
    return 1.0;
}

// The tolerance is so small that near 1.0, where neighbouring doubles lie about 1e-16 apart, it
// acts as an exact comparison. The numbers are compared without regard to Units.
bool TDVDocParameters::LengthStored(double value, double def) { return std::fabs(value - def) > 1e-20; }

void TDVDocParameters::Reset() {
    PageWidth = kDefPageWidth;
    PageHeight = kDefPageHeight;
    Units = TDVUnits::dvuInches;
    Orientation = TPrinterOrientation::poPortrait;
    LeftMargin = kDefLeftMargin;
    RightMargin = kDefRightMargin;
    TopMargin = kDefTopMargin;
    BottomMargin = kDefBottomMargin;
    HeaderY = kDefHeaderY;
    FooterY = kDefFooterY;
    ZoomPercent = kDefZoomPercent;
    ZoomMode = TDVZoomMode::dvzmCustom;
    MirrorMargins = false;
}

bool TDVDocParameters::HasDefaultValues() const { return GetNonDefaultCount() == 0; }

// Makes the same thirteen tests as SaveToLinesText, so the count equals the number of lines that
// method writes. A new setting has to be added to both, and to Reset.
int TDVDocParameters::GetNonDefaultCount() const {
    int n = 0;
    n += Units != TDVUnits::dvuInches;
    n += Orientation != TPrinterOrientation::poPortrait;
    n += LengthStored(PageWidth, kDefPageWidth);
    n += LengthStored(PageHeight, kDefPageHeight);
    n += LengthStored(LeftMargin, kDefLeftMargin);
    n += LengthStored(RightMargin, kDefRightMargin);
    n += LengthStored(TopMargin, kDefTopMargin);
    n += LengthStored(BottomMargin, kDefBottomMargin);
    n += LengthStored(HeaderY, kDefHeaderY);
    n += LengthStored(FooterY, kDefFooterY);
    n += ZoomPercent != kDefZoomPercent;
    n += ZoomMode != TDVZoomMode::dvzmCustom;
    n += MirrorMargins;
    return n;
}

std::string TDVDocParameters::SaveToLinesText() const {
    std::string out;
    auto line = [&out](const char* key, const std::string& value) {
        out += key;
        out += '=';
        out += value;
        out += "\r\n";
    };
    auto length = [&](const char* key, double v, double def) {
        if (LengthStored(v, def)) line(key, FloatText(v));
    };
    // Enumerations are stored as their ordinals, so reordering the enumerators would change the
    // meaning of saved text.
    if (Units != TDVUnits::dvuInches) line("Units", std::to_string(static_cast<int>(Units)));
    if (Orientation != TPrinterOrientation::poPortrait) line("Orientation", std::to_string(static_cast<int>(Orientation)));
    length("PageHeight", PageHeight, kDefPageHeight);
    length("PageWidth", PageWidth, kDefPageWidth);
    length("LeftMargin", LeftMargin, kDefLeftMargin);
    length("RightMargin", RightMargin, kDefRightMargin);
    length("TopMargin", TopMargin, kDefTopMargin);
    length("BottomMargin", BottomMargin, kDefBottomMargin);
    length("HeaderY", HeaderY, kDefHeaderY);
    length("FooterY", FooterY, kDefFooterY);
    if (ZoomPercent != kDefZoomPercent) line("ZoomPercent", std::to_string(ZoomPercent));
    if (ZoomMode != TDVZoomMode::dvzmCustom) line("ZoomMode", std::to_string(static_cast<int>(ZoomMode)));
    if (MirrorMargins) line("MirrorMargins", "1");
    return out;
}

void TDVDocParameters::SaveToLines(platform::TStream& stream) const { stream.WriteString(SaveToLinesText()); }

// Expects one line without its CR LF, since Trim strips just spaces and tabs. It splits at the
// first '=', and the key must match exactly, including case. The answer is true when a value was
// stored, false for an unknown key or unusable value.
bool TDVDocParameters::ReadLine(std::string_view line) {
    size_t eq = line.find('=');
    if (eq == std::string_view::npos) return false;
    std::string_view key = line.substr(0, eq), value = line.substr(eq + 1);
    int index = 0;
    for (int i = 1; i < static_cast<int>(std::size(kKeys)); ++i)
        if (key == kKeys[i]) index = i;
    if (index == 0) return false;

    // Guards the casts below: count must equal the number of enumerators, so with 6 units
    // "Units=5" passes and "Units=6" is refused.
    auto ordinal = [&](int count) -> std::optional<int> {
        auto v = ParseInt(value);
        if (!v || *v < 0 || *v >= count) return std::nullopt;
        return *v;
    };
    auto length = [&](double& field) {
        auto v = ParseFloat(value);
        if (!v) return false;
        field = *v;
        return true;
    };
    switch (index) {
        case 1: {
            auto v = ordinal(6);
            if (!v) return false;
            // Lengths already read are not rescaled, so Units and length lines may come in either
            // order.
            Units = static_cast<TDVUnits>(*v);
            return true;
        }
        case 2: {
            auto v = ordinal(2);
            if (!v) return false;
            Orientation = static_cast<TPrinterOrientation>(*v);
            return true;
        }
        case 3: {
            auto v = ParseInt(value);
            if (!v) return false;
            ZoomPercent = *v;
            return true;
        }
        case 4: {
            auto v = ordinal(3);
            if (!v) return false;
            ZoomMode = static_cast<TDVZoomMode>(*v);
            return true;
        }
        case 5: return length(PageWidth);
        case 6: return length(PageHeight);
        case 7: return length(LeftMargin);
        case 8: return length(RightMargin);
        case 9: return length(TopMargin);
        case 10: return length(BottomMargin);
        case 11: return length(HeaderY);
        case 12: return length(FooterY);
        case 13: MirrorMargins = value != "0"; return true;
    }
    return false;
}

int32_t TDVDocParameters::UnitsToTwips(double value) const {
    double upi = UnitsPerInch(Units);
    // Written as a negated test so that a NaN factor is caught as well as zero and negative ones.
    if (!(upi > 0) || !std::isfinite(value)) return 0;
    double twips = value * 1440.0 / upi;
    constexpr double kMax = std::numeric_limits<int32_t>::max();
    constexpr double kMin = std::numeric_limits<int32_t>::min();
    // Limits are applied before the cast, because converting a double outside the int32_t range is
    // undefined. In an ordinary case, 2.54 centimetres give 2.54 * 1440 / 2.54 = 1440.
    if (twips >= kMax) return std::numeric_limits<int32_t>::max();
    if (twips <= kMin) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(platform::RoundHalfEven(twips));
}

// The inverse, without rounding: 720 twips in centimetres give 2.54 * 720 / 1440 = 1.27.
double TDVDocParameters::TwipsToUnits(int32_t twips) const { return UnitsPerInch(Units) * twips / 1440.0; }

// Unlike the line format, paper size, margins and zoom are written even at their defaults; header
// and footer distances appear just when they differ. A width of 8.5 inches becomes \paperw12240.
std::string TDVDocParameters::RTFText() const {
    std::string out;
    auto kw = [&](const char* word, double v) {
        out += word;
        out += std::to_string(UnitsToTwips(v));
    };
    if (Orientation == TPrinterOrientation::poLandscape) out += "\\landscape";
    kw("\\paperw", PageWidth);
    kw("\\paperh", PageHeight);
    kw("\\margl", LeftMargin);
    kw("\\margr", RightMargin);
    kw("\\margt", TopMargin);
    kw("\\margb", BottomMargin);
    if (LengthStored(HeaderY, kDefHeaderY)) kw("\\headery", HeaderY);
    if (LengthStored(FooterY, kDefFooterY)) kw("\\footery", FooterY);
    out += "\\viewscale" + std::to_string(ZoomPercent);
    switch (ZoomMode) {
        case TDVZoomMode::dvzmFullPage: out += "\\viewzk1"; break;
        case TDVZoomMode::dvzmPageWidth: out += "\\viewzk2"; break;
        case TDVZoomMode::dvzmCustom: out += "\\viewzk0"; break;
    }
    if (MirrorMargins) out += "\\margmirror";
    // The line break also ends the last control word, so text written after it cannot run into the
    // word or its number.
    out += "\r\n";
    return out;
}

void TDVDocParameters::WriteRTF(platform::TStream& stream) const { stream.WriteString(RTFText()); }

// ---------------------------------------------------------------------------
// Published properties, in declaration order.

namespace {

using T = TDVDocParameters;

template <double T::*Field>
void AddLength(platform::TPropClassOf<T>& c, const char* name, double def) {
    // Field is a template argument, so the accessors need no capture. def is captured by value
    // because the predicate must outlive this call.
    c.Float(name, [](const T& o) { return o.*Field; }, [](T& o, double v) { o.*Field = v; })
        .Stored([def](const T& o) { return T::LengthStored(o.*Field, def); });
}

platform::TPropClassOf<T> MakeClass() {
    platform::TPropClassOf<T> c("TDVDocParameters");
    AddLength<&T::PageWidth>(c, "PageWidth", T::kDefPageWidth);
    AddLength<&T::PageHeight>(c, "PageHeight", T::kDefPageHeight);
    c.Enum("Units", {"dvuInches", "dvuCentimeters", "dvuMillimeters", "dvuPicas", "dvuPixels", "dvuPoints"},
           [](const T& o) { return static_cast<int>(o.Units); },
           [](T& o, int64_t v) { o.Units = static_cast<TDVUnits>(v); }, 0);
    c.Enum("Orientation", {"poPortrait", "poLandscape"},
           [](const T& o) { return static_cast<int>(o.Orientation); },
           [](T& o, int64_t v) { o.Orientation = static_cast<TPrinterOrientation>(v); }, 0);
    AddLength<&T::LeftMargin>(c, "LeftMargin", T::kDefLeftMargin);
    AddLength<&T::RightMargin>(c, "RightMargin", T::kDefRightMargin);
    AddLength<&T::TopMargin>(c, "TopMargin", T::kDefTopMargin);
    AddLength<&T::BottomMargin>(c, "BottomMargin", T::kDefBottomMargin);
    AddLength<&T::HeaderY>(c, "HeaderY", T::kDefHeaderY);
    AddLength<&T::FooterY>(c, "FooterY", T::kDefFooterY);
    // The setter receives 64 bits; a value outside the int32_t range is ignored and the old
    // percentage stays.
    c.Integer("ZoomPercent", [](const T& o) { return o.ZoomPercent; },
              [](T& o, int64_t v) {
                  if (v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max())
                      o.ZoomPercent = static_cast<int32_t>(v);
              },
              T::kDefZoomPercent);
    c.Enum("ZoomMode", {"dvzmFullPage", "dvzmPageWidth", "dvzmCustom"},
           [](const T& o) { return static_cast<int>(o.ZoomMode); },
           [](T& o, int64_t v) { o.ZoomMode = static_cast<TDVZoomMode>(v); },
           static_cast<int64_t>(TDVZoomMode::dvzmCustom));
    c.Boolean("MirrorMargins", [](const T& o) { return o.MirrorMargins; },
              [](T& o, int64_t v) { o.MirrorMargins = v != 0; }, false);
    return c;
}

}  // namespace

const platform::TPropClass& TDVDocParameters::Class() {
    // Built on first use and shared by all instances, so the reference stays valid until static
    // objects are destroyed at exit.
    static const platform::TPropClassOf<T> cls = MakeClass();
    return cls;
}

const platform::TPropClass& TDVDocParameters::PropClass() const { return Class(); }

}  // namespace richtext
