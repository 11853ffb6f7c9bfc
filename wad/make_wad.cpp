// make_wad: the script editor and the WAD build it leads to, from the menu
// or from the command line.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "screen/object_list.h"
#include "model/editor_settings.h"
#include "model/object_model.h"
#include "screen/shell.h"
#include "screen/status_line.h"
#include "screen/view3d.h"
#include "files/project_set.h"
#include "files/section_paths.h"
#include "mesh_tools/face_commands.h"
#include "textures/texture_page.h"
#include "wad/sprite_wad.h"
#include "wad/wad_build.h"
#include "wad/wad_script.h"
#include "winsys/files.h"
#include "winsys/requesters.h"

namespace {

// The list requester's buttons read "Edit Name" and "Make Wad" while the
// script is edited; set back on every way out, a thrown one included.
struct EDIT_LABELS {
    EDIT_LABELS() { set_list_button_labels("Edit Name", "Make Wad"); }
    ~EDIT_LABELS() { restore(); }
    void restore() { set_list_button_labels(nullptr, nullptr); }
};

// Every setting a build changes for its own work is put back when it ends,
// however it ends: project mode on and the view's redraws off for its
// length (both restored before the assembly), and what the game's compiles
// set (WAD mode, env mapping on, WIRE and WIRE ONLY off).
struct BUILD_MODES {
    sint32 project = project_mode, redraw = redraw_switch;
    BUILD_SETTINGS compile = build_settings;
    bool on = false, restored = false;
    void start() {
        redraw_switch = 0;
        project_mode = 1;
        on = true;
    }
    void end() {
        if (!on) return;
        project_mode = project;
        redraw_switch = redraw;
        on = false;
    }
    void restore() {
        if (restored) return;
        end();
        build_settings.env_mode = compile.env_mode;
        build_settings.wire_flag = compile.wire_flag;
        build_settings.wire_only_flag = compile.wire_only_flag;
        build_settings.wad_mode = compile.wad_mode;
        restored = true;
    }
    ~BUILD_MODES() { restore(); }
};

// The staged outputs are the running build's for as long as it runs.
struct OUTPUTS_IN_USE {
    explicit OUTPUTS_IN_USE(WAD_OUTPUTS& outputs) { wad_state.outputs = &outputs; }
    ~OUTPUTS_IN_USE() { wad_state.outputs = nullptr; }
};

struct BUILD_FOLDER {
    ~BUILD_FOLDER() { close_build_folder(); }
};

void fill_slot_list(const WAD_SCRIPT_STATE& ws) {
    clear_list();
    for (int k = 0; k < ws.slot_count; k++) add_list_item(ws.slots[k], k);
}

// Edit Name on one slot: back to the list in every case.
void edit_slot(WAD_SCRIPT_STATE& ws, int k) {
    char* entry = ws.slots[k];
    if (slot_is_sprite(entry) && system_request("Overwrite Sprite with Mesh?", 0, 0, 15) != 1) return;
    char chosen[PATH_CAPACITY];
    make_file_name(chosen, "", "PRK", sizeof chosen);
    if (!file_request("Select Object Project", chosen)) {
        undefine_slot(entry);
        return;
    }
    const char* colon = std::strchr(entry, ':');
    const size_t name = colon ? size_t(colon - entry) : std::strlen(entry);
    if (name + 1 + std::strlen(chosen) >= SLOT_TEXT_SIZE) {
        std::string text = "Name too long: " + std::string(chosen);
        show_message(text.c_str());
        return;
    }
    std::snprintf(entry + name, SLOT_TEXT_SIZE - name, ":%s", chosen);
    ws.changed = 1;
}

// A script that was there but gives no slot anything (empty, lower-case
// names, the wrong file) would replace a good WAD with an empty one: the
// build is refused, and nothing of the old WAD, SWD and preview changes.
bool refuse_empty_script(const WAD_SCRIPT_STATE& ws) {
    if (!ws.script_found || defined_slot_count(ws.slots, ws.slot_count) > 0) return false;
    std::string text = "ERROR: WAD script " + printable_text(ws.script_path) + " defines no slot of objects.h";
    if (ws.notes.unmatched_count > 0) {
        char line[32];
        std::snprintf(line, sizeof line, "\nline %d names no slot: ", int(ws.notes.line[0]));
        text += line + printable_text(ws.notes.text[0]);
    }
    show_message(text.c_str());
    return true;
}

enum { EDIT_ENDS = 0, EDIT_BUILDS = 1 };

int edit_script(WAD_SCRIPT_STATE& ws) {
    EDIT_LABELS labels;
    for (;;) {
        fill_slot_list(ws);
        int picked = list_request("Edit WAD Script?", ws.slot_count);
        if (picked >= 0) {
            if (picked < ws.slot_count) edit_slot(ws, picked);
            continue;
        }
        labels.restore();
        if (picked == -1) {
            // Refused before the script is written: the file keeps its lines.
            if (refuse_empty_script(ws)) return EDIT_ENDS;
            // Make Wad writes the script even when nothing changed.
            return write_wad_script(ws.script_path, ws.slots, ws.slot_count) ? EDIT_BUILDS : EDIT_ENDS;
        }
        if (ws.changed && system_request("Save Changes To WAS Script?", 0, 0, 15) == 1)
            write_wad_script(ws.script_path, ws.slots, ws.slot_count);
        return EDIT_ENDS;
    }
}

bool take_script_path(WAD_SCRIPT_STATE& ws) {
    std::string problem;
    if (!batch_mode) {
        if (!map_fixed_path(DEFAULT_SCRIPT_PATH, ws.script_path, sizeof ws.script_path, problem))
            std::snprintf(ws.script_path, sizeof ws.script_path, "*.was");
        return true;
    }
    if (!path_buffer[0]) {
        show_message("ERROR: No WAD script named: give the script's path as the one argument");
        return false;
    }
    if (!map_fixed_path(path_buffer, ws.script_path, sizeof ws.script_path, problem)) {
        show_message(("ERROR: WAD script " + printable_text(problem.c_str())).c_str());
        return false;
    }
    return true;
}

}  // namespace

int build_wad_from_script() {
    WAD_SCRIPT_STATE& ws = wad_script;
    BUILD_MODES modes;
    wad_state.last_project[0] = 0;
    char path[PATH_CAPACITY];
    std::memcpy(path, ws.script_path, sizeof path);
    path[sizeof path - 1] = 0;
    // Builds of one WAD take turns, from before the log is begun to after
    // their files are in place.
    // The script's slots may have changed since it was read (Edit Name).
    if (!check_build_files(path, ws.slots, ws.slot_count)) return 0;
    WAD_TURN turn;
    if (!take_wad_turn(path, turn)) return 0;
    if (!open_build_folder()) return 0;
    BUILD_FOLDER folder;
    write_script_notes();  // the log is there now, created empty
    // The WAD, the SWD and the preview replace the old ones together once
    // all three are written: a build that fails leaves the three as they were.
    WAD_OUTPUTS outputs;
    if (!bind_wad_outputs(turn, outputs)) return 0;
    OUTPUTS_IN_USE in_use(outputs);
    if (!make_sprite_wad(path, ws.slots, ws.slot_count, &outputs.swd)) {
        show_message("ERROR: Whilst Making Sprite WAD");
        return 0;
    }
    WAD_BUILD* build = open_wad_parts(path);
    if (!build) {
        show_message("Error Creating WAD!!!");
        return 0;
    }
    modes.start();
    int to_go = 0;
    for (int k = 0; k < ws.slot_count; k++)
        if (slot_defined(ws.slots[k]) && !slot_is_sprite(ws.slots[k])) to_go++;
    bool failed = false;
    for (int k = 0; k < ws.slot_count && !failed; k++) {
        const char* entry = ws.slots[k];
        if (!slot_defined(entry) || slot_is_sprite(entry)) continue;
        const char* value = slot_value(entry);
        char status[SLOT_TEXT_SIZE + 32];
        std::snprintf(status, sizeof status, "%d Projects To Go! %s", to_go, printable_text(value).c_str());
        show_status(status);
        to_go--;
        wad_state.interp_present = false;
        if (k == 0) {
            char vsk[PATH_CAPACITY];
            // A script without an interpolation file overrides no steps;
            // one whose read fails must not build a WAD without them.
            bool unread = false;
            if (interpolation_path(path, vsk, sizeof vsk) && get_file_size(vsk) >= 0 &&
                read_interpolation_file(vsk, wad_state.interp, &unread))
                wad_state.interp_present = true;
            if (unread) {
                failed = true;
                break;
            }
        }
        char project[PATH_CAPACITY];
        std::string problem;
        if (!map_fixed_path(value, project, sizeof project, problem)) {
            show_message(problem.c_str());
            failed = true;
        } else {
            std::snprintf(build->slot_line, sizeof build->slot_line, "%s", entry);
            if (!export_project(project, build, k)) failed = true;
        }
    }
    wad_state.interp_present = false;
    if (failed) {
        remove_wad_parts(build);
        modes.end();
        show_message("Error Creating WAD!!!");
        return 0;
    }
    show_status("Writing WAD File...");
    modes.end();
    int written = assemble_wad(build);
    remove_wad_parts(build);
    if (written != 1 || !commit_wad_outputs(turn, outputs)) {
        show_message("Error Creating WAD!!!");
        return 0;
    }
    return 1;
}

namespace {
// The editor holds the last project the build read. The build read only
// what the WAD takes (no texture page; meshes compiled for the game), so
// that project is read again as LOAD PROJECT reads it and shown.
void show_exported_project() {
    char status[sizeof status_line.text];
    std::memcpy(status, status_line.text, sizeof status);
    if (wad_state.last_project[0]) {
        const sint32 saved_project_mode = project_mode;
        project_mode = 1;
        PROJECT_STAGE_PTR stage;
        if (stage_project(wad_state.last_project, LOAD_FULL, stage)) commit_project(*stage);
        project_mode = saved_project_mode;
    }
    rebuild_all_objects();
    show_object_list();
    draw_texture_page();
    gen_depth_cue();
    show_status(status);  // the build's last word, not the reading's
}
}  // namespace

int make_wad() {
    WAD_SCRIPT_STATE& ws = wad_script;
    ws.changed = 0;
    ws.script_found = 0;
    std::memset(&ws.notes, 0, sizeof ws.notes);
    if (!batch_mode && object_count != 0 &&
        system_request("Save Current Project Before Wadding?", 0, 0, 15) == 1)
        save_prk_set();
    if (!take_script_path(ws)) return 0;
    // objects.txt is written once the build's files are known to be apart.
    std::string objects_txt;
    ws.slot_count = read_objects_h(ws.slots, &objects_txt);
    if (!ws.slot_count) return 0;
    if (!batch_mode && !file_request("Load WAD Script", ws.script_path)) return 0;

    std::string problem;
    int r = read_wad_script(ws.script_path, ws.slots, ws.slot_count, problem, &ws.notes);
    if (r == SCRIPT_FAILED) {
        show_message(("ERROR: " + problem).c_str());
        return 0;
    }
    if (!check_build_files(ws.script_path, ws.slots, ws.slot_count)) return 0;
    write_objects_txt(objects_txt);
    ws.script_found = r == SCRIPT_READ;
    if (r == SCRIPT_MISSING) {
        // Unattended, the question is answered at once: say why it was asked.
        const std::string path = printable_text(ws.script_path);
        const std::string question =
            (batch_mode ? path + " not found: " : std::string()) + "Create new wad '" + path + "'?";
        if (system_request(question.c_str(), 0, 0, 15) != 1) return 0;
    }
    if (batch_mode && refuse_empty_script(ws)) return 0;
    if (!batch_mode && edit_script(ws) != EDIT_BUILDS) return 0;
    const int built = build_wad_from_script();
    if (!batch_mode) show_exported_project();
    if (!built) return 0;
    if (!batch_mode) show_message("Wad file created");
    return 1;
}

int check_batch_build(const char* script) {
    char mapped[PATH_CAPACITY];
    std::string problem;
    // Anything else that is wrong the build itself says, in its own order.
    if (!script || !*script || !map_fixed_path(script, mapped, sizeof mapped, problem)) return 1;
    std::unique_ptr<SLOT_ENTRY[]> slots(new SLOT_ENTRY[SLOT_CAPACITY]);
    const sint32 version = wad_state.object_version, normal = wad_state.normal_slot_count;
    std::string objects_txt;
    wad_state.text_read_fault.clear();
    const int count = read_objects_h(slots.get(), &objects_txt, true);
    wad_state.object_version = version;
    wad_state.normal_slot_count = normal;
    const bool failed = count <= 0 || read_wad_script(mapped, slots.get(), count, problem) == SCRIPT_FAILED;
    // A file the check could not read is said now: the build reading it
    // again later would build on without the check.
    if (failed && !wad_state.text_read_fault.empty()) {
        show_message(("ERROR: " + wad_state.text_read_fault).c_str());
        return 0;
    }
    if (failed) return 1;
    return check_build_files(mapped, slots.get(), count);
}

int make_wad(void*) {
    make_wad();
    return 0;
}
