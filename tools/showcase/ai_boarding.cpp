// Scenario "boarding": the warship Lancer is ordered to board the disabled hostile warship
// Derelict (its shields down, its AI off, three marines aboard) to sabotage its Medical bay; it
// closes, beams its marines across and then circles the ship. Twenty seconds after the party is
// aboard it is ordered to fetch the party back. Meanwhile the warship Hauler is ordered to tractor
// and pummel the escort Runner. The game clock is held to the scenario's fixed steps, so the
// transporter and the plans' timers run on frames whether watched or counted; the ships' power
// passes and the timed events (transport steps, marine fights) run each frame.
// Figures: boarded (a party of the Lancer aboard the Derelict), retrieved (that party beamed back
// to the Lancer), tractored (the Hauler's beam holding the Runner), each 0 or 1; on stderr the
// frames at which each happened.
#include <cstdio>
#include <initializer_list>

#include "game/ai/core/rorders_tractor.h"
#include "game/ai/core/rshipai.h"
#include "game/base/clock.h"
#include "game/base/eventq.h"
#include "game/ship/power.h"
#include "game/ship/resource.h"
#include "game/ship/resource/marines.h"
#include "game/ship/resource/people.h"
#include "game/ship/resource_state.h"
#include "game/ship/ship.h"
#include "game/ship/team.h"
#include "tools/showcase/ai_scenarios.h"

namespace {

constexpr double kStepSeconds = 1.0 / 30.0;
constexpr int kLoiterFrames = 600;  // circling before the party is called back
constexpr int kDefenders = 3;

struct Boarding {
    Ship* lancer = nullptr;
    Ship* derelict = nullptr;
    Ship* hauler = nullptr;
    Ship* runner = nullptr;
    double clockStart = 0.0;
    int boardedFrame = 0;
    int recallFrame = 0;
    int retrievedFrame = 0;
    int tractoredFrame = 0;
    int marinesAtBoarding = 0;
};

Boarding g_board;

// The scenario's frames are the clock: the game clock is kept at least at the frames run.
void HoldClockToFrames(int frame)
{
    const double want = g_board.clockStart + frame * kStepSeconds;
    const double now = timeGetSeconds();
    if (now < want) {
        timeAdvance(want - now);
    }
}

int MarinesOnBoard(Ship* ship)
{
    return shipGetPeople(ship, 1, kPeopleHealthy);
}

// Drops the ship's shields and takes it out of the AI's hands.
void Disable(Ship* ship)
{
    // The Shields system goes off with its facings: on, it would bring them back.
    if (ship->shields != nullptr) {
        resourceForceOff(ship->shields);
    }
    for (Resource* facing : ship->shieldFacings) {
        if (facing != nullptr) {
            resourceForceOff(facing);
            facing->charge = 0.0f;
        }
    }
    ClearShipAIFlags(ship, kShipAIOn | kShipAIFlies);
}

bool Start()
{
    g_board = Boarding{};
    teamSetRelationship(1, 2, kTeamHostile);
    teamSetRelationship(2, 1, kTeamHostile);
    // The warships make 10 units a second on their Impulse: each starts near its mark.
    g_board.lancer = AiScenarioShip("TVS Vanguard", "Lancer", -2500.0f, 0.0f, -900.0f);
    g_board.derelict = AiScenarioShip("TVS Vanguard", "Derelict", -2500.0f, 0.0f, 0.0f);
    g_board.hauler = AiScenarioShip("TVS Vanguard", "Hauler", 2500.0f, 0.0f, -2500.0f);
    g_board.runner = AiScenarioFighter("Runner", 2, 2500.0f, 0.0f);
    if (g_board.lancer == nullptr || g_board.derelict == nullptr || g_board.hauler == nullptr ||
        g_board.runner == nullptr) {
        return false;
    }
    g_board.lancer->team = 1;
    g_board.hauler->team = 1;
    g_board.derelict->team = 2;
    Disable(g_board.derelict);
    Disable(g_board.runner);
    PeopleSetQuantity(shipGetMarines(g_board.derelict), kPeopleHealthy, kDefenders);
    g_board.clockStart = timeGetSeconds();
    if (OrderBoardShip(GetShipAI(g_board.lancer), g_board.derelict, "Medical", 0) == 0 ||
        OrderTractorAndPummel(GetShipAI(g_board.hauler), g_board.runner) == 0) {
        std::fprintf(stderr, "showcase: the boarding orders were refused\n");
        return false;
    }
    return true;
}

void Frame(int frame)
{
    HoldClockToFrames(frame);
    for (Ship* ship : {g_board.lancer, g_board.derelict, g_board.hauler, g_board.runner}) {
        if (shipIsAlive(ship) != 0) {
            shipPowerPass(ship);
        }
    }
    eventQueueRun();
    const BoardingParty* party = shipFindBoardingParty(g_board.lancer, g_board.derelict);
    if (g_board.boardedFrame == 0 && party != nullptr) {
        g_board.boardedFrame = frame;
    }
    // Once the Lancer has circled a while, it is told to fetch the party; the order is taken only
    // while the party counts members to bring back.
    if (g_board.boardedFrame != 0 && g_board.recallFrame == 0 && frame >= g_board.boardedFrame + kLoiterFrames &&
        frame % 30 == 0 && OrderGetBoardingParty(GetShipAI(g_board.lancer), g_board.derelict) != 0) {
        g_board.recallFrame = frame;
        g_board.marinesAtBoarding = MarinesOnBoard(g_board.lancer);
    }
    if (g_board.recallFrame != 0 && g_board.retrievedFrame == 0 && party == nullptr &&
        MarinesOnBoard(g_board.lancer) > g_board.marinesAtBoarding) {
        g_board.retrievedFrame = frame;
    }
    if (g_board.tractoredFrame == 0 && g_board.hauler->tractorTarget == g_board.runner) {
        g_board.tractoredFrame = frame;
    }
}

void Figures(char* out, size_t size)
{
    std::snprintf(out, size, "boarded %d retrieved %d tractored %d", g_board.boardedFrame != 0 ? 1 : 0,
                  g_board.retrievedFrame != 0 ? 1 : 0, g_board.tractoredFrame != 0 ? 1 : 0);
    std::fprintf(stderr,
                 "showcase: boarded at frame %d, recall ordered at %d, party back at %d, tractor lock at %d; "
                 "Lancer marines on board %d, Derelict team %d\n",
                 g_board.boardedFrame, g_board.recallFrame, g_board.retrievedFrame, g_board.tractoredFrame,
                 MarinesOnBoard(g_board.lancer), g_board.derelict->team);
}

}  // namespace

extern const AiScenario kAiBoarding = {
    "boarding", Start, Frame, Figures, {0.0f, 5000.0f, -11000.0f}, {0.0f, 0.0f, -900.0f},
};
