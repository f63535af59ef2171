// aisim: the ship AI without a window. N ships on two hostile teams each hold a waiting plan and
// target the first ship of the other team; the AI and the ship pass run for F frames of 1/60 s,
// ship 1 is deleted halfway, then the ships are freed and the AI shut down. The AI's debug lines
// go to stdout, so a clean run shows the "given plan" lines and no "left" line. With --orders,
// ship 1 is then ordered to attack ship 2, ship 3 (when there is one) to follow ship 1, and ship 4
// (when there is one), moved 100000 behind its line first, to warp to ship 2.
// With --learn DIR, two ships fight a duel instead: each chooses again and again between two ship
// learning plans with learning on, while both hulls wear down; nobody is deleted, and at shut-down
// the memory file of the pairing is written under DIR ("ships/duel/frigcrui.mem").
//
//   aisim [--ships N] [--frames F] [--orders] [--learn DIR]   N >= 2 (default 8), F >= 0 (default 120)
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/object.h"
#include "game/ai/core/rorders_combat.h"
#include "game/ai/core/rorders_mode.h"
#include "game/ai/core/rorders_move.h"
#include "game/ai/core/rorders_warp.h"
#include "game/ai/core/rshipai.h"
#include "game/ai/core/rshiplearning.h"
#include "game/ai/plans/waitplan.h"
#include "game/ai/ship_ais.h"
#include "game/shell/main.h"
#include "game/ship/resource.h"
#include "game/ship/ship.h"
#include "game/ship/ship_def.h"
#include "game/ship/team.h"
#include "zwk/db.h"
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

// A manoeuvre of the duel: a ship learning plan whose process runs a fixed number of frames.
int16_t CountDown(RRSVarList* inputs, RRSVarList*, RProcess*)
{
    RRSVar* left = inputs->Slot(0);
    return --left->value.i > 0 ? RProcess::RUNNING : RProcess::SUCCEEDED;
}

class Manoeuvre : public ShipLearningPlan {
public:
    Manoeuvre(const char* name, RIA* agent, int frames) : ShipLearningPlan(name, RPlan::kLeaf, agent), frames_(frames)
    {
    }
    RProcess* CreateProcess() override
    {
        RRSVar* left = RRSVar::New();
        left->type = RRSVar::kInt;
        left->value.i = frames_;
        return new RProcess("Manoeuvre", CountDown, new RRSVarList(left), nullptr, nullptr);
    }

private:
    int frames_;
};

// The duel's ships carry a hull and a warp drive, and the folder the memory is kept under.
void FitForDuel(Ship* ship)
{
    std::snprintf(ship->folder, sizeof ship->folder, "duel");
    shipDefinitionBegin();
    shipReadDefinitionLine(ship, "Resource: Hull:default:default:default:default:1000:0:on");
    shipReadDefinitionLine(ship, "Resource: Warp:default:default:default:default:1000:0:on");
    shipDefinitionEnd(ship);
    ship->hull->targetingValue = 10.0f;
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
    const char* learnDir = nullptr;
    for (int i = 1; i < argc; ++i) {
        const bool hasValue = i + 1 < argc;
        if (std::strcmp(argv[i], "--ships") == 0 && hasValue && ReadCount(argv[i + 1], 2, &ships)) {
            ++i;
        } else if (std::strcmp(argv[i], "--frames") == 0 && hasValue && ReadCount(argv[i + 1], 0, &frames)) {
            ++i;
        } else if (std::strcmp(argv[i], "--orders") == 0) {
            orders = true;
        } else if (std::strcmp(argv[i], "--learn") == 0 && hasValue) {
            learnDir = argv[++i];
        } else {
            std::fprintf(stderr, "usage: aisim [--ships N>=2] [--frames F>=0] [--orders] [--learn DIR]\n");
            return 1;
        }
    }
    if (learnDir != nullptr) {
        std::error_code error;
        std::filesystem::create_directories(std::filesystem::path(learnDir) / "ships" / "duel", error);
        if (error || db_open_database(nullptr, nullptr, (std::string(learnDir) + "/").c_str(), 0) == nullptr) {
            std::fprintf(stderr, "aisim: cannot keep memory files in %s\n", learnDir);
            return 1;
        }
        ships = 2;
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
        Ship* enemy = ship->team == kTeamA ? list[1] : list[0];
        agent->SetTargetQuiet(enemy);
        SetShipAIFlags(ship, kShipAIFlies);
        if (learnDir == nullptr) {
            agent->AddPlan(new WaitPlan(agent));
            continue;
        }
        FitForDuel(ship);
    }
    for (Ship* ship : learnDir != nullptr ? list : std::vector<Ship*>()) {
        RShipAI* agent = GetShipAI(ship);
        agent->OpenLearningMemory(agent->target);
        SetLearning(agent, 1);
        agent->AddPlan(new RPlan("Duel", RPlan::kChoice, new Manoeuvre("CloseIn", agent, 20),
                                 new Manoeuvre("StandOff", agent, 30), agent));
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
        if (learnDir != nullptr) {
            // Both hulls wear down, the second ship's faster.
            list[0]->hull->efficiency -= 0.001f;
            list[1]->hull->efficiency -= 0.002f;
        } else if (f == deleteAt) {
            shipMarkDeleted(list[0]);
        }
        RunFrame();
    }
    if (frames == 0 && learnDir == nullptr) {
        shipMarkDeleted(list[0]);
        RunFrame();
    }

    // As the catalogue's stop: the ships go first, then the AI, which reports what is left.
    shipFreeAll();
    shipReleaseFreed();
    ShutdownShipAIs();
    debug_set_output(nullptr);
    if (learnDir != nullptr) {
        db_close_all();
    }
    return 0;
}
