/*
 * Reads, checks and writes the RNG and SPC sections of a project set. The writers serialise the
 * live anim_ranges and anim_commands tables through ByteWriter. The parsers fill an RNG_STAGE or
 * SPC_STAGE and never touch the live tables; the commit functions then copy a stage over those
 * tables. read_rng_file and read_spc_file wrap read_section_file and add the exact-size checks of
 * a whole-set load. load_section chains a read and a commit, so a failing read leaves every live
 * table as it was.
 */
#include "files/rng_spc.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <new>

#include "model/model_check.h"
#include "screen/shell.h"
#include "files/section_paths.h"
#include "winsys/files.h"

// Keeps every count inside the tables it indexes: -3 gives 0, and MAX_ANIMS + 5 gives MAX_ANIMS.
static sint32 clamp_count(sint32 count) { return std::max<sint32>(0, std::min<sint32>(count, MAX_ANIMS)); }

// --- Records -------------------------------------------------------------------

static void write_command(ByteWriter& w, const ANIM_COMMAND& c) {
    // Records carry no field tags, so this field order must match read_command exactly; changing
    // one without the other shifts every later field.
    w.s16(c.opcode);
    w.s16(c.a);
    w.s16(c.b);
    w.s16(c.c);
    w.bytes(c.unused, sizeof c.unused);
}

static void read_command(ByteReader& r, ANIM_COMMAND& c) {
    c.opcode = r.s16();
    c.a = r.s16();
    c.b = r.s16();
    c.c = r.s16();
    r.bytes(c.unused, sizeof c.unused);
}

// Every command slot and both lateral velocities are written whatever command_count says, so each
// record has the same size and always the current layout, the one the V001 tag in write_spc_info
// announces.
static void write_anim_commands(ByteWriter& w, const ANIM_COMMANDS& rec) {
    w.s16(rec.reserved);
    w.s16(rec.end_anim);
    w.s16(rec.end_frame);
    w.s16(rec.state);
    w.f64(rec.forward_start);
    w.f64(rec.forward_end);
    w.f64(rec.lateral_start);
    w.f64(rec.lateral_end);
    w.s16(rec.command_count);
    for (const ANIM_COMMAND& c : rec.commands) write_command(w, c);
    w.bytes(rec.reserved_tail, sizeof rec.reserved_tail);
}

// The current layout, or the older one without the lateral velocities
// (they become 0.0).
static void read_anim_commands(ByteReader& r, ANIM_COMMANDS& rec, bool old_layout) {
    rec.reserved = r.s16();
    rec.end_anim = r.s16();
    rec.end_frame = r.s16();
    rec.state = r.s16();
    rec.forward_start = r.f64();
    rec.forward_end = r.f64();
    // In the old layout these two doubles are not read, so the reader does not advance: this
    // accounts for the 16 bytes between the 232-byte and 216-byte records.
    rec.lateral_start = old_layout ? 0.0 : r.f64();
    rec.lateral_end = old_layout ? 0.0 : r.f64();
    rec.command_count = r.s16();
    // Every slot is read, not just command_count of them, so the reader stays aligned to the fixed
    // record size.
    for (ANIM_COMMAND& c : rec.commands) read_command(r, c);
    r.bytes(rec.reserved_tail, sizeof rec.reserved_tail);
}

// The velocities as numbers a WAD can take: 1, or 0 naming the first that is not.
static int finite_velocities(const ANIM_COMMANDS& rec, sint32 index, std::string& problem) {
    // The values are listed in the same order as names, so the problem text names the field that
    // failed.
    const double values[4] = {rec.forward_start, rec.forward_end, rec.lateral_start, rec.lateral_end};
    static const char* const names[4] = {"forward start", "forward end", "lateral start", "lateral end"};
    for (int k = 0; k < 4; k++)
        if (!check_finite(values[k], problem, "animation %d: %s velocity", int(index), names[k])) return 0;
    return 1;
}

// The record used for slots no file fills: all zero, with its end jump pointing to its own
// animation at frame 0.
static ANIM_COMMANDS start_record(sint32 index) {
    ANIM_COMMANDS rec{};
    rec.end_anim = sint16(index);
    return rec;
}

// --- Serialising -------------------------------------------------------------------

void write_rng_info(ByteWriter& out, sint32 count) {
    count = clamp_count(count);
    for (sint32 i = 0; i < count; i++) write_anim_ranges(out, anim_ranges[i]);
}

void write_spc_info(ByteWriter& out, sint32 count) {
    count = clamp_count(count);
    // The tag is always written, so a set with no animations gives a 4-byte SPC, the size
    // read_spc_file wants for a tagged file of 0 animations.
    out.u32(SPC_TAG_V001);
    for (sint32 i = 0; i < count; i++) write_anim_commands(out, anim_commands[i]);
}

// --- Parsing -----------------------------------------------------------------------

void parse_rng_info(const uint8* data, size_t size, sint32 anim_count, RNG_STAGE& stage) {
    // A null data pointer gives no blocks, and integer division drops a block cut short at the
    // end: 1250 bytes with 500-byte blocks gives 2.
    const size_t blocks = data ? size / ANIM_RANGES_DISK_SIZE : 0;
    stage.held = sint32(std::min<size_t>(blocks, size_t(clamp_count(anim_count))));
    ByteReader r(data, size);
    for (sint32 i = 0; i < stage.held; i++) read_anim_ranges(r, stage.blocks[i]);
}

// The record's end jump made safe to follow: a target outside the staged
// animations is the record's own animation at frame 0; a frame below 0 is
// the target's last, one past it wraps to 0.
static void settle_end_jump(ANIM_COMMANDS& rec, sint32 index, const EDIT_ANIM* anims, sint32 anim_count) {
    // After this, end_anim is below anim_count, so indexing anims with it is in range.
    if (rec.end_anim < 0 || rec.end_anim >= anim_count) {
        rec.end_anim = sint16(index);
        rec.end_frame = 0;
    }
    const sint32 frames = anims ? anims[rec.end_anim].frame_count : 0;
    if (frames <= 0) {
        rec.end_frame = 0;
        return;
    }
    // The cap keeps last within sint16. With 10 frames, last is 9: an end_frame of -1 becomes 9,
    // 10 becomes 0, and 5 stays.
    const sint32 last = std::min<sint32>(frames - 1, 0x7FFF);
    if (rec.end_frame < 0) rec.end_frame = sint16(last);
    else if (rec.end_frame > last) rec.end_frame = 0;
}

void parse_spc_info(const uint8* data, size_t size, const char* path, const EDIT_ANIM* anims,
                    sint32 anim_count, SPC_STAGE& stage) {
    // Cleared first, so every early return leaves an empty stage; the problem is cleared too, so
    // an old one is never reported again.
    stage.version = 0;
    stage.held = 0;
    stage.notices.clear();
    stage.problem.clear();
    if (!data) return;
    anim_count = clamp_count(anim_count);
    ByteReader r(data, size);
    size_t record_size = SPC_OLD_RECORD_SIZE;
    if (size >= SPC_TAG_SIZE) {
        // Old files start with their first record, whose int32 never reaches
        // the tag's value; anything above it is a tag.
        const sint64 over = sint64(sint32(r.u32())) - sint64(SPC_VERSION_BASE);
        // With the V001 tag, over is 0x31303056 - 0x30303056 = 0x01000000, and shifting right by
        // 24 gives version 1.
        if (over > 0) {
            stage.version = sint32(over >> 24);
            record_size = SPC_RECORD_SIZE;
        } else {
            // Rewinds, so the first four bytes are read again as the start of the first record.
            r.pos = 0;
        }
    }
    // An unknown version returns with held 0 and no problem set; only the whole-file check in
    // read_spc_file reports it.
    if (stage.version != 0 && stage.version != 1) return;
    // Counts from the bytes left after the tag, so a record cut short at the end is dropped.
    const size_t records = r.remaining() / record_size;
    stage.held = sint32(std::min<size_t>(records, size_t(anim_count)));
    for (sint32 i = 0; i < stage.held; i++) {
        ANIM_COMMANDS& rec = stage.records[i];
        read_anim_commands(r, rec, stage.version == 0);
        if (rec.command_count < 0) {
            // No count of commands to cut: the file is not one this program wrote.
            char text[PATH_CAPACITY + 96];
            std::snprintf(text, sizeof text, "%s: animation %d has a command count of %d", path ? path : "", int(i),
                          int(rec.command_count));
            stage.problem = text;
            stage.held = 0;
            stage.notices.clear();
            return;
        }
        // The whole command list of the record is dropped, not trimmed down to MAX_ANIM_COMMANDS.
        if (rec.command_count > MAX_ANIM_COMMANDS) {
            char text[PATH_CAPACITY + 64];
            // The text is built before the count is reset, so the notice shows the count the file
            // held.
            std::snprintf(text, sizeof text, "%d commands removed on %s", int(rec.command_count), path ? path : "");
            stage.notices.push_back(text);
            rec.command_count = 0;
        }
        std::string field;
        if (!finite_velocities(rec, i, field)) {
            char text[PATH_CAPACITY + 160];
            std::snprintf(text, sizeof text, "%s: %s", path ? path : "", field.c_str());
            stage.problem = text;
            stage.held = 0;
            stage.notices.clear();
            return;
        }
        // An index into the 128 state names; anything else shows as state 0.
        if (rec.state < 0 || rec.state >= STATE_NAME_COUNT) rec.state = 0;
        // Uses the record's own index and the clamped count, so an out-of-range target falls back
        // to an animation the stage holds.
        settle_end_jump(rec, i, anims, anim_count);
    }
}

// "path: the file holds N bytes, A animations take M" (an empty file said
// as such) and 0.
static int wrong_size(std::string& problem, const char* path, sint64 size, sint32 anims, uint64_t want,
                      const char* layout) {
    char text[PATH_CAPACITY + 160];
    // A zero size is worded with file_error_text(FILE_EMPTY) instead of "holds 0 bytes"; layout is
    // appended as it is given.
    if (size == 0)
        std::snprintf(text, sizeof text, "%s: %s, %d animations take %llu bytes%s", path, file_error_text(FILE_EMPTY),
                      int(anims), (unsigned long long)want, layout);
    else
        std::snprintf(text, sizeof text, "%s: the file holds %lld bytes, %d animations take %llu%s", path,
                      (long long)size, int(anims), (unsigned long long)want, layout);
    problem = text;
    return 0;
}

static int missing_section(std::string& problem, const char* path) {
    problem = std::string(path) + ": the section is missing";
    return 0;
}

int read_rng_file(const char* path, sint32 anim_count, RNG_STAGE& stage, std::string& problem, bool whole) {
    std::vector<uint8> bytes;
    sint64 size = 0;
    const int got = read_section_file(path, bytes, problem, RNG_MAX_BYTES, &size);
    // A read failure returns before the stage is touched, which keeps the stage as it was.
    if (got == SECTION_FAILED) return 0;
    if (whole) {
        const sint32 count = clamp_count(anim_count);
        // For example, 3 animations want 3 × 500 = 1500 bytes.
        const uint64_t want = uint64_t(count) * ANIM_RANGES_DISK_SIZE;
        if (got == SECTION_MISSING) return missing_section(problem, path);
        if (uint64_t(size) != want) return wrong_size(problem, path, size, count, want, "");
    }
    // Reset here, so a file that was not read gives an empty stage when whole is false.
    stage.held = 0;
    if (got == SECTION_READ) parse_rng_info(bytes.data(), bytes.size(), anim_count, stage);
    return 1;
}

int read_spc_file(const char* path, const EDIT_ANIM* anims, sint32 anim_count, SPC_STAGE& stage,
                  std::string& problem, bool whole) {
    std::vector<uint8> bytes;
    sint64 size = 0;
    const int got = read_section_file(path, bytes, problem, SPC_MAX_BYTES, &size);
    if (got == SECTION_FAILED) return 0;
    if (whole) {
        if (got == SECTION_MISSING) return missing_section(problem, path);
        const sint32 count = clamp_count(anim_count);
        ByteReader r(bytes.data(), bytes.size());
        // The same version arithmetic as parse_spc_info, so both agree; a file shorter than the
        // tag counts as untagged.
        const sint64 over = bytes.size() >= SPC_TAG_SIZE ? sint64(sint32(r.u32())) - sint64(SPC_VERSION_BASE) : 0;
        const sint32 version = over > 0 ? sint32(over >> 24) : 0;
        if (version != 0 && version != 1) {
            problem = std::string(path) + ": version " + std::to_string(version) + " is not one this program reads";
            return 0;
        }
        // For 3 animations: the V001 layout wants 4 + 3 × 232 = 700 bytes, and the untagged layout
        // wants 3 × 216 = 648.
        const uint64_t want = version ? SPC_TAG_SIZE + uint64_t(count) * SPC_RECORD_SIZE
                                      : uint64_t(count) * SPC_OLD_RECORD_SIZE;
        if (uint64_t(size) != want)
            return wrong_size(problem, path, size, count, want, version ? " (V001 layout)" : " (untagged layout)");
    }
    stage.version = 0;
    stage.held = 0;
    stage.notices.clear();
    if (got == SECTION_READ) parse_spc_info(bytes.data(), bytes.size(), path, anims, anim_count, stage);
    // A negative command count or a velocity check failure in the parse fails the read even when
    // whole is false.
    if (!stage.problem.empty()) {
        problem = stage.problem;
        return 0;
    }
    return 1;
}

// --- Committing --------------------------------------------------------------------

void commit_rng_stage(const RNG_STAGE& stage) {
    const sint32 held = clamp_count(stage.held);
    // Slots from held up to MAX_ANIMS are reset to defaults, so nothing from the previous project
    // survives the commit.
    for (sint32 i = 0; i < MAX_ANIMS; i++) anim_ranges[i] = i < held ? stage.blocks[i] : ANIM_RANGES{};
}

void commit_spc_stage(const SPC_STAGE& stage) {
    const sint32 held = clamp_count(stage.held);
    for (sint32 i = 0; i < MAX_ANIMS; i++) anim_commands[i] = i < held ? stage.records[i] : start_record(i);
    // The notices are shown only after the table is replaced, one message box each.
    for (const std::string& text : stage.notices) show_message(text.c_str());
}

void clear_rng_info() {
    for (ANIM_RANGES& block : anim_ranges) block = ANIM_RANGES{};
}

void clear_spc_info() {
    for (sint32 i = 0; i < MAX_ANIMS; i++) anim_commands[i] = start_record(i);
}

// --- Section writers and readers ---------------------------------------------------

static int save_section(void (*write)(ByteWriter&, sint32), const char* alloc_fail) {
    ByteWriter out;
    try {
        // The writer gets the global anim_count; if allocation fails, nothing is saved.
        write(out, anim_count);
    } catch (const std::bad_alloc&) {
        show_message(alloc_fail);
        return 0;
    }
    const sint32 saved = save_file(path_buffer, out.data(), out.size());
    // No animations make an empty RNG, and save_file gives 0 for that too.
    if (out.size() == 0) return get_file_size(path_buffer) == 0 ? 1 : 0;
    // Succeeds only when save_file reports every byte written.
    return saved == sint32(out.size()) ? 1 : 0;
}

int save_rng_info() { return save_section(write_rng_info, "AllocFail in save_rng_info()"); }
int save_spc_info() { return save_section(write_spc_info, "AllocFail in save_spc_info()"); }

// Read into a stage of its own, then commit: a failing read changes nothing.
template <typename STAGE, typename READ, typename COMMIT>
static int load_section(READ read, COMMIT commit, const char* alloc_fail) {
    std::unique_ptr<STAGE> stage;
    std::string problem;
    try {
        // The stage is allocated inside the try, so a failure to allocate the stage itself is also
        // reported as alloc_fail.
        stage = std::make_unique<STAGE>();
        if (!read(*stage, problem)) {
            show_message(problem.c_str());
            return 0;
        }
    } catch (const std::bad_alloc&) {
        show_message(alloc_fail);
        return 0;
    }
    // The commit runs only after a read that succeeded, outside the try.
    commit(*stage);
    return 1;
}

int load_rng_info() {
    return load_section<RNG_STAGE>(
        [](RNG_STAGE& stage, std::string& problem) { return read_rng_file(path_buffer, anim_count, stage, problem); },
        commit_rng_stage, "AllocFail in load_rng_info()");
}

int load_spc_info() {
    return load_section<SPC_STAGE>(
        [](SPC_STAGE& stage, std::string& problem) {
            // anim_table is passed so end-jump frames are settled against the live animations'
            // frame counts.
            return read_spc_file(path_buffer, anim_table, anim_count, stage, problem);
        },
        commit_spc_stage, "AllocFail in load_spc_info()");
}
