// Fill rate of every span filler on a full-screen 1024 x 768 polygon beside
// the machine's memset rate, faces per second through the whole pipeline,
// and the depth sort.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <random>
#include <vector>

#include "render3d/render3d.h"

namespace {

enum { SCREEN_W = 1024, SCREEN_H = 768, PIXELS = SCREEN_W * SCREEN_H, PAGE_ROWS = 256 };

struct Scene {
    std::vector<uint8> screen = std::vector<uint8>(PIXELS);
    std::vector<uint8> page = std::vector<uint8>(PAGE_ROWS * 256 + TEXTURE_PAGE_TAIL);
    std::vector<RENDER_TEXTURE> maps = std::vector<RENDER_TEXTURE>(TEXTURE_MAP_CAPACITY, RENDER_TEXTURE{-1, 0, 0});
    Scene() {
        reset_render_context();
        reset_draw_state();
        set_viewport(0, 0, SCREEN_W, SCREEN_H, 32, 30000, 35, SCREEN_W, screen.data());
        std::mt19937 rng(7);
        for (int i = 0; i < PAGE_ROWS * 256; i++) page[i] = uint8(rng() % 255 + 1);
        for (int i = 0; i < 8192; i++) LIGHT_TABLE[i] = SHADE_TABLE[i] = uint8(i * 13);
        maps[1] = RENDER_TEXTURE{0, 256 * 256 - 1, 256 * 256 - 1};
        TEXTURE_VIEW view{page.data(), PAGE_ROWS * 256, maps.data(), sint32(maps.size()), nullptr, 0};
        set_texture_view(view);
    }
};

// Bytes per second of memset over the screen, measured once per run.
double memset_rate() {
    static double rate = [] {
        std::vector<uint8> screen(PIXELS);
        const int rounds = 400;
        auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < rounds; i++) {
            std::memset(screen.data(), i, screen.size());
            benchmark::ClobberMemory();
        }
        std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        return double(rounds) * PIXELS / took.count();
    }();
    return rate;
}

void BM_Memset(benchmark::State& state) {
    std::vector<uint8> screen(PIXELS);
    int v = 0;
    for (auto _ : state) {
        std::memset(screen.data(), v++, screen.size());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * PIXELS);
    state.SetLabel("items = pixels");
}
BENCHMARK(BM_Memset);

// One full-screen quad of the given kind; shades vary unless `one_level`.
std::vector<sint16> full_screen(int kind, bool one_level) {
    const int xs[4] = {0, SCREEN_W, SCREEN_W, 0}, ys[4] = {0, 0, SCREEN_H, SCREEN_H};
    const int shades[4] = {0, 3000, 7000, 5000};
    bool shaded = kind == DRAW_GOURAUD || kind == DRAW_GTMAP || kind == DRAW_WGTMAP;
    bool textured = kind == DRAW_TMAP || kind == DRAW_GTMAP || kind == DRAW_WTMAP || kind == DRAW_WGTMAP;
    std::vector<sint16> r = {sint16(kind), 4};
    for (int i = 0; i < 4; i++) {
        r.push_back(sint16(xs[i]));
        r.push_back(sint16(ys[i]));
        if (shaded) r.push_back(sint16(one_level ? 4096 : shades[i]));
        if (textured) {
            r.push_back(sint16(xs[i] ? 0xFFFF : 1));
            r.push_back(sint16(ys[i] ? 0xFFFF : 1));
        }
    }
    if (textured) {
        r.push_back(0);
        r.push_back(0);
        if (shaded) r.push_back(0);
    } else {
        r.push_back(77);
    }
    return r;
}

void fill_bench(benchmark::State& state, int kind, bool one_level) {
    Scene scene;
    std::vector<sint16> rec = full_screen(kind, one_level);
    double memset = memset_rate();
    auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        draw_record(rec.data(), sint32(rec.size()));
        benchmark::ClobberMemory();
    }
    std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    double rate = double(state.iterations()) * PIXELS / took.count();
    state.SetItemsProcessed(state.iterations() * PIXELS);
    // Pixels per second beside memset's bytes per second, and their ratio.
    state.counters["Mpix/s"] = rate / 1e6;
    state.counters["memset_Mpix/s"] = memset / 1e6;
    state.counters["vs_memset"] = rate / memset;
}

void BM_FillFlat(benchmark::State& s) { fill_bench(s, DRAW_FLAT, false); }
void BM_FillGouraud(benchmark::State& s) { fill_bench(s, DRAW_GOURAUD, false); }
void BM_FillGouraudOneLevel(benchmark::State& s) { fill_bench(s, DRAW_GOURAUD, true); }
void BM_FillTmap(benchmark::State& s) { fill_bench(s, DRAW_TMAP, false); }
void BM_FillGtmap(benchmark::State& s) { fill_bench(s, DRAW_GTMAP, false); }
void BM_FillGtmapOneLevel(benchmark::State& s) { fill_bench(s, DRAW_GTMAP, true); }
void BM_FillWtmap(benchmark::State& s) { fill_bench(s, DRAW_WTMAP, false); }
void BM_FillWgtmap(benchmark::State& s) { fill_bench(s, DRAW_WGTMAP, false); }
BENCHMARK(BM_FillFlat);
BENCHMARK(BM_FillGouraud);
BENCHMARK(BM_FillGouraudOneLevel);
BENCHMARK(BM_FillTmap);
BENCHMARK(BM_FillGtmap);
BENCHMARK(BM_FillGtmapOneLevel);
BENCHMARK(BM_FillWtmap);
BENCHMARK(BM_FillWgtmap);

// A 100 x 100 vertex grid facing the camera with normals, and `faces` small
// GTMAP3 triangles over its cells (cells reused beyond 2 * 99 * 99).
std::vector<sint16> grid_mesh(int faces) {
    const int G = 100;
    std::vector<sint16> m = {0, 0, 0, 0, 0, sint16(G * G)};
    for (int j = 0; j < G; j++)
        for (int i = 0; i < G; i++) {
            m.push_back(sint16((i - G / 2) * 6));
            m.push_back(sint16((j - G / 2) * 4));
            m.push_back(sint16(1000 + ((i * 7 + j * 3) % 11)));
        }
    m.push_back(sint16(G * G));
    for (int v = 0; v < G * G; v++) {
        m.push_back(sint16(v % 2000 - 1000));
        m.push_back(sint16(v % 1300 - 650));
        m.push_back(-16000);
    }
    m.push_back(sint16(faces));
    const int cells = (G - 1) * (G - 1);
    for (int f = 0; f < faces; f++) {
        int c = (f / 2) % cells, i = c % (G - 1), j = c / (G - 1);
        int a = j * G + i, b = a + 1, d = a + G, e = d + 1;
        m.push_back(FT_GTMAP3);
        if (f % 2 == 0) {
            m.insert(m.end(), {sint16(a), sint16(b), sint16(d)});
        } else {
            m.insert(m.end(), {sint16(b), sint16(e), sint16(d)});
        }
        m.push_back(sint16(((f % 8) << 13) | 1));
        m.push_back(0);
    }
    return m;
}

void BM_PipelineFaces(benchmark::State& state) {
    Scene scene;
    const int faces = int(state.range(0));
    std::vector<sint16> mesh = grid_mesh(faces);
    POSITION_3D camera{0, 0, 0, 0, 0, 0};
    for (auto _ : state) {
        set_camera(camera);
        set_light_direction(2000, 3000);
        init_draw_list();
        push_matrix();
        translate_abs(0, 0, 0);
        print_mesh(mesh.data(), sint32(mesh.size()));
        pop_matrix();
        sort_draw_list();
        print_draw_list();
        benchmark::ClobberMemory();
    }
    state.counters["records"] = draw_state.entry_count;
    state.SetItemsProcessed(state.iterations() * faces);
    state.SetLabel("items = faces projected, culled, sorted and drawn");
}
BENCHMARK(BM_PipelineFaces)->Arg(1000)->Arg(5000)->Arg(20000);

void BM_SortKeys(benchmark::State& state) {
    reset_draw_state();
    const int n = int(state.range(0));
    std::mt19937 rng(11);
    for (int i = 0; i < n; i++) append_draw_record(sint64(rng() % 30000000) * 16, 1);
    std::vector<SORT_ENTRY> saved(draw_state.entries, draw_state.entries + n);
    for (auto _ : state) {
        std::memcpy(draw_state.entries, saved.data(), saved.size() * sizeof(SORT_ENTRY));
        sort_draw_list();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * n);
    state.SetLabel("items = keys sorted");
}
BENCHMARK(BM_SortKeys)->Arg(8000)->Arg(65536);

}  // namespace
