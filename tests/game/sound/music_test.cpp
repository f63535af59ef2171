// The music module over a scratch "music.dat": which section files the stream opens, in order,
// as the sound layer pulls it through a hand-mixed device.
#include "game/sound/music.h"
#include "game/sound/music_list.h"

#include "game/base/audio.h"
#include "game/base/tracked.h"
#include "game/sound/sound.h"
#include "game/base/soundio.h"
#include "host/host_audio.h"
#include "host/host_timer.h"
#include "tests/support/debug_capture.h"
#include "tests/support/scratch.h"
#include "tools/pack.h"
#include "zwk/db.h"
#include "zwk/debug.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Section files are plain 16-bit stereo data in music.dat; every open is logged, and names in
// g_missing cannot be opened.
std::vector<std::string> g_opened;
std::set<std::string> g_missing;

SoundHandle loggedOpen(const char* name, int mode)
{
    g_opened.emplace_back(name);
    return g_missing.count(name) != 0 ? -1 : AudioOpen(name, mode);
}

int plainResolver(char*)
{
    return 0;
}

constexpr int kSectionBytes = 24576;

class MusicJumps : public ::testing::Test {
protected:
    fs::path dir;
    fs::path previous;
    std::vector<pack::Input> files;

    void SetUp() override
    {
        // Other suites open the music through the sound settings: start from a closed module.
        musicClose();
        musicSetVolume(32767);
        dir = testtmp::freshDir("music");
        previous = fs::current_path();
        fs::current_path(dir);
        fs::create_directories(dir / "main");
        ASSERT_NE(db_open_database(nullptr, nullptr, (dir / "main").string().c_str(), 0), nullptr);
        host_ds_set_manual_mix(1);
        host_time_set_manual(1);
        ASSERT_EQ(soundInit(4, 64, 22050), 0);
        AudioInit(plainResolver);
        soundSetDefaultFileIO(loggedOpen, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
        soundSetNameMapper(nullptr);
        g_opened.clear();
        g_missing.clear();
        testdebug::text.clear();
        debug_set_output(testdebug::capture);
    }
    void TearDown() override
    {
        musicClose();
        musicSetVolume(32767);
        soundClose();
        AudioShutdown();
        soundFileIOReset();
        host_time_set_manual(0);
        host_ds_set_manual_mix(0);
        trackedCloseAll();
        db_shutdown();
        debug_set_output(nullptr);
        fs::current_path(previous);
    }

    void add(const std::string& name, const std::string& text)
    {
        files.push_back(pack::Input{name, std::vector<uint8_t>(text.begin(), text.end())});
    }
    void section(const std::string& name, int bytes = kSectionBytes)
    {
        files.push_back(pack::Input{name, std::vector<uint8_t>(static_cast<size_t>(bytes), 0x11)});
    }
    // Writes music.dat and opens the module on it with the list.
    void open(const std::string& list)
    {
        add("music.mjl", list);
        std::vector<uint8_t> bytes;
        std::string error;
        ASSERT_TRUE(pack::build_archive(files, bytes, &error)) << error;
        ASSERT_TRUE(pack::write_file((dir / "music.dat").string(), bytes));
        ASSERT_EQ(musicOpen(), 0);
        ASSERT_EQ(musicLoadList("music.mjl"), 0);
    }
    // Two songs: "aa" (a1, a2 tagged "tr"; a request for "bb" after a1 goes to b2) and "bb" (b1, b2).
    void twoSongs(const std::string& aSecond = "a2 @tag tr")
    {
        add("a.mjl", "# song a\naa\n2\na1 bb b2\n   " + aSecond + "\n");
        add("b.mjl", "bb\n2\nb1\nb2 aa a1\n");
        for (const char* name : {"aaa1.mus", "aaa2.mus", "aatr.mus", "bbb1.mus", "bbb2.mus"}) {
            section(name);
        }
        open("2\na.mjl\nb.mjl\n");
    }
    // Lets the device play `blocks` blocks of the music's ring, refilling after each.
    static void pull(int blocks)
    {
        std::vector<int16_t> out(2 * 8192);
        for (int i = 0; i < blocks; ++i) {
            host_ds_mix(soundGetDirectSound(), out.data(), 8192);
            soundContinueAll();
        }
    }
    static std::vector<std::string> opened(size_t count)
    {
        return std::vector<std::string>(g_opened.begin(),
                                        g_opened.begin() + static_cast<std::ptrdiff_t>(std::min(count, g_opened.size())));
    }
};

using Names = std::vector<std::string>;

// Sections of three quarters of a block: the load reads five and a third sections, each pull
// of one block a section end.
TEST_F(MusicJumps, ASongLoopsAndARequestTakesItsJumpAtTheSectionEnd)
{
    twoSongs();
    EXPECT_EQ(musicGetVolume(), 32767);
    EXPECT_EQ(musicSongCount(), 2);
    ASSERT_EQ(musicPlaySong(0), 0);
    EXPECT_EQ(musicGetSongIndex(), 0);
    EXPECT_EQ(g_opened, (Names{"aaa1.mus", "aaa2.mus", "aaa1.mus", "aaa2.mus", "aaa1.mus", "aaa2.mus"}));
    // Requesting the song that plays goes on through its own entries.
    ASSERT_EQ(musicSetSongIndex(0), 0);
    g_opened.clear();
    pull(1);
    EXPECT_EQ(g_opened, (Names{"aaa1.mus"}));
    // a1 jumps to b2 for bb; b2, the last section, goes on to b1.
    musicSetSongIndex(1);
    g_opened.clear();
    pull(1);
    EXPECT_EQ(g_opened, (Names{"bbb2.mus"}));
    EXPECT_EQ(musicGetSongIndex(), 1);
    pull(1);
    EXPECT_EQ(g_opened, (Names{"bbb2.mus", "bbb1.mus", "bbb2.mus"}));
}

TEST_F(MusicJumps, WithoutAJumpATaggedSectionPlaysItsTransitionBeforeTheRequestedSong)
{
    twoSongs();
    ASSERT_EQ(musicPlaySong(0), 0);
    // a2 has no jump to bb: its tag names the transition "aatr".
    musicSetSongIndex(1);
    g_opened.clear();
    pull(2);
    EXPECT_EQ(g_opened, (Names{"aatr.mus", "bbb1.mus"}));
    EXPECT_NE(testdebug::text.find("Opening tag tr\n"), std::string::npos);
}

TEST_F(MusicJumps, NoSongEndsAtTheNextTaggedSectionAfterItsTransition)
{
    twoSongs();
    ASSERT_EQ(musicPlaySong(0), 0);
    // Past the table: no song.
    ASSERT_EQ(musicSetSongIndex(99), 0);
    g_opened.clear();
    pull(6);
    EXPECT_EQ(g_opened, (Names{"aatr.mus"}));
    // The stream ended short: the layer freed the sound and the delete callback forgot the song.
    EXPECT_EQ(musicGetSongIndex(), -1);
    EXPECT_EQ(musicStop(), 3);
    // With no music sound a request plays at once.
    ASSERT_EQ(musicSetSongIndex(1), 0);
    EXPECT_EQ(musicGetSongIndex(), 1);
    EXPECT_EQ(g_opened.back(), "bbb2.mus");
}

TEST_F(MusicJumps, AnEndTagOrANoneSelfJumpEndsTheSong)
{
    for (const char* second : {"a2 @tag END", "a2 aa none", "a2 aa End"}) {
        SCOPED_TRACE(second);
        files.clear();
        g_opened.clear();
        twoSongs(second);
        ASSERT_EQ(musicPlaySong(0), 0);
        EXPECT_EQ(musicGetSongIndex(), 2) << "ended: the no-song index until the sound is freed";
        pull(4);
        EXPECT_EQ(g_opened, (Names{"aaa1.mus", "aaa2.mus"}));
        EXPECT_EQ(musicGetSongIndex(), -1);
        musicClose();
    }
}

TEST_F(MusicJumps, AMissingSectionPlaysSilenceUntilItCanBeOpened)
{
    twoSongs();
    g_missing.insert("aaa2.mus");
    ASSERT_EQ(musicPlaySong(0), 0);
    EXPECT_NE(testdebug::text.find("Couldn't find file aaa2.mus\n"), std::string::npos);
    pull(3);
    EXPECT_EQ(g_opened, (Names{"aaa1.mus", "aaa2.mus", "aaa2.mus", "aaa2.mus", "aaa2.mus"}));
    EXPECT_EQ(musicGetSongIndex(), 0) << "the song goes on in silence";
    g_missing.clear();
    g_opened.clear();
    pull(2);
    EXPECT_EQ(g_opened, (Names{"aaa2.mus", "aaa1.mus", "aaa2.mus"}));
}

TEST_F(MusicJumps, BadSongListsAndJumpListsGiveAShorterTableNeverAFault)
{
    std::string big = "bg\n255\n";
    for (int i = 0; i < 255; ++i) {
        big += "s" + std::to_string(i) + "\n";
    }
    add("a.mjl", "aa\n1\na1 zz b1 bb nope\n");
    add("neg.mjl", "ng\n-3\nx\n");
    add("big.mjl", big);
    add("short.mjl", "sh\n3\none\ntwo\n");
    add("b.mjl", "bb\n1\nb1\n");
    section("aaa1.mus");
    // Nine songs said, five lines present.
    open("9\na.mjl\nneg.mjl\nbig.mjl\nshort.mjl\nb.mjl\n");
    EXPECT_EQ(musicSongCount(), 5);
    EXPECT_NE(testdebug::text.find("Couldn't find list 'zz'\n"), std::string::npos);
    EXPECT_NE(testdebug::text.find("Warning, didn't find section nope in song bb\n"), std::string::npos);
    for (const char* list : {"neg.mjl", "big.mjl", "short.mjl"}) {
        EXPECT_NE(testdebug::text.find(std::string("Not enough info in jumpList ") + list + "\n"), std::string::npos);
    }
    // A song without a table plays nothing; an index past the table is no song.
    for (const int index : {1, 2, 3, 1000}) {
        SCOPED_TRACE(index);
        g_opened.clear();
        ASSERT_EQ(musicPlaySong(index), 0);
        EXPECT_TRUE(g_opened.empty());
        pull(2);
    }
    g_opened.clear();
    EXPECT_EQ(musicPlaySong(-5), 0);
    EXPECT_EQ(g_opened.front(), "aaa1.mus") << "held to the first song";
}

TEST_F(MusicJumps, ResultsAndTheFadeOutsDeleteCallback)
{
    EXPECT_EQ(musicPlaySong(0), 1);
    EXPECT_EQ(musicSetSongIndex(0), 1);
    EXPECT_EQ(musicEndSong(), 1);
    EXPECT_EQ(musicStop(), 1);
    EXPECT_EQ(musicFadeOut(100), 0);
    EXPECT_EQ(musicOpen(), 0);
    EXPECT_NE(testdebug::text.find("couldn't find music database\n"), std::string::npos);
    EXPECT_EQ(musicPlaySong(0), 2);
    musicClose();
    testdebug::text.clear();
    twoSongs();
    EXPECT_NE(testdebug::text.find("opened music database\n"), std::string::npos);
    musicSetEnabled(0);
    EXPECT_EQ(musicPlaySong(0), 5);
    musicSetEnabled(1);
    ASSERT_EQ(musicPlaySong(1), 0);
    musicSetVolume(40000);
    EXPECT_EQ(musicGetVolume(), 32767);
    ASSERT_EQ(musicFadeOut(100), 0);
    // Stepped by hand until the fade frees the sound, as the fade thread would.
    for (int i = 0; i < 20 && musicGetSongIndex() != -1; ++i) {
        soundFadeTick();
    }
    EXPECT_EQ(musicGetSongIndex(), -1);
    EXPECT_EQ(musicStop(), 3) << "no music sound";
    EXPECT_EQ(musicIsOpen(), 1);
    g_opened.clear();
    ASSERT_EQ(musicSetSongIndex(0), 0);
    EXPECT_EQ(opened(1), (Names{"aaa1.mus"})) << "the section file was closed: the song starts afresh";
}

TEST(MusicList, OnlyTheLinesPresentCountAndANegativeCountIsNone)
{
    struct Case {
        const char* text;
        Names names;
    };
    const Case cases[] = {
        {"3\nx.mjl\r\ny.mjl\n", {"x.mjl", "y.mjl"}},
        {"1\nx.mjl\ny.mjl\n", {"x.mjl"}},
        {"-2\nx.mjl\n", {}},
        {"many\nx.mjl\n", {}},
        {"", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(musicParseSongList(c.text), c.names) << c.text;
    }
    const std::string b = "bb\n2\nb1 aa a1\nb2 @tag end\n";
    const std::string a = "aa\n1\n# a comment\n a1 bb b2 @x y\n";
    const std::vector<MusicSong> songs = musicBuildSongs({"a", "b"}, {&a, &b});
    ASSERT_EQ(songs.size(), 2u);
    ASSERT_TRUE(songs[0].hasTable);
    EXPECT_EQ(songs[0].jumps, (std::vector<uint8_t>{0, 1}));
    EXPECT_EQ(songs[1].jumps, (std::vector<uint8_t>{0, 1, kMusicNoJump, kMusicNoJump}));
    EXPECT_EQ(songs[1].sectionTags[1], "end");
}

}  // namespace
