// Escape in the demo mission's in-game menu, opened over a crew-order menu: the game run headless
// from the laid-out demo, the player's keys injected through the input pump. In flight the key 2
// opens an order menu and the key left of 1 the in-game menu over it; Escape there must reach the
// menu (the order menu's Escape filter keeps out of it), and what ends the menu that way asks the
// flight's own question instead of throwing the flight away: "no" flies on. BACK asks the same,
// and "yes" leaves the mission for the after-mission buttons. Their BACK leads to the title, whose
// NEW GAME flies a second game in the same process: its pages start empty of the first game's
// results, and its in-game menu shows the flight so far, as the first game's did; its quit ends.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "game/base/debrief.h"
#include "game/base/driver.h"
#include "game/script/dialog.h"
#include "game/script/shipops.h"
#include "game/shell/main.h"
#include "game/ship/ship.h"
#include "game/station/verbal.h"
#include "game/ui/options.h"
#include "game/ui/mainmenu.h"
#include "game/ui/window.h"
#include "game/ui/winmgr.h"
#include "host/host_input.h"
#include "host/host_time.h"
#include "host/host_window.h"
#include "tests/support/hand_input.h"
#include "tests/support/reply_shown.h"
#include "tests/support/scratch.h"
#include "zwk/input.h"
#include "zwk/win.h"
#include "zwk/winmain.h"

namespace ingamemenu {

constexpr uint8_t kScanEscape = 1;
constexpr uint8_t kScan2 = 3;
constexpr uint8_t kScanC = 46;
constexpr uint8_t kScanSpace = 57;
constexpr uint8_t kScanGrave = 41;
constexpr int kOptionPitch = 21;
constexpr int kPassLimit = 8000;

enum class Step {
    Title, Briefing, Flying, OrderMenu, Menu, Asked, FlyOn, Back, AskedAgain, Left, Again, SecondMenu, Quitting
};

// The after-mission pages as they stand: the debriefing's first block and the first statistic.
struct Pages {
    std::string first_block;
    std::string kills;
    bool objectives = false;  // any objective block stored
};

Pages pages_now()
{
    const DebriefBlock* block = mainGetDebriefBlocks();
    return Pages{block != nullptr && block->text != nullptr ? block->text : "", statGetText(0),
                 mainGetObjectiveBlocks() != nullptr};
}

struct Flight {
    Step step = Step::Title;
    int pass = 0;
    int step_pass = 0;
    int escapes_in_menu = 0;    // Escape taps the in-game menu took before it closed
    bool order_menu_seen = false;  // the order menu was open when the in-game menu opened
    bool asked_after_escape = false, asked_after_back = false;
    bool flew_on = false;       // in space, no menu, no question, the flagship alive after "no"
    bool left = false;          // out of space with the front end's menu after "yes"
    std::string first_block;    // the debriefing's first block once the mission was left
    // The share (per mille) of each question's reply window, "Leave the mission? ...", on the
    // screen when its answers came up (-1 not asked).
    int shown_after_escape = -1, shown_after_back = -1;
    int game = 1;                  // the game flown: 1, then 2 in the same process
    bool new_game_pressed = false;  // NEW GAME's click was let go in this visit of the title
    // The pages in the first game's in-game menu, as the second game enters space, and in the
    // second game's in-game menu.
    Pages first_flight, second_start, second_flight;
    // The conversations counted as running once the last launch reached space with none up.
    int dialogs_in_flight = -2;
};

Flight g_run;

bool button_centre(const char* window, const char* name, int* x, int* y)
{
    const int previous = windowGetCurrent();
    const int slot = windowSelect(window);
    const WindowButton* b = slot >= 0 ? windowButtonFind(name) : nullptr;
    if (b != nullptr) {
        *x = windowGetX() + b->x + b->width / 2;
        *y = windowGetY() + b->y + b->height / 2;
    }
    windowSelectIndex(previous);
    return b != nullptr;
}

void tap(uint8_t scan)
{
    host_keyboard_push(scan, 1);
    host_keyboard_push(scan, 0);
}

// The conversation's option (0 the first), clicked over 30 passes; false when no option window
// is up.
bool click_option(int since, int option)
{
    Rect32 r{};
    if (dialogOptionWindow() < 0 || win_get_rect(dialogOptionWindow(), &r) != 0) {
        return false;
    }
    testinput::clickStep(since % 30, (r.left + r.right) / 2, r.top + testinput::kFirstOptionDown + option * kOptionPitch);
    return true;
}

void go(Step next)
{
    g_run.step = next;
    g_run.step_pass = g_run.pass;
}

// The flight as the player sees it: in space, no menu, no conversation, the flagship alive.
bool flying()
{
    return mainInSpace() != 0 && mainMenuIsActive() == 0 && dialogRunning() == 0 && shipGetPlayer() != nullptr &&
           interpretCaptainsLogRunning() == 0;
}

void player()
{
    host_sleep_ms(3);
    ++g_run.pass;
    if (g_run.pass > kPassLimit) {
        mainQuit();  // a stuck run ends; the checks then fail
        if (mainMenuIsActive() != 0) {
            mainMenuSetExitState(4);
        }
        return;
    }
    const int since = g_run.pass - g_run.step_pass;
    int x = 0;
    int y = 0;
    switch (g_run.step) {
    case Step::Title:
        // A step's first pass has since 1: the click's first move comes then, so that no press
        // lands where the pointer was left (on the title, BACK's place is the credits').
        if (mainMenuIsActive() != 0 && button_centre("fullscreen", "NEW GAME", &x, &y)) {
            testinput::clickStep((since - 1) % 30, x, y);
            g_run.new_game_pressed = g_run.new_game_pressed || (since - 1) % 30 == 5;
        } else if (mainMenuIsActive() == 0 && since > 10 && g_run.new_game_pressed) {
            go(Step::Briefing);
        }
        break;
    case Step::Briefing:
        // "We launch now.", then Space skips the captain's log.
        if (!click_option(since, 1) && dialogRunning() != 0 && since % 30 == 10) {
            tap(kScanSpace);
        }
        if (mainInSpace() != 0 && button_centre("menu", "MENU", &x, &y) && interpretCaptainsLogRunning() == 0) {
            g_run.dialogs_in_flight = dialogRunning();
            if (dialogRunning() == 0) {
                go(Step::Flying);
            }
        }
        if (since > 1500) {
            go(Step::Quitting);  // never reached the flight: the checks fail
        }
        break;
    case Step::Flying:
        if (g_run.game == 2) {
            // The second game: its pages as it enters space, then its in-game menu.
            if (since == 1) {
                g_run.second_start = pages_now();
            } else if (since == 30) {
                tap(kScanGrave);
                go(Step::SecondMenu);
            }
            break;
        }
        if (since == 60) {
            tap(kScan2);
        } else if (since > 60 && verbalMenuIsOpen() != 0) {
            tap(kScanGrave);
            go(Step::OrderMenu);
        } else if (since > 200) {
            go(Step::Flying);  // the order key again
        }
        break;
    case Step::OrderMenu:
        if (mainMenuIsActive() != 0) {
            g_run.order_menu_seen = verbalMenuIsOpen() != 0;
            g_run.first_flight = pages_now();
            go(Step::Menu);
        }
        break;
    case Step::Menu:
        // Escape, tapped until the menu is gone (at most three times).
        if (mainMenuIsActive() == 0) {
            go(Step::Asked);
        } else if (since % 40 == 20 && g_run.escapes_in_menu < 3) {
            tap(kScanEscape);
            ++g_run.escapes_in_menu;
        }
        break;
    case Step::Asked:
        if (dialogOptionWindow() >= 0 && mainInSpace() != 0) {
            if (!g_run.asked_after_escape) {
                g_run.shown_after_escape = testreply::shownPerMille();
            }
            g_run.asked_after_escape = true;
            click_option(since, 0);  // "No, fly on."
        } else if (g_run.asked_after_escape) {
            go(Step::FlyOn);
        } else if (since > 300) {
            go(Step::Quitting);  // nothing asked: the checks fail
        }
        break;
    case Step::FlyOn:
        // Flown on for two seconds without a question or a menu; then the menu again, and BACK.
        if (!flying()) {
            if (since > 600) {
                go(Step::Quitting);
            }
        } else if (since >= 120) {
            g_run.flew_on = true;
            tap(kScanGrave);
            go(Step::Back);
        }
        break;
    case Step::Back:
        if (mainMenuIsActive() != 0 && button_centre("fullscreen", "BACK", &x, &y)) {
            testinput::clickStep(since % 30, x, y);
        } else if (mainMenuIsActive() == 0 && since > 30) {
            go(Step::AskedAgain);
        }
        break;
    case Step::AskedAgain:
        if (dialogOptionWindow() >= 0 && mainInSpace() != 0) {
            if (!g_run.asked_after_back) {
                g_run.shown_after_back = testreply::shownPerMille();
            }
            g_run.asked_after_back = true;
            click_option(since, 1);  // "Yes, leave the mission."
        } else if (mainInSpace() == 0 && mainMenuIsActive() != 0) {
            g_run.left = true;
            const DebriefBlock* block = mainGetDebriefBlocks();
            g_run.first_block = block != nullptr && block->text != nullptr ? block->text : "";
            go(Step::Left);
        } else if (since > 600) {
            go(Step::Quitting);
        }
        break;
    case Step::Left:
        if (since == 10) {
            go(Step::Again);
        }
        break;
    case Step::Again:
        // The after-mission buttons' BACK leads to the title's own, where NEW GAME starts again.
        if (button_centre("fullscreen", "NEW GAME", &x, &y)) {
            g_run.game = 2;
            g_run.new_game_pressed = false;
            go(Step::Title);
        } else if (mainMenuIsActive() != 0 && button_centre("fullscreen", "BACK", &x, &y)) {
            // One click, tried again only after a while: a click still going on when the title's
            // own buttons come would land on the one in BACK's place.
            testinput::clickStep((since - 1) % 150, x, y);
        } else if (since > 600) {
            go(Step::Quitting);
        }
        break;
    case Step::SecondMenu:
        // The key again while the menu has not come: the captain's log that opens the flight may
        // have come after the key, and Space skips it.
        if (mainMenuIsActive() != 0) {
            g_run.second_flight = pages_now();
            go(Step::Quitting);
        } else if (since > 600) {
            go(Step::Quitting);
        } else if (interpretCaptainsLogRunning() != 0 && since % 30 == 15) {
            tap(kScanSpace);
        } else if (since % 60 == 0 && dialogRunning() == 0 && interpretCaptainsLogRunning() == 0) {
            tap(kScanGrave);
        }
        break;
    case Step::Quitting:
        if (since > 30) {
            mainQuit();
            if (mainMenuIsActive() != 0) {
                mainMenuSetExitState(4);
            }
        }
        break;
    }
}

TEST(InGameMenu, EscapeOverAnOrderMenuClosesTheMenuAndAsksBeforeLeaving)
{
    const std::filesystem::path folder = testtmp::layOutDemo("ingame_menu");
    ASSERT_FALSE(folder.empty());
    const std::filesystem::path previous = std::filesystem::current_path();
    const std::string exe = (folder / "game" / "vornhall").string();
    std::vector<char*> args = {const_cast<char*>(exe.c_str()), nullptr};
    ASSERT_EQ(host_init(), 0);
    host_set_frame_pacing(0);
    host_set_window_proc(main_window_proc);
    app_state.active = 1;
    host_input_reset();
    ASSERT_EQ(mainStartUp(1, args.data()), 0);
    g_run = Flight{};
    input_add_background_task(player);
    mainLoop();
    input_remove_background_task(player);
    const Flight run = g_run;
    mainShutDown();
    host_shutdown();
    std::filesystem::current_path(previous);

    EXPECT_TRUE(run.order_menu_seen) << "the order menu was not open under the in-game menu";
    EXPECT_EQ(run.escapes_in_menu, 1) << "Escape in the in-game menu: taps before it closed";
    EXPECT_TRUE(run.asked_after_escape) << "Escape in the in-game menu asked nothing";
    EXPECT_TRUE(run.flew_on) << "\"No\" did not fly on";
    EXPECT_TRUE(run.asked_after_back) << "BACK asked nothing";
    // The question stands on the screen over the flight, not only its two answers.
    EXPECT_GT(run.shown_after_escape, 500) << "after Escape the question's window did not reach the screen";
    EXPECT_GT(run.shown_after_back, 500) << "after BACK the question's window did not reach the screen";
    EXPECT_TRUE(run.left) << "\"Yes\" did not leave the mission";
    EXPECT_EQ(run.first_block, "Mission abandoned");
    // In flight the in-game menu's pages hold the flight so far, not nothing.
    EXPECT_EQ(run.first_flight.first_block, "Mission under way");
    EXPECT_EQ(run.first_flight.kills, "0");
    // A second game starts with empty pages, not the first game's results.
    EXPECT_EQ(run.game, 2) << "the second game never started";
    // Leaving from inside the question leaves no conversation counted as running: one counted
    // keeps the crew's lines waiting and closes the helm's and security's screens at once.
    EXPECT_EQ(run.dialogs_in_flight, 0);
    EXPECT_EQ(run.second_start.first_block, "");
    EXPECT_EQ(run.second_start.kills, "<Undefined>");
    EXPECT_FALSE(run.second_start.objectives);
    EXPECT_EQ(run.second_flight.first_block, "Mission under way");
    EXPECT_EQ(run.step, Step::Quitting) << "ended at pass " << run.pass;
    EXPECT_LE(run.pass, kPassLimit);
}

}  // namespace ingamemenu
