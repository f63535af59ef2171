/*
 * Checks the settings files: reading keys into the shared configuration, writing one line back,
 * the sound rate lookup, the low-level file calls, and file names changed by language. Each test
 * writes small files into its own empty folder and opens that folder as the database, through
 * which the tested functions find names such as "oxb.cfg". Reading a file also changes state in
 * other modules, such as the gamma and the message lifetime, so results are checked there too.
 */
#include "game/base/config.h"

#include "game/base/history.h"
#include "game/base/joystick.h"
#include "zwk/color.h"
#include "game/base/tracked.h"
#include "zwk/db.h"
#include "zwk/kb.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// SetUp resets the configuration before it opens the database, so a test starts from the defaults.
// TearDown closes files still tracked before it shuts the database down.
struct ConfigTest : ::testing::Test {
    fs::path dir;
    void SetUp() override
    {
        const char* tmp = std::getenv("VH_TEST_TMP");
        dir = fs::path(tmp != nullptr ? tmp : "/tmp") / "config" /
              ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // Files from an earlier run would break the tests that expect a missing file, so the
        // folder is emptied first.
        fs::remove_all(dir);
        fs::create_directories(dir);
        mainConfigReset();
        ASSERT_NE(db_open_database(nullptr, nullptr, (dir.string() + "/").c_str(), 0), nullptr);
    }
    void TearDown() override
    {
        trackedCloseAll();
        db_shutdown();
        mainConfigReset();
    }
    // Binary mode keeps "\r\n" and a missing final newline exactly as given. The temporary stream
    // closes at the end of the statement, so the text is on disk before the reader opens it.
    void write(const char* name, const std::string& text) { std::ofstream(dir / name, std::ios::binary) << text; }
    std::string read(const char* name)
    {
        std::ifstream in(dir / name, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
};

TEST_F(ConfigTest, ReaderAppliesKnownKeys)
{
    // The order of lines counts: the third sets language to 2 and the fourth overrides it with 1,
    // in capitals, with a tab before the sign and a carriage return at the end. A leading
    // semicolon turns a key into a comment.
    write("oxb.cfg", "; comment line\n"
                     ";language = 3\n"
                     "  language = 2\n"
                     "LANGUAGE\t=   1\r\n"
                     "voicePath=e:\\voice\\\n"
                     "musicpath = m:/music/\n"
                     "difficulty = 7\n"
                     "specular = 0\n"
                     "few_stars = 1\n"
                     "texture_off = 1\n"
                     "gamma = 1.5\n"
                     "efxvolume = oops\n"
                     "infospeed = 2.5\n"
                     "chat0 = Tgo team\n"
                     "chat3 = xall of you\n"
                     "subtitle = 1\n"
                     "no equals sign here\n"
                     "unknown = 5\n"
                     "defaultGameName = Battle\n");
    // The reader returns -1 here and for a missing file as well, so the result does not tell
    // whether anything was read.
    EXPECT_EQ(mainReadConfig("oxb.cfg"), -1);
    const MainConfig& c = mainConfig();
    EXPECT_EQ(c.language, 1);
    // One trailing slash or backslash is cut from a folder.
    EXPECT_STREQ(mainConfigPath(kCfgVoicePath), "e:\\voice");
    EXPECT_STREQ(mainConfigPath(kCfgMusicPath), "m:/music");
    // The default word with bit 0 cleared and bits 1 and 2 set. The other bits must keep their
    // defaults, so difficulty = 7 is not stored; its field, mask 0xE00, stays at 0x200.
    EXPECT_EQ(gameSettings, (kOptionWordDefault & ~0x1u) | 0x4 | 0x2);
    EXPECT_EQ(gameSettings & 0xE00, 0x200u);
    EXPECT_EQ(c.renderMode, 4);
    EXPECT_TRUE(c.haveGamma);
    EXPECT_FLOAT_EQ(c.gamma, 1.5f);
    // "oops" is no number, so the setting still counts as not given.
    EXPECT_FALSE(c.haveEffectsVolume);
    EXPECT_FLOAT_EQ(c.infoSpeed, 2.5f);
    EXPECT_DOUBLE_EQ(color_get_gamma(), 1.5);
    EXPECT_DOUBLE_EQ(historyGetLifetime(), 2.5);
    // The first character of a chat text is a marker and is cut off: T makes it a team message,
    // the x here does not.
    EXPECT_EQ(c.chatTeam[0], 1);
    EXPECT_STREQ(c.chatText[0], "go team");
    EXPECT_EQ(c.chatTeam[3], 0);
    EXPECT_STREQ(c.chatText[3], "all of you");
    EXPECT_EQ(c.subtitle, 1);
    // -1 marks a key the file did not contain.
    EXPECT_EQ(c.speech, -1);
    EXPECT_STREQ(c.defaultGameName, "Battle");
    EXPECT_EQ(trackedOpenCount(), 0);
}

TEST_F(ConfigTest, LongLinesStayOneLine)
{
    // A line of 120 characters whose tail looks like a key must not become a second line.
    write("options.cfg", "defaultPlayerName = " + std::string(80, 'x') + "language=3\nmusic = 0\n");
    mainReadConfig("options.cfg");
    EXPECT_EQ(mainConfig().language, 0);
    // The short line after the long one must still be read as a line of its own: music = 0 clears
    // this bit.
    EXPECT_EQ(gameSettings & 0x2000, 0u);
}

TEST_F(ConfigTest, MissingFileKeepsDefaults)
{
    EXPECT_EQ(mainReadConfig("absent.cfg"), -1);
    EXPECT_EQ(gameSettings, kOptionWordDefault);
    EXPECT_EQ(mainConfigReadRate("absent.cfg"), 22050);
}

TEST_F(ConfigTest, JoystickNeedsAPresentDevice)
{
    // Leaves no device present. The seven numbers are still stored, but the joystick stays off.
    joystickReset();
    write("options.cfg", "joystick = 0 1 2 3 4 5 6\n");
    mainReadConfig("options.cfg");
    EXPECT_EQ(mainConfig().joystickEnabled, 0);
    EXPECT_EQ(mainConfig().joystick[6], 6);
}

TEST_F(ConfigTest, WriterReplacesOneLineAndKeepsTheRest)
{
    std::string original = "; settings\njoystick = 0 1 2 3 4 5 6\nunknownkey = keep me\n";
    // Many lines, plus a last one of 100 letters without a newline, make sure that the whole file
    // is copied and not just its first part.
    for (int i = 0; i < 120; ++i) {
        original += "extra" + std::to_string(i) + " = " + std::to_string(i) + "\n";
    }
    original += "last = " + std::string(100, 'y');
    write("options.cfg", original);
    EXPECT_EQ(mainWriteConfig("options.cfg", "JOYSTICK = -1\n"), 0);
    std::string expected = original;
    // The 24 characters are the old line without its newline. The key matches in either case, and
    // the new text takes the same place in the file.
    expected.replace(expected.find("joystick = 0 1 2 3 4 5 6"), 24, "JOYSTICK = -1");
    EXPECT_EQ(read("options.cfg"), expected);

    EXPECT_EQ(mainWriteConfig("options.cfg", "music = 0"), 0);
    // A new key goes to the end. The old last line had no newline, so the writer adds one before
    // the new line and another after it.
    EXPECT_EQ(read("options.cfg"), expected + "\nmusic = 0\n");
    EXPECT_EQ(trackedOpenCount(), 0);
}

TEST_F(ConfigTest, WriterCreatesMissingFileAndRefusesMalformedLines)
{
    EXPECT_EQ(mainWriteConfig("options.cfg", "joystick = -1"), 0);
    EXPECT_EQ(read("options.cfg"), "joystick = -1\n");
    // Without spaces around the equals sign the line is refused. The next call has a good line but
    // a file name that climbs out of the folder, which is refused as well.
    EXPECT_EQ(mainWriteConfig("options.cfg", "joystick=-1\n"), -1);
    EXPECT_EQ(mainWriteConfig("..\\options.cfg", "joystick = 1\n"), -1);
}

TEST_F(ConfigTest, RateKeyMustTouchTheEqualsSign)
{
    // The space before the sign hides the key, and the default 22050 comes back. Spaces after the
    // sign, as in "RATE=  44100", do no harm.
    write("oxb.cfg", "rate = 11025\n");
    EXPECT_EQ(mainConfigReadRate("oxb.cfg"), 22050);
    write("oxb.cfg", "x = 1\nRATE=  44100\n");
    EXPECT_EQ(mainConfigReadRate("oxb.cfg"), 44100);
}

TEST_F(ConfigTest, FileFunctionsAndLanguageNames)
{
    const intptr_t out = mainFileOpen("data.bin", 1 | 0x8000);
    ASSERT_NE(out, -1);
    EXPECT_EQ(mainFileWrite(out, "abcdef", 6), 6);
    mainFileClose(out);
    // The file was created in lower case, so opening it in capitals shows that the lookup ignores
    // case.
    const intptr_t in = mainFileOpen("DATA.BIN", 0x8000);
    ASSERT_NE(in, -1);
    // Four zeroed bytes leave a terminator after the three that are read.
    char buffer[4] = {};
    EXPECT_EQ(mainFileSeek(in, 2, 0), 0);
    EXPECT_EQ(mainFileRead(in, buffer, 3), 3);
    EXPECT_STREQ(buffer, "cde");
    // Seeking to 2 and reading 3 bytes leaves the position at 5.
    EXPECT_EQ(mainFileTell(in), 5);
    mainFileClose(in);
    EXPECT_EQ(mainFileOpen("nothing.bin", 0), -1);

    // With layout 1 the first letter of the extension becomes f, so "sub" turns into "fub". Layout
    // 0 changes nothing, and setting it again also restores the shared keyboard state.
    keyboard_set_layout(1);
    EXPECT_STREQ(mainLanguageName("movies\\intro.sub"), "movies\\intro.fub");
    keyboard_set_layout(0);
    EXPECT_STREQ(mainLanguageName("movies\\intro.sub"), "movies\\intro.sub");
    EXPECT_STREQ(mainLanguageName("noext"), "noext");
}

}  // namespace
