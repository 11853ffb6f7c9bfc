// ReadSoundH and ReadEffectH on any file contents in a temporary folder,
// under the exact or another letter case of the file name. The lists stay
// within their capacity, every name is terminated and holds no ':'.
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "app/app.h"
#include "anim_editor/anim_editor.h"
#include "screen/screen.h"
#include "fuzz/fuzz_support.h"

namespace {
void write_file(const char* name, const uint8_t* data, size_t size) {
    std::FILE* f = std::fopen(name, "wb");
    if (!f) std::abort();
    if (size && std::fwrite(data, 1, size, f) != size) std::abort();
    std::fclose(f);
}

void check_list(const NAME_LIST& list) {
    FUZZ_CHECK(list.count >= 0 && list.count <= NAME_LIST_CAPACITY);
    for (int i = 0; i < list.count; i++) {
        const char* name = list.names[i];
        FUZZ_CHECK(std::memchr(name, 0, NAME_LIST_NAME_SIZE) != nullptr);
        FUZZ_CHECK(std::strchr(name, ':') == nullptr);
        FUZZ_CHECK(name[0] != 0);
    }
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    headless_start();
    reset_shell();
    install_hooks();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static FuzzFolder folder("names");
    folder.enter();
    FuzzBytes in(data, size);
    uint8_t how = in.u8();
    size_t split = in.remaining() ? size_t(in.u16()) % (in.remaining() + 1) : 0;
    const uint8_t* rest = in.rest();
    size_t n = in.remaining();
    if (split > n) split = n;
    unlink("sounds.txt"), unlink("Sounds.TXT"), unlink("effects.txt"), unlink("EFFECTS.txt");
    write_file((how & 1) ? "Sounds.TXT" : "sounds.txt", rest, split);
    if (!(how & 2)) write_file((how & 4) ? "EFFECTS.txt" : "effects.txt", rest + split, n - split);

    reset_name_lists();
    ReadSoundH();
    ReadEffectH();
    check_list(SOUND_NAMES);
    check_list(EFFECT_NAMES);
    if (how & 2) FUZZ_CHECK(EFFECT_NAMES.count == 0);
    folder.leave();
    return 0;
}
