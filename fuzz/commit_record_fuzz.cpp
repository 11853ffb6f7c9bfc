// A commit record of this user's beside the WAD, any bytes: the build's turn
// is taken whatever it holds (a record it cannot read is left alone and
// said, one it reads is settled or dropped), and a record that stays there
// is never written over.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/app.h"
#include "fuzz/fuzz_support.h"
#include "screen/screen.h"
#include "wad/wad_build.h"
#include "winsys/winsys.h"

namespace {
const char RECORD[] = ".game.WAD.commit-Fuzzed";

// What earlier inputs left of the WAD's files and records.
void clear_folder() {
    DIR* d = opendir(".");
    if (!d) std::abort();
    std::vector<std::string> names;
    while (dirent* e = readdir(d))
        if (std::strncmp(e->d_name, ".game.WAD.commit", 16) == 0 || std::strncmp(e->d_name, "game.", 5) == 0)
            names.push_back(e->d_name);
    closedir(d);
    for (const std::string& n : names) unlink(n.c_str());
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    headless_start();
    reset_shell();
    install_hooks();
    headless_set_unattended(true);  // boxes answered at once
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static FuzzFolder folder("commit-record");
    folder.enter();
    clear_folder();
    write_fuzz_file(RECORD, data, size);
    int taken;
    {
        WAD_TURN turn;
        taken = take_wad_turn("game.was", turn);
    }
    FUZZ_CHECK(taken == 1);
    struct stat st;
    if (lstat(RECORD, &st) == 0) {
        FUZZ_CHECK(S_ISREG(st.st_mode) && size_t(st.st_size) == size);
        std::vector<uint8_t> bytes(size);
        std::FILE* f = std::fopen(RECORD, "rb");
        FUZZ_CHECK(f && (size == 0 || std::fread(bytes.data(), 1, size, f) == size));
        std::fclose(f);
        FUZZ_CHECK(size == 0 || std::memcmp(bytes.data(), data, size) == 0);
    }
    folder.leave();
    return 0;
}
