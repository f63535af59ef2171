#include "game/ai/targeting/rpower.h"

#include "game/ship/resource.h"
#include "game/ship/ship.h"

float GetGeneratorMaxOutput(const Generator* generator)
{
    return generator != nullptr ? generator->output : 0.0f;
}

float GetGeneratorOutput(const Generator* generator)
{
    if (generator == nullptr) {
        return 0.0f;
    }
    const Resource* linked = generator->drives;
    const float condition = linked != nullptr ? linked->efficiency - linked->interference : 1.0f;
    return condition * GetGeneratorMaxOutput(generator);
}

double GetPowerOutputFraction(const Ship* ship)
{
    if (ship == nullptr) {
        return 0.0;
    }
    double output = 0.0;
    double maximum = 0.0;
    for (const Generator* generator : ship->generators) {
        output += GetGeneratorOutput(generator);
        maximum += GetGeneratorMaxOutput(generator);
    }
    return maximum > 0.0 ? output / maximum : 0.0;
}
