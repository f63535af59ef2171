// libFuzzer target for the script loader and run loop (not part of the test programs):
//   clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -I. \
//       tests/game/script/fuzz_interpret.cpp game/script/*.cpp <the rest of the game library> \
//       -o fuzz_interpret && ./fuzz_interpret -max_total_time=60
#include "fuzz_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!script_fuzz::run_one(data, size)) {
        __builtin_trap();  // the decoded fast path and the opcode table disagree
    }
    return 0;
}
