/*
 * Drives the processes that ram an enemy or blow the ship up, and the monitors and tests that go
 * with them. Processes that set off an explosion keep returning RUNNING, so the tests read the
 * ship's dying flag to learn whether it happened. Ramming also writes a commanded position, from
 * which one step's speed is recovered. Ships get their systems from a helper, because a missing,
 * destroyed or failing system decides several of the results.
 */
#include "game/ai/tasks/selfdestruct.h"

#include <cstdlib>

#include "game/ai/plans/perceivedship.h"
#include "game/ship/resource.h"
#include "tests/game/ai/tasks/task_world.h"
#include "tests/support/scanner_tuning.h"
#include "tests/support/fake_clock.h"

namespace selfdestruct_test {

namespace {

using namespace tasktest;

constexpr double kDt = 0.01;

bool Dying(const Ship* ship)
{
    return (ship->flags & kShipDying) != 0;
}

// Builds a system and hangs it on the ship's top level, or under parent when one is given; ship is
// then not used. A parent's child array must come from malloc or be null, since it is grown with
// realloc.
Resource* GiveSystem(Ship* ship, const char* name, float efficiency, Resource* parent = nullptr)
{
    Resource* r = resourceNew(name, 0, 0.0f, efficiency, nullptr, nullptr);
    if (parent == nullptr) {
        motiontest::AddTopResource(ship, r);
        return r;
    }
    const int n = parent->numResources;
    // For a parent without children the old array is null and realloc acts as malloc. The count
    // goes up after the new slot is filled.
    parent->subresources = static_cast<Resource**>(std::realloc(parent->subresources, sizeof(Resource*) * (n + 1)));
    parent->subresources[n] = r;
    parent->numResources = n + 1;
    r->parent = parent;
    return r;
}

TEST(SelfDestruct, RammingExplodesOnlyStrictlyInsideContactAndNeedsAWarpDrive)
{
    struct Case {
        double distance;
        bool explodes;
    };
    // Radii 10 + 10 + 1000: contact is strict.
    const Case cases[] = {{1020.0, false}, {1019.9, true}, {5000.0, false}};
    for (const Case& c : cases) {
        aiworld::World world(kDt);
        Ship* own = MakeShip(world, "Own", 1, RVector());
        own->warp = GiveSystem(own, "Warp", 1.0f);
        Ship* enemy = MakeShip(world, "Enemy", 2, RVector(0, 0, c.distance));
        Command out;
        BlowUpNearEnemy ram(NewObjectCell(enemy), out.position, out.facing);
        EXPECT_EQ(StepOn(own, ram), RProcess::RUNNING) << c.distance;
        EXPECT_EQ(Dying(own), c.explodes) << c.distance;
        EXPECT_EQ(StepOn(own, ram), RProcess::RUNNING) << c.distance;  // a dying ship rams on
    }
    aiworld::World world(kDt);
    Ship* own = MakeShip(world, "Own", 1, RVector());
    // At 100 the enemy is far inside contact range, so the failures below come from the warp drive
    // alone.
    Ship* enemy = MakeShip(world, "Enemy", 2, RVector(0, 0, 100));
    Command out;
    BlowUpNearEnemy noWarp(NewObjectCell(enemy), out.position, out.facing);
    EXPECT_EQ(StepOn(own, noWarp), RProcess::FAILED);
    // The drive now exists but is destroyed, which must count the same as having none.
    own->warp = GiveSystem(own, "Warp", 0.0f);
    own->warp->flags |= kResDestroyed;
    BlowUpNearEnemy brokenWarp(NewObjectCell(enemy), out.position, out.facing);
    EXPECT_EQ(StepOn(own, brokenWarp), RProcess::FAILED);
    EXPECT_FALSE(Dying(own));
}

TEST(SelfDestruct, RammingSpeedFollowsTheEnemysMotionWithinFiveAndTheTopSpeed)
{
    struct Case {
        double topSpeed;
        double enemyAway;  // the enemy's speed away from the ship
        double speed;
    };
    // The speed is the top speed plus the enemy's speed away, kept between 5 and the top speed,
    // whichever of the two is larger being the upper bound. 400 + 100 is cut to 400, 400 - 100
    // gives 300 and 400 - 1000 is raised to 5. With a top speed of 2 the bounds swap: 102 is cut
    // to 5, while 2 - 100 and 2 - 0.5 are raised to 2.
    const Case cases[] = {{400.0, 100.0, 400.0}, {400.0, -100.0, 300.0}, {400.0, -1000.0, 5.0},
                          {2.0, 100.0, 5.0},     {2.0, -100.0, 2.0},     {2.0, -0.5, 2.0}};
    for (const Case& c : cases) {
        aiworld::World world(kDt);
        Ship* own = MakeShip(world, "Own", 1, RVector());
        own->warp = GiveSystem(own, "Warp", 1.0f);
        own->impulse->output = static_cast<float>(c.topSpeed);
        // Far outside contact range, so the ship flies on and the speed can be read.
        Ship* enemy = MakeShip(world, "Enemy", 2, RVector(0, 0, 100000));
        motiontest::SetLocalVelocity(enemy, 0, 0, c.enemyAway);
        Command out;
        BlowUpNearEnemy ram(NewObjectCell(enemy), out.position, out.facing);
        StepOn(own, ram);
        // From the origin, one step covers speed x 0.01, such as 3 units at 300.
        EXPECT_NEAR(out.Position().z, c.speed * kDt, 1e-6) << c.topSpeed << " " << c.enemyAway;
    }
}

TEST(SelfDestruct, ExplodesWhenTheNearestVisibleHostileComesNearOrAtOnce)
{
    testtuning::Sight sight;
    aiworld::World world(kDt);
    aiworld::World::MakeEnemies(1, 2);
    Ship* own = MakeShip(world, "Own", 1, RVector());
    Ship* reference = MakeShip(world, "Reference", 1, RVector(0, 0, -9000));
    reference->radius = 100.0f;
    Ship* enemy = MakeShip(world, "Enemy", 2, RVector(0, 0, 700));
    // The limit is 710 and the enemy is 700 from the ship. The reference lends its radius and not
    // its place: from its own position the enemy is 9700 away.
    BlowUpWhenEnemyNear near(NewObjectCell(reference), NewDoubleCell(600.0));  // within 100 + 10 + 600
    EXPECT_EQ(StepOn(own, near), RProcess::RUNNING);
    EXPECT_TRUE(Dying(own));

    // A cloaked enemy, never seen, leaves another ship at the same distance alone.
    Ship* other = MakeShip(world, "Other", 1, RVector(0, 0, 1000));
    enemy->flags |= kShipCloaked;
    // Checks the premise: this ship has not seen the enemy. The two are 300 apart, so distance is
    // not what holds the explosion back.
    EXPECT_GT(GetShipAI(other)->GetPerception(enemy)->GetTimeSinceSeen(), 0.0);
    BlowUpWhenEnemyNear unseen(NewObjectCell(reference), NewDoubleCell(600.0));
    StepOn(other, unseen);
    EXPECT_FALSE(Dying(other));

    BlowUp now;
    EXPECT_EQ(StepOn(other, now), RProcess::RUNNING);
    EXPECT_TRUE(Dying(other));
    EXPECT_EQ(StepOn(other, now), RProcess::RUNNING);
}

TEST(SelfDestruct, NotClosingFailsFromTheTenthSampleAboveTheFloorOnly)
{
    struct Case {
        double floor;
        double closingPerStep;
        int failsAt;  // 0: never within 30 steps
    };
    // Period 0: a sample every step, the first step's included.
    const Case cases[] = {{100.0, 0.0, 10}, {600.0, 0.0, 0}, {500.0, 0.0, 0}, {100.0, 1.0, 0}, {100.0, -1.0, 10}};
    for (const Case& c : cases) {
        aiworld::World world(kDt);
        Ship* own = MakeShip(world, "Own", 1, RVector());
        Ship* other = MakeShip(world, "Other", 2, RVector(0, 0, 500));
        FailWhenNotClosingDistanceTo monitor(NewObjectCell(other), NewDoubleCell(c.floor), NewDoubleCell(0.0));
        int failedAt = 0;
        for (int step = 1; step <= 30 && failedAt == 0; ++step) {
            if (StepOn(own, monitor) == RProcess::FAILED) {
                failedAt = step;
            }
            // Moved after the step, so the first sample sees the full 500.
            other->model->position.z -= static_cast<float>(c.closingPerStep);
        }
        EXPECT_EQ(failedAt, c.failsAt) << c.floor << " " << c.closingPerStep;
    }
}

TEST(SelfDestruct, MarksTestsAndTheLastStand)
{
    aiworld::World world(kDt);
    Ship* own = MakeShip(world, "Own", 1, RVector());
    Ship* other = MakeShip(world, "Other", 2, RVector(0, 0, 500));
    SetShipToldToAttack mark(NewObjectCell(other));
    EXPECT_EQ(StepOn(own, mark), RProcess::SUCCEEDED);
    EXPECT_EQ(GetShipAI(own)->enemyToKill, other);
    ClearShipToldToAttack clear;
    EXPECT_EQ(StepOn(own, clear), RProcess::SUCCEEDED);
    EXPECT_EQ(GetShipAI(own)->enemyToKill, nullptr);

    // A need of 0 is met at once, although this test gives neither ship transporters. A need of
    // 0.5 leaves the process waiting instead of failing.
    SucceedWhenTransportersPowerfulEnough none(NewObjectCell(other), NewDoubleCell(0.0));
    EXPECT_EQ(StepOn(own, none), RProcess::SUCCEEDED);
    SucceedWhenTransportersPowerfulEnough strong(NewObjectCell(other), NewDoubleCell(0.5));
    EXPECT_EQ(StepOn(own, strong), RProcess::RUNNING);

    SucceedWhenShipDestroyed gone(NewObjectCell(other));
    EXPECT_EQ(StepOn(own, gone), RProcess::RUNNING);
    // Naming no ship counts as the ship being destroyed.
    SucceedWhenShipDestroyed nobody(NewObjectCell(nullptr));
    EXPECT_EQ(StepOn(own, nobody), RProcess::SUCCEEDED);

    struct Case {
        const char* what;
        uint64_t flags;
        float efficiency;
        bool nested;
        int needs;
    };
    // Only a critical system can call for the last stand, and it is found under two parents that
    // are not critical themselves. An efficiency of 0.05 is too low, while 0.1 is still enough.
    const Case cases[] = {{"healthy", kResCritical, 0.5f, true, 0},
                          {"critical failing deep down", kResCritical, 0.05f, true, 1},
                          {"critical failing on top", kResCritical, 0.05f, false, 1},
                          {"plain failing", 0, 0.0f, true, 0},
                          {"critical at 0.1", kResCritical, 0.1f, true, 0}};
    for (const Case& c : cases) {
        // A new ship for each case keeps the failing systems of earlier cases out of the result.
        Ship* ship = MakeShip(world, "Case", 1, RVector());
        Resource* top = GiveSystem(ship, "Top", 1.0f);
        // The inner call runs first, so Mid hangs under Top before Deep is hung under Mid.
        Resource* system = c.nested ? GiveSystem(ship, "Deep", c.efficiency, GiveSystem(ship, "Mid", 1.0f, top))
                                    : GiveSystem(ship, "Flat", c.efficiency);
        system->flags |= c.flags;
        EXPECT_EQ(ShipNeedsLastStand(ship), c.needs) << c.what;
    }
    Ship* dying = MakeShip(world, "Dying", 1, RVector());
    dying->flags |= kShipDying;
    EXPECT_EQ(ShipNeedsLastStand(dying), 1);
    // Being a hulk outweighs dying: there is nothing left to make a stand with.
    dying->flags2 |= kShip2Hulk;
    EXPECT_EQ(ShipNeedsLastStand(dying), 0);
}

}  // namespace

}  // namespace selfdestruct_test
