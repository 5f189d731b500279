// Page set-up that travels with a document: page size, orientation, margins,
// header and footer distances, zoom and mirrored margins, in a chosen unit.
// Saved by property streaming, as key=value lines and as RTF page keywords.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/rtl/Classes.h"
#include "platform/rtl/PropStream.h"

namespace richtext {

enum class TDVUnits { dvuInches, dvuCentimeters, dvuMillimeters, dvuPicas, dvuPixels, dvuPoints };
enum class TDVZoomMode { dvzmFullPage, dvzmPageWidth, dvzmCustom };
// The printer's page orientation.
enum class TPrinterOrientation { poPortrait, poLandscape };

// Length units per inch; pixels follow the screen resolution (or its override).
double UnitsPerInch(TDVUnits units);

class TDVDocParameters : public platform::TPropObject {
public:
    // Defaults: A4 in inches, whatever Units holds.
    static constexpr double kDefPageWidth = 8.2677165354;
    static constexpr double kDefPageHeight = 11.692913386;
    static constexpr double kDefLeftMargin = 1.25;
    static constexpr double kDefRightMargin = 1.25;
    static constexpr double kDefTopMargin = 1.0;
    static constexpr double kDefBottomMargin = 1.0;
    static constexpr double kDefHeaderY = 0.5;
    static constexpr double kDefFooterY = 0.5;
    static constexpr int kDefZoomPercent = 100;

    TDVDocParameters() { Reset(); }

    double PageWidth = kDefPageWidth;
    double PageHeight = kDefPageHeight;
    TDVUnits Units = TDVUnits::dvuInches;
    TPrinterOrientation Orientation = TPrinterOrientation::poPortrait;
    double LeftMargin = kDefLeftMargin;
    double RightMargin = kDefRightMargin;
    double TopMargin = kDefTopMargin;
    double BottomMargin = kDefBottomMargin;
    double HeaderY = kDefHeaderY;
    double FooterY = kDefFooterY;
    int32_t ZoomPercent = kDefZoomPercent;
    TDVZoomMode ZoomMode = TDVZoomMode::dvzmCustom;
    bool MirrorMargins = false;

    void Reset();
    void Assign(const TDVDocParameters& source) { *this = source; }
    bool HasDefaultValues() const;
    // Properties not at their default; the number of lines SaveToLines writes.
    int GetNonDefaultCount() const;
    // One "key=value" line (CR LF) per property not at its default.
    void SaveToLines(platform::TStream& stream) const;
    std::string SaveToLinesText() const;
    // Applies one "key=value" line. A line without "=", with an unknown key or
    // with a value that is not a number in range (NaN and infinities
    // included) changes nothing; answers whether a property was set.
    bool ReadLine(std::string_view line);

    // round(value x 1440 / units per inch), clamped to 32 bits.
    int32_t UnitsToTwips(double value) const;
    double TwipsToUnits(int32_t twips) const;
    // The RTF page keywords, ended by CR LF.
    void WriteRTF(platform::TStream& stream) const;
    std::string RTFText() const;

    // Property streaming.
    const platform::TPropClass& PropClass() const override;
    static const platform::TPropClass& Class();

    // A length is stored when it differs from its default by more than 1e-20.
    static bool LengthStored(double value, double def);
};

}  // namespace richtext
