// One WAD build: the twelve part files in a private build folder, the
// running indexes that make every stored index WAD-wide, and the log.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <sys/stat.h>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "model/interp_file.h"
#include "winsys/files.h"

enum {
    WAD_PART_COUNT = 12,
    WAD_REMAP_SIZE = 512,
    WAD_PATH_CAPACITY = 1024,
    WAD_ANIM_SLOTS = 500
};

// Parts in their order of opening.
enum WAD_PART_ID {
    PART_TFO, PART_MFO, PART_MPG, PART_ANI, PART_CHA, PART_RAN,
    PART_COM, PART_FRA, PART_BON, PART_OBS, PART_STT, PART_TRU
};

struct WAD_PART {
    FILE* file = nullptr;
    char path[WAD_PATH_CAPACITY] = {};
    uint64_t length = 0;  // bytes appended so far
};

struct WAD_BUILD {
    char script_path[WAD_PATH_CAPACITY] = {};
    sint32 normal_count = 0;
    sint32 static_count = 0;
    WAD_PART parts[WAD_PART_COUNT];
    sint16 mesh_index = 0;
    sint16 anim_index = 0;
    sint16 change_index = 0;
    sint16 range_index = 0;
    sint16 command_index = 0;
    sint32 bone_index = 0;
    FILE* log = nullptr;  // "stower.log" in the current directory
    bool failed = false;  // a write or a check failed: the build must not assemble
    bool own_folder = false;  // open_wad_parts made the build folder itself
    sint32 single_colour_saving = 0;  // texels the optimiser saved over the build
    sint32 duplicate_saving = 0;
    sint32 next_texture = 0;  // WAD texture index of the next map (1 once entry 0 is written)
    // The slot's whole script line for "Normal Object:", set before each
    // export_project (the project path when left empty).
    char slot_line[WAD_PATH_CAPACITY] = {};
};

// What a build replaces: the WAD, the sprite WAD and the preview, staged
// beside them while the build runs and put in place together once all are
// written (commit_wad_outputs). The texture optimiser's preview replaces the
// sprite optimiser's.
struct WAD_OUTPUTS {
    SAVE_STAGE wad, swd, sprite_preview, texture_preview;
};

// Build-wide values, outside the record.
struct WAD_STATE {
    sint32 object_version = 0;
    // Why the last read of objects.h or a script failed on the file itself
    // (not on a bad line); empty when it did not.
    std::string text_read_fault;
    sint32 normal_slot_count = 0;
    sint16 remap[WAD_REMAP_SIZE] = {};
    sint32 texel_counter = 0;
    sint32 frame_offset[WAD_ANIM_SLOTS] = {};  // per animation, this project's
    sint32 frame_size[WAD_ANIM_SLOTS] = {};
    bool interp_present = false;  // the interpolation buffer is there
    uint8_t interp[WAD_INTERP_SIZE] = {};
    char build_folder[WAD_PATH_CAPACITY] = {};  // "" when no build folder is open
    int build_lock = -1;  // the open folder, locked while this build runs
    char last_project[WAD_PATH_CAPACITY] = {};  // the project the last export read into the editor
    // Files the script names (projects by their PRK path, sprite sheets), as
    // opened: a preview never replaces one of them or a section of one.
    // Cleared when the build folder closes.
    std::vector<std::string> named_files;
    // The running build's staged outputs: the WAD and the previews are staged
    // there; null (a part of a build run on its own) writes them at once.
    WAD_OUTPUTS* outputs = nullptr;
};
extern WAD_STATE wad_state;
void reset_wad_state();

// The build folder: a fresh mkdtemp folder inside the private "c:\temp\"
// folder, holding the sprite parts and the WAD parts of one build.
// open_build_folder: 1 made (wad_state.build_folder set), 0 not (message shown).
int open_build_folder();
// Removes the folder with its contents; nothing when none is open.
void close_build_folder();
// "<build folder>/<name>" into out: 1 fitted, 0 not.
int build_part_path(const char* name, char* out, size_t capacity);
// A part of the build folder read whole and written over, by its exact name
// (the build made it: no letter-case search). read: 1, or 0 with problem
// naming the part and the error. write: 1, or 0 after a message naming it.
int read_part_file(const char* path, std::vector<uint8>& bytes, std::string& problem);
int write_part_file(const char* path, const void* data, size_t size);

// Builds that write one WAD take turns, whatever their user, TMPDIR or the
// path that names the WAD's folder: the turn is a lock on wad_lock_name()
// beside the WAD, in the folder opened once (its descriptor in the turn),
// and a build that must wait says so on the status line (and on stderr in
// batch mode). Then it takes the turn of the current folder's stower.log
// (".stower.log.lock"), so builds of other WADs sharing the log wait too.
// Whoever takes the turn first settles the commit records that builds
// killed while they put their files in place left beside the WAD (each
// under a name of its own that starts with the turn's record_name): a
// record of this user's is finished the way it says (forward or back)
// while its targets are still its old files or its staged ones, and
// dropped where a later build replaced them; a record that is not this
// user's own, or no record of this WAD, is left alone (and said so). Then
// it removes staged files that killed builds of the WAD left.
// Refused up front: a script that is itself one of its outputs, an output
// reached through a link another user planted in a folder others can write,
// outputs that land in different folders. 1 held, 0 not (message shown).
enum { WAD_OUTPUT_COUNT = 3 };  // WAD, SWD, preview TGA
struct WAD_TURN {
    int folder = -1;      // the WAD's folder
    int fd = -1;          // the WAD's lock, held
    int log_fd = -1;      // stower.log's lock, held
    struct stat folder_stat = {};
    std::string folder_path;                  // as named, for messages
    std::string outputs[WAD_OUTPUT_COUNT];    // names of the WAD, SWD and TGA in the folder
    std::string lock_name, record_name;  // record_name: what its commit records' names start with
    WAD_TURN() = default;
    WAD_TURN(const WAD_TURN&) = delete;
    WAD_TURN& operator=(const WAD_TURN&) = delete;
    ~WAD_TURN();
};
int take_wad_turn(const char* script_path, WAD_TURN& turn);
// The stages of the outputs bound to the turn's folder and the outputs'
// names in it: the build writes them where the turn resolved them. 1, or 0
// (message shown).
int bind_wad_outputs(const WAD_TURN& turn, WAD_OUTPUTS& outputs);
// Every file a build of the script reads and writes (the script, objects.h,
// sounds.txt, effects.txt, the interpolation file, the sections of the
// projects and the sheets the slots name; the WAD, SWD, preview, stower.log,
// objects.txt, kinetor.log and the turns' locks), each resolved to the file
// it reaches: 1 when no written file is another written one or an input;
// 0 after a message naming both, or naming a link another user made on the
// way to one of the outputs.
int check_build_files(const char* script_path, char (*slots)[256], int slot_count);
// The build's log and the lock that gives builds writing it their turn.
inline constexpr char BUILD_LOG_NAME[] = "stower.log";
inline constexpr char BUILD_LOG_LOCK[] = ".stower.log.lock";
// "ERROR: Cannot build the WAD" and why, in a box.
void refuse_build(const std::string& text);
// The name of the WAD's lock file beside it: "." + the WAD's name + ".lock",
// or a fixed-length form made from a hash of the name where that would pass
// the file system's limit on a name.
std::string wad_lock_name(const std::string& wad_name);
void end_wad_turn(WAD_TURN& turn);
// Puts the staged outputs in place: every target is first checked to be one
// this user can replace, each staged file gets a lasting name beside its
// target and each old target a second one, a commit record (a fresh name)
// lists them, then each is renamed over its target (the WAD first) and the
// record goes. A failure on the way rewrites the record as going back and
// puts the old files back. A build killed before the record is written
// leaves the old files; after it, the next build's turn settles the rest.
// 1 all replaced, 0 not (message shown).
int commit_wad_outputs(WAD_TURN& turn, WAD_OUTPUTS& outputs);
// Called, when set, once the WAD is in place and before the SWD is: the
// moment between the replacements, for tests to stop a build at.
extern void (*wad_between_replacements)();

// The build log "stower.log" opened as fopen would with mode ("w" or "a"),
// but only as a regular file and never waiting on one that is not: null
// with errno otherwise (FILE_NOT_REGULAR for a FIFO, device or socket).
FILE* open_build_log(const char* mode);

// null: the build could not start (message shown). Opens a build folder
// first when none is open (and then closes it in remove_wad_parts).
WAD_BUILD* open_wad_parts(const char* script_path);
// 1 exported, 0 failed (a section did not load, a compile or index failed).
int export_project(const char* project_path, WAD_BUILD* build, int slot);
// The export of the project already in memory, loaded from project_path.
int export_loaded_project(const char* project_path, WAD_BUILD* build, int slot);
// 1 when the WAD was written whole, 0 otherwise (the old WAD kept).
int assemble_wad(WAD_BUILD* build);
void remove_wad_parts(WAD_BUILD* build);
// Closes the twelve parts (the log stays open); a failed close fails the build.
void wad_close_parts(WAD_BUILD* build);

// Appends to a part; 0 on a failed write (message naming the part shown
// once, build->failed set).
int wad_part_append(WAD_BUILD* build, int part, const void* data, size_t size);
// One "stower.log" line (printf form, written as given).
void wad_log(WAD_BUILD* build, const char* format, ...);

// Bones, key frames and animations of the current normal object:
// 1 appended, 0 the build fails (message shown).
int write_bones_and_frames(WAD_BUILD* build);
int write_anims(WAD_BUILD* build);

// The files a script's slots name, into wad_state.named_files (values after
// the first ':'; "<Undefined>" skipped; a sprite entry's sheet path).
void name_script_files(char (*slots)[256], int slot_count);
void add_named_file(const char* path);
// 1 when writing a preview to target would replace a file the script names
// or a section of a project it names: the same folder and base name.
int preview_target_named(const char* target);
// Whether a page preview may be written to target: PREVIEW_WRITE (nothing
// of its name is there, or only this WAD's own preview); PREVIEW_SKIP with
// the log's reason in why (the script names that file, a project set's other
// sections are beside it, or a file of the target's name in any letter case
// is no preview of a build, or one edited since); PREVIEW_FAULT when the
// folder or a file could not be read, why naming the file and the error:
// the build fails.
enum PREVIEW_TARGET { PREVIEW_WRITE, PREVIEW_SKIP, PREVIEW_FAULT };
PREVIEW_TARGET check_preview_target(const char* target, std::string& why);
// What the file at path is: a preview this build may replace (its mark's
// checksum matches its pixels; or, with the mark alone, it shows exactly
// the texel pages of the WAD or the SWD of its name beside it), a marked
// preview whose pixels differ from its checksum (EDITED) or, with the mark
// alone, do not show those pages (NOT_PAGES), another file (an unmarked TGA
// too), or one that could not be read (errno set).
enum PREVIEW_KIND { PREVIEW_OF_BUILD, PREVIEW_EDITED, PREVIEW_NOT_PAGES, PREVIEW_OTHER, PREVIEW_UNREAD };
PREVIEW_KIND preview_kind(const char* path);

// The WAD's texture-type checks and NULL nodes of the project in memory.
int find_bad_poly_type();
int is_null_node(int slot);
int has_null_node();
// Texture infos and texels of the maps the project uses; fills the remap
// table. 1, or 0 when the build fails (message shown).
int write_textures(WAD_BUILD* build);
// The statistics panel (hi-res screen only).
void show_texture_optimisation(WAD_BUILD* build, sint32 memory_used);
