/*
 * Loads an answers file into the state the window works on and runs the window's commands over it.
 * One reader serves a whole load: the header lines fill the question records and the two selection
 * lists, then a parser built from those questions turns the remaining lines into records. Both
 * lists have one entry per header line, so moving, saving and restoring a choice works by position
 * alone. The profile is computed from whatever choice stands in the right list at that moment.
 */
#include "workbench/UDatos.h"

#include <charconv>

#include "platform/rtl/FileIO.h"
#include "platform/rtl/SysUtils.h"

namespace quorva {

using platform::IntToStr;

// Several messages of one line count as one bad line, because the count rises only when line_
// differs from lastBad_. All messages of the 20th bad line are shown; the next bad line makes the
// count 21 and stays silent.
void TLimitedMessages::Message(const std::string& utf8) {
    if (line_ != lastBad_) {
        lastBad_ = line_;
        ++badLines_;
    }
    if (badLines_ <= TDatosPerfil::kShownBadLines) platform::ShowMessage(utf8);
}

// After 25 bad lines the box reports 5; after 20 or fewer it does not appear.
void TLimitedMessages::Finish() const {
    if (badLines_ > TDatosPerfil::kShownBadLines)
        platform::ShowMessage("Hay " + IntToStr(badLines_ - TDatosPerfil::kShownBadLines) +
                              " líneas erróneas más que no se muestran");
}

// Leaves AnswersFileName, StatusText and the three flags alone; the callers set those. The study's
// selection is dropped before the records are destroyed.
void TDatosPerfil::ClearLoadedData() {
    Study.ForgetSelection();
    ValidQuestionnaires.clear();
    Questions.clear();
    QuestionLines.Clear();
    HeaderLines.Clear();
    LeftList.Clear();
    RightList.Clear();
    SelectionMsgs.clear();
    FilterTemplate.clear();
    VariableCount = 0;
    LineCounter = 0;
}

bool TDatosPerfil::ReadAnswers(platform::TStream& stream, TMessageSink& sink) {
    ClearLoadedData();
    TTextReader reader(stream);

    // Answers that stand before the first question go here and are never used.
    TPregunta catchAll("Valores sin pregunta");
    TPregunta* current = &catchAll;
    int32_t questionCount = 0;
    int32_t answerCount = 0;
    size_t headerBytes = 0;
    std::string_view line;
    // The "*" line is consumed here, so the second loop starts right after it. Without such a line
    // the whole file is header and no questionnaire is read.
    while (reader.ReadLine(line)) {
        if (line.empty()) continue;
        if (line.front() == '*') break;
        headerBytes += line.size();
        // Tested before the line is stored: 10000 lines pass and the next one refuses the file.
        // headerBytes already includes the current line.
        if (HeaderLines.Count() >= kMaxHeaderLines || headerBytes > kMaxHeaderBytes) {
            sink.BeginLine(reader.LineCount());
            sink.Message("Cabecera demasiado larga en la línea " + IntToStr(reader.LineCount()) +
                         ": el archivo no parece un archivo de respuestas");
            ClearLoadedData();
            return false;
        }
        std::string text(line);
        const bool question = text.front() != '>';
        HeaderLines.Add(text);
        if (question) {
            ++questionCount;
            answerCount = 0;
            QuestionLines.Add(text);
            Questions.push_back(std::make_unique<TPregunta>(text));
            current = Questions.back().get();
        } else {
            ++answerCount;
            current->Add(text);
        }
        // A question line has just reset answerCount, so it gets "0" and its answers get "1", "2"
        // and so on; the tenth gets ":", code 58.
        SelectionMsgs.push_back(TEMsg{std::string(1, static_cast<char>(48 + answerCount)), questionCount});
        // A question stands in both lists, while an answer starts on the left with an empty string
        // opposite. text is moved only in the last step because this one still reads it.
        RightList.Add(question ? text : std::string());
        LeftList.Add(std::move(text));
    }
    VariableCount = questionCount;
    FilterTemplate.assign(static_cast<size_t>(questionCount), TIntegerList());

    // Built only now, since it needs the finished header for the number of answers of each
    // question.
    TAnswerParser parser(Questions, MakeScoringModel());
    while (reader.ReadLine(line)) {
        if (line.empty()) continue;
        if (auto record = parser.Parse(line, reader.LineCount(), sink)) ValidQuestionnaires.push_back(std::move(record));
    }
    ValidQuestionnaires.shrink_to_fit();
    LineCounter = reader.LineCount();
    return true;
}

bool TDatosPerfil::LoadAnswersFile() {
    // Every failure path goes through here, because an exception can arrive while the lists are
    // half filled.
    auto fail = [this] {
        ClearLoadedData();
        FileLoaded = ProfileComputed = ChartDrawn = false;
        return false;
    };
    if (!platform::FileExists(AnswersFileName)) {
        platform::ShowMessage("Archivo " + AnswersFileName + " no existe");
        return fail();
    }
    try {
        platform::TFileStream stream(AnswersFileName, platform::TFileMode::fmOpenRead);
        TLimitedMessages messages;
        const bool read = ReadAnswers(stream, messages);
        messages.Finish();
        if (!read) return fail();
    } catch (const platform::Exception& e) {
        platform::ShowMessage(e.what());
        return fail();
    }
    // A failed write shows its own message but does not undo the load.
    WriteSalida();
    FileLoaded = true;
    ProfileComputed = false;
    ChartDrawn = false;
    return true;
}

// "salida.txt" in the current folder: the nine factor scores of every valid
// questionnaire, each followed by a comma.
bool TDatosPerfil::WriteSalida() const {
    std::string out;
    out.reserve(ValidQuestionnaires.size() * 32);
    // A score takes at most 11 characters, as in "-2147483648", plus its comma; the 2 extra bytes
    // hold CR LF.
    char line[kFactorCount * 12 + 2];
    for (const auto& q : ValidQuestionnaires) {
        char* p = line;
        for (int f = 1; f <= kFactorCount; ++f) {
            p = std::to_chars(p, p + 11, q->FactorScore(f)).ptr;
            *p++ = ',';
        }
        *p++ = '\r';
        *p++ = '\n';
        out.append(line, p);
    }
    std::string dir = platform::GetCurrentDir();
    // The root folder already ends in a slash.
    if (!dir.empty() && dir.back() != '/') dir += '/';
    std::string error;
    if (!platform::AtomicReplaceFile(dir + "salida.txt", out, &error)) {
        platform::ShowMessage(error);
        return false;
    }
    return true;
}

bool TDatosPerfil::ChooseAnswersFile(const std::string& fileName) {
    AnswersFileName = fileName;
    if (LoadAnswersFile()) {
        StatusText = LoadedStatusText(AnswersFileName, ValidQuestionnaires.size());
        return true;
    }
    AnswersFileName.clear();
    StatusText = kBadFileStatus;
    return false;
}

std::string TDatosPerfil::LoadedStatusText(const std::string& fileName, size_t questionnaires) {
    return "Archivo en curso:" + fileName + "(" + IntToStr(static_cast<int64_t>(questionnaires)) + " cuestionarios)";
}

int32_t TDatosPerfil::VariableAnswerCount(int n) const {
    if (n < 0 || static_cast<size_t>(n) >= Questions.size()) return 0;
    return Questions[static_cast<size_t>(n)]->AnswerCount;
}

std::string TDatosPerfil::VariableLine(int n) const {
    if (n < 0 || n >= QuestionLines.Count()) return {};
    return QuestionLines[n];
}

// Only a string beginning with ">" moves, so question lines and emptied entries stay put. The
// source is cleared explicitly because a moved-from string has unspecified content, and an empty
// string is what marks an entry as being on the other side.
void TDatosPerfil::MoveToRight(int index) {
    if (index < 0 || index >= LeftList.Count() || index >= RightList.Count()) return;
    if (LeftList[index].empty() || LeftList[index].front() != '>') return;
    RightList[index] = std::move(LeftList[index]);
    LeftList[index].clear();
}

void TDatosPerfil::MoveToLeft(int index) {
    if (index < 0 || index >= LeftList.Count() || index >= RightList.Count()) return;
    if (RightList[index].empty() || RightList[index].front() != '>') return;
    LeftList[index] = std::move(RightList[index]);
    RightList[index].clear();
}

void TDatosPerfil::ComputeProfile() {
    ProfileComputed = false;
    // The qualifier is needed: inside this method the plain name would find the member, not the
    // free function.
    if (quorva::ComputeProfile(Study, RightList, FilterTemplate, ValidQuestionnaires)) {
        ProfileComputed = true;
        ChartDrawn = false;
    }
}

std::string TDatosPerfil::SelectedCountText() const {
    return IntToStr(Study.SelectedCount()) + " Cuestionarios seleccionados";
}

// An answer that is not chosen is written as an empty line, which keeps every line at its entry's
// position, as ReadSelection needs.
bool TDatosPerfil::SaveSelection(const std::string& path) const {
    std::string out;
    for (const std::string& s : RightList) {
        out += s;
        out += "\r\n";
    }
    std::string error;
    if (!platform::AtomicReplaceFile(path, out, &error)) {
        platform::ShowMessage(error);
        return false;
    }
    return true;
}

bool TDatosPerfil::ReadSelection(const std::string& path) {
    std::string bytes, error;
    if (!platform::ReadWholeFile(path, bytes, &error)) {
        platform::ShowMessage(error);
        return false;
    }
    const std::vector<std::string> lines = platform::SplitLines(bytes);
    // Checked before anything moves, so a refused file leaves both lists as they were.
    if (lines.size() != static_cast<size_t>(LeftList.Count()) || LeftList.Count() != RightList.Count()) {
        platform::ShowMessage("Las listas no coinciden");
        return false;
    }
    // Every chosen answer goes back first, so the file's choice replaces the current one instead
    // of adding to it.
    for (int i = 0; i < RightList.Count(); ++i) {
        if (!RightList[i].empty() && RightList[i].front() == '>') {
            LeftList[i] = std::move(RightList[i]);
            RightList[i].clear();
        }
    }
    // Only the first character of a file line counts; its text is not compared with the entry's.
    // If the third line is ">No", entry 2 moves whatever it says.
    for (int i = 0; i < LeftList.Count(); ++i) {
        const std::string& wanted = lines[static_cast<size_t>(i)];
        // An empty left entry has nothing to move (the right one keeps its text).
        if (!wanted.empty() && wanted.front() == '>' && !LeftList[i].empty()) {
            RightList[i] = std::move(LeftList[i]);
            LeftList[i].clear();
        }
    }
    return true;
}

}  // namespace quorva
