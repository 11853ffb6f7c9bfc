/*
 * Each whole-model face command asks a yes/no question first, then passes every face of the used,
 * shown slots through one lambda and compiles each changed slot again with build_object. Each
 * option toggle flips an editor global and reports it on the status line or a panel; some also
 * recompile or redraw. The face inspector works in editor state 17: each click picks a face and
 * shows its type, by name where one exists and by number otherwise.
 */
#include "mesh_tools/face_commands.h"

#include <cstdio>

#include "model/build_object.h"
#include "model/editor_settings.h"
#include "screen/face_picking.h"
#include "screen/info_panel.h"
#include "screen/object_list.h"
#include "model/object_model.h"
#include "screen/palette.h"
#include "screen/shell.h"
#include "screen/view3d.h"
#include "model/face_options.h"
#include "render3d/render3d.h"
#include "textures/texture_assign.h"
#include "winsys/winsys.h"

namespace {
// Only an answer of 1 from system_request counts as yes; any other answer cancels.
bool ask(const char* question) { return system_request(question, 0, 0, 15) == 1; }

// The transparency and env commands touch only three- and four-corner faces; lines and other
// corner counts stay as they are.
bool tri_or_quad(const EDIT_FACE& f) { return face_corners(f) == 3 || face_corners(f) == 4; }

// Bits 7 to 11 are cleared, then the level is ORed in from bit 6 up; e.g. flags 0x0F81 at level 3
// give 0x01 | 0xC0 = 0xC1.
uint32 with_env_level(uint32 flags, sint32 level) {
    return (flags & ~ENV_LEVEL_WRITE_MASK) | (uint32(level) << 6);
}

// Every face of the slots in use and shown (for "TMAP ALL" not of NULL
// kind), each slot compiled after its faces changed. A slot without faces
// is passed over, so an empty root does not stop the command.
template <class CHANGE>
void change_model_faces(bool skip_null_objects, CHANGE change) {
    // Bounded by both object_count and MAX_OBJECTS, so the table index stays in range whatever
    // object_count holds.
    for (sint32 slot = 0; slot < object_count && slot < MAX_OBJECTS; slot++) {
        EDIT_OBJECT& obj = object_table[slot];
        if (!obj.used || !obj.shown) continue;
        if (skip_null_objects && obj.kind == KIND_NULL) continue;
        if (obj.faces.empty()) continue;
        for (EDIT_FACE& f : obj.faces) change(f);
        // Compiled once per slot, after all of its faces have changed.
        build_object(slot, nullptr);
    }
}

template <class CHANGE>
int whole_model_command(const char* question, CHANGE change) {
    // Declining changes nothing; the command returns 0 either way.
    if (!ask(question)) return 0;
    change_model_faces(false, change);
    return 0;
}

void show_option_status() {
    def_pointer();
    print_statistics_panel();
}

void show_flag_page() {
    info_panel_mode = INFO_OBJECT;
    print_info_panel();
}

void inspect_picked_face() {
    // pick_face sets picked_flag, picked_object and picked_face. The flag is cleared here so the
    // same pick is not shown twice, and both indices are checked before any face is read.
    pick_face();
    if (!picked_flag) return;
    picked_flag = 0;
    if (picked_object < 0 || picked_object >= MAX_OBJECTS) return;
    const EDIT_OBJECT& obj = object_table[picked_object];
    if (picked_face < 0 || picked_face >= sint32(obj.faces.size())) return;
    char name[24], text[40];
    face_type_text(obj.faces[picked_face].type, name, sizeof name);
    std::snprintf(text, sizeof text, "FaceType %s", name);
    system_request(text, 0, 0, 7);
    // The slot is compiled again after the request is closed.
    build_object(picked_object, nullptr);
}

// The right button steps the env level by 4.
int env_level_step() { return (mouse_buttons & 0x02) ? 4 : 1; }

void step_shade(int step) {
    // The value is clamped to 0..SHADE_INTENSITY_MAX; e.g. 95 + 10 gives 100, not 105. Every slot
    // below object_count is then compiled, with no used or shown test.
    shade_intensity += step;
    if (shade_intensity > SHADE_INTENSITY_MAX) shade_intensity = SHADE_INTENSITY_MAX;
    if (shade_intensity < 0) shade_intensity = 0;
    char text[32];
    std::snprintf(text, sizeof text, "Shade Intensity %d", shade_intensity);
    show_status(text);
    for (sint32 slot = 0; slot < object_count && slot < MAX_OBJECTS; slot++) build_object(slot, nullptr);
}
}  // namespace

int flatlit_all_faces(void*) {
    return whole_model_command("Lit FlatShade All Faces ?", [](EDIT_FACE& f) {
        // Only 3- and 4-corner faces change. single_sided picks the one-sided or two-sided
        // flat-lit type, and the face takes left_colour; any other face keeps its colour as well.
        const int corners = face_corners(f);
        if (corners == 3)
            f.type = sint16(single_sided ? FT_FLATLIT3 : FT_DS_FLATLIT3);
        else if (corners == 4)
            f.type = sint16(single_sided ? FT_FLATLIT4 : FT_DS_FLATLIT4);
        else
            return;
        f.colour = left_colour;
    });
}

// One map for the whole command: the search purges unnamed maps, so it runs
// once, before any face changes. The saved type and word stay.
int tmap_all_faces(void*) {
    if (!ask("TextureMap All Faces ?")) return 0;
    // A returned index of 0 means no map is available; the reason goes to the status line and no
    // face changes.
    const int index = find_or_add_texture();
    if (index == 0) {
        show_status(no_map_reason());
        return 0;
    }
    change_model_faces(true, [index](EDIT_FACE& f) {
        const int corners = face_corners(f);
        // Two-corner faces become lines in left_colour. Triangles and quads take the texture click
        // type and word, and their flags are rebuilt from the corner count (low bits) and
        // trans_option (bit 4), so every other flag bit, env mapping included, is dropped.
        if (corners == 2) {
            f.type = sint16(FT_LINE);
            f.colour = left_colour;
        } else if (corners == 3 || corners == 4) {
            f.type = texture_click_type(corners);
            f.colour = texture_click_word(corners, index);
            f.flags = uint32(corners) | (uint32(trans_option) << 4);
        }
    });
    return 0;
}

int trans_all_faces(void*) {
    return whole_model_command("Transparency All Faces ?", [](EDIT_FACE& f) {
        if (tri_or_quad(f)) f.flags |= FACE_TRANSPARENT;
    });
}

int untrans_all_faces(void*) {
    return whole_model_command("Remove Transparency From All Faces ?", [](EDIT_FACE& f) {
        if (tri_or_quad(f)) f.flags &= ~uint32(FACE_TRANSPARENT);
    });
}

int env_all_faces(void*) {
    return whole_model_command("Envmap All Faces ?", [](EDIT_FACE& f) {
        if (tri_or_quad(f)) f.flags = with_env_level(f.flags | FACE_ENV_MAPPED, env_level);
    });
}

int unenv_all_faces(void*) {
    return whole_model_command("Remove Envmap From All Faces ?", [](EDIT_FACE& f) {
        // The env-mapped bit and the level bits are cleared together, leaving no stale level
        // behind.
        if (tri_or_quad(f)) f.flags &= ~uint32(FACE_ENV_MAPPED | ENV_LEVEL_WRITE_MASK);
    });
}

int apply_env_level(void*) {
    return whole_model_command("Apply Envmap value to all envmapped Faces ?", [](EDIT_FACE& f) {
        // Only faces that are already env-mapped take the new level; the others are not switched
        // on.
        if (tri_or_quad(f) && (f.flags & FACE_ENV_MAPPED)) f.flags = with_env_level(f.flags, env_level);
    });
}

void average_env_levels() {
    for (sint32 slot = 0; slot < object_count && slot < MAX_OBJECTS; slot++) {
        EDIT_OBJECT& obj = object_table[slot];
        if (!obj.used || !obj.shown || obj.faces.empty()) continue;
        // The sum covers every env-mapped face, whatever its corner count, but the result is
        // written back only to triangles and quads. Integer division truncates, so levels 3, 4 and
        // 4 give 11 / 3 = 3. An object with no env-mapped face is neither changed nor compiled.
        sint64 sum = 0, count = 0;
        for (const EDIT_FACE& f : obj.faces) {
            if (!(f.flags & FACE_ENV_MAPPED)) continue;
            sum += face_env_level(f.flags);
            count++;
        }
        if (count == 0) continue;
        const sint32 average = sint32(sum / count);
        for (EDIT_FACE& f : obj.faces)
            if (tri_or_quad(f) && (f.flags & FACE_ENV_MAPPED)) f.flags = with_env_level(f.flags, average);
        build_object(slot, nullptr);
    }
}

int toggle_trans_paint(void*) {
    trans_option ^= 1;
    show_option_status();
    return 0;
}

int toggle_env_paint(void*) {
    // Switching env paint puts the texture page into selection mode and compiles every used, shown
    // slot before the list and the panel are redrawn.
    env_mode ^= 1;
    texture_select_mode_on();
    rebuild_all_objects();
    print_objects();
    show_option_status();
    return 0;
}

int env_level_up(void*) {
    // With the right button held the step is 4, otherwise 1; e.g. 29 + 4 is clamped to 31.
    env_level += env_level_step();
    if (env_level > ENV_LEVEL_MAX) env_level = ENV_LEVEL_MAX;
    print_objects();
    show_option_status();
    return 0;
}

int env_level_down(void*) {
    // The level is clamped at 0; e.g. 2 - 4 gives 0.
    env_level -= env_level_step();
    if (env_level < 0) env_level = 0;
    print_objects();
    show_option_status();
    return 0;
}

int shade_up(void*) {
    step_shade(+SHADE_STEP);
    return 0;
}

int shade_down(void*) {
    step_shade(-SHADE_STEP);
    return 0;
}

void gen_depth_cue() {
    // Shade tables are built from game_palette with all three leading arguments 0, then the object
    // list is redrawn.
    build_shade_tables(0, 0, 0, game_palette);
    print_objects();
}

int gen_depth_cue(void*) {
    gen_depth_cue();
    return 0;
}

int toggle_double_sided(void*) {
    single_sided ^= 1;
    show_status(single_sided ? "Single Sided Polygons..." : "Double Sided Polygons...");
    wait_release();
    return 0;
}

int toggle_windowed_textures(void*) {
    windowed_textures ^= 1;
    show_status(windowed_textures ? "Textures Are Windowed..." : "Textures Are Solid Blocks...");
    wait_release();
    return 0;
}

int toggle_subdivide(void*) {
    // show_flag_page switches the info panel to the object page and prints it, so the new flag is
    // shown there.
    subdivide ^= 1;
    show_status(subdivide ? "SubDividing Now ON" : "Subdividing Now OFF (Default)");
    show_flag_page();
    return 0;
}

int toggle_static_collision(void*) {
    collision_off ^= 1;
    show_status(collision_off ? "Collision Disabled" : "Collsion Enabled (Default)");
    show_flag_page();
    return 0;
}

int face_info_mode(void*) {
    // Later clicks in this state go to show_face_type (left button) or show_face_type_r (right
    // button).
    editor_state = FACE_INFO_STATE;
    def_pointer();
    show_status("Click face for info");
    return 0;
}

void show_face_type() {
    // The click is handed to the view first, so pick_face has a pick to report.
    view_left_click();
    inspect_picked_face();
}

void show_face_type_r() {
    view_right_click();
    inspect_picked_face();
}

void face_type_text(sint32 type, char* out, int size) {
    // Types 0 to FACE_TYPE_NAMED - 1 print their name; any other value, negatives included, prints
    // as a number (e.g. -1 gives "-1"). snprintf cuts the text to size.
    if (type >= 0 && type < FACE_TYPE_NAMED)
        std::snprintf(out, size_t(size), "%s", face_type_names[type]);
    else
        std::snprintf(out, size_t(size), "%d", type);
}
