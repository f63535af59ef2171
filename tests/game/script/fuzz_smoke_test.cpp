// The fuzz harness over deterministic mutations of small valid programs: a short run of the
// loader-and-interpreter fuzz target, fast path against opcode table, inside every test run.
#include "fuzz_harness.h"
#include "script_fixture.h"

#include <random>

namespace {

const char* kSeeds[] = {
    R"(
.proc main 0
    push 0
    push 40
    push 2
    push_base
loop:
    push @done
    push 0
    fetch
    push 1
    fetch
    op_less_than
    jump_if_zero
    push 0
    fetch
    push 3
    op_add
    push 0
    store
    push 0
    fetch
    push 1
    fetch
    op_add
    pop
    push @loop
    jmp
done:
    push 1
    push 2
    op_greater_than
    push 5
    noop
    push @loop
    jump_if_zero
    halt
)",
    R"(
.entry
    push 3
    push 4
    push 2
    callproc addmul
    push $shared
    export_var
    push 1
    push %addmul
    export_proc
    push "x"
    push $shared
    store_external
    halt
.proc addmul 2
    push_base
    push 0
    fetch
    push 1
    fetch
    op_add
    leave
.import addmul2 2
)",
    R"(
.proc main 0
    set_global_base
    push 0
loop:
    push 0
    fetch_global
    push 1
    op_add
    dup
    push 0
    store_global
    push 10
    op_less_than
    push @done
    swap
    jump_if_zero
    push @loop
    jmp
done:
    push "a"
    push 2.5
    op_add
    push 5
    wait
    critical_start
    push "main"
    lookup_string_proc
    push 1
    call_at
    push @done
    push 1
    call_condition
    cancelall
    critical_done
    push "x.int"
    callstart
.proc other 0
    halt
)",
};

TEST(ScriptFuzzSmoke, MutatedProgramsNeverBreakTheInterpreter)
{
    std::mt19937 random(12345);
    DebugOutputFn saved = debug_get_output();
    debug_set_output(script_fuzz::quiet);
    for (const char* seed : kSeeds) {
        const std::vector<uint8_t> image = script_test::assemble(seed);
        EXPECT_TRUE(script_fuzz::run_one(image.data(), image.size()));
        for (int i = 0; i < 1000; ++i) {
            std::vector<uint8_t> mutated = image;
            const int edits = 1 + static_cast<int>(random() % 8);
            for (int e = 0; e < edits; ++e) {
                const size_t at = random() % mutated.size();
                switch (random() % 4) {
                case 0:
                    mutated[at] ^= static_cast<uint8_t>(1u << (random() % 8));
                    break;
                case 1:
                    mutated[at] = static_cast<uint8_t>(random());
                    break;
                case 2:
                    // A random core opcode word at an even offset of the code.
                    if (at + 1 < mutated.size()) {
                        const uint16_t word = static_cast<uint16_t>(0x8000 | (random() % 80));
                        mutated[at & ~size_t{1}] = static_cast<uint8_t>(word >> 8);
                        mutated[(at & ~size_t{1}) + 1] = static_cast<uint8_t>(word);
                    }
                    break;
                default:
                    mutated.resize(at + 1);
                    break;
                }
            }
            EXPECT_TRUE(script_fuzz::run_one(mutated.data(), mutated.size())) << "input " << i;
        }
    }
    debug_set_output(saved);
}

}  // namespace
