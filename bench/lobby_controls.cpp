// The lobby's set-up page through the control container at 640 x 480 in 8 bits: fifteen rows of
// six labelled buttons, a 100-line chat list from the bottom with its scroll bar, eight texts and
// a slider. Arg 0 is a frame with nothing to redraw, arg 1 a full draw. frame_fraction is the
// time of one such pass over a 60 fps frame of 16.667 ms.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "game/qvnet/scrctrl.h"
#include "game/base/bmp.h"
#include "game/base/config.h"
#include "game/base/fontmgr.h"
#include "game/ui/window.h"
#include "tests/support/block_font.h"
#include "tools/aafwrite.h"
#include "tools/pcxwrite/pcx_writer.h"
#include "zwk/color.h"
#include "zwk/db.h"
#include "zwk/font.h"
#include "zwk/mouse.h"
#include "zwk/screen.h"
#include "zwk/win.h"

namespace {

// Fills a 640 x 480 picture with one palette index and sets another in the rectangle from (100,
// 100) up to but not including (540, 380). Equal indices, as for bg.pcx, give a flat picture.
void writePicture(const std::filesystem::path& path, uint8_t colour, uint8_t inner)
{
    pcx::Picture p;
    p.width = 640;
    p.height = 480;
    p.pixels.assign(640 * 480, colour);
    for (int y = 100; y < 380; ++y) {
        for (int x = 100; x < 540; ++x) {
            p.pixels[static_cast<size_t>(y) * 640 + x] = inner;
        }
    }
    // Three bytes for each of 256 entries. Dividing by 3 gives a grey ramp in which entry n is (n,
    // n, n): bytes 120 to 122 are all 40.
    p.palette.resize(768);
    for (int i = 0; i < 768; ++i) {
        p.palette[i] = static_cast<uint8_t>(i / 3);
    }
    const std::string data = pcx::encode(p);
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data.data(), 1, data.size(), f);
        std::fclose(f);
    }
}

// Turns a requested image name into the name of the file on disk: "mp\bg.gfx" becomes "mp/bg.pcx".
// A name without ".gfx" only has its backslashes changed. The result points into a static string,
// so it holds only until the next call.
const char* asPcx(const char* name)
{
    static std::string path;
    path = name;
    for (char& c : path) {
        c = c == '\\' ? '/' : c;
    }
    const size_t dot = path.rfind(".gfx");
    if (dot != std::string::npos) {
        path.replace(dot, 4, ".pcx");
    }
    return path.c_str();
}

// Holds the whole set-up for one benchmark run: the constructor writes the files, starts the
// window, database and fonts and fills the container, and the destructor undoes it. The previous
// directory is a member initialiser, so it is read before the constructor's body changes
// directory.
struct Page {
    std::filesystem::path previous = std::filesystem::current_path();
    // The strings own the text, chatLines points into them and lines points into chatLines. None
    // of the three may grow or move while the list box uses them.
    std::vector<std::string> chat;
    std::vector<char*> chatLines;
    char** lines = nullptr;
    int count = 0;
    bool ok = false;

    Page()
    {
        const std::filesystem::path dir = std::filesystem::temp_directory_path() / "bench_lobby";
        std::filesystem::create_directories(dir / "mp");
        std::filesystem::current_path(dir);
        testfont::writeBlockFont((dir / "font0.fon").string());
        aaf::Font f;
        f.ascent = 12;
        f.spacing = 1;
        f.spaceWidth = 6;
        for (int c = 33; c < 127; ++c) {
            f.glyphs[c].width = 7;
            f.glyphs[c].height = 12;
            f.glyphs[c].levels.assign(7 * 12, static_cast<uint8_t>(c % 8));
        }
        aaf::write_file((dir / "font10.aaf").string(), aaf::encode(f));
        writePicture(dir / "normal.pcx", 40, 0);
        writePicture(dir / "pressed.pcx", 90, 91);
        writePicture(dir / "mp" / "msgbox.pcx", 0, 60);
        writePicture(dir / "mp" / "bg.pcx", 20, 20);
        std::vector<uint8_t> grey(768);
        for (int i = 0; i < 768; ++i) {
            grey[i] = static_cast<uint8_t>(i / 3);
        }
        color_reset();
        win_set_title("bench lobby");
        // The chain stops at the first step that fails, so later ones run only on top of those
        // that worked. The constructor then returns early with ok false, and the destructor still
        // runs the full teardown.
        ok = win_system_init(screen_start_640x480, 0) == 0 && color_build_table_from_palette(grey.data(), nullptr) == 0 &&
             db_open_database(nullptr, nullptr, (dir.string() + "/").c_str(), 0) != nullptr && fontInit() == 0 &&
             font_register_manager(fontManager()) == 0;
        if (!ok) {
            return;
        }
        engineSetFileCallbacks(mainFileOpen, mainFileClose, mainFileRead, mainFileSeek, mainFileWrite, mainFileTell);
        // Must be set before Load below, which asks for .gfx names while the folder holds only
        // .pcx files.
        imageSetPathResolver(asPcx);
        windowCreate("network", 0, 0, 640, 480, 0, 0);
        windowSelect("network");
        win_show_window(windowGetCurrentId());
        for (int i = 0; i < 100; ++i) {
            chat.push_back("Player " + std::to_string(i % 15) + ": line " + std::to_string(i) + " of the lobby chat");
        }
        // The pointers are taken in a second pass, once chat is complete. Taken during the first
        // loop they could dangle, because a growing vector moves its strings.
        for (std::string& s : chat) {
            chatLines.push_back(s.data());
        }
        lines = chatLines.data();
        count = static_cast<int>(chatLines.size());
        ControlContainer& c = controlContainer();
        c.Load("pressed.gfx", "normal.gfx");
        for (int row = 0; row < 15; ++row) {
            for (int col = 0; col < 6; ++col) {
                // Ids run row by row from 0 to 89: row 2, column 3 is 15. The last row starts at y
                // = 262 and is 16 high, so the grid ends at 278, above the chat list at 290.
                const int id = row * 6 + col;
                c.AddButton(id, 10 + col * 70, 10 + row * 18, 66, 16, col == 0 ? kButtonToggle : kButtonPush, nullptr);
                c.SetButtonLabel(id, col == 0 ? "Slot" : "Human");
            }
        }
        // The list box receives the addresses of lines and count rather than their values, which
        // is why both are members and not locals of the constructor.
        c.AddListBox(1, 10, 290, 400, 120, &lines, &count, 200, 250, kLobbyLabelFont, 1, nullptr, nullptr, 0, nullptr,
                     0);
        c.AttachScrollBar(1, 420, 290, 16, 120, 16, 420, 300, 16, 20);
        for (int i = 0; i < 8; ++i) {
            c.AddText(i, 450, 10 + i * 20, 180, 16, kLobbyLabelFont, 220, "Setting of the game");
        }
        c.AddSlider(2, 450, 200, 150, 16, 500, 400, 20, 16, nullptr);
        // Draws once before timing starts, so the first full draw does not fall in the timed loop
        // of arg 0.
        c.Draw();
    }
    ~Page()
    {
        // The container is emptied first, while the chat strings and the window its controls were
        // built on still exist. The members themselves are destroyed only after this body ends.
        controlContainer().Clear();
        imageSetPathResolver(nullptr);
        engineResetCallbacks();
        fontShutdown();
        font_reset();
        windowResetLayer();
        win_system_exit();
        db_shutdown();
        color_reset();
        mouse_reset();
        std::filesystem::current_path(previous);
    }
};

void BM_LobbyControls(benchmark::State& state)
{
    Page page;
    if (!page.ok) {
        state.SkipWithError("window system or fonts did not start");
        return;
    }
    ControlContainer& c = controlContainer();
    const bool full = state.range(0) != 0;
    for (auto _ : state) {
        // Marking happens on each pass because a draw leaves nothing pending for the next one.
        // Without the mark, the same two calls measure an idle page.
        if (full) {
            c.MarkForRedraw();
        }
        c.HandleInput(-1);
        c.Draw();
    }
    // The rate flag divides the value by the elapsed time and the invert flag turns the quotient
    // over, leaving time / (iterations x 0.016667). With 1,000 passes in one second that is 1 /
    // 16.667, or about 0.06 of a frame.
    state.counters["frame_fraction"] = benchmark::Counter(static_cast<double>(state.iterations()) * 0.016667,
                                                          benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_LobbyControls)->Arg(0)->Arg(1);

}  // namespace
