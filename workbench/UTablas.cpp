/*
 * Counts questionnaires by risk band and lays the results out as tables of eleven columns: name,
 * count and one column per factor. CountDescriptive first makes an empty row for each answer, then
 * sorts each questionnaire into the row for all and into the row of its answer to each question.
 * The two Make functions turn such rows into cells through PutRow, so both tables share the same
 * column order.
 */
#include "workbench/UTablas.h"

#include <algorithm>
#include <array>

#include "richtext/edit/DVTable.h"
#include "workbench/UPuntuaciones.h"

namespace quorva {

namespace {

constexpr int kColumns = 2 + kFactorCount;
constexpr int kTextStyle = 0;
constexpr int kParaStyle = 0;

void Put(richtext::TDVTableItemInfo& table, int row, int col, const std::string& text) {
    table.GetCell(row, col)->AddStyledText(text, kTextStyle, kParaStyle);
}

std::unique_ptr<richtext::TDVTableItemInfo> MakeTable(int rows, richtext::TDVDocumentHooks* data) {
    auto table = richtext::TDVTableItemInfo::CreateWithSize(rows, kColumns, data);
    table->BorderWidth = 1;
    table->CellBorderWidth = 1;
    return table;
}

void PutRow(richtext::TDVTableItemInfo& table, int row, const TValor& valor, bool shares) {
    Put(table, row, 0, valor.Name);
    Put(table, row, 1, std::to_string(valor.Count));
    if (!shares) return;
    for (int f = 1; f <= kFactorCount; ++f) Put(table, row, f + 1, BandShareText(valor, f));
}

// Count rises even when a factor has no valid band, marked by a negative index, so that factor's
// shares can add up to less than 100.
void AddBands(TValor& row, const std::array<int, kFactorCount>& bands) {
    ++row.Count;
    for (size_t f = 0; f < bands.size(); ++f)
        if (bands[f] >= 0) ++row.BandCounts[f][static_cast<size_t>(bands[f])];
}

}  // namespace

// Truncation means shares need not add up to 100: counts 1, 1 and 1 of 3 give 33, 33 and 33.
std::string PercentText(int64_t v, int64_t total) { return total > 0 ? std::to_string(v * 100 / total) : "0"; }

std::string BandShareText(const TValor& row, int f) {
    std::string s = " ";
    for (int b = 1; b <= kBandCount; ++b)
        s += "  " + PercentText(row.BandCounts[static_cast<size_t>(f - 1)][static_cast<size_t>(b - 1)], row.Count);
    return s;
}

// The cut follows the conversion to one byte per character; in UTF-8 a cut after ten bytes of "ITC
// Interés" would fall inside the é.
std::string FactorColumnHeader(int f) { return FactorName(f).substr(0, 10); }

TDescriptiveCounts CountDescriptive(const TCuestionarioList& questionnaires, const TPreguntaList& questions) {
    TDescriptiveCounts counts;
    counts.ByQuestion.resize(questions.size());
    for (size_t k = 0; k < questions.size(); ++k) {
        const TPregunta& q = *questions[k];
        counts.ByQuestion[k].reserve(static_cast<size_t>(std::max(0, q.AnswerCount)));
        for (int a = 0; a < q.AnswerCount; ++a) counts.ByQuestion[k].emplace_back(q.Answers[a]);
    }
    std::array<int, kFactorCount> bands{};
    for (const auto& record : questionnaires) {
        const TCuestionario& q = *record;
        for (int f = 1; f <= kFactorCount; ++f) {
            const int b = q.Band(f);
            bands[static_cast<size_t>(f - 1)] = b >= 1 && b <= kBandCount ? b - 1 : -1;
        }
        AddBands(counts.All, bands);
        // Bounds k by both lists: a record with 3 answers and 2 questions is read for questions 1
        // and 2 only.
        const int answered = std::min<int>(q.VariableCount(), static_cast<int>(questions.size()));
        for (int k = 1; k <= answered; ++k) {
            std::vector<TValor>& rows = counts.ByQuestion[static_cast<size_t>(k - 1)];
            const int32_t a = q.VariableAnswer(k);
            if (a >= 1 && a <= static_cast<int32_t>(rows.size())) AddBands(rows[static_cast<size_t>(a - 1)], bands);
        }
    }
    return counts;
}

std::unique_ptr<richtext::TDVTableItemInfo> MakeTotalsTable(const TValor& all, richtext::TDVDocumentHooks* data) {
    auto table = MakeTable(3, data);
    Put(*table, 0, 0, "Nombre");
    Put(*table, 0, 1, "N\xBA casos");  // Windows-1252, like every cell text
    for (int f = 1; f <= kFactorCount; ++f) {
        Put(*table, 0, f + 1, FactorColumnHeader(f));
        // The abbreviations follow the order of the bands 1 to 4, in which BandShareText writes
        // its figures.
        Put(*table, 1, f + 1, "SA RM RE ME");
    }
    PutRow(*table, 2, all, true);
    return table;
}

std::unique_ptr<richtext::TDVTableItemInfo> MakeAnswersTable(const std::vector<TValor>& rows,
                                                             richtext::TDVDocumentHooks* data) {
    if (rows.empty()) return nullptr;
    auto table = MakeTable(static_cast<int>(rows.size()), data);
    for (size_t j = 0; j < rows.size(); ++j) PutRow(*table, static_cast<int>(j), rows[j], rows[j].Count > 0);
    return table;
}

}  // namespace quorva
