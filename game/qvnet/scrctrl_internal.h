// Drawing steps shared by the screen controls: cutting rectangles of the page's pressed picture
// into the current window and writing clipped text in a game font.
#pragma once

#include <cstdint>

#include "game/ui/window.h"

namespace scrctrl {

// Copies the w x h rectangle at (sx, sy) of a 640 x 480 picture to (dx, dy) of the current
// window, colour 0 transparent; both rectangles are cut at their pictures' edges.
void cutPicture(const uint8_t* picture, int sx, int sy, int w, int h, int dx, int dy);
// The same from the container's pressed picture.
void cutPressed(int sx, int sy, int w, int h, int dx, int dy);
// The text (n characters, or all of it for n < 0) at (x, y) of the current window in the current
// font, clipped to clipWidth pixels and to the window.
void drawText(const char* text, int n, int x, int y, int clipWidth, int colour);
// Selects a font for the life of the object and the previous one again at its end.
class FontScope {
public:
    explicit FontScope(int font);
    ~FontScope();
    // False when the font is not loaded (the previous one then stays current).
    bool Loaded() const { return loaded_; }
    FontScope(const FontScope&) = delete;
    FontScope& operator=(const FontScope&) = delete;

private:
    int previous_;
    bool loaded_;
};
// A window button of the control family: a hot spot (the controls draw their own looks) with the
// callback (none when null) and its value.
void addRegion(const char* name, int x, int y, int width, int height, WindowButtonCallback callback, int value);
// The palette entry nearest to black, for labels and the message box.
int black();
// std::malloc'd copy, null for null.
char* copyString(const char* text);

}  // namespace scrctrl
