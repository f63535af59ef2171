// Built on its own, not batched with the other test files: its file-local names repeat theirs.
// The quick battle's and the mission builder's endings as a player meets them: the game run
// headless (undrawn) from the laid-out demo on the stepped clock, SIMULATOR, the battle's line,
// LOAD, its teams picked and PLAY clicked through the front end, and each battle ended the way a
// player ends one: every enemy destroyed or the player's own ship destroyed, met in the flown
// view, in the chase camera or with a station screen open (9, then the helm's number); or the
// player turns away from a slow enemy, flies off at full speed and, once it is beyond every
// weapon's reach, opens the helm and waits there for the battle to end undecided. Each ending's
// message must stand in the HUD's box over the view for its five seconds before the battle goes
// back to the title, and the undecided ending must come while a player still waits for it.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/object.h"
#include "game/ai/tasks/shiptests.h"
#include "game/base/driver.h"
#include "game/base/frame.h"
#include "game/shell/main.h"
#include "game/ship/ship.h"
#include "game/ship/team.h"
#include "game/station/hud.h"
#include "game/station/list.h"
#include "game/station/station.h"
#include "game/ui/builder.h"
#include "game/ui/mainmenu.h"
#include "game/ui/window.h"
#include "host/host_d3d.h"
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
constexpr int kPassLimit = 16000;
// A player flying away waits at most this long (150 s) for the undecided ending, from the turn
// away on: about a minute to fly beyond every weapon's reach, then the ending's wait at the helm,
// whose screen slows the game fivefold.
constexpr int kFleeWaitPasses = 3000;
// Beyond every weapon's reach: the player opens the helm there.
constexpr float kOutOfReach = 6000.0f;

enum class End { Victory, Defeat, OutOfReach };

// The lines of the ship list (the quick battle's and the builder's hold the same ships in the
// same order): the warship is slower than the raider and faster than the carrier.
constexpr int kWarship = 0;
constexpr int kCarrier = 3;
constexpr int kRaider = 4;

// A battle: how it ends, the message its ending puts in the box, the keys the player pressed
// before (0 none): C the chase camera, 9 and 2 the helm's station screen; and the ship list lines
// of the player's ship and the enemy's.
struct Case {
    End end;
    const char* title;
    uint8_t keys[2];
    int own;
    int enemy;
};
constexpr uint8_t kScan9 = 10;
constexpr uint8_t kScan2 = 3;
constexpr uint8_t kScanC = 46;
constexpr uint8_t kScanAccelerate = 13;
constexpr uint8_t kScanLeft = 203;
constexpr uint8_t kScanRight = 205;
constexpr Case kQuickCases[] = {
    {End::Victory, "Victory", {0, 0}, kWarship, kRaider},
    {End::Defeat, "Defeat", {kScanC, 0}, kWarship, kRaider},
    {End::Victory, "Victory", {kScan9, kScan2}, kWarship, kRaider},
    {End::Defeat, "Defeat", {kScan9, kScan2}, kWarship, kRaider},
    {End::OutOfReach, "Out of reach", {0, 0}, kWarship, kCarrier},
};
constexpr Case kBuilderCases[] = {
    {End::Victory, "Victory", {kScan9, kScan2}, kWarship, kRaider},
    {End::Defeat, "Defeat", {0, 0}, kWarship, kRaider},
    {End::OutOfReach, "Out of reach", {0, 0}, kWarship, kCarrier},
};
constexpr size_t kMaxBattles = 5;

enum class Front { QuickBattle, Builder };
enum class Step { Title, Simulator, Fighting, Fleeing, Ended, Done };

struct Battle {
    bool flown = false;
    int shown_passes = 0;  // passes in space with the ending's message in the HUD's box
    int ended_passes = 0;  // passes in space after the ending was caused
    int flee_passes = -1;  // passes from the turn away to the undecided ending
    bool at_helm = false;  // the helm's screen was open when the ending came
};

struct Session {
    Front front = Front::QuickBattle;
    const Case* cases = nullptr;
    size_t count = 0;
    Step step = Step::Title;
    int pass = 0;
    int step_pass = 0;
    size_t battle = 0;
    Battle battles[kMaxBattles];
    // The flight away: the turn key held (0 none), the throttle held, the turn done.
    uint8_t turn_key = 0;
    bool throttle = false;
    bool turned = false;
    int helm_pass = 0;
    bool helm_up = false;  // the station screen was up on the last pass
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
    const int slot = window != nullptr ? windowSelect(window) : previous;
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

// The nearest enemy and its distance.
Ship* nearest_enemy(float* distance)
{
    const Vec3& at = shipGetPlayer()->model->position;
    Ship* nearest = nullptr;
    *distance = 0.0f;
    for (Ship* ship = shipNext(nullptr); ship != nullptr; ship = shipNext(ship)) {
        if (is_enemy(ship)) {
            const Vec3& p = ship->model->position;
            const float d = std::sqrt((p.x - at.x) * (p.x - at.x) + (p.y - at.y) * (p.y - at.y) + (p.z - at.z) * (p.z - at.z));
            if (nearest == nullptr || d < *distance) {
                nearest = ship;
                *distance = d;
            }
        }
    }
    return nearest;
}

// The way a battle is ended for the player: its enemies destroyed or the player's ship destroyed.
void end_battle(End end)
{
    Ship* player = shipGetPlayer();
    if (end == End::Defeat) {
        shipDestroy(player);
        return;
    }
    for (Ship* ship = shipNext(nullptr); ship != nullptr; ship = shipNext(ship)) {
        if (is_enemy(ship)) {
            shipDestroy(ship);
        }
    }
}

// The newest message of the HUD is the ending's.
bool newest_message_is(const char* title)
{
    int count = 0;
    char** log = hudMessagesLog(&count);
    const std::string prefix = std::string(title) + ":";
    const bool newest = count > 0 && std::strncmp(log[count - 1], prefix.c_str(), prefix.size()) == 0;
    hudMessagesLogFree(log, count);
    return newest;
}

// The newest message of the HUD is the ending's and the box shows it over the flown view.
bool result_shown(const char* title)
{
    return stationScreenIsUp() == 0 && hudFullviewShown(shipGetPlayer()) != 0 && hudMessagesShowing() != 0 &&
           newest_message_is(title);
}

void press(uint8_t key)
{
    host_keyboard_push(key, 1);
    host_keyboard_push(key, 0);
}

// The flight away from a slower enemy, a pass of it: the ship turned (left or right, whichever
// is shorter, let go early enough not to swing past) until the enemy is astern, then the throttle
// held to full speed; beyond every weapon's reach the helm's screen opened.
void flee(const Ship* enemy, float distance)
{
    Ship* player = shipGetPlayer();
    const float at[3] = {enemy->model->position.x, enemy->model->position.y, enemy->model->position.z};
    float local[3] = {};
    ShipWorldToLocal(player, at, local);
    const float astern = std::atan2(local[0], -local[2]);  // 0 when the enemy is dead astern
    const float rate = std::fabs(player->currentAngularVelocity[1]);
    if (!g_run.turned) {
        const uint8_t key = std::fabs(astern) < 0.1f + 2.5f * rate ? 0 : astern > 0.0f ? kScanLeft : kScanRight;
        if (key != g_run.turn_key) {
            if (g_run.turn_key != 0) {
                host_keyboard_push(g_run.turn_key, 0);
            }
            if (key != 0) {
                host_keyboard_push(key, 1);
            }
            g_run.turn_key = key;
        }
        g_run.turned = std::fabs(astern) < 0.3f;
        if (g_run.turned && g_run.turn_key != 0) {
            host_keyboard_push(g_run.turn_key, 0);
            g_run.turn_key = 0;
        }
        return;
    }
    const bool full = player->speed >= 0.97f * static_cast<float>(shipGetSpeedCapacity(player));
    if (full == g_run.throttle) {
        host_keyboard_push(kScanAccelerate, full ? 0 : 1);
        g_run.throttle = !full;
    }
    if (g_run.helm_pass == 0 && full && distance > kOutOfReach) {
        g_run.helm_pass = g_run.pass;
        press(kScan9);
    } else if (g_run.helm_pass != 0 && g_run.pass == g_run.helm_pass + 10) {
        press(kScan2);
    }
}

// The front end's clicks that start the battle, one every 40 passes: the simulator's line of the
// quick battle or the builder and LOAD; then the player's ship and the enemy's added to their
// teams and PLAY (the builder's PLAY locks the teams, the second plays them). False when there is
// nothing to click: once done, and for the builder's ship lines, chosen in its list directly.
bool front_end_click(size_t click, const Case& c, int* x, int* y)
{
    if (g_run.front == Front::QuickBattle) {
        const int clicks[][2] = {{120, 128}, {197, 380}, {100, 161 + 16 * c.own}, {292, 190}, {100, 161 + 16 * c.enemy},
                                 {292, 336}, {277, 452}};
        if (click >= std::size(clicks)) {
            return false;
        }
        *x = clicks[click][0];
        *y = clicks[click][1];
        return true;
    }
    if (click < 2) {
        *x = click == 0 ? 120 : 197;
        *y = click == 0 ? 144 : 380;
        return true;
    }
    ListDevice* ships = builderList(2);
    if (ships == nullptr || click >= 8) {
        return false;
    }
    static constexpr const char* kButtons[] = {nullptr, "bldadd1", nullptr, "bldadd2", "bldplay", "bldplay"};
    const char* button = kButtons[click - 2];
    if (button == nullptr) {
        // The ship's line of the list is chosen as its click would choose it.
        listSelect(ships, click == 2 ? c.own : c.enemy);
        return false;
    }
    return button_centre(nullptr, button, x, y);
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
    const Case& c = g_run.cases[std::min(g_run.battle, g_run.count - 1)];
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
        const size_t click = static_cast<size_t>((since - 1) / 40);
        if (mainInSpace() != 0 && shipGetPlayer() != nullptr) {
            battle.flown = true;
            g_run.turn_key = 0;
            g_run.throttle = false;
            g_run.turned = false;
            g_run.helm_pass = 0;
            g_run.helm_up = false;
            go(Step::Fighting);
        } else {
            // The click's pointer position is taken when it starts and kept to its end.
            static bool clicking = false;
            static int cx = 0;
            static int cy = 0;
            if ((since - 1) % 40 == 0) {
                clicking = front_end_click(click, c, &cx, &cy);
            }
            if (clicking) {
                testinput::clickStep((since - 1) % 40, cx, cy);
            }
        }
        if (since > 1200) {
            go(Step::Done);  // no battle: the checks fail
        }
        break;
    }
    case Step::Fighting:
        if (since == 5 || since == 15) {
            const uint8_t key = c.keys[since == 5 ? 0 : 1];
            if (key != 0) {
                press(key);
            }
        }
        if (since == 40) {
            if (c.end == End::OutOfReach) {
                go(Step::Fleeing);
            } else {
                end_battle(c.end);
                go(Step::Ended);
            }
        }
        break;
    case Step::Fleeing: {
        if (mainInSpace() == 0 || shipGetPlayer() == nullptr || shipGetPlayer()->model == nullptr) {
            go(Step::Ended);
            break;
        }
        if (newest_message_is(c.title)) {
            battle.flee_passes = since;
            // The ending itself closes the screen: it was open on the pass before.
            battle.at_helm = g_run.helm_up;
            for (uint8_t key : {g_run.turn_key, kScanAccelerate}) {
                if (key != 0) {
                    host_keyboard_push(key, 0);
                }
            }
            go(Step::Ended);
            ++battle.ended_passes;
            battle.shown_passes += result_shown(c.title) ? 1 : 0;
            break;
        }
        g_run.helm_up = stationScreenIsUp() != 0;
        float distance = 0.0f;
        if (const Ship* enemy = nearest_enemy(&distance); enemy != nullptr) {
            flee(enemy, distance);
        }
        if (since > 3 * kFleeWaitPasses) {
            go(Step::Done);
        }
        break;
    }
    case Step::Ended:
        if (mainInSpace() != 0) {
            ++battle.ended_passes;
            battle.shown_passes += result_shown(c.title) ? 1 : 0;
        } else if (mainMenuIsActive() != 0) {
            ++g_run.battle;
            go(g_run.battle < g_run.count ? Step::Title : Step::Done);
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

// Plays the battles from the title, undrawn (no picture is looked at), in a child process: a
// game's start-up and shut-down leave state that a second game in the same process trips on.
// The session comes back through a pipe.
Session play_in_child(Front front, const Case* cases, size_t count, const std::filesystem::path& folder)
{
    int fds[2] = {-1, -1};
    Session run;
    if (pipe(fds) != 0) {
        return run;
    }
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        std::filesystem::current_path(folder);
        const std::string exe = (folder / "game" / "vornhall").string();
        std::vector<char*> args = {const_cast<char*>(exe.c_str()), nullptr};
        host_set_stepped_clock(true, 1000);
        host_d3d_set_drawing(false);
        mainResetFrameState();
        if (host_init() == 0) {
            host_set_window_proc(main_window_proc);
            app_state.active = 1;
            host_input_reset();
            if (mainStartUp(1, args.data()) == 0) {
                g_run = Session{};
                g_run.front = front;
                g_run.cases = cases;
                g_run.count = count;
                input_add_background_task(player);
                mainLoop();
                input_remove_background_task(player);
                mainShutDown();
            }
            host_shutdown();
        }
        const ssize_t written = write(fds[1], &g_run, sizeof g_run);
        _exit(written == static_cast<ssize_t>(sizeof g_run) ? 0 : 1);
    }
    close(fds[1]);
    if (child > 0) {
        const ssize_t got = read(fds[0], &run, sizeof run);
        int status = 0;
        waitpid(child, &status, 0);
        if (got != static_cast<ssize_t>(sizeof run)) {
            run = Session{};
        }
    }
    close(fds[0]);
    return run;
}

void play_battles(Front front, const Case* cases, size_t count, const char* group)
{
    const std::filesystem::path folder = testtmp::layOutDemo(group);
    ASSERT_FALSE(folder.empty());
    const Session run = play_in_child(front, cases, count, folder);

    for (size_t i = 0; i < count; ++i) {
        const Battle& b = run.battles[i];
        const Case& c = cases[i];
        SCOPED_TRACE(std::string(c.title) + (c.keys[0] == kScan9 ? " at the helm" : ""));
        EXPECT_TRUE(b.flown) << "the battle never started";
        // Five seconds are 100 passes; the box may come a frame or two after the ending.
        EXPECT_GE(b.shown_passes, 95) << "of " << b.ended_passes << " passes in space after the ending";
        if (c.end == End::OutOfReach) {
            EXPECT_GE(b.flee_passes, 0) << "the battle never ended while the player flew away";
            EXPECT_LE(b.flee_passes, kFleeWaitPasses) << "passes of the flight away before the ending";
            EXPECT_TRUE(b.at_helm) << "the ending came before the player reached the helm";
        }
    }
    EXPECT_EQ(run.step, Step::Done) << "ended at pass " << run.pass;
    EXPECT_EQ(run.battle, count);
}

TEST(QuickBattle, EveryEndingShowsItsResultForFiveSecondsBeforeTheTitle)
{
    play_battles(Front::QuickBattle, kQuickCases, std::size(kQuickCases), "quick_battle");
}

TEST(MissionBuilder, EveryEndingShowsItsResultForFiveSecondsBeforeTheTitle)
{
    play_battles(Front::Builder, kBuilderCases, std::size(kBuilderCases), "mission_builder");
}

}  // namespace quickbattle
