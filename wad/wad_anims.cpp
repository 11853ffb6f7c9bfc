// Skeleton, key frames and animations of one normal object into the WAD's
// parts. Every index stored is WAD-wide (the build's running indexes);
// frame numbers stay local to the object.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "model/anim_ranges.h"
#include "anim_editor/interp_preview.h"
#include "model/anim_commands.h"
#include "model/build_object.h"
#include "screen/shell.h"
#include "mesh_tools/bounds_display.h"
#include "platform/byte_io.h"
#include "platform/numbers.h"
#include "model/rotation_words.h"
#include "wad/wad_build.h"

namespace {

// A slot counts only when it is both used and shown. Other slots write no bone and no rotation,
// yet they still count in the frame size worked out below.
bool shown_slot(int i) {
    return object_table[i].used && object_table[i].shown;
}

// An empty writer is a success that touches no part, so an object with no bones or no ranges never
// calls wad_part_append.
int append(WAD_BUILD* build, int part, const ByteWriter& w) {
    if (w.size() == 0) return 1;
    return wad_part_append(build, part, w.data(), w.size());
}

// The build fails: one message box, a log line, nothing assembled.
int fail_build(WAD_BUILD* build, const char* text) {
    wad_log(build, "%s\n", text);
    show_message(text);
    build->failed = true;
    return 0;
}

// Clamps the editor's counts to the table sizes, so a negative or oversized count cannot index
// past object_table or anim_table.
int object_slots() {
    return std::clamp(int(object_count), 0, int(MAX_OBJECTS));
}

int anim_slots() {
    return std::clamp(int(anim_count), 0, int(MAX_ANIMS));
}

// The frames vector must hold frame_count × anim_frame_triples(object_count) values. The product
// is taken in sint64 so it cannot overflow, and zero or negative frame counts are rejected first.
bool has_frame_data(const EDIT_ANIM& anim) {
    if (anim.frame_count <= 0) return false;
    return sint64(anim.frames.size()) >= sint64(anim.frame_count) * anim_frame_triples(object_count);
}

// Keeps the rate inside the uint8 written for it: step 3 gives 4, step 300 gives 255, and step -5
// gives 1.
sint32 anim_frame_rate(sint32 step) {
    return std::clamp(step, sint32(0), sint32(254)) + 1;
}

// Step 4 and up: the game has no frames of its own for the animation.
bool frames_written(sint32 step) {
    return step < 4;
}

// Velocity as 16.16 fixed point. Start 1.5 at scale 2 gives 1.5 × 2 × 65536 = 196608.
sint32 anim_velocity(double start, double scale) {
    return clamp_to_int32(start * scale * 65536.0);
}

// The change spread over frame_count - 1 steps. Start 0, end 1, scale 1 and 5 frames give 65536 /
// 4 = 16384. With fewer than 2 frames there is no step, so the result is 0.
sint32 anim_acceleration(double start, double end, double scale, sint32 frame_count) {
    if (frame_count < 2) return 0;
    return clamp_to_int32((end - start) * scale * 65536.0 / double(frame_count - 1));
}

// Repeats the two products above and tests them against the int32 range. The negated comparison
// also counts NaN as out of range, and the second value is tested only when anim_acceleration
// would compute it.
bool velocity_saturates(double start, double end, double scale, sint32 frames) {
    auto out = [](double v) { return !(v > -2147483648.0 && v < 2147483648.0); };
    if (out(start * scale * 65536.0)) return true;
    return frames >= 2 && out((end - start) * scale * 65536.0 / double(frames - 1));
}

// The 16-bit words one command takes in COM, opcode included, matching the operands the switch in
// write_anims writes. MOVE_ORG is the opcode plus three words, which makes 4.
int command_word_count(sint16 opcode) {
    switch (opcode) {
    case ANIM_CMD_MOVE_ORG: return 4;
    case ANIM_CMD_JMP_VEL: return 3;
    case ANIM_CMD_SFX:
    case ANIM_CMD_FX: return 3;
    default: return 1;
    }
}

}  // namespace

// Writes the object's first OBS words (the bone index, then the frame offset) and the BON and FRA
// parts. It fills wad_state.frame_offset and frame_size for every animation, and write_anims reads
// both, so this must run before write_anims for the same object.
int write_bones_and_frames(WAD_BUILD* build) {
    const int count = object_slots();
    ByteWriter obs;
    obs.s32(build->bone_index);

    // Bones: every slot after the root moves the sibling stack, only used
    // and shown ones are written.
    BONE_FLAGS bones;
    derive_bone_flags(object_table, count, bones);
    ByteWriter bon;
    // Flags of slots out of depth-first order describe another tree: the
    // game would pose the figure wrongly, so the build fails.
    int first_out = 0;
    // Every out-of-order slot is logged, but only the first one goes in the message box.
    for (int i = 1; i < count; i++)
        if (bones.out_of_order[i]) {
            wad_log(build, "Node %d Out Of Tree Order \n", i);
            if (!first_out) first_out = i;
        }
    if (first_out) {
        char text[PATH_CAPACITY + 160];
        std::snprintf(text, sizeof text,
                      "ERROR: Node %d Out Of Tree Order in %s\nthe slots must follow the tree depth first from slot 0",
                      first_out, path_buffer);
        show_message(text);
        build->failed = true;
        return 0;
    }
    // Each shown slot after the root writes four sint32 values: its flags, then its offset scaled.
    // bone_index counts in sint32 words, so it grows by 4, and it is checked before the add so it
    // cannot wrap.
    for (int i = 1; i < count; i++) {
        if (!shown_slot(i)) continue;
        const EDIT_VECTOR& o = object_table[i].offset;
        bon.s32(bones.flags[i]);
        bon.s32(round_to_int(o.x * scale_factor));
        bon.s32(round_to_int(o.y * scale_factor));
        bon.s32(round_to_int(o.z * scale_factor));
        if (build->bone_index > INT32_MAX - 4) return fail_build(build, "Too Many Bones For The WAD !");
        build->bone_index += 4;
    }
    if (!append(build, PART_BON, bon)) return 0;

    // The FRA part's byte length so far is this object's start in the frames. It must fit the
    // sint32 stored in OBS.
    if (build->parts[PART_FRA].length > uint64_t(INT32_MAX)) return fail_build(build, "Too Many Frames For The WAD !");
    obs.s32(sint32(build->parts[PART_FRA].length));
    if (!append(build, PART_OBS, obs)) return 0;

    const int anims = anim_slots();
    // The script's interpolation steps replace the editor's before any animation is judged keyed.
    if (wad_state.interp_present) {
        for (int a = 0; a < anims; a++) anim_table[a].interp_step = wad_state.interp[a];
    }

    // is_key_frame and measure_object_bounds work on the global current_anim and current_frame.
    // Both are restored on every return below.
    const sint32 old_anim = current_anim, old_frame = current_frame;
    const bool root_shown = count > 0 && shown_slot(0);
    ByteWriter fra;
    bool saturated = false;
    for (int a = 0; a < anims; a++) {
        const uint64_t length = build->parts[PART_FRA].length;
        if (length > uint64_t(INT32_MAX)) {
            current_anim = old_anim;
            current_frame = old_frame;
            return fail_build(build, "Too Many Frames For The WAD !");
        }
        // The offset is recorded even for a skipped animation. Such an animation keeps frame size
        // 0 and points at wherever FRA ends.
        wad_state.frame_offset[a] = sint32(length);
        wad_state.frame_size[a] = 0;
        EDIT_ANIM& anim = anim_table[a];
        if (!anim.used || !has_frame_data(anim) || !frames_written(anim.interp_step)) continue;
        current_anim = a;

        // First pass: the fewest single-axis nodes of any key frame sets
        // how many words every frame saves.
        int m = 50;
        for (sint32 f = 0; f < anim.frame_count; f++) {
            current_frame = f;
            if (!is_key_frame()) continue;
            ANIM_FRAME frame = anim_frame(anim, f, object_count);
            int k = 0;
            for (int i = 0; i < count; i++) {
                if (shown_slot(i) && is_single_axis(rotation_angles(frame.rotation(i)))) k++;
            }
            m = std::min(m, k);
        }
        // The size in 16-bit words: two per slot, minus one for each node that is single-axis in
        // every key frame, plus nine for the bounds and the root. Ten slots with m = 3 give 20 - 3
        // + 9 = 26 words.
        const int size = std::max(2 * count - m + 9, 0);
        wad_state.frame_size[a] = size;

        // Second pass: each key frame padded to the size, so the game can
        // step through them also when a slot is hidden or unused.
        fra.buf.clear();
        for (sint32 f = 0; f < anim.frame_count; f++) {
            current_frame = f;
            if (!is_key_frame()) continue;
            ANIM_FRAME frame = anim_frame(anim, f, object_count);
            const size_t start = fra.size();
            // With the root hidden, no bounds or root position are written, and those words are
            // left to the zero padding.
            if (root_shown) {
                measure_object_bounds();
                for (int axis = 0; axis < 3; axis++) {
                    // sat16 clamps into 16 bits. Any value the clamp changed marks the animation
                    // for one log line.
                    fra.s16(sat16(bounds_display.bound_min[axis]));
                    fra.s16(sat16(bounds_display.bound_max[axis]));
                    saturated |= bounds_display.bound_min[axis] != sat16(bounds_display.bound_min[axis]) ||
                                 bounds_display.bound_max[axis] != sat16(bounds_display.bound_max[axis]);
                }
                const EDIT_VECTOR& root = frame.root();
                for (double v : {root.x, root.y, root.z}) {
                    sint32 r = round_to_int(v * scale_factor);
                    fra.s16(sat16(r));
                    saturated |= r != sat16(r);
                }
            }
            for (int i = 0; i < count; i++) {
                if (!shown_slot(i)) continue;
                uint16 words[2];
                int n = rotation_words(frame.rotation(i), words);
                for (int w = 0; w < n; w++) fra.u16(words[w]);
            }
            // written is counted in words, and a frame shorter than the size is filled with zero
            // words.
            const size_t written = (fra.size() - start) / 2;
            if (written < size_t(size)) fra.zeros((size_t(size) - written) * 2);
        }
        // The flag is reset so the next animation's log line reports only its own values.
        if (saturated) {
            wad_log(build, "Anim %d: frame values past 16 bits saturated \n", a);
            saturated = false;
        }
        if (!append(build, PART_FRA, fra)) {
            current_anim = old_anim;
            current_frame = old_frame;
            return 0;
        }
    }
    current_anim = old_anim;
    current_frame = old_frame;
    return 1;
}

// Appends every animation's ANI record and its CHA, RAN and COM records, then the object's first
// animation index to OBS. Animation and index numbers are WAD-wide, while frame numbers run from 0
// within this object.
int write_anims(WAD_BUILD* build) {
    const int anims = anim_slots();
    ByteWriter obs;
    if (anims == 0) {
        obs.s16(-1);
        return append(build, PART_OBS, obs);
    }
    const sint32 first = build->anim_index;
    // Animation numbers are stored as sint16, so the object's last one must not pass 32767.
    if (first + anims > 32767) return fail_build(build, "Too Many Animations For The WAD !");

    // Base frames: a frame-less (step 4 and up) animation adds nothing.
    sint64 base[MAX_ANIMS + 1];
    base[0] = 0;
    for (int a = 0; a < anims; a++) {
        const EDIT_ANIM& anim = anim_table[a];
        sint64 frames = std::max(anim.frame_count, sint32(0));
        base[a + 1] = base[a] + (frames_written(anim.interp_step) ? frames : 0);
    }

    char text[160];
    // Rows the game could not follow: logged once each, then left out.
    for (int a = 0; a < anims; a++) {
        if (!frames_written(anim_table[a].interp_step)) continue;
        for (int r = 0; r < ANIM_RANGE_ROWS; r++) {
            const ANIM_RANGE& row = anim_ranges[a].rows[r];
            if (row.target <= 0) continue;
            if (range_target(row) >= anims) {
                wad_log(build, "Anim %d Range %d: target %d is no animation, skipped \n", a, r, range_target(row));
            } else if ((row.state & RANGE_STATE_MASK) >= STATE_NAME_COUNT) {
                wad_log(build, "Anim %d Range %d: state %d past 127, skipped \n", a, r,
                        int(row.state & RANGE_STATE_MASK));
            }
        }
    }

    ByteWriter ani, cha, ran, com;
    sint32 change_index = build->change_index, range_index = build->range_index;
    sint32 command_index = build->command_index;
    bool bad_number = false;
    // Clamps to sint16 and remembers the clamp. The build then fails at the end of that
    // animation's records.
    auto frame_number = [&](sint64 v) {
        if (v < -32768 || v > 32767) bad_number = true;
        return sint16(std::clamp(v, sint64(-32768), sint64(32767)));
    };

    for (int a = 0; a < anims; a++) {
        const EDIT_ANIM& anim = anim_table[a];
        const ANIM_COMMANDS& cmd = anim_commands[a];
        const sint32 frames = std::max(anim.frame_count, sint32(0));
        sint32 end_anim = cmd.end_anim, end_frame = cmd.end_frame;
        // An end jump to no animation is turned into a jump to frame 0 of the animation itself.
        if (end_anim < 0 || end_anim >= anims) {
            wad_log(build, "Anim %d: end jump to %d is no animation, jumps to itself \n", a, end_anim);
            end_anim = a;
            end_frame = 0;
        }
        if (velocity_saturates(cmd.forward_start, cmd.forward_end, scale_factor, frames) ||
            velocity_saturates(cmd.lateral_start, cmd.lateral_end, scale_factor, frames)) {
            wad_log(build, "Anim %d: velocity saturated \n", a);
        }
        const bool keyed = frames_written(anim.interp_step);

        // Changes and ranges, by state in row order.
        sint32 changes = 0;
        if (keyed) {
            for (int s = 0; s < STATE_NAME_COUNT; s++) {
                sint32 k = 0;
                for (int r = 0; r < ANIM_RANGE_ROWS; r++) {
                    const ANIM_RANGE& row = anim_ranges[a].rows[r];
                    if (row.target <= 0 || range_target(row) >= anims) continue;
                    if ((row.state & RANGE_STATE_MASK) != s) continue;
                    const sint32 t = range_target(row);
                    ran.s16(frame_number(sint64(row.start) + base[a]));
                    ran.s16(frame_number(sint64(row.end) + base[a]));
                    ran.s16(sint16(t + first));
                    ran.s16(frame_number(base[t] + row.target_frame));
                    k++;
                }
                if (k > 0) {
                    cha.s16(sint16(s));
                    cha.s16(sint16(k));
                    cha.s16(sint16(range_index));
                    range_index += k;
                    changes++;
                }
            }
        }
        // An animation without frames writes no commands. A count out of range is clamped and
        // logged.
        const int command_count = keyed ? std::clamp(int(cmd.command_count), 0, int(MAX_ANIM_COMMANDS)) : 0;
        if (cmd.command_count < 0 || cmd.command_count > MAX_ANIM_COMMANDS) {
            wad_log(build, "Anim %d: %d commands, %d written \n", a, int(cmd.command_count), command_count);
        }

        // The ANI record is 4 + 1 + 1 + 2 + 4 × 4 + 8 × 2 = 40 bytes, which is the record size the
        // assembly divides by.
        ani.s32(wad_state.frame_offset[a]);
        ani.u8(uint8(anim_frame_rate(anim.interp_step)));
        ani.u8(uint8(wad_state.frame_size[a]));
        ani.s16(cmd.state);
        ani.s32(anim_velocity(cmd.forward_start, scale_factor));
        ani.s32(anim_acceleration(cmd.forward_start, cmd.forward_end, scale_factor, frames));
        ani.s32(anim_velocity(cmd.lateral_start, scale_factor));
        ani.s32(anim_acceleration(cmd.lateral_start, cmd.lateral_end, scale_factor, frames));
        ani.s16(frame_number(base[a]));
        // With zero frames the last frame is base - 1.
        ani.s16(frame_number(base[a] + frames - 1));
        ani.s16(sint16(end_anim + first));
        ani.s16(frame_number(base[end_anim] + end_frame));
        ani.s16(sint16(changes));
        ani.s16(sint16(change_index));
        ani.s16(sint16(command_count));
        ani.s16(sint16(command_index));

        // Each command writes its opcode, then its operands. For SFX and FX the first operand is a
        // frame, which is moved by base[a].
        for (int c = 0; c < command_count; c++) {
            const ANIM_COMMAND& op = cmd.commands[c];
            com.s16(op.opcode);
            switch (op.opcode) {
            case ANIM_CMD_MOVE_ORG: com.s16(op.a); com.s16(op.b); com.s16(op.c); break;
            case ANIM_CMD_JMP_VEL: com.s16(op.a); com.s16(op.b); break;
            case ANIM_CMD_SFX:
            case ANIM_CMD_FX: com.s16(frame_number(sint64(op.a) + base[a])); com.s16(op.b); break;
            default: break;
            }
            command_index += command_word_count(op.opcode);
        }
        change_index += changes;

        if (bad_number) {
            std::snprintf(text, sizeof text, "Frame Number Past 32767 In Anim %d !", a);
            return fail_build(build, text);
        }
        // These indexes are stored as sint16, so they are checked after every animation.
        if (change_index > 32767 || range_index > 32767 || command_index > 32767) {
            return fail_build(build, "Too Many Changes, Ranges Or Commands For The WAD !");
        }
    }
    // The parts are appended only once every animation has passed its checks. A failure above
    // therefore adds nothing of this object's animations.
    if (!append(build, PART_ANI, ani) || !append(build, PART_CHA, cha) || !append(build, PART_RAN, ran) ||
        !append(build, PART_COM, com)) {
        return 0;
    }
    // The build's running indexes advance only after the parts are written.
    build->change_index = sint16(change_index);
    build->range_index = sint16(range_index);
    build->command_index = sint16(command_index);
    // This object's last OBS word, after the bone index and the frame offset written by
    // write_bones_and_frames.
    obs.s16(sint16(first));
    if (!append(build, PART_OBS, obs)) return 0;
    build->anim_index = sint16(first + anims);
    return 1;
}
