// "TEXT SETTINGS": the tile size of the next texture load.
#include <cstdio>
#include <cstring>

#include "screen/screen.h"
#include "textures/texture_page.h"
#include "winsys/winsys.h"

namespace {

enum { SIZE_TEXT = 16 };

// Edited in place by the requester's text fields, and read back only on Okay.
char width_text[SIZE_TEXT];
char height_text[SIZE_TEXT];

GADGET_TEXT height_label = {nullptr, 10, 44, "Block Height", 1};
GADGET_TEXT width_label = {&height_label, 10, 24, "Block Width", 1};
GADGET_TEXT title = {&width_label, 26, 4, "Texture Block Settings", 1};
GADGET_TEXT okay_label = {nullptr, 6, 2, "Okay", 2};
GADGET_TEXT cancel_label = {nullptr, 4, 2, "Cancel", 2};

GADGET field(GADGET* next, int top, char* text) {
    GADGET g{};
    g.next = next;
    g.flags = GADGET_TEXTFIELD | GADGET_BORDER;
    g.left = 100, g.top = sint16(top), g.width = 60, g.height = SIZE_TEXT - 1;
    g.text = text;
    g.text_pen = 1, g.fill_pen = 2;
    return g;
}

GADGET button(GADGET* next, int left, GADGET_TEXT* label, HANDLER handler) {
    GADGET g;
    make_button(&g, GADGET_BUTTON | GADGET_BORDER | GADGET_FILL, left, 80, 34, 12, label, handler);
    g.next = next;
    g.border_pen = 2, g.fill_pen = 1;
    return g;
}

// Each gadget is defined after the one it points to, so the chain runs okay, cancel, width field,
// height field.
GADGET height_field = field(nullptr, 42, height_text);
GADGET width_field = field(&height_field, 22, width_text);
GADGET cancel_button = button(&width_field, 140, &cancel_label, cancel_request);
GADGET okay_button = button(&cancel_button, 6, &okay_label, okay_request);

REQUESTER tile_requester = centred_requester(180, 100, &title, &okay_button, 2);

// A field's value with the two low bits cleared; what no tile can be is 64.
sint32 tile_size_of(const char* text) {
    // Clearing the two low bits rounds down to a multiple of 4: 37 becomes 36, kept only if it
    // lies between TILE_SIZE_MIN and TILE_SIZE_MAX, else TILE_SIZE_UNSET.
    const sint32 size = parse_number_field(text, SIZE_TEXT) & ~3;
    return size >= TILE_SIZE_MIN && size <= TILE_SIZE_MAX ? size : TILE_SIZE_UNSET;
}

}  // namespace

void ask_tile_size() {
    tile_width = used_tile_size(tile_width);
    tile_height = used_tile_size(tile_height);
    std::snprintf(width_text, sizeof width_text, "%d", tile_width);
    std::snprintf(height_text, sizeof height_text, "%d", tile_height);
    // The cursor after the value, to edit it from its end.
    width_field.cursor = sint16(std::strlen(width_text));
    height_field.cursor = sint16(std::strlen(height_text));
    width_field.scroll = height_field.scroll = 0;
    // If the requester cannot open, the sizes keep the values just passed through used_tile_size.
    REQUESTER* req = open_requester(&tile_requester);
    if (!req) return;
    // Steps the requester until something sets request_code to a value other than REQUEST_RUNNING.
    do {
        requester_step(req);
    } while (request_code == REQUEST_RUNNING);
    close_requester(req);
    // Anything but Okay keeps the current sizes; Okay replaces both, even with TILE_SIZE_UNSET for
    // a field out of range.
    if (request_code != REQUEST_OKAY) return;
    tile_width = tile_size_of(width_text);
    tile_height = tile_size_of(height_text);
}

// Handler form of the same dialog; it always returns 0.
int ask_tile_size(void*) {
    ask_tile_size();
    return 0;
}
