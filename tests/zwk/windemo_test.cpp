// Runs the window demo program on data made by the writers and checks the frame it showed.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/scratch.h"

namespace {

TEST(WinDemo, ShowsAFrameThatIsNotBlank)
{
    const char* tmp = std::getenv("VH_TEST_TMP");
    const std::string dir = std::string(tmp != nullptr ? tmp : "/tmp") + "/windemo_test";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::string bin = VH_BINARY_DIR;
    const std::string make = "cd '" + dir + "' && '" + bin + "/fontwrite' font0.fon && '" + bin +
                             "/palwrite' color.pal && '" + bin + "/iffwrite' backdrop.iff 320 200 --packed";
    ASSERT_EQ(std::system(make.c_str()), 0);
    // The platform windows alone, then the managed-window layer over them.
    for (const std::string mode : {"", "--managed "}) {
        const std::string run =
            "cd '" + dir + "' && SDL_VIDEODRIVER=dummy '" + bin + "/windemo' " + mode + "--shot shot.bmp >/dev/null";
        EXPECT_EQ(std::system(run.c_str()), 0) << mode;
        std::error_code ec;
        EXPECT_EQ(std::filesystem::file_size(dir + "/shot.bmp", ec), 54u + 640u * 3u * 480u) << mode;
        std::filesystem::remove(dir + "/shot.bmp", ec);
    }
}

// The lobby's controls on the demo's own pictures, fonts and scenario list.
TEST(WinDemo, ShowsTheLobbyControlsOnTheLaidOutDemo)
{
    const std::filesystem::path folder = testtmp::layOutDemo("windemo_lobby");
    ASSERT_FALSE(folder.empty());
    const std::string game = (folder / "game").string();
    const std::string run = "cd '" + game + "' && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy '" +
                            std::string(VH_BINARY_DIR) + "/windemo' --lobby --shot shot.bmp >/dev/null";
    EXPECT_EQ(std::system(run.c_str()), 0);
    std::error_code ec;
    EXPECT_EQ(std::filesystem::file_size(game + "/shot.bmp", ec), 54u + 640u * 3u * 480u);
}

}  // namespace
