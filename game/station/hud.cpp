#include "game/station/hud.h"
#include "game/station/hud_draw.h"
#include "game/station/hud_pictures.h"
#include "game/station/hud_layout.h"
#include "game/station/verbal_orders.h"
#include "game/script/dialog.h"
#include "game/script/interpret.h"
#include "game/base/history.h"
#include "game/base/clock.h"
#include "game/sound/soundfx.h"
#include "game/ship/bridge_interface.h"
#include "game/ship/resource.h"
#include "game/ship/ship_draw.h"
#include "game/ship/ship.h"
#include "game/ship/ship_target.h"

#include "engine/viewport_hud.h"
#include "game/ui/window_text.h"
#include "zwk/font.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {


struct HudMessage {
    std::string title;
    std::string body;
    bool hasTitle;
    bool hasBody;
    double start;     // wall-clock seconds
    double duration;  // negative: until expired; 0: expired
    int priority;
    int id;
};

std::vector<HudMessage> g_messages;
int g_message_ids = 0;  // never reset, so an old id never names a new message
int g_showing = 0;      // whether the last draw found a message
std::array<int, 4> g_drawnBox = {0, 0, 0, 0};  // where that draw put the box

constexpr int kMessageSlot = 7;
constexpr int kMessageBoxPicture = 52;
constexpr uint32_t kModeHudDialog = 0x4000000;
// The message region of a screen that names none.
constexpr int kMessageBox[4] = {200, 360, 240, 64};
// Where the message box stands (x, y, width, height): the last region a player's screen gave,
// back to the default place whenever the messages are freed (entering space, a warp).
std::array<int, 4> g_box = {kMessageBox[0], kMessageBox[1], kMessageBox[2], kMessageBox[3]};
// The lines of the message-history page: its list's font and width.
constexpr int kHistoryFont = 100;
constexpr int kHistoryWidth = 515;

bool messageActive(const HudMessage& m, double now)
{
    return m.duration < 0.0 || m.start + m.duration > now;
}

// From the first active message on, the active one of smallest priority; the later on a tie.
const HudMessage* chosenMessage()
{
    const double now = timeGetSystemSeconds();
    const HudMessage* chosen = nullptr;
    for (const HudMessage& m : g_messages) {
        if (messageActive(m, now) && (chosen == nullptr || m.priority <= chosen->priority)) {
            chosen = &m;
        }
    }
    return chosen;
}

// A message that will show on the HUD is kept in the message history as the conversations' lines
// are: "title:  body" broken into lines as wide as the history page's list. Nothing else reads
// the history, so the game plays the same with it or without.
void keepInHistory(const HudMessage& m)
{
    if (m.duration == 0.0 || !m.hasBody || m.body.empty() || (dialogGetFlags() & kDialogNoHistory) != 0) {
        return;
    }
    const std::string text = m.hasTitle && !m.title.empty() ? m.title + ":  " + m.body : m.body;
    const int saved = font_get_current();
    font_select(kHistoryFont);
    int count = 0;
    char** lines = textWrapLines(text.c_str(), kHistoryWidth, 0, &count);
    font_select(saved);
    for (int i = 0; i < count; ++i) {
        historyAdd(lines[i]);
    }
    textFreeLines(lines, count);
}

}  // namespace

int hudMessageAdd(const char* title, const char* body, float duration, int priority)
{
    HudMessage m;
    m.hasTitle = title != nullptr;
    m.hasBody = body != nullptr;
    m.title = title != nullptr ? title : "";
    m.body = body != nullptr ? body : "";
    m.start = timeGetSystemSeconds();
    m.duration = duration;
    m.priority = priority;
    m.id = ++g_message_ids;
    keepInHistory(m);
    g_messages.push_back(std::move(m));
    return g_message_ids;
}

void hudMessageExpire(int id)
{
    for (HudMessage& m : g_messages) {
        if (m.id == id) {
            m.duration = 0.0;
            return;
        }
    }
}

int hudMessageShown()
{
    const HudMessage* m = chosenMessage();
    return m != nullptr ? m->id : 0;
}

int hudMessageCount()
{
    return static_cast<int>(g_messages.size());
}

int hudMessageDismiss(int value)
{
    const int id = hudMessageShown();
    if (id == 0) {
        return 0;
    }
    sfxStopSpeechOfMessage(id, 1, value);
    return 1;
}

// The magnification level is the verbal orders' zoom level: the keys and the "Visual" orders
// step the same level and field of view.
void hudMagnifyReset()
{
    verbalZoomReset();
}

int hudMagnifyLevel()
{
    return verbalZoomLevel();
}

void hudMagnifyPlus()
{
    verbalZoomIn();
}

void hudMagnifyMinus()
{
    verbalZoomOut();
}

int hudMessageSkipSpeech(int value)
{
    return hudMessageDismiss(value);
}

void hudMessagesDraw(int x, int y, int width, int height)
{
    const HudMessage* m = chosenMessage();
    if (m == nullptr) {
        g_showing = 0;
        return;
    }
    g_showing = 1;
    g_drawnBox = {x, y, width, height};
    const int saved = font_get_current();
    font_select(hudGetFont());
    int w = 0;
    int h = 0;
    const uint8_t* box = hudGetPicture(kMessageBoxPicture, &w, &h);
    if (box != nullptr) {
        hudDrawPicture(box, w, h, x, y, kMessageSlot);
    }
    if (m->hasTitle) {
        hudDrawTextBox(m->title.c_str(), x, y + 6, width, height, kMessageSlot, 2, 0);
    }
    if (m->hasBody) {
        hudDrawTextBox(m->body.c_str(), x + 16, y + 22, width - 32, height, kMessageSlot, 0, 1);
    }
    font_select(saved);
}

int hudMessagesShowing()
{
    return g_showing;
}

bool hudMessageBoxDrawn(int* x, int* y, int* width, int* height)
{
    if (g_showing == 0) {
        return false;
    }
    *x = g_drawnBox[0];
    *y = g_drawnBox[1];
    *width = g_drawnBox[2];
    *height = g_drawnBox[3];
    return true;
}

namespace {

// A program being freed takes its queued lines with it, their procedures not called: the line
// must never call into a freed program, whatever cleanup hooks the interface reset left.
void messageProgramFreed(ScriptProgram* program)
{
    sfxStopSpeechOfProgram(program, 0, 0);
}

}  // namespace

void hudMessageQueueSpeech(const char* title, const char* body, const char* speech, float duration, int speaker,
                           ScriptProgram* program, int procedure)
{
    if (program != nullptr) {
        interpretRemoveCleanupHook(messageProgramFreed);
        interpretAddCleanupHook(messageProgramFreed);
    }
    sfxQueueSpeech(1, speaker, speech, title, body, duration, 0.0f, 0, program, procedure);
}

void hudDrawOverlay()
{
    // The box stands where the screen's dialog region puts it. A screen that names none (as when
    // the player's ship is lost and a network game goes on) keeps the place the last one gave
    // it, where the players still flying see theirs; before any, the default place.
    if (const InterfaceRegion* r = shipFindInterfaceRegion(kModeHudDialog); r != nullptr) {
        g_box = {r->x, r->y, r->w, r->h};
    }
    if (hudElementVisible(12) != 0) {
        hudMessagesDraw(g_box[0], g_box[1], g_box[2], g_box[3]);
    } else {
        g_showing = 0;
    }
}

void hudMessagesFree()
{
    g_messages.clear();
    g_showing = 0;
    g_box = {kMessageBox[0], kMessageBox[1], kMessageBox[2], kMessageBox[3]};
}

void hudMessagesClear()
{
    sfxStopQueued(1, 0, 0);
    hudMessagesFree();
}

char** hudMessagesLog(int* count)
{
    *count = 0;
    if (g_messages.empty()) {
        return nullptr;
    }
    char** log = static_cast<char**>(std::calloc(g_messages.size(), sizeof(char*)));
    if (log == nullptr) {
        return nullptr;
    }
    for (const HudMessage& m : g_messages) {
        // A missing title or body reads as empty.
        const size_t size = m.title.size() + m.body.size() + 4;
        char* line = static_cast<char*>(std::malloc(size));
        if (line == nullptr) {
            break;
        }
        std::snprintf(line, size, "%s:  %s", m.title.c_str(), m.body.c_str());
        log[(*count)++] = line;
    }
    return log;
}

void hudMessagesLogFree(char** log, int count)
{
    if (log == nullptr) {
        return;
    }
    for (int i = 0; i < count; ++i) {
        std::free(log[i]);
    }
    std::free(log);
}

namespace {

float g_gauges[kHudGauges];
int g_autoTargeting = 1;
int g_displayOptions[3] = {0, 0, 0};

}  // namespace

void hudSetGauge(int slot, float value)
{
    if (slot >= 0 && slot < kHudGauges) {
        g_gauges[slot] = value;
    }
}

float hudGetGauge(int slot)
{
    return slot >= 0 && slot < kHudGauges ? g_gauges[slot] : 0.0f;
}

int hudGetAutoTargeting()
{
    return g_autoTargeting;
}

void hudSetAutoTargeting(int on)
{
    g_autoTargeting = on;
    // Switching it off holds the present target at once.
    if (on != 0) {
        shipUnlockTarget(shipGetPlayer());
    } else {
        shipLockTarget(shipGetPlayer());
    }
}

int hudGetDisplayOption(int option)
{
    return option >= 0 && option < 3 ? g_displayOptions[option] : 0;
}

void hudSetDisplayOption(int option, int on)
{
    if (option >= 0 && option < 3) {
        g_displayOptions[option] = on != 0 ? 1 : 0;
    }
}

char* hudFitObjectiveText(const char* text)
{
    if (text == nullptr) {
        return nullptr;
    }
    const size_t n = std::strlen(text);
    char* copy = static_cast<char*>(std::malloc(n + 4));
    if (copy == nullptr) {
        return nullptr;
    }
    std::memcpy(copy, text, n + 1);
    hudTruncateText(copy, n + 4);
    return copy;
}
