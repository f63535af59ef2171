#include "game/ai/targeting/attackpoint.h"

#include "engine/object.h"
#include "game/ship/resource.h"
#include "game/ship/ship.h"
#include "game/ship/weapon.h"
#include "tests/support/debug_capture.h"
#include "zwk/debug.h"

#include <gtest/gtest.h>

#include <cmath>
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
    std::vector<WeaponMount> forward = std::vector<WeaponMount>(20);
    std::vector<WeaponMount> aft = std::vector<WeaponMount>(1);

    void SetUp() override
    {
        std::snprintf(ship.name, sizeof ship.name, "Kestrel");
        model = objNew();
        ship.model = model;
        primary = resourceNew("Phasers", 0, 0.0f, 1.0f, nullptr, nullptr);
        special = resourceNew("Tractor", 0, 0.0f, 1.0f, nullptr, nullptr);
        ship.weaponBanks[0] = primary;
        ship.weaponBanks[4] = special;
        fill(0, forward, 1.0f);
        fill(4, aft, -1.0f);
        ship.banks[0].strength = 2.0f;
    }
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
    a.ComputeMountLists(&ship);
    EXPECT_EQ(a.inArc[kAttackPhasers].size(), 20u) << "more than 16 mounts fit";
    EXPECT_EQ(a.inArc[kAttackPhasers][19], 19);
    EXPECT_TRUE(a.close[kAttackPhasers].empty());
    EXPECT_TRUE(a.inArc[kAttackSpecial].empty());
    EXPECT_EQ(a.IsValidFor(&ship), 1);
    EXPECT_EQ(a.MountListValue(&ship, kAttackPhasers), 0.0) << "no close mounts";

    // 40 degrees off the axis: outside the cone, within the close margin.
    AttackInfo b;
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
    EXPECT_NEAR(c.MountListValue(&ship, kAttackPhasers), std::log(1.0 + 0.5 * 19) * 2.0, 1e-12);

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
    a.inArc[kAttackPhasers].resize(2);
    testdebug::text.clear();
    const DebugOutputFn saved = debug_get_output();
    debug_set_output(testdebug::capture);
    a.Print(&ship);
    debug_set_output(saved);
    EXPECT_EQ(testdebug::text, "AttackInfo for Kestrel @ (0.000000 0.000000 1000.000000):\n"
                               "  Phasers: 0 1\n  Close phasers:\n"
                               "  Photons 0:\n  Close photons 0:\n  Photons 1:\n  Close photons 1:\n"
                               "  Photons 2:\n  Close photons 2:\n"
                               "  Special weapons:\n  Close special weapons:\n");
}

}  // namespace
