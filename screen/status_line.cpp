// The status line, boxed texts and the message box.
#include "screen/status_line.h"

#include <cstdio>
#include <cstring>

#include "screen/shell.h"
#include "winsys/winsys.h"

STATUS_LINE status_line;

void reset_status_line() { status_line = STATUS_LINE{}; }

void show_status(const char* text) {
    if (!text) text = "";
    // The last text is kept in every mode, for the lo-res view and for tests.
    std::snprintf(status_line.text, sizeof status_line.text, "%s", text);
    status_line.shown++;
    if (display_mode != DISPLAY_HIRES || !current_screen) return;
    int width = current_screen->width, height = current_screen->height;
    hide_pointer();
    // Ten rows starting 12 above the bottom, filled in colour 2; the text goes in pen 4 and the
    // pen is put back to 1 afterwards.
    fill_rect(0, height - 12, width - 1, 10, 2);
    text_pen = 4;
    print_fmt(2, height - 11, "%s", text);
    refresh_rect(0, height - 12, width - 1, 10);
    show_pointer();
    text_pen = 1;
}

void show_load_failed(const char* path) {
    const char* name = path ? path : "";
    // Only '/' counts as a folder separator: "models/car.obj" shows as "Load Failed: car.obj",
    // while a path with backslashes is shown whole.
    if (const char* slash = std::strrchr(name, '/')) name = slash + 1;
    char text[STATUS_TEXT_SIZE];
    std::snprintf(text, sizeof text, "Load Failed: %s", name);
    show_status(text);
}

void show_text_box(int x, int y, int width, int height, const char* text) {
    if (display_mode != DISPLAY_HIRES) return;
    fill_rect(x - 1, y - 1, width + 2, height + 2, 2);
    text_pen = 1;
    print_fmt(x, y, "%s", text ? text : "");
    refresh_rect(x - 1, y - 1, width + 2, height + 2);
}

void show_message(const char* text) {
    system_request(text, 0, 0, 7);
}
