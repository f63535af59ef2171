// The environment's loops and the crew's remarks, turbulence, the ring's pitch, jamming, and the
// engines of the ships around the player heard nearest first.
#include "game/sound/soundfx.h"

#include "engine/object.h"
#include "engine/viewport.h"
#include "game/ai/motion/rmotion.h"
#include "game/base/clock.h"
#include "game/base/eventq.h"
#include "game/ship/ship.h"
#include "game/ship/team.h"
#include "game/space/location.h"
#include "tests/game/sound/sfx_fixture.h"
#include "tests/support/debug_capture.h"
#include "tests/support/fake_clock.h"
#include "zwk/debug.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace sfxtest;

namespace {

// The two flag words, in the argument order of sfxSetEnvironmentFlags; sfxEnvironmentSound takes
// one of them with a bit of that word.
constexpr int kTerrain = 0;
constexpr int kBodies = 1;
constexpr uint32_t kNebula = 0x40;
constexpr uint32_t kBelt = 0x10000;
constexpr uint32_t kRing = 0x200;
// A bit of the terrain word, while the three above belong to the bodies word.
constexpr uint32_t kTurbulence = 0x1000;
// The effect id of the engine rumble, given to ships in effectIds[0].
constexpr int kVask = 81;

// Lets a test show that a message was printed once and not again in every frame.
size_t count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++n;
    }
    return n;
}

// Adds a listener, a player's ship, a stopped clock and a small catalogue to the effect fixture.
// Game time moves only through seconds() and sound only through mix() or the fade tick, so a test
// has to advance whichever one it depends on.
class Ambience : public SfxFixture {
protected:
    Listener listener;
    Object3D playerModel{};
    Ship* player = nullptr;
    // Ships that existed before the test made its own; TearDown leaves their models alone.
    std::vector<Ship*> earlier;

    void SetUp() override
    {
        SfxFixture::SetUp();
        testclock::install(1000);
        timeReset();
        testdebug::text.clear();
        debug_set_output(testdebug::capture);
        sfxSetSetting(kSfxCrewReports, 1);
        listener.start();
        std::string catalogue;
        for (const char* name : {"TERRAIN_TURBULENCE_HEAVY:heavy", "TERRAIN_TURBULENCE_LIGHT:light",
                                 "NEBULA_AMBIENT:neb", "ASTEROID_BELT_AMBIENT:belt", "PLANETARY_RING_AMBIENT:ring",
                                 "WEAPONS_ENGINE_RUMBLE_VASK:rumble"}) {
            // Each entry is an effect name and a file stem: "NEBULA_AMBIENT:neb" becomes a
            // catalogue line with the pair "neb:100" and the files neb.sfx and neb.efx, 8000
            // samples each.
            const std::string n = name;
            const std::string file = n.substr(n.find(':') + 1);
            catalogue += line(n.substr(0, n.find(':')), "DETAIL_LOW", "NO_ALTERNATE", file + ":100");
            g_disk[file + ".sfx"] = std::vector<uint8_t>(8000, 200);
            g_disk[file + ".efx"] = std::vector<uint8_t>(8000, 200);
        }
        load(catalogue);
        // Listed before shipNew, so the player's ship is not taken for an earlier one.
        for (Ship* s = shipNext(nullptr); s != nullptr; s = shipNext(s)) {
            earlier.push_back(s);
        }
        player = shipNew();
        player->model = &playerModel;
        player->maxVelocity = 100.0f;
        shipSetPlayer(player);
        sfxSetEnvironmentFlags(0, 0);
    }
    void TearDown() override
    {
        // The loops, the queued speech and the player are cleared while the ships still exist, and
        // the base class closes the sound layer only after the ships are gone.
        sfxSetEnvironmentFlags(0, 0);
        sfxStopQueued(-1, 0, 0);
        teamClearJamming();
        shipSetPlayer(nullptr);
        sfxUnload();
        // The tests lend the ships they make models of their own; a camera ship that entering
        // space made (for a first player's ship of the program) owns its model.
        for (Ship* s = shipNext(nullptr); s != nullptr; s = shipNext(s)) {
            if (s != shipGetCameraShip() && std::find(earlier.begin(), earlier.end(), s) == earlier.end()) {
                s->model = nullptr;
            }
        }
        // The lent models are fixture members or locals of a finished test, so the pointers had to
        // be cleared before the ships are freed.
        shipFreeAll();
        eventQueueFree();
        listener.stop();
        debug_set_output(nullptr);
        SfxFixture::TearDown();
        testclock::uninstall();
        timeReset();
    }

    // One game frame: both words are replaced, then a single pass compares them with what is
    // sounding.
    static void frame(uint32_t terrain, uint32_t bodies)
    {
        sfxSetEnvironmentFlags(terrain, bodies);
        sfxUpdateEnvironment();
    }
    static void seconds(double s) { testclock::advance(static_cast<uint32_t>(s * 1000.0)); }
};

TEST_F(Ambience, ALoopStartsOnceWithItsCrewLineAndFadesOutWhenLeft)
{
    // In and out before the frame's pass: nothing.
    sfxSetEnvironmentFlags(0, kNebula);
    frame(0, 0);
    EXPECT_EQ(sfxPlayingCount(), 0);
    EXPECT_EQ(sfxSpeechPendingCount(), 0);
    for (int i = 0; i < 3; ++i) {
        // Three passes with the same flag must start one loop and queue one remark.
        frame(0, kNebula);
    }
    EXPECT_EQ(sfxPlayingCount(), 1);
    EXPECT_EQ(count(testdebug::text, "Playing nebula ambient effect\n"), 1u);
    ASSERT_EQ(sfxSpeechPendingCount(), 1);
    sfxUpdateSpeech();
    EXPECT_STREQ(sfxSpeechPlayingClip(0), "chelm01");
    // Empties the speech queue, so the pending count below can only come from the belt.
    sfxStopQueued(-1, 0, 0);

    frame(0, kBelt);
    EXPECT_NE(testdebug::text.find("Turning off nebula ambient sound effect\n"), std::string::npos);
    Sound* belt = sfxEnvironmentSound(kBodies, kBelt);
    ASSERT_NE(belt, nullptr);
    EXPECT_EQ(sfxSpeechPendingCount(), 0) << "the belt has no crew line";
    frame(0, 0);
    EXPECT_NE(testdebug::text.find("Turning off asteroid belt sound effect\n"), std::string::npos);
    ASSERT_EQ(sfxEnvironmentSound(kBodies, kBelt), belt) << "fading, not cut";
    EXPECT_NE(soundIsFading(belt), 0);
    // Ten ticks are enough for the fade and bound the loop. Once the slot is empty, belt points to
    // a freed sound.
    for (int i = 0; i < 10 && sfxEnvironmentSound(kBodies, kBelt) != nullptr; ++i) {
        soundFadeTick();
    }
    EXPECT_EQ(sfxEnvironmentSound(kBodies, kBelt), nullptr) << "the faded sound freed itself and its slot";
    // A loop whose effect is not in the catalogue stays on without a sound; its line is said.
    frame(0x100, 0);
    EXPECT_EQ(sfxEnvironmentSound(kTerrain, 0x100), nullptr);
    EXPECT_EQ(sfxSpeechPendingCount(), 1);
}

TEST_F(Ambience, TheRingRisesWithTheSpeed)
{
    // The ring's rate is 22050 plus 7000 times the share of top speed, taken without sign: -50 of
    // 100 gives 22050 + 3500 = 25550. The rise is held to 44100, which the last case reaches.
    struct Case {
        float maxVelocity;
        float speed;
        int hz;
    };
    // A ship that cannot move plays at rest: never a division by 0.
    for (const Case& c : {Case{100.0f, 100.0f, 29050}, Case{100.0f, 0.0f, 22050}, Case{100.0f, -50.0f, 25550},
                          Case{0.0f, 40.0f, 22050}, Case{1.0f, 1.0e9f, 22050 + 44100}}) {
        SCOPED_TRACE(c.speed);
        player->maxVelocity = c.maxVelocity;
        player->speed = c.speed;
        // More than the quarter second the pitch waits between changes, so each case takes effect
        // in its own frame.
        seconds(0.3);
        frame(0, kRing);
        Sound* ring = sfxEnvironmentSound(kBodies, kRing);
        ASSERT_NE(ring, nullptr);
        EXPECT_EQ(soundGetFrequency(ring), c.hz);
    }
    // Within a quarter second the pitch waits.
    player->maxVelocity = 100.0f;
    player->speed = 50.0f;
    seconds(0.1);
    frame(0, kRing);
    // A speed of 50 would give 25550, but only 0.1 s has passed, so the last case's rate still
    // stands.
    EXPECT_EQ(soundGetFrequency(sfxEnvironmentSound(kBodies, kRing)), 22050 + 44100);
}

TEST_F(Ambience, TurbulenceBurstsByBuffetStrengthAndIsFreedWhenItStops)
{
    // 3.5 still counts as light; 3.6 below is already heavy.
    SetShipTurbulence(player, 3.5);
    frame(kTurbulence, 0);
    EXPECT_NE(testdebug::text.find("Playing light turbulence sound.  Next comes in "), std::string::npos);
    Sound* burst = sfxEnvironmentSound(kTerrain, kTurbulence);
    ASSERT_NE(burst, nullptr);
    SetShipTurbulence(player, 3.6);
    // The burst is 8000 samples long, so 20000 frames play it out before the next is due.
    mix(20000);
    seconds(19.0);
    frame(kTurbulence, 0);
    EXPECT_EQ(count(testdebug::text, "turbulence sound.  Next"), 1u) << "the next burst comes 20 to 40 s later";
    // 19 + 22 = 41 s, past the longest wait of 40, so the next burst is due whatever wait was
    // drawn.
    seconds(22.0);
    frame(kTurbulence, 0);
    EXPECT_NE(testdebug::text.find("Playing heavy turbulence sound.  Next comes in "), std::string::npos);
    mix(20000);
    frame(0, 0);
    EXPECT_NE(testdebug::text.find("Deleting turbulence sound effect\n"), std::string::npos);
    EXPECT_EQ(sfxEnvironmentSound(kTerrain, kTurbulence), nullptr);
}

TEST_F(Ambience, JammingIsReportedOncePerOnset)
{
    teamAddEnvironmentJamming(1.0f);
    frame(0, 0);
    frame(0, 0);
    EXPECT_EQ(sfxSpeechPendingCount(), 1);
    teamClearJamming();
    // This pass without jamming ends the first onset; without it the second would count as the
    // same one.
    frame(0, 0);
    teamAddEnvironmentJamming(1.0f);
    frame(0, 0);
    EXPECT_EQ(sfxSpeechPendingCount(), 2);
}

TEST_F(Ambience, TheNearestMovingShipsRumbleUpToThePreloadedInstances)
{
    ASSERT_EQ(sfxPreloadId(kVask, SOUND_TYPE_MEMORY | SOUND_TYPE_3D, SOUND_MODE_VOLUME | SOUND_MODE_PAN), 1);
    // Sized once and not grown, because the ships keep pointers to its elements.
    std::vector<Object3D> models(6);
    std::vector<Ship*> ships;
    // Five moving ships at 100..300 and, nearest of all, one that cannot move.
    for (size_t i = 0; i < models.size(); ++i) {
        Ship* s = shipNew();
        models[i].position = Vec3{0.0f, 0.0f, 50.0f * static_cast<float>(i + 1)};
        s->model = &models[i];
        s->effectIds[0] = kVask;
        s->maxVelocity = i == 0 ? 0.0f : 10.0f;
        ships.push_back(s);
    }
    // Gives indices in ship order, not by distance, so the expected lists are ascending.
    const auto rumbling = [&] {
        std::vector<size_t> out;
        for (size_t i = 0; i < ships.size(); ++i) {
            if (sfxIsPlayingOnObject(ships[i], kSfxOnShip, kVask) != 0) {
                out.push_back(i);
            }
        }
        return out;
    };
    // Nor does a ship launched from the player's.
    ships[1]->launcher = player;
    sfxEngineRumble();
    // Ships 0 and 1 are nearest but do not count, so the two places go to ship 2 at 150 and ship 3
    // at 200.
    EXPECT_EQ(rumbling(), (std::vector<size_t>{2, 3}));
    // The bit follows the rumble: set while the ship is heard, cleared when it falls silent.
    EXPECT_NE(ships[2]->flags2 & 0x20000u, 0u);
    // The nearest moves out of reach (500): it falls silent and the next nearest is heard.
    models[2].position = Vec3{0.0f, 0.0f, 600.0f};
    sfxEngineRumble();
    EXPECT_EQ(rumbling(), (std::vector<size_t>{3, 4}));
    EXPECT_EQ(ships[2]->flags2 & 0x20000u, 0u);
    // Coming nearer than the two heard, it takes the farther one's place.
    models[2].position = Vec3{0.0f, 0.0f, 10.0f};
    sfxEngineRumble();
    // Ship 2 at 10 and ship 3 at 200 are now nearest, so ship 4 at 250 loses its place.
    EXPECT_EQ(rumbling(), (std::vector<size_t>{2, 3}));
    sfxReleaseId(kVask);
}

}  // namespace
