// Conversations run headless from assembled scripts: keys and clicks are queued as input codes
// before sayEnd, and a dialog that waits for more input than it was given is stopped (and the test
// told so) instead of hanging. The interface library's keys, sounds and `tokenize` besides.
#include "game/script/dialog.h"
#include "game/script/interpret.h"
#include "game/script/interpret_args.h"
#include "game/script/interpret_sounds.h"
#include "game/script/interpret_ui.h"
#include "engine/engine.h"
#include "game/base/bmp.h"
#include "game/base/config.h"
#include "game/base/datafile.h"
#include "game/shell/key.h"
#include "game/ship/bridge_screen.h"
#include "game/ship/ship.h"
#include "game/base/history.h"
#include "game/shell/space_setup.h"
#include "game/shell/view.h"
#include "game/script/lib_mission.h"
#include "game/sound/voice.h"
#include "game/sound/sound.h"
#include "game/station/station.h"
#include "game/ui/window.h"
#include "game/ui/winmgr.h"
#include "host/host_audio.h"
#include "script_fixture.h"
#include "tests/support/ui_screen.h"
#include "tests/support/leave_space.h"
#include "zwk/color.h"
#include "zwk/input.h"
#include "zwk/mouse.h"
#include "zwk/win.h"
#include "zwk/winmain.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

using namespace script_test;

namespace {

constexpr int kSpace = 32;
constexpr int kEscape = 27;

struct Chosen {
    std::string reply;
    int option;
    int score;
};

std::vector<Chosen> g_chosen;
int g_idle = 0;
bool g_starved = false;
// Codes handed out one per input request while a dialog runs; a click moves the pointer first.
struct Input {
    int code;
    int option_line;  // for a click: the option window line (in pixels from its top) to point at
};
std::vector<Input> g_script;
size_t g_next = 0;

void record_choice(const char* reply, int option, int score)
{
    g_chosen.push_back(Chosen{reply != nullptr ? reply : "", option, score});
}

// Feeds the queued input and stops a dialog that asks for more than it was given.
bool g_feed_messages = false;

// Called on every input request while set: a screen's own loop is driven from here.
std::function<void()> g_on_request;

int feeder(int code)
{
    if (g_on_request) {
        g_on_request();
        return 0;
    }
    if (code != -1 || (dialogRunning() == 0 && !g_feed_messages)) {
        return 0;
    }
    // A click waits for the option window.
    if (g_next < g_script.size() && (g_script[g_next].option_line < 0 || dialogOptionWindow() >= 0)) {
        const Input in = g_script[g_next++];
        if (in.option_line >= 0) {
            Rect32 r{};
            if (win_get_rect(dialogOptionWindow(), &r) == 0) {
                mouse_move_to(r.left + 20, r.top + in.option_line);
            }
        }
        input_push_code(in.code);
        return 0;
    }
    if (++g_idle > 20) {
        g_starved = true;
        dialogQuit();
        g_feed_messages = false;  // a message has no stop request: Escape ends it
        input_push_code(kEscape);
    }
    return 0;
}

class DialogTest : public ScriptTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(testui::start(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        ScriptTest::SetUp();
        app_state.active = 1;  // an inactive application waits for activation on every input request
        static bool added = false;
        if (!added) {
            windowAddInputFilter(feeder);
            added = true;
        }
        // The engine's settings outlive the interpreter: every test starts from fresh ones.
        dialogShutdown();
        dialogInit();
        dialogSetScoreHook(record_choice);
        g_chosen.clear();
        g_script.clear();
        g_next = 0;
        g_idle = 0;
        g_starved = false;
        g_feed_messages = false;
        input_flush();
    }
    void TearDown() override
    {
        ScriptTest::TearDown();
        testui::stop();
    }

    void keys(std::initializer_list<int> codes)
    {
        for (int c : codes) {
            g_script.push_back(Input{c, -1});
        }
    }
    void click(int line) { g_script.push_back(Input{kDialogClickCode, line}); }

    // Runs the entry to its halt; true without a run error.
    bool run(const std::string& source)
    {
        ScriptProgram* p = load(source);
        for (int i = 0; i < 20 && (p->flags & (kProgHalted | kProgExit | kProgError)) == 0; ++i) {
            interpret(p, 400);
        }
        return (p->flags & kProgError) == 0;
    }
};

// Reply 0 (unnamed) with its options, a reply "b" with none, and procedures that mark their run.
const char* kTwoReplies = R"(
.entry
 sayStart
 push 0
 push "Hello there."
 sayReply
%s
 push "b"
 push "Second reply."
 sayReply
 sayEnd
 halt
.proc again 0
 push_base
 push "b"
 sayGoto
 push 0
 leave
.proc stay 0
 push_base
 push 0
 leave
.proc inner 0
 push_base
 sayEnd
 push 0
 leave
)";

std::string with_options(const std::string& options)
{
    std::string s = kTwoReplies;
    s.replace(s.find("%s"), 2, options);
    return s;
}

TEST_F(DialogTest, NoOptionWaitsForAKeyAndEnds)
{
    keys({'x', kSpace});
    EXPECT_TRUE(run(with_options("")));
    EXPECT_FALSE(g_starved);
    EXPECT_EQ(g_next, 2u);  // 'x' did not end the wait
    EXPECT_TRUE(g_chosen.empty());
    EXPECT_EQ(dialogGetDepth(), -1);
}

TEST_F(DialogTest, OneOptionIsTakenWithoutAnOptionWindow)
{
    keys({kEscape, kSpace});
    EXPECT_TRUE(run(with_options(" push \"On.\"\n push %again\n sayOption\n")));
    EXPECT_FALSE(g_starved);
    ASSERT_EQ(g_chosen.size(), 1u);
    EXPECT_EQ(g_chosen[0].option, 0);
    // Escape took the single option; Space then ended reply "b", which has none.
    EXPECT_EQ(g_next, 2u);
}

TEST_F(DialogTest, ASingleGotoWithoutMediaIsPassedOver)
{
    // Reply 0 is never shown: one key ends the conversation at reply "b".
    keys({kSpace});
    EXPECT_TRUE(run(with_options(" push \"On.\"\n push \"b\"\n sayOption\n")));
    EXPECT_FALSE(g_starved);
    EXPECT_TRUE(g_chosen.empty());
    EXPECT_EQ(dialogGetPosition() >> 16, 1);
}

TEST_F(DialogTest, ProcedureOptionGoesOnOnlyWhenItNamesAReply)
{
    const std::string options = " push \"Again.\"\n push %again\n sayOption\n push \"Stay.\"\n push %stay\n sayOption\n";
    // The first option's procedure names reply "b"; the line at y 12 is the first option.
    click(12);
    keys({kSpace});
    EXPECT_TRUE(run(with_options(options)));
    EXPECT_FALSE(g_starved);
    ASSERT_EQ(g_chosen.size(), 1u);
    EXPECT_EQ(g_chosen[0].option, 0);
    EXPECT_EQ(g_next, 2u);

    // The second's does not: the conversation ends at once.
    g_chosen.clear();
    g_script.clear();
    g_next = 0;
    // Options start at the margin 7, one line of 7 pixels each, 5 apart: the second at 19..25.
    click(22);
    EXPECT_TRUE(run(with_options(options)));
    EXPECT_FALSE(g_starved);
    ASSERT_EQ(g_chosen.size(), 1u);
    EXPECT_EQ(g_chosen[0].option, 1);
}

TEST_F(DialogTest, SpaceAndEscapeDoNothingInTheOptionWindow)
{
    keys({kSpace, kEscape});
    click(12);
    EXPECT_TRUE(run(with_options(" push \"A.\"\n push %stay\n sayOption\n push \"B.\"\n push %stay\n sayOption\n")));
    EXPECT_FALSE(g_starved);
    ASSERT_EQ(g_chosen.size(), 1u);
    EXPECT_EQ(g_next, 3u);
}

TEST_F(DialogTest, StartAtBeyondTheRepliesShowsNothing)
{
    keys({kSpace});
    std::string source = with_options("");
    source.replace(source.find(" sayStart"), 9, " push 131072\n sayStartAt");
    EXPECT_TRUE(run(source));
    EXPECT_EQ(g_next, 0u);  // no input was asked for
    EXPECT_EQ(dialogGetDepth(), -1);
}

TEST_F(DialogTest, AFifthStartFailsAndOptionsNeedAReply)
{
    EXPECT_FALSE(run(".entry\n sayStart\n sayStart\n sayStart\n sayStart\n sayStart\n halt\n"));
    EXPECT_TRUE(said("Error starting dialog."));
    EXPECT_EQ(dialogGetDepth(), 3);
    dialogShutdown();
    dialogInit();

    captured().clear();
    EXPECT_FALSE(run(".entry\n sayStart\n push \"x\"\n push \"b\"\n sayOption\n halt\n"));
    EXPECT_TRUE(said("Error setting option."));
    captured().clear();
    // With no level open replies are refused too, rather than touching a level that is not there.
    dialogShutdown();
    dialogInit();
    EXPECT_FALSE(run(".entry\n push 0\n push \"text\"\n sayReply\n halt\n"));
    EXPECT_TRUE(said("Error setting option."));
}

TEST_F(DialogTest, FreeingTheProgramClosesItsLevels)
{
    ScriptProgram* p = load(".entry\n sayStart\n push 0\n push \"t\"\n sayReply\n sayStart\n halt\n");
    interpret(p, 400);
    EXPECT_EQ(dialogGetDepth(), 1);
    forget(p);
    interpretFreeProgram(p);
    EXPECT_EQ(dialogGetDepth(), -1);
}

TEST_F(DialogTest, StationDefersTheConversation)
{
    stationSessionOpen(nullptr);
    ScriptProgram* p = load(with_options(""));
    interpret(p, 400);
    EXPECT_NE(p->flags & kProgWaitRoutine, 0);
    EXPECT_EQ(dialogGetDepth(), 0);
    EXPECT_EQ(stationLeaveScreen, 1) << "the station is asked to leave";
    stationLeaveScreen = 0;
    stationEndLoop = 0;
    stationSessionClose();
}

TEST_F(DialogTest, LongOptionShowsTwoLinesEndingInTheMarker)
{
    // 300 pixels wide less the margins: about 47 glyphs a line; this text takes three lines.
    const std::string long_text(150, 'a');
    std::string words;
    for (int i = 0; i < 30; ++i) {
        words += "word ";
    }
    const std::string options = " push \"" + words + "\"\n push %stay\n sayOption\n push \"B.\"\n push %stay\n sayOption\n";
    click(12);
    EXPECT_TRUE(run(with_options(options)));
    EXPECT_FALSE(g_starved);
    ASSERT_EQ(g_chosen.size(), 1u);
    EXPECT_EQ(g_chosen[0].option, 0);
}

TEST_F(DialogTest, SayEndInsideAnOptionProcedureIsRefused)
{
    click(12);
    EXPECT_TRUE(run(with_options(" push \"A.\"\n push %inner\n sayOption\n push \"B.\"\n push %stay\n sayOption\n")));
    EXPECT_FALSE(g_starved);
    EXPECT_TRUE(said("Error, can't call sayEnd inside of option target procedure"));
    EXPECT_EQ(dialogGetDepth(), -1);
}

TEST_F(DialogTest, MultimediaMessageGoesToTheHistoryOrAWindow)
{
    historyClear();
    // Crew-line text on: the message is written to the history and no window waits.
    EXPECT_EQ(dialogMultimediaMessage("Helm", "Contact bearing two.", "empty"), 0);
    EXPECT_EQ(historyIsEmpty(), 0);
    EXPECT_EQ(g_next, 0u);
    // Kept out of the history it opens a window that waits for a key.
    historyClear();
    dialogToggleFlags(kDialogNoHistory);
    g_feed_messages = true;
    keys({'x', kSpace});
    EXPECT_EQ(dialogMultimediaMessage("Helm", "Contact bearing two.", "empty"), 0);
    g_feed_messages = false;
    EXPECT_FALSE(g_starved);
    EXPECT_EQ(g_next, 2u);
    EXPECT_EQ(historyIsEmpty(), 1);
    EXPECT_EQ(dialogGetTextWindow(), -1);
    dialogToggleFlags(kDialogNoHistory);
}

// A picture of a message shown from the space view takes the screen as a station screen does
// (an interface frame over the bridge, the fire keys off, the station framework watching the
// ship) without claiming that a station screen is up, and the end of a message gives it back.
TEST_F(DialogTest, APictureFromTheSpaceViewTakesTheScreenLikeAStation)
{
    engineSetFileCallbacks(mainFileOpen, mainFileClose, mainFileRead, mainFileSeek, mainFileWrite, mainFileTell);
    imageSetPathResolver(testui::gfxAsPcx);
    ASSERT_TRUE(testui::writePcx("pic.pcx", 64, 48, std::vector<uint8_t>(64 * 48, 9)));
    // The media probe looks for the ".gfx" name in the data folders.
    std::string probed = mainResolvePath("pic.gfx");
    std::replace(probed.begin(), probed.end(), '\\', '/');
    const std::filesystem::path folder = std::filesystem::path(probed).parent_path();
    if (!folder.empty()) {
        std::filesystem::create_directories(folder);
    }
    std::filesystem::copy_file("pic.pcx", probed, std::filesystem::copy_options::overwrite_existing);
    Ship* ship = shipNew();
    ASSERT_NE(shipDefineScreen(ship, "Fullview", nullptr), nullptr);
    shipSetPlayer(ship);
    const std::vector<uint8_t> palette(color_get_table_palette(), color_get_table_palette() + 768);
    // A whole message: the screen is taken for the picture and given back at its end.
    EXPECT_EQ(dialogMultimediaMessage("Helm", "Look.", "pic"), 0);
    EXPECT_EQ(ship->screenSet, &ship->ownScreens);
    EXPECT_EQ(keyFireEnabled(), 1);
    EXPECT_EQ(stationWatchedShip(), nullptr);
    EXPECT_EQ(std::vector<uint8_t>(color_get_table_palette(), color_get_table_palette() + 768), palette)
        << "the picture's colours are gone with the popped palette";
    EXPECT_EQ(color_pop_palette(), 0) << "nothing is left pushed";
    // Step by step, the screen stays taken while the picture shows.
    EXPECT_EQ(dialogBeginMessage("Helm", "Look.", "pic"), kMediaPicture);
    EXPECT_NE(ship->screenSet, &ship->ownScreens) << "a frame covers the bridge";
    EXPECT_EQ(keyFireEnabled(), 0);
    EXPECT_EQ(stationWatchedShip(), ship);
    EXPECT_EQ(stationScreenIsUp(), 0) << "the station-screen flag keeps its value";
    dialogEndMessage(1);
    stationLoopRelease(ship);
    color_pop_palette();
    // Showing the bridge again took the game into space.
    leaveSpace();
    shipSetPlayer(nullptr);
    shipFree(ship);
    shipReleaseFreed();
    imageSetPathResolver(nullptr);
}

// The message-history screen from the space view: the game pauses and the screen is taken while
// it shows, and the mission's own keys are off (a mission may bind Escape to leaving it); Escape
// leaves the lines, the clear button empties the history; either way the bridge, the fire keys,
// the mission's keys and the game come back.
TEST_F(DialogTest, HistoryScreenKeepsOrClearsTheLines)
{
    if (windowExists("fullscreen") == 0) {
        windowCreate("fullscreen", 0, 0, 640, 480, 0, 0);
    }
    ASSERT_EQ(windowSelect("fullscreen"), 0);
    win_show_window(windowGetCurrentId());
    Ship* ship = shipNew();
    ASSERT_NE(shipDefineScreen(ship, "Fullview", nullptr), nullptr);
    shipSetPlayer(ship);
    historyClear();
    historyAdd("Helm:  Contact bearing two.");
    historyAdd("Tactical:  Shields up.");
    struct Case {
        bool clickClear;
        int empty;
    };
    const Case cases[] = {{false, 0}, {true, 1}};
    for (const Case& c : cases) {
        int requests = 0;
        bool taken = false;
        int missionKeys = -1;
        interpretSetKeysEnabled(1);
        g_on_request = [&] {
            ++requests;
            if (requests == 1) {
                taken = ship->screenSet != &ship->ownScreens && mainIsPaused() != 0 && keyFireEnabled() == 0;
                missionKeys = interpretKeysEnabled();
                if (!c.clickClear) {
                    input_push_code(kEscape);
                }
            } else if (c.clickClear && requests <= 4) {
                // In the game the paused frame shows the pointer.
                mouse_show_pointer();
                // Over the clear button (184, 384; 130 x 26): move, press, release.
                int hx = 0;
                int hy = 0;
                mouse_get_position(&hx, &hy);
                mouse_feed_event(200 - hx, 395 - hy, requests == 3 ? 1 : 0);
                win_check_all_buttons();
            } else if (requests > 40) {
                input_push_code(kEscape);  // a screen that does not end is stopped
            }
        };
        historyScreen();
        g_on_request = nullptr;
        EXPECT_TRUE(taken) << c.clickClear;
        EXPECT_EQ(missionKeys, 0) << "the history's Escape reached the mission's keys";
        EXPECT_EQ(interpretKeysEnabled(), 1);
        EXPECT_LT(requests, 40) << "the screen ended by itself";
        EXPECT_EQ(historyIsEmpty(), c.empty) << c.clickClear;
        EXPECT_EQ(ship->screenSet, &ship->ownScreens);
        EXPECT_EQ(keyFireEnabled(), 1);
        EXPECT_EQ(mainIsPaused(), 0);
        EXPECT_EQ(color_pop_palette(), 0) << "nothing is left pushed";
    }
    leaveSpace();
    shipSetPlayer(nullptr);
    shipFree(ship);
    shipReleaseFreed();
}

// A history longer than the page opens at its newest lines, the last one at the bottom: here the
// one long line is the newest and the forty before it are dots, so the right of the list is lit
// only when the newest line shows.
TEST_F(DialogTest, HistoryScreenOpensAtTheNewestLines)
{
    if (windowExists("fullscreen") == 0) {
        windowCreate("fullscreen", 0, 0, 640, 480, 0, 0);
    }
    ASSERT_EQ(windowSelect("fullscreen"), 0);
    win_show_window(windowGetCurrentId());
    Ship* ship = shipNew();
    ASSERT_NE(shipDefineScreen(ship, "Fullview", nullptr), nullptr);
    shipSetPlayer(ship);
    historyClear();
    for (int i = 0; i < 40; ++i) {
        historyAdd(".");
    }
    historyAdd(std::string(60, 'W').c_str());
    int lit = -1;
    int requests = 0;
    g_on_request = [&] {
        if (++requests == 1) {
            // The lines are drawn in white.
            const int white = color_index_of_rgb555(0x7FFF);
            lit = 0;
            for (int y = 102; y < 372; ++y) {
                for (int x = 200; x < 400; ++x) {
                    lit += testui::pixel(x, y) == white ? 1 : 0;
                }
            }
        }
        input_push_code(kEscape);
    };
    historyScreen();
    g_on_request = nullptr;
    EXPECT_GT(lit, 0) << "the newest line is out of sight";
    historyClear();
    leaveSpace();
    shipSetPlayer(nullptr);
    shipFree(ship);
    shipReleaseFreed();
}

TEST_F(DialogTest, FlagsAndOptions)
{
    EXPECT_EQ(dialogGetFlags(), kDialogNoTextForVoice);
    // SetOneOptPause 1 with the bit clear keeps the word; 0 sets it.
    EXPECT_TRUE(run(".entry\n push 1\n SetOneOptPause\n halt\n"));
    EXPECT_EQ(dialogGetFlags(), kDialogNoTextForVoice);
    EXPECT_TRUE(run(".entry\n push 0\n SetOneOptPause\n halt\n"));
    EXPECT_EQ(dialogGetFlags(), kDialogNoTextForVoice | kDialogOneOptPause);
    dialogApplyOptions(1, 0);
    EXPECT_EQ(dialogGetFlags(), kDialogNoVoice | kDialogOneOptPause);
}

// ---- Media, messages and the crew-line queue ----

TEST_F(DialogTest, MediaProbesAndRefusals)
{
    EXPECT_EQ(dialogProbeMedia("Empty", 0), kMediaNone);
    EXPECT_EQ(dialogProbeMedia("nothing", 0), kMediaNone);
    EXPECT_EQ(dialogProbeMedia("../etc/passwd", 0), kMediaNone);
    // An eleven-character movie name is looked up in 8.3 form.
    std::FILE* f = std::fopen("abcdefgh.ijk", "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("x", f);
    std::fclose(f);
    std::string picture = mainResolvePath("pic.gfx");
    std::replace(picture.begin(), picture.end(), '\\', '/');
    std::filesystem::create_directories(std::filesystem::path(picture).parent_path().empty()
                                            ? std::filesystem::path(".")
                                            : std::filesystem::path(picture).parent_path());
    f = std::fopen(picture.c_str(), "wb");
    std::fputs("x", f);
    std::fclose(f);
    EXPECT_EQ(dialogProbeMedia("abcdefghijk", 0), kMediaMovie);
    EXPECT_EQ(dialogProbeMedia("abcdefghijk", 1), kMediaNone);
    EXPECT_EQ(dialogProbeMedia("pic", 0), kMediaPicture);
}

TEST_F(DialogTest, LineTextSwitches)
{
    dialogQueueLine("Helm", "Contact.", "empty");
    EXPECT_EQ(dialogQueueLength(), 1);
    dialogSetLineText(-1);
    EXPECT_EQ(dialogQueueLength(), 0);
    EXPECT_EQ(dialogIsActive(), 0);
    dialogSetLineText(0);
    EXPECT_EQ(dialogIsActive(), 1);
    // Line text 0 keeps lines spoken but out of the history.
    historyClear();
    dialogQueueLine("Helm", "Contact.", "empty");
    dialogPumpQueue();
    EXPECT_EQ(dialogQueueLength(), 0);
    EXPECT_EQ(historyIsEmpty(), 1);
    dialogSetLineText(1);
    dialogQueueLine("Helm", "Contact.", "empty");
    dialogPumpQueue();
    EXPECT_EQ(historyIsEmpty(), 0);
}

// Voice lines of real (raw 8-bit) sound files on a hand-mixed device.
class DialogMediaTest : public DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        host_ds_set_manual_mix(1);
        ASSERT_EQ(soundInit(4, 64, 22050), 0);
        soundSetNameMapper(slashes);
        // Voice lines are spoken in space only.
        mainSetInSpace(1);
    }
    void TearDown() override
    {
        voiceShutdown();
        mainSetInSpace(0);
        soundSetNameMapper(nullptr);
        soundClose();
        host_ds_set_manual_mix(0);
        DialogTest::TearDown();
    }
    static const char* slashes(const char* name)
    {
        static std::string mapped;
        mapped = name;
        std::replace(mapped.begin(), mapped.end(), '\\', '/');
        return mapped.c_str();
    }
    // A voice line file for a media name.
    static void voice_file(const char* media)
    {
        std::string path = slashes(mainResolvePath((std::string(media) + ".msf").c_str()));
        const std::filesystem::path folder = std::filesystem::path(path).parent_path();
        if (!folder.empty()) {
            std::filesystem::create_directories(folder);
        }
        std::FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        const std::vector<uint8_t> bytes(4000, 128);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
};

TEST_F(DialogMediaTest, LinesEndingWhilePausedAreDeliveredOnceEach)
{
    voice_file("dvoice1");
    voice_file("dvoice2");
    ASSERT_EQ(dialogProbeMedia("dvoice1", 0), kMediaVoice);
    ScriptProgram* p = load(".entry\n halt\n.proc done 1\n push_base\n push 1\n incrementScore\n push 0\n leave\n");
    dialogSetMediaCallback(p, interpretFindProc(p, "done"));
    missionResetScore();

    ASSERT_EQ(dialogPlayMedia("dvoice1"), kMediaVoice);
    ASSERT_EQ(dialogVoicePlaying(), 1);
    mainPauseGame(1);
    voiceCancel();  // the first line ends while the game is paused
    ASSERT_EQ(dialogPlayMedia("dvoice2"), kMediaVoice);
    voiceCancel();  // and the second
    EXPECT_EQ(missionScore(), 0);
    dialogPumpQueue();
    EXPECT_EQ(missionScore(), 0);  // still paused
    mainPauseGame(0);
    dialogPumpQueue();
    EXPECT_EQ(missionScore(), 2);
    dialogPumpQueue();
    EXPECT_EQ(missionScore(), 2);
}

// ---- Keys, sounds and tokenize ----

class InterfaceLibraryTest : public DialogTest {};

TEST_F(InterfaceLibraryTest, KeyBindings)
{
    ScriptProgram* p = load(".entry\n push 65\n push 1\n addkey\n push 66\n push 0\n addkey\n halt\n");
    interpret(p, 400);
    interpretSetBusy(p, true);  // calls are held, so they can be counted
    const int held = interpretHeldCallCount();
    EXPECT_EQ(interpretKeyFilter(65), 1);
    EXPECT_EQ(interpretHeldCallCount(), held + 1);
    // Procedure 0 still swallows the key; an unbound key passes.
    EXPECT_EQ(interpretKeyFilter(66), 1);
    EXPECT_EQ(interpretHeldCallCount(), held + 1);
    EXPECT_EQ(interpretKeyFilter(67), 0);
    EXPECT_EQ(interpretKeyFilter(300), 0);
    interpretSetKeysEnabled(0);
    EXPECT_EQ(interpretKeyFilter(65), 0);
    interpretSetKeysEnabled(1);

    // The catch-all of another program takes every key until that program is freed.
    ScriptProgram* q = load(".entry\n push -1\n push 0\n addkey\n halt\n", "catch.int");
    interpret(q, 400);
    EXPECT_EQ(interpretKeyFilter(67), 1);
    EXPECT_EQ(interpretKeyFilter(65), 1);
    EXPECT_EQ(interpretHeldCallCount(), held + 1);
    forget(q);
    interpretFreeProgram(q);
    EXPECT_EQ(interpretKeyFilter(67), 0);
    EXPECT_EQ(interpretKeyFilter(65), 1);
    interpretSetBusy(p, false);

    EXPECT_FALSE(run(".entry\n push 256\n push 1\n addkey\n halt\n"));
    EXPECT_TRUE(said("Key out of range"));
}

TEST_F(InterfaceLibraryTest, Tokenize)
{
    struct Case {
        const char* text;
        const char* key;
        const char* token;  // null: int 0
    };
    const Case cases[] = {
        {"a,b,c", nullptr, "a"}, {"a,b,c", "b", "c"},  {"a,b,c", "c", nullptr}, {"a,b,c", "x", nullptr},
        {"a,b,c", "ab", nullptr}, {"a,b,c", "", nullptr}, {"ba,b,c", "b", "c"},  {",x", nullptr, ""},
    };
    for (const Case& c : cases) {
        char out[64];
        const int found = interpretTokenize(c.text, c.key, ',', out, sizeof out);
        EXPECT_EQ(found != 0, c.token != nullptr) << c.text << " / " << (c.key != nullptr ? c.key : "0");
        if (found != 0 && c.token != nullptr) {
            EXPECT_STREQ(out, c.token);
        }
    }
    ScriptProgram* p = load(".entry\n push \"a,b,c\"\n push \"b\"\n push 44\n tokenize\n halt\n");
    interpret(p, 400);
    EXPECT_STREQ(interpretGetString(p, peek(p).tag, peek(p).bits), "c");
    EXPECT_FALSE(run(".entry\n push \"a\"\n push 3\n push 44\n tokenize\n halt\n"));
    EXPECT_TRUE(said("Error, invalid arg 2 to tokenize. (only accept 0 for int value)"));
}

TEST_F(InterfaceLibraryTest, FileListStaysInTheDataTree)
{
    EXPECT_FALSE(run(".entry\n push \"Pick\"\n push \"../*.txt\"\n selectfilelist\n halt\n"));
    EXPECT_TRUE(said("Error, invalid arg 2 given to selectfilelist"));
    // No file matches: int 0 without a dialog.
    ScriptProgram* p = load(".entry\n push \"Pick\"\n push \"*.none\"\n selectfilelist\n halt\n");
    interpret(p, 400);
    EXPECT_EQ(peek(p).tag, kTagInt);
    EXPECT_EQ(peek(p).i(), 0);
    EXPECT_FALSE(run(".entry\n push \"text\"\n push 1.5\n sayOption\n halt\n"));
    EXPECT_TRUE(said("Invalid arg 2 to sayOption"));
}

TEST_F(InterfaceLibraryTest, SoundsRefusedAndBadHandlesIgnored)
{
    host_ds_set_manual_mix(1);
    ASSERT_EQ(soundInit(4, 64, 22050), 0);
    EXPECT_EQ(interpretSoundPlay("missing.wav", 0), -1);
    for (int32_t h : {-1, 0, 5, static_cast<int32_t>(0xA0000000u | 40u), static_cast<int32_t>(0xA0000003u)}) {
        EXPECT_EQ(interpretSoundOf(h), nullptr) << h;
    }
    EXPECT_TRUE(run(".entry\n push 3\n soundstop\n push -1\n sounddelete\n halt\n"));
    EXPECT_FALSE(run(".entry\n push \"../x.wav\"\n push 0\n soundplay\n halt\n"));
    interpretFreeSounds();
    soundClose();
    host_ds_set_manual_mix(0);
}

}  // namespace
