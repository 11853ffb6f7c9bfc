// Our readers against what other programs write and read: the shared test
// images, files written by Pillow and ImageMagick, and our own files read
// back by both.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <string>
#include <strings.h>
#include <vector>

#include "support/fresh_textures.h"
#include "support/test_support.h"
#include "textures/image_fixtures.h"

namespace {

// Both tools run through the shell at fixed paths, and the Pillow helper script lives beside this
// test in the source tree.
const std::string SOURCE = KINETOR_SOURCE_DIR;
const std::string PILLOW = "/usr/bin/python3 " + SOURCE + "/tests/textures/pillow_tool.py";
const std::string MAGICK = "/usr/bin/convert";

// The match is case-insensitive, and the name must be longer than the extension, so a bare ".tga"
// does not count.
bool ends_with(const std::string& name, const char* extension) {
    size_t n = std::strlen(extension);
    return name.size() > n && strcasecmp(name.c_str() + name.size() - n, extension) == 0;
}

// The verdict for a TGA from its header alone: empty when it must be read.
std::string tga_verdict(const std::vector<uint8>& f) {
    // 18 bytes is the fixed size of a TGA header.
    if (f.size() < 18) return "file too short for a TGA header";
    struct Feature { int type, depth; const char* verdict; };  // depth 0: any
    // Rows are tried in order. A depth of 0 matches any depth, and a row with an empty verdict
    // means the file should be read as long as its data is complete.
    static const Feature table[] = {
        {2, 24, ""},
        {2, 32, "32-bit TGA is not supported"},
        {2, 16, "16-bit TGA is not supported"},
        {2, 15, "15-bit TGA is not supported"},
        {1, 0, "colour-mapped TGA is not supported"},
        {3, 0, "greyscale TGA is not supported"},
        {9, 0, "run-length TGA is not supported"},
        {10, 0, "run-length TGA is not supported"},
        {11, 0, "run-length TGA is not supported"},
    };
    // Byte 2 of the header is the image type and byte 16 is the pixel depth.
    const int type = f[2], depth = f[16];
    for (const Feature& row : table) {
        if (row.type != type || (row.depth && row.depth != depth)) continue;
        if (*row.verdict) return row.verdict;
        const size_t map = f[1] == 1 ? size_t(f[5] | f[6] << 8) * ((f[7] + 7) / 8) : 0;
        // The expected size is 18, plus the ID length from byte 0, plus the colour map when byte 1
        // is 1, plus width times height times 3. The map size is its entry count from bytes 5-6
        // times the entry bits from byte 7, rounded up to bytes. A 15 by 9 image with no ID or map
        // needs 18 + 405 = 423 bytes.
        const size_t need = 18 + f[0] + map + size_t(f[12] | f[13] << 8) * size_t(f[14] | f[15] << 8) * 3;
        return f.size() < need ? "TGA data is truncated" : "";
    }
    // An image type that matches no table row.
    return "TGA image type";
}

// The verdict for a PCX from its header and size alone.
std::string pcx_verdict(const std::vector<uint8>& f) {
    // The checks run in the order the reader is expected to refuse: manufacturer byte, header
    // size, version, encoding, bits per pixel, then the plane count at byte 65.
    if (f.empty() || f[0] != 0x0A) return "not a PCX file";
    if (f.size() < 128) return "file too short for a PCX header";
    if (f[1] < 5) return "PCX version";
    if (f[2] != 1) return "PCX encoding";
    if (f[3] != 8) return std::to_string(f[3]) + "-bit PCX is not supported";
    if (f[65] != 1) return "PCX with " + std::to_string(f[65]) + " colour planes is not supported";
    // The 769 bytes are the marker followed by 768 palette bytes at the end of the file, so the
    // marker must sit exactly 769 bytes before the end.
    if (f.size() < 128 + 769) return "file too short for a PCX image with a palette";
    if (f[f.size() - 769] != 0x0C) return "PCX palette marker 0x0C is missing";
    return "";
}

struct Decoded {
    bool ok = false;
    std::string mode, error;
    int width = 0, height = 0;
    std::vector<uint8> payload;
};

class ImageInterop : public CodecTest {
protected:
    // Each tool's error output goes to a file in the temporary directory, and the shell's status
    // is returned, with 0 meaning success.
    int run(const std::string& command) { return std::system((command + " 2>" + path("stderr.txt")).c_str()); }

    Decoded pillow(const std::string& file, const char* format) {
        Decoded d;
        EXPECT_EQ(run(PILLOW + " decode '" + file + "' " + path("pillow.out") + " " + format), 0);
        std::vector<uint8> out = read_bytes(path("pillow.out"));
        auto newline = std::find(out.begin(), out.end(), uint8('\n'));
        std::string head(out.begin(), newline);
        // The helper's first output line is either "OK mode width height" followed by the raw
        // payload, or an error text kept in error.
        if (head.rfind("OK ", 0) != 0) {
            d.error = head;
            return d;
        }
        char mode[8] = {};
        // A first line starting with "OK " that does not parse leaves ok false and error empty.
        // The %7s width keeps the mode within its 8 bytes.
        if (std::sscanf(head.c_str(), "OK %7s %d %d", mode, &d.width, &d.height) != 3) return d;
        d.ok = true;
        d.mode = mode;
        d.payload.assign(newline + 1, out.end());
        return d;
    }
    std::vector<uint8> magick_rgb(const std::string& file) {
        EXPECT_EQ(run(MAGICK + " '" + file + "' -depth 8 rgb:" + path("magick.rgb")), 0) << file;
        return read_bytes(path("magick.rgb"));
    }

    // One file through our reader, judged by its header, compared with Pillow.
    void check_file(const std::string& file) {
        SCOPED_TRACE(file);
        std::vector<uint8> bytes = read_bytes(file);
        IMAGE_REFUSAL why;
        if (ends_with(file, ".tga")) {
            const std::string verdict = tga_verdict(bytes);
            TGA_IMAGE image;
            const int got = read_tga(bytes.data(), bytes.size(), image, why);
            if (!verdict.empty()) {
                EXPECT_EQ(got, 0);
                // An rfind at position 0 is a prefix test, so the reader's message only has to
                // start with the expected verdict.
                EXPECT_EQ(std::string(why.text).rfind(verdict, 0), 0u) << why.text;
                return;
            }
            ASSERT_EQ(got, 1) << why.text;
            tga_read++;
            Decoded d = pillow(file, "TGA");
            ASSERT_TRUE(d.ok) << d.error;
            ASSERT_EQ(d.mode, "RGB");
            ASSERT_EQ(image.width, d.width);
            ASSERT_EQ(image.file_height, d.height);
            // The sizes are checked separately on the next line, because equal only compares as
            // many bytes as Pillow returned.
            EXPECT_TRUE(std::equal(d.payload.begin(), d.payload.end(), image.rgb.begin()));
            EXPECT_EQ(d.payload.size(), size_t(d.width) * d.height * 3);
        } else {
            const std::string verdict = pcx_verdict(bytes);
            PCX_IMAGE image;
            const int got = read_pcx(bytes.data(), bytes.size(), image, why);
            if (!verdict.empty()) {
                EXPECT_EQ(got, 0);
                EXPECT_EQ(std::string(why.text).rfind(verdict, 0), 0u) << why.text;
                return;
            }
            ASSERT_EQ(got, 1) << why.text;
            pcx_read++;
            Decoded d = pillow(file, "PCX");
            ASSERT_TRUE(d.ok) << d.error;
            ASSERT_EQ(d.mode, "P");
            ASSERT_EQ(image.width, d.width);
            ASSERT_EQ(image.height, d.height);
            // The payload starts with Pillow's 8-bit palette, and our palette must equal it
            // shifted right by two, so 252 there is 63 here. The pixel indices follow the palette.
            for (int i = 0; i < PALETTE_BYTES; i++) ASSERT_EQ(image.palette[i], d.payload[i] >> 2) << i;
            EXPECT_EQ(std::vector<uint8>(d.payload.begin() + PALETTE_BYTES, d.payload.end()), image.pixels);
        }
    }

    // A deterministic picture of w x h texels, R G B.
    std::vector<uint8> picture(int w, int h) {
        std::vector<uint8> rgb(size_t(w) * h * 3);
        // For example, byte 45 is (1665 + 1) & 0xFF = 130.
        for (size_t i = 0; i < rgb.size(); i++) rgb[i] = uint8((i * 37 + i / 45) & 0xFF);
        return rgb;
    }
    // These counts prove that some files really were read and compared, rather than every file
    // being refused.
    int tga_read = 0, pcx_read = 0;
};

}  // namespace

TEST_F(ImageInterop, SharedImagesAreReadOrRefusedByTheirHeaders) {
    SHARED_TEST_DATA(IMAGES, "images");
    DIR* d = opendir(IMAGES.c_str());
    ASSERT_NE(d, nullptr) << "missing test images: " << IMAGES;
    std::vector<std::string> files;
    while (dirent* e = readdir(d))
        if (ends_with(e->d_name, ".tga") || ends_with(e->d_name, ".pcx")) files.push_back(IMAGES + "/" + e->d_name);
    closedir(d);
    // Sorting gives the same file order on every run, whatever order readdir returns.
    std::sort(files.begin(), files.end());
    ASSERT_GE(files.size(), 10u);
    for (const std::string& file : files) check_file(file);
    EXPECT_GE(tga_read, 1);
    EXPECT_GE(pcx_read, 1);
}

TEST_F(ImageInterop, FilesPillowAndImageMagickWriteAreReadOrRefusedByTheirHeaders) {
    std::vector<std::string> files;
    // Two widths are used, one odd and one even.
    for (int w : {15, 16}) {
        const std::string size = std::to_string(w) + " 9";
        const std::string raw = path("pic" + std::to_string(w) + ".rgb");
        write_bytes(raw, picture(w, 9));
        const std::string stem = path(std::to_string(w));
        // Pillow: both origins, an ID field, run-length.
        ASSERT_EQ(run(PILLOW + " write_rgb " + raw + " " + size + " " + stem + "_pil_tl.tga orientation=1"), 0);
        ASSERT_EQ(run(PILLOW + " write_rgb " + raw + " " + size + " " + stem + "_pil_bl.tga orientation=-1"), 0);
        ASSERT_EQ(run(PILLOW + " write_rgb " + raw + " " + size + " " + stem + "_pil_id.tga id=kinetor-test"), 0);
        ASSERT_EQ(run(PILLOW + " write_rgb " + raw + " " + size + " " + stem + "_pil_rle.tga rle=1"), 0);
        // ImageMagick: both origins, run-length, with alpha.
        const std::string geometry = " -size " + std::to_string(w) + "x9 -depth 8 rgb:" + raw;
        ASSERT_EQ(run(MAGICK + geometry + " -compress none " + stem + "_im_bl.tga"), 0);
        ASSERT_EQ(run(MAGICK + geometry + " -orient TopLeft -compress none " + stem + "_im_tl.tga"), 0);
        ASSERT_EQ(run(MAGICK + geometry + " -compress RLE " + stem + "_im_rle.tga"), 0);
        ASSERT_EQ(run(MAGICK + geometry + " -alpha set -compress none " + stem + "_im_rgba.tga"), 0);
        // Palettised PCX from both.
        std::vector<uint8> indices(size_t(w) * 9), palette(768);
        // Indices stay below 200, and each palette byte is its position times 5, truncated to a
        // byte.
        for (size_t i = 0; i < indices.size(); i++) indices[i] = uint8((i * 13) % 200);
        for (size_t i = 0; i < palette.size(); i++) palette[i] = uint8(i * 5);
        write_bytes(path("idx"), indices);
        write_bytes(path("pal"), palette);
        ASSERT_EQ(run(PILLOW + " write_p " + path("idx") + " " + path("pal") + " " + size + " " + stem + "_pil.pcx"), 0);
        ASSERT_EQ(run(MAGICK + geometry + " -type palette " + stem + "_im.pcx"), 0);
        for (const char* kind : {"_pil_tl.tga", "_pil_bl.tga", "_pil_id.tga", "_pil_rle.tga", "_im_bl.tga",
                                 "_im_tl.tga", "_im_rle.tga", "_im_rgba.tga", "_pil.pcx", "_im.pcx"})
            files.push_back(stem + kind);
    }
    for (const std::string& file : files) check_file(file);
    // Per width, five TGA files are read: both Pillow origins, the Pillow ID file and both plain
    // ImageMagick origins. The run-length and alpha files are refused by their headers. Both PCX
    // files are read.
    EXPECT_EQ(tga_read, 2 * 5);
    EXPECT_EQ(pcx_read, 2 * 2);
}

TEST_F(ImageInterop, RefusalsOfOtherProgramsFilesSayWhy) {
    const std::string raw = path("pic.rgb");
    write_bytes(raw, picture(8, 4));
    ASSERT_EQ(run(PILLOW + " write_rgb " + raw + " 8 4 " + path("rle.tga") + " rle=1"), 0);
    ASSERT_EQ(run(MAGICK + " -size 8x4 -depth 8 rgb:" + raw + " -alpha set -compress none " + path("a.tga")), 0);
    std::vector<uint8> rle = read_bytes(path("rle.tga")), rgba = read_bytes(path("a.tga"));
    TGA_IMAGE image;
    IMAGE_REFUSAL why;
    // Beyond the prefix check in check_file, these refusals must give exactly these messages.
    EXPECT_EQ(read_tga(rle.data(), rle.size(), image, why), 0);
    EXPECT_STREQ(why.text, "run-length TGA is not supported");
    EXPECT_EQ(read_tga(rgba.data(), rgba.size(), image, why), 0);
    EXPECT_STREQ(why.text, "32-bit TGA is not supported");
}

TEST_F(ImageInterop, OurFilesReadBackTheSameInPillowAndImageMagick) {
    // Every palette value stays in 0-63, so shifting it left by two in the checks below never
    // overflows a byte.
    for (int i = 0; i < PALETTE_BYTES; i++) game_palette[i] = uint8((i * 7) % 64);
    for (int w : {15, 16}) {
        SCOPED_TRACE(w);
        const int h = 9;
        const std::vector<uint8> rgb = picture(w, h);
        const std::string tga = path("ours" + std::to_string(w) + ".tga");
        ASSERT_EQ(write_tga(tga.c_str(), rgb.data(), w, h), 1);
        Decoded d = pillow(tga, "TGA");
        ASSERT_TRUE(d.ok) << d.error;
        EXPECT_EQ(d.width, w);
        EXPECT_EQ(d.height, h);
        EXPECT_EQ(d.payload, rgb);
        EXPECT_EQ(magick_rgb(tga), rgb);

        std::vector<uint8> indices(size_t(w) * h);
        // The first 70 texels repeat one index of 0xC0 or above, which PCX run-length coding
        // cannot store as a plain byte. That run is longer than one count byte holds and crosses
        // rows at both widths.
        for (size_t i = 0; i < indices.size(); i++) indices[i] = uint8(i < 70 ? 0xC7 : (i * 11) % 256);
        // encode_pcx leaves the file's bytes in pcx_output.block, which is written out here for
        // the other programs to read.
        ASSERT_EQ(encode_pcx(indices.data(), w, h), 1);
        const std::string pcx = path("ours" + std::to_string(w) + ".pcx");
        write_bytes(pcx, pcx_output.block);
        d = pillow(pcx, "PCX");
        ASSERT_TRUE(d.ok) << d.error;
        EXPECT_EQ(d.width, w);
        EXPECT_EQ(d.height, h);
        for (int i = 0; i < PALETTE_BYTES; i++) ASSERT_EQ(d.payload[i], game_palette[i] << 2) << i;
        EXPECT_EQ(std::vector<uint8>(d.payload.begin() + PALETTE_BYTES, d.payload.end()), indices);
        std::vector<uint8> expected;
        for (uint8 index : indices)
            for (int c = 0; c < 3; c++) expected.push_back(uint8(game_palette[3 * index + c] << 2));
        EXPECT_EQ(magick_rgb(pcx), expected);
    }
}
