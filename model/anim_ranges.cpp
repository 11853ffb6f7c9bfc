/*
 * Clears the link table and moves link rows to and from byte streams field by field, so the
 * 10-byte disk row never depends on the struct's layout or padding.
 */
#include "model/anim_ranges.h"

#include <cstring>

ANIM_RANGE_TABLE anim_range_table;

void reset_anim_ranges() { std::memset(&anim_range_table, 0, sizeof anim_range_table); }

void write_anim_range(ByteWriter& w, const ANIM_RANGE& row) {
    w.s16(row.target);
    w.s16(row.start);
    w.s16(row.end);
    w.s16(row.target_frame);
    // Written unsigned so bit 15, the lock, keeps its value.
    w.u16(row.state);
}

void read_anim_range(ByteReader& r, ANIM_RANGE& row) {
    row.target = r.s16();
    row.start = r.s16();
    row.end = r.s16();
    row.target_frame = r.s16();
    row.state = r.u16();
}

void write_anim_ranges(ByteWriter& w, const ANIM_RANGES& block) {
    for (const ANIM_RANGE& row : block.rows) write_anim_range(w, row);
}

void read_anim_ranges(ByteReader& r, ANIM_RANGES& block) {
    for (ANIM_RANGE& row : block.rows) read_anim_range(r, row);
}
