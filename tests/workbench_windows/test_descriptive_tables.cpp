// The descriptive tables' counting and cell texts, without a window.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "richtext/edit/DVTable.h"
#include "richtext/model/DVItem.h"
#include "workbench/UPuntuaciones.h"
#include "workbench/UTablas.h"
#include "workbench/UTodo.h"

using namespace quorva;

namespace {

// A record with the given answer codes and every factor in band `band`
// (scores at each factor's thresholds).
std::unique_ptr<TCuestionario> Record(std::vector<int32_t> answers, int band) {
    std::array<int32_t, kFactorCount> scores{};
    for (int f = 1; f <= kFactorCount; ++f) {
        const TFactor& factor = Factor(f);
        // A score equal to T1, T2 or T3 still belongs to the band that ends there: T2 gives band
        // 2, counted at index 1. Any `band` other than 1, 2 or 3 gives the factor's maximum, which
        // is band 4.
        scores[static_cast<size_t>(f - 1)] = band == 1 ? factor.T1() : band == 2 ? factor.T2() : band == 3 ? factor.T3()
                                                                                                        : factor.Maximum();
    }
    return std::make_unique<TCuestionario>("id", std::string(answers.size(), '1'), std::string(kItemCount, '1'),
                                           std::span<const int32_t>(answers), scores);
}

// Joins the texts of the cell's items, so a check holds however the text is split into items; a
// cell without items gives an empty string. The cell must exist, so the row and column have to lie
// inside the table.
std::string CellText(const richtext::TDVTableItemInfo& table, int row, int col) {
    auto* cell = table.GetCell(row, col);
    std::string s;
    for (int i = 0; i < cell->ItemListCount(); ++i) s += cell->Items()[static_cast<size_t>(i)].Text;
    return s;
}

TEST(DescriptiveTables, BandShareTexts) {
    struct Case {
        std::array<int32_t, 4> bands;
        int32_t count;
        const char* text;
    };
    // Shares are whole percentages that need not add up to 100: 1 of 3 gives 33 three times, 99 in
    // total. A count of 0 gives shares of 0 instead of a division by zero.
    const Case cases[] = {
        {{25, 25, 25, 25}, 100, "   25  25  25  25"},
        {{1, 1, 1, 0}, 3, "   33  33  33  0"},
        {{0, 0, 0, 0}, 0, "   0  0  0  0"},
    };
    for (const Case& c : cases) {
        TValor row("x");
        row.Count = c.count;
        for (int b = 0; b < 4; ++b) row.BandCounts[0][static_cast<size_t>(b)] = c.bands[static_cast<size_t>(b)];
        EXPECT_EQ(BandShareText(row, 1), c.text);
    }
    // Both numbers fit in 32 bits but 2000000000 * 100 does not, so the product has to be formed
    // in a wider type.
    EXPECT_EQ(PercentText(2000000000, 2000000000), "100");
}

TEST(DescriptiveTables, ColumnHeadersAreTenCharactersOfTheName) {
    SplitItemBank();
    // The factor code fills a column of three and a space follows, which leaves six characters for
    // the name: "Carga" is padded to six and the name of factor 7 is cut there.
    EXPECT_EQ(FactorColumnHeader(1), "TT  Tiempo");
    EXPECT_EQ(FactorColumnHeader(3), "CT  Carga ");
    EXPECT_EQ(FactorColumnHeader(7), "ITC Inter\xE9");  // Windows-1252, whole characters
}

TEST(DescriptiveTables, CountingByAnswerSkipsCodesOutOfRange) {
    TCuestionarioList records;
    records.push_back(Record({1, 2}, 1));
    records.push_back(Record({2, 2}, 2));
    records.push_back(Record({2, 1}, 3));
    records.push_back(Record({3, 1}, 4));  // code 3 for a two-answer question
    records.push_back(Record({}, 4));      // no answers at all
    TPreguntaList questions;
    for (const char* text : {"a. Pregunta", "b. Otra"}) {
        questions.push_back(std::make_unique<TPregunta>(text));
        questions.back()->Add(">uno");
        questions.back()->Add(">dos");
    }
    questions.push_back(std::make_unique<TPregunta>("c. Sin respuestas"));

    // Question a receives the codes 1, 2, 2, 3 and none, so its rows count 1 and 2. Question b
    // receives 2, 2, 1 and 1, so the record whose first code is out of range still counts there.
    const TDescriptiveCounts counts = CountDescriptive(records, questions);
    EXPECT_EQ(counts.All.Name, "Todos los cuestionarios");
    EXPECT_EQ(counts.All.Count, 5);
    EXPECT_EQ(counts.All.BandCounts[0][3], 2);

    ASSERT_EQ(counts.ByQuestion.size(), 3u);
    const std::vector<TValor>& rows = counts.ByQuestion[0];
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].Name, ">uno");
    EXPECT_EQ(rows[0].Count, 1);
    EXPECT_EQ(rows[1].Count, 2);
    // Records two and three chose ">dos" in bands 2 and 3; index 4 is the fifth factor.
    EXPECT_EQ(rows[1].BandCounts[4][1], 1);
    EXPECT_EQ(rows[1].BandCounts[4][2], 1);
    EXPECT_EQ(counts.ByQuestion[1][1].Count, 2);
    EXPECT_EQ(counts.ByQuestion[1][0].Count, 2);
    // A question without answers keeps an empty entry, so an index into ByQuestion stays the
    // question's index.
    EXPECT_TRUE(counts.ByQuestion[2].empty());
}

TEST(DescriptiveTables, TablesHoldTheirTexts) {
    SplitItemBank();
    TCuestionarioList records;
    records.push_back(Record({1}, 1));
    records.push_back(Record({1}, 2));
    TPreguntaList questions;
    questions.push_back(std::make_unique<TPregunta>("a. Pregunta"));
    questions.back()->Add(">uno");
    questions.back()->Add(">nadie");
    const TDescriptiveCounts counts = CountDescriptive(records, questions);

    // Two heading rows and one totals row; the name, the count and one column per factor, so
    // factor n stands in column n + 1 and "CT", factor 3, is in column 4.
    const auto totals = MakeTotalsTable(counts.All, nullptr);
    ASSERT_EQ(totals->RowCount(), 3);
    ASSERT_EQ(totals->ColCount(), 11);
    EXPECT_EQ(totals->BorderWidth, 1);
    EXPECT_EQ(totals->CellBorderWidth, 1);
    EXPECT_EQ(CellText(*totals, 0, 0), "Nombre");
    EXPECT_EQ(CellText(*totals, 0, 1), "N\xBA casos");
    EXPECT_EQ(CellText(*totals, 0, 4), "CT  Carga ");
    EXPECT_EQ(CellText(*totals, 1, 0), "");
    EXPECT_EQ(CellText(*totals, 1, 2), "SA RM RE ME");
    EXPECT_EQ(CellText(*totals, 2, 0), "Todos los cuestionarios");
    EXPECT_EQ(CellText(*totals, 2, 1), "2");
    EXPECT_EQ(CellText(*totals, 2, 2), "   50  50  0  0");

    const auto answers = MakeAnswersTable(counts.ByQuestion[0], nullptr);
    ASSERT_EQ(answers->RowCount(), 2);
    EXPECT_EQ(CellText(*answers, 0, 0), ">uno");
    EXPECT_EQ(CellText(*answers, 0, 1), "2");
    EXPECT_EQ(CellText(*answers, 0, 10), "   50  50  0  0");
    // An answer nobody chose leaves its factor cells empty.
    EXPECT_EQ(CellText(*answers, 1, 1), "0");
    EXPECT_EQ(CellText(*answers, 1, 2), "");

    EXPECT_EQ(MakeAnswersTable({}, nullptr), nullptr);
}

}  // namespace
