/*
 * Checks a document parameter object through its three written forms: name=value lines, RTF page
 * keywords and a binary property stream. The usual path is to set public fields, turn them into
 * text with Lines and compare, so that this text also serves as the equality test between two
 * objects. ReadLine goes the other way, one line at a time, and returns whether it used the line.
 * Two tests change state that the whole process shares, the C locale and the pixels-per-inch
 * override, and put it back before they end.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <climits>
#include <string>

#include "platform/rtl/Classes.h"
#include "platform/rtl/PropStream.h"
#include "platform/rtl/SysUtils.h"
#include "richtext/model/DVDocParams.h"
#include "richtext/model/DVFuncs.h"

using namespace richtext;

namespace {
// Values at their defaults are left out, so an empty string means an object still at its defaults.
std::string Lines(const TDVDocParameters& p) {
    platform::TMemoryStream m;
    p.SaveToLines(m);
    return m.AsString();
}
}  // namespace

TEST(DocParameters, FreshObjectIsAtItsDefaults) {
    TDVDocParameters p;
    EXPECT_TRUE(p.HasDefaultValues());
    EXPECT_EQ(p.GetNonDefaultCount(), 0);
    EXPECT_EQ(Lines(p), "");
    platform::TMemoryStream m;
    p.WriteRTF(m);
    // The RTF form writes the page size and margins even at their defaults, unlike the line form.
    // The defaults count in inches: 8.2677165354 * 1440 = 11905.5 twips, rounded to 11906.
    EXPECT_EQ(m.AsString(),
              "\\paperw11906\\paperh16838\\margl1800\\margr1800\\margt1440\\margb1440\\viewscale100\\viewzk0\r\n");
}

TEST(DocParameters, UnitsAloneIsOneLineAndConvertsNothing) {
    TDVDocParameters p;
    p.Units = TDVUnits::dvuCentimeters;
    EXPECT_EQ(Lines(p), "Units=1\r\n");
    EXPECT_EQ(p.GetNonDefaultCount(), 1);
    EXPECT_FALSE(p.HasDefaultValues());
    // Setting Units only changes how the numbers are read. The width keeps its value, now meaning
    // centimetres, so a caller who wants the same paper size must convert the fields.
    EXPECT_EQ(p.PageWidth, 8.2677165354);
}

TEST(DocParameters, LinesInTheirOrderHeightBeforeWidth) {
    TDVDocParameters p;
    // The fields are set in exactly the reverse of the expected line order, so the output order
    // must come from the writer and not from the assignments.
    p.MirrorMargins = true;
    p.ZoomMode = TDVZoomMode::dvzmPageWidth;
    p.ZoomPercent = 75;
    p.FooterY = 0.25;
    p.HeaderY = 0.75;
    p.BottomMargin = 2;
    p.TopMargin = 1.5;
    p.RightMargin = 0.1;
    p.LeftMargin = 1e-7;
    p.PageWidth = 8.5;
    p.PageHeight = 11;
    p.Orientation = TPrinterOrientation::poLandscape;
    p.Units = TDVUnits::dvuPoints;
    const char* expected =
        "Units=5\r\nOrientation=1\r\nPageHeight=11\r\nPageWidth=8.5\r\nLeftMargin=1e-07\r\nRightMargin=0.1\r\n"
        "TopMargin=1.5\r\nBottomMargin=2\r\nHeaderY=0.75\r\nFooterY=0.25\r\nZoomPercent=75\r\nZoomMode=1\r\n"
        "MirrorMargins=1\r\n";
    EXPECT_EQ(Lines(p), expected);
    EXPECT_EQ(p.GetNonDefaultCount(), 13);

    // Every line reads back to the same object.
    TDVDocParameters q;
    for (const std::string& line : platform::SplitLines(Lines(p))) EXPECT_TRUE(q.ReadLine(line)) << line;
    EXPECT_EQ(Lines(q), expected);
    EXPECT_EQ(q.RTFText(), p.RTFText());
}

TEST(DocParameters, ShortestFloatTextReadsBackExactly) {
    // The first value lies just 1e-12 from the default width. A comparison with a tolerance would
    // drop its line, and q would read back the plain default.
    for (double v : {8.2677165354 + 1e-12, 1.0 / 3, 123456789.125, -0.5, 2.5e-300}) {
        TDVDocParameters p, q;
        p.PageWidth = v;
        for (const std::string& line : platform::SplitLines(Lines(p))) q.ReadLine(line);
        EXPECT_EQ(q.PageWidth, v) << Lines(p);
    }
}

TEST(DocParameters, ReadLineIgnoresWhatItCannotUse) {
    struct Case {
        const char* line;
        bool accepted;
    };
    // A refused line must leave the object as it was. 99999999999 does not fit a 32-bit int, and
    // 1e999 overflows a double, so both are refused rather than clamped.
    const Case cases[] = {
        {"Units=2", true},
        {"Units=6", false},          // no such unit
        {"Units=-1", false},
        {"Units=two", false},
        {"Orientation=2", false},
        {"ZoomMode=3", false},
        {"ZoomMode=0", true},
        {"ZoomPercent=x", false},
        {"ZoomPercent=99999999999", false},
        {"PageWidth=nan", false},
        {"PageWidth=inf", false},
        {"PageWidth=-INF", false},
        {"PageWidth=1e999", false},
        {"PageWidth=", false},
        {"PageWidth=8.5x", false},
        {"pagewidth=8.5", false},    // keys are case-sensitive
        {"PageWidth 8.5", false},
        {"Nothing=1", false},
        {"=1", false},
        {"TopMargin= 2.5 ", true},
        {"MirrorMargins=0", true},
    };
    for (const Case& c : cases) {
        TDVDocParameters p;
        std::string before = Lines(p);
        EXPECT_EQ(p.ReadLine(c.line), c.accepted) << c.line;
        if (!c.accepted) {
            EXPECT_EQ(Lines(p), before) << c.line;
        }
    }
    TDVDocParameters p;
    p.ReadLine("MirrorMargins=yes");
    EXPECT_TRUE(p.MirrorMargins) << "any value but 0 sets it";
    p.ReadLine("TopMargin= 2.5 ");
    EXPECT_EQ(p.TopMargin, 2.5);
}

TEST(DocParameters, DecimalPointWhateverTheLocale) {
    const char* old = std::setlocale(LC_ALL, nullptr);
    // Copied at once, because the next setlocale call may overwrite the storage that the returned
    // pointer refers to.
    std::string saved = old ? old : "C";
    // The second name is tried only when the first fails. With neither, the checks still run but
    // under the unchanged locale, which the log line reports.
    bool comma = std::setlocale(LC_ALL, "de_DE.UTF-8") || std::setlocale(LC_ALL, "es_ES.UTF-8");
    TDVDocParameters p;
    EXPECT_TRUE(p.ReadLine("PageWidth=8.5"));
    EXPECT_EQ(p.PageWidth, 8.5);
    EXPECT_EQ(Lines(p), "PageWidth=8.5\r\n");
    std::setlocale(LC_ALL, saved.c_str());
    if (!comma) GTEST_LOG_(INFO) << "no locale with a decimal comma installed";
}

TEST(DocParameters, TwipsConversions) {
    struct Case {
        TDVUnits units;
        double value;
        int32_t twips;
    };
    const Case cases[] = {
        {TDVUnits::dvuInches, 1.0, 1440},
        {TDVUnits::dvuMillimeters, 25.4, 1440},
        {TDVUnits::dvuCentimeters, 2.54, 1440},
        {TDVUnits::dvuPicas, 1.0, 240},
        {TDVUnits::dvuPoints, 1.0, 20},
        {TDVUnits::dvuPoints, 0.025, 0},   // 0.5 twips: the half goes to the even neighbour
        {TDVUnits::dvuPoints, 0.075, 2},   // 1.5 twips
        {TDVUnits::dvuPixels, 96, 1440},
        {TDVUnits::dvuInches, 1e12, INT32_MAX},   // clamped
        {TDVUnits::dvuInches, -1e12, INT32_MIN},
        {TDVUnits::dvuInches, 8.2677165354, 11906},
    };
    for (const Case& c : cases) {
        TDVDocParameters p;
        p.Units = c.units;
        EXPECT_EQ(p.UnitsToTwips(c.value), c.twips) << static_cast<int>(c.units) << " " << c.value;
    }
    TDVDocParameters p;
    p.Units = TDVUnits::dvuMillimeters;
    EXPECT_DOUBLE_EQ(p.TwipsToUnits(1440), 25.4);

    // At 120 pixels per inch, 120 pixels are one inch; at 96 they would give 1800 twips. An
    // override of 0 switches back to the normal value.
    DVScreenPixelsPerInchOverride = 120;
    p.Units = TDVUnits::dvuPixels;
    EXPECT_EQ(p.UnitsToTwips(120), 1440);
    DVScreenPixelsPerInchOverride = 0;
}

TEST(DocParameters, RTFKeywords) {
    TDVDocParameters p;
    p.Orientation = TPrinterOrientation::poLandscape;
    p.HeaderY = 0.25;
    p.ZoomMode = TDVZoomMode::dvzmFullPage;
    p.MirrorMargins = true;
    // Landscape adds its keyword but does not swap width and height. The header distance appears
    // as 0.25 * 1440 = 360, while the footer, still at its default, has no keyword.
    EXPECT_EQ(p.RTFText(),
              "\\landscape\\paperw11906\\paperh16838\\margl1800\\margr1800\\margt1440\\margb1440\\headery360"
              "\\viewscale100\\viewzk1\\margmirror\r\n");
    p.HeaderY = 0.5;
    p.FooterY = 1;
    p.ZoomMode = TDVZoomMode::dvzmPageWidth;
    EXPECT_NE(p.RTFText().find("\\margb1440\\footery1440\\viewscale100\\viewzk2"), std::string::npos);
}

TEST(DocParameters, PropertyStreamKeepsOnlyNonDefaults) {
    TDVDocParameters d;
    platform::TMemoryStream empty;
    platform::WritePropStream(empty, d);
    EXPECT_EQ(empty.Size(), 5) << "signature and end marker";

    TDVDocParameters p;
    p.Units = TDVUnits::dvuMillimeters;
    p.PageWidth = 210;
    p.PageHeight = 297;
    p.ZoomPercent = 150;
    p.ZoomMode = TDVZoomMode::dvzmFullPage;
    p.Orientation = TPrinterOrientation::poLandscape;
    p.MirrorMargins = true;
    p.FooterY = 12.5;
    platform::TMemoryStream m;
    platform::WritePropStream(m, p);
    std::string bytes = m.AsString();
    EXPECT_NE(bytes.find("dvuMillimeters"), std::string::npos) << "enumerations by name";
    EXPECT_EQ(bytes.find("LeftMargin"), std::string::npos);

    TDVDocParameters q;
    m.SetPosition(0);
    std::string error;
    ASSERT_TRUE(platform::ReadPropStream(m, q, &error)) << error;
    EXPECT_EQ(Lines(q), Lines(p));
    // r starts as a copy, so Reset has values to clear, and Assign must then bring them back from
    // q.
    TDVDocParameters r = q;
    r.Reset();
    EXPECT_TRUE(r.HasDefaultValues());
    r.Assign(q);
    EXPECT_EQ(Lines(r), Lines(p));
}
