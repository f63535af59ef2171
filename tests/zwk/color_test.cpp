/*
 * Checks the colour tables behind the color_ calls: the map from 15-bit colour to palette index,
 * the shade, mix and remap tables, table files, the palette stack, gamma and fades. Those calls
 * share state, so the fixture resets it before and after each test. Table files are read through
 * three callbacks that look in g_dir, the same directory the fixture's write() fills. The lookup
 * tests first build tables from a synthetic palette and then compare the answers with it.
 */
#include "zwk/color.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

std::string g_dir;

// A handle is an index into this list. Closed files keep their slot, so a handle is not given out
// twice and the first one is 0, which is why failure is -1.
std::vector<std::FILE*>& table()
{
    static std::vector<std::FILE*> t;
    return t;
}

int open_tracked(const char* name, int)
{
    std::FILE* f = std::fopen((g_dir + "/" + name).c_str(), "rb");
    if (f == nullptr) {
        return -1;
    }
    table().push_back(f);
    return static_cast<int>(table().size() - 1);
}

int read_tracked(int handle, void* buffer, int count)
{
    // With an element size of 1, fread returns a byte count, so a truncated file shows up as a
    // smaller result than was asked for.
    return static_cast<int>(std::fread(buffer, 1, static_cast<size_t>(count), table()[static_cast<size_t>(handle)]));
}

void close_tracked(int handle)
{
    std::fclose(table()[static_cast<size_t>(handle)]);
}

// A palette of distinct colours with a few duplicates.
std::vector<uint8_t> test_palette8()
{
    std::vector<uint8_t> p(768);
    for (int i = 0; i < 256; ++i) {
        // 37 is odd, so i * 37 runs through all 256 values modulo 256 and no two entries share a
        // red. Entry 10, for example, is (114, 159, 119).
        p[i * 3] = static_cast<uint8_t>((i * 37) & 255);
        p[i * 3 + 1] = static_cast<uint8_t>((i * 91 + 17) & 255);
        p[i * 3 + 2] = static_cast<uint8_t>((i * 53 + 101) & 255);
    }
    return p;
}

class ColorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        color_reset();
        const char* tmp = std::getenv("VH_TEST_TMP");
        g_dir = std::string(tmp != nullptr ? tmp : "/tmp") + "/color_test";
        std::filesystem::create_directories(g_dir);
        color_set_file_io(open_tracked, read_tracked, close_tracked);
    }
    void TearDown() override { color_reset(); }

    void write(const char* name, const std::vector<uint8_t>& data)
    {
        std::FILE* f = std::fopen((g_dir + "/" + name).c_str(), "wb");
        std::fwrite(data.data(), 1, data.size(), f);
        std::fclose(f);
    }
};

TEST_F(ColorTest, InverseMapMatchesBruteForceNearestColour)
{
    std::vector<uint8_t> p = test_palette8();
    // Two equal entries: the lower index must win everywhere.
    p[200 * 3] = p[10 * 3];
    p[200 * 3 + 1] = p[10 * 3 + 1];
    p[200 * 3 + 2] = p[10 * 3 + 2];
    ASSERT_EQ(color_build_table_from_palette(p.data(), nullptr), 0);
    for (int cell = 0; cell < 32768; cell += 7) {
        // Five bits per channel are widened to the centre of their 8-wide cell: cell 7 has blue 7
        // * 8 + 4 = 60 and 4 for red and green.
        const int r = ((cell >> 10) & 31) * 8 + 4;
        const int g = ((cell >> 5) & 31) * 8 + 4;
        const int b = (cell & 31) * 8 + 4;
        int best = -1;
        int best_d = 1 << 30;
        for (int n = 0; n < 256; ++n) {
            const int dr = r - p[n * 3];
            const int dg = g - p[n * 3 + 1];
            const int db = b - p[n * 3 + 2];
            const int d = dr * dr + dg * dg + db * db;
            // The strict comparison keeps the first of two equal distances. With entry 200 copied
            // from entry 10, index 10 must win; <= would expect 200.
            if (d < best_d) {
                best_d = d;
                best = n;
            }
        }
        ASSERT_EQ(color_index_of_rgb555(static_cast<uint32_t>(cell)), best) << "cell " << cell;
    }
    EXPECT_NE(color_index_of_rgb555(color_rgb555_of_index(10)), 200);
}

TEST_F(ColorTest, SkippedEntriesAreNeverChosen)
{
    std::vector<uint8_t> p = test_palette8();
    std::vector<uint8_t> skip(256, 0);
    skip[5] = 1;
    ASSERT_EQ(color_build_table_from_palette(p.data(), skip.data()), 0);
    EXPECT_EQ(color_is_valid(5), 0);
    for (int cell = 0; cell < 32768; ++cell) {
        ASSERT_NE(color_index_of_rgb555(static_cast<uint32_t>(cell)), 5);
    }
}

TEST_F(ColorTest, ShadeEndsAreBlackAndTheColourItself)
{
    std::vector<uint8_t> p = test_palette8();
    p[0] = p[1] = p[2] = 0;  // black
    color_build_table_from_palette(p.data(), nullptr);
    for (int c : {3, 77, 254}) {
        // Full level need not give c itself. The colour passes through five bits per channel, and
        // another entry may lie nearer to that cell, so the expected value takes the same route.
        EXPECT_EQ(color_shade(0x10000, c), color_index_of_rgb555(color_rgb555_of_index(c)));
        EXPECT_EQ(color_shade(0, c), 0);
    }
}

TEST_F(ColorTest, LoadsPlainAndMarkedFilesAndRefusesShortOnes)
{
    std::vector<uint8_t> p = test_palette8();
    color_build_table_from_palette(p.data(), nullptr);
    // The layout is 768 palette bytes followed by the 32768-byte inverse map. A marked file goes
    // on with four mark bytes and three 65536-byte tables.
    std::vector<uint8_t> file(kColorTableFileSize);
    std::memcpy(file.data(), color_get_table_palette(), 768);
    file[7 * 3] = 64;  // invalid entry
    std::memcpy(file.data() + 768, color_rgb555_table(), 32768);
    std::vector<uint8_t> expected_mix(color_mix_add_table(), color_mix_add_table() + 65536);
    write("plain.pal", file);

    std::vector<uint8_t> marked = file;
    const uint8_t mark[4] = {0x43, 0x57, 0x45, 0x4E};
    marked.insert(marked.end(), mark, mark + 4);
    // One constant fills the stored tables, so reading 0x2A back shows that they came from the
    // file and were not computed from the palette.
    std::vector<uint8_t> tables(3 * 65536, 0x2A);
    marked.insert(marked.end(), tables.begin(), tables.end());
    write("marked.pal", marked);

    std::vector<uint8_t> shorter(file.begin(), file.begin() + 1000);
    write("short.pal", shorter);

    ASSERT_EQ(color_load_table("plain.pal"), 1);
    EXPECT_EQ(color_is_valid(7), 0);
    int r = -1, g = -1, b = -1;
    color_get_table_entry(7, &r, &g, &b);
    EXPECT_EQ(r + g + b, 0);
    for (int j = 0; j < 256; ++j) {
        EXPECT_EQ(color_intensity_table()[7 * 256 + j], 0);
    }
    // Mix row of an invalid entry: valid columns give the column, invalid ones the row.
    EXPECT_EQ(color_mix_a(7, 9), 9);
    EXPECT_EQ(color_mix_a(9, 7), 9);

    ASSERT_EQ(color_load_table("marked.pal"), 1);
    EXPECT_EQ(color_mix_a(3, 4), 0x2A);
    EXPECT_EQ(color_shade(0x8000, 3), 0x2A);

    ASSERT_EQ(color_load_table("short.pal"), 0);
    EXPECT_STREQ(color_get_error(), "color: color table not found\n");
    EXPECT_EQ(color_mix_a(3, 4), 0x2A);  // tables untouched
    EXPECT_EQ(color_load_table("missing.pal"), 0);
}

TEST_F(ColorTest, PaletteStackOverflowAndUnderflow)
{
    EXPECT_EQ(color_pop_palette(), 0);
    EXPECT_STREQ(color_get_error(), "color: colorpalettestack underflow");
    std::vector<uint8_t> p = test_palette8();
    color_build_table_from_palette(p.data(), nullptr);
    const uint8_t before = color_index_of_rgb555(0x1234);
    for (int i = 0; i < 16; ++i) {
        ASSERT_EQ(color_push_palette(), 1);
    }
    EXPECT_EQ(color_push_palette(), 0);
    EXPECT_STREQ(color_get_error(), "color: colorpalettestack overflow\n");
    // A different palette has to replace the tables here; otherwise the lookup after the pop would
    // match even if the pop restored nothing.
    std::vector<uint8_t> grey(768);
    for (int i = 0; i < 768; ++i) {
        grey[i] = static_cast<uint8_t>(i / 3);
    }
    color_build_table_from_palette(grey.data(), nullptr);
    ASSERT_EQ(color_pop_palette(), 1);
    EXPECT_EQ(color_index_of_rgb555(0x1234), before);
}

TEST_F(ColorTest, RemapTableStaysCachedUntilStop)
{
    std::vector<uint8_t> p = test_palette8();
    color_build_table_from_palette(p.data(), nullptr);
    uint8_t* table = color_get_remap_table(40);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table[123], 123);  // level 0 is identity
    // The table is laid out as level * 256 + index. Level 7 gives the target colour whatever the
    // index, here 9, again by way of its 15-bit value.
    EXPECT_EQ(table[7 * 256 + 9], color_index_of_rgb555(color_rgb555_of_index(40)));
    color_release_remap_table(40);
    EXPECT_EQ(color_get_remap_table(40), table);  // still cached
    color_release_remap_table(40);
    color_stop();
    color_release_remap_table(40);  // empty slot: ignored
}

TEST_F(ColorTest, GammaKeepsTheRangeAndIdentityAtOne)
{
    color_set_gamma(1.0);
    for (int i = 0; i < 64; ++i) {
        EXPECT_EQ(color_get_gamma_table()[i], i);
    }
    color_set_gamma(2.0);
    EXPECT_EQ(color_get_gamma_table()[63], 63);
    EXPECT_EQ(color_get_gamma_table()[0], 0);
    EXPECT_LT(color_get_gamma_table()[32], 32);  // darker, never whitened
    color_set_gamma(0.5);
    EXPECT_GT(color_get_gamma_table()[16], 16);
    EXPECT_EQ(color_get_gamma_table()[63], 63);
}

TEST_F(ColorTest, FadeEndsOnTheTarget)
{
    std::vector<uint8_t> from(768, 0);
    std::vector<uint8_t> to(768, 40);
    color_fade_palette(from.data(), to.data(), 4);
    EXPECT_EQ(std::memcmp(color_get_palette(), to.data(), 768), 0);
    // Zero steps must still land on the target. The palette held 40 everywhere after the first
    // fade, so a 0 here proves it changed.
    color_fade_palette(to.data(), from.data(), 0);
    EXPECT_EQ(color_get_palette()[5], 0);
}

}  // namespace
