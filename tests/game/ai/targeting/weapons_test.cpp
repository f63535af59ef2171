/*
 * Checks the rules for choosing and aiming weapons: which arc a direction falls in, which mounts a
 * mask selects, when they are ready, how far they reach and where they stand in the world. The
 * fixture builds a ship by hand as a tree of bank system, arc groups and guns, with bank 0
 * pointing at a vector of mounts that refer to those guns. Tests add their mounts first, then
 * alter flags and charges step by step.
 */
#include "game/ai/targeting/weapons.h"

#include "engine/object.h"
#include "game/ai/targeting/resparams.h"
#include "game/ship/resource.h"
#include "game/ship/ship.h"
#include "game/ship/weapon.h"
#include "tests/support/debug_capture.h"
#include "zwk/debug.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

namespace {

// A ship with a primary bank of arc groups fore/aft/port/starboard and mounts under them, all on
// and charged, the model at the origin with identity axes.
struct WeaponArcs : ::testing::Test {
    Ship ship{};
    Object3D* model = nullptr;
    Resource* bankSystem = nullptr;
    std::vector<WeaponMount> mounts;

    void SetUp() override
    {
        model = objNew();
        ship.model = model;
        bankSystem = resourceNew("Phasers", 0, 0.0f, 1.0f, nullptr, nullptr);
        bankSystem->ship = &ship;
        // The index also selects the arc's bit in a weapon mask: 0x20 for fore (0), 0x40 for aft
        // (1), and so on up to starboard (3).
        for (int arc = 0; arc < 4; ++arc) {
            static const char* const kNames[4] = {"Fore", "Aft", "Port", "Starboard"};
            Resource* group = resourceNew(kNames[arc], 0, 0.0f, 1.0f, nullptr, nullptr);
            resourceAddSubresource(bankSystem, group);
            group->ship = &ship;
            group->flags = kResOnline | kResOperational;
            ship.banks[0].arcSystems[arc] = group;
        }
        ship.banks[0].ship = &ship;
    }
    void TearDown() override
    {
        resourceFree(bankSystem);
        objFree(model);
    }
    // A mount in arc at position, firing along direction, with a half-angle of 30 degrees.
    void addMount(int arc, std::array<float, 3> position, std::array<float, 3> direction)
    {
        Resource* weapon = resourceNew("Gun", 0, 0.0f, 1.0f, nullptr, nullptr);
        resourceAddSubresource(ship.banks[0].arcSystems[arc], weapon);
        weapon->ship = &ship;
        weapon->flags = kResOnline | kResOperational;
        WeaponMount m{};
        for (int i = 0; i < 3; ++i) {
            m.position[i] = position[i];
            m.axis[i] = direction[i];
        }
        m.arc = static_cast<float>(M_PI / 6);
        m.arcCos = std::cos(m.arc);
        m.resource = weapon;
        m.bank = &ship.banks[0];
        m.index = static_cast<int32_t>(mounts.size());
        mounts.push_back(m);
        // Growing the vector can move its storage, so the bank's pointer is renewed after each
        // push. Mount pointers and references taken earlier may go stale; add all the mounts
        // before taking them.
        ship.banks[0].mounts = mounts.data();
        ship.banks[0].mountCount = static_cast<int32_t>(mounts.size());
    }
    Resource* weapon(int i) { return mounts[static_cast<size_t>(i)].resource; }
    // Starting empty at a rate of 1 a second, the maximum charge equals the wait in seconds.
    void charging(Resource* r, float seconds)
    {
        r->flags |= kResCharging;
        r->chargeRate = 1.0f;
        r->maxCharge = seconds;
        r->charge = 0.0f;
    }
};

TEST_F(WeaponArcs, DiagonalsUnderTheOpenAndClosedRules)
{
    // The open rule names exactly one arc, while the closed rule accepts each arc whose edge
    // touches the direction. (1, 1) lies on the diagonal between fore and starboard: closed
    // accepts both, open settles on starboard. For (0, 0) closed accepts all four and open still
    // answers starboard.
    struct Case {
        float x, z;
        uint32_t open;
        int closed[4];
    };
    const Case cases[] = {
        {0, 1, kArcFore, {1, 0, 0, 0}},       {1, 1, kArcStarboard, {1, 0, 0, 1}},
        {-1, 1, kArcFore, {1, 0, 1, 0}},      {1, -1, kArcStarboard, {0, 1, 0, 1}},
        {-1, -1, kArcAft, {0, 1, 1, 0}},      {0, 0, kArcStarboard, {1, 1, 1, 1}},
        {-2, 0.5f, kArcPort, {0, 0, 1, 0}},   {0.5f, -2, kArcAft, {0, 1, 0, 0}},
    };
    for (const Case& c : cases) {
        // The height of 7 must not matter: the arc comes from x and z alone.
        const float f[3] = {c.x, 7.0f, c.z};
        EXPECT_EQ(ArcBitOfDirection(f), c.open) << c.x << "," << c.z;
        const double d[3] = {c.x, 0.0, c.z};
        for (int arc = 0; arc < 4; ++arc) {
            EXPECT_EQ(IsDirectionInArc(d, nullptr, arc), c.closed[arc]) << c.x << "," << c.z << " arc " << arc;
        }
        EXPECT_EQ(IsDirectionInArc(d, nullptr, 4), 0);
    }
    Ship other{};
    Object3D* o = objNew();
    other.model = o;
    o->position = Vec3{5, 0, 5};
    EXPECT_EQ(GetFacingOf(&ship, &other), 3) << "on the diagonal: starboard";
    other.flags |= kShipDestroyed;
    EXPECT_EQ(GetFacingOf(&ship, &other), 0) << "dead: fore";
    EXPECT_EQ(GetFacingOf(&ship, nullptr), 0);
    objFree(o);
}

TEST_F(WeaponArcs, MasksChooseBanksAndArcs)
{
    addMount(0, {0, 0, 0}, {0, 0, 1});
    addMount(1, {0, 0, 0}, {0, 0, -1});
    EXPECT_EQ(IsWeaponInArc(&mounts[0], 0), 1);
    for (int arc : {1, 2, 3, 4, -1}) {
        EXPECT_EQ(IsWeaponInArc(&mounts[0], arc), 0) << arc;
    }
    // 0x21 is class 0 (0x01) plus the fore arc (0x20); 0x61 adds aft (0x40), which lets mount 1
    // match.
    EXPECT_EQ(IsClassMountInArc(&ship, 1, 0x21), 0) << "aft mount, fore arc";
    EXPECT_EQ(IsClassMountInArc(&ship, 1, 0x61), 1);
    EXPECT_EQ(IsClassMountInArc(&ship, 2, 0x61), 0) << "index past the bank";
    EXPECT_EQ(IsClassMountInArc(&ship, 0, 0x20), 0) << "no class bit";
    EXPECT_EQ(IsClassMountInArc(&ship, 0, 0x1), 0) << "no arc bit";
    EXPECT_EQ(MountMatchesMask(&mounts[0], 0x21), 1);
    EXPECT_EQ(MountMatchesMask(&mounts[0], 0x23), 0) << "two classes match nothing";
    // 0x2C holds classes 2 and 3 besides the fore bit, and the lower class is returned. A result
    // of 0 or more therefore does not prove that the mask names a single class;
    // IsSingleWeaponClass does.
    EXPECT_EQ(WeaponClassIndex(0x2C), 2);
    EXPECT_EQ(WeaponClassIndex(0x20), -1);
    EXPECT_EQ(IsSingleWeaponClass(0x24), 1);
    EXPECT_EQ(IsSingleWeaponClass(0x5), 0);
}

TEST_F(WeaponArcs, ReadinessAndTimeToReady)
{
    addMount(0, {0, 0, 0}, {0, 0, 1});
    addMount(0, {0, 0, 0}, {0, 0, 1});
    addMount(0, {0, 0, 0}, {0, 0, 1});
    double t = 9.0;
    EXPECT_EQ(GetWeaponReadiness(weapon(0), &t), 1);
    EXPECT_EQ(t, 0.0);

    charging(ship.banks[0].arcSystems[0], 2.5f);
    EXPECT_EQ(GetWeaponReadiness(weapon(0), &t), 0) << "charged weapon, charging group";
    EXPECT_DOUBLE_EQ(t, 2.5);
    charging(weapon(0), 1.0f);
    EXPECT_EQ(GetWeaponReadiness(weapon(0), &t), 0);
    EXPECT_DOUBLE_EQ(t, 2.5) << "the group's longer wait wins";
    ship.banks[0].arcSystems[0]->flags &= ~kResCharging;

    // A time of -1 says that no wait can be given, unlike 0, which means ready now.
    ship.flags |= kShipCloaked;
    EXPECT_EQ(GetWeaponReadiness(weapon(1), &t), 0);
    EXPECT_EQ(t, -1.0);
    ship.flags = 0;
    EXPECT_EQ(GetWeaponReadiness(nullptr, &t), 0);
    EXPECT_EQ(t, -1.0);

    // -1, 4 and 1.5 seconds: the least positive wait.
    weapon(0)->flags |= kResUseStarted;
    // Mount 0 was left charging above; with that cleared, only its started use keeps it unready,
    // at a time of -1. A plain minimum would return that -1, so just the waits of 4 and 1.5
    // compete.
    weapon(0)->flags &= ~kResCharging;
    charging(weapon(1), 4.0f);
    charging(weapon(2), 1.5f);
    EXPECT_DOUBLE_EQ(GetTimeToReady(&ship, 0x21), 1.5);
    int index = 7;
    EXPECT_EQ(FindReadyMount(&ship, 0x21, &index), 0);
    EXPECT_EQ(index, -1);
    // A ready mount brings the time to 0, ahead of the 1.5 s still pending on mount 2. Mount 0 is
    // passed over because its use has started, so the index found is 1.
    weapon(1)->flags &= ~kResCharging;
    EXPECT_EQ(GetTimeToReady(&ship, 0x21), 0.0);
    EXPECT_EQ(FindReadyMount(&ship, 0x21, &index), 1);
    EXPECT_EQ(index, 1);
    // Plain assignment also drops mount 2's charging flag, which leaves no wait to report and
    // brings the 1000 fallback.
    weapon(1)->flags = kResDestroyed;
    weapon(2)->flags = 0;
    EXPECT_EQ(GetTimeToReady(&ship, 0x21), 1000.0) << "none ready, none charging";
    EXPECT_EQ(GetTimeToReady(nullptr, 0x21), 1000.0);
}

TEST_F(WeaponArcs, RangesCapTractorsAndRefuseMasksWithoutAClass)
{
    ResetResourceTuning();
    ship.banks[4].range = 8000.0f;
    ship.banks[4].flags = kBankTractor;
    ship.banks[1].range = 300.0f;
    double range = -1.0;
    EXPECT_EQ(GetWeaponRange(&ship, 0x10, &range), 1);
    EXPECT_EQ(range, 0.0) << "MaxTractorRange is 0 until the defaults are read";
    EXPECT_EQ(GetWeaponRange(&ship, 0x6, &range), 1);
    EXPECT_EQ(range, 300.0);
    testdebug::text.clear();
    // The debug output is global state. It is put back before the checks so that later messages do
    // not go into the capture.
    const DebugOutputFn saved = debug_get_output();
    debug_set_output(testdebug::capture);
    // A marker value: a refused mask must leave the caller's range untouched.
    range = 5.0;
    EXPECT_EQ(GetWeaponRange(&ship, 0x20, &range), 0);
    debug_set_output(saved);
    EXPECT_EQ(range, 5.0);
    EXPECT_EQ(testdebug::text, "Error : ShootFlags do not indicate weapon type in routine GetWeaponRange!\n");
}

TEST_F(WeaponArcs, TheSpecialWeaponValueIsThatOfSpecialMountZero)
{
    EXPECT_EQ(GetSpecialWeaponValue(&ship), 0) << "no special bank system";
    EXPECT_EQ(GetSpecialWeaponValue(nullptr), 0);
    addMount(0, {0, 0, 0}, {0, 0, 1});
    Resource* special = resourceNew("Special", 0, 0.0f, 1.0f, nullptr, nullptr);
    ship.weaponBanks[4] = special;
    ship.banks[4].mounts = mounts.data();
    ship.banks[4].mountCount = 1;
    weapon(0)->specialValue = 3;
    EXPECT_EQ(GetSpecialWeaponValue(&ship), 0) << "a special bank system without children";
    Resource* child = resourceNew("Launcher", 0, 0.0f, 1.0f, nullptr, nullptr);
    resourceAddSubresource(special, child);
    EXPECT_EQ(GetSpecialWeaponValue(&ship), 3);
    ship.banks[4].mountCount = 0;
    EXPECT_EQ(GetSpecialWeaponValue(&ship), 0) << "no mounts";
    // Unlinked before the free so that the ship keeps no pointer to a released resource. The
    // special system does not hang under bankSystem, so it needs its own release here.
    ship.banks[4] = WeaponBank{};
    ship.weaponBanks[4] = nullptr;
    resourceFree(special);
}

TEST_F(WeaponArcs, ConesAndTheNearestBearingMount)
{
    // A ship turned a quarter to starboard: its forward axis is world +x.
    model->orientation = Mat3{{{0, 0, 1}, {0, 1, 0}, {-1, 0, 0}}};
    model->position = Vec3{100, 0, 0};
    // The turn maps a mount's z offset to world x, so the three stand at 110, 120 and 120, which
    // leaves distances of 90, 80 and 80 to the point at 200.
    addMount(0, {0, 0, 10}, {0, 0, 1});
    addMount(0, {0, 0, 20}, {0, 0, 1});
    addMount(0, {0, 0, 20}, {0, 0, 1});
    const double point[3] = {200, 0, 0};
    double position[3];
    double direction[3];
    GetMountWorldPose(&ship, &mounts[0], position, direction);
    EXPECT_DOUBLE_EQ(position[0], 110.0);
    EXPECT_DOUBLE_EQ(direction[0], 1.0);
    EXPECT_EQ(FindNearestBearingMount(&ship, 0x21, point), &mounts[1]) << "nearer; the earlier of equals";
    weapon(1)->flags = 0;
    EXPECT_EQ(FindNearestBearingMount(&ship, 0x21, point), &mounts[2]);
    const double behind[3] = {0, 0, 0};
    EXPECT_EQ(FindNearestBearingMount(&ship, 0x21, behind), nullptr);
    EXPECT_EQ(FindNearestBearingMount(&ship, 0x23, point), nullptr);

    // The cone boundary itself is outside.
    WeaponMount& m = mounts[0];
    double cosine = 0.0;
    const double exact[3] = {110 + 50.0, 0, 0};
    // The point lies straight along the axis, at cosine 1. With the limit also 1, equality fails:
    // the cosine must be strictly greater, and it is reported even on a miss.
    m.arcCos = 1.0f;
    EXPECT_EQ(CanMountHitPoint(&ship, exact, &m, &cosine), 0) << "cosine equal to the limit";
    EXPECT_DOUBLE_EQ(cosine, 1.0);
    m.arcCos = 0.99f;
    EXPECT_EQ(CanMountHitPoint(&ship, 160.0f, 0.0f, 0.0f, &m), 1);
}

TEST(WeaponGeometry, PartsChainToTheShipModel)
{
    Ship ship{};
    Object3D* model = objNew();
    Object3D* part = objNew();
    ship.model = model;
    part->parent = model;
    // The pivot is subtracted before the position is added: (1, 0, 2) - (1, 0, 0) + (0, 5, 0) =
    // (0, 5, 2), and the model's offset makes it (10, 5, 2). Applying the model twice would give
    // 20 in x.
    part->pivot = Vec3{1, 0, 0};
    part->position = Vec3{0, 5, 0};
    model->position = Vec3{10, 0, 0};
    const double p[3] = {1, 0, 2};
    double out[3];
    ModelPointToWorld(p, part, &ship, out);
    EXPECT_DOUBLE_EQ(out[0], 10.0) << "the model is applied once, as the part's parent";
    EXPECT_DOUBLE_EQ(out[1], 5.0);
    EXPECT_DOUBLE_EQ(out[2], 2.0);
    ModelPointToWorld(p, nullptr, &ship, out);
    EXPECT_DOUBLE_EQ(out[0], 11.0);
    EXPECT_EQ(IsPartOfShipModel(part, &ship), 1);
    EXPECT_EQ(IsPartOfShipModel(nullptr, &ship), 0);
    part->parent = nullptr;
    EXPECT_EQ(IsPartOfShipModel(part, &ship), 0);
    ModelPointToWorld(p, part, &ship, out);
    EXPECT_DOUBLE_EQ(out[0], 10.0) << "a detached part still goes through the ship model";
    EXPECT_DOUBLE_EQ(out[1], 5.0);
    objFree(part);
    objFree(model);
}

}  // namespace
