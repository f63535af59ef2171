// The voice layer: priorities, lines that end without sound on a timed event, the sound's own
// end, and mission speech opened from the mission's database.
#include "game/sound/voice.h"

#include "game/script/dialog.h"
#include "game/base/clock.h"
#include "game/base/eventq.h"
#include "game/base/misc.h"
#include "game/base/driver.h"
#include "tests/game/sound/sfx_fixture.h"
#include "tests/support/debug_capture.h"
#include "tests/support/fake_clock.h"
#include "tools/pack.h"
#include "zwk/debug.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using namespace sfxtest;

namespace {

// One entry for each line that ended, in order: the value given to play and the code passed to the
// callback. It outlives a test, so SetUp empties it.
std::vector<std::pair<intptr_t, int>> g_done;

void done(void* value, int code)
{
    g_done.emplace_back(reinterpret_cast<intptr_t>(value), code);
}

// Carries a small number through the callback's void pointer; done turns it back into the number.
// The result is a label and must not be dereferenced.
void* tag(intptr_t n)
{
    return reinterpret_cast<void*>(n);
}

constexpr int kMemoryFreed = 5;  // memory, free when finished: the ships' message queue

class VoiceLines : public SfxFixture {
protected:
    void SetUp() override
    {
        SfxFixture::SetUp();
        // The fake clock goes in before timeReset, and TearDown takes it out before its own reset,
        // so each reset sees the clock that will be used next.
        testclock::install(1000);
        timeReset();
        g_done.clear();
        testdebug::text.clear();
        debug_set_output(testdebug::capture);
        // Lines are refused outside space, so without this every play would return 0.
        mainSetInSpace(1);
        voiceInit();
        g_disk["a"] = std::vector<uint8_t>(4000, 200);
        g_disk["b"] = std::vector<uint8_t>(4000, 60);
    }
    void TearDown() override
    {
        voiceShutdown();
        sfxSetSetting(kSfxVoiceVolume, 0);
        // The flag can only be toggled, so it is tested first; an unconditional toggle would
        // switch voice off for the next test whenever it was already on.
        if ((dialogGetFlags() & kDialogNoVoice) != 0) {
            dialogToggleFlags(kDialogNoVoice);
        }
        mainSetInSpace(0);
        miscRemoveMissionData();
        eventQueueFree();
        debug_set_output(nullptr);
        SfxFixture::TearDown();
        testclock::uninstall();
        timeReset();
    }
    static int play(const char* file, int priority, intptr_t value, Sound** slot = nullptr)
    {
        return voicePlay(file, slot, kMemoryFreed, 0, priority, done, tag(value));
    }
    // Moves the fake clock and then runs the event queue, so an ending that falls due in the span
    // has reached g_done before the next check.
    static void after(uint32_t ms)
    {
        testclock::advance(ms);
        eventQueueRun();
    }
};

using Done = std::vector<std::pair<intptr_t, int>>;

// Against a playing line of priority 3, new lines of 3 and 4 are refused and 2 takes over. Zero
// interrupts even another zero, as values 4 and 5 show. A refused line never reaches the callback,
// which is why value 2 is absent from g_done.
TEST_F(VoiceLines, ALowerNumberOrZeroInterruptsAndEveryLineEndsOnce)
{
    Sound* slot = nullptr;
    ASSERT_EQ(play("a", 3, 1, &slot), 1);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(voiceGetPriority(), 3);
    EXPECT_EQ(voiceEndTime(), 0);
    // Starts as a copy of a non-null pointer, so the null check afterwards proves that a refusal
    // writes to the caller's slot.
    Sound* refused = slot;
    EXPECT_EQ(play("b", 3, 2, &refused), 0);
    EXPECT_EQ(refused, nullptr);
    EXPECT_EQ(play("b", 4, 2), 0);
    EXPECT_TRUE(g_done.empty());
    ASSERT_EQ(play("b", 2, 3), 1);
    EXPECT_EQ(slot, nullptr) << "the interrupted line's sound was freed and its slot cleared";
    EXPECT_EQ(g_done, (Done{{1, 1}}));
    ASSERT_EQ(play("a", 0, 4), 1);
    ASSERT_EQ(play("b", 0, 5), 1);
    EXPECT_EQ(g_done, (Done{{1, 1}, {3, 1}, {4, 1}}));
    EXPECT_EQ(voiceGetPriority(), 0);
    voiceStop();
    EXPECT_EQ(g_done.back(), (std::pair<intptr_t, int>{5, 1}));
    // The idle priority is the largest int, so any ordinary priority counts as lower and can
    // start.
    EXPECT_EQ(voiceGetPriority(), 0x7FFFFFFF);
    voiceStop();
    voiceCancel();
    EXPECT_EQ(g_done.size(), 4u) << "an idle layer has nothing to end";
}

TEST_F(VoiceLines, ASoundedLineEndsWhenItsSoundFinishesAtTheVoiceVolume)
{
    sfxSetSetting(kSfxVoiceVolume, 20000);
    Sound* slot = nullptr;
    ASSERT_EQ(play("a", 0, 7, &slot), 1);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->volume, 20000);
    // Mixing runs the recording to its end. That alone ends the line: no time passes on the fake
    // clock and no event is run.
    mix(8000);
    EXPECT_EQ(slot, nullptr);
    EXPECT_EQ(g_done, (Done{{7, 1}}));
    // With no line left the end time is INT32_MAX, whereas it is 0 while one is playing.
    EXPECT_EQ(voiceEndTime(), INT32_MAX);
}

TEST_F(VoiceLines, SoundlessLinesEndAfterTheRecordingsLengthOrTwoSeconds)
{
    struct Case {
        const char* name;
        size_t bytes;  // 0: no such file
        bool voiceOff;
        uint32_t ms;
        const char* printed;
    };
    // Lengths follow from 44100 bytes a second: 88200 bytes last 2 seconds. The long recording has
    // 2646000 bytes, and 1000 times that is 2646000000, above the signed 32-bit limit of
    // 2147483647. A missing file has no length to use, so it gets two seconds whether voice is on
    // or off, and prints no end time.
    const Case cases[] = {
        {"two", 88200, true, 2000, "Setting audio end time to 2.000000\n"},
        // Past 48 s the length in milliseconds passes 32 bits when multiplied.
        {"long", 44100 * 60, true, 60000, "Setting audio end time to 60.000000\n"},
        {"missing", 0, false, 2000, nullptr},
        {"missing", 0, true, 2000, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.voiceOff ? " voice off" : ""));
        g_done.clear();
        testdebug::text.clear();
        if (c.bytes > 0) {
            g_disk[c.name] = std::vector<uint8_t>(c.bytes, 128);
        }
        if (((dialogGetFlags() & kDialogNoVoice) != 0) != c.voiceOff) {
            dialogToggleFlags(kDialogNoVoice);
        }
        // A made-up non-null value, so that finding null afterwards shows the slot was written.
        Sound* slot = reinterpret_cast<Sound*>(tag(1));
        ASSERT_EQ(play(c.name, 0, 9, &slot), 1);
        EXPECT_EQ(slot, nullptr);
        EXPECT_EQ(voiceEndTime(), 0) << "a soundless line counts as playing";
        if (c.printed != nullptr) {
            EXPECT_NE(testdebug::text.find(c.printed), std::string::npos) << testdebug::text;
        } else {
            EXPECT_EQ(testdebug::text.find("Setting audio end time"), std::string::npos);
        }
        // The frame clock counts in seconds: a millisecond either way is rounding.
        after(c.ms - 5);
        EXPECT_TRUE(g_done.empty());
        // The first step stopped 5 ms short of the end and this one goes 5 ms past it. The 5000 ms
        // that follow show the event does not fire twice.
        after(10);
        EXPECT_EQ(g_done, (Done{{9, 1}}));
        after(5000);
        EXPECT_EQ(g_done.size(), 1u);
        EXPECT_EQ(voiceGetPriority(), 0x7FFFFFFF);
    }
}

// Counting from the first play, that line would end at 2000 ms but is stopped at 1000, when the
// second starts and becomes due at 3000. The check at 2500 lies between the two, so a leftover
// event would show up there; by 3100 the second has ended by itself.
TEST_F(VoiceLines, StoppingASoundlessLineRemovesItsEvent)
{
    ASSERT_EQ(play("missing", 0, 1), 1);
    after(1000);
    voiceStop();
    EXPECT_EQ(g_done, (Done{{1, 1}}));
    ASSERT_EQ(play("missing", 0, 2), 1);
    after(1500);
    EXPECT_EQ(g_done.size(), 1u) << "the first line's event would have ended the second line early";
    after(600);
    EXPECT_EQ(g_done, (Done{{1, 1}, {2, 1}}));
    // Cancelling acts on a pending soundless line too.
    ASSERT_EQ(play("missing", 0, 3), 1);
    voiceCancel();
    EXPECT_EQ(g_done.back(), (std::pair<intptr_t, int>{3, 1}));
}

TEST_F(VoiceLines, RefusedOutsideSpaceOrWhenDisabled)
{
    mainSetInSpace(0);
    EXPECT_EQ(play("a", 0, 1), 0);
    mainSetInSpace(1);
    voiceSetEnabled(0);
    EXPECT_EQ(play("a", 0, 1), 0);
    voiceSetEnabled(1);
    ASSERT_EQ(play("a", 0, 2), 1);
    voiceSetEnabled(0);
    EXPECT_EQ(g_done, (Done{{2, 1}})) << "switching voice off ends the line";
}

// The default open records which database was current when it was asked.
DbDatabase* g_openedOn = nullptr;

// Notes the current database at the moment of opening, then hands over to memOpen so the open
// still goes ahead as usual.
SoundHandle recordingOpen(const char* name, int mode)
{
    g_openedOn = db_get_current_database();
    return memOpen(name, mode);
}

TEST_F(VoiceLines, MissionSpeechIsOpenedFromTheMissionDatabase)
{
    DbDatabase* main = db_get_current_database();
    std::vector<uint8_t> file;
    std::string error;
    ASSERT_TRUE(pack::build_archive({pack::Input{"only.txt", {'m'}}}, file, &error)) << error;
    fs::create_directories(dir / "sounds" / "M03");
    ASSERT_TRUE(pack::write_file((dir / "sounds" / "M03" / "M03.DAT").string(), file));
    // The mission number is set before the update, and the archive is already in place under M03,
    // the folder for mission 3.
    miscSetCurrentMission(3);
    miscUpdateMissionData();
    soundSetDefaultFileIO(recordingOpen, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    voiceInit();
    struct Case {
        const char* name;
        bool mission;
    };
    // The mission database is used for names in the voice folder, with either slash, that go on
    // with m or N and two digits. One digit, no folder, or another letter in front keeps the main
    // database.
    for (const Case& c : {Case{"voice\\m01x.acm", true}, Case{"voice/N77.acm", true}, Case{"voice\\m1x.acm", false},
                          Case{"m01x.acm", false}, Case{"voice\\dm01.acm", false}}) {
        SCOPED_TRACE(c.name);
        g_openedOn = nullptr;
        voiceOpenFile(c.name, 0x8000);
        EXPECT_EQ(g_openedOn != main, c.mission);
        // The switch lasts only for the open: the main database is current again afterwards,
        // whichever one was used.
        EXPECT_EQ(db_get_current_database(), main);
    }
}

}  // namespace
