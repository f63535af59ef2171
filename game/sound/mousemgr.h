// The game's mouse pointer as the shell shows and hides it. Animated pointers join here with the
// pointer files.
#pragma once

void mouseShow();
void mouseHide();

// The per-frame step of the animated pointer; pointers are still pictures so far.
void mouseAnimateStep();
// A still pointer picture from a file with its hot spot; the picture stays loaded until the next
// one. 1, or 0 when the file does not load.
int mouseSetPointerPicture(const char* file, int hotX, int hotY);
// Frees the loaded pointer picture (shut-down).
void mouseFreePointerPicture();

// Pointer definitions ("default.mdf"): loading one and choosing its frame. No definition files
// are read yet: loading answers 0 and the chosen frame is only remembered.
int mouseLoadPointer(const char* file);
void mouseSetFrame(const char* file, int frame);
// The frame last chosen (0 at start).
int mouseGetFrame();
// Steps the pointer's animation and shows the chosen frame.
void mouseUpdatePointer();
