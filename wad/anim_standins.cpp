// Until the animation export exists: every normal object is written as one
// without bones, frames or animations.
#include "platform/byte_io.h"
#include "wad/wad_build.h"

int write_bones_and_frames(WAD_BUILD* build) {
    ByteWriter out;
    out.s32(build->bone_index);
    out.s32(sint32(build->parts[PART_FRA].length));
    return wad_part_append(build, PART_OBS, out.data(), out.size());
}

int write_anims(WAD_BUILD* build) {
    ByteWriter out;
    out.s16(-1);
    return wad_part_append(build, PART_OBS, out.data(), out.size());
}
