// The scan panels: a ship's or a celestial body's readout as a column of short lines in a fixed
// box of the current window, as much as the viewing ship's sensors make out.
#include "game/station/scan.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "engine/object.h"
#include "game/ai/plans/perception.h"
#include "game/base/strings.h"
#include "game/base/tracked.h"
#include "game/scene/objmgr.h"
#include "game/ship/resource.h"
#include "game/ship/ship.h"
#include "game/station/gauge.h"
#include "game/ui/window_draw.h"
#include "game/ui/window_text.h"

namespace {

// The box is at a fixed place in the current window: begin blacks out all 110 x 112 of it, so
// whatever the last panel left there is gone before the title is printed.
constexpr int kX = 514;
constexpr int kY = 219;
constexpr int kW = 110;
constexpr int kH = 112;
constexpr int kFont = 8;
// Lines kept below the title. The record has one entry more than this, so the title and sixteen
// lines fit, seventeen in all.
constexpr int kMaxLines = 16;
constexpr size_t kLineSize = 64;

struct Rgb {
    float r, g, b;
};
constexpr Rgb kRed{1.0f, 0.0f, 0.0f};
constexpr Rgb kBlue{0.0f, 0.0f, 1.0f};
constexpr Rgb kGreen{0.0f, 1.0f, 0.0f};
constexpr Rgb kYellow{1.0f, 1.0f, 0.355f};

struct PanelState {
    // Factor that blurs the conditions of ship systems. It stays 1 until a ship panel is drawn at
    // a level above 0.5, and then keeps the last factor rolled, which the separate system
    // functions also use.
    float systemNoise = 1.0f;
    char lines[kMaxLines + 1][kLineSize];
    int count = 0;
};
PanelState g_panel;

const char* text(int number)
{
    // A missing text becomes an empty string, so callers can hand the result to %s or strnlen
    // without a test.
    const char* s = stringsGet("oxb_", number);
    return s != nullptr ? s : "";
}

// Takes a copy, because the texts passed in sit in local buffers or in string-table memory that is
// soon reused. A line past the seventeenth is still printed but no longer recorded.
void record(const char* line)
{
    if (g_panel.count <= kMaxLines) {
        // A longer line is cut to the panel's width.
        const size_t length = strnlen(line, kLineSize - 1);
        std::memcpy(g_panel.lines[g_panel.count], line, length);
        g_panel.lines[g_panel.count][length] = '\0';
        ++g_panel.count;
    }
}

void begin()
{
    // Starts the record afresh, so scanPanelLine reads back one panel at a time. The font set here
    // stays in force until the panel function restores the one it saved before calling begin.
    g_panel.count = 0;
    windowSetFont(kFont);
    windowFillRect(kX, kY, kW, kH, 0.0f, 0.0f, 0.0f);
}

void title(const char* line)
{
    record(line);
    windowPrintRect(line, kX, kY, kW, 10, kTextAlignCentre);
}

// Prints at the cursor's row and moves the cursor on. Rows are 10 apart below a title strip of 12:
// cursor 0 prints at y 231 and cursor 3 at y 261. Ten rows fill the cleared box; an eleventh would
// land below it, where begin does not erase.
void line(int* cursor, const char* s, int align = kTextAlignLeft)
{
    record(s);
    windowPrintRect(s, kX, kY + 12 + 10 * *cursor, kW, 10, align);
    ++*cursor;
}

void single(int* cursor, int number)
{
    char s[kLineSize];
    std::snprintf(s, sizeof s, " %s", text(number));
    line(cursor, s);
}

// The fraction is cut, not rounded, so 0.999 shows as 99%. A blurred condition may exceed 1: a
// full system with a factor of 1.25 reads 125%.
void percent(int* cursor, int number, float fraction)
{
    char s[kLineSize];
    std::snprintf(s, sizeof s, " %s: %d%%", text(number), static_cast<int>(fraction * 100.0f));
    line(cursor, s);
}

// Two centred red lines, then the colour is reset.
void warning(int* cursor, int first, int second)
{
    windowSetTextColor(kRed.r, kRed.g, kRed.b);
    char a[kLineSize];
    std::snprintf(a, sizeof a, "%s", text(first));
    line(cursor, a, kTextAlignCentre);
    line(cursor, text(second), kTextAlignCentre);
    windowResetTextColor();
}

void rangeLine(int* cursor, float d2)
{
    char s[kLineSize];
    // The switch lies at a distance of 100000, whose square is 1e10. A squared distance of 2.5e9
    // prints 50000, and one of 2.25e10 prints 150k.
    if (d2 < 1e10f) {
        std::snprintf(s, sizeof s, "%s: %d", text(73), static_cast<int>(std::sqrt(d2)));
    } else {
        std::snprintf(s, sizeof s, "%s: %dk", text(73), static_cast<int>(std::sqrt(d2) * 0.001f));
    }
    line(cursor, s);
}

void setColour(const Rgb& c)
{
    windowSetTextColor(c.r, c.g, c.b);
}

// Tests the state flags before the condition: a system that is not operational is red and one that
// is merely off is blue, however good its condition. Of the running ones, 0.5 up to but not
// including 0.75 is yellow, with red below and green from 0.75 upward.
void statusColour(const Resource* s, float condition)
{
    if ((s->flags & kResOperational) == 0) {
        setColour(kRed);
    } else if ((s->flags & kResOnline) == 0) {
        setColour(kBlue);
    } else if (condition < 0.5f) {
        setColour(kRed);
    } else if (condition >= 0.75f) {
        setColour(kGreen);
    } else {
        setColour(kYellow);
    }
}

// The status texts of one system: not operational, operational but off, on; the condition line's
// label; -1 where the system has no such state.
struct SystemRow {
    int broken;
    int off;
    int on;
    int condition;
};
constexpr SystemRow kWeaponRow{79, 80, 81, 82};
constexpr SystemRow kSystemRow{79, 420, 419, 82};
constexpr SystemRow kShieldRow{79, 86, 87, 88};
// The -1 in the on field is what systemLines tests: such a system has no on or off line and shows
// its condition alone.
constexpr SystemRow kOtherRow{79, -1, -1, 88};
constexpr uint64_t kExtraBit = 0x4;

// Finds the status texts by system name, ignoring case; a name outside the table gets kOtherRow.
// The rows are constants with static storage, so the returned reference does not expire.
const SystemRow& rowOf(const char* name)
{
    static constexpr struct {
        const char* name;
        const SystemRow* row;
    } kRows[] = {{"Phasers", &kWeaponRow},      {"Photons", &kWeaponRow},    {"Disruptors", &kWeaponRow},
                 {"Warp", &kSystemRow},         {"Impulse", &kSystemRow},    {"Life Support", &kSystemRow},
                 {"Comm", &kSystemRow},         {"Sensors", &kSystemRow},    {"Cloak", &kSystemRow},
                 {"Tractor Beam", &kSystemRow}, {"Transporter", &kSystemRow}, {"Shields", &kShieldRow}};
    for (const auto& r : kRows) {
        if (strcasecmp(name, r.name) == 0) {
            return *r.row;
        }
    }
    return kOtherRow;
}

// A system that is not operational, or is switched off, gets one status line and returns early,
// without its condition and without the line for kExtraBit. The condition comes in already
// blurred, so the caller decides whether noise applies.
void systemLines(const Resource* s, int* cursor, const SystemRow& row, float condition)
{
    if ((s->flags & kResOperational) == 0) {
        single(cursor, row.broken);
        return;
    }
    if (row.on < 0) {
        percent(cursor, row.condition, condition);
    } else if ((s->flags & kResOnline) == 0) {
        single(cursor, row.off);
        return;
    } else {
        single(cursor, row.on);
        percent(cursor, row.condition, condition);
    }
    if ((s->flags & kExtraBit) != 0) {
        single(cursor, 83);
    }
}

const Resource* pick(Resource** systems, int index)
{
    // Only a null list and a negative index are caught here. The caller must keep the index below
    // the length of the list, as the ship panel does by testing it against count.
    return systems != nullptr && index >= 0 ? systems[index] : nullptr;
}

void drawNamed(int* cursor, Resource** systems, int index)
{
    const Resource* s = pick(systems, index);
    if (s != nullptr) {
        // Uses the shared factor instead of rolling a new one, so the percentage matches the
        // colour the ship panel has just chosen from the same condition.
        systemLines(s, cursor, rowOf(s->name), resourceGetCondition(s) * g_panel.systemNoise);
    }
}

}  // namespace

int scanPanelLineCount()
{
    return g_panel.count;
}

const char* scanPanelLine(int index)
{
    // The pointer leads into the panel's own record, so the next panel drawn overwrites the text.
    // An index outside the record gives an empty string.
    return index >= 0 && index < g_panel.count ? g_panel.lines[index] : "";
}

void scanDrawHullLines(Ship*, int* cursor, Resource** systems, int index)
{
    const Resource* hull = pick(systems, index);
    if (hull == nullptr) {
        return;
    }
    if ((hull->flags & kResOperational) == 0) {
        single(cursor, 89);
        return;
    }
    // The hull reading is the mean condition of the sections whose attribute mask has bit 0x200.
    // Two such sections at 1.0 and 0.5 with a factor of 1 print 75%. A hull with no such section
    // shows its own condition, which also avoids a division by zero.
    float sum = 0.0f;
    int n = 0;
    for (int i = 0; i < hull->numResources; ++i) {
        const Resource* section = hull->subresources[i];
        if (section != nullptr && (section->attributeMask & 0x200u) != 0) {
            sum += resourceGetCondition(section) * g_panel.systemNoise;
            ++n;
        }
    }
    percent(cursor, 90, n > 0 ? sum / static_cast<float>(n) : resourceGetCondition(hull) * g_panel.systemNoise);
    if ((hull->flags & kExtraBit) != 0) {
        single(cursor, 83);
    }
}

void scanDrawCloakLines(Ship*, int* cursor, Resource** systems, int index)
{
    drawNamed(cursor, systems, index);
}

void scanDrawDisruptorLines(Ship*, int* cursor, Resource** systems, int index)
{
    drawNamed(cursor, systems, index);
}

void scanDrawTractorLines(Ship*, int* cursor, Resource** systems, int index)
{
    drawNamed(cursor, systems, index);
}

void scanDrawTransporterLines(Ship*, int* cursor, Resource** systems, int index)
{
    drawNamed(cursor, systems, index);
}

void scanDrawShipPanel(Ship* viewer, Ship* target, Resource** systems, int count, int selected)
{
    if (viewer == nullptr || target == nullptr) {
        return;
    }
    scanDrawShipPanelAtLevel(viewer, target, static_cast<float>(GetSensorLevel(viewer, target, 0)), systems, count,
                             selected);
}

void scanDrawShipPanelAtLevel(Ship* viewer, Ship* target, float level, Resource** systems, int count, int selected)
{
    if (viewer == nullptr || target == nullptr) {
        return;
    }
    float d2 = scanSurfaceDistanceSq(viewer, target, kScanKindShip);
    d2 = d2 < 0.0f ? 0.0f : d2;
    const int savedFont = windowGetFont();
    begin();
    int cursor = 0;
    // The viewer's own ship shows its real name without asking for a scan name, gets no range
    // line, and has zero bands, so the far test below cannot cut its panel short.
    const bool self = target == viewer;
    char s[kLineSize];
    std::snprintf(s, sizeof s, "%s", self ? viewer->name : scanTargetName(viewer, target, kScanKindShip, level));
    title(s);
    const uint32_t bands = self ? 0 : scanSensorBands(viewer, d2);
    if (!self) {
        rangeLine(&cursor, d2);
    }
    // Runs once; the loop exists so that each break reaches the shared end, where the text colour
    // and the font are restored.
    do {
        // The far bit together with a level of 0 or less ends the panel after the name and range
        // lines.
        if ((bands & kRangeFar) != 0 && level <= 0.0f) {
            break;
        }
        // The level opens the readout in steps: speed and heading above -0.5, mass and diameter
        // above 0, systems above 0.5. Each group is blurred by its margin over its own threshold,
        // so later groups are less exact. At level 0.25 the motion factor lies in [0.875, 1.125)
        // and the mass factor in [0.625, 1.375), while the systems give way to a warning.
        if (level + 0.5f > 0.0f) {
            const float f1 = scanNoiseFactor(level + 0.5f);
            float speed = 0.0f;
            char heading[40] = "";
            if (target->model != nullptr) {
                const Vec3& v = target->model->worldVelocity;
                speed = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z) * f1;
                const Mat3& m = target->model->orientation;
                scanHeadingText(heading, m.m[0][2] * f1, m.m[1][2] * f1, m.m[2][2] * f1);
            }
            std::snprintf(s, sizeof s, "%s: %d/s", text(74), static_cast<int>(speed));
            line(&cursor, s);
            std::snprintf(s, sizeof s, "%s: %s", text(75), heading);
            line(&cursor, s);
        } else {
            warning(&cursor, 107, 108);
        }
        if (level > 0.0f) {
            const float f2 = scanNoiseFactor(level);
            std::snprintf(s, sizeof s, "%s: %du", text(76), static_cast<int>(target->mass * f2));
            line(&cursor, s);
            const float radius = target->model != nullptr ? target->model->radius : 0.0f;
            std::snprintf(s, sizeof s, "%s: %d", text(77), static_cast<int>(2.0f * radius * f2));
            line(&cursor, s);
        } else {
            warning(&cursor, 99, 102);
        }
        if (level - 0.5f <= 0.0f) {
            warning(&cursor, 99, 100);
            break;
        }
        // Rolled before the selection is checked, so the factor is fresh even when no system is
        // listed.
        g_panel.systemNoise = scanNoiseFactor(level - 0.5f);
        if (selected < 0 || selected >= count || systems == nullptr || systems[selected] == nullptr) {
            break;
        }
        const Resource* sys = systems[selected];
        const bool impulse = strcasecmp(sys->name, "Impulse") == 0;
        // Impulse is read without blur. That is why its branch passes this condition to
        // systemLines itself: drawNamed would multiply it by the noise factor.
        const float condition = resourceGetCondition(sys) * (impulse ? 1.0f : g_panel.systemNoise);
        statusColour(sys, condition);
        if (impulse) {
            std::snprintf(s, sizeof s, "%s:", sys->name);
            line(&cursor, s);
            systemLines(sys, &cursor, rowOf(sys->name), condition);
            break;
        }
        std::snprintf(s, sizeof s, "%s:", sys->name);
        line(&cursor, s);
        if (strcasecmp(sys->name, "Hull") == 0) {
            scanDrawHullLines(target, &cursor, systems, selected);
        } else {
            drawNamed(&cursor, systems, selected);
        }
    } while (false);
    // The status colour was left set for all lines of the system, so it has to be cleared here.
    windowResetTextColor();
    windowSetFont(savedFont);
}

void scanDrawBodyClassLines(const WorldObject* body, int* cursor)
{
    if (body == nullptr) {
        return;
    }
    char s[2 * kLineSize];
    // A type outside the planet to sun range gets all three labels with text 72 as the value. A
    // type inside the range that is neither planet nor moon prints nothing.
    if (body->type < kObjTypePlanet || body->type > kObjTypeSun) {
        const int labels[3] = {97, 98, 78};
        for (int label : labels) {
            char value[kLineSize];
            // Copied first because the label is a second string-table read, and such texts last
            // only for a few reads.
            std::snprintf(value, sizeof value, "%s", text(72));
            std::snprintf(s, sizeof s, "%s: %s", text(label), value);
            line(cursor, s);
        }
        return;
    }
    if (body->type != kObjTypePlanet && body->type != kObjTypeMoon) {
        return;
    }
    if (objmgrGetDefinition(body) == nullptr) {
        debugPrintf(body->type == kObjTypePlanet ? "scan.c:  warning...no user data available for O_PLANET.\n"
                                                 : "scan.c:  warning...no user data available for O_MOON.\n");
        return;
    }
    // The class code sits in the upper half of the body code. With k = 0x213 the technology is 2,
    // the allegiance 1 and the life form 3. A part that is 0 gets no line, and k > 255 is the test
    // for a technology other than 0.
    const int k = scanBodyCode(body) >> 16;
    auto labelled = [&](int label, const char* valueText) {
        char value[kLineSize];
        std::snprintf(value, sizeof value, "%s", valueText);
        std::snprintf(s, sizeof s, "%s: %s", text(label), value);
        line(cursor, s);
    };
    if (k > 255) {
        labelled(97, scanTechName(k >> 8));
    }
    if (((k >> 4) & 15) != 0) {
        labelled(98, scanLiegeName((k >> 4) & 15));
    }
    if ((k & 15) != 0) {
        labelled(78, scanLifeName(k & 15));
    }
}

void scanDrawBodyPanel(Ship* viewer, const WorldObject* body)
{
    if (viewer == nullptr || body == nullptr) {
        return;
    }
    const float d2 = scanSurfaceDistanceSq(viewer, body, kScanKindPlanet);
    const int savedFont = windowGetFont();
    begin();
    char s[kLineSize];
    std::snprintf(s, sizeof s, "%s", scanTargetName(viewer, body, kScanKindPlanet, 1.0f));
    title(s);
    // While the editor runs, the distance is not consulted: the value 1 lacks the far bit, so the
    // details print from any range.
    const uint32_t bands = scanEditorActive != 0 ? 1u : scanSensorBands(viewer, d2);
    int cursor = 0;
    if ((bands & kRangeFar) == 0) {
        rangeLine(&cursor, d2);
        const char* texts[6];
        scanBodyDetails(body, &texts[0], &texts[1], &texts[2], &texts[3], &texts[4], &texts[5]);
        for (int i = 0; i < 6; ++i) {
            // The first five texts take a row even when empty, which keeps the rows below in
            // place; the sixth is printed only when it has something to say.
            if (i < 5 || texts[i][0] != '\0') {
                line(&cursor, texts[i]);
            }
        }
        if ((bands & 4) != 0) {
            scanDrawBodyClassLines(body, &cursor);
        }
    } else {
        warning(&cursor, 109, 110);
    }
    windowSetFont(savedFont);
}
