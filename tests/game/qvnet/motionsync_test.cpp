// Network motion of ships: what the owner sends and when, the wire form of the motion and shake
// messages, and a remote copy following a circling ship by dead reckoning across a real socket.
#include "game/qvnet/motionsync.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "engine/object.h"
#include "game/ai/core/rshipai.h"
#include "game/qvnet/netboard.h"
#include "game/qvnet/netpacket.h"
#include "game/qvnet/packetsock.h"
#include "game/ship/ship.h"
#include "net_fixture.h"
#include "tests/support/ai_world.h"
#include "tests/support/fake_clock.h"

namespace motionsync_test {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Puts the ship's model in a motion state: position, velocity in its axes, orientation as the
// rotation about the unit axis by angle, and the spin in its axes (radians per second).
void Pose(Ship* ship, const RVector& position, const RVector& velocity, double angle, const RVector& spin)
{
    position.ToFloats(&ship->model->position.x);
    velocity.ToFloats(&ship->model->localVelocity.x);
    Quaternion::ToMatrix(Quaternion::FromAxisAngle(RVector(0, 1, 0), angle)).ToFloats(&ship->model->orientation.m[0][0]);
    spin.ToFloats(ship->currentAngularVelocity);
}

double Distance(const RVector& a, const RVector& b)
{
    return RVector::Length(RVector::Difference(a, b));
}

RVector ModelAt(const Ship* ship)
{
    return RVector::FromArray(&ship->model->position.x);
}

// A ship flying a circle of radius speed/rate in the x-z plane, turning about its own y axis.
struct Circle {
    double speed = 200.0;
    double rate = 0.5;

    void Place(Ship* ship, double t) const
    {
        const double r = speed / rate;
        const double a = rate * t;
        Pose(ship, RVector(r * (1.0 - std::cos(a)), 0.0, r * std::sin(a)), RVector(0, 0, speed), a,
             RVector(0, rate, 0));
    }
};

class MotionSync : public ::testing::Test {
protected:
    aiworld::World world;
};

TEST_F(MotionSync, ExtrapolationFollowsTheVelocityAndTheTurnExactly)
{
    Ship* ship = world.AddShip("Runner", 1);
    // No spin: straight along the velocity turned into world axes.
    MotionState s;
    s.position = RVector(10, 20, 30);
    s.velocity = RVector(0, 0, 100);
    s.orientation = Quaternion::FromAxisAngle(RVector(0, 1, 0), kPi / 2);
    s.time = 5000;
    MotionState e = MotionSyncRecord::Extrapolate(s, ship, 7000);
    EXPECT_NEAR(e.position.x, 210, 1e-6);
    EXPECT_NEAR(e.position.y, 20, 1e-6);
    EXPECT_NEAR(e.position.z, 30, 1e-6);
    EXPECT_EQ(e.time, 7000u);
    // A time not after the state's keeps it where it is.
    EXPECT_EQ(Distance(MotionSyncRecord::Extrapolate(s, ship, 4000).position, s.position), 0.0);

    // Turning: the chord of the circle, and the orientation at the end of the arc.
    const Circle circle;
    circle.Place(ship, 0.0);
    s = ShipMotionState(ship, 1000);
    for (double t : {0.1, 1.0, 3.0}) {
        e = MotionSyncRecord::Extrapolate(s, ship, 1000 + static_cast<uint32_t>(t * 1000));
        circle.Place(ship, t);
        const MotionState real = ShipMotionState(ship, e.time);
        EXPECT_LT(Distance(e.position, real.position), 1e-3) << "after " << t << " s";
        EXPECT_NEAR(std::fabs(Quaternion::Dot(e.orientation, real.orientation)), 1.0, 1e-7);
    }
}

TEST_F(MotionSync, TheOwnerSendsOnDriftAndAtTheIntervalLimits)
{
    Ship* ship = world.AddShip("Owner", 1);
    struct Case {
        const char* what;
        RVector velocity;      // flown from the start, straight on
        double stopAt;         // seconds; the ship stops dead there (0: never)
        std::vector<double> sends;
    };
    const Case cases[] = {
        {"at rest", RVector(), 0.0, {10.016, 20.032}},
        {"constant speed", RVector(0, 0, 150), 0.0, {10.016, 20.032}},
        // The message before the stop said "moving": the stop adds 30 and goes out at once.
        {"dead stop", RVector(0, 0, 150), 3.0, {3.008, 13.024, 23.040}},
    };
    for (const Case& c : cases) {
        testclock::set(100000);
        Pose(ship, RVector(), c.velocity, 0.0, RVector());
        MotionSyncRecord record(ship);
        std::vector<double> sends;
        RVector at;
        for (int frame = 1; frame <= 1500; ++frame) {
            const double t = frame * 0.016;
            testclock::set(100000 + static_cast<uint32_t>(frame * 16));
            const bool stopped = c.stopAt > 0.0 && t >= c.stopAt;
            if (!stopped) {
                at = RVector::Scaled(c.velocity, t);
            }
            Pose(ship, at, stopped ? RVector() : c.velocity, 0.0, RVector());
            record.Refresh(ship);
            if (MotionSyncShouldSend(&record, ship) != 0) {
                sends.push_back(t);
                record.Snapshot(ship);
            }
        }
        ASSERT_EQ(sends.size(), c.sends.size()) << c.what;
        for (size_t i = 0; i < sends.size(); ++i) {
            EXPECT_NEAR(sends[i], c.sends[i], 1e-9) << c.what;
        }
    }
}

TEST_F(MotionSync, AReceivedStateStartsAFullBlendAndNeverLiesInTheFuture)
{
    Ship* ship = world.AddShip("Copy", 1);
    testclock::set(50000);
    MotionSyncRecord record(ship);
    const float position[3] = {100, 0, 0};
    const float velocity[3] = {0, 0, 50};
    record.ApplyReceived(ship, position, velocity, Quaternion{}, Quaternion{}, 60000);
    EXPECT_EQ(record.latest.time, 50000u) << "a time ahead of this clock counts as now";
    EXPECT_EQ(record.blendEnd, 51000u);
    testclock::set(52000);
    record.DeadReckon(ship);
    record.ApplyReceived(ship, position, velocity, Quaternion{}, Quaternion{}, 40000);
    EXPECT_EQ(record.latest.time, 40000u);
    EXPECT_EQ(record.blendEnd, 53000u) << "an old message still blends for a whole second";

    // Mid-blend the shown position lies between the old track and the new one, then reaches it.
    testclock::set(52500);
    record.DeadReckon(ship);
    const MotionState target = MotionSyncRecord::Extrapolate(record.latest, ship, 52500);
    EXPECT_GT(Distance(ModelAt(ship), target.position), 1.0);
    testclock::set(53000);
    record.DeadReckon(ship);
    EXPECT_LT(Distance(ModelAt(ship), MotionSyncRecord::Extrapolate(record.latest, ship, 53000).position), 1e-3);
}

// A ship turning hard sends every few frames: each message blends on toward the newest track by
// the end of the blend already running, so the copy reaches the owner's track instead of staying
// on its own.
TEST_F(MotionSync, MessagesInTheMiddleOfABlendKeepItsEnd)
{
    Ship* ship = world.AddShip("Copy", 1);
    testclock::set(50000);
    MotionSyncRecord record(ship);
    const float velocity[3] = {0, 0, 50};
    for (uint32_t at = 50000; at <= 50800; at += 100) {
        testclock::set(at);
        record.DeadReckon(ship);
        const float position[3] = {static_cast<float>(at - 49900), 0, 0};
        record.ApplyReceived(ship, position, velocity, Quaternion{}, Quaternion{}, at);
        EXPECT_EQ(record.blendEnd, at < 50800 ? 51000u : 51050u) << at << " (a quarter second at least)";
        // No jump at a message: the blend starts where the ship is shown.
        const MotionState shown = record.shown;
        record.DeadReckon(ship);
        EXPECT_LT(Distance(ModelAt(ship), shown.position), 1e-3) << at;
    }
    testclock::set(51050);
    record.DeadReckon(ship);
    EXPECT_LT(Distance(ModelAt(ship), MotionSyncRecord::Extrapolate(record.latest, ship, 51050).position), 1e-3);
}

TEST_F(MotionSync, TheMotionBodyIsNinetySixBytesInItsWireOrder)
{
    Ship* ship = world.AddShip("Wire", 1);
    ship->netId = 0x01020304u;
    Pose(ship, RVector(1.5, -2, 3), RVector(0, 0, 4), kPi / 3, RVector(0, 0.25, 0));
    NetPacket out;
    netWriteShipMotion(out, ship, 0xA0B0C0D0u);
    ASSERT_EQ(out.BodyLength(), kNetShipMotionBodySize);
    const uint8_t* body = out.Data() + kNetHeaderSize;
    EXPECT_EQ(out.Type(), kNetMsgShipMotion);
    const uint8_t id[4] = {1, 2, 3, 4};
    EXPECT_EQ(std::memcmp(body, id, 4), 0) << "network order";
    const float x = 1.5f;
    uint8_t le[4];
    for (int i = 0; i < 4; ++i) {
        le[i] = static_cast<uint8_t>(std::bit_cast<uint32_t>(x) >> (8 * i));
    }
    EXPECT_EQ(std::memcmp(body + 4, le, 4), 0) << "floats little-endian";
    const uint8_t time[4] = {0xA0, 0xB0, 0xC0, 0xD0};
    EXPECT_EQ(std::memcmp(body + 92, time, 4), 0);

    // Read back by the receiver: the same state reaches the ship's agent.
    NetPacket in;
    ASSERT_TRUE(in.LoadFromWire(out.Data(), out.BodyLength()));
    testclock::set(0xA0B0C0D0u + 5);
    EXPECT_EQ(netReceiveShipMotion(in), 1);
    const MotionSyncRecord* record = GetShipAI(ship)->motionSync;
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(Distance(record->latest.position, RVector(1.5, -2, 3)), 0.0);
    EXPECT_EQ(Distance(record->latest.velocity, RVector(0, 0, 4)), 0.0);
    const MotionState sent = ShipMotionState(ship, 0);
    EXPECT_NEAR(Quaternion::Dot(record->latest.orientation, sent.orientation), 1.0, 1e-7);
    EXPECT_NEAR(Quaternion::Dot(record->latest.spin, sent.spin), 1.0, 1e-7);
    EXPECT_EQ(record->latest.time, 0xA0B0C0D0u);
}

TEST_F(MotionSync, HostileMotionAndShakeMessagesAreDropped)
{
    Ship* ship = world.AddShip("Target", 1);
    ship->netId = 0x02000007u;
    Pose(ship, RVector(1, 2, 3), RVector(), 0.0, RVector());
    NetPacket good;
    netWriteShipMotion(good, ship, 1000);

    // Body bytes: 0..3 id, 4..15 position, 16..27 velocity, 28..59 orientation, 60..91 spin.
    auto poke = [&](int offset, const void* value, size_t size, int length) {
        std::vector<uint8_t> wire(good.Data(), good.Data() + good.WireSize());
        std::memcpy(wire.data() + kNetHeaderSize + offset, value, size);
        wire.resize(static_cast<size_t>(kNetHeaderSize + length));
        wire[0] = static_cast<uint8_t>(length >> 8);
        wire[1] = static_cast<uint8_t>(length);
        NetPacket m;
        m.LoadFromWire(wire.data(), length);
        return netReceiveShipMotion(m);
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const double zero[4] = {0, 0, 0, 0};
    const uint32_t unknown = 0x09000001u;
    EXPECT_EQ(poke(4, &nan, 4, 96), 0) << "position not a number";
    EXPECT_EQ(poke(60, &inf, 8, 96), 0) << "spin infinite";
    EXPECT_EQ(poke(0, &unknown, 4, 96), 0) << "no such ship";
    EXPECT_EQ(poke(0, "", 0, 95), 0) << "short body";
    EXPECT_EQ(GetShipAI(ship)->motionSync, nullptr) << "nothing reached the agent";
    EXPECT_EQ(poke(28, zero, sizeof zero, 96), 1) << "a zero orientation is taken as none";
    const Quaternion& q = GetShipAI(ship)->motionSync->latest.orientation;
    EXPECT_EQ(q.w, 1.0);

    const struct {
        uint8_t state;
        int taken;
        int kept;
    } shakes[] = {{1, 1, 1}, {0, 1, 0}, {2, 0, 0}, {255, 0, 0}};
    for (const auto& s : shakes) {
        NetPacket m;
        netWriteShipShaking(m, ship, 1);
        std::vector<uint8_t> wire(m.Data(), m.Data() + m.WireSize());
        wire.back() = s.state;
        NetPacket in;
        in.LoadFromWire(wire.data(), m.BodyLength());
        EXPECT_EQ(netReceiveShipShaking(in), s.taken) << int(s.state);
        EXPECT_EQ(ship->shakeNetState, s.kept) << int(s.state);
    }
}

// Two machines over loopback in one process: the owner's ship circles; the copy on the other
// machine is moved only by the messages it receives and its dead reckoning. The copy carries the
// owner's network id only while a message is delivered, since both live in one ship list here.
class MotionSyncPeers : public nettest::NetTest {
protected:
    static Ship* owner;
    static Ship* copy;
    static int delivered;

    static void Deliver(PacketSockDGRAM*, const NetAddress&, NetPacket& message)
    {
        const uint32_t id = owner->netId;
        owner->netId = 0;
        copy->netId = id;
        delivered += netReceiveShipMotion(message);
        copy->netId = 0;
        owner->netId = id;
    }
};
Ship* MotionSyncPeers::owner = nullptr;
Ship* MotionSyncPeers::copy = nullptr;
int MotionSyncPeers::delivered = 0;

TEST_F(MotionSyncPeers, ACopyFollowsACirclingShipWithinTheErrorThreshold)
{
    aiworld::World world;
    owner = world.AddShip("Circler", 1);
    copy = world.AddShip("Copy", 1);
    owner->netId = 0x01000001u;
    delivered = 0;
    const Circle circle;
    circle.Place(owner, 0.0);
    circle.Place(copy, 0.0);

    auto* receiver = new PacketSockDGRAM(&manager, kSockFamilyTCP);
    ASSERT_EQ(receiver->Open(6118), kSockOk);
    receiver->SetDatagramHandler(Deliver);
    NetAddress to;
    to.SetIPv4(nettest::machine(1), 6118);
    auto* sender = new PacketSockDGRAM(&manager, kSockFamilyTCP);
    ASSERT_EQ(sender->Open(6119), kSockOk);

    // The ship's first motion goes out as it enters the game; later ones when the owner's
    // prediction of the copy drifts or ten seconds pass.
    testclock::set(200000);
    MotionSyncRecord sent(owner);
    int sends = 0;
    double worst = 0.0;
    for (int frame = 0; frame <= 1200; ++frame) {
        testclock::set(200000 + static_cast<uint32_t>(frame * 16));
        circle.Place(owner, frame * 0.016);
        sent.Refresh(owner);
        if (frame == 0 || MotionSyncShouldSend(&sent, owner) != 0) {
            NetPacket m;
            netWriteShipMotion(m, owner, testclock::now());
            sender->SendTo(to, m);
            sent.Snapshot(owner);
            ++sends;
            ASSERT_TRUE(nettest::pumpUntil([&] { return delivered == sends; }));
        }
        if (MotionSyncRecord* record = GetShipAI(copy)->motionSync) {
            record->DeadReckon(copy);
            worst = std::max(worst, Distance(ModelAt(copy), ModelAt(owner)));
        }
    }
    EXPECT_EQ(sends, 3) << "a steady turn is predicted: resent only every ten seconds";
    EXPECT_LT(worst, MotionErrorThreshold);
}

}  // namespace

}  // namespace motionsync_test
