// Built on its own, not batched with the other test files: its file-local names repeat theirs.
// How the demo's gas cloud looks in the game's own pictures: seen close up it is soft gas, not flat
// faces of one colour.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/scratch.h"
#include "tests/support/shot_bmp.h"

namespace {

using shotbmp::Picture;
using shotbmp::Rgb;

std::string game_folder(const char* name)
{
    const std::string dir = testtmp::freshDir(name).string();
    const std::string cmd = VH_SOURCE_DIR "/scripts/demo " VH_BINARY_DIR " " + dir + " playshot showcase >/dev/null 2>&1";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
    return dir;
}

// The showcase's environment flight runs through the middle of the demo's gas cloud: some way in,
// the cloud fills much of the view. Gas drawn as flat faces leaves large patches of a single
// colour; soft gas varies from pixel to pixel, so no patch of one green colour is large.
TEST(DemoLook, TheGasCloudCloseUpHasNoLargeFlatFaces)
{
    const std::string dir = game_folder("demo_look_cloud");
    const std::string cmd = "cd " + dir + " && XDG_RUNTIME_DIR=" + dir +
                            " SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy ./showcase --stepped --ai environment "
                            "--frames 280 --shot cloud.bmp >/dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    const Picture p = shotbmp::read(dir + "/cloud.bmp");
    ASSERT_EQ(p.width, 640);
    ASSERT_EQ(p.height, 480);

    const auto green = [](const Rgb& c) { return c.g > c.r + 20 && c.g >= c.b && c.g > 40; };
    std::vector<uint8_t> seen(p.px.size(), 0);
    std::vector<int> stack;
    int greenPixels = 0;
    int largest = 0;
    for (int start = 0; start < static_cast<int>(p.px.size()); ++start) {
        if (!green(p.px[start])) {
            continue;
        }
        ++greenPixels;
        if (seen[start] != 0) {
            continue;
        }
        // The patch of exactly this colour that the pixel belongs to.
        const Rgb colour = p.px[start];
        int size = 0;
        seen[start] = 1;
        stack.assign(1, start);
        while (!stack.empty()) {
            const int i = stack.back();
            stack.pop_back();
            ++size;
            const int x = i % p.width;
            const int y = i / p.width;
            const int next[4][2] = {{x + 1, y}, {x - 1, y}, {x, y + 1}, {x, y - 1}};
            for (const auto& n : next) {
                if (n[0] < 0 || n[0] >= p.width || n[1] < 0 || n[1] >= p.height) {
                    continue;
                }
                const int j = n[1] * p.width + n[0];
                if (seen[j] == 0 && p.px[j] == colour) {
                    seen[j] = 1;
                    stack.push_back(j);
                }
            }
        }
        largest = std::max(largest, size);
    }
    ASSERT_GT(greenPixels, 10000) << "the gas cloud is not in view";
    // Flat faces up close are patches of many thousand pixels; soft gas keeps each far smaller.
    EXPECT_LT(largest, 5000) << "of " << greenPixels << " green pixels";
}

}  // namespace
