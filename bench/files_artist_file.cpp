// Artist file save and load of a large model (60 objects of 2000 vertices,
// 500 animations of 100 frames) beside save_file and load_file of the same
// bytes. The load's compiles are timed apart, to be taken off it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "files/files.h"
#include "platform/platform.h"
#include "support/screen/demo_model.h"
#include "support/fresh_files.h"
#include "winsys/winsys.h"

namespace {

enum { NODES = 60, VERTICES_EACH = 2000, ANIMS = 500, FRAMES = 100 };

struct Model {
    std::string path;
    Model() {
        keep_freed_memory();  // as the program does at start
        files_fresh_state();
        headless_script_throw_when_empty(false);
        char folder[] = "/tmp/kinetor-pam-bench-XXXXXX";
        path = std::string(mkdtemp(folder)) + "/model.PAM";
        build_tree_model(NODES, NODES * VERTICES_EACH, 500);
        for (int a = 0; a < ANIMS; a++) {
            EDIT_ANIM& anim = anim_table[a];
            anim.used = 1;
            anim.frame_count = FRAMES;
            std::snprintf(anim.name, sizeof anim.name, "anim %d", a);
            anim.frames.assign(size_t(FRAMES) * size_t(anim_frame_triples(NODES)), EDIT_VECTOR{});
            for (size_t k = 0; k < anim.frames.size(); k++)
                anim.frames[k] = EDIT_VECTOR{0.001 * double(k % 997), 0.002 * a, -0.003 * double(k % 31)};
        }
        anim_count = ANIMS;
        std::snprintf(path_buffer, sizeof path_buffer, "%s", path.c_str());
        save_artist();
    }
    ~Model() {
        std::remove(path.c_str());
        rmdir(path.substr(0, path.rfind('/')).c_str());
    }
};

Model& model_once() {
    static Model m;
    return m;
}

void BM_SaveArtist(benchmark::State& state) {
    Model& m = model_once();
    for (auto _ : state) {
        std::snprintf(path_buffer, sizeof path_buffer, "%s", m.path.c_str());
        if (!save_artist()) state.SkipWithError("save failed");
    }
    state.counters["bytes"] = double(artist_file_size());
}
BENCHMARK(BM_SaveArtist)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SaveFileSameBytes(benchmark::State& state) {
    Model& m = model_once();
    ByteWriter out;
    write_artist(out);
    for (auto _ : state)
        if (!save_file(m.path.c_str(), out.buf.data(), out.buf.size())) state.SkipWithError("save failed");
    state.counters["bytes"] = double(out.buf.size());
}
BENCHMARK(BM_SaveFileSameBytes)->Unit(benchmark::kMillisecond)->UseRealTime();

// The whole load, its 60 compiles included.
void BM_LoadArtist(benchmark::State& state) {
    Model& m = model_once();
    for (auto _ : state) {
        std::snprintf(path_buffer, sizeof path_buffer, "%s", m.path.c_str());
        if (!load_artist()) state.SkipWithError("load failed");
    }
}
BENCHMARK(BM_LoadArtist)->Unit(benchmark::kMillisecond)->UseRealTime();

// What the load spends compiling: to be taken off BM_LoadArtist.
void BM_LoadCompiles(benchmark::State& state) {
    model_once();
    for (auto _ : state)
        for (int i = 0; i < object_count; i++) build_object(i, nullptr);
}
BENCHMARK(BM_LoadCompiles)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LoadFileSameBytes(benchmark::State& state) {
    Model& m = model_once();
    for (auto _ : state) {
        uint8* bytes = load_file(m.path.c_str());
        if (!bytes) state.SkipWithError("load failed");
        benchmark::DoNotOptimize(bytes);
        std::free(bytes);
    }
}
BENCHMARK(BM_LoadFileSameBytes)->Unit(benchmark::kMillisecond)->UseRealTime();

// load_file into a block already touched: the read alone, without the
// fresh memory a load of a new model needs (page faults are most of the
// cost on some machines).
void BM_LoadFileIntoTouchedBlock(benchmark::State& state) {
    Model& m = model_once();
    const size_t size = size_t(artist_file_size());
    std::vector<uint8> block(size, 1);
    for (auto _ : state)
        if (!load_file(m.path.c_str(), block.data(), block.size())) state.SkipWithError("load failed");
}
BENCHMARK(BM_LoadFileIntoTouchedBlock)->Unit(benchmark::kMillisecond)->UseRealTime();

// The four side by side in alternating rounds, one file size: the load
// against a read of the same bytes from the page cache (into a block read
// before, as dd to /dev/null does; and into fresh memory, as a load of a
// new model needs), the save against a dd if=/dev/zero bs=1M conv=fsync of
// the same size (a new file written in 1 MiB blocks, then fsync). Medians
// and minimums in ms, and the ratios of both, as counters.
double ms_since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

bool read_whole(const char* path, uint8* into, size_t size) {
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = read_exactly(fd, into, size);
    close(fd);
    return ok;
}

bool dd_fsync(const std::string& path, size_t size) {
    static std::vector<uint8> block(size_t(1) << 20, 0);
    std::remove(path.c_str());
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    bool ok = true;
    for (size_t done = 0; ok && done < size;) {
        const size_t n = std::min(block.size(), size - done);
        ok = write(fd, block.data(), n) == ssize_t(n);
        done += n;
    }
    ok = ok && fsync(fd) == 0;
    return close(fd) == 0 && ok;
}

struct TIMES {
    std::vector<double> t;
    double median() {
        std::sort(t.begin(), t.end());
        return t[t.size() / 2];
    }
    double minimum() { return *std::min_element(t.begin(), t.end()); }
};

void BM_ArtistAgainstPlainIo(benchmark::State& state) {
    Model& m = model_once();
    const size_t size = size_t(artist_file_size());
    const std::string dd_path = m.path + ".dd";
    std::vector<uint8> block(size, 1);
    TIMES load, read_cached, read_fresh, save, dd;
    std::snprintf(path_buffer, sizeof path_buffer, "%s", m.path.c_str());
    load_artist();  // the model in memory is the loaded one from here on
    bool read_first = false;
    for (auto _ : state) {
        // The load and the read take turns going first: the one that goes
        // second finds part of the file's pages in the processor's cache.
        for (int turn = 0; turn < 2; turn++) {
            if ((turn == 0) == read_first) {
                const auto t0 = std::chrono::steady_clock::now();
                if (!read_whole(m.path.c_str(), block.data(), size)) state.SkipWithError("read failed");
                read_cached.t.push_back(ms_since(t0));
            } else {
                std::snprintf(path_buffer, sizeof path_buffer, "%s", m.path.c_str());
                const auto t0 = std::chrono::steady_clock::now();
                if (!load_artist()) state.SkipWithError("load failed");
                load.t.push_back(ms_since(t0));
            }
        }
        read_first = !read_first;
        auto t0 = std::chrono::steady_clock::now();
        {
            std::unique_ptr<uint8[]> fresh(new uint8[size]);
            if (!read_whole(m.path.c_str(), fresh.get(), size)) state.SkipWithError("read failed");
        }
        read_fresh.t.push_back(ms_since(t0));
        std::snprintf(path_buffer, sizeof path_buffer, "%s", m.path.c_str());
        t0 = std::chrono::steady_clock::now();
        if (!save_artist()) state.SkipWithError("save failed");
        save.t.push_back(ms_since(t0));
        t0 = std::chrono::steady_clock::now();
        if (!dd_fsync(dd_path, size)) state.SkipWithError("dd failed");
        dd.t.push_back(ms_since(t0));
    }
    std::remove(dd_path.c_str());
    if (std::getenv("KINETOR_BENCH_ROUNDS")) {
        for (size_t i = 0; i < save.t.size(); i++)
            std::fprintf(stderr, "round %zu (%s first): load %.1f read %.1f save %.1f dd %.1f ms\n", i,
                         i % 2 ? "read" : "load", load.t[i],
                         read_cached.t[i], save.t[i], dd.t[i]);
    }
    state.counters["bytes"] = double(size);
    state.counters["load_med"] = load.median();
    state.counters["load_min"] = load.minimum();
    state.counters["read_cached_med"] = read_cached.median();
    state.counters["read_cached_min"] = read_cached.minimum();
    state.counters["read_fresh_med"] = read_fresh.median();
    state.counters["load_x_cached_med"] = load.median() / read_cached.median();
    state.counters["load_x_cached_min"] = load.minimum() / read_cached.minimum();
    state.counters["load_x_fresh_med"] = load.median() / read_fresh.median();
    state.counters["save_med"] = save.median();
    state.counters["save_min"] = save.minimum();
    state.counters["dd_med"] = dd.median();
    state.counters["dd_min"] = dd.minimum();
    state.counters["save_x_dd_med"] = save.median() / dd.median();
    state.counters["save_x_dd_min"] = save.minimum() / dd.minimum();
}
BENCHMARK(BM_ArtistAgainstPlainIo)->Iterations(10)->Unit(benchmark::kMillisecond);

}  // namespace
