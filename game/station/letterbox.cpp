/*
 * Keeps the state of a cutscene view and draws its texts. Setters only fill one of three text
 * records or the fade values; the work happens in letterboxDraw, which runs each record through
 * textShown: take a pending abort, start the speech, decide whether the text is still on, and
 * report its end. The flags of a record remember how far it has come. Script procedures are called
 * from inside that pass and may replace the very record being handled, so flags and times are
 * settled before a call and the record is tested again after an abort.
 */
#include "game/station/letterbox.h"

#include "game/script/interpret.h"
#include "game/base/clock.h"
#include "game/base/fontmgr.h"
#include "game/base/tracked.h"
#include "game/sound/sound.h"
#include "game/sound/soundfx.h"

#include "engine/viewport_hud.h"
#include "zwk/font.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace {

// Text record flags.
constexpr int kTextShown = 1;
// A dialog gets one of these two on its first drawn frame: speaking lasts as long as g_speech
// exists, silent lasts for the duration.
constexpr int kTextSpeaking = 2;
constexpr int kTextSilent = 4;

// Indices into g_texts; kTexts is the array's size, not a text.
enum : int { kDialog = 0, kTitle = 1, kStardate = 2, kTexts = 3 };

constexpr int kDialogFont = 101;
constexpr int kTitleFont = 106;
constexpr int kStardateFont = 108;
constexpr uint32_t kTextGrey = 0x1F1F1F;
constexpr uint32_t kStardateGreen = 0x041D09;
constexpr int kDialogX = 120;
constexpr int kDialogWidth = 400;
constexpr int kDialogLineStep = 14;
constexpr int kDialogLineChars = 511;

// One text slot. A default-constructed record means nothing is set, and present stays true after
// the text has run out, until the slot is reset or replaced.
struct LetterboxText {
    bool present;
    bool hasText;
    std::string text;
    std::string speech;  // "<name>.scd", empty without speech
    int flags;
    double start;     // wall-clock seconds
    double duration;  // seconds
    ScriptProgram* program;
    int procedure;
};

LetterboxText g_texts[kTexts];
// The dialog's playing speech, or null. The sound can delete itself, so the pointer must be
// cleared by speechDeleted or freeSpeech before it goes stale.
Sound* g_speech = nullptr;
ScriptProgram* g_abortProgram = nullptr;
int g_abortProcedure = 0;

int g_active = 0;
// The pending abort code, 0 for none; letterboxDraw uses it up.
int g_abort = 0;
int g_top = 80;
int g_bottom = 400;
HudPoint g_topBar[4];
HudPoint g_bottomBar[4];
HudPoint g_fadeArea[4];
// 1 uncovers, -1 covers, 0 means no fade was asked for since the last start or stop.
int g_fadeDirection = 0;
double g_fadeStart = 0.0;
double g_fadeDuration = 0.0;
float g_fadeColour[3] = {0.0f, 0.0f, 0.0f};

void quad(HudPoint* q, int top, int bottom)
{
    q[0] = HudPoint{0, top, 0, 0};
    q[1] = HudPoint{640, top, 0, 0};
    q[2] = HudPoint{640, bottom, 0, 0};
    q[3] = HudPoint{0, bottom, 0, 0};
}

// A NaN fails the first comparison and so becomes 0.
float clamp01(float v)
{
    return v >= 0.0f ? (v <= 1.0f ? v : 1.0f) : 0.0f;
}

void fade(int direction, double duration, float r, float g, float b)
{
    g_fadeDirection = direction;
    g_fadeStart = timeGetSystemSeconds();
    g_fadeDuration = duration;
    g_fadeColour[0] = clamp01(r);
    g_fadeColour[1] = clamp01(g);
    g_fadeColour[2] = clamp01(b);
}

void copyQuad(const HudPoint* from, HudPoint* out, int32_t* count)
{
    if (out != nullptr) {
        for (int i = 0; i < 4; ++i) {
            out[i] = from[i];
        }
    }
    if (count != nullptr) {
        *count = 4;
    }
}

// The speech sound frees itself when it ends; its delete callback forgets it here.
void speechDeleted(intptr_t value)
{
    // The comparison keeps a late call for an older sound from clearing the pointer to a newer
    // one.
    if (reinterpret_cast<Sound*>(value) == g_speech) {
        g_speech = nullptr;
    }
}

// The pointer and the callback are dropped before the sound is stopped and deleted, so the
// deletion cannot come back into speechDeleted.
void freeSpeech()
{
    Sound* sound = g_speech;
    if (sound == nullptr) {
        return;
    }
    g_speech = nullptr;
    soundSetDeleteCallback(sound, nullptr, 0);
    soundStop(sound, 0);
    soundDelete(sound);
}

void programFreed(ScriptProgram* program)
{
    letterboxForgetProgram(program);
}

void watchProgram(ScriptProgram* program)
{
    if (program != nullptr) {
        // Removing before adding keeps a single registration however many texts and callbacks name
        // a program.
        interpretRemoveCleanupHook(programFreed);
        interpretAddCleanupHook(programFreed);
    }
}

// Passes value as the single argument of the procedure; a null program means nobody is listening.
void callProcedure(ScriptProgram* program, int procedure, int value)
{
    if (program != nullptr) {
        const ScriptCallArg arg{3, nullptr, 0.0f, value};
        interpretCallWithArgs(program, procedure, &arg, 1);
    }
}

// Resetting the whole record also clears the flags, so the new text begins as not yet shown. The
// procedure of the text it replaces is not called.
void setText(int which, const char* text, const char* speech, double duration, ScriptProgram* program, int procedure)
{
    LetterboxText& t = g_texts[which];
    freeSpeech();
    t = LetterboxText{};
    t.present = true;
    t.hasText = text != nullptr;
    if (text != nullptr) {
        t.text = text;
    }
    if (speech != nullptr) {
        t.speech = std::string(speech) + ".scd";
    }
    t.start = timeGetSystemSeconds();
    t.duration = duration;
    t.program = program;
    t.procedure = procedure;
    watchProgram(program);
}

// Esc or Space while the text is shown ends it at once; the procedure hears the abort code.
bool abortText(int which, const char* name)
{
    LetterboxText& t = g_texts[which];
    if (g_abort == 0 || !t.present || (t.flags & kTextShown) == 0) {
        return false;
    }
    debugPrintf("Aborting %s message with an abort value of %d!\n", name, g_abort);
    freeSpeech();
    // With start and duration at 0 the end time lies in the past, so textShown ends the text in
    // this same frame. The shown flag stays set, which is why the procedure hears 0 right after
    // the abort code. The call comes last because the procedure may put a new text into this slot.
    t.start = 0.0;
    t.duration = 0.0;
    callProcedure(t.program, t.procedure, g_abort);
    return true;
}

// A text that was shown and is no longer: its procedure hears 0.
void endText(int which)
{
    LetterboxText& t = g_texts[which];
    if (t.present && (t.flags & kTextShown) != 0) {
        // Cleared before the call, so the end is reported once, and a text the procedure sets in
        // this slot keeps its own flags.
        t.flags &= ~kTextShown;
        callProcedure(t.program, t.procedure, 0);
    }
}

// The first frame after the dialog was set starts its speech, or marks it timed.
void startSpeech(LetterboxText& t)
{
    if ((t.flags & (kTextSpeaking | kTextSilent)) != 0) {
        return;
    }
    Sound* sound = soundAllocate(SOUND_TYPE_STREAMED | SOUND_TYPE_FREE_WHEN_DONE, SOUND_MODE_16BIT);
    if (sound != nullptr && !t.speech.empty() && soundLoad(sound, t.speech.c_str()) == 0) {
        g_speech = sound;
        // Set before playing, so even a very short speech finds its callback in place when it
        // ends.
        soundSetDeleteCallback(sound, speechDeleted, reinterpret_cast<intptr_t>(sound));
        soundPlay(sound, 0, sfxGetSetting(kSfxVoiceVolume));
        t.flags |= kTextSpeaking;
        return;
    }
    if (sound != nullptr) {
        // The delete callback is not attached yet on this path and g_speech was never set, so the
        // sound can simply go.
        soundDelete(sound);
    }
    t.flags |= kTextSilent;
}

// Lines of at most 400 pixels broken at the last blank, below the bottom bar, as many as fit
// above y 460.
void drawDialogText(const char* text)
{
    font_select(kDialogFont);
    const int height = fontHeight();
    // With the bar at 400 and a font 15 high this gives 60 / 15 = 4 lines. A height of 0 gives no
    // lines instead of a division by zero.
    const int lines = height > 0 ? (460 - g_bottom) / height : 0;
    const int spacing = fontSpacing();
    char buffer[kDialogLineChars + 1];
    const char* p = text;
    for (int line = 0; line < lines && *p != '\0'; ++line) {
        int width = 0;
        int n = 0;
        int blank = -1;
        bool over = false;
        while (p[n] != '\0' && n < kDialogLineChars) {
            // The cast keeps characters above 127 from turning into negative codes.
            const int w = fontCharWidth(static_cast<unsigned char>(p[n])) + spacing;
            if (width + w > kDialogWidth) {
                over = true;
                break;
            }
            width += w;
            if (p[n] == ' ') {
                blank = n;
            }
            ++n;
        }
        int take = n;
        int next = n;
        // The blank at the break is swallowed: if character 60 no longer fits and the last blank
        // is at 55, the line takes characters 0 to 54 and the next begins at 56. A word without a
        // blank is cut where the line is full. In every branch next is at least 1, so the loop
        // cannot stand still.
        if (over && blank >= 0) {
            take = blank;
            next = blank + 1;
        } else if (n == 0) {
            // A single character wider than the line still takes its own line.
            take = 1;
            next = 1;
        }
        std::memcpy(buffer, p, static_cast<size_t>(take));
        buffer[take] = '\0';
        fontDrawString(buffer, kDialogX, g_bottom + 10 + kDialogLineStep * line, kTextGrey);
        p += next;
    }
}

// The steps every text takes each frame: an abort while it is shown, the dialog's speech, and its
// end when it stops being shown. True when the text is drawn this frame.
bool textShown(int which, const char* name, double now, bool* handled)
{
    LetterboxText& t = g_texts[which];
    if (!t.present) {
        return false;
    }
    if (abortText(which, name)) {
        *handled = true;
    }
    // The procedure may have stopped the mode or replaced the text.
    if (!t.present) {
        return false;
    }
    bool shown = t.start + t.duration > now;
    if (which == kDialog) {
        startSpeech(t);
        // A spoken dialog ignores its duration and ends once the finished sound has cleared
        // g_speech. A silent one runs on the clock that began in setText, not at its first frame.
        shown = ((t.flags & kTextSpeaking) != 0 && g_speech != nullptr) || ((t.flags & kTextSilent) != 0 && shown);
    }
    if (!shown) {
        endText(which);
        return false;
    }
    t.flags |= kTextShown;
    return true;
}

// A dialog without text still counts as drawn while its speech or time lasts.
int drawDialog(double now, bool* handled)
{
    if (!textShown(kDialog, "dialog", now, handled)) {
        return 0;
    }
    if (g_texts[kDialog].hasText) {
        drawDialogText(g_texts[kDialog].text.c_str());
    }
    return 1;
}

// Grey 31, ramping up over the first second and down over the last.
uint32_t titleColour(double elapsed, double duration)
{
    int level = 31;
    if (elapsed < 1.0) {
        level = static_cast<int>(elapsed * 31.0) & 31;
    }
    // Tested second, so the downward ramp wins in titles shorter than two seconds: at 0.8 of 1.5
    // seconds the upward ramp gives 24, the downward one 21, and 21 is used.
    if (duration - elapsed < 1.0) {
        level = static_cast<int>((duration - elapsed) * 31.0) & 31;
    }
    return static_cast<uint32_t>(level) * 0x010101u;
}

int drawTitle(double now, bool* handled)
{
    if (!textShown(kTitle, "title", now, handled)) {
        return 0;
    }
    const LetterboxText& t = g_texts[kTitle];
    if (t.hasText) {
        font_select(kTitleFont);
        const int x = (640 - fontTextWidth(t.text.c_str())) / 2;
        fontDrawString(t.text.c_str(), x, 36, titleColour(now - t.start, t.duration));
    }
    return 1;
}

// A typewriter: 16 characters a second, the leading edge fading in over three characters, the
// whole line fading out over the last quarter second.
int drawStardate(double now, bool* handled)
{
    if (!textShown(kStardate, "stardate", now, handled)) {
        return 0;
    }
    const LetterboxText& t = g_texts[kStardate];
    if (!t.hasText) {
        return 1;
    }
    font_select(kStardateFont);
    const double elapsed = now - t.start;
    const double left = t.duration - elapsed;
    const int64_t typed = static_cast<int64_t>(elapsed * 16.0);
    const int spacing = fontSpacing();
    const int y = g_bottom - 16;
    int x = 8;
    char one[2] = {0, 0};
    for (int64_t i = 0; t.text[static_cast<size_t>(i)] != '\0'; ++i) {
        // After one second typed is 16: characters 0 to 15 are solid, 16 to 18 get 0.75, 0.5 and
        // 0.25, and character 19 reaches 0 and ends the loop.
        float alpha = i < typed ? 1.0f : 1.0f - 0.25f * static_cast<float>(i - typed + 1);
        // One value for the whole line: with 0.125 seconds left it is drawn at 0.5.
        if (left < 0.25) {
            alpha = static_cast<float>(left * 4.0);
        }
        if (alpha <= 0.0f) {
            break;
        }
        one[0] = t.text[static_cast<size_t>(i)];
        fontDrawStringBlended(one, x, y, kStardateGreen, alpha);
        x += fontCharWidth(static_cast<unsigned char>(one[0])) + spacing;
    }
    return 1;
}

}  // namespace

// The fade area is the gap between the bars, so moving them during a fade moves the covered area
// too.
void letterboxSetBars(int top, int bottom)
{
    g_top = top;
    g_bottom = bottom;
    quad(g_topBar, 0, top);
    quad(g_bottomBar, bottom, 480);
    quad(g_fadeArea, top, bottom);
}

// The texts are left alone: one set before the start appears afterwards with its clock already
// running.
void letterboxStart()
{
    g_active = 1;
    g_abort = 0;
    g_fadeDirection = 0;
    letterboxSetBars(80, 400);
    g_abortProgram = nullptr;
    g_abortProcedure = 0;
}

// The records are dropped without calling their procedures, so a script waiting for the end of a
// text hears nothing from a stop.
void letterboxStop()
{
    for (LetterboxText& t : g_texts) {
        t = LetterboxText{};
    }
    g_active = 0;
    g_fadeDirection = 0;
    freeSpeech();
}

int letterboxIsOn()
{
    return g_active;
}

// Only remembers the code; the procedures run in the next letterboxDraw.
void letterboxAbort(int code)
{
    g_abort = code;
}

int letterboxGetAbort()
{
    return g_abort;
}

void letterboxGetBar(int which, HudPoint* out, int32_t* count)
{
    if (count != nullptr) {
        *count = 0;
    }
    if (g_active == 0 || (which != 1 && which != 2)) {
        return;
    }
    copyQuad(which == 1 ? g_topBar : g_bottomBar, out, count);
}

void letterboxFadeIn(double duration, float r, float g, float b)
{
    fade(1, duration, r, g, b);
}

void letterboxFadeOut(double duration, float r, float g, float b)
{
    fade(-1, duration, r, g, b);
}

// The quad and its count may be null, but the colour and alpha pointers are written without a
// test.
void letterboxGetFade(HudPoint* out, int32_t* count, float* r, float* g, float* b, float* alpha)
{
    *r = g_fadeColour[0];
    *g = g_fadeColour[1];
    *b = g_fadeColour[2];
    *alpha = 0.0f;
    if (count != nullptr) {
        *count = 0;
    }
    if (g_active == 0 || g_fadeDirection == 0) {
        return;
    }
    const double now = timeGetSystemSeconds();
    // A fade without length has ended already (and never divides by zero).
    if (g_fadeDuration <= 0.0 || now > g_fadeStart + g_fadeDuration) {
        // The direction is left at -1 when a fade out ends, so the area stays covered on later
        // frames until another fade, a start or a stop.
        if (g_fadeDirection == -1) {
            *alpha = 1.0f;
            copyQuad(g_fadeArea, out, count);
        }
        return;
    }
    // Half a second into a two-second fade t is 0.25: fading out gives alpha 0.25, fading in 0.75.
    const float t = clamp01(static_cast<float>((now - g_fadeStart) / g_fadeDuration));
    *alpha = g_fadeDirection == -1 ? t : 1.0f - t;
    copyQuad(g_fadeArea, out, count);
}

void letterboxSetDialog(const char* text, const char* speech, double duration, ScriptProgram* program, int procedure)
{
    setText(kDialog, text, speech, duration, program, procedure);
}

void letterboxSetTitle(const char* text, ScriptProgram* program, double duration, int procedure)
{
    setText(kTitle, text, nullptr, duration, program, procedure);
}

void letterboxSetStardate(const char* text, ScriptProgram* program, double duration, int procedure)
{
    setText(kStardate, text, nullptr, duration, program, procedure);
}

void letterboxSetAbortCallback(ScriptProgram* program, int procedure)
{
    g_abortProgram = program;
    g_abortProcedure = procedure;
    watchProgram(program);
}

int letterboxDraw()
{
    if (g_active == 0) {
        return 0;
    }
    // Each text selects its own font, so the caller's choice is put back at the end.
    const int saved = font_get_current();
    const double now = timeGetSystemSeconds();
    bool handled = false;
    int drawn = drawDialog(now, &handled);
    drawn |= drawTitle(now, &handled);
    drawn |= drawStardate(now, &handled);
    // The general callback gets the code only when none of the texts took it.
    if (g_abort != 0 && !handled) {
        callProcedure(g_abortProgram, g_abortProcedure, g_abort);
    }
    // Cleared after the three texts, so that one request ends all those on screen.
    g_abort = 0;
    font_select(saved);
    return drawn;
}

// The texts themselves stay and run to their end; they just have no procedure to call any more.
void letterboxForgetProgram(ScriptProgram* program)
{
    if (program == nullptr) {
        return;
    }
    for (LetterboxText& t : g_texts) {
        if (t.program == program) {
            t.program = nullptr;
        }
    }
    if (g_abortProgram == program) {
        g_abortProgram = nullptr;
    }
}
