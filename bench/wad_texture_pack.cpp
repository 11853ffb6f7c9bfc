// Packing seeded sets of texture maps into 256x256 pages: the pages used
// against the area bound and a plain shelf packer, the first-fit search
// against the plain scan of every position (same placements), and the whole
// optimiser on 3848 maps of 16 x 16 against the rounds as first built.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "support/plain_pack.h"
#include "wad/texture_optimiser.h"

namespace {

struct MapSet {
    std::vector<PACK_ENTRY> entries;
    std::vector<uint8> texels;
    sint64 area = 0;
};

// Seeded maps until count or about 15 pages of area; power_of_two: square
// sides 4 to 128 (64 in the larger sets), else any sides up to the same.
MapSet make_set(int count, bool power_of_two, uint32 seed) {
    std::mt19937 rng(seed);
    const int largest = count > 100 ? 64 : 128;  // so that up to 511 maps fit 15 pages
    MapSet s;
    s.entries.push_back(PACK_ENTRY{-1, 0, 0});
    for (int i = 0; i < count && s.area < 15 * sint64(PAGE_TEXELS); i++) {
        int w, h;
        if (power_of_two) {
            w = h = 1 << (2 + rng() % (largest == 64 ? 5 : 6));
        } else {
            w = 1 + int(rng() % uint32(largest));
            h = 1 + int(rng() % uint32(largest));
        }
        PACK_ENTRY e{sint32(s.texels.size() / 3), uint16(w * 256 - 1), uint16(h * 256 - 1)};
        for (int k = 0; k < w * h; k++) {
            uint32 v = rng();
            s.texels.push_back(uint8(v));
            s.texels.push_back(uint8(v >> 8));
            s.texels.push_back(uint8(v >> 16));
        }
        s.entries.push_back(e);
        s.area += sint64(w) * h;
    }
    return s;
}

// Tallest first, rows left to right, a new row when the width is used up,
// a new page when the height is.
int shelf_pages(const MapSet& s) {
    std::vector<std::pair<int, int>> maps;
    for (size_t i = 1; i < s.entries.size(); i++) maps.push_back({entry_height(s.entries[i]), entry_width(s.entries[i])});
    std::sort(maps.begin(), maps.end(), [](auto a, auto b) { return a.first > b.first; });
    int pages = 1, x = 0, y = 0, row = 0;
    for (auto [h, w] : maps) {
        if (x + w > PAGE_SIDE) { y += row; x = 0; row = 0; }
        if (y + h > PAGE_SIDE) { pages++; y = 0; x = 0; row = 0; }
        x += w;
        row = std::max(row, h);
    }
    return pages;
}

// The packing with either search; placements out.
int pack(const MapSet& s, bool literal, std::vector<sint32>& placements) {
    PACK_JOB job;
    PAGE_SET set;
    start_pack_job(job, s.entries, s.texels.data(), s.texels.size(), 1, false, nullptr);
    open_page_set(set, TEXTURE_PAGES);
    placements.assign(s.entries.size(), -1);
    for (;;) {
        int i = pick_largest(job.working, job.picked, 1);
        if (i < 0) break;
        const PACK_ENTRY& e = job.working[size_t(i)];
        int w = entry_width(e), h = entry_height(e);
        sint32 at = literal ? scan_free_block(set, w, h) : find_free_block(set, w, h);
        if (at < 0) continue;
        fill_block(set, at, w, h, s.texels.data() + size_t(e.offset) * 3, false);
        job.result[size_t(i)].offset = at;
        job.placed[size_t(i)] = 1;
        placements[size_t(i)] = at;
    }
    return pages_used(job);
}

void BM_pack(benchmark::State& state, bool literal) {
    const int count = int(state.range(0));
    const bool power_of_two = state.range(1) != 0;
    MapSet s = make_set(count, power_of_two, uint32(count * 7 + power_of_two));
    std::vector<sint32> fast, plain;
    int pages = pack(s, false, fast);
    pack(s, true, plain);
    if (fast != plain) {
        std::fprintf(stderr, "first fit differs from the plain scan\n");
        std::abort();
    }
    const int bound = int((s.area + PAGE_TEXELS - 1) / PAGE_TEXELS), shelf = shelf_pages(s);
    if (pages > shelf || (power_of_two && pages != bound)) {
        std::fprintf(stderr, "pages %d, bound %d, shelf %d\n", pages, bound, shelf);
        std::abort();
    }
    std::vector<sint32> out;
    for (auto _ : state) benchmark::DoNotOptimize(pack(s, literal, out));
    state.counters["maps"] = double(s.entries.size() - 1);
    state.counters["pages"] = pages;
    state.counters["area_bound"] = bound;
    state.counters["shelf_pages"] = shelf;
}

void BM_first_fit(benchmark::State& state) { BM_pack(state, false); }
void BM_plain_scan(benchmark::State& state) { BM_pack(state, true); }

void sizes(benchmark::internal::Benchmark* b) {
    for (int count : {64, 200, 511})
        for (int p2 : {1, 0}) b->Args({count, p2});
    b->Unit(benchmark::kMillisecond);
}

// count maps of 16 x 16, as a texture optimiser run meets them: seeded
// texels, one map in every `repeat` a copy of an earlier one and one in
// every 16 of a single colour (none when 0).
MapSet small_maps(int count, int repeat, uint32 seed) {
    std::mt19937 rng(seed);
    MapSet s;
    s.entries.push_back(PACK_ENTRY{-1, 0, 0});
    for (int i = 0; i < count; i++) {
        const size_t at = s.texels.size();
        PACK_ENTRY e{sint32(at / 3), 16 * 256 - 1, 16 * 256 - 1};
        if (repeat && i > 0 && rng() % uint32(repeat) == 0) {
            const PACK_ENTRY& o = s.entries[1 + rng() % uint32(i)];
            s.texels.insert(s.texels.end(), s.texels.begin() + o.offset * 3, s.texels.begin() + o.offset * 3 + 768);
        } else {
            const bool flat = repeat && rng() % 16 == 0;
            const uint32 colour = rng();
            for (int k = 0; k < 256; k++) {
                uint32 v = flat ? colour : rng();
                s.texels.push_back(uint8(v));
                s.texels.push_back(uint8(v >> 8));
                s.texels.push_back(uint8(v >> 16));
            }
        }
        s.entries.push_back(e);
        s.area += 256;
    }
    return s;
}

// The optimiser's whole run over its maps: the job set up, the rounds, the
// page set given back for the next run.
int optimise(const MapSet& s, bool plain, std::vector<PACK_ENTRY>& result) {
    PACK_JOB job;
    PAGE_SET set;
    start_pack_job(job, s.entries, s.texels.data(), s.texels.size(), 1, true, nullptr);
    open_page_set(set, TEXTURE_PAGES);
    int unplaced = plain ? plain_pack_rounds(job, set) : run_pack_job(job, set);
    result = job.result;
    recycle_page_set(set);
    return unplaced;
}

void BM_optimise(benchmark::State& state, bool plain) {
    const int count = int(state.range(0)), repeat = int(state.range(1));
    MapSet s = small_maps(count, repeat, uint32(count + repeat));
    std::vector<PACK_ENTRY> result, reference;
    if (optimise(s, false, result) != 0 || optimise(s, true, reference) != 0) {
        std::fprintf(stderr, "maps left unplaced\n");
        std::abort();
    }
    for (size_t i = 0; i < result.size(); i++)
        if (result[i].offset != reference[i].offset || result[i].width_field != reference[i].width_field) {
            std::fprintf(stderr, "entry %d differs from the plain search's\n", int(i));
            std::abort();
        }
    for (auto _ : state) benchmark::DoNotOptimize(optimise(s, plain, result));
    state.counters["maps"] = count;
}

void BM_optimiser(benchmark::State& state) { BM_optimise(state, false); }
void BM_optimiser_plain_search(benchmark::State& state) { BM_optimise(state, true); }

}  // namespace

// 3848 maps of 16 x 16 fill 16 pages; all different, then with repeats.
BENCHMARK(BM_optimiser)->Args({3848, 0})->Args({3848, 4})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_optimiser_plain_search)->Args({3848, 0})->Args({3848, 4})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_first_fit)->Apply(sizes);
BENCHMARK(BM_plain_scan)->Apply(sizes)->Iterations(1);
