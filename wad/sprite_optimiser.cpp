// The sprite page optimiser: every sprite into at most 5 pages by the one
// page packer, largest first, without the texture optimiser's reductions.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "screen/shell.h"
#include "files/project_set.h"
#include "platform/byte_io.h"
#include "winsys/files.h"
#include "winsys/screen.h"
#include "wad/sprite_wad.h"
#include "wad/texture_optimiser.h"
#include "wad/wad_build.h"

int pick_largest_sprite(PACK_JOB& job) {
    return pick_largest(job.working, job.picked, 0);
}

// Runs the shared map placer on sprite i, so a sprite gets the same first fit and texel copy as a
// texture map: 1 when it found room in the page set, 0 when no page had room.
int place_sprite(PACK_JOB& job, int i, PAGE_SET& set) {
    return place_map(job, i, set);
}

// Reads the record and texel parts from the build folder and packs the sprites largest first. It
// writes both parts back, with each record's offset now pointing into the packed pages, and the
// texels cut to the pages actually used. It fails with a message, writing nothing, when any sprite
// finds no room.
int optimise_sprite_page(const char* script_path, bool write_preview) {
    show_sprite_optimisation();
    // The parts are read and written back by the names the build gave them.
    char records_path[WAD_PATH_CAPACITY], texels_path[WAD_PATH_CAPACITY];
    if (!build_part_path(SPRITE_RECORD_PART, records_path, sizeof records_path) ||
        !build_part_path(SPRITE_TEXEL_PART, texels_path, sizeof texels_path)) {
        show_message("Cant Load Files!");
        return 0;
    }

    std::vector<uint8> records, texels;
    std::string problem;
    if (!read_part_file(records_path, records, problem) || !read_part_file(texels_path, texels, problem)) {
        show_message(("Cant Load Files!\n" + problem).c_str());
        return 0;
    }
    // A trailing partial record is ignored: a 50-byte record part gives 3 records and drops the
    // last 2 bytes.
    const size_t n = records.size() / SPRITE_STRUCT_SIZE;
    std::vector<PACK_ENTRY> entries(n);
    ByteReader r(records.data(), records.size());
    for (PACK_ENTRY& e : entries) {
        e.offset = r.s32();
        e.width_field = r.u16();
        e.height_field = r.u16();
        // Each record is 4+2+2+8 = 16 bytes, SPRITE_STRUCT_SIZE; the 8 bytes skipped here are
        // written back as zeros below.
        r.skip(8);  // the four words, 0
    }

    PACK_JOB job;
    PAGE_SET set;
    int bad = -1;
    // Allocation inside job setup or page opening ends in the same memory message as a page set
    // that fails to open.
    try {
        if (!start_pack_job(job, entries, texels.data(), texels.size(), 0, false, &bad)) {
            char text[120];
            std::snprintf(text, sizeof text, "Bad Sprite Record %d: its texels lie outside the sprite texels", bad);
            show_message(text);
            return 0;
        }
        if (!open_page_set(set, SPRITE_PAGES)) {
            show_message("Bad Memory Error!! (OSW)");
            return 0;
        }
    } catch (const std::bad_alloc&) {
        show_message("Bad Memory Error!! (OSW)");
        return 0;
    }
    // Each round picks one sprite, so n rounds cover every record; a failed placement is counted
    // rather than stopping, so the message gives the full number that did not fit.
    int unplaced = 0;
    for (size_t round = 0; round < n; round++) {
        const int i = pick_largest_sprite(job);
        if (i < 0) break;
        if (!place_sprite(job, i, set)) unplaced++;
    }
    if (unplaced > 0) {
        char text[120];
        std::snprintf(text, sizeof text, "%d Sprites Do Not Fit In %d Pages!\nno sprite WAD was written", unplaced,
                      int(SPRITE_PAGES));
        show_message(text);
        return 0;
    }
    // Only the used pages are written: with 2 pages in use, the texel part becomes 2 * PAGE_BYTES
    // bytes.
    const int pages = pages_used(job);

    ByteWriter out;
    for (const PACK_ENTRY& e : job.result) {
        out.s32(e.offset);
        out.u16(e.width_field);
        out.u16(e.height_field);
        out.zeros(8);
    }
    if (!write_part_file(records_path, out.data(), out.size()) ||
        !write_part_file(texels_path, set.texels.data(), size_t(pages) * PAGE_BYTES))
        return 0;

    if (write_preview) {
        char preview[WAD_PATH_CAPACITY];
        std::snprintf(preview, sizeof preview, "%s", script_path);
        // A preview that cannot be written fails the build as the SWD would.
        // In a WAD build it is only staged: it replaces the old one with the WAD.
        if (change_ext(preview, "TGA", sizeof preview)) {
            if (wad_state.outputs) {
                if (!stage_page_preview(preview, set, pages, wad_state.outputs->sprite_preview)) {
                    show_file_error(preview);
                    return 0;
                }
            } else if (!write_page_preview(preview, set, pages)) {
                return 0;
            }
        }
    }
    return 1;
}
