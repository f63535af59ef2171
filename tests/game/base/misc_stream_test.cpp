/*
 * Loads streamed sounds through the patch database with a fake decoder and checks the bytes that
 * come out. A file may start with a marked lead-in, which is played in place of the first decoded
 * bytes, so positions stay those of the decoded data. The fixture writes a plain, a marked and two
 * damaged files, then opens the database and starts the sound system with manual mixing; TearDown
 * closes the sounds before it releases the decoder, cache and files.
 */
#include "game/base/misc.h"

#include "game/base/datafile.h"
#include "game/base/tracked.h"
#include "game/ship/shot.h"
#include "game/sound/acm.h"
#include "tests/game/base/fake_acm.h"
#include "game/sound/sound.h"
#include "host/host_audio.h"
#include "tools/pack.h"
#include "zwk/db.h"
#include "tests/support/scratch.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int32_t kSamples = 3000;

// Optional marked lead-in of the given bytes (its length field may lie), then kSamples samples
// whose bytes count up.
std::string soundFile(const std::string& lead, bool marked, uint32_t claimed)
{
    std::string out;
    if (marked) {
        out = "OXBD";
        // The lead-in length is stored high byte first, the sample count below low byte first. The
        // length is passed separately from the text so that a test can claim more bytes than the
        // file has.
        out += char(claimed >> 24);
        out += char(claimed >> 16);
        out += char(claimed >> 8);
        out += char(claimed);
        out += lead;
    }
    out += {char(kSamples & 0xFF), char(kSamples >> 8), 0, 0};
    for (int i = 0; i < kSamples * 2; ++i) {
        out += char(i);
    }
    return out;
}

struct StreamTest : ::testing::Test {
    fs::path dir;
    void SetUp() override
    {
        dir = testtmp::freshDir("stream");
        fs::create_directories(dir / "patch");
        write("plain.snd", soundFile("", false, 0));
        write("lead.snd", soundFile("HELLO", true, 5));
        write("liar.snd", soundFile("HELLO", true, 0x7FFFFFF0));
        // Ends after two of the four length bytes.
        write("short.snd", "OXBD\x01\x02");
        ASSERT_TRUE(testtmp::openPatchDatabase(dir));
        acmSetDecoder({fakeacm::open, fakeacm::read, fakeacm::close});
        fakeacm::opens = 0;
        host_ds_set_manual_mix(1);
        ASSERT_EQ(soundInit(8, 0x4000, 22050), 0);
    }
    void write(const std::string& name, const std::string& bytes)
    {
        std::ofstream(dir / "patch" / name, std::ios::binary) << bytes;
    }
    void TearDown() override
    {
        soundClose();
        host_ds_set_manual_mix(0);
        acmSetDecoder({});
        shotFreeCache();
        trackedCloseAll();
        db_shutdown();
        mainResolvePathReset();
    }
};

TEST_F(StreamTest, WithoutLeadInTheDecodedDataPlaysAsDecoded)
{
    Sound* sound = nullptr;
    ASSERT_EQ(miscLoadStreamedSound(&sound, "plain.snd", 0x1 | 0x10, 22050, 1), 0);
    ASSERT_NE(sound, nullptr);
    // Bit 0 cleared, bit 1 set; the data fits the two blocks, so loading made it a memory sound.
    EXPECT_EQ(sound->type, 0x11u);
    EXPECT_EQ(sound->handle, -1);
    EXPECT_EQ(sound->format->channels, 2);
    EXPECT_EQ(sound->format->bitsPerSample, 16);
    // Two blocks of 0x4000 hold 32768 bytes, well above the 6000 decoded ones, which is why no
    // open stream remains and the handle is -1.
    EXPECT_EQ(sound->blockCount, 2);
    EXPECT_EQ(sound->blockSize, 0x4000);
    EXPECT_EQ(sound->dataBytes, kSamples * 2);
    void* p1 = nullptr;
    uint32_t n1 = 0;
    ASSERT_EQ(host_dsb_lock(sound->buffer, 0, 8, &p1, &n1, nullptr, nullptr, 0), 0);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(static_cast<uint8_t*>(p1)[i], i);
    }
    host_dsb_unlock(sound->buffer, p1, n1, nullptr, 0);
    EXPECT_EQ(soundDelete(sound), 0);
}

TEST_F(StreamTest, LeadInReplacesTheFirstBytesAndReturnsAfterASeekBack)
{
    Sound* sound = nullptr;
    ASSERT_EQ(miscLoadStreamedSound(&sound, "lead.snd", 0, 22050, 0), 0);
    EXPECT_EQ(sound->format->channels, 1);
    // The sound's own callbacks, on a handle of their own.
    const SoundFileIO io = sound->io;
    // A second handle has its own position, so the reads and seeks below do not disturb the one
    // the sound may be using.
    const SoundHandle h = io.open("lead.snd", 0x8000);
    ASSERT_NE(h, -1);
    uint8_t buf[8] = {};
    ASSERT_EQ(io.read(h, buf, 3), 3);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 3), "HEL");
    // This read crosses the end of the lead-in: two bytes come from HELLO and two from the
    // decoder. Since byte n of the decoded data has the value n, the 5 and 6 show that decoded
    // bytes 0 to 4 were skipped, not postponed.
    ASSERT_EQ(io.read(h, buf, 4), 4);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 2), "LO");
    EXPECT_EQ(buf[2], 5) << "after the lead-in the decoded bytes go on at their own place";
    EXPECT_EQ(buf[3], 6);

    EXPECT_EQ(io.seek(h, 0, 0), 0);
    ASSERT_EQ(io.read(h, buf, 5), 5);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 5), "HELLO") << "the restart plays the lead-in again";

    // Relative to the 5 bytes just read, this lands on 3005, whose stored byte is 3005 - 11 x 256
    // = 189. Origin 2 counts from the end, at 6000.
    EXPECT_EQ(io.seek(h, 3000, 1), 3005);
    EXPECT_EQ(io.tell(h), 3005);
    ASSERT_EQ(io.read(h, buf, 1), 1);
    EXPECT_EQ(buf[0], uint8_t(3005));
    EXPECT_EQ(io.seek(h, 0, 2), kSamples * 2);
    EXPECT_EQ(io.seek(h, 10, 0), 10);
    EXPECT_EQ(io.close(h), 0);
    soundDelete(sound);
    // Both opens used the same file name and share one cache entry.
    EXPECT_EQ(shotCacheCount(), 1);
}

TEST_F(StreamTest, BadFilesAreRefused)
{
    for (const char* name : {"liar.snd", "short.snd", "missing.snd"}) {
        // Any pointer that is not null will do; it is never followed. It shows that a failed load
        // overwrites the caller's pointer with null.
        Sound* sound = reinterpret_cast<Sound*>(&fakeacm::opens);
        EXPECT_EQ(miscLoadStreamedSound(&sound, name, 0, 22050, 0), 32) << name;
        EXPECT_EQ(sound, nullptr) << name;
    }
    EXPECT_EQ(fakeacm::opens, 0) << "no decoder is started on a lead-in longer than the file";
    acmSetDecoder({});
    Sound* sound = nullptr;
    EXPECT_EQ(miscLoadStreamedSound(&sound, "plain.snd", 0, 22050, 0), 32) << "no decoder installed";
    // Every refusal above, including the one without a decoder, must have closed the file it
    // opened.
    EXPECT_EQ(trackedOpenCount(), 0);
}

}  // namespace
