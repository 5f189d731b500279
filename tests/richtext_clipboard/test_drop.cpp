// Drops on the editor, through its window's drop events: the effect
// chosen, automatic scroll, files, URLs, the application's hooks and a move
// inside one editor.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "ClipboardDoc.h"
#include "TempPath.h"
#include "platform/ui/DragDrop.h"
#include "platform/ui/UiTesting.h"
#include "richtext/edit/DVTable.h"
#include "richtext/model/DVItemGraphic.h"
#include "richtext/model/DVLabelItem.h"
#include "richtext/model/DVRTFReaderProps.h"
#include "richtext/model/DVSeqItem.h"
#include "richtext/view/DVDragDrop.h"

using namespace cliptest;
using platform::DROPEFFECT_COPY;
using platform::DROPEFFECT_LINK;
using platform::DROPEFFECT_MOVE;
using platform::DROPEFFECT_NONE;
using richtext::TCustomDocViewEdit;

namespace {

// A press at (x, y), a move right by distance with the button held, and the
// release there, the events settled before and after.
template <class TControl>
void PressMoveRelease(TControl& control, int x, int y, int distance) {
    platform::SendToolkitMouse(control, platform::TToolkitMouse::Press, platform::TMouseButton::mbLeft, x, y);
    editortest::SettleEvents();
    platform::SendToolkitMouse(control, platform::TToolkitMouse::Move, platform::TMouseButton::mbLeft, x + distance, y,
                               platform::ssLeft);
    platform::SendToolkitMouse(control, platform::TToolkitMouse::Release, platform::TMouseButton::mbLeft, x + distance,
                               y);
    editortest::SettleEvents();
}

using platform::TToolkitDrag;
using platform::TToolkitDragData;

// A drag begun in the editor from its selection, as the view's drag start
// hands it to the drag loop: the view's own drag data.
platform::TDragRequest OwnDrag(ClipEditor& e) {
    platform::TDragRequest request;
    request.Source = e.ed.get();
    request.AllowedEffects = e.D().SelectionDragEffects();
    request.Data = std::make_shared<richtext::TDVDropSource>(e.ed.get());
    return request;
}

// The middle height of a line of the editor, and a point past its end.
int LineY(ClipEditor& e, int itemNo) {
    for (int k = 0; k < e.D().DrawLines.Count(); ++k) {
        const richtext::TDVDrawLineInfo* di = e.D().DrawLines.Items(k);
        if (di->ItemNo == itemNo) return di->Top + di->Height / 2 - e.D().GetVertScrollOffset();
    }
    return -1;
}

// Enter, move and drop at one point through the window's drag events.
int DropAt(ClipEditor& e, const TToolkitDragData& data, int x, int y, platform::TShiftState shift = platform::ssLeft,
           int allowed = DROPEFFECT_COPY | DROPEFFECT_MOVE) {
    if (platform::SendToolkitDrag(*e.ed, TToolkitDrag::Enter, data, x, y, shift, allowed) == DROPEFFECT_NONE &&
        !e.ed->DropTarget()->Accepted())
        return DROPEFFECT_NONE;
    platform::SendToolkitDrag(*e.ed, TToolkitDrag::Move, data, x, y, shift, allowed);
    return platform::SendToolkitDrag(*e.ed, TToolkitDrag::Drop, data, x, y, shift, allowed);
}

}  // namespace

TEST(DropEffect, ChoiceFollowsCtrlTheSourceAndItsEffects) {
    using richtext::TDVDropTarget;
    struct Case {
        int keys, allowed;
        bool here;
        int effect;
    };
    const std::vector<Case> cases = {
        {0, DROPEFFECT_COPY | DROPEFFECT_MOVE, true, DROPEFFECT_MOVE},
        {platform::MK_CONTROL, DROPEFFECT_COPY | DROPEFFECT_MOVE, true, DROPEFFECT_COPY},
        {0, DROPEFFECT_COPY | DROPEFFECT_MOVE, false, DROPEFFECT_COPY},
        {0, DROPEFFECT_COPY, true, DROPEFFECT_COPY},
        {0, DROPEFFECT_LINK, false, DROPEFFECT_LINK},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TDVDropTarget::ChooseEffect(c.keys, c.allowed, c.here), c.effect)
            << c.keys << " " << c.allowed << " " << c.here;
}

// Through the window's events: a drag this editor began moves unless Ctrl
// is held; one from another program copies.
TEST(DropEffect, ThroughTheWindowsDragEvents) {
    struct Case {
        const char* what;
        bool here;
        platform::TShiftState shift;
        int effect;
    };
    const std::vector<Case> cases = {
        {"from this editor", true, platform::ssLeft, DROPEFFECT_MOVE},
        {"from this editor with Ctrl", true, platform::ssLeft | platform::ssCtrl, DROPEFFECT_COPY},
        {"from another program", false, platform::ssLeft, DROPEFFECT_COPY},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ClipEditor e({"uno dos", "tres"});
        e.Select(0, 3);
        std::unique_ptr<TToolkitDragData> data;
        if (c.here) data = std::make_unique<TToolkitDragData>(OwnDrag(e));
        else data = std::make_unique<TToolkitDragData>(Entries{{"text/plain", Bytes("x")}});
        const int y = LineY(e, 1);
        EXPECT_EQ(platform::SendToolkitDrag(*e.ed, TToolkitDrag::Enter, *data, 2, y, c.shift), c.effect);
        EXPECT_EQ(platform::SendToolkitDrag(*e.ed, TToolkitDrag::Move, *data, 3, y, c.shift), c.effect);
        platform::SendToolkitDrag(*e.ed, TToolkitDrag::Leave, *data);
        if (c.here) e.D().SelectionDragEnded(DROPEFFECT_NONE);
        EXPECT_EQ(e.D().GetDragDropCaretInfo(), nullptr);
        EXPECT_EQ(e.Text(), "uno dos\ntres");
    }
}

TEST(Drop, TextFromAnotherProgramIsInsertedAndSelected) {
    ClipEditor e({"uno", "dos"});
    const TToolkitDragData data({{"text/plain", Bytes("XY")}});
    EXPECT_EQ(DropAt(e, data, 2, LineY(e, 1)), DROPEFFECT_COPY);
    EXPECT_EQ(e.Text(), "uno\nXYdos");
    EXPECT_EQ(e.Selected(), "XY");
    EXPECT_EQ(e.UndoCount(), 1);
    EXPECT_EQ(e.D().GetDragDropCaretInfo(), nullptr);
    EXPECT_FALSE(e.ed->DragScrolling());
}

TEST(Drop, AutoScrollNearTheEdgesWithNoButtonHeld) {
    std::vector<std::string> lines(80, "linea");
    ClipEditor e(lines, 200);
    const TToolkitDragData data({{"text/plain", Bytes("x")}});
    const int h = e.ed->ClientHeight();
    // No button held: a drag from another program.
    auto send = [&](TToolkitDrag kind, int y) { return platform::SendToolkitDrag(*e.ed, kind, data, 50, y, 0); };
    ASSERT_NE(send(TToolkitDrag::Enter, h / 2), DROPEFFECT_NONE);
    EXPECT_TRUE(e.ed->DragScrolling());
    struct Case {
        int y, direction;
    };
    for (const Case& c : std::vector<Case>{{19, -1}, {21, 0}, {h / 2, 0}, {h - 21, 0}, {h - 19, 1}}) {
        send(TToolkitDrag::Move, c.y);
        EXPECT_EQ(e.ed->DropScrollDirection(), c.direction) << c.y;
    }
    // Ticks scroll down while no button is held.
    send(TToolkitDrag::Move, h - 5);
    const int before = e.ed->VPos();
    e.ed->TimerTick(1);
    e.ed->TimerTick(1);
    EXPECT_GT(e.ed->VPos(), before);
    send(TToolkitDrag::Leave, 0);
    EXPECT_FALSE(e.ed->DragScrolling());
    EXPECT_EQ(e.D().GetDragDropCaretInfo(), nullptr);
}

TEST(Drop, FilesGoInOneStepSkippingWhatIsNoRegularFile) {
    const std::string dir = testsupport::TempPath("drop_files");
    std::filesystem::create_directories(dir);
    const std::string bmp = dir + "/a.bmp", fifo = dir + "/b.fifo", txt = dir + "/c.txt";
    {
        const std::vector<uint8_t> b = {'B', 'M', 62, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 2, 0, 0, 0,
                                        1, 0, 0, 0, 1, 0, 24, 0, 0, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0};
        std::ofstream(bmp, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), b.size());
        std::ofstream(txt) << "texto";
    }
    std::remove(fifo.c_str());
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ClipEditor e({"ab"});
    const std::string list = "file://" + bmp + "\r\nfile://" + fifo + "\r\nfile://" + txt + "\r\n";
    const TToolkitDragData data({{"text/uri-list", Bytes(list)}});
    EXPECT_EQ(DropAt(e, data, 2, LineY(e, 0)), DROPEFFECT_COPY);
    EXPECT_EQ(e.UndoCount(), 1);
    EXPECT_LT(e.D().GetItem(0)->StyleNo, 0);
    EXPECT_NE(e.Text().find("texto"), std::string::npos);
    int si = -1, so = 0, ei = -1, eo = 0;
    e.D().DoGetSelBounds(si, so, ei, eo, true);
    EXPECT_EQ(si, 0);
    EXPECT_EQ(so, 0);
    e.ed->Undo();
    EXPECT_EQ(e.Text(), "ab");
    std::filesystem::remove_all(dir);
}

// A file that fails to read ends no step: what comes after it still joins
// the drop's own step, never the edit made before the drop.
TEST(Drop, AFileThatFailsKeepsTheDropsStepForTheNext) {
    const std::string dir = testsupport::TempPath("drop_failed_file");
    std::filesystem::create_directories(dir);
    const std::string rtf = dir + "/a.rtf", txt = dir + "/b.txt";
    std::ofstream(rtf) << "{\\rtf1 {{{";
    std::ofstream(txt) << "texto";
    ClipEditor e({"ab"});
    e.CaretAt(0);
    ASSERT_TRUE(e.ed->InsertText("z"));
    ASSERT_EQ(e.UndoCount(), 1);
    const std::string before = e.DVF();
    const TToolkitDragData data({{"text/uri-list", Bytes("file://" + rtf + "\r\nfile://" + txt + "\r\n")}});
    EXPECT_EQ(DropAt(e, data, 2, LineY(e, 0)), DROPEFFECT_COPY);
    EXPECT_NE(e.Text().find("texto"), std::string::npos);
    ASSERT_EQ(e.UndoCount(), 2);
    e.ed->Undo();
    EXPECT_EQ(e.DVF(), before);
    std::filesystem::remove_all(dir);
}

// A dropped RTF file reads as a paste: the application's header and footer
// documents keep what they hold and its reader settings are back after.
TEST(Drop, AnRTFFileLeavesHeaderAndFooterAlone) {
    const std::string dir = testsupport::TempPath("drop_rtf_file");
    std::filesystem::create_directories(dir);
    const std::string rtf = dir + "/a.rtf";
    std::ofstream(rtf) << "{\\rtf1\\ansi{\\header H}{\\footer F}cuerpo\\par}";
    ClipEditor e({"ab"});
    ClipEditor header({"cabecera"}), footer({"pie"});
    richtext::TDVRTFReaderProperties& props = *e.ed->RTFReadProperties();
    props.HeaderData = &header.D();
    props.FooterData = &footer.D();
    props.BasePath = "/app/base/";
    props.ReadDocParameters = true;
    const TToolkitDragData data({{"text/uri-list", Bytes("file://" + rtf + "\r\n")}});
    EXPECT_EQ(DropAt(e, data, 2, LineY(e, 0)), DROPEFFECT_COPY);
    EXPECT_NE(e.Text().find("cuerpo"), std::string::npos);
    EXPECT_EQ(e.Text().find('H'), std::string::npos);
    EXPECT_EQ(header.Text(), "cabecera");
    EXPECT_EQ(footer.Text(), "pie");
    EXPECT_EQ(props.HeaderData, &header.D());
    EXPECT_EQ(props.FooterData, &footer.D());
    EXPECT_EQ(props.BasePath, "/app/base/");
    EXPECT_TRUE(props.ReadDocParameters);
    EXPECT_EQ(e.UndoCount(), 1);
    props.HeaderData = props.FooterData = nullptr;
    std::filesystem::remove_all(dir);
}

TEST(Drop, OnOleDropWithoutDefaultInsertsNothing) {
    ClipEditor e({"ab"});
    int calls = 0;
    e.ed->OnOleDrop = [&](TCustomDocViewEdit*, const platform::TDataObject&, platform::TShiftState, int, int,
                          richtext::TDVOleDropEffects, richtext::TDVOleDropEffect& effect, bool& doDefault) {
        ++calls;
        effect = richtext::dvdeLink;
        doDefault = false;
    };
    const TToolkitDragData data({{"text/plain", Bytes("x")}});
    EXPECT_EQ(DropAt(e, data, 2, LineY(e, 0), platform::ssLeft, DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK),
              DROPEFFECT_LINK);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(e.Text(), "ab");
    EXPECT_EQ(e.UndoCount(), 0);
}

// A dropped link: its title from the browser's title line or a shortcut's
// file descriptor (its extension cut), inserted through OnReadHyperlink, or
// the URL itself without the handler.
TEST(Drop, URLWithAndWithoutReadHyperlink) {
    auto descriptor = [](const std::string& name, size_t size) {
        std::vector<uint8_t> b(size, 0);
        b[0] = 1;
        for (size_t i = 0; i < name.size() && 76 + i < size; ++i) b[76 + i] = static_cast<uint8_t>(name[i]);
        return b;
    };
    const std::string url = "https://ejemplo.org/";
    struct Case {
        const char* what;
        Entries entries;
        std::string title;
    };
    const std::vector<Case> cases = {
        {"browser title", {{"text/x-moz-url", Bytes(url + "\nSitio")}}, "Sitio"},
        {"shortcut descriptor",
         {{"text/x-moz-url", Bytes(url)}, {WinMime("FileGroupDescriptor"), descriptor("Sitio.url", 4 + 72 + 260)}},
         "Sitio"},
        {"name of four characters", {{"text/x-moz-url", Bytes(url)}, {WinMime("FileGroupDescriptor"), descriptor("a.ur", 4 + 72 + 260)}},
         url},
        {"descriptor cut short", {{"text/x-moz-url", Bytes(url)}, {WinMime("FileGroupDescriptor"), descriptor("a.url", 100)}},
         url},
    };
    for (const Case& c : cases) {
        for (bool handler : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (handler ? ", OnReadHyperlink" : ", no handler"));
            ClipEditor e({"ab"});
            e.ed->SetAcceptDragDropFormats(richtext::dvddURL);
            std::string target, extra;
            int calls = 0;
            if (handler)
                e.ed->OnReadHyperlink = [&](richtext::TCustomDocView*, const std::string& t, const std::string& x,
                                            richtext::TDVLoadFormat, int32_t& styleNo, richtext::TDVTag&) {
                    ++calls;
                    target = t;
                    extra = x;
                    styleNo = 99;  // outside the sheet: ignored
                };
            const TToolkitDragData data(c.entries);
            EXPECT_EQ(DropAt(e, data, 2, LineY(e, 0)), DROPEFFECT_COPY);
            EXPECT_EQ(e.UndoCount(), 1);
            if (!handler) {
                EXPECT_EQ(e.Text(), url + "ab");
                continue;
            }
            EXPECT_EQ(calls, 1);
            EXPECT_EQ(target, url);
            EXPECT_EQ(extra, c.title);
            EXPECT_EQ(e.Text(), c.title + "ab");
            EXPECT_EQ(e.ed->CurTextStyleNo(), 0);
        }
    }
}

// A link whose title does not go in leaves the current text style as it
// was: the style the handler chose was for that title only, not for the
// text the drop inserts instead.
TEST(Drop, AURLThatDoesNotGoInLeavesTheCurrentStyle) {
    ClipEditor e({"ab"});
    e.ed->SetAcceptDragDropFormats(richtext::dvddURL | richtext::dvddText);
    int links = 0, changes = 0;
    e.ed->OnReadHyperlink = [&](richtext::TCustomDocView*, const std::string&, const std::string&,
                                richtext::TDVLoadFormat, int32_t& styleNo, richtext::TDVTag&) {
        ++links;
        styleNo = 1;
    };
    // The title's insertion is refused, the text's taken.
    e.ed->OnChanging = [&](richtext::TCustomDocViewEdit*, bool& canEdit) { canEdit = changes++ > 0; };
    const TToolkitDragData data({{"text/x-moz-url", Bytes("https://ejemplo.org/")}, {"text/plain", Bytes("xy")}});
    EXPECT_EQ(DropAt(e, data, 2, LineY(e, 0)), DROPEFFECT_COPY);
    EXPECT_EQ(links, 1);
    EXPECT_EQ(e.Text(), "xyab");
    for (int i = 0; i < e.D().ItemListCount(); ++i) EXPECT_EQ(e.D().GetItem(i)->StyleNo, 0) << i;
    EXPECT_EQ(e.ed->CurTextStyleNo(), 0);
}

TEST(Drop, ReadOnlyEditorRefusesUnlessItsFlagAllows) {
    ClipEditor e({"ab"});
    e.ed->SetReadOnly(true);
    const TToolkitDragData data({{"text/plain", Bytes("x")}});
    EXPECT_EQ(DropAt(e, data, 2, LineY(e, 0)), DROPEFFECT_NONE);
    EXPECT_EQ(e.D().GetDragDropCaretInfo(), nullptr);
    EXPECT_EQ(e.Text(), "ab");
    e.ed->SetFlags(e.ed->Flags() | 0x0200);
    EXPECT_EQ(DropAt(e, data, 2, LineY(e, 0)), DROPEFFECT_COPY);
    EXPECT_EQ(e.Text(), "xab");
}

// A drop into a table cell goes in through the cell's editor, one step of
// the editor around.
TEST(Drop, APointInATableCellGoesIntoTheCell) {
    ClipEditor e({"ab"});
    auto table = richtext::TDVTableItemInfo::CreateWithSize(2, 2, &e.D());
    for (int r = 0; r < 2; ++r)
        for (int col = 0; col < 2; ++col) table->GetCell(r, col)->AddStyledText("celda", 0, -1);
    table->ParaNo = 0;
    const richtext::TDVTableItemInfo* raw = table.get();
    e.D().InsertItemAt(e.D().ItemListCount(), "", std::move(table));
    e.ed->Format();
    editortest::SettleEvents();
    const std::string before = e.DVF();
    const TToolkitDragData data({{"text/plain", Bytes("x")}});
    // The middle of the first cell.
    const richtext::TDVTableCellData* cell = raw->GetCell(0, 0);
    const richtext::TDVDrawLineInfo* di = e.D().DrawLines.Items(e.D().FindFirstDrawItemOfItem(1));
    const int x = di->Left + cell->Left + cell->Width / 2;
    const int y = di->Top + cell->Top + cell->Height / 2 - e.D().GetVertScrollOffset();
    EXPECT_EQ(DropAt(e, data, x, y), DROPEFFECT_COPY);
    EXPECT_NE(e.DVF(), before);
    EXPECT_EQ(e.UndoCount(), 1);
    e.ed->Undo();
    editortest::SettleEvents();
    EXPECT_EQ(e.DVF(), before);
}

// A word dragged inside one editor moves as one step; the source deletes
// nothing more.
TEST(DragMove, InsideOneEditorIsOneStep) {
    struct Case {
        const char* what;
        int64_t from, to;  // the dragged range
        int line;          // dropped past the end of this line
        bool atStart;      // or before its first character
        std::string text;
    };
    const std::vector<Case> cases = {
        {"forward", 0, 4, 0, false, "dosuno \ntres"},
        {"backward", 4, 7, 0, true, "dosuno \ntres"},
        {"into another paragraph", 0, 4, 1, false, "dos\ntresuno "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ClipEditor e({"uno dos", "tres"});
        const std::string before = e.DVF();
        e.Select(c.from, c.to);
        const platform::TDragRequest request = OwnDrag(e);
        EXPECT_EQ(request.AllowedEffects, DROPEFFECT_COPY | DROPEFFECT_MOVE);
        const TToolkitDragData data(request);
        const int y = LineY(e, c.line);
        const int effect = DropAt(e, data, c.atStart ? 1 : e.ed->ClientWidth() - 5, y);
        e.D().SelectionDragEnded(effect);
        EXPECT_EQ(effect, DROPEFFECT_MOVE);
        EXPECT_EQ(e.Text(), c.text);
        ASSERT_EQ(e.UndoCount(), 1);
        e.ed->Undo();
        EXPECT_EQ(e.DVF(), before);
    }
}

// With Ctrl a drag inside one editor copies: the dragged selection's
// content goes in at the drop point, whatever format the editor takes.
TEST(DragCopy, InsideOneEditorCopiesTheDraggedSelection) {
    struct Case {
        const char* what;
        richtext::TDVDragDropFormats accepted;  // 0: the default formats
    };
    const std::vector<Case> cases = {
        {"default formats", 0},
        {"rich text only", richtext::dvddRTF},
        {"Unicode text only", richtext::dvddUnicodeText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ClipEditor e({"uno dos", "tres"});
        if (c.accepted != 0) e.ed->SetAcceptDragDropFormats(c.accepted);
        const std::string before = e.DVF();
        e.Select(0, 4);
        const TToolkitDragData data(OwnDrag(e));
        const int effect = DropAt(e, data, e.ed->ClientWidth() - 5, LineY(e, 1), platform::ssLeft | platform::ssCtrl);
        e.D().SelectionDragEnded(effect);
        EXPECT_EQ(effect, DROPEFFECT_COPY);
        EXPECT_EQ(e.Text(), "uno dos\ntresuno ");
        EXPECT_EQ(e.Selected(), "uno ");
        ASSERT_EQ(e.UndoCount(), 1);
        e.ed->Undo();
        EXPECT_EQ(e.DVF(), before);
    }
}

TEST(DragMove, DropInsideTheRangeChangesNothing) {
    ClipEditor e({"uno dos", "tres"});
    e.Select(0, 7);
    const std::string before = e.DVF();
    const TToolkitDragData data(OwnDrag(e));
    const int effect = DropAt(e, data, 20, LineY(e, 0));
    e.D().SelectionDragEnded(effect);
    EXPECT_EQ(effect, DROPEFFECT_NONE);
    EXPECT_EQ(e.DVF(), before);
    EXPECT_EQ(e.UndoCount(), 0);
}

TEST(DragMove, AMoveElsewhereDeletesTheRangeAtTheEnd) {
    ClipEditor e({"uno dos"});
    e.Select(0, 4);
    EXPECT_EQ(e.D().SelectionDragEffects(), DROPEFFECT_COPY | DROPEFFECT_MOVE);
    e.D().SelectionDragEnded(DROPEFFECT_MOVE);
    EXPECT_EQ(e.Text(), "dos");
    EXPECT_EQ(e.UndoCount(), 1);
}

// A move whose insertion fails after the dragged range went takes the
// deletion back: the document as it was, no step to undo or redo, the range
// selected again, and the end of the drag deletes nothing. With undo off
// (nothing recorded to take back) the dragged data goes back in its place.
class DragMoveFailing : public ::testing::TestWithParam<int> {};

TEST_P(DragMoveFailing, AnInsertionThatFailsLosesNothing) {
    ClipEditor e({"uno dos", "tres"});
    e.ed->SetUndoLimit(GetParam());
    const std::string before = e.DVF();
    int raised = 0;
    e.ed->OnItemAction = [&](richtext::TCustomDocView*, richtext::TDVItemAction action, richtext::TCustomDVItemInfo*,
                             std::string& text) {
        // The moved word arriving after "tres".
        if (raised == 0 && action != richtext::TDVItemAction::dviaRemoving &&
            action != richtext::TDVItemAction::dviaMovingToUndoList && text.find("uno") != std::string::npos &&
            text != "uno dos") {
            ++raised;
            throw std::runtime_error("el manejador falla");
        }
    };
    auto savedHandler = platform::Application().OnException;
    platform::Application().OnException = [](const std::exception&) {};
    e.Select(0, 4);
    const TToolkitDragData data(OwnDrag(e));
    const int effect = DropAt(e, data, e.ed->ClientWidth() - 5, LineY(e, 1));
    e.D().SelectionDragEnded(effect);
    platform::Application().OnException = savedHandler;
    EXPECT_EQ(raised, 1);
    EXPECT_EQ(effect, DROPEFFECT_NONE);
    EXPECT_EQ(e.Text(), "uno dos\ntres");
    EXPECT_EQ(e.DVF(), before);
    EXPECT_EQ(e.UndoCount(), 0);
    EXPECT_EQ(e.RedoCount(), 0);
    EXPECT_EQ(e.Selected(), "uno ");
}

INSTANTIATE_TEST_SUITE_P(UndoOnAndOff, DragMoveFailing, ::testing::Values(-1, 0));

// The whole road of a drag begun in the editor: a press inside the
// selection, the pointer moved past the drag distance, the loop dropping
// back into the editor. The end of the drag reaches the editor also when
// nothing was dropped, so that it stops treating its data as its own move.
TEST(DragMove, ThroughTheDragLoop) {
    ClipEditor e({"uno dos", "tres"});
    const richtext::TDVDrawLineInfo& di = *e.D().DrawLines.Items(e.D().ItemToFirstDrawItem(0));
    const int px = di.Left + 4 - e.D().GetHorzScrollOffset();
    const int py = di.Top + di.Height / 2 - e.D().GetVertScrollOffset();
    const int distance = platform::StartDragDistance();
    std::function<int(const platform::TDragRequest&)> answer;
    int drags = 0;
    platform::SetDragLoopHook([&](const platform::TDragRequest& r) {
        ++drags;
        return answer(r);
    });
    auto drag = [&] { PressMoveRelease(*e.ed, px, py, distance); };

    // Dropped nowhere: nothing changes, and the editor's drag is over.
    e.Select(0, 4);
    answer = [](const platform::TDragRequest&) { return DROPEFFECT_NONE; };
    drag();
    ASSERT_EQ(drags, 1);
    EXPECT_EQ(e.Text(), "uno dos\ntres");
    {
        platform::TDragRequest again;
        again.Source = e.ed.get();
        again.Data = std::make_shared<richtext::TDVDropSource>(e.ed.get());
        const TToolkitDragData stale(again);
        EXPECT_EQ(platform::SendToolkitDrag(*e.ed, TToolkitDrag::Enter, stale, 2, LineY(e, 1)), DROPEFFECT_COPY)
            << "no drag of this editor runs any more";
        platform::SendToolkitDrag(*e.ed, TToolkitDrag::Leave, stale);
    }

    // Dropped past the end of the second line: moved, one step.
    e.Select(0, 4);
    answer = [&](const platform::TDragRequest& r) {
        EXPECT_EQ(r.AllowedEffects, DROPEFFECT_COPY | DROPEFFECT_MOVE);
        const TToolkitDragData data(r);
        return DropAt(e, data, e.ed->ClientWidth() - 5, LineY(e, 1));
    };
    drag();
    ASSERT_EQ(drags, 2);
    EXPECT_EQ(e.Text(), "dos\ntresuno ");
    EXPECT_EQ(e.UndoCount(), 1);
    platform::SetDragLoopHook(nullptr);
}

// A handler that raises as the moved range is deleted at the end of a drag
// ends the drag all the same: the next press in the selection drags again.
TEST(DragMove, AHandlerThatRaisesAtTheEndStillEndsTheDrag) {
    ClipEditor e({"uno dos", "tres"});
    const richtext::TDVDrawLineInfo& di = *e.D().DrawLines.Items(e.D().ItemToFirstDrawItem(0));
    const int px = di.Left + 4 - e.D().GetHorzScrollOffset();
    const int py = di.Top + di.Height / 2 - e.D().GetVertScrollOffset();
    const int distance = platform::StartDragDistance();
    int drags = 0, errors = 0;
    platform::SetDragLoopHook([&](const platform::TDragRequest&) {
        ++drags;
        return DROPEFFECT_MOVE;  // taken by another program
    });
    auto savedHandler = platform::Application().OnException;
    platform::Application().OnException = [&](const std::exception&) { ++errors; };
    e.ed->OnChange = [](platform::TComponent*) { throw std::runtime_error("cambio"); };
    auto drag = [&] { PressMoveRelease(*e.ed, px, py, distance); };
    e.Select(0, 4);
    drag();
    EXPECT_EQ(drags, 1);
    EXPECT_EQ(errors, 1);
    EXPECT_EQ(e.Text(), "dos\ntres");
    EXPECT_FALSE(e.D().IsDragging());
    e.ed->OnChange = nullptr;
    e.Select(0, 3);
    drag();
    EXPECT_EQ(drags, 2);
    EXPECT_EQ(e.Text(), "\ntres");
    platform::Application().OnException = savedHandler;
    platform::SetDragLoopHook(nullptr);
}

// A drag of another editor's selection copies, even while this editor has
// a drag of its own: only a view sharing this editor's document moves.
TEST(DropEffect, AnotherEditorsDragCopies) {
    ClipEditor e({"uno dos", "tres"}), other({"cinco"});
    e.Select(0, 3);
    EXPECT_EQ(e.D().SelectionDragEffects(), DROPEFFECT_COPY | DROPEFFECT_MOVE);
    other.Select(0, 2);
    const TToolkitDragData data(OwnDrag(other));
    EXPECT_EQ(DropAt(e, data, e.ed->ClientWidth() - 5, LineY(e, 1)), DROPEFFECT_COPY);
    EXPECT_EQ(e.Text(), "uno dos\ntresci");
    EXPECT_EQ(other.Text(), "cinco");
    e.D().SelectionDragEnded(DROPEFFECT_NONE);
    other.D().SelectionDragEnded(DROPEFFECT_COPY);
}

namespace {

// "uno dos" / "tres", a label and a numbered label / a 2x2 table / "cinco"
// and a numbered label: the items a drag of whole paragraphs carries
// besides text. The program registers these item types as it starts.
void AddLabelsAndTable(ClipEditor& e) {
    richtext::RegisterStandardItemTypes();
    richtext::RegisterTableItemType();
    richtext::TDVEditDVData& d = e.D();
    auto seq = [&] {
        auto s = std::make_unique<richtext::TDVSeqItemInfo>(&d, "n", richtext::TDVSeqType::dvseqUpperRoman, 0, 0,
                                                            false);
        s->ParaNo = 0;
        s->SetContinuesPara(true);
        d.InsertItemAt(d.ItemListCount(), "", std::move(s));
    };
    auto label = std::make_unique<richtext::TDVLabelItemInfo>(&d, "nota", 0);
    label->ParaNo = 0;
    label->SetContinuesPara(true);
    d.InsertItemAt(d.ItemListCount(), "", std::move(label));
    seq();
    auto table = richtext::TDVTableItemInfo::CreateWithSize(2, 2, &d);
    for (int r = 0; r < 2; ++r)
        for (int col = 0; col < 2; ++col)
            table->GetCell(r, col)->AddStyledText("c" + std::to_string(r) + std::to_string(col), 0, -1);
    table->ParaNo = 0;
    d.InsertItemAt(d.ItemListCount(), "", std::move(table));
    e.ed->AddStyledText("cinco", 0, 0);
    seq();
    e.ed->Format();
    editortest::SettleEvents();
}

// The items of a document: texts, "[label]", "[#number]" for a numbered
// label, "[table a b c d]" with its cells' texts; "/" before a paragraph.
std::string Items(richtext::TCustomDVData& d) {
    std::string s;
    for (int i = 0; i < d.ItemListCount(); ++i) {
        richtext::TCustomDVItemInfo* item = d.GetItem(i);
        if (i > 0 && item->StartsParagraph()) s += "/";
        if (item->StyleNo >= 0) {
            s += d.GetItemRawText(i);
        } else if (auto* seq = dynamic_cast<richtext::TDVSeqItemInfo*>(item)) {
            s += "[#" + seq->GetNumberText(seq->Counter) + "]";
        } else if (auto* label = dynamic_cast<richtext::TDVLabelItemInfo*>(item)) {
            s += "[" + label->Text + "]";
        } else if (auto* t = dynamic_cast<richtext::TDVTableItemInfo*>(item)) {
            s += "[table";
            for (int r = 0; r < t->RowCount(); ++r)
                for (int c = 0; c < t->ColCount(); ++c)
                    if (richtext::TDVTableCellData* cell = t->GetCell(r, c)) s += " " + Items(*cell->GetEditingData());
            s += "]";
        } else {
            s += "<" + std::to_string(item->StyleNo) + ">";
        }
    }
    return s;
}

}  // namespace

// A dragged range holding a label, a numbered label or a table moves or
// copies them with its text (the number counted where they land, the
// cells' texts); a paste of the range does the same. Each is one step
// whose undo gives the document back.
TEST(DragMove, LabelsAndTablesGoWithTheRange) {
    enum TWay { kMove, kCopy, kPaste };
    struct Case {
        const char* what;
        int startNo, startOffs, endNo, endOffs;  // the range
        int dropLine;                            // past the end of this item's line
        TWay way;
        std::string expected;
    };
    const std::string table = "[table c00 c01 c10 c11]";
    const std::vector<Case> cases = {
        {"labels moved", 1, 1, 3, 1, 5, kMove, "uno dos//" + table + "/cinco[#I]tres[nota][#II]"},
        {"labels copied", 1, 1, 3, 1, 5, kCopy, "uno dos/tres[nota][#I]/" + table + "/cinco[#II]tres[nota][#III]"},
        {"labels pasted", 1, 1, 3, 1, 0, kPaste, "uno dostres[nota][#I]/tres[nota][#II]/" + table + "/cinco[#III]"},
        // A range only touching the table leaves it where it is.
        {"labels moved, the range ending before the table", 1, 1, 4, 0, 5, kMove,
         "uno dos/" + table + "/cinco[#I]tres[nota][#II]"},
        {"labels copied, the range ending before the table", 1, 1, 4, 0, 5, kCopy,
         "uno dos/tres[nota][#I]/" + table + "/cinco[#II]tres[nota][#III]"},
        {"text moved, the range starting after the table", 4, 1, 5, 3, 0, kMove,
         "uno dosci/tres[nota][#I]/" + table + "/nco[#II]"},
        {"a table moved", 4, 0, 4, 1, 0, kMove, "uno dos/" + table + "/tres[nota][#I]//cinco[#II]"},
        {"a table copied", 4, 0, 4, 1, 0, kCopy, "uno dos/" + table + "/tres[nota][#I]/" + table + "/cinco[#II]"},
        {"a table and labels moved", 3, 0, 5, 2, 0, kMove, "uno dos[#I]/" + table + "/c/tres[nota]inco[#II]"},
        {"a table pasted", 4, 0, 4, 1, 6, kPaste, "uno dos/tres[nota][#I]/" + table + "/cinco[#II]/" + table},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ClipEditor e({"uno dos", "tres"});
        AddLabelsAndTable(e);
        ASSERT_EQ(Items(e.D()), "uno dos/tres[nota][#I]/" + table + "/cinco[#II]");
        const std::string before = e.DVF();
        e.ed->SelectRange(c.startNo, c.startOffs, c.endNo, c.endOffs);
        const int y = LineY(e, c.dropLine);
        if (c.way == kPaste) {
            platform::TMemoryStream copied;
            copied.WriteString(e.SelectionDVF());
            copied.SetPosition(0);
            e.D().SetCaretAt(c.dropLine, e.D().ItemEndOffset(c.dropLine));
            EXPECT_TRUE(e.ed->InsertDVFFromStream(copied));
        } else {
            const TToolkitDragData data(OwnDrag(e));
            const int effect = DropAt(e, data, e.ed->ClientWidth() - 5, y,
                                      c.way == kCopy ? platform::ssLeft | platform::ssCtrl : platform::ssLeft);
            e.D().SelectionDragEnded(effect);
            EXPECT_EQ(effect, c.way == kCopy ? DROPEFFECT_COPY : DROPEFFECT_MOVE);
        }
        EXPECT_EQ(Items(e.D()), c.expected);
        ASSERT_EQ(e.UndoCount(), 1);
        e.ed->Undo();
        EXPECT_EQ(e.DVF(), before);
    }
}

namespace {

// "uno dos" / a 1x2 table "a b" / a 1x2 table "c d" / "cinco": two tables
// with nothing between them but the break.
void AddTwoTables(ClipEditor& e) {
    richtext::RegisterTableItemType();
    richtext::TDVEditDVData& d = e.D();
    for (const char* texts : {"ab", "cd"}) {
        auto table = richtext::TDVTableItemInfo::CreateWithSize(1, 2, &d);
        for (int col = 0; col < 2; ++col) table->GetCell(0, col)->AddStyledText(std::string(1, texts[col]), 0, -1);
        table->ParaNo = 0;
        d.InsertItemAt(d.ItemListCount(), "", std::move(table));
    }
    e.ed->AddStyledText("cinco", 0, 0);
    e.ed->Format();
    editortest::SettleEvents();
}

}  // namespace

// A range from the end of one table to the start of the next holds only
// the break between them, which stays: a move or a copy of it carries
// nothing and changes nothing, wherever it is dropped (a point outside the
// view included), and its copy as DVF is empty. A range taking in one of
// the tables moves that table alone.
TEST(DragMove, TheBreakBetweenTwoTablesCarriesNothing) {
    enum TWay { kMove, kCopy };
    enum TPoint { kOutside, kLineStart, kLineEnd };  // (-10, -9), or the first line's
    struct Case {
        const char* what;
        int startNo, startOffs, endNo, endOffs;  // the range
        TPoint at;
        TWay way;
        std::string expected;  // empty: as it was, and no step
    };
    const std::string a = "[table a b]", c = "[table c d]";
    const std::vector<Case> cases = {
        {"moved outside the view", 1, 1, 2, 0, kOutside, kMove, ""},
        {"moved to the end of the first line", 1, 1, 2, 0, kLineEnd, kMove, ""},
        {"copied to the start of the first line", 1, 1, 2, 0, kLineStart, kCopy, ""},
        {"backwards, moved to the start of the first line", 2, 0, 1, 1, kLineStart, kMove, ""},
        {"the first table and the break moved", 1, 0, 2, 0, kLineStart, kMove, a + "/uno dos/" + c + "/cinco"},
        {"the break and the second table moved", 1, 1, 2, 1, kLineEnd, kMove, "uno dos/" + c + "/" + a + "/cinco"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        ClipEditor e({"uno dos"});
        AddTwoTables(e);
        ASSERT_EQ(Items(e.D()), "uno dos/" + a + "/" + c + "/cinco");
        const std::string before = e.DVF();
        e.ed->SelectRange(k.startNo, k.startOffs, k.endNo, k.endOffs);
        if (k.expected.empty()) {
            EXPECT_TRUE(e.SelectionDVF().empty());
        }
        const TToolkitDragData data(OwnDrag(e));
        const int x = k.at == kOutside ? -10 : (k.at == kLineStart ? 1 : e.ed->ClientWidth() - 5);
        const int y = k.at == kOutside ? -9 : LineY(e, 0);
        const int effect =
            DropAt(e, data, x, y, k.way == kCopy ? platform::ssLeft | platform::ssCtrl : platform::ssLeft);
        e.D().SelectionDragEnded(effect);
        if (k.expected.empty()) {
            EXPECT_EQ(effect, DROPEFFECT_NONE);
            EXPECT_TRUE(e.DVF() == before) << Items(e.D());
            EXPECT_EQ(e.UndoCount(), 0);
            continue;
        }
        EXPECT_EQ(effect, DROPEFFECT_MOVE);
        EXPECT_EQ(Items(e.D()), k.expected);
        ASSERT_EQ(e.UndoCount(), 1);
        e.ed->Undo();
        EXPECT_EQ(e.DVF(), before);
    }
}
