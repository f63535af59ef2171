/*
 * Keeps a linked list of running explosions, each with a clone of a shared frame sequence, an
 * optional point light and a place that is fixed or follows an object. A type file fills tables of
 * sequences by kind; starting an explosion links a new entry and clones a given or randomly chosen
 * sequence. Updating advances the sprites, dims the lights and removes what has finished playing,
 * while drawing recomputes each place first, so followers move with their object. A deletion hook
 * cuts explosions loose from objects that go away. The list must be emptied before the sequences
 * are freed.
 */
#include "game/scene/fire.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/light.h"
#include "engine/math.h"
#include "engine/object.h"
#include "engine/poly.h"
#include "engine/sprite.h"
#include "game/qvnet/session.h"
#include "game/script/interpret.h"
#include "game/base/imageseq.h"
#include "game/base/random.h"
#include "game/base/tracked.h"
#include "zwk/debug.h"
#include "game/ship/pointmgr.h"
#include "game/ship/ship.h"
#include "game/sound/soundfx.h"
#include "game/space/location.h"
#include "zwk/color.h"
#include "zwk/db.h"

int ExplosionLighting = 1;
double ExplosionCountScale = 1.0;

namespace {

// The position in this array is the kind number that callers pass and that indexes the kind
// tables, so the order must not change.
constexpr const char* kKindNames[kExplosionKinds] = {"fire1", "fire2", "phaser"};
constexpr int kSoundIds[] = {44, 46, 43, 45, 48, 50, 47, 49, 114, 115, 116, 117};
constexpr uint32_t kSequenceFlags = 0x8002;
constexpr float kFrameScale = 0.5f;
constexpr float kDepthBias = 0.000152587890625f;
constexpr float kLightStart = 0.075f;
// Taken off once per update: 0.075 falls to zero after 20 steps of 0.00375.
constexpr float kLightFade = 0.00375f;
constexpr int kLineMax = 80;  // 79 characters and the terminator

// The two vectors run in parallel: readLine appends to both and freeKinds clears both, so one
// index stands for one accepted line of the type file. A colour of 0 means the clone's colour
// table is left as it is.
struct ExplosionKind {
    std::vector<SpriteAnim*> sequences;  // null where frame 01 was missing
    std::vector<uint8_t> colours;
};

// The pointer is borrowed from the kind tables, which free it, so the names have to be cleared
// whenever the kinds are.
struct NamedSequence {
    std::string name;
    SpriteAnim* sequence;
};

// A node of the doubly linked list that starts at g_head, newest first. It owns its sprite clone
// and its light; the two object pointers are borrowed, and detach nulls them when the object goes.
struct Explosion {
    Object3D* attachObject;
    Object3D* ownerModel;
    SpriteAnim* sprite;
    float scale;
    Vec3 position;  // relative to the attach object, else world
    Vec3 world;     // where it was last placed
    Light* light;
    int lightCounter;
    Explosion* next;
    Explosion* prev;
};

// Kept on the heap for the whole run: a process that ends without shutting down (the window
// closed) still holds its sequences rather than dropping them in static destructors.
struct FireTables {
    ExplosionKind kinds[kExplosionKinds];
    std::vector<NamedSequence> names;  // oldest first; searched from the newest
};
FireTables& tables()
{
    static FireTables* const t = new FireTables();
    return *t;
}
Explosion* g_head = nullptr;
bool g_hookInstalled = false;
Vec3 g_lightColour = {1.0f, 1.0f, 0.75f};

bool equalsIgnoringCase(const std::string& a, const char* b)
{
    // Comparing lengths first rules out prefixes, so "fire" does not match "fire1". The casts to
    // unsigned char below keep tolower defined for characters above 127.
    const size_t n = std::strlen(b);
    if (a.size() != n) {
        return false;
    }
    for (size_t i = 0; i < n; ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

std::string trimmed(const std::string& s)
{
    size_t a = 0;
    size_t b = s.size();
    // For text of blanks alone this loop carries a up to b, and the result is an empty string.
    while (a < b && std::isspace(static_cast<unsigned char>(s[a])) != 0) {
        ++a;
    }
    while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1])) != 0) {
        --b;
    }
    return s.substr(a, b - a);
}

// Three integers 0..31 separated by ",".
bool parseColour(const std::string& text, int rgb[3])
{
    const char* p = text.c_str();
    for (int i = 0; i < 3; ++i) {
        while (*p == ' ' || *p == '\t') {
            ++p;
        }
        // strtol would accept a sign by itself; asking for a digit first refuses "+5" and "-0".
        if (std::isdigit(static_cast<unsigned char>(*p)) == 0) {
            return false;
        }
        char* end = nullptr;
        const long v = std::strtol(p, &end, 10);
        // A number too large for long comes back from strtol as its maximum and is refused here,
        // just like 32.
        if (v < 0 || v > 31) {
            return false;
        }
        rgb[i] = static_cast<int>(v);
        p = end;
        while (*p == ' ' || *p == '\t') {
            ++p;
        }
        if (i < 2) {
            if (*p != ',') {
                return false;
            }
            ++p;
        }
    }
    return *p == '\0';
}

// One line of the type file; a valid one adds a sequence to its kind and the name list.
void readLine(const char* fileName, std::string line)
{
    const size_t cut = line.find_first_of("\r\n");
    if (cut != std::string::npos) {
        line.resize(cut);
    }
    if (line.empty() || line[0] == '#' || trimmed(line).empty()) {
        return;
    }
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        // Empty fields are kept: "fire1:opaque:" splits into three parts, passes the count test
        // and is refused further down for its empty name.
        const size_t colon = line.find(':', start);
        parts.push_back(trimmed(line.substr(start, colon == std::string::npos ? std::string::npos : colon - start)));
        if (colon == std::string::npos) {
            break;
        }
        start = colon + 1;
    }
    if (parts.size() < 3 || parts.size() > 4) {
        debug_print("fireLoadExplosions: line without its parts in %s skipped: %s\n", fileName, line.c_str());
        return;
    }
    int kind = -1;
    for (int k = 0; k < kExplosionKinds; ++k) {
        if (equalsIgnoringCase(parts[0], kKindNames[k])) {
            kind = k;
        }
    }
    if (kind < 0) {
        debug_print("Invalid type in explosions config file %s\n", parts[0].c_str());
        return;
    }
    uint8_t colour = 0;
    if (equalsIgnoringCase(parts[1], "transparent")) {
        int rgb[3] = {};
        if (parts.size() != 4 || !parseColour(parts[2], rgb)) {
            debug_print("fireLoadExplosions: bad colour in %s skipped: %s\n", fileName, line.c_str());
            return;
        }
        // Packs five bits per channel: "31,16,0" gives 31 * 1024 + 16 * 32 + 0 = 32256, and the
        // index found for that value is stored.
        colour = color_index_of_rgb555(static_cast<uint32_t>(rgb[0] * 1024 + rgb[1] * 32 + rgb[2]));
    } else if (!equalsIgnoringCase(parts[1], "opaque")) {
        debug_print("Invalid type in explosions config file %s\n", parts[1].c_str());
        return;
    }
    const std::string& name = parts.back();
    // The name becomes part of a file-name pattern: no empty names, no percent signs.
    if (name.empty() || name.find('%') != std::string::npos) {
        debug_print("fireLoadExplosions: bad name in %s skipped: %s\n", fileName, line.c_str());
        return;
    }
    char pattern[kLineMax + 16];
    // For the name "boom" the pattern is "boom%02d.xpl"; the sequence loader fills in the frame
    // number. The doubled percent sign keeps this snprintf from using it up. The 16 characters
    // beyond a line's length leave room for the eight added here.
    std::snprintf(pattern, sizeof pattern, "%s%%02d.xpl", name.c_str());
    SpriteAnim* sequence = mainLoadImageSequence(pattern, kSequenceFlags, nullptr, nullptr, kFrameScale);
    // The entry goes in even when the loader gave null, so that the tables stay in step; whoever
    // takes a sequence from them has to expect null.
    tables().kinds[kind].sequences.push_back(sequence);
    tables().kinds[kind].colours.push_back(colour);
    tables().names.push_back(NamedSequence{name, sequence});
}

void readTypes()
{
    const char* name = interpretResolvePath("explos.xcg");
    if (name == nullptr || name[0] == '\0') {
        return;
    }
    DbFile* file = trackedDbOpen(name, "r", __FILE__, __LINE__);
    if (file == nullptr) {
        return;
    }
    char buffer[kLineMax];
    while (db_fgets(buffer, sizeof buffer, file) != nullptr) {
        const size_t length = std::strlen(buffer);
        // A read that does not fill the buffer, or one that ends in a newline, holds a whole line.
        // The first test also keeps the index below from running under zero for an empty read.
        if (length + 1 < sizeof buffer || buffer[length - 1] == '\n') {
            readLine(name, buffer);
            continue;
        }
        // Longer than a line may be: its pieces are not lines of their own.
        const bool comment = buffer[0] == '#';
        char rest[kLineMax];
        while (db_fgets(rest, sizeof rest, file) != nullptr) {
            const size_t n = std::strlen(rest);
            if (n + 1 < sizeof rest || rest[n - 1] == '\n') {
                break;
            }
        }
        if (!comment) {
            debug_print("fireLoadExplosions: line longer than %d characters in %s skipped\n", kLineMax - 1, name);
        }
    }
    trackedDbClose(file);
}

void worldPosition(const Explosion* e, Vec3& out)
{
    // The stored position is in the attach object's frame, so the conversion is made anew on each
    // call and needs that object to be alive.
    if (e->attachObject != nullptr) {
        objPointToWorld(out, e->attachObject, e->position);
    } else {
        out = e->position;
    }
}

// Besides moving the sprite and the light, this refreshes world, the point at which detach leaves
// the explosion if its object is deleted later.
void place(Explosion* e)
{
    worldPosition(e, e->world);
    if (e->sprite != nullptr) {
        const float p[3] = {e->world.x, e->world.y, e->world.z};
        spriteSetPosition(e->sprite, p);
    }
    if (e->light != nullptr) {
        lightSetPosition(e->light, e->world);
    }
}

void unlink(Explosion* e)
{
    if (e->prev != nullptr) {
        e->prev->next = e->next;
    } else {
        g_head = e->next;
    }
    if (e->next != nullptr) {
        e->next->prev = e->prev;
    }
}

void destroy(Explosion* e)
{
    // Unlinking comes first and delete last: should lightFree call lightGone, the callback still
    // writes into an existing node. The sprite is freed shallowly because its images belong to the
    // sequence it was cloned from. Code walking the list must fetch the next pointer before
    // calling this.
    unlink(e);
    if (e->light != nullptr) {
        lightFree(e->light);
    }
    spriteFreeShallow(e->sprite);
    delete e;
}

// A light freed elsewhere (the light module's shut-down) is forgotten by its explosion.
void lightGone(Light*, void* data)
{
    static_cast<Explosion*>(data)->light = nullptr;
}

// The explosion stays at its last world place, following and owned by nothing.
void detach(Explosion* e)
{
    e->position = e->world;
    e->attachObject = nullptr;
    e->ownerModel = nullptr;
}

// Object-tree deletion hook: the explosion stays where it was last placed.
void fireObjectDeleted(Object3D* node)
{
    for (Explosion* e = g_head; e != nullptr; e = e->next) {
        // The owner alone is enough for a match, and detach clears both pointers, so an explosion
        // also stops following its object when only its owner is deleted.
        if (e->attachObject == node || e->ownerModel == node) {
            detach(e);
        }
    }
}

// An explosion may follow an object before any kinds are loaded: the hook goes in with the
// first one, or a freed object would be followed.
void watchDeletions()
{
    if (!g_hookInstalled) {
        // The flag is set only if the hook was accepted; otherwise the next load, or the next
        // explosion with an object, tries again.
        g_hookInstalled = objAddDeleteHook(fireObjectDeleted) != 0;
    }
}

const Explosion* nth(int n)
{
    const Explosion* e = g_head;
    while (e != nullptr && n-- > 0) {
        e = e->next;
    }
    return e;
}

SpriteAnim* chooseSequence(int kind)
{
    if (kind < 0 || kind >= kExplosionKinds || tables().kinds[kind].sequences.empty()) {
        return nullptr;
    }
    const ExplosionKind& k = tables().kinds[kind];
    const auto n = static_cast<int>(k.sequences.size());
    // The scale narrows the choice to the front of the list: of 8 sequences at a scale of 0.5,
    // only the first 4 can come up. The limits keep m between 1 and n, so the remainder below
    // never divides by zero and never points past the end.
    int m = static_cast<int>(static_cast<double>(n) * ExplosionCountScale);
    if (m < 1) {
        m = 1;
    }
    if (m > n) {
        m = n;
    }
    return k.sequences[static_cast<size_t>(randomNext() % m)];
}

uint8_t sequenceColour(int kind, const SpriteAnim* sequence)
{
    // The colour is looked up by pointer because chooseSequence hands back only the sequence. The
    // kind must already be in range.
    const ExplosionKind& k = tables().kinds[kind];
    for (size_t i = 0; i < k.sequences.size(); ++i) {
        if (k.sequences[i] == sequence) {
            return k.colours[i];
        }
    }
    return 0;
}

void freeKinds()
{
    for (ExplosionKind& k : tables().kinds) {
        for (SpriteAnim* s : k.sequences) {
            spriteFree(s);
        }
        k.sequences.clear();
        k.colours.clear();
    }
}

}  // namespace

void fireLoadExplosions()
{
    fireClearExplosions();
    // A second load replaces the kinds of the first.
    tables().names.clear();
    freeKinds();
    watchDeletions();
    if (sfxGetSetting(0) != 0) {
        fireLoadSounds();
    }
    g_lightColour = Vec3{1.0f, 1.0f, 0.75f};
    readTypes();
}

void fireClose()
{
    // Running explosions share their sequences' images: they go first.
    fireClearExplosions();
    tables().names.clear();
    debug_print("calling fireClose()\n");
    freeKinds();
    fireReleaseSounds();
}

intptr_t fireAddExplosion(Object3D* ownerModel, Object3D* attachObject, int netValue, const float* position,
                          const int* quadrant, const int* sector, const int* system, float scale, int withLight,
                          int kind, int soundId, SpriteAnim* sequence)
{
    if (position == nullptr) {
        return 0;
    }
    if (netIsMultiplayer() != 0 && ownerModel != nullptr) {
        // The explosion goes to the other players only if its owner is the model of one of the
        // local ships; with any other owner, or none, nothing is sent.
        for (Ship* ship = shipNextLocal(nullptr); ship != nullptr; ship = shipNextLocal(ship)) {
            if (ship->model == ownerModel) {
                netSendExplosion(ship, attachObject, netValue, position, quadrant, sector, system, scale, withLight,
                                 kind, soundId);
                break;
            }
        }
    }
    if (attachObject != nullptr || ownerModel != nullptr) {
        watchDeletions();
    }
    auto* e = new Explosion{};
    e->attachObject = attachObject;
    e->ownerModel = ownerModel;
    e->scale = scale;
    const Vec3 point{position[0], position[1], position[2]};
    // Storing the point in the object's own frame makes worldPosition return this same point now
    // and a moved one once the object has moved.
    if (attachObject != nullptr) {
        objPointToLocal(e->position, attachObject, point);
    } else {
        e->position = point;
    }
    // The new node becomes the head. Its prev stays null from the value initialisation, which is
    // how unlink recognises the first node.
    e->next = g_head;
    if (g_head != nullptr) {
        g_head->prev = e;
    }
    g_head = e;

    // A sequence passed in takes precedence over the kind, and no colour table is set for it.
    if (sequence != nullptr) {
        e->sprite = spriteClone(sequence, position);
    } else if (kind >= 0 && kind < kExplosionKinds) {
        SpriteAnim* chosen = chooseSequence(kind);
        if (chosen != nullptr) {
            e->sprite = spriteClone(chosen, position);
            const uint8_t colour = sequenceColour(kind, chosen);
            if (e->sprite != nullptr && colour != 0) {
                spriteSetColorTable(e->sprite, colour);
            }
        }
    }
    if (e->sprite != nullptr) {
        spriteSetFrameRate(e->sprite, 20);
    }
    if (withLight != 0 && ExplosionLighting != 0) {
        e->light = lightNew(kLightStart, point.x, point.y, point.z);
        if (e->light != nullptr) {
            lightMakePoint(e->light);
            // This red holds only until the first update, which sets g_lightColour.
            lightSetColor(e->light, 1.0f, 0.0125f, 0.0f);
            lightSetRange(e->light, 128.0f);
            // Without the callback the update would go on dimming a light that was freed
            // elsewhere.
            lightSetDestroyCallback(e->light, lightGone, e);
        }
        e->lightCounter = 0;
    }
    // Fills world at once, so that an object deleted before the first draw still leaves its
    // explosion in the right place.
    place(e);
    forceFeedbackExplosion(1000.0, -1000.0);
    return firePlaySound(position, quadrant, sector, system, soundId);
}

void fireDrawExplosions()
{
    for (Explosion* e = g_head; e != nullptr; e = e->next) {
        place(e);
        if (e->sprite != nullptr) {
            spriteDraw(e->sprite, kDepthBias, e->scale);
        }
    }
}

void fireUpdateExplosions()
{
    Explosion* e = g_head;
    while (e != nullptr) {
        // Read before destroy can delete the node.
        Explosion* next = e->next;
        // A nonzero result means the sequence has played out; the light goes with the explosion,
        // however bright it still is.
        if (e->sprite != nullptr && spriteAdvance(e->sprite) != 0) {
            destroy(e);
        } else if (e->light != nullptr) {
            float v = lightGetIntensity(e->light) - kLightFade;
            // Float steps leave a residue far below one step: that is dark.
            if (v < kLightFade * 1e-3f) {
                v = 0.0f;
            }
            lightSetIntensity(e->light, v);
            e->lightCounter = (e->lightCounter + 1) % 8;
            lightSetColor(e->light, g_lightColour.x, g_lightColour.y, g_lightColour.z);
        }
        e = next;
    }
}

void fireClearExplosions()
{
    // destroy moves g_head on to the following node each time, which is what ends the loop.
    while (g_head != nullptr) {
        destroy(g_head);
    }
}

void fireReleaseObject(Object3D* model)
{
    for (Explosion* e = g_head; e != nullptr; e = e->next) {
        if (model != nullptr && e->ownerModel == model) {
            // The objects still exist at this point, so the place is computed afresh;
            // fireObjectDeleted has to make do with the one last placed.
            worldPosition(e, e->world);
            detach(e);
        }
    }
    pointmgrForgetObject(model);
}

SpriteAnim* fireFindExplosion(const char* name)
{
    if (name != nullptr) {
        // When a name occurs twice in the type file, the later line wins. A known name can still
        // give null if its frames could not be loaded.
        for (auto it = tables().names.rbegin(); it != tables().names.rend(); ++it) {
            if (equalsIgnoringCase(it->name, name)) {
                return it->sequence;
            }
        }
    }
    debugLog(10, "Unable to find explosion %s.\n", name != nullptr ? name : "(null)");
    return nullptr;
}

void fireSetActive(Object3D* object, int on)
{
    for (PointEffect* p = pointmgrEffects(); p != nullptr; p = p->next) {
        // An effect counts whether it starts or ends at the object; only bit 0 of its state
        // changes.
        if (p->source == object || p->target == object) {
            if (on != 0) {
                p->state |= 1u;
            } else {
                p->state &= ~1u;
            }
        }
    }
}

intptr_t firePlaySound(const float* position, const int* quadrant, const int* sector, const int* system, int soundId)
{
    const int setting = sfxGetSetting(5);
    if (setting == 0) {
        return 0;
    }
    if (soundId == -1) {
        // With sound on and no sound asked for, the result is the setting itself, so a nonzero
        // result does not prove that something is playing. In the other cases it is what
        // sfxPlayOnObject returned, or 0.
        return setting;
    }
    if (quadrant == nullptr || sector == nullptr || system == nullptr ||
        spaceIsCurrentSystem(quadrant, sector, system) == 0) {
        return 0;
    }
    return reinterpret_cast<intptr_t>(sfxPlayOnObject(position, 4, soundId, 1));
}

void fireLoadSounds()
{
    for (const int id : kSoundIds) {
        sfxPreloadId(id, 129, 14);
    }
}

void fireReleaseSounds()
{
    for (const int id : kSoundIds) {
        sfxReleaseId(id);
    }
}

void fireEnterSpace() {}

int32_t forceFeedbackInit()
{
    return static_cast<int32_t>(0x80004005u);  // not supported
}

void forceFeedbackShutdown() {}

// Has no effect, so fireAddExplosion can call it without asking whether forceFeedbackInit
// succeeded.
void forceFeedbackExplosion(double, double) {}

void forceFeedbackHit(double, double) {}

int fireKindCount(int kind)
{
    // The count of 0 for an unknown kind also serves the two functions below: their index test
    // then fails before the table is touched.
    return kind >= 0 && kind < kExplosionKinds ? static_cast<int>(tables().kinds[kind].sequences.size()) : 0;
}

SpriteAnim* fireKindSequence(int kind, int index)
{
    if (index < 0 || index >= fireKindCount(kind)) {
        return nullptr;
    }
    return tables().kinds[kind].sequences[static_cast<size_t>(index)];
}

uint8_t fireKindColour(int kind, int index)
{
    if (index < 0 || index >= fireKindCount(kind)) {
        return 0;
    }
    return tables().kinds[kind].colours[static_cast<size_t>(index)];
}

int fireExplosionCount()
{
    int n = 0;
    for (const Explosion* e = g_head; e != nullptr; e = e->next) {
        ++n;
    }
    return n;
}

Light* fireExplosionLight(int n)
{
    const Explosion* e = nth(n);
    return e != nullptr ? e->light : nullptr;
}

SpriteAnim* fireExplosionSprite(int n)
{
    const Explosion* e = nth(n);
    return e != nullptr ? e->sprite : nullptr;
}
