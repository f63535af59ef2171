/*
 * Builds polygon regions in a window's list and turns polled mouse positions and button bits into
 * callbacks and script procedure calls. A region is built in steps: windowRegionStart picks a list
 * slot, points and a name follow, and windowRegionEnd closes the outline, all through the window's
 * regionBuilding index. Each tick finds the window under the mouse, sends leave events to the
 * window it came from, and dispatches: the hit test first, then the enter events it left pending.
 * Callbacks and procedures may delete regions or whole windows, so a Watch is asked after each one
 * and delivery ends as soon as the list has changed.
 */
#include "game/ui/window_region.h"

#include "game/script/interpret.h"
#include "game/sound/mousemgr.h"
#include "game/sound/movie.h"
#include "game/ui/widget.h"
#include "game/ui/window.h"
#include "game/ui/window_internal.h"
#include "host/host_time.h"
#include "zwk/mouse.h"
#include "zwk/win.h"

#include <cstdlib>
#include <strings.h>

namespace {

// Down bits mark a pressed button and held bits one that stays pressed; a region's mouseState
// keeps the same bits from the last poll that counted for it.
constexpr int kLeftDown = 1;
constexpr int kRightDown = 2;
constexpr int kLeftHeld = 4;
constexpr int kRightHeld = 8;
constexpr int kAnyButton = kLeftDown | kRightDown | kLeftHeld | kRightHeld;

bool g_regions_on = true;
uint32_t g_hold_delay = 250;
// Slot of the window whose regions were last polled, not its platform id; -1 while there is none.
int g_previous_window = -1;

ManagedWindow* current()
{
    return windowGetRecord(windowGetCurrent());
}

// Walks the list in slot order, so the lowest slot wins among equal names. Deleted regions leave
// null slots, which are skipped, and a null name finds nothing.
Region* find_region(ManagedWindow* w, const char* name)
{
    if (w == nullptr || name == nullptr) {
        return nullptr;
    }
    for (int i = 0; i < w->regionEntries; ++i) {
        Region* r = w->regions[i];
        if (r != nullptr && strcasecmp(r->name, name) == 0) {
            return r;
        }
    }
    return nullptr;
}

Region* named(const char* name)
{
    return find_region(current(), name);
}

// The slot is emptied rather than closed up, so the other indices, regionBuilding among them, keep
// their meaning. The raised count is what lets a Watch notice a deletion, because the list pointer
// itself does not change.
void delete_entry(ManagedWindow& w, int index)
{
    regionDelete(w.regions[index]);
    w.regions[index] = nullptr;
    ++w.regionDeletions;
}

// A region entry being built, made when still empty; null when nothing is being built.
Region* building(ManagedWindow& w, bool make)
{
    // After every region of a window was deleted, regionBuilding and regionEntries are both 0, so
    // 0 >= 0 ends here before the freed list is read.
    if (w.regionBuilding < 0 || w.regionBuilding >= w.regionEntries) {
        return nullptr;
    }
    // A reference to the slot, so that a region made here lands in the window's list.
    Region*& r = w.regions[w.regionBuilding];
    if (r == nullptr && make) {
        r = regionNew(0);
    }
    return r;
}

// Remembers a window's region list and deletion count, so that delivery can stop when a
// callback or procedure changed either.
struct Watch {
    int slot;
    // Only compared, never followed: the list may already be freed or moved by realloc when
    // moved() looks at it.
    Region** list;
    int32_t deletions;

    explicit Watch(int s) : slot(s)
    {
        const ManagedWindow* w = windowGetRecord(s);
        list = w != nullptr ? w->regions : nullptr;
        deletions = w != nullptr ? w->regionDeletions : 0;
    }
    bool moved() const
    {
        // Looked up again instead of kept, since the callback may have destroyed the window.
        const ManagedWindow* w = windowGetRecord(slot);
        return w == nullptr || w->regions == nullptr || w->regions != list || w->regionDeletions != deletions;
    }
};

void run_proc(ScriptProgram* program, int32_t proc)
{
    if (program != nullptr && proc != 0) {
        interpretInterruptCall(program, proc);
    }
}

// Each step delivers one callback or procedure and reports whether delivery must stop.
bool call(const Watch& watch, Region* r, int event, bool right)
{
    const RegionCallback fn = right ? r->rightCallback : r->callback;
    if (fn == nullptr) {
        return false;
    }
    // The region may be gone once this returns, so r is not touched afterwards; the watch answers
    // without it.
    fn(r, right ? r->rightValue : r->value, event);
    return watch.moved();
}

bool proc(const Watch& watch, ScriptProgram* program, int32_t procedure)
{
    if (program == nullptr || procedure == 0) {
        return false;
    }
    run_proc(program, procedure);
    return watch.moved();
}

// Leave for a region the mouse was inside; true when delivery must stop.
bool leave(const Watch& watch, Region* r)
{
    // Copied before the callbacks run, so that the last step needs nothing from the region. The
    // order is left callback, right callback, script procedure, and the first one that changes the
    // list ends it.
    ScriptProgram* program = r->program;
    const int32_t leaveProc = r->leaveProc;
    if (call(watch, r, kEventLeave, false)) {
        return true;
    }
    if (call(watch, r, kEventLeave, true)) {
        return true;
    }
    return proc(watch, program, leaveProc);
}

}  // namespace

// Takes the first empty slot and grows the list by one only when there is none, so deleted slots
// are used again. The slot becomes the one that the add, name and end functions work on.
int windowRegionStart(int points)
{
    ManagedWindow* w = current();
    if (w == nullptr) {
        return 0;
    }
    int index = -1;
    for (int i = 0; i < w->regionEntries; ++i) {
        if (w->regions[i] == nullptr) {
            index = i;
            break;
        }
    }
    if (index < 0) {
        void* grown = std::realloc(w->regions, sizeof(Region*) * static_cast<size_t>(w->regionEntries + 1));
        // A failed realloc leaves the old list valid and still owned by the window, so nothing
        // needs undoing.
        if (grown == nullptr) {
            return 0;
        }
        w->regions = static_cast<Region**>(grown);
        index = w->regionEntries++;
    }
    // One point more than asked for leaves room for the closing point: 4 corners give
    // regionNew(5). With 0 the slot stays null, and the region is made by the first added point or
    // by windowRegionEnd.
    w->regions[index] = points != 0 ? regionNew(points + 1) : nullptr;
    w->regionBuilding = index;
    return 1;
}

int windowRegionAddPoint(int x, int y, int scaled)
{
    ManagedWindow* w = current();
    if (w == nullptr) {
        return 0;
    }
    Region* r = building(*w, true);
    if (r == nullptr) {
        return 0;
    }
    if (scaled != 0) {
        x = windowScaleX(*w, x);
        y = windowScaleY(*w, y);
    }
    regionAddPoint(r, x, y);
    return 1;
}

// The corners go around the outline so that its sides do not cross: (10, 20, 50, 40) adds (10,20),
// (50,20), (50,40), (10,40). windowRegionEnd adds the fifth point that closes it.
int windowRegionAddRect(int left, int top, int right, int bottom, int scaled)
{
    windowRegionAddPoint(left, top, scaled);
    windowRegionAddPoint(right, top, scaled);
    windowRegionAddPoint(right, bottom, scaled);
    windowRegionAddPoint(left, bottom, scaled);
    return 0;
}

int windowRegionSetName(const char* name)
{
    ManagedWindow* w = current();
    if (w == nullptr) {
        return 0;
    }
    // Does not make the region: after windowRegionStart(0) a point must be added before a name is
    // accepted.
    Region* r = building(*w, false);
    if (r == nullptr) {
        return 0;
    }
    // Runs through the whole list rather than stopping at a match, and spares the region being
    // named, so naming it again with its own name does not delete it.
    for (int i = 0; i < w->regionEntries && name != nullptr; ++i) {
        if (w->regions[i] != nullptr && w->regions[i] != r && strcasecmp(w->regions[i]->name, name) == 0) {
            delete_entry(*w, i);
        }
    }
    regionAddName(r, name);
    return 1;
}

// The index stays in regionBuilding after the end, so the region is still the one being built
// until the next start.
int windowRegionEnd()
{
    ManagedWindow* w = current();
    if (w == nullptr) {
        return 0;
    }
    // A region without points stays empty (no first point to repeat) and contains nothing.
    Region* r = building(*w, true);
    if (r != nullptr && r->count > 0) {
        regionAddPoint(r, r->points[0].x, r->points[0].y);
    }
    regionComputeBounds(r);
    return w->regionBuilding;
}

int windowRegionSetProcs(const char* name, ScriptProgram* program, int enter, int leave, int press, int release)
{
    Region* r = named(name);
    if (r == nullptr) {
        return 0;
    }
    r->program = program;
    r->enterProc = enter;
    r->leaveProc = leave;
    r->pressProc = press;
    r->releaseProc = release;
    return 1;
}

// Shares the program field with windowRegionSetProcs: whichever is called last decides the program
// that runs the procedures of both buttons.
int windowRegionSetRightProcs(const char* name, ScriptProgram* program, int rightPress, int rightRelease)
{
    Region* r = named(name);
    if (r == nullptr) {
        return 0;
    }
    r->program = program;
    r->rightPressProc = rightPress;
    r->rightReleaseProc = rightRelease;
    return 1;
}

int windowRegionSetCallback(const char* name, RegionCallback callback, int value)
{
    Region* r = named(name);
    if (r == nullptr) {
        return 0;
    }
    r->callback = callback;
    r->value = value;
    return 1;
}

int windowRegionSetRightCallback(const char* name, RegionCallback callback, int value)
{
    Region* r = named(name);
    if (r == nullptr) {
        return 0;
    }
    r->rightCallback = callback;
    r->rightValue = value;
    return 1;
}

int windowRegionSetFlags(const char* name, int bits)
{
    Region* r = named(name);
    if (r == nullptr) {
        return 0;
    }
    regionAddFlags(r, bits);
    return 1;
}

void* windowRegionGetUserData(const char* name)
{
    Region* r = named(name);
    return r != nullptr ? r->userData : nullptr;
}

int windowRegionSetUserData(const char* name, void* data)
{
    Region* r = named(name);
    if (r == nullptr) {
        return 0;
    }
    r->userData = data;
    return 1;
}

int windowRegionExists(const char* name)
{
    return named(name) != nullptr ? 1 : 0;
}

// With a name, only the first match goes and its slot stays for reuse. With null the list itself
// is freed, and the raised deletion count stops a delivery that is running over it.
int windowRegionDelete(const char* name)
{
    ManagedWindow* w = current();
    if (w == nullptr) {
        return 0;
    }
    if (name == nullptr) {
        for (int i = 0; i < w->regionEntries; ++i) {
            if (w->regions[i] != nullptr) {
                regionDelete(w->regions[i]);
            }
        }
        std::free(w->regions);
        w->regions = nullptr;
        w->regionEntries = 0;
        w->regionBuilding = 0;
        ++w->regionDeletions;
        return 1;
    }
    for (int i = 0; i < w->regionEntries; ++i) {
        if (w->regions[i] != nullptr && strcasecmp(w->regions[i]->name, name) == 0) {
            delete_entry(*w, i);
            return 1;
        }
    }
    return 0;
}

// The callback comes first, and the procedure follows only if the region list is unchanged. Event
// 1 calls the left callback with 1, then releaseProc; event 6 calls the right callback with 1,
// then rightReleaseProc. The result is 1 even when the delivery stopped early or nothing was
// attached.
int windowRegionRunProc(const char* name, int event)
{
    Region* r = named(name);
    if (r == nullptr) {
        return 0;
    }
    const Watch watch(windowGetCurrent());
    ScriptProgram* program = r->program;
    if (event >= 0 && event <= 4) {
        // All four are read before the callback, which may delete the region. Event 4 has a
        // callback but no procedure, hence the event < 4 test before the array is indexed.
        const int32_t procs[4] = {r->pressProc, r->releaseProc, r->enterProc, r->leaveProc};
        if (!call(watch, r, event, false) && event < 4) {
            proc(watch, program, procs[event]);
        }
    } else if (event >= 5 && event <= 9) {
        const int32_t procs[2] = {r->rightPressProc, r->rightReleaseProc};
        if (!call(watch, r, event - 5, true) && event < 7) {
            proc(watch, program, procs[event - 5]);
        }
    }
    return 1;
}

// Compares each region's last button state with the present one and delivers the change. Enter
// events are only marked here, for windowRegionDispatch to deliver. Returns 1 for a new entry or
// when a callback changed the list.
int windowRegionHitTest(int slot, int x, int y, int buttons)
{
    ManagedWindow* w = windowGetRecord(slot);
    if (w == nullptr || w->regionEntries == 0) {
        return 0;
    }
    // A held button counts as down too, so 4 becomes 5. Without this, going from pressed to held
    // would look like a release.
    if (buttons & kLeftHeld) {
        buttons |= kLeftDown;
    }
    if (buttons & kRightHeld) {
        buttons |= kRightDown;
    }
    Rect32 rect{};
    win_get_rect(w->id, &rect);
    // Regions are stored relative to their window: a mouse at x = 130 over a window whose left
    // edge is 100 tests x = 30.
    const int px = x - rect.left;
    const int py = y - rect.top;
    const Watch watch(slot);
    int result = 0;
    for (int i = 0; i < w->regionEntries; ++i) {
        Region* r = w->regions[i];
        if (r == nullptr) {
            continue;
        }
        const int before = r->mouseState;
        if (regionContainsPoint(r, px, py) != 0) {
            if (r->inside == 0) {
                // A button that was already down when the mouse came in belongs to something else.
                // The region ignores buttons until a poll finds all of them up, and as its
                // mouseState stays 0 meanwhile, that release is not reported either.
                r->ignoreButtons = (before & kAnyButton) == 0 && (buttons & kAnyButton) != 0 ? 1 : 0;
                r->enterPending = 1;
                r->inside = 1;
                result = 1;
            } else if ((buttons & kAnyButton) == 0) {
                r->ignoreButtons = 0;
            }
            if (r->ignoreButtons != 0) {
                continue;
            }
            // Stored before any call, since the region may not exist afterwards; the tests below
            // compare against the copy in before.
            r->mouseState = buttons;
            ScriptProgram* program = r->program;
            const uint32_t now = host_tick_count();
            bool stop = false;
            if ((buttons & kLeftDown) && !(before & kLeftDown)) {
                const int32_t p = r->pressProc;
                // The due time is set before the calls, which may delete the region.
                r->holdDue = now + g_hold_delay;
                stop = call(watch, r, kEventPress, false) || proc(watch, program, p);
            } else if ((buttons & kLeftHeld) && !(before & kLeftHeld)) {
                // The signed difference survives the tick counter's wrap: with now = 5 and a due
                // time of 0xFFFFFFFB it is 10, so the hold is due.
                if (static_cast<int32_t>(now - r->holdDue) >= 0) {
                    stop = call(watch, r, kEventHold, false);
                } else {
                    // Dropping the held bit makes the next poll see it as new and test the time
                    // again. Pressed at 1000 with a delay of 250, a poll at 1100 drops it and one
                    // at 1260 delivers the hold; the bit then stays, so the hold comes once per
                    // press.
                    r->mouseState &= ~kLeftHeld;
                }
            } else if (!(buttons & kLeftDown) && (before & kLeftDown)) {
                const int32_t p = r->releaseProc;
                stop = call(watch, r, kEventRelease, false) || proc(watch, program, p);
            } else if ((buttons & kRightDown) && !(before & kRightDown)) {
                const int32_t p = r->rightPressProc;
                stop = call(watch, r, kEventPress, true) || proc(watch, program, p);
            } else if ((buttons & kRightHeld) && !(before & kRightHeld)) {
                if (static_cast<int32_t>(now - r->holdDue) >= 0) {
                    stop = call(watch, r, kEventHold, true);
                } else {
                    r->mouseState &= ~kRightHeld;
                }
            } else if (!(buttons & kRightDown) && (before & kRightDown)) {
                const int32_t p = r->rightReleaseProc;
                stop = call(watch, r, kEventRelease, true) || proc(watch, program, p);
            }
            if (stop) {
                // The list or the window may be gone, so the loop must not go on to the next slot.
                return 1;
            }
        } else {
            if (r->inside != 0) {
                // Cleared first: a stop leaves the region outside.
                r->inside = 0;
                if (leave(watch, r)) {
                    return 1;
                }
            }
            // A button released outside gives no release later.
            if ((buttons & (kLeftDown | kLeftHeld)) == 0) {
                // A button still down keeps its bit: dragging out and back in gives no second
                // press, and letting go inside then still gives the release.
                r->mouseState &= ~(kLeftDown | kLeftHeld);
            }
            if ((buttons & (kRightDown | kRightHeld)) == 0) {
                r->mouseState &= ~(kRightDown | kRightHeld);
            }
            r->inside = 0;
        }
    }
    return result;
}

int windowRegionDispatch(int slot, int x, int y, int buttons)
{
    int result = windowRegionHitTest(slot, x, y, buttons);
    // Fetched only after the hit test, whose callbacks may have destroyed the window. The watch
    // below is likewise taken afresh, so marks set before a stopped test are still delivered.
    ManagedWindow* w = windowGetRecord(slot);
    if (w == nullptr) {
        return result;
    }
    const Watch watch(slot);
    for (int i = 0; i < w->regionEntries; ++i) {
        Region* r = w->regions[i];
        if (r == nullptr || r->enterPending == 0) {
            continue;
        }
        // Cleared before the calls, so that a dispatch started from inside a callback does not
        // deliver the same enter again.
        r->enterPending = 0;
        result = 1;
        ScriptProgram* program = r->program;
        const int32_t enterProc = r->enterProc;
        if (call(watch, r, kEventEnter, false) || call(watch, r, kEventEnter, true) ||
            proc(watch, program, enterProc)) {
            return 1;
        }
    }
    return result;
}

int windowRegionsRefresh()
{
    int x = 0;
    int y = 0;
    mouse_get_position(&x, &y);
    const int slot = windowFindById(win_window_at_point(x, y));
    ManagedWindow* w = windowGetRecord(slot);
    if (w == nullptr) {
        return 0;
    }
    for (int i = 0; i < w->regionEntries; ++i) {
        if (w->regions[i] != nullptr) {
            // No leave is sent. Regions under the mouse count as newly entered in the dispatch
            // below and get their enter event again.
            w->regions[i]->inside = 0;
        }
    }
    return windowRegionDispatch(slot, x, y, mouse_get_buttons());
}

// Takes effect with the next left press, because a press already made has its due time fixed in
// holdDue.
void windowSetHoldDelay(int milliseconds)
{
    g_hold_delay = static_cast<uint32_t>(milliseconds);
}

int windowRegionsOn()
{
    g_regions_on = true;
    return 1;
}

int windowRegionsOff()
{
    g_regions_on = false;
    return 1;
}

int windowRegionsEnabled()
{
    return g_regions_on ? 1 : 0;
}

// The movie step, the pointer animation and the drawing of the value displays run even while
// regions are switched off; only the mouse polling depends on the switch.
void windowRegionsTick()
{
    movieStep();
    mouseAnimatePointer();
    if (g_regions_on) {
        int x = 0;
        int y = 0;
        mouse_get_position(&x, &y);
        const int buttons = mouse_get_buttons();
        const int slot = windowFindById(win_window_at_point(x, y));
        // Over no managed window nothing is tested, and the previous slot is kept, so its regions
        // get their leave once the mouse reaches another window.
        if (slot >= 0) {
            ManagedWindow* previous = windowGetRecord(g_previous_window);
            bool go_on = true;
            if (g_previous_window < 0 || g_previous_window == slot || previous == nullptr) {
                g_previous_window = slot;
            } else {
                // The mouse moved from one window to another: the first window's regions hear
                // their leave before the second's are tested.
                const Watch watch(g_previous_window);
                // The loop ends with the first leave that changes the list, because previous may
                // then point at a window that no longer exists.
                for (int i = 0; i < previous->regionEntries && go_on; ++i) {
                    Region* r = previous->regions[i];
                    if (r != nullptr && r->inside != 0) {
                        r->inside = 0;
                        go_on = !leave(watch, r);
                    }
                }
                // The new slot is taken over by the branch above on the next tick. Going from slot
                // 2 to 5, this tick sends the leaves of 2 and dispatches 5, and the next one
                // records 5.
                g_previous_window = -1;
            }
            // After a leave that changed the old window's list, the new window waits for the next
            // tick, when the window under the mouse is looked up again.
            if (go_on) {
                windowRegionDispatch(slot, x, y, buttons);
            }
        }
    }
    // Every value display is drawn and then put on the screen: the station screens read their
    // input without the window layer's filters, so the filters' refresh alone would leave their
    // gauges and animations in the window's buffer.
    win_register_draw_all();
    win_register_refresh_all();
}

void windowTickControls() {}

void windowRegionsResetLayer()
{
    g_regions_on = true;
    g_hold_delay = 250;
    g_previous_window = -1;
}
