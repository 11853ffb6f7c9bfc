// The real editor for a test that drives it with real input under a display
// (tests/tools/xinput_check.sh). After every pass of the main loop, and when
// the file selector opens and closes, it writes what the test reads back to
// the file named by its one argument: the view switches, the FOV, the view
// colour, the loaded objects, the status line and where the FOV up button is.
// The file is replaced whole (written beside it, then renamed), so a reader
// never sees half of it.
#include <cstdio>
#include <string>

#include "app/app.h"
#include "screen/screen.h"
#include "screen/screen_layout.h"
#include "screen/view3d.h"
#include "files/files.h"
#include "platform/platform.h"
#include "winsys/winsys.h"

namespace {
const char* report_path = nullptr;
std::string last_report;
std::string selector_title;  // empty while no selector is open

std::string state_report() {
    std::string r;
    char line[STATUS_TEXT_SIZE + 32];
    auto add = [&](const char* format, auto... values) {
        std::snprintf(line, sizeof line, format, values...);
        r += line;
        r += '\n';
    };
    add("selector=%s", selector_title.c_str());
    add("origin=%d", int(view3d.origin_on));
    add("pivot_points=%d", int(view3d.pivot_points_on));
    add("fov=%d", int(view3d.field_of_view));
    add("view_colour=%d", int(view_colour));
    add("editor_state=%d", int(editor_state));
    add("base_name=%s", base_name);
    add("objects=%d", int(object_count));
    for (int i = 0; i < MAX_OBJECTS; i++)
        if (object_table[i].used) add("object=%s", object_table[i].name);
    add("status=%s", status_line.text);
    const GADGET& up = main_layout().gadgets[G_FOV_UP];
    add("fov_up=%d %d %d %d", int(up.left), int(up.top), int(up.width), int(up.height));
    return r;
}

void write_report() {
    std::string r = state_report();
    if (r == last_report) return;
    const std::string fresh = std::string(report_path) + ".new";
    FILE* f = std::fopen(fresh.c_str(), "wb");
    if (!f) return;
    const bool whole = std::fwrite(r.data(), 1, r.size(), f) == r.size();
    if (std::fclose(f) == 0 && whole && std::rename(fresh.c_str(), report_path) == 0) last_report = r;
}

// The window system's selector, with the report written around it.
int reporting_selector(const char* title, char* path) {
    selector_title = title && *title ? title : "?";
    write_report();
    const int chosen = file_selector(title, path);
    selector_title.clear();
    write_report();
    return chosen;
}

int report_entry(int, char**) {
    try {
        install_hooks();
        if (!start_editor()) return 1;
        set_file_dialog_provider(reporting_selector);
        for (;;) {
            write_report();
            main_loop_pass();
        }
    } catch (const EditorExit& done) {
        return done.status;
    }
}
}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s REPORT_FILE\n", argv[0]);
        return 2;
    }
    report_path = argv[1];
    char* args[] = {argv[0], nullptr};
    platform_main(1, args, report_entry);
}
