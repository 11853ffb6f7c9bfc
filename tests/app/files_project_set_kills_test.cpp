// Whole-set saves killed at random moments: every section stays the old or
// the new file, whole, and nothing is left beside the six.
// KINETOR_KILL_LOOP=full runs the long form (250 kills; scripts/kill_loop.sh)
// and prints its figures.
#include <dirent.h>
#include <sys/stat.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <random>
#include <thread>

#include "app/project_set_fixture.h"
#include "support/child_process.h"

namespace {
// The result is sorted and leaves out "." and "..", so it can be compared directly with the sorted
// six names. A folder that cannot be opened gives an empty list.
std::vector<std::string> names_in(const std::string& folder) {
    std::vector<std::string> names;
    DIR* d = opendir(folder.c_str());
    if (!d) return names;
    while (dirent* e = readdir(d)) {
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.push_back(e->d_name);
    }
    closedir(d);
    std::sort(names.begin(), names.end());
    return names;
}
}  // namespace

TEST_F(ProjectSetTest, KilledSetSavesLeaveEverySectionWholeAndNothingBeside) {
    const char* form = std::getenv("KINETOR_KILL_LOOP");
    // The long form only runs when the variable is exactly "full". Any other value runs 20 kills.
    const bool full = form && std::strcmp(form, "full") == 0;
    const int kills = full ? 250 : 20;
    std::unique_ptr<PROJECT_BYTES> versions[2] = {std::make_unique<PROJECT_BYTES>(),
                                                  std::make_unique<PROJECT_BYTES>()};
    std::string problem;
    for (int v = 0; v < 2; v++) {
        build_project(v);
        // Versions 0 and 1 come from different projects, so each section has two known byte
        // images. A file that matches neither is a torn write.
        ASSERT_EQ(serialise_project(*versions[v], problem, false), 1) << problem;
    }
    for (int s = 0; s < SECTIONS; s++) ASSERT_TRUE(versions[0]->present[s] && versions[1]->present[s]) << s;
    // The set lives in a folder of its own, so anything left beside it shows.
    const std::string folder = path("set");
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    const std::string target = folder + "/loop.prk";
    // The set starts as version 0, so even a kill before the child's first save finds six known
    // files.
    ASSERT_EQ(write_project_set(target.c_str(), *versions[0], problem), 1) << problem;
    std::vector<std::string> six;
    for (int s = 0; s < SECTIONS; s++) six.push_back(std::string("loop.") + section_extensions[s]);
    std::sort(six.begin(), six.end());

    // The seed comes from the clock and is traced, so a failing run reports the seed that drew its
    // sleeps.
    unsigned seed = unsigned(std::chrono::steady_clock::now().time_since_epoch().count());
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    // A set save takes a few milliseconds; the kills fall anywhere in one.
    auto started = std::chrono::steady_clock::now();
    // This timed save of version 1 measures how long one set save takes, with a floor of 200
    // microseconds. Sleeps are drawn in [0, 3 × that), so kills fall before, inside and between
    // saves.
    ASSERT_EQ(write_project_set(target.c_str(), *versions[1], problem), 1) << problem;
    const long save_us = std::max<long>(
        200, long(std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started).count()));
    int inside = 0, in_flight = 0, left_after_kill = 0, left_after_start = 0, mixed = 0;
    // A save killed while it replaces files has a helper finishing the
    // renames; it is waited for, as the files are looked at once it ends.
    adopt_orphans(true);
    for (int round = 0; round < kills; round++) {
        // The child writes 'r' once it runs, 'b' before each save and 's' after it. The parent
        // waits for 'r' so the sleep starts from a running child. After the kill, the last byte
        // shows whether the kill landed inside a save.
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(ready[0]);
            std::string why;
            if (write(ready[1], "r", 1) != 1) _exit(1);
            // The first version saved alternates with the round, then the child switches on every
            // save. Either version can therefore be mid-write when the kill lands.
            for (int v = round & 1;; v ^= 1) {
                if (write(ready[1], "b", 1) != 1) _exit(1);
                if (!write_project_set(target.c_str(), *versions[v], why)) _exit(2);
                if (write(ready[1], "s", 1) != 1) _exit(1);
            }
        }
        // The parent closes its write end, so the drain loop below reaches end of file once the
        // killed child's end is gone.
        close(ready[1]);
        char c;
        ASSERT_EQ(read(ready[0], &c, 1), 1);
        std::this_thread::sleep_for(std::chrono::microseconds(random() % unsigned(3 * save_us)));
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        // This is counted before the helpers are waited for. It shows kills that left the folder
        // different from the six while a helper was still at work.
        in_flight += names_in(folder) != six;
        ASSERT_TRUE(wait_for_every_child(5000)) << "round " << round << ": a save's helper did not end";
        char last = 'r';
        while (read(ready[0], &c, 1) == 1) last = c;
        close(ready[0]);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the saving child failed";
        inside += last == 'b';
        int news = 0;
        // Each section must be whole, either version 0 or version 1. A section equal to both
        // counts as old, so news only counts sections that differ.
        for (int s = 0; s < SECTIONS; s++) {
            const std::vector<uint8> now = read_bytes(folder + "/loop." + section_extensions[s]);
            const bool old_one = now == versions[0]->sections[s].buf, new_one = now == versions[1]->sections[s].buf;
            ASSERT_TRUE(old_one || new_one) << "round " << round << ": " << section_extensions[s] << " holds "
                                            << now.size() << " bytes of neither version";
            news += new_one && !old_one;
        }
        // A mix of old and new sections is counted and reported, but not failed: each section is
        // only required to be whole.
        mixed += news != 0 && news != SECTIONS;
        const std::vector<std::string> names = names_in(folder);
        // Any extra name after a kill must be one of the save's temporaries, and it is counted.
        // The test ends by requiring that count to be 0.
        if (names != six) {
            left_after_kill++;
            for (const std::string& n : names) {
                if (std::find(six.begin(), six.end(), n) == six.end()) {
                    EXPECT_TRUE(is_save_temporary(n.c_str())) << n;
                }
            }
        }
        // What the program's start-up does in the folders it writes.
        remove_stale_save_temporaries(folder.c_str());
        left_after_start += names_in(folder) != six;
        // The folder must hold exactly the six before the next round. Otherwise a leftover would
        // be blamed on a later kill.
        ASSERT_EQ(names_in(folder), six) << "round " << round;
    }
    adopt_orphans(false);
    EXPECT_GT(inside, 0) << "no kill landed inside a save";
    EXPECT_EQ(left_after_kill, 0) << "kills that left a temporary beside the six";
    EXPECT_EQ(left_after_start, 0) << "temporaries the start-up clean-up kept";
    if (full)
        std::printf("set kill loop: %d kills, %d inside a save, %d while a helper was renaming, "
                    "%d left a mix of old and new sections, %d left a file beside the six once the "
                    "killed save ended, %d after the next start-up\n",
                    kills, inside, in_flight, mixed, left_after_kill, left_after_start);
}
