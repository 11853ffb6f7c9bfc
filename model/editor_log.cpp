// The editor's log "kinetor.log" in the current directory.
#include "model/log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "model/session.h"
#include "winsys/files.h"
#include "winsys/requesters.h"

void write_log(const char* text) {
    if (project_mode) return;
    // Never through a link another user could have planted, and written
    // through the folder it was resolved to.
    LANDING landing;
    const int fd = resolve_landing("kinetor.log", landing)
                       ? openat(landing.folder, landing.name.c_str(),
                                O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666)
                       : -1;
    std::FILE* f = fd >= 0 ? fdopen(fd, "a") : nullptr;
    if (!f) {
        if (fd >= 0) close(fd);
        return;  // a lost line is not reported
    }
    // Entries from scripts (the merge's) with their control characters
    // escaped; the log's own lines indent with tabs.
    std::fputs(printable_text(text, "\t\n").c_str(), f);
    std::fputc('\n', f);
    std::fclose(f);
}

void format_asctime(char out[ASCTIME_SIZE], std::time_t when) {
    static const char days[7][4] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char months[12][4] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::tm t{};
    localtime_r(&when, &t);
    int wday = (t.tm_wday >= 0 && t.tm_wday < 7) ? t.tm_wday : 0;
    int mon = (t.tm_mon >= 0 && t.tm_mon < 12) ? t.tm_mon : 0;
    // Years past 9999 would not fit the fixed form; keep the last four digits.
    int year = (1900 + t.tm_year) % 10000;
    std::snprintf(out, ASCTIME_SIZE, "%.3s %.3s%3d %.2d:%.2d:%.2d %d\n", days[wday], months[mon],
                  t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, year);
}
