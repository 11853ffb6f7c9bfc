// Kinetor: the program entry runs the window thread; the editor runs on its own thread.
#include "platform/platform.h"

static int editor_entry(int, char**) { return 0; }

int main(int argc, char** argv) {
    platform_main(argc, argv, editor_entry);
}
