// The fuzz harness over deterministic mutations of small valid programs: a short run of the
// loader-and-interpreter fuzz target, fast path against opcode table, inside every test run.
#include "fuzz_harness.h"
#include "script_fixture.h"

#include <fstream>
#include <random>
#include <sstream>

namespace {

const char* kSeeds[] = {"loop.asm", "calls.asm", "globals.asm"};

// A file that cannot be opened gives an empty string, which the caller's ASSERT_FALSE turns into a
// failure naming the seed.
std::string read_seed(const char* name)
{
    std::ifstream in(std::string(VH_SOURCE_DIR) + "/tests/game/script/fixtures/" + name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(ScriptFuzzSmoke, MutatedProgramsNeverBreakTheInterpreter)
{
    // The fixed seed makes a failing "input N" repeatable. All mutations draw from this one
    // sequence, so adding or removing a draw changes every later input.
    std::mt19937 random(12345);
    DebugOutputFn saved = debug_get_output();
    debug_set_output(script_fuzz::quiet);
    for (const char* seed : kSeeds) {
        const std::string source = read_seed(seed);
        ASSERT_FALSE(source.empty()) << seed;
        const std::vector<uint8_t> image = script_test::assemble(source);
        EXPECT_TRUE(script_fuzz::run_one(image.data(), image.size()));
        for (int i = 0; i < 1000; ++i) {
            std::vector<uint8_t> mutated = image;
            const int edits = 1 + static_cast<int>(random() % 8);
            for (int e = 0; e < edits; ++e) {
                // The modulus needs at least one byte. Truncation below keeps at + 1 bytes, so
                // later edits of the same input still have something to pick from.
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
                        // The word lies between 0x8000 and 0x804F and is stored high byte first.
                        // With at = 7 it goes to offsets 6 and 7.
                        const uint16_t word = static_cast<uint16_t>(0x8000 | (random() % 80));
                        mutated[at & ~size_t{1}] = static_cast<uint8_t>(word >> 8);
                        mutated[(at & ~size_t{1}) + 1] = static_cast<uint8_t>(word);
                    }
                    break;
                default:
                    // Cuts the program off just after the chosen byte, often in the middle of a
                    // header or an instruction.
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
