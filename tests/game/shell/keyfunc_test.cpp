#include "game/shell/keyfunc.h"

#include "game/shell/key.h"
#include "zwk/debug.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr float kPi = 3.14159265358979f;

// The parts of a ship record the key functions reach, behind the services.
struct FakeShip {
    const char* name = "Tester";
    float speed[3] = {1, 2, 3};
    float angular[3] = {0, 0, 0};
    float maxAcceleration = 2.0f;
    KeyShipCamera camera{0.0f, 0.0f, -0.5f, 0.5f, 0.0f};
    uint32_t flags[2] = {0x10, 0};
    float radius = 10.0f;
    int targetingMode = 0;
    FakeShip* target = nullptr;
    bool hasImpulse = true;
    bool hasCloak = true;
    float gunneryYaw = -1.0f;
};

struct World {
    FakeShip* player = nullptr;
    std::vector<FakeShip*> ships;
    int lookMode = 0;
    bool padlock = false;
    float fov = 0.0f;
    double dt = 0.1;
    std::vector<std::string> calls;
};
World g_world;

FakeShip* fake(Ship* ship)
{
    return reinterpret_cast<FakeShip*>(ship);
}

Ship* real(FakeShip* ship)
{
    return reinterpret_cast<Ship*>(ship);
}

void note(const std::string& call)
{
    g_world.calls.push_back(call);
}

KeyGameServices fake_services()
{
    KeyGameServices s{};
    s.frameSeconds = [] { return g_world.dt; };
    s.shipGetPlayer = [] { return real(g_world.player); };
    s.shipFindResource = [](Ship* ship, const char* name) -> Resource* {
        const std::string n = name;
        const bool has = (n == "Impulse" && fake(ship)->hasImpulse) || (n == "Cloak" && fake(ship)->hasCloak);
        return has ? reinterpret_cast<Resource*>(ship) : nullptr;
    };
    s.shipAccelerate = [](Ship*, float a, float b, float c) {
        note("accelerate " + std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(c));
    };
    s.shipForwardAcceleration = [](Ship*) { return 5.0f; };
    s.shipSetSpeed = [](Ship* ship, float x, float y, float z) {
        fake(ship)->speed[0] = x;
        fake(ship)->speed[1] = y;
        fake(ship)->speed[2] = z;
    };
    s.shipGetAngularVelocity = [](Ship* ship, int axis) { return fake(ship)->angular[axis]; };
    s.shipSetAngularVelocity = [](Ship* ship, int axis, float v) { fake(ship)->angular[axis] = v; };
    s.shipMaxAngularAcceleration = [](Ship* ship, int) { return fake(ship)->maxAcceleration; };
    s.cameraGetLookMode = [] { return g_world.lookMode; };
    s.cameraSetLookMode = [](int mode) { g_world.lookMode = mode; };
    s.shipGetCamera = [](Ship* ship, KeyShipCamera* camera) { *camera = fake(ship)->camera; };
    s.shipSetCamera = [](Ship* ship, const KeyShipCamera* camera) { fake(ship)->camera = *camera; };
    s.shipGetFlags = [](Ship* ship, int word) { return fake(ship)->flags[word]; };
    s.shipSetFlags = [](Ship* ship, int word, uint32_t v) { fake(ship)->flags[word] = v; };
    s.shipSetGunneryView = [](Ship* ship, float yaw) { fake(ship)->gunneryYaw = yaw; };
    s.shipModelRadius = [](Ship* ship) { return fake(ship)->radius; };
    s.shipGetTargetingMode = [](Ship* ship) { return fake(ship)->targetingMode; };
    s.shipSetTargetingMode = [](Ship* ship, int mode) { fake(ship)->targetingMode = mode; };
    s.shipTargetShip = [](Ship* ship) { return real(fake(ship)->target); };
    s.shipFireWeapons = [](Ship*, uint32_t mask) { note("fire " + std::to_string(mask)); };
    s.shipSetBankManualFire = [](Ship*, int bank, int on) {
        note("bank " + std::to_string(bank) + " " + std::to_string(on));
    };
    s.shipDecloak = [](Ship*, int) { note("decloak"); };
    s.resourceUse = [](Resource*) { note("use"); };
    s.shipTransferPlayer = [](Ship* from, Ship* to) {
        note(std::string("transfer ") + (from != nullptr ? fake(from)->name : "none") + " " + fake(to)->name);
    };
    s.shipNext = [](Ship* ship) -> Ship* {
        auto& list = g_world.ships;
        if (ship == nullptr) {
            return list.empty() ? nullptr : real(list[0]);
        }
        for (size_t i = 0; i + 1 < list.size(); ++i) {
            if (real(list[i]) == ship) {
                return real(list[i + 1]);
            }
        }
        return nullptr;
    };
    s.setEditShip = [](Ship* ship) { note(std::string("edit ") + (ship != nullptr ? fake(ship)->name : "none")); };
    s.shipSetHitTimer = [](Ship*) { note("hit timer"); };
    s.shipAIOrder = [](Ship*, const char* order, int, int) { note(std::string("order ") + order); };
    s.tractorEngage = [](Ship*, int) { note("tractor"); };
    s.shipTargetNearestEnemy = [](Ship*) { note("target"); };
    s.shipCycleSensorRange = [](Ship*) { note("sensors"); };
    s.warpToStoredDestination = [](Ship*) { note("warp"); };
    s.shipPanicReset = [](Ship*) { note("panic"); };
    s.padlockIsOn = [] { return g_world.padlock ? 1 : 0; };
    s.viewportGetFieldOfView = [] { return g_world.fov; };
    s.viewportSetFieldOfView = [](float fov) { g_world.fov = fov; };
    s.netIsMultiplayer = [] { return 0; };
    s.netChatSendMacro = [](int n) { note("chat " + std::to_string(n)); };
    return s;
}

class KeyFuncTest : public ::testing::Test {
protected:
    FakeShip ship;

    void SetUp() override
    {
        g_world = World{};
        g_world.player = &ship;
        keyfuncSetServices(fake_services());
        keyfuncReset();
        debug_set_output([](const char*) { return 0; });
    }
    void TearDown() override
    {
        keyfuncSetServices(KeyGameServices{});
        keyfuncReset();
        debug_set_output(nullptr);
    }
};

TEST_F(KeyFuncTest, FireFunctionsPassTheirClassesWithTheForeArcWhileFireIsEnabled)
{
    struct Case {
        void (*function)();
        uint32_t mask;
    };
    const Case cases[] = {{FirePrimary, 0x21}, {FireSecondary, 0x22}, {FireHeavy, 0x24},
                          {FireHeavy2, 0x28},  {FireSpecial, 0x30},   {FireAll, 0x37}};
    for (const Case& c : cases) {
        g_world.calls.clear();
        c.function();
        ASSERT_EQ(g_world.calls, std::vector<std::string>{"fire " + std::to_string(c.mask)});
    }
    keySetFireEnabled(0);
    g_world.calls.clear();
    for (const Case& c : cases) {
        c.function();
    }
    keyTargetShip();
    EXPECT_EQ(g_world.calls, std::vector<std::string>{"target"}) << "only the fire functions stop";
}

TEST_F(KeyFuncTest, TurnKeysTurnTheShipOrTheExternalCamera)
{
    TurnLeft();
    EXPECT_FLOAT_EQ(ship.angular[1], -0.2f);
    RollLeft();
    EXPECT_FLOAT_EQ(ship.angular[2], 0.2f);
    PitchDown();
    EXPECT_FLOAT_EQ(ship.angular[0], 0.2f);

    // External camera: the camera yaw turns and wraps into [0, 2 pi); the ship does not turn.
    g_world.lookMode = 1;
    const float before = ship.angular[1];
    TurnLeft();
    EXPECT_EQ(ship.angular[1], before);
    EXPECT_NEAR(ship.camera.yaw, 2 * kPi - 0.0838f, 1e-4);
    TurnRight();
    TurnRight();
    EXPECT_NEAR(ship.camera.yaw, 0.0838f, 1e-4);
    for (int i = 0; i < 20; ++i) {
        PitchDown();
    }
    EXPECT_FLOAT_EQ(ship.camera.pitch, 0.5f) << "held at the camera's pitch limit";

    // Gunnery chair with Padlock: only roll acts.
    g_world.lookMode = 0;
    ship.flags[1] = 0x1000;
    g_world.padlock = true;
    const float yaw = ship.angular[1];
    const float pitch = ship.angular[0];
    TurnRight();
    PitchUp();
    EXPECT_EQ(ship.angular[1], yaw);
    EXPECT_EQ(ship.angular[0], pitch);
    RollRight();
    EXPECT_FLOAT_EQ(ship.angular[2], 0.0f);
}

TEST_F(KeyFuncTest, CamerasCycleAndZoomWithinTheirLimits)
{
    keyToggleExternalCamera();
    EXPECT_EQ(g_world.lookMode, 1);
    EXPECT_FLOAT_EQ(ship.camera.distance, 10.0f);
    keyToggleExternalCamera();
    EXPECT_EQ(g_world.lookMode, 2);
    EXPECT_FLOAT_EQ(ship.camera.distance, 25.0f);
    EXPECT_FLOAT_EQ(ship.camera.yaw, 4.712389f);
    EXPECT_FLOAT_EQ(ship.camera.pitch, 0.2617994f);
    keyToggleExternalCamera();
    EXPECT_EQ(g_world.lookMode, 0);

    ExternalCamera();
    EXPECT_EQ(g_world.lookMode, 1);
    ship.camera.distance = 25.0f;
    ExternalZoomIn(); // 20 x radius x dt = 20 a press
    EXPECT_FLOAT_EQ(ship.camera.distance, 5.0f);
    ExternalZoomIn();
    EXPECT_FLOAT_EQ(ship.camera.distance, 5.0f) << "not above the radius: no further";
    ship.camera.distance = 75.0f;
    ExternalZoomOut();
    EXPECT_FLOAT_EQ(ship.camera.distance, 95.0f);
    ExternalZoomOut();
    EXPECT_FLOAT_EQ(ship.camera.distance, 95.0f) << "stops at 8 radii";
    ExternalCamera();
    EXPECT_EQ(g_world.lookMode, 0);

    g_world.fov = kPi / 6;
    keyZoomIn();
    EXPECT_FLOAT_EQ(g_world.fov, kPi / 8);
    keyZoomIn();
    EXPECT_FLOAT_EQ(g_world.fov, kPi / 8);
    g_world.fov = 0.7f * kPi;
    keyZoomOut();
    EXPECT_FLOAT_EQ(g_world.fov, 0.75f * kPi);

    EXPECT_EQ(keyShipConnect(), 1);
    keyToggleCamera();
    EXPECT_EQ(keyShipConnect(), 0);
}

TEST_F(KeyFuncTest, ModesBanksAndViews)
{
    const int next[][2] = {{0, 1}, {1, 2}, {2, 5}, {5, 4}, {4, 0}, {3, 1}, {-1, 1}, {6, 1}};
    for (const auto& step : next) {
        ship.targetingMode = step[0];
        CycleTargetingMode();
        EXPECT_EQ(ship.targetingMode, step[1]) << "from " << step[0];
    }

    keyManualFirePrimary();
    keyManualFireSecondary();
    keyManualFireHeavy();
    keyAutoFirePrimary();
    keyAutoFireSecondary();
    keyAutoFireHeavy();
    EXPECT_EQ(g_world.calls, (std::vector<std::string>{"bank 0 1", "bank 1 1", "bank 2 0", "bank 0 0", "bank 1 0",
                                                        "bank 2 1"}));

    GunneryAft();
    EXPECT_EQ(ship.gunneryYaw, -1.0f) << "only in the gunnery chair";
    keyGunneryChair();
    EXPECT_EQ(ship.flags[1], 0x1000u);
    GunneryAft();
    EXPECT_FLOAT_EQ(ship.gunneryYaw, kPi);
    GunneryPort();
    EXPECT_FLOAT_EQ(ship.gunneryYaw, 1.5f * kPi);

    g_world.calls.clear();
    keyCloak(); // visible: cloak
    ship.flags[0] = 0x400;
    keyCloak(); // cloaking: off again
    EXPECT_EQ(g_world.calls, (std::vector<std::string>{"use", "decloak"}));
    keyStop();
    EXPECT_EQ(ship.speed[0] + ship.speed[1] + ship.speed[2], 0.0f);
}

TEST_F(KeyFuncTest, WithoutAPlayerShipNothingActsButNextShipGivesTheFirst)
{
    FakeShip first;
    first.name = "First";
    FakeShip second;
    second.name = "Second";
    g_world.ships = {&first, &second};
    g_world.player = nullptr;
    void (*const functions[])() = {Accelerate,      Decelerate,    keyStop,         TurnLeft,       RollRight,
                                   FirePrimary,     FireAll,       GunneryFore,     keyGunneryChair, keyCloak,
                                   keyTractor,      keyTargetShip, CycleSensorRange, CycleTargetingMode,
                                   keyWarp,         ExternalCamera, ChaseCamera,    keyToggleExternalCamera,
                                   ExternalZoomIn,  ExternalZoomOut, keyEmergencyTurn, keyEmergencyStop,
                                   keyPanicButton,  keyRewardAI,    keyManualFireHeavy};
    for (auto f : functions) {
        f();
    }
    EXPECT_TRUE(g_world.calls.empty()) << g_world.calls.front();
    EXPECT_EQ(g_world.lookMode, 0);

    keyNextShip();
    EXPECT_EQ(g_world.calls, std::vector<std::string>{"transfer none First"});
    g_world.player = &first;
    g_world.calls.clear();
    keyNextShip();
    EXPECT_EQ(g_world.calls, (std::vector<std::string>{"edit First", "transfer First Second"}));
    g_world.player = &second;
    g_world.calls.clear();
    keyNextShip();
    EXPECT_EQ(g_world.calls, (std::vector<std::string>{"edit Second", "transfer Second First"}));
}

TEST_F(KeyFuncTest, AccelerationNeedsImpulseAndChatNeedsANetworkGame)
{
    Accelerate();
    Decelerate();
    ship.hasImpulse = false;
    Accelerate();
    keyChatMacro(2);
    EXPECT_EQ(g_world.calls, (std::vector<std::string>{"accelerate 0.000000 0.000000 5.000000",
                                                        "accelerate 0.000000 0.000000 -5.000000"}));
}

} // namespace
