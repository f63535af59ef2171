/*
 * Checks what follows when the player is given another ship or loses the current one: sounds,
 * observer camera, collision warning, HUD lines and the name window. shipSetPlayer is the centre
 * of it; it compares the new ship with the old, reloads the sound set when the race differs, and
 * is also how a death ends, with the observer as the new player. The first group of tests reads
 * the debug log to see which sound steps ran, while the second plays sounds from a fake disk and
 * asks what is still playing. Player, observer and sound race are global state, so the tests clear
 * the player before they free the ships.
 */
#include "game/ship/ship_player.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/object.h"
#include "game/base/eventq.h"
#include "game/ship/ship.h"
#include "game/ship/ship_callbacks.h"
#include "game/ship/ship_collision.h"
#include "game/ship/ship_draw.h"
#include "game/ship/ship_update.h"
#include "game/qvnet/session.h"
#include "game/sound/sound.h"
#include "game/sound/soundfx.h"
#include "game/station/hud.h"
#include "tests/game/sound/sfx_fixture.h"
#include "game/ui/window.h"
#include "game/ui/window_text.h"
#include "tests/support/debug_capture.h"
#include "tests/support/ui_screen.h"
#include "zwk/debug.h"
#include "zwk/font.h"

namespace {

class PlayerShipTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testdebug::text.clear();
        debug_set_output(testdebug::capture);
    }
    void TearDown() override
    {
        // The player is cleared while its ship still exists. shipFreeAll comes before
        // shipReleaseFreed, which finishes off what the first call has freed.
        shipSetPlayer(nullptr);
        shipFreeAll();
        shipReleaseFreed();
        shipClearCallbacks();
        shipUpdateReset();
        eventQueueFree();
        debug_set_output(nullptr);
    }
    // The race is set before the ship is returned, because shipSetPlayer picks the sound set by
    // it.
    static Ship* named(const char* name, char race)
    {
        Ship* s = shipNew();
        shipSetName(s, name);
        s->race = race;
        return s;
    }
    static int count(const std::string& what)
    {
        int n = 0;
        // The search resumes one character after each hit, so the log is scanned to its end; the
        // text sought must not be empty.
        for (size_t at = testdebug::text.find(what); at != std::string::npos; at = testdebug::text.find(what, at + 1)) {
            ++n;
        }
        return n;
    }
};

TEST_F(PlayerShipTest, TheSoundSetFollowsTheRaceAndTheSameShipAgainDoesNothing)
{
    Ship* first = named("Ardent", 'T');
    Ship* twin = named("Bold", 'T');
    Ship* other = named("Sable", 'S');
    shipSetPlayer(first);
    EXPECT_EQ(shipGetPlayer(), first);
    EXPECT_EQ(count("Loading sounds for player ship Ardent"), 1);
    EXPECT_EQ(shipPlayerSoundRace(), 'T');

    testdebug::text.clear();
    shipSetPlayer(first);
    EXPECT_EQ(testdebug::text, "") << "the same ship again: no sound restart, nothing at all";

    // Changing ships within a race still stops the old ship's ambient sounds; just the loading is
    // skipped.
    shipSetPlayer(twin);
    EXPECT_EQ(count("Loading sounds"), 0) << "same race keeps the loaded slots";
    EXPECT_EQ(count("Stopping ambient sounds for Ardent (1) ... "), 1);

    shipSetPlayer(other);
    // The freeing line carries the new ship's name, although the set being dropped was loaded for
    // Ardent.
    EXPECT_EQ(count("Freeing sounds for player ship Sable"), 1);
    EXPECT_EQ(count("Loading sounds for player ship Sable"), 1);
    EXPECT_EQ(shipPlayerSoundRace(), 'S');
}

TEST_F(PlayerShipTest, SilentShipsAndExcludedNamesLeaveTheSoundsAlone)
{
    Ship* quiet = named("Hush", 'Q');
    quiet->flags2 |= kShip2Silent;
    shipSetPlayer(quiet);
    EXPECT_EQ(shipGetPlayer(), quiet);
    EXPECT_EQ(count("sounds"), 0);
    EXPECT_EQ(shipPlayerSoundRace(), 0);

    // The camera's name is excluded in any case, but the UNO names only in capitals: "UNO 7" loads
    // nothing while "Uno 7" loads and frees once.
    const struct {
        const char* name;
        bool loads;
    } cases[] = {{"External Camera", false}, {"external CAMERA", false}, {"UNO 7", false},
                 {"Uno 7", true},            {"Kite", true}};
    for (const auto& c : cases) {
        testdebug::text.clear();
        Ship* s = named(c.name, 'T');
        shipLoadPlayerSounds(s);
        shipFreePlayerSounds(s);
        EXPECT_EQ(count("Loading sounds"), c.loads ? 1 : 0) << c.name;
        EXPECT_EQ(count("Freeing sounds"), c.loads ? 1 : 0) << c.name;
    }
    // A null ship must be accepted and do nothing.
    shipLoadPlayerSounds(nullptr);
}

TEST_F(PlayerShipTest, RaceOffsets)
{
    // 'T', an unknown letter and a zero race all give 1, so 1 doubles as the default; a small 'o'
    // counts as 'O'.
    const struct {
        char race;
        int offset;
    } cases[] = {{'O', 0}, {'o', 0}, {'S', 2}, {'Q', 3}, {'P', 4}, {'V', 5}, {'T', 1}, {'x', 1}, {0, 1}};
    for (const auto& c : cases) {
        EXPECT_EQ(shipRaceSoundOffset(c.race), c.offset) << c.race;
    }
}

// A transfer without a new ship only tells the other machines: the player keeps the ship.
TEST_F(PlayerShipTest, ATransferNeedsANewShipToMoveThePlayer)
{
    Ship* first = named("First", 'T');
    Ship* second = named("Second", 'T');
    shipSetPlayer(first);
    shipTransferPlayer(first, nullptr);
    EXPECT_EQ(shipGetPlayer(), first);
    shipTransferPlayer(first, second);
    EXPECT_EQ(shipGetPlayer(), second);
}

TEST_F(PlayerShipTest, TheObserverStandsThreeRadiiOutAndTakesOver)
{
    Ship* wreck = named("Wreck", 'T');
    wreck->model = objNew();
    wreck->model->radius = 100.0f;
    objSetPosition(wreck->model, 10.0f, 20.0f, 30.0f);
    Ship* bystander = named("Other", 'T');
    shipSetPlayer(wreck);

    shipPlayerDied(bystander, 5);
    EXPECT_EQ(shipGetObserver(), nullptr) << "only the player's ship hands over";

    shipPlayerDied(wreck, 7);
    Ship* observer = shipGetObserver();
    ASSERT_NE(observer, nullptr);
    EXPECT_EQ(shipGetPlayer(), observer);
    ASSERT_NE(observer->model, nullptr);
    // Three times the radius of 100 is added on each axis separately: 10 + 300, 20 + 300 and 30 +
    // 300. The straight-line distance is therefore greater than three radii.
    EXPECT_FLOAT_EQ(observer->model->position.x, 310.0f);
    EXPECT_FLOAT_EQ(observer->model->position.y, 320.0f);
    EXPECT_FLOAT_EQ(observer->model->position.z, 330.0f);
    // The second argument of shipPlayerDied is kept as the observer's state; the 5 passed for the
    // bystander above left no trace.
    EXPECT_EQ(shipGetDeathObserverState(), 7);
    EXPECT_NE(testdebug::text.find("Player ship died\n"), std::string::npos);
    EXPECT_EQ(count("No external camera, creating a new one\n"), 1);
    // The observer looks out through a screen of nothing but the 3D view, named as the flight
    // view so that the HUD's message box still carries the mission's last words.
    ASSERT_NE(observer->screenSet, nullptr);
    EXPECT_EQ(observer->screenSet->count, 1);
    EXPECT_STRCASEEQ(shipGetScreenName(observer), "Fullview");
    const auto* screen = static_cast<const BridgeScreen*>(observer->screenSet->current);
    ASSERT_NE(screen, nullptr);
    ASSERT_NE(screen->view, nullptr) << "a view, not the empty-screen picture";
    EXPECT_EQ(screen->view->x, 0);
    EXPECT_EQ(screen->view->y, 0);
    EXPECT_EQ(screen->regionCount, 0);
    EXPECT_EQ(screen->hotSpotCount, 0);

    // A second death reuses the observer and its screen.
    Ship* next = named("Next", 'T');
    next->model = objNew();
    shipSetPlayer(next);
    shipPlayerDied(next, 2);
    EXPECT_EQ(shipGetObserver(), observer);
    // The log has not been cleared since the first death, so a count of 1 means the second one
    // created no camera.
    EXPECT_EQ(count("No external camera"), 1);
    EXPECT_EQ(observer->screenSet->count, 1);
    EXPECT_EQ(observer->screenSet->current, screen);
}


// The player's sound set feeds the collision pass: the warning loops from the collision slot, and
// a new sound set (another race) replaces what the pass holds instead of leaving it a freed sound.
class PlayerShipSoundTest : public sfxtest::SfxFixture {
protected:
    void TearDown() override
    {
        shipSetPlayer(nullptr);
        // The sounds are freed through the ship pointers, so this has to come before shipFreeAll.
        // The vector does not own the ships.
        for (Ship* s : ships) {
            shipFreePlayerSounds(s);
        }
        shipFreeAll();
        shipReleaseFreed();
        shipClearCallbacks();
        shipUpdateReset();
        eventQueueFree();
        sfxtest::SfxFixture::TearDown();
    }
    std::vector<Ship*> ships;
};

TEST_F(PlayerShipSoundTest, TheCollisionWarningIsThePlayersCollisionSound)
{
    using sfxtest::g_disk;
    using sfxtest::line;
    load(line("BRIDGE_COLLISION_ALERT", "DETAIL_LOW", "NO_ALTERNATE", "alert:100") +
         line("WEAPONS_COLLISION_MAJOR", "DETAIL_LOW", "NO_ALTERNATE", "major:100") +
         line("WEAPONS_COLLISION_MINOR", "DETAIL_LOW", "NO_ALTERNATE", "minor:100"));
    for (const char* name : {"alert.sfx", "major.sfx", "minor.sfx"}) {
        g_disk[name] = std::vector<uint8_t>(4000, 200);
    }
    // Two races, so that making the second ship the player swaps the whole sound set under the
    // collision pass.
    for (const auto& [name, race] : {std::pair{"Ardent", 'T'}, std::pair{"Sable", 'S'}}) {
        Ship* s = shipNew();
        shipSetName(s, name);
        s->race = race;
        ships.push_back(s);
    }
    for (Ship* s : ships) {
        SCOPED_TRACE(s->name);
        shipSetPlayer(s);
        // The slot is read again for each ship, since a new set puts another sound into it and the
        // earlier pointer is no longer good.
        Sound* warning = *shipPlayerSoundSlot(1);
        ASSERT_NE(warning, nullptr);
        EXPECT_NE(*shipPlayerSoundSlot(4), nullptr);
        EXPECT_NE(*shipPlayerSoundSlot(5), nullptr);
        shipCollisionWarningOn();
        EXPECT_NE(soundIsPlaying(warning), 0);
        shipCollisionWarningOff(s);
        EXPECT_EQ(soundIsPlaying(warning), 0);
    }
    shipFreePlayerSounds(ships.back());
    // With the set freed, switching the warning on must find no sound to start; a pointer kept by
    // the pass would show up here as a sound playing.
    shipCollisionWarningOn();
    shipCollisionWarningOff(ships.back());
    EXPECT_EQ(sfxPlayingCount(), 0) << "freed sounds are no longer the pass's";
}

// A network game's result, a line of the game's own without a speaker, stays on the HUD of a
// player whose ship is lost just after it, until the game leaves space; the crew's lines go with
// the ship. Alone, the ship's loss ends every line as before.
TEST_F(PlayerShipSoundTest, ANetworkGamesResultOutlivesThePlayersShip)
{
    load(sfxtest::line("WEAPONS_CLOAK", "DETAIL_LOW", "NO_ALTERNATE", "cloak:40"));
    for (const bool network : {true, false}) {
        SCOPED_TRACE(network ? "network game" : "alone");
        // Clears what the previous round left on the HUD, so that the id read below belongs to
        // this round's message.
        hudMessagesFree();
        Ship* winner = shipNew();
        shipSetName(winner, "Wendy");
        winner->race = 'T';
        winner->model = objNew();
        ships.push_back(winner);
        shipSetPlayer(winner);
        if (network) {
            netStartLocalSession(0);
        }
        hudMessageQueueSpeech("VICTORY", "Blue wins (Red has no players left), Blue 1 Red 0", "", 5.0f, 0, nullptr, 0);
        // Queueing alone shows nothing yet; the update starts the line, and only then is there an
        // id to compare after the death.
        sfxUpdateSpeech();
        const int result = hudMessageShown();
        ASSERT_NE(result, 0);
        hudMessageQueueSpeech("Engineering", "Hull breach.", "", 5.0f, 0x80, nullptr, 0);
        sfxUpdateSpeech();
        // Both lines must be running before the ship is lost, or the drop to 1 in the network game
        // and to 0 alone would prove nothing.
        ASSERT_EQ(sfxSpeechPlayingCount(), 2);

        shipPlayerDied(winner, 1);
        ASSERT_EQ(shipGetPlayer(), shipGetObserver());
        EXPECT_EQ(hudMessageShown(), network ? result : 0);
        EXPECT_EQ(sfxSpeechPlayingCount(), network ? 1 : 0);
        if (network) {
            // The session ends before the second round, which needs to run without one.
            netEndLocalSession();
        }
        shipSetPlayer(nullptr);
        EXPECT_EQ(sfxSpeechPlayingCount(), 0) << "leaving space ends it";
    }
    hudMessagesFree();
}

}  // namespace

namespace {

// The ship name window at the screen's top-left corner shows the name in the layer's text colour
// on the window's black, not black on black.
TEST(PlayerShipNameWindow, ShowsTheNameInTheTextColour)
{
    ASSERT_TRUE(testui::start("ship_name_window"));
    font_select(0);
    Ship* ship = shipNew();
    shipSetName(ship, "Ardent");
    ship->race = 'T';
    shipSetPlayer(ship);
    // Selecting also makes the window current, so the position and colour calls that follow refer
    // to it.
    ASSERT_GE(windowSelect("ship name window"), 0);
    EXPECT_EQ(windowGetX(), 0);
    EXPECT_EQ(windowGetY(), 0);
    const int text = windowGetTextColorIndex();
    // If the text colour were 0, the glyph checks below would pass with black on black.
    ASSERT_NE(text, 0);
    // The block font's first glyph fills 5 x 7 pixels from (1, 1); the edge stays the background.
    EXPECT_EQ(testui::pixel(1, 1), text);
    // The last pixel of a 5 x 7 glyph that starts at (1, 1): 1 + 5 - 1 = 5 and 1 + 7 - 1 = 7.
    EXPECT_EQ(testui::pixel(5, 7), text);
    EXPECT_EQ(testui::pixel(0, 0), 0);
    // There is no fixture here, so the test does its own clean-up, again with the player cleared
    // before the ships go.
    shipSetPlayer(nullptr);
    shipFreeAll();
    shipReleaseFreed();
    testui::stop();
}

}  // namespace
