// Playshot: the game itself (its start-up, main loop and front-end script) for a number of input
// requests, with clicks and keys injected at set requests, then the shown picture as a 24-bit BMP.
// What `scripts/run --frames N --shot FILE` runs, so a picture of the game needs no display.
//
//   playshot --frames N [--shot FILE] [--click AT:X:Y]... [--key AT:CODE]... [game switches]
//
// --frames N       stop after N input requests (each runs one game frame), paced at 60 a second
// --shot FILE      where the picture goes (default "game.bmp", in the game folder)
// --shot-at AT:FILE  also the picture shown at request AT, in FILE (as often as wanted)
// --click AT:X:Y   at request AT, the pointer moves to (X, Y) and the left button clicks
// --key AT:CODE[:HOLD]  at request AT, the key of that scan code is pressed, and released HOLD
//                  requests later (at once without HOLD): a held key (a weapon's fire) needs HOLD
// --stations      every change of the station screen up ("station ID at REQUEST", 0 for none)
//                  on standard error, to find the requests worth a picture in a recording
// --step MS        a fixed time step: the clock advances MS milliseconds at every request and
//                  nothing waits on the wall clock, so the same input plays the same game
// --record FILE    the game's input recorder writes every key and mouse event to FILE
// --play FILE      the game's input recorder plays FILE back instead of live input
//                  With --record or --play the ships' learned memory starts from the shipped data
//                  and is thrown away at the end (what an earlier run in the folder learned would
//                  make the AI fly another game), so a recording plays the same game every time.
// --drop-shields AT  at request AT, every shield facing of the player's target ship collapses as
//                  under fire (to try boarding by the security station without a long fight)
// --ships MS       in a network game, at the first request of every MS milliseconds of the
//                  network clock, every ship's network id, name, position, hull and shields, its
//                  target ship and the ship that last hit it (network ids, 0 for none) on standard
//                  output ("ships PERIOD at MS ..."), each followed by the ship's nose direction in
//                  world axes ("facing PERIOD ID X Y Z"), so that two copies can be compared;
//                  then the hits each ship took on this copy so far, by the ship that dealt them
//                  ("hits PERIOD ID by ID damage D in N": D their damage to shields and hull, N
//                  its parts, one for a shield's share of a hit and one for the hull's; a ship's
//                  own copy resolves the hits on it, the others count none); and at every
//                  frame that changes the player's target ship, "target at MS ID TARGET"
// --input FILE     input given while the game runs: the lines another program appends to FILE,
//                  read a few times a second, each acting from the next request as its switch
//                  would ("click X Y", "key CODE [HOLD]", "shot FILE"; "quit" ends the run as the
//                  last request does), so that a test can answer what the game shows
// --pages          every change of the lobby's page ("page N at REQUEST", -1 for none) on
//                  standard error
// --mix FILE       with --step: every sample the stepped clock mixes goes to FILE instead of the
//                  audio device (raw signed 16-bit stereo, native byte order, at the rate printed
//                  at the end as "playshot: mix RATE Hz"), none lost however fast the game runs;
//                  a write that fails (a full disk) ends the run with exit code 1
// A recording starts at the third request and a playback at the first, both before that
// request's frame: a recorded event plays about two requests after the one that read it, so
// played input reaches the game near the request it was read at in the recording.
// After the picture the game is asked to quit; a station screen still up is left, and a menu still
// open is left through its quit confirmation (Escape, then 'c'; from a screen that keeps Escape to
// itself the confirmation is put up directly). A game still running 1800 requests after the quit
// is ended with exit code 3.
#include "engine/object.h"
#include "game/base/debrief.h"
#include "game/qvnet/lobby.h"
#include "game/qvnet/peerconn.h"
#include "game/qvnet/session.h"
#include "game/sound/sound.h"
#include "game/ship/shield.h"
#include "game/ship/resource.h"
#include "game/ship/ship.h"
#include "game/ship/ship_callbacks.h"
#include "game/ship/ship_target.h"
#include "game/shell/main.h"
#include "game/station/station.h"
#include "game/ui/mainmenu.h"
#include "game/ui/winmgr.h"
#include "host/host_audio.h"
#include "host/host_input.h"
#include "host/host_time.h"
#include "host/host_video.h"
#include "host/host_window.h"
#include "tools/display_shot.h"
#include "tools/learn_folder.h"
#include "zwk/input.h"
#include "zwk/mouse.h"
#include "zwk/record.h"
#include "zwk/screen.h"
#include "zwk/winmain.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr int kScanEscape = 1;
constexpr int kScanC = 46;
// Requests after the quit within which the game must have ended.
constexpr int kQuitLimit = 1800;

struct Action {
    int at;
    bool click;
    int x, y, code;
    int hold;  // keys: requests between the press and the release
};

struct Shot {
    int at;
    std::string file;
};

struct Options {
    int frames = 0;
    std::vector<Shot> shots;
    std::string shot = "game.bmp";
    int step_ms = 0;
    bool stations = false;
    std::string record;
    std::string play;
    int ships_ms = 0;
    int drop_shields_at = -1;
    std::string input;
    bool pages = false;
    std::string mix;
    std::vector<Action> actions;
    std::vector<char*> game_args;
};

Options g_options;
int g_requests = 0;
bool g_shot_taken = false;
bool g_shot_ok = true;
// A recording could not be played or written.
bool g_failed = false;
int g_quit_at = -1;
FILE* g_mix = nullptr;
int g_mix_rate = 0;
// A write to the --mix file came up short: the file is not the whole mix.
bool g_mix_failed = false;

bool parse_action(const char* text, bool click, Action* out)
{
    Action a{};
    a.click = click;
    const int n = click ? std::sscanf(text, "%d:%d:%d", &a.at, &a.x, &a.y)
                        : std::sscanf(text, "%d:%d:%d", &a.at, &a.code, &a.hold);
    if ((click ? n != 3 : n < 2) || a.at < 0 || a.hold < 0) {
        return false;
    }
    *out = a;
    return true;
}

bool parse(int argc, char** argv, Options* o)
{
    o->game_args.push_back(argv[0]);
    for (int i = 1; i < argc; ++i) {
        const bool value = i + 1 < argc;
        if (std::strcmp(argv[i], "--frames") == 0 && value) {
            o->frames = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--shot") == 0 && value) {
            o->shot = argv[++i];
        } else if (std::strcmp(argv[i], "--shot-at") == 0 && value) {
            const char* colon = std::strchr(argv[++i], ':');
            const int at = std::atoi(argv[i]);
            if (colon == nullptr || colon[1] == '\0' || at <= 0) {
                std::fprintf(stderr, "playshot: bad --shot-at %s\n", argv[i]);
                return false;
            }
            o->shots.push_back(Shot{at, colon + 1});
        } else if (std::strcmp(argv[i], "--stations") == 0) {
            o->stations = true;
        } else if (std::strcmp(argv[i], "--pages") == 0) {
            o->pages = true;
        } else if (std::strcmp(argv[i], "--mix") == 0 && value) {
            o->mix = argv[++i];
        } else if (std::strcmp(argv[i], "--input") == 0 && value) {
            o->input = argv[++i];
        } else if (std::strcmp(argv[i], "--step") == 0 && value) {
            o->step_ms = std::atoi(argv[++i]);
            if (o->step_ms <= 0) {
                std::fprintf(stderr, "playshot: bad --step %s\n", argv[i]);
                return false;
            }
        } else if (std::strcmp(argv[i], "--record") == 0 && value) {
            o->record = argv[++i];
        } else if (std::strcmp(argv[i], "--play") == 0 && value) {
            o->play = argv[++i];
        } else if (std::strcmp(argv[i], "--drop-shields") == 0 && value) {
            o->drop_shields_at = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--ships") == 0 && value) {
            o->ships_ms = std::atoi(argv[++i]);
            if (o->ships_ms <= 0) {
                std::fprintf(stderr, "playshot: bad --ships %s\n", argv[i]);
                return false;
            }
        } else if ((std::strcmp(argv[i], "--click") == 0 || std::strcmp(argv[i], "--key") == 0) && value) {
            Action a{};
            if (!parse_action(argv[i + 1], argv[i][2] == 'c', &a)) {
                std::fprintf(stderr, "playshot: bad %s %s\n", argv[i], argv[i + 1]);
                return false;
            }
            o->actions.push_back(a);
            ++i;
        } else {
            o->game_args.push_back(argv[i]);
        }
    }
    o->game_args.push_back(nullptr);
    if (!o->record.empty() && !o->play.empty()) {
        std::fprintf(stderr, "playshot: --record and --play exclude each other\n");
        return false;
    }
    if (!o->mix.empty() && o->step_ms <= 0) {
        std::fprintf(stderr, "playshot: --mix needs --step\n");
        return false;
    }
    return o->frames > 0;
}

// Appends stereo 16-bit frames to the --mix file; after the first short write (a full disk) the
// rest is dropped and the run ends in failure.
void write_mix(const int16_t* frames, size_t count)
{
    if (g_mix_failed) {
        return;
    }
    if (std::fwrite(frames, 4, count, g_mix) != count) {
        std::fprintf(stderr, "playshot: cannot write %s: %s\n", g_options.mix.c_str(), std::strerror(errno));
        g_mix_failed = true;
    }
}

// What the stepped clock mixed since the last request, appended to the --mix file.
void take_mix()
{
    HostDirectSound* ds = soundGetDirectSound();
    if (g_mix == nullptr || ds == nullptr) {
        return;
    }
    g_mix_rate = host_ds_output_rate(ds);
    static int16_t frames[2 * 4096];
    // Frames the clock's steps owed the device and the frames written: where the output was
    // stopped (the game paused, the sound restarting) the device would have played silence.
    static uint64_t owed = 0;
    static uint64_t written = 0;
    owed += static_cast<uint64_t>(g_options.step_ms) * static_cast<uint64_t>(g_mix_rate);
    for (int n = host_ds_take_stepped(ds, frames, 4096); n > 0; n = host_ds_take_stepped(ds, frames, 4096)) {
        write_mix(frames, static_cast<size_t>(n));
        written += static_cast<uint64_t>(n);
    }
    const uint64_t step = static_cast<uint64_t>(g_options.step_ms) * static_cast<uint64_t>(g_mix_rate) / 1000;
    std::memset(frames, 0, sizeof frames);
    while (written + step < owed / 1000) {
        const uint64_t n = std::min<uint64_t>(4096, owed / 1000 - step - written);
        write_mix(frames, static_cast<size_t>(n));
        written += n;
    }
}

bool save_shown_picture(const std::string& name)
{
    if (!tools::save_display_bmp(name, "playshot")) {
        return false;
    }
    std::printf("playshot: %d requests, picture in %s\n", g_requests, name.c_str());
    return true;
}

// The hits each ship took on this copy, by the ship that dealt them (network ids, 0 for none),
// as the damage callbacks hear them: their damage (shield charge paid and hull damage) and its
// parts. Only a ship's owner resolves the hits on it, so only its copy counts them.
struct Hits {
    uint32_t ship;
    uint32_t by;
    double damage;
    int count;
};
Hits g_hits[64];
int g_hit_count = 0;

void count_hit(Ship* ship, int /*type*/, float amount, Ship* attacker)
{
    if (ship == nullptr || ship->netId == 0 || !(amount > 0.0f)) {
        return;
    }
    const uint32_t by = attacker != nullptr ? attacker->netId : 0u;
    Hits* h = g_hits;
    while (h < g_hits + g_hit_count && (h->ship != ship->netId || h->by != by)) {
        ++h;
    }
    if (h == g_hits + g_hit_count) {
        if (g_hit_count == static_cast<int>(std::size(g_hits))) {
            return;
        }
        *h = Hits{ship->netId, by, 0.0, 0};
        ++g_hit_count;
    }
    h->damage += static_cast<double>(amount);
    ++h->count;
}

// Every change of the player's target ship, at the frame it happens: "target at MS ID TARGET"
// (network time and ids, 0 for none), so that a test tells a key's target from the ones the
// auto-targeting picks seconds apart.
void print_player_target()
{
    static uint32_t shown = 0;
    static uint32_t shownFor = 0;
    const Ship* player = shipGetPlayer();
    if (player == nullptr || player->netId == 0) {
        return;
    }
    const Ship* target = player->targetKind == kTargetShip ? static_cast<const Ship*>(player->target) : nullptr;
    const uint32_t id = target != nullptr ? target->netId : 0u;
    if (id != shown || player->netId != shownFor) {
        shown = id;
        shownFor = player->netId;
        std::printf("target at %u %08x %08x\n", netGetTime(), player->netId, id);
        std::fflush(stdout);
    }
}

// The ships of a running network game at each new period of the network clock: the period's
// number and the network time of the print, then one line a ship, network id first.
void print_ships()
{
    static uint32_t last = 0;
    if (g_options.ships_ms <= 0 || netIsMultiplayer() == 0 || netGetGamePhase() < 4) {
        return;
    }
    print_player_target();
    const uint32_t now = netGetTime();
    const uint32_t period = now / static_cast<uint32_t>(g_options.ships_ms);
    if (period == last) {
        return;
    }
    last = period;
    // Once a print: the ship module's start clears its callbacks.
    shipRemoveDamageCallback(count_hit);
    shipAddDamageCallback(count_hit);
    for (Ship* ship = shipNext(nullptr); ship != nullptr; ship = shipNext(ship)) {
        if (ship->netId == 0 || ship->model == nullptr) {
            continue;
        }
        float shields = 0.0f;
        for (const Resource* facing : ship->shieldFacings) {
            shields += facing != nullptr ? facing->charge : 0.0f;
        }
        const float* p = &ship->model->position.x;
        const Ship* target = ship->targetKind == kTargetShip ? static_cast<const Ship*>(ship->target) : nullptr;
        std::printf("ships %u at %u %08x %.1f %.1f %.1f hull %.3f shields %.1f alive %d target %08x by %08x %s\n",
                    period, now, ship->netId, static_cast<double>(p[0]), static_cast<double>(p[1]),
                    static_cast<double>(p[2]), ship->hull != nullptr ? static_cast<double>(ship->hull->efficiency) : -1.0,
                    static_cast<double>(shields), shipIsAlive(ship), target != nullptr ? target->netId : 0u,
                    ship->lastAttacker != nullptr ? ship->lastAttacker->netId : 0u, ship->name);
        // The ship's nose (its model's z axis) in world axes, on a line of its own.
        const Mat3& m = ship->model->orientation;
        std::printf("facing %u %08x %.3f %.3f %.3f\n", period, ship->netId, static_cast<double>(m.m[0][2]),
                    static_cast<double>(m.m[1][2]), static_cast<double>(m.m[2][2]));
    }
    for (const Hits* h = g_hits; h < g_hits + g_hit_count; ++h) {
        std::printf("hits %u %08x by %08x damage %.1f in %d\n", period, h->ship, h->by, h->damage, h->count);
    }
    std::fflush(stdout);
}

// Every shield facing of the player's target collapses as under fire: empty, and held empty for
// the collapse's delay.
void drop_target_shields()
{
    Ship* player = shipGetPlayer();
    if (player == nullptr || player->targetKind != kTargetShip || player->target == nullptr) {
        std::fprintf(stderr, "playshot: no target ship to drop the shields of\n");
        return;
    }
    Ship* target = static_cast<Ship*>(player->target);
    for (Resource* facing : target->shieldFacings) {
        if (facing != nullptr) {
            shieldTakeHitLocal(facing, facing->charge + 1.0f);
        }
    }
    std::printf("playshot: the shields of %s are down\n", target->name);
}

// The lines appended to the --input file since the last look, each turned into an action from
// the next request (or a picture, or the end of the run). A line still being written waits.
void read_input()
{
    static std::FILE* in = nullptr;
    static std::string partial;
    if (in == nullptr && (in = std::fopen(g_options.input.c_str(), "r")) == nullptr) {
        return;
    }
    char chunk[256];
    while (std::fgets(chunk, sizeof chunk, in) != nullptr) {
        partial += chunk;
        if (partial.empty() || partial.back() != '\n') {
            continue;
        }
        char word[16] = "";
        char file[200] = "";
        Action a{};
        a.at = g_requests + 1;
        if (std::sscanf(partial.c_str(), "click %d %d", &a.x, &a.y) == 2) {
            a.click = true;
            g_options.actions.push_back(a);
        } else if (std::sscanf(partial.c_str(), "key %d %d", &a.code, &a.hold) >= 1 && a.hold >= 0) {
            g_options.actions.push_back(a);
        } else if (std::sscanf(partial.c_str(), "shot %199s", file) == 1) {
            g_options.shots.push_back(Shot{a.at, file});
        } else if (std::sscanf(partial.c_str(), "%15s", word) == 1 && std::strcmp(word, "quit") == 0) {
            g_options.frames = std::min(g_options.frames, a.at);
        } else {
            std::fprintf(stderr, "playshot: input line not understood: %s", partial.c_str());
        }
        partial.clear();
    }
    std::clearerr(in);
}

void press_key(int code, bool down)
{
    host_keyboard_push(static_cast<uint8_t>(code), down ? 1 : 0);
}

void press_key(int code)
{
    press_key(code, true);
    press_key(code, false);
}

// Runs inside every input request, before the game's frame.
void tick()
{
    if (g_options.step_ms > 0) {
        host_clock_step(static_cast<uint32_t>(g_options.step_ms));
    } else {
        // Timed things (animations, the column) move on the wall clock: pace the requests like
        // frames of a 60 Hz display.
        static uint32_t next = host_tick_count();
        const uint32_t now = host_tick_count();
        if (static_cast<int32_t>(next - now) > 0) {
            host_sleep_ms(next - now);
        }
        next = (static_cast<int32_t>(next - now) < -100 ? now : next) + 16;
    }
    ++g_requests;
    take_mix();
    print_ships();
    if (!g_options.input.empty() && g_requests % 6 == 0) {
        read_input();
    }
    if (g_options.pages) {
        static int shown = -1;
        const int now = lobbyCurrentPage();
        if (now != shown) {
            shown = now;
            std::fprintf(stderr, "playshot: page %d at %d\n", now, g_requests);
        }
    }
    if (g_options.stations) {
        static int shown = 0;
        const int now = stationScreenIsUp() != 0 ? stationGetCurrent() : 0;
        if (now != shown) {
            shown = now;
            std::fprintf(stderr, "playshot: station %d at %d\n", now, g_requests);
        }
    }
    // A recording that cannot be played or written ends the run as a failure: live input in its
    // place would pass for the game it stands for.
    if (g_requests == 1 && !g_options.play.empty() &&
        input_playback_start(g_options.play.c_str(), 0, nullptr) == 0) {
        std::fprintf(stderr, "playshot: cannot play %s\n", g_options.play.c_str());
        g_failed = true;
        g_shot_taken = true;
        mainQuit();
        g_quit_at = g_requests;
    }
    if (g_requests == 3 && !g_options.record.empty() && input_record_start(g_options.record.c_str()) == 0) {
        std::fprintf(stderr, "playshot: cannot record to %s\n", g_options.record.c_str());
        g_failed = true;
        g_shot_taken = true;
        mainQuit();
        g_quit_at = g_requests;
    }
    // A click is the pointer's move at its request, the press two later (a button takes a press
    // only once the pointer is over it) and the release three after that.
    for (const Action& a : g_options.actions) {
        if (a.click && a.at == g_requests) {
            // The pointer follows the device's motion, so it is moved the way a hand would.
            int x = 0;
            int y = 0;
            mouse_get_position(&x, &y);
            host_mouse_push_motion(a.x - x, a.y - y);
        } else if (a.click && a.at + 2 == g_requests) {
            host_mouse_push_button(0, 1);
        } else if (a.click && a.at + 5 == g_requests) {
            host_mouse_push_button(0, 0);
        } else if (!a.click && a.at == g_requests) {
            press_key(a.code, true);
            if (a.hold == 0) {
                press_key(a.code, false);
            }
        } else if (!a.click && a.hold > 0 && a.at + a.hold == g_requests) {
            press_key(a.code, false);
        }
    }
    if (g_requests == g_options.drop_shields_at) {
        drop_target_shields();
    }
    for (const Shot& shot : g_options.shots) {
        if (shot.at == g_requests && !save_shown_picture(shot.file)) {
            g_shot_ok = false;
        }
    }
    if (!g_shot_taken && g_requests >= g_options.frames) {
        g_shot_taken = true;
        g_shot_ok = save_shown_picture(g_options.shot) && g_shot_ok;
        mainQuit();
        g_quit_at = g_requests;
    }
    // A station screen up runs its own loop, which the quit does not end: it is left first.
    if (g_quit_at >= 0 && stationScreenIsUp() != 0) {
        stationRequestLeave();
    }
    // The lobby's pages keep the menu's multiplayer row, and its keys, to themselves: the lobby is
    // closed first, as its Cancel would.
    if (g_quit_at >= 0 && lobbyCurrentPage() >= 0) {
        lobbySetScreen(-1);
    }
    // The quit confirmation of an open menu: Escape opens it, 'c' confirms. Screens that keep
    // Escape to themselves (the quick battle, the mission builder, the crew ranking) are left
    // for the confirmation directly once Escape has had its chance.
    if (g_quit_at >= 0 && mainMenuIsActive() != 0) {
        const int since = g_requests - g_quit_at;
        if (since % 40 == 5) {
            press_key(kScanEscape);
        } else if (since % 40 == 15 && since > 40 && mainMenuCurrentScreen() != kMenuQuit) {
            mainMenuSetCurrentScreen(kMenuQuit);
        } else if (since % 40 == 25) {
            press_key(kScanC);
        }
    }
    // Whatever holds the game after that (a wait that no key ends), the picture is taken: the
    // run ends rather than spin on.
    if (g_quit_at >= 0 && g_requests - g_quit_at > kQuitLimit) {
        std::fprintf(stderr, "playshot: the game did not end %d requests after the quit; ended\n", kQuitLimit);
        std::fflush(stdout);
        tools::learn_forget();
        std::_Exit(g_shot_ok ? 3 : 1);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (!parse(argc, argv, &g_options)) {
        std::fprintf(stderr, "usage: playshot --frames N [--shot FILE] [--shot-at AT:FILE]... [--stations] [--click AT:X:Y]... [--key AT:CODE]... [--step MS] [--record FILE | --play FILE] [--ships MS] [--drop-shields AT] [--input FILE] [--pages] [--mix FILE]\n");
        return 2;
    }
    if (host_init() != 0) {
        std::fprintf(stderr, "playshot: no display\n");
        return 1;
    }
    // The requests keep their own pace (or the stepped clock's).
    host_set_frame_pacing(0);
    host_set_window_proc(main_window_proc);
    app_state.active = 1;
    if (g_options.step_ms > 0) {
        host_set_stepped_clock(true, 1000);
    }
    if (!g_options.mix.empty()) {
        g_mix = std::fopen(g_options.mix.c_str(), "wb");
        if (g_mix == nullptr) {
            std::fprintf(stderr, "playshot: cannot write %s\n", g_options.mix.c_str());
            host_shutdown();
            return 1;
        }
        host_ds_capture_stepped(1);
    }
    const int game_argc = static_cast<int>(g_options.game_args.size()) - 1;
    if (mainStartUp(game_argc, g_options.game_args.data()) != 0) {
        host_shutdown();
        return 0;
    }
    // A recording to play is looked for before the game starts playing live.
    if (!g_options.play.empty()) {
        std::FILE* recording = std::fopen(g_options.play.c_str(), "rb");
        if (recording == nullptr) {
            std::fprintf(stderr, "playshot: cannot play %s: %s\n", g_options.play.c_str(), std::strerror(errno));
            mainShutDown();
            host_shutdown();
            return 1;
        }
        std::fclose(recording);
    }
    if (!g_options.record.empty() || !g_options.play.empty()) {
        tools::learn_in("");
    }
    input_add_background_task(tick);
    // The game's own loop, so that injected keys reach the key functions as they do in play.
    mainLoop();
    input_remove_background_task(tick);
    // What the mission's script left for its debriefing: how the flight ended.
    for (const DebriefBlock* b = mainGetDebriefBlocks(); b != nullptr; b = b->next) {
        if (b->text != nullptr) {
            std::fprintf(stderr, "playshot: debriefing: %s\n", b->text);
        }
    }
    take_mix();
    mainShutDown();
    if (g_mix != nullptr) {
        // Buffered frames reach the disk at the close: its failure is a short file too.
        if (std::fclose(g_mix) != 0 && !g_mix_failed) {
            std::fprintf(stderr, "playshot: cannot write %s: %s\n", g_options.mix.c_str(), std::strerror(errno));
            g_mix_failed = true;
        }
        g_mix = nullptr;
        host_ds_capture_stepped(0);
        std::fprintf(stderr, "playshot: mix %d Hz\n", g_mix_rate);
    }
    host_shutdown();
    host_set_stepped_clock(false, 0);
    tools::learn_forget();
    return g_shot_ok && !g_failed && !g_mix_failed ? 0 : 1;
}
