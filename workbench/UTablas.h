// "Datos descriptivos": how the questionnaires of the loaded file fall into
// the risk bands of every factor, for all of them and for each answer of
// each descriptive question, laid out as table items. Counting and cell texts
// take plain data so that they work without a window.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "workbench/UCuestionario.h"
#include "workbench/UEstudio.h"

namespace richtext {
class TDVTableItemInfo;
class TDVDocumentHooks;
}  // namespace richtext

namespace quorva {

// v x 100 div total in decimal, truncating; "0" when total is not above 0.
std::string PercentText(int64_t v, int64_t total);

// The shares of a row's bands in factor f (1..9): a blank, then for each band
// two blanks and its PercentText against the row's count.
std::string BandShareText(const TValor& row, int f);

// The header of factor f's column: the first ten characters of its
// Windows-1252 name.
std::string FactorColumnHeader(int f);

// The counting rows of one run: all questionnaires, and one row per answer
// of each descriptive question, named by the answer lines.
struct TDescriptiveCounts {
    TValor All{"Todos los cuestionarios"};
    std::vector<std::vector<TValor>> ByQuestion;  // [question - 1][answer - 1]
};

// Counts every questionnaire in one pass. A record's answer to a question
// is not counted when its code lies outside 1..the question's answers or the
// record has fewer answers than the question's number.
TDescriptiveCounts CountDescriptive(const TCuestionarioList& questionnaires, const TPreguntaList& questions);

// The first table: the header row, the band abbreviations and the row of all
// questionnaires (3 x 11).
std::unique_ptr<richtext::TDVTableItemInfo> MakeTotalsTable(const TValor& all, richtext::TDVDocumentHooks* data);

// One row per answer: its line, its count and, when it was chosen at all,
// the band shares of each factor (rows.size() x 11). Nil for no rows.
std::unique_ptr<richtext::TDVTableItemInfo> MakeAnswersTable(const std::vector<TValor>& rows,
                                                             richtext::TDVDocumentHooks* data);

}  // namespace quorva
