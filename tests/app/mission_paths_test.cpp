// The demo mission along the paths a player takes off the recordings' line, played headless by
// hand-written players on a fast stepped clock, each from where its fault lies: a raider of the
// first wave that keeps out of the flagship's reach while the player chases the other one; a
// warp out of Tarvos before the raiders are dealt with; the boarding party sent at the HUD's
// range; the wait at the boarding point while Vesk I comes round its orbit; the Vask ships
// counted once in the debriefing of a win from the saved second act.
// What each game saw is written by its process into a file beside the game and read back here.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "game/ai/core/rcommands.h"
#include "game/ai/motion/rmath_orbit.h"
#include "game/base/clock.h"
#include "game/ship/damage.h"
#include "game/ship/resource.h"
#include "game/ship/ship_death.h"
#include "game/space/galaxy.h"
#include "game/space/terrain.h"
#include "game/station/hud.h"
#include "tests/app/mission_play.h"

namespace {

using namespace missionplay;

// Where the game's process notes what it saw: "key value" lines, the last of a key counting.
constexpr const char* kNotes = "paths_notes.txt";

void note(const char* key, double value)
{
    note_in(kNotes, key, value);
}

std::map<std::string, double> read_notes(const std::filesystem::path& folder)
{
    return read_notes_in(folder, kNotes);
}

// Whether the HUD's message list holds a line whose text contains the words.
bool hud_said(const char* words)
{
    int count = 0;
    char** log = hudMessagesLog(&count);
    bool found = false;
    for (int i = 0; i < count && !found; ++i) {
        found = log[i] != nullptr && std::strstr(log[i], words) != nullptr;
    }
    hudMessagesLogFree(log, count);
    return found;
}

// The captain's log that opens the flight is skipped (Space); true while it is up.
bool skipping_log(Session& run)
{
    if (dialogOptionWindow() < 0 && dialogRunning() != 0 && dialogGetTextWindow() >= 0) {
        if (run.out.requests % 30 == 10) {
            tap(kScanSpace);
        }
        return true;
    }
    return interpretCaptainsLogRunning() != 0;
}

// The verbal order's digits, one every kActKeyGap requests from the request `from`; true once
// all were given.
bool give_order(Session& run, const char* keys, int from)
{
    const int since = run.out.requests - from;
    const int index = since / kActKeyGap;
    if (since >= 0 && since % kActKeyGap == 0 && index < static_cast<int>(std::strlen(keys))) {
        tap(act_scan(keys[index]));
    }
    return index >= static_cast<int>(std::strlen(keys));
}

// The game is over for the test: the harness quits it in the next request, and the player stops.
bool g_finished = false;
void finish(Session& run)
{
    g_finished = true;
    run.limit = run.out.requests + 1;
}

double mission_clock()
{
    return timeGetGameSeconds() - timeGetMissionDeadline();
}

class MissionPaths : public ::testing::Test {
protected:
    static void SetUpTestSuite() { folder_ = lay_out_cheap_demo("mission_paths"); }
    void SetUp() override
    {
        ASSERT_FALSE(folder_.empty());
        std::filesystem::remove(folder_ / "game" / kNotes);
    }
    // A game loaded from the act-two fixture's save, flown by the given player on 100 ms steps,
    // undrawn, for at most the given requests.
    Session from_vesk_save(void (*flier)(Session&), int limit)
    {
        lay_vesk_saves(folder_);
        Session run;
        run.bot = true;
        run.goal = Goal::Load;
        run.keep_saves = true;
        run.flier = flier;
        run.step_ms = 100;
        run.draw = false;
        run.limit = limit;
        return run;
    }

    static std::filesystem::path folder_;
};

std::filesystem::path MissionPaths::folder_;

// ---- The raider out of reach ----

// The player chases the first raider of the first wave and nothing else while it flies, then
// fights whatever is nearest. The second raider keeps away from the flagship at its top speed, as
// the one in the trial did (a retreat its captain had learned in earlier games; the harness's
// games start without learned memories, so here it is ordered to flee the flagship once the
// wave is in). Noted: the request the second wave came in, and the request the crew said a
// raider had left the system.
void chase_first_raider(Session& run)
{
    if (g_finished || skipping_log(run)) {
        return;
    }
    Ship* player = shipGetPlayer();
    if (player == nullptr) {
        return;
    }
    // Ordered once the script's own order to attack has been given (three seconds after it came).
    static bool fleeing = false;
    static int second_since = -1;
    if (Ship* second = ship_named("Vask Raider Tor"); second != nullptr && !fleeing) {
        second_since = second_since < 0 ? run.out.requests : second_since;
        if (run.out.requests - second_since > 30) {
            fleeing = ShipAIOrder(second, "FleeShip", 0, player) != 0;
        }
    }
    if (Ship* first = ship_named("Vask Raider Kesh"); first != nullptr && player->targetShip != first) {
        shipSetTarget(player, first, 1);
    }
    fight(run, true);
    static bool said = false;
    if (!said && run.out.requests % 10 == 0 && hud_said("has left the system")) {
        said = true;
        note("left_at", run.out.requests);
    }
    if (ship_named(kSquadronLeader) != nullptr) {
        note("second_wave_at", run.out.requests);
        finish(run);
    }
}

// Chasing the first raider, the second keeps out of the slower flagship's reach: it must not
// hold the act. Once every raider left has kept away for a minute it goes to warp, the crew says
// so, and the second wave comes.
TEST_F(MissionPaths, ARaiderOutOfReachDoesNotHoldTheFirstWave)
{
    Session run;
    run.bot = true;
    run.goal = Goal::Win;
    run.flier = chase_first_raider;
    run.step_ms = 100;
    run.draw = false;
    // Five minutes and twenty seconds: the raiders come after the first twenty, the first falls
    // within two minutes more, and the one out of reach leaves a minute after that.
    run.limit = 3200;
    const ChildOutcome played = play_in_child(folder_, run);
    const auto notes = read_notes(folder_);
    EXPECT_TRUE(played.out.saw_space);
    ASSERT_TRUE(notes.count("second_wave_at")) << "the first wave never ended (" << played.out.requests
                                               << " requests of 100 ms)";
    EXPECT_TRUE(notes.count("left_at")) << "no word of the raider leaving";
    EXPECT_TRUE(played.out.positions_finite);
}

// ---- The warp out of Tarvos ----

// The player orders the warp to Vesk Reach (Helm - Warp Out-System - Vesk Reach - Warp 9) as soon
// as the first wave is in sight, and again once the commander has opened the way (the raiders
// are struck down here, the path's fights being another test's). Noted: the mission clock then
// and later, whether the helm refused, and where the flagship was after each order.
void warp_early(Session& run)
{
    if (g_finished) {
        return;
    }
    if (skipping_log(run)) {
        return;
    }
    Ship* player = shipGetPlayer();
    if (player == nullptr || player->model == nullptr) {
        return;
    }
    static int ordered_at = -1;
    static int step = 0;
    switch (step) {
    case 0:
        // Five seconds after the raiders come into sight, once the bridge has taken its keys back
        // from the log.
        if (run.out.hostiles > 0) {
            note("clock_at_wave", mission_clock());
            ordered_at = run.out.requests + 50;
            step = 1;
        }
        break;
    case 1:
        // Ordered, then half a minute for the warp to go or be refused.
        if (give_order(run, "2119", ordered_at) && run.out.requests - ordered_at > 300) {
            note("refused", hud_said("We cannot leave Tarvos yet") ? 1 : 0);
            note("early_in_vesk", in_vesk_reach(player) ? 1 : 0);
            note("clock_after_wait", mission_clock());
            step = 2;
        }
        break;
    case 2:
        // The raiders of both waves struck down once they have been in space for two seconds (the
        // script has named them and set their handlers by then), until the way opens.
        for (Ship* ship = shipNext(nullptr); ship != nullptr; ship = shipNext(ship)) {
            if (shipIsAlive(ship) == 0 || ship == player || std::strncmp(ship->name, "Vask", 4) != 0) {
                continue;
            }
            static std::map<const Ship*, int> seen;
            const int since = run.out.requests - seen.emplace(ship, run.out.requests).first->second;
            if (since > 20) {
                shipHulkify(ship, -1.0f);
            }
        }
        if (hud_said("The course is on your star map")) {
            ordered_at = run.out.requests + 100;
            step = 3;
        }
        break;
    case 3:
        if (give_order(run, "2119", ordered_at) && in_vesk_reach(player)) {
            note("late_in_vesk", 1);
            note("clock_in_vesk", mission_clock());
            finish(run);
        }
        break;
    default:
        break;
    }
}

// Before the first act is over the warp out of Tarvos is refused with the helm's word and the
// flagship stays; once the way to Vesk Reach is open the same order takes it there. The mission
// clock counts the patrol's time up from the launch (the warp's days of travel in it).
TEST_F(MissionPaths, AWarpOutOfTarvosWaitsForTheFirstActsEnd)
{
    Session run;
    run.bot = true;
    run.goal = Goal::Win;
    run.flier = warp_early;
    run.step_ms = 100;
    run.draw = false;
    run.limit = 4000;
    const ChildOutcome played = play_in_child(folder_, run);
    const auto notes = read_notes(folder_);
    ASSERT_TRUE(notes.count("early_in_vesk")) << "the warp was never ordered";
    EXPECT_EQ(notes.at("early_in_vesk"), 0) << "the flagship left Tarvos with the raiders there";
    EXPECT_EQ(notes.at("refused"), 1) << "the helm gave no word";
    EXPECT_TRUE(notes.count("late_in_vesk")) << "the open way did not take the flagship to Vesk Reach";
    // Counting up: a little after the launch when the raiders come, more half a minute later,
    // and the warp's travel on top in Vesk Reach.
    ASSERT_TRUE(notes.count("clock_at_wave"));
    EXPECT_GE(notes.at("clock_at_wave"), 0.0);
    EXPECT_LT(notes.at("clock_at_wave"), 120.0);
    EXPECT_GT(notes.at("clock_after_wait"), notes.at("clock_at_wave") + 20.0);
    if (notes.count("clock_in_vesk")) {
        EXPECT_GT(notes.at("clock_in_vesk"), notes.at("clock_after_wait"));
    }
    EXPECT_TRUE(played.out.positions_finite);
}

// ---- The second act, from the saved game in Vesk Reach ----

// The HUD's range between two ships: from hull to hull.
float hud_range(const Ship* a, const Ship* b)
{
    const Vec3& p = a->model->position;
    const Vec3& q = b->model->position;
    const float centres = std::sqrt((p.x - q.x) * (p.x - q.x) + (p.y - q.y) * (p.y - q.y) + (p.z - q.z) * (p.z - q.z));
    return centres - a->model->radius - b->model->radius;
}

// The nose on the unknown ship; ahead slowly while the HUD reads more than 985k, the brakes
// inside it: the flagship stops just inside the HUD's 1000k.
void close_to_hud_thousand(Session& run, Ship* player, Ship* unknown)
{
    player->targetShip = unknown;
    Vec3 local{};
    objPointToLocal(local, player->model, unknown->model->position);
    const float yaw = std::atan2(local.x, local.z);
    const float pitch = std::atan2(local.y, std::sqrt(local.x * local.x + local.z * local.z));
    steer(run, yaw, player->angularVelocity[1], player->maxAngularAcceleration[1], kScanRight, kScanLeft);
    steer(run, -pitch, player->angularVelocity[0], player->maxAngularAcceleration[0], kScanUp, kScanDown);
    const bool ahead = std::fabs(yaw) < 0.3f && std::fabs(pitch) < 0.3f;
    const float speed = player->velocity[2];
    const float range = hud_range(player, unknown);
    const float wanted = range > 1400.0f ? 40.0f : range > 985.0f ? 8.0f : 0.0f;
    hold(run, kScanAccelerate, ahead && speed < wanted);
    hold(run, kScanDecelerate, speed > wanted + 2.0f || (!ahead && speed > 2.0f));
}

// The unknown ship hailed from the neutral list (Target - Change Targeting List - Neutral Ships,
// Target - Next, Comm - Hail Targeted Vessel) and its conversation answered with the option
// given; true once answered.
bool hail_and_answer(Session& run, int option)
{
    static bool asked = false;
    if (dialogOptionWindow() >= 0) {
        asked = true;
        click_option(run.out.requests % 30, option);
        return false;
    }
    if (asked) {
        return dialogRunning() == 0;
    }
    if (unknown_present() && run.out.requests >= run.act_due && run.act_key < std::strlen(kHailKeys)) {
        const char key = kHailKeys[run.act_key];
        run.act_due = run.out.requests + kActKeyGap;
        if (key == '|' && verbalMenuIsOpen() != 0) {
            tap(act_scan('0'));
            return false;
        }
        if (key != '|' && key != '.') {
            tap(act_scan(key));
        }
        ++run.act_key;
    }
    return false;
}

// The captain answers "stand by to be boarded" and brings the flagship in on the unknown ship
// slowly until the HUD reads just under 1000k, and holds it there: the hulls that far apart leave
// the centres farther than 1000 apart. Noted: the nearest the centres came before the party
// went, the HUD's range then, whether the objective moved on when the party came aboard, and the
// requests from then to the ship taken.
void board_at_hud_range(Session& run)
{
    if (g_finished) {
        return;
    }
    Ship* player = shipGetPlayer();
    Ship* unknown = ship_named(kUnknown);
    if (player == nullptr || player->model == nullptr || unknown == nullptr || unknown->model == nullptr) {
        return;
    }
    if (!hail_and_answer(run, 0)) {
        return;
    }
    static float nearest_centres = 1e30f;
    static int aboard_at = -1;
    const float range = hud_range(player, unknown);
    const float centres = range + player->model->radius + unknown->model->radius;
    const Objective* board = nullptr;
    if (const ObjectiveList* list = objectiveList(player)) {
        for (int i = 0; i < list->count; ++i) {
            board = std::strcmp(list->items[i].name, "board") == 0 ? &list->items[i] : board;
        }
    }
    if (aboard_at < 0) {
        nearest_centres = std::min(nearest_centres, centres);
        if (hud_said("Boarding party away")) {
            aboard_at = run.out.requests;
            note("nearest_centres", nearest_centres);
            note("range_when_sent", range);
        }
    } else if (run.out.requests == aboard_at + 20) {
        // Two seconds on: the objective speaks of the party aboard, no longer of closing in.
        note("moved_on", board != nullptr && std::strstr(board->text, "Close to") == nullptr ? 1 : 0);
    } else if (run.out.requests % 10 == 0 && hud_said("the ship is ours")) {
        note("taken_after", run.out.requests - aboard_at);
        finish(run);
        return;
    }
    close_to_hud_thousand(run, player, unknown);
}

// Yielding, the unknown ship is boarded once the flagship has closed to 1000k of it as the HUD
// reads the range (the objective's "Close to 1000k"), though the centres stay farther apart; once
// the party is aboard the objective moves on to their work, and the ship is theirs twenty seconds
// later (the crew said it was giving up).
TEST_F(MissionPaths, TheBoardingPartyGoesAtTheHudsThousand)
{
    Session run = from_vesk_save(board_at_hud_range, 2400);
    const ChildOutcome played = play_in_child(folder_, run);
    const auto notes = read_notes(folder_);
    EXPECT_TRUE(played.out.saw_unknown) << "the loaded game did not go on in Vesk Reach";
    ASSERT_TRUE(notes.count("range_when_sent")) << "the boarding party never went across";
    EXPECT_LT(notes.at("range_when_sent"), 1001.0f);
    EXPECT_GT(notes.at("nearest_centres"), 1000.0f) << "the flagship came nearer than the test holds it";
    EXPECT_EQ(notes.count("moved_on") ? notes.at("moved_on") : -1, 1) << "the objective stayed on closing in";
    ASSERT_TRUE(notes.count("taken_after")) << "the unknown ship was not taken";
    EXPECT_GE(notes.at("taken_after"), 190) << "requests of 100 ms";
    EXPECT_LE(notes.at("taken_after"), 300) << "requests of 100 ms";
}

// ---- Vesk I's dusty air and the boarding point ----

const QVBody* vesk_body(const QVSystem* system, const char* name)
{
    for (int i = 0; system != nullptr && i < system->bodyCount && i < kQVMaxBodies; ++i) {
        if (std::strcmp(system->bodies[i]->name, name) == 0) {
            return system->bodies[i];
        }
    }
    return nullptr;
}

// How deep a point lies in Vesk I's air with the planet at `planet`, the air's reach widened by
// `margin` on every axis: below 1 inside it.
double air_depth(const QVBody* air, const float planet[3], const Vec3& at, float margin)
{
    const float* r = air->layer.radius;
    const double x = (at.x - planet[0]) / (r[0] + margin);
    const double y = (at.y - planet[1]) / (r[1] + margin);
    const double z = (at.z - planet[2]) / (r[2] + margin);
    return x * x + y * y + z * z;
}

// The shallowest a point lies in Vesk I's air (widened by the margin) over one whole turn of the
// planet's orbit, in a thousand steps: its orbit's phase on arrival depends on how long the
// first act took.
double air_depth_over_orbit(const QVSystem* system, const Vec3& at, float margin)
{
    const QVBody* planet = vesk_body(system, "Vesk I");
    const QVBody* sun = vesk_body(system, "Vesk");
    const QVBody* air = vesk_body(system, "Vesk I Air");
    if (planet == nullptr || sun == nullptr || air == nullptr || sun->orbit.ship == nullptr ||
        sun->orbit.ship->model == nullptr) {
        return -1.0;
    }
    const QVOrbitFields& o = planet->orbit;
    const Vec3& c = sun->orbit.ship->model->position;
    const float centre[3] = {c.x, c.y, c.z};
    double least = 1e30;
    for (int i = 0; i < 1000; ++i) {
        float place[3];
        OrbitPositionAtTime(centre, place, o.majorAngle, o.minorAngle, o.major, o.minor, 0.0, o.period,
                            o.period * i / 1000.0);
        least = std::min(least, air_depth(air, place, at, margin));
    }
    return least;
}

// The player closes on the unknown ship to the HUD's 1000k, where the objective sends the boarding
// party, and waits there stopped. The stardate is the one a game has whose first act took five
// minutes (the game loaded in Vesk Reach starts the patrol's own): Vesk I comes round its orbit
// towards the boarding point while the flagship waits. Noted: whether the flagship lives, the
// most Vesk I's air reached it (its influence, 0 outside), the closest the planet came, the
// seconds it waited stopped, and the shallowest the boarding point, the unknown ship and the
// place of the load lie in the air over a whole orbit, the air's reach widened by 300.
void wait_at_boarding_point(Session& run)
{
    if (g_finished) {
        return;
    }
    static bool placed = false;
    static double air = 0.0;
    static float nearest_planet = 1e30f;
    static int stopped_at = -1;
    Ship* player = shipGetPlayer();
    const bool lost = placed && (player == nullptr || shipIsAlive(player) == 0);
    // Three minutes stopped: Vesk I's air, had it come, would have passed over the flagship by then.
    if (lost || (stopped_at >= 0 && run.out.requests - stopped_at >= 1800)) {
        note("lost", lost ? 1 : 0);
        note("air", air);
        note("nearest_planet", nearest_planet);
        note("waited", stopped_at < 0 ? 0.0 : (run.out.requests - stopped_at) / 10.0);
        finish(run);
        return;
    }
    Ship* unknown = ship_named(kUnknown);
    if (player == nullptr || player->model == nullptr || unknown == nullptr || unknown->model == nullptr) {
        return;
    }
    const QVSystem* system = spaceFindSystem(player->sector, player->system);
    static Vec3 loaded_at{};
    if (!placed) {
        placed = true;
        loaded_at = player->model->position;
        timeSetTick20(72000 + 5 * 60 * 20);
        note("load_orbit_depth", air_depth_over_orbit(system, loaded_at, 300.0f));
        note("unknown_orbit_depth", air_depth_over_orbit(system, unknown->model->position, 300.0f));
    }
    air = std::max(air, spaceBodyInfluence(player, vesk_body(system, "Vesk I Air")));
    nearest_planet = std::min(nearest_planet, distance_from(player, "Vesk I"));
    close_to_hud_thousand(run, player, unknown);
    if (stopped_at < 0 && hud_range(player, unknown) < 1000.0f && std::fabs(player->velocity[2]) < 0.5f) {
        stopped_at = run.out.requests;
        note("boarding_orbit_depth", air_depth_over_orbit(system, player->model->position, 300.0f));
    }
}

// Waiting at the boarding point for the unknown ship's answer (or the player's own time), the
// flagship is never reached by Vesk I's dusty air, whose dust grinds at a hull that stays in it,
// whatever the stage of the planet's orbit when the flagship came: the planet used to pass over
// it, and the air wrecked it within seconds.
TEST_F(MissionPaths, TheBoardingPointIsClearOfVeskIsAirAllRoundItsOrbit)
{
    Session run = from_vesk_save(wait_at_boarding_point, 4000);
    const ChildOutcome played = play_in_child(folder_, run);
    const auto notes = read_notes(folder_);
    EXPECT_TRUE(played.out.saw_unknown) << "the loaded game did not go on in Vesk Reach";
    EXPECT_NE(played.out.ending, Ending::Defeat) << "the flagship was lost";
    ASSERT_TRUE(notes.count("lost")) << "the wait never ended (" << played.out.requests << " requests of 100 ms)";
    EXPECT_EQ(notes.at("lost"), 0) << "the flagship was destroyed at the boarding point, Vesk I "
                                   << (notes.count("nearest_planet") ? notes.at("nearest_planet") : -1) << " away";
    EXPECT_EQ(notes.count("air") ? notes.at("air") : -1, 0) << "Vesk I's air reached the flagship";
    EXPECT_GE(notes.count("waited") ? notes.at("waited") : 0, 180) << "seconds stopped at the boarding point";
    for (const char* place : {"load_orbit_depth", "unknown_orbit_depth", "boarding_orbit_depth"}) {
        ASSERT_TRUE(notes.count(place)) << place;
        EXPECT_GT(notes.at(place), 1.0) << place << ": Vesk I's air comes within 300 of it on its orbit";
    }
}

// ---- The flagship's weapons under a raider's hits ----

// The flagship's damage area that holds the system.
int area_of(Ship* ship, const Resource* system)
{
    for (int a = 1; a <= ship->damageAreaCount && system != nullptr; ++a) {
        const DamageArea& d = ship->damageAreas[a - 1];
        for (int i = 0; i < d.count; ++i) {
            if (d.resources[i] == system) {
                return a;
            }
        }
    }
    return 0;
}

bool working(const Resource* system)
{
    return system != nullptr && (system->flags & kResDestroyed) == 0 && (system->flags & kResOperational) != 0;
}

// A raider's beam hits leak through the flagship's spent shields onto the area of its phasers and
// photon torpedoes, ten of them, each as strong as a raider's phaser bank fires (10): what a
// raider of the first wave lands there in a minute or so of a fight the shields lost. Noted per
// hit: whether the phasers and the photons still work; then their condition, and again after
// half a minute of damage control.
void raider_hits_on_weapons(Session& run)
{
    if (g_finished) {
        return;
    }
    Ship* player = shipGetPlayer();
    Ship* raider = ship_named("Vask Raider Sel");
    if (player == nullptr || player->model == nullptr || raider == nullptr || !unknown_present()) {
        return;
    }
    static int hit_at = -1;
    Resource* phasers = shipFindResource(player, "Phasers");
    Resource* photons = shipFindResource(player, "Photons");
    if (hit_at < 0) {
        hit_at = run.out.requests;
        const int area = area_of(player, phasers);
        note("same_area", area != 0 && area == area_of(player, photons) ? 1 : 0);
        for (int hit = 1; hit <= 10 && area != 0; ++hit) {
            shipDamageArea(player, area, 10.0f, raider, 2, 0, 1);
            note((std::string("phasers_") + std::to_string(hit)).c_str(), working(phasers) ? 1 : 0);
            note((std::string("photons_") + std::to_string(hit)).c_str(), working(photons) ? 1 : 0);
        }
        note("phasers_hit", phasers != nullptr ? phasers->efficiency : -1.0f);
        note("photons_hit", photons != nullptr ? photons->efficiency : -1.0f);
    } else if (run.out.requests - hit_at >= 300) {
        note("phasers_mended", phasers != nullptr ? phasers->efficiency : -1.0f);
        note("photons_mended", photons != nullptr ? photons->efficiency : -1.0f);
        finish(run);
    }
}

// The flagship's phasers and photon torpedoes wear down under the hits a raider leaks through its
// shields and damage control mends them, where a single hit used to shoot them away for good.
TEST_F(MissionPaths, ARaidersLeakingHitsWearTheFlagshipsWeaponsDownWithoutShootingThemAway)
{
    Session run = from_vesk_save(raider_hits_on_weapons, 1500);
    play_in_child(folder_, run);
    const auto notes = read_notes(folder_);
    ASSERT_TRUE(notes.count("same_area")) << "the loaded game did not go on in Vesk Reach";
    EXPECT_EQ(notes.at("same_area"), 1) << "the phasers and the photons are no longer hit together";
    for (int hit = 1; hit <= 10; ++hit) {
        for (const char* weapon : {"phasers_", "photons_"}) {
            const std::string key = weapon + std::to_string(hit);
            EXPECT_EQ(notes.count(key) ? notes.at(key) : -1, 1) << key << ": out of action after that many hits";
        }
    }
    for (const char* weapon : {"phasers", "photons"}) {
        const std::string hit = std::string(weapon) + "_hit";
        const std::string mended = std::string(weapon) + "_mended";
        ASSERT_TRUE(notes.count(hit) && notes.count(mended)) << weapon;
        EXPECT_GT(notes.at(hit), 0.0) << weapon;
        EXPECT_LT(notes.at(hit), 1.0) << weapon << ": the hits did not wear them";
        EXPECT_GT(notes.at(mended), notes.at(hit)) << weapon << ": damage control did not mend them";
    }
}

// The captain answers "surrender or be fired on"; the unknown ship and the raider from Vesk I's
// orbit are destroyed (struck down here: the fight is another test's). The mission is won, and
// the debriefing counts the Vask ships destroyed: the four of the waves and the raider, the
// unknown ship not among them, none twice.
void fight_it_out(Session& run)
{
    if (g_finished) {
        return;
    }
    if (!hail_and_answer(run, 1)) {
        return;
    }
    for (Ship* ship = shipNext(nullptr); ship != nullptr; ship = shipNext(ship)) {
        if (shipIsAlive(ship) != 0 && (std::strcmp(ship->name, kUnknown) == 0 ||
                                       std::strcmp(ship->name, "Vask Raider Sel") == 0)) {
            shipHulkify(ship, -1.0f);
        }
    }
    if (const DebriefBlock* block = mainGetDebriefBlocks(); block != nullptr && window_exists("debrief")) {
        for (; block != nullptr; block = block->next) {
            int kills = -1;
            if (block->text != nullptr && std::sscanf(block->text, "Vask ships destroyed: %d", &kills) == 1) {
                note("kills", kills);
            }
        }
        note("won", std::strcmp(mainGetDebriefBlocks()->text, "Mission complete") == 0 ? 1 : 0);
        finish(run);
    }
}

TEST_F(MissionPaths, AWinFromTheSavedSecondActCountsEachVaskShipOnce)
{
    Session run = from_vesk_save(fight_it_out, 2000);
    play_in_child(folder_, run);
    const auto notes = read_notes(folder_);
    ASSERT_TRUE(notes.count("won")) << "no debriefing came";
    EXPECT_EQ(notes.at("won"), 1);
    EXPECT_EQ(notes.count("kills") ? notes.at("kills") : -1, 5);
}

}  // namespace
