// The client's settings, header reading and question flow, without windows.
#include <filesystem>

#include <gtest/gtest.h>

#include "ClientTestSupport.h"
#include "client/UAES.h"
#include "client/UArchivo.h"
#include "client/base64.h"
#include "client/UPreguntas.h"
#include "workbench/UTodo.h"

namespace quorva {
namespace {

using test::TRecordingHook;
using test::TScratchDir;
using test::WriteFile;
using test::WriteSettings;

// Closes the header in the test files. A shorter run serves too: the first header test ends its
// header with a single "*".
const std::string kStars(40, '*');

// Builds one question per count, so {9, 10} gives "Pregunta 1" with nine answers and "Pregunta 2"
// with ten. The number is right because qs.size() is read before the question is pushed.
std::vector<TDescriptiveQuestion> Questions(std::initializer_list<int> answerCounts) {
    std::vector<TDescriptiveQuestion> qs;
    for (int n : answerCounts) {
        TDescriptiveQuestion q{"Pregunta " + std::to_string(qs.size() + 1), {}};
        for (int a = 1; a <= n; ++a) q.answers.Add("Respuesta " + std::to_string(a));
        qs.push_back(std::move(q));
    }
    return qs;
}

// Tests of the flow compare screens with ItemText and ItemOptionCount, so the item bank is split
// once, before the first of them runs.
class ClientFlow : public ::testing::Test {
protected:
    static void SetUpTestSuite() { SplitItemBank(); }
};

TEST(ClientHeader, QuestionsAndAnswersOfTheHeader) {
    std::vector<TDescriptiveQuestion> qs;
    // Four rules in one header: an answer before the first question is dropped, blank lines are
    // skipped, a leading ">" marks an answer, and reading stops at the separator, so "b. no es
    // pregunta" adds no third question.
    ASSERT_EQ(ReadHeaderQuestions({">huérfana", "", "a. ¿Edad?", ">16-24", "", ">25-40", "b. Sexo", ">H", ">M",
                                   "*", "b. no es pregunta", "\"x\",\"12\",\"1\""},
                                  qs),
              THeaderStatus::hsOk);
    ASSERT_EQ(qs.size(), 2u);
    EXPECT_EQ(qs[0].text, "a. ¿Edad?");
    EXPECT_EQ(qs[0].answers, (platform::TStringList{"16-24", "25-40"}));
    EXPECT_EQ(qs[1].answers, (platform::TStringList{"H", "M"}));

    // qs still holds the two questions from above. A header that is just a separator is valid and
    // must empty the vector, not append to it.
    EXPECT_EQ(ReadHeaderQuestions({"*"}, qs), THeaderStatus::hsOk);
    EXPECT_TRUE(qs.empty());

    struct Case {
        const char* what;
        std::vector<std::string> lines;
        THeaderStatus status;
    };
    std::vector<std::string> hundred, hundredAndOne;
    // At i = 101 the hundred pairs are copied first and the last pair is then pushed to the copy,
    // so the two lists differ by exactly one question. The separators are added after the loop, or
    // the copy would carry one in its middle.
    for (int i = 1; i <= 101; ++i) {
        auto& target = i <= 100 ? hundred : hundredAndOne;
        if (i == 101) hundredAndOne = hundred;
        target.push_back("P" + std::to_string(i));
        target.push_back(">r");
    }
    hundred.push_back(kStars);
    hundredAndOne.push_back(kStars);
    std::vector<Case> cases = {
        {"100 questions", hundred, THeaderStatus::hsOk},
        {"101 questions", hundredAndOne, THeaderStatus::hsTooManyQuestions},
        {"no separator", {"a. ¿Edad?", ">16-24"}, THeaderStatus::hsNoSeparator},
        {"question without answers", {"a. ¿Edad?", ">16-24", "b. Sexo", kStars}, THeaderStatus::hsQuestionWithoutAnswers},
    };
    for (const Case& c : cases) EXPECT_EQ(ReadHeaderQuestions(c.lines, qs), c.status) << c.what;
}

TEST(ClientSettings, FileNameFromSettingsOrDefault) {
    TScratchDir dir;
    EXPECT_EQ(ReadAnswersFileName(dir / "none.INI"), "Respuestas.txt");
    // The blanks around the key and the value must not become part of the file name.
    WriteFile(dir / "a.INI", "[archivos]\r\n archivo = datos.cif \r\n");
    EXPECT_EQ(ReadAnswersFileName(dir / "a.INI"), "datos.cif");
    // Compares the name without its directory, so the test holds wherever the test program is run
    // from.
    EXPECT_EQ(platform::ExtractFileName(ClientSettingsPath()),
              platform::ExtractFileName(platform::ChangeFileExt(platform::ParamStr0(), ".INI")));
    EXPECT_EQ(ClientSettingsPath().substr(ClientSettingsPath().size() - 4), ".INI");
}

TEST(ClientLoad, RelativeNameIsTakenFromTheCurrentDirectory) {
    TScratchDir dir;
    WriteFile(dir / "Respuestas.txt", "a. ¿Edad?\r\n>16-24\r\n>25-40\r\n" + kStars + "\r\n");
    // The current directory belongs to the whole process. It is put back before the first ASSERT,
    // because a failing ASSERT leaves the test at once and later tests would then run inside the
    // scratch directory.
    std::filesystem::path old = std::filesystem::current_path();
    std::filesystem::current_path(dir.Path());
    TRecordingHook hook;
    TQuestionnaireFile file;
    bool ok = LoadQuestionnaireFile(dir / "none.INI", file);
    std::filesystem::current_path(old);
    ASSERT_TRUE(ok);
    // The name stays as the settings give it, here the default, and is not expanded to a full
    // path.
    EXPECT_EQ(file.fileName, "Respuestas.txt");
    EXPECT_FALSE(file.cipher);
    ASSERT_EQ(file.questions.size(), 1u);
    EXPECT_EQ(file.questions[0].answers.Count(), 2);
    EXPECT_TRUE(hook.messages.empty());
}

// Failures a plain file can cause: loading returns false after exactly one message, and the
// program goes on, unlike with an unusable cipher file.
TEST(ClientLoad, FailuresAtStartUp) {
    TScratchDir dir;
    const std::string good = "a. ¿Edad?\r\n>16-24\r\n" + kStars + "\r\n";
    struct Case {
        const char* what;
        const char* name;
        std::optional<std::string> content;  // nullopt: no file
        std::string message;                  // after "<dir>/"
    };
    // The last case holds a good header, but enciphered. As ".CIF" does not count as the cipher
    // extension, the base64 text is taken for plain lines, where no separator is found.
    std::vector<Case> cases = {
        {"missing file", "r.txt", std::nullopt, "No existe el archivo %s indicado"},
        {"no separator", "r.txt", "a. ¿Edad?\r\n>16-24\r\n", "Error en archivo %s"},
        {"question without answers", "r.txt", "a. ¿Edad?\r\n" + kStars + "\r\n", "Error en archivo %s"},
        {"capital extension read as plain", "r.CIF", EncryptString(good, kKeyText), "Error en archivo %s"},
    };
    for (const Case& c : cases) {
        std::string name = dir / c.name;
        // Several cases share "r.txt", so the file of the case before has to go, above all for a
        // case without content. Removing a file that does not exist is no error.
        std::filesystem::remove(name);
        if (c.content) WriteFile(name, *c.content);
        TRecordingHook hook;
        TQuestionnaireFile file;
        EXPECT_FALSE(LoadQuestionnaireFile(WriteSettings(dir, name), file)) << c.what;
        std::string expected = c.message;
        expected.replace(expected.find("%s"), 2, name);
        EXPECT_EQ(hook.messages, std::vector<std::string>{expected}) << c.what;
        // The name is filled in even when loading fails, so a caller can still show which file was
        // meant.
        EXPECT_EQ(file.fileName, name);
    }
}

TEST(ClientLoad, UnusableCipherFileEndsTheProgram) {
    TScratchDir dir;
    std::string name = dir / "r.cif";
    // Four ways to be unusable: an empty file, text that is not base64, a cipher of an empty text,
    // and valid base64 of four bytes. The length 4 is passed explicitly because the zero bytes
    // would end a C string.
    for (std::string content : {std::string(), std::string("no es base64"), EncryptString("", kKeyText),
                                EncodeBase64(reinterpret_cast<const uint8_t*>("\x7F\0\0\0"), 4)}) {
        WriteFile(name, content);
        TRecordingHook hook;
        TQuestionnaireFile file;
        // The halt arrives as an exception, so a plain return, whether true or false, is the
        // failure to report here. The message must have been shown before it is thrown.
        try {
            LoadQuestionnaireFile(WriteSettings(dir, name), file);
            ADD_FAILURE() << "the program did not end";
        } catch (const platform::EProgramHalt& h) {
            EXPECT_EQ(h.exitCode, 0);
        }
        EXPECT_EQ(hook.messages, std::vector<std::string>{"Error en archivo " + name});
    }
}

TEST(ClientLoad, CipherFileKeepsItsLines) {
    TScratchDir dir;
    std::string name = dir / "r.cif";
    // The last line is an earlier respondent's answer, below the separator. It has to survive in
    // file.lines, while the questions come from the header alone.
    platform::TStringList text = {"a. ¿Edad?", ">16-24", ">25-40", kStars, "\"id\",\"1\",\"" + std::string(89, '1') + "\""};
    ASSERT_TRUE(WriteCipherFile(text, name));
    TRecordingHook hook;
    TQuestionnaireFile file;
    ASSERT_TRUE(LoadQuestionnaireFile(WriteSettings(dir, name), file));
    EXPECT_TRUE(file.cipher);
    EXPECT_EQ(file.lines, text);
    ASSERT_EQ(file.questions.size(), 1u);
    EXPECT_EQ(file.questions[0].answers, (platform::TStringList{"16-24", "25-40"}));
}

TEST(AnswerIdentifier, LocaleTextsStayWindows1252) {
    // The settings already hold 8-bit text: an accented morning mark reaches
    // the line as its own byte, not as a replacement.
    platform::TFormatSettings fs;
    fs.ShortDateFormat = "dd/mm/yyyy";
    fs.LongTimeFormat = "h:nn ampm";
    // Both marks get the same text so that the result does not depend on the hour at which the
    // test runs.
    fs.TimeAMString = fs.TimePMString = "m\xE1s";
    const std::string id = AnswerIdentifier(fs);
    EXPECT_NE(id.find(" m\xE1s"), std::string::npos) << id;
    EXPECT_EQ(id.find('?'), std::string::npos) << id;
}

TEST(AnswerCode, SingleDigitThenParenthesisedNumber) {
    struct Case {
        int index;
        const char* code;
    };
    // Codes are the index plus one. Two digits or more go in parentheses so that codes written
    // without a gap can be told apart: "3(12)1" is 3, 12, 1.
    for (Case c : {Case{0, "1"}, Case{8, "9"}, Case{9, "(10)"}, Case{10, "(11)"}, Case{99, "(100)"}})
        EXPECT_EQ(AnswerCodeOf(c.index), c.code);
}

TEST_F(ClientFlow, ColumnsOfTheOptions) {
    // The counts sit around the steps at ten and twenty; the expected columns fit count / 10 + 1,
    // so 9 gives 1, 10 and 12 give 2, 21 gives 3.
    TQuestionFlow flow(Questions({9, 10, 12, 21}));
    std::vector<int> columns;
    for (int d = 1; d <= 4; ++d) {
        columns.push_back(flow.CurrentScreen().columns);
        ASSERT_TRUE(flow.Next(0));
    }
    EXPECT_EQ(columns, (std::vector<int>{1, 2, 2, 3}));
    // The fourth Next left the last descriptive question, so this is the screen of item 1.
    TQuestionScreen item = flow.CurrentScreen();
    EXPECT_EQ(item.columns, 1);
    EXPECT_EQ(item.text, ItemText(1));
    EXPECT_EQ(item.options.size(), 4u);
}

TEST_F(ClientFlow, WholeQuestionnaireGivesTheAnswerLine) {
    TQuestionFlow flow(Questions({4, 12, 2}));
    // -1 means nothing chosen: Next refuses it and the flow stays on question 1.
    EXPECT_FALSE(flow.Next(-1));
    EXPECT_EQ(flow.D(), 1);
    for (int answer : {2, 11, 0}) ASSERT_TRUE(flow.Next(answer));
    EXPECT_FALSE(flow.InDescriptivePhase());
    while (!flow.OnLastItem()) ASSERT_TRUE(flow.Next(0));
    // Next leads up to the last item but does not answer it; that is left to Finish, which refuses
    // -1 in the same way.
    EXPECT_EQ(flow.Q(), 89);
    EXPECT_FALSE(flow.Finish(-1));
    ASSERT_TRUE(flow.Finish(0));
    EXPECT_EQ(flow.BuildAnswerLine("3/5/2024 9:07:00"),
              "\"3/5/2024 9:07:00\",\"3(12)1\",\"" + std::string(89, '1') + "\"");
}

TEST_F(ClientFlow, GoingBackKeepsTheAnswers) {
    TQuestionFlow flow(Questions({3, 3}));
    flow.Previous(-1);  // first question: nothing to go back to
    EXPECT_EQ(flow.D(), 1);
    ASSERT_TRUE(flow.Next(1));
    ASSERT_TRUE(flow.Next(2));
    ASSERT_TRUE(flow.Next(3));  // item 1
    EXPECT_EQ(flow.Q(), 2);
    // Going back is allowed without an answer, unlike going on.
    flow.Previous(-1);  // item 2 left unanswered
    EXPECT_EQ(flow.Q(), 1);
    EXPECT_EQ(flow.CurrentScreen().selected, 3);
    // Previous stores the choice it is given before it moves: item 1 changes from 3 to 2, as
    // ItemAnswer(1) shows below.
    flow.Previous(2);  // back to the last descriptive question
    EXPECT_TRUE(flow.InDescriptivePhase());
    EXPECT_EQ(flow.D(), 2);
    EXPECT_EQ(flow.CurrentScreen().selected, 2);
    EXPECT_EQ(flow.ItemAnswer(1), 2);
    ASSERT_TRUE(flow.Next(2));
    EXPECT_EQ(flow.Q(), 1);
    EXPECT_EQ(flow.CurrentScreen().selected, 2);
    ASSERT_TRUE(flow.Next(2));
    EXPECT_EQ(flow.CurrentScreen().selected, -1);

    // Off the last item "Terminar" gives way to "Siguiente >" again.
    while (!flow.OnLastItem()) ASSERT_TRUE(flow.Next(0));
    // Item 89 is left with option 1 chosen, which must be there again when Next returns to it.
    flow.Previous(1);
    EXPECT_FALSE(flow.OnLastItem());
    EXPECT_EQ(flow.Q(), 88);
    ASSERT_TRUE(flow.Next(0));
    EXPECT_EQ(flow.CurrentScreen().selected, 1);
}

TEST_F(ClientFlow, WithoutDescriptiveQuestionsStartsAtItemOne) {
    TQuestionFlow flow;
    EXPECT_FALSE(flow.InDescriptivePhase());
    EXPECT_EQ(flow.CurrentScreen().text, ItemText(1));
    // There is nowhere to go, yet the choice is stored, so the screen then shows option 0
    // selected.
    flow.Previous(0);  // nothing before item 1
    EXPECT_FALSE(flow.InDescriptivePhase());
    EXPECT_EQ(flow.Q(), 1);
    EXPECT_EQ(flow.CurrentScreen().selected, 0);
    std::string digits;
    for (int q = 1; q < 89; ++q) {
        // The remainder keeps the answer within the item's options and varies it along the
        // questionnaire, so a digit out of place shows up. Item 5 with four options would give
        // index 1 and digit 2.
        int answer = q % ItemOptionCount(q);
        digits += std::to_string(answer + 1);
        ASSERT_TRUE(flow.Next(answer));
    }
    // Finish(3) and the closing "4" below hold just if the last item has four options.
    ASSERT_EQ(ItemOptionCount(89), 4);
    ASSERT_TRUE(flow.Finish(3));
    EXPECT_EQ(flow.BuildAnswerLine("id"), "\"id\",\"\",\"" + digits + "4\"");
}

}  // namespace
}  // namespace quorva
