/*
 * Holds the fixed factor and band tables, sorts a factor score into a risk band and checks the
 * tables against the item bank. Callers count factors and bands from 1, and the lookups subtract 1
 * to reach the array. The start-up check adds up the largest option score of each listed item and
 * compares the total with the stored maximum. The forms of the check without arguments read the
 * split item bank, so SplitItemBank must have run before them.
 */
#include "workbench/UPuntuaciones.h"

#include <algorithm>

#include "platform/rtl/CodePage.h"
#include "platform/rtl/SysUtils.h"

namespace quorva {

namespace {

// The first number of each item list is its length and must change with the list, since the unused
// tail of the array is zero. For TT, items 1, 2, 5 and 6 give at most 8 + 9 + 10 + 10 = 37, the
// stored maximum.
const TFactorTable kFactors = {{
    {"TT  Tiempo de trabajo", {20, 24, 28, 37}, "  0-37", {4, 1, 2, 5, 6}},
    {"AU  Autonomía", {71, 80, 89, 113}, " 0-113", {12, 3, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17}},
    {"CT  Carga de trabajo", {47, 53, 60, 106}, " 0-106", {11, 57, 58, 59, 61, 64, 65, 66, 60, 62, 63, 4}},
    {"DP  Demandas psicológicas", {58, 66, 75, 112}, "10-112",
     {12, 67, 68, 69, 70, 71, 72, 73, 74, 75, 76, 77, 78}},
    {"VC  Variedad / Contenido", {31, 36, 42, 69}, "  0-69", {7, 79, 80, 81, 82, 83, 84, 85}},
    {"PS  Participación / Supervisión", {26, 30, 36, 87}, "  4-87",
     {11, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28}},
    {"ITC Interés por el trabajador / Compensación", {50, 54, 60, 73}, "  0-73",
     {8, 29, 30, 31, 32, 86, 87, 88, 89}},
    {"DR  Desempeño de rol", {36, 44, 53, 109}, " 1-109", {11, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43}},
    {"RAS Relaciones y apoyo social", {26, 31, 39, 97}, "  0-97", {10, 44, 45, 46, 47, 48, 49, 50, 51, 52, 54}},
}};

const std::array<TBand, kBandCount> kBands = {{
    {"Situación Adecuada", 0x00A000},
    {"Riesgo moderado", 0xFFFF00},
    {"Riesgo elevado", 0xFF8000},
    {"Riesgo muy elevado", 0xFF0000},
}};

}  // namespace

const TFactorTable& StoredFactors() { return kFactors; }
const TFactor& Factor(int f) { return kFactors[static_cast<size_t>(f - 1)]; }
const TBand& Band(int b) { return kBands[static_cast<size_t>(b - 1)]; }

std::string FactorName(int f) { return platform::Utf8ToCp1252(Factor(f).name); }
std::string BandName(int b) { return platform::Utf8ToCp1252(Band(b).name); }
std::string FactorShortName(int f) { return FactorName(f).substr(0, 3); }

// With TT's limits 20, 24 and 28, a score of 20 is in band 1, 21 in band 2 and 29 in band 4.
int BandOf(const TFactor& factor, int64_t score) {
    if (score <= factor.T1()) return 1;
    if (score <= factor.T2()) return 2;
    if (score <= factor.T3()) return 3;
    return 4;
}

int BandOf(int f, int64_t score) { return BandOf(Factor(f), score); }

bool CheckFactors(const TFactorTable& table, const std::function<TScoreRow(int item)>& scoreRow) {
    bool ok = true;
    for (int f = 1; f <= kFactorCount; ++f) {
        const TFactor& factor = table[static_cast<size_t>(f - 1)];
        const int count = std::clamp<int32_t>(factor.ItemCount(), 0, kMaxFactorItems);
        int64_t sum = 0;
        for (int i = 1; i <= count; ++i) {
            const int item = factor.Item(i);
            if (item < 1 || item > kItemCount) continue;  // adds nothing; the answers parser reports it
            const TScoreRow row = scoreRow(item);
            const int options = std::clamp<int32_t>(row.count, 0, kMaxOptions);
            int32_t largest = 0;
            // Starting from the first score rather than from 0 keeps the result right for a row
            // whose scores are all negative.
            for (int o = 1; o <= options; ++o) largest = o == 1 ? row.Score(o) : std::max(largest, row.Score(o));
            sum += largest;
        }
        if (sum != factor.Maximum()) {
            platform::ShowMessage("Error en factor " + platform::IntToStr(f));
            ok = false;
        }
    }
    return ok;
}

// Before the split every row is empty, so each sum would be 0 and all nine factors would be
// reported.
bool CheckFactors() { return CheckFactors(kFactors, GetScoreRow); }

void CheckFactorsOrHalt(const TFactorTable& table, const std::function<TScoreRow(int item)>& scoreRow) {
    if (!CheckFactors(table, scoreRow)) {
        platform::ShowMessage("error en comprobación");
        platform::Halt(0);
    }
}

void CheckFactorsOrHalt() { CheckFactorsOrHalt(kFactors, GetScoreRow); }

}  // namespace quorva
