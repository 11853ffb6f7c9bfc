// What resolving every path costs a build: one resolution (a bare name, a
// path of five parts, one through two links), the check of every file a
// build of the example reads and writes, and the whole batch build of the
// example (examples/game.was in a scratch copy), check included.
#include <benchmark/benchmark.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "support/fresh_wad.h"
#include "wad/wad.h"
#include "winsys/winsys.h"

namespace {

struct ExampleFolder {
    std::string folder, home;
    ExampleFolder() {
        wad_fresh_state();
        headless_script_throw_when_empty(false);
        headless_set_unattended(true);
        char here[PATH_CAPACITY];
        home = getcwd(here, sizeof here) ? here : ".";
        const std::string examples = KINETOR_EXAMPLES_DIR;
        char name[] = "/tmp/kinetor-paths-bench-XXXXXX";
        folder = mkdtemp(name);
        if (std::system(("cp '" + examples + "'/* '" + folder + "'").c_str()) != 0) std::abort();
        if (chdir(folder.c_str()) != 0) std::abort();
        if (mkdir("a", 0700) != 0 || mkdir("a/b", 0700) != 0 || mkdir("a/b/c", 0700) != 0 ||
            mkdir("a/b/c/d", 0700) != 0 || symlink("a/b", "to-b") != 0 || symlink("c/d", "a/b/to-d") != 0)
            std::abort();
        batch_mode = 1;
    }
    ~ExampleFolder() {
        if (chdir(home.c_str()) != 0) return;
        if (std::system(("rm -rf '" + folder + "'").c_str()) != 0) std::fprintf(stderr, "left %s\n", folder.c_str());
    }
};

ExampleFolder& folder_once() {
    static ExampleFolder f;
    return f;
}

void BM_ResolveLanding(benchmark::State& state) {
    folder_once();
    static const char* const paths[] = {"game.WAD", "a/b/c/d/game.WAD", "to-b/to-d/game.WAD"};
    const char* path = paths[state.range(0)];
    for (auto _ : state) {
        LANDING at;
        if (!resolve_landing(path, at)) {
            state.SkipWithError(std::strerror(errno));
            return;
        }
        benchmark::DoNotOptimize(at.folder);
    }
}
BENCHMARK(BM_ResolveLanding)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

void BM_CheckBuildFiles(benchmark::State& state) {
    folder_once();
    wad_script.slot_count = read_objects_h(wad_script.slots, nullptr, true);
    std::string problem;
    if (read_wad_script("game.was", wad_script.slots, wad_script.slot_count, problem) != SCRIPT_READ) {
        state.SkipWithError(problem.c_str());
        return;
    }
    for (auto _ : state) {
        clear_box_log();
        if (!check_build_files("game.was", wad_script.slots, wad_script.slot_count)) {
            state.SkipWithError("the check refused the example");
            return;
        }
    }
}
BENCHMARK(BM_CheckBuildFiles)->Unit(benchmark::kMicrosecond);

// make_wad as the batch start runs it: the check before anything, then the build.
void BM_ExampleBatchBuild(benchmark::State& state) {
    folder_once();
    for (auto _ : state) {
        clear_box_log();
        std::snprintf(path_buffer, PATH_CAPACITY, "game.was");
        if (!check_batch_build("game.was") || !make_wad()) {
            state.SkipWithError("the build failed");
            return;
        }
    }
}
BENCHMARK(BM_ExampleBatchBuild)->Unit(benchmark::kMillisecond);

}  // namespace
