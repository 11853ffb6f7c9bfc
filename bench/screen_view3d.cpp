// One redraw of the 3D view on a 5000-face textured model, grid off and on,
// beside the renderer's pipeline alone on the same mesh and its three parts:
// print_mesh (projection and face handlers), the sort and the drawing.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "support/screen/demo_model.h"
#include "support/fresh_app.h"
#include "support/winsys_support.h"

namespace {

struct Scene {
    Scene() {
        app_fresh_state();
        SCREEN* screen = winsys_open_test_screen();
        setup_hiresstuff(screen);
        build_textured_grid(5000);
        object_view = POSITION_3D{0, 0, 900, 0x0800, 0x0400, 0};
        print_objects();
    }
};

Scene& scene() {
    static Scene s;
    return s;
}

const MESH_BUFFER& mesh() { return object_table[0].mesh; }

// The view's own placement of the model, as the redraw makes it.
void place_model() { start_view_placement(); }

void BM_print_objects(benchmark::State& state) {
    scene();
    view3d.grid_on = uint8(state.range(0));
    for (auto _ : state) print_objects();
    state.counters["faces"] = object_table[0].face_count;
    state.counters["entries"] = draw_state.entry_count;
    view3d.grid_on = 0;
}
BENCHMARK(BM_print_objects)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_pipeline_alone(benchmark::State& state) {
    scene();
    for (auto _ : state) {
        place_model();
        print_mesh(mesh().data(), sint32(mesh().size()));
        pop_matrix();
        sort_draw_list();
        print_draw_list_fx();
    }
    state.counters["entries"] = draw_state.entry_count;
}
BENCHMARK(BM_pipeline_alone)->Unit(benchmark::kMillisecond);

void BM_print_mesh(benchmark::State& state) {
    scene();
    for (auto _ : state) {
        place_model();
        print_mesh(mesh().data(), sint32(mesh().size()));
        pop_matrix();
    }
}
BENCHMARK(BM_print_mesh)->Unit(benchmark::kMillisecond);

// The unsorted entries are put back before each sort (the copy is timed
// apart and is small beside the sort).
void BM_sort(benchmark::State& state) {
    scene();
    place_model();
    print_mesh(mesh().data(), sint32(mesh().size()));
    pop_matrix();
    const sint32 n = draw_state.entry_count;
    std::vector<SORT_ENTRY> unsorted(draw_state.entries, draw_state.entries + n);
    for (auto _ : state) {
        std::memcpy(draw_state.entries, unsorted.data(), sizeof(SORT_ENTRY) * size_t(n));
        sort_draw_list();
    }
}
BENCHMARK(BM_sort)->Unit(benchmark::kMillisecond);

void BM_entry_copy(benchmark::State& state) {
    scene();
    const sint32 n = draw_state.entry_count;
    std::vector<SORT_ENTRY> unsorted(draw_state.entries, draw_state.entries + n);
    for (auto _ : state) {
        std::memcpy(draw_state.entries, unsorted.data(), sizeof(SORT_ENTRY) * size_t(n));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_entry_copy)->Unit(benchmark::kMicrosecond);

void BM_print_draw_list_fx(benchmark::State& state) {
    scene();
    place_model();
    print_mesh(mesh().data(), sint32(mesh().size()));
    pop_matrix();
    sort_draw_list();
    for (auto _ : state) print_draw_list_fx();
}
BENCHMARK(BM_print_draw_list_fx)->Unit(benchmark::kMillisecond);

}  // namespace
