// Start-up on a real X server without a GPU (a private Xvfb): the way of
// presenting chosen with no GL pipeline made for nothing and no renderer
// thread left behind, and the editor started beside the window. Each case
// runs in a child process, since a GL driver's threads outlive it.
#include "platform/sdl_window.h"
#include "platform/shell_internal.h"
#include "support/child_process.h"
#include "support/private_xvfb.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <fstream>
#include <map>

namespace {

// This process's threads: id and name.
std::map<std::string, std::string> threads_now() {
    std::map<std::string, std::string> threads;
    DIR* d = opendir("/proc/self/task");
    if (!d) return threads;
    while (dirent* e = readdir(d)) {
        if (e->d_name[0] == '.') continue;
        std::ifstream comm(std::string("/proc/self/task/") + e->d_name + "/comm");
        std::getline(comm, threads[e->d_name]);
    }
    closedir(d);
    return threads;
}

struct PATH_CASE {
    const char* what;
    PRESENT_PATH asked;
    PRESENT_PATH chosen;
};

const PATH_CASE path_cases[] = {
    {"automatic takes the window surface", PRESENT_AUTO, PRESENT_SURFACE},
    {"the renderer when asked for", PRESENT_RENDERER, PRESENT_RENDERER},
};

TEST(PresentPathOnXvfb, ChosenWithoutAGlPipelineAndShowsTheBlit) {
    PRIVATE_XVFB server;
    std::string why_not;
    if (!start_private_xvfb(server, why_not)) GTEST_SKIP() << why_not;
    for (const PATH_CASE& c : path_cases) {
        SCOPED_TRACE(c.what);
        CHILD_RUN run = run_in_child(
            [&](std::vector<std::string>& out) {
                setenv("DISPLAY", server.display.c_str(), 1);
                unsetenv("WAYLAND_DISPLAY");
                unsetenv("SDL_VIDEODRIVER");
                headless_start();
                const std::map<std::string, std::string> before = threads_now();
                if (!sdl_open_window(false, c.asked)) return;
                out.push_back(std::to_string(int(sdl_present_path())));
                out.push_back(sdl_renderer() ? "renderer" : "no renderer");
                out.push_back(SDL_GetWindowFlags(sdl_window()) & SDL_WINDOW_SHOWN ? "shown" : "hidden");
                uint8* pixels = create_screen_dib(1024, 768);
                uint8 palette[768] = {};
                palette[9 * 3] = 63;
                pixels[100 * 1024 + 200] = 9;
                blit_screen(palette);
                for (int i = 0; i < 3; i++) process_message_within(50);
                char shown[16];
                std::snprintf(shown, sizeof shown, "%06X", unsigned(sdl_shown_pixel(200, 100)));
                out.push_back(shown);
                // The threads the window brought along.
                for (const auto& [id, name] : threads_now())
                    if (!before.count(id)) out.push_back(name);
                sdl_close_window();
            },
            20000);
        ASSERT_TRUE(run.finished);
        ASSERT_GE(run.fields.size(), 4u) << "the window did not open";
        EXPECT_EQ(run.fields[0], std::to_string(int(c.chosen)));
        EXPECT_EQ(run.fields[1], c.chosen == PRESENT_RENDERER ? "renderer" : "no renderer");
        EXPECT_EQ(run.fields[2], "shown");
        EXPECT_EQ(run.fields[3], "FC0000");
        if (c.chosen == PRESENT_SURFACE) {
            // The colour tick alone, nothing of a GL driver.
            std::vector<std::string> names(run.fields.begin() + 4, run.fields.end());
#if defined(__SANITIZE_THREAD__)
            // ThreadSanitizer starts a thread of its own in the child, named as the process.
            auto own = std::find(names.begin(), names.end(), "platform_tests");
            if (own != names.end()) names.erase(own);
#endif
            EXPECT_EQ(names, std::vector<std::string>{"colour tick"});
        }
    }
    stop_private_xvfb(server);
}

// The editor starts while the window opens: one that ends before the window
// is there still ends the program, with its status.
TEST(StartUpOnXvfb, AnEditorThatEndsBeforeTheWindowOpensEndsTheProgram) {
    PRIVATE_XVFB server;
    std::string why_not;
    if (!start_private_xvfb(server, why_not)) GTEST_SKIP() << why_not;
    for (int run = 0; run < 3; run++) {
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            setenv("DISPLAY", server.display.c_str(), 1);
            unsetenv("WAYLAND_DISPLAY");
            unsetenv("SDL_VIDEODRIVER");
            static char name[] = "kinetor";
            static char* argv[] = {name, nullptr};
            platform_main(1, argv, [](int, char**) { return 7; });
        }
        int status = 0;
        pid_t done = 0;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while ((done = waitpid(pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (done == 0) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
        }
        EXPECT_EQ(done, pid) << "the program did not end";
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 7) << status;
    }
    stop_private_xvfb(server);
}

}  // namespace
