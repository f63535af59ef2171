// A small fleet for the AI fuzz targets: four ships on two hostile teams with models, the first
// the player's, made before an input and freed after it so that every input starts alike.
#pragma once

#include "engine/object.h"
#include "game/ai/core/rshipai.h"
#include "game/ai/motion/rmath.h"
#include "game/ai/ship_ais.h"
#include "game/ai/statbat.h"
#include "game/script/handles.h"
#include "game/shell/main.h"
#include "game/ship/ship.h"
#include "game/ship/ship_callbacks.h"
#include "game/ship/team.h"
#include "zwk/debug.h"

#include <cstdio>

namespace aifleet {

constexpr int kShips = 4;

inline int Quiet(const char*)
{
    return 0;
}

struct Fleet {
    Ship* ships[kShips] = {};

    Fleet()
    {
        debug_set_output(Quiet);
        RMathReset();
        teamReset();
        teamSetRelationship(1, 2, kTeamHostile);
        teamSetRelationship(2, 1, kTeamHostile);
        mainSetFrameStep(1.0 / 60.0);
        InitShipAIs();
        for (int i = 0; i < kShips; ++i) {
            Ship* ship = shipNew();
            std::snprintf(ship->name, sizeof ship->name, "Ship %d", i + 1);
            std::snprintf(ship->fileName, sizeof ship->fileName, "%s", i % 2 == 0 ? "frigate" : "cruiser");
            ship->team = i % 2 == 0 ? 1 : 2;
            ship->radius = 50.0f * static_cast<float>(i + 1);
            ship->model = objNew();
            ship->model->position = Vec3{static_cast<float>(300 * i), 0.0f, static_cast<float>(2000 * (i % 2))};
            ships[i] = ship;
        }
        shipSetPlayer(ships[0]);
        shipSetTarget(ships[0], ships[1], 1);
    }

    ~Fleet()
    {
        shipFreeAll();
        shipReleaseFreed();
        ShutdownShipAIs();
        StatBatFreeAll();
        shipClearCallbacks();
        shipSetPlayer(nullptr);
        interpretHandlesReset();
        teamReset();
        debug_set_output(nullptr);
    }

    Fleet(const Fleet&) = delete;
    Fleet& operator=(const Fleet&) = delete;
};

}  // namespace aifleet
