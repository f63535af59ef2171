// The scripts' dialog, multimedia-message, crew-line and captain's-log functions, headless over
// a started window system.
#include "game/script/dialog.h"
#include "game/script/interpret_args.h"
#include "game/script/lib_screen.h"
#include "game/script/shipops.h"
#include "engine/object.h"
#include "game/ship/ship.h"
#include "game/station/letterbox.h"
#include "host/host_time.h"
#include "screen_script_fixture.h"
#include "zwk/font.h"
#include "zwk/input.h"

#include <cmath>
#include <string>

using namespace script_test;

namespace {

int g_requests = 0;
uint32_t g_now = 0;

// One input request of a modal loop: a second passes.
void tick()
{
    ++g_requests;
    g_now += 1000;
}

// Every reading of the clock moves it on a millisecond, so waits that only watch the clock end.
uint32_t creeping_clock()
{
    return ++g_now;
}

class DialogFunctionsTest : public ScreenScriptTest {
protected:
    void SetUp() override
    {
        ScreenScriptTest::SetUp();
        // The engine's settings outlive the interpreter: every test starts from fresh ones.
        dialogShutdown();
        dialogInit();
        input_flush();
    }

    void TearDown() override
    {
        dialogShutdown();
        ScreenScriptTest::TearDown();
    }
};

TEST_F(DialogFunctionsTest, OptionChecksComeInOrder)
{
    struct Case {
        std::string body;
        const char* error;
    };
    const Case cases[] = {
        // The score is looked at before the target.
        {" push \"t\"\n push 1.5\n push 2.0\n sayOptScored", "Error in sayOptScored: non-integer score."},
        {" push \"t\"\n push 1.5\n push 2\n sayOptScored", "Invalid arg 2 to sayOptScored"},
        {" push \"t\"\n push 1.5\n push \"m\"\n mmsayOption", "Invalid arg 2 to mmsayOption"},
        {" push \"t\"\n push 1.5\n push 3.0\n push \"m\"\n mmsayOptScored", "Error in mmsayOptScored: non-integer score."},
        // Without an open dialog the conversation engine refuses.
        {" push \"t\"\n push 4\n push \"m\"\n mmsayOption", "Error setting option."},
        {" push \"t\"\n push \"r\"\n push 2\n sayOptScored", "Error setting option (in sayOptScored)."},
        {" push \"n\"\n push \"t\"\n push 0\n mmsayReply", "Error setting option."},
        {" push 1\n push \"t\"\n push \"m\"\n mmqmessage", "Invalid arg 1 passed to mmqmessage."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(failure(c.body), c.error) << c.body;
        EXPECT_FALSE(interpretIsBusy(last_)) << "the busy flag is let go before the error: " << c.body;
    }
}

TEST_F(DialogFunctionsTest, OptionsJoinTheOpenReply)
{
    ScriptProgram* owner = load(".entry\n halt\n.proc chosen 0\n push_base\n push 0\n leave\n");
    ASSERT_EQ(dialogStart(owner), 0);
    ASSERT_EQ(dialogAddReply("start", "Hello"), 0);
    EXPECT_EQ(failure(" push \"Go on\"\n push 1\n push 0\n mmsayOption\n push \"Back\"\n push \"start\"\n push 5\n"
                      " sayOptScored\n push 0\n push 2\n push 7\n push \"clip\"\n mmsayOptScored"),
              "");
    EXPECT_EQ(failure(" push \"later\"\n push \"Bye\"\n push \"bye\"\n mmsayReply"), "");
}

// A program that waits on a movie also waits while a conversation is two or more levels deep.
TEST_F(DialogFunctionsTest, AConversationTwoLevelsDeepKeepsAProgramWaiting)
{
    ScriptProgram* owner = load(".entry\n halt\n");
    EXPECT_EQ(interpretMovieWait(owner), 0) << "no movie, no conversation";
    ASSERT_EQ(dialogStart(owner), 0);
    EXPECT_EQ(interpretMovieWait(owner), 0) << "one level";
    ASSERT_EQ(dialogStart(owner), 0);
    EXPECT_EQ(interpretMovieWait(owner), 1) << "two levels";
}

TEST_F(DialogFunctionsTest, CrewLineQueueAndHistory)
{
    // Inactive, with no media callback: a queued line goes nowhere.
    EXPECT_EQ(failure(" push -1\n op_history\n push \"Helm\"\n push \"Aye\"\n push \"aye\"\n mmqmessage"), "");
    EXPECT_EQ(dialogQueueLength(), 0);
    EXPECT_EQ(failure(" push 1\n op_history"), "");
    EXPECT_EQ(dialogIsActive(), 1);
    EXPECT_EQ(failure(" push \"Helm\"\n push \"Aye\"\n push \"aye\"\n mmqmessage\n push \"Helm\"\n push \"Two\"\n"
                      " push \"two\"\n mmqmessage"),
              "");
    EXPECT_GT(dialogQueueLength(), 0);
    EXPECT_EQ(failure(" push -1\n op_history"), "");
    EXPECT_EQ(dialogQueueLength(), 0) << "-1 empties the crew-line queue";
    EXPECT_EQ(dialogIsActive(), 0);
    // Every argument an int: a message without speaker, text or media, shown without complaint.
    EXPECT_EQ(failure(" push 1\n push 2\n push 3\n mmSayMessage\n clearhistory"), "");
}

TEST_F(DialogFunctionsTest, LetterboxAndScriptedSpeech)
{
    EXPECT_EQ(failure(" startLBX\n push \"Vesk Reach\"\n push 2.5\n push 0\n op_addLBXTitle\n push \"4410.2\"\n"
                      " push 3\n push 0\n op_addLBXStardate\n push \"capt\"\n push \"We arrive.\"\n push 4\n push 0\n"
                      " addlbxdialog"),
              "");
    EXPECT_EQ(letterboxIsOn(), 1);
    EXPECT_EQ(failure(" endLBX"), "");
    EXPECT_EQ(letterboxIsOn(), 0);
    struct Case {
        std::string body;
        const char* error;
    };
    const Case cases[] = {
        {" push \"t\"\n push \"x\"\n push 0\n op_addLBXTitle", "Invalid type given to op_addLBXTitle"},
        {" push 5\n push 1.0\n push 0\n op_addLBXStardate", "Invalid arg to op_addLBXStardate"},
        {" push \"s\"\n push 7\n push 1.0\n push 0\n addlbxdialog", "Invalid arg to addlbxdialog"},
        // The duration is looked at first, then the rest from the last argument back.
        {" push 1\n push 2\n push 3\n push \"d\"\n push 0.5\n push 0.5\n scriptAddHudDialog",
         "Invalid type given to scriptAddHudDialog"},
        {" push 1\n push \"b\"\n push \"s\"\n push 2.0\n push 0\n push 0\n scriptAddHudDialog",
         "Invalid arg to scriptAddHudDialog"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(failure(c.body), c.error) << c.body;
    }
}

TEST_F(DialogFunctionsTest, CaptainsLogLastsAtLeastTwentySeconds)
{
    Ship* s = shipNew();
    const uint32_t h = interpretGetShipHandle(s);
    ASSERT_NE(h, 0u);
    g_now = 5000;
    host_set_tick_source(creeping_clock);
    input_add_background_task(tick);
    g_requests = 0;
    const std::string call = " push " + std::to_string(static_cast<int32_t>(h)) +
                             "\n push \"Captain\"\n push \"Stardate 4410.2\"\n push \"nolog\"\n push 5\n push 0\n"
                             " push 0.0\n docaptainslog";
    EXPECT_EQ(failure(call), "");
    input_remove_background_task(tick);
    host_set_tick_source(nullptr);
    EXPECT_FALSE(interpretIsBusy(last_));
    EXPECT_EQ(interpretCaptainsLogRunning(), 0);
    // 5 seconds is raised to 20: the log's own loop ran for twenty-odd seconds of requests.
    EXPECT_GE(g_requests, 20);
    EXPECT_LT(g_requests, 40);

    EXPECT_EQ(failure(" push 77\n push \"a\"\n push \"b\"\n push \"c\"\n push 5\n push 0\n push 0.0\n docaptainslog"),
              "docaptainslog: couldn't find player ship");
    EXPECT_EQ(failure(" push 77\n push \"a\"\n push \"b\"\n push \"c\"\n push 5\n push 0\n push \"x\"\n docaptainslog"),
              "Invalid type given to docaptainslog");
    EXPECT_EQ(failure(" push 77\n push \"a\"\n push 4\n push \"c\"\n push 5\n push 0\n push 0\n docaptainslog"),
              "docaptainslog: invalid arg 3");
}

// A bare ship with a model of the given radius at a point.
Ship* modelled_ship(const char* name, float radius, float x, float y, float z)
{
    Ship* s = shipNew();
    shipSetName(s, name);
    s->model = objNew();
    s->model->radius = radius;
    objSetPosition(s->model, x, y, z);
    return s;
}

TEST_F(DialogFunctionsTest, CaptainsLogFliesTheShipPastTheCamera)
{
    struct Case {
        bool other;
        float offset;
        float focusZ;  // where the ship is sent
    };
    // With another ship the focus lies short of it by 2 x its radius + the ship's radius + offset.
    const Case cases[] = {{false, 0.0f, 500.0f}, {true, 10.0f, 3000.0f - (2 * 40.0f + 25.0f + 10.0f)}};
    for (const Case& c : cases) {
        Ship* ship = modelled_ship("TVS Kite", 25.0f, 100.0f, -50.0f, 500.0f);
        ship->model->orientation.m[0][1] = 0.5f;
        Ship* other = c.other ? modelled_ship("Depot", 40.0f, 100.0f, -50.0f, 3000.0f) : nullptr;
        Ship* camera = modelled_ship("external camera", 1.0f, 0.0f, 0.0f, 0.0f);
        shipSetCameraShip(camera);
        const int font = font_get_current();
        g_now = 5000;
        host_set_tick_source(creeping_clock);
        input_add_background_task(tick);
        g_requests = 0;
        interpretDoCaptainsLog(ship, "Captain", "Stardate 4410.2", "nolog", 3, other, c.offset);
        input_remove_background_task(tick);
        host_set_tick_source(nullptr);

        // The ship starts 4000 short of the focus along z, squared up, and is at rest at the end.
        EXPECT_FLOAT_EQ(ship->model->position.x, 100.0f);
        EXPECT_FLOAT_EQ(ship->model->position.z, c.focusZ - 4000.0f);
        EXPECT_FLOAT_EQ(ship->model->orientation.m[0][1], 0.0f);
        EXPECT_FLOAT_EQ(ship->velocity[2], 0.0f);
        // The camera waits 2000 ahead, 2 x r2 (r2 = 2 x 25) to one side, within r2 up or down.
        EXPECT_FLOAT_EQ(camera->maxVelocity, 200.0f);
        EXPECT_NEAR(camera->model->position.z, c.focusZ - 2000.0f, 1e-2f);
        EXPECT_NEAR(std::fabs(camera->model->position.x - 100.0f), 100.0f, 1e-2f);
        EXPECT_GE(camera->model->position.y, -50.0f - 50.0f);
        EXPECT_LT(camera->model->position.y, -50.0f + 50.0f);
        EXPECT_EQ(font_get_current(), font) << "the font the log found is back";
        EXPECT_EQ(interpretCaptainsLogRunning(), 0);
        EXPECT_GE(g_requests, 3);
        shipSetCameraShip(nullptr);
        shipFreeAll();
        shipReleaseFreed();
    }
}

// Escape and space skip the log at once, long before its time is up; the ship is left at rest.
TEST_F(DialogFunctionsTest, CaptainsLogEndsOnEscapeOrSpace)
{
    for (const int key : {27, 32}) {
        Ship* ship = modelled_ship("TVS Kite", 25.0f, 0.0f, 0.0f, 0.0f);
        Ship* camera = modelled_ship("External Camera", 1.0f, 0.0f, 0.0f, 0.0f);
        shipSetCameraShip(camera);
        ship->velocity[2] = 50.0f;
        g_now = 5000;
        host_set_tick_source(creeping_clock);
        input_add_background_task(tick);
        g_requests = 0;
        input_push_code(key);
        interpretDoCaptainsLog(ship, "Captain", "Stardate 4410.2", "nolog", 60, nullptr, 0.0f);
        input_remove_background_task(tick);
        host_set_tick_source(nullptr);
        EXPECT_LT(g_requests, 5) << key;
        EXPECT_EQ(interpretCaptainsLogRunning(), 0);
        EXPECT_FLOAT_EQ(ship->velocity[2], 0.0f);
        shipSetCameraShip(nullptr);
        shipFreeAll();
        shipReleaseFreed();
    }
}

}  // namespace
