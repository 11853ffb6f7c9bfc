// The quadify pass on grids of about 1,000, 10,000 and 32,767 triangles, flat
// and with noise that keeps most pairs apart; time per triangle is reported
// so the largest can be held against the smallest.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "support/fresh_mesh_tools.h"

namespace {

// A side x side grid of cells, two triangles each (triangles = 2 side^2,
// trimmed to `triangles`); noise lifts each vertex by up to that much.
EDIT_OBJECT make_grid(int triangles, double noise) {
    int side = 1;
    while (2 * side * side < triangles) side++;
    EDIT_OBJECT obj{};
    obj.used = obj.shown = 1;
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> lift(0, noise);
    for (int y = 0; y <= side; y++)
        for (int x = 0; x <= side; x++) obj.vertices.push_back(EDIT_VERTEX{x * 10.0, y * 10.0, lift(rng), 0, 0, 0});
    for (int y = 0; y < side && int(obj.faces.size()) < triangles; y++)
        for (int x = 0; x < side && int(obj.faces.size()) < triangles; x++) {
            const sint16 a = sint16(y * (side + 1) + x), b = sint16(a + 1), c = sint16(a + side + 2),
                         d = sint16(a + side + 1);
            obj.faces.push_back(EDIT_FACE{3, {a, b, c, 0}, 4, 7, 4, 7});
            if (int(obj.faces.size()) < triangles) obj.faces.push_back(EDIT_FACE{3, {a, c, d, 0}, 4, 7, 4, 7});
        }
    obj.vertex_count = sint32(obj.vertices.size());
    obj.face_count = sint32(obj.faces.size());
    return obj;
}

void BM_quadify_object(benchmark::State& state) {
    const int triangles = int(state.range(0));
    const double noise = state.range(1) ? 2.0 : 0.0;
    const EDIT_OBJECT grid = make_grid(triangles, noise);
    sint64 removed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        EDIT_OBJECT obj = grid;
        state.ResumeTiming();
        removed = quadify_object(obj, 1.0);
        benchmark::DoNotOptimize(obj.faces.data());
    }
    state.counters["triangles"] = grid.face_count;
    state.counters["joined"] = double(removed);
    state.counters["per_triangle"] =
        benchmark::Counter(double(grid.face_count), benchmark::Counter::kIsIterationInvariantRate |
                                                        benchmark::Counter::kInvert);
}
BENCHMARK(BM_quadify_object)
    ->Args({1000, 0})->Args({10000, 0})->Args({32767, 0})
    ->Args({1000, 1})->Args({10000, 1})->Args({32767, 1})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
