#include "platform/byte_io.h"

#include <gtest/gtest.h>

TEST(ByteIo, WritesLittleEndianAndReadsBack) {
    ByteWriter w;
    w.u16(0x1234); w.s32(-2); w.ref(); w.f64(1.5);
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
    EXPECT_EQ(r.u32(), 0u);
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.u8(), 0);  // sticky: the last byte is not handed out after a failure
}
