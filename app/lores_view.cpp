// The lo-res view: the model over the whole screen with one small menu.
#include "screen/layout_rows.h"
#include "screen/screen_layout.h"
#include "app/app.h"
#include "winsys/winsys.h"

void print_objects();

void view_lo_res() {
    SCREEN* screen = reopen_screen();
    lores_done = 0;
    setup_loresstuff(screen);
    refresh_screen(screen);
    show_pointer();
    print_objects();
    // Held buttons do nothing here and there is no idle work. A key may start
    // the animation editor, which leaves the hi-res screen behind it: that
    // ends this loop too.
    while (!lores_done && display_mode == DISPLAY_LORES) {
        EVENT* event = wait_event();
        const uint32 found = event->event_class;
        const uint8 scan = event->scan_code;
        const int qualifiers = event->qualifiers;
        if ((found & (EVENT_MENU | EVENT_GADGET | EVENT_TEXT_END)) && event->handler) event->handler(event);
        if (found & EVENT_KEY) dispatch_key(key_table, qualifiers, scan);
    }
    // What was left, or what a load in this view made of it.
    const MAIN_SCREEN_MODE kept = main_screen_mode();
    screen = reopen_screen();
    setup_hiresstuff(screen);
    resume_main_screen(kept);
    refresh_screen(screen);
    show_pointer();
    print_objects();
}

int view_lo_res(void*) {
    view_lo_res();
    return 0;
}

void end_view_lo_res() { lores_done = 1; }

int end_view_lo_res(void*) {
    end_view_lo_res();
    return 0;
}
