// Built on its own, not batched with the other test files: its file-local names repeat theirs.
// The demo's ship catalogue as the lobby and the simulator offer it: every ship they list loads
// from the laid-out demo with the view out of the ship that carries the HUD ("Fullview") and the
// race its HUD is switched by; a ship without a race line keeps the HUD in force. The courier has
// no damage file and still loads; the carrier's sensor dish turns with its speed.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "game/ship/bridge_screen.h"
#include "game/ship/ship.h"
#include "tests/support/debug_capture.h"
#include "tests/support/demo_ships.h"

namespace {

struct DemoCatalogue : DemoShipsTest {
    DemoCatalogue() : DemoShipsTest("demo_catalogue") {}
};

// The ship names of the simulator's list ("label = ship name" lines), as the demo writes it.
std::vector<std::string> simulatorShips()
{
    std::vector<std::string> names;
    std::ifstream in(VH_SOURCE_DIR "/demo/data/scripts/qbships.txt");
    for (std::string line; std::getline(in, line);) {
        const size_t equals = line.find('=');
        if (equals == std::string::npos) {
            continue;
        }
        std::string name = line.substr(line.find_first_not_of(' ', equals + 1));
        names.push_back(name.substr(0, name.find_last_not_of(" \r") + 1));
    }
    return names;
}

TEST_F(DemoCatalogue, EveryShipOfferedLoadsWithItsViewAndHudRace)
{
    struct Case {
        const char* name;
        char race;  // 0: no race line, the HUD stays as it is
    };
    // The lobby offers the first two; the simulator lists them all.
    const Case cases[] = {{"TVS Vanguard", 'T'}, {"TVS Kite", 'T'},     {"TVS Swift", 'T'},
                          {"TVS Harbour", '\0'}, {"Vask Raider", 'V'}, {"Vask Marauder", 'V'}};
    const std::vector<std::string> listed = simulatorShips();
    ASSERT_EQ(listed.size(), std::size(cases));
    for (size_t i = 0; i < listed.size(); ++i) {
        EXPECT_EQ(listed[i], cases[i].name);
    }
    for (const Case& c : cases) {
        Ship* ship = load(c.name);
        ASSERT_NE(ship, nullptr) << c.name;
        EXPECT_NE(shipFindScreen(ship, "Fullview"), nullptr) << c.name << " has no view out of the ship";
        EXPECT_EQ(ship->race, c.race) << c.name;
        shipFree(ship);
    }
}

TEST_F(DemoCatalogue, TheCourierLoadsWithoutADamageFileAndTheCarriersDishFollowsItsSpeed)
{
    Ship* courier = load("TVS Swift");
    ASSERT_NE(courier, nullptr) << testdebug::text;
    shipFree(courier);
    Ship* carrier = load("TVS Harbour");
    ASSERT_NE(carrier, nullptr);
    EXPECT_FLOAT_EQ(carrier->animRateFactor, 1.0f);
    EXPECT_FLOAT_EQ(carrier->animRateCap, 3.0f);
    shipFree(carrier);
}

}  // namespace
