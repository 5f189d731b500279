// The scoring model: nine factors, each a fixed list of items whose chosen
// option scores add up to the factor score, and four risk bands into which
// three thresholds per factor sort that score.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "workbench/UTodo.h"

namespace quorva {

constexpr int kFactorCount = 9;
constexpr int kBandCount = 4;
constexpr int kMaxFactorItems = 15;

struct TFactor {
    const char* name;                 // UTF-8: abbreviation padded to four, then the title
    std::array<int32_t, 4> limits;    // t1, t2, t3, maximum
    const char* rangeText;            // six characters, right-aligned: "  0-37"
    std::array<int32_t, 16> items;    // count (1..15), then the item numbers in walking order

    int32_t T1() const { return limits[0]; }
    int32_t T2() const { return limits[1]; }
    int32_t T3() const { return limits[2]; }
    int32_t Maximum() const { return limits[3]; }
    int32_t ItemCount() const { return items[0]; }
    int32_t Item(int i) const { return items[static_cast<size_t>(i)]; }  // i = 1..ItemCount()
};

using TFactorTable = std::array<TFactor, kFactorCount>;

struct TBand {
    const char* name;  // UTF-8
    int32_t rgb;       // 0xRRGGBB
};

// The stored tables.
const TFactorTable& StoredFactors();
// f = 1..9, b = 1..4; no range check.
const TFactor& Factor(int f);
const TBand& Band(int b);
// Names as Windows-1252 bytes, like the item bank's texts.
std::string FactorName(int f);
std::string BandName(int b);
// The first three characters of a factor's name ("TT ", "ITC").
std::string FactorShortName(int f);

// The items outside every factor, in stored order.
constexpr std::array<int, 3> kItemsWithoutFactor = {55, 56, 53};

// Band 1..4 of a factor score; the thresholds are inclusive upper bounds.
int BandOf(const TFactor& factor, int64_t score);
int BandOf(int f, int64_t score);

// Compares every factor's maximum with the sum of the largest option scores
// of its items, as scoreRow gives them. Shows "Error en factor <n>" for each
// factor that differs; true when none does.
bool CheckFactors(const TFactorTable& table, const std::function<TScoreRow(int item)>& scoreRow);
// The check over the stored tables and the item bank (SplitItemBank first).
bool CheckFactors();
// The start-up check: on failure shows "error en comprobación" and ends the
// program with exit code 0.
void CheckFactorsOrHalt();
void CheckFactorsOrHalt(const TFactorTable& table, const std::function<TScoreRow(int item)>& scoreRow);

}  // namespace quorva
