// The study: the sample filter by answers to the descriptive questions, the
// selected questionnaires and the per-factor statistics derived from them.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/rtl/Classes.h"
#include "workbench/UCuestionario.h"
#include "workbench/UPuntuaciones.h"

namespace quorva {

// A list of signed 32-bit integers.
class TIntegerList {
public:
    void Add(int32_t value) { items_.push_back(value); }
    bool Contains(int32_t value) const;
    int Count() const { return static_cast<int>(items_.size()); }
    bool Empty() const { return items_.empty(); }
    int32_t operator[](int i) const { return items_.at(static_cast<size_t>(i)); }
    void Clear() { items_.clear(); }

private:
    std::vector<int32_t> items_;
};

// One entry per descriptive question, in header order: empty accepts every
// answer, otherwise the accepted 1-based answer numbers.
using TVariables = std::vector<TIntegerList>;

using TCuestionarioList = std::vector<std::unique_ptr<TCuestionario>>;

constexpr int kAnswerCounters = 15;

class TEstudio {
public:
    TEstudio() { Reset(); }

    // Everything back to 0 and empty.
    void Reset();
    // The filter and the number of descriptive questions it serves.
    void SetFilter(TVariables filter, int32_t variableCount);
    // Drops the references to the selected questionnaires (their owner is
    // about to free them); the figures stay.
    void ForgetSelection() { selected_.clear(); }
    // Room for n selected questionnaires.
    void Reserve(size_t n) { selected_.reserve(n); }
    // Whether a questionnaire passes the filter.
    bool Passes(const TCuestionario& q) const;
    // Adds a questionnaire that passes the filter to the selection, its factor
    // scores to the sums and band counts, and its item answers to the counters.
    // The record stays owned by the caller.
    void Add(const TCuestionario& q);
    // Mean, standard deviation, median and band percentages of every factor
    // from what was added. With bands that do not add up to the sample size it
    // shows "Ha ocurrido un error el calculo del perfil" and returns false; the
    // factors before that one keep their figures.
    bool ComputeStatistics();

    int32_t VariableCount() const { return variableCount_; }
    const TVariables& Filter() const { return filter_; }
    const std::vector<const TCuestionario*>& Selected() const { return selected_; }
    int SelectedCount() const { return static_cast<int>(selected_.size()); }

    // f = 1..9, b = 1..4, item = 1..89, option = 1..15; no range check.
    int64_t Sum(int f) const { return sums_[Fi(f)]; }
    int64_t SumOfSquares(int f) const { return sumsOfSquares_[Fi(f)]; }
    double Mean(int f) const { return mean_[Fi(f)]; }
    double Median(int f) const { return median_[Fi(f)]; }
    double StdDev(int f) const { return stdDev_[Fi(f)]; }
    int32_t BandCount(int f, int b) const { return bandCounts_[Fi(f)][Fi(b)]; }
    int32_t BandPercent(int f, int b) const { return bandPercents_[Fi(f)][Fi(b)]; }
    int32_t AnswerCount(int item, int option) const { return answerCounts_[Fi(item)][Fi(option)]; }

private:
    static size_t Fi(int oneBased) { return static_cast<size_t>(oneBased - 1); }

    int32_t variableCount_ = 0;
    TVariables filter_;
    std::vector<size_t> activeFilter_;  // indices of the non-empty filter entries
    std::vector<const TCuestionario*> selected_;
    // Sums are 64-bit so that large samples cannot overflow them.
    std::array<int64_t, kFactorCount> sums_{};
    std::array<int64_t, kFactorCount> sumsOfSquares_{};
    std::array<double, kFactorCount> mean_{};
    std::array<double, kFactorCount> median_{};
    std::array<double, kFactorCount> stdDev_{};
    std::array<std::array<int32_t, kBandCount>, kFactorCount> bandCounts_{};
    std::array<std::array<int32_t, kBandCount>, kFactorCount> bandPercents_{};
    std::array<std::array<int32_t, kAnswerCounters>, kItemCount> answerCounts_{};
    std::array<int32_t, kFactorCount> least_{};  // score range per factor, for the medians
    std::array<int32_t, kFactorCount> most_{};
};

// One row of the descriptive tables: a name, a count and band counts.
struct TValor {
    explicit TValor(std::string name) : Name(std::move(name)) {}

    std::string Name;
    int32_t Count = 0;
    std::array<std::array<int32_t, kBandCount>, kFactorCount> BandCounts{};  // [factor - 1][band - 1]
};

// 100 * part / whole rounded to the nearest integer, halves to the even
// neighbour; 0 becomes 1 and 100 becomes 99. 0 when whole is not above 0.
int32_t RoundedPercent(int64_t part, int64_t whole);

// The filter that the right selection list stands for: each ">" entry accepts
// its answer number within the question above it. Entries before the first
// question change nothing.
TVariables BuildFilter(const platform::TStringList& rightList, const TVariables& filterTemplate);

// Resets the study, sets its filter from the right selection list, adds every
// valid questionnaire that passes it and derives the statistics. False only
// when the statistics failed their check (the profile is then not computed).
bool ComputeProfile(TEstudio& study, const platform::TStringList& rightList, const TVariables& filterTemplate,
                    const TCuestionarioList& valid);

}  // namespace quorva
