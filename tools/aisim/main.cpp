// aisim: the ship AI without a window. N ships on two hostile teams each hold a waiting plan and
// target the first ship of the other team; the AI and the ship pass run for F frames of 1/60 s,
// ship 1 is deleted halfway, then the ships are freed and the AI shut down. The AI's debug lines
// go to stdout, so a clean run shows the "given plan" lines and no "left" line. With --orders,
// ship 1 is then ordered to attack ship 2, ship 3 (when there is one) to follow ship 1, and ship 4
// (when there is one), moved 100000 behind its line first, to warp to ship 2.
//
//   aisim [--ships N] [--frames F] [--orders]      N >= 2 (default 8), F >= 0 (default 120)
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/object.h"
#include "game/ai/core/rorders_combat.h"
#include "game/ai/core/rorders_move.h"
#include "game/ai/core/rorders_warp.h"
#include "game/ai/core/rshipai.h"
#include "game/ai/plans/waitplan.h"
#include "game/ai/ship_ais.h"
#include "game/shell/main.h"
#include "game/ship/ship.h"
#include "game/ship/team.h"
#include "zwk/debug.h"

namespace {

constexpr double kFrameSeconds = 1.0 / 60.0;
constexpr int kTeamA = 1;
constexpr int kTeamB = 2;

int ToStdout(const char* text)
{
    std::fputs(text, stdout);
    return 1;
}

bool ReadCount(const char* text, int minimum, int* out)
{
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || value < minimum || value > 1000000) {
        return false;
    }
    *out = static_cast<int>(value);
    return true;
}

Ship* MakeShip(int number, int team)
{
    Ship* ship = shipNew();
    std::snprintf(ship->name, sizeof ship->name, "Ship %d", number);
    std::snprintf(ship->fileName, sizeof ship->fileName, "%s", team == kTeamA ? "frigate" : "cruiser");
    ship->team = team;
    ship->model = objNew();
    // Two lines facing each other 5000 units apart, 200 apart along each line.
    ship->model->position = Vec3{static_cast<float>(200 * (number / 2)), 0.0f, team == kTeamA ? 0.0f : 5000.0f};
    for (float& p : ship->personality) {
        p = 0.5f;
    }
    return ship;
}

// One frame: the ship pass, in which every ship thinks and moves and deleted ships are freed.
void RunFrame()
{
    mainSetFrameStep(kFrameSeconds);
    shipUpdateAll();
}

}  // namespace

int main(int argc, char** argv)
{
    int ships = 8;
    int frames = 120;
    bool orders = false;
    for (int i = 1; i < argc; ++i) {
        const bool hasValue = i + 1 < argc;
        if (std::strcmp(argv[i], "--ships") == 0 && hasValue && ReadCount(argv[i + 1], 2, &ships)) {
            ++i;
        } else if (std::strcmp(argv[i], "--frames") == 0 && hasValue && ReadCount(argv[i + 1], 0, &frames)) {
            ++i;
        } else if (std::strcmp(argv[i], "--orders") == 0) {
            orders = true;
        } else {
            std::fprintf(stderr, "usage: aisim [--ships N>=2] [--frames F>=0] [--orders]\n");
            return 1;
        }
    }
    debug_set_output(ToStdout);
    teamSetRelationship(kTeamA, kTeamB, kTeamHostile);
    teamSetRelationship(kTeamB, kTeamA, kTeamHostile);
    InitShipAIs();

    std::vector<Ship*> list;
    for (int n = 1; n <= ships; ++n) {
        list.push_back(MakeShip(n, n % 2 == 1 ? kTeamA : kTeamB));
    }
    for (Ship* ship : list) {
        RShipAI* agent = GetShipAI(ship);
        agent->SetTargetQuiet(ship->team == kTeamA ? list[1] : list[0]);
        SetShipAIFlags(ship, kShipAIFlies);
        agent->AddPlan(new WaitPlan(agent));
    }
    if (orders) {
        OrderAttack(GetShipAI(list[0]), list[1]);
        if (list.size() > 2) {
            OrderFollow(GetShipAI(list[2]), list[0]);
        }
        if (list.size() > 3) {
            list[3]->model->position.z = -100000.0f;
            OrderWarpToShip(list[3], list[1]);
        }
    }

    const int deleteAt = frames / 2;
    for (int f = 0; f < frames; ++f) {
        if (f == deleteAt) {
            shipMarkDeleted(list[0]);
        }
        RunFrame();
    }
    if (frames == 0) {
        shipMarkDeleted(list[0]);
        RunFrame();
    }

    // As the catalogue's stop: the ships go first, then the AI, which reports what is left.
    shipFreeAll();
    shipReleaseFreed();
    ShutdownShipAIs();
    debug_set_output(nullptr);
    return 0;
}
