// Shared pieces of the fuzz targets: a failed check that stops the run, and a
// reader that turns the fuzzer's bytes into settings. Header only, so the
// ordinary tests can include it too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// A wrong result found by a target: report where and abort, so libFuzzer
// keeps the input as a crasher.
#define FUZZ_CHECK(cond)                                                                 \
    do {                                                                                 \
        if (!(cond)) {                                                                   \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
            std::abort();                                                                \
        }                                                                                \
    } while (0)

// Settings taken from the front of the input; past its end every read gives 0.
// The input in a block of exactly its size, so a read past the end is caught.
inline std::unique_ptr<uint8_t[]> exact_copy(const uint8_t* data, size_t size) {
    std::unique_ptr<uint8_t[]> copy(new uint8_t[size ? size : 1]);
    if (size) std::memcpy(copy.get(), data, size);
    return copy;
}

struct FuzzBytes {
    const uint8_t* data;
    size_t size;
    size_t pos = 0;

    FuzzBytes(const uint8_t* d, size_t n) : data(d), size(n) {}
    size_t remaining() const { return size - pos; }
    uint8_t u8() { return pos < size ? data[pos++] : 0; }
    uint16_t u16() { uint16_t lo = u8(); return uint16_t(lo | u8() << 8); }
    uint32_t u32() { uint32_t lo = u16(); return lo | uint32_t(u16()) << 16; }
    int16_t s16() { return int16_t(u16()); }
    int32_t s32() { return int32_t(u32()); }
    // A value in low..high (inclusive).
    int32_t range(int32_t low, int32_t high) {
        uint32_t span = uint32_t(high - low) + 1;
        uint32_t v = span > 0xFFFF ? u32() : span > 0xFF ? u16() : u8();
        return span ? low + int32_t(v % span) : low + int32_t(v);
    }
    // What is left, as n bytes from the current position.
    const uint8_t* rest() const { return data + pos; }
};

// A private temporary folder that a target works in during each input; the
// fuzzer's own folder is current again between inputs, so relative corpus
// paths keep working. It lies in $TMPDIR/kinetor-fuzz-UID (scripts/fuzz.sh
// points TMPDIR at a memory file system where there is one) and is removed
// when the run ends.
struct FuzzFolder {
    std::string path, home;
    explicit FuzzFolder(const char* name) {
        char here[4096];
        home = getcwd(here, sizeof here) ? here : ".";
        const char* tmp = std::getenv("TMPDIR");
        std::string scratch = std::string(tmp && *tmp ? tmp : "/tmp") + "/kinetor-fuzz-" + std::to_string(getuid());
        mkdir(scratch.c_str(), 0700);  // an existing one is fine
        std::string templ = scratch + "/" + name + "-XXXXXX";
        if (!mkdtemp(&templ[0])) std::abort();
        path = templ;
        folders().push_back(path);
        static bool registered = std::atexit(remove_folders) == 0;
        (void)registered;
    }
    void enter() const { if (chdir(path.c_str()) != 0) std::abort(); }
    void leave() const { if (chdir(home.c_str()) != 0) std::abort(); }
    // A file of the folder, by its absolute path.
    std::string file(const std::string& name) const { return path + "/" + name; }

private:
    static std::vector<std::string>& folders() {
        static std::vector<std::string>* all = new std::vector<std::string>;
        return *all;
    }
    static int remove_entry(const char* p, const struct stat*, int, struct FTW*) { return std::remove(p); }
    static void remove_folders() {
        for (const std::string& f : folders()) nftw(f.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS);
    }
};

// Writes bytes to path whole; aborts when it cannot (the scratch folder is ours).
inline void write_fuzz_file(const std::string& path, const uint8_t* data, size_t size) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) std::abort();
    if (size && std::fwrite(data, 1, size, f) != size) std::abort();
    if (std::fclose(f) != 0) std::abort();
}
