/*
 * Checks the ship service functions on ships built in memory, from index search and warp figures
 * to crew, weapon mounts, messages and the camera. The tests make ships with shipNew, set fields
 * directly, call the services and compare results and changed fields. Debug output goes into
 * testdebug::text, where a test can look for the message a refused call prints. Ships, report
 * registry, event queue and camera are global, so the fixture frees them after each test; the
 * report queue is cleared by the one test that uses it.
 */
#include "game/ship/ship_services.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "engine/object.h"
#include "game/base/eventq.h"
#include "game/ship/report.h"
#include "game/ship/resource.h"
#include "game/ship/resource/people.h"
#include "game/ship/ship.h"
#include "game/ship/ship_camera.h"
#include "game/ship/weapon.h"
#include "game/space/warp.h"
#include "tests/game/ship/power_fixture.h"
#include "tests/support/debug_capture.h"
#include "zwk/debug.h"

namespace {

class ShipServicesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testdebug::text.clear();
        debug_set_output(testdebug::capture);
    }
    // shipFreeAll comes before shipReleaseFreed because a freed ship keeps its record until it is
    // released. Debug output is restored last, so that messages from the cleanup still go to the
    // capture.
    void TearDown() override
    {
        cameraFree();
        shipFreeAll();
        shipReleaseFreed();
        shipFreeReportRegistry();
        eventQueueFree();
        debug_set_output(nullptr);
    }
    static Ship* indexed(const char* index)
    {
        Ship* s = shipNew();
        shipSetIndex(s, index);
        shipSetName(s, index);
        return s;
    }
};

TEST_F(ShipServicesTest, IndexPatternsFindInOrderThroughShipsAndFreedRecords)
{
    Ship* b1 = indexed("B1");
    Ship* a2 = indexed("A2");
    Ship* a1 = indexed("A1");
    indexed("A10");
    EXPECT_EQ(shipFindFirst("A?"), a1);
    EXPECT_EQ(shipFindNext(a1, "A?"), a2);
    EXPECT_EQ(shipFindNext(a2, "A?"), nullptr);
    EXPECT_EQ(shipFindNext(a2, "??"), b1);
    EXPECT_EQ(shipFindFirst("a?"), nullptr) << "case matters in patterns";

    testdebug::text.clear();
    EXPECT_EQ(shipFindNext(shipNew(), "??"), a1) << "no index: starts over";
    EXPECT_NE(testdebug::text.find("called with NULL index"), std::string::npos);
    testdebug::text.clear();
    // B1 has an index but does not fit the three-character pattern, so the search starts over from
    // shipFindFirst and says so. A10 is the ship that fits.
    EXPECT_EQ(shipFindNext(b1, "???"), shipFindFirst("???"));
    EXPECT_NE(testdebug::text.find("Calling shipFindFirst instead.\n"), std::string::npos);

    // A freed ship keeps its index: status 1, and the search still finds the record.
    EXPECT_EQ(shipGetIndexStatus("a2"), 3) << "listed, any case";
    shipFree(a2);
    EXPECT_EQ(shipGetIndexStatus("A2"), 1);
    // The two lookups differ on a freed record: the exact search skips it while the pattern search
    // returns it, so a caller of shipFindNext must be ready to get a ship that is already freed.
    EXPECT_EQ(shipFindByIndex("A2"), nullptr);
    EXPECT_EQ(shipFindNext(a1, "A?"), a2);
    b1->flags2 |= kShip2Hulk;
    EXPECT_EQ(shipGetIndexStatus("B1"), 2);
    EXPECT_EQ(shipGetIndexStatus("Z9"), 0);
}

TEST_F(ShipServicesTest, WarpFactorIsHeldAtNineNinetyNine)
{
    Ship* ship = shipNew();
    EXPECT_EQ(shipGetWarpFactor(ship), 0.0);
    // The speed is kept in the Warp resource, and without one the factor is 0. The getter also
    // writes: reading 12 returns 9.99 and puts 9.99 back into the resource, so a read can change
    // the ship.
    ship->warp = testship::addTop(ship, "Warp", 0.0f);
    ship->warp->data.f = 12.0f;
    EXPECT_FLOAT_EQ(static_cast<float>(shipGetWarpFactor(ship)), 9.99f);
    EXPECT_FLOAT_EQ(ship->warp->data.f, 9.99f) << "the lowered value is stored";
    ship->warp->data.f = 5.0f;
    EXPECT_FLOAT_EQ(static_cast<float>(shipGetWarpFactor(ship)), 5.0f);
}

TEST_F(ShipServicesTest, WarpDistanceRunsFromTheGalacticCoordinateToTheDestination)
{
    Ship* ship = shipNew();
    EXPECT_EQ(shipGetWarpDistance(nullptr), 0.0);
    EXPECT_EQ(shipGetWarpDistance(ship), 0.0) << "no destination";
    // Coordinates per axis: quadrant x 10000 + sector x 100 + system.
    const int sector[3] = {1, 0, 2};
    const int system[3] = {3, 4, 0};
    for (int i = 0; i < 3; ++i) {
        ship->sector[i] = sector[i];
        ship->system[i] = system[i];
    }
    const int quadrant[3] = {0, 0, 0};
    warpSetDestination(ship, quadrant, sector, system, 0);
    EXPECT_EQ(shipGetWarpDistance(ship), 0.0) << "already there";
    // Against sector {1, 0, 2} and system {3, 4, 0} the axes are 203 - 103 = 100, 7 - 4 = 3 and
    // 204 - 200 = 4, which gives sqrt(10025), about 100.12.
    const int farSector[3] = {2, 0, 2};
    const int farSystem[3] = {3, 7, 4};
    warpSetDestination(ship, quadrant, farSector, farSystem, 0);
    EXPECT_DOUBLE_EQ(shipGetWarpDistance(ship), std::sqrt(100.0 * 100.0 + 3.0 * 3.0 + 4.0 * 4.0));
    // A quadrant of 1 on the second axis would add 10000 to the distance if it were kept; the
    // result stays 0 because it is dropped.
    const int otherQuadrant[3] = {0, 1, 0};
    warpSetDestination(ship, otherQuadrant, sector, system, 0);
    EXPECT_DOUBLE_EQ(shipGetWarpDistance(ship), 0.0) << "a destination's quadrant is always 0";
    warpClearDestination(ship);
}

TEST_F(ShipServicesTest, LaunchedProbesAreSteppedInListOrderWrappingRound)
{
    Ship* carrier = shipNew();
    shipSetName(carrier, "Carrier");
    EXPECT_EQ(shipNextProbe(carrier, nullptr), nullptr) << "no Probe system";
    carrier->probe = testship::addTop(carrier, "Probe", 0.0f);
    EXPECT_EQ(shipNextProbe(carrier, nullptr), nullptr) << "none out";
    Ship* probes[3] = {};
    for (Ship*& p : probes) {
        p = shipNew();
        // A probe is tied to the carrier by launcher and marked by isProbe; the plain ships made
        // in between have neither set and must be stepped over.
        p->launcher = carrier;
        p->isProbe = 1;
        shipNew();  // another ship between the probes
    }
    struct Step {
        Ship* (*step)(Ship*, Ship*);
        Ship* from;
        Ship* expected;
    };
    // A null start gives the first probe going forward and the last going back. From probes[2] the
    // next is probes[0], and from probes[0] the previous is probes[2].
    const Step steps[] = {
        {shipNextProbe, nullptr, probes[0]},   {shipNextProbe, probes[0], probes[1]},
        {shipNextProbe, probes[2], probes[0]}, {shipPrevProbe, nullptr, probes[2]},
        {shipPrevProbe, probes[1], probes[0]}, {shipPrevProbe, probes[0], probes[2]},
    };
    for (const Step& s : steps) {
        EXPECT_EQ(s.step(carrier, s.from), s.expected);
    }
    EXPECT_EQ(shipNextProbe(carrier, carrier), nullptr);
    EXPECT_NE(testdebug::text.find("Probe passed to ship Carrier not found in probe list\n"), std::string::npos);
}

TEST_F(ShipServicesTest, CrewComplementsRefuseAndTransfersMoveWhatThereIs)
{
    Ship* ship = shipNew();
    ship->maxLifeForms = 50;
    ship->maxMarines = 20;
    ship->maxCrew = 30;
    ship->crew = peopleNew();
    // 40 crew beside 20 marines would make 60 against the 50 life forms allowed, and a negative
    // complement is refused too. A refusal returns 0 and leaves maxCrew at 30.
    EXPECT_EQ(shipSetMaxCrew(ship, 40), 0);
    EXPECT_EQ(shipSetMaxCrew(ship, -1), 0);
    EXPECT_EQ(ship->maxCrew, 30);
    // 25 healthy and 4 dead make 29. Lowering the limit to 24 removes 5: the 4 dead, then 1 of the
    // healthy.
    ship->crew->counts[kPeopleHealthy] = 25;
    ship->crew->counts[kPeopleDead] = 4;
    EXPECT_EQ(shipSetMaxCrew(ship, 24), 1);
    EXPECT_EQ(ship->crew->counts[kPeopleDead], 0) << "the dead go first";
    EXPECT_EQ(ship->crew->counts[kPeopleHealthy], 24);

    // 8 living of 10 at experience 2.0: 2 join, experience (8 x 2 + 2) / 10.
    ship->maxCrew = 10;
    ship->crew->counts[kPeopleHealthy] = 6;
    ship->crew->counts[kPeopleWounded] = 2;
    ship->crew->counts[kPeopleDead] = 2;
    ship->crew->experience = 2.0f;
    shipRestorePeople(0, ship);
    EXPECT_EQ(ship->crew->counts[kPeopleHealthy], 10);
    EXPECT_EQ(PeopleGetQuantity(ship->crew, kPeopleAll), 10);
    EXPECT_FLOAT_EQ(shipGetExperience(ship, 0), 1.8f);

    // A positive number moves healthy crew into crew2, which the test never sets and the transfer
    // has to provide; a negative number moves them back. 10 gives up 3, and the request for 5
    // returns just those 3.
    shipTransferCrewMarines(ship, 3);
    ASSERT_NE(ship->crew2, nullptr);
    EXPECT_EQ(ship->crew2->counts[kPeopleHealthy], 3);
    shipTransferCrewMarines(ship, -5);
    EXPECT_EQ(ship->crew2->counts[kPeopleHealthy], 0) << "only the 3 there move back";
    EXPECT_EQ(ship->crew->counts[kPeopleHealthy], 10);
    EXPECT_EQ(shipGetExperience(ship, 5), 0.0f);
}

TEST_F(ShipServicesTest, ScriptBankAndMountNumbersOutOfRangeDoNothing)
{
    Ship* ship = shipNew();
    // Every fire request takes a shot from the bank's magazine, so the count shows the requests.
    ship->banks[1].shotsLeft = 5;
    ship->banks[1].shotsMax = 5;
    WeaponMount* mount = weaponBankMount(&ship->banks[1], "one");
    ASSERT_NE(mount, nullptr);
    mount->resource = testship::addTop(ship, "Photon 1", 0.0f);
    const float at[3] = {1.0f, 2.0f, 3.0f};
    const int mounts[] = {-1, 1, 1000000};
    for (int m : mounts) {
        shipFireBank1Mount(ship, m);
        shipFireBank1MountAt(ship, m, at, 1.0f);
        EXPECT_EQ(shipGetBank1MountResource(ship, m), nullptr) << m;
    }
    shipFireBankAt(ship, 5, at, at);
    shipFireBankAt(ship, -1, at, at);
    shipSetBankManualFire(ship, 7, 1);
    shipToggleBankManualFire(ship, -3);
    EXPECT_EQ(ship->banks[1].shotsLeft, 5);
    EXPECT_EQ(shipGetBank1MountResource(ship, 0), mount->resource);
    // The valid mount shows that the counter does react: one shot goes, 5 to 4, and the aimed
    // point is stored in the mount.
    shipFireBank1MountAt(ship, 0, at, 1.0f);
    EXPECT_EQ(ship->banks[1].shotsLeft, 4);
    EXPECT_FLOAT_EQ(mount->target[2], 3.0f);
}

TEST_F(ShipServicesTest, MountsReachTheWorldThroughTheirPartAndTheShip)
{
    Ship* ship = shipNew();
    ship->model = objNew();
    objSetPosition(ship->model, 10.0f, 20.0f, 30.0f);
    Object3D* part = objNew();
    objSetPosition(part, 1.0f, 0.0f, 0.0f);
    WeaponMount* mount = weaponBankMount(&ship->banks[0], "m");
    ASSERT_NE(mount, nullptr);
    mount->part = part;
    mount->position[0] = 1.0f;
    mount->position[1] = 2.0f;
    mount->position[2] = 3.0f;
    mount->axis[2] = 1.0f;
    float at[3];
    float along[3];
    // Only the mount is passed, so its part and its ship are reached from it. The offsets add up
    // because nothing is rotated: 10 + 1 + 1 = 12, 20 + 0 + 2 = 22, 30 + 0 + 3 = 33.
    shipMountPointToWorld(at, mount);
    shipMountDirectionToWorld(along, mount);
    EXPECT_FLOAT_EQ(at[0], 12.0f);
    EXPECT_FLOAT_EQ(at[1], 22.0f);
    EXPECT_FLOAT_EQ(at[2], 33.0f);
    EXPECT_FLOAT_EQ(along[0], 0.0f);
    EXPECT_FLOAT_EQ(along[2], 1.0f) << "directions do not move";
    objFree(part);
}

TEST_F(ShipServicesTest, MessagesGrowRowsAndRefuseNegativeOnes)
{
    Ship* ship = shipNew();
    Resource* sensors = testship::addTop(ship, "Sensors", 0.0f);
    EXPECT_EQ(shipAddDefaultMessage(ship, "Sensors", -1, "Ops", "line", "v.wav"), 0);
    EXPECT_EQ(shipSetDbaseIndexMsg(ship, "Sensors", -5, "Ops", "line", 3, "v.wav"), 0);
    // The system name is matched without regard to case. Both functions append to the same row,
    // and asking for row 3 of an empty set makes rows 0 to 3, a count of 4.
    EXPECT_EQ(shipAddDefaultMessage(ship, "sensors", 3, "Ops", "line", "v.wav"), 1);
    EXPECT_EQ(shipSetDbaseIndexMsg(ship, "Sensors", 3, "Ops", "line", 7, nullptr), 1);
    ASSERT_NE(sensors->reports, nullptr);
    EXPECT_EQ(sensors->reports->count, 4) << "rows 0..2 made empty";
    EXPECT_EQ(sensors->reports->rows[0].count, 0);
    ASSERT_EQ(sensors->reports->rows[3].count, 2);
    EXPECT_EQ(sensors->reports->rows[3].lines[0].stringNumber, -1);
    EXPECT_EQ(sensors->reports->rows[3].lines[1].stringNumber, 7);
    EXPECT_EQ(shipAddDefaultMessage(ship, "Nowhere", 0, "Ops", "line", "v.wav"), 0);
    EXPECT_EQ(shipFindReportSet(nullptr, "Global"), shipFindReportSet(nullptr, "Global"));
    shipFlushReportSets(ship);
    EXPECT_EQ(sensors->reports, nullptr);
}

TEST_F(ShipServicesTest, PostedReportsRankByKindAndSystem)
{
    // The report queue outlives a test, as the fixture's teardown has no call to clear it, so it
    // is emptied here and again at the end.
    shipReportQueueClear();
    Ship* ship = shipNew();
    Resource* sensors = testship::addTop(ship, "Sensors", 0.0f);
    sensors->priority = 7;
    EXPECT_EQ(crewReportPost(sensors, 2, "sens02.msf", "Sensors: repaired"), 1);
    EXPECT_EQ(crewReportPost(nullptr, 40, nullptr, nullptr), 1);
    const CrewReport* first = shipReportQueueHead();
    ASSERT_NE(first, nullptr);
    // The priority is the sum of a part for the kind of report and a part for the system: here the
    // row priority of kind 2 plus the 7 set on Sensors.
    EXPECT_EQ(first->priority, shipReportRowPriority(2) + 7);
    EXPECT_STREQ(first->voice, "sens02.msf");
    ASSERT_NE(first->next, nullptr);
    EXPECT_EQ(first->next->priority, 200) << "an unknown kind and no system: 100 + 100";
    shipReportQueueClear();
}

TEST_F(ShipServicesTest, CameraRotationNeedsAnAxis)
{
    Ship* ship = shipNew();
    ship->model = objNew();
    Object3D* camera = cameraUpdateForShip(nullptr, ship);
    ASSERT_NE(camera, nullptr);
    const Mat3 before = camera->orientation;
    shipRotateCamera(3, 1.0f);
    EXPECT_NE(testdebug::text.find("Invalid axial speci" "fication for shipRotateCamera."), std::string::npos);
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            EXPECT_EQ(camera->orientation.m[r][c], before.m[r][c]);
        }
    }
    shipRotateCamera(1, 0.5f);
    EXPECT_NE(camera->orientation.m[0][0], before.m[0][0]);
}

TEST_F(ShipServicesTest, WarpArrivalMarksLastThirtySeconds)
{
    Ship* a = shipNew();
    Ship* b = shipNew();
    EXPECT_EQ(shipGetLastWarpArrival(), nullptr);
    shipMarkWarpArrival(a);
    shipMarkWarpArrival(b);
    // The ship marked last is the one returned, though the earlier one keeps its mark in flags2.
    EXPECT_EQ(shipGetLastWarpArrival(), b);
    EXPECT_NE(a->flags2 & 0x40000u, 0u);
    shipClearWarpArrivals();
    EXPECT_EQ(shipGetLastWarpArrival(), nullptr);
    // The return value is the earlier state: 0 on the first call, 1 once the ship is already
    // marked.
    EXPECT_EQ(shipMakeUncapturable(a), 0);
    EXPECT_EQ(shipMakeUncapturable(a), 1);
    EXPECT_EQ(shipGetRaceLetter(a), 't');
    EXPECT_EQ(shipGetLocationComponent(a, 3, 0), -1);
    EXPECT_EQ(shipGetLocationComponent(nullptr, 0, 0), -1);
}

}  // namespace
