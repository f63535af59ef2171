// Fuzzes the readers of the session and lobby messages: arbitrary bytes arrive on a fake
// connection, are split into messages as a message stream splits them, and each message is read
// by the checked reader of its type (and, to reach every reader, by the others too). A reader
// either refuses the body or gives a record whose every field lies in its range; none reads
// past a body.
// Fuzz layers: host zwk game/qvnet
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "game/qvnet/netpacket.h"
#include "game/qvnet/packetsock.h"
#include "game/qvnet/sessionmsg.h"
#include "game/qvnet/settings.h"
#include "tests/fuzz/stream_frames.h"

namespace {

void require(bool ok)
{
    if (!ok) {
        std::abort();
    }
}

void checkConfig(const ShipConfiguration& c)
{
    require(c.crew >= 0 && c.crew <= kShipConfigMaxPeople && c.marines >= 0 && c.marines <= kShipConfigMaxPeople);
    require(std::isfinite(c.crewExperience) && c.crewExperience >= 1.0f && c.crewExperience <= 9999.0f);
    require(std::isfinite(c.marinesExperience) && c.marinesExperience >= 1.0f && c.marinesExperience <= 9999.0f);
    require(std::memchr(c.name, 0, sizeof c.name) != nullptr);
}

void checkPlay(int race, int ship, int team, int escort, const int* counts)
{
    require(race >= 0 && race <= 6);
    require(ship >= 0 && (ship < counts[race] || (counts[race] == 0 && ship == 0)));
    require(team >= 0 && team <= 14 && escort >= -1 && escort <= 14);
}

// Every reader on a fresh copy of the message.
void readAll(const NetPacket& received)
{
    static const int counts[7] = {2, 0, 1, 3, 0, 0, 5};
    static NetPacket m;
    const auto again = [&]() -> NetPacket& {
        m.LoadFromWire(received.Data(), received.BodyLength());
        return m;
    };
    JoinRequestBody join{};
    if (netReadJoinRequest(again(), join)) {
        require(std::strlen(join.name) <= 24 && std::strlen(join.password) <= 24);
    }
    JoinReplyBody reply{};
    if (netReadJoinReply(again(), reply)) {
        require(reply.offeredId >= -1 && reply.offeredId <= 14);
    }
    static SlotSettingsBody settings{};
    if (netReadSlotSettings(again(), settings, counts)) {
        checkPlay(settings.race, settings.ship, settings.team, settings.escort, counts);
        checkConfig(settings.config);
    }
    static SlotRecordBody record{};
    if (netReadSlotRecord(again(), record, counts)) {
        require(record.slot >= 0 && record.slot <= 14 && record.state >= 0 && record.state <= 3);
        checkPlay(record.race, record.ship, record.team, record.escort, counts);
        checkConfig(record.config);
    }
    SlotTextBody text{};
    if (netReadSlotText(again(), text)) {
        require(text.slot >= 0 && text.slot <= 14 && text.index >= 0 && text.index <= 31);
    }
    AdvertBody advert{};
    netReadAdvert(again(), advert);
    int16_t a = -1;
    int16_t b = -1;
    if (netReadPlayerId(again(), a, "player")) {
        require(a >= 0 && a <= 14);
    }
    if (netReadPlayerPair(again(), a, b)) {
        require(a >= 0 && a <= 14 && b >= 0 && b <= 14);
    }
    static NetPacket embedded;
    NetPacket& outer = again();
    if (netReadPlayerId(outer, a, "sender") && netReadEmbedded(outer, embedded)) {
        require(embedded.WireSize() <= kNetPacketMax);
    }
    static GameSettings agreed;
    if (gameSettingsReadChecked(again(), agreed)) {
        require(agreed.kind >= 0 && agreed.kind <= 1 && agreed.difficulty >= 0 && agreed.difficulty <= 5);
        require(std::isfinite(agreed.gameSpeed));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzStreamFrames(data, size, [](NetPacket& message) { readAll(message); });
    return 0;
}
