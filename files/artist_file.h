// The artist file (PAM): the editable model as the project stores it. The
// scale factor, the object records with their vertices and faces, and the
// animation records with their frames, written and read field by field.
#pragma once

#include <memory>
#include <string>

#include "platform/platform.h"
#include "model/object_model.h"

enum {
    PAM_HEADER_SIZE = 32,
    PDAM_FACE_DISK_SIZE = 16  // older files: flags, four vertices, type, colour
};

// What a read takes from the file. The header is always read.
enum {
    PAM_OBJECTS = 1,  // object records with their vertices and faces
    PAM_ANIMS = 2,    // animation records with their frames
    PAM_FULL = PAM_OBJECTS | PAM_ANIMS
};

// A parsed artist file that has not touched the model yet.
struct STAGED_ARTIST {
    bool old_layout;  // "PDAM": 16-byte faces
    double scale_factor;
    sint32 object_count, anim_count, current_frame, current_anim, origin_flag;
    EDIT_OBJECT objects[MAX_OBJECTS];
    EDIT_ANIM anims[MAX_ANIMS];
};

// Size in bytes of the file save_artist writes for the model as it is.
uint64_t artist_file_size();
// The model in the artist layout, appended to out.
void write_artist(ByteWriter& out);

// Parses and validates a whole file: what is PAM_FULL, PAM_OBJECTS (the
// animations are passed over) or PAM_ANIMS (object arrays skipped, records
// not kept). 1 when the parts asked for are sound; otherwise 0 and problem
// says what is wrong. Touches nothing but staged.
int parse_artist(const uint8* data, size_t size, int what, STAGED_ARTIST& staged, std::string& problem);

// The file at path, parsed and checked as it is read (what as parse_artist):
// null after the message naming the file. With a required object count of 0
// or more, a file of another count is refused first with the mismatch text.
// Nothing in the model changes.
std::unique_ptr<STAGED_ARTIST> stage_artist_file(const char* path, int what, sint32 required,
                                                 const char* mismatch);
// A staged file into the model: PAM_FULL all of it; PAM_OBJECTS the objects,
// scale factor and origin flag (overlay); PAM_ANIMS the animations and the
// origin flag (import). Every object is compiled again.
void commit_artist(STAGED_ARTIST& staged, int what);

// Section writer and readers, on path_buffer. save_artist: 1 written, 0 not.
int save_artist();
// The whole model, or in overlay mode the objects only: 1 done, 0 refused
// with the model unchanged.
int load_artist();
// The animations, keeping the objects: 1 done, 0 refused, nothing changed.
int import_pam_anims();

// Raw copies between positions; a null position, source or destination, or
// n of 0, copies nothing and gives the position back unchanged.
uint8* put_bytes(uint8* position, const void* source, size_t n);
const uint8* get_bytes(const uint8* position, void* destination, size_t n);
const uint8* skip_bytes(const uint8* position, size_t n);
