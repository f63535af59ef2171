/*
 * Runs the star system editor laid over the current window: a panel of buttons whose commands add,
 * change and delete bodies, and name and save the system. Panel clicks and typed keys both end in
 * syseditHandleKey, which finds a command by the first letter of its label. The commands share
 * g_screen: the catalogue entry of the player's location, the selected body, and the modified flag
 * that lets a save go ahead. Body edits go through spawnEditWin, which holds control in its own
 * input loop until the user keeps or declines them. syseditExit ends a session: it offers the
 * save, then takes the panel down and frees the entry.
 */
#include "game/space/sysedit.h"

#include "engine/object.h"
#include "game/base/fontmgr.h"
#include "game/base/tracked.h"
#include "game/scene/objmgr.h"
#include "game/ship/ship.h"
#include "game/ship/ship_target.h"
#include "game/space/body.h"
#include "game/space/galaxy.h"
#include "game/space/sysedit_model.h"
#include "game/station/scan.h"
#include "game/station/science.h"
#include "game/ui/window.h"
#include "game/ui/winmgr.h"
#include "zwk/color.h"
#include "zwk/font.h"
#include "zwk/win.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

namespace {

// Positions and sizes are given for a window 640 wide; scaled() turns them into pixels of the
// current window.
constexpr int kFrameWidth = 640;
constexpr int kPanelFont = 104;
// Layout rows 24 to 104 hold the section titles at 24 and three button rows at 40, 60 and 80, each
// 16 high. These two bounds also fix the strip of pixels that is saved and restored.
constexpr int kPanelTop = 24;
constexpr int kPanelBottom = 104;
constexpr int kEscape = 27;
constexpr int kNameInput = 38;  // what the name boxes take; names hold 31
constexpr int kFileInput = 30;
// Enough for eight characters, a dot and a three-letter extension, as in the prompt's
// "filename.sys".
constexpr int kFileNameMost = 12;

using Command = void (*)();

// The label's first character doubles as the command's key, so the first letters in kButtons must
// stay distinct: syseditHandleKey runs each button that matches.
struct Button {
    const char* label;
    Command command;
};

void syseditWarp();
void syseditGenesis();
void syseditSave();
void syseditCreateStar();
void syseditDestroyStar();
void syseditHoneStar();
void syseditAddPlanet();
void syseditRemovePlanet();
void syseditModifyPlanet();
void syseditNewMoon();
void syseditBanishMoon();
void syseditTweakMoon();
void syseditPlantBelt();
void syseditFryBelt();
void syseditEditBelt();

// Section i heads the buttons 3i to 3i + 2 of kButtons, so both tables must keep the same order
// and three buttons a section.
constexpr const char* kSections[] = {"EDITOR", "STARS", "PLANETS", "SATILITES", "ASTEROID BELTS"};
constexpr Button kButtons[] = {
    {"WARP!", syseditWarp},        {"GENISIS", syseditGenesis},     {"SAVE", syseditSave},
    {"CREATE", syseditCreateStar}, {"DESTROY", syseditDestroyStar}, {"HONE", syseditHoneStar},
    {"ADD", syseditAddPlanet},     {"REMOVE", syseditRemovePlanet}, {"MODIFY", syseditModifyPlanet},
    {"NEW", syseditNewMoon},       {"BANISH", syseditBanishMoon},   {"TWEAK", syseditTweakMoon},
    {"PLANT", syseditPlantBelt},   {"FRY", syseditFryBelt},         {"EDIT", syseditEditBelt},
};
constexpr int kButtonCount = static_cast<int>(sizeof kButtons / sizeof kButtons[0]);

// Label i stands beside row i of displayObjStats, so the order here must match the order in which
// the rows are built there.
constexpr const char* kSunFields[] = {"Name", "X", "Y", "Z", "Color", "Size", "Texture"};
// The first letters are the keys that editObjField and editBodyField switch on, which is why some
// labels are worded oddly ("Radius Major", "Vtheta", "Epsilon"). They must be distinct and avoid K
// and D, which close the edit window.
constexpr const char* kBodyFields[] = {"Name",
                                       "X",
                                       "Y",
                                       "Z",
                                       "Size",
                                       "Texture",
                                       "Civilization",
                                       "Alliegiance",
                                       "Lifeforms",
                                       "Minor Radius",
                                       "Radius Major",
                                       "Focal Point",
                                       "Vtheta (minor)",
                                       "Epsilon (major)",
                                       "Period"};
// Indexed by the size row of a sun's descriptor, 0 to 6; editSunField prints them as the choices
// for its number box.
constexpr const char* kSunSizes[] = {"Supergiant",    "Large Giant", "Giant",      "Subgiant",
                                     "Main Sequence", "Dwarf",       "White Dwarf"};

// The editor's state between calls. It owns the entry and the saved pixels, but only borrows the
// selected body.
struct Screen {
    // Set by edits, cleared by a successful save and on enter and exit; while it is 0 syseditSave
    // returns at once.
    int modified = 0;
    // Replaced by newEntryForPlayer, which deletes the old one; null when there is no player ship.
    SystemCatalogEntry* entry = nullptr;
    WorldObject* selected = nullptr;
    // True while the panel's buttons exist; it keeps a second drawPanel from adding them again or
    // saving the panel's own pixels as background.
    bool panel = false;
    std::vector<uint8_t> saved;
    // The window width the saved strip was taken at; the strip is only put back at that same
    // width, as its rows would shear at another.
    int savedPitch = 0;
    int editWindow = -1;  // platform id of the edit window while it is up
    int editFields = 0;
};

Screen g_screen;

// Copies text into a bounded field, cut to fit.
void copyCut(char* out, size_t size, const char* text)
{
    // One byte of the field is kept for the terminator: a 38-character answer put in a 32-byte
    // name keeps its first 31. The size must be at least 1.
    const size_t n = strnlen(text, size - 1);
    std::memcpy(out, text, n);
    out[n] = '\0';
}

int red()
{
    // In this 5-5-5 layout 0x7C00 is 31 * 1024: full red, with no green or blue.
    return color_index_of_rgb555(0x7C00);
}

float scale()
{
    // A window without a width gives a factor of 1, so layout sums still yield usable numbers.
    const int width = windowGetWidth();
    return width > 0 ? static_cast<float>(width) / kFrameWidth : 1.0f;
}

int scaled(int v)
{
    // The product is cut to a whole pixel: in a window 800 wide the factor is 1.25, so 140 becomes
    // 175 and 30 becomes 37.
    return static_cast<int>(static_cast<float>(v) * scale());
}

void message(const char* text, int x = 100, int y = 100)
{
    win_message_box(text, x, y, red());
}

// Drops the held entry, with whatever was changed in it, and fetches the one for the player's
// location. It must therefore follow a move of the ship, and a save of the old entry must come
// before it.
void newEntryForPlayer()
{
    delete g_screen.entry;
    g_screen.entry = nullptr;
    const Ship* player = shipGetPlayer();
    if (player == nullptr) {
        debugPrintf("sysedit:  ERROR! shipGetPlayer failure!\n");
        return;
    }
    g_screen.entry = editGetSystemEntry(player->quadrant, player->sector, player->system);
}

// Clears the player ship's subtarget, so that it does not go on naming a body about to be deleted
// or left behind. Without a player ship it does nothing.
void clearSubtarget()
{
    if (Ship* player = shipGetPlayer()) {
        shipSetSubtarget(player, nullptr, 0);
    }
}

void refreshStation()
{
    if (Ship* player = shipGetPlayer()) {
        scienceSystemRefresh(player);
    }
}

// Builds the window-wide name of button j and returns its key. drawPanel and takePanelDown both
// use it, so the names added and the names deleted agree.
char buttonName(int j, char* out, size_t size)
{
    std::snprintf(out, size, "sysedit %d", j);
    return kButtons[j].label[0];
}

// The value is the key letter drawPanel registered with the button, so a click takes the same path
// as typing that letter. Events other than a press are ignored.
int buttonPressed(int value, int event)
{
    if (event == kEventPress) {
        syseditHandleKey(value);
    }
    return 0;
}

void drawPanel()
{
    uint8_t* buffer = windowGetBuffer();
    const int width = windowGetWidth();
    const int height = windowGetHeight();
    if (buffer == nullptr || width <= 0) {
        return;
    }
    // Both bounds are held to the window's height, so a window shorter than the panel saves a
    // shorter or empty strip and never reads past the buffer.
    const int top = std::min(scaled(kPanelTop), height);
    const int bottom = std::min(scaled(kPanelBottom), height);
    if (!g_screen.panel) {
        // Taken before anything is drawn, so the strip holds the picture underneath; the copy
        // covers whole rows from top up to, but not including, bottom.
        g_screen.saved.assign(buffer + static_cast<size_t>(top) * width, buffer + static_cast<size_t>(bottom) * width);
        g_screen.savedPitch = width;
    }
    const int saved = font_get_current();
    font_select(kPanelFont);
    for (int i = 0; i < 5; ++i) {
        const int x = scaled(16 + 124 * i);
        const int y = scaled(kPanelTop);
        // A title that would start right of the window or reach below it is skipped, and its width
        // is cut to what remains, because the text is written straight into the buffer.
        if (x < width && y + font_height() <= height) {
            fontDrawText8(buffer + static_cast<size_t>(y) * width + x, kSections[i], std::min(scaled(120), width - x),
                          width, red());
        }
    }
    font_select(saved);
    for (int j = 0; j < kButtonCount; ++j) {
        char name[24];
        const char key = buttonName(j, name, sizeof name);
        if (!g_screen.panel) {
            // Buttons run down each section's column: button 7 (REMOVE) goes to column 7 / 3 = 2
            // and row 7 % 3 = 1, at layout position (264, 60) under PLANETS.
            windowButtonAdd(name, scaled(16 + 124 * (j / 3)), scaled(40 + 20 * (j % 3)), scaled(120), scaled(16), 0);
            windowButtonSetCallback(name, buttonPressed, key);
            windowButtonAddText(name, kButtons[j].label);
        }
    }
    g_screen.panel = true;
    windowDrawRect(0, top, width, bottom);
}

// Undoes drawPanel: deletes the buttons, then puts the saved strip back. It works on the current
// window, which must be the one the panel was drawn in.
void takePanelDown()
{
    if (!g_screen.panel) {
        return;
    }
    for (int j = 0; j < kButtonCount; ++j) {
        char name[24];
        buttonName(j, name, sizeof name);
        windowButtonDelete(name);
    }
    uint8_t* buffer = windowGetBuffer();
    const int width = windowGetWidth();
    if (buffer != nullptr && width == g_screen.savedPitch && !g_screen.saved.empty()) {
        const int top = scaled(kPanelTop);
        std::copy(g_screen.saved.begin(), g_screen.saved.end(), buffer + static_cast<size_t>(top) * width);
    }
    g_screen.saved.clear();
    g_screen.panel = false;
    windowDraw();
}

// The selected body when it has the wanted type; else the message why not.
WorldObject* selectedOf(int type)
{
    WorldObject* s = g_screen.selected;
    if (s == nullptr) {
        message("Use Prev/Next to select a celestial body first.");
        return nullptr;
    }
    if (objmgrGetType(s) != type) {
        char text[64];
        std::snprintf(text, sizeof text, "Invalid obj type %d (need %d).", objmgrGetType(s), type);
        message(text);
        return nullptr;
    }
    return s;
}

// Deletes the selected body of the type with its links.
void deleteSelected(int type)
{
    WorldObject* s = selectedOf(type);
    if (s == nullptr) {
        return;
    }
    // The links go first, while the body is still at hand; the subtarget, the science station and
    // the selection are then reset so that they do not keep pointing to it.
    cleanupPlanetLinks(s);
    clearSubtarget();
    refreshStation();
    g_screen.selected = nullptr;
    g_screen.modified = 1;
}

// The system's name and location boxes; true when all nine location numbers were read.
bool askNameAndLocation()
{
    SystemCatalogEntry* e = g_screen.entry;
    if (e == nullptr) {
        return false;
    }
    char answer[kNameInput + 1];
    std::snprintf(answer, sizeof answer, "%s", e->name);
    // The input box returns 0 when the answer is accepted. Cancelling the name leaves it as it was
    // and still goes on to the location box.
    if (win_input_box(answer, kNameInput, "Enter New SYSTEM Name", 100, 100) == 0 &&
        std::strcmp(answer, e->name) != 0) {
        if (std::strcmp(answer, "Undefined") == 0) {
            message("Undefined is not a valid system name.", 120, 120);
        } else {
            // The name holds 31 characters: a longer answer is cut there.
            copyCut(e->name, sizeof e->name, answer);
            g_screen.modified = 1;
        }
    }
    char where[96];
    const GalaxyLocation& l = e->location;
    std::snprintf(where, sizeof where, "%d %d %d %d %d %d %d %d %d", l.quadrant[0], l.quadrant[1], l.quadrant[2],
                  l.sector[0], l.sector[1], l.sector[2], l.system[0], l.system[1], l.system[2]);
    if (win_input_box(where, static_cast<int>(sizeof where) - 1, "Quardrant Sector System", 100, 100) != 0) {
        return false;
    }
    int v[9];
    if (std::sscanf(where, "%d %d %d %d %d %d %d %d %d", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7],
                    &v[8]) != 9) {
        message("Invalid number of arguements.");
        return false;
    }
    // The quadrant is always 0. The masks wrap the other numbers into the grid of 4 sectors and 32
    // system cells per axis instead of refusing them: a sector of 5 becomes 1, a system of 33
    // becomes 1 and -1 becomes 31.
    for (int i = 0; i < 3; ++i) {
        e->location.quadrant[i] = 0;
        e->location.sector[i] = v[3 + i] & 3;
        e->location.system[i] = v[6 + i] & 31;
    }
    // A changed location does not set the modified flag here; the callers do that.
    return true;
}

void syseditWarp()
{
    clearSubtarget();
    refreshStation();
    g_screen.selected = nullptr;
    // The entry is fetched only after the warp, because it is looked up by the player's location.
    editWarpToNamedSystem();
    newEntryForPlayer();
}

void syseditGenesis()
{
    g_screen.selected = nullptr;
    clearSubtarget();
    refreshStation();
    // The save has to be offered before the move: afterwards newEntryForPlayer replaces the entry
    // it would write.
    if (g_screen.modified != 0 && win_yes_no_box("Save Current System First?", 100, 100, red()) != 0) {
        syseditSave();
    }
    editMoveToEmptyLocation();
    newEntryForPlayer();
    // The new system starts with its homestar's window, then asks for its name and location. The
    // flag is set whatever the answers, since the system itself is new.
    spawnEditWin("Modify Homestar", editFindHomestar());
    askNameAndLocation();
    g_screen.modified = 1;
}

void syseditSave()
{
    SystemCatalogEntry* e = g_screen.entry;
    if (g_screen.modified == 0 || e == nullptr) {
        return;
    }
    // An entry still called "Undefined" has no file yet, so one is asked for. Cancelling the box
    // or giving a refused name ends the save with the modified flag still set.
    if (std::strcmp(e->fileName, "Undefined") == 0) {
        char answer[kFileInput + 1] = "";
        if (win_input_box(answer, kFileInput, "Database filename.sys?", 100, 100) != 0) {
            return;
        }
        if (strcasecmp(answer, "Undefined") == 0) {
            message("Undefined is not a valid file name.", 120, 120);
            return;
        }
        if (std::strlen(answer) > static_cast<size_t>(kFileNameMost)) {
            char text[96];
            std::snprintf(text, sizeof text, "%s is an invalid file name (12 characters at most).", answer);
            message(text, 20, 120);
            return;
        }
        copyCut(e->fileName, sizeof e->fileName, answer);
    }
    // The flag is cleared only when the save reports success, so after a failure the exit question
    // still appears.
    if (editSaveSystemEntry(e) != 0) {
        g_screen.modified = 0;
    }
    newEntryForPlayer();
}

void syseditCreateStar()
{
    // A companion needs a star to accompany: with no sun in the object list the command is
    // refused.
    if (objmgrFindByType(nullptr, kEditSun) == nullptr) {
        message("There's no current homestar.  Use GENISIS first.", 20, 20);
        return;
    }
    // The star is added before its window opens, so the system counts as modified whichever way
    // the window is closed.
    spawnEditWin("New Binary Companion Star", editAddObject(kEditSun));
    g_screen.modified = 1;
}

void syseditDestroyStar()
{
    WorldObject* s = selectedOf(kEditSun);
    if (s == nullptr) {
        return;
    }
    // The homestar can be changed but not deleted. This check has to stand before deleteSelected,
    // which looks only at the type.
    if (s == editFindHomestar()) {
        message("You cannot detroy the system's homestar.", 20, 20);
        return;
    }
    deleteSelected(kEditSun);
}

void syseditHoneStar()
{
    WorldObject* s = selectedOf(kEditSun);
    if (s == nullptr) {
        return;
    }
    // A companion has only its own fields to edit; the homestar stands for the system as well, so
    // its window is followed by the system's name and location.
    WorldObject* home = editFindHomestar();
    if (s != home) {
        spawnEditWin("Hone Binary Companion", s);
        return;
    }
    spawnEditWin("Modify Homestar", home);
    if (askNameAndLocation()) {
        g_screen.modified = 1;
    }
}

void syseditAddPlanet()
{
    spawnEditWin("New Planet", editAddObject(kEditPlanet));
    g_screen.modified = 1;
}

void syseditRemovePlanet()
{
    deleteSelected(kEditPlanet);
}

void syseditModifyPlanet()
{
    // No flag is set here: spawnEditWin sets it when the changes are kept.
    if (WorldObject* s = selectedOf(kEditPlanet)) {
        spawnEditWin("Modify Planet", s);
    }
}

void syseditNewMoon()
{
    if (WorldObject* s = selectedOf(kEditPlanet)) {
        // The selected planet is passed along with the new moon, so a planet must be selected
        // first; without one selectedOf has already told the user.
        spawnEditWin("New Moon", editAddObject(kEditMoon, s));
        g_screen.modified = 1;
    }
}

void syseditBanishMoon()
{
    deleteSelected(kEditMoon);
}

void syseditTweakMoon()
{
    if (WorldObject* s = selectedOf(kEditMoon)) {
        spawnEditWin("Tweak Moon", s);
    }
}

void syseditPlantBelt()
{
    debugPrintf("PLEASE WAIT!  ASTEROID BELTS NOT IMPLEMENTED YET.");
}

void syseditFryBelt()
{
    deleteSelected(kEditBelt);
}

void syseditEditBelt()
{
    if (WorldObject* s = selectedOf(kEditBelt)) {
        spawnEditWin("Edit Belt", s);
    }
}

// May be null for an object without a definition; the callers check before they read it.
SystemEditBody* recordOf(const EditCopy* copy)
{
    return static_cast<SystemEditBody*>(copy->record);
}

// A number box starting at the value; the value stays on a cancel.
void askNumber(int* value, int minimum, int maximum, const char* prompt, int x = 100, int y = 100)
{
    // The box starts within its range even when the stored value is outside it: a size row of 3 is
    // offered as 8 when the range is 8 to 14, and accepting the box stores the 8.
    int answer = std::clamp(*value, minimum, maximum);
    if (win_number_entry(&answer, minimum, maximum, 0, prompt, x, y) == 0) {
        *value = answer;
    }
}

// An input box starting at the value as "%f"; an answer read by "%f" replaces it.
void askFloat(float* value, const char* prompt)
{
    // Room for the longest "%f" of a float: a sign, 39 digits, the point and six decimals come to
    // 47 characters.
    char text[64];
    std::snprintf(text, sizeof text, "%f", static_cast<double>(*value));
    float answer = 0.0f;
    if (win_input_box(text, static_cast<int>(sizeof text) - 1, prompt, 100, 100) == 0 &&
        std::sscanf(text, "%f", &answer) == 1) {
        *value = answer;
    }
}

void listCodes(const char* title, int count)
{
    debugPrintf("%s:  ", title);
    for (int i = 0; i < count; ++i) {
        debugPrintf("[%d]  ", i);
    }
    debugPrintf("\n");
}

// Edits one field of a planet, moon or belt through the record the copy points to. Size, texture
// and the three codes share one packed descriptor, so they are unpacked, one is changed and all
// are packed again; the orbit numbers stand alone and return early.
void editBodyField(EditCopy* copy, int key)
{
    SystemEditBody* r = recordOf(copy);
    if (r == nullptr) {
        return;
    }
    int info = 0;
    int row = 0;
    int texture = 0;
    spaceUnpackDescriptor(r->descriptor, &info, &row, &texture);
    // Three codes of 0 to 15 share the info value: technology 3, allegiance 2 and lifeforms 5 make
    // 3 * 256 + 2 * 16 + 5 = 805, which splits again into 805 / 256 = 3, 50 & 15 = 2 and 805 & 15
    // = 5.
    int technology = info / 256;
    int allegiance = (info / 16) & 15;
    int lifeforms = info & 15;
    switch (key) {
    case 'S':
        if (copy->type == kEditPlanet) {
            editListPlanetClasses();
        }
        // Bodies use size rows 8 to 14, while suns use rows 0 to 6 in editSunField.
        askNumber(&row, 8, 14, "Enter Size Type");
        break;
    case 'T':
        editListClassTextures(row);
        askNumber(&texture, 0, 26, copy->type == kEditPlanet ? "Enter Planet Texture Num" : "Enter Body Texture Num");
        break;
    case 'A':
        listCodes("Alliegiances", 16);
        askNumber(&allegiance, 0, 15, "Alliegiance Type");
        break;
    case 'C':
        listCodes("Technology levels", 16);
        askNumber(&technology, 0, 15, "Technology Level");
        break;
    case 'L':
        listCodes("Lifeforms", 16);
        askNumber(&lifeforms, 0, 15, "Lifeforms Type");
        break;
    case 'M':
        // The orbit array holds major radius, minor radius, major angle, minor angle, focal
        // distance and period at 0 to 5; displayObjStats reads the same places.
        askFloat(&r->orbit[1], "New Minor Radius?");
        return;
    case 'R':
        askFloat(&r->orbit[0], "Major Radius?");
        return;
    case 'F':
        askFloat(&r->orbit[4], "Focal Distance?");
        return;
    case 'V':
        debugPrintf("So I ran out of letters, so what?\n");
        askFloat(&r->orbit[3], "New Minor Angle?");
        return;
    case 'E':
        askFloat(&r->orbit[2], "Major Angle?");
        return;
    case 'P':
        askFloat(&r->orbit[5], "Adjust Period.");
        return;
    default:
        return;
    }
    info = technology * 256 + allegiance * 16 + lifeforms;
    r->descriptor = spacePackDescriptor(info, row, texture);
}

// The sun's counterpart of editBodyField. The descriptor is packed alike, but its first part is a
// colour index here instead of the three codes.
void editSunField(EditCopy* copy, int key)
{
    SystemEditBody* r = recordOf(copy);
    if (r == nullptr) {
        return;
    }
    int colour = 0;
    int row = 0;
    int texture = 0;
    spaceUnpackDescriptor(r->descriptor, &colour, &row, &texture);
    switch (key) {
    case 'S':
        debugPrintf("SunSize: ");
        for (int i = 0; i < 7; ++i) {
            debugPrintf("[%d] %s  ", i, kSunSizes[i]);
        }
        debugPrintf("\n");
        askNumber(&row, 0, 6, "Enter Sun Size Factor");
        break;
    case 'T':
        editListClassTextures(row);
        askNumber(&texture, 0, 26, "Enter Sun Texture Num");
        break;
    case 'C': {
        debugPrintf("SunColor: three input boxes will appear.  Enter 0 to 31 for the magnitude of RGB you want.\n");
        // The boxes start from 0, not from the present colour, and a cancelled one counts as 0.
        int rgb[3] = {0, 0, 0};
        askNumber(&rgb[0], 0, 31, "Enter Sun's RED Component ", 100, 100);
        askNumber(&rgb[1], 0, 31, "Enter Sun's GREEN Component ", 110, 110);
        askNumber(&rgb[2], 0, 31, "Enter Sun's BLUE Component ", 120, 120);
        // Each part takes five bits: red 31, green 16 and blue 0 give 31 * 1024 + 16 * 32 = 32256,
        // which is then turned into the nearest palette index.
        colour = color_index_of_rgb555(static_cast<uint32_t>(rgb[0] * 1024 + rgb[1] * 32 + rgb[2]));
        debugPrintf("SunColor:  color set to (%d,%d,%d), who's closest index is %d.\n", rgb[0], rgb[1], rgb[2], colour);
        break;
    }
    default:
        return;
    }
    r->descriptor = spacePackDescriptor(colour, row, texture);
}

}  // namespace

// Entry point for keys, whether typed or sent by a panel button. While the editor is off only '/'
// has an effect, and it opens the editor; once on, '/' just clears the player's subtarget, and
// closing is left to syseditExit.
void syseditHandleKey(int key)
{
    // The mask keeps the value in the range toupper accepts and makes lower-case letters match the
    // labels.
    key = std::toupper(key & 0xFF);
    if (editIsActive() == 0) {
        if (key != '/') {
            return;
        }
        if (shipGetPlayer() != nullptr) {
            g_screen.modified = 0;
            newEntryForPlayer();
            editSetActive(1);
            scanEditorActive = 1;  // the science readouts show every body while editing
        } else {
            debugPrintf("sysedit:  ERROR! shipGetPlayer failure!\n");
        }
        drawPanel();
    }
    if (key == '/') {
        clearSubtarget();
        debugPrintf("setting targ to null.\n");
        return;
    }
    for (const Button& b : kButtons) {
        if (b.label[0] == key) {
            b.command();
        }
    }
}

// Starts a fresh session on a screen entered with the editor already on; it does not turn the
// editor on itself.
void syseditEnter()
{
    if (editIsActive() == 0) {
        return;
    }
    g_screen.modified = 0;
    newEntryForPlayer();
    drawPanel();
}

void syseditExit()
{
    // The question comes first, while the entry still exists; syseditSave may replace the entry,
    // so whichever one is held at the end is deleted below.
    if (g_screen.modified != 0 && win_yes_no_box("Save System Before Exit?", 100, 100, red()) != 0) {
        syseditSave();
    }
    g_screen.modified = 0;
    takePanelDown();
    editSetActive(0);
    scanEditorActive = 0;
    delete g_screen.entry;
    g_screen.entry = nullptr;
    g_screen.selected = nullptr;
}

// The pointer is only borrowed. Whoever removes the object by another way than this editor's
// commands must set a new selection or null.
void editSetSelectedBody(WorldObject* object)
{
    g_screen.selected = object;
}

WorldObject* editGetSelectedBody()
{
    return g_screen.selected;
}

int syseditModified()
{
    return g_screen.modified;
}

// The text lies inside the held entry, so it is good only until the next warp, genesis, save or
// exit replaces or frees that entry.
const char* syseditSystemName()
{
    return g_screen.entry != nullptr ? g_screen.entry->name : "";
}

const char* syseditFileName()
{
    return g_screen.entry != nullptr ? g_screen.entry->fileName : "";
}

// Opens the edit window for one object and returns only after K, D or Escape. Name and position
// are edited in a local copy and written to the object on K. A null object, which a failed lookup
// or add may pass in, is ignored.
void spawnEditWin(const char* title, WorldObject* object)
{
    if (object == nullptr) {
        return;
    }
    EditCopy copy{};
    std::snprintf(copy.name, sizeof copy.name, "%s", object->name);
    if (object->model != nullptr) {
        copy.position[0] = object->model->position.x;
        copy.position[1] = object->model->position.y;
        copy.position[2] = object->model->position.z;
    }
    copy.type = objmgrGetType(object);
    copy.record = objmgrGetDefinition(object);
    const char* const* fields = nullptr;
    int count = 0;
    if (copy.type == kEditSun) {
        fields = kSunFields;
        count = static_cast<int>(sizeof kSunFields / sizeof kSunFields[0]);
    } else if (copy.type == kEditPlanet || copy.type == kEditMoon || copy.type == kEditBelt) {
        fields = kBodyFields;
        count = static_cast<int>(sizeof kBodyFields / sizeof kBodyFields[0]);
    } else {
        debugPrintf("ERROR!  unknown type (%d) passed to spawnEditWin!", copy.type);
        return;
    }
    // Remembered so that the window current before can be selected again at the end; the panel
    // code draws into whichever window is current.
    const int previous = windowGetCurrent();
    // The height counts rows of 20: two above the fields, one for each field, then the row of the
    // two closing buttons and a spare one. A sun's 7 fields need 11 rows, a body's 15 need 19.
    const int slot =
        windowCreate("obj edit win", scaled(100), scaled(50), scaled(3 * 120), scaled(20 * (count + 4)), 0, 0);
    if (slot < 0 || windowSelectIndex(slot) == 0) {
        return;
    }
    // Must be set before displayObjStats is called, which draws by this id and returns at once
    // while it is -1.
    g_screen.editWindow = windowGetCurrentId();
    g_screen.editFields = count;
    win_draw_dialog_frame(g_screen.editWindow);
    const int saved = font_get_current();
    font_select(kPanelFont);
    win_print_text(g_screen.editWindow, title, scaled(120), scaled(2 * 120 + 8), scaled(12), red());
    font_select(saved);
    displayObjStats(&copy);
    // The names are kept until the loop ends, because the buttons are deleted by name.
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) {
        names.push_back(std::string("field ") + fields[i]);
        windowButtonAdd(names.back().c_str(), scaled(12), scaled(20 * (i + 2)), scaled(120), scaled(16), 0);
        windowButtonAddText(names.back().c_str(), fields[i]);
    }
    windowButtonAdd("keep", scaled(24), scaled(20 * (count + 2)), scaled(120), scaled(16), 0);
    windowButtonAddText("keep", "Keep Changes");
    windowButtonAdd("dont", scaled(144), scaled(20 * (count + 2)), scaled(120), scaled(16), 0);
    windowButtonAddText("dont", "Don't Do It!");
    windowDraw();
    for (;;) {
        const int code = windowGetInput();
        // Only codes 1 to 255 are upper-cased; larger or negative ones lie outside what toupper
        // accepts and pass unchanged.
        const int key = code > 0 && code < 256 ? std::toupper(code) : code;
        if (key == 'K') {
            objmgrSetName(object, copy.name);
            if (object->model != nullptr) {
                objSetPosition(object->model, copy.position[0], copy.position[1], copy.position[2]);
            }
            objmgrSetType(object, copy.type);
            objmgrSetUserData(object, copy.record);
            g_screen.modified = 1;
            break;
        }
        if (key == 'D' || key == kEscape) {
            break;
        }
        if (key > 0) {
            // The field's own box runs inside this call; the values are drawn afresh afterwards,
            // as one answer can change the packed descriptor.
            editObjField(&copy, key);
            displayObjStats(&copy);
        }
    }
    for (const std::string& name : names) {
        windowButtonDelete(name.c_str());
    }
    windowButtonDelete("keep");
    windowButtonDelete("dont");
    windowDelete("obj edit win");
    g_screen.editWindow = -1;
    if (previous >= 0) {
        windowSelectIndex(previous);
    }
}

// Builds one text for each field label, in the order of kSunFields or kBodyFields, then prints
// them down the right-hand column. A missing record is shown as zeros.
void displayObjStats(const EditCopy* copy)
{
    const int id = g_screen.editWindow;
    if (copy == nullptr || id < 0) {
        return;
    }
    std::vector<std::string> rows;
    char text[96];
    rows.emplace_back(copy->name);
    for (float p : copy->position) {
        std::snprintf(text, sizeof text, "%.1f m", static_cast<double>(p));
        rows.emplace_back(text);
    }
    const SystemEditBody* r = recordOf(copy);
    int colour = 0;
    int row = 0;
    int texture = 0;
    spaceUnpackDescriptor(r != nullptr ? r->descriptor : 0, &colour, &row, &texture);
    if (copy->type == kEditSun) {
        for (int v : {colour, row, texture}) {
            std::snprintf(text, sizeof text, "%d", v);
            rows.emplace_back(text);
        }
    } else if (copy->type == kEditPlanet || copy->type == kEditMoon || copy->type == kEditBelt) {
        for (int v : {row, texture, colour / 256, (colour / 16) & 15, colour & 15}) {
            std::snprintf(text, sizeof text, "%d", v);
            rows.emplace_back(text);
        }
        // The indices follow the labels, not the array: minor radius, major radius, then focal
        // distance. The angles below likewise come minor first.
        for (int i : {1, 0, 4}) {
            std::snprintf(text, sizeof text, "%.1f m", r != nullptr ? static_cast<double>(r->orbit[i]) : 0.0);
            rows.emplace_back(text);
        }
        for (int i : {3, 2}) {
            std::snprintf(text, sizeof text, "%f rad", r != nullptr ? static_cast<double>(r->orbit[i]) : 0.0);
            rows.emplace_back(text);
        }
        std::snprintf(text, sizeof text, "%.1f s", r != nullptr ? static_cast<double>(r->orbit[5]) : 0.0);
        rows.emplace_back(text);
    } else {
        debugPrintf("sysedit:  Warning, invalid type in displayObjStats (%d)\n", copy->type);
        return;
    }
    const int x = scaled(180 - 8);
    for (size_t i = 0; i < rows.size(); ++i) {
        const int y = scaled(20 * static_cast<int>(i + 2));
        // The cell is blanked before printing, or the end of a longer old value would stay visible
        // behind a shorter new one.
        win_fill_rect(id, x, y, scaled(170), scaled(16), 0);
        win_print_text(id, rows[i].c_str(), scaled(170), x, y, red());
    }
}

// Takes the keys shared by all types first (name and position) and passes the rest on by type,
// since a letter such as C means civilization for a body but colour for a sun.
void editObjField(EditCopy* copy, int key)
{
    if (copy == nullptr) {
        return;
    }
    key = std::toupper(key & 0xFF);
    switch (key) {
    case 'N': {
        char answer[kNameInput + 1];
        std::snprintf(answer, sizeof answer, "%s", copy->name);
        if (win_input_box(answer, kNameInput, "New Name?", 100, 100) == 0) {
            // The name holds 31 characters: a longer answer is cut there.
            copyCut(copy->name, sizeof copy->name, answer);
        }
        return;
    }
    case 'X':
    case 'Y':
    case 'Z': {
        // The letters X, Y and Z follow one another, so the difference is the axis: 'Y' - 'X' = 1.
        const int axis = key - 'X';
        char prompt[24];
        std::snprintf(prompt, sizeof prompt, "Enter new %c pos", key);
        askFloat(&copy->position[axis], prompt);
        return;
    }
    default:
        break;
    }
    if (copy->type == kEditPlanet || copy->type == kEditMoon || copy->type == kEditBelt) {
        editBodyField(copy, key);
    } else if (copy->type == kEditSun) {
        editSunField(copy, key);
    } else {
        debugPrintf("sysedit: Warning, unused type (%d)\n", copy->type);
    }
}
