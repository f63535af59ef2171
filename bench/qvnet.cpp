// Network message costs: building and reading a ship-motion-sized message, whole messages
// through a loopback stream between two machines of a private loopback network, and a frame's
// motion messages of every remote ship through the game-message dispatch.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/support/ai_ships.h"
#include "bench/support/loopback.h"
#include "bench/support/net_world.h"
#include "game/ai/core/rshipai.h"
#include "game/ai/motion/rmath.h"
#include "game/ai/motion/rmotion.h"
#include "game/ai/ship_ais.h"
#include "game/qvnet/dispatch.h"
#include "game/qvnet/motionmsg.h"
#include "game/qvnet/netpacket.h"
#include "game/qvnet/packetsock.h"
#include "game/qvnet/session.h"
#include "game/ship/ship.h"
#include "game/ship/ship_callbacks.h"
#include "zwk/debug.h"

namespace {

// Times three message paths. The loopback benchmark sends batches to itself and polls until
// countMessage has raised g_delivered to the number sent. The round trip builds and parses one
// message in memory, without a socket. The motion benchmark builds one wire image for each ship
// beforehand, so its timed loop holds just loading and dispatching. Messages are written as Begin,
// fields, Finish, and have to be read back in the same field order.
int64_t g_delivered = 0;

void countMessage(PacketSockStream*, const NetAddress&, int32_t, NetPacket&)
{
    ++g_delivered;
}


void BM_LoopbackThroughput(benchmark::State& state)
{
    constexpr int kBatch = 32;
    SockManager manager;
    LoopbackPair pair;
    if (!BenchLoopbackPair(state, &manager, 2, 1, countMessage, nullptr, &pair)) {
        return;
    }
    PacketSockStream* const client = pair.connecting;

    // The benchmark argument is the size on the wire, so the header is taken off to get the body.
    // The byte rate reported below therefore counts headers too.
    const int32_t body = static_cast<int32_t>(state.range(0)) - kNetHeaderSize;
    NetPacket message;
    message.Begin(17);
    for (int32_t i = 0; i < body; ++i) {
        message.WriteByte(static_cast<uint8_t>(i));
    }
    message.Finish();

    // The counter outlives a run, while sent starts at zero each time. A count left from an
    // earlier run would end the wait below too soon.
    g_delivered = 0;
    int64_t sent = 0;
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i) {
            client->Send(message);
        }
        sent += kBatch;
        // Holds back the next batch until this one has fully arrived, so at most 32 messages are
        // under way.
        while (g_delivered < sent) {
            sockPoll();
        }
    }
    state.SetItemsProcessed(sent);
    state.SetBytesProcessed(sent * state.range(0));
    sockShutdown(&manager);
}
BENCHMARK(BM_LoopbackThroughput)->Arg(100)->Arg(16384);

void BM_MessageRoundTrip(benchmark::State& state)
{
    NetPacket out;
    NetPacket in;
    float v = 1.0f;
    for (auto _ : state) {
        out.Begin(21).WriteInt(0x01000042).WriteInt(123456);
        for (int i = 0; i < 13; ++i) {
            out.WriteFloat(v + static_cast<float>(i));
        }
        out.WriteByte(3).Finish();
        in.LoadFromWire(out.Data(), out.BodyLength());
        uint32_t id = 0;
        uint32_t time = 0;
        float sum = 0;
        in.ReadInt(id).ReadInt(time);
        for (int i = 0; i < 13; ++i) {
            float f = 0;
            in.ReadFloat(f);
            sum += f;
        }
        uint8_t flags = 0;
        in.ReadByte(flags);
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(id);
        v += 0.5f;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MessageRoundTrip);


// One frame of a network game: a motion message (18) from the owner of each of n remote ships,
// each dispatched to its ship's copy. Reports the share of a 60 fps frame on one core.
void BM_NetReceiveMotion(benchmark::State& state)
{
    const BenchNetWorld world;
    std::vector<std::vector<uint8_t>> frame;
    for (int64_t i = 0; i < state.range(0); ++i) {
        Ship* ship = BenchAIShip(1000.0f, 50.0f);
        // Ship i = 0 gets 0x01000001. The message carries the same id, which ties it to this ship.
        ship->netId = 0x01000000u | static_cast<uint32_t>(i + 1);
        GetShipAI(ship)->ResetMotionSync();
        NetPacket m;
        m.Begin(kNetMsgShipMotion).WriteInt(ship->netId);
        const float values[6] = {static_cast<float>(i) * 100.0f, 0.0f, 0.0f, 0.0f, 0.0f, 250.0f};
        for (float v : values) {
            m.WriteFloat(v);
        }
        // Writes 1 0 0 0 1 0 0 0, as k % 4 is zero at k = 0 and k = 4.
        for (int k = 0; k < 8; ++k) {
            m.WriteRaw8(k % 4 == 0 ? 1.0 : 0.0);
        }
        m.WriteInt(1000).Finish();
        // Copies the wire image, header included, because m ends with this pass of the loop.
        frame.emplace_back(m.Data(), m.Data() + m.WireSize());
    }
    static NetPacket in;
    for (auto _ : state) {
        for (const std::vector<uint8_t>& wire : frame) {
            // The stored size includes the header, but LoadFromWire is given the body length.
            in.LoadFromWire(wire.data(), static_cast<int32_t>(wire.size()) - kNetHeaderSize);
            benchmark::DoNotOptimize(netDispatchGameMessage(in, 1));
        }
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    // Rate and invert together give time / (iterations * 0.016667): 2 ms an iteration reports
    // about 0.12.
    state.counters["frame_fraction"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * 0.016667,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_NetReceiveMotion)->Arg(50)->Arg(200)->Arg(1000);

}  // namespace
