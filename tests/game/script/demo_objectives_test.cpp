// The demo mission's objectives box, drawn by its script procedure `showobjective` into the
// "mission" window while the game goes on around it: between two of the program's turns the game
// may make another window current (showing the bridge picture after a warp does), and the text
// functions draw into whatever window is current.
#include "game/ui/window.h"
#include "script_fixture.h"
#include "tests/support/ui_screen.h"
#include "zwk/win.h"

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace script_test;

namespace {

// The procedure's source as the demo script has it: from its `.proc` line to the next one.
std::string demo_procedure(const std::string& name)
{
    std::ifstream in(VH_SOURCE_DIR "/demo/scripts/demo.asm");
    const std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t at = source.find(".proc " + name + " ");
    if (at == std::string::npos) {
        return "";
    }
    const size_t end = source.find("\n.proc ", at);
    return source.substr(at, end == std::string::npos ? std::string::npos : end + 1 - at);
}

std::vector<uint8_t> window_pixels(const char* name)
{
    const ManagedWindow* w = windowGetRecord(windowSelect(name));
    const uint8_t* buffer = w != nullptr ? win_get_buffer(w->id) : nullptr;
    if (buffer == nullptr) {
        return {};
    }
    return {buffer, buffer + static_cast<size_t>(w->width) * static_cast<size_t>(w->height)};
}

// Pixels of the box (x, y, w, h) of a window's pixels (row width `pitch`) that differ from the
// box's top-left one.
int marked(const std::vector<uint8_t>& pixels, int pitch, int x, int y, int w, int h)
{
    const uint8_t ground = pixels[static_cast<size_t>(y) * pitch + x];
    int n = 0;
    for (int r = y; r < y + h; ++r) {
        for (int c = x; c < x + w; ++c) {
            n += pixels[static_cast<size_t>(r) * pitch + c] != ground ? 1 : 0;
        }
    }
    return n;
}

class DemoObjectives : public ScriptTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(testui::start(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        ScriptTest::SetUp();
        // The demo's windows: the whole screen (the bridge picture's) and the mission's box.
        ASSERT_GE(windowCreate("fullscreen", 0, 0, 640, 480, 0, 0), 0);
        ASSERT_GE(windowCreate("mission", 424, 8, 208, 104, 0, 0), 0);
    }
    void TearDown() override
    {
        ScriptTest::TearDown();
        testui::stop();
    }
};

// Run one opcode a turn, with the whole screen made current between turns: the title and the
// objective both land in the mission window's box, and the other window is left as it was.
TEST_F(DemoObjectives, TheTitleAndTheTextStayInTheMissionWindowWhateverTheGameSelectsBetweenTurns)
{
    const std::string procedure = demo_procedure("showobjective");
    ASSERT_FALSE(procedure.empty());
    ScriptProgram* p =
        load(".entry\n push \"HAIL THE SHIP\"\n push 1\n callproc showobjective\n pop\n halt\n" + procedure);
    ASSERT_NE(p, nullptr);
    const std::vector<uint8_t> screenBefore = window_pixels("fullscreen");
    for (int turn = 0; turn < 500 && (p->flags & (kProgHalted | kProgExit | kProgError)) == 0; ++turn) {
        interpret(p, 1);
        windowSelect("fullscreen");
    }
    ASSERT_EQ(p->flags & kProgError, 0u) << captured();
    ASSERT_NE(p->flags & kProgHalted, 0u);

    const std::vector<uint8_t> mission = window_pixels("mission");
    ASSERT_EQ(mission.size(), 208u * 104u);
    // The title's line (8, 2, 192, 20) and the objective's box below it (8, 22, 192, 50).
    EXPECT_GT(marked(mission, 208, 8, 2, 192, 20), 0) << "the title is missing";
    EXPECT_GT(marked(mission, 208, 8, 22, 192, 50), 0) << "the objective is missing";
    EXPECT_TRUE(window_pixels("fullscreen") == screenBefore) << "the box's text went to another window";
}

}  // namespace
