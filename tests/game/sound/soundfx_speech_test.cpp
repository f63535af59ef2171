// The crew speech queue: refusal by category, the scheduler's interruption and drop rules, silent
// lines, texts on the HUD, the system reports of "rsrcstat.dat" and the casualty report.
#include "game/sound/soundfx.h"

#include "game/base/clock.h"
#include "game/base/eventq.h"
#include "game/ship/resource.h"
#include "game/ship/ship.h"
#include "game/script/interpret.h"
#include "game/sound/soundfx_parse.h"
#include "game/station/hud.h"
#include "zwk/debug.h"
#include "tests/game/sound/sfx_fixture.h"
#include "tests/support/debug_capture.h"
#include "tests/support/fake_clock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace sfxtest;

constexpr int kEngineer = 0x80;
constexpr int kMedical = 0x100;

// Fixture for the speech queue, run on a fake clock. sfxQueueSpeech puts a line in the waiting
// list, and sfxUpdateSpeech then decides what plays, is dropped or ends. The tests therefore
// queue, update and then look. Types are 1 for scripted lines, 2 for crew reports and 4 for verbal
// orders.
class CrewSpeech : public SfxFixture {
protected:
    void SetUp() override
    {
        SfxFixture::SetUp();
        testclock::install(1000);
        timeReset();
        sfxSetSetting(kSfxCrewReports, 1);
        sfxSetSetting(kSfxVerbalOrders, 1);
        // A loaded catalogue is what lets speech in at all: after sfxUnload the queue refuses even
        // a scripted line. Which effect it holds does not matter.
        load(line("WEAPONS_CLOAK", "DETAIL_LOW", "NO_ALTERNATE", "cloak:40"));
    }
    void TearDown() override
    {
        sfxStopQueued(-1, 0, 0);
        // The switches are the player's settings and outlive the test: back to their defaults.
        sfxSetSetting(kSfxCrewReports, 1);
        sfxSetSetting(kSfxVerbalOrders, 1);
        hudMessagesClear();
        eventQueueFree();
        SfxFixture::TearDown();
        testclock::uninstall();
        timeReset();
    }

    // A silent line (no such clip) of the given length.
    int queue(int type, const char* clip, float duration, float wait = 5.0f, int priority = 5)
    {
        // Both texts are null, so no HUD message comes up, and procedure 0 calls nothing. The wait
        // is how long a line may stay unplayed, in seconds; a negative duration leaves the length
        // to the queue.
        return sfxQueueSpeech(type, kEngineer, clip, nullptr, nullptr, duration, wait, priority, nullptr, 0);
    }
    void seconds(double s) { testclock::advance(static_cast<uint32_t>(s * 1000.0)); }
    std::vector<std::string> playing()
    {
        std::vector<std::string> out;
        for (int i = 0; i < sfxSpeechPlayingCount(); ++i) {
            out.emplace_back(sfxSpeechPlayingClip(i));
        }
        return out;
    }
    using Clips = std::vector<std::string>;
};

TEST_F(CrewSpeech, CategoriesSwitchedOffAreRefused)
{
    sfxSetSetting(kSfxCrewReports, 0);
    EXPECT_EQ(queue(2, "eng00", 1.0f), -1);
    EXPECT_EQ(sfxSpeechPendingCount(), 0);
    EXPECT_EQ(queue(1, "m01", 1.0f), 0);
    EXPECT_EQ(queue(4, "ack", 1.0f), 0);
    EXPECT_EQ(sfxSpeechPendingCount(), 2);
    sfxSetSetting(kSfxVerbalOrders, 0);
    EXPECT_EQ(queue(4, "ack", 1.0f), -1);
    sfxSetSetting(kSfxCrewReports, 1);
    EXPECT_EQ(queue(2, "eng00", 1.0f), 0);
    sfxUnload();
    EXPECT_EQ(queue(1, "m01", 1.0f), -1);
}

TEST_F(CrewSpeech, AReportThatWaitsPastItsTimeIsDroppedUnheard)
{
    ASSERT_EQ(queue(1, "mission", 6.0f), 0);
    sfxUpdateSpeech();
    ASSERT_EQ(playing(), Clips{"mission"});
    ASSERT_EQ(queue(2, "eng00", 1.0f, 5.0f), 0);
    // Eleven steps of 0.5 s make 5.5 s, past the report's wait of 5 s but short of the mission
    // line's 6 s. The report does not interrupt, because a scripted line stands above it. The
    // further 0.6 s ends the mission line at 6.1 s, and an empty list then shows that the report
    // did not come back.
    for (int step = 0; step < 11; ++step) {
        seconds(0.5);
        sfxUpdateSpeech();
        EXPECT_EQ(playing(), Clips{"mission"}) << step;
    }
    // 5.5 s later the report is gone; the mission line still has its last half second.
    EXPECT_EQ(sfxSpeechPendingCount(), 0);
    seconds(0.6);
    sfxUpdateSpeech();
    EXPECT_EQ(playing(), Clips{});
}

TEST_F(CrewSpeech, AMoreUrgentReportInterruptsAndAnEqualOneWaits)
{
    queue(2, "eng00", 3.0f, 5.0f, 5);
    sfxUpdateSpeech();
    ASSERT_EQ(playing(), Clips{"ceng00"});
    // Among reports the priority decides: 6 beats the 5 that is playing, while the equal 5 queued
    // against csci01 has to wait its turn. The interrupted eng00 is lost, not put back, since one
    // line is pending afterwards and it is eng01.
    queue(2, "sci01", 2.0f, 5.0f, 6);
    sfxUpdateSpeech();
    EXPECT_EQ(playing(), Clips{"csci01"});
    queue(2, "eng01", 1.0f, 5.0f, 5);
    sfxUpdateSpeech();
    EXPECT_EQ(playing(), Clips{"csci01"});
    EXPECT_EQ(sfxSpeechPendingCount(), 1);
    // The end of the first retires it, and the waiting one starts in the same frame.
    seconds(2.1);
    sfxUpdateSpeech();
    EXPECT_EQ(playing(), Clips{"ceng01"});
}

TEST_F(CrewSpeech, AVerbalOrderIsDroppedBehindAReportAndReplacesAnotherOrder)
{
    queue(2, "eng00", 3.0f);
    sfxUpdateSpeech();
    // Report and order both have priority 5, so the type decides. The order does not wait out its
    // 5 s as a report would; the update that finds a report playing drops it.
    queue(4, "aye", 1.0f);
    sfxUpdateSpeech();
    EXPECT_EQ(playing(), Clips{"ceng00"});
    EXPECT_EQ(sfxSpeechPendingCount(), 0);

    sfxStopQueued(2, 0, 0);
    queue(4, "aye", 1.0f);
    sfxUpdateSpeech();
    queue(4, "engage", 1.0f);
    sfxUpdateSpeech();
    EXPECT_EQ(playing(), Clips{"engage"});
    // A report interrupts a verbal order; a scripted line interrupts a report.
    queue(2, "eng00", 3.0f);
    sfxUpdateSpeech();
    EXPECT_EQ(playing(), Clips{"ceng00"});
    queue(1, "m02", 3.0f);
    sfxUpdateSpeech();
    EXPECT_EQ(playing(), Clips{"m02"});
}

TEST_F(CrewSpeech, ReportClipsArePrefixedCutAndSoundedFromTheirFile)
{
    // The file name is built from the prefixed clip and .egd. No duration is given, so the sound
    // itself sets the end: mix(400) plays the 200 bytes out while the clock stands still.
    g_disk["ceng00.egd"] = std::vector<uint8_t>(200, 100);
    queue(2, "eng00", -1.0f);
    sfxUpdateSpeech();
    ASSERT_EQ(playing(), Clips{"ceng00"});
    // A line with a sound ends when its sound does, without time passing.
    mix(400);
    sfxUpdateSpeech();
    EXPECT_EQ(playing(), Clips{});

    // A silent line lasts 1.5 to 4.5 s when no duration is given.
    queue(2, "Stbdshieldsdown77", -1.0f);
    sfxUpdateSpeech();
    ASSERT_EQ(playing(), Clips{"cStbdshieldsdow"});
    // The prefixed name was cut to 15 characters. The two waits bracket the possible lengths: 1.4
    // s is under the shortest and 1.4 + 3.2 = 4.6 s over the longest, so the test holds whatever
    // length the line was given.
    seconds(1.4);
    sfxUpdateSpeech();
    EXPECT_EQ(sfxSpeechPlayingCount(), 1);
    seconds(3.2);
    sfxUpdateSpeech();
    EXPECT_EQ(sfxSpeechPlayingCount(), 0);
}

TEST_F(CrewSpeech, ALineWithTextsShowsItsMessageWhilePlayingAndSkippingEndsIt)
{
    sfxQueueSpeech(1, kEngineer, "m01", "Captain", "We are hailed.", 10.0f, 0.0f, 5, nullptr, 0);
    EXPECT_EQ(hudMessageShown(), 0);
    sfxUpdateSpeech();
    const int id = hudMessageShown();
    EXPECT_NE(id, 0);
    // Dismissing the message ends the line with its whole 10 s left, and the message goes with it.
    // A second dismissal finds nothing shown and returns 0.
    EXPECT_EQ(hudMessageDismiss(1), 1);
    EXPECT_EQ(playing(), Clips{});
    EXPECT_EQ(hudMessageShown(), 0);
    EXPECT_EQ(hudMessageDismiss(1), 0);

    // Clearing the messages ends scripted lines only.
    sfxQueueSpeech(1, kEngineer, "m02", "Captain", nullptr, 10.0f, 0.0f, 5, nullptr, 0);
    queue(2, "eng00", 1.0f);
    sfxUpdateSpeech();
    hudMessagesClear();
    EXPECT_EQ(playing(), Clips{});
    EXPECT_EQ(sfxSpeechPendingCount(), 1);
}

TEST_F(CrewSpeech, AScriptedLineCallsItsProcedureWhenItEndsAndProcedureZeroMeansNone)
{
    // A program without procedures: a call into it only leaves its debug line.
    ScriptProgram program{};
    const DebugOutputFn saved = debug_get_output();
    debug_set_output(testdebug::capture);
    const struct {
        int procedure;
        bool called;
    } cases[] = {{0, false}, {3, true}};
    for (const auto& c : cases) {
        testdebug::text.clear();
        sfxQueueSpeech(1, kEngineer, "m01", "Tactical", "Contacts.", 4.0f, 0.0f, 5, &program, c.procedure);
        sfxUpdateSpeech();
        // A stop counts as an ending, so the procedure is called without the line's 4 s having to
        // pass.
        sfxStopQueued(-1, 1, 0);
        EXPECT_EQ(testdebug::text.find("interpretCall: no procedure") != std::string::npos, c.called)
            << "procedure " << c.procedure << ": " << testdebug::text;
    }
    debug_set_output(saved);
}

// A player's ship with one system, bound to the reports of a small "rsrcstat.dat".
class ResourceReports : public CrewSpeech {
protected:
    std::unique_ptr<Ship> ship = std::make_unique<Ship>();
    Resource* system = nullptr;
    // The ship points at top and system, which the fixture owns, so TearDown first takes the ship
    // away as the player's and then frees the system.
    Resource* top[1] = {};

    void SetUp() override
    {
        CrewSpeech::SetUp();
        system = resourceNew("Warp", 0, 0.0f, 1.0f, nullptr, nullptr);
        ASSERT_NE(system, nullptr);
        system->ship = ship.get();
        top[0] = system;
        ship->resources = top;
        ship->resourceCount = 1;
        shipSetPlayer(ship.get());
    }
    void TearDown() override
    {
        shipSetPlayer(nullptr);
        resourceFree(system);
        CrewSpeech::TearDown();
    }
    void reports(const std::string& text)
    {
        std::string path = mainResolvePath("rsrcstat.dat");
        std::replace(path.begin(), path.end(), '\\', '/');
        testtmp::writeFile(dir / path, text);
        ASSERT_EQ(sfxLoadResourceReports(), 1);
        sfxAttachResourceReports(ship.get());
        ASSERT_NE(system->reportRecord, nullptr);
    }
    // What the report queued, then the queue emptied.
    std::string report(float from, float to)
    {
        // Reports the change of the system's condition from one fraction to another and returns
        // the clip that starts, or an empty string. Emptying the queue does not clear the memory
        // of what was said, so later calls in a test still depend on the earlier ones and on the
        // time between.
        sfxResourceReport(system, from, to);
        sfxUpdateSpeech();
        const Clips now = playing();
        sfxStopQueued(-1, 0, 0);
        return now.empty() ? "" : now[0];
    }
};

TEST_F(ResourceReports, TheFirstEventCrossedIsReportedAndNotRepeatedWithin20s)
{
    reports("ResourceBegin:Warp\n"
            "Efficiency:50:ENGINEER:eng02:5.0:5\n"
            "Destroyed:ENGINEER:eng03:5.0:5\n"
            "BackOnline:ENGINEER:eng04:5.0:5\n"
            "Repaired:ENGINEER:eng01:5.0:5\n"
            "ResourceEnd\n");
    EXPECT_EQ(report(0.3f, 0.0f), "ceng03");  // 0.3 is not above 0.5
    seconds(21.0);
    // 0.6 to 0 crosses both the 0.5 of the efficiency line and the end at 0; the file lists the
    // efficiency line first, so it is the one said. When the same change comes again, with eng02
    // barred for 20 s, it falls through to eng03, last said 21 s before.
    EXPECT_EQ(report(0.6f, 0.0f), "ceng02");
    EXPECT_EQ(report(0.6f, 0.4f), "");        // the same event is not said again within 20 s
    EXPECT_EQ(report(0.6f, 0.0f), "ceng03");  // another one is
    seconds(20.5);
    EXPECT_EQ(report(0.6f, 0.4f), "ceng02");
    EXPECT_EQ(report(0.1f, 0.25f), "ceng04");
    EXPECT_EQ(report(0.9f, 1.0f), "ceng01");
    // Only the player's ship reports.
    shipSetPlayer(nullptr);
    seconds(30.0);
    // The 30 s rule out the 20 s limit as the reason for the silence.
    EXPECT_EQ(report(0.9f, 1.0f), "");
}

TEST_F(ResourceReports, AFollowUpClipComesAfterItsDelay)
{
    reports("ResourceBegin:Warp\nDestroyed:ENGINEER:eng03:5.0:5:MEDICAL:med01:5.0:5:2\nResourceEnd\n");
    sfxResourceReport(system, 1.0f, 0.0f);
    sfxUpdateSpeech();
    EXPECT_EQ(playing(), Clips{"ceng03"});
    // The follow-up sits in the event queue until its delay is over, so emptying the speech queue
    // does not stop it. At 1.9 s it is not yet due; at 2.1 s it is queued as a report and takes
    // the c prefix.
    sfxStopQueued(-1, 0, 0);
    seconds(1.9);
    eventQueueRun();
    EXPECT_EQ(sfxSpeechPendingCount(), 0);
    seconds(0.2);
    eventQueueRun();
    sfxUpdateSpeech();
    EXPECT_EQ(playing(), Clips{"cmed01"});
}

// A follow-up still waiting when its game ends is not said in the next one: the player left the
// mission a second after the first report, and a new game began.
TEST_F(ResourceReports, AFollowUpOfTheLastGameIsNotSaidInTheNext)
{
    reports("ResourceBegin:Warp\nDestroyed:ENGINEER:eng03:5.0:5:MEDICAL:med01:5.0:5:2\nResourceEnd\n");
    sfxResourceReport(system, 1.0f, 0.0f);
    sfxStopQueued(-1, 0, 0);
    seconds(1.0);
    shipSetPlayer(nullptr);
    shipSetPlayer(ship.get());
    // 1.0 + 1.5 = 2.5 s is past the delay of 2 s. The same ship becomes the player again, so
    // comparing ships when the follow-up falls due would not catch it; the change in between has
    // to.
    seconds(1.5);
    eventQueueRun();
    EXPECT_EQ(sfxSpeechPendingCount(), 0) << "the last game's follow-up was queued in this one";
}

TEST(ResourceReportFile, BlocksFacingsAndMalformedLines)
{
    const std::string text = "# crew reports\n"
                             "ResourceBegin:Shield:Shields\n"
                             "Destroyed:SECURITY:secu00:5.0:5\n"
                             "ResourceEnd\n"
                             "ResourceBegin::Warp::\n"
                             "Exploded:ENGINEER:eng03:4.0:7\n"
                             "Efficiency:25:HELM:helm04:5.0:6:COMM:comm00:3.0:4:9\n"
                             "Destroyed:ENGINEER\n"
                             "ResourceEnd\n"
                             "ResourceBegin:Big\n" +
                             [] {
                                 std::string lines;
                                 for (int i = 0; i < 10; ++i) {
                                     lines += "Repaired:ENGINEER:e" + std::to_string(i) + ":5.0:5\n";
                                 }
                                 return lines;
                             }() +
                             "ResourceEnd\n";
    const std::vector<ResourceReport> records = sfxParseReports(text.data(), text.size());
    // The Shield block becomes four records, one for each facing, and with Warp and Big that makes
    // six. Each facing gets its own clips by putting its short name in front: Fwd and secu00 give
    // Fwdsecu00.
    ASSERT_EQ(records.size(), 6u);
    const char* facings[] = {"Fwd Shield", "Aft Shield", "Port Shield", "Stbd Shield"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(records[size_t(i)].name, facings[i]);
        EXPECT_EQ(records[size_t(i)].parent, "Shields");
        ASSERT_EQ(records[size_t(i)].events.size(), 1u);
    }
    EXPECT_STREQ(records[0].events[0].clip, "Fwdsecu00");
    EXPECT_STREQ(records[3].events[0].clip, "Stbdsecu00");

    const ResourceReport& warp = records[4];
    EXPECT_EQ(warp.name, "Warp");
    EXPECT_EQ(warp.parent, "");
    ASSERT_EQ(warp.events.size(), 2u);  // the line without its clip is skipped
    // Exploded is read as the destroyed kind. In the block's header the empty fields are skipped,
    // so Warp is the name and no parent is left.
    EXPECT_EQ(warp.events[0].kind, kReportDestroyed);
    EXPECT_EQ(warp.events[0].priority, 7);
    EXPECT_EQ(warp.events[0].hasSecond, 0);
    const ResourceEvent& eff = warp.events[1];
    EXPECT_EQ(eff.kind, kReportEfficiency);
    EXPECT_FLOAT_EQ(eff.threshold, 0.25f);
    EXPECT_EQ(eff.speaker, 0x10);
    EXPECT_EQ(eff.hasSecond, 1);
    EXPECT_EQ(eff.secondSpeaker, 0x20);
    EXPECT_STREQ(eff.secondClip, "comm00");
    EXPECT_FLOAT_EQ(eff.delay, 9.0f);
    EXPECT_EQ(records[5].events.size(), 8u);
}

TEST_F(CrewSpeech, AnotherPlayerShipEndsEveryLine)
{
    auto first = std::make_unique<Ship>();
    auto second = std::make_unique<Ship>();
    shipSetPlayer(first.get());
    queue(1, "m01", 5.0f);
    sfxUpdateSpeech();
    queue(2, "eng00", 5.0f);
    shipSetPlayer(first.get());
    EXPECT_EQ(sfxSpeechPlayingCount() + sfxSpeechPendingCount(), 2);
    shipSetPlayer(second.get());
    EXPECT_EQ(sfxSpeechPlayingCount() + sfxSpeechPendingCount(), 0);
    shipSetPlayer(nullptr);
}

TEST_F(CrewSpeech, CasualtiesAreReportedOncePerAttackersSystem)
{
    auto player = std::make_unique<Ship>();
    auto enemy = std::make_unique<Ship>();
    shipSetPlayer(player.get());
    // Counts the lines one casualty queues, then empties the queue so the next count starts from
    // zero. What is remembered is the attacker's system, and emptying the queue does not forget
    // it.
    auto casualty = [&] {
        sfxCasualtyReport(player.get(), enemy.get());
        const int queued = sfxSpeechPendingCount();
        sfxStopQueued(-1, 0, 0);
        return queued;
    };
    EXPECT_EQ(casualty(), 1);
    EXPECT_EQ(casualty(), 0);
    enemy->system[2] = 4;
    EXPECT_EQ(casualty(), 1);
    sfxCasualtyReport(enemy.get(), player.get());
    EXPECT_EQ(sfxSpeechPendingCount(), 0);
    (void)kMedical;
    shipSetPlayer(nullptr);
}

// The crew's memory of casualties lasts one game: the first casualty of the next game (its
// player's ship entering space) is reported even where the last game's last one came from.
TEST_F(CrewSpeech, ASecondGameHearsItsFirstCasualtyReported)
{
    auto enemy = std::make_unique<Ship>();
    auto casualty = [&](Ship* player) {
        sfxCasualtyReport(player, enemy.get());
        const int queued = sfxSpeechPendingCount();
        sfxStopQueued(-1, 0, 0);
        return queued;
    };
    auto first = std::make_unique<Ship>();
    shipSetPlayer(first.get());
    EXPECT_EQ(casualty(first.get()), 1);
    EXPECT_EQ(casualty(first.get()), 0);
    shipSetPlayer(nullptr);
    // The first ship still exists, so the second cannot have its address. The enemy has not moved,
    // so the change of player is what clears the memory.
    auto second = std::make_unique<Ship>();
    shipSetPlayer(second.get());
    EXPECT_EQ(casualty(second.get()), 1) << "the first game's report silenced the second game's";
    shipSetPlayer(nullptr);
}

}  // namespace
