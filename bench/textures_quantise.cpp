// The colour quantiser on a 256 x 1024 true-colour sheet. With
// KINETOR_QUANTISE_SHEET naming a binary PPM that sheet is used (and the
// result written to KINETOR_QUANTISE_OUT as a PPM of palette colours, for
// scripts/quantise_bench.sh); otherwise a synthetic sheet of gradients and
// noise.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "textures/colour_quantiser.h"

namespace {

// Passed unchanged as the key argument of every quantise_image call.
constexpr uint32 SHEET_KEY = 0x40FF00FF;

struct Sheet {
    int width = 256, height = 1024;
    std::vector<uint8> rgb;
};

// Accepts only a binary PPM header with a maximum value of 255 and sides within 4096 by 8192, and
// fails on any other header or a short pixel read, so the caller falls back to the synthetic
// sheet. The fgetc drops the one whitespace byte that ends the header.
bool read_ppm(const char* path, Sheet& s) {
    FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    int maxval = 0;
    bool ok = std::fscanf(f, "P6 %d %d %d", &s.width, &s.height, &maxval) == 3 && maxval == 255 &&
              s.width > 0 && s.height > 0 && s.width <= 4096 && s.height <= 8192 && std::fgetc(f) != EOF;
    if (ok) {
        s.rgb.resize(size_t(s.width) * s.height * 3);
        ok = std::fread(s.rgb.data(), 1, s.rgb.size(), f) == s.rgb.size();
    }
    std::fclose(f);
    return ok;
}

// Each band of 256 rows changes one channel formula. Band 0 is pure gradients, band 1 takes green
// from (x*y)>>6 cut to a byte, band 2 has noisy blue and band 3 random red. At x=100, y=300 (band
// 1), green is 30000>>6 = 468, stored as 212. The fixed seed gives every run the same sheet.
Sheet synthetic_sheet() {
    Sheet s;
    s.rgb.resize(size_t(s.width) * s.height * 3);
    std::mt19937 rng(5);
    for (int y = 0; y < s.height; y++)
        for (int x = 0; x < s.width; x++) {
            uint8* p = &s.rgb[(size_t(y) * s.width + x) * 3];
            int band = y / 256;
            p[0] = uint8(band == 3 ? rng() : x);
            p[1] = uint8(band == 1 ? (x * y) >> 6 : y & 255);
            p[2] = uint8(band == 2 ? rng() % 64 + x / 2 : 255 - x);
        }
    return s;
}

void BM_QuantiseSheet(benchmark::State& state) {
    Sheet sheet;
    const char* in = std::getenv("KINETOR_QUANTISE_SHEET");
    if (!in || !read_ppm(in, sheet)) sheet = synthetic_sheet();
    const sint32 n = sheet.width * sheet.height;
    std::vector<uint8> indices(static_cast<size_t>(n)), palette(768);
    std::vector<sint16> cells(32768);
    for (auto _ : state) {
        // Each cell is set back to -1, so every pass starts from the same table and not the one
        // the last pass left.
        std::fill(cells.begin(), cells.end(), sint16(-1));
        quantise_image(sheet.rgb.data(), indices.data(), palette.data(), n, SHEET_KEY, cells.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * n);
    state.SetLabel("items = texels");
    if (const char* out = std::getenv("KINETOR_QUANTISE_OUT")) {
        if (FILE* f = std::fopen(out, "wb")) {
            std::fprintf(f, "P6\n%d %d\n255\n", sheet.width, sheet.height);
            // Each index picks a three-byte entry of the 768-byte palette, so the file holds the
            // quantised colours.
            for (uint8 i : indices) std::fwrite(&palette[3 * i], 1, 3, f);
            std::fclose(f);
        }
    }
}
BENCHMARK(BM_QuantiseSheet)->Unit(benchmark::kMillisecond);

}  // namespace
