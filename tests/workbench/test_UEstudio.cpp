/*
 * Checks the figures of a study by building questionnaire records in memory, handing them to
 * ComputeProfile together with a right-hand list and a variable template, and reading the results
 * back from the TEstudio it fills. Records vary in factor 1 score, answers or item string and
 * leave the other factors at 0, so expected values can be worked out by hand. One test takes the
 * steps itself: SetFilter, then Add, then ComputeStatistics. Factors, bands, items and answers
 * count from 1, while the arrays of expected values start at 0.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "WorkbenchTestSupport.h"
#include "workbench/UEstudio.h"

using namespace quorva;

namespace {

// A valid record with the given factor-1 score (other factors 0) and answers.
std::unique_ptr<TCuestionario> Record(int32_t factor1, std::vector<int32_t> answers = {},
                                      const std::string& items = wbtest::Items()) {
    std::array<int32_t, kFactorCount> scores{};
    scores[0] = factor1;
    return std::make_unique<TCuestionario>("id", "", items, answers, scores);
}

}  // namespace

// An exact half goes to the even neighbour: 1/8 is 12.5 and gives 12, 3/8 is 37.5 and gives 38.
// The result is then held within 1 to 99, so 1/200 (0.5, rounded to 0) shows as 1 and 199/200
// (99.5, rounded to 100) as 99. A whole of 0 gives 0, and the last case needs 64-bit arguments.
TEST(RoundedPercent, HalvesToEvenAndKeepsAnyBandVisible) {
    struct Case {
        int64_t part, whole;
        int32_t percent;
    };
    const Case cases[] = {
        {1, 3, 33}, {2, 3, 67}, {1, 8, 12}, {3, 8, 38}, {5, 8, 62}, {1, 200, 1}, {3, 200, 2},
        {5, 200, 2}, {199, 200, 99}, {1, 1, 99}, {7, 7, 99}, {0, 5, 1}, {1, 1000, 1}, {999, 1000, 99},
        {1, 0, 0}, {3'000'000'000LL, 4'000'000'000LL, 75},
    };
    for (const Case& c : cases) EXPECT_EQ(RoundedPercent(c.part, c.whole), c.percent) << c.part << "/" << c.whole;
}

// Factor 1 scores by band: 10 (1), 22 (2), 26 (3), 30 (4).
TEST(Profile, StatisticsAndBandShares) {
    wbtest::HookScope scope;
    struct Case {
        std::vector<int32_t> scores;
        double mean, stdDev, median;
        std::array<int32_t, 4> percents;
    };
    // Expands (count, score) runs, so a sample of 199 zeros and one 37 takes two pairs.
    auto many = [](std::initializer_list<std::pair<int, int32_t>> runs) {
        std::vector<int32_t> v;
        for (auto [n, s] : runs) v.insert(v.end(), static_cast<size_t>(n), s);
        return v;
    };
    // Deviations divide by n - 1: 20 and 23 have mean 21.5 and squared distances adding up to 4.5,
    // so the variance is 4.5 / 1; a single record gives 0. Unlike RoundedPercent alone, the
    // profile shows 0 for an empty band and 100 for one holding the whole sample. Shares must
    // total 100: three bands of 33 leave one over, and the first takes it.
    const Case cases[] = {
        {{25}, 25, 0, 25, {0, 0, 100, 0}},
        {{20, 23}, 21.5, std::sqrt(4.5), 21.5, {50, 50, 0, 0}},
        {{20, 24, 28}, 24, 4, 24, {34, 33, 33, 0}},
        {{27, 27, 27}, 27, 0, 27, {0, 0, 100, 0}},
        {many({{199, 0}, {1, 37}}), 0.185, std::sqrt((37.0 * 37 - 0.185 * 0.185 * 200) / 199), 0, {99, 0, 0, 1}},
        {{1, 50, 3, 2, 40}, 19.2, std::sqrt((1 + 2500 + 9 + 4 + 1600 - 19.2 * 19.2 * 5) / 4), 3, {60, 0, 0, 40}},
        {{10, 1, 7, 3}, 5.25, std::sqrt((100 + 1 + 49 + 9 - 5.25 * 5.25 * 4) / 3), 5, {100, 0, 0, 0}},
        // Shares above 100 in all: 17+17+17+50, the largest gives one back.
        {{10, 22, 26, 30, 30, 30}, 148.0 / 6, std::sqrt((3960 - 148.0 * 148 / 6) / 5), 28, {17, 17, 17, 49}},
        // 14+29+29+29: the first of the largest gives one back.
        {{10, 22, 22, 26, 26, 30, 30}, 166.0 / 7, std::sqrt((4220 - 166.0 * 166 / 7) / 6), 26, {14, 28, 29, 29}},
    };
    for (const Case& c : cases) {
        TCuestionarioList valid;
        for (int32_t s : c.scores) valid.push_back(Record(s));
        TEstudio study;
        ASSERT_TRUE(ComputeProfile(study, {}, {}, valid));
        const auto n = static_cast<int>(c.scores.size());
        EXPECT_EQ(study.SelectedCount(), n);
        EXPECT_DOUBLE_EQ(study.Mean(1), c.mean) << n;
        EXPECT_NEAR(study.StdDev(1), c.stdDev, 1e-9) << n;
        EXPECT_DOUBLE_EQ(study.Median(1), c.median) << n;
        for (int b = 1; b <= 4; ++b) EXPECT_EQ(study.BandPercent(1, b), c.percents[static_cast<size_t>(b - 1)]) << n;
        // Factor 2 scored 0 everywhere: all in band 1.
        EXPECT_EQ(study.BandCount(2, 1), n);
        EXPECT_EQ(study.BandPercent(2, 1), 100);
        EXPECT_EQ(study.StdDev(2), 0);
    }
    EXPECT_TRUE(scope.Messages().empty());
}

// The record answers 2 where the filter accepts 1, so Add leaves it out and its score of 30 must
// not reach band 4. Statistics over no records still succeed, with zeros where a mean or share
// would divide by 0.
TEST(Profile, EmptySampleLeavesEveryFigureAtZero) {
    TEstudio study;
    TCuestionarioList valid;
    valid.push_back(Record(30, {2}));
    TVariables filter(1);
    filter[0].Add(1);
    study.SetFilter(filter, 1);
    study.Add(*valid[0]);
    EXPECT_TRUE(study.ComputeStatistics());
    EXPECT_EQ(study.SelectedCount(), 0);
    EXPECT_EQ(study.Mean(1), 0);
    EXPECT_EQ(study.BandPercent(1, 4), 0);
}

TEST(Profile, SumsOfSquaresDoNotOverflow) {
    TCuestionarioList valid;
    valid.push_back(Record(100000));
    valid.push_back(Record(100002));
    TEstudio study;
    ASSERT_TRUE(ComputeProfile(study, {}, {}, valid));
    // 100000 squared is already 10,000,000,000, beyond the 32-bit limit of 2,147,483,647, so the
    // sum must be kept in 64 bits.
    EXPECT_EQ(study.SumOfSquares(1), 10000000000LL + 10000400004LL);
    EXPECT_DOUBLE_EQ(study.Mean(1), 100001);
    EXPECT_NEAR(study.StdDev(1), std::sqrt(2.0), 1e-6);
}

TEST(Profile, FilterFromTheRightList) {
    // Two questions: a (3 answers), b (2 answers); one answer line before them.
    const platform::TStringList right0 = {"", "a. Edad", "", "", "", "b. Sexo", "", ""};
    // Works on a copy of right0, so one case's marks don't carry over to the next. The leading '>'
    // marks an answer as chosen.
    auto chosen = [&](std::initializer_list<int> positions) {
        platform::TStringList right = right0;
        for (int p : positions) right[p] = ">chosen";
        return right;
    };
    TCuestionarioList valid;
    for (int a = 1; a <= 3; ++a)
        for (int b = 1; b <= 2; ++b) valid.push_back(Record(0, {a, b}));
    struct Case {
        platform::TStringList right;
        int selected;
    };
    // Six records cover each pair of a and b once. Chosen answers of one question widen the filter
    // and different questions narrow it: positions 2 and 4 accept a = 1 or 3 with either b, giving
    // 4 records. A question with nothing chosen accepts any answer.
    const Case cases[] = {
        {right0, 6},
        {chosen({0}), 6},        // an answer before the first question leaves the filter alone
        {chosen({2}), 2},        // a = 1
        {chosen({2, 4}), 4},     // a = 1 or 3
        {chosen({4, 7}), 1},     // a = 3 and b = 2
        {chosen({2, 3, 4, 6, 7}), 6},
    };
    const TVariables templ(2);
    for (const Case& c : cases) {
        TEstudio study;
        ASSERT_TRUE(ComputeProfile(study, c.right, templ, valid));
        EXPECT_EQ(study.SelectedCount(), c.selected);
        EXPECT_EQ(study.VariableCount(), 2);
    }
}

// An answer's counter is its character minus '0'. The characters '0', 'z' (122 - 48 = 74) and 0xFF
// lie outside the counters and must be dropped, not spill into those of another item. That leaves
// 2 * 89 - 3 = 175 counted answers.
TEST(Profile, AnswerCountersStayWithinTheirItem) {
    TCuestionarioList valid;
    valid.push_back(Record(0, {}, wbtest::Items({{53, '0'}, {55, 'z'}, {56, '5'}, {1, '4'}})));
    valid.push_back(Record(0, {}, wbtest::Items({{53, '\xFF'}, {55, '?'}, {56, '5'}})));
    TEstudio study;
    ASSERT_TRUE(ComputeProfile(study, {}, {}, valid));
    EXPECT_EQ(study.AnswerCount(56, 5), 2);
    EXPECT_EQ(study.AnswerCount(55, 15), 1);  // '?' is 63 - 48 = 15
    EXPECT_EQ(study.AnswerCount(1, 4), 1);
    EXPECT_EQ(study.AnswerCount(1, 1), 1);
    EXPECT_EQ(study.AnswerCount(2, 1), 2);
    int64_t item53 = 0, all = 0;
    for (int item = 1; item <= kItemCount; ++item)
        for (int o = 1; o <= kAnswerCounters; ++o) {
            all += study.AnswerCount(item, o);
            if (item == 53) item53 += study.AnswerCount(53, o);
        }
    EXPECT_EQ(item53, 0);
    EXPECT_EQ(all, 2 * 89 - 3);
}

TEST(Profile, ResetClearsEverything) {
    TCuestionarioList valid;
    valid.push_back(Record(30, {1}));
    TEstudio study;
    TVariables templ(1);
    ASSERT_TRUE(ComputeProfile(study, {"q", ">a"}, templ, valid));
    // Confirms that the study holds data first; otherwise the zeros after Reset would prove
    // nothing.
    ASSERT_EQ(study.SelectedCount(), 1);
    study.Reset();
    EXPECT_EQ(study.SelectedCount(), 0);
    EXPECT_EQ(study.VariableCount(), 0);
    EXPECT_TRUE(study.Filter().empty());
    EXPECT_EQ(study.Sum(1), 0);
    EXPECT_EQ(study.BandCount(1, 4), 0);
    EXPECT_EQ(study.AnswerCount(1, 1), 0);
}

TEST(Profile, MediansOverNarrowAndWideRanges) {
    struct Case {
        std::vector<int32_t> scores;
        double median;
    };
    // With an even number of scores the median is the mean of the middle two: -3, -2, -1, 4 gives
    // -1.5. INT32_MIN and INT32_MAX add up to -1, hence -0.5, but their distance does not fit in
    // 32 signed bits, so the choice of method needs wider arithmetic.
    const Case cases[] = {
        {{0, 100000, 5}, 5},                 // too wide to count: partial sort
        {{7, -70000, 70000, 8}, 7.5},
        {{-3, -1, -2, 4}, -1.5},             // counted, below zero
        {{INT32_MIN, INT32_MAX}, -0.5},
        {{9, 9, 9, 10}, 9},
        {{3, 3, 4, 4, 4, 4}, 4},
    };
    for (const Case& c : cases) {
        TCuestionarioList valid;
        for (int32_t s : c.scores) valid.push_back(Record(s));
        TEstudio study;
        ASSERT_TRUE(ComputeProfile(study, {}, {}, valid));
        EXPECT_DOUBLE_EQ(study.Median(1), c.median) << c.scores.size();
    }
}
