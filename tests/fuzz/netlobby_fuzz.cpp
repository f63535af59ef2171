// libFuzzer target: the lobby's readers of what other machines send, with the lobby state:
// advertisements into the game list, join answers, lobby chat with recipient lists and the
// settings message on a client. The input is cut into records by its first byte; the lobby must
// keep its list within 64 entries, its chat line within its buffer and its settings in range.
// Fuzz layers: host zwk engine game/base game/shell game/scene game/space game/space/gascloud game/ship game/ship/resource game/ai game/ai/core game/ai/motion game/ai/tasks game/ai/plans game/ai/targeting game/sound mve acm game/script game/ui game/station game/qvnet
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "game/qvnet/lobby.h"
#include "game/qvnet/netpacket.h"
#include "game/qvnet/netsession.h"
#include "game/qvnet/quoll.h"
#include "game/qvnet/settings.h"

namespace {

void require(bool ok)
{
    if (!ok) {
        __builtin_trap();
    }
}

// The next text of at most 300 bytes (cut at a zero byte).
std::string take(const uint8_t*& p, const uint8_t* end)
{
    std::string s;
    while (p < end && *p != 0 && s.size() < 300) {
        s.push_back(static_cast<char>(*p++));
    }
    if (p < end) {
        ++p;
    }
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    lobbyResetState();
    SetHost(false);
    const uint8_t* p = data;
    const uint8_t* end = data + size;
    while (p < end) {
        const uint8_t kind = *p++;
        switch (kind % 5) {
        case 0: {
            NetAddress host;
            host.SetIPv4(0x7F000000u | (p < end ? *p : 0u), 6003);
            const bool open = p < end && (*p & 1) != 0;
            const std::string name = take(p, end);
            lobbyGameAdvertised(name.c_str(), host, false, open || (kind & 0x80) != 0);
            require(lobbyGameCount() <= 64);
            break;
        }
        case 1:
            sockNow += static_cast<uint32_t>(kind) * 97u;
            lobbyExpireGames();
            break;
        case 2:
            lobbyJoinAnswer((kind & 0x20) != 0, (kind & 0x40) != 0, (kind & 0x80) != 0);
            break;
        case 3: {
            const std::string from = take(p, end);
            const std::string text = take(p, end);
            lobbyHandleChat(from.c_str(), text.c_str());
            require(std::strlen(lobbyLastChatLine()) < 500);
            break;
        }
        default: {
            // The rest is one settings message: a header, then its body.
            if (end - p < kNetHeaderSize) {
                p = end;
                break;
            }
            NetPacket m;
            m.LoadFromWire(p, static_cast<int32_t>(end - p) - kNetHeaderSize);
            lobbyReceiveSettings(m);
            const GameSettings& a = lobbyAgreedSettings();
            require(a.kind >= 0 && a.kind <= 1 && a.difficulty >= 0 && a.difficulty <= 5);
            require(std::isfinite(a.gameSpeed));
            p = end;
            break;
        }
        }
    }
    lobbyResetState();
    return 0;
}
