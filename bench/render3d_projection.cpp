// Projection and vertex shading of a 10000-vertex mesh, and the shade-table
// build that runs at start-up and after every texture load.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "render3d/render_context.h"

namespace {

enum { MESH_VERTICES = 10000 };

// flags, N, N vertices, M = N normals: a random cloud in front of the camera.
std::vector<sint16> make_mesh() {
    std::mt19937 rng(3);
    std::vector<sint16> w = {0, MESH_VERTICES};
    for (int i = 0; i < 3 * MESH_VERTICES; ++i) w.push_back(sint16(int(rng() % 2001) - 1000));
    w.push_back(MESH_VERTICES);
    for (int i = 0; i < MESH_VERTICES; ++i) {
        w.push_back(sint16(int(rng() % 32601) - 16300));
        w.push_back(sint16(int(rng() % 32601) - 16300));
        w.push_back(sint16(int(rng() % 32601) - 16300));
    }
    w.push_back(0);
    return w;
}

void place_camera(std::vector<uint8>& screen) {
    reset_render_context();
    set_viewport(0, 10, 472, 496, 32, 30000, 35, 1024, screen.data());
    POSITION_3D camera{};
    set_camera(camera);
    set_light_direction(3000, -5000);
    push_matrix();
    translate_abs(0, 0, 3000);
    rotate_yxz(1000, 2000, 3000);
}

void BM_ProjectAndShade(benchmark::State& state) {
    std::vector<uint8> screen(1024 * 768);
    place_camera(screen);
    const std::vector<sint16> mesh = make_mesh();
    for (auto _ : state) {
        const sint16* normals = project_vertices_clipped(mesh.data());
        benchmark::DoNotOptimize(shade_mesh_vertices(normals));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * MESH_VERTICES);
    state.SetLabel("items = vertices projected and shaded");
}
BENCHMARK(BM_ProjectAndShade);

void BM_BuildShadeTables(benchmark::State& state) {
    std::vector<uint8> palette(PALETTE_BYTES);
    std::mt19937 rng(5);
    for (auto& b : palette) b = uint8(rng() % 64);
    for (auto _ : state) {
        build_shade_tables(0, 0, 0, palette.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_BuildShadeTables)->Unit(benchmark::kMillisecond);

}  // namespace
