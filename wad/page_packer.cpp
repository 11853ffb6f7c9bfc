// The page packer: first fit into 256 by 256 pages, largest first, and the
// TGA preview of the pages. The texture and the sprite optimiser share it.
#include "wad/texture_optimiser.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

#include "winsys/files.h"

namespace {
// The last set given back, cleared: a build after a build takes its pages
// again instead of fresh ones, which the system would have to fault in.
PAGE_SET spare_set;
}  // namespace

int open_page_set(PAGE_SET& set, int page_count) {
    set = PAGE_SET();
    if (page_count < 1) return 0;
    if (spare_set.page_count == page_count) {
        set = std::move(spare_set);
        spare_set = PAGE_SET();
        set.page_used.assign(size_t(page_count), 0);
        set.row_free.assign(size_t(page_count) * PAGE_SIDE, PAGE_SIDE);
        set.free_texels.assign(size_t(page_count), PAGE_TEXELS);
        return 1;
    }
    try {
        if (!set.texels.allocate(size_t(page_count) * PAGE_BYTES) ||
            !set.taken.allocate(size_t(page_count) * PAGE_TEXELS) ||
            !set.free_down.allocate(size_t(page_count) * PAGE_TEXELS))
            throw std::bad_alloc();
        set.page_used.assign(size_t(page_count), 0);
        set.row_free.assign(size_t(page_count) * PAGE_SIDE, PAGE_SIDE);
        set.free_texels.assign(size_t(page_count), PAGE_TEXELS);
    } catch (const std::bad_alloc&) {
        set = PAGE_SET();
        return 0;
    }
    set.page_count = page_count;
    return 1;
}

void recycle_page_set(PAGE_SET& set) {
    // Blocks are filled only into started pages; the free runs are set up
    // again when a page starts.
    for (int p = 0; p < set.page_count; p++)
        if (set.page_used[size_t(p)]) {
            std::memset(set.texels.data() + size_t(p) * PAGE_BYTES, 0, PAGE_BYTES);
            std::memset(set.taken.data() + size_t(p) * PAGE_TEXELS, 0, PAGE_TEXELS);
        }
    if (set.page_count > 0) spare_set = std::move(set);
    set = PAGE_SET();
}

// A page's free runs before its first block: every column free to the bottom.
static void start_page(PAGE_SET& set, int page) {
    uint16* down = set.free_down.data() + size_t(page) * PAGE_TEXELS;
    for (int y = 0; y < PAGE_SIDE; y++)
        for (int x = 0; x < PAGE_SIDE; x++) down[y * PAGE_SIDE + x] = uint16(PAGE_SIDE - y);
    set.page_used[size_t(page)] = 1;
}

static bool block_fits(const PAGE_SET& set, int page, int x, int y, int w, int h) {
    const uint8* taken = set.taken.data() + size_t(page) * PAGE_TEXELS;
    for (int r = y; r < y + h; r++)
        for (int c = x; c < x + w; c++)
            if (taken[r * PAGE_SIDE + c]) return false;
    return true;
}

sint32 scan_free_block(const PAGE_SET& set, int w, int h) {
    if (w < 1 || h < 1 || w > PAGE_SIDE || h > PAGE_SIDE) return -1;
    for (int p = 0; p < set.page_count; p++)
        for (int y = 0; y <= PAGE_SIDE - h; y++)
            for (int x = 0; x <= PAGE_SIDE - w; x++)
                if (block_fits(set, p, x, y, w, h)) return sint32(p) * PAGE_TEXELS + y * PAGE_SIDE + x;
    return -1;
}

sint32 find_free_block(const PAGE_SET& set, int w, int h) {
    if (w < 1 || h < 1 || w > PAGE_SIDE || h > PAGE_SIDE) return -1;
    for (int p = 0; p < set.page_count; p++) {
        if (set.free_texels[size_t(p)] < w * h) continue;  // no block of that area can be free
        if (!set.page_used[size_t(p)]) return sint32(p) * PAGE_TEXELS;  // an empty page: its corner
        const uint16* down = set.free_down.data() + size_t(p) * PAGE_TEXELS;
        const uint16* row_free = set.row_free.data() + size_t(p) * PAGE_SIDE;
        for (int y = 0; y <= PAGE_SIDE - h; y++) {
            if (row_free[y] < w || row_free[y + h - 1] < w) continue;
            const uint16* column = down + y * PAGE_SIDE;
            int run = 0;  // columns in a row, ending at x, that are free for h rows
            for (int x = 0; x < PAGE_SIDE; x++) {
                if (column[x] >= h) {
                    if (++run == w) return sint32(p) * PAGE_TEXELS + y * PAGE_SIDE + (x - w + 1);
                } else {
                    run = 0;
                    if (x + w >= PAGE_SIDE) break;  // not w columns left in the row
                }
            }
        }
    }
    return -1;
}

void fill_block(PAGE_SET& set, sint32 position, int w, int h, const uint8* texels, bool one_colour) {
    int page = position / PAGE_TEXELS, y = (position % PAGE_TEXELS) / PAGE_SIDE, x = position % PAGE_SIDE;
    if (!set.page_used[size_t(page)]) start_page(set, page);
    uint8* taken = set.taken.data() + size_t(page) * PAGE_TEXELS;
    uint16* down = set.free_down.data() + size_t(page) * PAGE_TEXELS;
    uint16* row_free = set.row_free.data() + size_t(page) * PAGE_SIDE;
    uint8* out = set.texels.data() + size_t(page) * PAGE_BYTES;
    for (int r = y; r < y + h; r++) {
        uint8* row = out + (size_t(r) * PAGE_SIDE + size_t(x)) * 3;
        if (one_colour) {
            for (int c = 0; c < w; c++) std::memcpy(row + 3 * c, texels, 3);
        } else {
            std::memcpy(row, texels + size_t(r - y) * size_t(w) * 3, size_t(w) * 3);
        }
        for (int c = x; c < x + w; c++) { taken[r * PAGE_SIDE + c] = 1; down[r * PAGE_SIDE + c] = 0; }
        row_free[r] = uint16(row_free[r] - w);
    }
    // The free runs above the block now end at its first row.
    for (int c = x; c < x + w; c++)
        for (int r = y - 1; r >= 0 && !taken[r * PAGE_SIDE + c]; r--)
            down[r * PAGE_SIDE + c] = uint16(down[(r + 1) * PAGE_SIDE + c] + 1);
    set.free_texels[size_t(page)] -= w * h;
}

int pick_largest(const std::vector<PACK_ENTRY>& entries, std::vector<uint8>& picked, int first) {
    int best = -1;
    sint32 best_area = -1;
    for (int i = first; i < int(entries.size()); i++) {
        if (picked[size_t(i)]) continue;
        sint32 area = entry_area(entries[size_t(i)]);
        if (area > best_area) { best = i; best_area = area; }
    }
    if (best >= 0) picked[size_t(best)] = 1;
    return best;
}

int start_pack_job(PACK_JOB& job, const std::vector<PACK_ENTRY>& entries, const uint8* old_texels,
                   size_t old_size, int first, bool reduce, int* bad_entry) {
    job.working = entries;
    job.result = entries;
    job.picked.assign(entries.size(), 0);
    job.placed.assign(entries.size(), 0);
    job.one_colour.assign(entries.size(), 0);
    job.old_texels = old_texels;
    job.old_size = old_size;
    job.first = first;
    job.reduce = reduce;
    job.single_colour_saving = 0;
    job.duplicate_saving = 0;
    job.groups.clear();
    job.group_of_hash.clear();
    for (int i = 0; i < first && i < int(entries.size()); i++) job.picked[size_t(i)] = 1;
    for (int i = first; i < int(entries.size()); i++) {
        const PACK_ENTRY& e = entries[size_t(i)];
        // An entry with no size at all was never a map: it is not picked.
        if (reduce && e.width_field == 0 && e.height_field == 0) { job.picked[size_t(i)] = 1; continue; }
        sint64 start = sint64(e.offset) * 3, bytes = sint64(entry_area(e)) * 3;
        if (e.offset < 0 || start + bytes > sint64(old_size)) {
            if (bad_entry) *bad_entry = i;
            return 0;
        }
    }
    return 1;
}

static const uint8* texels_of(const PACK_JOB& job, int i) {
    return job.old_texels + size_t(job.working[size_t(i)].offset) * 3;
}

int is_single_colour(const PACK_JOB& job, int i) {
    const uint8* t = texels_of(job, i);
    sint32 area = entry_area(job.working[size_t(i)]);
    for (sint32 k = 1; k < area; k++)
        if (std::memcmp(t + 3 * k, t, 3) != 0) return 0;
    return 1;
}

// Texel k of entry i as the page will hold it: a reduced entry is its colour
// everywhere (its old texels may be fewer than the 16 it now covers).
static const uint8* packed_texel(const PACK_JOB& job, int i, sint32 k) {
    return job.one_colour[size_t(i)] ? texels_of(job, i) : texels_of(job, i) + 3 * k;
}

// Entry k's texels, as the page will hold them, equal entry i's.
static bool same_map(const PACK_JOB& job, int i, int k) {
    const PACK_ENTRY& e = job.working[size_t(i)];
    const PACK_ENTRY& o = job.working[size_t(k)];
    if (o.width_field != e.width_field || o.height_field != e.height_field) return false;
    const sint32 area = entry_area(e);
    if (!job.one_colour[size_t(i)] && !job.one_colour[size_t(k)])
        return std::memcmp(texels_of(job, i), texels_of(job, k), size_t(area) * 3) == 0;
    for (sint32 t = 0; t < area; t++)
        if (std::memcmp(packed_texel(job, i, t), packed_texel(job, k, t), 3) != 0) return false;
    return true;
}

int scan_duplicate_map(const PACK_JOB& job, int i) {
    if (i <= 1) return 0;
    for (int k = job.first > 1 ? job.first : 1; k < i; k++) {
        if (!job.picked[size_t(k)]) continue;  // only a map already packed can be shared
        if (same_map(job, i, k)) return k;
    }
    return 0;
}

static uint64_t hash_bytes(const uint8* t, size_t bytes, uint64_t h) {
    const uint64_t mix = 0x9E3779B97F4A7C15ull;
    size_t k = 0;
    for (; k + 8 <= bytes; k += 8) {
        uint64_t w;
        std::memcpy(&w, t + k, 8);
        h = (h ^ w) * mix;
        h ^= h >> 29;
    }
    uint64_t w = 0;
    std::memcpy(&w, t + k, bytes - k);
    h = (h ^ w ^ uint64_t(bytes) << 32) * mix;
    return h ^ (h >> 29);
}

// A hash of the working size and of the texels as the page will hold them:
// maps that same_map finds equal hash alike.
static uint64_t map_hash(const PACK_JOB& job, int i) {
    const PACK_ENTRY& e = job.working[size_t(i)];
    const uint64_t h = (uint64_t(e.width_field) << 16 | e.height_field) * 0x9E3779B97F4A7C15ull;
    const size_t bytes = size_t(entry_area(e)) * 3;
    if (!job.one_colour[size_t(i)]) return hash_bytes(texels_of(job, i), bytes, h);
    std::vector<uint8> flat(bytes);  // a reduced map: its colour in every place
    for (size_t k = 0; k < bytes; k += 3) std::memcpy(&flat[k], texels_of(job, i), 3);
    return hash_bytes(flat.data(), bytes, h);
}

int find_duplicate_map(PACK_JOB& job, int i) {
    if (i < 1) return 0;
    const uint64_t h = map_hash(job, i);
    auto first = job.group_of_hash.find(h);
    int g = first == job.group_of_hash.end() ? -1 : first->second;
    for (; g >= 0; g = job.groups[size_t(g)].next)
        if (same_map(job, i, job.groups[size_t(g)].member)) break;
    if (g < 0) {
        // The first of its kind: a group of its own, ahead of the others of its hash.
        MAP_GROUP group;
        group.member = group.lowest = i;
        group.next = first == job.group_of_hash.end() ? -1 : first->second;
        job.group_of_hash[h] = int(job.groups.size());
        job.groups.push_back(group);
        return 0;
    }
    MAP_GROUP& group = job.groups[size_t(g)];
    const int lowest = group.lowest;
    if (i < lowest) group.lowest = i;
    return lowest < i ? lowest : 0;
}

int place_map(PACK_JOB& job, int i, PAGE_SET& set) {
    const PACK_ENTRY& e = job.working[size_t(i)];
    int w = entry_width(e), h = entry_height(e);
    sint32 at = find_free_block(set, w, h);
    if (at < 0) return 0;
    job.result[size_t(i)] = PACK_ENTRY{at, e.width_field, e.height_field};
    fill_block(set, at, w, h, texels_of(job, i), job.one_colour[size_t(i)] != 0);
    job.placed[size_t(i)] = 1;
    return 1;
}

int run_pack_job(PACK_JOB& job, PAGE_SET& set) {
    // Only the entry just picked changes its working size, so the order in
    // which pick_largest takes the others is known from the start.
    std::vector<int> order;
    for (int i = job.first; i < int(job.working.size()); i++)
        if (!job.picked[size_t(i)]) order.push_back(i);
    std::stable_sort(order.begin(), order.end(), [&job](int a, int b) {
        return entry_area(job.working[size_t(a)]) > entry_area(job.working[size_t(b)]);
    });
    if (job.reduce) job.group_of_hash.reserve(order.size());
    int unplaced = 0;
    for (int i : order) {
        job.picked[size_t(i)] = 1;
        if (job.reduce) {
            if (is_single_colour(job, i)) {
                job.single_colour_saving += entry_area(job.working[size_t(i)]) - 16;
                job.working[size_t(i)].width_field = SINGLE_COLOUR_FIELD;
                job.working[size_t(i)].height_field = SINGLE_COLOUR_FIELD;
                job.one_colour[size_t(i)] = 1;
            }
            int d = find_duplicate_map(job, i);
            if (d != 0) {
                job.duplicate_saving += entry_area(job.working[size_t(i)]);
                job.result[size_t(i)] = job.result[size_t(d)];
                job.placed[size_t(i)] = job.placed[size_t(d)];
                if (!job.placed[size_t(i)]) unplaced++;
                continue;
            }
        }
        if (!place_map(job, i, set)) unplaced++;
    }
    return unplaced;
}

int pages_used(const PACK_JOB& job) {
    int pages = 1;
    for (size_t i = size_t(job.first); i < job.result.size(); i++) {
        int p = job.result[i].offset / PAGE_TEXELS + 1;
        if (p > pages) pages = p;
    }
    return pages;
}

uint64_t preview_checksum(const uint8* bytes, size_t n, uint64_t sum) {
    for (size_t i = 0; i < n; i++) sum = (sum ^ bytes[i]) * 0x100000001b3ull;
    return sum;
}

namespace {
enum { PREVIEW_ROWS = 64 };  // rows a piece: a few large writes, not one a row

struct PREVIEW_STREAM {
    const PAGE_SET* set;
    int rows;       // rows still to give, counted from the bottom
    bool header_given;
    uint8 header[PREVIEW_HEADER_SIZE + PREVIEW_ID_SIZE];
    uint8 piece[PREVIEW_ROWS * PAGE_SIDE * 3];
};

// Row r of the page set (from the top of page 0) as the file holds it: B G R.
void preview_row(const PAGE_SET& set, int r, uint8* out) {
    const uint8* in = set.texels.data() + size_t(r) * PAGE_SIDE * 3;
    for (int x = 0; x < PAGE_SIDE; x++) {
        out[3 * x] = in[3 * x + 2];
        out[3 * x + 1] = in[3 * x + 1];
        out[3 * x + 2] = in[3 * x];
    }
}

sint64 next_preview_piece(void* context, const uint8** piece) {
    PREVIEW_STREAM& s = *static_cast<PREVIEW_STREAM*>(context);
    if (!s.header_given) {
        s.header_given = true;
        *piece = s.header;
        return sint64(sizeof s.header);
    }
    int n = 0;
    for (; n < PREVIEW_ROWS && s.rows > 0; n++) {
        s.rows--;
        preview_row(*s.set, s.rows, s.piece + size_t(n) * PAGE_SIDE * 3);
    }
    *piece = s.piece;
    return sint64(n) * PAGE_SIDE * 3;
}

// The stream of a preview's bytes and their number: null when pages is out of range.
std::unique_ptr<PREVIEW_STREAM> preview_stream(const PAGE_SET& set, int pages, size_t& size) {
    if (pages < 1 || pages > set.page_count) return nullptr;
    // Left uncleared: every byte of a piece is written before it is given.
    std::unique_ptr<PREVIEW_STREAM> stream(new PREVIEW_STREAM);
    PREVIEW_STREAM& s = *stream;
    s.set = &set;
    s.header_given = false;
    s.rows = pages * PAGE_SIDE;
    // The checksum goes before the pixels: one pass over them first.
    uint64_t sum = PREVIEW_SUM_START;
    for (int r = s.rows - 1; r >= 0; r--) {
        preview_row(set, r, s.piece);
        sum = preview_checksum(s.piece, PAGE_SIDE * 3, sum);
    }
    char id[PREVIEW_ID_SIZE + 1];
    std::snprintf(id, sizeof id, "%s%s%016llx", PREVIEW_MARK, PREVIEW_SUM_TAG, (unsigned long long)sum);
    ByteWriter h;
    h.u8(PREVIEW_ID_SIZE); h.u8(0); h.u8(2);        // the mark as image ID, no colour map, true colour
    for (int i = 0; i < 5; i++) h.u8(0);            // colour-map fields
    h.s16(0); h.s16(0);                             // origin
    h.s16(PAGE_SIDE); h.s16(sint16(pages * PAGE_SIDE));
    h.u8(24); h.u8(0);                              // bits, bottom-up rows
    std::memcpy(s.header, h.data(), PREVIEW_HEADER_SIZE);
    std::memcpy(s.header + PREVIEW_HEADER_SIZE, id, PREVIEW_ID_SIZE);
    size = sizeof s.header + size_t(pages) * PAGE_BYTES;
    return stream;
}
}  // namespace

int stage_page_preview(const char* path, const PAGE_SET& set, int pages, SAVE_STAGE& stage) {
    size_t size = 0;
    std::unique_ptr<PREVIEW_STREAM> s = preview_stream(set, pages, size);
    if (!s) {
        discard_save(stage);
        errno = EINVAL;
        return 0;
    }
    return stage_save_pieces(path, size, next_preview_piece, s.get(), stage);
}

int write_page_preview(const char* path, const PAGE_SET& set, int pages) {
    size_t size = 0;
    std::unique_ptr<PREVIEW_STREAM> s = preview_stream(set, pages, size);
    if (!s) { errno = EINVAL; show_file_error(path); return 0; }
    return save_file_pieces(path, size, next_preview_piece, s.get()) != 0;
}
