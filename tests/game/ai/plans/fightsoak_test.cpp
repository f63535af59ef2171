// Long seeded fights under the fight plans: two against two and four against four, one side with a
// carrier whose fighters join the fight.
#include <cstdint>
#include <cstring>
#include <vector>

#include "game/ai/core/ria.h"
#include "game/ai/core/rshipai.h"
#include "game/ai/plans/fighters.h"
#include "game/ship/ship.h"
#include "tests/game/ai/tasks/arc_guns.h"
#include "tests/game/ai/tasks/task_world.h"

namespace {

using namespace tasktest;

constexpr int kFrames = 5 * 60 * 30;  // five minutes at 1/30 s

uint64_t Mix(uint64_t h, double v)
{
    uint64_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    return (h ^ bits) * 1099511628211ull;
}

struct Outcome {
    uint64_t hash;
    std::string failure;
};

// n ships a side facing each other 6000 apart; the first ship of team 1 carries two fighters.
Outcome Fight(int n, int32_t seed)
{
    Outcome outcome{1469598103934665603ull, ""};
    {
        aiworld::World world(1.0 / 30.0, seed);
        aiworld::World::MakeEnemies(1, 2);
        std::vector<Ship*> sides[2];
        for (int side = 0; side < 2; ++side) {
            for (int i = 0; i < n; ++i) {
                char name[16];
                std::snprintf(name, sizeof name, "S%d_%d", side, i);
                Ship* s = MakeShip(world, name, side + 1, RVector(800.0 * i, 0, 6000.0 * side));
                arcguns::RepairImpulse(s);
                arcguns::GiveArcGuns(s, 0, {1, 1, 1, 1}, 5.0f, 3000.0f);
                sides[side].push_back(s);
            }
        }
        Ship* carrier = sides[0][0];
        Ship* fighters[2] = {};
        FighterPoint point = {};
        point.start[2] = 30.0f;
        point.direction[2] = 1.0f;
        for (int i = 0; i < 2; ++i) {
            fighters[i] = MakeShip(world, i == 0 ? "F0" : "F1", 1, RVector());
            arcguns::RepairImpulse(fighters[i]);
            fighters[i]->flags |= 0x400000u;
        }
        carrier->fighters = fighters;
        carrier->fighterCount = 2;
        carrier->fighterPoints = &point;
        carrier->fighterPointCount = 1;
        for (int side = 0; side < 2; ++side) {
            for (int i = 0; i < n; ++i) {
                GetShipAI(sides[side][i])->Order("attack", 0, sides[1 - side][i]);
            }
        }
        world.Step(100);
        launchFighter(carrier, 0, 0, sides[1][0]);
        launchFighter(carrier, 1, 0, sides[1][0]);
        // Halfway, one ship of team 2 is destroyed and deleted under its attackers.
        world.Step(kFrames / 2 - 100);
        Ship* lost = sides[1][0];
        shipMarkDeleted(lost);
        sides[1].erase(sides[1].begin());
        world.Step(kFrames / 2);
        outcome.failure = world.Failure();
        for (const auto& side : sides) {
            for (Ship* s : side) {
                const RVector p = ShipPosition(s);
                outcome.hash = Mix(Mix(Mix(outcome.hash, p.x), p.y), p.z);
            }
        }
        carrier->fighters = nullptr;
        carrier->fighterCount = 0;
        carrier->fighterPoints = nullptr;
        carrier->fighterPointCount = 0;
        world.ShutdownAI();
    }
    return outcome;
}

TEST(FightSoak, SeededFightsStayFiniteRepeatAndLeaveNothingBehind)
{
    // Two against two: repeated with its seed, and with another; four against four once.
    struct Case {
        int perSide;
        int32_t seed;
        bool repeat;
    };
    const Case cases[] = {{2, 11, true}, {4, 23, false}};
    for (const Case& c : cases) {
        const Outcome first = Fight(c.perSide, c.seed);
        EXPECT_EQ(first.failure, "") << c.perSide;
        EXPECT_EQ(RPlan::LiveCount(), 0) << c.perSide;
        EXPECT_EQ(RProcess::LiveCount(), 0) << c.perSide;
        EXPECT_EQ(RRSVar::InUseCount(), 0) << c.perSide;
        if (c.repeat) {
            EXPECT_EQ(Fight(c.perSide, c.seed).hash, first.hash) << "seed " << c.seed << " run twice";
            EXPECT_NE(Fight(c.perSide, c.seed + 1).hash, first.hash) << "seeds " << c.seed << " and " << c.seed + 1;
        }
    }
}

}  // namespace
