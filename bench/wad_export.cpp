// A WAD build of one 60-object project with 99 maps in use, beside the
// project's load alone (the build loads it too), the WAD-mode compiles
// alone and the texture optimiser alone.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "files/files.h"
#include "render3d/face_types.h"
#include "support/demo_model.h"
#include "support/fresh_state.h"
#include "wad/wad.h"
#include "winsys/winsys.h"

namespace {

enum { NODES = 60, MAPS = 99, SHEET_ROWS = 64 * 8 };

struct Project {
    std::string folder, set, script;
    Project() {
        editor_fresh_state();
        headless_script_throw_when_empty(false);
        headless_set_unattended(true);
        char name[] = "/tmp/kinetor-wad-bench-XXXXXX";
        folder = mkdtemp(name);
        setenv("TMPDIR", folder.c_str(), 1);
        // stower.log and the preview land in the current folder.
        if (chdir(folder.c_str()) != 0) std::abort();
        set = folder + "/robot.prk";
        script = folder + "/game.was";
        build_tree_model(NODES, NODES * 80, 120);
        std::vector<uint8> rgb(size_t(256) * SHEET_ROWS * 3);
        for (size_t t = 0; t < size_t(256) * SHEET_ROWS; t++) {
            const size_t x = t % 256, y = t / 256;
            rgb[3 * t] = uint8(x * 3), rgb[3 * t + 1] = uint8(y * 5), rgb[3 * t + 2] = uint8((x ^ y) * 7);
        }
        const std::string sheet = folder + "/sheet.tga";
        write_tga(sheet.c_str(), rgb.data(), 256, SHEET_ROWS);
        tile_width = tile_height = 64;
        std::snprintf(path_buffer, PATH_CAPACITY, "%s", sheet.c_str());
        load_textures(TEXTURE_LOAD_PROJECT);
        for (int i = 1; i <= MAPS; i++)
            texture_info[i] = TEXTURE_INFO{(i % 4) * 64 + ((i / 4) % 8) * 64 * 256, uint16((16 + i % 48) * 256 - 1),
                                           uint16((16 + i % 40) * 256 - 1)};
        int k = 0;
        for (int s = 0; s < object_count; s++)
            for (EDIT_FACE& f : object_table[s].faces) {
                f.type = FT_GTMAP3;
                f.colour = sint16(1 + k++ % MAPS);
            }
        std::string problem;
        std::unique_ptr<PROJECT_BYTES> bytes(new PROJECT_BYTES);
        serialise_project(*bytes, problem, false);
        write_project_set(set.c_str(), *bytes, problem);
        wad_state.normal_slot_count = 10;
    }
    ~Project() {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
};

Project& project_once() {
    static Project p;
    return p;
}

void BM_LoadProjectForWad(benchmark::State& state) {
    Project& p = project_once();
    for (auto _ : state) {
        PROJECT_STAGE_PTR stage;
        if (!stage_project(p.set.c_str(), LOAD_WAD, stage)) {
            state.SkipWithError("load failed");
            break;
        }
        commit_project(*stage);
    }
}
BENCHMARK(BM_LoadProjectForWad)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same project as LOAD PROJECT loads it (the page built from the sheet).
void BM_LoadProject(benchmark::State& state) {
    Project& p = project_once();
    for (auto _ : state) {
        PROJECT_STAGE_PTR stage;
        if (!stage_project(p.set.c_str(), LOAD_FULL, stage)) {
            state.SkipWithError("load failed");
            break;
        }
        commit_project(*stage);
    }
}
BENCHMARK(BM_LoadProject)->Unit(benchmark::kMillisecond)->UseRealTime();

// The build's step for one project: parts, export (with its load), assembly.
void BM_ExportAndAssemble(benchmark::State& state) {
    Project& p = project_once();
    for (auto _ : state) {
        WAD_BUILD* b = open_wad_parts(p.script.c_str());
        if (!b || !export_project(p.set.c_str(), b, 0) || !assemble_wad(b)) state.SkipWithError("build failed");
        remove_wad_parts(b);
    }
}
BENCHMARK(BM_ExportAndAssemble)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WadCompiles(benchmark::State& state) {
    project_once();
    std::vector<sint16> remap(TEXTURE_REMAP_SIZE);
    for (size_t i = 0; i < remap.size(); i++) remap[i] = sint16(i);
    for (auto _ : state) {
        wad_mode = 1;
        for (int s = 0; s < object_count; s++) benchmark::DoNotOptimize(build_object(s, remap.data()));
        wad_mode = 0;
    }
}
BENCHMARK(BM_WadCompiles)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OptimiseTexturePage(benchmark::State& state) {
    Project& p = project_once();
    WAD_BUILD* b = open_wad_parts(p.script.c_str());
    PROJECT_STAGE_PTR stage;
    stage_project(p.set.c_str(), LOAD_WAD, stage);
    commit_project(*stage);
    write_textures(b);
    wad_close_parts(b);
    for (auto _ : state)
        if (!optimise_texture_page(b)) state.SkipWithError("optimise failed");
    remove_wad_parts(b);
}
BENCHMARK(BM_OptimiseTexturePage)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
