#include "workbench/UInforme.h"

#include <cstring>

#include "platform/rtl/UserHooks.h"
#include "workbench/UPuntuaciones.h"
#include "workbench/UTodo.h"

namespace quorva {

namespace {

std::string PadLeft(std::string s, size_t width) {
    if (s.size() < width) s.insert(0, width - s.size(), ' ');
    return s;
}

// Overwrites the field at p with value, which has the field's width.
void Overwrite(std::string& text, size_t p, const std::string& value) { text.replace(p, value.size(), value); }

}  // namespace

void TReportMessages::Message(const std::string& utf8) {
    ++count_;
    if (count_ <= kShown) platform::ShowMessage(utf8);
}

void TReportMessages::Finish() const {
    if (count_ > kShown)
        platform::ShowMessage("Hay " + std::to_string(count_ - kShown) + " mensajes más del informe que no se muestran");
}

std::string FigureText(double value, const platform::TFormatSettings& fs) { return platform::FormatFixed(value, 2, fs); }

std::string ShareText(int64_t answers, int64_t n) {
    const std::string share = n > 0 ? std::to_string(answers * 100 / n) : std::string("  0");
    return PadLeft(share, 3) + " %";
}

namespace {

// PutField from a search start: nothing written ever holds a '#', so the
// first field left can only lie at or after the last one filled.
void PutFieldFrom(std::string& text, size_t& from, const std::string& value, int factor,
                  TReportMessages& messages) {
    const size_t p = text.find(kFigureField, from);
    if (p == std::string::npos) {
        from = text.size();
        messages.Message("CUST2. Error en factor " + std::to_string(factor) + " con " + value);
        return;
    }
    from = p;
    const size_t width = std::strlen(kFigureField);
    if (value.size() > width) {
        // The whole value goes in: a count of millions must not lose digits.
        messages.Message("Error en longitud de " + value);
        text.replace(p, width, value);
        return;
    }
    Overwrite(text, p, PadLeft(value, width));
}

// Writes the share into the first `field` at or after from; false when
// there is none left.
bool PutShareFrom(std::string& text, size_t& from, const char* field, const std::string& share) {
    const size_t p = text.find(field, from);
    if (p == std::string::npos) {
        from = text.size();
        return false;
    }
    from = p;
    Overwrite(text, p, share);
    return true;
}

}  // namespace

void PutField(std::string& text, const std::string& value, int factor, TReportMessages& messages) {
    size_t from = 0;
    PutFieldFrom(text, from, value, factor, messages);
}

void FillReportTemplate(std::string& text, const TEstudio& study, int32_t n, const platform::TFormatSettings& fs,
                        TReportMessages& messages) {
    size_t from = 0;
    for (int f = 1; f <= kFactorCount; ++f) {
        PutFieldFrom(text, from, Factor(f).rangeText, f, messages);
        PutFieldFrom(text, from, FigureText(study.Mean(f), fs), f, messages);
        PutFieldFrom(text, from, FigureText(study.StdDev(f), fs), f, messages);
        PutFieldFrom(text, from, FigureText(study.Median(f), fs), f, messages);
        for (int b = 1; b <= kBandCount; ++b)
            PutFieldFrom(text, from, std::to_string(study.BandCount(f, b)), f, messages);
    }

    from = 0;
    for (int f = 1; f <= kFactorCount; ++f) {
        const TFactor& factor = Factor(f);
        for (int k = 1; k <= factor.ItemCount(); ++k) {
            const int item = factor.Item(k);
            for (int o = 1; o <= ItemOptionCount(item); ++o)
                if (!PutShareFrom(text, from, kShareField, ShareText(study.AnswerCount(item, o), n)))
                    messages.Message("Error en sustitución " + std::to_string(o) + " del item " + std::to_string(k) +
                                     " del factor " + std::to_string(f));
        }
    }

    from = 0;
    for (size_t e = 0; e < kItemsWithoutFactor.size(); ++e) {
        const int item = kItemsWithoutFactor[e];
        for (int o = 1; o <= ItemOptionCount(item); ++o)
            // The template is the user's to replace: report and go on.
            if (!PutShareFrom(text, from, kExtraField, ShareText(study.AnswerCount(item, o), n)))
                messages.Message("Error en factor " + std::to_string(e + 1) + "," + std::to_string(o));
    }
}

}  // namespace quorva
