// The fixture of the order suites: Alpha (team 1, radius 100) at the origin and Bravo (radius 50)
// 3000 ahead of it on the team the suite gives, in one AI test world, with the debug lines
// captured.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "game/ai/core/rshipai.h"
#include "game/ai/plans/movementplans.h"
#include "game/ship/ship.h"
#include "tests/support/ai_world.h"
#include "tests/support/debug_capture.h"
#include "zwk/debug.h"

namespace ordertest {

class OrderFixture : public ::testing::Test {
protected:
    explicit OrderFixture(int otherTeam) : otherTeam_(otherTeam) {}

    void SetUp() override
    {
        testdebug::text.clear();
        debug_set_output(testdebug::capture);
        ship = world.AddShip("Alpha", 1, RVector(0, 0, 0));
        other = world.AddShip("Bravo", otherTeam_, RVector(0, 0, 3000));
        ship->radius = 100.0F;
        other->radius = 50.0F;
        agent = GetShipAI(ship);
    }
    void TearDown() override { debug_set_output(nullptr); }

    const RPlan* Root() const { return agent->Planner()->Root(); }
    template <class P>
    const P* RootAs() const
    {
        return dynamic_cast<const P*>(agent->Planner()->Root());
    }
    uint32_t AIBits() const { return ship->aiFlags & (kShipAIOn | kShipAIFlies); }

    aiworld::World world;
    Ship* ship = nullptr;
    Ship* other = nullptr;
    RShipAI* agent = nullptr;

private:
    int otherTeam_;
};

}  // namespace ordertest
