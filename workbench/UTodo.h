// The fixed questionnaire: 89 items, their texts, their option labels and the
// score of every option. Linked, unchanged, into both programs.
//
// Texts and labels are returned as Windows-1252 bytes (the answers file's
// code page); the compiled-in tables are UTF-8 and converted once by
// SplitItemBank.
#pragma once

#include <cstdint>
#include <string>

#include "platform/rtl/Classes.h"

namespace quorva {

constexpr int kItemCount = 89;
constexpr int kMaxOptions = 10;

// {option count; scores of options 1..10}; slots past the count are 0.
struct TScoreRow {
    int32_t count = 0;
    int32_t scores[kMaxOptions] = {};
    int32_t Score(int option) const { return scores[option - 1]; }  // option 1..count
};

// Builds the option lists and score rows of all items. Called once at start,
// before any other operation here. A score that is not an integer shows
// "Error en número:<text> en línea <item>" and ends the program.
void SplitItemBank();

// Items are numbered 1..89; no range check.
TScoreRow GetScoreRow(int item);
int ItemOptionCount(int item);
// The text up to its first blank ("10a."); empty when it has none.
std::string ItemLabel(int item);
const std::string& ItemText(int item);
const platform::TStringList& GetItemOptions(int item);

// The raw option string of an item ("label|score|label|score|...|"), UTF-8.
const char* ItemOptionString(int item);

// The score text as a whole decimal integer; anything else shows
// "Error en número:<text> en línea <item>" and ends the program (exit code 0).
int32_t ParseNumber(const std::string& text, int item);

// Splits one option string into its option labels (converted to Windows-1252)
// and its score row, replacing what they held. `item` is the number named by
// the error message of a bad score. A row holds at most ten options; further
// ones are dropped from both the list and the row.
void SplitOptionString(const char* optionString, platform::TStringList& labels, TScoreRow& row,
                       int item);

}  // namespace quorva
