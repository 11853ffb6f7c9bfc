// The editor thread: start-up in its logged order, the main loop, idle work
// and the quit path.
#include "app/app.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "anim_editor/anim_editor.h"
#include "screen/screen.h"
#include "files/files.h"
#include "textures/textures.h"
#include "wad/wad.h"
#include "winsys/winsys.h"

void reset_shell() {
    reset_editor_settings();
    reset_editor_shell();
    reset_palette_state();
    reset_status_line();
    reset_view3d();
    reset_info_panel();
    reset_object_list();
    reset_anim_playback();
    reset_main_layout();
}

// --- Idle work ----------------------------------------------------------------

void init_time_features() {
    uint64_t now = elapsed_ms();
    autosave_stamp = now;
    clock_stamp = now;
}

namespace {
std::time_t wall_time() {
    return editor_shell.wall_clock ? editor_shell.wall_clock() : std::time(nullptr);
}

void draw_clock_box() {
    char text[ASCTIME_SIZE];
    format_asctime(text, wall_time());
    hide_pointer();
    fill_rect(360, 0, 200, 10, 0);
    text_pen = 1;
    print_fmt(360, 1, "%s", text);
    refresh_rect(360, 0, 200, 10);
    show_pointer();
}
}  // namespace

void do_idle() {
    uint64_t now = elapsed_ms();
    if ((now - autosave_stamp) / 1000 >= AUTOSAVE_SECONDS) {
        auto_save();
        autosave_stamp = now;
    }
    if ((now - clock_stamp) / 1000 >= 1) {
        if (display_mode == DISPLAY_HIRES) draw_clock_box();
        clock_stamp = now;
    }
    if (!anim_editor_active) idle_texture_selection();
}

uint64_t next_idle_deadline() {
    return std::min(clock_stamp + 1000, autosave_stamp + uint64_t(AUTOSAVE_SECONDS) * 1000);
}

// --- Main loop ------------------------------------------------------------------

bool main_loop_pass() {
    do_idle();
    EVENT* event = get_event();
    if (!event || event->event_class == 0) {
        idle_pause(next_idle_deadline());
        return false;
    }
    // A handler may run a nested loop (lo-res view, requesters) that refills
    // the one event record: the rest of this pass works on what it found.
    const uint32 found = event->event_class;
    const uint8 scan = event->scan_code;
    const int qualifiers = event->qualifiers;
    if ((found & (EVENT_MENU | EVENT_GADGET | EVENT_TEXT_END)) && event->handler)
        event->handler(event);
    if (found & EVENT_KEY) dispatch_key(key_table, qualifiers, scan);
    // The row is taken once, before the calls; a state outside the table has none.
    const STATE_HANDLERS* row = state_row(editor_state);
    if (row) {
        KEY_HANDLER left = row->left, right = row->right;
        if ((found & EVENT_LEFT) && left) left();
        if ((found & EVENT_RIGHT) && right) right();
    }
    return true;
}

// --- Start-up ---------------------------------------------------------------------

namespace {
void log_date_line() {
    char text[ASCTIME_SIZE];
    format_asctime(text, wall_time());
    write_log(text);
}

// Copies the WAD script argument into the path buffer: false when it does not fit.
bool take_batch_argument(const char* argument) {
    size_t length = std::strlen(argument);
    if (length >= PATH_CAPACITY) return false;
    std::memcpy(path_buffer, argument, length + 1);
    return true;
}

}  // namespace

void run_batch(const char* argument) {
    batch_mode = 1;
    if (!take_batch_argument(argument)) {
        char text[96];
        std::snprintf(text, sizeof text, "WAD script path too long (at most %d characters)",
                      PATH_CAPACITY - 1);
        show_message(text);
        quit_with_status(1);
    }
    int built = make_wad();
    quit_with_status(built ? 0 : 1);
}

bool start_editor() {
    std::remove("kinetor.log");
    log_date_line();
    write_log("letsgo");
    write_log("init_time_features");
    init_time_features();
    display_mode = DISPLAY_HIRES;
    write_log("init_system");
    init_system();
    write_log("init_palette");
    init_palette();
    write_log("init_object_info");
    init_object_info();
    write_log("init_animation_info");
    init_animation_info();
    register_file_selector();
    SCREEN* screen = open_screen(EDITOR_SCREEN_MODE, " ");
    if (!screen) return false;
    bevel_pen = 2;
    write_log("def_pointer");
    def_pointer();
    if (display_mode == DISPLAY_HIRES) {
        write_log("setup_hiresstuff");
        setup_hiresstuff(screen);
    } else {
        write_log("setup_loresstuff");
        setup_loresstuff(screen);
    }
    write_log("ReadSoundH");
    ReadSoundH();
    write_log("ReadEffectH");
    ReadEffectH();
    show_help();
    return true;
}

int letsgo(int argc, char** argv) {
    try {
        install_hooks();
        // A batch build whose files overlap is refused before anything is
        // written, kinetor.log included.
        if (argc == 2 && !check_batch_build(argv[1])) return 1;
        // Saves of an earlier run that was killed may have left temporaries.
        remove_stale_temporaries_at_start();
        // Without a screen the editor thread ends at once.
        if (!start_editor()) return 1;
        if (argc == 2) run_batch(argv[1]);
        for (;;) main_loop_pass();
    } catch (const EditorExit& done) {
        return done.status;
    }
}

// --- Quit -----------------------------------------------------------------------------

void quit_program() {
    if (!batch_mode) {
        // A box that cannot open (-1) counts as yes.
        if (system_request("Do You Really Want To Quit?", 0, 0, 15) == 0) return;
    }
    quit_with_status(0);
}

int quit_program(void*) {
    quit_program();
    return 0;
}

void quit_with_status(int status) {
    write_log("close_scrn");
    close_scrn(current_screen);
    write_log("Freeing up mem!");
    free_texture_buffers();
    for (EDIT_OBJECT& obj : object_table) free_object_arrays(obj);
    for (EDIT_ANIM& anim : anim_table) free_anim_frames(anim);
    write_log("my_exit");
    my_exit(status);
}
