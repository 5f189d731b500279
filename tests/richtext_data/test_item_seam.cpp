// Pictures, controls and list markers reach their document only through the
// hooks: a document that is not document data hears the same calls.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DataTestDocs.h"

using namespace datatest;

namespace {

// A document that is only hooks and records every call the items make.
class THooksDoc : public TDVDocumentHooks {
public:
    // Its value is never read; GetControl hands out its address, and the tests compare a control's
    // parent with that address.
    int view = 0;  // stands for the control that shows the document
    bool animate = false;
    std::vector<std::string> calls;

    void* GetControl() override { return &view; }
    bool GetAnimationMode() override { return animate; }
    bool IsFormattedData() override { return true; }
    void NotifyControlAction(TDVControlAction action, int itemNo, TCustomDVItemInfo*) override {
        calls.push_back("action " + std::to_string(static_cast<int>(action)) + " " + std::to_string(itemNo));
    }
    // The text handed back is built from the format number alone, so an item's output shows which
    // format it asked for: format 2 gives "<2>".
    bool DoSaveComponentToFile(platform::TDocControl*, TDVSaveFormat format, std::string& text) override {
        text = "<" + std::to_string(static_cast<int>(format)) + ">";
        calls.push_back("save " + std::to_string(static_cast<int>(format)));
        return true;
    }
    void RegisterMarker(int itemNo, TDVMarkerItemInfo*) override {
        calls.push_back("register " + std::to_string(itemNo));
    }
    void UnregisterMarker(TDVMarkerItemInfo*) override { calls.push_back("unregister"); }
};

}  // namespace

TEST(ItemSeam, ControlItemTellsAnyDocument) {
    THooksDoc doc;
    auto control = std::make_unique<TFakeControl>(30, 10);
    // The item takes over the control, so the test watches the parent through this raw pointer,
    // which is valid only while the item lives.
    TFakeControl* fake = control.get();
    TDVControlItemInfo item(&doc, std::move(control), 0);

    std::string text;
    item.Inserting(&doc, text, false);
    EXPECT_EQ(fake->parent, &doc.view);
    item.MovingToUndoList(4, &doc);
    EXPECT_EQ(fake->parent, nullptr);
    item.MovingFromUndoList(4, &doc);
    EXPECT_EQ(fake->parent, &doc.view);
    // While loading, the control waits outside any view.
    item.Inserting(&doc, text, true);
    EXPECT_EQ(fake->parent, nullptr);

    item.GetPlainText(text, &doc, 0, 0, false);
    EXPECT_EQ(text, "<0>");
    platform::TMemoryStream rtf, html;
    TDVRTFSaveInfo rtfInfo;
    TDVHTMLSaveInfo htmlInfo;
    item.WriteRTF(rtf, &doc, 0, "", rtfInfo);
    item.WriteHTML(html, &doc, 0, "", htmlInfo);
    EXPECT_EQ(rtf.AsString(), "<2>");
    EXPECT_EQ(html.AsString(), "<1>");

    // The two Inserting calls leave no entry. Going to the undo list and coming back report
    // actions 1 and 2 with item number 4, then each writer asks once for its own format.
    const std::vector<std::string> expected = {"action 1 4", "action 2 4", "save 0", "save 2", "save 1"};
    EXPECT_EQ(doc.calls, expected);
}

TEST(ItemSeam, MarkerRegistersWithAnyDocument) {
    THooksDoc doc;
    TDVMarkerItemInfo marker(&doc, 0, 0, 1, false);
    marker.MovingToUndoList(2, &doc);
    marker.MovingFromUndoList(5, &doc);
    // Building the marker reports nothing. Coming back registers it under the number given at that
    // moment, 5, not the 2 it left with.
    const std::vector<std::string> expected = {"unregister", "register 5"};
    EXPECT_EQ(doc.calls, expected);
}

TEST(ItemSeam, PictureAnimatesOnlyWhenTheDocumentSaysSo) {
    int made = 0;
    // The factory is global and the lambda below refers to the local made, so the old factory must
    // be put back before the test returns. The EXPECT checks do not return early, so the last line
    // is reached.
    const TDVAnimatorFactory saved = DVAnimatorFactory;
    DVAnimatorFactory = [&](TDVGraphicItemInfo&, TDVDocumentHooks*, std::unique_ptr<TDVAnimator>&) { ++made; };
    THooksDoc doc;
    TDVGraphicItemInfo picture(&doc);
    picture.PrepareAnimation(&doc);
    EXPECT_EQ(made, 0);
    doc.animate = true;
    picture.PrepareAnimation(&doc);
    EXPECT_EQ(made, 1);
    DVAnimatorFactory = saved;
}
