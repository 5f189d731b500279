// The live-spelling thread: walks the words of a view's document (table
// cells included), asks the view's OnSpellingCheck handler about each, and
// records misspelt words on their items, which painting underlines.
//
// The thread reads the document without a lock. The window thread stops it
// (Stop waits for the acknowledgement, running the synchronize queue) before
// every change of the document and lets it continue afterwards; every
// change the thread makes to items runs on the window thread through
// Synchronize. Checking resumes 50 ms after the last Continue, on a clock
// that tests may replace.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/rtl/Threads.h"

namespace richtext {

class TCustomDocView;
class TCustomDVData;

// The clock and the wait of the pause after an edit.
class TDVSpellClock {
public:
    virtual ~TDVSpellClock() = default;
    virtual int64_t NowMs() = 0;
    // Waits until NowMs() reaches deadlineMs or interrupted() holds.
    virtual void WaitUntil(int64_t deadlineMs, const std::function<bool()>& interrupted) = 0;
    // Wakes a waiter so that it tests interrupted() again.
    virtual void Wake() = 0;
};

// The steady clock and a condition-variable wait.
class TDVSteadySpellClock : public TDVSpellClock {
public:
    int64_t NowMs() override;
    void WaitUntil(int64_t deadlineMs, const std::function<bool()>& interrupted) override;
    void Wake() override;

private:
    std::mutex mutex_;
    std::condition_variable cv_;
};

// The clock a thread takes at Init; nullptr: a steady clock of its own.
extern std::shared_ptr<TDVSpellClock> DVSpellClock;

class TDVWordEnumThread : public platform::TThread {
public:
    // The pause between the last Continue and checking again.
    static constexpr int kPauseMs = 50;
    // States.
    enum : int { stRunning = 0, stStopRequested = 1, stStopped = 2, stFinished = 3 };

    TDVWordEnumThread();
    // Finishes the thread.
    ~TDVWordEnumThread() override;

    // Binds the view and its document; the position goes to the start.
    void Init(TCustomDocView* view);
    // Stops the thread and waits for its acknowledgement. reset: the pending
    // restart is dropped and the current item's results are cleared.
    void Stop(bool reset);
    // Applies a pending restart and lets the thread go on after the pause.
    void Continue();
    // Ends the thread and joins it.
    void Finish();
    // Keeps the earliest of the pending restart and (data, itemNo, offset).
    void SetRestartPosition(TCustomDVData* data, int itemNo, int offset);
    // When a restart is pending and (data, itemNo) is not after the current
    // position: checking restarts from that item.
    void RestartFromItem(TCustomDVData* data, int itemNo);
    // data (a table cell) is about to be freed: the position leaves it.
    void RemoveData(TCustomDVData* data);
    // Whether (data, itemNo) lies at or before the current position.
    bool IsBeforeOrAt(TCustomDVData* data, int itemNo);

    int State() const { return state_.load(); }
    // True while the thread waits out the pause after an edit.
    bool Paused() const { return paused_.load(); }
    // The end of the document was reached and nothing is pending.
    bool Idle() const { return Suspended() && state_.load() == stRunning && !paused_.load(); }
    // A restart position is pending.
    bool RestartPending();
    // The current position (window thread, while stopped or idle).
    TCustomDVData* CurrentData();
    int CurrentItemNo();

protected:
    void Execute() override;
    // Called where the thread decides whether to park: at the start of every
    // turn of its loop, and (atEnd) between reading the state and parking
    // once the whole document is checked. Does nothing; a test's thread
    // waits there to meet Stop in the middle of the decision.
    virtual void OnParkDecision(bool atEnd) { (void)atEnd; }

private:
    struct Frame {
        TCustomDVData* Data = nullptr;
        int ItemNo = 0;
        std::vector<TCustomDVData*> Subs;  // of the item being walked, when descended
        size_t SubIndex = 0;
    };

    // One step of the walk (thread side). False: nothing more to do now.
    void Step();
    bool LoadItem(TCustomDVData* data, int itemNo);
    bool NextWord(int& start, int& length);
    void CommitItem();
    void SetPositionLocked(TCustomDVData* data, int itemNo);
    void NextItemLocked();
    void AckStop();

    TCustomDocView* view_ = nullptr;
    std::shared_ptr<TDVSpellClock> clock_;

    // Guarded by mutex_: the position, the pending restart and the flags
    // the window thread sets.
    std::mutex mutex_;
    std::vector<Frame> stack_;
    TCustomDVData* restartData_ = nullptr;
    int restartItemNo_ = -1;
    int restartOffset_ = 0;
    bool resetPosition_ = false;

    std::atomic<int> state_{stRunning};
    std::atomic<bool> paused_{false};
    std::atomic<bool> resumedAgain_{false};
    std::atomic<bool> wordInProgress_{false};
    std::atomic<bool> finishing_{false};

    // The item being read (thread side, valid while a word is in progress).
    std::u16string chars_;   // 8-bit bytes widened, or UTF-16 units
    std::string raw_;        // the item text as stored
    bool unicode_ = false;
    unsigned codePage_ = 0;
    int32_t styleNo_ = 0;
    size_t pos_ = 0;
    std::vector<std::pair<int, int>> found_;
};

// Makes the view's spelling thread; tests and applications may replace it.
using TDVWordEnumThreadFactory = std::function<std::unique_ptr<TDVWordEnumThread>()>;
extern TDVWordEnumThreadFactory DVWordEnumThreadFactory;

}  // namespace richtext
