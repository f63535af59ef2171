// The HUD's targeting overlays read back from the 16-bit back buffer: the brackets closing in on
// the target and their colour by the banks that reach it, the squared box, the locked target's
// pictures, the direction frames only for a target off the centre, the frame choice by angle, the
// corner marks and the zoom label.
#include "engine/object.h"
#include "game/ship/resource.h"
#include "game/ship/ship.h"
#include "game/station/hud.h"
#include "game/station/hud_draw.h"
#include "game/station/hud_layout.h"
#include "game/station/hud_pictures.h"
#include "game/station/hudtarget.h"
#include "tests/game/ship/power_fixture.h"
#include "tests/game/station/hud_fixture.h"
#include "tests/support/fake_clock.h"
#include "tests/support/scratch.h"
#include "tools/pcxwrite/pcx_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

namespace hud_reticle_test {

namespace {

constexpr HudRampFormat kRgb565{11, 31, 5, 63, 0, 31};
// The reticle region.
constexpr int kX = 301;
constexpr int kY = 219;

void writePicture(const std::filesystem::path& dir, const std::string& name, int size)
{
    pcx::Picture p;
    p.width = size;
    p.height = size;
    p.palette.assign(768, 0);
    p.pixels.assign(static_cast<size_t>(size * size), 255);
    testtmp::writeFile(dir / "gfx" / (name + ".pcx"), pcx::encode(p));
}

class HudReticle : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::filesystem::path dir = testtmp::freshDir("hudreticle");
        // The bracket pictures (23..25 triret01..03, overlays 54..56, locked 57..59) 2 x 2; the
        // direction frames 43 x 43; no reticle picture, so the block's own picture leaves no ink.
        for (int i = 1; i <= 9; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "triret%02d", i);
            writePicture(dir, name, 2);
        }
        for (int i = 0; i < kHudReticles; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "retcle%02d", i);
            writePicture(dir, name, 43);
        }
        ASSERT_TRUE(screen.open(dir, {10}));
        hudSetFont(110);
        hudtest::loadPictures();
        hudSetRampFormat(kRgb565);
        hudSetBlendColor(0.0f, 0.0f, 0.0f);
        // Each slot a colour of its own: 3 red, 4 white, 7 blue, 8 green.
        hudSetEntryColor(3, 1.0f, 0.0f, 0.0f, 1.0f);
        hudSetEntryColor(4, 1.0f, 1.0f, 1.0f, 1.0f);
        hudSetEntryColor(7, 0.0f, 0.0f, 1.0f, 1.0f);
        hudSetEntryColor(8, 0.0f, 1.0f, 0.0f, 1.0f);
        testclock::install(10000);
        hudMagnifyReset();
        screen.clear();

        player = testship::makeShip(10.0f);
        target = testship::makeShip(10.0f);
        player->model = objNew();
        target->model = objNew();
        target->model->position = Vec3{0.0f, 0.0f, 1000.0f};
        player->targetKind = 1;
        player->targetShip = target;
        player->target = target;
        player->targetTime = 10.0;
        setBox(300, 200, 340, 240);
        mount.flags = kResOnline;
        for (Resource& b : banks) {
            b.subresources = mountList;
            b.numResources = 1;
        }
    }
    void TearDown() override
    {
        for (Resource*& b : player->weaponBanks) {
            b = nullptr;
        }
        objFree(player->model);
        objFree(target->model);
        player->model = nullptr;
        target->model = nullptr;
        shipFreeAll();
        shipReleaseFreed();
        testclock::uninstall();
        hudtest::releasePictures();
        screen.close();
        mainResolvePathReset();
    }
    void setBox(int l, int t, int r, int b)
    {
        target->screenRect[0] = l;
        target->screenRect[1] = t;
        target->screenRect[2] = r;
        target->screenRect[3] = b;
    }
    // Bank b with one mount and the range given; a range of 0 takes the bank away.
    void arm(int b, float range)
    {
        player->weaponBanks[b] = range > 0.0f ? &banks[b] : nullptr;
        player->banks[b].range = range;
    }
    uint16_t colour(int slot) const { return static_cast<uint16_t>(hudGetEntryRamp(slot)[255]); }

    hudtest::Screen screen;
    Ship* player = nullptr;
    Ship* target = nullptr;
    Resource mount{};
    Resource* mountList[1] = {&mount};
    Resource banks[kShipWeaponBanks]{};
};

// The 40 x 40 box at (300, 200): at the moment of choice the brackets stand 52 pixels out, a
// quarter second later 2; the top one over the centre, the other two under the bottom corners.
TEST_F(HudReticle, BracketsCloseInOverTheFirstQuarterSecond)
{
    struct Case {
        uint32_t ms;
        int top[2], left[2], right[2];
    };
    const Case cases[] = {
        {10000, {316, 139}, {239, 291}, {392, 291}},
        {10100, {316, 159}, {259, 271}, {372, 271}},  // 0.1 s: 30 pixels out
        {10500, {316, 189}, {289, 241}, {342, 241}},
    };
    for (const Case& c : cases) {
        screen.clear();
        testclock::set(c.ms);
        hudDrawTargetReticle(player, kX, kY);
        for (const int* p : {c.top, c.left, c.right}) {
            EXPECT_EQ(screen.pixel(p[0], p[1]), colour(7)) << c.ms << " at " << p[0] << "," << p[1];
            EXPECT_EQ(screen.pixel(p[0] + 1, p[1] + 1), colour(7)) << c.ms;
        }
        EXPECT_EQ(screen.inked(0, 0, 640, 480), 3 * 4) << "a target over the centre gets no direction frames";
    }
}

TEST_F(HudReticle, BracketColourByTheBanksThatReachTheTarget)
{
    // The surface distance is 1000 (radii 0).
    struct Case {
        float ranges[5];
        int slot;
        int overlay;
    };
    const Case cases[] = {
        {{0, 0, 0, 0, 0}, 7, 0},
        {{2000, 0, 0, 0, 0}, 8, 0},
        {{2000, 2000, 0, 0, 0}, 3, 0},  // bank 1 wins over bank 0
        {{2000, 900, 0, 0, 0}, 8, 0},   // bank 1 short of the target
        {{0, 0, 0, 0, 2000}, 7, 4},     // the special bank lays its overlay over the brackets
        {{0, 0, 2000, 0, 0}, 7, 4},
        {{0, 0, 0, 2000, 0}, 7, 0},  // bank 3 is not looked at
    };
    testclock::set(10500);
    for (const Case& c : cases) {
        for (int b = 0; b < 5; ++b) {
            arm(b, c.ranges[b]);
        }
        screen.clear();
        hudDrawTargetReticle(player, kX, kY);
        EXPECT_EQ(screen.pixel(316, 189), colour(c.overlay != 0 ? c.overlay : c.slot))
            << c.ranges[0] << " " << c.ranges[1] << " " << c.ranges[2] << " " << c.ranges[4];
    }
}

TEST_F(HudReticle, BoxIsSquaredAndLockedTargetsTakeTheirOwnPictures)
{
    testclock::set(10500);
    // 100 x 20 (104 x 24 with the margin): the sides move in by 40 each.
    setBox(270, 230, 370, 250);
    hudDrawTargetReticle(player, kX, kY);
    EXPECT_EQ(screen.pixel(308 - 9, 251), colour(7)) << "left bracket at the squared left edge";
    EXPECT_EQ(screen.pixel(332, 251), colour(7)) << "right bracket at the squared right edge";

    // A 4 x 4 box (8 x 8 with the margin) stays 8 x 8; the locked brackets sit further left and
    // 2 higher.
    screen.clear();
    setBox(318, 238, 322, 242);
    player->lockedTarget = target;
    hudDrawTargetReticle(player, kX, kY);
    EXPECT_EQ(screen.pixel(316 - 5, 227 - 2), colour(7)) << "top";
    EXPECT_EQ(screen.pixel(316 - 9 - 4, 243 - 2), colour(7)) << "left";
    EXPECT_EQ(screen.pixel(324 - 3, 243 - 2), colour(7)) << "right";
    EXPECT_EQ(screen.inked(0, 0, 640, 480), 3 * 4);
    player->lockedTarget = nullptr;
}

// A box off the centre, or none on screen, brings the direction frame in at the region; a
// bracket too near the view's edge is left out.
TEST_F(HudReticle, DirectionFramesForATargetNotStraightAhead)
{
    testclock::set(10500);
    setBox(100, 100, 140, 140);
    hudDrawTargetReticle(player, kX, kY);
    EXPECT_GT(screen.inked(kX, kY, kX + 43, kY + 43), 0);
    EXPECT_EQ(screen.pixel(116, 89), colour(7)) << "the brackets still";

    screen.clear();
    setBox(0, 0, -1, -1);
    hudDrawTargetReticle(player, kX, kY);
    EXPECT_EQ(screen.inked(0, 0, 640, 480), screen.inked(kX, kY, kX + 43, kY + 43)) << "no box: no brackets";
    EXPECT_GT(screen.inked(kX, kY, kX + 43, kY + 43), 0);

    screen.clear();
    setBox(2, 100, 40, 140);
    hudDrawTargetReticle(player, kX, kY);
    EXPECT_EQ(screen.inked(0, 130, 10, 150), 0) << "the left bracket would stand at x -9";
    EXPECT_EQ(screen.pixel(17, 89), colour(7)) << "the top one stands";
}

TEST(HudReticleFrames, FramesByAngle)
{
    struct Case {
        float d[3];
        int direction;
        int depth;
    };
    const Case cases[] = {
        {{1.0f, 0.0f, 1.0f}, 27, 3},    // angle 0: 0 - 9 + 36; 45 degrees off the axis
        {{0.0f, 1.0f, 0.0f}, 0, 7},     // 90 degrees: frame 0; square to the axis
        {{-1.0f, 0.0f, 0.0f}, 9, 7},    // 180
        {{0.0f, -1.0f, 0.0f}, 18, 7},   // -90: -18 + 36
        {{0.0f, 0.0f, 1.0f}, 27, 0},    // straight ahead
        {{0.0f, 0.0f, -1.0f}, 27, 15},  // straight behind: no depth frame
        {{0.0f, 0.0f, 0.0f}, 27, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(hudDrawDirectionReticle(c.d, 0, 0, 0), c.direction) << c.d[0] << " " << c.d[1] << " " << c.d[2];
        EXPECT_EQ(hudDrawDepthReticle(c.d, 0, 0, 0), c.depth) << c.d[0] << " " << c.d[1] << " " << c.d[2];
    }
}

TEST_F(HudReticle, CornerMarksInsideTheViewOnly)
{
    hudDrawCornerBrackets(100, 50, 200, 150);
    const uint32_t* ramp = hudGetEntryRamp(7);
    const struct {
        int x, y, intensity;
    } marks[] = {{100, 50, 255}, {101, 50, 200}, {102, 50, 150}, {100, 52, 150}, {200, 50, 255},
                 {198, 50, 150}, {200, 150, 255}, {200, 149, 200}, {100, 150, 255}, {100, 148, 150}};
    for (const auto& m : marks) {
        EXPECT_EQ(screen.pixel(m.x, m.y), static_cast<uint16_t>(ramp[m.intensity])) << m.x << "," << m.y;
    }
    EXPECT_EQ(screen.inked(0, 0, 640, 480), 20);
    constexpr int kBoxes[4][4] = {{5, 50, 200, 150}, {100, 50, 635, 150}, {100, 5, 200, 150}, {100, 50, 200, 475}};
    for (const auto& box : kBoxes) {
        screen.clear();
        hudDrawCornerBrackets(box[0], box[1], box[2], box[3]);
        EXPECT_EQ(screen.inked(0, 0, 640, 480), 0) << box[0] << " " << box[1] << " " << box[2] << " " << box[3];
    }
}

TEST_F(HudReticle, OnScreenTestAndZoomLabel)
{
    struct Case {
        int box[4];
        int on;
    };
    const Case cases[] = {
        {{100, 100, 140, 140}, 1}, {{-50, -50, 100, 100}, 1},  // clear of the bottom-right edge
        {{600, 400, 700, 500}, 1},                              // clear of the top-left edge
        {{-50, -50, 700, 500}, 0},                              // over both
        {{10, 10, 5, 20}, 0},                                   // not a valid box
    };
    for (const Case& c : cases) {
        setBox(c.box[0], c.box[1], c.box[2], c.box[3]);
        EXPECT_EQ(hudShipOnScreen(player, target), c.on) << c.box[0] << " " << c.box[2];
    }
    EXPECT_EQ(hudShipOnScreen(player, nullptr), 0);
    setBox(300, 200, 340, 260);
    EXPECT_EQ(hudBoxCoversCentre(1, target), 1);
    EXPECT_EQ(hudBoxCoversCentre(0, target), 0);

    player->targetKind = 0;
    hudDrawTargetReticle(player, kX, kY);
    EXPECT_EQ(screen.inked(0, 0, 640, 480), 0) << "level 2 has no label";
    hudMagnifyMinus();
    hudDrawTargetReticle(player, kX, kY);
    EXPECT_GT(screen.inked(kX + 31, kY + 35, kX + 31 + 40, kY + 35 + 14), 0) << "level 1: \"Wide\"";
}

}  // namespace

}  // namespace hud_reticle_test
