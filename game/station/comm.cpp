/*
 * Runs the communications screen from one shared state, g_comm, which commStationEnter fills,
 * commStationFrame works on and leave empties. Button callbacks change that state or the panels; a
 * hail is only noted there and carried out by the next frame. The information panel shows either
 * objectives or the log, both passed through set_info. Choosing a contact draws its picture and
 * may also pick the wingman that the escort orders go to, shown by the viewer in the same
 * rectangle. Each list and its scroll bar are kept in step by small callbacks that tolerate a
 * missing partner.
 */
#include "game/station/comm.h"

#include "engine/object.h"
#include "game/ai/core/rorders_formation.h"
#include "game/base/clock.h"
#include "game/base/strings.h"
#include "game/scene/viewer.h"
#include "game/ship/escort.h"
#include "game/ship/resource.h"
#include "game/ship/resource_state.h"
#include "game/ship/ship.h"
#include "game/ship/ship_services.h"
#include "game/ship/ship_target.h"
#include "game/station/columns.h"
#include "game/station/engineering_panel.h"
#include "game/station/hud.h"
#include "game/station/list.h"
#include "game/station/objectives.h"
#include "game/station/scroll.h"
#include "game/station/station.h"
#include "game/ui/window.h"
#include "game/ui/window_draw.h"
#include "game/ui/window_text.h"
#include "zwk/color.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

namespace {

// The index is the button's callback value, the row in draw_order and the case in
// commEscortButton, so a change of order here must be made there too.
constexpr const char* kOrders[7] = {"Break and Attack", "Attack My Target", "Capture My Target", "Form Up",
                                    "Defend My Target", "Cease Fire",       "Return To Base"};
constexpr float kOrderColour[3] = {0.6863f, 0.4980f, 0.0745f};
constexpr float kChosenColour[3] = {0.9529f, 0.7020f, 0.2f};
// Sizes the entry arrays on the stack and is the limit passed to shipGetCommList with them.
constexpr int kMaxHails = 64;

// The texts own the characters and the item arrays point into them, so each pair has to be rebuilt
// together.
struct Comm {
    Ship* ship = nullptr;
    bool hailRequest = false;
    ListDevice* hailList = nullptr;
    ScrollDevice* hailBar = nullptr;
    std::vector<std::string> hailTexts;
    std::vector<const char*> hailItems;
    ListDevice* infoList = nullptr;
    ScrollDevice* infoBar = nullptr;
    std::vector<std::string> infoTexts;
    std::vector<const char*> infoItems;
    // Parallel to infoTexts while objectives are shown; empty for the log, whose rows have no
    // state.
    std::vector<int> infoStates;
    int order = -1;
    Ship* escort = nullptr;  // the wingman the escort orders go to
    // Set only when viewerOpen returned 0; close_viewer and the drawing in commStationFrame depend
    // on it.
    bool viewerUp = false;
    double lastRefresh = 0.0;
    // The scroll bars are given addresses inside these pixels, so the picture has to outlive them.
    Picture sheet{};
};
Comm g_comm;

// Each component is five bits, 0 to 31, packed as red, green, blue: palette(30, 15, 0) looks up 30
// * 1024 + 15 * 32 = 31200.
uint8_t palette(int r, int g, int b)
{
    return color_index_of_rgb555(static_cast<uint32_t>((r << 10) | (g << 5) | b));
}

Resource* comm_of(const Ship* ship)
{
    return ship != nullptr ? ship->comm : nullptr;
}

// The pattern takes the race letter through its %c: with 'x', "%ccomml.gfx" becomes "xcomml.gfx".
// The area is blackened first, so that an earlier picture does not remain if the file draws
// nothing.
void picture_area(const char* pattern, char race)
{
    char file[32];
    std::snprintf(file, sizeof file, pattern, race);
    windowFillRect(208, 66, 209, 198, 0.0f, 0.0f, 0.0f);
    windowBlitFileScaled(file, 208, 66, 209, 198);
    engFlush(208, 66, 209, 198);
}

void set_info(std::vector<std::string> texts, std::vector<int> states, int colour, bool objectives)
{
    g_comm.infoTexts = std::move(texts);
    g_comm.infoStates = std::move(states);
    g_comm.infoItems.clear();
    // Collected only after infoTexts has its final content: growing the vector later could move
    // the strings and leave these pointers dangling.
    for (const std::string& t : g_comm.infoTexts) {
        g_comm.infoItems.push_back(t.c_str());
    }
    if (g_comm.infoList != nullptr) {
        listSetItems(g_comm.infoList, g_comm.infoItems.data(), static_cast<int>(g_comm.infoItems.size()),
                     stationFontId(stationUseAltFonts(), 12), 0, colour, colour);
        // Log rows go back to the list's own drawing; a row callback left from the objectives
        // would ignore the log's colour.
        listSetDrawItemCallback(g_comm.infoList, objectives ? commObjectiveRowDraw : nullptr);
        listSetTop(g_comm.infoList, 0);
    }
    if (g_comm.infoBar != nullptr) {
        // The bar runs over the items that do not fit below the first one shown.
        const int fit = g_comm.infoList != nullptr ? listFitItems(g_comm.infoList) : 1;
        // With 20 items of which 12 fit, the range is 8; when everything fits it is 0, never
        // negative. The fit is asked after the new items and font are set.
        scrollSetRange(g_comm.infoBar, std::max<int>(0, static_cast<int>(g_comm.infoItems.size()) - fit), 1);
    }
    engFlush(212, 315, 192, 145);
}

// A ship without an objective list leaves the panel as it was.
void show_objectives()
{
    ObjectiveList* list = objectiveList(g_comm.ship);
    if (list == nullptr) {
        return;
    }
    std::vector<std::string> texts;
    std::vector<int> states;
    for (int i = 0; i < list->count; ++i) {
        const Objective& o = list->items[i];
        // Hidden objectives are skipped in both vectors, so a row number still finds its own state
        // in commObjectiveRowDraw.
        if (o.visible != 0) {
            texts.emplace_back(o.text != nullptr ? o.text : "");
            states.push_back(o.state);
        }
    }
    set_info(std::move(texts), std::move(states), palette(31, 31, 31), true);
    list->dirty = 0;
}

void show_log()
{
    int count = 0;
    char** log = hudMessagesLog(&count);
    std::vector<std::string> texts;
    for (int i = 0; i < count; ++i) {
        // Copied into strings because the log is released before set_info runs.
        texts.emplace_back(log[i] != nullptr ? log[i] : "");
    }
    hudMessagesLogFree(log, count);
    set_info(std::move(texts), {}, palette(20, 0, 0), false);
}

void on_info_bar(int position)
{
    if (g_comm.infoList != nullptr) {
        listSetTop(g_comm.infoList, position);
    }
}

void on_hail_bar(int position)
{
    if (g_comm.hailList != nullptr) {
        listSetTop(g_comm.hailList, position);
    }
}

void on_hail_scroll(int top)
{
    if (g_comm.hailBar != nullptr) {
        scrollSetValue(g_comm.hailBar, top);
    }
}

// Makes a vertical bar 13 wide, with arrows at their own heights outside its box. For the
// information bar the upper arrow covers 310 to 322, the box 324 to 445 and the lower arrow starts
// at 447. Null when no device could be made.
ScrollDevice* new_bar(int x, int y, int h, int upY, int downY, ScrollChangeFn change)
{
    ScrollDevice* d = scrollNew();
    if (d == nullptr) {
        return nullptr;
    }
    scrollSetBox(d, x, y, 13, h);
    scrollSetFlags(d, kScrollVertical);
    const Picture& s = g_comm.sheet;
    // Without a loaded sheet of sufficient size the bar gets no faces, as the addresses would
    // point outside the pixels.
    if (s.pixels != nullptr && s.width >= 40 && s.height >= 130) {
        scrollSetUpArrow(d, picturePixelAddress(&s, 0, 0), picturePixelAddress(&s, 0, 100), x, upY, 13, 13, s.pitch);
        scrollSetDownArrow(d, picturePixelAddress(&s, 14, 0), picturePixelAddress(&s, 14, 100), x, downY, 13, 13,
                           s.pitch);
        scrollSetThumb(d, picturePixelAddress(&s, 28, 0), 13, 9, s.pitch);
    }
    d->position = 0;
    scrollSetRange(d, 0, 1);
    scrollSetCallbacks(d, change, nullptr, nullptr);
    return d;
}

// May be called at any time: the flag makes a second call do nothing.
void close_viewer()
{
    if (g_comm.viewerUp) {
        viewerClose(nullptr, 0);
        g_comm.viewerUp = false;
        viewerResetStyle();
    }
}

// A ship flying in the player's formation, still in the game.
bool is_wingman(const Ship* s)
{
    // The list test comes first, so the leader is looked up only for a ship that is still in the
    // list.
    return s != nullptr && shipIsInList(s) != 0 && shipGetEscortLeader(s) == g_comm.ship;
}

// The escort orders go to the wingman chosen in the hail list, else to the first of the formation;
// it turns in the contact picture's area.
void choose_escort(Ship* chosen)
{
    if (!is_wingman(chosen)) {
        const EscortSlot* first = shipGetEscorts(g_comm.ship);
        chosen = first != nullptr ? first->escort : nullptr;
    }
    // Checked again because the first slot may be empty or hold a ship that has left the game.
    if (!is_wingman(chosen)) {
        chosen = nullptr;
    }
    // The same wingman with an open viewer is left running. If the viewer failed to open, the next
    // order press passes this test and tries again.
    if (chosen == g_comm.escort && (chosen == nullptr || g_comm.viewerUp)) {
        return;
    }
    close_viewer();
    g_comm.escort = chosen;
    if (chosen != nullptr) {
        windowFillRect(208, 66, 209, 198, 0.0f, 0.0f, 0.0f);
        viewerResetStyle();
        viewerSetStyle(-1, -1);
        viewerSetOwnFrame(1);
        g_comm.viewerUp = viewerOpen(chosen, nullptr, 0, 208, 66, 209, 198, 0, nullptr, nullptr, nullptr) == 0;
        viewerSetPicking(0);
        engFlush(208, 66, 209, 198);
    }
}

void draw_order(int i, bool chosen)
{
    // Rows are 18 apart, so order 6 lies at 91 + 108 = 199. The old text is blackened before the
    // new colour is printed over it.
    windowFillRect(55, 91 + 18 * i, 124, 13, 0.0f, 0.0f, 0.0f);
    engPrint(kOrders[i], 55, 91 + 18 * i, 124, 13, kTextAlignLeft, chosen ? kChosenColour : kOrderColour, 12);
}

// Undoes commStationEnter. The viewer closes before its area is blackened, and the lists and bars
// are freed before the sheet and strings they were given pointers into. The final reset drops the
// freed pointers, so the callbacks find null instead.
void leave()
{
    close_viewer();
    windowFillRect(208, 66, 209, 198, 0.0f, 0.0f, 0.0f);
    listFree(g_comm.hailList);
    listFree(g_comm.infoList);
    scrollFree(g_comm.hailBar);
    scrollFree(g_comm.infoBar);
    pictureFree(&g_comm.sheet);
    for (const char* name : {"Hail", "CommPr", "JammPr", "Brief", "Log", "CommOn", "JammOn"}) {
        windowButtonDelete(name);
    }
    for (int i = 0; i < 7; ++i) {
        char name[24];
        std::snprintf(name, sizeof name, "escort%02d", i);
        windowButtonDelete(name);
    }
    stationScreenEnd();
    g_comm = Comm{};
}

}  // namespace

// Draws in the colour of the row's state and ignores the colour the list passes. An index without
// a state counts as -1 and, like a state above 6, is drawn white.
int commObjectiveRowDraw(int windowId, const char* text, int width, int heightLeft, int x, int y, int, int flags,
                         int index)
{
    const int state = index >= 0 && index < static_cast<int>(g_comm.infoStates.size()) ? g_comm.infoStates[index] : -1;
    int colour = palette(31, 31, 31);
    if (state == 0) {
        colour = palette(20, 0, 0);
    } else if (state >= 1 && state <= 3) {
        colour = palette(30, 15, 0);
    } else if (state >= 4 && state <= 6) {
        colour = palette(30, 0, 0);
    }
    // The text colour is set as fractions, so the palette index is turned back into components of
    // 0 to 255 and divided: 255 gives 1.0.
    int r = 0, g = 0, b = 0;
    color_get_table_entry(colour, &r, &g, &b);
    windowSetTextColor(static_cast<float>(r) / 255.0f, static_cast<float>(g) / 255.0f, static_cast<float>(b) / 255.0f);
    return windowPrintRectIn(windowId, text, width, heightLeft, x, y, flags, kTextAlignLeft);
}

void commResourceSetup(Ship* ship)
{
    Resource* comm = comm_of(ship);
    if (comm != nullptr) {
        // A hail is one frame of use: the use program hails, then the use ends.
        comm->callbacks[kResInUseFrame] = [](Resource* r, int, int) {
            resourceStopUse(r, 0);
            return 0;
        };
    }
}

// Compares the squared distance, which needs no square root. Ships 200 apart on one axis give
// 40000 and so the plain output; at 100 apart the square is 10000 and the output is tripled.
float commSignalStrength(const Ship* ship, const Ship* other)
{
    const Resource* comm = comm_of(ship);
    if (comm == nullptr || other == nullptr || ship->model == nullptr || other->model == nullptr) {
        return 0.0f;
    }
    const float dx = ship->model->position.x - other->model->position.x;
    const float dy = ship->model->position.y - other->model->position.y;
    const float dz = ship->model->position.z - other->model->position.z;
    const float d = dx * dx + dy * dy + dz * dz;
    const float out = resourceGetOutput(comm);
    if (d > 50000.0f) {
        return out * 0.5f;
    }
    if (d > 25000.0f) {
        return out;
    }
    if (d > 12000.0f) {
        return out * 2.0f;
    }
    return d > 3000.0f ? out * 3.0f : out * 4.0f;
}

// Hail acts on release, and only with a row selected. Brief and Log act on press, each putting the
// other button up before filling the shared panel.
int commButton(int value, int event)
{
    if (value == 0 && event == kEventRelease) {
        if (g_comm.hailList != nullptr && listGetSelected(g_comm.hailList) >= 0) {
            g_comm.hailRequest = true;
        }
    } else if (value == 1 && event == kEventPress) {
        engSetButton("Log", false);
        show_objectives();
    } else if (value == 2 && event == kEventPress) {
        engSetButton("Brief", false);
        show_log();
    }
    return 0;
}

// Pressing an order puts the other six up, marks it and sends it to the wingman. Without a wingman
// the order is still marked, but nobody receives it.
int commEscortButton(int order, int event)
{
    if (order < 0 || order >= 7) {
        return 0;
    }
    if (event == kEventRelease) {
        draw_order(order, false);
        // Only the current order is cleared: a late release of order 1 after order 4 was pressed
        // must not wipe out the 4.
        if (g_comm.order == order) {
            g_comm.order = -1;
        }
    } else if (event == kEventPress) {
        for (int i = 0; i < 7; ++i) {
            if (i != order) {
                char name[24];
                std::snprintf(name, sizeof name, "escort%02d", i);
                engSetButton(name, false);
                draw_order(i, false);
            }
        }
        draw_order(order, true);
        g_comm.order = order;
        // Confirms the present wingman or falls back to the first of the formation, so the order
        // is not sent to a ship that has left it.
        choose_escort(g_comm.escort);
        if (Ship* escort = g_comm.escort; escort != nullptr) {
            switch (order) {
            case 0:
                WingmanBreakAndAttack(escort);
                break;
            case 1:
                WingmanAttackLeadersTarget(escort);
                break;
            case 2:
                WingmanCaptureLeadersTarget(escort);
                break;
            case 4:
                WingmanDefendLeadersTarget(escort);
                break;
            default:  // Form Up, Cease Fire, Return To Base
                OrderWingmanRemainInFormation(escort);
                break;
            }
        }
    } else {
        return 0;
    }
    engFlush(55, 91, 124, 126);
    return 0;
}

// The row indexes the ship's contact table, read afresh here. The viewer is closed before anything
// is drawn, since the picture uses the same rectangle. A row out of range or of another kind than
// 1 and 2 just blackens the area and leaves the ship's selection alone.
void commHailSelect(int row)
{
    ShipCommEntry entries[kMaxHails];
    const int n = shipGetCommList(g_comm.ship, entries, kMaxHails);
    const char race = shipGetRaceLetter(g_comm.ship);
    close_viewer();
    if (row < 0 || row >= n || (entries[row].kind != 1 && entries[row].kind != 2)) {
        windowFillRect(208, 66, 209, 198, 0.0f, 0.0f, 0.0f);
        engFlush(208, 66, 209, 198);
        return;
    }
    shipSetCommSelection(g_comm.ship, entries[row].object);
    char letter = race;
    if (entries[row].kind == 1) {
        const auto* s = static_cast<const Ship*>(entries[row].object);
        // The camera entry keeps the letter of the player's own ship; other ships bring their own.
        if (strcasecmp(s->name, "External Camera") != 0) {
            letter = shipGetRaceLetter(s);
        }
    }
    picture_area("%ccomml.gfx", letter);
    // A wingman chosen here is the one the escort orders command, shown turning.
    Ship* chosen = entries[row].kind == 1 ? static_cast<Ship*>(entries[row].object) : nullptr;
    // Cleared first, so that a contact outside the formation leaves no wingman chosen; the next
    // order press then takes the first escort.
    g_comm.escort = nullptr;
    if (is_wingman(chosen)) {
        choose_escort(chosen);
    }
}

// Rebuilds the rows only when the ship reports a changed table, then returns the list to its top.
void commUpdateHailList()
{
    if (!shipTakeCommListChange(g_comm.ship)) {
        return;
    }
    ShipCommEntry entries[kMaxHails];
    // A negative count is treated as an empty list.
    const int n = std::max(0, shipGetCommList(g_comm.ship, entries, kMaxHails));
    g_comm.hailTexts.clear();
    for (int i = 0; i < n; ++i) {
        const ShipCommEntry& e = entries[i];
        const char* text = nullptr;
        if (e.kind == 1) {
            const auto* s = static_cast<const Ship*>(e.object);
            if (strcasecmp(s->name, "External Camera") == 0) {
                text = stringsGet("oxb_", 61);
            } else {
                // The flag decides whether the contact appears under its own name or only as its
                // class.
                text = (e.flags & 0x100000u) != 0 ? s->name : s->className;
            }
        } else if (e.kind == 2) {
            text = e.name;
        } else {
            text = stringsGet("oxb_", 62);
        }
        // An entry without a text still gets an empty row: commHailSelect takes row i to be entry
        // i.
        g_comm.hailTexts.emplace_back(text != nullptr ? text : "");
    }
    g_comm.hailItems.clear();
    for (const std::string& t : g_comm.hailTexts) {
        g_comm.hailItems.push_back(t.c_str());
    }
    if (g_comm.hailList != nullptr) {
        listSetItems(g_comm.hailList, g_comm.hailItems.data(), n, stationFontId(stationUseAltFonts(), 12), 0,
                     palette(20, 0, 0), palette(30, 0, 0));
        listSetTop(g_comm.hailList, 0);
    }
    if (g_comm.hailBar != nullptr) {
        const int fit = g_comm.hailList != nullptr ? listFitItems(g_comm.hailList) : 1;
        scrollSetRange(g_comm.hailBar, std::max(0, n - fit), 1);
    }
}

// Order matters here: the lists and bars have to exist before commUpdateHailList and the first
// briefing fill them, and the sheet has to be loaded before buttons and bars are cut from it.
void commStationEnter(Ship* ship)
{
    g_comm = Comm{};
    g_comm.ship = ship;
    stationScreenBegin(ship, kStationComm, "comm.gfx");
    engPrint("Escort Orders", 20, 60, 150, 15, kTextAlignCentre, kEngTitle, 12);
    engPrint("Hail", 460, 60, 150, 15, kTextAlignCentre, kEngTitle, 12);
    for (int i = 0; i < 7; ++i) {
        draw_order(i, false);
    }
    char file[32];
    std::snprintf(file, sizeof file, "%ccommb.gfx", shipGetRaceLetter(ship));
    pictureLoad(file, &g_comm.sheet);
    engAddButton(g_comm.sheet, "Hail", 458, 288, 164, 70, 0, 0, 200, commButton, 0);
    engAddButton(g_comm.sheet, "Brief", 203, 290, 108, 14, 5, 42, 0, commButton, 1);
    engAddButton(g_comm.sheet, "Log", 316, 290, 108, 14, 5, 42, 16, commButton, 2);
    for (int i = 0; i < 7; ++i) {
        char name[24];
        std::snprintf(name, sizeof name, "escort%02d", i);
        engAddButton(g_comm.sheet, name, 17, 91 + 18 * i, 27, 12, 1, 42, 32, commEscortButton, i);
        char label[8];
        // Labels run from 1 to 7, while the callback values run from 0 to 6.
        std::snprintf(label, sizeof label, "%d", i + 1);
        engButtonLabel(name, label, 1, 1);
    }
    stationScreenReady();
    picture_area("%ccommd.gfx", shipGetRaceLetter(ship));
    g_comm.infoList = listNew();
    if (g_comm.infoList != nullptr) {
        listSetBox(g_comm.infoList, 212, 315, 192, 145);
    }
    g_comm.infoBar = new_bar(407, 324, 122, 310, 447, on_info_bar);
    g_comm.hailList = listNew();
    if (g_comm.hailList != nullptr) {
        listSetBox(g_comm.hailList, 453, 83, 155, 178);
        listSetSelectCallback(g_comm.hailList, commHailSelect);
        listSetScrollCallback(g_comm.hailList, on_hail_scroll);
    }
    g_comm.hailBar = new_bar(611, 93, 155, 79, 249, on_hail_bar);
    // The list is built once now, whatever the table's change mark says.
    shipMarkCommListChanged(ship);
    commUpdateHailList();
    windowDraw();
    stationLeaveScreen = 0;
    engSetButton("Brief", true);
    // Called directly to fill the information panel, so the screen opens on the objectives.
    commButton(1, kEventPress);
    stationAmbientStart(35, 5);
}

void commStationFrame(int code)
{
    // Done here and not in the button callback. Using the system may end the station for good, in
    // which case the rest of the frame must not touch the screen.
    if (g_comm.hailRequest) {
        resourceUse(comm_of(g_comm.ship));
        g_comm.hailRequest = false;
        if (stationLeftForGood != 0) {
            return;
        }
    }
    const double now = timeGetSystemSeconds();
    // At most one refresh per 0.03 seconds; a clock that has gone backwards refreshes at once
    // instead of waiting to catch up.
    if (now - g_comm.lastRefresh >= 0.03 || now < g_comm.lastRefresh) {
        g_comm.lastRefresh = now;
        commUpdateHailList();
    }
    if (g_comm.hailList != nullptr) {
        listUpdate(g_comm.hailList);
        textRegionKey(g_comm.hailList, code, kTextKeyArrows | kTextKeyPages | kTextKeyEnds);
    }
    scrollUpdate(g_comm.hailBar);
    scrollUpdate(g_comm.infoBar);
    if (g_comm.escort != nullptr && !is_wingman(g_comm.escort)) {
        // Gone or out of the formation: nothing more is shown or ordered.
        close_viewer();
        g_comm.escort = nullptr;
    }
    if (g_comm.viewerUp) {
        viewerDraw(nullptr, 0, nullptr);
    }
}

void commStationLeave()
{
    leave();
}

void commStation(Ship* ship)
{
    stationRunScreen(ship, commStationEnter, commStationFrame, commStationLeave);
}

// A snapshot whose info pointer leads into g_comm, so it holds only until the panel is refilled or
// the screen is left.
CommView commStationView()
{
    return CommView{static_cast<int>(g_comm.infoItems.size()), static_cast<int>(g_comm.hailTexts.size()), g_comm.order,
                    g_comm.hailRequest, g_comm.infoItems.data(), g_comm.escort,
                    g_comm.infoBar != nullptr ? g_comm.infoBar->count : 0,
                    g_comm.hailBar != nullptr ? g_comm.hailBar->count : 0};
}
