// The files start-up and the first screens read, as scripts/demo packs them into data.dat, read
// back through the game's own readers: the English string tables, the key-function items and
// their key map, the default key bindings and a FLIC animation.
#include "game/base/datafile.h"
#include "game/base/flic.h"
#include "game/shell/key.h"
#include "game/base/keymap.h"
#include "game/base/strings.h"
#include "game/base/tracked.h"
#include "zwk/db.h"
#include "zwk/kb.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

fs::path demoFolder()
{
    const char* tmp = std::getenv("VH_TEST_TMP");
    return fs::path(tmp != nullptr ? tmp : "/tmp") / "demo_startup";
}

struct DemoStartupTest : ::testing::Test {
    static void SetUpTestSuite()
    {
        fs::remove_all(demoFolder());
        fs::create_directories(demoFolder() / "patch");
        const std::string cmd = std::string(VH_SOURCE_DIR "/scripts/demo ") + VH_BINARY_DIR + " " +
                                (demoFolder() / "game").string() + " >/dev/null 2>&1";
        ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    }
    void SetUp() override
    {
        const fs::path data = demoFolder() / "game" / "data.dat";
        ASSERT_TRUE(fs::exists(data));
        ASSERT_NE(db_open_database(data.c_str(), nullptr, (demoFolder() / "patch").c_str(), 0), nullptr);
        keyboard_set_layout(0);
    }
    void TearDown() override
    {
        stringsClose();
        keymapShutdown();
        trackedCloseAll();
        db_shutdown();
        mainResolvePathReset();
    }
};

TEST_F(DemoStartupTest, EnglishStringTablesHoldTheKeyNames)
{
    ASSERT_EQ(stringsInit(), 1);
    ASSERT_NE(stringsGet("oxb_", 0), nullptr);
    for (const auto& [entry, text] : {std::pair{430, "Roll left"}, {437, "Pitch down"}, {448, "Fire primary"}}) {
        const char* got = stringsGet("oxb_", entry);
        ASSERT_NE(got, nullptr) << entry;
        EXPECT_STREQ(got, text);
    }
    EXPECT_EQ(stringsOpen("script"), 1);
}

TEST_F(DemoStartupTest, KeyMapGivesEveryFunctionItemAKey)
{
    const int items = keymapReadFunctions("keyfuncs.dat");
    ASSERT_GT(items, 26);
    ASSERT_EQ(keymapRead("default.kmf"), 0);
    int functions = 0;
    for (int i = 0; i < items; ++i) {
        const KeymapItem* item = keymapGetItem(i);
        if (item->function != nullptr) {
            ++functions;
            EXPECT_GE(item->key, 0) << item->name;
        }
    }
    // One item for each of the 26 identifiers.
    EXPECT_EQ(functions, 26);
    EXPECT_EQ(keymapItemCount(), items);
    const int space = keymapFindKey("SPACE");
    ASSERT_GE(space, 0);
    EXPECT_EQ(keymapKeys()[space].item, keymapFindItem("FirePrimary"));
    // The mission's own keys (B the bridge picture, L the captain's log) keep one meaning each.
    for (const char* own : {"B", "L"}) {
        const int key = keymapFindKey(own);
        ASSERT_GE(key, 0) << own;
        EXPECT_EQ(keymapKeys()[key].item, -1) << own;
    }
}

TEST_F(DemoStartupTest, DefaultBindingsAndAnimationAreThere)
{
    int* set = keyNewList(537);
    int* direct = keyNewList(264);
    int* shift = keyNewList(264);
    EXPECT_EQ(keyReadKbf(mainResolvePath("default.kbf"), &set, &direct, &shift), 1);
    EXPECT_EQ(set['p'], 52);
    EXPECT_EQ(direct[78], 26);
    std::free(set);
    std::free(direct);
    std::free(shift);

    FlicAnimation* flic = flicLoad("demo.flc");
    ASSERT_NE(flic, nullptr);
    EXPECT_GT(flic->frameCount, 1);
    flicClose(flic);
}

}  // namespace
