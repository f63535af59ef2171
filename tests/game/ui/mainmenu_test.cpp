// The main menu run for real on a started window system: keys and presses come in through a
// background task of the input pump, the hand-over goes to an assembled script whose procedures
// record what they were given.
#include "game/ui/mainmenu.h"

#include "game/script/export.h"
#include "game/script/interpret.h"
#include "game/script/scriptasm.h"
#include "game/base/bmp.h"
#include "game/shell/view.h"
#include "game/ship/ship.h"
#include "game/station/picture.h"
#include "game/station/station.h"
#include "game/ui/keyremap.h"
#include "game/ui/uisound.h"
#include "game/ui/window.h"
#include "game/ui/window_text.h"
#include "host/host_input.h"
#include "tests/support/debug_capture.h"
#include "tests/support/leave_space.h"
#include "tests/support/ui_screen.h"
#include "zwk/debug.h"
#include "zwk/input.h"
#include "zwk/win.h"
#include "zwk/winmain.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace mainmenu_test {

namespace {

constexpr uint8_t kScanEscape = 1;
constexpr uint8_t kScanC = 46;

// Each procedure stores its argument into the export "gotN" and "calls" counts the calls.
const char* kRecorder = R"(
.entry
    push $got1
    export_var
    push $got2
    export_var
    push $got3
    export_var
    push $got4
    export_var
    push $got5
    export_var
    push -9
    push $got1
    store_external
    push -9
    push $got4
    store_external
    halt
.proc one 1
    push_base
    push 0
    fetch
    push $got1
    store_external
    push 0
    leave
.proc two 1
    push_base
    push 0
    fetch
    push $got2
    store_external
    push 0
    leave
.proc three 1
    push_base
    push 0
    fetch
    push $got3
    store_external
    push 0
    leave
.proc four 1
    push_base
    push 0
    fetch
    push $got4
    store_external
    push 0
    leave
.proc five 1
    push_base
    push 0
    fetch
    push $got5
    store_external
    push 0
    leave
)";

// What the background task does at each pass of the menu's loop.
std::function<void(int)> g_script;
int g_pass = 0;

void task()
{
    ++g_pass;
    if (g_script) {
        g_script(g_pass);
    }
}

void tap(uint8_t scan)
{
    host_keyboard_push(scan, 1);
    host_keyboard_push(scan, 0);
}

int exported(const char* name)
{
    uint16_t tag = 0;
    uint32_t value = 0;
    if (exportFindVariable(name, &tag, &value, nullptr) == 0) {
        return -1000;
    }
    return static_cast<int>(value);
}

class MainMenuTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(testui::start(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        interpretShutdown();
        exportReset();
        interpretInit();
        mainMenuResetState();
        testdebug::text.clear();
        saved_ = debug_get_output();
        debug_set_output(testdebug::capture);
        g_pass = 0;
        g_script = nullptr;
        host_input_reset();
        app_state.active = 1;
        imageSetPathResolver(testui::gfxAsPcx);
        input_add_background_task(task);
        std::vector<uint8_t> image;
        std::string error;
        ASSERT_TRUE(scriptAssemble(kRecorder, &image, &error)) << error;
        program_ = interpretLoadProgramFromBuffer("menu.int", image.data(), static_cast<uint32_t>(image.size()));
        ASSERT_NE(program_, nullptr);
        interpretAddProgram(program_);
        // The entry exports the variables and halts; it takes a few scheduler passes.
        for (int i = 0; i < 10 && (program_->flags & kProgHalted) == 0; ++i) {
            interpretRunAll();
        }
        ASSERT_NE(program_->flags & kProgHalted, 0);
    }

    void TearDown() override
    {
        input_remove_background_task(task);
        g_script = nullptr;
        interpretShutdown();
        exportReset();
        mainMenuResetState();
        menuArtFree();
        imageSetPathResolver(nullptr);
        debug_set_output(saved_);
        testui::stop();
    }

    // Runs the menu with every procedure given, then lets the script take the hand-over.
    void run(int page, int start, std::function<void(int)> script, int proc1 = 1, int proc4 = 4)
    {
        g_pass = 0;
        g_script = [script](int pass) {
            if (pass > 2000) {
                mainMenuSetExitState(99);  // a runaway menu ends the test instead of hanging it
                return;
            }
            script(pass);
        };
        mainMenuRun(program_, proc1, 2, 3, proc4, 5, page, start);
        g_script = nullptr;
        // The queued procedure runs in the scheduler's next passes.
        for (int i = 0; i < 10; ++i) {
            interpretRunAll();
        }
    }

    ScriptProgram* program_ = nullptr;
    DebugOutputFn saved_ = nullptr;
};

TEST_F(MainMenuTest, TablesHoldTheirRows)
{
    struct Case {
        int page, slot, row, escape;
    };
    const Case cases[] = {
        {0, 0, 1, 8},  {0, 3, 6, 0},   {0, 5, 7, -1},  {0, 7, 8, -1}, {1, 2, 12, 10}, {1, 4, -1, 10},
        {2, 4, 10, 10}, {2, 6, 10, -1}, {3, 5, 17, -1}, {4, 6, 20, -1}, {5, 2, 18, 10}, {6, 0, -1, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(mainMenuPageRow(c.page, c.slot), c.row) << c.page << "/" << c.slot;
        EXPECT_EQ(mainMenuEscapeRow(c.page, c.slot), c.escape) << c.page << "/" << c.slot;
    }
    EXPECT_EQ(mainMenuScreen(19)->enabled, 0);
    EXPECT_EQ(mainMenuScreen(29), nullptr);
}

TEST_F(MainMenuTest, EscapeOnTheTitleLeadsByPage)
{
    // Page 0: Escape opens the quit confirmation, 'c' confirms: proc4 gets 1.
    run(0, -1, [](int pass) {
        if (pass == 5) {
            tap(kScanEscape);
        } else if (pass == 10) {
            EXPECT_EQ(mainMenuCurrentScreen(), kMenuQuit);
            EXPECT_NE(windowButtonFind("YesButton"), nullptr);
            tap(kScanC);
        }
    });
    EXPECT_EQ(exported("got4"), 1);
    EXPECT_EQ(mainMenuIsActive(), 0);

    // Page 1: Escape leads to row 10, which ends the menu with exit state 4: proc4 gets 0.
    run(1, -1, [](int pass) {
        if (pass == 5) {
            tap(kScanEscape);
        }
    });
    EXPECT_EQ(exported("got4"), 0);
}

// The menu puts up the menu pointer as it starts and asks for the flight pointer as it ends: a
// game after the first starts its menus with the pointer a fresh program shows, not with what
// the last game's screens left. (Neither file is in this folder: each is asked for by name.)
TEST_F(MainMenuTest, TheMenuPointerIsUpWhileTheMenuRuns)
{
    size_t asked = std::string::npos;
    run(0, -1, [&asked](int pass) {
        if (pass == 4) {
            asked = testdebug::text.find("Can't find default.mdf");
            EXPECT_EQ(testdebug::text.find("farlight.mdf"), std::string::npos);
            mainMenuSetExitState(4);
        }
    });
    ASSERT_NE(asked, std::string::npos) << "the menu never asked for its pointer";
    EXPECT_NE(testdebug::text.find("Can't find farlight.mdf", asked), std::string::npos);
}

// A confirmation asks and offers a way back: its second button and Escape both go back to the
// menu's first screen, and the menu goes on.
TEST_F(MainMenuTest, TheConfirmationsGoBackOnEscapeOrTheirSecondButton)
{
    struct Case {
        int page;
        int row;
        bool escape;  // else the second button
    };
    const Case cases[] = {
        {0, kMenuQuit, true}, {0, kMenuQuit, false}, {2, kMenuQuit, true}, {1, kMenuConfirmEnd, true},
        {1, kMenuConfirmQuit, true}, {1, kMenuConfirmQuit, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "page " << c.page << " row " << c.row << (c.escape ? " Escape" : " BACK"));
        run(c.page, c.row, [&c](int pass) {
            if (pass == 5) {
                ASSERT_NE(windowButtonFind("YesButton"), nullptr);
                const WindowButton* back = windowButtonFind("NoButton");
                ASSERT_NE(back, nullptr);
                if (c.escape) {
                    tap(kScanEscape);
                } else {
                    back->callback(back->value, kEventRelease);
                }
            } else if (pass == 12) {
                EXPECT_EQ(mainMenuCurrentScreen(), kMenuTitle);
                EXPECT_EQ(mainMenuExitState(), -1);
                EXPECT_EQ(windowButtonFind("NoButton"), nullptr);
                mainMenuSetExitState(4);
            }
        });
        EXPECT_EQ(exported("got4"), 0);
    }
}

TEST_F(MainMenuTest, HandOverPerExitState)
{
    struct Case {
        int state;
        const char* variable;
        int value;
    };
    // 1 hands proc1 the selection (-1: none chosen), 3 is a new game, 5 hands proc4 the value 2.
    const Case cases[] = {{1, "got1", -1}, {3, "got1", -1}, {4, "got4", 0}, {5, "got4", 2}, {0, "got4", 1}};
    for (const Case& c : cases) {
        exportSetValue(c.variable, kTagInt, static_cast<uint32_t>(-9), nullptr);
        const int state = c.state;
        run(0, -1, [state](int pass) {
            if (pass == 4) {
                mainMenuSetExitState(state);
            }
        });
        EXPECT_EQ(exported(c.variable), c.value) << "exit state " << c.state;
    }
    EXPECT_NE(testdebug::text.find("Loading saved game\n"), std::string::npos);
}

TEST_F(MainMenuTest, PressesActOnEnabledRowsOnly)
{
    // No proc1: the new-game row is disabled and its press ignored; row 9 becomes current.
    run(0, -1, [](int pass) {
        if (pass == 4) {
            EXPECT_EQ(mainMenuScreen(kMenuNewGame)->enabled, 0);
            EXPECT_EQ(mainMenuButtonPressed(kMenuNewGame, kEventPress), 0);
            EXPECT_EQ(mainMenuExitState(), -1);
            mainMenuButtonPressed(kMenuCredits, kEventRelease);  // only a press counts
            EXPECT_EQ(mainMenuCurrentScreen(), kMenuTitle);
            mainMenuButtonPressed(kMenuCredits, kEventPress);
            EXPECT_EQ(mainMenuCurrentScreen(), kMenuCredits);
            // Row 19 is disabled in the table, so its press is ignored before the row is looked at.
            for (int row : {0, 19, 29}) {
                mainMenuButtonPressed(row, kEventPress);
            }
        } else if (pass == 8) {
            // Credits show and hand back to the title.
            EXPECT_EQ(mainMenuCurrentScreen(), kMenuTitle);
            mainMenuButtonPressed(kMenuLeaveSave, kEventPress);
        }
    }, 0);
    EXPECT_EQ(exported("got4"), 2);
    EXPECT_NE(testdebug::text.find("No button code for 0\n"), std::string::npos);
    EXPECT_NE(testdebug::text.find("No button code for 29\n"), std::string::npos);
    EXPECT_EQ(testdebug::text.find("No button code for 19\n"), std::string::npos);
}

TEST_F(MainMenuTest, LabelsWithoutAStringTableAreRowNumbers)
{
    run(0, -1, [](int pass) {
        if (pass == 3) {
            EXPECT_STREQ(mainMenuScreen(kMenuNewGame)->label, "1");
            EXPECT_STREQ(mainMenuScreen(kMenuOptions)->label, "OPTIONS");
            EXPECT_STREQ(mainMenuScreen(kMenuBuilder)->label, "19");
            // The buttons arrived at once (no animation file): page 0's are there by name.
            EXPECT_NE(windowButtonFind("8"), nullptr);
            mainMenuSetExitState(4);
        }
    });
    EXPECT_EQ(mainMenuScreen(kMenuNewGame)->label, nullptr);
    EXPECT_EQ(menuButtonAppearPending(), 0);
}

TEST_F(MainMenuTest, PlayerShipLostInTheInGameMenuEndsItWithStateFour)
{
    Ship* ship = shipNew();
    ASSERT_NE(ship, nullptr);
    shipSetPlayer(ship);
    mainSetInSpace(1);
    run(0, -1, [ship](int pass) {
        if (pass == 3) {
            EXPECT_EQ(stationScreenIsUp(), 1);
            EXPECT_EQ(stationWatchedShip(), ship);
        } else if (pass == 6) {
            ship->flags |= kShipDestroyed;
        }
    });
    EXPECT_EQ(exported("got4"), 0);
    EXPECT_EQ(stationScreenIsUp(), 0);
    EXPECT_EQ(stationWatchedShip(), nullptr);

    // With no player ship at all the in-game menu returns at once and hands nothing over.
    exportSetValue("got4", kTagInt, 77, nullptr);
    shipSetPlayer(nullptr);
    run(0, -1, [](int) {});
    EXPECT_EQ(exported("got4"), 77);
    EXPECT_EQ(g_pass, 0);
    mainSetInSpace(0);
    ship->flags &= ~kShipDestroyed;
    shipFreeAll();
}

// The flight's own windows stand above "fullscreen", which never rises: the in-game menu puts
// those that show away while it runs and shows them again after, leaving a hidden one hidden.
TEST_F(MainMenuTest, TheInGameMenuPutsTheFlightsWindowsAwayWhileItRuns)
{
    Ship* ship = shipNew();
    ASSERT_NE(ship, nullptr);
    shipSetPlayer(ship);
    mainSetInSpace(1);
    const auto hidden = [](const char* name) {
        const int slot = windowSelect(name);
        const WinWindow* w = slot >= 0 ? win_find_window(windowGetId(slot)) : nullptr;
        return w == nullptr ? -1 : ((w->flags & WIN_HIDDEN) != 0 ? 1 : 0);
    };
    ASSERT_GE(windowCreate("mission", 424, 8, 208, 104, 0, 0), 0);
    ASSERT_GE(windowCreate("spare", 0, 0, 40, 20, 0, 0), 0);
    windowSelect("spare");
    windowHide();
    windowSelect("mission");
    windowShow();
    ASSERT_EQ(hidden("spare"), 1);
    ASSERT_EQ(hidden("mission"), 0);
    run(0, -1, [&](int pass) {
        if (pass == 3) {
            EXPECT_EQ(hidden("mission"), 1) << "the mission window shows over the menu";
            EXPECT_EQ(hidden("spare"), 1);
            EXPECT_EQ(hidden("fullscreen"), 0);
            windowSelect("fullscreen");
        } else if (pass == 5) {
            mainMenuSetExitState(4);
        }
    });
    EXPECT_EQ(hidden("mission"), 0) << "the mission window did not come back";
    EXPECT_EQ(hidden("spare"), 1);
    windowDelete("mission");
    windowDelete("spare");
    mainSetInSpace(0);
    shipFreeAll();
}

TEST_F(MainMenuTest, OptionPagesPushAndPopTheirButtonPage)
{
    run(0, -1, [](int pass) {
        if (pass == 3) {
            mainMenuButtonPressed(kMenuOptions, kEventPress);
        } else if (pass == 6) {
            EXPECT_EQ(mainMenuCurrentPage(), 3);
            EXPECT_EQ(mainMenuPageDepth(), 1);
            EXPECT_EQ(mainMenuCurrentScreen(), kMenuSoundOptions);
            mainMenuButtonPressed(kMenuOptionsClose, kEventPress);
        } else if (pass == 10) {
            // Closing always ends on the title, with the saved page back.
            EXPECT_EQ(mainMenuCurrentPage(), 0);
            EXPECT_EQ(mainMenuPageDepth(), 0);
            EXPECT_EQ(mainMenuCurrentScreen(), kMenuTitle);
            for (int i = 0; i < 8; ++i) {
                EXPECT_EQ(mainMenuPushPage(3), 1);
            }
            EXPECT_EQ(mainMenuPushPage(3), 0);
            for (int i = 0; i < 8; ++i) {
                EXPECT_EQ(mainMenuPopPage(), 1);
            }
            EXPECT_EQ(mainMenuPopPage(), 0);
            EXPECT_EQ(mainMenuCurrentPage(), 0);
            mainMenuSetExitState(4);
        }
    });
    EXPECT_NE(testdebug::text.find("Button Stack overflow!\n"), std::string::npos);
    EXPECT_NE(testdebug::text.find("Button Stack Underflow!\n"), std::string::npos);
}

// Escape on an option page closes the option pages as DONE does, back to the title's buttons.
TEST_F(MainMenuTest, EscapeLeavesEveryOptionPage)
{
    for (const int row : {kMenuSoundOptions, kMenuVideoOptions, kMenuGameOptions, kMenuControls,
                          kMenuAdvancedOptions}) {
        SCOPED_TRACE(row);
        run(0, -1, [row](int pass) {
            if (pass == 3) {
                mainMenuButtonPressed(kMenuOptions, kEventPress);
            } else if (pass == 6) {
                mainMenuButtonPressed(row, kEventPress);
            } else if (pass == 9) {
                EXPECT_EQ(mainMenuCurrentScreen(), row);
                tap(kScanEscape);
            } else if (pass == 15) {
                EXPECT_EQ(mainMenuCurrentScreen(), kMenuTitle);
                EXPECT_EQ(mainMenuCurrentPage(), 0);
                mainMenuSetExitState(4);
            }
        });
    }
}

TEST_F(MainMenuTest, ScreensOverTheOptionPagesReturnToTheirPage)
{
    // The movie sound test hands back to the sound page, the key-remap screen (Escape) to CONTROLS;
    // each takes its own window down on leaving.
    run(3, kMenuMovieSound, [](int pass) {
        if (pass == 3) {
            EXPECT_EQ(mainMenuCurrentScreen(), kMenuSoundOptions);
        } else if (pass == 5) {
            EXPECT_EQ(windowExists("movie window"), 0);
            mainMenuSetCurrentScreen(kMenuKeys);
        } else if (pass == 7) {
            EXPECT_NE(windowExists("key remap"), 0);
            keyRemapFrame(27);
            EXPECT_EQ(mainMenuCurrentScreen(), kMenuControls);
        } else if (pass == 9) {
            EXPECT_EQ(windowExists("key remap"), 0);
            mainMenuSetExitState(4);
        }
    });
}

TEST_F(MainMenuTest, ColumnOffsetWrapsEvery452Rows)
{
    struct Case {
        double seconds;
        int offset;
    };
    const Case cases[] = {{0.0, 451}, {1.0 / 16, 450}, {451.0 / 16, 0}, {452.0 / 16, 451}, {10.0, 451 - 160}};
    for (const Case& c : cases) {
        EXPECT_EQ(menuScrollOffset(c.seconds), c.offset) << c.seconds;
    }
}

TEST_F(MainMenuTest, MissingArtGivesDefaultFaces)
{
    const uint8_t *down = nullptr, *up = nullptr, *hover = nullptr, *plain = nullptr;
    int w = 0, h = 0, pitch = 0;
    menuButtonFaces(&down, &up, &hover, &plain, &w, &h, &pitch);
    EXPECT_NE(down, nullptr);
    EXPECT_NE(plain, nullptr);
    EXPECT_EQ(w, 131);
    EXPECT_EQ(h, 21);
    EXPECT_EQ(pitch, 131);

}

// The option pages' key-configuration and movie-sound buttons carry their captions as every menu
// button does (black, in the captions' font), whatever colour and font the page left selected.
TEST_F(MainMenuTest, OptionPageButtonsCaptionLikeMenuButtons)
{
    struct Case {
        const char* name;
        void (*add)(const char*, int, int);
        void (*remove)();
        int enabled;  // the faces the reference button takes: standard, or plain as a disabled one
    };
    const Case cases[] = {{"keyconfig", keyConfigButtonAdd, keyConfigButtonRemove, 1},
                          {"movietest", movieTestButtonAdd, movieTestButtonRemove, 0}};
    const int page = windowCreate("page", 0, 0, 640, 480, 0, 0);
    ASSERT_GE(page, 0);
    windowSelectIndex(page);
    for (const Case& k : cases) {
        windowSetFont(0);
        windowSetTextColor(1.0f, 1.0f, 1.0f);
        const int white = windowGetTextColorIndex();
        k.add("KEYS", 60, 340);
        const WindowButton* added = windowButtonFind(k.name);
        ASSERT_NE(added, nullptr) << k.name;
        const std::vector<uint8_t> face(added->up, added->up + 131 * 21);
        EXPECT_EQ(windowGetFont(), 0) << k.name << ": the page's font comes back";
        EXPECT_EQ(windowGetTextColorIndex(), white) << k.name;
        k.remove();

        const int font = windowGetFont();
        windowSetFont(105);
        windowSetTextColor(0.0f, 0.0f, 0.0f);
        windowSetTextFlags(kTextTransparent);
        ASSERT_EQ(menuMakeButton("reference", "KEYS", 60, 340, 33, k.enabled, nullptr, 0), 1);
        windowSetFont(font);
        const WindowButton* reference = windowButtonFind("reference");
        ASSERT_NE(reference, nullptr);
        EXPECT_EQ(face, std::vector<uint8_t>(reference->up, reference->up + 131 * 21)) << k.name;
        windowButtonDelete("reference");
    }
    windowResetTextColor();
}

TEST_F(MainMenuTest, FaceBevelRoundsTheCorners)
{
    std::vector<uint8_t> face(10 * 5, 200);
    menuFaceBevel(face.data(), 10, 5);
    for (int at : {0, 9, 40, 49}) {
        EXPECT_EQ(face[at], 0) << at;
    }
    EXPECT_EQ(face[2], 200);  // the rest of the edge stays
    EXPECT_EQ(face[1], face[8]);
}

TEST(InterfaceSoundsTest, RaceIndexOfShip)
{
    Ship ship{};
    struct Case {
        char race;
        int index;
    };
    const Case cases[] = {{'O', 0}, {'t', 1}, {'T', 1}, {'s', 2}, {'Q', 3}, {'p', 4}, {'V', 5}, {'X', 1}, {0, 1}};
    for (const Case& c : cases) {
        ship.race = c.race;
        EXPECT_EQ(raceIndexOfShip(&ship), c.index) << c.race;
    }
    EXPECT_EQ(raceIndexOfShip(nullptr), 1);
}

TEST(InterfaceSoundsTest, ClickMatchesThePlayersRace)
{
    shipSetPlayer(nullptr);
    EXPECT_EQ(uiClickSoundId(), kSfxComputerClick);
    Ship ship{};
    shipSetPlayer(&ship);
    ship.race = 't';  // only the upper-case letter is mechanical
    EXPECT_EQ(uiClickSoundId(), kSfxComputerClick);
    ship.race = 'T';
    EXPECT_EQ(uiClickSoundId(), kSfxMechanicalClick);
    shipSetPlayer(nullptr);
    leaveSpace();
    // Without an effect catalogue the slots stay empty and playing them is harmless.
    uiSoundsLoad();
    for (int i = 0; i < kClickSlots; ++i) {
        EXPECT_EQ(uiComputerClickSlot(i), nullptr);
        EXPECT_EQ(uiMechanicalClickSlot(i), nullptr);
    }
    for (int i = 0; i < kUiButtonSounds; ++i) {
        ASSERT_NE(uiButtonSound(i), nullptr);
        uiButtonSound(i)(0, 0);
    }
    EXPECT_EQ(uiButtonSound(8), nullptr);
    uiSoundsFree();
}

}  // namespace

}  // namespace mainmenu_test
