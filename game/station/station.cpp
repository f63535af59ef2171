/*
 * Runs the station screens one after another and provides what they share. stationRun sets up a
 * session, calls the screen named by stationCurrent until the loop is told to end, then undoes the
 * setup. Screens, keys and callbacks steer it through flags: stationLeaveScreen ends the current
 * screen, stationEndLoop ends the loop as well, and stationLeftForGood marks a deleted ship that
 * must not be touched again. Each screen is framed by a begin, a ready and an end call, and the
 * edge strips set up in the first lead to the station picker or out.
 */
#include "game/station/station.h"

#include "game/scene/viewer.h"
#include "game/script/interpret.h"
#include "game/base/bmp.h"
#include "game/base/keymap.h"
#include "game/base/driver.h"
#include "game/ship/resource.h"
#include "game/ship/ship.h"
#include "game/ship/ship_callbacks.h"
#include "game/ship/ship_draw.h"
#include "game/ship/ship_services.h"
#include "game/sound/mousemgr.h"
#include "game/sound/sound.h"
#include "game/sound/soundfx.h"
#include "game/space/starmap.h"
#include "game/station/comm.h"
#include "game/station/damagecontrol.h"
#include "game/station/engineering.h"
#include "game/station/gauge.h"
#include "game/station/library_station.h"
#include "game/station/helm.h"
#include "game/station/medical.h"
#include "game/station/picture.h"
#include "game/station/science.h"
#include "game/station/security.h"
#include "game/station/weapons.h"
#include "game/ui/widget.h"
#include "game/ui/window.h"
#include "game/ui/window_draw.h"
#include "game/ui/window_region.h"
#include "game/ui/winmgr.h"
#include "engine/viewport.h"
#include "host/host_audio.h"
#include "zwk/color.h"
#include "zwk/input.h"
#include "zwk/win.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <strings.h>
#include <cstring>

// The station to show next. The loop reads it again after each screen, so changing it and leaving
// the screen is how one station switches to another.
int stationCurrent = 0;
uint8_t stationLeaveScreen = 0;
uint8_t stationEndLoop = 0;
// Set when the ship is deleted. The cleanup then skips the steps that use the ship and the popping
// of the palette.
int stationLeftForGood = 0;
int stationScreenUp = 0;
// The ship the session watches. The died and deleted callbacks compare against it and ignore other
// ships.
Ship* stationShip = nullptr;

namespace {

constexpr int kEscape = 27;
constexpr int kAmbientSlots = 25;


// The strip's window and its copy of the screen below it, in the 640 x 480 frame.
constexpr int kSelectX = 31;
constexpr int kSelectWidth = 578;
constexpr int kSelectHeight = 76;

// Positions are relative to the strip's window, not to the screen.
struct SelectButton {
    const char* name;
    int id;
    int x, y, w, h;
    int sheetRow;  // y of the button's faces in the sheet: up at column 0, down at column 100
};

constexpr SelectButton kSelectButtons[] = {
    {"Comm", kStationComm, 76, 9, 96, 29, 0},        {"Damg", kStationDamage, 172, 9, 96, 29, 31},
    {"Eng", kStationEngineering, 268, 9, 96, 29, 62}, {"Helm", kStationHelm, 364, 9, 97, 29, 93},
    {"Lib", kStationLibrary, 28, 38, 96, 31, 124},    {"Med", kStationMedical, 124, 38, 96, 31, 157},
    {"Sci", kStationScience, 220, 38, 96, 31, 190},   {"Secu", kStationSecurity, 316, 38, 96, 31, 223},
    {"Weap", kStationWeapons, 412, 38, 96, 31, 256},  {"Hud", kStationSpace, 508, 10, 52, 59, 289},
};
constexpr int kSelectDownColumn = 100;

using StationScreenFn = void (*)(Ship* ship);

// The nine station screens by station id; any other id (0, the space view) has none and ends the
// loop.
constexpr StationScreenFn kScreens[10] = {
    nullptr,
    weaponsScreen,          // 1 Weapons
    engineeringStationRun,  // 2 Engineering
    damageStationRun,       // 3 Damage control
    medicalScreen,          // 4 Medical
    commStation,            // 5 Communications
    securityScreen,         // 6 Security
    libraryStation,         // 7 Library
    scienceScreen,          // 8 Science
    helmScreen,  // 9 Helm
};

// One sound handle per slot, with at most one slot playing; -1 means silence. A handle stays in
// its slot after the stop.
struct Ambient {
    Sound* slots[kAmbientSlots] = {};
    int playing = -1;
};

struct State {
    Ambient ambient;
    Sound* slider = nullptr;
    StationHookFn selectOpen = nullptr;
    StationHookFn selectClose = nullptr;
    bool selectDone = false;
    // Nudge buttons: spin step and zoom rate of the star map and the object viewer.
    int starmapStep = 2;
    float starmapRate = 0.05f;
    int viewerStep = 2;
    float viewerRate = 0.05f;
    int cheatMenuShown = 0;
    // Room for one id per managed window slot, so cover_windows cannot run past the end.
    int coveredIds[kManagedWindows] = {};
    int covered = 0;
};
State g_state;

// Takes 5 bits per channel, 0 to 31. Yellow as 31, 31, 0 packs into 31744 + 992 = 32736 before the
// palette lookup.
int colour_index(int r, int g, int b)
{
    return color_index_of_rgb555(static_cast<uint32_t>((r << 10) | (g << 5) | b));
}

// A region polygon of four corners in the 640 x 480 frame of the current window.
void add_strip(const char* name, int left, int top, int right, int bottom, RegionCallback callback, int value)
{
    windowRegionStart(4);
    windowRegionAddRect(left, top, right, bottom, 1);
    windowRegionSetName(name);
    windowRegionEnd();
    windowRegionSetCallback(name, callback, value);
}

void set_pointer_frame(int frame)
{
    mouseSetFrame("default.mdf", frame);
    mouseUpdatePointer();
}

void select_done_callback(Region*, int, int event)
{
    // Set when the pointer leaves the strip, which ends the wait in stationSelectScreen.
    if (event == kEventLeave) {
        g_state.selectDone = true;
    }
}

// Copies rows of a w x h block between two 8-bit buffers.
void copy_block(uint8_t* to, int toPitch, const uint8_t* from, int fromPitch, int width, int height)
{
    for (int row = 0; row < height; ++row) {
        std::memcpy(to + static_cast<size_t>(row) * toPitch, from + static_cast<size_t>(row) * fromPitch,
                    static_cast<size_t>(width));
    }
}

// The press of a nudge button spins or zooms and speeds up; a release stops. Both keep the step
// and the rate within their caps.
template <typename SpinFn, typename ZoomFn>
int nudge(int& step, float& rate, int direction, int event, SpinFn spin, ZoomFn zoom)
{
    // The press acts with the current step and only then raises it. Presses with no release
    // between them spin by 2, 7, 12 and so on up to 100, and zoom by 0.05, 0.10 and so on up to
    // 0.5.
    if (event == kEventPress) {
        switch (direction) {
        case 0:
            spin(0, -step);
            break;
        case 1:
            spin(0, step);
            break;
        case 2:
            spin(-step, 0);
            break;
        case 3:
            spin(step, 0);
            break;
        case 4:
            zoom(rate);
            break;
        case 5:
            zoom(-rate);
            break;
        default:
            break;
        }
        if (direction >= 0 && direction <= 3) {
            step += 5;
        } else if (direction == 4 || direction == 5) {
            rate += 0.05f;
        }
    } else if (event == kEventRelease) {
        if (direction >= 0 && direction <= 3) {
            // Spinning goes on until it is told to stop, so the release sends a zero spin. Zooming
            // works in single steps and only needs its rate put back.
            spin(0, 0);
            step = 2;
        } else if (direction == 4 || direction == 5) {
            rate = 0.05f;
        }
    }
    step = std::min(step, 100);
    rate = std::min(rate, 0.5f);
    return 0;
}

// Returns only when the whole session has ended, possibly after several other stations have been
// shown.
void enter(Ship* ship, int id)
{
    stationCurrent = id;
    stationRun(ship);
}

}  // namespace

// ---- The station loop ----

void stationEnterWeapons(Ship* ship)
{
    enter(ship, kStationWeapons);
}

void stationEnterEngineering(Ship* ship)
{
    enter(ship, kStationEngineering);
}

void stationEnterDamage(Ship* ship)
{
    enter(ship, kStationDamage);
}

void stationEnterMedical(Ship* ship)
{
    enter(ship, kStationMedical);
}

void stationEnterComm(Ship* ship)
{
    enter(ship, kStationComm);
}

void stationEnterSecurity(Ship* ship)
{
    enter(ship, kStationSecurity);
}

void stationEnterLibrary(Ship* ship)
{
    enter(ship, kStationLibrary);
}

void stationEnterScience(Ship* ship)
{
    enter(ship, kStationScience);
}

void stationEnterHelm(Ship* ship)
{
    enter(ship, kStationHelm);
}

namespace {

// The managed windows the station screens hide: any shown over the "fullscreen" window (a
// mission's own windows) would stay drawn over every screen. They show again as the loop ends.
void cover_windows()
{
    // Reset before the early return, so that uncover_windows has nothing to show when nothing was
    // hidden.
    g_state.covered = 0;
    if (windowGetName() == nullptr || strcasecmp(windowGetName(), "fullscreen") != 0) {
        return;
    }
    // The current window is the one the screens draw into, so it stays visible.
    const int keep = windowGetCurrentId();
    for (int slot = 0; slot < kManagedWindows; ++slot) {
        const int id = windowGetId(slot);
        const WinWindow* w = id >= 0 && id != keep ? win_find_window(id) : nullptr;
        // Windows that were already hidden are not recorded, otherwise the end of the session
        // would make them appear.
        if (w != nullptr && (w->flags & WIN_HIDDEN) == 0) {
            win_hide_window(id);
            g_state.coveredIds[g_state.covered++] = id;
        }
    }
}

void uncover_windows()
{
    for (int i = 0; i < g_state.covered; ++i) {
        // A window may have been deleted while the screens were up, so each id is looked up again
        // before it is shown.
        if (win_find_window(g_state.coveredIds[i]) != nullptr) {
            win_show_window(g_state.coveredIds[i]);
        }
    }
    g_state.covered = 0;
}

// The mission script's keys as they were when the screen session began: they are off while it
// is up, so that Escape (which a mission may bind to leaving it) only leaves the station.
int g_scriptKeysBefore = 1;

}  // namespace

void stationLoopEnter(Ship* ship)
{
    // Read before the keys are switched off, so that stationLoopRelease can restore what the
    // mission had.
    g_scriptKeysBefore = interpretKeysEnabled();
    interpretSetKeysEnabled(0);
    windowDelete("infobar");
    // Must come before cover_windows, which hides windows only when this one is current.
    windowSelect("fullscreen");
    cover_windows();
    mainSetGameDrawHooks();
    shipPushInterface(ship, -1, 0, 0, 0, 0);
    // From here on the ship may die or be deleted in the middle of a screen. The callbacks turn
    // either event into a request to leave.
    shipAddDiedCallback(stationShipDied);
    shipAddDeleteCallback(stationShipDeleted);
    stationLeftForGood = 0;
    stationScreenUp = 1;
    stationShip = ship;
    keySetFireEnabled(0);
}

// The ordinary end of a session: it silences the ambient sound and queues a speech line before the
// release.
void stationLoopLeave(Ship* ship)
{
    stationAmbientStop();
    sfxQueueSpeech(2, 8, "secu00", nullptr, nullptr, -1.0f, 5.0f, 5, nullptr, 0);
    stationLoopRelease(ship);
}

// Undoes stationLoopEnter without the sound and speech of stationLoopLeave. It must be paired with
// one enter, since it pops the interface and restores the key state saved there.
void stationLoopRelease(Ship* ship)
{
    stationScreenUp = 0;
    mainRestoreDrawHooks();
    windowDelete("infobar");
    uncover_windows();
    // A deleted ship has no interface to pop and no bridge to show, and its pointer must not be
    // used.
    if (stationLeftForGood == 0) {
        shipPopInterface(ship);
        shipShowBridgeScreen(ship, color_get_table_palette());
    }
    shipRemoveDiedCallback(stationShipDied);
    shipRemoveDeleteCallback(stationShipDeleted);
    // Cleared last of all, after the test above and the screen's own end have read it.
    stationLeftForGood = 0;
    stationShip = nullptr;
    keySetFireEnabled(1);
    interpretSetKeysEnabled(g_scriptKeysBefore);
}

void stationRun(Ship* ship)
{
    stationLoopEnter(ship);
    for (;;) {
        // The range check protects the table lookup. Any id outside it, the space view's included,
        // has no screen and ends the loop.
        const StationScreenFn screen =
            stationCurrent >= kStationWeapons && stationCurrent <= kStationHelm ? kScreens[stationCurrent] : nullptr;
        if (screen == nullptr) {
            break;
        }
        screen(ship);
        // Picking another station clears this flag, so the loop goes round and runs the new one.
        // Escape, a leave request or the space view set it.
        if (stationEndLoop != 0) {
            break;
        }
    }
    stationLoopLeave(ship);
}

int stationGetCurrent()
{
    return stationCurrent;
}

int stationGetKey()
{
    // The game's frame runs inside the wait: a script, a message or a speech line may leave
    // another window current there. The screen draws into its own window after it.
    const int window = windowGetCurrent();
    const int code = input_next_event();
    // Selecting the window again only if it changed keeps the screen's drawing out of a window
    // that a script has just opened.
    if (window >= 0 && windowGetCurrent() != window) {
        windowSelectIndex(window);
    }
    // Both flags are needed: the first ends the screen, the second keeps stationRun from starting
    // it again. The key is still returned to the caller.
    if (code == kEscape) {
        stationLeaveScreen = 1;
        stationEndLoop = 1;
    }
    return code;
}

int stationRequestLeave()
{
    stationLeaveScreen = 1;
    stationEndLoop = 1;
    return 1;
}

// Sets the mark before the request, so that whoever reacts to the leave flags already sees that
// the ship is gone.
int stationLeaveForGood()
{
    stationLeftForGood = 1;
    return stationRequestLeave();
}

int stationScreenIsUp()
{
    return stationScreenUp;
}

// Only compares pointers, so it does not read the ship that is being deleted.
void stationShipDeleted(Ship* ship)
{
    if (ship != nullptr && ship == stationShip) {
        stationLeaveForGood();
    }
}

// A dead ship still exists, so this is an ordinary leave and the interface is popped as usual.
void stationShipDied(Ship* ship)
{
    if (ship != nullptr && ship == stationShip) {
        stationRequestLeave();
    }
}

// ---- The screen contract ----

void stationScreenBegin(Ship* ship, int id, const char* name)
{
    char file[64];
    // The background's file name is the ship's race letter followed by the screen's name. With the
    // letter x and the name "abc" it is "xabc". A null name leaves just the letter.
    std::snprintf(file, sizeof file, "%c%s", shipGetRaceLetter(ship), name != nullptr ? name : "");
    stationScreenBeginFile(id, file);
}

void stationScreenBeginFile(int id, const char* file)
{
    mainCreate3DView(0, 0, 0, 0);
    viewportSetCurrent(nullptr);
    windowRegionDelete(nullptr);
    // Balanced by the pop in stationScreenEnd, so a screen that begins must also end.
    color_push_palette();
    windowLoadBackground(file);
    const uint8_t* palette = imageGetLastPalette();
    if (palette != nullptr) {
        // Marks entries 0 and 255 to be left out when the colour table is built from the
        // background's palette.
        uint8_t skip[256] = {};
        skip[0] = 1;
        skip[255] = 1;
        color_build_table_from_palette(palette, skip);
    }
    // Two strips, each two pixels high: the bottom edge leaves the station and the top edge opens
    // the picker. The top one carries the screen's id so that the picker can mark it as shown.
    add_strip("leaveStation", 5, 478, 635, 480, stationLeaveCallback, 99);
    add_strip("newStation", 31, 0, 609, 2, stationNewStationCallback, id);
    // The previous screen's hooks are dropped here, so a screen that wants its own has to set them
    // after this call.
    stationSetSelectOpenHook(nullptr);
    stationSetSelectCloseHook(nullptr);
}

void stationScreenReady()
{
    color_restore_palette();
    mouseLoadPointer("default.mdf");
    mouseUpdatePointer();
    windowDraw();
    color_set_palette(color_get_table_palette());
    // Still set from whatever ended the previous screen. Left at 1, it would end the picker's wait
    // as soon as the strip opened.
    stationLeaveScreen = 0;
}

void stationScreenEnd()
{
    windowRegionDelete("newStation");
    windowRegionDelete("leaveStation");
    win_unregister_window(windowGetCurrentId());
    color_restore_palette();
    // After the ship is deleted the palette stays pushed, just as its interface is not popped.
    if (stationLeftForGood == 0) {
        color_pop_palette();
    }
}

// ---- Sounds ----

int stationAmbientStart(int effectId, int slot)
{
    Ambient& a = g_state.ambient;
    // Asking again for the slot that is playing changes nothing, so a screen may repeat the call
    // without restarting the sound.
    if (slot == a.playing) {
        return 0;
    }
    // Comes before the range check, so a slot outside 0 to 24 serves to silence the ambient sound.
    stationAmbientStop();
    if (slot < 0 || slot >= kAmbientSlots) {
        return 0;
    }
    a.playing = slot;
    return sfxPlay(&a.slots[slot], effectId, 21, 8, 1, 0, 100, 0);
}

void stationAmbientStop()
{
    Ambient& a = g_state.ambient;
    if (a.playing >= 0 && a.slots[a.playing] != nullptr) {
        sfxStop(a.slots[a.playing], 100);
    }
    a.playing = -1;
}

void stationSliderSoundStart()
{
    // Starts the sound only if it is not already running, so repeated calls while the slider moves
    // do not stack it.
    if (g_state.slider == nullptr || soundIsPlaying(g_state.slider) == 0) {
        sfxPlay(&g_state.slider, sfxIdFromName("INTERFACE_SLIDER"), 17, 72, 0, 0, 0, 0);
    }
}

int stationSliderSoundPitch(int value, int range)
{
    Sound* sound = g_state.slider;
    const int playing = sound != nullptr ? soundIsPlaying(sound) : 0;
    // A range of zero is refused because it is the divisor below.
    if (playing != 0 && range != 0 && sound->buffer != nullptr) {
        // The product is cut toward zero before it is added.
        const long long hz = 22050 + 5000LL * value / range;
        host_dsb_set_frequency(sound->buffer, static_cast<uint32_t>(hz));
    }
    return playing;
}

Sound* stationSliderSound()
{
    return g_state.slider;
}

void stationSliderSoundStop()
{
    if (g_state.slider != nullptr) {
        sfxStop(g_state.slider, 0);
    }
}

// ---- The edge strips and the select strip ----

void stationSetSelectOpenHook(StationHookFn hook)
{
    g_state.selectOpen = hook;
}

void stationSetSelectCloseHook(StationHookFn hook)
{
    g_state.selectClose = hook;
}

void stationNewStationCallback(Region*, int value, int event)
{
    if (event == kEventEnter) {
        if (g_state.selectOpen != nullptr) {
            g_state.selectOpen();
        }
        // Does not return until the strip has closed, which is why the close hook can simply
        // follow it.
        stationSelectScreen(value);
        if (g_state.selectClose != nullptr) {
            g_state.selectClose();
        }
    }
}

void stationLeaveCallback(Region*, int, int event)
{
    switch (event) {
    // The pointer only changes shape over the edge; it takes a released button to leave.
    case kEventRelease:
        stationRequestLeave();
        break;
    case kEventEnter:
        set_pointer_frame(12);
        break;
    case kEventLeave:
        set_pointer_frame(0);
        break;
    default:
        break;
    }
}

int stationLeaveOnRelease(int event)
{
    if (event == kEventRelease) {
        stationRequestLeave();
    }
    return 0;
}

int stationSelectButtonCallback(int id, int event)
{
    if (event != kEventPress) {
        return 0;
    }
    // An id outside the nine stations falls back to the space view.
    stationCurrent = id >= kStationWeapons && id <= kStationHelm ? id : kStationSpace;
    stationLeaveScreen = 1;
    // Written on each pick, in both directions. A station clears it so that stationRun continues
    // with the new screen, while the space view sets it and ends the session.
    stationEndLoop = stationCurrent == kStationSpace ? 1 : 0;
    return 0;
}

void stationSelectScreen(int current)
{
    // The picker selects its own window, so the caller's is remembered here and selected again at
    // the end.
    const int remembered = windowGetCurrent();
    // The screen below the strip, cut to the window: a window narrower or shorter than the strip
    // gives only what it has.
    const int width = std::clamp(windowGetWidth() - kSelectX, 0, kSelectWidth);
    const int height = std::clamp(windowGetHeight(), 0, kSelectHeight);
    // Zeroed, because a smaller window fills only part of it and the rest is still drawn. If the
    // allocation fails, the strip opens without the copy.
    uint8_t* saved = static_cast<uint8_t*>(std::calloc(kSelectWidth * kSelectHeight, 1));
    const uint8_t* below = windowGetBuffer();
    if (saved != nullptr && below != nullptr && width > 0 && height > 0) {
        copy_block(saved, kSelectWidth, below + kSelectX, windowGetWidth(), width, height);
    }

    windowCreate("StationSelect", kSelectX, 0, kSelectWidth, kSelectHeight, colour_index(0, 0, 0), 20);
    windowSelect("StationSelect");
    if (saved != nullptr) {
        // Puts the saved screen under the strip's artwork, so the transparent parts of the
        // backdrop show what was there before.
        windowBlit(saved, kSelectWidth, 0, 0, kSelectWidth, kSelectHeight);
        std::free(saved);
    }
    // The artwork follows the player's ship, not the ship the session was opened for.
    const char race = shipGetRaceLetter(shipGetPlayer());
    char name[32];
    std::snprintf(name, sizeof name, "%cpdm.gfx", race);
    Picture backdrop{};
    if (pictureLoad(name, &backdrop) != nullptr) {
        windowBlitTransparent(backdrop.pixels, backdrop.pitch, 0, 0, std::min(backdrop.width, kSelectWidth),
                              std::min(backdrop.height, kSelectHeight));
        pictureFree(&backdrop);
    }
    std::snprintf(name, sizeof name, "%cpdmb.gfx", race);
    Picture sheet{};
    pictureLoad(name, &sheet);

    // Covers the whole strip, so moving the pointer out of it closes the picker.
    add_strip("done", 0, 0, kSelectWidth, kSelectHeight, select_done_callback, 0);

    // Plain buttons, so that a press on any of them picks its station, the shown one included;
    // the shown station's button wears its down face as its up face.
    for (const SelectButton& b : kSelectButtons) {
        windowButtonAdd(b.name, b.x, b.y, b.w, b.h, 0);
        // Faces that would reach past the sheet are left out.
        const bool fits = sheet.pixels != nullptr && b.sheetRow + b.h <= sheet.height &&
                          kSelectDownColumn + b.w <= sheet.width;
        if (fits) {
            // The faces are addresses inside the sheet, so the sheet has to stay loaded as long as
            // the buttons exist.
            const uint8_t* down = picturePixelAddress(&sheet, kSelectDownColumn, b.sheetRow);
            const uint8_t* up = b.id == current && current != kStationSpace ? down
                                                                             : picturePixelAddress(&sheet, 0, b.sheetRow);
            windowButtonSetPictures(b.name, down, up, nullptr, b.w, b.h, sheet.pitch);
        }
        windowButtonSetCallback(b.name, stationSelectButtonCallback, b.id);
    }
    windowDraw();
    // Cleared right before the wait, so a leave event from an earlier opening cannot close the
    // strip at once.
    g_state.selectDone = false;

    // Three things end the wait: a picked station, through stationLeaveScreen, the pointer leaving
    // the strip, and Escape.
    while (stationLeaveScreen == 0 && !g_state.selectDone) {
        if (windowGetInput() == kEscape) {
            break;
        }
    }

    // The buttons go before the sheet is freed, because their faces point into its pixels.
    for (const SelectButton& b : kSelectButtons) {
        windowButtonDelete(b.name);
    }
    pictureFree(&sheet);
    windowRegionDelete("done");
    windowDelete("StationSelect");
    windowSelectIndex(remembered);
}

// ---- Nudge buttons and colours ----

int stationStarmapButton(int direction, int event)
{
    // The star map and the viewer each keep their own step and rate, so speeding up one does not
    // affect the other.
    return nudge(g_state.starmapStep, g_state.starmapRate, direction, event,
                 [](int x, int y) { starmapSetSpin(static_cast<float>(x), static_cast<float>(y)); },
                 [](float step) { starmapZoomBy(step); });
}

int stationViewerButton(int direction, int event)
{
    return nudge(g_state.viewerStep, g_state.viewerRate, direction, event, [](int x, int y) { viewerSetSpin(x, y); },
                 [](float step) { viewerZoomBy(step); });
}

// Green from 0.75, yellow from 0.5 and red below that. The index depends on the current colour
// table, so it should not be kept across a palette change.
int stationConditionColour(const Resource* resource)
{
    const float condition = resourceGetCondition(resource);
    if (condition >= 0.75f) {
        return colour_index(0, 31, 0);
    }
    if (condition >= 0.5f) {
        return colour_index(31, 31, 0);
    }
    return colour_index(31, 0, 0);
}

void stationNoDraw() {}

// ---- The in-game menu's session ----

void stationSessionOpen(Ship* ship)
{
    // Opens a session without the loop, its windows or its callbacks. The caller learns of the
    // ship's death by asking stationShipLost.
    stationLeftForGood = 0;
    stationShip = ship;
    stationScreenUp = 1;
}

void stationSessionClose()
{
    stationScreenUp = 0;
    stationShip = nullptr;
}

Ship* stationWatchedShip()
{
    return stationShip;
}

int stationShipLost()
{
    // Deletion is looked at first, because a deleted ship's pointer must not be passed to
    // shipIsAlive. The answer is 0 while the ship is still there.
    int lost = stationLeftForGood != 0 ? kStationShipDeleted : 0;
    // Death is read from the ship itself, so no ship code has to report it.
    if (lost == 0 && stationShip != nullptr && shipIsAlive(stationShip) == 0) {
        lost |= kStationShipDied;
    }
    return lost;
}

void stationClearShipLost()
{
    // Forgets the deletion only. A dead ship is still reported for as long as it is the watched
    // one.
    stationLeftForGood = 0;
}

int cheatMenuIsShown()
{
    return g_state.cheatMenuShown;
}

void cheatMenuShow(int shown)
{
    g_state.cheatMenuShown = shown != 0 ? 1 : 0;
}

void stationReset()
{
    // The sounds are stopped while their handles are still known, since replacing the state below
    // forgets them.
    stationAmbientStop();
    stationSliderSoundStop();
    // Also drops the hooks, the nudge speeds, the cheat menu flag and the list of covered windows,
    // without showing those windows again.
    g_state = State{};
    stationCurrent = 0;
    stationLeaveScreen = 0;
    stationEndLoop = 0;
    stationLeftForGood = 0;
    stationScreenUp = 0;
    stationShip = nullptr;
}
