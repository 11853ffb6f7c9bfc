// The sprite packer (the one page packer, largest first, no reductions) on
// trimmed sprite sizes and on full 64 by 64 cells: its time, and the pages
// it needs against the area bound ceil(area / 65536) and a shelf packer.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "wad/sprite_wad.h"
#include "wad/texture_optimiser.h"

namespace {

struct SpriteSet {
    std::vector<PACK_ENTRY> entries;
    std::vector<uint8> texels;
    sint64 area = 0;
    void add(int w, int h) {
        PACK_ENTRY e;
        e.offset = sint32(texels.size() / 3);
        e.width_field = uint16((w - 1) << 8);
        e.height_field = uint16((h - 1) << 8);
        texels.resize(texels.size() + size_t(w) * size_t(h) * 3, uint8(entries.size()));
        entries.push_back(e);
        area += sint64(w) * h;
    }
};

// Sprites as trimming leaves them: 4 to 64 texels a side, most of them
// mid-sized, about four and a half pages of texels.
SpriteSet trimmed_sprites() {
    SpriteSet s;
    uint32 seed = 777;
    auto next = [&seed]() { return (seed = seed * 1664525u + 1013904223u) >> 16; };
    while (s.area < 300000) s.add(4 + int(next() % 61), 4 + int(next() % 61));
    return s;
}

SpriteSet full_cells(int n) {
    SpriteSet s;
    for (int i = 0; i < n; i++) s.add(64, 64);
    return s;
}

// Shelves: sprites by height, tallest first, left to right along a shelf as
// tall as its first sprite; a new page when no shelf fits.
int shelf_pages(const SpriteSet& s) {
    std::vector<std::pair<int, int>> sizes;
    for (const PACK_ENTRY& e : s.entries) sizes.push_back({entry_height(e), entry_width(e)});
    std::sort(sizes.begin(), sizes.end(), [](auto a, auto b) { return a.first > b.first; });
    int pages = 1, shelf_y = 0, shelf_h = 0, x = 0;
    for (auto [h, w] : sizes) {
        if (x + w > PAGE_SIDE) shelf_y += shelf_h, x = 0, shelf_h = 0;
        if (shelf_y + h > PAGE_SIDE) pages++, shelf_y = 0, x = 0, shelf_h = 0;
        if (shelf_h == 0) shelf_h = h;
        x += w;
    }
    return pages;
}

void run(benchmark::State& state, const SpriteSet& s) {
    int pages = 0, unplaced = 0;
    for (auto _ : state) {
        PACK_JOB job;
        PAGE_SET set;
        int bad = -1;
        start_pack_job(job, s.entries, s.texels.data(), s.texels.size(), 0, false, &bad);
        open_page_set(set, SPRITE_PAGES);
        unplaced = 0;
        for (size_t r = 0; r < s.entries.size(); r++) {
            int i = pick_largest_sprite(job);
            if (i < 0) break;
            if (!place_sprite(job, i, set)) unplaced++;
        }
        pages = pages_used(job);
        benchmark::DoNotOptimize(pages);
    }
    state.counters["sprites"] = double(s.entries.size());
    state.counters["pages"] = pages;
    state.counters["area_bound"] = double((s.area + PAGE_TEXELS - 1) / PAGE_TEXELS);
    state.counters["shelf_pages"] = shelf_pages(s);
    state.counters["unplaced"] = unplaced;
}

void BM_SpritePackTrimmed(benchmark::State& state) {
    static const SpriteSet s = trimmed_sprites();
    run(state, s);
}
BENCHMARK(BM_SpritePackTrimmed)->Unit(benchmark::kMillisecond);

void BM_SpritePackFullCells(benchmark::State& state) {
    static const SpriteSet s = full_cells(78);
    run(state, s);
}
BENCHMARK(BM_SpritePackFullCells)->Unit(benchmark::kMillisecond);

}  // namespace
