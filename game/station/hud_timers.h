// Timers and colour shared by the HUD and the station screens: blink and pulse, the gauge-frame
// picker, the HUD colour and its scaling, the HUD static level and the scanners-blind test. Time
// is the unscaled wall clock.
#pragma once

struct Ship;

// v in the odd thirds of a second, else 0.
int hudBlink(int v);
int hudCycleOffset(int v);
// One of the 20 gauge pictures first .. first + 19 for a fill of 0..1 (full: first); 0 in the
// off-phase of the blink for the five emptiest.
int hudGaugeFrame(int first, float fraction);
// 1.0, 0.9, ..., 0.1 repeating every 0.4 s (speed scales the clock).
float pulseFactor();
float pulseFactorRate(float speed);
void hudSetColor(float r, float g, float b);
// The HUD colour times fraction (clamped to 0..1).
void hudScaleColor(float* r, float* g, float* b, float fraction);
void hudSetStaticLevel(float level);
float hudGetStaticLevel();
// The full-view static of the static level, once per rendered frame (not in letterbox mode),
// and static in the shape of static picture 0..6 at (x, y); both flicker.
void hudDrawStatic();
void hudDrawPictureStatic(int picture, int x, int y, float intensity);
// 1 unless the ship is alive with a Scanners system that is powered, not destroyed and in at
// least a quarter of its condition.
int hudScannersBlind(Ship* ship);
