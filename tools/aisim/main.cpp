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
#include <fstream>
#include <iterator>
#include <vector>

#include "engine/object.h"
#include "game/ai/core/aiconsole.h"
#include "game/ai/core/rorders_combat.h"
#include "game/ai/core/rorders_move.h"
#include "game/ai/core/rorders_warp.h"
#include "game/ai/core/rshipai.h"
#include "game/ai/plans/waitplan.h"
#include "game/ai/ship_ais.h"
#include "game/script/handles.h"
#include "game/script/interpret.h"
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

// Loads the compiled script and calls its procedure "attack" with the handles of the two ships;
// false when the file cannot be read or has no such procedure.
bool CallAttackProcedure(const char* path, Ship* ship, Ship* target)
{
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof()) {
        return false;
    }
    ScriptProgram* program = interpretLoadProgramFromBuffer(path, image.data(), static_cast<uint32_t>(image.size()));
    if (program == nullptr) {
        return false;
    }
    const int32_t proc = interpretFindProc(program, "attack");
    ScriptCallArg args[2] = {};
    args[0].kind = 3;
    args[0].i = static_cast<int32_t>(interpretGetShipHandle(ship));
    args[1].kind = 3;
    args[1].i = static_cast<int32_t>(interpretGetShipHandle(target));
    const bool called = proc > 0 && interpretCallWithArgs(program, proc, args, 2);
    interpretFreeProgram(program);
    return called;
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
    const char* consoleLine = nullptr;
    const char* scriptPath = nullptr;
    for (int i = 1; i < argc; ++i) {
        const bool hasValue = i + 1 < argc;
        if (std::strcmp(argv[i], "--ships") == 0 && hasValue && ReadCount(argv[i + 1], 2, &ships)) {
            ++i;
        } else if (std::strcmp(argv[i], "--frames") == 0 && hasValue && ReadCount(argv[i + 1], 0, &frames)) {
            ++i;
        } else if (std::strcmp(argv[i], "--orders") == 0) {
            orders = true;
        } else if (std::strcmp(argv[i], "--console") == 0 && hasValue) {
            consoleLine = argv[++i];
        } else if (std::strcmp(argv[i], "--script") == 0 && hasValue) {
            scriptPath = argv[++i];
        } else {
            std::fprintf(stderr, "usage: aisim [--ships N>=2] [--frames F>=0] [--orders] [--console LINE] [--script FILE]\n");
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
    if (consoleLine != nullptr) {
        std::printf("console: %d\n", processAIConsoleCommand(list[0], consoleLine));
    }
    if (scriptPath != nullptr) {
        interpretInit();
        const bool called = CallAttackProcedure(scriptPath, list[0], list[1]);
        interpretShutdown();
        if (!called) {
            std::fprintf(stderr, "aisim: %s: no procedure attack to call\n", scriptPath);
            return 1;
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
