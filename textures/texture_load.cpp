// Texture loads: a sheet read, reduced to 256 colours, cut into tiles and laid
// into a page, all beside the current page; only a load that got through
// every step replaces sheet, mirror, page, maps, palettes and RGB tables, so
// a failed or cancelled load leaves every face's texture as it was.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "screen/screen.h"
#include "model/path_names.h"
#include "render3d/render3d.h"
#include "textures/pcx_codec.h"
#include "textures/texture_assign.h"
#include "textures/texture_page.h"
#include "textures/texture_sheet.h"
#include "textures/tga_codec.h"
#include "textures/textures.h"
#include "winsys/winsys.h"

namespace {

bool asks_for_file(TEXTURE_LOAD_MODE mode) { return mode == TEXTURE_LOAD_MENU || mode == TEXTURE_LOAD_APPEND; }

struct FreeBytes {
    void operator()(uint8* p) const { std::free(p); }
};
typedef std::unique_ptr<uint8, FreeBytes> FILE_BYTES;

// A failed load's status line: the text it always had, the file and why.
void failure_status(const char* text, const char* why) {
    const std::string line = std::string(text) + " (" + path_buffer + ": " + why + ")";
    show_status(line.c_str());
}

// Pages are 256 texels wide, and so are the sheets this system maps onto
// them texel for texel: a narrower sheet is padded on the right with the key
// colour (index 0 in 8-bit data), a wider one refused.
bool fit_sheet_width(std::vector<uint8>& texels, sint32& width, sint32 height, int bytes_per_texel,
                     IMAGE_REFUSAL& why) {
    if (width > TEXTURE_PAGE_WIDTH) {
        refuse(why, "the sheet is %d texels wide, more than the page's %d", width, TEXTURE_PAGE_WIDTH);
        return false;
    }
    if (width == TEXTURE_PAGE_WIDTH) return true;
    std::vector<uint8> wide;
    if (!alloc_pixels(wide, size_t(TEXTURE_PAGE_WIDTH) * height * bytes_per_texel, 0)) {
        refuse(why, "no memory to widen the sheet to %d texels", TEXTURE_PAGE_WIDTH);
        return false;
    }
    const size_t row = size_t(width) * bytes_per_texel, wide_row = size_t(TEXTURE_PAGE_WIDTH) * bytes_per_texel;
    for (sint32 y = 0; y < height; y++) {
        uint8* to = wide.data() + y * wide_row;
        std::memcpy(to, texels.data() + y * row, row);
        if (bytes_per_texel == 3) fill_key_colour(to + row, (wide_row - row) / 3);
    }
    texels.swap(wide);
    width = TEXTURE_PAGE_WIDTH;
    return true;
}

// Cut and lay, with the load's log lines and boxes: true when the page is built.
bool build_page(TEXTURE_BUILD& b, bool remap, sint32 tile_w, sint32 tile_h) {
    write_log("\tCutting Bitmap...");
    if (cut_texture_tiles(b, tile_w, tile_h)) {
        write_log("\tCannot cut texture maps!");
        show_message("Cant cut texture maps!");
        failure_status("Cant cut texture maps!", "no memory for the tiles");
        return false;
    }
    write_log("\tmove_tmaps()");
    if (move_tmaps(b, remap)) {
        write_log("\tCannot create texture pages!");
        show_message("Cant create texture pages!");
        failure_status("AllocFail in move_tmaps()", "no memory for the page");
        return false;
    }
    write_log("\tFreeing block page ");
    std::vector<uint8>().swap(b.tiles);
    write_log("\tFreeing decompressed page ");
    std::vector<uint8>().swap(b.sheet_pixels);
    return true;
}

// The built page below the current one, and the mirror likewise: the kept
// mirror is fitted to the kept page's rows with the key colour, so page
// texel p stays mirror texel p all the way down.
bool join_with_current_page(TEXTURE_BUILD& b) {
    const sint32 kept_rows = texture_page.height;
    const size_t kept_bytes = size_t(kept_rows) * TEXTURE_PAGE_WIDTH;
    const size_t new_bytes = size_t(b.page_height) * TEXTURE_PAGE_WIDTH;
    std::vector<uint8> page, mirror;
    const sint32 mirror_rows = kept_rows + b.mirror_height;
    if (!alloc_pixels(page, kept_bytes + new_bytes + TEXTURE_PAGE_TAIL, 0) ||
        !alloc_pixels(mirror, size_t(mirror_rows) * TEXTURE_PAGE_WIDTH * 3, 0)) {
        show_message("Cant append textures!\nno memory for the joined page; the page is as it was");
        failure_status(" Append Failed", "no memory for the joined page");
        return false;
    }
    std::memcpy(page.data(), texture_page.texels.data(), kept_bytes);
    std::memcpy(page.data() + kept_bytes, b.page.data(), new_bytes);
    for (size_t t = 0; t < size_t(kept_rows) * TEXTURE_PAGE_WIDTH; t++) {
        const sint32 x = sint32(t % TEXTURE_PAGE_WIDTH), y = sint32(t / TEXTURE_PAGE_WIDTH);
        uint8* to = &mirror[3 * t];
        if (x < rgb_mirror.width && y < rgb_mirror.height) {
            std::memcpy(to, &rgb_mirror.rgb[3 * (size_t(y) * rgb_mirror.width + x)], 3);
        } else {
            to[0] = KEY_RED, to[1] = KEY_GREEN, to[2] = KEY_BLUE;
        }
    }
    std::memcpy(mirror.data() + 3 * kept_bytes, b.mirror.data(), b.mirror.size());
    b.page.swap(page);
    b.page_height = kept_rows + b.page_height;
    b.mirror.swap(mirror);
    b.mirror_width = TEXTURE_PAGE_WIDTH;
    b.mirror_height = mirror_rows;
    b.sheet_width = TEXTURE_PAGE_WIDTH;
    b.sheet_height = mirror_rows;
    return true;
}

// Everything of a load that got through, in one go (nothing here can fail).
void commit_build(TEXTURE_BUILD& b, TEXTURE_LOAD_MODE mode) {
    texture_sheet.previous_width = texture_sheet.width;
    texture_sheet.previous_height = texture_sheet.height;
    texture_sheet.width = b.sheet_width;
    texture_sheet.height = b.sheet_height;
    std::vector<uint8>().swap(texture_sheet.pixels);
    std::memcpy(texture_sheet.palette, b.palette, PALETTE_BYTES);
    rgb_mirror.width = b.mirror_width;
    rgb_mirror.height = b.mirror_height;
    rgb_mirror.rgb.swap(b.mirror);
    if (!texture_page.texels.empty() && asks_for_file(mode))
        texture_page.previous = PREVIOUS_PAGE{texture_page.width, texture_page.height, texture_page.scroll_row};
    texture_page.width = TEXTURE_PAGE_WIDTH;
    texture_page.height = b.page_height;
    texture_page.scroll_row = 0;
    texture_page.texels.swap(b.page);
    std::memcpy(texture_info, b.maps, sizeof texture_info);
    tile_count = b.tile_count;
    std::vector<uint8>().swap(texture_tiles.tile_block);
    lend_texture_page();
    refresh_texture_preview();
}

int load_named_file(TEXTURE_LOAD_MODE mode, bool after_fallback);

// Decode, cut and lay beside the current page: true when b holds the whole
// load (then nothing has changed yet).
bool stage_sheet(TEXTURE_LOAD_MODE mode, const uint8* bytes, size_t size, sint32 tile_w, sint32 tile_h,
                 TEXTURE_BUILD& b, std::string* refusal = nullptr) {
    write_log("\tDecompressing TGA");
    announce_tga(bytes, size);
    TGA_IMAGE image;
    IMAGE_REFUSAL why;
    const bool mirror_only = mode == TEXTURE_LOAD_MIRROR;
    std::memcpy(b.palette, mirror_only ? game_palette : texture_sheet.palette, PALETTE_BYTES);
    bool decoded = read_tga(bytes, size, image, why) && fit_sheet_width(image.rgb, image.width, image.height, 3, why);
    if (decoded) {
        b.cells.assign(RGB_CELLS, -1);
        if (!reduce_tga(image, mirror_only, b.cells.data(), b.sheet_pixels, b.palette, why)) decoded = false;
    }
    if (!decoded) {
        // The status says so before the box: not the header's sizes of a file that is no TGA.
        failure_status(" TGA File Not Loaded Correctly", why.text);
        report_refusal("TGA", why, path_buffer);
        write_log("\tERROR TGA File Not Loaded Correctly");
        if (refusal) *refusal = why.text;
        return false;
    }
    b.sheet_width = b.mirror_width = image.width;
    b.sheet_height = b.mirror_height = image.height;
    b.mirror.swap(image.rgb);
    std::memcpy(b.maps, texture_info, sizeof b.maps);
    if (!build_page(b, mode == TEXTURE_LOAD_MENU, tile_w, tile_h)) return false;
    if (mode == TEXTURE_LOAD_APPEND && !texture_page.texels.empty() && !join_with_current_page(b)) return false;
    b.removed += free_maps_outside(b.maps, b.page_height);
    return true;
}

// A staged load into place, with its palettes and redraws.
void finish_sheet(TEXTURE_LOAD_MODE mode, TEXTURE_BUILD& b) {
    const bool mirror_only = mode == TEXTURE_LOAD_MIRROR;
    commit_build(b, mode);
    write_log("\tSetting game_palette");
    write_log("\tSetting Editor palette");
    if (!mirror_only) {
        std::memcpy(game_palette, texture_sheet.palette, PALETTE_BYTES);
        make_editor_palette();
        std::memcpy(RGB_LOOKUP, b.cells.data(), sizeof RGB_LOOKUP);
        build_rgb_light_tables(0, 0);
    }
    write_log("\tset_palette()");
    set_palette();
    write_log("\tFreeing TGA data");
    write_log("\ttexture_mode_on()");
    texture_mode_on();
    if (asks_for_file(mode)) {
        write_log("\tprint_objects()");
        print_objects();
        draw_texture_page();
        build_shade_tables(0, 0, 0, game_palette);
    }
    if (mode == TEXTURE_LOAD_APPEND) {
        texture_page.scroll_row = texture_selection().y0;
        set_page_slider();
        draw_texture_page();
        print_objects();
    }
    write_log("\tLoading of textures complete!!!");
}

// Steps from reading the file on; the path is in the path buffer.
int load_sheet(TEXTURE_LOAD_MODE mode, const uint8* bytes, size_t size) {
    std::unique_ptr<TEXTURE_BUILD> made(new TEXTURE_BUILD);
    if (!stage_sheet(mode, bytes, size, tile_width, tile_height, *made)) return 0;
    finish_sheet(mode, *made);
    return 1;
}

int load_named_file(TEXTURE_LOAD_MODE mode, bool after_fallback) {
    write_log("\tLoading File...");
    FILE_BYTES bytes(load_file(path_buffer));
    if (!bytes) {
        write_log("\tERROR Loading File!");
        // The TGA the fallback just wrote is not read back: no second fallback.
        if (after_fallback) {
            show_load_failed(path_buffer);
            return 0;
        }
        show_message("TGA NOT FOUND, MAKING ONE FROM PCX FOR YOU...\n");
        if (!make_tga_from_pcx(mode)) return 0;
        return load_named_file(mode, true);
    }
    const size_t size = size_t(last_io_size);
    try {
        return load_sheet(mode, bytes.get(), size);
    } catch (const std::bad_alloc&) {
        show_message("Cant load textures!\nout of memory; the page is as it was");
        failure_status(" TGA File Not Loaded Correctly", "out of memory");
        return 0;
    }
}

// File selector for a sheet; false after a cancel (status and log).
bool ask_sheet_path(const char* extension) {
    write_log("...Menu Selection");
    make_file_name(path_buffer, "*", extension);
    if (file_request("LOAD TEXTURE FILE", path_buffer)) return true;
    show_status(" Load Aborted !");
    write_log("Aborted!!!");
    return false;
}

}  // namespace

int load_textures(TEXTURE_LOAD_MODE mode) {
    // Project-like loads are silent whoever calls them.
    const sint32 saved_project_mode = project_mode;
    if (!asks_for_file(mode)) project_mode = 1;
    write_log("Load Textures...");
    int result = 0;
    if (!asks_for_file(mode) || ask_sheet_path("TGA")) result = load_named_file(mode, false);
    project_mode = saved_project_mode;
    return result;
}

int load_textures(void*) { return load_textures(TEXTURE_LOAD_MENU); }

int stage_project_textures(const uint8* bytes, size_t size, sint32 tile_w, sint32 tile_h, TEXTURE_BUILD& build,
                           bool mirror_only, std::string* refusal) {
    const sint32 saved_project_mode = project_mode;
    project_mode = 1;
    int result = 0;
    try {
        result = stage_sheet(mirror_only ? TEXTURE_LOAD_MIRROR : TEXTURE_LOAD_PROJECT, bytes, size, tile_w, tile_h,
                             build, refusal) ? 1 : 0;
    } catch (const std::bad_alloc&) {
        show_message("Cant load textures!\nout of memory; the page is as it was");
        failure_status(" TGA File Not Loaded Correctly", "out of memory");
    }
    project_mode = saved_project_mode;
    return result;
}

void commit_project_textures(TEXTURE_BUILD& build, bool mirror_only) {
    const sint32 saved_project_mode = project_mode;
    project_mode = 1;
    finish_sheet(mirror_only ? TEXTURE_LOAD_MIRROR : TEXTURE_LOAD_PROJECT, build);
    project_mode = saved_project_mode;
}

void clear_texture_page() {
    texture_sheet.previous_width = texture_sheet.width;
    texture_sheet.previous_height = texture_sheet.height;
    texture_sheet.width = texture_sheet.height = 0;
    std::vector<uint8>().swap(texture_sheet.pixels);
    rgb_mirror = RGB_MIRROR{};
    texture_page.width = TEXTURE_PAGE_WIDTH;
    texture_page.height = 0;
    texture_page.scroll_row = 0;
    std::vector<uint8>().swap(texture_page.texels);
    init_system();
    tile_count = 0;
    std::vector<uint8>().swap(texture_tiles.tile_block);
    lend_texture_page();
    refresh_texture_preview();
}

int make_tga_from_pcx(TEXTURE_LOAD_MODE mode) {
    change_ext(path_buffer, "PCX");
    write_log("Load Textures...");
    if (asks_for_file(mode) && !ask_sheet_path("PCX")) return 0;
    write_log("\tLoading File...");
    FILE_BYTES bytes(load_file(path_buffer));
    if (!bytes) {
        write_log("\tERROR Loading File!");
        show_message("Cant Load File!");
        show_load_failed(path_buffer);
        return 0;
    }
    write_log("\tDecompressing PCX");
    PCX_IMAGE image;
    IMAGE_REFUSAL why;
    if (!read_pcx(bytes.get(), size_t(last_io_size), image, why) ||
        !fit_sheet_width(image.pixels, image.width, image.height, 1, why)) {
        report_refusal("PCX", why, path_buffer);
        write_log("\tERROR PCX File Not Loaded Correctly");
        failure_status(" PCX File Not Loaded Correctly", why.text);
        return 0;
    }
    bytes.reset();
    std::unique_ptr<TEXTURE_BUILD> made(new TEXTURE_BUILD);
    TEXTURE_BUILD& b = *made;
    b.sheet_width = image.width;
    b.sheet_height = image.height;
    b.sheet_pixels.swap(image.pixels);
    for (TEXTURE_INFO& map : b.maps) map = TEXTURE_INFO{TEXTURE_FREE, TEXTURE_FREE_SIZE, TEXTURE_FREE_SIZE};
    if (!build_page(b, false, tile_width, tile_height)) return 0;

    // The TGA holds the page's texels in the sheet's colours, at most 2048 rows.
    const sint32 rows = b.sheet_height < PCX_MIRROR_ROWS_MAX ? b.sheet_height : PCX_MIRROR_ROWS_MAX;
    const size_t texels = size_t(rows) * TEXTURE_PAGE_WIDTH;
    const size_t page_bytes = size_t(b.page_height) * TEXTURE_PAGE_WIDTH;
    std::vector<uint8> mirror;
    if (!alloc_pixels(mirror, texels * 3, 0)) {
        failure_status(" PCX File Not Loaded Correctly", "no memory for the TGA");
        return 0;
    }
    for (size_t p = 0; p < texels; p++) {
        const uint8 index = p < page_bytes ? b.page[p] : 0;
        uint8* to = &mirror[3 * p];
        if (index == 0) {
            to[0] = KEY_RED, to[1] = KEY_GREEN, to[2] = KEY_BLUE;
        } else {
            for (int c = 0; c < 3; c++) to[c] = uint8(image.palette[3 * index + c] * 4);
        }
    }
    change_ext(path_buffer, "TGA");
    struct stat st;
    if (stat(path_buffer, &st) == 0) {
        char question[PATH_CAPACITY + 96];
        std::snprintf(question, sizeof question, "%s exists.\nReplace it with the TGA made from the PCX?",
                      path_buffer);
        if (system_request(question, 0, 0, 15) != 1) {
            show_status(" Load Aborted !");
            return 0;
        }
    }
    return write_tga(path_buffer, mirror.data(), TEXTURE_PAGE_WIDTH, rows);
}

// --- Tile size and append --------------------------------------------------------------

void append_texture_page() {
    if (texture_page.texels.empty()) {
        show_status("No texture page to append to: load textures first");
        return;
    }
    load_textures(TEXTURE_LOAD_APPEND);
}

int append_texture_page(void*) {
    append_texture_page();
    return 0;
}
