// Ships for the AI benchmarks: made in code with an Impulse engine at full output, so the motion
// model and the steering fly them without a power pass.
#pragma once

struct Ship;

// A new ship of the list with a model, the given mass and radius and an engine of top speed 400.
Ship* BenchAIShip(float mass, float radius);
