// The message-history screen, opened from the bridge: the lines the conversations and scripts
// showed the player in a scrolling list, with a done and a clear button. It takes the screen from
// the space view as the dialog media do and gives it back the same way.
#include "game/script/dialog.h"
#include "game/script/interpret.h"

#include "game/qvnet/session.h"
#include "game/script/dialog_internal.h"
#include "game/script/lib_args.h"
#include "game/base/history.h"
#include "game/base/frame.h"
#include "game/base/misc.h"
#include "game/base/strings.h"
#include "game/base/driver.h"
#include "game/ship/ship.h"
#include "game/station/gauge.h"
#include "game/station/list.h"
#include "game/station/scroll.h"
#include "game/station/station.h"
#include "game/ui/mainmenu.h"
#include "game/ui/window.h"
#include "game/ui/window_text.h"
#include "game/ui/winmgr.h"
#include "zwk/color.h"

#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kEscape = 27;
constexpr int kTitleFont = 107;
constexpr int kButtonFont = 104;
constexpr int kLinesFont = 100;
constexpr int kDoneValue = 100;
constexpr int kClearValue = 99;
constexpr int kButtonFlags = 32;
// Text flags of the title and of the "no lines" notice, over the white colour index.
constexpr int kTitleFlags = 0x4000000;
constexpr int kNoticeFlags = 0x6000000;
// The list and its bar, in window pixels.
constexpr int kListX = 58;
constexpr int kListY = 102;
constexpr int kListWidth = 515;
constexpr int kListHeight = 270;
constexpr int kBarX = 577;
constexpr int kBarUpY = 99;
constexpr int kBarTrackY = 119;
constexpr int kBarTrackHeight = 238;
constexpr int kBarDownY = 360;

struct HistoryScreen {
    bool done = false;
    bool clear = false;
    ListDevice* list = nullptr;
};

HistoryScreen g_screen;

const char* text_of(int entry)
{
    const char* text = stringsGet("oxb_", entry);
    return text != nullptr ? text : "";
}

// A button is named by its text; without the string table the entry number names it, so the
// two buttons stay apart (a second button of one name would replace the first).
struct ButtonName {
    char text[64];
};

ButtonName button_name(int entry)
{
    ButtonName name{};
    const char* text = stringsGet("oxb_", entry);
    if (text != nullptr && text[0] != '\0') {
        std::snprintf(name.text, sizeof name.text, "%s", text);
    } else {
        std::snprintf(name.text, sizeof name.text, "%d", entry);
    }
    return name;
}

int white()
{
    return color_index_of_rgb555(0x7FFF);
}

int button_pressed(int value, int event)
{
    // A release over the button counts.
    if (event == 1) {
        if (value == kDoneValue) {
            g_screen.done = true;
        } else if (value == kClearValue) {
            g_screen.clear = true;
        }
    }
    return 0;
}

void add_button(int entry, int x, int value)
{
    const ButtonName name = button_name(entry);
    windowButtonAdd(name.text, libScriptX(static_cast<uint32_t>(x)), libScriptY(384), 130, 26, kButtonFlags);
    menuPaintTextButtonNamed(name.text, kButtonFont, x, 384, 130, 26);
    windowButtonSetCallback(name.text, button_pressed, value);
}

// The bar moves the list: its position is the list's top line.
void bar_moved(int position)
{
    if (g_screen.list != nullptr) {
        listSetTop(g_screen.list, position);
    }
}

bool leaving()
{
    return g_screen.done || stationShipLost() != 0 || stationLeaveScreen != 0 || stationEndLoop != 0 ||
           mainQuitRequested() != 0;
}

}  // namespace

void historyScreen()
{
    Ship* player = shipGetPlayer();
    if (player == nullptr) {
        return;
    }
    const bool pause = netIsMultiplayer() == 0;
    if (pause) {
        mainPauseGame(1);
    }
    stationLeaveScreen = 0;
    stationEndLoop = 0;
    dialog::takeSpaceScreen(player);
    // Like a station, the page keeps Escape to itself: a mission may bind it to leaving.
    const int missionKeys = interpretKeysEnabled();
    interpretSetKeysEnabled(0);
    g_screen = HistoryScreen{};

    windowLoadBackground("history.gfx");
    AnimButton* icon = animButtonNewRegistered(windowGetCurrentId(), "mainicon.flc", 52, 60, 24, 24);
    windowPrintAtFont(text_of(29), libScriptX(260), libScriptX(108), libScriptY(62), white() | kTitleFlags,
                      kTitleFont);
    add_button(218, 50, kDoneValue);
    add_button(30, 184, kClearValue);

    int count = 0;
    char** lines = historyGetAll(&count);
    ScrollDevice* bar = nullptr;
    if (count == 0) {
        windowPrintAtFont(text_of(28), 0, kListX, kListY, white() | kNoticeFlags, kLinesFont);
    } else {
        bar = scrollNew();
        g_screen.list = listNew();
        if (bar != nullptr && g_screen.list != nullptr) {
            miscScrollBarFaces(bar, kBarX, kBarUpY, kBarTrackY, kBarTrackHeight, kBarDownY);
            scrollSetCallbacks(bar, bar_moved, nullptr, nullptr);
            listSetBox(g_screen.list, kListX, kListY, kListWidth, kListHeight);
            listSetItems(g_screen.list, lines, count, kLinesFont, 0, white(), white());
            const int visible = listFitItems(g_screen.list);
            scrollSetRange(bar, count - visible, visible);
            // The page opens at its newest lines, the last at the bottom; older ones scroll up.
            const int newest = count > visible ? count - visible : 0;
            listSetTop(g_screen.list, newest);
            scrollSetValue(bar, newest);
        }
    }
    windowDraw();

    while (!leaving()) {
        if (windowGetInput() == kEscape) {
            break;
        }
        if (g_screen.clear) {
            g_screen.clear = false;
            historyClear();
            break;
        }
        if (bar != nullptr && g_screen.list != nullptr) {
            scrollUpdate(bar);
            listUpdate(g_screen.list);
        }
    }

    scrollFree(bar);
    listFree(g_screen.list);
    g_screen.list = nullptr;
    for (int i = 0; i < count; ++i) {
        std::free(lines[i]);
    }
    std::free(lines);
    color_set_palette(color_get_table_palette());
    animButtonFree(&icon);
    windowButtonDelete(button_name(218).text);
    windowButtonDelete(button_name(30).text);
    dialog::releaseSpaceScreen();
    interpretSetKeysEnabled(missionKeys);
    if (pause) {
        mainPauseGame(0);
    }
}
