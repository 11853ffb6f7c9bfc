// Deleting animations, with the repair of every end jump and link row that
// names them, and the search for an animation nobody jumps to.
#include <cstdio>
#include <cstring>
#include <utility>

#include "model/anim_ranges.h"
#include "model/anim_commands.h"
#include "screen/anim_list.h"
#include "model/anim_pose.h"
#include "model/object_model.h"
#include "screen/shell.h"
#include "winsys/winsys.h"

namespace {
enum { NAME_MESSAGE_SIZE = ANIM_NAME_SIZE + 32 };

void report(const char* format, sint32 anim) {
    char text[NAME_MESSAGE_SIZE];
    std::snprintf(text, sizeof text, format, anim_table[anim].name);
    show_message(text);
}

sint32 listed_anims() { return anim_count < MAX_ANIMS ? anim_count : MAX_ANIMS; }

// Walks every reference to animation p: the end jumps of the other
// animations and the link rows of all, p's own included. Each is reported;
// with repair it is cleared, and references past p are lowered by one.
// Empty rows name nothing. Returns the number of references to p.
int walk_references(sint32 p, bool repair) {
    int found = 0;
    const sint32 n = listed_anims();
    for (sint32 i = 0; i < n; i++) {
        ANIM_COMMANDS& c = anim_commands[i];
        if (c.end_anim == p && i != p) {
            report("%s Jumps here", i);
            found++;
            if (repair) c = ANIM_COMMANDS{};
        } else if (repair && c.end_anim > p) {
            c.end_anim--;
        }
        for (ANIM_RANGE& row : anim_ranges[i].rows) {
            if (range_empty(row)) continue;
            const sint32 target = range_target(row);
            if (target == p) {
                report("Range on %s Jumps here", i);
                found++;
                if (repair) row = ANIM_RANGE{};
            } else if (repair && target > p) {
                set_range_target(row, target - 1);
            }
        }
    }
    return found;
}

// Removes the current animation, keeping the used slots packed. With checks,
// references are reported first and the artist may keep it.
void remove_current_anim(bool checks) {
    const sint32 p = current_anim, n = listed_anims();
    if (checks && walk_references(p, false) > 0 && system_request("Continue Delete?", 0, 0, 15) != 1) return;
    walk_references(p, true);
    for (sint32 i = p; i + 1 < n; i++) {
        anim_commands[i] = anim_commands[i + 1];
        anim_ranges[i] = anim_ranges[i + 1];
    }
    anim_commands[n - 1] = ANIM_COMMANDS{};
    anim_ranges[n - 1] = ANIM_RANGES{};

    free_anim_frames(anim_table[p]);
    for (sint32 i = p; i + 1 < n; i++) {
        EDIT_ANIM& to = anim_table[i];
        EDIT_ANIM& from = anim_table[i + 1];
        to.used = from.used;
        to.interp_step = from.interp_step;
        to.frame_count = from.frame_count;
        std::memcpy(to.name, from.name, sizeof to.name);
        to.frames = std::move(from.frames);
    }
    // The vacated slot keeps its name and step.
    EDIT_ANIM& last = anim_table[n - 1];
    last.used = 0;
    free_anim_frames(last);
    anim_count = n - 1;
    current_anim = 0;
    current_frame = 0;
    reset_anim_list();
    apply_anim_frame();
}

bool referenced_by_others(sint32 a) {
    const sint32 n = listed_anims();
    for (sint32 j = 0; j < n; j++) {
        if (j == a) continue;
        if (anim_commands[j].end_anim == a) return true;
        for (const ANIM_RANGE& row : anim_ranges[j].rows)
            if (!range_empty(row) && range_target(row) == a) return true;
    }
    return false;
}
}  // namespace

void delete_anim() {
    if (anim_count <= 0 || !current_anim_valid()) {
        show_status("No Animations To Delete");
        return;
    }
    if (system_request("Delete Current Animation ?", 0, 0, 15) != 1) return;
    remove_current_anim(true);
}

void delete_all_anims() {
    if (system_request("Delete ALL Animations ?", 0, 0, 15) != 1) return;
    current_anim = 0;
    while (anim_count > 0) remove_current_anim(false);
}

void find_unused_anim() {
    const sint64 from = current_anim < 0 ? 0 : sint64(current_anim) + 1;
    for (sint64 a = from; a < listed_anims(); a++) {
        if (referenced_by_others(sint32(a))) continue;
        current_anim = sint32(a);
        reset_anim_list();
        return;
    }
}

int delete_anim(void*) { delete_anim(); return 0; }
int delete_all_anims(void*) { delete_all_anims(); return 0; }
int find_unused_anim(void*) { find_unused_anim(); return 0; }
