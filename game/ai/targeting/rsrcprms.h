// The ship resource-parameter defaults ("rsrcprms.dft"): tuning values the ship and AI code read.
// A key the file leaves out reads as 0; the file is not read yet, so every value is 0.
#pragma once

struct ResourceParameters {
    double sensorThresholdForTransporters;
    double sensorBoostForSeeingDamagedShips;
    double sensorBoostForSeeingDamagedShipsDecayRate;
};

const ResourceParameters& rsrcprmsGet();
