// The texture and sprite page optimiser: one packer and preview writer.
#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <unordered_map>
#include <vector>

#include "platform/platform.h"

struct WAD_BUILD;

// Rewrites the texture-info and texel parts with page offsets and writes the
// script's TGA preview. 1 done, 0 failed (message shown; the build fails).
int optimise_texture_page(WAD_BUILD* build);

// --- The page packer, shared by the texture and the sprite optimiser --------------

enum {
    PAGE_SIDE = 256,
    PAGE_TEXELS = PAGE_SIDE * PAGE_SIDE,   // 65536
    PAGE_BYTES = PAGE_TEXELS * 3,          // 196,608: R, G, B per texel
    TEXTURE_PAGES = 16,
    SPRITE_PAGES = 5,
    SINGLE_COLOUR_FIELD = 0x300,           // a single-colour map's 4 by 4 fields
    PREVIEW_HEADER_SIZE = 18               // the preview's TGA header
};

// One map or sprite as the packer sees it: the first three fields of a
// QVXTEXTURESTRUCT or a SPRITE_STRUCT. Both keep size - 1 in the high byte
// of a field, so (field >> 8) + 1 is the size in texels.
struct PACK_ENTRY {
    sint32 offset = 0;  // texels: into the old texels, then page x 65536 + y x 256 + x
    uint16 width_field = 0;
    uint16 height_field = 0;
};
inline int entry_width(const PACK_ENTRY& e) { return (e.width_field >> 8) + 1; }
inline int entry_height(const PACK_ENTRY& e) { return (e.height_field >> 8) + 1; }
inline sint32 entry_area(const PACK_ENTRY& e) { return entry_width(e) * entry_height(e); }

// The page set and its occupancy map. free_down holds, per texel, how many
// free texels start there and run down its column; row_free counts each
// row's free texels. A block fits at (x, y) when the w columns from x all
// run free for h rows from y, so each row is one pass over its columns, and
// a row with fewer than w free texels is passed over at once: the search
// finds the very position the plain scan of every position finds.
// Zero-filled memory mapped fresh from the system: its pages cost nothing
// until they are touched, so an unused page of the set is never written,
// however often a set is opened (calloc may hand back heap memory it must
// clear first).
template <typename T>
struct ZEROED {
    T* items = nullptr;
    size_t count = 0;
    ZEROED() = default;
    ZEROED(const ZEROED&) = delete;
    ZEROED& operator=(const ZEROED&) = delete;
    ZEROED(ZEROED&& o) noexcept : items(o.items), count(o.count) { o.items = nullptr; o.count = 0; }
    ZEROED& operator=(ZEROED&& o) noexcept {
        if (this != &o) { release(); items = o.items; count = o.count; o.items = nullptr; o.count = 0; }
        return *this;
    }
    ~ZEROED() { release(); }
    bool allocate(size_t n) {
        release();
        if (n > SIZE_MAX / sizeof(T)) return false;
        void* p = mmap(nullptr, (n ? n : 1) * sizeof(T), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) return false;
        items = static_cast<T*>(p);
        count = n;
        return true;
    }
    T* data() { return items; }
    const T* data() const { return items; }
    size_t size() const { return count; }

private:
    void release() {
        if (items) munmap(items, (count ? count : 1) * sizeof(T));
        items = nullptr;
        count = 0;
    }
};

struct PAGE_SET {
    int page_count = 0;
    ZEROED<uint8> texels;           // page_count x PAGE_BYTES, zero at the start
    ZEROED<uint8> taken;            // one byte per texel: 0 free, 1 taken
    ZEROED<uint16> free_down;       // set up for a page when its first block is placed
    std::vector<uint8> page_used;     // per page: 1 once a block is placed there
    std::vector<uint16> row_free;     // per row of every page
    std::vector<sint32> free_texels;  // per page
};
// 1, or 0 when the memory cannot be had.
int open_page_set(PAGE_SET& set, int page_count);
// Gives a set's memory back, cleared, for the next open_page_set of as many
// pages; set is left empty.
void recycle_page_set(PAGE_SET& set);
// The first free w by h block, page by page, row by row, column by column:
// its position (page x 65536 + y x 256 + x), or -1 when none is free.
sint32 find_free_block(const PAGE_SET& set, int w, int h);
// The same answer by testing every position in turn (kept to check the fast
// search against, and to time it).
sint32 scan_free_block(const PAGE_SET& set, int w, int h);
// Marks the block taken and copies its texels: rows of w texels (3 bytes
// each) one after another from texels, or, with one_colour, the first texel
// in every place.
void fill_block(PAGE_SET& set, sint32 position, int w, int h, const uint8* texels, bool one_colour);

// The entry with the largest area among entries first to n - 1 not yet
// picked (equal areas: the lowest index); it becomes picked. -1 when all are.
int pick_largest(const std::vector<PACK_ENTRY>& entries, std::vector<uint8>& picked, int first);

// The maps a reducing run has picked, in groups of equal working size and
// texels: a group's first member and its lowest index so far.
struct MAP_GROUP {
    int member = 0;
    int lowest = 0;
    int next = -1;  // another group whose texels hash alike, -1 for none
};

// One packing run. The texture optimiser reduces (first 1: entry 0 is the
// placeholder; single-colour maps become 4 by 4 and repeats share their
// first copy's texels); the sprite optimiser does not (first 0).
struct PACK_JOB {
    std::vector<PACK_ENTRY> working;  // old offsets; reduced sizes once reduced
    std::vector<PACK_ENTRY> result;   // new offsets and sizes
    std::vector<uint8> picked;        // per entry, 1 once picked
    std::vector<uint8> placed;        // per entry, 1 once it has a page position
    std::vector<uint8> one_colour;    // per entry, 1 when reduced to its colour
    const uint8* old_texels = nullptr;
    size_t old_size = 0;              // bytes
    int first = 0;
    bool reduce = false;
    sint32 single_colour_saving = 0;
    sint32 duplicate_saving = 0;
    std::vector<MAP_GROUP> groups;
    std::unordered_map<uint64_t, int> group_of_hash;  // the first group of each hash
};
// Sets a job up over the entries (working and result copies, flags). 0 when
// an entry's texels are not all inside the old texels (index in *bad_entry).
int start_pack_job(PACK_JOB& job, const std::vector<PACK_ENTRY>& entries, const uint8* old_texels,
                   size_t old_size, int first, bool reduce, int* bad_entry);
// 1 when every texel of entry i equals its first one.
int is_single_colour(const PACK_JOB& job, int i);
// The lowest earlier entry (first to i - 1) already picked, of the same
// working size and the same texels, 0 for none (also when i <= 1). It looks
// among the groups of the maps picked before and puts i in its group, so it
// is asked once for every picked map, in the order they are picked, after
// the map's reduction.
int find_duplicate_map(PACK_JOB& job, int i);
// The same answer by comparing i with every earlier picked map of its size
// (kept to check the grouped search against, and to time it).
int scan_duplicate_map(const PACK_JOB& job, int i);
// First fit of entry i and the copy of its texels: 1 placed, 0 no room (its
// result entry keeps its old values).
int place_map(PACK_JOB& job, int i, PAGE_SET& set);
// Every round: pick (as pick_largest would, the order found once), reduce
// when asked, place. The number of entries that found no room.
int run_pack_job(PACK_JOB& job, PAGE_SET& set);
// 1 + the largest page of the result entries first to n - 1, at least 1.
int pages_used(const PACK_JOB& job);

// The preview: an uncompressed 24-bit TGA of 256 by pages x 256, rows from
// the bottom up (page 0 on top when shown), B G R, its image ID the mark.
// Written through the save layer's temporary and rename: 1 written, 0 not
// (after the error box).
int write_page_preview(const char* path, const PAGE_SET& set, int pages);
// The same bytes staged for a later commit: 1, or 0 with errno (no box).
struct SAVE_STAGE;
int stage_page_preview(const char* path, const PAGE_SET& set, int pages, SAVE_STAGE& stage);
// The preview's image ID, which image readers step over: it tells a preview
// a build wrote from anyone's image of the same name, so a build replaces
// only its own previews. The mark, then the checksum of the pixel bytes
// behind the ID as 16 lower-case hex digits: a preview whose pixels still
// match it is the build's own, whatever lies beside it. (Previews of
// earlier versions carry the mark alone.)
inline constexpr char PREVIEW_MARK[] = "Kinetor WAD page preview";
inline constexpr char PREVIEW_SUM_TAG[] = " fnv1a64 ";
enum {
    PREVIEW_MARK_SIZE = sizeof PREVIEW_MARK - 1,
    PREVIEW_SUM_DIGITS = 16,
    PREVIEW_ID_SIZE = PREVIEW_MARK_SIZE + sizeof PREVIEW_SUM_TAG - 1 + PREVIEW_SUM_DIGITS
};
// 64-bit FNV-1a over bytes, continuing from sum.
inline constexpr uint64_t PREVIEW_SUM_START = 0xcbf29ce484222325ull;
uint64_t preview_checksum(const uint8* bytes, size_t n, uint64_t sum = PREVIEW_SUM_START);
