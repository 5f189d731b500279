/*
 * Selects questionnaires by their descriptive answers and derives statistics per factor from them.
 * ComputeProfile runs the whole sequence: Reset, SetFilter, Add for each record,
 * ComputeStatistics. Add gathers sums, extremes, band counts and answer counts in one pass;
 * ComputeStatistics works from those and returns to the selected records only for medians. The
 * selection holds plain pointers, so the records must outlive it or be dropped with
 * ForgetSelection.
 */
#include "workbench/UEstudio.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "platform/rtl/SysUtils.h"

namespace quorva {

bool TIntegerList::Contains(int32_t value) const {
    return std::find(items_.begin(), items_.end(), value) != items_.end();
}

void TEstudio::Reset() {
    variableCount_ = 0;
    filter_.clear();
    activeFilter_.clear();
    selected_.clear();
    sums_ = {};
    sumsOfSquares_ = {};
    mean_ = {};
    median_ = {};
    stdDev_ = {};
    bandCounts_ = {};
    bandPercents_ = {};
    answerCounts_ = {};
    // Opposite extremes, so that the first score added replaces both.
    least_.fill(INT32_MAX);
    most_.fill(INT32_MIN);
}

void TEstudio::SetFilter(TVariables filter, int32_t variableCount) {
    filter_ = std::move(filter);
    variableCount_ = variableCount;
    activeFilter_.clear();
    for (size_t i = 0; i < filter_.size(); ++i)
        if (!filter_[i].Empty()) activeFilter_.push_back(i);
}

bool TEstudio::Passes(const TCuestionario& q) const {
    // Each active question must accept the answer, and any one of its listed numbers will do.
    // Without active entries everybody passes; a questionnaire too short to hold an active
    // question fails.
    for (size_t i : activeFilter_) {
        const int question = static_cast<int>(i) + 1;
        if (question > q.VariableCount() || !filter_[i].Contains(q.VariableAnswer(question))) return false;
    }
    return true;
}

namespace {
int Band(const TFactor& factor, int64_t s) {
    // Upper limits are inclusive: with T1 = 10 and T2 = 20, a score of 10 falls in band 1 and 11
    // in band 2.
    return s <= factor.T1() ? 1 : s <= factor.T2() ? 2 : s <= factor.T3() ? 3 : 4;
}
}  // namespace

void TEstudio::Add(const TCuestionario& q) {
    if (!Passes(q)) return;
    selected_.push_back(&q);
    const TFactorTable& factors = StoredFactors();
    for (size_t fi = 0; fi < kFactorCount; ++fi) {
        const int32_t score = q.FactorScore(static_cast<int>(fi) + 1);
        const int64_t s = score;
        sums_[fi] += s;
        sumsOfSquares_[fi] += s * s;
        ++bandCounts_[fi][Fi(Band(factors[fi], s))];
        least_[fi] = std::min(least_[fi], score);
        most_[fi] = std::max(most_[fi], score);
    }
    // Answers outside 1..15 (possible in the items no factor checks) are not counted.
    const std::string_view items = q.Items();
    for (size_t i = 0; i < items.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(items[i]);
        const unsigned option = c < '1' ? 0u : c - 48u;
        // Unsigned arithmetic makes one test cover both ends: ":" gives option 10 and counter 9,
        // while option 0 wraps to a huge number and is rejected.
        if (option - 1 < kAnswerCounters) ++answerCounts_[i][option - 1];
    }
}

bool TEstudio::ComputeStatistics() {
    const size_t n = selected_.size();
    if (n == 0) return true;
    // Medians: count the scores of every factor whose range is small, all in one pass.
    constexpr int64_t kCountedRange = 1 << 16;
    std::array<std::vector<uint32_t>, kFactorCount> histograms;
    bool counting = false;
    for (size_t fi = 0; fi < kFactorCount; ++fi) {
        const int64_t range = int64_t{most_[fi]} - least_[fi];
        // Wider ranges would need large tables, so they are left without a histogram and use
        // nth_element below.
        if (n > 1 && range < kCountedRange) {
            histograms[fi].assign(static_cast<size_t>(range) + 1, 0);
            counting = true;
        }
    }
    if (counting) {
        for (const TCuestionario* q : selected_)
            for (size_t fi = 0; fi < kFactorCount; ++fi)
                if (!histograms[fi].empty())
                    ++histograms[fi][static_cast<size_t>(int64_t{q->FactorScore(static_cast<int>(fi) + 1)} - least_[fi])];
    }
    std::vector<int32_t> scores;
    for (int f = 1; f <= kFactorCount; ++f) {
        const size_t fi = Fi(f);
        const long double count = static_cast<long double>(n);
        const long double mean = static_cast<long double>(sums_[fi]) / count;
        const long double squares = static_cast<long double>(sumsOfSquares_[fi]);
        // Sample variance, dividing by n - 1. Scores 2, 4, 6 give sum 12, squares 56 and mean 4,
        // so (56 - 48) / 2 = 4 and a deviation of 2.
        long double variance =
            n > 1 ? (squares - mean * mean * count) / (count - 1) : squares / count - mean * mean;
        if (variance < 0) variance = 0;  // rounding below an exact 0
        mean_[fi] = static_cast<double>(mean);
        stdDev_[fi] = static_cast<double>(std::sqrt(variance));

        if (n == 1) {
            median_[fi] = selected_.front()->FactorScore(f);
        } else if (!histograms[fi].empty()) {
            const auto& h = histograms[fi];
            // The k-th smallest score, counted from 0. Scores 3, 3, 5 give h = {2, 0, 1}; for k =
            // 1 the running count reaches 2 at once, which yields 3.
            auto kth = [&](size_t k) {
                size_t seen = 0;
                for (size_t v = 0; v < h.size(); ++v) {
                    seen += h[v];
                    if (seen > k) return static_cast<double>(least_[fi]) + static_cast<double>(v);
                }
                return static_cast<double>(most_[fi]);
            };
            median_[fi] = n % 2 == 0 ? (kth(n / 2 - 1) + kth(n / 2)) / 2 : kth(n / 2);
        } else {
            scores.resize(n);
            for (size_t i = 0; i < n; ++i) scores[i] = selected_[i]->FactorScore(f);
            const auto mid = scores.begin() + static_cast<ptrdiff_t>(n / 2);
            std::nth_element(scores.begin(), mid, scores.end());
            // nth_element leaves nothing larger before mid, so the lower middle score is the
            // maximum of that part.
            if (n % 2 == 0) {
                const int32_t lower = *std::max_element(scores.begin(), mid);
                median_[fi] = (static_cast<double>(lower) + *mid) / 2;
            } else {
                median_[fi] = *mid;
            }
        }

        auto& counts = bandCounts_[fi];
        int64_t inBands = 0;
        for (int32_t c : counts) inBands += c;
        if (inBands != static_cast<int64_t>(n)) {
            platform::ShowMessage("Ha ocurrido un error el calculo del perfil");
            return false;
        }

        auto& pct = bandPercents_[fi];
        int total = 0;
        for (size_t b = 0; b < kBandCount; ++b) {
            // The count is tested here because RoundedPercent turns 0 into 1, which would give an
            // empty band a share.
            pct[b] = counts[b] > 0 ? RoundedPercent(counts[b], static_cast<int64_t>(n)) : 0;
            total += pct[b];
        }
        // Counts 997, 1, 1, 1 of 1000 become 99, 1, 1, 1, which is 102; the largest drops to 97.
        while (total > 100) {
            --total;
            const auto largest = std::max_element(pct.begin(), pct.end());  // first among equals
            if (*largest > 0) --*largest;
        }
        while (total < 100) {
            ++total;
            int32_t* smallest = nullptr;
            // Empty bands stay at 0. Three equal bands of 33 become 34, 33, 33, and a single full
            // band goes from 99 to 100.
            for (auto& p : pct)
                if (p > 0 && (!smallest || p < *smallest)) smallest = &p;
            if (!smallest) break;  // cannot happen: some band holds the sample
            ++*smallest;
        }
    }
    return true;
}

int32_t RoundedPercent(int64_t part, int64_t whole) {
    if (whole <= 0) return 0;
    const int64_t scaled = 100 * part;
    int64_t r = scaled / whole;
    const int64_t twice = 2 * (scaled % whole);
    // 1 of 8 is 12.5 and stays at the even 12; 3 of 8 is 37.5 and goes from 37 to 38.
    if (twice > whole || (twice == whole && r % 2 != 0)) ++r;
    if (r == 0) r = 1;
    if (r == 100) r = 99;
    return static_cast<int32_t>(r);
}

TVariables BuildFilter(const platform::TStringList& rightList, const TVariables& filterTemplate) {
    TVariables filter = filterTemplate;
    size_t question = 0;
    int32_t answer = 0;
    for (const std::string& s : rightList) {
        // An empty line still takes up an answer number: a question followed by "" and ">Mujer"
        // accepts answer 2 only, unless the template already lists others.
        if (!s.empty() && s.front() != '>') {
            ++question;
            answer = 0;
            continue;
        }
        ++answer;
        if (!s.empty() && question >= 1 && question <= filter.size()) filter[question - 1].Add(answer);
    }
    return filter;
}

bool ComputeProfile(TEstudio& study, const platform::TStringList& rightList, const TVariables& filterTemplate,
                    const TCuestionarioList& valid) {
    study.Reset();
    // Must follow Reset, which clears the filter, and precede Add, which tests it.
    study.SetFilter(BuildFilter(rightList, filterTemplate), static_cast<int32_t>(filterTemplate.size()));
    study.Reserve(valid.size());
    for (const auto& q : valid) study.Add(*q);
    return study.ComputeStatistics();
}

}  // namespace quorva
