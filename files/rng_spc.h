// The link ranges (RNG) and animation records (SPC) of a project set, in
// staged form: a load parses and corrects everything into a stage first and
// commits all sections together, so a failing set changes nothing.
//
// RNG: the ANIM_RANGES blocks of animations 0 to count-1, 500 bytes each, no
// header. SPC: "V001" then the ANIM_COMMANDS records, 232 bytes each; older
// files have no tag and 216-byte records without the lateral velocities.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/byte_io.h"
#include "model/object_model.h"
#include "model/anim_commands.h"
#include "model/anim_ranges.h"

enum {
    SPC_TAG_SIZE = 4,
    SPC_RECORD_SIZE = ANIM_COMMANDS_DISK_SIZE,  // 232
    SPC_OLD_RECORD_SIZE = 216,                  // the older layout
    // Longest parts of a file that can mean anything; the rest is not read.
    RNG_MAX_BYTES = MAX_ANIMS * ANIM_RANGES_DISK_SIZE,
    SPC_MAX_BYTES = SPC_TAG_SIZE + MAX_ANIMS * SPC_RECORD_SIZE
};
// "V001" as the file's first int32; the version is (int32 - SPC_VERSION_BASE) >> 24.
enum : uint32 { SPC_TAG_V001 = 0x31303056u, SPC_VERSION_BASE = 0x30303056u };

// Parsed ranges. held: blocks taken from the file, at most the staged
// animation count (blocks cut short at the end are ignored).
struct RNG_STAGE {
    sint32 held = 0;
    ANIM_RANGES blocks[MAX_ANIMS];
};

// Parsed and corrected animation records. version: 0 (old layout), 1, or
// another number (nothing read, held 0). held: records taken, at most the
// staged animation count. notices: one "%d commands removed on %s" per
// record whose count was above 11; commit shows them. problem: set when a
// record's count is negative (held 0, nothing to commit).
struct SPC_STAGE {
    sint32 version = 0;
    sint32 held = 0;
    ANIM_COMMANDS records[MAX_ANIMS];
    std::vector<std::string> notices;
    std::string problem;
};

// The live tables of animations 0 to count-1 (count cut to 0..MAX_ANIMS) in
// the file's layout, appended to out.
void write_rng_info(ByteWriter& out, sint32 count);
void write_spc_info(ByteWriter& out, sint32 count);

// Parse bytes of a whole file (path only names it in notices) against the
// staged animations anims[0 .. anim_count-1]. What does not fit is cut,
// SPC command counts above 11 become 0 (a notice each), a negative one
// stops the SPC parse with stage.problem naming the file, the animation and
// the count, an end-jump animation outside 0..anim_count-1 becomes the record's
// own index at frame 0, and an end-jump frame is normalised against its
// target's frame count N (below 0 gives N-1, above N-1 gives 0). Nothing
// live is touched.
void parse_rng_info(const uint8* data, size_t size, sint32 anim_count, RNG_STAGE& stage);
void parse_spc_info(const uint8* data, size_t size, const char* path, const EDIT_ANIM* anims,
                    sint32 anim_count, SPC_STAGE& stage);

// Reads the file at path (case-insensitive, read-only) and parses it. A
// missing or empty file gives an empty stage ("none": held 0) and 1. A file
// that exists but cannot be read (a folder, a FIFO, no permission, an I/O
// error) gives 0 and problem names the file and the fault; the stage is
// then left as it was. With whole (a project load), the file must be there
// and hold exactly the staged animations' blocks or records: a missing,
// short or over-long file, or an SPC of a version this program does not
// read, gives 0 with problem naming the file and the fault. An SPC record
// with a negative command count gives 0 and the stage's problem either way.
int read_rng_file(const char* path, sint32 anim_count, RNG_STAGE& stage, std::string& problem,
                  bool whole = false);
int read_spc_file(const char* path, const EDIT_ANIM* anims, sint32 anim_count, SPC_STAGE& stage,
                  std::string& problem, bool whole = false);

// Into the live tables: blocks/records 0 to held-1 from the stage, every
// other one cleared (ranges) or reset with its end jump to its own index
// (records), as a full load or an import wants. The SPC commit shows the
// stage's notices, one message box each.
void commit_rng_stage(const RNG_STAGE& stage);
void commit_spc_stage(const SPC_STAGE& stage);
// A set without these sections (missing or empty files): the same as
// committing an empty stage.
void clear_rng_info();
void clear_spc_info();

// Section writers and readers on path_buffer, for the live model (the PAM
// already in place). Writers: 1 written, 0 not (after the save's error box).
// Readers: 1 done (also for a missing or empty file), 0 when the file could
// not be read (after a message naming it; nothing changed).
int save_rng_info();
int save_spc_info();
int load_rng_info();
int load_spc_info();
