// Resizing a picture of a focused editor with the mouse, events sent as the
// toolkit delivers them: which selections get a resizer, the cursor over a
// handle, a drag of a handle as one undo step with OnItemResize, Escape
// during the drag, read-only editors.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "EditorOnForm.h"
#include "BeepCounter.h"
#include "EditDocs.h"
#include "platform/ui/Forms.h"
#include "platform/ui/UiTesting.h"
#include "richtext/edit/DVEdit.h"
#include "richtext/edit/DVResize.h"
#include "richtext/model/DVItemGraphic.h"

namespace editor_resize_test {

using namespace richtext;
using namespace platform;

using editortest::SettleEvents;

// "ab", a 60 x 40 picture (item 1) and "cd" in one paragraph of a focused
// editor on a shown form.
struct PictureEditor {
    TDVStyle style;
    TForm form;
    std::unique_ptr<TDocViewEdit> ed;
    TDVGraphicItemInfo* pic = nullptr;
    int changes = 0;
    struct Resize {
        TCustomDVData* data;
        int itemNo, v1, v2;
    };
    std::vector<Resize> resizes;

    explicit PictureEditor(int spacing = 0) {
        while (style.TextStyles().Count() < 1) style.TextStyles().Add();
        style.TextStyles().Items(0).FontName = "Arial";
        style.TextStyles().Items(0).Size = 10;
        if (style.ParaStyles().Count() < 1) style.ParaStyles().Add();
        form.SetBounds(0, 0, 400, 300);
        ed = std::make_unique<TDocViewEdit>(&form);
        ed->SetAlign(TAlign::alClient);
        ed->SetStyle(&style);
        ed->OnChange = [this](TComponent*) { ++changes; };
        ed->OnItemResize = [this](TCustomDocViewEdit* sender, TCustomDVData* data, int itemNo, int v1, int v2) {
            EXPECT_EQ(sender, ed.get());
            resizes.push_back({data, itemNo, v1, v2});
        };
        AddText("ab", true);
        auto item = std::make_unique<TDVGraphicItemInfo>(&D(), std::make_unique<TBitmap>(60, 40), 0);
        item->StyleNo = dvsPicture;
        item->ItemOptions = dvioSameAsPrev;
        item->Spacing = spacing;
        pic = item.get();
        D().InsertItemAt(D().ItemListCount(), "picture", std::move(item));
        AddText("cd", false);
        ed->Format();
        form.Show();
        ed->SetFocus();
        SettleEvents();
        D().SetCaretAt(0, 1);
    }
    ~PictureEditor() { form.Hide(); }

    TDVEditDVData& D() { return ed->EditData(); }
    void AddText(const std::string& text, bool newPara) {
        auto item = std::make_unique<TDVTextItemInfo>(&D());
        item->StyleNo = 0;
        item->ParaNo = 0;
        if (!newPara) item->ItemOptions = dvioSameAsPrev;
        D().InsertItemAt(D().ItemListCount(), text, std::move(item));
    }
    void SelectPicture() { ed->SelectRange(1, 0, 1, 1); }
    // Handle 2 (bottom right) in client coordinates: 3 pixels inside the
    // picture's corner.
    TPoint Handle2() {
        const TDVDrawLineInfo* di = D().DrawLines.Items(D().FindFirstDrawItemOfItem(1));
        return TPoint(di->Left + di->Width - 3 - D().GetHorzScrollOffset(),
                      di->Top + di->Height - 3 - D().GetVertScrollOffset());
    }
    int32_t Attr(int n) {
        int32_t v = -1;
        pic->ReadIntAttribute(n, v);
        return v;
    }
    void Mouse(TToolkitMouse kind, TPoint p, TShiftState shift = 0) {
        SendToolkitMouse(*ed, kind, TMouseButton::mbLeft, p.X, p.Y, shift);
        SettleEvents();
    }
};

TEST(EditorResize, WhichSelectionsGetAResizer) {
    PictureEditor e;
    EXPECT_EQ(e.D().ItemResizer, nullptr) << "no selection";
    struct Case {
        const char* what;
        int si, so, ei, eo;
        int single;
    };
    const Case cases[] = {
        {"the picture exactly", 1, 0, 1, 1, 1},
        {"from the end of the text before to the start of the text after", 0, 3, 2, 1, 1},
        {"backwards", 1, 1, 1, 0, 1},
        {"the picture and one character", 0, 2, 1, 1, -1},
        {"one character", 0, 1, 0, 2, -1},
        {"the whole text item before", 0, 1, 0, 3, 0},
    };
    for (const Case& c : cases) {
        e.ed->SelectRange(c.si, c.so, c.ei, c.eo);
        EXPECT_EQ(e.D().GetSingleSelectedItem(), c.single) << c.what;
        const bool resizer = c.single == 1;
        EXPECT_EQ(e.D().ItemResizer != nullptr, resizer) << c.what;
        if (resizer) {
            EXPECT_EQ(e.D().ItemResizer->ItemNo, 1) << c.what;
        }
    }
    // The settings that refuse one.
    e.SelectPicture();
    ASSERT_NE(e.D().ItemResizer, nullptr);
    e.ed->SetEditorOptions(e.ed->EditorOptions() | dvoNoImageResize);
    e.SelectPicture();
    EXPECT_EQ(e.D().ItemResizer, nullptr) << "dvoNoImageResize";
    e.ed->SetEditorOptions(e.ed->EditorOptions() & ~dvoNoImageResize);
    e.ed->SetReadOnly(true);
    EXPECT_EQ(e.D().ItemResizer, nullptr) << "read-only";
    e.ed->SetFlags(e.ed->Flags() | 0x0200);
    e.SelectPicture();
    EXPECT_NE(e.D().ItemResizer, nullptr) << "read-only with state bit 0x0200";
    e.ed->SetFlags(e.ed->Flags() & ~0x0200);
    e.ed->SetReadOnly(false);
    // A selection by keys: Shift+Right from before the picture.
    e.D().SetCaretAt(0, 3);
    e.ed->Format();
    e.D().SetCaretAt(0, 3);
    SendToolkitKey(*e.ed, kToolkitKeyRight, "", ssShift);
    SettleEvents();
    EXPECT_EQ(e.D().GetSingleSelectedItem(), 1);
    EXPECT_NE(e.D().ItemResizer, nullptr) << "selected by Shift+Right";
    SendToolkitKey(*e.ed, kToolkitKeyRight, "", 0);
    SettleEvents();
    EXPECT_EQ(e.D().ItemResizer, nullptr) << "the selection collapsed";
}

TEST(EditorResize, CursorOverTheHandles) {
    PictureEditor e;
    e.SelectPicture();
    ASSERT_NE(e.D().ItemResizer, nullptr);
    const TPoint h2 = e.Handle2();
    e.Mouse(TToolkitMouse::Move, h2);
    EXPECT_EQ(ShownCursorShape(*e.ed), TCursorShape::csSizeNWSE);
    const TDVDrawLineInfo* di = e.D().DrawLines.Items(e.D().FindFirstDrawItemOfItem(1));
    // Handle 5, the middle of the right side.
    e.Mouse(TToolkitMouse::Move, TPoint(h2.X, di->Top + di->Height / 2 - e.D().GetVertScrollOffset()));
    EXPECT_EQ(ShownCursorShape(*e.ed), TCursorShape::csSizeWE);
    // Away from the handles the editor's own cursor shows again.
    e.Mouse(TToolkitMouse::Move, TPoint(h2.X + 60, h2.Y + 60));
    EXPECT_NE(ShownCursorShape(*e.ed), TCursorShape::csSizeWE);
}

TEST(EditorResize, DragOfHandle2IsOneStep) {
    PictureEditor e(5);
    e.SelectPicture();
    ASSERT_NE(e.D().ItemResizer, nullptr);
    const std::string before = edittest::Dump(e.D());
    const int steps = e.D().UndoList().Count();
    const TPoint h2 = e.Handle2();
    e.Mouse(TToolkitMouse::Press, h2);
    EXPECT_TRUE(e.D().ItemResizing());
    EXPECT_EQ(ShownCursorShape(*e.ed), TCursorShape::csCross);
    // 10 right and 20 down: the frame, spacing included, is 80 x 70; the
    // corner keeps the picture's proportions (60 x 40 scaled by 70 / 40 is
    // 105 x 70), and the spacing comes off again.
    e.Mouse(TToolkitMouse::Move, TPoint(h2.X + 5, h2.Y + 20), ssLeft);
    EXPECT_TRUE(e.D().ItemResizer->Dragging);
    e.Mouse(TToolkitMouse::Move, TPoint(h2.X + 10, h2.Y + 20), ssLeft);
    e.Mouse(TToolkitMouse::Release, TPoint(h2.X + 10, h2.Y + 20));
    EXPECT_FALSE(e.D().ItemResizing());
    EXPECT_EQ(e.Attr(4), 60);
    EXPECT_EQ(e.Attr(3), 95);
    EXPECT_EQ(e.D().UndoList().Count(), steps + 1);
    ASSERT_EQ(e.resizes.size(), 1u);
    EXPECT_EQ(e.resizes[0].data, &e.D());
    EXPECT_EQ(e.resizes[0].itemNo, 1);
    EXPECT_EQ(e.resizes[0].v1, -1);
    EXPECT_EQ(e.resizes[0].v2, -1);
    EXPECT_EQ(e.changes, 1);
    EXPECT_NE(ShownCursorShape(*e.ed), TCursorShape::csCross) << "the cursor is restored";
    // The resizer stays on the picture with its new size, the picture
    // still selected.
    ASSERT_NE(e.D().ItemResizer, nullptr);
    EXPECT_EQ(e.D().GetSingleSelectedItem(), 1);
    EXPECT_EQ(e.D().ItemResizer->Width, 105);
    EXPECT_EQ(e.D().ItemResizer->Height, 70);
    // One undo takes it all back.
    SendToolkitKey(*e.ed, 'Z', std::string(1, '\x1A'), ssCtrl);
    SettleEvents();
    EXPECT_EQ(edittest::Dump(e.D()), before);
    EXPECT_EQ(e.D().UndoList().Count(), steps);
}

TEST(EditorResize, EscapeCancelsTheDrag) {
    PictureEditor e;
    e.SelectPicture();
    ASSERT_NE(e.D().ItemResizer, nullptr);
    const std::string before = edittest::Dump(e.D());
    const int steps = e.D().UndoList().Count();
    const TPoint h2 = e.Handle2();
    e.Mouse(TToolkitMouse::Press, h2);
    e.Mouse(TToolkitMouse::Move, TPoint(h2.X + 30, h2.Y + 30), ssLeft);
    EXPECT_TRUE(e.D().ItemResizer->FrameShown());
    SendToolkitKey(*e.ed, kToolkitKeyEscape, "\x1b", 0);
    SettleEvents();
    EXPECT_FALSE(e.D().ItemResizer->Dragging);
    EXPECT_FALSE(e.D().ItemResizer->FrameShown()) << "the frame is erased";
    EXPECT_NE(ShownCursorShape(*e.ed), TCursorShape::csCross) << "the cursor is restored";
    // Moves after Escape change nothing; the release applies nothing.
    e.Mouse(TToolkitMouse::Move, TPoint(h2.X + 50, h2.Y + 50), ssLeft);
    e.Mouse(TToolkitMouse::Release, TPoint(h2.X + 50, h2.Y + 50));
    EXPECT_EQ(edittest::Dump(e.D()), before);
    EXPECT_EQ(e.D().UndoList().Count(), steps);
    EXPECT_TRUE(e.resizes.empty());
    EXPECT_EQ(e.changes, 0);
    EXPECT_EQ(e.D().GetSingleSelectedItem(), 1) << "the selection stays";
    // Escape without a drag is the editor's ordinary key.
    SendToolkitKey(*e.ed, kToolkitKeyEscape, "\x1b", 0);
    SettleEvents();
    EXPECT_EQ(edittest::Dump(e.D()), before);
}

TEST(EditorResize, ReadOnlyRefusesTheSize) {
    testsupport::BeepCounter beeps;
    PictureEditor e;
    e.ed->SetFlags(e.ed->Flags() | 0x0200);
    e.ed->SetReadOnly(true);
    e.SelectPicture();
    ASSERT_NE(e.D().ItemResizer, nullptr);
    const std::string before = edittest::Dump(e.D());
    const TPoint h2 = e.Handle2();
    e.Mouse(TToolkitMouse::Press, h2);
    e.Mouse(TToolkitMouse::Move, TPoint(h2.X + 30, h2.Y + 30), ssLeft);
    e.Mouse(TToolkitMouse::Release, TPoint(h2.X + 30, h2.Y + 30));
    // The state bit gives a read-only editor the handles, but the editor
    // refuses the change: a beep, nothing changed.
    EXPECT_EQ(edittest::Dump(e.D()), before);
    EXPECT_TRUE(e.resizes.empty());
    EXPECT_EQ(beeps.beeps, 1);
    EXPECT_FALSE(e.D().ItemResizing());
}

}  // namespace editor_resize_test
