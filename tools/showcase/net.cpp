#include "tools/showcase/net.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "game/qvnet/chat.h"
#include "game/qvnet/lobby.h"
#include "game/qvnet/netsession.h"
#include "game/qvnet/peerconn.h"
#include "game/qvnet/protocol.h"
#include "game/qvnet/settings.h"
#include "game/qvnet/slot.h"
#include "game/base/fontmgr.h"
#include "game/ui/window.h"
#include "host/host_time.h"
#include "zwk/color.h"
#include "zwk/font.h"
#include "zwk/win.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr uint32_t kFrameMs = 1000 / 60;

struct Seen {
    char name[32];
    int state;
    bool locked;
};

NetShowcaseOptions g_net;
Seen g_seen[kNetSlots];
int g_window = -1;
int g_joined = 0;
int g_left = 0;
bool g_lockSent = false;
bool g_lockShown = false;
bool g_refused = false;
char g_failure[80] = "";
uint32_t g_nextFrame = 0;

__attribute__((format(printf, 1, 2))) void netLog(const char* format, ...)
{
    std::printf("net %s: ", g_net.host ? "host" : "join");
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
    std::printf("\n");
    std::fflush(stdout);
}

// The slot table against what the last frame saw: players coming and going, locks.
void follow()
{
    for (int i = 0; i < kNetSlots; ++i) {
        Seen& s = g_seen[i];
        const char* name = SlotName(i);
        const bool human = SlotIsHuman(i);
        if (human && (s.state != kSlotHuman || std::strcmp(s.name, name) != 0)) {
            netLog("%s joined slot %d", name, i);
            if (i != LocalPlayerId()) {
                ++g_joined;
            }
        } else if (!human && s.state == kSlotHuman) {
            netLog("%s left slot %d", s.name, i);
            ++g_left;
        }
        if (human && SlotLocked(i) && !s.locked) {
            netLog("%s locked slot %d", name, i);
        }
        std::snprintf(s.name, sizeof s.name, "%s", name);
        s.state = SlotState(i);
        s.locked = SlotLocked(i);
    }
    if (std::strcmp(g_failure, lobbyLastFailure()) != 0) {
        std::snprintf(g_failure, sizeof g_failure, "%s", lobbyLastFailure());
        netLog("%s", g_failure);
    }
}

void draw()
{
    if (g_window < 0 || windowSelectIndex(g_window) == 0) {
        return;
    }
    uint8_t* pixels = windowGetBuffer();
    if (pixels == nullptr) {
        return;
    }
    std::memset(pixels, color_index_of_rgb555(0), static_cast<size_t>(kWidth) * kHeight);
    const int previous = font_get_current();
    font_select(kFontFirstNumber);
    const int white = color_index_of_rgb555(0x7FFF);
    const int green = color_index_of_rgb555(0x03E0);
    const int h = fontHeight() + 6;
    char line[160];
    std::snprintf(line, sizeof line, "%s \"%s\" as player %d", g_net.host ? "Hosting" : "Joined", netGameName(),
                  LocalPlayerId());
    fontDrawText8(pixels + 20 * kWidth + 20, line, kWidth - 40, kWidth, 0x10000 | white);
    static constexpr const char* kStates[4] = {"closed", "open", "computer", "human"};
    // Columns: number, name, race, ship, team, lock.
    static constexpr int kColumns[6] = {20, 52, 250, 350, 500, 570};
    for (int i = 0; i < kNetSlots; ++i) {
        const int state = SlotState(i);
        char number[16];
        char team[16];
        std::snprintf(number, sizeof number, "%d", i + 1);
        std::snprintf(team, sizeof team, "%c", 'A' + SlotTeam(i));
        const char* cells[6] = {number,
                                state == kSlotHuman ? SlotName(i) : kStates[state & 3],
                                SlotIsPlaying(i) ? SlotRaceName(i) : "",
                                lobbySlotShipName(i),
                                team,
                                state == kSlotHuman && SlotLocked(i) ? "locked" : ""};
        const int y = 60 + i * h;
        const int colour = 0x10000 | (i == LocalPlayerId() ? green : white);
        for (int c = 0; c < 6; ++c) {
            const int right = c < 5 ? kColumns[c + 1] - 8 : kWidth;
            fontDrawText8(pixels + y * kWidth + kColumns[c], cells[c], right - kColumns[c], kWidth, colour);
        }
    }
    font_select(previous);
    win_draw_window(windowGetId(g_window));
}

void pace()
{
    // Sixty frames a second, with or without a display to wait for.
    const uint32_t now = host_time_ms();
    if (g_nextFrame == 0 || now - g_nextFrame > 1000) {
        g_nextFrame = now;
    }
    g_nextFrame += kFrameMs;
    const int32_t wait = static_cast<int32_t>(g_nextFrame - now);
    if (wait > 0) {
        host_sleep_ms(static_cast<uint32_t>(wait));
    }
}

}  // namespace

bool showcaseNetStart(const NetShowcaseOptions& options)
{
    g_net = options;
    if (!IsStarted() || netSession().listener == nullptr) {
        std::fprintf(stderr, "showcase: the network layer did not start\n");
        return false;
    }
    std::memset(g_seen, 0, sizeof g_seen);
    for (Seen& s : g_seen) {
        s.state = kSlotOpen;
    }
    lobbyResetState();
    lobbyOpen();
    // The demo's ships, so that every slot has one to show.
    GameSettings& agreed = lobbyAgreedSettings();
    agreed.ships[0] = {{"TVS Vanguard", 300}, {"TVS Kite", 120}};
    agreed.ships[3] = {{"Vask Raider", 100}, {"Vask Marauder", 200}};
    lobbyWorkingSettings().assign(agreed);
    ResetAllSlots();
    g_window = windowCreate("net", 0, 0, kWidth, kHeight, 0, 0);
    if (options.host) {
        SetHost(true);
        netSetGameName(options.name.c_str());
        netSetGamePassword(options.password.c_str());
        lobbyTakeSlot(options.name.c_str(), 0, false, kSlotHuman, NetAddress{}, -1, -1, -1, -1, false);
        netSetGamePhase(1);
        netSetGameOpen(true);
        netLog("hosting \"%s\" on port %d", options.name.c_str(), kNetStreamPort);
        return true;
    }
    SetHost(false);
    if (!ConnectToHostByText(options.address.c_str(), kNetStreamPort)) {
        netLog("cannot connect to %s", options.address.c_str());
        return true;
    }
    lobbySetScreen(4);
    SendJoin(options.name.c_str(), options.password.c_str());
    netLog("joining %s as %s", options.address.c_str(), options.name.c_str());
    return true;
}

void showcaseNetTick()
{
    follow();
    if (!g_net.host) {
        const int me = LocalPlayerId();
        if (!g_refused && lobbyCurrentPage() == 5) {
            // No password page here: a refused password ends the attempt.
            g_refused = true;
            netLog("password refused");
            CleanupGame();
        }
        if (!g_lockSent && lobbyCurrentPage() == 3 && SlotIsHuman(me) && std::strcmp(SlotName(me), g_net.name.c_str()) == 0) {
            g_lockSent = true;
            // The lock shows once the host's record of the slot carries it.
            lobbySetLocalLock(true);
            lobbySendOwnSlot(me);
        }
        if (g_lockSent && !g_lockShown && g_seen[me].locked && netSession().hostConnection != nullptr) {
            g_lockShown = true;
        }
    }
    draw();
    pace();
}

void showcaseNetFinish(int frames)
{
    if (g_net.host) {
        std::printf("net host: frames %d joined %d left %d\n", frames, g_joined, g_left);
    } else {
        if (netSession().hostConnection != nullptr) {
            SendLeave();
        }
        std::printf("net join: frames %d id %d locked %d\n", frames, LocalPlayerId(), g_lockShown ? 1 : 0);
    }
    std::fflush(stdout);
}
