// The sprite WAD (SWD) beside the script, and the sprite table.
#pragma once

#include <cstddef>
#include <string>

#include "platform/platform.h"

enum {
    SPRITE_CELL_SIDE = 64,
    SPRITE_CELLS_PER_ROW = 4,
    SPRITE_CELL_TEXELS = SPRITE_CELL_SIDE * SPRITE_CELL_SIDE,
    SPRITE_STRUCT_SIZE = 16,
    SPRITE_SEQUENCE_SIZE = 8,
    SPRITE_SLOT_SIZE = 256,
    SPRITE_ENTRY_MAX = 256,  // sprites one entry can ask for (the sprite table's size)
    // A sequence names its first sprite by a signed word: sprites 0 to 32767.
    SPRITE_WAD_MAX = 32768
};

// Builds the sprite WAD of the script's sprite slots in the open build folder
// (one is opened and closed around it when none is open). Leaves script_path
// with the extension SWD. 1 done, 0 failed (message shown, old SWD kept).
// With staged, the SWD is only staged there (the caller commits it).
struct SAVE_STAGE;
int make_sprite_wad(char* script_path, char (*slots)[256], int slot_count, SAVE_STAGE* staged = nullptr);

// "SPRITE<first>[ TO SPRITE<last>] <sheet path>": numbers are cells of the
// sheet. 1 parsed; 0 for a bad entry (no number, last below first, no path),
// with the fault in why.
struct SPRITE_ENTRY {
    sint32 first = 0, last = 0;
    char path[SPRITE_SLOT_SIZE] = {};
};
int parse_sprite_entry(const char* value, SPRITE_ENTRY& entry, const char** why);
// The value of a script slot names sprites.
bool is_sprite_slot(const char* value);

struct SPRITE_WAD_STATE {
    sint32 requested_count = 0;  // cells to cut; after cutting, the sprites found
    sint32 texel_offset = 0;     // texels appended to the texel part
    sint32 sprite_count = 0;     // sprite records appended
};
extern SPRITE_WAD_STATE sprite_wad_state;
void reset_sprite_wad_state();
inline sint32& requested_count = sprite_wad_state.requested_count;

// Loads the sheet (its TGA, no PCX fallback) into the RGB mirror and cuts
// the requested cells: 1 loaded, 0 not (why in problem when asked for: the
// TGA missing, empty, refused by the decoder, ...). The path buffer keeps
// the TGA path.
int load_sprite_project(const char* sheet_path, std::string* problem = nullptr);
// Resets the sprite table and cuts cells 0 on until the requested count or
// the first empty cell, which becomes the count. Always 1.
int cut_sprites();
// Sprite entry k from cell k of the mirror: 1 when the cell is empty (then
// the entry stays reset). A cell outside the mirror is empty.
int cut_sprite_cell(int k);
// The trimmed box of a cell: first and last rows and columns (0 to 63) with
// a texel other than the key colour; cyan counts as visible.
int cell_top(int cell);
int cell_bottom(int cell);
int cell_left(int cell);
int cell_right(int cell);
// Cyan texels of the cell become key colour; the number changed.
int cyan_to_key(int cell);
// 1 when every texel of the cell is key colour (or the cell lies outside).
int is_empty_cell(int cell);

// The sprite parts in the build folder, by these exact names.
inline constexpr char SPRITE_SEQUENCE_PART[] = "stower.obt";
inline constexpr char SPRITE_RECORD_PART[] = "stower.s1a";
inline constexpr char SPRITE_TEXEL_PART[] = "stower.s3a";

// Repacks the sprite parts of the open build folder into at most 5 pages
// and, unless write_preview is false, writes the pages as the script's TGA
// preview. 1 done; 0 with a message (a sprite found no room, a part or the
// preview could not be read or written).
int optimise_sprite_page(const char* script_path, bool write_preview);
// The one page packer's steps as the sprite optimiser takes them: the
// largest sprite not yet picked (equal areas: the lowest index), -1 when
// none is left; first fit of sprite i and the copy of its texels (1 placed,
// 0 no room).
struct PACK_JOB;
struct PAGE_SET;
int pick_largest_sprite(PACK_JOB& job);
int place_sprite(PACK_JOB& job, int i, PAGE_SET& set);
// Appends text (whole lines) to the build's log, "stower.log".
void append_build_log(const char* text);

// The panel title over the info panel (hi-res screen only).
void show_sprite_optimisation();
