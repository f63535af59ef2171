// The demo's menu buttons as scripts/demo packs them: every caption the title's pages and the
// option pages put on a 131-pixel menu button fits it in the buttons' font 105, drawn 8 pixels in
// and with as much room left at its right end.
#include "game/base/fontmgr.h"
#include "game/base/strings.h"
#include "game/ui/mainmenu.h"
#include "tests/support/scratch.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int kButtonWidth = 131;
constexpr int kCaptionInset = 8;

// The quoted labels of the option pages' button lines (Button, Keyconfig, MovieSoundTest).
std::vector<std::string> optionButtonLabels(const char* page)
{
    std::vector<std::string> labels;
    std::ifstream in(std::string(VH_SOURCE_DIR "/demo/data/screens/") + page);
    std::string line;
    while (std::getline(in, line)) {
        const size_t end = line.find_first_of(" \t");
        const std::string kind = line.substr(0, end);
        const size_t open = line.find('"');
        const size_t close = open == std::string::npos ? open : line.find('"', open + 1);
        if ((kind == "Button" || kind == "Keyconfig" || kind == "MovieSoundTest") && close != std::string::npos) {
            labels.push_back(line.substr(open + 1, close - open - 1));
        }
    }
    return labels;
}

class DemoMenuButtons : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::filesystem::path folder = testtmp::layOutDemo("demo_menu");
        ASSERT_FALSE(folder.empty()) << "scripts/demo failed";
        ASSERT_TRUE(testtmp::openDemoDatabase(folder));
        ASSERT_EQ(stringsInit(), 1);
        ASSERT_EQ(fontInit(), 0);
        ASSERT_EQ(fontSelect(105), 0);
    }
    void TearDown() override
    {
        fontShutdown();
        stringsClose();
        testtmp::closeDemoDatabase();
    }
};

TEST_F(DemoMenuButtons, EveryCaptionFitsItsButton)
{
    std::vector<std::string> captions;
    for (int row = 0; row < kMenuScreens; ++row) {
        const char* text = mainMenuRowText(row);
        if (text != nullptr) {
            captions.emplace_back(text);
        }
    }
    ASSERT_GE(captions.size(), 20u) << "the menu's string table did not load";
    for (const char* page : {"audio.oef", "controls.oef", "game.oef", "video.oef", "advanced.oef"}) {
        for (const std::string& label : optionButtonLabels(page)) {
            captions.push_back(label);
        }
    }
    for (const std::string& caption : captions) {
        EXPECT_LE(fontTextWidth(caption.c_str()), kButtonWidth - 2 * kCaptionInset) << "\"" << caption << "\"";
    }
    // The lettering stays as tall as the title's other texts: narrowed, not shrunk.
    EXPECT_GE(fontHeight(), 14);
}

}  // namespace
