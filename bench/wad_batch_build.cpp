// The batch build of a script naming 10, 25 and 50 copies of one project
// (a textured figure with animations): the whole of step 8, sprite WAD,
// exports and assembly, in a folder of its own. items_per_second is
// projects per second, so the time per project can be compared across sizes.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "files/files.h"
#include "files/section_paths.h"
#include "support/screen/demo_model.h"
#include "support/fresh_wad.h"
#include "wad/wad.h"
#include "winsys/winsys.h"

namespace {

// This is the largest project count asked for below, so every set and slot that any run names
// already exists.
enum { MOST_PROJECTS = 50 };

struct BatchFolder {
    std::string folder, home;
    // A private temporary folder becomes the working folder, so every relative file below lands
    // there: the sets, objects.h, the script and the build's products.
    BatchFolder() {
        wad_fresh_state();
        headless_script_throw_when_empty(false);
        headless_set_unattended(true);
        char here[PATH_CAPACITY];
        home = getcwd(here, sizeof here) ? here : ".";
        char name[] = "/tmp/kinetor-wad-bench-XXXXXX";
        folder = mkdtemp(name);
        if (chdir(folder.c_str()) != 0) std::abort();
        build_textured_figure(6, 300);
        for (int a = 0; a < 4; a++) add_figure_animation(a, 20);
        PROJECT_BYTES bytes;
        std::string problem;
        // One project is serialised once and written as 50 identical sets, p0.PRK to p49.PRK.
        serialise_project(bytes, problem, false);
        for (int k = 0; k < MOST_PROJECTS; k++) {
            const std::string set = "p" + std::to_string(k) + ".PRK";
            write_project_set(set.c_str(), bytes, problem);
        }
        // The header's enum names OBJ0 to OBJ49 before LAST, which read_objects_h turns into the
        // script's slots.
        std::string h = "#define OBJECT_VERSION 4\nenum object_types {\n";
        for (int k = 0; k < MOST_PROJECTS; k++) h += "OBJ" + std::to_string(k) + ",\n";
        h += "LAST\n};\nenum static_types {\n};\n";
        std::FILE* f = std::fopen("objects.h", "wb");
        std::fwrite(h.data(), 1, h.size(), f);
        std::fclose(f);
        batch_mode = 1;
    }
    ~BatchFolder() {
        // The folder is left before it is removed. If home can't be reached, the folder stays in
        // place.
        if (chdir(home.c_str()) != 0) return;
        std::string command = "rm -rf '" + folder + "'";
        if (std::system(command.c_str()) != 0) std::fprintf(stderr, "left %s\n", folder.c_str());
    }
};

BatchFolder& folder_once() {
    static BatchFolder f;
    return f;
}

void BM_BatchBuild(benchmark::State& state) {
    folder_once();
    const int projects = int(state.range(0));
    std::string script;
    // Each project gets one CRLF-ended line, slot name then set; with 2 projects the script is
    // "OBJ0:p0.PRK\r\nOBJ1:p1.PRK\r\n".
    for (int k = 0; k < projects; k++) script += "OBJ" + std::to_string(k) + ":p" + std::to_string(k) + ".PRK\r\n";
    std::FILE* f = std::fopen("batch.was", "wb");
    std::fwrite(script.data(), 1, script.size(), f);
    std::fclose(f);
    std::snprintf(wad_script.script_path, sizeof wad_script.script_path, "batch.was");
    wad_script.slot_count = read_objects_h(wad_script.slots);
    std::string problem;
    // The script is read once, outside the timed loop, and a refusal skips the run with the
    // reader's message.
    if (read_wad_script("batch.was", wad_script.slots, wad_script.slot_count, problem) != SCRIPT_READ) {
        state.SkipWithError(problem.c_str());
        return;
    }
    for (auto _ : state) {
        // The box log is cleared before each build, and the first failed build ends the run.
        clear_box_log();
        if (!build_wad_from_script()) {
            state.SkipWithError("the build failed");
            return;
        }
    }
    // With 25 projects and 4 iterations, this reports 100 items.
    state.SetItemsProcessed(int64_t(state.iterations()) * projects);
}

BENCHMARK(BM_BatchBuild)->Arg(10)->Arg(25)->Arg(50)->Unit(benchmark::kMillisecond);

}  // namespace
