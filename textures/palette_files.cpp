// Palette files: the overlay from a PCX image or a raw file, and the raw save.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "screen/palette.h"
#include "screen/shell.h"
#include "screen/status_line.h"
#include "model/path_names.h"
#include "textures/pcx_codec.h"
#include "winsys/winsys.h"

// PCX is tried first, then a raw file of exactly PALETTE_BYTES bytes. The palette is written only
// on success; otherwise why holds the reason and PALETTE_REFUSED is returned.
int read_palette_file(const uint8* bytes, size_t size, uint8 palette[PALETTE_BYTES], IMAGE_REFUSAL& why) {
    PCX_IMAGE image;
    IMAGE_REFUSAL pcx_why;
    if (read_pcx(bytes, size, image, pcx_why)) {
        std::memcpy(palette, image.palette, PALETTE_BYTES);
        return PALETTE_FROM_PCX;
    }
    if (size == PALETTE_BYTES) {
        // Shown times 4, a value above 63 would wrap to a wrong colour.
        for (size_t i = 0; i < size; i++) {
            if (bytes[i] > 63) {
                refuse(why, "raw palette byte %zu is %d, above 63", i, bytes[i]);
                return PALETTE_REFUSED;
            }
        }
        std::memcpy(palette, bytes, PALETTE_BYTES);
        return PALETTE_RAW;
    }
    // A first byte of 0x0A is the PCX manufacturer byte, so the PCX reader's own reason says more
    // than the generic refusal.
    if (size > 0 && bytes[0] == 0x0A)
        refuse(why, "%s", pcx_why.text);
    else
        refuse(why, "neither a PCX image nor a raw palette of 768 bytes (%zu bytes)", size);
    return PALETTE_REFUSED;
}

int overlay_palette(void*) {
    make_file_name(path_buffer, base_name, "PCX");
    if (!file_request("OVERLAY PALETTE", path_buffer)) return 0;
    uint8* bytes = load_file(path_buffer);
    if (!bytes) {
        show_message("Cant Load File!");
        show_load_failed(path_buffer);
        return 0;
    }
    uint8 palette[PALETTE_BYTES];
    IMAGE_REFUSAL why;
    // The loaded buffer is freed before the result is checked; only the local palette copy is used
    // after this.
    const int source = read_palette_file(bytes, size_t(last_io_size), palette, why);
    std::free(bytes);
    if (source == PALETTE_REFUSED) {
        std::string text = std::string("Cant Overlay Palette!!\n") + path_buffer + "\n" + why.text;
        show_message(text.c_str());
        show_load_failed(path_buffer);
        return 0;
    }
    // The game palette changes only after a successful read; the editor palette is then derived
    // from it before the display palette is set.
    std::memcpy(game_palette, palette, PALETTE_BYTES);
    palette_changed();
    show_status(source == PALETTE_FROM_PCX ? "Palette Loaded from PCX" : "Raw Palette Loaded");
    make_editor_palette();
    set_palette();
    return 0;
}

int save_palette_raw(void*) {
    // In project mode no file requester is shown and path_buffer is saved to as it stands.
    if (!project_mode) {
        make_file_name(path_buffer, base_name, "PAL");
        if (!save_request("SAVE RAW PALETTE", path_buffer)) {
            show_status(" Save Aborted !");
            return 0;
        }
    }
    const bool saved = save_file(path_buffer, game_palette, PALETTE_BYTES) > 0;
    show_status(saved ? "Raw Palette Saved...." : "Raw Palette Not Saved");
    return 0;
}
