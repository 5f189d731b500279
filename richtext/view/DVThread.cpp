/*
 * Walks the words of a view's document on a low-priority thread and records the misspelt ones on
 * their items. The position is a stack of frames: the root document at the bottom, and above it
 * the nested documents being walked, innermost last. Execute parks, pauses or runs one Step per
 * turn; a Step moves the position, or loads an item and checks one word, and CommitItem passes an
 * item's results to the window thread. The window thread brackets its edits with Stop and
 * Continue. The position and the pending restart are shared under mutex_, while the run state
 * travels in atomics.
 */
#include "richtext/view/DVThread.h"

#include <chrono>

#include "platform/rtl/CodePage.h"
#include "richtext/model/CDVData.h"
#include "richtext/model/DVStyle.h"
#include "richtext/model/DVUni.h"
#include "richtext/view/CDVFData.h"
#include "richtext/view/DocView.h"

namespace richtext {

std::shared_ptr<TDVSpellClock> DVSpellClock;

TDVWordEnumThreadFactory DVWordEnumThreadFactory = [] { return std::make_unique<TDVWordEnumThread>(); };

// ---------------------------------------------------------------------------
// The steady clock

int64_t TDVSteadySpellClock::NowMs() {
    using namespace std::chrono;
    // Counts from the steady clock's own epoch, which WaitUntil relies on when it turns a deadline
    // back into a time point.
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Returns at once when interrupted() already holds, and tests it again after each wake, so a
// spurious wake does not end the wait. The test runs with mutex_ held and so must not call Wake.
void TDVSteadySpellClock::WaitUntil(int64_t deadlineMs, const std::function<bool()>& interrupted) {
    std::unique_lock lock(mutex_);
    const auto deadline = std::chrono::steady_clock::time_point(std::chrono::milliseconds(deadlineMs));
    cv_.wait_until(lock, deadline, [&] { return interrupted(); });
}

// The caller changes the state that interrupted() reads before calling this. Taking the mutex for
// a moment means a waiter either has yet to test, and sees the change, or is already asleep and
// gets the notification. Without it the notification could fall between test and sleep, and the
// waiter would sleep until its deadline.
void TDVSteadySpellClock::Wake() {
    { std::lock_guard lock(mutex_); }
    cv_.notify_all();
}

namespace {

// Bound of the descent into nested documents.
constexpr size_t kMaxDepth = 256;

// 0x92 is the curly apostrophe of 8-bit Windows text, whose bytes LoadItem widens unchanged;
// 0x2019 is the same character in Unicode text.
bool IsApostrophe(char16_t c) { return c == 0x27 || c == 0x92 || c == 0x2019; }

}  // namespace

// ---------------------------------------------------------------------------
// Window thread

TDVWordEnumThread::TDVWordEnumThread() : platform::TThread(true) {
    // Stop and Finish raise this to normal while they wait, so that the thread reaches its parking
    // point or its end sooner.
    SetPriority(platform::TThreadPriority::tpLowest);
}

TDVWordEnumThread::~TDVWordEnumThread() { Finish(); }

void TDVWordEnumThread::Init(TCustomDocView* view) {
    std::lock_guard lock(mutex_);
    view_ = view;
    clock_ = DVSpellClock ? DVSpellClock : std::make_shared<TDVSteadySpellClock>();
    stack_.clear();
    // This root frame stays at the bottom of the stack for good: Step pops nested frames only, and
    // SetPositionLocked takes the root from the front.
    stack_.push_back(Frame{&view->DVData(), 0, {}, 0});
    restartData_ = nullptr;
    restartItemNo_ = -1;
    restartOffset_ = 0;
    resetPosition_ = false;
    wordInProgress_.store(false);
    paused_.store(false);
    resumedAgain_.store(false);
    if (state_.load() != stFinished) state_.store(stRunning);
}

void TDVWordEnumThread::Stop(bool reset) {
    if (state_.load() == stFinished) return;
    if (reset) {
        std::lock_guard lock(mutex_);
        restartData_ = nullptr;
        restartItemNo_ = -1;
    }
    if (!Suspended()) {
        state_.store(stStopRequested);
        SetPriority(platform::TThreadPriority::tpNormal);
        if (clock_) clock_->Wake();
        // The thread may itself be blocked in Synchronize, waiting for the window thread to run
        // CommitItem's change. A plain wait here would then deadlock.
        WaitRunningSynchronize(
            [this] { return state_.load() != stStopRequested || Suspended() || Finished(); });
        Suspend();
    }
    // Parked (or about to park with nothing left to read): stopped until Continue.
    state_.store(stStopped);
    // The item is touched only once the thread has parked. A completed walk stands one past the
    // last item, hence the range test.
    if (reset) {
        std::lock_guard lock(mutex_);
        if (!stack_.empty()) {
            const Frame& f = stack_.back();
            if (f.ItemNo >= 0 && f.ItemNo < f.Data->ItemListCount())
                f.Data->GetItem(f.ItemNo)->ClearLiveSpellingResult();
        }
    }
    // Makes the next Step load the item again, since the copied text may no longer match the
    // document after an edit.
    wordInProgress_.store(false);
    SetPriority(platform::TThreadPriority::tpLowest);
}

void TDVWordEnumThread::Continue() {
    if (state_.load() == stFinished) return;
    {
        std::lock_guard lock(mutex_);
        if (restartItemNo_ >= 0 && restartData_ != nullptr) {
            SetPositionLocked(restartData_, restartItemNo_);
            wordInProgress_.store(false);
        }
        restartData_ = nullptr;
        restartItemNo_ = -1;
    }
    // Both flags are set before the state and Resume, so that the thread's first turn finds the
    // pause and does not go straight to a word.
    paused_.store(true);
    resumedAgain_.store(true);
    state_.store(stRunning);
    Resume();
}

// Afterwards Stop and Continue return at once. clock_ is still null when Init was never called.
void TDVWordEnumThread::Finish() {
    if (state_.load() != stFinished) {
        state_.store(stStopRequested);
        SetPriority(platform::TThreadPriority::tpNormal);
    }
    Terminate();
    if (clock_) clock_->Wake();
    WaitFor();
    state_.store(stFinished);
}

// Within one document the lower item wins, then the lower offset: with (5, 3) pending, (5, 7) is
// ignored and (4, 9) replaces it. The offset only ranks requests, as Continue restarts at the
// beginning of the item. Where two documents cannot be compared, the new position is taken.
void TDVWordEnumThread::SetRestartPosition(TCustomDVData* data, int itemNo, int offset) {
    std::lock_guard lock(mutex_);
    if (restartItemNo_ >= 0 && restartData_ == data &&
        (restartItemNo_ < itemNo || (restartItemNo_ == itemNo && restartOffset_ <= offset)))
        return;
    if (restartItemNo_ >= 0 && restartData_ != nullptr && restartData_ != data) {
        // Another document: keep whichever comes first.
        try {
            if (TCustomDVData::CompareDocPositions(restartData_, restartItemNo_, data, itemNo) < 0) return;
        } catch (const std::exception&) {
        }
    }
    restartData_ = data;
    restartItemNo_ = itemNo;
    restartOffset_ = offset;
}

void TDVWordEnumThread::RestartFromItem(TCustomDVData* data, int itemNo) {
    if (!RestartPending() || !IsBeforeOrAt(data, itemNo)) return;
    if (itemNo >= 0 && itemNo < data->ItemListCount()) data->GetItem(itemNo)->ClearLiveSpellingResult();
    // Locked only here because RestartPending and IsBeforeOrAt take the same non-recursive mutex.
    std::lock_guard lock(mutex_);
    restartData_ = data;
    restartItemNo_ = itemNo;
    restartOffset_ = 0;
}

void TDVWordEnumThread::RemoveData(TCustomDVData* data) {
    std::lock_guard lock(mutex_);
    // The frames are left alone and only flagged; Step cuts the stack back to the root before it
    // reads a frame again.
    for (const Frame& f : stack_)
        if (f.Data == data) resetPosition_ = true;
    if (restartData_ == data) {
        restartData_ = nullptr;
        restartItemNo_ = -1;
    }
}

bool TDVWordEnumThread::IsBeforeOrAt(TCustomDVData* data, int itemNo) {
    std::lock_guard lock(mutex_);
    // With no usable position the answer is true, as it is when the comparison throws: the doubt
    // costs a second check of some items, not a missed one.
    if (stack_.empty() || resetPosition_) return true;
    const Frame& f = stack_.back();
    try {
        return TCustomDVData::CompareDocPositions(data, itemNo, f.Data, f.ItemNo) <= 0;
    } catch (const std::exception&) {
        return true;
    }
}

bool TDVWordEnumThread::RestartPending() {
    std::lock_guard lock(mutex_);
    return restartItemNo_ >= 0;
}

TCustomDVData* TDVWordEnumThread::CurrentData() {
    std::lock_guard lock(mutex_);
    return stack_.empty() ? nullptr : stack_.back().Data;
}

int TDVWordEnumThread::CurrentItemNo() {
    std::lock_guard lock(mutex_);
    return stack_.empty() ? -1 : stack_.back().ItemNo;
}

// Rebuilds the walk down to (data, itemNo): the chain of holding items from
// the root, each frame knowing which of its item's documents is walked.
void TDVWordEnumThread::SetPositionLocked(TCustomDVData* data, int itemNo) {
    std::vector<std::pair<TCustomDVData*, int>> chain;
    TCustomDVData* root = stack_.empty() ? data : stack_.front().Data;
    // Climbs from the target to the root, so the chain is innermost first. The bound also ends a
    // parent chain that loops.
    for (size_t n = 0; data != nullptr && n < kMaxDepth; ++n) {
        chain.push_back({data, itemNo});
        if (data == root) break;
        TCustomDVData* up = nullptr;
        int upItem = -1;
        data->GetParentItemPosition(up, upItem);
        data = up;
        itemNo = upItem;
    }
    if (chain.empty() || chain.back().first != root) {
        // Not inside this document: start over.
        stack_.clear();
        stack_.push_back(Frame{root, 0, {}, 0});
        return;
    }
    stack_.clear();
    // Read backwards to put the root first. For item 3 of a cell held by root item 7, the chain is
    // (cell, 3), (root, 7), and the frames become root at 7, with SubIndex at that cell, then cell
    // at 3.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        Frame f{it->first, std::max(it->second, 0), {}, 0};
        auto next = it + 1;
        if (next != chain.rend() && f.ItemNo < f.Data->ItemListCount()) {
            f.Subs = SubDocumentsOf(f.Data->GetItem(f.ItemNo));
            // The size stands for "not found" until the loop meets the next document of the chain.
            f.SubIndex = f.Subs.size();
            for (size_t i = 0; i < f.Subs.size(); ++i)
                if (f.Subs[i] == next->first) f.SubIndex = i;
            if (f.SubIndex == f.Subs.size()) {
                // The document is no longer held there: go on after the item.
                f.Subs.clear();
                ++f.ItemNo;
                stack_.push_back(std::move(f));
                return;
            }
        }
        stack_.push_back(std::move(f));
    }
}

// ---------------------------------------------------------------------------
// The thread

// Parking is the whole acknowledgement, and the thread's last write before
// it parks: Stop's wait may end the moment it is visible, and Stop itself
// then writes stStopped. A write of the state after it could land after the
// Continue that follows and leave the thread parked for good.
void TDVWordEnumThread::AckStop() { Suspend(); }

// A turn does at most one Step, so a stop request waits for one word's check or one commit at the
// longest. The state is read afresh after each of them.
void TDVWordEnumThread::Execute() {
    while (ParkWhileSuspended()) {
        OnParkDecision(false);
        if (state_.load() == stStopRequested) {
            AckStop();
            continue;
        }
        if (state_.load() != stRunning) {
            Suspend();
            continue;
        }
        if (paused_.load()) {
            // Checking goes on kPauseMs after the last Continue.
            resumedAgain_.store(false);
            // A Continue during the wait sets resumedAgain_ again. With one at 0 ms and another at
            // 30 ms, the wait ends at 50, paused_ stays set, and the next turn waits until 100.
            const int64_t deadline = clock_->NowMs() + kPauseMs;
            clock_->WaitUntil(deadline, [this] { return state_.load() != stRunning || Terminated(); });
            if (!resumedAgain_.load()) paused_.store(false);
            continue;
        }
        Step();
    }
}

// The caller holds mutex_.
void TDVWordEnumThread::NextItemLocked() {
    ++stack_.back().ItemNo;
    wordInProgress_.store(false);
}

// mutex_ covers the reading and moving of the position, and is released before the spelling
// handler or Synchronize runs. The window thread takes the same mutex, so holding it while waiting
// for that thread could deadlock.
void TDVWordEnumThread::Step() {
    std::unique_lock lock(mutex_);
    if (resetPosition_) {
        resetPosition_ = false;
        // The root keeps its item, so a table that lost a cell is entered again from its first
        // cell; items already marked as checked are passed over.
        Frame root = stack_.front();
        stack_.clear();
        stack_.push_back(Frame{root.Data, root.ItemNo, {}, 0});
        wordInProgress_.store(false);
    }
    if (stack_.empty()) {
        Suspend();
        return;
    }
    Frame& f = stack_.back();
    if (!wordInProgress_.load()) {
        if (f.ItemNo >= f.Data->ItemListCount()) {
            if (stack_.size() == 1) {
                // The whole document is checked: let what is queued run,
                // then wait for the next edit.
                lock.unlock();
                Synchronize([] {});
                // Queued calls have just run and may have stopped or continued the thread, so the
                // state is tested again before parking.
                if (state_.load() == stRunning && !paused_.load()) {
                    OnParkDecision(true);
                    // Stop may have asked meanwhile: parking answers it too
                    // (Suspend wakes its wait).
                    Suspend();
                }
                return;
            }
            stack_.pop_back();
            Frame& p = stack_.back();
            // With two cells, SubIndex goes from 0 to 1 and the second cell is pushed; at 2 the
            // list is used up and the parent moves past the table.
            if (++p.SubIndex < p.Subs.size()) {
                TCustomDVData* next = p.Subs[p.SubIndex];
                stack_.push_back(Frame{next, 0, {}, 0});
            } else {
                p.Subs.clear();
                NextItemLocked();
            }
            return;
        }
        TCustomDVItemInfo* item = f.Data->GetItem(f.ItemNo);
        // A negative style number marks an item that is not text, which may hold documents to
        // descend into. Past kMaxDepth such an item is skipped.
        if (item->StyleNo < 0 || (item->ItemState & dvisSpellChecked) != 0) {
            std::vector<TCustomDVData*> subs =
                item->StyleNo < 0 && stack_.size() < kMaxDepth ? SubDocumentsOf(item) : std::vector<TCustomDVData*>{};
            if (!subs.empty()) {
                f.Subs = std::move(subs);
                f.SubIndex = 0;
                TCustomDVData* first = f.Subs[0];
                stack_.push_back(Frame{first, 0, {}, 0});
            } else {
                NextItemLocked();
            }
            return;
        }
        // An item loaded again after a stop starts with an empty list, so its words are not
        // recorded twice.
        found_.clear();
        if (!LoadItem(f.Data, f.ItemNo)) {
            lock.unlock();
            // found_ is empty here, so the commit removes old marks and flags the item as checked,
            // which keeps later walks from loading it again.
            CommitItem();
            lock.lock();
            // The lock was released meanwhile, so the stack is tested again.
            if (!stack_.empty()) NextItemLocked();
            return;
        }
        wordInProgress_.store(true);
    }
    int start = 0, length = 0;
    if (!NextWord(start, length)) {
        lock.unlock();
        CommitItem();
        lock.lock();
        if (!stack_.empty()) NextItemLocked();
        return;
    }
    lock.unlock();
    // chars_ has one unit per byte of 8-bit text, so the same start and length also fit raw_.
    std::string word = unicode_ ? platform::Utf16ToUtf8(std::u16string_view(chars_).substr(static_cast<size_t>(start), static_cast<size_t>(length)))
                                : ConvertTextToUTF8(codePage_, std::string_view(raw_).substr(static_cast<size_t>(start), static_cast<size_t>(length)));
    bool misspelled = false;
    // The handler runs on this thread, not on the window thread.
    if (view_ != nullptr && view_->OnSpellingCheck) view_->OnSpellingCheck(view_, word, styleNo_, misspelled);
    // Starts are stored counting from 1: in "It's bad", with the space a delimiter, "bad" begins
    // at index 5 and is recorded as (6, 3).
    if (misspelled) found_.push_back({start + 1, length});
}

// Copies the text, so that later Steps can take it word by word. False means the text is not to be
// checked, and chars_ is then empty.
bool TDVWordEnumThread::LoadItem(TCustomDVData* data, int itemNo) {
    TCustomDVItemInfo* item = data->GetItem(itemNo);
    raw_ = data->GetItemTextR(itemNo);
    styleNo_ = data->ResolveStyleNo(item->StyleNo, item->ParaNo);
    unicode_ = IsUnicodeItemText(item->ItemOptions);
    codePage_ = data->GetStyleCodePage(styleNo_);
    pos_ = 0;
    chars_.clear();
    // Text that is markup for a writer (raw HTML or RTF) is no language.
    if (TDVStyle* style = data->GetDVStyle(); style != nullptr && styleNo_ >= 0 && styleNo_ < style->TextStyles().Count()) {
        const auto& font = static_cast<const TFontInfo&>(style->TextStyles().Item(styleNo_));
        if ((font.Options & (dvteoHTMLCode | dvteoRTFCode)) != 0) return false;
    }
    if (unicode_) {
        chars_ = CopyBytesToWideString(raw_);
    } else {
        chars_.reserve(raw_.size());
        // The unsigned type matters: byte 0x92 becomes 0x0092, which IsApostrophe knows, where a
        // signed char would give 0xFF92.
        for (unsigned char c : raw_) chars_.push_back(static_cast<char16_t>(c));
    }
    return true;
}

// Apostrophes at either end stay outside the word: "'don't'" gives start 1, length 5. pos_ is left
// on the character that ended the word, and the next call skips it. A word found has at least one
// character.
bool TDVWordEnumThread::NextWord(int& start, int& length) {
    TCustomDVData* data = stack_.back().Data;
    const size_t n = chars_.size();
    auto delimiter = [data](char16_t c) { return c < 0x20 || data->IsDelimiter(c); };
    while (pos_ < n && (IsApostrophe(chars_[pos_]) || delimiter(chars_[pos_]))) ++pos_;
    if (pos_ >= n) return false;
    const size_t first = pos_;
    while (pos_ < n) {
        const char16_t c = chars_[pos_];
        if (IsApostrophe(c)) {
            // Inside a word only: a letter must follow.
            if (pos_ + 1 < n && !IsApostrophe(chars_[pos_ + 1]) && !delimiter(chars_[pos_ + 1])) {
                ++pos_;
                continue;
            }
            break;
        }
        if (delimiter(c)) break;
        ++pos_;
    }
    start = static_cast<int>(first);
    length = static_cast<int>(pos_ - first);
    return true;
}

// Replaces the item's spelling results with what this pass found, marks it
// checked and repaints what changed; on the window thread.
void TDVWordEnumThread::CommitItem() {
    TCustomDVData* data = nullptr;
    int itemNo = -1;
    {
        std::lock_guard lock(mutex_);
        if (stack_.empty()) return;
        data = stack_.back().Data;
        itemNo = stack_.back().ItemNo;
    }
    const std::vector<std::pair<int, int>> found = std::move(found_);
    found_.clear();
    TCustomDocView* view = view_;
    // The lambda refers to the local found, so it depends on Synchronize returning only after it
    // has run.
    Synchronize([data, itemNo, &found, view] {
        if (itemNo < 0 || itemNo >= data->ItemListCount()) return;
        TCustomDVItemInfo* item = data->GetItem(itemNo);
        if (item->StyleNo < 0) return;
        const bool had = item->WordPainters != nullptr;
        item->ClearLiveSpellingResult();
        for (const auto& [start, length] : found) item->AddMisspelling(start, length);
        item->ItemState = static_cast<uint8_t>(item->ItemState | dvisSpellChecked);
        // An item that had no marks and gets none looks the same, so it is not repainted.
        if (!had && found.empty()) return;
        auto* formatted = dynamic_cast<TCustomDVFormattedData*>(data);
        // Only the root document's own draw items can be repainted singly; a change in a nested
        // document repaints the whole view.
        if (formatted != nullptr && data == &view->DVData() && formatted->DrawLines.Count() > 0) {
            const int first = formatted->FindFirstDrawItemOfItem(itemNo);
            const int last = formatted->ItemToLastDrawItem(itemNo);
            for (int d = first; first >= 0 && d <= last && d < formatted->DrawLines.Count(); ++d)
                formatted->InvalidateDrawItem(d, 0);
        } else if (view != nullptr && !view->Destroying()) {
            view->Invalidate();
        }
    });
}

}  // namespace richtext
