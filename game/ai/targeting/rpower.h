// The AI's view of ship power: what a generator gives now and at most. The power management that
// steers desired levels grows here; the ship's power pass reads the generators through it.
#pragma once

struct Generator;
struct Ship;

// The generator's current output: its condition (its linked resource's efficiency less
// interference, 1 without one) times its maximum output; 0 for none.
float GetGeneratorOutput(const Generator* generator);
// The generator's maximum output; 0 for none.
float GetGeneratorMaxOutput(const Generator* generator);
// The ship's three generators' total output over their total maximum; 0 without power.
double GetPowerOutputFraction(const Ship* ship);
