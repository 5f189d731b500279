// The live-spelling thread over a view: words of 8-bit and Unicode items
// and of table cells reach the checker as UTF-8 and misspelt ones are
// marked at their exact place; edits played as the editor plays them
// restart checking only when they lie before the thread; the pause after
// edits; stopping and finishing while the checker is busy.
#include <algorithm>
#include <atomic>

#include "SpellTestSupport.h"
#include "richtext/edit/DVTable.h"

using namespace spelltest;

namespace {

// "Un ñandú xyzzy l'amour 'entre' qwe" in Windows-1252.
const std::string kLatin = "Un \xF1" "and\xFA xyzzy l'amour 'entre' qwe";

// A new cell holds an empty item before what is added to it.
TCustomDVItemInfo* LastItem(TCustomDVData& data) { return data.GetItem(data.ItemListCount() - 1); }

struct Document : SpellView {
    TDVTableItemInfo* table = nullptr;

    Document() {
        RegisterTableItemType();
        words.known = {"Un", "\xC3\xB1" "and\xC3\xBA", "l'amour", "entre", "buen", "hola", "fin"};
        view->AddStyledText(kLatin, 0, 0);                                         // item 0
        view->AddStyledText(Utf16Bytes("\xC3\xB1" "and\xC3\xBA \xC3\xB1" "andu"), 1, 0);  // item 1
        auto t = TDVTableItemInfo::CreateWithSize(1, 2, &Data());
        table = t.get();
        table->GetCell(0, 0)->AddStyledText("buen dia", 0, 0);
        table->GetCell(0, 1)->AddStyledText("hola", 0, 0);
        view->AddItem("", std::move(t));                                           // item 2
        view->AddStyledText("fin zzz", 0, 0);                                      // item 3
        form.Show();
        view->Format();
    }
};

// Starts live spelling with a checker that holds the thread on the word
// "gate" until a stop is asked for, and asks for the stop once the thread is
// there, so that the thread acknowledges right at that word.
void StartAndStopAtGate(SpellView& v) {
    struct Gate {
        std::atomic<bool> reached{false};
        std::atomic<TDVWordEnumThread*> thread{nullptr};
    };
    auto gate = std::make_shared<Gate>();
    v.words.onCheck = [gate](const std::string& w) {
        if (w != "gate" || gate->reached.exchange(true)) return;
        while (gate->thread.load()->State() != TDVWordEnumThread::stStopRequested)
            std::this_thread::sleep_for(std::chrono::microseconds(100));
    };
    v.view->StartLiveSpelling();
    gate->thread = v.Thread();
    while (!gate->reached.load()) {
        Application().ProcessMessages();
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    v.Thread()->Stop(false);
}

}  // namespace

TEST(LiveSpelling, MarksMisspeltWordsOfEveryKindOfItem) {
    Document d;
    d.view->StartLiveSpelling();
    ASSERT_TRUE(d.PumpUntilIdle());

    using M = std::vector<std::pair<int, int>>;
    EXPECT_EQ(Marks(d.Data().GetItem(0)), (M{{10, 5}, {32, 3}}));
    EXPECT_EQ(Marks(d.Data().GetItem(1)), (M{{7, 5}}));
    EXPECT_EQ(Marks(LastItem(*d.table->GetCell(0, 0))), (M{{6, 3}}));
    EXPECT_TRUE(Marks(LastItem(*d.table->GetCell(0, 1))).empty());
    EXPECT_EQ(Marks(d.Data().GetItem(3)), (M{{5, 3}}));

    // Both forms of the same word arrive as the same UTF-8; apostrophes
    // inside a word belong to it, around it they do not.
    EXPECT_EQ(d.words.TimesAsked("\xC3\xB1" "and\xC3\xBA"), 2u);
    EXPECT_EQ(d.words.TimesAsked("l'amour"), 1u);
    EXPECT_EQ(d.words.TimesAsked("entre"), 1u);
    EXPECT_EQ(d.words.TimesAsked("'entre'"), 0u);
    for (int i = 0; i < d.Data().ItemListCount(); ++i) {
        if (d.Data().GetItem(i)->StyleNo >= 0) { EXPECT_TRUE(d.Data().GetItem(i)->ItemState & dvisSpellChecked) << i; }
    }

    // Started again: the results are made anew, not doubled.
    d.view->StartLiveSpelling();
    ASSERT_TRUE(d.PumpUntilIdle());
    EXPECT_EQ(Marks(d.Data().GetItem(0)), (M{{10, 5}, {32, 3}}));

    d.view->ClearLiveSpelling();
    EXPECT_EQ(d.Thread(), nullptr);
    EXPECT_TRUE(Marks(d.Data().GetItem(0)).empty());
    EXPECT_TRUE(Marks(LastItem(*d.table->GetCell(0, 0))).empty());
}

TEST(LiveSpelling, NothingStartsWithoutHandlerOrStyle) {
    SpellView v;
    v.view->AddStyledText("abc", 0, 0);
    v.view->OnSpellingCheck = nullptr;
    v.view->StartLiveSpelling();
    EXPECT_EQ(v.Thread(), nullptr);
}

TEST(LiveSpelling, AnEditBeforeTheThreadRestartsThereAnEditAfterItDoesNot) {
    auto clock = std::make_shared<TestClock>();
    ClockScope scope(clock);
    SpellView v;
    v.words.known = {"aa", "bb", "cc", "gate"};
    for (int i = 0; i < 8; ++i) v.view->AddStyledText(i == 3 ? "gate" : "aa bb", 0, 0);
    v.form.Show();
    v.view->Format();

    // The checker holds the thread on item 3 until the stop is asked for,
    // so the thread acknowledges right there.
    StartAndStopAtGate(v);
    ASSERT_EQ(v.Thread()->CurrentItemNo(), 3);

    // After the thread: its position stays.
    std::string t = v.Data().GetItemTextR(6);
    v.Data().SetItemRawText(6, t + " zz");
    v.view->LiveSpellingAdjustOnInsert(&v.Data(), 6, 6, 3);
    EXPECT_FALSE(v.Thread()->RestartPending());
    v.Thread()->Continue();
    ASSERT_TRUE(clock->WaitForWaiter(50));
    EXPECT_EQ(v.Thread()->CurrentItemNo(), 3);

    // Before it: the thread goes back to the edited item.
    v.Insert(v.Data(), 1, 1, "qq ");
    EXPECT_FALSE(v.Thread()->RestartPending());  // applied by Continue
    EXPECT_EQ(v.Thread()->CurrentItemNo(), 1);

    ASSERT_TRUE(clock->WaitForWaiter(50));
    clock->Advance(50);
    ASSERT_TRUE(v.PumpUntilIdle());
    using M = std::vector<std::pair<int, int>>;
    EXPECT_EQ(Marks(v.Data().GetItem(1)), (M{{1, 2}}));
    EXPECT_EQ(Marks(v.Data().GetItem(6)), (M{{7, 2}}));
    EXPECT_EQ(v.words.TimesAsked("qq"), 1u);
    EXPECT_EQ(v.words.TimesAsked("zz"), 1u);
    // Items 0 and 2 were checked before and are not asked again.
    EXPECT_EQ(v.words.TimesAsked("aa"), 8u);  // items 0..7 but 3, item 1 twice
}

TEST(LiveSpelling, EditsWithinThePauseRestartOnceAfterTheLast) {
    auto clock = std::make_shared<TestClock>();
    ClockScope scope(clock);
    SpellView v;
    v.words.known = {"aa"};
    v.view->AddStyledText("aa aa", 0, 0);
    v.view->AddStyledText("aa", 0, 0);
    v.ShowAndStart();
    ASSERT_TRUE(v.PumpUntilIdle());
    const size_t before = v.words.AskedCount();

    v.Insert(v.Data(), 0, 1, "xx ");
    ASSERT_TRUE(clock->WaitForWaiter(50));
    clock->Advance(30);
    v.Insert(v.Data(), 1, 1, "yy ");
    ASSERT_TRUE(clock->WaitForWaiter(80));
    EXPECT_EQ(v.words.AskedCount(), before);

    clock->Advance(20);  // 50 ms after the first edit, 20 after the second
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    Application().ProcessMessages();
    EXPECT_EQ(clock->Waiting(), 80);
    EXPECT_EQ(v.words.AskedCount(), before);

    clock->Advance(30);
    ASSERT_TRUE(v.PumpUntilIdle());
    EXPECT_EQ(clock->Deadlines(), (std::vector<int64_t>{50, 80}));
    EXPECT_EQ(v.words.TimesAsked("xx"), 1u);
    EXPECT_EQ(v.words.TimesAsked("yy"), 1u);
    using M = std::vector<std::pair<int, int>>;
    EXPECT_EQ(Marks(v.Data().GetItem(0)), (M{{1, 2}}));
    EXPECT_EQ(Marks(v.Data().GetItem(1)), (M{{1, 2}}));
}

namespace {

// A checker that takes its time over every word.
struct SlowDocument : SpellView {
    std::atomic<int> entered{0}, left{0};
    SlowDocument() {
        for (int i = 0; i < 50; ++i) view->AddStyledText("slow words here", 0, 0);
        words.onCheck = [this](const std::string&) {
            ++entered;
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            ++left;
        };
        form.Show();
        view->Format();
        view->StartLiveSpelling();
        while (entered.load() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
};

}  // namespace

TEST(LiveSpelling, ClearWaitsOnlyForTheWordInHand) {
    SlowDocument d;
    d.view->Clear();
    EXPECT_EQ(d.Thread(), nullptr);
    const int n = d.entered.load();
    EXPECT_EQ(d.left.load(), n);
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    EXPECT_EQ(d.entered.load(), n);
    EXPECT_LE(n, 3);
}

TEST(LiveSpelling, DestroyingTheViewEndsTheThread) {
    struct Watched : TDVWordEnumThread {
        explicit Watched(std::atomic<bool>* gone) : gone_(gone) {}
        ~Watched() override {
            Finish();
            gone_->store(Finished());
        }
        std::atomic<bool>* gone_;
    };
    std::atomic<bool> gone{false};
    ThreadFactoryScope factory([&] { return std::make_unique<Watched>(&gone); });
    {
        SlowDocument d;
        d.view.reset();
        const int n = d.entered.load();
        EXPECT_EQ(d.left.load(), n);
        EXPECT_TRUE(gone.load());
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        EXPECT_EQ(d.entered.load(), n);
    }
}

TEST(LiveSpelling, TheViewsOwnChangesStopTheThread) {
    ClockScope scope(std::make_shared<NoPauseClock>());
    SpellView v;
    v.words.known = {"ok"};
    v.view->AddStyledText("ok", 0, 0);
    v.ShowAndStart();
    // Appending while the thread runs: every added word is checked once the
    // thread goes on, and the walk never reads a half-changed list.
    for (int i = 0; i < 200; ++i) v.view->AddStyledText(i % 2 ? "ok ok" : "ok bad" + std::to_string(i % 7), 0, 0);
    ASSERT_TRUE(v.PumpUntilIdle());
    for (int i = 1; i <= 200; ++i) {
        const auto marks = Marks(v.Data().GetItem(i));
        if (i % 2) EXPECT_EQ(marks.size(), 1u) << i;
        else EXPECT_TRUE(marks.empty()) << i;
    }
}

namespace {

// A thread that dawdles where it decides whether to park, so that Stop
// writes its request in the middle of that decision as often as possible.
struct DawdlingThread : TDVWordEnumThread {
    void OnParkDecision(bool) override { std::this_thread::sleep_for(std::chrono::microseconds(100)); }
};

// A thread that, once armed, holds its decision to park at the end of the
// document until Stop has asked it to stop.
struct CrossingThread : TDVWordEnumThread {
    std::atomic<bool> armed{false};
    std::atomic<bool> deciding{false};
    void OnParkDecision(bool atEnd) override {
        if (!atEnd || !armed.exchange(false)) return;
        deciding.store(true);
        for (int i = 0; i < 5000 && State() != stStopRequested; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
};

// A thousand random edits, each stopping the thread wherever it is, then
// every mark checked once the thread has caught up. The message loop runs
// every pumpEvery rounds: that lets the thread's end-of-document call
// through, after which it decides to park while the next edit stops it.
void StopEditContinueRounds(int pumpEvery) {
    ClockScope scope(std::make_shared<NoPauseClock>());
    SpellView v;
    v.words.known = {"good"};
    for (int i = 0; i < 40; ++i) v.view->AddStyledText("good good good", 0, 0);
    v.ShowAndStart();
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % 1000;
    };
    for (int round = 0; round < 1000; ++round) {
        const int itemNo = static_cast<int>(next() % 40);
        const std::string text = v.Data().GetItemTextR(itemNo);
        if (next() % 3 == 0 && text.size() > 5) {
            v.Thread()->Stop(false);
            v.Data().SetItemRawText(itemNo, text.substr(0, text.size() - 5));
            v.view->LiveSpellingAdjustOnDelete(&v.Data(), itemNo, static_cast<int>(text.size()) - 4, 5);
            v.Thread()->Continue();
        } else {
            v.Insert(v.Data(), itemNo, static_cast<int>(text.size()) + 1, next() % 2 ? " good" : " bad");
        }
        if (round % pumpEvery == 0) Application().ProcessMessages();
    }
    ASSERT_TRUE(v.PumpUntilIdle());
    // Every word but "good" is marked, and nothing else.
    for (int i = 0; i < 40; ++i) {
        const std::string text = v.Data().GetItemTextR(i);
        std::vector<std::pair<int, int>> expected;
        for (size_t p = 0; p < text.size();) {
            if (text[p] == ' ') {
                ++p;
                continue;
            }
            const size_t end = std::min(text.find(' ', p), text.size());
            if (text.compare(p, end - p, "good") != 0)
                expected.push_back({static_cast<int>(p) + 1, static_cast<int>(end - p)});
            p = end;
        }
        auto marks = Marks(v.Data().GetItem(i));
        std::sort(marks.begin(), marks.end());
        EXPECT_EQ(marks, expected) << i << ": " << text;
    }
}

}  // namespace

// The CTest entries "LiveSpelling.OneCore" and "LiveSpelling.TwoCores" run
// these again pinned with taskset.
TEST(LiveSpelling, AThousandStopEditContinueRounds) { StopEditContinueRounds(16); }

// Stop asks just as the thread, done with the document, decides to park:
// parking must answer the request and wake Stop's wait.
TEST(LiveSpelling, AStopCrossingTheDecisionToParkReturns) {
    ClockScope scope(std::make_shared<NoPauseClock>());
    CrossingThread* thread = nullptr;
    ThreadFactoryScope factory([&thread] {
        auto t = std::make_unique<CrossingThread>();
        t->armed.store(true);
        thread = t.get();
        return t;
    });
    {
        SpellView v;
        v.words.known = {"good"};
        v.view->AddStyledText("good bad", 0, 0);
        v.ShowAndStart();
        ASSERT_NE(thread, nullptr);
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!thread->deciding.load() && std::chrono::steady_clock::now() < limit) {
            Application().ProcessMessages();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        ASSERT_TRUE(thread->deciding.load());
        v.Thread()->Stop(false);
        EXPECT_EQ(v.Thread()->State(), TDVWordEnumThread::stStopped);
        v.Thread()->Continue();
        ASSERT_TRUE(v.PumpUntilIdle());
        EXPECT_EQ(Marks(v.Data().GetItem(0)), (std::vector<std::pair<int, int>>{{6, 3}}));
    }
}

TEST(LiveSpelling, AThousandRoundsWithAThreadThatDawdlesBeforeParking) {
    ThreadFactoryScope factory([] { return std::make_unique<DawdlingThread>(); });
    StopEditContinueRounds(1);
}

TEST(LiveSpelling, ACellFreedUnderTheThreadIsLeftSafely) {
    auto clock = std::make_shared<TestClock>();
    ClockScope scope(clock);
    RegisterTableItemType();
    SpellView v;
    v.words.known = {"aa", "gate", "bb"};
    v.view->AddStyledText("aa", 0, 0);
    auto t = TDVTableItemInfo::CreateWithSize(1, 2, &v.Data());
    TDVTableItemInfo* table = t.get();
    table->GetCell(0, 0)->AddStyledText("gate bb", 0, 0);
    table->GetCell(0, 1)->AddStyledText("bb", 0, 0);
    v.view->AddItem("", std::move(t));
    v.view->AddStyledText("zz", 0, 0);
    v.form.Show();
    v.view->Format();

    StartAndStopAtGate(v);
    ASSERT_EQ(v.Thread()->CurrentData(), table->GetCell(0, 0));

    // The editor's part when a table goes: every cell is announced first.
    v.view->LiveSpellingRemoveData(table->GetCell(0, 0));
    v.view->LiveSpellingRemoveData(table->GetCell(0, 1));
    v.Data().DeleteItems(1, 1);
    EXPECT_TRUE(v.Thread()->IsBeforeOrAt(&v.Data(), 1));
    v.Thread()->Continue();
    ASSERT_TRUE(clock->WaitForWaiter(50));
    clock->Advance(50);
    ASSERT_TRUE(v.PumpUntilIdle());
    using M = std::vector<std::pair<int, int>>;
    EXPECT_EQ(Marks(v.Data().GetItem(1)), (M{{1, 2}}));
}
