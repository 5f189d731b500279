// Undo in an editor's document checks the touched items again, even when
// the thread had already walked past them.
#include <chrono>
#include <set>
#include <thread>

#include <gtest/gtest.h>

#include "EditDocs.h"
#include "richtext/edit/DVUndo.h"
#include "richtext/view/DVThread.h"

using namespace edittest;

namespace {

bool PumpUntilIdle(TDocView& view) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < limit) {
        platform::Application().ProcessMessages();
        if (view.LiveSpellingThread() == nullptr || view.LiveSpellingThread()->Idle()) return true;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return false;
}

std::vector<std::pair<int, int>> Marks(TCustomDVItemInfo* item) {
    std::vector<std::pair<int, int>> marks;
    if (item->WordPainters)
        for (int i = 0; i < item->WordPainters->Count(); ++i)
            marks.push_back({item->WordPainters->GetItem(i)->StartOffs, item->WordPainters->GetItem(i)->Length});
    return marks;
}

}  // namespace

TEST(LiveSpellingUndo, UndoneTextIsCheckedAgain) {
    EditDoc doc;
    doc.Text("aa");
    doc.Text("bb");
    doc.Text("zz aa");
    doc.view->Format();
    const std::set<std::string> known = {"aa", "bb"};
    doc.view->OnSpellingCheck = [&known](TCustomDocView*, const std::string& w, int, bool& misspelled) {
        misspelled = known.count(w) == 0;
    };
    doc.view->StartLiveSpelling();
    ASSERT_TRUE(PumpUntilIdle(*doc.view));
    using M = std::vector<std::pair<int, int>>;
    ASSERT_EQ(Marks(doc.D().GetItem(2)), (M{{1, 2}}));

    // Typed as the editor types: "zz aa" becomes "zz aax".
    TDVWordEnumThread* thread = doc.view->LiveSpellingThread();
    thread->Stop(false);
    doc.D().SetItemRawText(2, "zz aax");
    doc.Undo().AddTyping(2, 6, false);
    doc.view->LiveSpellingAdjustOnInsert(&doc.D(), 2, 6, 1);
    thread->Continue();
    ASSERT_TRUE(PumpUntilIdle(*doc.view));
    ASSERT_EQ(Marks(doc.D().GetItem(2)), (M{{1, 2}, {4, 3}}));

    // The undo clears the item's marks; the thread, already at the end,
    // goes back to it.
    thread->Stop(false);
    doc.Undo().Undo(doc.D());
    ASSERT_EQ(doc.D().GetItemRawText(2), "zz aa");
    EXPECT_TRUE(thread->RestartPending());
    thread->Continue();
    ASSERT_TRUE(PumpUntilIdle(*doc.view));
    EXPECT_EQ(Marks(doc.D().GetItem(2)), (M{{1, 2}}));
    EXPECT_TRUE(doc.D().GetItem(2)->ItemState & dvisSpellChecked);
}
