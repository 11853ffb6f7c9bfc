// Folders used through their descriptors are shown by the paths the user
// knows, in every box and wherever a message names a file in them.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "support/fresh_winsys.h"
#include "winsys/files.h"
#include "winsys/requesters.h"

namespace {

class ShownPathsTest : public ::testing::Test {
protected:
    void TearDown() override {
        for (int fd : {3, 7, 33}) name_folder_descriptor(fd, "");
    }
};

TEST_F(ShownPathsTest, NamedDescriptorsAreReplacedWholeNumbersOnly) {
    name_folder_descriptor(3, "/tmp/t/kinetor-0");
    name_folder_descriptor(7, "/home/me/tmp/kinetor-1000");
    struct Case { const char* text; const char* shown; } cases[] = {
        {"/proc/self/fd/3/build-AbC123/stower.tfo: No space left on device",
         "/tmp/t/kinetor-0/build-AbC123/stower.tfo: No space left on device"},
        {"/proc/self/fd/3", "/tmp/t/kinetor-0"},
        {"/proc/self/fd/3: Permission denied", "/tmp/t/kinetor-0: Permission denied"},
        {"Cant Write Sprite Part /proc/self/fd/7/build-x/stower.s3a !\n/proc/self/fd/3/a",
         "Cant Write Sprite Part /home/me/tmp/kinetor-1000/build-x/stower.s3a !\n/tmp/t/kinetor-0/a"},
        // Another descriptor whose number begins with a named one's stays as it is.
        {"/proc/self/fd/33/x", "/proc/self/fd/33/x"},
        {"/proc/self/fd/31", "/proc/self/fd/31"},
        {"/proc/self/fd/30000000000000000003/x", "/proc/self/fd/30000000000000000003/x"},
        {"/proc/self/fd/", "/proc/self/fd/"},
        {"no path at all", "no path at all"},
    };
    for (const Case& c : cases) EXPECT_EQ(shown_paths(c.text), c.shown) << c.text;
    // Forgotten, or named again: the latest name holds.
    name_folder_descriptor(7, "");
    EXPECT_EQ(shown_paths("/proc/self/fd/7/a"), "/proc/self/fd/7/a");
    name_folder_descriptor(3, "/tmp/other/kinetor-0");
    EXPECT_EQ(shown_paths("/proc/self/fd/3/a"), "/tmp/other/kinetor-0/a");
}

TEST_F(ShownPathsTest, BoxesShowTheKnownPath) {
    winsys_fresh_state();
    clear_box_log();
    name_folder_descriptor(3, "/tmp/t/kinetor-0");
    errno = EDQUOT;
    show_file_error("/proc/self/fd/3/build-AbC123/stower.tru");
    ASSERT_FALSE(box_log().empty());
    EXPECT_EQ(box_log().back(), "  Disk quota exceeded\n/tmp/t/kinetor-0/build-AbC123/stower.tru");
    box_script_answer(0);
    system_request("ERROR: Cannot write part file\n/proc/self/fd/3/build-AbC123/stower.tfo: I/O error", 0, 0, 7);
    EXPECT_EQ(box_log().back(), "ERROR: Cannot write part file\n/tmp/t/kinetor-0/build-AbC123/stower.tfo: I/O error");
}

}  // namespace
