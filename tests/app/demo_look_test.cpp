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
#include "tests/support/shot_bmp.h"

namespace {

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
    const shotbmp::Picture p = shotbmp::read(dir + "/blast.bmp");
    ASSERT_EQ(p.width, 640);
    ASSERT_EQ(p.height, 480);
    // Strongly red pixels of the view between the station bar and the HUD panels. The explosion,
    // the bolt's own streak and the HUD's red lines make a couple of thousand; a bolt drawn up to
    // the eye spread a red fan of some twenty thousand over the top of the view.
    int red = 0;
    for (int y = 125; y < 320; ++y) {
        for (int x = 0; x < p.width; ++x) {
            const shotbmp::Rgb& c = p.at(x, y);
            red += c.r >= 140 && 2 * c.g < c.r && 2 * c.b < c.r ? 1 : 0;
        }
    }
    EXPECT_LT(red, 5000);
}

}  // namespace
