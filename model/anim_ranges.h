// The link table: for every animation slot a block of 50 link rows, each
// saying "between frames start and end, when the game asks for state S,
// switch to animation T at frame F". Indexed like the animation slots and
// moved with them by deletion.
#pragma once

#include "platform/platform.h"
#include "platform/byte_io.h"
#include "model/object_model.h"

enum {
    ANIM_RANGE_ROWS = 50,
    ANIM_RANGE_DISK_SIZE = 10,
    ANIM_RANGES_DISK_SIZE = ANIM_RANGE_ROWS * ANIM_RANGE_DISK_SIZE
};

enum : uint16 { RANGE_STATE_MASK = 0x7FFF, RANGE_LOCK = 0x8000 };

// An all-zero row is empty.
struct ANIM_RANGE {
    sint16 target;        // target animation index + 1; 0 = empty row
    sint16 start;         // first frame of the range (frames of the owning animation)
    sint16 end;           // last frame of the range
    sint16 target_frame;  // frame of the target at which it starts
    uint16 state;         // bits 0-14 state index, bit 15 lock
};

struct ANIM_RANGES {
    ANIM_RANGE rows[ANIM_RANGE_ROWS];
};

struct ANIM_RANGE_TABLE {
    ANIM_RANGES blocks[MAX_ANIMS];
};
extern ANIM_RANGE_TABLE anim_range_table;
inline ANIM_RANGES (&anim_ranges)[MAX_ANIMS] = anim_range_table.blocks;

// Every block cleared (program start).
void reset_anim_ranges();

inline bool range_empty(const ANIM_RANGE& row) { return row.target == 0; }
// The animation a row targets, -1 for an empty row (the stored field is index + 1).
inline sint32 range_target(const ANIM_RANGE& row) { return sint32(row.target) - 1; }
inline void set_range_target(ANIM_RANGE& row, sint32 anim) { row.target = sint16(anim + 1); }
inline bool range_locked(const ANIM_RANGE& row) { return (row.state & RANGE_LOCK) != 0; }

// Disk form: 10 bytes a row, 500 a block, little-endian, no padding.
void write_anim_range(ByteWriter& w, const ANIM_RANGE& row);
void read_anim_range(ByteReader& r, ANIM_RANGE& row);
void write_anim_ranges(ByteWriter& w, const ANIM_RANGES& block);
void read_anim_ranges(ByteReader& r, ANIM_RANGES& block);
