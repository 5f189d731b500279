// Notes and numbered lists inside table cells, through RTF: imported into
// the right cells, numbered in document order with the rest of the
// document, written and read back to the same grid, texts and numbers. Also
// how a cell's last paragraph is closed, written and read, and (where
// LibreOffice is installed) what LibreOffice makes of our cells and of
// double-byte text.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "../richtext_rtfimport/ImportDoc.h"
#include "FileText.h"
#include "GridCheck.h"
#include "PngWriter.h"
#include "TableTestSupport.h"
#include "platform/rtl/Classes.h"
#include "richtext/edit/DVTableImport.h"
#include "richtext/model/DVMarker.h"
#include "richtext/model/DVNote.h"
#include "richtext/model/DVRTFReaderProps.h"
#include "richtext/model/DVUni.h"

using namespace tabletest;
using testsupport::ReadFile;
using importtest::ItemUtf8;

namespace {

// A formatted document with its own import settings, as a view has them.
struct ImportData : OptionsData {
    using OptionsData::OptionsData;
    TDVRTFReaderProperties Props;
    TDVRTFReaderProperties* GetRTFReadProperties() override { return &Props; }
    uint32_t RTFOptions = 0;
    uint32_t GetRTFOptions() override { return RTFOptions; }
};

struct NotesDoc : Doc {
    ImportData* doc;
    NotesDoc() : Doc(600) {
        RegisterStandardItemTypes();
        RegisterTableItemType();
        auto d = std::make_unique<ImportData>(&style);
        doc = d.get();
        doc->Props.UnicodeMode = dvruMixed;
        doc->Props.TextStyleMode = dvrsAddIfNeeded;
        doc->Props.ParaStyleMode = dvrsAddIfNeeded;
        data = std::move(d);
    }
    uint8_t Append(const std::string& rtf) {
        platform::TMemoryStream ms(std::vector<uint8_t>(rtf.begin(), rtf.end()));
        const uint8_t code = data->AppendRTF(ms);
        data->Format();
        return code;
    }
    std::string Rtf() { return WholeRtf(*data); }
};

// The document as text: paragraphs on lines, a table as "[" its rows "]"
// with cells split by " | " and rows by " / ", a note as "<number:text>",
// a note reference as "(number)", a list marker as its shown text.
void Show(TCustomDVData& d, std::string& out, std::string& faults) {
    for (int i = 0; i < d.ItemListCount(); ++i) {
        TCustomDVItemInfo* item = d.GetItem(i);
        if (i > 0 && !item->GetContinuesPara()) out += "\n";
        if (item->StyleNo >= 0) {
            out += ItemUtf8(d, i);
        } else if (auto* note = dynamic_cast<TCustomDVNoteItemInfo*>(item)) {
            std::string inner;
            Show(*note->Document, inner, faults);
            out += "<" + note->Text + ":" + inner + ">";
        } else if (auto* ref = dynamic_cast<TDVNoteReferenceItemInfo*>(item)) {
            ref->RefreshText();
            out += "(" + ref->Text + ")";
        } else if (auto* m = dynamic_cast<TDVMarkerItemInfo*>(item)) {
            out += m->DisplayString + " ";
        } else if (auto* t = dynamic_cast<TDVTableItemInfo*>(item)) {
            faults += GridFault(t->Rows());
            out += "[";
            for (int r = 0; r < t->RowCount(); ++r) {
                if (r > 0) out += " / ";
                for (int c = 0; c < t->ColCount(); ++c) {
                    if (c > 0) out += " | ";
                    if (TDVTableCellData* cell = t->GetCell(r, c)) Show(*cell, out, faults);
                    else out += ".";
                }
            }
            out += "]";
        }
    }
}

std::string Shown(TCustomDVData& d) {
    std::string s, faults;
    Show(d, s, faults);
    EXPECT_EQ(faults, "") << s;
    return s;
}

const std::string kHead = R"({\rtf1\ansi\deff0{\fonttbl{\f0\fswiss Arial;}})";
const std::string kList =
    R"({\*\listtable{\list\listtemplateid1{\listlevel\levelnfc0\leveljc0\levelstartat1{\leveltext\'02\'00.;})"
    R"({\levelnumbers\'01;}\fi-360\li720}\listid7}})"
    R"({\*\listoverridetable{\listoverride\listid7\listoverridecount0\ls1}})";
const std::string kRow2 = R"(\trowd\cellx2000\cellx4000)";
const std::string kRow3 = R"(\trowd\cellx2000\cellx4000\cellx6000)";

std::string Rtf(const std::string& body) { return kHead + kList + body + "}"; }

struct Case {
    const char* name;
    std::string body;
    std::string shown;
};

const std::vector<Case>& Cases() {
    static const std::vector<Case> cases = {
        // As several producers and our own writer put it: the note's
        // paragraphs repeat the cell's table words.
        {"note whose paragraphs carry intbl",
         kRow2 + R"(\pard\intbl A{\super\chftn}{\footnote\pard\plain\intbl\itap1{\super\chftn} Nota.}.\cell B\cell\row)" +
             kRow2 + R"(\pard\intbl C\cell D\cell\row\pard after\par)",
         "[A<1:(1) Nota.>. | B / C | D]\nafter"},
        {"three notes in three cells, with notes before and after",
         R"(\pard intro{\super\chftn}{\footnote\pard cero}\par)" + kRow3 +
             R"(\pard\intbl a{\super\chftn}{\footnote\pard uno}\cell b{\super\chftn}{\footnote\pard dos}\cell)"
             R"( c{\super\chftn}{\footnote\pard\intbl tres}\cell\row\pard fin{\super\chftn}{\footnote\pard cuatro}\par)",
         "intro<1:cero>\n[a<2:uno> | b<3:dos> | c<4:tres>]\nfin<5:cuatro>"},
        {"a numbered list of four items in one cell, going on after the table",
         kRow2 + R"(\pard\intbl\ls1 uno\par dos\par tres\par cuatro\cell\pard\intbl x\cell\row\pard\ls1 cinco\par)",
         "[1. uno\n2. dos\n3. tres\n4. cuatro | x]\n5. cinco"},
        {"a nested table with a note",
         R"(\trowd\cellx4000\pard\intbl\itap1 antes{\super\chftn}{\footnote\pard uno}\par)"
         R"(\pard\intbl\itap2 n1{\super\chftn}{\footnote\pard\intbl\itap2 dos}\nestcell n2\nestcell)"
         R"({\*\nesttableprops\trowd\cellx1000\cellx2000\nestrow}{\nonesttables\par})"
         R"(\pard\intbl\itap1 despues{\super\chftn}{\footnote\pard tres}\cell\row\pard fin\par)",
         "[antes<1:uno>\n[n1<2:dos> | n2]\ndespues<3:tres>]\nfin"},
        {"a note holding a table of its own",
         R"(\pard x{\super\chftn}{\footnote\pard nota\par\trowd\cellx1000\cellx2000\pard\intbl p\cell q\cell\row)"
         R"(\pard r}y\par)",
         "x<1:nota\n[p | q]\nr>y"},
    };
    return cases;
}

}  // namespace

// Each fixture imported, numbered in the formatted document, written, and
// read back to the same grid, texts and numbers.
TEST(RtfCellNotes, NotesAndListsInCellsReadNumberAndWriteBack) {
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        NotesDoc first;
        ASSERT_EQ(first.Append(Rtf(c.body)), rtf_err_OK);
        EXPECT_EQ(Shown(*first.data), c.shown);
        const std::string written = first.Rtf();
        EXPECT_EQ(written.find("\\par\\cell"), std::string::npos) << written;
        EXPECT_EQ(written.find("\\par\\nestcell"), std::string::npos) << written;
        NotesDoc again;
        ASSERT_EQ(again.Append(written), rtf_err_OK);
        EXPECT_EQ(Shown(*again.data), c.shown) << written;
    }
}

// Appended after what the document holds: the numbers of the cells follow
// those before them and come before those appended after the table.
TEST(RtfCellNotes, AppendedTablesTakeTheirPlaceInTheNumbering) {
    NotesDoc doc;
    ASSERT_EQ(doc.Append(Rtf(R"(\pard uno{\super\chftn}{\footnote\pard a}\par)")), rtf_err_OK);
    ASSERT_EQ(doc.Append(Rtf(R"(\pard\ls1 primero\par)" + kRow2 +
                             R"(\pard\intbl b{\super\chftn}{\footnote\pard b}\cell\ls1 segundo\par)"
                             R"(\ls1 tercero\cell\row\pard\ls1 cuarto\par\pard c{\super\chftn}{\footnote\pard c}\par)")),
              rtf_err_OK);
    const std::string shown = Shown(*doc.data);
    EXPECT_EQ(shown, "uno<1:a>\n1. primero\n[b<2:b> | 2. segundo\n3. tercero]\n4. cuarto\nc<3:c>");
    // The saved file shows the same numbers.
    const std::string written = doc.Rtf();
    const size_t second = written.find("2.\\tab}");
    const size_t third = written.find("3.\\tab}");
    ASSERT_NE(second, std::string::npos) << written;
    ASSERT_NE(third, std::string::npos) << written;
    EXPECT_LT(second, third);
    NotesDoc again;
    ASSERT_EQ(again.Append(written), rtf_err_OK);
    EXPECT_EQ(Shown(*again.data), shown);
}

// How a cell's last paragraph ends: "\cell" alone closes it; "\par\cell",
// as files were written before, reads the same; an empty last paragraph
// of its own is "\par", its own "\pard" and "\cell". What is read is
// written and read back the same.
TEST(RtfCellNotes, CellsEndTheirLastParagraph) {
    const struct {
        const char* body;
        const char* shown;
    } rows[] = {
        {R"(\pard\intbl a\cell b\cell\row)", "[a | b]"},
        {R"(\pard\intbl a\par\cell b\par\cell\row)", "[a | b]"},
        {R"(\pard\intbl a\par b\cell\cell\row)", "[a\nb | ]"},
        {R"(\pard\intbl a\par\pard\intbl\cell b\par \par\cell\row)", "[a\n | b\n]"},
        {R"(\pard\intbl\cell\pard\intbl\cell\row)", "[ | ]"},
        {R"(\pard\intbl a\par\pard\intbl\itap2 n\nestcell{\*\nesttableprops\trowd\cellx1000\nestrow})"
         R"({\nonesttables\par}\pard\intbl\itap1\cell b\cell\row)",
         "[a\n[n] | b]"},
        {R"(\pard\intbl a\par\pard\intbl\itap2 n\nestcell{\*\nesttableprops\trowd\cellx1000\nestrow})"
         R"({\nonesttables\par}\pard\intbl\itap1 m\cell b\cell\row)",
         "[a\n[n]\nm | b]"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.body);
        NotesDoc first;
        ASSERT_EQ(first.Append(Rtf(kRow2 + row.body + R"(\pard fin\par)")), rtf_err_OK);
        EXPECT_EQ(Shown(*first.data), row.shown + std::string("\nfin"));
        const std::string written = first.Rtf();
        EXPECT_EQ(written.find("\\par\\cell"), std::string::npos) << written;
        NotesDoc again;
        ASSERT_EQ(again.Append(written), rtf_err_OK);
        EXPECT_EQ(Shown(*again.data), row.shown + std::string("\nfin")) << written;
    }
}

namespace {

// LibreOffice's plain-text export of an RTF file (UTF-8); empty when the
// conversion failed.
std::string LibreOfficeText(const std::string& rtf, const std::string& name) {
    namespace fs = std::filesystem;
    const fs::path work = fs::temp_directory_path() / ("quorva-lo-" + std::to_string(::getpid()) + "-" + name);
    fs::create_directories(work / "home");
    std::ofstream((work / (name + ".rtf")).string(), std::ios::binary) << rtf;
    std::ofstream(testsupport::TestOutputPath(name + ".rtf"), std::ios::binary) << rtf;
    const std::string command = "cd '" + work.string() + "' && HOME='" + (work / "home").string() +
                                "' soffice --headless --convert-to 'txt:Text (encoded):UTF8' --outdir out '" + name +
                                ".rtf' >/dev/null 2>&1";
    const int rc = std::system(command.c_str());
    std::string shown = rc == 0 ? ReadFile((work / "out" / (name + ".txt")).string()) : std::string();
    std::error_code ignored;
    fs::remove_all(work, ignored);
    if (shown.rfind("\xEF\xBB\xBF", 0) == 0) shown.erase(0, 3);
    // Line ends as one character.
    std::string lines;
    for (char ch : shown)
        if (ch != '\r') lines += ch;
    return lines;
}

bool HaveLibreOffice() { return std::system("command -v soffice >/dev/null 2>&1") == 0; }

}  // namespace

// A 2x2 table as LibreOffice reads it: one paragraph per cell, no empty one.
TEST(RtfCellNotes, LibreOfficeReadsOneParagraphPerCell) {
    if (!HaveLibreOffice()) GTEST_SKIP() << "soffice is not on the PATH";
    NotesDoc doc;
    ASSERT_EQ(doc.Append(Rtf(kRow2 + R"(\pard\intbl uno\cell dos\cell\row)" + kRow2 +
                             R"(\pard\intbl tres\cell cuatro\cell\row\pard fin\par)")),
              rtf_err_OK);
    const std::string text = LibreOfficeText(doc.Rtf(), "cells_2x2");
    EXPECT_EQ(text, "uno\ndos\ntres\ncuatro\nfin\n");
}

// Japanese text in a Shift-JIS font whose characters end in the bytes of a
// backslash and of braces, as LibreOffice reads it, 8-bit and Unicode.
TEST(RtfCellNotes, LibreOfficeReadsOurDoubleByteText) {
    if (!HaveLibreOffice()) GTEST_SKIP() << "soffice is not on the PATH";
    const std::u16string japanese = u"\u30BD\u8868\u80FD\u30DC\u30DE\u65E5\u672C\u8A9E";
    for (bool unicode : {false, true}) {
        SCOPED_TRACE(unicode ? "Unicode" : "8-bit");
        NotesDoc doc;
        TFontInfo& f = doc.style.TextStyles().Items(0);
        f.FontName = "MS Mincho";
        f.Charset = 128;
        f.Unicode = unicode;
        doc.doc->RTFOptions = dvrtfDuplicateUnicode;
        const std::string utf16 = CopyWideStringToBytes(japanese);
        if (unicode) doc.data->AddTextItem(utf16, 0, {}, 0);
        else doc.data->AddTextItem(ConvertFromUnicodeText(doc.data->GetStyleCodePage(0), utf16), 0, {}, 0);
        const std::string text = LibreOfficeText(doc.Rtf(), unicode ? "sjis_unicode" : "sjis_8bit");
        EXPECT_EQ(text, platform::Utf16ToUtf8(japanese) + "\n");
    }
}
