// A text field of any length, placed anywhere on the screen, driven by any
// key sequence with any qualifiers: the field's last byte stays 0, the cursor
// stays inside the text and nothing past the field is touched.
#include <cstring>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "winsys/winsys.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    headless_start();
    reset_screen_state();
    reset_event_state();
    reset_gadget_state();
    if (!open_screen(EDITOR_SCREEN_MODE, " ")) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzBytes in(data, size);
    GADGET g{};
    g.flags = GADGET_TEXTFIELD | GADGET_BORDER | GADGET_ACTIVE;
    g.left = sint16(in.range(-200, 1200));
    g.top = sint16(in.range(-100, 900));
    g.width = sint16(in.range(-10, 1100));
    g.height = sint16(in.range(-2, FIELD_MAX_LENGTH + 8));
    g.text_pen = 1;
    g.fill_pen = 2;
    sint16 cursor = in.s16();
    g.scroll = sint16(in.s16());
    const int max = field_max_length(&g);
    // The field's bytes exactly, ending in 0; a field of no length has none.
    std::vector<char> text(static_cast<size_t>(max));
    for (char& c : text) c = char(in.u8());
    if (max > 0) text[size_t(max) - 1] = 0;
    g.text = max > 0 ? text.data() : nullptr;
    // The toolkit only ever puts the cursor inside the text.
    int start_len = max > 0 ? int(strnlen(text.data(), size_t(max))) : 0;
    g.cursor = sint16(start_len ? (cursor & 0x7FFF) % (start_len + 1) : 0);
    for (uint8& c : clipboard) c = in.u8();
    if (in.u8() & 1) clipboard[CLIPBOARD_SIZE - 1] = 0;
    set_gadget_origin(0, 0, 0);
    set_screen_gadgets(&g);

    while (in.remaining() >= 3) {
        active_text_field = &g;
        g.flags |= GADGET_ACTIVE;
        event.qualifiers = sint16(in.u8());
        uint8 scan = in.u8();
        uint8 character = in.u8();
        text_field_key(scan, character);
        if (max <= 0) continue;
        FUZZ_CHECK(text[size_t(max) - 1] == 0);
        int len = int(strnlen(text.data(), size_t(max)));
        FUZZ_CHECK(g.cursor >= 0 && g.cursor <= len);
    }
    active_text_field = nullptr;
    set_screen_gadgets(nullptr);
    return 0;
}
