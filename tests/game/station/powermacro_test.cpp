// Power macros: reading the user and shipped copies, applying entries, recording the engineering
// rows and rewriting a macro's name line.
#include "game/station/powermacro.h"

#include "game/ship/resource.h"
#include "game/ship/ship.h"
#include "tests/game/station/station_ship.h"
#include "tests/support/debug_capture.h"
#include "tests/support/scratch.h"
#include "zwk/db.h"
#include "zwk/debug.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// Runs power macros through real files in a scratch patch directory, with a small ship as source
// and target. A macro has a name line followed by entries, and is looked up first among the user's
// files, then among those shipped with the ship class. Tests write these files, load or save, and
// then compare the ship's resources, the file contents and the captured debug text. The database
// and the debug output are global, so each test opens and redirects them and then puts them back.
class PowerMacroTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = testtmp::freshDir("powermacro");
        testtmp::writeFile(dir / "patch" / "keep.txt", "");
        ASSERT_TRUE(testtmp::openPatchDatabase(dir));
        small.build();
        testdebug::text.clear();
        saved = debug_get_output();
        debug_set_output(testdebug::capture);
    }
    void TearDown() override
    {
        debug_set_output(saved);
        small.free();
        db_close_all();
    }
    std::filesystem::path user(int n, const char* ext = "pmc") const
    {
        char name[32];
        std::snprintf(name, sizeof name, "tship%02d.%s", n, ext);
        return dir / "patch" / "macros" / name;
    }
    std::filesystem::path shipped(int n, const char* ext = "pmc") const
    {
        char name[32];
        std::snprintf(name, sizeof name, "tship%02d.%s", n, ext);
        return dir / "patch" / "ships" / "tship" / "macros" / name;
    }
    // Binary mode keeps line ends as they are on disk, so the comparisons are byte for byte.
    static std::string read(const std::filesystem::path& p)
    {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    Resource* find(const char* name) { return shipFindResource(small.ship, name); }

    std::filesystem::path dir;
    stationtest::SmallShip small;
    DebugOutputFn saved = nullptr;
};

TEST_F(PowerMacroTest, UserCopyHidesShippedCopyAlsoForTheName)
{
    testtmp::writeFile(shipped(0), "Shipped\nImpulse:1:7:4\n");
    // Starts non-empty so that a call that leaves the buffer alone would show; later calls must
    // also clear the name left by the one before.
    char name[kMacroNameSize] = "old";
    powerMacroName(name, small.ship, 0);
    EXPECT_STREQ(name, "Shipped");
    loadPowerMacro(small.ship, 0);
    EXPECT_FLOAT_EQ(small.ship->impulse->desiredOutput, 7.0f);

    // The line ends in CR LF, and the CR must not become part of the name.
    testtmp::writeFile(user(0), "Mine\r\nWarp:2:5:3\n");
    powerMacroName(name, small.ship, 0);
    EXPECT_STREQ(name, "Mine");
    // Zeroed because the shipped macro set it to 7: if that copy were read as well, the 7 would
    // come back.
    small.ship->impulse->desiredOutput = 0.0f;
    loadPowerMacro(small.ship, 0);
    EXPECT_FLOAT_EQ(small.ship->impulse->desiredOutput, 0.0f) << "the shipped copy is not read";
    EXPECT_FLOAT_EQ(small.ship->warp->desiredOutput, 5.0f);

    powerMacroName(name, small.ship, 3);
    EXPECT_STREQ(name, "") << "no file";
    // Valid numbers run from 0 to 7, so 8 is refused, with an empty name as the result.
    powerMacroName(name, small.ship, 8);
    EXPECT_STREQ(name, "");
    powerMacroName(name, nullptr, 0);
    EXPECT_STREQ(name, "");
}

TEST_F(PowerMacroTest, EntriesSwitchSetAndSkipBadLines)
{
    Resource* security = find("Security");
    // Switched on with a real output first, so that the entry has something to turn off.
    security->flags |= kResOn;
    security->desiredOutput = 6.0f;
    small.ship->focus = find("Scanners");
    // After the resource name come three fields, of which the third on the line is the desired
    // output and the fourth the priority. The output also decides the switch: 4.25 turns Scanners
    // on, while 1.5 is below Security's low limit, so it goes off and its output becomes 0 instead
    // of 1.5.
    testtmp::writeFile(user(1), "Battle\n"
                                "# a comment: 1:2:3\n"
                                "Security:0:1.5:3\n"          // below powerLow 2: off, desired 0
                                "scanners:0:  4.25:  7\n"     // any case, blanks after colons
                                "Nowhere:0:4:2\n"             // unknown: skipped
                                "Transporter:0:4\n"           // three fields: bad
                                "Transporter:0:nan:2\n"       // not a number: bad
                                "Cloak:5:3:2\n"               // cloak at or above powerLow: used
                                "Tractor Beam:0:9:200\n");    // priority clamped
    loadPowerMacro(small.ship, 1);
    EXPECT_EQ(security->flags & kResOn, 0u);
    EXPECT_FLOAT_EQ(security->desiredOutput, 0.0f);
    // The priority is taken even from an entry that switches the resource off, and the one field
    // sets both priorities.
    EXPECT_EQ(security->abovePowerLowPriority, 3);
    EXPECT_EQ(security->powerLowPriority, 3);
    Resource* scanners = find("Scanners");
    EXPECT_NE(scanners->flags & kResOn, 0u);
    EXPECT_FLOAT_EQ(scanners->desiredOutput, 4.25f);
    EXPECT_EQ(scanners->abovePowerLowPriority, 7);
    EXPECT_FLOAT_EQ(find("Transporter")->desiredOutput, 0.0f);
    EXPECT_NE(find("Cloak")->flags & (kResOn | kResInUse | kResUseStarted), 0u) << "engaged through its use";
    EXPECT_EQ(find("Tractor Beam")->abovePowerLowPriority, kResourceMaxPriority);
    EXPECT_EQ(small.ship->focus, nullptr);
    EXPECT_NE(testdebug::text.find("Error - Couldn't find resource Nowhere for power macro!"), std::string::npos);
    EXPECT_NE(testdebug::text.find("Bad macro line! (Transporter:0:4)"), std::string::npos);
    // The first and the last match differ, so both Transporter lines were reported, the short one
    // and the one with nan.
    EXPECT_NE(testdebug::text.find("Bad macro line! (Transporter"), testdebug::text.rfind("Bad macro line! (Transporter"));
}

TEST_F(PowerMacroTest, NameOnlyFileStillClearsTheFocusAndFailuresChangeNothing)
{
    small.ship->focus = find("Warp");
    testtmp::writeFile(user(2), "Empty\n");
    loadPowerMacro(small.ship, 2);
    EXPECT_EQ(small.ship->focus, nullptr);

    small.ship->focus = find("Warp");
    struct Case {
        Ship* ship;
        int n;
        const char* line;
    };
    // Number 5 is in range but has no file in either place; the others fail before any file is
    // looked for.
    const Case cases[] = {{small.ship, -1, "Error - Macro number out of range! (-1)"},
                          {small.ship, 8, "Error - Macro number out of range! (8)"},
                          {nullptr, 0, "No ship specified for loadPowerMacro()."},
                          {small.ship, 5, "Cannot open file: "}};
    for (const Case& c : cases) {
        // Cleared on each pass so that a message from an earlier case cannot satisfy the check.
        testdebug::text.clear();
        loadPowerMacro(c.ship, c.n);
        EXPECT_NE(testdebug::text.find(c.line), std::string::npos) << testdebug::text;
        // A load that fails keeps the focus, whereas one that opens a file clears it, even if the
        // file has no entries.
        EXPECT_EQ(small.ship->focus, find("Warp")) << c.line;
    }
}

TEST_F(PowerMacroTest, RecordingWritesEveryRowAndReadsBack)
{
    Resource* impulse = find("Impulse");
    impulse->flags |= kResOn;
    impulse->desiredOutput = 40.0f;
    impulse->abovePowerLowPriority = 5;
    Resource* phasers = small.ship->weaponBanks[0];
    phasers->subresources[0]->flags |= kResOn;
    phasers->subresources[0]->desiredOutput = 3.0f;
    phasers->subresources[0]->abovePowerLowPriority = 6;
    phasers->subresources[1]->desiredOutput = 9.0f;  // off: recorded as 0
    phasers->subresources[3]->flags |= kResMarker;   // placeholder: not recorded
    phasers->abovePowerLowPriority = 2;
    // An older, different macro is already there, so the save has to replace the whole file and
    // not add to it.
    testtmp::writeFile(user(4), "old\nstale\n");
    ASSERT_EQ(savePowerMacro(small.ship, 4, "Attack"), 1);
    const std::string text = read(user(4));
    // With a start position of 0, rfind matches only at the beginning of the text, which makes
    // this a prefix test.
    EXPECT_EQ(text.rfind("Attack\nDamageControl:0:0.000000:", 0), 0u) << text;
    EXPECT_NE(text.find("\nImpulse:1:40.000000:5\n"), std::string::npos) << text;
    // Mounts are written before their bank, each as a row of its own. Fore is on and keeps 3; Aft
    // was set to 9 but is off, so 0 is written; the fourth mount, marked as a placeholder, has no
    // row.
    EXPECT_NE(text.find("\nPhasers Fore:4:3.000000:6\nPhasers Aft:4:0.000000:5\nPhasers Port:4:0.000000:5\n"
                        "Phasers:4:0.000000:2\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("stale"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(user(4).string() + ".tmp"));

    // Both values are moved away from what was saved, so only reading the file can restore 40 and
    // 5.
    impulse->desiredOutput = 0.0f;
    impulse->abovePowerLowPriority = 1;
    loadPowerMacro(small.ship, 4);
    EXPECT_FLOAT_EQ(impulse->desiredOutput, 40.0f);
    EXPECT_EQ(impulse->abovePowerLowPriority, 5);

    EXPECT_EQ(savePowerMacro(small.ship, 9, "x"), 0);
    EXPECT_EQ(savePowerMacro(nullptr, 1, "x"), 0);
}

TEST_F(PowerMacroTest, RenameKeepsEveryLineAndCreatesNoMacro)
{
    std::string body;
    // Each line carries its own number, so a lost, repeated or reordered line would show in the
    // comparison; the long comment line after them must come through uncut too.
    for (int i = 0; i < 150; ++i) {
        body += "Warp:2:" + std::to_string(i) + ":1\n";
    }
    body += "# " + std::string(200, 'x') + "\n";
    testtmp::writeFile(shipped(6), "Shipped name\n" + body);
    // With no user copy yet, the text comes from the shipped file and the result is written to the
    // user's path.
    ASSERT_EQ(macroRewriteName(small.ship, 6, "pmc", "Renamed"), 1);
    EXPECT_EQ(read(user(6)), "Renamed\n" + body);
    EXPECT_EQ(read(shipped(6)), "Shipped name\n" + body) << "the shipped copy stays";
    // Macro 7 exists in neither place, so there is nothing to rename, and no file holding just a
    // name may appear.
    EXPECT_EQ(macroRewriteName(small.ship, 7, "pmc", "None"), 0);
    EXPECT_FALSE(std::filesystem::exists(user(7)));
}

TEST_F(PowerMacroTest, LongLinesAreCutNotSplitIntoEntries)
{
    // An 80-character name followed by an entry: the name's rest is no entry of its own.
    testtmp::writeFile(user(3), std::string(100, 'N') + "\nWarp:2:6:1\nImpulse:1:" + std::string(90, '0') + "3:1\n");
    loadPowerMacro(small.ship, 3);
    // The entry right after the overlong name must still be read as a whole line.
    EXPECT_FLOAT_EQ(find("Warp")->desiredOutput, 6.0f);
    // If the name's leftover characters were taken as a line, they would be reported as a bad
    // entry starting with NNN.
    EXPECT_EQ(testdebug::text.find("Bad macro line! (NNN"), std::string::npos) << testdebug::text;
}

}  // namespace
