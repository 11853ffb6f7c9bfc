// The main of every test program. Before any test runs, TMPDIR names a
// scratch folder of this process's own under the TMPDIR it was given, so the
// program's private folder (autosaves, WAD build folders) and every
// temporary folder of a test land there and never in the user's own
// $TMPDIR/kinetor-UID. The scratch goes when the tests end.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace {
// The scratch folder made for this process, "" when none could be made.
std::string make_scratch() {
    const char* tmp = std::getenv("TMPDIR");
    std::string base = tmp && *tmp ? tmp : "/tmp";
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    std::string templ = base + "/kinetor-tests-XXXXXX";
    std::vector<char> buf(templ.begin(), templ.end());
    buf.push_back(0);
    if (!mkdtemp(buf.data())) return "";
    // Open to all, sticky, as /tmp is: the tests that act as a second user
    // make their private folders and temporary files in it too.
    if (chmod(buf.data(), 01777) != 0) {
        rmdir(buf.data());
        return "";
    }
    return buf.data();
}
}  // namespace

int main(int argc, char** argv) {
    const std::string scratch = make_scratch();
    if (scratch.empty()) {
        std::fprintf(stderr, "cannot make a scratch folder under TMPDIR for the tests' private folders\n");
        return 1;
    }
    setenv("TMPDIR", scratch.c_str(), 1);
    const pid_t owner = getpid();
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    if (getpid() == owner) remove_tree(scratch);
    return result;
}
