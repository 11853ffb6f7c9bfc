// The editor shell's costs: one main-loop pass (idle, with the clock box,
// with a key), the main screen's layout, and the CPU an idle editor takes
// (the real program under the current display, or SDL's dummy driver
// without one; KINETOR_IDLE_SECONDS sets the run, default 20), and the
// latency from a key pushed into the window thread to the pixel it changes.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <atomic>
#include <sys/resource.h>
#include <sys/wait.h>
#include <signal.h>
#include <unistd.h>

#include "app/app.h"
#include "anim_editor/anim_editor.h"
#include "screen/screen.h"
#include "textures/textures.h"
#include "support/fresh_app.h"
#include "winsys/winsys.h"
#include "platform/sdl_window.h"

namespace {

double idle_seconds() {
    const char* s = std::getenv("KINETOR_IDLE_SECONDS");
    double v = s ? std::atof(s) : 20.0;
    return v > 0 ? v : 20.0;
}

// User and system CPU seconds of a process, all threads, from /proc (a
// process that has ended keeps its entry until it is reaped).
double proc_cpu_seconds(pid_t pid) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/stat", int(pid));
    std::FILE* f = std::fopen(path, "r");
    if (!f) return -1;
    char line[1024];
    size_t n = std::fread(line, 1, sizeof line - 1, f);
    std::fclose(f);
    line[n] = 0;
    const char* p = std::strrchr(line, ')');  // the name may hold blanks
    if (!p) return -1;
    unsigned long long utime = 0, stime = 0;
    // Fields after the name: state ppid pgrp session tty tpgid flags minflt
    // cminflt majflt cmajflt utime stime.
    if (std::sscanf(p + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &utime, &stime) != 2)
        return -1;
    return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

// The editor started and left alone: the main loop runs until the time is up.
// The CPU of the idle stretch alone (start-up excluded) goes to idle.txt.
int idle_editor(int, char**) {
    try {
        install_hooks();
        if (!start_editor()) return 1;
        // Let the window's first presentations settle before measuring.
        auto settle = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        while (std::chrono::steady_clock::now() < settle) main_loop_pass();
        double cpu0 = proc_cpu_seconds(getpid());
        auto t0 = std::chrono::steady_clock::now();
        auto until = t0 + std::chrono::duration<double>(idle_seconds());
        while (std::chrono::steady_clock::now() < until) main_loop_pass();
        double cpu = proc_cpu_seconds(getpid()) - cpu0;
        double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        if (std::FILE* f = std::fopen("idle.txt", "w")) {
            std::fprintf(f, "%f %f\n", cpu, wall);
            std::fclose(f);
        }
        quit_with_status(0);
    } catch (const EditorExit& done) {
        return done.status;
    }
}

// Waits for the child to end, then its CPU seconds from /proc before reaping.
double end_and_measure(pid_t child, int& status) {
    siginfo_t info;
    waitid(P_PID, id_t(child), &info, WEXITED | WNOWAIT);
    double cpu = proc_cpu_seconds(child);
    waitpid(child, &status, 0);
    return cpu;
}

// The real program idle for KINETOR_IDLE_SECONDS (20 by default) beside a
// process that only sleeps as long, both measured from /proc in the same run.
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
        pid_t sleeper = fork();
        if (sleeper == 0) {
            std::this_thread::sleep_for(std::chrono::duration<double>(idle_seconds()));
            _exit(0);
        }
        int status = 0, sleeper_status = 0;
        double whole = end_and_measure(child, status);
        double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        double reference = end_and_measure(sleeper, sleeper_status);
        std::string idle = std::string(dir) + "/idle.txt", log = std::string(dir) + "/kinetor.log";
        double cpu = -1, idle_wall = 1;
        if (std::FILE* f = std::fopen(idle.c_str(), "r")) {
            if (std::fscanf(f, "%lf %lf", &cpu, &idle_wall) != 2) cpu = -1;
            std::fclose(f);
        }
        std::remove(idle.c_str());
        std::remove(log.c_str());
        rmdir(dir);
        state.counters["idle_cpu_percent_of_one_core"] = 100.0 * cpu / idle_wall;
        state.counters["with_start_up_percent"] = 100.0 * whole / wall;
        state.SetIterationTime(wall);
        state.counters["sleeper_cpu_percent"] = 100.0 * reference / wall;
        state.counters["exit_status"] = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
}
BENCHMARK(BM_IdleEditorCpu)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

void started_headless_editor() {
    app_fresh_state();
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

// Key-to-screen latency over the real window thread: a Space pushed as SDL
// events runs a handler that flips a pixel of the status line, and the time
// until the window image shows it is taken. The editor runs its real loop on
// its own thread, blocking while idle.
std::atomic<bool> latency_stop{false};
int latency_flips = 0;
void flip_pixel() {
    if (latency_stop.load()) throw EditorExit{0};
    fill_rect(0, 756, 4, 4, ++latency_flips & 1 ? 4 : 2);
    refresh_rect(0, 756, 4, 4);
}

void push_key(bool down) {
    SDL_Event e;
    SDL_zero(e);
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.windowID = SDL_GetWindowID(sdl_window());
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = SDL_SCANCODE_SPACE;
    SDL_PushEvent(&e);
}

void BM_KeyToScreenLatency(benchmark::State& state) {
    char dir[] = "/tmp/kinetor-bench-XXXXXX";
    if (!mkdtemp(dir) || chdir(dir) != 0) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) setenv("SDL_VIDEODRIVER", "dummy", 1);
    app_fresh_state();
    if (!sdl_open_window(false)) {
        state.SkipWithError("no window");
        return;
    }
    KEY_BINDING* row = nullptr;
    for (KEY_BINDING* k = key_table; k->handler; k++)
        if (k->scan == 0x39 && k->mask == 0) row = k;
    if (!row) {
        state.SkipWithError("no Space row");
        return;
    }
    KEY_HANDLER kept = row->handler;
    row->handler = flip_pixel;
    latency_stop.store(false);
    std::atomic<bool> ready{false};
    std::thread editor([&] {
        try {
            if (!start_editor()) return;
            ready.store(true);
            for (;;) main_loop_pass();
        } catch (const EditorExit&) {
        }
    });
    while (!ready.load()) process_message();
    // The start-up presentations, a moment's worth.
    for (auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
         std::chrono::steady_clock::now() < end && process_message_within(10);) {
    }
    double worst = 0, total = 0;
    for (auto _ : state) {
        uint32 before = window_pixel(1, 757);
        auto t0 = std::chrono::steady_clock::now();
        push_key(true);
        push_key(false);
        // Each pass returns as soon as an event (the key, the present) came.
        while (window_pixel(1, 757) == before)
            if (!process_message()) {
                state.SkipWithError("window closed");
                break;
            }
        double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.SetIterationTime(took);
        total += took;
        if (took > worst) worst = took;
        // Let the editor fall idle again before the next key. The pump's
        // wait is bounded by the rest left: with a real display nothing else
        // arrives, and an unbounded wait would hold every key half a second.
        auto rest = std::chrono::steady_clock::now() + std::chrono::milliseconds(20);
        for (auto now = std::chrono::steady_clock::now(); now < rest; now = std::chrono::steady_clock::now()) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(rest - now).count();
            if (!process_message_within(int(left) + 1)) break;
        }
    }
    state.counters["mean_ms"] = 1000.0 * total / double(state.iterations());
    state.counters["worst_ms"] = 1000.0 * worst;
    latency_stop.store(true);
    push_key(true);
    push_key(false);
    while (editor.joinable()) {
        process_message();
        if (!ready.load()) break;
        // The editor ends at its next key; give the pump a moment.
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
        while (std::chrono::steady_clock::now() < until && process_message_within(10)) {}
        editor.join();
    }
    row->handler = kept;
    if (current_screen) close_scrn(current_screen);
    sdl_close_window();
    std::string log = std::string(dir) + "/kinetor.log";
    std::remove(log.c_str());
    rmdir(dir);
}
BENCHMARK(BM_KeyToScreenLatency)->Iterations(200)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_SetupHiresStuff(benchmark::State& state) {
    started_headless_editor();
    for (auto _ : state) setup_hiresstuff(current_screen);
    stop_headless_editor();
}
BENCHMARK(BM_SetupHiresStuff)->Unit(benchmark::kMillisecond);

}  // namespace
