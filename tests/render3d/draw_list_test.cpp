/*
 * Tests the depth-sorted draw list: records appended into one shared word buffer with an entry per
 * record, capacity limits that drop and count whatever does not fit, the sort that puts larger
 * keys first, and painting the sorted list onto a Surface. The helpers tag each record with its
 * append index in its second word, so the order after sorting can be read back through
 * draw_list_record. Ties are broken by a fixed procedure: some tests require the exact order that
 * the sort_orders helpers give for a plain quicksort, and others require only that keys never
 * increase.
 */
#include <algorithm>
#include <random>
#include <cstring>

#include "render3d/draw_fixture.h"
#include "render3d/sort_orders.h"

using namespace draw_test;

namespace {

class DrawListTest : public DrawTest {};

// Appends a kind-0 record per key; the record's second word is its index.
void append_keys(const std::vector<sint64>& keys) {
    // A failing ASSERT here returns only from this helper; the calling test carries on.
    for (size_t i = 0; i < keys.size(); i++) ASSERT_TRUE(append(keys[i], {DRAW_NOTHING, sint16(i)}));
}

// Word 1 of each record, read in sorted entry order, gives back the append index.
std::vector<int> order_of_records() {
    std::vector<int> ids;
    for (sint32 i = 0; i < draw_state.entry_count; i++) ids.push_back(draw_list_record(i)[1]);
    return ids;
}

}  // namespace

TEST_F(DrawListTest, InitEmptiesTheListAndReusesTheBuffer) {
    ASSERT_TRUE(append(5, {DRAW_NOTHING, 1}));
    ASSERT_TRUE(append(6, {DRAW_NOTHING, 2}));
    const sint16* first = draw_list_record(0);
    init_draw_list();
    EXPECT_EQ(draw_state.entry_count, 0);
    EXPECT_EQ(draw_list_record(0), nullptr);
    ASSERT_TRUE(append(7, {DRAW_NOTHING, 3}));
    // After init the first record lands at the same address, so the buffer is restarted in place.
    EXPECT_EQ(draw_list_record(0), first);
    EXPECT_EQ(draw_state.entries[0].key, 7);
}

TEST_F(DrawListTest, RecordsLieBackToBackInAppendOrder) {
    ASSERT_TRUE(append(1, line_record(0, 0, 1, 1, 9)));
    ASSERT_TRUE(append(1, flat_record(3, {{0, 0}, {4, 0}, {0, 4}})));
    // The line record is 6 words (kind, four coordinates, colour) and the flat triangle 9 (kind,
    // count, three x,y pairs, colour), which gives the offset and total checked here.
    EXPECT_EQ(draw_list_record(1) - draw_list_record(0), 6);
    EXPECT_EQ(draw_state.record_words, 6 + 9);
}

TEST_F(DrawListTest, EntryCapacityIsCheckedAndWhatDoesNotFitIsDropped) {
    // Each record is one word, so only the entry table can run out first.
    for (sint32 i = 0; i < SORT_ENTRY_CAPACITY; i++) ASSERT_NE(append_draw_record(i, 1), nullptr) << i;
    EXPECT_EQ(append_draw_record(0, 1), nullptr);
    EXPECT_EQ(draw_state.entry_count, SORT_ENTRY_CAPACITY);
    EXPECT_EQ(draw_state.dropped_records, 1);
    // Far more than a list of 8000 entries: a large redraw fits.
    EXPECT_GE(SORT_ENTRY_CAPACITY, 65536);
}

TEST_F(DrawListTest, RecordBufferCapacityIsCheckedAndWhatDoesNotFitIsDropped) {
    const sint32 big = 1000;
    // After fits records of 1000 words, fewer than 1000 words remain, so the next big record is
    // refused.
    sint32 fits = DRAW_RECORD_WORDS / big;
    for (sint32 i = 0; i < fits; i++) ASSERT_NE(append_draw_record(i, big), nullptr);
    EXPECT_EQ(append_draw_record(0, big), nullptr);
    EXPECT_EQ(draw_state.entry_count, fits);
    // A record that still fits is taken.
    sint32 left = DRAW_RECORD_WORDS - draw_state.record_words;
    // Holds only while DRAW_RECORD_WORDS is not a multiple of 1000.
    ASSERT_GT(left, 0);
    EXPECT_NE(append_draw_record(0, left), nullptr);
    EXPECT_EQ(draw_state.record_words, DRAW_RECORD_WORDS);
    EXPECT_EQ(append_draw_record(0, 1), nullptr);
    // The big record and the one-word record after the buffer was filled make two drops.
    EXPECT_EQ(draw_state.dropped_records, 2);
}

TEST_F(DrawListTest, RandomKeysComeOutFarthestFirst) {
    std::mt19937 rng(1234);
    // Sizes 0 and 1 check that an empty or single-entry list sorts without trouble.
    for (int n : {0, 1, 2, 3, 17, 1000, 8000}) {
        init_draw_list();
        std::vector<sint64> keys(n);
        // Keys further apart than the list is long, so that the index added
        // before sorting cannot reorder them.
        std::uniform_int_distribution<sint32> key(-30000, 30000);
        for (auto& k : keys) k = sint64(key(rng)) * 16384;
        append_keys(keys);
        sort_draw_list();
        std::vector<int> ids = order_of_records();
        ASSERT_EQ(int(ids.size()), n);
        for (int i = 1; i < n; i++) ASSERT_GE(keys[ids[i - 1]], keys[ids[i]]) << "n " << n << " at " << i;
        // Together with the size check, this proves every append index comes out exactly once.
        std::vector<int> sorted = ids;
        std::sort(sorted.begin(), sorted.end());
        for (int i = 0; i < n; i++) ASSERT_EQ(sorted[i], i);
    }
}

TEST_F(DrawListTest, TheFirstAppendedOfEqualKeysIsDrawnLast) {
    std::mt19937 rng(99);
    std::uniform_int_distribution<int> depth(0, 20);
    std::vector<sint64> keys(3000);
    // Only 21 distinct depths among 3000 records, so nearly every key has many ties.
    for (auto& k : keys) k = sint64(depth(rng)) * 100000;
    append_keys(keys);
    sort_draw_list();
    std::vector<int> ids = order_of_records();
    for (size_t i = 1; i < ids.size(); i++) {
        int a = ids[i - 1], b = ids[i];
        ASSERT_GE(keys[a], keys[b]);
        if (keys[a] == keys[b]) {
            ASSERT_GT(a, b) << "equal depths must be drawn latest-appended first";
        }
    }
}

TEST_F(DrawListTest, SortOfSevenKeysFollowsTheExactProcedure) {
    // After the index is added the keys are 10 10 10 6 6 10 10: equal keys
    // from different depths, whose order only the exact partitioning fixes.
    append_keys({10, 9, 8, 3, 2, 5, 4});
    sort_draw_list();
    EXPECT_EQ(order_of_records(), (std::vector<int>{6, 5, 2, 0, 1, 3, 4}));
    std::vector<sint64> keys;
    for (sint32 i = 0; i < draw_state.entry_count; i++) keys.push_back(draw_state.entries[i].key);
    // Stored keys keep the index added during the sort; record 6, appended with 4, ends with key
    // 10.
    EXPECT_EQ(keys, (std::vector<sint64>{10, 10, 10, 10, 10, 6, 6}));
}

TEST_F(DrawListTest, KeysNearTheInt32LimitDoNotWrapWhenTheIndexIsAdded) {
    append_keys({2147483647, 2147483647, -5});
    sort_draw_list();
    // Record 1's key plus its index exceeds the int32 maximum, so it must come first; -5 plus 2
    // stays last.
    EXPECT_EQ(order_of_records(), (std::vector<int>{1, 0, 2}));
}

TEST_F(DrawListTest, AlreadySortedAndReversedListsOf65536KeysSort) {
    // Worst cases for the pivot choice must neither take long nor run out
    // of stack.
    for (int pass = 0; pass < 3; pass++) {
        init_draw_list();
        std::vector<sint64> keys(SORT_ENTRY_CAPACITY);
        for (size_t i = 0; i < keys.size(); i++)
            keys[i] = pass == 0 ? sint64(i) * 3 : pass == 1 ? -sint64(i) * 3 : sint64(i % 2) * 1000000;
        append_keys(keys);
        sort_draw_list();
        for (sint32 i = 1; i < draw_state.entry_count; i++)
            ASSERT_GE(draw_state.entries[i - 1].key, draw_state.entries[i].key);
    }
}

TEST_F(DrawListTest, EveryOrderSortsFarthestFirstAndTheFirstFourAsThePlainQuicksortDoes) {
    using namespace sort_orders;
    for (int n : {1000, 4096, 16384, 65536}) {
        for (int order = 0; order < ORDER_COUNT; order++) {
            SCOPED_TRACE(::testing::Message() << order_name(order) << " of " << n);
            std::vector<int64_t> sorted;
            if (order == ADVERSARY) {
                // The input really is the one that stalls the plain sort.
                int64_t comparisons = 0;
                sorted = adversary_keys(n, &comparisons);
                // For n = 1000 the plain sort must need more than 125000 comparisons.
                EXPECT_GT(comparisons, int64_t(n) * n / 8);
            } else {
                sorted = sorted_keys(order, n);
            }
            init_draw_list();
            std::vector<int64_t> keys = keys_to_append(sorted);
            for (int i = 0; i < n; i++) ASSERT_NE(append_draw_record(keys[i], 1), nullptr);
            sort_draw_list();
            std::vector<int> got(n);
            std::vector<char> seen(n, 0);
            for (int i = 0; i < n; i++) {
                got[i] = draw_state.entries[i].record;
                // Each entry's key must equal the sorted value at its record's position, and no
                // record may appear twice.
                ASSERT_EQ(draw_state.entries[i].key, sorted[got[i]]);
                ASSERT_FALSE(seen[got[i]]) << "entry " << got[i] << " twice";
                seen[got[i]] = 1;
                if (i > 0) {
                    ASSERT_GE(draw_state.entries[i - 1].key, draw_state.entries[i].key) << i;
                }
            }
            // Only the orders up to NEARLY_SORTED must match the plain quicksort exactly; the rest
            // need only a correct order.
            if (order <= NEARLY_SORTED) {
                EXPECT_EQ(got, plain_order(sorted));
            }
        }
    }
}

TEST_F(DrawListTest, EqualKeysOfAShortListKeepThePlainQuicksortsOrder) {
    // Ties across depths are where a different sort would show: each range
    // here finishes well within the depth limit.
    std::mt19937 rng(77);
    for (int pass = 0; pass < 50; pass++) {
        // Lengths from 2 to 301 with five key values give many ties across depths.
        int n = 2 + int(rng() % 300);
        std::vector<int64_t> sorted(n);
        for (auto& k : sorted) k = int64_t(rng() % 5);
        init_draw_list();
        std::vector<int64_t> keys = sort_orders::keys_to_append(sorted);
        for (int i = 0; i < n; i++) ASSERT_NE(append_draw_record(keys[i], 1), nullptr);
        sort_draw_list();
        std::vector<int> got(n);
        for (int i = 0; i < n; i++) got[i] = draw_state.entries[i].record;
        EXPECT_EQ(got, sort_orders::plain_order(sorted)) << "pass " << pass;
    }
}

TEST_F(DrawListTest, PaintersOrderPutsTheNearerFaceOnTop) {
    Surface s(40, 30);
    ASSERT_TRUE(append(100 * 16384, flat_record(1, {{0, 0}, {20, 0}, {20, 20}, {0, 20}})));  // near
    ASSERT_TRUE(append(900 * 16384, flat_record(2, {{10, 5}, {30, 5}, {30, 25}, {10, 25}})));  // far
    ASSERT_TRUE(append(100 * 16384, flat_record(3, {{15, 0}, {25, 0}, {25, 3}, {15, 3}})));  // near, later
    sort_draw_list();
    print_draw_list();
    // (12,10) lies in faces 1 and 2; (16,1) lies in faces 1 and 3, where the first appended of
    // equal keys is drawn last and so on top.
    EXPECT_EQ(s.at(12, 10), 1);  // the near face over the far one
    EXPECT_EQ(s.at(25, 10), 2);
    EXPECT_EQ(s.at(16, 1), 1);  // same depth: the first appended is on top
    EXPECT_EQ(s.at(22, 1), 3);
}

TEST_F(DrawListTest, KindsWithoutADrawerAndCorruptRecordsDrawNothing) {
    Surface s(32, 32);
    std::vector<std::vector<sint16>> records = {
        {DRAW_RESERVED, 3, 0, 0, 20, 0, 0, 20, 1},
        {-1, 3, 0, 0, 20, 0, 0, 20, 1},
        {DRAW_KIND_COUNT, 3, 0, 0, 20, 0, 0, 20, 1},
        {30000, 3, 0, 0, 20, 0, 0, 20, 1},
        {DRAW_FLAT, 2, 0, 0, 20, 0, 1},                             // too few vertices
        {DRAW_FLAT, 1000, 0, 0, 20, 0, 0, 20, 1},                   // more than the record holds
        {DRAW_FLAT, -3, 0, 0, 20, 0, 0, 20, 1},
        {DRAW_GTMAP, 3, 0, 0, 0, 1, 1, 20, 0, 0, 1, 1},             // cut short
        {DRAW_LINE, 0, 0, 20},                                      // cut short
        {DRAW_SPRITE, 0, 0, 20, 20, 0, 0},                          // draws nothing by design
        {DRAW_TRANS, 3, 0, 0, 20, 0, 0, 20, 1},                     // transparent: not painted
        {DRAW_NOTHING},
    };
    // Every record gets key 0, and the list is painted without being sorted.
    for (auto& r : records) ASSERT_TRUE(append(0, r));
    print_draw_list();
    // Each bad or drawer-less record must leave the viewport untouched and the border intact.
    EXPECT_EQ(s.count_not(BACKGROUND), 0);
    EXPECT_TRUE(s.border_intact());
}

TEST_F(DrawListTest, EffectCounterAdvancesOncePerFxDrawAndWrapsAt192) {
    draw_state.effect_counter = 17;
    print_draw_list_fx();
    EXPECT_EQ(draw_state.effect_counter, 18);
    // After one more fx draw per counter period, the counter has come round to 17 again.
    for (int i = 1; i < EFFECT_COUNTER_PERIOD; i++) print_draw_list_fx();
    EXPECT_EQ(draw_state.effect_counter, 17);
    // A plain draw leaves the counter alone.
    print_draw_list();
    EXPECT_EQ(draw_state.effect_counter, 17);
}

TEST_F(DrawListTest, DrawingDoesNotConsumeTheList) {
    Surface s(20, 20);
    ASSERT_TRUE(append(0, flat_record(4, {{2, 2}, {10, 2}, {10, 10}, {2, 10}})));
    print_draw_list();
    s.clear(BACKGROUND);
    print_draw_list();
    // The 8 by 8 square from (2,2) to (10,10) covers 64 pixels, so the second draw repainted it
    // all.
    EXPECT_EQ(s.count_not(BACKGROUND), 64);
}

TEST_F(DrawListTest, SavedViewportIsRestoredWhole) {
    Surface s(100, 80);
    VIEWPORT before = save_viewport();
    // A small box inside the surface, drawn through its own viewport.
    ASSERT_EQ(set_viewport(s.border + 50, s.border + 40, 10, 6, 32, 30000, 35, s.pitch, s.pixels.data()), 1);
    draw(flat_record(9, {{-100, -100}, {100, -100}, {100, 100}, {-100, 100}}));
    restore_viewport(before);
    // memcmp checks that every byte of the viewport, not just the visible fields, was put back.
    EXPECT_EQ(std::memcmp(&before, &viewport, sizeof before), 0);
    EXPECT_EQ(s.count_not(BACKGROUND), 60);  // only the box was painted
    EXPECT_EQ(s.at(50, 40), 9);
    EXPECT_EQ(s.at(59, 45), 9);
    // (59,45) is the last pixel of the box and (60,45) the first one past it.
    EXPECT_EQ(s.at(60, 45), BACKGROUND);
}
