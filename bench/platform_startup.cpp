// Start-up: the time from starting the program to its first drawn screen,
// the real editor beside a bare SDL2 program that opens a 1024x768 window and
// presents one frame (bench/startup/bare_sdl_window.cpp), both under one
// private Xvfb, taking turns. A screen counts as drawn when every probe point
// of it shows something (the server's root is black). Without Xvfb or the X
// library the benchmark is skipped with the reason.
// KINETOR_STARTUP_ROUNDS sets the starts of each program (default 10).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "support/private_xvfb.h"

#if defined(KINETOR_HAVE_XLIB)
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

typedef std::chrono::steady_clock steady;

// Points the editor's main screen covers (the 3D view, the object list, the
// panel's background and the info panel), never black there.
const int probe_points[][2] = {{100, 300}, {560, 300}, {990, 400}, {130, 650}};

// How many probe points show something.
int points_drawn(Display* display) {
    Window root = DefaultRootWindow(display);
    int drawn = 0;
    for (const auto& p : probe_points) {
        XImage* image = XGetImage(display, root, p[0], p[1], 1, 1, AllPlanes, ZPixmap);
        if (!image) continue;
        drawn += (XGetPixel(image, 0, 0) & 0xFFFFFF) != 0;
        XDestroyImage(image);
    }
    return drawn;
}

struct CONTENDER {
    const char* name;
    const char* program;
    const char* argument;  // or null
    std::vector<double> ms;
};

// Milliseconds from the start to every probe point drawn; -1 when it never
// came. The program is ended and its window gone before this returns.
double first_screen_ms(Display* display, const CONTENDER& c, const std::string& display_name,
                       const std::string& folder) {
    const auto t0 = steady::now();
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(folder.c_str()) != 0) _exit(120);
        setenv("DISPLAY", display_name.c_str(), 1);
        setenv("TMPDIR", folder.c_str(), 1);
        unsetenv("WAYLAND_DISPLAY");
        unsetenv("SDL_VIDEODRIVER");
        execl(c.program, c.program, c.argument, static_cast<char*>(nullptr));
        _exit(121);
    }
    if (pid < 0) return -1;
    double ms = -1;
    const int points = int(sizeof probe_points / sizeof probe_points[0]);
    while (steady::now() - t0 < std::chrono::seconds(30)) {
        if (points_drawn(display) == points) {
            ms = std::chrono::duration<double, std::milli>(steady::now() - t0).count();
            break;
        }
        if (waitpid(pid, nullptr, WNOHANG) == pid) {
            pid = -1;
            break;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    if (pid > 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    // The server drops the window once it sees the connection closed.
    const auto gone_by = steady::now() + std::chrono::seconds(5);
    while (points_drawn(display) != 0 && steady::now() < gone_by) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return ms;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

int rounds() {
    const char* s = std::getenv("KINETOR_STARTUP_ROUNDS");
    int n = s ? std::atoi(s) : 10;
    return n > 0 ? n : 10;
}

}  // namespace
#endif

static void BM_FirstScreenBesideBareSdlWindow(benchmark::State& state) {
#if !defined(KINETOR_HAVE_XLIB)
    std::printf("skipped: built without the X library headers (Debian package libx11-dev)\n");
    state.SkipWithError("skipped: built without the X library headers (Debian package libx11-dev)");
#else
    PRIVATE_XVFB server;
    std::string why_not;
    if (!start_private_xvfb(server, why_not)) {
        std::printf("skipped: %s\n", why_not.c_str());
        state.SkipWithError(("skipped: " + why_not).c_str());
        return;
    }
    Display* display = XOpenDisplay(server.display.c_str());
    char folder_template[] = "/tmp/kinetor-startup-XXXXXX";
    const char* folder = mkdtemp(folder_template);
    if (!display || !folder) {
        state.SkipWithError("cannot reach the private Xvfb or make a folder");
        stop_private_xvfb(server);
        return;
    }
    CONTENDER contenders[] = {
        {"editor", KINETOR_PROGRAM, nullptr, {}},
        {"bare SDL2 window", BARE_SDL_WINDOW, nullptr, {}},
        {"bare SDL2 window, SDL's default presenting", BARE_SDL_WINDOW, "sdl-default", {}},
    };
    const int n = int(sizeof contenders / sizeof contenders[0]);
    bool failed = false;
    for (auto _ : state) {
        const auto t0 = steady::now();
        for (int r = 0; r < rounds() && !failed; r++)
            for (int k = 0; k < n; k++) {
                // Each round starts with another program, so none is always first after a rest.
                CONTENDER& c = contenders[(r + k) % n];
                double ms = first_screen_ms(display, c, server.display, folder);
                if (ms < 0) failed = true;
                else c.ms.push_back(ms);
            }
        state.SetIterationTime(std::chrono::duration<double>(steady::now() - t0).count());
    }
    XCloseDisplay(display);
    stop_private_xvfb(server);
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    if (failed) {
        state.SkipWithError("a program never drew its first screen");
        return;
    }
    const double editor = median(contenders[0].ms);
    std::printf("\nfirst drawn screen, %d starts each (ms)\n", rounds());
    std::printf("  %-44s %8s %8s %8s\n", "", "median", "min", "ratio");
    for (const CONTENDER& c : contenders) {
        const double m = median(c.ms);
        std::printf("  %-44s %8.1f %8.1f %8.2f\n", c.name, m, *std::min_element(c.ms.begin(), c.ms.end()), editor / m);
    }
    state.counters["editor_median_ms"] = editor;
    state.counters["editor_min_ms"] = *std::min_element(contenders[0].ms.begin(), contenders[0].ms.end());
    state.counters["bare_median_ms"] = median(contenders[1].ms);
    state.counters["bare_min_ms"] = *std::min_element(contenders[1].ms.begin(), contenders[1].ms.end());
    state.counters["ratio"] = editor / median(contenders[1].ms);
    state.counters["ratio_sdl_default"] = editor / median(contenders[2].ms);
#endif
}
BENCHMARK(BM_FirstScreenBesideBareSdlWindow)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
