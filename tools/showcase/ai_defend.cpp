// Scenario "defend": in Tarvos the demo warship Lead takes two escorts as wingmen and warps 80000
// ahead within the system; both wingmen must follow and rejoin its formation. A third escort, the
// Guard, defends the demo carrier: a raider flies at the carrier, the Guard breaks off to fight it
// once it is within 20000 of the carrier, and returns to its station once the raider is beaten. A
// fourth escort, held in a hostile warship's tractor beam and told to attack it, must take the
// tractor fight. Figures: the wingmen back in formation after the warp, whether the Guard attacked
// the raider, whether it returned to its station, and whether the held ship fought the beam.
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "game/ai/core/rorders_combat.h"
#include "game/ai/core/rorders_formation.h"
#include "game/ai/core/rshipai.h"
#include "game/ai/plans/combatplans.h"
#include "game/ai/plans/gotoplans.h"
#include "game/ai/plans/warpplans.h"
#include "game/ai/targeting/warpstate.h"
#include "game/ship/escort.h"
#include "game/ship/power.h"
#include "game/ship/resource.h"
#include "game/ship/ship.h"
#include "game/ship/team.h"
#include "host/host_time.h"
#include "tools/showcase/ai_scenarios.h"

namespace {

constexpr uint32_t kStepMs = 33;
constexpr double kWarpAhead = 80000.0;
constexpr double kAttackDistance = 20000.0;
constexpr double kEscortDistance = 40000.0;
// A wingman this near its slot counts as back in formation.
constexpr double kRejoined = 6000.0;
constexpr int kWarpOrderFrame = 150;
// Frames the Guard fights before the raider is beaten (made a hulk).
constexpr int kFightFrames = 450;

struct Defend {
    Ship* lead = nullptr;
    Ship* wings[2] = {};
    Ship* carrier = nullptr;
    Ship* guard = nullptr;
    Ship* raider = nullptr;
    Ship* holder = nullptr;
    Ship* held = nullptr;
    bool leadWarped = false;
    bool leadArrived = false;
    int rejoined = 0;
    int attackedAt = 0;  // frame, 0 not yet
    int returned = 0;
    int beamFight = 0;
    bool heldOrdered = false;
    uint32_t startMs = 0;
};

Defend g_defend;

Ship* Tuned(const char* className, const char* name, int team, const RVector& at)
{
    Ship* ship = AiScenarioShip(className, name, static_cast<float>(at.x), static_cast<float>(at.y),
                                static_cast<float>(at.z));
    if (ship != nullptr) {
        AiScenarioTuneEscort(ship);
        ship->team = team;
    }
    return ship;
}

const char* ActiveChildName(const Ship* ship)
{
    const RPlan* root = ship->ai != nullptr ? ship->ai->Planner()->Root() : nullptr;
    const RPlan* child = root != nullptr ? root->ActiveChild() : nullptr;
    return child != nullptr ? child->Name() : "";
}

bool Start()
{
    g_defend = Defend{};
    teamSetRelationship(1, 2, kTeamHostile);
    teamSetRelationship(2, 1, kTeamHostile);
    g_defend.lead = Tuned("TVS Vanguard", "Lead", 1, RVector(0.0, 0.0, -60000.0));
    g_defend.wings[0] = Tuned("TVS Kite", "Wing", 1, RVector(-2000.0, 0.0, -63000.0));
    g_defend.wings[1] = Tuned("TVS Kite", "Flank", 1, RVector(2000.0, 0.0, -63000.0));
    g_defend.carrier = Tuned("TVS Harbour", "Harbour", 1, RVector(30000.0, 0.0, 0.0));
    g_defend.guard = Tuned("TVS Kite", "Guard", 1, RVector(31000.0, 0.0, -2000.0));
    g_defend.raider = Tuned("TVS Kite", "Raider", 2, RVector(30000.0, 0.0, 48000.0));
    g_defend.holder = Tuned("TVS Vanguard", "Grip", 2, RVector(-30000.0, 0.0, 0.0));
    g_defend.held = Tuned("TVS Vanguard", "Caught", 1, RVector(-30000.0, 0.0, -3000.0));
    for (Ship* s : {g_defend.lead, g_defend.wings[0], g_defend.wings[1], g_defend.carrier, g_defend.guard,
                    g_defend.raider, g_defend.holder, g_defend.held}) {
        if (s == nullptr) {
            return false;
        }
    }
    if (g_defend.lead->warp == nullptr || g_defend.wings[0]->warp == nullptr || g_defend.holder->tractorBeam == nullptr ||
        g_defend.held->tractorBeam == nullptr) {
        std::fprintf(stderr, "showcase: the demo ships lack a Warp system or a Tractor Beam\n");
        return false;
    }
    RShipAI* lead = GetShipAI(g_defend.lead);
    for (Ship* wing : g_defend.wings) {
        if (OrderMakeWingmanOfMine(lead, wing) == 0) {
            return false;
        }
    }
    RShipAI* guard = GetShipAI(g_defend.guard);
    guard->AddPlan(new DefendTargetPlan(guard, g_defend.carrier, kAttackDistance, kEscortDistance));
    RShipAI* raider = GetShipAI(g_defend.raider);
    raider->AddPlan(new GoToPlan(raider, RVector(30000.0, 0.0, 5000.0)));
    // The beams are switched on here, as the scenario runs no power pass for them.
    for (Ship* s : {g_defend.holder, g_defend.held}) {
        s->tractorBeam->output = 15.0f * s->mass;
        s->tractorBeam->flags |= kResOnline;
    }
    RShipAI* holder = GetShipAI(g_defend.holder);
    holder->AddPlan(new TractorPlan(holder, g_defend.held));
    for (Ship* s : {g_defend.guard, g_defend.raider, g_defend.holder}) {
        SetShipAIFlags(s, kShipAIOn | kShipAIFlies);
    }
    g_defend.startMs = host_tick_count();
    return true;
}

int WingmenInFormation()
{
    int n = 0;
    for (Ship* wing : g_defend.wings) {
        const EscortSlot* slot = shipGetEscortSlot(wing);
        if (slot == nullptr || IsShipInWarpSequence(wing) != 0) {
            continue;
        }
        const RVector offset(slot->offset[0], slot->offset[1], slot->offset[2]);
        const RVector point =
            RVector::Sum(ShipPosition(g_defend.lead), RMatrix::Transform(ShipOrientation(g_defend.lead), offset));
        n += RVector::Length(RVector::Difference(ShipPosition(wing), point)) < kRejoined ? 1 : 0;
    }
    return n;
}

void Frame(int frame)
{
    // The warp drives need their power: the warping ships run the power pass.
    for (Ship* ship : {g_defend.lead, g_defend.wings[0], g_defend.wings[1]}) {
        shipPowerPass(ship);
    }
    if (frame == kWarpOrderFrame) {
        RShipAI* lead = GetShipAI(g_defend.lead);
        const RVector ahead = RVector::Sum(ShipPosition(g_defend.lead), RVector(0.0, 0.0, kWarpAhead));
        lead->AddPlan(new WarpToLocationInSameSystemPlan(lead, ahead));
    }
    g_defend.leadWarped = g_defend.leadWarped || IsShipInWarp(g_defend.lead) != 0;
    if (g_defend.leadWarped && !g_defend.leadArrived && IsShipInWarpSequence(g_defend.lead) == 0) {
        g_defend.leadArrived = true;
        std::fprintf(stderr, "showcase: Lead arrived at frame %d\n", frame);
    }
    if (g_defend.leadArrived) {
        const int n = WingmenInFormation();
        if (n > g_defend.rejoined) {
            std::fprintf(stderr, "showcase: %d wingmen back in formation at frame %d\n", n, frame);
        }
        g_defend.rejoined = n > g_defend.rejoined ? n : g_defend.rejoined;
    }
    // The Guard: attack, the raider beaten after a while, the return to the station.
    const char* guardBranch = ActiveChildName(g_defend.guard);
    if (g_defend.attackedAt == 0 && std::strcmp(guardBranch, "DefendTargetAttackPlan") == 0 &&
        g_defend.guard->ai->target == g_defend.raider) {
        g_defend.attackedAt = frame;
        std::fprintf(stderr, "showcase: Guard attacked the raider at frame %d\n", frame);
    }
    if (g_defend.attackedAt > 0 && frame == g_defend.attackedAt + kFightFrames &&
        shipIsAlive(g_defend.raider) != 0) {
        g_defend.raider->flags2 |= kShip2Hulk;
        ClearShipAIFlags(g_defend.raider, kShipAIOn | kShipAIFlies);
    }
    if (g_defend.attackedAt > 0 && g_defend.returned == 0 && (g_defend.raider->flags2 & kShip2Hulk) != 0 &&
        std::strcmp(guardBranch, "DefendTargetEscortPlan") == 0) {
        g_defend.returned = 1;
        std::fprintf(stderr, "showcase: Guard back on station at frame %d\n", frame);
    }
    // The held ship: once the beam holds it, it is told to attack the holder.
    if (g_defend.held->tractoredBy == g_defend.holder && !g_defend.heldOrdered) {
        g_defend.heldOrdered = true;
        OrderAttack(GetShipAI(g_defend.held), g_defend.holder);
    }
    if (g_defend.beamFight == 0 && g_defend.heldOrdered &&
        std::strcmp(ActiveChildName(g_defend.held), "TractorChooseTargetPlan") == 0) {
        g_defend.beamFight = 1;
        std::fprintf(stderr, "showcase: Caught fights the beam at frame %d\n", frame);
    }
    // The view follows Lead from behind and above: its warp and the wingmen coming back to it.
    const RVector at = ShipPosition(g_defend.lead);
    const RVector forward = ShipOrientation(g_defend.lead).GetColumn(2);
    const float eye[3] = {static_cast<float>(at.x - forward.x * 6000.0), static_cast<float>(at.y + 2500.0),
                          static_cast<float>(at.z - forward.z * 6000.0)};
    const float look[3] = {static_cast<float>(at.x), static_cast<float>(at.y), static_cast<float>(at.z)};
    AiScenarioAimCamera(eye, look);
    // The warps keep time by the clocks: the frames wait for them while any ship warps.
    bool warping = false;
    for (Ship* s : {g_defend.lead, g_defend.wings[0], g_defend.wings[1]}) {
        warping = warping || IsShipInWarpSequence(s) != 0;
    }
    if (warping) {
        const uint32_t due = g_defend.startMs + static_cast<uint32_t>(frame) * kStepMs;
        const uint32_t now = host_tick_count();
        if (static_cast<int32_t>(due - now) > 0) {
            host_sleep_ms(due - now);
        }
    } else {
        g_defend.startMs = host_tick_count() - static_cast<uint32_t>(frame) * kStepMs;
    }
}

void Figures(char* out, size_t size)
{
    std::snprintf(out, size, "rejoined %d attacked %d returned %d beamfight %d", g_defend.rejoined,
                  g_defend.attackedAt > 0 ? 1 : 0, g_defend.returned, g_defend.beamFight);
}

}  // namespace

extern const AiScenario kAiDefend = {
    "defend", Start, Frame, Figures, {0.0f, 2500.0f, -66000.0f}, {0.0f, 0.0f, -60000.0f},
};
