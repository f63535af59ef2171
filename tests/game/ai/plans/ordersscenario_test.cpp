// One ship each given the flee, circle-a-ship, fly-in-direction, fire-once and fly-to-then-AI-off
// orders, and a carrier that puts two fighters out and takes them back: every order is carried out,
// the figures stay finite and nothing of the AI is left once the world goes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "game/ai/core/ria.h"
#include "game/ai/core/rorders_combat.h"
#include "game/ai/core/rorders_move.h"
#include "game/ai/core/rorders_tractor.h"
#include "game/ai/core/rreactive_operators.h"
#include "game/ai/core/rshipai.h"
#include "game/ai/plans/fighters.h"
#include "game/ai/targeting/shooting.h"
#include "game/ai/targeting/weapons.h"
#include "game/ship/ship.h"
#include "tests/game/ai/tasks/arc_guns.h"
#include "tests/support/ai_weapons.h"
#include "tests/game/ai/tasks/task_world.h"

namespace ordersscenario_test {

namespace {

using tasktest::Distance;
using tasktest::MakeShip;

// Marks a fighter as inside its carrier. The scenario sets it by hand at the start, then counts a
// launch when it clears and a retrieval when it is set again.
constexpr uint32_t kAboard = 0x400000u;

// Searches depth first, child A before child B, and returns the first shot found. It descends
// through binary operators alone, so a shot below another kind of process gives null, as does a
// null process.
const RShootPhaser1x* FindShot(const RProcess* p)
{
    if (p == nullptr) {
        return nullptr;
    }
    if (const auto* shot = dynamic_cast<const RShootPhaser1x*>(p)) {
        return shot;
    }
    if (const auto* pair = dynamic_cast<const RBinaryOperator*>(p)) {
        const RShootPhaser1x* found = FindShot(pair->ChildA());
        return found != nullptr ? found : FindShot(pair->ChildB());
    }
    return nullptr;
}

// Whether the plan or any plan below it runs a shot that has fired.
bool HasFired(const RPlan* plan)
{
    // Walks the siblings and recurses into the children of each. A null plan skips the loop and
    // gives false, which ends the recursion at a leaf.
    for (; plan != nullptr; plan = plan->NextSibling()) {
        const RShootPhaser1x* shot = FindShot(plan->Process());
        if ((shot != nullptr && shot->Fired() != 0) || HasFired(plan->FirstChild())) {
            return true;
        }
    }
    return false;
}

// Outcome of one run. The first five are 0 or 1; launched and retrieved count fighters, up to 2
// each. An empty failure text means the world reported nothing wrong.
struct Figures {
    int fled = 0;
    int circled = 0;
    int flew = 0;
    int fired = 0;
    int arrived = 0;
    int launched = 0;
    int retrieved = 0;
    std::string failure;
};

// Sets up the groups far apart in one world, gives the orders, plays 3000 frames of 1/30 second,
// or 100 seconds, and records what was seen. The AI is shut down before returning so that the
// caller can check for leftovers.
Figures Play(int32_t seed)
{
    Figures f;
    aiworld::World world(1.0 / 30.0, seed);
    aiworld::World::MakeEnemies(1, 2);
    Ship* fleer = MakeShip(world, "Fleer", 1, RVector(-20000, 0, 0));
    Ship* threat = MakeShip(world, "Threat", 2, RVector(-20000, 0, 1500));
    Ship* circler = MakeShip(world, "Circler", 1, RVector(0, 0, -6000));
    Ship* hub = MakeShip(world, "Hub", 1, RVector(0, 0, 0));
    Ship* flyer = MakeShip(world, "Flyer", 1, RVector(20000, 0, 0));
    Ship* shooter = MakeShip(world, "Shooter", 1, RVector(0, 20000, 0));
    Ship* mark = MakeShip(world, "Mark", 2, RVector(2000, 20000, 0));
    Ship* traveller = MakeShip(world, "Traveller", 1, RVector(0, -20000, 0));
    Ship* carrier = MakeShip(world, "Carrier", 1, RVector(0, 0, 20000));
    carrier->radius = 100.0F;
    // These are the reference points for the distances measured below, so they must not fly off
    // themselves.
    for (Ship* still : {threat, hub, mark, carrier}) {
        still->aiFlags &= ~kShipAIFlies;
    }
    shooter->flags |= kShipVisible;
    mark->flags |= kShipVisible;
    aiweapons::AddBank(shooter, 0, 1, kBankBeam, 5000.0F);
    Ship* fighters[2] = {};
    FighterPoint point = {};
    point.start[2] = 120.0F;
    point.direction[2] = 1.0F;
    for (int i = 0; i < 2; ++i) {
        fighters[i] = MakeShip(world, i == 0 ? "Wasp" : "Hornet", 1, RVector(0, 0, 20000));
        arcguns::RepairImpulse(fighters[i]);
        fighters[i]->flags |= kAboard;
    }
    // The carrier borrows these local arrays. The pointers are taken back at the end, before the
    // arrays go out of scope.
    carrier->fighters = fighters;
    carrier->fighterCount = 2;
    carrier->fighterPoints = &point;
    carrier->fighterPointCount = 1;
    // Lets the world run for about 3.3 seconds first. The starting positions for fleeing and
    // flying are taken after this, so drift in that time does not count as progress.
    world.Step(100);

    const double fleeStart = Distance(ShipPosition(fleer), ShipPosition(threat));
    const RVector flyerStart = ShipPosition(flyer);
    EXPECT_EQ(OrderFleeShip(GetShipAI(fleer), threat), 1);
    EXPECT_EQ(OrderBuzzAroundShip(GetShipAI(circler), hub), 1);
    EXPECT_EQ(OrderFlyInDirection(GetShipAI(flyer), RVector(1, 0, 0), 300.0), 1);
    EXPECT_EQ(OrderShootPhaserOnceAt(GetShipAI(shooter), mark, 0x21), 1);
    EXPECT_EQ(OrderFlyToShipThenAIOff(GetShipAI(traveller), carrier), 1);
    RShipAI* carrierAgent = GetShipAI(carrier);
    EXPECT_EQ(OrderLaunchFighter(carrierAgent, 0, 4, nullptr), 1);
    EXPECT_EQ(OrderLaunchFighter(carrierAgent, 1, 4, nullptr), 1);

    double swept = 0.0;
    RVector lastRadial = RVector::Normalized(RVector::Difference(ShipPosition(circler), ShipPosition(hub)));
    bool out[2] = {};
    bool recalled = false;
    for (int frame = 1; frame <= 3000; ++frame) {
        world.Step();
        // The angle the circler has gone round the hub, whichever the plane of its circle.
        const RVector radial = RVector::Normalized(RVector::Difference(ShipPosition(circler), ShipPosition(hub)));
        // Rounding can push the dot product of two unit vectors slightly past 1, where acos gives
        // NaN and would spoil the sum for good; hence the clamp. The angles add up without sign,
        // and more than pi, half a turn, counts as circling.
        swept += std::acos(std::clamp(RVector::Dot(radial, lastRadial), -1.0, 1.0));
        lastRadial = radial;
        f.circled = swept > std::numbers::pi ? 1 : f.circled;
        // Once reached, the result is kept, so a fleer that later comes back still counts. The
        // circling and flying lines do the same.
        f.fled = Distance(ShipPosition(fleer), ShipPosition(threat)) > fleeStart + 4000.0 ? 1 : f.fled;
        f.flew = ShipPosition(flyer).x - flyerStart.x > 3000.0 ? 1 : f.flew;
        // Looked for in each frame and then kept, because the shot is visible only while its
        // process is still in the plan tree.
        f.fired = f.fired != 0 || HasFired(GetShipAI(shooter)->Planner()->Root()) ? 1 : 0;
        // Not kept, unlike the others: the last frame decides, so the AI must still be off at the
        // end.
        f.arrived = (traveller->aiFlags & kShipAIOn) == 0 ? 1 : 0;
        for (int i = 0; i < 2; ++i) {
            // The out flag makes each fighter count once, however long it stays outside.
            if (!out[i] && (fighters[i]->flags & kAboard) == 0) {
                out[i] = true;
                ++f.launched;
            }
        }
        // The recall waits for both fighters to be out and for 30 seconds to pass (900 frames), so
        // it cannot overtake a launch.
        if (!recalled && f.launched == 2 && frame >= 900) {
            recalled = true;
            EXPECT_EQ(OrderRetrieveFighter(carrierAgent, 0), 1);
            EXPECT_EQ(OrderRetrieveFighter(carrierAgent, 1), 1);
        }
    }
    for (Ship* fighter : fighters) {
        // Without the recalled test, a fighter that never left would still carry the flag and pass
        // as retrieved.
        f.retrieved += recalled && (fighter->flags & kAboard) != 0 ? 1 : 0;
    }
    EXPECT_LT(Distance(ShipPosition(traveller), ShipPosition(carrier)), 2000.0);
    // Read before the AI is shut down, while the world still stands as the last frame left it.
    f.failure = world.Failure();
    carrier->fighters = nullptr;
    carrier->fighterCount = 0;
    carrier->fighterPoints = nullptr;
    carrier->fighterPointCount = 0;
    world.ShutdownAI();
    return f;
}

TEST(OrdersScenario, EveryOrderIsCarriedOutAndNothingIsLeftBehind)
{
    const Figures f = Play(7);
    EXPECT_EQ(f.failure, "");
    EXPECT_EQ(f.fled, 1);
    EXPECT_EQ(f.circled, 1);
    EXPECT_EQ(f.flew, 1);
    EXPECT_EQ(f.fired, 1);
    EXPECT_EQ(f.arrived, 1);
    EXPECT_EQ(f.launched, 2);
    EXPECT_EQ(f.retrieved, 2);
    // These counters are global to the program, so a plan, process or variable left by the
    // scenario shows up here as a number above zero.
    EXPECT_EQ(RPlan::LiveCount(), 0);
    EXPECT_EQ(RProcess::LiveCount(), 0);
    EXPECT_EQ(RRSVar::InUseCount(), 0);
}

}  // namespace

}  // namespace ordersscenario_test
