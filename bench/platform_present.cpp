// Presentation cost per pixel (the conversion alone, and with the window
// thread's upload and present), the editor's input poll rate, and the CPU an
// idle program takes (the real program under the current display, or SDL's
// dummy driver without one; KINETOR_IDLE_SECONDS sets the run, default 10).
#include "platform/platform.h"
#include "platform/sdl_window.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

static uint8 bench_palette[768];

static void prepare_surface() {
    reset_shell_state();
    uint8* pixels = create_screen_dib(1024, 768);
    for (int i = 0; i < 1024 * 768; i++) pixels[i] = uint8(i * 7);
    for (int i = 0; i < 768; i++) bench_palette[i] = uint8(i % 64);
}

// Seconds per (pixel / 1e9) is nanoseconds per pixel (the report adds an "s").
static void per_pixel(benchmark::State& state, double pixels_per_iteration) {
    state.counters["ns_per_pixel"] = benchmark::Counter(double(state.iterations()) * pixels_per_iteration / 1e9,
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

static void BM_PresentRect(benchmark::State& state) {
    prepare_surface();
    int side = int(state.range(0));
    int x = 0;
    for (auto _ : state) {
        blit_rect(x, 100, side, side, bench_palette);
        x = (x + 37) % (1024 - side + 1);
    }
    per_pixel(state, double(side) * side);
}
BENCHMARK(BM_PresentRect)->Arg(8)->Arg(32)->Arg(128);

static void BM_PresentWholeSurface(benchmark::State& state) {
    prepare_surface();
    for (auto _ : state) blit_screen(bench_palette);
    per_pixel(state, 1024.0 * 768);
}
BENCHMARK(BM_PresentWholeSurface);

// One pass of the editor's main loop with nothing happening.
// The whole presentation: the editor's conversion into the window image and
// the window thread's upload and present (SDL, the current display or the
// dummy driver), one rectangle of side x side per iteration (0: the screen).
static void BM_PresentWithUpload(benchmark::State& state) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) setenv("SDL_VIDEODRIVER", "dummy", 1);
    if (!sdl_open_window(false)) {
        state.SkipWithError("no window");
        return;
    }
    prepare_surface();
    int side = int(state.range(0));
    int x = 0;
    for (auto _ : state) {
        if (side) blit_rect(x, 100, side, side, bench_palette);
        else blit_screen(bench_palette);
        x = (x + 37) % (1024 - (side ? side : 1) + 1);
        // The wake-up is pushed by the presentation: this pass uploads it.
        process_message();
    }
    per_pixel(state, side ? double(side) * side : 1024.0 * 768);
    sdl_close_window();
}
BENCHMARK(BM_PresentWithUpload)->Arg(16)->Arg(200)->Arg(0);

static void BM_InputPoll(benchmark::State& state) {
    reset_shell_state();
    for (auto _ : state) {
        benchmark::DoNotOptimize(pop_key());
        read_mouse();
        benchmark::DoNotOptimize(mouse_buttons);
    }
    state.counters["polls_per_second"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_InputPoll);

static double idle_seconds() {
    const char* s = std::getenv("KINETOR_IDLE_SECONDS");
    double v = s ? std::atof(s) : 10.0;
    return v > 0 ? v : 10.0;
}

static int idle_editor(int, char**) {
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(idle_seconds());
    while (std::chrono::steady_clock::now() < until) {
        if (!pop_key()) idle_pause(elapsed_ms() + 1000);
        read_mouse();
    }
    close_main_window();
    return 0;
}

// The whole program (window thread, tick, editor loop) idling for a while.
static void BM_IdleProgramCpu(benchmark::State& state) {
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        pid_t child = fork();
        if (child == 0) {
            const char* display = std::getenv("DISPLAY");
            if (!display || !*display) setenv("SDL_VIDEODRIVER", "dummy", 1);
            static char name[] = "kinetor";
            static char* argv[] = {name, nullptr};
            platform_main(1, argv, idle_editor);
        }
        int status = 0;
        waitpid(child, &status, 0);
        double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        rusage use;
        getrusage(RUSAGE_CHILDREN, &use);
        double cpu = double(use.ru_utime.tv_sec + use.ru_stime.tv_sec) + (use.ru_utime.tv_usec + use.ru_stime.tv_usec) / 1e6;
        state.SetIterationTime(wall);
        state.counters["cpu_percent_of_one_core"] = 100.0 * cpu / wall;
        state.counters["exit_status"] = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
}
BENCHMARK(BM_IdleProgramCpu)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
