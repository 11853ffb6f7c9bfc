// Acting as another user in a child, for the tests of folders users share.
#pragma once

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

// f run in a child as user (0: as root, ids unchanged): its result as the
// exit status (99: the ids could not be taken). Nothing else runs in the
// test at the time.
inline int as_user(uid_t user, const std::function<int()>& f) {
    const pid_t pid = fork();
    if (pid == 0) {
        if (user != 0 &&
            (setgroups(0, nullptr) != 0 || setresgid(user, user, user) != 0 || setresuid(user, user, user) != 0))
            _exit(99);
        _exit(f());
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
