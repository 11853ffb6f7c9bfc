// The WAD's bones and key frames of 60 nodes over 200 animations of 60
// frames beside the posed-model measurements they make, in the same run.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "support/screen/demo_model.h"
#include "support/fresh_wad.h"
#include "wad/wad.h"

namespace {

// The sizes give 200 x 60 = 12,000 key frames, written or measured, on each pass.
enum { NODES = 60, VERTICES = 1200, ANIMS = 200, FRAMES = 60 };

struct Model {
    Model() {
        wad_fresh_state();
        reset_wad_state();
        build_tree_model(NODES, VERTICES, 4);
        uint32 seed = 12345;
        // This is a linear congruential step that returns its top 24 bits. The fixed start seed
        // makes every run build the same frames.
        auto next = [&seed]() { return (seed = seed * 1103515245u + 12345u) >> 8; };
        for (int a = 0; a < ANIMS; a++) {
            EDIT_ANIM& anim = anim_table[a];
            anim.used = 1;
            anim.interp_step = 0;
            anim.frame_count = FRAMES;
            // Each of the 60 frames gets one rotation vector per triple that anim_frame_triples
            // gives for the object count, all zeroed first.
            anim.frames.assign(size_t(FRAMES) * size_t(anim_frame_triples(object_count)), EDIT_VECTOR{0, 0, 0});
            for (EDIT_VECTOR& v : anim.frames) {
                // About half the nodes turn about one axis only.
                uint32 r = next();
                // Bits 0, 1 and 2 of r choose which axes get an angle from 0 to 999/300, about
                // 3.33. For example, r=5 sets x and z and leaves y at zero.
                v.x = (r & 1) ? double(next() % 1000) / 300.0 : 0.0;
                v.y = (r & 2) ? double(next() % 1000) / 300.0 : 0.0;
                v.z = (r & 4) ? double(next() % 1000) / 300.0 : 0.0;
            }
        }
        anim_count = ANIMS;
    }
};

Model& model_once() {
    static Model m;
    return m;
}

void BM_WriteBonesAndFrames(benchmark::State& state) {
    model_once();
    WAD_BUILD build;
    // Every part and the log write to /dev/null, so a pass times the encoding and the stdio calls
    // rather than a disk.
    for (WAD_PART& p : build.parts) p.file = std::fopen("/dev/null", "wb");
    build.log = std::fopen("/dev/null", "w");
    for (auto _ : state) {
        // Part lengths and the bone index go back to zero, so each pass writes as a fresh build
        // would.
        for (WAD_PART& p : build.parts) p.length = 0;
        build.bone_index = 0;
        benchmark::DoNotOptimize(write_bones_and_frames(&build));
    }
    for (WAD_PART& p : build.parts) std::fclose(p.file);
    std::fclose(build.log);
    state.SetItemsProcessed(state.iterations() * ANIMS * FRAMES);
    state.SetLabel("items = key frames written");
}
BENCHMARK(BM_WriteBonesAndFrames)->Unit(benchmark::kMillisecond);

// The measurements alone: one per key frame, as the frames pass makes them.
void BM_MeasureCallsAlone(benchmark::State& state) {
    model_once();
    for (auto _ : state) {
        for (int a = 0; a < ANIMS; a++) {
            // measure_object_bounds runs with current_anim and current_frame set to each pair in
            // turn. The last radius is kept so the calls are not optimised away.
            current_anim = a;
            for (int f = 0; f < FRAMES; f++) {
                current_frame = f;
                measure_object_bounds();
            }
        }
        benchmark::DoNotOptimize(bounds_display.measured_radius);
    }
    state.SetItemsProcessed(state.iterations() * ANIMS * FRAMES);
    state.SetLabel("items = measurements");
}
BENCHMARK(BM_MeasureCallsAlone)->Unit(benchmark::kMillisecond);

}  // namespace
