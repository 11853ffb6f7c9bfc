// The project set: six section files sharing one path and base name (INF,
// TGA, PAM, PRK, RNG, SPC), the commands that save, load, overlay and import
// them, the autosave, and the INF and PRK sections.
//
// A set is saved by serialising every section in memory, writing all of
// them to temporaries beside their targets and renaming only when all are
// written; it is loaded by parsing and checking every section into a stage
// first and committing them together. A failure changes nothing.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "platform/platform.h"
#include "platform/byte_io.h"
#include "render3d/fixed_math.h"
#include "winsys/files.h"
#include "model/anim_commands.h"
#include "model/path_names.h"
#include "render3d/render3d.h"

struct PROJECT_SET_STATE {
    sint32 overlay_mode = 0;     // 1 only around the project load of "OVERLAY PRK"
    // Two option flags a project carries: read from its PRK, written back.
    uint8 carried_option_1 = 0, carried_option_2 = 0;
};
extern PROJECT_SET_STATE project_set_state;
void reset_project_set_state();

inline sint32& overlay_mode = project_set_state.overlay_mode;

// --- Sections ----------------------------------------------------------------------
enum PROJECT_SECTION { SECTION_INF, SECTION_TGA, SECTION_PAM, SECTION_PRK, SECTION_RNG, SECTION_SPC, SECTIONS };
// Status-line name and extension of each section, in save order.
extern const char* const section_names[SECTIONS];
extern const char* const section_extensions[SECTIONS];

enum {
    INF_ENTRY_SIZE = 8,
    INF_FILE_SIZE = 4096,
    PRK_FILE_SIZE = 5234,
    PRK_BUFFER_SIZE = 20000,
    // Offsets in a tagged PRK.
    PRK_TILE_WIDTH = 4, PRK_TILE_HEIGHT = 8, PRK_SHADE = 12,
    PRK_CAMERA = 16, PRK_OBJECT_VIEW = 34, PRK_FIT_CENTRE = 52, PLACEMENT_DISK_SIZE = 18,
    PRK_NAMES_TAG = 70, PRK_NAMES = 74, PRK_SPARE = 2122, PRK_OPTIONS_TAG = 5090,
    PRK_OPTIONS = 5094, PRK_BOX_MARKER = 5098, PRK_BOX = 5106, PRK_ZEROS = 5154,
    PRK_LIGHT_TAG = 5226, PRK_LIGHT = 5230,
    // Distances from the marker's place in any PRK, tagged or not.
    PRK_MARKER_TO_BOX = 8, PRK_MARKER_TO_LIGHT_TAG = 128,
    BOX_MARKER = 12345678
};
// "V001" as the first int32 of PRK and SPC; older files have no tag.
enum : uint32 { PRK_TAG_V001 = 0x31303056u, PRK_VERSION_BASE = 0x30303056u };

// A parsed PRK. The optional blocks an older file may lack are flagged.
struct PRJ_INFO {
    sint32 tile_width = 0, tile_height = 0, shade_intensity = 0;
    POSITION_3D camera = {}, object_view = {}, fit_centre = {};
    bool has_state_names = false;
    STATE_NAME_TABLE state_names = {};
    bool has_spare_block = false;
    SPARE_BLOCK spare_block = {};
    // Without the second block every flag is 0 and the box is zero.
    uint8 carried_option_1 = 0, subdivide = 0, collision_off = 0, carried_option_2 = 0;
    double collision_box[6] = {};
    bool has_light = false;
    sint16 light_angle_1 = 0, light_angle_2 = 0;
};

// The live settings in the PRK layout: always PRK_FILE_SIZE bytes.
void write_prj_info(ByteWriter& out);
// 1 when data is a sound PRK (tagged or not, any optional block missing);
// 0 with problem when a block it begins is cut short.
int parse_prj_info(const uint8* data, size_t size, PRJ_INFO& info, std::string& problem);
// Into the live settings; an overlay keeps the state names. The light
// sliders follow the light and are redrawn on the screen on show.
void commit_prj_info(const PRJ_INFO& info, bool keep_state_names);

// The texture table as INF: 512 entries of int32 offset (-1 free), uint16
// u and v fields; always INF_FILE_SIZE bytes.
void write_texture_info(ByteWriter& out);
// A parsed INF checked against a page of page_rows rows (0: no page):
// entries that leave the page are freed and counted.
struct INF_STAGE {
    RENDER_TEXTURE maps[TEXTURE_MAP_CAPACITY];
    sint32 used = 0;   // entries not free in the file
    sint32 freed = 0;  // of those, freed for leaving the page
};
// 1, or 0 with problem when the file is shorter than INF_FILE_SIZE.
int parse_texture_info(const uint8* data, size_t size, sint32 page_rows, INF_STAGE& stage, std::string& problem);
// Into the texture table, with one notice when entries were freed.
void commit_texture_info(const INF_STAGE& stage, const char* path);

// --- Section writers and readers, on path_buffer -----------------------------------
// Writers: 1 written, 0 not (after the message). Outside project mode
// save_texture_info asks for the file first.
int save_texture_info();
int save_texture_info(void* arg);
int save_tga_textures();
int save_prj_info();
// Readers: 1 done, 0 refused with nothing changed (after the message).
int load_texture_info();
int load_prj_info();
// "SAVE RAW TEXTURE": the page's bytes, 256 a row, no header.
int save_raw_tpage();
int save_raw_tpage(void* arg);

// --- Whole sets --------------------------------------------------------------------
// Every section of the live project in memory, in save order (TGA empty
// without an RGB mirror): 1, or 0 with problem.
struct PROJECT_BYTES {
    ByteWriter sections[SECTIONS];
    bool present[SECTIONS] = {};
};
int serialise_project(PROJECT_BYTES& bytes, std::string& problem, bool show_names);
// The sections to path (its extension swapped for each), each written to a
// temporary first and renamed only when all are written: 1, or 0 with
// problem naming the file and the fault, every old file as it was.
int write_project_set(const char* path, const PROJECT_BYTES& bytes, std::string& problem);

// LOAD_WAD is a full load for the WAD builder: the page holds only the RGB
// mirror, and a missing TGA is a failure (no PCX fallback).
enum PROJECT_LOAD { LOAD_FULL, LOAD_OVERLAY, LOAD_IMPORT, LOAD_WAD };
// Every section a load of this kind reads, from path (extension swapped,
// names found in any letter case), parsed and checked; commit_project puts
// them in place together. Stage: 1, or 0 after the messages naming the file
// and the fault, nothing changed.
struct PROJECT_STAGE;
struct PROJECT_STAGE_DELETER {
    void operator()(PROJECT_STAGE* stage) const;
};
typedef std::unique_ptr<PROJECT_STAGE, PROJECT_STAGE_DELETER> PROJECT_STAGE_PTR;
int stage_project(const char* path, PROJECT_LOAD kind, PROJECT_STAGE_PTR& stage);
void commit_project(PROJECT_STAGE& stage);

// The commands. save_prk_set also serves the WAD builder: 1 saved, 0 not.
int save_prk_set();
int save_prk_set(void* arg);
int load_prk_set();
int load_prk_set(void* arg);
int overlay_prk_set();
int overlay_prk_set(void* arg);
int import_prk_anims();
int import_prk_anims(void* arg);

// Called by the idle work every 300 seconds: the six sections to the
// private folder as autosave.*; a failure is one status line.
void auto_save();
