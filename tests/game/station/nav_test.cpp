// A ship's nav objectives: names unique without regard to case, hiding and showing, and the text
// arrays and n-th lookups that count the same objectives.
#include "game/station/nav.h"

#include "game/ship/ship.h"
#include "game/space/galaxy.h"
#include "game/space/location.h"
#include "tests/support/debug_capture.h"
#include "zwk/debug.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using Texts = std::vector<std::string>;

// Tests a ship's nav objectives against a small galaxy of two systems, with Home as the current
// one. The system table, the index and the current location are global, so each test sets them up
// and clears them again, along with the ship's objectives. Both kinds of list go through one
// helper that asks for the texts and then looks up every index, which keeps the array order and
// the n-th lookup in step.
class NavObjectives : public ::testing::Test {
protected:
    void SetUp() override
    {
        testdebug::text.clear();
        debug_set_output(testdebug::capture);
        // Home (system 0,0,0) is current; Away (1,0,0) is not.
        ASSERT_TRUE(spaceAllocQVSystems(2));
        place(0, "Home", 0);
        place(1, "Away", 1);
        const int zero[3] = {0, 0, 0};
        spaceSetCurrentLocation(zero, zero);
        ship = Ship{};
    }
    void TearDown() override
    {
        navObjectivesFree(&ship);
        spaceFreeQVSystems();
        spaceClearSystemIndex();
        spaceForgetLocation();
        debug_set_output(nullptr);
    }
    static void place(int row, const char* name, int x)
    {
        QVSystem* s = spaceQVSystem(row);
        std::snprintf(s->name, sizeof s->name, "%s", name);
        s->location = GalaxyLocation{{0, 0, 0}, {0, 0, 0}, {x, 0, 0}};
        // The index is keyed by the system's x times 32, so Home has key 0 and Away key 32, each
        // leading to its row in the table.
        spaceSetSystemIndex(x * 32, row);
    }
    using Lister = void (*)(const NavObjective*, char***, int*);
    using Finder = const NavObjective* (*)(const NavObjective*, int);
    // The texts of a list; each index must find the objective of that text.
    Texts list(Lister lister, Finder finder)
    {
        char** texts = nullptr;
        int count = -1;
        lister(navObjectives(&ship), &texts, &count);
        Texts out;
        for (int i = 0; i < count; ++i) {
            out.emplace_back(texts[i]);
            const NavObjective* o = finder(navObjectives(&ship), i);
            EXPECT_TRUE(o != nullptr && out.back() == o->text) << i;
        }
        // The first index past the end and a negative one both give null, so a lookup for a stale
        // selection finds nothing.
        EXPECT_EQ(finder(navObjectives(&ship), count), nullptr);
        EXPECT_EQ(finder(navObjectives(&ship), -1), nullptr);
        navTextsFree(texts, count);
        return out;
    }
    Texts systems() { return list(navSystemObjectiveTexts, navSystemObjectiveAt); }
    Texts local() { return list(navLocalObjectiveTexts, navLocalObjectiveAt); }

    Ship ship{};
};

TEST_F(NavObjectives, NamesAreUniqueWithoutRegardToCase)
{
    EXPECT_EQ(navObjectiveAdd(nullptr, "a", "Away", "Away", kNavSystem, 0, 0, 0), 0);
    ASSERT_EQ(navObjectiveAdd(&ship, "Gate", "Away", "Away", kNavSystem, 0, 0, 0), 1);
    // The refused add leaves the first objective as it was: the system list below still holds Away
    // alone, with no Home.
    EXPECT_EQ(navObjectiveAdd(&ship, "GATE", "Home", "Home", kNavSystem, 0, 0, 0), 0);
    EXPECT_NE(testdebug::text.find("A nav objective with the name GATE already exists!\n"), std::string::npos);
    EXPECT_EQ(systems(), Texts{"Away"});

    EXPECT_EQ(navObjectiveSetVisible(&ship, "nothing", 0), 0);
    EXPECT_EQ(navObjectiveSetVisible(nullptr, "Gate", 0), 0);
    EXPECT_EQ(systems(), Texts{"Away"});
}

TEST_F(NavObjectives, ListsCountOnlyVisibleObjectivesOfTheirKindAndPlace)
{
    struct Add {
        const char* name;
        const char* system;
        const char* text;
        int kind;
    };
    // System objectives are listed wherever they lie, even for Elsewhere, which is not in the
    // galaxy. Bodies and points are listed only when their system is the current one, compared
    // without case: "home" brings in Buoy, while Away and Nowhere keep theirs out. Both lists
    // follow the order of adding.
    const Add adds[] = {
        {"s1", "Away", "Away", kNavSystem},       {"b1", "Home", "Vesta", kNavBody},
        {"s2", "Home", "Home", kNavSystem},       {"p1", "Away", "Far buoy", kNavPoint},
        {"p2", "home", "Buoy", kNavPoint},        {"b2", "Nowhere", "Lost", kNavBody},
        {"s3", "Elsewhere", "Elsewhere", kNavSystem},
    };
    for (const Add& a : adds) {
        ASSERT_EQ(navObjectiveAdd(&ship, a.name, a.system, a.text, a.kind, 1, 2, 3), 1);
    }
    EXPECT_EQ(systems(), (Texts{"Away", "Home", "Elsewhere"}));
    EXPECT_EQ(local(), (Texts{"Vesta", "Buoy"}));
    // Index 1 counts local objectives only, so it reaches p2, the fifth one added, with the z of 3
    // it was given.
    EXPECT_FLOAT_EQ(navLocalObjectiveAt(navObjectives(&ship), 1)->point[2], 3.0f);

    // Hidden, an objective leaves every list and index; shown again it is back in its place.
    ASSERT_EQ(navObjectiveSetVisible(&ship, "S2", 0), 1);
    ASSERT_EQ(navObjectiveSetVisible(&ship, "b1", 0), 1);
    EXPECT_EQ(systems(), (Texts{"Away", "Elsewhere"}));
    EXPECT_EQ(local(), Texts{"Buoy"});
    ASSERT_EQ(navObjectiveSetVisible(&ship, "s2", 1), 1);
    EXPECT_EQ(systems(), (Texts{"Away", "Home", "Elsewhere"}));

    // Nothing to list gives no array.
    navObjectivesFree(&ship);
    // Any non-null pointer will do here; it is never followed, and shows that the call itself
    // writes null.
    char** texts = reinterpret_cast<char**>(&ship);
    int count = -1;
    navSystemObjectiveTexts(navObjectives(&ship), &texts, &count);
    EXPECT_EQ(texts, nullptr);
    EXPECT_EQ(count, 0);
    // A null array is accepted whatever the count says.
    navTextsFree(nullptr, 3);
}

}  // namespace
