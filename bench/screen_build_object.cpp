// Vertex normals and the mesh compiler on the largest import: 8096 vertices
// and 8096 textured double-sided faces, redraw off. Counts the allocations
// made by compiles after the first one.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>

#include "screen/screen.h"

// Counts every call to the replaced global operator new; relaxed ordering is used because only the
// totals are read.
static std::atomic<long> allocations{0};

// The replaced global allocator pairs malloc with free; GCC cannot see that
// the two replacements belong together.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, so a zero-byte request is raised to 1 byte and does not throw.
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
// The sized form ignores the size and frees the block just like the unsized one.
void operator delete(void* p, size_t) noexcept { std::free(p); }

namespace {

const int GRID_W = 88, GRID_H = 92;  // 8096 vertices
// The grid has only 87 * 91 = 7917 cells, so faces past that count wrap around and reuse cells
// from the start.
const int FACES = 8096;

void make_big_object() {
    reset_object_model();
    reset_build_settings();
    reset_mesh_compiler();
    reset_view3d();
    hook_screen_into_model();
    redraw_switch = 0;
    EDIT_OBJECT& obj = object_table[0];
    obj.used = 1;
    obj.shown = 1;
    obj.kind = KIND_LIGHT_SOURCED;
    set_vertex_count(obj, GRID_W * GRID_H);
    for (int y = 0; y < GRID_H; y++) {
        for (int x = 0; x < GRID_W; x++) {
            // Vertices are stored row by row, at index y * GRID_W + x.
            EDIT_VERTEX& v = obj.vertices[size_t(y * GRID_W + x)];
            v.x = x;
            v.z = y;
            // The heights stay within ±4 and vary over the grid, so the vertex normals differ from
            // one vertex to the next.
            v.y = std::sin(x * 0.3) * std::cos(y * 0.2) * 4.0;
        }
    }
    set_face_count(obj, FACES);
    for (int i = 0; i < FACES; i++) {
        int cell = i % ((GRID_W - 1) * (GRID_H - 1));
        int x = cell % (GRID_W - 1), y = cell / (GRID_W - 1);
        int a = y * GRID_W + x;
        EDIT_FACE& f = obj.faces[size_t(i)];
        // The four corners go around the cell; for example, cell 0 uses vertices 0, 1, 89 and 88.
        f.vertex[0] = sint16(a);
        f.vertex[1] = sint16(a + 1);
        f.vertex[2] = sint16(a + 1 + GRID_W);
        f.vertex[3] = sint16(a + GRID_W);
        // Odd faces are transparent four-vertex faces with a negative colour. Even faces are
        // three-vertex faces whose colour holds i % 8 in its top three bits and 1..500 below.
        if (i % 2) {
            f.flags = 4 | FACE_TRANSPARENT;
            f.type = 25;  // DS_GTMAP4
            f.colour = sint16(-(1 + i % 500));
        } else {
            f.flags = 3;
            f.type = 24;  // DS_GTMAP3
            f.colour = sint16(((i % 8) << 13) | (1 + i % 500));
        }
    }
    object_count = 1;
}

void BM_calc_vertex_normals(benchmark::State& state) {
    make_big_object();
    for (auto _ : state) {
        calc_vertex_normals(0);
        benchmark::DoNotOptimize(object_table[0].vertices.data());
    }
}
BENCHMARK(BM_calc_vertex_normals)->Unit(benchmark::kMillisecond);

void BM_build_object(benchmark::State& state) {
    make_big_object();
    sint16 remap[TEXTURE_REMAP_SIZE];
    for (int i = 0; i < TEXTURE_REMAP_SIZE; i++) remap[i] = sint16(i);
    // Allocations are counted only from here on, so the buffer sizing done by this first compile
    // is excluded.
    build_object(0, remap);  // the first compile sizes the buffer
    long before = allocations.load();
    for (auto _ : state) {
        benchmark::DoNotOptimize(build_object(0, remap));
    }
    const long extra = allocations.load() - before;
    state.counters["allocs_after_first"] = double(extra);
    state.counters["mesh_words"] = double(object_table[0].mesh.size());
    // Any allocation during the timed compiles fails the benchmark.
    if (extra != 0) state.SkipWithError("build_object allocated after the first compile");
}
BENCHMARK(BM_build_object)->Unit(benchmark::kMillisecond);

}  // namespace
