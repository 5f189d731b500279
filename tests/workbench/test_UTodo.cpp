// Item bank: item texts, option labels and score rows of the 89 items.
#include "workbench/UTodo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/rtl/CodePage.h"
#include "platform/rtl/SysUtils.h"

namespace {

using quorva::kItemCount;

// The option-label sets of the questionnaire (UTF-8).
const std::map<char, std::vector<std::string>>& OptionSets() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid for callers.
    static const std::map<char, std::vector<std::string>> sets = [] {
        std::map<char, std::vector<std::string>> s;
        s['A'] = {"siempre o casi siempre", "a menudo", "a veces", "nunca o casi nunca"};
        s['B'] = {"Siempre o casi siempre", "A menudo", "A veces", "Nunca o casi nunca"};
        // Must come after 'B' is filled: operator[] on a missing key would create an empty list
        // and copy that. The fifth label is then added to the copy and leaves 'B' at four.
        s['C'] = s['B'];
        s['C'].push_back("No trabajo a turnos");
        s['D'] = {"Puedo decidir", "Se me consulta", "Sólo recibo información", "Ninguna participación"};
        s['E'] = {"no interviene", "insuficiente", "adecuada", "excesiva"};
        s['F'] = {"no hay información", "insuficiente", "es adecuada"};
        s['G'] = {"muy clara", "clara", "poco clara", "nada clara"};
        // Differs from 'A' and 'B' only in capital letters. Labels are compared byte for byte, so
        // these sets can't be merged.
        s['H'] = {"siempre o casi siempre", "A menudo", "A veces", "Nunca o casi nunca"};
        s['I'] = s['H'];
        s['I'].push_back("No tengo, no hay otras personas");
        s['J'] = {"buenas", "regulares", "malas", "no tengo compañeros"};
        s['K'] = {"raras veces", "con frecuencia", "constantemente", "no existen"};
        s['L'] = {"deja que sean los implicados quienes solucionen el tema",
                  "pide a los mandos de los afectados que traten de buscar una solución al problema",
                  "tiene establecido un procedimiento formal de actuación",
                  "desconozco cómo se gestionan esas situaciones"};
        // Ends in "nunca", where 'A' has "nunca o casi nunca"; item 54 uses this one.
        s['M'] = {"siempre o casi siempre", "a menudo", "a veces", "nunca"};
        s['N'] = {"muy alta", "alta", "media", "baja", "muy baja"};
        s['O'] = {"excesiva", "elevada", "adecuada", "escasa", "muy escasa"};
        s['P'] = s['B'];
        s['P'].push_back("No tengo, no trato");
        s['Q'] = {"no", "a veces", "bastante", "mucho"};
        s['R'] = {"mucho", "bastante", "poco", "nada"};
        s['S'] = {"no es muy importante", "es importante", "es muy importante", "no lo sé"};
        s['T'] = {"adecuadamente", "regular", "insuficientemente",
                  "no existe posibilidad de desarrollo profesional"};
        s['U'] = {"muy adecuada", "suficiente", "insuficiente en algunos casos", "totalmente insuficiente"};
        s['V'] = {"muy satisfecho", "satisfecho", "insatisfecho", "muy insatisfecho"};
        return s;
    }();
    return sets;
}

// The set letter is a key of OptionSets, and scores holds one number per label of that set, in the
// same order. Item 29, for example, uses 'F' with three labels and the scores 9, 7 and 0. The
// label is the printed number with its full stop, not the item's position in the table.
struct ItemRow {
    const char* label;
    char set;
    std::vector<int> scores;
};

// Every item in order: label, option set, scores of its options.
const std::vector<ItemRow> kItems = {
    {"1.", 'A', {8, 7, 4, 0}},       {"2.", 'A', {9, 8, 6, 0}},       {"3.", 'A', {0, 2, 5, 9}},
    {"4.", 'A', {10, 8, 4, 0}},      {"5.", 'A', {0, 4, 7, 10}},      {"6.", 'A', {0, 2, 7, 10}},
    {"7.", 'A', {0, 3, 8, 10}},      {"8.", 'A', {0, 2, 7, 10}},      {"9.", 'A', {0, 2, 7, 10}},
    {"10a.", 'B', {0, 2, 6, 9}},     {"10b.", 'B', {0, 2, 7, 10}},    {"10c.", 'B', {0, 2, 6, 9}},
    {"10d.", 'B', {0, 2, 7, 9}},     {"10e.", 'B', {0, 3, 7, 9}},     {"10f.", 'B', {0, 3, 7, 9}},
    {"10g.", 'B', {0, 3, 7, 10}},    {"10h.", 'C', {0, 3, 7, 9, 0}},  {"11a.", 'D', {1, 3, 5, 9}},
    {"11b.", 'D', {1, 2, 5, 9}},     {"11c.", 'D', {1, 2, 4, 6}},     {"11d.", 'D', {0, 2, 4, 6}},
    {"11e.", 'D', {0, 2, 4, 6}},     {"11f.", 'D', {0, 2, 4, 6}},     {"11g.", 'D', {1, 2, 6, 9}},
    {"12a.", 'E', {6, 5, 0, 9}},     {"12b.", 'E', {6, 5, 0, 9}},     {"12c.", 'E', {6, 5, 0, 9}},
    {"12d.", 'E', {6, 5, 0, 9}},     {"13a.", 'F', {9, 7, 0}},        {"13b.", 'F', {9, 7, 0}},
    {"13c.", 'F', {9, 7, 0}},        {"13d.", 'F', {9, 6, 0}},        {"14a.", 'G', {0, 3, 7, 10}},
    {"14b.", 'G', {0, 3, 7, 10}},    {"14c.", 'G', {0, 3, 8, 10}},    {"14d.", 'G', {0, 3, 7, 10}},
    {"14e.", 'G', {0, 2, 7, 10}},    {"14f.", 'G', {0, 3, 7, 10}},    {"15a.", 'H', {10, 8, 4, 0}},
    {"15b.", 'H', {10, 8, 4, 0}},    {"15c.", 'H', {10, 8, 5, 0}},    {"15d.", 'H', {10, 8, 5, 1}},
    {"15e.", 'H', {9, 8, 5, 0}},     {"16a.", 'I', {0, 2, 6, 9, 0}},  {"16b.", 'I', {0, 2, 6, 10, 0}},
    {"16c.", 'I', {0, 2, 6, 9, 0}},  {"16d.", 'I', {0, 2, 6, 9, 0}},  {"17.", 'J', {0, 6, 10, 0}},
    {"18a.", 'K', {2, 8, 10, 0}},    {"18b.", 'K', {7, 9, 10, 0}},    {"18c.", 'K', {6, 9, 10, 0}},
    {"18d.", 'K', {7, 9, 10, 0}},    {"19.", 'L', {9, 7, 1, 8}},      {"20.", 'M', {10, 8, 6, 0}},
    {"21.", 'A', {10, 8, 3, 6}},     {"22.", 'N', {8, 5, 0, 7, 10}},  {"23.", 'A', {0, 3, 7, 10}},
    {"24.", 'A', {10, 8, 4, 0}},     {"25.", 'A', {10, 8, 3, 0}},     {"26.", 'O', {10, 8, 0, 7, 9}},
    {"27.", 'A', {9, 7, 3, 0}},      {"28.", 'A', {9, 7, 3, 0}},      {"29.", 'A', {10, 7, 3, 0}},
    {"30.", 'A', {9, 7, 3, 0}},      {"31.", 'A', {10, 8, 3, 0}},     {"32.", 'A', {9, 7, 4, 0}},
    {"33a.", 'B', {7, 4, 2, 9}},     {"33b.", 'B', {9, 4, 2, 8}},     {"33c.", 'B', {8, 4, 2, 10}},
    {"33d.", 'B', {9, 6, 2, 8}},     {"33e.", 'B', {9, 4, 2, 8}},     {"33f.", 'B', {9, 7, 3, 0}},
    {"34a.", 'P', {9, 7, 3, 0, 0}},  {"34b.", 'P', {9, 7, 3, 0, 0}},  {"34c.", 'P', {10, 8, 4, 0, 0}},
    {"34d.", 'P', {9, 7, 3, 0, 0}},  {"35.", 'A', {10, 8, 5, 0}},     {"36.", 'A', {10, 7, 4, 0}},
    {"37.", 'Q', {0, 4, 7, 10}},     {"38.", 'R', {0, 2, 8, 10}},     {"39.", 'S', {8, 4, 0, 9}},
    {"40a.", 'P', {0, 2, 7, 10, 0}}, {"40b.", 'P', {0, 3, 7, 10, 0}}, {"40c.", 'P', {0, 2, 7, 10, 0}},
    {"40d.", 'P', {0, 2, 7, 10, 0}}, {"41.", 'T', {0, 5, 8, 9}},      {"42.", 'U', {0, 2, 6, 9}},
    {"43.", 'U', {0, 3, 7, 10}},     {"44.", 'V', {0, 2, 7, 9}},
};

// The texts that must stand word for word.
const std::map<int, std::string> kFixedTexts = {
    {1, "1. ¿Trabajas los sábados?"},
    {17, "10h. ¿Puedes tomar decisiones relativas a la distribución de los turnos rotativos?"},
    {29, "13a. ¿Cómo valoras el grado de información que te proporciona la empresa sobre las "
         "posibilidades de formación?"},
    {53, "19. Tu empresa, frente a situaciones de conflicto interpersonal entre trabajadores:"},
    {56, "22. En general, ¿cómo consideras la atención que debes mantener para realizar tu trabajo?"},
    {89, "44. Considerando los deberes y responsabilidades de tu trabajo ¿estás satisfecho con el "
         "salario que recibes?"},
};

// Replaces the user during a test: messages are kept in order for comparison, and questions and
// file dialogs are answered as if cancelled, so no test waits for input.
class RecordingHook : public platform::TUserHook {
public:
    std::vector<std::string> messages;
    void ShowMessage(const std::string& text) override { messages.push_back(text); }
    platform::TModalResult Ask(const std::string&, platform::TMsgDlgType,
                               const std::vector<platform::TModalResult>&) override {
        return platform::TModalResult::mrCancel;
    }
    std::optional<std::string> ChooseFile(const platform::TFileDialogRequest&) override {
        return std::nullopt;
    }
    // Must not return, as its declaration promises. Throwing meets that and unwinds to the test,
    // whereas a real exit would end the whole test run.
    [[noreturn]] void Halt(int exitCode) override { throw platform::EProgramHalt{exitCode}; }
};

// Installs a hook for the length of a scope and puts the earlier one back on exit, including when
// a halt leaves the scope by exception. It doesn't own the hook, which therefore has to outlive
// it: declare the hook first, since locals are destroyed in reverse order.
class ScopedHook {
public:
    explicit ScopedHook(platform::TUserHook* hook) : previous_(platform::SetUserHook(hook)) {}
    ~ScopedHook() { platform::SetUserHook(previous_); }

private:
    platform::TUserHook* previous_;
};

class ItemBankTest : public ::testing::Test {
protected:
    // Splits the item bank once, before the first test of this suite, so that the texts, options
    // and score rows are ready when the tests read them. The SplitOptionString tests pass their
    // own strings and do without it.
    static void SetUpTestSuite() { quorva::SplitItemBank(); }
};

// Lower-cased words of a Windows-1252 text (ASCII letters only are folded).
std::vector<std::string> Words(const std::string& text) {
    std::vector<std::string> words;
    std::string word;
    // The unsigned type matters: where char is signed, accented letters would be negative, which
    // std::isalpha doesn't accept and which would fail the comparison with 0xC0.
    for (unsigned char c : text) {
        // Accented letters of Windows-1252 start at 0xC0, while the opening question mark is 0xBF
        // and so separates words. "¿Trabajas los sábados?" gives trabajas, los and sábados.
        if (std::isalpha(c) || c >= 0xC0) {
            word += static_cast<char>(std::tolower(c));
        } else if (!word.empty()) {
            // Reached only with letters collected, so a run of separators, such as a comma and a
            // blank, adds no empty word.
            words.push_back(word);
            word.clear();
        }
    }
    // A text that ends in a letter has no separator to close its last word.
    if (!word.empty())
        words.push_back(word);
    return words;
}

TEST_F(ItemBankTest, TextsFollowTheWritingRules) {
    // Stops the test at once on a mismatch, because the loop indexes kItems by item number minus
    // one.
    ASSERT_EQ(kItems.size(), static_cast<size_t>(kItemCount));
    const std::set<std::string> secondPerson = {"tu", "tus", "te", "ti", "contigo"};
    const char questionOpen = '\xBF';  // "¿" in Windows-1252
    for (int item = 1; item <= kItemCount; ++item) {
        SCOPED_TRACE("item " + std::to_string(item));
        const std::string& text = quorva::ItemText(item);
        const std::string label = kItems[static_cast<size_t>(item - 1)].label;
        EXPECT_EQ(quorva::ItemLabel(item), label);
        // Searching backwards from position 0 can match only at the start, which makes this a
        // prefix test.
        EXPECT_EQ(text.rfind(label + " ", 0), 0u) << platform::Cp1252ToUtf8(text);
        // One byte per character in the item's code page.
        EXPECT_GE(text.size(), 25u);
        EXPECT_LE(text.size(), 195u);
        // Only plain blanks inside, no control characters or doubled blanks.
        EXPECT_EQ(text.find("  "), std::string::npos);
        EXPECT_TRUE(std::none_of(text.begin(), text.end(),
                                 [](char c) { return static_cast<unsigned char>(c) < 0x20; }));
        // At most one question mark. Without any, find gives npos, adding 1 wraps to 0, and the
        // second search again finds nothing; item 53 passes that way.
        EXPECT_EQ(text.find('?', text.find('?') + 1), std::string::npos);
        // Item 53 is a statement that its options complete, so it ends in a colon, and the rules
        // for questions below are skipped.
        if (item == 53) {
            EXPECT_EQ(text.back(), ':');
            EXPECT_EQ(text.find(questionOpen), std::string::npos);
            continue;
        }
        // A question: one "¿" after the label, closed by the final "?".
        const size_t open = text.find(questionOpen);
        // Has to hold before open is used: npos + 1 would wrap to 0, and the checks below would
        // examine the whole text, label included.
        ASSERT_NE(open, std::string::npos) << platform::Cp1252ToUtf8(text);
        // An introduction may stand between label and question, as in "22. En general, ¿cómo...",
        // so the position is given a lower bound, not a fixed value.
        EXPECT_GT(open, label.size());
        EXPECT_EQ(text.find(questionOpen, open + 1), std::string::npos);
        EXPECT_EQ(text.back(), '?');
        // Addressed to the respondent as "tú": a second-person pronoun, or a
        // second-person verb opening the question ("¿Trabajas", "¿Cómo participas").
        const std::vector<std::string> words = Words(text.substr(label.size()));
        const std::vector<std::string> asked = Words(text.substr(open + 1));
        const bool pronoun = std::any_of(words.begin(), words.end(),
                                         [&](const std::string& w) { return secondPerson.count(w) > 0; });
        // Looks at no more than the first two words, which covers a verb on its own or after a
        // question word; min keeps the end iterator in range for shorter texts. The length test
        // keeps short words in -s, such as "los" or "es", from passing as verbs.
        const bool verb = std::any_of(asked.begin(), asked.begin() + std::min<size_t>(asked.size(), 2),
                                      [](const std::string& w) { return w.size() > 3 && w.back() == 's'; });
        EXPECT_TRUE(pronoun || verb) << platform::Cp1252ToUtf8(text);
        EXPECT_EQ(std::count(words.begin(), words.end(), "usted"), 0);
    }
}

TEST_F(ItemBankTest, TextsAreDistinctAndTheQuotedOnesStandWordForWord) {
    std::set<std::string> seen;
    size_t total = 0;
    for (int item = 1; item <= kItemCount; ++item) {
        const std::string& text = quorva::ItemText(item);
        // Compares from the first blank on, since the differing labels would make two identical
        // questions look distinct. The insertion reports false for a text already present.
        EXPECT_TRUE(seen.insert(text.substr(text.find(' '))).second) << "item " << item;
        total += text.size();
    }
    // The whole questionnaire runs to roughly 9,200 characters.
    EXPECT_GT(total, 8000u);
    EXPECT_LT(total, 10500u);
    // The expected texts are UTF-8 in the source and must be converted first; unconverted, "¿"
    // would be two bytes against one in the bank.
    for (const auto& [item, utf8] : kFixedTexts)
        EXPECT_EQ(quorva::ItemText(item), platform::Utf8ToCp1252(utf8)) << "item " << item;
    // Texts come in the answers file's code page: "¿" and "á" are single bytes.
    EXPECT_EQ(quorva::ItemText(1), "1. \xBFTrabajas los s\xE1" "bados?");
}

// Items are numbered straight through, sub-items included, so the printed number falls behind:
// 10a. to 10h. are items 10 to 17, and the question printed as 19. is item 53.
TEST_F(ItemBankTest, LabelsOfSubItemsAndPlainItems) {
    EXPECT_EQ(quorva::ItemLabel(1), "1.");
    EXPECT_EQ(quorva::ItemLabel(10), "10a.");
    EXPECT_EQ(quorva::ItemLabel(17), "10h.");
    EXPECT_EQ(quorva::ItemLabel(53), "19.");
    EXPECT_EQ(quorva::ItemLabel(89), "44.");
}

TEST_F(ItemBankTest, OptionsAndScoresOfEveryItem) {
    for (int item = 1; item <= kItemCount; ++item) {
        SCOPED_TRACE("item " + std::to_string(item));
        const ItemRow& expected = kItems[static_cast<size_t>(item - 1)];
        const std::vector<std::string>& labels = OptionSets().at(expected.set);
        // Guards the table itself: if labels and scores differed in number, the expected values
        // below would be paired wrongly or read past the end.
        ASSERT_EQ(labels.size(), expected.scores.size());

        const platform::TStringList& options = quorva::GetItemOptions(item);
        // Needs to stop here on a mismatch, as the loop below uses the bank's count to index the
        // expected labels.
        ASSERT_EQ(options.Count(), static_cast<int>(labels.size()));
        EXPECT_EQ(quorva::ItemOptionCount(item), options.Count());
        for (int i = 0; i < options.Count(); ++i)
            EXPECT_EQ(options[i], platform::Utf8ToCp1252(labels[static_cast<size_t>(i)]));

        const quorva::TScoreRow row = quorva::GetScoreRow(item);
        ASSERT_EQ(row.count, static_cast<int32_t>(expected.scores.size()));
        // Runs past the item's own options up to kMaxOptions, since unused places must score 0.
        // For item 29 with three options, options 4 to 10 are expected to be 0.
        for (int option = 1; option <= quorva::kMaxOptions; ++option) {
            const int want = option <= row.count ? expected.scores[static_cast<size_t>(option - 1)] : 0;
            EXPECT_EQ(row.Score(option), want) << "option " << option;
        }
    }
}

TEST_F(ItemBankTest, OptionCountsAcrossTheQuestionnaire) {
    std::map<int, int> itemsWith;
    for (int item = 1; item <= kItemCount; ++item)
        ++itemsWith[quorva::ItemOptionCount(item)];
    // The counts cover the questionnaire: 4 + 70 + 15 = 89 items. The five-option ones are items
    // 17, 44 to 47, 56, 60, 73 to 76 and 82 to 85.
    EXPECT_EQ(itemsWith, (std::map<int, int>{{3, 4}, {4, 70}, {5, 15}}));

    const quorva::TScoreRow shifts = quorva::GetScoreRow(17);
    EXPECT_EQ(shifts.count, 5);
    EXPECT_EQ(shifts.Score(5), 0);
    for (int item = 29; item <= 32; ++item)
        EXPECT_EQ(quorva::ItemOptionCount(item), 3) << "item " << item;
}

TEST_F(ItemBankTest, LabelsKeepCommasBlanksAndAccents) {
    // Commas and blanks belong to a label and must not split it. List positions start at 0, so [1]
    // is the second option of item 53 and [4] below is the fifth of item 44.
    const platform::TStringList& options = quorva::GetItemOptions(53);
    ASSERT_EQ(options.Count(), 4);
    EXPECT_EQ(options[1],
              "pide a los mandos de los afectados que traten de buscar una soluci\xF3n al problema");
    EXPECT_EQ(quorva::GetItemOptions(44)[4], "No tengo, no hay otras personas");
    EXPECT_EQ(quorva::GetItemOptions(18)[2], "S\xF3lo recibo informaci\xF3n");
}

// The string alternates label and score, with '|' closing each of them. Here that makes three
// pairs: "uno, dos" with -3, an empty label with 10, and "trés" with 4. An empty label is kept, a
// sign before the number is accepted, and the UTF-8 "é" arrives as a single byte.
TEST(SplitOptionString, SplitsLabelsAndScores) {
    platform::TStringList labels{"left over"};
    quorva::TScoreRow row;
    // Leaves stale data in both outputs, to show that a call replaces the old labels and clears
    // scores beyond the new ones: the 99 has to become 0.
    row.scores[6] = 99;
    quorva::SplitOptionString("uno, dos|-3||10|tr\xC3\xA9s|+4|", labels, row, 1);
    EXPECT_EQ(labels, (platform::TStringList{"uno, dos", "", "tr\xE9s"}));
    EXPECT_EQ(row.count, 3);
    EXPECT_EQ(std::vector<int>(row.scores, row.scores + quorva::kMaxOptions),
              (std::vector<int>{-3, 10, 4, 0, 0, 0, 0, 0, 0, 0}));

    // An empty string is valid input and means no options; the three labels from the call before
    // must be gone.
    quorva::SplitOptionString("", labels, row, 1);
    EXPECT_TRUE(labels.Empty());
    EXPECT_EQ(row.count, 0);
}

// Of twelve pairs the first ten are kept and the others dropped without an error, which keeps the
// writes inside the row's fixed array. The tenth is labels[9] but Score(10), as the list counts
// from 0 and Score from 1.
TEST(SplitOptionString, KeepsAtMostTenOptions) {
    std::string text;
    for (int i = 1; i <= 12; ++i)
        text += "o" + std::to_string(i) + "|" + std::to_string(i) + "|";
    platform::TStringList labels;
    quorva::TScoreRow row;
    quorva::SplitOptionString(text.c_str(), labels, row, 1);
    EXPECT_EQ(row.count, quorva::kMaxOptions);
    EXPECT_EQ(labels.Count(), quorva::kMaxOptions);
    EXPECT_EQ(labels[9], "o10");
    EXPECT_EQ(row.Score(10), 10);
}

TEST(SplitOptionString, MalformedScoreEndsTheProgram) {
    struct Case {
        const char* options;
        int item;
        const char* message;
    };
    // The message quotes the rejected text as it stands, followed by the item number. Parsing is
    // strict: a leading blank, as in " 2", is refused, and a missing score counts as an empty
    // number. 99999999999 consists of digits alone but exceeds the 32-bit limit of 2,147,483,647.
    const Case cases[] = {
        {"a|1|b|x|", 7, "Error en número:x en línea 7"},
        {"a|1|b| 2|", 12, "Error en número: 2 en línea 12"},
        {"a||", 3, "Error en número: en línea 3"},
        {"a|1|b|", 89, "Error en número: en línea 89"},  // label without a score
        {"a|99999999999|", 5, "Error en número:99999999999 en línea 5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        RecordingHook hook;
        ScopedHook scoped(&hook);
        platform::TStringList labels;
        quorva::TScoreRow row;
        try {
            quorva::SplitOptionString(c.options, labels, row, c.item);
            // Records the failure without leaving the function, unlike FAIL, so the remaining
            // cases still run.
            ADD_FAILURE() << "the program went on";
        } catch (const platform::EProgramHalt& halt) {
            EXPECT_EQ(halt.exitCode, 0);
        }
        // Exactly one message is expected, so splitting has to end at the first bad score.
        EXPECT_EQ(hook.messages, std::vector<std::string>{c.message});
    }
}

}  // namespace
