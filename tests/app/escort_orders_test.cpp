// The demo mission's escort under the captain's verbal orders, as a newcomer gives them with the
// README's keys: keypad * for a raider, the digits for Comm - Order All Escorts and its orders.
// Played headless by a hand-written player on a fast stepped clock from the launch; what the
// game's process saw is written into a file beside the game and read back here.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "game/ai/core/rshipai.h"
#include "game/ship/ship_death.h"
#include "game/sound/soundfx.h"
#include "tests/app/mission_play.h"

// Named: the test files of a folder are compiled together.
namespace escortorders {

using namespace missionplay;

constexpr const char* kNotes = "escort_notes.txt";

void note(const char* key, double value)
{
    note_in(kNotes, key, value);
}

std::map<std::string, double> read_notes(const std::filesystem::path& folder)
{
    return read_notes_in(folder, kNotes);
}

float hull_of(const Ship* ship)
{
    return ship != nullptr && ship->hull != nullptr ? ship->hull->efficiency : 0.0f;
}

// The ship the escort's captain fights (its own targeting may point its weapons elsewhere now
// and then).
Ship* ai_target(Ship* ship)
{
    const RShipAI* agent = GetShipAI(ship);
    return agent != nullptr ? agent->target : nullptr;
}

bool is_raider(const Ship* ship)
{
    return ship != nullptr && shipIsAlive(ship) != 0 && std::strncmp(ship->name, "Vask Raider", 11) == 0;
}

// The escort's plan: the name of its agent's root plan, "" without one.
std::string plan_of(Ship* ship)
{
    const RShipAI* agent = GetShipAI(ship);
    const RPlan* root = agent != nullptr && agent->Planner() != nullptr ? agent->Planner()->Root() : nullptr;
    return root != nullptr ? root->Name() : "";
}

// The player of these tests: the captain's log skipped; once the first wave is in and the escort
// fights one raider, the other one targeted (keypad *, then Target - Next while the escort's own
// is the one picked); then the escort order's digits. Watched without firing:
// - attack (Comm - Order All Escorts - Attack my target): for a minute, or until the captain's
//   raider falls, then it is made to fall. Noted: the request of the order and whether the
//   captain's raider was still the flagship's target then; whether the order's path showed and
//   its acknowledgement was spoken; the request the escort first took the captain's raider as its
//   target and whether the raider it fought before still flew then; its closest approach; the
//   raider's hull lost; whether the escort was back on the other raider 8 s after the fall.
// - form up (Comm - Order All Escorts - Form up): three seconds later the raider the escort had
//   fought is made to fall. Noted: the plan the order gave and whether the escort kept it for the
//   10 s after the fall, when the mission sends its escort at the nearest enemy.
struct EscortWatch {
    const char* order = "332";
    bool attack = true;
    int step = 0;
    int due = 0;
    std::string keys;
    int tries = 0;
    Ship* chosen = nullptr;
    Ship* before = nullptr;
    float hull = 0.0f;
    int ordered_at = -1;
    int fell_at = -1;
    float closest = 1e30f;
    bool path_seen = false;
    bool spoken = false;
    bool on_raider = false;
    std::string plan;
    bool kept_plan = true;
    bool done = false;
};
EscortWatch g_watch;

void finish(Session& run)
{
    g_watch.done = true;
    run.limit = run.out.requests + 1;
}

// The watch after an attack order: the escort on the captain's raider, hurting it.
void watch_attack(Session& run, EscortWatch& w, Ship* kite)
{
    const int ms = (run.out.requests - w.ordered_at) * static_cast<int>(run.step_ms);
    if (std::strcmp(verbalMenuPath(), "Comm - Order All Escorts - Attack my target") == 0) {
        w.path_seen = true;
    }
    for (int i = 0; i < sfxSpeechPlayingCount(); ++i) {
        const char* clip = sfxSpeechPlayingClip(i);
        w.spoken = w.spoken || (clip != nullptr && std::strcmp(clip, "vcomm10") == 0);
    }
    if (!w.on_raider && ai_target(kite) == w.chosen) {
        w.on_raider = true;
        note("on_raider_at", run.out.requests);
        note("before_flew", is_raider(w.before) ? 1 : 0);
    }
    if (shipIsAlive(w.chosen) != 0 && kite->model != nullptr && w.chosen->model != nullptr) {
        w.closest = std::min(w.closest, range_to(kite, w.chosen));
    }
    if (ms >= 60000 || shipIsAlive(w.chosen) == 0) {
        note("path_seen", w.path_seen ? 1 : 0);
        note("spoken", w.spoken ? 1 : 0);
        note("closest", w.closest);
        note("hull_lost", shipIsAlive(w.chosen) != 0 ? w.hull - hull_of(w.chosen) : w.hull);
        if (shipIsAlive(w.chosen) != 0) {
            shipExplode(w.chosen);
        }
        w.fell_at = run.out.requests;
        w.step = 5;
    }
}

// After the captain's raider fell: the escort goes for the other.
void watch_after_attack(Session& run, EscortWatch& w, Ship* kite)
{
    if (is_raider(w.before) && ai_target(kite) == w.before) {
        note("back_on_other", 1);
        finish(run);
    } else if ((run.out.requests - w.fell_at) * static_cast<int>(run.step_ms) >= 8000) {
        finish(run);
    }
}

// The watch after a form-up order: the raider the escort fought falls, and the escort keeps the
// captain's order.
void watch_form_up(Session& run, EscortWatch& w, Ship* kite)
{
    const int ms = (run.out.requests - w.ordered_at) * static_cast<int>(run.step_ms);
    if (w.fell_at < 0) {
        if (ms >= 3000) {
            w.plan = plan_of(kite);
            note("formation", w.plan == "FollowAsWingmanPlan" ? 1 : 0);
            if (is_raider(w.before)) {
                shipExplode(w.before);
            }
            w.fell_at = run.out.requests;
        }
        return;
    }
    w.kept_plan = w.kept_plan && plan_of(kite) == w.plan;
    if ((run.out.requests - w.fell_at) * static_cast<int>(run.step_ms) >= 10000) {
        note("kept_plan", w.kept_plan ? 1 : 0);
        finish(run);
    }
}

void order_escort(Session& run)
{
    EscortWatch& w = g_watch;
    if (w.done) {
        return;
    }
    if (dialogOptionWindow() < 0 && dialogRunning() != 0 && dialogGetTextWindow() >= 0) {
        if (run.out.requests % 30 == 10) {
            tap(kScanSpace);
        }
        return;
    }
    if (interpretCaptainsLogRunning() != 0) {
        return;
    }
    Ship* player = shipGetPlayer();
    Ship* kite = ship_named(kEscort);
    if (player == nullptr || kite == nullptr || player->model == nullptr) {
        return;
    }
    // The order digits, one a second.
    if (!w.keys.empty()) {
        if (run.out.requests >= w.due) {
            tap(act_scan(w.keys.front()));
            w.keys.erase(0, 1);
            w.due = run.out.requests + kActKeyGap;
        }
        return;
    }
    if (run.out.requests < w.due) {
        return;
    }
    switch (w.step) {
    case 0:
        // Both raiders in, the escort sent at one of them, and a few seconds for the fight to
        // begin.
        if (ship_named("Vask Raider Kesh") != nullptr && ship_named("Vask Raider Tor") != nullptr &&
            is_raider(ai_target(kite))) {
            w.step = 1;
            w.due = run.out.requests + 30;
        }
        break;
    case 1:
        tap(kScanKeypadStar);
        w.step = 2;
        w.due = run.out.requests + kActKeyGap;
        break;
    case 2:
        if (is_raider(player->targetShip) && player->targetShip != ai_target(kite)) {
            w.chosen = player->targetShip;
            w.before = ai_target(kite);
            w.hull = hull_of(w.chosen);
            w.keys = w.order;
            w.step = 3;
        } else if (++w.tries <= 4) {
            // Target - Next.
            w.keys = "87";
        } else {
            note("no_other_raider", 1);
            finish(run);
        }
        break;
    case 3:
        w.ordered_at = run.out.requests;
        note("ordered_at", w.ordered_at);
        note("kept_target", player->targetShip == w.chosen ? 1 : 0);
        w.step = 4;
        break;
    case 4:
        if (w.attack) {
            watch_attack(run, w, kite);
        } else {
            watch_form_up(run, w, kite);
        }
        break;
    default:
        watch_after_attack(run, w, kite);
        break;
    }
}

class EscortOrders : public ::testing::Test {
protected:
    static void SetUpTestSuite() { folder_ = lay_out_cheap_demo("escort_orders"); }
    void SetUp() override
    {
        ASSERT_FALSE(folder_.empty());
        std::filesystem::remove(folder_ / "game" / kNotes);
    }

    static std::filesystem::path folder_;
};

std::filesystem::path EscortOrders::folder_;

Session escort_session(const char* order, bool attack)
{
    g_watch = EscortWatch{};
    g_watch.order = order;
    g_watch.attack = attack;
    Session run;
    run.bot = true;
    run.goal = Goal::Win;
    run.flier = order_escort;
    run.step_ms = 100;
    run.draw = false;
    // The raiders come about twenty seconds after the launch; the order and its watch follow.
    run.limit = 2400;
    return run;
}

// The order given with the captain's raider still targeted; the notes read back.
std::map<std::string, double> play_order(const std::filesystem::path& folder, const char* order, bool attack)
{
    const ChildOutcome played = play_in_child(folder, escort_session(order, attack));
    auto notes = read_notes(folder);
    EXPECT_TRUE(played.out.saw_space);
    EXPECT_TRUE(played.out.positions_finite);
    EXPECT_FALSE(notes.count("no_other_raider")) << "keypad * and Target - Next found no second raider";
    EXPECT_TRUE(notes.count("ordered_at")) << "the order was never given (" << played.out.requests << " requests)";
    EXPECT_EQ(notes["kept_target"], 1.0) << "the flagship's target changed under the order";
    return notes;
}

// The first wave in, the escort fighting one raider: the captain targets the other and orders
// every escort to attack it. The escort turns on that raider at once, while the one it fought
// still flies, closes with it and hurts it (the flagship holds its fire); the order is
// acknowledged. Once that raider falls, the escort goes for the other again.
TEST_F(EscortOrders, AllEscortsAttackTheCaptainsTarget)
{
    auto notes = play_order(folder_, "332", true);
    EXPECT_EQ(notes["path_seen"], 1.0) << "the order's path never showed";
    EXPECT_EQ(notes["spoken"], 1.0) << "no acknowledgement was spoken";
    ASSERT_TRUE(notes.count("on_raider_at")) << "the escort never took the captain's target";
    EXPECT_LE(notes["on_raider_at"] - notes["ordered_at"], 50.0);
    EXPECT_EQ(notes["before_flew"], 1.0) << "the escort turned only after its own raider fell";
    EXPECT_LT(notes.count("closest") ? notes["closest"] : 1e30, 2000.0) << "the escort did not close";
    EXPECT_GT(notes["hull_lost"], 0.0) << "the raider took no damage";
    EXPECT_EQ(notes["back_on_other"], 1.0) << "the escort was left idle after the captain's raider fell";
}

// Ordered to form up, the escort keeps to the flagship when a raider falls: the mission's own
// order that sends its escort at the nearest enemy does not override the captain's.
TEST_F(EscortOrders, FormUpHoldsWhenARaiderFalls)
{
    auto notes = play_order(folder_, "334", false);
    EXPECT_EQ(notes["formation"], 1.0) << "the escort was not put into formation";
    EXPECT_EQ(notes["kept_plan"], 1.0) << "the escort was sent off when the raider fell";
}

}  // namespace escortorders
