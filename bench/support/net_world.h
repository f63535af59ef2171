// The world of a network benchmark for as long as the object lives: the debug output quiet, the
// AI started and a local network session; at its end every ship is freed and the AI, the ship
// callbacks, the motion model and the debug output are as they were at start-up.
#pragma once

#include "zwk/debug.h"

class BenchNetWorld {
public:
    BenchNetWorld();
    ~BenchNetWorld();
    BenchNetWorld(const BenchNetWorld&) = delete;
    BenchNetWorld& operator=(const BenchNetWorld&) = delete;

private:
    DebugOutputFn previous_;
};
