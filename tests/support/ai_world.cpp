/*
 * Runs ships through a repeatable simulation without the game's main loop. The constructor resets
 * the clock, teams and generator before starting the AI; ships are then added, and each Step
 * advances time, updates them, frees those marked for deletion and checks the numbers. The first
 * bad value lands in failure_, which ends the stepping call, and teardown frees ships before the
 * AI stops.
 */
#include "tests/support/ai_world.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "engine/object.h"
#include "game/ai/core/rshipai.h"
#include "game/ai/motion/rmath.h"
#include "game/ai/plans/perceivedship.h"
#include "game/ai/ship_ais.h"
#include "game/script/handles.h"
#include "game/base/clock.h"
#include "game/shell/main.h"
#include "game/ship/ship.h"
#include "game/ship/ship_def.h"
#include "game/ship/ship_callbacks.h"
#include "game/ship/team.h"
#include "tests/support/fake_clock.h"

namespace aiworld {

// Lends the agent's reactor to the process for one step and takes it back, so the process holds no
// pointer to it between steps.
int16_t StepFor(RShipAI* agent, RProcess& process)
{
    process.SetReactor(agent->Planner()->Reactor());
    const int16_t result = process.Step();
    process.SetReactor(nullptr);
    return result;
}

namespace {

// Needs three adjacent floats: callers pass the address of x and rely on y and z following it. NaN
// and both infinities fail.
bool Finite3(const float* v)
{
    return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}

}  // namespace

World::World(double frameSeconds, int32_t seed) : frameSeconds_(frameSeconds)
{
    testclock::install(1000);
    timeReset();
    RMathReset();
    teamReset();
    mainSetFrameStep(frameSeconds_);
    InitShipAIs();
    if (seed != 0) {
        // The seed goes in negative whatever its sign, so 7 and -7 both pass -7, and the number
        // drawn is dropped. Coming after InitShipAIs, it leaves start-up no chance to disturb the
        // seeded sequence.
        RandomUniform(seed > 0 ? -seed : seed);
    }
}

World::~World()
{
    // The ship module frees its ships before the AI stops, as the catalogue's stop does.
    shipFreeAll();
    shipReleaseFreed();
    // False after ShutdownAI, which keeps the AI from being stopped twice.
    if (aiRunning_) {
        ShutdownShipAIs();
    }
    shipClearCallbacks();
    shipSetPlayer(nullptr);
    interpretHandlesReset();
    teamReset();
    RMathReset();
    testclock::uninstall();
}

// Names too long for their fields are cut to fit and still terminated. The position is narrowed
// from the vector's type to float.
Ship* World::AddShip(const char* name, int team, const RVector& position, const char* fileName)
{
    Ship* ship = shipNew();
    std::snprintf(ship->name, sizeof ship->name, "%s", name);
    std::snprintf(ship->fileName, sizeof ship->fileName, "%s", fileName);
    std::snprintf(ship->folder, sizeof ship->folder, "%s", fileName);
    ship->team = team;
    ship->model = objNew();
    ship->model->position =
        Vec3{static_cast<float>(position.x), static_cast<float>(position.y), static_cast<float>(position.z)};
    ship->personality[0] = 0.5f;
    ship->personality[1] = 0.5f;
    ship->personality[2] = 0.5f;
    return ship;
}

// The begin and end calls must bracket the lines. A last line without a newline is still read, so
// "a: 1\nb: 2" gives two reads.
Ship* World::AddShipFromText(const char* name, int team, const RVector& position, const char* definition)
{
    Ship* ship = AddShip(name, team, position);
    shipDefinitionBegin();
    std::istringstream lines(definition);
    for (std::string line; std::getline(lines, line);) {
        shipReadDefinitionLine(ship, line.c_str());
    }
    shipDefinitionEnd(ship);
    return ship;
}

// A relationship is set for one direction at a time, hence the two calls.
void World::MakeEnemies(int a, int b)
{
    teamSetRelationship(a, b, kTeamHostile);
    teamSetRelationship(b, a, kTeamHostile);
}

// Steps singly so that the question falls after each frame; its answer is unused. An earlier
// failure means no frame runs at all. The ship must outlive every frame, since its pointer is used
// after each step.
void World::StepWatching(RShipAI* agent, Ship* ship, int frames)
{
    for (int f = 0; f < frames && failure_.empty(); ++f) {
        Step();
        agent->GetPerception(ship)->GetTimeSinceSeen();
    }
}

void World::Step(int frames)
{
    // Rounded to whole milliseconds: 1/60 s becomes 17 ms on the clock, while the frame step keeps
    // the exact fraction.
    const uint32_t ms = static_cast<uint32_t>(frameSeconds_ * 1000.0 + 0.5);
    for (int f = 0; f < frames; ++f) {
        testclock::advance(ms);
        mainSetFrameStep(frameSeconds_);
        mainCountFrame();
        for (Ship* ship = shipNext(nullptr); ship != nullptr; ship = shipNext(ship)) {
            if ((ship->flags & kShipDeletePending) != 0) {
                continue;
            }
            UpdateShipAI(ship);
            UpdateShipAIMotion(ship);
        }
        // A separate pass, so ships marked during this frame's updates go in the same frame. The
        // next ship is fetched before the current one is freed.
        for (Ship* ship = shipNext(nullptr); ship != nullptr;) {
            Ship* next = shipNext(ship);
            if ((ship->flags & kShipDeletePending) != 0) {
                shipFree(ship);
            }
            ship = next;
        }
        ++frames_;
        // Counted before the check, so the message names the frame just finished, starting at 1.
        // Each frame overwrites the earlier result.
        failure_ = CheckFinite();
        if (!failure_.empty()) {
            return;
        }
    }
}

// Reports only the first bad ship and its first bad group, in the order tested. A ship without a
// model still has its commands checked, and "velocity" also covers acceleration.
std::string World::CheckFinite() const
{
    for (const Ship* ship = shipNext(nullptr); ship != nullptr; ship = shipNext(const_cast<Ship*>(ship))) {
        const char* what = nullptr;
        const Object3D* m = ship->model;
        if (m != nullptr && !Finite3(&m->position.x)) {
            what = "position";
        } else if (m != nullptr &&
                   !(Finite3(m->orientation.m[0]) && Finite3(m->orientation.m[1]) && Finite3(m->orientation.m[2]))) {
            what = "orientation";
        } else if (m != nullptr && !(Finite3(&m->localVelocity.x) && Finite3(&m->acceleration.x))) {
            what = "velocity";
        } else if (!Finite3(ship->velocity) || !Finite3(ship->angularVelocity)) {
            what = "commands";
        }
        if (what != nullptr) {
            return std::string(ship->name) + ": " + what + " not finite after frame " + std::to_string(frames_);
        }
    }
    return std::string();
}

void World::ShutdownAI()
{
    shipFreeAll();
    shipReleaseFreed();
    if (aiRunning_) {
        ShutdownShipAIs();
        aiRunning_ = false;
    }
}

}  // namespace aiworld
