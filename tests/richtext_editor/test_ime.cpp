// Input methods and carets of a focused editor on a shown form: text being
// composed is drawn at the caret and stays out of the document and the undo
// list; a commit is one step, replacing part of the caret's paragraph when
// asked; a read-only editor refuses with a beep; the answers to an input
// method; text its style's code page lacks lands in the Unicode twin. The
// custom caret blinks by timer ticks; carets exist only with the focus and
// hide in a read-only editor that asks so.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "BeepCounter.h"
#include "EditorOnForm.h"
#include "platform/rtl/CodePage.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/UiTesting.h"
#include "richtext/edit/DVEdit.h"
#include "richtext/model/DVUni.h"

namespace imetest {
namespace {

using namespace richtext;
using namespace platform;
using testsupport::BeepCounter;

using editortest::SettleEvents;

// An editor on a shown form; text styles 0 (regular) and 1 (bold), Arial
// 10, 8-bit; paragraph style 0. Paragraphs are given as "abc|def"; items of
// one paragraph as "ab^cd" (the second in style 1), a tab as "\t".
struct ImeForm : editortest::EditorOnForm {
    // The order matters: the styles come before the items that use them, the form is shown before
    // the editor asks for the focus, and the events are settled so that the focus has arrived
    // before a test starts. The caret ends up before the first character, since offsets in text
    // count from 1.
    explicit ImeForm(const std::string& paras) {
        while (style.TextStyles().Count() < 2) style.TextStyles().Add();
        for (int i = 0; i < 2; ++i) {
            TFontInfo& f = style.TextStyles().Items(i);
            f.FontName = "Arial";
            f.Size = 10;
            // Both styles are 8-bit, so items hold code page bytes. The Unicode twin test relies
            // on this: Chinese characters cannot go into either style.
            f.Unicode = false;
            f.Style = i == 1 ? TFontStyles(fsBold) : TFontStyles();
        }
        if (style.ParaStyles().Count() < 1) style.ParaStyles().Add();
        MakeEditor(400, 300);
        size_t start = 0;
        // The text after the last bar is added too, so "a|" gives a second, empty paragraph and ""
        // gives a single empty one.
        for (bool firstPara = true;; firstPara = false) {
            const size_t bar = paras.find('|', start);
            AddPara(paras.substr(start, bar == std::string::npos ? std::string::npos : bar - start), firstPara);
            if (bar == std::string::npos) break;
            start = bar + 1;
        }
        ed->Format();
        form.Show();
        ed->SetFocus();
        SettleEvents();
        D().SetCaretAt(0, 1);
    }
    // Cuts the text at "^" and tabs. Once a "^" has been met, style 1 stays in force to the end of
    // the paragraph, also behind later tabs: "Adiós ^amigo\tfin" becomes "Adiós " in style 0,
    // "amigo" in style 1, a tab, and "fin" in style 1.
    void AddPara(const std::string& text, bool) {
        int styleNo = 0;
        size_t start = 0;
        bool firstItem = true;
        for (;;) {
            const size_t cut = text.find_first_of("^\t", start);
            const std::string part = text.substr(start, cut == std::string::npos ? std::string::npos : cut - start);
            // An empty piece is dropped unless it comes first. A paragraph that is empty or begins
            // with a tab thus still gets a text item to open it, which the tab needs because it is
            // always marked as continuing the previous item.
            if (!part.empty() || firstItem) {
                auto item = std::make_unique<TDVTextItemInfo>(&D());
                item->StyleNo = styleNo;
                item->ParaNo = 0;
                if (!firstItem) item->ItemOptions = dvioSameAsPrev;
                // The test's literals are UTF-8, while the item's style is 8-bit, so the text goes
                // through UTF-16 into Windows-1252 bytes.
                D().InsertItemAt(D().ItemListCount(), Utf16ToCp1252(Utf8ToUtf16(part)), std::move(item));
                firstItem = false;
            }
            if (cut == std::string::npos) break;
            if (text[cut] == '^') {
                styleNo = 1;
            } else {
                auto tab = CreateItemByStyleNo(dvsTab, &D());
                tab->StyleNo = dvsTab;
                tab->ParaNo = 0;
                tab->ItemOptions = dvioSameAsPrev;
                D().InsertItemAt(D().ItemListCount(), "", std::move(tab));
            }
            start = cut + 1;
        }
    }
    // The document as UTF-8: "|" between paragraphs, "<tab>" for tabs.
    std::string Text() {
        // Reads the items back in the constructor's notation, except that a change of style leaves
        // no mark: "ab^cd" reads "abcd". The raw bytes are decoded item by item, as UTF-16 or in
        // the style's code page, so that items of both kinds can be compared in one string.
        std::string r;
        for (int i = 0; i < D().ItemListCount(); ++i) {
            if (i > 0 && D().StartsParagraph(i)) r += '|';
            TCustomDVItemInfo* item = D().GetItem(i);
            if (item->StyleNo == dvsTab) {
                r += "<tab>";
                continue;
            }
            const std::string& raw = D().GetItemRawText(i);
            r += IsUnicodeItemText(item->ItemOptions) ? Utf16ToUtf8(CopyBytesToWideString(raw))
                                                      : ConvertTextToUTF8(D().GetStyleCodePage(item->StyleNo), raw);
        }
        return r;
    }
    int Undos() { return D().UndoList().Count(); }
    // The replaced range begins start characters from the caret and is length characters long, so
    // -5, 5 takes the five characters before it. The defaults 0, 0 replace nothing.
    void Send(const std::string& preedit, const std::string& commit, int start = 0, int length = 0) {
        SendInputMethodEvent(*ed, preedit, commit, start, length);
    }
    // Settles the events after the change, so that both controls have handled it before the caller
    // checks anything.
    void Focus(TWinControl& c) {
        c.SetFocus();
        SettleEvents();
    }
};

bool IsInk(TColor c) {
    // The lowest byte is red, then green, then blue.
    const uint32_t rgb = static_cast<uint32_t>(ColorToRGB(c));
    const int r = rgb & 0xFF, g = (rgb >> 8) & 0xFF, b = (rgb >> 16) & 0xFF;
    // Dark means an average channel below 160: a grey of 159 sums to 477 and counts, a grey of 160
    // sums to 480 and does not. This takes in the softer edges of drawn letters as well as black.
    return r + g + b < 3 * 160;
}

// The longest run of ink in one row of the rectangle, and the ink count.
struct Ink {
    int pixels = 0;
    int longestRow = 0;
    // Stays at the maximum when no ink is found, so an upper bound on it fails for a blank
    // rectangle instead of passing by accident.
    int leftmost = INT32_MAX;
};
// The rectangle is clipped to the bitmap, so a band reaching past the window's edge reads no pixel
// outside it.
Ink InkIn(TBitmap& bmp, const TRect& r) {
    Ink ink;
    for (int y = std::max(0, r.Top); y < std::min(bmp.Height(), r.Bottom); ++y) {
        int run = 0;
        for (int x = std::max(0, r.Left); x < std::min(bmp.Width(), r.Right); ++x) {
            if (IsInk(bmp.Canvas().Pixels(x, y))) {
                ++ink.pixels;
                ink.leftmost = std::min(ink.leftmost, x);
                // The run starts again at every gap and every row: ink, ink, blank, ink gives runs
                // of 1, 2, 0 and 1, so the longest is 2. A horizontal underline shows up as a long
                // run.
                ink.longestRow = std::max(ink.longestRow, ++run);
            } else {
                run = 0;
            }
        }
    }
    return ink;
}

TEST(EditorInputMethod, PreeditIsDrawnAtTheCaretAndCommitIsOneStep) {
    BeepCounter beeps;
    ImeForm f("Hola mundo|Adiós");
    f.D().SetCaretAt(0, f.D().ItemEndOffset(0));
    TRect caret;
    ASSERT_TRUE(f.ed->CaretClientRect(caret));
    // Right of the caret on its line: the blank end of the line.
    const TRect band(caret.Left + 1, caret.Top, caret.Left + 40, caret.Bottom + 2);
    TBitmap before = f.ed->ClientSnapshot();
    // The band has to be blank beforehand; only then does ink found in it later come from the
    // composed text.
    EXPECT_EQ(InkIn(before, band).pixels, 0);
    const int undos = f.Undos();

    f.Send("´", "");
    EXPECT_EQ(f.ed->CompositionText(), u"´");
    EXPECT_EQ(f.Text(), "Hola mundo|Adiós");
    EXPECT_EQ(f.Undos(), undos);
    EXPECT_EQ(f.changes, 0);
    TBitmap composing = f.ed->ClientSnapshot();
    const Ink shown = InkIn(composing, band);
    // The accent and its underline, starting at the caret.
    EXPECT_GE(shown.longestRow, 3);
    // Ink must begin within three pixels of the caret, which rules out a composition drawn
    // elsewhere on the line.
    EXPECT_LE(shown.leftmost, caret.Left + 3);

    // The empty preedit ends the composition in the same event that commits the letter, so the
    // accent must not remain beside "á".
    f.Send("", "á");
    EXPECT_EQ(f.ed->CompositionText(), u"");
    EXPECT_EQ(f.Text(), "Hola mundoá|Adiós");
    EXPECT_EQ(f.Undos(), undos + 1);
    EXPECT_EQ(f.changes, 1);
    // The caret has moved behind the inserted letter, to the item's new end.
    EXPECT_EQ(f.D().CaretOffsInItem(), f.D().ItemEndOffset(0));
    // Typed, not composed: no underline under the letter.
    TBitmap typed = f.ed->ClientSnapshot();
    // Looks only at the five rows from three above the caret's bottom to two below it, where an
    // underline would give a run of three pixels or more.
    EXPECT_LT(InkIn(typed, TRect(band.Left, caret.Bottom - 3, band.Right, band.Bottom)).longestRow, 3);

    f.ed->Undo();
    EXPECT_EQ(f.Text(), "Hola mundo|Adiós");
    EXPECT_EQ(f.Undos(), undos);
    EXPECT_EQ(beeps.beeps, 0);
}

TEST(EditorInputMethod, CommitsReplaceTheirPartOfTheCaretsParagraph) {
    struct Case {
        const char* what;
        const char* doc;
        // Offsets count from 1, so 11 stands behind the ten characters of "Hola mundo".
        int item, offs;  // the caret
        const char* commit;
        // Counted in characters, not bytes: "Adiós" is 5 here although it takes 6 bytes in UTF-8.
        int start, length;
        const char* text;
    };
    // In the clipped case the caret is after "Ad", and a range from -100 over 200 characters
    // shrinks to the whole second paragraph, leaving the first alone. In the tab case the caret is
    // after "e", and the five characters before it are "e", "d", "c", the tab and "b": a tab
    // counts as one, and the range runs through four items.
    const Case cases[] = {
        {"the word before the caret", "Hola mundo|Adiós amigo", 0, 11, "Mundo", -5, 5, "Hola Mundo|Adiós amigo"},
        {"in the second paragraph", "Hola mundo|Adiós amigo", 1, 6, "Hasta", -5, 5, "Hola mundo|Hasta amigo"},
        {"after the caret", "Hola mundo|Adiós amigo", 1, 7, "AMIGO", 0, 5, "Hola mundo|Adiós AMIGO"},
        {"nothing committed: deleted", "Hola mundo|Adiós amigo", 1, 6, "", -5, 5, "Hola mundo| amigo"},
        {"never past the paragraph", "Hola mundo|Adiós amigo", 1, 3, "Y", -100, 200, "Hola mundo|Y"},
        {"across a tab and a bold item", "ab\tcd^ef", 3, 2, "X", -5, 5, "aXf"},
        {"an 8-bit accented run", "año|x", 0, 4, "ÑO", -2, 2, "aÑO|x"},
    };
    for (const Case& c : cases) {
        BeepCounter beeps;
        ImeForm f(c.doc);
        f.D().SetCaretAt(c.item, c.offs);
        const int undos = f.Undos();
        const std::string before = f.Text();
        f.Send("", c.commit, c.start, c.length);
        EXPECT_EQ(f.Text(), c.text) << c.what;
        // A commit that left the text alone would be expected to add no step. Each case here
        // changes it, so deletion and insertion together must make exactly one, which the single
        // undo below takes back.
        EXPECT_EQ(f.Undos(), undos + (f.Text() == before ? 0 : 1)) << c.what;
        f.ed->Undo();
        if (f.Text() != before) ADD_FAILURE() << c.what << ": undo gives " << f.Text();
        EXPECT_EQ(beeps.beeps, 0) << c.what;
    }
}

TEST(EditorInputMethod, ReadOnlyRefusesCommitsWithABeep) {
    BeepCounter beeps;
    ImeForm f("Hola");
    f.D().SetCaretAt(0, 5);
    EXPECT_TRUE(QueryInputMethod(*f.ed).Enabled);
    f.ed->SetReadOnly(true);
    EXPECT_FALSE(QueryInputMethod(*f.ed).Enabled);
    const int undos = f.Undos();
    f.Send("´", "");
    EXPECT_EQ(f.ed->CompositionText(), u"");  // nothing is composed for it
    f.Send("", "á");
    // This range covers all of "Hola", so a refusal must come before the old text is deleted or
    // left selected.
    f.Send("", "x", -4, 4);
    // One beep for each of the two commits; the composition above was ignored silently.
    EXPECT_EQ(beeps.beeps, 2);
    EXPECT_EQ(f.Text(), "Hola");
    EXPECT_EQ(f.Undos(), undos);
    EXPECT_EQ(f.changes, 0);
    EXPECT_FALSE(f.D().HasSelection());

    f.ed->SetReadOnly(false);
    EXPECT_TRUE(QueryInputMethod(*f.ed).Enabled);
    f.Send("", "á");
    EXPECT_EQ(f.Text(), "Holaá");
}

TEST(EditorInputMethod, AnswersDescribeTheCaretAndItsParagraph) {
    ImeForm f("Hola mundo|Adiós ^amigo\tfin");
    f.D().SetCaretAt(1, 6);  // after "Adiós"
    // The answer describes the moment of the call, so it is asked for again after the caret moves
    // below.
    TInputMethodAnswer a = QueryInputMethod(*f.ed);
    TRect caret;
    ASSERT_TRUE(f.ed->CaretClientRect(caret));
    EXPECT_EQ(a.CursorRect, caret);
    // The caret's own rectangle: where the system caret is.
    EXPECT_EQ(a.CursorRect, f.ed->CaretBounds());
    EXPECT_EQ(a.FontName, "Arial");
    TFont ten;
    ten.SetSize(10);
    // A font's height can be negative in this convention, while the answer gives a plain pixel
    // size, hence the absolute value.
    EXPECT_EQ(a.FontPixelSize, std::abs(ten.Height()));
    EXPECT_FALSE(a.Bold);
    // Only the caret's paragraph is given, joined across its items and styles, with the tab item
    // as a tab character.
    EXPECT_EQ(a.SurroundingText, "Adiós amigo\tfin");
    // The answer counts characters from 0, so offset 6 in the item becomes 5. It is not a byte
    // count, which would be 6 because of the "ó".
    EXPECT_EQ(a.CursorPosition, 5);
    EXPECT_EQ(a.AnchorPosition, 5);
    EXPECT_TRUE(a.MultiLine);

    // In the bold item after the tab, with a selection back into "amigo".
    f.D().SetCaretAt(4, 3);
    // The selection's anchor is kept as a draw item and an offset in it, so the item position has
    // to be converted first. It is set after the caret so that it differs from the caret and a
    // selection results.
    int dn = -1, o = 0;
    f.D().ItemToDrawItem(1, 4, dn, o);
    f.D().FirstDrawItemNo = dn;
    f.D().FirstDrawItemOffs = o;
    a = QueryInputMethod(*f.ed);
    EXPECT_TRUE(a.Bold);
    // 6 for "Adiós ", 5 for "amigo", 1 for the tab and 2 for "fi".
    EXPECT_EQ(a.CursorPosition, 14);  // "Adiós amigo\tfi"
    EXPECT_EQ(a.AnchorPosition, 3);   // "Adi"
    ASSERT_TRUE(f.ed->CaretClientRect(caret));
    EXPECT_EQ(a.CursorRect, caret);
    // A rectangle left at the start of the line would fail here.
    EXPECT_GT(caret.Left, 40);
}

TEST(EditorInputMethod, TextThe8BitPageLacksLandsInTheUnicodeTwin) {
    for (const bool twinExists : {false, true}) {
        ImeForm f("Hola");
        const int count = f.style.TextStyles().Count();
        if (twinExists) {
            f.style.TextStyles().Add();
            f.style.TextStyles().Items(count).Assign(f.style.TextStyles().Items(0));
            // Differs from style 0 in this property alone, which makes it the twin the editor
            // should find and reuse. Its index is the old count, 2.
            f.style.TextStyles().Items(count).Unicode = true;
        }
        int added = 0;
        // Counts the styles the editor adds by itself. The one the test adds above comes before
        // this handler is set.
        f.ed->OnAddStyle = [&](TCustomDocView*, TCustomDVInfo*) { ++added; };
        f.D().SetCaretAt(0, 5);
        const int undos = f.Undos();
        // The composed Latin letters must vanish when the characters are committed; none of them
        // may reach the text.
        f.Send("zhong", "");
        f.Send("", "中文");
        const std::string what = twinExists ? "twin there" : "twin made";
        EXPECT_EQ(f.Text(), "Hola中文") << what;
        // "Hola" keeps its 8-bit item, and the Chinese text gets an item of its own in the other
        // style.
        ASSERT_EQ(f.D().ItemListCount(), 2) << what;
        const int32_t twin = f.D().GetItem(1)->StyleNo;
        EXPECT_EQ(twin, count) << what;
        EXPECT_EQ(f.style.TextStyles().Count(), count + 1) << what;
        EXPECT_EQ(added, twinExists ? 0 : 1) << what;
        const TFontInfo& t = f.style.TextStyles().Items(twin);
        EXPECT_TRUE(t.Unicode) << what;
        EXPECT_EQ(t.FontName, "Arial") << what;
        EXPECT_EQ(t.Size, 10) << what;
        // The current style follows the inserted text.
        EXPECT_EQ(f.ed->CurTextStyleNo(), twin) << what;
        EXPECT_EQ(f.Undos(), undos + 1) << what;
        f.ed->Undo();
        EXPECT_EQ(f.Text(), "Hola") << what;
    }
}

// --- Carets ---

// Red where the application draws its caret, three pixels wide.
struct CustomCaret {
    int measured = 0, drawn = 0;
    TRect last;
    void Attach(TDocViewEdit& ed) {
        ed.OnMeasureCustomCaret = [this](TCustomDocViewEdit*, TRect& r) {
            ++measured;
            // Only the width is changed; the top and height stay as the editor measured them. The
            // drawing handler then receives the widened rectangle.
            r.Right = r.Left + 3;
        };
        ed.OnDrawCustomCaret = [this](TCustomDocViewEdit*, TCanvas& canvas, const TRect& r) {
            ++drawn;
            last = r;
            canvas.Brush().Style = TBrushStyle::bsSolid;
            canvas.Brush().Color = clRed;
            canvas.FillRect(r);
        };
    }
};

// Only pure red counts, so dark text is left out. The bitmap is taken by value so that a fresh
// snapshot can be passed directly, which the non-const reference of InkIn would not allow.
int RedPixels(TBitmap bmp) {
    int n = 0;
    for (int y = 0; y < bmp.Height(); ++y)
        for (int x = 0; x < bmp.Width(); ++x)
            if (ColorToRGB(bmp.Canvas().Pixels(x, y)) == ColorToRGB(clRed)) ++n;
    return n;
}

TEST(EditorCaret, CustomCaretBlinksByTicksOverTheDocument) {
    ImeForm f("Hola mundo");
    CustomCaret cc;
    cc.Attach(*f.ed);
    f.D().SetCaretAt(0, 3);
    ASSERT_TRUE(f.ed->CaretExists());
    f.ed->SetCustomCaretInterval(400);
    EXPECT_FALSE(f.ed->CaretExists());  // the system caret stays hidden
    EXPECT_TRUE(f.ed->TimerRunning(TCustomDocViewEdit::kCustomCaretTimer));
    EXPECT_EQ(f.ed->TimerInterval(TCustomDocViewEdit::kCustomCaretTimer), 400);
    EXPECT_TRUE(f.ed->CustomCaretShown());
    TRect caret;
    ASSERT_TRUE(f.ed->CaretClientRect(caret));
    // Drawn after the document (inside the text), measured three wide.
    EXPECT_EQ(RedPixels(f.ed->ClientSnapshot()), 3 * caret.Height());
    EXPECT_GT(cc.measured, 0);
    // The editor's own caret rectangle, widened by the measuring handler, is what reaches the
    // drawing handler.
    EXPECT_EQ(cc.last, TRect(caret.Left, caret.Top, caret.Left + 3, caret.Bottom));

    // The tick is given by hand, so the blink's phase follows from the count of ticks and not from
    // elapsed time: this one hides the caret, the next shows it.
    f.ed->TimerTick(TCustomDocViewEdit::kCustomCaretTimer);
    EXPECT_FALSE(f.ed->CustomCaretShown());
    const int drawn = cc.drawn;
    EXPECT_EQ(RedPixels(f.ed->ClientSnapshot()), 0);  // erased by the repaint
    // In the hidden phase a repaint does not call the drawing handler at all.
    EXPECT_EQ(cc.drawn, drawn);
    f.ed->TimerTick(TCustomDocViewEdit::kCustomCaretTimer);
    EXPECT_TRUE(f.ed->CustomCaretShown());
    EXPECT_EQ(RedPixels(f.ed->ClientSnapshot()), 3 * caret.Height());

    // A move shows it at once, wherever the blink was.
    f.ed->TimerTick(TCustomDocViewEdit::kCustomCaretTimer);
    // The tick just before has hidden the caret, so it can be visible afterwards only because the
    // move restarted the blink.
    SendToolkitKey(*f.ed, kToolkitKeyRight, "");
    EXPECT_TRUE(f.ed->CustomCaretShown());
    EXPECT_FALSE(f.ed->CaretExists());
    TRect moved;
    ASSERT_TRUE(f.ed->CaretClientRect(moved));
    EXPECT_GT(moved.Left, caret.Left);
    EXPECT_EQ(RedPixels(f.ed->ClientSnapshot()), 3 * moved.Height());
    EXPECT_EQ(cc.last.Left, moved.Left);

    // Back to the system caret.
    f.ed->SetCustomCaretInterval(0);
    // An interval of 0 stops the timer and brings the system caret back, with no red left behind.
    EXPECT_FALSE(f.ed->TimerRunning(TCustomDocViewEdit::kCustomCaretTimer));
    EXPECT_TRUE(f.ed->CaretExists());
    EXPECT_EQ(RedPixels(f.ed->ClientSnapshot()), 0);
}

TEST(EditorCaret, CaretsAndCompositionOnlyWithTheFocus) {
    for (const bool custom : {false, true}) {
        const std::string what = custom ? "custom caret" : "system caret";
        ImeForm f("Hola mundo");
        CustomCaret cc;
        cc.Attach(*f.ed);
        if (custom) f.ed->SetCustomCaretInterval(300);
        f.D().SetCaretAt(0, 3);
        // For the custom caret both the editor's state and the painted pixels must agree. The
        // system caret is not looked for in the snapshot, only asked about.
        auto caretShows = [&] {
            return custom ? f.ed->CustomCaretShown() && RedPixels(f.ed->ClientSnapshot()) > 0 : f.ed->CaretExists();
        };
        EXPECT_TRUE(caretShows()) << what;
        f.Send("´", "");
        EXPECT_EQ(f.ed->CompositionText(), u"´") << what;

        f.Focus(*f.other);
        ASSERT_FALSE(f.ed->Focused()) << what;
        EXPECT_FALSE(f.ed->CaretExists()) << what;
        EXPECT_FALSE(caretShows()) << what;
        EXPECT_FALSE(f.ed->TimerRunning(TCustomDocViewEdit::kCustomCaretTimer)) << what;
        EXPECT_EQ(f.ed->CompositionText(), u"") << what;  // given up, not typed
        EXPECT_EQ(f.Text(), "Hola mundo") << what;
        // Ticks without the focus draw nothing.
        const int drawn = cc.drawn;
        f.ed->TimerTick(TCustomDocViewEdit::kCustomCaretTimer);
        f.ed->TimerTick(TCustomDocViewEdit::kCustomCaretTimer);
        EXPECT_EQ(RedPixels(f.ed->ClientSnapshot()), 0) << what;
        EXPECT_EQ(cc.drawn, drawn) << what;

        f.Focus(*f.ed);
        EXPECT_TRUE(caretShows()) << what;
        // With the focus back, the custom caret returns without the system caret beside it.
        EXPECT_EQ(f.ed->CaretExists(), !custom) << what;
    }
}

TEST(EditorCaret, ReadOnlyHidesTheCaretOnlyWhenAsked) {
    struct Case {
        bool hideOption, readOnly, custom;
        bool shown;
    };
    // In each row the caret is shown unless the option and read-only are both set; either one
    // alone hides nothing.
    const Case cases[] = {
        {false, false, false, true}, {false, true, false, true}, {true, false, false, true},
        {true, true, false, false},  {false, true, true, true},   {true, true, true, false},
    };
    for (const Case& c : cases) {
        const std::string what = std::string(c.hideOption ? "hide option, " : "") +
                                 (c.readOnly ? "read-only, " : "writable, ") + (c.custom ? "custom" : "system");
        ImeForm f("Hola mundo");
        CustomCaret cc;
        cc.Attach(*f.ed);
        if (c.custom) f.ed->SetCustomCaretInterval(300);
        // Added to the options already set, so the defaults stay in force.
        if (c.hideOption) f.ed->SetEditorOptions(f.ed->EditorOptions() | dvoHideReadOnlyCaret);
        f.ed->SetReadOnly(c.readOnly);
        f.D().SetCaretAt(0, 3);
        const bool shown = c.custom ? f.ed->CustomCaretShown() && RedPixels(f.ed->ClientSnapshot()) > 0
                                    : f.ed->CaretExists() && f.ed->CaretShown();
        EXPECT_EQ(shown, c.shown) << what;
        if (c.custom) {
            // Two ticks bring the blink back to its starting phase: a visible caret goes off and
            // on again, while a hidden one must not be switched on by the timer.
            f.ed->TimerTick(TCustomDocViewEdit::kCustomCaretTimer);
            f.ed->TimerTick(TCustomDocViewEdit::kCustomCaretTimer);
            EXPECT_EQ(RedPixels(f.ed->ClientSnapshot()) > 0, c.shown) << what;
            EXPECT_FALSE(f.ed->CaretExists()) << what;
        }
        // Back to writable: the caret comes back.
        f.ed->SetReadOnly(false);
        // With the custom caret in use the system one stays away even in a writable editor, so
        // this check is for the system caret alone.
        if (!c.custom) {
            EXPECT_TRUE(f.ed->CaretExists()) << what;
        }
    }
}

}  // namespace
}  // namespace imetest
