// The console's crew status messages: "sm N" queues the station voice line N as a crew report.
#include "game/ai/core/aiconsole.h"

#include <gtest/gtest.h>

#include <string>

#include "game/ship/ship.h"
#include "tests/game/sound/sfx_fixture.h"
#include "tests/support/ai_world.h"

namespace {

class AIConsoleSpeech : public sfxtest::SfxFixture {
protected:
    void SetUp() override
    {
        SfxFixture::SetUp();
        sfxSetSetting(kSfxCrewReports, 1);
        load(sfxtest::line("WEAPONS_CLOAK", "DETAIL_LOW", "NO_ALTERNATE", "cloak:40"));
        world = new aiworld::World;
        shipSetPlayer(world->AddShip("Alpha", 1, RVector()));
    }
    void TearDown() override
    {
        shipSetPlayer(nullptr);
        delete world;
        sfxStopQueued(-1, 0, 0);
        SfxFixture::TearDown();
    }
    aiworld::World* world = nullptr;
};

TEST_F(AIConsoleSpeech, StatusMessagesQueueTheirStationLineAndOthersNothing)
{
    struct Case {
        const char* line;
        const char* clip;  // nullptr: nothing queued
    };
    // The clips as played: the speech layer puts the race letter of the player's ship ("c") first.
    const Case cases[] = {
        {"sm 0", "ceng00"},
        {"sm 4", "ceng04"},
        {"sm 5", "chelm00"},
        {"sm 12", "ccomm00"},
        {"sm 27", "csecu14"},
        {"sm 28", "cmed00"},
        {"StatusMessage 43", "ccomp03"},
        {"sm 44", nullptr},
        {"sm -1", nullptr},
    };
    for (const Case& c : cases) {
        sfxStopQueued(-1, 0, 0);
        EXPECT_EQ(aiConsoleCommandForPlayer(c.line), 1) << c.line;
        EXPECT_EQ(sfxSpeechPendingCount(), c.clip != nullptr ? 1 : 0) << c.line;
        if (c.clip != nullptr) {
            sfxUpdateSpeech();
            ASSERT_EQ(sfxSpeechPlayingCount(), 1) << c.line;
            EXPECT_EQ(std::string(sfxSpeechPlayingClip(0)), c.clip) << c.line;
        }
    }
}

}  // namespace
