// Shows the window manager on the demo data of the current folder (font0.fon, color.pal and
// backdrop.iff, in data.dat or loose): a framed window with the picture, text and a "Done" button. With --shot FILE it
// presents one frame, writes what the window shows as a 24-bit BMP and exits with 1 when the
// frame is blank; otherwise it runs until the button or Escape answers.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "host/host_time.h"
#include "host/host_video.h"
#include "host/host_window.h"
#include "tools/bmp24.h"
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

}  // namespace

int main(int argc, char** argv)
{
    const char* shot = (argc == 3 && std::strcmp(argv[1], "--shot") == 0) ? argv[2] : nullptr;
    // Like the game: the packed data file of the current folder when there is one.
    db_open_database("data.dat", nullptr, nullptr, 0);
    win_set_title("Vornhall");
    const int result = win_system_init(screen_start_640x480, 0);
    if (result != 0) {
        std::fprintf(stderr, "windemo: window system start failed with %d\n", result);
        return 1;
    }
    if (build_scene() < 0) {
        std::fprintf(stderr, "windemo: no window\n");
        return 1;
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
        win_system_exit();
        std::printf("windemo: %d of %d pixels lit\n", lit, 640 * 480);
        return lit > 640 * 480 / 20 ? 0 : 1;
    }
    while (input_next_event() != 27) {
        host_sleep_ms(10);
    }
    win_system_exit();
    return 0;
}
