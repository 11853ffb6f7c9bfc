// The spare block of a project file: any bytes at any length. A block that
// is taken must store back to exactly the bytes it came from; one that is
// refused must leave the stored fields alone.
#include <vector>

#include "fuzz/fuzz_support.h"
#include "winsys/winsys.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    reset_files_state();
    files_state.spare_value = 0x5A5A5A5A;
    files_state.spare_text[0] = 0x33;
    const FILES_STATE before = files_state;

    const uint8* after = fetch_spare_block(data, size);
    if (after == data) {
        FUZZ_CHECK(std::memcmp(&files_state, &before, sizeof before) == 0);
    } else {
        FUZZ_CHECK(after == data + FDLG_SIZE && size >= size_t(FDLG_SIZE));
        std::vector<uint8> back(FDLG_SIZE + 16, 0xCC);
        FUZZ_CHECK(store_spare_block(back.data()) == FDLG_SIZE);
        FUZZ_CHECK(std::memcmp(back.data(), data, FDLG_SIZE) == 0);
        for (size_t i = FDLG_SIZE; i < back.size(); i++) FUZZ_CHECK(back[i] == 0xCC);
    }

    // The stream form agrees with the pointer form and moves only past a block.
    reset_files_state();
    ByteReader in(data, size);
    bool took = fetch_spare_block(in);
    FUZZ_CHECK(took == (after != data));
    FUZZ_CHECK(in.pos == (took ? size_t(FDLG_SIZE) : 0));
    return 0;
}
