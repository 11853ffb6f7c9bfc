// A private X server (Xvfb) for the tests and benchmarks that need a real
// display: it picks a free display number itself, so runs side by side never
// meet on one server.
#pragma once

#include <sys/types.h>

#include <string>

struct PRIVATE_XVFB {
    pid_t pid = -1;
    std::string display;  // ":N"
};

// Starts Xvfb with one 1024x768x24 screen, black root, no TCP; waits until it
// takes connections. False with the reason when it cannot (not installed,
// did not start).
bool start_private_xvfb(PRIVATE_XVFB& server, std::string& why_not);
void stop_private_xvfb(PRIVATE_XVFB& server);
