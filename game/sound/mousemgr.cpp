/*
 * Keeps a table of loaded pointers and hands the platform mouse the picture of the current one.
 * Loading reads a picture or a definition, fills a table entry and makes it current; pictures stay
 * as loaded, and each hand-over remaps a working copy. For an animated pointer, mouseSetFrame only
 * chooses a target and mouseAnimatePointer walks there one frame at a time, so it has to be called
 * regularly. Everything shares g_mouse, whose current and anim fields point into the table and
 * must be reset whenever an entry is cleared.
 */
#include "game/sound/mousemgr.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

#include "game/base/bmp.h"
#include "game/base/tracked.h"
#include "host/host_time.h"
#include "zwk/color.h"
#include "zwk/db.h"
#include "zwk/mouse.h"

namespace {

constexpr int kEntries = 32;
constexpr int kFree = 0;
constexpr int kStatic = 1;
constexpr int kAnimated = 2;

struct Frame {
    uint8_t* picture = nullptr;  // as loaded
    std::vector<uint8_t> work;   // remapped to the game palette
    int hotX = 0;
    int hotY = 0;
};

// All frames share one width and height. cycle is the time of one full round in seconds; current
// moves by direction until it equals target, wrapping at both ends.
struct Anim {
    std::vector<Frame> frames;
    int width = 0;
    int height = 0;
    float cycle = 1.0f;
    uint32_t nextStep = 0;
    int direction = 1;
    int target = 0;
    int current = 0;
};

struct Entry {
    int kind = kFree;
    // Owned by the entry, like anim and its frames' pictures; clearEntry frees them all.
    uint8_t* picture = nullptr;  // static pointers
    int width = 0;
    int height = 0;
    int hotX = 0;
    int hotY = 0;
    Anim* anim = nullptr;
    // The colours the pixels were made for, which every remap starts from.
    uint8_t palette[768] = {};
    // Set once at load and not refreshed by use, so a pointer in constant use can still be the
    // oldest one.
    uint32_t stamp = 0;
    char name[32] = {};
    char pointerName[32] = {};
};

struct Manager {
    Entry entries[kEntries];
    Anim* anim = nullptr;
    bool animating = false;
    // Empty while no static pointer has been handed over; mouseUpdatePointer tests for that.
    std::vector<uint8_t> still;  // remapped copy of the current static pointer
    Entry* current = nullptr;
    MouseNameMapFn mapper = nullptr;
    MouseClockFn clock = nullptr;
    int unitsPerSecond = 1000;
    uint32_t stamps = 0;
    int lastTarget = 0;
};
Manager g_mouse;

uint32_t now()
{
    return g_mouse.clock != nullptr ? g_mouse.clock() : host_tick_count();
}

const char* mapped(const char* name)
{
    return g_mouse.mapper != nullptr ? g_mouse.mapper(name) : name;
}

// Cuts a name to 31 characters, which is why the lookups compare only 31: two longer names that
// agree that far count as the same pointer.
void copyName(char* dst, const char* src)
{
    std::snprintf(dst, 32, "%s", src != nullptr ? src : "");
}

// Frees an entry and returns it to its default state. The manager's pointers to it are dropped
// first, so that a later animation step or palette update can't reach freed frames.
void clearEntry(Entry& e)
{
    if (g_mouse.current == &e) {
        g_mouse.current = nullptr;
    }
    if (e.anim != nullptr) {
        if (g_mouse.anim == e.anim) {
            g_mouse.anim = nullptr;
            g_mouse.animating = false;
        }
        for (Frame& f : e.anim->frames) {
            imageFree(f.picture);
        }
        delete e.anim;
    }
    imageFree(e.picture);
    e = Entry{};
}

// A new entry: one of the same name, else the first free, else the one loaded longest ago.
Entry& newEntry(const char* name)
{
    Entry* pick = nullptr;
    for (Entry& e : g_mouse.entries) {
        if (e.kind != kFree && std::strncmp(e.name, name, 31) == 0) {
            pick = &e;
            break;
        }
    }
    for (int i = 0; pick == nullptr && i < kEntries; ++i) {
        if (g_mouse.entries[i].kind == kFree) {
            pick = &g_mouse.entries[i];
        }
    }
    if (pick == nullptr) {
        pick = &g_mouse.entries[0];
        for (Entry& e : g_mouse.entries) {
            if (e.stamp < pick->stamp) {
                pick = &e;
            }
        }
    }
    // The chosen entry may be the current pointer; until the caller makes another one current,
    // there is none.
    clearEntry(*pick);
    copyName(pick->name, name);
    // The game palette is only the starting value. The loaders overwrite it when the picture
    // brings its own.
    const uint8_t* palette = color_get_palette();
    if (palette != nullptr) {
        std::memcpy(pick->palette, palette, 768);
    }
    pick->stamp = ++g_mouse.stamps;
    return *pick;
}

// Matches the name the entry was loaded under or the one it was last asked for by. Null when
// neither is cached.
Entry* findEntry(const char* name)
{
    for (Entry& e : g_mouse.entries) {
        if (e.kind != kFree && (std::strncmp(e.pointerName, name, 31) == 0 || std::strncmp(e.name, name, 31) == 0)) {
            return &e;
        }
    }
    return nullptr;
}

// Remaps the current frame and gives it to the mouse. The work copy is rebuilt from the picture
// each time because the remap writes in place: remapping an already remapped copy would translate
// its colours twice.
void handOverFrame(const Entry& e)
{
    Anim* a = e.anim;
    Frame& f = a->frames[a->current];
    f.work.assign(f.picture, f.picture + static_cast<size_t>(a->width) * a->height);
    imageRemapToPalette(f.work.data(), e.palette, a->width, a->height);
    mouse_set_pointer(f.work.data(), a->width, a->height, a->width, f.hotX, f.hotY, 0);
}

// Switches the mouse to a cached or freshly loaded entry. An animated one restarts at frame 0 and
// rests there until mouseSetFrame gives it a target; a static one ends any running animation.
void makeCurrent(Entry& e)
{
    g_mouse.current = &e;
    if (e.kind == kStatic) {
        g_mouse.anim = nullptr;
        g_mouse.animating = false;
        g_mouse.still.assign(e.picture, e.picture + static_cast<size_t>(e.width) * e.height);
        imageRemapToPalette(g_mouse.still.data(), e.palette, e.width, e.height);
        mouse_set_pointer(g_mouse.still.data(), e.width, e.height, e.width, e.hotX, e.hotY, 0);
        return;
    }
    g_mouse.anim = e.anim;
    e.anim->current = 0;
    e.anim->target = 0;
    handOverFrame(e);
    g_mouse.animating = true;
}

// The short way round from current to target over count frames.
int direction(int current, int target, int count)
{
    // Compares the steps forwards with the steps through the wrap. With 8 frames, 1 to 6 is 5
    // forwards or 3 back, so -1; 6 to 1 is 5 back or 3 forwards, so 1. A tie such as 0 to 4 gives
    // -1, but 4 to 0 gives 1.
    if (target >= current) {
        return target - current >= current + count - target ? -1 : 1;
    }
    return current - target < count + target - current ? -1 : 1;
}

// Reads the first line of a definition; false when the file is missing.
bool readDefinition(const char* name, std::vector<std::string>* lines)
{
    DbFile* f = trackedDbOpen(mapped(name), "r", __FILE__, __LINE__);
    if (f == nullptr) {
        return false;
    }
    char line[80];
    // Collects all the lines, since an animated definition has one per frame after its first.
    while (db_fgets(line, sizeof line, f) != nullptr) {
        line[std::strcspn(line, "\r\n")] = '\0';
        lines->push_back(line);
    }
    trackedDbClose(f);
    return true;
}

// Only the first four letters count, in either case, so "Animated 8 1" is an animation too.
bool isAnim(const std::string& line)
{
    return line.size() >= 4 && std::tolower(static_cast<unsigned char>(line[0])) == 'a' &&
           std::tolower(static_cast<unsigned char>(line[1])) == 'n' &&
           std::tolower(static_cast<unsigned char>(line[2])) == 'i' &&
           std::tolower(static_cast<unsigned char>(line[3])) == 'm';
}

Entry* loadStatic(const char* cacheName, const char* picture, int hotX, int hotY)
{
    int w = 0;
    int h = 0;
    // The picture is loaded before an entry is taken, so a missing file costs no cached pointer
    // its place.
    uint8_t* pixels = imageLoad(picture, &w, &h);
    if (pixels == nullptr) {
        debugPrintf("Can't find %s\n", picture);
        return nullptr;
    }
    Entry& e = newEntry(cacheName);
    const uint8_t* palette = imageGetLastPalette();
    if (palette != nullptr) {
        std::memcpy(e.palette, palette, 768);
    }
    e.kind = kStatic;
    e.picture = pixels;
    e.width = w;
    e.height = h;
    e.hotX = hotX;
    e.hotY = hotY;
    return &e;
}

// An "anim" definition from its lines: the entry, or null (reported).
Entry* loadAnimated(const char* name, const std::vector<std::string>& lines, int frame)
{
    int count = 0;
    float cycle = 0;
    // The first line holds a word, the frame count and the cycle: "anim 8 0.5" is 8 frames in half
    // a second.
    const size_t blank = lines[0].find(' ');
    if (blank == std::string::npos || std::sscanf(lines[0].c_str() + blank, "%d %f", &count, &cycle) != 2) {
        debugPrintf("Bad line %s in %s\n", lines[0].c_str(), name);
        return nullptr;
    }
    if (count < 1 || count > 255) {
        debugPrintf("mouseSetFrame: %s has %d frames, not 1 to 255\n", name, count);
        return nullptr;
    }
    auto* a = new Anim;
    // A zero or negative cycle becomes one second.
    a->cycle = cycle > 0 ? cycle : 1.0f;
    const uint8_t* palette = nullptr;
    for (int i = 0; i < count; ++i) {
        // A definition with too few lines keeps the frames it has; only one without any frame
        // fails.
        if (static_cast<size_t>(i + 1) >= lines.size()) {
            debugPrintf("Not enough frames in %s, got %d, needed %d\n", name, i, count);
            break;
        }
        // A frame line is a picture name, then its hot spot, as in "hand1 4 7". The picture name
        // is used as written, without the name mapper.
        const std::string& line = lines[i + 1];
        const size_t sp = line.find(' ');
        Frame f;
        if (sp == std::string::npos || std::sscanf(line.c_str() + sp, "%d %d", &f.hotX, &f.hotY) != 2) {
            debugPrintf("Bad line %s in %s\n", line.c_str(), name);
            // Frame does not free its picture when destroyed, so each failing path frees the ones
            // gathered so far by hand.
            for (Frame& k : a->frames) {
                imageFree(k.picture);
            }
            delete a;
            return nullptr;
        }
        int w = 0;
        int h = 0;
        f.picture = imageLoad(line.substr(0, sp).c_str(), &w, &h);
        // The first frame sets the size for all, because later copies use the one width and height
        // in Anim.
        if (f.picture == nullptr || (!a->frames.empty() && (w != a->width || h != a->height))) {
            debugPrintf(f.picture == nullptr ? "Can't find %s\n" : "mouseSetFrame: %s differs in size\n",
                        line.substr(0, sp).c_str());
            imageFree(f.picture);
            for (Frame& k : a->frames) {
                imageFree(k.picture);
            }
            delete a;
            return nullptr;
        }
        a->width = w;
        a->height = h;
        // The entry has a single palette, so the last frame's is the one kept for all of them.
        palette = imageGetLastPalette();
        a->frames.push_back(std::move(f));
    }
    if (a->frames.empty()) {
        delete a;
        return nullptr;
    }
    Entry& e = newEntry(name);
    if (palette != nullptr) {
        std::memcpy(e.palette, palette, 768);
    }
    e.kind = kAnimated;
    e.anim = a;
    const int n = static_cast<int>(a->frames.size());
    // The animation starts at frame 0 and runs to the target from there; a frame number out of
    // range means 0. With 8 frames, targets 1 to 3 run forwards and 4 to 7 backwards.
    a->target = frame >= 0 && frame < n ? frame : 0;
    a->current = 0;
    a->direction = a->target < n / 2 ? 1 : -1;
    return &e;
}

}  // namespace

void mouseShow()
{
    mouse_show_pointer();
}

void mouseHide()
{
    mouse_hide_pointer();
}

void mouseInit()
{
    mouse_set_speed(1.0);
}

// Empties the table and takes the pointer picture away from the mouse. The name mapper and the
// clock stay set.
void mouseShutdown()
{
    for (Entry& e : g_mouse.entries) {
        clearEntry(e);
    }
    g_mouse.still.clear();
    g_mouse.still.shrink_to_fit();
    g_mouse.anim = nullptr;
    g_mouse.animating = false;
    g_mouse.current = nullptr;
    g_mouse.lastTarget = 0;
    mouse_set_pointer(nullptr, 0, 0, 0, 0, 0, 0);
}

void mouseSetNameMapper(MouseNameMapFn mapper)
{
    g_mouse.mapper = mapper;
}

void mouseSetClock(MouseClockFn clock, int unitsPerSecond)
{
    g_mouse.clock = clock;
    // A rate of 0 or less falls back to 1000, so that a step in mouseAnimatePointer can't become
    // zero or negative through it.
    g_mouse.unitsPerSecond = unitsPerSecond > 0 ? unitsPerSecond : 1000;
}

int mouseSetStaticPointer(const char* picture, int hotX, int hotY)
{
    if (picture == nullptr) {
        return 0;
    }
    Entry* e = findEntry(picture);
    // The hot spot is part of the match: the same picture with another one is loaded again, and
    // newEntry then replaces the old entry of that name.
    if (e == nullptr || e->kind != kStatic || e->hotX != hotX || e->hotY != hotY) {
        e = loadStatic(picture, picture, hotX, hotY);
    }
    if (e == nullptr) {
        return 0;
    }
    copyName(e->pointerName, picture);
    makeCurrent(*e);
    return 1;
}

// Tries the cache, then a ".mou" picture with its hot spot at 0, 0, then a definition file. A
// definition is either a picture name with a hot spot or an animation.
int mouseLoadPointer(const char* name)
{
    if (name == nullptr) {
        return 0;
    }
    Entry* e = findEntry(name);
    if (e != nullptr) {
        makeCurrent(*e);
        return 1;
    }
    const size_t n = std::strlen(name);
    if (n >= 4 && strcasecmp(name + n - 4, ".mou") == 0) {
        e = loadStatic(name, mapped(name), 0, 0);
    } else {
        std::vector<std::string> lines;
        if (!readDefinition(name, &lines) || lines.empty()) {
            debugPrintf("Can't find %s\n", name);
            return 0;
        }
        if (isAnim(lines[0])) {
            // No endless loop: mouseSetFrame comes back here only for a cached static entry or a
            // first line that is not "anim".
            return mouseSetFrame(name, 0);
        }
        const size_t blank = lines[0].find(' ');
        int hotX = 0;
        int hotY = 0;
        if (blank == std::string::npos || std::sscanf(lines[0].c_str() + blank, "%d %d", &hotX, &hotY) != 2) {
            debugPrintf("Bad line %s in %s\n", lines[0].c_str(), name);
            return 0;
        }
        e = loadStatic(name, lines[0].substr(0, blank).c_str(), hotX, hotY);
    }
    if (e == nullptr) {
        return 0;
    }
    copyName(e->pointerName, name);
    makeCurrent(*e);
    return 1;
}

int mouseSetFrame(const char* name, int frame)
{
    if (name == nullptr) {
        return 0;
    }
    // Recorded before any check, so mouseGetFrame returns the number asked for even when it is out
    // of range or the load fails.
    g_mouse.lastTarget = frame;
    Entry* e = findEntry(name);
    if (e != nullptr && e->kind == kAnimated) {
        Anim* a = e->anim;
        const int count = static_cast<int>(a->frames.size());
        // Out of range keeps the previous target, unlike a first load, where it means frame 0.
        a->target = frame >= 0 && frame < count ? frame : a->target;
        a->direction = direction(a->current, a->target, count);
        // An animation already on show is only given its new target. One coming back from the
        // cache appears at the frame where it stopped and moves on from there.
        if (g_mouse.anim != a || !g_mouse.animating) {
            g_mouse.current = e;
            g_mouse.anim = a;
            handOverFrame(*e);
            g_mouse.animating = true;
        }
        // Makes a step due at once, so that a new target doesn't wait out the interval of the last
        // idle step.
        a->nextStep = now();
        return 1;
    }
    if (e != nullptr) {
        return mouseLoadPointer(name);
    }
    // The old animation is detached before the load, so after a failure mouseAnimatePointer has
    // nothing to step.
    g_mouse.anim = nullptr;
    g_mouse.animating = false;
    g_mouse.still.clear();
    std::vector<std::string> lines;
    if (!readDefinition(name, &lines) || lines.empty()) {
        debugPrintf("mouseSetFrame: couldn't find %s\n", name);
        return 0;
    }
    if (!isAnim(lines[0])) {
        return mouseLoadPointer(name);
    }
    e = loadAnimated(name, lines, frame);
    if (e == nullptr) {
        return 0;
    }
    copyName(e->pointerName, name);
    g_mouse.current = e;
    g_mouse.anim = e->anim;
    handOverFrame(*e);
    g_mouse.animating = true;
    e->anim->nextStep = now();
    return 1;
}

// Moves at most one frame towards the target per call, and does nothing before the step time.
void mouseAnimatePointer()
{
    if (!g_mouse.animating) {
        return;
    }
    Anim* a = g_mouse.anim;
    if (a == nullptr || g_mouse.current == nullptr) {
        debugPrintf("Animating == 1 but curAnim == 0\n");
        g_mouse.animating = false;
        return;
    }
    const uint32_t t = now();
    // The signed difference survives the clock's wrap: at t = 5 with nextStep = 0xFFFFFFF0 it is
    // 21, so the step is due.
    if (static_cast<int32_t>(t - a->nextStep) < 0) {
        return;
    }
    const int count = static_cast<int>(a->frames.size());
    // A cycle read from the file may be huge: a step waits half the clock's range at most.
    const double step = std::min(static_cast<double>(g_mouse.unitsPerSecond) * a->cycle / count, 2147483647.0);
    // Counted from now and not from the missed time, so a late call is not followed by a burst of
    // steps.
    a->nextStep = t + static_cast<uint32_t>(step);
    if (a->current == a->target) {
        return;
    }
    a->current += a->direction;
    if (a->current >= count) {
        a->current = 0;
    } else if (a->current < 0) {
        a->current = count - 1;
    }
    handOverFrame(*g_mouse.current);
}

void mouseUpdatePointer()
{
    Entry* e = g_mouse.current;
    if (e == nullptr) {
        return;
    }
    if (e->kind == kStatic) {
        if (g_mouse.still.empty()) {
            debugPrintf("Hm, current mouse type is M_STATIC, but no current mouse pointer\n");
            return;
        }
        // Starts from the untouched picture again, as the copy already holds the colours of the
        // former game palette.
        g_mouse.still.assign(e->picture, e->picture + static_cast<size_t>(e->width) * e->height);
        imageRemapToPalette(g_mouse.still.data(), e->palette, e->width, e->height);
        mouse_set_pointer(g_mouse.still.data(), e->width, e->height, e->width, e->hotX, e->hotY, 0);
        return;
    }
    if (g_mouse.anim == nullptr) {
        debugPrintf("Hm, current mouse type is M_ANIMATED, but no current mouse pointer\n");
        return;
    }
    // Renews the copies of all frames, though handOverFrame also rebuilds each one as it is shown.
    for (Frame& f : g_mouse.anim->frames) {
        f.work.assign(f.picture, f.picture + static_cast<size_t>(g_mouse.anim->width) * g_mouse.anim->height);
        imageRemapToPalette(f.work.data(), e->palette, g_mouse.anim->width, g_mouse.anim->height);
    }
    handOverFrame(*e);
}

int mouseGetFrame()
{
    return g_mouse.lastTarget;
}

int mouseGetCurrentFrame()
{
    return g_mouse.anim != nullptr ? g_mouse.anim->current : 0;
}
