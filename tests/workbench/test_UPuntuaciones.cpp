/*
 * Checks the factor tables: which items belong to a factor, its thresholds, maximum and range
 * text, and the names and colours of the bands. CheckFactors compares the factors with the score
 * rows and reports each mismatch through the user hook; CheckFactorsOrHalt builds on it and ends
 * the program when it fails. To provoke failures, the tests pass a lambda that alters rows as they
 * are fetched, so the stored tables stay unchanged for the other tests.
 */
#include <gtest/gtest.h>

#include "WorkbenchTestSupport.h"
#include "workbench/UPuntuaciones.h"

using namespace quorva;

TEST(Factors, StoredTablesPassTheCheck) {
    wbtest::HookScope scope;
    EXPECT_TRUE(CheckFactors());
    EXPECT_NO_THROW(CheckFactorsOrHalt());
    EXPECT_TRUE(scope.Messages().empty());
}

TEST(Factors, EveryItemButThreeBelongsToExactlyOneFactor) {
    // One extra element lets item numbers from 1 to kItemCount serve as indexes; element 0 stays
    // unused.
    std::vector<int> owners(kItemCount + 1, 0);
    for (int f = 1; f <= kFactorCount; ++f)
        for (int i = 1; i <= Factor(f).ItemCount(); ++i) ++owners[static_cast<size_t>(Factor(f).Item(i))];
    for (int item = 1; item <= kItemCount; ++item) {
        const bool outside = item == 53 || item == 55 || item == 56;
        EXPECT_EQ(owners[static_cast<size_t>(item)], outside ? 0 : 1) << "item " << item;
    }
}

// A score row changed in one place: only a change of an item's largest score
// inside a factor can make the check fail.
TEST(Factors, CheckSeesAChangedLargestScore) {
    struct Case {
        int item, option, score;
        std::vector<std::string> messages;
    };
    const Case cases[] = {
        {1, 1, 9, {"Error en factor 1"}},          // largest 8 of factor 1 raised
        {1, 1, 7, {"Error en factor 1"}},          // ... or lowered (7 is still the largest)
        {1, 2, 6, {}},                             // not the largest
        {17, 5, 9, {}},                            // 10h.: the fifth option may reach the largest 9
        {17, 5, 10, {"Error en factor 2"}},        // ... but not beyond it
        {4, 1, 11, {"Error en factor 3"}},         // factor 3 lists item 4 last
        {89, 4, 8, {"Error en factor 7"}},
        {53, 1, 10, {}},                           // items outside every factor change nothing
        {55, 2, 10, {}},
        {56, 5, 0, {}},
    };
    for (const Case& c : cases) {
        wbtest::HookScope scope;
        // Stands in for GetScoreRow: it changes one score in its own copy of the row and passes
        // the other items through. Options count from 1, scores from 0.
        auto rows = [&](int item) {
            TScoreRow row = GetScoreRow(item);
            if (item == c.item) row.scores[c.option - 1] = c.score;
            return row;
        };
        // The return value and the messages must agree: true exactly when nothing was reported.
        EXPECT_EQ(CheckFactors(StoredFactors(), rows), c.messages.empty()) << "item " << c.item;
        EXPECT_EQ(scope.Messages(), c.messages) << "item " << c.item;
    }
}

TEST(Factors, FailedStartUpCheckEndsTheProgramWithExitCodeZero) {
    wbtest::HookScope scope;
    auto rows = [](int item) {
        TScoreRow row = GetScoreRow(item);
        // Item 1 goes from a largest score of 8 to 10 and item 44 from 9 to 10, which breaks two
        // factors at once. Both must be reported, so the check may not stop at the first mismatch.
        if (item == 1 || item == 44) row.scores[0] = 10;  // factors 1 and 9
        return row;
    };
    // The hook turns the halt into an exception, which lets the test outlive it and read the exit
    // code.
    try {
        CheckFactorsOrHalt(StoredFactors(), rows);
        FAIL() << "the program went on";
    } catch (const platform::EProgramHalt& halt) {
        EXPECT_EQ(halt.exitCode, 0);
    }
    EXPECT_EQ(scope.Messages(),
              (std::vector<std::string>{"Error en factor 1", "Error en factor 9", "error en comprobación"}));
}

TEST(Factors, BandsTakeThresholdsAsInclusiveUpperBounds) {
    struct Case {
        int factor;
        int64_t score;
        int band;
    };
    // Factor 1 has thresholds 20, 24 and 28: a score of 20 is still band 1, 21 starts band 2, and
    // 29 or more is band 4. Scores outside the range are accepted too: -5 falls in band 1 and 2 to
    // the 40th, too large for 32 bits, in band 4.
    const Case cases[] = {
        {1, 0, 1}, {1, 20, 1}, {1, 21, 2}, {1, 24, 2}, {1, 25, 3}, {1, 28, 3}, {1, 29, 4}, {1, 37, 4},
        {2, 71, 1}, {2, 72, 2}, {2, 113, 4}, {7, 50, 1}, {7, 60, 3}, {7, 61, 4}, {9, -5, 1},
        {9, int64_t{1} << 40, 4},
    };
    for (const Case& c : cases) EXPECT_EQ(BandOf(c.factor, c.score), c.band) << c.factor << ": " << c.score;
    // The ends of every range text fall in bands 1 and 4.
    for (int f = 1; f <= kFactorCount; ++f) {
        const std::string range = Factor(f).rangeText;
        ASSERT_EQ(range.size(), 6u);
        // std::stoi skips the padding blanks, so " 1-109" splits into 1 and 109.
        const int least = std::stoi(range.substr(0, range.find('-')));
        const int most = std::stoi(range.substr(range.find('-') + 1));
        EXPECT_EQ(most, Factor(f).Maximum());
        EXPECT_EQ(BandOf(f, least), 1) << f;
        EXPECT_EQ(BandOf(f, most), 4) << f;
    }
}

TEST(Factors, ThresholdsAndRangesOfEveryFactor) {
    struct Row {
        int32_t t1, t2, t3, maximum;
        const char* range;
    };
    const Row rows[kFactorCount] = {
        {20, 24, 28, 37, "  0-37"},  {71, 80, 89, 113, " 0-113"}, {47, 53, 60, 106, " 0-106"},
        {58, 66, 75, 112, "10-112"}, {31, 36, 42, 69, "  0-69"},  {26, 30, 36, 87, "  4-87"},
        {50, 54, 60, 73, "  0-73"},  {36, 44, 53, 109, " 1-109"}, {26, 31, 39, 97, "  0-97"},
    };
    for (int f = 1; f <= kFactorCount; ++f) {
        const Row& r = rows[f - 1];
        const TFactor& factor = Factor(f);
        EXPECT_EQ(factor.T1(), r.t1) << f;
        EXPECT_EQ(factor.T2(), r.t2) << f;
        EXPECT_EQ(factor.T3(), r.t3) << f;
        EXPECT_EQ(factor.Maximum(), r.maximum) << f;
        // Compares characters, not pointers. The padding counts as well: range texts are
        // right-aligned to six characters.
        EXPECT_STREQ(factor.rangeText, r.range) << f;
    }
}

TEST(Factors, NamesAndBandsAsTheWindowsUseThem) {
    EXPECT_EQ(FactorShortName(1), "TT ");
    EXPECT_EQ(FactorShortName(7), "ITC");
    // The literal is split because 'a' is a hex digit and would otherwise be read as part of the
    // \xED escape.
    EXPECT_EQ(FactorName(2), "AU  Autonom\xED" "a");  // Windows-1252
    EXPECT_EQ(BandName(1), "Situaci\xF3n Adecuada");
    EXPECT_EQ(Band(3).rgb, 0xFF8000);
}
