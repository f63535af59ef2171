/*
 * Checks what an attack point knows about a ship: which weapon mounts bear on it, which hull
 * polygon it should strike and which shield section lies in between. The first fixture has only
 * weapons and covers the mount lists, their validity and their printing. The second has a box for
 * a hull, so the chosen polygon can be told from the direction of view. The constructors of
 * AttackInfo bring the parts together: from a position they find the nearest hull spot and an
 * entry for each visible system, which AimPoint, IsValidFor and the shield average then use. Both
 * fixtures lend their own vectors to the ship and model, so their order of release matters.
 */
#include "game/ai/targeting/attackpoint.h"

#include "engine/object.h"
#include "engine/poly.h"
#include "game/ai/targeting/spots.h"
#include "game/ship/shield.h"
#include "game/ship/resource.h"
#include "game/ship/ship.h"
#include "game/ship/weapon.h"
#include "tests/support/debug_capture.h"
#include "tests/support/scratch.h"
#include "zwk/debug.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A ship at the origin whose primary bank has 20 mounts at the model's centre, all firing
// forward with a 30-degree cone, and a special bank of one mount firing aft.
struct AttackPoints : ::testing::Test {
    Ship ship{};
    Object3D* model = nullptr;
    Resource* primary = nullptr;
    Resource* special = nullptr;
    // The ship's banks point into this vector and the next, so neither may be resized once fill
    // has run.
    std::vector<WeaponMount> forward = std::vector<WeaponMount>(20);
    std::vector<WeaponMount> aft = std::vector<WeaponMount>(1);

    void SetUp() override
    {
        std::snprintf(ship.name, sizeof ship.name, "Kestrel");
        model = objNew();
        ship.model = model;
        primary = resourceNew("Phasers", 0, 0.0f, 1.0f, nullptr, nullptr);
        special = resourceNew("Tractor", 0, 0.0f, 1.0f, nullptr, nullptr);
        // The same index selects a bank's resource here and its mounts in ship.banks; a bank needs
        // both to get a mount list.
        ship.weaponBanks[0] = primary;
        ship.weaponBanks[4] = special;
        fill(0, forward, 1.0f);
        fill(4, aft, -1.0f);
        // Scales MountListValue for the phasers, as the expected value below shows.
        ship.banks[0].strength = 2.0f;
    }
    // Makes the mounts fire along z, forward for 1 and aft for -1. The half angle is 30 degrees,
    // so arcCos is about 0.866, and a point is in the cone when the cosine of its angle off the
    // axis is greater.
    void fill(int bank, std::vector<WeaponMount>& mounts, float z)
    {
        for (size_t i = 0; i < mounts.size(); ++i) {
            WeaponMount& m = mounts[i];
            m.axis[2] = z;
            m.arc = static_cast<float>(M_PI / 6);
            m.arcCos = std::cos(m.arc);
            m.bank = &ship.banks[bank];
            m.index = static_cast<int32_t>(i);
        }
        ship.banks[bank].mounts = mounts.data();
        ship.banks[bank].mountCount = static_cast<int32_t>(mounts.size());
    }
    void TearDown() override
    {
        resourceFree(primary);
        resourceFree(special);
        objFree(model);
    }
};

TEST_F(AttackPoints, MountListsTakeEveryQualifyingMount)
{
    AttackInfo a;
    a.position[2] = 1000.0;
    // The point lies dead ahead at cosine 1, so all 20 forward mounts bear on it, while the aft
    // mount sees it at cosine -1 and enters neither list.
    a.ComputeMountLists(&ship);
    EXPECT_EQ(a.inArc[kAttackPhasers].size(), 20u) << "more than 16 mounts fit";
    EXPECT_EQ(a.inArc[kAttackPhasers][19], 19);
    EXPECT_TRUE(a.close[kAttackPhasers].empty());
    EXPECT_TRUE(a.inArc[kAttackSpecial].empty());
    EXPECT_EQ(a.IsValidFor(&ship), 1);
    // The value is 0 although 20 mounts are in the arc, so mounts in the arc count for nothing
    // while the close list is empty.
    EXPECT_EQ(a.MountListValue(&ship, kAttackPhasers), 0.0) << "no close mounts";

    // 40 degrees off the axis: outside the cone, within the close margin.
    AttackInfo b;
    // The cosine of 40 degrees is about 0.766, below the 0.866 of the cone, so the mounts drop out
    // of the arc list and go to the close list instead.
    b.position[0] = 1000.0 * std::sin(40 * M_PI / 180);
    b.position[2] = 1000.0 * std::cos(40 * M_PI / 180);
    b.ComputeMountLists(&ship);
    EXPECT_TRUE(b.inArc[kAttackPhasers].empty());
    EXPECT_EQ(b.close[kAttackPhasers].size(), 20u);

    // Exactly on the cosine limit: not in the cone.
    forward[0].arcCos = 1.0f;
    AttackInfo c;
    c.position[2] = 500.0;
    c.ComputeMountLists(&ship);
    EXPECT_EQ(c.inArc[kAttackPhasers].size(), 19u);
    ASSERT_EQ(c.close[kAttackPhasers].size(), 1u);
    EXPECT_EQ(c.close[kAttackPhasers][0], 0);
    // The 19 mounts in the arc and the bank strength of 2 give ln(1 + 0.5 * 19) * 2 = ln(10.5) *
    // 2, about 4.70.
    EXPECT_NEAR(c.MountListValue(&ship, kAttackPhasers), std::log(1.0 + 0.5 * 19) * 2.0, 1e-12);

    // The mounts stay in ship.banks[0], which shows that the missing resource alone is enough to
    // leave the list empty. TearDown still frees it through the primary pointer.
    ship.weaponBanks[0] = nullptr;
    AttackInfo d;
    d.position[2] = 500.0;
    d.ComputeMountLists(&ship);
    EXPECT_TRUE(d.inArc[kAttackPhasers].empty()) << "no bank resource, no list";
}

TEST_F(AttackPoints, ValidityChecksEveryIndex)
{
    struct Case {
        const char* what;
        std::vector<int32_t> list;
        int group;
        int valid;
    };
    // The phaser bank has 20 mounts, so 19 is the last valid index, and the special bank has one.
    // In the last case both indices are valid by themselves, but two entries are more than a bank
    // of one mount can have.
    const Case cases[] = {
        {"in range", {0, 19}, kAttackPhasers, 1},   {"index = count", {20}, kAttackPhasers, 0},
        {"negative", {-1}, kAttackPhasers, 0},      {"special 0", {0}, kAttackSpecial, 1},
        {"special 1", {1}, kAttackSpecial, 0},      {"bank without mounts", {0}, kAttackPhotons0, 0},
        {"more than the bank", std::vector<int32_t>(2, 0), kAttackSpecial, 0},
    };
    for (const Case& c : cases) {
        AttackInfo a;
        a.close[c.group] = c.list;
        EXPECT_EQ(a.IsValidFor(&ship), c.valid) << c.what;
    }
    AttackInfo a;
    // This ship has no resources at all, so a path that starts with 3 leads nowhere.
    a.nearestPath[0] = 3;
    EXPECT_EQ(a.IsValidFor(&ship), 0) << "a nearest spot outside the tree";
    AttackInfo b;
    b.entries = new RTargetInfo;
    EXPECT_EQ(b.IsValidFor(&ship), 0) << "an entry that does not resolve";
}

TEST_F(AttackPoints, PrintListsEveryGroup)
{
    AttackInfo a;
    a.position[2] = 1000.0;
    a.ComputeMountLists(&ship);
    // Cuts the 20 phasers to two, to keep the expected text short.
    a.inArc[kAttackPhasers].resize(2);
    testdebug::text.clear();
    const DebugOutputFn saved = debug_get_output();
    debug_set_output(testdebug::capture);
    a.Print(&ship);
    // The capture ends before the second Print, so testdebug::text still holds the first output
    // alone when the log is compared with it.
    debug_set_output(saved);
    EXPECT_EQ(testdebug::text, "AttackInfo for Kestrel @ (0.000000 0.000000 1000.000000):\n"
                               "  Phasers: 0 1\n  Close phasers:\n"
                               "  Photons 0:\n  Close photons 0:\n  Photons 1:\n  Close photons 1:\n"
                               "  Photons 2:\n  Close photons 2:\n"
                               "  Special weapons:\n  Close special weapons:\n");
    const std::string log = (testtmp::freshDir("attackpoint") / "points.log").string();
    a.Print(&ship, log.c_str());
    std::ifstream in(log);
    std::stringstream written;
    written << in.rdbuf();
    EXPECT_EQ(written.str(), testdebug::text) << "the log form writes the same text";
}

}  // namespace

namespace {

// A box of half-size 10 (faces +z, -z, +x, -x, +y, -y) as the Hull's one damage location, on a
// ship at the origin; a hidden system (flag 0x20) carries the same box as its location.
struct SpotChoice : ::testing::Test {
    Ship ship{};
    Object3D* model = nullptr;
    Object3D* box = nullptr;
    std::vector<Vec3> points;
    std::vector<Polygon> faces = std::vector<Polygon>(6);
    // The corner indices of each face. The polygons keep pointers into these vectors, so they must
    // not change after SetUp.
    std::vector<std::vector<uint16_t>> corners;
    int32_t locationPolygons[6] = {0, 1, 2, 3, 4, 5};
    Resource* hull = nullptr;
    Resource* hidden = nullptr;
    Resource* top[2] = {};

    void SetUp() override
    {
        model = objNew();
        box = objNew();
        objAttach(model, box);
        ship.model = model;
        for (int i = 0; i < 8; ++i) {
            // The bits of i choose the signs: 4 for x, 2 for y and 1 for z. Point 5 is therefore
            // (10, -10, 10).
            points.push_back(Vec3{(i & 4) ? 10.0f : -10.0f, (i & 2) ? 10.0f : -10.0f, (i & 1) ? 10.0f : -10.0f});
        }
        // In the order of the faces above, with the corners running counter-clockwise seen from
        // outside, to agree with the normals. Face 0 uses the odd points 1, 5, 7 and 3, which all
        // have z = 10.
        corners = {{1, 5, 7, 3}, {0, 2, 6, 4}, {4, 6, 7, 5}, {0, 1, 3, 2}, {2, 3, 7, 6}, {0, 4, 5, 1}};
        const Vec3 normals[6] = {{0, 0, 1}, {0, 0, -1}, {1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}};
        for (int f = 0; f < 6; ++f) {
            Polygon& p = faces[static_cast<size_t>(f)];
            p.pointIndices = corners[static_cast<size_t>(f)].data();
            p.vertexCount = 4;
            p.normal = normals[f];
            p.centre = Vec3{normals[f].x * 10.0f, normals[f].y * 10.0f, normals[f].z * 10.0f};
        }
        box->points = points.data();
        box->pointCount = 8;
        box->polygons = faces.data();
        box->polygonCount = 6;
        hull = withBox("Hull");
        hidden = withBox("Secret");
        hidden->flags |= kResHiddenSystem;
        // The place in this array is the first number of a spot's path: 0 leads to the hull and 1
        // to the hidden system.
        top[0] = hull;
        top[1] = hidden;
        ship.resources = top;
        ship.resourceCount = 2;
        ship.hull = hull;
    }
    // Both resources share the one box and the one polygon list, and only the part record is
    // allocated for each. TearDown frees that record itself and clears the pointer before
    // resourceFree sees the resource.
    Resource* withBox(const char* name)
    {
        Resource* r = resourceNew(name, 0, 0.0f, 1.0f, nullptr, nullptr);
        r->modelParts = static_cast<ResourceModelPart*>(std::calloc(1, sizeof(ResourceModelPart)));
        r->modelParts[0].object = box;
        r->modelParts[0].polygons = locationPolygons;
        r->modelParts[0].polygonCount = 6;
        r->modelPartCount = 1;
        return r;
    }
    void TearDown() override
    {
        for (Resource* r : top) {
            std::free(r->modelParts);
            r->modelParts = nullptr;
            r->modelPartCount = 0;
            resourceFree(r);
        }
        // The points and polygons belong to the fixture's vectors, so the box must let go of them
        // before objFree. It is also detached from the model first, since the two are freed
        // separately.
        box->points = nullptr;
        box->polygons = nullptr;
        box->pointCount = box->polygonCount = 0;
        objDetach(box);
        objFree(box);
        objFree(model);
    }
    // Returns the index of the hull polygon chosen from the given position, or -1 when there is
    // none, and drops the distance.
    int spotFrom(double x, double y, double z)
    {
        const double p[3] = {x, y, z};
        double distance = 0.0;
        return ChooseSpotPolygon(&ship, &hull->modelParts[0], p, &distance);
    }
};

TEST_F(SpotChoice, TheSeenPolygonNearestTheCentroidOfAllSeen)
{
    EXPECT_EQ(spotFrom(0, 0, 1000), 0);
    EXPECT_EQ(spotFrom(0, 0, -1000), 1);
    EXPECT_EQ(spotFrom(1000, 0, 0), 2);
    // The faces +z and +x have their centres at (0, 0, 10) and (10, 0, 0), so the centroid is (5,
    // 0, 5) and both lie about 7.07 from it. On a tie the earlier polygon stays.
    EXPECT_EQ(spotFrom(1000, 0, 1000), 0) << "two faces seen, equally near their centroid: the first";
    double distance = 0.0;
    const double p[3] = {0, 0, 1000};
    ChooseSpotPolygon(&ship, &hull->modelParts[0], p, &distance);
    // The viewer is at z = 1000 and the face at z = 10.
    EXPECT_NEAR(distance, 990.0, 1e-3);
    // An excluded face is never a spot, and it still hides what lies behind it.
    faces[0].flags |= kPolyExcluded;
    // From straight ahead the other five faces are turned away or edge on, so nothing remains once
    // the front face is excluded.
    EXPECT_EQ(spotFrom(0, 0, 1000), -1);
    EXPECT_EQ(ChooseSpotPolygon(&ship, nullptr, p, &distance), -1);
}

TEST_F(SpotChoice, ComputeTakesTheNearestHullSpotAndEntriesOfVisibleSystems)
{
    // Has length 2 on purpose: the point still comes out at 1000 and not 2000, so the direction is
    // normalised before the distance is applied.
    const double forward[3] = {0, 0, 2};
    AttackInfo a(&ship, forward, 1000.0);
    EXPECT_EQ(a.position[2], 1000.0);
    EXPECT_EQ(a.nearestPath[0], 0);
    // -1 ends a path, so this one consists of the single step to the hull.
    EXPECT_EQ(a.nearestPath[1], -1);
    EXPECT_EQ(a.nearestLocation, 0);
    EXPECT_EQ(a.nearestPolygon, 0);
    ASSERT_NE(a.entries, nullptr);
    EXPECT_EQ(a.entries->next, nullptr) << "the hidden system makes no entry";
    EXPECT_EQ(a.entries->path[0], 0);
    EXPECT_EQ(a.entries->polygon, 0);
    // The ship has no shield mesh here, so the entry keeps -1, and the average over shields below
    // is 0.
    EXPECT_EQ(a.entries->shield, -1);
    EXPECT_EQ(a.IsValidFor(&ship), 1);
    EXPECT_EQ(a.AverageShieldEfficiency(&ship), 0.0);
    const double ready[3] = {0, 0, 1000};
    const AttackInfo b(&ship, ready);
    EXPECT_EQ(b.nearestPolygon, 0) << "a ready position is computed as the scanned one";
    ASSERT_NE(b.entries, nullptr);
    EXPECT_EQ(b.entries->polygon, 0);
    EXPECT_EQ(a.NearestSpot().GetResource(&ship), hull);
    EXPECT_EQ(a.NearestSpot().GetPart(&ship), box);
    // Changes the path alone. The hidden system carries the same box, so the old location and
    // polygon still exist for it.
    a.SetNearestSpotResource(&ship, hidden);
    EXPECT_EQ(a.nearestPath[0], 1);
    EXPECT_EQ(a.nearestLocation, 0) << "location and polygon stay";
    a.SetNearestSpotResource(&ship, hull);

    // The aim point is the chosen entry's spot; without entries, the nearest spot; else the centre.
    double aim[3];
    a.AimPoint(&ship, aim);
    EXPECT_NEAR(aim[2], 10.0, 1e-6);
    a.FreeEntries();
    a.AimPoint(&ship, aim);
    EXPECT_NEAR(aim[2], 10.0, 1e-6);
    // With no entries and no nearest spot, the ship's centre at the origin is what remains.
    a.nearestPath[0] = -1;
    a.AimPoint(&ship, aim);
    EXPECT_EQ(aim[2], 0.0);
}

}  // namespace

namespace {

TEST_F(SpotChoice, NearestSpotsWithAndWithoutTheRay)
{
    const double p[3] = {0, 0, 1000};
    double distance = 0.0;
    // This call tests for a clear line of sight, and NearestSpotPolygon below does without it. The
    // box is convex, so both choose the front face.
    EXPECT_EQ(NearestVisibleSpotPolygon(&ship, &hull->modelParts[0], p, &distance), 0);
    EXPECT_NEAR(distance, 990.0, 1e-3);
    double relative[3];
    EXPECT_EQ(NearestSpotPolygon(&ship, &hull->modelParts[0], p, &distance, relative), 0);
    // The last argument receives the spot itself, here the centre of the front face at z = 10.
    EXPECT_NEAR(relative[2], 10.0, 1e-6);
    // From below, the bottom face.
    const double below[3] = {0, -1000, 0};
    // The face with normal -y is the last in the fixture's order, number 5.
    EXPECT_EQ(NearestVisibleSpotPolygon(&ship, &hull->modelParts[0], below, &distance), 5);
    EXPECT_EQ(NearestSpotPolygon(&ship, nullptr, p, &distance, relative), -1);
}

}  // namespace

namespace {

TEST_F(SpotChoice, TheShieldSectionCrossedOnTheWay)
{
    // A shield mesh of the same faces at twice the size; faces 0 and 2 belong to section 1.
    std::vector<Vec3> shellPoints;
    for (const Vec3& p : points) {
        shellPoints.push_back(Vec3{p.x * 2, p.y * 2, p.z * 2});
    }
    // The copies still point at the fixture's corner indices. That works because the shell's
    // points are in the same order as the box's, only twice as far out.
    std::vector<Polygon> shellFaces = faces;
    for (Polygon& f : shellFaces) {
        f.flags = 0;
    }
    Object3D* shell = objNew();
    shell->points = shellPoints.data();
    shell->pointCount = 8;
    shell->polygons = shellFaces.data();
    shell->polygonCount = 6;
    ShieldRecord record{shell, &ship};
    // Indexed by shell polygon, and gives the index into sections: 1 is ShieldFore and 0 is
    // ShieldAft.
    uint8_t map[6] = {1, 0, 1, 0, 0, 0};
    Resource* sections[2] = {resourceNew("ShieldAft", 0, 0.0f, 1.0f, nullptr, nullptr),
                             resourceNew("ShieldFore", 0, 0.0f, 1.0f, nullptr, nullptr)};
    // Called before the ship is given a shield record, so there is no mesh to cross.
    EXPECT_EQ(GetShieldBetween(nullptr, &ship, &hull->modelParts[0], 0), nullptr) << "no shield mesh";
    ship.shieldRecord = &record;
    ship.shieldSectionMap = map;
    ship.shieldSections = sections;
    ship.shieldSectionCount = 2;
    const double ahead[3] = {0, 0, 1000};
    const double below[3] = {0, -1000, 0};
    // The line from ahead to hull face 0 passes shell face 0 at z = 20, and map[0] is 1. From
    // below it passes shell face 5, and map[5] is 0.
    EXPECT_EQ(GetShieldBetween(ahead, &ship, &hull->modelParts[0], 0), sections[1]);
    EXPECT_EQ(GetShieldBetween(below, &ship, &hull->modelParts[0], 5), sections[0]);
    EXPECT_EQ(GetShieldBetween(ahead, &ship, nullptr, 0), nullptr);

    const double forward[3] = {0, 0, 1};
    AttackInfo a(&ship, forward, 1000.0);
    ASSERT_NE(a.entries, nullptr);
    EXPECT_EQ(a.entries->shield, 1) << "the hull's spot behind the fore section";
    // The one entry lies behind ShieldFore, which is at full efficiency, so the average is 1.
    EXPECT_EQ(a.AverageShieldEfficiency(&ship), 1.0);

    // The record, map and sections are locals, while the ship lives on into TearDown, so it must
    // drop them before they go.
    ship.shieldRecord = nullptr;
    ship.shieldSectionMap = nullptr;
    ship.shieldSections = nullptr;
    ship.shieldSectionCount = 0;
    resourceFree(sections[0]);
    resourceFree(sections[1]);
    // The shell's arrays are local vectors, which objFree must not release.
    shell->points = nullptr;
    shell->polygons = nullptr;
    shell->pointCount = shell->polygonCount = 0;
    objFree(shell);
}

}  // namespace
