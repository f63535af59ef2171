// Built on its own, not batched with the other test files: its file-local names repeat theirs.
// Playshot, the tool that plays the game for a number of input requests and keeps the picture,
// must end after its last request wherever the game stands then, including on the screens that
// keep Escape to themselves.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/scratch.h"

namespace {

std::string read_file(const std::string& name)
{
    std::ifstream in(name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(Playshot, EndsWhereverItsLastRequestFalls)
{
    const std::string dir = testtmp::freshDir("playshot").string();
    const std::string layout = VH_SOURCE_DIR "/scripts/demo " VH_BINARY_DIR " " + dir + " playshot >/dev/null 2>&1";
    ASSERT_EQ(std::system(layout.c_str()), 0);
    struct Case {
        const char* where;
        const char* input;
    };
    // OPTIONS opens the sound page; SIMULATOR, its second line and PLAY open the quick battle.
    const Case cases[] = {
        {"an option page", "--click 200:520:227"},
        {"the quick battle", "--click 200:520:169 --click 260:120:128 --click 320:197:380"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        const std::string cmd = "cd " + dir + " && XDG_RUNTIME_DIR=" + dir +
                                " SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 240 ./playshot --frames 400 " +
                                c.input + " > out.txt 2> err.txt; echo $? > rc.txt";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
        EXPECT_EQ(read_file(dir + "/rc.txt"), "0\n") << read_file(dir + "/err.txt");
        EXPECT_NE(read_file(dir + "/out.txt").find("playshot: 400 requests"), std::string::npos);
    }
}

}  // namespace
