/*
 * Measures the round trip to each other player and draws the results as a table. A request carries
 * the sender's clock reading and the reply returns it unchanged, so both times come from one clock
 * and the machines need not agree. The state is one entry per slot, written by pingSend and
 * pingReceiveReply and read by pingDraw. Periodic requests go out only while the table is shown,
 * though pingPlayer and pingAll send at any time.
 */
#include "game/qvnet/ping.h"

#include <algorithm>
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
// Replaces the host clock when set; null goes back to it.
uint32_t (*g_clock)() = nullptr;

uint32_t now()
{
    // Cut to 32 bits, so elapsed times rely on unsigned subtraction, which stays right across a
    // wrap.
    return g_clock != nullptr ? g_clock() : static_cast<uint32_t>(host_time_ms());
}

bool validPlayer(int player)
{
    return player >= 0 && player < kNetSlots;
}

// Never returns null or an empty text, so callers can print it directly.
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

// Starts a new request even if one is still out, replacing its sent time. The last round trip is
// kept, so the table goes on showing it while the new answer is awaited.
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

// The time belongs to the asker's clock and has no meaning here; it must go back as it came.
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
    // Uses the stored sent time; the echoed one only decides whether the reply is dropped. Sent at
    // 1000 and answered at 1045 gives 45 ms.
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
    // The interval runs from the last answer, not from the last request. While a request is
    // unanswered the player is not due, so pingUpdate does not send another on top of it.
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
    // The current font is shared with other drawing code, so it is saved here and put back at the
    // end.
    const int previous = font_get_current();
    font_select(kPingFont);
    fontDrawStringBlended("Ping times:", 200, row, kPingColour, 1.0f);
    font_select(previous);
}

// Works in two passes: all texts are built first, because a column's position depends on the
// widest text in the column before it, over all rows.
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
    // Read once, so all the waits shown refer to the same moment.
    const uint32_t t = now();
    // The five columns of each row: the player, its name, the last round trip, the wait of the
    // request out and the route.
    constexpr int kColumns = 5;
    struct Row {
        char text[kColumns][64];
        uint32_t waitColour;
    };
    Row rows[kNetSlots];
    int count = 0;
    for (int i = 0; i < kNetSlots; ++i) {
        if (!pingIsOtherPlayer(i)) {
            continue;
        }
        const PingEntry& e = g_table[i];
        // Rows are packed without gaps for skipped slots; with at most one per slot, the array
        // cannot overflow.
        Row& r = rows[count++];
        std::snprintf(r.text[0], sizeof r.text[0], "[%d]", i);
        std::snprintf(r.text[1], sizeof r.text[1], "\"%s\"", nameOf(i));
        if (e.hasResult != 0) {
            std::snprintf(r.text[2], sizeof r.text[2], "%d %s", static_cast<int>(e.roundTrip), "ms");
        } else {
            std::snprintf(r.text[2], sizeof r.text[2], "-");
        }
        r.waitColour = kPingColour;
        if (e.pinged != 0) {
            // Runs on while the request is out and stands still once answered. Sent at 1000 and
            // drawn at 1300, it shows 300 ms in the waiting colour; after an answer at 1045 it
            // stays at 45 ms in the normal one.
            const uint32_t waited = (e.answered != 0 ? e.answerTime : t) - e.sentTime;
            std::snprintf(r.text[3], sizeof r.text[3], "%d %s", static_cast<int>(waited), "ms");
            r.waitColour = e.answered != 0 ? kPingColour : kWaitingColour;
        } else {
            std::snprintf(r.text[3], sizeof r.text[3], "-");
        }
        std::snprintf(r.text[4], sizeof r.text[4], "%s", SlotHostRouted(i) ? "Routed" : "Connected");
    }
    // Each column starts at its place, or further right when the widest text of the column
    // before would reach into it in this font.
    int x[kColumns] = {200, 230, 360, 400, 440};
    const int gap = fontGetSpaceWidth();
    for (int c = 1; c < kColumns; ++c) {
        int widest = 0;
        for (int k = 0; k < count; ++k) {
            widest = std::max(widest, fontTextWidth(rows[k].text[c - 1]));
        }
        // A shift carries on to the right, since x[c - 1] is already adjusted. If the names are
        // 150 wide and the gap is 5, column 2 moves from 360 to 230 + 150 + 5 = 385, and column 3
        // is then measured from 385.
        x[c] = std::max(x[c], x[c - 1] + widest + gap);
    }
    for (int k = 0; k < count; ++k) {
        // The heading occupies the line at 180, so the first row starts one text height below it.
        const int y = 180 + (k + 1) * height;
        for (int c = 0; c < kColumns; ++c) {
            fontDrawStringBlended(rows[k].text[c], x[c], y, c == 3 ? rows[k].waitColour : kPingColour, 1.0f);
        }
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

// Clears one slot, so the times of its former player are not shown for the next one.
void netPingResetPlayer(int id)
{
    if (validPlayer(id)) {
        g_table[id] = PingEntry{};
    }
}

// Requests and replies have the same body, a single time, so it is read before the type is looked
// at. Anything but a request is taken as a reply, so the caller must pass only these two types.
// The sender's range is checked in the functions called.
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
