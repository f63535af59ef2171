// The terrain the AI scenarios fly in: the first planet of the current star system gains a
// spherical atmosphere and an asteroid belt for the run (the space module owns and frees them
// with the system).
#pragma once

struct QVBody;
struct Ship;

struct ScenarioTerrain {
    Ship* planet = nullptr;
    QVBody* atmosphere = nullptr;  // radius: the planet's + 6000
    QVBody* belt = nullptr;        // from the planet's radius + 12000 to + 16000, 2000 thick
};

// Fills terrain from the star system the probe ship is in; false (with a line on stderr, named
// after the scenario) when there is no system, no planet or no room for the bodies.
bool AiScenarioAddTerrain(const char* scenario, const Ship* probe, ScenarioTerrain& terrain);
