#include "game/station/hud.h"
#include "game/shell/clock.h"
#include "game/sound/soundfx.h"
#include "game/ship/resource.h"

#include "engine/viewport_hud.h"
#include "zwk/font.h"

#include <cstdlib>
#include <cstring>

#include <string>
#include <vector>

namespace {

int g_magnify = 2;
int g_letterbox_abort = 0;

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

void hudMagnifyReset()
{
    g_magnify = 2;
}

int hudMagnifyLevel()
{
    return g_magnify;
}

void hudMagnifyPlus()
{
    g_magnify = g_magnify < 5 ? g_magnify + 1 : 5;
}

void hudMagnifyMinus()
{
    g_magnify = g_magnify > 1 ? g_magnify - 1 : 1;
}

void letterboxSetAbort(int value)
{
    g_letterbox_abort = value;
}

int letterboxGetAbort()
{
    return g_letterbox_abort;
}

int hudMessageSkipSpeech(int value)
{
    return hudMessageDismiss(value);
}

// Without a layout there is nothing to switch, show or draw.
void hudSelectForRace(Ship*) {}

int hudSlotVisible(int)
{
    return 0;
}

int hudSlotPolygonCount(int)
{
    return 0;
}

int hudSlotPolygonTranslucent(int, int)
{
    return 0;
}

const HudPoint* hudSlotPolygonPoints(int, int, int32_t* count)
{
    if (count != nullptr) {
        *count = 0;
    }
    return nullptr;
}

int32_t hudSlotPolygonTexture(int, int)
{
    return 0;
}

HudColour hudGetBlend()
{
    return HudColour{1.0f, 1.0f, 1.0f, 1.0f};
}

HudColour hudSlotPolygonOpaque(int, int)
{
    return HudColour{1.0f, 1.0f, 1.0f, 1.0f};
}

void letterboxGetBar(int, HudPoint*, int32_t* count)
{
    if (count != nullptr) {
        *count = 0;
    }
}

const HudPoint* letterboxGetOverlay(int32_t* count, HudColour* colour)
{
    if (count != nullptr) {
        *count = 0;
    }
    if (colour != nullptr) {
        *colour = HudColour{0.0f, 0.0f, 0.0f, 0.0f};
    }
    return nullptr;
}

int letterboxIsActive()
{
    return 0;
}

void hudMessagesDraw() {}

void hudDrawOverlay() {}

void hudClearSlots() {}

void hudMessagesClear(int a, int b)
{
    (void)a;
    (void)b;
    sfxStopQueued(1, 0, 0);
    g_messages.clear();
}

int hudBlink()
{
    // On for the first half of each third of a second.
    return (timeGetMs() % 333u) < 167u ? 1 : 0;
}

namespace {

float g_gauges[kHudGauges];
int g_autoTargeting = 0;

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
}

float resourceGetCondition(const Resource* resource)
{
    return resource != nullptr ? resource->efficiency : 0.0f;
}

void hudTruncateText(char* text, int maxWidth)
{
    if (text == nullptr || font_text_width(text) <= maxWidth) {
        return;
    }
    const int room = maxWidth - font_text_width("...");
    size_t n = std::strlen(text);
    while (n > 0 && font_text_width(text) > room) {
        text[--n] = '\0';
    }
    std::strcat(text, "...");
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
    const int font = font_get_current();
    font_select(kHudTextFont);
    hudTruncateText(copy, 170);
    font_select(font);
    return copy;
}
