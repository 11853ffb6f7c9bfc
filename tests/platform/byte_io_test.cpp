/*
 * Tests ByteWriter and ByteReader, the little-endian writer and reader the record code is built
 * on. Writing appends to buf; reading walks the same bytes in order and keeps a failure flag that,
 * once a read runs past the end, stays set and makes every later read yield zero.
 */
#include "platform/byte_io.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(ByteIo, WritesLittleEndianAndReadsBack) {
    ByteWriter w;
    w.u16(0x1234); w.s32(-2); w.ref(); w.f64(1.5);
    // 2 + 4 + 4 + 8 bytes: the reference writes four zero bytes at 6 to 9, and -2 shows as FE FF
    // FF FF.
    ASSERT_EQ(w.size(), 18u);
    EXPECT_EQ(w.buf[0], 0x34); EXPECT_EQ(w.buf[1], 0x12);
    EXPECT_EQ(w.buf[2], 0xFE); EXPECT_EQ(w.buf[5], 0xFF);
    for (int i = 6; i < 10; i++) EXPECT_EQ(w.buf[i], 0);
    ByteReader r(w.data(), w.size());
    EXPECT_EQ(r.u16(), 0x1234);
    EXPECT_EQ(r.s32(), -2);
    r.ref();
    EXPECT_EQ(r.f64(), 1.5);
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(r.remaining(), 0u);
}

TEST(ByteIo, ShortReadFailsForGoodAndYieldsZero) {
    const uint8_t b[3] = {1, 2, 3};
    ByteReader r(b, 3);
    EXPECT_EQ(r.u16(), 0x0201);
    // Only one byte is left for the four this read needs, so it returns 0 and sets the failure.
    EXPECT_EQ(r.u32(), 0u);
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.u8(), 0);  // sticky: the last byte is not handed out after a failure
}

TEST(ByteIo, RunsOfDoublesKeepFieldOrderAndARunOfNoneTouchesNothing) {
    const double values[3] = {1.5, -0.0, 1e300};
    ByteWriter w;
    w.f64s(values, 3);
    w.f64s(nullptr, 0);  // an empty array's data()
    ASSERT_EQ(w.size(), 24u);
    ByteReader fields(w.data(), w.size());
    for (double v : values) {
        const double got = fields.f64();  // the run is the fields one by one
        EXPECT_EQ(std::memcmp(&v, &got, 8), 0);
    }
    ByteReader r(w.data(), w.size());
    double back[3] = {};
    r.f64s(nullptr, 0);
    r.f64s(back, 3);
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(std::memcmp(back, values, sizeof back), 0);
    r.f64s(back, 1);  // past the end: fails and gives zeros
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(back[0], 0.0);
    ByteReader empty(nullptr, 0);
    empty.f64s(nullptr, 0);
    EXPECT_TRUE(empty.ok());
}
