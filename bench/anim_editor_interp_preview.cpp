// One redraw of the 3D view on a 60-node, 5000-face animated figure at a key
// frame and at a rebuilt frame of the interpolation preview (step 2: frame 3
// is a key, frame 4 is blended from frames 3 and 6), in the same run.
#include <benchmark/benchmark.h>

#include <chrono>

#include "support/screen/demo_model.h"
#include "support/fresh_app.h"
#include "support/winsys_support.h"

namespace {

struct Scene {
    Scene() {
        app_fresh_state();
        SCREEN* screen = winsys_open_test_screen();
        setup_hiresstuff(screen);
        build_textured_figure(60, 5000);
        add_figure_animation(0, 9);
        anim_table[0].interp_step = 2;
        current_anim = 0;
        object_view = POSITION_3D{0, 0, 900, 0x0800, 0x0400, 0};
        for (int i = 0; i < 20; i++) apply_anim_frame();  // warm the caches before the first timing
    }
};

Scene& scene() {
    static Scene s;
    return s;
}

void BM_print_objects_at_frame(benchmark::State& state) {
    scene();
    current_frame = sint32(state.range(0));
    interp_preview = uint8(state.range(1));
    apply_anim_frame();
    for (auto _ : state) print_objects();
    state.counters["rebuilt"] = interp_preview && !is_key_frame() ? 1 : 0;
    state.counters["entries"] = draw_state.entry_count;
    interp_preview = 1;
}
BENCHMARK(BM_print_objects_at_frame)
    ->Args({3, 1})->Args({4, 1})->Args({4, 0})->Args({6, 1})
    ->Unit(benchmark::kMillisecond);

// Key and rebuilt redraws taken in turns, so a busy machine slows both
// alike: the ratio of their summed times. The objects stay posed at frame 3,
// which the key redraw shows; the rebuilt redraw reads frames 3 and 6 itself.
void BM_rebuilt_over_key(benchmark::State& state) {
    scene();
    current_frame = 3;
    apply_anim_frame();
    using clock = std::chrono::steady_clock;
    double key = 0, rebuilt = 0;
    for (auto _ : state) {
        current_frame = 3;
        const auto t0 = clock::now();
        print_objects();
        const auto t1 = clock::now();
        current_frame = 4;
        print_objects();
        const auto t2 = clock::now();
        key += std::chrono::duration<double>(t1 - t0).count();
        rebuilt += std::chrono::duration<double>(t2 - t1).count();
    }
    state.counters["key_ms"] = key * 1000 / double(state.iterations());
    state.counters["rebuilt_ms"] = rebuilt * 1000 / double(state.iterations());
    state.counters["ratio"] = key > 0 ? rebuilt / key : 0;
}
BENCHMARK(BM_rebuilt_over_key)->Unit(benchmark::kMillisecond);

}  // namespace
