// What the main window holds of the loaded study, without any widget: the
// answers file and its header, the valid questionnaires, the two selection
// lists, the study and the state flags, with the operations the window's
// commands run on them. The window binds the lists to its list boxes and
// asks the user for file names; everything else happens here.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/rtl/Classes.h"
#include "workbench/UCuestionario.h"
#include "workbench/UEstudio.h"

namespace quorva {

// Shows the parser's messages of the first bad lines (TDatosPerfil::
// kShownBadLines of them) and counts the others, so that a file full of bad
// lines does not open a box for each; Finish says how many were not shown.
class TLimitedMessages : public TMessageSink {
public:
    void BeginLine(int64_t lineNo) override { line_ = lineNo; }
    void Message(const std::string& utf8) override;
    void Finish() const;

private:
    int64_t line_ = 0;
    int64_t lastBad_ = -1;
    int64_t badLines_ = 0;
};

class TDatosPerfil {
public:
    // Bad answer lines whose messages a load shows; the rest are only counted.
    static constexpr int kShownBadLines = 20;
    // A header beyond these is no study's: the file is refused rather than
    // turned into millions of questions.
    static constexpr int kMaxHeaderLines = 10000;
    static constexpr size_t kMaxHeaderBytes = size_t{4} << 20;

    TDatosPerfil() = default;
    TDatosPerfil(const TDatosPerfil&) = delete;
    TDatosPerfil& operator=(const TDatosPerfil&) = delete;

    // --- Answers file -------------------------------------------------------

    // Loads the file named by AnswersFileName: header, questions, selection
    // lists, valid questionnaires; writes "salida.txt" in the current folder.
    // False (after a message) when the file is missing or cannot be read; the
    // previous data and the three flags are then cleared as well.
    bool LoadAnswersFile();
    // The load's reading part over an open stream, messages to sink (the
    // caller limits them); "salida.txt" is not written and no flag changes.
    // False, with everything emptied, when the header is too long.
    bool ReadAnswers(platform::TStream& stream, TMessageSink& sink);
    // The road of "Selección Archivo" once a name is chosen: load it and set
    // StatusText; on failure the name is emptied. True on success.
    bool ChooseAnswersFile(const std::string& fileName);

    // Status texts (UTF-8).
    static std::string LoadedStatusText(const std::string& fileName, size_t questionnaires);
    static constexpr const char* kNoFileStatus = "Sin archivo de datos";
    static constexpr const char* kBadFileStatus = "Archivo erróneo";

    // Serve the manual-entry window; n is 0-based. 0 and "" out of range.
    int32_t VariableAnswerCount(int n) const;
    std::string VariableLine(int n) const;

    // --- Sample selection ---------------------------------------------------

    // Double click on the left list: an answer entry moves to the right list.
    void MoveToRight(int index);
    // Double click on the right list: the mirror image.
    void MoveToLeft(int index);
    // "Calcular": filters the valid questionnaires by the right list and
    // computes the profile; sets ProfileComputed and clears ChartDrawn unless
    // the statistics failed.
    void ComputeProfile();
    // "%d Cuestionarios seleccionados" with the sample size.
    std::string SelectedCountText() const;
    // "Guardar Sel": the right list's strings, one CR LF line each. False
    // (after a message) when the file cannot be written.
    bool SaveSelection(const std::string& path) const;
    // "Leer Seleccion": puts the chosen answers back, then moves to the right
    // list every entry at whose position the file has a ">" line. A file with
    // another line count shows "Las listas no coinciden" and moves nothing.
    bool ReadSelection(const std::string& path);

    // --- State --------------------------------------------------------------

    bool FileLoaded = false;
    bool ProfileComputed = false;
    bool ChartDrawn = false;
    int32_t VariableCount = 0;
    TCuestionarioList ValidQuestionnaires;
    platform::TStringList QuestionLines;
    platform::TStringList HeaderLines;
    TVariables FilterTemplate;
    std::string AnswersFileName;  // UTF-8 path; empty when none
    TEstudio Study;
    TPreguntaList Questions;
    int64_t LineCounter = 0;  // lines read by the last load
    std::string StatusText = kNoFileStatus;

    // The selection lists: one entry per header line in each, and one TEMsg
    // per position shared by both. Moving an entry changes only strings.
    platform::TStringList LeftList;
    platform::TStringList RightList;
    std::vector<TEMsg> SelectionMsgs;

private:
    void ClearLoadedData();
    bool WriteSalida() const;
};

}  // namespace quorva
