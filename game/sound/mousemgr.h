// The game's mouse pointer as the shell shows and hides it. Animated pointers join here with the
// pointer files.
#pragma once

void mouseShow();
void mouseHide();

// The per-frame step of the animated pointer; pointers are still pictures so far.
void mouseAnimateStep();
