/*
 * Checks when a ship's transporter can work on its target and which refusal is reported to the
 * player. The fixture puts two ships of different teams 100 apart, installs the transporter's
 * callbacks on the first and registers a message for each of rows 18 to 24. A test changes the
 * target, shields, output or team, runs one use pulse and reads the row at the head of the report
 * queue. Reports are posted only while a player's ship is set, so tests that expect a row call
 * shipSetPlayer first.
 */
#include "game/ship/trnsprtr.h"

#include <gtest/gtest.h>

#include "engine/object.h"
#include "game/script/handles.h"
#include "game/base/strings.h"
#include "game/ship/report.h"
#include "game/ship/resource.h"
#include "game/ship/resource_state.h"
#include "game/ship/ship.h"
#include "game/ship/ship_services.h"
#include "game/ship/team.h"
#include "tests/game/ship/power_fixture.h"

namespace {

class TransporterTest : public ::testing::Test {
protected:
    Ship* own = nullptr;
    Ship* other = nullptr;
    Resource* transporter = nullptr;

    void SetUp() override
    {
        strmgrInit();
        shipReportInit();
        own = make(1, 0.0f);
        other = make(2, 100.0f);
        transporter = testship::addTop(own, "Transporter", 0.0f);
        transporter->output = 1.0f;
        own->transporter = transporter;
        transporterInstall(own);
        for (int row = 18; row <= 24; ++row) {
            shipAddDefaultMessage(own, "Transporter", row, "Security", "Transport refused", "secu");
        }
    }
    void TearDown() override
    {
        shipReportQueueClear();
        shipSetPlayer(nullptr);
        // The models were made by hand, so they are freed and cleared while the ship list can
        // still be walked; shipFreeAll comes after.
        for (Ship* s = shipNext(nullptr); s != nullptr; s = shipNext(s)) {
            objFree(s->model);
            s->model = nullptr;
        }
        shipFreeAll();
        shipReleaseFreed();
        interpretHandlesReset();
        teamReset();
        strmgrFree();
    }
    static Ship* make(int team, float z)
    {
        Ship* s = testship::makeShip(100.0f);
        s->team = team;
        s->model = objNew();
        s->model->position.z = z;
        return s;
    }
    // Shields with six facings on the ship; all online.
    static void shields(Ship* s)
    {
        static const char* const kNames[kShieldFacings] = {"ShieldFore", "ShieldAft", "ShieldStarboard",
                                                           "ShieldPort", "ShieldTop", "ShieldBottom"};
        s->shields = testship::addTop(s, "Shields", 0.0f);
        s->shields->flags |= kResOnline;
        for (int i = 0; i < kShieldFacings; ++i) {
            Resource* f = testship::addSub(s->shields, kNames[i], 0.0f);
            f->flags |= kResOnline;
            f->charge = 10.0f;
            s->shieldFacings[i] = f;
        }
    }
    void aim()
    {
        own->targetKind = 1;
        own->targetShip = other;
        own->target = other;
    }
    // The row of the posted refusal, -1 when none was posted.
    int pulse()
    {
        // Emptying the queue first ties the head to this pulse. The pulse returns 1 even when it
        // is refused; only a status bit makes it return 0.
        shipReportQueueClear();
        EXPECT_EQ(transporterUsePulse(transporter, 0, 0), 1);
        const CrewReport* r = shipReportQueueHead();
        return r != nullptr ? r->row : -1;
    }
};

TEST_F(TransporterTest, ItNeverGoesOnlineByItself)
{
    transporter->flags |= kResOn;
    // Both power-up callbacks return 0 and clear kResOn, so the flag is set again before the
    // second one is tried.
    EXPECT_EQ(transporter->callbacks[kResPowerUp](transporter, 0, 0), 0);
    EXPECT_EQ(transporter->flags & kResOn, 0u);
    transporter->flags |= kResOn;
    EXPECT_EQ(transporter->callbacks[kResPowerUpResume](transporter, 0, 0), 0);
    EXPECT_EQ(transporter->flags & kResOn, 0u);
    for (const int slot : {kResActivateRequest, kResUseRequest, kResActivatePulse, kResUseStart, kResUseStartAlternate}) {
        EXPECT_EQ(transporter->callbacks[slot](transporter, 0, 0), 1) << slot;
    }
    // Installing on a null ship must simply do nothing.
    transporterInstall(nullptr);
}

TEST_F(TransporterTest, EachRefusalIsReportedByItsRow)
{
    shipSetPlayer(own);
    EXPECT_EQ(transporterUsePulse(transporter, 4, 0), 0) << "any status bit refuses";
    EXPECT_EQ(pulse(), 20) << "no target";
    aim();
    EXPECT_EQ(pulse(), -1) << "clear: nothing to say";
    shields(other);
    EXPECT_EQ(pulse(), 19) << "the target's shields are all up";
    // One facing down: the facing toward us decides.
    other->shieldFacings[0]->flags &= ~kResOnline;
    EXPECT_EQ(pulse(), 19) << "the aft facing, which looks at us, still stands";
    // The target stands at z = 100 and we stand at 0, so its aft facing, index 1, is the one in
    // the way. Once that is down the pulse is clear, though four facings are still up.
    other->shieldFacings[1]->flags &= ~kResOnline;
    EXPECT_EQ(pulse(), -1);
    transporter->output = 0.5f;
    EXPECT_EQ(pulse(), 22) << "too weak";
    // The output is still 0.5, which gave row 22 just above, so the silence comes from the shared
    // team alone.
    other->team = own->team;
    EXPECT_EQ(pulse(), -1) << "the same team: no message at all";
}

TEST_F(TransporterTest, WithoutAPlayersShipNothingIsPosted)
{
    aim();
    transporter->output = 0.5f;
    EXPECT_EQ(pulse(), -1);
    shipSetPlayer(own);
    EXPECT_EQ(pulse(), 22);
}

}  // namespace
