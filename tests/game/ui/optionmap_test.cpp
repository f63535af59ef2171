/*
 * Checks the table of option rows that is saved to and loaded from "name = value" text files,
 * along with the option word and the reserved keys. The fixture gives a test an empty folder and
 * opens it as the database folder, so the bare names passed to the load and save calls mean the
 * same files the test reads and writes directly. A row converts between its file value and the
 * engine's value through one shared scale, which has to be set to the row's maximum before its get
 * or set runs. The values behind the rows are globals of the sound, texture, ship and HUD code, so
 * they are put back after a test.
 */
#include "game/ui/options.h"

#include "engine/texture.h"
#include "game/ai/core/rshipai.h"
#include "game/base/config.h"
#include "game/base/frame.h"
#include "game/base/tracked.h"
#include "game/scene/debris.h"
#include "game/scene/fire.h"
#include "game/scene/lw.h"
#include "game/ship/ship_draw_levels.h"
#include "game/sound/soundfx.h"
#include "game/station/hud_layout.h"
#include "tests/support/debug_capture.h"
#include "zwk/db.h"
#include "zwk/debug.h"
#include "zwk/kb.h"

#include <algorithm>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct OptionMapTest : ::testing::Test {
    fs::path dir;
    // The HUD blend found at the start, put back in TearDown. The other values return to literals
    // instead.
    HudRgba blend{};
    void SetUp() override
    {
        blend = hudGetBlend();
        const char* tmp = std::getenv("VH_TEST_TMP");
        dir = fs::path(tmp != nullptr ? tmp : "/tmp") / "optionmap" /
              ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // Files of an earlier run, such as a written options.cfg, must not be there to be read as
        // input.
        fs::remove_all(dir);
        fs::create_directories(dir);
        mainConfigReset();
        optionMapReset();
        ASSERT_NE(db_open_database(nullptr, nullptr, (dir.string() + "/").c_str(), 0), nullptr);
        // The captured text is shared between tests. It is emptied and attached last, so a test
        // that expects no messages is not upset by those of the setup.
        testdebug::text.clear();
        debug_set_output(testdebug::capture);
    }
    void TearDown() override
    {
        debug_set_output(nullptr);
        trackedCloseAll();
        db_shutdown();
        mainConfigReset();
        optionMapReset();
        SetAIDifficulty(0);
        textureSetDetail(0);
        // The effect limit returns to 16, the number the Sounds16 row picks, and the effect volume
        // to 0.
        for (int setting : {kSfxEffectVolume, kSfxEffectLimit}) {
            sfxSetSetting(setting, setting == kSfxEffectLimit ? 16 : 0);
        }
        // A scale left at some test's extreme would break DefaultsSurviveASaveAndALoad, which
        // expects to find 1.0.
        DetailDistScale = 1.0f;
        shipSetLODRange(1.0f);
        mainSetGameSpeed(1.0);
        ExplosionCountScale = 1.0;
        DebrisQuantityScale = 1.0;
        mainSetGunneryMouse(1.0);
        hudSetBlend(blend);
    }
    // Binary mode keeps "\r\n" and lone "\n" as the test spells them. The temporary stream closes
    // at the end of the statement, so the text is in the file before a loader opens it.
    void write(const char* name, const std::string& text) { std::ofstream(dir / name, std::ios::binary) << text; }
    // Reads straight from the folder, past the code under test. A missing file gives an empty
    // vector, and a carriage return would stay on its line.
    std::vector<std::string> lines(const char* name)
    {
        std::ifstream in(dir / name, std::ios::binary);
        std::vector<std::string> out;
        for (std::string line; std::getline(in, line);) {
            out.push_back(line);
        }
        return out;
    }
    // The row's value as the option pages read it.
    int32_t get(const char* name)
    {
        // The name must exist, since the index found is used unchecked. The scale stays at this
        // row's maximum afterwards, so a later set on another row needs its own optionMapSetScale.
        const OptionRow& row = optionMap()[optionMapFind(name)];
        optionMapSetScale(row.maximum);
        return row.get();
    }
};

TEST_F(OptionMapTest, SavedFileHoldsEveryRowInOrder)
{
    optionMapSave("options.kmf");
    const std::vector<std::string> saved = lines("options.kmf");
    ASSERT_EQ(saved.size(), size_t(kOptionRows));
    EXPECT_EQ(saved[0], "None = 0");
    const char* stats[] = {"PersonalVictories", "BattleVictories", "BattleLosses", "CrewRanking",
                           "MarineRanking",     "CrewDead",        "MarinesDead"};
    for (int slot = 0; slot < 7; ++slot) {
        EXPECT_EQ(saved[14 + slot], std::string(stats[slot]) + " = " + std::to_string(slot));
    }
    EXPECT_EQ(saved[44].rfind("MovieVolume = ", 0), 0u) << "saved whether or not it may be loaded";
    EXPECT_EQ(saved[52].rfind("ExplosionCountScale = ", 0), 0u);
    EXPECT_EQ(trackedOpenCount(), 0);
}

TEST_F(OptionMapTest, DefaultsSurviveASaveAndALoad)
{
    // What the shipped file holds must change nothing at start: every value reads back the same.
    optionMapSave("defoptns.kmf");
    // Comparing two saves covers every row, but only as text. The checks below look at engine
    // values, where a small drift could round to the same text.
    const std::vector<std::string> before = lines("defoptns.kmf");
    optionMapLoad("defoptns.kmf");
    optionMapSave("again.kmf");
    EXPECT_EQ(lines("again.kmf"), before);
    EXPECT_DOUBLE_EQ(mainGetGameSpeed(), 1.0);
    EXPECT_FLOAT_EQ(DetailDistScale, 1.0f);
    EXPECT_FLOAT_EQ(shipGetLODRange(), 1.0f);
    EXPECT_EQ(optionsPadlockIsOn(), 1);
}

TEST_F(OptionMapTest, LoaderMatchesNamesAnyCaseAndSkipsWhatItCannotUse)
{
    // Unusable lines stand between usable ones, so the last line, Gamma = 12, is reached only if
    // none of them ends the load.
    write("options.kmf", "soundvolume=16000\n"
                         "MovieVolume = 9000\n"
                         "Sounds16 = 0\n"
                         "Gamma = seven\n"
                         "NoSuchRow = 5\n"
                         "no equals sign\n"
                         "DualControl\t =\t 1\r\n"
                         "Gamma = 12\n");
    // Differs from the 16 that Sounds16 picks, so the row wrongly acting on 0 would be seen.
    sfxSetSetting(kSfxEffectLimit, 8);
    optionMapLoad("options.kmf");
    EXPECT_EQ(sfxGetSetting(kSfxEffectVolume), 16000);
    EXPECT_NE(sfxGetSetting(kSfxMovieVolume), 9000) << "the movie volume is never loaded";
    EXPECT_EQ(sfxGetSetting(kSfxEffectLimit), 8) << "0 picks nothing";
    EXPECT_EQ(get("Gamma"), 12);
    EXPECT_EQ(optionsPadlockIsOn(), 0) << "blanks and tabs around the equals sign, a carriage return at the end";
    write("more.kmf", "Sounds16 = 1\nSoundVolume = 40000\n");
    optionMapLoad("more.kmf");
    EXPECT_EQ(sfxGetSetting(kSfxEffectLimit), 16);
    EXPECT_EQ(sfxGetSetting(kSfxEffectVolume), 40000) << "volumes pass as read";
    EXPECT_EQ(testdebug::text, "");
}

TEST_F(OptionMapTest, MissingFilesLeaveEverythingAndSayWhich)
{
    optionMapLoad("absent.kmf");
    EXPECT_NE(testdebug::text.find("Unable to open file absent.kmf for read."), std::string::npos);
    testdebug::text.clear();
    // The folder does not exist, so opening for write fails and no handle may stay counted as
    // open.
    optionMapSave("no/such/folder/options.kmf");
    EXPECT_NE(testdebug::text.find("Unable to open file no/such/folder/options.kmf for write."), std::string::npos);
    EXPECT_EQ(trackedOpenCount(), 0);
}

TEST_F(OptionMapTest, LongLinesGoOnAsTheNextLine)
{
    // 79 characters a line: the tail of a long line is read as a line of its own.
    write("options.kmf", std::string(75, ' ') + "abcdGamma = 33\n");
    optionMapLoad("options.kmf");
    EXPECT_EQ(get("Gamma"), 33);
}

TEST_F(OptionMapTest, PercentageRowsConvertBothWays)
{
    struct Case {
        const char* row;
        int32_t value;
        int32_t readBack;
    };
    // Rows that pick one of three choices read back as 0, 50 or 100: TextureLevel 68 reads 100 and
    // Difficulty 20 reads 0. The scale rows keep the number itself.
    const Case cases[] = {
        {"TextureLevel", 50, 50},         {"TextureLevel", 33, 0},   {"TextureLevel", 68, 100},
        {"Difficulty", 20, 0},            {"Difficulty", 49, 50},    {"Difficulty", 50, 50},
        {"Difficulty", 97, 100},          {"Difficulty", 100, 100},
        {"DetailDistScale", 50, 50},      {"DebrisQuantityScale", 50, 50},
        {"ExplosionCountScale", 100, 100}, {"GunneryMouse", 5, 5},    {"StarshipLODRange", 50, 50},
        {"VTCF", 50, 50},
    };
    for (const Case& c : cases) {
        const OptionRow& row = optionMap()[optionMapFind(c.row)];
        optionMapSetScale(row.maximum);
        row.set(c.value);
        EXPECT_EQ(get(c.row), c.readBack) << c.row << " " << c.value;
    }
    // The loop left the scale at the last row's maximum. Texture detail counts downwards: 50 gives
    // level 1 and 33 gives level 2, while 0 is the finest.
    optionMapSetScale(100);
    optionMap()[optionMapFind("TextureLevel")].set(50);
    EXPECT_EQ(textureGetDetail(), 1);
    optionMap()[optionMapFind("TextureLevel")].set(33);
    EXPECT_EQ(textureGetDetail(), 2);
    optionMap()[optionMapFind("DebrisQuantityScale")].set(100);
    optionMapSetScale(0);
    EXPECT_EQ(optionMapGetScale(), 100) << "no maximum scales by 100";
}

TEST_F(OptionMapTest, ConvertedValuesReadBackAsSet)
{
    // A value kept as a float or a power must not lose one on its way back, or every save and load
    // of "options.kmf" would lower it.
    for (const char* name : {"DetailDistScale", "StarshipLODRange", "VTCF", "HudTranslucency", "ExplosionCountScale",
                             "DebrisQuantityScale", "GunneryMouse"}) {
        const OptionRow& row = optionMap()[optionMapFind(name)];
        // Plain truncation fails only at some values, so the whole range is walked. In doubles 29
        // / 100 * 100 comes out just under 29 and would be cut to 28. The assertion stops at the
        // first loss.
        for (int32_t v = 0; v <= row.maximum; ++v) {
            optionMapSetScale(row.maximum);
            row.set(v);
            ASSERT_EQ(get(name), v) << name;
        }
    }
}

TEST_F(OptionMapTest, FileValuesOutOfRangeAreLimitedWhereTheyPickOrScale)
{
    // 2147483647 is the largest int32_t, so the limit must be applied before any integer
    // arithmetic that could overflow.
    write("options.kmf", "TextureLevel = 100000\n"
                         "DetailDistScale = 99999\n"
                         "StarshipLODRange = -99999\n"
                         "VTCF = 2147483647\n"
                         "ExplosionCountScale = -5\n"
                         "HudTranslucency = 1000\n");
    optionMapLoad("options.kmf");
    EXPECT_EQ(textureGetDetail(), 0) << "limited to 100: the highest level, not a level past the table";
    EXPECT_TRUE(std::isfinite(DetailDistScale));
    EXPECT_FLOAT_EQ(DetailDistScale, 0.125f);
    EXPECT_FLOAT_EQ(shipGetLODRange(), 1.0f / 15.0f);
    EXPECT_NEAR(mainGetGameSpeed(), 1.2, 1e-9);
    EXPECT_DOUBLE_EQ(ExplosionCountScale, 0.0);
    EXPECT_FLOAT_EQ(hudGetBlend().a, 1.0f);
}

TEST_F(OptionMapTest, ExclusiveRowsReadOneChoice)
{
    // The three Sounds rows share the effect limit, and DualControl and Padlock are opposite
    // readings of one setting. Writing 1 picks a row's choice; writing 0 to Padlock leaves
    // DualControl chosen.
    const OptionRow* rows = optionMap();
    optionMapSetScale(100);
    rows[optionMapFind("Sounds32")].set(1);
    EXPECT_EQ(get("Sounds8") + get("Sounds16") + get("Sounds32"), 1);
    EXPECT_EQ(get("Sounds32"), 1);
    rows[optionMapFind("DualControl")].set(1);
    EXPECT_EQ(optionsPadlockIsOn(), 0);
    EXPECT_EQ(get("Padlock"), 0);
    rows[optionMapFind("Padlock")].set(0);
    EXPECT_EQ(get("DualControl"), 1) << "0 sets nothing";
    rows[optionMapFind("Padlock")].set(1);
    EXPECT_EQ(get("DualControl"), 0);
}

TEST_F(OptionMapTest, FlagFunctionsWantEveryBitOfTheMask)
{
    // 0x1800 is 0x1000 and 0x800 together. With only 0x800 set the mask counts as not set, so the
    // toggle sets both bits and returns the new word; a plain exclusive or would have left 0x1000.
    // The second toggle clears both.
    gameSettings = 0x800;
    EXPECT_EQ(optionsFlagIsSet(0x1800), 0) << "one bit of two is not enough";
    EXPECT_EQ(optionsFlagToggle(0x1800), 0x1800u);
    EXPECT_EQ(optionsFlagIsSet(0x1800), 1);
    EXPECT_EQ(optionsFlagToggle(0x1800), 0u);
    optionsFlagSet(0x41);
    optionsFlagClear(0x1);
    EXPECT_EQ(optionsFlagGet(), 0x40u);
}

TEST_F(OptionMapTest, ReservedKeysFollowTheKeyboardLayout)
{
    struct Case {
        int layout;
        int code;
        int excluded;
    };
    // Neighbouring codes pin the ends of a range: 322 is reserved, 323 is not. The same character
    // can change with the layout: '@' is reserved in layout 0 and free in 2, '"' the other way
    // round.
    const Case cases[] = {
        {0, '0', 1}, {0, '9', 1},   {0, 315, 1}, {0, 322, 1}, {0, 323, 0}, {0, 340, 1}, {0, 347, 1}, {0, 529, 1},
        {0, 531, 0}, {0, '@', 1},   {0, '"', 0}, {0, 'a', 0}, {2, '"', 1}, {2, 167, 1}, {2, '@', 0}, {3, 163, 1},
        {4, 149, 1}, {1, '!', 0},   {1, '1', 1},
    };
    for (const Case& c : cases) {
        keyboard_set_layout(c.layout);
        EXPECT_EQ(optionsKeyExcluded(c.code), c.excluded) << "layout " << c.layout << " code " << c.code;
    }
    // The layout is shared keyboard state that TearDown does not restore.
    keyboard_set_layout(0);
}

TEST_F(OptionMapTest, DifficultyFromConfigAndRowReachesTheAI)
{
    write("options.cfg", "difficulty = 2\n");
    mainReadConfig("options.cfg");
    optionsApplyConfig();
    EXPECT_EQ(GetAIDifficulty(), 2);
    // 0xE00 covers the three difficulty bits 0x200, 0x400 and 0x800, so comparing the masked word
    // also proves that no second bit is left on.
    EXPECT_EQ(gameSettings & 0xE00, 0x800u);

    optionMapSetScale(100);
    optionMap()[optionMapFind("Difficulty")].set(50);
    EXPECT_EQ(GetAIDifficulty(), 1);
    EXPECT_EQ(get("Difficulty"), 50);
    // The option word follows the slider, so options.cfg says what options.kmf says.
    EXPECT_EQ(gameSettings & 0xE00, 0x400u);
    optionsWriteConfigSettings();
    // Matches a whole line and reads the file anew on each call, so it sees the latest
    // optionsWriteConfigSettings. A changed row reaches options.cfg only through that call.
    const auto has = [this](const char* line) {
        const std::vector<std::string> all = lines("options.cfg");
        return std::find(all.begin(), all.end(), line) != all.end();
    };
    EXPECT_TRUE(has("difficulty = 1"));
    optionMap()[optionMapFind("MusicEnabled")].set(0);
    EXPECT_EQ(gameSettings & 0x2000, 0u);
    optionsWriteConfigSettings();
    EXPECT_TRUE(has("music = 0"));
    optionMap()[optionMapFind("MusicEnabled")].set(1);
    EXPECT_EQ(gameSettings & 0x2000, 0x2000u);

    // With no bit at all the AI gets 0, the same as with 0x200.
    for (uint32_t mask : {0x200u, 0x400u, 0x800u, 0x0u}) {
        optionsSetDifficulty(mask);
        EXPECT_EQ(gameSettings & 0xE00, mask);
        EXPECT_EQ(GetAIDifficulty(), mask == 0x400 ? 1 : mask == 0x800 ? 2 : 0);
    }
}

}  // namespace
