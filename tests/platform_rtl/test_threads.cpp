// Worker threads: every wait of the protocol returns once the event that
// satisfies it has happened on the other thread, whether the event comes
// before the wait starts, while it starts, or after it has started. A lost
// wake-up shows as a hang, which the test's timeout turns into a failure.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "platform/rtl/Threads.h"

using platform::TThread;

namespace {

// A worker whose Execute is the test's script.
class ScriptThread : public TThread {
public:
    explicit ScriptThread(std::function<void(ScriptThread&)> script)
        : TThread(true), script_(std::move(script)) {}
    ~ScriptThread() override {
        Terminate();
        WaitFor();
    }
    using TThread::ParkWhileSuspended;

protected:
    void Execute() override { script_(*this); }

private:
    std::function<void(ScriptThread&)> script_;
};

// A one-shot signal between the two threads.
class Latch {
public:
    void Open() {
        {
            std::lock_guard lock(mutex_);
            open_ = true;
        }
        cv_.notify_all();
    }
    void Wait() {
        std::unique_lock lock(mutex_);
        cv_.wait(lock, [this] { return open_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    bool open_ = false;
};

// When the event comes: before the other side starts to wait, at once (a
// race with the start of the wait), or later (the other side is waiting).
enum class When { Before, AtOnce, Later };

const When kWhens[] = {When::Before, When::AtOnce, When::Later};
const char* Name(When w) { return w == When::Before ? "before" : w == When::AtOnce ? "at once" : "later"; }

void Pause() { std::this_thread::sleep_for(std::chrono::milliseconds(20)); }

// How many times each timing is tried: the race needs repetitions to show.
int Rounds(When w) { return w == When::AtOnce ? 200 : 3; }

// What a case shares between the worker's event and the window's wait.
struct Shared {
    std::atomic<bool> flag{false};  // written by the worker
    bool windowFlag = false;        // written on the window thread only
};

// The waits of the window thread (WaitRunningSynchronize and WaitFor) and
// the worker's event that satisfies each.
struct WindowWaitCase {
    const char* name;
    std::function<void(ScriptThread&, Shared&)> event;
    std::function<void(ScriptThread&, Shared&)> wait;
    bool eventEndsWorker;  // otherwise the worker lives on until terminated
};

const WindowWaitCase kWindowWaits[] = {
    {"the worker suspends itself",
     [](ScriptThread& t, Shared&) { t.Suspend(); },
     [](ScriptThread& t, Shared&) { TThread::WaitRunningSynchronize([&t] { return t.Suspended(); }); },
     false},
    {"Execute returns",
     [](ScriptThread&, Shared&) {},
     [](ScriptThread& t, Shared&) {
         t.WaitFor();
         EXPECT_TRUE(t.Finished());
     },
     true},
    {"a state the worker changes and announces",
     [](ScriptThread&, Shared& s) {
         s.flag.store(true);
         TThread::NotifySynchronizeWaiters();
     },
     [](ScriptThread&, Shared& s) { TThread::WaitRunningSynchronize([&s] { return s.flag.load(); }); },
     false},
    {"a call the worker queues with Synchronize",
     [](ScriptThread&, Shared& s) {
         TThread::Synchronize([&s] {
             EXPECT_TRUE(TThread::IsMainThread());
             s.windowFlag = true;
         });
     },
     [](ScriptThread&, Shared& s) { TThread::WaitRunningSynchronize([&s] { return s.windowFlag; }); },
     false},
};

TEST(Threads, EveryWaitOfTheWindowThreadReturnsAfterItsEvent) {
    for (const WindowWaitCase& c : kWindowWaits)
        for (When when : kWhens)
            for (int round = 0; round < Rounds(when); ++round) {
                SCOPED_TRACE(std::string(c.name) + ", event " + Name(when));
                Shared shared;
                ScriptThread t([&](ScriptThread& self) {
                    if (when == When::Later) Pause();
                    c.event(self, shared);
                    if (c.eventEndsWorker) return;
                    // Only the event may satisfy the wait: no Finished yet.
                    while (!self.Terminated()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
                });
                t.Resume();
                if (when == When::Before) Pause();
                c.wait(t, shared);
                t.Terminate();
                t.WaitFor();
            }
}

// The worker's waits: parked until Resume or Terminate, each coming from the
// window thread.
TEST(Threads, AParkedWorkerWakesOnResumeAndOnTerminate) {
    struct Case {
        const char* name;
        bool terminate;
    };
    for (const Case c : {Case{"Resume", false}, Case{"Terminate", true}})
        for (When when : kWhens)
            for (int round = 0; round < Rounds(when); ++round) {
                SCOPED_TRACE(std::string(c.name) + ", event " + Name(when));
                Latch suspended;
                std::atomic<int> parkResult{-1};
                ScriptThread t([&](ScriptThread& self) {
                    self.Suspend();
                    suspended.Open();
                    if (when == When::Before) Pause();
                    parkResult.store(self.ParkWhileSuspended() ? 1 : 0);
                });
                t.Resume();
                suspended.Wait();
                if (when == When::Later) Pause();
                if (c.terminate) t.Terminate();
                else t.Resume();
                t.WaitFor();
                EXPECT_EQ(parkResult.load(), c.terminate ? 0 : 1);
            }
}

// A worker that suspends itself while the window thread waits for it in
// the shape of the spelling thread's Stop: the window thread asks, the
// worker may decide to park on its own just then, and the wait must end
// either way.
TEST(Threads, AStopRequestCrossingAWorkerThatParksOnItsOwnEnds) {
    for (int round = 0; round < 500; ++round) {
        std::atomic<bool> stopRequested{false}, acknowledged{false};
        ScriptThread t([&](ScriptThread& self) {
            while (self.ParkWhileSuspended()) {
                if (stopRequested.load()) {
                    self.Suspend();
                    acknowledged.store(true);
                    TThread::NotifySynchronizeWaiters();
                    continue;
                }
                // Nothing left to do: park until resumed.
                if (round % 2) std::this_thread::yield();
                self.Suspend();
            }
        });
        t.Resume();
        if (round % 3 == 0) std::this_thread::sleep_for(std::chrono::microseconds(50));
        stopRequested.store(true);
        TThread::WaitRunningSynchronize([&] { return acknowledged.load() || t.Suspended() || t.Finished(); });
        t.Terminate();
        t.WaitFor();
    }
}

}  // namespace
