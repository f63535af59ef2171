// A stream connection between two loopback machines of a network of its own (127.r.r.x, r
// random, so runs side by side never share ports), for the benchmarks of the network layer.
#pragma once

#include "game/qvnet/packetsock.h"

namespace benchmark {
class State;
}

struct LoopbackPair {
    PacketSockListenStream* listener = nullptr;
    PacketSockStream* connecting = nullptr;  // the end that connected
    PacketSockStream* accepted = nullptr;    // the listener's end of it
};

// Starts the manager, listens on machine `listenHost` (port 6003) with the handler `listened`,
// connects from machine `connectHost` with the handler `connected` (null for none) and waits for
// the accept. False when listening or connecting fails: the benchmark is skipped with the reason
// and the manager shut down.
bool BenchLoopbackPair(benchmark::State& state, SockManager* manager, int listenHost, int connectHost,
                       PacketInputHandler listened, PacketInputHandler connected, LoopbackPair* out);
