// Drawing costs on the editor's screen: primitives, the text printer and an
// idle event poll.
#include <benchmark/benchmark.h>

#include <string>

#include "winsys/winsys.h"

namespace {

// Opens the screen headless on the first call only and hands back the same pointer after that;
// each benchmark calls it before its timed loop, so the open is never part of a measured time.
SCREEN* bench_screen() {
    static SCREEN* s = [] {
        headless_start();
        headless_script_throw_when_empty(false);
        return open_screen(EDITOR_SCREEN_MODE, " ");
    }();
    return s;
}

void BM_fill_rect_full_screen(benchmark::State& state) {
    bench_screen();
    uint8 pen = 0;
    // The uint8 pen wraps through 0 to 255, so each fill uses a different colour from the one
    // before; the bytes reported count one per texel of the 1024 by 768 rectangle.
    for (auto _ : state) fill_rect(0, 0, 1024, 768, pen++);
    state.SetBytesProcessed(state.iterations() * 1024 * 768);
}
BENCHMARK(BM_fill_rect_full_screen);

void BM_fill_rect_clipped(benchmark::State& state) {
    bench_screen();
    // The rectangle starts 100 before the origin on both axes and runs past 1024 by 768, so this
    // measures a fill that must be clipped.
    for (auto _ : state) fill_rect(-100, -100, 1300, 1000, 3);
}
BENCHMARK(BM_fill_rect_clipped);

void BM_draw_bevel_button(benchmark::State& state) {
    bench_screen();
    for (auto _ : state) draw_bevel(100, 100, 120, 12, 2, 1);
}
BENCHMARK(BM_draw_bevel_button);

void BM_print_line(benchmark::State& state) {
    bench_screen();
    const std::string line(120, 'W');
    text_pen = 2;
    for (auto _ : state) print_string(line.c_str(), 10, 300);
    // Items reported are characters, 120 per printed line.
    state.SetItemsProcessed(state.iterations() * 120);
}
BENCHMARK(BM_print_line);

void BM_print_fmt_centred(benchmark::State& state) {
    bench_screen();
    text_pen = 2;
    for (auto _ : state) print_fmt(-1, 400, "Frame %d of %d: %s", 12, 340, "WALK CYCLE");
}
BENCHMARK(BM_print_fmt_centred);

void BM_idle_event_poll(benchmark::State& state) {
    bench_screen();
    // DoNotOptimize keeps the returned event in use, so the poll is not dropped from the loop.
    for (auto _ : state) benchmark::DoNotOptimize(get_event());
}
BENCHMARK(BM_idle_event_poll);

}  // namespace
