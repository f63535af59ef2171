// The showcase's AI scenarios (--ai NAME): demo ships in the demo system flown by their AI at fixed
// 1/30 s steps with the AI's generator seeded, drawn in the 3D view, and a line of figures at exit.
// Each scenario lives in its own file (ai_<name>.cpp) and is listed once in the table of
// ai_scenarios.cpp.
#pragma once

#include <cstddef>
#include <cstdint>

class RPlan;
struct Object3D;
struct Ship;

struct AiScenario {
    const char* name;
    // Makes the ships and gives them their plans; false (with a line on stderr) when the demo data
    // lacks what it needs.
    bool (*start)();
    // After every frame's AI and motion, frame counted from 1.
    void (*frame)(int frame);
    // The scenario's figures for the exit line, written between "frames N " and " nan K".
    void (*figures)(char* out, size_t size);
    // Where the camera stands and what it looks at (world units).
    float camera[3];
    float lookAt[3];
};

// The scenario of that name; none when there is none.
const AiScenario* FindAiScenario(const char* name);
// Runs the scenario in the started game: stops after frames (0: until Escape or the window closes),
// then prints "ai NAME: frames N ... nan K" and, with frames, writes the shown picture to shot.
// The process's exit code.
int RunAiScenario(const AiScenario& scenario, int32_t seed, int frames, const char* shot);

// Scenario helpers.
// Moves the scenario's camera to `at`, looking at `lookAt` (world units).
void AiScenarioAimCamera(const float at[3], const float lookAt[3]);
// A demo ship from the catalogue at the position, nose along +z; none (with a line) when missing.
Ship* AiScenarioShip(const char* className, const char* name, float x, float y, float z);
// Makes a demo escort quick and agile: drawn 20 times its size, the engine at 600 without the power
// pass, thrust 300 and turn limits 0.8 rad/s (1.2 in roll) on every axis.
void AiScenarioTuneEscort(Ship* ship);
// A tuned demo escort of the team at (x, 0, z), nose toward z = 0 (along +z from z = 0 itself);
// none (with a line) when missing.
Ship* AiScenarioFighter(const char* name, int team, float x, float z);
// Draws the view from the object (a ship's model) instead of the scenario's fixed camera.
void AiScenarioViewFrom(Object3D* camera);
// The gap between two hulls (centre distance minus both radii; negative when they overlap).
double AiScenarioHullGap(const Ship* a, const Ship* b);
// The distinct plans entered among the children of the roots (names counted once).
int AiScenarioPlansEntered(const RPlan* const* roots, int count);
// One frame of a fight between a and b: each ship's power pass, its engine held at the tuned 600,
// and the collision pass. True when either took new weapon damage from the other since the last
// call (dealt keeps the running total).
bool AiScenarioFightFrame(Ship* a, Ship* b, double& dealt);
