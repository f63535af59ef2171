// Whether a conversation's reply window reached the screen over the paused flight: a window that
// exists in the window system but never made it onto the page on show is what a player misses.
// Header-only, for the app tests that play the game headless.
#pragma once

#include <algorithm>
#include <cstdint>

#include "game/script/dialog.h"
#include "game/shell/view.h"
#include "zwk/screen.h"
#include "zwk/win.h"

namespace testreply {

// Per mille of the pixels inside the reply window's rectangle on the page on show that differ from
// the frozen picture of the pause (the flight as it stood when the conversation began); -1 when no
// reply window is up or no frozen picture exists. A reply drawn over the view tints every pixel of
// its box; a lost one leaves the frozen flight there.
inline int shownPerMille()
{
    const int id = dialogGetTextWindow();
    const uint16_t* frozen = mainPauseCapture();
    const uint16_t* page = screen_get_front16();
    Rect32 r{};
    if (id < 0 || frozen == nullptr || page == nullptr || win_get_rect(id, &r) != 0) {
        return -1;
    }
    const int width = screen_get_width();
    const int right = std::min({r.right, width - 1, kPauseWidth - 1});
    const int bottom = std::min({r.bottom, screen_get_height() - 1, kPauseHeight - 1});
    int all = 0;
    int differ = 0;
    for (int y = std::max(r.top, 0); y <= bottom; ++y) {
        for (int x = std::max(r.left, 0); x <= right; ++x) {
            ++all;
            differ += page[static_cast<size_t>(y) * width + x] != frozen[static_cast<size_t>(y) * kPauseWidth + x] ? 1 : 0;
        }
    }
    return all > 0 ? differ * 1000 / all : -1;
}

}  // namespace testreply
