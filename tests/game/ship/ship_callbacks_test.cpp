// Built on its own, not batched with the other test files: its file-local names repeat theirs.
#include "game/ship/ship_callbacks.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Each callback appends one character, so the string records which callbacks ran and in what
// order.
std::string g_calls;

void a(Ship*)
{
    g_calls += 'A';
}
void b(Ship*)
{
    g_calls += 'B';
}
void c(Ship*)
{
    g_calls += 'C';
}
// Changes the table while it is being walked, as addsC does. addsC registers one more entry every
// time it runs.
void removesB(Ship*)
{
    g_calls += 'R';
    shipRemoveDiedCallback(b);
}
void addsC(Ship*)
{
    g_calls += '+';
    shipAddDiedCallback(c);
}
void disabled(Ship*, int state)
{
    g_calls += static_cast<char>('0' + state);
}
// Writes T only if the event arrives with its top bit intact; a '?' in the log means an argument
// was changed on the way.
void boarded(Ship*, Ship*, unsigned event)
{
    g_calls += event == 0x80000000u ? 'T' : '?';
}
void damaged(Ship*, int type, float amount, Ship*)
{
    g_calls += type == 2 && amount == 1.5f ? 'D' : '?';
}

// The callback tables are global, so they are emptied before and after each test.
class ShipCallbacksTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        shipClearCallbacks();
        g_calls.clear();
    }
    void TearDown() override { shipClearCallbacks(); }
};

TEST_F(ShipCallbacksTest, ARemovedSlotIsReusedFirst)
{
    shipAddDeleteCallback(a);
    shipAddDeleteCallback(b);
    shipRemoveDeleteCallback(a);
    shipAddDeleteCallback(c);
    shipCallDeleteCallbacks(nullptr);
    EXPECT_EQ(g_calls, "CB") << "C takes slot 0 and runs before B";
}

TEST_F(ShipCallbacksTest, DuplicatesRunTwiceAndOneRemovalLeavesOne)
{
    // Registering does not look for duplicates, and each removal clears a single slot.
    shipAddDiedCallback(a);
    shipAddDiedCallback(a);
    shipCallDiedCallbacks(nullptr);
    EXPECT_EQ(g_calls, "AA");
    shipRemoveDiedCallback(a);
    shipRemoveDiedCallback(b);  // not registered: nothing
    g_calls.clear();
    shipCallDiedCallbacks(nullptr);
    EXPECT_EQ(g_calls, "A");
}

TEST_F(ShipCallbacksTest, ChangesDuringACallApplyToSlotsNotYetReached)
{
    shipAddDiedCallback(removesB);
    shipAddDiedCallback(b);
    shipAddDiedCallback(addsC);
    // In the first call slot 0 empties slot 1, and slot 2 then puts C there, behind the walk. In
    // the second call C runs from slot 1, nothing is left for R to remove, and the new C goes to
    // slot 3, ahead of the walk.
    shipCallDiedCallbacks(nullptr);
    EXPECT_EQ(g_calls, "R+") << "B was removed before its turn; C landed in slot 1, already passed";
    g_calls.clear();
    shipCallDiedCallbacks(nullptr);
    EXPECT_EQ(g_calls, "RC+C") << "this time C lands in slot 3, not yet reached";
}

TEST_F(ShipCallbacksTest, EveryTableCarriesItsArguments)
{
    shipAddDisableCallback(disabled);
    shipAddBoardedCallback(boarded);
    shipAddDamageCallback(damaged);
    shipCallDisableCallbacks(nullptr, 1);
    shipCallDisableCallbacks(nullptr, 0);
    shipCallBoardedCallbacks(nullptr, nullptr, 0x80000000u);
    shipCallDamageCallbacks(nullptr, 2, 1.5f, nullptr);
    EXPECT_EQ(g_calls, "10TD");
    shipRemoveDisableCallback(disabled);
    shipRemoveBoardedCallback(boarded);
    shipRemoveDamageCallback(damaged);
    g_calls.clear();
    shipCallDisableCallbacks(nullptr, 1);
    shipCallBoardedCallbacks(nullptr, nullptr, 0);
    shipCallDamageCallbacks(nullptr, 2, 1.5f, nullptr);
    EXPECT_EQ(g_calls, "");
}

TEST_F(ShipCallbacksTest, TheThirtyThirdRegistrationEndsTheProgram)
{
    for (int i = 0; i < kShipCallbackSlots; ++i) {
        shipAddDamageCallback(damaged);
    }
    // The exit happens in a child process, so this process carries on with the damage table still
    // full. The died table can be filled afterwards because each table has its own slots.
    EXPECT_EXIT(shipAddDamageCallback(damaged), ::testing::ExitedWithCode(1), "");
    for (int i = 0; i < kShipCallbackSlots; ++i) {
        shipAddDiedCallback(a);
    }
    EXPECT_EXIT(shipAddDiedCallback(a), ::testing::ExitedWithCode(1), "");
}

}  // namespace
