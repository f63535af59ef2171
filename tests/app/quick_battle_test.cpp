// Built on its own, not batched with the other test files: its file-local names repeat theirs.
// The quick battle's endings as a player meets them: the game run headless from the laid-out demo
// on the stepped clock, SIMULATOR, its quick battle and PLAY clicked through the front end, and
// each battle ended the way a player ends one: every enemy destroyed, the player's own ship
// destroyed, or every enemy flown out of reach, met in the flown view, in the chase camera or with
// a station screen open (9, then the helm's number). Each ending's message must stand in the HUD's
// box over the view for its five seconds before the battle goes back to the title.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/object.h"
#include "game/base/driver.h"
#include "game/base/frame.h"
#include "game/shell/main.h"
#include "game/ship/ship.h"
#include "game/ship/team.h"
#include "game/station/hud.h"
#include "game/station/station.h"
#include "game/ui/mainmenu.h"
#include "game/ui/window.h"
#include "host/host_input.h"
#include "host/host_time.h"
#include "host/host_window.h"
#include "tests/support/hand_input.h"
#include "tests/support/scratch.h"
#include "zwk/input.h"
#include "zwk/winmain.h"

namespace quickbattle {

// Game time a pass steps: the five seconds of a result are 100 passes.
constexpr uint32_t kStepMs = 50;
constexpr int kPassLimit = 9000;

enum class End { Victory, Defeat, OutOfReach };

// A battle: how it ends, the message its ending puts in the box, and the keys the player pressed
// before (0 none): C the chase camera, 9 and 2 the helm's station screen.
struct Case {
    End end;
    const char* title;
    uint8_t keys[2];
};
constexpr uint8_t kScan9 = 10;
constexpr uint8_t kScan2 = 3;
constexpr uint8_t kScanC = 46;
constexpr Case kCases[] = {
    {End::Victory, "Victory", {0, 0}},
    {End::Defeat, "Defeat", {kScanC, 0}},
    {End::Victory, "Victory", {kScan9, kScan2}},
    {End::Defeat, "Defeat", {kScan9, kScan2}},
    {End::OutOfReach, "Out of reach", {0, 0}},
};
constexpr size_t kBattles = std::size(kCases);

enum class Step { Title, Simulator, Fighting, Ended, Done };

struct Battle {
    bool flown = false;
    int shown_passes = 0;  // passes in space with the ending's message in the HUD's box
    int ended_passes = 0;  // passes in space after the ending was caused
};

struct Session {
    Step step = Step::Title;
    int pass = 0;
    int step_pass = 0;
    size_t battle = 0;
    Battle battles[kBattles];
};

Session g_run;

void go(Step next)
{
    g_run.step = next;
    g_run.step_pass = g_run.pass;
}

bool button_centre(const char* window, const char* name, int* x, int* y)
{
    const int previous = windowGetCurrent();
    const int slot = windowSelect(window);
    const WindowButton* b = slot >= 0 ? windowButtonFind(name) : nullptr;
    if (b != nullptr) {
        *x = windowGetX() + b->x + b->width / 2;
        *y = windowGetY() + b->y + b->height / 2;
    }
    windowSelectIndex(previous);
    return b != nullptr;
}

bool is_enemy(const Ship* ship)
{
    const Ship* player = shipGetPlayer();
    return ship != nullptr && player != nullptr && ship != player && ship->model != nullptr &&
           shipGetTeam(ship) != shipGetTeam(player) && shipGetTeam(ship) != 16 && std::strcmp(ship->name, "") != 0 &&
           (ship->flags & kShipDying) == 0;
}

// The way the battle is ended: its enemies destroyed, the player's ship destroyed, or the enemies
// put far beyond every weapon's reach.
void end_battle(End end)
{
    Ship* player = shipGetPlayer();
    if (end == End::Defeat) {
        shipDestroy(player);
        return;
    }
    for (Ship* ship = shipNext(nullptr); ship != nullptr; ship = shipNext(ship)) {
        if (!is_enemy(ship)) {
            continue;
        }
        if (end == End::Victory) {
            shipDestroy(ship);
        } else {
            const Vec3& at = player->model->position;
            objSetPosition(ship->model, at.x + 60000.0f, at.y, at.z);
        }
    }
}

// The newest message of the HUD is the ending's and the box shows it over the flown view.
bool result_shown(const char* title)
{
    if (stationScreenIsUp() != 0 || hudFullviewShown(shipGetPlayer()) == 0 || hudMessagesShowing() == 0) {
        return false;
    }
    int count = 0;
    char** log = hudMessagesLog(&count);
    const std::string prefix = std::string(title) + ":";
    const bool shown = count > 0 && std::strncmp(log[count - 1], prefix.c_str(), prefix.size()) == 0;
    hudMessagesLogFree(log, count);
    return shown;
}

void player()
{
    host_clock_step(kStepMs);
    ++g_run.pass;
    if (g_run.pass > kPassLimit) {
        mainQuit();
        if (mainMenuIsActive() != 0) {
            mainMenuSetExitState(4);
        }
        return;
    }
    const int since = g_run.pass - g_run.step_pass;
    int x = 0;
    int y = 0;
    Battle& battle = g_run.battles[g_run.battle];
    switch (g_run.step) {
    case Step::Title:
        // SIMULATOR, once the title's buttons are up.
        if (mainMenuIsActive() != 0 && button_centre("fullscreen", "SIMULATOR", &x, &y)) {
            testinput::clickStep((since - 1) % 40, x, y);
            if ((since - 1) % 40 == 6) {
                go(Step::Simulator);
            }
        }
        break;
    case Step::Simulator: {
        // The simulator's second line (the quick battle) and LOAD; on the quick battle's page the
        // Warship Vanguard (the first line) for the player's side, a Vask Raider for the enemy's,
        // and PLAY. A click every 40 passes.
        static constexpr int kClicks[][2] = {{120, 128}, {197, 380}, {292, 190}, {100, 225}, {292, 336}, {277, 452}};
        const size_t click = static_cast<size_t>((since - 1) / 40);
        if (click < std::size(kClicks)) {
            testinput::clickStep((since - 1) % 40, kClicks[click][0], kClicks[click][1]);
        } else if (mainInSpace() != 0 && shipGetPlayer() != nullptr) {
            battle.flown = true;
            go(Step::Fighting);
        } else if (since > 600) {
            go(Step::Done);  // no battle: the checks fail
        }
        break;
    }
    case Step::Fighting:
        if (since == 5 || since == 15) {
            const uint8_t key = kCases[g_run.battle].keys[since == 5 ? 0 : 1];
            if (key != 0) {
                host_keyboard_push(key, 1);
                host_keyboard_push(key, 0);
            }
        }
        if (since == 40) {
            end_battle(kCases[g_run.battle].end);
            go(Step::Ended);
        }
        break;
    case Step::Ended:
        if (mainInSpace() != 0) {
            ++battle.ended_passes;
            battle.shown_passes += result_shown(kCases[g_run.battle].title) ? 1 : 0;
        } else if (mainMenuIsActive() != 0) {
            ++g_run.battle;
            go(g_run.battle < kBattles ? Step::Title : Step::Done);
        }
        if (since > 2000) {
            go(Step::Done);
        }
        break;
    case Step::Done:
        mainQuit();
        if (mainMenuIsActive() != 0) {
            mainMenuSetExitState(4);
        }
        break;
    }
}

TEST(QuickBattle, EveryEndingShowsItsResultForFiveSecondsBeforeTheTitle)
{
    const std::filesystem::path folder = testtmp::layOutDemo("quick_battle");
    ASSERT_FALSE(folder.empty());
    const std::filesystem::path previous = std::filesystem::current_path();
    const std::string exe = (folder / "game" / "vornhall").string();
    std::vector<char*> args = {const_cast<char*>(exe.c_str()), nullptr};
    host_set_stepped_clock(true, 1000);
    mainResetFrameState();
    ASSERT_EQ(host_init(), 0);
    host_set_window_proc(main_window_proc);
    app_state.active = 1;
    host_input_reset();
    ASSERT_EQ(mainStartUp(1, args.data()), 0);
    g_run = Session{};
    input_add_background_task(player);
    mainLoop();
    input_remove_background_task(player);
    const Session run = g_run;
    mainShutDown();
    host_shutdown();
    host_set_stepped_clock(false, 0);
    std::filesystem::current_path(previous);

    for (size_t i = 0; i < kBattles; ++i) {
        const Battle& b = run.battles[i];
        SCOPED_TRACE(std::string(kCases[i].title) + (kCases[i].keys[0] == kScan9 ? " at the helm" : ""));
        EXPECT_TRUE(b.flown) << "the battle never started";
        // Five seconds are 100 passes; the box may come a frame or two after the ending.
        EXPECT_GE(b.shown_passes, 95) << "of " << b.ended_passes << " passes in space after the ending";
    }
    EXPECT_EQ(run.step, Step::Done) << "ended at pass " << run.pass;
    EXPECT_EQ(run.battle, kBattles);
}

}  // namespace quickbattle
