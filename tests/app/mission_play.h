// The harness that plays the demo game headless from input recordings made with the game's own
// recorder, on the stepped clock (every input request steps the game 25 ms), and the hand-written
// player that makes those recordings. Shared by the mission tests of tests/app.
#pragma once
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/object.h"
#include "engine/poly.h"
#include "game/ai/core/rcommands.h"
#include "game/base/datafile.h"
#include "game/base/debrief.h"
#include "game/base/driver.h"
#include "game/script/dialog.h"
#include "game/script/interpret.h"
#include "game/script/shipops.h"
#include "game/shell/main.h"
#include "game/shell/view.h"
#include "game/ai/plans/perception.h"
#include "game/ship/damage.h"
#include "game/ship/phaser.h"
#include "game/ship/resource.h"
#include "game/ship/ship.h"
#include "game/ship/team.h"
#include "game/space/galaxy.h"
#include "game/station/hud_readings.h"
#include "game/station/objectives.h"
#include "game/station/station.h"
#include "game/station/verbal.h"
#include "game/station/verbal_menu.h"
#include "game/station/verbal_orders.h"
#include "game/sound/music.h"
#include "game/sound/sound.h"
#include "game/ui/mainmenu.h"
#include "game/ui/window.h"
#include "game/ui/winmgr.h"
#include "host/host_audio.h"
#include "host/host_d3d.h"
#include "host/host_input.h"
#include "tests/support/hand_input.h"
#include "tools/display_shot.h"
#include "host/host_time.h"
#include "host/host_window.h"
#include "tests/support/scratch.h"
#include "zwk/debug.h"
#include "zwk/input.h"
#include "zwk/mouse.h"
#include "zwk/record.h"
#include "zwk/screen.h"
#include "zwk/win.h"
#include "zwk/winmain.h"

#if defined(__SANITIZE_ADDRESS__)
#define VH_LEAK_CHECKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VH_LEAK_CHECKS 1
#endif
#endif
#ifndef VH_LEAK_CHECKS
#define VH_LEAK_CHECKS 0
#endif
#if VH_LEAK_CHECKS
#include <sanitizer/lsan_interface.h>
#endif


namespace missionplay {


constexpr uint32_t kStepMs = 25;
// Frames are compared every this many requests.
constexpr int kHashEvery = 50;
// A run that has not ended by then is stuck (12.5 minutes of game time).
constexpr int kRequestLimit = 30000;
// Requests after the playback ran out before the harness quits the game itself.
constexpr int kGraceRequests = 400;

constexpr uint8_t kScanEscape = 1;
constexpr uint8_t kScanC = 46;
// The key left of 1: the mission's in-game menu.
constexpr uint8_t kScanGrave = 41;
constexpr uint8_t kScanSpace = 57;
constexpr uint8_t kScanEnter = 28;
// The flight keys of the default key map: the helm's arrows, throttle on '=' and '-', keypad '*'
// for the nearest enemy.
constexpr uint8_t kScanKeypadStar = 55;
constexpr uint8_t kScanAccelerate = 13;
constexpr uint8_t kScanDecelerate = 12;
constexpr uint8_t kScanUp = 200;
constexpr uint8_t kScanDown = 208;
constexpr uint8_t kScanLeft = 203;
constexpr uint8_t kScanRight = 205;

enum class Ending { None, Victory, Defeat };
constexpr const char* kFlagship = "TVS Vanguard";
// The escort ordered to follow the flagship, and the requests in space it has to take station.
constexpr const char* kEscort = "TVS Kite";
constexpr int kEscortSettles = 400;
// What the recording player does in space: leave through the menu after a while, win, or lose.
// Win plays the whole mission: the first fight, the warp to Vesk Reach and the unknown ship met
// from the stations. Save plays it as Win until the flagship is in Vesk Reach, saves the game in
// the first slot from the in-game menu and quits; Load loads that slot from the title, resumes
// it and plays on to the victory. NewPlayer is a newcomer's first flight: the briefing's orders
// asked for and read over, LAUNCH, a crew-order menu closed with Escape, MENU in the view, SAVE
// GAME and RESUME, Escape answered "no", then the mission left with the in-game menu's BACK (its
// question answered "yes") and the after-mission pages read (DEBRIEF, STATS, OBJECTIVES) before
// the quit. Untouched loads the saved game in the second slot as Load does, resumes it and then
// leaves every key and the mouse alone. SaveAct loads that slot as Untouched does, hails the
// unknown ship, answers it (the first answer: it yields), has a raider's hits knock out the
// flagship's impulse engines, sensors and sick bay and kill and wound crew, lowers the
// flagship's shields, then saves in the first slot and quits.
enum class Goal { Leave, Win, Lose, Save, Load, NewPlayer, Untouched, SaveAct };
// Requests in Vesk Reach before the saving player opens the in-game menu.
constexpr int kSaveAfter = 200;
// The unknown ship of the second act.
constexpr const char* kUnknown = "Unknown Vessel";
// The second wave's squadron: its leader and its wingman.
constexpr const char* kSquadronLeader = "Vask Marauder Hrel";
constexpr const char* kSquadronWing = "Vask Raider Ulm";
// Requests the player flies before leaving.
constexpr int kLeaveAfter = 600;
// From one option of a conversation's option window to the next, in pixels.
constexpr int kOptionPitch = 21;

// A newcomer flies the mission as a player who knows only the README's controls and what the
// objectives, the crew and the HUD's target say: keypad * and Space, the helm's Pursue Target and
// impulse orders, the warp menu, the neutral list, the hail and its answer, all through the verbal
// orders' digit keys (no arrow key, no aim). Its way picks the variation (None: not a newcomer):
// the first wave fought from the flagship's place beside the escort (the nearest enemy targeted
// again and again, no helm order); every enemy chased with Pursue Target at full impulse; the warp
// to Vesk Reach taken as soon as the out-system list offers it, then on as Chase; the second act
// of a loaded game (the session's goal Load) flown as Chase.
enum class Way { None, Escorts, Chase, WarpAtOnce, ActTwo };
// How far a newcomer got: in space, the first wave met, the second wave met, the warp to Vesk
// Reach given as the objective, in Vesk Reach, the unknown ship's hail answered, the unknown
// ship taken.
enum NewcomerStage { kNewSpace, kNewWaveOne, kNewWaveTwo, kNewWarpGiven, kNewVesk, kNewAnswered, kNewTaken };
// What a newcomer's game showed of its way: the furthest stage (-1 never in space), the stage it
// gave up in (-1 none), the raiders the first act's objective last counted (-1 never), the
// request it reached Vesk Reach at with the first act's objective still open (-1 never), the
// targeting keys (keypad *, Target - Next) that left nothing targeted, and the closest the
// flagship came to the unknown ship once it had yielded (-1 never).
struct NewcomerReport {
    int32_t stage = -1;
    int32_t stalled = -1;
    int32_t raiders = -1;
    int32_t vesk_early = -1;
    int32_t blind = 0;
    int32_t closest = -1;
};

struct Outcome {
    std::vector<uint64_t> hashes;
    int requests = 0;
    bool saw_space = false;
    bool saw_debriefing = false;
    bool positions_finite = true;
    // In the last request in space: whether the player's ship flew, and how many hostiles did.
    bool player_alive = false;
    int hostiles = 0;
    // Times the hostiles went from none to some: the waves that arrived.
    int waves = 0;
    bool playback_ended = false;
    bool quit_by_input = false;  // the game was quit through its menu, not by the harness
    Ending ending = Ending::None;
    // With the mix listened to: the requests after a beam of the player's left its mount and how
    // many of them were heard; the requests in the title's menu before the first flight and how
    // many of them were heard.
    int shots = 0;
    int shots_heard = 0;
    int menu = 0;
    int menu_heard = 0;
    // Requests at which the main menu first showed and the debriefing's window went.
    int menu_at = -1;
    int back_at = -1;
    // The first request after the main menu first showed without it: the title left for the game.
    int title_left_at = -1;
    // The escort's distance from the flagship once it has had time to take station: the requests
    // measured and the largest and smallest distances.
    int escort_samples = 0;
    int escort_gap_max = 0;
    int escort_gap_min = 0;
    int space_requests = 0;
    // The station screens up at the requests whose frames were hashed: bit N for station N.
    int stations_hashed = 0;
    // The second act: the unknown ship seen, and taken by a boarding party.
    bool saw_unknown = false;
    bool unknown_taken = false;
    // Requests in space with the unknown ship present, and whether it was seen on a team other
    // than the flagship's (in this process; not handed back).
    int unknown_requests = 0;
    bool unknown_was_foreign = false;
    // The request at which the saving player's save was made (-1 none).
    int saved_at = -1;
    // Requests in which the second wave's two ships flew within 600 of each other.
    int squadron_together = 0;
    // With the mix listened to, from the launch to the ending: the longest run of requests whose
    // mix was digital silence, and the longest section of the fight song that played whole (in
    // requests, from its file's opening to the next music file's).
    int longest_silence = 0;
    int longest_fight_section = 0;
    // The song the music plays once the title shows again after the debriefing (-1 none, -2 the
    // title did not show again).
    int title_song = -2;
    // The song playing when the first wave came into sight, and when the debriefing window first
    // showed (-2: that moment never came).
    int first_wave_song = -2;
    int debrief_song = -2;
    // A conversation's option window in space, in the first request it is up: the share (per
    // mille) of its pixels on the page on show that differ from the page shown before the
    // conversation began (-1 when none came).
    int conversation_shown = -1;
    // Times a conversation's option window came up in space, and the after-mission pages shown
    // (bit 0 DEBRIEF, 1 STATS, 2 OBJECTIVES).
    int space_choices = 0;
    int pages_shown = 0;
    // The debriefing's first line, as the mission's script left it: "Mission complete" for a win.
    bool debriefed_won = false;
    // The second act as a save keeps it, seen once (act_seen): when the saving player saved, or a
    // second after the unknown ship came in a loaded game left alone. The player's objectives (a hash
    // of their names, texts and states, and the states of "unknown" and "board", -1 when absent),
    // the flagship's impulse engines and sensors (percent), its crew (healthy, wounded, critical,
    // dead), its shield facings that are off (bit i for facing i of fore, aft, starboard, port,
    // top, bottom), and whether the unknown ship's shields work.
    bool act_seen = false;
    int act_objectives = 0;
    int act_unknown = -1;
    int act_board = -1;
    int act_impulse = -1;
    int act_sensors = -1;
    int act_crew = -1;
    int act_wounded = -1;
    int act_critical = -1;
    int act_dead = -1;
    int act_shields_off = -1;
    int act_unknown_shields = -1;
    // A game whose flagship's sensors were shot away (Session::blind): the request they were
    // (-1 never), whether the Sensors were destroyed by it, the Scanners' condition after it
    // (percent), the requests since then with the unknown ship targeted, and with the HUD's
    // target panel naming it by its class.
    int blinded_at = -1;
    bool blind_sensors_destroyed = false;
    int blind_scanners = -1;
    int blind_targeted = 0;
    int blind_by_class = 0;
};

struct Session {
    std::string play_from;
    std::string record_to;
    Goal goal = Goal::Leave;
    bool bot = false;
    // Hears what the stepped clock mixed for the device in each request (the device stays silent).
    bool listen = false;
    PhaserBeam* last_beam = nullptr;
    int limit = kRequestLimit;
    // The game time each request steps. A game played by hand-written rules may take longer
    // steps (fewer frames for the same minutes); the recordings are played on kStepMs.
    uint32_t step_ms = kStepMs;
    // Whether the 3D device draws the frames' pixels. A session that looks at no picture (no
    // frame hashes compared, no page measured) plays the same game faster without.
    bool draw = true;
    int ended_at = -1;
    int quit_at = -1;
    // The bot's state, and the keys it holds down.
    int step = 0;
    int step_at = 0;
    int targeted_at = -1000;
    // The verbal orders the losing player gives when the first wave comes, one digit at a time.
    int orders_at = -1;
    // The second act's keys: the next one to press and the request it is due at.
    size_t act_key = 0;
    int act_due = 0;
    int warp_at = -1000;
    bool held[256] = {};
    // A second game in the same process: once the first game's debriefing window has gone and
    // its mission program has ended (only the front end's script left, as at start-up), BACK on
    // the title's after-mission buttons (back_pressed_at: the request its click began) leads to
    // the main menu, its playback ends and this recording plays from its start (after alone_at).
    // The first game's outcome then moves to first, and out counts the second game's requests
    // from 1.
    std::string play_again;
    int alone_at = -1;
    int back_pressed_at = -1;
    // The page on show in the last request in space before a conversation, and for how many
    // requests an option window has been up.
    std::vector<uint16_t> page_before_talk;
    int option_requests = 0;
    // Where the pointer stood in the process's first request.
    int pointer_x = 0;
    int pointer_y = 0;
    // The stepped clock's tick count when the game starts; the second game of two puts it at
    // second_game_ticks plus its requests' steps once its menu has paused it, so that what runs
    // on the tick count (HUD animations, the sun's flare, the HUD's noise) matches a fresh process
    // started at second_game_ticks.
    uint32_t start_ticks = 1000;
    uint32_t second_game_ticks = 0;
    bool second_game_ticks_set = false;
    // Keeps the saved games an earlier game left in the folder (the loading player's).
    bool keep_saves = false;
    // The save screen's slot the saving players save in (Down presses from the top) and the load
    // list's line the loading players load (0 the autosave's).
    int save_slot = 1;
    int load_line = 1;
    // The saving and loading players' menu steps: the request the current one began at.
    int menu_step_at = 0;
    // The newcomer's steps in flight, and whether an option window was up in the last request.
    int newcomer = 0;
    bool choice_up = false;
    // The leave questions the newcomer answered "no".
    int newcomer_answers = 0;
    // The newcomer's way, the game time (ms) one stage may last before it gives up (the harness
    // then quits), whether a raider's beams shoot the flagship's sensors away once the unknown
    // ship is met, and what it showed.
    Way way = Way::None;
    uint32_t stall_ms = 6 * 60 * 1000;
    bool sensors_out = false;
    // Whether the second raider of the first wave keeps away from the flagship at its top speed,
    // as one did in a player's game (a retreat its captain had learned in earlier games; the
    // harness's games start without learned memories, so it is ordered to flee the flagship a
    // few seconds after it came).
    bool raider_flees = false;
    NewcomerReport report;
    // The newcomer's state: the order keys waiting (act_due paces them), the ship the helm was
    // last ordered to pursue, the request the stage last advanced at and those the warp, a
    // targeting key and the hail were last tried at.
    std::string new_keys;
    std::string pursued;
    int new_stage_at = 0;
    int new_warp_at = -100000;
    int new_target_at = -100000;
    int new_hail_at = -100000;
    bool new_sensors_hit = false;
    int new_raider_seen = -1;
    // The process's own lock folder and loopback address, when it runs beside another game.
    std::string runtime_dir;
    std::string net_address;
    bool leaks_between = false;
    // A test's own player in flight, in place of the goal's: the title, the briefing or the load
    // and the debriefing stay the goal's.
    void (*flier)(Session&) = nullptr;
    // The loading player's flagship has its sensors shot away once the unknown ship is in sight.
    bool blind = false;
    Outcome first;
    Outcome out;
};

inline Session* g_run = nullptr;

inline uint64_t fnv(uint64_t h, const void* data, size_t size)
{
    const auto* bytes = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < size; ++i) {
        h = (h ^ bytes[i]) * 1099511628211ull;
    }
    return h;
}

// The shown page and every ship's name and position.
inline uint64_t frame_hash()
{
    uint64_t h = 1469598103934665603ull;
    const size_t pixels = static_cast<size_t>(screen_get_width()) * static_cast<size_t>(screen_get_height());
    if (const uint16_t* page16 = screen_get_front16()) {
        h = fnv(h, page16, pixels * sizeof(uint16_t));
    } else if (const uint8_t* page8 = screen_get_surface8()) {
        h = fnv(h, page8, pixels);
    }
    for (Ship* ship = shipNext(nullptr); ship != nullptr; ship = shipNext(ship)) {
        h = fnv(h, ship->name, sizeof ship->name);
        if (ship->model != nullptr) {
            h = fnv(h, &ship->model->position, sizeof ship->model->position);
        }
    }
    return h;
}

inline bool window_exists(const char* name)
{
    const int previous = windowGetCurrent();
    const bool found = windowSelect(name) >= 0;
    windowSelectIndex(previous);
    return found;
}

inline bool button_centre(const char* window, const char* name, int* x, int* y)
{
    const int previous = windowGetCurrent();
    const WindowButton* b = windowSelect(window) >= 0 ? windowButtonFind(name) : nullptr;
    if (b != nullptr) {
        *x = windowGetX() + b->x + b->width / 2;
        *y = windowGetY() + b->y + b->height / 2;
    }
    windowSelectIndex(previous);
    return b != nullptr;
}

// What the run sees of the game in this request: ships, the space view, the debriefing.
inline void observe(Outcome& out)
{
    if (mainInSpace() != 0) {
        out.saw_space = true;
        // The flagship by its name: once it is lost the game may hand the player another ship.
        const Ship* player = nullptr;
        const Ship* escort = nullptr;
        for (Ship* ship = shipNext(nullptr); ship != nullptr; ship = shipNext(ship)) {
            if (std::strcmp(ship->name, kFlagship) == 0) {
                player = ship;
            } else if (std::strcmp(ship->name, kEscort) == 0) {
                escort = ship;
            }
        }
        ++out.space_requests;
        if (player != nullptr && escort != nullptr && shipIsAlive(escort) != 0 &&
            out.space_requests > kEscortSettles && player->model != nullptr && escort->model != nullptr) {
            const Vec3& a = player->model->position;
            const Vec3& b = escort->model->position;
            const int gap = static_cast<int>(std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) +
                                                       (a.z - b.z) * (a.z - b.z)));
            out.escort_gap_max = out.escort_samples == 0 ? gap : std::max(out.escort_gap_max, gap);
            out.escort_gap_min = out.escort_samples == 0 ? gap : std::min(out.escort_gap_min, gap);
            ++out.escort_samples;
        }
        int hostiles = 0;
        const Ship* leader = nullptr;
        const Ship* wing = nullptr;
        for (Ship* ship = shipNext(nullptr); ship != nullptr; ship = shipNext(ship)) {
            if (shipIsAlive(ship) != 0 && ship->model != nullptr) {
                leader = std::strcmp(ship->name, kSquadronLeader) == 0 ? ship : leader;
                wing = std::strcmp(ship->name, kSquadronWing) == 0 ? ship : wing;
            }
            if (std::strcmp(ship->name, kUnknown) == 0 && shipIsAlive(ship) != 0) {
                out.saw_unknown = true;
                ++out.unknown_requests;
                // Taken: on the flagship's team after it was seen on another.
                const bool ours = player != nullptr && ship->team == player->team;
                out.unknown_taken = out.unknown_taken || (ours && out.unknown_was_foreign);
                out.unknown_was_foreign = out.unknown_was_foreign || !ours;
            }
            if (ship->model != nullptr) {
                const Vec3& p = ship->model->position;
                out.positions_finite = out.positions_finite && std::isfinite(p.x) && std::isfinite(p.y) &&
                                       std::isfinite(p.z);
            }
            if (player != nullptr && ship != player && shipIsAlive(ship) != 0 &&
                teamGetRelationship(player->team, ship->team) == kTeamHostile) {
                ++hostiles;
            }
        }
        if (out.hostiles == 0 && hostiles > 0) {
            ++out.waves;
            if (out.waves == 1 && out.first_wave_song == -2) {
                out.first_wave_song = musicGetSongIndex();
            }
        }
        if (leader != nullptr && wing != nullptr) {
            const Vec3& a = leader->model->position;
            const Vec3& b = wing->model->position;
            const float dx = a.x - b.x;
            const float dy = a.y - b.y;
            const float dz = a.z - b.z;
            out.squadron_together += dx * dx + dy * dy + dz * dz < 600.0f * 600.0f ? 1 : 0;
        }
        out.hostiles = hostiles;
        out.player_alive = player != nullptr && shipIsAlive(player) != 0;
    }
    const bool menu = mainMenuIsActive() != 0;
    if (out.menu_at < 0 && menu) {
        out.menu_at = out.requests;
    }
    if (out.menu_at >= 0 && out.title_left_at < 0 && !menu) {
        out.title_left_at = out.requests;
    }
    if (menu) {
        const int screen = mainMenuCurrentScreen();
        out.pages_shown |= screen == kMenuDebrief ? 1 : screen == kMenuStats ? 2 : screen == kMenuObjectives ? 4 : 0;
    }
    if (out.saw_debriefing && out.back_at < 0 && !window_exists("debrief")) {
        out.back_at = out.requests;
    }
    if (out.back_at >= 0 && out.title_song == -2 && menu) {
        out.title_song = musicGetSongIndex();
    }
    if (!out.saw_debriefing && out.saw_space && mainInSpace() == 0 && window_exists("debrief")) {
        out.saw_debriefing = true;
        out.debrief_song = musicGetSongIndex();
        const DebriefBlock* result = mainGetDebriefBlocks();
        out.debriefed_won = result != nullptr && result->text != nullptr &&
                            std::strcmp(result->text, "Mission complete") == 0;
        const bool failed = result != nullptr && result->text != nullptr &&
                            std::strcmp(result->text, "Mission failed") == 0;
        // The mission's last state in space decides which ending the debriefing closes. A game
        // loaded in the second act met no wave since. The unknown ship lost fails the mission
        // with the flagship alive and no hostile left.
        if (out.player_alive && out.hostiles == 0 && (out.waves >= 2 || out.saw_unknown) && !failed) {
            out.ending = Ending::Victory;
        } else if (!out.player_alive || failed) {
            out.ending = Ending::Defeat;
        }
    }
}

inline void tap(uint8_t scan)
{
    host_keyboard_push(scan, 1);
    host_keyboard_push(scan, 0);
}

// The player of the recordings: NEW GAME, the briefing's options, the fight as the goal wants
// it, the debriefing's answer, then quit from the main menu.
enum BotStep { kTitle, kBriefing, kFlying, kDebriefing, kMenu, kDone, kSaving, kLoading, kPages };

// Presses or releases a key the player holds, as the hand changes.
inline void hold(Session& run, uint8_t scan, bool down)
{
    if (run.held[scan] != down) {
        run.held[scan] = down;
        host_keyboard_push(scan, down ? 1 : 0);
    }
}

inline void release_all(Session& run)
{
    for (int scan = 0; scan < 256; ++scan) {
        hold(run, static_cast<uint8_t>(scan), false);
    }
}

// One axis of the helm: holds the key that brings the turn rate toward one from which the ship
// can still stop turning on the target (braking at its angular acceleration), so the nose settles
// on the bearing (radians) without swinging past it.
inline void steer(Session& run, float error, float rate, float acceleration, uint8_t increase, uint8_t decrease)
{
    const float reach = std::min(0.8f, 0.8f * std::sqrt(2.0f * acceleration * std::fabs(error)));
    const float wanted = std::copysign(reach, error);
    // Within one frame's change of rate of the wanted rate, the hand lets the key be.
    const float slack = 0.6f * acceleration * static_cast<float>(kStepMs) / 1000.0f;
    hold(run, increase, rate < wanted - slack);
    hold(run, decrease, rate > wanted + slack);
}

// The fight as a player flies it: the nearest enemy targeted (again each time one dies), the
// nose brought onto it with the helm, the range closed, the phasers held while it is in the arc.
// A player out to lose flies the same way without firing.
inline void fight(Session& run, bool fire)
{
    Ship* player = shipGetPlayer();
    if (player == nullptr || shipIsAlive(player) == 0 || player->model == nullptr) {
        release_all(run);
        return;
    }
    Ship* target = player->targetShip;
    const bool live_target = target != nullptr && shipIsAlive(target) != 0 && target->model != nullptr;
    if (!live_target) {
        release_all(run);
        if (run.out.requests - run.targeted_at >= 20) {
            run.targeted_at = run.out.requests;
            tap(kScanKeypadStar);
        }
        return;
    }
    Vec3 local{};
    objPointToLocal(local, player->model, target->model->position);
    const float distance = std::sqrt(local.x * local.x + local.y * local.y + local.z * local.z);
    const float yaw = std::atan2(local.x, local.z);
    const float pitch = std::atan2(local.y, std::sqrt(local.x * local.x + local.z * local.z));
    steer(run, yaw, player->angularVelocity[1], player->maxAngularAcceleration[1], kScanRight, kScanLeft);
    // A positive pitch rate (the up arrow, "Pitch down") lowers the nose away from +y.
    steer(run, -pitch, player->angularVelocity[0], player->maxAngularAcceleration[0], kScanUp, kScanDown);
    const bool ahead = std::fabs(yaw) < 0.5f && std::fabs(pitch) < 0.5f;
    // Full ahead at a target in front and far; slow to turn inside a target off the nose or close.
    hold(run, kScanAccelerate, ahead && distance > 900.0f);
    hold(run, kScanDecelerate, (!ahead || distance < 500.0f) && player->velocity[2] > 30.0f);
    // Fire once the target's middle lies on the nose: within 3 degrees of the line ahead, and in
    // the phasers' reach.
    const float off_line = std::sqrt(local.x * local.x + local.y * local.y);
    hold(run, kScanSpace, fire && local.z > 0.0f && off_line < 0.05f * distance + 10.0f &&
                              distance < 4500.0f);
}

// The losing player's orders through the verbal-order menu's digit keys: Weapons - Lower
// Shields, Target - Standing Orders - Cease Fire. (With the escort ordered to cease fire too, the
// raiders stood off and never finished the flagship.)
inline void surrender(Session& run)
{
    static constexpr char kOrders[] = "71 853";
    constexpr int kKeyGap = 8;
    if (run.orders_at < 0) {
        run.orders_at = run.out.requests;
    }
    const int since = run.out.requests - run.orders_at;
    const int index = since / kKeyGap;
    if (since % kKeyGap != 0 || index >= static_cast<int>(sizeof kOrders) - 1 || kOrders[index] == ' ') {
        return;
    }
    // The digit keys '1'..'9' are scan codes 2..10.
    tap(static_cast<uint8_t>(kOrders[index] - '1' + 2));
}

// The second act as the player plays it from the bridge, one key every kActKeyGap requests: the
// digits walk the verbal-order menus (9 and a digit open a station's screen, Escape leaves it),
// '.' lets kActKeyGap requests pass, '|' waits until no station screen is up and the order menu
// is closed (closing it with the key 0). First the flagship, still coasting out of warp, is
// brought to a full stop; then the unknown ship is targeted from the neutral list and scanned,
// and every station's screen is looked at in turn between the orders given to it.
constexpr int kActKeyGap = 10;
constexpr const char* kActKeys =
    "|252.."                // Helm - Emergency Maneuver - Full Stop
    "|863.|87.."            // Target - Change Targeting List - Neutral Ships; Target - Next
    "|96........E..|66.."   // the science station, then Science - Scan Target
    "|93........E..|31...." // the communications station, then Comm - Hail Targeted Vessel
    "|94........E..|43...." // security; Charge Transporters
    "|91........E..|131.."  // engineering; Engineer - Power Allocation - macro 1
    "|99........E..|141.."  // damage control; Engineer - Repair Priority - macro 1
    "|95........E..|513.."  // medical; Medical - Prep Sick Bay - Medical Emergency
    "|98........E.."        // the library
    "|97........E.."        // weapons
    "|92........E..";       // the helm
// The warp to Vesk Reach: Helm - Warp Out-System - the mission's first destination - Warp 5.
constexpr char kWarpKeys[] = "2115";

inline uint8_t act_scan(char key)
{
    // The digit keys '1'..'9' are scan codes 2..10, '0' is 11.
    return key == 'E' ? kScanEscape : key == '0' ? 11 : static_cast<uint8_t>(key - '1' + 2);
}

inline bool unknown_present()
{
    for (Ship* ship = shipNext(nullptr); ship != nullptr; ship = shipNext(ship)) {
        if (std::strcmp(ship->name, kUnknown) == 0 && shipIsAlive(ship) != 0) {
            return true;
        }
    }
    return false;
}

inline bool in_vesk_reach(const Ship* ship)
{
    const char* name = spaceGetSystemName(ship->quadrant, ship->sector, ship->system, nullptr);
    return name != nullptr && std::strcmp(name, "Vesk Reach") == 0;
}

// How far the ship is from the ship of that name (a planet's stands for it); far when none.
inline float distance_from(const Ship* ship, const char* name)
{
    for (Ship* other = shipNext(nullptr); other != nullptr; other = shipNext(other)) {
        if (std::strcmp(other->name, name) == 0 && other->model != nullptr && ship->model != nullptr) {
            const Vec3& a = ship->model->position;
            const Vec3& b = other->model->position;
            return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
        }
    }
    return 1e30f;
}

inline void bridge_act(Session& run)
{
    if (Rect32 r{}; dialogOptionWindow() >= 0 && win_get_rect(dialogOptionWindow(), &r) == 0) {
        // The hail's answer: the first choice.
        release_all(run);
        testinput::clickStep((run.out.requests - run.act_due) % 30, (r.left + r.right) / 2,
                             r.top + testinput::kFirstOptionDown);
        return;
    }
    // The first act's fight, and any hostile the flagship has in its sights later.
    const Ship* player = shipGetPlayer();
    const Ship* target = player != nullptr ? player->targetShip : nullptr;
    bool hostile_target = target != nullptr && shipIsAlive(target) != 0 &&
                          teamGetRelationship(player->team, target->team) == kTeamHostile;
    // In Vesk Reach the raider circling Vesk I is fought only once it has left its orbit: chased
    // round the planet, the flagship would fly into its atmosphere.
    if (hostile_target && in_vesk_reach(player) && distance_from(target, "Vesk I") < 1000.0f) {
        hostile_target = false;
    }
    // A loaded game goes on after the first act's fight.
    if ((run.out.waves < 2 && run.goal != Goal::Load) || hostile_target) {
        fight(run, true);
        return;
    }
    // The unknown ship, still targeted once the act's keys are done, has yielded: the flagship
    // closes in on it (without firing) until the boarding party can go across.
    if (run.act_key >= std::strlen(kActKeys) && target != nullptr && shipIsAlive(target) != 0 &&
        std::strcmp(target->name, kUnknown) == 0 && target->team != player->team && stationScreenIsUp() == 0) {
        fight(run, false);
        return;
    }
    release_all(run);
    // A hostile that comes once the act's keys are done (the raider out of Vesk I's orbit): the
    // nearest enemy is targeted, then fought.
    if (run.act_key >= std::strlen(kActKeys) && run.out.hostiles > 0 && stationScreenIsUp() == 0) {
        if (run.out.requests - run.targeted_at >= 20) {
            run.targeted_at = run.out.requests;
            tap(kScanKeypadStar);
        }
        return;
    }
    if (!unknown_present()) {
        // Out of warp in Vesk Reach, the unknown ship comes after the transmission: nothing is
        // targeted meanwhile (the nearest enemy there is the raider in Vesk I's orbit).
        if (player != nullptr && in_vesk_reach(player)) {
            return;
        }
        // The way to Vesk Reach from the helm's orders, again now and then until the flagship is
        // there.
        if (!run.out.saw_unknown && run.out.requests - run.warp_at >= 400) {
            run.warp_at = run.out.requests;
            run.act_due = run.out.requests;
        }
        const int since = run.out.requests - run.warp_at;
        if (since == 20) {
            // The nearest enemy first: one still flying is fought before the warp.
            tap(kScanKeypadStar);
        } else if (since >= 40 && since % 10 == 0 && since <= 70) {
            tap(act_scan(kWarpKeys[(since - 40) / 10]));
        }
        return;
    }
    if (run.act_key >= std::strlen(kActKeys) || run.out.requests < run.act_due) {
        return;
    }
    const char key = kActKeys[run.act_key];
    run.act_due = run.out.requests + kActKeyGap;
    if (key == '|') {
        if (stationScreenIsUp() != 0) {
            return;
        }
        if (verbalMenuIsOpen() != 0) {
            tap(act_scan('0'));
            return;
        }
    } else if (key == 'E') {
        // Escape only ever leaves a station: in flight it would leave the mission.
        if (stationScreenIsUp() != 0) {
            tap(kScanEscape);
        }
    } else if (key != '.') {
        tap(act_scan(key));
    }
    ++run.act_key;
}

inline void bot_advance(Session& run, int step);

// The save screen's steps from the in-game menu: SAVE GAME, the first slot (Down), Enter names it
// after the mission, Enter saves. True in the request that saves.
inline bool menu_save_step(Session& run, int screen, int since)
{
    int x = 0;
    int y = 0;
    if (screen != kMenuSave) {
        run.menu_step_at = run.out.requests;
        if (button_centre("fullscreen", "SAVE GAME", &x, &y)) {
            testinput::clickStep(run.out.requests % 30, x, y);
        }
    } else if (since >= 30 && since < 30 + 15 * run.save_slot && (since - 30) % 15 == 0) {
        tap(kScanDown);
    } else if (since == 100 || since == 140) {
        tap(kScanEnter);
        if (since == 140) {
            run.out.saved_at = run.out.requests;
            return true;
        }
    }
    return false;
}

// The saving player in Vesk Reach: the in-game menu (the key left of 1), SAVE GAME, the first
// slot (Down), Enter names it after the mission and Enter saves; then QUIT and its confirmation.
inline void save_and_quit(Session& run)
{
    int x = 0;
    int y = 0;
    const int screen = mainMenuIsActive() != 0 ? mainMenuCurrentScreen() : -1;
    const int since = run.out.requests - run.menu_step_at;
    if (screen < 0) {
        if (since % 60 == 5) {
            tap(kScanGrave);
        }
    } else if (run.out.saved_at < 0) {
        menu_save_step(run, screen, since);
    } else if (run.out.requests - run.out.saved_at > 60) {
        // The menu's script call saves the game in its next pass; then the quit.
        if (screen != kMenuQuit && button_centre("fullscreen", "QUIT", &x, &y)) {
            testinput::clickStep(run.out.requests % 30, x, y);
        } else if (screen == kMenuQuit && run.out.requests % 30 == 15) {
            tap(kScanC);
        }
    }
}

inline Ship* ship_named(const char* name)
{
    for (Ship* ship = shipNext(nullptr); ship != nullptr; ship = shipNext(ship)) {
        if (std::strcmp(ship->name, name) == 0 && shipIsAlive(ship) != 0) {
            return ship;
        }
    }
    return nullptr;
}

inline void see_act(Outcome& out)
{
    Ship* player = shipGetPlayer();
    if (player == nullptr) {
        return;
    }
    out.act_seen = true;
    uint64_t h = 1469598103934665603ull;
    if (const ObjectiveList* list = objectiveList(player)) {
        for (int i = 0; i < list->count; ++i) {
            const Objective& o = list->items[i];
            h = fnv(h, o.name, std::strlen(o.name));
            h = fnv(h, o.text, std::strlen(o.text));
            h = fnv(h, &o.state, sizeof o.state);
            out.act_unknown = std::strcmp(o.name, "unknown") == 0 ? o.state : out.act_unknown;
            out.act_board = std::strcmp(o.name, "board") == 0 ? o.state : out.act_board;
        }
    }
    out.act_objectives = static_cast<int>(h & 0x7fffffff);
    const Resource* impulse = shipFindResource(player, "Impulse");
    const Resource* sensors = shipFindResource(player, "Sensors");
    out.act_impulse = impulse != nullptr ? static_cast<int>(std::lround(impulse->efficiency * 100.0f)) : -1;
    out.act_sensors = sensors != nullptr ? static_cast<int>(std::lround(sensors->efficiency * 100.0f)) : -1;
    out.act_crew = shipGetPeople(player, 0, 0);
    out.act_wounded = shipGetPeople(player, 0, 1);
    out.act_critical = shipGetPeople(player, 0, 2);
    out.act_dead = shipGetPeople(player, 0, 3);
    out.act_shields_off = 0;
    int bit = 1;
    for (const char* facing : {"ShieldFore", "ShieldAft", "ShieldStarboard", "ShieldPort", "ShieldTop", "ShieldBottom"}) {
        const Resource* r = shipFindResource(player, facing);
        out.act_shields_off |= r != nullptr && (r->flags & kResOn) == 0 ? bit : 0;
        bit <<= 1;
    }
    Ship* unknown = ship_named(kUnknown);
    const Resource* shields = unknown != nullptr ? shipFindResource(unknown, "Shields") : nullptr;
    out.act_unknown_shields = shields != nullptr ? ((shields->flags & kResOperational) != 0 ? 1 : 0) : -1;
}

// The hits of a raider the flagship did not see: the system (by the script's damage, in percent)
// and the crew.
inline void knock_out(Ship* ship, const char* system)
{
    Resource* r = shipFindResource(ship, system);
    if (r != nullptr && r->damageCallback != nullptr) {
        r->damageCallback(r, 2, 1.0f / r->damageModifier);
    }
}

// The hits of a raider's beams on the flagship's damage area that holds its sensors, as its
// weapons deal them, until the sensors are shot away (at most 40 hits).
inline void shoot_sensors_away(Ship* ship)
{
    Resource* sensors = shipFindResource(ship, "Sensors");
    int area = 0;
    for (int a = 1; a <= ship->damageAreaCount && area == 0 && sensors != nullptr; ++a) {
        const DamageArea& d = ship->damageAreas[a - 1];
        for (int i = 0; i < d.count; ++i) {
            area = d.resources[i] == sensors ? a : area;
        }
    }
    for (int hit = 0; hit < 40 && area != 0 && (sensors->flags & kResDestroyed) == 0; ++hit) {
        shipDamageArea(ship, area, 20.0f, nullptr, 2, 0, 1);
    }
}

// The flagship in the second act once its sensors are shot away: what its targeting and its
// HUD's target panel make of the unknown ship.
inline void watch_blind(Session& run)
{
    Ship* player = shipGetPlayer();
    if (player == nullptr || mainInSpace() == 0 || !unknown_present()) {
        return;
    }
    if (run.out.blinded_at < 0) {
        shoot_sensors_away(player);
        const Resource* sensors = shipFindResource(player, "Sensors");
        const Resource* scanners = shipFindResource(player, "Scanners");
        run.out.blinded_at = run.out.requests;
        run.out.blind_sensors_destroyed = sensors != nullptr && (sensors->flags & kResDestroyed) != 0;
        run.out.blind_scanners = scanners != nullptr ? static_cast<int>(std::lround(scanners->efficiency * 100.0f)) : -1;
        return;
    }
    Ship* target = player->targetKind == 1 ? player->targetShip : nullptr;
    if (target == nullptr || std::strcmp(target->name, kUnknown) != 0) {
        return;
    }
    ++run.out.blind_targeted;
    char label[32];
    hudTargetLabel(label, target, static_cast<float>(GetSensorLevel(player, target, 0)));
    run.out.blind_by_class += std::strcmp(label, target->className) == 0 ? 1 : 0;
}

// The player who saves in the second act: the unknown ship targeted from the neutral list and
// hailed (Target - Change Targeting List - Neutral Ships, Target - Next, Comm - Hail Targeted
// Vessel), the first answer, then the raider's hits and, a moment later, the save and the quit.
constexpr const char* kHailKeys = "|863.|87..|31....";
inline void click_option(int step, int option);
inline void save_in_act(Session& run)
{
    Ship* player = shipGetPlayer();
    if (mainMenuIsActive() != 0 || run.newcomer >= 2) {
        save_and_quit(run);
        if (run.out.saved_at >= 0 && !run.out.act_seen) {
            see_act(run.out);
        }
        return;
    }
    if (dialogOptionWindow() >= 0) {
        click_option((run.out.requests - run.act_due) % 30, 0);
        run.newcomer = 1;
        run.menu_step_at = run.out.requests;
        return;
    }
    if (run.newcomer == 1 && dialogRunning() == 0 && player != nullptr) {
        // Answered: the raider's hits, then a few seconds for the crew's words.
        knock_out(player, "Impulse");
        knock_out(player, "Sensors");
        // Sick bay too, or the wounded would be up again in the next frame.
        knock_out(player, "Medical");
        shipSetPeople(player, 60, 0, 0);
        shipSetPeople(player, 25, 0, 1);
        shipSetPeople(player, 7, 0, 2);
        shipSetPeople(player, 12, 0, 3);
        // The captain lowers the shields (Weapons - Lower Shields).
        verbalShieldsRaiseLower(1);
        run.newcomer = 2;
        run.menu_step_at = run.out.requests - 5;
        return;
    }
    if (!unknown_present() || run.act_key >= std::strlen(kHailKeys) || run.out.requests < run.act_due) {
        return;
    }
    const char key = kHailKeys[run.act_key];
    run.act_due = run.out.requests + kActKeyGap;
    if (key == '|' && verbalMenuIsOpen() != 0) {
        tap(act_scan('0'));
        return;
    }
    if (key != '|' && key != '.') {
        tap(act_scan(key));
    }
    ++run.act_key;
}

// Clicks the first (0) or second (1) option of the conversation's option window.
inline void click_option(int step, int option)
{
    Rect32 r{};
    if (dialogOptionWindow() >= 0 && win_get_rect(dialogOptionWindow(), &r) == 0) {
        testinput::clickStep(step, (r.left + r.right) / 2, r.top + testinput::kFirstOptionDown + option * kOptionPitch);
    }
}

inline void bot_advance(Session& run, int step);

// The newcomer's next step in flight, once the previous one has had its time (since: requests
// since it began).
inline void newcomer_next(Session& run)
{
    ++run.newcomer;
    run.menu_step_at = run.out.requests;
}

// The newcomer in flight: the captain's log read (Space), then one step after another.
inline void newcomer_fly(Session& run)
{
    const int since = run.out.requests - run.menu_step_at;
    const bool choice = dialogOptionWindow() >= 0;
    const int screen = mainMenuIsActive() != 0 ? mainMenuCurrentScreen() : -1;
    int x = 0;
    int y = 0;
    if (!choice && dialogRunning() != 0 && dialogGetTextWindow() >= 0) {
        if (since % 30 == 10) {
            tap(kScanSpace);
        }
        return;
    }
    // The captain's log takes the keys and puts the bridge away while it plays: the newcomer
    // watches it out, and the step's own waits count from its end.
    if (interpretCaptainsLogRunning() != 0) {
        run.menu_step_at = run.out.requests;
        return;
    }
    switch (run.newcomer) {
    case 0:
        // A crew-order menu (the engineer's), looked at and closed with Escape.
        if (since >= 120 && dialogRunning() == 0) {
            tap(act_scan('1'));
            newcomer_next(run);
        }
        break;
    case 1:
        if (since >= 40) {
            tap(kScanEscape);
            newcomer_next(run);
        }
        break;
    case 2:
        // Escape took the menu away. Should it have asked to leave instead, the answer is "no".
        if (choice) {
            click_option(since % 30, 0);
        } else if (screen >= 0) {
            newcomer_next(run);
        } else if (since >= 60 && button_centre("menu", "MENU", &x, &y)) {
            // MENU in the view, clicked once; the key left of 1 does what it does, should the
            // click be refused.
            if (since < 90) {
                testinput::clickStep(since % 30, x, y);
            } else if (since >= 300 && since % 60 == 5) {
                tap(kScanGrave);
            }
        }
        break;
    case 3:
        if (menu_save_step(run, screen, since)) {
            newcomer_next(run);
        }
        break;
    case 4:
        // RESUME flies on.
        if (screen < 0) {
            newcomer_next(run);
        } else if (since >= 60 && button_centre("fullscreen", "RESUME", &x, &y)) {
            testinput::clickStep(since % 30, x, y);
        }
        break;
    case 5:
        if (since >= 90) {
            tap(kScanEscape);
            newcomer_next(run);
        }
        break;
    case 6:
        // Asked whether to leave: "no" (one Escape asks once; should the question come back,
        // it is answered "no" again), then on once no question has come for a while. Asked
        // nothing, Escape again.
        if (choice) {
            if (!run.choice_up) {
                run.choice_up = true;
                run.menu_step_at = run.out.requests;
            }
            click_option((run.out.requests - run.menu_step_at) % 30, 0);
        } else if (run.choice_up) {
            run.choice_up = false;
            ++run.newcomer_answers;
            run.menu_step_at = run.out.requests;
        } else if (run.newcomer_answers > 0 && dialogRunning() == 0 && since >= 120) {
            newcomer_next(run);
        } else if (run.newcomer_answers == 0 && since >= 240) {
            run.newcomer -= 1;
            run.menu_step_at = run.out.requests;
        }
        break;
    case 7:
        // Then the mission is left from the in-game menu (the key left of 1): BACK, whose
        // question is answered "yes". The key is pressed again only long after: a press the game
        // has not yet taken would open the menu again once it is gone.
        if (mainInSpace() == 0) {
            newcomer_next(run);
        } else if (choice) {
            click_option(since % 30, 1);
        } else if (screen < 0) {
            if (since % 300 == 90) {
                tap(kScanGrave);
            }
        } else if (button_centre("fullscreen", "BACK", &x, &y)) {
            testinput::clickStep(since % 30, x, y);
        }
        break;
    default:
        break;
    }
}

// ---- The newcomer ----

// The state of the player's objective of that name, as Comm - Mission Objectives lists it (-1
// when the objective is not given).
inline int objective_state(const Ship* player, const char* name)
{
    const ObjectiveList* list = objectiveList(player);
    for (int i = 0; list != nullptr && i < list->count; ++i) {
        if (std::strcmp(list->items[i].name, name) == 0) {
            return list->items[i].state;
        }
    }
    return -1;
}

// The count in the first act's objective ("Destroy raiders: N left."), -1 without one.
inline int raiders_left(const Ship* player)
{
    const ObjectiveList* list = objectiveList(player);
    for (int i = 0; list != nullptr && i < list->count; ++i) {
        int left = -1;
        if (std::strcmp(list->items[i].name, "raiders") == 0 && list->items[i].text != nullptr &&
            std::sscanf(list->items[i].text, "Destroy raiders: %d", &left) == 1) {
            return left;
        }
    }
    return -1;
}

inline float range_to(const Ship* a, const Ship* b)
{
    const Vec3& p = a->model->position;
    const Vec3& q = b->model->position;
    return std::sqrt((p.x - q.x) * (p.x - q.x) + (p.y - q.y) * (p.y - q.y) + (p.z - q.z) * (p.z - q.z));
}

// The newcomer's next stage: the time it may take starts again.
inline void newcomer_reached(Session& run, int stage)
{
    if (stage > run.report.stage) {
        run.report.stage = stage;
        run.new_stage_at = run.out.requests;
    }
}

// Presses the next waiting order key when it is due, one every kActKeyGap requests ('|' first
// closes an order menu left open, with 0); false once none waits.
inline bool newcomer_press(Session& run)
{
    if (run.new_keys.empty()) {
        return false;
    }
    if (run.out.requests < run.act_due) {
        return true;
    }
    run.act_due = run.out.requests + kActKeyGap;
    const char key = run.new_keys.front();
    if (key == '|' && verbalMenuIsOpen() != 0) {
        tap(act_scan('0'));
        return true;
    }
    if (key == 'W') {
        // The warp menu's destinations as the menu shows them: the first one offered (a line
        // not greyed); none offered, the menu is closed and the warp factor left unpressed.
        const Menu* menu = verbalMenuCurrent();
        int line = 0;
        for (int i = 0; menu != nullptr && i < 9 && line == 0; ++i) {
            line = menu->items[i].kind == kMenuSubmenu ? i + 1 : 0;
        }
        tap(act_scan(line > 0 ? static_cast<char>('0' + line) : '0'));
        run.new_keys.erase(0, line > 0 ? 1 : 2);
        return true;
    }
    if (key != '|') {
        tap(act_scan(key));
    }
    run.new_keys.erase(0, 1);
    return true;
}

// Keypad * (neutral false) or the neutral list's Target - Next now and then, while nothing
// fitting is targeted; a try that left nothing targeted at all counts as blind.
inline void newcomer_target(Session& run, const Ship* player, bool neutral)
{
    if (static_cast<uint64_t>(run.out.requests - run.new_target_at) * run.step_ms < 3000) {
        return;
    }
    if (run.new_target_at >= 0 && player->targetShip == nullptr) {
        ++run.report.blind;
    }
    run.new_target_at = run.out.requests;
    if (neutral) {
        // Target - Change Targeting List - Neutral Ships, then Target - Next.
        run.new_keys += "|863|87";
    } else if (player->targetingMode != 1) {
        // Keypad * takes the list in use: back to the enemies first (Target - Change Targeting
        // List - Enemy Ships), as the README says.
        run.new_keys += "|861";
    } else {
        tap(kScanKeypadStar);
    }
}

// The helm told to pursue the target at full impulse, once for each ship targeted: Helm -
// Standing Orders - Pursue Target, Helm - Impulse Speed - Full Impulse.
inline void newcomer_pursue(Session& run, const Ship* target)
{
    if (run.pursued != target->name) {
        run.pursued = target->name;
        run.new_keys += "|262|241";
    }
}

// The fight: the nearest enemy targeted and chased, or, beside the escort, targeted again now
// and then (the nearest changes as the enemies come).
inline void newcomer_fight(Session& run, const Ship* player, bool hostile_target, bool chase)
{
    if (!hostile_target) {
        newcomer_target(run, player, false);
    } else if (chase) {
        newcomer_pursue(run, player->targetShip);
    } else if (static_cast<uint64_t>(run.out.requests - run.new_target_at) * run.step_ms >= 5000) {
        run.new_target_at = run.out.requests;
        tap(kScanKeypadStar);
    }
}

// The newcomer's stage from what the objectives and the HUD show; false once it gave up.
inline bool newcomer_progress(Session& run, const Ship* player, bool in_vesk)
{
    const int left = raiders_left(player);
    run.report.raiders = left >= 0 ? left : run.report.raiders;
    newcomer_reached(run, kNewSpace);
    if (run.out.waves >= 1) {
        newcomer_reached(run, kNewWaveOne);
    }
    if (run.out.waves >= 2) {
        newcomer_reached(run, kNewWaveTwo);
    }
    if (objective_state(player, "vesk") >= 0) {
        newcomer_reached(run, kNewWarpGiven);
    }
    if (in_vesk) {
        newcomer_reached(run, kNewVesk);
        if (objective_state(player, "raiders") == 0 && run.report.vesk_early < 0) {
            run.report.vesk_early = run.out.requests;
        }
    }
    if (objective_state(player, "unknown") == 1) {
        newcomer_reached(run, kNewAnswered);
    }
    if (objective_state(player, "board") == 1) {
        newcomer_reached(run, kNewTaken);
    }
    if (static_cast<uint64_t>(run.out.requests - run.new_stage_at) * run.step_ms > run.stall_ms) {
        run.report.stalled = run.report.stage;
        run.limit = run.out.requests;
        return false;
    }
    return true;
}

inline void newcomer_play(Session& run)
{
    if (dialogOptionWindow() >= 0) {
        // The unknown ship's hail: "Heave to and stand by to be boarded."
        release_all(run);
        click_option((run.out.requests - run.new_hail_at) % 30, 0);
        return;
    }
    if (dialogRunning() != 0 && dialogGetTextWindow() >= 0) {
        // Space skips the captain's log.
        if ((run.out.requests - run.step_at) % 30 == 10) {
            tap(kScanSpace);
        }
        return;
    }
    Ship* player = shipGetPlayer();
    // The first seconds in space the newcomer looks around.
    if (interpretCaptainsLogRunning() != 0 || player == nullptr || shipIsAlive(player) == 0 ||
        player->model == nullptr || std::strcmp(player->name, kFlagship) != 0 ||
        static_cast<uint64_t>(run.out.space_requests) * run.step_ms < 5000) {
        release_all(run);
        return;
    }
    if (stationScreenIsUp() != 0) {
        if (run.out.requests % 30 == 0) {
            tap(kScanEscape);
        }
        return;
    }
    const bool in_vesk = in_vesk_reach(player);
    if (run.report.stalled >= 0 || !newcomer_progress(run, player, in_vesk)) {
        return;
    }
    const int raiders = objective_state(player, "raiders");
    const int warp_given = objective_state(player, "vesk");
    const int hail = objective_state(player, "unknown");
    const int board = objective_state(player, "board");
    Ship* target = player->targetShip;
    const bool live_target = target != nullptr && shipIsAlive(target) != 0 && target->model != nullptr;
    const bool hostile_target = live_target && teamGetRelationship(player->team, target->team) == kTeamHostile;
    // Space held while a hostile target is within the phasers' reach.
    hold(run, kScanSpace, hostile_target && range_to(player, target) < 4000.0f);
    Ship* unknown = ship_named(kUnknown);
    if (unknown != nullptr && board == 0) {
        const int range = static_cast<int>(range_to(player, unknown));
        run.report.closest = run.report.closest < 0 ? range : std::min(run.report.closest, range);
    }
    if (Ship* second = ship_named("Vask Raider Tor"); run.raider_flees && second != nullptr) {
        run.new_raider_seen = run.new_raider_seen < 0 ? run.out.requests : run.new_raider_seen;
        if (run.new_raider_seen > 0 && static_cast<uint64_t>(run.out.requests - run.new_raider_seen) * run.step_ms > 3000) {
            run.new_raider_seen = ShipAIOrder(second, "FleeShip", 0, player) != 0 ? 0 : run.new_raider_seen;
        }
    }
    if (run.sensors_out && unknown != nullptr && !run.new_sensors_hit) {
        run.new_sensors_hit = true;
        shoot_sensors_away(player);
    }
    // Under warp the HUD's speed reads in the hundred thousands: the orders wait for its end.
    if (player->velocity[2] > 1000.0f || newcomer_press(run)) {
        return;
    }
    const bool targets_unknown = live_target && std::strcmp(target->name, kUnknown) == 0;
    const int now = run.out.requests;
    const bool warp_due = static_cast<uint64_t>(now - run.new_warp_at) * run.step_ms > 60000;
    if (!in_vesk) {
        if (run.way == Way::WarpAtOnce && run.new_warp_at < 0) {
            // Helm - Warp Out-System - the system offered (Vesk Reach) - Warp 9.
            run.new_warp_at = now;
            run.new_keys += "|21W9";
        } else if (run.out.hostiles > 0) {
            newcomer_fight(run, player, hostile_target, run.way != Way::Escorts);
        } else if (warp_given == 0 && raiders == 1 && run.way != Way::ActTwo && warp_due) {
            run.new_warp_at = now;
            run.new_keys += "|21W9";
        }
        return;
    }
    if (raiders == 0) {
        // The first act's raiders, still to destroy: fought if they can be targeted here, and the
        // way back looked for in the warp menu now and then.
        newcomer_fight(run, player, hostile_target, true);
        if (!hostile_target && warp_due) {
            run.new_warp_at = now;
            run.new_keys += "|21W9";
        }
    } else if (unknown != nullptr && hail == 0) {
        // The unknown ship from the neutral list, then hailed.
        if (!targets_unknown) {
            newcomer_target(run, player, true);
        } else if (static_cast<uint64_t>(now - run.new_hail_at) * run.step_ms > 20000) {
            run.new_hail_at = now;
            run.new_keys += "|31";
        }
    } else if (unknown != nullptr && board == 0 && unknown->team != player->team) {
        // It yielded: closed to 1000k, and the boarding party goes across.
        if (!targets_unknown) {
            newcomer_target(run, player, true);
        } else {
            newcomer_pursue(run, target);
        }
    } else if (run.out.hostiles > 0 && hail == 1) {
        // The unknown ship dealt with: the raider from Vesk I's orbit.
        newcomer_fight(run, player, hostile_target, true);
    }
}

inline void bot_advance(Session& run, int step)
{
    if (run.step == kFlying) {
        release_all(run);
    }
    run.step = step;
    run.step_at = run.out.requests;
}

inline void bot(Session& run)
{
    const int since = run.out.requests - run.step_at;
    int x = 0;
    int y = 0;
    switch (run.step) {
    case kTitle:
        // The title's buttons stay beside the load screen: the load screen is looked for first.
        if ((run.goal == Goal::Load || run.goal == Goal::Untouched || run.goal == Goal::SaveAct) &&
            mainMenuIsActive() != 0 &&
            mainMenuCurrentScreen() == kMenuLoad) {
            bot_advance(run, kLoading);
        } else if (mainMenuIsActive() != 0 && button_centre("fullscreen", "QUIT", &x, &y) &&
                   button_centre("fullscreen",
                                 run.goal == Goal::Load || run.goal == Goal::Untouched || run.goal == Goal::SaveAct
                                     ? "LOAD GAME"
                                     : "NEW GAME",
                                 &x, &y)) {
            testinput::clickStep(since % 30, x, y);
        } else if (mainMenuIsActive() == 0 && since > 10) {
            bot_advance(run, kBriefing);
        }
        break;
    case kLoading:
        // The first saved slot (below the autosave), Enter; then RESUME on the crew ranking.
        if (mainMenuIsActive() != 0 && mainMenuCurrentScreen() != kMenuLoad &&
            button_centre("fullscreen", "RESUME", &x, &y)) {
            testinput::clickStep(since % 30, x, y);
        } else if (mainMenuIsActive() != 0 && mainMenuCurrentScreen() == kMenuLoad) {
            // The list's line (its lines stand 16 pixels apart from y 106), then Enter.
            if (since < 60) {
                testinput::clickStep(since % 30, 120, 106 + 16 * run.load_line + 8);
            } else if (since == 120 || since == 180) {
                tap(kScanEnter);
            }
        } else if (mainMenuIsActive() == 0 && mainInSpace() != 0) {
            // The load's menu has closed and the loaded game's in-game menu has been left.
            bot_advance(run, kBriefing);
        }
        break;
    case kSaving:
        save_and_quit(run);
        break;
    case kBriefing:
        if (run.goal == Goal::NewPlayer) {
            // "What are my orders?", then "I'll read them over first." and LAUNCH.
            if (dialogOptionWindow() >= 0) {
                if (!run.choice_up) {
                    run.choice_up = true;
                    ++run.newcomer;
                    run.menu_step_at = run.out.requests;
                }
                click_option((run.out.requests - run.menu_step_at) % 30, run.newcomer >= 2 ? 1 : 0);
            } else {
                run.choice_up = false;
                if (run.newcomer >= 2 && dialogRunning() == 0 && button_centre("briefing", "LAUNCH", &x, &y)) {
                    testinput::clickStep(since % 30, x, y);
                }
            }
            if (mainInSpace() != 0 && button_centre("menu", "MENU", &x, &y)) {
                run.newcomer = 0;
                run.choice_up = false;
                run.menu_step_at = run.out.requests;
                bot_advance(run, kFlying);
            }
            break;
        }
        if (Rect32 r{}; dialogOptionWindow() >= 0 && win_get_rect(dialogOptionWindow(), &r) == 0) {
            testinput::clickStep(since % 30, (r.left + r.right) / 2, r.top + testinput::kFirstOptionDown);
        } else if (dialogRunning() != 0 && dialogGetTextWindow() >= 0 && since % 30 == 10) {
            tap(kScanSpace);
        }
        // Space is made behind the briefing: the flight begins with the mission window.
        if (mainInSpace() != 0 && button_centre("menu", "MENU", &x, &y)) {
            bot_advance(run, kFlying);
        }
        break;
    case kFlying:
        if (run.blind) {
            watch_blind(run);
        }
        if (run.flier != nullptr) {
            run.flier(run);
            if (window_exists("debrief")) {
                bot_advance(run, kDebriefing);
            }
            break;
        }
        if (run.goal == Goal::Untouched) {
            // Hands off: whatever comes, the debriefing's MAIN MENU included, is left alone. The
            // second act is seen as the load left it, once the script has had a second to put
            // it back (it runs a slice of its program each frame).
            if (!run.out.act_seen && run.out.unknown_requests > 40) {
                see_act(run.out);
            }
            break;
        }
        if (run.goal == Goal::SaveAct) {
            save_in_act(run);
            break;
        }
        if (run.way != Way::None) {
            newcomer_play(run);
            if (window_exists("debrief")) {
                bot_advance(run, kDebriefing);
            } else if (mainMenuIsActive() != 0) {
                bot_advance(run, kMenu);
            }
            break;
        }
        if (run.goal == Goal::NewPlayer) {
            newcomer_fly(run);
            if (run.newcomer >= 8 && mainMenuIsActive() != 0) {
                bot_advance(run, kPages);
            }
            break;
        }
        if (run.goal == Goal::Leave && dialogOptionWindow() >= 0) {
            // Asked whether to leave: "yes".
            click_option(since % 30, 1);
        } else if (run.goal != Goal::Leave && run.goal != Goal::Lose && dialogOptionWindow() >= 0) {
            // A conversation's choice: the winning player answers it.
            bridge_act(run);
        } else if (dialogRunning() != 0 && dialogGetTextWindow() >= 0) {
            // The captain's log is skipped.
            if (since % 30 == 10) {
                tap(kScanSpace);
            }
        } else if (run.goal == Goal::Save && run.out.unknown_requests > kSaveAfter && stationScreenIsUp() == 0 &&
                   verbalMenuIsOpen() == 0) {
            bot_advance(run, kSaving);
            break;
        } else if (run.goal == Goal::Win || run.goal == Goal::Save || run.goal == Goal::Load) {
            bridge_act(run);
        } else if (run.goal != Goal::Leave) {
            // The losing player lets the first wave have its way.
            fight(run, false);
            if (run.out.waves >= 1) {
                surrender(run);
            }
        }
        if (window_exists("debrief")) {
            bot_advance(run, kDebriefing);
        } else if (run.goal == Goal::Leave && since >= kLeaveAfter && since % 60 == 0 && dialogRunning() == 0) {
            // MENU, which takes no clicks while flying hides the pointer.
            tap(kScanEscape);
        }
        if (mainMenuIsActive() != 0) {
            bot_advance(run, kMenu);
        }
        break;
    case kDebriefing:
        if (window_exists("debrief")) {
            // Enter answers MAIN MENU: the pointer may still be hidden from the flight.
            if (since % 30 == 15) {
                tap(kScanEnter);
            }
        } else if (Rect32 r{}; dialogOptionWindow() >= 0 && win_get_rect(dialogOptionWindow(), &r) == 0) {
            testinput::clickStep(since % 30, (r.left + r.right) / 2, r.top + testinput::kFirstOptionDown);
        } else if (dialogRunning() != 0 && dialogGetTextWindow() >= 0 && since % 30 == 10) {
            tap(kScanSpace);
        }
        if (mainMenuIsActive() != 0) {
            bot_advance(run, kMenu);
        }
        break;
    case kPages:
        // The after-mission pages one after another, then the quit.
        if (since >= 360) {
            bot_advance(run, kMenu);
        } else if (since >= 60 && since % 100 < 30) {
            const char* page = since < 160 ? "DEBRIEF" : since < 260 ? "STATS" : "OBJECTIVES";
            if (button_centre("fullscreen", page, &x, &y)) {
                testinput::clickStep(since % 100, x, y);
            }
        }
        break;
    case kMenu:
        // Escape opens the quit confirmation once the title has come up again, 'c' confirms. On
        // the after-mission buttons Escape first goes back to the title's own buttons.
        if (mainMenuIsActive() != 0 && mainMenuCurrentScreen() == kMenuQuit) {
            if (since % 40 == 20) {
                tap(kScanC);
            }
        } else if (since % 40 == 0 && since > 0) {
            tap(kScanEscape);
        }
        break;
    default:
        break;
    }
}

// A conversation held in flight is seen: its option window stands on the page on show from the
// first request it is up (the game is paused under it, so the view behind holds still).
inline void watch_conversation(Session& run)
{
    const uint16_t* page = screen_get_front16();
    if (page == nullptr || mainInSpace() == 0) {
        return;
    }
    const size_t pixels = static_cast<size_t>(screen_get_width()) * static_cast<size_t>(screen_get_height());
    Rect32 r{};
    if (dialogOptionWindow() < 0 || win_get_rect(dialogOptionWindow(), &r) != 0) {
        run.option_requests = 0;
        if (dialogRunning() == 0) {
            run.page_before_talk.assign(page, page + pixels);
        }
        return;
    }
    if (++run.option_requests == 1) {
        ++run.out.space_choices;
    }
    if (run.option_requests != 1 || run.out.conversation_shown >= 0 || run.page_before_talk.size() != pixels) {
        return;
    }
    const int width = screen_get_width();
    int differ = 0;
    int all = 0;
    for (int y = std::max(r.top, 0); y <= std::min(r.bottom, screen_get_height() - 1); ++y) {
        for (int x = std::max(r.left, 0); x <= std::min(r.right, width - 1); ++x) {
            const size_t at = static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x);
            differ += page[at] != run.page_before_talk[at] ? 1 : 0;
            ++all;
        }
    }
    run.out.conversation_shown = all > 0 ? differ * 1000 / all : 0;
}

inline void on_playback_end(int)
{
    if (g_run != nullptr) {
        g_run->out.playback_ended = true;
    }
}

// The loudest sample of what the stepped clock mixed since the last request (the request's 25 ms,
// and the steps of any wait inside the frame); 0 without a sound device.
inline int mix_peak()
{
    HostDirectSound* ds = soundGetDirectSound();
    if (ds == nullptr) {
        return 0;
    }
    static std::vector<int16_t> mix(2 * 8192);
    int peak = 0;
    for (int frames; (frames = host_ds_take_stepped(ds, mix.data(), 8192)) > 0;) {
        for (int i = 0; i < 2 * frames; ++i) {
            peak = std::max(peak, std::abs(static_cast<int>(mix[static_cast<size_t>(i)])));
        }
    }
    return peak;
}

// The music files the music module opened, watched through its name mapper: the request at which
// the current one opened and whether it is a section of the fight song (tag "fight", not its
// sting "fightout").
struct MusicWatch {
    int request = 0;
    int opened_at = -1;
    bool fight = false;
    int longest_fight = 0;
};
inline MusicWatch g_music;

inline const char* watch_music_file(const char* name)
{
    const bool fight = std::strncmp(name, "fight", 5) == 0 && std::strncmp(name, "fightout", 8) != 0;
    if (g_music.fight && g_music.opened_at >= 0) {
        g_music.longest_fight = std::max(g_music.longest_fight, g_music.request - g_music.opened_at);
    }
    g_music.opened_at = g_music.request;
    g_music.fight = fight;
    return mainResolvePath(name);
}

// What the last frame started is heard in this request's mix; from the launch to the ending, the
// runs of silent requests and the fight song's sections are measured.
inline void listen(Session& run)
{
    const int peak = mix_peak();
    if (run.out.saw_space && run.out.ending == Ending::None) {
        if (g_music.opened_at < 0 && g_music.request == 0) {
            musicSetNameMapper(watch_music_file);
        }
        ++g_music.request;
        static int silent = 0;
        silent = peak == 0 ? silent + 1 : 0;
        run.out.longest_silence = std::max(run.out.longest_silence, silent);
        run.out.longest_fight_section = g_music.longest_fight;
    }
    const Ship* player = shipGetPlayer();
    PhaserBeam* newest = phaserNext(nullptr);
    if (newest != nullptr && newest != run.last_beam && player != nullptr && newest->ship == player) {
        ++run.out.shots;
        run.out.shots_heard += peak > 0 ? 1 : 0;
    }
    run.last_beam = newest;
    if (!run.out.saw_space && mainMenuIsActive() != 0) {
        ++run.out.menu;
        run.out.menu_heard += peak > 0 ? 1 : 0;
    }
}

// Only the front end's script runs, as in a fresh process's first request: the mission's program
// has ended and been freed.
inline bool front_end_alone()
{
    int programs = 0;
    for (const ScriptProgram* p = interpretFirstProgram(); p != nullptr; p = p->list_next) {
        ++programs;
    }
    return programs == 1;
}

// After its mission the title shows its after-mission buttons: BACK goes to the title's own, as
// the player goes to the main menu.
inline void leave_after_mission_page(Session& run, int request)
{
    if (mainMenuIsActive() != 0 && mainMenuCurrentPage() == 2) {
        if (run.back_pressed_at < 0) {
            run.back_pressed_at = request;
        }
        int x = 0;
        int y = 0;
        if (button_centre("fullscreen", "BACK", &x, &y)) {
            testinput::clickStep(request - run.back_pressed_at, x, y);
        }
    } else if (run.back_pressed_at >= 0) {
        // The script takes the title's own buttons up in the fourth request from here; a fresh
        // process's script takes them up in its second request. The second game's first request
        // is the third from here.
        run.alone_at = request + 2;
    }
}

// The first game is over: its playback ends, the pointer stands where it stood at the start,
// nothing it allocated may be left unreachable, and the second game's requests count from 1 with
// the second recording.
inline void start_second_game(Session& run)
{
    input_record_shutdown();
    mouse_move_to(run.pointer_x, run.pointer_y);
    // What the first game's AI learned went to its files when it left space: they go, as before
    // every game the harness plays (the game runs in its own folder).
    std::error_code ec;
    std::filesystem::remove_all("ships", ec);
    run.first = std::move(run.out);
    run.out = Outcome{};
    run.out.requests = 1;
    run.play_from = run.play_again;
    run.play_again.clear();
    run.alone_at = -1;
    run.ended_at = -1;
#if VH_LEAK_CHECKS
    run.leaks_between = __lsan_do_recoverable_leak_check() != 0;
#endif
}

// Runs in every input request before the game's frame: the clock's step, the recorder, the
// player, the checks.
inline void request_task()
{
    Session& run = *g_run;
    host_clock_step(run.step_ms);
    int request = ++run.out.requests;
    if (!run.play_again.empty()) {
        observe(run.out);
        if (run.alone_at >= 0 && request > run.alone_at) {
            start_second_game(run);
            request = run.out.requests;
        } else if (run.alone_at < 0 && run.out.back_at >= 0 && front_end_alone()) {
            leave_after_mission_page(run, request);
        }
    }
    if (run.first.requests > 0 && run.second_game_ticks > 0 && !run.second_game_ticks_set && mainIsPaused() != 0) {
        run.second_game_ticks_set = true;
        host_set_stepped_clock(true, run.second_game_ticks + static_cast<uint32_t>(request) * kStepMs);
    }
    if (request == 1 && run.first.requests == 0) {
        mouse_get_position(&run.pointer_x, &run.pointer_y);
    }
    if (request == 1 && !run.play_from.empty()) {
        EXPECT_EQ(input_playback_start(run.play_from.c_str(), 0, on_playback_end), 1) << run.play_from;
    }
    // The playback's start record plays at the end of the first input cycle after the start,
    // request 2's (request 1's own cycle ends only after the title's nested ones), and stands for
    // the start of a recording made before the next cycle ends: the recording started in request
    // 3 plays back at the requests it was made at.
    if (request == 3 && !run.record_to.empty()) {
        EXPECT_EQ(input_record_start(run.record_to.c_str()), 1) << run.record_to;
    }
    if (run.play_again.empty()) {
        observe(run.out);
        watch_conversation(run);
    }
    if (run.listen) {
        listen(run);
    }
    if (request % kHashEvery == 0) {
        run.out.hashes.push_back(frame_hash());
        if (stationScreenIsUp() != 0 && stationGetCurrent() > 0 && stationGetCurrent() < 31) {
            run.out.stations_hashed |= 1 << stationGetCurrent();
        }
    }
    // With VH_MISSION_SHOTS set to a folder, the shown picture every 100 requests, to look at.
    if (const char* shots = std::getenv("VH_MISSION_SHOTS"); shots != nullptr && request % 100 == 0) {
        tools::save_display_bmp(std::string(shots) + "/r" + std::to_string(request) + ".bmp", "mission");
    }
    if (run.bot) {
        bot(run);
    }
    if (run.out.playback_ended && run.ended_at < 0) {
        run.ended_at = request;
    }
    const bool stuck = request >= run.limit || (run.ended_at >= 0 && request - run.ended_at > kGraceRequests);
    if (stuck && run.quit_at < 0) {
        run.quit_at = request;
        mainQuit();
    }
    // A menu still open is left through its quit confirmation.
    if (run.quit_at >= 0 && mainMenuIsActive() != 0) {
        const int since = request - run.quit_at;
        if (since % 40 == 5) {
            tap(kScanEscape);
        } else if (since % 40 == 25) {
            tap(kScanC);
        }
    }
}

// Plays the demo game laid out in folder once, from its start-up to its quit.
inline void play(const std::filesystem::path& folder, Session& run)
{
    const std::filesystem::path previous = std::filesystem::current_path();
    // What an earlier game in this folder wrote is put back as laid out: the AI's learned ship
    // memories under ships/, the options, the player's option map, key map and saved game. Every
    // run then starts from the same files.
    std::error_code ec;
    std::filesystem::remove_all(folder / "game" / "ships", ec);
    if (!run.keep_saves) {
        std::filesystem::remove_all(folder / "game" / "savegame", ec);
        std::filesystem::remove(folder / "game" / "savegame.sav", ec);
    }
    for (const char* written : {"options.kmf", "custom.kmf"}) {
        std::filesystem::remove(folder / "game" / written, ec);
    }
    std::filesystem::copy_file(folder / "options.cfg", folder / "game" / "options.cfg",
                               std::filesystem::copy_options::overwrite_existing, ec);
    const std::string exe = (folder / "game" / "vornhall").string();
    std::vector<char*> args = {const_cast<char*>(exe.c_str()), nullptr};
    // The C library's generator starts every process at the same state; so does every run.
    std::srand(1);
    host_set_stepped_clock(true, run.start_ticks);
    host_ds_capture_stepped(run.listen ? 1 : 0);
    host_d3d_set_drawing(run.draw);
    // The quit flag of a previous run in this process goes with the rest of the frame state.
    mainResetFrameState();
    // With VH_MISSION_LOG set to a file, the game's debug output goes there; each game process
    // writes its own, the name followed by the process id.
    if (const char* log = std::getenv("VH_MISSION_LOG"); log != nullptr) {
        debug_use_log((std::string(log) + "." + std::to_string(getpid())).c_str(), "wt");
    }
    ASSERT_EQ(host_init(), 0);
    host_set_window_proc(main_window_proc);
    app_state.active = 1;
    host_input_reset();
    ASSERT_EQ(mainStartUp(1, args.data()), 0);
    g_run = &run;
    input_add_background_task(request_task);
    // The game's own loop: each request's key code goes to the key dispatch, as in the program.
    mainLoop();
    input_remove_background_task(request_task);
    run.out.quit_by_input = run.quit_at < 0;
    mainShutDown();
    host_shutdown();
    host_set_stepped_clock(false, 0);
    host_d3d_set_drawing(true);
    g_run = nullptr;
    std::filesystem::current_path(previous);
}

// Plays a session in a child process, as the game runs: every run starts from a fresh process,
// and the child's exit runs LeakSanitizer over that whole game. The outcome comes back through a
// pipe; clean_exit is false when the child found a leak, failed an assertion or crashed.
struct ChildOutcome {
    Outcome first;  // the first of two games played in the process
    Outcome out;
    NewcomerReport newcomer;
    bool leaks_between = false;
    bool clean_exit = false;
};

constexpr size_t kOutcomeFields = 54;

inline bool write_all(int fd, const void* data, size_t size)
{
    return write(fd, data, size) == static_cast<ssize_t>(size);
}

inline bool read_all(int fd, void* data, size_t size)
{
    auto* at = static_cast<char*>(data);
    while (size > 0) {
        const ssize_t n = read(fd, at, size);
        if (n <= 0) {
            return false;
        }
        at += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

inline bool write_outcome(int fd, const Outcome& o)
{
    const int32_t fields[kOutcomeFields] = {o.requests,
                                            o.saw_space,
                                            o.saw_debriefing,
                                            o.positions_finite,
                                            o.player_alive,
                                            o.hostiles,
                                            o.waves,
                                            o.playback_ended,
                                            o.quit_by_input,
                                            static_cast<int32_t>(o.ending),
                                            o.menu_at,
                                            o.back_at,
                                            o.title_left_at,
                                            o.shots,
                                            o.shots_heard,
                                            o.menu,
                                            o.menu_heard,
                                            o.escort_samples,
                                            o.escort_gap_max,
                                            o.escort_gap_min,
                                            o.space_requests,
                                            o.stations_hashed,
                                            o.saw_unknown,
                                            o.unknown_taken,
                                            o.unknown_requests,
                                            o.saved_at,
                                            o.squadron_together,
                                            o.longest_silence,
                                            o.longest_fight_section,
                                            o.title_song,
                                            o.conversation_shown,
                                            o.first_wave_song,
                                            o.debrief_song,
                                            o.space_choices,
                                            o.pages_shown,
                                            o.debriefed_won,
                                            o.act_seen,
                                            o.act_objectives,
                                            o.act_unknown,
                                            o.act_board,
                                            o.act_impulse,
                                            o.act_sensors,
                                            o.act_crew,
                                            o.act_unknown_shields,
                                            o.act_wounded,
                                            o.act_critical,
                                            o.act_dead,
                                            o.act_shields_off,
                                            o.blinded_at,
                                            o.blind_sensors_destroyed,
                                            o.blind_scanners,
                                            o.blind_targeted,
                                            o.blind_by_class,
                                            static_cast<int32_t>(o.hashes.size())};
    return write_all(fd, fields, sizeof fields) && write_all(fd, o.hashes.data(), o.hashes.size() * sizeof(uint64_t));
}

inline bool read_outcome(int fd, Outcome& o)
{
    int32_t fields[kOutcomeFields] = {};
    if (!read_all(fd, fields, sizeof fields) || fields[kOutcomeFields - 1] < 0) {
        return false;
    }
    o.requests = fields[0];
    o.saw_space = fields[1] != 0;
    o.saw_debriefing = fields[2] != 0;
    o.positions_finite = fields[3] != 0;
    o.player_alive = fields[4] != 0;
    o.hostiles = fields[5];
    o.waves = fields[6];
    o.playback_ended = fields[7] != 0;
    o.quit_by_input = fields[8] != 0;
    o.ending = static_cast<Ending>(fields[9]);
    o.menu_at = fields[10];
    o.back_at = fields[11];
    o.title_left_at = fields[12];
    o.shots = fields[13];
    o.shots_heard = fields[14];
    o.menu = fields[15];
    o.menu_heard = fields[16];
    o.escort_samples = fields[17];
    o.escort_gap_max = fields[18];
    o.escort_gap_min = fields[19];
    o.space_requests = fields[20];
    o.stations_hashed = fields[21];
    o.saw_unknown = fields[22] != 0;
    o.unknown_taken = fields[23] != 0;
    o.unknown_requests = fields[24];
    o.saved_at = fields[25];
    o.squadron_together = fields[26];
    o.longest_silence = fields[27];
    o.longest_fight_section = fields[28];
    o.title_song = fields[29];
    o.conversation_shown = fields[30];
    o.first_wave_song = fields[31];
    o.debrief_song = fields[32];
    o.space_choices = fields[33];
    o.pages_shown = fields[34];
    o.debriefed_won = fields[35] != 0;
    o.act_seen = fields[36] != 0;
    o.act_objectives = fields[37];
    o.act_unknown = fields[38];
    o.act_board = fields[39];
    o.act_impulse = fields[40];
    o.act_sensors = fields[41];
    o.act_crew = fields[42];
    o.act_unknown_shields = fields[43];
    o.act_wounded = fields[44];
    o.act_critical = fields[45];
    o.act_dead = fields[46];
    o.act_shields_off = fields[47];
    o.blinded_at = fields[48];
    o.blind_sensors_destroyed = fields[49] != 0;
    o.blind_scanners = fields[50];
    o.blind_targeted = fields[51];
    o.blind_by_class = fields[52];
    o.hashes.resize(static_cast<size_t>(fields[kOutcomeFields - 1]));
    return read_all(fd, o.hashes.data(), o.hashes.size() * sizeof(uint64_t));
}

// A game process under way, its outcome still in the pipe.
struct Child {
    pid_t pid = -1;
    int fd = -1;
};

inline Child start_child(const std::filesystem::path& folder, Session session)
{
    int fds[2];
    if (pipe(fds) != 0) {
        ADD_FAILURE() << "no pipe";
        return {};
    }
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        if (!session.runtime_dir.empty()) {
            setenv("XDG_RUNTIME_DIR", session.runtime_dir.c_str(), 1);
            setenv("VH_NET_ADDRESS", session.net_address.c_str(), 1);
        }
        play(folder, session);
        const int32_t leaks = session.leaks_between ? 1 : 0;
        const bool ok = write_outcome(fds[1], session.first) && write_outcome(fds[1], session.out) &&
                        write_all(fds[1], &leaks, sizeof leaks) &&
                        write_all(fds[1], &session.report, sizeof session.report);
        close(fds[1]);
        // exit, not _exit: LeakSanitizer checks at exit and then ends the process with its own code.
        std::exit(ok && !::testing::Test::HasFailure() ? 0 : 3);
    }
    close(fds[1]);
    return {child, fds[0]};
}

inline ChildOutcome finish_child(Child child)
{
    ChildOutcome result;
    if (child.pid < 0) {
        return result;
    }
    int32_t leaks = 0;
    if (read_outcome(child.fd, result.first) && read_outcome(child.fd, result.out)) {
        read_all(child.fd, &leaks, sizeof leaks);
        read_all(child.fd, &result.newcomer, sizeof result.newcomer);
    }
    result.leaks_between = leaks != 0;
    close(child.fd);
    int status = 0;
    waitpid(child.pid, &status, 0);
    result.clean_exit = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    EXPECT_TRUE(result.clean_exit) << "the game's process ended with status " << status
                                   << " (a leak, a failed check or a crash: see its output)";
    return result;
}

inline ChildOutcome play_in_child(const std::filesystem::path& folder, Session session)
{
    return finish_child(start_child(folder, std::move(session)));
}

// What a game played in a child process tells its test: "key value" lines appended to a file in
// the game's folder (the child's current folder), read back by the test, the last of a key counting.
inline void note_in(const char* file, const char* key, double value)
{
    std::ofstream out(file, std::ios::app);
    out << key << ' ' << value << '\n';
}

inline std::map<std::string, double> read_notes_in(const std::filesystem::path& folder, const char* file)
{
    std::map<std::string, double> notes;
    std::ifstream in(folder / "game" / file);
    std::string key;
    double value = 0.0;
    while (in >> key >> value) {
        notes[key] = value;
    }
    return notes;
}

// The saved games of the act-two fixture (tests/data/saves/vesk) as the game folder's only ones.
inline void lay_vesk_saves(const std::filesystem::path& folder)
{
    const std::filesystem::path saves = folder / "game" / "savegame";
    std::filesystem::remove_all(saves);
    std::filesystem::create_directories(saves);
    for (const char* name : {"savegame.sav", "saveg01.sav"}) {
        std::filesystem::copy_file(std::filesystem::path(VH_SOURCE_DIR "/tests/data/saves/vesk") / name, saves / name);
    }
}

// The demo laid out under the scratch name, with the player's options of the cheap picture:
// untextured, unlit by highlights. The game plays the same; the frames cost less to draw under
// the sanitizers. Empty when the layout failed.
inline std::filesystem::path lay_out_cheap_demo(const char* name)
{
    const std::filesystem::path folder = testtmp::layOutDemo(name);
    if (!folder.empty()) {
        std::ifstream in(folder / "game" / "options.cfg");
        std::ofstream out(folder / "options.cfg");
        for (std::string line; std::getline(in, line);) {
            if (line.rfind("texture_off", 0) == 0) {
                line = "texture_off = 1";
            } else if (line.rfind("specular", 0) == 0) {
                line = "specular = 0";
            }
            out << line << '\n';
        }
    }
    return folder;
}

inline const char* recordings()
{
    return VH_SOURCE_DIR "/tests/data/recordings";
}


// The same frames at the same requests from request from_request on.
inline void expect_same_game(const Outcome& first, const Outcome& second, int from_request = 0)
{
    EXPECT_EQ(first.requests, second.requests);
    const size_t common = std::min(first.hashes.size(), second.hashes.size());
    for (size_t i = static_cast<size_t>(std::max(0, from_request - 1) / kHashEvery); i < common; ++i) {
        ASSERT_EQ(first.hashes[i], second.hashes[i]) << "the runs part at request " << (i + 1) * kHashEvery;
    }
    EXPECT_EQ(first.hashes.size(), second.hashes.size());
}

// A recording played twice, each run in a fresh process.
inline std::pair<ChildOutcome, ChildOutcome> play_twice(const std::filesystem::path& folder, const std::string& recording)
{
    Session session;
    session.play_from = recording;
    ChildOutcome first = play_in_child(folder, session);
    return {std::move(first), play_in_child(folder, session)};
}

}  // namespace missionplay
