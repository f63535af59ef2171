/*
 * Follows damage from a hit on a polygon or an area down to the systems, and on to the hull,
 * neighbouring systems, the crew and the ship's death. The fixture gives a ship with one critical
 * Hull, and the tests add the systems and areas they need. They deal a known number of points and
 * turn the lost efficiency back into points to compare. Statistics and named damage parameters are
 * tested apart, without that ship. Several settings are global, such as the player and the
 * difficulty factor, so they are put back at the end.
 */
#include "game/ship/damage.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <initializer_list>
#include <string>

#include "engine/object.h"
#include "engine/poly.h"
#include "game/base/eventq.h"
#include "game/shell/main.h"
#include "game/base/random.h"
#include "game/ship/damage_defaults.h"
#include "game/ship/damage_stats.h"
#include "game/ship/resource.h"
#include "game/ship/resource/people.h"
#include "game/ship/ship.h"
#include "game/ship/team.h"
#include "tests/engine/poly_fixture.h"
#include "tests/game/ship/power_fixture.h"
#include "tests/support/debug_capture.h"
#include "tests/support/fake_clock.h"
#include "zwk/debug.h"

namespace {

class DamageModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testclock::install(1000);
        mainSetFrameMs(100);
        testdebug::text.clear();
        debug_set_output(testdebug::capture);
        statsReset();
        ship_ = testship::makeShip(100.0f);
        hull_ = addSystem("Hull");
        // The ship's hull pointer picks the system that receives bled damage, so tests swap it to
        // start again with an undamaged hull.
        ship_->hull = hull_;
        hull_->flags |= kResCritical;
    }
    void TearDown() override
    {
        shipFreeAll();
        shipReleaseFreed();
        eventQueueFree();
        debug_set_output(nullptr);
        mainResetFrameState();
        testclock::uninstall();
    }
    // A top-level system at efficiency 1 losing modifier per point of damage.
    Resource* addSystem(const char* name, float modifier = 0.001f)
    {
        Resource* r = testship::addTop(ship_, name, 0.0f);
        r->damageModifier = modifier;
        return r;
    }
    // Appends one area to the ship, so the first call makes area 1 and the next area 2. The array
    // may move when it grows, so a reference to an area must not be kept across calls.
    void addArea(std::initializer_list<Resource*> resources)
    {
        const int n = ship_->damageAreaCount + 1;
        ship_->damageAreas = static_cast<DamageArea*>(std::realloc(ship_->damageAreas, sizeof(DamageArea) * n));
        DamageArea& a = ship_->damageAreas[n - 1];
        a.resources = static_cast<Resource**>(std::malloc(sizeof(Resource*) * resources.size()));
        a.count = 0;
        for (Resource* r : resources) {
            a.resources[a.count++] = r;
        }
        ship_->damageAreaCount = n;
    }
    // Turns efficiency back into points: 0.96 at 0.001 per point means 40 points lost. This holds
    // only while efficiency is above zero, where it stops falling, and the modifier must not be
    // zero.
    static float lost(const Resource* r) { return (1.0f - r->efficiency) / r->damageModifier; }

    Ship* ship_ = nullptr;
    Resource* hull_ = nullptr;
};

TEST_F(DamageModelTest, DifficultyFactorScalesOnlyThePlayersFightsWithHostiles)
{
    Resource* sensors = addSystem("Sensors");
    addArea({sensors});
    Ship* raider = testship::makeShip(10.0f);
    Ship* escort = testship::makeShip(10.0f);
    ship_->team = 0;
    raider->team = 1;
    escort->team = 0;
    // The player and the escort share team 0, and only team 1 is hostile to it, so the raider is
    // the one ship whose fights with the player are scaled.
    teamSetRelationship(0, 1, kTeamHostile);
    shipSetPlayer(ship_);
    shipSetDifficultyDamageFactor(0.5f);
    struct Case {
        Ship* target;
        Ship* attacker;
        float lost;
    };
    // The player hit by a hostile ship, or hitting one, is scaled; friends and strangers are not.
    Resource* raiderSensors = testship::addTop(raider, "Sensors", 0.0f);
    raiderSensors->damageModifier = 0.001f;
    // The raider's area is built by hand because the fixture's helper adds areas to ship_ alone.
    raider->damageAreas = static_cast<DamageArea*>(std::calloc(1, sizeof(DamageArea)));
    raider->damageAreas[0].resources = static_cast<Resource**>(std::malloc(sizeof(Resource*)));
    raider->damageAreas[0].resources[0] = raiderSensors;
    raider->damageAreas[0].count = 1;
    raider->damageAreaCount = 1;
    // With a factor of 0.5, a hit of 40 arrives as 20 when the player and the raider are on its
    // two ends, in either direction. The escort's hits arrive in full on both targets.
    const Case cases[] = {{ship_, raider, 20.0f}, {ship_, escort, 40.0f}, {raider, ship_, 20.0f}, {raider, escort, 40.0f}};
    for (const Case& c : cases) {
        Resource* r = c.target == ship_ ? sensors : raiderSensors;
        // Both targets are hit twice, so efficiency is put back each time or the losses would add
        // up.
        r->efficiency = 1.0f;
        shipDamageArea(c.target, 1, 40.0f, c.attacker, 1, 2, 0);
        EXPECT_NEAR(lost(r), c.lost, 0.01f) << (c.target == ship_ ? "player" : "raider") << " hit";
    }
    // The factor, the player and the team relationships are global and would change the damage in
    // later tests.
    shipSetDifficultyDamageFactor(1.0f);
    shipSetPlayer(nullptr);
    teamReset();
}

TEST_F(DamageModelTest, BleedSharesDamageWithHullAndPeripherals)
{
    Resource* sensors = addSystem("Sensors");
    resourceBleedDamage(sensors, 0, 100.0f);
    // In mode 0 a quarter of 100 goes to the hull and the struck system keeps the other 75. The
    // two shares add up to the whole.
    EXPECT_NEAR(lost(hull_), 25.0f, 0.01f);
    EXPECT_NEAR(lost(sensors), 75.0f, 0.01f);

    // The Hull without peripheral systems keeps all of it.
    Resource* hull2 = addSystem("Hull2");
    ship_->hull = hull2;
    resourceBleedDamage(hull2, 0, 100.0f);
    EXPECT_NEAR(lost(hull2), 100.0f, 0.01f);
    EXPECT_NE(testdebug::text.find("No resources on"), std::string::npos);

    // With one, it takes a tenth as mode 2 damage and the Hull the rest.
    Resource* warp = addSystem("Warp");
    ship_->peripherals = static_cast<Resource**>(std::malloc(sizeof(Resource*)));
    ship_->peripherals[0] = warp;
    ship_->peripheralCount = 1;
    // A fresh hull starts with no loss, so the shares can be read without subtracting earlier
    // damage.
    Resource* hull3 = addSystem("Hull3");
    ship_->hull = hull3;
    resourceBleedDamage(hull3, 0, 100.0f);
    EXPECT_NEAR(lost(hull3), 90.0f, 0.01f);
    EXPECT_NEAR(lost(warp), 10.0f, 0.01f);
    // Mode 2 is not bled again.
    resourceBleedDamage(hull3, 2, 10.0f);
    // The earlier 90 and the new 10 make 100. Warp stays at 10, where another bleed would have
    // brought it to 11.
    EXPECT_NEAR(lost(hull3), 100.0f, 0.01f);
    EXPECT_NEAR(lost(warp), 10.0f, 0.01f);
}

TEST_F(DamageModelTest, FractionsMoveUpAndDownTheTree)
{
    // The resources keep pointers to these records and are freed in TearDown, after this body has
    // returned, so the records must be static.
    static const DamageParameters up{0, 0.5f, 0.0f, 0.0f};
    static const DamageParameters down{0, 0.0f, 0.5f, 0.0f};
    Resource* group = addSystem("Phasers");
    Resource* mount = testship::addSub(group, "Phaser 1", 0.0f);
    Resource* coil = testship::addSub(mount, "Coil", 0.0f);
    for (Resource* r : {group, mount, coil}) {
        r->damageModifier = 0.001f;
    }
    // Each share is read from the lower of the two systems. The mount's record says what it passes
    // up to the group, and the coil's own record says what it takes from the mount.
    mount->damageParams = &up;
    coil->damageParams = &down;
    resourceBleedDamage(mount, 2, 100.0f);
    // Shares are passed on in addition and not deducted: the mount still loses the full 100 while
    // the group and the coil lose 50 each.
    EXPECT_NEAR(lost(mount), 100.0f, 0.01f);
    EXPECT_NEAR(lost(group), 50.0f, 0.01f);  // to the parent
    EXPECT_NEAR(lost(coil), 50.0f, 0.01f);   // to the child
    EXPECT_NEAR(lost(hull_), 0.0f, 0.01f);   // mode 2 does not bleed to the hull
}

TEST_F(DamageModelTest, DestructionFailsOnceAndCriticalLossStartsDeath)
{
    Resource* comm = addSystem("Comm", 0.01f);
    // One point costs 0.01, which is more than the 0.005 left, so efficiency stops at exactly 0
    // and the call returns 1 for a destruction.
    comm->efficiency = 0.005f;
    EXPECT_EQ(resourceTakeDamage(comm, 1.0f), 1);
    EXPECT_EQ(comm->efficiency, 0.0f);
    EXPECT_EQ(comm->flags & kResOperational, 0u);
    EXPECT_NE(comm->flags & kResDestroyed, 0u);
    // It failed before it was destroyed, so restoring leaves it failed until repaired.
    EXPECT_EQ(comm->flags & kResRestoreOperational, 0u);
    const uint64_t flags = comm->flags;
    // A system that is already destroyed ignores more damage. It returns 0 and keeps its flags, so
    // the effects of destruction are not started twice.
    EXPECT_EQ(resourceTakeDamage(comm, 1.0f), 0);
    EXPECT_EQ(comm->flags, flags);
    // Comm is not marked critical, so losing it leaves the ship alive.
    EXPECT_EQ(ship_->flags & kShipDying, 0u);
    resourceRestore(comm);
    EXPECT_EQ(comm->flags & kResDestroyed, 0u);
    EXPECT_EQ(comm->flags & kResOperational, 0u);
    // The return value is 0 when the call changed the state and 1 when the system was already
    // operational.
    EXPECT_EQ(resourceSetOperative(comm), 0);
    EXPECT_NE(comm->flags & kResOperational, 0u);
    EXPECT_EQ(resourceSetOperative(comm), 1);
    // Destroyed while operational, it comes back operational.
    resourceDestroyCore(comm);
    EXPECT_NE(comm->flags & kResRestoreOperational, 0u);
    resourceRestore(comm);
    EXPECT_NE(comm->flags & kResOperational, 0u);

    hull_->damageModifier = 0.01f;
    // 200 points at 0.01 each are twice what the hull has. As it is critical, its loss marks the
    // ship as dying and sets how long that lasts.
    resourceTakeDamage(hull_, 200.0f);
    EXPECT_NE(ship_->flags & kShipDying, 0u);
    EXPECT_EQ(ship_->deathDuration, 1500.0f);
}

TEST_F(DamageModelTest, ExternalCameraRecordsTheKillButDoesNotDie)
{
    shipSetName(ship_, "External Camera");
    // The statistics need an attacker and a defender before the hit, because the kill is booked on
    // the current pair.
    statsSetAttacker(nullptr, 1);
    statsSetDefender(ship_);
    hull_->damageModifier = 1.0f;
    resourceTakeDamage(hull_, 2.0f);
    EXPECT_EQ(ship_->flags & kShipDying, 0u);
    // The kill is booked although the ship itself goes on, so the two effects of losing a critical
    // system are separate.
    EXPECT_EQ(statsTotal(nullptr, ship_, 0x40000000u | 1u), 1.0);
}

TEST_F(DamageModelTest, DestroyLinksHurtTheirTargets)
{
    Resource* core = addSystem("Warp Core", 1.0f);
    Resource* warp = addSystem("Warp", 0.01f);
    auto* link = static_cast<ResourceLink*>(std::calloc(1, sizeof(ResourceLink)));
    link->resource = warp;
    link->fraction = 20.0f;
    core->destroyLinks = link;
    // The core loses 1.0 per point, so 5 points destroy it and set off its link.
    resourceTakeDamage(core, 5.0f);
    EXPECT_NEAR(warp->efficiency, 0.8f, 1e-5f);
    // The link lowers the ceiling together with the current value, both from 1 to 0.8.
    EXPECT_NEAR(warp->maxEfficiency, 0.8f, 1e-5f);
}

TEST_F(DamageModelTest, HullHitsWoundTheCrew)
{
    ship_->crew = peopleNew();
    PeopleSetQuantity(ship_->crew, kPeopleHealthy, 1000);
    // The seed may move each count between two neighbouring numbers, so several seeds are tried
    // against the same ranges.
    for (uint32_t seed : {1u, 7u, 12345u, 99999u}) {
        randomSetSeed(seed);
        PeopleSetQuantity(ship_->crew, kPeopleHealthy, 1000);
        // The counts build up from hit to hit, so they are cleared for each seed. The loop relies
        // on the kinds from wounded to dead having consecutive values.
        for (int k = kPeopleWounded; k <= kPeopleDead; ++k) {
            PeopleSetQuantity(ship_->crew, k, 0);
        }
        resourceTakeDamage(hull_, 10.0f);
        const int wounded = PeopleGetQuantity(ship_->crew, kPeopleWounded);
        const int critical = PeopleGetQuantity(ship_->crew, kPeopleCritical);
        const int dead = PeopleGetQuantity(ship_->crew, kPeopleDead);
        EXPECT_TRUE(wounded == 3 || wounded == 4) << wounded;
        EXPECT_TRUE(critical == 2 || critical == 3) << critical;
        EXPECT_TRUE(dead == 0 || dead == 1) << dead;
        // People move from one kind to another and are not lost: with 3 wounded, 2 critical and 1
        // dead, 994 stay healthy.
        EXPECT_EQ(PeopleGetQuantity(ship_->crew, kPeopleHealthy), 1000 - wounded - critical - dead);
    }
    // A perfect sick bay keeps everyone whole.
    Resource* medical = addSystem("Medical");
    medical->maxCharge = 1.0f;
    // The ship looks at this pointer, so adding a system named Medical would not be enough by
    // itself.
    ship_->medical = medical;
    PeopleSetQuantity(ship_->crew, kPeopleHealthy, 1000);
    resourceTakeDamage(hull_, 10.0f);
    EXPECT_EQ(PeopleGetQuantity(ship_->crew, kPeopleHealthy), 1000);
}

TEST_F(DamageModelTest, AreaHitsRespectImmunitiesSingleHitsAndBounds)
{
    Resource* beamProof = addSystem("Armor");
    beamProof->flags |= kResImmuneBeams;
    Resource* sensors = addSystem("Sensors");
    Resource* single = addSystem("Bridge");
    single->flags |= kResSingleHit;
    addArea({beamProof, sensors, single});
    addArea({single});
    Ship* attacker = testship::makeShip(10.0f);

    shipDamageArea(ship_, 1, 40.0f, attacker, 2, 2, 1);
    // Bridge is in both areas. Without its single-hit flag the two strikes would take 80 from it,
    // and with the flag the second adds nothing.
    shipDamageArea(ship_, 2, 40.0f, attacker, 2, 2, 1);
    EXPECT_EQ(beamProof->efficiency, 1.0f);
    EXPECT_NEAR(lost(sensors), 40.0f, 0.01f);
    EXPECT_NEAR(lost(single), 40.0f, 0.01f);  // once for the whole blast
    EXPECT_EQ(ship_->lastAttacker, attacker);

    // Projectiles reach the beam-proof one.
    shipDamageArea(ship_, 1, 40.0f, attacker, 1, 2, 0);
    EXPECT_NEAR(lost(beamProof), 40.0f, 0.01f);

    // The ship has areas 1 and 2, so these values lie below, just above and far above the valid
    // range.
    for (int area : {-1, 3, 1000}) {
        testdebug::text.clear();
        shipDamageArea(ship_, area, 40.0f, attacker, 1, 2, 0);
        EXPECT_NE(testdebug::text.find("has no damage area"), std::string::npos) << area;
    }
    // The two valid hits on area 1 give 40 + 40 = 80, and the three refused ones add nothing.
    EXPECT_NEAR(lost(sensors), 80.0f, 0.01f);

    // Hidden ships and ships with no resource damage take nothing.
    ship_->flags |= kShipHidden;
    shipDamageArea(ship_, 1, 40.0f, attacker, 1, 2, 0);
    // The hidden flag is removed as the other one is set, so each is shown to stop the hit by
    // itself.
    ship_->flags = (ship_->flags & ~kShipHidden) | kShipNoResourceDamage;
    shipDamageArea(ship_, 1, 40.0f, attacker, 1, 2, 0);
    EXPECT_NEAR(lost(sensors), 80.0f, 0.01f);
}

TEST_F(DamageModelTest, PolygonHitsReachTheirAreas)
{
    Resource* sensors = addSystem("Sensors");
    Resource* warp = addSystem("Warp");
    addArea({sensors});
    addArea({warp});
    Ship* attacker = testship::makeShip(10.0f);
    Object3D* piece = polyfixture::makeCube(1.0f);
    // The polygon's callback slot holds a pointer, so the area number is cast to one and no memory
    // stands behind it.
    auto area = [](int n) { return reinterpret_cast<void*>(static_cast<intptr_t>(n)); };
    // Polygon 0 has area 1 in its first slot and area 2 in its second. Polygon 1 has area 2 in its
    // second slot alone, and polygon 2 names an area that does not exist.
    objSetPolygonCallback(piece, 0, area(1), nullptr);
    objSetPolygonCallback2(piece, 0, area(2), nullptr);
    objSetPolygonCallback2(piece, 1, area(2), nullptr);
    objSetPolygonCallback(piece, 2, area(9), nullptr);  // an area the ship lacks

    shipDamageAtPolygon(ship_, 0, 10.0f, piece, attacker, 1, 2);  // primary only
    EXPECT_NEAR(lost(sensors), 10.0f, 0.01f);
    EXPECT_NEAR(lost(warp), 0.0f, 0.01f);
    shipDamageAtPolygon(ship_, 1, 10.0f, piece, attacker, 1, 2);  // no primary: the secondary
    EXPECT_NEAR(lost(warp), 10.0f, 0.01f);
    // Both areas take the full 10 points and do not share them, so Sensors and Warp each go from
    // 10 to 20.
    shipDamageAtPolygonBoth(ship_, 0, 10.0f, piece, attacker, 1, 2);
    EXPECT_NEAR(lost(sensors), 20.0f, 0.01f);
    EXPECT_NEAR(lost(warp), 20.0f, 0.01f);
    shipDamageAtPolygonQuiet(ship_, 0, 10.0f, piece, nullptr, 1, 2);  // no attacker: nothing
    shipDamageAtPolygon(ship_, 2, 10.0f, piece, attacker, 1, 2);
    // The polygon index lies beyond the end of the cube and must be turned away before any polygon
    // is read.
    shipDamageAtPolygon(ship_, 99, 10.0f, piece, attacker, 1, 2);
    EXPECT_NEAR(lost(sensors), 20.0f, 0.01f);
    EXPECT_NEAR(lost(warp), 20.0f, 0.01f);
    // The cube was never attached to the ship, so freeing the ship would not free it.
    objFree(piece);
}

TEST_F(DamageModelTest, ArmourFactorZeroStopsUndirectedBleeds)
{
    Resource* sensors = addSystem("Sensors");
    ship_->armourFactor = 0.0f;
    resourceBleedDamage(sensors, 1, 100.0f);
    // With a factor of 0 nothing of the mode 1 damage is left. Mode 2 does not use the factor, so
    // the same 100 points arrive in full below.
    EXPECT_EQ(sensors->efficiency, 1.0f);
    resourceBleedDamage(sensors, 2, 100.0f);
    EXPECT_NEAR(lost(sensors), 100.0f, 0.01f);
}

TEST(DamageStatsTest, TotalsAndQueries)
{
    statsReset();
    // These addresses are not real ships. That works because the statistics use the pointers only
    // as keys to compare, and reading through one would crash.
    Ship* a = reinterpret_cast<Ship*>(0x1000);
    Ship* b = reinterpret_cast<Ship*>(0x2000);
    Ship* c = reinterpret_cast<Ship*>(0x3000);
    statsSetAttacker(a, 1);
    statsSetDefender(b);
    statsAddDamage(10.0);
    statsSetRow(0);
    statsAddCasualties(3, 2);
    statsCountDestroyed();
    // The second argument picks the table, so the entries from here on go to a different one than
    // those above.
    statsSetAttacker(a, 0);
    statsSetRow(1);
    statsAddCasualties(3, 5);
    statsAddDamage(1.0);

    const unsigned both = 0xC0000000u;
    EXPECT_EQ(statsTotal(a, b, 0x40000000u | 0u), 10.0);
    // Bit 0x40000000 selects the table filled first and 0x80000000 the other. The first alone
    // gives 10, and both together give 10 + 1 = 11.
    EXPECT_EQ(statsTotal(a, b, both | 0u), 11.0);
    // Bit 0x4000 asks for casualties of the kind in the low bits. The 2 from row 0 and the 5 from
    // row 1 make 7, so the sum runs over rows as well as tables.
    EXPECT_EQ(statsTotal(a, b, both | 0x4000u | 3u), 7.0);
    // A null attacker does not limit the search, so the entry booked under a is found.
    EXPECT_EQ(statsTotal(nullptr, b, 0x40000000u | 3u), 1.0);
    EXPECT_EQ(statsTotal(a, b, 0u), 0.0);  // no table selected
    // The third ship never hit anyone and was never hit by the first, so a pair without entries
    // must give 0 for each kind of query.
    for (unsigned info : {0u, 1u, 2u, 3u, 0x4001u}) {
        EXPECT_EQ(statsTotal(c, b, both | info), 0.0);
        EXPECT_EQ(statsTotal(a, c, both | info), 0.0);
    }
    testdebug::text.clear();
    debug_set_output(testdebug::capture);
    EXPECT_EQ(statsTotal(a, b, 0x40000000u | 7u), 0.0);
    debug_set_output(nullptr);
    EXPECT_NE(testdebug::text.find("Invalid damageType specified to DamageStatistics::GetDamageInfo."),
              std::string::npos);
    statsReset();
}

}  // namespace

namespace {

TEST(DamageParamsTest, NamedDefaultsResolveByNameAndShipLinesWin)
{
    // Named defaults are kept globally, so any left by other tests are dropped before this one
    // defines its own.
    resourceFreeDamageParameters();
    // The line gives the name and then the shares to the parent, to the children and for repair. A
    // return of 1 means that it was accepted.
    ASSERT_EQ(resourceDefineDamageParameters("Phasers : 0.5 : 0.25 : 0.1"), 1);
    // The lower-case name must still find the default defined as Phasers, so names are matched
    // without regard to case.
    Resource* phasers = resourceNew("phasers", kResNewOperational, 0.0f, 1.0f, nullptr, nullptr);
    Resource* bank = resourceNew("Phasers", kResNewOperational, 0.0f, 1.0f, nullptr, nullptr);
    Resource* own = resourceNew("Phasers", kResNewOperational, 0.0f, 1.0f, nullptr, nullptr);
    Resource* other = resourceNew("Odd", kResNewOperational, 0.0f, 1.0f, nullptr, nullptr);
    // The bank is not in the list passed to the resolver, so it can only be reached by walking
    // down from its parent.
    resourceAddSubresource(phasers, bank);
    static const DamageParameters mine{1, 0.9f, 0.9f, 0.9f};
    own->damageParams = &mine;
    Resource* tops[] = {phasers, own, other};
    damageParamsResolve(tops, 3);
    // This comes first because the equality below would also hold if both systems had fallen back
    // to the general default.
    ASSERT_NE(phasers->damageParams, damageParamsDefault());
    EXPECT_EQ(phasers->damageParams, bank->damageParams);  // one record per named default
    EXPECT_FLOAT_EQ(phasers->damageParams->toParent, 0.5f);
    EXPECT_FLOAT_EQ(phasers->damageParams->toChildren, 0.25f);
    EXPECT_FLOAT_EQ(phasers->damageParams->repairShare, 0.1f);
    EXPECT_EQ(own->damageParams, &mine);
    EXPECT_EQ(other->damageParams, damageParamsDefault());
    // The resources point at parameter records, so they are freed before those records are.
    for (Resource* r : tops) {
        resourceFree(r);
    }
    damageParamsFreeAll();
    resourceFreeDamageParameters();
}

}  // namespace

namespace {

TEST_F(DamageModelTest, AFreedAttackerIsForgottenByTheShipsItHit)
{
    addArea({hull_});
    Ship* attacker = testship::makeShip(100.0f);
    // The hit names area 0 and not the area 1 made above, and the attacker is recorded all the
    // same.
    shipDamageArea(ship_, 0, 10.0f, attacker, 0, 0, 0);
    ASSERT_EQ(ship_->lastAttacker, attacker);
    // Freeing a ship has to clear the pointers other ships keep to it, or lastAttacker would go on
    // pointing at freed memory.
    shipFree(attacker);
    EXPECT_EQ(ship_->lastAttacker, nullptr);
}

}  // namespace
