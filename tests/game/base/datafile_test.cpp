/*
 * Checks how a bare file name becomes a path with a folder and a real extension. The extension
 * picks the rule, and some rules also look at the first letters of the name. Folders named in the
 * configuration go in front of the result. The resolver remembers its answers, so configuration
 * and resolver are reset together before a test and before each configured case.
 */
#include "game/base/datafile.h"

#include "game/base/config.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "zwk/db.h"

namespace fs = std::filesystem;

namespace {

struct ResolverTest : ::testing::Test {
    void SetUp() override
    {
        mainConfigReset();
        mainResolvePathReset();
    }
    void TearDown() override
    {
        mainConfigReset();
        mainResolvePathReset();
    }
};

TEST_F(ResolverTest, Table)
{
    struct Case {
        const char* name;
        const char* expected;
    };
    // Several rules take a subfolder from the name: "abcdef" goes under "abc" and "obc_1" under
    // "obc". The last dot counts, so "a.b.sav" is a savegame. Names without an extension pass
    // unchanged, and so does "plain.scs", which has no folder. With a folder, the scs and sco
    // names give only a directory ending in a backslash. Slashes become backslashes and "main.INT"
    // comes back in lower case.
    const Case cases[] = {
        {"thud.sdf", "screens\\thud.sdf"},
        {"abcdef.mf2", "sounds\\abc\\abcdef.acm"},
        {"dlgintro.msf", "voice\\dlg\\dlgintro.acm"},
        {"intro.msf", "sounds\\intro.acm"},
        {"obc_1.rad", "ships\\obc\\damage\\obc_1.pcx"},
        {"obc.rad", "ships\\obc\\damage\\obc.pcx"},
        {"ships/obc_def.scs", "ships\\obc\\"},
        {"objects\\sta_big.sco", "objects\\sta\\"},
        {"plain.scs", "plain.scs"},
        {"DEFAULT.MOU", "pointers\\farlight.pcx"},
        {"arrow.mou", "pointers\\arrow.pcx"},
        {"readme", "readme"},
        {"docs/notes.doc", "docs\\notes.doc"},
        {"main.INT", "scripts\\main.int"},
        {"boom.xcg", "gfx\\explos\\boom.cfg"},
        {"laser.efx", "sounds\\laser.acm"},
        {"hull.sfx", "sounds\\stereo\\hull.scm"},
        {"grsbye.mmf", "movies\\grsbye.mve"},
        {"song.mjl", "music\\song.txt"},
        {"a.b.sav", "savegame\\a.b.sav"},
        {"mars.otl", "planets\\mars.otl"},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(mainResolvePath(c.name), c.expected) << c.name;
    }
}

TEST_F(ResolverTest, ConfiguredFolders)
{
    const char* tmp = std::getenv("VH_TEST_TMP");
    const fs::path dir = fs::path(tmp != nullptr ? tmp : "/tmp") / "resolver";
    fs::create_directories(dir);
    // mainReadConfig finds its file through the database, so the folder has to be open first.
    ASSERT_NE(db_open_database(nullptr, nullptr, (dir.string() + "/").c_str(), 0), nullptr);
    struct Case {
        const char* key;
        const char* name;
        const char* expected;
    };
    const Case cases[] = {
        {"voicePath", "abcdef.mf2", "d:\\voice\\sounds\\abc\\abcdef.acm"},
        {"moviepath", "intro.mve", "d:\\voice\\movies\\intro.mve"},
        {"moviepath", "intro.mmf", "d:\\voice\\movies\\intro.mve"},
        {"defaultMoviePath", "dlgx.mmf", "d:\\voice\\movies\\dlgx.mve"},
        {"defaultVoicePath", "drsone.msf", "d:\\voice\\voice\\drs\\drsone.acm"},
        {"missiondatapath", "one.msf", "d:\\voice\\sounds\\one.acm"},
        {"effectsPath", "laser.efx", "d:\\voice\\sounds\\laser.acm"},
        {"musicpath", "song.mjl", "d:\\voice\\music\\song.txt"},
    };
    for (const Case& c : cases) {
        // Forgets the folder of the previous case, so each key is tested alone.
        mainConfigReset();
        mainResolvePathReset();
        // The value ends in a backslash, but the expected paths contain just one at that place, so
        // the two parts are joined without doubling it. The stream closes with this statement,
        // before the file is read.
        std::ofstream(dir / "oxb.cfg") << c.key << " = d:\\voice\\\n";
        mainReadConfig("oxb.cfg");
        EXPECT_STREQ(mainResolvePath(c.name), c.expected) << c.key;
    }
    db_shutdown();
}

TEST_F(ResolverTest, ResultsStayValidAndResolveOnce)
{
    const char* first = mainResolvePath("thud.sdf");
    const std::string copy = first;
    for (int i = 0; i < 20; ++i) {
        mainResolvePath(("n" + std::to_string(i) + ".int").c_str());
    }
    // Compares the text: twenty other lookups must not have overwritten the first result.
    EXPECT_EQ(copy, first);
    // These two compare addresses. Resolving a result again, or the same name a second time, has
    // to return the very same stored string.
    EXPECT_EQ(mainResolvePath(first), first);
    EXPECT_EQ(mainResolvePath("thud.sdf"), first);
    const std::string longName(300, 'a');
    // A name of more than 300 characters gives an empty string, not a cut path.
    EXPECT_STREQ(mainResolvePath((longName + ".sdf").c_str()), "");
}

}  // namespace
