// A WAD build of one 60-object project with 99 maps in use, beside the
// project's load alone (the build loads it too), the WAD-mode compiles
// alone and the texture optimiser alone.
//
// The load reads from the page cache; the build's two products (the WAD and
// the page preview) are saved durably, each file and its folder synced. So
// the build is timed twice, with those syncs and with them answered at once,
// and the syncs of the same byte counts are timed alone.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "files/files.h"
#include "render3d/face_types.h"
#include "support/screen/demo_model.h"
#include "support/fresh_wad.h"
#include "wad/wad.h"
#include "winsys/winsys.h"

// While set, the save layer's fsync returns at once (this program's own
// fsync stands in front of the C library's).
std::atomic<bool> syncs_skipped{false};

extern "C" int fsync(int fd) {
    if (syncs_skipped.load(std::memory_order_relaxed)) return 0;
    return int(syscall(SYS_fsync, fd));
}

namespace {

enum { NODES = 60, MAPS = 99, SHEET_ROWS = 64 * 8 };

struct Project {
    std::string folder, set, script;
    Project() {
        wad_fresh_state();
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
void export_and_assemble(benchmark::State& state, bool sync) {
    Project& p = project_once();
    syncs_skipped = !sync;
    for (auto _ : state) {
        WAD_BUILD* b = open_wad_parts(p.script.c_str());
        if (!b || !export_project(p.set.c_str(), b, 0) || !assemble_wad(b)) state.SkipWithError("build failed");
        remove_wad_parts(b);
    }
    syncs_skipped = false;
}
void BM_ExportAndAssemble(benchmark::State& state) { export_and_assemble(state, true); }
BENCHMARK(BM_ExportAndAssemble)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same with the products' syncs answered at once: like the load, from
// and into the page cache.
void BM_ExportAndAssembleUnsynced(benchmark::State& state) { export_and_assemble(state, false); }
BENCHMARK(BM_ExportAndAssembleUnsynced)->Unit(benchmark::kMillisecond)->UseRealTime();

// What the products' syncs cost alone: files of the WAD's and the preview's
// sizes written beside them, then each file and the folder synced (timed).
void BM_SyncProductBytes(benchmark::State& state) {
    Project& p = project_once();
    const std::string wad = p.folder + "/game.WAD", preview = p.folder + "/game.TGA";
    WAD_BUILD* b = open_wad_parts(p.script.c_str());
    if (!b || !export_project(p.set.c_str(), b, 0) || !assemble_wad(b)) state.SkipWithError("build failed");
    remove_wad_parts(b);
    struct stat st;
    const size_t sizes[2] = {stat(wad.c_str(), &st) == 0 ? size_t(st.st_size) : 0,
                             stat(preview.c_str(), &st) == 0 ? size_t(st.st_size) : 0};
    if (!sizes[0] || !sizes[1]) state.SkipWithError("no products");
    std::vector<uint8> bytes(sizes[0] > sizes[1] ? sizes[0] : sizes[1], 0x5A);
    const std::string names[2] = {p.folder + "/sync-wad.bin", p.folder + "/sync-preview.bin"};
    for (auto _ : state) {
        state.PauseTiming();
        int fds[2];
        for (int i = 0; i < 2; i++) {
            fds[i] = open(names[i].c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            if (fds[i] < 0 || write(fds[i], bytes.data(), sizes[i]) != ssize_t(sizes[i])) state.SkipWithError("write");
        }
        state.ResumeTiming();
        const int folder = open(p.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        for (int i = 0; i < 2; i++) {
            fsync(fds[i]);
            fsync(folder);
        }
        close(folder);
        state.PauseTiming();
        for (int fd : fds) close(fd);
        state.ResumeTiming();
    }
    state.counters["bytes"] = double(sizes[0] + sizes[1]);
    for (const std::string& n : names) unlink(n.c_str());
}
BENCHMARK(BM_SyncProductBytes)->Unit(benchmark::kMillisecond)->UseRealTime();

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

// The optimiser alone, on the parts as the export leaves them (restored
// before each run), preview included.
void BM_OptimiseTexturePage(benchmark::State& state) {
    Project& p = project_once();
    WAD_BUILD* b = open_wad_parts(p.script.c_str());
    PROJECT_STAGE_PTR stage;
    stage_project(p.set.c_str(), LOAD_WAD, stage);
    commit_project(*stage);
    write_textures(b);
    wad_close_parts(b);
    std::string problem;
    std::vector<uint8> info, texels;
    read_section_file(b->parts[PART_TFO].path, info, problem);
    read_section_file(b->parts[PART_TRU].path, texels, problem);
    for (auto _ : state) {
        state.PauseTiming();
        save_file(b->parts[PART_TFO].path, info.data(), info.size());
        save_file(b->parts[PART_TRU].path, texels.data(), texels.size());
        state.ResumeTiming();
        if (!optimise_texture_page(b)) state.SkipWithError("optimise failed");
    }
    remove_wad_parts(b);
}
BENCHMARK(BM_OptimiseTexturePage)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
