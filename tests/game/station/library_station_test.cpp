// The library station run headless over a small "MeridianLib": topics, texts by entry type,
// cross-references and the errors of entries it cannot show.
#include "game/station/library_station.h"

#include "game/ship/ship.h"
#include "game/station/encyclopedia.h"
#include "game/station/station.h"
#include "game/ui/window.h"
#include "tests/support/ui_screen.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class LibraryStationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(testui::start(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        ASSERT_GE(windowCreate("fullscreen", 0, 0, 640, 480, 0, 0), 0);
        ASSERT_GE(windowSelect("fullscreen"), 0);
        libraryResetAll();
        ASSERT_EQ(libraryCreate("MeridianLib"), 1);
        // Topics in order of their addition.
        libraryAddEntry("MeridianLib", "Gate", "The jump gate.", nullptr, 0);
        libraryAddEntry("MeridianLib", "Beacon", "The nav beacon.", nullptr, 0);
        libraryAddEntry("MeridianLib", "Hull plan", "A plan.", "missing.gfx", 4);
        libraryAddEntry("MeridianLib", "Old", "x", "d", 2);
        libraryAddEntry("MeridianLib", "Nested", "x", "d", 5);
        libraryAddEntry("MeridianLib", "Odd", "x", "d", 42);
        libraryAddCrossref("MeridianLib", "Gate", "beacon");
        libraryAddCrossref("MeridianLib", "Gate", "Odd");
        ship = shipNew();
        ship->race = 't';
    }
    void TearDown() override
    {
        shipFree(ship);
        libraryResetAll();
        stationReset();
        testui::stop();
    }
    int index_of(const char* topic)
    {
        int count = 0;
        const char* const* topics = libraryGetTopics("MeridianLib", &count);
        for (int i = 0; i < count; ++i) {
            if (std::string(topics[i]) == topic) {
                return i;
            }
        }
        return -1;
    }
    Ship* ship = nullptr;
};

TEST_F(LibraryStationTest, TopicsShowTheirTextAndCrossReferences)
{
    libraryStationEnter(ship);
    libraryShowEntry(kLibraryTopics, index_of("Gate"));
    LibraryView v = libraryStationView();
    EXPECT_STREQ(v.topic, "Gate");
    EXPECT_STREQ(v.text, "The jump gate.");
    EXPECT_EQ(v.crossrefs, 2);
    // A cross-reference shows its topic and keeps the list it came from.
    libraryShowEntry(kLibraryCrossrefs, 0);
    v = libraryStationView();
    EXPECT_STREQ(v.text, "The nav beacon.");
    EXPECT_EQ(v.crossrefs, 2);
    libraryStationLeave();
}

TEST_F(LibraryStationTest, EntriesItCannotShowSayWhy)
{
    libraryStationEnter(ship);
    const struct {
        const char* topic;
        const char* text;
    } cases[] = {{"Hull plan", "Error - Loading picture."},
                 {"Old", "Error - No support for OXB type objects."},
                 {"Nested", "Error - No support for embedded libraries."},
                 {"Odd", "Error - Library has an unrecognizable type."}};
    for (const auto& c : cases) {
        libraryShowEntry(kLibraryTopics, index_of(c.topic));
        EXPECT_STREQ(libraryStationView().text, c.text) << c.topic;
    }
    libraryShowEntry(kLibraryTopics, 99);  // past the list: nothing
    EXPECT_STREQ(libraryStationView().topic, "Odd");
    libraryStationLeave();
}

}  // namespace
