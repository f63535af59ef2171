/*
 * Carries one ship through a frame: updateShip runs a fixed chain of steps, and most of the
 * helpers above it are links of that chain. Field effects, timers and life support come first,
 * then the AI, then power, repair, breakdown and targeting for ships this machine controls, and
 * last the motion and the steps that read its result: shield, cloak, animation and history. Ship
 * flags choose the branches, and a warp transit, a hulk or a lost crew ends the chain early. The
 * klaxon and the hum sit in file-level variables, since only the player's ship sounds them.
 */
#include "game/ship/ship_update.h"

#include <cmath>
#include <cstdlib>

#include "engine/object.h"
#include "engine/poly.h"
#include "game/ai/plans/perception.h"
#include "game/ai/ship_ais.h"
#include "game/ai/targeting/resparams.h"
#include "game/qvnet/session.h"
#include "game/scene/fire.h"
#include "game/scene/lw.h"
#include "game/base/clock.h"
#include "game/base/eventq.h"
#include "game/base/frame.h"
#include "game/base/random.h"
#include "game/ship/breakdwn.h"
#include "game/ship/power.h"
#include "game/ship/report.h"
#include "game/ship/resource.h"
#include "game/ship/resource/people.h"
#include "game/ship/shield.h"
#include "game/ship/ship.h"
#include "game/ship/ship_callbacks.h"
#include "game/ship/ship_death.h"
#include "game/ship/ship_repair.h"
#include "game/ship/ship_target.h"
#include "game/ship/special.h"
#include "game/ship/stock_callbacks.h"
#include "game/ship/team.h"
#include "game/sound/sound.h"
#include "game/sound/soundfx.h"
#include "game/space/gascloud/gascloud.h"
#include "game/space/location.h"
#include "game/space/terrain.h"
#include "game/space/warp.h"
#include "game/station/gauge.h"
#include "game/station/hud.h"
#include "zwk/debug.h"
#include "zwk/text.h"

namespace {

constexpr float kHitTimerSeconds = 4.0f;
// Caging wears off after this many seconds of frame time, when updateShip clears kShip2Caged.
constexpr float kCageSeconds = 18.0f;
// In milliseconds, because deathSinceBlast is summed from the frame length in milliseconds.
constexpr float kBlastEveryMs = 250.0f;
constexpr int kBlastPicks = 11;
constexpr double kAutoTargetSeconds = 4.0;
// Start value of the nearest-ship search, which compares squared distances: 2^52 is the square of
// 2^26, so a ship must be nearer than 67108864 units to be chosen.
constexpr double kFarAway = 4503599627370496.0;  // 2^52
// On each axis a system reaches from minus this value to plus this value. The span below is twice
// the edge, which carries a ship from one side to the other.
constexpr float kSystemEdge = 67108864.0f;       // 2^26
constexpr float kSystemSpan = 134217728.0f;      // 2^27
constexpr uint32_t kKlaxonMs = 4000;
constexpr int kDeathByLifeSupport = 2;
constexpr float kWarpHumSpeed = 10000.0f;
constexpr float kAnimRateUntied = -1.0f;  // an animation rate factor that leaves the rate alone

Sound* g_klaxon = nullptr;
Sound* g_hum = nullptr;
// The pending stop of the klaxon, or null when none waits. Code that removes the event or sees it
// fire must renew or clear this pointer, or a spent event would be removed later.
TimedEvent* g_klaxonStop = nullptr;
// Time of the last frequency calculation. It is set one second ahead when the hum starts and falls
// back to g_humSampled while the speed holds still.
double g_humUpdate = 0.0;
// Time of the last frame on which the speed differed from g_humSpeed, the speed that
// g_humFrequency was worked out for.
double g_humSampled = 0.0;
float g_humSpeed = 0.0f;
int g_humFrequency = 0;
int g_deathCause = 0;

// Efficiency less its damage-modifier share; the winding down of a dead crew's systems.
void wind_down(Resource* r)
{
    resourceAddEfficiency(r, -r->efficiency);
}

// The visibility test of the targeting steps.
bool can_see(Ship* observer, Ship* ship)
{
    // Both ships must exist and be undestroyed, so callers may pass null for either one.
    if (ship == nullptr || (ship->flags & kShipDestroyed) != 0 || observer == nullptr ||
        (observer->flags & kShipDestroyed) != 0) {
        return false;
    }
    const Resource* scanners = observer->scanners;
    // An observer sees nothing without working scanners: they must be present, undestroyed, online
    // and in a condition of at least 0.25.
    if (scanners == nullptr || (scanners->flags & kResDestroyed) != 0 || (scanners->flags & kResOnline) == 0 ||
        resourceGetCondition(scanners) < 0.25f) {
        return false;
    }
    // Celestial ships skip the sensor test once the scanners work; for the others CanSeeShip
    // decides.
    return (ship->flags2 & kShip2Celestial) != 0 || CanSeeShip(observer, ship) != 0;
}

// The distance stays squared because target_steps only compares it, which needs no square root. A
// missing model on either side gives 0.
float distance_squared(const Ship* a, const Ship* b)
{
    if (a->model == nullptr || b->model == nullptr) {
        return 0.0f;
    }
    const float dx = a->model->position.x - b->model->position.x;
    const float dy = a->model->position.y - b->model->position.y;
    const float dz = a->model->position.z - b->model->position.z;
    return dx * dx + dy * dy + dz * dz;
}

// Sets the animation state for levels 0 to 2 and ignores other values. Both callers compare with
// previousAlertLevel first, so the klaxon starts on a change to red and not on each frame spent at
// red.
void react_to_alert(Ship* ship, int level)
{
    if (level == 0) {
        shipSetAnimState(ship, "green");
    } else if (level == 1) {
        shipSetAnimState(ship, "yellow");
    } else if (level == 2) {
        shipSetAnimState(ship, "red");
        if (ship == shipGetPlayer() && g_klaxon != nullptr && soundIsPlaying(g_klaxon) == 0) {
            sfxPlay(&g_klaxon, -1, 0, 0, 0, 0, 0, 0);
            // A stop left over from an earlier alert would cut the new klaxon short, so it is
            // taken out before a fresh one is queued.
            if (g_klaxonStop != nullptr) {
                eventQueueRemove(g_klaxonStop);
            }
            g_klaxonStop = eventQueueAdd(shipKlaxonStop, nullptr, kKlaxonMs, __FILE__, __LINE__);
        }
    }
}

// Runs in a fixed order: drop a target that is out of sight, take up the wanted target, then let
// auto-targeting choose. The first two steps work even when auto-targeting is switched off.
void target_steps(Ship* ship)
{
    if (ship->targetKind == 1 && ship->targetShip != nullptr && !can_see(ship, ship->targetShip)) {
        shipSetTarget(ship, nullptr, 0);
    }
    Ship* wanted = ship->wantedTarget;
    if (wanted != nullptr && wanted != ship->targetShip && can_see(ship, wanted)) {
        shipSetTarget(ship, wanted, 1);
        // shipSetTarget may leave the ship without a target, so the result is read back. On
        // success the target counts as manual, which keeps the automatic search below from
        // replacing it.
        if (ship->targetShip != nullptr) {
            ship->targetManual = 1;
            ship->targetTime = timeGetSystemSeconds();
            ship->wantedTarget = ship->targetShip;
        } else {
            ship->wantedTarget = nullptr;
        }
    }
    if (hudGetAutoTargeting() == 0) {
        return;
    }
    const double now = timeGetSystemSeconds();
    if (ship->targetShip != nullptr) {
        // A held target is replaced only on the player's ship, only if it was not chosen by hand,
        // and only when more than four seconds have passed since it was set.
        if (ship->targetManual != 0 || now <= ship->targetTime + kAutoTargetSeconds || ship != shipGetPlayer()) {
            return;
        }
        Ship* best = nullptr;
        double bestDistance = kFarAway;
        for (Ship* s = shipNext(nullptr); s != nullptr; s = shipNext(s)) {
            // Left out are the ship itself, the external camera, ships in other systems, ships out
            // of sight and those that shipTargetFilter rejects.
            if (s == ship || textSameNoCase(s->name, "external camera") ||
                spaceIsCurrentSystem(s->quadrant, s->sector, s->system) == 0 || !can_see(ship, s) ||
                shipTargetFilter(ship, s) == 0) {
                continue;
            }
            const double d = distance_squared(ship, s);
            if (d < bestDistance) {
                bestDistance = d;
                best = s;
            }
        }
        // When the nearest ship is already the target, targetTime stays as it is, so the search
        // runs again on the next frame. When no candidate is left, the target is dropped.
        if (best != ship->targetShip) {
            if (best != nullptr) {
                shipSetTarget(ship, best, 1);
                if (ship->targetShip != nullptr) {
                    ship->targetTime = now;
                }
            } else {
                shipSetTarget(ship, nullptr, 0);
            }
        }
    } else if (now > ship->lastAutoTarget + kAutoTargetSeconds) {
        shipTargetNearestEnemy(ship);
    }
}

// Looks one step ahead: the local velocity, turned into world axes, is added to the position, and
// an axis that would reach the edge is moved to the opposite side. More than one axis can cross in
// the same frame, and all crossings go into a single load of the adjacent system.
void cross_system(Ship* ship)
{
    Object3D* model = ship->model;
    if (model == nullptr) {
        return;
    }
    const Vec3 local = model->localVelocity;
    if (local.x == 0.0f && local.y == 0.0f && local.z == 0.0f) {
        return;
    }
    Vec3 world{};
    objDirectionToWorld(world, model, local);
    int step[3] = {0, 0, 0};
    bool stepped = false;
    for (int i = 0; i < 3; ++i) {
        float& p = model->position[i];
        // With a position of 67108800 and a velocity of 96 the sum is 67108896, past the edge, so
        // the position becomes -67108928. That lies just outside the low edge, and the sign test
        // on the velocity keeps the ship from being sent straight back on the next frame.
        if (world[i] > 0.0f && p + world[i] >= kSystemEdge) {
            p -= kSystemSpan;
            step[i] = 1;
        } else if (world[i] < 0.0f && p + world[i] <= -kSystemEdge) {
            p += kSystemSpan;
            step[i] = -1;
        }
        stepped = stepped || step[i] != 0;
    }
    if (stepped) {
        spaceLoadAdjacentSystem(step, ship->system, ship->sector, ship->quadrant);
    }
}

// The frame's blast at a random point of a random part; false when the ship became a hulk.
bool dying_blast(Ship* ship)
{
    SceneAnimation* anim = ship->animatedModel;
    // Without an animated model there are no parts to explode, so the ship turns into a hulk at
    // once.
    if (anim == nullptr) {
        shipHulkify(ship, 0.0f);
        return false;
    }
    if (anim->objectCount <= 0 || anim->objects == nullptr) {
        return true;  // the blast timer keeps running
    }
    // Half of the calls give no blast but still restart the timer, so the blasts come at irregular
    // multiples of the interval.
    if ((randomNext() & 1) != 0) {
        Object3D* part = nullptr;
        // Parts may be null or have no points, so up to 11 random picks look for a usable one. If
        // they all fail, this turn passes without a blast.
        for (int pick = 0; pick < kBlastPicks && part == nullptr; ++pick) {
            Object3D* candidate = anim->objects[randomNext() % anim->objectCount];
            if (candidate != nullptr && candidate->pointCount > 0 && candidate->points != nullptr) {
                part = candidate;
            }
        }
        if (part != nullptr) {
            Vec3 p = part->points[randomNext() % part->pointCount];
            // The point goes from the part's space to the model's space and then to the world, so
            // the part has to be applied first.
            objPointToWorld(p, part, p);
            if (ship->model != nullptr) {
                objPointToWorld(p, ship->model, p);
            }
            const float where[3] = {p.x, p.y, p.z};
            // The size grows with the progress of the death, from 0.5 at the start through 2.5 at
            // half time to nearly 4.5 at the end.
            const float size = 4.0f * ship->deathElapsed / ship->deathDuration + 0.5f;
            fireAddExplosion(ship->model, nullptr, 0, where, ship->quadrant, ship->sector, ship->system, size, 1, 0,
                             115, nullptr);
        }
    }
    ship->deathSinceBlast = 0.0f;
    return true;
}

// The dying sequence; false when the update ends for this frame.
bool dying(Ship* ship)
{
    // The value -1 is a marker left by the final explosion below. The hulk is therefore made on
    // the update after the explosion, and the rest of that update still runs.
    if (ship->deathSinceBlast == -1.0f) {
        shipFreeSpecialObjects(ship);
        shipHulkify(ship, 0.0f);
        return true;
    }
    const float step = static_cast<float>(mainGetFrameMs());
    ship->deathElapsed += step;
    ship->deathSinceBlast += step;
    if (ship->deathElapsed < ship->deathDuration) {
        if (ship->deathSinceBlast >= kBlastEveryMs && !dying_blast(ship)) {
            return false;
        }
        return true;
    }
    Object3D* root = ship->animatedModel != nullptr ? ship->animatedModel->root : nullptr;
    // The final explosion sits at the origin of the animation's root object, converted to world
    // space.
    Vec3 origin{};
    if (root != nullptr) {
        objPointToWorld(origin, root, Vec3{});
    }
    const float where[3] = {origin.x, origin.y, origin.z};
    fireAddExplosion(ship->model, root, 0, where, ship->quadrant, ship->sector, ship->system, ship->radius * 0.13f, 1,
                     1, 0, shipExplosionSequence(ship));
    ship->deathSinceBlast = -1.0f;
    return false;
}

// Gives the same visibility step to the objects of each model level and to the ship's model. They
// stay in step that way, so the cloak code can read the visibility of ship->model alone.
void adjust_scale(Ship* ship, float step, float floor)
{
    for (int32_t level = 0; level < ship->modelLevelCount && ship->modelLevels != nullptr; ++level) {
        const SceneAnimation* anim = ship->modelLevels[level];
        for (int32_t j = 0; anim != nullptr && j < anim->objectCount && anim->objects != nullptr; ++j) {
            if (anim->objects[j] != nullptr) {
                objAddVisibility(anim->objects[j], step, floor);
            }
        }
    }
    if (ship->model != nullptr) {
        objAddVisibility(ship->model, step, floor);
    }
}

// With no player ship, team 0 stands in for the player's team.
bool friendly_to_player(const Ship* ship)
{
    const Ship* player = shipGetPlayer();
    return teamGetRelationship(player != nullptr ? player->team : 0, ship->team) == kTeamFriendly;
}

// Fades the ship down to its floor, which is 0.25 for friends of the player, so that they stay
// faintly visible, and 0 for others. Without a model the visibility counts as being at the floor
// and the cloak closes at once.
void cloaking(Ship* ship, float seconds)
{
    const float floor = friendly_to_player(ship) ? 0.25f : 0.0f;
    const float scale = ship->model != nullptr ? objGetVisibility(ship->model) : floor;
    if (scale > floor) {
        // Scaled by the distance to the floor, so the fade lasts cloakTime seconds either way.
        // With a floor of 0.25 and a cloakTime of 3 the visibility falls by 0.25 a second, from 1
        // to 0.25.
        adjust_scale(ship, -(seconds * (1.0f - floor)) / ship->cloakTime, floor);
        return;
    }
    // A step of 2 is more than the whole visibility range, so no object is left partway when the
    // flags change.
    adjust_scale(ship, -2.0f, floor);
    ship->flags = (ship->flags & ~(kShipCloaking | kShipVisible | kShipDecloaking)) | kShipCloaked;
    if (!friendly_to_player(ship) && ship->model != nullptr) {
        objSetMark(ship->model);
    }
}

// Fades in at the full rate whatever the starting point: with a decloakTime of 4, a friendly ship
// starting at 0.25 is done after 3 seconds.
void decloaking(Ship* ship, float seconds)
{
    const float scale = ship->model != nullptr ? objGetVisibility(ship->model) : 1.0f;
    if (scale < 1.0f) {
        adjust_scale(ship, seconds / ship->decloakTime, 0.0f);
        return;
    }
    adjust_scale(ship, 2.0f, 0.0f);
    ship->flags = (ship->flags & ~(kShipCloaking | kShipDecloaking | kShipCloaked)) | kShipVisible;
}

void animate(Ship* ship)
{
    SceneAnimation* anim = ship->animatedModel;
    if (anim == nullptr) {
        return;
    }
    const int state = ship->animState;
    // The play mode of the current state is the signed step given to animAdvance. A state outside
    // the table gives 0.
    const int step = state >= 0 && state < ship->animStateCount && ship->animPlayMode != nullptr
                         ? static_cast<int8_t>(ship->animPlayMode[state])
                         : 0;
    animAdvance(anim, step);
    if (ship == shipGetPlayer()) {
        animEvaluate(anim);
    }
    // The first model level copies the motion and frame of the animated model, so the two show the
    // same pose. The motion index is checked against both models, as their motion counts may
    // differ.
    SceneAnimation* first = ship->modelLevelCount > 0 && ship->modelLevels != nullptr ? ship->modelLevels[0] : nullptr;
    if (first != nullptr && first != anim) {
        first->current = anim->current;
        if (anim->current >= 0 && anim->current < anim->motionCount && first->current < first->motionCount &&
            anim->motions != nullptr && first->motions != nullptr) {
            first->motions[first->current].frame = anim->motions[anim->current].frame;
        }
        animEvaluate(first);
    }
}

void engine_hum(Ship* ship)
{
    // At warp the hum fades out over 100 ms. The fading test keeps a fade in progress from being
    // started again on each frame.
    if (ship->speed >= kWarpHumSpeed && (ship->flags & kShipWarpDrive) != 0) {
        if (g_hum != nullptr && soundIsFading(g_hum) == 0) {
            sfxStop(g_hum, 100);
        }
        return;
    }
    const double now = timeGetSystemSeconds();
    if (g_hum != nullptr && soundIsPlaying(g_hum) == 0) {
        sfxPlay(&g_hum, -1, 0, 0, 0, 0, 0, 0);
        g_humUpdate = now + 1.0;
    }
    if (g_hum != nullptr && ship->speed != g_humSpeed) {
        g_humSampled = now;
        // A changing speed gives a new frequency at most four times a second. With the last
        // calculation at 10.0 s, frames at 10.1 and 10.2 only note the time and a frame at 10.3
        // recalculates.
        if (now - g_humUpdate >= 0.25) {
            g_humFrequency = shipEngineHumFrequency(ship->speed, ship->maxVelocity);
            g_humUpdate = now;
            g_humSpeed = ship->speed;
        }
    } else if (g_humUpdate != g_humSampled) {
        g_humUpdate = g_humSampled;
    }
}

// A ship whose definition ties its animation to its speed plays it at speed x factor / top speed
// frames a second, held at the cap.
void animate_with_speed(Ship* ship)
{
    if (ship->animRateFactor == kAnimRateUntied || ship->animatedModel == nullptr) {
        return;
    }
    // A speed of 50 with a factor of 30 and a top speed of 100 plays 15 frames a second. A top
    // speed of 0 gives a rate of 0 instead of a division by zero.
    float rate = ship->maxVelocity > 0.0f ? ship->speed * ship->animRateFactor / ship->maxVelocity : 0.0f;
    if (rate > ship->animRateCap) {
        rate = ship->animRateCap;
    }
    animSetFrameRate(ship->animatedModel, rate);
}

// The ship flag says that some resource carries a mark, which spares the walk on ordinary frames.
// Ship flag and resource marks are cleared before resourceDestroy runs, so a mark set during the
// destruction is not wiped afterwards.
void destroy_marked(Ship* ship)
{
    if ((ship->flags & kShipDestroyMarked) == 0) {
        return;
    }
    ship->flags &= ~kShipDestroyMarked;
    for (int32_t i = 0; i < ship->resourceCount; ++i) {
        Resource* top = ship->resources[i];
        if ((top->flags & kResMarkedForDestruction) != 0) {
            top->flags &= ~kResMarkedForDestruction;
            resourceDestroy(top, 1);
        }
        for (int32_t j = 0; j < top->numResources; ++j) {
            Resource* sub = top->subresources[j];
            if ((sub->flags & kResMarkedForDestruction) != 0) {
                sub->flags &= ~kResMarkedForDestruction;
                resourceDestroy(sub, 1);
            }
        }
    }
}

// Keeps the last three poses with the oldest in slot 0, and the last two frame lengths. The older
// slots must be shifted down before slot 2 is overwritten. Without a model, slot 2 keeps its
// previous pose.
void record_history(Ship* ship)
{
    for (int i = 0; i < 2; ++i) {
        for (int k = 0; k < 3; ++k) {
            ship->historyPosition[i][k] = ship->historyPosition[i + 1][k];
        }
        for (int k = 0; k < 9; ++k) {
            ship->historyOrientation[i][k] = ship->historyOrientation[i + 1][k];
        }
    }
    if (ship->model != nullptr) {
        for (int k = 0; k < 3; ++k) {
            ship->historyPosition[2][k] = ship->model->position[k];
        }
        for (int k = 0; k < 9; ++k) {
            // The nine values are stored row by row; k = 5 reads m[1][2].
            ship->historyOrientation[2][k] = ship->model->orientation.m[k / 3][k % 3];
        }
    }
    ship->historyFrameMs[0] = ship->historyFrameMs[1];
    ship->historyFrameMs[1] = mainGetFrameMs();
}

// Death by life-support failure: the crew is gone, the systems wind down, the ship dies.
void crew_lost(Ship* ship)
{
    for (float* axis : ship->motion) {
        axis[0] = axis[1] = axis[2] = 0.0f;
    }
    // Reports stay suppressed while the systems are shut down one after another. The call with 0
    // below must be reached, or they would remain off.
    shipSetReportSuppression(1);
    for (int32_t i = 0; i < ship->resourceCount; ++i) {
        Resource* top = ship->resources[i];
        // The hull is left as it is; only the other resources and their subresources wind down.
        if (top == ship->hull) {
            continue;
        }
        for (int32_t j = 0; j < top->numResources; ++j) {
            wind_down(top->subresources[j]);
        }
        wind_down(top);
    }
    shipDisable(ship);
    // Clearing the pending flag makes this run once; otherwise updateShip would come back here on
    // the next frame.
    ship->flags &= ~kShipDeathPending;
    ship->flags2 = 0;
    shipSetReportSuppression(0);
    shipCallDiedCallbacks(ship);
    if (ship == shipGetPlayer()) {
        shipSetPlayer(ship);
    }
    g_deathCause = kDeathByLifeSupport;
    debug_print("Ship's dead, life support ran out.\n");
}

void warp_core_failure(Ship* ship, float dt)
{
    const Resource* warp = ship->warp;
    if (warp == nullptr || warp->efficiency <= 0.0f || warp->efficiency >= 0.25f) {
        return;
    }
    const Generator* first = ship->generators[0];
    if (first == nullptr || first->output <= 0.0f) {
        return;
    }
    // The chance per second grows as the efficiency falls: at 0.05 it is 0.2 x 0.00001, or
    // 0.000002. Raising the chance of survival to the power dt makes the risk over a given time
    // the same at any frame rate.
    const double p = (0.25 - warp->efficiency) * 0.00001;
    const double probability = 1.0 - std::pow(1.0 - p, static_cast<double>(dt));
    if (randomFloat(1.0f) >= probability) {
        return;
    }
    // One failure in five is a breach after 3 seconds; the others eject the core, which detonates
    // after 10.
    if (randomFloat(1.0f) < 0.2f) {
        debug_print("%s has a warp core breach in 3 seconds.\n", ship->name);
        shipBreakDown(ship, 0, 3.0f);
    } else {
        debug_print("%s is ejecting its warp core, detonates in 10.\n", ship->name);
        shipEjectWarpCore(ship, 10.0f);
    }
}

}  // namespace

Sound** shipKlaxonSlot()
{
    return &g_klaxon;
}

Sound** shipEngineHumSlot()
{
    return &g_hum;
}

int shipEngineHumFrequency(float speed, float maxSpeed)
{
    const float share = maxSpeed != 0.0f ? speed / maxSpeed * 7000.0f : 0.0f;
    // The absolute value makes reverse speed raise the pitch as much as forward speed. Half of the
    // top speed gives 22050 + 3500 = 25550.
    const int rise = std::abs(static_cast<int>(share));
    return 22050 + (rise < 22050 ? rise : 22050);
}

int shipGetEngineHumFrequency()
{
    return g_humFrequency;
}

int shipGetPlayerDeathCause()
{
    return g_deathCause;
}

void shipSetPlayerDeathCause(int cause)
{
    g_deathCause = cause;
}

void shipUpdateReset()
{
    // The queue is asked first, because the event may already have left it while the pointer was
    // still held.
    if (g_klaxonStop != nullptr && eventQueueContains(g_klaxonStop) != 0) {
        eventQueueRemove(g_klaxonStop);
    }
    g_klaxonStop = nullptr;
    g_humUpdate = g_humSampled = 0.0;
    g_humSpeed = 0.0f;
    g_humFrequency = 0;
    g_deathCause = 0;
}

void shipKlaxonStop(void*)
{
    // The event is spent once it fires, so the pointer is cleared before react_to_alert could try
    // to remove it.
    g_klaxonStop = nullptr;
    if (g_klaxon != nullptr) {
        sfxStop(g_klaxon, 100);
    }
}

void shipSetAlertLevel(Ship* ship, int level, int notify)
{
    if (ship == nullptr || level == ship->previousAlertLevel) {
        return;
    }
    if (notify != 0 && netIsMultiplayer() != 0) {
        netSendAlertLevel(ship, level);
    }
    react_to_alert(ship, level);
    // Recording the level makes a repeat of the same level do nothing, so it cannot restart the
    // klaxon.
    ship->previousAlertLevel = level;
}

// The early returns leave lastUpdate untouched, so the dt of the next full update also covers the
// skipped frames. frameSeconds is always the length of the current frame alone.
void updateShip(Ship* ship)
{
    if (ship == nullptr) {
        return;
    }
    const double now = timeGetGameSeconds();
    const float dt = static_cast<float>(now - ship->lastUpdate);
    const float frameSeconds = static_cast<float>(mainGetFrameSeconds());

    if ((ship->flags2 & kShip2WarpTransit) != 0) {
        warpUpdateShipAI(ship);
        return;
    }
    if ((ship->flags & kShipDeletePending) != 0 || (ship->flags2 & kShip2Suspended) != 0) {
        return;
    }
    // Clearing has to come before the terrain and gas-cloud steps, or it would wipe the
    // interference they set for this frame.
    for (int32_t i = 0; i < ship->resourceCount; ++i) {
        resourceClearInterference(ship->resources[i]);
    }
    // Boarding-party sabotage reaches the ship once it exists.
    spaceApplyTerrainEffects(ship);
    gascloudApplyToShip(ship, frameSeconds);

    if (ship->hitTimer > 0.0f) {
        ship->hitTimer -= dt;
        if (ship->hitTimer < 0.0f) {
            ship->hitTimer = 0.0f;
        }
    }
    if ((ship->flags2 & kShip2Caged) != 0) {
        ship->cageTimer += frameSeconds;
        if (ship->cageTimer > kCageSeconds) {
            ship->flags2 &= ~kShip2Caged;
        }
    }
    if ((ship->flags & kShipBecomesHulk) != 0) {
        shipHulkify(ship, 0.0f);
        return;
    }
    if ((ship->flags & kShipDeathPending) != 0) {
        crew_lost(ship);
        return;
    }

    Resource* life = ship->lifeSupport;
    // A pending life-support event is cancelled when the system is back online or the ship has
    // none. While the system is offline and no event is held, lifeSupportOffline is called.
    if (ship->lifeSupportEvent != nullptr && (life == nullptr || (life->flags & kResOnline) != 0)) {
        eventQueueRemove(ship->lifeSupportEvent);
        ship->lifeSupportEvent = nullptr;
        debug_print("updateShip: Life support event deleted\n");
    } else if (ship->lifeSupportEvent == nullptr && life != nullptr && (life->flags & kResOnline) == 0) {
        lifeSupportOffline(ship);
    }

    UpdateShipAI(ship);

    // In a network game a remote ship skips the power, repair, breakdown, targeting and
    // system-crossing steps, which are left to the machine that controls it.
    const bool local = netIsMultiplayer() == 0 || netIsRemoteShip(ship) == 0;
    if (local) {
        // The level starts from 0 on each update, and whatever it is after shipPowerPass is
        // compared with the previous one.
        ship->alertLevel = 0;
        shipPowerPass(ship);
        if (ship->alertLevel != ship->previousAlertLevel) {
            if (netIsMultiplayer() != 0) {
                netSendAlertLevel(ship, ship->alertLevel);
            }
            react_to_alert(ship, ship->alertLevel);
            ship->previousAlertLevel = ship->alertLevel;
        }
        if (ship->damageControl != nullptr) {
            const float capacity = resourceGetOutput(ship->damageControl) * ship->dcCapacity;
            const float total = shipRepairWeightSum(ship->resources, ship->resourceCount);
            // The inverse of the total weight turns each resource's weight into its share of the
            // repair capacity. The test also prevents a division by zero when nothing has any
            // weight.
            if (total > 0.0f) {
                for (int32_t i = ship->resourceCount - 1; i >= 0; --i) {
                    Resource* top = ship->resources[i];
                    shipRepairTree(top, capacity, dt, 1.0f / total);
                    shipRepairList(top->subresources, top->numResources, capacity, dt, 1.0f / total);
                }
            }
        }
        warp_core_failure(ship, dt);
        if (ship->medical != nullptr) {
            medicalUpdate(ship->medical);
        }
        shipBreakdownRoll(ship);
        target_steps(ship);
    }

    shipUpdateGunneryView(ship, dt);
    if ((ship->flags & kShipProbeLaunchPending) != 0) {
        shipLaunchProbe(ship, 300.0f);
    }
    UpdateShipAIMotion(ship);
    if (local) {
        // Runs after the motion and before the shield is placed, so the shield takes the position
        // on the new side of a crossing.
        cross_system(ship);
    }
    if (ShieldRecord* shield = ship->shieldRecord; shield != nullptr && ship->model != nullptr) {
        // The bubble rides with the ship for the hit tests and the draw.
        shieldSetPosition(shield, ship->model->position);
        shieldSetOrientation(shield, ship->model->orientation);
        shieldUpdateGlows(shield);
    }

    // Dying comes first in this chain, so a dying ship no longer fades in or out.
    if ((ship->flags & kShipDying) != 0) {
        if (!dying(ship)) {
            return;
        }
    } else if ((ship->flags & kShipCloaking) != 0) {
        cloaking(ship, frameSeconds);
    } else if ((ship->flags & kShipDecloaking) != 0) {
        decloaking(ship, frameSeconds);
    }

    // Only one of the two counters runs while the other is held at 0. The fades change
    // kShipCloaked when they end, so a ship still fading out counts as uncloaked.
    if (ship->cloak != nullptr) {
        if ((ship->flags & kShipCloaked) != 0) {
            ship->timeUncloaked = 0.0f;
            ship->timeCloaked += frameSeconds;
        } else {
            ship->timeUncloaked += frameSeconds;
            ship->timeCloaked = 0.0f;
        }
    }
    if (ship->damageVisibility != 0.0f) {
        ship->damageVisibility -= dt * static_cast<float>(ResourceTuning().SensorBoostForSeeingDamagedShipsDecayRate);
        if (ship->damageVisibility < 0.0f) {
            ship->damageVisibility = 0.0f;
        }
    }
    animate(ship);
    if (ship == shipGetPlayer() && (ship->flags2 & kShip2Silent) == 0 && sfxGetSetting(0) == 0) {
        engine_hum(ship);
    }
    destroy_marked(ship);
    // Set after animate has advanced the frame, so a new rate takes effect from the next update.
    animate_with_speed(ship);
    shipTargetUpkeep(ship);
    record_history(ship);
    ship->lastUpdate = now;
}
