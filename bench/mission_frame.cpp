// One whole game frame of the demo mission with N ships fighting: the real game (its start-up,
// the demo data laid out by scripts/demo) launched into the demo system through its menus, then filled with Vask raiders and marauders against TVS escorts up to N ships, each
// ordered to attack a ship of the other side. One iteration is one input request of the game's
// own loop: the frame's script, AI, motion, weapons, collisions, HUD and the 640 x 480 render on
// the 16-bit device, and the present into the window's texture (SDL's dummy driver, whose window
// nobody sees, takes no copy to the screen). The clock is stepped 1/60 s per request.
// frame_fraction is the time of one frame over a 60 fps frame of 16.667 ms; ships is
// how many still flew at the end; light_cost is the time of frames with dynamic lights (the
// game's way) over frames without them, measured after the timed loop on frames that take
// turns, lit and unlit, so that both see the same battle.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "engine/light.h"
#include "engine/object.h"
#include "game/ai/core/rshipai.h"
#include "game/script/dialog.h"
#include "game/script/export.h"
#include "game/script/handles.h"
#include "game/script/shipops.h"
#include "game/shell/main.h"
#include "game/shell/view.h"
#include "game/ship/ship.h"
#include "game/ship/ship_services.h"
#include "game/space/location.h"
#include "game/space/warp.h"
#include "game/station/station.h"
#include "game/ui/mainmenu.h"
#include "game/ui/window.h"
#include "game/ui/winmgr.h"
#include "host/host_input.h"
#include "tests/support/hand_input.h"
#include "host/host_time.h"
#include "host/host_window.h"
#include "zwk/debug.h"
#include "zwk/input.h"
#include "zwk/mouse.h"
#include "zwk/win.h"
#include "zwk/winmain.h"

namespace {

constexpr uint32_t kStepMs = 17;
// Requests flown after the launch before the ships are added, and after, before timing.
constexpr int kSettle = 60;
constexpr int kWarmUp = 120;
// A launch that has not reached space by then failed.
constexpr int kLaunchLimit = 3000;
// Frames of each kind in the lit / unlit comparison.
constexpr int kLightPairs = 240;

int Quiet(const char*)
{
    return 0;
}

int g_request = 0;

// The station-screen variant: the science station opened over the battle in Vesk Reach (its
// nebula and gas cloud), its frames timed from one request to the next by the background task
// (the station runs its own input loop inside the request that opened it), then left by Escape.
constexpr int kStationFrames = 240;
constexpr int kStationSettle = 30;
bool g_timing_station = false;
// The captain's log that opens the flight is closed, as a player closes it. The log runs its own
// loop of frames inside the request that opened it; frames with it up are counted, and none may
// fall in the timed loop, which measures open flight (or the station's screen).
int g_log_frames = 0;
int g_station_frames = 0;
double g_station_seconds = 0.0;
std::chrono::steady_clock::time_point g_station_last;

void Tap(uint8_t scan)
{
    host_keyboard_push(scan, 1);
    host_keyboard_push(scan, 0);
}

void TimeStationFrame()
{
    if (!g_timing_station || stationScreenIsUp() == 0) {
        return;
    }
    const auto now = std::chrono::steady_clock::now();
    ++g_station_frames;
    if (g_station_frames > kStationSettle) {
        g_station_seconds += std::chrono::duration<double>(now - g_station_last).count();
    }
    g_station_last = now;
    if (g_station_frames == kStationSettle + kStationFrames) {
        Tap(1);  // Escape: back to the space view
    }
}

// The launch a player makes: NEW GAME, the briefing's options, Space through its lines.
void Launch()
{
    const int since = g_request % 30;
    Rect32 r{};
    const int previous = windowGetCurrent();
    const WindowButton* b = mainMenuIsActive() != 0 && windowSelect("fullscreen") >= 0 ? windowButtonFind("NEW GAME") : nullptr;
    if (b != nullptr) {
        testinput::clickStep(since, windowGetX() + b->x + b->width / 2, windowGetY() + b->y + b->height / 2);
    } else if (dialogOptionWindow() >= 0 && win_get_rect(dialogOptionWindow(), &r) == 0) {
        testinput::clickStep(since, (r.left + r.right) / 2, r.top + testinput::kFirstOptionDown);
    } else if (dialogRunning() != 0 && since == 10) {
        host_keyboard_push(57, 1);
        host_keyboard_push(57, 0);
    }
    windowSelectIndex(previous);
}

void Step()
{
    host_clock_step(kStepMs);
    ++g_request;
    if (mainInSpace() == 0) {
        Launch();
    } else if (interpretCaptainsLogRunning() != 0) {
        ++g_log_frames;
        if (g_request % 30 == 10) {
            Tap(57);  // Space: the captain's log closes
        }
    }
    TimeStationFrame();
}

double TimedFrame(bool lit)
{
    lightSetDynamic(lit ? 1 : 0);
    const auto start = std::chrono::steady_clock::now();
    windowGetInput();
    const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
    return spent.count();
}

// Lit over unlit frame time; pairs alternate which comes first.
double LightCost()
{
    double lit = 0.0;
    double unlit = 0.0;
    for (int i = 0; i < kLightPairs; ++i) {
        const bool lit_first = i % 2 == 0;
        const double a = TimedFrame(lit_first);
        const double b = TimedFrame(!lit_first);
        lit += lit_first ? a : b;
        unlit += lit_first ? b : a;
    }
    lightSetDynamic(1);
    return unlit > 0.0 ? lit / unlit : 0.0;
}

int CountShips()
{
    int n = 0;
    for (Ship* ship = shipNext(nullptr); ship != nullptr; ship = shipNext(ship)) {
        n += shipIsAlive(ship);
    }
    return n;
}

// Where the added ships gather: the system's origin, or the flagship after its warp.
Vec3 g_origin{};

Ship* AddShip(const char* type, float x, float y, float z, int team)
{
    Ship* ship = interpretLookupShip(interpretLoadShipAt(type, g_origin.x + x, g_origin.y + y, g_origin.z + z));
    if (ship != nullptr) {
        ship->team = team;
    }
    return ship;
}

// The demo's ships and the added ones, two sides, each ship attacking one of the other side.
bool FillBattle(int ships)
{
    Ship* player = shipGetPlayer();
    if (player == nullptr) {
        return false;
    }
    std::vector<Ship*> sides[2];
    int hostile_team = -1;
    for (Ship* ship = shipNext(nullptr); ship != nullptr; ship = shipNext(ship)) {
        if (shipIsAlive(ship) == 0) {
            continue;
        }
        const bool ours = ship->team == player->team;
        sides[ours ? 0 : 1].push_back(ship);
        if (!ours) {
            hostile_team = ship->team;
        }
    }
    if (hostile_team < 0) {
        hostile_team = player->team + 1;
    }
    for (int i = CountShips(); i < ships; ++i) {
        const bool ours = sides[0].size() <= sides[1].size();
        const float row = static_cast<float>(i / 2) * 60.0f;
        const float x = (i % 4 < 2 ? -1.0f : 1.0f) * (100.0f + row);
        Ship* ship = ours ? AddShip("TVS Kite", x, 20.0f * (i % 3), -200.0f - row, player->team)
                          : AddShip(i % 3 == 0 ? "Vask Marauder" : "Vask Raider", x, -20.0f * (i % 3), 2200.0f + row,
                                    hostile_team);
        if (ship == nullptr) {
            return false;
        }
        sides[ours ? 0 : 1].push_back(ship);
    }
    for (int side = 0; side < 2; ++side) {
        for (size_t i = 0; i < sides[side].size(); ++i) {
            Ship* ship = sides[side][i];
            if (ship == player || sides[1 - side].empty()) {
                continue;
            }
            if (RShipAI* ai = GetShipAI(ship)) {
                ai->Order("attack", 0, sides[1 - side][i % sides[1 - side].size()]);
            }
        }
    }
    return true;
}

// The flagship straight to Vesk Reach, as the helm's warp puts it there, and a few requests for
// the system to be entered; the battle then gathers round it.
bool WarpToVesk()
{
    Ship* player = shipGetPlayer();
    int quadrant[3];
    int sector[3];
    int system[3];
    if (player == nullptr || player->model == nullptr ||
        spaceGetPositionByName("Vesk Reach", quadrant, sector, system) == 0) {
        return false;
    }
    // The warp order's departure check and arrival, without the flight between.
    warpSetDestination(player, quadrant, sector, system, 0);
    if (warpPreWarpCheck(player) == 0) {
        return false;
    }
    shipSetGalaxyPosition(player, quadrant, sector, system);
    warpCompleteCallback(player);
    for (int i = 0; i < kSettle; ++i) {
        windowGetInput();
    }
    g_origin = player->model->position;
    g_origin.z += 400.0f;
    return true;
}

void MissionFrame(benchmark::State& state, bool station)
{
    const char* tmp = std::getenv("TMPDIR");
    const std::string dir = std::string(tmp != nullptr ? tmp : "/tmp") + "/bench_mission_frame_" + std::to_string(getpid());
    const std::string layout = "rm -rf " + dir + " && " VH_SOURCE_DIR "/scripts/demo " VH_BINARY_DIR " " + dir + " >/dev/null";
    if (std::system(layout.c_str()) != 0) {
        state.SkipWithError("the demo could not be laid out");
        return;
    }
    const std::filesystem::path previous = std::filesystem::current_path();
    const std::string exe = dir + "/vornhall";
    std::vector<char*> args = {const_cast<char*>(exe.c_str()), nullptr};
    const DebugOutputFn quiet_before = debug_get_output();
    debug_set_output(Quiet);
    // VH_BENCH_LOG names a file for the game's debug output instead.
    if (const char* log = std::getenv("VH_BENCH_LOG"); log != nullptr) {
        debug_use_log(log, "wt");
    }
    host_set_stepped_clock(true, 1000);
    mainResetFrameState();
    if (host_init() != 0) {
        state.SkipWithError("no display");
        return;
    }
    host_set_window_proc(main_window_proc);
    app_state.active = 1;
    host_input_reset();
    if (mainStartUp(1, args.data()) != 0) {
        state.SkipWithError("the game did not start");
        host_shutdown();
        return;
    }
    g_request = 0;
    input_add_background_task(Step);
    while (mainInSpace() == 0 && g_request < kLaunchLimit) {
        windowGetInput();
    }
    for (int i = 0; i < kSettle; ++i) {
        windowGetInput();
    }
    g_origin = Vec3{};
    if (station && !WarpToVesk()) {
        state.SkipWithError("the flagship could not warp to Vesk Reach");
    }
    const bool ready = mainInSpace() != 0 && FillBattle(static_cast<int>(state.range(0)));
    if (!ready) {
        state.SkipWithError("the battle could not be set up");
    } else {
        for (int i = 0; i < kWarmUp; ++i) {
            windowGetInput();
        }
        g_log_frames = 0;
        if (station) {
            // The science station, as its key opens it: its own loop runs until it is left.
            g_station_frames = 0;
            g_station_seconds = 0.0;
            g_timing_station = true;
            for (auto _ : state) {
                stationEnterScience(shipGetPlayer());
            }
            g_timing_station = false;
            const int timed = std::max(0, g_station_frames - kStationSettle);
            state.counters["station_frames"] = timed;
            state.counters["frame_fraction"] = timed > 0 ? g_station_seconds / timed / 0.016667 : 0.0;
        } else {
            for (auto _ : state) {
                windowGetInput();
            }
            state.counters["frame_fraction"] =
                benchmark::Counter(static_cast<double>(state.iterations()) * 0.016667,
                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
        }
        if (g_log_frames != 0) {
            state.SkipWithError("the captain's log was up in the timed frames");
        }
        state.counters["ships"] = CountShips();
        state.counters["light_cost"] = LightCost();
    }
    input_remove_background_task(Step);
    mainShutDown();
    // The exported variables live until the process ends; the next run starts the game again in
    // this one, whose menu script declares them anew.
    exportReset();
    host_shutdown();
    host_set_stepped_clock(false, 0);
    debug_set_output(quiet_before);
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(dir);
}

void BM_MissionFrame(benchmark::State& state)
{
    MissionFrame(state, false);
}

// The science station's screen up over the battle, in Vesk Reach: one iteration is the whole
// station visit, and frame_fraction is its mean frame.
void BM_MissionFrame_Station(benchmark::State& state)
{
    MissionFrame(state, true);
}

BENCHMARK(BM_MissionFrame)->Arg(8)->Arg(30)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MissionFrame_Station)->Arg(30)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
