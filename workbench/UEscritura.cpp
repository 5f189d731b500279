/*
 * Builds new answers files in memory and replaces them whole, and extends existing ones by
 * appending. Lines enter a batch through BeginBatch and Add; AppendPendingLines writes them and
 * only afterwards parses them into the loaded data. Appends go through AppendLines, and a failed
 * one leaves the batch marked as unwritten. MergeAnswersFile produces such a batch from another
 * file once the headers agree, then follows the same path.
 */
#include "workbench/UEscritura.h"

#include <memory>
#include <string_view>

#include "platform/rtl/CodePage.h"
#include "platform/rtl/FileIO.h"
#include "platform/rtl/SysUtils.h"

namespace quorva {

const std::string kSeparatorLine(40, '*');

const std::vector<std::string>& ExampleHeader() {
    static const std::vector<std::string> lines = {
        "a. ¿Qué edad tienes?",
        ">16-24 años",
        ">25-34 años",
        ">35-44 años",
        ">45-54 años",
        ">55-64 años",
        ">65 o más años",
        "b. Sexo",
        ">Hombre",
        ">Mujer",
        "c. Ocupación",
        ">Maquinista",
        ">Auxiliar",
        ">Oficinista",
        "d. Tu horario es:",
        ">Horario fijo de entrada y salida del trabajo",
        ">Una parte fija obligatoria y una parte flexible",
        ">Tengo libertad para adaptar el horario de trabajo",
    };
    return lines;
}

std::string HeaderFileBytes(const platform::TStringList& lines) {
    std::string out;
    for (const std::string& line : lines) {
        out += line;
        out += "\r\n";
    }
    out += kSeparatorLine;
    out += "\r\n";
    return out;
}

bool WriteHeaderFile(const std::string& path, const platform::TStringList& utf8Lines) {
    platform::TStringList lines;
    for (const std::string& line : utf8Lines) lines.Add(platform::Utf8ToCp1252(line));
    std::string error;
    if (!platform::AtomicReplaceFile(path, HeaderFileBytes(lines), &error)) {
        platform::ShowMessage("No se ha podido guardar el estudio en " + path + ". " + error);
        return false;
    }
    return true;
}

bool ConfirmOverwrite(const std::string& path) {
    if (!platform::FileExists(path)) return true;
    return platform::MessageBoxTitled("Atención", "El archivo ya existe. ¿Quiere escribir encima?",
                                      {platform::TModalResult::mrYes, platform::TModalResult::mrNo,
                                       platform::TModalResult::mrCancel}) == platform::TModalResult::mrYes;
}

namespace {

// True when the file has bytes and its last one ends no line, so that an
// appended line would run on from it. Throws when it cannot be read.
bool NeedsLineBreak(const std::string& path) {
    platform::TFileStream f(path, platform::TFileMode::fmOpenRead);
    const int64_t size = f.Size();
    // An empty file needs no break, and seeking to size - 1 would go before its start.
    if (size <= 0) return false;
    f.Seek(size - 1, platform::TSeekOrigin::soBeginning);
    char last = 0;
    if (f.Read(&last, 1) != 1) return false;
    // A lone CR also counts as a line end, so a file ending in "\r" gets no further break.
    return last != '\n' && last != '\r';
}

// Appends the lines to an existing file in one write, after a line break when
// the file's last line has none. False with a message naming how many lines
// wait when the file is gone or cannot be written.
bool AppendLines(const std::string& path, const platform::TStringList& lines) {
    const std::string kept = " Las " + platform::IntToStr(lines.Count()) +
                             " líneas nuevas no se han grabado y se conservan; se grabarán en la próxima entrada "
                             "de datos sobre este archivo.";
    // An answers file that vanished is not created again without its header.
    if (path.empty() || !platform::FileExists(path)) {
        platform::ShowMessage("El archivo " + path + " ya no existe." + kept);
        return false;
    }
    std::string bytes, error;
    bool ok = true;
    // The break shares a buffer with the lines, so both go out together. When the last byte cannot
    // be read nothing is appended, since the first new line might run on from the last old one.
    try {
        if (NeedsLineBreak(path)) bytes = "\r\n";
    } catch (const platform::Exception& e) {
        ok = false;
        error = e.what();
    }
    if (ok) {
        for (const std::string& line : lines) {
            bytes += line;
            bytes += "\r\n";
        }
        ok = platform::AppendToFile(path, bytes, &error, true);
        // The file can vanish after the first check; it is then reported as gone instead of with
        // the write error.
        if (!ok && !platform::FileExists(path)) {
            platform::ShowMessage("El archivo " + path + " ya no existe." + kept);
            return false;
        }
    }
    if (!ok) platform::ShowMessage("No se han podido añadir las líneas al archivo " + path + ". " + error + "." + kept);
    return ok;
}

}  // namespace

bool TPendingLines::BeginBatch(const std::string& target) {
    // Example: lines wait for A and the new target is B. They are written to A first; if that
    // fails, target_ is still A and the lines are kept.
    if (Unwritten() && target_ != target) {
        if (!AppendLines(target_, lines_)) return false;
        unwritten_ = false;
    }
    // Tests the flag again because the write above may have cleared it. The flag covers the whole
    // list, so written lines left here would be appended again after the next Add.
    if (!Unwritten()) lines_.Clear();
    target_ = target;
    return true;
}

bool AppendPendingLines(TDatosPerfil& data, TPendingLines& pending) {
    const std::string& path = data.AnswersFileName;
    const platform::TStringList& lines = pending.Lines();
    if (pending.Unwritten()) {
        if (pending.Target() != path) {
            platform::ShowMessage("Las líneas nuevas son de otro archivo (" + pending.Target() +
                                  "); no se añaden a " + path + ".");
            return false;
        }
        if (!AppendLines(path, lines)) return false;
        // Marked before parsing, so that an exception in the parser cannot lead to the same lines
        // being appended twice.
        pending.MarkWritten();

        // Only lines that reached the file are counted.
        TAnswerParser parser(data.Questions, MakeScoringModel());
        TLimitedMessages sink;
        for (int i = 0; i < lines.Count(); ++i) {
            sink.BeginLine(i + 1);
            if (auto record = parser.Parse(lines[i], i + 1, sink)) data.ValidQuestionnaires.push_back(std::move(record));
        }
        sink.Finish();
    }
    data.StatusText = TDatosPerfil::LoadedStatusText(path, data.ValidQuestionnaires.size());
    return true;
}

bool WritePendingLinesBeforeClosing(TDatosPerfil& data, TPendingLines& pending) {
    if (!pending.Unwritten()) return true;
    // Lines for a file other than the loaded one take the plain append below, because parsing them
    // would add another study's questionnaires to data.
    if (data.FileLoaded && pending.Target() == data.AnswersFileName) return AppendPendingLines(data, pending);
    if (!AppendLines(pending.Target(), pending.Lines())) return false;
    pending.MarkWritten();
    return true;
}

TMergeResult MergeAnswersFile(TDatosPerfil& data, TPendingLines& pending, const std::string& path) {
    if (!data.FileLoaded) {
        platform::ShowMessage("No hay archivo");
        return TMergeResult::NotLoaded;
    }
    if (!platform::FileExists(path)) return TMergeResult::NoFile;
    // The header is compared line by line as it is read, so that a file of
    // another study (or no answers file at all) is refused at its first
    // differing line instead of being read whole.
    auto binary = [](std::string_view s) { return s.find('\0') != std::string_view::npos; };
    bool isBinary = false, differs = false;
    std::vector<std::string> body;
    try {
        platform::TFileStream f(path, platform::TFileMode::fmOpenRead);
        TTextReader reader(f);
        std::string_view line;
        int n = 0;
        while (!isBinary && !differs && reader.ReadLine(line)) {
            if (line.empty()) continue;
            if (line.front() == '*') break;
            isBinary = binary(line);
            // The count is tested first so that HeaderLines is not indexed past its end: with 18
            // header lines, a 19th sets differs without a lookup.
            differs = n >= data.HeaderLines.Count() || line != data.HeaderLines[n];
            ++n;
        }
        // Catches a header that matches but stops early: 17 equal lines against 18 leave n at 17.
        // A file without a "*" line is judged by the same count.
        differs = differs || n != data.HeaderLines.Count();
        while (!isBinary && !differs && reader.ReadLine(line)) {
            if (line.empty()) continue;
            isBinary = binary(line);
            body.emplace_back(line);
        }
    } catch (const platform::Exception& e) {
        platform::ShowMessage("No se ha podido leer el archivo " + path + ". " + e.what());
        return TMergeResult::Unreadable;
    }
    // Tested before differs, because a header line with a zero byte will usually set both flags.
    if (isBinary) {
        platform::ShowMessage("El archivo " + path + " no es un archivo de respuestas: contiene datos binarios.");
        return TMergeResult::Unreadable;
    }
    if (differs) {
        platform::ShowMessage("No corresponden las preguntas con el estudio actual");
        return TMergeResult::Refused;
    }
    // Starts only once the other file is read and accepted, so a refused file leaves the pending
    // batch untouched.
    if (!pending.BeginBatch(data.AnswersFileName)) return TMergeResult::AppendFailed;
    // An empty body adds nothing; if no older lines wait, the append only refreshes the status and
    // the result is Appended.
    for (std::string& line : body) pending.Add(std::move(line));
    return AppendPendingLines(data, pending) ? TMergeResult::Appended : TMergeResult::AppendFailed;
}

}  // namespace quorva
