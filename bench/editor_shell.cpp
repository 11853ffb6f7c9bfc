// The editor shell's costs: one main-loop pass (idle, with the clock box,
// with a key), the main screen's layout, and the CPU an idle editor takes
// (the real program under the current display, or SDL's dummy driver
// without one; KINETOR_IDLE_SECONDS sets the run, default 10).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <cstdlib>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "anim_editor/anim_editor.h"
#include "editor/editor.h"
#include "textures/textures.h"
#include "support/fresh_state.h"
#include "winsys/winsys.h"

namespace {

double idle_seconds() {
    const char* s = std::getenv("KINETOR_IDLE_SECONDS");
    double v = s ? std::atof(s) : 10.0;
    return v > 0 ? v : 10.0;
}

// The editor started and left alone: the main loop runs until the time is up.
int idle_editor(int, char**) {
    try {
        if (!start_editor()) return 1;
        auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(idle_seconds());
        while (std::chrono::steady_clock::now() < until) main_loop_pass();
        quit_with_status(0);
    } catch (const EditorExit& done) {
        return done.status;
    }
}

void BM_IdleEditorCpu(benchmark::State& state) {
    for (auto _ : state) {
        // The child's log stays out of the caller's folder.
        char dir[] = "/tmp/kinetor-bench-XXXXXX";
        if (!mkdtemp(dir)) {
            state.SkipWithError("no temporary folder");
            break;
        }
        auto t0 = std::chrono::steady_clock::now();
        pid_t child = fork();
        if (child == 0) {
            const char* display = std::getenv("DISPLAY");
            if (!display || !*display) setenv("SDL_VIDEODRIVER", "dummy", 1);
            if (chdir(dir) != 0) _exit(1);
            static char name[] = "kinetor";
            static char* argv[] = {name, nullptr};
            platform_main(1, argv, idle_editor);
        }
        int status = 0;
        waitpid(child, &status, 0);
        std::string log = std::string(dir) + "/kinetor.log";
        std::remove(log.c_str());
        rmdir(dir);
        double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        rusage use;
        getrusage(RUSAGE_CHILDREN, &use);
        double cpu = double(use.ru_utime.tv_sec + use.ru_stime.tv_sec) +
                     double(use.ru_utime.tv_usec + use.ru_stime.tv_usec) / 1e6;
        state.SetIterationTime(wall);
        state.counters["cpu_percent_of_one_core"] = 100.0 * cpu / wall;
        state.counters["exit_status"] = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
}
BENCHMARK(BM_IdleEditorCpu)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

void started_headless_editor() {
    editor_fresh_state();
    start_editor();
    headless_script_throw_when_empty(false);
}

void stop_headless_editor() {
    if (current_screen) close_scrn(current_screen);
    headless_stop();
}

// A pass that finds nothing: idle checks, one poll.
void BM_MainLoopPassIdle(benchmark::State& state) {
    started_headless_editor();
    for (auto _ : state) benchmark::DoNotOptimize(main_loop_pass());
    stop_headless_editor();
}
BENCHMARK(BM_MainLoopPassIdle);

// A pass that also redraws and presents the clock box (once a second).
void BM_MainLoopPassWithClock(benchmark::State& state) {
    started_headless_editor();
    for (auto _ : state) {
        headless_advance_ms(1000);
        benchmark::DoNotOptimize(main_loop_pass());
    }
    stop_headless_editor();
}
BENCHMARK(BM_MainLoopPassWithClock);

// A pass that takes a key and runs its row (Space redraws the view).
void BM_MainLoopPassWithKey(benchmark::State& state) {
    started_headless_editor();
    for (auto _ : state) {
        headless_press_key(0x39);
        benchmark::DoNotOptimize(main_loop_pass());
    }
    stop_headless_editor();
}
BENCHMARK(BM_MainLoopPassWithKey);

void BM_SetupHiresStuff(benchmark::State& state) {
    started_headless_editor();
    for (auto _ : state) setup_hiresstuff(current_screen);
    stop_headless_editor();
}
BENCHMARK(BM_SetupHiresStuff)->Unit(benchmark::kMillisecond);

}  // namespace
