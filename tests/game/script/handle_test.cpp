/*
 * Tests the table that lets scripts refer to ships and world objects by 32-bit handles, and the
 * event handlers attached to those handles. Records enter the table through the fixture's ship()
 * and object() helpers or through shipNew, and are then converted, removed, renewed or freed. For
 * events, a script stores what its procedures receive in exported variables, and the tests read
 * them back after firing a ship callback. The variables must be declared and the script's entry
 * code run before the first event. The table is global state, so it is reset around each test.
 */
#include "game/scene/objmgr.h"
#include "game/script/handles.h"
#include "game/ship/ship.h"
#include "game/ship/ship_callbacks.h"
#include "game/ship/ship_death.h"
#include "game/ship/ship_services.h"
#include "game/base/eventq.h"
#include "script_fixture.h"

#include <cstdlib>

using namespace script_test;

namespace {

class HandleTest : public ScriptTest {
protected:
    void SetUp() override
    {
        ScriptTest::SetUp();
        // Resetting here restarts the numbering, and the tests rely on that when they expect the
        // first entry to be 0xC0000001 or 0x40000001.
        interpretHandlesReset();
    }

    void TearDown() override
    {
        // The table is emptied before the records are released, so that it holds no pointers to
        // freed memory.
        interpretHandlesReset();
        for (void* record : records_) {
            std::free(record);
        }
        ScriptTest::TearDown();
    }

    // Makes a zeroed record, so all flags start clear, and enters it in the table. The memory
    // belongs to records_ and is released in TearDown, after the test body has finished with it.
    Ship* ship(const char* name)
    {
        auto* s = static_cast<Ship*>(std::calloc(1, sizeof(Ship)));
        std::snprintf(s->name, sizeof s->name, "%s", name);
        records_.push_back(s);
        interpretAddHandle(s, kHandleTagShip);
        return s;
    }

    WorldObject* object(const char* name)
    {
        auto* o = static_cast<WorldObject*>(std::calloc(1, sizeof(WorldObject)));
        std::snprintf(o->name, sizeof o->name, "%s", name);
        records_.push_back(o);
        interpretAddHandle(o, kHandleTagObject);
        return o;
    }

    // Returns the value as signed, since scripts store plain ints. A handle such as 0xC0000001
    // reads back as -1073741823, so callers cast the handle they expect to int32_t.
    int32_t exported(const char* name)
    {
        uint16_t tag = 0;
        uint32_t value = 0;
        exportFindVariable(name, &tag, &value, nullptr);
        return static_cast<int32_t>(value);
    }

    std::vector<void*> records_;
};

// Stores the arguments of its event procedures in exported variables a, b, c, d and counts calls.
const char* kEvents = R"(
.entry
    push 0
    push $calls
    store_external
    halt
.proc one 1
    push_base
    push 0
    fetch
    push $a
    store_external
    push $calls
    fetch_external
    push 1
    op_add
    push $calls
    store_external
    push 0
    leave
.proc four 4
    push_base
    push 0
    fetch
    push $a
    store_external
    push 1
    fetch
    push $b
    store_external
    push 2
    fetch
    push $c
    store_external
    push 3
    fetch
    push $d
    store_external
    push $calls
    fetch_external
    push 1
    op_add
    push $calls
    store_external
    push 0
    leave
)";

TEST_F(HandleTest, EntriesAreNeverReusedWhileTheTableLives)
{
    Ship* a = ship("a");
    Ship* b = ship("b");
    Ship* c = ship("c");
    // A handle is a kind in the top bits plus a slot number counted from 1: 0xC0000000 for ships
    // and 0x40000000 for objects.
    EXPECT_EQ(interpretGetShipHandle(a), 0xC0000001u);
    EXPECT_EQ(interpretGetShipHandle(b), 0xC0000002u);
    interpretRemoveHandle(b, kHandleTagShip);
    EXPECT_EQ(interpretGetShip(0xC0000001u), a);
    EXPECT_EQ(interpretGetShip(0xC0000003u), c);
    Ship* d = ship("d");
    // Slot 2 is free by now, but the new ship gets slot 4. Reusing the slot would let a script's
    // old handle for b name another ship.
    EXPECT_EQ(interpretGetShipHandle(d), 0xC0000004u);
    EXPECT_EQ(interpretGetShipHandle(b), 0u);
    // The count covers live entries and not slots: four were added and one removed.
    EXPECT_EQ(interpretHandleCount(), 3);
    WorldObject* o = object("buoy");
    // Objects and ships share one numbering, so the first object here gets slot 5.
    EXPECT_EQ(interpretGetObjectHandle(o), 0x40000005u);
    EXPECT_EQ(interpretGetHandle(o), 0x40000005u);
    EXPECT_EQ(interpretGetHandle(d), 0xC0000004u);
    EXPECT_EQ(interpretAddHandle(o, 3), -1);
}

TEST_F(HandleTest, ConversionsByHandle)
{
    Ship* s = ship("Enterprise");
    WorldObject* o = object("Planet");
    Ship* gone = ship("gone");
    interpretRemoveHandle(gone, kHandleTagShip);
    struct Case {
        uint32_t handle;
        Ship* get_ship;
        Ship* lookup_ship;
        WorldObject* find_obj;
        int valid;
    };
    // Slot 1 holds the ship, slot 2 the object and slot 3 a removed ship. Conversion goes by the
    // kind stored in the entry, so 0x40000001 still finds the ship. Validity asks only whether the
    // slot is in use: 0xC0000002 is valid although no ship can be got from it.
    const Case cases[] = {
        {0xC0000001u, s, s, nullptr, 1},
        {0x80000001u, s, nullptr, nullptr, 0},  // bit 31 alone: only the lenient conversion
        {0x40000001u, s, s, nullptr, 1},
        {0x40000002u, nullptr, nullptr, o, 1},
        {0xC0000002u, nullptr, nullptr, nullptr, 1},
        {0xC0000003u, nullptr, nullptr, nullptr, 0},  // zeroed entry
        {0x40000003u, nullptr, nullptr, nullptr, 0},
        {0xC0000004u, nullptr, nullptr, nullptr, 0},  // beyond the table
        {0xC0000000u, nullptr, nullptr, nullptr, 0},
        {0, nullptr, nullptr, nullptr, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(interpretGetShip(c.handle), c.get_ship) << std::hex << c.handle;
        EXPECT_EQ(interpretLookupShip(c.handle), c.lookup_ship) << std::hex << c.handle;
        EXPECT_EQ(interpretGetShipForNet(c.handle), c.lookup_ship) << std::hex << c.handle;
        EXPECT_EQ(interpretFindObj(c.handle), c.find_obj) << std::hex << c.handle;
        EXPECT_EQ(interpretIsValidHandle(c.handle), c.valid) << std::hex << c.handle;
    }
    EXPECT_EQ(interpretIsLiveShipHandle(0xC0000001u), 1);
    s->flags |= kShipDeletePending;
    EXPECT_EQ(interpretIsLiveShipHandle(0xC0000001u), 0);
    // Plain assignment drops the delete-pending flag set above, so this checks that dying is
    // enough on its own.
    s->flags = kShipDying;
    EXPECT_EQ(interpretIsLiveShipHandle(0xC0000001u), 0);
    EXPECT_EQ(interpretIsLiveShipHandle(0x40000002u), 0);
}

TEST_F(HandleTest, NameLookupTakesTheFirstEntryWhateverItsKind)
{
    object("Station");
    ship("station");
    ship("Raider");
    // Case is ignored and the lowest slot wins, so the object in slot 1 hides the ship of the same
    // name in slot 2.
    EXPECT_EQ(interpretFindObjHandle("STATION"), 0x40000001u);
    EXPECT_EQ(interpretFindObjHandle("raider"), 0xC0000003u);
    // Only a whole name matches; 0 means that nothing was found.
    EXPECT_EQ(interpretFindObjHandle("Raid"), 0u);
}

TEST_F(HandleTest, ShipEventsReachTheirHandlersWithTheirArguments)
{
    // Procedure 1 of this script takes one argument and procedure 2 takes four. A handler runs
    // only if its procedure's count equals the number of arguments the event passes.
    ScriptProgram* p = start(kEvents);
    for (const char* name : {"a", "b", "c", "d", "calls"}) {
        ASSERT_EQ(exportDeclareVariable(p, name), 0);
    }
    // Runs the entry code, which sets calls to 0 through store_external, so the variables have to
    // be declared before this.
    interpretRunAll();
    Ship* target = ship("target");
    Ship* attacker = ship("attacker");
    Ship* bystander = ship("bystander");
    const uint32_t handle = interpretGetShipHandle(target);
    interpretSetDamageHandler(handle, p, 2);

    struct Case {
        float amount;
        int32_t seen;
    };
    // The script sees the amount as an int cut toward zero, so 12.9 gives 12 and -3.7 gives -3.
    // The amount 3.0e12 does not fit in 32 bits and is held at INT32_MAX, where a plain cast would
    // be undefined.
    for (const Case& c : {Case{12.9f, 12}, Case{-3.7f, -3}, Case{3.0e12f, INT32_MAX}}) {
        shipCallDamageCallbacks(target, 7, c.amount, attacker);
        EXPECT_EQ(exported("a"), static_cast<int32_t>(handle));
        EXPECT_EQ(exported("b"), c.seen) << c.amount;  // the amount comes before the type
        EXPECT_EQ(exported("c"), 7);
        EXPECT_EQ(exported("d"), static_cast<int32_t>(interpretGetShipHandle(attacker)));
    }
    EXPECT_EQ(exported("calls"), 3);

    // No handler of its own and no default: no call.
    shipCallDamageCallbacks(bystander, 1, 5.0f, nullptr);
    EXPECT_EQ(exported("calls"), 3);
    // The default slot serves every ship without its own.
    interpretSetDefaultShipHandler(kShipEventDisable, p, 2);
    interpretSetDefaultShipHandler(kShipEventBoarded, p, 2);
    shipCallDisableCallbacks(bystander, 1);
    EXPECT_EQ(exported("calls"), 3);  // disable passes two arguments: the count does not match
    // Death passes only the ship's handle, which fits procedure 1, so this default does run and
    // raises calls from 3 to 4.
    interpretSetDefaultShipHandler(kShipEventDeath, p, 1);
    shipCallDiedCallbacks(bystander);
    EXPECT_EQ(exported("calls"), 4);
    EXPECT_EQ(exported("a"), static_cast<int32_t>(interpretGetShipHandle(bystander)));

    // Delete: the handler sees the ship's handle.
    interpretSetDeleteHandler(handle, p, 1);
    shipCallDeleteCallbacks(target);
    EXPECT_EQ(exported("calls"), 5);
    EXPECT_EQ(exported("a"), static_cast<int32_t>(handle));
}

TEST_F(HandleTest, FreedShipKeepsItsHandleForItsDeleteHandlerOnly)
{
    ScriptProgram* p = start(kEvents);
    for (const char* name : {"a", "calls"}) {
        ASSERT_EQ(exportDeclareVariable(p, name), 0);
    }
    interpretRunAll();
    // shipNew enters the ship in the table itself, so no interpretAddHandle call is needed here.
    Ship* s = shipNew();
    const uint32_t handle = interpretGetShipHandle(s);
    ASSERT_NE(handle, 0u);
    interpretSetDeleteHandler(handle, p, 1);
    // The delete handler has to run while the handle is still known, because the handle is the
    // only thing it receives. The entry is cleared after that, before shipFree returns.
    shipFree(s);
    EXPECT_EQ(exported("calls"), 1);
    EXPECT_EQ(exported("a"), static_cast<int32_t>(handle));
    // The record is released later; its handle already names nothing.
    EXPECT_EQ(interpretGetShip(handle), nullptr);
    EXPECT_EQ(interpretIsValidHandle(handle), 0);
    shipReleaseFreed();
    interpretFreeHandles();  // nothing left to touch
}

TEST_F(HandleTest, HulkRunsItsDeathHandlerOnceAndLosesItsHandleAndIndex)
{
    ScriptProgram* p = start(kEvents);
    for (const char* name : {"a", "calls"}) {
        ASSERT_EQ(exportDeclareVariable(p, name), 0);
    }
    interpretRunAll();
    Ship* s = shipNew();
    s->scale = 2.0f;  // stays a burning hulk
    shipSetIndex(s, "X1");
    const uint32_t handle = interpretGetShipHandle(s);
    interpretSetDeathHandler(handle, p, 1);
    // The death handler is given the old handle, and only then does the ship move to a new entry.
    // In the other order the handler would get a handle the script has never seen, or not be found
    // at all.
    shipHulkify(s, -1.0f);
    EXPECT_EQ(exported("calls"), 1);
    EXPECT_EQ(exported("a"), static_cast<int32_t>(handle));
    EXPECT_EQ(interpretGetShip(handle), nullptr);
    EXPECT_EQ(shipGetIndex(s), nullptr);
    const uint32_t renewed = interpretGetShipHandle(s);
    EXPECT_NE(renewed, handle);
    EXPECT_EQ(interpretGetShip(renewed), s);
    // A later death of the hulk finds no handler of the ship it was.
    shipCallDiedCallbacks(s);
    EXPECT_EQ(exported("calls"), 1);
    // This ship came from shipNew and is not in records_, so the test has to free it, release its
    // memory and empty the event queue itself.
    shipFreeAll();
    shipReleaseFreed();
    eventQueueFree();
}

TEST_F(HandleTest, RenewedShipGetsAFreshHandleWithoutItsHandlers)
{
    ScriptProgram* p = start(kEvents);
    Ship* s = ship("hulk");
    const uint32_t old_handle = interpretGetShipHandle(s);
    interpretSetDeathHandler(old_handle, p, 1);
    // Renewing clears slot 1 and enters the same ship again in slot 2. Handlers belong to the
    // entry and not to the ship, so the new handle starts with none.
    interpretRenewShipHandle(s);
    const uint32_t new_handle = interpretGetShipHandle(s);
    EXPECT_EQ(new_handle, 0xC0000002u);
    EXPECT_EQ(interpretGetShip(old_handle), nullptr);
    ScriptCallbackPair pair{};
    EXPECT_EQ(interpretGetDeathHandler(new_handle, &pair), 0);
    EXPECT_EQ(interpretGetDeathHandler(old_handle, &pair), 0);
    Ship stray{};
    interpretRenewShipHandle(&stray);  // no entry: left alone
    // Still one entry: the renewed ship replaced its old one, and the unregistered stray was not
    // added.
    EXPECT_EQ(interpretHandleCount(), 1);
}

TEST_F(HandleTest, FreedProgramLeavesNoHandlerBehind)
{
    ScriptProgram* keep = start(kEvents, "keep.int");
    ScriptProgram* gone = load(kEvents, "gone.int");
    forget(gone);
    Ship* s = ship("s");
    const uint32_t handle = interpretGetShipHandle(s);
    // The freed program is registered in every kind of place used here: a ship's own handler, a
    // default handler, the alert handler, and an AI slot of one ship and of the defaults. A
    // reference left in any of them would later start a program that no longer exists.
    interpretSetDeathHandler(handle, gone, 1);
    interpretSetBoardedHandler(handle, keep, 2);
    interpretSetDefaultShipHandler(kShipEventBoarded, gone, 2);
    interpretSetDefaultShipHandler(kShipEventDeath, keep, 1);
    interpretSetAlertHandler(gone, 1);
    ASSERT_EQ(interpretSetShipAICallback(s, "TerrainEnteredCallback", gone, 1), 1);
    // A null ship selects the default AI slots, which serve ships without a callback of their own.
    ASSERT_EQ(interpretSetShipAICallback(nullptr, "SetAIPlanDoneCallback", gone, 1), 1);
    interpretFreeProgram(gone);

    ScriptCallbackPair pair{};
    // This asks for the ship's own handler only. The default death handler set by keep does not
    // show up here, although it is still in place.
    EXPECT_EQ(interpretGetDeathHandler(handle, &pair), 0);
    EXPECT_EQ(interpretGetBoardedHandler(handle, &pair), 1);
    EXPECT_EQ(pair.program, keep);
    EXPECT_EQ(interpretGetDefaultShipHandler(kShipEventBoarded, &pair), 0);
    EXPECT_EQ(interpretGetDefaultShipHandler(kShipEventDeath, &pair), 1);
    EXPECT_EQ(interpretGetAlertHandler(&pair), 0);
    EXPECT_EQ(interpretGetShipCallback(s, 1, &pair), 0);
    EXPECT_EQ(interpretGetShipCallback(nullptr, 0, &pair), 0);
}

TEST_F(HandleTest, AIEventSlotsByNameWithDefaults)
{
    ScriptProgram* p = start(kEvents);
    Ship* s = ship("s");
    Ship* other = ship("other");
    ScriptCallbackPair pair{};
    // Names match without regard to case, and slot 1 is the one for TerrainEnteredCallback.
    EXPECT_EQ(interpretSetShipAICallback(s, "terrainenteredcallback", p, 2), 1);
    ASSERT_EQ(interpretGetShipCallback(s, 1, &pair), 1);
    EXPECT_EQ(pair.procedure, 2);
    EXPECT_EQ(interpretSetShipAICallback(s, "TerrainEntered", p, 1), 0);  // a prefix names nothing
    // The rejected call must leave the earlier handler alone, so procedure 2 is still there and
    // not 1.
    ASSERT_EQ(interpretGetShipCallback(s, 1, &pair), 1);
    EXPECT_EQ(pair.procedure, 2);
    EXPECT_EQ(interpretGetShipCallback(other, 1, &pair), 0);
    // Handle 0 sets the default slot. This call returns null on success and an error text on
    // failure.
    EXPECT_EQ(interpretAddEventHandlerToShip(0, "TerrainExitedCallback", p, 1), nullptr);
    ASSERT_EQ(interpretGetShipCallback(other, 2, &pair), 1);  // the default serves it
    EXPECT_EQ(pair.procedure, 1);
    EXPECT_EQ(interpretAddEventHandlerToShip(interpretGetShipHandle(other), "SetAIPlanDoneCallback", p, 2),
              nullptr);
    ASSERT_EQ(interpretGetShipCallback(other, 0, &pair), 1);
    // Slot 9 was never filled, so the handle names no ship. The call reports that and does not
    // fall back to the defaults as handle 0 does.
    EXPECT_STREQ(interpretAddEventHandlerToShip(0x40000009u, "SetAIPlanDoneCallback", p, 2),
                 "interpretAddEventHandlerToShip:  Invalid ship.");
    interpretClearShipCallbacks(other, p);
    // Slot 0 has no default in this test, so once the ship's own callback is cleared nothing is
    // found.
    EXPECT_EQ(interpretGetShipCallback(other, 0, &pair), 0);
    EXPECT_EQ(interpretGetShipCallback(other, 5, &pair), 0);
}

TEST_F(HandleTest, FreeingTheTableDeletesShipsStillInIt)
{
    Ship* s = ship("left over");
    interpretFreeHandles();
    // The record is still readable because it came from the ship() helper, which keeps its memory
    // until TearDown.
    EXPECT_NE(s->flags & kShipDeletePending, 0u);
    EXPECT_EQ(interpretHandleCount(), 0);
    EXPECT_EQ(interpretGetShipHandle(s), 0u);
    Ship* next = ship("next");
    EXPECT_EQ(interpretGetShipHandle(next), 0xC0000001u);  // numbering starts again
}

}  // namespace
