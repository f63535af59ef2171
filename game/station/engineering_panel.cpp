/*
 * Runs a station screen as enter, frames and leave, and gives the engineering screens their text,
 * power readouts, sheet-cut buttons and macro panel. The window callbacks carry just an index or a
 * value, so macroPanelOpen records the open panel in g_panel, and the list and button callbacks
 * find it there until macroPanelClose. A name picked in the list is typed into the panel's edit
 * buffer and reaches names[] through macroPanelCommit, which saving a macro, picking another name
 * and closing the panel all call. macroPanelClose then passes every name to macroRewriteName.
 */
#include "game/station/engineering_panel.h"

#include "game/base/clock.h"
#include "game/station/columns.h"
#include "game/station/engineering.h"
#include "game/station/hud_readings.h"
#include "game/station/damagecontrol.h"
#include "game/station/list.h"
#include "game/station/powermacro.h"
#include "game/station/station.h"
#include "game/ui/uisound.h"
#include "game/ui/widget.h"
#include "game/ui/window.h"
#include "game/ui/window_draw.h"
#include "game/ui/window_text.h"
#include "zwk/win.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kFaceRows = 100;
// Lies above the macro buttons' values 0 to count - 1, so that one callback can tell "Save" from
// them.
constexpr int kSaveValue = 101;
MacroPanel* g_panel = nullptr;

void on_select(int index)
{
    if (g_panel == nullptr || index < 0 || index >= g_panel->count) {
        return;
    }
    MacroPanel& p = *g_panel;
    // An edit still open is stored first, because the edit buffer and the text area are shared by
    // all the names.
    macroPanelCommit(p);
    // A name longer than 31 characters is cut here, and the commit then stores the cut form.
    std::snprintf(p.edit, sizeof p.edit, "%s", p.names[index]);
    // Rows are 16 pixels apart, so index 2 puts the text area 32 pixels below the top of the list.
    p.area = windowTextAreaCreate(p.listX, p.listY + 16 * index, p.listW, 108, kTextAlignLeft, 0, 250);
    if (p.area > 0) {
        win_text_entry_start(p.area, p.edit, 31, nullptr, 0);
    }
    p.editIndex = index + 1;
}

void on_outside()
{
    // The typed name is stored, as with Enter, and not dropped.
    if (g_panel != nullptr) {
        macroPanelCommit(*g_panel);
    }
}

}  // namespace

void stationRunScreen(Ship* ship, void (*enter)(Ship*), void (*frame)(int code), void (*leave)())
{
    if (ship == nullptr) {
        return;
    }
    enter(ship);
    while (stationLeaveScreen == 0) {
        const int code = stationGetKey();
        // Tested between the wait for input and the frame, so that no frame runs on a ship that is
        // gone; leave still runs after the break.
        if (stationLeftForGood != 0) {
            break;
        }
        frame(code);
    }
    leave();
}

void engPrint(const char* text, int x, int y, int w, int h, int align, const float colour[3], int size)
{
    // The current font is shared by the whole window code, so the caller's is put back; the text
    // colour is not.
    const int previous = windowGetFont();
    windowSetFont(stationFontId(stationUseAltFonts(), size));
    windowSetTextColor(colour[0], colour[1], colour[2]);
    windowPrintRect(text, x, y, w, h, align);
    windowSetFont(previous);
}

void engFlush(int x, int y, int w, int h)
{
    windowDrawRect(x, y, x + w, y + h);
}

void engReadout(const Resource* r, int x, int y)
{
    windowFillRect(x, y, 32, 11, 0.0f, 0.0f, 0.0f);
    const int v = resourceChargePercent(r);
    char text[16];
    float c[3] = {kEngAmber[0], kEngAmber[1], kEngAmber[2]};
    if (v != 0) {
        std::snprintf(text, sizeof text, "%d%%", v);
    } else {
        std::snprintf(text, sizeof text, "OFF");
        if (resourceIsOn(r) != 0) {
            // 25 ticks a second and ten ticks a cycle: the brightness falls from 1.0 to 0.1 in
            // steps of 0.1 and jumps back every 0.4 seconds. Tick 13 gives (10 - 3) * 0.1 = 0.7.
            const auto tick = static_cast<long long>(timeGetSystemSeconds() * 25.0);
            const float pulse = static_cast<float>(10 - tick % 10) * 0.1f;
            c[0] *= pulse, c[1] *= pulse, c[2] *= pulse;
        }
    }
    engPrint(text, x, y, 32, 11, kTextAlignCentre, c, 10);
    engFlush(x, y, 32, 11);
}

void engButtonFaces(const Picture& sheet, const char* name, int w, int h, int upX, int upY, int downX, int downY)
{
    // Both whole rectangles must lie inside the sheet, otherwise the button gets no pictures; a
    // sheet with null pixels ends here too.
    const bool fits = sheet.pixels != nullptr && upX >= 0 && downX >= 0 && upY >= 0 && downY >= 0 &&
                      upX + w <= sheet.width && downX + w <= sheet.width && upY + h <= sheet.height &&
                      downY + h <= sheet.height;
    if (fits) {
        // The down face goes first in this call, the reverse of this function's own arguments.
        windowButtonSetPictures(name, picturePixelAddress(&sheet, downX, downY), picturePixelAddress(&sheet, upX, upY),
                                nullptr, w, h, sheet.pitch);
    }
}

void engAddButton(const Picture& sheet, const char* name, int x, int y, int w, int h, int flags, int upX, int upY,
                  EngButtonFn callback, int value)
{
    windowButtonAdd(name, x, y, w, h, flags);
    engButtonFaces(sheet, name, w, h, upX, upY, upX, upY + kFaceRows);
    windowButtonSetCallback(name, callback, value);
    win_set_button_sounds(windowButtonGetId(name), uiButtonSound(std::rand() % kUiButtonSounds),
                          uiButtonSound(std::rand() % kUiButtonSounds));
}

void engButtonLabel(const char* name, const char* text, int dx, int dy)
{
    const int previous = windowGetFont();
    windowSetFont(stationFontId(stationUseAltFonts(), 10));
    windowSetTextColor(0.0f, 0.0f, 0.0f);
    windowButtonSetText(name, text, dx, dy, dx, dy);
    windowSetFont(previous);
}

void engSetButton(const char* name, bool down)
{
    win_set_button_state(windowButtonGetId(name), down ? 1 : 0, 0);
}

bool engButtonDown(const char* name)
{
    return win_is_button_down(windowButtonGetId(name)) != 0;
}

void macroPanelButtonName(const MacroPanel& panel, int k, char* out, int size)
{
    std::snprintf(out, static_cast<size_t>(size), "F%d", panel.firstKey + k);
}

void macroPanelOpen(MacroPanel& p, Ship* ship, const Picture& sheet)
{
    // Set before the buttons and the list are made, since their callbacks do nothing without it.
    g_panel = &p;
    p.ship = ship;
    p.editIndex = 0;
    p.area = 0;
    p.saveMode = false;
    p.applying = false;
    p.saveTime = 0.0;
    // names and items have eight places, so count must not exceed 8.
    for (int k = 0; k < p.count; ++k) {
        char name[8];
        macroPanelButtonName(p, k, name, sizeof name);
        engAddButton(sheet, name, p.buttonX, p.buttonY + 16 * k, p.buttonW, p.buttonH, 5, p.faceX, p.faceY,
                     macroPanelButton, k);
        engButtonLabel(name, name, 2, 1);
        char text[kMacroNameSize];
        macroReadName(text, ship, k, p.ext);
        std::snprintf(p.names[k], sizeof p.names[k], "%s", text[0] != '\0' ? text : "<Undefined>");
        // items holds pointers into names, so the panel must not be moved or copied while its list
        // is in use.
        p.items[k] = p.names[k];
    }
    engAddButton(sheet, "Save", p.saveX, p.saveY, 60, 14, 1, p.saveFaceX, p.saveFaceY, macroPanelButton, kSaveValue);
    p.list = listNew();
    if (p.list != nullptr) {
        listSetBox(p.list, p.listX, p.listY, p.listW, p.listH);
        listSetItems(p.list, p.items, p.count, 108, 5, 240, 240);
        listSetSelectCallback(p.list, on_select);
        listSetOutsideCallback(p.list, on_outside);
        listSetTop(p.list, 0);
    }
}

int macroPanelButton(int value, int event)
{
    if (g_panel == nullptr) {
        return 0;
    }
    MacroPanel& p = *g_panel;
    char name[8];
    if (value == kSaveValue) {
        // Pressing "Save" starts save mode, and any other event of the button ends it.
        p.saveMode = event == kEventPress;
        if (p.saveMode) {
            // All macro buttons come up, so that the macro in use can be pressed again as the one
            // to save to.
            for (int k = 0; k < p.count; ++k) {
                macroPanelButtonName(p, k, name, sizeof name);
                engSetButton(name, false);
            }
        }
        return 0;
    }
    if (event != kEventPress || value < 0 || value >= p.count) {
        return 0;
    }
    // The macro buttons work as a group: at most the pressed one stays down.
    for (int k = 0; k < p.count; ++k) {
        if (k != value) {
            macroPanelButtonName(p, k, name, sizeof name);
            engSetButton(name, false);
        }
    }
    if (p.saveMode) {
        // Committed first, so that a name still being typed is the one saved.
        macroPanelCommit(p);
        p.save(p.ship, value, p.names[value]);
        engSetButton("Save", false);
        p.saveMode = false;
        p.saveTime = timeGetSystemSeconds();
        return 0;
    }
    // Controls set by apply can reach macroPanelClearSelection through their callbacks; with this
    // flag it returns at once, otherwise the button just pressed would come up again.
    p.applying = true;
    p.apply(value);
    p.applying = false;
    return 0;
}

void macroPanelUpdate(MacroPanel& p)
{
    if (p.list != nullptr) {
        listUpdate(p.list);
    }
}

bool macroPanelKey(MacroPanel& p, int code)
{
    if (p.editIndex == 0) {
        return false;
    }
    if (code == 13) {
        macroPanelCommit(p);
    } else if (code > 0) {
        win_text_entry_key(code);
    }
    // During an edit each code counts as used, even 0 or a negative one that does nothing.
    return true;
}

void macroPanelCommit(MacroPanel& p)
{
    if (p.editIndex == 0) {
        return;
    }
    const int k = p.editIndex - 1;
    std::snprintf(p.names[k], sizeof p.names[k], "%s", p.edit);
    win_text_entry_end();
    if (p.area > 0) {
        windowTextAreaFree(p.area);
        p.area = 0;
    }
    // Cleared before the list calls, so that a list callback coming back here returns at once.
    p.editIndex = 0;
    if (p.list != nullptr) {
        listClearSelection(p.list);
        listRedraw(p.list);
    }
}

void macroPanelClearSelection(MacroPanel& p)
{
    if (p.applying) {
        return;
    }
    char name[8];
    for (int k = 0; k < p.count; ++k) {
        macroPanelButtonName(p, k, name, sizeof name);
        engSetButton(name, false);
    }
    if (p.saveMode) {
        engSetButton("Save", false);
        p.saveMode = false;
    }
}

void macroPanelMessage(MacroPanel& p)
{
    windowFillRect(p.msgX, p.msgY, p.msgW, p.msgH, 0.0f, 0.0f, 0.0f);
    const int previous = windowGetFont();
    windowSetFont(108);
    if (p.saveMode) {
        float c[3];
        conditionColour(&c[0], &c[1], &c[2], 0.25f);
        windowSetTextColor(c[0], c[1], c[2]);
        windowPrintRect("Select the macro to save to.", p.msgX, p.msgY, p.msgW, p.msgH, kTextAlignCentre);
        // Cleared so that the message of an earlier save does not return when save mode is
        // cancelled.
        p.saveTime = 0.0;
    } else if (p.saveTime > 0.0 && timeGetSystemSeconds() - p.saveTime < 3.0) {
        windowSetTextColor(1.0f, 0.0f, 0.0f);
        windowPrintRect("Current settings saved.", p.msgX, p.msgY, p.msgW, p.msgH, kTextAlignCentre);
    }
    windowSetFont(previous);
    engFlush(p.msgX, p.msgY, p.msgW, p.msgH);
}

void macroPanelClose(MacroPanel& p)
{
    char name[8];
    for (int k = 0; k < p.count; ++k) {
        macroPanelButtonName(p, k, name, sizeof name);
        windowButtonDelete(name);
    }
    windowButtonDelete("Save");
    // The last edit must be in names before the loop below writes them, and the commit still uses
    // the list, which is freed after it.
    macroPanelCommit(p);
    // Names given on the panel stay with the macros that have files.
    for (int k = 0; k < p.count; ++k) {
        macroRewriteName(p.ship, k, p.ext, p.names[k]);
    }
    listFree(p.list);
    p.list = nullptr;
    // If another panel has been opened since, its pointer is left alone.
    if (g_panel == &p) {
        g_panel = nullptr;
    }
}
