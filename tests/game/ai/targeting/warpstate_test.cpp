// The warp marks and what the rest of the game asks of them, the bookkeeping processes of a warp
// (control, the cruise between star systems, the clean-up) and the destinations written into the
// warping ship.
#include <gtest/gtest.h>

#include <cmath>

#include "game/ai/core/rshipai.h"
#include "game/ai/targeting/warpdest.h"
#include "game/ai/targeting/warpflight.h"
#include "game/ai/targeting/warpprocs.h"
#include "game/ai/targeting/warpstate.h"
#include "game/ai/tasks/procvars.h"
#include "game/base/clock.h"
#include "game/ship/bridge_screen.h"
#include "game/ship/escort.h"
#include "game/ship/ship_draw.h"
#include "game/ship/ship_player.h"
#include "game/station/letterbox.h"
#include "game/ship/ship_services.h"
#include "tests/game/ai/targeting/warp_world.h"
#include "tests/support/fake_clock.h"

namespace warpstate_test {

namespace {

using aiworld::StepFor;

class WarpState : public warpworld::WarpWorld {};

TEST_F(WarpState, MarksDecideWhichPredicatesHold)
{
    Ship* own = Warper("Watcher", {0, 0, 0});
    Ship* other = Warper("Leaver", {0, 0, 5000});
    other->warpPosition[2] = 20000.0f;  // arrival here, in system (0, 0, 0)
    struct Case {
        const char* what;
        uint32_t flags;
        uint32_t flags2;
        bool destroyed;
        int sequence;
        int inWarp;
        double distance;
    };
    const Case cases[] = {
        {"no mark", 0, 0, false, 0, 0, -1.0},
        {"warp control alone", kWarpControl, 0, false, 1, 0, -1.0},
        {"warping out", kWarpingOut, 0, false, 1, 1, 20000.0},
        {"arriving", kWarpArriving, 0, false, 1, 1, 20000.0},
        {"in warp travel", 0, kWarpTravel2, false, 1, 1, 20000.0},
        {"warping out but destroyed", kWarpingOut, 0, true, 0, 0, -1.0},
    };
    for (const Case& c : cases) {
        other->flags = (other->flags & ~(kWarpControl | kWarpingOut | kWarpArriving | kShipDestroyed)) | c.flags |
                       (c.destroyed ? static_cast<uint32_t>(kShipDestroyed) : 0u);
        other->flags2 = (other->flags2 & ~kWarpTravel2) | c.flags2;
        EXPECT_EQ(IsShipInWarpSequence(other), c.sequence) << c.what;
        EXPECT_EQ(IsShipInWarp(other), c.inWarp) << c.what;
        EXPECT_DOUBLE_EQ(DistanceToShipWarpArrival(own, other), c.distance) << c.what;
        EXPECT_EQ(IsShipWarpingToMySystem(own, other), c.inWarp) << c.what;
        EXPECT_EQ(IsShipWarpingWithinMySystem(own, other), c.inWarp) << c.what;
    }
    // Bound for another system: none of the arrival predicates hold.
    other->flags = (other->flags & ~kShipDestroyed) | kWarpingOut;
    other->warpGalacticDestination[0] = 3.0f;
    EXPECT_DOUBLE_EQ(DistanceToShipWarpArrival(own, other), -1.0);
    EXPECT_EQ(IsShipWarpingToMySystem(own, other), 0);
    EXPECT_EQ(IsShipWarpingNear(own, other, 1e9), 0);
    other->warpGalacticDestination[0] = 0.0f;
    // Nearness is strict, and any mark counts, even on a dead ship.
    other->flags = kWarpControl | kShipDestroyed;
    EXPECT_EQ(IsShipWarpingNear(own, other, 20000.0), 0) << "exactly the range away";
    EXPECT_EQ(IsShipWarpingNear(own, other, 20000.5), 1);
    other->flags = 0;
}

TEST_F(WarpState, WarpAIInitTakesControlOnceAndLetsGoOfATow)
{
    Ship* own = Warper("Tug", {0, 0, 0});
    Ship* held = Warper("Barge", {0, 0, -500});
    own->tractorTarget = held;
    held->tractoredBy = own;
    RShipAI* agent = GetShipAI(own);

    // Already warping (drive engaged, warping out): nothing changes.
    own->warp->flags |= kResOnline;
    own->flags |= kWarpingOut;
    WarpAIInit refused;
    EXPECT_EQ(StepFor(agent, refused), RProcess::FAILED);
    EXPECT_EQ(own->flags & (kWarpControl | kWarpingOut), kWarpingOut);
    EXPECT_EQ(own->flags2 & kWarpHook2, 0u);
    EXPECT_EQ(own->tractorTarget, held);

    own->flags &= ~kWarpingOut;
    WarpAIInit init;
    EXPECT_EQ(StepFor(agent, init), RProcess::SUCCEEDED);
    EXPECT_NE(own->flags & kWarpControl, 0u);
    EXPECT_NE(own->flags2 & kWarpHook2, 0u);
    EXPECT_EQ(own->tractorTarget, nullptr);
    EXPECT_EQ(held->tractoredBy, nullptr);
    EXPECT_NE(testdebug::text.find("WARPAIINIT CALLED FOR Tug"), std::string::npos);
}

// A cruise from system (0,0,0) to the destination, stepped every 100 ms of both clocks.
class Cruise : public WarpState {
protected:
    int Run(Ship* ship, int limit = 100)
    {
        InterSystemWarpCruise cruise;
        RShipAI* agent = GetShipAI(ship);
        for (int i = 1; i <= limit; ++i) {
            if (StepFor(agent, cruise) != RProcess::RUNNING) {
                return i;
            }
            testclock::advance(100);
        }
        return -1;
    }
    static void Bound(Ship* ship, float gx, const RVector& arrival)
    {
        for (int i = 0; i < 3; ++i) {
            ship->warpGalacticPosition[i] = 0.0f;
            ship->warpGalacticDestination[i] = 0.0f;
        }
        ship->warpGalacticDestination[0] = gx;
        arrival.ToFloats(ship->warpPosition);
    }
};

TEST_F(Cruise, LastsThreeWallSecondsAndEntersShortOfTheArrivalPoint)
{
    Ship* own = Warper("Runner", {0, 0, 0});
    Ship* towed = Warper("Barge", {300, 0, -400});
    own->tractorTarget = towed;
    towed->tractoredBy = own;
    Bound(own, 1.0f, {1000, 2000, 3000});
    own->flags |= kWarpingOut | kWarpControl;
    // The first step starts the clocks; 30 steps of 100 ms later the three seconds are up.
    EXPECT_EQ(Run(own), 31);
    EXPECT_EQ(own->system[0], 1);
    EXPECT_EQ(own->flags & (kWarpControl | kWarpingOut | kWarpInvulnerable), 0u);
    EXPECT_NE(own->flags & kWarpArriving, 0u);
    EXPECT_EQ(own->flags2 & (kWarpTravel2 | kWarpTravelBegun2), 0u);
    // Entered 800000 short along the travel direction (+x), facing it.
    EXPECT_NEAR(ShipPosition(own).x, 1000.0 - 800000.0, 1.0);
    EXPECT_NEAR(ShipPosition(own).z, 3000.0, 1.0);
    EXPECT_NEAR(ShipOrientation(own).GetColumn(2).x, 1.0, 1e-6);
    // The towed ship keeps its world offset and comes along.
    EXPECT_EQ(towed->system[0], 1);
    EXPECT_NEAR(ShipPosition(towed).x, ShipPosition(own).x + 300.0, 1.0);
    EXPECT_NEAR(ShipPosition(towed).z, ShipPosition(own).z - 400.0, 1.0);
    EXPECT_NEAR(own->warpGalacticPosition[0], 1.0f, 1e-6);
}

// The player arrives looking out of the ship: "Fullview" is chosen whichever screen was up when
// the warp began, and the letterbox of the departure ends.
TEST_F(Cruise, ThePlayerArrivesLookingOutOfTheShip)
{
    Ship* own = Warper("Runner", {0, 0, 0});
    ASSERT_NE(shipDefineScreen(own, "Fullview", nullptr), nullptr);
    ASSERT_NE(shipDefineScreen(own, "Bridge", nullptr), nullptr);
    ASSERT_EQ(shipSelectScreen(own, "Bridge"), 1);
    shipSetPlayer(own);
    letterboxStart();
    Bound(own, 1.0f, {1000, 2000, 3000});
    own->flags |= kWarpingOut | kWarpControl;
    EXPECT_EQ(Run(own), 31);
    ASSERT_NE(own->screenSet->current, nullptr);
    EXPECT_STREQ(static_cast<BridgeScreen*>(own->screenSet->current)->name, "Fullview");
    EXPECT_EQ(letterboxIsOn(), 0);
    shipSetPlayer(nullptr);
}

TEST_F(Cruise, EntryPointsStayInsideTheSystemAndNeverLoseTheirDirection)
{
    // Far out along +x the entry is pulled back toward the galactic destination (taken as a point)
    // until it lies within 2^26.
    const RVector far = WarpArrivalEntryPoint({1e9, 0, 0}, {-1, 0, 0}, {10, 0, 0}, false);
    EXPECT_LE(far.x, 67108864.0);
    EXPECT_GE(far.x, 67108864.0 - 1.0);
    EXPECT_NEAR(WarpArrivalEntryPoint({0, 0, 0}, {0, 0, 1}, {0, 0, 0}, true).z, -800000.0 + 1000.0, 1e-6)
        << "a warp begun by the warp-travel module comes 1000 nearer";

    // A cruise whose destination is the present galactic position: the ship's nose stands in for
    // the travel direction, and nothing becomes NaN.
    Ship* own = Warper("Looper", {0, 0, 0});
    Bound(own, 0.0f, {0, 0, 0});
    EXPECT_EQ(Run(own), 31);
    EXPECT_EQ(world_.CheckFinite(), "");
    EXPECT_NEAR(ShipPosition(own).z, -800000.0, 1.0);
}

TEST_F(WarpState, CleanupHandsThePlayersShipToItsHelmOrLeavesTheAIAsItWas)
{
    Ship* own = Warper("Flagship", {0, 0, 0});
    Ship* target = Warper("Mark", {0, 0, 9000}, 2);
    shipSetPlayer(own);
    RShipAI* agent = GetShipAI(own);
    struct Case {
        const char* what;
        bool autopilot;
        int mode;
        bool targeted;
        uint32_t aiAfter;
        const char* plan;
    };
    const Case cases[] = {
        {"no autopilot", false, 0, false, 0, nullptr},
        {"maintain course", true, 2, false, 0, nullptr},
        {"pursue without a target", true, 1, false, 0, nullptr},
        {"pursue the target", true, 1, true, kShipAIOn | kShipAIFlies, "HelmsmanFollowTargetPlan"},
        {"mode 3: untouched", true, 3, false, kShipAIOn | kShipAIFlies, nullptr},
    };
    for (const Case& c : cases) {
        SetShipAIFlags(own, kShipAIOn | kShipAIFlies);
        own->flags2 = c.autopilot ? own->flags2 | kShip2GunneryView : own->flags2 & ~kShip2GunneryView;
        own->helmOrder = c.mode;
        own->targetKind = c.targeted ? 1 : 0;
        own->targetShip = c.targeted ? target : nullptr;
        own->target = c.targeted ? target : nullptr;
        own->flags |= kWarpingOut | kWarpArriving;
        own->warpTurnTimer = 4.0;
        WarpCleanup cleanup(NewIntCell(1), NewIntCell(1));
        EXPECT_EQ(StepFor(agent, cleanup), RProcess::SUCCEEDED) << c.what;
        EXPECT_EQ(own->aiFlags & (kShipAIOn | kShipAIFlies), c.aiAfter) << c.what;
        EXPECT_EQ(IsShipInWarpSequence(own), 0) << c.what;
        EXPECT_EQ(own->warpTurnTimer, 0.0) << c.what;
        if (c.plan != nullptr) {
            EXPECT_STREQ(GetShipAIPlanName(own), c.plan) << c.what;
        }
    }
    own->targetKind = 0;
    own->target = nullptr;
    own->targetShip = nullptr;
}

TEST_F(WarpState, ACleanupDestroyedBeforeItRanStillClearsTheMarks)
{
    Ship* own = Warper("Quitter", {0, 0, 0});
    RShipAI* agent = GetShipAI(own);
    own->flags |= kWarpControl | kWarpingOut;
    own->flags2 |= kWarpHook2 | kWarpTravel2;
    {
        // Bound to the agent by one step of a process beside it, as in a tree.
        auto* cleanup = new WarpCleanup(NewIntCell(0), NewIntCell(1));
        cleanup->SetReactor(agent->Reactor());
        delete cleanup;
    }
    EXPECT_EQ(IsShipInWarpSequence(own), 0);
    EXPECT_EQ(own->flags2 & (kWarpHook2 | kWarpTravel2), 0u);
}

// The runner has already warped on to sector 1, system 3; the chaser, whose record still names
// a planet at home from an earlier warp, sets out after it, and a wingman follows the chaser.
TEST_F(Cruise, AChaseIntoAnotherSystemTakesTheChasersFollowersThere)
{
    const int home[3] = {0, 0, 0};
    Ship* runner = Warper("Runner", {0, 0, 300000});
    runner->sector[0] = 1;
    runner->system[0] = 3;
    Ship* chaser = Warper("Chaser", {0, 0, 0});
    warpSetDestination(chaser, home, home, home, 2);
    SetupWarpWhereTargetShipWarpingTo chase(NewObjectCell(runner), NewVectorCell({}), NewVectorCell({}));
    ASSERT_EQ(StepFor(GetShipAI(chaser), chase), RProcess::SUCCEEDED);
    const int* record = warpGetDestination(chaser);
    ASSERT_NE(record, nullptr);
    const int expected[kWarpDestinationFields] = {0, 0, 0, 1, 0, 0, 3, 0, 0, -1};
    for (int i = 0; i < kWarpDestinationFields; ++i) {
        EXPECT_EQ(record[i], expected[i]) << i;
    }

    // The chaser is away: its wingman takes the chain out of the system and arrives where the
    // runner went.
    chaser->warp->flags |= kResOnline;
    chaser->flags |= kWarpingOut;
    Ship* wing = Warper("Wing", {0, 0, -5000});
    RShipAI* agent = GetShipAI(wing);
    SetupWarpWhereTargetShipWarpingTo follow(NewObjectCell(chaser), NewVectorCell({}), NewVectorCell({}));
    ASSERT_EQ(StepFor(agent, follow), RProcess::SUCCEEDED);
    SucceedIfTargetShipWarpsToSameSystem_ElseFail branch(NewObjectCell(chaser));
    EXPECT_EQ(StepFor(agent, branch), RProcess::FAILED) << "the chain between systems, not a warp at home";
    wing->flags |= kWarpingOut | kWarpControl;
    EXPECT_GT(Run(wing), 0);
    EXPECT_EQ(wing->sector[0], 1);
    EXPECT_EQ(wing->system[0], 3);
    chaser->flags &= ~kWarpingOut;
}

class WarpDestinations : public warpworld::WarpWorld {};

TEST_F(WarpDestinations, TravelTimeRunsFromTwoAndThreeQuarterDaysToHalfADayPerUnit)
{
    Ship* own = Warper("Clock", {0, 0, 0});
    const int q[3] = {0, 0, 0};
    const int s[3] = {0, 0, 0};
    const int y[3] = {2, 0, 0};
    struct Case {
        float factor;
        double daysPerUnit;
    };
    // A ship's warp factor stops at 9.99, just short of the half day.
    for (const Case& c : {Case{0.5f, 2.75}, Case{1.0f, 2.75}, Case{5.5f, 1.625}, Case{12.0f, 2.75 - 2.25 * 8.99 / 9.0}}) {
        own->warp->data.f = c.factor;
        own->warp->output = 20.0f;
        EXPECT_NEAR(GetWarpTravelTime(own, q, s, y), 2.0 * c.daysPerUnit * 86400.0, 1.0) << c.factor;
    }
    // The drive's output caps the factor.
    own->warp->data.f = 9.0f;
    own->warp->output = 1.0f;
    EXPECT_NEAR(GetWarpTravelTime(own, q, s, y), 2.0 * 2.75 * 86400.0, 1e-6);
}

TEST_F(WarpDestinations, ArrivalNearAPlanetKeepsOutOfItsBeltSlab)
{
    // Vesta at the origin, its belt in the x-z plane (tilt 0: normal +y), 2000 thick: 17000 clear.
    planet_->model->position = Vec3{0.0f, 0.0f, 0.0f};
    Ship* own = Warper("Visitor", {0, 0, -200000});
    const int here[3] = {0, 0, 0};
    struct Case {
        double y;
        double expected;
    };
    for (const Case& c : {Case{5000.0, 17000.0}, Case{-5000.0, -17000.0}, Case{0.0, 17000.0},
                          Case{40000.0, 40000.0}}) {
        RVector direction;
        ASSERT_EQ(SetWarpDestinationNearPlanet(own, here, here, here, 2, {0, c.y, -30000}, direction), 1);
        EXPECT_NEAR(own->warpPosition[1], c.expected, 1e-3) << c.y;
        EXPECT_NEAR(own->warpPosition[2], -30000.0, 1e-3) << "approached from the ship's side";
        EXPECT_NEAR(direction.z, 1.0, 1e-9);
    }
    EXPECT_NE(own->warpDestination, nullptr);
    EXPECT_EQ(warpGetDestination(own)[kWarpPlanetField], 2);
    // Not a planet, sun or moon; no such body.
    RVector direction;
    EXPECT_EQ(SetWarpDestinationNearPlanet(own, here, here, here, 0, {}, direction), 0);
    EXPECT_EQ(SetWarpDestinationNearPlanet(own, here, here, here, 7, {}, direction), 0);
    EXPECT_NE(testdebug::text.find("Body given to SetWarpDestinationNearPlanet not a planet, sun or moon.\n"),
              std::string::npos);
    EXPECT_NE(testdebug::text.find("Invalid body handle given to SetWarpDestinationNearPlanet"), std::string::npos);
}

TEST_F(WarpDestinations, AWingmanWithoutAFormationOffsetWarpsBesideItsBoss)
{
    Ship* boss = Warper("Boss", {0, 0, 100000});
    Ship* wing = Warper("Wing", {0, 0, 0});
    ASSERT_NE(shipAttachEscort(boss, wing), nullptr);
    RShipAI* agent = GetShipAI(wing);
    struct Case {
        RVector offset;
        RVector expected;
    };
    // The offset grows by 7000 along itself and then loses 7000 along the boss's approach axis.
    for (const Case& c : {Case{{0, 0, 0}, {0, 0, 100000}}, Case{{1000, 0, 0}, {8000, 0, 93000}}}) {
        EscortSlot* slot = shipGetEscortSlot(wing);
        c.offset.ToFloats(slot->offset);
        RRSVar* destination = NewVectorCell({});
        RRSVar* direction = NewVectorCell({});
        SetupWingmanWarpToBossInSameSystem setup(destination, direction);
        ASSERT_EQ(StepFor(agent, setup), RProcess::SUCCEEDED);
        const RVector* at = static_cast<const RVector*>(destination->value.p);
        EXPECT_NEAR(at->x, c.expected.x, 1e-6);
        EXPECT_NEAR(at->z, c.expected.z, 1e-6);
        EXPECT_TRUE(std::isfinite(wing->warpPosition[0])) << "a zero offset has no direction of its own";
    }
    shipDetachEscort(wing, 1);
}

}  // namespace

}  // namespace warpstate_test
