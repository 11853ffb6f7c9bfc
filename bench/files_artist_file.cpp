// Artist file save and load of a large model (60 objects of 2000 vertices,
// 500 animations of 100 frames) beside save_file and load_file of the same
// bytes. The load's compiles are timed apart, to be taken off it.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "files/files.h"
#include "support/demo_model.h"
#include "support/fresh_state.h"
#include "winsys/winsys.h"

namespace {

enum { NODES = 60, VERTICES_EACH = 2000, ANIMS = 500, FRAMES = 100 };

struct Model {
    std::string path;
    Model() {
        editor_fresh_state();
        headless_script_throw_when_empty(false);
        char folder[] = "/tmp/kinetor-pam-bench-XXXXXX";
        path = std::string(mkdtemp(folder)) + "/model.PAM";
        build_tree_model(NODES, NODES * VERTICES_EACH, 500);
        for (int a = 0; a < ANIMS; a++) {
            EDIT_ANIM& anim = anim_table[a];
            anim.used = 1;
            anim.frame_count = FRAMES;
            std::snprintf(anim.name, sizeof anim.name, "anim %d", a);
            anim.frames.assign(size_t(FRAMES) * size_t(anim_frame_triples(NODES)), EDIT_VECTOR{});
            for (size_t k = 0; k < anim.frames.size(); k++)
                anim.frames[k] = EDIT_VECTOR{0.001 * double(k % 997), 0.002 * a, -0.003 * double(k % 31)};
        }
        anim_count = ANIMS;
        std::snprintf(path_buffer, sizeof path_buffer, "%s", path.c_str());
        save_artist();
    }
    ~Model() {
        std::remove(path.c_str());
        rmdir(path.substr(0, path.rfind('/')).c_str());
    }
};

Model& model_once() {
    static Model m;
    return m;
}

void BM_SaveArtist(benchmark::State& state) {
    Model& m = model_once();
    for (auto _ : state) {
        std::snprintf(path_buffer, sizeof path_buffer, "%s", m.path.c_str());
        if (!save_artist()) state.SkipWithError("save failed");
    }
    state.counters["bytes"] = double(artist_file_size());
}
BENCHMARK(BM_SaveArtist)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SaveFileSameBytes(benchmark::State& state) {
    Model& m = model_once();
    ByteWriter out;
    write_artist(out);
    for (auto _ : state)
        if (!save_file(m.path.c_str(), out.buf.data(), out.buf.size())) state.SkipWithError("save failed");
    state.counters["bytes"] = double(out.buf.size());
}
BENCHMARK(BM_SaveFileSameBytes)->Unit(benchmark::kMillisecond)->UseRealTime();

// The whole load, its 60 compiles included.
void BM_LoadArtist(benchmark::State& state) {
    Model& m = model_once();
    for (auto _ : state) {
        std::snprintf(path_buffer, sizeof path_buffer, "%s", m.path.c_str());
        if (!load_artist()) state.SkipWithError("load failed");
    }
}
BENCHMARK(BM_LoadArtist)->Unit(benchmark::kMillisecond)->UseRealTime();

// What the load spends compiling: to be taken off BM_LoadArtist.
void BM_LoadCompiles(benchmark::State& state) {
    model_once();
    for (auto _ : state)
        for (int i = 0; i < object_count; i++) build_object(i, nullptr);
}
BENCHMARK(BM_LoadCompiles)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LoadFileSameBytes(benchmark::State& state) {
    Model& m = model_once();
    for (auto _ : state) {
        uint8* bytes = load_file(m.path.c_str());
        if (!bytes) state.SkipWithError("load failed");
        benchmark::DoNotOptimize(bytes);
        std::free(bytes);
    }
}
BENCHMARK(BM_LoadFileSameBytes)->Unit(benchmark::kMillisecond)->UseRealTime();

// load_file into a block already touched: the read alone, without the
// fresh memory a load of a new model needs (page faults are most of the
// cost on some machines).
void BM_LoadFileIntoTouchedBlock(benchmark::State& state) {
    Model& m = model_once();
    const size_t size = size_t(artist_file_size());
    std::vector<uint8> block(size, 1);
    for (auto _ : state)
        if (!load_file(m.path.c_str(), block.data(), block.size())) state.SkipWithError("load failed");
}
BENCHMARK(BM_LoadFileIntoTouchedBlock)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
