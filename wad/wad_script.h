// WAD scripts: the object slots of "objects.h", the WAS script that gives
// each slot a project or a sprite entry, the script editor, the WAD build it
// drives (also from the command line) and the merge of a default script.
#pragma once

#include <string>

#include "platform/platform.h"
#include "winsys/requesters.h"

enum {
    SLOT_CAPACITY = 1024,
    SLOT_TEXT_SIZE = 256,  // "NAME:VALUE" and its terminator
    // objects.h and scripts larger than this are refused, not read in part
    WAD_TEXT_FILE_LIMIT = 16 * 1024 * 1024,
    SCRIPT_NOTE_CAPACITY = 64  // unmatched script lines kept for the log
};
typedef char SLOT_ENTRY[SLOT_TEXT_SIZE];

extern const char UNDEFINED_VALUE[];   // "<Undefined>"
extern const char DEFAULT_SCRIPT_PATH[];  // "z:\vornk\graphics\wads\*.was"

// Script lines that hold a name and a ':' but match no slot (a slot name
// in the wrong letter case, a slot objects.h no longer has): the first
// SCRIPT_NOTE_CAPACITY of them as read (cut to an entry), all counted.
struct SCRIPT_NOTES {
    sint32 unmatched_count;
    sint32 line[SCRIPT_NOTE_CAPACITY];  // from 1
    SLOT_ENTRY text[SCRIPT_NOTE_CAPACITY];
};

struct WAD_SCRIPT_STATE {
    SLOT_ENTRY slots[SLOT_CAPACITY];
    sint32 slot_count;
    sint32 changed;  // a slot got a project through the editor
    char script_path[PATH_CAPACITY];
    sint32 script_found;  // the script was read, not started as a new one
    SCRIPT_NOTES notes;   // of the script as read
    // The merge's two tables.
    SLOT_ENTRY defaults[SLOT_CAPACITY];
    SLOT_ENTRY fresh[SLOT_CAPACITY];
};
extern WAD_SCRIPT_STATE wad_script;
void reset_wad_script();

// Fills table from "objects.h" in the current directory ("NAME:<Undefined>"
// per name), sets wad_state's object version and normal slot count and
// writes "objects.txt". Lines are read as a script's are (LF, CR LF or CR;
// a byte order mark skipped). The number of slots; 0 after a message naming the
// file, the line and the fault (table and counts then unchanged): a name too
// long for its entry or holding ':', more names than the table holds.
// With objects_txt the text of objects.txt goes there instead, for
// write_objects_txt once the build's files are checked.
// quiet: no message when it cannot be read.
int read_objects_h(SLOT_ENTRY* table, std::string* objects_txt = nullptr, bool quiet = false);
void write_objects_txt(const std::string& text);

// The value of an entry: the text after its first ':' ("" without one).
const char* slot_value(const char* entry);
bool slot_defined(const char* entry);
bool slot_is_sprite(const char* entry);
// The file a defined entry names: its project, or a sprite entry's sheet
// (after "SPRITEn[ TO SPRITEm]"); "" for an undefined entry.
const char* slot_file(const char* entry);
// The entry's value becomes "<Undefined>" (its name kept).
void undefine_slot(char* entry);

enum { SCRIPT_READ = 1, SCRIPT_MISSING = 2, SCRIPT_FAILED = 0 };
// Reads the script at path into the first count entries of table: each line
// replaces the first entry whose text up to and including its first ':'
// equals the line's (a line without ':' matches none; a later line wins).
// Only a matching line must fit an entry; other text of any length is skipped.
// Lines end with LF, CR LF or CR; a UTF-8 byte order mark before the first
// line is skipped. SCRIPT_READ; SCRIPT_MISSING (no such file, table
// unchanged); SCRIPT_FAILED with problem naming the file and line (table
// unchanged). With notes, the lines that match no slot go there.
int read_wad_script(const char* path, SLOT_ENTRY* table, int count, std::string& problem,
                    SCRIPT_NOTES* notes = nullptr);
// Number of the table's entries that are defined.
int defined_slot_count(const SLOT_ENTRY* table, int count);
// wad_script's notes as lines of the build's log.
void write_script_notes();
// The script text: every defined entry of the table in slot order, CR LF ended.
std::string script_text(const SLOT_ENTRY* table, int count);
// Writes the table as the script named by path with the extension WAS
// (path is changed to that name; an existing file whose name differs only
// in letter case is written in place). 1, or 0 after
// "ERROR: Could not save script file".
int write_wad_script(char* path, const SLOT_ENTRY* table, int count);

// The interpolation file of a script: its path with the extension VSK.
// 1 with out set, 0 when it does not fit.
int interpolation_path(const char* script_path, char* out, size_t capacity);

// The build of step 8 on wad_script's slots: 1 when the WAD was written.
int build_wad_from_script();

// The commands: make_wad 1 built, 0 not.
int make_wad();
// Before a batch start writes anything (kinetor.log included): the build
// of script is refused (0, message on stderr) when check_build_files
// refuses it; 1 otherwise, also when the script or objects.h cannot be
// read (the build then says so).
int check_batch_build(const char* script);
int make_wad(void* arg);
void merge_default_wad();
int merge_default_wad(void* arg);
