// The client's questionnaire without its windows: the settings file, the
// descriptive questions read from the answers file's header, the question-by-
// question flow with the answers given so far, and the answer line.
#pragma once

#include <string>
#include <vector>

#include "platform/rtl/Classes.h"
#include "platform/rtl/SysUtils.h"

namespace quorva {

constexpr int kMaxDescriptiveQuestions = 100;

// A descriptive question of the header; texts are Windows-1252 bytes, the
// answers without their leading ">".
struct TDescriptiveQuestion {
    std::string text;
    platform::TStringList answers;
};

// What the client knows of its answers file once the header is read.
struct TQuestionnaireFile {
    std::string fileName;  // as the settings file gives it
    bool cipher = false;   // ".cif": read and rewritten whole
    std::vector<TDescriptiveQuestion> questions;
    platform::TStringList lines;  // the deciphered text of a ".cif" file
    platform::TFormatSettings formatSettings;
};

// The settings file beside the program: its own path with ".INI".
std::string ClientSettingsPath();
// Section "Archivos", key "Archivo", default "Respuestas.txt"; used unchanged.
std::string ReadAnswersFileName(const std::string& settingsPath);

enum class THeaderStatus { hsOk, hsTooManyQuestions, hsNoSeparator, hsQuestionWithoutAnswers };

// Collects the descriptive questions of a header from its lines: empty lines
// are skipped, the first line beginning with "*" ends the header, a line
// beginning with ">" is an answer of the current question (and skipped before
// the first one), any other line starts a new question.
THeaderStatus ReadHeaderQuestions(const std::vector<std::string>& lines, std::vector<TDescriptiveQuestion>& questions);

// Reads the settings and the header of the answers file into file. Failures
// are shown through the user hook and give false: the question window then
// closes, which ends the program. A ".cif" file that cannot be deciphered to
// a text ends the program at once (platform::Halt(0)).
bool LoadQuestionnaireFile(const std::string& settingsPath, TQuestionnaireFile& file);

// The code of the answer with the 0-based index i: "1".."9" for the first
// nine, the number in parentheses from the tenth on ("(10)").
std::string AnswerCodeOf(int index);

// One screen of the questionnaire.
struct TQuestionScreen {
    std::string text;                  // Windows-1252
    std::vector<std::string> options;  // Windows-1252
    int columns = 1;
    int selected = -1;  // 0-based, -1 for none
};

// The position in the questionnaire and the answers given: D is the current
// descriptive question, Q the current item (both 1-based); answers are 0-based
// option indexes, -1 for none. Descriptive questions come first; with none
// the flow starts at item 1.
class TQuestionFlow {
public:
    static constexpr int kItems = 89;

    explicit TQuestionFlow(std::vector<TDescriptiveQuestion> questions = {});

    int QuestionCount() const { return static_cast<int>(questions_.size()); }
    const TDescriptiveQuestion& Question(int n) const { return questions_.at(static_cast<size_t>(n - 1)); }
    int D() const { return d_; }
    int Q() const { return q_; }
    bool InDescriptivePhase() const { return d_ <= QuestionCount(); }
    // "Terminar" stands in place of "Siguiente >" on the last item.
    bool OnLastItem() const { return !InDescriptivePhase() && q_ == kItems; }
    int DescriptiveAnswer(int n) const { return descriptive_.at(static_cast<size_t>(n - 1)); }
    int ItemAnswer(int q) const { return items_.at(static_cast<size_t>(q - 1)); }

    TQuestionScreen CurrentScreen() const;

    // "Siguiente >": false (nothing moves) when nothing is selected.
    bool Next(int selection);
    // "< Anterior": keeps the selection of an item (possibly none) and steps back.
    void Previous(int selection);
    // "Terminar": keeps the last item's selection; false when nothing is selected.
    bool Finish(int selection);

    // The code of descriptive question n for the answer line.
    std::string AnswerCode(int n) const;
    // The whole answer line, without CR LF: identifier, codes and item answers
    // as three double-quoted fields.
    std::string BuildAnswerLine(const std::string& identifier) const;

private:
    std::vector<TDescriptiveQuestion> questions_;
    int d_ = 1;
    int q_ = 1;
    std::vector<int> descriptive_;
    std::vector<int> items_;
};

// The identifier of an answer line: the current date and time printed with the
// settings (short date, a blank, long time), as Windows-1252 bytes.
std::string AnswerIdentifier(const platform::TFormatSettings& fs);

}  // namespace quorva
