// Scenario "orders": one demo ship each is given a single order: the Runner to flee the hostile
// Threat, the Warden to circle the Hub, the Courier to fly along +x, the Gunner to fire its phasers
// once at the hostile Mark, the Ferry to fly to the Hub and switch its AI off; and the demo carrier
// puts its two escorts out to form up on it and, once both are out, calls them back aboard.
// Figures: whether the Runner fled (4000 farther from the Threat than at the start), the Warden
// circled (half a turn about the Hub), the Courier flew (3000 along +x), the Gunner fired (its shot
// accepted), the Ferry arrived (its AI off), the fighters launched and the fighters retrieved.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "game/ai/core/ria.h"
#include "game/ai/core/rorders_combat.h"
#include "game/ai/core/rorders_move.h"
#include "game/ai/core/rorders_tractor.h"
#include "game/ai/core/rreactive_operators.h"
#include "game/ai/core/rshipai.h"
#include "game/ai/targeting/shooting.h"
#include "game/base/clock.h"
#include "game/ship/ship.h"
#include "game/ship/team.h"
#include "tools/showcase/ai_scenarios.h"

namespace {

constexpr uint32_t kAboard = 0x400000;
constexpr uint32_t kLaunchIntervalMs = 3000;
constexpr double kFled = 4000.0;
constexpr double kFlew = 3000.0;
// The carrier calls its fighters back this many frames after the second is out.
constexpr int kRecallAfter = 600;

struct Orders {
    Ship* runner = nullptr;
    Ship* threat = nullptr;
    Ship* warden = nullptr;
    Ship* hub = nullptr;
    Ship* courier = nullptr;
    Ship* gunner = nullptr;
    Ship* mark = nullptr;
    Ship* ferry = nullptr;
    Ship* carrier = nullptr;
    double fleeStart = 0.0;
    double courierStart = 0.0;
    double swept = 0.0;
    RVector lastRadial;
    double dealt = 0.0;
    int fled = 0;
    int circled = 0;
    int flew = 0;
    int fired = 0;
    int arrived = 0;
    int launched = 0;
    int retrieved = 0;
    bool out[2] = {};
    int recallFrame = 0;
};

Orders g_orders;

Ship* Tuned(const char* className, const char* name, int team, float x, float y, float z)
{
    Ship* ship = AiScenarioShip(className, name, x, y, z);
    if (ship != nullptr) {
        AiScenarioTuneEscort(ship);
        ship->team = team;
    }
    return ship;
}

double Distance(const Ship* a, const Ship* b)
{
    return RVector::Length(RVector::Difference(ShipPosition(a), ShipPosition(b)));
}

RVector Radial(const Ship* ship, const Ship* about)
{
    return RVector::Normalized(RVector::Difference(ShipPosition(ship), ShipPosition(about)));
}

const RShootPhaser1x* FindShot(const RProcess* p)
{
    if (const auto* shot = dynamic_cast<const RShootPhaser1x*>(p)) {
        return shot;
    }
    if (const auto* pair = dynamic_cast<const RBinaryOperator*>(p)) {
        const RShootPhaser1x* found = FindShot(pair->ChildA());
        return found != nullptr ? found : FindShot(pair->ChildB());
    }
    return nullptr;
}

bool HasFired(const RPlan* plan)
{
    for (; plan != nullptr; plan = plan->NextSibling()) {
        const RShootPhaser1x* shot = FindShot(plan->Process());
        if ((shot != nullptr && shot->Fired() != 0) || HasFired(plan->FirstChild())) {
            return true;
        }
    }
    return false;
}

bool Start()
{
    g_orders = Orders{};
    teamSetRelationship(1, 2, kTeamHostile);
    teamSetRelationship(2, 1, kTeamHostile);
    Orders& o = g_orders;
    o.runner = Tuned("TVS Kite", "Runner", 1, -6000.0f, 0.0f, 0.0f);
    o.threat = Tuned("TVS Kite", "Threat", 2, -6000.0f, 0.0f, 1500.0f);
    o.warden = Tuned("TVS Kite", "Warden", 1, 0.0f, 0.0f, -6000.0f);
    o.hub = Tuned("TVS Kite", "Hub", 1, 0.0f, 0.0f, 0.0f);
    o.courier = Tuned("TVS Kite", "Courier", 1, 5000.0f, 0.0f, -4000.0f);
    o.gunner = Tuned("TVS Kite", "Gunner", 1, 0.0f, 3000.0f, 5000.0f);
    o.mark = Tuned("TVS Kite", "Mark", 2, 0.0f, 3000.0f, 7000.0f);
    o.ferry = Tuned("TVS Kite", "Ferry", 1, 7000.0f, 0.0f, 6000.0f);
    o.carrier = Tuned("TVS Harbour", "Harbour", 1, -5000.0f, -3000.0f, -8000.0f);
    for (Ship* s : {o.runner, o.threat, o.warden, o.hub, o.courier, o.gunner, o.mark, o.ferry, o.carrier}) {
        if (s == nullptr) {
            return false;
        }
    }
    if (o.carrier->fighterCount < 2 || o.carrier->fighterPointCount < 1) {
        std::fprintf(stderr, "orders: the carrier has fewer than two fighters or no launch bay\n");
        return false;
    }
    // The bay has never launched: its last launch lies beyond the launch interval of the frame
    // clock, which runs on real time while the scenario steps the world at fixed steps.
    for (int i = 0; i < o.carrier->fighterPointCount; ++i) {
        o.carrier->fighterPoints[i].lastLaunchMs = timeGetMs() - kLaunchIntervalMs - 1u;
    }
    const char* names[] = {"Wasp", "Hornet"};
    for (int i = 0; i < 2; ++i) {
        Ship* f = o.carrier->fighters[i];
        std::snprintf(f->name, sizeof f->name, "%s", names[i]);
        f->team = 1;
        AiScenarioTuneEscort(f);
    }
    o.fleeStart = Distance(o.runner, o.threat);
    o.courierStart = ShipPosition(o.courier).x;
    o.lastRadial = Radial(o.warden, o.hub);
    RShipAI* carrier = GetShipAI(o.carrier);
    const bool given = OrderFleeShip(GetShipAI(o.runner), o.threat) == 1 &&
                       OrderBuzzAroundShip(GetShipAI(o.warden), o.hub) == 1 &&
                       OrderFlyInDirection(GetShipAI(o.courier), RVector(1.0, 0.0, 0.0), 300.0) == 1 &&
                       OrderShootPhaserOnceAt(GetShipAI(o.gunner), o.mark, 0x21) == 1 &&
                       OrderFlyToShipThenAIOff(GetShipAI(o.ferry), o.hub) == 1 &&
                       OrderLaunchFighter(carrier, 0, 4, nullptr) == 1 && OrderLaunchFighter(carrier, 1, 4, nullptr) == 1;
    if (!given) {
        std::fprintf(stderr, "orders: an order was refused\n");
    }
    return given;
}

void Frame(int frame)
{
    Orders& o = g_orders;
    // The power pass carries out the Gunner's fire request.
    AiScenarioFightFrame(o.gunner, o.mark, o.dealt);
    // The angle the Warden has gone round the Hub, whichever the plane of its circle.
    const RVector radial = Radial(o.warden, o.hub);
    o.swept += std::acos(std::clamp(RVector::Dot(radial, o.lastRadial), -1.0, 1.0));
    o.lastRadial = radial;
    if (o.swept > std::numbers::pi) {
        o.circled = 1;
    }
    if (Distance(o.runner, o.threat) > o.fleeStart + kFled) {
        o.fled = 1;
    }
    if (ShipPosition(o.courier).x - o.courierStart > kFlew) {
        o.flew = 1;
    }
    if (o.fired == 0 && o.gunner->ai != nullptr && HasFired(o.gunner->ai->Planner()->Root())) {
        o.fired = 1;
    }
    if ((o.ferry->aiFlags & kShipAIOn) == 0) {
        o.arrived = 1;
    }
    for (int i = 0; i < 2; ++i) {
        Ship* f = o.carrier->fighters[i];
        if (!o.out[i] && (f->flags & kAboard) == 0) {
            o.out[i] = true;
            ++o.launched;
        }
    }
    if (o.launched == 2 && o.recallFrame == 0) {
        o.recallFrame = frame + kRecallAfter;
    }
    if (frame == o.recallFrame) {
        RShipAI* carrier = GetShipAI(o.carrier);
        OrderRetrieveFighter(carrier, 0);
        OrderRetrieveFighter(carrier, 1);
    }
    if (o.recallFrame != 0 && frame > o.recallFrame) {
        o.retrieved = 0;
        for (int i = 0; i < 2; ++i) {
            o.retrieved += (o.carrier->fighters[i]->flags & kAboard) != 0 ? 1 : 0;
        }
    }
}

void Figures(char* out, size_t size)
{
    const Orders& o = g_orders;
    std::snprintf(out, size, "fled %d circled %d flew %d fired %d arrived %d launched %d retrieved %d", o.fled,
                  o.circled, o.flew, o.fired, o.arrived, o.launched, o.retrieved);
}

}  // namespace

extern const AiScenario kAiOrders = {
    "orders", Start, Frame, Figures, {2000.0f, 9000.0f, -15000.0f}, {0.0f, 0.0f, 0.0f},
};
