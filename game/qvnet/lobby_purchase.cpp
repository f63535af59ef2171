// The lobby's ship purchase page (10): the ship of one slot chosen from its race's list, shown
// turning, named, manned and given elite officers within the game's point budget.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "game/base/driver.h"
#include "game/qvnet/lobby.h"
#include "game/qvnet/lobby_internal.h"
#include "game/qvnet/netsession.h"
#include "game/qvnet/scrctrl.h"
#include "game/qvnet/settings.h"
#include "game/qvnet/shipcfg.h"
#include "game/qvnet/slot.h"
#include "game/ship/ship.h"
#include "game/ship/ship_catalog.h"
#include "game/ship/ship_module.h"

namespace {

// Edits a copy of one slot's ship configuration and writes it back only on Ok. lobbyPage10Enter
// copies the slot's values into g_config and lists the agreed ships of its race; clicks then
// change g_config or g_selected, and refreshAll brings the shown numbers up to date. Ok stores the
// ship and configuration and sends the slot, by broadcast from a host or as its own slot from a
// client, while Cancel just returns to page 3. The list box works on the arrays kept here, so
// lobbyPage10Leave empties the controls before it frees them. New settings or a change to the
// edited slot end the page without storing anything.
constexpr int kOfficerCosts[kShipConfigOfficers] = {100, 75, 75, 75, 50, 50};

ShipConfiguration g_config;
int g_selected = 0;
Ship* g_display = nullptr;
int g_maxCrew = 0;
// True only while this page has to undo its own mainEnterSpace; a space that was already up is
// left alone.
bool g_spaceEntered = false;

// The list box is given the addresses of these pointers and of g_count, so the arrays must stay in
// step: entry i of each describes the same ship.
char** g_names = nullptr;
char** g_costs = nullptr;
uint8_t* g_affordable = nullptr;
int g_count = 0;
int g_capacity = 0;

// The pointers and counts are reset as well, so a second call finds nothing to free. The page
// calls this both before filling the list and on leaving.
void freeList()
{
    for (int i = 0; i < g_count; ++i) {
        std::free(g_names[i]);
        std::free(g_costs[i]);
    }
    std::free(g_names);
    std::free(g_costs);
    std::free(g_affordable);
    g_names = nullptr;
    g_costs = nullptr;
    g_affordable = nullptr;
    g_count = 0;
    g_capacity = 0;
}

// The caller owns the copy; those kept in the list are released by freeList.
char* copyText(const char* text)
{
    char* copy = static_cast<char*>(std::malloc(std::strlen(text) + 1));
    std::strcpy(copy, text);
    return copy;
}

void addEntry(const char* name, int cost, bool affordable)
{
    // The three arrays share one capacity and grow together by four: the fifth ship raises it from
    // 4 to 8.
    if (g_count == g_capacity) {
        g_capacity += 4;
        g_names = static_cast<char**>(std::realloc(g_names, sizeof(char*) * static_cast<size_t>(g_capacity)));
        g_costs = static_cast<char**>(std::realloc(g_costs, sizeof(char*) * static_cast<size_t>(g_capacity)));
        g_affordable = static_cast<uint8_t*>(std::realloc(g_affordable, static_cast<size_t>(g_capacity)));
    }
    char text[16];
    std::snprintf(text, sizeof text, "%d", cost);
    g_names[g_count] = copyText(name);
    g_costs[g_count] = copyText(text);
    g_affordable[g_count] = affordable ? 1 : 0;
    ++g_count;
}

int slotRace()
{
    const int race = SlotRace(lobbyState().configSlot);
    // A race outside the table counts as race 0, because the result is used directly as an index
    // into the settings' ship lists.
    return race >= 0 && race < kGameSettingsRaces ? race : 0;
}

// Gives "" when the selection is not in the list. The pointer belongs to the agreed settings and
// holds only until their ship list changes.
const char* selectedShipName()
{
    const auto& list = lobbyAgreedSettings().ships[slotRace()];
    return g_selected >= 0 && static_cast<size_t>(g_selected) < list.size() ? list[static_cast<size_t>(g_selected)].name.c_str()
                                                                            : "";
}

// The format is not handed to snprintf, it only selects: "%d" drops the fraction, and any other
// text prints two decimals.
void setNumber(int id, const char* format, double value)
{
    char text[32];
    if (std::strcmp(format, "%d") == 0) {
        std::snprintf(text, sizeof text, "%d", static_cast<int>(value));
    } else {
        std::snprintf(text, sizeof text, "%.2f", value);
    }
    controlContainer().SetText(id, text, 0);
}

void refreshPeople()
{
    setNumber(8, "%d", g_config.crew);
    setNumber(9, "%d", g_config.marines);
    setNumber(10, "%.2f", g_config.crewExperience);
    setNumber(11, "%.2f", g_config.marinesExperience);
    setNumber(12, "%d", g_config.groupPoints(0));
    setNumber(13, "%d", g_config.groupPoints(1));
}

void refreshTotal()
{
    ControlContainer& c = controlContainer();
    const int slot = lobbyState().configSlot;
    // The total counts the slot's ship as the page has it selected.
    PlayerSlot* s = netSlot(slot);
    // totalPoints is given a slot number, not a ship, so the selected ship is lent to the slot for
    // this one call and then put back. Cancel thus has nothing to undo.
    const int16_t savedShip = s != nullptr ? s->ship : 0;
    if (s != nullptr) {
        s->ship = static_cast<int16_t>(g_selected);
    }
    const int32_t total = totalPoints(g_config, slot);
    if (s != nullptr) {
        s->ship = savedShip;
    }
    const bool over = lobbyAgreedSettings().isOverBudget(total);
    char text[16];
    std::snprintf(text, sizeof text, "%d", total);
    c.SetText(6, text, over ? kLobbyHighlightColour : kLobbyTextColour);
    // Being over budget changes only the look and the help of Ok. The button can still be clicked,
    // which is why purchaseClick tests the budget itself.
    if (ScreenButton* ok = c.FindButton(0)) {
        if (over) {
            c.SetButtonFaces(0, 47, 424, 47, 424);
            c.SetHelp(kHelpButton, 0, "Disabled Ok", "Disabled Ok");
        } else {
            // Drops the special faces set for the disabled look once the total is back within the
            // budget.
            ok->hasFaces = 0;
            c.SetHelp(kHelpButton, 0, "Ok", "Ok");
        }
    }
    // The toggles are set from the configuration, not from the clicks, so they are also right
    // after a new ship has brought its own defaults.
    for (int k = 0; k < kShipConfigOfficers; ++k) {
        c.SetButtonState(14 + k, g_config.eliteOfficers[k] != 0 ? 1 : 0);
    }
    c.MarkForRedraw();
}

void refreshAll()
{
    refreshPeople();
    refreshTotal();
}

void dropDisplay()
{
    if (g_display != nullptr) {
        // The display lets go of the ship first; it would otherwise still show a model whose ship
        // is being taken apart and deleted.
        controlContainer().ShowShip(4, nullptr);
        shipDetachParts(g_display);
        shipMarkDeleted(g_display);
        g_display = nullptr;
    }
}

// chosenHere is true for a pick from the list, which replaces the configuration by the ship's
// defaults. On entering the page it is false, and the slot's own crew, officers and name are kept.
void showShip(bool chosenHere)
{
    ControlContainer& c = controlContainer();
    dropDisplay();
    const char* name = selectedShipName();
    c.SetText(3, name, 0);
    const char* file = shipCatalogFileForName(name);
    // With no catalogue file or no space there is nothing to display. The name has been shown by
    // then, but the configuration and the capacity stay as they were.
    if (file == nullptr || mainInSpace() == 0) {
        return;
    }
    g_display = shipLoadForDisplay(file, 0.0f, 0.0f, 0.0f);
    if (g_display == nullptr) {
        return;
    }
    if (chosenHere) {
        g_config.applyShipDefaults(name);
    }
    g_maxCrew = getShipDefaults(name).capacity;
    setNumber(7, "%d", g_maxCrew);
    refreshPeople();
    // The ship's model is an empty node that carries the hull's parts only while it is drawn: they
    // hang below it for as long as the display shows it (its copy, and again after a message box).
    shipAttachParts(g_display);
    c.ShowShip(4, g_display->model);
}

void shipSelected(int index)
{
    // Picking the ship that is already selected does nothing, so a second click on its row does
    // not overwrite the edits with its defaults.
    if (index == g_selected || index < 0 || index >= g_count) {
        return;
    }
    controlContainer().SetText(3, "Loading, please wait...", 0);
    // Drawn at once because the loading happens inside this same call; without it the message
    // would be replaced by the ship's name before it was seen.
    controlContainer().Draw();
    g_selected = index;
    showShip(true);
    refreshAll();
}

}  // namespace

// Stepping crew (group 0) or marines (group 1) by one, within the ship's capacity.
void lobbyPurchaseStepPeople(int group, int delta, int capacity)
{
    int16_t& value = group == 0 ? g_config.crew : g_config.marines;
    int16_t& other = group == 0 ? g_config.marines : g_config.crew;
    // A ship needs at least one crew member but may go without marines.
    const int minimum = group == 0 ? 1 : 0;
    const int otherMinimum = group == 0 ? 0 : 1;
    const int current = value;
    int v = current + delta;
    if (v < minimum) {
        v = minimum;
    } else if (v > capacity) {
        v = capacity;
    } else if (v > kShipConfigMaxPeople) {
        v = kShipConfigMaxPeople;
    }
    // Crew and marines share the capacity, and the group being stepped wins. With capacity 100,
    // crew 60 and marines 40, one more crew gives 61 + 40 = 101, so the marines fall to 39.
    if (v + other > capacity) {
        int rest = capacity - v;
        // The other group cannot go below its minimum; the step is taken back instead. With
        // capacity 100, marines 99 and crew 1, one more marine would leave no crew, so both
        // numbers stay.
        if (rest < otherMinimum) {
            v = current;
            rest = otherMinimum;
        }
        other = static_cast<int16_t>(rest);
    }
    value = static_cast<int16_t>(v);
}

void lobbyPurchaseStepExperience(int group, float delta)
{
    float& value = group == 0 ? g_config.crewExperience : g_config.marinesExperience;
    value += delta;
    // Limited after the step, so a step beyond either end stops exactly on it.
    if (value < kShipConfigMinExperience) {
        value = kShipConfigMinExperience;
    } else if (value > kShipConfigMaxExperience) {
        value = kShipConfigMaxExperience;
    }
}

// This is the page's working copy: changes made through the reference reach the slot only with Ok.
ShipConfiguration& lobbyPurchaseConfiguration()
{
    return g_config;
}

int lobbyPurchaseMaxCrew()
{
    return g_maxCrew;
}

namespace {

void purchaseClick(int id)
{
    LobbyState& s = lobbyState();
    switch (id) {
    case 0: {
        const int slot = s.configSlot;
        PlayerSlot* p = netSlot(slot);
        const int16_t saved = p != nullptr ? p->ship : 0;
        if (p != nullptr) {
            p->ship = static_cast<int16_t>(g_selected);
        }
        const bool over = lobbyAgreedSettings().isOverBudget(totalPoints(g_config, slot));
        if (p != nullptr) {
            p->ship = saved;
        }
        // Over budget, Ok does nothing and the page stays open with the edits intact.
        if (over) {
            return;
        }
        const ShipConfiguration chosen = g_config;
        // The ship is set before the configuration, so the slot ends with the edited values
        // whatever setting the ship does to them.
        SlotSetShip(slot, g_selected);
        SetSlotConfiguration(slot, chosen);
        lobbySetScreen(3);
        if (IsHost()) {
            lobbyBroadcastSlot(slot);
        } else {
            lobbySendOwnSlot(slot);
        }
        return;
    }
    case 1:
        lobbySetScreen(3);
        return;
    case 34:
        controlContainer().SetHelpMode(1);
        return;
    case 26:
    case 27:
    case 28:
    case 29:
        // Ids below 28 step the crew, the others the marines; even ids add and odd ones subtract.
        // Id 29 is thus group 1 and -1, one marine fewer.
        lobbyPurchaseStepPeople(id < 28 ? 0 : 1, id % 2 == 0 ? 1 : -1, g_maxCrew);
        break;
    case 30:
    case 31:
    case 32:
    case 33:
        lobbyPurchaseStepExperience(id < 32 ? 0 : 1, id % 2 == 0 ? 0.01f : -0.01f);
        break;
    default:
        if (id >= 14 && id < 14 + kShipConfigOfficers) {
            // The id gives the officer's place, so 16 toggles officer 2. The button itself is set
            // by the refresh below.
            g_config.eliteOfficers[id - 14] = g_config.eliteOfficers[id - 14] != 0 ? 0 : 1;
        }
        break;
    }
    refreshAll();
}

}  // namespace

void lobbyPage10Enter()
{
    LobbyState& s = lobbyState();
    ControlContainer& c = controlContainer();
    const int slot = s.configSlot;
    if (const ShipConfiguration* own = SlotConfiguration(slot)) {
        g_config.assign(*own);
    }
    g_selected = SlotShip(slot);
    g_maxCrew = 0;
    c.Load("mp/pressed7.gfx", "mp/unpress7.gfx");
    struct Button {
        int id, x, y, w, h, kind;
        const char* help;
    };
    const Button buttons[] = {{0, 221, 423, 95, 22, kButtonPush, "Ok"},
                              {1, 327, 424, 91, 21, kButtonPush, "Cancel"},
                              {26, 493, 122, 10, 9, kButtonPush, "Increase Crew"},
                              {27, 493, 131, 10, 9, kButtonPush, "Decrease Crew"},
                              {28, 493, 140, 10, 9, kButtonPush, "Increase Marines"},
                              {29, 493, 149, 10, 9, kButtonPush, "Decrease Marines"},
                              {30, 578, 122, 10, 9, kButtonPush, "Increase Crew Experience"},
                              {31, 578, 131, 10, 9, kButtonPush, "Decrease Crew Experience"},
                              {32, 578, 140, 10, 9, kButtonPush, "Increase Marines Experience"},
                              {33, 578, 149, 10, 9, kButtonPush, "Decrease Marines Experience"},
                              {34, 537, 423, 36, 21, kButtonPush, "Help"}};
    for (const Button& b : buttons) {
        c.AddButton(b.id, b.x, b.y, b.w, b.h, b.kind, purchaseClick);
        c.SetHelp(kHelpButton, b.id, b.help, b.help);
    }
    for (int k = 0; k < kShipConfigOfficers; ++k) {
        c.AddButton(14 + k, 535, 225 + 18 * k, 41, 16, kButtonToggle, purchaseClick);
        c.SetHelp(kHelpButton, 14 + k, "Toggle Elite Officer", "Toggle Elite Officer");
        char cost[8];
        // The cost table supplies only these labels. Points are counted by totalPoints, which
        // cannot see the table, so a change there alters the text and not the total.
        std::snprintf(cost, sizeof cost, "%d", kOfficerCosts[k]);
        c.AddText(20 + k, 507, 227 + 18 * k, 28, 12, kLobbyInputFont, kLobbyTextColour, cost);
        c.SetHelp(kHelpText, 20 + k, "Elite Officer Cost", "Elite Officer Cost");
    }
    struct Text {
        int id, x, y, w, h;
        const char* help;
    };
    const Text texts[] = {{3, 32, 242, 255, 12, "Selected Ship Name"}, {6, 554, 61, 50, 12, "Total Points"},
                          {7, 443, 107, 40, 12, "Maximum Crew"},      {8, 443, 125, 40, 12, "Crew"},
                          {9, 443, 143, 40, 12, "Marines"},           {10, 540, 126, 40, 12, "Crew Experience"},
                          {11, 540, 144, 40, 12, "Marines Experience"}, {12, 597, 127, 42, 12, "Crew Points"},
                          {13, 597, 144, 42, 12, "Marines Points"}};
    for (const Text& t : texts) {
        c.AddText(t.id, t.x, t.y, t.w, t.h, kLobbyInputFont, kLobbyTextColour, t.id == 3 ? "Loading, please wait..." : "");
        c.SetHelp(kHelpText, t.id, t.help, t.help);
    }
    c.AddTextInput(5, 375, 61, 99, 11, kShipConfigNameSize, g_config.name, 0, 0, kLobbyInputFont, kLobbyTextColour);
    c.SetHelp(kHelpTextInput, 5, "Ship Name", "Ship Name");
    // What entering space returns is the network queue's answer, not whether space is up: the
    // page leaves space again only when it was the one that entered it.
    const bool wasInSpace = mainInSpace() != 0;
    mainEnterSpace();
    g_spaceEntered = !wasInSpace && mainInSpace() != 0;
    freeList();
    const GameSettings& agreed = lobbyAgreedSettings();
    // Ships that are too dear are listed too, only marked. The mark looks at the ship's price
    // alone, without crew or officers.
    for (const GameSettingsShip& ship : agreed.ships[slotRace()]) {
        addEntry(ship.name.c_str(), ship.cost, !agreed.isOverBudget(ship.cost));
    }
    c.AddListBox(2, 31, 268, 235, 138, &g_names, &g_count, kLobbyTextColour, kLobbyHighlightColour, kLobbyInputFont,
                 0, shipSelected, &g_costs, 205, &g_affordable, 0);
    c.AttachScrollBar(2, 266, 266, 22, 144, 12, 266, 278, 22, 12);
    c.SetHelp(kHelpListBox, 2, "Ship List", "Ship List");
    if (g_selected >= 0 && g_selected < g_count) {
        c.SetListSelection(2, g_selected);
    }
    c.SetShipDisplay(4, 30, 62, 256, 168);
    // Set here as well as in showShip, which returns early when the ship cannot be displayed; the
    // steppers and the budget line still need a capacity.
    g_maxCrew = getShipDefaults(selectedShipName()).capacity;
    setNumber(7, "%d", g_maxCrew);
    refreshAll();
    // The page is drawn before the ship is loaded, so the player sees it with the loading text in
    // the meantime.
    c.Draw();
    showShip(false);
}

void lobbyPage10Leave()
{
    // The order matters: the ship goes before the space is left, and the controls go before the
    // list they point to is freed.
    dropDisplay();
    if (g_spaceEntered) {
        mainLeaveSpace();
        g_spaceEntered = false;
    }
    lobbyControlsLeave();
    freeList();
}

void lobbyPurchaseSlotUpdate(int slot)
{
    if (lobbyCurrentPage() != 10) {
        return;
    }
    const int configured = lobbyState().configSlot;
    // The slot number -1 stands for new settings, as lobbyReceiveSettings passes it. The ship list
    // or the slot under the page has changed then, so the edits are dropped.
    if (slot == -1 || slot == configured) {
        lobbySetScreen(3);
        return;
    }
    // With shared points a team mate's purchase changes what is left for this one, so the total is
    // worked out again while the edits stay.
    if (lobbyAgreedSettings().teamSharePoints && SlotsOnSameTeam(slot, configured)) {
        refreshAll();
    }
}
