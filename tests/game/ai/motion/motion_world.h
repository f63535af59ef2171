// Ships for the motion model's tests: made in code with a bare model at the origin facing +z,
// chosen turn limits and optionally an Impulse engine; the frame step is the fixed 10 ms the
// frame clock takes after a reset.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "engine/object.h"
#include "game/ai/core/rshipai.h"
#include "game/ai/motion/rmath.h"
#include "game/ai/motion/rmotion.h"
#include "game/shell/main.h"
#include "game/ship/resource.h"
#include "game/ship/ship.h"
#include "tests/support/ai_world.h"
#include "tests/support/debug_capture.h"
#include "zwk/debug.h"

namespace motiontest {

constexpr double kDt = 0.01;

struct EngineFigures {
    float powerHigh = 100.0f;
    float outputHigh = 400.0f;  // top speed
    float output = 400.0f;      // speed capacity while online
    float power = 100.0f;       // power received this frame
    float efficiency = 1.0f;
    bool online = true;
};

inline void AddTopResource(Ship* ship, Resource* r)
{
    const int n = ship->resourceCount;
    auto* list = static_cast<Resource**>(std::realloc(ship->resources, sizeof(Resource*) * (n + 1)));
    ASSERT_NE(list, nullptr);
    list[n] = r;
    ship->resources = list;
    ship->resourceCount = n + 1;
}

inline Resource* GiveEngine(Ship* ship, const EngineFigures& e = {})
{
    Resource* r = resourceNew("Impulse", 0, 0.0f, e.efficiency, nullptr, nullptr);
    r->functions[0].phigh = e.powerHigh;
    r->functions[0].ohigh = e.outputHigh;
    r->functions[0].lgndry = 1.0f;
    r->functions[0].crew = 1.0f;
    r->output = e.output;
    r->currentPower = e.power;
    if (e.online) {
        r->flags |= kResOnline;
    }
    AddTopResource(ship, r);
    ship->impulse = r;
    return r;
}

inline void SetPosition(Ship* ship, double x, double y, double z)
{
    vecSet(ship->model->position, static_cast<float>(x), static_cast<float>(y), static_cast<float>(z));
}

inline void SetLocalVelocity(Ship* ship, double x, double y, double z)
{
    vecSet(ship->model->localVelocity, static_cast<float>(x), static_cast<float>(y), static_cast<float>(z));
}

inline void SetOrientation(Ship* ship, const RMatrix& m)
{
    m.ToFloats(&ship->model->orientation.m[0][0]);
}

inline RVector Position(const Ship* ship)
{
    return {ship->model->position.x, ship->model->position.y, ship->model->position.z};
}

inline RVector LocalVelocity(const Ship* ship)
{
    return {ship->model->localVelocity.x, ship->model->localVelocity.y, ship->model->localVelocity.z};
}

inline RMatrix Orientation(const Ship* ship)
{
    RMatrix m;
    m.FromFloats(&ship->model->orientation.m[0][0]);
    return m;
}

inline RVector WorldVelocity(const Ship* ship)
{
    return RMatrix::Transform(Orientation(ship), LocalVelocity(ship));
}

inline RVector Spin(const Ship* ship)
{
    return {ship->currentAngularVelocity[0], ship->currentAngularVelocity[1], ship->currentAngularVelocity[2]};
}

inline void ExpectNear(const RVector& a, const RVector& b, double tol)
{
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

inline bool IsFinite(const RVector& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Every test runs on the AI test world at a 10 ms frame with the debug output captured. MakeShip
// gives a ship flown by the AI (so its limits are not scaled by speed), limits 1 rad/s and
// 2 rad/s² about every axis, acceleration limit 50, mass 100, radius 10, at the origin facing +z.
class MotionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RMotionReset();
        debug_set_output(testdebug::capture);
        testdebug::text.clear();
    }
    void TearDown() override
    {
        RMotionReset();
        debug_set_output(nullptr);
    }

    Ship* MakeShip(const char* name = "Test")
    {
        Ship* ship = world_.AddShip(name, 0);
        for (int i = 0; i < 3; ++i) {
            ship->maxAngularVelocity[i] = 1.0f;
            ship->maxAngularAcceleration[i] = 2.0f;
        }
        ship->maxAcceleration[2] = 50.0f;
        ship->mass = 100.0f;
        ship->radius = 10.0f;
        GetShipAI(ship);  // a new agent clears the AI bits
        ship->aiFlags |= kShipAIFlies;
        return ship;
    }

    // Runs the world (every ship's AI tick and motion update) for the given number of frames;
    // everything must stay finite.
    void Fly(Ship*, int frames)
    {
        world_.Step(frames);
        ASSERT_EQ(world_.Failure(), "");
    }

    aiworld::World world_{kDt};
};

}  // namespace motiontest
