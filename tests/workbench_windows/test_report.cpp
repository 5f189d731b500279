// "Informe", "Archivar" and "Datos descriptivos" end to end, headless through
// the menus and the hooks, with an answers file under a folder named with "ñ".
#include <gtest/gtest.h>

#include "ScopeGuards.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "MainWindowFixture.h"
#include "PdfTools.h"
#include "platform/ui/Printers.h"
#include "platform/ui/UiTesting.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/FileIO.h"
#include "imaging/PngImage1.h"
#include "richtext/edit/DVTable.h"
#include "richtext/model/DVDocParams.h"
#include "richtext/model/DVItem.h"
#include "richtext/model/DVItemGraphic.h"
#include "workbench/UEscritura.h"
#include "workbench/UInforme.h"
#include "workbench/UPuntuaciones.h"
#include "workbench/UTablas.h"
#include "workbench/UTodo.h"

using namespace platform;
using namespace quorva;
using namespace wbtest;

namespace {

using richtext::TCustomDVData;
using richtext::TDVTableItemInfo;

// Every item of a document in order, tables cell by cell, as 8-bit text.
void Walk(TCustomDVData& d, const std::function<void(const std::string&, richtext::TCustomDVItemInfo*)>& visit) {
    for (int i = 0; i < d.ItemListCount(); ++i) {
        auto& entry = d.Items()[static_cast<size_t>(i)];
        visit(entry.Text, entry.Item.get());
        if (auto* table = dynamic_cast<TDVTableItemInfo*>(entry.Item.get()))
            for (int r = 0; r < table->RowCount(); ++r)
                for (int c = 0; c < table->ColCount(); ++c)
                    if (auto* cell = table->GetCell(r, c)) Walk(*cell, visit);
    }
}

std::string AllText(TCustomDVData& d) {
    std::string s;
    Walk(d, [&](const std::string& text, richtext::TCustomDVItemInfo*) { s += text + "\n"; });
    return s;
}

std::vector<TDVTableItemInfo*> Tables(TCustomDVData& d) {
    std::vector<TDVTableItemInfo*> out;
    for (int i = 0; i < d.ItemListCount(); ++i)
        if (auto* t = dynamic_cast<TDVTableItemInfo*>(d.Items()[static_cast<size_t>(i)].Item.get())) out.push_back(t);
    return out;
}

std::string CellText(TDVTableItemInfo& t, int r, int c) {
    std::string s;
    Walk(*t.GetCell(r, c), [&](const std::string& text, richtext::TCustomDVItemInfo*) { s += text; });
    return s;
}

// The figures the report must show for the computed study, in the user's form.
std::vector<std::string> ExpectedFigures(const TEstudio& study, const TFormatSettings& fs) {
    std::vector<std::string> out;
    for (int f = 1; f <= kFactorCount; ++f) {
        out.push_back(Factor(f).rangeText);
        out.push_back(FigureText(study.Mean(f), fs));
        out.push_back(FigureText(study.StdDev(f), fs));
        out.push_back(FigureText(study.Median(f), fs));
    }
    return out;
}

// The print dialog answered "print into this PDF file", with the copies
// given, as the toolkit's dialog does (or cancelled when the name is empty).
class PdfPrintUi : public RecordingUi {
public:
    std::string pdf;
    int copies = 1;
    int dialogs = 0;
    bool PrintDialog(TPrinter& printer) override {
        ++dialogs;
        if (pdf.empty()) return false;
        TPrintDialogChoice choice;
        choice.outputFile = pdf;
        choice.copies = copies;
        ChooseInPrintDialog(printer, choice);
        return true;
    }
};

// Where pictures and documents for a person to look at go.
std::filesystem::path KeepDir(const std::filesystem::path& fallback) {
    const char* out = std::getenv("QUORVA_TEST_OUT");
    return out != nullptr && *out != '\0' ? std::filesystem::path(out) : fallback;
}

class ReportTest : public MainWindowFixture {
protected:
    // Loads three questionnaires from "Año/datos.txt", chooses ">Hombre"
    // (two of them) and computes the profile.
    void LoadAndCompute() {
        std::filesystem::create_directories(dir.Path("Año"));
        const std::string path = dir.Path("Año/datos.txt");
        WriteFile(path, ExampleHeaderFile() + AnswerLine("a", "1111") + "\r\n" + AnswerLine("b", "1211", '2') +
                            "\r\n" + AnswerLine("c", "1111", '3') + "\r\n");
        hook.files.push_back(path);
        Menu("Selección Archivo");
        win->LbIz.ClickItem(8);
        win->LbIz.DblClick();
        win->Button1.Click();
        ASSERT_TRUE(win->Data.ProfileComputed);
        ASSERT_EQ(win->Data.Study.SelectedCount(), 2);
        hook.Take();
    }
    TCustomDVData& Doc() { return win->DVE.DVData(); }
    void Popup(const std::string& caption) {
        TMenuItem* item = win->PopupMenu2.Items().Find(caption);
        ASSERT_NE(item, nullptr) << caption;
        item->Click();
    }
    // "Imprimir" of the view shown into the PDF file `name`, in the folder
    // kept for a person to look at; the file's path.
    std::string PrintInto(PdfPrintUi& printUi, const std::string& name) {
        const std::string pdf = (KeepDir(buildDir_) / name).string();
        std::filesystem::remove(pdf);
        printUi.pdf = pdf;
        Popup("Imprimir");
        return pdf;
    }
};

// The text of the first `pages` pages of a PDF, one after the other.
std::string PagesText(const std::string& pdf, int pages) {
    std::string all;
    for (int p = 1; p <= pages; ++p) all += testsupport::PdfPageText(pdf, p) + "\n";
    return all;
}

TEST_F(ReportTest, InformeShowsHeadingsChartAndTheFilledTemplate) {
    win->ReportFormatSettings = TFormatSettings::FromLocale("es_ES");
    LoadAndCompute();
    size_t textStyles = 0, paraStyles = 0;
    int items = 0;
    for (int run = 0; run < 2; ++run) {
        Menu("Informe");
        EXPECT_TRUE(hook.Take().empty());
        ASSERT_EQ(win->ShownPanel, &win->DVE);
        richtext::TDocView& dve = win->DVE;
        EXPECT_EQ(dve.GetItemText(0), "Informe:");
        // The path is UTF-8; the report's text is Windows-1252.
        EXPECT_EQ(dve.GetItemText(1), Utf8ToCp1252("Archivo: " + win->Data.AnswersFileName));
        EXPECT_EQ(dve.GetItemText(3), "Seleccionados 2 cuestionarios");
        EXPECT_EQ(dve.GetItemText(7), ">Hombre");
        auto* picture = dve.GetItem(11);
        ASSERT_EQ(dve.GetItemStyle(11), richtext::dvsPicture);
        EXPECT_EQ(picture->ParaNo, 1);

        // The template's tables hold the figures and no field is left.
        const std::string text = AllText(Doc());
        EXPECT_EQ(text.find("##"), std::string::npos);
        for (const std::string& figure : ExpectedFigures(win->Data.Study, win->ReportFormatSettings))
            EXPECT_NE(text.find(figure), std::string::npos) << figure;
        EXPECT_NE(text.find(","), std::string::npos);
        size_t expectedTables = kFactorCount + kItemsWithoutFactor.size();
        for (int f = 1; f <= kFactorCount; ++f) expectedTables += static_cast<size_t>(Factor(f).ItemCount()) * 1;
        EXPECT_EQ(Tables(Doc()).size(), expectedTables);

        // A second report is the same document over the same style sheet.
        if (run == 0) {
            items = dve.ItemCount();
            textStyles = static_cast<size_t>(win->DVStyle1.TextStyles().Count());
            paraStyles = static_cast<size_t>(win->DVStyle1.ParaStyles().Count());
        } else {
            EXPECT_EQ(dve.ItemCount(), items);
            EXPECT_EQ(static_cast<size_t>(win->DVStyle1.TextStyles().Count()), textStyles);
            EXPECT_EQ(static_cast<size_t>(win->DVStyle1.ParaStyles().Count()), paraStyles);
        }
    }
}

TEST_F(ReportTest, FileNameBeyondWindows1252IsAUnicodeItem) {
    LoadAndCompute();
    win->Data.AnswersFileName = "/datos/Ελλάδα.txt";
    Menu("Informe");
    auto* item = win->DVE.GetItem(1);
    EXPECT_NE(item->ItemOptions & richtext::dvioUnicodeText, 0);
    const std::string& bytes = Doc().Items()[1].Text;
    std::u16string wide;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        wide += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                      (static_cast<unsigned char>(bytes[i + 1]) << 8));
    EXPECT_EQ(Utf16ToUtf8(wide), "Archivo: /datos/Ελλάδα.txt");
    EXPECT_EQ(win->DVE.GetItemPara(2), 1);
}

TEST_F(ReportTest, MissingOrDamagedTemplateIsReported) {
    LoadAndCompute();
    Menu("Selección Muestra");
    const std::string saved = DocsFolder;
    testsupport::AtScopeEnd restoreDocs([&] { DocsFolder = saved; });

    DocsFolder = dir.Path("sin-docus") + "/";
    Menu("Informe");
    EXPECT_EQ(hook.Take(), std::vector<std::string>{"No se puede abrir el modelo de informe " + DocsFolder + "Docu.rtf"});
    EXPECT_EQ(win->ShownPanel, &win->Panel2) << "the work area does not change";
    EXPECT_EQ(win->DVE.GetItemText(0), "Informe:");

    // A template cut in the middle of a table: what was read is shown.
    std::filesystem::create_directories(dir.Path("cortado"));
    const std::string whole = ReadFile(saved + "Docu.rtf");
    WriteFile(dir.Path("cortado/Docu.rtf"), whole.substr(0, whole.size() / 2) + "\\bin99999999 x");
    DocsFolder = dir.Path("cortado") + "/";
    Menu("Informe");
    const auto shown = hook.Take();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back(), "No se ha podido leer entero el modelo de informe " + DocsFolder + "Docu.rtf");
    EXPECT_EQ(win->ShownPanel, &win->DVE);
    EXPECT_GT(win->DVE.ItemCount(), 12);
}

TEST_F(ReportTest, ArchivarWritesRtfThatReadsBackWithEveryFigure) {
    win->ReportFormatSettings = TFormatSettings::FromLocale("es_ES");
    LoadAndCompute();
    Menu("Informe");
    const std::string out = dir.Path("informe.rtf");
    hook.files.push_back(out);
    Popup("Archivar");
    EXPECT_TRUE(hook.Take().empty());
    EXPECT_EQ(win->SaveDialog1.DefaultExt, "rtf");
    EXPECT_EQ(win->SaveDialog1.Filter, "*.rtf");
    ASSERT_TRUE(FileExists(out));
    std::filesystem::copy_file(out, KeepDir(buildDir_) / "informe.rtf", std::filesystem::copy_options::overwrite_existing);

    TForm form;
    richtext::TDocView back(&form);
    back.SetStyle(&win->DVStyle1);
    std::string bytes = ReadFile(out);
    TMemoryStream stream(std::vector<uint8_t>(bytes.begin(), bytes.end()));
    ASSERT_TRUE(back.AppendRTF(stream));
    const std::string text = AllText(back.DVData());
    for (const std::string& figure : ExpectedFigures(win->Data.Study, win->ReportFormatSettings))
        EXPECT_NE(text.find(figure), std::string::npos) << figure;
    EXPECT_EQ(Tables(back.DVData()).size(), Tables(Doc()).size());
    bool picture = false;
    for (int i = 0; i < back.ItemCount(); ++i) picture = picture || back.GetItemStyle(i) == richtext::dvsPicture;
    EXPECT_TRUE(picture);
}

// After "Nuevo estudio" saved as Estudio.txt, "Archivar" proposes a report
// name, asks before replacing any file, and leaves the header's own dialog
// its text filter: "Cabecera" is saved as Cabecera.txt. Every dialog starts
// in the folder of the last file chosen.
TEST_F(ReportTest, SaveDialogsSayWhatTheySaveAndAskBeforeReplacing) {
    std::filesystem::create_directories(dir.Path("estudio"));
    Menu("Nuevo estudio");
    const std::string header = dir.Path("estudio/Estudio.txt");
    hook.files.push_back(header);
    win->Button4.Click();
    const std::string headerBytes = ReadFile(header);
    ASSERT_FALSE(headerBytes.empty());
    LoadAndCompute();
    Menu("Informe");
    hook.Take();
    hook.fileRequests.clear();

    struct Case {
        std::string chosen;
        TModalResult answer;
        bool written;
    };
    const std::string report = dir.Path("estudio/informe.rtf");
    for (const Case& c : {Case{header, TModalResult::mrNo, false}, Case{header, TModalResult::mrCancel, false},
                          Case{report, TModalResult::mrNo, true}, Case{report, TModalResult::mrNo, false},
                          Case{report, TModalResult::mrYes, true}}) {
        const bool existed = FileExists(c.chosen);
        const std::string before = existed ? ReadFile(c.chosen) : std::string();
        hook.files.push_back(c.chosen);
        hook.answers.push_back(c.answer);
        const size_t asked = hook.questions.size();
        Popup("Archivar");
        const TFileDialogRequest& request = hook.fileRequests.back();
        EXPECT_EQ(request.fileName, "Informe.rtf");
        EXPECT_EQ(request.filter, "*.rtf");
        EXPECT_EQ(request.defaultExt, "rtf");
        EXPECT_TRUE(request.save);
        // One question for an existing file, none for a new one.
        ASSERT_EQ(hook.questions.size(), asked + (existed ? 1u : 0u)) << c.chosen;
        if (existed) {
            EXPECT_EQ(hook.questionTitles.back(), "Atención");
            EXPECT_EQ(hook.questions.back(), "El archivo ya existe. ¿Quiere escribir encima?");
        } else {
            hook.answers.clear();
        }
        const std::string after = ReadFile(c.chosen);
        if (c.written)
            EXPECT_EQ(after.rfind("{\\rtf1", 0), 0u) << c.chosen;
        else
            EXPECT_EQ(after, before) << c.chosen;
    }
    EXPECT_EQ(ReadFile(header), headerBytes);

    // The header's dialog again: its own filter and extension, no name.
    Menu("Nuevo estudio");
    hook.files.push_back(dir.Path("estudio/Cabecera"));
    win->Button4.Click();
    const TFileDialogRequest& request = hook.fileRequests.back();
    EXPECT_EQ(request.filter, "Archivos texto (*.txt)|*.txt");
    EXPECT_EQ(request.defaultExt, "txt");
    EXPECT_EQ(request.fileName, "");
    EXPECT_EQ(request.initialDir, dir.Path("estudio") + "/");
    EXPECT_TRUE(FileExists(dir.Path("estudio/Cabecera.txt")));
    EXPECT_FALSE(FileExists(dir.Path("estudio/Cabecera.rtf")));
}

TEST_F(ReportTest, ArchivarThatCannotCompleteLeavesWhatWasThere) {
    LoadAndCompute();
    Menu("Informe");
    const std::vector<std::string> targets = {dir.Path("no-existe/informe.rtf"), dir.Path("carpeta.rtf")};
    std::filesystem::create_directories(dir.Path("carpeta.rtf"));
    for (const std::string& target : targets) {
        hook.files.push_back(target);
        Popup("Archivar");
        const auto shown = hook.Take();
        ASSERT_EQ(shown.size(), 1u) << target;
        EXPECT_EQ(shown[0].rfind("No se ha podido guardar el informe en " + target, 0), 0u) << shown[0];
    }
    EXPECT_FALSE(std::filesystem::exists(dir.Path("no-existe")));
    EXPECT_TRUE(std::filesystem::is_directory(dir.Path("carpeta.rtf")));
}

TEST_F(ReportTest, DatosDescriptivosShowsOneTablePerQuestion) {
    LoadAndCompute();
    Menu("Datos descriptivos");
    EXPECT_TRUE(hook.Take().empty());
    ASSERT_EQ(win->ShownPanel, &win->DVE);
    EXPECT_EQ(win->DVE.GetItemText(0), "Datos descriptivos");
    EXPECT_EQ(win->DVE.GetItemStyle(0), 1);
    const auto tables = Tables(Doc());
    ASSERT_EQ(tables.size(), 1u + win->Data.Questions.size());
    EXPECT_EQ(CellText(*tables[0], 2, 1), "3");
    // Question b ("Sexo"): one man in the file's first two lines answered 2.
    const TPregunta& sexo = *win->Data.Questions[1];
    EXPECT_EQ(CellText(*tables[2], 0, 0), sexo.Answers[0]);

    // Lines appended since the load change the next tables without a reload.
    win->Data.ValidQuestionnaires.push_back(
        TCuestionario::Create(AnswerLine("d", "1111"), win->Data.Questions, 99));
    ASSERT_TRUE(win->Data.ValidQuestionnaires.back() && win->Data.ValidQuestionnaires.back()->Valid());
    Menu("Datos descriptivos");
    EXPECT_EQ(CellText(*Tables(Doc())[0], 2, 1), "4");
}

// A document built anew is shown from its top, wherever the one before was
// scrolled: the report after the tables, the tables after the report, the
// report after itself.
TEST_F(ReportTest, EachNewDocumentIsShownFromItsTop) {
    LoadAndCompute();
    richtext::TDocView& dve = win->DVE;
    Menu("Informe");
    ASSERT_EQ(win->ShownPanel, &dve);
    EXPECT_EQ(dve.VPos(), 0);
    for (const char* next : {"Datos descriptivos", "Informe", "Informe", "Datos descriptivos", "Datos descriptivos"}) {
        SCOPED_TRACE(next);
        // As far down as the bar goes (and right, where the page is wider).
        const std::string shown = dve.GetItemText(0);
        dve.ScrollToVPos(dve.VScrollMax());
        dve.SetHPos(dve.HScrollMax());
        ASSERT_GT(dve.VPos(), 0) << shown << " is too short to scroll";
        ASSERT_GT(dve.DVData().GetVertScrollOffset(), 0);
        Menu(next);
        EXPECT_TRUE(hook.Take().empty());
        ASSERT_EQ(win->ShownPanel, &dve);
        EXPECT_EQ(dve.GetItemText(0), std::string(next) == "Informe" ? "Informe:" : next);
        EXPECT_EQ(dve.VPos(), 0);
        EXPECT_EQ(dve.HPos(), 0);
        EXPECT_EQ(dve.DVData().GetVertScrollOffset(), 0);
    }
}

TEST_F(ReportTest, ImprimirPrintsTheReportLandscapeWithEveryFigure) {
    win->ReportFormatSettings = TFormatSettings::FromLocale("es_ES");
    LoadAndCompute();
    Menu("Informe");
    PdfPrintUi printUi;

    // Cancelled: nothing is printed.
    Popup("Imprimir");
    EXPECT_EQ(printUi.dialogs, 1);
    EXPECT_TRUE(hook.Take().empty());

    const std::string pdf = PrintInto(printUi, "informe.pdf");
    EXPECT_TRUE(hook.Take().empty());
    ASSERT_TRUE(std::filesystem::exists(pdf));
    const auto info = testsupport::PdfInfo(pdf);
    EXPECT_EQ(info.at("Title"), "Informe QUORVA 3.1");
    const int pages = testsupport::PdfPageCount(pdf);
    ASSERT_GT(pages, 1);
    const std::string all = PagesText(pdf, pages);
    EXPECT_EQ(all.find("##"), std::string::npos);
    for (const std::string& figure : ExpectedFigures(win->Data.Study, win->ReportFormatSettings)) {
        // pdftotext gives UTF-8 and drops the leading blanks of a field.
        const std::string trimmed = figure.substr(figure.find_first_not_of(' '));
        EXPECT_NE(all.find(trimmed), std::string::npos) << trimmed;
    }
    const std::string size = info.at("Page size");
    double w = 0, h = 0;
    ASSERT_EQ(std::sscanf(size.c_str(), "%lf x %lf", &w, &h), 2) << size;
    EXPECT_GT(w, h) << "landscape";
    // The print component let go of the view's items.
    EXPECT_EQ(win->DVPrint1.Source(), nullptr);

    // The descriptive tables print the same way.
    Menu("Datos descriptivos");
    const std::string tables = PrintInto(printUi, "datos_descriptivos.pdf");
    ASSERT_TRUE(std::filesystem::exists(tables));
    const std::string first = testsupport::PdfPageText(tables, 1);
    EXPECT_NE(first.find("Datos descriptivos"), std::string::npos);
    EXPECT_NE(first.find("Todos los"), std::string::npos);  // the cell wraps its name
    EXPECT_NE(first.find("SA RM RE ME"), std::string::npos);

    // Two copies in the dialog: a PDF file holds them one after the other.
    const int tablePages = testsupport::PdfPageCount(tables);
    std::filesystem::remove(tables);
    printUi.copies = 2;
    Popup("Imprimir");
    EXPECT_TRUE(hook.Take().empty());
    EXPECT_EQ(testsupport::PdfPageCount(tables), 2 * tablePages);
    EXPECT_EQ(Printer().Copies(), 2);

    // A folder that is not there: the user is told why.
    printUi.pdf = (KeepDir(buildDir_) / "no_existe" / "informe.pdf").string();
    std::filesystem::remove_all(KeepDir(buildDir_) / "no_existe");
    Popup("Imprimir");
    const auto messages = hook.Take();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "No se ha podido imprimir el informe: No se puede imprimir en " + printUi.pdf +
                               ": no existe la carpeta " + (KeepDir(buildDir_) / "no_existe").string());
    Printer().SetFileName("");
    Printer().SetCopies(1);
}

// A study of a user's size: 19 descriptive questions of 2 to 14 answers
// each (answer 10 on written as "(10)"), and `count` questionnaires whose
// answers and items run over every answer and option.
std::string LargeStudyFile(int count, std::vector<int>& answerCounts) {
    TStringList header;
    answerCounts.clear();
    for (int q = 0; q < 19; ++q) {
        const int answers = 2 + (q * 5) % 13;
        answerCounts.push_back(answers);
        header.Add(Utf8ToCp1252(std::string(1, static_cast<char>('a' + q)) + ". Pregunta número " +
                                std::to_string(q + 1) + " sobre el puesto y el centro de trabajo"));
        for (int a = 1; a <= answers; ++a)
            header.Add(Utf8ToCp1252(">Respuesta " + std::to_string(a) + " de la pregunta " + std::to_string(q + 1)));
    }
    std::string file = HeaderFileBytes(header);
    for (int i = 0; i < count; ++i) {
        std::string codes;
        for (int q = 0; q < 19; ++q) {
            const int a = 1 + (i + q) % answerCounts[static_cast<size_t>(q)];
            codes += a <= 9 ? std::to_string(a) : "(" + std::to_string(a) + ")";
        }
        std::string items;
        for (int k = 1; k <= 89; ++k)
            items += static_cast<char>('1' + (i * 13 + k * 5 + i * k / 3) % ItemOptionCount(k));
        file += "\"q" + std::to_string(i) + "\",\"" + codes + "\",\"" + items + "\"\r\n";
    }
    return file;
}

// Every page of a printed report is white paper: nothing fills the print
// area behind the text, the tables and the chart (a grey fill covers most of
// it; the edges of letters and the tables' raised grey borders take a few
// per cent, a page of bordered cells some 3%). Returns the number of pages.
int ExpectWhitePages(const std::string& pdf) {
    constexpr int kDpi = 60;
    const int pages = testsupport::PdfPageCount(pdf);
    EXPECT_GT(pages, 0) << pdf;
    // The print component's margins of 20 mm.
    const int margin = static_cast<int>(20.0 / 25.4 * kDpi);
    for (int p = 1; p <= pages; ++p) {
        SCOPED_TRACE("page " + std::to_string(p));
        const testsupport::PdfRaster page = testsupport::PdfPageRaster(pdf, p, kDpi);
        if (page.width <= 2 * margin || page.height <= 2 * margin) {
            ADD_FAILURE() << page.width << " x " << page.height;
            continue;
        }
        long area = 0, white = 0, grey = 0;
        for (int y = margin + 2; y < page.height - margin - 2; ++y)
            for (int x = margin + 2; x < page.width - margin - 2; ++x) {
                const unsigned char* px = page.At(x, y);
                ++area;
                if (px[0] >= 245 && px[1] >= 245 && px[2] >= 245) ++white;
                if (std::abs(px[0] - 0xC0) <= 12 && std::abs(px[1] - 0xC0) <= 12 && std::abs(px[2] - 0xC0) <= 12)
                    ++grey;
            }
        ::testing::Test::RecordProperty(std::filesystem::path(pdf).stem().string() + "_page" + std::to_string(p) +
                                            "_white_permille",
                                        static_cast<int>(white * 1000 / area));
        EXPECT_LT(grey * 10, area) << grey << " grey pixels of " << area;
        EXPECT_GT(white * 2, area) << white << " white pixels of " << area;
    }
    return pages;
}

TEST_F(ReportTest, ImprimirPrintsOnWhitePaperAtAUsersSize) {
    win->ReportFormatSettings = TFormatSettings::FromLocale("es_ES");
    std::vector<int> answerCounts;
    const std::string path = dir.Path("estudio_grande.txt");
    WriteFile(path, LargeStudyFile(600, answerCounts));
    hook.files.push_back(path);
    Menu("Selección Archivo");
    ASSERT_EQ(win->Data.ValidQuestionnaires.size(), 600u);
    ASSERT_EQ(win->Data.Questions.size(), 19u);
    // Every answer of every question chosen: the whole file, and the
    // report's "Colectivo" lists all of them.
    int chosen = 0;
    for (int i = 0; i < win->LbIz.Count(); ++i)
        if (win->Data.LeftList[i].rfind(">", 0) == 0) {
            win->LbIz.ClickItem(i);
            win->LbIz.DblClick();
            ++chosen;
        }
    win->Button1.Click();
    ASSERT_TRUE(win->Data.ProfileComputed);
    ASSERT_EQ(win->Data.Study.SelectedCount(), 600);
    hook.Take();

    PdfPrintUi printUi;
    Menu("Informe");
    const std::string report = PrintInto(printUi, "informe_blanco.pdf");
    EXPECT_TRUE(hook.Take().empty());
    ASSERT_TRUE(std::filesystem::exists(report));
    const int reportPages = ExpectWhitePages(report);
    RecordProperty("report_pages", reportPages);
    std::string text = PagesText(report, reportPages);
    EXPECT_NE(text.find("Informe:"), std::string::npos);
    EXPECT_NE(text.find("Seleccionados 600 cuestionarios"), std::string::npos);
    EXPECT_EQ(text.find("##"), std::string::npos);
    for (const std::string& figure : ExpectedFigures(win->Data.Study, win->ReportFormatSettings)) {
        const std::string trimmed = figure.substr(figure.find_first_not_of(' '));
        EXPECT_NE(text.find(trimmed), std::string::npos) << trimmed;
    }
    // Each chosen answer once in "Colectivo".
    size_t listed = 0;
    for (size_t at = text.find(">Respuesta "); at != std::string::npos; at = text.find(">Respuesta ", at + 1)) ++listed;
    EXPECT_EQ(listed, static_cast<size_t>(chosen));

    Menu("Datos descriptivos");
    const std::string tables = PrintInto(printUi, "datos_descriptivos_blanco.pdf");
    EXPECT_TRUE(hook.Take().empty());
    ASSERT_TRUE(std::filesystem::exists(tables));
    const int tablePages = ExpectWhitePages(tables);
    RecordProperty("descriptive_pages", tablePages);
    EXPECT_GT(tablePages, 3);
    text = PagesText(tables, tablePages);
    EXPECT_NE(text.find("Datos descriptivos"), std::string::npos);
    EXPECT_NE(text.find("600"), std::string::npos);
    // Every question's heading once, in order.
    size_t from = 0;
    for (int q = 1; q <= 19; ++q) {
        const std::string heading = "Pregunta número " + std::to_string(q) + " sobre";
        const size_t at = text.find(heading, from);
        ASSERT_NE(at, std::string::npos) << heading;
        EXPECT_EQ(text.find(heading, at + 1), std::string::npos) << heading;
        from = at;
    }
    Printer().SetFileName("");
}

// The picture group "{\pict ... }" of an RTF text (the first one) and where it starts.
std::string PictGroup(const std::string& rtf, size_t& at) {
    at = rtf.find("{\\pict");
    if (at == std::string::npos) return {};
    const size_t end = rtf.find('}', at);
    return end == std::string::npos ? std::string() : rtf.substr(at, end + 1 - at);
}

std::string WithoutPict(std::string rtf) {
    size_t at = 0;
    const std::string pict = PictGroup(rtf, at);
    if (!pict.empty()) rtf.erase(at, pict.size());
    return rtf;
}

std::string ReportRtf(richtext::TDocView& view) {
    TMemoryStream stream;
    EXPECT_TRUE(view.WriteRTF(stream, false));
    const auto& bytes = stream.Bytes();
    return std::string(bytes.begin(), bytes.end());
}

TEST_F(ReportTest, ArchivarWritesTheReportAsItPrints) {
    // The saved report carries the printed page: A4 landscape with the print
    // component's margins of 20 mm, and its chart as a PNG picture.
    LoadAndCompute();
    Menu("Informe");
    const std::string rtf = ReportRtf(win->DVE);
    EXPECT_NE(rtf.find("\\landscape\\paperw16838\\paperh11906\\margl1134\\margr1134\\margt1134\\margb1134"),
              std::string::npos)
        << rtf.substr(0, 300);

    size_t at = 0;
    const std::string pict = PictGroup(rtf, at);
    ASSERT_FALSE(pict.empty());
    const size_t blip = pict.find("\\pngblip");
    ASSERT_NE(blip, std::string::npos) << pict.substr(0, 120);
    // The picture's hexadecimal data, read by our PNG reader.
    std::vector<uint8_t> png;
    const size_t data = pict.find(' ', blip);
    ASSERT_NE(data, std::string::npos);
    std::string hex;
    for (size_t i = data + 1; i < pict.size() - 1; ++i)
        if (std::isxdigit(static_cast<unsigned char>(pict[i]))) hex += pict[i];
    ASSERT_EQ(hex.size() % 2, 0u);
    for (size_t i = 0; i < hex.size(); i += 2)
        png.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    imaging::TPNGImage chart;
    TMemoryStream pngStream(png);
    ASSERT_NO_THROW(chart.LoadFromStream(pngStream));
    EXPECT_EQ(chart.Width(), win->Image1.Picture().Width());
    EXPECT_EQ(chart.Height(), win->Image1.Picture().Height());

    // Against a view's default options and no PNG class (as the report was
    // saved before): the chart takes a tenth of the bytes at most, the file
    // a sixth, and nothing else changes.
    std::string before;
    {
        const uint32_t options = win->DVE.RTFOptions();
        const std::string pngClass = richtext::DVPNGGraphicClass;
        testsupport::AtScopeEnd restore([&] {
            win->DVE.SetRTFOptions(options);
            richtext::DVPNGGraphicClass = pngClass;
        });
        TForm form;
        const richtext::TDocView plain(&form);
        win->DVE.SetRTFOptions(plain.RTFOptions());
        richtext::DVPNGGraphicClass.clear();
        before = ReportRtf(win->DVE);
    }
    size_t beforeAt = 0;
    const std::string beforePict = PictGroup(before, beforeAt);
    ASSERT_FALSE(beforePict.empty());
    RecordProperty("chart_bytes_before", static_cast<int>(beforePict.size()));
    RecordProperty("chart_bytes", static_cast<int>(pict.size()));
    RecordProperty("report_bytes_before", static_cast<int>(before.size()));
    RecordProperty("report_bytes", static_cast<int>(rtf.size()));
    EXPECT_LE(pict.size() * 10, beforePict.size());
    EXPECT_LE(rtf.size() * 6, before.size());
    std::string rest = WithoutPict(rtf);
    const std::string params = win->DVE.DocParameters()->RTFText();
    const size_t paramsAt = rest.find(params);
    ASSERT_NE(paramsAt, std::string::npos);
    rest.erase(paramsAt, params.size());
    EXPECT_EQ(rest, WithoutPict(before));
}

}  // namespace
