#include "game/qvnet/chat.h"

#include <cstdio>

#include "game/qvnet/motionmsg.h"
#include "game/qvnet/netboard.h"
#include "game/qvnet/netpacket.h"
#include "game/qvnet/netsession.h"
#include "game/qvnet/quoll.h"
#include "zwk/debug.h"

namespace {

constexpr uint32_t kAdvertiseMs = 5000;

char g_lastLine[300] = "";
bool g_open = false;
bool g_advertisedOpen = false;
uint32_t g_advertisedAt = 0;

void advertise(bool open)
{
    if (!IsHost()) {
        return;
    }
    g_advertisedAt = sockNow;
    netAdvertise(netGameName(), netGamePassword()[0] != '\0', open);
}

}  // namespace

// The overlays draw nothing until the chat line and the ping display come.

void netChatDraw() {}

void netPingDraw() {}

void netPickListDraw() {}

void netChatSendMacro(int) {}

void netChatEditMacro(int) {}

void netChatNextMode() {}

void netTogglePingDisplay() {}

void chatFreeLines()
{
    g_lastLine[0] = '\0';
}

void chatAddLine(const char* name, const char* text)
{
    if (name != nullptr) {
        std::snprintf(g_lastLine, sizeof g_lastLine, "%s: %s", name, text != nullptr ? text : "");
    } else {
        std::snprintf(g_lastLine, sizeof g_lastLine, "%s", text != nullptr ? text : "");
    }
    debug_print("chat: %s\n", g_lastLine);
}

const char* chatLastLine()
{
    return g_lastLine;
}

void chatReceive(NetPacket& message, int senderId)
{
    char text[kNetStringMax + 1];
    message.ReadString(text);
    if (!message.Malformed()) {
        chatAddLine(SlotName(senderId), text);
    }
}

void netSetGameOpen(bool open)
{
    g_open = open;
    advertise(open);
}

void netUpdateGameOpen(bool open)
{
    if (open != g_open) {
        g_open = open;
        advertise(open);
    }
    g_advertisedOpen = open;
}

bool netGameAdvertisedOpen()
{
    return g_advertisedOpen;
}

void netAdvertiseTick()
{
    if (g_open && IsHost() && sockNow - g_advertisedAt >= kAdvertiseMs) {
        advertise(true);
    }
}
