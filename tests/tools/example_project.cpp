// Makes the example project the way an artist would, through the editor's
// own commands on the headless backend, in the current folder: MESH *.PDM
// walker.pdm, ANIM *.PDA walker_walk.pda, LOAD TEXTURES walker_skin.tga, the
// triangles joined into quads, one map of the sheet textured onto each part
// with TMAP ALL, the collide box set round the figure, then SAVE PROJECT
// walker.prk. scripts/make_examples.sh runs it.
#include <unistd.h>

#include <cstdio>
#include <initializer_list>
#include <string>

#include "support/fresh_app.h"

namespace {
std::string folder;

bool failed(const char* step) {
    std::fprintf(stderr, "example_project: %s failed (status \"%s\")\n", step, status_line.text);
    for (const std::string& box : box_log()) std::fprintf(stderr, "  box: %s\n", box.c_str());
    return false;
}

void answer(const char* name) { headless_dialog_answer((folder + "/" + name).c_str()); }

// The parts named, and only they, shown; then the map at column x of the
// sheet's top row textured onto all of their faces.
bool texture_parts(std::initializer_list<const char*> parts, sint32 x) {
    all_objects_off(nullptr);
    for (const char* part : parts)
        for (sint32 slot = 0; slot < object_count; slot++)
            if (std::string(object_table[slot].name) == part) object_table[slot].shown = 1;
    left_corner = TEXTURE_CORNER{x, 0};
    right_corner = TEXTURE_CORNER{x + 64, 64};
    box_script_answer(1);
    tmap_all_faces(nullptr);
    return !box_log().empty() && box_log().back() == "TextureMap All Faces ?";
}

bool make_project() {
    answer("walker.pdm");
    load_pdm();
    if (object_count != 7) return failed("MESH *.PDM walker.pdm");
    answer("walker_walk.pda");
    load_pda();
    if (anim_count != 1) return failed("ANIM *.PDA walker_walk.pda");
    answer("walker_skin.tga");
    if (load_textures(TEXTURE_LOAD_MENU) != 1) return failed("LOAD TEXTURES walker_skin.tga");
    box_script_answer(1);
    quad_tolerance_entries[0].handler(nullptr);
    sint32 faces = 0;
    for (sint32 slot = 0; slot < object_count; slot++) faces += object_table[slot].face_count;
    if (faces != 42) return failed("Quadify 0.1 DEGREE");
    if (!texture_parts({"Hips", "Chest"}, 0) || !texture_parts({"Head"}, 64) ||
        !texture_parts({"ArmL", "ArmR"}, 128) || !texture_parts({"LegL", "LegR"}, 192))
        return failed("TMAP ALL");
    all_objects_on(nullptr);
    // BOUNDS "DEFAULT": the collide box round the figure, for its use as a static.
    box_script_answer(1);
    reset_collide_bounds(nullptr);
    if (collide_bounds[1] <= collide_bounds[0]) return failed("BOUNDS DEFAULT");
    answer("walker.prk");
    if (save_prk_set() != 1) return failed("SAVE PROJECT walker.prk");
    return true;
}
}  // namespace

int main() {
    char here[4096];
    if (!getcwd(here, sizeof here)) return 1;
    folder = here;
    app_fresh_state();
    if (!start_editor()) return 1;
    headless_set_unattended(true);
    const bool made = make_project();
    close_scrn(current_screen);
    std::printf("%s\n", made ? "walker.prk saved" : "walker.prk not saved");
    return made ? 0 : 1;
}
