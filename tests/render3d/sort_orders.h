// Key orders for the depth sort's tests and bench, the plain middle-pivot
// quicksort the sort must agree with, and McIlroy's adversary against it.
#pragma once

#include <cstdint>
#include <random>
#include <utility>
#include <vector>

namespace sort_orders {

// The quicksort without a depth limit, over item numbers; before(x, y) is
// true when item x is to come first.
template <class Before>
void plain_quicksort(std::vector<int>& a, int low, int high, Before& before) {
    while (low < high) {
        int i = low, j = high;
        int pivot = a[(low + high) / 2];
        do {
            while (before(a[i], pivot) && i < high) i++;
            while (before(pivot, a[j]) && j > low) j--;
            if (i <= j) {
                std::swap(a[i], a[j]);
                i++;
                j--;
            }
        } while (i <= j);
        if (j - low < high - i) {
            if (low < j) plain_quicksort(a, low, j, before);
            low = i;
        } else {
            if (i < high) plain_quicksort(a, i, high, before);
            high = j;
        }
    }
}

// Item numbers of keys (index already added) in the plain sort's order.
inline std::vector<int> plain_order(const std::vector<int64_t>& keys) {
    std::vector<int> a(keys.size());
    for (size_t i = 0; i < a.size(); i++) a[i] = int(i);
    auto before = [&keys](int x, int y) { return keys[x] > keys[y]; };
    if (a.size() > 1) plain_quicksort(a, 0, int(a.size()) - 1, before);
    return a;
}

// McIlroy's adversary: values are fixed only as the sort compares them, each
// time so that the pivot comes out the smallest of what is left. Returns the
// keys (index already added) that make the plain sort take `comparisons`.
inline std::vector<int64_t> adversary_keys(int n, int64_t* comparisons = nullptr) {
    const int gas = n;
    std::vector<int> val(n, gas);
    int solid = 0, candidate = -1;
    int64_t count = 0;
    auto before = [&](int x, int y) {
        count++;
        if (val[x] == gas && val[y] == gas) val[x == candidate ? x : y] = solid++;
        if (val[x] == gas)
            candidate = x;
        else if (val[y] == gas)
            candidate = y;
        return val[x] < val[y];
    };
    std::vector<int> a(n);
    for (int i = 0; i < n; i++) a[i] = i;
    if (n > 1) plain_quicksort(a, 0, n - 1, before);
    // What was never compared with another unfixed value keeps every answer
    // given if fixed above all the others.
    for (int& v : val)
        if (v == gas) v = solid++;
    if (comparisons) *comparisons = count;
    std::vector<int64_t> keys(n);
    for (int i = 0; i < n; i++) keys[i] = -int64_t(val[i]);
    return keys;
}

enum Order { RANDOM, ASCENDING, DESCENDING, NEARLY_SORTED, MANY_EQUAL, ADVERSARY, ORDER_COUNT };
inline const char* order_name(int order) {
    static const char* names[ORDER_COUNT] = {"random", "ascending", "descending", "nearly_sorted", "many_equal",
                                             "adversary"};
    return names[order];
}

// Keys as they stand once the entry index is added (what the sort sees).
inline std::vector<int64_t> sorted_keys(int order, int n, uint32_t seed = 1) {
    std::mt19937 rng(seed);
    std::vector<int64_t> keys(n);
    switch (order) {
    case RANDOM:
        for (auto& k : keys) k = int64_t(rng() % 60001) * 16384;
        break;
    case ASCENDING:
        for (int i = 0; i < n; i++) keys[i] = int64_t(i) * 4;
        break;
    case DESCENDING:
        for (int i = 0; i < n; i++) keys[i] = int64_t(n - i) * 4;
        break;
    case NEARLY_SORTED:
        for (int i = 0; i < n; i++) keys[i] = int64_t(n - i) * 4;
        for (int s = 0; s < n / 100 + 1; s++) std::swap(keys[rng() % n], keys[rng() % n]);
        break;
    case MANY_EQUAL:
        for (auto& k : keys) k = int64_t(rng() % 8) * 100000;
        break;
    default:
        keys = adversary_keys(n);
        break;
    }
    return keys;
}

// The keys to append so that, with each entry's index added, the sort sees
// `sorted`.
inline std::vector<int64_t> keys_to_append(const std::vector<int64_t>& sorted) {
    std::vector<int64_t> keys(sorted);
    for (size_t i = 0; i < keys.size(); i++) keys[i] -= int64_t(i);
    return keys;
}

}  // namespace sort_orders
