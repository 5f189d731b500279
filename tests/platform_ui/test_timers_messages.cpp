// Window timers and posted messages of custom controls: timers tick through
// the message loop and end with their control; posted messages keep their
// order and their payload is freed whether or not it was delivered.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"

using namespace platform;

namespace {

// Runs the message loop until done() or about two seconds have passed.
bool PumpUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        Application().ProcessMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Runs the message loop for a while, for things that must not happen.
void PumpFor(int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        Application().ProcessMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

class TickingView : public TCustomControl {
public:
    explicit TickingView(TWinControl* parent) : TCustomControl(parent) {}
    std::vector<unsigned> ticks;
    std::function<void(unsigned)> onTick;
    void TimerTick(unsigned id) override {
        ticks.push_back(id);
        if (onTick) onTick(id);
    }
};

}  // namespace

TEST(WindowTimers, TickByIdUntilKilled) {
    TForm form;
    TickingView view(&form);
    view.SetTimer(1, 5);
    view.SetTimer(2, 5);
    EXPECT_TRUE(view.TimerRunning(1));
    EXPECT_EQ(view.TimerInterval(2), 5);
    EXPECT_TRUE(view.ticks.empty());  // nothing happens outside the message loop

    auto count = [&](unsigned id) { return std::count(view.ticks.begin(), view.ticks.end(), id); };
    ASSERT_TRUE(PumpUntil([&] { return count(1) >= 2 && count(2) >= 2; }));

    view.KillTimer(1);
    EXPECT_FALSE(view.TimerRunning(1));
    EXPECT_EQ(view.TimerInterval(1), 0);
    view.ticks.clear();
    ASSERT_TRUE(PumpUntil([&] { return count(2) >= 3; }));
    EXPECT_EQ(count(1), 0);

    view.KillTimer(2);
    view.KillTimer(7);  // never set: nothing to do
    view.ticks.clear();
    PumpFor(30);
    EXPECT_TRUE(view.ticks.empty());
}

TEST(WindowTimers, SettingAgainChangesTheInterval) {
    TForm form;
    TickingView view(&form);
    view.SetTimer(1, 100);
    view.SetTimer(1, 300);
    EXPECT_EQ(view.TimerInterval(1), 300);
    view.SetTimer(1, 0);
    EXPECT_EQ(view.TimerInterval(1), 1);  // never a timer that spins the loop
    view.SetTimer(1, 5);
    ASSERT_TRUE(PumpUntil([&] { return view.ticks.size() >= 3; }));
    for (unsigned id : view.ticks) EXPECT_EQ(id, 1u);  // one timer, not one per SetTimer
}

TEST(WindowTimers, TickMayKillItsOwnTimer) {
    TForm form;
    TickingView view(&form);
    view.onTick = [&](unsigned id) { view.KillTimer(id); };
    view.SetTimer(3, 1);
    ASSERT_TRUE(PumpUntil([&] { return !view.ticks.empty(); }));
    PumpFor(20);
    EXPECT_EQ(view.ticks.size(), 1u);
}

TEST(WindowTimers, EndWithTheControl) {
    TForm form;
    int ticksAfter = 0;
    bool gone = false;
    {
        auto view = std::make_unique<TickingView>(&form);
        view->onTick = [&](unsigned) {
            if (gone) ++ticksAfter;
        };
        view->SetTimer(1, 1);
        view->SetTimer(2, 1);
        ASSERT_TRUE(PumpUntil([&] { return view->ticks.size() >= 2; }));
        view->onTick = nullptr;
    }
    gone = true;
    // A timer left behind would tick into freed memory (ASan reports it).
    PumpFor(30);
    EXPECT_EQ(ticksAfter, 0);
}

namespace {

// Counts live payloads so that a test sees each one freed exactly once.
struct CountedPayload : TMessagePayload {
    explicit CountedPayload(int& live, int value) : live_(live), value(value) { ++live_; }
    ~CountedPayload() override { --live_; }
    int& live_;
    int value;
};

class MessageView : public TCustomControl {
public:
    explicit MessageView(TWinControl* parent) : TCustomControl(parent) {}
    std::vector<std::string> got;
    std::unique_ptr<TMessagePayload> kept;
    bool keepPayload = false;
    void DeliverMessage(TPostedMessage& m) override {
        std::string entry = std::to_string(m.Msg) + "/" + std::to_string(m.WParam) + "/" + std::to_string(m.LParam);
        if (auto* p = dynamic_cast<CountedPayload*>(m.Payload.get())) entry += " payload " + std::to_string(p->value);
        got.push_back(entry);
        if (keepPayload) kept = std::move(m.Payload);
        TCustomControl::DeliverMessage(m);
    }
};

constexpr uint32_t kUser = 0x400;

}  // namespace

TEST(PostedMessages, KeepOrderNumbersAndPayload) {
    TForm form;
    MessageView view(&form);
    std::vector<uint32_t> handled;
    view.OnMessage = [&](TComponent*, uint32_t msg, intptr_t, intptr_t) { handled.push_back(msg); };
    int live = 0;
    view.PostMessage(kUser + 15, std::make_unique<CountedPayload>(live, 7), 1, 2);
    view.PostMessage(kUser + 16, 3, 4);
    view.PostMessage(kUser + 15, std::make_unique<CountedPayload>(live, 8));
    EXPECT_EQ(live, 2);
    EXPECT_TRUE(view.got.empty());

    Application().ProcessMessages();
    EXPECT_EQ(view.got, (std::vector<std::string>{"1039/1/2 payload 7", "1040/3/4", "1039/0/0 payload 8"}));
    // Messages without a handler of their own still reach OnMessage.
    EXPECT_EQ(handled, (std::vector<uint32_t>{kUser + 15, kUser + 16, kUser + 15}));
    EXPECT_EQ(live, 0);  // freed after delivery
}

TEST(PostedMessages, ReceiverMayTakeThePayload) {
    TForm form;
    MessageView view(&form);
    view.keepPayload = true;
    int live = 0;
    view.PostMessage(kUser + 15, std::make_unique<CountedPayload>(live, 1));
    Application().ProcessMessages();
    EXPECT_EQ(live, 1);
    ASSERT_NE(view.kept, nullptr);
    view.kept.reset();
    EXPECT_EQ(live, 0);
}

TEST(PostedMessages, PayloadFreedWhenReceiverGoesFirst) {
    TForm form;
    int live = 0;
    auto view = std::make_unique<MessageView>(&form);
    view->PostMessage(kUser + 15, std::make_unique<CountedPayload>(live, 1));
    view->PostMessage(kUser + 15, std::make_unique<CountedPayload>(live, 2), 5, 6);
    EXPECT_EQ(live, 2);
    view.reset();
    EXPECT_EQ(live, 0);  // not leaked, and never delivered to the freed control
    Application().ProcessMessages();
    EXPECT_EQ(live, 0);
}

TEST(PostedMessages, HandlerMayDestroyTheReceiver) {
    TForm form;
    int live = 0;
    auto view = std::make_unique<MessageView>(&form);
    std::vector<uint32_t> handled;
    view->OnMessage = [&](TComponent*, uint32_t msg, intptr_t, intptr_t) {
        handled.push_back(msg);
        view.reset();  // the first message ends the control; the second must not arrive
    };
    view->PostMessage(kUser + 15, std::make_unique<CountedPayload>(live, 1));
    view->PostMessage(kUser + 16, std::make_unique<CountedPayload>(live, 2));
    Application().ProcessMessages();
    EXPECT_EQ(handled, (std::vector<uint32_t>{kUser + 15}));
    EXPECT_EQ(live, 0);
}
