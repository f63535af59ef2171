#include "game/ui/debriefscreen.h"

#include "game/base/debrief.h"
#include "game/base/driver.h"
#include "game/base/tracked.h"
#include "game/sound/sound.h"
#include "game/ship/ship.h"
#include "game/sound/soundfx.h"
#include "game/station/objectives.h"
#include "game/ui/mainmenu.h"
#include "game/ui/optionpage.h"
#include "game/ui/window.h"
#include "game/ui/window_draw.h"
#include "game/ui/window_text.h"
#include "zwk/color.h"
#include "zwk/debug.h"
#include "zwk/font.h"

#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

// Where the blocks go: boxes 380 wide at x 30, from y 90 down to 470.
constexpr int kBlockX = 30;
constexpr int kBlockWidth = 380;
constexpr int kBlockTop = 80;
constexpr int kBlockBottom = 460;
constexpr int kBlockGap = 12;
constexpr int kSpeechSetting = 12;
constexpr int kEscape = 27;

struct Speech {
    const DebriefBlock* current = nullptr;
    Sound* sound = nullptr;
    bool started = false;
};
Speech g_speech;

int colour_of(unsigned r, unsigned g, unsigned b)
{
    return color_index_of_rgb555((r << 10) | (g << 5) | b) | kTextTransparent;
}

// The page, then the title in font 106 across the top, on a band of its own over the title
// picture's lettering.
void common_enter(const char* page)
{
    windowDisplay("main.gfx");
    menuScrollDraw();
    optionPageOpen(page);
    windowFillRect(0, 30, 450, 38, 0.0f, 0.0f, 0.0f);
    windowSetFont(106);
    windowSetTextColor(1.0f, 0.0f, 0.0f);
    windowPrintRect(mainGetDebriefTitle(), 10, 40, 420, 24, kTextAlignCentre);
}

// Prints the blocks' texts one under another; a block that no longer fits is left out. The text
// of a block comes from line(block, buffer) with its colour, or is skipped when it gives null.
template <typename LineFn>
void print_blocks(const DebriefBlock* blocks, LineFn line)
{
    const int window = windowGetCurrentId();
    windowSetFont(101);
    const int step = font_height() + 1;
    int offset = kBlockTop;
    char text[512];
    for (const DebriefBlock* b = blocks; b != nullptr && window >= 0; b = b->next) {
        int colour = 0;
        if (b->text == nullptr || !line(*b, text, sizeof text, &colour)) {
            continue;
        }
        const int height = kBlockBottom - offset;
        if (height <= 0) {
            break;
        }
        const int lines = windowPrintRectInSpaced(window, text, kBlockWidth, height, kBlockX, offset + 10, colour,
                                                  kTextAlignCentre, 1);
        offset += lines * step + kBlockGap;
    }
}

void finish_enter(int font)
{
    windowResetTextColor();
    windowSetFont(font);
    windowDraw();
}

void speech_deleted(intptr_t)
{
    g_speech.sound = nullptr;
}

// The current block's speech, when it has one that loads.
void start_speech()
{
    const DebriefBlock* b = g_speech.current;
    if (b == nullptr) {
        return;
    }
    Sound* sound = soundAllocate(6, 8);
    if (sound != nullptr && b->file != nullptr && soundLoad(sound, b->file) == 0) {
        g_speech.sound = sound;
        soundSetDeleteCallback(sound, speech_deleted, 0);
        soundPlay(sound, 0, sfxGetSetting(kSpeechSetting));
        debugPrintf("Debrief playing soundfile %s\n", b->file);
        return;
    }
    if (sound != nullptr) {
        soundDelete(sound);
    }
    debugPrintf("Couldn't load sound file for debrief dialog.\n");
}

void stop_speech()
{
    if (g_speech.sound != nullptr) {
        soundDelete(g_speech.sound);
    }
    g_speech = Speech{};
}

// Escape goes back to the menu's first screen, whose buttons lead to the other pages.
bool escape_back(int code)
{
    if (code != kEscape) {
        return false;
    }
    mainMenuReturnToTitle();
    return true;
}

int page_frame(int code)
{
    optionPageStep();
    escape_back(code);
    return 1;
}

int page_leave()
{
    optionPageClose();
    return 1;
}

}  // namespace

int debriefScreenEnter()
{
    const int font = windowGetFont();
    common_enter("screens\\debrief.oef");
    const int colour = colour_of(31, 31, 11);
    print_blocks(mainGetDebriefBlocks(), [colour](const DebriefBlock& b, char* text, size_t size, int* c) {
        std::snprintf(text, size, "%s", b.text);
        *c = colour;
        return true;
    });
    if (!g_speech.started) {
        g_speech.current = mainGetDebriefBlocks();
        start_speech();
        g_speech.started = true;
    }
    finish_enter(font);
    return 1;
}

int debriefScreenFrame(int code)
{
    optionPageStep();
    if (escape_back(code)) {
        return 1;
    }
    if (g_speech.started && g_speech.current != nullptr && g_speech.sound == nullptr) {
        g_speech.current = g_speech.current->next;
        start_speech();
    }
    return 1;
}

int debriefScreenLeave()
{
    stop_speech();
    optionPageClose();
    return 1;
}

int statsScreenEnter()
{
    const int font = windowGetFont();
    common_enter("screens\\stats.oef");
    finish_enter(font);
    return 1;
}

int statsScreenFrame(int code)
{
    return page_frame(code);
}

int statsScreenLeave()
{
    return page_leave();
}

namespace {

// In flight (the in-game menu's page) the objectives are the player's ship's own as they stand,
// borrowed into a chain of blocks (null when it has none): the mission script stores its own only
// as the mission ends.
const DebriefBlock* flight_objectives(std::vector<DebriefBlock>& chain)
{
    const ObjectiveList* list = objectiveList(shipGetPlayer());
    if (list == nullptr) {
        return nullptr;
    }
    for (int i = 0; i < list->count; ++i) {
        const Objective& o = list->items[i];
        if (o.visible != 0 && o.text != nullptr) {
            chain.push_back(DebriefBlock{o.text, nullptr, o.state, nullptr});
        }
    }
    for (size_t i = 1; i < chain.size(); ++i) {
        chain[i - 1].next = &chain[i];
    }
    return chain.empty() ? nullptr : chain.data();
}

}  // namespace

int objectivesScreenEnter()
{
    const int font = windowGetFont();
    common_enter("screens\\objs.oef");
    std::vector<DebriefBlock> flight;
    const DebriefBlock* shown = mainInSpace() != 0 ? flight_objectives(flight) : mainGetObjectiveBlocks();
    const int plain = colour_of(31, 31, 11);
    const int passed = colour_of(31, 31, 31);
    const int failed = colour_of(31, 0, 0);
    print_blocks(shown, [=](const DebriefBlock& b, char* text, size_t size, int* c) {
        if (b.value == 0) {
            std::snprintf(text, size, "%s", b.text);
            *c = plain;
        } else if (b.value >= 1 && b.value <= 3) {
            std::snprintf(text, size, "%s %s", b.text, "(PASSED)");
            *c = passed;
        } else if (b.value >= 4 && b.value <= 6) {
            std::snprintf(text, size, "%s %s", b.text, "(FAILED)");
            *c = failed;
        } else {
            debugPrintf("Unrecognizable objective state!!!\n");
            return false;
        }
        return true;
    });
    finish_enter(font);
    return 1;
}

int objectivesScreenFrame(int code)
{
    return page_frame(code);
}

int objectivesScreenLeave()
{
    return page_leave();
}

Sound* debriefScreenSpeech()
{
    return g_speech.sound;
}
