/*
 * Checks the reader of the ship resource defaults, from text lines to tuning values, damage
 * parameters and a list of default entries, and then the step that hands those entries to a ship's
 * systems. The results live in global state, so the fixture frees and resets it around each test,
 * and tests that loop over several files do the same by hand. Errors show up in two ways: a
 * message in the captured debug output, and a later MaxTractorRange line that is either read or
 * left at zero because reading stopped. The last tests build small trees of systems to see which
 * entry reaches which system.
 */
#include "game/ai/targeting/resparams.h"

#include "game/base/datafile.h"
#include "game/ship/damage_defaults.h"
#include "game/ship/resource.h"
#include "game/ship/ship.h"
#include "tests/support/debug_capture.h"
#include "tests/support/scratch.h"
#include "tools/pack.h"
#include "zwk/db.h"
#include "zwk/debug.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace resparams_test {

namespace {

struct ResourceDefaults : ::testing::Test {
    std::filesystem::path dir;
    DebugOutputFn saved = nullptr;
    void SetUp() override
    {
        dir = testtmp::freshDir("resparams");
        testdebug::text.clear();
        // The current output is saved before it is replaced. Calling SetUp twice without TearDown
        // would save the capture function itself and lose the real output.
        saved = debug_get_output();
        debug_set_output(testdebug::capture);
    }
    void TearDown() override
    {
        FreeDefaultResourceParameters();
        ResetResourceTuning();
        db_close_all();
        mainResolvePathReset();
        // Restored last, so that anything printed by the calls above still goes to the capture.
        debug_set_output(saved);
    }
    // Reads the text as a loose file.
    void read(const std::string& text)
    {
        testtmp::writeFile(dir / "patch" / "ships" / "rsrcprms.dft", text);
        // A failed assertion here leaves only this helper, and the calling test goes on to its own
        // checks.
        ASSERT_TRUE(testtmp::openPatchDatabase(dir));
        ReadResourceParametersFile();
    }
};

// One entry for each scope word. Their output ohigh values differ (50, 60, 70), so a system's
// value tells which entry it was given. The first line of Phasers has the optional flag and a
// ninth number, the second has neither, and the third has the flag y.
const char* const kBlock =
    "BeginResourceParameters:\n"
    "Phasers: CHILDRENONLY\n"
    "OutputParams: n: 10: 0: 100: 50: 1: 1: 1: 1: 2\n"
    "ChargeRateParams: 1:0:2:3:1:1:1:1\n"
    "MaxChargeParams: y: 5: 1: 50: 9: 1: 1: 1: 1\n"
    "Engines: leavesonly\n"
    "OutputParams: 20: 0: 200: 60: 1: 1: 1: 1\n"
    "ChargeRateParams: 20: 0: 200: 60: 1: 1: 1: 1\n"
    "MaxChargeParams: 20: 0: 200: 60: 1: 1: 1: 1\n"
    "Warp: NODEONLY: ignored\n"
    "OutputParams: 30: 0: 300: 70: 1: 1: 1: 1\n"
    "ChargeRateParams: 30: 0: 300: 70: 1: 1: 1: 1\n"
    "MaxChargeParams: 30: 0: 300: 70: 1: 1: 1: 1\n"
    "EndResourceParameters:\n";

TEST_F(ResourceDefaults, LinesKeysAndCommentsAsTheReaderSeesThem)
{
    // Only a # in the first column starts a comment. The indented one is treated as a line with an
    // unknown key, which is skipped without ending the reading. The empty line does end it, so the
    // last value is never reached.
    read("# comment\n"
         "MaxTractorRange: 500\n"
         "  # not a comment: a key the reader does not know\n"
         "TractorDistance : 99\n"
         "  sensorprecision1:   0.25\n"
         "SensorPrecision2:\n"
         "MinimumSensorLevelForSeeingShips: 0.5\r\n"
         "\n"
         "SensorThresholdForTransporters: 7\n");
    const RResourceTuning& t = ResourceTuning();
    EXPECT_EQ(t.MaxTractorRange, 500.0);
    EXPECT_EQ(t.TractorDistance, 0.0) << "a space before the colon makes an unknown key";
    EXPECT_EQ(t.SensorPrecision1, 0.25) << "leading spaces and case do not matter";
    // A known key with nothing after the colon leaves its value at zero, and the lines after it
    // are still read.
    EXPECT_EQ(t.SensorPrecision2, 0.0);
    EXPECT_EQ(t.MinimumSensorLevelForSeeingShips, 0.5);
    EXPECT_EQ(t.SensorThresholdForTransporters, 0.0) << "the empty line ended the reading";
    EXPECT_NE(testdebug::text.find("getNextNonCommentLine: malformed line!\n"), std::string::npos);
}

TEST_F(ResourceDefaults, TheLastLineIsReadWithOrWithoutALineFeed)
{
    read("MaxTractorRange: 500\nTractorDistance: 12");
    EXPECT_EQ(ResourceTuning().TractorDistance, 12.0);
    EXPECT_NE(testdebug::text.find("Done reading"), std::string::npos);

    // The same file packed: the last line meets the end of the entry.
    TearDown();
    SetUp();
    std::vector<uint8_t> archive;
    const std::string text = "MaxTractorRange: 500\nTractorDistance: 13\n";
    ASSERT_TRUE(pack::build_archive({{"ships/rsrcprms.dft", std::vector<uint8_t>(text.begin(), text.end()),
                                      pack::Kind::Stored}},
                                    archive, nullptr));
    ASSERT_TRUE(pack::write_file((dir / "data.dat").string(), archive));
    ASSERT_NE(db_open_database((dir / "data.dat").c_str(), nullptr, (dir / "patch").string().c_str(), 0), nullptr);
    ReadResourceParametersFile();
    EXPECT_EQ(ResourceTuning().TractorDistance, 13.0);
}

TEST_F(ResourceDefaults, AMissingFileLeavesEverythingEmpty)
{
    // The database opens but no defaults file was written, so the failure is that of the file
    // alone.
    ASSERT_TRUE(testtmp::openPatchDatabase(dir));
    ReadResourceParametersFile();
    EXPECT_NE(testdebug::text.find("Unable to open ship default file"), std::string::npos);
    EXPECT_EQ(GetDefaultResourceParametersList(), nullptr);
    EXPECT_EQ(ResourceTuning().MaxTractorRange, 0.0);
}

TEST_F(ResourceDefaults, ScannerParameters)
{
    struct Case {
        const char* line;
        bool accepted;
        const char* error;
    };
    // The middle distance has to lie above the first and below the midpoint of the first and
    // third. For 1000 and 8000 the midpoint is 4500, so 5000 is refused with that number in the
    // message, while 1000 and 900 are refused with 1000. With a third distance of 1000 the
    // midpoint is 1000 as well, and 3000 is refused.
    const Case cases[] = {
        {"ScannerParameters: 1000: 3000: 8000: 0.1", true, nullptr},
        {"ScannerParameters: 1000: 5000: 8000: 0.1", false, "ERROR: ScannerDist1 must exceed 4500.000000\n"},
        {"ScannerParameters: 1000: 1000: 8000: 0.1", false, "ERROR: ScannerDist1 must exceed 1000.000000\n"},
        {"ScannerParameters: 1000: 900: 8000: 0.1", false, "ERROR: ScannerDist1 must exceed 1000.000000\n"},
        {"ScannerParameters: 1000: 3000: 1000: 0.1", false, "ERROR: ScannerDist1 must exceed"},
        {"ScannerParameters: 1000: 3000: 8000", false, "ERROR: malformed ScannerParameters line in"},
    };
    for (const Case& c : cases) {
        // Each case needs empty tuning and empty captured text, or a value or message from the
        // case before could satisfy its checks.
        TearDown();
        SetUp();
        read(std::string(c.line) + "\nMaxTractorRange: 5\n");
        const RResourceTuning& t = ResourceTuning();
        EXPECT_EQ(t.MaxTractorRange, c.accepted ? 5.0 : 0.0) << c.line << ": a refused line stops the reading";
        if (c.accepted) {
            // The curve falls from 1 at the first distance through the halfway value at the second
            // to the floor at the third. The root of V is (8000 - 1000) / (3000 - 1000) - 1 = 2.5,
            // which gives V = 6.25 and K = 1.5 / 2000 = 0.00075.
            EXPECT_NEAR(t.ScannerV, 6.25, 1e-12);
            const double x = 3000.0;
            const double falloff = t.ScannerFloor + (1.0 - std::log((x - t.ScannerDist0) * t.ScannerK + 1.0) *
                                                               t.ScannerInvLnV) *
                                                        (1.0 - t.ScannerFloor);
            // At the middle distance the logarithm is half of ln V, so the result is 0.1 + 0.5 *
            // 0.9 = 0.55.
            EXPECT_NEAR(falloff, 0.55, 1e-9);
        } else {
            EXPECT_NE(testdebug::text.find(c.error), std::string::npos) << c.line << "\n" << testdebug::text;
            // Equal first and second distances would divide by zero in the scale, so a refused
            // line must not leave an infinite or undefined value behind.
            EXPECT_TRUE(std::isfinite(t.ScannerK));
        }
    }
}

TEST_F(ResourceDefaults, DamageParametersKeepTheFirstDefinition)
{
    // The doubled colon and the uneven spaces do not shift the three values. Names are compared
    // without regard to case, so PHASERS is a duplicate. A line with too few values stores
    // nothing, but unlike a refused scanner line it lets the reading go on.
    read("DamageParameters: Phasers :: 0.5: 0.25 :0.125\n"
         "DamageParameters: PHASERS: 1: 1: 1\n"
         "DamageParameters: Warp: 1\n"
         "MaxTractorRange: 5\n");
    const RDamageParameterDefault* d = resourceFindDamageParameters("phasers");
    ASSERT_NE(d, nullptr);
    EXPECT_STREQ(d->name, "Phasers");
    EXPECT_EQ(d->damageHurtsParent, 0.5f);
    EXPECT_EQ(d->parentDamageHurtsMe, 0.25f);
    EXPECT_EQ(d->parentDamageControlHelpsMe, 0.125f);
    EXPECT_EQ(resourceFindDamageParameters("Warp"), nullptr);
    EXPECT_NE(testdebug::text.find("***  Warning:  duplicate definition of damage parameter PHASERS ignored.\n"),
              std::string::npos);
    EXPECT_NE(testdebug::text.find("Warp has insufficient arguments.\n"), std::string::npos);
    EXPECT_EQ(ResourceTuning().MaxTractorRange, 5.0);
}

TEST_F(ResourceDefaults, TheBlockReadsEntriesWithScopesAndParameterLines)
{
    read(std::string(kBlock) + "MaxTractorRange: 5\n");
    const RDefaultResourceParameters* e = GetDefaultResourceParametersList();
    ASSERT_NE(e, nullptr);
    EXPECT_STREQ(e->name, "Phasers");
    EXPECT_EQ(e->scope, CHILDRENONLY);
    // The first line reads as plow 10, a low output of 0, phigh 100 and ohigh 50, so the slope is
    // (50 - 0) / (100 - 10).
    const ResourceFunction& out = e->params[kResFunctionOutput];
    EXPECT_EQ(out.logFlag, 0);
    EXPECT_EQ(out.plow, 10.0f);
    EXPECT_EQ(out.phigh, 100.0f);
    EXPECT_EQ(out.ohigh, 50.0f);
    EXPECT_EQ(out.ooff, 2.0f);
    EXPECT_DOUBLE_EQ(out.slope, 50.0 / 90.0);
    const ResourceFunction& rate = e->params[kResFunctionChargeRate];
    EXPECT_EQ(rate.plow, 1.0f) << "without a flag the first value is plow";
    // The ninth number is optional, and without it ooff is zero.
    EXPECT_EQ(rate.ooff, 0.0f);
    EXPECT_EQ(rate.lgndry, 1.0f);
    EXPECT_EQ(rate.mdhigh, 1.0f);
    EXPECT_EQ(e->params[kResFunctionMaxCharge].logFlag, 1);
    // With the flag y the logarithm of plow is stored, here ln 5. This is why plow has to be above
    // zero when the flag is set.
    EXPECT_DOUBLE_EQ(e->params[kResFunctionMaxCharge].logPlow, std::log(5.0));
    ASSERT_NE(e->next, nullptr);
    EXPECT_EQ(e->next->scope, LEAVESONLY) << "scope words in any case";
    ASSERT_NE(e->next->next, nullptr);
    // The extra field after NODEONLY in the block does not disturb the scope. The list keeps the
    // order of the file.
    EXPECT_EQ(e->next->next->scope, NODEONLY);
    EXPECT_EQ(e->next->next->next, nullptr);
    EXPECT_EQ(ResourceTuning().MaxTractorRange, 5.0) << "reading goes on after the block";
}

TEST_F(ResourceDefaults, RefusedParameterLinesStopTheReading)
{
    struct Case {
        const char* what;
        std::string text;
        const char* error;
    };
    // The unknown scope word does not stop the reader at the heading, since the errors expected
    // below come from the parameter lines after it.
    const std::string head = "BeginResourceParameters:\nShields: bogus\n";
    const std::string good = "ChargeRateParams: 1:0:2:3:1:1:1:1\nMaxChargeParams: 1:0:2:3:1:1:1:1\n";
    // Each text has one fault. A plow of 0 has no logarithm, a negative one is refused even
    // without the flag, and seven numbers are one short of the eight required. The second block is
    // refused although it is empty, because a list already exists.
    const Case cases[] = {
        {"log with powerLow 0", head + "OutputParams: y: 0: 0: 100: 50: 1: 1: 1: 1\n" + good,
         "powerLow must exceed 0 when log used!"},
        {"negative powerLow", head + "OutputParams: -1: 0: 100: 50: 1: 1: 1: 1\n" + good,
         "ERROR: Cannot have powerLow parameter < 0!\n"},
        {"seven numbers", head + "OutputParams: n: 1: 0: 100: 50: 1: 1: 1\n" + good,
         "ERROR: malformed line in readDefaultOutputFunctionParametersAux2!\n"},
        {"lines out of order", head + good + "OutputParams: 1:0:2:3:1:1:1:1\n",
         "Error with expected OutputParams line for resource Shields"},
        {"second block",
         std::string(kBlock) + "BeginResourceParameters:\nEndResourceParameters:\n",
         "ERROR: can only call ReadDefaultResourceParameters once!\n"},
    };
    for (const Case& c : cases) {
        // The list of entries may be read only once, so it has to be freed between cases.
        TearDown();
        SetUp();
        read(c.text + "MaxTractorRange: 5\n");
        EXPECT_NE(testdebug::text.find(c.error), std::string::npos) << c.what << "\n" << testdebug::text;
        EXPECT_NE(testdebug::text.find("Error reading default resource parameters in file"), std::string::npos)
            << c.what;
        EXPECT_EQ(ResourceTuning().MaxTractorRange, 0.0) << c.what;
    }
}

TEST_F(ResourceDefaults, LongNamesAreCut)
{
    const std::string name(80, 'N');
    read("BeginResourceParameters:\n" + name +
         ":\nOutputParams: 1:0:2:3:1:1:1:1\nChargeRateParams: 1:0:2:3:1:1:1:1\nMaxChargeParams: 1:0:2:3:1:1:1:1\n"
         "EndResourceParameters:\n");
    ASSERT_NE(GetDefaultResourceParametersList(), nullptr);
    // Of the 80 characters the first 63 are kept. The entry is still accepted, and it needs no
    // scope word.
    EXPECT_EQ(std::string(GetDefaultResourceParametersList()->name), name.substr(0, 63));
}

// A tree of systems with every function unset (plow -1), as the ship loader leaves them.
struct Tree {
    Ship ship{};
    Resource* top[3] = {};
    // Builds one system and hangs it under its parent. A system without a parent has to be put in
    // top by the caller, because the destructor frees only what it finds there.
    Resource* add(Resource* parent, const char* name, uint64_t flags = 0)
    {
        Resource* r = resourceNew(name, 0, 0.0f, 1.0f, nullptr, nullptr);
        r->flags |= flags;
        for (ResourceFunction& f : r->functions) {
            // A negative plow marks a function as unset, which is what lets a default or inherited
            // record replace it. Zero already counts as set.
            f.plow = -1.0f;
        }
        if (parent != nullptr) {
            resourceAddSubresource(parent, r);
        }
        return r;
    }
    ~Tree()
    {
        // Unused places in top are null and are passed on as they are.
        for (Resource* r : top) {
            resourceFree(r);
        }
        // Only the array of pointers is freed here, so it has to come from calloc or malloc, or be
        // null.
        std::free(ship.resources);
    }
};

TEST_F(ResourceDefaults, ScopesDecideWhichSystemsAnEntryReaches)
{
    read(std::string(kBlock) + "TractorDistance: 42\n");
    Tree t;
    // Each top system carries the name of one entry in the block. Phasers (CHILDRENONLY) reaches
    // Bank, but neither itself nor the grandchild Emitter. Engines (LEAVESONLY) reaches Coil and
    // Plate at the second level, but not Group or Housing, which have children. Warp (NODEONLY)
    // reaches only itself.
    Resource* phasers = t.top[0] = t.add(nullptr, "Phasers");
    Resource* bank = t.add(phasers, "Bank");
    Resource* emitter = t.add(bank, "Emitter");
    Resource* engines = t.top[1] = t.add(nullptr, "Engines");
    Resource* group = t.add(engines, "Group");
    Resource* coil = t.add(group, "Coil");
    Resource* marked = t.add(engines, "Casing");
    // The only child of Casing is a marker, and markers do not count as children here, so Casing
    // is still a leaf and gets the Engines entry.
    t.add(marked, "D12", kResMarker);
    Resource* withChild = t.add(engines, "Housing");
    Resource* ordinary = t.add(withChild, "Plate");
    Resource* warp = t.top[2] = t.add(nullptr, "Warp");
    Resource* kept = t.add(warp, "Kept");
    // Only the output function is set. The other functions of the same system stay unset, which
    // shows that each function is resolved on its own.
    kept->functions[kResFunctionOutput].plow = 0.0f;
    kept->functions[kResFunctionOutput].ohigh = 77.0f;
    Resource* d = t.add(warp, "D10", kResMarker);
    t.ship.resources = static_cast<Resource**>(std::calloc(3, sizeof(Resource*)));
    for (int i = 0; i < 3; ++i) {
        t.ship.resources[i] = t.top[i];
    }
    t.ship.resourceCount = 3;

    struct Expect {
        const Resource* system;
        const char* entry;  // null: none
    };
    const Expect found[] = {
        {phasers, nullptr}, {bank, "Phasers"},  {emitter, nullptr},     {engines, nullptr}, {group, nullptr},
        {coil, "Engines"},  {marked, "Engines"}, {withChild, nullptr}, {ordinary, "Engines"}, {warp, "Warp"},
        {d, nullptr},
    };
    // The lookup is checked before anything is applied, so the answers come from names, scopes and
    // the shape of the tree alone. EXPECT_STREQ treats two null pointers as equal, which covers
    // the systems without an entry.
    for (const Expect& e : found) {
        const RDefaultResourceParameters* entry = FindDefaultResourceParameters(e.system);
        EXPECT_STREQ(entry != nullptr ? entry->name : nullptr, e.entry) << e.system->name;
    }

    // Besides the systems, this copies the tractor distance from the tuning to the ship. Parents
    // have to be resolved before their children, since a system without an entry takes its
    // parent's finished record.
    ApplyDefaultResourceParametersToShip(&t.ship);
    EXPECT_EQ(t.ship.tractorDistance, 42.0f);
    EXPECT_EQ(phasers->functions[kResFunctionOutput].ohigh, 0.0f) << "neutral: the top has no entry";
    EXPECT_EQ(phasers->functions[kResFunctionOutput].dhigh, 1.0f);
    EXPECT_EQ(bank->functions[kResFunctionOutput].ohigh, 50.0f);
    EXPECT_EQ(emitter->functions[kResFunctionOutput].ohigh, 50.0f) << "inherits its parent's resolved record";
    EXPECT_EQ(coil->functions[kResFunctionOutput].ohigh, 60.0f);
    EXPECT_EQ(kept->functions[kResFunctionOutput].ohigh, 77.0f) << "a set record is kept";
    EXPECT_EQ(kept->functions[kResFunctionChargeRate].ohigh, 70.0f) << "an unset one inherits";
    // D10 stands under Warp, whose output ohigh is 70, so a value of 0 shows that a marker does
    // not inherit.
    EXPECT_EQ(d->functions[kResFunctionOutput].ohigh, 0.0f) << "excluded systems take the neutral record";
    EXPECT_EQ(d->functions[kResFunctionOutput].crew, 1.0f);
    for (const Expect& e : found) {
        for (const ResourceFunction& f : e.system->functions) {
            // No function may be left with the negative mark, whether its record came from an
            // entry, from the parent or from the neutral values.
            EXPECT_GE(f.plow, 0.0f) << e.system->name;
        }
    }
}

TEST_F(ResourceDefaults, AShipLoadedBeforeTheFileKeepsItsUnsetRecords)
{
    Tree t;
    t.top[0] = t.add(nullptr, "Warp");
    t.ship.resources = static_cast<Resource**>(std::calloc(1, sizeof(Resource*)));
    t.ship.resources[0] = t.top[0];
    t.ship.resourceCount = 1;
    // The tree has an unset Warp and the ship a distance of its own, but no file was read. With no
    // list the call reports the error and returns before touching either, so the distance stays 3
    // and is not overwritten by the empty tuning's zero.
    t.ship.tractorDistance = 3.0f;
    ApplyDefaultResourceParametersToShip(&t.ship);
    EXPECT_NE(testdebug::text.find("ERROR: no RDefaultResourceParameters exist yet!\n"), std::string::npos);
    EXPECT_EQ(t.top[0]->functions[0].plow, -1.0f);
    EXPECT_EQ(t.ship.tractorDistance, 3.0f);
}

}  // namespace

}  // namespace resparams_test
