// The editor control around its key map: hyperlinks active while Ctrl is
// held (and in a read-only editor, and for the writers when asked), the
// chain of in-place editors (operations in the innermost one, undo that
// closes an in-place editor with nothing to take back), the text style
// following the input language, the insertions and item changes as single
// steps, the handlers an editor hands on, scrolling and live spelling.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "BeepCounter.h"
#include "platform/rtl/Classes.h"
#include "platform/ui/Forms.h"
#include "platform/ui/UiTesting.h"
#include "richtext/edit/DVEdit.h"
#include "richtext/model/DVItemGraphic.h"
#include "richtext/model/DVUni.h"

namespace edctltest {
namespace {

using namespace richtext;
using namespace platform;
using testsupport::BeepCounter;

// Pumps the message queue three times, because handling one message can post another that a single
// pass might leave behind. Tests call this after changing the focus or sending a key whose effect
// arrives by a posted message.
void SettleEvents() {
    for (int i = 0; i < 3; ++i) Application().ProcessMessages();
}

// Paragraphs joined by '|', tabs as "<tab>", pictures as "<pic>".
std::string TextOf(TCustomDocViewEdit& e) {
    TDVEditDVData& d = e.EditData();
    std::string r;
    for (int i = 0; i < d.ItemListCount(); ++i) {
        // The check on i keeps a separator from leading the text; items that continue a paragraph
        // are joined without a mark. So "ab", then "c", a tab and "d" in a second paragraph read
        // "ab|c<tab>d".
        if (i > 0 && d.StartsParagraph(i)) r += '|';
        const int32_t s = d.GetItem(i)->StyleNo;
        // The tab has to be tested before the general negative case, or it would read as "<pic>".
        // Whatever else has a negative style number reads as a picture here, so this text cannot
        // tell other kinds of non-text items apart.
        if (s == dvsTab) r += "<tab>";
        else if (s < 0) r += "<pic>";
        else r += d.ItemTextAnsi(i);
    }
    return r;
}

// Text styles: 0 regular, 1 a hyperlink, 2 Unicode, 3 regular in the
// Cyrillic charset (204); all Arial 10, styles 0 and 1 in the ANSI
// charset. Paragraph style 0.
void MakeSheet(TDVStyle& style) {
    // The sheet is emptied first so that the four styles get the indexes 0 to 3, which the runs
    // and the expected results below use as fixed numbers.
    style.TextStyles().Clear();
    while (style.TextStyles().Count() < 4) style.TextStyles().Add();
    for (int i = 0; i < 4; ++i) {
        TFontInfo& f = style.TextStyles().Items(i);
        f.FontName = "Arial";
        f.Size = 10;
        // Styles 0 and 3 differ only in the charset among the fields set here, which makes each
        // the twin of the other for the input language test. Styles 1 and 2 share charset 0 with
        // style 0 but are set apart by Jump and Unicode.
        f.Charset = i == 3 ? 204 : 0;
        f.Unicode = i == 2;
        f.Jump = i == 1;
    }
    if (style.ParaStyles().Count() < 1) style.ParaStyles().Add();
}

// One text item: its text and style, and whether it starts a paragraph.
struct TextRun {
    std::string text;
    int style = 0;
    // Passed to AddStyledText as paragraph style 0 when true and as -1 when false; -1 makes the
    // run continue the paragraph before it.
    bool para = true;
};

// A focused editor on a shown form holding the runs given.
struct EditorForm {
    // Members are destroyed in reverse order, so the editor and the edit box go before the form
    // they were made on and before the style sheet the editor was given. Keep these two declared
    // first.
    TDVStyle style;
    TForm form;
    std::unique_ptr<TEdit> other;  // somewhere else for the focus
    std::unique_ptr<TDocViewEdit> ed;
    int changes = 0;
    // The ids OnJump reported, in the order of the clicks, so a test can check both how many jumps
    // fired and which link each one was.
    std::vector<int> jumps;

    // The order matters: the runs name styles by index, so the sheet is filled before any text is
    // added, and the text is in place before Format lays it out. CentreOf depends on that layout.
    // The focus change is then pumped through, so that it does not arrive in the middle of a test.
    explicit EditorForm(const std::vector<TextRun>& runs, int height = 300) {
        MakeSheet(style);
        form.SetBounds(0, 0, 400, height);
        other = std::make_unique<TEdit>(&form);
        other->SetBounds(0, 0, 100, 24);
        other->SetAlign(TAlign::alTop);
        ed = std::make_unique<TDocViewEdit>(&form);
        ed->SetAlign(TAlign::alClient);
        ed->SetStyle(&style);
        ed->OnChange = [this](TComponent*) { ++changes; };
        ed->OnJump = [this](TCustomDocView*, int id) { jumps.push_back(id); };
        for (const TextRun& r : runs) ed->AddStyledText(r.text, r.style, r.para ? 0 : -1);
        form.Show();
        ed->Format();
        ed->SetFocus();
        SettleEvents();
        // Offsets in a text item count from 1, so this is the place before the first character,
        // and length + 1 is the place after the last. A form made without runs has no item to put
        // the caret in.
        if (D().ItemListCount() > 0) D().SetCaretAt(0, 1);
    }
    ~EditorForm() { form.Hide(); }

    TDVEditDVData& D() { return ed->EditData(); }
    // The middle of the first draw item of an item, in client coordinates.
    TPoint CentreOf(int itemNo) {
        for (int k = 0; k < D().DrawLines.Count(); ++k) {
            const TDVDrawLineInfo* di = D().DrawLines.Items(k);
            // An item that wraps has a draw item on each line it touches; the search stops at the
            // first one.
            if (di->ItemNo != itemNo) continue;
            // Draw items are placed in document coordinates, so the scroll offsets are taken off
            // to get the point a mouse event needs. With Left 40, Width 30 and a horizontal offset
            // of 5, x is 40 + 15 - 5 = 50.
            return TPoint(di->Left + di->Width / 2 - ed->HPos(), di->Top + di->Height / 2 - D().GetVertScrollOffset());
        }
        // An item without a draw item gives a point outside the client area; a test can check for
        // X below 0 before it clicks there.
        return TPoint(-1, -1);
    }
    // Sends press and release at one point with the same shift state, so a Ctrl click needs ssCtrl
    // passed here even when an earlier key press has already started jump mode.
    void Click(TPoint p, TShiftState shift = 0) {
        SendToolkitMouse(*ed, TToolkitMouse::Press, TMouseButton::mbLeft, p.X, p.Y, shift);
        SendToolkitMouse(*ed, TToolkitMouse::Release, TMouseButton::mbLeft, p.X, p.Y, shift);
    }
};

// One paragraph of three items. The link is item 1, which is what CentreOf is given, while its
// jump id is 0, as the first and only hyperlink.
const std::vector<TextRun> kLinkDoc = {{"Go to ", 0}, {"the link", 1, false}, {" now", 0, false}};

// ---------------------------------------------------------------------------
// Ctrl-jump mode

TEST(EditorJumps, HyperlinksAnswerClicksOnlyWhileCtrlIsHeld) {
    EditorForm f(kLinkDoc);
    const TPoint link = f.CentreOf(1);
    ASSERT_GE(link.X, 0);
    // An editor starts with hyperlinks asleep.
    EXPECT_FALSE(f.D().InJumpMode());
    // Bit 0x0001 of the flags moves together with InJumpMode: it is clear here and set once Ctrl
    // is down.
    EXPECT_EQ(f.ed->Flags() & 0x0001, 0);
    f.Click(link);
    EXPECT_TRUE(f.jumps.empty());

    // Only the press is sent, so Ctrl counts as held through the checks and the click that follow,
    // until the separate release below.
    SendToolkitKeyPress(*f.ed, kToolkitKeyControl, "", ssCtrl);
    EXPECT_TRUE(f.D().InJumpMode());
    EXPECT_EQ(f.ed->Flags() & 0x0001, 0x0001);
    // The list of hyperlinks is filled when the mode starts and emptied when it ends; the document
    // has one link, hence one entry.
    EXPECT_EQ(f.D().Jumps.size(), 1u);
    f.Click(link, ssCtrl);
    EXPECT_EQ(f.jumps, std::vector<int>{0});

    SendToolkitKeyRelease(*f.ed, kToolkitKeyControl, "", 0);
    EXPECT_FALSE(f.D().InJumpMode());
    EXPECT_TRUE(f.D().Jumps.empty());
    f.Click(link);
    // Still the one jump from the Ctrl click: the click after the release added nothing.
    EXPECT_EQ(f.jumps.size(), 1u);
}

TEST(EditorJumps, ModeEndsWithoutTheRelease) {
    struct Case {
        const char* what;
        std::function<void(EditorForm&)> act;
    };
    // In both cases Ctrl goes down and no release is sent, so the mode can only end through the
    // action itself.
    const std::vector<Case> cases = {
        {"the focus goes elsewhere", [](EditorForm& f) {
             f.other->SetFocus();
             // The loss of focus reaches the editor as a queued event, so it is pumped through
             // before the mode is checked.
             SettleEvents();
         }},
        {"the document changes", [](EditorForm& f) { EXPECT_TRUE(f.ed->InsertText("x")); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EditorForm f(kLinkDoc);
        SendToolkitKeyPress(*f.ed, kToolkitKeyControl, "", ssCtrl);
        ASSERT_TRUE(f.D().InJumpMode());
        c.act(f);
        EXPECT_FALSE(f.D().InJumpMode());
        EXPECT_TRUE(f.D().Jumps.empty());
    }
}

TEST(EditorJumps, CtrlDoesNothingWithoutTheOption) {
    EditorForm f(kLinkDoc);
    // A fresh editor has this option set, as the tests above rely on without setting it. Only this
    // bit is masked out, so the other options stay as they were.
    f.ed->SetEditorOptions(f.ed->EditorOptions() & ~dvoCtrlJumps);
    SendToolkitKeyPress(*f.ed, kToolkitKeyControl, "", ssCtrl);
    EXPECT_FALSE(f.D().InJumpMode());
    f.Click(f.CentreOf(1), ssCtrl);
    EXPECT_TRUE(f.jumps.empty());
    SendToolkitKeyRelease(*f.ed, kToolkitKeyControl, "", 0);
}

TEST(EditorJumps, ReadOnlyEditorKeepsHyperlinksActive) {
    EditorForm f(kLinkDoc);
    f.ed->SetReadOnly(true);
    // No key is involved: SetReadOnly starts the mode by itself, and a plain click then jumps.
    EXPECT_TRUE(f.D().InJumpMode());
    f.Click(f.CentreOf(1));
    EXPECT_EQ(f.jumps.size(), 1u);
    // Ctrl up does not end it; leaving read-only does.
    SendToolkitKey(*f.ed, kToolkitKeyControl, "", ssCtrl);
    EXPECT_TRUE(f.D().InJumpMode());
    f.ed->SetReadOnly(false);
    EXPECT_FALSE(f.D().InJumpMode());
    f.Click(f.CentreOf(1));
    // The count stays at 1, so the last click, made after read-only was switched off, did not
    // jump.
    EXPECT_EQ(f.jumps.size(), 1u);
}

TEST(EditorJumps, WritersNumberHyperlinksInJumpModeWhenAsked) {
    // Two links; the numbers the RTF writer hands out, and whether the
    // editor was in jump mode then.
    for (const bool asked : {false, true}) {
        SCOPED_TRACE(asked ? "0x0080 set" : "0x0080 clear");
        EditorForm f({{"a ", 0}, {"one", 1, false}, {" b ", 0, false}, {"two", 1, false}});
        // Numbering starts at 10, so the two links must be reported as 10 and 11; numbers starting
        // at 0 would show that the setting was ignored.
        f.ed->SetFirstJumpNo(10);
        if (asked) f.ed->SetFlags(static_cast<uint16_t>(f.ed->Flags() | 0x0080));
        std::vector<std::pair<int, bool>> seen;
        // The mode is read inside the callback because it is only on while the writer runs;
        // afterwards it is off in either case, as the last two checks show.
        f.ed->OnWriteHyperlink = [&](TCustomDocView*, int jumpNo, TCustomDVData*, int, TDVSaveFormat, std::string&,
                                     std::string&) { seen.emplace_back(jumpNo, f.D().InJumpMode()); };
        TMemoryStream out;
        ASSERT_TRUE(f.ed->WriteRTF(out, false));
        if (asked) {
            EXPECT_EQ(seen, (std::vector<std::pair<int, bool>>{{10, true}, {11, true}}));
        } else {
            // Without the flag only the mode is checked, not the numbers or how many calls came;
            // the loop also passes when the handler was not called at all.
            for (const auto& s : seen) EXPECT_FALSE(s.second);
        }
        EXPECT_FALSE(f.D().InJumpMode());
        EXPECT_TRUE(f.D().Jumps.empty());
    }
}

// ---------------------------------------------------------------------------
// A chain of in-place editors

// A host editor holding a plain editor as its in-place editor.
struct ChainForm : EditorForm {
    // Not owned here: OpenChild hands the editor to the host. Once the host has closed it this
    // pointer must not be followed, which is why the undo test reads its text only in the branch
    // where it is still open.
    TDocViewEdit* child = nullptr;
    int childChanges = 0;

    explicit ChainForm(const std::string& hostText) : EditorForm({{hostText, 0}}) {}
    // Opens the in-place editor over "cell" (focused, caret at its end).
    void OpenChild(const std::string& text) {
        auto c = std::make_unique<TDocViewEdit>(ed.get());
        child = c.get();
        child->SetBounds(20, 40, 200, 60);
        child->SetStyle(&style);
        child->AddStyledText(text, 0, 0);
        child->OnChange = [this](TComponent*) { ++childChanges; };
        // Ownership passes to the host with release(). Formatting, focus and the caret come after
        // this, when the editor is already in place in its host.
        ed->SetInplaceEditor(c.release(), nullptr);
        child->Format();
        child->SetFocus();
        SettleEvents();
        // One past the last character, counted in bytes, so the text given must have one byte for
        // each character, as "cell" has.
        child->EditData().SetCaretAt(0, static_cast<int>(text.size()) + 1);
    }
};

TEST(EditorChain, OperationsActInTheInnermostEditor) {
    struct Case {
        const char* what;
        std::function<bool(TCustomDocViewEdit&)> op;
        const char* childText;
    };
    // Each operation is called on the host, with the caret in the in-place editor; the expected
    // text is that of the in-place editor.
    const std::vector<Case> cases = {
        {"InsertText", [](TCustomDocViewEdit& e) { return e.InsertText("xy"); }, "cellxy"},
        {"InsertTextW", [](TCustomDocViewEdit& e) { return e.InsertTextW(u"\u00f1"); }, "cell\xf1"},
        {"InsertTab", [](TCustomDocViewEdit& e) { return e.InsertTab(); }, "cell<tab>"},
        {"InsertStringTag", [](TCustomDocViewEdit& e) { return e.InsertStringTag("z", TDVTag()); }, "cellz"},
        {"DeleteSelection",
         [](TCustomDocViewEdit& e) {
             // The selection is made in the in-place editor, but the deletion is asked of the
             // host, which has nothing selected by this test. An empty result therefore shows that
             // the host passed the call on.
             e.InplaceEditor()->SelectAll();
             return e.DeleteSelection();
         },
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ChainForm f("host");
        f.OpenChild("cell");
        ASSERT_EQ(f.ed->InplaceEditor(), f.child);
        ASSERT_EQ(f.child->TopLevelEditor(), f.ed.get());
        EXPECT_TRUE(c.op(*f.ed));
        // The InsertTextW case reads back as the single byte F1, because TextOf takes the ANSI
        // form of the item's text.
        EXPECT_EQ(TextOf(*f.child), c.childText);
        EXPECT_EQ(TextOf(*f.ed), "host");
        EXPECT_EQ(f.changes, 0);
        // The step is recorded where the text changed: one in the in-place editor and none in the
        // host, whose change event stays silent too.
        EXPECT_EQ(f.child->EditData().UndoList().Count(), 1);
        EXPECT_EQ(f.ed->EditData().UndoList().Count(), 0);
    }
}

TEST(EditorChain, StylesAndCaretQuestionsGoToTheInnermostEditor) {
    ChainForm f("host");
    f.OpenChild("cell");
    f.child->EditData().SelectAll();
    // Asked of the host while the selection is in the in-place editor. The two checks that follow
    // tell the editors apart: item 0 becomes style 3 in one and stays 0 in the other.
    EXPECT_TRUE(f.ed->ApplyTextStyle(3));
    EXPECT_EQ(f.child->GetItemStyle(0), 3);
    EXPECT_EQ(f.ed->GetItemStyle(0), 0);
    f.ed->SetCurTextStyleNo(2);
    EXPECT_EQ(f.child->EditData().CurTextStyleNo, 2);
    EXPECT_EQ(f.ed->CurTextStyleNo(), 2);
    EXPECT_EQ(f.ed->GetCurrentItem(), f.child->GetItem(0));
    EXPECT_TRUE(f.ed->CanUndo());  // the child's step
    // Also passed down: it empties the in-place editor's list, after which the host has nothing to
    // undo either.
    f.ed->ClearUndo();
    EXPECT_FALSE(f.ed->CanUndo());
    EXPECT_EQ(f.child->EditData().UndoList().Count(), 0);
}

TEST(EditorChain, UndoInAnInPlaceEditorWithNothingToTakeBack) {
    struct Case {
        const char* what;
        bool childStep;    // the in-place editor has a step of its own
        bool hostStep;     // the host has one
        bool redo;         // Ctrl+Y after undoing instead of Ctrl+Z
        bool closes;       // the in-place editor is closed by the posted message
        const char* host;  // the host's text afterwards
        const char* cell;  // the in-place editor's text (when open)
        int beeps;
    };
    // The rows follow the order in which undo looks for a step: first the in-place editor, then
    // the host after closing it, and a beep when neither has one. In that last case the in-place
    // editor stays open.
    const std::vector<Case> cases = {
        {"its own step first", true, true, false, false, "host!", "cell", 0},
        {"nothing of its own: closed, then the host undoes", false, true, false, true, "host", "", 0},
        {"nothing of its own: closed, then the host redoes", false, true, true, true, "host!", "", 0},
        {"nothing anywhere: a beep", false, false, false, false, "host", "cell", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ChainForm f("host");
        f.D().SetCaretAt(0, 5);
        if (c.hostStep) {
            ASSERT_TRUE(f.ed->InsertText("!"));
        }
        // Taking the host's step back before the in-place editor opens leaves it something to
        // redo. The host then reads "host", and Ctrl+Y has to bring back "host!".
        if (c.redo) f.ed->Undo();
        f.OpenChild("cell");
        if (c.childStep) {
            ASSERT_TRUE(f.child->InsertText("+"));
        }
        // Made after the setup, so only beeps caused by the key are counted.
        BeepCounter beeps;
        const int key = c.redo ? 'Y' : 'Z';
        // The text sent along is the control character of the letter: Z gives 26 and Y gives 25,
        // as a keyboard would with Ctrl held.
        SendToolkitKey(*f.child, key, std::string(1, static_cast<char>(key - 'A' + 1)), ssCtrl);
        // The host waits for the in-place editor to be closed first.
        EXPECT_EQ(f.ed->GetChildEditor(), f.child);
        // The posted message arrives here. In the closing cases this is where the in-place editor
        // goes and the host's own undo or redo takes place; up to this point it is open in every
        // row.
        SettleEvents();
        if (c.closes) {
            EXPECT_EQ(f.ed->GetChildEditor(), nullptr);
        } else {
            ASSERT_EQ(f.ed->GetChildEditor(), f.child);
            EXPECT_EQ(TextOf(*f.child), c.cell);
        }
        EXPECT_EQ(TextOf(*f.ed), c.host);
        EXPECT_EQ(beeps.beeps, c.beeps);
    }
}

// ---------------------------------------------------------------------------
// The input language

TEST(EditorControl, InputLanguagePicksTheTextStyleOfItsCharset) {
    struct Case {
        const char* what;
        bool option;
        int32_t start;       // the current text style
        const char* locale;
        int32_t expected;    // the current text style afterwards
        int styles;          // text styles afterwards
        int added;           // styles announced
    };
    // Going from Cyrillic to Spanish must end at style 0, not at style 1: both have charset 0, but
    // style 1 is a hyperlink and style 3 is not. Greek has no match in the sheet, so a style is
    // added at index 4.
    const std::vector<Case> cases = {
        {"Russian: the Cyrillic twin", true, 0, "ru_RU", 3, 4, 0},
        {"Spanish from Cyrillic: back to ANSI", true, 3, "es_ES", 0, 4, 0},
        {"Greek: a twin appended", true, 0, "el_GR", 4, 5, 1},
        {"the charset it has already", true, 0, "en_US", 0, 4, 0},
        {"a Unicode style stays", true, 2, "ru_RU", 2, 4, 0},
        {"without the option", false, 0, "ru_RU", 0, 4, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EditorForm f({{"abc", 0}});
        // The option is only ever switched on here; the row without it relies on a fresh editor
        // having it off.
        if (c.option) f.ed->SetEditorOptions(f.ed->EditorOptions() | dvoAutoSwitchLang);
        // Set before the handlers are attached, so the events counted below come from the language
        // change alone.
        f.D().CurTextStyleNo = c.start;
        int events = 0, added = 0;
        f.ed->OnCurTextStyleChanged = [&](TComponent*) { ++events; };
        f.ed->OnAddStyle = [&](TCustomDocView*, TCustomDVInfo*) { ++added; };
        SendInputLanguageChange(*f.ed, c.locale);
        EXPECT_EQ(f.ed->CurTextStyleNo(), c.expected);
        // One event when the current style moved and none when it stayed, so a language that fits
        // already, or a Unicode style, must not announce anything.
        EXPECT_EQ(events, c.expected != c.start ? 1 : 0);
        EXPECT_EQ(f.style.TextStyles().Count(), c.styles);
        EXPECT_EQ(added, c.added);
        // MakeSheet leaves four styles, so a fifth is the one the editor added. It keeps the font
        // name of the style it was made from, takes the Greek charset, 161, and is not marked as a
        // standard style.
        if (c.styles > 4) {
            const TFontInfo& twin = f.style.TextStyles().Items(4);
            EXPECT_EQ(twin.Charset, 161);
            EXPECT_FALSE(twin.Standard());
            EXPECT_FALSE(twin.Unicode);
            EXPECT_EQ(twin.FontName, "Arial");
        }
    }
}

TEST(EditorControl, LanguageIdentifiersOfLocales) {
    const std::vector<std::pair<const char*, uint16_t>> cases = {
        {"ru_RU", 0x0419}, {"es_ES", 0x0C0A}, {"es_MX", 0x080A}, {"zh_CN", 0x0804}, {"zh_TW", 0x0404},
        {"el_GR", 0x0408}, {"ja_JP", 0x0411}, {"C", 0},
    };
    // The low ten bits of an identifier are the primary language and the bits above them the
    // sublanguage: es_ES and es_MX share 0x0A and differ only above it. The locale "C" names no
    // language and gives 0.
    for (const auto& [name, id] : cases) EXPECT_EQ(TWinControl::LanguageIdOfLocale(name), id) << name;
    // The charsets of those languages, read back from the charsets' own.
    EXPECT_EQ(LanguageToCharset(0x0419), 204);
    EXPECT_EQ(LanguageToCharset(0x0819), 204);  // the same primary language
    // Chinese needs the sublanguage as well: 0x0404 and 0x0804 share the primary language 0x04 but
    // use the charsets 136 and 134.
    EXPECT_EQ(LanguageToCharset(0x0404), 136);
    EXPECT_EQ(LanguageToCharset(0x0804), 134);
    EXPECT_EQ(LanguageToCharset(0x0C0A), 0);
    // Primary language 0 stands for no particular language and falls back to charset 0.
    EXPECT_EQ(LanguageToCharset(0x0400), 0);
}

// ---------------------------------------------------------------------------
// Operations as steps

TEST(EditorOperations, EachIsOneStepThatUndoTakesBack) {
    struct Case {
        const char* what;
        std::function<bool(EditorForm&)> op;
        const char* text;
    };
    // Unless a row has no text, the document is "ab|cd" with the caret between "c" and "d", so an
    // insertion splits item 1 and undo has to join it again.
    const std::vector<Case> cases = {
        {"InsertStringTag: tabs become spaces, the tag goes along",
         [](EditorForm& f) {
             // With two spaces to a tab, "x", tab, "y" goes in as "x  y" and the paragraph reads
             // "cx  yd".
             f.style.SpacesInTab = 2;
             const bool ok = f.ed->InsertStringTag("x\ty", TDVTag::FromInt(42));
             EXPECT_EQ(f.D().GetItem(2)->Tag, TDVTag::FromInt(42));  // between "c" and "d"
             return ok;
         },
         "ab|cx  yd"},
        {"InsertTab", [](EditorForm& f) { return f.ed->InsertTab(); }, "ab|c<tab>d"},
        {"InsertGraphic",
         [](EditorForm& f) { return f.ed->InsertGraphic(std::make_unique<TBitmap>(20, 10), "pic"); }, "ab|c<pic>d"},
        {"InsertRTFFromStream",
         [](EditorForm& f) {
             const std::string rtf = "{\\rtf1\\ansi hola}";
             TMemoryStream in(std::vector<uint8_t>(rtf.begin(), rtf.end()));
             return f.ed->InsertRTFFromStream(in);
         },
         "ab|cholad"},
        {"SetItemExtraIntProperty",
         [](EditorForm& f) {
             // The caret is moved away from the picture; the property is set by the item number
             // given, 0, and not by where the caret is.
             f.D().SetCaretAt(1, 1);
             const bool ok = f.ed->SetItemExtraIntProperty(0, 3, 7, true);  // spacing of a picture
             int32_t v = 0;
             EXPECT_TRUE(f.D().GetItem(0)->ReadIntAttribute(3, v));
             EXPECT_EQ(v, 7);
             return ok;
         },
         nullptr},
        {"RemoveCurrentPageBreak",
         [](EditorForm& f) {
             const bool ok = f.ed->RemoveCurrentPageBreak();
             EXPECT_FALSE(f.D().GetItem(1)->GetPageBreakBefore());
             return ok;
         },
         "ab|cd"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EditorForm f({{"ab", 0}, {"cd", 0}});
        if (c.text == nullptr) {
            // A picture first, for its property.
            f.D().SetCaretAt(0, 1);
            ASSERT_TRUE(f.ed->InsertGraphic(std::make_unique<TBitmap>(20, 10)));
            // Drops the step that inserted the picture, so the count of one below belongs to the
            // operation under test.
            f.ed->ClearUndo();
        }
        // Set on the item directly and not through an editing operation, so it adds no step of its
        // own. Besides giving RemoveCurrentPageBreak something to remove, it lets each row check
        // that undo leaves item 1 with its page break.
        f.D().GetItem(1)->SetPageBreakBefore(true);
        f.D().SetCaretAt(1, 2);
        const std::string before = TextOf(*f.ed);
        // Inserting the picture may already have raised a change event, so the count starts afresh
        // just before the operation.
        f.changes = 0;
        EXPECT_TRUE(c.op(f));
        if (c.text != nullptr) {
            EXPECT_EQ(TextOf(*f.ed), c.text);
        }
        EXPECT_EQ(f.D().UndoList().Count(), 1);
        EXPECT_EQ(f.changes, 1);
        f.ed->Undo();
        // For the property row this comparison says little, since TextOf does not show properties;
        // there the step count and the change count carry the test.
        EXPECT_EQ(TextOf(*f.ed), before);
        EXPECT_TRUE(f.D().GetItem(1)->GetPageBreakBefore());
    }
}

TEST(EditorOperations, RefusedWhenReadOnlyWithABeep) {
    const std::vector<std::pair<const char*, std::function<bool(TCustomDocViewEdit&)>>> ops = {
        {"InsertStringTag", [](TCustomDocViewEdit& e) { return e.InsertStringTag("x", TDVTag()); }},
        {"InsertTab", [](TCustomDocViewEdit& e) { return e.InsertTab(); }},
        {"InsertGraphic", [](TCustomDocViewEdit& e) { return e.InsertGraphic(std::make_unique<TBitmap>(4, 4)); }},
        {"RemoveCurrentPageBreak", [](TCustomDocViewEdit& e) { return e.RemoveCurrentPageBreak(); }},
        {"InsertDVFFromFile of a missing file",
         [](TCustomDocViewEdit& e) { return e.InsertDVFFromFile("/nonexistent/no.dvf"); }},
    };
    for (const auto& [what, op] : ops) {
        SCOPED_TRACE(what);
        EditorForm f({{"ab", 0}, {"cd", 0}});
        // The break is set, and the caret placed in its paragraph, before the editor becomes
        // read-only. RemoveCurrentPageBreak thus has something it could remove, and its refusal
        // comes from the read-only state.
        f.D().GetItem(1)->SetPageBreakBefore(true);
        f.D().SetCaretAt(1, 2);
        f.ed->SetReadOnly(true);
        BeepCounter beeps;
        EXPECT_FALSE(op(*f.ed));
        // One beep a call, for the file that does not exist too: the refusal is not followed by a
        // second beep about the file.
        EXPECT_EQ(beeps.beeps, 1);
        EXPECT_EQ(TextOf(*f.ed), "ab|cd");
        EXPECT_TRUE(f.D().GetItem(1)->GetPageBreakBefore());
        EXPECT_EQ(f.D().UndoList().Count(), 0);
        EXPECT_EQ(f.changes, 0);
    }
}

// ---------------------------------------------------------------------------
// The control

TEST(EditorControl, TabNavigationRaisesThroughTheView) {
    EditorForm f({{"ab", 0}});
    // The calls go through the base type, so the refusal has to hold for code that only knows the
    // view and not the editor.
    TCustomDocView& view = *f.ed;
    EXPECT_THROW(view.SetTabNavigation(TDVTabNavigationType::dvtnTab), EDocViewError);
    EXPECT_THROW(view.SetTabNavigation(TDVTabNavigationType::dvtnCtrlTab), EDocViewError);
    EXPECT_NO_THROW(view.SetTabNavigation(TDVTabNavigationType::dvtnNone));
    EXPECT_EQ(f.ed->TabNavigation(), TDVTabNavigationType::dvtnNone);
}

TEST(EditorControl, AssignPropertiesCopiesTheEditorsHandlers) {
    EditorForm f({{"ab", 0}});
    std::vector<std::string> heard;
    TDocViewEdit& source = *f.ed;
    source.OnChanging = [&](TCustomDocViewEdit*, bool&) { heard.push_back("changing"); };
    source.OnCaretGetOut = [&](TCustomDocViewEdit*, TDVGetOutDirection) { heard.push_back("out"); };
    source.OnItemResize = [&](TCustomDocViewEdit*, TCustomDVData*, int, int, int) { heard.push_back("resize"); };
    source.OnMeasureCustomCaret = [&](TCustomDocViewEdit*, TRect&) { heard.push_back("measure"); };
    source.OnSelect = [&](TComponent*) { heard.push_back("select"); };

    // Declared after the form and the handlers' targets, so it is destroyed before them.
    TDocViewEdit copy(&f.form);
    copy.AssignProperties(source);
    bool can = true;
    TRect r;
    // The handlers are called directly, with no editing behind them, so the names land in the list
    // in exactly this order.
    copy.OnChanging(&copy, can);
    copy.OnCaretGetOut(&copy, TDVGetOutDirection::dvdTop);
    copy.OnItemResize(&copy, nullptr, 0, -1, -1);
    copy.OnMeasureCustomCaret(&copy, r);
    copy.OnSelect(&copy);
    // OnChange is only checked for being set; calling it would count a change on the form the
    // handler was written for.
    ASSERT_TRUE(copy.OnChange);
    EXPECT_EQ(heard, (std::vector<std::string>{"changing", "out", "resize", "measure", "select"}));

    // From a plain view only the view's handlers come.
    TDocView plain(&f.form);
    plain.OnSelect = [&](TComponent*) { heard.push_back("plain"); };
    TDocViewEdit fromView(&f.form);
    // Given before the assignment, which must leave it alone: a plain view has no OnChange to hand
    // over, while its OnSelect is taken.
    fromView.OnChange = [&](TComponent*) { heard.push_back("own"); };
    fromView.AssignProperties(plain);
    fromView.OnSelect(&fromView);
    fromView.OnChange(&fromView);
    EXPECT_EQ(heard.back(), "own");
    EXPECT_EQ(heard[heard.size() - 2], "plain");
}

TEST(EditorControl, AltBackspaceCharacterIsTakenWhileUndoIsKept) {
    EditorForm f({{"ab", 0}});
    {
        // The inner scope ends this counter before the second one is made, so the two do not count
        // at the same time.
        BeepCounter beeps;
        EXPECT_EQ(f.ed->Perform(WM_SYSCHAR, 8, 0), 0);
        EXPECT_EQ(beeps.beeps, 0);
    }
    // With a limit of 0 no undo is kept, so the editor no longer takes the character and the
    // default handling beeps.
    f.ed->SetUndoLimit(0);
    BeepCounter beeps;
    f.ed->Perform(WM_SYSCHAR, 8, 0);
    EXPECT_EQ(beeps.beeps, 1);  // as an Alt character no menu takes
}

TEST(EditorControl, ScrollingPutsTheCaretBackWithTheText) {
    std::vector<TextRun> paras;
    // Sixty lines are far more than a form 200 high can show, so there is room to scroll down by a
    // line.
    for (int i = 0; i < 60; ++i) paras.push_back({"line " + std::to_string(i)});
    EditorForm f(paras, 200);
    f.D().SetCaretAt(5, 2);
    const TRect before = f.ed->CaretBounds();
    ASSERT_FALSE(before.IsEmpty());
    int scrolled = 0;
    f.ed->OnVScrolled = [&](TComponent*) { ++scrolled; };
    const int v0 = f.D().GetVertScrollOffset();
    f.ed->VScroll(TScrollCode::scLineDown, 0);
    // Measured, not assumed, because the size of a line step is up to the control. The caret's top
    // must then move up by just this amount, with its left edge unchanged.
    const int dy = f.D().GetVertScrollOffset() - v0;
    ASSERT_GT(dy, 0);
    EXPECT_EQ(scrolled, 1);
    const TRect after = f.ed->CaretBounds();
    EXPECT_EQ(after.Top, before.Top - dy);
    EXPECT_EQ(after.Left, before.Left);
    // The caret keeps its place in the text.
    EXPECT_EQ(f.D().CaretItemNo(), 5);
}

TEST(EditorControl, LiveSpellingStartsWithAChangeOnlyWhenAsked) {
    EditorForm f({{"ab", 0}});
    // Serves only to compare the defaults: a view waits for a manual start, while an editor starts
    // spelling on a change.
    TDocView plain(&f.form);
    EXPECT_EQ(plain.LiveSpellingMode(), TDVLiveSpellingMode::dvlspManualStart);
    EXPECT_EQ(f.ed->LiveSpellingMode(), TDVLiveSpellingMode::dvlspOnChange);
    for (const auto mode : {TDVLiveSpellingMode::dvlspOnChange, TDVLiveSpellingMode::dvlspManualStart}) {
        const bool onChange = mode == TDVLiveSpellingMode::dvlspOnChange;
        SCOPED_TRACE(onChange ? "on change" : "manual start");
        EditorForm g({{"ab", 0}});
        g.ed->SetLiveSpellingMode(mode);
        g.ed->OnSpellingCheck = [](TCustomDocView*, const std::string&, int, bool& misspelled) { misspelled = false; };
        // Setting the mode and the handler must not start the thread; only the insertion that
        // follows may, and only in the on-change mode.
        ASSERT_EQ(g.ed->LiveSpellingThread(), nullptr);
        ASSERT_TRUE(g.ed->InsertText("c"));
        EXPECT_EQ(g.ed->LiveSpellingThread() != nullptr, onChange);
        // Ends the checking while the editor and its handler still exist. It is called in the
        // manual mode too, where no thread was started.
        g.ed->FinishLiveSpelling();
    }
}

}  // namespace
}  // namespace edctltest
