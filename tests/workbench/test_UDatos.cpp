/*
 * Runs whole answers files through TDatosPerfil and checks what it leaves behind: the header
 * lists, the valid records, the status text, the messages and salida.txt. A test builds the file
 * as a string, and Fixture writes it to a temporary folder that is also the current one, so
 * salida.txt lands there. Loading comes first, then entries move between the left and right lists,
 * and ComputeProfile applies that choice to the valid records. A further load replaces the data
 * and resets the flags, which several tests check by loading twice with the same object.
 */
#include <gtest/gtest.h>

#include "WorkbenchTestSupport.h"
#include "workbench/UDatos.h"

using namespace quorva;
using wbtest::AnswerLine;
using wbtest::Ansi;
using wbtest::Items;

namespace {

// Two questions with 3 and 2 answers, an empty line inside the header.
std::string Header() {
    // Answers files are Windows-1252, hence Ansi around the Spanish text. The header takes nine
    // lines of the file with the row of asterisks, but only seven entries remain once the empty
    // line and that row are gone.
    return Ansi("a. ¿Qué edad tienes?\r\n>16-24 años\r\n>25-34 años\r\n>35-44 años\r\n\r\n"
                "b. Sexo\r\n>Hombre\r\n>Mujer\r\n") +
           std::string(40, '*') + "\r\n";
}

// The order of the members matters. dir must exist before cwd enters it, and destruction runs
// backwards: the data goes first, then the old current folder is restored, then the temporary one
// is deleted, and the hook is taken out last.
struct Fixture {
    wbtest::HookScope hook;
    wbtest::TempDir dir;
    wbtest::CwdScope cwd{dir.Path()};
    TDatosPerfil data;

    // The file name is the same each time, so a second Load in one test overwrites the first file.
    bool Load(const std::string& bytes) { return data.ChooseAnswersFile(dir.Write("datos.txt", bytes)); }
};

}  // namespace

TEST(LoadAnswers, HeaderListsRecordsAndSalida) {
    Fixture fx;
    // Lines 1-9 are the header and "*"; line 10 empty; answers from line 11.
    const std::string file = Header() + "\r\n" + AnswerLine("11") + "\r\n" + AnswerLine("32", Items({{5, '2'}})) +
                             "\r\n" + AnswerLine("42") + "\r\n" + AnswerLine("21", Items({{1, '9'}})) + "\r\n";
    ASSERT_TRUE(fx.Load(file));
    TDatosPerfil& d = fx.data;
    EXPECT_EQ(fx.hook.Messages(),
              (std::vector<std::string>{"Error en una respuesta variable, linea 13",
                                        "Hay una respuesta errónea en la línea 14 en el item 1 de [" +
                                            Items({{1, '9'}}) + "]"}));
    EXPECT_TRUE(d.FileLoaded);
    EXPECT_FALSE(d.ProfileComputed);
    EXPECT_EQ(d.StatusText, "Archivo en curso:" + d.AnswersFileName + "(2 cuestionarios)");
    EXPECT_EQ(d.VariableCount, 2);
    EXPECT_EQ(d.FilterTemplate.size(), 2u);
    EXPECT_EQ(d.QuestionLines, (platform::TStringList{Ansi("a. ¿Qué edad tienes?"), "b. Sexo"}));
    EXPECT_EQ(d.HeaderLines.Count(), 7);
    EXPECT_EQ(d.LeftList, d.HeaderLines);
    // Both lists have one entry per header line. The right one starts with the questions in place
    // and blanks where an answer can be moved in, so the same index means the same line on both
    // sides.
    EXPECT_EQ(d.RightList, (platform::TStringList{Ansi("a. ¿Qué edad tienes?"), "", "", "", "b. Sexo", "", ""}));
    ASSERT_EQ(d.SelectionMsgs.size(), 7u);
    // Text is the answer's number within its question, "0" for the question line itself, and
    // Number is the question, counted from 1.
    const std::pair<const char*, int> msgs[] = {{"0", 1}, {"1", 1}, {"2", 1}, {"3", 1}, {"0", 2}, {"1", 2}, {"2", 2}};
    for (size_t i = 0; i < 7; ++i) {
        EXPECT_EQ(d.SelectionMsgs[i].Text, msgs[i].first) << i;
        EXPECT_EQ(d.SelectionMsgs[i].Number, msgs[i].second) << i;
    }
    ASSERT_EQ(d.Questions.size(), 2u);
    EXPECT_EQ(d.Questions[0]->AnswerCount, 3);
    EXPECT_EQ(d.Questions[1]->Answers, (platform::TStringList{">Hombre", ">Mujer"}));
    // The index counts from 0 here, so 1 is "b. Sexo". An index outside the list gives 0 or an
    // empty string.
    EXPECT_EQ(d.VariableAnswerCount(1), 2);
    EXPECT_EQ(d.VariableAnswerCount(2), 0);
    EXPECT_EQ(d.VariableLine(1), "b. Sexo");
    EXPECT_EQ(d.VariableLine(-1), "");
    ASSERT_EQ(d.ValidQuestionnaires.size(), 2u);
    EXPECT_EQ(d.ValidQuestionnaires[1]->VariableAnswer(1), 3);
    EXPECT_EQ(d.LineCounter, 14);

    // Factor scores of all first options; the second line's item 5 adds 4 to factor 1.
    const std::string first = "17,0,96,108,8,28,36,49,32,\r\n";
    const std::string second = "21,0,96,108,8,28,36,49,32,\r\n";
    // The two rejected lines leave no row in salida.txt.
    EXPECT_EQ(wbtest::ReadFile(fx.dir.File("salida.txt")), first + second);

    // Loading again gives the same.
    fx.hook.Messages().clear();
    // The second load must replace records, header and salida.txt; appending would give four
    // records and four rows.
    ASSERT_TRUE(fx.data.ChooseAnswersFile(d.AnswersFileName));
    EXPECT_EQ(d.ValidQuestionnaires.size(), 2u);
    EXPECT_EQ(d.HeaderLines.Count(), 7);
    EXPECT_EQ(wbtest::ReadFile(fx.dir.File("salida.txt")), first + second);
}

TEST(LoadAnswers, LineNumbersCountEveryPhysicalLine) {
    Fixture fx;
    const std::string file = "a. Edad\r\n>joven\r\n>mayor\r\n*\r\n" + AnswerLine("3") + "\r\n\r\n" + AnswerLine("") +
                             "\n" + AnswerLine("1", Items().substr(2)) + "\r" + AnswerLine("1") + "xyz";
    ASSERT_TRUE(fx.Load(file));
    EXPECT_EQ(fx.hook.Messages(), (std::vector<std::string>{"Error en una respuesta variable, linea 5",
                                                            "Error en número de respuestas variables, linea 7",
                                                            "Error en número de respuestas, linea 8",
                                                            "Error en separador , linea 9"}));
    EXPECT_EQ(fx.data.ValidQuestionnaires.size(), 1u);
}

TEST(LoadAnswers, AnswersBeforeTheFirstQuestionAndFilesWithoutSeparator) {
    Fixture fx;
    ASSERT_TRUE(fx.Load(">suelta\r\n>otra\r\na. Edad\r\n>joven\r\n*\r\n" + AnswerLine("1") + "\r\n"));
    TDatosPerfil& d = fx.data;
    EXPECT_EQ(d.VariableCount, 1);
    EXPECT_EQ(d.RightList, (platform::TStringList{"", "", "a. Edad", ""}));
    // Answers that come before any question belong to number 0 but are still counted among
    // themselves, so the second one has the text "2".
    EXPECT_EQ(d.SelectionMsgs[0].Number, 0);
    EXPECT_EQ(d.SelectionMsgs[1].Text, "2");
    EXPECT_EQ(d.Questions[0]->AnswerCount, 1);
    // Choosing a loose answer leaves the filter untouched.
    d.MoveToRight(1);
    d.ComputeProfile();
    EXPECT_EQ(d.Study.SelectedCount(), 1);

    // No "*" line: everything is header, answer lines included.
    ASSERT_TRUE(fx.Load("a. Edad\r\n>joven\r\n" + AnswerLine("1") + "\r\n"));
    EXPECT_EQ(d.HeaderLines.Count(), 3);
    // A header line without a leading '>' is taken as a question, so the answer line becomes the
    // second one.
    EXPECT_EQ(d.VariableCount, 2);
    EXPECT_TRUE(d.ValidQuestionnaires.empty());
    EXPECT_TRUE(fx.hook.Messages().empty());
    // The first load wrote a row, so reading nothing here shows that the old results are gone.
    EXPECT_EQ(wbtest::ReadFile(fx.dir.File("salida.txt")), "");
}

TEST(LoadAnswers, FailedLoadClearsNameDataAndFlags) {
    Fixture fx;
    ASSERT_TRUE(fx.Load(Header() + AnswerLine("11") + "\r\n"));
    fx.data.ComputeProfile();
    // Set by hand because nothing draws a chart here; the failed load has to reset it.
    fx.data.ChartDrawn = true;
    ASSERT_TRUE(fx.data.ProfileComputed);

    const std::string missing = fx.dir.File("no-such.txt");
    EXPECT_FALSE(fx.data.ChooseAnswersFile(missing));
    EXPECT_EQ(fx.hook.Messages(), std::vector<std::string>{"Archivo " + missing + " no existe"});
    EXPECT_EQ(fx.data.StatusText, "Archivo erróneo");
    EXPECT_EQ(fx.data.AnswersFileName, "");
    EXPECT_FALSE(fx.data.FileLoaded);
    EXPECT_FALSE(fx.data.ProfileComputed);
    EXPECT_FALSE(fx.data.ChartDrawn);
    EXPECT_TRUE(fx.data.ValidQuestionnaires.empty());
    EXPECT_TRUE(fx.data.HeaderLines.Empty());
    EXPECT_TRUE(fx.data.LeftList.Empty());

    fx.hook.Messages().clear();
    EXPECT_FALSE(fx.data.ChooseAnswersFile(fx.dir.Path()));  // a folder is no answers file
    EXPECT_EQ(fx.hook.Messages().size(), 1u);
}

TEST(LoadAnswers, OnlyTheFirstTwentyBadLinesAreShown) {
    // Each bad line has two messages; bad lines alternate with good ones.
    struct Case {
        int bad;
        size_t messages;
        std::string last;
    };
    // Bad lines stand at 5, 7, 9 and so on, so the twentieth is at 5 + 2 × 19 = 43. Twenty bad
    // lines give 40 messages and no summary; from the twenty-first on, one summary line is added,
    // and 5000 bad lines leave 5000 − 20 = 4980 unshown.
    const Case cases[] = {
        {20, 40, "Error en número de respuestas variables, linea 43"},
        {21, 41, "Hay 1 líneas erróneas más que no se muestran"},
        {5000, 41, "Hay 4980 líneas erróneas más que no se muestran"},
    };
    for (const Case& c : cases) {
        Fixture fx;
        std::string file = "a. Edad\r\n>joven\r\n>mayor\r\n*\r\n";
        for (int i = 0; i < c.bad; ++i) file += AnswerLine("") + "xyz\r\n" + AnswerLine("2") + "\r\n";
        ASSERT_TRUE(fx.Load(file));
        EXPECT_EQ(fx.data.ValidQuestionnaires.size(), static_cast<size_t>(c.bad));
        ASSERT_EQ(fx.hook.Messages().size(), c.messages);
        EXPECT_EQ(fx.hook.Messages()[0], "Error en separador , linea 5");
        EXPECT_EQ(fx.hook.Messages()[1], "Error en número de respuestas variables, linea 5");
        EXPECT_EQ(fx.hook.Messages().back(), c.last);
    }
}

TEST(LoadAnswers, HostileBytesLoadWithoutHarm) {
    Fixture fx;
    std::string noise;
    // A fixed seed and unsigned arithmetic, which wraps by definition, give the same bytes on each
    // run, so a failure can be repeated.
    uint32_t x = 12345;
    for (int i = 0; i < 300000; ++i) {
        x = x * 1103515245u + 12345u;
        noise += static_cast<char>(x >> 24);
    }
    ASSERT_TRUE(fx.Load(noise));
    // Behind a complete header the noise reaches the answer parser; in the load above it has to
    // pass through the header reading first.
    ASSERT_TRUE(fx.Load("q\r\n>a\r\n*\r\n" + noise));
    // At most 20 × 4 messages and the summary, 81 in all.
    EXPECT_LE(fx.hook.Messages().size(), 20u * 4 + 1);  // up to four messages per shown line
    // A quoted field of 8,388,608 zero bytes is rejected, and the good line after it must still be
    // read.
    ASSERT_TRUE(fx.Load("q\r\n>a\r\n*\r\n\"" + std::string(8 << 20, '\0') + "\"\r\n" + AnswerLine("1")));
    EXPECT_EQ(fx.data.ValidQuestionnaires.size(), 1u);
}

TEST(LoadAnswers, OverlongHeadersAreRefused) {
    struct Case {
        std::string file;
        bool loads;
    };
    std::string lines;
    // Exactly as many lines as allowed, questions and answers in turn, so the first case loads at
    // the limit and one more "q" goes over it. The last case has two lines and breaks the byte
    // limit instead.
    for (int i = 0; i < TDatosPerfil::kMaxHeaderLines; ++i) lines += (i % 2 ? ">r\r\n" : "q\r\n");
    const Case cases[] = {
        {lines + "*\r\n", true},
        {lines + "q\r\n*\r\n", false},
        {lines + "q\r\n", false},  // no separator: answer lines would all be questions
        {"q\r\n>" + std::string(TDatosPerfil::kMaxHeaderBytes, 'r') + "\r\n*\r\n", false},
    };
    for (const Case& c : cases) {
        Fixture fx;
        EXPECT_EQ(fx.Load(c.file), c.loads);
        EXPECT_EQ(fx.data.FileLoaded, c.loads);
        if (c.loads) {
            EXPECT_EQ(fx.data.HeaderLines.Count(), TDatosPerfil::kMaxHeaderLines);
            continue;
        }
        EXPECT_EQ(fx.data.StatusText, "Archivo erróneo");
        EXPECT_TRUE(fx.data.HeaderLines.Empty());
        ASSERT_EQ(fx.hook.Messages().size(), 1u);
        // rfind with position 0 matches only at the start, so this checks the beginning of the
        // message and leaves the line number open.
        EXPECT_EQ(fx.hook.Messages()[0].rfind("Cabecera demasiado larga en la línea ", 0), 0u);
    }
}

TEST(Selection, MovesSaveAndRead) {
    Fixture fx;
    const std::string file = Header() + AnswerLine("11") + "\r\n" + AnswerLine("21") + "\r\n" + AnswerLine("32") +
                             "\r\n" + AnswerLine("12") + "\r\n";
    ASSERT_TRUE(fx.Load(file));
    TDatosPerfil& d = fx.data;
    const platform::TStringList header = d.LeftList;

    d.MoveToRight(0);   // a question line stays
    d.MoveToRight(99);  // no entry
    d.MoveToLeft(1);    // nothing chosen there
    EXPECT_EQ(d.LeftList, header);
    d.MoveToRight(1);
    d.MoveToRight(3);
    EXPECT_EQ(d.LeftList[1], "");
    EXPECT_EQ(d.RightList[1], Ansi(">16-24 años"));
    EXPECT_EQ(d.RightList[0], Ansi("a. ¿Qué edad tienes?"));

    // Answers 1 or 3 of the first question.
    d.ComputeProfile();
    EXPECT_TRUE(d.ProfileComputed);
    // Answers within one question are alternatives, so 11, 32 and 12 pass and 21 does not. The
    // second question has nothing chosen and therefore excludes nobody.
    EXPECT_EQ(d.Study.SelectedCount(), 3);
    EXPECT_EQ(d.SelectedCountText(), "3 Cuestionarios seleccionados");

    const std::string sel = fx.dir.File("sel.txt");
    ASSERT_TRUE(d.SaveSelection(sel));
    // The saved file is the right-hand list line by line, blanks included. The blanks keep the
    // positions that ReadSelection goes by.
    EXPECT_EQ(wbtest::ReadFile(sel), Ansi("a. ¿Qué edad tienes?\r\n>16-24 años\r\n\r\n>35-44 años\r\nb. Sexo\r\n\r\n\r\n"));
    const platform::TStringList left = d.LeftList, right = d.RightList;

    // Spoils the selection both ways, so reading it back must move entry 1 to the right again and
    // return entry 6 to the left.
    d.MoveToLeft(1);
    d.MoveToRight(6);
    ASSERT_TRUE(d.ReadSelection(sel));
    EXPECT_EQ(d.LeftList, left);
    EXPECT_EQ(d.RightList, right);

    // Another file of the same length moves by position alone.
    const std::string other = fx.dir.Write("other.txt", "x\r\n\r\n>z\r\n\r\ny\r\n>w\r\n\r\n");
    // The lines with '>' are at positions 2 and 5, so those entries are chosen whatever their text
    // says, and the earlier choice of 1 and 3 is undone.
    ASSERT_TRUE(d.ReadSelection(other));
    EXPECT_EQ(d.RightList, (platform::TStringList{Ansi("a. ¿Qué edad tienes?"), "", Ansi(">25-34 años"), "",
                                                   "b. Sexo", ">Hombre", ""}));
    d.ComputeProfile();
    EXPECT_EQ(d.Study.SelectedCount(), 1);

    // Another length: nothing moves.
    const std::string shorter = fx.dir.Write("short.txt", ">a\r\n>b\r\n");
    // Two lines against seven are refused before anything moves, so the choice made from the other
    // file is still there.
    EXPECT_FALSE(d.ReadSelection(shorter));
    EXPECT_EQ(fx.hook.Messages().back(), "Las listas no coinciden");
    EXPECT_EQ(d.RightList[5], ">Hombre");
    EXPECT_FALSE(d.ReadSelection(fx.dir.File("missing.txt")));
}

TEST(Selection, ANewLoadClearsTheComputedProfile) {
    Fixture fx;
    ASSERT_TRUE(fx.Load(Header() + AnswerLine("11") + "\r\n"));
    fx.data.ComputeProfile();
    fx.data.ChartDrawn = true;
    ASSERT_TRUE(fx.Load(Header() + AnswerLine("11") + "\r\n" + AnswerLine("22") + "\r\n"));
    EXPECT_FALSE(fx.data.ProfileComputed);
    EXPECT_FALSE(fx.data.ChartDrawn);
    // The study keeps its figures until the next "Calcular", but no reference to freed records.
    EXPECT_EQ(fx.data.Study.Mean(1), 17);
    EXPECT_TRUE(fx.data.Study.Selected().empty());
    fx.data.ComputeProfile();
    // With nothing moved to the right there is no filter, so both new records count.
    EXPECT_EQ(fx.data.Study.SelectedCount(), 2);
}
