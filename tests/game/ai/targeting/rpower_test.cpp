// Power management of AI ships on a ship made in code: every system asks power low 1 and phigh 2
// unless a case sets otherwise; one generator gives the budget.
#include "game/ai/targeting/rpower.h"

#include "engine/object.h"
#include "game/ai/core/aicommand.h"
#include "game/ai/core/rshipai.h"
#include "game/ai/tasks/procvars.h"
#include "game/ai/targeting/weapons.h"
#include "game/ship/phaser.h"
#include "game/ship/resource.h"
#include "game/ship/ship.h"
#include "game/ship/weapon.h"
#include "tests/support/ai_weapons.h"
#include "tests/support/ai_world.h"
#include "tests/support/debug_capture.h"
#include "zwk/debug.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <memory>
#include <string>

namespace rpower_test {

namespace {

using aiweapons::AddBank;
using aiweapons::AddGenerator;
using aiweapons::AddSystem;
using aiweapons::SetFunction;

struct PowerManagement : ::testing::Test {
    aiworld::World world;
    Ship* me = nullptr;
    Generator* generator = nullptr;

    void SetUp() override
    {
        me = world.AddShip("Me", 1);
        me->radius = 50.0f;
        generator = AddGenerator(me, 0, 100.0f);
        me->lifeSupport = AddSystem(me, "Life Support");
        me->impulse = AddSystem(me, "Impulse");
        me->scanners = AddSystem(me, "Scanners");
        constexpr const char* kFacings[6] = {"ShieldFore", "ShieldAft", "ShieldStarboard", "ShieldPort", "ShieldTop",
                                             "ShieldBottom"};
        for (int i = 0; i < 6; ++i) {
            me->shieldFacings[i] = AddSystem(me, kFacings[i]);
        }
        me->ecm = AddSystem(me, "ECM");
        me->damageControl = AddSystem(me, "DamageControl");
    }
    void TearDown() override { phaserFreeAll(); }
    Resource* facing(int slot) const { return me->shieldFacings[slot]; }
};

TEST_F(PowerManagement, GrantsTakeBudgetAndPrioritiesInTurn)
{
    PowerGrant grant;
    grant.budget = 3.0;
    Resource* a = me->lifeSupport;
    Resource* b = me->impulse;
    EXPECT_EQ(GrantPowerLow(grant, a), 1);
    EXPECT_EQ(grant.counter, 2);
    EXPECT_EQ(a->powerLowPriority, 2);
    EXPECT_EQ(a->abovePowerLowPriority, 0);
    EXPECT_EQ(a->desiredOutput, 1.0f);
    GrantPowerLowThenUpTo(grant, b, 1.5);
    EXPECT_EQ(b->powerLowPriority, 5);
    EXPECT_EQ(b->abovePowerLowPriority, 6) << "the extra takes the next number";
    EXPECT_EQ(b->desiredOutput, 1.5f);
    EXPECT_DOUBLE_EQ(grant.budget, 0.5);
    GrantExtraPowerUpTo(grant, b, 0.25);
    EXPECT_EQ(b->desiredOutput, 0.25f) << "a target below power low lowers the request";
    EXPECT_DOUBLE_EQ(grant.budget, 1.25);

    // Damage fraction (1 - efficiency + interference) reaching dhigh refuses the grant.
    struct Case {
        float efficiency, interference, dhigh;
        int granted;
    } cases[] = {{1.0f, 0.5f, 0.5f, 0}, {1.0f, 0.49f, 0.5f, 1}, {0.5f, 0.0f, 0.5f, 0}, {0.6f, 0.0f, 0.5f, 1}};
    for (const Case& c : cases) {
        Resource* r = me->scanners;
        r->efficiency = c.efficiency;
        r->interference = c.interference;
        r->functions[0].dhigh = c.dhigh;
        r->desiredOutput = 7.0f;
        PowerGrant g;
        g.budget = 10.0;
        EXPECT_EQ(GrantPowerLow(g, r), c.granted) << c.efficiency << " " << c.interference;
        EXPECT_EQ(r->desiredOutput, c.granted != 0 ? 1.0f : 0.0f);
    }
}

TEST_F(PowerManagement, WithoutBudgetOnlySystemsWithoutPowerLowAreGranted)
{
    generator->output = 0.0f;
    SetFunction(me->lifeSupport, 0, 0.0f, 0.0f, 2.0f, 2.0f);
    AllocatePowerFightingInPlace(me, nullptr);
    EXPECT_EQ(me->lifeSupport->powerLowPriority, 2);
    for (Resource* r : {me->impulse, me->scanners, me->ecm, facing(0)}) {
        EXPECT_EQ(r->desiredOutput, 0.0f) << r->name;
        EXPECT_EQ(r->powerLowPriority, kResourceMaxPriority) << r->name;
    }
}

TEST_F(PowerManagement, DamageControlOnlyForADamagedShip)
{
    AllocatePowerFlyingAway(me, nullptr);
    EXPECT_EQ(me->damageControl->powerLowPriority, kResourceMaxPriority);
    EXPECT_EQ(me->damageControl->dcProportion, 0.0f);
    EXPECT_EQ(me->ecm->desiredOutput, 2.0f) << "ECM up to its phigh";

    me->impulse->efficiency = 0.8f;
    AllocatePowerFlyingAway(me, nullptr);
    EXPECT_EQ(me->damageControl->desiredOutput, 2.0f);
    EXPECT_LT(me->damageControl->powerLowPriority, me->ecm->powerLowPriority) << "no threat: damage control first";
    EXPECT_NEAR(me->impulse->dcProportion, 0.2 * 0.5 + 0.0001, 1e-6);
}

TEST_F(PowerManagement, TheClosingInReserveCanPushImpulseBelowItsPowerLow)
{
    generator->output = 2.5f;  // life support 1, then 1.5 left, the scanners' 1 kept back
    AllocatePowerGoingTowardsEnemy(me, nullptr);
    EXPECT_EQ(me->impulse->powerLowPriority, 5);
    EXPECT_LT(me->impulse->desiredOutput, 1.0f);
}

TEST_F(PowerManagement, ShieldFacingsRiseAgainstIncomingFire)
{
    AllocatePowerFightingInPlace(me, nullptr);
    // No fire: every facing to 1.02 x power low, starboard first.
    constexpr int kFireOrder[6] = {2, 3, 4, 5, 0, 1};
    int previous = -1;
    for (int slot : kFireOrder) {
        EXPECT_FLOAT_EQ(facing(slot)->desiredOutput, 1.02f) << facing(slot)->name;
        EXPECT_GT(facing(slot)->abovePowerLowPriority, previous) << facing(slot)->name;
        previous = facing(slot)->abovePowerLowPriority;
    }

    // A beam from a ship ahead whose end closes on the fore facing within the horizon.
    Ship* foe = world.AddShip("Foe", 2, RVector(0, 0, 1000));
    WeaponBank& bank = AddBank(foe, 0, 1, kBankBeam, 4000.0f);
    PhaserBeam* beam = phaserCreate(&bank.mounts[0]);
    ASSERT_NE(beam, nullptr);
    phaserLink(beam);
    beam->ship = foe;
    beam->start[2] = 1000.0f;
    beam->direction[2] = -1.0f;
    beam->velocity[2] = -1000.0f;
    beam->end[2] = 100.0f;
    beam->pulseDuration = 2000;
    beam->strength = 10.0f;
    AllocatePowerFightingInPlace(me, nullptr);
    EXPECT_FLOAT_EQ(facing(0)->desiredOutput, 2.0f);
    EXPECT_LT(facing(0)->abovePowerLowPriority, facing(2)->abovePowerLowPriority) << "the threatened facing first";
    EXPECT_FLOAT_EQ(facing(1)->desiredOutput, 1.02f);

    beam->end[2] = -100.0f;  // already past the ship
    AllocatePowerFightingInPlace(me, nullptr);
    EXPECT_FLOAT_EQ(facing(0)->desiredOutput, 1.02f);
}

// A beam's end counts while it closes on the ship's surface within the 0.35 s horizon, however
// far along any axis that lies from the centre (within the box of 5000 past the radius); the
// horizon itself, or a reach the beam's speed cannot cover in it, adds nothing.
TEST_F(PowerManagement, IncomingFireCountsUpToTheHorizonAtTheBeamsSpeed)
{
    Ship* foe = world.AddShip("Foe", 2, RVector(0, 0, 9000));
    WeaponBank& bank = AddBank(foe, 0, 1, kBankBeam, 4000.0f);
    struct Case {
        float x, z;   // the beam's end
        float speed;  // straight at the ship's centre
        bool threat;
    } cases[] = {
        {0.0f, 399.0f, 1000.0f, true},     {0.0f, 400.0f, 1000.0f, false},  // (400 - 50) / 1000 = 0.35
        {0.0f, 4000.0f, 12000.0f, true},   {0.0f, 4000.0f, 11000.0f, false},
        {3000.0f, 3000.0f, 12000.0f, true}, {3000.0f, 3000.0f, 11000.0f, false},
        {0.0f, 5100.0f, 1e6f, false},  // beyond the box at any speed
    };
    for (const Case& c : cases) {
        PhaserBeam* beam = phaserCreate(&bank.mounts[0]);
        ASSERT_NE(beam, nullptr);
        phaserLink(beam);
        const float length = std::sqrt(c.x * c.x + c.z * c.z);
        const float direction[3] = {-c.x / length, 0.0f, -c.z / length};
        for (int i = 0; i < 3; ++i) {
            beam->direction[i] = direction[i];
            beam->velocity[i] = direction[i] * c.speed;
            beam->start[i] = 0.0f;
        }
        beam->start[0] = 2.0f * c.x;
        beam->start[2] = 2.0f * c.z;
        beam->end[0] = c.x;
        beam->end[1] = 0.0f;
        beam->end[2] = c.z;
        beam->ship = foe;
        beam->elapsed = 0;
        beam->pulseDuration = 2000;
        beam->strength = 10.0f;
        AllocatePowerFightingInPlace(me, nullptr);
        const bool raised = std::any_of(std::begin(me->shieldFacings), std::end(me->shieldFacings),
                                        [](const Resource* r) { return r->desiredOutput == 2.0f; });
        EXPECT_EQ(raised, c.threat) << "end at " << c.x << ", " << c.z << ", speed " << c.speed;
        phaserFreeAll();
    }
}

TEST_F(PowerManagement, ArcGroupsArePoweredForHostileShipsInReach)
{
    Ship* foe = world.AddShip("Foe", 2, RVector(0, 0, 1000));
    foe->radius = 50.0f;
    aiworld::World::MakeEnemies(1, 2);
    WeaponBank& bank = AddBank(me, 1, 1, kBankProjectile, 2000.0f);
    Resource* group = bank.arcSystems[0];
    AllocatePowerFightingInPlace(me, foe);
    EXPECT_EQ(group->desiredOutput, 1.0f);
    EXPECT_LT(group->powerLowPriority, facing(0)->powerLowPriority) << "fighting in place: weapons before shields";
    EXPECT_EQ(GetWeaponArcPowerNeeded(me, foe), 1.0);

    bank.shotsLeft = 0;
    AllocatePowerFightingInPlace(me, foe);
    EXPECT_EQ(group->powerLowPriority, kResourceMaxPriority) << "no ammunition, no arc power";
    EXPECT_EQ(GetWeaponArcPowerNeeded(me, foe), 0.0);
}

// A hostile ship counts while its centre lies within the bank's range, both radii and what the
// ship travels at top speed while the bank charges; just beyond, it does not.
TEST_F(PowerManagement, ArcThreatReachEndsAtTheSumOfRangeRadiiAndTravel)
{
    Ship* foe = world.AddShip("Foe", 2, RVector(0, 0, 1000));
    aiworld::World::MakeEnemies(1, 2);
    WeaponBank& bank = AddBank(me, 1, 1, kBankProjectile, 2000.0f);
    SetFunction(me->impulse, 0, 1.0f, 100.0f, 2.0f, 100.0f);  // top speed 100
    struct Case {
        float foeRadius;
        float maxCharge, chargeRate;  // 0 maxCharge: no charge time, no travel
        double centre;
        double need;
    } cases[] = {
        {50.0f, 0.0f, 1.0f, 2099.0, 1.0},  {50.0f, 0.0f, 1.0f, 2101.0, 0.0},  {500.0f, 0.0f, 1.0f, 2549.0, 1.0},
        {500.0f, 0.0f, 1.0f, 2551.0, 0.0}, {50.0f, 10.0f, 5.0f, 2299.0, 1.0}, {50.0f, 10.0f, 5.0f, 2301.0, 0.0},
    };
    for (const Case& c : cases) {
        foe->radius = c.foeRadius;
        foe->model->position.z = static_cast<float>(c.centre);
        aiweapons::SetCharging(bank, c.maxCharge, c.chargeRate);
        EXPECT_EQ(GetWeaponArcPowerNeeded(me, foe), c.need)
            << "radius " << c.foeRadius << ", charge " << c.maxCharge << ", at " << c.centre;
    }
    // A ship of the own team well in reach asks nothing.
    foe->model->position.z = 10000.0f;
    world.AddShip("Friend", 1, RVector(0, 0, 1000));
    EXPECT_EQ(GetWeaponArcPowerNeeded(me, foe), 0.0);
}

TEST_F(PowerManagement, ProcessesChooseTheirPass)
{
    Ship* foe = world.AddShip("Foe", 2, RVector(0, 0, 1000));
    foe->radius = 50.0f;
    foe->shieldFacings[1] = AddSystem(foe, "ShieldAft");  // the facing toward the ship
    foe->shieldFacings[1]->charge = 5.0f;
    me->scanners->currentPower = 1.5f;
    RShipAI* agent = GetShipAI(me);

    // Boarding a ship whose shield faces the ship allocates exactly as fighting in place.
    PowerManagementWhileBoarding boarding(NewObjectCell(foe));
    EXPECT_STREQ(boarding.Name(), "PowerManagementWhileBoarding");
    EXPECT_EQ(aiworld::StepFor(agent, boarding), RProcess::RUNNING);
    const float scannersBoarding = me->scanners->desiredOutput;
    AllocatePowerFightingInPlace(me, foe);
    EXPECT_EQ(me->scanners->desiredOutput, scannersBoarding);
    foe->shieldFacings[1]->charge = 0.0f;
    aiworld::StepFor(agent, boarding);
    // Shield down: boarding. The scanners keep what they last had, a tenth more while the
    // transporter (none here) is weak.
    EXPECT_FLOAT_EQ(me->scanners->desiredOutput, 1.65f);

    // The player's ship keeps its power.
    MonitorPowerForNonPlayerOnly monitor(NewIntCell(1));
    me->lifeSupport->desiredOutput = 9.0f;
    aiworld::StepFor(agent, monitor);
    EXPECT_EQ(me->lifeSupport->desiredOutput, 9.0f);
    MonitorPowerForNonPlayerOnly other(NewIntCell(0));
    aiworld::StepFor(agent, other);
    EXPECT_EQ(me->lifeSupport->desiredOutput, 1.0f);
}

TEST_F(PowerManagement, CloakCutsAndDumps)
{
    Resource* emitter = AddSystem(me, "Emitter", facing(0));
    MarkSystemsCutWhileCloaked(me);
    EXPECT_NE(emitter->flags & kResCloakSensitive, 0u);
    EXPECT_NE(me->ecm->flags & kResCloakSensitive, 0u);
    EXPECT_EQ(me->impulse->flags & kResCloakSensitive, 0u);

    Ship* small = world.AddShip("Small", 1);
    Resource* hull = AddSystem(small, "Hull");
    Resource* plate = AddSystem(small, "Plate", hull);
    hull->charge = 1.5f;
    hull->maxCharge = 3.0f;
    plate->maxCharge = 12.25f;
    const DebugOutputFn saved = debug_get_output();
    debug_set_output(testdebug::capture);
    testdebug::text.clear();
    DumpResourceTreeCharge(small);
    EXPECT_EQ(testdebug::text,
              "CHARGE INFO USAGE for Small\n"
              "Hull current charge    1.50 max charge    3.00\n"
              "  Plate current charge    0.00 max charge   12.25\n");
    testdebug::text.clear();
    DumpResourceTreePowerUsage(small);
    EXPECT_EQ(testdebug::text.substr(0, 114),
              "POWER USAGE for Small\n"
              "Hull wants power    0.00 [on:(   1.00, 5) above: (  -1.00, 5)] gets    0.00 ON\n"
              "  Plate wants");
    EXPECT_NE(testdebug::text.find("Net power available =     0.00 max possible =     0.00\n"), std::string::npos);
    debug_set_output(saved);
}

}  // namespace

namespace {

TEST_F(PowerManagement, PowerRequestsByModeAndOverATree)
{
    Resource* r = me->scanners;
    SetFunction(r, 0, 2.0f, 10.0f, 6.0f, 30.0f);
    struct Case {
        int mode;
        double value;
        float desired;
        bool held;
    } cases[] = {
        {0x1, 3.5, 3.5f, false},   // a power
        {0x3, 0.25, 3.0f, false},  // a fraction of power low .. phigh
        {0x3, -1.0, 0.0f, false},  {0x3, 1.0, 6.0f, false},
        {0x2, 0.5, 20.0f, true},   // held: a fraction of olow .. ohigh
        {0x2, 2.0, 30.0f, true},
    };
    for (const Case& c : cases) {
        SetResourcePowerRequest(r, c.mode, c.value, 7, 9);
        EXPECT_FLOAT_EQ(r->desiredOutput, c.desired) << c.mode << " " << c.value;
        EXPECT_EQ((r->flags & kResHeldOutput) != 0, c.held);
        EXPECT_EQ(r->powerLowPriority, 7);
        EXPECT_EQ(r->abovePowerLowPriority, 9);
    }

    Resource* top = AddSystem(me, "Top");
    Resource* leaf = AddSystem(me, "Leaf", top);
    Resource* excluded = AddSystem(me, "D12", top);
    excluded->flags |= 0x80000000ull;
    Resource* below = AddSystem(me, "Below", excluded);
    SetResourceTreePowerRequest(top, 0x21, 1.5, 3, 4);
    EXPECT_EQ(leaf->desiredOutput, 1.5f);
    EXPECT_EQ(top->powerLowPriority, 5) << "inner systems only with 0x8";
    EXPECT_EQ(below->powerLowPriority, 5) << "0x20 leaves an excluded subtree alone";
    SetResourceTreePowerRequest(top, 0x31, 1.25, 3, 4);  // the allocators' mode
    EXPECT_EQ(top->desiredOutput, 1.25f);
    EXPECT_EQ(leaf->desiredOutput, 1.5f) << "0x10: the system alone";
}

TEST_F(PowerManagement, ImpulseDemandAndGeneratorFigures)
{
    // The steering holds the commanded speed within what the engine gives at its present power:
    // a demand that followed it would never let an engine started at power low grow. The engine
    // here gives 1 at power low 1 and 2 at phigh 2; an engine that gives nothing at power low 0
    // (the raiders' kind) is the case that starved.
    struct Case {
        float commanded, acceleration, plow, olow;
        const char* what;
    };
    const Case cases[] = {
        {0.0f, 3.0f, 0.0f, 0.0f, "at rest, an engine given nothing at power low"},
        {1.0f, 0.0f, 1.0f, 1.0f, "held at the engine's output at power low"},
        {1.5f, 3.0f, 1.0f, 1.0f, "cruising between the outputs at power low and phigh"},
        {5.0f, 3.0f, 1.0f, 1.0f, "commanded beyond the top speed"},
    };
    for (const Case& c : cases) {
        SetFunction(me->impulse, 0, c.plow, c.olow, 2.0f, 2.0f);
        me->velocity[2] = c.commanded;
        me->maxAcceleration[2] = c.acceleration;
        EXPECT_DOUBLE_EQ(GetImpulsePowerWanted(me), 2.0) << c.what;
        me->recentHit = 3.0f;
        EXPECT_DOUBLE_EQ(GetImpulsePowerWanted(me), 2.0) << c.what << ", recently hit";
        me->recentHit = 0.0f;
    }
    SetFunction(me->impulse, 0, 1.0f, 1.0f, 2.0f, 2.0f);
    me->velocity[2] = 0.0f;
    me->maxAcceleration[2] = 0.0f;
    Ship* other = world.AddShip("Other", 1);
    me->tractoredBy = other;
    EXPECT_DOUBLE_EQ(GetImpulsePowerWanted(me), 2.0);
    me->tractoredBy = nullptr;
    me->impulse->efficiency = 0.0f;
    EXPECT_EQ(GetImpulsePowerWanted(me), 0.0) << "damaged to its dhigh";
    me->impulse->efficiency = 1.0f;

    // An AI-flown ship's generators give their difficulty factor's share.
    generator->drives = me->impulse;
    generator->tuning[0] = generator->tuning[1] = generator->tuning[2] = 0.5f;
    EXPECT_EQ(GetGeneratorMaxOutput(generator), 100.0f);
    me->aiFlags |= kShipAIFlies;
    EXPECT_EQ(GetGeneratorMaxOutput(generator), 50.0f);
    me->impulse->interference = 0.5f;
    EXPECT_EQ(GetGeneratorOutput(generator), 25.0f);
    EXPECT_EQ(GetPowerOutputFraction(me), 0.5);
    me->impulse->efficiency = 0.0f;
    EXPECT_EQ(IsResourceFunctional(me->impulse), 0);
}

}  // namespace

}  // namespace rpower_test
