// The depth sort over the orders of its table test (random, ascending,
// descending, nearly sorted, many equal keys, McIlroy's adversary against the
// plain middle-pivot quicksort), beside that plain quicksort and std::sort on
// the same keys.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <utility>
#include <vector>

#include "render3d/draw_list.h"
#include "render3d/render3d.h"
#include "render3d/sort_orders.h"

namespace {

using namespace sort_orders;

// Keys as the sort sees them, made once per order and size (the adversary
// at 65,536 takes seconds to make).
const std::vector<int64_t>& keys_of(int order, int n) {
    static std::map<std::pair<int, int>, std::vector<int64_t>> made;
    auto at = made.find({order, n});
    if (at == made.end()) at = made.emplace(std::make_pair(order, n), sorted_keys(order, n)).first;
    return at->second;
}

// The sort as it was, without a depth limit.
void plain_sort(SORT_ENTRY* e, sint32 low, sint32 high) {
    while (low < high) {
        sint32 i = low, j = high;
        sint64 pivot = e[(low + high) / 2].key;
        do {
            while (e[i].key > pivot && i < high) i++;
            while (pivot > e[j].key && j > low) j--;
            if (i <= j) {
                std::swap(e[i], e[j]);
                i++;
                j--;
            }
        } while (i <= j);
        if (j - low < high - i) {
            if (low < j) plain_sort(e, low, j);
            low = i;
        } else {
            if (i < high) plain_sort(e, i, high);
            high = j;
        }
    }
}

enum { DEPTH_SORT, PLAIN_SORT, STD_SORT };

void sort_bench(benchmark::State& state, int which) {
    const int order = int(state.range(0)), n = int(state.range(1));
    reset_draw_state();
    const std::vector<int64_t>& keys = keys_of(order, n);
    std::vector<SORT_ENTRY> saved(n);
    for (int i = 0; i < n; i++) saved[i] = SORT_ENTRY{i, 1, keys[i]};
    SORT_ENTRY* e = draw_state.entries;
    for (auto _ : state) {
        std::memcpy(e, saved.data(), saved.size() * sizeof(SORT_ENTRY));
        if (which == DEPTH_SORT)
            sort_draw_range(0, n - 1);
        else if (which == PLAIN_SORT)
            plain_sort(e, 0, n - 1);
        else
            std::sort(e, e + n, [](const SORT_ENTRY& a, const SORT_ENTRY& b) { return a.key > b.key; });
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * n);
    state.SetLabel(order_name(order));
}

void BM_DepthSort(benchmark::State& s) { sort_bench(s, DEPTH_SORT); }
void BM_PlainQuicksort(benchmark::State& s) { sort_bench(s, PLAIN_SORT); }
void BM_StdSort(benchmark::State& s) { sort_bench(s, STD_SORT); }

void every_order(benchmark::internal::Benchmark* b) {
    for (int order = 0; order < ORDER_COUNT; order++)
        for (int n : {1000, 16384, 65536}) b->Args({order, n});
    b->Unit(benchmark::kMillisecond);
}
// The plain sort on the adversary at 65,536 takes seconds: once is enough.
void plain_orders(benchmark::internal::Benchmark* b) {
    for (int order = 0; order < ORDER_COUNT; order++)
        for (int n : {1000, 16384, 65536})
            if (order != ADVERSARY || n < 65536) b->Args({order, n});
    b->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_DepthSort)->Apply(every_order);
BENCHMARK(BM_PlainQuicksort)->Apply(plain_orders);
BENCHMARK(BM_PlainQuicksort)->Args({ADVERSARY, 65536})->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StdSort)->Apply(every_order);

}  // namespace
