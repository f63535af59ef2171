// The lobby's game settings: the working and agreed copies, their messages, the reset at lobby
// start and on creating or joining a game, the scenario's start script and ship lists, and the
// host's two choice pages: campaign (8) and quick-match settings (9).
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "game/qvnet/chat.h"
#include "game/qvnet/lobby.h"
#include "game/qvnet/lobby_internal.h"
#include "game/qvnet/netpacket.h"
#include "game/qvnet/netscript.h"
#include "game/qvnet/netsession.h"
#include "game/qvnet/packetsock.h"
#include "game/qvnet/peerconn.h"
#include "game/qvnet/protocol.h"
#include "game/qvnet/sceninfo.h"
#include "game/qvnet/scrctrl.h"
#include "game/qvnet/settings.h"
#include "game/ship/ship_catalog.h"
#include "zwk/debug.h"

namespace {

// Keeps two copies of the game settings: the choice pages edit the working one, and the agreed one
// is what the players have been sent. On the host, Ok copies working to agreed and broadcasts it;
// Cancel copies agreed back, or gives up a game that was just created. A client fills the agreed
// copy from the host's message, checks the indexes against its own catalogue and rebuilds the
// start script and ship lists from there. The loading functions write to the working copy only, so
// agreed gets scripts and ships by assignment afterwards.
GameSettings g_working;
// Changed by a reset, by the host's broadcast and by a received message. Edits on pages 8 and 9 do
// not reach it before Ok.
GameSettings g_agreed;

// The names of the choice pages' list and the instruction lines of page 8.
char** g_names = nullptr;
// List boxes are given the addresses of the array and of this count, so both must change together.
int g_nameCount = 0;
char** g_instructions = nullptr;
int g_instructionCount = 0;
int g_listKind = 0;

constexpr const char* kShipsChosenAnew = "New scenario settings: every player's ship was chosen anew.";

// The slider covers speeds from 5/6, about 0.833, up to 5/6 + 11/30 = 1.2.
constexpr double kSpeedLow = 5.0 / 6.0;
constexpr double kSpeedSpan = 11.0 / 30.0;

// Takes both by reference and resets them, so a list box that looks at them sees an empty list,
// and a second call frees nothing.
void freeLines(char**& lines, int& count)
{
    for (int i = 0; i < count; ++i) {
        std::free(lines[i]);
    }
    std::free(lines);
    lines = nullptr;
    count = 0;
}

void addName(const char* name)
{
    // The result goes to a separate variable: if the array cannot grow, the old one stays in use
    // and only this name is left out.
    char** grown = static_cast<char**>(std::realloc(g_names, sizeof(char*) * static_cast<size_t>(g_nameCount + 1)));
    if (grown == nullptr) {
        return;
    }
    g_names = grown;
    g_names[g_nameCount] = static_cast<char*>(std::malloc(std::strlen(name) + 1));
    std::strcpy(g_names[g_nameCount], name);
    ++g_nameCount;
}

void fillNames(int kind)
{
    freeLines(g_names, g_nameCount);
    // The table is indexed by scenario kind. The other kind keeps a null entry, so its names do
    // not get into the list; kind must be 0 or 1.
    ScenarioNameFn callbacks[2] = {nullptr, nullptr};
    callbacks[kind] = addName;
    scenarioCatalog().ForEachName(callbacks, 2);
}

bool isHost()
{
    return IsHost();
}

// ---- Shared page parts ----

void sliderChanged(int offset, int low, int high)
{
    // Only the working copy changes while the slider moves; the players get the speed with Ok.
    g_working.gameSpeed = lobbySpeedFromSlider(offset, low, high);
    char text[16];
    lobbyShowSpeed(g_working.gameSpeed, text, sizeof text);
    controlContainer().SetText(20, text, 0);
    controlContainer().MarkForRedraw();
}

void addSpeedSlider()
{
    ControlContainer& c = controlContainer();
    c.AddSlider(19, 113, 126, 180, 16, 113, 126, 12, 16, sliderChanged);
    c.SetHelp(kHelpButton, 19, "Game Speed", "Game Speed");
    int low = 0;
    int high = 0;
    // The range is asked from the slider after it has been added, since the conversion from speed
    // to position depends on it.
    c.GetSliderRange(19, &low, &high);
    c.SetSliderPosition(19, lobbySliderFromSpeed(g_working.gameSpeed, low, high));
    char text[16];
    lobbyShowSpeed(g_working.gameSpeed, text, sizeof text);
    c.AddText(20, 205, 114, 50, 12, kLobbyInputFont, kLobbyTextColour, text);
}

void choiceOk(bool needIndex)
{
    // The campaign page passes true, so its Ok does nothing without a chosen campaign. The
    // quick-match page passes false and goes on in any case.
    if (needIndex && g_working.campaignIndex == -1) {
        return;
    }
    if (isHost()) {
        lobbyBroadcastSettings();
    }
    // Cleared only after the broadcast, which reads the flag to leave out the chat line for a
    // game's first choice.
    lobbyState().newGame = false;
    lobbySetScreen(3);
}

void choiceCancel()
{
    LobbyState& s = lobbyState();
    // In a new game nothing has been agreed yet, so there is no earlier choice to return to: the
    // game is given up and the player is back at the game list.
    if (s.newGame) {
        s.newGame = false;
        lobbyLeaveGame();
        lobbySetScreen(1);
        return;
    }
    // The edits are dropped: the next visit starts from what the players agreed.
    g_working.assign(g_agreed);
    lobbySetScreen(3);
}

void switchKind(int toPage, int kind)
{
    // The page changes only when the other kind has something to offer; otherwise the message
    // comes up over the present page.
    if (scenarioCatalog().Count(kind) > 0) {
        lobbySetScreen(toPage);
        return;
    }
    controlContainer().ShowMessageBox("No games", "No multiplayer games of that type exist.", nullptr);
}

// ---- Page 8 ----

void refreshInstructions()
{
    ControlContainer& c = controlContainer();
    // Emptied before the lookup, so with no campaign chosen the box shows nothing instead of the
    // previous text.
    freeLines(g_instructions, g_instructionCount);
    const ScenarioData* data = scenarioCatalog().ByKind(kScenarioCampaign, g_working.campaignIndex);
    if (data == nullptr) {
        c.MarkForRedraw();
        return;
    }
    char name[1024];
    lobbyCopy(name, sizeof name, data->GetName().c_str());
    char desc[1024];
    lobbyCopy(desc, sizeof desc, data->GetDesc().c_str());
    char** wrapped = nullptr;
    int n = c.WrapText(1, desc, &wrapped);
    // A failed wrap counts as no lines, and the campaign's name is still shown.
    if (n < 0) {
        n = 0;
    }
    // One entry more than the wrapped lines, because the name comes first: three lines of
    // description make four entries.
    g_instructions = static_cast<char**>(std::malloc(sizeof(char*) * static_cast<size_t>(n + 1)));
    g_instructions[0] = static_cast<char*>(std::malloc(std::strlen(name) + 1));
    std::strcpy(g_instructions[0], name);
    for (int i = 0; i < n; ++i) {
        // The line itself is taken over, not copied. freeLines releases it later, so only the
        // array that held the pointers is freed below.
        g_instructions[i + 1] = wrapped[i];
    }
    std::free(wrapped);
    g_instructionCount = n + 1;
    c.MarkForRedraw();
}

void chooseCampaign(int index)
{
    // The index has to be set first, because lobbyLoadCampaignShips reads it from the working
    // copy.
    g_working.campaignIndex = index;
    lobbyLoadCampaignShips();
    if (const ScenarioData* data = scenarioCatalog().ByKind(kScenarioCampaign, index)) {
        // Choosing a campaign replaces a difficulty set before by the campaign's default.
        g_working.difficulty = static_cast<int16_t>(data->GetDefaultDiff());
    }
    controlContainer().SetButtonLabel(2, lobbyDifficultyName(g_working.difficulty));
    refreshInstructions();
}

// A campaign plays to its own ends: its Ok sends no goal (victory condition 0, conquest), whatever
// kills goal or time limit a visit to the quick-match page left in the working copy.
void campaignOk()
{
    if (g_working.campaignIndex != -1) {
        g_working.victoryCondition = 0;
    }
    choiceOk(true);
}

void page8Click(int id)
{
    switch (id) {
    case 0:
        campaignOk();
        break;
    case 1:
        choiceCancel();
        break;
    case 2:
        // Clients can open the page and look, but only the host changes values.
        if (isHost()) {
            // Steps through the six names and starts again after the last: 5 becomes 0.
            g_working.difficulty = static_cast<int16_t>(g_working.difficulty >= 5 ? 0 : g_working.difficulty + 1);
            controlContainer().SetButtonLabel(2, lobbyDifficultyName(g_working.difficulty));
        }
        break;
    case 3:
        switchKind(9, kScenarioQuickMatch);
        break;
    case 4:
        controlContainer().SetHelpMode(1);
        break;
    default:
        break;
    }
}

// ---- Page 9 ----

const QuickMatchData* chosenQuickMatch()
{
    const int index = g_working.quickMatchIndex;
    // Gives null for -1 and for an index beyond the catalogue, so each caller checks the result
    // before using it.
    return index >= 0 && index < scenarioCatalog().Count(kScenarioQuickMatch) ? scenarioCatalog().QuickMatch(index)
                                                                                : nullptr;
}

void refreshValues()
{
    ControlContainer& c = controlContainer();
    c.SetButtonLabel(4, g_working.teamSharePoints ? "Yes" : "No");
    c.SetButtonLabel(5, lobbyVictoryName(g_working.victoryCondition));
    char text[32];
    // Button 6 serves two goals, kills for condition 1 and minutes for condition 2. Conquest has
    // no number to set, so its label, help and picture are taken away.
    if (g_working.victoryCondition == 1) {
        std::snprintf(text, sizeof text, "%d Kills", g_working.killGoal);
        c.SetButtonLabel(6, text);
        c.SetHelp(kHelpButton, 6, "Kill Goal", "Kill Goal");
        c.SetImageSource(0, 98, 275);
    } else if (g_working.victoryCondition == 2) {
        std::snprintf(text, sizeof text, "%d Minutes", g_working.timeLimit);
        c.SetButtonLabel(6, text);
        c.SetHelp(kHelpButton, 6, "Time Limit", "Time Limit");
        c.SetImageSource(0, 98, 317);
    } else {
        c.SetButtonLabel(6, "");
        c.SetHelp(kHelpButton, 6, nullptr, nullptr);
        c.SetImageSource(0, -1, 0);
    }
    // A negative value means that there is no limit on ship points.
    if (g_working.maxShipPoints < 0) {
        c.SetButtonLabel(7, "Unlimited");
    } else {
        std::snprintf(text, sizeof text, "%d", g_working.maxShipPoints);
        c.SetButtonLabel(7, text);
    }
    c.SetButtonLabel(8, lobbyGameTypeName(g_working.gameType));
    c.SetButtonLabel(9, g_working.basesRepair ? "Yes" : "No");
    c.SetButtonLabel(10, lobbyDifficultyName(g_working.difficulty));
    c.MarkForRedraw();
}

void chooseQuickMatch(int index)
{
    g_working.quickMatchIndex = index;
    // Reads the index that was just stored, so the assignment above must stay first.
    lobbyLoadQuickMatchShips();
    if (const QuickMatchData* q = chosenQuickMatch()) {
        // Choosing a star system overwrites the values edited on the page with its defaults. Only
        // the game speed is left as it was.
        g_working.difficulty = static_cast<int16_t>(q->GetDefaultDiff());
        g_working.victoryCondition = static_cast<int16_t>(q->GetDefaultVictoryCondition());
        g_working.gameType = static_cast<int16_t>(q->GetDefaultGameType());
        g_working.timeLimit = static_cast<int16_t>(q->GetDefaultTimeLimit());
        g_working.basesRepair = q->GetDefaultBasesRepair();
        g_working.killGoal = static_cast<int16_t>(q->GetDefaultKills());
        g_working.teamSharePoints = q->GetDefaultTeamsSharePoints();
        g_working.maxShipPoints = q->GetDefaultMaxShipPointValue();
    }
    refreshValues();
}

void stepGoal(bool up)
{
    const QuickMatchData* q = chosenQuickMatch();
    if (q == nullptr) {
        return;
    }
    // The step and its limits are left to the chosen quick match; under conquest neither branch
    // applies and nothing changes.
    if (g_working.victoryCondition == 1) {
        g_working.killGoal = static_cast<int16_t>(q->ModifyKills(g_working.killGoal, up));
    } else if (g_working.victoryCondition == 2) {
        g_working.timeLimit = static_cast<int16_t>(q->ModifyTimeLimit(g_working.timeLimit, up));
    }
}

void stepPoints(bool up)
{
    if (const QuickMatchData* q = chosenQuickMatch()) {
        g_working.maxShipPoints = q->ModifyMaxShipPointValue(g_working.maxShipPoints, up);
    }
}

void page9Click(int id)
{
    GameSettings& w = g_working;
    // These four buttons work for everyone. The values below are handled in a second switch, after
    // the test for the host.
    switch (id) {
    case 0:
        choiceOk(false);
        return;
    case 1:
        choiceCancel();
        return;
    case 2:
        controlContainer().SetHelpMode(1);
        return;
    case 3:
        switchKind(8, kScenarioCampaign);
        return;
    default:
        break;
    }
    // A client's click ends here, before a value is touched.
    if (!isHost()) {
        return;
    }
    switch (id) {
    case 4:
        w.teamSharePoints = !w.teamSharePoints;
        break;
    case 5:
    case 11:
        // Goes round the three conditions; the label button and the upper arrow do the same.
        w.victoryCondition = static_cast<int16_t>((w.victoryCondition + 1) % 3);
        break;
    case 12:
        // Adding 2 modulo 3 steps back by one without a negative remainder: 0 gives 2, and 2 gives
        // 1.
        w.victoryCondition = static_cast<int16_t>((w.victoryCondition + 2) % 3);
        break;
    case 8:
        w.gameType = static_cast<int16_t>(w.gameType == 0 ? 1 : 0);
        break;
    case 9:
        w.basesRepair = !w.basesRepair;
        break;
    case 10:
    case 17:
        w.difficulty = static_cast<int16_t>(w.difficulty >= 5 ? 0 : w.difficulty + 1);
        break;
    case 18:
        // The way back wraps as well: below 0 comes 5.
        w.difficulty = static_cast<int16_t>(w.difficulty <= 0 ? 5 : w.difficulty - 1);
        break;
    case 6:
    case 13:
        stepGoal(true);
        break;
    case 14:
        stepGoal(false);
        break;
    case 7:
    case 15:
        stepPoints(true);
        break;
    case 16:
        stepPoints(false);
        break;
    default:
        break;
    }
    // Done after each value click, because one value can change several controls: the condition
    // also decides what button 6 shows.
    refreshValues();
}

// The list's automatic choice: entry 0 when the index is not valid. A valid index keeps its
// settings, but the start script and ship lists are loaded again: the working copy may still hold
// those of the other kind, visited before, and Ok sends what the page shows.
void selectInitial(int32_t index, void (*choose)(int), int (*loadShips)())
{
    ControlContainer& c = controlContainer();
    // With no scenarios to list, the working copy stays as it is and no row is marked.
    if (g_nameCount == 0) {
        return;
    }
    if (index == -1 || index >= g_nameCount) {
        // choose applies the entry's defaults, which is right here because no valid earlier choice
        // exists. With a valid index it is not called, so the host's edited goals and limits
        // survive a visit to another page.
        choose(0);
        c.SetListSelection(0, 0);
        return;
    }
    loadShips();
    c.SetListSelection(0, index);
}

}  // namespace

// ---- Settings values ----

const char* lobbyDifficultyName(int value)
{
    static const char* const names[] = {"Human", "Mire Gnat", "Cadet", "Warrior", "Voss", "Dorvath"};
    // A value outside the table gives "", which the labels can show as it is; a received or stored
    // number is thus not used as an index unchecked.
    return value >= 0 && value < 6 ? names[value] : "";
}

const char* lobbyVictoryName(int value)
{
    static const char* const names[] = {"Conquest", "Kills", "Time Limit"};
    return value >= 0 && value < 3 ? names[value] : "";
}

const char* lobbyGameTypeName(int value)
{
    static const char* const names[] = {"Closed", "Open"};
    return value >= 0 && value < 2 ? names[value] : "";
}

double lobbySpeedFromSlider(int position, int low, int high)
{
    // A range without width would divide by zero below; it gives normal speed instead.
    if (high <= low) {
        return 1.0;
    }
    // Over a range of 0 to 100, position 50 gives 0.8333 + 50 * 0.3667 / 100, shown as 1.017.
    return kSpeedLow + (position - low) * kSpeedSpan / (high - low);
}

int lobbySliderFromSpeed(double speed, int low, int high)
{
    // The reverse of lobbySpeedFromSlider: 30/11 is one over kSpeedSpan and must change with it.
    // Speed 1.0 over 0 to 100 gives 100 * 0.1667 * 2.727 = 45.45, and the cast drops the fraction
    // to 45.
    return static_cast<int>((high - low) * (speed - kSpeedLow) * (30.0 / 11.0) + low);
}

void lobbyShowSpeed(double speed, char* out, int size)
{
    std::snprintf(out, static_cast<size_t>(size), "%3.3f", speed);
}

// ---- Settings records and messages ----

GameSettings& lobbyWorkingSettings()
{
    return g_working;
}

GameSettings& lobbyAgreedSettings()
{
    return g_agreed;
}

const char* lobbyGetStartScript()
{
    // A missing script is given as "", so callers need not test for null.
    return g_agreed.startScript != nullptr ? g_agreed.startScript : "";
}

int lobbyAddScenarioShip(int race, const char* shipName, int cost)
{
    // A ship that this program's catalogue does not know is left out, and the caller learns it
    // from the 0.
    if (shipName == nullptr || shipCatalogIndexOf(shipName) < 0) {
        return 0;
    }
    // The race is used as an index into the lists, so one outside the table is reported and
    // refused.
    if (race < 0 || race >= kGameSettingsRaces) {
        debug_print("addShipToScenario: race %d of \"%.40s\" is outside the race table\n", race, shipName);
        return 0;
    }
    // Appends without looking for duplicates; the loading functions therefore empty the lists
    // before they ask a scenario for its ships.
    g_working.ships[race].push_back({shipName, cost});
    return 1;
}

int lobbyLoadCampaignShips()
{
    const ScenarioData* data = scenarioCatalog().ByKind(kScenarioCampaign, g_working.campaignIndex);
    // Without a campaign -1 comes back, and the script and ship lists already there stay
    // untouched.
    if (g_working.campaignIndex == -1 || data == nullptr) {
        return -1;
    }
    g_working.setStartScript(data->GetStartScript().c_str());
    // Emptied for each race, including those the new scenario has no ships for, which would
    // otherwise keep the previous scenario's ships.
    for (auto& list : g_working.ships) {
        list.clear();
    }
    return data->GetShips() ? 1 : 0;
}

int lobbyLoadQuickMatchShips()
{
    const ScenarioData* data = scenarioCatalog().ByKind(kScenarioQuickMatch, g_working.quickMatchIndex);
    // The same rules as for a campaign: -1 changes nothing, and otherwise script and lists are
    // replaced and the result of GetShips comes back as 1 or 0.
    if (g_working.quickMatchIndex == -1 || data == nullptr) {
        return -1;
    }
    g_working.setStartScript(data->GetStartScript().c_str());
    for (auto& list : g_working.ships) {
        list.clear();
    }
    return data->GetShips() ? 1 : 0;
}

void lobbyResetSettings()
{
    g_working.reset();
    g_working.kind = kScenarioCampaign;
    // With no campaign in the catalogue the settings stay as reset left them, and campaign 0 is
    // not asked for.
    if (scenarioCatalog().Count(kScenarioCampaign) > 0) {
        g_working.campaignIndex = 0;
        lobbyLoadCampaignShips();
        g_working.difficulty = static_cast<int16_t>(scenarioCatalog().Campaign(0)->GetDefaultDiff());
    }
    // Both copies start out equal. The ships are chosen after this, once the agreed lists are in
    // place.
    g_agreed.assign(g_working);
    if (IsHost()) {
        lobbyRechooseShips();
    }
}

void lobbyNewGameReset()
{
    LobbyState& s = lobbyState();
    s.retries = 0;
    s.passwordRefused = false;
    s.settingsHeard = false;
    s.connectInProgress = false;
    s.joinByAddress = false;
    peerconnReset();
    // Each new game starts as a non-host; createGame claims the role again after this call.
    SetHost(false);
    netResetScriptCallbacks();
    // Only the kind and its index are set here, in both copies. The start script and ship lists
    // are not loaded until a choice page opens or settings arrive.
    const int kind = scenarioCatalog().DefaultKind();
    g_working.kind = static_cast<int16_t>(kind);
    g_agreed.kind = static_cast<int16_t>(kind);
    if (kind == kScenarioCampaign) {
        g_working.campaignIndex = 0;
        g_agreed.campaignIndex = 0;
    } else if (kind == kScenarioQuickMatch) {
        g_working.quickMatchIndex = 0;
        g_agreed.quickMatchIndex = 0;
    }
}

void lobbyLeaveGame()
{
    netSetGamePhase(0);
    // The host's game is closed to joins first, and the role is asked for before CleanupGame runs.
    if (IsHost()) {
        netSetGameOpen(false);
    }
    SendLeave();
    CleanupGame();
}

void lobbySendSettings(PacketSockStream* peer)
{
    if (peer == nullptr) {
        return;
    }
    NetPacket message;
    message.Begin(kNetMsgGameSettings);
    // Sends the agreed copy, so changes the host is still making on a choice page do not go out
    // early.
    g_agreed.write(message);
    peer->Send(message.Finish());
}

void lobbyBroadcastSettings()
{
    if (!IsHost()) {
        return;
    }
    // Settings that leave every ship choice standing (Ok with nothing changed, a new difficulty)
    // keep them; other ship lists choose every ship anew, and the players are told.
    const bool stand = lobbyShipChoicesStand(g_agreed, g_working);
    g_agreed.assign(g_working);
    NetPacket message;
    message.Begin(kNetMsgGameSettings);
    g_agreed.write(message);
    // The settings go out before the ships are chosen anew, so the players have the new ship lists
    // before the choices made from them.
    sendToJoined(message.Finish());
    if (stand) {
        return;
    }
    lobbyChooseShipsAnew();
    // A game's first choice has no choices before it to speak of.
    if (!lobbyState().newGame) {
        lobbyAddChatLine(kShipsChosenAnew);
    }
}

void lobbyReceiveSettings(NetPacket& message)
{
    // Settings flow from the host to the clients only; a host that receives some drops them and
    // keeps its own.
    if (IsHost()) {
        debug_print("lobbyReceiveSettings: message %u dropped: bad direction\n", message.Type());
        return;
    }
    // What the choices stood on: the ship lists are rebuilt below, from the own catalogue.
    const GameSettings before(g_agreed);
    if (!gameSettingsReadChecked(message, g_agreed)) {
        return;
    }
    // The host's indexes are positions in its catalogue; one outside ours names nothing.
    const ScenarioCatalog& catalog = scenarioCatalog();
    // An index of -1 already means no choice and passes. If the host sends 7 and the own catalogue
    // has five campaigns, it becomes -1 here, so the loading below does not look for it.
    if (g_agreed.campaignIndex != -1 &&
        (g_agreed.campaignIndex < 0 || g_agreed.campaignIndex >= catalog.Count(kScenarioCampaign))) {
        debug_print("lobbyReceiveSettings: campaign %d is not in the catalogue\n",
                    static_cast<int>(g_agreed.campaignIndex));
        g_agreed.campaignIndex = -1;
    }
    if (g_agreed.quickMatchIndex != -1 &&
        (g_agreed.quickMatchIndex < 0 || g_agreed.quickMatchIndex >= catalog.Count(kScenarioQuickMatch))) {
        debug_print("lobbyReceiveSettings: quick match %d is not in the catalogue\n",
                    static_cast<int>(g_agreed.quickMatchIndex));
        g_agreed.quickMatchIndex = -1;
    }
    // The loading functions work on the working copy alone, so the message goes there first and
    // comes back with script and ships by the assignment further down.
    g_working.assign(g_agreed);
    if (g_working.kind == kScenarioQuickMatch) {
        lobbyLoadQuickMatchShips();
    } else if (g_working.campaignIndex != -1) {
        lobbyLoadCampaignShips();
    }
    g_agreed.assign(g_working);
    // The host chooses every ship anew on the same test; its slot records follow.
    LobbyState& s = lobbyState();
    // The first settings of a game are not reported as a change, since the player had no ship
    // choice before them.
    if (s.settingsHeard && !lobbyShipChoicesStand(before, g_agreed)) {
        lobbyAddChatLine(kShipsChosenAnew);
    }
    s.settingsHeard = true;
    lobbyWriteDescription();
    // An open purchase page goes back to page 3, as its list may be out of date. This comes before
    // the page test, so the rows are refreshed in that case too.
    lobbyPurchaseSlotUpdate(-1);
    if (lobbyCurrentPage() == 3) {
        for (int i = 0; i < kNetSlots; ++i) {
            lobbyRefreshSlotRow(i);
        }
    }
}

// ---- Pages 8 and 9 ----

void lobbyPage8Enter()
{
    ControlContainer& c = controlContainer();
    // Opening the page already decides the kind, so Ok sends a campaign even if a quick match was
    // set before. lobbyPage9Enter does the same for its kind.
    g_working.kind = kScenarioCampaign;
    c.Load("mp/pressed6.gfx", "mp/unpress6.gfx");
    struct Button {
        int id, x, y, w, h;
        const char* help;
    };
    const Button buttons[] = {{0, 222, 382, 92, 21, "Ok"},
                              {1, 326, 382, 92, 21, "Cancel"},
                              {2, 283, 344, 83, 21, "Difficulty"},
                              {3, 448, 89, 82, 21, "Scenario Type"},
                              {4, 459, 439, 32, 19, "Help"}};
    for (const Button& b : buttons) {
        c.AddButton(b.id, b.x, b.y, b.w, b.h, kButtonPush, page8Click);
        c.SetHelp(kHelpButton, b.id, b.help, b.help);
    }
    c.SetButtonLabel(3, "Campaign");
    // The names must be there before selectInitial, which compares the index with their count.
    fillNames(kScenarioCampaign);
    g_listKind = kScenarioCampaign;
    c.AddListBox(0, 160, 170, 300, 63, &g_names, &g_nameCount, kLobbyTextColour, kLobbyHighlightColour,
                 kLobbyInputFont, 0, chooseCampaign, nullptr, 0, nullptr, 0);
    c.AttachScrollBar(0, 461, 170, 16, 63, 12, 461, 182, 16, 12);
    c.SetHelp(kHelpListBox, 0, "Campaigns", "Campaigns");
    // No selection callback: the instructions are only read and scrolled.
    c.AddListBox(1, 160, 269, 300, 64, &g_instructions, &g_instructionCount, kLobbyTextColour,
                 kLobbyHighlightColour, kLobbyInputFont, 0, nullptr, nullptr, 0, nullptr, 0);
    c.AttachScrollBar(1, 461, 269, 16, 64, 12, 461, 281, 16, 12);
    c.SetHelp(kHelpListBox, 1, "Instructions", "Instructions");
    addSpeedSlider();
    selectInitial(g_working.campaignIndex, chooseCampaign, lobbyLoadCampaignShips);
    // Needed when selectInitial keeps a valid index, since chooseCampaign, which also sets this
    // label and the instructions, does not run then.
    c.SetButtonLabel(2, lobbyDifficultyName(g_working.difficulty));
    refreshInstructions();
}

void lobbyPage8Leave()
{
    // The controls go first because the list boxes still hold the addresses of the two arrays
    // freed below.
    lobbyControlsLeave();
    freeLines(g_instructions, g_instructionCount);
    freeLines(g_names, g_nameCount);
}

void lobbyPage9Enter()
{
    ControlContainer& c = controlContainer();
    g_working.kind = kScenarioQuickMatch;
    c.Load("mp/pressed5.gfx", "mp/unpress5.gfx");
    struct Button {
        int id, x, y, w, h;
        const char* help;
    };
    const Button buttons[] = {
        {0, 222, 382, 92, 21, "Ok"},          {1, 326, 382, 92, 21, "Cancel"},
        {2, 459, 439, 32, 19, "Help"},        {3, 448, 89, 83, 21, "Scenario Type"},
        {4, 448, 110, 83, 21, "Team Share Points"}, {5, 175, 250, 83, 21, "Victory Conditions"},
        {6, 175, 274, 83, 21, nullptr},       {7, 175, 297, 83, 21, "Ship Point Value"},
        {8, 407, 249, 82, 22, "Game Type"},   {9, 407, 273, 82, 22, "Bases Repair"},
        {10, 407, 297, 82, 21, "Difficulty"}, {11, 264, 251, 9, 9, nullptr},
        {12, 264, 260, 9, 9, nullptr},        {13, 264, 276, 9, 9, nullptr},
        {14, 264, 285, 9, 9, nullptr},        {15, 264, 299, 9, 9, nullptr},
        {16, 264, 308, 9, 9, nullptr},        {17, 495, 299, 9, 9, nullptr},
        {18, 495, 308, 9, 9, nullptr}};
    for (const Button& b : buttons) {
        c.AddButton(b.id, b.x, b.y, b.w, b.h, kButtonPush, page9Click);
        // The arrows have no help text. Button 6 gets its help from refreshValues, as it depends
        // on the victory condition.
        if (b.help != nullptr) {
            c.SetHelp(kHelpButton, b.id, b.help, b.help);
        }
    }
    c.SetButtonLabel(3, "Quick Match");
    // Starts without a picture; refreshValues picks the one for kills or time limit.
    c.AddImage(0, 98, 275, 77, 18, -1, 0);
    fillNames(kScenarioQuickMatch);
    g_listKind = kScenarioQuickMatch;
    c.AddListBox(0, 160, 170, 300, 63, &g_names, &g_nameCount, kLobbyTextColour, kLobbyHighlightColour,
                 kLobbyInputFont, 0, chooseQuickMatch, nullptr, 0, nullptr, 0);
    c.AttachScrollBar(0, 461, 170, 16, 63, 12, 461, 182, 16, 12);
    c.SetHelp(kHelpListBox, 0, "Star Systems List", "Star Systems List");
    addSpeedSlider();
    selectInitial(g_working.quickMatchIndex, chooseQuickMatch, lobbyLoadQuickMatchShips);
    // Shows the kept values when selectInitial found a valid index and so did not go through
    // chooseQuickMatch.
    refreshValues();
}

void lobbyPage9Leave()
{
    // As on page 8, the list box has to go before the names it points to.
    lobbyControlsLeave();
    freeLines(g_names, g_nameCount);
}
