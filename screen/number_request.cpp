// The small number requester "Enter Value", and the same box with another
// title over another text for the value commands.
#include <cctype>
#include <cstring>

#include "screen/shell.h"
#include "winsys/winsys.h"

namespace {
// ask_text_value swaps this title out for the call and puts it back afterwards.
GADGET_TEXT number_title = {nullptr, 56, 2, "Enter Value", 1};
GADGET_TEXT okay_label = {nullptr, 6, 2, "Okay", 2};
GADGET_TEXT cancel_label = {nullptr, 4, 2, "Cancel", 2};

GADGET number_field = [] {
    GADGET g{};
    g.flags = GADGET_TEXTFIELD | GADGET_BORDER;
    g.left = 30, g.top = 20, g.width = 120, g.height = NUMBER_BUFFER_SIZE;
    g.text = editor_shell.number_text;
    g.text_pen = 1, g.fill_pen = 2;
    return g;
}();

GADGET make_button(GADGET* next, int left, int top, int width, int height,
                   GADGET_TEXT* label, HANDLER handler, uint16 flags) {
    GADGET g{};
    g.next = next;
    g.flags = flags;
    g.left = sint16(left), g.top = sint16(top), g.width = sint16(width), g.height = sint16(height);
    g.labels = label;
    g.handler = handler;
    g.border_pen = 2, g.fill_pen = 1;
    return g;
}

// The gadgets chain as close_box, okay_button, cancel_button and then number_field. Each one is
// defined after the gadget it links to, so in this file's static initialisation every next pointer
// aims at an object already built.
GADGET cancel_button = make_button(&number_field, 140, 40, 34, 12, &cancel_label,
                                   ask_number_cancel, GADGET_BUTTON | GADGET_BORDER | GADGET_FILL);
GADGET okay_button = make_button(&cancel_button, 6, 40, 34, 12, &okay_label, ask_number_ok,
                                 GADGET_BUTTON | GADGET_BORDER | GADGET_FILL);
GADGET close_box = [] {
    GADGET g = make_button(&okay_button, 3, 3, 5, 5, nullptr, ask_number_cancel,
                           GADGET_BUTTON | GADGET_BORDER);
    // The close box takes the reverse of the buttons' pens.
    g.border_pen = 1, g.fill_pen = 2;
    return g;
}();
}  // namespace

REQUESTER number_requester = centred_requester(180, 60, &number_title, &close_box, 2);

// Skips leading spaces, takes an optional sign, then reads digits until a non-digit, a NUL or size
// characters. For example, " -42x" gives -42, and empty text gives 0.
sint32 parse_number_field(const char* text, int size) {
    int i = 0;
    while (i < size && text[i] && std::isspace(static_cast<unsigned char>(text[i]))) i++;
    bool negative = false;
    if (i < size && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    int64_t value = 0;
    // Past 2^31 the value only saturates, so stop growing it there.
    const int64_t limit = int64_t(1) << 32;
    while (i < size && text[i] >= '0' && text[i] <= '9') {
        // Growth stops once value reaches the limit, so value never exceeds ten times 2^32 plus 9,
        // well inside int64_t.
        if (value < limit) value = value * 10 + (text[i] - '0');
        i++;
    }
    return sat32(negative ? -value : value);
}

int ask_number_ok(void*) {
    // number_result means 0 keep waiting, 1 Okay, 2 cancel; the loop in ask_text_value runs until
    // it is nonzero.
    editor_shell.number_result = 1;
    return 1;
}

int ask_number_cancel(void*) {
    editor_shell.number_result = 2;
    return 0;
}

void number_request_step(REQUESTER* req) {
    // Reset on every step, so an event with no handler leaves the result at 0 and the box stays
    // open.
    editor_shell.number_result = 0;
    EVENT* event = wait_event();
    if ((event->event_class & (EVENT_GADGET | EVENT_TEXT_END)) && event->handler) event->handler(req);
    // Escape counts as cancel; its scan code is cleared so nothing later acts on the same key.
    if ((event->event_class & EVENT_KEY) && event->scan_code == SC_ESCAPE) {
        editor_shell.number_result = 2;
        event->scan_code = 0;
    }
}

int ask_text_value(const char* title, char* text) {
    // The box's gadgets are shared, so their title and text are saved and put back even when the
    // requester fails to open.
    const char* saved_title = number_title.text;
    char* saved_text = number_field.text;
    number_title.text = title;
    number_field.text = text;
    REQUESTER* req = open_requester(&number_requester);
    if (req) {
        do {
            number_request_step(req);
        } while (editor_shell.number_result == 0);
        close_requester(req);
    }
    number_title.text = saved_title;
    number_field.text = saved_text;
    // If the requester could not open, the answer is 0, the same as a cancel.
    return req && editor_shell.number_result == 1 ? 1 : 0;
}

int ask_number() {
    // Cleared so the field opens empty and the parser meets NULs after whatever is typed.
    std::memset(editor_shell.number_text, 0, sizeof editor_shell.number_text);
    if (!ask_text_value("Enter Value", editor_shell.number_text)) return 0;
    // entered_number changes only when Okay was chosen.
    entered_number = parse_number_field(editor_shell.number_text, NUMBER_BUFFER_SIZE);
    return 1;
}
