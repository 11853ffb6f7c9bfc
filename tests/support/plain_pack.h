// The texture optimiser's rounds as first built, kept as the reference the
// faster rounds are held to: pick_largest each round and the duplicate search
// over every earlier map of the size.
#pragma once

#include "wad/texture_optimiser.h"

// check, when given, sees each round's map and the duplicate the plain search
// found for it.
inline int plain_pack_rounds(PACK_JOB& job, PAGE_SET& set, void (*check)(PACK_JOB&, int map, int duplicate) = nullptr) {
    int unplaced = 0;
    for (;;) {
        int i = pick_largest(job.working, job.picked, job.first);
        if (i < 0) break;
        if (is_single_colour(job, i)) {
            job.single_colour_saving += entry_area(job.working[size_t(i)]) - 16;
            job.working[size_t(i)].width_field = job.working[size_t(i)].height_field = SINGLE_COLOUR_FIELD;
            job.one_colour[size_t(i)] = 1;
        }
        int d = scan_duplicate_map(job, i);
        if (check) check(job, i, d);
        if (d != 0) {
            job.duplicate_saving += entry_area(job.working[size_t(i)]);
            job.result[size_t(i)] = job.result[size_t(d)];
            job.placed[size_t(i)] = job.placed[size_t(d)];
            if (!job.placed[size_t(i)]) unplaced++;
            continue;
        }
        if (!place_map(job, i, set)) unplaced++;
    }
    return unplaced;
}
