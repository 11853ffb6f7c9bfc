/*
 * Checks the fixed-point trigonometry tables and functions. SINE_TABLE holds a quarter wave scaled
 * to 16384 over indices 0 to 1024. ATAN_TABLE holds the arctangent of i / 2048 for i from 0 to
 * 2048, in angle units of 0x10000 to a turn. The tests pin the tables by checksum, by spot values
 * and by rounding against the C maths library, then check how fixed_sin, fixed_cos, fixed_atan2
 * and int_sqrt behave across quadrants, octants, wrap-around and extreme inputs.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <random>

#include "render3d/fixed_math.h"

namespace {

// FNV-1a over the little-endian bytes of the entries.
template <size_t N>
uint32_t table_checksum(const sint16 (&table)[N]) {
    // These are the FNV-1a 32-bit offset basis and prime. Each entry is fed low byte first, so the
    // sum does not depend on the host's byte order.
    uint32_t h = 0x811C9DC5u;
    for (sint16 v : table) {
        uint16_t u = uint16_t(v);
        for (uint8_t b : {uint8_t(u & 0xFF), uint8_t(u >> 8)}) {
            h ^= b;
            h *= 0x01000193u;
        }
    }
    return h;
}

}  // namespace

// Checksums from a 50-digit decimal evaluation of the same definitions.
TEST(FixedTables, MatchHighPrecisionReference) {
    EXPECT_EQ(table_checksum(SINE_TABLE), 0x0E01C930u);
    EXPECT_EQ(table_checksum(ATAN_TABLE), 0xF05C3530u);
}

TEST(FixedTables, SpotValues) {
    EXPECT_EQ(SINE_TABLE[0], 0);
    EXPECT_EQ(SINE_TABLE[1], 25);
    EXPECT_EQ(SINE_TABLE[4], 101);
    EXPECT_EQ(SINE_TABLE[512], 11585);
    EXPECT_EQ(SINE_TABLE[1018], 16383);
    // The last six entries all round to the peak value of 16384.
    for (int i = 1019; i <= 1024; ++i) EXPECT_EQ(SINE_TABLE[i], 16384) << i;
    EXPECT_EQ(ATAN_TABLE[1], 5);
    EXPECT_EQ(ATAN_TABLE[1024], 4836);
    EXPECT_EQ(ATAN_TABLE[1433], 6368);
    EXPECT_EQ(ATAN_TABLE[2047], 8189);
    EXPECT_EQ(ATAN_TABLE[2048], 8192);
}

// Every entry is the nearest integer to the ideal value (the maths library
// here is only a witness, not part of the construction).
TEST(FixedTables, EntriesAreRoundedIdealValues) {
    for (int i = 0; i < SINE_TABLE_SIZE; ++i)
        ASSERT_LT(std::fabs(SINE_TABLE[i] - 16384.0 * std::sin(M_PI * i / 2048.0)), 0.5) << i;
    for (int i = 0; i < ATAN_TABLE_SIZE; ++i)
        ASSERT_LT(std::fabs(ATAN_TABLE[i] - std::atan(i / 2048.0) * 32768.0 / M_PI), 0.5) << i;
}

TEST(FixedSin, QuadrantsAndWrap) {
    // One table entry spans 16 angle units: 0x4001 and 0x400F both give SINE_TABLE[1023], and
    // 0x7FF0, 16 short of a half turn, gives SINE_TABLE[1].
    struct { sint32 angle, expected; } cases[] = {
        {0, 0},          {0x4000, 16384}, {0x8000, 0},           {0xC000, -16384},
        {0x4001, SINE_TABLE[1023]},       {0x2000, SINE_TABLE[512]},
        {0x6000, SINE_TABLE[512]},        {0xA000, -SINE_TABLE[512]},
        {0x7FF0, SINE_TABLE[1]},          {0x8010, -SINE_TABLE[1]},
        {0xFFF0, -SINE_TABLE[1]},         {0x400F, SINE_TABLE[1023]},
        {-0x4000, -16384},                {0x14000, 16384},
    };
    for (auto& c : cases) EXPECT_EQ(fixed_sin(c.angle), c.expected) << std::hex << c.angle;
    // Every 37th angle is checked for periodicity both ways and for cosine as sine a quarter turn
    // ahead.
    for (sint32 a = 0; a < 0x10000; a += 37) {
        ASSERT_EQ(fixed_sin(0x10000 + a), fixed_sin(a)) << a;
        ASSERT_EQ(fixed_sin(a - 0x10000), fixed_sin(a)) << a;
        ASSERT_EQ(fixed_cos(a), fixed_sin(a + 0x4000)) << a;
    }
    EXPECT_EQ(fixed_cos(0), 16384);
    EXPECT_EQ(fixed_cos(0x8000), -16384);
    EXPECT_EQ(fixed_cos(0x4000), 0);
}

TEST(FixedAtan2, AxesDiagonalsAndOctants) {
    // The x coordinate is passed first. The results are 16384 to a quarter turn, and the last
    // octant folds to 65535 - t, so (1, -1) gives 57343 rather than 57344.
    struct { sint32 x, y, expected; } cases[] = {
        {0, 0, 0},          {1, 0, 0},          {0, 1, 16384},      {-1, 0, 32768},
        {0, -1, 49152},     {1, 1, 8192},       {1, -1, 57343},     {-1, 1, 24576},
        {-1, -1, 40960},    {100000, 70000, 6368},
        // one vector per octant: t, 16384 - t, 65535 - t, 49152 + t, ...
        {2048, 1024, ATAN_TABLE[1024]},           {1024, 2048, 16384 - ATAN_TABLE[1024]},
        {2048, -1024, 65535 - ATAN_TABLE[1024]},  {1024, -2048, 49152 + ATAN_TABLE[1024]},
        {-2048, 1024, 32768 - ATAN_TABLE[1024]},  {-1024, 2048, 16384 + ATAN_TABLE[1024]},
        {-2048, -1024, 32768 + ATAN_TABLE[1024]}, {-1024, -2048, 49152 - ATAN_TABLE[1024]},
        {100000, -1, 65535},  // just below +x
    };
    for (auto& c : cases) EXPECT_EQ(fixed_atan2(c.x, c.y), c.expected) << c.x << "," << c.y;
}

TEST(FixedAtan2, ExtremeInputsStayInRange) {
    // The most negative inputs still land on exact axis and diagonal angles.
    EXPECT_EQ(fixed_atan2(INT_MIN, 0), 32768);
    EXPECT_EQ(fixed_atan2(0, INT_MIN), 49152);
    EXPECT_EQ(fixed_atan2(INT_MIN, INT_MIN), 40960);
    EXPECT_EQ(fixed_atan2(INT_MAX, INT_MAX), 8192);
    EXPECT_EQ(fixed_atan2(INT_MAX, INT_MIN), 49152 + ATAN_TABLE[2047]);  // halved 16 times
    std::mt19937 rng(7);
    for (int i = 0; i < 20000; ++i) {
        sint32 x = sint32(rng()), y = sint32(rng());
        sint32 a = fixed_atan2(x, y);
        ASSERT_GE(a, 0);
        ASSERT_LE(a, 65535);
        // The reference angle is mapped onto 0 to 65536 and compared around the circle, so 65535
        // and 0 count as one apart.
        double ideal = std::atan2(double(y), double(x)) * 32768.0 / M_PI;
        if (ideal < 0) ideal += 65536.0;
        double diff = std::fabs(a - ideal);
        ASSERT_LT(std::min(diff, 65536.0 - diff), 8.0) << x << "," << y;
    }
}

TEST(IntSqrt, KnownValues) {
    struct { sint32 n, expected; } cases[] = {
        {0, 0}, {1, 1}, {2, 1}, {3, 1}, {4, 2}, {15, 3}, {16, 4}, {-5, 0}, {INT_MIN, 0},
        {INT_MAX, 46340}, {46340 * 46340, 46340}, {46340 * 46340 - 1, 46339},
    };
    for (auto& c : cases) EXPECT_EQ(int_sqrt(c.n), c.expected) << c.n;
}

TEST(IntSqrt, FloorPropertyOnRandomValues) {
    std::mt19937 rng(11);
    for (int i = 0; i < 100000; ++i) {
        sint32 n = sint32(rng() & 0x7FFFFFFF);
        if (i % 3 == 0) n &= 0xFFFF;  // small values too
        // r is held in 64 bits so that (r + 1)² cannot overflow near INT_MAX.
        sint64 r = int_sqrt(n);
        ASSERT_LE(r * r, n) << n;
        ASSERT_GT((r + 1) * (r + 1), n) << n;
    }
}
