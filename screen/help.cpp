// The help screen in the 3D view and the about box.
#include "screen/shell.h"
#include "winsys/winsys.h"

namespace {
struct HELP_LINE {
    int y;             // from the top of the view
    const char* text;  // printed as a format: no percent signs
};

const HELP_LINE help_lines[] = {
    {60, "Q = Move towards Object"},
    {70, "Z = Move away from Object"},
    {80, "X = Roll Camera Left"},
    {90, "C = Roll Camera Right"},
    {100, "Arrow Keys = Rotate Object"},
    {110, "Delete,Home,End,PgDn = Move Object"},
    {130, "Alt.C = Flip Editor Colors ON/OFF"},
    {140, "Alt.V = View Object In Lo-Res"},
    {150, "< = Decrease Anim Frame"},
    {160, "> = Increase Anim Frame"},
    {170, "L = Play Animation"},
    {180, "P = Pick Color "},
    {190, "O = Pick 3D Window Color with RMB"},
    {200, "F12 = Output Object Screen as PCX"},
    {210, "SPACE = Reprints Object"},
};

const char about_text[] =
    "3D Object and Animation Editor\n"
    "\n"
    "Models, animations and the game's WAD,\n"
    "built by the art pipeline team.";
static_assert(sizeof about_text <= 204, "the about box holds at most 204 bytes");
}  // namespace

void show_help() {
    if (display_mode != DISPLAY_HIRES) return;
    uint8 kept = view_colour;
    view_colour = 3;
    clear_view();
    text_pen = 1;
    int x = view_x + 10;
    print_fmt(x, view_y + 40, "    Version: %s %s", __DATE__, __TIME__);
    for (const HELP_LINE& line : help_lines) print_fmt(x, view_y + line.y, "%s", line.text);
    draw_view_frame();
    view_colour = kept;
}

void show_about() {
    show_help();
    system_request(about_text, 0, 0, 7);
}

int show_about(void*) {
    show_about();
    return 0;
}
