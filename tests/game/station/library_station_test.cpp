// The library station run headless over a small "MeridianLib": topics, texts by entry type,
// cross-references and the errors of entries it cannot show.
#include "game/station/library_station.h"

#include "game/ship/ship.h"
#include "game/station/encyclopedia.h"
#include "game/station/library.h"
#include "game/station/station.h"
#include "game/ui/window.h"
#include "tests/support/ui_screen.h"
#include "zwk/win.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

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

// Typing a topic's first letters selects it and echoes the letters matched so far in the title
// line, without showing the entry; Enter shows it.
TEST_F(LibraryStationTest, TypedLettersEchoInTheTitleLine)
{
    libraryStationEnter(ship);
    libraryStationFrame('h');
    EXPECT_STREQ(libraryStationView().typed, "H");
    EXPECT_STREQ(libraryStationView().text, "") << "typing shows no entry";
    libraryStationFrame('u');
    EXPECT_STREQ(libraryStationView().typed, "Hu");
    libraryStationFrame(13);
    EXPECT_STREQ(libraryStationView().topic, "Hull plan");
    EXPECT_STREQ(libraryStationView().typed, "");
    libraryStationLeave();
}

// The topic bar pages by the rows the list shows and goes to either end; the list follows it.
TEST_F(LibraryStationTest, TheTopicBarPagesAndGoesToItsEnds)
{
    std::vector<std::string> names;
    for (int i = 0; i < 40; ++i) {
        names.push_back("Topic " + std::to_string(100 + i));
    }
    for (const std::string& n : names) {
        libraryAddEntry("MeridianLib", n.c_str(), "x", nullptr, 0);
    }
    int count = 0;
    libraryGetTopics("MeridianLib", &count);
    libraryStationEnter(ship);
    ASSERT_EQ(libraryStationView().firstTopic, 0);
    struct Case {
        int key;
        const char* what;
    };
    int fit = 0;
    for (const Case& c : {Case{337, "page down"}, Case{335, "end"}, Case{327, "home"}, Case{337, "page down"}}) {
        // Keys step the bar at most every 62 ms.
        std::this_thread::sleep_for(std::chrono::milliseconds(70));
        libraryStationFrame(c.key);
        libraryStationFrame(-1);
        const int top = libraryStationView().firstTopic;
        if (c.key == 337 && fit == 0) {
            fit = top;
            EXPECT_GT(fit, 1) << "a page is the rows that fit";
        } else if (c.key == 335) {
            EXPECT_EQ(top, count - fit) << c.what;
        } else if (c.key == 327) {
            EXPECT_EQ(top, 0) << c.what;
        } else {
            EXPECT_EQ(top, fit) << c.what;
        }
    }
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

TEST_F(LibraryStationTest, ShipEntriesOutsideTheCatalogueSayWhy)
{
    libraryAddEntry("MeridianLib", "Ghost", "No such ship.", "TVS Nowhere", 3);
    libraryAddEntry("MeridianLib", "Movie", "A film.", "missing.flc", 1);
    libraryStationEnter(ship);
    libraryShowEntry(kLibraryTopics, index_of("Ghost"));
    LibraryView v = libraryStationView();
    EXPECT_STREQ(v.text, "Error - Could not find that ship.");
    EXPECT_EQ(v.shows, 0);
    EXPECT_EQ(v.display, nullptr);
    // Planet entries take the same way; an animation that does not open says so.
    libraryShowEntry(kLibraryTopics, index_of("Movie"));
    EXPECT_STREQ(libraryStationView().text, "Error - Loading flic.");
    // The direction buttons do nothing without a model or map.
    const WindowButton* up = windowButtonFind("Up");
    ASSERT_NE(up, nullptr);
    up->callback(up->value, kEventPress);
    EXPECT_EQ(libraryStationView().spin[1], 0);
    libraryStationLeave();
    EXPECT_EQ(windowButtonFind("Up"), nullptr);
}

// The 16-bit copy of a picture larger than the picture area stays inside the area and the buffer.
TEST_F(LibraryStationTest, PictureCopyIsCutToItsArea)
{
    const std::vector<uint8_t> pixels(300 * 300, 1);
    const uint16_t table[256] = {0, 0x7FFF};
    libraryMakeImage16(pixels.data(), table, 300, 300);
    std::vector<uint16_t> screen(640 * 480, 0);
    EXPECT_EQ(libraryCopyImage16(screen.data(), 640, 640, 480, 412, 100, 210, 234), 234);
    const auto at = [&](int x, int y) { return screen[static_cast<size_t>(y * 640 + x)]; };
    EXPECT_EQ(at(412, 100), 0x7FFF);
    EXPECT_EQ(at(621, 333), 0x7FFF);
    EXPECT_EQ(at(622, 100), 0) << "right of the area";
    EXPECT_EQ(at(412, 334), 0) << "below the area";
    EXPECT_EQ(at(411, 100), 0);
    // Cut at the buffer's edges too.
    std::fill(screen.begin(), screen.end(), 0);
    EXPECT_EQ(libraryCopyImage16(screen.data(), 640, 640, 480, 600, 470, 210, 234), 10);
    EXPECT_EQ(at(639, 479), 0x7FFF);
    EXPECT_EQ(libraryCopyImage16(screen.data(), 640, 640, 480, 700, 0, 210, 234), 0);
    libraryFreeImage16();
    EXPECT_EQ(libraryCopyImage16(screen.data(), 640, 640, 480, 0, 0, 210, 234), 0) << "no picture";
}

}  // namespace
