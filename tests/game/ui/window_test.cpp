/*
 * Checks the table of named windows: creating, selecting and deleting by name, and which slot each
 * call uses. The select and delete hooks append a line of text to a shared list, so a test can
 * compare what was announced as well as what was returned. The fixture starts the test screen
 * before it sets the hooks, and empties the list for each test.
 */
#include "game/ui/window.h"

#include "tests/support/ui_screen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace window_test {

namespace {

std::vector<std::string> g_events;

void on_select(int slot, ManagedWindow* window)
{
    g_events.push_back("select " + std::to_string(slot) + " " + window->name);
}

void on_delete(int slot, const char* name)
{
    g_events.push_back("delete " + std::to_string(slot) + " " + name);
}

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(testui::start(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        g_events.clear();
        windowSetHooks(nullptr, on_select, on_delete, nullptr);
    }
    void TearDown() override { testui::stop(); }

    static int create(const char* name) { return windowCreate(name, 0, 0, 40, 30, 0, 0); }
};

TEST_F(WindowTest, NamesAreFoundIgnoringCaseAndMissingOrNullNamesFindNothing)
{
    ASSERT_EQ(create("alpha"), 0);
    ASSERT_EQ(create("beta"), 1);
    ASSERT_EQ(create("gamma"), 2);

    struct Case {
        const char* call;
        const char* name;
        int result;
        const char* event;  // what the hooks heard, "" for nothing
        int current;
    };
    // The rows run in order on one table, so each depends on those before it: "delta" gets slot 2
    // because the "GAMMA" row freed it.
    const Case cases[] = {
        {"select", "BETA", 1, "select 1 beta", 1},
        {"select", "beta", 1, "", 1},  // already current: the hook is not told again
        {"select", "delta", -1, "", 1},
        {"select", nullptr, -1, "", 1},
        {"select", "", -1, "", 1},
        {"create", "Alpha", 0, "delete 0 alpha", 1},  // the same name is replaced in its slot
        {"create", "", -1, "", 1},
        {"create", nullptr, -1, "", 1},
        {"delete", "delta", 0, "", 1},
        {"delete", nullptr, 0, "", 1},
        {"delete", "", 0, "", 1},
        {"delete", "GAMMA", 1, "delete 2 gamma", 1},
        {"select", "gamma", -1, "", 1},
        {"create", "delta", 2, "", 1},  // the first free slot
        {"delete", "beta", 1, "delete 1 beta", 1},
        {"select", "beta", -1, "", 1},
    };
    for (const Case& c : cases) {
        g_events.clear();
        const std::string call = c.call;
        int result = 0;
        if (call == "select") {
            result = windowSelect(c.name);
        } else if (call == "create") {
            // Replacing "alpha" reports the old window's stored name, not the "Alpha" passed in,
            // and leaves slot 1 current.
            result = create(c.name);
        } else {
            result = windowDelete(c.name);
        }
        const std::string label = call + " " + (c.name != nullptr ? c.name : "(null)");
        EXPECT_EQ(result, c.result) << label;
        EXPECT_EQ(g_events.empty() ? std::string() : g_events.front(), c.event) << label;
        // The line above looks at the first event alone; this catches a second one behind it.
        EXPECT_LE(g_events.size(), 1u) << label;
        EXPECT_EQ(windowGetCurrent(), c.current) << label;
    }
    // Deleting the current window leaves its slot number current, still 1, but there is no name
    // behind it.
    EXPECT_EQ(windowGetName(), nullptr) << "the current window was deleted";
}

TEST_F(WindowTest, AFullTableRefusesNewNamesButStillReplacesItsOwn)
{
    for (int i = 0; i < kManagedWindows; ++i) {
        ASSERT_EQ(create(("w" + std::to_string(i)).c_str()), i);
    }
    EXPECT_EQ(create("extra"), -1);
    // The name matches w7 without regard to case, so its slot is reused and no free one is needed.
    EXPECT_EQ(create("W7"), 7);
    EXPECT_GE(windowGetId(7), 0) << "the replacement has a platform window";
    ASSERT_EQ(windowDelete("w3"), 1);
    EXPECT_EQ(create("extra"), 3);
    EXPECT_EQ(create("more"), -1);
}

}  // namespace

}  // namespace window_test
