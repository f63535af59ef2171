// Network message costs: building and reading a ship-motion-sized message.
#include <benchmark/benchmark.h>

#include "game/qvnet/netpacket.h"

namespace {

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
