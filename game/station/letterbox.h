// Letterbox mode: two bars over the top and bottom of the 640 x 480 view, a fade of the picture
// between them to or from a colour, and the abort request of Esc (1) or Space (2).
#pragma once

#include <cstdint>

struct HudPoint;

void letterboxStart();
void letterboxStop();
int letterboxIsOn();
void letterboxAbort(int code);
int letterboxGetAbort();
// Bottom edge of the top bar and top edge of the bottom bar; rebuilds the three quads.
void letterboxSetBars(int top, int bottom);
// While on: bar 1 (top) or 2 (bottom), four points; otherwise count 0.
void letterboxGetBar(int which, HudPoint* out, int32_t* count);
// Fade in uncovers the picture over duration seconds, fade out covers it and keeps it covered;
// a duration of 0 or less completes at once. Colours are clamped to 0..1.
void letterboxFadeIn(double duration, float r, float g, float b);
void letterboxFadeOut(double duration, float r, float g, float b);
// The fade quad at this moment (four points), or count 0; r, g, b always, alpha 0 without a quad.
void letterboxGetFade(HudPoint* out, int32_t* count, float* r, float* g, float* b, float* alpha);
