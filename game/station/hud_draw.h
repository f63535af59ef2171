// Drawing services of the HUD's panels: the HUD font and text shortening.
#pragma once

#include <cstddef>

// The HUD font number (shared with the verbal-order menus); 110 at start.
int hudGetFont();
void hudSetFont(int font);
// Longer than 170 pixels in the HUD font: cut from the end until it fits in 170 minus the width
// of "..." and append "...". Never writes past size bytes (the cut then goes further); the current
// font is restored.
void hudTruncateText(char* text, size_t size);
