// The demo's effect catalogue and crew reports as scripts/demo packs them into data.dat: every
// catalogued id plays a variant that the synchronous mix hears, and every report clip loads.
#include "game/base/audio.h"
#include "game/base/datafile.h"
#include "game/sound/space_sound.h"
#include "game/base/tracked.h"
#include "game/sound/acm.h"
#include "game/sound/music.h"
#include "game/sound/sound.h"
#include "game/sound/soundfx.h"
#include "game/sound/soundfx_parse.h"
#include "game/base/soundio.h"
#include "host/host_audio.h"
#include "tests/support/scratch.h"
#include "zwk/db.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace demo_sounds_test {

namespace fs = std::filesystem;

namespace {

// Laid out once per process by the static local and shared by both fixtures below. An empty path
// means that the layout failed.
fs::path demoFolder()
{
    static const fs::path folder = testtmp::layOutDemo("demo_sounds");
    return folder;
}

// The loudest sample of the next stretch of the mix (stereo frames), the streams refilled after
// every block.
int loudestOfMix(int frames, int block)
{
    // Two samples, left and right, for each frame of a block.
    std::vector<int16_t> out(2 * static_cast<size_t>(block));
    int peak = 0;
    // Only whole blocks are mixed, so the length is rounded up: 22050 frames in blocks of 2048
    // take 11 blocks, or 22528 frames.
    for (int done = 0; done < frames; done += block) {
        host_ds_mix(soundGetDirectSound(), out.data(), block);
        soundContinueAll();
        for (const int16_t s : out) {
            // Widened to int first, because the magnitude of -32768 is 32768, which does not fit
            // in 16 bits.
            peak = std::max(peak, std::abs(int(s)));
        }
    }
    return peak;
}

struct DemoSounds : ::testing::Test {
    static void SetUpTestSuite() { ASSERT_FALSE(demoFolder().empty()) << "scripts/demo failed"; }
    void SetUp() override
    {
        ASSERT_TRUE(testtmp::openDemoDatabase(demoFolder()));
        // From here the test pulls the sound itself through host_ds_mix, so what is heard depends
        // on the frames asked for and not on real time.
        host_ds_set_manual_mix(1);
        acmInstall();
        mainInitSound(1);
        ASSERT_EQ(soundIsOpen(), 1);
        // Set anew for each test, because the catalogue test lowers the quality to 0 on its way.
        sfxSetSetting(kSfxQuality, 1);
        sfxSetSetting(kSfxEffectLimit, 16);
        sfxSetSetting(kSfxEffectVolume, 32767);
        ASSERT_EQ(sfxLoadDefinitions(), 1);
    }
    void TearDown() override
    {
        // Undoes SetUp from the top down: the effects go before the sound system they play
        // through, and the database is shut down after the tracked files are closed.
        sfxUnload();
        soundClose();
        AudioShutdown();
        soundFileIOReset();
        soundClearVolumeTable();
        host_ds_set_manual_mix(0);
        trackedCloseAll();
        db_shutdown();
        mainResolvePathReset();
    }

    static int loudest(int frames) { return loudestOfMix(frames, 256); }
};

TEST_F(DemoSounds, EveryCataloguedEffectIsHeard)
{
    int catalogued = 0;
    for (int id = 0; id < kSfxIdCount; ++id) {
        for (int v = 0; v < sfxVariantCount(id); ++v) {
            const char* file = nullptr;
            // Only the file name is wanted; the other results are declined with null.
            ASSERT_EQ(sfxVariantInfo(id, v, &file, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 1);
            SCOPED_TRACE(std::to_string(id) + " " + file);
            ++catalogued;
            Sound* slot = nullptr;
            ASSERT_EQ(sfxLoadSound(&slot, file, SOUND_TYPE_MEMORY, SOUND_MODE_VOLUME, kSfxFileMono), 1);
            // Success is 0 here, while sfxLoadSound above reports it as 1.
            ASSERT_EQ(sfxStartLimited(slot, 0, 32767), 0);
            // 2048 frames are eight blocks of 256. A peak above 500 of a possible 32768 tells a
            // playing effect from silence.
            EXPECT_GT(loudest(2048), 500);
            sfxStop(slot, 0);
            // soundDelete also clears the caller's pointer, which the next line checks. The slot
            // is therefore null again whenever a later load reuses it.
            soundDelete(slot);
            EXPECT_EQ(slot, nullptr);
        }
    }
    // Explosions, cloaking and the interface.
    EXPECT_GE(catalogued, 9);
    for (const int id : {27, 28, 29, 72, 73, 114, 115, 116}) {
        EXPECT_GT(sfxVariantCount(id), 0) << id;
    }
    // Played by id: the severe explosion is above quality 0 and heard through its alternate.
    Sound* slot = nullptr;
    ASSERT_EQ(sfxPlay(&slot, kSfxExplosionSmall, SOUND_TYPE_MEMORY, SOUND_MODE_VOLUME, kSfxFileMono, 0, 0, 1), 1);
    EXPECT_GT(loudest(2048), 500);
    soundDelete(slot);
    // At quality 1 the severe explosion resolves to itself; at 0 it falls back to the medium one.
    EXPECT_EQ(sfxResolveDetail(kSfxExplosionSevere), kSfxExplosionSevere);
    sfxSetSetting(kSfxQuality, 0);
    EXPECT_EQ(sfxResolveDetail(kSfxExplosionSevere), kSfxExplosionMedium);
    // The player's cloak plays its stereo recording.
    ASSERT_EQ(sfxPlay(&slot, kSfxCloak, SOUND_TYPE_MEMORY, SOUND_MODE_VOLUME, kSfxFileStereo, 0, 0, 1), 1);
    ASSERT_NE(slot, nullptr);
    EXPECT_GT(loudest(2048), 500);
    soundDelete(slot);
}

TEST_F(DemoSounds, EveryCrewReportClipLoads)
{
    std::string path = mainResolvePath("rsrcstat.dat");
    DbFile* file = trackedDbOpen(path.c_str(), "r", __FILE__, __LINE__);
    ASSERT_NE(file, nullptr);
    // Sized from the file up front, so a short read shows as a count that differs from
    // text.size().
    std::string text(static_cast<size_t>(db_file_size(file)), '\0');
    ASSERT_EQ(db_fread(text.data(), 1, text.size(), file), text.size());
    trackedDbClose(file);
    const std::vector<ResourceReport> records = sfxParseReports(text.data(), text.size());
    ASSERT_GE(records.size(), 4u);
    int clips = 0;
    for (const ResourceReport& r : records) {
        for (const ResourceEvent& e : r.events) {
            // An event has one or two clips. The second pointer is looked at only when hasSecond
            // is set, and null entries are skipped without being counted.
            for (const char* clip : {e.clip, e.hasSecond != 0 ? e.secondClip : nullptr}) {
                if (clip == nullptr) {
                    continue;
                }
                SCOPED_TRACE(r.name + ": " + clip);
                Sound* slot = nullptr;
                // Report clips are stored with a c in front of the name, so a clip called x would
                // load as cx. They are opened as streams and not played.
                EXPECT_EQ(sfxLoadSound(&slot, ("c" + std::string(clip)).c_str(), SOUND_TYPE_STREAMED, SOUND_MODE_16BIT,
                                       kSfxFileReport),
                          1);
                soundDelete(slot);
                ++clips;
            }
        }
    }
    // Without a lower bound the loops would also pass if the records held no clips at all.
    EXPECT_GE(clips, 10);
}

}  // namespace

namespace {

// The demo's music.dat beside data.dat, opened from the game folder as the game does, and
// heard through the synchronous mix.
struct DemoMusic : ::testing::Test {
    fs::path previous;

    static void SetUpTestSuite() { ASSERT_FALSE(demoFolder().empty()) << "scripts/demo failed"; }
    void SetUp() override
    {
        // Saved before the change to the game folder, because the working directory belongs to the
        // whole process and TearDown has to put it back.
        previous = fs::current_path();
        fs::current_path(demoFolder() / "game");
        ASSERT_TRUE(testtmp::openDemoDatabase(demoFolder()));
        host_ds_set_manual_mix(1);
        acmInstall();
        mainInitSound(1);
        ASSERT_EQ(soundIsOpen(), 1);
        mainStartMusic();
    }
    void TearDown() override
    {
        // Music goes first, while the sound system it plays through is still open.
        musicClose();
        soundClose();
        AudioShutdown();
        soundFileIOReset();
        host_ds_set_manual_mix(0);
        trackedCloseAll();
        db_shutdown();
        mainResolvePathReset();
        fs::current_path(previous);
    }

    // Larger blocks than for the effects, so a second of music takes 11 refills instead of 87.
    static int loudest(int frames) { return loudestOfMix(frames, 2048); }
};

TEST_F(DemoMusic, TheTitleSongPlaysAndTheCreditsSongFollowsAtASectionEnd)
{
    ASSERT_EQ(musicIsOpen(), 1);
    // Valid song indices are therefore 0 to 26, and the title song is the last.
    ASSERT_EQ(musicSongCount(), 27);
    ASSERT_EQ(musicSetSongIndex(26), 0);
    EXPECT_EQ(musicGetSongIndex(), 26);
    // Ten seconds of the title song: never a silent second.
    for (int second = 0; second < 10; ++second) {
        EXPECT_GT(loudest(22050), 1000) << second;
    }
    // This only asks for the change: the index still reads 26 right after it and turns to 25 at
    // the section's end.
    musicSetSongIndex(25);
    EXPECT_EQ(musicGetSongIndex(), 26) << "the title song goes on to its section's end";
    int waited = 0;
    // The title's longest section lasts 20 seconds.
    while (musicGetSongIndex() == 26 && waited < 25) {
        // Called to move the music on by a second; the peak is of no interest here. The limit of
        // 25 leaves room above the longest section, and the index check after the loop catches a
        // change that never came.
        loudest(22050);
        ++waited;
    }
    EXPECT_EQ(musicGetSongIndex(), 25);
    EXPECT_GT(loudest(22050), 1000);
    // A situation song plays on through its first seconds.
    ASSERT_EQ(musicPlaySong(3), 0);
    loudest(4 * 22050);
    EXPECT_EQ(musicGetSongIndex(), 3);
}

}  // namespace

}  // namespace demo_sounds_test
