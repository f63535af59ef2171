/*
 * Drives the image module through real files in a scratch folder: reading and writing BMPs,
 * loading by extension, remapping to a palette, resolving names, and building 16-bit texels with
 * or without alpha. Pictures are built byte by byte in memory, written to disk and read back, so
 * the expected bytes can be worked out by hand. The module keeps state between calls, such as the
 * last palette, the last alpha kind and the path resolver, so the order of calls inside a test
 * matters. Buffers that the loaders return are given back through imageFree.
 */
#include "game/base/bmp.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/texture.h"
#include "zwk/color.h"
#include "tests/engine/engine_files.h"
#include "tools/pcxwrite/pcx_writer.h"

namespace {

// The engine callbacks and the resolver outlive a single test, so both are cleared before and
// after each one. TearDown also runs when an ASSERT ends a test early, so a resolver set there
// cannot leak into the next.
class ImageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        engineResetCallbacks();
        testfiles::install();
        imageSetPathResolver(nullptr);
        // The folder carries the running test's name, which keeps files of different tests apart.
        // resolveIntoDir spells one such name out, so renaming ResolverMapsBareNames means
        // changing it there too.
        dir_ =
            testfiles::scratch(std::string("img_") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    }
    void TearDown() override
    {
        engineResetCallbacks();
        imageSetPathResolver(nullptr);
    }

    std::string path(const std::string& name) const { return dir_ + "/" + name; }
    std::string write(const std::string& name, const std::string& bytes)
    {
        testfiles::writeFile(path(name), bytes);
        return path(name);
    }
    std::string dir_;
};

// A BMP in our own packed layout.
std::string packedBmp(int w, int h, const std::vector<uint8_t>& bgrBottomUp, int bpp = 24)
{
    // Builds a 54-byte header, then the pixels. Tests patch it by offset: file size at 2, data
    // offset at 10, info size at 14, width at 18, height at 22, bits per pixel at 28, compression
    // at 30.
    std::string out = "BM";
    // Writes the low byte first whatever the host's byte order, so 54 becomes the hex bytes 36 00
    // 00 00.
    auto le32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            out.push_back(static_cast<char>(v >> (8 * i)));
        }
    };
    auto le16 = [&](uint32_t v) {
        out.push_back(static_cast<char>(v));
        out.push_back(static_cast<char>(v >> 8));
    };
    // Both size fields follow the data handed in, not w and h, so a caller can pass tight rows or
    // padded ones.
    le32(static_cast<uint32_t>(54 + bgrBottomUp.size()));
    le32(0);
    le32(54);
    le32(40);
    le32(static_cast<uint32_t>(w));
    le32(static_cast<uint32_t>(h));
    le16(1);
    le16(static_cast<uint32_t>(bpp));
    le32(0);
    le32(static_cast<uint32_t>(bgrBottomUp.size()));
    // Fills bytes 38 to 53, which brings the header to the 54 bytes announced as the data offset.
    out.append(16, '\0');
    out.append(bgrBottomUp.begin(), bgrBottomUp.end());
    return out;
}

pcx::Picture greyPicture(int w, int h, uint8_t value)
{
    pcx::Picture p;
    p.width = w;
    p.height = h;
    p.pixels.assign(static_cast<size_t>(w * h), value);
    // Dividing by 3 gives entry n the colour (n, n, n), so a pixel's index is also its grey level.
    for (int i = 0; i < 768; ++i) {
        p.palette.push_back(static_cast<uint8_t>(i / 3));
    }
    return p;
}

TEST_F(ImageTest, BmpRowsComeBackTopFirstInRgb)
{
    // 4 x 3: each pixel's blue byte is its bottom-up row, green its column, red 200.
    std::vector<uint8_t> data;
    // Row 0 goes in first and is therefore the bottom line of the picture.
    for (int row = 0; row < 3; ++row) {
        for (int x = 0; x < 4; ++x) {
            data.insert(data.end(), {static_cast<uint8_t>(row), static_cast<uint8_t>(x), 200});
        }
    }
    int w = 0;
    int h = 0;
    uint8_t* rgb = bmpRead(write("a.bmp", packedBmp(4, 3, data)).c_str(), &w, &h);
    ASSERT_NE(rgb, nullptr);
    EXPECT_EQ(w, 4);
    EXPECT_EQ(h, 3);
    // The file stores blue, green, red; finding 200 at byte 0 shows that the reader swapped them.
    EXPECT_EQ(rgb[0], 200);
    EXPECT_EQ(rgb[2], 2);  // top row is the last one in the file
    // Byte 3 * 4 * 2 + 3 * 3 + 1 = 34 is the green of column 3 in the third row down. The byte
    // after it is blue and holds 0, because that row came first in the file.
    EXPECT_EQ(rgb[3 * 4 * 2 + 3 * 3 + 1], 3);
    EXPECT_EQ(rgb[3 * 4 * 2 + 3 * 3 + 2], 0);
    imageFree(rgb);
}

TEST_F(ImageTest, BmpHeadersAreChecked)
{
    const std::vector<uint8_t> data(12 * 3, 0);
    std::string lies = packedBmp(4, 3, data);
    lies[18] = '\x10';
    lies[19] = '\x27';  // width 10,000 in a tiny file
    std::string negative = packedBmp(4, 3, data);
    // Byte 25 is the top byte of the height, so 3 turns into 0xFF000003, which is below zero as a
    // signed number.
    negative[25] = '\xFF';
    // Each case breaks one thing in an otherwise good file: the first magic letter, the info size
    // at 14 (40 becomes 12), the compression field at 30, and so on. "short" ends at byte 30,
    // inside the header. The name is printed on failure, since all cases share one file name.
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"16 bits", packedBmp(4, 3, data, 16)},
        {"magic", "XM" + packedBmp(4, 3, data).substr(2)},
        {"info size", packedBmp(4, 3, data).replace(14, 1, "\x0C")},
        {"compressed", packedBmp(4, 3, data).replace(30, 1, "\x01")},
        {"size beyond the file", lies},
        {"negative height", negative},
        {"short", packedBmp(4, 3, data).substr(0, 30)},
    };
    for (const Case& c : cases) {
        int w = 0;
        int h = 0;
        EXPECT_EQ(bmpRead(write("bad.bmp", c.bytes).c_str(), &w, &h), nullptr) << c.name;
    }
    EXPECT_EQ(bmpRead(path("none.bmp").c_str(), nullptr, nullptr), nullptr);
}

TEST_F(ImageTest, BmpPixelsStartAtTheDataOffset)
{
    // 3 x 2 in padded rows of 12 bytes, each pixel's red byte 10 * bottom-up row + column.
    std::vector<uint8_t> data;
    for (int row = 0; row < 2; ++row) {
        for (int x = 0; x < 3; ++x) {
            data.insert(data.end(), {1, 2, static_cast<uint8_t>(10 * row + x)});
        }
        // Three pixels take 9 bytes; 3 zero bytes fill the row to 12. A reader that took the rows
        // as tight would read these zeros as a pixel.
        data.insert(data.end(), 3, 0);
    }
    // Puts gap filler bytes in front of the pixels and then overwrites the offset field at byte
    // 10. The offset is separate from the gap, so the second case can give 100000 without moving
    // the pixels.
    auto withOffset = [](std::string bmp, uint32_t offset, size_t gap) {
        bmp.insert(54, gap, '\x77');  // a palette the pixels must not be read from
        for (int i = 0; i < 4; ++i) {
            bmp[10 + i] = static_cast<char>(offset >> (8 * i));
        }
        return bmp;
    };
    const struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"palette between headers and pixels", withOffset(packedBmp(3, 2, data), 54 + 1024, 1024)},
        // An offset outside the file cannot be right: the pixels follow the headers.
        {"offset past the file", withOffset(packedBmp(3, 2, data), 100000, 0)},
    };
    for (const Case& c : cases) {
        int w = 0;
        int h = 0;
        uint8_t* rgb = bmpRead(write("offset.bmp", c.bytes).c_str(), &w, &h);
        ASSERT_NE(rgb, nullptr) << c.name;
        ASSERT_EQ(w, 3);
        ASSERT_EQ(h, 2);
        // The file's second row holds 10, 11, 12 and is the top one, so it comes out first.
        const uint8_t expectedRed[] = {10, 11, 12, 0, 1, 2};
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(rgb[3 * i], expectedRed[i]) << c.name << " pixel " << i;
            // Blue is 1 in each pixel, so filler (0x77), row padding or a shift by one byte would
            // show here.
            EXPECT_EQ(rgb[3 * i + 2], 1) << c.name << " pixel " << i;
        }
        imageFree(rgb);
    }
}

TEST_F(ImageTest, BmpWriteRoundTrips)
{
    // 2 x 2 screen pixels in 5-6-5.
    const uint16_t pixels[4] = {0xF800, 0x07E0, 0x001F, 0xFFFF};
    const std::string name = path("shot.bmp");
    // The 4 is the row pitch in bytes, two pixels of two bytes. The six numbers after the pixels
    // are the largest value and the shift of red, green and blue: red is (0xF800 >> 11) & 31 = 31.
    ASSERT_EQ(bmpWrite(name.c_str(), 2, 2, 4, pixels, 31, 11, 63, 5, 31, 0), 1);
    FILE* f = std::fopen(name.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    std::fseek(f, 0, SEEK_END);
    // 54 header bytes plus 2 * 2 * 3 pixel bytes make 66, so the writer does not pad its 6-byte
    // rows.
    EXPECT_EQ(std::ftell(f), 66);
    uint8_t size[4];
    // The size field starts at byte 2 with its low byte first, so 66 fits in size[0].
    std::fseek(f, 2, SEEK_SET);
    ASSERT_EQ(std::fread(size, 1, 4, f), 4u);
    std::fclose(f);
    EXPECT_EQ(size[0], 66);
    int w = 0;
    int h = 0;
    uint8_t* rgb = bmpRead(name.c_str(), &w, &h);
    ASSERT_NE(rgb, nullptr);
    // Full 5-bit and 6-bit channels, 31 and 63, must both widen to 255. The pixel order is that of
    // the input, so writer and reader agree on which row is the top.
    const uint8_t expect[12] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
    EXPECT_EQ(std::memcmp(rgb, expect, 12), 0);
    imageFree(rgb);
}

TEST_F(ImageTest, ReadsBmpWrittenByImageMagick)
{
    const std::string name = path("im.bmp");
    const std::string cmd =
        "convert -size 5x3 xc:red -fill blue -draw 'point 2,1' -fill lime -draw 'point 4,2' BMP3:" + name +
        " 2>/dev/null";
    // A missing tool and a failed conversion both give a nonzero status, and either skips the
    // test. Five pixels take 15 bytes, so this file also checks rows padded to 16 by another
    // program.
    if (std::system(cmd.c_str()) != 0) {
        GTEST_SKIP() << "ImageMagick is not available";
    }
    int w = 0;
    int h = 0;
    uint8_t* rgb = bmpRead(name.c_str(), &w, &h);
    ASSERT_NE(rgb, nullptr);
    ASSERT_EQ(w, 5);
    ASSERT_EQ(h, 3);
    // Packs a pixel as 0xRRGGBB with y counted from the top, which lets the checks use the
    // coordinates of the draw command.
    auto at = [&](int x, int y) {
        const uint8_t* c = rgb + 3 * (y * w + x);
        return (c[0] << 16) | (c[1] << 8) | c[2];
    };
    EXPECT_EQ(at(0, 0), 0xFF0000);
    EXPECT_EQ(at(2, 1), 0x0000FF);
    EXPECT_EQ(at(4, 2), 0x00FF00);
    EXPECT_EQ(at(3, 2), 0xFF0000);
    imageFree(rgb);
}

TEST_F(ImageTest, LoadByExtensionAndRemap)
{
    pcx::Picture p = greyPicture(3, 2, 40);
    p.pixels[0] = 0;
    write("pic.PCX", pcx::encode(p));
    int w = 0;
    int h = 0;
    uint8_t* raw = imageLoad(path("pic.PCX").c_str(), &w, &h);
    ASSERT_NE(raw, nullptr);
    // A PCX loads as one palette index per byte, so raw[1] is the index 40 itself, and the colours
    // have to be fetched from the last palette.
    EXPECT_EQ(raw[1], 40);
    EXPECT_EQ(imageGetLastPalette()[3 * 40], 40);
    EXPECT_NE(imageGetLastPalettePointer(), nullptr);
    imageFree(raw);
    EXPECT_EQ(imageLoad(path("pic.tga").c_str(), &w, &h), nullptr);

    uint8_t palette[768] = {};
    // Index 99 becomes grey 44, the entry closest to the picture's grey 40. The other entries are
    // black or almost black, so pixel 1 must map to 99.
    palette[99 * 3] = palette[99 * 3 + 1] = palette[99 * 3 + 2] = 44;
    palette[55 * 3] = 1;  // nearest to black, but index 0 is never remapped
    color_build_table_from_palette(palette, nullptr);
    uint8_t* remapped = imageLoadRemapped(path("pic.PCX").c_str(), &w, &h);
    ASSERT_NE(remapped, nullptr);
    EXPECT_EQ(remapped[0], 0);  // index 0 stays the transparent colour
    EXPECT_EQ(remapped[1], 99);
    imageFree(remapped);
    // The colour table is shared state and has to be dropped before later code uses colours.
    color_reset();

    // Twelve bytes are two tight rows of 6. A BMP loads as 16-bit texels, not indices, so
    // afterwards there is no last palette to point to.
    const std::vector<uint8_t> data(3 * 2 * 2, 255);
    write("white.bmp", packedBmp(2, 2, data));
    uint8_t* texels = imageLoad(path("white.bmp").c_str(), &w, &h);
    ASSERT_NE(texels, nullptr);
    EXPECT_EQ(reinterpret_cast<uint16_t*>(texels)[0], 0xFFFF);
    EXPECT_EQ(imageGetLastPalettePointer(), nullptr);
    imageFree(texels);
}

const char* resolveIntoDir(const char* name)
{
    // The string is static so that the returned pointer outlives the call. The next call
    // overwrites it, so only the latest result is valid.
    static std::string resolved;
    resolved = std::string(std::getenv("VH_TEST_TMP") != nullptr ? std::getenv("VH_TEST_TMP") : "/tmp") +
               "/engine_img_ResolverMapsBareNames/" + name;
    return resolved.c_str();
}

TEST_F(ImageTest, ResolverMapsBareNames)
{
    write("r.pcx", pcx::encode(greyPicture(2, 2, 3)));
    imageSetPathResolver(resolveIntoDir);
    int w = 0;
    int h = 0;
    uint8_t* pixels = imageLoad("r.pcx", &w, &h);
    ASSERT_NE(pixels, nullptr);
    imageFree(pixels);
}

TEST_F(ImageTest, TexelKindsFromAlphaPictures)
{
    const uint8_t colour[6] = {255, 0, 0, 0, 0, 255};
    // alpha holds three bytes for each of the two pixels. With kindIn 0 the kind is chosen from
    // the values: only 0 and 255 give 1, a value between them such as 128 gives 4. A nonzero
    // kindIn is kept, and the flag leads to 4 even for hard edges.
    struct Case {
        const char* name;
        uint8_t alpha[6];
        int kindIn;
        int flag;
        int kind;
    } cases[] = {
        {"hard edges", {0, 0, 0, 255, 255, 255}, 0, 0, 1},
        {"one grey", {128, 128, 128, 255, 255, 255}, 0, 0, 4},
        {"kept kind", {0, 0, 0, 255, 255, 255}, 3, 0, 3},
        {"flag", {0, 0, 0, 255, 255, 255}, 0, 1, 4},
    };
    for (const Case& c : cases) {
        // The kind is passed in and out, so each case starts from a fresh copy.
        int kind = c.kindIn;
        uint16_t* t = imageRgbToTexels(colour, c.alpha, &kind, 2, 1, c.flag);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(kind, c.kind) << c.name;
        const PixelFormat f = texturePixelFormat(kind);
        EXPECT_EQ((t[0] >> f.redShift) & f.redMax, f.redMax) << c.name;
        EXPECT_EQ((t[1] >> f.alphaShift) & f.alphaMax, f.alphaMax) << c.name;
        if (c.flag != 0) {
            // Pixel 0 has alpha 0 here, yet the flag leaves the lowest alpha bit set.
            EXPECT_EQ((t[0] >> f.alphaShift) & 1, 1) << c.name;
        }
        imageFree(t);
    }
    // Without alpha data the kind passed in is not kept: 2 comes back as 0, whose texels are
    // 5-6-5.
    int kind = 2;
    uint16_t* opaque = imageRgbToTexels(colour, nullptr, &kind, 2, 1, 0);
    EXPECT_EQ(kind, 0);
    EXPECT_EQ(opaque[0], 0xF800);
    imageFree(opaque);
}

TEST_F(ImageTest, AlphaLoaderChecksSizes)
{
    write("c.pcx", pcx::encode(greyPicture(64, 64, 200)));
    write("a.pcx", pcx::encode(greyPicture(64, 64, 128)));
    write("small.pcx", pcx::encode(greyPicture(64, 32, 128)));
    int w = 0;
    int h = 0;
    // Starts at a value that is no result, so the check for 4 proves that the loader stored a
    // kind.
    int kind = -1;
    uint16_t* t = imageLoadWithAlpha(path("c.pcx").c_str(), path("a.pcx").c_str(), &w, &h, 0, &kind);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(kind, 4);
    EXPECT_EQ(imageGetLastAlphaKind(), 4);
    imageFree(t);
    // The alpha picture has half the rows of the colour picture, and the loader refuses the pair
    // instead of filling in the rest.
    EXPECT_EQ(imageLoadWithAlpha(path("c.pcx").c_str(), path("small.pcx").c_str(), &w, &h, 0, &kind), nullptr);
    t = imageLoadWithAlpha(path("c.pcx").c_str(), nullptr, &w, &h, 0, &kind);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(kind, 0);
    imageFree(t);
}

}  // namespace
