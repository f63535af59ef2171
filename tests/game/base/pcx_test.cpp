/*
 * Round-trips PCX images: a picture is built in memory, encoded by the test writer, saved to a
 * scratch directory and read back with pcxRead. The reader returns one byte per pixel in rows of
 * exactly the picture's width, and the caller frees that buffer with std::free. Other cases patch
 * the encoded bytes to reach runs past the end, oversized dimensions and truncation, and one reads
 * a file made by another program.
 */
#include "game/base/pcx.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/engine.h"
#include "tests/engine/engine_files.h"
#include "tools/pcxwrite/pcx_writer.h"

namespace pcx_test {

namespace {

class PcxTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        engineResetCallbacks();
        testfiles::install();
        // The directory carries the running test's name, so tests do not share files.
        dir_ =
            testfiles::scratch(std::string("pcx_") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    }
    void TearDown() override { engineResetCallbacks(); }

    std::string write(const std::string& name, const std::string& bytes)
    {
        const std::string path = dir_ + "/" + name;
        testfiles::writeFile(path, bytes);
        return path;
    }

    std::string dir_;
};

// The first five pixels form a run of 7; later ones follow i * 37 modulo 256, so pixel 6 is 222
// (0xDE), a value with both top bits set that the encoding cannot store as a plain byte. Palette
// entry k is the grey k, k, k.
pcx::Picture picture(int w, int h)
{
    pcx::Picture p;
    p.width = w;
    p.height = h;
    for (int i = 0; i < w * h; ++i) {
        // Runs, single bytes and values with both top bits set.
        p.pixels.push_back(static_cast<uint8_t>(i < 5 ? 7 : (i * 37) & 0xFF));
    }
    for (int i = 0; i < 768; ++i) {
        p.palette.push_back(static_cast<uint8_t>(i / 3));
    }
    return p;
}

TEST_F(PcxTest, ReadsPixelsAndPalette)
{
    const pcx::Picture p = picture(13, 6);
    int w = 0;
    int h = 0;
    uint8_t palette[768];
    uint8_t* pixels = pcxRead(write("a.pcx", pcx::encode(p)).c_str(), &w, &h, palette);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(w, 13);
    EXPECT_EQ(h, 6);
    for (int i = 0; i < w * h; ++i) {
        ASSERT_EQ(pixels[i], p.pixels[static_cast<size_t>(i)]) << i;
    }
    // Green of entry 200 is byte 601, and 601 / 3 gives 200.
    EXPECT_EQ(palette[3 * 200 + 1], 200);
    std::free(pixels);
}

TEST_F(PcxTest, VersionThreeHasAWhitePalette)
{
    pcx::Picture p = picture(4, 4);
    p.version = 3;
    int w = 0;
    int h = 0;
    // Starts as zeros, so the 255s found below must have been written by pcxRead.
    uint8_t palette[768] = {};
    uint8_t* pixels = pcxRead(write("v3.pcx", pcx::encode(p)).c_str(), &w, &h, palette);
    ASSERT_NE(pixels, nullptr);
    for (uint8_t c : palette) {
        ASSERT_EQ(c, 255);
    }
    std::free(pixels);
}

TEST_F(PcxTest, WideLinesGiveRowsOfTheWidth)
{
    pcx::Picture p = picture(5, 4);
    // Each stored line has 12 bytes for 5 pixels; the 7 padding bytes must be dropped, or the
    // second row would start with them.
    p.bytesPerLine = 12;
    int w = 0;
    int h = 0;
    uint8_t* pixels = pcxRead(write("wide.pcx", pcx::encode(p)).c_str(), &w, &h, nullptr);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(w, 5);
    for (int i = 0; i < 20; ++i) {
        ASSERT_EQ(pixels[i], p.pixels[static_cast<size_t>(i)]) << i;
    }
    std::free(pixels);
}

TEST_F(PcxTest, RunsMayCrossLinesButNeverThePicture)
{
    pcx::Picture p = picture(4, 2);
    std::string bytes = pcx::encode(p);
    // Replace the pixel data with one run of 8 (both lines) and then a run of 63 past the end.
    bytes.resize(128);
    // 0xC8 is a run of 8 with value 9, filling the 4 by 2 picture. 0xFF then asks for 63 bytes of
    // value 5, which must not be written past the 8 pixels. No palette follows, and the read still
    // succeeds.
    bytes += std::string("\xC8\x09\xFF\x05", 4);
    uint8_t palette[768];
    int w = 0;
    int h = 0;
    uint8_t* pixels = pcxRead(write("cross.pcx", bytes).c_str(), &w, &h, palette);
    ASSERT_NE(pixels, nullptr);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(pixels[i], 9);
    }
    std::free(pixels);
}

TEST_F(PcxTest, BadFilesAreRefused)
{
    const std::string good = pcx::encode(picture(16, 16));
    std::string huge = good;
    // Bytes 8 to 11 of the header hold the right and bottom edges, so both become 65535.
    huge[8] = '\xFF';
    huge[9] = '\xFF';
    huge[10] = '\xFF';
    huge[11] = '\xFF';
    std::string cut = pcx::encode(picture(16, 16));
    // Leaves the 128-byte header and 12 bytes of data for 256 pixels.
    cut.resize(140);
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {{"empty", ""}, {"header only", good.substr(0, 100)}, {"huge", huge}, {"cut", cut}};
    for (const Case& c : cases) {
        int w = 0;
        int h = 0;
        EXPECT_EQ(pcxRead(write("bad.pcx", c.bytes).c_str(), &w, &h, nullptr), nullptr) << c.name;
    }
    // The size pointers are null too, so a failed open must return without writing through them.
    EXPECT_EQ(pcxRead((dir_ + "/none.pcx").c_str(), nullptr, nullptr, nullptr), nullptr);
}

TEST_F(PcxTest, ReadsWhatImageMagickWrites)
{
    const std::string path = dir_ + "/im.pcx";
    const std::string cmd = "convert -size 7x3 xc:red -fill blue -draw 'point 2,1' -fill lime -draw 'point 6,2' "
                            "-type Palette PCX:" +
                            path + " 2>/dev/null";
    // A non-zero status, as when the tool is not installed, skips the test instead of failing it.
    if (std::system(cmd.c_str()) != 0) {
        GTEST_SKIP() << "ImageMagick is not available";
    }
    int w = 0;
    int h = 0;
    uint8_t palette[768];
    uint8_t* pixels = pcxRead(path.c_str(), &w, &h, palette);
    ASSERT_NE(pixels, nullptr);
    ASSERT_EQ(w, 7);
    ASSERT_EQ(h, 3);
    // Compares colours rather than indices, since the order of the palette is up to the writing
    // program. Pixel (6, 2) is index 2 * 7 + 6 = 20, the last one.
    auto colour = [&](int x, int y) {
        const uint8_t* c = palette + 3 * pixels[y * w + x];
        return (c[0] << 16) | (c[1] << 8) | c[2];
    };
    EXPECT_EQ(colour(0, 0), 0xFF0000);
    EXPECT_EQ(colour(2, 1), 0x0000FF);
    EXPECT_EQ(colour(6, 2), 0x00FF00);
    EXPECT_EQ(colour(5, 2), 0xFF0000);
    std::free(pixels);
}

}  // namespace

}  // namespace pcx_test
