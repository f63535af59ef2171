// State the conversation engine shares with its media and message half; not for other modules.
#pragma once

#include <cstdint>

struct ScriptProgram;
struct Sound;

struct Ship;

namespace dialog {

constexpr int kMediaNameChars = 31;

struct Settings {
    int reply_x = 0, reply_y = 0, reply_w = 0, reply_h = 0;
    char* reply_picture = nullptr;
    int reply_flags = 0;
    int reply_colour = 0;  // RGB555
    bool reply_colour_set = false;
    int option_x = 0, option_y = 0, option_w = 0, option_h = 0;
    char* option_picture = nullptr;
    int option_flags = 0;
    int option_colour = 0;
    bool option_colour_set = false;
    int margin_x = 7;
    int margin_y = 7;
    int spacing = 5;
    char* title = nullptr;
    char* scroll_pictures[2][4] = {};
    int scroll_values[2][3] = {};
    int flags = 2;
};

struct Media {
    int kind = 0;
    char* name = nullptr;
    Sound* voice = nullptr;
    int started = 0;
    int movie = 0;
    int screen = 0;  // 0 not taken, 1 movies, 2 picture
    char window[32] = "fullscreen";
    ScriptProgram* callback_program = nullptr;
    int32_t callback_proc = 0;
    int text_window = -1;
    int line_text = 1;
    int active = 1;
    int stop = 0;
    int nesting = 0;
    int took = 0;  // how the screen was taken: a kTook value
};

// How the media took the screen, so that it is given back the same way.
enum : int {
    kTookNothing = 0,
    kTookWindow = 1,   // no player ship: the media window and the palette
    kTookStation = 2,  // over a station screen: its devices held
    kTookSpace = 3,    // from the space view: the station framework's session, as a station does
};

// Takes the screen from the space view as a station screen does, with the view, the regions and
// the palette dropped; the station-screen flag keeps its value. Given back by releaseSpaceScreen.
void takeSpaceScreen(Ship* player);
void releaseSpaceScreen();

Settings& settings();
Media& media();
// The window of a reply or message: -1 when there is nothing to show. Script y -1 centres it.
int openTextWindow(const char* title, const char* text, int scriptY, int show, int textFlags);
void destroyTextWindow();
// A platform window with the background colour (palette index) or the picture drawn 3 x 3.
int createBox(int x, int y, int w, int h, int colour, const char* picture);
// Fills a window with the colour, or draws the picture 3 x 3 over it.
void paintBox(int id, int width, int height, int colour, const char* picture);
// 1 when the left button was released over the window since the last call.
int releasedOver(int window);
// Left-button state tracking for releasedOver; call once per input code.
void trackMouse();
void giveScreenBack();
void callMediaCallback(const char* name);
// Frees the voice line the dialog owns, if any.
void freeVoice();
void mediaShutdown();

}  // namespace dialog
