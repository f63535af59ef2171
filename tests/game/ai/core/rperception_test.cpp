/*
 * Checks what an agent perceives of another ship and the path it predicts for its own. The
 * perception tests place ships, set position, orientation or cloak, and query the agent, which
 * keeps one record per observed ship in a linked list. The path tests set the ship's velocity,
 * rates and flags, then call PredictPath, which fills arrays of 96 positions, forward vectors and
 * running lengths. The frame step is shared state set through mainSetFrameStep and must be set
 * before PredictPath, which uses the value in force at the call.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/object.h"
#include "game/ai/core/rshipai.h"
#include "game/ai/motion/rmath.h"
#include "game/ai/plans/perceivedship.h"
#include "game/ai/targeting/attackinfo.h"
#include "game/ai/targeting/attackpoint.h"
#include "game/shell/main.h"
#include "game/ship/resource.h"
#include "game/ship/ship.h"
#include "tests/support/ai_world.h"
#include "tests/support/scanner_tuning.h"

namespace {

// Gives the model the orientation of the rotation vector r.
void Orient(Ship* s, const RVector& r)
{
    // The matrix is worked out in doubles but stored as floats, so checks after a turn allow about
    // 1e-6 where unturned ships are held to 1e-12.
    RotationMatrixFromVector(r).ToFloats(&s->model->orientation.m[0][0]);
}

class ShipPerception : public ::testing::Test {
protected:
    aiworld::World world;
};

TEST_F(ShipPerception, OneRecordPerShipUntilItIsRemoved)
{
    Ship* me = world.AddShip("Me", 1);
    Ship* a = world.AddShip("A", 2);
    Ship* b = world.AddShip("B", 2);
    RShipAI* ai = GetShipAI(me);
    RPerceivedShip* ra = ai->GetPerception(a);
    EXPECT_EQ(ai->GetPerception(a), ra);
    RPerceivedShip* rb = ai->GetPerception(b);
    EXPECT_EQ(ai->perceptions, rb) << "new records go to the head";
    EXPECT_EQ(rb->next, ra);
    EXPECT_EQ(ra->next, nullptr);

    ai->RemovePerceptionsOf(nullptr);
    ai->RemovePerception(b, nullptr, ra, nullptr);  // the record is not b's: nothing
    EXPECT_EQ(ai->perceptions, rb);
    // A's record is the tail, so the head must stay and its next become null. The second removal
    // of A further down finds nothing and must change nothing.
    ai->RemovePerceptionsOf(a);
    EXPECT_EQ(ai->perceptions, rb);
    EXPECT_EQ(rb->next, nullptr);
    ai->RemovePerceptionsOf(a);
    ai->RemovePerceptionsOf(b);
    EXPECT_EQ(ai->perceptions, nullptr);
}

// Enough records that the table grows twice, then some leave from the middle of the list: every
// ship still finds its own record, and a ship whose record left gets a new one.
TEST_F(ShipPerception, RecordsAreFoundThroughGrowthAndRemoval)
{
    Ship* me = world.AddShip("Me", 1);
    RShipAI* ai = GetShipAI(me);
    std::vector<Ship*> others;
    std::vector<RPerceivedShip*> records;
    for (int i = 0; i < 20; ++i) {
        others.push_back(world.AddShip("Other", 2));
        records.push_back(ai->GetPerception(others.back()));
    }
    for (size_t i = 0; i < others.size(); ++i) {
        // GetPerception makes a record when it finds none, so only the same pointer proves that
        // the old one was found.
        EXPECT_EQ(ai->GetPerception(others[i]), records[i]) << i;
        EXPECT_EQ(records[i]->observed, others[i]);
    }
    // Takes out ships 3, 7, 11, 15 and 19; the list runs newest first, so 19 is the head and the
    // other four lie inside.
    for (size_t i = 3; i < others.size(); i += 4) {
        ai->RemovePerceptionsOf(others[i]);
    }
    for (size_t i = 0; i < others.size(); ++i) {
        if (i % 4 != 3) {
            EXPECT_EQ(ai->GetPerception(others[i]), records[i]) << i;
        }
    }
    RPerceivedShip* fresh = ai->GetPerception(others[3]);
    EXPECT_EQ(fresh->observed, others[3]);
    EXPECT_EQ(ai->perceptions, fresh) << "a new record, at the head";
}

TEST_F(ShipPerception, PerceivedValueIsZeroForAPlainlyVisibleShipElseTheRecordsAge)
{
    testtuning::Sight sight;
    Ship* me = world.AddShip("Me", 1);
    Ship* other = world.AddShip("Other", 2);
    RShipAI* ai = GetShipAI(me);
    EXPECT_EQ(ai->PerceivedValueOf(nullptr), -1.0);
    EXPECT_EQ(ai->PerceivedValueOf(other), 0.0);
    EXPECT_EQ(ai->CanSeeNow(nullptr), 0);
    EXPECT_EQ(ai->CanSeeNow(other), 1);

    other->flags |= kShipCloaked;
    world.StepWatching(ai, other, 30);  // half a second unseen
    const double age = ai->PerceivedValueOf(other);
    EXPECT_GT(age, 0.4);
    EXPECT_LT(age, 0.6);
    EXPECT_EQ(ai->CanSeeNow(other), 0);

    other->flags &= ~kShipCloaked;
    const int home = other->system[2];
    other->system[2] = home + 9;  // another system: the record decides, though nothing hides the ship
    // One more frame on top of the 30 carries the age past 0.5 although the cloak is off; it falls
    // to 0 only once both ships share a system again.
    world.StepWatching(ai, other, 1);
    EXPECT_GT(ai->PerceivedValueOf(other), 0.5);
    other->system[2] = home;
    world.Step(1);
    EXPECT_EQ(ai->PerceivedValueOf(other), 0.0);
    EXPECT_EQ(ai->CanSeeNow(other), 1);
}

TEST_F(ShipPerception, FacingSideTowardMeTakesTheLargestAxisWithXThenYWinningTies)
{
    Ship* me = world.AddShip("Me", 1);
    Ship* other = world.AddShip("Other", 2);
    RShipAI* ai = GetShipAI(me);
    struct Case {
        RVector at;  // my position; the other sits at the origin facing +z
        int side;
    };
    // Sides are 0 bow, 1 stern, 2 at -x, 3 at +x, 4 at -y, 5 at +y. In a tie x comes before y and
    // y before z: (5,5,0) gives 3, not 5, and (0,5,5) gives 5, not 0. At the same spot everything
    // ties and the answer is 3.
    const Case cases[] = {
        {{0, 0, 10}, 0}, {{0, 0, -10}, 1}, {{-10, 0, 0}, 2}, {{10, 0, 0}, 3},  {{0, -10, 0}, 4}, {{0, 10, 0}, 5},
        {{5, 5, 0}, 3},  {{-5, 5, 0}, 2},  {{0, 5, 5}, 5},   {{0, -5, -5}, 4}, {{0, 0, 0}, 3},
    };
    for (const Case& c : cases) {
        me->model->position = Vec3{static_cast<float>(c.at.x), static_cast<float>(c.at.y), static_cast<float>(c.at.z)};
        ai->RemovePerceptionsOf(other);  // a fresh estimate
        EXPECT_EQ(ai->FacingSideTowardMe(other), c.side) << c.at.x << "," << c.at.y << "," << c.at.z;
    }
    // Turned half a circle about y, the other shows me its stern.
    Orient(other, RVector(0, kRPi, 0));
    me->model->position = Vec3{0, 0, 10};
    ai->RemovePerceptionsOf(other);
    EXPECT_EQ(ai->FacingSideTowardMe(other), 1);
    EXPECT_EQ(ai->FacingSideTowardMe(nullptr), 0);
}

// A Facing query measures the other ship's axis against the direction to me and is cut off at 0; a
// Bearing query measures my axis against the direction to the other and keeps its sign.
TEST_F(ShipPerception, FacingAndBearingMeasureAgainstTheRightAxes)
{
    Ship* me = world.AddShip("Me", 1, RVector(0, 0, 100));
    Ship* other = world.AddShip("Other", 2);
    RShipAI* ai = GetShipAI(me);
    // The other, at the origin facing +z, points its nose straight at me.
    EXPECT_NEAR(ai->FacingMePlusZ(other), 1.0, 1e-12);
    EXPECT_EQ(ai->FacingMeMinusZ(other), 0.0) << "facing away is 0, never negative";
    EXPECT_NEAR(ai->FacingMePlusX(other), 0.0, 1e-12);
    // I face +z too, so the other lies dead astern.
    EXPECT_NEAR(ai->BearingPlusZ(other), -1.0, 1e-12) << "bearings are not clamped";
    EXPECT_NEAR(ai->BearingMinusZ(other), 1.0, 1e-12);
    // Yawed a quarter turn, the other's starboard side faces me.
    Orient(other, RVector(0, -kRHalfPi, 0));
    EXPECT_NEAR(ai->FacingMePlusX(other), 1.0, 1e-6);
    EXPECT_NEAR(ai->FacingMePlusZ(other), 0.0, 1e-6);
    for (double (RShipAI::*query)(Ship*) :
         {&RShipAI::FacingMePlusZ, &RShipAI::FacingMeMinusY, &RShipAI::BearingPlusX, &RShipAI::BearingMinusY}) {
        EXPECT_EQ((ai->*query)(nullptr), 0.0);
    }
}

TEST_F(ShipPerception, LogDistanceOfTheTruePositions)
{
    Ship* me = world.AddShip("Me", 1);
    Ship* other = world.AddShip("Other", 2);
    RShipAI* ai = GetShipAI(me);
    // Both ships are at the origin; the logarithm of distance 0 is replaced by a finite -1e30.
    EXPECT_EQ(ai->LogDistanceTo(other), -1e30);
    other->model->position = Vec3{0, 0, static_cast<float>(std::exp(3.0))};
    EXPECT_NEAR(ai->LogDistanceTo(other), 3.0, 1e-6);
    EXPECT_EQ(ai->LogDistanceTo(nullptr), 0.0);
}

TEST_F(ShipPerception, AttackPointsByNumberAndByNearness)
{
    Ship* me = world.AddShip("Me", 1, RVector(0, 0, 100));
    Ship* target = world.AddShip("Target", 2);
    RShipAI* ai = GetShipAI(me);
    EXPECT_EQ(ai->SelectAttackPoint(0), nullptr) << "no target";
    EXPECT_EQ(ai->NearestAttackPoint(), nullptr);
    auto point = [](AttackInfo* next, double z) {
        auto* a = new AttackInfo;
        a->position[2] = z;
        a->next = next;
        return a;
    };
    AttackInfo* p2 = point(nullptr, 50);
    AttackInfo* p1 = point(p2, 50);  // as near as p2: the first wins
    AttackInfo* p0 = point(p1, -50);
    attackInfoAdopt(target, p0);
    ai->SetTargetQuiet(target);
    EXPECT_EQ(ai->SelectAttackPoint(0), p0);
    EXPECT_EQ(ai->attackPoint, p0);
    EXPECT_EQ(ai->GetAttackPoint(2), p2);
    EXPECT_EQ(ai->attackPoint, p0) << "GetAttackPoint stores nothing";
    EXPECT_EQ(ai->SelectAttackPoint(3), nullptr);
    EXPECT_EQ(ai->attackPoint, nullptr);
    EXPECT_EQ(ai->SelectAttackPoint(-1), nullptr);
    EXPECT_EQ(ai->NearestAttackPoint(), p1);
    // Measured in the target's frame: turned half a circle, its stern point is the near one.
    Orient(target, RVector(0, kRPi, 0));
    // The half turn brings p0 to z 50 and p1 to -50.
    EXPECT_EQ(ai->NearestAttackPoint(), p0);
}

class ShipPath : public ShipPerception {
protected:
    // Gives the ship a velocity in its own frame; PredictPath turns it by the ship's orientation.
    // ship_ stays set so that a test can change flags and rates between predictions.
    RShipAI* Moving(const RVector& velocity)
    {
        ship_ = world.AddShip("Mover", 1);
        ship_->model->localVelocity =
            Vec3{static_cast<float>(velocity.x), static_cast<float>(velocity.y), static_cast<float>(velocity.z)};
        return GetShipAI(ship_);
    }
    Ship* ship_ = nullptr;
};

TEST_F(ShipPath, StraightFlightAdvancesOneFrameAStep)
{
    mainSetFrameStep(0.5);
    RShipAI* ai = Moving(RVector(0, 0, 10));
    ai->PredictPath();
    EXPECT_NEAR(ai->pathPositions[0].z, 0.0, 1e-12) << "no impulse output: the speed is clamped to 0";

    ship_->impulse = nullptr;
    ai->flags |= RShipAI::kFastTurn;  // keeps the forward component as it is
    ai->PredictPath();
    const RVector* positions = nullptr;
    const RVector* forward = nullptr;
    const double* lengths = nullptr;
    int count = 0;
    EXPECT_EQ(ai->GetPredictedPath(&positions, &forward, &lengths, &count), 96);
    EXPECT_EQ(count, 96);
    // Entry 0 is the place after the first step, not the start: 10 * 0.5 = 5. Entry 95 is after 96
    // steps, 480.
    EXPECT_NEAR(positions[0].z, 5.0, 1e-9);
    EXPECT_NEAR(positions[95].z, 480.0, 1e-9);
    EXPECT_NEAR(lengths[95], 480.0, 1e-9);
    EXPECT_NEAR(forward[95].z, 1.0, 1e-12);
}

TEST_F(ShipPath, FastTurnKeepsOnlyTheForwardComponent)
{
    mainSetFrameStep(0.1);
    RShipAI* ai = Moving(RVector(3, 4, 10));
    ai->flags |= RShipAI::kFastTurn;
    ai->PredictPath();
    EXPECT_EQ(ai->pathPositions[10].x, 0.0);
    EXPECT_EQ(ai->pathPositions[10].y, 0.0);
    EXPECT_NEAR(ai->pathPositions[10].z, 11.0, 1e-9);
}

TEST_F(ShipPath, AShipTheMotionModelLeavesAloneKeepsItsVelocityUnintegrated)
{
    mainSetFrameStep(0.1);
    RShipAI* ai = Moving(RVector(0, 0, 10));
    ship_->model->acceleration = Vec3{0, 0, 100};
    // With this bit the speed stays 10, so 96 steps of 10 * 0.1 reach 96. Without it the
    // acceleration counts from the first step: 10 + 100 * 0.1 = 20, and 20 * 0.1 = 2.
    ship_->flags |= 0x100;
    ai->PredictPath();
    EXPECT_NEAR(ai->pathPositions[95].z, 96.0, 1e-9) << "acceleration and speed limit ignored";
    ship_->flags &= ~0x100u;
    ai->flags |= RShipAI::kFastTurn;
    ai->PredictPath();
    EXPECT_NEAR(ai->pathPositions[0].z, 2.0, 1e-9) << "v + a dt, then the step";
}

TEST_F(ShipPath, TurningShipsCurveAndRollKeepsTheNose)
{
    mainSetFrameStep(1.0 / 60.0);
    RShipAI* ai = Moving(RVector(0, 0, 60));
    ai->flags |= RShipAI::kFastTurn;
    ship_->angularVelocity[2] = 3.0f;  // roll only
    ai->PredictPath();
    EXPECT_NEAR(ai->pathForward[95].z, 1.0, 1e-9);
    EXPECT_NEAR(ai->pathPositions[95].z, 96.0, 1e-9);

    ship_->angularVelocity[2] = 0.0f;
    ship_->angularVelocity[1] = static_cast<float>(kRPi);  // half a turn a second of yaw
    ai->PredictPath();
    // 96 frames of 1/60 s: 1.6 s, 1.6 pi of yaw; the path length is still speed times time.
    EXPECT_NEAR(ai->pathLength[95], 96.0, 1e-9);
    const RVector end = ai->pathForward[95];
    EXPECT_NEAR(RVector::Length(end), 1.0, 1e-9);
    EXPECT_NEAR(end.z, std::cos(1.6 * kRPi), 1e-5);
    // At 60 units a second and pi radians a second the circle's radius is 60 / pi, about 19.1, and
    // 1.6 pi of it ends only about 22 from the start.
    EXPECT_LT(RVector::Length(ai->pathPositions[95]), 96.0) << "a curve ends nearer than a line";
    mainSetFrameStep(0.0);
    ai->PredictPath();
    EXPECT_TRUE(std::isfinite(ai->pathPositions[95].z)) << "a frame of 0 s stands for 1e-6 s";
}

// The steps keep the exact sums of the vector and matrix records they were first written with:
// the recorded games replay only while every bit of every path is the same.
TEST_F(ShipPath, StepsAreTheVectorAndMatrixProductsBitForBit)
{
    struct Case {
        const char* name;
        uint32_t shipFlags;
        bool fastTurn;
        float impulse;
    };
    const Case cases[] = {
        {"moving, some components clamped to the engine", 0, false, 20.0f},
        {"fast turn", 0, true, 20.0f},
        {"left alone by the motion model", 0x100, false, 20.0f},
    };
    mainSetFrameStep(1.0 / 60.0);
    RShipAI* ai = Moving(RVector(3, -45, 30));
    Resource* engine = resourceNew("Impulse", 0, 0.0f, 1.0f, nullptr, nullptr);
    ship_->impulse = engine;
    for (const Case& c : cases) {
        // An output of 20 limits each component: y goes from about -45 to -20 and z from about 30
        // to 20, while x near 3 is within it. The fast turn zeroes x and y and leaves z unlimited.
        engine->output = c.impulse;
        ship_->flags = (ship_->flags & ~0x100u) | c.shipFlags;
        ai->flags = c.fastTurn ? (ai->flags | RShipAI::kFastTurn) : (ai->flags & ~RShipAI::kFastTurn);
        Orient(ship_, RVector(0.3, -0.7, 1.1));
        ship_->model->position = Vec3{100.5f, -20.25f, 7.0f};
        ship_->model->acceleration = Vec3{1.5f, 2.0f, -3.25f};
        ship_->angularVelocity[0] = 0.4f;
        ship_->angularVelocity[1] = -0.9f;
        ship_->angularVelocity[2] = 1.7f;
        ai->PredictPath();

        const double dt = 1.0 / 60.0;
        const Object3D& model = *ship_->model;
        RVector p(model.position.x, model.position.y, model.position.z);
        RVector v(model.localVelocity.x, model.localVelocity.y, model.localVelocity.z);
        const RVector a(model.acceleration.x, model.acceleration.y, model.acceleration.z);
        RMatrix m;
        m.FromFloats(&model.orientation.m[0][0]);
        const double top = std::fabs(static_cast<double>(c.impulse));
        // The float literals matter: the ship's rates are floats, and 0.4 written as a double
        // would give other bits. Pitch and yaw go in one matrix, roll in another, because they are
        // applied at different points of a step.
        const RMatrix r1 = RotationMatrixFromVector(RVector(0.4f * dt, -0.9f * dt, 0.0));
        const RMatrix r2 = RotationMatrixFromVector(RVector(0.0, 0.0, 1.7f * dt));
        double length = 0.0;
        int differences = 0;
        for (int i = 0; i < ai->pathCount; ++i) {
            RVector u;
            if (c.shipFlags != 0) {
                // Left alone by the motion model, the ship moves along its heading before this
                // step's turn; otherwise the turn comes first and the move follows the new
                // heading. Swapping the two would change the positions.
                u = RMatrix::Transform(m, v);
                m.PostMultiply(r1);
            } else {
                m.PostMultiply(r1);
                v = RVector::Sum(v, RVector::Scaled(a, dt));
                if (c.fastTurn) {
                    v.x = 0.0;
                    v.y = 0.0;
                } else {
                    v.x = std::clamp(v.x, -top, top);
                    v.y = std::clamp(v.y, -top, top);
                    v.z = std::clamp(v.z, -top, top);
                }
                u = RMatrix::Transform(m, v);
            }
            const RVector d = RVector::Scaled(u, dt);
            p = RVector::Sum(p, d);
            length += RVector::Length(d);
            // The roll goes in after the move, so it affects the next step's direction, and the
            // stored heading is read from the rolled matrix.
            m.PostMultiply(r2);
            const RVector f = m.GetColumn(2);
            const RVector& gotP = ai->pathPositions[i];
            const RVector& gotF = ai->pathForward[i];
            // Compared with != and no tolerance. The whole chain of || is the condition, so a step
            // adds at most 1 and differences counts the steps that differ.
            differences += gotP.x != p.x || gotP.y != p.y || gotP.z != p.z || gotF.x != f.x || gotF.y != f.y ||
                                   gotF.z != f.z || ai->pathLength[i] != length
                               ? 1
                               : 0;
        }
        EXPECT_EQ(differences, 0) << c.name;
        // Guards the check above: with no steps, or a ship at rest, it could pass without
        // comparing anything of use.
        EXPECT_GT(length, 1.0) << c.name << ": the ship moves";
    }
    ship_->impulse = nullptr;
    resourceFree(engine);
}

}  // namespace
