// Small TGA and PCX files built byte by byte for the codec tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/byte_io.h"
#include "support/fresh_textures.h"
#include "support/test_support.h"

struct TgaHeader {
    int type = 2, depth = 24, descriptor = 0;
    int width = 2, height = 2;
    int id_length = 0;
    int map_type = 0, map_length = 0, map_bits = 0;
};

// The distinct colour of image texel (x, y) in the fixtures: R, G, B.
inline void fixture_colour(int x, int y, uint8_t rgb[3]) {
    rgb[0] = uint8_t(x * 7 + 1);
    rgb[1] = uint8_t(y * 5 + 2);
    rgb[2] = uint8_t((x ^ y) * 3 + 3);
}

// A TGA whose picture is fixture_colour, stored as the descriptor says
// (rows bottom-up unless 0x20, columns right to left with 0x10), with an ID of
// 0xEE bytes and a colour map of 0xDD bytes before the pixels.
inline std::vector<uint8_t> make_tga(const TgaHeader& s) {
    ByteWriter out;
    out.u8(uint8_t(s.id_length));
    out.u8(uint8_t(s.map_type));
    out.u8(uint8_t(s.type));
    out.u16(0);
    out.u16(uint16_t(s.map_length));
    out.u8(uint8_t(s.map_bits));
    out.u16(3);  // origins: ignored
    out.u16(4);
    out.u16(uint16_t(s.width));
    out.u16(uint16_t(s.height));
    out.u8(uint8_t(s.depth));
    out.u8(uint8_t(s.descriptor));
    out.buf.insert(out.buf.end(), size_t(s.id_length), 0xEE);
    if (s.map_type == 1) out.buf.insert(out.buf.end(), size_t(s.map_length) * ((s.map_bits + 7) / 8), 0xDD);
    for (int r = 0; r < s.height; r++) {
        int y = (s.descriptor & 0x20) ? r : s.height - 1 - r;
        for (int c = 0; c < s.width; c++) {
            int x = (s.descriptor & 0x10) ? s.width - 1 - c : c;
            uint8_t rgb[3];
            fixture_colour(x, y, rgb);
            out.u8(rgb[2]);
            out.u8(rgb[1]);
            out.u8(rgb[0]);
        }
    }
    return out.buf;
}

struct PcxHeader {
    int manufacturer = 0x0A, version = 5, encoding = 1, bits = 8, planes = 1;
    int xmin = 0, ymin = 0, xmax = 3, ymax = 1;
    int line_bytes = 4;
    int marker = 0x0C;
};

// Header, the given run-length data, the marker and a palette whose byte i is
// (i * 4 + 1) & 0xFF.
inline std::vector<uint8_t> make_pcx(const PcxHeader& s, const std::vector<uint8_t>& data) {
    ByteWriter out;
    out.u8(uint8_t(s.manufacturer));
    out.u8(uint8_t(s.version));
    out.u8(uint8_t(s.encoding));
    out.u8(uint8_t(s.bits));
    out.s16(int16_t(s.xmin));
    out.s16(int16_t(s.ymin));
    out.s16(int16_t(s.xmax));
    out.s16(int16_t(s.ymax));
    out.zeros(65 - 12);
    out.u8(uint8_t(s.planes));
    out.u16(uint16_t(s.line_bytes));
    out.zeros(128 - 68);
    out.bytes(data.data(), data.size());
    out.u8(uint8_t(s.marker));
    for (int i = 0; i < 768; i++) out.u8(uint8_t(i * 4 + 1));
    return out.buf;
}


// Fresh editor state in a temporary folder (the log lands there), every box
// answered at once.
class CodecTest : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        textures_fresh_state();
        for (int i = 0; i < 16; i++) box_script_answer(1);
    }
    void TearDown() override {
        textures_fresh_state();
        TempDirTest::TearDown();
    }
};
