#include "game/ui/loadsave.h"

#include "game/base/bmp.h"
#include "game/base/datafile.h"
#include "game/base/debrief.h"
#include "game/base/tracked.h"
#include "game/script/export.h"
#include "game/script/interpret.h"
#include "game/script/scriptasm.h"
#include "game/station/list.h"
#include "game/ui/mainmenu.h"
#include "game/ui/window.h"
#include "host/host_input.h"
#include "tests/support/debug_capture.h"
#include "tests/support/hand_input.h"
#include "tests/support/ui_screen.h"
#include "zwk/db.h"
#include "zwk/debug.h"
#include "zwk/font.h"
#include "zwk/input.h"
#include "zwk/winmain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace loadsave_test {

namespace fs = std::filesystem;

namespace {

// A front-end script as main.int's: proc1 loads save file k, proc3 saves slot i into file i + 1,
// proc4 records the menu's end; "score" is the game's state, "loaded" the slot proc1 was given.
const char* kFrontEnd = R"(
.entry
    push $score
    export_var
    push $loaded
    export_var
    push -9
    push $loaded
    store_external
    halt
.proc load 1
    push_base
    push 0
    fetch
    loadexports
    push 0
    fetch
    push $loaded
    store_external
    push 0
    leave
.proc save 1
    push_base
    push 0
    fetch
    push 1
    op_add
    saveexports
    push 0
    leave
.proc ended 1
    push_base
    push 0
    leave
)";

std::function<void(int)> g_step;
int g_pass = 0;

void menu_task()
{
    ++g_pass;
    if (g_step) {
        g_step(g_pass);
    }
}

int exported(const char* name)
{
    uint16_t tag = 0;
    uint32_t value = 0;
    return exportFindVariable(name, &tag, &value, nullptr) != 0 ? static_cast<int>(value) : -1000;
}

// Presses (releases) a button of the current window through its callback, as a click does.
void release(const char* name)
{
    WindowButton* b = windowButtonFind(name);
    ASSERT_NE(b, nullptr) << name;
    ASSERT_NE(b->callback, nullptr) << name;
    b->callback(b->value, kEventRelease);
}

// Where the data paths put a file, as a path on disk.
std::string on_disk(const char* name)
{
    std::string path = mainResolvePath(name);
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

std::string file_text(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct LoadSaveTest : ::testing::Test {
    fs::path dir;
    bool screens = false;
    ScriptProgram* program = nullptr;
    DebugOutputFn saved = nullptr;

    void SetUp() override
    {
        const char* tmp = std::getenv("VH_TEST_TMP");
        dir = fs::path(tmp != nullptr ? tmp : "/tmp") / "loadsave" /
              ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(dir);
        fs::create_directories(dir);
        ASSERT_NE(db_open_database(nullptr, nullptr, (dir.string() + "/").c_str(), 0), nullptr);
        testdebug::text.clear();
        debug_set_output(testdebug::capture);
    }
    void TearDown() override
    {
        if (screens) {
            input_remove_background_task(menu_task);
            g_step = nullptr;
            interpretShutdown();
            exportReset();
            mainMenuResetState();
            menuArtFree();
            imageSetPathResolver(nullptr);
            mainResetDebrief();
            trackedCloseAll();
            testui::stop();
        } else {
            trackedCloseAll();
            db_shutdown();
        }
        debug_set_output(nullptr);
    }

    // The window system, the interpreter with the front-end script, and the menu's task; the
    // scratch folder becomes the data folder.
    void startScreens()
    {
        db_shutdown();
        ASSERT_TRUE(testui::start(std::string("loadsave_") +
                                  ::testing::UnitTest::GetInstance()->current_test_info()->name()));
        screens = true;
        dir = fs::current_path();
        // The game makes the saved games' folder at start-up.
        fs::create_directories(dir / "savegame");
        ASSERT_NE(db_open_database(nullptr, nullptr, (dir.string() + "/").c_str(), 0), nullptr);
        interpretShutdown();
        exportReset();
        interpretInit();
        mainMenuResetState();
        host_input_reset();
        app_state.active = 1;
        imageSetPathResolver(testui::gfxAsPcx);
        input_add_background_task(menu_task);
        std::vector<uint8_t> image;
        std::string error;
        ASSERT_TRUE(scriptAssemble(kFrontEnd, &image, &error)) << error;
        program = interpretLoadProgramFromBuffer("front.int", image.data(), static_cast<uint32_t>(image.size()));
        ASSERT_NE(program, nullptr);
        interpretAddProgram(program);
        for (int i = 0; i < 10 && (program->flags & kProgHalted) == 0; ++i) {
            interpretRunAll();
        }
        ASSERT_NE(program->flags & kProgHalted, 0);
    }

    // Runs the menu on a page from a screen, the step called at every pass; then the script takes
    // what the menu handed over.
    void runMenu(int page, int start, std::function<void(int)> step)
    {
        g_pass = 0;
        g_step = [step](int pass) {
            if (pass > 500) {
                mainMenuSetExitState(99);  // a runaway menu ends the test instead of hanging it
                return;
            }
            step(pass);
        };
        mainMenuRun(program, 1, 0, 2, 3, 0, page, start);
        g_step = nullptr;
        for (int i = 0; i < 10; ++i) {
            interpretRunAll();
        }
    }

    std::string indexLine(int slot)
    {
        std::istringstream in(file_text(dir / on_disk("savegame.sav")));
        std::string line;
        for (int i = 0; std::getline(in, line); ++i) {
            if (i == slot) {
                return line;
            }
        }
        return "<none>";
    }

    void write(const std::string& name, const std::string& text)
    {
        fs::create_directories((dir / name).parent_path());
        std::ofstream(dir / name, std::ios::binary) << text;
    }
    static std::vector<std::string> strings(char** list, int count)
    {
        std::vector<std::string> out;
        for (int i = 0; i < count; ++i) {
            out.emplace_back(list[i]);
        }
        return out;
    }
};

TEST_F(LoadSaveTest, ColonListTakesLinesInFileOrder)
{
    // The numbers before the colons are not slot numbers: names come by position.
    write("savegame.sav", "5:Fifth\r\n3:Third: with a colon\nno colon here\n9:\n");
    char** values = nullptr;
    char** keys = nullptr;
    int count = -1;
    EXPECT_EQ(colonListRead("savegame.sav", &values, &keys, &count, 0), 3);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(strings(values, count), (std::vector<std::string>{"Fifth", "Third: with a colon", ""}));
    EXPECT_EQ(strings(keys, count), (std::vector<std::string>{"5", "3", "9"}));
    EXPECT_NE(testdebug::text.find("bad line in mission file 'no colon here'"), std::string::npos);
    colonListFree(values, count);
    colonListFree(keys, count);
    EXPECT_EQ(trackedOpenCount(), 0);
}

TEST_F(LoadSaveTest, ColonListChecksKeysAsFilesAndSurvivesAMissingList)
{
    write("missions.txt", "demo.int:The demo\nabsent.int:Nowhere\n");
    // The key is looked for where the data paths put its kind of file.
    std::string where = mainResolvePath("demo.int");
    std::replace(where.begin(), where.end(), '\\', '/');
    fs::create_directories((dir / where).parent_path());
    std::ofstream(dir / where) << "x";
    char** values = nullptr;
    char** keys = nullptr;
    int count = 0;
    ASSERT_EQ(colonListRead("missions.txt", &values, &keys, &count, 1), 1);
    EXPECT_STREQ(keys[0], "demo.int");
    EXPECT_STREQ(values[0], "The demo");
    colonListFree(values, count);
    colonListFree(keys, count);

    // Values only: the keys are not looked at.
    ASSERT_EQ(colonListRead("missions.txt", &values, nullptr, &count, 1), 2);
    colonListFree(values, count);

    values = reinterpret_cast<char**>(1);
    EXPECT_EQ(colonListRead("none.sav", &values, nullptr, &count, 0), 0);
    EXPECT_EQ(values, nullptr);
    EXPECT_EQ(count, 0);
}

TEST_F(LoadSaveTest, LongLinesAreReadInPieces)
{
    // The reader's buffer holds 127 characters: the rest of a longer line is a line of its own.
    write("savegame.sav", "0:" + std::string(140, 'n') + "\n1:Next\n");
    char** values = nullptr;
    int count = 0;
    ASSERT_EQ(colonListRead("savegame.sav", &values, nullptr, &count, 0), 2);
    EXPECT_EQ(std::string(values[0]).size(), 125u);
    EXPECT_STREQ(values[1], "Next");
    EXPECT_NE(testdebug::text.find("bad line in mission file 'nnnnnnnnnnnnnnn'"), std::string::npos);
    colonListFree(values, count);
}

TEST_F(LoadSaveTest, ASaveThenALoadThroughTheScreensRestoresTheExports)
{
    startScreens();
    mainSetDebriefTitle("Vornhall Patrol");
    exportSetValue("score", kTagInt, 42, nullptr);
    // The save screen: slot 2, named after the mission, saved with Enter into file 3.
    runMenu(2, kMenuSave, [this](int pass) {
        if (pass == 3) {
            ASSERT_EQ(saveScreenItemCount(), 48);
            listSelect(saveListBoxList(), 2);
            EXPECT_EQ(mainMenuSelection(), 2);
            saveScreenFrame(13);
            EXPECT_EQ(saveScreenEditing(), 3);
            EXPECT_STREQ(mainMenuNameBuffer(), "Vornhall Patrol");
            saveScreenFrame(13);
            EXPECT_EQ(saveScreenEditing(), 0);
            EXPECT_STREQ(saveScreenItem(2), "Vornhall Patrol");
            // The menu stays open, and the game is in its file already.
            EXPECT_EQ(mainMenuExitState(), -1);
            EXPECT_TRUE(fs::exists(dir / on_disk("saveg03.sav")));
        } else if (pass == 5) {
            mainMenuSetExitState(4);
        }
    });
    EXPECT_TRUE(fs::exists(dir / on_disk("saveg03.sav")));
    EXPECT_EQ(indexLine(2), "2:Vornhall Patrol");
    EXPECT_EQ(indexLine(47), "47:<Empty Slot>");

    exportSetValue("score", kTagInt, 7, nullptr);
    // The load screen lists the autosave first: save slot 2 is item 3, and proc1 is given 3.
    runMenu(0, kMenuLoad, [](int pass) {
        if (pass == 3) {
            ASSERT_EQ(saveScreenItemCount(), 49);
            EXPECT_STREQ(saveScreenItem(0), "<Empty Slot>") << "no autosave was ever written";
            EXPECT_STREQ(saveScreenItem(3), "Vornhall Patrol");
            listSelect(saveListBoxList(), 3);
            loadScreenFrame(13);
            EXPECT_EQ(mainMenuExitState(), 1);
        }
    });
    EXPECT_EQ(exported("loaded"), 3);
    EXPECT_EQ(exported("score"), 42);
}

TEST_F(LoadSaveTest, EmptySlotsAreNotLoadedAndTheAutosaveIsNotDeleted)
{
    startScreens();
    write(on_disk("savegame.sav"), "0:First\n1:<Empty Slot>\n");
    runMenu(0, kMenuLoad, [](int pass) {
        if (pass == 3) {
            ASSERT_EQ(saveScreenItemCount(), 3);
            // An empty slot, and the autosave's line before a mission saved itself: Enter says so
            // in a notice, and neither ends the menu nor arms Escape to load it.
            for (const int empty : {2, 0}) {
                SCOPED_TRACE(empty);
                listSelect(saveListBoxList(), empty);
                loadScreenFrame(13);
                EXPECT_EQ(confirmIsUp(), 1);
                EXPECT_EQ(confirmMode(), 3) << "an empty line answered LOAD with nothing";
                EXPECT_EQ(mainMenuExitState(), -1);
                EXPECT_EQ(loadRequestFlag(), 0);
                loadScreenFrame(27);
                EXPECT_EQ(confirmIsUp(), 0);
                EXPECT_EQ(loadScreenFrame(27), 0);
                EXPECT_EQ(mainMenuExitState(), -1);
            }
            // The autosave can be chosen but not deleted; a saved slot asks first.
            listSelect(saveListBoxList(), 0);
            release("DELETE");
            EXPECT_EQ(confirmIsUp(), 0);
            listSelect(saveListBoxList(), 1);
            release("DELETE");
            EXPECT_EQ(confirmIsUp(), 1);
            EXPECT_EQ(confirmMode(), 2);
            release("Confirm2");  // no
            loadScreenFrame(-1);
            EXPECT_EQ(confirmIsUp(), 0);
            EXPECT_STREQ(saveScreenItem(1), "First");
            mainMenuSetExitState(4);
        }
    });
    EXPECT_EQ(exported("loaded"), -9);
    // Nothing was deleted, so the index file was not written.
    EXPECT_EQ(file_text(dir / on_disk("savegame.sav")), "0:First\n1:<Empty Slot>\n");
}

TEST_F(LoadSaveTest, SlotsAreTakenByPositionAndRenumberedOnWriting)
{
    startScreens();
    // Lines numbered 5, 3, 9 are slots 0, 1, 2; deleting slot 1 rewrites all 48 lines.
    write(on_disk("savegame.sav"), "5:Fifth\n3:Third\n9:Ninth\n");
    runMenu(2, kMenuSave, [](int pass) {
        if (pass == 3) {
            listSelect(saveListBoxList(), 1);
            release("DELETE");
            ASSERT_EQ(confirmIsUp(), 1);
            release("Confirm1");  // yes
            saveScreenFrame(-1);
            EXPECT_EQ(confirmIsUp(), 0);
            mainMenuSetExitState(4);
        }
    });
    EXPECT_EQ(indexLine(0), "0:Fifth");
    EXPECT_EQ(indexLine(1), "1:<Empty Slot>");
    EXPECT_EQ(indexLine(2), "2:Ninth");
    EXPECT_EQ(indexLine(47), "47:<Empty Slot>");
    // Deleting saves nothing.
    EXPECT_FALSE(fs::exists(dir / on_disk("saveg02.sav")));
}

TEST_F(LoadSaveTest, OverwritingAsksAndLongNamesAreCut)
{
    startScreens();
    write(on_disk("savegame.sav"), "0:Old\n");
    runMenu(2, kMenuSave, [](int pass) {
        if (pass == 3) {
            listSelect(saveListBoxList(), 0);
            saveScreenFrame(13);
            EXPECT_STREQ(mainMenuNameBuffer(), "Old");
            for (int i = 0; i < 70; ++i) {
                saveScreenFrame('x');
            }
            EXPECT_EQ(std::strlen(mainMenuNameBuffer()), 63u);
            // A named slot is overwritten only after a yes; no leaves it and stops naming.
            saveScreenFrame(13);
            ASSERT_EQ(confirmIsUp(), 1);
            EXPECT_EQ(confirmMode(), 1);
            release("Confirm2");
            saveScreenFrame(-1);
            EXPECT_EQ(saveScreenEditing(), 0);
            EXPECT_STREQ(saveScreenItem(0), "Old");
            // Again, with yes.
            saveScreenFrame(13);
            saveScreenFrame('N');
            saveScreenFrame(13);
            release("Confirm1");
            saveScreenFrame(-1);
            EXPECT_EQ(confirmIsUp(), 0);
            EXPECT_STREQ(saveScreenItem(0), "OldN");
            mainMenuSetExitState(4);
        }
    });
    EXPECT_EQ(indexLine(0), "0:OldN");
    EXPECT_TRUE(fs::exists(dir / on_disk("saveg01.sav")));
}

// The player's own hand on the load screen: a click on a saved line selects it, and from a fresh
// list Down selects the autosave and a second Down the line under it; Enter then loads it.
TEST_F(LoadSaveTest, AClickOrTheDownKeySelectsASavedLine)
{
    startScreens();
    write(on_disk("savegame.sav"), "0:First\n1:Second\n");
    // Both saved games are there (with no variables): a load reads its game before it goes.
    write(on_disk("saveg00.sav"), std::string(4, '\0'));
    write(on_disk("saveg01.sav"), std::string(4, '\0'));
    const int before = font_get_current();
    font_select(101);
    const int row = font_height();
    font_select(before);
    struct Case {
        const char* how;
        std::function<void(int)> hand;  // called from pass 3 on with the passes since then
        int selected;
    };
    const Case cases[] = {
        {"a click on the second line",
         [row](int since) { testinput::clickStep(since, 120, 106 + row + row / 2); }, 1},
        {"Down twice",
         [](int since) {
             if (since == 0 || since == 10) {
                 host_keyboard_push(208, 1);
             } else if (since == 2 || since == 12) {
                 host_keyboard_push(208, 0);
             }
         },
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        exportSetValue("loaded", kTagInt, -9, nullptr);
        int selected = -2;
        runMenu(0, kMenuLoad, [&](int pass) {
            if (pass >= 3 && pass < 40) {
                c.hand(pass - 3);
            } else if (pass == 40) {
                selected = mainMenuSelection();
                host_keyboard_push(28, 1);
            } else if (pass == 42) {
                host_keyboard_push(28, 0);
            } else if (pass == 60) {
                mainMenuSetExitState(4);
            }
        });
        EXPECT_EQ(selected, c.selected);
        EXPECT_EQ(exported("loaded"), c.selected) << "Enter did not load the selected line";
    }
}

// A folder the index cannot be written into (here the name the list is written under first is
// taken by a folder): the save says so, the slot keeps its old name and no game is saved.
// The game is written when SAVE is pressed. A game file that cannot be written is said at once and
// changes nothing (no slot name, no file left behind); a list that cannot be written after the game
// was keeps the slot's name and says so.
TEST_F(LoadSaveTest, AFailedSaveSaysSoAndKeepsTheSlot)
{
    startScreens();
    struct Case {
        bool game_saved;  // false: the game's file is blocked; true: the list's
    };
    const Case cases[] = {{false}, {true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.game_saved ? "the list cannot be written" : "the game cannot be written");
        // The files aside are named from the saved files' own paths.
        const std::string game = on_disk("saveg02.sav");
        const std::string blocked = on_disk(c.game_saved ? "savegame.sav" : "saveg02.sav") + ".tmp";
        for (const std::string& name : {game, game + ".tmp", on_disk("savegame.sav") + ".tmp"}) {
            fs::remove_all(dir / name);
        }
        write(on_disk("savegame.sav"), "0:Old\n");
        fs::create_directories(dir / blocked);
        exportSetValue("score", kTagInt, 42, nullptr);
        bool saved_at_once = false;
        runMenu(2, kMenuSave, [&](int pass) {
            if (pass == 3) {
                listSelect(saveListBoxList(), 1);
                saveScreenFrame(13);
                saveScreenFrame('Z');
                saveScreenFrame(13);
                saved_at_once = fs::exists(dir / on_disk("saveg02.sav"));
                EXPECT_EQ(saveScreenEditing(), 0);
                EXPECT_STREQ(saveScreenItem(1), "<Empty Slot>");
                EXPECT_EQ(confirmIsUp(), 1);
                EXPECT_EQ(confirmMode(), 3) << "no notice of the failed save";
                // The notice's one button carries its word over the confirm face, which has none.
                const WindowButton* b = windowButtonFind("Confirm1");
                ASSERT_NE(b, nullptr);
                const uint8_t* down = nullptr;
                const uint8_t* up = nullptr;
                int pitch = 0;
                menuConfirmFaces(1, &down, &up, &pitch);
                bool captioned = false;
                for (int y = 0; y < b->height && !captioned; ++y) {
                    captioned =
                        std::memcmp(b->up + y * b->width, up + y * pitch, static_cast<size_t>(b->width)) != 0;
                }
                EXPECT_TRUE(captioned) << "the notice's button shows a bare face";
                // The notice takes the keys until Enter closes it; the list is the player's again.
                EXPECT_EQ(saveScreenFrame(13), 1);
                EXPECT_EQ(confirmIsUp(), 0);
            } else if (pass == 5) {
                mainMenuSetExitState(4);
            }
        });
        EXPECT_EQ(saved_at_once, c.game_saved) << "the game is written while the menu is up";
        EXPECT_EQ(fs::exists(dir / on_disk("saveg02.sav")), c.game_saved);
        EXPECT_FALSE(fs::is_regular_file(dir / (game + ".tmp"))) << "a half-written game left behind";
        EXPECT_EQ(file_text(dir / on_disk("savegame.sav")), "0:Old\n");
        fs::remove_all(dir / blocked);
    }
}

// A saved game that does not read whole (absent, cut short, random bytes) is refused with a notice
// and the list stays; the script's load is never asked for it.
TEST_F(LoadSaveTest, AGameThatDoesNotReadIsRefusedAndTheListStays)
{
    startScreens();
    write(on_disk("savegame.sav"), "0:Cut\n1:Noise\n2:Empty\n");
    // A whole save of one variable, then the same cut short.
    exportSetValue("score", kTagInt, 42, nullptr);
    {
        DbFile* file = db_fopen(mainResolvePath("saveg60.sav"), "wb");
        ASSERT_NE(file, nullptr);
        ASSERT_EQ(exportSaveVariables(file), 0);
        db_fclose(file);
    }
    const std::string whole = file_text(dir / on_disk("saveg60.sav"));
    ASSERT_GT(whole.size(), 20u);
    write(on_disk("saveg01.sav"), whole.substr(0, whole.size() - 7));
    std::string noise;
    for (int i = 0; i < 100; ++i) {
        noise += static_cast<char>((i * 97 + 13) & 0xFF);
    }
    write(on_disk("saveg02.sav"), noise);
    write(on_disk("saveg03.sav"), whole + "x");
    // Cut, noise, trailing bytes (an autosave that was never written is listed as an empty slot).
    const int items[] = {1, 2, 3};
    for (const int item : items) {
        SCOPED_TRACE(item);
        exportSetValue("loaded", kTagInt, -9, nullptr);
        runMenu(0, kMenuLoad, [item](int pass) {
            if (pass == 3) {
                listSelect(saveListBoxList(), item);
                loadScreenFrame(13);
                EXPECT_EQ(mainMenuExitState(), -1);
                EXPECT_EQ(loadRequestFlag(), 0);
                EXPECT_EQ(confirmMode(), 3);
                loadScreenFrame(27);
                EXPECT_EQ(confirmIsUp(), 0);
                // Escape closed the notice only: the list is still up.
                EXPECT_EQ(mainMenuExitState(), -1);
                EXPECT_EQ(saveScreenItemCount(), 4);
            } else if (pass == 6) {
                mainMenuSetExitState(4);
            }
        });
        EXPECT_EQ(exported("loaded"), -9);
    }
}

// An index file that does not read (garbage) or is gone hides no saved game: the games are listed
// by number, with a notice. A slot emptied with DELETE keeps its line and stays empty.
TEST_F(LoadSaveTest, ALostIndexListsTheSavedGamesByNumber)
{
    startScreens();
    write(on_disk("saveg02.sav"), std::string(4, '\0'));
    write(on_disk("saveg05.sav"), std::string(4, '\0'));
    struct Case {
        const char* index;  // null: no index file
        int count;          // load list items
        const char* second; // item 2
        int notice;
    };
    std::string deleted;
    std::string blank;
    for (int i = 0; i < 48; ++i) {
        deleted += std::to_string(i) + ":" + (i == 4 ? "Kept" : "<Empty Slot>") + "\n";
        blank += std::to_string(i) + ":" + (i % 2 == 0 ? "" : "  ") + "\n";
    }
    // Every list holds the autosave and the 48 slots, however few lines the index file gave.
    const Case cases[] = {
        {"\x01\x02garbage\xff\nmore garbage\n", 49, "Saved game 2", 1},
        {nullptr, 49, "Saved game 2", 1},
        {deleted.c_str(), 49, "<Empty Slot>", 0},
        // Names that are no text: game 2 is listed by number, slot 3 (no game) shows empty.
        {"0:Kept\n1:\x01\xfe\x90\n2:\x80zz\n", 49, "Saved game 2", 1},
        // Cut short after its second line: game 5 beyond it is listed by number, the slots
        // between and after show empty.
        {"0:Kept\n1:Second\n", 49, "Second", 1},
        // All 48 lines there but their names gone (empty or blank): the games are listed by
        // number, the other lines show empty.
        {blank.c_str(), 49, "Saved game 2", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index != nullptr ? c.index : "no index");
        fs::remove(dir / on_disk("savegame.sav"));
        if (c.index != nullptr) {
            write(on_disk("savegame.sav"), c.index);
        }
        runMenu(0, kMenuLoad, [&c](int pass) {
            if (pass == 3) {
                EXPECT_EQ(saveScreenItemCount(), c.count);
                EXPECT_STREQ(saveScreenItem(2), c.second);
                EXPECT_EQ(confirmIsUp(), c.notice);
                if (c.notice != 0) {
                    EXPECT_STREQ(saveScreenItem(5), "Saved game 5");
                    EXPECT_STREQ(saveScreenItem(3), "<Empty Slot>");
                }
                EXPECT_STREQ(saveScreenItem(0), "<Empty Slot>");
                mainMenuSetExitState(4);
            }
        });
    }
    // The autosave is listed once its game exists.
    write(on_disk("saveg00.sav"), std::string(4, '\0'));
    runMenu(0, kMenuLoad, [](int pass) {
        if (pass == 3) {
            EXPECT_STREQ(saveScreenItem(0), "[AUTOSAVE]");
            mainMenuSetExitState(4);
        }
    });
    // The save screen lists the same games in its slots 1 and 4, so neither is overwritten
    // unawares: a SAVE there asks first.
    for (const std::string& index : {std::string("garbage\n"), blank}) {
        write(on_disk("savegame.sav"), index);
        runMenu(2, kMenuSave, [](int pass) {
            if (pass == 3) {
                EXPECT_EQ(saveScreenItemCount(), 48);
                EXPECT_STREQ(saveScreenItem(1), "Saved game 2");
                EXPECT_STREQ(saveScreenItem(4), "Saved game 5");
                EXPECT_STREQ(saveScreenItem(0), "<Empty Slot>");
                EXPECT_EQ(confirmMode(), 3);
                saveScreenFrame(13);  // the notice closes
                listSelect(saveListBoxList(), 4);
                saveScreenFrame(13);
                saveScreenFrame(13);
                EXPECT_EQ(confirmMode(), 1) << "a saved game about to be overwritten unasked";
                mainMenuSetExitState(4);
            }
        });
    }
}

}  // namespace

}  // namespace loadsave_test
