// Copy and paste end to end: a document with every kind of run goes out
// with Ctrl+C and comes back in the toolkit's own rich text editor, in an
// empty editor of ours, and in one that takes the RTF alone. With
// $QUORVA_TEST_OUT set, what the clipboard held and what the toolkit's
// editor made of it are left there.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "ClipboardDoc.h"
#include "PngWriter.h"
#include "platform/ui/UiTesting.h"
#include "richtext/edit/DVTable.h"
#include "richtext/model/DVItemGraphic.h"
#include "richtext/model/DVRTFReaderProps.h"
#include "richtext/model/DVUni.h"

using cliptest::Bytes;
using cliptest::WinMime;
using richtext::TCustomDVData;

namespace {

// A word and the format of its first character; Color -1 when the text
// has no colour of its own (black or the window's text colour).
struct Word {
    std::string Text;
    bool Bold = false, Italic = false;
    int Color = -1;
    bool operator==(const Word& o) const {
        // All four fields take part, so a word that arrives with the right letters but without its
        // bold, or in another colour, makes two word lists unequal.
        return std::tie(Text, Bold, Italic, Color) == std::tie(o.Text, o.Bold, o.Italic, o.Color);
    }
};
// GoogleTest prints a mismatch through this operator: an italic word without a colour of its own
// reads "cursiva/i/-1", and one in kDarkRed reads "rojo/160", since 0x0000A0 is 160.
std::ostream& operator<<(std::ostream& os, const Word& w) {
    return os << w.Text << (w.Bold ? "/b" : "") << (w.Italic ? "/i" : "") << "/" << w.Color;
}

// Folding these three values into -1 lets text that left in the window's text colour match the
// same text coming back as plain black or with no colour given.
int OwnColor(platform::TColor c) {
    return c == platform::clNone || c == platform::clWindowText || c == platform::clBlack ? -1 : int{c};
}

// Runs of one format split into words at spaces and line ends; the object
// replacement character (a picture's place) is no part of any word.
std::vector<Word> SplitWords(const std::vector<std::pair<std::string, Word>>& runs) {
    std::vector<Word> out;
    // Declared outside the loop over runs, so a word may straddle them: "ro" in red followed by
    // "jo" in plain gives one word "rojo", red, because the format is taken only where a word
    // begins.
    bool inWord = false;
    for (const auto& [text, format] : runs) {
        for (size_t i = 0; i < text.size();) {
            const auto c = static_cast<unsigned char>(text[i]);
            // The lead byte tells how long the UTF-8 sequence is: 0xC3 of "ü" gives 2, 0xE6 of "漢"
            // gives 3. The bytes after it are not checked.
            size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
            // A text that ends in the middle of a sequence yields the bytes it has, and i stops
            // exactly at the end.
            len = std::min(len, text.size() - i);
            const std::string ch = text.substr(i, len);
            i += len;
            // inWord is left as it was, so letters on both sides of a picture without a space
            // between them still make one word.
            if (ch == "\xEF\xBF\xBC") continue;  // U+FFFC
            // Besides ASCII blanks, the no-break space U+00A0 and the separators U+2028 and U+2029
            // end a word, so a route that marks line or paragraph ends with those gives the same
            // words as one that writes newlines.
            const bool space = ch == " " || ch == "\t" || ch == "\n" || ch == "\r" || ch == "\xC2\xA0" ||
                               ch == "\xE2\x80\xA8" || ch == "\xE2\x80\xA9";
            if (space) {
                inWord = false;
                continue;
            }
            if (!inWord) {
                // The run's Word is only a template: its format is copied, its text is cleared and
                // then grown character by character.
                out.push_back(format);
                out.back().Text.clear();
                inWord = true;
            }
            out.back().Text += ch;
        }
    }
    return out;
}

// The words of a plain text.
std::vector<Word> PlainWords(const std::string& text) {
    // The default Word gives each result no bold, no italic and colour -1, so it equals a model
    // word rebuilt as Word{w.Text}.
    std::vector<Word> words = SplitWords({{text, Word{}}});
    return words;
}

// The text of a text item as UTF-8.
std::string ItemUtf8(TCustomDVData& d, int itemNo) {
    const std::string raw = d.GetItemTextR(itemNo);
    if ((d.GetItem(itemNo)->ItemOptions & richtext::dvioUnicodeText) == 0) return platform::Cp1252ToUtf8(raw);
    std::u16string wide;
    // Unicode items hold UTF-16 as byte pairs, low byte first: 0x16 0x04 becomes 0x0416. The casts
    // to unsigned char keep bytes above 0x7F from being sign-extended into the high half, and an
    // odd last byte is dropped.
    for (size_t i = 0; i + 1 < raw.size(); i += 2)
        wide += static_cast<char16_t>(static_cast<unsigned char>(raw[i]) | (static_cast<unsigned char>(raw[i + 1]) << 8));
    return platform::Utf16ToUtf8(wide);
}

// A document's text in runs with the formats of their text styles, table
// cells row by row.
void ModelRuns(TCustomDVData& d, const richtext::TDVStyle& style, std::vector<std::pair<std::string, Word>>& runs) {
    for (int i = 0; i < d.ItemListCount(); ++i) {
        // Without this break the last word of one paragraph and the first of the next would join
        // into "anualTexto".
        if (i > 0 && d.StartsParagraph(i)) runs.push_back({"\n", Word{}});
        const richtext::TCustomDVItemInfo* item = d.GetItem(i);
        if (auto* table = dynamic_cast<const richtext::TDVTableItemInfo*>(item)) {
            for (int r = 0; r < table->RowCount(); ++r)
                for (int c = 0; c < table->ColCount(); ++c)
                    if (richtext::TDVTableCellData* cell = table->GetCell(r, c)) {
                        // The recursive call adds no newline before a cell's first item, so each
                        // cell gets its break here; otherwise "Norte" and "Sur" would come out as
                        // one word.
                        runs.push_back({"\n", Word{}});
                        ModelRuns(*cell, style, runs);
                    }
            runs.push_back({"\n", Word{}});
            continue;
        }
        // Items with a negative style number, such as pictures, are not text and have no entry in
        // TextStyles, so they must be passed over before the lookup below.
        if (item->StyleNo < 0) continue;
        const richtext::TFontInfo& font = const_cast<richtext::TDVStyle&>(style).TextStyles().Items(item->StyleNo);
        Word format;
        format.Bold = font.Style.Contains(platform::fsBold);
        format.Italic = font.Style.Contains(platform::fsItalic);
        format.Color = OwnColor(font.Color);
        runs.push_back({ItemUtf8(d, i), format});
    }
}

// Text styles, all Unicode Arial 10 pt: 0 plain, 1 a bold heading (14 pt),
// 2 italic, 3 dark red.
constexpr platform::TColor kDarkRed = 0x0000A0;

// The source and both targets are built by this one constructor, so a style number means the same
// format in each of them. The byte comparison of ItemsDVF depends on that.
struct InteropEditor : editortest::EditorOnForm {
    InteropEditor() {
        richtext::RegisterStandardItemTypes();
        richtext::RegisterTableItemType();
        while (style.TextStyles().Count() < 4) style.TextStyles().Add();
        for (int i = 0; i < 4; ++i) {
            richtext::TFontInfo& f = style.TextStyles().Items(i);
            f.FontName = "Arial";
            f.Size = i == 1 ? 14 : 10;
            f.Unicode = true;
            // Cleared first, so a style that the sheet already had keeps no flags of its own.
            f.Style = platform::TFontStyles();
            if (i == 1) f.Style = platform::TFontStyles(platform::fsBold);
            if (i == 2) f.Style = platform::TFontStyles(platform::fsItalic);
            f.Color = i == 3 ? kDarkRed : platform::clWindowText;
        }
        if (style.ParaStyles().Count() < 1) style.ParaStyles().Add();
        MakeEditor(500, 400);
        // Each copy format is switched on, so that a single Ctrl+C offers them together.
        ed->SetOptions(ed->Options() | richtext::dvoAutoCopyText | richtext::dvoAutoCopyUnicodeText |
                       richtext::dvoAutoCopyDVF | richtext::dvoAutoCopyImage | richtext::dvoAutoCopyRTF);
        // RTF is read as a word processor's document: Unicode text, styles
        // added for formats the sheet lacks.
        richtext::TDVRTFReaderProperties& rtf = *ed->RTFReadProperties();
        rtf.UnicodeMode = richtext::dvruOnlyUnicode;
        rtf.TextStyleMode = richtext::dvrsAddIfNeeded;
        rtf.ParaStyleMode = richtext::dvrsAddIfNeeded;
    }
    void Text(const std::string& utf8, int styleNo, bool newPara) {
        // The sheet's styles are Unicode, so the item takes UTF-16 bytes rather than UTF-8.
        // Paragraph 0 starts a new paragraph and -1 continues the current one.
        D().AddTextItem(richtext::CopyWideStringToBytes(platform::Utf8ToUtf16(utf8)), styleNo, richtext::TDVTag{},
                        newPara ? 0 : -1);
    }
    // Each change of style falls at a space, so no word here has two formats and the format of its
    // first character speaks for the whole word.
    void Fill() {
        Text("Informe anual", 1, true);
        Text("Texto normal, ", 0, true);
        Text("palabras en cursiva", 2, false);
        Text(" y ", 0, false);
        Text("rojo oscuro", 3, false);
        Text(" al final", 0, false);
        Text("Cigüeña Ελληνικά Кириллица 漢字テキスト", 0, true);
        auto picture = std::make_unique<platform::TBitmap>(24, 16);
        picture->Canvas().Brush().Style = platform::TBrushStyle::bsSolid;
        picture->Canvas().Brush().Color = platform::clBlue;
        picture->Canvas().FillRect(platform::TRect(0, 0, 24, 16));
        ed->AddPicture("dibujo", std::move(picture), 0, 0);
        // The cells are filled while the table is still held here; AddItem then takes over its
        // ownership.
        auto table = richtext::TDVTableItemInfo::CreateWithSize(2, 2, &D());
        const char* cells[2][2] = {{"Norte", "Sur"}, {"Este", "Oeste"}};
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 2; ++c)
                table->GetCell(r, c)->AddTextItem(richtext::CopyWideStringToBytes(platform::Utf8ToUtf16(cells[r][c])),
                                                  0, richtext::TDVTag{}, 0);
        ed->AddItem("", std::move(table));
        Text("Fin", 0, true);
    }
    void Show() {
        form.Show();
        ed->Format();
        ed->SetFocus();
        editortest::SettleEvents();
    }
    void Key(char letter) {
        ed->SetFocus();
        // With Ctrl held, a letter's key event carries a control character as its text: 'C' gives
        // 67 - 65 + 1 = 3 and 'V' gives 22. The letter must be a capital from A to Z.
        platform::SendToolkitKey(*ed, letter, std::string(1, static_cast<char>(letter - 'A' + 1)), platform::ssCtrl);
        editortest::SettleEvents();
    }
    std::vector<Word> Words() {
        std::vector<std::pair<std::string, Word>> runs;
        ModelRuns(D(), style, runs);
        return SplitWords(runs);
    }
    std::string ItemsDVF() {
        platform::TMemoryStream s;
        ed->WriteDVF(s, false);
        return s.AsString();
    }
};

std::string MimeBytes(const std::string& type) {
    const QMimeData* d = QGuiApplication::clipboard()->mimeData();
    // A missing format and an empty one look alike to the caller, which is why the test asserts on
    // sizes before using the bytes.
    if (d == nullptr || !d->hasFormat(QString::fromStdString(type))) return std::string();
    const QByteArray b = d->data(QString::fromStdString(type));
    // Copied with the explicit size, so zero bytes inside binary formats survive, and so does the
    // result once the clipboard is filled anew.
    return std::string(b.constData(), static_cast<size_t>(b.size()));
}

void Leave(const std::string& name, const std::string& bytes) {
    // A file that cannot be opened just swallows the write, so leaving these files never decides
    // whether the test passes.
    std::ofstream(testsupport::TestOutputPath(name), std::ios::binary) << bytes;
}

}  // namespace

TEST(ClipboardInterop, CopiedDocumentPastesAlikeEverywhere) {
    InteropEditor source;
    source.Fill();
    source.Show();
    source.ed->SelectAll();
    // Known content from before: should the copy do nothing, the rich formats come back empty and
    // the assertions below stop the test, instead of leftovers from another test being compared.
    cliptest::SetClipboard({{"text/plain", Bytes("antes")}});
    source.Key('C');

    const std::string dvf = MimeBytes(WinMime("DocView Format"));
    const std::string rtf = MimeBytes("text/rtf");
    const std::string html = MimeBytes("text/html");
    const std::string text = MimeBytes("text/plain");
    ASSERT_GT(dvf.size(), 4u);
    ASSERT_FALSE(rtf.empty());
    ASSERT_FALSE(html.empty());
    // Written ahead of the comparisons, so the files are there when one of those fails.
    Leave("clipboard.dvf", dvf);
    Leave("clipboard.rtf", rtf);
    Leave("clipboard.html", html);
    Leave("clipboard.txt", text);

    // The reference that every route below is measured against.
    const std::vector<Word> words = source.Words();
    {
        std::string selText = source.D().GetSelText(true);
        std::u16string wide;
        for (size_t i = 0; i + 1 < selText.size(); i += 2)
            wide += static_cast<char16_t>(static_cast<unsigned char>(selText[i]) |
                                          (static_cast<unsigned char>(selText[i + 1]) << 8));
        std::vector<Word> plain = PlainWords(platform::Utf16ToUtf8(wide));
        std::vector<Word> ours;
        for (const Word& w : words) ours.push_back(Word{w.Text});
        // An assertion rather than an expectation, because the later comparisons mean nothing if
        // ModelRuns itself misses or joins words.
        ASSERT_EQ(plain, ours) << "the model's words are those of the selection's text";
        EXPECT_EQ(PlainWords(text), ours) << "text/plain";
    }

    // The toolkit's editor: the same words, bold, italic and colour on the
    // same ones.
    const platform::TToolkitTextPaste qt = platform::PasteIntoToolkitTextEdit();
    Leave("qtextedit_paste.txt", qt.PlainText);
    Leave("qtextedit_paste.html", qt.Html);
    {
        std::vector<std::pair<std::string, Word>> runs;
        for (const platform::TToolkitTextRun& r : qt.Runs) {
            Word format;
            format.Bold = r.Bold;
            format.Italic = r.Italic;
            format.Color = OwnColor(r.Color);
            runs.push_back({r.Text, format});
        }
        std::vector<Word> plain;
        for (const Word& w : PlainWords(qt.PlainText)) plain.push_back(Word{w.Text});
        std::vector<Word> ours;
        for (const Word& w : words) ours.push_back(Word{w.Text});
        // Text is compared without formats first, so a failure of only the next check points at
        // lost formatting and not at lost words.
        EXPECT_EQ(plain, ours) << qt.PlainText;
        EXPECT_EQ(SplitWords(runs), words) << qt.Html;
    }

    // An empty editor of the same sheet: the same items.
    {
        InteropEditor target;
        target.Show();
        target.Key('V');
        EXPECT_EQ(target.ItemsDVF(), source.ItemsDVF());
        EXPECT_EQ(target.Words(), words);
        // The whole paste, picture and table included, must be undone in one step.
        EXPECT_EQ(target.D().UndoList().Count(), 1);
    }

    // The RTF alone: the same text and runs.
    {
        // This replaces what Ctrl+C put there, so it has to come after the blocks that paste the
        // full set of formats; rtf is a copy taken earlier.
        cliptest::SetClipboard({{"text/rtf", Bytes(rtf)}});
        InteropEditor target;
        target.Show();
        target.Key('V');
        // Only words are compared here, not the DVF bytes: the reader may add styles to the sheet,
        // so style numbers can differ while the formats agree.
        EXPECT_EQ(target.Words(), words);
        bool picture = false;
        // Words skips pictures, so a lost one would go unnoticed without this search.
        for (int i = 0; i < target.D().ItemListCount(); ++i)
            if (dynamic_cast<richtext::TDVGraphicItemInfo*>(target.D().GetItem(i)) != nullptr) picture = true;
        EXPECT_TRUE(picture) << "the picture came through the RTF";
    }
}
