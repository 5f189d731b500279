// A view over a small style sheet (text style 0 plain 8-bit, 1 Unicode)
// with a word-list spelling checker, a test clock for the pause after
// edits, and helpers that play the editor's part around an edit.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/rtl/CodePage.h"
#include "platform/ui/Forms.h"
#include "richtext/model/DVStyle.h"
#include "richtext/model/DVUni.h"
#include "richtext/view/DVThread.h"
#include "richtext/view/DocView.h"

namespace spelltest {

using namespace richtext;
using platform::Application;

// The pause clock of the tests: time moves only when a test says so.
class TestClock : public TDVSpellClock {
public:
    int64_t NowMs() override {
        std::lock_guard lock(mutex_);
        return now_;
    }
    void WaitUntil(int64_t deadlineMs, const std::function<bool()>& interrupted) override {
        std::unique_lock lock(mutex_);
        deadlines_.push_back(deadlineMs);
        waiting_ = deadlineMs;
        cv_.notify_all();
        cv_.wait(lock, [&] { return now_ >= deadlineMs || interrupted(); });
        waiting_ = -1;
        cv_.notify_all();
    }
    void Wake() override {
        { std::lock_guard lock(mutex_); }
        cv_.notify_all();
    }
    void Advance(int64_t ms) {
        std::lock_guard lock(mutex_);
        now_ += ms;
        cv_.notify_all();
    }
    // Waits (a few seconds at most) until the thread waits for deadline.
    bool WaitForWaiter(int64_t deadline) {
        std::unique_lock lock(mutex_);
        return cv_.wait_for(lock, std::chrono::seconds(10), [&] { return waiting_ == deadline; });
    }
    int64_t Waiting() {
        std::lock_guard lock(mutex_);
        return waiting_;
    }
    std::vector<int64_t> Deadlines() {
        std::lock_guard lock(mutex_);
        return deadlines_;
    }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    int64_t now_ = 0;
    int64_t waiting_ = -1;
    std::vector<int64_t> deadlines_;
};

// No pause at all: the thread runs flat out between edits.
class NoPauseClock : public TDVSpellClock {
public:
    int64_t NowMs() override { return 0; }
    void WaitUntil(int64_t, const std::function<bool()>&) override {}
    void Wake() override {}
};

// Installs a maker of spelling threads for the views made while it lives.
struct ThreadFactoryScope {
    explicit ThreadFactoryScope(TDVWordEnumThreadFactory factory) : saved(std::move(DVWordEnumThreadFactory)) {
        DVWordEnumThreadFactory = std::move(factory);
    }
    ~ThreadFactoryScope() { DVWordEnumThreadFactory = std::move(saved); }
    TDVWordEnumThreadFactory saved;
};

// Installs a clock for the threads made while it lives.
struct ClockScope {
    explicit ClockScope(std::shared_ptr<TDVSpellClock> clock) { DVSpellClock = std::move(clock); }
    ~ClockScope() { DVSpellClock.reset(); }
};

// The words the checker knows; every check is recorded.
struct WordList {
    std::set<std::string> known;
    std::function<void(const std::string&)> onCheck;  // runs on the spelling thread
    std::mutex mutex;
    std::vector<std::string> asked;

    bool Check(const std::string& word) {
        if (onCheck) onCheck(word);
        std::lock_guard lock(mutex);
        asked.push_back(word);
        return known.count(word) == 0;
    }
    size_t AskedCount() {
        std::lock_guard lock(mutex);
        return asked.size();
    }
    size_t TimesAsked(const std::string& word) {
        std::lock_guard lock(mutex);
        size_t n = 0;
        for (const std::string& w : asked) n += w == word;
        return n;
    }
};

inline void MakeSheet(TDVStyle& style) {
    while (style.TextStyles().Count() > 1) style.TextStyles().Delete(style.TextStyles().Count() - 1);
    TFontInfo& plain = style.TextStyles().Items(0);
    plain.FontName = "Arial";
    plain.Size = 10;
    TFontInfo& wide = style.TextStyles().Add();
    wide.FontName = "Arial";
    wide.Size = 10;
    wide.Unicode = true;
}

// UTF-8 to the UTF-16 bytes a Unicode item stores.
inline std::string Utf16Bytes(const std::string& utf8) { return CopyWideStringToBytes(platform::Utf8ToUtf16(utf8)); }

struct SpellView {
    TDVStyle style;
    platform::TForm form;
    std::unique_ptr<TDocView> view;
    WordList words;

    SpellView() {
        MakeSheet(style);
        form.SetBounds(0, 0, 500, 400);
        view = std::make_unique<TDocView>(&form);
        view->SetAlign(platform::TAlign::alClient);
        view->SetStyle(&style);
        view->OnSpellingCheck = [this](TCustomDocView*, const std::string& word, int, bool& misspelled) {
            misspelled = words.Check(word);
        };
    }
    ~SpellView() {
        // The thread ends with the view, before the word list it asks goes.
        view.reset();
        form.Hide();
    }

    TDocViewDVData& Data() { return view->DVData(); }

    // Shows the view, lays the document out and starts checking.
    void ShowAndStart() {
        form.Show();
        view->Format();
        view->StartLiveSpelling();
    }
    TDVWordEnumThread* Thread() { return view->LiveSpellingThread(); }

    // Pumps the message loop until the thread has walked the whole document.
    bool PumpUntilIdle() {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < limit) {
            Application().ProcessMessages();
            if (Thread() == nullptr || Thread()->Idle()) return true;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return false;
    }

    // The editor's part: stop, insert text at offset of an item, tell the
    // view, continue.
    void Insert(TCustomDVData& data, int itemNo, int offset, const std::string& text8) {
        Thread()->Stop(false);
        std::string t = data.GetItemTextR(itemNo);
        const unsigned options = data.GetItem(itemNo)->ItemOptions;
        ItemTextInsert(IsUnicodeItemText(options) ? Utf16Bytes(text8) : text8, t, offset, options);
        data.SetItemRawText(itemNo, t);
        view->LiveSpellingAdjustOnInsert(&data, itemNo, offset, static_cast<int>(text8.size()));
        Thread()->Continue();
    }
};

// The misspelling marks of an item as (offset, length) pairs.
inline std::vector<std::pair<int, int>> Marks(TCustomDVItemInfo* item) {
    std::vector<std::pair<int, int>> marks;
    if (item->WordPainters)
        for (int i = 0; i < item->WordPainters->Count(); ++i) {
            const TDVWordPainter* p = item->WordPainters->GetItem(i);
            if (p->IsMisspelling()) marks.push_back({p->StartOffs, p->Length});
        }
    return marks;
}

}  // namespace spelltest
