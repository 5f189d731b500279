// The editor's key map on a focused editor of a shown form, keys sent as
// the toolkit delivers them: typing, deleting, breaks, tabs, movement by
// character, word, line, page and document, extending with Shift, undo and
// redo shortcuts; refusals that beep and change nothing; the change events
// and the redo list.
#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <string>
#include <vector>

#include "EditorOnForm.h"
#include "BeepCounter.h"
#include "Sanitized.h"
#include "ScopeGuards.h"
#include "EditDocs.h"
#include "platform/ui/Forms.h"
#include "platform/ui/UiTesting.h"
#include "richtext/edit/DVEdit.h"

namespace {

using namespace richtext;
using namespace platform;
using testsupport::BeepCounter;

using editortest::SettleEvents;

// One key as the toolkit sends it: its number, its text, the modifiers.
struct TKey {
    int key;
    std::string text;
    TShiftState shift = 0;
};

TKey Ch(char c) { return {std::toupper(static_cast<unsigned char>(c)), std::string(1, c), 0}; }
TKey Ctrl(char c) { return {c, std::string(1, static_cast<char>(c - 'A' + 1)), ssCtrl}; }

// An editor on a form whose sheet's text styles 0 and 1 are Arial 10, 8-bit
// and Unicode; paragraph style 0. Paragraphs are given as "abc|def"; a soft line break
// in a text reads "/".
struct EditorForm {
    TDVStyle style;
    TForm form;
    std::unique_ptr<TDocViewEdit> ed;
    int changes = 0;
    std::vector<TDVGetOutDirection> outs;

    explicit EditorForm(const std::string& paras = "", int width = 400, int height = 300) {
        while (style.TextStyles().Count() < 2) style.TextStyles().Add();
        for (int i = 0; i < 2; ++i) {
            TFontInfo& f = style.TextStyles().Items(i);
            f.FontName = "Arial";
            f.Size = 10;
            f.Unicode = i == 1;
        }
        if (style.ParaStyles().Count() < 1) style.ParaStyles().Add();
        form.SetBounds(0, 0, width, height);
        ed = std::make_unique<TDocViewEdit>(&form);
        ed->SetAlign(TAlign::alClient);
        ed->SetStyle(&style);
        ed->OnChange = [this](TComponent*) { ++changes; };
        ed->OnCaretGetOut = [this](TCustomDocViewEdit*, TDVGetOutDirection d) { outs.push_back(d); };
        size_t start = 0;
        if (!paras.empty()) {
            for (;;) {
                const size_t bar = paras.find('|', start);
                AddPara(paras.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
                if (bar == std::string::npos) break;
                start = bar + 1;
            }
        }
        ed->Format();
        form.Show();
        ed->SetFocus();
        SettleEvents();
        if (D().ItemListCount() > 0) D().SetCaretAt(0, 1);
    }
    ~EditorForm() { form.Hide(); }

    TDVEditDVData& D() { return ed->EditData(); }
    void AddPara(const std::string& text) {
        auto item = std::make_unique<TDVTextItemInfo>(&D());
        item->StyleNo = 0;
        item->ParaNo = 0;
        D().InsertItemAt(D().ItemListCount(), text, std::move(item));
    }
    void Key(const TKey& k) { SendToolkitKey(*ed, k.key, k.text, k.shift); }
    void Type(const std::string& s) {
        for (char c : s) Key(Ch(c));
    }
    // The anchor at (si, so), the caret at (ei, eo).
    void Select(int si, int so, int ei, int eo) {
        D().SetCaretAt(ei, eo);
        int dn = -1, o = 0;
        D().ItemToDrawItem(si, so, dn, o);
        D().FirstDrawItemNo = dn;
        D().FirstDrawItemOffs = o;
    }
    std::string Text() {
        std::string r;
        for (int i = 0; i < D().ItemListCount(); ++i) {
            if (i > 0 && D().StartsParagraph(i)) r += '|';
            else if (i > 0 && D().StartsNewLine(i)) r += '/';
            if (D().GetItem(i)->StyleNo == dvsTab) r += "<tab>";
            else r += D().ItemTextAnsi(i);
        }
        return r;
    }
    std::string Caret() {
        return std::to_string(D().CaretItemNo()) + ":" + std::to_string(D().CaretOffsInItem());
    }
    // "" without a selection, else "start-end" in item positions.
    std::string Sel() {
        if (!D().HasSelection()) return "";
        int a = 0, ao = 0, b = 0, bo = 0;
        D().GetSelBounds(a, ao, b, bo, true);
        return std::to_string(a) + ":" + std::to_string(ao) + "-" + std::to_string(b) + ":" + std::to_string(bo);
    }
};

const TKey kLeft{kToolkitKeyLeft, ""}, kRight{kToolkitKeyRight, ""}, kUp{kToolkitKeyUp, ""},
    kDown{kToolkitKeyDown, ""}, kHome{kToolkitKeyHome, ""}, kEnd{kToolkitKeyEnd, ""},
    kBack{kToolkitKeyBackspace, "\b"}, kDel{kToolkitKeyDelete, ""}, kEnter{kToolkitKeyReturn, "\r"},
    kTab{kToolkitKeyTab, "\t"}, kEsc{kToolkitKeyEscape, "\x1b"};

TKey With(TKey k, TShiftState s) {
    k.shift |= s;
    return k;
}

using D = TDVGetOutDirection;

struct KeyCase {
    const char* what;
    const char* doc;
    int ci, co;          // the caret
    int si = -1, so = 0;  // the selection's anchor, when one
    std::vector<TKey> keys;
    const char* text;
    const char* caret;
    const char* sel = "";
    std::vector<D> outs = {};
    int undoSteps = -1;  // -1: not checked
    bool rtl = false, paraMode = false, rejectDigits = false;
};

TEST(EditorKeys, KeyMap) {
    const TKey kF5{kToolkitKeyF1 + 4, ""}, kDead{kToolkitKeyDeadAcute, ""};
    const std::vector<KeyCase> cases = {
        {"typing", "", 0, 1, -1, 0, {Ch('h'), Ch('i')}, "hi", "0:3", "", {}, 1},
        {"x over a selection is one step", "abcdef", 0, 5, 0, 2, {Ch('x')}, "axef", "0:3", "", {}, 1},
        {"a digit OnKeyPress rejects keeps the selection", "abcdef", 0, 5, 0, 2, {Ch('5')}, "abcdef", "0:5",
         "0:2-0:5", {}, 0, false, false, true},
        {"a letter passes the same handler", "abcdef", 0, 5, 0, 2, {Ch('q')}, "aqef", "0:3", "", {}, 1, false, false,
         true},
        {"F5 keeps the selection", "abcdef", 0, 5, 0, 2, {kF5}, "abcdef", "0:5", "0:2-0:5", {}, 0},
        {"a dead key keeps the selection", "abcdef", 0, 5, 0, 2, {kDead}, "abcdef", "0:5", "0:2-0:5", {}, 0},
        {"Escape keeps the selection", "abcdef", 0, 5, 0, 2, {kEsc}, "abcdef", "0:5", "0:2-0:5", {}, 0},
        {"Backspace", "abc", 0, 4, -1, 0, {kBack}, "ab", "0:3", "", {}, 1},
        {"Ctrl+Backspace takes the word", "abc def", 0, 8, -1, 0, {With(kBack, ssCtrl)}, "abc ", "0:5"},
        {"Backspace over a selection", "abcdef", 0, 5, 0, 2, {kBack}, "aef", "0:2", "", {}, 1},
        {"Delete", "abc", 0, 1, -1, 0, {kDel}, "bc", "0:1", "", {}, 1},
        {"Delete at the paragraph's end joins", "ab|cd", 0, 3, -1, 0, {kDel}, "abcd", "0:3"},
        {"Enter splits", "abcd", 0, 3, -1, 0, {kEnter}, "ab|cd", "1:1", "", {}, 1},
        {"Shift+Enter breaks the line", "abcd", 0, 3, -1, 0, {With(kEnter, ssShift)}, "ab/cd", "1:1"},
        {"Tab types a tab", "ab", 0, 2, -1, 0, {kTab}, "a<tab>b", "1:1"},
        {"Ctrl+Tab types a tab", "ab", 0, 2, -1, 0, {{kToolkitKeyTab, "", ssCtrl}}, "a<tab>b", "1:1"},
        {"Ctrl+Tab that brings its text types one tab", "ab", 0, 2, -1, 0, {{kToolkitKeyTab, "\t", ssCtrl}},
         "a<tab>b", "1:1"},
        {"Right", "abc", 0, 2, -1, 0, {kRight}, "abc", "0:3"},
        {"Right at the end gets out", "abc", 0, 4, -1, 0, {kRight}, "abc", "0:4", "", {D::dvdRight}},
        {"Left at the start gets out", "abc", 0, 1, -1, 0, {kLeft}, "abc", "0:1", "", {D::dvdLeft}},
        {"Right crosses a paragraph end", "ab|cd", 0, 3, -1, 0, {kRight}, "ab|cd", "1:1"},
        {"Left crosses a paragraph start", "ab|cd", 1, 1, -1, 0, {kLeft}, "ab|cd", "0:3"},
        {"right-to-left swaps Left and Right", "abc", 0, 2, -1, 0, {kLeft}, "abc", "0:3", "", {}, -1, true},
        {"Ctrl+Right goes to the next word", "abc def", 0, 1, -1, 0, {With(kRight, ssCtrl)}, "abc def", "0:5"},
        {"Ctrl+Left goes to the word's start", "abc def", 0, 8, -1, 0, {With(kLeft, ssCtrl)}, "abc def", "0:5"},
        {"Shift+Right extends", "abcdef", 0, 2, -1, 0, {With(kRight, ssShift), With(kRight, ssShift)}, "abcdef",
         "0:4", "0:2-0:4"},
        {"Shift+Left shrinks what Shift+Right made", "abcdef", 0, 2, -1, 0,
         {With(kRight, ssShift), With(kRight, ssShift), With(kLeft, ssShift)}, "abcdef", "0:3", "0:2-0:3"},
        {"an arrow without Shift drops the selection", "abcdef", 0, 5, 0, 2, {kLeft}, "abcdef", "0:4"},
        {"End and Home", "abc", 0, 2, -1, 0, {kEnd}, "abc", "0:4"},
        {"Home", "abc", 0, 3, -1, 0, {kHome}, "abc", "0:1"},
        {"Ctrl+Home gets out to the top even when it moved", "ab|cd", 1, 2, -1, 0, {With(kHome, ssCtrl)}, "ab|cd",
         "0:1", "", {D::dvdTop}},
        {"Ctrl+End", "ab|cd", 0, 2, -1, 0, {With(kEnd, ssCtrl)}, "ab|cd", "1:3", "", {D::dvdBottom}},
        {"Down keeps the column", "abc|def", 0, 3, -1, 0, {kDown}, "abc|def", "1:3"},
        {"Up at the first line gets out", "abc|def", 0, 2, -1, 0, {kUp}, "abc|def", "0:2", "", {D::dvdUp}},
        {"Down at the last line gets out", "abc|def", 1, 2, -1, 0, {kDown}, "abc|def", "1:2", "", {D::dvdDown}},
        {"Shift+Down in paragraph mode takes whole paragraphs", "abc|def|ghi", 0, 2, -1, 0, {With(kDown, ssShift)},
         "abc|def|ghi", "1:2", "0:1-1:4", {}, -1, false, true},
        {"Ctrl+Z takes back the last typed character", "x", 0, 2, -1, 0, {Ch('a'), Ch('b'), Ctrl('Z')}, "xa", "0:3",
         "", {}, 1},
        {"Ctrl+Shift+Z redoes", "", 0, 1, -1, 0, {Ch('a'), Ctrl('Z'), With(Ctrl('Z'), ssShift)}, "a", "0:2", "", {},
         1},
        {"Ctrl+Y redoes", "", 0, 1, -1, 0, {Ch('a'), Ctrl('Z'), Ctrl('Y')}, "a", "0:2", "", {}, 1},
        {"Alt+Backspace undoes", "ab", 0, 3, -1, 0, {kBack, With(kBack, ssAlt)}, "ab", "0:3", "", {}, 0},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.what);
        EditorForm f(c.doc);
        BeepCounter beeps;
        if (c.rtl) f.ed->SetBiDiMode(TDVBiDiMode::dvbdRightToLeft);
        if (c.paraMode) f.style.SelectionMode = TDVSelectionMode::dvsmParagraph;
        if (c.rejectDigits)
            f.ed->OnKeyPress = [](TComponent*, char& k) {
                if (k >= '0' && k <= '9') k = 0;
            };
        if (f.D().ItemListCount() > 0) {
            if (c.si >= 0) f.Select(c.si, c.so, c.ci, c.co);
            else f.D().SetCaretAt(c.ci, c.co);
        }
        for (const TKey& k : c.keys) f.Key(k);
        EXPECT_EQ(f.Text(), c.text);
        EXPECT_EQ(f.Caret(), c.caret);
        EXPECT_EQ(f.Sel(), c.sel);
        EXPECT_EQ(f.outs, c.outs);
        if (c.undoSteps >= 0) {
            EXPECT_EQ(f.D().UndoList().Count(), c.undoSteps);
        }
        EXPECT_EQ(beeps.beeps, 0);
    }
}

// Tab with SpacesInTab types spaces; without dvoWantTabs it is not the editor's.
TEST(EditorKeys, TabSettings) {
    {
        EditorForm f("ab");
        f.style.SpacesInTab = 4;
        f.D().SetCaretAt(0, 2);
        f.Key(kTab);
        EXPECT_EQ(f.Text(), "a    b");
    }
    {
        EditorForm f("ab");
        f.ed->SetEditorOptions(f.ed->EditorOptions() & ~dvoWantTabs);
        EXPECT_FALSE(f.ed->WantsDialogKey(VK_TAB));
        EXPECT_TRUE(f.ed->WantsDialogKey(VK_RETURN));
        f.ed->SetEditorOptions(f.ed->EditorOptions() | dvoDoNotWantReturns);
        EXPECT_FALSE(f.ed->WantsDialogKey(VK_RETURN));
    }
}

// Enter with dvoDoNotWantReturns beeps once (the character) and inserts
// nothing; Shift+Enter with dvoDoNotWantShiftReturns is eaten silently.
TEST(EditorKeys, ReturnOptions) {
    EditorForm f("abcd");
    f.D().SetCaretAt(0, 3);
    BeepCounter beeps;
    f.ed->SetEditorOptions(f.ed->EditorOptions() | dvoDoNotWantShiftReturns);
    f.Key(With(kEnter, ssShift));
    EXPECT_EQ(f.Text(), "abcd");
    EXPECT_EQ(beeps.beeps, 0);
    f.ed->SetEditorOptions(f.ed->EditorOptions() | dvoDoNotWantReturns);
    f.Key(kEnter);
    EXPECT_EQ(f.Text(), "abcd");
    EXPECT_EQ(beeps.beeps, 1);
    EXPECT_EQ(f.changes, 0);
}

// Page Down and Page Up move by the window's height; over lines of no
// height, or in a window of no height, the search still ends.
TEST(EditorKeys, PageKeys) {
    std::string doc;
    for (int i = 0; i < 60; ++i) doc += (i ? "|p" : "p") + std::to_string(i);
    {
        EditorForm f(doc, 400, 200);
        f.Key({kToolkitKeyPageDown, ""});
        const int down = f.D().CaretItemNo();
        EXPECT_GT(down, 3);
        EXPECT_LT(down, 30);
        f.Key({kToolkitKeyPageDown, ""});
        EXPECT_GT(f.D().CaretItemNo(), down);
        f.Key({kToolkitKeyPageUp, ""});
        EXPECT_NEAR(f.D().CaretItemNo(), down, 1);
        f.Key({kToolkitKeyPageUp, ""});
        f.Key({kToolkitKeyPageUp, ""});
        EXPECT_EQ(f.Caret(), "0:1");
    }
    {
        // A window without height: each key ends at the document's edge.
        EditorForm f(doc, 400, 200);
        f.ed->SetAlign(TAlign::alNone);
        f.ed->SetBounds(0, 0, 400, 0);
        SettleEvents();
        f.D().SetCaretAt(5, 1);
        f.Key({kToolkitKeyPageDown, ""});
        const int down = f.D().CaretItemNo();
        EXPECT_GT(down, 5);
        f.Key({kToolkitKeyPageUp, ""});
        EXPECT_LT(f.D().CaretItemNo(), down);
    }
    {
        // Lines of no height: pictures 0 pixels high in every paragraph.
        EditorForm f("", 400, 200);
        for (int i = 0; i < 20; ++i) {
            auto item = std::make_unique<TDVGraphicItemInfo>(&f.D(), std::make_unique<TBitmap>(10, 0), 0);
            item->StyleNo = dvsPicture;
            item->ParaNo = 0;
            item->Spacing = 0;
            f.D().InsertItemAt(f.D().ItemListCount(), "", std::move(item));
        }
        f.ed->Format();
        ASSERT_EQ(f.D().DrawLines.Items(5)->Height, 0);
        f.D().SetCaretAt(1, 0);
        f.Key({kToolkitKeyPageDown, ""});
        EXPECT_EQ(f.D().CaretItemNo(), 20);
        f.Key({kToolkitKeyPageUp, ""});
        EXPECT_EQ(f.D().CaretItemNo(), 0);
    }
}

// A refused edit (read-only, an OnChanging veto) beeps once and leaves the
// document, the selection and the undo list as they were, with no OnChange.
TEST(EditorKeys, RefusalsBeepAndChangeNothing) {
    const std::vector<TKey> keys = {Ch('x'), kBack, kDel, kEnter, With(kEnter, ssShift), kTab, Ctrl('Z')};
    for (int mode = 0; mode < 2; ++mode) {
        for (bool withSelection : {false, true}) {
            for (const TKey& k : keys) {
                SCOPED_TRACE(std::string(mode == 0 ? "read-only" : "veto") + (withSelection ? " sel " : " ") +
                             std::to_string(k.key));
                EditorForm f("abc|def");
                f.Type("g");  // one undo step to keep
                if (withSelection) f.Select(0, 2, 0, 3);
                else f.D().SetCaretAt(1, 2);
                int asked = 0;
                if (mode == 0) f.ed->SetReadOnly(true);
                else
                    f.ed->OnChanging = [&](TCustomDocViewEdit*, bool& can) {
                        ++asked;
                        can = false;
                    };
                // Undo is no edit that OnChanging is asked about.
                if (mode == 1 && k.key == 'Z') continue;
                const std::string dump = edittest::Dump(f.D()), sel = f.Sel(), caret = f.Caret();
                const int steps = f.D().UndoList().Count(), changes = f.changes;
                BeepCounter beeps;
                f.Key(k);
                EXPECT_EQ(edittest::Dump(f.D()), dump);
                EXPECT_EQ(f.Sel(), sel);
                EXPECT_EQ(f.Caret(), caret);
                EXPECT_EQ(f.D().UndoList().Count(), steps);
                EXPECT_EQ(f.changes, changes);
                EXPECT_EQ(beeps.beeps, 1);
                if (mode == 1) {
                    EXPECT_GE(asked, 1);
                }
            }
        }
    }
}

// Each operation reports one change; a new edit clears the redo list,
// undo does not.
TEST(EditorKeys, ChangesAndRedoList) {
    EditorForm f("abc");
    f.D().SetCaretAt(0, 4);
    struct Step {
        const char* what;
        std::function<void()> run;
        int redo;  // the redo list's count afterwards
    };
    const std::vector<Step> steps = {
        {"typing", [&] { f.Type("d"); }, 0},
        {"Enter", [&] { f.Key(kEnter); }, 0},
        {"typing again", [&] { f.Type("e"); }, 0},
        {"Backspace", [&] { f.Key(kBack); }, 0},
        {"Delete at the end of the previous paragraph", [&] { f.Key(kLeft); f.Key(kDel); }, 0},
        {"undo", [&] { f.Key(Ctrl('Z')); }, 1},
        {"undo again", [&] { f.Key(Ctrl('Z')); }, 2},
        {"redo", [&] { f.Key(Ctrl('Y')); }, 1},
        {"InsertTextW", [&] { f.ed->InsertTextW(u"\u00f1o"); }, 0},
        {"x over a selection", [&] { f.Select(0, 1, 0, 3); f.Type("x"); }, 0},
        {"DeleteSelection", [&] { f.Select(0, 1, 0, 2); f.ed->DeleteSelection(); }, 0},
        {"a style applied through the data", [&] { f.Select(0, 1, 0, 2); f.ed->ApplyTextStyle(1); }, 0},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        const int before = f.changes;
        s.run();
        EXPECT_EQ(f.changes, before + 1);
        EXPECT_EQ(f.D().RedoList().Count(), s.redo);
        EXPECT_TRUE(f.ed->Modified());
    }
    // The caret's moves are reported.
    int moves = 0;
    f.ed->OnCaretMove = [&](TComponent*) { ++moves; };
    f.Key(kHome);
    EXPECT_GE(moves, 1);
    // The messages answer as the shortcuts do.
    EXPECT_EQ(f.ed->Perform(EM_CANUNDO, 0, 0), 1);
    EXPECT_EQ(f.ed->Perform(EM_CANREDO, 0, 0), 0);
    EXPECT_EQ(f.ed->Perform(EM_UNDO, 0, 0), 1);
    EXPECT_EQ(f.ed->Perform(EM_CANREDO, 0, 0), 1);
    EXPECT_TRUE(f.ed->CanRedo());
    f.Select(0, 1, 0, 2);
    EXPECT_TRUE(f.ed->CanCut());
    EXPECT_TRUE(f.ed->CanDelete());
    EXPECT_TRUE(f.ed->CanCopy());
    f.ed->SetReadOnly(true);
    EXPECT_FALSE(f.ed->CanCut());
    EXPECT_FALSE(f.ed->CanDelete());
    EXPECT_TRUE(f.ed->CanCopy());
    EXPECT_TRUE(f.ed->CanSelectAll());
}

// Setting up the editor: the defaults, and Tab navigation refused.
TEST(EditorKeys, Defaults) {
    EditorForm f;
    EXPECT_EQ(f.ed->EditorOptions(), dvoCtrlJumps | dvoWantTabs);
    EXPECT_EQ(f.ed->UndoLimit(), -1);
    EXPECT_EQ(f.ed->Cursor(), crIBeam);
    EXPECT_EQ(f.ed->Flags() & 0x0001, 0);
    EXPECT_EQ(f.ed->TabNavigation(), TDVTabNavigationType::dvtnNone);
    EXPECT_THROW(f.ed->SetTabNavigation(TDVTabNavigationType::dvtnTab), EDocViewError);
    // An empty editor that got the focus holds one empty text item.
    EXPECT_EQ(f.D().ItemListCount(), 1);
    EXPECT_EQ(f.Text(), "");
    EXPECT_EQ(f.Caret(), "0:1");
}

// The key's whole text: OnKeyPress sees a character with a Windows-1252
// form and may change it; a character outside that page is typed in the
// style's Unicode twin; a key that brings several characters inserts them
// as one step.
TEST(EditorKeys, CharactersOfAKey) {
    {
        EditorForm f("ab");
        f.D().SetCaretAt(0, 3);
        std::vector<char> seen;
        f.ed->OnKeyPress = [&](TComponent*, char& k) {
            seen.push_back(k);
            if (k == 'a') k = 'b';
        };
        f.Key(Ch('a'));
        f.Key({0, "\xe4\xb8\xad"});  // a CJK character: no 8-bit form, OnKeyPress not asked
        EXPECT_EQ(seen, std::vector<char>{'a'});
        ASSERT_EQ(f.D().ItemListCount(), 2);
        EXPECT_EQ(f.D().ItemTextAnsi(0), "abb");
        const int twin = f.D().GetItem(1)->StyleNo;
        ASSERT_GE(twin, 0);
        EXPECT_TRUE(f.style.TextStyles().Items(twin).Unicode);
        EXPECT_EQ(f.style.TextStyles().Items(twin).FontName, "Arial");
        EXPECT_EQ(f.D().GetItemRawText(1), edittest::Wide(u"\u4e2d"));
        EXPECT_EQ(f.ed->CurTextStyleNo(), twin);
    }
    {
        EditorForm f("abcdef");
        f.Select(0, 2, 0, 5);
        f.Key({0, "xyz"});
        EXPECT_EQ(f.Text(), "axyzef");
        EXPECT_EQ(f.D().UndoList().Count(), 1);
        EXPECT_EQ(f.changes, 1);
        f.Key(Ctrl('Z'));
        EXPECT_EQ(f.Text(), "abcdef");
    }
}

// After an undo or a redo the editor goes on as before: the keys that come
// next type, break and delete, each in a step of its own, and every step
// can still be taken back and done again. No error reaches the toolkit on
// the way (a typing run redone once left its step open, and the next letter
// failed to record).
TEST(EditorKeys, EditingGoesOnAfterUndoAndRedo) {
    const TKey z = Ctrl('Z'), y = Ctrl('Y');
    struct Case {
        const char* what;
        const char* doc;
        int ci, co;
        std::vector<TKey> keys;
        const char* text;  // after the keys, then "QWE" typed
        int steps;         // the undo list's groups then
    };
    const std::vector<Case> cases = {
        {"typing redone in an empty document", "", 0, 1, {Ch('h'), Ch('o'), Ch('l'), Ch('a'), z, y}, "holaQWE", 1},
        {"typing redone in a paragraph", "abc|def", 0, 4, {Ch('h'), Ch('o'), Ch('l'), Ch('a'), z, y},
         "abcholaQWE|def", 1},
        {"typing undone whole and redone whole", "abc", 0, 4, {Ch('h'), Ch('o'), z, z, y, y}, "abchoQWE", 1},
        {"typing redone halfway", "abc", 0, 4, {Ch('h'), Ch('o'), Ch('l'), z, z, y}, "abchoQWE", 1},
        {"typing undone", "abc", 0, 4, {Ch('h'), Ch('o'), z}, "abchQWE", 1},
        {"two typing runs redone", "abc|def", 0, 4,
         {Ch('h'), kDown, Ch('o'), z, z, y, y}, "abch|defoQWE", 2},
        {"typing after Enter", "abc", 0, 4, {kEnter}, "abc|QWE", 2},
        {"Enter redone", "abc", 0, 4, {kEnter, z, y}, "abc|QWE", 2},
        {"Backspace redone", "abc", 0, 4, {kBack, z, y}, "abQWE", 2},
        {"a typed word over a selection redone", "abcdef", 0, 5, {With(kLeft, ssShift), Ch('x'), z, y}, "abcxQWEef",
         2},
    };
    std::vector<std::string> errors;
    auto saved = Application().OnException;
    Application().OnException = [&](const std::exception& e) { errors.push_back(e.what()); };
    testsupport::AtScopeEnd restore([&] { Application().OnException = saved; });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        errors.clear();
        EditorForm f(c.doc);
        f.D().SetCaretAt(c.ci, c.co);
        const std::string original = f.Text();
        for (const TKey& k : c.keys) f.Key(k);
        f.Type("QWE");
        EXPECT_EQ(f.Text(), c.text);
        EXPECT_EQ(f.D().UndoList().Count(), c.steps);
        EXPECT_EQ(f.D().RedoList().Count(), 0);
        // The other keys too, and each step back and forth again.
        const std::string typed = f.Text();
        f.Key(kEnter);
        f.Key(kBack);
        f.Key(kBack);
        EXPECT_EQ(f.Text(), typed.substr(0, typed.rfind('E')) + typed.substr(typed.rfind('E') + 1));
        const std::string edited = f.Text();
        int undos = 0;
        for (; f.ed->CanUndo() && undos < 100; ++undos) f.Key(z);
        EXPECT_EQ(f.Text(), original);
        for (int i = 0; i < undos; ++i) f.Key(y);
        EXPECT_EQ(f.Text(), edited);
        EXPECT_TRUE(f.D().HasCaret());
        EXPECT_EQ(errors, std::vector<std::string>{});
    }
}

// A redo list of thousands of typing runs (a letter typed into each of as
// many paragraphs) goes back and forth whole: every Ctrl+Z and every Ctrl+Y
// takes one run, none is lost, and typing goes on afterwards.
TEST(EditorKeys, ThousandsOfTypingRunsUndoneAndRedone) {
    // Fewer under the sanitizers, where each key costs ten times as much.
    const int kParas = testsupport::kSanitized ? 400 : 2000;
    std::string doc;
    for (int i = 0; i < kParas; ++i) doc += i ? "|p" : "p";
    EditorForm f(doc);
    for (int i = 0; i < kParas; ++i) {
        f.D().SetCaretAt(i, 2);
        f.Key(Ch('x'));
    }
    const std::string typed = f.Text();
    ASSERT_EQ(f.D().UndoList().Count(), kParas);
    for (int i = 0; i < kParas; ++i) f.Key(Ctrl('Z'));
    EXPECT_EQ(f.Text(), doc);
    EXPECT_EQ(f.D().UndoList().Count(), 0);
    ASSERT_EQ(f.D().RedoList().Count(), kParas);
    for (int i = 0; i < kParas; ++i) {
        f.Key(Ctrl('Y'));
        ASSERT_EQ(f.D().RedoList().Count(), kParas - 1 - i);
    }
    EXPECT_EQ(f.Text(), typed);
    EXPECT_EQ(f.D().UndoList().Count(), kParas);
    EXPECT_EQ(f.Caret(), std::to_string(kParas - 1) + ":3");
    f.Type("yz");
    EXPECT_EQ(f.D().ItemTextAnsi(kParas - 1), "pxyz");
    EXPECT_EQ(f.D().UndoList().Count(), kParas);
    f.Key(Ctrl('Z'));
    EXPECT_EQ(f.D().ItemTextAnsi(kParas - 1), "pxy");
}

}  // namespace
