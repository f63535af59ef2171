// Shows the window manager on the demo data of the current folder (font0.fon, color.pal and
// backdrop.iff, in data.dat or loose): a framed window with the picture, text and a "Done" button. With --shot FILE it
// presents one frame, writes what the window shows as a 24-bit BMP and exits with 1 when the
// frame is blank; otherwise it runs until the button or Escape answers. With --managed it shows
// a managed window instead: labelled buttons, a polygon region lit while the pointer is over it,
// wrapped text, a value display counting frames and a status bar.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/engine.h"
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
#include "zwk/db.h"
#include "zwk/font.h"
#include "zwk/memory.h"
#include "zwk/mouse.h"
#include "zwk/screen.h"
#include "zwk/win.h"
#include "zwk/win_input.h"

namespace {

// Draws in layers, frame first, then picture, text and button, and shows the window only once the
// buffer is complete. Gives the window id, or -1 when no window could be made, which main takes as
// a failed start.
int build_scene()
{
    const char* lines[] = {"Farlight: Tarvesh Vornhall", "", "Window manager, fonts, palette", "and pointer on SDL."};
    const int h = font_height();
    const int id = win_create_window(120, 80, 400, 300, kWinBackground, WIN_DRAG);
    if (id < 0) {
        return -1;
    }
    win_draw_dialog_frame(id);
    // Without the picture the window is still built; it just keeps its plain background there.
    uint8_t* picture = win_load_iff_picture("backdrop.iff");
    if (picture != nullptr) {
        const int pw = tile_width(picture);
        const int ph = tile_height(picture);
        // The picture is cropped, not scaled. A 640 by 480 one shows its top left 360 by 160
        // pixels, which leaves 20 columns free on both sides of the 400 wide window and ends at
        // row 172, above the text at 184.
        const int w = pw < 360 ? pw : 360;
        const int ph_shown = ph < 160 ? ph : 160;
        // The pixels start 4 bytes into the block. The target is row 12, column 20 of the window
        // buffer, whose row length is the window width, so the 400 here has to follow the width
        // given to win_create_window.
        pixels_copy(picture + 4, w, ph_shown, pw, win_get_buffer(id) + 12 * 400 + 20, 400);
        std::free(picture);
    }
    win_print_lines(id, lines, 4, 360, 20, 184, kWinColorTitle | kTextShadow);
    // Eight pixels of margin on both sides of the label. A label 34 wide makes a button of 50,
    // which the next line centres at x = 175.
    const int done_width = font_text_width("Done") + 16;
    // 27 is the Escape code, so a click on the button and the key end main's loop through the same
    // test.
    win_create_text_button(id, (400 - done_width) / 2, 300 - h - 20, -1, -1, -1, 27, "Done", 0);
    win_draw_window(id);
    return id;
}

bool g_quit = false;
// Registered by address for the value display, so it has to live as long as the window does.
int32_t g_frames = 0;

// Reacts to the release alone, and the "or" keeps the flag set whatever event follows.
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

// Returns the path even when the file could not be opened; the caller goes by the result of
// win_status_bar_create.
std::string write_bar_picture(const char* name, uint8_t colour)
{
    pcx::Picture p;
    p.width = 200;
    p.height = 10;
    p.pixels.assign(200 * 10, colour);
    p.palette.assign(768, 0);
    for (int i = 0; i < 768; ++i) {
        // A grey ramp in which the index is the brightness: entry 200 is bytes 600 to 602, and
        // each of them divided by 3 gives 200.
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
    // The drawing, button and region calls below name no window, so they depend on this selection.
    windowSelect("managed");
    windowFill(0.1f, 0.1f, 0.25f);
    windowSetTextColor(1.0f, 1.0f, 1.0f);
    windowPrintAt("Managed windows", 0, 20, 16, windowGetTextColorIndex() | windowGetTextFlags());
    windowButtonAdd("launch", 20, 50, 120, 28, 0);
    windowButtonAddText("launch", "Launch");
    windowButtonAdd("done", 160, 50, 120, 28, 0);
    windowButtonAddText("done", "Done");
    windowButtonSetCallback("done", on_done, 0);
    // The corners go clockwise from the top around the centre (60, 140). The region is named
    // before it is closed, and the callback then finds it by that name.
    windowRegionStart(4);
    windowRegionAddPoint(60, 100, 0);
    windowRegionAddPoint(100, 140, 0);
    windowRegionAddPoint(60, 180, 0);
    windowRegionAddPoint(20, 140, 0);
    windowRegionSetName("diamond");
    windowRegionEnd();
    windowRegionSetCallback("diamond", on_diamond, 0);
    // A square centred on (60, 140), with the same dim level that on_diamond uses when the pointer
    // leaves.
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

}  // namespace

int main(int argc, char** argv)
{
    const char* shot = nullptr;
    bool managed = false;
    for (int i = 1; i < argc; ++i) {
        // The file name is consumed here, so it is not tested as an option itself. A --shot
        // without a name after it is ignored.
        if (std::strcmp(argv[i], "--shot") == 0 && i + 1 < argc) {
            shot = argv[++i];
        } else if (std::strcmp(argv[i], "--managed") == 0) {
            managed = true;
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
    if ((managed ? build_managed_scene() : build_scene()) < 0) {
        std::fprintf(stderr, "windemo: no window\n");
        return 1;
    }
    if (managed) {
        windowRegionsTick();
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
            // The top byte is masked off, so a black pixel with a filled fourth byte still counts
            // as dark.
            lit += (p & 0xFFFFFF) != 0;
        }
        tools::write_bmp24(shot, frame.data(), 640, 480);
        win_status_bar_free();
        windowResetLayer();
        win_system_exit();
        std::printf("windemo: %d of %d pixels lit\n", lit, 640 * 480);
        // The limit is 15360 pixels, a twentieth of the frame; exactly that many still counts as
        // blank.
        return lit > 640 * 480 / 20 ? 0 : 1;
    }
    // The managed "Done" button ends the loop through g_quit, the plain one through its code 27.
    while (!g_quit && (managed ? windowGetInput() : input_next_event()) != 27) {
        if (managed) {
            ++g_frames;
            windowRegionsTick();
        }
        // Holds the loop to at most about 100 passes a second, and with it the speed of the frame
        // counter.
        host_sleep_ms(10);
    }
    win_status_bar_free();
    windowResetLayer();
    win_system_exit();
    return 0;
}
