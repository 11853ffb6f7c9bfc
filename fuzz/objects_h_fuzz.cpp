// read_objects_h on any objects.h: the count stays within the table, every
// entry is a terminated "NAME:<Undefined>" whose name holds no ':', the
// normal count is within the slots, objects.txt agrees with the table, and a
// refusal changes nothing.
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
void write_file(const char* name, const uint8_t* data, size_t size) {
    std::FILE* f = std::fopen(name, "wb");
    if (!f) std::abort();
    if (size && std::fwrite(data, 1, size, f) != size) std::abort();
    std::fclose(f);
}

std::string whole_file(const char* name) {
    std::string text;
    std::FILE* f = std::fopen(name, "rb");
    if (!f) return text;
    char block[4096];
    size_t n;
    while ((n = std::fread(block, 1, sizeof block, f)) > 0) text.append(block, n);
    std::fclose(f);
    return text;
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    headless_start();
    reset_shell();
    install_hooks();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static FuzzFolder folder("objects-h");
    folder.enter();
    unlink("objects.txt");
    write_file("objects.h", data, size);
    reset_wad_state();
    std::memset(wad_script.slots, 'k', sizeof wad_script.slots);
    for (int i = 0; i < 4; i++) box_script_answer(1);  // messages answered, not printed
    int count = read_objects_h(wad_script.slots);
    clear_box_log();
    reset_requester_state();
    FUZZ_CHECK(count >= 0 && count <= SLOT_CAPACITY);
    if (count == 0) {
        FUZZ_CHECK(wad_script.slots[0][0] == 'k' && wad_script.slots[SLOT_CAPACITY - 1][SLOT_TEXT_SIZE - 1] == 'k');
        FUZZ_CHECK(access("objects.txt", F_OK) != 0 || wad_state.normal_slot_count == 0);
    } else {
        FUZZ_CHECK(wad_state.normal_slot_count >= 0 && wad_state.normal_slot_count <= count);
        FUZZ_CHECK(wad_state.object_version >= 0);
        std::string want = "OBJECTS v." + std::to_string(wad_state.object_version) + "\r\n";
        for (int k = 0; k < count; k++) {
            const char* entry = wad_script.slots[k];
            FUZZ_CHECK(std::memchr(entry, 0, SLOT_TEXT_SIZE) != nullptr);
            size_t length = std::strlen(entry);
            FUZZ_CHECK(length > 12 && std::strcmp(entry + length - 12, ":<Undefined>") == 0);
            FUZZ_CHECK(std::strpbrk(entry, ", \t\r\n") == nullptr);
            FUZZ_CHECK(std::strchr(entry, ':') == entry + length - 12);  // the name holds none
            // The file shows the names with their control characters escaped.
            char line[16];
            std::snprintf(line, sizeof line, "%3.d ", k);
            want += line + printable_text(entry) + "\r\n";
        }
        FUZZ_CHECK(whole_file("objects.txt") == want);
    }
    folder.leave();
    return 0;
}
