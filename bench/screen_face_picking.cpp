// Face picking beside the redraw it ends with: a 5000-face model, one pick
// that finds the farthest face (every nearer one is drawn first) and one in
// empty space (every face is drawn), against one print_objects.
#include <benchmark/benchmark.h>

#include <vector>

#include "screen/screen.h"
#include "support/fresh_app.h"
#include "winsys/winsys.h"

namespace {

enum { SIDE = 50 };  // 51 x 51 vertices, 5000 triangles

// A square grid tilted away from the camera: rows farther up the screen lie deeper.
void build_model() {
    EDIT_OBJECT& obj = object_table[0];
    obj.used = obj.shown = 1;
    obj.kind = KIND_LIGHT_SOURCED;
    set_vertex_count(obj, (SIDE + 1) * (SIDE + 1));
    for (int r = 0; r <= SIDE; r++)
        for (int c = 0; c <= SIDE; c++)
            obj.vertices[size_t(r * (SIDE + 1) + c)] = EDIT_VERTEX{(c - SIDE / 2) * 2.0, (SIDE / 2 - r) * 2.0,
                                                                    (SIDE - r) * 2.0, 0, 0, 0};
    std::vector<EDIT_FACE> faces;
    for (int r = 0; r < SIDE; r++)
        for (int c = 0; c < SIDE; c++) {
            sint16 v = sint16(r * (SIDE + 1) + c);
            EDIT_FACE f{};
            f.flags = 3;
            f.vertex[0] = v, f.vertex[1] = sint16(v + SIDE + 1), f.vertex[2] = sint16(v + 1);
            faces.push_back(f);
            f.vertex[0] = sint16(v + 1), f.vertex[1] = sint16(v + SIDE + 1), f.vertex[2] = sint16(v + SIDE + 2);
            faces.push_back(f);
        }
    set_face_count(obj, sint32(faces.size()));
    obj.faces = faces;
    object_count = 1;
    default_face_types(0);
    fit_view();
}

struct Scene {
    int far_x = -1, far_y = -1;
    Scene() {
        app_fresh_state();
        start_editor();
        headless_script_throw_when_empty(false);
        build_model();
        // The deepest row of the grid: its faces come last nearest-first.
        for (int y = view_y; y < view_y + view_height && far_x < 0; y++) {
            pick_face_at(view_x + view_width / 2, y);
            if (picked_flag && picked_face < 2 * SIDE) far_x = view_x + view_width / 2, far_y = y;
        }
    }
    ~Scene() {
        if (current_screen) close_scrn(current_screen);
        headless_stop();
    }
};

void BM_PrintObjects5000Faces(benchmark::State& state) {
    Scene scene;
    for (auto _ : state) print_objects();
    state.counters["faces"] = object_table[0].face_count;
    state.counters["drawn"] = draw_state.entry_count;
}
BENCHMARK(BM_PrintObjects5000Faces)->Unit(benchmark::kMillisecond);

void BM_PickFarthestFace(benchmark::State& state) {
    Scene scene;
    if (scene.far_x < 0) {
        state.SkipWithError("no pixel of the farthest row");
        return;
    }
    for (auto _ : state) pick_face_at(scene.far_x, scene.far_y);
    state.counters["picked_face"] = picked_face;
}
BENCHMARK(BM_PickFarthestFace)->Unit(benchmark::kMillisecond);

void BM_PickMiss(benchmark::State& state) {
    Scene scene;
    for (auto _ : state) pick_face_at(view_x + 1, view_y + 1);
    state.counters["picked_flag"] = picked_flag;
}
BENCHMARK(BM_PickMiss)->Unit(benchmark::kMillisecond);

}  // namespace
