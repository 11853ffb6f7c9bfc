// SET TYPE: renaming one of the 128 state names in the "Set Animation Type"
// requester.
#include <cstring>

#include "anim_editor/anim_info.h"
#include "screen/screen.h"
#include "winsys/winsys.h"

namespace {

// The edit buffer lives here so name_field can point at it when the field is built.
struct STATE_RENAME {
    char edit_buffer[STATE_NAME_SIZE];
};
STATE_RENAME state_rename;

// Labels chain through their first member: title is followed by name_label.
GADGET_TEXT name_label = {nullptr, 4, 22, "New Name", 1};
GADGET_TEXT title = {&name_label, 48, 2, "Set Animation Type", 1};
GADGET_TEXT okay_label = {nullptr, 6, 2, "Okay", 2};
GADGET_TEXT cancel_label = {nullptr, 4, 2, "Cancel", 2};

GADGET button(GADGET* next, int left, int top, int size_x, int size_y, GADGET_TEXT* label, HANDLER handler,
              uint16 flags) {
    GADGET g;
    make_button(&g, flags, left, top, size_x, size_y, label, handler);
    g.next = next;
    g.border_pen = 2, g.fill_pen = 1;
    return g;
}

// Within one file, statics are set up in order of definition. state_rename exists before this
// lambda takes its buffer's address, and each gadget below is defined after the one it links to.
GADGET name_field = [] {
    GADGET g{};
    g.flags = GADGET_TEXTFIELD | GADGET_BORDER;
    g.left = 80, g.top = 20, g.width = 70;
    // height carries the buffer size for the text field.
    g.height = STATE_NAME_SIZE;  // the buffer: 15 characters and the terminator
    g.text = state_rename.edit_buffer;
    g.text_pen = 1, g.fill_pen = 2;
    return g;
}();
GADGET cancel_button = button(&name_field, 140, 80, 34, 12, &cancel_label, cancel_request,
                              GADGET_BUTTON | GADGET_BORDER | GADGET_FILL);
GADGET okay_button = button(&cancel_button, 6, 80, 34, 12, &okay_label, okay_request,
                            GADGET_BUTTON | GADGET_BORDER | GADGET_FILL);
// The chain runs close_box → okay_button → cancel_button → name_field, and the requester starts
// from close_box.
GADGET close_box = [] {
    GADGET g = button(&okay_button, 3, 3, 5, 5, nullptr, close_request, GADGET_BUTTON | GADGET_BORDER);
    g.border_pen = 1, g.fill_pen = 2;
    return g;
}();

REQUESTER rename_requester = centred_requester(180, 100, &title, &close_box, 2);

}  // namespace

// The user picks a state, its name is copied into the buffer with the cursor at its end, and the
// requester runs until request_code is no longer REQUEST_RUNNING. The buffer is then copied back.
void rename_anim_type() {
    clear_list();
    for (int s = 0; s < STATE_NAME_COUNT; s++) add_list_item(STATE_NAMES[s], s);
    const int state = list_request("SET NEW ANIM TYPE", STATE_NAME_COUNT);
    if (state < 0 || state >= STATE_NAME_COUNT) return;
    char* buffer = state_rename.edit_buffer;
    std::memcpy(buffer, STATE_NAMES[state], STATE_NAME_SIZE);
    // The terminator is forced in case the stored name filled all STATE_NAME_SIZE bytes.
    buffer[STATE_NAME_SIZE - 1] = 0;
    name_field.cursor = sint16(std::strlen(buffer));
    name_field.scroll = 0;
    REQUESTER* req = open_requester(&rename_requester);
    // When the requester cannot open, the name stays unchanged.
    if (!req) return;
    do {
        requester_step(req);
    } while (request_code == REQUEST_RUNNING);
    close_requester(req);
    // Every way out keeps what was typed.
    std::memcpy(STATE_NAMES[state], buffer, STATE_NAME_SIZE);
    // The copy back is re-terminated the same way, so a full buffer still yields a terminated
    // name.
    STATE_NAMES[state][STATE_NAME_SIZE - 1] = 0;
    // Both panels show state names.
    draw_link_panel();
    draw_anim_info_panel();
}

int rename_anim_type(void*) {
    rename_anim_type();
    return 0;
}
