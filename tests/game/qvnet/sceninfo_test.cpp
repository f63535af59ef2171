/*
 * Runs small assembled info scripts through the scenario catalogue and checks what it keeps, what
 * it refuses and which answers it falls back on. A test writes the list file and the scripts into
 * a fresh data folder, then calls Reload, since files written later have no effect until the next
 * Reload. The catalogue, the interpreter and the captured debug text outlive a single test, so the
 * fixture resets them. Messages about rejected folders are looked up in that captured text. The
 * list parser is also called directly, without files.
 */
#include "game/qvnet/sceninfo.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "game/script/export.h"
#include "game/script/interpret.h"
#include "game/script/scriptasm.h"
#include "game/base/tracked.h"
#include "tests/support/debug_capture.h"
#include "tests/support/scratch.h"
#include "zwk/db.h"
#include "zwk/debug.h"

namespace {

// Builds the source of a procedure without arguments that returns one value. The value is pasted
// in as source text, so a caller chooses its type by its spelling: 7 is an integer, 1.5 a float
// and "4" in quotes a string.
std::string intProc(const char* name, const std::string& value)
{
    return std::string(".proc ") + name + " 0\n push_base\n push " + value + "\n leave\n";
}

// An info script: its kind and the procedures given.
std::string infoScript(const std::string& type, const std::string& more = "")
{
    // The main body halts at once, so the script does nothing by itself and serves just through
    // its procedures.
    return ".entry\n halt\n" + intProc("mscenarioGetType", type) + more;
}

class ScenarioCatalogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = testtmp::freshDir("sceninfo");
        ASSERT_TRUE(testtmp::openPatchDatabase(dir_));
        // Shutting down and resetting before interpretInit means no program or exported procedure
        // of an earlier test can answer here.
        interpretShutdown();
        exportReset();
        interpretInit();
        interpretSetPathHook(nullptr);
        testdebug::text.clear();
        debug_set_output(testdebug::capture);
        scenarioCatalog().Clear();
    }
    void TearDown() override
    {
        // The catalogue is emptied first, while the interpreter and the database it was loaded
        // through are still up; the database goes last, after the tracked files are closed.
        scenarioCatalog().Clear();
        debug_set_output(nullptr);
        interpretShutdown();
        exportReset();
        trackedCloseAll();
        db_shutdown();
    }

    void list(const std::string& text) { testtmp::writeFile(dir_ / "patch" / "netscen.lst", text); }
    void info(const std::string& folder, const std::string& source)
    {
        std::vector<uint8_t> image;
        std::string error;
        // A failed assembly leaves this helper before the file is written and shows the
        // assembler's message.
        ASSERT_TRUE(scriptAssemble(source, &image, &error)) << error;
        // The folder name is used twice: "camp" gives patch/camp/campinfo.int. Building the string
        // from iterators keeps zero bytes of the binary image.
        testtmp::writeFile(dir_ / "patch" / folder / (folder + "info.int"), std::string(image.begin(), image.end()));
    }

    std::filesystem::path dir_;
};

TEST_F(ScenarioCatalogTest, ListTokensSplitAtEverySeparatorAndLongNamesAreSkipped)
{
    struct Case {
        std::string text;
        std::vector<std::string> names;
    };
    // One character over the longest accepted name; the 255-character case below stands on the
    // other side of the limit.
    const std::string longName(256, 'x');
    // A zero byte separates names just as blanks and line breaks do; the explicit length 3 keeps
    // it inside the test string. Runs of separators give no empty names.
    const Case cases[] = {
        {"a b\r\nc", {"a", "b", "c"}},
        {"\n\n  a  \n\nb", {"a", "b"}},
        {std::string("a\0b", 3), {"a", "b"}},
        {"last", {"last"}},
        {"", {}},
        {std::string(255, 'y') + " z", {std::string(255, 'y'), "z"}},
        {"a " + longName + " b", {"a", "b"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> names;
        scenarioListParse(reinterpret_cast<const uint8_t*>(c.text.data()), c.text.size(), &names);
        EXPECT_EQ(names, c.names) << c.text.substr(0, 20);
    }
    EXPECT_NE(testdebug::text.find("longer than 255"), std::string::npos);
}

TEST_F(ScenarioCatalogTest, ReloadCataloguesByKindAndFreesWhatItDoesNotKeep)
{
    // Nine names with mixed separators. The last two have no usable script: "missing" has no
    // folder at all and "broken" gets a file that is not a script.
    list("camp quick\r\nnone  text\nodd\nhuge\nneg\nmissing\nbroken");
    info("camp", infoScript("0", "") + ".proc mscenarioGetName 0\n push_base\n push \"The Campaign\"\n leave\n");
    info("quick", infoScript("1") + ".proc mscenarioGetName 0\n push_base\n push \"Duel\"\n leave\n");
    info("none", infoScript("2"));
    info("text", infoScript("\"1\""));
    info("odd", infoScript("5"));
    info("huge", infoScript("100000000"));
    info("neg", infoScript("-1"));
    testtmp::writeFile(dir_ / "patch" / "broken" / "brokeninfo.int", "not a script");
    ScenarioCatalog& c = scenarioCatalog();
    c.Reload();
    // The names are the list as read, including folders that were not catalogued.
    EXPECT_EQ(c.Names().size(), 9u);
    EXPECT_EQ(c.Count(0), 1);
    // Just "quick" counts here: the folder "text" answers with the string "1", which is not taken
    // as the number 1.
    EXPECT_EQ(c.Count(1), 1);
    EXPECT_EQ(c.Count(2), 0);
    EXPECT_EQ(c.Count(5), 1) << "another kind is catalogued but shown nowhere";
    EXPECT_EQ(c.Count(6), 0);
    EXPECT_EQ(c.Count(-1), 0);
    EXPECT_NE(testdebug::text.find("huge has kind 100000000"), std::string::npos);
    EXPECT_NE(testdebug::text.find("neg has kind -1"), std::string::npos);
    ASSERT_NE(c.Campaign(0), nullptr);
    EXPECT_EQ(c.Campaign(0)->GetName(), "The Campaign");
    ASSERT_NE(c.QuickMatch(0), nullptr);
    EXPECT_EQ(c.QuickMatch(0)->GetName(), "Duel");
    // Kind 5 has a count of 1, yet ByKind hands out nothing for it; on the next line index 1 is
    // past the single quick match.
    EXPECT_EQ(c.ByKind(5, 0), nullptr);
    EXPECT_EQ(c.ByKind(1, 1), nullptr);
    EXPECT_EQ(c.DefaultKind(), 0);
    EXPECT_EQ(trackedOpenCount(), 0);

    std::vector<std::string> seen;
    // The callback is a plain function pointer, so the lambda cannot capture and reaches the
    // vector through a static.
    static std::vector<std::string>* sink = nullptr;
    sink = &seen;
    // The table is indexed by kind. The null entry for kind 0 leaves the campaign's name out.
    const ScenarioNameFn quickOnly[2] = {nullptr, [](const char* name) { sink->push_back(name); }};
    c.ForEachName(quickOnly, 2);
    EXPECT_EQ(seen, (std::vector<std::string>{"Duel"}));

    // A reload starts again from the list as it now stands.
    list("quick");
    c.Reload();
    EXPECT_EQ(c.Count(0), 0);
    EXPECT_EQ(c.Count(5), 0);
    // The default kind is 0 while there is a campaign, 1 when there are just quick matches and 2
    // when there is neither.
    EXPECT_EQ(c.DefaultKind(), 1);
    list("");
    c.Reload();
    EXPECT_EQ(c.DefaultKind(), 2);
    std::filesystem::remove(dir_ / "patch" / "netscen.lst");
    c.Reload();
    EXPECT_TRUE(c.Names().empty());
}

TEST_F(ScenarioCatalogTest, FolderNamesLeadingOutOfTheDataTreeAreRefused)
{
    list("..");
    scenarioCatalog().Reload();
    EXPECT_EQ(scenarioCatalog().Count(0) + scenarioCatalog().Count(1), 0);
    EXPECT_NE(testdebug::text.find("refused"), std::string::npos);
}

TEST_F(ScenarioCatalogTest, QueriesKeepTheirDefaultsUnlessTheScriptAnswersWithTheRightKind)
{
    list("plain answered wrong");
    info("plain", infoScript("1"));
    // ModifyKills adds its two arguments and 100, so the result shows both that the arguments
    // arrive and that no limit is applied: 7 kills stepped up give 7 + 1 + 100 = 108.
    info("answered", infoScript("1", ".proc MSCENARIOGETNAME 0\n push_base\n push \"Named\"\n leave\n" +
                                          intProc("mscenarioGetDefaultTimeLimit", "70000") +
                                          intProc("mscenarioGetDefaultMaxShipPointValue", "30") +
                                          intProc("mscenarioCanStartGame", "0") +
                                          intProc("mscenarioGetShips", "7") +
                                          ".proc mscenarioModifyKills 2\n push_base\n push 0\n fetch\n push 1\n "
                                          "fetch\n op_add\n push 100\n op_add\n leave\n"));
    // These answers have the wrong type: an integer for a name, a string for a number and a float
    // for a file name.
    info("wrong", infoScript("1", intProc("mscenarioGetName", "3") + intProc("mscenarioGetDefaultDiff", "\"4\"") +
                                      intProc("mscenarioGetStartScript", "1.5")));
    ScenarioCatalog& c = scenarioCatalog();
    c.Reload();
    ASSERT_EQ(c.Count(1), 3);
    // Entries of a kind stand in list order, so indices 0, 1 and 2 are plain, answered and wrong.
    const QuickMatchData* plain = c.QuickMatch(0);
    EXPECT_EQ(plain->GetName(), "Missing");
    EXPECT_EQ(plain->GetDesc(), "Missing");
    EXPECT_EQ(plain->GetStartScript(), "network.int");
    EXPECT_EQ(plain->GetDefaultDiff(), 2);
    EXPECT_FALSE(plain->GetShips());
    EXPECT_TRUE(plain->CanStartGame());
    EXPECT_EQ(plain->GetDefaultVictoryCondition(), 0);
    EXPECT_EQ(plain->GetDefaultTimeLimit(), 90);
    EXPECT_EQ(plain->GetDefaultKills(), 10);
    EXPECT_EQ(plain->GetDefaultGameType(), 0);
    EXPECT_TRUE(plain->GetDefaultBasesRepair());
    EXPECT_TRUE(plain->GetDefaultTeamsSharePoints());
    EXPECT_EQ(plain->GetDefaultMaxShipPointValue(), -1);

    const QuickMatchData* answered = c.QuickMatch(1);
    EXPECT_EQ(answered->GetName(), "Named") << "procedures are found ignoring case";
    // 70000 does not fit in 16 bits and wraps to 70000 - 65536 = 4464.
    EXPECT_EQ(answered->GetDefaultTimeLimit(), static_cast<int16_t>(70000)) << "16-bit";
    EXPECT_EQ(answered->GetDefaultMaxShipPointValue(), 30);
    EXPECT_FALSE(answered->CanStartGame());
    EXPECT_TRUE(answered->GetShips());
    EXPECT_EQ(answered->ModifyKills(7, true), 108) << "the script's answer is used unaltered";
    EXPECT_EQ(answered->ModifyKills(7, false), 107);

    const QuickMatchData* wrong = c.QuickMatch(2);
    EXPECT_EQ(wrong->GetName(), "Missing");
    EXPECT_EQ(wrong->GetDefaultDiff(), 2);
    EXPECT_EQ(wrong->GetStartScript(), "network.int");
}

TEST_F(ScenarioCatalogTest, DefaultSteppingWrapsAtTheEnds)
{
    list("s");
    info("s", infoScript("0"));
    scenarioCatalog().Reload();
    const CampaignData* s = scenarioCatalog().Campaign(0);
    ASSERT_NE(s, nullptr);
    struct Step {
        int current;
        bool up;
        int time, kills, points;
    };
    // The script has no stepping procedures, so the built-in rules apply. Time moves by 5 within
    // 10 to 90, kills by 1 within 1 to 50. Points go -1, 5, 10 and so on to 50, then back to -1. A
    // time or kill count that lands below its range becomes the maximum even when stepping up:
    // time -1 gives 4, hence 90.
    const Step steps[] = {
        {90, true, 10, 1, -1}, {10, false, 90, 9, 5},  {50, true, 55, 1, -1},   {5, false, 90, 4, -1},
        {1, false, 90, 50, -1}, {-1, true, 90, 50, 5}, {-1, false, 90, 50, 50}, {45, true, 50, 46, 50},
    };
    for (const Step& t : steps) {
        EXPECT_EQ(s->ModifyTimeLimit(t.current, t.up), t.time) << t.current << " " << t.up;
        EXPECT_EQ(s->ModifyKills(t.current, t.up), t.kills) << t.current << " " << t.up;
        EXPECT_EQ(s->ModifyMaxShipPointValue(t.current, t.up), t.points) << t.current << " " << t.up;
    }
}

}  // namespace
