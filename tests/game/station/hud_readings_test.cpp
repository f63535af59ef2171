/*
 * Checks the numbers and icons that the HUD derives from ships and their systems, first as plain
 * values and then as pixels. The value tests build ships and resources by hand, call one reading
 * and compare it with a table of cases. The drawing tests write small pictures to a scratch
 * folder, load them, and compare screen pixels with the colour ramp of the expected slot. Both
 * halves share the weapon group helper, whose mounts start online, undamaged and fully charged, so
 * a test changes only what it is about. Clock, random numbers and sensor level are inputs here:
 * the blink is read at a set time, and noise is checked against bounds.
 */
#include "game/station/hud_readings.h"

#include "engine/engine.h"
#include "engine/object.h"
#include "game/base/bmp.h"
#include "game/base/config.h"
#include "game/base/datafile.h"
#include "game/base/tracked.h"
#include "game/base/random.h"
#include "game/ship/resource.h"
#include "game/ship/ship.h"
#include "game/ship/weapon.h"
#include "game/station/hud_layout.h"
#include "game/station/hud_pictures.h"
#include "tests/game/station/hud_fixture.h"
#include "tests/support/fake_clock.h"
#include "tests/support/scratch.h"
#include "tools/pcxwrite/pcx_writer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace hud_readings_test {

namespace {

// A weapon group system with its mount resources.
struct Group {
    // The system points into list, and list points into mounts, so a copied Group would still
    // refer to the mounts of the first one.
    Resource system{};
    std::vector<Resource> mounts;
    std::vector<Resource*> list;

    // The mounts get their final number here, before their addresses are taken; a later resize
    // could move them and leave list with dead pointers.
    explicit Group(int count) : mounts(static_cast<size_t>(count))
    {
        system.efficiency = 1.0f;
        system.functions[0].plow = 10.0f;
        system.functions[0].phigh = 20.0f;
        for (Resource& m : mounts) {
            m.flags = kResOnline;
            m.efficiency = 1.0f;
            m.charge = 7.0f;
            m.maxCharge = 7.0f;
            m.damageModifier = 1.0f;
            list.push_back(&m);
        }
        // Taken after the last push_back, because a growing vector moves its buffer.
        system.subresources = list.data();
        system.numResources = count;
    }
};

TEST(HudReadings, PowerBandBetweenPowerLowAndHigh)
{
    Resource r{};
    r.functions[0].plow = 10.0f;
    r.functions[0].phigh = 20.0f;
    // The span from 10 to 20 is cut into four bands of 2.5, numbered 1 to 4, with 0 below and 5
    // from 20 upwards. So 12.4 is still band 1, 12.5 starts band 2, and 19.9 is (19.9 - 10) / 2.5
    // = 3.96, cut to 3, plus 1 = 4.
    const float cases[][2] = {{-1.0f, 0}, {0.0f, 0},  {5.0f, 0},  {10.0f, 1}, {12.4f, 1}, {12.5f, 2},
                              {14.9f, 2}, {17.4f, 3}, {19.9f, 4}, {20.0f, 5}, {99.0f, 5}};
    for (const auto& c : cases) {
        r.currentPower = c[0];
        EXPECT_EQ(resourcePowerBand(&r), static_cast<int>(c[1])) << c[0];
    }
    EXPECT_EQ(resourcePowerBand(nullptr), 0);
}

TEST(HudReadings, MountSlotByStateChargeBandAndTarget)
{
    // The weak group's blink depends on the time, so the test sets the clock itself.
    testclock::install(0);
    auto target = std::make_unique<Ship>();
    target->model = objNew();
    objSetPosition(target->model, 0.0f, 0.0f, 100.0f);
    auto drawer = std::make_unique<Ship>();
    drawer->model = objNew();
    // A firing point at the drawing ship's centre looking along +z, 60 degrees either side.
    WeaponMount point{};
    point.axis[2] = 1.0f;
    point.arcCos = 0.5f;
    struct Case {
        const char* what;
        uint64_t mountFlags;
        uint64_t groupFlags;
        float groupCondition;
        float charge;  // of 7
        float power;   // of the group, between 10 and 20
        bool targeted;
        uint32_t ms;  // wall clock: the blink is on at 334
        int slot;
    };
    // Being off or marked gives no slot, and damage is looked at before charge. The charge then
    // counts down from 38: 0 of 7 gives 38, 3 gives 35 and 7 gives 31. Only a full mount with a
    // target goes on to the power band: 19 is band 4 and gives 8 when bearing and 43 when not,
    // while 11 is band 1 and gives 6 or 31.
    const Case cases[] = {
        {"off", 0, 0, 1.0f, 7, 15, false, 0, -1},
        {"marked", kResOnline | kResMarker, 0, 1.0f, 7, 15, false, 0, -1},
        {"mount destroyed", kResOnline | kResDestroyed, 0, 1.0f, 7, 15, false, 0, 5},
        {"group destroyed", kResOnline, kResDestroyed, 1.0f, 7, 15, false, 0, 5},
        {"weak group, blink on", kResOnline, 0, 0.2f, 7, 15, false, 334, 2},
        {"weak group, blink off", kResOnline, 0, 0.2f, 7, 15, false, 0, 0},
        {"empty", kResOnline, 0, 1.0f, 0, 15, false, 0, 38},
        {"three sevenths", kResOnline, 0, 1.0f, 3, 15, false, 0, 35},
        {"charged, no target", kResOnline, 0, 1.0f, 7, 19, false, 0, 31},
        {"charged, band 4, not bearing", kResOnline, 0, 1.0f, 7, 19, true, 0, 43},
        {"charged, band 2, not bearing", kResOnline, 0, 1.0f, 7, 13, true, 0, 51},
        {"charged, band 1, not bearing", kResOnline, 0, 1.0f, 7, 11, true, 0, 31},
        {"charged, band 1, bearing", kResOnline, 0, 1.0f, 7, 11, true, 0, 6},
        {"charged, band 3, bearing", kResOnline, 0, 1.0f, 7, 17, true, 0, 9},
        {"charged, band 4, bearing", kResOnline, 0, 1.0f, 7, 19, true, 0, 8},
        {"charged, band 5, bearing", kResOnline, 0, 1.0f, 7, 25, true, 0, 8},
    };
    for (const Case& c : cases) {
        // A new group for each case, so flags and charge do not carry over.
        Group g(1);
        g.mounts[0].flags = c.mountFlags;
        g.mounts[0].charge = c.charge;
        g.system.flags = c.groupFlags;
        g.system.efficiency = c.groupCondition;
        g.system.currentPower = c.power;
        // The comma matters: "not bearing" does not contain ", bearing", so the name of a case
        // also chooses its firing point.
        const bool bearing = std::strstr(c.what, ", bearing") != nullptr;
        g.mounts[0].ship = drawer.get();
        // Without a firing point the mount cannot bear on the target, wherever the target is.
        g.mounts[0].data.p = bearing ? &point : nullptr;
        // The point outlives the group of each case, so it has to be tied to the new mount every
        // time.
        point.resource = &g.mounts[0];
        drawer->targetKind = c.targeted ? 1 : 0;
        drawer->targetShip = c.targeted ? target.get() : nullptr;
        testclock::set(c.ms);
        EXPECT_EQ(hudMountSlot(drawer.get(), &g.system, 0), c.slot) << c.what;
    }
    Group g(1);
    EXPECT_EQ(hudMountSlot(drawer.get(), &g.system, 1), -1) << "no such mount";
    EXPECT_EQ(hudMountSlot(drawer.get(), nullptr, 0), -1);
    objFree(target->model);
    objFree(drawer->model);
    testclock::uninstall();
}

TEST(HudReadings, MountRowWidthCountsMountsThatTakeAPlace)
{
    auto ship = std::make_unique<Ship>();
    Group front(3);
    front.mounts[2].flags = 0;  // off: takes no place
    Group secondary(2);
    Group special(1);
    ship->banks[0].arcSystems[1] = &front.system;
    ship->banks[1].arcSystems[1] = &secondary.system;
    ship->banks[4].arcSystems[1] = &special.system;
    // Bank 0 takes 6 pixels for each of up to two columns, so its two working mounts need 12. The
    // two mounts of bank 1 take 10 each and the one of bank 4 takes 12: 44 in all.
    EXPECT_EQ(hudMountRowWidth(ship.get(), 1), 12 + 2 * 10 + 12);
    EXPECT_EQ(hudMountRowWidth(ship.get(), 0), 0);
    // One working mount is left in bank 0, so it needs one column: 6 + 20 + 12 = 38.
    front.mounts[1].flags = 0;
    EXPECT_EQ(hudMountRowWidth(ship.get(), 1), 6 + 2 * 10 + 12);
    EXPECT_EQ(hudMountRowWidth(nullptr, 1), 0);
}

TEST(HudReadings, NoiseGrowsBelowTheSensorLevelThresholds)
{
    // Starts the random numbers from a known state, so a failure can be repeated.
    randomReset();
    // These levels are high enough for no noise at all, so the value comes back exactly. The
    // fraction is still limited to 1, as 1.7 shows.
    EXPECT_EQ(hudNoisyValue(5.0f, 2.0f, 0.1f), 5.0f);
    EXPECT_EQ(hudNoisyFraction(0.4f, 0.75f), 0.4f);
    EXPECT_EQ(hudNoisyFraction(1.7f, 0.9f), 1.0f);
    // The draws are random, so each is checked against the limits of the noise: 0.1 either way for
    // the value and 0.25 for the fraction.
    for (int i = 0; i < 200; ++i) {
        const float v = hudNoisyValue(5.0f, 2.0f, 0.0f);
        EXPECT_GE(v, 5.0f - 0.1f);
        EXPECT_LT(v, 5.0f + 0.1f);
        const float f = hudNoisyFraction(0.5f, 0.25f);
        EXPECT_GE(f, 0.25f);
        EXPECT_LT(f, 0.75f);
        // Noise around 0 could fall below it; the fraction is held at 0.
        EXPECT_GE(hudNoisyFraction(0.0f, 0.0f), 0.0f);
    }
    Resource r{};
    r.efficiency = 0.6f;
    EXPECT_EQ(hudNoisyCondition(&r, 0, 1.0f), 0.6f);
    Group bank(2);
    bank.mounts[0].efficiency = 0.2f;
    bank.mounts[1].efficiency = 0.8f;
    // With 1 as second argument the mounts are averaged, (0.2 + 0.8) / 2 = 0.5; the group's own
    // efficiency of 1 would read differently.
    EXPECT_FLOAT_EQ(hudNoisyCondition(&bank.system, 1, 1.0f), 0.5f);
    bank.mounts[1].flags |= kResMarker;
    EXPECT_FLOAT_EQ(hudNoisyCondition(&bank.system, 1, 1.0f), 0.2f) << "marked mounts do not count";
}

TEST(HudReadings, MountConditionWeighsEachMountByItsHitPoints)
{
    // damage modifier = 1 / hit points; the weight is its inverse.
    struct Case {
        float modifier0;
        float modifier1;
        bool marker1;
        float expected;
    };
    const Case cases[] = {
        {1.0f, 1.0f, false, 0.5f},       // equal weights: the plain mean
        {0.25f, 1.0f, false, 0.32f},     // (0.2 x 4 + 0.8 x 1) / 5
        {1.0f, 0.1f, false, 0.745454f},  // (0.2 x 1 + 0.8 x 10) / 11
        {0.25f, 0.1f, true, 0.2f},       // the marked mount is skipped whatever its weight
        {0.0f, 0.5f, false, 0.8f},       // a mount without a weight adds nothing
        {0.0f, 0.0f, false, 0.0f},       // no weights at all: 0, not a division by zero
    };
    for (const Case& c : cases) {
        Group bank(2);
        bank.mounts[0].efficiency = 0.2f;
        bank.mounts[1].efficiency = 0.8f;
        bank.mounts[0].damageModifier = c.modifier0;
        bank.mounts[1].damageModifier = c.modifier1;
        if (c.marker1) {
            bank.mounts[1].flags |= kResMarker;
        }
        // Compared with a tolerance because weights such as 1 / 0.1 are not exact in floating
        // point.
        EXPECT_NEAR(resourceMountCondition(&bank.system), c.expected, 1e-5f) << c.modifier0 << " " << c.modifier1;
    }
    EXPECT_EQ(resourceMountCondition(nullptr), 0.0f);
    Group empty(0);
    EXPECT_EQ(resourceMountCondition(&empty.system), 0.0f);
}

TEST(HudReadings, SurfaceDistanceAndLabel)
{
    auto a = std::make_unique<Ship>();
    auto b = std::make_unique<Ship>();
    a->model = objNew();
    b->model = objNew();
    a->model->radius = 10.0f;
    b->model->radius = 20.0f;
    b->model->position = Vec3{100.0f, 0.0f, 0.0f};
    // The distance is between surfaces, not centres: 100 - 10 - 20 = 70.
    EXPECT_FLOAT_EQ(hudNoisySurfaceDistance(a.get(), b.get(), 1.0f), 70.0f);
    for (int i = 0; i < 50; ++i) {
        const float d = hudNoisySurfaceDistance(a.get(), b.get(), 0.0f);
        // At level 0 the reading may be off by up to 5 percent, so between 66.5 and 73.5.
        EXPECT_GE(d, 70.0f * 0.95f);
        EXPECT_LT(d, 70.0f * 1.05f);
    }
    // The hulls now overlap, 25 - 30 = -5, which reads as 0 even with the noise at its strongest.
    b->model->position = Vec3{25.0f, 0.0f, 0.0f};
    EXPECT_EQ(hudNoisySurfaceDistance(a.get(), b.get(), 0.0f), 0.0f);
    EXPECT_EQ(hudNoisySurfaceDistance(a.get(), nullptr, 1.0f), 0.0f);

    std::snprintf(a->name, sizeof a->name, "%s", "Resolute");
    std::snprintf(a->className, sizeof a->className, "%s", "Cruiser");
    struct Case {
        float level;
        const char* label;
    };
    // The name needs a level of at least 0.5, the class any level above 0.
    for (const Case& c :
         {Case{0.5f, "Resolute"}, Case{0.49f, "Cruiser"}, Case{0.01f, "Cruiser"}, Case{0.0f, "Unknown"}}) {
        char out[32];
        hudTargetLabel(out, a.get(), c.level);
        EXPECT_STREQ(out, c.label) << c.level;
    }
    objFree(a->model);
    objFree(b->model);
}

}  // namespace

// ---- Mount rows, icons and the pip drawn from the picture set ----

namespace {

// Shift and largest value for red, green and blue in a 16-bit pixel.
constexpr HudRampFormat kRgb565{11, 31, 5, 63, 0, 31};

// Loads a small picture set and gives the slots in use their colours, so a drawn pixel tells which
// slot was chosen.
class HudReadingsDrawn : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::filesystem::path dir = testtmp::freshDir("hudreadings");
        // Pictures 6..9 (mount icons) 4 x 4 and 42..45 (status icons) 8 x 8, all of index 200.
        const struct {
            const char* name;
            int size;
        } files[] = {{"tweap1", 4}, {"tweap2", 4}, {"tweap3", 4}, {"tweap4", 4}, {"ticon1", 8},
                     {"ticon2", 8}, {"ticon3", 8}, {"ticon4", 8}, {"tpip", 8}};
        for (const auto& f : files) {
            pcx::Picture p;
            p.width = f.size;
            p.height = f.size;
            // The files' own palette is all black, so the colours a test expects can only come
            // from a slot's ramp.
            p.palette.assign(768, 0);
            p.pixels.assign(static_cast<size_t>(f.size * f.size), 200);
            testtmp::writeFile(dir / "gfx" / (std::string(f.name) + ".pcx"), pcx::encode(p));
        }
        ASSERT_TRUE(screen.open(dir, {10}));
        hudtest::loadPictures();
        hudSetRampFormat(kRgb565);
        for (int slot : {2, 5, 7, 31, 35, 43}) {
            // The first component follows the last digit of the slot: 0.1 for 31, 0.5 for 35 and
            // 0.7 for 7. Slots 5 and 35 share 0.5 and cannot be told apart by colour.
            hudSetEntryColor(slot, 0.1f * static_cast<float>(slot % 10), 1.0f, 0.5f, 1.0f);
        }
        screen.clear();
    }
    void TearDown() override
    {
        hudtest::releasePictures();
        screen.close();
        mainResolvePathReset();
    }
    // Each picture pixel is index 200, so entry 200 of the slot's ramp is the colour that reaches
    // the screen.
    uint16_t colour(int slot) const { return static_cast<uint16_t>(hudGetEntryRamp(slot)[200]); }

    hudtest::Screen screen;
};

TEST_F(HudReadingsDrawn, MountRowPlacesBankZeroInTwoColumnsThenTheOtherBanks)
{
    auto ship = std::make_unique<Ship>();
    Group front(3);
    front.mounts[1].charge = 3.0f;  // slot 35
    Group heavy(1);
    ship->banks[0].arcSystems[0] = &front.system;
    ship->banks[2].arcSystems[0] = &heavy.system;
    hudDrawMountRow(ship.get(), 100, 50, 0);
    // Bank 0: (100, 50), (106, 50), then (100, 56); bank 2 at x 112, y 51.
    EXPECT_EQ(screen.pixel(100, 50), colour(31));
    // A charge of 3 of 7 gives slot 38 - 3 = 35; the full mounts around it use 31.
    EXPECT_EQ(screen.pixel(106, 50), colour(35));
    EXPECT_EQ(screen.pixel(100, 56), colour(31));
    // The fourth cell of bank 0 stays blank, as the bank has only three mounts.
    EXPECT_EQ(screen.pixel(106, 56), 0);
    EXPECT_EQ(screen.pixel(112, 51), colour(31));
    EXPECT_EQ(screen.pixel(112, 50), 0);
    // Four icons of 4 x 4 pixels and nothing else.
    EXPECT_EQ(screen.inked(0, 0, 640, 480), 4 * 16);
    EXPECT_EQ(hudMountRowWidth(ship.get(), 0), 12 + 10);
}

TEST_F(HudReadingsDrawn, IconsNeedTheirSystemAndTheSensorLevel)
{
    auto ship = std::make_unique<Ship>();
    Resource jamming{};
    Resource ecm{};
    std::snprintf(jamming.name, sizeof jamming.name, "%s", "Jamming");
    std::snprintf(ecm.name, sizeof ecm.name, "%s", "ECM");
    jamming.flags = kResOn;
    ecm.flags = kResOn;
    Resource* systems[] = {&jamming, &ecm};
    ship->resources = systems;
    ship->resourceCount = 2;
    // A group with subsystems is on while one of them is powered.
    Group fore(1);
    fore.mounts[0].flags |= kResOn;
    ship->banks[4].arcSystems[2] = &fore.system;
    struct Case {
        float level;
        int jam, ecm, armed;  // drawn
    };
    // Jamming and ECM show from level 0.25, the armed icon only from 0.5; 0.2 is below both.
    for (const Case& c : {Case{0.2f, 0, 0, 0}, Case{0.25f, 1, 1, 0}, Case{0.5f, 1, 1, 1}}) {
        screen.clear();
        hudDrawJammingIcon(ship.get(), 0, 0, c.level);
        hudDrawEcmIcon(ship.get(), 20, 0, c.level);
        hudDrawArmedIcon(ship.get(), 40, 0, c.level);
        EXPECT_EQ(screen.pixel(0, 0) == colour(7), c.jam == 1) << c.level;
        EXPECT_EQ(screen.pixel(20, 0) == colour(7), c.ecm == 1) << c.level;
        EXPECT_EQ(screen.pixel(40, 0) == colour(7), c.armed == 1) << c.level;
    }
    jamming.flags = 0;
    // Online but no longer on: this is not enough for the armed icon.
    fore.mounts[0].flags = kResOnline;
    screen.clear();
    hudDrawJammingIcon(ship.get(), 0, 0, 1.0f);
    hudDrawArmedIcon(ship.get(), 40, 0, 1.0f);
    EXPECT_EQ(screen.inked(0, 0, 640, 480), 0) << "systems off";
    // The systems array is declared after the ship and so is destroyed first; the ship must not
    // keep a pointer to it.
    ship->resources = nullptr;
    ship->resourceCount = 0;
}

TEST_F(HudReadingsDrawn, PipIsThePictureAtTheRegionCorner)
{
    auto ship = std::make_unique<Ship>();
    hudDrawPip(ship.get(), 300, 200, 18, 0);
    EXPECT_EQ(screen.pixel(300, 200), colour(7));
    // The picture is 8 x 8, so its last pixel lies 7 right and 7 below the corner.
    EXPECT_EQ(screen.pixel(307, 207), colour(7));
    EXPECT_EQ(screen.inked(0, 0, 640, 480), 64) << "no static picture is loaded to dot it";
}

}  // namespace

}  // namespace hud_readings_test
