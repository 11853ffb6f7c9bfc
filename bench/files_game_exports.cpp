// PPA of 60 objects and 100 animations of 100 frames, beside the posed-model
// measurement of the same frames it needs for its headers, in the same run.
#include <benchmark/benchmark.h>

#include <vector>

#include "screen/screen.h"
#include "files/files.h"
#include "mesh_tools/bounds_display.h"
#include "support/screen/demo_model.h"
#include "support/fresh_files.h"

namespace {

// Sizes of the generated model: 60 objects sharing 10000 vertices, then 100 animations of 100
// frames each; both benchmarks report ANIMS * FRAMES frames as their items, so their rates compare
// directly.
enum { NODES = 60, VERTICES = 10000, ANIMS = 100, FRAMES = 100 };

struct Model {
    // A 1024 by 768 byte buffer handed to set_viewport below; it belongs to the static Model, so
    // it stays alive for the whole run.
    std::vector<uint8> screen = std::vector<uint8>(1024 * 768);
    Model() {
        files_fresh_state();
        build_tree_model(NODES, VERTICES, 20);
        set_viewport(0, 10, 472, 496, 32, 30000, 35, 1024, screen.data());
        const sint64 triples = anim_frame_triples(object_count);
        for (int a = 0; a < ANIMS; a++) {
            EDIT_ANIM& anim = anim_table[a];
            anim.used = 1;
            anim.frame_count = FRAMES;
            // Every triple starts at zero and the loop below fills from t = 1, so triple 0 of each
            // frame stays at zero; frame 2, triple 3 gets {0.02, 0.06, -0.025}.
            anim.frames.assign(size_t(FRAMES * triples), EDIT_VECTOR{0, 0, 0});
            for (int f = 0; f < FRAMES; f++)
                for (sint64 t = 1; t < triples; t++)
                    anim.frames[size_t(f * triples + t)] = EDIT_VECTOR{0.01 * f, 0.02 * t, -0.005 * (f + t)};
        }
        anim_count = ANIMS;
    }
};

// The model is built on the first call only, so both benchmarks share it and the build is never
// inside a timed loop.
Model& model_once() {
    static Model m;
    return m;
}

void BM_PpaBuild(benchmark::State& state) {
    model_once();
    std::vector<uint8> bytes;
    for (auto _ : state) {
        // The same vector is passed back on each pass; its size after the last pass becomes the
        // bytes counter.
        build_anim_prog(bytes);
        benchmark::DoNotOptimize(bytes.data());
    }
    state.counters["bytes"] = double(bytes.size());
    state.SetItemsProcessed(state.iterations() * ANIMS * FRAMES);
    state.SetLabel("items = frames");
}
BENCHMARK(BM_PpaBuild)->Unit(benchmark::kMillisecond);

void BM_MeasureSameFrames(benchmark::State& state) {
    model_once();
    for (auto _ : state) {
        for (int a = 0; a < ANIMS; a++)
            for (int f = 0; f < FRAMES; f++) {
                // measure_object_bounds takes no arguments, so the frame to measure is chosen
                // through these two globals, set before every call.
                current_anim = a;
                current_frame = f;
                measure_object_bounds();
            }
        // Only the last frame's radius is kept from being optimised away.
        benchmark::DoNotOptimize(bounds_display.measured_radius);
    }
    state.SetItemsProcessed(state.iterations() * ANIMS * FRAMES);
    state.SetLabel("items = frames");
}
BENCHMARK(BM_MeasureSameFrames)->Unit(benchmark::kMillisecond);

}  // namespace
