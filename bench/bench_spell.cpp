// Live spelling over a large document: 100,000 paragraphs of ten words
// each (text style 0, a word list of the words used, one word in seven
// unknown), checked by the view's spelling thread while the window thread
// pumps its message loop.
//   BM_SpellWholeDocument   one pass over the document; reports words/s
//   BM_SpellStopLatency     Stop while the thread runs, to the acknowledgement
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <set>
#include <string>
#include <thread>

#include "platform/ui/Forms.h"
#include "richtext/model/DVStyle.h"
#include "richtext/view/DVThread.h"
#include "richtext/view/DocView.h"

using namespace richtext;

namespace {

constexpr int kParagraphs = 100000;
const char* const kWords[] = {"the", "factor", "scores", "of", "sample", "stay", "within", "moderate", "band", "items"};

// One instance serves both benchmarks. The members declared before the view outlive it on
// destruction, and the counter is atomic so that the window thread can read it while checking goes
// on.
struct SpellFixture {
    TDVStyle style;
    platform::TForm form;
    std::unique_ptr<TDocView> view;
    std::set<std::string> known;
    std::atomic<int64_t> checked{0};

    SpellFixture() {
        platform::Application().RequireToolkit();
        for (const char* w : kWords) known.insert(w);
        form.SetBounds(0, 0, 800, 600);
        view = std::make_unique<TDocView>(&form);
        view->SetAlign(platform::TAlign::alClient);
        view->SetStyle(&style);
        for (int i = 0; i < kParagraphs; ++i) {
            std::string text;
            for (int w = 0; w < 10; ++w) {
                if (w) text += ' ';
                // The sum i + w decides which words are unknown: paragraph 0 gets "qwzx" at w = 0
                // and 7, paragraph 1 only at w = 6. Elsewhere the start shifts by three per
                // paragraph, so paragraph 1 begins with kWords[3], "of".
                text += (i + w) % 7 == 0 ? "qwzx" : kWords[(i * 3 + w) % 10];
            }
            view->AddStyledText(text, 0, 0);
        }
        // The handler captures this, so the fixture must stay at one address. The word set is not
        // changed after construction and needs no lock here.
        view->OnSpellingCheck = [this](TCustomDocView*, const std::string& word, int, bool& misspelled) {
            misspelled = known.count(word) == 0;
            // Relaxed order is enough: the number is only a tally and publishes no other data.
            checked.fetch_add(1, std::memory_order_relaxed);
        };
    }

    // Returns at once if there is no thread. The pointer is fetched anew on each pass, since
    // handling messages may change it.
    void PumpUntilIdle() {
        while (view->LiveSpellingThread() != nullptr && !view->LiveSpellingThread()->Idle())
            platform::Application().ProcessMessages();
    }
};

SpellFixture& Fixture() {
    // Built on first use, before the caller's timed loop, and never deleted, so no teardown runs
    // at exit.
    static SpellFixture* f = new SpellFixture;
    return *f;
}

void BM_SpellWholeDocument(benchmark::State& state) {
    SpellFixture& f = Fixture();
    int64_t words = 0;
    for (auto _ : state) {
        f.checked = 0;
        f.view->StartLiveSpelling();
        f.PumpUntilIdle();
        words += f.checked.load();
    }
    state.counters["words/s"] = benchmark::Counter(static_cast<double>(words), benchmark::Counter::kIsRate);
    // Unlike the rate, which uses the sum over all passes, this is the last pass alone.
    state.counters["words"] = static_cast<double>(f.checked.load());
}
BENCHMARK(BM_SpellWholeDocument)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

void BM_SpellStopLatency(benchmark::State& state) {
    SpellFixture& f = Fixture();
    // No pause: the thread is busy checking whenever Stop comes.
    struct NoPause : TDVSpellClock {
        int64_t NowMs() override { return 0; }
        void WaitUntil(int64_t, const std::function<bool()>&) override {}
        void Wake() override {}
    };
    DVSpellClock = std::make_shared<NoPause>();
    double worst = 0;
    for (auto _ : state) {
        state.PauseTiming();
        f.view->StartLiveSpelling();
        TDVWordEnumThread* thread = f.view->LiveSpellingThread();
        // Waits for 50 further words, say from 1200 to 1250, so that Stop meets a thread already
        // at work; a thread gone idle ends the wait too.
        const int64_t before = f.checked.load();
        while (f.checked.load() < before + 50 && !thread->Idle()) platform::Application().ProcessMessages();
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        thread->Stop(false);
        const double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
        // The library reports an average, so the slowest stop is kept separately.
        worst = std::max(worst, us);
    }
    state.counters["worst_us"] = worst;
    f.view->ClearLiveSpelling();
    DVSpellClock.reset();
}
BENCHMARK(BM_SpellStopLatency)->Unit(benchmark::kMicrosecond)->Iterations(200)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
