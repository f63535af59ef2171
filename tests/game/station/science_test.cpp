// The science station's controls and displays, and the Scanners system's hooks.
#include "game/station/science.h"

#include "engine/object.h"
#include "game/scene/objmgr.h"
#include "game/ship/resource.h"
#include "game/ship/resource_state.h"
#include "game/ship/ship.h"
#include "game/ship/ship_target.h"
#include "game/space/body.h"
#include "game/space/sysedit.h"
#include "game/station/scanner.h"
#include "game/station/station.h"
#include "game/station/scroll.h"
#include "game/ui/window.h"
#include "tests/support/debug_capture.h"
#include "tests/support/ui_screen.h"
#include "zwk/debug.h"
#include "zwk/win.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Makes a system that is operational but neither switched on nor online, with an upper power of
// four times the lower one. It points at the ship, but the ship does not point back until the
// caller fills a slot. The caller also has to free it.
Resource* newSystem(Ship* ship, const char* name, float low)
{
    Resource* r = resourceNew(name, 0, 0.0f, 1.0f, nullptr, nullptr);
    r->ship = ship;
    r->flags |= kResOperational;
    r->functions[0].plow = low;
    r->functions[0].phigh = low * 4.0f;
    r->efficiency = 1.0f;
    r->maxEfficiency = 1.0f;
    return r;
}

// Opens a window and gives one ship a generator of output 200, so half the generation is 100, the
// top of the sliders below. A test gives the ship its systems and then opens the controls, because
// sliders and buttons are created at that moment for what the ship has.
class ScienceStation : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(testui::start(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        ASSERT_GE(windowCreate("fullscreen", 0, 0, 640, 480, 0, 0), 0);
        ASSERT_GE(windowSelect("fullscreen"), 0);
        testdebug::text.clear();
        debug_set_output(testdebug::capture);
        ship = shipNew();
        ship->race = 'o';
        ship->model = objNew();
        generator.output = 200.0f;  // G / 2 = 100
        ship->generators[0] = &generator;
    }
    // The controls close first, while the ship and its systems still exist. The generator is a
    // member of the fixture and must come off the ship before the ships are freed, and the systems
    // are taken out of their slots before they are freed.
    void TearDown() override
    {
        scienceCloseControls();
        ship->generators[0] = nullptr;
        ship->scanners = nullptr;
        ship->ecm = nullptr;
        for (Resource* r : owned) {
            resourceFree(r);
        }
        shipSetPlayer(nullptr);
        shipFreeAll();
        shipReleaseFreed();
        debug_set_output(nullptr);
        testui::stop();
    }
    // Takes the slot by reference, so it fills a field of the ship or a local pointer alike. The
    // fixture frees the system, but TearDown clears just scanners and ecm: a test that hangs one
    // on another field, such as probe or hull, has to clear that field itself.
    Resource* give(Resource*& slot, const char* name, float low)
    {
        slot = newSystem(ship, name, low);
        owned.push_back(slot);
        return slot;
    }
    Ship* ship = nullptr;
    Generator generator{};
    std::vector<Resource*> owned;
};

TEST_F(ScienceStation, SlidersAndButtonsOnlyForSystemsTheShipHas)
{
    // A ship with neither system still gets a working station with the Scan button. Slider 0
    // belongs to the Scanners and slider 1 to the ECM.
    scienceOpenControls(ship);
    EXPECT_EQ(scienceSlider(0), nullptr);
    EXPECT_EQ(scienceSlider(1), nullptr);
    EXPECT_EQ(windowButtonFind("ScanOn"), nullptr);
    EXPECT_EQ(windowButtonFind("EcmPr"), nullptr);
    EXPECT_NE(windowButtonFind("Scan"), nullptr);
    scienceCloseControls();

    give(ship->scanners, "Scanners", 20.0f);
    // Opened anew after the system was added, since the earlier controls were built for a ship
    // without Scanners.
    scienceOpenControls(ship);
    EXPECT_NE(scienceSlider(0), nullptr);
    EXPECT_EQ(scienceSlider(1), nullptr);
    EXPECT_NE(windowButtonFind("ScanOn"), nullptr);
    EXPECT_EQ(windowButtonFind("EcmOn"), nullptr);
    EXPECT_TRUE(scienceSlider(0)->disabled) << "Scanners off: the slider waits for ScanOn";
}

TEST_F(ScienceStation, SliderValuesFollowTheDesiredOutput)
{
    // The slider spans the lower power, 20, to half the generation, 100, so 60 gives (60 - 20) /
    // (100 - 20) = 50%. Values outside the span stop at 0 or 100. With a generation of 40 or 30
    // the half is 20 or 15, which leaves no span to divide by, and the value is 0.
    Resource* s = give(ship->scanners, "Scanners", 20.0f);
    const struct {
        float desired;
        double generation;
        int value;
    } cases[] = {{10.0f, 200.0, 0},  {20.0f, 200.0, 0},   {60.0f, 200.0, 50}, {100.0f, 200.0, 100},
                 {150.0f, 200.0, 100}, {60.0f, 40.0, 0}, {60.0f, 30.0, 0}};
    for (const auto& c : cases) {
        resourceSetDesiredOutput(s, c.desired);
        EXPECT_EQ(scienceSliderValue(s, c.generation), c.value) << c.desired << " " << c.generation;
    }
}

TEST_F(ScienceStation, ScanOnPowerSliderAndScanOff)
{
    Resource* s = give(ship->scanners, "Scanners", 20.0f);
    // The system must already be on when the controls open: that is what makes set-up press
    // ScanOn, which replaces the 60 set below by the lower power.
    s->flags |= kResOn;
    resourceSetDesiredOutput(s, 60.0f);
    scienceOpenControls(ship);
    EXPECT_FLOAT_EQ(resourceGetDesiredOutput(s), 20.0f) << "set-up presses ScanOn: back to powerLow";
    ASSERT_NE(scienceSlider(0), nullptr);
    EXPECT_FALSE(scienceSlider(0)->disabled);
    // The top of the slider is 100 although the system's own upper power is 4 * 20 = 80, so
    // generation sets the limit here, not phigh.
    scrollSetValue(scienceSlider(0), 100);
    EXPECT_FLOAT_EQ(resourceGetDesiredOutput(s), 100.0f) << "half the total generation";
    scrollSetValue(scienceSlider(0), 0);
    EXPECT_FLOAT_EQ(resourceGetDesiredOutput(s), 20.0f);
    // Half of the span of 80 on top of 20 makes 60, the reverse of scienceSliderValue.
    scrollSetValue(scienceSlider(0), 50);
    EXPECT_FLOAT_EQ(resourceGetDesiredOutput(s), 60.0f);

    scienceButton(23, 1);  // ScanOn released: off
    EXPECT_EQ(s->flags & kResOn, 0u);
    // Switched off, the desired output drops to 0, below the 20 that the slider can reach at its
    // lowest.
    EXPECT_FLOAT_EQ(resourceGetDesiredOutput(s), 0.0f);
    EXPECT_EQ(scienceSlider(0)->position, 0);
    EXPECT_TRUE(scienceSlider(0)->disabled);

    // Priority: Scanners become the focus system, and the release clears it.
    scienceButton(24, 0);
    EXPECT_EQ(ship->focus, s);
    // The second argument tells a press (0) from a release (1); the focus lasts from one to the
    // other.
    scienceButton(24, 1);
    EXPECT_EQ(ship->focus, nullptr);
}

TEST_F(ScienceStation, TheSliderOfATooWeakShipStaysAtZero)
{
    Resource* e = give(ship->ecm, "ECM", 150.0f);  // powerLow above G / 2
    e->flags |= kResOn;
    scienceOpenControls(ship);
    ASSERT_NE(scienceSlider(1), nullptr);
    // The span from 150 to 100 is negative: taken as it is, 80% would ask for 150 - 40 = 110, less
    // than the system's lower power.
    scrollSetValue(scienceSlider(1), 80);
    EXPECT_FLOAT_EQ(resourceGetDesiredOutput(e), 150.0f) << "no span above powerLow: powerLow";
}

TEST_F(ScienceStation, FilterButtonsSetTheTargetingMode)
{
    scienceOpenControls(ship);
    // The modes do not follow the order of the codes: 12 sets 5 and 13 sets 4, and 14 goes back to
    // mode 0.
    const struct {
        int code;
        int mode;
    } cases[] = {{10, 1}, {11, 2}, {12, 5}, {13, 4}, {14, 0}};
    for (const auto& c : cases) {
        scienceButton(c.code, 0);
        EXPECT_EQ(ship->targetingMode, c.mode) << c.code;
    }
    // Set-up presses the button of the ship's mode.
    scienceCloseControls();
    ship->targetingMode = 2;
    // The pressed button is chosen at set-up, so the controls have to be opened again after the
    // mode is changed by hand. Mode 2 is the one that code 11 sets.
    scienceOpenControls(ship);
    EXPECT_EQ(win_is_button_down(windowButtonGetId("Friendly")), 1);
    EXPECT_EQ(win_is_button_down(windowButtonGetId("Enemy")), 0);
}

TEST_F(ScienceStation, ScanAndProbeNeedTheirSystemsAndATarget)
{
    scienceOpenControls(ship);
    testdebug::text.clear();  // the demo's pictures are not in the scratch folder
    scienceButton(9, 1);
    // Code 9 looks at ship->scanners: once the ship has them, the same button goes on to ask for a
    // target. The texts are matched whole, and the scan messages end in a newline while the probe
    // messages do not.
    EXPECT_EQ(testdebug::text, "No sensors available on this ship.\n");
    testdebug::text.clear();
    scienceButton(22, 1);
    EXPECT_EQ(testdebug::text, "No probes available on this ship.");
    scienceCloseControls();

    give(ship->scanners, "Scanners", 20.0f);
    Resource* probe = nullptr;
    give(probe, "Probe", 1.0f);
    ship->probe = probe;
    ship->probeCount = 3;
    scienceOpenControls(ship);
    testdebug::text.clear();
    // With the systems in place the next condition is the target, checked before any scan or
    // launch begins.
    scienceButton(9, 1);
    EXPECT_EQ(testdebug::text, "Please select a target before attempting a scan.\n");
    testdebug::text.clear();
    scienceButton(22, 1);
    EXPECT_EQ(testdebug::text, "Please select a target before launching a probe.");
    Ship* other = shipNew();
    other->model = objNew();
    shipSetTarget(ship, other, kTargetShip);
    testdebug::text.clear();
    scienceButton(22, 1);
    EXPECT_EQ(testdebug::text, "Launching probe at current target.");
    // The button does not launch the probe itself. It leaves a request in the ship's flags.
    EXPECT_NE(ship->flags & kShipProbeLaunchPending, 0u);
    // The fixture frees this system but does not clear this field, so the pointer is removed here.
    ship->probe = nullptr;
}

TEST_F(ScienceStation, TheViewerFollowsTheShipTarget)
{
    Ship* other = shipNew();
    other->model = objNew();
    scienceOpenControls(ship);
    // Opening the controls sets the view to the ship itself; it changes when scienceFollowTarget
    // is called with another ship as target.
    EXPECT_EQ(scienceViewed(), ship);
    shipSetTarget(ship, other, kTargetShip);
    scienceFollowTarget(ship);
    EXPECT_EQ(scienceViewed(), other);
    // The body lives on the stack and is put into the target fields by hand. They are cleared at
    // the end, because TearDown still works with the ship after the body is gone.
    WorldObject body{};
    body.type = 1;
    ship->target = &body;
    ship->targetKind = kTargetObject;
    scienceFollowTarget(ship);
    EXPECT_EQ(scienceViewed(), ship) << "a celestial target: back to the own ship";
    ship->target = nullptr;
    ship->targetKind = 0;
}

TEST_F(ScienceStation, ZeroLocksAndNextWithNothingInRangeKeepsIt)
{
    shipSetPlayer(ship);
    scienceOpenControls(ship);
    win_set_button_state(windowButtonGetId("Zero"), 1, 0);
    // No other object exists, so the step to the next target finds nothing and must leave both the
    // empty target and the Zero button as they were.
    scienceButton(6, 1);
    EXPECT_EQ(ship->target, nullptr);
    EXPECT_EQ(win_is_button_down(windowButtonGetId("Zero")), 1) << "no new target: Zero as it was";
}

TEST_F(ScienceStation, SensorBlipsAheadBehindAndAbeam)
{
    Ship* other = shipNew();
    other->model = objNew();
    // The offsets show direction, not distance: a ship 1000 to the side lands at 41 although the
    // range is far larger. Up is -41 because screen rows grow downwards. Directly abeam counts as
    // behind, and a ship at the same point gives 0, 0, the case where a division by the distance
    // would fail.
    const struct {
        float x, y, z;
        int inRange, fore, dx, dy;
    } cases[] = {{0.0f, 0.0f, 1000.0f, 1, 1, 0, 0},  {0.0f, 0.0f, -1000.0f, 1, 0, 0, 0},
                 {1000.0f, 0.0f, 0.0f, 1, 0, 41, 0}, {0.0f, 1000.0f, 0.0f, 1, 0, 0, -41},
                 {0.0f, 0.0f, 0.0f, 1, 0, 0, 0},     {0.0f, 0.0f, 200000.0f, 0, 1, 0, 0}};
    for (const auto& c : cases) {
        objSetPosition(other->model, c.x, c.y, c.z);
        // Starting at -1, a value the table never expects, exposes an output that was not written.
        int fore = -1, dx = -1, dy = -1;
        EXPECT_EQ(scienceBlip(ship, other, shipSensorDisplayRange(ship), &fore, &dx, &dy), c.inRange) << c.x << c.z;
        EXPECT_EQ(fore, c.fore) << c.x << " " << c.y << " " << c.z;
        // Out of range the side is still reported, but the offsets are not checked.
        if (c.inRange != 0) {
            EXPECT_EQ(dx, c.dx) << c.x << " " << c.y << " " << c.z;
            EXPECT_EQ(dy, c.dy) << c.x << " " << c.y << " " << c.z;
        }
    }
    // The ship turned half round: what lay ahead lies behind.
    ship->model->orientation = Mat3{{{-1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, -1.0f}}};
    objSetPosition(other->model, 1000.0f, 0.0f, 1000.0f);
    int fore = -1, dx = 0, dy = 0;
    // In the turned ship's own axes the point (1000, 0, 1000) becomes (-1000, 0, -1000): behind
    // and to the other side. At 45 degrees the offset is 41 * 0.707 = 28.99, which is cut to 28.
    ASSERT_EQ(scienceBlip(ship, other, 100000.0f, &fore, &dx, &dy), 1);
    EXPECT_EQ(fore, 0);
    EXPECT_EQ(dx, -28);
    // Settings 0 to 4 have their own ranges; 7 lies beyond them and falls back to 100000, the same
    // as setting 2.
    const int ranges[][2] = {{0, 7500}, {1, 20000}, {2, 100000}, {3, 500000}, {4, 50000000}, {7, 100000}};
    for (const auto& r : ranges) {
        ship->scanRange = r[0];
        EXPECT_EQ(shipSensorDisplayRange(ship), static_cast<float>(r[1])) << r[0];
    }
}

TEST_F(ScienceStation, DetailRowsOfTheShipItself)
{
    scienceOpenControls(ship);
    Resource* hull = nullptr;
    give(hull, "Hull", 1.0f);
    ship->hull = hull;
    // Scanners are on board as well but must not add a row, which is why one row is expected and
    // not two.
    give(ship->scanners, "Scanners", 1.0f);
    scienceDrawDetails(ship, ship);
    EXPECT_EQ(scienceDetailRows(), 1) << "only the Hull of the listed systems";
    // Cleared by hand, because the fixture frees the Hull system without clearing this field.
    ship->hull = nullptr;
}

// ---- The Scanners system's hooks ----

class ScannerHooks : public ::testing::Test {
protected:
    // The hooks need no window or controls, just a ship and a system whose lower power is 1. The
    // tests supply power by setting currentPower and move time on by calling resourceStatePass.
    void SetUp() override
    {
        ship = shipNew();
        scanners = newSystem(ship, "Scanners", 1.0f);
        ship->scanners = scanners;
    }
    void TearDown() override
    {
        ship->scanners = nullptr;
        resourceFree(scanners);
        shipFreeAll();
        shipReleaseFreed();
    }
    Ship* ship = nullptr;
    Resource* scanners = nullptr;
};

TEST_F(ScannerHooks, AShipWithoutScannersKeepsItsHooks)
{
    // A second system that points at the same ship but sits in no slot. With scanners empty, the
    // installer must not pick up either system by way of the ship, and a null ship has to be
    // accepted as well.
    Resource* tractor = newSystem(ship, "Tractor Beam", 1.0f);
    ship->scanners = nullptr;
    scannerInstallDefaultHooks(ship);
    scannerInstallDefaultHooks(nullptr);
    for (int slot = 0; slot < kResSlotCount; ++slot) {
        EXPECT_EQ(scanners->callbacks[slot], nullptr) << slot;
        EXPECT_EQ(tractor->callbacks[slot], nullptr) << slot;
    }
    // The fixture does not know this system, so the test frees it.
    resourceFree(tractor);
}

TEST_F(ScannerHooks, AScanLastsOnePowerPass)
{
    scannerInstallDefaultHooks(ship);
    // A supply of 2 against a lower power of 1 leaves the system enough to work with.
    scanners->currentPower = 2.0f;
    scanners->flags |= kResOn | kResOnline;
    EXPECT_EQ(resourceUse(scanners), 0) << "the use starts in the state pass";
    EXPECT_NE(scanners->flags & kResInUse, 0u);
    resourceStatePass(scanners);
    EXPECT_EQ(scanners->flags & kResInUse, 0u) << "ended at the pass";
    EXPECT_NE(scanners->flags & kResOnline, 0u) << "still on";
    // The second pass checks that nothing lingers: neither the use itself nor the mark that it had
    // started.
    resourceStatePass(scanners);
    EXPECT_EQ(scanners->flags & (kResInUse | kResUseStarted), 0u);
}

TEST_F(ScannerHooks, AnActivationWithAProblemIsRefused)
{
    scannerInstallDefaultHooks(ship);
    // Powered: switched on and online after the pass.
    scanners->currentPower = 2.0f;
    resourceActivate(scanners);
    // Activation is a request; the state pass is what brings the system online.
    resourceStatePass(scanners);
    EXPECT_NE(scanners->flags & kResOnline, 0u);
    // Switched off and passed once more, so that the second half starts from an inactive system.
    resourceDeactivate(scanners, 0);
    resourceStatePass(scanners);
    // Unpowered: switched off at once.
    scanners->currentPower = 0.0f;
    resourceActivate(scanners);
    // Without power the activation is still taken at first. The refusal comes in the next pass,
    // which also takes the desired output back to 0.
    ASSERT_NE(scanners->flags & kResOn, 0u);
    resourceStatePass(scanners);
    EXPECT_EQ(scanners->flags & kResOn, 0u);
    EXPECT_EQ(scanners->flags & kResOnline, 0u);
    EXPECT_FLOAT_EQ(resourceGetDesiredOutput(scanners), 0.0f);
}

}  // namespace

// ---- The science system screen ----

namespace {

// A file-level counter, because the callback is a plain function and cannot carry a test's own
// state. SetUp sets it back to 0.
int g_sensorUses = 0;

int countUse(Resource*, int)
{
    ++g_sensorUses;
    return 0;
}

// Opens the system screen for a ship whose sensors count their uses. Buttons, keys and selections
// are sent straight to the screen's functions, and the tests read back the message number, the
// scanned object and the captured text.
class ScienceSystemScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        testdebug::text.clear();
        debug_set_output(testdebug::capture);
        ship = shipNew();
        ship->model = objNew();
        sensors = newSystem(ship, "Sensors", 1.0f);
        sensors->useCallback = countUse;
        g_sensorUses = 0;
        ship->sensors = sensors;
        // The sensors are in place before the screen opens, so it starts with a complete ship.
        scienceSystemOpen(ship);
    }
    // The screen closes while its ship exists, and the editor's selection is dropped before the
    // objects it may point at are freed. The station variables are globals that the library button
    // changes, so they go back to 0 for the next test.
    void TearDown() override
    {
        scienceSystemClose();
        editSetSelectedBody(nullptr);
        ship->sensors = nullptr;
        resourceFree(sensors);
        objmgrFreeAllObjects();
        shipSetPlayer(nullptr);
        shipFreeAll();
        shipReleaseFreed();
        debug_set_output(nullptr);
        stationCurrent = 0;
        stationLeaveScreen = 0;
        stationEndLoop = 0;
    }
    // Adds a world object of the given type and a record to go with it, but does not join the two.
    // A test that needs the details links them with objmgrSetUserData, and must reserve room in
    // records first, since a growing vector moves its elements and leaves such pointers dangling.
    WorldObject* body(int type, int32_t code)
    {
        Object3D* shape = objNew();
        shape->radius = 10.0f;
        WorldObject* o = objmgrNewFromModel(shape, type);
        objFree(shape);
        records.push_back(SystemEditBody{});
        records.back().descriptor = code;
        return o;
    }
    Ship* ship = nullptr;
    Resource* sensors = nullptr;
    std::vector<SystemEditBody> records;
};

// The body scanned here is the one the star-system editor's commands act on; a ship clears it.
TEST_F(ScienceSystemScreen, TheScannedBodyIsTheEditorsSelection)
{
    WorldObject* planet = body(kObjTypePlanet, 0x1000);
    // The kind goes along with the pointer: 128 for a planet here, 32 for a ship.
    scienceSystemSelect(planet, 128);
    EXPECT_EQ(editGetSelectedBody(), planet);
    scienceSystemSelect(ship, 32);
    EXPECT_EQ(editGetSelectedBody(), nullptr);
}

// "[" and "]" step the target; every other key goes to the star-system editor ("/" starts it,
// which needs a player's ship: without one the editor says so).
TEST_F(ScienceSystemScreen, KeysOtherThanTheTargetKeysGoToTheEditor)
{
    scienceSystemKey('[');
    EXPECT_EQ(scienceSystemMessage(), 44) << "no target to step to";
    EXPECT_EQ(testdebug::text.find("sysedit"), std::string::npos);
    scienceSystemKey('/');
    EXPECT_NE(testdebug::text.find("sysedit:  ERROR! shipGetPlayer failure!\n"), std::string::npos) << testdebug::text;
    // The message is still the one from the target key, so passing a key to the editor leaves it
    // alone.
    EXPECT_EQ(scienceSystemMessage(), 44);
}

TEST_F(ScienceSystemScreen, ScanningWithoutATargetUsesNoSystem)
{
    // The target is checked before the sensors are used, so the counter stays at 0.
    scienceSystemButton(103, 1);
    EXPECT_EQ(scienceSystemMessage(), 45);
    EXPECT_EQ(g_sensorUses, 0);
    Ship* other = shipNew();
    other->model = objNew();
    shipSetTarget(ship, other, kTargetShip);
    scienceSystemButton(103, 1);
    EXPECT_EQ(scienceSystemMessage(), 46);
    // One press with a target is exactly one use of the sensors.
    EXPECT_EQ(g_sensorUses, 1);
    // Probes: none on board, then no target.
    scienceSystemButton(106, 1);
    EXPECT_EQ(scienceSystemMessage(), 48);
    scienceSystemButton(104, 1);
    EXPECT_EQ(scienceSystemMessage(), 49);
}

TEST_F(ScienceSystemScreen, PrevTargetStepsForwardLikeNext)
{
    shipSetPlayer(ship);
    records.reserve(4);
    WorldObject* a = body(kObjTypePlanet, 0);
    WorldObject* b = body(kObjTypeMoon, 0);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    std::vector<void*> forward;
    // Two presses of the next button visit both bodies, and the order is recorded.
    for (int i = 0; i < 2; ++i) {
        scienceSystemButton(101, 1);
        forward.push_back(ship->target);
    }
    // Back to no target, so that the second button starts from the same state as the first.
    shipSetTarget(ship, nullptr, 0);
    for (int i = 0; i < 2; ++i) {
        scienceSystemButton(102, 1);
        EXPECT_EQ(ship->target, forward[i]) << i;
    }
    // Two different bodies are needed for the comparison to mean anything: with one body visited
    // twice, forward and backward order would look alike.
    EXPECT_NE(forward[0], forward[1]);
    int kind = 0;
    EXPECT_EQ(scienceSystemScanned(&kind), forward[1]);
    // The test does not fix which of the two bodies comes first, so the kind of either is
    // accepted.
    EXPECT_TRUE(kind == 128 || kind == 256);
}

TEST_F(ScienceSystemScreen, APlanetsDetailsAreTypedOneCharacterAtATime)
{
    // Reserved beforehand, so that the address taken from records.back() below stays valid.
    records.reserve(2);
    WorldObject* planet = body(kObjTypePlanet, 12 << 8 | 17);
    objmgrSetUserData(planet, &records.back());
    scienceSystemSelect(planet, 128);
    // The time is passed in, in milliseconds, so the test can play through the typing without
    // waiting.
    double now = 1000.0;
    EXPECT_EQ(scienceSystemTypingStep(now), 1) << "the first step reads the texts";
    EXPECT_EQ(scienceSystemTyped(0), 0);
    // The step returns 1 because typing goes on, even though no character was due yet.
    EXPECT_EQ(scienceSystemTypingStep(now + 100.0), 1);
    EXPECT_EQ(scienceSystemTyped(0), 0) << "not before 125 ms";
    now += 125.0;
    scienceSystemTypingStep(now);
    EXPECT_EQ(scienceSystemTyped(0), 1);
    int steps = 1;
    // Each turn moves the clock on by one full interval of 125 ms. The limit of 1000 steps ends
    // the loop with a failed check if typing never finishes.
    while (scienceSystemTypingStep(now += 125.0) != 0 && steps < 1000) {
        ++steps;
    }
    EXPECT_LT(steps, 1000);
    // All five lines must have at least one character, so typing did go on from one line to the
    // next.
    for (int line = 0; line < 5; ++line) {
        EXPECT_GT(scienceSystemTyped(line), 0) << line;
    }
    EXPECT_EQ(scienceSystemTypingStep(now + 500.0), 0) << "typing stops until another body is chosen";
}

TEST_F(ScienceSystemScreen, RangeGroupLibraryAndDeletedTargets)
{
    scienceSystemButton(110, 0);  // system range
    scienceSystemButton(108, 0);  // short: leaves system range
    scienceSystemButton(109, 0);  // long
    scienceSystemButton(107, 1);
    EXPECT_EQ(stationCurrent, 7) << "the loop goes on to the library";
    // Going to the library leaves this screen but does not end the station loop, which is why the
    // two variables differ.
    EXPECT_EQ(stationLeaveScreen, 1);
    EXPECT_EQ(stationEndLoop, 0);

    Ship* other = shipNew();
    other->model = objNew();
    scienceSystemSelect(other, 32);
    int kind = 0;
    ASSERT_EQ(scienceSystemScanned(&kind), other);
    // The ship is freed while the screen still has it selected. The next query must notice this
    // and not hand out the old pointer.
    shipFree(other);
    EXPECT_EQ(scienceSystemScanned(&kind), ship) << "a deleted target: the own ship";
    EXPECT_EQ(kind, 32);
}

}  // namespace
