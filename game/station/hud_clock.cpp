#include "game/station/hud_clock.h"

#include "game/base/clock.h"
#include "game/base/frame.h"
#include "game/station/damgstat.h"
#include "game/station/hud.h"
#include "game/station/hud_draw.h"
#include "game/station/objectives.h"
#include "zwk/font.h"

#include <cmath>
#include <cstdio>

namespace {

constexpr int kSlot = 7;
constexpr int kClockPicture = 48;
// The objectives column: a heading centred over 178 pixels, then at most 12 lines.
constexpr int kObjectivesWidth = 178;
constexpr int kObjectivesTop = 170;
constexpr int kObjectiveLeft = 6;
constexpr int kObjectiveLines = 12;
constexpr int kLineStep = 10;

void drawFrameRate()
{
    const double step = mainGetFrameSeconds();
    char text[64];
    if (step > 0.0) {
        std::snprintf(text, sizeof text, "Frame rate:  %8.4lg fps.", 1.0 / step);
    } else {
        std::snprintf(text, sizeof text, "Frame rate:  indeterminate.");
    }
    hudDrawText(text, 320 - font_text_width(text) / 2, 20, kSlot);
}

// The mission clock's one text (as the helm and damage control show it), centred over the clock
// picture's readout, x + 40 to x + 134.
void drawClock(int x, int y)
{
    char text[32];
    damgstatClockText(timeGetMissionDeadline() - timeGetGameSeconds(), text, sizeof text);
    hudDrawTextBox(text, x + 40, y - 10, 94, 0, kSlot, 2, 0);
}

// Completed states (1..3) read in slot 6, failed ones (4..6) in slot 8.
int objectiveSlot(int state)
{
    if (state >= 1 && state <= 3) {
        return 6;
    }
    return state >= 4 && state <= 6 ? 8 : kSlot;
}

void drawObjectives(const Ship* ship)
{
    hudDrawTextBox("Mission Objectives", 0, kObjectivesTop, kObjectivesWidth, 0, kSlot, 2, 0);
    const ObjectiveList* list = objectiveList(ship);
    if (list == nullptr) {
        return;
    }
    int line = 0;
    for (int i = 0; i < list->count && line < kObjectiveLines; ++i) {
        const Objective& o = list->items[i];
        if (o.visible == 0) {
            continue;
        }
        // The shortened copy is made when the objective is set, so nothing is measured here.
        hudDrawText(o.displayText != nullptr ? o.displayText : "", kObjectiveLeft,
                    kObjectivesTop + 12 + kLineStep * line, objectiveSlot(o.state));
        ++line;
    }
}

}  // namespace

void hudDrawMissionClock(Ship* ship, int x, int y)
{
    const int saved = font_get_current();
    font_select(hudGetFont());
    if (hudGetDisplayOption(kHudFrameRate) != 0) {
        drawFrameRate();
    }
    hudDrawPictureSlot(kClockPicture, x, y, kSlot);
    drawClock(x, y);
    drawObjectives(ship);
    font_select(saved);
}
