// Painting a document background: an 800 x 600 screen filled with a 1 x 1
// picture, the worst case of tiling (480,000 tiles); the time is per screen. The fill is one tiled
// call per rectangle, so the time is that of writing the screen's pixels;
// beside it the same screen filled with a plain colour, the floor.
#include <benchmark/benchmark.h>

#include <memory>

#include "platform/gfx/Graphics.h"
#include "richtext/model/DVBack.h"

namespace {

constexpr int kScreenW = 800, kScreenH = 600;

void BM_TiledBackground(benchmark::State& state) {
    platform::EnsureGuiApplication();
    richtext::TDVBackground back;
    back.Style = static_cast<richtext::TBackgroundStyle>(state.range(0));
    auto one = std::make_unique<platform::TBitmap>(1, 1);
    one->Canvas().SetPixel(0, 0, platform::RGB(200, 220, 240));
    back.AssignImage(std::move(one));
    platform::TBitmap screen(kScreenW, kScreenH);
    const platform::TRect all(0, 0, kScreenW, kScreenH);
    int scroll = 0;
    for (auto _ : state) {
        back.Draw(screen.Canvas(), all, false, platform::clWhite, kScreenW, kScreenH, 0, 0, 0, ++scroll, false);
        benchmark::DoNotOptimize(screen.Canvas().Pixels(kScreenW - 1, kScreenH - 1));
    }
}
BENCHMARK(BM_TiledBackground)
    ->Arg(static_cast<int>(richtext::TBackgroundStyle::bsTiled))
    ->Arg(static_cast<int>(richtext::TBackgroundStyle::bsTiledAndScrolled))
    ->Unit(benchmark::kMillisecond);

// The floor: the same screen filled with a colour.
void BM_ColourBackground(benchmark::State& state) {
    platform::EnsureGuiApplication();
    richtext::TDVBackground back;
    platform::TBitmap screen(kScreenW, kScreenH);
    const platform::TRect all(0, 0, kScreenW, kScreenH);
    for (auto _ : state) {
        back.Draw(screen.Canvas(), all, false, platform::clWhite, kScreenW, kScreenH, 0, 0, 0, 0, false);
        benchmark::DoNotOptimize(screen.Canvas().Pixels(kScreenW - 1, kScreenH - 1));
    }
}
BENCHMARK(BM_ColourBackground)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
