// Runs a piece of a test in a child process, the way a user meets a fault:
// its own limits, rights, mounts and signals, and a kill that ends it.
#pragma once

#include <functional>
#include <string>
#include <vector>

struct CHILD_RUN {
    bool finished = false;            // ended by itself within the time limit
    int status = -1;                  // waitpid status
    std::vector<std::string> fields;  // what the body reported, in order
};

// Forks; the child runs body, which appends what it found to the fields, and
// ends with _exit(0) (the test framework is never re-entered in the child).
// A child still running after limit_ms is killed and counts as not finished.
CHILD_RUN run_in_child(const std::function<void(std::vector<std::string>&)>& body, int limit_ms);

// While on, children whose parent ends are handed to this process instead of
// the system, so that what a killed child started can be waited for.
void adopt_orphans(bool on);
// Waits, up to limit_ms, until this process has no child left (adopted ones
// included): true when none is.
bool wait_for_every_child(int limit_ms);
