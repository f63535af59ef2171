/*
 * Runs the chat of a network game: the input line, four macros, the message history on screen, and
 * the host's repeated advertisement of its game. Typed keys pass through chatKeyInput, which edits
 * the line and on Enter either sends it or stores it as a macro. Sent and received lines end up in
 * one history, where received directed lines may be garbled by distance. Shared file state holds
 * the mode, the target, the line and the history; timing rests on sockNow. The net functions at
 * the end mostly guard or forward calls to the rest.
 */
#include "game/qvnet/chat.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "game/base/config.h"
#include "game/base/fontmgr.h"
#include "game/base/random.h"
#include "game/qvnet/lobby.h"
#include "game/qvnet/netpacket.h"
#include "game/qvnet/netsession.h"
#include "game/qvnet/ping.h"
#include "game/qvnet/quoll.h"
#include "game/qvnet/session.h"
#include "game/qvnet/shipchange.h"
#include "game/ship/bridge_interface.h"
#include "game/ship/resource.h"
#include "game/ship/ship.h"
#include "game/ship/ship_draw.h"
#include "game/station/hud.h"
#include "game/station/scan.h"
#include "zwk/debug.h"
#include "zwk/font.h"
#include "zwk/input.h"

namespace {

constexpr uint32_t kAdvertiseMs = 5000;
constexpr int kChatFont = 110;
constexpr uint32_t kChatColour = 0x1F1F;
constexpr int kChatHistoryX = 180;
constexpr int kChatHistoryY = 40;
// Room left round the HUD's message box and the officers' bar, whose backdrops reach a little
// past their regions.
constexpr int kChatBoxMargin = 8;
// The screen region of the verbal orders' bar.
constexpr uint32_t kVerbalBarRegion = 0x2000;
// The static_assert ties the count to the string: 26 + 26 letters, 10 digits and 26 signs make 88.
// Random picks use the count as modulus, so the terminator is never drawn, and a changed string
// without a changed count does not compile.
constexpr char kGarbleAlphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789!@#$%^&*()-+=[];:'\",./\\?<>";
constexpr int kGarbleCount = 88;
static_assert(sizeof kGarbleAlphabet - 1 == kGarbleCount);

// One stored message with its audience. target counts only in mode 3, where it is the slot of the
// one player addressed.
struct ChatMacro {
    char text[kChatMacroMax + 1];
    int32_t mode;
    int16_t target;
};

// text is a malloc block owned by the entry, null for an empty row; time is the sockNow at which
// it was added and decides its expiry.
struct HistoryEntry {
    char* text;
    uint32_t time;
};

// 0 is all, 1 the team, 2 the enemies and 3 the single player in g_target.
int g_mode = 0;
int16_t g_target = 0;
char g_label[kNetNameMax + 16] = "";
char g_input[kChatInputMax + 1] = "";
// -1 means that the line is closed, 0 that it is open and empty. Otherwise it is the text length,
// so g_input[g_inputLength] is the terminator.
int g_inputLength = -1;
// The macro being typed, 0..3, or -1 when the line is an ordinary message.
int g_macroEdit = -1;
bool g_shown = false;
ChatMacro g_macros[4] = {};
HistoryEntry g_history[kChatHistory] = {};
int g_historyCount = -1;

// g_open is what the timer repeats; g_advertisedOpen is the last value given to netUpdateGameOpen
// and is what netGameAdvertisedOpen reports.
bool g_open = false;
bool g_advertisedOpen = false;
uint32_t g_advertisedAt = 0;

// Modes 0..2 have fixed words; mode 3 uses the target slot's name. The result is a copy, so it has
// to be renewed whenever the mode or target changes.
void renewLabel()
{
    static constexpr const char* kLabels[3] = {"All", "Team", "Enemies"};
    std::snprintf(g_label, sizeof g_label, "%s", g_mode >= 0 && g_mode < 3 ? kLabels[g_mode] : SlotName(g_target));
}

// Clears old rows in place without moving the others, so lines still showing keep their position.
void expire()
{
    if (g_historyCount < 0) {
        g_historyCount = kChatHistory;
    }
    for (HistoryEntry& e : g_history) {
        // The unsigned difference stays right when the clock wraps: an entry from 4294967290 is
        // 106 ms old at 100.
        if (e.text != nullptr && sockNow - e.time >= kChatExpiryMs) {
            std::free(e.text);
            e.text = nullptr;
        }
    }
}

// Takes ownership of the malloc block, or of null, which makes an empty row. Row 0 is the oldest
// and falls out; the new line always enters at the bottom.
uint32_t addEntry(char* owned)
{
    expire();
    std::free(g_history[0].text);
    // Only the pointers move, each to the row above. The last row then still holds a pointer that
    // its neighbour now owns, so it is overwritten and not freed.
    std::memmove(&g_history[0], &g_history[1], sizeof(HistoryEntry) * (kChatHistory - 1));
    g_history[kChatHistory - 1] = {owned, sockNow};
    debug_print("chat: %s\n", owned != nullptr ? owned : "");
    return sockNow;
}

// The caller owns the result, which is null when memory runs out. A null name leaves out the name
// and colon, a null text counts as empty.
char* format(const char* name, const char* text)
{
    const char* t = text != nullptr ? text : "";
    // The name adds its length, the ": " and one spare byte. \"Kit\" with \"hi\" asks for 2 + 6 +
    // 1 = 9 bytes, and the finished line needs 8.
    const size_t size = std::strlen(t) + (name != nullptr ? std::strlen(name) + 3 : 0) + 1;
    char* out = static_cast<char*>(std::malloc(size));
    if (out == nullptr) {
        return nullptr;
    }
    if (name != nullptr) {
        std::snprintf(out, size, "%s: %s", name, t);
    } else {
        std::snprintf(out, size, "%s", t);
    }
    return out;
}

// Common path of the four audiences: deliver is the group sender, or null to use playerId instead.
// The sender's ship and the state of its communications travel with the text, because the garbling
// is worked out by the receiver. The sender's own history gets the text unchanged.
void sendChat(const char* text, bool directed, void (*deliver)(const NetPacket&), int playerId)
{
    if (text == nullptr || text[0] == '\0') {
        return;
    }
    const Ship* ship = shipGetPlayer();
    // With no ship or no communications system the message counts as sent at full strength.
    const float effectiveness =
        ship != nullptr && ship->communications != nullptr ? resourceGetEffectiveness(ship->communications) : 1.0f;
    NetPacket message;
    message.Begin(kNetMsgChat).WriteBool(directed).WriteInt(ship != nullptr ? ship->netId : 0u);
    message.WriteFloat(effectiveness).WriteString(text).Finish();
    if (deliver != nullptr) {
        deliver(message);
    } else {
        sendToPlayer(playerId, message);
    }
    chatAddLine(SlotName(LocalPlayerId()), text);
}

// The next active slot after `from`, counting cyclically over 0..14; -1 when none is.
int nextActive(int from)
{
    // k runs up to kNetSlots itself, so `from` is tried last and is returned if it is the only
    // active slot. Starting from kNetSlots - 1 therefore yields the lowest active slot.
    for (int k = 1; k <= kNetSlots; ++k) {
        const int i = (from + k) % kNetSlots;
        if (SlotState(i) == kSlotHuman) {
            return i;
        }
    }
    return -1;
}

void advertise(bool open)
{
    if (!IsHost()) {
        return;
    }
    // Stamping the time here makes the next repeat count from this advertisement, whoever asked
    // for it.
    g_advertisedAt = sockNow;
    netAdvertise(netGameName(), netGamePassword()[0] != '\0', open);
}

}  // namespace

// ---- The chat line ----

void chatSendAll(const char* text)
{
    sendChat(text, false, sendToAllPlayers, -1);
}

void chatSendTeam(const char* text)
{
    sendChat(text, true, sendToTeam, -1);
}

void chatSendEnemies(const char* text)
{
    sendChat(text, true, sendToEnemies, -1);
}

void chatSendPlayer(const char* text, int playerId)
{
    sendChat(text, true, nullptr, playerId);
}

// An unknown mode goes to everyone, like mode 0; playerId matters only in mode 3.
void chatSendByMode(const char* text, int mode, int playerId)
{
    switch (mode) {
    case 1:
        chatSendTeam(text);
        break;
    case 2:
        chatSendEnemies(text);
        break;
    case 3:
        chatSendPlayer(text, playerId);
        break;
    default:
        chatSendAll(text);
        break;
    }
}

void chatSendMacro(int n)
{
    if (n < 0 || n >= 4) {
        return;
    }
    chatSendByMode(g_macros[n].text, g_macros[n].mode, g_macros[n].target);
}

// Replaces the macro's text and audience, then saves it to options.cfg unless it is bound to one
// player. Text beyond kChatMacroMax characters is cut off.
void chatSetMacro(int n, const char* text, int mode)
{
    if (n < 0 || n >= 4) {
        return;
    }
    ChatMacro& m = g_macros[n];
    std::snprintf(m.text, sizeof m.text, "%s", text != nullptr ? text : "");
    m.mode = mode;
    m.target = mode == 3 ? g_target : 0;
    // A macro for one player lasts for the run only.
    if (mode == 3) {
        return;
    }
    char line[kChatMacroMax + 16];
    // The audience letter stands directly before the text, as netChatConfigMacro expects it: macro
    // 1 for the team with \"help\" becomes \"chat1 = Thelp\".
    std::snprintf(line, sizeof line, "chat%d = %c%s\n", n, mode == 1 ? 'T' : mode == 2 ? 'E' : 'A', m.text);
    mainWriteConfig("options.cfg", line);
}

int chatEditMacro(int n)
{
    if (n < 0 || n >= 4) {
        return 0;
    }
    // From here on the line collects the macro's text, and Enter stores it instead of sending.
    // Whatever was being typed is dropped.
    g_macroEdit = n;
    g_input[0] = '\0';
    g_inputLength = 0;
    g_shown = true;
    return 0;
}

// Steps from all to team to enemies, then through single players, and back to all. It opens the
// line if it was closed but keeps text already typed. The result is the input length from before
// the call, so -1 tells the caller that the line had been closed.
int chatCycleMode()
{
    const int previous = g_inputLength;
    const int local = LocalPlayerId();
    if (g_mode < 2) {
        ++g_mode;
    } else if (g_mode == 2) {
        // Finds the lowest active slot and steps past the local player. With slots 0, 3 and 5
        // active and 0 local, the target becomes 3; with nobody else there, the mode goes back to
        // all.
        int first = nextActive(kNetSlots - 1);
        if (first == local) {
            first = nextActive(first);
        }
        if (first < 0 || first == local) {
            g_mode = 0;
        } else {
            g_mode = 3;
            g_target = static_cast<int16_t>(first);
        }
    } else {
        const int next = nextActive(g_target);
        // Arriving at the lowest active slot again means that the round is complete. In the
        // example of slots 0, 3 and 5, target 3 leads to 5, and from 5 the next is 0, which ends
        // it.
        if (next < 0 || next == nextActive(kNetSlots - 1)) {
            g_mode = 0;
        } else {
            g_target = static_cast<int16_t>(next);
        }
    }
    renewLabel();
    if (g_inputLength == -1) {
        g_input[0] = '\0';
        g_inputLength = 0;
    }
    g_shown = true;
    return previous;
}

// A result of -1 means that chat does not handle the code at all, 0 that there is no network game
// or the line has just been closed, and 1 that the key was taken.
int chatKeyInput(int code)
{
    if ((code >= 319 && code <= 322) || (code >= 344 && code <= 348) || code == kInputMouse || code == kInputNone) {
        return -1;
    }
    if (netIsMultiplayer() == 0) {
        return 0;
    }
    if ((code == 8 || code == 127) && g_inputLength > 0) {
        g_input[--g_inputLength] = '\0';
        return 1;
    }
    if (code == 13) {
        // Enter on a closed line opens it; on an open one it sends or stores any text and closes.
        // An empty line just closes, so a macro under edit keeps its old text.
        if (g_inputLength == -1) {
            chatOpen();
            return 1;
        }
        if (g_inputLength > 0) {
            if (g_macroEdit < 0) {
                chatSendByMode(g_input, g_mode, g_target);
            } else {
                chatSetMacro(g_macroEdit, g_input, g_mode);
            }
        }
        chatClose();
        return 0;
    }
    if (code == 27) {
        // Escape also throws away the keys still waiting in the input ring. The loop is limited to
        // the ring's size, so it ends even if codes keep coming.
        for (int i = 0; i < kInputRingSize && input_pop_code() != kInputNone; ++i) {
        }
        chatClose();
        return 0;
    }
    // A character is added only while the line is open, and the limit leaves the buffer's last
    // byte for the terminator.
    if (code > 0 && code < 256 && textInputCharAllowed(code) && g_inputLength >= 0 && g_inputLength < kChatInputMax) {
        g_input[g_inputLength++] = static_cast<char>(code);
        g_input[g_inputLength] = '\0';
    }
    return 1;
}

bool chatIsShown()
{
    return g_shown;
}

void chatShow(bool flag)
{
    g_shown = flag;
}

// Leaves the shown flag, mode and target as they are, so the next message starts with the same
// audience. Macro editing ends here too.
void chatClose()
{
    g_inputLength = -1;
    g_macroEdit = -1;
    g_input[0] = '\0';
}

void chatOpen()
{
    g_input[0] = '\0';
    g_inputLength = 0;
}

int chatMode()
{
    return g_mode;
}

int chatTarget()
{
    return g_target;
}

const char* chatLabel()
{
    // The label is empty only until its first use; afterwards chatCycleMode keeps it current.
    if (g_label[0] == '\0') {
        renewLabel();
    }
    return g_label;
}

const char* chatInput()
{
    return g_input;
}

int chatInputLength()
{
    return g_inputLength;
}

int chatMacroEditing()
{
    return g_macroEdit;
}

const char* chatMacroText(int n)
{
    return n >= 0 && n < 4 ? g_macros[n].text : "";
}

int chatMacroMode(int n)
{
    return n >= 0 && n < 4 ? g_macros[n].mode : 0;
}

int chatHistoryTop(int lineHeight)
{
    // The HUD's message box (a network game's result in it) stays readable: while it shows where
    // the history would run across it, the history goes below it, and below the officers' bar too
    // should it stand there.
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    if (!hudMessageBoxDrawn(&x, &y, &width, &height)) {
        return kChatHistoryY;
    }
    const int rows = kChatHistory * lineHeight;
    // Tests two areas for overlap, with the margin added above and below the box. Sideways only
    // the box's right edge counts, as the history is taken to run on to the right without an end.
    const auto across = [rows](int top, int rx, int ry, int rw, int rh) {
        return kChatHistoryX < rx + rw && top < ry + rh + kChatBoxMargin && ry - kChatBoxMargin < top + rows;
    };
    if (!across(kChatHistoryY, x, y, width, height)) {
        return kChatHistoryY;
    }
    // A box at y 100 with height 50 puts the history at 158. The officers' bar is then tested
    // against this new top, not the usual one, since the move may have brought the history onto
    // it.
    int top = y + height + kChatBoxMargin;
    if (const InterfaceRegion* bar = shipFindInterfaceRegion(kVerbalBarRegion);
        bar != nullptr && across(top, bar->x, bar->y, bar->w, bar->h)) {
        top = bar->y + bar->h + kChatBoxMargin;
    }
    return top;
}

void chatDraw()
{
    // Expiry runs on each draw, so lines disappear on time even when no new ones arrive.
    expire();
    const int previous = font_get_current();
    font_select(kChatFont);
    char line[kChatInputMax + kNetNameMax + 64];
    if (g_shown && g_inputLength >= 0) {
        if (g_macroEdit >= 0) {
            std::snprintf(line, sizeof line, "[Program Macro %d - %s]: %s_", g_macroEdit + 1, chatLabel(), g_input);
        } else {
            std::snprintf(line, sizeof line, "[%s]: %s_", chatLabel(), g_input);
        }
        fontDrawStringBlended(line, 180, 460, kChatColour, 1.0f);
    }
    // The height is asked for after kChatFont is selected, as it belongs to the current font. The
    // caller's font is put back at the end.
    const int height = font_height();
    const int top = chatHistoryTop(height);
    for (int i = 0; i < kChatHistory; ++i) {
        // Empty rows keep their space, so a line moves up only when a newer one is added.
        if (g_history[i].text != nullptr) {
            fontDrawStringBlended(g_history[i].text, kChatHistoryX, top + i * height, kChatColour, 1.0f);
        }
    }
    font_select(previous);
}

// ---- The history ----

uint32_t chatAddLine(const char* name, const char* text)
{
    return addEntry(format(name, text));
}

// Without a name the text is added unchanged, and if the line cannot be allocated an empty row is
// added in its place.
uint32_t chatAddGarbledLine(const char* name, const char* text, float fraction)
{
    if (name == nullptr) {
        return chatAddLine(nullptr, text);
    }
    char* line = format(name, text);
    if (line == nullptr) {
        return addEntry(nullptr);
    }
    // The name and its \": \" stay readable: for \"Kit\" the prefix is 5, and the characters open
    // to garbling begin right behind it.
    const int prefix = static_cast<int>(std::strlen(name)) + 2;
    int n = prefix;
    int k = static_cast<int>(n * fraction + 0.5f);
    for (char* c = line + prefix; *c != '\0'; ++c) {
        const int r = randomNext() & 0xFFFF;
        if (static_cast<int64_t>(r) * n < static_cast<int64_t>(k) * 65536) {
            *c = kGarbleAlphabet[static_cast<unsigned>(randomNext()) % kGarbleCount];
        } else {
            --k;
        }
        --n;
    }
    return addEntry(line);
}

void chatPrintf(const char* format, ...)
{
    // Longer output is cut to 255 characters; vsnprintf always leaves room for the terminator.
    char line[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    chatAddLine(nullptr, line);
}

void chatPrintfBoth(const char* format, ...)
{
    char line[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    chatAddLineBoth(line);
}

void chatAddLineBoth(const char* text)
{
    chatAddLine(nullptr, text);
    lobbyAddChatLine(text);
}

void chatFreeLines()
{
    for (HistoryEntry& e : g_history) {
        std::free(e.text);
        e = {};
    }
    g_historyCount = -1;
}

// Returns an empty string for a missing row or an index out of range, never null. The pointer
// belongs to the history and dies with its row, so it must not be kept across new lines or an
// expiry.
const char* chatHistoryLine(int i)
{
    if (i < 0 || i >= kChatHistory || g_history[i].text == nullptr) {
        return "";
    }
    return g_history[i].text;
}

const char* chatLastLine()
{
    return chatHistoryLine(kChatHistory - 1);
}

// Distances are squared; the limits stand for 3000, 12000, 25000 and 50000. Nearer bands multiply
// the sender's effectiveness more, and the fraction is 1.1 minus that product, held within 0..1.
// At full effectiveness a distance of 40000 gives 0.1 and 60000 gives 0.6, while at 20000 the
// result is below zero and becomes 0.
float chatFractionAt(float distanceSq, float effectiveness)
{
    float f = effectiveness * 0.5f;
    if (distanceSq <= 9.0e6f) {
        f = effectiveness * 4.0f;
    } else if (distanceSq <= 1.44e8f) {
        f = effectiveness * 3.0f;
    } else if (distanceSq <= 6.25e8f) {
        f = effectiveness * 2.0f;
    } else if (distanceSq <= 2.5e9f) {
        f = effectiveness;
    }
    const float fraction = 1.1f - f;
    return fraction < 0.0f ? 0.0f : (fraction > 1.0f ? 1.0f : fraction);
}

float chatGarbleFraction(const Ship* ship, float effectiveness)
{
    const Ship* player = shipGetPlayer();
    // If either ship is missing the distance counts as 0, which falls into the nearest band.
    const float d = player != nullptr && ship != nullptr ? scanSurfaceDistanceSq(player, ship, kScanShipModel) : 0.0f;
    return chatFractionAt(d, effectiveness);
}

void chatReceive(NetPacket& message, int senderId)
{
    bool directed = false;
    uint32_t shipId = 0;
    float effectiveness = 1.0f;
    char text[kNetStringMax + 1];
    message.ReadBool(directed).ReadInt(shipId).ReadFloat(effectiveness).ReadString(text);
    if (!message.Whole()) {
        debug_print("chatReceive: message 13 dropped: bad length\n");
        return;
    }
    const char* name = SlotName(senderId);
    const Ship* ship = shipId != 0 ? shipFindByNetId(shipId) : nullptr;
    // Comparing the value with itself fails only for NaN. Such a message, one meant for everybody,
    // or one whose ship is unknown here is shown in clear.
    if (!directed || ship == nullptr || !(effectiveness == effectiveness)) {
        chatAddLine(name, text);
        return;
    }
    chatAddGarbledLine(name, text, chatGarbleFraction(ship, effectiveness));
}

char chatRandomChar()
{
    return kGarbleAlphabet[static_cast<unsigned>(randomNext()) % kGarbleCount];
}

bool netNotInSpace()
{
    return shipGetPlayer() == nullptr;
}

// ---- The session glue ----

void netChatDraw()
{
    if (netIsMultiplayer() != 0) {
        chatDraw();
    }
}

void netPingDraw()
{
    if (netIsMultiplayer() != 0) {
        pingDraw();
    }
}

void netPickListDraw()
{
    if (netIsMultiplayer() != 0) {
        shipPromptDraw();
    }
}

void netChatSendMacro(int n)
{
    if (netIsMultiplayer() != 0) {
        chatSendMacro(n);
    }
}

void netChatEditMacro(int n)
{
    if (netIsMultiplayer() != 0) {
        chatEditMacro(n);
    }
}

void netChatNextMode()
{
    if (netIsMultiplayer() != 0) {
        chatCycleMode();
    }
}

void netChatConfigMacro(int n, const char* value)
{
    if (value == nullptr) {
        return;
    }
    // The first character is the audience letter and is cut from the text: \"Thelp\" becomes
    // \"help\" for the team. A letter other than T or E means everyone. An empty value is passed
    // on as it is, because value + 1 would lie past its terminator.
    const int mode = value[0] == 'T' ? 1 : value[0] == 'E' ? 2 : 0;
    chatSetMacro(n, value[0] != '\0' ? value + 1 : value, mode);
}

void netChatShow(bool flag)
{
    chatShow(flag);
}

bool netChatIsShown()
{
    return chatIsShown();
}

int netChatKey(int code)
{
    return chatKeyInput(code);
}

void netTogglePingDisplay()
{
    pingToggle();
}

int netShipPromptKey(int code)
{
    return shipPromptKey(code);
}

bool netShipPromptIsShown()
{
    return shipPromptIsShown();
}

void netShipPromptShow(bool flag)
{
    setShipPromptShown(flag);
}

// ---- The host's advertisement ----

void netAdvertiseGame(bool open)
{
    if (IsHost()) {
        netAdvertise(netGameName(), netGamePassword()[0] != '\0', open);
    }
}

void netAdvertiseGameNow(bool open)
{
    advertise(open);
}

// Advertises even when the state is unchanged, whereas netUpdateGameOpen sends only on a change
// and can be called repeatedly.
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
    // Only an open game is repeated; closing is announced once, by the call that changes it. The
    // unsigned difference keeps the interval right across a wrap of the clock.
    if (g_open && IsHost() && sockNow - g_advertisedAt >= kAdvertiseMs) {
        advertise(true);
    }
}

void netResetAdvertising()
{
    g_open = false;
    g_advertisedOpen = false;
    g_advertisedAt = 0;
}
