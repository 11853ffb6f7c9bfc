// Kinetor: the program entry runs the window thread; the editor runs on its own thread.
#include "platform/platform.h"

// Until the editor shell arrives: a test card, and Escape quits.
static int editor_entry(int argc, char**) {
    uint8* pixels = create_screen_dib(1024, 768);
    if (!pixels) return 1;
    uint8 palette[768];
    for (int i = 0; i < 256; i++) {
        palette[i * 3] = uint8((i & 0xE0) >> 2);
        palette[i * 3 + 1] = uint8((i & 0x1C) << 1);
        palette[i * 3 + 2] = uint8((i & 0x03) << 4);
    }
    for (int y = 0; y < 768; y++)
        for (int x = 0; x < 1024; x++) pixels[y * 1024 + x] = uint8(y / 96 * 32 + x / 32);
    blit_screen(palette);
    for (;;) {
        if (argc == 2) break;  // batch: nothing to wait for
        uint8 key = pop_key();
        if (key == SC_ESCAPE) break;
        read_mouse();
        if (!key) idle_pause();
    }
    close_main_window();
    return 0;
}

int main(int argc, char** argv) {
    platform_main(argc, argv, editor_entry);
}
