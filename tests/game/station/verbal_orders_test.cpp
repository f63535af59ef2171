/*
 * Runs the verbal orders against a player's ship in a small AI world and reads the results back
 * from the ship, its resources, the AI plans and the acknowledgement clip. The fixture provides
 * the ship and two generators; tests add the systems they need, because a missing system is often
 * a case of its own. Most orders take one int32_t, sometimes with two values packed into it, and
 * leave their answer for ack() to read. The answer, the HUD settings, the event queue and the
 * remembered choices are global, so they are cleared between steps or tests. Effects that go
 * through the event queue appear once eventQueueRun() is called.
 */
#include "game/station/verbal_orders.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/object.h"
#include "game/ai/core/rshipai.h"
#include "game/ai/plans/perceivedship.h"
#include "game/base/eventq.h"
#include "game/ship/resource.h"
#include "game/ship/resource/marines.h"
#include "game/ship/resource/people.h"
#include "game/ship/resource_state.h"
#include "game/ship/ship.h"
#include "game/ship/escort.h"
#include "game/ship/ship_services.h"
#include "game/ship/ship_target.h"
#include "game/station/hud_draw.h"
#include "game/station/hud_reports.h"
#include "game/station/hud_timers.h"
#include "game/station/nav.h"
#include "game/station/station.h"
#include "game/ship/team.h"
#include "game/space/galaxy.h"
#include "game/space/location.h"
#include "game/station/hud.h"
#include "game/station/verbal.h"
#include "game/station/verbal_prepare.h"
#include "game/station/verbal_tree.h"
#include "tests/game/ship/power_fixture.h"
#include "tests/support/ai_world.h"
#include "tests/support/debug_capture.h"
#include "tests/support/fake_clock.h"
#include "zwk/debug.h"

namespace {

// Turns "no clip" from a null pointer into an empty string, so a silent order can be compared like
// any other. The clip stays until it is replaced or cleared, so a test for silence has to clear it
// first.
std::string ack()
{
    const char* clip = verbalGetAcknowledgement();
    return clip != nullptr ? clip : "";
}

// Looks at the switch bit alone. kResOnline is a separate bit, which giveScanners() has to set as
// well.
bool isOn(const Resource* r)
{
    return (r->flags & kResOn) != 0;
}

// The player's ship in an AI test world (team 1, at the origin, MaxVelocity 120): generators of
// 100 and 50 (total 150), systems switched off with a low power of 10 and a high power of 110,
// added by the tests that need them. The world frees the ships and stops the AI.
class VerbalOrdersTest : public ::testing::Test {
protected:
    // The queue and the remembered choices are cleared before the ship is made, so nothing left by
    // an earlier test can act on the new one.
    void SetUp() override
    {
        eventQueueFree();
        verbalOrdersReset();
        ship_ = world_.AddShip("Player", 1);
        const float outputs[2] = {100.0f, 50.0f};
        for (int i = 0; i < 2; ++i) {
            ship_->generators[i] = static_cast<Generator*>(std::calloc(1, sizeof(Generator)));
            // Power shares in the tests are worked from these two outputs: 20% of 100 + 50 is 30.
            ship_->generators[i]->output = outputs[i];
        }
        ship_->maxVelocity = 120.0f;
        shipSetPlayer(ship_);
        verbalSetAcknowledgement(nullptr);
        savedDisplayFlags_ = shipGetDisplayFlags();
    }
    // Only the display flags go back to a saved value. The other settings are put to fixed ones,
    // such as font 110, static level 0 and white, and tests rely on them as their starting point.
    void TearDown() override
    {
        verbalSetAcknowledgement(nullptr);
        hudSetAutoTargeting(1);
        shipSetDisplayFlags(savedDisplayFlags_);
        for (int option : {kHudSensorInfo, kHudSensorPrecision, kHudFrameRate}) {
            hudSetDisplayOption(option, 0);
        }
        cheatMenuShow(0);
        hudSetFont(110);
        hudSetStaticLevel(0.0f);
        hudSetColor(1.0f, 1.0f, 1.0f);
        eventQueueFree();
        verbalOrdersReset();
    }
    // Another ship in view: celestial, so that the player's working scanners always see it.
    Ship* addBody(const char* name, float z, float radius = 10.0f)
    {
        Ship* s = world_.AddShip(name, 0, RVector(0.0, 0.0, z));
        s->flags2 |= kShip2Celestial;
        // The radius matters to the orders that measure to a ship's surface: a body at 60000 with
        // radius 5000 counts as 55000 away.
        s->model->radius = radius;
        return s;
    }
    // addSystem() leaves a system switched off, so both bits have to be set here for the scanners
    // to work.
    void giveScanners()
    {
        Resource* r = addSystem("Scanners", &Ship::scanners);
        r->flags |= kResOn | kResOnline;
    }
    // Clears the answer after setting the target, so that a following ack() can report the next
    // order alone.
    void target(Ship* other)
    {
        shipSetTarget(ship_, other, kTargetShip);
        verbalSetAcknowledgement(nullptr);
    }
    // Without a field the resource is made for the ship, but none of its system pointers names it.
    // addBank() uses this, as do tests that need some unrelated system to hold the focus.
    Resource* addSystem(const char* name, Resource* Ship::*field = nullptr, float desired = 0.0f)
    {
        Resource* r = testship::addTop(ship_, name, desired, 5, 10.0f);
        // Cleared whatever addTop() set, so that a system found on later was switched on by the
        // order under test.
        r->flags &= ~kResOn;
        if (field != nullptr) {
            ship_->*field = r;
        }
        return r;
    }
    Resource* addPart(Resource* parent, const char* name)
    {
        Resource* r = testship::addSub(parent, name, 0.0f, 5, 10.0f);
        r->flags &= ~kResOn;
        return r;
    }
    // Shields with the given number of facings.
    Resource* addShields(int facings)
    {
        Resource* shields = addSystem("Shields", &Ship::shields);
        static const char* const kNames[] = {"ShieldFore", "ShieldAft", "ShieldPort", "ShieldStarboard", "ShieldTop",
                                             "ShieldBottom"};
        // The order of the names fixes the indexes used by the shield tests: 0 fore, 1 aft, 2
        // port, 3 starboard, 4 top, 5 bottom. The count must not exceed 6, the length of the name
        // table.
        for (int i = 0; i < facings; ++i) {
            addPart(shields, kNames[i]);
        }
        return shields;
    }
    // A weapon bank whose mounts are named by the given letters ("fap" makes "F1", "A1", "P1").
    Resource* addBank(int bank, const char* sides)
    {
        char name[16];
        std::snprintf(name, sizeof name, "Bank%d", bank);
        Resource* group = addSystem(name);
        ship_->weaponBanks[bank] = group;
        for (const char* s = sides; *s != '\0'; ++s) {
            // The letter keeps the case it was given in: 'F' makes "F1" and 'f' makes "f1". The
            // mount's index is the letter's position in the string, which is how the tests address
            // it.
            char mount[8] = {*s, '1', '\0'};
            addPart(group, mount);
        }
        return group;
    }

    // Owns the ships, so ship_ is only borrowed. As a member it is destroyed after TearDown() has
    // run, which lets TearDown() still use the ship.
    aiworld::World world_;
    Ship* ship_ = nullptr;
    uint32_t savedDisplayFlags_ = 0;
};

// ---- Ship systems ----

// An order of one system and its clips for switching on and off.
struct SystemOrderCase {
    void (*order)(int32_t);
    // A pointer to member, so that a table row can name the system before any ship or resource
    // exists. The order is first tried with the field empty and then with a system in it.
    Resource* Ship::*field;
    const char* on;
    const char* off;
};

// Argument 0 switches on and 1 switches off. The answer follows the argument even when the system
// is missing, unlike the power level orders below, which stay silent then.
TEST_F(VerbalOrdersTest, OnOffOrdersSwitchTheirSystemAndSpeakByTheArgument)
{
    // The transporter row expects empty clips: that order switches its system but says nothing.
    const SystemOrderCase cases[] = {
        {verbalDamageControlOnOff, &Ship::damageControl, "veng00", "veng01"},
        {verbalSecurityOnOff, &Ship::security, "vsecu00", "vsecu01"},
        {verbalTransporterOnOff, &Ship::transporter, "", ""},
        {verbalSensorArrayOnOff, &Ship::scanners, "vsci00", "vsci01"},
        {verbalEcmOnOff, &Ship::ecm, "vsci04", "vsci05"},
    };
    for (const SystemOrderCase& c : cases) {
        SCOPED_TRACE(c.on);
        // Without the system only the acknowledgement is set.
        c.order(0);
        EXPECT_EQ(ack(), c.on);
        verbalSetAcknowledgement(nullptr);

        Resource* r = addSystem("System", c.field);
        c.order(0);
        EXPECT_TRUE(isOn(r));
        // Switching on asks for the low power of 10 and not for a share of the 150 generated.
        EXPECT_FLOAT_EQ(r->desiredOutput, 10.0f);
        EXPECT_EQ(ship_->focus, r);
        EXPECT_EQ(ack(), c.on);
        verbalSetAcknowledgement(nullptr);

        c.order(1);
        EXPECT_FALSE(isOn(r));
        EXPECT_FLOAT_EQ(r->desiredOutput, 0.0f);
        EXPECT_EQ(ack(), c.off);
        verbalSetAcknowledgement(nullptr);
    }
}

// The argument is a percentage of the total of 150, so 20 asks for 30. A result below the low
// power is lifted to it, which is why 0 gives 10, and -1 switches off. The clip depends on what
// changed: switched on, raised, lowered, switched off or, with no change, nothing.
TEST_F(VerbalOrdersTest, PowerLevelIsAShareOfTheTotalGeneration)
{
    struct Case {
        const char* what;
        bool wasOn;
        float desired;  // before the order
        int32_t percent;
        bool on;          // after
        float expected;   // desired output after
        const char* clip;
    };
    const Case cases[] = {
        {"20% switches an off system on", false, 0.0f, 20, true, 30.0f, "vsecu00"},
        {"20% raises a lower setting", true, 15.0f, 20, true, 30.0f, "vsecu02"},
        {"20% lowers a higher setting", true, 60.0f, 20, true, 30.0f, "vsecu03"},
        {"the level in force stays silent", true, 30.0f, 20, true, 30.0f, ""},
        {"minimum is the low power, not 0", true, 60.0f, 0, true, 10.0f, "vsecu03"},
        {"off keeps the desired output", true, 45.0f, -1, false, 45.0f, "vsecu01"},
        {"off while off is silent", false, 45.0f, -1, false, 45.0f, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row gets a new Security system with its own starting level. ship_->security then
        // names the newest one, so the order does not see what earlier rows did.
        Resource* r = addSystem("Security", &Ship::security, c.desired);
        if (c.wasOn) {
            r->flags |= kResOn;
        }
        verbalSetAcknowledgement(nullptr);
        verbalPowerSecurity(c.percent);
        EXPECT_EQ(isOn(r), c.on);
        EXPECT_FLOAT_EQ(r->desiredOutput, c.expected);
        EXPECT_EQ(ack(), c.clip);
    }
}

// Checks the pairing of orders, systems and clips; the levels are covered above. 10% of 150 is 15,
// which lies above the low power of 10 and so is used as it is.
TEST_F(VerbalOrdersTest, PowerLevelSpeaksTheClipsOfItsSystem)
{
    const SystemOrderCase cases[] = {
        {verbalPowerTractor, &Ship::tractorBeam, "vweap14", "vweap15"},
        {verbalPowerSensors, &Ship::scanners, "vsci02", "vsci03"},
        {verbalPowerEcm, &Ship::ecm, "vsci06", "vsci07"},
        {verbalPowerTransporter, &Ship::transporter, "vsecu04", "vsecu05"},
        {verbalPowerComm, &Ship::comm, "vcomm00", "vcomm01"},
        {verbalPowerJamming, &Ship::jamming, "vcomm06", "vcomm07"},
        {verbalPowerDamageControl, &Ship::damageControl, "veng02", "veng03"},
    };
    for (const SystemOrderCase& c : cases) {
        SCOPED_TRACE(c.on);
        c.order(10);  // nothing without the system
        EXPECT_EQ(ack(), "");
        Resource* r = addSystem("System", c.field);
        c.order(10);
        EXPECT_EQ(ack(), c.on);
        EXPECT_FLOAT_EQ(r->desiredOutput, 15.0f);
        c.order(-1);
        EXPECT_EQ(ack(), c.off);
        verbalSetAcknowledgement(nullptr);
    }
}

// The argument packs two values: the facing in the low 16 bits and the percentage times 65536
// above them. The facings used are 1 for all, 2 forward, 8 port and 16 starboard. The percentage
// runs from 100 at low power to 200 at high power, so 150 gives 10 + (110 - 10) / 2 = 60, and 0
// lowers the shield.
TEST_F(VerbalOrdersTest, ShieldLevelsSetOneFacingOrAll)
{
    Resource* shields = addShields(4);
    auto facing = [&](int i) { return shields->subresources[i]; };

    // "Overload 150%" on the forward facing: half-way from low (10) to high (110) power.
    verbalShieldLevel(2 + 150 * 65536);
    EXPECT_TRUE(isOn(facing(0)));
    EXPECT_FLOAT_EQ(facing(0)->desiredOutput, 60.0f);
    // The neighbouring facing has to stay off, which shows that the order reached just the one it
    // named.
    EXPECT_FALSE(isOn(facing(1)));
    EXPECT_EQ(ship_->focus, shields);
    EXPECT_EQ(ack(), "vweap02");

    verbalShieldLevel(1 + 100 * 65536);
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(isOn(facing(i)));
        EXPECT_FLOAT_EQ(facing(i)->desiredOutput, 10.0f);
    }
    EXPECT_EQ(ack(), "vweap00");

    verbalShieldLevel(16 + 200 * 65536);  // starboard: facing 3 at high power
    EXPECT_FLOAT_EQ(facing(3)->desiredOutput, 110.0f);

    ship_->focus = nullptr;
    // With nothing in the upper half the percentage is 0, so this lowers port, which the order for
    // all facings had raised above.
    verbalShieldLevel(8);  // port lowered, the focus left alone
    EXPECT_FALSE(isOn(facing(2)));
    EXPECT_FLOAT_EQ(facing(2)->desiredOutput, 0.0f);
    EXPECT_EQ(ship_->focus, nullptr);
    EXPECT_EQ(ack(), "vweap01");

    // A facing the ship does not have, and a facing value that names none, do nothing.
    verbalSetAcknowledgement(nullptr);
    verbalShieldLevel(32 + 100 * 65536);
    verbalShieldLevel(3 + 100 * 65536);
    EXPECT_EQ(ack(), "");
    // Port was lowered before, so it would show here if either of the two ignored values had been
    // taken for all facings.
    EXPECT_FALSE(isOn(facing(2)));
}

// Argument 0 raises and 1 lowers. Raising puts the facings at their low power of 10 and moves the
// focus to the shields as a whole, not to a facing.
TEST_F(VerbalOrdersTest, RaisingAndLoweringShieldsSwitchesEveryFacing)
{
    verbalShieldsRaiseLower(0);
    EXPECT_EQ(ack(), "vweap00");  // without shields only the answer
    Resource* shields = addShields(6);
    verbalShieldsRaiseLower(0);
    for (int i = 0; i < 6; ++i) {
        EXPECT_TRUE(isOn(shields->subresources[i]));
        EXPECT_FLOAT_EQ(shields->subresources[i]->desiredOutput, 10.0f);
    }
    EXPECT_EQ(ship_->focus, shields);
    verbalShieldsRaiseLower(1);
    for (int i = 0; i < 6; ++i) {
        EXPECT_FALSE(isOn(shields->subresources[i]));
    }
    EXPECT_EQ(ack(), "vweap01");
}

TEST_F(VerbalOrdersTest, ArmingReachesBanksZeroOneTwoAndFourOnly)
{
    Resource* secondary = addBank(1, "fa");
    // Bank 3 is there to be passed over: its mount has to stay off while those of banks 1 and 4
    // are armed.
    Resource* special = addBank(3, "f");
    Resource* advanced = addBank(4, "f");
    // An unrelated system holds the focus, so that a focus left alone can be told from one that
    // was cleared.
    Resource* focus = addSystem("Other");
    ship_->focus = focus;

    // No bank 0: the others are armed and the focus stays where it was.
    verbalWeaponsArm(0);
    EXPECT_TRUE(isOn(secondary->subresources[0]));
    EXPECT_TRUE(isOn(secondary->subresources[1]));
    EXPECT_TRUE(isOn(advanced->subresources[0]));
    EXPECT_FALSE(isOn(special->subresources[0]));
    EXPECT_EQ(ship_->focus, focus);
    EXPECT_EQ(ack(), "vweap03");

    // Added late on purpose, since the first order had to run on a ship without bank 0. With the
    // bank present, arming moves the focus to it.
    Resource* primary = addBank(0, "f");
    verbalWeaponsArm(0);
    EXPECT_EQ(ship_->focus, primary);
    verbalWeaponsArm(1);
    EXPECT_FALSE(isOn(primary->subresources[0]));
    EXPECT_FALSE(isOn(advanced->subresources[0]));
    EXPECT_EQ(ack(), "vweap04");
}

// The level order takes its mounts from two earlier orders: a class (0 all, 1 primary, 2
// secondary) and a group of sides (6 forward, 10 port and starboard). Both stay remembered until
// they are replaced, so the steps of this test build on one another.
TEST_F(VerbalOrdersTest, MountLevelActsOnTheRememberedClassAndSides)
{
    // The indexes follow the letters: 0 fore, 1 aft, 2 port, 3 starboard, and 4 a mount whose
    // letter names none of these sides.
    Resource* primary = addBank(0, "Fapsx");  // "F1" counts as fore
    Resource* secondary = addBank(1, "aps");  // no fore mount
    Resource* heavy = addBank(2, "fp");
    auto mount = [](Resource* bank, int i) { return bank->subresources[i]; };

    // "Charge" for Primary / Forward: only bank 0's fore mount.
    verbalRememberMountClass(1);
    verbalRememberMountGroup(6);
    verbalMountLevel(100);
    EXPECT_TRUE(isOn(mount(primary, 0)));
    EXPECT_FLOAT_EQ(mount(primary, 0)->desiredOutput, 10.0f);
    // The aft, port, starboard and "x" mounts of the same bank must not follow the fore mount.
    for (int i = 1; i < 5; ++i) {
        EXPECT_FALSE(isOn(mount(primary, i)));
    }
    EXPECT_EQ(ship_->focus, primary);
    EXPECT_EQ(ack(), "vweap03");

    // Secondary / Forward: the bank has no fore mount, so nothing happens and nothing is said.
    verbalSetAcknowledgement(nullptr);
    verbalRememberMountClass(2);
    // Only the class was changed, so the forward group from the step before still applies.
    verbalMountLevel(100);
    EXPECT_EQ(ack(), "");
    EXPECT_FALSE(isOn(mount(secondary, 0)));

    // All weapons / Port and Starboard at 200%: the broadside mounts of every bank at high power.
    verbalRememberMountClass(0);
    verbalRememberMountGroup(10);
    verbalMountLevel(200);
    EXPECT_FLOAT_EQ(mount(primary, 2)->desiredOutput, 110.0f);
    EXPECT_FLOAT_EQ(mount(primary, 3)->desiredOutput, 110.0f);
    // The banks have different layouts: port is index 2 in "Fapsx" but index 1 in both "aps" and
    // "fp".
    EXPECT_FLOAT_EQ(mount(secondary, 1)->desiredOutput, 110.0f);
    EXPECT_FLOAT_EQ(mount(heavy, 1)->desiredOutput, 110.0f);
    EXPECT_FALSE(isOn(mount(heavy, 0)));
    EXPECT_EQ(ack(), "vweap05");

    // Class 0 and group 10 are still remembered, so level 0 switches off the broadside mounts that
    // were just charged.
    verbalMountLevel(0);
    EXPECT_FALSE(isOn(mount(primary, 2)));
    EXPECT_EQ(ack(), "vweap04");
}

// These orders carry the group in the low 16 bits and the level times 65536 above them, and need
// no remembered class or side. A group value may name one side of one bank, one side of all banks,
// or all mounts.
TEST_F(VerbalOrdersTest, OlderWeaponGroupsNameMountsByBankAndSide)
{
    Resource* banks[3] = {addBank(0, "fa"), addBank(1, "fa"), addBank(2, "fa")};
    struct Case {
        int32_t group;
        int32_t level;
        // The switch states expected after the order, indexed by bank.
        bool fore[3];
        bool aft[3];
        const char* clip;
    };
    // The rows build on each other, because the banks are made once. 1024 switches on the fore
    // mount of bank 1, and 4096 then adds the aft mounts of all three banks while that fore mount
    // stays on. 256 switches the fore mounts off, 128 switches all mounts on, and 32768 takes away
    // just the aft mount of bank 2. Changing the order of the rows changes the expected states.
    const Case cases[] = {
        {1024, 100, {false, true, false}, {false, false, false}, "vweap06"},
        {4096, 125, {false, true, false}, {true, true, true}, "vweap11"},
        {256, 0, {false, false, false}, {true, true, true}, "vweap08"},
        {128, 110, {true, true, true}, {true, true, true}, "vweap05"},
        {32768, 0, {true, true, true}, {true, true, false}, "vweap09"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.group);
        verbalWeaponGroupLevel(c.group + c.level * 65536);
        for (int b = 0; b < 3; ++b) {
            EXPECT_EQ(isOn(banks[b]->subresources[0]), c.fore[b]) << "bank " << b;
            EXPECT_EQ(isOn(banks[b]->subresources[1]), c.aft[b]) << "bank " << b;
        }
        EXPECT_EQ(ack(), c.clip);
    }
}

// Four levels are spread over the power range: 0 is off, 1 the low power of 10, 2 the middle at 60
// and 3 the high power of 110. Without a Medical system the order is silent.
TEST_F(VerbalOrdersTest, SickBayLevelsRunFromOffToHighPower)
{
    verbalSickBay(1);
    EXPECT_EQ(ack(), "");
    Resource* medical = addSystem("Medical", &Ship::medical);
    struct Case {
        int32_t level;
        bool on;
        float desired;
        const char* clip;
    };
    // Runs downwards from 3, so that the last row has to switch off a system that is on.
    const Case cases[] = {
        {3, true, 110.0f, "vmed03"},
        {2, true, 60.0f, "vmed02"},
        {1, true, 10.0f, "vmed01"},
        {0, false, 0.0f, "vmed00"},
    };
    for (const Case& c : cases) {
        verbalSickBay(c.level);
        EXPECT_EQ(isOn(medical), c.on);
        EXPECT_FLOAT_EQ(medical->desiredOutput, c.desired);
        EXPECT_EQ(ack(), c.clip);
    }
    verbalSetAcknowledgement(nullptr);
    // One past the highest level: no answer is given.
    verbalSickBay(4);
    EXPECT_EQ(ack(), "");
}

// Shares of the total of 150: 40% is 60 and 80% is 120. These orders write the wish and nothing
// else, so the system stays off and no clip is set. The 120 also lies above the fixture's high
// power of 110, so that limit is not applied.
TEST_F(VerbalOrdersTest, WarpAndImpulseSharesSetTheDesiredOutputOnly)
{
    Resource* warp = addSystem("Warp", &Ship::warp);
    Resource* impulse = addSystem("Impulse", &Ship::impulse);
    verbalWarpPowerShare(40);
    verbalImpulsePowerShare(80);
    EXPECT_FLOAT_EQ(warp->desiredOutput, 60.0f);
    EXPECT_FLOAT_EQ(impulse->desiredOutput, 120.0f);
    EXPECT_FALSE(isOn(warp));
    EXPECT_EQ(ack(), "");
}

TEST_F(VerbalOrdersTest, MacroOrdersAnswerWhetherOrNotTheMacroExists)
{
    verbalPowerMacro(7);
    EXPECT_EQ(ack(), "veng04");
    verbalRepairMacro(3);
    EXPECT_EQ(ack(), "veng06");
    // Without a player's ship the orders do nothing. Raising shields is a telling case, since on a
    // ship that has no shields it would still answer.
    shipSetPlayer(nullptr);
    verbalSetAcknowledgement(nullptr);
    verbalPowerMacro(0);
    verbalShieldsRaiseLower(0);
    verbalSecurityOnOff(0);
    EXPECT_EQ(ack(), "");
}

// ---- Helm and tactical ----

TEST_F(VerbalOrdersTest, ImpulseSpeedsCommandAShareOfFullImpulseAndRaiseItsPower)
{
    // Impulse output rises linearly from 0 at power 10 to 120 at power 130: speed v needs v + 10.
    Resource* impulse = addSystem("Impulse", &Ship::impulse);
    impulse->functions[kResFunctionOutput] =
        ResourceFunction{0.0f, 10.0f, 0.0f, 130.0f, 120.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0, 0.0, 0.0, 0.0};
    resourceFunctionPrepare(impulse, &impulse->functions[kResFunctionOutput]);
    struct Case {
        int32_t percent;
        // Chosen to lie on either side of the need: 40 has to rise to 100 for 75% speed, while 150
        // is enough and stays.
        float desiredBefore;
        float speed;
        float desiredAfter;
        const char* clip;
    };
    // For 75% the speed is 0.75 x 120 = 90 and the power 90 + 10 = 100. For -25% the speed is -30,
    // but the power follows its size: 30 + 10 = 40.
    const Case cases[] = {
        {75, 40.0f, 90.0f, 100.0f, "vhelm03"},
        {75, 150.0f, 90.0f, 150.0f, "vhelm03"},  // already above the power needed: left alone
        {-25, 0.0f, -30.0f, 40.0f, "vhelm07"},   // power for the speed, whatever the direction
        {100, 0.0f, 120.0f, 130.0f, "vhelm02"},
        {50, 0.0f, 60.0f, 70.0f, "vhelm04"},
        {25, 0.0f, 30.0f, 40.0f, "vhelm05"},
        {-50, 0.0f, -60.0f, 70.0f, "vhelm08"},
        {0, 0.0f, 0.0f, 10.0f, "vhelm06"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.percent);
        impulse->desiredOutput = c.desiredBefore;
        // The setting, switch and focus are put back for each row, so that the checks below show
        // what this one order did.
        impulse->flags &= ~kResOn;
        ship_->focus = nullptr;
        verbalImpulseSpeed(c.percent);
        EXPECT_FLOAT_EQ(ship_->velocity[2], c.speed);
        EXPECT_NEAR(impulse->desiredOutput, c.desiredAfter, 1e-3);
        // The system is switched on just when its setting had to rise: the row from 40 to 100 does
        // so, the one at 150 leaves it off. The stop row goes from 0 to 10 and therefore switches
        // it on too.
        EXPECT_EQ(isOn(impulse), c.desiredBefore < c.desiredAfter);
        // A stop leaves the focus as it was, which is null here; the other speeds move it to
        // Impulse.
        EXPECT_EQ(ship_->focus, c.percent != 0 ? impulse : nullptr);
        EXPECT_EQ(ack(), c.clip);
    }
}

TEST_F(VerbalOrdersTest, MatchSpeedCopiesAWellSeenTargetAndGuessesAPoorlySeenOne)
{
    verbalMatchSpeed(0);  // no target: nothing
    EXPECT_EQ(ack(), "");
    EXPECT_FLOAT_EQ(ship_->velocity[2], 0.0f);

    // A cloaked ship of a friendly team reads at sensor level 1.
    Ship* friendShip = world_.AddShip("Friend", 1, RVector(0.0, 0.0, 5000.0));
    friendShip->flags |= kShipCloaked;
    friendShip->speed = 77.5f;
    friendShip->maxVelocity = 200.0f;
    target(friendShip);
    verbalMatchSpeed(0);
    // At sensor level 1 the speed is copied exactly. No Impulse system was added in this test, so
    // the order does not depend on one.
    EXPECT_FLOAT_EQ(ship_->velocity[2], 77.5f);
    EXPECT_EQ(ack(), "vhelm09");
    friendShip->speed = 500.0f;  // capped at the player's full impulse, the Impulse untouched
    verbalMatchSpeed(0);
    EXPECT_FLOAT_EQ(ship_->velocity[2], 120.0f);

    // An unseen ship (level 0): off by less than 0.05 of its full impulse either way.
    Ship* stranger = world_.AddShip("Stranger", 1, RVector(0.0, 0.0, 90000.0));
    stranger->speed = 50.0f;
    stranger->maxVelocity = 100.0f;
    target(stranger);
    // Guards the range check below: with a well-seen ship the speed would be exact, and the loop
    // would pass without trying the guess.
    ASSERT_LT(GetShipAI(ship_)->GetPerception(stranger)->GetEffectiveSensorLevel(false), 0.1);
    // Repeated because the guess may differ from call to call. The margin is 0.05 of the target's
    // full impulse of 100, so a true speed of 50 has to come out between 45 and 55.
    for (int i = 0; i < 20; ++i) {
        verbalMatchSpeed(0);
        EXPECT_GE(ship_->velocity[2], 45.0f);
        EXPECT_LE(ship_->velocity[2], 55.0f);
    }
}

// Outside the gunnery chair a standing order is neither answered nor given to the AI; the ship
// just remembers it. Taking the chair starts the plan for the remembered order, and leaving it
// ends the plan.
TEST_F(VerbalOrdersTest, HelmStandingOrderWaitsForTheGunneryChair)
{
    verbalHelmStandingOrder(0);
    EXPECT_EQ(ship_->helmOrder, 0);
    EXPECT_EQ(ack(), "");
    EXPECT_EQ(GetShipAIPlanName(ship_), nullptr);

    verbalGunneryChair(1);
    EXPECT_NE(ship_->flags2 & kShip2GunneryView, 0u);
    EXPECT_EQ(ack(), "vweap20");
    ASSERT_NE(GetShipAIPlanName(ship_), nullptr);
    // The plan comes from the order 0 given before the chair was taken, which shows that the order
    // was kept.
    EXPECT_STREQ(GetShipAIPlanName(ship_), "HelmsmanEvasiveManeuversPlan");

    // In the chair the order is carried out and answered at once.
    verbalHelmStandingOrder(2);
    EXPECT_EQ(ship_->helmOrder, 2);
    EXPECT_EQ(ack(), "vhelm15");
    // Order 2 needs no plan, so the one started for order 0 has to be gone.
    EXPECT_EQ(GetShipAIPlanName(ship_), nullptr);
    // Order 0 is given again so that a plan is running when the chair is left; otherwise the last
    // check would prove nothing.
    verbalHelmStandingOrder(0);
    EXPECT_EQ(ack(), "vhelm13");

    verbalGunneryChair(0);
    EXPECT_EQ(ship_->flags2 & kShip2GunneryView, 0u);
    EXPECT_EQ(GetShipAIPlanName(ship_), nullptr);
}

TEST_F(VerbalOrdersTest, TakingTheChairWhileWarpingStartsNoHelmsman)
{
    const struct {
        uint32_t flags;
        uint32_t flags2;
    } warping[] = {{0x800000, 0}, {0x1000000, 0}, {0x8000000, 0}, {0, 0x80}};
    for (const auto& w : warping) {
        // Both flag words are overwritten, not added to. This leaves one warp bit set per row and
        // also clears the gunnery view bit left by the row before.
        ship_->flags = w.flags;
        ship_->flags2 = w.flags2;
        verbalGunneryChair(1);
        EXPECT_NE(ship_->flags2 & kShip2GunneryView, 0u);
        EXPECT_EQ(GetShipAIPlanName(ship_), nullptr);
        EXPECT_EQ(ack(), "vweap20");
    }
}

// The fire mode stores the order's number as it is, but the gunner's mode does not: order 0 gives
// mode 1, order 1 gives mode 0 and order 2 gives mode 2.
TEST_F(VerbalOrdersTest, FireStandingOrdersSetTheFireModeAndTheGunner)
{
    const struct {
        int32_t order;
        int gunnerMode;
        const char* clip;
    } cases[] = {{1, 0, "vweap30"}, {2, 2, "vweap31"}, {0, 1, "vweap29"}};
    for (const auto& c : cases) {
        verbalFireStandingOrder(c.order);
        EXPECT_EQ(ship_->fireMode, c.order);
        EXPECT_EQ(GetShipAI(ship_)->gunnerMode, c.gunnerMode);
        EXPECT_EQ(ack(), c.clip);
    }
}

TEST_F(VerbalOrdersTest, EmergencyFullTurnStartsTheHitTimer)
{
    // Maneuver 1 is the one whose timer is checked; for 2 and 3 the test looks at the clip alone.
    verbalEmergencyManeuver(1);
    EXPECT_FLOAT_EQ(ship_->hitTimer, 4.0f);
    EXPECT_EQ(ack(), "vhelm10");
    verbalEmergencyManeuver(2);
    EXPECT_EQ(ack(), "vhelm11");
    verbalEmergencyManeuver(3);
    EXPECT_EQ(ack(), "vhelm12");
}

// The view is 640 by 480, so the centre is at (320, 240), and a ship counts when its screen
// rectangle covers that point. Among those that do, the order picks the smallest distance to the
// surface. The other bodies here each fail for a different reason.
TEST_F(VerbalOrdersTest, ObjectInReticleTakesTheNearestShipCoveringTheCentre)
{
    giveScanners();
    auto rect = [](Ship* s, int left, int top, int right, int bottom) {
        s->screenRect[0] = left;
        s->screenRect[1] = top;
        s->screenRect[2] = right;
        s->screenRect[3] = bottom;
    };
    // Its left edge lies exactly at 320. It is nearer than the two candidates, so it would win if
    // an edge on the centre line counted.
    Ship* touching = addBody("Touching", 1000.0f);
    rect(touching, 320, 200, 400, 300);  // touches the centre line only
    Ship* far = addBody("Far", 60000.0f, 5000.0f);
    rect(far, 100, 100, 500, 400);
    Ship* nearer = addBody("Nearer", 40000.0f, 10.0f);
    rect(nearer, 300, 220, 340, 260);
    // Covers the whole view, and its surface is closer than those of Far and Nearer, so it would
    // be chosen if it were not left out.
    Ship* camera = addBody("External Camera", 500.0f);
    rect(camera, 0, 0, 640, 480);
    Ship* offscreen = addBody("Offscreen", 100.0f);
    rect(offscreen, 0, 0, 100, 100);
    // Set to a known value, so the check below can show that the order leaves the targeting list
    // alone.
    ship_->targetingMode = 1;

    // Surface distances: Far 60000 - 5000 - 0, Nearer 40000 - 10 - 0: the nearer surface wins.
    verbalTargetInReticle(0);
    EXPECT_EQ(ship_->targetShip, nearer);
    EXPECT_EQ(ship_->targetLocked, 1);
    EXPECT_EQ(ship_->lockedTarget, nearer);
    EXPECT_EQ(ship_->targetingMode, 1);
    EXPECT_EQ(ack(), "");

    // A ship's big radius brings its surface closer.
    far->model->radius = 30000.0f;
    // Far's surface is now 60000 - 30000 = 30000 away, against 39990 for Nearer, so the choice
    // turns round although neither ship moved.
    verbalTargetInReticle(0);
    EXPECT_EQ(ship_->targetShip, far);

    // Nothing at the centre: the target stays.
    rect(far, 0, 0, 10, 10);
    // Both candidates have to leave the centre. The camera and the touching ship stay where they
    // are, so this also shows that they are not taken when nothing else is left.
    rect(nearer, 0, 0, 10, 10);
    verbalTargetInReticle(0);
    EXPECT_EQ(ship_->targetShip, far);
}

TEST_F(VerbalOrdersTest, LockNoneAndTheTargetingListAndMode)
{
    Ship* other = addBody("Other", 5000.0f);
    verbalLockTarget(1);  // no target: nothing
    EXPECT_EQ(ack(), "");
    target(other);
    verbalLockTarget(1);
    EXPECT_EQ(ship_->lockedTarget, other);
    EXPECT_EQ(ack(), "vweap28");
    verbalSetAcknowledgement(nullptr);
    // Argument 0 releases the lock and stays silent, whereas locking answers with a clip.
    verbalLockTarget(0);
    EXPECT_EQ(ship_->lockedTarget, nullptr);
    EXPECT_EQ(ship_->targetLocked, 0);
    EXPECT_EQ(ack(), "");

    // Locked again so that dropping the target has a lock to clear as well.
    verbalLockTarget(1);
    verbalTargetNone(0);
    EXPECT_EQ(ship_->targetShip, nullptr);
    EXPECT_EQ(ship_->targetKind, 0);
    EXPECT_EQ(ship_->lockedTarget, nullptr);

    for (int32_t list : {0, 1, 2, 4, 5}) {
        verbalTargetingList(list);
        EXPECT_EQ(ship_->targetingMode, list);
    }

    verbalTargetingMode(2);
    // Mode 2 sets the 0x2000 bit on all banks of the ship, and automatic targeting is reported
    // only while no bank has it. That is why setting the bit on bank 3 alone is enough to turn the
    // answer to 0 below.
    for (const WeaponBank& bank : ship_->banks) {
        EXPECT_NE(bank.flags & 0x2000u, 0u);
    }
    EXPECT_EQ(verbalTargetingIsAuto(ship_), 0);
    EXPECT_EQ(ack(), "vweap21");
    verbalTargetingMode(1);
    EXPECT_EQ(verbalTargetingIsAuto(ship_), 1);
    ship_->banks[3].flags |= 0x2000u;  // any one bank in bore-sight counts
    EXPECT_EQ(verbalTargetingIsAuto(ship_), 0);
}

TEST_F(VerbalOrdersTest, NearestEnemyLockFollowsTheAutoTargetingOption)
{
    // The search finds no enemy here, so the target it leaves is none; what matters is the lock
    // that follows and the targeting list put back.
    ship_->targetingMode = 4;
    // The mode was set to 4 beforehand, so that a targeting list changed for the search and not
    // put back would show. Both settings of the option have to end without a lock when no enemy is
    // found.
    for (int autoTargeting : {1, 0}) {
        hudSetAutoTargeting(autoTargeting);
        verbalTargetNearestEnemy(0);
        EXPECT_EQ(ship_->targetingMode, 4);
        EXPECT_EQ(ship_->targetKind, 0);
        EXPECT_EQ(ship_->lockedTarget, nullptr);
        EXPECT_EQ(ack(), "");
    }
}

TEST_F(VerbalOrdersTest, SubsystemTargetsNameTheTargetsSystems)
{
    Ship* enemy = world_.AddShip("Enemy", 2, RVector(0.0, 0.0, 5000.0));
    Resource* impulse = testship::addTop(enemy, "Impulse", 0.0f);
    // The order finds a system through the target's own fields, so the resource must be stored
    // there as well as made. The same holds for the weapon bank below.
    enemy->impulse = impulse;
    Resource* heavy = testship::addTop(enemy, "Heavy", 0.0f);
    enemy->weaponBanks[2] = heavy;
    target(enemy);

    verbalSubsystemTarget(3);
    EXPECT_EQ(ship_->subtarget, impulse);
    EXPECT_EQ(ack(), "vweap23");
    // No Warp: answered, the subtarget left as it was.
    verbalSubsystemTarget(2);
    EXPECT_EQ(ship_->subtarget, impulse);
    EXPECT_EQ(ack(), "vweap22");
    // Number 8 reaches a weapon bank instead of a system field: the resource in bank 2.
    verbalSubsystemTarget(8);
    EXPECT_EQ(ship_->subtarget, heavy);
    EXPECT_EQ(ack(), "vweap27");
    verbalSetAcknowledgement(nullptr);
    // Argument 0 clears the subtarget and does so silently, unlike the order for a missing Warp,
    // which answers but changes nothing.
    verbalSubsystemTarget(0);
    EXPECT_EQ(ship_->subtarget, nullptr);
    EXPECT_EQ(ack(), "");
}

// A loaded star system "Away" (no bodies, a warp-in point) beside the current one, and Warp on the player's ship: output 1
// (factor 1) takes power 20, output 0 at power 10 up to 10 at power 110.
class VerbalWarpTest : public VerbalOrdersTest {
protected:
    void SetUp() override
    {
        // The base goes first, because addSystem() below needs the ship it creates.
        VerbalOrdersTest::SetUp();
        spaceBuildKeyTable();
        ASSERT_TRUE(spaceAllocQVSystems(1));
        QVSystem* away = spaceQVSystem(0);
        std::snprintf(away->name, sizeof away->name, "%s", "Away");
        away->location = GalaxyLocation{{0, 0, 0}, {0, 0, 0}, {1, 0, 0}};
        away->warpInBody = -1;  // arrivals go to its warp-in point
        away->warpInOffset[0] = 5000.0f;
        spaceSetSystemIndex(32, 0);
        const int here[3] = {0, 0, 0};
        spaceSetCurrentLocation(here, here);
        warp_ = addSystem("Warp", &Ship::warp);
        // The curve gives output 10 for the 100 units between power 10 and 110, so warp factor f
        // needs 10 + 10 x f: 20 for factor 1, 40 for factor 3 and 60 for factor 5.
        warp_->functions[kResFunctionOutput] =
            ResourceFunction{0.0f, 10.0f, 0.0f, 110.0f, 10.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0, 0.0, 0.0, 0.0};
        resourceFunctionPrepare(warp_, &warp_->functions[kResFunctionOutput]);
    }
    // The objectives are freed through ship_, so this has to happen while the world still holds
    // the ship. The base comes last, in the reverse order of SetUp().
    void TearDown() override
    {
        spaceFreeQVSystems();
        spaceClearSystemIndex();
        spaceForgetLocation();
        navObjectivesFree(ship_);
        VerbalOrdersTest::TearDown();
    }
    Resource* warp_ = nullptr;
};

TEST_F(VerbalWarpTest, WarpFactorGoesToTheRememberedSystemObjective)
{
    // The remembered number counts system objectives alone. The buoy is a nav point and is
    // skipped, so 0 means "Nowhere", 1 means "Away" and 2 is already past the end.
    ASSERT_EQ(navObjectiveAdd(ship_, "buoy", "Away", "Buoy", kNavPoint, 1, 2, 3), 1);  // not listed
    ASSERT_EQ(navObjectiveAdd(ship_, "nowhere", "Nowhere", "Nowhere", kNavSystem, 0, 0, 0), 1);
    ASSERT_EQ(navObjectiveAdd(ship_, "away", "Away", "Away", kNavSystem, 0, 0, 0), 1);

    // An index past the list: the focus moves to Warp and nothing else happens.
    hudRememberDestination(2);
    verbalWarpAtFactor(3);
    EXPECT_EQ(ship_->focus, warp_);
    EXPECT_FALSE(isOn(warp_));
    EXPECT_EQ(ack(), "");

    // A system that cannot be found: Warp is readied, but no warp starts.
    hudRememberDestination(0);
    verbalWarpAtFactor(3);
    EXPECT_TRUE(isOn(warp_));
    // Factor 3 needs 10 + 10 x 3 = 40. The factor itself is kept in the resource's data, separate
    // from the power asked for.
    EXPECT_FLOAT_EQ(warp_->desiredOutput, 40.0f);
    EXPECT_FLOAT_EQ(warp_->data.f, 3.0f);
    EXPECT_EQ(GetShipAIPlanName(ship_), nullptr);
    EXPECT_EQ(ack(), "");

    hudRememberDestination(1);
    verbalWarpAtFactor(5);
    EXPECT_FLOAT_EQ(warp_->desiredOutput, 60.0f);
    EXPECT_FLOAT_EQ(warp_->data.f, 5.0f);
    EXPECT_NE(GetShipAIPlanName(ship_), nullptr);
    EXPECT_EQ(ack(), "vhelm01");

    // Warp already receiving more than factor 1 needs keeps its request.
    warp_->currentPower = 80.0f;
    verbalWarpToTarget(0);
    // Factor 1 needs a power of 20 and Warp already gets 80, so the earlier wish of 60 stays while
    // the stored factor drops from 5 to 1.
    EXPECT_FLOAT_EQ(warp_->desiredOutput, 60.0f);
    EXPECT_FLOAT_EQ(warp_->data.f, 1.0f);
    EXPECT_EQ(ack(), "vhelm01");
}

// "Warp To Target" is offered only for a target (a ship or a body) beyond 100000 of surface
// distance; chosen, it hands the flagship an in-system warp towards it.
TEST_F(VerbalWarpTest, WarpToTargetIsOfferedForAFarShipAndStartsTheWarp)
{
    // A reference, because preparing the menu changes this item in place; it is read again after
    // each call. The label check guards against the item having moved to another index.
    MenuItem& item = verbalHelmMenu.items[2];
    ASSERT_STREQ(item.label, "Warp To Target");
    Ship* near = world_.AddShip("Near", 1, RVector(0.0, 0.0, 50000.0));
    Ship* far = world_.AddShip("Far", 1, RVector(0.0, 0.0, 250000.0));
    Ship* nearPlanet = addBody("Near planet", -50000.0f);
    Ship* farPlanet = addBody("Far planet", -250000.0f);

    // Pairs a near and a far target as a ship and as a body. The bodies lie at negative z, so the
    // distance has to count whatever the direction. With a radius of 10 the far planet's surface
    // is still 249990 away, well past the limit of 100000.
    struct Case {
        Ship* target;
        bool offered;
    } cases[] = {{nullptr, false}, {near, false}, {nearPlanet, false}, {farPlanet, true}, {far, true}};
    for (const Case& c : cases) {
        if (c.target != nullptr) {
            target(c.target);
        } else {
            // target() is not used here because the case under test is having no target at all.
            shipSetTarget(ship_, nullptr, kTargetShip);
        }
        verbalPrepareHelm(0);
        EXPECT_EQ(item.kind == kMenuOrder, c.offered) << (c.target != nullptr ? c.target->name : "none");
    }

    // Chosen again because the loop changed the target several times; the warp order acts on
    // whatever is targeted now.
    target(far);
    verbalWarpToTarget(0);
    EXPECT_EQ(ack(), "vhelm01");
    ASSERT_NE(GetShipAIPlanName(ship_), nullptr);
    EXPECT_EQ(ship_->focus, warp_);
    EXPECT_TRUE(isOn(warp_));
}

// ---- Crew, science and display ----

TEST_F(VerbalOrdersTest, EscortOrdersGoToEveryEscortOrToTheChosenOne)
{
    Ship* escorts[3];
    for (int i = 0; i < 3; ++i) {
        escorts[i] = world_.AddShip("Escort", 1, RVector(100.0 * (i + 1), 0.0, 0.0));
        ASSERT_NE(shipAttachEscort(ship_, escorts[i]), nullptr);
    }
    ASSERT_EQ(ship_->escortCount, 3);

    verbalEscortFormUp(2);
    EXPECT_EQ(GetShipAIPlanName(escorts[0]), nullptr);
    EXPECT_NE(GetShipAIPlanName(escorts[1]), nullptr);
    EXPECT_EQ(GetShipAIPlanName(escorts[2]), nullptr);
    EXPECT_EQ(ack(), "vcomm20");

    verbalEscortBreakAndAttack(10);
    for (Ship* e : escorts) {
        EXPECT_NE(GetShipAIPlanName(e), nullptr);
    }
    EXPECT_EQ(ack(), "vcomm09");

    // The answer depends on the argument alone, also without a player's ship.
    const struct {
        void (*order)(int32_t);
        const char* all;
        const char* one;
    } clips[] = {
        {verbalEscortBreakAndAttack, "vcomm09", "vcomm17"}, {verbalEscortAttackTarget, "vcomm10", "vcomm18"},
        {verbalEscortCaptureTarget, "vcomm11", "vcomm19"},  {verbalEscortFormUp, "vcomm12", "vcomm20"},
        {verbalEscortDefendTarget, "vcomm14", "vcomm22"},   {verbalEscortCeaseFire, "vcomm15", "vcomm23"},
    };
    // With no player's ship there are no escorts to order, so the clips checked below can come
    // from the argument alone.
    shipSetPlayer(nullptr);
    for (const auto& c : clips) {
        c.order(10);
        EXPECT_EQ(ack(), c.all);
        c.order(9);  // no ninth escort: still answered
        EXPECT_EQ(ack(), c.one);
    }
}

// A hail needs the target to be on the ship's comm list. The use of Comm is put on the event
// queue, so its effect is checked before and after the queue runs.
TEST_F(VerbalOrdersTest, HailsSelectTheListedShipAndUseCommOnTheNextFrame)
{
    Resource* comm = addSystem("Comm", &Ship::comm);
    Ship* listed = addBody("Listed", 5000.0f);
    Ship* unlisted = addBody("Unlisted", 6000.0f);
    addCommEntry(ship_, listed, 1);

    target(unlisted);
    verbalHailTarget(0);
    // The queue is run here too; otherwise Comm would be off merely because the event had not been
    // handled yet.
    eventQueueRun();
    EXPECT_FALSE(isOn(comm));

    target(listed);
    verbalHailTarget(0);
    EXPECT_FALSE(isOn(comm));  // the use waits for the event queue
    eventQueueRun();
    EXPECT_TRUE(isOn(comm));
    EXPECT_EQ(ack(), "");

    // The fleet commander is hailed by name, and answered.
    resourceDeactivate(comm, 0);
    verbalHailFleetCommander(0);  // none set
    EXPECT_EQ(ack(), "");
    // The name is given in capitals while the ship is called "Listed", so the search has to ignore
    // case.
    verbalSetFleetCommander("LISTED", "Hail the Admiral");
    verbalHailFleetCommander(0);
    eventQueueRun();
    EXPECT_TRUE(isOn(comm));
    EXPECT_EQ(ack(), "vcomm25");
    verbalSetFleetCommander(nullptr, nullptr);
}

// The boarding menu's objective beams the remembered count of marines to the target, which
// they attack first; the bridge captures the ship.
TEST_F(VerbalOrdersTest, ABoardingObjectiveBeamsTheMarinesOverToTakeItOut)
{
    // The transfer takes time, so the test drives the clock itself: it moves on by 8000 before the
    // queue runs, and no real waiting is needed.
    testclock::install(1000);
    giveScanners();
    ship_->security = testship::addTop(ship_, "Security", 0.0f);
    ship_->security->output = 1.0f;
    ship_->transporter = testship::addTop(ship_, "Transporter", 0.0f);
    ship_->transporter->output = 1.0f;
    BoardingParty* record = marinesNewRecord(ship_->security);
    record->ship = ship_;
    // 20 healthy marines are aboard and 10 are sent, so the checks below expect 10 in the party
    // and 10 left in the ship's own record.
    PeopleSetQuantity(record->group, kPeopleHealthy, 20);
    Ship* enemy = addBody("Enemy", 500.0f);
    // addBody() makes ships of team 0. The target gets a team other than the player's, since a
    // ship of the own team is refused for boarding.
    enemy->team = 2;
    enemy->maxEnemies = 100;
    target(enemy);

    // The count has to be given first: the objective order carries just the objective's number and
    // takes the count from here.
    verbalRememberMarineCount(10);
    verbalBoardingObjective(0);
    testclock::advance(8000);
    eventQueueRun();
    const BoardingParty* party = shipFindBoardingParty(ship_, enemy);
    ASSERT_NE(party, nullptr) << "no party went over";
    EXPECT_EQ(PeopleGetQuantity(party->group, kPeopleHealthy), 10);
    ASSERT_GE(party->targetCount, 1);
    EXPECT_STREQ(party->targets[0], "Bridge");
    EXPECT_EQ(PeopleGetQuantity(record->group, kPeopleHealthy), 10) << "the others stay aboard";
    // The marine records and the queue are cleared while both ships still exist and the test clock
    // is still in place.
    marinesFreeShip(enemy);
    marinesFreeShip(ship_);
    eventQueueFree();
    testclock::uninstall();
}

TEST_F(VerbalOrdersTest, MarineOrdersReportWhatTheyCannotDo)
{
    // The debug output is global, so the handler in use is kept and put back at the end of the
    // test.
    const DebugOutputFn saved = debug_get_output();
    debug_set_output(testdebug::capture);
    testdebug::text.clear();

    verbalRememberMarineCount(20);
    verbalBoardingObjective(5);   // no target: only the order's line
    verbalBoardingObjective(11);  // no such objective: nothing
    // The text holds the lines of both orders, so a single line shows that objective 11 printed
    // nothing.
    EXPECT_EQ(testdebug::text, "Sending 20 marines to take out Auxiliary\n");

    const struct {
        const char* what;
        int kind;  // of the target descriptor
        const char* line;
    } cases[] = {
        {"no target", 0, "No target set!\n"},
        {"a space object", kTargetObject, "Cannot transport to an object that is not a ship!\n"},
        {"a ship of our own team", kTargetShip, "What are you doing?  You can't board that!\n"},
    };
    Ship* mate = world_.AddShip("Mate", 1, RVector(0.0, 0.0, 1000.0));
    int object = 0;  // stands for a space object; never read as a ship
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ship_->targetKind = c.kind;
        // The descriptor is an untyped pointer whose meaning is given by targetKind, so the two
        // have to agree. targetShip is set only when the target really is a ship.
        ship_->target = c.kind == kTargetShip ? static_cast<void*>(mate) : (c.kind != 0 ? &object : nullptr);
        ship_->targetShip = c.kind == kTargetShip ? mate : nullptr;
        testdebug::text.clear();
        verbalRetrieveMarines(0);
        EXPECT_EQ(testdebug::text, c.line);
    }
    // Cleared because the ship outlives this function, while object is a local variable that does
    // not.
    ship_->targetKind = 0;
    ship_->target = nullptr;
    ship_->targetShip = nullptr;
    EXPECT_EQ(ack(), "");
    debug_set_output(saved);
}

// With the whole squadron aboard, an attack order launches up to five live fighters. Once one is
// out, the order goes to the escorts and no further fighter is launched.
TEST_F(VerbalOrdersTest, SquadronLaunchesAtMostFiveOrPassesTheOrderToTheFightersOut)
{
    constexpr int kFighters = 8;
    ship_->fighters = static_cast<Ship**>(std::calloc(kFighters, sizeof(Ship*)));
    ship_->fighterCount = kFighters;
    for (int i = 0; i < kFighters; ++i) {
        Ship* f = world_.AddShip("Fighter", 1, RVector(0.0, 0.0, 10.0 * i));
        // A fighter counts as launched when it is not hidden. Clearing this bit by hand further
        // down stands for one being out.
        f->flags |= kShipHidden;  // aboard
        f->launcher = ship_;
        ship_->fighters[i] = f;
    }
    ship_->fighters[1]->flags |= kShipDestroyed;
    EXPECT_EQ(shipCountLiveFighters(ship_), 7);
    EXPECT_EQ(shipCountLaunchedFighters(ship_), 0);

    verbalFighterReturnToBase(10);  // all aboard: nothing
    for (int i = 0; i < kFighters; ++i) {
        EXPECT_EQ(GetShipAIPlanName(ship_->fighters[i]), nullptr);
    }

    // Slots 0, 2, 3, 4 and 5 launch; the dead slot 1 is skipped and 6 and 7 stay aboard.
    verbalFighterAttackTarget(10);
    const bool launched[kFighters] = {true, false, true, true, true, true, false, false};
    for (int i = 0; i < kFighters; ++i) {
        const char* plan = GetShipAIPlanName(ship_->fighters[i]);
        // The plan's name is compared, and not just its presence, because a fighter sent straight
        // to attack without launching would have a plan as well.
        EXPECT_EQ(plan != nullptr && std::string(plan) == "FighterLaunchPlan", launched[i]) << i;
    }
    EXPECT_EQ(ack(), "");

    // One out: the order goes to the escorts (none here), nobody else launches and nothing is said.
    ship_->fighters[0]->flags &= ~kShipHidden;
    EXPECT_EQ(shipCountLaunchedFighters(ship_), 1);
    verbalFighterAttackTarget(10);
    // Slot 6 is the next live fighter still aboard, so it would be the first to get a plan if the
    // order launched again.
    EXPECT_EQ(GetShipAIPlanName(ship_->fighters[6]), nullptr);
    EXPECT_EQ(ack(), "");
    ship_->fighters[1]->flags &= ~kShipDestroyed;  // the list frees only live records
}

TEST_F(VerbalOrdersTest, SensorRangeSpeaksOnlyWhenTheRangeChanges)
{
    ship_->scanRange = 1;
    const struct {
        int32_t range;
        const char* clip;
    } cases[] = {{3, "vsci08"}, {3, ""}, {1, "vsci09"}, {0, "vsci09"}, {4, "vsci10"}, {4, ""}, {2, "vsci09"}};
    // The rows form one chain that starts from range 1, and each clip depends on the range left by
    // the row before. From 1 to 3 is a rise with "vsci08", from 3 to 1 a drop with "vsci09", and
    // asking for the same range again is silent. The rise to 4 has a clip of its own.
    for (const auto& c : cases) {
        verbalSetAcknowledgement(nullptr);
        verbalSensorRange(c.range);
        EXPECT_EQ(ship_->scanRange, c.range);
        EXPECT_EQ(ack(), c.clip) << c.range;
    }
    verbalSensorMode(1);
    EXPECT_EQ(ship_->radarStyle, 1);
    EXPECT_EQ(ack(), "vsci16");
}

TEST_F(VerbalOrdersTest, ScanAndProbeNeedTheirSystemAndATarget)
{
    verbalLaunchProbe(0);
    verbalScanTarget(0);
    EXPECT_EQ(ack(), "");
    ship_->probe = addSystem("Probe");
    // The system is there but no probe is left, which has to be refused just like having no probe
    // system.
    ship_->probeCount = 0;
    giveScanners();
    verbalLaunchProbe(0);
    verbalScanTarget(0);  // no target
    EXPECT_EQ(ack(), "");
    EXPECT_EQ(ship_->flags & kShipProbeLaunchPending, 0u);

    ship_->probeCount = 2;
    target(addBody("Moon", 5000.0f));
    verbalLaunchProbe(0);
    EXPECT_NE(ship_->flags & kShipProbeLaunchPending, 0u);
    EXPECT_EQ(ack(), "vsci12");
    static int scansUsed = 0;
    // Replaces the use of the scanners by a counter. The counter is static because a lambda that
    // is stored as a plain function pointer cannot capture a local variable.
    ship_->scanners->useCallback = [](Resource*, int) {
        ++scansUsed;
        return 0;
    };
    verbalScanTarget(0);
    EXPECT_EQ(scansUsed, 1);
    EXPECT_EQ(ack(), "vsci11");
}

// The level starts at 2, and stepping in and out stays between 1 and 5. The direct order is not
// held to that range, as the 6 near the end shows.
TEST_F(VerbalOrdersTest, ZoomLevelsStepWithinTheirRange)
{
    EXPECT_EQ(verbalZoomLevel(), 2);
    verbalVisualZoom(5);
    EXPECT_EQ(verbalZoomLevel(), 5);
    EXPECT_EQ(hudMagnifyLevel(), 5);
    EXPECT_EQ(ack(), "vsci15");
    verbalZoomIn();  // 5 is the top of the steps
    EXPECT_EQ(verbalZoomLevel(), 5);
    verbalZoomOut();
    // One step out from 5 gives 4, so the attempt to step in at the top was not stored up.
    EXPECT_EQ(verbalZoomLevel(), 4);
    verbalVisualZoom(1);
    EXPECT_EQ(ack(), "vsci13");
    verbalZoomOut();
    EXPECT_EQ(verbalZoomLevel(), 1);
    verbalVisualZoom(2);
    EXPECT_EQ(ack(), "vsci14");
    verbalVisualZoom(6);  // no menu item reaches it; in and out leave it
    verbalZoomIn();
    verbalZoomOut();
    // From outside the range neither step changes the level, so it stays 6 until it is set
    // directly or reset.
    EXPECT_EQ(verbalZoomLevel(), 6);
    hudMagnifyReset();  // a new 3D view
    EXPECT_EQ(verbalZoomLevel(), 2);
}

// A switch may own more than one bit of the display word, and all of its bits have to change
// together. Switch 1, for example, owns 0x8000 and 0x1 and shows as 0x8001.
TEST_F(VerbalOrdersTest, HudSwitchesToggleTheirBitsTogether)
{
    const struct {
        int32_t n;
        uint32_t bits;
    } cases[] = {{0, 0x180000}, {1, 0x8001}, {2, 0x10000}, {3, 0x20000}, {4, 0x40000},
                 {5, 0x6000},   {6, 0x200000}, {7, 0x400000}, {8, 0x800000}, {9, 0x2000000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.n);
        // Starting from 0 lets the whole word be compared, so a stray bit set by the order would
        // be noticed.
        shipSetDisplayFlags(0);
        verbalHudOptionToggle(c.n);
        EXPECT_EQ(shipGetDisplayFlags(), c.bits);
        EXPECT_EQ(hudOptionIsOn(c.n), 1);
        verbalHudOptionToggle(c.n);
        EXPECT_EQ(shipGetDisplayFlags(), 0u);
        EXPECT_EQ(hudOptionIsOn(c.n), 0);
    }
    // Radar off clears both of its bits when only the tested one was set; other numbers leave
    // the word as it was.
    shipSetDisplayFlags(0x1 | 0x8000 | 0x40);
    verbalHudOptionToggle(1);
    // Bit 0x40 belongs to none of the ten switches, so it has to come through this toggle and the
    // later ones unchanged.
    EXPECT_EQ(shipGetDisplayFlags(), 0x40u);
    verbalHudOptionToggle(10);
    verbalHudOptionToggle(-1);
    EXPECT_EQ(shipGetDisplayFlags(), 0x40u);
    EXPECT_EQ(hudOptionIsOn(10), 0);
    hudSetOption(5, 1);
    // The two bits of switch 5, 0x6000, are added to the 0x40 already there, which gives 0x6040.
    // Setting the switch to 0 takes away just those two.
    EXPECT_EQ(shipGetDisplayFlags(), 0x6040u);
    hudSetOption(5, 0);
    EXPECT_EQ(shipGetDisplayFlags(), 0x40u);
}

TEST_F(VerbalOrdersTest, DisplayOrdersColoursFontFlagsAndStatic)
{
    verbalHudColor(2);
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    // A factor of 1 returns the chosen colour unscaled, with its components as fractions of 255.
    hudScaleColor(&r, &g, &b, 1.0f);
    EXPECT_FLOAT_EQ(r, 249.0f / 255.0f);
    EXPECT_FLOAT_EQ(g, 130.0f / 255.0f);
    EXPECT_NEAR(b, 1.0f / 255.0f, 1e-6);

    EXPECT_EQ(hudGetFont(), 110);
    // This order takes more than colours: argument 10 swaps the font between 110 and 109, and 9
    // does nothing. The colour set before is not affected by this test of the font.
    verbalHudColor(10);
    EXPECT_EQ(hudGetFont(), 109);
    verbalHudColor(10);
    EXPECT_EQ(hudGetFont(), 110);
    verbalHudColor(9);  // nothing
    EXPECT_EQ(hudGetFont(), 110);

    // Pairs each toggle with the function that reads its state. The readers take no argument, so
    // the option number is fixed inside small lambdas.
    const struct {
        void (*order)(int32_t);
        int (*isOn)();
    } flags[] = {
        {verbalToggleSensorInfo, [] { return hudGetDisplayOption(kHudSensorInfo); }},
        {verbalToggleSensorPrecision, [] { return hudGetDisplayOption(kHudSensorPrecision); }},
        {verbalToggleFrameRate, [] { return hudGetDisplayOption(kHudFrameRate); }},
        {verbalToggleCheatMenu, cheatMenuIsShown},
    };
    for (const auto& f : flags) {
        // The switches must be off at the start, which TearDown() sees to for all four.
        EXPECT_EQ(f.isOn(), 0);
        f.order(0);
        EXPECT_EQ(f.isOn(), 1);
        f.order(0);
        EXPECT_EQ(f.isOn(), 0);
    }

    verbalHudStatic(3);
    // The static level is the argument divided by 8: 3 / 8 = 0.375, and 8 gives the full 1.0. The
    // radar has a level of its own, which is still 0.5 here because the HUD order does not touch
    // it.
    EXPECT_FLOAT_EQ(hudGetStaticLevel(), 0.375f);
    EXPECT_FLOAT_EQ(verbalRadarStaticLevel(), 0.5f);
    verbalRadarStatic(8);
    EXPECT_FLOAT_EQ(verbalRadarStaticLevel(), 1.0f);
    EXPECT_EQ(ack(), "");
}

TEST_F(VerbalOrdersTest, NextDetailLevelMovesTheFirstEntryToTheEnd)
{
    ship_->modelLevelCount = 3;
    // Both arrays have to be there with modelLevelCount entries, since a level and its distance
    // belong together. The levels themselves stay null; the test follows the order by the
    // distances.
    ship_->modelLevels = static_cast<SceneAnimation**>(std::calloc(3, sizeof(SceneAnimation*)));
    ship_->modelLevelDistances = static_cast<float*>(std::calloc(3, sizeof(float)));
    for (int i = 0; i < 3; ++i) {
        ship_->modelLevelDistances[i] = 100.0f * (i + 1);
    }
    verbalNextDetailLevel(0);
    // One step turns 100, 200, 300 into 200, 300, 100, so three steps would bring back the
    // starting order.
    EXPECT_FLOAT_EQ(ship_->modelLevelDistances[0], 200.0f);
    EXPECT_FLOAT_EQ(ship_->modelLevelDistances[1], 300.0f);
    EXPECT_FLOAT_EQ(ship_->modelLevelDistances[2], 100.0f);
    // The arrays belong to this test. The count and the pointers are cleared so that the ship does
    // not keep them when the world frees it.
    ship_->modelLevelCount = 0;
    std::free(ship_->modelLevels);
    std::free(ship_->modelLevelDistances);
    ship_->modelLevels = nullptr;
    ship_->modelLevelDistances = nullptr;
}

TEST_F(VerbalOrdersTest, CrewToMarinesMovesTheDifference)
{
    ship_->crew = peopleNew();
    // Starts with 40 people of kind 0 and none of the others. The order moves people between kind
    // 0 and kind 2.
    shipSetPeople(ship_, 40, 0, 0);
    // The argument is the number of marines wanted in total, not the number to move. 10 takes 10
    // from the crew and leaves 30; the later 4 sends 6 back and makes 36. The sum stays 40, and
    // the clip tells whether the marines grew or shrank.
    verbalCrewToMarines(10);
    EXPECT_EQ(shipGetPeople(ship_, 2, 0), 10);
    EXPECT_EQ(shipGetPeople(ship_, 0, 0), 30);
    EXPECT_EQ(ack(), "vsecu06");
    verbalCrewToMarines(4);
    EXPECT_EQ(shipGetPeople(ship_, 2, 0), 4);
    EXPECT_EQ(shipGetPeople(ship_, 0, 0), 36);
    EXPECT_EQ(ack(), "vsecu07");
}

}  // namespace
