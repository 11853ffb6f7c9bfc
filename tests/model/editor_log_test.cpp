// kinetor.log: each entry a line of its own, control characters written as
// \xHH so a name from a script cannot move the cursor or clear the terminal
// of whoever reads the log; tabs and line ends are the log's own layout.
#include <cstdio>
#include <string>
#include <vector>

#include "model/log.h"
#include "support/test_support.h"

namespace {

class EditorLog : public TempDirTest {
protected:
    std::string log_text() {
        const std::vector<uint8_t> b = read_bytes(path("kinetor.log"));
        return std::string(b.begin(), b.end());
    }
};

TEST_F(EditorLog, ControlCharactersAreEscapedTabsAndLineEndsKept) {
    const struct {
        const char* what;
        const char* entry;
        const char* logged;
    } cases[] = {
        {"tab and line end", "Getting new...\n\tCRATE:crate.prk", "Getting new...\n\tCRATE:crate.prk\n"},
        {"terminal escape", "CRATE:\x1b[2J\x1b]0;owned\x07.prk", "CRATE:\\x1B[2J\\x1B]0;owned\\x07.prk\n"},
        {"carriage return hides what came before", "ROBOT:secret\rROBOT:shown", "ROBOT:secret\\x0DROBOT:shown\n"},
        {"delete and low bytes", "a\x7f" "b\x01" "c\x1f" "d\x08", "a\\x7Fb\\x01c\\x1Fd\\x08\n"},
        {"UTF-8 kept as it is", "TREE:caf\xc3\xa9.prk", "TREE:caf\xc3\xa9.prk\n"},
        {"plain text", "MERGE WAD SCRIPTS", "MERGE WAD SCRIPTS\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::remove(path("kinetor.log").c_str());
        write_log(c.entry);
        EXPECT_EQ(log_text(), c.logged);
    }
}

TEST_F(EditorLog, EntriesFollowEachOtherOneALine) {
    write_log("one\x1b");
    write_log("two");
    EXPECT_EQ(log_text(), "one\\x1B\ntwo\n");
}

}  // namespace
