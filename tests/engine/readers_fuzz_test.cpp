// Mutated model and picture files through the readers under the sanitizers: every one is either
// read or refused, never a crash or a read past the data.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "engine/engine.h"
#include "engine/light.h"
#include "engine/lwo.h"
#include "engine/texture.h"
#include "game/base/pcx.h"
#include "game/base/bmp.h"
#include "tools/lwowrite/lwob_writer.h"
#include "tools/pcxwrite/pcx_writer.h"

namespace readers_fuzz_test {

namespace {

// One in-memory file behind the engine's file callbacks.
std::string g_file;
// One position serves every handle, so just one file can be in use at a time.
size_t g_pos = 0;
// Pixel sums end up here. Being volatile, it keeps the compiler from dropping the loops that read
// the pixels.
volatile unsigned g_sink = 0;

EngineFileHandle memOpen(const char*, int)
{
    // Name and mode are ignored: each open starts again at the beginning of whatever g_file holds.
    g_pos = 0;
    return 1;
}
void memClose(EngineFileHandle) {}
int32_t memRead(EngineFileHandle, void* buffer, int32_t count)
{
    // A seek may leave the position past the end, and the inner min keeps the unsigned subtraction
    // from wrapping. With 100 bytes, position 120 gives 0 bytes, and position 90 with a count of
    // 20 gives 10.
    const size_t n = std::min(static_cast<size_t>(count), g_file.size() - std::min(g_pos, g_file.size()));
    std::memcpy(buffer, g_file.data() + g_pos, n);
    g_pos += n;
    return static_cast<int32_t>(n);
}
int32_t memSeek(EngineFileHandle, int32_t offset, int origin)
{
    const int64_t base = origin == kEngineSeekEnd   ? static_cast<int64_t>(g_file.size())
                         : origin == kEngineSeekCur ? static_cast<int64_t>(g_pos)
                                                    : 0;
    // The sum is made in 64 bits, so a large offset from a damaged file cannot overflow. A target
    // before the start is refused and the position stays; one past the end is accepted, and reads
    // there return 0.
    const int64_t to = base + offset;
    if (to < 0) {
        return -1;
    }
    g_pos = static_cast<size_t>(to);
    return 0;
}
int32_t memWrite(EngineFileHandle, const void*, int32_t)
{
    return 0;
}
int32_t memTell(EngineFileHandle)
{
    return static_cast<int32_t>(g_pos);
}

// Returns a copy with one to four random edits: a flipped bit, a replaced byte, a cut, an
// insertion or a byte set to 0xFF. The input is left unchanged, so each round starts from the
// intact seed.
std::string mutate(const std::string& in, std::mt19937& rng)
{
    std::string out = in;
    const int edits = 1 + static_cast<int>(rng() % 4);
    // A cut at position 0 leaves nothing, and the modulo by the size below would then divide by
    // zero, so the loop ends on an empty string.
    for (int e = 0; e < edits && !out.empty(); ++e) {
        const size_t at = rng() % out.size();
        switch (rng() % 5) {
        case 0:
            out[at] = static_cast<char>(out[at] ^ (1 << (rng() % 8)));
            break;
        case 1:
            out[at] = static_cast<char>(rng());
            break;
        case 2:
            out.resize(at);
            break;
        case 3:
            // Inserts one to eight copies of a single byte, which shifts everything after it away
            // from the offsets and sizes stored earlier.
            out.insert(at, std::string(1 + rng() % 8, static_cast<char>(rng())));
            break;
        default:
            // Big values where sizes and counts live.
            out[at] = static_cast<char>(0xFF);
            break;
        }
    }
    return out;
}

class ReadersFuzzTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mathInitTables();
        engineResetCallbacks();
        // Installed after the reset, which would otherwise remove them. Every file the readers
        // open from here on comes from g_file.
        engineSetFileCallbacks(memOpen, memClose, memRead, memSeek, memWrite, memTell);
        lightInit();
        textureInit();
    }
    void TearDown() override
    {
        lightShutdown();
        // Output printed while the textures are freed is captured and thrown away, to keep it out
        // of the test log.
        testing::internal::CaptureStdout();
        textureFreeAll();
        testing::internal::GetCapturedStdout();
        engineResetCallbacks();
    }
};

// Builds a small valid model that leads the loader into many branches: two kinds of surface name,
// polygons of four, three and one points, and a surface with a texture. Mutations of a plainer
// seed would reach less of the code.
lwob::Model seedModel()
{
    lwob::Model m;
    for (int i = 0; i < 6; ++i) {
        // The integer division i / 3 puts the first three points at z = 0 and the other three at z
        // = 1.
        m.addPoint(static_cast<float>(i), static_cast<float>(i % 2), static_cast<float>(i / 3));
    }
    const uint16_t hull = m.addSurface("001_hull_FIXED_wreck_BROKEN_2_1");
    const uint16_t glow = m.addSurface("[Warp]glow-d:255,0,0:30:3:100:20");
    const uint16_t partner = m.addSurface("[Warp]glow-D:255,0,0:30:3");
    m.addPolygon(hull, {0, 1, 2, 3});
    m.addPolygon(hull, {2, 3, 4});
    m.addPolygon(glow, {5});
    m.addPolygon(partner, {4});
    // The name has to match the one passed to addSurface, since it ties this description to the
    // surface.
    m.describe("001_hull_FIXED_wreck_BROKEN_2_1")
        .colour(10, 20, 30)
        .u16("FLAG", 0x105)
        .text("CTEX", "Cylindrical Image Map")
        .u16("TFLG", 2)
        .vec("TSIZ", 1, 1, 1)
        .text("TIMG", "skin.pcx")
        .real("SMAN", 1.0f);
    return m;
}

// Any texture load gives an 8 x 8 picture, so that mapping code runs on mutated surfaces.
uint16_t* anyTexture(const char*, const char*, int* w, int* h, int, int* kind)
{
    *w = 8;
    *h = 8;
    // The caller may pass null here, so the output is written only on request.
    if (kind != nullptr) {
        *kind = 0;
    }
    // 8 x 8 pixels of two bytes each, zeroed. The memory is handed to the caller.
    return static_cast<uint16_t*>(std::calloc(64, 2));
}

TEST_F(ReadersFuzzTest, MutatedModelsAreReadOrRefused)
{
    engineSetAlphaImageLoader(anyTexture);
    const std::string seed = lwob::bytes(seedModel());
    // A fixed seed gives the same random numbers in each run, so a failing round can be
    // reproduced.
    std::mt19937 rng(1234);
    int loaded = 0;
    for (int i = 0; i < 20000; ++i) {
        g_file = mutate(seed, rng);
        Object3D* node = objLoadModel("fuzz.lwo", 0, 0, 0);
        if (node != nullptr) {
            ++loaded;
            objFree(node);
        }
    }
    // If every file were refused, the loop would exercise nothing but the error paths.
    EXPECT_GT(loaded, 0);
    // Lights made while loading must be gone once the nodes are freed, and a refused model must
    // not leave any behind.
    EXPECT_EQ(lightCount(), 0);
}

TEST_F(ReadersFuzzTest, MutatedPicturesAreReadOrRefused)
{
    pcx::Picture p;
    p.width = 9;
    p.height = 5;
    for (int i = 0; i < 45; ++i) {
        // PCX marks a run by setting the top two bits of a byte. 0xC5 has both set, so such a
        // pixel cannot be stored as a plain byte, and the seed holds runs as well as literal
        // values.
        p.pixels.push_back(static_cast<uint8_t>(i % 3 == 0 ? 0xC5 : i));
    }
    p.palette.assign(768, 7);
    const std::string seed = pcx::encode(p);
    std::mt19937 rng(99);
    for (int i = 0; i < 20000; ++i) {
        g_file = mutate(seed, rng);
        int w = 0;
        int h = 0;
        uint8_t palette[768];
        uint8_t* pixels = pcxRead("fuzz.pcx", &w, &h, palette);
        if (pixels != nullptr) {
            // Touch every pixel the reader claims to have made.
            unsigned sum = 0;
            // The reported size is taken at its word: if the buffer were smaller than w * h, the
            // sanitizer would stop the test here.
            for (int k = 0; k < w * h; ++k) {
                sum += pixels[k];
            }
            g_sink = g_sink + sum;
            std::free(pixels);
        }
    }
}

TEST_F(ReadersFuzzTest, MutatedBmpFilesAreReadOrRefused)
{
    std::string seed = "BM";
    // Appends the value with its lowest byte first, the byte order of BMP headers.
    auto le32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            seed.push_back(static_cast<char>(v >> (8 * i)));
        }
    };
    // File size: 54 header bytes plus 5 x 3 pixels of 3 bytes, 99 in all.
    le32(54 + 5 * 3 * 3);
    le32(0);
    le32(54);
    le32(40);
    le32(5);
    le32(3);
    // One plane and 24 bits per pixel. The length is given explicitly because the zero bytes would
    // otherwise end the string early.
    seed += std::string("\x01\x00\x18\x00", 4);
    le32(0);
    le32(45);
    // The last four header fields are left at zero, which completes the 54 bytes before the
    // pixels.
    seed.append(16, '\0');
    for (int i = 0; i < 45; ++i) {
        seed.push_back(static_cast<char>(i * 5));
    }
    std::mt19937 rng(7);
    for (int i = 0; i < 10000; ++i) {
        g_file = mutate(seed, rng);
        int w = 0;
        int h = 0;
        uint8_t* rgb = bmpRead("fuzz.bmp", &w, &h);
        if (rgb != nullptr) {
            unsigned sum = 0;
            // Three bytes per pixel here, unlike the one-byte pixels of the PCX test.
            for (int k = 0; k < w * h * 3; ++k) {
                sum += rgb[k];
            }
            g_sink = g_sink + sum;
            // Pictures from this reader are released with imageFree, not with std::free as in the
            // PCX test.
            imageFree(rgb);
        }
    }
}

}  // namespace

}  // namespace readers_fuzz_test
