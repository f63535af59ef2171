// The scan readouts and panels: distances and range bands, name readouts by sensor level, blurred
// measurements, heading texts, body details and what the two panels print.
#include "game/station/scan.h"

#include "engine/object.h"
#include "game/base/random.h"
#include "game/base/strings.h"
#include "game/scene/objmgr.h"
#include "game/ship/resource.h"
#include "game/ship/resource/people.h"
#include "game/ship/ship.h"
#include "game/space/body.h"
#include "game/ui/window.h"
#include "tests/support/debug_capture.h"
#include "tests/support/ui_screen.h"
#include "tools/sdbwrite.h"
#include "zwk/db.h"
#include "zwk/debug.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Every text of the string table is "#n", so a readout shows which string it printed.
std::string s(int n)
{
    return "#" + std::to_string(n);
}

// Puts two ships on the x axis, the viewer at the origin and the target at 1000, both of radius
// 10, so the gap between their surfaces starts at 980. The viewer gets working sensors, and a test
// breaks them by clearing flags. The panels print into a line list that panel() reads back, and
// warnings land in testdebug::text.
class ScanFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(testui::start(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::create_directories("strings");
        std::vector<std::string> texts;
        // The table has to reach past 420, the highest string number a test here expects.
        for (int i = 0; i <= 430; ++i) {
            texts.push_back(s(i));
        }
        // The order matters: the table is written under strings/, then the database is opened on
        // the current folder, and stringsInit comes last because it needs both.
        ASSERT_TRUE(sdb::write("strings/oxb_en.SDB", texts));
        ASSERT_NE(db_open_database(nullptr, nullptr, "./", 0), nullptr);
        ASSERT_EQ(stringsInit(), 1);
        ASSERT_GE(windowCreate("fullscreen", 0, 0, 640, 480, 0, 0), 0);
        ASSERT_GE(windowSelect("fullscreen"), 0);
        // The captured text is shared by all tests and compared whole, so anything left from an
        // earlier test would make an exact match fail.
        testdebug::text.clear();
        debug_set_output(testdebug::capture);
        scanInit();
        // This is a global that some tests set to 1. While it is set, bodies are read without
        // regard to sensors or range, so it is reset here and again in TearDown.
        scanEditorActive = 0;
        viewer = makeShip("Viewer", 0.0f, 10.0f);
        target = makeShip("Raider", 1000.0f, 10.0f);
        sensors = resourceNew("Sensors", 0, 0.0f, 1.0f, nullptr, nullptr);
        // Both flags are needed for a normal readout: without kResOnline a target's name becomes
        // string 70, and without kResOperational string 69.
        sensors->flags |= kResOperational | kResOnline;
        viewer->sensors = sensors;
    }
    void TearDown() override
    {
        for (Resource* r : owned) {
            resourceFree(r);
        }
        // The fixture owns the sensors and frees them itself, so the viewer's pointer is cleared
        // first and no ship refers to a freed resource when the ships go.
        viewer->sensors = nullptr;
        resourceFree(sensors);
        shipFreeAll();
        shipReleaseFreed();
        scanEditorActive = 0;
        debug_set_output(nullptr);
        stringsClose();
        testui::stop();
    }
    // The name and the class name differ ("Raider" and "Raider class"), so a test can tell which
    // of the two a readout chose. The radius goes into the model, where the surface distances take
    // it from.
    static Ship* makeShip(const char* name, float x, float radius)
    {
        Ship* ship = shipNew();
        std::snprintf(ship->name, sizeof ship->name, "%s", name);
        std::snprintf(ship->className, sizeof ship->className, "%s class", name);
        ship->model = objNew();
        objSetPosition(ship->model, x, 0.0f, 0.0f);
        ship->model->radius = radius;
        return ship;
    }
    // The flags are assigned, not added as for the sensors, so a case controls the exact state,
    // including 0. With a maximum of 1, an efficiency of 0.5 reads as 50%. The resource joins
    // owned, and TearDown frees it.
    Resource* system(const char* name, uint64_t flags, float efficiency)
    {
        Resource* r = resourceNew(name, 0, 0.0f, 1.0f, nullptr, nullptr);
        r->flags = flags;
        r->efficiency = efficiency;
        r->maxEfficiency = 1.0f;
        owned.push_back(r);
        return r;
    }
    // Copies the lines into strings, so a result stays valid after the next draw replaces the
    // panel's contents.
    std::vector<std::string> panel() const
    {
        std::vector<std::string> lines;
        for (int i = 0; i < scanPanelLineCount(); ++i) {
            lines.emplace_back(scanPanelLine(i));
        }
        return lines;
    }
    Ship* viewer = nullptr;
    Ship* target = nullptr;
    Resource* sensors = nullptr;
    std::vector<Resource*> owned;
};

// A body on the stack: its model, type and record.
struct Body {
    Object3D model{};
    SystemEditBody record{};
    WorldObject object{};
    // The object points at the model and record inside the same Body. A Body must therefore stay
    // where it was built: a copy would still point into the original.
    Body(int type, int32_t code, float x, float radius, const char* name = "Rigel")
    {
        model.radius = radius;
        model.position = {x, 0.0f, 0.0f};
        record.descriptor = code;
        object.type = type;
        object.model = &model;
        object.userData = &record;
        std::snprintf(object.name, sizeof object.name, "%s", name);
    }
};

using ScanReadouts = ScanFixture;

TEST_F(ScanReadouts, SurfaceDistancesByKind)
{
    // The centres are 1000 apart; less the two radii of 10 that leaves 980, and the function
    // returns the square.
    EXPECT_FLOAT_EQ(scanSurfaceDistanceSq(viewer, target, kScanKindShip), 980.0f * 980.0f);
    // At 15 apart with radii adding up to 20 the gap would be -5. It has to be held at 0 before
    // squaring, or the overlap would read as a distance of 5.
    objSetPosition(target->model, 15.0f, 0.0f, 0.0f);
    EXPECT_EQ(scanSurfaceDistanceSq(viewer, target, kScanKindShip), 0.0f) << "overlapping spheres";
    EXPECT_EQ(scanSurfaceDistanceSq(nullptr, target, kScanKindShip), 0.0f);
    EXPECT_EQ(scanSurfaceDistanceSq(viewer, nullptr, kScanKindShip), 0.0f);
    // Every body kind measures to the body's model; a kind that is none measures nothing, and a
    // model is measured through its own operation.
    Body moon(kObjTypeMoon, 0, 200.0f, 90.0f);
    for (int kind : {kScanKindPlanet, kScanKindMoon, kScanKindSun, kScanKindAsteroid}) {
        // 200 between the centres, less the viewer's 10 and the moon's 90, leaves 100.
        EXPECT_FLOAT_EQ(scanSurfaceDistanceSq(viewer, &moon.object, kind), 100.0f * 100.0f) << kind;
    }
    EXPECT_EQ(scanSurfaceDistanceSq(viewer, &moon.object, 7), 0.0f);
    EXPECT_FLOAT_EQ(scanSurfaceDistanceSqToModel(viewer, &moon.model), 100.0f * 100.0f);
}

TEST_F(ScanReadouts, RangeBandsAndSensorWords)
{
    // The distances are squares: 2.5e9 is 50000 squared and still reads 16, while anything farther
    // gives 32 alone. Coming closer adds bits to those already set: 16, then 16+8 = 24, 24+2 = 26,
    // 26+4 = 30 and 30+1 = 31.
    const struct {
        float d2;
        uint32_t bits;
    } cases[] = {{3e9f, 32u}, {2.5e9f, 16u}, {7e8f, 16u}, {5e8f, 24u}, {3e8f, 26u}, {1e8f, 30u}, {0.0f, 31u}};
    // With the bank ranges at 0 no weapon bit can mix into the words, so the sensor bands are
    // compared on their own first.
    for (auto& bank : viewer->banks) {
        bank.range = 0.0f;
    }
    for (const auto& c : cases) {
        EXPECT_EQ(scanRangeBands(viewer, c.d2), c.bits) << c.d2;
        EXPECT_EQ(scanSensorBands(viewer, c.d2), c.bits) << c.d2;
    }
    // Banks 0..4 add 0x200, 0x40, 0x80, 0x100, 0x400 inside their ranges; a bank of range 0 never.
    const float ranges[kShipWeaponBanks] = {100.0f, 200.0f, 0.0f, 400.0f, 500.0f};
    for (int b = 0; b < kShipWeaponBanks; ++b) {
        viewer->banks[b].range = ranges[b];
    }
    EXPECT_EQ(scanRangeBands(viewer, 0.0f), 31u | 0x200u | 0x40u | 0x100u | 0x400u);
    // At 300 the banks with ranges 100 and 200 have dropped out, and those with 400 and 500
    // remain. The five low bits are all still set at this distance.
    EXPECT_EQ(scanRangeBands(viewer, 300.0f * 300.0f), 31u | 0x100u | 0x400u);
    // The sensors replace the whole word; scanRangeBands never looks at them.
    sensors->flags &= ~kResOnline;
    EXPECT_EQ(scanSensorBands(viewer, 0.0f), kScanSensorsOff);
    EXPECT_NE(scanRangeBands(viewer, 0.0f), kScanSensorsOff);
    // Sensors that are not operational give the same word as a ship that has none at all, which
    // the next lines check by removing the pointer.
    sensors->flags &= ~kResOperational;
    EXPECT_EQ(scanSensorBands(viewer, 0.0f), kScanNoSensors);
    viewer->sensors = nullptr;
    EXPECT_EQ(scanSensorBands(viewer, 0.0f), kScanNoSensors);
    viewer->sensors = sensors;
}

TEST_F(ScanReadouts, TargetNamesBySensorLevel)
{
    // Level 0.5 is enough for the class name, while 0.49 falls to string 71. A level of 0 or below
    // gives string 70.
    const struct {
        float level;
        std::string name;
    } levels[] = {{1.5f, "Raider"}, {0.5f, "Raider class"}, {0.49f, s(71)}, {0.0f, s(70)}, {-1.0f, s(70)}};
    for (const auto& c : levels) {
        EXPECT_EQ(scanTargetName(viewer, target, kScanKindShip, c.level), c.name) << c.level;
    }
    // A missing viewer or target gives an empty string, not a null pointer, so a caller can print
    // the result without a check.
    EXPECT_STREQ(scanTargetName(nullptr, target, kScanKindShip, 2.0f), "");
    EXPECT_STREQ(scanTargetName(viewer, nullptr, kScanKindShip, 2.0f), "");
    Body planet(kObjTypePlanet, 0, 5e6f, 10.0f, "Tarsis");
    // A body shows its name at level 0.1, where a ship would show string 71: the level does not
    // count for bodies.
    EXPECT_STREQ(scanTargetName(viewer, &planet.object, kScanKindPlanet, 0.1f), "Tarsis");
    EXPECT_EQ(scanTargetName(viewer, target, 4, 2.0f), s(72));
    // Offline sensors override both the level and the kind, so the ship at level 2 and the planet
    // both read string 70.
    sensors->flags &= ~kResOnline;
    EXPECT_EQ(scanTargetName(viewer, target, kScanKindShip, 2.0f), s(70));
    EXPECT_EQ(scanTargetName(viewer, &planet.object, kScanKindPlanet, 2.0f), s(70));
    scanEditorActive = 1;
    EXPECT_STREQ(scanTargetName(viewer, &planet.object, kScanKindPlanet, 2.0f), "Tarsis") << "the editor reads bodies";
    // The editor mode is switched off again here, so that the state of the sensors decides the
    // last readout.
    sensors->flags &= ~kResOperational;
    scanEditorActive = 0;
    EXPECT_EQ(scanTargetName(viewer, target, kScanKindShip, 2.0f), s(69));
}

TEST_F(ScanReadouts, ClassCodesAndNameLists)
{
    // The arguments are allegiance, technology, life, but the digits are stored in another order:
    // technology 2 is the highest hex digit, allegiance 3 the middle one and life 4 the lowest,
    // giving 0x234.
    const int code = scanPackClassCode(3, 2, 4);
    EXPECT_EQ(code, 0x234);
    int allegiance = -1, technology = -1, life = -1;
    scanUnpackClassCode(code, &allegiance, &technology, &life);
    EXPECT_EQ(allegiance, 3);
    EXPECT_EQ(technology, 2);
    EXPECT_EQ(life, 4);
    // The lists share string 144 as their entry 0 and then part ways: life 4 is 148, technology 1
    // is 149 and allegiance 8 is 160.
    EXPECT_EQ(scanLifeName(4), s(148));
    EXPECT_EQ(scanTechName(1), s(149));
    EXPECT_EQ(scanLiegeName(8), s(160));
    // Indices inside the lists must not set off the warning that the bad ones below produce.
    EXPECT_TRUE(testdebug::text.empty());
    // Beyond the list, and below it (an arithmetic shift of a file's code): index 0 with a warning.
    const struct {
        const char* (*fn)(int);
        int index;
    } bad[] = {{scanLifeName, 5}, {scanTechName, 5}, {scanLiegeName, 9}, {scanTechName, -1}, {scanLifeName, -3}};
    for (const auto& c : bad) {
        // Cleared for each case, so that a warning left by the previous index cannot stand in for
        // one that was not printed.
        testdebug::text.clear();
        EXPECT_EQ(c.fn(c.index), s(144)) << c.index;
        EXPECT_EQ(testdebug::text, "WARNING: obsolete solar system file.\n") << c.index;
    }
    testdebug::text.clear();
    scanDebugLife();
    EXPECT_EQ(testdebug::text, "Life: [0] #144  [1] #145  [2] #146  [3] #147  [4] #148  \n");
}

TEST_F(ScanReadouts, HeadingTexts)
{
    // The bearing runs from +z towards +x, so +x is 090 and -x is 270. The mark is the pitch, with
    // downward angles counted back from 360: a y of -0.5 is 30 degrees down and prints 330.
    // Straight up or down there is no horizontal part, and the bearing prints as 090.
    const struct {
        float h[3];
        const char* text;
    } cases[] = {{{0.0f, 0.0f, 1.0f}, "000-mark-0"},
                 {{1.0f, 0.0f, 0.0f}, "090-mark-0"},
                 {{-1.0f, 0.0f, 0.0f}, "270-mark-0"},
                 {{0.0f, -0.5f, 0.866f}, "000-mark-330"},
                 {{0.0f, 1.0f, 0.0f}, "090-mark-90"},
                 // Blurred beyond 1 in size: the pitch stops at 90 degrees either way.
                 {{0.0f, 1.4f, 0.0f}, "090-mark-90"},
                 {{0.0f, -1.4f, 0.0f}, "090-mark-270"}};
    for (const auto& c : cases) {
        char out[40];
        scanHeadingText(out, c.h[0], c.h[1], c.h[2]);
        EXPECT_STREQ(out, c.text) << c.h[0] << " " << c.h[1] << " " << c.h[2];
    }
    // A level above 1 reads the orientation unblurred; no model, no text.
    char out[40] = "x";
    // The third column of this matrix, (1, 0, 0), is the direction the text reports, hence 090.
    // Taking the third row, (-1, 0, 0), would give 270, so the case tells the two apart.
    target->model->orientation = Mat3{{{0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f}, {-1.0f, 0.0f, 0.0f}}};
    scanBearingText(out, target, 1.0f);
    EXPECT_STREQ(out, "090-mark-0");
    // This ship gets no model. The buffer still holds the last bearing, so an empty result shows
    // that the function wrote to it.
    Ship* bare = shipNew();
    scanBearingText(out, bare, 1.0f);
    EXPECT_STREQ(out, "");
}

TEST_F(ScanReadouts, NoisyMeasurementsAndCrew)
{
    target->mass = 1000.0f;
    target->diameter = 80.0f;
    // Components of 30 and 40 make a speed of exactly 50.
    target->model->worldVelocity = {30.0f, 40.0f, 0.0f};
    EXPECT_FLOAT_EQ(scanNoisyMass(target, 1.5f), 1000.0f) << "above level 1 nothing is blurred";
    // Speed is already exact at level 0.5, where mass and diameter are not checked.
    EXPECT_FLOAT_EQ(scanNoisySpeed(target, 0.5f), 50.0f);
    EXPECT_EQ(scanNoisyMass(target, 0.0f), 0.0f);
    EXPECT_EQ(scanNoisyDiameter(target, -0.2f), 0.0f);
    EXPECT_EQ(scanNoisySpeed(target, -0.5f), 0.0f);
    // A fixed seed makes the 200 random draws below the same on each run.
    randomSetSeed(7);
    for (int i = 0; i < 200; ++i) {
        // The spread is the full width, half of it to either side: 1000 less 400 to 1000 plus 400.
        const float m = scanNoisyMass(target, 0.2f);  // spread 0.8: within 600..1400
        ASSERT_GE(m, 600.0f);
        ASSERT_LT(m, 1400.0f);
    }
    target->crew = peopleNew();
    target->crew2 = peopleNew();
    PeopleSetQuantity(target->crew, kPeopleHealthy, 10);
    PeopleSetQuantity(target->crew, kPeopleWounded, 2);
    PeopleSetQuantity(target->crew, kPeopleDead, 5);
    PeopleSetQuantity(target->crew2, kPeopleCritical, 3);
    // Both crew groups are added up: 10 healthy and 2 wounded in the first, 3 critical in the
    // second.
    EXPECT_EQ(scanCrewCount(target), 15) << "the dead are not counted";
    peopleFree(target->crew2);
    target->crew2 = nullptr;
    // A missing second group counts as nobody, which leaves 10 + 2.
    EXPECT_EQ(scanCrewCount(target), 12);
    peopleFree(target->crew);
    // Cleared after the free, so that the ship does not carry a dangling pointer into TearDown.
    target->crew = nullptr;
}

TEST_F(ScanReadouts, BodyDetails)
{
    const char* t[6];
    // Copies the six texts at once, so the result of one call does not depend on what a later call
    // does with the pointers in t.
    auto details = [&](const Body& b) {
        scanBodyDetails(&b.object, &t[0], &t[1], &t[2], &t[3], &t[4], &t[5]);
        return std::vector<std::string>(t, t + 6);
    };
    // Asteroids: density 30, the model's diameter; mass units by size.
    auto radiusForMass = [](double m) { return static_cast<float>(std::cbrt(m / (30.0 * 4.18879))); };
    // The masses sit just below and just above 1e15 and 1e18, where the unit changes. The helper
    // above turns a mass into a radius by solving mass = 30 * 4.18879 * r^3.
    const struct {
        double mass;
        const char* unit;
    } units[] = {{1e11, "u"}, {0.99e15, "Ku"}, {1.01e15, "Mu"}, {0.99e18, "Mu"}, {1.01e18, "Gu"}};
    for (const auto& u : units) {
        Body rock(kObjTypeAsteroid, 0, 0.0f, radiusForMass(u.mass));
        const std::string mass = details(rock)[0];
        EXPECT_EQ(mass.substr(0, 5), s(76) + ": ") << u.mass;
        // The character before the unit has to be a digit. Without this check a text ending in
        // "Ku" would also pass for the unit "u".
        EXPECT_EQ(mass.substr(mass.size() - std::strlen(u.unit) - 1, 1).find_first_of("0123456789"), 0u) << mass;
        EXPECT_EQ(mass.substr(mass.size() - std::strlen(u.unit)), u.unit) << u.mass;
    }
    // Radius 50 gives 30 * 4.18879 * 125000, about 15.7 million, which prints as 15u: u counts
    // millions and the fraction is dropped. The diameter is twice the radius, 100.
    Body rock(kObjTypeAsteroid, 0, 0.0f, 50.0f);
    EXPECT_EQ(details(rock), (std::vector<std::string>{s(76) + ": 15u", s(77) + ": 100k", s(91) + ": " + s(119),
                                                        s(92) + ": " + s(134), s(94) + ": " + s(144), ""}));
    // Suns: spectral type 7 is string 144 at 30000 K; type 8 shows the labels alone.
    Body sun7(kObjTypeSun, 2 << 8 | 7, 0.0f, 1.0f);
    // For a sun the low byte of the code is the spectral type, and the byte above it, 2 here,
    // picks the size text.
    EXPECT_EQ(details(sun7)[2], s(91) + ": " + s(113));
    EXPECT_EQ(details(sun7)[3], s(95) + ": " + s(144));
    EXPECT_EQ(details(sun7)[4], s(96) + ": 30000K");
    // Size 9 and type 8 both lie outside their lists, so the labels stand without a value.
    Body sun8(kObjTypeSun, 9 << 8 | 8, 0.0f, 1.0f);
    EXPECT_EQ(details(sun8)[2], s(91) + ": ");
    EXPECT_EQ(details(sun8)[3], s(95) + ": ");
    EXPECT_EQ(details(sun8)[4], s(96) + ": ");
    // Type 0 prints a plain letter where type 7 goes through the string table.
    Body sun0(kObjTypeSun, 0, 0.0f, 1.0f);
    EXPECT_EQ(details(sun0)[3], s(95) + ": O");
    EXPECT_EQ(details(sun0)[4], s(96) + ": 40000K");
    // Size class 7: a moon gets class entry 0, a planet the label-only lines.
    Body moon(kObjTypeMoon, 7 << 8 | (8 + 2), 0.0f, 1.0f);
    EXPECT_EQ(details(moon)[2], s(91) + ": " + s(118));
    EXPECT_EQ(details(moon)[3], s(92) + ": " + s(137));
    EXPECT_EQ(details(moon)[4], s(94) + ": " + s(140));
    Body planet7(kObjTypePlanet, 7 << 8 | (8 + 2), 0.0f, 1.0f);
    EXPECT_EQ(details(planet7)[2], s(91) + ": ");
    EXPECT_EQ(details(planet7)[3], s(92) + ": ");
    Body large(kObjTypePlanet, 12 << 8 | (8 + 9), 0.0f, 1.0f);
    EXPECT_EQ(details(large)[2], s(91) + ": " + s(121));
    EXPECT_EQ(details(large)[3], s(92) + ": " + s(127));
    EXPECT_EQ(details(large)[4], s(94) + ": " + s(132));
    // Size class 12 is valid, as the previous body shows, but a low byte of 3 lacks the 8 that the
    // other planets and the moon carry, so this line shows its label alone.
    Body oddSurface(kObjTypePlanet, 12 << 8 | 3, 0.0f, 1.0f);
    EXPECT_EQ(details(oddSurface)[3], s(92) + ": ");
}

using ScanPanels = ScanFixture;

TEST_F(ScanPanels, OwnShipShowsItsNameWithoutRange)
{
    scanDrawShipPanelAtLevel(viewer, viewer, 2.0f, nullptr, 0, -1);
    const auto lines = panel();
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(lines[0], "Viewer");
    EXPECT_EQ(lines[1].substr(0, 3), s(74));
    EXPECT_EQ(lines[3].substr(0, 3), s(76));
}

TEST_F(ScanPanels, ShipPanelByLevel)
{
    // Beyond 50000 at level 0: the title and the range line alone.
    objSetPosition(target->model, 80020.0f, 0.0f, 0.0f);
    // The centres are 80020 apart; less two radii of 10 the range prints as 80000.
    scanDrawShipPanelAtLevel(viewer, target, 0.0f, nullptr, 0, -1);
    EXPECT_EQ(panel(), (std::vector<std::string>{s(70), s(73) + ": 80000"}));

    objSetPosition(target->model, 1020.0f, 0.0f, 0.0f);
    // At -0.6 fixed strings take the place of the measurements, so the whole panel can be
    // compared.
    scanDrawShipPanelAtLevel(viewer, target, -0.6f, nullptr, 0, -1);
    EXPECT_EQ(panel(), (std::vector<std::string>{s(70), s(73) + ": 1000", s(107), s(108), s(99), s(102), s(99),
                                                 s(100)}));

    target->mass = 500.0f;
    scanDrawShipPanelAtLevel(viewer, target, 0.4f, nullptr, 0, -1);
    auto lines = panel();
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[0], s(71));
    const char* labels[4] = {"#74: ", "#75: ", "#76: ", "#77: "};
    for (int i = 0; i < 4; ++i) {
        // The figures after these labels are blurred at level 0.4 and change from draw to draw, so
        // the five characters of the label are all that is compared.
        EXPECT_EQ(lines[2 + i].substr(0, 5), labels[i]) << i;
    }
    EXPECT_EQ(lines[6], s(99));
    EXPECT_EQ(lines[7], s(100));

    // Above 0.5 the selected system's lines follow; -1 or beyond the count shows none.
    Resource* phasers = system("Phasers", kResOperational | kResOnline | 0x4, 1.0f);
    Resource* list[1] = {phasers};
    // The list has one entry, so 1 is the first index past its end. Six lines remain: the name,
    // the range and four measurements.
    for (int selected : {-1, 1}) {
        scanDrawShipPanelAtLevel(viewer, target, 2.0f, list, 1, selected);
        EXPECT_EQ(panel().size(), 6u) << selected;
    }
    scanDrawShipPanelAtLevel(viewer, target, 2.0f, list, 1, 0);
    lines = panel();
    // The six usual lines plus four for the system: its name, its state, its efficiency and string
    // 83.
    ASSERT_EQ(lines.size(), 10u);
    EXPECT_EQ(lines[0], "Raider");
    EXPECT_EQ(lines[6], "Phasers:");
    EXPECT_EQ(lines[7], " " + s(81));
    EXPECT_EQ(lines[8], " " + s(82) + ": 100%");
    EXPECT_EQ(lines[9], " " + s(83));
}

TEST_F(ScanPanels, SystemStatusLines)
{
    // Each row lists the lines expected below the system's name. With kResOperational alone the
    // four names give four different strings: 86, 420, 90 and 88. The row with "warp" shows that
    // case is ignored when the name is matched.
    const struct {
        const char* name;
        uint64_t flags;
        std::vector<std::string> lines;
    } cases[] = {
        {"Shields", kResOperational, {" " + s(86)}},
        {"Shields", 0, {" " + s(79)}},
        {"Warp", kResOperational, {" " + s(420)}},
        {"warp", kResOperational | kResOnline, {" " + s(419), " " + s(82) + ": 50%"}},
        {"Hull", 0, {" " + s(89)}},
        {"Hull", kResOperational, {" " + s(90) + ": 50%"}},
        {"Galley", kResOperational, {" " + s(88) + ": 50%"}},
    };
    for (const auto& c : cases) {
        Resource* list[1] = {system(c.name, c.flags, 0.5f)};
        scanDrawShipPanelAtLevel(viewer, target, 2.0f, list, 1, 0);
        auto lines = panel();
        // Six ship lines and the system's name come first. With fewer than seven lines, begin() +
        // 7 would lie past the end.
        ASSERT_GE(lines.size(), 7u) << c.name;
        EXPECT_EQ(std::vector<std::string>(lines.begin() + 7, lines.end()), c.lines) << c.name << " " << c.flags;
    }
}

TEST_F(ScanPanels, BodyPanelInRangeAndInTheEditor)
{
    // The class code sits in the upper 16 bits, the size class in the byte below and the surface
    // in the lowest byte. The planet has radius 0, so 60010 less the viewer's 10 is 60000, beyond
    // the 50000 where details stop.
    Body planet(kObjTypePlanet, scanPackClassCode(2, 1, 0) << 16 | 12 << 8 | (8 + 9), 60010.0f, 0.0f, "Tarsis");
    scanDrawBodyPanel(viewer, &planet.object);
    EXPECT_EQ(panel(), (std::vector<std::string>{"Tarsis", s(109), s(110)}));
    // The editor mode lifts the range limit: the same planet at the same distance now shows its
    // details.
    scanEditorActive = 1;
    scanDrawBodyPanel(viewer, &planet.object);
    auto lines = panel();
    ASSERT_EQ(lines.size(), 7u) << "the editor shows the details, without the class lines";
    EXPECT_EQ(lines[1], s(73) + ": 60000");
    EXPECT_EQ(lines[4], s(91) + ": " + s(121));
    scanEditorActive = 0;
    // Within 12500 the class lines follow: technology 1 and allegiance 2; no life form.
    planet.model.position.x = 1010.0f;
    // 1010 less the viewer's radius of 10 leaves 1000, well inside the limit.
    scanDrawBodyPanel(viewer, &planet.object);
    lines = panel();
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_EQ(lines[7], s(97) + ": " + s(149));
    EXPECT_EQ(lines[8], s(98) + ": " + s(154));
    // A planet whose class code is all 0 shows no class lines; one without a record warns.
    planet.record.descriptor = 12 << 8 | (8 + 9);
    scanDrawBodyPanel(viewer, &planet.object);
    // Nine lines less the two for technology and allegiance.
    EXPECT_EQ(panel().size(), 7u);
    planet.object.userData = nullptr;
    testdebug::text.clear();
    int cursor = 0;
    scanDrawBodyClassLines(&planet.object, &cursor);
    // A cursor still at 0 shows that no line was drawn before the warning.
    EXPECT_EQ(cursor, 0);
    EXPECT_EQ(testdebug::text, "scan.c:  warning...no user data available for O_PLANET.\n");
}

}  // namespace
