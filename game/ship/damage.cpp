/*
 * Turns a hit on a model polygon or a damage area into lost efficiency, failed systems and, at
 * worst, the death of the ship. A polygon hit is looked up as area numbers, handed to the owning
 * machine when the ship is remote, and otherwise given to the damageCallback of the resources in
 * the area. Bled damage is divided between hull and systems, then moves along the resource tree by
 * the fractions in the DamageParameters records. It ends in resourceTakeDamage, which fails and
 * destroys a system at 0 efficiency. The records live in g_shipRecords and have to outlive the
 * resources that point at them.
 */
#include "game/ship/damage.h"
#include "game/ship/team.h"

#include "engine/poly.h"
#include "game/ai/targeting/resparams.h"
#include "engine/math.h"
#include "game/qvnet/session.h"
#include "game/scene/debris.h"
#include "game/scene/fire.h"
#include "game/scene/lw.h"
#include "game/base/random.h"
#include "game/base/tracked.h"
#include "game/ship/damage_defaults.h"
#include "game/ship/damage_stats.h"
#include "game/ship/emitters.h"
#include "game/ship/pointmgr.h"
#include "game/ship/report.h"
#include "game/ship/resource.h"
#include "game/ship/resource/people.h"
#include "game/ship/resource_state.h"
#include "game/ship/ship.h"
#include "game/ship/ship_callbacks.h"
#include "game/ship/ship_death.h"
#include "game/sound/soundfx.h"
#include "zwk/debug.h"
#include "zwk/text.h"

#include <cstdint>
#include <cstdlib>
#include <deque>
#include <unordered_map>
#include <string>

namespace {

// Stable addresses: resources point into it.
std::deque<DamageParameters> g_shipRecords;

// Records made for named defaults, by default.
std::unordered_map<const RDamageParameterDefault*, DamageParameters*> g_namedRecords;

// Set while a bleed passes its share on, so the hull's own bleed does not bleed back.
bool g_bleeding = false;

// A resource without a record passes nothing on, the same as one on the shared default.
float to_parent(const Resource* r)
{
    return r->damageParams != nullptr ? r->damageParams->toParent : 0.0f;
}

// Read from the child that receives, not from the parent that gives, so siblings can take
// different shares of one hit.
float to_children(const Resource* r)
{
    return r->damageParams != nullptr ? r->damageParams->toChildren : 0.0f;
}

// Without a player ship no report is posted.
void post(Resource* r, int row)
{
    if (shipGetPlayer() != nullptr) {
        shipPostReport(resourceFindReportSet(r), r->ship, r, row, nullptr, __FILE__, __LINE__);
    }
}

// Climbs from r towards the root. With a null hull the answer is false, because the loop ends
// before p could match it.
bool is_hull_or_below(const Resource* r, const Resource* hull)
{
    for (const Resource* p = r; p != nullptr; p = p->parent) {
        if (p == hull) {
            return true;
        }
    }
    return false;
}

// Moves whole people, plus one more with the chance of the fraction left over; the number moved.
int casualties(PeopleGroup* group, float amount, int to)
{
    const int whole = static_cast<int>(amount);
    int moved = whole;
    if (amount - static_cast<float>(whole) > randomFloat(1.0f)) {
        ++moved;
    }
    if (moved > 0) {
        PeopleTransfer(group, kPeopleHealthy, to, moved);
        statsAddCasualties(to, moved);
    }
    return whole;
}

// Three draws in turn, each from what the whole people of the draw before left over. With h = 10,
// 3.9 wounds 3 and perhaps a fourth; 7 are left, and 2.94 makes 2 critical and perhaps a third; 5
// are left, and 0.95 kills one person at most. The extra person of a draw is not taken off the
// remainder.
void wound_crew(Ship* ship, float amount)
{
    // A medical system with maxCharge 0.25 lets 75 % of the harm through; a ship without one takes
    // it in full.
    const float medical = ship->medical != nullptr ? 1.0f - ship->medical->maxCharge : 1.0f;
    const float h = amount * medical * ship->hullHitsCrewFactor;
    // The negated test stops a NaN as well as zero and negative amounts.
    if (!(h > 0.0f)) {
        return;
    }
    const int k1 = casualties(ship->crew, h * 0.39f, kPeopleWounded);
    const float r = h - static_cast<float>(k1);
    if (r <= 0.0f) {
        return;
    }
    const int k2 = casualties(ship->crew, r * 0.42f, kPeopleCritical);
    const float r2 = r - static_cast<float>(k2);
    if (r2 > 0.0f) {
        casualties(ship->crew, r2 * 0.19f, kPeopleDead);
    }
}

// The kill is marked in the statistics on every call, before the tests that can end it early. In a
// network game only the ship's owner goes on to the explosion. It reads and sends the random seed
// before shipExplode, because random draws made in between would change it.
void ship_dies(Ship* ship)
{
    statsMarkKilled();
    if (textSameNoCase(ship->name, "external camera") || (ship->flags & kShipDying) != 0) {
        return;
    }
    ship->explosionSeed = 0;
    if (netIsMultiplayer() != 0) {
        if (netIsRemoteShip(ship) != 0) {
            return;
        }
        ship->explosionSeed = randomGetSeed();
        netSendShipSeed(ship, 0);
    }
    shipExplode(ship);
}

// For callers that have already multiplied in r's own downward share: r takes the amount as it is,
// and only its children apply their shares. Calling resourceSpreadDamageDown on r instead would
// apply that share twice.
void hurt(Resource* r, float amount)
{
    resourceTakeDamage(r, amount);
    for (int i = 0; i < r->numResources; ++i) {
        resourceSpreadDamageDown(r->subresources[i], amount);
    }
}

}  // namespace

void damageParamsReadShip(Ship* ship, const char* line)
{
    if (ship == nullptr || line == nullptr) {
        return;
    }
    std::string fields[4];
    int count = 0;
    // Each colon closes a field and so does the end of the line, so a complete line brings count
    // to 4: "Hull:0.5:0.25:1" has three colons plus the end. Text after a fourth colon is not
    // read.
    for (const char* p = line; count < 4; ++p) {
        if (*p == ':' || *p == '\0') {
            ++count;
            if (*p == '\0') {
                break;
            }
        } else if (!(fields[count].empty() && *p == ' ')) {
            // Only spaces at the start of a field are dropped; those inside or after a name stay
            // part of it.
            fields[count] += *p;
        }
    }
    Resource* r = shipFindResource(ship, fields[0].c_str());
    if (r == nullptr || count < 4) {
        debugPrintf("damageParamsReadShip: ship %s: line %s dropped\n", ship->name, line);
        return;
    }
    // atof turns text that is not a number into 0, so such a fraction moves no damage but does not
    // drop the line.
    DamageParameters params{1, static_cast<float>(std::atof(fields[1].c_str())),
                            static_cast<float>(std::atof(fields[2].c_str())),
                            static_cast<float>(std::atof(fields[3].c_str()))};
    g_shipRecords.push_back(params);
    // A second line for the same resource repoints it; the earlier record stays in the deque until
    // damageParamsFreeAll.
    r->damageParams = &g_shipRecords.back();
}

// There is one object for the whole program, and resolve compares addresses with it to tell a
// resource still on the default from one with its own record.
const DamageParameters* damageParamsDefault()
{
    static const DamageParameters shared{};
    return &shared;
}

namespace {

// A resource with its own record keeps it, but its children are still visited. Null and the shared
// default are treated alike, and afterwards damageParams is not null on the resources visited.
void resolve(Resource* r)
{
    if (r->damageParams == damageParamsDefault() || r->damageParams == nullptr) {
        const RDamageParameterDefault* named = resourceFindDamageParameters(r->name);
        if (named == nullptr) {
            debug_print("Unable to find default damage parameters for %s on %s.\n", r->name,
                        r->ship != nullptr ? r->ship->name : "");
            debug_print("Using trivial defaults.\n");
            r->damageParams = damageParamsDefault();
        } else {
            // One record per named default, shared by every resource of that name.
            auto found = g_namedRecords.find(named);
            if (found == g_namedRecords.end()) {
                g_shipRecords.push_back(DamageParameters{0, named->damageHurtsParent, named->parentDamageHurtsMe,
                                                         named->parentDamageControlHelpsMe});
                found = g_namedRecords.emplace(named, &g_shipRecords.back()).first;
            }
            r->damageParams = found->second;
        }
    }
    for (int i = 0; i < r->numResources; ++i) {
        resolve(r->subresources[i]);
    }
}

}  // namespace

void damageParamsResolve(Resource** resources, int count)
{
    for (int i = 0; resources != nullptr && i < count; ++i) {
        if (resources[i] != nullptr) {
            resolve(resources[i]);
        }
    }
}

// A damageParams that points at one of these records dangles afterwards. The map has to be emptied
// along with the deque, or a later resolve would hand out freed records.
void damageParamsFreeAll()
{
    g_namedRecords.clear();
    g_shipRecords.clear();
}

namespace {

float g_difficultyDamageFactor = 1.0f;

// The player's ship and a ship hostile to it, either way round.
bool player_against_hostile(const Ship* ship, const Ship* attacker)
{
    const Ship* player = shipGetPlayer();
    if (attacker == nullptr || player == nullptr || (ship != player && attacker != player)) {
        return false;
    }
    const Ship* other = ship == player ? attacker : ship;
    return teamGetRelationship(player->team, other->team) == kTeamHostile;
}

}  // namespace

void shipSetDifficultyDamageFactor(float factor)
{
    g_difficultyDamageFactor = factor;
}

float shipGetDifficultyDamageFactor()
{
    return g_difficultyDamageFactor;
}

// A hulk loses plain hit points and skips the area number, the callbacks and the difficulty
// factor. Otherwise each resource of the area that is not exempt gets the full amount, not a share
// of it.
void shipDamageArea(Ship* ship, int area, float amount, Ship* attacker, int type, int mode, int runCallbacks)
{
    if (ship == nullptr) {
        return;
    }
    if (ship == shipGetPlayer() && shipIsInvulnerable() != 0) {
        return;
    }
    if ((ship->flags2 & kShip2Hulk) != 0) {
        shipTakeHitPoints(ship, amount);
        return;
    }
    if ((ship->flags & kShipHidden) != 0) {
        debug_print("Hidden ship %s took damage from %s\n", ship->name, attacker != nullptr ? attacker->name : "");
        return;
    }
    // Peers and scripts name areas by number: one the ship lacks would index past its table.
    if (area < 0 || area > ship->damageAreaCount) {
        debug_print("shipDamageArea: ship %s has no damage area %d\n", ship->name, area);
        return;
    }
    if (attacker != nullptr) {
        ship->lastAttacker = attacker;
    }
    // Scaled before the callbacks, so they hear the same amount the resources get: with a factor
    // of 1.5 a hit of 40 counts as 60.
    if (player_against_hostile(ship, attacker)) {
        amount *= g_difficultyDamageFactor;
    }
    if (runCallbacks != 0) {
        shipCallDamageCallbacks(ship, type, amount, attacker);
    }
    // Area 0 passes the range test above, so a hit on no area still records its attacker and can
    // run the callbacks before it ends here.
    if (area == 0 || ship->damageAreas == nullptr) {
        return;
    }
    // Hits are filed under the ship that was hit.
    statsSetDefender(ship);
    const DamageArea& a = ship->damageAreas[area - 1];
    for (int i = 0; i < a.count; ++i) {
        Resource* r = a.resources[i];
        if (r == nullptr || (r->flags & kResHitThisBlast) != 0 ||
            ((mode == 0 || mode == 2) && (r->flags & kResImmuneDirect) != 0) ||
            (type == 2 && (r->flags & kResImmuneBeams) != 0) ||
            (type == 1 && (r->flags & kResImmuneProjectiles) != 0)) {
            continue;
        }
        // A resource listed in several areas is passed over when the next area of the same blast
        // is dealt. This function only sets the mark; it must be cleared between blasts for the
        // resource to be hit again.
        if ((r->flags & kResSingleHit) != 0) {
            r->flags |= kResHitThisBlast;
        }
        if (r->damageCallback != nullptr) {
            r->damageCallback(r, mode, amount);
        }
    }
}

// Splits the amount, then carries the part r keeps up to its ancestors and down to its children. A
// hit of 100 in mode 0 on a system outside the hull's tree sends 25 to the hull and leaves 75; a
// hit on the hull or below it sends 10 to a random peripheral and leaves 90. The result is 0 on
// every path, so it tells the caller nothing.
int resourceBleedDamage(Resource* r, int mode, float amount)
{
    if (r == nullptr || r->ship == nullptr) {
        return 0;
    }
    if ((mode == 0 || mode == 2) && (r->flags & kResImmuneDirect) != 0) {
        return 0;
    }
    Ship* ship = r->ship;
    ship->damageVisibility = static_cast<float>(ResourceTuning().SensorBoostForSeeingDamagedShips);
    float d = amount;
    // Mode 2 skips both this split and the armour test further down. Peripheral damage is dealt in
    // mode 2, and g_bleeding stays set during the callbacks run here, so one hit is split only
    // once.
    if (mode != 2 && !g_bleeding) {
        g_bleeding = true;
        Resource* hull = ship->hull;
        if (!is_hull_or_below(r, hull) && hull != nullptr) {
            debug_print("%s bleeds %g to hull.\n", r->name, static_cast<double>(d * 0.25f));
            if (hull->damageCallback != nullptr) {
                hull->damageCallback(hull, mode, d * 0.25f);
            }
            d *= 0.75f;
        } else if (hull != nullptr) {
            if (ship->peripheralCount <= 0 || ship->peripherals == nullptr) {
                debug_print("No resources on %s marked for hull damage.", ship->name);
            } else {
                const int i = static_cast<int>(randomFloat(static_cast<float>(ship->peripheralCount)));
                // An index equal to the count, or an empty slot, gives null, and then nothing is
                // taken off d.
                Resource* p = i >= 0 && i < ship->peripheralCount ? ship->peripherals[i] : nullptr;
                if (p != nullptr) {
                    debug_print("%s does %g peripheral damage to %s.", r->name, static_cast<double>(d * 0.1f), p->name);
                    if (p->damageCallback != nullptr) {
                        p->damageCallback(p, 2, d * 0.1f);
                    }
                    d *= 0.9f;
                } else {
                    debug_print("Unable to bleed hull damage to other resource.");
                }
            }
        }
        // Each path through the block has to reach this line: left set, the flag would keep later
        // hits from being split.
        g_bleeding = false;
    }
    // Armour keeps bled damage out entirely only at factor 0; it does not scale the amount.
    const bool passes = mode != 2 ? d * ship->armourFactor > 0.0f : d > 0.0f;
    if (!passes) {
        return 0;
    }
    resourceTakeDamage(r, d);
    float m = d;
    // m is the amount that reached the level below. With d = 75 and a toParent of 0.5 the parent
    // takes 37.5, and with 0.5 again the grandparent takes 18.75. A link with a share of 0 gives
    // its parent nothing, and the climb goes on with m unchanged.
    for (Resource* p = r; p->parent != nullptr; p = p->parent) {
        Resource* n = p->parent;
        const float x = m * to_parent(p);
        if (x > 0.0f) {
            debug_print("%s doing %g damage to parent %s.", p->name, static_cast<double>(x), n->name);
            resourceTakeDamage(n, x);
            m = x;
            for (int i = 0; i < n->numResources; ++i) {
                Resource* c = n->subresources[i];
                const float y = m * to_parent(p) * to_children(c);
                // y already holds the child's own downward share, hence hurt and not
                // resourceSpreadDamageDown.
                if (y != 0.0f) {
                    hurt(c, y);
                }
            }
        }
    }
    // The children of r are fed from d, the part r kept, not from m, which shrank on the climb.
    for (int i = 0; i < r->numResources; ++i) {
        Resource* c = r->subresources[i];
        const float y = d * to_children(c);
        if (y != 0.0f) {
            debug_print("%s receiving %g damage from parent.\n", c->name, static_cast<double>(y));
            hurt(c, y);
        }
    }
    return 0;
}

// The shares multiply on the way down: 80 into a resource with a share of 0.5 gives it 40, and a
// child with 0.5 then gets 20. A share of 0 ends that branch, children included.
void resourceSpreadDamageDown(Resource* r, float amount)
{
    if (r == nullptr) {
        return;
    }
    const float a = amount * to_children(r);
    if (a != 0.0f) {
        resourceTakeDamage(r, a);
        for (int i = 0; i < r->numResources; ++i) {
            resourceSpreadDamageDown(r->subresources[i], a);
        }
    }
}

// The result is also 0 for a null or already destroyed resource and for an amount of 0 or less, so
// 0 does not prove that the system still works.
int resourceTakeDamage(Resource* r, float amount)
{
    if (r == nullptr || (r->flags & kResDestroyed) != 0 || amount <= 0.0f) {
        return 0;
    }
    Ship* ship = r->ship;
    // This comes before the kShipNoResourceDamage test, so hull hits wound the crew and enter the
    // statistics even on a ship whose systems take no damage.
    if (ship != nullptr && r == ship->hull && ship->crew != nullptr) {
        statsSetRow(0);
        wound_crew(ship, amount);
    }
    statsAddDamage(amount);
    debug_print("Resource %s took %g damage.", r->name, static_cast<double>(amount));
    if (ship != nullptr && (ship->flags & kShipNoResourceDamage) != 0) {
        debug_print("But it's invulnerable!  You can't even scratch the damn paint!");
        return 0;
    }
    if (r->efficiency > 0.0f) {
        const float before = r->efficiency;
        // damageModifier is the efficiency lost per point of damage: at 0.01 a hit of 30 takes 1.0
        // down to 0.7, and 0.7 / 0.01 gives the 70 hit points printed below.
        r->efficiency -= amount * r->damageModifier;
        if (r->efficiency <= 0.0f) {
            // Set to exactly 0 because the tests at the end of this function compare for equality.
            r->efficiency = 0.0f;
            resourceFail(r, 0);
            debug_print("Destroyed.");
            resourceDestroy(r, 1);
        }
        if (r->efficiency != before) {
            sfxResourceReport(r, before, r->efficiency);
        }
        // A modifier of 0 leaves the efficiency as it was and would divide by zero in the message.
        if (r->damageModifier != 0.0f) {
            debug_print("Hitpoints remaining:  %g.", static_cast<double>(r->efficiency / r->damageModifier));
        }
    }
    // Also reached when the efficiency was 0 before the hit and the system was not yet destroyed,
    // so a critical system at 0 kills the ship on its next damage.
    if (ship != nullptr && (r->flags & kResCritical) != 0 && r->efficiency == 0.0f) {
        ship_dies(ship);
    }
    return r->efficiency == 0.0f ? 1 : 0;
}

// Switching off comes first, while the operational flag is still set, and kResResume records that
// the system was online. A system that was online but not operational is still deactivated,
// although the result is 1.
int resourceFail(Resource* r, int argument)
{
    if (r == nullptr) {
        return 1;
    }
    if ((r->flags & kResOnline) != 0) {
        resourceDeactivate(r, argument);
        r->flags |= kResResume;
    }
    if ((r->flags & kResOperational) == 0) {
        return 1;
    }
    r->flags &= ~kResOperational;
    post(r, 3);
    resourceForceOff(r);
    if (r->efficiency < 0.0f) {
        r->efficiency = 0.0f;
    }
    return 0;
}

// Refuses a destroyed system, so kResDestroyed has to be cleared before the call. Efficiency is
// not restored, only lifted to 0 from below.
int resourceSetOperative(Resource* r)
{
    if (r == nullptr || (r->flags & (kResDestroyed | kResOperational)) != 0) {
        return 1;
    }
    r->flags |= kResOperational;
    if (r->efficiency < 0.0f) {
        r->efficiency = 0.0f;
    }
    return 0;
}

// Keeps in kResRestoreOperational whether the system was operational at this moment, for
// resourceRestoreLocal to read. The system is marked destroyed before its links are followed, so
// links that lead back to it stop in resourceTakeDamage instead of looping.
int resourceDestroyCore(Resource* r)
{
    if (r == nullptr || (r->flags & kResDestroyed) != 0) {
        return 1;
    }
    if ((r->flags & kResOperational) != 0) {
        r->flags |= kResRestoreOperational;
        resourceFail(r, 0);
    }
    r->efficiency = 0.0f;
    r->maxEfficiency = 0.0f;
    r->flags |= kResDestroyed;
    post(r, 5);
    for (ResourceLink* link = r->destroyLinks; link != nullptr; link = link->next) {
        Resource* t = link->resource;
        if (t == nullptr) {
            continue;
        }
        // fraction is used as an amount of damage: 20 at a damageModifier of 0.01 takes 0.2 off
        // both the efficiency and the maximum of the linked system. If its efficiency reaches 0 it
        // is destroyed in turn and follows its own links.
        resourceTakeDamage(t, link->fraction);
        t->maxEfficiency -= link->fraction * t->damageModifier;
        if (t->maxEfficiency < 0.0f) {
            t->maxEfficiency = 0.0f;
        }
    }
    return 0;
}

namespace {

// Debris pieces live this long (seconds, before the debris module's random share).
constexpr float kDebrisLifetime = 8.0f;
constexpr float kDestroyBlastSize = 10.5f;
constexpr int kDestroyBlastSound = 117;

// The blast at a destroyed system's debris marker, the system's textures on the pieces and the
// nine junk classes thrown along the marker's direction at its speed.
void throwDebris(Ship* ship, Resource* r)
{
    const DebrisEmitter& at = *r->effectLocation;
    Vec3 where;
    Vec3 along;
    pointmgrPartToWorld(where, at.part, ship->model, Vec3{at.position[0], at.position[1], at.position[2]}, 0);
    pointmgrPartToWorld(along, at.part, ship->model, Vec3{at.direction[0], at.direction[1], at.direction[2]}, 1);
    const float point[3] = {where.x, where.y, where.z};
    fireAddExplosion(ship->model, ship->model, -1, point, ship->quadrant, ship->sector, ship->system,
                     kDestroyBlastSize, 1, 0, kDestroyBlastSound, nullptr);
    const float length = vecLength(along);
    // Taken before along is rescaled, so debrisEmit gets the marker's own length.
    const float reach = length;
    // The debris module's pieces fly at up to ten times the direction's length.
    if (length > 0.0f) {
        // For a direction of length 2 and a speed of 40 the factor is 40 / 20 = 2, so along
        // becomes 4 long and the fastest pieces fly at 40.
        vecScale(along, along, at.speed / (10.0f * length));
    }
    // debrisEmit is given neither place nor direction, so this call has to come before it.
    debrisSetEmitter(where, along, r, nullptr);
    for (int k = 0; k < kJunkClasses; ++k) {
        // The classes lie in rows of three: k = 5 reads junk[1][2].
        const int count = at.junk[k / 3][k % 3];
        if (count > 0) {
            debrisEmit(k, count, reach, at.spread, kDebrisLifetime, ship);
        }
    }
}

}  // namespace

// The count and the state change happen for a resource without a ship too; the network message,
// the damaged look and the debris need a ship with an animated model. Links are followed inside
// resourceDestroyCore, so the message for a system destroyed through a link goes out before the
// one for r.
void resourceDestroy(Resource* r, int explode)
{
    if (r == nullptr || (r->flags & kResDestroyed) != 0) {
        return;
    }
    statsCountDestroyed();
    resourceDestroyCore(r);
    r->efficiency = 0.0f;
    r->flags |= kResDestroyed;
    Ship* ship = r->ship;
    if (ship == nullptr || ship->animatedModel == nullptr) {
        return;
    }
    if (netIsMultiplayer() != 0 && netIsRemoteShip(ship) == 0) {
        netSendResourceDestroyed(r, explode);
    }
    // Every model set shows the system's damaged look from now on.
    for (int32_t level = 0; level < ship->modelLevelCount && ship->modelLevels != nullptr; ++level) {
        const SceneAnimation* anim = ship->modelLevels[level];
        if (anim != nullptr && anim->root != nullptr) {
            objDestroyArea(anim->root, r->name);
        }
    }
    // A ship without model sets has only its animated model to change.
    if (ship->modelLevelCount == 0 && ship->animatedModel->root != nullptr) {
        objDestroyArea(ship->animatedModel->root, r->name);
    }
    if (explode != 0 && r->effectLocation != nullptr && r->effectLocation->part != nullptr && ship->model != nullptr) {
        const bool attached = shipAttachParts(ship);
        throwDebris(ship, r);
        if (attached) {
            shipDetachParts(ship);
        }
    }
}

void resourceRestore(Resource* r)
{
    if (r == nullptr) {
        return;
    }
    // A ship owned elsewhere is repaired by its owner, which tells everyone.
    if (r->ship != nullptr && netIsMultiplayer() != 0) {
        if (netIsRemoteShip(r->ship) != 0) {
            return;
        }
        netSendSystemRepaired(r);
    }
    resourceRestoreLocal(r);
}

// Only flags change here: efficiency and maxEfficiency stay at the 0 that destruction left until
// something else raises them. kResDestroyed is cleared first because resourceSetOperative refuses
// a destroyed system.
void resourceRestoreLocal(Resource* r)
{
    if (r == nullptr) {
        return;
    }
    r->flags &= ~kResDestroyed;
    if ((r->flags & kResRestoreOperational) != 0) {
        r->flags &= ~kResRestoreOperational;
        resourceSetOperative(r);
    } else {
        post(r, 2);
    }
}

void shipPolygonAreas(const Object3D* piece, int polygon, int* primary, int* secondary)
{
    *primary = 0;
    *secondary = 0;
    // The area numbers themselves are stored in the polygon's user data pointers, hence the casts
    // through intptr_t. A null piece leaves both at 0.
    if (piece != nullptr) {
        *primary = static_cast<int>(reinterpret_cast<intptr_t>(objGetPolygonUserData(piece, polygon)));
        *secondary = static_cast<int>(reinterpret_cast<intptr_t>(objGetPolygonUserData2(piece, polygon)));
    }
}

namespace {

// 1 when the hit goes to the ship's owner instead (or there is nothing to hit).
bool sent_elsewhere(Ship* ship, Ship* attacker, int primary, float amount, int secondary, int type, int mode)
{
    // A hit without an attacker is dropped here for local and remote ships alike; shipDamageArea
    // is the one that accepts a null attacker.
    if (ship == nullptr || attacker == nullptr) {
        return true;
    }
    // The message carries the area numbers already looked up, not the polygon.
    if (netIsMultiplayer() != 0 && netIsRemoteShip(ship) != 0) {
        netSendDamage(ship, primary, amount, secondary, attacker, type, mode);
        return true;
    }
    return false;
}

// Counts slots, not resources found: an area read from a file whose names were all missing still
// has a count and passes.
bool area_has_resources(const Ship* ship, int area)
{
    return area > 0 && area <= ship->damageAreaCount && ship->damageAreas != nullptr &&
           ship->damageAreas[area - 1].count != 0;
}

}  // namespace

// With neither area set the fallback still calls shipDamageArea with 0, which can record the
// attacker although no system is hit.
void shipDamageAtPolygon(Ship* ship, int polygon, float amount, Object3D* piece, Ship* attacker, int type, int mode)
{
    int primary = 0;
    int secondary = 0;
    shipPolygonAreas(piece, polygon, &primary, &secondary);
    if (sent_elsewhere(ship, attacker, primary, amount, secondary, type, mode)) {
        return;
    }
    if (area_has_resources(ship, primary)) {
        shipDamageArea(ship, primary, amount, attacker, type, mode, 1);
    } else {
        shipDamageArea(ship, secondary, amount, attacker, type, mode, 0);
    }
}

// A resource listed in both areas can be hit by both calls, with the full amount each time, unless
// kResSingleHit stops the second.
void shipDamageAtPolygonBoth(Ship* ship, int polygon, float amount, Object3D* piece, Ship* attacker, int type, int mode)
{
    int primary = 0;
    int secondary = 0;
    shipPolygonAreas(piece, polygon, &primary, &secondary);
    if (sent_elsewhere(ship, attacker, primary, amount, secondary, type, mode)) {
        return;
    }
    shipDamageArea(ship, primary, amount, attacker, type, mode, 1);
    shipDamageArea(ship, secondary, amount, attacker, type, mode, 0);
}

// The amount is not divided between the two areas: each call deals all of it.
void shipDamageAtPolygonQuiet(Ship* ship, int polygon, float amount, Object3D* piece, Ship* attacker, int type,
                              int mode)
{
    int primary = 0;
    int secondary = 0;
    shipPolygonAreas(piece, polygon, &primary, &secondary);
    if (sent_elsewhere(ship, attacker, primary, amount, secondary, type, mode)) {
        return;
    }
    shipDamageArea(ship, primary, amount, attacker, type, mode, 0);
    shipDamageArea(ship, secondary, amount, attacker, type, mode, 0);
}
