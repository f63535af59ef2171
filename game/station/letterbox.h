// Letterbox mode: two bars over the top and bottom of the 640 x 480 view, a fade of the picture
// between them to or from a colour, the dialog (optionally spoken), title and stardate texts with
// their timed fades, and the abort request of Esc (1) or Space (2). Mission scripts, the warp
// travel and the render frame drive it; the module owns its texts and the dialog's speech.
#pragma once

#include <cstdint>

struct HudPoint;
struct ScriptProgram;

// Start clears the abort request, the fade and the abort callback and puts the bars at 80/400.
// Stop frees the three texts and the dialog's speech; the abort callback stays until a start.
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

// The three texts. Each setter replaces its text (a null text stores none), stops the dialog's
// speech whichever text started it, and starts the text's clock now. A speech name loads
// "<name>.scd" on the next drawn frame; the dialog then lasts as long as the speech plays, else
// duration seconds. The procedure of program (null for none) is called with an integer: the
// abort code when Esc or Space ends the text, then 0 when it stops being shown. The module keeps
// the program only until the interpreter frees it.
void letterboxSetDialog(const char* text, const char* speech, double duration, ScriptProgram* program, int procedure);
void letterboxSetTitle(const char* text, ScriptProgram* program, double duration, int procedure);
void letterboxSetStardate(const char* text, ScriptProgram* program, double duration, int procedure);
// Called with the abort code when an abort request finds no text on screen.
void letterboxSetAbortCallback(ScriptProgram* program, int procedure);
// Draws the texts into the locked 16-bit surface, runs their ends and aborts, and clears the
// abort request; 1 when any text was drawn. Nothing while the mode is off.
int letterboxDraw();
// Drops every reference to a program the interpreter is freeing (its cleanup hook).
void letterboxForgetProgram(ScriptProgram* program);
