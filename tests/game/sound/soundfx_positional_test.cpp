// Preloaded and positional effects: pools and their quality substitution, the distance law and
// pan, busy pools, tracked instances leaving the system, freed ships and sequences.
#include "game/sound/soundfx.h"

#include "engine/object.h"
#include "engine/viewport.h"
#include "game/scene/fire.h"
#include "game/base/clock.h"
#include "game/base/eventq.h"
#include "game/ship/ship.h"
#include "game/ship/weapon.h"
#include "game/space/location.h"
#include "host/host_audio.h"
#include "tests/game/sound/sfx_fixture.h"
#include "tests/support/fake_clock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace sfxtest;

constexpr uint32_t kMemory3D = SOUND_TYPE_MEMORY | SOUND_TYPE_3D;
constexpr uint32_t kVolumePan = SOUND_MODE_VOLUME | SOUND_MODE_PAN;

// Fixture for effects heard from a place: one listener, a fake clock and an effect volume of
// 20000, the base of the volumes expected below. In the catalogue it loads, the three numbers
// after a name are the pool sizes by quality, and 10:1000 are the minimum and maximum distances.
// 116 would have three instances of its own, which tells its pool from that of 115 with two.
class PositionalSfx : public SfxFixture {
protected:
    Listener listener;
    Object3D& camera = listener.camera;

    void SetUp() override
    {
        SfxFixture::SetUp();
        testclock::install(1000);
        timeReset();
        sfxSetSetting(kSfxEffectVolume, 20000);
        listener.start();
        // Ids 114 and 115 at 1000 units, 2 instances at every quality; 116 is DETAIL_HIGH with
        // 115 as its alternate.
        load("EXPLOSION_GENERAL_SEVERE:2:2:2:DETAIL_LOW:NO_ALTERNATE:NOMEMSTREAM:10:1000:0:0:1:boom:100\n"
             "EXPLOSION_GENERAL_MEDIUM:2:2:2:DETAIL_LOW:NO_ALTERNATE:NOMEMSTREAM:10:1000:0:0:1:bang:100\n"
             "EXPLOSION_GENERAL_SMALL:3:3:3:DETAIL_HIGH:EXPLOSION_GENERAL_MEDIUM:NOMEMSTREAM:10:1000:0:0:1:pop:100\n");
        // 22050 bytes of 8-bit mono at 22050 Hz: one second.
        for (const char* f : {"boom.efx", "bang.efx", "pop.efx"}) {
            // Unsigned 8-bit samples rest at 128, so a constant 180 gives the mix a steady level
            // that side() can measure.
            g_disk[f] = std::vector<uint8_t>(22050, 180);
        }
    }
    void TearDown() override
    {
        eventQueueFree();
        listener.stop();
        SfxFixture::TearDown();
        testclock::uninstall();
        timeReset();
    }

    // Where the mix puts what plays: -1 left, 0 centre, 1 right.
    static int side()
    {
        // Renders 32 stereo frames and compares the summed size of the left and right samples.
        // Whatever is playing lands in the same mix, so a test stops one sound before it asks
        // about the next. Silence also comes out as 0, so a centre result says nothing about being
        // heard.
        std::vector<int16_t> out(64);
        host_ds_mix(soundGetDirectSound(), out.data(), 32);
        long left = 0;
        long right = 0;
        for (size_t i = 0; i < out.size(); i += 2) {
            left += std::abs(out[i]);
            right += std::abs(out[i + 1]);
        }
        // One percent of the total is allowed as rounding: sums of 3000 and 3050 give a margin of
        // 60 and count as centred.
        const long margin = (left + right) / 100;
        return right > left + margin ? 1 : left > right + margin ? -1 : 0;
    }
};

TEST_F(PositionalSfx, TheDistanceLawAndThePan)
{
    ASSERT_EQ(sfxPreloadId(114, kMemory3D, kVolumePan), 1);
    // The volume falls with the square of the distance: 20000 * (1 - d * d / (1000 * 1000)). At
    // 500 that is 20000 * 0.75 = 15000, at 100 it is 20000 * 0.99 = 19800, and at 1000 it reaches
    // zero, where no instance is handed out at all.
    const struct {
        const char* what;
        float at[3];
        bool heard;
        int volume;
        int side;
    } cases[] = {
        {"at half the distance", {0.0f, 0.0f, 500.0f}, true, 15000, 0},
        {"exactly at the maximum", {0.0f, 0.0f, 1000.0f}, false, 0, 0},
        {"beyond it", {0.0f, 0.0f, 1000.5f}, false, 0, 0},
        {"along the first axis", {100.0f, 0.0f, 0.0f}, true, 19800, 1},
        {"against it", {-100.0f, 0.0f, 0.0f}, true, 19800, -1},
        {"at the listener", {0.0f, 0.0f, 0.0f}, true, 20000, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EffectInstance* inst = sfxPlayOnObject(c.at, kSfxOnPoint, 114, 1);
        EXPECT_EQ(inst != nullptr, c.heard);
        if (inst != nullptr) {
            EXPECT_EQ(inst->sound->volume, c.volume);
            EXPECT_EQ(side(), c.side);
            EXPECT_NE(soundIsPlaying(inst->sound), 0);
            // Four of the cases are heard but the pool has two instances, so each must be stopped
            // to leave one free for the next case and to keep side() to a single sound.
            sfxStop(inst->sound, 0);
        }
    }
    EXPECT_EQ(sfxPlayingCount(), 0);
    // The listener turned a quarter: its first axis is now world z.
    camera.orientation = Mat3{{{0.0f, 0.0f, -1.0f}, {0.0f, 1.0f, 0.0f}, {1.0f, 0.0f, 0.0f}}};
    const float ahead[3] = {0.0f, 0.0f, 100.0f};
    EffectInstance* inst = sfxPlayOnObject(ahead, kSfxOnPoint, 114, 1);
    ASSERT_NE(inst, nullptr);
    // The turned camera's axes are the columns of the matrix set above. The first column reads 0,
    // 0, 1, so a point 100 along world z, which was straight ahead before, now lies on the
    // listener's right.
    EXPECT_EQ(side(), 1);
    sfxStop(inst->sound, 0);
    // Without a listener nothing positional is heard; a plain play still is.
    viewportSetCurrent(nullptr);
    EXPECT_EQ(sfxPlayOnObject(ahead, kSfxOnPoint, 114, 1), nullptr);
    EffectInstance* plain = sfxPlayOnObject(ahead, kSfxOnPoint, 114, 0);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->sound->volume, 20000);
    sfxReleaseId(114);
}

TEST_F(PositionalSfx, BusyPoolsDropRequestsAndPreloadsCountReferences)
{
    const float near[3] = {0.0f, 0.0f, 10.0f};
    EXPECT_EQ(sfxPlayOnObject(near, kSfxOnPoint, 114, 1), nullptr);  // never preloaded
    ASSERT_EQ(sfxPreloadId(114, kMemory3D, kVolumePan), 1);
    ASSERT_EQ(sfxPreloadId(114, kMemory3D, kVolumePan), 1);
    EffectInstance* a = sfxPlayOnObject(near, kSfxOnPoint, 114, 1);
    EffectInstance* b = sfxPlayOnObject(near, kSfxOnPoint, 114, 1);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    EXPECT_EQ(sfxPlayOnObject(near, kSfxOnPoint, 114, 1), nullptr);
    EXPECT_EQ(sfxPlayingCount(), 2);
    // One release keeps the pool; the second frees it and its playing sounds.
    sfxReleaseId(114);
    EXPECT_EQ(sfxPlayingCount(), 2);
    sfxReleaseId(114);
    EXPECT_EQ(sfxPlayingCount(), 0);
    EXPECT_EQ(sfxPlayOnObject(near, kSfxOnPoint, 114, 1), nullptr);
    EXPECT_EQ(sfxPreloadId(-1, kMemory3D, kVolumePan), 6);
    EXPECT_EQ(sfxPreloadId(118, kMemory3D, kVolumePan), 6);
}

TEST_F(PositionalSfx, AnEffectAboveTheQualityIsPreloadedThroughItsAlternate)
{
    sfxSetSetting(kSfxQuality, 0);
    // The new quality reloaded the explosions' own sets: only this test's preload is wanted.
    fireReleaseSounds();
    // 7 instead of 1 says that the alternate was loaded. Quality 0 is below the DETAIL_HIGH of
    // 116, while 115 is DETAIL_LOW.
    ASSERT_EQ(sfxPreloadId(116, kMemory3D, kVolumePan), 7);
    const float near[3] = {0.0f, 0.0f, 10.0f};
    EffectInstance* inst = sfxPlayOnObject(near, kSfxOnPoint, 116, 1);
    ASSERT_NE(inst, nullptr);
    // The alternate's pool: two instances, as 115 has.
    EXPECT_NE(sfxPlayOnObject(near, kSfxOnPoint, 115, 1), nullptr);
    EXPECT_EQ(sfxPlayOnObject(near, kSfxOnPoint, 116, 1), nullptr);
    // Releasing 116 reaches the alternate's pool, just as the preload did. A reference still held
    // by the explosions would keep the pool of 115 alive here and fail the next check.
    sfxReleaseId(116);
    EXPECT_EQ(sfxPlayOnObject(near, kSfxOnPoint, 115, 1), nullptr);
    EXPECT_EQ(sfxPlayingCount(), 0);
}

TEST_F(PositionalSfx, ATrackedShipSoundFollowsItUntilItLeavesTheSystem)
{
    ASSERT_EQ(sfxPreloadId(114, kMemory3D, kVolumePan), 1);
    auto ship = std::make_unique<Ship>();
    Object3D model{};
    model.position = Vec3{0.0f, 0.0f, 500.0f};
    ship->model = &model;
    EffectInstance* inst = sfxPlayOnObject(ship.get(), kSfxOnShip | kSfxOnTracked, 114, 1);
    ASSERT_NE(inst, nullptr);
    EXPECT_EQ(inst->flags, uint32_t(kSfxOnShip | kSfxOnTracked));
    EXPECT_EQ(sfxIsPlayingOnObject(ship.get(), kSfxOnShip, 114), 1);

    model.position = Vec3{100.0f, 0.0f, 0.0f};
    sfxUpdateTracked();
    EXPECT_EQ(inst->sound->volume, 19800);
    EXPECT_EQ(side(), 1);
    sfxPauseOnObject(ship.get(), kSfxOnShip, 114, 1);
    EXPECT_EQ(sfxPlayingCount(), 0);
    sfxPauseOnObject(ship.get(), kSfxOnShip, 114, 0);
    EXPECT_EQ(sfxPlayingCount(), 1);

    ship->system[0] = 3;
    sfxUpdateTracked();
    EXPECT_EQ(soundIsPlaying(inst->sound), 0);
    // Cleared flags and object mark the instance as free. The test plays three times from a pool
    // of two, so it relies on that.
    EXPECT_EQ(inst->flags, 0u);
    EXPECT_EQ(inst->object, nullptr);
    EXPECT_EQ(sfxPlayingCount(), 0);
    EXPECT_EQ(sfxIsPlayingOnObject(ship.get(), kSfxOnShip, 114), 0);

    // Out of range stops it too; a freed ship releases what it holds.
    ship->system[0] = 0;
    inst = sfxPlayOnObject(ship.get(), kSfxOnShip | kSfxOnTracked, 114, 1);
    ASSERT_NE(inst, nullptr);
    model.position = Vec3{0.0f, 2000.0f, 0.0f};
    sfxUpdateTracked();
    EXPECT_EQ(inst->flags, 0u);
    model.position = Vec3{0.0f, 0.0f, 0.0f};
    inst = sfxPlayOnObject(ship.get(), kSfxOnShip | kSfxOnTracked, 114, 1);
    ASSERT_NE(inst, nullptr);
    sfxShipDeleted(ship.get());
    EXPECT_EQ(inst->flags, 0u);
    EXPECT_EQ(sfxPlayingCount(), 0);
    EXPECT_EQ(sfxStopOnObject(ship.get(), kSfxOnShip, 114, 0), 0);
    sfxReleaseId(114);
}

TEST_F(PositionalSfx, AMountSoundsFromItsPointOnTheShipAndGoesWithTheShip)
{
    ASSERT_EQ(sfxPreloadId(114, kMemory3D, kVolumePan), 1);
    auto ship = std::make_unique<Ship>();
    Object3D model{};
    for (int i = 0; i < 3; ++i) {
        // The identity orientation carries the mount's offset into the world unturned: -100 on the
        // first axis with the ship at 0, 0, 100 puts the mount at -100, 0, 100. Once the ship is
        // at 200, 0, 0 the mount is at 100, 0, 0, on the right.
        model.orientation.m[i][i] = 1.0f;
    }
    model.position = Vec3{0.0f, 0.0f, 100.0f};
    ship->model = &model;
    WeaponBank bank{};
    bank.ship = ship.get();
    WeaponMount mount{};
    mount.bank = &bank;
    // The mount sits 100 to the ship's left: the ship is straight ahead, the mount to the left.
    mount.position[0] = -100.0f;
    EffectInstance* inst = sfxPlayOnObject(&mount, kSfxOnMount | kSfxOnTracked, 114, 1);
    ASSERT_NE(inst, nullptr);
    EXPECT_EQ(side(), -1);
    model.position = Vec3{200.0f, 0.0f, 0.0f};
    sfxUpdateTracked();
    EXPECT_EQ(side(), 1) << "follows the ship";
    EXPECT_EQ(sfxIsPlayingOnObject(&mount, kSfxOnMount, 114), 1);

    WeaponBank loose{};
    WeaponMount shipless{};
    shipless.bank = &loose;
    EXPECT_EQ(sfxPlayOnObject(&shipless, kSfxOnMount | kSfxOnTracked, 114, 1), nullptr) << "a mount of no ship";

    // The instance is held for the mount, not the ship, so the release has to find it through the
    // mount's bank.
    sfxShipDeleted(ship.get());
    EXPECT_EQ(inst->flags, 0u) << "the ship's mounts are released with it";
    EXPECT_EQ(sfxPlayingCount(), 0);
    sfxReleaseId(114);
}

TEST_F(PositionalSfx, SequencesPlayEachStepBeforeThePreviousEndsAndCancelEndsThem)
{
    for (const int id : {114, 115}) {
        ASSERT_EQ(sfxPreloadId(id, kMemory3D, kVolumePan), 1);
    }
    const float near[3] = {0.0f, 0.0f, 10.0f};
    sfxPlaySequence(near, kSfxOnPoint, 1, 3, 114, 115, 114);
    EXPECT_EQ(sfxPlayingCount(), 1);
    // One second of sound: the next starts after 900 ms.
    testclock::advance(899);
    eventQueueRun();
    EXPECT_EQ(sfxPlayingCount(), 1);
    testclock::advance(1);
    eventQueueRun();
    // Advancing the clock does not run the mixer, so started sounds do not end here and the count
    // grows with each step.
    EXPECT_EQ(sfxPlayingCount(), 2);
    testclock::advance(900);
    eventQueueRun();
    EXPECT_EQ(sfxPlayingCount(), 3);
    sfxStopAllEffects();

    auto ship = std::make_unique<Ship>();
    Object3D model{};
    ship->model = &model;
    sfxPlaySequence(ship.get(), kSfxOnShip, 1, 2, 114, 115);
    sfxCancelSequenceStep(ship.get(), 115);
    testclock::advance(1000);
    eventQueueRun();
    EXPECT_EQ(sfxPlayingCount(), 1);
    sfxStopAllEffects();
    // A freed ship's steps do not play.
    sfxPlaySequence(ship.get(), kSfxOnShip, 1, 2, 114, 115);
    // The first step was started without kSfxOnTracked and plays on after the ship is deleted; the
    // waiting step is dropped.
    sfxShipDeleted(ship.get());
    testclock::advance(1000);
    eventQueueRun();
    EXPECT_EQ(sfxPlayingCount(), 1);  // the first step only
    sfxReleaseId(114);
    sfxReleaseId(115);
}

}  // namespace
