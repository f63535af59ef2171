// Fuzzes the message readers: the first input byte picks nothing but the order of field kinds;
// the rest is a received message (header and body). Every reader must stay inside the body and
// every read sequence must end.
// Fuzz layers: zwk game/qvnet
#include <cstddef>
#include <cstdint>

#include "game/qvnet/netpacket.h"

namespace {

void readAll(NetPacket& message, uint8_t seed, int depth)
{
    char text[256];
    char shortText[25];
    for (int step = 0; step < 64 && message.Remaining() > 0; ++step) {
        switch ((seed + step * 7) % 11) {
        case 0: {
            uint8_t v;
            message.ReadByte(v);
            break;
        }
        case 1: {
            bool v;
            message.ReadBool(v);
            break;
        }
        case 2: {
            int16_t v;
            message.ReadShort(v);
            break;
        }
        case 3: {
            uint32_t v;
            message.ReadInt(v);
            break;
        }
        case 4: {
            int64_t v;
            message.ReadInt64(v);
            break;
        }
        case 5: {
            float v;
            message.ReadFloat(v);
            break;
        }
        case 6: {
            double v;
            message.ReadRaw8(v);
            break;
        }
        case 7:
            message.ReadString(text);
            break;
        case 8:
            message.ReadString(shortText);
            break;
        case 9: {
            NetAddress a;
            message.ReadAddress(a);
            break;
        }
        default: {
            if (depth < 2) {
                static NetPacket embedded[2];
                message.ReadMessage(embedded[depth]);
                readAll(embedded[depth], static_cast<uint8_t>(seed + 1), depth + 1);
            }
            break;
        }
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 + kNetHeaderSize || size > 1 + static_cast<size_t>(kNetPacketMax)) {
        return 0;
    }
    static NetPacket message;
    const int32_t body = static_cast<int32_t>(size) - 1 - kNetHeaderSize;
    message.LoadFromWire(data + 1, body);
    readAll(message, data[0], 0);
    return 0;
}
