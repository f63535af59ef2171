// What the managed-window modules share among themselves and nobody else calls.
#pragma once

#include "game/ui/window.h"

// A value given in the window's design size, scaled to its pixels (truncated).
int windowScaleX(const ManagedWindow& w, int v);
int windowScaleY(const ManagedWindow& w, int v);
// Hooks a platform button's enter, leave, press and release functions to the layer.
void windowHookButton(int buttonId);
// Releases a button's faces and mask copy.
void windowFreeButtonFaces(WindowButton& b);
// Region layer state back to its start values.
void windowRegionsResetLayer();
