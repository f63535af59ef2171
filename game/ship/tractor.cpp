/*
 * Lets one ship hold another with a beam, from the request to the release. An engage request
 * starts use of the ship's Tractor Beam resource, whose use step creates the beam once it is
 * charged. Each frame the update pass reshapes the beams, applies weapon effects, drops holds that
 * are out of range, and lets stronger beams break weaker ones. The beam list and the ship fields
 * tractor, tractorTarget and tractoredBy describe the same holds and have to change together. Only
 * the machine that owns the holding ship ends a hold by time or range and reports it to the
 * others.
 */
#include "game/ship/tractor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

#include "engine/lwo.h"
#include "engine/math.h"
#include "engine/object.h"
#include "engine/poly.h"
#include "game/ai/motion/rmotion_forces.h"
#include "game/qvnet/session.h"
#include "game/qvnet/sysrep.h"
#include "game/base/clock.h"
#include "game/base/datafile.h"
#include "game/base/frame.h"
#include "game/base/random.h"
#include "game/base/tracked.h"
#include "game/ship/phaser.h"
#include "game/ship/report.h"
#include "game/ship/resource.h"
#include "game/ship/resource_state.h"
#include "game/ship/shield.h"
#include "game/ship/ship.h"
#include "game/ship/ship_camera.h"
#include "game/ship/ship_services.h"
#include "game/ship/ship_target.h"
#include "game/ship/weapon.h"
#include "game/sound/soundfx.h"
#include "zwk/db.h"
#include "zwk/debug.h"

namespace {

// These bits are tested one by one, so a bank may combine them: 0x20200 is a Tractor beam that
// also pulses.
constexpr uint32_t kBankTractor = 0x200;
constexpr uint32_t kBankTurbulence = 0x10000;
constexpr uint32_t kBankPulses = 0x20000;
constexpr uint32_t kBankCage = 0x40000;
constexpr int kContestLostEffect = 82;
// Message rows of the Tractor Beam's own report set.
constexpr int kRowNoTarget = 18;
constexpr int kRowStupid = 19;
constexpr int kRowDestroyed = 5;

Object3D* g_default = nullptr;
// Remembers a failed load as well, so a missing model is looked for and reported once rather than
// at each request.
bool g_defaultTried = false;
// Head of a doubly linked list. A beam with no prev that is not the head is not in the list, which
// tractorBeamFree relies on.
TractorBeam* g_beams = nullptr;

TractorBeam* beam_of(const Ship* ship)
{
    return ship != nullptr ? static_cast<TractorBeam*>(ship->tractor) : nullptr;
}

// Damage, pulses and timed endings run only where this is true; otherwise each machine in a
// session would apply them again for the same beam.
bool is_local(const Ship* ship)
{
    return netIsMultiplayer() == 0 || netIsRemoteShip(ship) == 0;
}

uint32_t bank_flags(const WeaponMount* mount)
{
    return mount != nullptr && mount->bank != nullptr ? mount->bank->flags : 0;
}

// The group system the weapon hangs under: its output drives a "Cage" beam.
float mount_group_output(const WeaponMount* mount)
{
    const Resource* weapon = mount != nullptr ? mount->resource : nullptr;
    return weapon != nullptr && weapon->parent != nullptr ? resourceGetOutput(weapon->parent) : 0.0f;
}

void stop_mount(const WeaponMount* mount)
{
    if (mount != nullptr && mount->resource != nullptr) {
        resourceStopUse(mount->resource, 0);
    }
}

// The loop follows siblings and the recursion follows children, so the whole tree under the given
// node is changed, along with any siblings of that node.
void set_polygon_look(Object3D* tree)
{
    for (Object3D* n = tree; n != nullptr; n = n->nextSibling) {
        for (int32_t i = 0; i < n->polygonCount; ++i) {
            n->polygons[i].shading = 5;
            n->polygons[i].flags |= 0x100;
        }
        set_polygon_look(n->firstChild);
    }
}

Object3D* load_model(const char* name)
{
    char path[96];
    // The path is cut at the buffer's end when the name is too long, so an overlong name asks for
    // a different file instead of overrunning.
    std::snprintf(path, sizeof path, "objects\\%s.lwo", name);
    Object3D* model = objLoadModel(path, 0.0f, 0.0f, 0.0f);
    if (model != nullptr) {
        set_polygon_look(model);
    }
    return model;
}

const Object3D* default_model()
{
    if (!g_defaultTried) {
        g_defaultTried = true;
        g_default = load_model("trac");
        if (g_default == nullptr) {
            debug_print("ERROR unable to make default tractor object.\n");
        }
    }
    return g_default;
}

Vec3 ship_position(const Ship* ship)
{
    return ship->model != nullptr ? ship->model->position : Vec3{0.0f, 0.0f, 0.0f};
}

float distance(const Vec3& a, const Vec3& b)
{
    return vecDistance(a, b);
}

Vec3 difference(const Vec3& a, const Vec3& b)
{
    return Vec3{a.x - b.x, a.y - b.y, a.z - b.z};
}

// The beam's root at the holder: 2 units below the origin of a ship the view rides in, else its
// emitter point turned into world axes.
Vec3 emitter(const Ship* ship)
{
    Vec3 p = ship_position(ship);
    if (ship->model == nullptr) {
        return p;
    }
    const Mat3& o = ship->model->orientation;
    Vec3 offset;
    if (cameraIsAttachedTo(ship->model) != 0) {
        // Column 1 of the orientation is the ship's own y axis in world space, so the offset
        // follows the ship as it rolls.
        offset = Vec3{o.m[0][1] * -2.0f, o.m[1][1] * -2.0f, o.m[2][1] * -2.0f};
    } else {
        const Vec3 local{ship->tractorEmitter[0], ship->tractorEmitter[1], ship->tractorEmitter[2]};
        matTransform(offset, o, local);
    }
    vecAdd(p, p, offset);
    return p;
}

// Turns the model's z axis toward the point.
void point_at(Object3D* model, const Vec3& target)
{
    Vec3 z = difference(target, model->position);
    const float len = vecLength(z);
    // Two points in the same place give no direction. The model keeps its old orientation, and the
    // division below never sees zero.
    if (!(len > 0.0f)) {
        return;
    }
    vecScale(z, z, 1.0f / len);
    // The helper axis must not run along z, or the cross product shrinks to nothing and x cannot
    // be normalised. Once z is within 0.9 of vertical the x axis takes over.
    const Vec3 up = std::fabs(z.y) < 0.9f ? Vec3{0.0f, 1.0f, 0.0f} : Vec3{1.0f, 0.0f, 0.0f};
    Vec3 x{up.y * z.z - up.z * z.y, up.z * z.x - up.x * z.z, up.x * z.y - up.y * z.x};
    vecScale(x, x, 1.0f / vecLength(x));
    // Both z and x are unit length and at right angles here, so y needs no scaling. For z =
    // (0,0,1) the three axes come out as the identity.
    const Vec3 y{z.y * x.z - z.z * x.y, z.z * x.x - z.x * x.z, z.x * x.y - z.y * x.x};
    const Vec3 axes[3] = {x, y, z};
    for (int a = 0; a < 3; ++a) {
        model->orientation.m[0][a] = axes[a].x;
        model->orientation.m[1][a] = axes[a].y;
        model->orientation.m[2][a] = axes[a].z;
    }
}

// Stretches the model between the two ships: the cross-section runs from sqrt(holder radius) x 50
// at the holder to sqrt(held radius) x 50 at the held ship. brightnessByPlace: the travelling
// glow of a running beam, else a random one.
void shape(TractorBeam* b, bool brightnessByPlace)
{
    Object3D* model = b->model;
    if (model == nullptr || b->source == nullptr) {
        return;
    }
    // The clamp keeps a negative radius out of the square root. Radii of 4 and 9 give widths of
    // 100 and 150, and a point halfway along gets 125.
    const float near = std::sqrt(std::max(b->ship->radius, 0.0f)) * 50.0f;
    const float far = std::sqrt(std::max(b->held->radius, 0.0f)) * 50.0f;
    const int32_t n = std::min(model->pointCount, b->source->pointCount);
    for (int32_t i = 0; i < n; ++i) {
        // Points are computed from the untouched source model each time. Starting from the last
        // frame's result would compound the stretching.
        const Vec3& rest = b->source->points[i];
        // The scale is one over the source's largest z, so m is 1 at the far end and works as the
        // fraction of the way along the beam.
        const float m = rest.z * b->scale;
        const float r = m * (far - near) + near;
        model->points[i] = Vec3{r * rest.x, r * rest.y, m * b->length};
        float light;
        if (brightnessByPlace) {
            // Depends only on m: about 0.03 at the holder, 0.15 halfway and 0.008 at the held
            // ship, so the middle is the brightest.
            light = (m * (m - 0.5f) * 0.5f + (m - 0.5f) * (m - 1.0f) * 2.0f) * 0.03125f +
                    m * (m - 1.0f) * -1.0f * 0.600586f;
        } else {
            light = randomFloat(1.0f);
        }
        if (model->pointAlpha != nullptr) {
            model->pointAlpha[i] = std::min(std::max(light, 0.0f), 1.0f);
        }
    }
    for (int32_t i = 0; i < model->polygonCount; ++i) {
        Polygon& poly = model->polygons[i];
        // Full intensity: the model's own colour glows unshaded.
        poly.luminosity = 1.0f;
        if (!brightnessByPlace || poly.texCoords == nullptr || (poly.flags & 0x200000) == 0) {
            continue;
        }
        for (int k = 0; k < poly.vertexCount; ++k) {
            const int32_t p = poly.pointIndices[k];
            if (p < b->source->pointCount) {
                // Only the second texture coordinate changes, and it grows with the beam's length.
                // With maxV 1 and length 300 the far end gets 300 and the midpoint 150.
                poly.texCoords[2 * k + 1] = b->maxV * (b->scale * b->length * b->source->points[p].z);
            }
        }
    }
}

void place(TractorBeam* b)
{
    if (b->model == nullptr) {
        return;
    }
    // The position has to be set before point_at, which measures the direction from it.
    b->model->position = emitter(b->ship);
    point_at(b->model, ship_position(b->held));
    // The stretched points reach a whole beam length from the model's origin, so the source
    // model's own radius would be far too small.
    b->model->radius = 2.0f * b->length;
    b->model->radiusSquared = b->model->radius * b->model->radius;
}

void unlink_beam(TractorBeam* b)
{
    if (b->prev != nullptr) {
        // The head moves only when this beam is the head. A beam outside the list has no prev
        // either and must not replace it.
        b->prev->next = b->next;
    } else if (g_beams == b) {
        g_beams = b->next;
    }
    if (b->next != nullptr) {
        b->next->prev = b->prev;
    }
    b->next = b->prev = nullptr;
}

void push_front(TractorBeam* b)
{
    b->prev = nullptr;
    b->next = g_beams;
    if (g_beams != nullptr) {
        g_beams->prev = b;
    }
    g_beams = b;
}

// A weapon beam of kind Tractor sounds on its mount; any other beam, shell or field on its ship.
bool sounds_on_mount(const WeaponMount* mount)
{
    return mount != nullptr && (bank_flags(mount) & kBankTractor) != 0;
}

void play_on(const Ship* ship, const WeaponMount* mount, int id)
{
    if (id < 0) {
        return;
    }
    if (sounds_on_mount(mount)) {
        sfxPlayOnObject(mount, kSfxOnMount, id, 1);
    } else {
        sfxPlayOnObject(ship, kSfxOnShip, id, ship == shipGetPlayer() ? 0 : 1);
    }
}

void weapons_report(const char* clip)
{
    sfxQueueSpeech(2, sfxPositionFromName("WEAPONS"), clip, nullptr, nullptr, -1.0f, 10.0f, 5, nullptr, 0);
}

// The full release; quiet leaves the Tractor Beam's use running.
void release(Ship* ship, bool quiet)
{
    // A hold made by a script or a peer on a ship without a Tractor Beam must still come loose.
    if (ship == nullptr || ship->tractorTarget == nullptr) {
        return;
    }
    TractorBeam* b = beam_of(ship);
    // Taken now because the beam is freed further down, while the release sound still needs the
    // mount.
    WeaponMount* mount = b != nullptr ? b->mount : nullptr;
    stop_mount(mount);
    ship->flags2 &= ~kShip2HoldsCage;
    Ship* held = ship->tractorTarget;
    // Another ship may have taken over the hold since, and its link must survive.
    if (held->tractoredBy == ship) {
        held->tractoredBy = nullptr;
    }
    // Cleared before the resource is stopped below. If that stop leads back into release_on_stop,
    // it finds no target and does not release a second time.
    ship->tractorTarget = nullptr;
    tractorPlayReleaseSound(ship, mount);
    tractorBeamFree(ship);
    if (ship->tractorBeam == nullptr) {
        return;
    }
    // tractorUseStep demands a full charge, so the next hold has to charge up from nothing.
    ship->tractorBeam->charge = 0.0f;
    if (!quiet) {
        resourceStopUse(ship->tractorBeam, 0);
    }
}

// ---- Tractor Beam callbacks ----

int allow(Resource*, int, int)
{
    return 1;
}

int nothing(Resource*, int, int)
{
    return 0;
}

int activate_pulse(Resource*, int startsNow, int status)
{
    return startsNow == 1 && status == 0 ? 1 : 0;
}

int release_on_stop(Resource* r, int, int)
{
    // A stop only ends a hold when the use had really started. Going through tractorRelease also
    // tells the other machines when the ship is local.
    if (r->ship != nullptr && r->ship->tractorTarget != nullptr && (r->flags & kResUseStarted) != 0) {
        tractorRelease(r->ship);
    }
    return 0;
}

// The weapon beam's effects for this frame; false when the hold ended.
bool weapon_effects(TractorBeam* b, double now)
{
    const uint32_t flags = bank_flags(b->mount);
    const double elapsed = now - b->start;
    const bool local = is_local(b->ship);
    Resource* weapon = b->mount->resource;
    if ((flags & kBankTurbulence) != 0) {
        if (local) {
            // Strength is a rate per second: a strength of 20 over a frame of 0.05 seconds does 1
            // point of damage, whatever the frame rate.
            shipDamageRandomResource(b->held, weaponGetStrength(weapon) * static_cast<float>(mainGetFrameSeconds()));
        }
        if (local && elapsed > kTurbulenceSeconds) {
            stop_mount(b->mount);
            tractorRelease(b->ship);
            return false;
        }
    }
    if ((flags & kBankCage) != 0) {
        // The flags are set again in each frame on all machines, while the timed ending below is
        // left to the holder's own machine.
        b->ship->flags2 |= kShip2HoldsCage;
        b->held->flags2 |= kShip2Caged;
        // For the first two seconds the held ship's timer is pinned at zero, so it can only begin
        // to count after that.
        if (elapsed < 2.0) {
            b->held->cageTimer = 0.0f;
        }
        if (weapon != nullptr) {
            // Keeps the weapon from charging while its cage is up.
            weapon->charge = 0.0f;
        }
        if (local && elapsed > kCageSeconds) {
            stop_mount(b->mount);
            tractorRelease(b->ship);
            return false;
        }
    }
    if ((flags & kBankPulses) == 0) {
        return true;
    }
    // Pulses fall on multiples of the period on the game clock, not counted from the beam's start.
    // If the period were 2 seconds, a frame from 3.9 to 4.1 would pulse. A long frame that crosses
    // several multiples still gives one pulse.
    if (local && std::floor(now / kPulsePeriodSeconds) != std::floor(b->lastUpdate / kPulsePeriodSeconds)) {
        debug_print("QCB. . . . PULSE!!!!\n");
        tractorPulse(b->ship, b->held, weaponGetStrength(weapon));
    }
    if ((flags & kBankTractor) != 0) {
        const int* set = b->sounds;
        // Entry 3 of the sound set is started again whenever it has run out, so it lasts as long
        // as the hold.
        if (set != nullptr && set[3] >= 0 && sfxIsPlayingOnObject(b->mount, kSfxOnMount, set[3]) == 0) {
            sfxPlayOnObject(b->mount, kSfxOnMount, set[3], 1);
        }
    }
    if (!local || elapsed / kPulsePeriodSeconds < kPulseEndPeriods) {
        return true;
    }
    debug_print("QCB. . .  OFF!!!\n");
    tractorRelease(b->ship);
    return false;
}

// One beam's frame; false when the hold ended.
bool update_beam(TractorBeam* b)
{
    const double now = timeGetSeconds();
    if (b->model != nullptr) {
        b->model->position = emitter(b->ship);
        // Measured from the emitter just set, and needed by both shape and place, so these steps
        // cannot be swapped.
        b->length = distance(b->model->position, ship_position(b->held));
        shape(b, true);
        place(b);
    }
    if (b->mount != nullptr && !weapon_effects(b, now)) {
        return false;
    }
    // Comes after the effects because the pulse test compares the previous time with the present
    // one. It is skipped when the hold ended, as the beam is gone.
    b->lastUpdate = now;
    return true;
}

// Cage beams go first, then the stronger beam. In multiplayer, equal strengths fall back on the
// lower netId, so the order does not depend on how each machine's list was built.
bool before_in_sort(const TractorBeam* a, const TractorBeam* b)
{
    const bool cageA = (bank_flags(a->mount) & kBankCage) != 0;
    const bool cageB = (bank_flags(b->mount) & kBankCage) != 0;
    if (cageA != cageB) {
        return cageA;
    }
    if (a->strength != b->strength) {
        return a->strength > b->strength;
    }
    return netIsMultiplayer() != 0 && a->ship->netId < b->ship->netId;
}

// An insertion sort that relinks the beams in place. Equal beams keep their former order in single
// player, since a beam moves past those it does not beat: strengths 3, 5, 5 become 5, 5, 3 with
// the two fives unswapped.
void sort_by_strength()
{
    TractorBeam* sorted = nullptr;
    for (TractorBeam* b = g_beams; b != nullptr;) {
        // Saved first because the links of b are overwritten below.
        TractorBeam* next = b->next;
        b->strength = tractorStrength(b->ship, b->mount, b->held);
        // Before the first beam it beats.
        TractorBeam* at = sorted;
        TractorBeam* prev = nullptr;
        while (at != nullptr && !before_in_sort(b, at)) {
            prev = at;
            at = at->next;
        }
        b->prev = prev;
        b->next = at;
        if (prev != nullptr) {
            prev->next = b;
        } else {
            sorted = b;
        }
        if (at != nullptr) {
            at->prev = b;
        }
        b = next;
    }
    g_beams = sorted;
}

// True when b is fired by the ship that a holds, when both hold the same ship, or when b holds the
// ship that fires a.
bool contests(const TractorBeam* a, const TractorBeam* b)
{
    return b->ship == a->held || b->held == a->held || b->held == a->ship;
}

// Each beam against every later one: the later (weaker) beam always breaks; the earlier one too
// when it is the newer of the two. Releases happen after the comparisons.
void resolve_contests()
{
    // Both vectors keep their memory between frames. They are shared by all calls, so the function
    // must not be entered again while it runs.
    static std::vector<TractorBeam*> order;
    static std::vector<uint8_t> verdict;  // 0 keep, 1 quiet release, 2 full release
    order.clear();
    for (TractorBeam* b = g_beams; b != nullptr; b = b->next) {
        order.push_back(b);
    }
    verdict.assign(order.size(), 0);
    for (size_t i = 0; i < order.size(); ++i) {
        // A beam that has already lost cannot break others. If A beats B, a beam C contested only
        // by B stays.
        if (verdict[i] != 0) {
            continue;
        }
        for (size_t j = i + 1; j < order.size(); ++j) {
            TractorBeam* a = order[i];
            TractorBeam* b = order[j];
            // A losing beam is broken only on the machine that owns its holder; elsewhere it stays
            // until that machine reports the release.
            if (verdict[j] != 0 || !is_local(b->ship) || !contests(a, b)) {
                continue;
            }
            verdict[j] = 1;
            // Say A has strength 5 and B has 3. If A began at second 10 and B at second 8, both
            // break; if A began at second 6, only B does.
            if (a->start > b->start) {
                sfxPlayOnObject(a->held, kSfxOnShip, kContestLostEffect, 1);
                verdict[i] = 2;
                break;
            }
        }
    }
    for (size_t i = 0; i < order.size(); ++i) {
        // The ship is read before the release, which frees the beam that order[i] points to.
        Ship* ship = order[i]->ship;
        if (verdict[i] == 1) {
            stop_mount(order[i]->mount);
            release(ship, true);
            // The quiet release left the use running, so it is stopped here. By now the ship has
            // no target, so the stop callback has nothing left to release.
            resourceStopUse(ship->tractorBeam, 0);
        } else if (verdict[i] == 2) {
            tractorRelease(ship);
        }
    }
}

}  // namespace

void tractorPulse(Ship* holder, Ship* held, float s)
{
    if (holder == nullptr || held == nullptr) {
        return;
    }
    // The shield facing that lies toward the holder takes the main part of the pulse; its slot
    // number is looked up to find its neighbours and its opposite.
    Resource* facing = shipFacingShield(holder, held);
    int index = -1;
    for (int i = 0; i < kShieldFacings; ++i) {
        if (facing != nullptr && held->shieldFacings[i] == facing) {
            index = i;
        }
    }
    // When the struck facing is missing or empty, the neighbours do not help and the full strength
    // goes to the ship.
    if (facing != nullptr && index >= 0 && facing->charge > 0.0f) {
        float absorbed = 0.0f;
        for (int i = 0; i < kShieldFacings; ++i) {
            Resource* f = held->shieldFacings[i];
            // Facings are stored in opposite pairs, 0 with 1 and 2 with 3, so flipping the lowest
            // bit gives the far side, which is spared.
            if (f == nullptr || i == (index ^ 1)) {
                continue;
            }
            const float before = f->charge;
            // A pulse of 100 puts 34 on the struck facing and 16.5 on each neighbour. With six
            // facings that adds up to 100.
            shieldTakeHit(f, s * (i == index ? 0.34f : 0.165f));
            // Counts what the charge really dropped by, so whatever a weak shield could not take
            // stays in s and strikes the ship below.
            absorbed += before - f->charge;
        }
        s -= absorbed;
    }
    if (s > 0.001f && held->model != nullptr) {
        const Vec3 from = ship_position(holder);
        Vec3 dir = difference(ship_position(held), from);
        const float range = vecLength(dir);
        // Ships at the same point leave the direction at zero rather than dividing by zero.
        if (range > 0.0f) {
            vecScale(dir, dir, 1.0f / range);
        }
        const float start[3] = {from.x, from.y, from.z};
        const float direction[3] = {dir.x, dir.y, dir.z};
        // The setting lasts until it is cleared, so the two calls have to stay paired around the
        // hit.
        phaserSetLocalStrike(1);
        phaserHitShip(held, held->model, holder, start, direction, range, s, 1.0f, 2, 0, nullptr, 0);
        phaserSetLocalStrike(0);
    }
}

void tractorFreeDefaultModel()
{
    objFreeTree(g_default);
    g_default = nullptr;
    // Lets the next request try the file again after a failed load.
    g_defaultTried = false;
}

// Clears earlier state first, so it can be called again. A missing sound file returns -1 with no
// sets loaded; beams still work, because the callers test the set for null.
int tractorInit()
{
    tractorFreeDefaultModel();
    tractorClearSoundSets();
    DbFile* file = trackedDbOpen(mainResolvePath("tracsnd.dat"), "r", __FILE__, __LINE__);
    if (file == nullptr) {
        debug_print("Unable to open tracsnd.dat.\n");
        return -1;
    }
    char line[1024];
    while (db_fgets(line, sizeof line, file) != nullptr) {
        tractorParseSoundSets(line, static_cast<int>(std::strlen(line)));
    }
    trackedDbClose(file);
    return 0;
}

void tractorShutdown()
{
    tractorFreeAll();
    tractorFreeDefaultModel();
    tractorClearSoundSets();
}

// Gives the caller a tree of its own, either freshly loaded or a deep copy of the shared default.
// An unknown name falls back to the default, so null comes back only when that is missing too.
Object3D* tractorLoadObject(const char* name)
{
    if (name == nullptr || name[0] == '\0' || strcasecmp(name, "trac") == 0) {
        const Object3D* d = default_model();
        return d != nullptr ? objDeepCopyTree(d) : nullptr;
    }
    if (Object3D* own = load_model(name)) {
        return own;
    }
    debug_print("Unable to find %s.\n", name);
    const Object3D* d = default_model();
    return d != nullptr ? objDeepCopyTree(d) : nullptr;
}

// Requests are granted and the start of use does nothing, since the real work waits for
// tractorUseStep. Losing power, deactivation and a stop share one handler, so the hold ends with
// the resource whichever way it goes down.
void tractorInstallCallbacks(Ship* ship)
{
    Resource* r = ship != nullptr ? ship->tractorBeam : nullptr;
    if (r == nullptr) {
        return;
    }
    r->callbacks[kResActivateRequest] = allow;
    r->callbacks[kResUseRequest] = allow;
    r->callbacks[kResActivatePulse] = activate_pulse;
    r->callbacks[kResPowerUp] = nothing;
    r->callbacks[kResPowerUpResume] = nothing;
    r->callbacks[kResPowerLost] = release_on_stop;
    r->callbacks[kResDeactivate] = release_on_stop;
    r->callbacks[kResStopUse] = release_on_stop;
    r->callbacks[kResUseStep] = tractorUseStep;
    r->callbacks[kResUseStart] = nothing;
    r->callbacks[kResUseStartAlternate] = nothing;
}

// Beam output times the range factor, and for a Cage also the output of the weapon's group. Output
// 0.8 at range factor 0.5 gives 0.4; a group output of 0.5 halves that to 0.2 for a Cage. Missing
// parts give 0.
float tractorStrength(const Ship* ship, const WeaponMount* mount, Ship* other)
{
    if (ship == nullptr || ship->tractorBeam == nullptr || other == nullptr) {
        return 0.0f;
    }
    float s = resourceGetOutput(ship->tractorBeam);
    if ((bank_flags(mount) & kBankCage) != 0) {
        s *= mount_group_output(mount);
    }
    return s * static_cast<float>(TractorRangeFactor(const_cast<Ship*>(ship), other));
}

void tractorPlayEngageSound(Ship* ship, const WeaponMount* mount)
{
    if (ship == nullptr) {
        return;
    }
    if (const int* set = tractorFindSoundSet(ship, mount)) {
        // Entries 0 and 1 both start here; entry 1 is the one stopped at the release.
        play_on(ship, mount, set[0]);
        play_on(ship, mount, set[1]);
    }
    if (ship->targetShip != nullptr && ship->targetShip == shipGetPlayer()) {
        weapons_report((bank_flags(mount) & kBankCage) != 0 ? "weap01" : "weap00");
    }
}

void tractorPlayReleaseSound(Ship* ship, const WeaponMount* mount)
{
    if (ship == nullptr) {
        return;
    }
    if (const int* set = tractorFindSoundSet(ship, mount)) {
        // The hold sound stops where the engage started it.
        if (set[1] >= 0) {
            // The same choice of object and channel as in play_on; otherwise the stop would miss
            // the sound that is running.
            const bool onMount = sounds_on_mount(mount);
            sfxStopOnObject(onMount ? static_cast<const void*>(mount) : ship, onMount ? kSfxOnMount : kSfxOnShip,
                            set[1], 0);
        }
        play_on(ship, mount, set[2]);
    }
    // Tests the selected target, because release has already cleared tractorTarget when this is
    // called.
    if (ship->targetShip != nullptr && ship->targetShip == shipGetPlayer()) {
        weapons_report("weap02");
    }
}

void tractorEngage(Ship* ship, WeaponMount* mount)
{
    if (ship == nullptr || ship->targetKind != 1 || ship->targetShip == nullptr || ship->targetShip == ship) {
        return;
    }
    Ship* candidate = ship->targetShip;
    // Without a weapon mount, engaging works as a switch: a ship that already holds something lets
    // go and stops there. With a mount the old hold ends and a new one is attempted.
    if (ship->tractorTarget != nullptr && ship->tractorBeam != nullptr) {
        tractorRelease(ship);
        if (mount == nullptr) {
            return;
        }
    }
    // A cage shuts out other holds for both the ship inside it and the ship keeping it.
    if (((ship->flags2 | candidate->flags2) & (kShip2Caged | kShip2HoldsCage)) != 0) {
        return;
    }
    // A weapon of kind Tractor breaks the hold on its own ship outright, without comparing
    // strengths. Other beams have to go through the test below.
    if (ship->tractoredBy != nullptr && (bank_flags(mount) & kBankTractor) != 0) {
        tractorRelease(ship->tractoredBy);
    }
    if (Ship* e = ship->tractoredBy) {
        const TractorBeam* theirs = beam_of(e);
        if (mount == nullptr) {
            // A plain beam cannot start while a weapon beam holds this ship. Against another plain
            // beam it may go on, and the frame's contest pass settles which one stays.
            if (theirs != nullptr && theirs->mount != nullptr) {
                return;
            }
        } else {
            const float mine = tractorStrength(ship, mount, e);
            const float other = tractorStrength(e, theirs != nullptr ? theirs->mount : nullptr, ship);
            // A tie favours the ship that is engaging: at 0.4 against 0.4 the other hold is
            // released.
            if (other > mine) {
                stop_mount(mount);
                resourceStopUse(ship->tractorBeam, 0);
                return;
            }
            tractorRelease(e);
        }
    }
    if (ship->targetKind == 1 && ship->targetShip != nullptr && ship->tractorBeam != nullptr) {
        // Hands the mount over to tractorUseStep, so it must be set before the use begins. Null
        // stands for a plain beam.
        ship->tractorBeam->data.p = mount;
        resourceUse(ship->tractorBeam);
        if (mount != nullptr && mount->resource != nullptr) {
            // The weapon's charge is spent on the request, even if the use step later fails to get
            // a lock.
            mount->resource->charge = 0.0f;
        }
    }
}

// Returns 1 once the beam exists. A failed attempt clears the in-use flag and returns 0, while a
// nonzero status returns 0 and changes nothing.
int tractorUseStep(Resource* r, int status, int)
{
    if (status != 0 || r == nullptr || r->ship == nullptr) {
        return 0;
    }
    Ship* ship = r->ship;
    Ship* target = ship->targetKind == 1 ? ship->targetShip : nullptr;
    const bool destroyed = (r->flags & kResDestroyed) != 0;
    // A resource with no charge capacity never counts as charged, though 0 >= 0 would otherwise
    // pass.
    const bool charged = r->maxCharge != 0.0f && r->charge >= r->maxCharge;
    if (!destroyed && target != nullptr && charged) {
        // A lock failure posts no message from here; it falls through to the end of use below.
        if (TractorLockFailure(target, ship) == 0) {
            if (ship->tractorTarget != nullptr && ship->tractorTarget != target) {
                tractorRelease(ship);
            }
            auto* mount = static_cast<WeaponMount*>(r->data.p);
            tractorPlayEngageSound(ship, mount);
            tractorBeamCreate(ship, target, mount);
            return 1;
        }
    } else {
        // The first cause wins: a destroyed beam is reported even when there is no target. The
        // middle row is left for a beam that has a target but not enough charge.
        const int row = destroyed ? kRowDestroyed : target != nullptr ? kRowStupid : kRowNoTarget;
        shipPostSystemMessage(r, row);
    }
    r->flags &= ~kResInUse;
    return 0;
}

TractorBeam* tractorBeamCreate(Ship* ship, Ship* held, WeaponMount* mount)
{
    if (ship == nullptr || held == nullptr || ship == held) {
        return nullptr;
    }
    // The ship's former hold ends here; its held ship is free.
    if (ship->tractorTarget != nullptr && ship->tractorTarget->tractoredBy == ship) {
        ship->tractorTarget->tractoredBy = nullptr;
    }
    tractorBeamFree(ship);
    // The zeroed memory matters: prev, next, model and maxV are all relied on to start empty.
    auto* b = static_cast<TractorBeam*>(std::calloc(1, sizeof(TractorBeam)));
    if (b == nullptr) {
        return nullptr;
    }
    b->ship = ship;
    b->held = held;
    b->mount = mount;
    // Looked up once: a missing set is reported once, not every frame.
    b->sounds = tractorFindSoundSet(ship, mount);
    const WeaponBank* bank = mount != nullptr ? mount->bank : nullptr;
    if (bank != nullptr && bank->tractorObject != nullptr) {
        b->source = bank->tractorObject;
    } else {
        if (ship->tractorObject == nullptr) {
            // Loaded on first need and kept on the ship, so later holds reuse it.
            ship->tractorObject = tractorLoadObject("trac");
        }
        b->source = ship->tractorObject;
    }
    // A ship without any beam model still holds; nothing is drawn.
    if (b->source != nullptr && b->source->pointCount > 0) {
        // The copy gets reshaped each frame while the source keeps the rest positions. Freeing the
        // beam frees the copy only.
        b->model = objCopyNode(b->source);
        float maxZ = 0.0f;
        for (int32_t i = 0; i < b->source->pointCount; ++i) {
            maxZ = std::max(maxZ, b->source->points[i].z);
        }
        // Maps the model's depth onto 0 to 1: a largest z of 4 gives 0.25. A flat model or one
        // lying behind its origin uses 1 and avoids a division by zero.
        b->scale = maxZ > 0.0f ? 1.0f / maxZ : 1.0f;
        for (int32_t i = 0; i < b->source->polygonCount; ++i) {
            const Polygon& poly = b->source->polygons[i];
            for (int k = 0; poly.texCoords != nullptr && k < poly.vertexCount; ++k) {
                b->maxV = std::max(b->maxV, poly.texCoords[2 * k + 1]);
            }
        }
        b->flicker = static_cast<int8_t*>(std::malloc(static_cast<size_t>(b->source->pointCount)));
        for (int32_t i = 0; b->flicker != nullptr && i < b->source->pointCount; ++i) {
            b->flicker[i] = randomFloat(1.0f) < 0.5f ? -1 : 1;
        }
    }
    // A first value, short by the held ship's radius, which shape and place need at once. For a
    // beam with a model the next update replaces it with the distance from the emitter.
    b->length = distance(ship_position(ship), ship_position(held)) - held->radius;
    shape(b, false);
    place(b);
    b->start = b->lastUpdate = timeGetSeconds();
    ship->tractorTarget = held;
    held->tractoredBy = ship;
    push_front(b);
    ship->tractor = b;
    // Only the holder's own machine announces the hold; a beam created for a remote ship must not
    // be sent back out.
    if (netIsRemoteShip(ship) == 0) {
        netSendTractor(ship, held, 0, b->source);
    }
    return b;
}

// Frees the beam record alone. The tractorTarget and tractoredBy links stay as they are, so ending
// a hold is the work of release.
void tractorBeamFree(Ship* ship)
{
    TractorBeam* b = beam_of(ship);
    if (b == nullptr) {
        return;
    }
    ship->tractor = nullptr;
    // Only beams of the list are this module's to free.
    if (b->prev == nullptr && g_beams != b) {
        return;
    }
    unlink_beam(b);
    if (b->model != nullptr) {
        objFree(b->model);
    }
    std::free(b->flicker);
    std::free(b);
}

TractorBeam* tractorFirstBeam()
{
    return g_beams;
}

TractorBeam* tractorGetBeam(const Ship* ship)
{
    return beam_of(ship);
}

// The message goes out first because release clears the target it names. The -1 marks a release
// where tractorBeamCreate sends 0.
void tractorRelease(Ship* ship)
{
    if (ship != nullptr && ship->tractorTarget != nullptr && netIsRemoteShip(ship) == 0) {
        netSendTractor(ship, ship->tractorTarget, -1, nullptr);
    }
    release(ship, false);
}

// Sends no message and leaves the Tractor Beam in use, so the caller has to deal with both.
void tractorReleaseQuiet(Ship* ship)
{
    release(ship, true);
}

void StopTractoringShip(Ship* ship)
{
    tractorRelease(ship);
}

Ship* tractorGetTarget(const Ship* ship)
{
    return ship != nullptr ? ship->tractorTarget : nullptr;
}

void tractorUpdateAll()
{
    for (TractorBeam* b = g_beams; b != nullptr;) {
        // Read ahead because update_beam frees b when its hold ends.
        TractorBeam* next = b->next;
        update_beam(b);
        b = next;
    }
    for (TractorBeam* b = g_beams; b != nullptr;) {
        TractorBeam* next = b->next;
        // Written as a negated test so that a factor that is not a number also ends the hold.
        if (is_local(b->ship) && !(TractorRangeFactor(b->ship, b->held) > 0.0)) {
            tractorRelease(b->ship);
        }
        b = next;
    }
    // The contest pass takes a beam's place in the list as its rank, so it depends on this sort,
    // and the sort has to see only beams still in range.
    sort_by_strength();
    resolve_contests();
    // Rebuilds the ship links from the surviving beams. A ship has room for one holder, so if two
    // beams still hold it, the later and weaker one is recorded.
    for (TractorBeam* b = g_beams; b != nullptr; b = b->next) {
        b->ship->tractorTarget = b->held;
        b->held->tractoredBy = b->ship;
    }
}

void tractorDrawAll()
{
    for (TractorBeam* b = g_beams; b != nullptr; b = b->next) {
        // A hidden holder's beam is not drawn, but the hold goes on.
        if (b->model != nullptr && (b->ship->flags & kShipHidden) == 0) {
            polyRenderObject(b->model, kRenderUnlit | kRenderNoCull);
        }
    }
}

void tractorShipFreed(Ship* ship)
{
    if (ship == nullptr) {
        return;
    }
    tractorRelease(ship);
    if (ship->tractoredBy != nullptr) {
        tractorRelease(ship->tractoredBy);
    }
    // The ship's death makes every ship forget it, which cuts a tower's link but leaves its beam
    // holding the ship: such a beam goes too, or the next beam update would tie the tower to the
    // freed record again (and the ship pass would update that record as its tow).
    for (TractorBeam* b = g_beams; b != nullptr;) {
        TractorBeam* next = b->next;
        if (b->held == ship && b->ship != ship) {
            // The target is put back because release returns early without one and would leave the
            // beam in the list.
            b->ship->tractorTarget = ship;
            tractorRelease(b->ship);
        }
        b = next;
    }
    // Catches a beam whose ship had already lost its target, in which case the release above did
    // nothing.
    tractorBeamFree(ship);
}

// Skips the release steps: no sounds, no messages, and tractorTarget and tractoredBy are left
// alone. It reads each beam's ship, so it has to run while the ships still exist.
void tractorFreeAll()
{
    while (g_beams != nullptr) {
        TractorBeam* b = g_beams;
        unlink_beam(b);
        if (b->ship != nullptr && b->ship->tractor == b) {
            b->ship->tractor = nullptr;
        }
        objFree(b->model);
        std::free(b->flicker);
        std::free(b);
    }
}

void shipDamageRandomResource(Ship* ship, float amount)
{
    if (ship == nullptr) {
        return;
    }
    Resource* r = nullptr;
    if (ship->peripheralCount > 0 && ship->peripherals != nullptr) {
        auto i = static_cast<int32_t>(randomFloat(static_cast<float>(ship->peripheralCount)));
        // Keeps the index inside the list: with 5 entries, 4.9 becomes 4, and a draw of exactly
        // 5.0 is brought back to 4.
        i = std::min(std::max(i, 0), ship->peripheralCount - 1);
        r = ship->peripherals[i];
    }
    // The hull takes the damage when the ship has no peripherals or the chosen slot is empty.
    if (r == nullptr) {
        r = ship->hull;
    }
    if (r != nullptr) {
        resourceDamage(r, 1, amount);
    }
}

// Gives 1 while this ship is the one holding another. Being held shows in tractoredBy instead.
int tractorIsHeld(const Ship* ship)
{
    return ship != nullptr && ship->tractorTarget != nullptr ? 1 : 0;
}
