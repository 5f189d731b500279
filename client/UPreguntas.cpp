/*
 * Finds the answers file through the settings, reads its header into descriptive questions and
 * tracks the respondent's way through them and the 89 items. LoadQuestionnaireFile gets the lines
 * from a plain or a deciphered file and leaves their parsing to ReadHeaderQuestions. TQuestionFlow
 * then works on its own copy of the questions: two counters give the position, two vectors the
 * answers, and d_ alone decides which phase is current. BuildAnswerLine turns the stored indexes
 * into the line to append.
 */
#include "client/UPreguntas.h"

#include "client/UArchivo.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/FileIO.h"
#include "platform/rtl/IniFiles.h"
#include "workbench/UTodo.h"

namespace quorva {

std::string ClientSettingsPath() { return platform::ChangeFileExt(platform::ParamStr0(), ".INI"); }

std::string ReadAnswersFileName(const std::string& settingsPath) {
    return platform::TIniFile(settingsPath).ReadString("Archivos", "Archivo", "Respuestas.txt");
}

THeaderStatus ReadHeaderQuestions(const std::vector<std::string>& lines, std::vector<TDescriptiveQuestion>& questions) {
    questions.clear();
    for (const std::string& line : lines) {
        if (line.empty()) continue;
        if (line[0] == '*') {
            // Only at the separator are the last question's answers complete, so the check waits
            // until here. Lines after the separator are not read.
            for (const auto& q : questions)
                if (q.answers.Empty()) return THeaderStatus::hsQuestionWithoutAnswers;
            return THeaderStatus::hsOk;
        }
        if (line[0] == '>') {
            // An answer before any question has nothing to join.
            if (!questions.empty()) questions.back().answers.Add(line.substr(1));
            continue;
        }
        // Tested before adding: the 100th question is accepted and a 101st gives the error.
        if (static_cast<int>(questions.size()) == kMaxDescriptiveQuestions) return THeaderStatus::hsTooManyQuestions;
        questions.push_back({line, {}});
    }
    return THeaderStatus::hsNoSeparator;
}

bool LoadQuestionnaireFile(const std::string& settingsPath, TQuestionnaireFile& file) {
    file.questions.clear();
    file.lines.Clear();
    file.fileName = ReadAnswersFileName(settingsPath);
    file.cipher = IsCipherFileName(file.fileName);
    const std::string& name = file.fileName;
    const std::string fileError = "Error en archivo " + name;

    if (!platform::FileExists(name)) {
        platform::ShowMessage("No existe el archivo " + name + " indicado");
        return false;
    }

    std::vector<std::string> lines;
    if (!file.cipher) {
        std::string bytes;
        if (!platform::ReadWholeFile(name, bytes)) {
            platform::ShowMessage(fileError);
            return false;
        }
        lines = platform::SplitLines(bytes);
    } else {
        TCipherText cipher = ReadCipherFileChecked(name);
        if (cipher.status != TCipherStatus::csOk) {
            platform::ShowMessage(fileError);
            platform::Halt(0);
        }
        file.lines.SetText(cipher.text);
        lines.assign(file.lines.begin(), file.lines.end());
    }

    // Collected apart and moved into file only on success, so a failed load leaves file.questions
    // empty.
    std::vector<TDescriptiveQuestion> questions;
    THeaderStatus status = ReadHeaderQuestions(lines, questions);
    // A deciphered text without a "*" line passes: its questions stand as read.
    bool ok = status == THeaderStatus::hsOk || (file.cipher && status == THeaderStatus::hsNoSeparator);
    if (ok && status == THeaderStatus::hsNoSeparator) {
        // ReadHeaderQuestions looks for missing answers only at a "*" line, so a text that ended
        // without one is checked here.
        for (const auto& q : questions)
            if (q.answers.Empty()) ok = false;
    }
    if (!ok) {
        platform::ShowMessage(fileError);
        return false;
    }
    file.questions = std::move(questions);
    file.formatSettings = platform::TFormatSettings::FromLocale();
    return true;
}

// The parentheses keep codes apart once they are joined: 12 means answer 1 and then answer 2, (12)
// the twelfth answer of one question.
std::string AnswerCodeOf(int index) {
    if (index <= 8) return std::string(1, static_cast<char>('1' + index));
    return "(" + std::to_string(index + 1) + ")";
}

// Members are initialised in declaration order, so questions_ is filled before its size is taken
// for descriptive_. Declaring them the other way round would break this.
TQuestionFlow::TQuestionFlow(std::vector<TDescriptiveQuestion> questions)
    : questions_(std::move(questions)), descriptive_(questions_.size(), -1), items_(kItems, -1) {}

TQuestionScreen TQuestionFlow::CurrentScreen() const {
    TQuestionScreen s;
    if (InDescriptivePhase()) {
        const TDescriptiveQuestion& dq = Question(d_);
        s.text = dq.text;
        s.options.assign(dq.answers.begin(), dq.answers.end());
        // 9 answers give one column, 10 give two and 25 give three.
        s.columns = dq.answers.Count() / 10 + 1;
        s.selected = descriptive_[static_cast<size_t>(d_ - 1)];
    } else {
        s.text = ItemText(q_);
        const platform::TStringList& options = GetItemOptions(q_);
        s.options.assign(options.begin(), options.end());
        s.columns = 1;
        s.selected = items_[static_cast<size_t>(q_ - 1)];
    }
    return s;
}

bool TQuestionFlow::Next(int selection) {
    if (selection < 0) return false;
    if (InDescriptivePhase()) {
        descriptive_[static_cast<size_t>(d_ - 1)] = selection;
        // Leaving the last question takes d_ to QuestionCount() + 1, which starts the items: with
        // 3 questions d_ goes from 3 to 4 while q_ is still 1.
        ++d_;
    } else {
        items_[static_cast<size_t>(q_ - 1)] = selection;
        if (q_ < kItems) ++q_;
    }
    return true;
}

// Undoes the steps of Next. From item 1 only d_ goes down, back to QuestionCount(), and q_ stays 1
// for the return to the items. On the first screen nothing moves.
void TQuestionFlow::Previous(int selection) {
    if (!InDescriptivePhase()) {
        items_[static_cast<size_t>(q_ - 1)] = selection;
        if (q_ > 1)
            --q_;
        else if (QuestionCount() > 0)
            --d_;  // back to the last descriptive question
    } else if (d_ > 1) {
        --d_;
    }
}

bool TQuestionFlow::Finish(int selection) {
    if (selection < 0) return false;
    items_[static_cast<size_t>(q_ - 1)] = selection;
    return true;
}

std::string TQuestionFlow::AnswerCode(int n) const { return AnswerCodeOf(DescriptiveAnswer(n)); }

std::string TQuestionFlow::BuildAnswerLine(const std::string& identifier) const {
    std::string line = "\"" + identifier + "\",\"";
    for (int n = 1; n <= QuestionCount(); ++n) line += AnswerCode(n);
    line += "\",\"";
    // Stored indexes are 0-based and the line is 1-based: 0, 2, 1 are written as 132. An item with
    // no answer would give 0, but Next and Finish refuse an empty selection.
    for (int a : items_) line += std::to_string(a + 1);
    line += "\"";
    return line;
}

std::string AnswerIdentifier(const platform::TFormatSettings& fs) {
    return platform::DateTimeToStr(platform::TDateTimeParts::Now(), fs);
}

}  // namespace quorva
