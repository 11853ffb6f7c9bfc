// The texture page optimiser: the maps of the texel part repacked into at
// most 16 pages of 256 by 256, the info part rewritten with page offsets,
// and the preview beside the script.
#include "wad/texture_optimiser.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "screen/shell.h"
#include "files/files.h"
#include "platform/byte_io.h"
#include "wad/wad_build.h"
#include "wad/wad_script.h"
#include "winsys/files.h"
#include "winsys/winsys.h"

namespace {
// A texture info record is 8 bytes (offset, width field, height field), without the 8 trailing
// bytes of a sprite record.
enum { INFO_RECORD = 8 };

// Lower half of the info panel.
enum { PANEL_X = 32, PANEL_Y = 531 + 100, PANEL_W = 199, PANEL_H = 100 };
}  // namespace

// Prints the savings summed into the build and the memory figure in the lower half of the info
// panel, saving and restoring the text pen, on display mode 4 only.
void show_texture_optimisation(WAD_BUILD* build, sint32 memory_used) {
    if (display_mode != 4 || !current_screen) return;
    hide_pointer();
    fill_rect(PANEL_X, PANEL_Y, PANEL_W, PANEL_H, 3);
    const uint8 saved_pen = text_pen;
    text_pen = 1;
    print_string(" TEXTURE OPTIMISATION", PANEL_X + 2, PANEL_Y + 2);
    print_fmt(PANEL_X + 2, PANEL_Y + 12, "Single Col Saving:%d", build->single_colour_saving);
    print_fmt(PANEL_X + 2, PANEL_Y + 22, "Duplicate Saving:%d", build->duplicate_saving);
    print_fmt(PANEL_X + 2, PANEL_Y + 32, "Actual Memory Used:%d", memory_used);
    text_pen = saved_pen;
    refresh_rect(PANEL_X, PANEL_Y, PANEL_W, PANEL_H);
    show_pointer();
}

// Reads the info and texel parts named by the build and packs the maps into pages. It rewrites
// both parts with page offsets, handles the preview, then shows the savings.
int optimise_texture_page(WAD_BUILD* build) {
    // The parts are reached from the optimiser's own name in the build folder.
    if (!build_part_path("stower.tpg", path_buffer, PATH_CAPACITY)) {
        show_message("Cant Load Files!");
        return 0;
    }
    // The parts themselves keep the names they were made with.
    const char* info_path = build->parts[PART_TFO].path;
    const char* texel_path = build->parts[PART_TRU].path;

    std::vector<uint8> info_bytes, texels;
    std::string problem;
    if (!read_part_file(info_path, info_bytes, problem) || !read_part_file(texel_path, texels, problem)) {
        show_message(("Cant Load Files!\n" + problem).c_str());
        return 0;
    }
    const size_t n = info_bytes.size() / INFO_RECORD;
    // An empty info part returns success with both parts, the preview and the panel left
    // untouched.
    if (n == 0) return 1;  // nothing was exported: nothing to pack

    // Allocation anywhere in packing or writing ends in the memory message instead of escaping.
    try {
        std::vector<PACK_ENTRY> entries(n);
        ByteReader in(info_bytes.data(), info_bytes.size());
        for (PACK_ENTRY& e : entries) {
            e.offset = in.s32();
            e.width_field = in.u16();
            e.height_field = in.u16();
        }
        PACK_JOB job;
        PAGE_SET set;
        int bad = -1;
        if (!start_pack_job(job, entries, texels.data(), texels.size(), 1, true, &bad)) {
            char text[PATH_CAPACITY + 96];
            std::snprintf(text, sizeof text, "ERROR: Texture %d lies outside the texels\n%s", bad, texel_path);
            show_message(text);
            return 0;
        }
        if (!open_page_set(set, TEXTURE_PAGES)) {
            show_message("Bad Memory Error!!");
            return 0;
        }
        // The savings are added to the build even when some maps do not fit.
        int unplaced = run_pack_job(job, set);
        build->single_colour_saving += job.single_colour_saving;
        build->duplicate_saving += job.duplicate_saving;
        if (unplaced) {
            // Entry 0 is skipped, and so are zero-size entries and any never picked; each
            // remaining unplaced map is logged with its size.
            for (size_t i = 1; i < n; i++)
                if (!job.placed[i] && job.picked[i] && (job.working[i].width_field || job.working[i].height_field))
                    wad_log(build, "Texture %d (%d x %d) does not fit in the texture pages\n", int(i),
                            entry_width(job.working[i]), entry_height(job.working[i]));
            char text[96];
            std::snprintf(text, sizeof text, "ERROR: %d textures do not fit in %d texture pages", unplaced,
                          int(TEXTURE_PAGES));
            show_message(text);
            return 0;
        }
        const int pages = pages_used(job);
        // Entry 0 is written back as all zeros, whatever the packer placed there.
        job.result[0] = PACK_ENTRY{0, 0, 0};

        ByteWriter out;
        for (const PACK_ENTRY& e : job.result) {
            out.s32(e.offset);
            out.u16(e.width_field);
            out.u16(e.height_field);
        }
        if (!write_part_file(info_path, out.data(), out.size()) ||
            !write_part_file(texel_path, set.texels.data(), size_t(pages) * PAGE_BYTES))
            return 0;

        char preview[WAD_PATH_CAPACITY];
        std::snprintf(preview, sizeof preview, "%s", build->script_path);
        // The preview shows the texture pages from here on: the sprite
        // page's is never put in its place, whatever becomes of this one.
        if (wad_state.outputs) discard_save(wad_state.outputs->sprite_preview);
        if (change_ext(preview, "TGA", sizeof preview)) {
            std::string why;
            const PREVIEW_TARGET may = check_preview_target(preview, why);
            if (may == PREVIEW_FAULT) {
                show_message(("ERROR: Cannot write the preview " + printable_text(preview) + "\n" +
                              printable_text(why.c_str()))
                                 .c_str());
                return 0;
            }
            // A skipped preview is only logged; the build goes on.
            if (may == PREVIEW_SKIP) {
                wad_log(build, "Preview %s not written: %s\n", preview, why.c_str());
            } else if (wad_state.outputs) {
                // Replaced with the WAD; one that cannot be staged fails the build.
                if (!stage_page_preview(preview, set, pages, wad_state.outputs->texture_preview)) {
                    show_file_error(preview);
                    return 0;
                }
            } else if (!write_page_preview(preview, set, pages)) {
                return 0;
            }
        }

        sint32 memory_used = 0;
        // Sums the area of entries 1 to n-1; entry 0 is left out of the figure.
        for (size_t i = 1; i < n; i++) memory_used += entry_area(job.working[i]);
        show_texture_optimisation(build, memory_used);
        recycle_page_set(set);
    } catch (const std::bad_alloc&) {
        show_message("Bad Memory Error!!");
        return 0;
    }
    return 1;
}
