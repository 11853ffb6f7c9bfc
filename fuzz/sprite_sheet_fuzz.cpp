// A sprite sheet as make_sprite_wad cuts it: the script's sprite entries
// parsed, each sheet's TGA loaded into the mirror and its cells cut, the
// sprites packed into pages and the SWD written. A build that fails has
// said why and left the old SWD as it was; one that succeeds writes a whole
// SWD with a sequence per entry. The sheet is never replaced by the
// preview, not even when the script is named like it; no build folder is
// left. Input: a settings byte (bits 0-1: entries less one; bit 2: the
// script named like the sheet), the tile width and height, the entries one
// a line, then the bytes of sheet.TGA.
#include <cstdint>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "fuzz/model_state.h"
#include "fuzz/wad_files.h"
#include "textures/textures.h"
#include "wad/wad.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzFolder& folder = started_editor("sprite-sheet");
    static const bool private_builds = setenv("TMPDIR", folder.path.c_str(), 1) == 0;  // build folders in it
    FUZZ_CHECK(private_builds);
    FuzzBytes in(data, size);
    const uint8_t flags = in.u8();
    const int entries = 1 + (flags & 3);
    tile_width = in.range(0, 64);
    tile_height = in.range(0, 64);

    // A slot that names no sprites first, then one slot per entry.
    static SLOT_ENTRY slots[1 + 4];
    uint32_t sprite_entries = 0;
    std::snprintf(slots[0], SLOT_TEXT_SIZE, "ROBOT:%s", UNDEFINED_VALUE);
    for (int k = 1; k <= entries; k++) {
        std::string line;
        while (in.remaining()) {
            const char c = char(in.u8());
            if (c == '\n') break;
            if (line.size() < SLOT_TEXT_SIZE) line += c;
        }
        std::snprintf(slots[k], SLOT_TEXT_SIZE, "S%d:%s", k, line.c_str());
        if (is_sprite_slot(slot_value(slots[k]))) sprite_entries++;
    }
    folder.enter();
    write_fuzz_file(folder.file("sheet.TGA"), in.rest(), in.remaining());
    const std::vector<uint8_t> sheet = read_fuzz_file("sheet.TGA");
    const char* swd = flags & 4 ? "sheet.SWD" : "fuzz.SWD";
    static const uint8_t old_swd[] = "the sprite WAD before this build";
    write_fuzz_file(folder.file(swd), old_swd, sizeof old_swd);

    reset_wad_state();
    wad_state.object_version = 7;
    clear_box_log();
    char script[WAD_PATH_CAPACITY];
    std::snprintf(script, sizeof script, "%s", flags & 4 ? "sheet.was" : "fuzz.was");
    const int made = make_sprite_wad(script, slots, 1 + entries);
    FUZZ_CHECK(std::strcmp(script, swd) == 0);
    const std::vector<uint8_t> written = read_fuzz_file(swd);
    if (made) {
        FUZZ_CHECK(whole_swd(written, 7));
        ByteReader r(written.data(), written.size());
        r.u32();
        r.skip(size_t(r.u32()) * SPRITE_STRUCT_SIZE);
        r.skip(r.u32());
        FUZZ_CHECK(r.u32() == sprite_entries);
    } else {
        FUZZ_CHECK(!box_log().empty());
        FUZZ_CHECK(written == std::vector<uint8_t>(old_swd, old_swd + sizeof old_swd));
    }
    FUZZ_CHECK(!wad_state.build_folder[0]);
    FUZZ_CHECK(read_fuzz_file("sheet.TGA") == sheet);
#ifdef FUZZ_TRACE
    std::fprintf(stderr, "made %d, %zu bytes\n", made, written.size());
    for (const std::string& text : box_log()) std::fprintf(stderr, "  box: %s\n", text.c_str());
#endif
    unlink(swd), unlink("fuzz.TGA"), unlink("stower.log"), unlink("kinetor.log");
    clear_box_log();
    folder.leave();
    return 0;
}
