// Rock awareness: a steering ship is told only of the belt rocks its next steering step can look
// at, not of every rock within its awareness radius; a belt-side scene flown with that list and
// with the whole one steers the same, frame by frame.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/light.h"
#include "engine/lwo.h"
#include "engine/object.h"
#include "engine/poly.h"
#include "engine/texture.h"
#include "game/ai/tasks/avoidance.h"
#include "game/base/config.h"
#include "game/base/datafile.h"
#include "game/base/random.h"
#include "game/base/tracked.h"
#include "game/scene/fire.h"
#include "game/shell/main.h"
#include "game/space/belt.h"
#include "game/space/location.h"
#include "tests/game/ai/tasks/steer_world.h"
#include "tests/game/ship/weapon_fixture.h"
#include "tests/support/debug_capture.h"
#include "tests/support/scratch.h"
#include "tools/lwowrite/lwob_writer.h"
#include "zwk/db.h"
#include "zwk/debug.h"

namespace rock_awareness_test {

namespace fs = std::filesystem;

namespace {

constexpr double kDt = 1.0 / 60.0;
constexpr int kFrames = 600;
constexpr float kAwareness = 6000.0f;  // the steering's rock awareness radius
constexpr int32_t kZero[3] = {0, 0, 0};

// How the ships' rock lists are filled after each belt pass.
enum class Lists {
    kBelt,   // as the belts list them
    kWhole,  // every rock within the awareness radius: the reference
    kNone,   // no rock at all
};

struct Flight {
    std::vector<float> states;  // every flyer's position, orientation and velocity, frame by frame
    long listed = 0;            // rocks in the steering ships' lists over the flight
    long steered = 0;           // frames in which some ship steered with rocks listed
    long misses = 0;            // belt lists that are not exactly the rocks in reach, in order
};

class RockAwareness : public ::testing::Test {
protected:
    fs::path dir;
    DebugOutputFn saved = nullptr;

    void SetUp() override
    {
        mathInitTables();
        engineResetCallbacks();
        lightInit();
        textureInit();
        objSetUnitDivisor(1);
        saved = debug_get_output();
        debug_set_output(testdebug::capture);
        dir = testtmp::freshDir("rock_awareness");
        lwob::Model m;
        m.addBox(m.addSurface("rock"), 0.0f, 0.0f, 0.0f, 30.0f, 30.0f, 30.0f);
        testtmp::writeFile(dir / "patch" / "belts/rocks/a/rk90000.lwo", lwob::bytes(m));
        ASSERT_TRUE(testtmp::openPatchDatabase(dir));
        engineSetFileCallbacks(mainFileOpen, mainFileClose, mainFileRead, mainFileSeek, mainFileWrite, mainFileTell);
        spaceSetCurrentLocation(kZero, kZero);
        polySetCameraState(Mat3{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, Vec3{0.0f, 0.0f, 0.0f});
    }
    void TearDown() override
    {
        spaceForgetLocation();
        lightShutdown();
        testing::internal::CaptureStdout();
        textureFreeAll();
        testing::internal::GetCapturedStdout();
        engineResetCallbacks();
        trackedCloseAll();
        db_shutdown();
        mainResolvePathReset();
        debug_set_output(saved);
    }

    static void setList(Ship* ship, const std::vector<NearbyRock>& rocks)
    {
        if (static_cast<int32_t>(rocks.size()) > ship->rockCapacity) {
            ship->rocks = std::realloc(ship->rocks, rocks.size() * sizeof(NearbyRock));
            ship->rockCapacity = static_cast<int32_t>(rocks.size());
        }
        if (!rocks.empty()) {
            std::memcpy(ship->rocks, rocks.data(), rocks.size() * sizeof(NearbyRock));
        }
        ship->rockCount = static_cast<int32_t>(rocks.size());
    }

    // Three ships steering across and past a belt of large rocks round the origin, one far off in
    // the belt's plane; the belt pass after each frame's steering and motion, as the render frame
    // follows the ships' update.
    static Flight fly(Lists lists)
    {
        randomReset();
        aiworld::World world(kDt, 7);
        Object3D* centre = objNew();
        char* folders[1] = {const_cast<char*>("belts\\rocks")};
        const int32_t counts[1] = {40};
        const double speeds[1] = {6.0};
        EXPECT_EQ(beltsCreate(centre, 1, 1000.0, 1600.0, 300.0, folders, counts, speeds, 0, kZero, kZero, kZero, 0.0),
                  1);
        struct Leg {
            RVector from, to;
        };
        const Leg legs[] = {
            {{-3500, 0, 1300}, {3500, 0, 1300}},  // along the ring's edge
            {{0, 40, -3000}, {0, 40, 3000}},      // through the ring twice
            {{9000, 0, 9000}, {3000, 0, 3000}},   // from far off, towards the belt
        };
        std::vector<Ship*> flyers;
        for (const Leg& leg : legs) {
            const RVector heading = RVector::Normalized(RVector::Difference(leg.to, leg.from));
            Ship* ship = steertest::MakeFlyer(world, "Flyer", leg.from, heading, 300.0);
            ship->modelLevelCount = 1;
            steertest::SteerTo(ship, leg.to, heading, kSteerAvoidShips | kSteerAvoidFire);
            flyers.push_back(ship);
        }
        // A ship without an agent, far above, told of every rock: the whole list of each pass.
        weapontest::Armed probe = weapontest::makeArmed("probe", 0.0f);
        probe.ship->model->position = Vec3{0.0f, 50000.0f, 0.0f};
        probe.ship->modelLevelCount = 1;

        Flight flight;
        for (int frame = 0; frame < kFrames && world.Failure().empty(); ++frame) {
            world.Step();
            RShipAI* agent = probe.ship->ai;
            probe.ship->ai = nullptr;
            probe.ship->rockProximityRadius = 1.0e9f;
            beltsUpdateAll();
            probe.ship->ai = agent;
            const auto* all = static_cast<const NearbyRock*>(probe.ship->rocks);
            bool steered = false;
            for (Ship* ship : flyers) {
                if (lists == Lists::kBelt) {
                    // Every rock within the awareness radius and the steering's box, in pass order.
                    std::vector<NearbyRock> inReach;
                    const float aware = ship->rockProximityRadius;
                    const auto watch = static_cast<float>(RockWatchHalfWidth(ship));
                    const Vec3& at = ship->model->position;
                    for (int32_t i = 0; i < probe.ship->rockCount; ++i) {
                        const NearbyRock& r = all[i];
                        const float x = at.x - r.position[0];
                        const float y = at.y - r.position[1];
                        const float z = at.z - r.position[2];
                        const float box = watch + r.radius;
                        if (aware > 0.0f && x * x + y * y + z * z <= (aware + r.radius) * (aware + r.radius) &&
                            std::fabs(x) <= box && std::fabs(y) <= box && std::fabs(z) <= box) {
                            inReach.push_back(r);
                        }
                    }
                    const bool same = static_cast<size_t>(ship->rockCount) == inReach.size() &&
                                      (inReach.empty() || std::memcmp(ship->rocks, inReach.data(),
                                                                      inReach.size() * sizeof(NearbyRock)) == 0);
                    flight.misses += same ? 0 : 1;
                }
                if (lists == Lists::kNone) {
                    ship->rockCount = 0;
                } else if (lists == Lists::kWhole) {
                    std::vector<NearbyRock> whole;
                    const float aware = ship->rockProximityRadius;
                    const Vec3& at = ship->model->position;
                    for (int32_t i = 0; i < probe.ship->rockCount; ++i) {
                        const NearbyRock& r = all[i];
                        const float x = at.x - r.position[0];
                        const float y = at.y - r.position[1];
                        const float z = at.z - r.position[2];
                        if (aware > 0.0f && x * x + y * y + z * z <= (aware + r.radius) * (aware + r.radius)) {
                            whole.push_back(r);
                        }
                    }
                    setList(ship, whole);
                }
                flight.listed += ship->rockCount;
                steered = steered || (ship->rockProximityRadius == kAwareness && ship->rockCount > 0);
            }
            flight.steered += steered ? 1 : 0;
            for (Ship* ship : flyers) {
                const Object3D* m = ship->model;
                flight.states.insert(flight.states.end(), {m->position.x, m->position.y, m->position.z,
                                                           m->localVelocity.x, m->localVelocity.y,
                                                           m->localVelocity.z});
                for (const auto& row : m->orientation.m) {
                    flight.states.insert(flight.states.end(), std::begin(row), std::end(row));
                }
            }
        }
        EXPECT_EQ(world.Failure(), "");
        weapontest::release(probe);
        beltsFreeAll();
        fireClearExplosions();
        objFree(centre);
        return flight;
    }
};

// The first frame at which two flights part, or -1.
int parting(const Flight& a, const Flight& b)
{
    const size_t n = std::min(a.states.size(), b.states.size());
    const size_t perFrame = 3 * 15;
    for (size_t i = 0; i < n; ++i) {
        if (std::memcmp(&a.states[i], &b.states[i], sizeof(float)) != 0) {
            return static_cast<int>(i / perFrame);
        }
    }
    return a.states.size() == b.states.size() ? -1 : static_cast<int>(n / perFrame);
}

TEST_F(RockAwareness, TheShortListSteersAsTheWholeOneFrameByFrame)
{
    const Flight listed = fly(Lists::kBelt);
    const Flight whole = fly(Lists::kWhole);
    const Flight blind = fly(Lists::kNone);
    ASSERT_EQ(listed.states.size(), static_cast<size_t>(kFrames) * 3 * 15);
    // The scene is one where rocks matter: flown blind, the ships go elsewhere.
    EXPECT_GT(whole.steered, kFrames / 2);
    EXPECT_NE(parting(whole, blind), -1) << "no rock ever bent a ship's steering";
    // The belts' list is much the shorter, and the ships fly the same.
    EXPECT_LT(listed.listed * 2, whole.listed) << listed.listed << " of " << whole.listed;
    EXPECT_EQ(parting(listed, whole), -1);
    EXPECT_EQ(listed.misses, 0);
}

}  // namespace

}  // namespace rock_awareness_test
