// A Spanish sentence typed into an empty editor as a person types it: the
// letters as key events, the accented vowels and the ñ composed by an input
// method (the dead key's accent shown first, then the letter committed), a
// typo rubbed out with Backspace. A word is made bold, undone and redone;
// the document is saved as RTF and DVF and each file read back gives the
// editor's paragraphs and runs; the grab shows the caret and the bold word.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "BeepCounter.h"
#include "PngWriter.h"
#include "ScopeGuards.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/CodePage.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/UiTesting.h"
#include "richtext/edit/DVEdit.h"
#include "richtext/model/DVRTFReaderProps.h"
#include "richtext/model/DVUni.h"

// A namespace of its own: the test sources of this folder build as one.
namespace endtoend {
namespace {

using namespace richtext;
using namespace platform;
using testsupport::BeepCounter;

void SettleEvents() {
    for (int i = 0; i < 3; ++i) Application().ProcessMessages();
}

// A run: text of one style within a paragraph, as UTF-8, and whether it is bold.
struct TRun {
    std::string text;
    bool bold = false;
    bool operator==(const TRun&) const = default;
};
using TParagraphs = std::vector<std::vector<TRun>>;

void PrintTo(const TRun& r, std::ostream* os) { *os << (r.bold ? "bold " : "") << '"' << r.text << '"'; }

// The paragraphs of a document as runs: neighbouring items of one
// paragraph and the same boldness join; empty text items add nothing.
TParagraphs ParagraphRuns(TCustomDVData& d, TDVStyle& style) {
    TParagraphs paras;
    for (int i = 0; i < d.ItemListCount(); ++i) {
        if (paras.empty() || d.StartsParagraph(i)) paras.emplace_back();
        TCustomDVItemInfo* item = d.GetItem(i);
        TRun run;
        if (item->StyleNo < 0) {
            run.text = "<item>";
        } else {
            const std::string& raw = d.GetItemRawText(i);
            run.text = IsUnicodeItemText(item->ItemOptions)
                           ? Utf16ToUtf8(CopyBytesToWideString(raw))
                           : ConvertTextToUTF8(d.GetStyleCodePage(item->StyleNo), raw);
            run.bold = style.TextStyles().Items(item->StyleNo).Style.Contains(fsBold);
        }
        if (run.text.empty()) continue;
        std::vector<TRun>& p = paras.back();
        if (!p.empty() && p.back().bold == run.bold && item->StyleNo >= 0) p.back().text += run.text;
        else p.push_back(run);
    }
    return paras;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

TMemoryStream StreamOf(const std::string& bytes) {
    TMemoryStream ms;
    ms.Write(bytes.data(), static_cast<int64_t>(bytes.size()));
    ms.SetPosition(0);
    return ms;
}

// An editor of a shown form, focused; text style 0 Arial 12, 8-bit, and
// style 1 the same but bold; paragraph style 0.
struct SpanishEditor {
    TDVStyle style;
    TForm form;
    std::unique_ptr<TDocViewEdit> ed;

    SpanishEditor() {
        while (style.TextStyles().Count() < 2) style.TextStyles().Add();
        TFontInfo& regular = style.TextStyles().Items(0);
        regular.FontName = "Arial";
        regular.Size = 12;
        regular.Unicode = false;
        regular.Style = TFontStyles();
        TFontInfo& bold = style.TextStyles().Items(1);
        bold.Assign(regular);
        bold.Style = TFontStyles(fsBold);
        if (style.ParaStyles().Count() < 1) style.ParaStyles().Add();
        form.SetBounds(0, 0, 500, 200);
        ed = std::make_unique<TDocViewEdit>(&form);
        ed->SetAlign(TAlign::alClient);
        ed->SetStyle(&style);
        ed->Format();
        form.Show();
        ed->SetFocus();
        SettleEvents();
    }
    ~SpanishEditor() { form.Hide(); }
    TDVEditDVData& D() { return ed->EditData(); }
};

// A view of its own to read a saved file into, with a style sheet of its
// own that has no bold style: bold can only come from the file.
struct ReaderView {
    TDVStyle style;
    TForm form;
    std::unique_ptr<TDocView> view;
    ReaderView() {
        for (int i = 0; i < style.TextStyles().Count(); ++i) style.TextStyles().Items(i).Style = TFontStyles();
        form.SetBounds(0, 0, 500, 200);
        view = std::make_unique<TDocView>(&form);
        view->SetAlign(TAlign::alClient);
        view->SetStyle(&style);
    }
    TParagraphs Runs() { return endtoend::ParagraphRuns(view->DVData(), style); }
};

// The letters of a text: one code point each, as UTF-8.
std::vector<std::string> CodePoints(const std::string& s) {
    std::vector<std::string> out;
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        const size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        out.push_back(s.substr(i, n));
        i += n;
    }
    return out;
}

bool IsDark(TColor c) {
    const uint32_t rgb = static_cast<uint32_t>(ColorToRGB(c));
    return (rgb & 0xFF) + ((rgb >> 8) & 0xFF) + ((rgb >> 16) & 0xFF) < 3 * 100;
}

int DarkPixels(TBitmap& bmp, const TRect& r) {
    int n = 0;
    for (int y = std::max(0, r.Top); y < std::min(bmp.Height(), r.Bottom); ++y)
        for (int x = std::max(0, r.Left); x < std::min(bmp.Width(), r.Right); ++x) n += IsDark(bmp.Canvas().Pixels(x, y));
    return n;
}

TEST(EditorEndToEnd, SpanishParagraph) {
    SetCaretFlashTime(0);  // a steady caret for the grab
    const testsupport::AtScopeEnd restoreFlash([] { SetCaretFlashTime(-1); });
    BeepCounter beeps;
    SpanishEditor e;
    TDVEditDVData& d = e.D();
    const std::string sentence = "El niño comió piña en el árbol del jardín: ¡qué día!";

    // The script: "\b" is Backspace; "k" after "árbo" is the typo.
    const std::string script = "El niño comió piña en el árbok\bl del jardín: ¡qué día!";
    const std::vector<std::pair<std::string, std::string>> composed = {
        {"ñ", "~"}, {"ó", "´"}, {"á", "´"}, {"í", "´"}, {"é", "´"}};
    int compositions = 0;
    for (const std::string& ch : CodePoints(script)) {
        const auto accent = std::find_if(composed.begin(), composed.end(), [&](const auto& c) { return c.first == ch; });
        if (accent != composed.end()) {
            // The dead key's accent is shown at the caret, in no document.
            const int items = d.ItemListCount();
            const std::string before = d.GetItemRawText(items - 1);
            SendInputMethodEvent(*e.ed, accent->second, "");
            EXPECT_EQ(Utf16ToUtf8(e.ed->CompositionText()), accent->second);
            EXPECT_EQ(d.ItemListCount(), items);
            EXPECT_EQ(d.GetItemRawText(items - 1), before);
            SendInputMethodEvent(*e.ed, "", ch);
            EXPECT_TRUE(e.ed->CompositionText().empty());
            ++compositions;
        } else if (ch == "\b") {
            SendToolkitKey(*e.ed, kToolkitKeyBackspace, "\b");
        } else if (ch == " ") {
            SendToolkitKey(*e.ed, kToolkitKeySpace, " ");
        } else {
            const unsigned char c = static_cast<unsigned char>(ch[0]);
            const bool upper = c >= 'A' && c <= 'Z';
            // A Latin-1 key is its code point, upper case for letters.
            const int key = ch.size() == 1 ? std::toupper(c) : static_cast<int>(Utf8ToUtf16(ch)[0]);
            SendToolkitKey(*e.ed, key, ch, upper ? ssShift : 0);
        }
    }
    EXPECT_EQ(compositions, 7);
    const TParagraphs typed = {{{sentence, false}}};
    ASSERT_EQ(ParagraphRuns(d, e.style), typed);
    EXPECT_EQ(d.CaretItemNo(), d.ItemListCount() - 1);
    EXPECT_EQ(d.CaretOffsInItem(), d.ItemEndOffset(d.ItemListCount() - 1));

    // "piña" bold: characters 15 to 18 of the one item.
    ASSERT_EQ(d.ItemListCount(), 1);
    e.ed->SelectRange(0, 15, 0, 19);
    ASSERT_TRUE(e.ed->HasSelection());
    ASSERT_TRUE(e.ed->ApplyTextStyle(1));
    const TParagraphs bold = {{{"El niño comió ", false}, {"piña", true}, {" en el árbol del jardín: ¡qué día!", false}}};
    EXPECT_EQ(ParagraphRuns(d, e.style), bold);
    e.ed->Undo();
    EXPECT_EQ(ParagraphRuns(d, e.style), typed);
    e.ed->Redo();
    ASSERT_EQ(ParagraphRuns(d, e.style), bold);
    EXPECT_EQ(beeps.beeps, 0);

    // The caret to the document's end (the selection goes).
    SendToolkitKey(*e.ed, kToolkitKeyEnd, "", ssCtrl);
    EXPECT_FALSE(d.HasSelection());
    EXPECT_EQ(ParagraphRuns(d, e.style), bold);

    // Saved, and each file read back into a view of its own.
    const std::string rtfPath = testsupport::TestOutputPath("editor_spanish.rtf");
    const std::string dvfPath = testsupport::TestOutputPath("editor_spanish.dvf");
    {
        TFileStream rtf(rtfPath, TFileMode::fmCreate);
        ASSERT_TRUE(e.ed->WriteRTF(rtf, false));
    }
    {
        e.ed->SetDVFOptions(e.ed->DVFOptions() | dvfoSaveTextStyles | dvfoSaveParaStyles);
        TFileStream dvf(dvfPath, TFileMode::fmCreate);
        ASSERT_TRUE(e.ed->WriteDVF(dvf, false));
    }
    {
        ReaderView r;
        TDVRTFReaderProperties* p = r.view->RTFReadProperties();
        p->UnicodeMode = dvruMixed;
        p->TextStyleMode = dvrsAddIfNeeded;
        p->ParaStyleMode = dvrsAddIfNeeded;
        TMemoryStream rtf = StreamOf(ReadFile(rtfPath));
        ASSERT_TRUE(r.view->AppendRTF(rtf));
        EXPECT_EQ(r.Runs(), bold) << "RTF";
    }
    {
        ReaderView r;
        TMemoryStream dvf = StreamOf(ReadFile(dvfPath));
        TColor color = clNone;
        TDVLayoutInfo layout;
        ASSERT_TRUE(r.view->DVData().LoadDVF(dvf, &color, &r.view->Background(), &layout));
        EXPECT_EQ(r.Runs(), bold) << "DVF";
    }

    // The grab: the caret at the sentence's end and the bold word inked.
    SettleEvents();
    ASSERT_TRUE(e.ed->CaretShown());
    const TRect caret = e.ed->CaretBounds();
    ASSERT_FALSE(caret.IsEmpty());
    TBitmap shot = e.ed->ClientSnapshot();
    EXPECT_TRUE(testsupport::WritePng(shot, testsupport::TestOutputPath("editor_spanish.png")));
    e.ed->HideCaret();
    TBitmap plain = e.ed->ClientSnapshot();
    e.ed->ShowCaret();
    // The caret's column is drawn inverted over its whole height.
    for (int y = caret.Top; y < caret.Bottom; ++y)
        EXPECT_EQ(shot.Canvas().Pixels(caret.Left, y), plain.Canvas().Pixels(caret.Left, y) ^ 0xFFFFFF) << y;
    // The bold word's draw item holds ink, more of it for its width than
    // the regular text after it.
    const TDVDrawLineInfo* word = nullptr;
    const TDVDrawLineInfo* after = nullptr;
    for (int k = 0; k < d.DrawLines.Count(); ++k) {
        const TDVDrawLineInfo* di = d.DrawLines.Items(k);
        if (di->ItemNo == 1 && word == nullptr) word = di;
        if (di->ItemNo == 2 && after == nullptr) after = di;
    }
    ASSERT_NE(word, nullptr);
    ASSERT_NE(after, nullptr);
    auto onScreen = [&](const TDVDrawLineInfo* di) {
        const int x = di->Left - d.GetHorzScrollOffset(), y = di->Top - d.GetVertScrollOffset();
        return TRect(x, y, x + di->Width, y + di->Height);
    };
    const TRect wordRect = onScreen(word), afterRect = onScreen(after);
    ASSERT_GT(wordRect.Width(), 0);
    ASSERT_LE(wordRect.Right, shot.Width());
    const int wordInk = DarkPixels(plain, wordRect), afterInk = DarkPixels(plain, afterRect);
    EXPECT_GT(wordInk, 40);
    EXPECT_GT(wordInk * afterRect.Width(), afterInk * wordRect.Width())
        << wordInk << " in " << wordRect.Width() << " px, " << afterInk << " in " << afterRect.Width() << " px";
    // The caret stands right of the regular text's ink, on its line.
    EXPECT_GE(caret.Left, afterRect.Left);
    EXPECT_LT(caret.Top, afterRect.Bottom);
    EXPECT_EQ(beeps.beeps, 0);
}

}  // namespace
}  // namespace endtoend
