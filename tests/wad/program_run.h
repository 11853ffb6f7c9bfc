// The real program run in a child process without a display, as a build
// server starts it: its exit status and what it wrote.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

struct PROGRAM_RUN {
    bool finished = false;
    int status = -1;     // exit status when it exited
    std::string output;  // stdout and stderr
};

// Which program runs, and as whom: the program users run, or the one with
// the test seam (kinetor_held); this user, or another one (a privileged test
// only: the child takes the id before it enters the folder).
struct RUN_OPTIONS {
    const char* program = KINETOR_PROGRAM;
    uid_t user = uid_t(-1);  // -1: this user
};

// Runs the program with the arguments in folder, TMPDIR set to tmpdir and
// no display or login session; killed after limit_ms. address_limit, when not
// 0, is its address space in bytes (RLIMIT_AS). A watch is called with the
// program's process id over and over while it runs. environment: "NAME=value"
// entries set after the display and session are taken away.
inline PROGRAM_RUN run_program(const std::vector<std::string>& args, const std::string& folder,
                               const std::string& tmpdir, int limit_ms = 60000, size_t address_limit = 0,
                               const std::function<void(pid_t)>& watch = {},
                               const std::vector<std::string>& environment = {},
                               const RUN_OPTIONS& options = RUN_OPTIONS()) {
    PROGRAM_RUN run;
    // A name of its own, so programs run at once in one folder keep their words apart.
    static std::atomic<int> runs{0};
    const std::string out_path = folder + "/.program-output-" + std::to_string(getpid()) + "-" + std::to_string(runs++);
    pid_t pid = fork();
    if (pid == 0) {
        int fd = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (options.user != uid_t(-1) &&
            (setgroups(0, nullptr) != 0 || setresgid(options.user, options.user, options.user) != 0 ||
             setresuid(options.user, options.user, options.user) != 0))
            _exit(123);
        if (fd < 0 || chdir(folder.c_str()) != 0) _exit(120);
        dup2(fd, 1);
        dup2(fd, 2);
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        unsetenv("SDL_VIDEODRIVER");
        unsetenv("XDG_RUNTIME_DIR");
        setenv("TMPDIR", tmpdir.c_str(), 1);
        for (const std::string& e : environment) putenv(const_cast<char*>(e.c_str()));
        if (address_limit) {
            struct rlimit limit = {rlim_t(address_limit), rlim_t(address_limit)};
            if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(122);
        }
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(options.program));
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(options.program, argv.data());
        _exit(121);
    }
    if (pid < 0) return run;
    int status = 0;
    auto start = std::chrono::steady_clock::now();
    for (;;) {
        pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            run.finished = WIFEXITED(status);
            run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            break;
        }
        if (std::chrono::steady_clock::now() - start > std::chrono::milliseconds(limit_ms)) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            break;
        }
        if (watch) watch(pid);
        else std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::ifstream in(out_path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    run.output = text.str();
    unlink(out_path.c_str());
    return run;
}

// An X display number nobody serves: no socket, no lock file, no TCP
// listener. Private servers take the lowest free numbers, far below it.
inline int dead_display_number() {
    for (int n = 597;; n++) {
        struct stat st;
        if (stat(("/tmp/.X11-unix/X" + std::to_string(n)).c_str(), &st) == 0 ||
            stat(("/tmp/.X" + std::to_string(n) + "-lock").c_str(), &st) == 0)
            continue;
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_port = htons(uint16_t(6000 + n));
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const bool listened = connect(fd, reinterpret_cast<const sockaddr*>(&at), sizeof at) == 0;
        close(fd);
        if (!listened) return n;
    }
}

// One line of "strace -f -o": "<pid> <call>(<arguments>) = <result>". False
// for lines of another form (resumed calls, signals, exits).
inline bool strace_call_line(const std::string& line, std::string& pid, std::string& call) {
    const size_t digits = line.find_first_not_of("0123456789");
    if (digits == 0 || digits == std::string::npos || line[digits] != ' ') return false;
    const size_t start = line.find_first_not_of(' ', digits);
    const size_t open = line.find('(', start);
    if (start == std::string::npos || open == std::string::npos ||
        line.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_", start) != open)
        return false;
    pid = line.substr(0, digits);
    call = line.substr(start, open - start);
    return true;
}
