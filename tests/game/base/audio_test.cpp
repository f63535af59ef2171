/*
 * Checks the audio file layer that the sound code opens, reads and seeks through, for plain files
 * and for compressed ones decoded on the fly. The fixture writes small sound files into a scratch
 * patch database and installs a fake decoder. Each test then calls AudioInit with the resolver it
 * needs, since that choice decides which files are treated as compressed. The open-file count
 * shows whether failed opens and shutdown leave anything behind.
 */
#include "game/base/audio.h"

#include "game/base/tracked.h"
#include "game/sound/acm.h"
#include "tests/game/base/fake_acm.h"
#include "game/base/soundio.h"
#include "zwk/db.h"
#include "tests/support/scratch.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Returns 1 for a compressed file and 0 for a plain one. The length test comes first so that a
// short name can't make the subtraction reach before its start.
int acmResolver(char* name)
{
    const size_t n = std::strlen(name);
    return n > 4 && std::strcmp(name + n - 4, ".acm") == 0 ? 1 : 0;
}

std::vector<uint8_t> be32(uint32_t v)
{
    return {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
}

// Marked lead-in "HEAD", then 5000 samples whose bytes count up.
std::vector<uint8_t> compressedFile(bool marked, uint32_t leadLength = 4)
{
    // Only the length field follows leadLength; the lead-in itself stays 4 bytes, so a larger
    // value makes a header that claims more than the file holds.
    std::vector<uint8_t> out;
    if (marked) {
        out = be32(0x4F584244);
        const auto len = be32(leadLength);
        out.insert(out.end(), len.begin(), len.end());
        out.insert(out.end(), {'H', 'E', 'A', 'D'});
    }
    const int32_t samples = 5000;
    // The count goes low byte first, unlike the marker and length: 5000 is 0x1388, written as
    // 0x88, 0x13, 0, 0.
    out.insert(out.end(), {uint8_t(samples), uint8_t(samples >> 8), 0, 0});
    for (int i = 0; i < samples * 2; ++i) {
        out.push_back(static_cast<uint8_t>(i));
    }
    return out;
}

struct AudioTest : ::testing::Test {
    fs::path dir;
    void SetUp() override
    {
        dir = testtmp::freshDir("audio");
        write("sfx/beep.raw", {1, 2, 3, 4, 5, 6});
        write("sfx/boom.acm", compressedFile(true));
        write("sfx/plain.acm", compressedFile(false));
        write("sfx/liar.acm", compressedFile(true, 0x7FFFFFF0));
        ASSERT_TRUE(testtmp::openPatchDatabase(dir));
        acmSetDecoder({fakeacm::open, fakeacm::read, fakeacm::close});
    }
    void write(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        testtmp::writeFile(dir / "patch" / name, std::string(bytes.begin(), bytes.end()));
    }
    // Decoder, file callbacks and database are global, so each is reset for the next test. Audio
    // closes its files first, while the database they came from is still open.
    void TearDown() override
    {
        AudioShutdown();
        acmSetDecoder({});
        soundFileIOReset();
        trackedCloseAll();
        db_shutdown();
    }
};

TEST_F(AudioTest, PlainFilesThroughTheDefaultResolver)
{
    ASSERT_EQ(AudioInit(nullptr), 0);
    EXPECT_EQ(soundDefaultFileIO().open, &AudioOpen);
    EXPECT_EQ(soundDefaultFileIO().length, &AudioLength);

    const int h = AudioOpen("sfx\\beep.wav", 0x8000);
    ASSERT_EQ(h, 1);
    EXPECT_EQ(AudioLength(h), 6);
    uint8_t buf[8] = {};
    EXPECT_EQ(AudioRead(h, buf, 4), 4);
    EXPECT_EQ(buf[3], 4);
    EXPECT_EQ(AudioTell(h), 4);
    EXPECT_EQ(AudioWrite(h, buf, 1), 0);

    const int second = AudioOpen("sfx\\beep.wav", 0);
    EXPECT_EQ(second, 2);
    EXPECT_EQ(AudioClose(h), 0);
    // Record 2 is still open here, so getting 1 shows that the lowest free record is reused.
    EXPECT_EQ(AudioOpen("sfx\\beep.wav", 0), 1) << "a freed record is taken first";
    EXPECT_EQ(AudioOpen("sfx\\missing.wav", 0), -1);
    EXPECT_EQ(AudioClose(99), -1);
    // Two files are still open at this point, and shutdown has to close them. TearDown calls it
    // again, so a second call must do no harm.
    AudioShutdown();
    EXPECT_EQ(trackedOpenCount(), 0);
}

TEST_F(AudioTest, CompressedLeadInReplacesTheFirstDecodedBytes)
{
    ASSERT_EQ(AudioInit(acmResolver), 0);
    for (const char* name : {"sfx\\boom.acm", "sfx\\plain.acm"}) {
        SCOPED_TRACE(name);
        const bool marked = std::strcmp(name, "sfx\\boom.acm") == 0;
        const int h = AudioOpen(name, 0x8000);
        ASSERT_GT(h, 0);
        // 5000 samples of 2 bytes each. The marked file is no longer than the plain one, because
        // its lead-in covers the first 4 decoded bytes instead of being added before them.
        EXPECT_EQ(AudioLength(h), 10000);
        uint8_t buf[8] = {};
        ASSERT_EQ(AudioRead(h, buf, 8), 8);
        EXPECT_EQ(std::memcmp(buf, marked ? "HEAD" : "\0\1\2\3", 4), 0);
        EXPECT_EQ(buf[4], 4);

        EXPECT_EQ(AudioSeek(h, 3000, 1), 3008) << "forward by exactly 3000";
        EXPECT_EQ(AudioTell(h), 3008);
        ASSERT_EQ(AudioRead(h, buf, 2), 2);
        // Decoded byte i holds i modulo 256, so any position can be checked by value: 3008 gives
        // 192.
        EXPECT_EQ(buf[0], static_cast<uint8_t>(3008));

        EXPECT_EQ(AudioSeek(h, 0, 2), 10000) << "to the end by decoding all of it";
        EXPECT_EQ(AudioRead(h, buf, 8), 0);

        EXPECT_EQ(AudioSeek(h, 0, 0), 0);
        ASSERT_EQ(AudioRead(h, buf, 8), 8);
        EXPECT_EQ(std::memcmp(buf, marked ? "HEAD" : "\0\1\2\3", 4), 0) << "the lead-in comes again";
        EXPECT_EQ(AudioSeek(h, 100, 0), 100);
        ASSERT_EQ(AudioRead(h, buf, 1), 1);
        EXPECT_EQ(buf[0], 100);
        EXPECT_EQ(AudioClose(h), 0);
    }
}

TEST_F(AudioTest, LeadInLongerThanTheFileIsRefused)
{
    ASSERT_EQ(AudioInit(acmResolver), 0);
    EXPECT_EQ(AudioOpen("sfx\\liar.acm", 0), -1);
    EXPECT_EQ(trackedOpenCount(), 0);
    EXPECT_EQ(AudioOpen("sfx\\boom.acm", 0), 1) << "the refused open left no record in use";
    EXPECT_EQ(AudioClose(1), 0);

    // Without a decoder even a sound file is refused, and the file opened for it must be closed
    // again.
    acmSetDecoder({});
    EXPECT_EQ(AudioOpen("sfx\\plain.acm", 0), -1) << "no decoder: compressed files cannot open";
    EXPECT_EQ(trackedOpenCount(), 0);
}

}  // namespace
