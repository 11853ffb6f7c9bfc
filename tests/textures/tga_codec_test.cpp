/*
 * Tests the TGA reader, the decode step that puts a picture into the texture sheet and its RGB
 * mirror, and the TGA writer. Test files come from make_tga, whose pixels follow fixture_colour,
 * so each decoded texel is compared with fixture_at, and rows below the file's height must hold
 * the key colour. read_tga fills a TGA_IMAGE or explains itself in an IMAGE_REFUSAL. decode_tga
 * then writes texture_sheet, rgb_mirror, the kinetor.log file and the message box log, and the
 * TgaTest cases take their file paths from the CodecTest fixture's path().
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <vector>

#include "support/fresh_textures.h"
#include "support/test_support.h"
#include "textures/image_fixtures.h"

namespace {

// Returns the three bytes of texel (x, y) from a row-major RGB buffer with image.width texels per
// row; the offset is computed in size_t.
std::vector<uint8> rgb_at(const TGA_IMAGE& image, int x, int y) {
    const uint8* t = &image.rgb[(size_t(y) * image.width + x) * 3];
    return {t[0], t[1], t[2]};
}
std::vector<uint8> fixture_at(int x, int y) {
    uint8 rgb[3];
    fixture_colour(x, y, rgb);
    return {rgb[0], rgb[1], rgb[2]};
}
// Key colour that fills the rows added below the picture.
const std::vector<uint8> KEY = {255, 0, 255};

// The picture and its key-colour padding, texel by texel.
void expect_fixture_picture(const TGA_IMAGE& image, int width, int height) {
    ASSERT_EQ(image.width, width);
    // Height is rounded up to whole 256-row pages: 2 gives 256 and 300 gives 512, while
    // file_height keeps the file's own row count.
    ASSERT_EQ(image.height, (height + 255) / 256 * 256);
    ASSERT_EQ(image.file_height, height);
    ASSERT_EQ(image.rgb.size(), size_t(image.width) * image.height * 3);
    for (int y = 0; y < image.height; y++)
        for (int x = 0; x < width; x++)
            ASSERT_EQ(rgb_at(image, x, y), y < height ? fixture_at(x, y) : KEY) << x << "," << y;
}

using TgaTest = CodecTest;

}  // namespace

TEST(ReadTga, PictureComesOutTopRowFirstWhateverTheFileOrder) {
    struct Case { const char* what; TgaHeader header; };
    // Header fields in order are image type, bits per pixel, descriptor, width and height, then
    // optional ID length, colour-map type, map length and map entry bits. The case names mark
    // descriptor 0x20 as top-down and 0x10 as right to left. Every case must decode to the same
    // top-row-first picture, and a colour map in a type-2 file is skipped.
    const Case cases[] = {
        {"bottom-up", {2, 24, 0x00, 2, 2}},
        {"top-down", {2, 24, 0x20, 2, 2}},
        {"right to left, bottom-up", {2, 24, 0x10, 2, 2}},
        {"right to left, top-down", {2, 24, 0x30, 2, 2}},
        {"odd width", {2, 24, 0x00, 3, 5}},
        {"ID of 10 bytes", {2, 24, 0x20, 2, 2, 10}},
        {"colour map of 3 x 24 bits", {2, 24, 0x00, 2, 2, 0, 1, 3, 24}},
        {"colour map of 5 x 15 bits and an ID", {2, 24, 0x20, 3, 2, 4, 1, 5, 15}},
        {"256 x 300 bottom-up", {2, 24, 0x00, 256, 300}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8> file = make_tga(c.header);
        TGA_IMAGE image;
        IMAGE_REFUSAL why;
        ASSERT_EQ(read_tga(file.data(), file.size(), image, why), 1) << why.text;
        expect_fixture_picture(image, c.header.width, c.header.height);
    }
}

TEST(ReadTga, TallSheetTopRowIsTheFilesLastAndPaddingIsKeyColour) {
    std::vector<uint8> file = make_tga({2, 24, 0x00, 256, 300});
    TGA_IMAGE image;
    IMAGE_REFUSAL why;
    ASSERT_EQ(read_tga(file.data(), file.size(), image, why), 1);
    EXPECT_EQ(image.height, 512);
    // The file's last row of pixels is the picture's top row.
    const uint8* last = &file[file.size() - 256 * 3];
    // Pixels are stored as blue, green, red. With 300 rows stored bottom-up, the file's last 768
    // bytes are picture row 0.
    EXPECT_EQ(rgb_at(image, 0, 0), (std::vector<uint8>{last[2], last[1], last[0]}));
    EXPECT_EQ(rgb_at(image, 255, 299), fixture_at(255, 299));
    EXPECT_EQ(rgb_at(image, 0, 300), KEY);
    EXPECT_EQ(rgb_at(image, 255, 511), KEY);
}

TEST(ReadTga, BytesAfterThePixelsAreIgnored) {
    std::vector<uint8> file = make_tga({2, 24, 0x20, 2, 2});
    // sizeof includes the terminating zero, so 26 bytes follow the pixels.
    const char footer[] = "\0\0\0\0\0\0\0\0TRUEVISION-XFILE.";
    file.insert(file.end(), footer, footer + sizeof footer);
    TGA_IMAGE image;
    IMAGE_REFUSAL why;
    ASSERT_EQ(read_tga(file.data(), file.size(), image, why), 1);
    expect_fixture_picture(image, 2, 2);
}

TEST(ReadTga, RefusalsSayWhy) {
    struct Case { const char* what; std::vector<uint8> file; const char* reason; };
    // 4 x 3 texels at 3 bytes each make 36 pixel bytes after the 18-byte header, 54 in all;
    // dropping one byte gives "53 of 54".
    std::vector<uint8> one_short = make_tga({2, 24, 0, 4, 3});
    one_short.pop_back();
    // Four 32-bit map entries add 16 bytes, so 18 + 16 + 12 = 46 are required and only 45 remain:
    // the map counts toward the length even in a type-2 file.
    std::vector<uint8> map_short = make_tga({2, 24, 0, 2, 2, 0, 1, 4, 32});
    map_short.pop_back();
    // The last two cases show that the range check uses the padded height and the total texel
    // count. 32513 rows pad to 32768, which is over 32767, and 4097 x 4096 is just past the 4096 x
    // 4096 accepted below.
    const Case cases[] = {
        {"colour-mapped", make_tga({1, 8, 0, 2, 2}), "colour-mapped TGA is not supported"},
        {"greyscale", make_tga({3, 8, 0, 2, 2}), "greyscale TGA is not supported"},
        {"type 9", make_tga({9, 8, 0, 2, 2}), "run-length TGA is not supported"},
        {"type 10", make_tga({10, 24, 0, 2, 2}), "run-length TGA is not supported"},
        {"type 11", make_tga({11, 8, 0, 2, 2}), "run-length TGA is not supported"},
        {"type 0", make_tga({0, 24, 0, 2, 2}), "TGA image type 0 is not supported"},
        {"depth 16", make_tga({2, 16, 0, 2, 2}), "16-bit TGA is not supported"},
        {"depth 32", make_tga({2, 32, 0, 2, 2}), "32-bit TGA is not supported"},
        {"17 bytes", std::vector<uint8>(17, 0), "file too short for a TGA header (17 bytes)"},
        {"no bytes", {}, "file too short for a TGA header (0 bytes)"},
        {"one byte short", one_short, "TGA data is truncated (53 of 54 bytes)"},
        {"map counted", map_short, "TGA data is truncated (45 of 46 bytes)"},
        {"width 0", make_tga({2, 24, 0, 0, 2}), "TGA size 0 x 2 is out of range"},
        {"height 0", make_tga({2, 24, 0, 2, 0}), "TGA size 2 x 0 is out of range"},
        {"width 32768", make_tga({2, 24, 0, 32768, 1}), "TGA size 32768 x 1 is out of range"},
        {"height 32768", make_tga({2, 24, 0, 1, 32768}), "TGA size 1 x 32768 is out of range"},
        {"height padded past 32767", make_tga({2, 24, 0, 1, 32513}), "TGA size 1 x 32513 is out of range"},
        {"over the texel cap", make_tga({2, 24, 0, 4097, 4096}), "TGA size 4097 x 4096 is out of range"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TGA_IMAGE image;
        IMAGE_REFUSAL why;
        EXPECT_EQ(read_tga(c.file.data(), c.file.size(), image, why), 0);
        // rfind from position 0 can match only at the start, so the refusal text must begin with
        // the reason and may go on after it.
        EXPECT_EQ(std::string(why.text).rfind(c.reason, 0), 0u) << why.text;
        EXPECT_TRUE(image.rgb.empty());
    }
    // Exactly at the texel cap is taken.
    std::vector<uint8> cap = make_tga({2, 24, 0x20, 4096, 4096});
    TGA_IMAGE image;
    IMAGE_REFUSAL why;
    EXPECT_EQ(read_tga(cap.data(), cap.size(), image, why), 1) << why.text;
}

TEST_F(TgaTest, DecodeCommitsTheSheetAndMirror) {
    std::vector<uint8> file = make_tga({2, 24, 0x00, 3, 2});
    ASSERT_EQ(decode_tga(file.data(), file.size()), 1);
    EXPECT_EQ(texture_sheet.width, 3);
    EXPECT_EQ(texture_sheet.height, 256);
    EXPECT_EQ(texture_sheet.pixels.size(), size_t(3 * 256));
    EXPECT_EQ(rgb_mirror.width, 3);
    EXPECT_EQ(rgb_mirror.height, 256);
    // The mirror covers the padded 3 x 256 area at three bytes per texel, which is 2304 bytes, the
    // figure the log reports allocating.
    ASSERT_EQ(rgb_mirror.rgb.size(), size_t(3 * 256 * 3));
    EXPECT_EQ(std::vector<uint8>(rgb_mirror.rgb.begin() + 3, rgb_mirror.rgb.begin() + 6), fixture_at(1, 0));
    // The reduced palette is 6-bit with the editor's panel colour first.
    EXPECT_EQ(texture_sheet.palette[0], 20);
    EXPECT_EQ(texture_sheet.palette[1], 40);
    EXPECT_EQ(texture_sheet.palette[2], 40);
    for (uint8 b : texture_sheet.palette) ASSERT_LE(b, 63);
    std::vector<std::string> log = file_lines(path("kinetor.log"));
    // The log gives the file's height of 2, not the padded 256.
    EXPECT_NE(std::find(log.begin(), log.end(), "PROCESSING TGA w:3 h:2"), log.end());
    EXPECT_NE(std::find(log.begin(), log.end(), "\t\tTGA allocating 2304 bytes"), log.end());
    EXPECT_NE(std::find(log.begin(), log.end(), "\t\tTGA decompressing..."), log.end());
    // The wait was shown while the colours were reduced and goes when that ends.
    EXPECT_GE(status_line.shown, 2);
    EXPECT_STREQ(status_line.text, "");
}

TEST_F(TgaTest, NoRemapKeepsIndicesZeroAndThePalette) {
    for (int i = 0; i < PALETTE_BYTES; i++) texture_sheet.palette[i] = uint8(i % 64);
    std::vector<uint8> file = make_tga({2, 24, 0x20, 2, 2});
    // Passing true keeps indices and palette: the preset ramp i % 64 must survive, every index
    // stays 0, and the mirror still receives the picture.
    ASSERT_EQ(decode_tga(file.data(), file.size(), true), 1);
    EXPECT_EQ(texture_sheet.pixels, std::vector<uint8>(2 * 256, 0));
    for (int i = 0; i < PALETTE_BYTES; i++) ASSERT_EQ(texture_sheet.palette[i], i % 64);
    EXPECT_EQ(std::vector<uint8>(rgb_mirror.rgb.begin(), rgb_mirror.rgb.begin() + 3), fixture_at(0, 0));
}

TEST_F(TgaTest, RefusedFileChangesNothingAndSaysWhy) {
    std::vector<uint8> good = make_tga({2, 24, 0x20, 2, 2});
    ASSERT_EQ(decode_tga(good.data(), good.size(), true), 1);
    const LOADED_IMAGE sheet = texture_sheet;
    const RGB_MIRROR mirror = rgb_mirror;
    // Cells preset to 7 show that a refused decode leaves the buffer passed as the fourth argument
    // unwritten.
    std::vector<sint16> cells(RGB_CELLS, 7);
    std::vector<uint8> rle = make_tga({10, 24, 0, 40, 30});
    EXPECT_EQ(decode_tga(rle.data(), rle.size(), false, cells.data()), 0);
    EXPECT_EQ(texture_sheet.width, sheet.width);
    EXPECT_EQ(texture_sheet.height, sheet.height);
    EXPECT_EQ(texture_sheet.pixels, sheet.pixels);
    EXPECT_EQ(std::memcmp(texture_sheet.palette, sheet.palette, PALETTE_BYTES), 0);
    EXPECT_EQ(rgb_mirror.rgb, mirror.rgb);
    EXPECT_EQ(cells, std::vector<sint16>(RGB_CELLS, 7));
    ASSERT_FALSE(box_log().empty());
    EXPECT_EQ(box_log().back(), "Cant Decode TGA!!\nrun-length TGA is not supported");
    std::vector<std::string> log = file_lines(path("kinetor.log"));
    EXPECT_NE(std::find(log.begin(), log.end(), "\t\tTGA refused: run-length TGA is not supported"), log.end());
}

TEST_F(TgaTest, WriteMakesAHeaderAndBgrPixelsTopRowFirst) {
    const uint8 rgb[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18};
    ASSERT_EQ(write_tga(path("a.tga").c_str(), rgb, 3, 2), 1);
    std::vector<uint8> file = read_bytes(path("a.tga"));
    // Byte 2 is image type 2, bytes 12 to 15 hold width 3 and height 2 as little-endian 16-bit
    // values, then come 24 bits per pixel and descriptor 0x20 for top-down rows, with no ID or
    // colour map.
    const std::vector<uint8> header = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 2, 0, 24, 0x20};
    ASSERT_EQ(file.size(), 18u + 18u);
    EXPECT_EQ(std::vector<uint8>(file.begin(), file.begin() + 18), header);
    EXPECT_EQ(std::vector<uint8>(file.begin() + 18, file.begin() + 24), (std::vector<uint8>{3, 2, 1, 6, 5, 4}));
    // The last pixel, 16 17 18, is written reversed, so the file ends on 16.
    EXPECT_EQ(file.back(), 16);
}

TEST_F(TgaTest, WriteOfAFullSheetRoundTrips) {
    std::vector<uint8> rgb(256 * 256 * 3);
    // 768 x 31 is a multiple of 256, so without the i / 768 term every row would repeat; with it
    // each row shifts by one, and a reordered row would show.
    for (size_t i = 0; i < rgb.size(); i++) rgb[i] = uint8(i * 31 + i / 768);
    ASSERT_EQ(write_tga(path("s.tga").c_str(), rgb.data(), 256, 256), 1);
    std::vector<uint8> file = read_bytes(path("s.tga"));
    ASSERT_EQ(file.size(), size_t(18 + 196608));
    // A height of 256 needs the high byte at offset 15. Being a whole page, the read-back image
    // has no padding and must equal the input byte for byte.
    EXPECT_EQ(file[14] | file[15] << 8, 256);
    TGA_IMAGE image;
    IMAGE_REFUSAL why;
    ASSERT_EQ(read_tga(file.data(), file.size(), image, why), 1);
    EXPECT_EQ(image.rgb, rgb);
}

TEST_F(TgaTest, FailedWritesReportZeroAndKeepTheOldFile) {
    std::vector<uint8> rgb(64 * 64 * 3, 0x42);
    // A device that takes no bytes: written in place, never replaced.
    EXPECT_EQ(write_tga("/dev/full", rgb.data(), 64, 64), 0);
    struct stat st;
    ASSERT_EQ(stat("/dev/full", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
    // The message box gives the system error text, then the path.
    EXPECT_EQ(box_log().back(), "  No space left on device\n/dev/full");

    // A file-size limit cuts the write short: the old file stays whole.
    const std::vector<uint8> old(500, 7);
    write_bytes(path("keep.tga"), old);
    int result;
    {
        // 64 x 64 x 3 plus the 18-byte header is 12306 bytes, over the 1000-byte limit. The limit
        // is scoped to this block so later writes run without it.
        FileSizeLimit limit(1000);
        ASSERT_TRUE(limit.ok());
        result = write_tga(path("keep.tga").c_str(), rgb.data(), 64, 64);
    }
    EXPECT_EQ(result, 0);
    EXPECT_EQ(box_log().back(), "  File too large\n" + path("keep.tga"));
    EXPECT_EQ(read_bytes(path("keep.tga")), old);

    // A width of 0 and a width of 32768 are both refused with 0.
    EXPECT_EQ(write_tga(path("none.tga").c_str(), rgb.data(), 0, 64), 0);
    EXPECT_EQ(write_tga(path("none.tga").c_str(), rgb.data(), 32768, 1), 0);
}
