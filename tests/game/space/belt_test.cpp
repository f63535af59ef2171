// Asteroid belts: rocks placed on their ring from the tracks' seeds, the same every frame and
// turning with time; ships told of the rocks near them and damaged by the ones they touch; shots
// and beams used up on rocks; destroyed rocks gone for good; far rocks as dust; bad track folders.
#include "game/space/belt.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/light.h"
#include "engine/lwo.h"
#include "engine/object.h"
#include "engine/poly.h"
#include "engine/texture.h"
#include "game/scene/fire.h"
#include "game/qvnet/session.h"
#include "game/script/handles.h"
#include "game/base/clock.h"
#include "game/base/config.h"
#include "game/base/datafile.h"
#include "game/shell/main.h"
#include "game/base/random.h"
#include "game/base/tracked.h"
#include "game/ship/phaser.h"
#include "game/ship/shot.h"
#include "game/ship/weapon.h"
#include "game/space/location.h"
#include "tests/game/ship/weapon_fixture.h"
#include "tests/support/debug_capture.h"
#include "tests/support/scratch.h"
#include "tools/lwowrite/lwob_writer.h"
#include "zwk/db.h"
#include "zwk/debug.h"

namespace fs = std::filesystem;

namespace {

constexpr double kInner = 1000.0;
constexpr double kOuter = 1200.0;
constexpr double kHeight = 100.0;
constexpr int32_t kQuadrant[3] = {0, 0, 0};
constexpr int32_t kSector[3] = {0, 0, 0};
constexpr int32_t kSystem[3] = {0, 0, 0};

std::string boxModel(float size)
{
    lwob::Model m;
    m.addBox(m.addSurface("rock"), 0.0f, 0.0f, 0.0f, size, size, size);
    return lwob::bytes(m);
}

double radial(const NearbyRock& r)
{
    return std::sqrt(double{r.position[0]} * r.position[0] + double{r.position[2]} * r.position[2]);
}

class AsteroidBeltTest : public ::testing::Test {
protected:
    fs::path dir;
    Object3D* centre = nullptr;
    Object3D* around = nullptr;
    weapontest::Armed probe;
    DebugOutputFn saved = nullptr;

    void SetUp() override
    {
        mathInitTables();
        engineResetCallbacks();
        lightInit();
        textureInit();
        objSetUnitDivisor(1);
        randomReset();
        beltsResetCollisionSeed();
        testclock::install(1000);
        timeSetClock(100.0);
        saved = debug_get_output();
        debug_set_output(testdebug::capture);
        testdebug::text.clear();
        dir = testtmp::freshDir("belt");
        // Tracks: near rocks (every rock within detail range), rocks only coarse detail reaches,
        // rocks never near the camera, and two broken folders.
        write("belts/near/a/rk90000.lwo", boxModel(4.0f));
        write("belts/coarse/a/rk0001.lwo", boxModel(4.0f));
        write("belts/coarse/a/rk0002.lwo", boxModel(4.0f));
        write("belts/coarse/a/rk0003.lwo", boxModel(4.0f));
        write("belts/coarse/a/rk90000.lwo", boxModel(4.0f));
        write("belts/far/a/rk0000.lwo", boxModel(4.0f));
        write("belts/shapes/a/rk90000.lwo", boxModel(2.0f));
        write("belts/shapes/b/rk90000.lwo", boxModel(4.0f));
        write("belts/shapes/c/rk90000.lwo", boxModel(6.0f));
        write("belts/empty/a/notes.txt", "no models here");
        write("belts/flat/rk90000.lwo", boxModel(4.0f));
        write("belts/broken/a/rk0001.lwo", "FORM");
        write("belts/broken/a/rk90000.lwo", boxModel(4.0f));
        ASSERT_TRUE(testtmp::openPatchDatabase(dir));
        engineSetFileCallbacks(mainFileOpen, mainFileClose, mainFileRead, mainFileSeek, mainFileWrite, mainFileTell);
        centre = objNew();
        around = centre;
        spaceSetCurrentLocation(kSector, kSystem);
        // A ship at the belt's centre that hears of every rock and touches none.
        probe = weapontest::makeArmed("probe", 0.0f);
        probe.ship->modelLevelCount = 1;
        probe.ship->rockProximityRadius = 1.0e6f;
        phaserInit();
        polySetCameraState(Mat3{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, Vec3{0.0f, 0.0f, 0.0f});
        frame();
    }
    void TearDown() override
    {
        beltsFreeAll();
        fireClearExplosions();
        weapontest::freeWorld({&probe});
        objFree(centre);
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
    void write(const std::string& name, const std::string& bytes) { testtmp::writeFile(dir / "patch" / name, bytes); }
    // A new frame at the clock's time.
    static void frame() { mainSetFrameStep(0.1); }
    // A one-track belt round the centre model (around), turning at the given degrees a second.
    int create(const char* folder, int32_t rocks, double velocity = 9.0, int32_t flags = 0, double disappear = 0.0)
    {
        char* folders[1] = {const_cast<char*>(folder)};
        const int32_t counts[1] = {rocks};
        const double speeds[1] = {velocity};
        return beltsCreate(around, 1, kInner, kOuter, kHeight, folders, counts, speeds, flags, kQuadrant, kSector,
                           kSystem, disappear);
    }
    // A ship far off with a beam mount and a torpedo mount whose shots are photon models.
    weapontest::Armed gunner_;
    WeaponMount* phaser_ = nullptr;
    WeaponMount* torpedo_ = nullptr;
    void arm()
    {
        write("objects/photon.lwo", boxModel(1.0f));
        ASSERT_EQ(shotLoadGraphic("photon"), 2);
        shotStart();
        gunner_ = weapontest::makeArmed("gunner", -5000.0f);
        phaser_ = weapontest::addMount(gunner_, 0, "Phaser1", 0x80, weaponFireBeam);
        torpedo_ = weapontest::addMount(gunner_, 1, "Torpedo1", 0x100, weaponFireProjectile);
        std::snprintf(gunner_.ship->banks[1].kindName, 32, "photon");
    }
    // The rocks the probe was told of in the last update.
    std::vector<NearbyRock> rocks() const
    {
        const auto* list = static_cast<const NearbyRock*>(probe.ship->rocks);
        return list == nullptr ? std::vector<NearbyRock>{} : std::vector<NearbyRock>(list, list + probe.ship->rockCount);
    }
    std::vector<NearbyRock> update()
    {
        frame();
        beltsUpdateAll();
        return rocks();
    }
};

TEST_F(AsteroidBeltTest, RocksLieOnTheRingAndKeepTheirPlacesTurningWithTime)
{
    ASSERT_EQ(create("belts\\near", 5), 1);
    const std::vector<NearbyRock> first = update();
    ASSERT_EQ(first.size(), 40u) << "eight sectors of five rocks";
    // Rock i lies in sector i / 5: 45 degrees from the base angle the frame time has turned to.
    const double base = std::fmod(mainGetFrameTime() * 9.0, 360.0);
    for (size_t i = 0; i < first.size(); ++i) {
        const NearbyRock& r = first[i];
        EXPECT_GE(radial(r), kInner - 0.01);
        EXPECT_LE(radial(r), kOuter + 0.01);
        EXPECT_LE(std::fabs(r.position[1]), kHeight / 2 + 0.01);
        // Moving along the ring: across the radius at r x the turn rate (9 degrees a second).
        const double speed = std::hypot(r.velocity[0], r.velocity[2]);
        EXPECT_NEAR(speed, radial(r) * 9.0 * M_PI / 180.0, 0.5);
        EXPECT_NEAR(r.velocity[0] * r.position[0] + r.velocity[2] * r.position[2], 0.0, 1.0);
        const double angle = std::atan2(r.position[2], r.position[0]) * 180.0 / M_PI;
        const double intoSector = std::fmod(angle - base - 45.0 * static_cast<double>(i / 5) + 720.0, 360.0);
        EXPECT_LE(intoSector, 45.01) << i;
    }

    const std::vector<NearbyRock> again = update();
    ASSERT_EQ(again.size(), first.size()) << "the list is the frame's, not added to";
    for (size_t i = 0; i < first.size(); ++i) {
        EXPECT_FLOAT_EQ(again[i].position[0], first[i].position[0]);
        EXPECT_FLOAT_EQ(again[i].position[2], first[i].position[2]);
    }

    // Two seconds later every rock has turned 18 degrees about the centre, keeping its radius.
    const auto expectTurned = [](const std::vector<NearbyRock>& from, const std::vector<NearbyRock>& to) {
        ASSERT_EQ(to.size(), from.size());
        for (size_t i = 0; i < from.size(); ++i) {
            const double turned = std::remainder(std::atan2(to[i].position[2], to[i].position[0]) -
                                                     std::atan2(from[i].position[2], from[i].position[0]),
                                                 2 * M_PI);
            EXPECT_NEAR(turned * 180.0 / M_PI, 18.0, 0.05) << i;
            EXPECT_NEAR(radial(to[i]), radial(from[i]), 0.05) << i;
        }
    };
    testclock::advance(2000);
    const std::vector<NearbyRock> later = update();
    expectTurned(first, later);

    // The belt follows its centre body.
    centre->position = Vec3{0.0f, 500.0f, 0.0f};
    const std::vector<NearbyRock> raised = update();
    ASSERT_EQ(raised.size(), first.size());
    EXPECT_FLOAT_EQ(raised[0].position[1], later[0].position[1] + 500.0f);

    // Years into a game the ring still turns: its angle never outgrows a turn.
    timeSetClock(4.0e8);
    const std::vector<NearbyRock> late = update();
    testclock::advance(2000);
    expectTurned(late, update());
}

TEST_F(AsteroidBeltTest, MiddleShapesAreDrawnTwiceAsOftenAsTheFirstAndLast)
{
    ASSERT_EQ(create("belts\\shapes", 600), 1);
    int bySize[3] = {};
    for (const NearbyRock& r : update()) {
        // Boxes of edge 2, 4 and 6: radius edge x sqrt(3) / 2.
        const int shape = static_cast<int>(std::lround(r.radius / 0.8660254f / 2.0f)) - 1;
        ASSERT_GE(shape, 0);
        ASSERT_LE(shape, 2);
        ++bySize[shape];
    }
    EXPECT_EQ(bySize[0] + bySize[1] + bySize[2], 4800);
    EXPECT_NEAR(bySize[1] / 2400.0, 1.0, 0.1);
    EXPECT_NEAR(bySize[0] / 1200.0, 1.0, 0.15);
    EXPECT_NEAR(bySize[2] / 1200.0, 1.0, 0.15);
}

TEST_F(AsteroidBeltTest, AShipTouchingANearRockIsDamagedButACoarseRockOnlyWarnsIt)
{
    // The victim's cube has half-size 10 and a sphere of 17.3; the rock's sphere is 3.5.
    struct Case {
        const char* what;
        const char* folder;
        bool player;
        float gap;  // from the ship's centre to the rock
        bool hits;
        bool remote = false;  // owned by another machine of a network game
    };
    for (const Case c : {Case{"near rock", "belts\\near", false, 10.0f, true},
                         Case{"coarse rock", "belts\\coarse", false, 10.0f, false},
                         Case{"near rock in the sphere", "belts\\near", false, 16.0f, true},
                         Case{"the player's faces touched", "belts\\near", true, 10.0f, true},
                         Case{"the player's sphere only", "belts\\near", true, 16.0f, false},
                         Case{"another machine's ship", "belts\\near", false, 10.0f, false, true}}) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(create(c.folder, 1), 1);
        const std::vector<NearbyRock> before = update();
        ASSERT_EQ(before.size(), 8u);
        weapontest::Armed victim = weapontest::makeArmed("victim", 0.0f);
        victim.ship->modelLevelCount = 1;
        victim.ship->collisionDamageScale = 1.0f;
        victim.ship->rockProximityRadius = 100.0f;
        if (c.player) {
            shipSetPlayer(victim.ship);
        }
        if (c.remote) {
            netStartLocalSession(0);
            victim.ship->netId = 0x01000007u;
        }
        // Short of the rock and flying into it.
        victim.ship->model->position =
            Vec3{before[3].position[0], before[3].position[1], before[3].position[2] - c.gap};
        victim.ship->model->localVelocity = Vec3{0.0f, 0.0f, 300.0f};
        testdebug::text.clear();
        update();
        const bool damaged = testdebug::text.find("victim damage from rock collision:") != std::string::npos;
        EXPECT_EQ(damaged, c.hits);
        EXPECT_EQ(weapontest::hullLoss(victim) > 0.0f, c.hits) << testdebug::text;
        EXPECT_GE(victim.ship->rockCount, 1) << "the rock is near the ship either way";
        EXPECT_EQ(probe.ship->rockCount, 8) << "the other ships still hear of every rock";
        shipSetPlayer(nullptr);
        netEndLocalSession();
        weapontest::release(victim);
        shipFree(victim.ship);
        beltsFreeAll();
    }
}

TEST_F(AsteroidBeltTest, ShotsAndBeamsThatTouchARockAreUsedUpAndAStrongOneBreaksItForGood)
{
    ASSERT_NO_FATAL_FAILURE(arm());
    weapontest::Armed& gunner = gunner_;
    WeaponMount* phaser = phaser_;
    WeaponMount* torpedo = torpedo_;
    struct Case {
        bool beam;
        float strength;
        bool breaks;
    };
    for (const Case c : {Case{true, 0.0f, false}, Case{true, 1000.0f, true}, Case{false, 0.0f, false},
                         Case{false, 1000.0f, true}}) {
        SCOPED_TRACE(std::string(c.beam ? "beam " : "shot ") + std::to_string(c.strength));
        ASSERT_EQ(create("belts\\near", 2), 1);
        const std::vector<NearbyRock> before = update();
        ASSERT_EQ(before.size(), 16u);
        const NearbyRock& target = before[5];
        if (c.beam) {
            PhaserBeam* beam = weapontest::fireBeam(gunner, phaser);
            ASSERT_NE(beam, nullptr);
            for (int i = 0; i < 3; ++i) {
                beam->start[i] = target.position[i] - (i == 0 ? 50.0f : 0.0f);
                beam->end[i] = target.position[i] + (i == 0 ? 50.0f : 0.0f);
            }
            beam->strength = c.strength;
        } else {
            gunner.arc->charge = gunner.arc->maxCharge;
            shipFireWeapon(gunner.ship, 0, 1, nullptr, nullptr);
            ASSERT_EQ(weaponUseStep(torpedo->resource, 0, 0), 1);
            shotUpdateAll();
            Shot* shot = shotNext(nullptr);
            ASSERT_NE(shot, nullptr);
            std::memcpy(shot->position, target.position, sizeof shot->position);
            shot->strength = c.strength;
        }
        update();
        EXPECT_EQ(phaserNext(nullptr), nullptr) << "the beam is used up";
        EXPECT_EQ(shotNext(nullptr), nullptr) << "the shot is used up";
        EXPECT_EQ(beltsRocksAlive(0, 0), c.breaks ? 15 : 16);
        // The broken rock is gone from this frame on; the others have not moved.
        const std::vector<NearbyRock> next = update();
        ASSERT_EQ(next.size(), c.breaks ? 15u : 16u);
        size_t j = 0;
        for (size_t i = 0; i < before.size(); ++i) {
            if (c.breaks && i == 5) {
                continue;
            }
            EXPECT_FLOAT_EQ(next[j].position[0], before[i].position[0]);
            ++j;
        }
        beltsFreeAll();
    }
    // A belt made again has every rock back.
    ASSERT_EQ(create("belts\\near", 2), 1);
    EXPECT_EQ(beltsRocksAlive(0, 0), 16);
    shotShutdown();
    weapontest::release(gunner);
}

// Many rocks, shots and beams in one pass: whatever lies within a rock's radius is used up,
// however many rocks and projectiles came before it, and near misses (a shot just outside, a beam
// whose span covers the rock but passes beside it) are left. Weak projectiles never break a rock.
TEST_F(AsteroidBeltTest, InOnePassExactlyTheShotsAndBeamsWithinARocksReachAreUsedUp)
{
    ASSERT_NO_FATAL_FAILURE(arm());
    weapontest::Armed& gunner = gunner_;
    WeaponMount* phaser = phaser_;
    WeaponMount* torpedo = torpedo_;
    // The same ring twice from the same seeds: every rock has a twin in the same place, tested
    // after it, which must not find again what the first one used up.
    for (int twice = 0; twice < 2; ++twice) {
        randomReset();
        ASSERT_EQ(create("belts\\near", 5), 1);
    }
    std::vector<NearbyRock> rocks = update();
    ASSERT_EQ(rocks.size(), 80u);
    for (size_t i = 0; i < 40; ++i) {
        ASSERT_FLOAT_EQ(rocks[i + 40].position[0], rocks[i].position[0]);
    }
    rocks.resize(40);
    // Shots at a fraction of a rock's radius from its centre; beams crossing diagonally at a
    // fraction of the radius beside it.
    struct Shape {
        bool beam;
        float reach;
    };
    const Shape shapes[] = {{false, 0.0f}, {false, 0.8f}, {false, 1.2f}, {true, 0.9f}, {true, 1.1f}};
    std::vector<Shot*> shots;
    std::vector<PhaserBeam*> beams;
    for (size_t i = 0; i < rocks.size(); ++i) {
        const NearbyRock& r = rocks[i];
        const Shape& shape = shapes[i % std::size(shapes)];
        const float off = shape.reach * r.radius;
        if (shape.beam) {
            PhaserBeam* beam = phaserCreate(phaser);
            ASSERT_NE(beam, nullptr);
            // Along (1, 1, 0) through a point off along (0, 0, 1): its box covers the rock.
            for (int k = 0; k < 3; ++k) {
                const float along = k < 2 ? 20.0f : 0.0f;
                const float side = k == 2 ? off : 0.0f;
                beam->start[k] = r.position[k] + side - along;
                beam->end[k] = r.position[k] + side + along;
            }
            phaserLink(beam);
            beams.push_back(beam);
        } else {
            // Two shots at a rock: the second is tested after the first was used up.
            for (int twice = 0; twice < (shape.reach < 1.0f ? 2 : 1); ++twice) {
                Shot* shot = shotCreate(torpedo);
                ASSERT_NE(shot, nullptr);
                shots.push_back(shot);
            }
        }
    }
    shotUpdateAll();
    size_t placed = 0;
    for (size_t i = 0; i < rocks.size(); ++i) {
        const Shape& shape = shapes[i % std::size(shapes)];
        for (int twice = 0; !shape.beam && twice < (shape.reach < 1.0f ? 2 : 1); ++twice) {
            Shot* shot = shots[placed++];
            std::memcpy(shot->position, rocks[i].position, sizeof shot->position);
            shot->position[twice] += shape.reach * rocks[i].radius;
            shot->strength = 0.0f;
        }
    }
    ASSERT_EQ(placed, shots.size());
    for (PhaserBeam* beam : beams) {
        beam->strength = 0.0f;
    }
    update();
    // What is left: the shots at 1.2 radii and the beams at 1.1.
    int shotsLeft = 0;
    for (Shot* s = shotNext(nullptr); s != nullptr; s = shotNext(s)) {
        ++shotsLeft;
        double nearest = 1.0e9;
        for (const NearbyRock& r : rocks) {
            nearest = std::min(nearest, std::sqrt(std::pow(s->position[0] - r.position[0], 2) +
                                                  std::pow(s->position[1] - r.position[1], 2) +
                                                  std::pow(s->position[2] - r.position[2], 2)) /
                                            r.radius);
        }
        EXPECT_NEAR(nearest, 1.2, 0.01);
    }
    int beamsLeft = 0;
    for (PhaserBeam* b = phaserNext(nullptr); b != nullptr; b = phaserNext(b)) {
        ++beamsLeft;
    }
    EXPECT_EQ(shotsLeft, 8);
    EXPECT_EQ(beamsLeft, 8);
    EXPECT_EQ(beltsRocksAlive(0, 0), 40);
    EXPECT_EQ(beltsRocksAlive(1, 0), 40);
    EXPECT_EQ(update().size(), 80u);
    beltsFreeAll();
    shotShutdown();
    weapontest::release(gunner);
}

// A rock takes the shots within its reach in list order, each used up and each with its chance of
// breaking the rock, which then takes no more. Scores of shots at one rock, in a list whose order
// is not their order along x and with shots beside the rock among them: those used up are the
// first of the rock's own in list order, and none besides.
TEST_F(AsteroidBeltTest, ARockUsesUpTheShotsInItsReachInListOrderUntilItBreaks)
{
    ASSERT_NO_FATAL_FAILURE(arm());
    ASSERT_EQ(create("belts\\near", 1), 1);
    const std::vector<NearbyRock> rocks = update();
    ASSERT_EQ(rocks.size(), 8u);
    const NearbyRock& target = rocks[3];
    constexpr int kShots = 150;
    std::vector<Shot*> shots;
    for (int i = 0; i < kShots; ++i) {
        Shot* shot = shotCreate(torpedo_);
        ASSERT_NE(shot, nullptr);
        shots.push_back(shot);
    }
    shotUpdateAll();
    // Every third shot lies beside the rock (within its window along x, out of reach across it);
    // the others lie on it, at x offsets that run back and forth through the list.
    std::vector<bool> onRock;
    for (int i = 0; i < kShots; ++i) {
        Shot* shot = shots[static_cast<size_t>(i)];
        std::memcpy(shot->position, target.position, sizeof shot->position);
        const float along = 0.9f * target.radius * (static_cast<float>((i * 37) % 101) / 50.0f - 1.0f);
        shot->position[0] += along;
        onRock.push_back(i % 3 != 0);
        if (!onRock.back()) {
            shot->position[1] += 3.0f * target.radius;
        }
        shot->strength = 0.01f * target.radius;  // a 5 % chance each of breaking the rock
    }
    update();
    std::vector<bool> left(kShots, false);
    for (Shot* s = shotNext(nullptr); s != nullptr; s = shotNext(s)) {
        for (int i = 0; i < kShots; ++i) {
            left[static_cast<size_t>(i)] = left[static_cast<size_t>(i)] || s == shots[static_cast<size_t>(i)];
        }
    }
    int used = 0;
    bool gap = false;
    for (int i = 0; i < kShots; ++i) {
        const bool stays = left[static_cast<size_t>(i)];
        if (!onRock[static_cast<size_t>(i)]) {
            EXPECT_TRUE(stays) << "shot " << i << " beside the rock";
            continue;
        }
        EXPECT_FALSE(!stays && gap) << "shot " << i << " used up after one left before it";
        gap = gap || stays;
        used += stays ? 0 : 1;
    }
    EXPECT_GT(used, 1);
    EXPECT_LT(used, 100) << "the rock broke before it met every shot";
    EXPECT_EQ(beltsRocksAlive(0, 0), 7);
    beltsFreeAll();
    shotShutdown();
    weapontest::release(gunner_);
}

// Whether a rock breaks is drawn from the belts' own stream of collision chances, which runs on
// from game to game unless the new game starts it again: reset, the same shots at the same rocks
// break the same rocks as the first time, whatever was drawn since.
TEST_F(AsteroidBeltTest, AResetCollisionStreamBreaksTheSameRocksAgain)
{
    ASSERT_NO_FATAL_FAILURE(arm());
    // A shot at the middle of every rock, each breaking it at even odds; the places of the rocks
    // left.
    const auto survivors = [&] {
        randomReset();
        EXPECT_EQ(create("belts\\near", 4), 1);
        const std::vector<NearbyRock> rocks = update();
        EXPECT_EQ(rocks.size(), 32u);
        std::vector<Shot*> shots;
        for (size_t i = 0; i < rocks.size(); ++i) {
            Shot* shot = shotCreate(torpedo_);
            if (shot == nullptr) {
                ADD_FAILURE() << "no shot made";
                break;
            }
            shots.push_back(shot);
        }
        shotUpdateAll();
        for (size_t i = 0; i < shots.size(); ++i) {
            std::memcpy(shots[i]->position, rocks[i].position, sizeof shots[i]->position);
            shots[i]->strength = 0.1f * rocks[i].radius;
        }
        update();
        std::vector<float> left;
        for (const NearbyRock& r : update()) {
            left.push_back(r.position[0]);
        }
        beltsFreeAll();
        return left;
    };
    const std::vector<float> first = survivors();
    EXPECT_GT(first.size(), 0u);
    EXPECT_LT(first.size(), 32u);
    EXPECT_NE(survivors(), first) << "the stream runs on without a reset";
    beltsResetCollisionSeed();
    EXPECT_EQ(survivors(), first);
    shotShutdown();
    weapontest::release(gunner_);
}

TEST_F(AsteroidBeltTest, FarRocksBecomeDustUnlessTheBeltHasNoneOrStandsStill)
{
    struct Case {
        const char* what;
        int32_t rocks;
        int32_t flags;
        double disappear;
        int dust;
        bool overflow;
    };
    for (const Case c : {Case{"dust", 100, 0, 0.0, 800, false}, Case{"no particles", 100, kBeltNoParticles, 0.0, 0, false},
                         Case{"camera within reach", 100, 0, 5000.0, 800, false},
                         Case{"camera out of reach", 100, 0, 500.0, 0, false},
                         Case{"too many", 2100, 0, 0.0, kBeltMaxParticles - 1, true}}) {
        SCOPED_TRACE(c.what);
        testdebug::text.clear();
        // The camera stands 1000 from the centre.
        centre->position = Vec3{0.0f, 0.0f, 1000.0f};
        ASSERT_EQ(create("belts\\far", c.rocks, 9.0, c.flags, c.disappear), 1);
        EXPECT_EQ(update().size(), 0u) << "dust is never near a ship";
        EXPECT_EQ(beltsParticleCount(), c.dust);
        EXPECT_EQ(testdebug::text.find("Belts::too many particles.\n") != std::string::npos, c.overflow);
        beltsFreeAll();
        EXPECT_EQ(beltsParticleCount(), 0);
    }
    // A belt whose centre body is freed stands still.
    Object3D* doomed = objNew();
    around = doomed;
    ASSERT_EQ(create("belts\\far", 10), 1);
    around = centre;
    beltsForgetCentre(doomed);
    objFree(doomed);
    update();
    EXPECT_EQ(beltsParticleCount(), 0);
    beltsFreeAll();
    // A belt of another system stands still.
    const int32_t elsewhere[3] = {1, 0, 0};
    char* folders[1] = {const_cast<char*>("belts\\far")};
    const int32_t counts[1] = {10};
    const double speeds[1] = {1.0};
    ASSERT_EQ(beltsCreate(centre, 1, kInner, kOuter, kHeight, folders, counts, speeds, 0, kQuadrant, kSector, elsewhere,
                          0.0),
              1);
    update();
    EXPECT_EQ(beltsParticleCount(), 0);
}

TEST_F(AsteroidBeltTest, BadTrackFoldersMakeNoBeltAndModelsThatDoNotLoadAreLeftOut)
{
    struct Case {
        const char* folder;
        const char* message;
    };
    for (const Case c : {Case{"belts\\missing", "Unable to make track belts\\missing.\n"},
                         Case{"belts\\flat", "Unable to make track belts\\flat.\n"},
                         Case{"belts\\empty", "No files found:  \nbelts\\empty\\a\\*.lwo\n"}}) {
        SCOPED_TRACE(c.folder);
        testdebug::text.clear();
        EXPECT_EQ(create(c.folder, 3), 0);
        EXPECT_NE(testdebug::text.find(c.message), std::string::npos) << testdebug::text;
        EXPECT_EQ(beltsCount(), 0);
    }
    // A model that does not load is left out; the shape keeps the others.
    testdebug::text.clear();
    ASSERT_EQ(create("belts\\broken", 2), 1);
    EXPECT_NE(testdebug::text.find("cannot load belts\\broken\\a\\rk0001.lwo"), std::string::npos) << testdebug::text;
    EXPECT_EQ(update().size(), 16u) << "every rock is drawn with the model that loaded";
    beltsFreeAll();
    around = nullptr;
    EXPECT_EQ(create("belts\\near", 3), 0) << "no centre body";
    around = centre;
    char* folders[2] = {const_cast<char*>("belts\\near"), const_cast<char*>("belts\\empty")};
    const int32_t counts[2] = {3, 3};
    const double speeds[2] = {1.0, 1.0};
    EXPECT_EQ(beltsCreate(centre, 2, kInner, kOuter, kHeight, folders, counts, speeds, 0, kQuadrant, kSector, kSystem,
                          0.0),
              0)
        << "one bad track fails the belt, and the good one is freed with it";
    EXPECT_EQ(beltsCount(), 0);
}

}  // namespace
