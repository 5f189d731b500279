// Tables from documents written by LibreOffice, end to end: imported, the
// cells' text against the producer's own text export, written as RTF and
// read back to the same grids, stored as DVF twice to the same bytes, and
// (where LibreOffice is installed) our RTF shown by LibreOffice as the same
// text. The written files are left in $QUORVA_TEST_OUT for a person to open.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "../richtext_rtfimport/ImportDoc.h"
#include "CorpusWords.h"
#include "FileText.h"
#include "GridCheck.h"
#include "PngWriter.h"
#include "TableTestSupport.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/CodePages.h"
#include "richtext/edit/DVTableImport.h"
#include "richtext/model/DVFMisc.h"
#include "richtext/model/DVFuncs.h"
#include "richtext/model/DVItemGraphic.h"
#include "richtext/model/DVNote.h"
#include "richtext/model/DVRTFReaderProps.h"
#include "richtext/model/DVUni.h"

using namespace tabletest;
using testsupport::ReadFile;
using importtest::ItemUtf8;

namespace {

struct RoundDoc : Doc {
    RoundDoc() : Doc(600) { data = std::make_unique<OptionsData>(&style); }

    uint8_t Import(const std::string& rtf) {
        RegisterStandardItemTypes();
        RegisterTableItemType();
        TDVRTFReaderProperties props;
        props.UnicodeMode = dvruMixed;
        props.TextStyleMode = dvrsAddIfNeeded;
        props.ParaStyleMode = dvrsAddIfNeeded;
        platform::TMemoryStream ms(std::vector<uint8_t>(rtf.begin(), rtf.end()));
        return props.ReadFromStream(ms, data.get());
    }
    std::string Rtf() { return WholeRtf(*data); }
    std::string Dvf() {
        // The imported styles travel with the document.
        data->SetDVFOptions(dvfoSaveBinary | dvfoSaveTextStyles | dvfoSaveParaStyles | dvfoSavePicturesBody);
        platform::TMemoryStream ms;
        EXPECT_TRUE(data->WriteDVF(ms, dvfsWhole, platform::clNone, nullptr, nullptr));
        return ms.AsString();
    }
    bool LoadDvf(const std::string& bytes) {
        RegisterStandardItemTypes();
        RegisterTableItemType();
        platform::TMemoryStream ms(std::vector<uint8_t>(bytes.begin(), bytes.end()));
        return data->LoadDVF(ms, nullptr, nullptr, nullptr);
    }
};

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string CorpusPath(const std::string& name) { return std::string(QUORVA_TEST_DATA) + "/rtf/" + name; }

// The document as the producers' text exports show it: each paragraph on a
// line, a table's cells in row-major order each starting a line (nested
// tables in place), notes as their number.
void AppendText(TCustomDVData& d, std::string& out) {
    for (int i = 0; i < d.ItemListCount(); ++i) {
        TCustomDVItemInfo* item = d.GetItem(i);
        if (!item->GetContinuesPara()) out += '\n';
        if (item->StyleNo >= 0) {
            out += ItemUtf8(d, i);
        } else if (item->StyleNo == dvsTab) {
            out += '\t';
        } else if (auto* note = dynamic_cast<TCustomDVNoteItemInfo*>(item)) {
            out += note->Text;
        } else if (auto* t = dynamic_cast<TDVTableItemInfo*>(item)) {
            for (int r = 0; r < t->RowCount(); ++r)
                for (int c = 0; c < t->ColCount(); ++c)
                    if (TDVTableCellData* cell = t->GetCell(r, c)) AppendText(*cell, out);
        }
    }
}

std::string DocText(TCustomDVData& d) {
    std::string out;
    AppendText(d, out);
    return out;
}

// Every table in document order, nested ones after their holder: its size,
// then each slot ('.' covered, else the spans and the cell's text).
void AppendGrids(TCustomDVData& d, std::vector<std::string>& out) {
    for (int i = 0; i < d.ItemListCount(); ++i) {
        auto* t = dynamic_cast<TDVTableItemInfo*>(d.GetItem(i));
        if (t == nullptr) continue;
        std::string s = std::to_string(t->RowCount()) + "x" + std::to_string(t->ColCount()) + ":";
        const std::string fault = GridFault(t->Rows());
        if (!fault.empty()) s += " FAULT " + fault;
        std::vector<TDVTableCellData*> cells;
        for (int r = 0; r < t->RowCount(); ++r) {
            s += r > 0 ? " | " : " ";
            for (int c = 0; c < t->ColCount(); ++c) {
                TDVTableCellData* cell = t->GetCell(r, c);
                if (c > 0) s += ", ";
                if (cell == nullptr) {
                    s += '.';
                    continue;
                }
                if (cell->RowSpan > 1 || cell->ColSpan > 1)
                    s += "[" + std::to_string(cell->RowSpan) + "x" + std::to_string(cell->ColSpan) + "]";
                std::string text;
                AppendText(*cell, text);
                for (const std::string& w : testsupport::CorpusWords(text)) s += w + " ";
                cells.push_back(cell);
            }
        }
        out.push_back(s);
        for (TDVTableCellData* cell : cells) AppendGrids(*cell, out);
    }
}

std::vector<std::string> Grids(TCustomDVData& d) {
    std::vector<std::string> out;
    AppendGrids(d, out);
    return out;
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string s;
    for (const std::string& l : lines) s += l + "\n";
    return s;
}

TEST(RtfTableRoundTrip, CellTextMatchesTheProducersExport) {
    for (const char* name : {"lo_tables", "lo_doc"}) {
        SCOPED_TRACE(name);
        RoundDoc doc;
        ASSERT_EQ(doc.Import(ReadFile(CorpusPath(std::string(name) + ".rtf"))), rtf_err_OK);
        const std::string text = DocText(*doc.data);
        const auto expected = testsupport::CorpusWords(ReadFile(CorpusPath(std::string(name) + ".txt")));
        EXPECT_GE(expected.size(), 20u);
        EXPECT_EQ(testsupport::CorpusWords(text), expected) << "--- document:\n" << text;
        EXPECT_FALSE(Grids(*doc.data).empty());
    }
}

TEST(RtfTableRoundTrip, ImportedTablesHaveTheirShape) {
    RoundDoc doc;
    ASSERT_EQ(doc.Import(ReadFile(CorpusPath("lo_tables.rtf"))), rtf_err_OK);
    const std::vector<std::string> grids = Grids(*doc.data);
    // The merged tables, the outer table, the one nested in it and the
    // shaded one, each whole: no blank filler column left over from the
    // producer's extra cell before each row end.
    ASSERT_EQ(grids.size(), 5u) << Joined(grids);
    EXPECT_EQ(grids[0],
              "4x4: [1x2]Cabecera ancha , ., Media , Casos  | [2x1]Grupo alto , Carga , 3,5 , 40  | "
              "., Ritmo , 4,25 , 41  | Grupo bajo , [1x2]Sin datos , ., 0 ");
    EXPECT_EQ(grids[1], "4x4: [3x3]Nueve celdas , ., ., D1  | ., ., ., D2  | ., ., ., D3  | A4 , B4 , C4 , D4 ");
    EXPECT_EQ(grids[3], "2x2: Medio uno , Medio dos  | Medio tres , Medio cuatro ");
    // Shading and borders came through: a coloured cell, a cell without a
    // bottom border.
    TDVTableItemInfo* styled = nullptr;
    for (int i = 0; i < doc.data->ItemListCount(); ++i)
        if (auto* t = dynamic_cast<TDVTableItemInfo*>(doc.data->GetItem(i))) styled = t;
    ASSERT_NE(styled, nullptr);
    ASSERT_EQ(styled->RowCount(), 2);
    EXPECT_NE(styled->GetCell(0, 0)->Color, platform::clNone);
    EXPECT_NE(styled->GetCell(0, 0)->Color, styled->GetCell(1, 2)->Color);
    EXPECT_TRUE(styled->GetCell(0, 0)->VisibleBorders.Bottom);
    EXPECT_FALSE(styled->GetCell(0, 1)->VisibleBorders.Bottom);
}

// Our RTF of the imported corpus document, read back: the same grids and
// the same text; its DVF stored, loaded and stored again: the same bytes.
TEST(RtfTableRoundTrip, WrittenAndStoredDocumentsReadBackTheSame) {
    RoundDoc first;
    ASSERT_EQ(first.Import(ReadFile(CorpusPath("lo_tables.rtf"))), rtf_err_OK);
    const std::string rtf = first.Rtf();
    WriteFile(testsupport::TestOutputPath("lo_tables.out.rtf"), rtf);

    RoundDoc again;
    ASSERT_EQ(again.Import(rtf), rtf_err_OK);
    EXPECT_EQ(Joined(Grids(*again.data)), Joined(Grids(*first.data)));
    EXPECT_EQ(testsupport::CorpusWords(DocText(*again.data)), testsupport::CorpusWords(DocText(*first.data)));

    const std::string dvf = first.Dvf();
    WriteFile(testsupport::TestOutputPath("lo_tables.first.dvf"), dvf);
    RoundDoc stored;
    ASSERT_TRUE(stored.LoadDvf(dvf));
    const std::string dvf2 = stored.Dvf();
    WriteFile(testsupport::TestOutputPath("lo_tables.second.dvf"), dvf2);
    EXPECT_TRUE(dvf == dvf2) << dvf.size() << " and " << dvf2.size() << " bytes";
    EXPECT_EQ(Joined(Grids(*stored.data)), Joined(Grids(*first.data)));
}

// Two tables one right after the other, at the top and inside a cell, are
// written so that they read back as two tables, not as one of their rows.
TEST(RtfTableRoundTrip, AdjacentTablesStayApart) {
    const std::string row = "\\trowd\\lastrow\\cellx1000\\pard\\intbl ";
    const std::string nested = "\\pard\\intbl\\itap2 N\\nestcell{\\*\\nesttableprops\\trowd\\lastrow\\cellx900\\nestrow}";
    const std::string cases[] = {
        "{\\rtf1 " + row + "A\\cell\\row " + row + "B\\cell\\row \\pard x\\par}",
        "{\\rtf1 \\trowd\\cellx2000\\pard\\intbl\\itap1 " + nested + nested +
            "\\pard\\intbl\\itap1 z\\cell\\row \\pard x\\par}",
    };
    for (const std::string& rtf : cases) {
        SCOPED_TRACE(rtf);
        RoundDoc first;
        ASSERT_EQ(first.Import(rtf), rtf_err_OK);
        const std::vector<std::string> grids = Grids(*first.data);
        ASSERT_GE(grids.size(), 2u);
        RoundDoc again;
        ASSERT_EQ(again.Import(first.Rtf()), rtf_err_OK);
        EXPECT_EQ(Joined(Grids(*again.data)), Joined(grids));
    }
}

// LibreOffice's text export of our RTF shows the words of its own export of
// the corpus document. Converting takes LibreOffice several seconds.
TEST(RtfTableRoundTrip, LibreOfficeShowsOurTablesAsItsOwn) {
    if (std::system("command -v soffice >/dev/null 2>&1") != 0) GTEST_SKIP() << "soffice is not on the PATH";
    RoundDoc doc;
    ASSERT_EQ(doc.Import(ReadFile(CorpusPath("lo_tables.rtf"))), rtf_err_OK);
    namespace fs = std::filesystem;
    const fs::path work = fs::temp_directory_path() / ("quorva-lo-" + std::to_string(::getpid()));
    fs::create_directories(work / "home");
    WriteFile((work / "lo_tables.out.rtf").string(), doc.Rtf());
    const std::string command = "cd '" + work.string() + "' && HOME='" + (work / "home").string() +
                                "' soffice --headless --convert-to 'txt:Text (encoded):UTF8' --outdir out "
                                "lo_tables.out.rtf >/dev/null 2>&1";
    const int rc = std::system(command.c_str());
    const std::string shown = ReadFile((work / "out" / "lo_tables.out.txt").string());
    std::error_code ignored;
    fs::remove_all(work, ignored);
    ASSERT_EQ(rc, 0);
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(testsupport::CorpusWords(shown), testsupport::CorpusWords(ReadFile(CorpusPath("lo_tables.txt"))))
        << shown;
}

}  // namespace
