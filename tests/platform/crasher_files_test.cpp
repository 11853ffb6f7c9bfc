// The kept-crasher finder that every reader's regression test relies on.
#include "support/test_support.h"

#include <sys/stat.h>

class CrasherFiles : public TempDirTest {};

// The folder below mixes the reader's own files with near misses: only files named after the
// reader and a hyphen come back, sorted by name with their bytes. So pdm_anim-, bare pdm.bin,
// xpdm- and the pdm-folder folder are passed over, and another reader or a missing library folder
// gives an empty list.
TEST_F(CrasherFiles, TakesOnlyTheReadersOwnFilesInNameOrder) {
    ASSERT_EQ(mkdir(path("lib").c_str(), 0700), 0);
    ASSERT_EQ(mkdir(path("lib/crashers").c_str(), 0700), 0);
    // A folder whose name fits the pattern must still not be taken.
    ASSERT_EQ(mkdir(path("lib/crashers/pdm-folder").c_str(), 0700), 0);
    write_bytes(path("lib/crashers/pdm-b.bin"), {2, 0});
    write_bytes(path("lib/crashers/pdm-a.bin"), {1});
    write_bytes(path("lib/crashers/pdm_anim-c.bin"), {3});  // another reader
    write_bytes(path("lib/crashers/pdm.bin"), {4});         // no hyphen: nobody's
    write_bytes(path("lib/crashers/xpdm-d.bin"), {5});

    std::vector<CrasherFile> got = crasher_files("lib", "pdm", dir);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].name, "pdm-a.bin");
    EXPECT_EQ(got[0].bytes, std::vector<uint8_t>({1}));
    EXPECT_EQ(got[1].name, "pdm-b.bin");
    EXPECT_EQ(got[1].bytes, std::vector<uint8_t>({2, 0}));

    EXPECT_TRUE(crasher_files("lib", "tga", dir).empty());
    EXPECT_TRUE(crasher_files("nolib", "pdm", dir).empty());
}
