// What a whole-file save costs beside a plain write of the same bytes: the
// temporary, its fsync, the rename and the folder's fsync, and the clean-up
// of earlier killed saves (a folder scan). The files go to a fresh folder
// under $TMPDIR (or /tmp), so the figures are that file system's.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "support/fresh_winsys.h"
#include "winsys/winsys.h"

namespace {

std::string bench_folder() {
    static std::string folder;
    if (folder.empty()) {
        const char* tmp = std::getenv("TMPDIR");
        std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/kinetor-bench-XXXXXX";
        std::vector<char> name(templ.begin(), templ.end());
        name.push_back(0);
        if (mkdtemp(name.data())) folder = name.data();
    }
    return folder;
}

void BM_SaveFile(benchmark::State& state) {
    winsys_fresh_state();
    std::vector<uint8> data(size_t(state.range(0)), 0x5A);
    std::string file = bench_folder() + "/save.prk";
    for (auto _ : state)
        if (save_file(file.c_str(), data.data(), data.size()) != sint32(data.size())) state.SkipWithError("save failed");
    state.SetBytesProcessed(state.iterations() * state.range(0));
    unlink(file.c_str());
}

// open, write, close: no temporary and nothing synced.
void BM_PlainWrite(benchmark::State& state) {
    std::vector<uint8> data(size_t(state.range(0)), 0x5A);
    std::string file = bench_folder() + "/plain.prk";
    for (auto _ : state) {
        int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0 || write(fd, data.data(), data.size()) != ssize_t(data.size())) state.SkipWithError("write failed");
        close(fd);
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
    unlink(file.c_str());
}

// The same plain write with the file's own fsync: what durability alone costs.
void BM_PlainWriteSynced(benchmark::State& state) {
    std::vector<uint8> data(size_t(state.range(0)), 0x5A);
    std::string file = bench_folder() + "/synced.prk";
    for (auto _ : state) {
        int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0 || write(fd, data.data(), data.size()) != ssize_t(data.size()) || fsync(fd) != 0)
            state.SkipWithError("write failed");
        close(fd);
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
    unlink(file.c_str());
}

}  // namespace

BENCHMARK(BM_SaveFile)->Arg(4 << 10)->Arg(256 << 10)->Arg(5 << 20)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainWrite)->Arg(4 << 10)->Arg(256 << 10)->Arg(5 << 20)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainWriteSynced)->Arg(4 << 10)->Arg(256 << 10)->Arg(5 << 20)->Unit(benchmark::kMillisecond)->UseRealTime();
