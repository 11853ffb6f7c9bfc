// Fill rate of the effect rasteriser on a full-screen 1024 x 768 quad
// (unlit copy, lit, translucent, the pattern pass alone) as ratios of memset
// and of the plain lit filler, fill_gtmap_spans, measured in the same run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <random>
#include <vector>

#include "render3d/render3d.h"

namespace {

// Every rate divides by PIXELS = 786432, so each draw counts as one full screen filled.
enum { SCREEN_W = 1024, SCREEN_H = 768, PIXELS = SCREEN_W * SCREEN_H };

// Rebuilds the renderer state that each benchmark draws into: the context and draw state are reset
// before the viewport is set, and the texture view is set last, after the tables it depends on are
// filled.
struct Scene {
    std::vector<uint8> screen = std::vector<uint8>(PIXELS);
    std::vector<uint8> page = std::vector<uint8>(256 * 256 + TEXTURE_PAGE_TAIL);
    Scene() {
        reset_render_context();
        reset_draw_state();
        set_viewport(0, 0, SCREEN_W, SCREEN_H, 32, 30000, 35, SCREEN_W, screen.data());
        std::mt19937 rng(7);
        // rng() % 255 + 1 keeps every texel in 1..255, so no texel of the page is 0.
        for (int i = 0; i < 256 * 256; i++) page[i] = uint8(rng() % 255 + 1);
        for (auto& b : palette_view.rgb) b = uint8(rng() % 64);
        palette_changed();
        for (int i = 0; i < 8192; i++) LIGHT_TABLE[i] = uint8(i * 13);
        // The lookup is set to -1 throughout before build_rgb_light_tables(0, 0) runs on the
        // palette set just above.
        std::fill(std::begin(RGB_LOOKUP), std::end(RGB_LOOKUP), sint16(-1));
        build_rgb_light_tables(0, 0);
        // Only the page is given; both table slots are null with a count of 0.
        TEXTURE_VIEW view{page.data(), 256 * 256, nullptr, 0, nullptr, 0};
        set_texture_view(view);
    }
};

// A full-screen kind-5 quad over the whole 256 x 256 map.
std::vector<sint16> full_screen(int shade_spread, int attribute) {
    // The corners run clockwise from the top left and cover the whole screen.
    const int xs[4] = {0, SCREEN_W, SCREEN_W, 0}, ys[4] = {0, 0, SCREEN_H, SCREEN_H};
    // These shades are used only when shade_spread is non-zero; otherwise every corner gets 4096.
    const int shades[4] = {0, 3000, 7000, 5000};
    // The record starts with the kind word and the vertex count, then gives x, y, shade, u and v
    // for each vertex. Here u and v run from 0 at the left and top edges to 0xFFFF at the right
    // and bottom edges.
    std::vector<sint16> r = {DRAW_GTMAP, 4};
    for (int i = 0; i < 4; i++)
        r.insert(r.end(), {sint16(xs[i]), sint16(ys[i]), sint16(shade_spread ? shades[i] : 4096),
                           sint16(xs[i] ? 0xFFFF : 0), sint16(ys[i] ? 0xFFFF : 0)});
    // Three closing words, the last being the attribute, for example EFFECT_TRANSLUCENT.
    r.insert(r.end(), {0, 0, sint16(attribute)});
    return r;
}

// Returns pixels per second over all the rounds; for example, 400 rounds in 0.1 s give 400 *
// 786432 / 0.1, about 3.1e9.
template <typename DRAW>
double pixel_rate(int rounds, DRAW draw) {
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; i++) {
        draw(i);
        benchmark::ClobberMemory();
    }
    std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    return double(rounds) * PIXELS / took.count();
}

// The two yardsticks, measured once per run.
double memset_rate() {
    // The static lambda runs only on the first call, and later benchmarks reuse the stored rate.
    static double rate = [] {
        std::vector<uint8> screen(PIXELS);
        return pixel_rate(400, [&](int i) { std::memset(screen.data(), i, screen.size()); });
    }();
    return rate;
}
double gtmap_rate() {
    static double rate = [] {
        Scene scene;
        std::vector<sint16> rec = full_screen(1, 0);
        return pixel_rate(60, [&](int) { draw_record(rec.data(), sint32(rec.size())); });
    }();
    return rate;
}

template <typename DRAW>
void effect_bench(benchmark::State& state, DRAW draw) {
    // Both yardsticks are taken before the start stamp, so their first-time measurement stays out
    // of this rate.
    double memset = memset_rate(), gtmap = gtmap_rate();
    auto start = std::chrono::steady_clock::now();
    int i = 0;
    for (auto _ : state) {
        draw(i++);
        benchmark::ClobberMemory();
    }
    std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    double rate = double(state.iterations()) * PIXELS / took.count();
    state.SetItemsProcessed(state.iterations() * PIXELS);
    state.counters["Mpix/s"] = rate / 1e6;
    // A ratio below 1 means slower than the yardstick; for example, 0.25 is a quarter of memset's
    // rate.
    state.counters["vs_memset"] = rate / memset;
    state.counters["vs_gtmap"] = rate / gtmap;
}

void record_bench(benchmark::State& state, int shade_spread, int attribute) {
    Scene scene;
    std::vector<sint16> rec = full_screen(shade_spread, attribute);
    // effect_draw_poly takes the record past its kind word, and the counter cycles through 0..191.
    effect_bench(state, [&](int i) { effect_draw_poly(rec.data() + 1, i % 192); });
}

void BM_EffectUnlit(benchmark::State& s) { record_bench(s, 0, 0); }
void BM_EffectLit(benchmark::State& s) { record_bench(s, 1, 0); }
void BM_EffectTranslucent(benchmark::State& s) { record_bench(s, 1, EFFECT_TRANSLUCENT); }
void BM_EffectPatternPass(benchmark::State& state) {
    Scene scene;
    // The two triangles split the screen along the diagonal from the top left to the bottom right,
    // so together they cover every pixel once.
    EFFECT_VERTEX a[3] = {{0, 0, 5, 5, 0}, {SCREEN_W, 0, 36, 5, 0}, {SCREEN_W, SCREEN_H, 36, 36, 0}};
    EFFECT_VERTEX b[3] = {{0, 0, 5, 5, 0}, {SCREEN_W, SCREEN_H, 36, 5, 0}, {0, SCREEN_H, 5, 36, 0}};
    effect_bench(state, [&](int) {
        effect_fill_triangle(a, BLEND_ADD, 40, PATTERN_TEXTURE);
        effect_fill_triangle(b, BLEND_ADD, 40, PATTERN_TEXTURE);
    });
}
void BM_PlainGtmap(benchmark::State& state) {
    Scene scene;
    std::vector<sint16> rec = full_screen(1, 0);
    // This is the same record and path as gtmap_rate, so vs_gtmap here should sit near 1.
    effect_bench(state, [&](int) { draw_record(rec.data(), sint32(rec.size())); });
}
BENCHMARK(BM_PlainGtmap);
BENCHMARK(BM_EffectUnlit);
BENCHMARK(BM_EffectLit);
BENCHMARK(BM_EffectTranslucent);
BENCHMARK(BM_EffectPatternPass);

}  // namespace
