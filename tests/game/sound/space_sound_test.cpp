/*
 * Exercises how the game's sound starts and stops, and how audio names are resolved. The fixture
 * builds a scratch directory with loose files in a patch folder and one file packed in data.dat,
 * then opens both as one database, so lookups can succeed from either place. The tests then read a
 * sample rate from text, bring the driver, audio-file layer, music and movie sound up and down,
 * and pass names to the resolver. Sound state is process-wide, so teardown has to put it back for
 * the next test.
 */
#include "game/sound/space_sound.h"

#include "game/base/audio.h"
#include "game/base/datafile.h"
#include "game/base/tracked.h"
#include "game/sound/movie.h"
#include "game/sound/music.h"
#include "game/sound/sound.h"
#include "game/base/soundio.h"
#include "tools/pack.h"
#include "zwk/db.h"
#include "tests/support/scratch.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

struct SoundStartTest : ::testing::Test {
    fs::path dir;
    void SetUp() override
    {
        dir = testtmp::freshDir("soundstart");
        fs::create_directories(dir / "patch");
        write("fx/boom.acm", "x");
        write("fx/tick.raw", "x");
        write("fx/song.scm", "x");
        std::vector<uint8_t> file;
        // The archive must exist on disk before the database is opened on it. Its one entry,
        // fx/packed.srw, has no loose copy, so finding that name proves the packed file was
        // searched.
        ASSERT_TRUE(pack::build_archive({{"fx/packed.srw", {'x'}, pack::Kind::Stored}}, file, nullptr));
        ASSERT_TRUE(pack::write_file((dir / "data.dat").string(), file));
        ASSERT_NE(db_open_database((dir / "data.dat").c_str(), nullptr, (dir / "patch").string().c_str(), 0), nullptr);
    }
    void write(const std::string& name, const std::string& text) { testtmp::writeFile(dir / "patch" / name, text); }
    void TearDown() override
    {
        // Shutting down leaves movie sound switched off, so enabling it has to come after this
        // call, not before.
        mainShutdownSound();
        movieEnableSound(1);
        soundSetNameMapper(nullptr);
        soundFileIOReset();
        trackedCloseAll();
        db_shutdown();
        mainResolvePathReset();
    }
};

TEST_F(SoundStartTest, SampleRateFromTheConfigurationFile)
{
    struct Case {
        const char* text;
        int rate;
    };
    // The key matches in any letter case but must start its line and be followed directly by the
    // equals sign, so "rate =8000" and "sample rate=8000" leave the default 22050. Spaces after
    // the sign are skipped, the last entry wins (8000 then 16000 gives 16000), and zero falls back
    // to the default.
    const Case cases[] = {
        {"rate=44100\n", 44100},
        {"RaTe=   11025\n", 11025},
        {"rate =8000\n", 22050},
        {"rate=8000\nvolume=3\nrate=16000\n", 16000},
        {"sample rate=8000\nrated=5\nrate\n", 22050},
        {"rate=0\n", 22050},
        {"", 22050},
    };
    for (const Case& c : cases) {
        write("oxb.cfg", c.text);
        EXPECT_EQ(mainReadSoundRate("oxb.cfg"), c.rate) << c.text;
    }
    EXPECT_EQ(mainReadSoundRate("absent.cfg"), 22050);
    EXPECT_EQ(trackedOpenCount(), 0);
}

TEST_F(SoundStartTest, DriverThenAudioFilesAndBackDown)
{
    mainInitSound(0);
    EXPECT_EQ(soundIsOpen(), 0) << "flag 0 starts only the audio-file layer";
    EXPECT_EQ(soundDefaultFileIO().open, &AudioOpen);
    mainShutdownSound();
    // Clears the file functions set by the first start, so the later check for AudioOpen can pass
    // only if the second start installs them again.
    soundFileIOReset();

    write("oxb.cfg", "rate=11025\n");
    mainInitSound(1);
    EXPECT_EQ(soundIsOpen(), 1);
    EXPECT_EQ(soundGetRate(), 11025);
    EXPECT_EQ(soundGetNameMapper(), &mainResolvePath);
    EXPECT_EQ(soundDefaultFileIO().open, &AudioOpen);

    mainRestartSound();
    EXPECT_EQ(musicIsOpen(), 1) << "the default options have music on";
    EXPECT_STREQ(musicGetListPath(), mainResolvePath("music.mjl"));
    EXPECT_EQ(movieSoundEnabled(), 1);

    mainShutdownSound();
    EXPECT_EQ(soundIsOpen(), 0);
    EXPECT_EQ(musicIsOpen(), 0);
    EXPECT_EQ(movieSoundEnabled(), 0);
}

TEST_F(SoundStartTest, ResolverKnowsCompressedFilesAndTheirPartners)
{
    struct Case {
        const char* name;
        const char* after;
        int compressed;
    };
    // A missing name is switched to its partner extension, acm with raw and scm with srw, and the
    // result describes the new name: gone.acm becomes gone.raw and returns 0. A dot in a directory
    // name does not count as an extension.
    const Case cases[] = {
        {"fx/boom.acm", "fx/boom.acm", 1},                                         // present
        {"fx/BOOM.ACM", "fx/BOOM.ACM", 1},                                         // present, any letter case
        {"fx/tick.raw", "fx/tick.raw", 0},                                         // present, plain
        {"fx/song.scm", "fx/song.scm", 1}, {"fx/packed.srw", "fx/packed.srw", 0},  // in the packed file
        {"fx/gone.acm", "fx/gone.raw", 0}, {"fx/gone.raw", "fx/gone.acm", 1},
        {"fx/gone.scm", "fx/gone.srw", 0}, {"fx/gone.srw", "fx/gone.scm", 1},
        {"fx/gone.wav", "fx/gone.wav", 0}, {"fx.dir/noextension", "fx.dir/noextension", 0},
        {"noextension", "noextension", 0},
    };
    for (const Case& c : cases) {
        char name[64];
        // The resolver rewrites the name in place, so it needs a writable copy.
        std::strcpy(name, c.name);
        EXPECT_EQ(mainAudioResolver(name), c.compressed) << c.name;
        EXPECT_STREQ(name, c.after) << c.name;
    }
}

}  // namespace
