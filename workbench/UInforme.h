// The report's template: an RTF file whose fixed-width fields are overwritten
// with the figures of the current sample before the text is read as RTF.
// Everything here works on plain text and the study, without a window.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/rtl/SysUtils.h"
#include "workbench/UEstudio.h"

namespace quorva {

// The three kinds of fields, found by searching the raw template text.
inline constexpr const char* kFigureField = "######";  // factor figures, six characters
inline constexpr const char* kShareField = "#####";    // option shares of the factors' items
inline constexpr const char* kExtraField = "####E";    // option shares of the items outside the factors

// A template larger than this is no report's and is not read.
inline constexpr size_t kMaxTemplateBytes = size_t{16} << 20;

// Shows the first messages of one report and counts the rest, so that a
// template without fields does not open hundreds of boxes; Finish says how
// many were not shown.
class TReportMessages {
public:
    static constexpr int kShown = 20;

    void Message(const std::string& utf8);
    void Finish() const;
    int64_t Count() const { return count_; }

private:
    int64_t count_ = 0;
};

// A mean, deviation or median: fixed point, two decimals, the settings'
// decimal separator ("12,50").
std::string FigureText(double value, const platform::TFormatSettings& fs);

// The share of the sample that chose an option, as written into a "#####" or
// "####E" field: answers x 100 div n, right-aligned in three characters, then
// " %"; "  0 %" for an empty sample.
std::string ShareText(int64_t answers, int64_t n);

// Writes value into the first "######" field of text: right-aligned in six
// characters; a longer value is written whole after "Error en longitud de "
// (the text grows by the difference). Without a field: "CUST2. Error en
// factor <factor> con <value>" and nothing is written.
void PutField(std::string& text, const std::string& value, int factor, TReportMessages& messages);

// The three passes over the template: per factor its range text, mean,
// deviation, median and four band counts; per factor, item and option its
// share; per item outside the factors and option its share. n is the sample
// size. A missing field is reported and its value dropped; surplus fields stay.
void FillReportTemplate(std::string& text, const TEstudio& study, int32_t n, const platform::TFormatSettings& fs,
                        TReportMessages& messages);

}  // namespace quorva
