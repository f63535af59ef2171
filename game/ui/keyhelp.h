// The key help screen: the key map's headings as sections and, under each, its items' key names
// with their labels, in columns on "helpsrcn.gfx" in the window "fullscreen". It runs its own
// input loop until Escape or its button; no front-end screen opens it.
#pragma once

// Shows the screen and returns when it is closed.
void keyHelpShow();
// Lays the lines out and draws them into the current window without waiting; the count of lines
// drawn (headings and pairs). For tests and for keyHelpShow.
int keyHelpDraw();
