#include "game/qvnet/ping.h"

#include <cstdio>

#include "game/base/fontmgr.h"
#include "game/qvnet/chat.h"
#include "game/qvnet/netpacket.h"
#include "game/qvnet/netsession.h"
#include "game/qvnet/sessionmsg.h"
#include "host/host_time.h"
#include "zwk/font.h"

namespace {

constexpr int kPingFont = 8;
constexpr uint32_t kPingColour = 0x1F1F;
constexpr uint32_t kWaitingColour = 0x41D09;

PingEntry g_table[kNetSlots] = {};
bool g_shown = false;
uint32_t (*g_clock)() = nullptr;

uint32_t now()
{
    return g_clock != nullptr ? g_clock() : static_cast<uint32_t>(host_time_ms());
}

bool validPlayer(int player)
{
    return player >= 0 && player < kNetSlots;
}

const char* nameOf(int player)
{
    const char* name = SlotName(player);
    return name != nullptr && name[0] != '\0' ? name : "none";
}

}  // namespace

void pingSetClock(uint32_t (*clock)())
{
    g_clock = clock;
}

const PingEntry* pingEntry(int player)
{
    return validPlayer(player) ? &g_table[player] : nullptr;
}

void pingSend(int player)
{
    if (!validPlayer(player)) {
        return;
    }
    PingEntry& e = g_table[player];
    e.answered = 0;
    e.answerTime = 0;
    e.sentTime = 0;
    e.pinged = 1;
    e.sentTime = now();
    NetPacket message;
    message.Begin(kNetMsgPingRequest).WriteInt(e.sentTime).Finish();
    sendToPlayer(player, message);
}

void pingAnswer(int player, uint32_t time)
{
    if (!validPlayer(player)) {
        return;
    }
    NetPacket message;
    message.Begin(kNetMsgPingReply).WriteInt(time).Finish();
    sendToPlayer(player, message);
}

void pingReceiveReply(int player, uint32_t time)
{
    if (!validPlayer(player)) {
        return;
    }
    PingEntry& e = g_table[player];
    // A reply to an older request than the one outstanding is dropped.
    if (time < e.sentTime) {
        return;
    }
    const uint32_t t = now();
    e.answered = 1;
    e.answerTime = t;
    e.hasResult = 1;
    e.roundTrip = t - e.sentTime;
}

bool pingIsOtherPlayer(int player)
{
    return validPlayer(player) && SlotState(player) == kSlotHuman && player != LocalPlayerId();
}

bool pingIsDue(int player)
{
    if (!validPlayer(player)) {
        return false;
    }
    const PingEntry& e = g_table[player];
    return e.pinged == 0 || (e.answered != 0 && now() - e.answerTime > kPingIntervalMs);
}

void pingMaybe(int player)
{
    if (pingIsDue(player)) {
        pingSend(player);
    }
}

void pingPlayer(int player)
{
    pingSend(player);
}

void pingAll()
{
    for (int i = 0; i < kNetSlots; ++i) {
        if (pingIsOtherPlayer(i)) {
            pingSend(i);
        }
    }
}

void pingUpdate()
{
    if (!g_shown) {
        return;
    }
    for (int i = 0; i < kNetSlots; ++i) {
        if (pingIsOtherPlayer(i)) {
            pingMaybe(i);
        }
    }
}

void pingToggle()
{
    g_shown = !g_shown;
}

void pingSetShown(bool flag)
{
    g_shown = flag;
}

bool pingIsShown()
{
    return g_shown;
}

void pingPrintResponse(int player)
{
    if (!validPlayer(player)) {
        return;
    }
    chatPrintfBoth("Ping response: [%d] \"%s\" %d %s", player, nameOf(player), static_cast<int>(g_table[player].roundTrip),
                   "ms");
}

void pingDrawHeader(int row)
{
    const int previous = font_get_current();
    font_select(kPingFont);
    fontDrawStringBlended("Ping times:", 200, row, kPingColour, 1.0f);
    font_select(previous);
}

void pingDraw()
{
    if (!g_shown) {
        return;
    }
    const int previous = font_get_current();
    font_select(kPingFont);
    // The rows are as tall as the game font the blended text is drawn in.
    const int height = fontHeight();
    fontDrawStringBlended("Ping times:", 200, 180, kPingColour, 1.0f);
    const uint32_t t = now();
    char text[64];
    int row = 0;
    for (int i = 0; i < kNetSlots; ++i) {
        if (!pingIsOtherPlayer(i)) {
            continue;
        }
        ++row;
        const int y = 180 + row * height;
        const PingEntry& e = g_table[i];
        std::snprintf(text, sizeof text, "[%d]", i);
        fontDrawStringBlended(text, 200, y, kPingColour, 1.0f);
        std::snprintf(text, sizeof text, "\"%s\"", nameOf(i));
        fontDrawStringBlended(text, 230, y, kPingColour, 1.0f);
        if (e.hasResult != 0) {
            std::snprintf(text, sizeof text, "%d %s", static_cast<int>(e.roundTrip), "ms");
        } else {
            std::snprintf(text, sizeof text, "-");
        }
        fontDrawStringBlended(text, 360, y, kPingColour, 1.0f);
        uint32_t colour = kPingColour;
        if (e.pinged != 0) {
            const uint32_t waited = (e.answered != 0 ? e.answerTime : t) - e.sentTime;
            std::snprintf(text, sizeof text, "%d %s", static_cast<int>(waited), "ms");
            colour = e.answered != 0 ? kPingColour : kWaitingColour;
        } else {
            std::snprintf(text, sizeof text, "-");
        }
        fontDrawStringBlended(text, 400, y, colour, 1.0f);
        fontDrawStringBlended(SlotHostRouted(i) ? "Routed" : "Connected", 440, y, kPingColour, 1.0f);
    }
    font_select(previous);
}

void netPingUpdate()
{
    pingUpdate();
}

void netPingReset()
{
    for (PingEntry& e : g_table) {
        e = PingEntry{};
    }
}

void netPingResetPlayer(int id)
{
    if (validPlayer(id)) {
        g_table[id] = PingEntry{};
    }
}

void netPingReceive(NetPacket& message, int senderId)
{
    uint32_t time = 0;
    message.ReadInt(time);
    if (!message.Whole()) {
        netDropMessage("netPingReceive", message, "length");
        return;
    }
    if (message.Type() == kNetMsgPingRequest) {
        pingAnswer(senderId, time);
    } else {
        pingReceiveReply(senderId, time);
    }
}
