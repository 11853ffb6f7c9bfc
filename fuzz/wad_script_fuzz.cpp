// read_wad_script on any script against fixed slots: a refusal leaves the
// table as it was; a read leaves every entry terminated under its own name,
// and writing the table and reading it back gives the same table and text.
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

#include "app/app.h"
#include "screen/screen.h"
#include "fuzz/fuzz_support.h"
#include "wad/wad.h"
#include "winsys/winsys.h"

namespace {
// The names differ in length, one is a single letter, and "CRATE" is a prefix of "CRATE_LID", so
// matching an entry to its name has to check where the name ends.
const char* const names[] = {"CRATE", "CRATE_LID", "ROBOT", "A", "TREE"};
const int slot_count = 5;

void write_file(const char* name, const uint8_t* data, size_t size) {
    std::FILE* f = std::fopen(name, "wb");
    if (!f) std::abort();
    if (size && std::fwrite(data, 1, size, f) != size) std::abort();
    std::fclose(f);
}

// Each entry starts as "NAME:<Undefined>", cut short by snprintf if it does not fit in
// SLOT_TEXT_SIZE.
void fresh_slots(SLOT_ENTRY* table) {
    for (int k = 0; k < slot_count; k++) std::snprintf(table[k], SLOT_TEXT_SIZE, "%s:<Undefined>", names[k]);
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    headless_start();
    reset_shell();
    install_hooks();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static FuzzFolder folder("wad-script");
    folder.enter();
    // Both spellings are removed, so no file from an earlier run is left in the folder.
    unlink("x.was"), unlink("x.WAS");
    write_file("x.was", data, size);
    static SLOT_ENTRY table[slot_count], before[slot_count], again[slot_count];
    fresh_slots(table);
    // The snapshot that a refused read must leave unchanged.
    std::memcpy(before, table, sizeof table);
    std::string problem;
    int r = read_wad_script("x.was", table, slot_count, problem);
    FUZZ_CHECK(r == SCRIPT_READ || r == SCRIPT_FAILED);
    if (r == SCRIPT_FAILED) {
        FUZZ_CHECK(std::memcmp(table, before, sizeof table) == 0);
        // A rfind at position 0 is a prefix test: the problem text must begin with the file name.
        FUZZ_CHECK(problem.rfind("x.was", 0) == 0);
    } else {
        for (int k = 0; k < slot_count; k++) {
            // Each entry must hold a terminator within its SLOT_TEXT_SIZE bytes.
            FUZZ_CHECK(std::memchr(table[k], 0, SLOT_TEXT_SIZE) != nullptr);
            size_t name = std::strlen(names[k]);
            // The colon must come straight after the full name, so "CRATE" does not match an entry
            // belonging to "CRATE_LID".
            FUZZ_CHECK(std::strncmp(table[k], names[k], name) == 0 && table[k][name] == ':');
            FUZZ_CHECK(std::strchr(table[k], '\n') == nullptr);
        }
        char target[PATH_CAPACITY] = "x.was";
        box_script_answer(1);
        FUZZ_CHECK(write_wad_script(target, table, slot_count) == 1);
        // Writing must leave the target path as it was given.
        FUZZ_CHECK(std::strcmp(target, "x.was") == 0);
        fresh_slots(again);
        FUZZ_CHECK(read_wad_script(target, again, slot_count, problem) == SCRIPT_READ);
        for (int k = 0; k < slot_count; k++) FUZZ_CHECK(std::strcmp(table[k], again[k]) == 0);
        FUZZ_CHECK(script_text(again, slot_count) == script_text(table, slot_count));
    }
    clear_box_log();
    reset_requester_state();
    folder.leave();
    return 0;
}
