/*
 * Checks named events from registration to delivery: an event is added with a handler, nevs_signal
 * queues a signal for it, and nevs_update runs the handler. The handler, record, logs into the
 * shared g_delivered, which SetUp clears along with the event table. Return codes carry the
 * verdict: 0 for accepted, 1 for refused.
 */
#include "game/script/interpret.h"
#include "game/base/nevs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nevs_test {

namespace {

std::vector<std::string> g_delivered;

void record(const char* name)
{
    g_delivered.emplace_back(name);
    // Signalling itself from inside the handler is refused: the slot is busy.
    EXPECT_EQ(nevs_signal(name), 1);
}

class NamedEventTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        nevs_free();
        nevs_initonce();
        g_delivered.clear();
    }
    void TearDown() override { nevs_free(); }
};

TEST_F(NamedEventTest, PersistentEventDeliversOneSignalPerUpdate)
{
    ASSERT_EQ(nevs_addCevent("Docked", record, 1), 0);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(nevs_signal("docked"), 0);  // names compare without regard to case
    }
    // Three queued signals give totals of 1, 2, 3 and 3 over four updates. The nested signal in
    // record must not queue, or the fourth update would deliver again.
    for (int pass = 1; pass <= 4; ++pass) {
        nevs_update();
        EXPECT_EQ(g_delivered.size(), static_cast<size_t>(pass < 3 ? pass : 3));
    }
}

TEST_F(NamedEventTest, NonPersistentEventIsFreedAfterDelivery)
{
    ASSERT_EQ(nevs_addCevent("once", record, 0), 0);
    EXPECT_EQ(nevs_signal("once"), 0);
    nevs_update();
    EXPECT_EQ(g_delivered.size(), 1u);
    // Delivery released the slot, so signalling and clearing by name both find nothing and return
    // 1.
    EXPECT_EQ(nevs_signal("once"), 1);
    EXPECT_EQ(nevs_clearevent("once"), 1);
}

TEST_F(NamedEventTest, SlotLimitAndLongNames)
{
    for (int i = 0; i < kNamedEventSlots; ++i) {
        ASSERT_EQ(nevs_addCevent(("event" + std::to_string(i)).c_str(), record, 1), 0);
    }
    EXPECT_EQ(nevs_addCevent("one-too-many", record, 1), 1);
    EXPECT_EQ(nevs_addCevent("event7", record, 0), 0);  // rebinding a used name needs no slot

    nevs_free();
    nevs_initonce();
    const std::string long_name(40, 'x');
    // The 40-character name still matches by its first 31 characters.
    ASSERT_EQ(nevs_addCevent(long_name.c_str(), record, 1), 0);
    EXPECT_EQ(nevs_signal(long_name.substr(0, 31).c_str()), 0);  // kept cut to the slot
}

TEST_F(NamedEventTest, ForgettingAProgramKeepsNativeEvents)
{
    // A made-up address that identifies the program, so nevs_update must not run here while the
    // scripted event is registered.
    auto* program = reinterpret_cast<ScriptProgram*>(0x1000);
    ASSERT_EQ(nevs_addevent("scripted", program, 3, 1), 0);
    ASSERT_EQ(nevs_addCevent("native", record, 1), 0);
    nevs_forgetProgram(program);
    EXPECT_EQ(nevs_signal("scripted"), 1);
    EXPECT_EQ(nevs_signal("native"), 0);
    // Adding an event without a handler succeeds, but signalling it is refused.
    EXPECT_EQ(nevs_addevent("no-handler", nullptr, 0, 1), 0);
    EXPECT_EQ(nevs_signal("no-handler"), 1);
}

}  // namespace

}  // namespace nevs_test
