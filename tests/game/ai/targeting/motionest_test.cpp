/*
 * Checks the motion estimates that aiming relies on: velocity, acceleration and turn rate derived
 * from a ship's last three recorded poses, the order in which ships move within a frame, a motion
 * step with limits, and the tests for ships in the line of fire. Poses are written straight into
 * the ship's history, so the expected numbers follow from simple division. The update order
 * depends on the ship list, on tractor links and on the observer, so the order in which ships are
 * added matters. That also holds for the line-of-fire tests, where the shooter is added last.
 */
#include "game/ai/targeting/motionest.h"

#include "engine/object.h"
#include "game/ai/motion/rmath.h"
#include "game/ai/targeting/lineoffire.h"
#include "game/ship/ship.h"
#include "game/ship/weapon.h"
#include "tests/support/ai_world.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Samples run from the oldest at index 0 to the latest at index 2. The latest is also written to
// the model, so that history and current pose agree. The two times are the intervals between
// samples, in milliseconds, not points in time.
void setHistory(Ship* s, const RVector (&p)[3], const RMatrix (&m)[3], uint32_t olderMs, uint32_t latestMs)
{
    for (int k = 0; k < 3; ++k) {
        s->historyPosition[k][0] = static_cast<float>(p[k].x);
        s->historyPosition[k][1] = static_cast<float>(p[k].y);
        s->historyPosition[k][2] = static_cast<float>(p[k].z);
        for (int i = 0; i < 9; ++i) {
            const RVector& row = m[k].row[i / 3];
            // The nine floats hold the matrix row by row: i / 3 picks the row and i % 3 the
            // component, so i = 5 is the z of row 1.
            s->historyOrientation[k][i] = static_cast<float>(i % 3 == 0 ? row.x : (i % 3 == 1 ? row.y : row.z));
        }
    }
    s->model->position = Vec3{static_cast<float>(p[2].x), static_cast<float>(p[2].y), static_cast<float>(p[2].z)};
    for (int i = 0; i < 3; ++i) {
        s->model->orientation.m[i][0] = static_cast<float>(m[2].row[i].x);
        s->model->orientation.m[i][1] = static_cast<float>(m[2].row[i].y);
        s->model->orientation.m[i][2] = static_cast<float>(m[2].row[i].z);
    }
    s->historyFrameMs[0] = olderMs;
    s->historyFrameMs[1] = latestMs;
}

struct Estimates {
    RVector world, local, acceleration, turn;
    explicit Estimates(const Ship* s) { GetShipMotionVectors(s, &world, &local, &acceleration, &turn); }
};

TEST(MotionEstimates, FiniteDifferencesOverTheHistory)
{
    aiworld::World world;
    Ship* s = world.AddShip("Mover", 1);
    const RMatrix I = RMatrix::Identity();
    setHistory(s, {RVector(5, 5, 5), RVector(5, 5, 5), RVector(5, 5, 5)}, {I, I, I}, 50, 50);
    Estimates placed(s);
    // Lengths cannot be negative, so a sum of zero proves that all three vectors are zero.
    EXPECT_EQ(RVector::Length(placed.world) + RVector::Length(placed.acceleration) + RVector::Length(placed.turn), 0.0);

    // Constant velocity along x, the ship turned to face along x: local velocity is forward.
    const RMatrix facingX = RotationMatrixFromVector(RVector(0, M_PI / 2, 0));
    // Ten units in 100 ms make 100 units per second. Both intervals cover the same distance, so
    // the acceleration is zero.
    setHistory(s, {RVector(0, 0, 0), RVector(10, 0, 0), RVector(20, 0, 0)}, {facingX, facingX, facingX}, 100, 100);
    Estimates steady(s);
    EXPECT_NEAR(steady.world.x, 100.0, 1e-3);
    EXPECT_NEAR(steady.local.z, 100.0, 1e-3);
    EXPECT_NEAR(RVector::Length(steady.acceleration), 0.0, 1e-3);
    EXPECT_NEAR(RVector::Length(steady.turn), 0.0, 1e-6);

    // A turn of 0.3 radians in the latest 50 ms.
    setHistory(s, {RVector(), RVector(), RVector()}, {I, I, RotationMatrixFromVector(RVector(0, 0.3, 0))}, 50, 50);
    Estimates turning(s);
    EXPECT_NEAR(RVector::Length(turning.turn), 0.3 / 0.05, 1e-3);

    // No latest interval: the model's stored velocity.
    s->model->localVelocity = Vec3{0, 0, 7};
    // The positions jump by 99 over an interval of 0 ms, which cannot be divided by. Getting 7
    // shows that the jump is ignored, and with the identity orientation the local and world
    // velocities are equal.
    setHistory(s, {RVector(), RVector(), RVector(0, 0, 99)}, {I, I, I}, 50, 0);
    Estimates stored(s);
    EXPECT_EQ(stored.local.z, 7.0);
    EXPECT_EQ(stored.world.z, 7.0);
}

TEST(MotionEstimates, UpdateOrderFollowsTheListAndTowing)
{
    aiworld::World world;
    Ship* tower = world.AddShip("Tower", 1);
    Ship* free = world.AddShip("Free", 1);
    Ship* towed = world.AddShip("Towed", 1);
    // Ships are added in the order Tower, Free, Towed, and without links that order decides. A
    // ship does not count as updated before itself.
    EXPECT_EQ(IsShipUpdatedBefore(tower, free), 1);
    EXPECT_EQ(IsShipUpdatedBefore(free, tower), 0);
    EXPECT_EQ(IsShipUpdatedBefore(free, free), 0);
    EXPECT_EQ(IsShipUpdatedBefore(free, towed), 1);
    tower->tractorTarget = towed;
    towed->tractoredBy = tower;
    EXPECT_EQ(IsShipUpdatedBefore(towed, free), 1) << "moved at its tower's place";
    EXPECT_EQ(IsShipUpdatedBefore(free, towed), 0);
    EXPECT_EQ(IsShipUpdatedBefore(tower, free), 0) << "the tower keeps no place of its own";
    // Both ends of the link are cleared, so that the checks below depend on the list alone.
    tower->tractorTarget = nullptr;
    towed->tractoredBy = nullptr;
    // The order follows the list when it changes after a question.
    shipMoveToFront(towed);
    EXPECT_EQ(IsShipUpdatedBefore(towed, tower), 1);
    EXPECT_EQ(IsShipUpdatedBefore(free, towed), 0);
}

// The pass order gathered once answers every question as the walk of the list does: towing
// ships consistent and half-linked, two towers on one ship, more towers than it keeps, the
// observer at either end of a question.
TEST(MotionEstimates, PassOrderAnswersAsTheListWalks)
{
    // Numbers are indexes into the twelve ships of a case. With back false only the tower's
    // pointer is set, so the towed ship names another tower or none.
    struct Link {
        int tower;
        int towed;  // -1: a tower whose towed ship does not name it back
        bool back;
    };
    struct Case {
        const char* what;
        std::vector<Link> links;
        int observer;  // -1 none
    };
    const Case cases[] = {
        {"no links", {}, -1},
        {"a tower after its ship", {{5, 2, true}}, -1},
        {"a tower before its ship", {{1, 6, true}}, -1},
        {"half links", {{3, 0, false}, {7, 4, false}}, -1},
        {"two towers on one ship", {{2, 9, true}, {6, 9, false}}, -1},
        {"more towers than kept", {{0, 1, true}, {2, 3, true}, {4, 5, true}, {6, 7, true}, {8, 9, true},
                                   {10, 11, true}, {1, 3, false}, {3, 5, false}, {5, 7, false}}, -1},
        {"the observer", {{4, 8, true}}, 3},
    };
    for (const Case& c : cases) {
        aiworld::World world;
        std::vector<Ship*> ships;
        for (int i = 0; i < 12; ++i) {
            ships.push_back(world.AddShip("Ship", 1));
        }
        for (const Link& link : c.links) {
            ships[static_cast<size_t>(link.tower)]->tractorTarget = ships[static_cast<size_t>(link.towed)];
            if (link.back) {
                ships[static_cast<size_t>(link.towed)]->tractoredBy = ships[static_cast<size_t>(link.tower)];
            }
        }
        // The observer is set before any pass order is built, because each order gathers its facts
        // once, in its constructor.
        shipSetObserver(c.observer >= 0 ? ships[static_cast<size_t>(c.observer)] : nullptr);
        int differences = 0;
        for (const Ship* a : ships) {
            const ShipPassOrder order(a);
            int index = 0;
            // The index has to advance together with b, since UpdatedBefore takes the ship and its
            // place in the list as a pair. Each case compares all 12 x 12 = 144 pairs, a ship
            // against itself included.
            for (Ship* b = shipNext(nullptr); b != nullptr; b = shipNext(b), ++index) {
                differences += order.UpdatedBefore(b, index) != IsShipUpdatedBefore(a, b) ? 1 : 0;
            }
        }
        EXPECT_EQ(differences, 0) << c.what;
        // The observer is not part of the world, so it is cleared here before this case's ships
        // go.
        shipSetObserver(nullptr);
        for (Ship* s : ships) {
            s->tractorTarget = nullptr;
            s->tractoredBy = nullptr;
        }
    }
}

TEST(MotionEstimates, ALimitedStepClampsEachAxis)
{
    RVector position;
    RVector velocity(0, 0, 90);
    RMatrix orientation = RMatrix::Identity();
    RVector spin;
    // In order: angular acceleration, turn rate, linear acceleration and speed, each limited per
    // axis. The requested 50 along z is cut to 10, and the requested -3 about y to -1.
    const MotionLimits limits{RVector(1, 1, 1), RVector(0.5, 0.5, 0.5), RVector(10, 10, 10), RVector(100, 100, 100)};
    IntegrateLimitedMotion(position, velocity, orientation, spin, RVector(0, 0, 50), RVector(0, -3, 0), limits, 1.0);
    EXPECT_EQ(spin.y, -0.5) << "acceleration -1, then the rate limit";
    EXPECT_EQ(velocity.z, 100.0) << "90 + 10, at the limit";
    // A distance of 100 in one second shows that the step uses the new velocity, not the 90 it
    // started with.
    EXPECT_NEAR(RVector::Length(position), 100.0, 1e-9);
    EXPECT_NEAR(position.x, -100.0 * std::sin(0.5), 1e-9) << "moved along the turned axis";
}

// The shooter stands last in the list (so the others have moved this frame); its beam mount at
// the origin fires along +z.
struct LineOfFire : ::testing::Test {
    aiworld::World world;
    WeaponBank bank{};
    WeaponMount mount{};
    Ship* add(const char* name, const RVector& at, float radius)
    {
        Ship* s = world.AddShip(name, 1, at);
        s->radius = radius;
        return s;
    }
    void SetUp() override
    {
        bank.flags = 0x80;
        bank.maxSpeed = 5000.0f;
        // The call under test receives only the mount, so the bank has to be reachable through it.
        mount.bank = &bank;
    }
    int blocked(const Ship* shooter, const Ship* target)
    {
        const double origin[3] = {0, 0, 0};
        const double u[3] = {0, 0, 1};
        return IsLineOfFireBlocked(shooter, &mount, target, 0.1, 0.5, origin, u);
    }
};

TEST_F(LineOfFire, OnlyShipsNearTheLineAndAheadAreFollowed)
{
    // At 1500 units and 40 degrees the far ship's centre is about 964 from the line, less than its
    // radius of 1000. Its sphere does cross the line, so the first answer of 0 means that it was
    // not followed. At 800 units the bearing is the same and only the distance has changed.
    const double s40 = std::sin(40 * M_PI / 180);
    const double c40 = std::cos(40 * M_PI / 180);
    add("Behind", RVector(0, 0, -50), 1000.0f);
    Ship* far = add("Far", RVector(1500 * s40, 0, 1500 * c40), 1000.0f);
    Ship* target = add("Target", RVector(0, 0, 300), 100.0f);
    Ship* shooter = add("Shooter", RVector(), 10.0f);
    EXPECT_EQ(blocked(shooter, target), 0) << "behind the mount, far off the line, or the target itself";
    far->model->position = Vec3{static_cast<float>(800 * s40), 0.0f, static_cast<float>(800 * c40)};
    EXPECT_EQ(blocked(shooter, target), 1) << "800 units away it is followed, and it is in the way";
}

TEST_F(LineOfFire, TheStraightLineTestNeedsTheCentreStrictlyWithinTheRadius)
{
    Ship* a = add("A", RVector(), 10.0f);
    Ship* b = add("B", RVector(0, 0, 1000), 10.0f);
    // The centre lies exactly 50 from the line between A and B, equal to the radius, and this does
    // not count as between. A hundredth more does.
    Ship* c = add("C", RVector(50, 0, 500), 50.0f);
    EXPECT_EQ(IsShipBetweenShips(a, b, c), 0);
    c->radius = 50.01f;
    EXPECT_EQ(IsShipBetweenShips(a, b, c), 1);
}

}  // namespace
