/*
 * Runs a test body in a forked child and sends the strings it reports back over a pipe, each
 * ending in a NUL byte, while the parent reads them against a deadline. A child that has not
 * closed the pipe by the deadline is killed, and it is always reaped. adopt_orphans sets the
 * subreaper flag so that processes a killed child started are reparented here, and
 * wait_for_every_child then reaps them.
 */
#include "support/child_process.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
// Loops over short writes and retries on EINTR; any other error or a zero-byte write ends it
// silently.
void write_all(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        done += size_t(n);
    }
}
}  // namespace

CHILD_RUN run_in_child(const std::function<void(std::vector<std::string>&)>& body, int limit_ms) {
    CHILD_RUN run;
    int pipe_fds[2];
    // On a failed pipe or fork, the default run is returned: not finished, status -1, no fields.
    if (pipe(pipe_fds) != 0) return run;
    pid_t pid = fork();
    if (pid < 0) {
        close(pipe_fds[0]);
        close(pipe_fds[1]);
        return run;
    }
    if (pid == 0) {
        close(pipe_fds[0]);
        std::vector<std::string> fields;
        body(fields);
        std::string text;
        // Ending every field with a NUL keeps empty fields, but a field that itself contains a NUL
        // comes back as two.
        for (const std::string& f : fields) text += f + '\0';
        write_all(pipe_fds[1], text);
        _exit(0);
    }
    // The parent must drop its write end, or read would never see end of file when the child
    // exits.
    close(pipe_fds[1]);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms);
    std::string text;
    bool open = true;
    while (open) {
        // The time left is worked out afresh on each pass, so retries after EINTR never stretch
        // the deadline.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd p = {pipe_fds[0], POLLIN, 0};
        int r = poll(&p, 1, int(left.count()));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        char chunk[4096];
        ssize_t n = read(pipe_fds[0], chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) open = false;
        else text.append(chunk, size_t(n));
    }
    close(pipe_fds[0]);
    // open is still true only if the deadline passed or poll failed before end of file.
    if (open) kill(pid, SIGKILL);
    while (waitpid(pid, &run.status, 0) < 0 && errno == EINTR) {}
    run.finished = !open && WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0;
    size_t start = 0;
    // Bytes after the last NUL, such as a field cut short by the kill, are dropped.
    for (size_t i = 0; i < text.size(); i++)
        if (text[i] == '\0') {
            run.fields.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    return run;
}

void adopt_orphans(bool on) { prctl(PR_SET_CHILD_SUBREAPER, on ? 1 : 0); }

bool wait_for_every_child(int limit_ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms);
    for (;;) {
        int status;
        const pid_t pid = waitpid(-1, &status, WNOHANG);
        // ECHILD means no child is left, adopted ones included.
        if (pid < 0 && errno == ECHILD) return true;
        if (pid > 0) continue;
        if (std::chrono::steady_clock::now() > end) return false;
        // poll with no descriptors waits about one millisecond between checks.
        poll(nullptr, 0, 1);
    }
}
