// Scenario "escort": a leader holds its course past the demo planet, detouring round it, with two
// escorts in formation on it; a tug locks its beam on a disabled ship and tows it to a point. The
// view is the external camera ship's, following the leader.
// Figures: whether every escort is within 500 of its formation point, and whether the tug reached
// its goal still holding the towed ship, both judged at frame 2700 (or the last frame).
#include <cstdio>
#include <cstdlib>
#include <new>

#include "engine/object.h"
#include "game/ai/core/ria.h"
#include "game/ai/core/rorders_camera.h"
#include "game/ai/core/rreactive_operators.h"
#include "game/ai/core/rshipai.h"
#include "game/ai/plans/movementplans.h"
#include "game/ai/plans/wingmanplans.h"
#include "game/ai/tasks/helmsman.h"
#include "game/ai/tasks/procvars.h"
#include "game/ai/tasks/steering.h"
#include "game/ai/tasks/towing.h"
#include "game/ai/tasks/tractorprocs.h"
#include "game/ship/escort.h"
#include "game/ship/resource.h"
#include "game/ship/ship.h"
#include "game/ship/ship_module.h"
#include "game/ship/ship_services.h"
#include "tools/showcase/ai_scenarios.h"

namespace {

constexpr int kJudgedAt = 2700;
constexpr double kFormationSlack = 500.0;
constexpr double kGoalSlack = 150.0;
constexpr int kEscorts = 2;
// The camera rides 6000 from the leader, 0.5 rad off its tail.
constexpr double kCameraDistance = 6000.0;
constexpr double kCameraAngle = 0.5;
constexpr float kCameraSpeed = 1500.0f;
constexpr float kCameraThrust = 600.0f;

struct Escort {
    Ship* leader = nullptr;
    Ship* escorts[kEscorts] = {};
    Ship* tug = nullptr;
    Ship* towed = nullptr;
    RVector goal;
    int formation = 0;
    int towedHome = 0;
};

Escort g_escort;

template <class T, class... A>
T* Make(A... args)
{
    T* p = new (std::nothrow) T(args...);
    if (p == nullptr) {
        throw MemoryExhausted();
    }
    return p;
}

using TreeBuilder = RProcess* (*)();

class EscortScenePlan : public RPlan {
public:
    EscortScenePlan(RIA* agent, TreeBuilder build) : RPlan("EscortScenePlan", agent), build_(build) {}
    RProcess* CreateProcess() override { return build_(); }

private:
    TreeBuilder build_;
};

RProcess* HelmTree()
{
    RRSVar* position = NewVectorCell(RVector());
    RRSVar* facing = NewVectorCell(RVector(0, 0, 1));
    return Make<RDisabling>(Make<HelmsmanMaintainCourseProc>(position, facing),
                            Make<RUpdateShipCoords>(NewObjectCell(nullptr), position, facing,
                                                    NewIntCell(kSteerAvoidShips | kSteerAvoidFire)));
}

// Locks the beam on the disabled ship, then tows it to the goal while the beam holds.
RProcess* TowTree()
{
    RRSVar* towed = NewObjectCell(g_escort.towed);
    RRSVar* position = NewVectorCell(RVector());
    RRSVar* facing = NewVectorCell(RVector(0, 0, 1));
    RProcess* lock = Make<RTractorShip>(towed, NewDoubleCell(150.0));
    RProcess* tow = Make<RDisabling>(
        Make<GoToPointWhileTractoringAnotherShip>(NewVectorCell(g_escort.goal), position, facing),
        Make<RUpdateShipCoords>(towed, position, facing, NewIntCell(kSteerAvoidShips | kSteerAvoidFire)),
        Make<FailWhenShipNotTractored>(towed));
    return Make<RSequential>(lock, tow);
}

// The camera pseudo-ship has no systems; its follow takes its speed and braking from an engine, so
// it gets one here, quicker than the ships it watches.
bool GiveCameraEngine(Ship* camera)
{
    auto* list =
        static_cast<Resource**>(std::realloc(camera->resources, sizeof(Resource*) * (camera->resourceCount + 1)));
    if (list == nullptr) {
        return false;
    }
    camera->resources = list;
    Resource* engine = resourceNew("Impulse", 0, 0.0f, 1.0f, nullptr, nullptr);
    if (engine == nullptr) {
        return false;
    }
    list[camera->resourceCount++] = engine;
    camera->impulse = engine;
    engine->output = kCameraSpeed;
    engine->flags |= kResOnline;
    for (int i = 0; i < 3; ++i) {
        camera->maxAcceleration[i] = kCameraThrust;
    }
    return true;
}

Ship* FindPlanet()
{
    for (Ship* s = shipNext(nullptr); s != nullptr; s = shipNext(s)) {
        if ((s->flags2 & kShip2Celestial) != 0 && s->model != nullptr) {
            return s;
        }
    }
    return nullptr;
}

Ship* Kite(const char* name, const RVector& at)
{
    Ship* ship =
        AiScenarioShip("TVS Kite", name, static_cast<float>(at.x), static_cast<float>(at.y), static_cast<float>(at.z));
    if (ship != nullptr) {
        AiScenarioTuneEscort(ship);
    }
    return ship;
}

bool Start()
{
    g_escort = Escort{};
    Ship* planet = FindPlanet();
    if (planet == nullptr) {
        std::fprintf(stderr, "showcase: the demo system has no planet\n");
        return false;
    }
    const RVector p = ShipPosition(planet);
    // The leader's course runs past the planet's centre, through the sphere it keeps clear.
    const RVector start = RVector::Sum(p, RVector(2000.0, 0.0, -(planet->radius + 30000.0)));
    g_escort.leader = Kite("Leader", start);
    if (g_escort.leader == nullptr) {
        return false;
    }
    g_escort.leader->model->localVelocity.z = 300.0f;
    RShipAI* leaderAgent = GetShipAI(g_escort.leader);
    leaderAgent->AddPlan(new EscortScenePlan(leaderAgent, HelmTree));
    for (int i = 0; i < kEscorts; ++i) {
        const RVector at = RVector::Sum(start, RVector(i == 0 ? -1500.0 : 1500.0, 0.0, -2500.0));
        Ship* escort = Kite(i == 0 ? "Wing One" : "Wing Two", at);
        if (escort == nullptr || shipAttachEscort(g_escort.leader, escort) == nullptr) {
            return false;
        }
        g_escort.escorts[i] = escort;
        RShipAI* agent = GetShipAI(escort);
        agent->AddPlan(new FollowAsWingmanPlan(agent));
    }
    // No definition file: the external camera pseudo-ship.
    Ship* camera = loadShipSystems(nullptr, static_cast<float>(start.x), static_cast<float>(start.y),
                                   static_cast<float>(start.z - kCameraDistance));
    if (camera == nullptr || camera->model == nullptr || !GiveCameraEngine(camera)) {
        return false;
    }
    shipMakeCameraShip(camera);
    if (MakeCameraFollow(g_escort.leader, kCameraDistance, kCameraAngle) == 0) {
        return false;
    }
    AiScenarioViewFrom(camera->model);
    const RVector tugAt = RVector::Sum(p, RVector(-(planet->radius + 20000.0), 0.0, -(planet->radius + 20000.0)));
    g_escort.tug = AiScenarioShip("TVS Vanguard", "Tug", static_cast<float>(tugAt.x), static_cast<float>(tugAt.y),
                                  static_cast<float>(tugAt.z));
    if (g_escort.tug == nullptr) {
        return false;
    }
    // Without the power pass the tug's engine and beam run at set outputs and are switched on here:
    // a beam that is not on holds its lock but pulls nothing. The beam pulls 15 a second squared,
    // which is what the tug can shed braking at half its thrust against the push of the ship it
    // holds, so the tow stops at its goal.
    if (g_escort.tug->impulse != nullptr) {
        g_escort.tug->impulse->output = 400.0f;
        g_escort.tug->impulse->flags |= kResOnline;
    }
    if (g_escort.tug->tractorBeam != nullptr) {
        g_escort.tug->tractorBeam->output = 15.0f * g_escort.tug->mass;
        g_escort.tug->tractorBeam->flags |= kResOnline;
    }
    g_escort.towed = Kite("Derelict", RVector::Sum(tugAt, RVector(0.0, 0.0, -(g_escort.tug->radius + 600.0))));
    if (g_escort.towed == nullptr) {
        return false;
    }
    ClearShipAIFlags(g_escort.towed, kShipAIOn | kShipAIFlies);
    g_escort.goal = RVector::Sum(tugAt, RVector(0.0, 0.0, 2500.0));
    RShipAI* tugAgent = GetShipAI(g_escort.tug);
    tugAgent->AddPlan(new EscortScenePlan(tugAgent, TowTree));
    return true;
}

void Judge()
{
    int inFormation = 1;
    for (Ship* escort : g_escort.escorts) {
        const EscortSlot* slot = shipGetEscortSlot(escort);
        if (slot == nullptr) {
            inFormation = 0;
            continue;
        }
        const RVector offset(slot->offset[0], slot->offset[1], slot->offset[2]);
        const RVector point =
            RVector::Sum(ShipPosition(g_escort.leader), RMatrix::Transform(ShipOrientation(g_escort.leader), offset));
        if (RVector::Length(RVector::Difference(ShipPosition(escort), point)) > kFormationSlack) {
            inFormation = 0;
        }
    }
    g_escort.formation = inFormation;
    const double gap = RVector::Length(RVector::Difference(ShipPosition(g_escort.tug), g_escort.goal));
    g_escort.towedHome = gap <= kGoalSlack && g_escort.tug->tractorTarget == g_escort.towed ? 1 : 0;
}

void Frame(int frame)
{
    if (frame <= kJudgedAt) {
        Judge();
    }
}

void Figures(char* out, size_t size)
{
    std::snprintf(out, size, "formation %d towed %d", g_escort.formation, g_escort.towedHome);
}

}  // namespace

extern const AiScenario kAiEscort = {
    "escort", Start, Frame, Figures, {0.0f, 30000.0f, -30000.0f}, {0.0f, 0.0f, 0.0f},
};
