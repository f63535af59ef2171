// Shows the window manager on the demo data of the current folder (font0.fon, color.pal and
// backdrop.iff, in data.dat or loose): a framed window with the picture, text and a "Done" button. With --shot FILE it
// presents one frame, writes what the window shows as a 24-bit BMP and exits with 1 when the
// frame is blank; otherwise it runs until the button or Escape answers. With --managed it shows
// a managed window instead: labelled buttons, a polygon region lit while the pointer is over it,
// wrapped text, a value display counting frames and a status bar. With --lobby (in the game
// folder) it shows a multiplayer lobby page of every screen control on the demo's lobby pictures:
// push and toggle buttons, the scenario list with its scroll bar, a name typed into a text input,
// the game-speed slider, the demo warship in the ship display, then Help and a click on the list,
// which shows the list's help box.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/light.h"
#include "engine/math.h"
#include "engine/object.h"
#include "engine/lwo.h"
#include "engine/poly.h"
#include "game/qvnet/sceninfo.h"
#include "game/scene/viewer.h"
#include "game/qvnet/scrctrl.h"
#include "game/script/export.h"
#include "game/script/interpret.h"
#include "game/base/bmp.h"
#include "game/base/datafile.h"
#include "game/base/fontmgr.h"
#include "game/base/config.h"
#include "game/ui/statusbar.h"
#include "game/ui/widget.h"
#include "game/ui/window.h"
#include "game/ui/window_region.h"
#include "game/ui/window_text.h"
#include "game/ui/winmgr.h"
#include "host/host_time.h"
#include "host/host_video.h"
#include "host/host_window.h"
#include "tools/bmp24.h"
#include "tools/pcxwrite/pcx_writer.h"
#include "zwk/color.h"
#include "zwk/db.h"
#include "zwk/font.h"
#include "zwk/memory.h"
#include "zwk/mouse.h"
#include "zwk/screen.h"
#include "zwk/win.h"
#include "zwk/win_input.h"

namespace {

int build_scene()
{
    const char* lines[] = {"Farlight: Tarvesh Vornhall", "", "Window manager, fonts, palette", "and pointer on SDL."};
    const int h = font_height();
    const int id = win_create_window(120, 80, 400, 300, kWinBackground, WIN_DRAG);
    if (id < 0) {
        return -1;
    }
    win_draw_dialog_frame(id);
    uint8_t* picture = win_load_iff_picture("backdrop.iff");
    if (picture != nullptr) {
        const int pw = tile_width(picture);
        const int ph = tile_height(picture);
        const int w = pw < 360 ? pw : 360;
        const int ph_shown = ph < 160 ? ph : 160;
        pixels_copy(picture + 4, w, ph_shown, pw, win_get_buffer(id) + 12 * 400 + 20, 400);
        std::free(picture);
    }
    win_print_lines(id, lines, 4, 360, 20, 184, kWinColorTitle | kTextShadow);
    const int done_width = font_text_width("Done") + 16;
    win_create_text_button(id, (400 - done_width) / 2, 300 - h - 20, -1, -1, -1, 27, "Done", 0);
    win_draw_window(id);
    return id;
}

bool g_quit = false;
int32_t g_frames = 0;

int on_done(int, int event)
{
    g_quit = g_quit || event == kEventRelease;
    return 0;
}

// The diamond is lit while the pointer is inside it.
void on_diamond(Region* region, int, int event)
{
    if (event == kEventEnter || event == kEventLeave) {
        const float level = event == kEventEnter ? 1.0f : 0.3f;
        windowFillRect(region->minX + 16, region->minY + 16, 32, 32, level, level, 0.0f);
        windowDraw();
    }
}

std::string write_bar_picture(const char* name, uint8_t colour)
{
    pcx::Picture p;
    p.width = 200;
    p.height = 10;
    p.pixels.assign(200 * 10, colour);
    p.palette.assign(768, 0);
    for (int i = 0; i < 768; ++i) {
        p.palette[i] = static_cast<uint8_t>(i / 3);
    }
    const std::string path = (std::filesystem::temp_directory_path() / name).string();
    const std::string data = pcx::encode(p);
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data.data(), 1, data.size(), f);
        std::fclose(f);
    }
    return path;
}

int build_managed_scene()
{
    if (windowCreate("managed", 120, 60, 400, 360, 0, 0) < 0) {
        return -1;
    }
    windowSelect("managed");
    windowFill(0.1f, 0.1f, 0.25f);
    windowSetTextColor(1.0f, 1.0f, 1.0f);
    windowPrintAt("Managed windows", 0, 20, 16, windowGetTextColorIndex() | windowGetTextFlags());
    windowButtonAdd("launch", 20, 50, 120, 28, 0);
    windowButtonAddText("launch", "Launch");
    windowButtonAdd("done", 160, 50, 120, 28, 0);
    windowButtonAddText("done", "Done");
    windowButtonSetCallback("done", on_done, 0);
    windowRegionStart(4);
    windowRegionAddPoint(60, 100, 0);
    windowRegionAddPoint(100, 140, 0);
    windowRegionAddPoint(60, 180, 0);
    windowRegionAddPoint(20, 140, 0);
    windowRegionSetName("diamond");
    windowRegionEnd();
    windowRegionSetCallback("diamond", on_diamond, 0);
    windowFillRect(44, 124, 32, 32, 0.3f, 0.3f, 0.0f);
    windowPrintRect("Regions, buttons, text and widgets of the managed-window layer, wrapped into their box.", 130, 100,
                    250, 80, kTextAlignLeft);
    windowPrintAt("Frames:", 0, 20, 220, windowGetTextColorIndex());
    win_register_value(windowGetCurrentId(), 90, 220, nullptr, nullptr, &g_frames, 0x101, windowGetTextColorIndex());
    engineSetFileCallbacks(mainFileOpen, mainFileClose, mainFileRead, mainFileSeek, mainFileWrite, mainFileTell);
    const std::string full = write_bar_picture("windemo_bar_full.pcx", 200);
    const std::string empty = write_bar_picture("windemo_bar_empty.pcx", 40);
    if (win_status_bar_create(windowGetCurrentId(), full.c_str(), empty.c_str(), 20, 300) != 0) {
        win_status_bar_range(0, 200);
        win_status_bar_set(0.6f, __FILE__, __LINE__, 0);
    }
    win_register_draw_all();
    windowShow();
    windowDraw();
    return windowGetCurrentId();
}

// The lobby page.
constexpr int kHelpButton = 3;
constexpr int kSpeedText = 1;
constexpr int kList = 1;
constexpr int kSlider = 2;
std::vector<std::string> g_names;
std::vector<char*> g_items;
char** g_itemArray = nullptr;
int g_itemCount = 0;
char g_playerName[25] = "";
Object3D* g_ship = nullptr;

// Without a render device the 8-bit rasteriser draws only the viewer's outline look: the model is
// given it here, in the green the ship display asks for.
void outline_model(Object3D* node)
{
    for (; node != nullptr; node = node->nextSibling) {
        for (int32_t i = 0; i < node->polygonCount; ++i) {
            Polygon& p = node->polygons[i];
            p.flags = static_cast<uint32_t>(kViewerStyleA);
            p.shading = kViewerStyleB;
            p.colour = (p.colour & ~0xFFu) | color_index_of_rgb555(992);
        }
        outline_model(node->firstChild);
    }
}

void add_name(const char* name)
{
    g_names.emplace_back(name);
}

void on_help(int)
{
    controlContainer().SetHelpMode(1);
}

void on_speed(int offset, int, int high)
{
    char text[32];
    std::snprintf(text, sizeof text, "%3.3f", 0.25 + 1.75 * offset / (high > 0 ? high : 1));
    controlContainer().SetText(kSpeedText, text, 0);
}

int build_lobby_scene()
{
    if (windowCreate("network", 0, 0, 640, 480, 0, 0) < 0) {
        return -1;
    }
    windowSelect("network");
    windowShow();
    engineSetFileCallbacks(mainFileOpen, mainFileClose, mainFileRead, mainFileSeek, mainFileWrite, mainFileTell);
    imageSetPathResolver(mainResolvePath);
    interpretInit();
    interpretSetPathHook(mainResolvePath);
    if (fontInit() != 0 || font_register_manager(fontManager()) != 0) {
        std::fprintf(stderr, "windemo: no game fonts\n");
    }
    // The scenario list of the catalogue, one name per line.
    ScenarioCatalog& catalog = scenarioCatalog();
    catalog.Reload();
    const ScenarioNameFn both[2] = {add_name, add_name};
    catalog.ForEachName(both, 2);
    for (std::string& n : g_names) {
        g_items.push_back(n.data());
    }
    g_itemArray = g_items.data();
    g_itemCount = static_cast<int>(g_items.size());

    ControlContainer& c = controlContainer();
    c.Load("mp/pressed1.gfx", "mp/unpress1.gfx");
    c.AddButton(1, 40, 50, 140, 30, kButtonPush, nullptr);
    c.SetButtonLabel(1, "Join game");
    c.AddButton(2, 200, 50, 140, 30, kButtonToggle, nullptr);
    c.SetButtonLabel(2, "Ready");
    c.SetButtonState(2, 1);
    c.AddButton(kHelpButton, 500, 50, 110, 30, kButtonPush, on_help);
    c.SetButtonLabel(kHelpButton, "Help");
    const int white = color_index_of_rgb555(0x7FFF);
    const int yellow = color_index_of_rgb555((31 << 10) | (25 << 5));
    c.AddListBox(kList, 44, 114, 250, 176, &g_itemArray, &g_itemCount, white, yellow, kLobbyLabelFont, 0, nullptr,
                 nullptr, 0, nullptr, 0);
    c.AttachScrollBar(kList, 304, 110, 16, 184, 16, 304, 400, 16, 24);
    c.SetListSelection(kList, 0);
    c.SetHelp(kHelpListBox, kList, "Scenarios", "The scenarios of the catalogue.\nClick one to choose it.");
    c.AddTextInput(1, 364, 114, 240, 20, sizeof g_playerName, g_playerName, 1, 0, kLobbyLabelFont, white);
    c.AddSlider(kSlider, 360, 170, 200, 16, 600, 440, 20, 16, on_speed);
    c.AddText(kSpeedText, 570, 170, 60, 16, kLobbyLabelFont, white, "");
    c.SetShipDisplay(1, 360, 230, 250, 220);
    mathInitTables();
    lightInit();
    polyInit();
    g_ship = objLoadModel("ships/warship/near/obj/hull.lwo", 0.0f, 0.0f, 0.0f);
    outline_model(g_ship);
    c.ShowShip(1, g_ship);
    // Nor is there a device frame to begin: the viewer draws straight into the window.
    viewerSetOwnFrame(0);
    for (const char* key = "Pilot Ana"; *key != '\0'; ++key) {
        c.HandleInput(static_cast<unsigned char>(*key));
    }
    c.SetSliderPosition(kSlider, 90);
    on_speed(90, 0, 180);
    c.Draw();
    return windowGetCurrentId();
}

// Help, then a click on the list: the list's help box.
void lobby_help_click()
{
    ControlContainer& c = controlContainer();
    c.SetHelpMode(1);
    const int points[][3] = {{100, 150, 0}, {100, 150, 0}, {100, 150, 0}, {100, 150, 1}, {100, 150, 0}};
    for (const auto& p : points) {
        int hx = 0;
        int hy = 0;
        mouse_get_position(&hx, &hy);
        mouse_feed_event(p[0] - hx, p[1] - hy, p[2]);
        win_check_all_buttons();
    }
    c.Draw();
}

void lobby_end()
{
    controlContainer().Clear();
    scenarioCatalog().Clear();
    if (g_ship != nullptr) {
        objFreeTree(g_ship);
    }
    polyExit();
    lightShutdown();
    fontShutdown();
    interpretShutdown();
    exportReset();
}

}  // namespace

int main(int argc, char** argv)
{
    const char* shot = nullptr;
    bool managed = false;
    bool lobby = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--shot") == 0 && i + 1 < argc) {
            shot = argv[++i];
        } else if (std::strcmp(argv[i], "--managed") == 0) {
            managed = true;
        } else if (std::strcmp(argv[i], "--lobby") == 0) {
            lobby = true;
        }
    }
    // Like the game: the packed data file of the current folder when there is one.
    db_open_database("data.dat", nullptr, nullptr, 0);
    win_set_title("Vornhall");
    const int result = win_system_init(screen_start_640x480, 0);
    if (result != 0) {
        std::fprintf(stderr, "windemo: window system start failed with %d\n", result);
        return 1;
    }
    const int built = lobby ? build_lobby_scene() : managed ? build_managed_scene() : build_scene();
    if (built < 0) {
        std::fprintf(stderr, "windemo: no window\n");
        return 1;
    }
    if (managed) {
        windowRegionsTick();
    }
    if (lobby && shot != nullptr) {
        lobby_help_click();
    }
    screen_update_display();
    if (shot != nullptr) {
        std::vector<uint32_t> frame(640 * 480);
        if (host_video_capture(frame.data()) != 0) {
            std::fprintf(stderr, "windemo: capture failed\n");
            return 1;
        }
        int lit = 0;
        for (uint32_t p : frame) {
            lit += (p & 0xFFFFFF) != 0;
        }
        tools::write_bmp24(shot, frame.data(), 640, 480);
        if (lobby) {
            lobby_end();
        }
        win_status_bar_free();
        windowResetLayer();
        win_system_exit();
        std::printf("windemo: %d of %d pixels lit\n", lit, 640 * 480);
        return lit > 640 * 480 / 20 ? 0 : 1;
    }
    while (!g_quit && lobby) {
        const int code = controlContainer().HandleInput(windowGetInput());
        if (code == 27) {
            break;
        }
        // The display shows the model again after each message box, asking for device frames.
        viewerSetOwnFrame(0);
        controlContainer().Draw();
        host_sleep_ms(10);
    }
    while (!g_quit && !lobby && (managed ? windowGetInput() : input_next_event()) != 27) {
        if (managed) {
            ++g_frames;
            windowRegionsTick();
        }
        host_sleep_ms(10);
    }
    if (lobby) {
        lobby_end();
    }
    win_status_bar_free();
    windowResetLayer();
    win_system_exit();
    return 0;
}
