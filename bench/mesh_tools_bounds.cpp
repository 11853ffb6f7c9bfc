// The posed-model measurement on a 60-node, 10,000-vertex model beside the
// projection of the same vertices under the same walk, in the same run.
#include <benchmark/benchmark.h>

#include <vector>

#include "model/node_walk.h"
#include "support/screen/demo_model.h"
#include "support/fresh_mesh_tools.h"

namespace {

enum { NODES = 60, VERTICES = 10000 };

struct Model {
    std::vector<uint8> screen = std::vector<uint8>(1024 * 768);
    Model() {
        mesh_tools_fresh_state();
        build_tree_model(NODES, VERTICES, 20);
        set_viewport(0, 10, 472, 496, 32, 30000, 35, 1024, screen.data());
    }
};

Model& model_once() {
    static Model m;
    return m;
}

void BM_MeasureObjectBounds(benchmark::State& state) {
    model_once();
    for (auto _ : state) {
        measure_object_bounds();
        benchmark::DoNotOptimize(bounds_display.measured_radius);
    }
    state.SetItemsProcessed(state.iterations() * VERTICES);
    state.SetLabel("items = vertices measured (pose, walk, box meshes)");
}
BENCHMARK(BM_MeasureObjectBounds)->Unit(benchmark::kMicrosecond);

// The same walk with every mesh's vertices projected (and clipped) instead,
// the model pushed in front of the camera.
void BM_ProjectSameVertices(benchmark::State& state) {
    model_once();
    for (auto _ : state) {
        start_camera(POSITION_3D{});
        push_matrix();
        translate_abs(0, 0, 3000);
        walk_tree(0, [](int slot) {
            const MESH_BUFFER& mesh = object_table[slot].mesh;
            benchmark::DoNotOptimize(project_vertices_clipped(mesh.data() + 4));
        });
        pop_matrix();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * VERTICES);
    state.SetLabel("items = vertices projected");
}
BENCHMARK(BM_ProjectSameVertices)->Unit(benchmark::kMicrosecond);

}  // namespace
