// Network message costs: building and reading a ship-motion-sized message, and whole messages
// through a loopback stream between two machines of a private loopback network.
#include <benchmark/benchmark.h>

#include <random>

#include "game/qvnet/netpacket.h"
#include "game/qvnet/packetsock.h"

namespace {

int64_t g_delivered = 0;

void countMessage(PacketSockStream*, const NetAddress&, int32_t, NetPacket&)
{
    ++g_delivered;
}

PacketSockStream* g_acceptedStream = nullptr;

void BM_LoopbackThroughput(benchmark::State& state)
{
    constexpr int kBatch = 32;
    std::random_device random;
    const uint32_t network = 127u << 24 | (random() & 0xFFFFu) << 8;
    SockManager manager;
    sockSetLocalAddress(network | 2);
    sockStartup(&manager);
    auto* listener = new PacketSockListenStream(&manager, kSockFamilyTCP);
    NetAddress address;
    address.SetIPv4(network | 2, 6003);
    g_acceptedStream = nullptr;
    listener->SetInputHandler(countMessage);
    listener->SetAcceptCallback([](PacketSockStream* s) { g_acceptedStream = s; });
    if (listener->Listen(address) != kSockOk) {
        state.SkipWithError("listen failed");
        sockShutdown(&manager);
        return;
    }
    sockSetLocalAddress(network | 1);
    auto* client = new PacketSockStream(&manager, kSockFamilyTCP);
    if (client->ConnectBlocking(address) != kSockOk) {
        state.SkipWithError("connect failed");
        sockShutdown(&manager);
        return;
    }
    while (g_acceptedStream == nullptr) {
        sockPoll();
    }

    const int32_t body = static_cast<int32_t>(state.range(0)) - kNetHeaderSize;
    NetPacket message;
    message.Begin(17);
    for (int32_t i = 0; i < body; ++i) {
        message.WriteByte(static_cast<uint8_t>(i));
    }
    message.Finish();

    g_delivered = 0;
    int64_t sent = 0;
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i) {
            client->Send(message);
        }
        sent += kBatch;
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

}  // namespace
