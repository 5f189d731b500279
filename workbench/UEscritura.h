// Writing answers files: the header of a new study, and the answer lines that
// are typed in by hand or merged from another file, appended to the loaded
// file. Nothing here uses a window: file names come from the caller and
// messages go through the user hook.
#pragma once

#include <string>
#include <vector>

#include "platform/rtl/Classes.h"
#include "workbench/UDatos.h"

namespace quorva {

// The separator line the workbench writes under a header: 40 "*".
extern const std::string kSeparatorLine;

// The header proposed to the user for a new study, one line per entry (UTF-8).
const std::vector<std::string>& ExampleHeader();

// The bytes of a new answers file: every header line (Windows-1252) followed
// by CR LF, then the separator line and CR LF.
std::string HeaderFileBytes(const platform::TStringList& lines);

// Writes a new answers file holding the header lines typed by the user
// (UTF-8), replacing the file as a whole. False after a message when it
// cannot be written; an existing file is then left as it was.
bool WriteHeaderFile(const std::string& path, const platform::TStringList& utf8Lines);

// When path names an existing file, asks whether to write over it; true only
// for the answer Yes. True when there is no such file.
bool ConfirmOverwrite(const std::string& path);

// Answer lines waiting to be appended to the loaded answers file, in order.
// A batch is what one manual-entry session or one merge produced. Lines that
// an append could not write stay, bound to the file they were meant for, and
// go first with the next batch for that file, so that nothing typed is lost
// and nothing lands in another study's file.
class TPendingLines {
public:
    // Starts a new batch for the answers file target: forgets the lines
    // already written. Lines still waiting for target stay. Lines waiting for
    // another file are written to it first; when that fails a message says
    // so, nothing changes and the result is false (no batch may start).
    bool BeginBatch(const std::string& target);
    void Add(std::string line) {
        lines_.Add(std::move(line));
        unwritten_ = true;
    }
    const platform::TStringList& Lines() const { return lines_; }
    int Count() const { return lines_.Count(); }
    // The file the lines are meant for.
    const std::string& Target() const { return target_; }
    // True while some lines have not reached the file.
    bool Unwritten() const { return unwritten_ && !lines_.Empty(); }
    void MarkWritten() { unwritten_ = false; }

private:
    platform::TStringList lines_;
    std::string target_;
    bool unwritten_ = false;
};

// Appends the pending lines to data's answers file in one write, then parses
// them (the messages numbered by position among the pending lines), adds the
// valid ones to the valid questionnaires and refreshes the status text. The
// lines are written as they are, valid or not. A file that does not end in
// a line break gets one first. When the file has gone or cannot be written,
// a message says so, nothing is counted and the lines stay pending; false.
// Nothing to write refreshes the status text and returns true.
bool AppendPendingLines(TDatosPerfil& data, TPendingLines& pending);

// Before the program ends: lines still waiting are written to the file they
// were typed for (counted when that is the loaded file). True when nothing
// is left waiting; false after a message when they still cannot be written.
bool WritePendingLinesBeforeClosing(TDatosPerfil& data, TPendingLines& pending);

// Outcome of a merge.
enum class TMergeResult { Appended, NotLoaded, NoFile, Refused, Unreadable, AppendFailed };

// Merges the answer lines of another answers file into the loaded one when
// both headers are identical. Without a loaded file it shows "No hay
// archivo" (NotLoaded). Otherwise its non-empty lines after the "*" line become
// the new batch and are appended. A missing file does nothing (NoFile); a
// different header shows "No corresponden las preguntas con el estudio
// actual" (Refused); a file that cannot be read or is not text shows why
// (Unreadable). The file is read completely before anything is written, so
// a file merged into itself gains one copy of its lines.
TMergeResult MergeAnswersFile(TDatosPerfil& data, TPendingLines& pending, const std::string& path);

}  // namespace quorva
