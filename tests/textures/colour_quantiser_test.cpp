#include "textures/colour_quantiser.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

constexpr uint32 SHEET_KEY = 0x40FF00FF;  // what the texture load passes
constexpr uint32 KEY_ONLY = 0x01FF00FF;   // key handling, no reservation

struct Result {
    std::vector<uint8> indices;
    std::array<uint8, 768> palette{};
    int status = 0;
};

Result quantise(const std::vector<uint8>& rgb, uint32 key_word) {
    Result r;
    sint32 n = sint32(rgb.size() / 3);
    // Exact-size buffers, so that a read or write past the texels shows.
    r.indices.assign(size_t(n), 0xAA);
    std::vector<sint16> cells(32768, -1);
    r.status = quantise_image(rgb.data(), r.indices.data(), r.palette.data(), n, key_word, cells.data());
    return r;
}

std::array<uint8, 3> entry(const Result& r, int i) { return {r.palette[3 * i], r.palette[3 * i + 1], r.palette[3 * i + 2]}; }
std::array<uint8, 3> rgb3(int a, int b, int c) { return {uint8(a), uint8(b), uint8(c)}; }

std::vector<uint8> repeat(std::initializer_list<std::array<uint8, 3>> colours, int times) {
    std::vector<uint8> out;
    for (int t = 0; t < times; t++)
        for (auto& c : colours) out.insert(out.end(), c.begin(), c.end());
    return out;
}

std::vector<uint8> random_texels(int n, unsigned seed, int levels = 256) {
    std::mt19937 rng(seed);
    std::vector<uint8> out(size_t(n) * 3);
    for (auto& b : out) b = uint8((rng() % levels) * (256 / levels));
    return out;
}

std::string source_dir() { return std::string(KINETOR_TESTS_DIR) + "/textures"; }

class QuantiserTest : public TempDirTest {
protected:
    // Runs the independent transcription over the same texels.
    ::testing::AssertionResult matches_reference(const std::vector<uint8>& rgb, uint32 key_word, const Result& r) {
        uint32 n = uint32(rgb.size() / 3);
        std::vector<uint8> bytes(8);
        for (int i = 0; i < 4; i++) {
            bytes[i] = uint8(key_word >> (8 * i));
            bytes[4 + i] = uint8(n >> (8 * i));
        }
        bytes.insert(bytes.end(), rgb.begin(), rgb.end());
        bytes.insert(bytes.end(), r.palette.begin(), r.palette.end());
        bytes.insert(bytes.end(), r.indices.begin(), r.indices.end());
        write_bytes(path("quantise.bin"), bytes);
        return reference_check(source_dir() + "/quantiser_reference.py", path("quantise.bin"), path("out.txt"));
    }
};

// The learning entries' start: component (i << 12) / size, 4 fraction bits.
int ramp(int i, int size) { return ((i << 12) / size) >> 4; }
// Network entry of cube colour (51a, 51b, 51c).
int cube_entry(int a, int b, int c) { return 128 + 25 * a + 5 * b + c; }

}  // namespace

TEST_F(QuantiserTest, AllKeyReservesEntryZeroAndLearnsNothing) {
    const std::vector<uint8> rgb = repeat({rgb3(255, 0, 255)}, 16);
    Result r = quantise(rgb, SHEET_KEY);
    ASSERT_EQ(r.status, 1);
    for (uint8 i : r.indices) EXPECT_EQ(i, 0);

    // Worked by hand: 127 entries on the grey start, the cube, and the four
    // editor colours swapped in front. Palette entry p is network entry p-1.
    std::array<std::array<uint8, 3>, 256> net{};
    for (int i = 0; i < 127; i++) net[i] = rgb3(ramp(i, 127), ramp(i, 127), ramp(i, 127));
    for (int a = 0; a < 5; a++)
        for (int b = 0; b < 5; b++)
            for (int c = 0; c < 5; c++) net[cube_entry(a, b, c)] = rgb3(51 * a, 51 * b, 51 * c);
    // (0,0,0) is entry 0 already; (124,252,252) is nearest to cube
    // (102,204,204), (60,120,120) to (51,102,102), (252,0,0) to (204,0,0).
    std::swap(net[1], net[cube_entry(2, 4, 4)]);
    std::swap(net[2], net[cube_entry(1, 2, 2)]);
    std::swap(net[3], net[cube_entry(4, 0, 0)]);
    EXPECT_EQ(entry(r, 0), rgb3(0, 0, 0));
    for (int p = 1; p < 256; p++) EXPECT_EQ(entry(r, p), net[p - 1]) << "palette entry " << p;
    // Spelled out: the entries the decoder shows beside its (20,40,40).
    EXPECT_EQ(entry(r, 1), rgb3(0, 0, 0));
    EXPECT_EQ(entry(r, 2), rgb3(102, 204, 204));
    EXPECT_EQ(entry(r, 3), rgb3(51, 102, 102));
    EXPECT_EQ(entry(r, 4), rgb3(204, 0, 0));
    EXPECT_EQ(entry(r, 5), rgb3(8, 8, 8));        // net 4: (16384 / 127) >> 4
    EXPECT_EQ(entry(r, 127), rgb3(253, 253, 253));  // net 126: the last learning entry
    EXPECT_EQ(entry(r, 128), rgb3(0, 0, 0));      // net 127: never written
    EXPECT_EQ(entry(r, 203), rgb3(2, 2, 2));      // the grey swapped out of entry 1
    EXPECT_TRUE(matches_reference(rgb, SHEET_KEY, r));
}

TEST_F(QuantiserTest, KeyAndOneColour) {
    const std::vector<uint8> rgb = repeat({rgb3(255, 0, 255), rgb3(10, 200, 30), rgb3(255, 0, 255)}, 40);
    for (uint32 key_word : {SHEET_KEY, KEY_ONLY}) {
        Result r = quantise(rgb, key_word);
        ASSERT_EQ(r.status, 1);
        int colour_index = r.indices[1];
        EXPECT_GE(colour_index, 1);
        EXPECT_EQ(entry(r, colour_index), rgb3(10, 200, 30));  // learned exactly
        for (size_t i = 0; i < r.indices.size(); i++) EXPECT_EQ(r.indices[i], i % 3 == 1 ? colour_index : 0) << i;
        EXPECT_EQ(entry(r, 0), rgb3(0, 0, 0));
        EXPECT_TRUE(matches_reference(rgb, key_word, r));
    }
}

TEST_F(QuantiserTest, ColoursOfOneCellShareTheFirstOnesIndex) {
    // (100,50,20) and (103,54,23) share cell (12,6,2); (180,90,10) does not.
    const std::vector<uint8> rgb = repeat({rgb3(100, 50, 20), rgb3(180, 90, 10), rgb3(103, 54, 23)}, 30);
    Result r = quantise(rgb, SHEET_KEY);
    ASSERT_EQ(r.status, 1);
    EXPECT_EQ(r.indices[0], r.indices[2]);
    EXPECT_NE(r.indices[0], r.indices[1]);
    // The shared index is the one nearest to the colour met first.
    int best = 1, best_d = 1 << 30;
    for (int p = 1; p < 256; p++) {
        auto e = entry(r, p);
        int d = (e[0] - 100) * (e[0] - 100) + (e[1] - 50) * (e[1] - 50) + (e[2] - 20) * (e[2] - 20);
        if (d < best_d) best_d = d, best = p;
    }
    EXPECT_EQ(r.indices[0], best);
    EXPECT_TRUE(matches_reference(rgb, SHEET_KEY, r));
}

TEST_F(QuantiserTest, ImageShorterThanTheSampleStep) {
    // 10 texels are 30 bytes, far less than the step of 1497: every step
    // wraps inside the copy (the exact-size buffers show any overrun).
    const std::vector<uint8> rgb = random_texels(10, 7);
    Result r = quantise(rgb, SHEET_KEY);
    ASSERT_EQ(r.status, 1);
    EXPECT_TRUE(matches_reference(rgb, SHEET_KEY, r));
}

TEST_F(QuantiserTest, WithoutKeyHandlingTheCubeFillsEntries128To252) {
    // The key colour is an ordinary colour here.
    std::vector<uint8> rgb = random_texels(300, 11, 4);
    rgb[0] = 255, rgb[1] = 0, rgb[2] = 255;
    Result r = quantise(rgb, 0x00FF00FF);
    ASSERT_EQ(r.status, 1);
    int cube_kept = 0;
    for (int a = 0; a < 5; a++)
        for (int b = 0; b < 5; b++)
            for (int c = 0; c < 5; c++) cube_kept += entry(r, cube_entry(a, b, c)) == rgb3(51 * a, 51 * b, 51 * c);
    EXPECT_GE(cube_kept, 125 - 4);  // all but those swapped with the editor colours
    EXPECT_NE(r.indices[0], 0);     // entry 0 is learned, the key texel matched like any
    EXPECT_TRUE(matches_reference(rgb, 0x00FF00FF, r));
}

TEST_F(QuantiserTest, LongerImagesMatchTheTranscription) {
    // Past 1000 texels the rates fall every few samples instead of every one.
    struct Case {
        int texels;
        unsigned seed;
        int levels;
        uint32 key_word;
    } cases[] = {
        {2500, 1, 256, SHEET_KEY},
        {3001, 2, 8, KEY_ONLY},
        {1497, 3, 16, 0},  // 4491 bytes: a multiple of 499, the second step
        {256 * 256, 4, 256, SHEET_KEY},  // a whole sheet, as the texture loads give it
    };
    for (const Case& c : cases) {
        std::vector<uint8> rgb = random_texels(c.texels, c.seed, c.levels);
        for (size_t i = 0; i + 2 < rgb.size(); i += 3 * 17) rgb[i] = 255, rgb[i + 1] = 0, rgb[i + 2] = 255;
        Result r = quantise(rgb, c.key_word);
        ASSERT_EQ(r.status, 1);
        EXPECT_TRUE(matches_reference(rgb, c.key_word, r)) << c.texels << " texels";
    }
}

TEST(Quantiser, SampleStepAvoidsALengthItDivides) {
    struct {
        sint64 bytes, step;
    } cases[] = {
        {30, 3 * 499},
        {3 * 256 * 1024, 3 * 499},
        {499, 3 * 491},
        {499 * 491, 3 * 487},
        {sint64(499) * 491 * 487, 3 * 503},
        {sint64(499) * 491 * 487 * 3, 3 * 503},
        {491 * 487, 3 * 499},
    };
    for (auto& c : cases) EXPECT_EQ(colour_sample_step(c.bytes), c.step) << c.bytes;
}

TEST(Quantiser, SameSheetSameResultWhateverCameBefore) {
    // Another sheet first leaves nothing behind (entry 127 and 253-255
    // included, which learning never writes).
    const std::vector<uint8> sheet = random_texels(2000, 5);
    const std::vector<uint8> other = repeat({rgb3(250, 250, 250), rgb3(0, 0, 250)}, 500);
    Result alone = quantise(sheet, SHEET_KEY);
    quantise(other, 0);
    Result after = quantise(sheet, SHEET_KEY);
    EXPECT_EQ(alone.palette, after.palette);
    EXPECT_EQ(alone.indices, after.indices);
}

TEST(Quantiser, CachedMatchKeepsFilledCells) {
    uint8 palette[768] = {};
    palette[3 * 9] = 255;  // entry 9 red
    std::vector<sint16> cells(32768, -1);
    EXPECT_EQ(cached_palette_match(250, 3, 3, 0, palette, cells.data()), 9);
    EXPECT_EQ(cells[(31 << 10) | 0 | 0], 9);
    cells[(1 << 10) | (2 << 5) | 3] = 0x1234;  // filled cells give their low byte
    EXPECT_EQ(cached_palette_match(8, 16, 24, 0, palette, cells.data()), 0x34);
    // From entry 1 on, black 0 is out of reach: the first other black wins.
    EXPECT_EQ(cached_palette_match(0, 0, 0, 1, palette, cells.data()), 1);
}

TEST(Quantiser, EmptyAndRefusedCalls) {
    uint8 palette[768];
    std::vector<sint16> cells(32768, -1);
    uint8 none = 0;
    EXPECT_EQ(quantise_image(&none, &none, palette, 0, SHEET_KEY, cells.data()), 1);
    EXPECT_EQ(palette[3 * 2 + 1], 204);  // still a whole palette
    EXPECT_EQ(quantise_image(&none, &none, palette, -1, SHEET_KEY, cells.data()), 0);
}

TEST(Quantiser, RefusedWorkingMemoryGivesZeroAndTouchesNothing) {
    // The working copy is the first request, the network the second.
    const std::vector<uint8> sheet = random_texels(500, 9);
    for (sint32 refused : {1, 2}) {
        SCOPED_TRACE(refused);
        std::vector<uint8> indices(500, 0xAB), palette(768, 0xCD);
        std::vector<sint16> cells(32768, -1);
        memory_state.refuse_in = refused;
        EXPECT_EQ(quantise_image(sheet.data(), indices.data(), palette.data(), 500, SHEET_KEY, cells.data()), 0);
        EXPECT_EQ(memory_state.refuse_in, 0);
        EXPECT_EQ(indices, std::vector<uint8>(500, 0xAB));
        EXPECT_EQ(palette, std::vector<uint8>(768, 0xCD));
        EXPECT_EQ(cells, std::vector<sint16>(32768, -1));
    }
    // Nothing held back afterwards: the next call quantises.
    std::vector<uint8> indices(500), palette(768);
    std::vector<sint16> cells(32768, -1);
    EXPECT_EQ(quantise_image(sheet.data(), indices.data(), palette.data(), 500, SHEET_KEY, cells.data()), 1);
}

namespace {

// The vector loops switched off for the life of the object.
struct ScalarOnly {
    ScalarOnly() { quantiser_state.scalar_only = 1; }
    ~ScalarOnly() { quantiser_state.scalar_only = 0; }
};

bool cpu_has_vectors() {
#if defined(__x86_64__) || defined(__i386__)
    return __builtin_cpu_supports("avx2");
#else
    return false;
#endif
}

::testing::AssertionResult same_network(const COLOUR_NETWORK& a, const COLOUR_NETWORK& b) {
    for (int i = 0; i < COLOUR_NETWORK_ENTRIES; i++)
        for (int k = 0; k < 4; k++)
            if (a.entry[i][k] != b.entry[i][k])
                return ::testing::AssertionFailure() << "entry " << i << " component " << k << ": " << a.entry[i][k]
                                                     << " vs " << b.entry[i][k];
    for (int i = 0; i < COLOUR_NETWORK_LEARNING; i++)
        if (a.frequency[i] != b.frequency[i] || a.bias[i] != b.bias[i])
            return ::testing::AssertionFailure() << "entry " << i << ": frequency " << a.frequency[i] << " vs "
                                                 << b.frequency[i] << ", bias " << a.bias[i] << " vs " << b.bias[i];
    return ::testing::AssertionSuccess();
}

}  // namespace

TEST(Quantiser, VectorLoopsAreTakenWhereTheProcessorHasThem) {
    EXPECT_EQ(quantiser_uses_vectors(), cpu_has_vectors());
    ScalarOnly scalar;
    EXPECT_FALSE(quantiser_uses_vectors());
}

TEST(Quantiser, VectorAndScalarQuantiseTheSame) {
    if (!cpu_has_vectors()) GTEST_SKIP() << "no AVX2 here: only the scalar loops exist";
    // Few levels give many equal distances, where the first entry must win.
    struct {
        int texels, levels;
        unsigned seed;
        uint32 key_word;
    } cases[] = {
        {10, 256, 1, SHEET_KEY},  {3 * 499, 4, 2, SHEET_KEY}, {5000, 2, 3, KEY_ONLY},  {20000, 256, 4, 0},
        {70000, 8, 5, SHEET_KEY}, {70000, 256, 6, KEY_ONLY},  {262144, 64, 7, SHEET_KEY},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.texels << " texels, " << c.levels << " levels");
        std::vector<uint8> rgb = random_texels(c.texels, c.seed, c.levels);
        for (size_t i = 0; i + 2 < rgb.size(); i += 3 * 29) rgb[i] = 255, rgb[i + 1] = 0, rgb[i + 2] = 255;
        std::vector<sint16> vector_cells(32768, -1), scalar_cells(32768, -1);
        std::vector<uint8> vector_indices(size_t(c.texels)), scalar_indices(size_t(c.texels));
        std::array<uint8, 768> vector_palette{}, scalar_palette{};
        ASSERT_EQ(quantise_image(rgb.data(), vector_indices.data(), vector_palette.data(), c.texels, c.key_word,
                                 vector_cells.data()),
                  1);
        {
            ScalarOnly scalar;
            ASSERT_EQ(quantise_image(rgb.data(), scalar_indices.data(), scalar_palette.data(), c.texels, c.key_word,
                                     scalar_cells.data()),
                      1);
        }
        EXPECT_EQ(vector_palette, scalar_palette);
        EXPECT_EQ(vector_indices, scalar_indices);
        EXPECT_EQ(vector_cells, scalar_cells);
    }
}

TEST(Quantiser, VectorAndScalarLearnTheSameNetwork) {
    if (!cpu_has_vectors()) GTEST_SKIP() << "no AVX2 here: only the scalar loops exist";
    // A network from its start, one a pass has left (biases far from 0,
    // frequencies grown), one of 127 entries, and starts outside what the
    // vector loop takes (a bias past 32 bits once shifted, a frequency that
    // would let biases run away, an entry off the colour range).
    auto fresh = [](sint32 size) {
        auto net = std::make_unique<COLOUR_NETWORK>();
        init_colour_network(*net, size);
        return net;
    };
    const std::vector<uint8> texels = random_texels(40000, 11, 16);
    const std::vector<uint8> other = random_texels(3000, 12, 4);
    struct Start {
        const char* what;
        std::function<void(COLOUR_NETWORK&)> set;
        sint32 size;
    } starts[] = {
        {"fresh", [](COLOUR_NETWORK&) {}, 128},
        {"fresh 127", [](COLOUR_NETWORK&) {}, 127},
        {"after a pass", [&](COLOUR_NETWORK& n) { learn_colour_network(n, other.data(), sint64(other.size())); }, 128},
        {"bias 2^50", [](COLOUR_NETWORK& n) { n.bias[5] = sint64(1) << 50; }, 128},
        {"bias -2^50", [](COLOUR_NETWORK& n) { n.bias[77] = -(sint64(1) << 50); }, 127},
        {"frequency 2^24", [](COLOUR_NETWORK& n) { n.frequency[3] = 1 << 24; }, 128},
        {"entry 5000", [](COLOUR_NETWORK& n) { n.entry[9][1] = 5000; }, 128},
    };
    for (auto& s : starts) {
        SCOPED_TRACE(s.what);
        auto vector_net = fresh(s.size), scalar_net = fresh(s.size);
        {
            ScalarOnly scalar;
            s.set(*vector_net);
            s.set(*scalar_net);
        }
        ASSERT_TRUE(same_network(*vector_net, *scalar_net));
        learn_colour_network(*vector_net, texels.data(), sint64(texels.size()));
        {
            ScalarOnly scalar;
            learn_colour_network(*scalar_net, texels.data(), sint64(texels.size()));
        }
        EXPECT_TRUE(same_network(*vector_net, *scalar_net));
    }
}
