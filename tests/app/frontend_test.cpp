// Built on its own, not batched with the other test files: its file-local names repeat theirs.
// The game's front end end to end: the demo laid out by scripts/demo, the real start-up run
// headless, and a player's clicks and keys injected through the input pump. The title with page
// 0 comes up, NEW GAME opens the briefing conversation, asking for the orders and then their
// first answer launches into space with the demo's flagship as the player's ship beside its
// escort, seen through the flagship's full-screen 3D view. In flight one quick tap of Escape asks
// once whether to leave the mission: "no" flies on without a second question, the next tap asks
// again and "yes" leaves the mission and brings the menu back. A confirmed quit ends the main
// loop, which the test runs as the game does: every code goes through the game's own routing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/viewport.h"
#include "game/script/dialog.h"
#include "game/shell/main.h"
#include "game/shell/view.h"
#include "game/ship/ship.h"
#include "game/ui/mainmenu.h"
#include "game/ui/window.h"
#include "game/ui/winmgr.h"
#include "host/host_input.h"
#include "tests/support/hand_input.h"
#include "tests/support/reply_shown.h"
#include "host/host_time.h"
#include "host/host_window.h"
#include "tests/support/scratch.h"
#include "zwk/input.h"
#include "zwk/mouse.h"
#include "zwk/screen.h"
#include "zwk/win.h"
#include "zwk/winmain.h"

namespace {

enum class Step { Title, Briefing, Space, MenuAgain, Quitting };

struct Progress {
    Step step = Step::Title;
    int pass = 0;
    int step_pass = 0;  // the pass at which the current step's action started
    bool saw_title = false, saw_briefing = false, saw_space = false, saw_menu_again = false;
    std::string player;  // the player's ship's name in space
    std::string view_window;  // the window the 3D view draws into, once it exists
    int view_width = 0, view_height = 0;
    int lit = 0;  // the most pixels of the 3D view that were not black in one pass
    int ships = 0;       // the most ships seen in space, the camera among them
    // In flight: the Escape taps, the leave questions that came up, the answer the next one gets
    // (0 "no", 1 "yes"), whether a question is up, the pass the last one went away and the taps
    // made when it came.
    int escapes = 0, questions = 0, answer = 0;
    bool asking = false;
    int answered_at = 0, escapes_asked = 0;
    // The questions that came with no Escape tapped since the one before.
    int asked_again = 0;
    // The least share (per mille) of the question's reply window that reached the screen, over
    // the questions asked (1000 before any).
    int question_shown = 1000;
};

Progress g_run;

// The centre of a named button of a managed window, in screen pixels; false when it is not there.
bool button_centre(const char* window, const char* name, int* x, int* y)
{
    const int previous = windowGetCurrent();
    const int slot = windowSelect(window);
    const WindowButton* b = slot >= 0 ? windowButtonFind(name) : nullptr;
    bool found = false;
    if (b != nullptr) {
        *x = windowGetX() + b->x + b->width / 2;
        *y = windowGetY() + b->y + b->height / 2;
        found = true;
    }
    windowSelectIndex(previous);
    return found;
}

void tap(uint8_t scan)
{
    host_keyboard_push(scan, 1);
    host_keyboard_push(scan, 0);
}

// Pixels of the shown page inside the 3D view's rectangle, below the mission window, that are not
// black.
int lit_pixels(const Viewport& view)
{
    const int width = screen_get_width();
    const uint16_t* page16 = screen_get_front16();
    const uint8_t* page8 = screen_get_surface8();
    int lit = 0;
    for (int y = std::max(view.y, 100); y < view.y + view.height && y < screen_get_height(); ++y) {
        for (int x = view.x; x < view.x + view.width && x < width; ++x) {
            const size_t at = static_cast<size_t>(y) * width + x;
            lit += (page16 != nullptr ? page16[at] : page8 != nullptr ? page8[at] : 0) != 0 ? 1 : 0;
        }
    }
    return lit;
}

void advance(Step next)
{
    g_run.step = next;
    g_run.step_pass = g_run.pass;
}

void player()
{
    // The title's animations and the column run on the wall clock: passes go at frame pace.
    host_sleep_ms(3);
    ++g_run.pass;
    if (g_run.pass > 6000) {
        mainQuit();  // a stuck run ends; the checks below then fail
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
        if (g_run.saw_title && mainMenuIsActive() == 0) {
            advance(Step::Briefing);
            break;
        }
        // The page buttons exist once the arriving animations have played.
        if (mainMenuIsActive() != 0 && button_centre("fullscreen", "QUIT", &x, &y) &&
            button_centre("fullscreen", "NEW GAME", &x, &y)) {
            if (!g_run.saw_title) {
                g_run.saw_title = true;
                g_run.step_pass = g_run.pass;
            }
            testinput::clickStep((g_run.pass - g_run.step_pass) % 30, x, y);
        }
        break;
    case Step::Briefing:
        if (button_centre("briefing", "LAUNCH", &x, &y)) {
            g_run.saw_briefing = true;
        }
        // The first option asks for the orders; their reply's first option launches.
        if (Rect32 r{}; dialogOptionWindow() >= 0 && win_get_rect(dialogOptionWindow(), &r) == 0) {
            testinput::clickStep(since % 30, (r.left + r.right) / 2, r.top + testinput::kFirstOptionDown);
        } else if (dialogRunning() != 0 && dialogGetTextWindow() >= 0 && since % 30 == 10) {
            tap(57);
        }
        if (mainInSpace() != 0) {
            advance(Step::Space);
        }
        break;
    case Step::Space:
        g_run.saw_space = true;
        if (Ship* ship = shipGetPlayer()) {
            g_run.player = ship->name;
        }
        {
            int ships = 0;
            for (Ship* ship = shipNext(nullptr); ship != nullptr; ship = shipNext(ship)) {
                ++ships;
            }
            g_run.ships = ships > g_run.ships ? ships : g_run.ships;
        }
        if (const Viewport* view = mainGet3DView(); view != nullptr && since > 30 && since % 10 == 0) {
            g_run.view_window = mainGet3DViewName();
            g_run.view_width = view->width;
            g_run.view_height = view->height;
            g_run.lit = std::max(g_run.lit, lit_pixels(*view));
        }
        // Flying hides the pointer, so the MENU button takes no clicks. Escape,
        // tapped once the view has drawn a few frames, asks whether to leave the mission: the
        // first question is answered "no" and the flight goes on for 150 passes with no key
        // pressed and no question, then the next tap's question is answered "yes".
        if (Rect32 r{}; dialogOptionWindow() >= 0 && win_get_rect(dialogOptionWindow(), &r) == 0) {
            if (!g_run.asking) {
                g_run.asking = true;
                ++g_run.questions;
                if (g_run.escapes == g_run.escapes_asked) {
                    ++g_run.asked_again;
                }
                g_run.escapes_asked = g_run.escapes;
                g_run.step_pass = g_run.pass;
                g_run.question_shown = std::min(g_run.question_shown, testreply::shownPerMille());
            }
            testinput::clickStep((g_run.pass - g_run.step_pass) % 30, (r.left + r.right) / 2,
                                 r.top + testinput::kFirstOptionDown + 21 * g_run.answer);
        } else {
            if (g_run.asking) {
                g_run.asking = false;
                g_run.answered_at = g_run.pass;
                g_run.answer = 1;
            }
            const bool waited = g_run.questions == 0 || g_run.pass - g_run.answered_at >= 150;
            if (waited && since % 30 == 0 && since >= 60 && dialogRunning() == 0 &&
                button_centre("menu", "MENU", &x, &y)) {
                tap(1);
                ++g_run.escapes;
            }
        }
        if (mainMenuIsActive() != 0) {
            advance(Step::MenuAgain);
        }
        break;
    case Step::MenuAgain:
        g_run.saw_menu_again = mainInSpace() == 0;
        // Escape opens the quit confirmation, 'c' confirms it.
        if (since == 5) {
            tap(1);
        } else if (since == 15) {
            tap(46);
            advance(Step::Quitting);
        }
        break;
    case Step::Quitting:
        break;
    }
}

TEST(FrontEnd, NewGameLaunchMenuAndQuit)
{
    const std::filesystem::path folder = testtmp::layOutDemo("frontend");
    ASSERT_FALSE(folder.empty());
    const std::filesystem::path previous = std::filesystem::current_path();
    const std::string exe = (folder / "game" / "vornhall").string();
    std::vector<char*> args = {const_cast<char*>(exe.c_str()), nullptr};
    ASSERT_EQ(host_init(), 0);
    host_set_frame_pacing(0);  // the player task keeps the pace
    host_set_window_proc(main_window_proc);
    app_state.active = 1;
    host_input_reset();
    ASSERT_EQ(mainStartUp(1, args.data()), 0);
    g_run = Progress{};
    input_add_background_task(player);
    mainLoop();
    input_remove_background_task(player);
    const bool quit_by_menu = g_run.step == Step::Quitting;
    mainShutDown();
    host_shutdown();
    std::filesystem::current_path(previous);

    EXPECT_TRUE(g_run.saw_title);
    EXPECT_TRUE(g_run.saw_briefing);
    EXPECT_TRUE(g_run.saw_space);
    EXPECT_EQ(g_run.player, "TVS Vanguard");
    EXPECT_GE(g_run.ships, 2) << "the flagship and its escort";
    // The flagship's bridge screen is the view out of the ship: a 3D view over the whole screen
    // of the space window, with the starfield and the system's bodies drawn into it.
    EXPECT_EQ(g_run.view_window, "fullscreen");
    EXPECT_EQ(g_run.view_width, 640);
    EXPECT_EQ(g_run.view_height, 480);
    EXPECT_GT(g_run.lit, 50) << "the space view is black: not even the starfield";
    EXPECT_EQ(g_run.asked_again, 0) << "one Escape asked more than once";
    EXPECT_EQ(g_run.questions, 2) << "Escape tapped " << g_run.escapes << " times";
    // The question itself, "Leave the mission? ...", stands over the view with its answers.
    EXPECT_GT(g_run.question_shown, 500) << "the question's window did not reach the screen";
    EXPECT_TRUE(g_run.saw_menu_again);
    EXPECT_TRUE(quit_by_menu) << "ended at pass " << g_run.pass << " in step " << static_cast<int>(g_run.step);
}

}  // namespace
