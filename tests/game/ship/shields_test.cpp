#include "game/ship/shield.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>

#include "engine/math.h"
#include "engine/object.h"
#include "engine/poly.h"
#include "game/shell/eventq.h"
#include "game/shell/main.h"
#include "game/ship/resource.h"
#include "game/ship/ship.h"
#include "tests/engine/poly_fixture.h"
#include "tests/game/ship/power_fixture.h"
#include "tests/support/fake_clock.h"

namespace {

class ShieldsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testclock::install(1000);
        mainSetFrameMs(100);
        ship_ = testship::makeShip(100.0f);
        hull_ = testship::addTop(ship_, "Hull", 0.0f);
        hull_->damageModifier = 0.001f;
        ship_->hull = hull_;
        facing_ = testship::addTop(ship_, "ShieldFore", 0.0f);
        facing_->flags |= kResOnline;
        facing_->maxCharge = 200.0f;
        attacker_ = testship::makeShip(10.0f);
        // Every polygon of the hull model belongs to the Hull's area.
        ship_->damageAreas = static_cast<DamageArea*>(std::malloc(sizeof(DamageArea)));
        ship_->damageAreas[0].resources = static_cast<Resource**>(std::malloc(sizeof(Resource*)));
        ship_->damageAreas[0].resources[0] = hull_;
        ship_->damageAreas[0].count = 1;
        ship_->damageAreaCount = 1;
        model_ = polyfixture::makeCube(1.0f);
        for (int i = 0; i < model_->polygonCount; ++i) {
            objSetPolygonCallback(model_, i, reinterpret_cast<void*>(intptr_t{1}), nullptr);
        }
        ship_->model = model_;
    }
    void TearDown() override
    {
        ship_->model = nullptr;
        objFree(model_);
        shipFreeAll();
        shipReleaseFreed();
        eventQueueFree();
        mainResetFrameState();
        testclock::uninstall();
    }
    float leaked() const { return (1.0f - hull_->efficiency) / hull_->damageModifier; }

    Ship* ship_ = nullptr;
    Ship* attacker_ = nullptr;
    Resource* hull_ = nullptr;
    Resource* facing_ = nullptr;
    Object3D* model_ = nullptr;
};

TEST_F(ShieldsTest, ReadinessTurnsHitsAwayTheChargePaysAndTheRestLeaks)
{
    struct Case {
        bool online;
        float output;
        float charge;
        int weak;
        float chargeAfter;
        float leak;
        float delay;
    };
    const Case cases[] = {
        {true, 1.0f, 50.0f, 0, 50.0f, 0.0f, 0.0f},     // fully ready: nothing costs, nothing leaks
        {true, 0.5f, 150.0f, 0, 100.0f, 0.0f, 0.0f},   // half turned away, the charge pays 50
        {true, 0.5f, 30.0f, 1, 0.0f, 20.0f, 30.0f},    // collapse: 2 + (48 - 30) leaks
        {true, 1.0f, 50.0f, 1, 50.0f, 2.0f, 0.0f},     // weak at full readiness: the base leak
        {false, 1.0f, 50.0f, 0, 50.0f, 100.0f, 0.0f},  // offline: all of it
    };
    const Vec3 point{0.0f, 0.0f, -5.0f};
    const Vec3 direction{0.0f, 0.0f, 1.0f};
    for (const Case& c : cases) {
        hull_->efficiency = 1.0f;
        facing_->flags = c.online ? (facing_->flags | kResOnline) : (facing_->flags & ~kResOnline);
        facing_->output = c.output;
        facing_->charge = c.charge;
        facing_->chargeDelay = 0.0f;
        shieldAbsorbHit(facing_, 2, 100.0f, 0, point, direction, 0, attacker_, c.weak, 1);
        EXPECT_NEAR(facing_->charge, c.chargeAfter, 1e-3f) << c.output << " " << c.charge;
        EXPECT_NEAR(leaked(), c.leak, 0.01f) << c.output << " " << c.charge;
        EXPECT_EQ(facing_->chargeDelay, c.delay);
    }
}

}  // namespace
