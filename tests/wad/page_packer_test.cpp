// The page packer: first fit, largest first, reductions, the preview.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <random>

#include "support/fresh_wad.h"
#include "support/plain_pack.h"
#include "support/test_support.h"
#include "wad/texture_optimiser.h"

namespace {

// Maps laid one after another into an old texel stream, as the export
// appends them; a placeholder entry 0 first when with_placeholder.
struct MapSet {
    std::vector<PACK_ENTRY> entries;
    std::vector<uint8> texels;
    explicit MapSet(bool with_placeholder) {
        if (with_placeholder) entries.push_back(PACK_ENTRY{-1, 0, 0});
    }
    // pattern: 0 one colour (seed), else texel k gets bytes from seed and k.
    int add(int w, int h, uint32 seed, bool one_colour = false) {
        PACK_ENTRY e;
        e.offset = sint32(texels.size() / 3);
        e.width_field = uint16(w * 256 - 1);
        e.height_field = uint16(h * 256 - 1);
        for (int k = 0; k < w * h; k++) {
            uint32 v = one_colour ? seed : seed * 2654435761u + uint32(k) * 40503u;
            texels.push_back(uint8(v));
            texels.push_back(uint8(v >> 8));
            texels.push_back(uint8(v >> 16));
        }
        entries.push_back(e);
        return int(entries.size()) - 1;
    }
};

struct Packed {
    PACK_JOB job;
    PAGE_SET set;
    int unplaced = 0;
};

void pack(const MapSet& maps, Packed& out, int first, bool reduce, int pages) {
    int bad = -1;
    ASSERT_EQ(start_pack_job(out.job, maps.entries, maps.texels.data(), maps.texels.size(), first, reduce, &bad), 1)
        << "entry " << bad;
    ASSERT_EQ(open_page_set(out.set, pages), 1);
    out.unplaced = run_pack_job(out.job, out.set);
}

int page_of(const PACK_ENTRY& e) { return e.offset / PAGE_TEXELS; }
int y_of(const PACK_ENTRY& e) { return (e.offset % PAGE_TEXELS) / PAGE_SIDE; }
int x_of(const PACK_ENTRY& e) { return e.offset % PAGE_SIDE; }

// Every placed map's texels read back at its new place; no two placed
// (non-shared) maps overlap; each lies inside one page.
void expect_consistent(const MapSet& maps, const Packed& p) {
    std::vector<int> owner(size_t(p.set.page_count) * PAGE_TEXELS, 0);
    for (size_t i = size_t(p.job.first); i < maps.entries.size(); i++) {
        if (!p.job.placed[i]) continue;
        const PACK_ENTRY& r = p.job.result[i];
        const PACK_ENTRY& old = maps.entries[i];
        int w = entry_width(r), h = entry_height(r);
        ASSERT_LE(x_of(r) + w, PAGE_SIDE) << i;
        ASSERT_LE(y_of(r) + h, PAGE_SIDE) << i;
        bool shared = false;
        for (size_t k = size_t(p.job.first); k < i; k++)
            if (p.job.placed[k] && p.job.result[k].offset == r.offset) shared = true;
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++) {
                size_t at = size_t(r.offset) + size_t(y) * PAGE_SIDE + size_t(x);
                if (!shared) {
                    ASSERT_EQ(owner[at], 0) << "maps " << owner[at] << " and " << i << " overlap";
                    owner[at] = int(i);
                }
                const uint8* got = p.set.texels.data() + at * 3;
                size_t k = p.job.one_colour[i] ? 0 : size_t(y) * size_t(w) + size_t(x);
                const uint8* want = maps.texels.data() + (size_t(old.offset) + k) * 3;
                ASSERT_EQ(std::memcmp(got, want, 3), 0) << "map " << i << " texel " << x << "," << y;
            }
    }
}

TEST(PagePacker, EqualAreasGoInIndexOrderAlongTheFirstRow) {
    MapSet maps(true);
    maps.add(64, 64, 1);
    maps.add(64, 64, 2);
    maps.add(128, 32, 3);
    Packed p;
    pack(maps, p, 1, true, TEXTURE_PAGES);
    EXPECT_EQ(p.unplaced, 0);
    const int want_x[] = {0, 0, 64, 128};
    for (int i = 1; i <= 3; i++) {
        EXPECT_EQ(page_of(p.job.result[size_t(i)]), 0) << i;
        EXPECT_EQ(y_of(p.job.result[size_t(i)]), 0) << i;
        EXPECT_EQ(x_of(p.job.result[size_t(i)]), want_x[i]) << i;
    }
    expect_consistent(maps, p);
}

TEST(PagePacker, ReductionsTable) {
    struct Case {
        const char* what;
        std::vector<std::tuple<int, int, uint32, bool>> maps;  // w, h, seed, one colour
        std::vector<uint16> want_fields;  // working width field per map (1..)
        std::vector<int> shares_with;     // per map: index whose result it copies, 0 none
        sint32 single_saving, duplicate_saving;
    };
    const Case cases[] = {
        {"one colour 32x32 becomes 4x4", {{32, 32, 7, true}}, {0x300}, {0}, 1008, 0},
        {"two equal 16x16", {{16, 16, 5, false}, {16, 16, 5, false}}, {0x0FFF, 0x0FFF}, {0, 1}, 0, 256},
        {"same colour, 4x4 once reduced", {{16, 16, 9, true}, {8, 8, 9, true}}, {0x300, 0x300}, {0, 1}, 240 + 48, 16},
        {"different colours stay apart", {{16, 16, 9, true}, {8, 8, 10, true}}, {0x300, 0x300}, {0, 0}, 240 + 48, 0},
        {"equal texels, other shape", {{16, 8, 5, false}, {8, 16, 5, false}}, {0x0FFF, 0x07FF}, {0, 0}, 0, 0},
        // A 2x2 one-colour last map: its 4x4 block is filled from its colour,
        // never from 16 texels past its 4.
        {"2x2 one colour last", {{8, 8, 3, false}, {2, 2, 4, true}}, {0x07FF, 0x300}, {0, 0}, -12, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MapSet maps(true);
        for (auto& m : c.maps) maps.add(std::get<0>(m), std::get<1>(m), std::get<2>(m), std::get<3>(m));
        maps.texels.shrink_to_fit();  // ASan sees a read past the last map's texels
        Packed p;
        pack(maps, p, 1, true, TEXTURE_PAGES);
        EXPECT_EQ(p.unplaced, 0);
        EXPECT_EQ(p.job.single_colour_saving, c.single_saving);
        EXPECT_EQ(p.job.duplicate_saving, c.duplicate_saving);
        for (size_t i = 0; i < c.maps.size(); i++) {
            EXPECT_EQ(p.job.result[i + 1].width_field, c.want_fields[i]) << i + 1;
            if (c.shares_with[i]) {
                EXPECT_EQ(p.job.result[i + 1].offset, p.job.result[size_t(c.shares_with[i])].offset) << i + 1;
            }
        }
        expect_consistent(maps, p);
    }
}

TEST(PagePacker, AFullPageSendsTheNextMapToTheNextPage) {
    MapSet maps(true);
    maps.add(256, 256, 1);
    maps.add(8, 8, 2);
    maps.add(256, 256, 3);
    Packed p;
    pack(maps, p, 1, true, TEXTURE_PAGES);
    EXPECT_EQ(p.job.result[1].offset, 0);
    EXPECT_EQ(p.job.result[3].offset, PAGE_TEXELS);
    EXPECT_EQ(p.job.result[2].offset, 2 * PAGE_TEXELS);
    EXPECT_EQ(pages_used(p.job), 3);
    expect_consistent(maps, p);
}

TEST(PagePacker, SeventeenFullPagesLeaveOneUnplacedWithItsOldEntry) {
    MapSet maps(true);
    for (int i = 0; i < 17; i++) maps.add(256, 256, uint32(i + 1));
    Packed p;
    pack(maps, p, 1, true, TEXTURE_PAGES);
    EXPECT_EQ(p.unplaced, 1);
    EXPECT_EQ(p.job.placed[17], 0);
    EXPECT_EQ(p.job.result[17].offset, maps.entries[17].offset);
}

TEST(PagePacker, SpritesUseEveryEntryAndNoReduction) {
    MapSet maps(false);
    maps.add(1, 1, 4, true);    // fields 0, 0: still a sprite
    maps.entries[0].width_field = maps.entries[0].height_field = 0;
    maps.add(16, 16, 5, true);  // one colour: kept whole
    maps.add(16, 16, 5, true);  // a repeat: placed again
    Packed p;
    pack(maps, p, 0, false, SPRITE_PAGES);
    EXPECT_EQ(p.unplaced, 0);
    for (int i = 0; i < 3; i++) EXPECT_EQ(p.job.placed[size_t(i)], 1) << i;
    EXPECT_EQ(p.job.result[1].offset, 0);
    EXPECT_EQ(p.job.result[2].offset, 16);
    EXPECT_EQ(p.job.result[0].offset, 32);
    EXPECT_EQ(p.job.result[1].width_field, 0x0FFF);
    EXPECT_EQ(p.job.single_colour_saving, 0);
    expect_consistent(maps, p);
}

TEST(PagePacker, EntriesOutsideTheOldTexelsAreRefused) {
    MapSet maps(true);
    maps.add(8, 8, 1);
    maps.entries.push_back(PACK_ENTRY{maps.entries[1].offset + 1, 0x07FF, 0x07FF});
    PACK_JOB job;
    int bad = -1;
    EXPECT_EQ(start_pack_job(job, maps.entries, maps.texels.data(), maps.texels.size(), 1, true, &bad), 0);
    EXPECT_EQ(bad, 2);
    maps.entries[2].offset = -5;
    EXPECT_EQ(start_pack_job(job, maps.entries, maps.texels.data(), maps.texels.size(), 1, true, &bad), 0);
}

// Seeded sets: the fast search finds the plain scan's position every time,
// the texels read back, nothing overlaps.
TEST(PagePacker, SeededSetsAgreeWithThePlainScan) {
    for (uint32 seed = 1; seed <= 6; seed++) {
        SCOPED_TRACE(seed);
        std::mt19937 rng(seed);
        MapSet maps(true);
        int count = 40 + int(rng() % 60);
        for (int i = 0; i < count; i++) {
            int w = 1 + int(rng() % 96), h = 1 + int(rng() % 96);
            maps.add(w, h, rng(), rng() % 8 == 0);
        }
        int bad = -1;
        PACK_JOB job;
        PAGE_SET set;
        ASSERT_EQ(start_pack_job(job, maps.entries, maps.texels.data(), maps.texels.size(), 1, false, &bad), 1);
        ASSERT_EQ(open_page_set(set, TEXTURE_PAGES), 1);
        for (;;) {
            int i = pick_largest(job.working, job.picked, 1);
            if (i < 0) break;
            int w = entry_width(job.working[size_t(i)]), h = entry_height(job.working[size_t(i)]);
            sint32 slow = scan_free_block(set, w, h);
            ASSERT_EQ(find_free_block(set, w, h), slow) << "map " << i;
            ASSERT_EQ(place_map(job, i, set), 1);
        }
        Packed p;
        p.job = job;
        p.set = std::move(set);
        expect_consistent(maps, p);
    }
}

// Each plain round also asks the grouped search, which must name the same map.
void same_duplicate(PACK_JOB& job, int map, int duplicate) {
    EXPECT_EQ(find_duplicate_map(job, map), duplicate) << "map " << map;
}

// Seeded sets rich in repeats: copies of earlier maps, the same texels in
// other shapes of the same area, single-colour maps of a few colours in many
// sizes (4 by 4 once reduced, beside true 4 by 4 maps of fields 0x3FF and
// maps of fields 0x300 from the file), maps with no size, and sets too large
// for the pages, so that repeats of maps left out are met too.
TEST(PagePacker, GroupedDuplicateSearchGivesThePlainSearchResult) {
    for (uint32 seed = 1; seed <= 40; seed++) {
        SCOPED_TRACE(seed);
        std::mt19937 rng(seed);
        MapSet maps(true);
        const int count = 50 + int(rng() % 400);
        const int largest = seed % 4 == 0 ? 256 : 48;  // some sets overflow the pages
        for (int i = 0; i < count; i++) {
            const uint32 kind = rng() % 8;
            const PACK_ENTRY o = maps.entries[rng() % uint32(maps.entries.size())];
            if (kind == 0 && (o.width_field || o.height_field)) {  // a copy of an earlier map
                PACK_ENTRY e = o;
                e.offset = sint32(maps.texels.size() / 3);
                const size_t from = size_t(o.offset) * 3, bytes = size_t(entry_area(o)) * 3;
                const std::vector<uint8> copy(maps.texels.begin() + long(from), maps.texels.begin() + long(from + bytes));
                maps.texels.insert(maps.texels.end(), copy.begin(), copy.end());
                maps.entries.push_back(e);
            } else if (kind == 1) {  // the texels of a seed in one of several shapes of area 256
                static const int shapes[][2] = {{16, 16}, {32, 8}, {8, 32}, {64, 4}, {4, 64}};
                const int* wh = shapes[rng() % 5];
                maps.add(wh[0], wh[1], 1000 + rng() % 3);
            } else if (kind == 2) {  // one of three colours in any size
                maps.add(1 + int(rng() % 40), 1 + int(rng() % 40), 7 + rng() % 3, true);
            } else if (kind == 3) {  // 4 by 4 of one colour, fields 0x3FF or as reduced (0x300)
                int at = maps.add(4, 4, 7 + rng() % 3, true);
                if (rng() % 2) maps.entries[size_t(at)].width_field = maps.entries[size_t(at)].height_field = 0x300;
            } else if (kind == 4) {  // no size at all
                maps.entries.push_back(PACK_ENTRY{0, 0, 0});
            } else {
                maps.add(1 + int(rng() % uint32(largest)), 1 + int(rng() % uint32(largest)), rng() % 50);
            }
        }
        Packed grouped, plain;
        pack(maps, grouped, 1, true, TEXTURE_PAGES);
        int bad = -1;
        ASSERT_EQ(start_pack_job(plain.job, maps.entries, maps.texels.data(), maps.texels.size(), 1, true, &bad), 1);
        ASSERT_EQ(open_page_set(plain.set, TEXTURE_PAGES), 1);
        plain.unplaced = plain_pack_rounds(plain.job, plain.set, same_duplicate);

        EXPECT_GT(plain.job.duplicate_saving, 0);
        EXPECT_EQ(grouped.unplaced, plain.unplaced);
        EXPECT_EQ(grouped.job.single_colour_saving, plain.job.single_colour_saving);
        EXPECT_EQ(grouped.job.duplicate_saving, plain.job.duplicate_saving);
        EXPECT_EQ(grouped.job.placed, plain.job.placed);
        for (size_t i = 0; i < maps.entries.size(); i++) {
            const PACK_ENTRY &a = grouped.job.result[i], &b = plain.job.result[i];
            ASSERT_TRUE(a.offset == b.offset && a.width_field == b.width_field && a.height_field == b.height_field)
                << "entry " << i << ": " << a.offset << " against " << b.offset;
        }
        const int pages = pages_used(plain.job);
        EXPECT_EQ(pages_used(grouped.job), pages);
        EXPECT_EQ(std::memcmp(grouped.set.texels.data(), plain.set.texels.data(), size_t(TEXTURE_PAGES) * PAGE_BYTES), 0);
        expect_consistent(maps, grouped);
    }
}

TEST(PagePacker, PowerOfTwoSquaresUseTheAreaBound) {
    for (uint32 seed = 1; seed <= 8; seed++) {
        SCOPED_TRACE(seed);
        std::mt19937 rng(seed);
        MapSet maps(true);
        sint64 area = 0;
        int count = 20 + int(rng() % 200);
        for (int i = 0; i < count && area < 15 * sint64(PAGE_TEXELS); i++) {
            int side = 1 << (2 + rng() % 6);  // 4 to 128
            maps.add(side, side, rng());
            area += sint64(side) * side;
        }
        Packed p;
        pack(maps, p, 1, true, TEXTURE_PAGES);
        EXPECT_EQ(p.unplaced, 0);
        EXPECT_EQ(pages_used(p.job), int((area + PAGE_TEXELS - 1) / PAGE_TEXELS));
        expect_consistent(maps, p);
    }
}

class PagePreview : public TempDirTest {};

TEST_F(PagePreview, HeaderMarkAndBottomUpRows) {
    winsys_fresh_state();
    PAGE_SET set;
    ASSERT_EQ(open_page_set(set, 3), 1);
    const uint8 red[3] = {200, 10, 20}, blue[3] = {1, 2, 250};
    fill_block(set, 0, 1, 1, red, true);                                  // page 0, top left
    fill_block(set, 2 * PAGE_TEXELS + 255 * PAGE_SIDE + 255, 1, 1, blue, true);  // last texel
    ASSERT_EQ(write_page_preview(path("p.tga").c_str(), set, 3), 1);
    std::vector<uint8_t> f = read_bytes(path("p.tga"));
    ASSERT_EQ(f.size(), size_t(PREVIEW_HEADER_SIZE + PREVIEW_ID_SIZE + 3 * PAGE_BYTES));
    const uint8_t head[18] = {PREVIEW_ID_SIZE, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 3, 24, 0};
    EXPECT_EQ(std::memcmp(f.data(), head, 18), 0);
    EXPECT_EQ(std::string(f.begin() + 18, f.begin() + 18 + PREVIEW_MARK_SIZE), "Kinetor WAD page preview");
    // First row in the file is the last row of the last page, B G R.
    const size_t pixels = 18 + PREVIEW_ID_SIZE;
    EXPECT_EQ(f[pixels + 255 * 3], 250);
    EXPECT_EQ(f[pixels + 255 * 3 + 2], 1);
    size_t last_row = pixels + size_t(3 * PAGE_SIDE - 1) * PAGE_SIDE * 3;
    EXPECT_EQ(f[last_row], 20);
    EXPECT_EQ(f[last_row + 1], 10);
    EXPECT_EQ(f[last_row + 2], 200);
    // The ID goes on with the checksum of every byte behind it.
    uint64_t sum = 0xcbf29ce484222325ull;
    for (size_t i = pixels; i < f.size(); i++) sum = (sum ^ f[i]) * 0x100000001b3ull;
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", (unsigned long long)sum);
    EXPECT_EQ(std::string(f.begin() + 18, f.begin() + pixels), std::string("Kinetor WAD page preview fnv1a64 ") + hex);
}

TEST(PreviewChecksum, IsSixtyFourBitFnv1a) {
    EXPECT_EQ(preview_checksum(nullptr, 0), 0xcbf29ce484222325ull);
    EXPECT_EQ(preview_checksum(reinterpret_cast<const uint8*>("a"), 1), 0xaf63dc4c8601ec8cull);
    EXPECT_EQ(preview_checksum(reinterpret_cast<const uint8*>("foobar"), 6), 0x85944171f73967e8ull);
    // In pieces as at once.
    const uint8* foobar = reinterpret_cast<const uint8*>("foobar");
    EXPECT_EQ(preview_checksum(foobar + 2, 4, preview_checksum(foobar, 2)), 0x85944171f73967e8ull);
}

}  // namespace
