// Fill rate of every span filler: peaks on a full-screen 1024 x 768 quad
// (v constant along each span, one edge set-up for 786432 pixels) beside the
// machine's memset rate, and realistic rates over faces 20 to 120 pixels
// across with u and v varying along the spans, edge set-up included; the edge
// set-up alone; faces per second through the whole pipeline; the depth sort.
// The textured kinds are timed both through their drawers and through the
// effect rasteriser, the path the main 3D view draws kinds 5 and 8 with.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "render3d/render3d.h"
#include "render3d/draw_list.h"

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
        // The RGB tables of the effect rasteriser, which draws the main
        // view's kinds 5 and 8.
        for (auto& b : palette_view.rgb) b = uint8(rng() % 64);
        std::fill(std::begin(RGB_LOOKUP), std::end(RGB_LOOKUP), sint16(-1));
        build_rgb_light_tables(0, 0);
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
    state.SetLabel("peak: one full-screen quad, v constant along each span");
}

// Triangles of every size from 20 to 120 pixels across, at random places and
// angles, textured with the whole map turned with the face, so u and v both
// change along every span. Records laid end to end; `pixels` is their area.
struct FACE_SET {
    std::vector<std::vector<sint16>> records;
    double pixels = 0;
};

FACE_SET small_faces(int kind, int count) {
    bool shaded = kind == DRAW_GOURAUD || kind == DRAW_GTMAP || kind == DRAW_WGTMAP;
    bool textured = kind == DRAW_TMAP || kind == DRAW_GTMAP || kind == DRAW_WTMAP || kind == DRAW_WGTMAP;
    std::mt19937 rng(23);
    FACE_SET set;
    for (int f = 0; f < count; f++) {
        int size = 20 + f % 101;
        double angle = double(rng() % 6283) / 1000.0;
        int cx = 70 + int(rng() % (SCREEN_W - 140)), cy = 70 + int(rng() % (SCREEN_H - 140));
        const double corner[3][2] = {{0, 0}, {1, 0}, {0, 1}};
        const int uv[3][2] = {{1, 1}, {0xFFFF, 1}, {1, 0xFFFF}};
        std::vector<sint16> r = {sint16(kind), 3};
        int xs[3], ys[3];
        for (int i = 0; i < 3; i++) {
            double x = (corner[i][0] - 0.33) * size, y = (corner[i][1] - 0.33) * size;
            xs[i] = cx + int(x * std::cos(angle) - y * std::sin(angle));
            ys[i] = cy + int(x * std::sin(angle) + y * std::cos(angle));
            r.push_back(sint16(xs[i]));
            r.push_back(sint16(ys[i]));
            if (shaded) r.push_back(sint16(1000 + 2000 * i));
            if (textured) {
                r.push_back(sint16(uv[i][0]));
                r.push_back(sint16(uv[i][1]));
            }
        }
        if (textured) {
            r.push_back(0);
            r.push_back(0);
            if (shaded) r.push_back(0);
        } else {
            r.push_back(77);
        }
        set.pixels += std::abs(double((xs[1] - xs[0]) * (ys[2] - ys[0]) - (xs[2] - xs[0]) * (ys[1] - ys[0]))) / 2;
        set.records.push_back(std::move(r));
    }
    return set;
}

void small_fill_bench(benchmark::State& state, int kind, bool effect = false, int attribute = 0) {
    Scene scene;
    FACE_SET set = small_faces(kind, 1010);
    if (effect)
        for (auto& r : set.records) r.back() = sint16(attribute);
    auto start = std::chrono::steady_clock::now();
    sint32 counter = 0;
    for (auto _ : state) {
        if (effect) {
            counter = (counter + 1) % EFFECT_COUNTER_PERIOD;
            for (const auto& r : set.records) effect_draw_poly(r.data() + 1, counter);
        } else {
            for (const auto& r : set.records) draw_record(r.data(), sint32(r.size()));
        }
        benchmark::ClobberMemory();
    }
    std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    double faces = double(state.iterations()) * double(set.records.size());
    state.SetItemsProcessed(int64_t(faces));
    state.counters["Mpix/s"] = double(state.iterations()) * set.pixels / took.count() / 1e6;
    state.counters["Mfaces/s"] = faces / took.count() / 1e6;
    state.SetLabel("items = faces 20-120 px, u and v varying");
}

void BM_FacesFlat(benchmark::State& s) { small_fill_bench(s, DRAW_FLAT); }
void BM_FacesGouraud(benchmark::State& s) { small_fill_bench(s, DRAW_GOURAUD); }
void BM_FacesTmap(benchmark::State& s) { small_fill_bench(s, DRAW_TMAP); }
void BM_FacesGtmap(benchmark::State& s) { small_fill_bench(s, DRAW_GTMAP); }
void BM_FacesWgtmap(benchmark::State& s) { small_fill_bench(s, DRAW_WGTMAP); }
// The view's own path for kinds 5 and 8: lit, opaque and translucent.
void BM_FacesEffectGtmap(benchmark::State& s) { small_fill_bench(s, DRAW_GTMAP, true, 0); }
void BM_FacesEffectTranslucent(benchmark::State& s) { small_fill_bench(s, DRAW_GTMAP, true, EFFECT_TRANSLUCENT); }
BENCHMARK(BM_FacesFlat);
BENCHMARK(BM_FacesGouraud);
BENCHMARK(BM_FacesTmap);
BENCHMARK(BM_FacesGtmap);
BENCHMARK(BM_FacesWgtmap);
BENCHMARK(BM_FacesEffectGtmap);
BENCHMARK(BM_FacesEffectTranslucent);

// The edge set-up of the same faces without filling a span.
void BM_EdgeSetupGtmap(benchmark::State& state) {
    Scene scene;
    FACE_SET set = small_faces(DRAW_GTMAP, 1010);
    for (auto _ : state) {
        for (const auto& r : set.records) benchmark::DoNotOptimize(setup_gtmap_edges(r.data() + 1));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(set.records.size()));
    state.SetLabel("items = faces set up");
}
BENCHMARK(BM_EdgeSetupGtmap);

// Peaks: one full-screen quad per iteration.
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

void pipeline_bench(benchmark::State& state, bool effect) {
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
        if (effect)
            print_draw_list_fx();
        else
            print_draw_list();
        benchmark::ClobberMemory();
    }
    state.counters["records"] = draw_state.entry_count;
    state.SetItemsProcessed(state.iterations() * faces);
    state.SetLabel("items = faces projected, culled, sorted and drawn");
}
void BM_PipelineFaces(benchmark::State& s) { pipeline_bench(s, false); }
// As the main view draws: kinds 5 and 8 through the effect rasteriser.
void BM_PipelineFacesFx(benchmark::State& s) { pipeline_bench(s, true); }
BENCHMARK(BM_PipelineFaces)->Arg(1000)->Arg(5000)->Arg(20000);
BENCHMARK(BM_PipelineFacesFx)->Arg(1000)->Arg(5000)->Arg(20000);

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
