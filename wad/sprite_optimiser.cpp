// The sprite page optimiser: every sprite into at most 5 pages by the one
// page packer, largest first, without the texture optimiser's reductions.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "screen/shell.h"
#include "files/project_set.h"
#include "files/section_paths.h"
#include "platform/byte_io.h"
#include "winsys/files.h"
#include "winsys/screen.h"
#include "wad/sprite_wad.h"
#include "wad/texture_optimiser.h"
#include "wad/wad_build.h"

int pick_largest_sprite(PACK_JOB& job) {
    return pick_largest(job.working, job.picked, 0);
}

int place_sprite(PACK_JOB& job, int i, PAGE_SET& set) {
    return place_map(job, i, set);
}

int optimise_sprite_page(const char* script_path, bool write_preview) {
    show_sprite_optimisation();
    char records_path[PATH_CAPACITY], texels_path[PATH_CAPACITY];
    std::snprintf(records_path, sizeof records_path, "%s", path_buffer);
    std::snprintf(texels_path, sizeof texels_path, "%s", path_buffer);
    change_ext(records_path, "S1A");
    change_ext(texels_path, "S3A");
    // The parts keep the names they were made with ("stower.s1a").
    std::snprintf(records_path, sizeof records_path, "%s", find_section_file(records_path).c_str());
    std::snprintf(texels_path, sizeof texels_path, "%s", find_section_file(texels_path).c_str());

    std::vector<uint8> records, texels;
    std::string problem;
    if (read_section_file(records_path, records, problem) != SECTION_READ) {
        show_message("Cant Load Files!");
        return 0;
    }
    if (read_section_file(texels_path, texels, problem) != SECTION_READ) {
        show_message("Cant Load Files!");
        return 0;
    }
    const size_t n = records.size() / SPRITE_STRUCT_SIZE;
    std::vector<PACK_ENTRY> entries(n);
    ByteReader r(records.data(), records.size());
    for (PACK_ENTRY& e : entries) {
        e.offset = r.s32();
        e.width_field = r.u16();
        e.height_field = r.u16();
        r.skip(8);  // the four words, 0
    }

    PACK_JOB job;
    PAGE_SET set;
    int bad = -1;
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
    const int pages = pages_used(job);

    ByteWriter out;
    for (const PACK_ENTRY& e : job.result) {
        out.s32(e.offset);
        out.u16(e.width_field);
        out.u16(e.height_field);
        out.zeros(8);
    }
    if (save_file(records_path, out.data(), out.size()) == 0) return 0;
    if (save_file(texels_path, set.texels.data(), size_t(pages) * PAGE_BYTES) == 0) return 0;

    if (write_preview) {
        char preview[PATH_CAPACITY];
        std::snprintf(preview, sizeof preview, "%s", script_path);
        // A preview that cannot be written has had its box; the SWD is still good.
        // In a WAD build it is only staged: it replaces the old one with the WAD.
        if (change_ext(preview, "TGA")) {
            if (wad_state.outputs) {
                if (!stage_page_preview(preview, set, pages, wad_state.outputs->sprite_preview)) show_file_error(preview);
            } else {
                write_page_preview(preview, set, pages);
            }
        }
    }
    return 1;
}
