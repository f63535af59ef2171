// Shared set-up of the tests of the scripts' ship functions: a fresh interpreter over the demo's
// data (its ships and world objects, written by our tools), ships loaded by catalogue name, and
// programs assembled around a body and run to their end.
#pragma once

#include "engine/engine.h"
#include "engine/math.h"
#include "engine/object.h"
#include "game/qvnet/session.h"
#include "game/scene/objmgr.h"
#include "game/script/handles.h"
#include "game/script/shipops.h"
#include "game/base/datafile.h"
#include "game/base/eventq.h"
#include "game/shell/main.h"
#include "game/base/tracked.h"
#include "game/ship/ship.h"
#include "game/ship/ship_catalog.h"
#include "game/ship/ship_module.h"
#include "game/space/location.h"
#include "script_fixture.h"
#include "tests/support/scratch.h"
#include "zwk/db.h"

#include <filesystem>
#include <string>

namespace script_test {

class ShipScriptTest : public ScriptTest {
protected:
    static std::filesystem::path demo()
    {
        static const std::filesystem::path folder = testtmp::layOutDemo("ship_script");
        return folder;
    }

    void SetUp() override
    {
        ScriptTest::SetUp();
        ASSERT_FALSE(demo().empty()) << "scripts/demo failed";
        mathInitTables();
        ASSERT_TRUE(testtmp::openDemoDatabase(demo()));
        shipCatalogInit();
        shipModuleInit();
        objmgrLoadDefinitions();
        objmgrStartObjects();
        mainSetFrameMs(50);
        // Ships are made where the game is: the first system, as every test leaves it, not the
        // nowhere of a fresh program.
        const int zero[3] = {};
        spaceSetCurrentLocation(zero, zero);
    }

    void TearDown() override
    {
        netEndLocalSession();
        shipFreeAll();
        shipReleaseFreed();
        objmgrShutdown();
        shipCatalogShutdown();
        shipModuleShutdown();
        eventQueueFree();
        ScriptTest::TearDown();
        interpretHandlesReset();
        engineResetCallbacks();
        interpretSetPathHook(nullptr);
        trackedCloseAll();
        db_shutdown();
        mainResolvePathReset();
        mainResetFrameState();
        spaceResetLocation();
    }

    // A demo ship at a point; its handle.
    uint32_t ship(float x = 0.0f, float y = 0.0f, float z = 0.0f, const char* name = "TVS Vanguard")
    {
        const uint32_t handle = interpretLoadShipAt(name, x, y, z);
        EXPECT_NE(handle, 0u) << name;
        return handle;
    }

    Ship* at(uint32_t handle) { return interpretGetShip(handle); }

    // A demo world object of the given object-manager type at a point; its handle.
    uint32_t object(int type, float x = 0.0f, float y = 0.0f, float z = 0.0f)
    {
        const uint32_t handle = interpretLoadObject("Nav Beacon");
        EXPECT_NE(handle, 0u);
        WorldObject* o = interpretFindObj(handle);
        if (o != nullptr) {
            objmgrSetType(o, type);
            objSetPosition(objmgrGetObject3D(o), x, y, z);
        }
        return handle;
    }

    // A handle as the assembler's int literal.
    static std::string lit(uint32_t handle) { return std::to_string(static_cast<int32_t>(handle)); }

    // Runs `body` (then halt) to its end; true when it halted without a run error.
    bool runs(const std::string& body, const std::string& procedures = "")
    {
        last_ = load(".entry\n" + body + "\n halt\n" + procedures);
        for (int i = 0; i < 20 && (last_->flags & (kProgHalted | kProgExit | kProgError)) == 0; ++i) {
            interpret(last_, 2000);
        }
        return (last_->flags & kProgError) == 0 && (last_->flags & kProgHalted) != 0;
    }

    // The top of the last program's stack.
    Value top() const { return peek(last_); }

    // The run error a body ends with ("" when it ran through).
    std::string failure(const std::string& body)
    {
        captured().clear();
        if (runs(body)) {
            return "";
        }
        const std::string text = captured();
        const size_t at = text.find("Error during execution: ");
        return at == std::string::npos ? text : text.substr(at + 24, text.find('\n', at) - at - 24);
    }

    ScriptProgram* last_ = nullptr;
};

}  // namespace script_test
