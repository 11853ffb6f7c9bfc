/*
 * Defines the one shell state and an entry that runs the editor, then exits with its status.
 */
#include "platform/platform.h"

#include <cstdlib>

SHELL_STATE shell;

[[noreturn]] void platform_main(int argc, char** argv, EDITOR_ENTRY entry) {
    // std::exit flushes stdio and runs static destructors before ending.
    std::exit(entry(argc, argv));
}
