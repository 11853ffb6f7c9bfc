// The draw list: appends, the depth sort and the walk over the drawers.
#include "render3d/draw_list.h"
#include "render3d/effects.h"

#include <algorithm>
#include <cstring>
#include <utility>

DRAW_STATE draw_state;

void reset_draw_state() {
    std::memset(&draw_state, 0, sizeof draw_state);
    draw_state.face_vertex_limit = VIEW_VERTEX_CAPACITY;
}

void init_draw_list() {
    draw_state.entry_count = 0;
    draw_state.record_words = 0;
    draw_state.dropped_records = 0;
}

sint16* append_draw_record(sint64 key, sint32 words) {
    DRAW_STATE& d = draw_state;
    if (words < 1 || d.entry_count >= SORT_ENTRY_CAPACITY || words > DRAW_RECORD_WORDS - d.record_words) {
        d.dropped_records++;
        return nullptr;
    }
    SORT_ENTRY& e = d.entries[d.entry_count++];
    e.record = d.record_words;
    e.words = words;
    e.key = key;
    sint16* rec = d.records + d.record_words;
    d.record_words += words;
    return rec;
}

sint32 draw_record_words(sint32 kind, sint32 n) {
    bool poly_n = n >= 3 && n <= DRAW_POLY_MAX_POINTS;
    switch (kind) {
    case DRAW_NOTHING: return 1;
    case DRAW_LINE: return 6;
    case DRAW_FLAT:
    case DRAW_TRANS: return poly_n ? 3 + 2 * n : 0;
    case DRAW_GOURAUD: return poly_n ? 3 + 3 * n : 0;
    case DRAW_TMAP:
    case DRAW_WTMAP: return poly_n ? 4 + 4 * n : 0;
    case DRAW_GTMAP:
    case DRAW_WGTMAP: return poly_n ? 5 + 5 * n : 0;
    case DRAW_SPRITE: return 7;
    default: return 0;
    }
}

const sint16* draw_list_record(sint32 i) {
    if (i < 0 || i >= draw_state.entry_count) return nullptr;
    return draw_state.records + draw_state.entries[i].record;
}

namespace {

bool farther(const SORT_ENTRY& a, const SORT_ENTRY& b) { return a.key > b.key; }

// Descending quicksort on the keys. The two halves of a partition are
// disjoint, so sorting the smaller one first and looping on the larger gives
// the same order as sorting left then right, with a bounded stack.
//
// Some face orders drive the middle pivot quadratic, and a model's face
// order can carry one. So the partitions may scan, all told, as many entries
// as any sort that stays within depth 2 log2(n) can (the ranges of one depth
// are disjoint: at most n entries a depth), and a range still unsorted once
// that is spent is heap sorted. Any order the quicksort finishes within that
// depth, and any that costs it no more, comes out exactly as before; equal
// keys are where another sort would show. Random orders pass depth
// 2 log2(n) in small ranges but cost far less than that in all.
// Returns what is left of the budget.
// The partition's scans stop where an entry is not farther than the pivot
// (from the left) and not nearer (from the right), and the k-th stop on the
// left is swapped with the k-th on the right. Far from where the two meet
// the stops can be found a block at a time without a branch on each key,
// then paired: the very swaps of the scan, which goes on from (i, j).
constexpr sint32 PARTITION_BLOCK = 32;

void partition_blocks(SORT_ENTRY* e, sint32 low, sint32 high, sint64 pivot, sint32& i, sint32& j) {
    uint8 left_stop[PARTITION_BLOCK], right_stop[PARTITION_BLOCK];
    sint32 left_count = 0, left_first = 0, right_count = 0, right_first = 0;
    sint32 left_base = low, right_base = high;  // of the blocks the stops lie in
    sint32 next_left = low, next_right = high;  // first entries not scanned
    for (;;) {
        const sint32 blocks = (left_count == 0) + (right_count == 0);
        if (next_right - next_left + 1 < blocks * PARTITION_BLOCK) break;
        if (left_count == 0) {
            left_first = 0;
            left_base = next_left;
            for (sint32 k = 0; k < PARTITION_BLOCK; k++) {
                left_stop[left_count] = uint8(k);
                left_count += !(e[next_left + k].key > pivot);
            }
            next_left += PARTITION_BLOCK;
        }
        if (right_count == 0) {
            right_first = 0;
            right_base = next_right;
            for (sint32 k = 0; k < PARTITION_BLOCK; k++) {
                right_stop[right_count] = uint8(k);
                right_count += !(pivot > e[next_right - k].key);
            }
            next_right -= PARTITION_BLOCK;
        }
        const sint32 pairs = std::min(left_count, right_count);
        for (sint32 k = 0; k < pairs; k++)
            std::swap(e[left_base + left_stop[left_first + k]], e[right_base - right_stop[right_first + k]]);
        left_first += pairs;
        left_count -= pairs;
        right_first += pairs;
        right_count -= pairs;
    }
    i = left_count ? left_base + left_stop[left_first] : next_left;
    j = right_count ? right_base - right_stop[right_first] : next_right;
}

sint64 sort_range(SORT_ENTRY* e, sint32 low, sint32 high, sint64 budget) {
    while (low < high) {
        const sint64 size = sint64(high) - low + 1;
        if (size > budget) {
            std::make_heap(e + low, e + high + 1, farther);
            std::sort_heap(e + low, e + high + 1, farther);
            return budget;
        }
        budget -= size;
        const sint64 pivot = e[(low + high) / 2].key;
        sint32 i, j;
        partition_blocks(e, low, high, pivot, i, j);
        while (i <= j) {
            while (e[i].key > pivot && i < high) i++;
            while (pivot > e[j].key && j > low) j--;
            if (i <= j) {
                std::swap(e[i], e[j]);
                i++;
                j--;
            }
        }
        if (j - low < high - i) {
            if (low < j) budget = sort_range(e, low, j, budget);
            low = i;
        } else {
            if (i < high) budget = sort_range(e, i, high, budget);
            high = j;
        }
    }
    return budget;
}

}  // namespace

void sort_draw_range(sint32 low, sint32 high) {
    if (low >= high) return;
    const sint64 n = sint64(high) - low + 1;
    sint64 depth = 0;
    for (sint64 m = n; m > 1; m >>= 1) depth += 2;
    sort_range(draw_state.entries, low, high, depth * n);
}

void sort_draw_list() {
    sint32 n = draw_state.entry_count;
    // A later entry at the same depth counts as farther, so the first
    // appended is drawn last.
    for (sint32 i = 0; i < n; i++) draw_state.entries[i].key += i;
    if (n > 1) sort_draw_range(0, n - 1);
}

void draw_nothing(const sint16*) {}

const DRAW_KIND_DRAWER draw_kind_table[DRAW_KIND_COUNT] = {
    draw_nothing,       print_line,       print_flat_poly,   print_gouraud_poly,
    print_tmap_poly,    print_gtmap_poly, print_trans_poly,  print_wtmap_poly,
    print_wgtmap_poly,  nullptr,          draw_nothing,
};

namespace {

// The kind of a record that holds its whole layout and has a drawer, or -1.
sint32 drawable_kind(const sint16* record, sint32 words) {
    if (!record || words < 1) return -1;
    sint32 kind = record[0];
    if (kind < 0 || kind >= DRAW_KIND_COUNT || !draw_kind_table[kind]) return -1;
    sint32 n = words >= 2 ? record[1] : 0;
    sint32 need = draw_record_words(kind, n);
    if (need == 0 || need > words) return -1;
    return kind;
}

}  // namespace

void draw_record(const sint16* record, sint32 words) {
    sint32 kind = drawable_kind(record, words);
    if (kind >= 0) draw_kind_table[kind](record + 1);
}

void print_draw_list() {
    const DRAW_STATE& d = draw_state;
    for (sint32 i = 0; i < d.entry_count; i++)
        draw_record(d.records + d.entries[i].record, d.entries[i].words);
}

void print_draw_list_fx() {
    DRAW_STATE& d = draw_state;
    d.effect_counter = sint16((d.effect_counter + 1) % EFFECT_COUNTER_PERIOD);
    // The lit colours are rebuilt once per redraw as well (64 x 256), so
    // tables written without palette_changed() cannot stay on screen.
    palette_changed();
    for (sint32 i = 0; i < d.entry_count; i++) {
        // Sorted records lie all over the record block: ask for a later one
        // while this one is drawn.
        if (i + 4 < d.entry_count) __builtin_prefetch(d.records + d.entries[i + 4].record);
        const sint16* record = d.records + d.entries[i].record;
        sint32 kind = drawable_kind(record, d.entries[i].words);
        if (kind == DRAW_GTMAP || kind == DRAW_WGTMAP)
            effect_draw_poly(record + 1, d.effect_counter);
        else if (kind >= 0)
            draw_kind_table[kind](record + 1);
    }
}

void set_texture_view(const TEXTURE_VIEW& view) { draw_state.textures = view; }

const uint8* texture_texels(sint32 offset) {
    const TEXTURE_VIEW& t = draw_state.textures;
    if (!t.page || offset < 0 || offset >= t.page_size) return nullptr;
    return t.page + offset;
}

VIEWPORT save_viewport() { return viewport; }

void restore_viewport(const VIEWPORT& saved) { viewport = saved; }
