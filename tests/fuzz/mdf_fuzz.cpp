// libFuzzer target: arbitrary bytes as a mouse pointer definition (".mdf": a still pointer's line,
// or "anim N CYCLE" and its frame lines) beside two small pictures of different sizes, loaded,
// turned to a frame the input picks and animated for a while. A bad definition is refused with a
// debug line; nothing reads past a picture or divides by a bad count.
// Fuzz layers: host zwk engine game/base game/shell game/scene game/space game/space/gascloud game/ship game/ship/resource game/ai game/ai/core game/ai/motion game/ai/tasks game/ai/plans game/ai/targeting game/sound mve acm game/script game/ui game/station game/qvnet
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/engine.h"
#include "game/base/config.h"
#include "game/sound/mousemgr.h"
#include "tests/fuzz/loose_file.h"

namespace {

// An 8-bit PCX picture of w x h pixels of one colour, uncompressed runs, with a grey palette.
std::vector<uint8_t> picture(int w, int h, uint8_t colour)
{
    std::vector<uint8_t> b(128, 0);
    b[0] = 10;
    b[1] = 5;
    b[2] = 1;
    b[3] = 8;
    b[8] = static_cast<uint8_t>(w - 1);
    b[10] = static_cast<uint8_t>(h - 1);
    b[65] = 1;
    b[66] = static_cast<uint8_t>(w);
    b[68] = 1;
    for (int i = 0; i < w * h; ++i) {
        b.push_back(0xC1);  // a run of one: the colour may be above 0xC0
        b.push_back(colour);
    }
    b.push_back(12);
    for (int i = 0; i < 256; ++i) {
        for (int c = 0; c < 3; ++c) {
            b.push_back(static_cast<uint8_t>(i));
        }
    }
    return b;
}

uint32_t g_now = 0;
uint32_t clock()
{
    return g_now;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = [] {
        const std::vector<uint8_t> a = picture(4, 4, 200);
        const std::vector<uint8_t> b = picture(6, 3, 9);
        engineSetFileCallbacks(mainFileOpen, mainFileClose, mainFileRead, mainFileSeek, mainFileWrite, mainFileTell);
        mouseSetClock(clock, 1000);
        return fuzzfile::put("a.pcx", a.data(), a.size()) && fuzzfile::put("b.pcx", b.data(), b.size());
    }();
    if (!ready || size < 1 || !fuzzfile::put("f.mdf", data + 1, size - 1)) {
        return 0;
    }
    mouseLoadPointer("f.mdf");
    mouseSetFrame("f.mdf", data[0] % 16 - 2);
    for (int i = 0; i < 40; ++i) {
        g_now += 37;
        mouseAnimatePointer();
    }
    mouseUpdatePointer();
    mouseShutdown();  // the cache would keep this definition for the next input
    return 0;
}
