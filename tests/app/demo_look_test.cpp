// What the demo shows in flight, taken from the losing recording replayed by playshot: the pictures
// hold no flat shapes that the scene does not have.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/scratch.h"

namespace {

struct LookPicture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> bgr;  // bottom-up rows

    // Red, green and blue of the pixel at (x, y), y counted from the top.
    void at(int x, int y, int* r, int* g, int* b) const
    {
        const uint8_t* p = &bgr[(static_cast<size_t>(height - 1 - y) * width + x) * 3];
        *b = p[0];
        *g = p[1];
        *r = p[2];
    }
};

LookPicture look_read_bmp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    LookPicture p;
    if (b.size() < 54 || b[0] != 'B' || b[1] != 'M') {
        return p;
    }
    p.width = b[18] | b[19] << 8;
    p.height = b[22] | b[23] << 8;
    p.bgr.assign(b.begin() + 54, b.end());
    if (p.bgr.size() < static_cast<size_t>(p.width) * p.height * 3) {
        p.width = p.height = 0;
    }
    return p;
}

std::string look_read_file(const std::string& name)
{
    std::ifstream in(name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The losing recording replayed by playshot to the request after a raider explodes close in front
// of the player while its last bolt flies at the bridge; the picture then, in the folder returned.
std::string play_defeat_to_the_blast()
{
    const std::string dir = testtmp::freshDir("demo_look").string();
    const std::string layout = VH_SOURCE_DIR "/scripts/demo " VH_BINARY_DIR " " + dir + " playshot >/dev/null 2>&1";
    EXPECT_EQ(std::system(layout.c_str()), 0);
    const std::string play = "cd " + dir + " && cp " VH_SOURCE_DIR "/tests/data/recordings/defeat.rec . && XDG_RUNTIME_DIR=" +
                             dir +
                             " SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 600 ./playshot --step 25 --play "
                             "defeat.rec --frames 1501 --shot-at 1501:blast.bmp > out.txt 2> err.txt; echo $? > rc.txt";
    EXPECT_EQ(std::system(play.c_str()), 0);
    return dir;
}

TEST(DemoLook, ABoltAtTheBridgeAsARaiderExplodesDrawsNoFan)
{
    const std::string dir = play_defeat_to_the_blast();
    ASSERT_EQ(look_read_file(dir + "/rc.txt"), "0\n") << look_read_file(dir + "/err.txt");
    const LookPicture p = look_read_bmp(dir + "/blast.bmp");
    ASSERT_EQ(p.width, 640);
    ASSERT_EQ(p.height, 480);
    // Strongly red pixels of the view between the station bar and the HUD panels. The explosion,
    // the bolt's own streak and the HUD's red lines make a couple of thousand; a bolt drawn up to
    // the eye spread a red fan of some twenty thousand over the top of the view.
    int red = 0;
    for (int y = 125; y < 320; ++y) {
        for (int x = 0; x < p.width; ++x) {
            int r = 0;
            int g = 0;
            int b = 0;
            p.at(x, y, &r, &g, &b);
            red += r >= 140 && 2 * g < r && 2 * b < r ? 1 : 0;
        }
    }
    EXPECT_LT(red, 5000);
}

}  // namespace
