// Project set save, load and autosave of a 60-object project with a full
// texture page (512 tiles of 64 x 64), each beside the work it cannot avoid
// in the same run: save_file of the same six images; load_textures of its
// TGA, load_file of the other five and the compiles; save_file of the
// autosave's bytes.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

#include "app/app.h"
#include "files/files.h"
#include "files/section_paths.h"
#include "support/screen/demo_model.h"
#include "support/fresh_files.h"
#include "winsys/winsys.h"

namespace {

enum { NODES = 60, ANIMS = 40, FRAMES = 60, SHEET_ROWS = 64 * 128 };

struct Project {
    std::string folder, set, copies;
    PROJECT_BYTES bytes;
    Project() {
        files_fresh_state();
        headless_script_throw_when_empty(false);
        headless_set_unattended(true);
        char name[] = "/tmp/kinetor-prk-bench-XXXXXX";
        folder = mkdtemp(name);
        set = folder + "/robot.prk";
        copies = folder + "/copy.prk";
        build_tree_model(NODES, NODES * 400, 300);
        for (int a = 0; a < ANIMS; a++) add_figure_animation(a, FRAMES);
        // A sheet of 512 distinct tiles in a few hundred colours.
        std::vector<uint8> rgb(size_t(256) * SHEET_ROWS * 3);
        for (size_t t = 0; t < size_t(256) * SHEET_ROWS; t++) {
            const size_t x = t % 256, y = t / 256;
            rgb[3 * t] = uint8((x / 8) * 8), rgb[3 * t + 1] = uint8((y / 8) * 4), rgb[3 * t + 2] = uint8(((x ^ y) / 16) * 16);
        }
        const std::string sheet = folder + "/sheet.tga";
        write_tga(sheet.c_str(), rgb.data(), 256, SHEET_ROWS);
        tile_width = tile_height = 64;
        std::snprintf(path_buffer, PATH_CAPACITY, "%s", sheet.c_str());
        load_textures(TEXTURE_LOAD_PROJECT);
        for (int i = 1; i < 100; i++) texture_info[i] = TEXTURE_INFO{(i % 4) * 64 + (i / 4) * 64 * 256, 64 * 256 - 1, 64 * 256 - 1};
        std::string problem;
        serialise_project(bytes, problem, false);
        write_project_set(set.c_str(), bytes, problem);
    }
    ~Project() {
        for (const char* ext : section_extensions) {
            for (const std::string& base : {set, copies}) {
                char p[PATH_CAPACITY];
                std::snprintf(p, sizeof p, "%s", base.c_str());
                change_ext(p, ext);
                std::remove(p);
            }
        }
        std::remove((folder + "/sheet.tga").c_str());
        rmdir(folder.c_str());
    }
    std::string section(const std::string& base, const char* ext) const {
        char p[PATH_CAPACITY];
        std::snprintf(p, sizeof p, "%s", base.c_str());
        change_ext(p, ext);
        return p;
    }
};

Project& project_once() {
    static Project p;
    return p;
}

// The save as SAVE PROJECT does it after its requester: serialise, six
// temporaries, six renames.
void BM_SaveProject(benchmark::State& state) {
    Project& p = project_once();
    std::unique_ptr<PROJECT_BYTES> bytes(new PROJECT_BYTES);
    for (auto _ : state) {
        std::string problem;
        if (!serialise_project(*bytes, problem, false) || !write_project_set(p.set.c_str(), *bytes, problem))
            state.SkipWithError(problem.c_str());
    }
    size_t total = 0;
    for (const ByteWriter& s : bytes->sections) total += s.size();
    state.counters["bytes"] = double(total);
}
BENCHMARK(BM_SaveProject)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SaveFileSixImages(benchmark::State& state) {
    Project& p = project_once();
    for (auto _ : state)
        for (int s = 0; s < SECTIONS; s++) {
            const ByteWriter& out = p.bytes.sections[s];
            if (!save_file(p.section(p.copies, section_extensions[s]).c_str(), out.data(), out.size()))
                state.SkipWithError("save failed");
        }
}
BENCHMARK(BM_SaveFileSixImages)->Unit(benchmark::kMillisecond)->UseRealTime();

// The load as LOAD PROJECT does it after its requester: stage every
// section, commit them, compile.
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

// What any load of these files must do: the TGA through load_textures, the
// other five read whole, every object compiled.
void BM_LoadUnavoidable(benchmark::State& state) {
    Project& p = project_once();
    for (auto _ : state) {
        std::snprintf(path_buffer, PATH_CAPACITY, "%s", p.section(p.set, "TGA").c_str());
        if (!load_textures(TEXTURE_LOAD_PROJECT)) state.SkipWithError("textures failed");
        for (const char* ext : {"INF", "PAM", "PRK", "RNG", "SPC"}) {
            uint8* bytes = load_file(p.section(p.set, ext).c_str());
            benchmark::DoNotOptimize(bytes);
            std::free(bytes);
        }
        for (int i = 0; i < object_count; i++) build_object(i, nullptr);
    }
}
BENCHMARK(BM_LoadUnavoidable)->Unit(benchmark::kMillisecond)->UseRealTime();

// The idle pass that runs the autosave.
void BM_AutosaveIdlePass(benchmark::State& state) {
    project_once();
    for (auto _ : state) {
        autosave_stamp = elapsed_ms() - uint64_t(AUTOSAVE_SECONDS) * 1000 - 1;
        do_idle();
    }
}
BENCHMARK(BM_AutosaveIdlePass)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SaveFileAutosaveBytes(benchmark::State& state) {
    Project& p = project_once();
    char target[PATH_CAPACITY];
    std::string problem;
    autosave_path(target, sizeof target, problem);
    for (auto _ : state)
        for (int s = 0; s < SECTIONS; s++) {
            const ByteWriter& out = p.bytes.sections[s];
            char copy[PATH_CAPACITY];
            std::snprintf(copy, sizeof copy, "%s", target);
            change_ext(copy, section_extensions[s]);
            if (!save_file(copy, out.data(), out.size())) state.SkipWithError("save failed");
        }
}
BENCHMARK(BM_SaveFileAutosaveBytes)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

namespace {
// The save's first half alone.
void BM_SerialiseProject(benchmark::State& state) {
    project_once();
    std::unique_ptr<PROJECT_BYTES> bytes(new PROJECT_BYTES);
    for (auto _ : state) {
        std::string problem;
        if (!serialise_project(*bytes, problem, false)) state.SkipWithError(problem.c_str());
    }
    for (int s = 0; s < SECTIONS; s++) state.counters[section_extensions[s]] = double(bytes->sections[s].size());
}
BENCHMARK(BM_SerialiseProject)->Unit(benchmark::kMillisecond)->UseRealTime();
}  // namespace
