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

#include <memory>
#include <string>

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
    EXPECT_EQ(ShipAITextCommand(small, "dc"), 1);
    EXPECT_EQ(testdebug::text,
              "CHARGE INFO USAGE for Small\n"
              "Hull current charge    1.50 max charge    3.00\n"
              "  Plate current charge    0.00 max charge   12.25\n");
    testdebug::text.clear();
    EXPECT_EQ(ShipAITextCommand(small, "  DRTPU "), 1);
    EXPECT_EQ(testdebug::text.substr(0, 114),
              "POWER USAGE for Small\n"
              "Hull wants power    0.00 [on:(   1.00, 5) above: (  -1.00, 5)] gets    0.00 ON\n"
              "  Plate wants");
    EXPECT_NE(testdebug::text.find("Net power available =     0.00 max possible =     0.00\n"), std::string::npos);
    EXPECT_EQ(ShipAITextCommand(small, "dpx"), 0);
    debug_set_output(saved);
}

}  // namespace
