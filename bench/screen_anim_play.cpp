// Animation playback on a 60-object model of about 8000 textured faces with
// the floor grid on, in the hi-res view: poses with their redraws per second
// (the view's target is 60, the players need 30), the players on the real
// frame clock with the CPU they take, and the CPU of an idle editor showing
// the animation list.
#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>

#include "support/screen/demo_model.h"
#include "support/fresh_app.h"
#include "support/winsys_support.h"

namespace {

const int OBJECTS = 60, FACES = 8000, FRAMES = 60;

struct Scene {
    Scene() {
        app_fresh_state();
        SCREEN* screen = winsys_open_test_screen();
        setup_hiresstuff(screen);
        build_textured_figure(OBJECTS, FACES);
        add_figure_animation(0, FRAMES);
        object_view = POSITION_3D{0, 0, 900, 0x0800, 0x0400, 0};
        view3d.grid_on = 1;
        reset_anim_list();
    }
};

Scene& scene() {
    static Scene s;
    return s;
}

sint32 face_total() {
    sint32 n = 0;
    for (int i = 0; i < object_count; i++) n += object_table[i].face_count;
    return n;
}

double process_cpu_seconds() {
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// One pose of the next frame and the redraw it makes.
void BM_pose_and_redraw(benchmark::State& state) {
    scene();
    for (auto _ : state) {
        current_frame = (current_frame + 1) % FRAMES;
        apply_anim_frame();
    }
    state.counters["poses_per_second"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["faces"] = face_total();
    state.counters["drawn"] = draw_state.entry_count;
}
BENCHMARK(BM_pose_and_redraw)->Unit(benchmark::kMillisecond);

int shown;
void count_shown() { shown++; }

// The real players below leave the virtual clocks of the test backend.
void real_clocks() {
    scene();
    headless_stop();
    stamp_frame_clock();
}

// Play once over the 60 frames on the real frame clock: the frames shown per
// second (paced to 30) and the share of one core it takes.
void BM_play_once_real_clock(benchmark::State& state) {
    real_clocks();
    anim_playback.frame_shown = count_shown;
    for (auto _ : state) {
        shown = 0;
        const double cpu0 = process_cpu_seconds();
        const auto t0 = std::chrono::steady_clock::now();
        play_anim();
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        const double cpu = process_cpu_seconds() - cpu0;
        state.SetIterationTime(wall);
        state.counters["frames_per_second"] = shown / wall;
        state.counters["cpu_percent_of_one_core"] = 100.0 * cpu / wall;
    }
    anim_playback.frame_shown = nullptr;
}
BENCHMARK(BM_play_once_real_clock)->Iterations(2)->UseManualTime()->Unit(benchmark::kSecond);

// Main-loop passes for three seconds with the animation list on show and no
// input: the share of one core the idle editor takes.
void BM_idle_with_list_shown(benchmark::State& state) {
    real_clocks();
    reset_anim_list();
    for (auto _ : state) {
        const double cpu0 = process_cpu_seconds();
        const auto t0 = std::chrono::steady_clock::now();
        long passes = 0;
        while (std::chrono::steady_clock::now() - t0 < std::chrono::seconds(3)) {
            main_loop_pass();
            passes++;
        }
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.SetIterationTime(wall);
        state.counters["cpu_percent_of_one_core"] = 100.0 * (process_cpu_seconds() - cpu0) / wall;
        state.counters["passes"] = double(passes);
    }
}
BENCHMARK(BM_idle_with_list_shown)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace
