// Whole pages end to end: documents imported from three word processors'
// RTF, a built document with every construct the bodies write, and a
// document whose text, checkpoint name, hint, hyperlink target, font name,
// table background file name and list picture location hold markup. Each is written in five option
// sets into html_out/ and checked by a real HTML parser (and an XML parser
// for XHTML); the words the parser finds are those of our plain-text
// writer, and those Qt's HTML reader finds in the same page.
#include <gtest/gtest.h>

#include <QString>
#include <QTextDocument>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "CorpusWords.h"
#include "HtmlDocs.h"
#include "PngWriter.h"
#include "platform/gfx/Graphics.h"
#include "platform/rtl/CodePage.h"
#include "richtext/edit/DVTable.h"
#include "richtext/model/DVItemGraphic.h"
#include "richtext/model/DVNote.h"
#include "richtext/model/DVRTFReaderProps.h"
#include "richtext/model/DVUni.h"

using namespace htmltest;

namespace {

// The option that writes the tables' stored background file names.
constexpr THTMLWriteOptions kStoredImageNames = 0x1000;

const std::string kEvil = "\"'><script>alert(1)</script><img src=x onerror=alert(2)>";

struct TOptionSet {
    const char* Name;
    bool CSS;
    THTMLWriteOptions Options;
};
const TOptionSet kSets[] = {
    {"classic", false, 0},
    {"classic_xhtml", false, dvhtmlXHTML},
    {"css_classes", true, 0},
    {"css_inline", true, dvhtmlInlineCSS},
    {"css_xhtml_utf8", true, dvhtmlXHTML | dvhtmlUTF8},
};

// A document whose pictures are "saved" under a name the test chooses and
// whose hyperlinks have targets.
class TPageDoc : public THtmlDoc {
public:
    TDVRTFReaderProperties props;
    std::string PictureName = "pic.png";
    std::string ListPicture;  // the location list pictures are saved at
    std::vector<std::string> LinkTargets;

    TPageDoc() { RTFReadProperties = &props; }
    void DoSaveImage2(const platform::TGraphic&, TDVHTMLSaveInfo&, std::string& fileName, bool& doDefault) override {
        fileName = PictureName;
        doDefault = false;
    }
    void DoHTMLSaveImage(int itemNo, const TDVHTMLSaveInfo&, std::string& location, bool& doDefault) override {
        if (itemNo >= 0 && !ListPicture.empty() && GetItem(itemNo)->StyleNo == dvsListMarker) {
            location = ListPicture;
            doDefault = false;
        }
    }
    void DoReadHyperlink(const std::string& target, const std::string&, TDVLoadFormat, int32_t& styleNo,
                         TDVTag& tag) override {
        (void)styleNo;
        tag = TDVTag::FromString(target);
        LinkTargets.push_back(target);
    }
    void WriteHyperlink(int jumpNo, TCustomDVData* data, int itemNo, TDVSaveFormat format, std::string& target,
                        std::string& extra) override {
        THtmlDoc::WriteHyperlink(jumpNo, data, itemNo, format, target, extra);
        if (target.empty() && data != nullptr) target = data->ItemTagValue(itemNo).AsString();
    }
};

std::string OutDir() {
    const char* env = std::getenv("QUORVA_TEST_OUT");
    std::filesystem::path dir = std::filesystem::path(env != nullptr && *env ? env : ".") / "html_out";
    std::filesystem::create_directories(dir);
    return dir.string();
}

std::string ReadAll(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// The words of our plain-text writer, list markers aside.
std::vector<std::string> PlainWords(TCustomDVData& doc) {
    platform::TMemoryStream ms;
    EXPECT_TRUE(doc.WritePlainText(ms, false, true, false, 80, ""));
    const std::string bytes = ms.AsString();
    std::string utf8 = platform::Utf16ToUtf8(CopyBytesToWideString(bytes));
    for (const char* nb : {"\xC2\xA0", "\xEF\xBF\xBC"}) {
        for (size_t p; (p = utf8.find(nb)) != std::string::npos;) utf8.replace(p, std::strlen(nb), " ");
    }
    return testsupport::CorpusWords(utf8);
}

// The words Qt's HTML reader finds in the page, pictures as blanks, list
// markers aside.
std::vector<std::string> QtWords(const std::string& page, bool utf8) {
    platform::EnsureGuiApplication();
    QString html;
    if (utf8) {
        html = QString::fromUtf8(page.data(), static_cast<qsizetype>(page.size()));
    } else {
        const std::u16string w = CopyBytesToWideString(ConvertToUnicodeText(1252, page));
        html = QString::fromUtf16(w.data(), static_cast<qsizetype>(w.size()));
    }
    QTextDocument qdoc;
    qdoc.setHtml(html);
    QString text = qdoc.toPlainText();
    for (QChar c : {QChar(0xFFFC), QChar(0xA0)}) text.replace(c, QChar(' '));
    for (QChar c : {QChar(0x2028), QChar(0x2029)}) text.replace(c, QChar('\n'));
    return testsupport::CorpusWords(text.toUtf8().toStdString());
}

std::string WritePage(TCustomDVData& doc, const TOptionSet& set) {
    platform::TMemoryStream ms;
    int counter = 0;
    if (set.CSS) {
        TColor current = platform::clNone;
        EXPECT_TRUE(doc.WriteCSSHTML(ms, OutDir() + "/", "Page", "img", "", "", "", set.Options, platform::clWhite,
                                     current, counter, 0, 0, 0, 0, nullptr, nullptr));
    } else {
        EXPECT_TRUE(doc.WriteHTML(ms, OutDir() + "/", "Page", "img", set.Options, platform::clWhite, counter, 0, 0,
                                  0, 0, nullptr, nullptr));
    }
    return ms.AsString();
}

// Writes the document in every option set; the files' paths.
std::vector<std::string> WriteAllSets(TCustomDVData& doc, const std::string& name) {
    std::vector<std::string> files;
    for (const TOptionSet& set : kSets) {
        const std::string path = OutDir() + "/" + name + "_" + set.Name +
                                 ((set.Options & dvhtmlXHTML) ? ".xhtml" : ".html");
        std::ofstream(path, std::ios::binary) << WritePage(doc, set);
        files.push_back(path);
    }
    return files;
}

// Runs the checker over the files: its complaints, empty when all is well.
std::string RunChecker(const std::vector<std::string>& files) {
    std::string cmd = "/usr/bin/python3 " + std::string(QUORVA_SOURCE_DIR) + "/tests/richtext_html/check_html.py";
    for (const std::string& f : files) cmd += " '" + f + "'";
    const std::string report = OutDir() + "/checker.txt";
    cmd += " > '" + report + "' 2>&1";
    const int rc = std::system(cmd.c_str());
    const std::string text = ReadAll(report);
    return rc == 0 ? std::string() : text.empty() ? "checker failed to run" : text;
}

bool HaveHtml5lib() {
    static const bool have = std::system("/usr/bin/python3 -c 'import html5lib' > /dev/null 2>&1") == 0;
    return have;
}

void ImportRtf(TPageDoc& doc, const std::string& file) {
    doc.props.UnicodeMode = dvruMixed;
    doc.props.TextStyleMode = dvrsAddIfNeeded;
    doc.props.ParaStyleMode = dvrsAddIfNeeded;
    const std::string rtf = ReadAll(file);
    platform::TMemoryStream ms(std::vector<uint8_t>(rtf.begin(), rtf.end()));
    ASSERT_EQ(doc.AppendRTF(ms), rtf_err_OK) << file;
}

// A table of 3 x 3 with words in its cells, a cell merged over two columns
// and one over two rows, a colour and a picture behind the table and
// colours and a picture behind cells.
void AddBackgroundTable(TPageDoc& doc) {
    auto table = TDVTableItemInfo::CreateWithSize(3, 3, &doc);
    TDVTableItemInfo* t = table.get();
    doc.AddItem("", std::move(table));
    t->Color = platform::clAqua;
    t->BorderWidth = 1;
    t->CellBorderWidth = 1;
    platform::TBitmap pic(4, 4);
    t->SetBackgroundImage(&pic);
    t->BackgroundImageFileName = "table back.png";
    ASSERT_TRUE(t->Rows().MergeCells(0, 0, 2, 1, false, true, false));
    ASSERT_TRUE(t->Rows().MergeCells(1, 2, 1, 2, false, true, false));
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            TDVTableCellData* cell = t->GetCell(r, c);
            if (cell == nullptr) continue;
            cell->Clear();
            cell->AddTextItemRaw("cell" + std::to_string(r) + std::to_string(c), 0, TDVTag{}, 0);
        }
    }
    t->GetCell(0, 0)->Color = platform::clYellow;
    t->GetCell(1, 2)->Color = platform::clLime;
    t->GetCell(2, 0)->SetBackgroundImage(&pic);
    t->GetCell(2, 0)->SetBackgroundImageFileName("cell back.png");
}

// Paragraphs in several styles, a hyperlink, checkpoints, nested lists of
// both kinds, a picture, a tab, a break, a table with merged cells and
// backgrounds, a footnote and an endnote.
void BuildEveryConstruct(TPageDoc& doc, TDVStyle& style) {
    TFontInfo& bold = style.TextStyles().Add();
    bold.Style = platform::TFontStyles{platform::fsBold};
    bold.FontName = "Times New Roman";
    const int boldNo = style.TextStyles().Count() - 1;
    TFontInfo& link = style.TextStyles().Add();
    link.Jump = true;
    link.Color = platform::clBlue;
    const int linkNo = style.TextStyles().Count() - 1;
    TFontInfo& uni = style.TextStyles().Add();
    uni.Unicode = true;
    const int uniNo = style.TextStyles().Count() - 1;
    TParaInfo& centred = style.ParaStyles().Add();
    centred.Alignment = TDVAlignment::dvaCenter;
    centred.Background.Color = platform::clYellow;
    const int centredNo = style.ParaStyles().Count() - 1;
    TDVListInfo& list = style.ListStyles().Add();
    for (int l = 0; l < 2; ++l) {
        TDVListLevel& lvl = list.Levels.Add();
        lvl.ListType = l == 0 ? TDVListType::dvlstDecimal : TDVListType::dvlstBullet;
        lvl.FormatString = l == 0 ? "%0:s." : "\xB7";
        lvl.LeftIndent = 24 * (l + 1);
    }
    const int listNo = style.ListStyles().Count() - 1;

    doc.StateFlags = dvstMainDocument;
    doc.AddCheckpoint("top", false, {});
    doc.AddStyledText("Heading words", boldNo, centredNo);
    doc.AddStyledText("Plain text with a", 0, 0);
    doc.AddTextItem("link", linkNo, TDVTag::FromString("http://example.org/?a=1&b=2"), -1);
    doc.AddStyledText("and more.", 0, -1);
    doc.AddTextItemRaw(CopyWideStringToBytes(u"Unicode \u00F1and\u00FA text"), uniNo, {}, 0);
    for (int i = 0; i < 3; ++i) {
        auto marker = std::make_unique<TDVMarkerItemInfo>(&doc, listNo, i == 1 ? 1 : 0, 1, false);
        TDVMarkerItemInfo* m = marker.get();
        doc.AddItem("", std::move(marker));
        doc.RegisterMarker(doc.ItemListCount() - 1, m);
        doc.AddStyledText(std::string("entry") + std::to_string(i), 0, -1);
    }
    doc.AddStyledText("After the list", 0, 0);
    auto picture = std::make_unique<platform::TBitmap>(4, 4);
    doc.AddPicture("", std::move(picture), -1, 0);
    auto tab = std::make_unique<TDVTabItemInfo>(&doc);
    tab->StyleNo = dvsTab;
    tab->ParaNo = -1;
    doc.AddItem("", std::move(tab));
    doc.AddStyledText("tabbed", 0, -1);
    AddBackgroundTable(doc);
    doc.AddStyledText("Under the table", 0, 0);
    auto brk = std::make_unique<TDVBreakItemInfo>(&doc);
    brk->StyleNo = dvsBreak;
    doc.AddItem("", std::move(brk));
    doc.AddStyledText("Noted", 0, 0);
    auto foot = std::make_unique<TDVFootnoteItemInfo>(&doc, 0, 1, false);
    foot->Document->AddStyledText("Footnote words", 0, 0);
    foot->ParaNo = -1;
    TDVFootnoteItemInfo* f = foot.get();
    doc.AddItem("", std::move(foot));
    doc.RegisterSeqItem(doc.ItemListCount() - 1, f);
    auto end = std::make_unique<TDVEndnoteItemInfo>(&doc, 0, 1, false);
    end->Document->AddStyledText("Endnote words", 0, 0);
    end->ParaNo = -1;
    TDVEndnoteItemInfo* e = end.get();
    doc.AddItem("", std::move(end));
    doc.RegisterSeqItem(doc.ItemListCount() - 1, e);
    doc.AddCheckpoint("", false, {});
}

// The hostile document: every field the bodies write from the document
// holds markup.
void BuildHostile(TPageDoc& doc, TDVStyle& style) {
    TFontInfo& font = style.TextStyles().Add();
    font.FontName = kEvil;
    const int fontNo = style.TextStyles().Count() - 1;
    TFontInfo& link = style.TextStyles().Add();
    link.Jump = true;
    const int linkNo = style.TextStyles().Count() - 1;
    TDVListLevel& lvl = style.ListStyles().Add().Levels.Add();
    lvl.ListType = TDVListType::dvlstPicture;
    auto bmp = std::make_unique<platform::TBitmap>(2, 2);
    platform::TPicture pic;
    pic.SetGraphic(std::move(bmp));
    lvl.SetPicture(&pic);
    const int listNo = style.ListStyles().Count() - 1;
    doc.ListPicture = kEvil;
    doc.PictureName = kEvil;

    doc.AddCheckpoint(kEvil, false, {});
    doc.AddStyledText(kEvil, 0, 0);
    doc.GetItem(0)->Hint = kEvil;
    doc.AddStyledText(kEvil, fontNo, 0);
    doc.AddTextItem("link", linkNo, TDVTag::FromString("javascript:" + kEvil), 0);
    auto marker = std::make_unique<TDVMarkerItemInfo>(&doc, listNo, 0, 1, false);
    TDVMarkerItemInfo* m = marker.get();
    doc.AddItem("", std::move(marker));
    doc.RegisterMarker(doc.ItemListCount() - 1, m);
    doc.AddStyledText("item", 0, -1);

    auto table = TDVTableItemInfo::CreateWithSize(1, 2, &doc);
    TDVTableItemInfo* t = table.get();
    doc.AddItem("", std::move(table));
    platform::TBitmap back(2, 2);
    t->SetBackgroundImage(&back);
    t->BackgroundImageFileName = kEvil;
    t->GetCell(0, 1)->SetBackgroundImage(&back);
    t->GetCell(0, 1)->SetBackgroundImageFileName(kEvil);
    doc.AddStyledText("after", 0, 0);
}

// The words of the files the checker has seen, against the document's.
void CheckWords(TPageDoc& doc, const std::vector<std::string>& files) {
    const std::vector<std::string> plain = PlainWords(doc);
    EXPECT_GE(plain.size(), 3u);
    for (size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(files[i]);
        EXPECT_EQ(testsupport::CorpusWords(ReadAll(files[i] + ".bodywords")), plain);
        const bool utf8 = (kSets[i].Options & dvhtmlUTF8) != 0;
        EXPECT_EQ(QtWords(ReadAll(files[i]), utf8), testsupport::CorpusWords(ReadAll(files[i] + ".words")));
    }
}

}  // namespace

TEST(HtmlPages, ProducersDocumentsParseAndKeepTheirWords) {
    if (!HaveHtml5lib()) GTEST_SKIP() << "python3-html5lib is not installed";
    const char* const names[] = {"lo_doc", "abi_doc", "pandoc_doc"};
    TDVStyle styles[3];
    TPageDoc docs[3];
    std::vector<std::string> files[3], all;
    for (int i = 0; i < 3; ++i) {
        docs[i].Style = &styles[i];
        ImportRtf(docs[i], std::string(QUORVA_TEST_DATA) + "/rtf/" + names[i] + ".rtf");
        files[i] = WriteAllSets(docs[i], names[i]);
        all.insert(all.end(), files[i].begin(), files[i].end());
    }
    ASSERT_EQ(RunChecker(all), "");
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(names[i]);
        CheckWords(docs[i], files[i]);
    }
}

TEST(HtmlPages, EveryConstructParsesAndKeepsItsWords) {
    if (!HaveHtml5lib()) GTEST_SKIP() << "python3-html5lib is not installed";
    TDVStyle style;
    TPageDoc doc;
    doc.Style = &style;
    BuildEveryConstruct(doc, style);
    const std::vector<std::string> files = WriteAllSets(doc, "constructs");
    ASSERT_EQ(RunChecker(files), "");
    CheckWords(doc, files);
}

TEST(HtmlPages, HostileFieldsStayText) {
    TDVStyle style;
    TPageDoc doc;
    doc.Style = &style;
    BuildHostile(doc, style);
    for (const TOptionSet& set : kSets) {
        SCOPED_TRACE(set.Name);
        const std::string page = WritePage(doc, set);
        // The text itself is there as text; nothing of it is markup.
        EXPECT_NE(page.find("&lt;script&gt;alert(1)&lt;/script&gt;"), std::string::npos) << page;
        EXPECT_EQ(page.find("<script"), std::string::npos) << page;
        EXPECT_EQ(page.find("<img src=x"), std::string::npos) << page;
        // The table's stored background names, asked for, as well as the
        // names the picture saver gave.
        TOptionSet stored = set;
        stored.Options |= kStoredImageNames;
        const std::string named = WritePage(doc, stored);
        EXPECT_EQ(named.find("<script"), std::string::npos) << named;
        EXPECT_EQ(named.find("<img src=x"), std::string::npos) << named;
        EXPECT_NE(named.find(set.CSS ? "background-image: url('&quot;\\'&gt;&lt;script&gt;alert\\(1\\)"
                                     : "background=\"&quot;'&gt;&lt;script&gt;"),
                  std::string::npos)
            << named;
        // The list picture's location inside url('...'): CSS escapes, then
        // the attribute's.
        if (set.CSS) {
            EXPECT_NE(page.find("list-style-image: url('\\22 \\27 &gt;&lt;script&gt;alert\\28 1\\29 &lt;/script&gt;"),
                      std::string::npos)
                << page;
        }
    }
    if (!HaveHtml5lib()) GTEST_SKIP() << "python3-html5lib is not installed";
    // The checker finds no script element and no on... attribute in any parse.
    EXPECT_EQ(RunChecker(WriteAllSets(doc, "hostile")), "");
}

// The depth of the deepest chain of tables in cells of tables.
int TableDepth(TCustomDVData& data) {
    int deepest = 0;
    for (int i = 0; i < data.ItemListCount(); ++i) {
        auto* t = dynamic_cast<TDVTableItemInfo*>(data.GetItem(i));
        if (t == nullptr) continue;
        int inner = 0;
        for (int r = 0; r < t->RowCount(); ++r) {
            for (int c = 0; c < t->ColCount(); ++c) {
                if (TDVTableCellData* cell = t->GetCell(r, c)) inner = std::max(inner, TableDepth(*cell));
            }
        }
        deepest = std::max(deepest, inner + 1);
    }
    return deepest;
}

TEST(HtmlPages, DeepestNestedTablesWrite) {
    // Tables inside cells inside tables, as deep as the RTF reader takes
    // them (and deeper, which it cuts): the writers go down through every
    // table's cells without running out of stack.
    RegisterTableItemType();
    std::string rtf = "{\\rtf1 ";
    for (int level = kDVTableMaxNesting + 6; level >= 1; --level) {
        rtf += "\\pard\\intbl\\itap" + std::to_string(level) + " t" + std::to_string(level);
        rtf += level > 1 ? "\\nestcell{\\*\\nesttableprops\\trowd\\cellx1000\\nestrow}" : "\\cell\\row ";
    }
    rtf += "\\pard end\\par}";
    TDVStyle style;
    TPageDoc doc;
    doc.Style = &style;
    platform::TMemoryStream in(std::vector<uint8_t>(rtf.begin(), rtf.end()));
    ASSERT_EQ(doc.AppendRTF(in), rtf_err_OK);
    const int depth = TableDepth(doc);
    EXPECT_GE(depth, kDVTableMaxNesting);
    for (const TOptionSet& set : kSets) {
        SCOPED_TRACE(set.Name);
        const std::string page = WritePage(doc, set);
        // Every table of the chain is written inside its parent's cell, the
        // innermost one's text too.
        int tables = 0, closed = 0;
        for (size_t at = page.find("<table"); at != std::string::npos; at = page.find("<table", at + 1)) ++tables;
        for (size_t at = page.find("</table>"); at != std::string::npos; at = page.find("</table>", at + 1)) ++closed;
        EXPECT_EQ(tables, depth);
        EXPECT_EQ(closed, depth);
        EXPECT_NE(page.find("t" + std::to_string(depth)), std::string::npos);
        EXPECT_GT(page.find("end"), page.rfind("</table>"));
        EXPECT_NE(page.find("</body></html>"), std::string::npos);
    }
}
