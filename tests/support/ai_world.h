// The AI test world: ships made in code, stepped at a fixed frame length on the fake clock with
// the AI's generator at its seeded start, each step running every ship's AI tick and motion and
// then checking that positions, orientations, velocities and commands stayed finite. One world
// per test; it frees its ships and shuts the AI down when it goes.
#pragma once

#include <cstdint>
#include <string>

#include "game/ai/motion/rvector.h"

struct Ship;
class RProcess;
class RShipAI;

namespace aiworld {

// One step of a process as the agent's reactor would run it: the agent is its IA for the step.
int16_t StepFor(RShipAI* agent, RProcess& process);

class World {
public:
    // seed 0 leaves the AI generator at its built-in start, as the game's start-up does; another
    // seed restarts it from that seed.
    explicit World(double frameSeconds = 1.0 / 60.0, int32_t seed = 0);
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // A live ship at the position looking along +z, on the team, in system (0,0,0) of sector and
    // quadrant (0,0,0). fileName is its definition-file name (the memory key's source).
    Ship* AddShip(const char* name, int team, const RVector& position = RVector(), const char* fileName = "test");
    // As AddShip, then the lines of a tiny ship file ("key: value", one a line) read into it.
    Ship* AddShipFromText(const char* name, int team, const RVector& position, const char* definition);
    // Teams a and b hostile to each other both ways.
    static void MakeEnemies(int a, int b);
    // One frame per count: the clock and frame step advance, every ship thinks and moves, ships
    // whose deletion is pending are freed. Stops at the first frame that breaks CheckFinite.
    void Step(int frames = 1);
    // As Step, with the agent asking after the ship at the end of each frame: a perception record
    // counts the time a ship is unseen only in the frames somebody asks about it.
    void StepWatching(RShipAI* agent, Ship* ship, int frames);
    // Empty while everything is finite, else what is not.
    std::string CheckFinite() const;
    // Frees every ship, then shuts the AI down, as the catalogue's stop does (the destructor then
    // has nothing left to do).
    void ShutdownAI();

    const std::string& Failure() const { return failure_; }
    int Frames() const { return frames_; }

private:
    double frameSeconds_;
    int frames_ = 0;
    bool aiRunning_ = true;
    std::string failure_;
};

}  // namespace aiworld
