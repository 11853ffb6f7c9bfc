/*
 * Tests the PCX codec. Single rows are run-length encoded through encode_pcx_line and
 * emit_pcx_run, and encode_pcx writes a whole file with its header, rows and palette into the
 * shared pcx_output. read_pcx decodes a buffer into a PCX_IMAGE or fills an IMAGE_REFUSAL with a
 * reason. decode_pcx commits a decoded file to texture_sheet only when it succeeds. The PcxTest
 * fixture gives the tests that use shared codec state a fresh start.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "support/fresh_textures.h"
#include "support/test_support.h"
#include "textures/image_fixtures.h"

namespace {

std::vector<uint8> encode_line(const std::vector<uint8>& row) {
    // Each input byte needs at most two output bytes (a count byte and a value), so this size
    // always suffices; the 0xAB fill shows any byte the encoder did not write, and the vector is
    // cut to the returned count.
    std::vector<uint8> out(2 * row.size() + 2, 0xAB);
    int n = encode_pcx_line(row.data(), sint32(row.size()), out.data());
    out.resize(size_t(n));
    return out;
}

std::vector<uint8> repeat(uint8 value, int count) { return std::vector<uint8>(size_t(count), value); }

using PcxTest = CodecTest;

}  // namespace

TEST(EncodePcxLine, RunsAndLiterals) {
    struct Case { const char* what; std::vector<uint8> row; std::vector<uint8> code; };
    // A count byte is 0xC0 plus the count, so one run holds at most 63 (0xFF): 100 = 63 + 37 gives
    // 0xFF, 0xE5. A lone byte below 0xC0 stays literal, while one at or above needs a 0xC1 prefix;
    // a run of 64 ends as 63 plus one lone byte, which for 0xD0 needs that prefix.
    const Case cases[] = {
        {"100 x 0x05", repeat(5, 100), {0xFF, 0x05, 0xE5, 0x05}},
        {"single 0xC5", {0xC5}, {0xC1, 0xC5}},
        {"single 0x3F", {0x3F}, {0x3F}},
        {"single 0xC0", {0xC0}, {0xC1, 0xC0}},
        {"single 0xBF", {0xBF}, {0xBF}},
        {"run of 2", {9, 9}, {0xC2, 9}},
        {"run of 62", repeat(7, 62), {0xFE, 7}},
        {"run of 63", repeat(7, 63), {0xFF, 7}},
        {"run of 64", repeat(7, 64), {0xFF, 7, 7}},
        {"run of 64 of 0xD0", repeat(0xD0, 64), {0xFF, 0xD0, 0xC1, 0xD0}},
        {"run of 126", repeat(7, 126), {0xFF, 7, 0xFF, 7}},
        {"run of 127", repeat(7, 127), {0xFF, 7, 0xFF, 7, 7}},
        {"changes", {1, 2, 2, 3, 0xC0, 0xC0}, {1, 0xC2, 2, 3, 0xC2, 0xC0}},
    };
    for (const Case& c : cases) EXPECT_EQ(encode_line(c.row), c.code) << c.what;
    // A zero-length row returns 0 and leaves the sentinel byte untouched.
    uint8 out[4] = {0xAB, 0xAB, 0xAB, 0xAB};
    const uint8 row[1] = {0x11};
    EXPECT_EQ(encode_pcx_line(row, 0, out), 0);
    EXPECT_EQ(out[0], 0xAB);
}

TEST(EmitPcxRun, CountsOutsideOneTo63WriteNothing) {
    uint8 out[2] = {0, 0};
    // Counts of 0 and of 64 write nothing and return 0; 63 writes the count byte 0xFF and the
    // value.
    EXPECT_EQ(emit_pcx_run(5, 0, out), 0);
    EXPECT_EQ(emit_pcx_run(5, 64, out), 0);
    EXPECT_EQ(emit_pcx_run(5, 63, out), 2);
    EXPECT_EQ(out[0], 0xFF);
}

TEST_F(PcxTest, EncodeWritesHeaderRowsAndTheGamePaletteTimesFour) {
    // Palette entries are kept to 0..63, and the file is expected to hold each one shifted left by
    // two.
    for (int i = 0; i < PALETTE_BYTES; i++) game_palette[i] = uint8(i % 64);
    // An odd width; the two rows end and start with the same value, which
    // must not make one run across the rows.
    const std::vector<uint8> image = {4, 4, 4, 4, 4, 4, 9, 9, 9, 9};
    ASSERT_EQ(encode_pcx(image.data(), 5, 2), 1);
    const std::vector<uint8>& out = pcx_output.block;
    ASSERT_EQ(size_t(pcx_output.size), out.size());
    // 128 header bytes, 2 bytes for row one (0xC5 4), 3 for row two (4, 0xC4, 9), then the 0x0C
    // marker and 768 palette bytes.
    ASSERT_EQ(out.size(), size_t(128 + 2 + 3 + 769));
    std::vector<uint8> header(128, 0);
    // Manufacturer 0x0A, version 5, encoding 1, 8 bits, then little-endian words xmin 0, ymin 0,
    // xmax 4, ymax 1, and 5 and 2 in bytes 12 to 15.
    const uint8 start[] = {0x0A, 5, 1, 8, 0, 0, 0, 0, 4, 0, 1, 0, 5, 0, 2, 0};
    std::copy(start, start + 16, header.begin());
    // Byte 65 is the plane count, and byte 66 is bytes per line: 5, the odd width itself, with no
    // padding.
    header[65] = 1;
    header[66] = 5;
    EXPECT_EQ(std::vector<uint8>(out.begin(), out.begin() + 128), header);
    EXPECT_EQ(std::vector<uint8>(out.begin() + 128, out.begin() + 133), (std::vector<uint8>{0xC5, 4, 4, 0xC4, 9}));
    EXPECT_EQ(out[out.size() - 769], 0x0C);
    for (int i = 0; i < PALETTE_BYTES; i++) ASSERT_EQ(out[out.size() - 768 + i], (i % 64) << 2);

    // Reading it back gives the image.
    PCX_IMAGE back;
    IMAGE_REFUSAL why;
    ASSERT_EQ(read_pcx(out.data(), out.size(), back, why), 1) << why.text;
    EXPECT_EQ(back.pixels, image);
    // Reading back shifts the file's palette right by two, which restores the 0..63 values.
    EXPECT_EQ(std::memcmp(back.palette, game_palette, PALETTE_BYTES), 0);

    // The next encode replaces the buffer; a failed one leaves none.
    EXPECT_EQ(encode_pcx(image.data(), 0, 2), 0);
    EXPECT_TRUE(pcx_output.block.empty());
    EXPECT_EQ(pcx_output.size, 0);
}

TEST(ReadPcx, PaddedRowsRunsAcrossRowsAndCountZero) {
    struct Case { const char* what; PcxHeader header; std::vector<uint8> data; std::vector<uint8> pixels; };
    // PcxHeader initialisers run manufacturer, version, encoding, bits, planes, xmin, ymin, xmax,
    // ymax, bytes per line; with width 3 and 4 bytes per line, the run 0xC5 9 covers row one's
    // three pixels, its pad and row two's first pixel.
    const Case cases[] = {
        {"plain 4 x 2", {}, {1, 2, 3, 4, 5, 6, 7, 8}, {1, 2, 3, 4, 5, 6, 7, 8}},
        // Width 3, rows padded to 4 bytes: the pad byte 0x77 is dropped.
        {"bytes per line = width + 1", {0x0A, 5, 1, 8, 1, 0, 0, 2, 1, 4}, {1, 2, 3, 0x77, 4, 5, 6, 0x77},
         {1, 2, 3, 4, 5, 6}},
        {"a run across rows", {}, {0xC6, 9, 7, 8}, {9, 9, 9, 9, 9, 9, 7, 8}},
        {"a padded run across rows", {0x0A, 5, 1, 8, 1, 0, 0, 2, 1, 4}, {0xC5, 9, 0xC3, 8}, {9, 9, 9, 9, 8, 8}},
        {"a run header of count 0", {}, {0xC0, 5, 1, 2, 3, 4, 5, 6, 7, 8}, {1, 2, 3, 4, 5, 6, 7, 8}},
        {"a run past the end is cut", {}, {0xC7, 3, 4, 0xFF, 6}, {3, 3, 3, 3, 3, 3, 3, 4}},
        {"version above 5", {0x0A, 6}, {1, 2, 3, 4, 5, 6, 7, 8}, {1, 2, 3, 4, 5, 6, 7, 8}},
        {"non-zero minimum", {0x0A, 5, 1, 8, 1, 10, 20, 13, 21, 4}, {1, 2, 3, 4, 5, 6, 7, 8},
         {1, 2, 3, 4, 5, 6, 7, 8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8> file = make_pcx(c.header, c.data);
        PCX_IMAGE image;
        IMAGE_REFUSAL why;
        ASSERT_EQ(read_pcx(file.data(), file.size(), image, why), 1) << why.text;
        // The size is max - min + 1 on each axis, so the minimums 10..13 and 20..21 still give 4 x
        // 2.
        EXPECT_EQ(image.width, c.header.xmax - c.header.xmin + 1);
        EXPECT_EQ(image.height, c.header.ymax - c.header.ymin + 1);
        EXPECT_EQ(image.pixels, c.pixels);
        // Each palette value is expected to equal uint8(i * 4 + 1) >> 2; for index 767, 3069 wraps
        // to 253, and 253 >> 2 = 63.
        for (int i = 0; i < PALETTE_BYTES; i++) ASSERT_EQ(image.palette[i], uint8(i * 4 + 1) >> 2);
    }
}

TEST(ReadPcx, RefusalsSayWhy) {
    struct Case { const char* what; std::vector<uint8> file; const char* reason; };
    auto cut = [](std::vector<uint8> f, size_t n) {
        f.resize(n);
        return f;
    };
    const std::vector<uint8> eight = {1, 2, 3, 4, 5, 6, 7, 8};
    // A whole file here is 128 + 8 + 769 = 905 bytes; cutting it to 896 puts it one byte below the
    // 897-byte minimum.
    std::vector<uint8> short_file = make_pcx({}, eight);
    short_file.resize(896);
    // 136 zero bytes with only the manufacturer set, so the version reads as 0.
    std::vector<uint8> no_palette(8 + 128, 0);
    no_palette[0] = 0x0A;
    PcxHeader wide;
    // Bytes per line of 4097 keeps the line-width check from firing first, so only the size cap
    // refuses 4097 x 4096.
    wide.xmax = 4096, wide.ymax = 4095, wide.line_bytes = 4097;
    const Case cases[] = {
        {"manufacturer", make_pcx({0x0B}, eight), "not a PCX file (first byte 0x0B)"},
        {"version 4", make_pcx({0x0A, 4}, eight), "PCX version 4 has no 256-colour palette"},
        {"encoding 0", make_pcx({0x0A, 5, 0}, eight), "PCX encoding 0 is not supported"},
        {"1 bit", make_pcx({0x0A, 5, 1, 1}, eight), "1-bit PCX is not supported"},
        {"3 planes", make_pcx({0x0A, 5, 1, 8, 3}, eight), "PCX with 3 colour planes is not supported"},
        {"under 897 bytes", short_file, "file too short for a PCX image with a palette (896 bytes)"},
        {"no bytes", {}, "empty file"},
        {"xmax < xmin", make_pcx({0x0A, 5, 1, 8, 1, 5, 0, 4, 0}, eight), "PCX size 0 x 1 is out of range"},
        {"ymax < ymin", make_pcx({0x0A, 5, 1, 8, 1, 0, 9, 3, 2}, eight), "PCX size 4 x -6 is out of range"},
        {"width 32768", make_pcx({0x0A, 5, 1, 8, 1, -32768, 0, 0, 0, 0}, eight), "PCX size 32769 x 1 is out of range"},
        {"over the texel cap", make_pcx(wide, eight), "PCX size 4097 x 4096 is out of range"},
        {"bytes per line below the width", make_pcx({0x0A, 5, 1, 8, 1, 0, 0, 3, 1, 3}, eight),
         "PCX bytes per line 3 is below the width 4"},
        {"no marker", make_pcx({0x0A, 5, 1, 8, 1, 0, 0, 3, 1, 4, 0x0B}, eight), "PCX palette marker 0x0C is missing"},
        {"data runs out", make_pcx({}, {1, 2, 3, 4, 5, 6, 7}), "PCX image data is truncated"},
        {"run header without value", make_pcx({}, {1, 2, 3, 4, 5, 6, 7, 0xC1}), "PCX image data is truncated"},
        {"too little data even at 63 per run", make_pcx({0x0A, 5, 1, 8, 1, 0, 0, 99, 99, 100}, {0xFF, 1}),
         "PCX image data is truncated"},
        // The header says what a short file is before its length is judged.
        {"a short version-0 file", no_palette, "PCX version 0 has no 256-colour palette"},
        {"a short 1-bit file", cut(make_pcx({0x0A, 5, 1, 1}, eight), 275), "1-bit PCX is not supported"},
        {"a short 4-plane file", cut(make_pcx({0x0A, 5, 1, 8, 4}, eight), 300), "PCX with 4 colour planes"},
        {"a header cut short", cut(make_pcx({}, eight), 127), "file too short for a PCX header (127 bytes)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PCX_IMAGE image;
        IMAGE_REFUSAL why;
        EXPECT_EQ(read_pcx(c.file.data(), c.file.size(), image, why), 0);
        // rfind at position 0 is a prefix test, so a reason need give only the start of the
        // message.
        EXPECT_EQ(std::string(why.text).rfind(c.reason, 0), 0u) << why.text;
        // A refused file must leave no pixels behind.
        EXPECT_TRUE(image.pixels.empty());
    }
}

TEST_F(PcxTest, DecodeCommitsOnlyAWholeFileAndLeavesTheMirror) {
    // A 1 x 1 mirror is set as a marker, so the test can check that decoding does not change it.
    rgb_mirror.width = 1, rgb_mirror.height = 1, rgb_mirror.rgb = {1, 2, 3};
    std::vector<uint8> good = make_pcx({}, {1, 2, 3, 4, 5, 6, 7, 8});
    ASSERT_EQ(decode_pcx(good.data(), good.size()), 1);
    EXPECT_EQ(texture_sheet.width, 4);
    EXPECT_EQ(texture_sheet.height, 2);
    EXPECT_EQ(texture_sheet.pixels, (std::vector<uint8>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(texture_sheet.palette[767], uint8(767 * 4 + 1) >> 2);
    EXPECT_EQ(rgb_mirror.rgb, (std::vector<uint8>{1, 2, 3}));
    // The five decode messages must appear consecutively somewhere in the log.
    std::vector<std::string> log = file_lines(path("kinetor.log"));
    const std::vector<std::string> lines = {"\t\tPCX w:4 h:2", "\t\tPCX allocating 8 bytes", "\t\tPCX decompressing...",
                                            "\t\tPCX palette", "\t\tPCX complete!!!"};
    auto at = std::search(log.begin(), log.end(), lines.begin(), lines.end());
    EXPECT_NE(at, log.end());

    // Three data bytes cannot fill a 4 x 2 image; the sheet keeps the previous decode, and the
    // message box joins the fixed heading to the refusal reason.
    std::vector<uint8> cut = make_pcx({}, {1, 2, 3});
    EXPECT_EQ(decode_pcx(cut.data(), cut.size()), 0);
    EXPECT_EQ(texture_sheet.pixels, (std::vector<uint8>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(texture_sheet.width, 4);
    EXPECT_EQ(box_log().back(), "Cant Decode PCX!!\nPCX image data is truncated");
}
