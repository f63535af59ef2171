/*
 * Checks how ship definition text turns into ships, first line by line and then as whole files.
 * The line tests feed strings to a bare ship and inspect the fields, system tree, weapon banks and
 * radar sections left behind, which needs no game data on disk. The load tests write a small patch
 * folder, open it through the database and load complete ships from it with scenes and models.
 * Both kinds leave state outside the test body, such as ships, callbacks and the open database, so
 * the fixtures' teardown must undo it before the next test runs.
 */
#include "game/ship/resource/marines.h"
#include "game/ship/ship_def.h"

#include "engine/engine.h"
#include "engine/lwo.h"
#include "game/scene/lw.h"
#include "game/base/config.h"
#include "game/base/datafile.h"
#include "game/script/interpret.h"
#include "game/base/tracked.h"
#include "game/ship/resource.h"
#include "game/ship/resource/people.h"
#include "game/ship/ship.h"
#include "game/ship/ship_module.h"
#include "game/ship/phaser.h"
#include "game/ship/damage.h"
#include "game/ship/radar.h"
#include "game/ship/weapon.h"
#include "tests/support/scratch.h"
#include "tools/lwowrite/lwob_writer.h"
#include "tools/pack.h"
#include "zwk/db.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Leaves out shipDefinitionEnd, so the caller sees the ship as the lines alone left it. Tests that
// depend on the closing pass call it themselves. The caller need not free the ship: the fixture's
// TearDown does.
Ship* readLines(const std::vector<std::string>& lines)
{
    Ship* ship = shipNew();
    shipDefinitionBegin();
    for (const std::string& line : lines) {
        shipReadDefinitionLine(ship, line.c_str());
    }
    return ship;
}

// Parents stand before their children because a child is attached while its own line is read.
// Several entries carry odd values that the tests rely on: 499.9, "yes", "1", an unknown function
// name and the space in "Phaser2 (". Changing one here changes expectations in several tests. The
// top level holds five systems: Hull, Phasers, Impulse, Warp and Security.
const char* const kTree[] = {
    "Resource: Hull:default:default:default:default:1000:0:on",
    "Resource: Phasers:default:default:default:default:250:0:ON",
    "Resource: Phaser1(Phasers):default:default:DEFAULT:default:499.9:0:off",
    "Resource: Phaser2 (Phasers):default:default:nosuchfn:default:1200:0:yes",
    "Resource: D12(Phasers):default:default:default:default:1000:0:1",
    "Resource: Impulse:default:default:default:default:1000:0:on",
    "Resource: Engine(Impulse):default:default:default:default:1000:0:on",
    "Resource: Coil(Engine):default:default:default:default:1000:0:on",
    "Resource: Thruster(Impulse):default:default:default:default:1000:0:on",
    "Resource: Warp:default:default:default:default:1000:0:on",
    "Resource: Security:default:default:default:default:1000:0:on",
};

// Works on ships made from text alone, with no database or catalog set up. A test may make as many
// ships as it likes and drop the pointers, since TearDown frees the lot.
struct ShipDefinitionTest : ::testing::Test {
    void TearDown() override
    {
        shipFreeAll();
        shipReleaseFreed();
    }
    // The extra lines go after the tree, so they can name its systems; a key that refers to a
    // system has to come later than that system's Resource line.
    Ship* withTree(std::vector<std::string> more)
    {
        std::vector<std::string> lines(std::begin(kTree), std::end(kTree));
        lines.insert(lines.end(), more.begin(), more.end());
        return readLines(lines);
    }
};

// One row of the key table: the lines go to a new ship in the order given, then check runs on it.
// The text in what identifies the row when an expectation fails.
struct KeyCase {
    const char* what;
    std::vector<std::string> lines;
    std::function<void(Ship*)> check;
};

// Many rows pin down what a bad or short line leaves untouched, so the expected numbers are often
// defaults and not values from the text. Repeated keys differ as well: two ArmorRating lines of 2
// multiply a starting factor of 1 up to 4, while other keys simply overwrite.
TEST_F(ShipDefinitionTest, KeysOfTheDefinitionLines)
{
    const std::vector<KeyCase> cases = {
        {"name with and without spaces", {"Name:Kestrel"}, [](Ship* s) { EXPECT_STREQ(s->name, "Kestrel"); }},
        {"name after several spaces", {"Name:    Kestrel"}, [](Ship* s) { EXPECT_STREQ(s->displayName, "Kestrel"); }},
        {"key with a space before the colon is unknown", {"Name :Other"}, [](Ship* s) { EXPECT_STREQ(s->name, ""); }},
        {"comment only in the first column",
         {"# Name: A", "Class: B # not a comment"},
         [](Ship* s) {
             // The first line starts with # and is skipped, so the name stays empty. In the second
             // the # comes later and belongs to the value, which keeps its whole tail.
             EXPECT_STREQ(s->name, "");
             EXPECT_STREQ(s->className, "B # not a comment");
         }},
        {"keys without regard to case",
         {"hitpoints: 80", "MAXVELOCITY: 33.5"},
         [](Ship* s) {
             EXPECT_FLOAT_EQ(s->hitPoints, 80.0f);
             EXPECT_FLOAT_EQ(s->maxVelocity, 33.5f);
         }},
        {"mass 0 or negative keeps the default",
         {"Mass: 0", "Diameter: -4", "Mass: junk"},
         [](Ship* s) {
             // 1000 is the starting value of both fields. Text that is no number is treated like 0
             // here, so "junk" cannot wipe out the mass either.
             EXPECT_FLOAT_EQ(s->mass, 1000.0f);
             EXPECT_FLOAT_EQ(s->diameter, 1000.0f);
         }},
        {"angular velocity needs three numbers",
         {"MaxAngularVelocity: 1 2"},
         [](Ship* s) { EXPECT_FLOAT_EQ(s->maxAngularVelocity[0], 3.0f); }},
        {"angular acceleration takes what is there",
         {"MaxAngularAcceleration: 1 2"},
         [](Ship* s) {
             // Unlike the velocity key, which refuses an incomplete triple, this one stores the
             // numbers it finds: the second becomes 2 and the third keeps its default of 0.012.
             EXPECT_FLOAT_EQ(s->maxAngularAcceleration[1], 2.0f);
             EXPECT_FLOAT_EQ(s->maxAngularAcceleration[2], 0.012f);
         }},
        {"gravity of a body, read as floats",
         {"GravitationalConstant: 0.1", "GravitationalRange: 12.5"},
         [](Ship* s) {
             // The field is a double but the text passes through a float, so the result is 0.1f
             // widened and differs from the double 0.1. The exact comparison would fail if the
             // reader parsed doubles. 12.5 has an exact float form and needs no cast.
             EXPECT_EQ(s->gravitationalConstant, static_cast<double>(0.1f));
             EXPECT_EQ(s->gravitationalRange, 12.5);
         }},
        {"armour multiplies",
         {"ArmorRating: 2", "ArmorRating: 2"},
         [](Ship* s) { EXPECT_FLOAT_EQ(s->armourFactor, 4.0f); }},
        {"gunnery angle both ways",
         {"MaxGunneryAngle: 1.2"},
         [](Ship* s) {
             // One number sets a symmetric range: 1.2 gives the limits -1.2 and 1.2.
             EXPECT_FLOAT_EQ(s->maxGunneryAngle, 1.2f);
             EXPECT_FLOAT_EQ(s->minGunneryAngle, -1.2f);
         }},
        {"a fourth generator is ignored",
         {"Generator: A:10", "Generator: B: 20", "Generator: C:30", "Generator: D:40", "Generator: E"},
         [](Ship* s) {
             // Slots fill in line order and there are three of them, so A, B and C take them and D
             // finds none free. The assertion guards the pointers read below it.
             ASSERT_NE(s->generators[2], nullptr);
             EXPECT_STREQ(s->generators[1]->name, "B");
             EXPECT_FLOAT_EQ(s->generators[1]->output, 20.0f);
             EXPECT_STREQ(s->generators[2]->name, "C");
         }},
        {"ship attributes",
         {"ShipAttributes: Unboardable Cloaked"},
         [](Ship* s) { EXPECT_NE(s->flags2 & kShip2Unboardable, 0u); }},
        {"anim speed cap defaults",
         {"AnimSpeed: 2"},
         [](Ship* s) {
             // The second field is the cap. Left out, it becomes 1e10, which in practice means no
             // limit.
             EXPECT_FLOAT_EQ(s->animRateFactor, 2.0f);
             EXPECT_FLOAT_EQ(s->animRateCap, 1e10f);
         }},
        {"crew group",
         {"Crew: 400: 350: 300: 0.5: 0.75"},
         [](Ship* s) {
             // Of the five fields the second is the maximum, 350, the third the quantity in slot
             // 0, 300, and the last the factor in slot 1, 0.75.
             EXPECT_EQ(s->maxCrew, 350);
             ASSERT_NE(s->crew, nullptr);
             EXPECT_EQ(PeopleGetQuantity(s->crew, 0), 300);
             EXPECT_FLOAT_EQ(peopleGetFactor(s->crew, 1), 0.75f);
         }},
        {"marines before their security system", {"Marines: 20:10:1:1"}, [](Ship* s) { EXPECT_EQ(shipGetMarines(s), nullptr); }},
        {"short lines read absent fields as nothing",
         {"Crew:", "Personality:", "AnimSpeed:", "Legendary:", "Race:"},
         [](Ship* s) {
             // A line with nothing after the colon must not crash or read past its end. Note that
             // the personality value is 0.9 here and not 0, while the crew count and race do come
             // out as zero.
             EXPECT_EQ(s->maxCrew, 0);
             EXPECT_FLOAT_EQ(s->personality[0], 0.9f);
             EXPECT_EQ(s->race, '\0');
         }},
        {"a texture folder too long for its field is ignored",
         {"Texture: tex", "Texture: " + std::string(40, 'x')},
         [](Ship* s) { EXPECT_TRUE(std::string(s->textureFolder).ends_with("/tex")) << s->textureFolder; }},
        {"legendary stations",
         {"Legendary: Helm", "Legendary: library", "Legendary: Cook"},
         [](Ship* s) { EXPECT_EQ(s->legendary, 0x104u); }},
        {"animation states",
         {"Animation: default: war.lws: idle", "Animation: idle: -spin.lws", "Range: far: 5000: ViewerOriented"},
         [](Ship* s) {
             // Scene names change their extension from .lws to .scs on the way in, but a leading
             // dash is kept as part of the name. The state without further fields gets 0xFF as its
             // play mode.
             ASSERT_EQ(s->animStateCount, 2);
             EXPECT_STREQ(s->animStateFiles[0], "war.scs");
             EXPECT_STREQ(s->animStateFiles[1], "-spin.scs");
             EXPECT_EQ(s->animPlayMode[1], 0xFF);
             ASSERT_EQ(s->modelLevelCount, 1);
             // The folder is stored with a slash added, ready to be put before a file name, and
             // ViewerOriented sets the lowest flag bit.
             EXPECT_STREQ(s->modelLevelNames[0], "far/");
             EXPECT_EQ(s->modelLevelFlags[0], 1u);
             // The first state names "idle" as its successor before the idle line has been read,
             // so names can become indices only once the lines are complete. After this call state
             // 0 points to index 1, and a state without a successor holds 255.
             shipDefinitionEnd(s);
             EXPECT_EQ(s->animNextState[0], 1);
             EXPECT_EQ(s->animNextState[1], 255);
         }},
        {"mip-map levels fill from the left",
         {"MipmapLevels: 10 20:30"},
         [](Ship*) {
             // The table is fetched without a ship, which is why this check ignores its argument.
             // Spaces and colons both separate the numbers, so 10, 20 and 30 land in entries 0 to
             // 2, and 1e37 fills the rest as a distance that is not reached.
             const float* table = shipDefinitionMipmapTable();
             ASSERT_NE(table, nullptr);
             EXPECT_FLOAT_EQ(table[2], 30.0f);
             EXPECT_FLOAT_EQ(table[3], 1e37f);
             EXPECT_FLOAT_EQ(table[8], 1e37f);
         }},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A new ship per row keeps one row's fields from leaking into the next. The ships stay
        // alive until TearDown.
        c.check(readLines(c.lines));
    }
}

TEST_F(ShipDefinitionTest, CamerasAndUnoShipsPreloadNoSounds)
{
    // These names alone mark a ship as silent: the load then sets the flag and leaves soundsLoaded
    // at 0, so there is nothing to release later.
    for (const char* name : {"External Camera", "UNO Buoy"}) {
        Ship* s = readLines({std::string("Name: ") + name});
        shipLoadSounds(s);
        EXPECT_NE(s->flags2 & kShip2Silent, 0u) << name;
        EXPECT_EQ(s->soundsLoaded, 0) << name;
    }
    Ship* s = readLines({"Name: Kestrel"});
    // This fixture opens no database, yet the load still counts as done. What is tested is the
    // bookkeeping that pairs shipLoadSounds with shipFreeSounds, not the presence of sound files.
    shipLoadSounds(s);
    EXPECT_EQ(s->flags2 & kShip2Silent, 0u);
    EXPECT_EQ(s->soundsLoaded, 1);
    shipFreeSounds(s);
    EXPECT_EQ(s->soundsLoaded, 0) << "released once";
}

TEST_F(ShipDefinitionTest, RadarSectionsAndDamageParameters)
{
    // The spacing around commas varies on purpose: "Impulse, Nowhere,Warp" must give three clean
    // names. The three sections cover a list without an on field, a list that is off, and a file
    // with no list.
    Ship* s = withTree({"RadarBase: war.rad", "RadarSection: engines.rad: Impulse, Nowhere,Warp",
                        "RadarSection: guns.rad: Phasers: off", "RadarSection: bare.rad",
                        "DamageParameters: Phasers: 0.25: 0.5: 0.1", "DamageParameters: Warp: 0.3",
                        "DamageParameters: Ghost: 0.1: 0.1: 0.1"});
    EXPECT_STREQ(shipRadarBaseName(s), "war.rad");
    ASSERT_EQ(shipRadarSectionCount(s), 3);
    int count = 0;
    const RadarEntry* entries = shipRadarSectionEntries(s, 0, &count);
    ASSERT_EQ(count, 3) << "a system that is not found keeps its entry";
    // Entries keep the order of the list. A name that matches no system leaves a null resource and
    // kind 0, so code walking the entries must test the pointer before using it.
    EXPECT_EQ(entries[0].resource, shipFindResource(s, "Impulse"));
    EXPECT_EQ(entries[0].kind, 2);
    EXPECT_EQ(entries[1].resource, nullptr);
    EXPECT_EQ(entries[1].kind, 0);
    EXPECT_EQ(entries[2].resource, shipFindResource(s, "Warp"));
    EXPECT_EQ(shipRadarSectionOn(s, 0), 1) << "no on field shows the section";
    EXPECT_EQ(shipRadarSectionOn(s, 1), 0);
    // count still holds 3 from the first section, so the 0 proves that the call writes it for an
    // empty list too.
    shipRadarSectionEntries(s, 2, &count);
    EXPECT_EQ(count, 0);

    // The three fractions arrive in the order to parent, to children, repair share: 0.25, 0.5 and
    // 0.1.
    const DamageParameters* own = shipFindResource(s, "Phasers")->damageParams;
    EXPECT_EQ(own->flags, 1);
    EXPECT_FLOAT_EQ(own->toParent, 0.25f);
    EXPECT_FLOAT_EQ(own->toChildren, 0.5f);
    EXPECT_FLOAT_EQ(own->repairShare, 0.1f);
    // The pointers are compared, not the contents: systems without a valid line of their own share
    // one block. Writing through such a pointer would change the other systems as well.
    EXPECT_EQ(shipFindResource(s, "Warp")->damageParams, shipFindResource(s, "Hull")->damageParams)
        << "a line short of its fractions is dropped";
}

TEST_F(ShipDefinitionTest, ResourceLinesBuildTheTree)
{
    Ship* s = withTree({"Resource: Orphan(Later):default:default:default:default:1000:0:on",
                        "Resource: Short:default:default", "Marines: 20: 12: 1: 1"});
    // Counts top-level systems only; subsystems are counted in their parent's numResources. Five
    // means that neither Orphan nor Short was added at the top as a fallback.
    ASSERT_EQ(s->resourceCount, 5);
    Resource* phasers = shipFindResource(s, "Phasers");
    ASSERT_NE(phasers, nullptr);
    EXPECT_NE(phasers->flags & kResStartsOn, 0u) << "ON in capitals";
    EXPECT_EQ(phasers->flags & kResOnline, 0u) << "switched on after the load";
    // The rate has a floor of 500: the tree gives 250 here and gets 500, and Phaser1's 499 is
    // raised too, while Phaser2's 1200 passes unchanged.
    EXPECT_FLOAT_EQ(phasers->repairRate, 500.0f);
    ASSERT_EQ(phasers->numResources, 3);
    // Subsystems keep the order of their lines, so the indices 0, 1 and 2 stand for Phaser1,
    // "Phaser2 " and D12.
    Resource* p1 = phasers->subresources[0];
    EXPECT_STREQ(p1->name, "Phaser1");
    EXPECT_EQ(p1->parent, phasers);
    EXPECT_FLOAT_EQ(p1->repairRate, 500.0f) << "499.9 reads as 499";
    // Phaser1 writes one of its function fields as DEFAULT in capitals and still ends up with the
    // default damage function.
    EXPECT_EQ(p1->damageCallback, resourceBleedDamage);
    EXPECT_STREQ(phasers->subresources[1]->name, "Phaser2 ") << "a space before the parenthesis stays";
    EXPECT_EQ(phasers->subresources[1]->flags & kResStartsOn, 0u) << "yes is not on";
    EXPECT_FLOAT_EQ(phasers->subresources[1]->repairRate, 1200.0f);
    // -1 marks a function whose parameters no line has set. The function parameter tests use the
    // same value to show that a system was left alone.
    EXPECT_FLOAT_EQ(p1->functions[0].plow, -1.0f);
    EXPECT_NE(phasers->subresources[2]->flags & kResMarker, 0u);
    EXPECT_EQ(phasers->flags & kResMarker, 0u);
    EXPECT_EQ(shipFindResource(s, "Orphan"), nullptr) << "a parent defined later";
    EXPECT_EQ(shipFindResource(s, "Short"), nullptr) << "a line missing its fields";
    // The Security system holds its marines behind an untyped pointer, so the cast is right for
    // this system only. The quantity comes from the second number of the Marines line, 12 and not
    // 20.
    const auto* marines = static_cast<const BoardingParty*>(shipFindResource(s, "Security")->data.p);
    ASSERT_NE(marines, nullptr) << "marines after the security line";
    EXPECT_EQ(PeopleGetQuantity(marines->group, 0), 12);
    EXPECT_EQ(s->crew2, nullptr) << "the second group is not the marines";
}

TEST_F(ShipDefinitionTest, MarkerNames)
{
    // A marker is a capital D followed by exactly two or three digits. The false cases each break
    // one part of that: one digit, four digits, a letter among the digits, a small d.
    const struct {
        const char* name;
        bool marker;
    } cases[] = {{"D07", true}, {"D112", true}, {"D1", false}, {"D1234", false}, {"DX2", false}, {"d12", false}};
    for (const auto& c : cases) {
        Ship* s = readLines({std::string("Resource: ") + c.name + ":default:default:default:default:1000:0:on"});
        // Stops the test before resources[0] is read if the line was refused.
        ASSERT_EQ(s->resourceCount, 1);
        EXPECT_EQ((s->resources[0]->flags & kResMarker) != 0, c.marker) << c.name;
    }
}

TEST_F(ShipDefinitionTest, FunctionParametersAndTheirScope)
{
    // A scope word and a y or n flag may stand before the numbers, and both are optional. Of the
    // numbers 1 to 9, the first goes to plow, the eighth to mdhigh and the ninth to ooff. The key
    // picks the function slot: output 0, charge rate 1, maximum charge 2. The line for Nowhere
    // matches no system and has no effect.
    Ship* s = withTree({"ResourceOutputFunctionParams: Impulse: LEAVESONLY: n: 1:2:3:4:5:6:7:8:9",
                        "ResourceChargeRateFunctionParams: Phasers: CHILDRENONLY: 10:20:30:40:1:1:1:1",
                        "ResourceMaxChargeFunctionParams: Warp: y",
                        "ResourceOutputFunctionParams: Nowhere: 1:2:3:4:5:6:7:8"});
    Resource* impulse = shipFindResource(s, "Impulse");
    EXPECT_FLOAT_EQ(impulse->functions[0].plow, -1.0f) << "its own function unchanged";
    // Coil sits two levels below Impulse and Thruster one, so LEAVESONLY has to walk the whole
    // subtree and pass over Engine, which has a child of its own.
    Resource* coil = shipFindResource(s, "Coil");
    Resource* thruster = shipFindResource(s, "Thruster");
    EXPECT_FLOAT_EQ(coil->functions[0].plow, 1.0f);
    EXPECT_FLOAT_EQ(coil->functions[0].ooff, 9.0f);
    EXPECT_FLOAT_EQ(thruster->functions[0].mdhigh, 8.0f);
    EXPECT_FLOAT_EQ(shipFindResource(s, "Engine")->functions[0].plow, -1.0f) << "not a leaf";
    // CHILDRENONLY changes Phaser1 and leaves Phasers at -1. The line has eight numbers, so phigh
    // takes the third, 30, and the missing ninth makes ooff 0.
    EXPECT_FLOAT_EQ(shipFindResource(s, "Phaser1")->functions[1].phigh, 30.0f);
    EXPECT_FLOAT_EQ(shipFindResource(s, "Phaser1")->functions[1].ooff, 0.0f);
    EXPECT_FLOAT_EQ(shipFindResource(s, "Phasers")->functions[1].plow, -1.0f);
    const ResourceFunction& warp = shipFindResource(s, "Warp")->functions[2];
    // A line with just the flag still counts as setting the function: plow turns from the unset
    // mark -1 into 0.
    EXPECT_EQ(warp.logFlag, 1);
    EXPECT_FLOAT_EQ(warp.plow, 0.0f) << "absent numbers read as 0";
}

TEST_F(ShipDefinitionTest, WeaponBanks)
{
    // The lines cover a full entry with an unknown behaviour at its end, two lines for the same
    // bank, a bank name with a space in it, a line cut off after the name, and a line whose sole
    // behaviour is unknown.
    Ship* s = readLines({
        "WeaponInfo: "
        "heavy2:Torpedoes:photon:50:1:2:3:4:5:6000:90:0:1:0.5:0:5:BRIDGE_GENERAL_ALERT_PELLORAN:Projectile:Seeking:"
        "Bogus",
        "WeaponInfo: Primary:Phasers:phaser:25:0:200:60:6:0.012:3000:30:0:1:0:0:0:none:Projectile",
        "WeaponInfo: Primary:Phasers:phaser:25:0:200:60:6:0.012:3000:30:0:1:0:0:0:none:Beam:NotBolt:Seeking",
        "WeaponInfo: Heavy 2:X:y:1",
        "WeaponInfo: Special:Short",
        "WeaponInfo: Secondary:S:k:1:1:1:1:1:1:1:1:1:1:1:1:1:1:Laser",
    });
    // The bank name selects a fixed slot: Primary 0, Secondary 1, heavy2 3 and Special 4. The name
    // also shows that the later "Heavy 2" line did not reach this slot, or it would read X.
    const WeaponBank& heavy2 = s->banks[3];
    EXPECT_STREQ(heavy2.name, "Torpedoes");
    EXPECT_EQ(heavy2.shotsLeft, 5);
    EXPECT_EQ(heavy2.shotsMax, 5);
    // The file gives the arc in degrees and the bank keeps radians: 90 becomes 1.5707964. Its
    // cosine is stored beside it and is not exactly 0 in floats, hence the tolerance.
    EXPECT_FLOAT_EQ(heavy2.arc, 1.5707964f);
    EXPECT_NEAR(heavy2.arcCos, 0.0f, 1e-6f);
    EXPECT_FLOAT_EQ(heavy2.range, 6000.0f);
    // The sound is written by name in the file and kept as a number in the bank.
    EXPECT_EQ(heavy2.fireSound, 12);
    // Projectile and Seeking give these two bits between them; Bogus adds none and does not spoil
    // the line.
    EXPECT_EQ(heavy2.flags, 0x100u | 0x20u);
    EXPECT_EQ(heavy2.fire, weaponFireProjectile);
    const WeaponBank& primary = s->banks[0];
    // A shot count of 0 in the file means no limit and is stored as the largest 32-bit integer, so
    // code that adds to it would overflow.
    EXPECT_EQ(primary.shotsLeft, 2147483647);
    EXPECT_EQ(primary.flags, 0x100u | 0x80u | 0x10u | 0x20u) << "a second line adds its bits";
    // The flags of both lines add up but the fire function does not: Beam on the second line
    // replaces the one set by Projectile on the first.
    EXPECT_EQ(primary.fire, weaponFireBeam);
    EXPECT_STREQ(s->banks[4].name, "Short") << "absent tokens read as nothing";
    EXPECT_FLOAT_EQ(s->banks[4].strength, 0.0f);
    EXPECT_EQ(s->banks[4].flags, 0u) << "no behaviour";
    // An unknown behaviour leaves the flags empty, yet the rest of the line is taken, as the name
    // below shows.
    EXPECT_EQ(s->banks[1].flags, 0u) << "unknown behaviour";
    EXPECT_STREQ(s->banks[1].name, "S");
}

TEST_F(ShipDefinitionTest, PerResourceKeys)
{
    std::vector<std::string> deaths = {"DeathCondition: (Warp,Nothing,*Old"};
    // Most keys here name one system of the tree. Lines with an unknown name or a missing number
    // are mixed in to show that they change nothing.
    Ship* s = withTree({
        "Hide: Security",
        "DisableWithShip: Warp",
        "ImmuneNormal: Phaser1",
        "ImmunePhaser: Impulse",
        "ImmunePhoton: Nothing",
        "RedAlert: Phasers",
        "ReceivesHullDamage: Engine",
        "ReceivesHullDamage: Coil",
        "ResourceHitPoints: Warp: 50",
        "ResourceHitPoints: Impulse",
        "ActivateTime: Impulse:1500",
        "ActivateTime: Impulse",
        "DeathCondition: (Warp,Nothing)",
        "MurderSuicide: Warp:Impulse:0.5:Nothing:1:Hull:0.25:Security",
    });
    EXPECT_NE(shipFindResource(s, "Security")->flags & kResHiddenSystem, 0u);
    EXPECT_NE(shipFindResource(s, "Warp")->flags & kResDisableWithShip, 0u);
    EXPECT_NE(shipFindResource(s, "Phaser1")->flags & kResImmuneDirect, 0u);
    EXPECT_NE(shipFindResource(s, "Impulse")->flags & kResImmuneBeams, 0u);
    // A red alert mark on Phasers spreads to its subsystems. The lookup needs the trailing space
    // in "Phaser2 " because that is the stored name.
    EXPECT_NE(shipFindResource(s, "Phasers")->flags & kResRedAlert, 0u);
    EXPECT_NE(shipFindResource(s, "Phaser2 ")->flags & kResRedAlert, 0u);
    EXPECT_EQ(shipFindResource(s, "D12")->flags & kResRedAlert, 0u) << "markers keep out of alerts";
    // The list follows the order of the ReceivesHullDamage lines, Engine and then Coil, and the
    // systems in it carry the matching flag.
    ASSERT_EQ(s->peripheralCount, 2);
    EXPECT_EQ(s->peripherals[1], shipFindResource(s, "Coil"));
    EXPECT_NE(s->peripherals[0]->flags & kResReceivesHullDamage, 0u);
    // Hit points are kept as damage per point, the reciprocal: 50 gives 1 / 50 = 0.02. The
    // untouched value is 1.
    EXPECT_FLOAT_EQ(shipFindResource(s, "Warp")->damageModifier, 0.02f);
    EXPECT_FLOAT_EQ(shipFindResource(s, "Impulse")->damageModifier, 1.0f) << "no number: dropped";
    // The second ActivateTime line has no number and must not reset the 1500 from the first.
    EXPECT_EQ(shipFindResource(s, "Impulse")->activateTime, 1500);
    // The list in parentheses marks Warp and skips the unknown name after it.
    EXPECT_NE(shipFindResource(s, "Warp")->flags & kResCritical, 0u);
    EXPECT_EQ(shipFindResource(s, "Hull")->flags & kResCritical, 0u);
    shipDefinitionEnd(s);
    EXPECT_NE(shipFindResource(s, "Hull")->flags & kResCritical, 0u) << "the hull is critical after the lines";
    // The line holds pairs of target and fraction after the system that dies. New links go to the
    // front, so Hull at 0.25 comes before Impulse at 0.5; the pair for Nothing is skipped because
    // no such system exists.
    const ResourceLink* link = shipFindResource(s, "Warp")->destroyLinks;
    ASSERT_NE(link, nullptr);
    EXPECT_STREQ(link->resource->name, "Hull") << "the last target first";
    EXPECT_FLOAT_EQ(link->fraction, 0.25f);
    ASSERT_NE(link->next, nullptr);
    EXPECT_STREQ(link->next->resource->name, "Impulse");
    EXPECT_EQ(link->next->next, nullptr) << "a target without its fraction is dropped";

    // Builds sixteen times Hull and then Warp, which puts Warp just past the sixteen names the
    // reader takes. Repeated names use up places too, or Warp would still fit.
    std::string many = "DeathCondition: (";
    for (int i = 0; i < 17; ++i) {
        many += i < 16 ? "Hull," : "Warp";
    }
    Ship* t = withTree({many + ")"});
    EXPECT_EQ(shipFindResource(t, "Warp")->flags & kResCritical, 0u) << "the 17th name is ignored";
}

// Gives each test a fresh data folder with one box-shaped model and one scene under ships/war, and
// connects the engine's file access to it. Ships are not freed one by one here; closing the
// catalog in TearDown is the last step that concerns them.
struct ShipLoadTest : ::testing::Test {
    fs::path dir;
    void SetUp() override
    {
        dir = testtmp::freshDir("shipload");
        fs::create_directories(dir / "patch" / "ships" / "war");
        std::vector<uint8_t> file;
        // The database needs an archive to open, so this one holds a single dummy file. What the
        // tests load comes from the patch folder beside it.
        ASSERT_TRUE(pack::build_archive({{"readme.txt", {'x'}, pack::Kind::Stored}}, file, nullptr));
        ASSERT_TRUE(pack::write_file((dir / "data.dat").string(), file));
        lwob::Model m;
        const uint16_t hull = m.addSurface("hull");
        m.describe("hull").colour(90, 90, 90);
        m.addBox(hull, 0, 0, 0, 10, 4, 20);
        // The model lies in an obj subfolder, while the scene below names it as
        // ships\war\hull.lwo. Loading therefore also depends on the path lookup finding it there.
        testtmp::writeFile(dir / "patch" / "ships" / "war" / "obj" / "hull.lwo", lwob::bytes(m));
        testtmp::writeFile(dir / "patch" / "ships" / "war" / "war_def.lws",
                           "LWSC\n1\n\nFirstFrame 0\nLastFrame 10\nFrameStep 1\nFramesPerSecond 30\n\n"
                           "LoadObject ships\\war\\hull.lwo\nObjectMotion (unnamed)\n  9\n  1\n"
                           "  0 0 0 0 0 0 1 1 1\n  0 0 0 0 0\nEndBehavior 1\n");
        ASSERT_NE(db_open_database((dir / "data.dat").c_str(), nullptr, (dir / "patch").string().c_str(), 0), nullptr);
        // The engine and the script reader open files through the game's own functions, which read
        // from the database opened above. Without these hooks the ship files in the patch folder
        // would not be found.
        engineSetFileCallbacks(mainFileOpen, mainFileClose, mainFileRead, mainFileSeek, mainFileWrite, mainFileTell);
        interpretSetPathHook(mainResolvePath);
    }
    void TearDown() override
    {
        // Takes down in the reverse order of use: the catalog goes while the file system still
        // works, then the hooks, then files still open, and the database last.
        shipCatalogShutdown();
        interpretSetPathHook(nullptr);
        engineResetCallbacks();
        trackedCloseAll();
        db_shutdown();
        mainResolvePathReset();
    }
    // Overwrites a file in ships/war. The tests write their .shp files before shipCatalogInit,
    // whereas reload.txt can come later because it is opened by path.
    void write(const char* name, const std::string& text)
    {
        testtmp::writeFile(dir / "patch" / "ships" / "war" / name, text);
    }
};

TEST_F(ShipLoadTest, LoadsAShipWithItsModel)
{
    // The fighter line names the ship's own file, and the last line has no key; neither may stop
    // the load.
    write("war.shp", "Name: Warhawk\nResource: Hull:default:default:default:default:1000:0:on\n"
                     "Resource: Impulse:default:default:default:default:1000:0:off\n"
                     "Animation: default: war_def.lws\nFighters: 2 war\nbroken line\n");
    // Two fighter entries in one line, split by a colon: the ship's own file and a count of -3.
    write("loop.shp", "Name: Loop\nFighters: 1 loop : -3 war\nAnimation: default: war_def.lws\n");
    // Scenes are shared by folder: the broken ship has a folder of its own.
    testtmp::writeFile(dir / "patch" / "ships" / "junk" / "bad.shp", "Name: Bad\nAnimation: default: junk_def.lws\n");
    write("none.shp", "Name: None\n");
    shipCatalogInit();
    shipModuleInit();
    // The file is war.shp, so the lookup must ignore case. The three numbers are the starting
    // position, checked below through z.
    Ship* ship = loadShipSystems("WAR", 5.0f, 6.0f, 7.0f);
    ASSERT_NE(ship, nullptr);
    EXPECT_STREQ(ship->name, "Warhawk");
    // The file has no Class line, so the class name falls back to the ship's name.
    EXPECT_STREQ(ship->className, "Warhawk");
    ASSERT_NE(ship->model, nullptr);
    EXPECT_FLOAT_EQ(ship->model->position.z, 7.0f);
    EXPECT_GT(ship->radius, 5.0f);
    EXPECT_NE(ship->hull, nullptr);
    EXPECT_EQ(ship->impulse->data.i, 4);
    EXPECT_EQ(ship->fighterCount, 0) << "a ship may not carry itself";
    // Indices start at 0 in line order, with Hull first.
    EXPECT_EQ(shipFindResource(ship, "Impulse")->index, 1);
    // A load must close the files it opened, including the scene and the model.
    EXPECT_EQ(trackedOpenCount(), 0);

    Ship* loop = loadShipSystems("loop", 0, 0, 0);
    ASSERT_NE(loop, nullptr);
    EXPECT_EQ(loop->fighterCount, 0) << "its own file and a negative count are refused";
    EXPECT_EQ(loadShipSystems("bad", 0, 0, 0), nullptr) << "a missing scene fails that ship only";
    EXPECT_EQ(loadShipSystems("none", 0, 0, 0), nullptr) << "no model";
    // No file of this name is written by the test: the loader supplies this ship itself, and
    // unlike "none" it needs no animation line.
    Ship* camera = loadShipSystems("nullobj", 0, 0, 0);
    ASSERT_NE(camera, nullptr);
    EXPECT_STREQ(camera->name, "External Camera");

    // A reload changes the existing ship in place, so pointers to it stay good. The keys are in
    // small letters, and 0 is the result for success.
    write("reload.txt", "name: Renamed\nscale: 2\nmaxacceleration: 1 2\nmaxvelocity: 9\n");
    EXPECT_EQ(reloadShipSystems(ship, "ships/war/reload.txt"), 0);
    EXPECT_STREQ(ship->name, "Renamed");
    EXPECT_FLOAT_EQ(ship->maxVelocity, 9.0f);
    EXPECT_FLOAT_EQ(ship->maxAcceleration[1], 60.0f) << "two numbers are refused";
}

// The animation scene an old file names for a top-level system.
TEST_F(ShipLoadTest, OldFilesGiveTopLevelSystemsTheirScenes)
{
    // A scene with no model in it, just one null object with keys at frames 0 and 3 that moves
    // along z from -40 to -25.
    testtmp::writeFile(dir / "patch" / "ships" / "war" / "war_cam.lws",
                       "LWSC\n1\n\nFirstFrame 0\nLastFrame 3\nFrameStep 1\nFramesPerSecond 30\n\n"
                       "AddNullObject camera\nObjectMotion (unnamed)\n  9\n  2\n"
                       "  0 0 -40 0 0 0 1 1 1\n  0 1 0 0 0\n  0 0 -25 0 0 0 1 1 1\n  3 1 0 0 0\nEndBehavior 1\n");
    // The scene is an optional field after the on field. It is named .scs although the file on
    // disk is .lws, so the name has to be mapped when it is opened. The three named scenes cover a
    // top-level system, a subsystem and a missing file.
    write("war.shp", "Name: Warhawk\nResource: Hull:default:default:default:default:1000:0:on\n"
                     "Resource: Cloak:default:default:default:default:1000:0:off\n"
                     "Resource: Shields:default:default:default:default:1000:0:on:war_cam.scs\n"
                     "Resource: ShieldFore(Shields):default:default:default:default:1000:0:on:war_cam.scs\n"
                     "Resource: Sensors:default:default:default:default:1000:0:on:war_nosuch.scs\n"
                     "Animation: default: war_def.lws\n");
    shipCatalogInit();
    shipModuleInit();
    Ship* ship = loadShipSystems("war", 0.0f, 0.0f, 0.0f);
    ASSERT_NE(ship, nullptr);
    ASSERT_NE(ship->shields, nullptr);
    ASSERT_NE(ship->shieldFacings[0], nullptr);

    const SceneAnimation* scene = ship->shields->cameraAnimation;
    ASSERT_NE(scene, nullptr) << "a top-level system's scene";
    EXPECT_EQ(scene->objectCount, 1);
    // The motion is already running after the load, with no separate start call.
    EXPECT_EQ(scene->motions[scene->current].flags & kMotionStopped, 0u);
    EXPECT_EQ(ship->shieldFacings[0]->cameraAnimation, nullptr) << "a subsystem has none";
    EXPECT_EQ(shipFindResource(ship, "Sensors")->cameraAnimation, nullptr) << "a missing scene";
    // The ship's systems free their scenes with the ship (the leak check sees to it).
    shipFreeAll();
    shipReleaseFreed();
}

TEST_F(ShipLoadTest, ModelSurfacesPlaceMountsFighterPointsAndTheTractor)
{
    lwob::Model m;
    const uint16_t hull = m.addSurface("hull");
    m.describe("hull").colour(90, 90, 90);
    m.addBox(hull, 0, 0, 0, 10, 4, 20);
    // One triangle per meaningful surface; its first vertex is the point the surface gives.
    const auto mark = [&m](const std::string& name, float x, float y, float z) {
        // Each mark gets a surface of its own, since the loader works from surface names. The
        // point that counts has to be added first; the other two are there to make a valid
        // triangle.
        const uint16_t surface = m.addSurface(name);
        m.describe(name).colour(200, 0, 0);
        const uint16_t a = m.addPoint(x, y, z);
        const uint16_t b = m.addPoint(x + 1, y, z);
        const uint16_t c = m.addPoint(x, y + 1, z);
        m.addPolygon(surface, {a, b, c});
    };
    // The prefix gives the bank and the role, the rest names the mount, and Start and Dir pair up
    // by that name. Here (1,2,8) minus (1,2,3) is (0,0,5), which becomes a unit axis along z; the
    // aft pair gives (0,0,-4), the opposite way.
    mark("PrimaryStart fore", 1, 2, 3);
    mark("PrimaryDir fore", 1, 2, 8);
    mark("PrimaryStart aft", 0, 0, -5);
    mark("PrimaryDir aft", 0, 0, -9);
    // This mount has no direction point, and the ship file has no Secondary line. It must still be
    // counted in bank 1.
    mark("SecondaryStart tube", 2, 0, 0);
    // Numbers in these names start at 1, so this fills entry 1 and leaves entry 0 empty. The large
    // number further down must not make the loader allocate a huge array.
    mark("FighterStart_2", 4, 0, 0);
    mark("FighterDir_2", 4, 0, 6);
    mark("FighterStart_0", 7, 7, 7);
    mark("FighterStart_-3", 7, 7, 7);
    mark("FighterStart_99999", 7, 7, 7);
    mark("TractorStart", 0, -2, 9);
    testtmp::writeFile(dir / "patch" / "ships" / "carrier" / "obj" / "hull.lwo", lwob::bytes(m));
    testtmp::writeFile(dir / "patch" / "ships" / "carrier" / "carrier_def.lws",
                       "LWSC\n1\n\nFirstFrame 0\nLastFrame 10\nFrameStep 1\nFramesPerSecond 30\n\n"
                       "LoadObject ships\\carrier\\hull.lwo\nObjectMotion (unnamed)\n  9\n  1\n"
                       "  0 0 0 0 0 0 1 1 1\n  0 0 0 0 0\nEndBehavior 1\n");
    testtmp::writeFile(dir / "patch" / "ships" / "carrier" / "carrier.shp",
                       "Name: Carrier\nRace: O\n"
                       "WeaponInfo: Primary:Phasers:phaser:25:0:200:60:6:0.012:3000:90:0:1:0.2:0:0:none:Beam\n"
                       "Animation: default: carrier_def.lws\n");
    shipCatalogInit();
    shipModuleInit();
    Ship* ship = loadShipSystems("carrier", 0.0f, 0.0f, 0.0f);
    ASSERT_NE(ship, nullptr);

    const WeaponBank& primary = ship->banks[0];
    ASSERT_EQ(primary.mountCount, 2);
    const WeaponMount& fore = primary.mounts[0];
    EXPECT_STREQ(fore.name, "fore");
    EXPECT_EQ(fore.index, 0);
    // Mounts point back into the ship's own array of banks, so the banks must stay where they are
    // once mounts exist.
    EXPECT_EQ(fore.bank, &ship->banks[0]);
    EXPECT_NE(fore.part, nullptr);
    const float length = std::sqrt(fore.axis[0] * fore.axis[0] + fore.axis[1] * fore.axis[1] +
                                   fore.axis[2] * fore.axis[2]);
    EXPECT_NEAR(length, 1.0f, 1e-5f) << "the axis is the unit vector from start to direction point";
    // The sign is left open by the absolute value; the check is that the axis lies along z.
    EXPECT_NEAR(std::fabs(fore.axis[2]), 1.0f, 1e-5f);
    // The mount takes over the bank's arc in radians, so the WeaponInfo line has to be read before
    // the mounts are made.
    EXPECT_FLOAT_EQ(fore.arc, primary.arc);
    EXPECT_NEAR(fore.arc, 1.5707964f, 1e-6f);
    EXPECT_EQ(ship->forwardBeamMounts[0], 1) << "one beam mount points forward, one aft";
    // On a newly loaded ship both entries hold the same count.
    EXPECT_EQ(ship->forwardBeamMounts[0], ship->forwardBeamMounts[1]);
    ASSERT_EQ(ship->banks[1].mountCount, 1);
    EXPECT_STREQ(ship->banks[1].mounts[0].name, "tube");

    ASSERT_EQ(ship->fighterPointCount, 2) << "numbers of 0 or less, or absurdly large, are skipped";
    EXPECT_EQ(ship->fighterPoints[0].part, nullptr) << "the point before it is zeroed";
    EXPECT_NE(ship->fighterPoints[1].part, nullptr);
    // Tests for values other than 0 and not for exact coordinates, so it holds whatever scale the
    // loader applies to the model.
    EXPECT_NE(ship->fighterPoints[1].start[0], 0.0f);
    EXPECT_NE(ship->fighterPoints[1].direction[2], 0.0f);
    EXPECT_NE(ship->tractorEmitter[2], 0.0f);
    EXPECT_EQ(ship->effectIds[0], 76) << "the race effect of race O";
}

TEST_F(ShipLoadTest, SavedStateBitsHideOrCloakTheShip)
{
    write("cloaky.shp", "Name: Cloaky\nResource: Cloak:default:default:default:default:1000:0:off\n"
                        "Animation: default: war_def.lws\n");
    write("plain.shp", "Name: Plain\nAnimation: default: war_def.lws\n");
    shipCatalogInit();
    shipModuleInit();
    // 0x4 asks for the cloak. The mask 0x41C below shows that of the bits 0x4, 0x8, 0x10 and 0x400
    // just the first is set after the load.
    Ship* cloaked = loadShipState("cloaky", 0x4 | 0x400000, 0, 0, 0);
    ASSERT_NE(cloaked, nullptr);
    EXPECT_EQ(cloaked->flags & 0x41Cu, 0x4u);
    EXPECT_NE(cloaked->flags & kShipHidden, 0u);
    EXPECT_FLOAT_EQ(cloaked->model->visibility, 0.0f) << "no player: not friendly, so unseen";
    // The parts carry a visibility of their own, so setting the model's value alone would leave
    // them showing.
    for (int32_t part = 0; part < cloaked->modelLevels[0]->objectCount; ++part) {
        EXPECT_FLOAT_EQ(cloaked->modelLevels[0]->objects[part]->visibility, 0.0f);
    }
    // The same cloak bit on a ship without a Cloak system is dropped, and the model stays visible.
    Ship* plain = loadShipState("plain", 0x4, 0, 0, 0);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->flags & kShipCloaked, 0u) << "no cloaking device";
    EXPECT_GT(plain->model->visibility, 0.0f);
}

}  // namespace
