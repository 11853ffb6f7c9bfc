/*
 * Runs Xvfb as a child process and learns its display number through a pipe. The child gets the
 * pipe's write end through -displayfd, and the parent reads from the other end until a newline
 * arrives. The pid and ":N" are kept so that stop_private_xvfb can end and reap the server. A
 * record that was reset, or never started, is skipped.
 */
#include "support/private_xvfb.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

// Tries each PATH entry in turn and counts an empty entry as the current folder. For example,
// "a::b" gives a, "." and b. With PATH unset, it searches /usr/bin:/bin.
static bool on_path(const char* program) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    // The `<=` lets a trailing colon yield a last empty entry. After the final entry, start is
    // size + 1 and the loop stops.
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        std::string dir = dirs.substr(start, end - start);
        if (dir.empty()) dir = ".";
        if (access((dir + "/" + program).c_str(), X_OK) == 0) return true;
        start = end + 1;
    }
    return false;
}

bool start_private_xvfb(PRIVATE_XVFB& server, std::string& why_not) {
    // The record is reset first, so a failed start leaves pid -1 and stop_private_xvfb does
    // nothing with it.
    server = PRIVATE_XVFB{};
    if (!on_path("Xvfb")) {
        why_not = "Xvfb is not installed (Debian package xvfb)";
        return false;
    }
    int fds[2];
    if (pipe(fds) != 0) {
        why_not = "no pipe for Xvfb's display number";
        return false;
    }
    pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        why_not = "cannot fork for Xvfb";
        return false;
    }
    if (pid == 0) {
        close(fds[0]);
        const std::string fd = std::to_string(fds[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-br", "-nolisten", "tcp",
               "-noreset", static_cast<char*>(nullptr));
        // This line runs only when exec fails. _exit skips the atexit handlers and stdio flushes
        // that the forked child shares with the parent.
        _exit(127);
    }
    // With the parent's write end closed, read returns 0 if Xvfb exits without writing, instead of
    // blocking forever.
    close(fds[1]);
    // Xvfb writes the display number once it takes connections.
    std::string number;
    pollfd p = {fds[0], POLLIN, 0};
    while (number.find('\n') == std::string::npos) {
        // Each wait lasts up to 15 seconds, and EINTR retries it. A timeout gives ready 0, so n
        // becomes 0 and the loop ends.
        int ready = poll(&p, 1, 15000);
        if (ready < 0 && errno == EINTR) continue;
        char buffer[32];
        ssize_t n = ready > 0 ? read(fds[0], buffer, sizeof buffer) : 0;
        if (n <= 0) break;
        number.append(buffer, size_t(n));
    }
    close(fds[0]);
    if (number.empty() || number.find('\n') == std::string::npos) {
        // The child is killed and reaped so that no zombie or stray server outlives the failed
        // start.
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        why_not = "Xvfb did not start";
        return false;
    }
    server.pid = pid;
    // For example, "99\n" yields ":99".
    server.display = ":" + number.substr(0, number.find('\n'));
    return true;
}

void stop_private_xvfb(PRIVATE_XVFB& server) {
    if (server.pid > 0) {
        kill(server.pid, SIGTERM);
        waitpid(server.pid, nullptr, 0);
    }
    server = PRIVATE_XVFB{};
}
