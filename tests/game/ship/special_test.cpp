/*
 * Covers two special weapons, the field (AMFP) and the shell (CGDDS), which their fire functions
 * hang on the firing ship as amfp and gdds. The mount's charge sets how long they last, so with a
 * charge of 10 and the clock at 100 s they end at 110 s, when an expire pass is run. A shell can
 * also end under a hit above its strength, and freeing a ship's special objects ends both. In each
 * case the ship's pointer is cleared. A second fixture adds a sound table and counts the effects
 * that play.
 */
#include "game/ship/special.h"

#include <gtest/gtest.h>

#include "engine/math.h"
#include "game/base/clock.h"
#include "game/ship/phaser.h"
#include "game/ship/ship.h"
#include "game/ship/ship_player.h"
#include "game/ship/tractor.h"
#include "tests/game/ship/weapon_fixture.h"
#include "tests/game/sound/sfx_fixture.h"

#include <string>
#include <vector>

namespace {

class SpecialWeaponTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mathInitTables();
        testclock::install(1000);
        timeSetClock(100.0);
        mainSetFrameMs(100);
        owner_ = weapontest::makeArmed("Owner", 0.0f);
        owner_.arc->charge = 10.0f;  // a shell or field lasts as many seconds
        target_ = weapontest::makeArmed("Target", 200.0f);
    }
    void TearDown() override
    {
        weapontest::freeWorld({&owner_, &target_});
    }

    weapontest::Armed owner_;
    weapontest::Armed target_;
};

TEST_F(SpecialWeaponTest, AFieldGrowsInItsFirstTenthAndFadesInItsLast)
{
    WeaponMount* m = weapontest::addMount(owner_, 4, "Field", 0x800, weaponFireAMFP);
    ASSERT_EQ(weaponFireAMFP(m, 0), 1);
    const auto* field = static_cast<const AMFP*>(owner_.ship->amfp);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(weaponFireAMFP(m, 1), 0) << "one field at a time";
    struct Case {
        double at;  // seconds after the start
        float growth;
        float opacity;
    };
    // The life is 10 s, so growth is the first second's share: 0.5 after half a second. Opacity
    // holds 0.75 through 9.0 s and then drops at once to 0.75 x the share of the whole life left:
    // at 9.5 s that is 0.75 x 0.05 = 0.0375.
    const Case cases[] = {
        {0.0, 0.0f, 0.75f}, {0.5, 0.5f, 0.75f},   {1.0, 1.0f, 0.75f},     {5.0, 1.0f, 0.75f},
        {9.0, 1.0f, 0.75f}, {9.01, 1.0f, 0.0743f}, {9.5, 1.0f, 0.0375f}, {10.0, 1.0f, 0.0f},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(amfpGrowth(field, 100.0 + c.at), c.growth, 1e-4f) << c.at;
        EXPECT_NEAR(amfpOpacity(field, 100.0 + c.at), c.opacity, 1e-3f) << c.at;
    }
    timeSetClock(109.9);
    amfpExpireAll();
    EXPECT_NE(owner_.ship->amfp, nullptr);
    // The end is inclusive: the field goes when the clock stands exactly at start plus life. The
    // field pointer taken above is dead from the next call on.
    timeSetClock(110.0);
    amfpExpireAll();
    EXPECT_EQ(owner_.ship->amfp, nullptr);
    EXPECT_EQ(amfpNext(nullptr), nullptr);
}

TEST_F(SpecialWeaponTest, AFieldStrikesWhatItsRayMeetsEveryFrame)
{
    WeaponMount* m = weapontest::addMount(owner_, 4, "Field", 0x800, weaponFireAMFP);
    m->arc = 0.0f;  // no tilt: the ray runs along the axis
    ASSERT_EQ(weaponFireAMFP(m, 0), 1);
    weapontest::addShields(target_, 100.0f);
    amfpHitPass();
    // 0.1 s x strength 50 to the shield, and the hull test runs after a shield hit as well.
    EXPECT_LT(target_.ship->shieldFacings[1]->charge, 100.0f);
    const float afterOne = target_.ship->shieldFacings[1]->charge;
    // The clock has not moved since the first pass and the shield still loses charge, so damage
    // goes by the frame step and not by the time since the last pass.
    amfpHitPass();
    EXPECT_LT(target_.ship->shieldFacings[1]->charge, afterOne);
    EXPECT_EQ(weapontest::hullLoss(owner_), 0.0f) << "never its own ship";
}

TEST_F(SpecialWeaponTest, AShellTakesHitsUntilOneExceedsIt)
{
    WeaponMount* m = weapontest::addMount(owner_, 4, "Shell", 0x400, weaponFireGDDS);
    // The arc's output at the moment of firing is the shell's strength.
    owner_.arc->output = 100.0f;
    ASSERT_EQ(weaponFireGDDS(m, 0), 1);
    EXPECT_FLOAT_EQ(gddsGetRadius(owner_.ship), owner_.ship->radius);
    // The tendrils are looked at after a draw, since the checks below need their polygons to be
    // built.
    gddsDrawAll();
    const auto* drawn = static_cast<const CGDDS*>(owner_.ship->gdds);
    for (const Object3D* tendril : drawn->tendrils) {
        ASSERT_NE(tendril, nullptr);
        EXPECT_GT(tendril->polygonCount, 0);
        EXPECT_LE(tendril->polygonCount, 64);
        // The polygons are quads, so there are four points for each, at most 256 in a tendril.
        for (int32_t i = 0; i < 4 * tendril->polygonCount; ++i) {
            // Every corner lies near the shell's sphere, within a quad's half-width of it.
            const Vec3 p = tendril->points[i];
            EXPECT_NEAR(vecLength(p), owner_.ship->radius, 3.7f);
        }
    }
    // gddsAbsorb returns what the shell could not take. 60 of 100 leaves 40 and returns 0.
    EXPECT_FLOAT_EQ(gddsAbsorb(owner_.ship, 60.0f), 0.0f);
    const auto* shell = static_cast<const CGDDS*>(owner_.ship->gdds);
    ASSERT_NE(shell, nullptr);
    EXPECT_FLOAT_EQ(shell->fractionAfter, 0.4f);
    EXPECT_FLOAT_EQ(gddsAbsorb(owner_.ship, 40.0f), 0.0f) << "exactly its strength is still absorbed";
    // The hit of 40 brought the strength to zero but left the shell up. This one exceeds zero, so
    // all 25 come back, the shell ends and the mount's charge is emptied.
    EXPECT_FLOAT_EQ(gddsAbsorb(owner_.ship, 25.0f), 25.0f);
    EXPECT_EQ(owner_.ship->gdds, nullptr);
    EXPECT_EQ(m->resource->charge, 0.0f);
    EXPECT_FLOAT_EQ(gddsAbsorb(owner_.ship, 7.0f), 7.0f) << "no shell, nothing absorbed";
    EXPECT_EQ(gddsGetRadius(owner_.ship), 0.0f);
}

TEST_F(SpecialWeaponTest, AShellExpiresAndAFreedShipLeavesNoObject)
{
    WeaponMount* shellMount = weapontest::addMount(owner_, 4, "Shell", 0x400, weaponFireGDDS);
    WeaponMount* fieldMount = weapontest::addMount(owner_, 3, "Field", 0x800, weaponFireAMFP);
    ASSERT_EQ(weaponFireGDDS(shellMount, 0), 1);
    // 9 of the 10 seconds are gone. A pass that keeps the shell still stores the clock in
    // lastCheck.
    timeSetClock(109.0);
    gddsExpireAll();
    ASSERT_NE(owner_.ship->gdds, nullptr);
    EXPECT_DOUBLE_EQ(static_cast<const CGDDS*>(owner_.ship->gdds)->lastCheck, 109.0);
    timeSetClock(110.0);
    gddsExpireAll();
    EXPECT_EQ(owner_.ship->gdds, nullptr);
    ASSERT_EQ(weaponFireGDDS(shellMount, 0), 1);
    ASSERT_EQ(weaponFireAMFP(fieldMount, 0), 1);
    // Shell and field are also on global lists. Both must leave them with the ship, or a later
    // pass would reach an object whose ship is freed.
    shipFreeSpecialObjects(owner_.ship);
    EXPECT_EQ(owner_.ship->gdds, nullptr);
    EXPECT_EQ(owner_.ship->amfp, nullptr);
    EXPECT_EQ(gddsNext(nullptr), nullptr);
    EXPECT_EQ(amfpNext(nullptr), nullptr);
}

// The shell and the field sound as a tractor hold does: the set the mount's bank names plays its
// engage and hold effects when a shell goes up and its release effect when a shell or field goes.
class SpecialWeaponSoundTest : public sfxtest::SfxFixture {
protected:
    void SetUp() override
    {
        // The base fixture comes first, because the sound table and files below are loaded into
        // what it sets up.
        sfxtest::SfxFixture::SetUp();
        mathInitTables();
        testclock::install(1000);
        timeSetClock(100.0);
        mainSetFrameMs(100);
        owner_ = weapontest::makeArmed("Owner", 0.0f);
        owner_.arc->charge = 10.0f;
        // The player's ship hears its own effects at full volume, wherever the listener is (the
        // player's sounds are read first: the set below is preloaded after them).
        shipSetPlayer(owner_.ship);
        using sfxtest::line;
        load(line("WEAPONS_TRACTOR_ON", "DETAIL_LOW", "NO_ALTERNATE", "on:100") +
             line("WEAPONS_TRACTOR_SUSTAIN", "DETAIL_LOW", "NO_ALTERNATE", "hold:100") +
             line("WEAPONS_TRACTOR_OFF", "DETAIL_LOW", "NO_ALTERNATE", "off:100"));
        // Files held in memory stand in for the disk. They must exist before the preloads below,
        // each of which is expected to succeed.
        for (const char* name : {"on.efx", "hold.efx", "off.efx"}) {
            sfxtest::g_disk[name] = std::vector<uint8_t>(4000, 200);
        }
        for (const char* name : {"WEAPONS_TRACTOR_ON", "WEAPONS_TRACTOR_SUSTAIN", "WEAPONS_TRACTOR_OFF"}) {
            ASSERT_EQ(sfxPreloadId(sfxIdFromName(name), 0, 0), 1) << name;
        }
        // The set's own name comes first, then its engage, hold and release effects.
        const std::string sets = "WEAPONS_TRACTOR WEAPONS_TRACTOR_ON WEAPONS_TRACTOR_SUSTAIN WEAPONS_TRACTOR_OFF\n";
        ASSERT_EQ(tractorParseSoundSets(sets.c_str(), static_cast<int>(sets.size())), 1);
    }
    void TearDown() override
    {
        shipSetPlayer(nullptr);
        // The player's sounds are freed while the ship still exists, and the base fixture is torn
        // down last, in reverse of SetUp.
        shipFreePlayerSounds(owner_.ship);
        tractorClearSoundSets();
        weapontest::freeWorld({&owner_});
        sfxtest::SfxFixture::TearDown();
    }
    // A mount of the bank whose fire sound names the set.
    WeaponMount* mount(int bank, const char* name, uint32_t kind, WeaponFireFn fire)
    {
        WeaponMount* m = weapontest::addMount(owner_, bank, name, kind, fire);
        // The bank's fire sound carries the id of the set's name, not of one effect; the three
        // effects are found through it.
        m->bank->fireSound = sfxIdFromName("WEAPONS_TRACTOR");
        return m;
    }

    weapontest::Armed owner_;
};

TEST_F(SpecialWeaponSoundTest, AShellEngagesAndReleasesAFieldReleases)
{
    WeaponMount* shell = mount(4, "Shell", 0x400, weaponFireGDDS);
    const int before = sfxPlayingCount();
    ASSERT_EQ(weaponFireGDDS(shell, 0), 1);
    EXPECT_EQ(sfxPlayingCount(), before + 2) << "the engage and hold effects";
    // Clears the engage and hold effects from the count, so that the release effect shows up as
    // exactly one more.
    sfxStopAllEffects();
    const int quiet = sfxPlayingCount();
    timeSetClock(110.0);
    gddsExpireAll();
    ASSERT_EQ(owner_.ship->gdds, nullptr);
    EXPECT_EQ(sfxPlayingCount(), quiet + 1) << "the release effect";

    sfxStopAllEffects();
    WeaponMount* field = mount(3, "Field", 0x800, weaponFireAMFP);
    ASSERT_EQ(weaponFireAMFP(field, 0), 1);
    EXPECT_EQ(sfxPlayingCount(), quiet) << "a field goes up without a sound of its own";
    // The field went up at 110 s and lasts 10 s, so 120 s is its end.
    timeSetClock(120.0);
    amfpExpireAll();
    ASSERT_EQ(owner_.ship->amfp, nullptr);
    EXPECT_EQ(sfxPlayingCount(), quiet + 1) << "the release effect";
}

}  // namespace
