// One 256 x 1024 sheet load split into its steps: the TGA read, the colour
// reduction, cutting the tiles, laying the page and the RGB tables. Every
// step but the reduction should take under half of its time.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "platform/byte_io.h"
#include "support/fresh_textures.h"
#include "textures/textures.h"

namespace {

// Builds an uncompressed 24-bit true-colour TGA of 256 by 1024 pixels in memory, and the fixed
// noise seed gives the same bytes on every run. The first channel byte wraps near the right edge:
// x=250 with noise 9 gives 259, stored as 3.
std::vector<uint8> sheet_file() {
    ByteWriter out;
    out.u8(0), out.u8(0), out.u8(2);
    out.zeros(9);
    out.u16(256), out.u16(1024);
    out.u8(24), out.u8(0x20);
    std::mt19937 noise(7);
    for (int y = 0; y < 1024; y++)
        for (int x = 0; x < 256; x++) {
            out.u8(uint8(x + (noise() & 15)));
            out.u8(uint8(y / 4));
            out.u8(uint8((x ^ y) & 0xF0));
        }
    return out.buf;
}

// Runs the load steps once, in order (read, reduce, cut), so each benchmark below times one step
// on the earlier steps' real output. The cells start at -1, and every map slot is set free before
// the cut.
struct Loaded {
    std::vector<uint8> file = sheet_file();
    TGA_IMAGE image;
    TEXTURE_BUILD build;
    Loaded() {
        textures_fresh_state();
        IMAGE_REFUSAL why;
        read_tga(file.data(), file.size(), image, why);
        build.cells.assign(RGB_CELLS, -1);
        reduce_tga(image, false, build.cells.data(), build.sheet_pixels, build.palette, why);
        build.sheet_width = image.width;
        build.sheet_height = image.height;
        for (TEXTURE_INFO& m : build.maps) m = TEXTURE_INFO{TEXTURE_FREE, TEXTURE_FREE_SIZE, TEXTURE_FREE_SIZE};
        cut_texture_tiles(build);
    }
};

Loaded& loaded() {
    static Loaded l;
    return l;
}

void BM_Decode(benchmark::State& state) {
    Loaded& l = loaded();
    for (auto _ : state) {
        TGA_IMAGE image;
        IMAGE_REFUSAL why;
        benchmark::DoNotOptimize(read_tga(l.file.data(), l.file.size(), image, why));
    }
}

void BM_Quantise(benchmark::State& state) {
    Loaded& l = loaded();
    std::vector<sint16> cells(RGB_CELLS);
    for (auto _ : state) {
        std::vector<uint8> pixels;
        uint8 palette[PALETTE_BYTES];
        IMAGE_REFUSAL why;
        benchmark::DoNotOptimize(reduce_tga(l.image, false, cells.data(), pixels, palette, why));
    }
}

void BM_Cut(benchmark::State& state) {
    Loaded& l = loaded();
    for (auto _ : state) benchmark::DoNotOptimize(cut_texture_tiles(l.build));
}

void BM_Lay(benchmark::State& state) {
    Loaded& l = loaded();
    for (auto _ : state) benchmark::DoNotOptimize(move_tmaps(l.build, false));
}

// The palette is copied once. RGB_LOOKUP is refilled from the reduction's cells on every pass, so
// each table build starts from the same lookup.
void BM_Tables(benchmark::State& state) {
    Loaded& l = loaded();
    std::memcpy(game_palette, l.build.palette, PALETTE_BYTES);
    for (auto _ : state) {
        std::memcpy(RGB_LOOKUP, l.build.cells.data(), sizeof RGB_LOOKUP);
        build_rgb_light_tables(0, 0);
    }
}

}  // namespace

// These are registered after the namespace closes; the functions are still visible here because
// they are in the same file.
BENCHMARK(BM_Decode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Quantise)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Cut)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lay)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Tables)->Unit(benchmark::kMillisecond);
