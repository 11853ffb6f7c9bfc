// MERGE DEFAULT WAD on any default script and any game script, against a
// fixed objects.h: each script read as the merge reads it, then the box it
// ends with, the game script and its BAK copy checked against the outcome.
// A refusal of either script writes nothing; a merge leaves the BAK copy of
// the old script and a script that reads back as the defaults over it.
// Input: a u16 length (cut to what is left) and the default script's bytes,
// then the game script's bytes; bit 15 of the length: no game script.
#include <cstdint>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "app/app.h"
#include "screen/screen.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/wad_files.h"
#include "wad/wad.h"
#include "winsys/winsys.h"

namespace {
const char* const names[] = {"CRATE", "CRATE_LID", "ROBOT", "TREE", "ROCK"};
const int slot_count = 5;
const char objects_h[] =
    "// game objects\n#define OBJECT_VERSION 7\nenum object_types {\n\tCRATE,\n\tCRATE_LID,\n\tROBOT,\n\tLAST,\n};\n"
    "enum static_types {\n\tTREE,\n\tROCK,\n};\n";

void fresh_slots(SLOT_ENTRY* table) {
    for (int k = 0; k < slot_count; k++) std::snprintf(table[k], SLOT_TEXT_SIZE, "%s:%s", names[k], UNDEFINED_VALUE);
}

// The one box the merge ended with.
bool ended_with(const std::string& text) { return box_log().size() == 1 && box_log()[0] == text; }
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    headless_start();
    headless_set_unattended(true);  // boxes answered at once
    reset_shell();
    install_hooks();
    set_file_dialog_provider(nullptr);  // only the answers queued below
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static FuzzFolder folder("merge-script");
    folder.enter();
    static const bool objects = (write_fuzz_file("objects.h", reinterpret_cast<const uint8_t*>(objects_h),
                                                 sizeof objects_h - 1), true);
    (void)objects;
    FuzzBytes in(data, size);
    const uint16_t head = in.u16();
    const bool game_present = !(head & 0x8000);
    size_t length = head & 0x7FFF;
    if (length > in.remaining()) length = in.remaining();
    unlink("default.was"), unlink("game.was"), unlink("game.BAK"), unlink("kinetor.log");
    write_fuzz_file("default.was", in.rest(), length);
    in.pos += length;
    if (game_present) write_fuzz_file("game.was", in.rest(), in.remaining());
    const std::vector<uint8_t> game_before = read_fuzz_file("game.was");

    // What the merge must come to, from the two scripts read on their own.
    static SLOT_ENTRY defaults[slot_count], fresh[slot_count], merged[slot_count], again[slot_count];
    fresh_slots(defaults);
    fresh_slots(fresh);
    std::string default_problem, game_problem;
    const int default_read = read_wad_script("default.was", defaults, slot_count, default_problem);
    const int game_read = game_present ? read_wad_script("game.was", fresh, slot_count, game_problem) : SCRIPT_MISSING;
    FUZZ_CHECK(default_read != SCRIPT_MISSING);
    bool change = false;
    for (int k = 0; k < slot_count; k++) {
        const bool take = slot_defined(defaults[k]);
        std::memcpy(merged[k], take ? defaults[k] : fresh[k], SLOT_TEXT_SIZE);
        change = change || take;
    }

    reset_wad_script();
    clear_box_log();
    headless_dialog_answer("default.was");
    headless_dialog_answer("game.was");
    merge_default_wad();
    // Answers the merge did not take are not left for the next input.
    char unused[PATH_CAPACITY] = "";
    open_file_dialog("", unused), open_file_dialog("", unused);

    const std::vector<uint8_t> game_after = read_fuzz_file("game.was");
    const bool has_bak = access("game.BAK", F_OK) == 0;
    if (default_read == SCRIPT_FAILED) {
        FUZZ_CHECK(ended_with("ERROR: " + default_problem));
        FUZZ_CHECK(game_after == game_before && !has_bak);
    } else if (!game_present) {
        FUZZ_CHECK(ended_with("WAD Merge Aborted"));
        FUZZ_CHECK(access("game.was", F_OK) != 0 && access("game.WAS", F_OK) != 0 && !has_bak);
    } else if (game_read == SCRIPT_FAILED) {
        FUZZ_CHECK(ended_with("ERROR: " + game_problem));
        FUZZ_CHECK(game_after == game_before && !has_bak);
    } else {
        FUZZ_CHECK(read_fuzz_file("game.BAK") == game_before);
        if (!change) {
            FUZZ_CHECK(ended_with("No Changes Needed!"));
            FUZZ_CHECK(game_after == game_before);
        } else {
            FUZZ_CHECK(ended_with("WAD Script Defaults Updated"));
            const std::string text = script_text(merged, slot_count);
            FUZZ_CHECK(game_after == std::vector<uint8_t>(text.begin(), text.end()));
            fresh_slots(again);
            std::string problem;
            FUZZ_CHECK(read_wad_script("game.was", again, slot_count, problem) == SCRIPT_READ);
            for (int k = 0; k < slot_count; k++) FUZZ_CHECK(std::strcmp(again[k], merged[k]) == 0);
        }
    }
    clear_box_log();
    reset_requester_state();
    folder.leave();
    return 0;
}
