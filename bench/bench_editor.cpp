// The editor's document: the report-like document (ReportDoc.h) of N
// paragraphs in an offscreen 800 x 600 view over editing data, text in
// "Liberation Sans" 10 pt, the caret in the middle paragraph, at most 100
// undo steps.
//
//   BM_LinearPosition/N  the text messages at the caret: EMGetSel and a
//       100-character EMGetTextRange from it (one query each; items
//       processed counts queries). Both walk from the document's start to
//       the caret, so a query costs the position, not the document.
#include <benchmark/benchmark.h>

#include "ReportDoc.h"

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

#include "platform/ui/Forms.h"
#include "richtext/edit/DVEDVData.h"
#include "richtext/model/DVStyle.h"
#include "richtext/view/DocView.h"

namespace {

using namespace richtext;

constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr const char* kFont = "Liberation Sans";
constexpr int kUndoLimit = 100;

struct EditorDoc {
    TDVStyle style;
    platform::TForm form;
    std::unique_ptr<TDocView> view;

    explicit EditorDoc(int paragraphs) {
        platform::Application().RequireToolkit();
        benchdoc::SetUpReportStyles(style, kFont);
        form.SetBounds(0, 0, kWidth, kHeight);
        form.SetClientWidth(kWidth);
        form.SetClientHeight(kHeight);
        view = std::make_unique<TDocView>(&form, [](TCustomDocView* v) -> std::unique_ptr<TDocViewDVData> {
            return std::make_unique<TDVEditDVData>(v);
        });
        view->SetAlign(platform::TAlign::alClient);
        view->SetStyle(&style);
        benchdoc::BuildReport(D(), paragraphs);
        D().UndoList().Limit = kUndoLimit;
        D().Format();
        // The caret inside the middle paragraph's first item.
        const int mid = D().ItemListCount() / 2;
        const int offs = D().ItemStartOffset(mid) + (D().ItemLength(mid) > 1 ? 1 : 0);
        view->SelectRange(mid, offs, mid, offs);
    }
    ~EditorDoc() { form.Hide(); }
    TDVEditDVData& D() { return static_cast<TDVEditDVData&>(view->DVData()); }
};

void BM_LinearPosition(benchmark::State& state) {
    EditorDoc doc(static_cast<int>(state.range(0)));
    TCustomDocView& view = *doc.view;
    int32_t start = 0, end = 0;
    view.EMGetSel(&start, &end);
    if (start <= 0 || start != end) throw std::runtime_error("the caret is not in the middle");
    char16_t buffer[101];
    int64_t copied = 0;
    for (auto _ : state) {
        view.EMGetSel(&start, &end);
        benchmark::DoNotOptimize(start);
        copied = view.EMGetTextRange(start, start + 100, buffer, 101);
        benchmark::DoNotOptimize(buffer);
    }
    if (copied != 100) throw std::runtime_error("the range did not give 100 characters");
    state.SetItemsProcessed(state.iterations() * 2);
    state.counters["caret_pos"] = static_cast<double>(start);
    state.counters["text_length"] = static_cast<double>(view.WMGetTextLength());
}
BENCHMARK(BM_LinearPosition)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
