// Scenario "patrol": a warship holds the middle while five escorts fly the simple manoeuvres round
// it. One flies a square of four waypoints, one buzzes round the warship, one goes to a point and
// switches its AI off there, one flees the patroller and then slows to a stop, and one is placed on
// an elliptical orbit about the warship, facing it. Figures: the waypoints reached (of 4) and
// whether the go-to ship's AI is off at rest.
#include <cstdio>
#include <new>

#include "engine/object.h"
#include "game/ai/core/ria.h"
#include "game/ai/core/rreactive_operators.h"
#include "game/ai/core/rshipai.h"
#include "game/ai/tasks/approach.h"
#include "game/ai/tasks/conditions.h"
#include "game/ai/tasks/orbit.h"
#include "game/ai/tasks/orbitdive.h"
#include "game/ai/tasks/procvars.h"
#include "game/ai/tasks/simplemanoeuvres.h"
#include "game/ai/tasks/steering.h"
#include "game/ai/tasks/stop.h"
#include "game/ship/resource.h"
#include "game/ship/ship.h"
#include "tools/showcase/ai_scenarios.h"

namespace {

constexpr double kArrived = 250.0;
constexpr int kWaypoints = 4;
const RVector kSquare[kWaypoints] = {
    {-3000.0, 0.0, -3000.0}, {3000.0, 0.0, -3000.0}, {3000.0, 0.0, 3000.0}, {-3000.0, 0.0, 3000.0}};
const RVector kGoToPoint(5000.0, 0.0, -1000.0);

struct Patrol {
    Ship* warship = nullptr;
    Ship* patroller = nullptr;
    Ship* goer = nullptr;
    RVector* waypoint = nullptr;  // the patroller's point, owned by its cell
    int next = 0;
    int reached = 0;
    int aiOff = 0;
};

Patrol g_patrol;

using TreeBuilder = RProcess* (*)(Ship* ship);

// A plan whose tree the scenario builds.
class PatrolPlan : public RPlan {
public:
    PatrolPlan(RIA* agent, TreeBuilder build, Ship* ship) : RPlan("PatrolPlan", agent), build_(build), ship_(ship) {}
    RProcess* CreateProcess() override { return build_(ship_); }

private:
    TreeBuilder build_;
    Ship* ship_;
};

template <class T, class... A>
T* Make(A... args)
{
    T* p = new (std::nothrow) T(args...);
    if (p == nullptr) {
        throw MemoryExhausted();
    }
    return p;
}

// The manoeuvre beside the steering that flies its commands, avoiding ships and fire.
RProcess* Steered(RProcess* (*manoeuvre)(RRSVar* position, RRSVar* facing))
{
    RRSVar* position = NewVectorCell(RVector());
    RRSVar* facing = NewVectorCell(RVector());
    RProcess* steer = Make<RUpdateShipCoords>(NewObjectCell(nullptr), position, facing,
                                              NewIntCell(kSteerAvoidShips | kSteerAvoidFire));
    return Make<RConcurrent>(manoeuvre(position, facing), steer);
}

RProcess* PatrolTree(Ship*)
{
    return Steered([](RRSVar* position, RRSVar* facing) -> RProcess* {
        RRSVar* point = NewVectorCell(kSquare[0]);
        g_patrol.waypoint = static_cast<RVector*>(point->value.p);
        return Make<RFlyToPoint>(point, NewVectorCell(RVector()), position, facing);
    });
}

RProcess* BuzzTree(Ship*)
{
    return Steered([](RRSVar* position, RRSVar* facing) -> RProcess* {
        return Make<RBuzzAroundShip>(NewObjectCell(g_patrol.warship), NewDoubleCell(1800.0), position, facing);
    });
}

RProcess* GoToTree(Ship*)
{
    return Steered([](RRSVar* position, RRSVar* facing) -> RProcess* {
        return Make<RGoTo>(NewVectorCell(kGoToPoint), position, facing);
    });
}

// Flees the patroller until well clear of it, then slows to a stop.
RProcess* FleeTree(Ship*)
{
    RProcess* flee = Steered([](RRSVar* position, RRSVar* facing) -> RProcess* {
        return Make<RFleeShip>(NewObjectCell(g_patrol.patroller), NewDoubleCell(4000.0), position, facing);
    });
    RProcess* clear = Make<ROutOfRange>(NewObjectCell(g_patrol.patroller), NewDoubleCell(3500.0));
    RProcess* stop = Steered([](RRSVar* position, RRSVar* facing) -> RProcess* {
        return Make<RSlowToStop>(NewDoubleCell(150.0), position, facing);
    });
    return Make<RSequential>(Make<RDisabling>(clear, flee), stop);
}

RProcess* OrbitTree(Ship*)
{
    return Make<RShipOrbitAndFaceShip>(NewObjectCell(g_patrol.warship), NewVectorCell(RVector(1, 0, 0)),
                                       NewVectorCell(RVector(0, 0.3, 1)), NewDoubleCell(2600.0),
                                       NewDoubleCell(2200.0), NewDoubleCell(0.0), NewDoubleCell(600.0));
}


Ship* Launch(const char* name, const RVector& at, TreeBuilder build)
{
    Ship* ship = AiScenarioShip("TVS Kite", name, static_cast<float>(at.x), static_cast<float>(at.y),
                                static_cast<float>(at.z));
    if (ship == nullptr) {
        return nullptr;
    }
    AiScenarioTuneEscort(ship);
    RShipAI* agent = GetShipAI(ship);
    agent->AddPlan(new PatrolPlan(agent, build, ship));
    return ship;
}

bool Start()
{
    g_patrol = Patrol{};
    g_patrol.warship = AiScenarioShip("TVS Vanguard", "Warship", 0.0f, 0.0f, 0.0f);
    if (g_patrol.warship == nullptr) {
        return false;
    }
    g_patrol.patroller = Launch("Patroller", RVector(-3000.0, 0.0, -5500.0), PatrolTree);
    g_patrol.goer = Launch("Courier", RVector(5000.0, 0.0, -6000.0), GoToTree);
    const bool others = Launch("Hornet", RVector(0.0, 0.0, 2500.0), BuzzTree) != nullptr &&
                        Launch("Skittish", RVector(-2000.0, 300.0, -2500.0), FleeTree) != nullptr &&
                        Launch("Moon", RVector(2600.0, 0.0, 0.0), OrbitTree) != nullptr;
    return g_patrol.patroller != nullptr && g_patrol.goer != nullptr && others;
}

void Frame(int)
{
    // The patroller's point moves on to the next corner once it gets there; the last one stays.
    if (g_patrol.waypoint != nullptr && g_patrol.next < kWaypoints) {
        const RVector gap = RVector::Difference(ShipPosition(g_patrol.patroller), kSquare[g_patrol.next]);
        if (RVector::Length(gap) < kArrived) {
            ++g_patrol.reached;
            ++g_patrol.next;
            if (g_patrol.next < kWaypoints) {
                *g_patrol.waypoint = kSquare[g_patrol.next];
            }
        }
    }
    const Ship* goer = g_patrol.goer;
    const Vec3& v = goer->model->localVelocity;
    if ((goer->aiFlags & kShipAIOn) == 0 && v.x == 0.0f && v.y == 0.0f && v.z == 0.0f) {
        g_patrol.aiOff = 1;
    }
}

void Figures(char* out, size_t size)
{
    std::snprintf(out, size, "reached %d aioff %d", g_patrol.reached, g_patrol.aiOff);
}

}  // namespace

extern const AiScenario kAiPatrol = {
    "patrol", Start, Frame, Figures, {0.0f, 9000.0f, -9000.0f}, {0.0f, 0.0f, 0.0f},
};
