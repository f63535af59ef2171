// One frame of the host of a network fight: every player flies a ship with an AI escort, all of
// them turning hard. The host owns its own two ships; the other players' ships stand on the host
// as copies. Each owner's motion synchronisation decides every frame which of its ships' motion is
// due (a turning ship is due often); every 300 ms each owner sends its ships' changed shields and
// hull. The host's messages are encoded and sent through a loopback stream to the other players'
// end; theirs are encoded, sent back, received, decoded and applied to the copies by the game
// message dispatch. Counters: the share of a 60 fps frame that took on one core, and the bytes on
// the wire per simulated second for each player (a player's link carries what its owner sends).
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "bench/support/ai_ships.h"
#include "bench/support/loopback.h"
#include "bench/support/net_world.h"
#include "game/ai/core/rshipai.h"
#include "game/ai/motion/rmath.h"
#include "game/ai/motion/rmotion.h"
#include "game/ai/ship_ais.h"
#include "game/qvnet/dispatch.h"
#include "game/qvnet/motionsync.h"
#include "game/qvnet/netboard.h"
#include "game/qvnet/netpacket.h"
#include "game/qvnet/packetsock.h"
#include "game/qvnet/session.h"
#include "game/qvnet/sysrep.h"
#include "engine/object.h"
#include "game/ship/ship.h"
#include "game/ship/ship_callbacks.h"
#include "host/host_time.h"
#include "zwk/debug.h"

namespace {

constexpr double kFrameSeconds = 1.0 / 60.0;
constexpr int kStateFrames = 18;  // 300 ms of frames

int64_t g_received = 0;
int64_t g_appliedAtHost = 0;

// The other players' end: takes the host's messages (their decoding is the other machines' work).
void otherEnd(PacketSockStream*, const NetAddress&, int32_t, NetPacket&)
{
    ++g_received;
}

// The host's end: every message of another player goes through the game dispatch to its copy.
void hostEnd(PacketSockStream*, const NetAddress&, int32_t, NetPacket& message)
{
    ++g_received;
    ++g_appliedAtHost;
    netDispatchGameMessage(message, static_cast<int>(message.Data()[kNetHeaderSize]));
}


// The frames run on a clock of their own: 60 a second of the game, however fast they are measured.
constexpr uint32_t kStartMs = 100000;
uint32_t g_ms = kStartMs;
uint32_t frameClock()
{
    return g_ms;
}

// A ship of the fight: the owner's ship (moved here each frame, id of player 0 so that its owner
// record runs) and, for another player's ship, its copy on the host under that player's id.
struct FightShip {
    Ship* owner = nullptr;
    Ship* copy = nullptr;
    uint32_t wireId = 0;
    double phase = 0.0;
};

// Flies the ship along a circle of 300 units at 100 units a second, facing along its track.
void fly(Ship* ship, double t, double phase, double height)
{
    constexpr double kRadius = 300.0;
    constexpr double kRate = 100.0 / kRadius;
    const double a = phase + t * kRate;
    Object3D* m = ship->model;
    m->position = {static_cast<float>(kRadius * std::cos(a)), static_cast<float>(height),
                   static_cast<float>(kRadius * std::sin(a))};
    // Forward (z) along the track, up (y) fixed: the rows are the ship's axes in world terms.
    const float fx = static_cast<float>(-std::sin(a));
    const float fz = static_cast<float>(std::cos(a));
    float rows[3][3] = {{fz, 0.0f, -fx}, {0.0f, 1.0f, 0.0f}, {fx, 0.0f, fz}};
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            m->orientation.m[r][c] = rows[r][c];
        }
    }
    m->localVelocity = {0.0f, 0.0f, 100.0f};
    ship->currentAngularVelocity[0] = 0.0f;
    ship->currentAngularVelocity[1] = static_cast<float>(kRate);
    ship->currentAngularVelocity[2] = 0.0f;
}

void BM_NetFrame(benchmark::State& state)
{
    const BenchNetWorld world;
    g_ms = kStartMs;
    host_set_tick_source(frameClock);
    const int players = static_cast<int>(state.range(0));

    SockManager manager;
    LoopbackPair pair;
    if (!BenchLoopbackPair(state, &manager, 1, 2, hostEnd, otherEnd, &pair)) {
        return;
    }
    PacketSockStream* const other = pair.connecting;
    PacketSockStream* const accepted = pair.accepted;

    std::vector<FightShip> fleet;
    for (int p = 0; p < players; ++p) {
        for (int k = 0; k < 2; ++k) {
            FightShip f;
            f.owner = BenchAIShip(1000.0f, 50.0f);
            f.owner->netId = 0x00000100u | static_cast<uint32_t>(p << 4 | k);
            f.phase = 0.7 * (p * 2 + k);
            if (p != 0) {
                f.copy = BenchAIShip(1000.0f, 50.0f);
                f.copy->netId = static_cast<uint32_t>(p) << 24 | static_cast<uint32_t>(k + 1);
                GetShipAI(f.copy)->ResetMotionSync();
            }
            f.wireId = p == 0 ? f.owner->netId : f.copy->netId;
            fly(f.owner, 0.0, f.phase, 40.0 * p);
            GetShipAI(f.owner)->ResetMotionSync();
            fleet.push_back(f);
        }
    }

    static NetPacket message;
    double t = 0.0;
    int64_t frames = 0;
    int64_t sent = 0;
    int64_t bytes = 0;
    g_received = 0;
    g_appliedAtHost = 0;
    for (auto _ : state) {
        t += kFrameSeconds;
        g_ms = kStartMs + static_cast<uint32_t>(t * 1000.0);
        for (size_t i = 0; i < fleet.size(); ++i) {
            FightShip& f = fleet[i];
            const int player = static_cast<int>(i / 2);
            fly(f.owner, t, f.phase, 40.0 * player);
            MotionSyncRecord* record = GetShipAI(f.owner)->motionSync;
            record->Refresh(f.owner);
            if (MotionSyncShouldSend(record, f.owner) != 0) {
                netWriteShipMotion(message, f.owner, netGetTime());
                // The owner's id on the wire: the copy's for another player's ship.
                uint8_t* id = const_cast<uint8_t*>(message.Data()) + kNetHeaderSize;
                id[0] = static_cast<uint8_t>(f.wireId >> 24);
                id[1] = static_cast<uint8_t>(f.wireId >> 16);
                id[2] = static_cast<uint8_t>(f.wireId >> 8);
                id[3] = static_cast<uint8_t>(f.wireId);
                (player == 0 ? accepted : other)->Send(message);
                bytes += message.WireSize();
                ++sent;
                record->Snapshot(f.owner);
            }
            // Shields and hull every 300 ms: a shield that took a hit and charges again.
            if (frames % kStateFrames == 0) {
                message.Begin(kNetMsgSystemState).WriteInt(f.wireId).WriteString("Shields").WriteByte(0);
                message.WriteByte(kNetFieldsStart).WriteByte(4).WriteFloat(static_cast<float>(frames % 500));
                message.WriteByte(kNetFieldsEnd).WriteByte(kNetMessageEnd).Finish();
                (player == 0 ? accepted : other)->Send(message);
                bytes += message.WireSize();
                ++sent;
            }
        }
        ++frames;
        // The game polls its sockets once a frame; what has not arrived yet comes in a later one.
        sockPoll();
    }
    while (g_received < sent) {
        sockPoll();
    }
    state.SetItemsProcessed(sent);
    state.counters["frame_fraction"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kFrameSeconds,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["bytes_per_second_per_player"] =
        frames > 0 ? static_cast<double>(bytes) / (static_cast<double>(frames) * kFrameSeconds) / players : 0.0;
    state.counters["applied_per_frame"] = frames > 0 ? static_cast<double>(g_appliedAtHost) / frames : 0.0;
    sockShutdown(&manager);
    host_set_tick_source(nullptr);
}
BENCHMARK(BM_NetFrame)->Arg(2)->Arg(4)->Arg(8);

}  // namespace
