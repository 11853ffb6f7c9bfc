// The program as users run it, with one seam set for the tests: a WAD
// build stops once its WAD is in place and before its SWD is. When the
// variable KINETOR_HOLD_WAD_COMMIT names a file, the build makes that file
// there and waits while it stands, so a test can kill it at that moment,
// or make another build wait for it, and then let it go on.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>

#include "app/app.h"
#include "platform/platform.h"
#include "wad/wad_build.h"

namespace {
void hold_between_replacements() {
    const char* hold = std::getenv("KINETOR_HOLD_WAD_COMMIT");
    if (!hold || !*hold) return;
    const int fd = open(hold, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return;
    close(fd);
    struct stat st;
    const struct timespec pause = {0, 5 * 1000 * 1000};
    while (stat(hold, &st) == 0) nanosleep(&pause, nullptr);
}
}  // namespace

int main(int argc, char** argv) {
    wad_between_replacements = hold_between_replacements;
    platform_main(argc, argv, letsgo);
}
