// Kinetor: the program entry runs the window thread; the editor runs on its own thread.
#include "app/app.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
    platform_main(argc, argv, letsgo);
}
