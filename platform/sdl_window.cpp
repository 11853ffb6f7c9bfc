// Process entry and the window thread over SDL.
#include "platform/shell_internal.h"

#include <cstdio>
#include <cstdlib>

std::atomic<bool> unattended_run{false};

bool platform_unattended() { return unattended_run.load(); }

void platform_message_box(const char* text) { std::fprintf(stderr, "%s\n", text); }

void close_main_window() {
    if (headless_on.load()) headless_count_close();
}

[[noreturn]] void platform_main(int argc, char** argv, EDITOR_ENTRY entry) {
    std::exit(entry(argc, argv));
}
