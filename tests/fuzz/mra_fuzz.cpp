// libFuzzer target: arbitrary bytes as a movie sprite's alpha file, opened beside a good sprite
// movie and stepped to its end; and the same bytes as one frame's alpha runs composited over a
// small picture, clipped by the first bytes. Every read stays inside the record and every write
// inside the clip.
// Fuzz layers: host zwk engine game/base game/shell game/scene game/space game/space/gascloud game/ship game/ship/resource game/ai game/ai/core game/ai/motion game/ai/tasks game/ai/plans game/ai/targeting game/sound mve acm game/script game/ui game/station game/qvnet
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "game/base/config.h"
#include "game/base/frame.h"
#include "game/sound/moviespr.h"
#include "host/host_d3d.h"
#include "host/host_time.h"
#include "mve/mve_player.h"
#include "tests/fuzz/loose_file.h"
#include "tools/mvescenes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = [] {
        HostDirectDraw* dd = nullptr;
        host_ddraw_create(nullptr, &dd);
        host_set_stepped_clock(true, 0);
        SetMovieDirectDraw(dd);
        gameSettings |= 0x100;
        mainSetFrameStep(0.1);
        const std::vector<uint8_t> movie = mvew::sceneMovie("monitor", false, false);
        return fuzzfile::put("m.msp", movie.data(), movie.size());
    }();
    if (!ready || size < 4) {
        return 0;
    }
    // As a whole alpha file: no window, so only the file and its records are read.
    if (fuzzfile::put("m.mra", data, size)) {
        if (MovieSprite* s = movieSpriteOpen("m.msp", "m.mra", 0, 0, 0, 100, -1)) {
            for (int i = 0; i < 8; ++i) {
                movieSpritesUpdate();
            }
            (void)s;
        }
        movieSpritesShutdown();
    }
    // As one frame's runs: the first bytes choose the size and the clip.
    const int width = 1 + data[0] % 48;
    const int rows = 1 + data[1] % 24;
    const int x0 = data[2] % (width + 1);
    const int y0 = data[3] % (rows + 1);
    static std::vector<uint8_t> frame;
    static std::vector<uint8_t> picture;
    frame.assign(static_cast<size_t>(width) * rows, 0x55);
    picture.assign(frame.size(), 0x33);
    movieSpriteComposite(data + 4, size - 4, frame.data(), width, width, rows, picture.data(), width, x0, y0, width,
                         rows);
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < width; ++x) {
            if ((x < x0 || y < y0) && picture[static_cast<size_t>(y) * width + x] != 0x33) {
                std::abort();  // written outside the clip
            }
        }
    }
    return 0;
}
