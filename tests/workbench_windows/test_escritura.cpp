// Writing a new study's header, appending typed-in lines and merging another
// answers file into the loaded one.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <atomic>
#include <string>
#include <thread>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "TestSupport.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/FileIO.h"
#include "workbench/UDatos.h"
#include "workbench/UEscritura.h"
#include "workbench/UTodo.h"

using namespace platform;
using namespace quorva;
using namespace wbtest;

namespace {

// Runs each test inside a scratch folder on a fresh TDatosPerfil and TPendingLines. TearDown
// returns to the old folder before the members are destroyed, so the scratch folder is no longer
// the current one when `dir` goes.
class EscrituraTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { SplitItemBank(); }

    void SetUp() override {
        // "salida.txt" is written into the current folder by every load.
        oldDir_ = std::filesystem::current_path();
        std::filesystem::current_path(dir.Dir());
    }
    void TearDown() override { std::filesystem::current_path(oldDir_); }

    // Writes an answers file with the example header and these lines, and loads it.
    void Load(const std::string& name, const std::string& lines) {
        // ASSERT_TRUE in a helper leaves just the helper, so a failed load does not end the test
        // by itself. Take empties the messages collected during loading, so the tests count from
        // zero.
        const std::string path = dir.Path(name);
        WriteFile(path, ExampleHeaderFile() + lines);
        data.AnswersFileName = path;
        ASSERT_TRUE(data.LoadAnswersFile());
        hook.Take();
    }

    ScratchDir dir{"escritura"};
    RecordingHook hook;
    TDatosPerfil data;
    TPendingLines pending;

private:
    std::filesystem::path oldDir_;
};

}  // namespace

TEST_F(EscrituraTest, ExampleHeaderGivesEighteenLinesAndTheSeparator) {
    TStringList memo;
    for (const std::string& l : ExampleHeader()) memo.Add(l);
    ASSERT_EQ(memo.Count(), 18);
    const std::string path = dir.Path("nuevo.txt");
    ASSERT_TRUE(WriteHeaderFile(path, memo));

    const std::string bytes = ReadFile(path);
    const auto lines = SplitLines(bytes);
    ASSERT_EQ(lines.size(), 19u);
    EXPECT_EQ(lines[0], "a. \xBFQu\xE9 edad tienes?");  // Windows-1252
    EXPECT_EQ(lines[17], ">Tengo libertad para adaptar el horario de trabajo");
    EXPECT_EQ(lines[18], std::string(40, '*'));
    EXPECT_EQ(bytes.substr(bytes.size() - 42), std::string(40, '*') + "\r\n");
    // Every line ends in CR LF and there are no other line breaks.
    size_t crlf = 0;
    for (size_t i = 0; i + 1 < bytes.size(); ++i) crlf += bytes[i] == '\r' && bytes[i + 1] == '\n';
    EXPECT_EQ(crlf, 19u);
    EXPECT_EQ(bytes.size(), bytes.find_last_of('\n') + 1);

    // Loaded back: four questions with 6, 2, 3 and 3 answers, no questionnaire.
    data.AnswersFileName = path;
    ASSERT_TRUE(data.LoadAnswersFile());
    ASSERT_EQ(data.Questions.size(), 4u);
    EXPECT_EQ(data.VariableAnswerCount(0), 6);
    EXPECT_EQ(data.VariableAnswerCount(1), 2);
    EXPECT_EQ(data.VariableAnswerCount(2), 3);
    EXPECT_EQ(data.VariableAnswerCount(3), 3);
    EXPECT_TRUE(data.ValidQuestionnaires.empty());
    EXPECT_TRUE(hook.messages.empty());
}

TEST_F(EscrituraTest, EmptyMemoLinesAreWrittenAndSkippedByReaders) {
    const std::string path = dir.Path("vacias.txt");
    // Blank lines go to the file as typed and are passed over on loading: five lines in, three
    // header lines out, and the question still has its two answers.
    ASSERT_TRUE(WriteHeaderFile(path, {"a. Sexo", "", ">Hombre", "", ">Mujer"}));
    EXPECT_EQ(ReadFile(path), "a. Sexo\r\n\r\n>Hombre\r\n\r\n>Mujer\r\n" + std::string(40, '*') + "\r\n");
    data.AnswersFileName = path;
    ASSERT_TRUE(data.LoadAnswersFile());
    EXPECT_EQ(data.HeaderLines.Count(), 3);
    EXPECT_EQ(data.VariableAnswerCount(0), 2);
}

TEST_F(EscrituraTest, HeaderThatCannotBeWrittenSaysSoAndKeepsTheOldFile) {
    EXPECT_FALSE(WriteHeaderFile(dir.Path("no/existe/nuevo.txt"), {"a. Sexo"}));
    ASSERT_EQ(hook.messages.size(), 1u);
    EXPECT_NE(hook.messages[0].find("No se ha podido guardar el estudio"), std::string::npos);

    // A folder in place of the file.
    std::filesystem::create_directories(dir.Path("carpeta.txt"));
    EXPECT_FALSE(WriteHeaderFile(dir.Path("carpeta.txt"), {"a. Sexo"}));
    EXPECT_TRUE(std::filesystem::is_directory(dir.Path("carpeta.txt")));
    EXPECT_EQ(hook.messages.size(), 2u);
}

TEST_F(EscrituraTest, OverwriteIsAskedOnlyForExistingFilesAndOnlyYesWrites) {
    EXPECT_TRUE(ConfirmOverwrite(dir.Path("nuevo.txt")));
    EXPECT_TRUE(hook.questions.empty());

    WriteFile(dir.Path("viejo.txt"), "x");
    struct Case { TModalResult answer; bool write; };
    for (const Case c : {Case{TModalResult::mrYes, true}, Case{TModalResult::mrNo, false},
                         Case{TModalResult::mrCancel, false}}) {
        hook.answers.push_back(c.answer);
        EXPECT_EQ(ConfirmOverwrite(dir.Path("viejo.txt")), c.write);
    }
    ASSERT_EQ(hook.questions.size(), 3u);
    EXPECT_EQ(hook.questions[0], "El archivo ya existe. ¿Quiere escribir encima?");
    EXPECT_EQ(hook.questionButtons[0],
              (std::vector<TModalResult>{TModalResult::mrYes, TModalResult::mrNo, TModalResult::mrCancel}));
    // One box titled "Atención" with no icon.
    EXPECT_EQ(hook.questionTitles[0], "Atención");
    EXPECT_EQ(hook.questionTypes[0], platform::TMsgDlgType::mtCustom);
}

TEST_F(EscrituraTest, AppendWritesEveryLineAndCountsTheValidOnes) {
    Load("datos.txt", AnswerLine("id1") + "\r\n");
    ASSERT_EQ(data.ValidQuestionnaires.size(), 1u);
    const std::string before = ReadFile(data.AnswersFileName);

    // BeginBatch ties the batch to its file and has to come before Add, because it empties a list
    // that was already written.
    ASSERT_TRUE(pending.BeginBatch(data.AnswersFileName));
    pending.Add(AnswerLine("id2", "2131") + ",\"cod\"");
    pending.Add("\"id3\",\"1111\",\"111\"");  // too few items
    // A bad line does not make the append fail: the result tells whether the lines were written.
    // The line goes to the file as typed, is reported under its number in the batch, 2, and is
    // left out of the count, which becomes 1 + 1 = 2.
    ASSERT_TRUE(AppendPendingLines(data, pending));

    EXPECT_EQ(ReadFile(data.AnswersFileName),
              before + AnswerLine("id2", "2131") + ",\"cod\"\r\n\"id3\",\"1111\",\"111\"\r\n");
    EXPECT_EQ(data.ValidQuestionnaires.size(), 2u);
    EXPECT_EQ(hook.messages, std::vector<std::string>{"Error en número de respuestas, linea 2"});
    EXPECT_EQ(data.StatusText, "Archivo en curso:" + data.AnswersFileName + "(2 cuestionarios)");
    // Written lines stay in the list until the next batch starts.
    EXPECT_EQ(pending.Count(), 2);
    EXPECT_FALSE(pending.Unwritten());
    ASSERT_TRUE(pending.BeginBatch(data.AnswersFileName));
    EXPECT_EQ(pending.Count(), 0);

    // Memory and file agree: a reload counts the same.
    TDatosPerfil again;
    again.AnswersFileName = data.AnswersFileName;
    ASSERT_TRUE(again.LoadAnswersFile());
    EXPECT_EQ(again.ValidQuestionnaires.size(), 2u);
}

TEST_F(EscrituraTest, NothingPendingLeavesTheFileAndRefreshesTheStatus) {
    Load("datos.txt", AnswerLine("id1") + "\r\n");
    const std::string before = ReadFile(data.AnswersFileName);
    data.StatusText = "otra cosa";
    ASSERT_TRUE(pending.BeginBatch(data.AnswersFileName));
    ASSERT_TRUE(AppendPendingLines(data, pending));
    EXPECT_EQ(ReadFile(data.AnswersFileName), before);
    EXPECT_EQ(data.StatusText, "Archivo en curso:" + data.AnswersFileName + "(1 cuestionarios)");
}

TEST_F(EscrituraTest, FileWithoutFinalLineBreakGetsOneBeforeTheAppendedLines) {
    // Without the added line break id2 would run on in id1's line, and the file would hold one
    // broken line instead of two records.
    Load("datos.txt", AnswerLine("id1"));  // no CR LF after the last line
    ASSERT_TRUE(pending.BeginBatch(data.AnswersFileName));
    pending.Add(AnswerLine("id2"));
    ASSERT_TRUE(AppendPendingLines(data, pending));
    EXPECT_EQ(ReadFile(data.AnswersFileName), ExampleHeaderFile() + AnswerLine("id1") + "\r\n" + AnswerLine("id2") + "\r\n");
    TDatosPerfil again;
    again.AnswersFileName = data.AnswersFileName;
    ASSERT_TRUE(again.LoadAnswersFile());
    EXPECT_EQ(again.ValidQuestionnaires.size(), 2u);
}

TEST_F(EscrituraTest, VanishedFileIsNotRecreatedAndTheLinesWaitForTheNextAppend) {
    Load("datos.txt", AnswerLine("id1") + "\r\n");
    const std::string path = data.AnswersFileName;
    const std::string saved = ReadFile(path);
    // The records stay in memory while the file is gone. Creating it anew would give a file with
    // answers and no header, so the append refuses and the count stays at 1.
    std::filesystem::remove(path);

    ASSERT_TRUE(pending.BeginBatch(data.AnswersFileName));
    pending.Add(AnswerLine("id2"));
    EXPECT_FALSE(AppendPendingLines(data, pending));
    EXPECT_FALSE(std::filesystem::exists(path));
    ASSERT_EQ(hook.messages.size(), 1u);
    EXPECT_NE(hook.messages[0].find("ya no existe"), std::string::npos);
    EXPECT_EQ(data.ValidQuestionnaires.size(), 1u);
    EXPECT_TRUE(pending.Unwritten());

    // The file is back: the next session keeps the waiting line and adds its own.
    WriteFile(path, saved);
    // Unwritten lines for the same file survive BeginBatch, unlike written ones, so id2 goes out
    // ahead of id3 and the count rises from 1 to 3.
    ASSERT_TRUE(pending.BeginBatch(data.AnswersFileName));
    pending.Add(AnswerLine("id3"));
    ASSERT_TRUE(AppendPendingLines(data, pending));
    EXPECT_EQ(ReadFile(path), saved + AnswerLine("id2") + "\r\n" + AnswerLine("id3") + "\r\n");
    EXPECT_EQ(data.ValidQuestionnaires.size(), 3u);
}

TEST_F(EscrituraTest, WaitingLinesGoToTheirOwnFileNeverToAnotherStudy) {
    Load("a.txt", AnswerLine("id1") + "\r\n");
    const std::string a = data.AnswersFileName;
    const std::string savedA = ReadFile(a);
    std::filesystem::remove(a);
    ASSERT_TRUE(pending.BeginBatch(a));
    pending.Add(AnswerLine("typed-for-a"));
    EXPECT_FALSE(AppendPendingLines(data, pending));
    hook.Take();

    // Another study is loaded while the lines wait.
    Load("b.txt", AnswerLine("b1") + "\r\n");
    const std::string beforeB = ReadFile(data.AnswersFileName);
    // Their own file is still gone: no new batch may start, nothing moves.
    EXPECT_FALSE(pending.BeginBatch(data.AnswersFileName));
    EXPECT_EQ(hook.Take().size(), 1u);
    EXPECT_TRUE(pending.Unwritten());
    EXPECT_EQ(pending.Target(), a);
    EXPECT_EQ(TMergeResult::AppendFailed, MergeAnswersFile(data, pending, data.AnswersFileName));
    hook.Take();
    EXPECT_EQ(ReadFile(data.AnswersFileName), beforeB);

    // Once it is back they go there, and b's count does not change.
    WriteFile(a, savedA);
    // The waiting line is written inside BeginBatch, which leaves an empty list for b.txt. The
    // line belongs to another study, so the loaded one's count stays at 1.
    ASSERT_TRUE(pending.BeginBatch(data.AnswersFileName));
    EXPECT_EQ(ReadFile(a), savedA + AnswerLine("typed-for-a") + "\r\n");
    EXPECT_EQ(pending.Count(), 0);
    EXPECT_EQ(ReadFile(data.AnswersFileName), beforeB);
    EXPECT_EQ(data.ValidQuestionnaires.size(), 1u);
}

TEST_F(EscrituraTest, FailedWriteKeepsTheLinesAndCountsNothing) {
    Load("datos.txt", AnswerLine("id1") + "\r\n");
    const std::string path = data.AnswersFileName;
    const std::string before = ReadFile(path);
    ASSERT_TRUE(pending.BeginBatch(data.AnswersFileName));
    pending.Add(AnswerLine("id2"));
    pending.Add(AnswerLine("id3"));

    // The file may not grow: every write to it fails.
    rlimit old{};
    ::getrlimit(RLIMIT_FSIZE, &old);
    // Growing a file past the limit raises SIGXFSZ, which ends the process by default; ignoring
    // the signal lets the write fail with an error instead.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = old;
    // The soft limit is set to the file's present size, so the existing bytes can stay but not one
    // can be added. The hard limit is left alone, which lets the test raise the soft one again.
    limit.rlim_cur = before.size();
    ::setrlimit(RLIMIT_FSIZE, &limit);
    // The result is kept and checked after the limit is lifted, because the limit holds for the
    // whole process and would also hit whatever else it writes to files meanwhile.
    const bool ok = AppendPendingLines(data, pending);
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(ok);
    EXPECT_EQ(ReadFile(path), before);
    EXPECT_EQ(data.ValidQuestionnaires.size(), 1u);
    ASSERT_EQ(hook.messages.size(), 1u);
    EXPECT_NE(hook.messages[0].find("No se han podido añadir las líneas"), std::string::npos);
    EXPECT_TRUE(pending.Unwritten());
    EXPECT_EQ(pending.Count(), 2);

    // Once the file can grow again the same lines go in, once.
    hook.Take();
    // No BeginBatch here: the failed append left the batch as it was, so the same call can be
    // repeated and writes each line once.
    ASSERT_TRUE(AppendPendingLines(data, pending));
    EXPECT_EQ(ReadFile(path), before + AnswerLine("id2") + "\r\n" + AnswerLine("id3") + "\r\n");
    EXPECT_EQ(data.ValidQuestionnaires.size(), 3u);
}

TEST_F(EscrituraTest, ReadOnlyAnswersFileIsReported) {
    Load("datos.txt", AnswerLine("id1") + "\r\n");
    ::chmod(data.AnswersFileName.c_str(), 0444);
    ASSERT_TRUE(pending.BeginBatch(data.AnswersFileName));
    pending.Add(AnswerLine("id2"));
    // Puts the whole check into one bool so that a child process can report it by exit code. The
    // append has to come first, since the rest looks at its effects, and && keeps that order.
    auto appendRefused = [&] {
        return !AppendPendingLines(data, pending) && hook.messages.size() == 1u && pending.Unwritten() &&
               data.ValidQuestionnaires.size() == 1u;
    };
    if (::geteuid() != 0) {
        EXPECT_TRUE(appendRefused());
        return;
    }
    // Root writes to read-only files: try as an ordinary user in a child process.
    ::chmod(dir.Dir().c_str(), 0755);
    // The child works on a copy of the memory and leaves by _exit, which skips destructors and the
    // test runner's own ending, so the scratch folder and the rest of the test run remain the
    // parent's.
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // The group goes first: once the user id is dropped the process may no longer change its
        // group. If either step fails, the append is not tried and the child exits with 1.
        const bool dropped = ::setgid(65534) == 0 && ::setuid(65534) == 0;
        ::_exit(dropped && appendRefused() ? 0 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // The child's append could not change the parent's `data`, so the file itself is compared.
    EXPECT_EQ(ReadFile(data.AnswersFileName), ExampleHeaderFile() + AnswerLine("id1") + "\r\n");
}

TEST_F(EscrituraTest, MergingAFileIntoItselfAppendsASecondCopy) {
    Load("datos.txt", AnswerLine("id1") + "\r\n\r\n" + AnswerLine("id2") + "\r\n");
    const std::string before = ReadFile(data.AnswersFileName);
    // The source and the target are the same file, yet exactly one copy is added: the appended
    // lines are not read again. The blank line is not copied, and the count doubles from 2 to 4.
    EXPECT_EQ(MergeAnswersFile(data, pending, data.AnswersFileName), TMergeResult::Appended);
    EXPECT_EQ(ReadFile(data.AnswersFileName), before + AnswerLine("id1") + "\r\n" + AnswerLine("id2") + "\r\n");
    EXPECT_EQ(data.ValidQuestionnaires.size(), 4u);
    EXPECT_TRUE(hook.messages.empty());
}

TEST_F(EscrituraTest, MergedBadLinesAreNumberedAmongTheMergedLinesAndStillCopied) {
    Load("datos.txt", AnswerLine("id1") + "\r\n");
    const std::string other = dir.Path("otro.txt");
    // The numbers skip the header and blank lines: "a" is 1, "b" with too few items is 2 and "c"
    // is 3, whose code 9 exceeds the six answers of the first question.
    WriteFile(other, ExampleHeaderFile() + "\r\n" + AnswerLine("a") + "\r\n\r\n\"b\",\"1111\",\"12\"\r\n" +
                         AnswerLine("c", "9111") + "\r\n");
    const std::string before = ReadFile(data.AnswersFileName);
    EXPECT_EQ(MergeAnswersFile(data, pending, other), TMergeResult::Appended);
    EXPECT_EQ(hook.messages, (std::vector<std::string>{"Error en número de respuestas, linea 2",
                                                        "Error en una respuesta variable, linea 3"}));
    EXPECT_EQ(ReadFile(data.AnswersFileName), before + AnswerLine("a") + "\r\n\"b\",\"1111\",\"12\"\r\n" +
                                                   AnswerLine("c", "9111") + "\r\n");
    EXPECT_EQ(data.ValidQuestionnaires.size(), 2u);
    EXPECT_EQ(data.StatusText, "Archivo en curso:" + data.AnswersFileName + "(2 cuestionarios)");
}

TEST_F(EscrituraTest, MergeIsRefusedForAnyHeaderDifference) {
    Load("datos.txt", AnswerLine("id1") + "\r\n");
    const std::string before = ReadFile(data.AnswersFileName);
    std::string header = ExampleHeaderFile();
    // Differs in the case of one letter, with the number and length of the lines unchanged, so the
    // header texts themselves must be compared. `fewer` lacks the first question with its answers.
    const std::string changed = header.replace(header.find(">Mujer"), 6, ">mujer");
    const std::string fewer = ExampleHeaderFile().substr(ExampleHeaderFile().find("b. Sexo"));
    for (const std::string& h : {changed, fewer}) {
        WriteFile(dir.Path("otro.txt"), h + AnswerLine("x") + "\r\n");
        EXPECT_EQ(MergeAnswersFile(data, pending, dir.Path("otro.txt")), TMergeResult::Refused);
        EXPECT_EQ(hook.Take(), std::vector<std::string>{"No corresponden las preguntas con el estudio actual"});
    }
    EXPECT_EQ(ReadFile(data.AnswersFileName), before);
    EXPECT_EQ(data.ValidQuestionnaires.size(), 1u);
}

TEST_F(EscrituraTest, MergeOfMissingBinaryOrUnloadedFiles) {
    // Nothing loaded: a message, nothing written anywhere.
    WriteFile(dir.Path("otro.txt"), ExampleHeaderFile() + AnswerLine("x") + "\r\n");
    EXPECT_EQ(MergeAnswersFile(data, pending, dir.Path("otro.txt")), TMergeResult::NotLoaded);
    EXPECT_EQ(hook.Take(), std::vector<std::string>{"No hay archivo"});
    EXPECT_EQ(pending.Count(), 0);

    Load("datos.txt", AnswerLine("id1") + "\r\n");
    const std::string before = ReadFile(data.AnswersFileName);

    // A missing file: no message.
    EXPECT_EQ(MergeAnswersFile(data, pending, dir.Path("no-existe.txt")), TMergeResult::NoFile);
    EXPECT_TRUE(hook.messages.empty());

    // A binary file whose header happens to match.
    WriteFile(dir.Path("binario.txt"), ExampleHeaderFile() + std::string("\x01\x00\xFF\xFE", 4) + AnswerLine("x") + "\r\n");
    EXPECT_EQ(MergeAnswersFile(data, pending, dir.Path("binario.txt")), TMergeResult::Unreadable);
    ASSERT_EQ(hook.messages.size(), 1u);
    EXPECT_NE(hook.Take()[0].find("no es un archivo de respuestas"), std::string::npos);

    // Plain binary bytes.
    std::string junk;
    // 37 is odd, so i * 37 runs through all 256 byte values in each stretch of 256, zero and line
    // breaks included.
    for (int i = 0; i < 4096; ++i) junk += static_cast<char>((i * 37) & 0xFF);
    WriteFile(dir.Path("junk.bin"), junk);
    EXPECT_NE(MergeAnswersFile(data, pending, dir.Path("junk.bin")), TMergeResult::Appended);
    EXPECT_EQ(hook.Take().size(), 1u);

    EXPECT_EQ(ReadFile(data.AnswersFileName), before);
    EXPECT_EQ(data.ValidQuestionnaires.size(), 1u);
}

TEST_F(EscrituraTest, AppendedBatchIsNotInterleavedWithAClientAppending) {
    Load("datos.txt", AnswerLine("id0") + "\r\n");
    const std::string path = data.AnswersFileName;
    ASSERT_TRUE(pending.BeginBatch(path));
    for (int i = 0; i < 400; ++i) pending.Add(AnswerLine("mano" + std::to_string(i)));

    // A questionnaire client appending its lines one at a time meanwhile.
    std::atomic<bool> go{false};
    // The thread waits for `go`, so that its appends start about when the batch does and not while
    // the batch is still being prepared.
    std::thread client([&] {
        while (!go) std::this_thread::yield();
        for (int i = 0; i < 400; ++i) platform::AppendToFile(path, AnswerLine("cliente" + std::to_string(i)) + "\r\n");
    });
    go = true;
    EXPECT_TRUE(AppendPendingLines(data, pending));
    // Joined before the file is read, so that the client has finished its 400 appends by then.
    client.join();

    const auto lines = SplitLines(ReadFile(path));
    std::vector<size_t> ours;
    size_t clientLines = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].rfind("\"mano", 0) == 0) ours.push_back(i);
        if (lines[i].rfind("\"cliente", 0) == 0) ++clientLines;
    }
    ASSERT_EQ(ours.size(), 400u);
    // 400 lines in a row span 399 positions; one client line in between would make it 400 or more.
    EXPECT_EQ(ours.back() - ours.front(), 399u);  // one block
    EXPECT_EQ(clientLines, 400u);
    // One loaded record plus 400 from the batch; the client's lines are in the file but not in
    // this count.
    EXPECT_EQ(data.ValidQuestionnaires.size(), 401u);
}
