/*
 * Runs the ships' beam shots from firing to the damage they do. phaserCreate fills a beam from a
 * mount, reusing a pooled one if it can; phaserLink then puts it into the list that
 * phaserUpdateAll moves and ends. phaserHitTest casts a beam at one ship through phaserHitShip,
 * which settles between shield and hull, and the flag it then sets keeps the beam from dealing its
 * damage again. phaserInit has to come first, as it builds the sine tables and reads the texture
 * list. A version number tells callers when the beams may have changed.
 */
#include "game/ship/phaser.h"

#include "engine/array.h"
#include "engine/light.h"
#include "engine/math.h"
#include "engine/object.h"
#include "engine/poly.h"
#include "engine/texture.h"
#include "game/qvnet/session.h"
#include "game/scene/fire.h"
#include "game/base/dlist.h"
#include "game/base/eventq.h"
#include "game/base/frame.h"
#include "game/base/random.h"
#include "game/base/datafile.h"
#include "game/base/tracked.h"
#include "game/ship/breakdwn.h"
#include "game/ship/damage.h"
#include "game/ship/pointmgr.h"
#include "game/ship/resource.h"
#include "game/ship/shield.h"
#include "game/ship/ship.h"
#include "game/ship/ship_callbacks.h"
#include "game/ship/weapon.h"
#include "game/sound/soundfx.h"
#include "game/space/location.h"
#include "zwk/db.h"
#include "zwk/debug.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <strings.h>

namespace {

// A freed beam is kept for the next one while the pool holds 16 or fewer (so at most 17).
constexpr int kPoolKeep = 16;
constexpr float kContinuousLength = 10.0f;
constexpr float kBoltLength = 800.0f;
// How far a continuous beam's tip runs on past its target before it is held there.
constexpr float kOvershoot = 500.0f;
// Must stay a power of two, because phaserTurn wraps its index with a bit mask.
constexpr int kTableSize = 512;

constexpr WeaponFlagMap kBeamAttributes[] = {
    {kWeaponNotBolt, kBeamContinuous},
    {kWeaponShieldWeapon, kBeamShieldWeapon},
    {kWeaponRadiation, kBeamRadiation},
    {kWeaponBleedThrough, kBeamBleedThrough},
};

PhaserBeam* g_beams = nullptr;
uint32_t g_beam_version = 0;  // see phaserListVersion
PhaserBeam* g_pool = nullptr;
int g_pool_count = 0;
int g_pool_high = 0;
// Set during phaserShutdown so that phaserFree releases beams instead of putting them back into
// the pool being emptied.
bool g_shutting_down = false;
PhaserTexture* g_textures = nullptr;
float g_sine[kTableSize];
float g_cosine[kTableSize];
// While nonzero, strikes by remote ships are treated as local ones; see remoteAttacker.
int g_local_strike = 0;
// The sparks of hull hits, built on the first one.
PuffImageSet* g_spark_puff = nullptr;
constexpr int kBoltSparks = 24;
constexpr float kSparkLift = 5.0f;
constexpr float kSparkSpeed = 50.0f;
constexpr float kSparkScatter = 15.0f;

double g_phaser_light = 1.0;

void copy3(float out[3], const float in[3])
{
    out[0] = in[0];
    out[1] = in[1];
    out[2] = in[2];
}

float distance3(const float a[3], const float b[3])
{
    const float d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    return std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
}

// unit(b - a) into out; the length of b - a.
float unitBetween(float out[3], const float a[3], const float b[3])
{
    const float length = distance3(a, b);
    // Coinciding points give a zero vector and length 0 instead of a division by zero.
    const float inverse = length > 0.0f ? 1.0f / length : 0.0f;
    for (int i = 0; i < 3; ++i) {
        out[i] = (b[i] - a[i]) * inverse;
    }
    return length;
}

void freeTextures()
{
    while (g_textures != nullptr) {
        PhaserTexture* next = g_textures->next;
        for (void* t : g_textures->textures) {
            if (t != nullptr) {
                textureRelease(static_cast<int>(reinterpret_cast<intptr_t>(t)) - 1);
            }
        }
        objFree(g_textures->object);
        std::free(g_textures->name);
        std::free(g_textures);
        g_textures = next;
    }
}

void addTexture(const PhaserTextureLine& line)
{
    auto* entry = static_cast<PhaserTexture*>(std::calloc(1, sizeof(PhaserTexture)));
    if (entry == nullptr) {
        return;
    }
    entry->name = strdup(line.name);
    for (int i = 0; i < line.pairs; ++i) {
        const int index = textureFind(line.colour[i], line.alpha[i], &entry->width[i], &entry->height[i]);
        // Texture indices are kept off by one, so that a null slot means none.
        entry->textures[i] = index >= 0 ? reinterpret_cast<void*>(static_cast<intptr_t>(index) + 1) : nullptr;
    }
    // Slot 1 is looked at before slot 2: filled it gives 4 quads, otherwise a filled slot 2 gives
    // 3, and with neither there are 2.
    entry->quadCount = entry->textures[1] != nullptr ? 4 : entry->textures[2] != nullptr ? 3 : 2;
    // Entries go to the front, so after loading the head, which serves as the default texture, is
    // the last usable line of the file.
    entry->next = g_textures;
    g_textures = entry;
}

// A brown-out lowers the ship's generators to 90 % for 3 seconds.
struct BrownOut {
    Ship* ship;
    float factors[kShipGenerators];
};

void endBrownOut(void* data)
{
    auto* b = static_cast<BrownOut*>(data);
    // The ship may have been freed while the event was waiting, so its pointer is only compared
    // with the living list and not followed until it is found there.
    for (Ship* s = shipNext(nullptr); s != nullptr; s = shipNext(s)) {
        if (s == b->ship && shipIsAlive(s) != 0) {
            for (int g = 0; g < kShipGenerators; ++g) {
                if (s->generators[g] != nullptr) {
                    s->generators[g]->factor = b->factors[g];
                }
            }
        }
    }
    std::free(b);
}

void shipBrownOut(Ship* ship)
{
    auto* b = static_cast<BrownOut*>(std::malloc(sizeof(BrownOut)));
    if (b == nullptr) {
        return;
    }
    b->ship = ship;
    for (int g = 0; g < kShipGenerators; ++g) {
        Generator* generator = ship->generators[g];
        // A missing generator still gets a value, so that the whole array is defined; endBrownOut
        // writes only to generators that exist.
        b->factors[g] = generator != nullptr ? generator->factor : 1.0f;
        if (generator != nullptr) {
            generator->factor *= 0.9f;
        }
    }
    // The event takes over the block, and endBrownOut frees it whether or not the ship is still
    // there.
    eventQueueAdd(endBrownOut, b, 3000, __FILE__, __LINE__);
}

void shipDied(Ship* ship)
{
    phaserShipDied(ship);
}

bool remoteAttacker(const Ship* attacker)
{
    // True for a ship run by another machine in a network game, unless the local-strike switch is
    // on. phaserHitShip then leaves the hull and shield damage alone.
    return attacker != nullptr && g_local_strike == 0 && netIsMultiplayer() != 0 && netIsRemoteShip(attacker) != 0;
}

void shieldWeaponStrike(Ship* ship, Ship* attacker, float amount, int damageType, uint32_t flags, float distance)
{
    const bool remote = remoteAttacker(attacker);
    int weakest = 0;
    float overflow = 0.0f;
    float last = distance;
    // phaserHitTest marks the beam after its first hit, so a continuous beam that stays on the
    // ship has its damage split over the shields only once.
    if ((flags & kBeamDamageDealt) == 0) {
        last = weaponShieldSplit(ship, amount, 1, remote ? 0 : 1, &weakest, &overflow);
    }
    if (!remote) {
        shieldAddGlow(ship, weakest, ship == shipGetPlayer() ? 47 : 43, last);
    }
    shipCallDamageCallbacks(ship, damageType, last, attacker);
}

// Sparks fly from a hull hit along the struck polygon's normal, with the ship's own velocity: a
// burst for a bolt, one a frame for a continuous beam.
void hullSparks(const Ship* ship, const Object3D* node, int polygon, const float point[3], uint32_t flags)
{
    if (node == nullptr || polygon < 0 || polygon >= node->polygonCount) {
        return;
    }
    // If the image set cannot be built, the sparks are left out and the next hit tries again.
    if (g_spark_puff == nullptr) {
        g_spark_puff = pointmgrBuildPuff(0, 1.0f, 0.5f, 0.0f);
        if (g_spark_puff == nullptr) {
            return;
        }
    }
    Vec3 normal;
    // The polygon's normal is in the node's own frame, while the sparks are placed and moved in
    // world space.
    objDirectionToWorld(normal, node, node->polygons[polygon].normal);
    // Rejects a zero length, which the scaling below would divide by, and a NaN as well.
    if (!(vecLength(normal) > 0.0f)) {
        return;
    }
    vecScale(normal, normal, 1.0f / vecLength(normal));
    Vec3 side[2];
    // Two directions at right angles to the normal span the struck surface, and the scatter is
    // applied along them.
    vecAnyPerpendicular(side[0], normal);
    vecCross(side[1], normal, side[0]);
    // The sparks start 5 units off the surface, along its normal.
    const float start[3] = {point[0] + normal.x * kSparkLift, point[1] + normal.y * kSparkLift,
                            point[2] + normal.z * kSparkLift};
    Vec3 velocity;
    vecScale(velocity, normal, kSparkSpeed);
    if (ship->model != nullptr) {
        vecAddTo(velocity, ship->model->worldVelocity);
    }
    const int count = (flags & kBeamContinuous) != 0 ? 1 : kBoltSparks;
    for (int i = 0; i < count; ++i) {
        for (const Vec3& axis : side) {
            Vec3 push;
            vecScale(push, axis, randomFloat(kSparkScatter * 2.0f) - kSparkScatter);
            vecAddTo(velocity, push);
        }
        const float life = randomFloat(0.75f) + 0.75f;
        const float v[3] = {velocity.x, velocity.y, velocity.z};
        // The rate -1/life brings the intensity from 1 to zero just as the lifetime runs out: a
        // life of 1 second gives -1 and 1000 ms.
        pointmgrAddPoint(nullptr, nullptr, start, v, g_spark_puff, 1.0f, -1.0f / life,
                         static_cast<int32_t>(life * 1000.0f), 0);
    }
}

void hullHitEffects(Ship* ship, Ship* attacker, const Object3D* node, int polygon, const float point[3],
                    uint32_t flags)
{
    // Masking both bits and comparing with one asks for a radiation beam that has not dealt its
    // damage yet, so the crew is irradiated once per beam, and never on a hulk.
    if ((ship->flags2 & kShip2Hulk) == 0 && (flags & (kBeamRadiation | kBeamDamageDealt)) == kBeamRadiation) {
        shipApplyRadiation(ship, 0.05f);
        sfxCasualtyReport(ship, attacker);
    }
    hullSparks(ship, node, polygon, point, flags);
}

}  // namespace

void phaserInit()
{
    for (int i = 0; i < kTableSize; ++i) {
        const double a = 2.0 * M_PI * i / kTableSize;
        g_sine[i] = static_cast<float>(std::sin(a));
        g_cosine[i] = static_cast<float>(std::cos(a));
    }
    // Makes a repeated call possible: beams, textures and callbacks of an earlier start are
    // dropped, so nothing is loaded or registered twice.
    phaserShutdown();
    DbFile* file = trackedDbOpen(mainResolvePath("phasrtex.dat"), "r", __FILE__, __LINE__);
    if (file == nullptr) {
        // A missing file is not fatal; the texture list stays empty and beams get a null texture.
        debug_print("***   Warning   ***  Unable to open phasrtex.dat.\n");
    } else {
        char line[256];
        while (db_fgets(line, sizeof line, file) != nullptr) {
            PhaserTextureLine parsed;
            if (phaserParseTextureLine(line, &parsed) != 0) {
                addTexture(parsed);
            }
        }
        trackedDbClose(file);
    }
    // The same handler serves death and deletion, since either one leaves beams pointing at a ship
    // they must let go of.
    shipAddDiedCallback(shipDied);
    shipAddDeleteCallback(shipDied);
}

namespace {

// The entry of that name (case ignored) in the present list; null when there is none.
PhaserTexture* textureNamed(const char* name)
{
    for (PhaserTexture* t = g_textures; t != nullptr && name != nullptr; t = t->next) {
        if (strcasecmp(t->name, name) == 0) {
            return t;
        }
    }
    return nullptr;
}

}  // namespace

PhaserTexture* phaserFindTexture(const char* name)
{
    PhaserTexture* t = name != nullptr && name[0] != '\0' ? textureNamed(name) : nullptr;
    if (t == nullptr) {
        debug_print("Phaser object %s not found, returning default.\n", name != nullptr ? name : "");
        // The head of the list is the fallback, which is null when no texture was loaded.
        return g_textures;
    }
    return t;
}

void phaserTurn(int32_t elapsed, float* sine, float* cosine)
{
    // The mask wraps the time, so one turn takes 512 units: 640 becomes 128, a quarter turn, with
    // sine 1 and cosine 0.
    const int index = elapsed & (kTableSize - 1);
    *sine = g_sine[index];
    *cosine = g_cosine[index];
}

PhaserBeam* phaserNext(PhaserBeam* beam)
{
    return beam == nullptr ? g_beams : beam->next;
}

void phaserLink(PhaserBeam* beam)
{
    dlist::pushFront(g_beams, beam);
    ++g_beam_version;
}

// Changes when a beam is linked, freed or shortened by a hit, and on both sides of an update.
// Anything derived from the list holds only while this number stays the same.
uint32_t phaserListVersion()
{
    return g_beam_version;
}

int phaserCount()
{
    int n = 0;
    for (PhaserBeam* b = g_beams; b != nullptr; b = b->next) {
        ++n;
    }
    return n;
}

int phaserPoolCount()
{
    return g_pool_count;
}

// Builds a beam from the mount's present aim and its bank's settings. The beam is not in the list
// yet: the caller has to pass it to phaserLink before it can move. Null when the mount leads to no
// ship or memory runs out.
PhaserBeam* phaserCreate(WeaponMount* mount)
{
    WeaponBank* bank = mount != nullptr ? mount->bank : nullptr;
    Ship* ship = bank != nullptr ? bank->ship : nullptr;
    if (ship == nullptr) {
        return nullptr;
    }
    PhaserBeam* beam = g_pool;
    if (beam != nullptr) {
        g_pool = beam->next;
        --g_pool_count;
    } else {
        beam = static_cast<PhaserBeam*>(std::malloc(sizeof(PhaserBeam)));
        if (beam == nullptr) {
            return nullptr;
        }
    }
    // A pooled beam still holds its last shot, so everything is zeroed; elapsed, the flags and
    // lastPassed rely on starting from here.
    std::memset(static_cast<void*>(beam), 0, sizeof *beam);
    // The entry is found again by the bank's name: the list is read anew each time space is entered,
    // so an entry kept from the ship's load may be gone (or the ship loaded before the list was).
    PhaserTexture* named = textureNamed(bank->kindName);
    bank->beamTexture = named != nullptr ? named : g_textures;
    beam->texture = static_cast<PhaserTexture*>(bank->beamTexture);
    beam->targetShip = ship->targetKind == 1 ? ship->targetShip : nullptr;
    if ((bank->flags & kWeaponBrownOut) != 0) {
        shipBrownOut(ship);
    }
    if ((bank->flags & kWeaponBreakdownStress) != 0) {
        shipAddBreakdownRisk(ship, 0.02);
    }
    beam->flags = weaponTranslateFlags(bank->flags, kBeamAttributes, static_cast<int>(std::size(kBeamAttributes)));
    // Each beam is either continuous or a bolt, and later code tests either bit on that basis.
    if ((beam->flags & kBeamContinuous) == 0) {
        beam->flags |= kBeamBolt;
    }
    beam->length = (beam->flags & kBeamContinuous) != 0 ? kContinuousLength : kBoltLength;
    weaponMountWorldPosition(mount, beam->start);
    Vec3 local{beam->start[0], beam->start[1], beam->start[2]};
    if (ship->model != nullptr) {
        // The muzzle is also kept in the ship's frame, so that moveContinuous can find it again
        // after the ship has moved or turned.
        objPointToLocal(local, ship->model, local);
    }
    beam->shipStart[0] = local.x;
    beam->shipStart[1] = local.y;
    beam->shipStart[2] = local.z;
    const float zero[3] = {0.0f, 0.0f, 0.0f};
    unitBetween(beam->direction, zero, mount->aim);
    // With this bit the target is a point along the aim at the bank's range: from the origin, aim
    // (0, 0, 1) and range 3000 give (0, 0, 3000). Otherwise the mount's own target point is used.
    if ((mount->flags & 0x1) != 0) {
        for (int i = 0; i < 3; ++i) {
            beam->target[i] = beam->start[i] + mount->aim[i] * bank->range;
        }
    } else {
        copy3(beam->target, mount->target);
    }
    beam->mount = mount;
    beam->speed = static_cast<float>(mount->speed);
    for (int i = 0; i < 3; ++i) {
        beam->velocity[i] = beam->direction[i] * beam->speed;
        beam->end[i] = beam->start[i] + beam->direction[i] * beam->length;
    }
    copy3(beam->previousEnd, beam->start);
    const float intensity = static_cast<float>(g_phaser_light);
    // The lights are made even when phaser lights are off, then with intensity 0.
    beam->endLight = lightNew(intensity, beam->end[0], beam->end[1], beam->end[2]);
    beam->startLight = lightNew(intensity, beam->start[0], beam->start[1], beam->start[2]);
    for (Light* light : {beam->endLight, beam->startLight}) {
        if (light != nullptr) {
            lightSetColor(light, bank->colour[0], bank->colour[1], bank->colour[2]);
        }
    }
    beam->pulseDuration = bank->pulseDuration;
    // Pulses per second from a duration in milliseconds, 500 ms giving 2; a duration of 0 gives 0
    // instead of dividing by it.
    beam->inversePulse = bank->pulseDuration != 0 ? 1000.0f / static_cast<float>(bank->pulseDuration) : 0.0f;
    beam->strength = beam->initialStrength = weaponGetStrength(mount->resource);
    for (int i = 0; i < 3; ++i) {
        // The masks keep the sector within 0 to 3 and the system within 0 to 31.
        beam->sector[i] = ship->sector[i] & 3;
        beam->system[i] = ship->system[i] & 31;
    }
    beam->ship = ship;
    weaponPlayFireSound(mount);
    return beam;
}

void phaserFree(PhaserBeam* beam)
{
    if (beam == nullptr) {
        return;
    }
    // Has to come before the pool reuses the next pointer as its own link.
    dlist::unlink(g_beams, beam);
    ++g_beam_version;
    lightFree(beam->endLight);
    lightFree(beam->startLight);
    // Cleared so that a pooled beam holds no pointer to a light already freed.
    beam->endLight = beam->startLight = nullptr;
    if (g_shutting_down || g_pool_count > kPoolKeep) {
        std::free(beam);
        return;
    }
    beam->next = g_pool;
    g_pool = beam;
    ++g_pool_count;
    if (g_pool_count > g_pool_high) {
        g_pool_high = g_pool_count;
    }
}

namespace {

// The beam is over: its time is up, a bolt has struck, or a continuous beam left its mount's arc.
bool beamEnds(const PhaserBeam* beam)
{
    // The duration is compared before the beam moves, so one with a pulse duration of 0 goes at
    // its first update.
    if (beam->elapsed >= beam->pulseDuration) {
        return true;
    }
    if ((beam->flags & (kBeamBolt | kBeamHit)) == (kBeamBolt | kBeamHit)) {
        return true;
    }
    if ((beam->flags & kBeamContinuous) != 0 && beam->mount != nullptr) {
        float axis[3];
        weaponMountWorldAxis(beam->mount, axis);
        const float dot = axis[0] * beam->direction[0] + axis[1] * beam->direction[1] + axis[2] * beam->direction[2];
        // Both sides are cosines, so a larger dot product means closer to the mount's axis: for a
        // limit of 0.5 the beam lasts while it is within 60 degrees. Written as a negation, it
        // also ends a beam whose dot product is NaN.
        return !(dot > beam->mount->arcCos);
    }
    return false;
}

// Re-anchors the start to the moving ship and carries the tip through three stages: flying out,
// running on past the target, and held 500 units beyond it. The stages are kept in the reached and
// locked flags and only go forward.
void moveContinuous(PhaserBeam* beam, float seconds)
{
    if (beam->ship != nullptr && beam->ship->model != nullptr) {
        Vec3 start{beam->shipStart[0], beam->shipStart[1], beam->shipStart[2]};
        objPointToWorld(start, beam->ship->model, start);
        beam->start[0] = start.x;
        beam->start[1] = start.y;
        beam->start[2] = start.z;
    }
    float u[3];
    unitBetween(u, beam->start, beam->target);
    if ((beam->flags & kBeamLocked) != 0) {
        for (int i = 0; i < 3; ++i) {
            beam->end[i] = beam->target[i] + u[i] * kOvershoot;
        }
    } else if ((beam->flags & kBeamReached) != 0) {
        // The tip is put back on the line from muzzle to target each frame, so only its distance
        // past the target carries over: 120 units past, at speed 1000 for 0.1 seconds, becomes
        // 220.
        float d = distance3(beam->end, beam->target) + seconds * beam->speed;
        if (d >= kOvershoot) {
            beam->flags |= kBeamLocked;
        }
        for (int i = 0; i < 3; ++i) {
            beam->end[i] = beam->target[i] + u[i] * d;
        }
    } else {
        for (int i = 0; i < 3; ++i) {
            beam->end[i] += beam->velocity[i] * seconds;
        }
        const float past[3] = {beam->end[0] - beam->target[0], beam->end[1] - beam->target[1],
                               beam->end[2] - beam->target[2]};
        // Positive once the tip has crossed the plane through the target at right angles to the
        // beam, so a tip passing beside the target counts too.
        const float along = past[0] * beam->direction[0] + past[1] * beam->direction[1] + past[2] * beam->direction[2];
        if (along > 0.0f) {
            beam->flags |= kBeamReached;
            // A fast beam can pass the target and the whole overshoot in one frame; it is then
            // pulled back to the limit and locked at once.
            if (distance3(beam->end, beam->target) >= kOvershoot) {
                for (int i = 0; i < 3; ++i) {
                    beam->end[i] = beam->target[i] + beam->direction[i] * kOvershoot;
                }
                beam->flags |= kBeamLocked;
            }
        }
    }
    // Start and tip have both moved by now, so direction and length are taken anew; the arc test
    // and the hit test read them.
    beam->length = unitBetween(beam->direction, beam->start, beam->end);
}

}  // namespace

void phaserUpdateAll()
{
    // Raised before the walk and again after it, so that anything derived from the beams during
    // the update also counts as out of date.
    ++g_beam_version;
    const uint32_t ms = mainGetFrameMs();
    const float seconds = static_cast<float>(ms) * 0.001f;
    for (PhaserBeam* beam = g_beams; beam != nullptr;) {
        // Read in advance, because phaserFree reuses or releases the beam's link.
        PhaserBeam* next = beam->next;
        if (beamEnds(beam)) {
            phaserFree(beam);
            beam = next;
            continue;
        }
        // A new beam stays at the muzzle for its first update and keeps its start light; from the
        // next one on it moves and that light is gone.
        if (beam->elapsed > 0) {
            lightFree(beam->startLight);
            beam->startLight = nullptr;
            // Keeps where the tip was before this step; on a new beam it is the muzzle instead.
            copy3(beam->previousEnd, beam->end);
            if ((beam->flags & kBeamBolt) != 0) {
                // A bolt keeps its length, so both ends move by the same step: at speed 5000 a 20
                // ms frame adds 100 units.
                for (int i = 0; i < 3; ++i) {
                    beam->start[i] += beam->velocity[i] * seconds;
                    beam->end[i] += beam->velocity[i] * seconds;
                }
            } else {
                moveContinuous(beam, seconds);
            }
            if (beam->endLight != nullptr) {
                lightSetPositionXYZ(beam->endLight, beam->end[0], beam->end[1], beam->end[2]);
            }
        }
        beam->elapsed += static_cast<int32_t>(ms);
        ++beam->frames;
        beam = next;
    }
    ++g_beam_version;
}

void phaserShipDied(Ship* ship)
{
    for (PhaserBeam* beam = g_beams; beam != nullptr;) {
        PhaserBeam* next = beam->next;
        // Both references are cleared in every beam, whoever fired it, because the ship may be
        // about to be freed.
        if (beam->lastPassed == ship) {
            beam->lastPassed = nullptr;
        }
        if (beam->targetShip == ship) {
            beam->targetShip = nullptr;
        }
        if (beam->ship == ship) {
            // A continuous beam hangs from its mount and cannot outlive the ship.
            if ((beam->flags & kBeamContinuous) != 0) {
                phaserFree(beam);
            } else {
                // The mount goes with its ship: the bolt flies on without either.
                beam->ship = nullptr;
                beam->mount = nullptr;
            }
        }
        beam = next;
    }
}

void phaserShutdown()
{
    g_shutting_down = true;
    while (g_beams != nullptr) {
        phaserFree(g_beams);
    }
    // Beams freed while the flag is set bypass the pool, so what is left in it comes from earlier
    // frees.
    while (g_pool != nullptr) {
        PhaserBeam* next = g_pool->next;
        std::free(g_pool);
        g_pool = next;
    }
    g_pool_count = 0;
    g_shutting_down = false;
    // The textures go after the beams, since each beam points to an entry of this list.
    freeTextures();
    pointmgrFreePuff(g_spark_puff);
    g_spark_puff = nullptr;
    shipRemoveDiedCallback(shipDied);
    shipRemoveDeleteCallback(shipDied);
    debug_print("Max free phasers entries %d\n", g_pool_high);
}

void phaserSetLocalStrike(int on)
{
    g_local_strike = on;
}

// Casts a ray at a ship and deals with what it meets. Returns 2 for a shield hit, 1 for a hull
// hit, -1 when the object given is missed or null, and -2 when the ship is null or the attacker
// itself, or when the ray went through a shield but missed the hull.
int phaserHitShip(Ship* ship, Object3D* hitObject, Ship* attacker, const float rayStart[3],
                  const float rayDirection[3], float maxLength, float strength, float scale, int damageType,
                  int bleed, float* outDistance, uint32_t flags)
{
    if (ship == nullptr || ship == attacker) {
        return -2;
    }
    if (hitObject == nullptr) {
        return -1;
    }
    const Object3D* mesh = shieldGetMesh(ship);
    const bool onShield = hitObject == mesh;
    const Vec3 origin{rayStart[0], rayStart[1], rayStart[2]};
    const Vec3 direction{rayDirection[0], rayDirection[1], rayDirection[2]};
    int polygon = -1;
    Object3D* node = nullptr;
    float distance = objRayIntersect(origin, direction, hitObject, &polygon, &node, onShield ? 0x103 : 0x113);
    // The negated test also throws out a NaN distance, which a plain less-than would let through.
    if (polygon < 0 || !(distance >= 0.0f) || distance > maxLength) {
        return -1;
    }
    if (outDistance != nullptr) {
        *outDistance = distance;
    }
    float point[3];
    for (int i = 0; i < 3; ++i) {
        point[i] = rayStart[i] + rayDirection[i] * distance;
    }
    const bool hulk = (ship->flags2 & kShip2Hulk) != 0;
    // Shield weapons end here on shield and hull hits alike; against a hulk they go on as ordinary
    // beams.
    if ((flags & kBeamShieldWeapon) != 0 && !hulk) {
        shieldWeaponStrike(ship, attacker, scale * strength, damageType, flags, distance);
        return 2;
    }
    Resource* facing = onShield ? shieldFacingAt(ship, point) : nullptr;
    bool onHull = !onShield;
    // A hulk's shield, or a facing without charge, stops nothing, so the same ray is cast again at
    // the hull.
    if (onShield && (hulk || facing == nullptr || !(facing->charge > 0.0f))) {
        // The shield's polygon number must not survive into the second cast, where it would index
        // the hull's polygons.
        polygon = -1;
        distance = objRayIntersect(origin, direction, ship->model, &polygon, &node, 0x113);
        if (polygon < 0 || !(distance >= 0.0f) || distance > maxLength) {
            return -2;
        }
        if (outDistance != nullptr) {
            *outDistance = distance;
        }
        for (int i = 0; i < 3; ++i) {
            point[i] = rayStart[i] + rayDirection[i] * distance;
        }
        onHull = true;
    }
    const float amount = scale * strength;
    const bool remote = remoteAttacker(attacker);
    if (onHull) {
        // Sparks and radiation come before the test below, so they also appear for a remote
        // attacker and on later frames of a beam that has already dealt its damage.
        hullHitEffects(ship, attacker, node != nullptr ? node : hitObject, polygon, point, flags);
        if (remote || (flags & kBeamDamageDealt) != 0) {
            return 1;
        }
        shipDamageAtPolygon(ship, polygon, amount, node, attacker, damageType, bleed);
        fireAddExplosion(ship->model, nullptr, 0, point, ship->quadrant, ship->sector, ship->system, 1.0f, 1, 2,
                         ship == shipGetPlayer() ? 48 : 44, nullptr);
        return 1;
    }
    if (!remote) {
        shieldAddGlow(ship, polygon, -1, amount);
        // On this path the facing is not null and still holds charge, as the other cases went to
        // the hull above; a beam that stays on the shield keeps it glowing but drains it only
        // once.
        if ((flags & kBeamDamageDealt) == 0) {
            shieldAbsorbHit(facing, 2, amount, bleed, origin, direction, polygon, attacker,
                            (flags & kBeamBleedThrough) != 0 ? 1 : 0, (flags & kBeamSilent) != 0 ? 1 : 0);
        }
    }
    return 2;
}

// Tests one beam against one ship and writes the outcome back into the beam. The attacker may be
// null here, for a bolt whose ship has died.
int phaserHitTest(Ship* ship, PhaserBeam* beam, const float start[3], float length, Object3D* hitObject)
{
    if (beam == nullptr) {
        return -1;
    }
    float distance = 0.0f;
    const int result = phaserHitShip(ship, hitObject, beam->ship, start, beam->direction, length, beam->strength,
                                     1.0f, 2, 0, &distance, beam->flags);
    if (result >= 0) {
        for (int i = 0; i < 3; ++i) {
            // The beam is cut short at the point struck, with its length counted from the start
            // passed in.
            beam->end[i] = start[i] + beam->direction[i] * distance;
        }
        beam->length = distance;
        // The hit bit makes beamEnds finish a bolt at the next update, while the dealt bit lets a
        // continuous beam go on without hurting again.
        beam->flags |= kBeamHit | kBeamDamageDealt;
        ++g_beam_version;
    } else if (result == -2) {
        // Recorded so that a ship the beam went through, or the one that fired it, can be told
        // from a plain miss.
        beam->lastPassed = ship;
    }
    return result;
}

void phaserLoadTextures()
{
    // A reload is a full restart: beams in flight are freed as well, as they point into the old
    // texture list.
    phaserInit();
}

void phaserFreeModel() {}

void phaserFreeAll()
{
    phaserShutdown();
}

void phaserLightsOn()
{
    g_phaser_light = 1.0;
}

// Only beams fired from now on are affected; lights already made keep their intensity.
void phaserLightsOff()
{
    g_phaser_light = 0.0;
}

double phaserLightIntensity()
{
    return g_phaser_light;
}
