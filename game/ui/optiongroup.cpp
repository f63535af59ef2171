/*
 * Builds and runs the three option panels (controls, sound, graphics) as buttons and sliders in
 * the current window. optionGroupOpen closes the panel that is up, then builds the new one into
 * the single g_panel record, so one panel exists at a time. Each button carries its position as
 * callback value, and the panel's dispatcher switches on it, applies the setting at once and, for
 * sound and graphics, writes lines to options.cfg. Gamma, info speed and difficulty reach that
 * file only when optionGroupClose runs. Label texts outlive their panel and stay allocated until
 * optionGroupFreeLabels.
 */
#include "game/ui/optiongroup.h"

#include "engine/light.h"
#include "engine/poly.h"
#include "game/base/bmp.h"
#include "game/base/config.h"
#include "game/base/eventq.h"
#include "game/base/flic.h"
#include "game/base/joystick.h"
#include "game/base/main_joystick.h"
#include "game/base/strings.h"
#include "game/script/dialog.h"
#include "game/sound/music.h"
#include "game/sound/space_sound.h"
#include "game/sound/soundfx.h"
#include "game/station/picture.h"
#include "game/station/scroll.h"
#include "game/ui/mainmenu.h"
#include "game/ui/options.h"
#include "game/ui/uisound.h"
#include "game/ui/window.h"
#include "game/ui/window_draw.h"
#include "game/ui/window_text.h"
#include "zwk/color.h"
#include "zwk/debug.h"
#include "zwk/font.h"
#include "zwk/screen.h"
#include "zwk/win.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Has to cover the longest panel: optionGroupClose deletes optgroup0 to optgroup5 by this count,
// and the graphics table fills all six positions. A longer table without a larger value here would
// leave buttons behind after closing.
constexpr int kMaxButtons = 6;
constexpr int kButtonX = 240;
constexpr int kButtonY = 100;
constexpr int kButtonStep = 24;
constexpr int kButtonWidth = 166;
constexpr int kButtonHeight = 20;
constexpr int kSliderWidth = 152;
constexpr int kSliderHeight = 23;
constexpr int kSliderRange = 99;
constexpr int kFullVolume = 32767;
constexpr const char* kMessageWindow = "joystick message";

// The bits of the game-settings word the panels switch.
constexpr uint32_t kSoundBit = 0x1000;
constexpr uint32_t kMusicBit = 0x2000;
// Dialog flags: 4 speech off, 2 subtitles off.
constexpr int kSpeechOff = 4;
// Both dialog bits mean "off", so the buttons and the values written to options.cfg are their
// inverse.
constexpr int kSubtitlesOff = 2;

struct Anim {
    FlicAnimation* flic = nullptr;
    int x = 0;
    int y = 0;
};

// What a panel wrote last time it was built, to write only what changed.
struct SoundValues {
    int subtitle = 0;
    int speech = 0;
    int music = 0;
    int movie = 0;
};

struct Panel {
    // -1 while no panel is up, otherwise the kGroup value passed to optionGroupOpen.
    // optionGroupClose uses it to pick what to write and returns at once on a negative value.
    int open = -1;
    int buttons = 0;
    char* labels[kMaxButtons + 3] = {};  // the label texts, kept until the option pages close
    int labelCount = 0;
    Anim anims[2];
    ScrollDevice* sliders[2] = {};
    SoundValues sound;
    // Gamma and info speed as they stood when the graphics panel opened; write_graphics_on_close
    // compares the current values with these.
    float gamma = 1.0f;
    float speed = 1.0f;
    int difficultyButtons = 0;
};
Panel g_panel;

// Set while the message window waits for its expiry event. Whoever takes the window down early
// must also remove this event, or message_expired would later delete a newer message's window.
TimedEvent* g_message = nullptr;
// Kept outside g_panel because it stays in force after the panel closes; optionsInfoSpeed hands it
// out.
float g_infoSpeed = 1.0f;

// The panels share these names, which is why one panel's buttons must be deleted before the next
// one adds its own. show_state and optionGroupClose rebuild the name from the position instead of
// storing it.
void button_name(char* out, size_t size, int position)
{
    std::snprintf(out, size, "optgroup%d", position);
}

const char* label(int number)
{
    const char* text = stringsGet("oxb_", number);
    char buffer[16];
    if (text == nullptr) {
        // A number without text in the string table shows as itself, for example "#213", so the
        // gap is visible on the button.
        std::snprintf(buffer, sizeof buffer, "#%d", number);
        text = buffer;
    }
    // The panel keeps its own copy: the string table may be closed before the pages are.
    char* copy = strdup(text);
    if (copy != nullptr && g_panel.labelCount < static_cast<int>(sizeof g_panel.labels / sizeof g_panel.labels[0])) {
        g_panel.labels[g_panel.labelCount++] = copy;
        return copy;
    }
    std::free(copy);
    return "";
}

// A position whose button was never made has a negative id and is skipped, so callers need not
// check.
void show_state(int position, bool down)
{
    char name[24];
    button_name(name, sizeof name, position);
    const int id = windowButtonGetId(name);
    if (id >= 0) {
        win_set_button_state(id, down ? 1 : 0, 2);
    }
}

// The position serves three ends: the name, the row and the value handed to the callback. Position
// 3 lies at y = 100 + 24 * 3 = 172 on the 480-line layout, which becomes 215 on a 600-line screen.
// If the window refuses the button, nothing else is done for it, not even the label copy.
void add_button(int position, int number, int flags, int (*callback)(int, int), bool down)
{
    char name[24];
    button_name(name, sizeof name, position);
    const int x = optionGroupScaleX(kButtonX);
    const int y = optionGroupScaleY(kButtonY + kButtonStep * position);
    const int w = optionGroupScaleX(kButtonWidth);
    const int h = optionGroupScaleY(kButtonHeight);
    if (windowButtonAdd(name, x, y, w, h, flags) == 0) {
        return;
    }
    windowButtonSetCallback(name, callback, position);
    menuPaintTextButton(name, label(number), 104, x, y, w, h);
    ++g_panel.buttons;
    show_state(position, down);
}

void open_anim(int slot, const char* file, int x, int y)
{
    Anim& a = g_panel.anims[slot];
    // A null result is stored as it is; optionGroupClose tests for it before closing the
    // animation.
    a.flic = flicLoad(file);
    a.x = optionGroupScaleX(x);
    a.y = optionGroupScaleY(y);
}

// ---- Joystick message ----

void message_expired(void*)
{
    // The event has fired, so its handle is dropped here; otherwise show_message would try to
    // remove an event that is already spent.
    g_message = nullptr;
    windowDelete(kMessageWindow);
}

void show_message(const char* text)
{
    // A message still showing is replaced: its event goes first, then its window, because the new
    // window takes the same name.
    if (g_message != nullptr) {
        eventQueueRemove(g_message);
        g_message = nullptr;
        windowDelete(kMessageWindow);
    }
    // Creating and selecting the message window moves the drawing target, so the window in use
    // before is remembered and selected again at the end. When creation fails, the function
    // returns before any selection or event.
    const int previous = windowGetCurrent();
    if (windowCreate(kMessageWindow, optionGroupScaleX(43), optionGroupScaleY(388), 367, 36, 0, 0) < 0) {
        return;
    }
    windowSelect(kMessageWindow);
    windowFill(0.0f, 0.0f, 0.0f);
    windowSetTextColor(1.0f, 1.0f, 1.0f);
    windowPrintRect(text, 4, 4, 359, 28, kTextAlignCentre);
    windowResetTextColor();
    windowShow();
    windowDraw();
    windowSelectIndex(previous);
    g_message = eventQueueAdd(message_expired, nullptr, 3000, __FILE__, __LINE__);
}

// ---- Sound ----

SoundValues sound_values()
{
    SoundValues v;
    // Turns the "off" bits into on values: flags of 2 give subtitle 0 and speech 1.
    v.subtitle = (dialogGetFlags() & kSubtitlesOff) == 0 ? 1 : 0;
    v.speech = (dialogGetFlags() & kSpeechOff) == 0 ? 1 : 0;
    v.music = musicGetVolume();
    v.movie = optionsGetMovieVolume();
    return v;
}

void write_line(const char* format, int value)
{
    char line[64];
    std::snprintf(line, sizeof line, format, value);
    mainWriteConfig("options.cfg", line);
}

void write_changed_sound()
{
    const SoundValues now = sound_values();
    if (now.subtitle != g_panel.sound.subtitle) {
        write_line("subtitle = %d", now.subtitle);
    }
    if (now.speech != g_panel.sound.speech) {
        write_line("speech = %d", now.speech);
    }
    if (now.music != g_panel.sound.music) {
        write_line("musicvolume = %d", now.music);
    }
    if (now.movie != g_panel.sound.movie) {
        write_line("efxvolume = %d", now.movie);
    }
}

// Scales 0..32767 down to the slider's 0..99 in whole numbers, dropping the fraction: 16384 * 99 /
// 32767 gives 49. Full volume gives exactly 99.
int to_position(int volume)
{
    return volume * kSliderRange / kFullVolume;
}

// The way back from slider to volume, also truncating: position 50 gives 16548, position 99 the
// full 32767.
int to_volume(int position)
{
    return position * kFullVolume / kSliderRange;
}

void movie_slider_moved(int position)
{
    optionsSetMovieVolume(to_volume(position));
    optionsPlayTestSound(to_volume(position));
}

void music_slider_moved(int position)
{
    musicSetVolume(to_volume(position));
    // With no song selected the new volume could not be heard, so the test sound stands in for the
    // music.
    if (musicGetSongIndex() < 0) {
        optionsPlayTestSound(to_volume(position));
    }
}

// ---- Graphics ----

struct GraphicsButton {
    int label;
    uint32_t bit;
    // For bits that switch something off (0x2 and 0x4): the button is down while the bit is clear.
    // The config line still records the bit itself, so a set 0x2 writes "texture_off = 1" with the
    // button up.
    bool downWhenClear;
    const char* line;
};

constexpr GraphicsButton kGraphicsButtons[] = {
    {194, 0x1, false, "specular = %d"},   {197, 0x2, true, "texture_off = %d"}, {226, 0x4, true, "few_stars = %d"},
    {199, 0x40, false, "lensflare = %d"}, {225, 0x100, false, "moviesprite = %d"}, {583, 0x4000, false, "anims = %d"},
};
constexpr int kGraphicsCount = static_cast<int>(sizeof kGraphicsButtons / sizeof kGraphicsButtons[0]);
constexpr uint32_t kDifficultyBits[3] = {0x200, 0x400, 0x800};

// Pushes the bit's present value to the engine, so the caller must have toggled it already. The
// cases are indexes into kGraphicsButtons and must follow any reordering of that table; positions
// 2, 3 and 4 need no call here because only their bit changes.
void graphics_apply(int position)
{
    const bool set = optionsFlagIsSet(kGraphicsButtons[position].bit) != 0;
    switch (position) {
    case 0:
        lightSetFlag(set ? 1 : 0);
        break;
    case 1:
        polySetRenderMode(set ? 4 : 6);
        break;
    case 5:
        flicSetAllPaused(set ? 0 : 1);
        break;
    default:
        break;
    }
}

// Makes the three buttons act as one choice: the pressed level is shown down and the other two up.
// Only event 0 counts. The level is not written here but by write_graphics_on_close.
int difficulty_pressed(int level, int event)
{
    if (event != 0 || level < 0 || level > 2) {
        return 0;
    }
    optionsSetDifficulty(kDifficultyBits[level]);
    for (int i = 0; i < 3; ++i) {
        char name[24];
        std::snprintf(name, sizeof name, "optdiff%d", i);
        const int id = windowButtonGetId(name);
        if (id >= 0) {
            win_set_button_state(id, i == level ? 1 : 0, 2);
        }
    }
    return 0;
}

float gamma_now()
{
    return static_cast<float>(color_get_gamma());
}

void show_gamma()
{
    char text[96];
    const char* caption = stringsGet("oxb_", 590);
    std::snprintf(text, sizeof text, "%s %3.2f.", caption != nullptr ? caption : "Gamma", static_cast<double>(gamma_now()));
    debug_print("%s\n", text);
}

// Position 0 means gamma 0.50, 50 means 1.00 and 99 means 1.49. build_graphics holds the inverse,
// so the two formulas must change together.
void gamma_moved(int position)
{
    color_set_gamma((position + 50) * 0.01);
    show_gamma();
}

void speed_moved(int position)
{
    float speed = static_cast<float>(position) * 0.1f;
    // The slider counts in tenths, so position 15 is 1.5. Positions 0 to 4 are all raised to 0.5,
    // which keeps the speed from reaching zero.
    if (speed < 0.5f) {
        speed = 0.5f;
    }
    g_infoSpeed = speed;
    char text[128];
    const char* caption = stringsGet("oxb_", 203);
    // Text 204 goes with a speed of exactly 1.0, 205 with any other.
    const char* unit = stringsGet("oxb_", speed == 1.0f ? 204 : 205);
    std::snprintf(text, sizeof text, "%s %1.1f %s.", caption != nullptr ? caption : "", static_cast<double>(speed),
                  unit != nullptr ? unit : "");
    debug_print("%s\n", text);
}

void build_controls()
{
    add_button(0, 213, 33, controlGroupDispatch, mainJoystickEnabled() != 0);
    add_button(1, 214, 32, controlGroupDispatch, false);
    open_anim(0, "opt_inpt.flc", 46, 97);
    open_anim(1, "opt_blnk.flc", 239, 196);
}

void build_sound()
{
    g_panel.sound = sound_values();
    const int flags = dialogGetFlags();
    add_button(0, 581, 33, soundGroupDispatch, optionsFlagIsSet(kSoundBit) != 0);
    add_button(1, 210, 33, soundGroupDispatch, (flags & kSpeechOff) == 0);
    add_button(2, 211, 33, soundGroupDispatch, (flags & kSubtitlesOff) == 0);
    add_button(3, 582, 33, soundGroupDispatch, optionsFlagIsSet(kMusicBit) != 0);
    g_panel.sliders[0] = optionSliderCreate(label(208), 247, 294, movie_slider_moved);
    scrollSetValue(g_panel.sliders[0], to_position(optionsGetMovieVolume()));
    g_panel.sliders[1] = optionSliderCreate(label(209), 247, 329, music_slider_moved);
    scrollSetValue(g_panel.sliders[1], to_position(musicGetVolume()));
    open_anim(0, "opt_sndw.flc", 46, 97);
    open_anim(1, "opt_wave.flc", 239, 196);
}

void build_graphics()
{
    for (int i = 0; i < kGraphicsCount; ++i) {
        const GraphicsButton& b = kGraphicsButtons[i];
        const bool set = optionsFlagIsSet(b.bit) != 0;
        add_button(i, b.label, 33, graphicsGroupDispatch, b.downWhenClear ? !set : set);
    }
    const int font = windowGetFont();
    windowSetFont(104);
    const int line = font_height();
    windowPrintRect(label(518), optionGroupScaleX(51), optionGroupScaleY(284), 172, line, kTextAlignLeft);
    for (int i = 0; i < 3; ++i) {
        char name[24];
        std::snprintf(name, sizeof name, "optdiff%d", i);
        const int x = optionGroupScaleX(51);
        const int y = optionGroupScaleY(284 + 18 * i + line);
        if (windowButtonAdd(name, x, y, 172, 14, 33) != 0) {
            windowButtonSetCallback(name, difficulty_pressed, i);
            menuPaintTextButton(name, label(519 + i), 104, x, y, 172, 14);
            ++g_panel.difficultyButtons;
            const int id = windowButtonGetId(name);
            if (id >= 0) {
                win_set_button_state(id, optionsFlagIsSet(kDifficultyBits[i]) != 0 ? 1 : 0, 2);
            }
        }
    }
    windowSetFont(font);
    // The opening values are taken before the sliders exist, so whatever the sliders do afterwards
    // counts as a change at closing.
    g_panel.gamma = gamma_now();
    g_panel.speed = g_infoSpeed;
    g_panel.sliders[0] = optionSliderCreate(label(206), 247, 294, gamma_moved);
    // Undoes gamma_moved: 1.00 becomes 100 - 50 = 50. Adding 0.5 rounds to the nearest step, since
    // a float such as 0.57 times 100 may fall just under 57 and be cut to 56.
    scrollSetValue(g_panel.sliders[0], static_cast<int>(g_panel.gamma * 100.0f + 0.5f) - 50);
    g_panel.sliders[1] = optionSliderCreate(label(207), 247, 329, speed_moved);
    // Undoes speed_moved in the same way: 1.5 becomes 15.
    scrollSetValue(g_panel.sliders[1], static_cast<int>(g_panel.speed * 10.0f + 0.5f));
    open_anim(0, "opt_inpt.flc", 46, 97);
    open_anim(1, "opt_blnk.flc", 239, 196);
}

// Gamma and speed are written only if they differ from the values at opening, which spares a file
// write for every slider step.
void write_graphics_on_close()
{
    char line[64];
    if (gamma_now() != g_panel.gamma) {
        std::snprintf(line, sizeof line, "gamma = %2.2f", static_cast<double>(gamma_now()));
        mainWriteConfig("options.cfg", line);
    }
    if (g_infoSpeed != g_panel.speed) {
        std::snprintf(line, sizeof line, "infospeed = %1.1f", static_cast<double>(g_infoSpeed));
        mainWriteConfig("options.cfg", line);
    }
    // The bits 0x200, 0x400 and 0x800 become 0, 1 and 2. Level 0 is also the result when none of
    // them is set, and this line is written at every close of the panel.
    int level = 0;
    if (optionsFlagIsSet(0x400) != 0) {
        level = 1;
    } else if (optionsFlagIsSet(0x800) != 0) {
        level = 2;
    }
    write_line("difficulty = %d", level);
}

// The slider's bar: the fill picture over the first position / range of the box.
void slider_draw(int x, int y, int width, int height)
{
    // The whole box is blacked first, so a bar that has become shorter leaves no remains, and
    // position 0 shows an empty box.
    windowFillRect(x, y, width, height, 0.0f, 0.0f, 0.0f);
    ScrollDevice* device = scrollGetCurrent();
    if (device == nullptr || device->count <= 0 || device->position <= 0) {
        return;
    }
    // Multiplied in 64 bits so that the product cannot overflow; the count was tested above, so
    // there is no division by zero. A box 152 wide at position 50 of 99 gets a bar of 76 pixels.
    const int bar = static_cast<int>(static_cast<int64_t>(width) * device->position / device->count);
    int w = 0, h = 0;
    uint8_t* fill = imageLoad("opt_fill.gfx", &w, &h);
    if (fill != nullptr) {
        // The blit is limited to the picture's own size, so it never reads past the picture's edge
        // when the bar is longer or the box taller.
        windowBlit(fill, w, x, y, bar < w ? bar : w, height < h ? height : h);
        imageFree(fill);
    } else {
        windowFillRect(x, y, bar, height, 0.22f, 0.22f, 1.0f);
    }
}

}  // namespace

// Maps a coordinate of the 640-wide layout to the screen, rounding up: 43 on an 800-wide screen is
// 53.75 and becomes 54. A width of 0 or less counts as 640, which returns the value unchanged.
int optionGroupScaleX(int v)
{
    const int width = screen_get_width() > 0 ? screen_get_width() : 640;
    return (v * width + 639) / 640;
}

int optionGroupScaleY(int v)
{
    const int height = screen_get_height() > 0 ? screen_get_height() : 480;
    return (v * height + 479) / 480;
}

float optionsInfoSpeed()
{
    return g_infoSpeed;
}

// Prints the caption 12 pixels above the box, then makes the slider with its arrows on either
// side. The caller owns the device and gets null if none could be made; the caption is already on
// the window by then. The font in use before is put back, but the text colour is reset to the
// default.
ScrollDevice* optionSliderCreate(const char* text, int x, int y, void (*moved)(int position))
{
    const int font = windowGetFont();
    windowSetFont(104);
    windowSetTextColor(0.22f, 0.22f, 1.0f);
    windowPrintRect(text != nullptr ? text : "", x, y - 12, kSliderWidth, kSliderHeight, kTextAlignCentre);
    windowResetTextColor();
    windowSetFont(font);
    ScrollDevice* device = scrollNew();
    if (device == nullptr) {
        return nullptr;
    }
    scrollSetBox(device, x, y, kSliderWidth, kSliderHeight);
    scrollLoadPictures(device, "op_ldn.gfx", "op_lup.gfx", x - 8, y, "op_rup.gfx", "op_rdn.gfx", x + kSliderWidth, y,
                       "opthmbdn.gfx");
    scrollSetFlags(device, kScrollTransparent);
    scrollSetCallbacks(device, moved, slider_draw, nullptr);
    scrollSetRange(device, kSliderRange, 1);
    return device;
}

void optionGroupOpen(int panel)
{
    // Closing comes before the range check, so the old panel's settings are saved and its names
    // freed in every case. A panel number out of range therefore just closes.
    optionGroupClose();
    if (panel < kGroupControls || panel > kGroupGraphics) {
        return;
    }
    g_panel.open = panel;
    const int font = windowGetFont();
    windowSetFont(104);
    if (panel == kGroupControls) {
        build_controls();
    } else if (panel == kGroupSound) {
        build_sound();
    } else {
        build_graphics();
    }
    windowSetFont(font);
    windowDraw();
}

// Does nothing when no panel is open, so it may be called repeatedly. Settings are written first,
// while open still tells which panel it was; then the sliders, animations and buttons go. The
// label texts stay.
void optionGroupClose()
{
    if (g_panel.open < 0) {
        return;
    }
    if (g_panel.open == kGroupSound) {
        write_changed_sound();
    } else if (g_panel.open == kGroupGraphics) {
        write_graphics_on_close();
    }
    for (ScrollDevice*& slider : g_panel.sliders) {
        scrollFree(slider);
        slider = nullptr;
    }
    for (Anim& a : g_panel.anims) {
        if (a.flic != nullptr) {
            flicClose(a.flic);
        }
        a = Anim{};
    }
    // All positions are deleted whatever the panel was, since the names do not depend on it.
    for (int i = 0; i < kMaxButtons; ++i) {
        char name[24];
        button_name(name, sizeof name, i);
        windowButtonDelete(name);
    }
    for (int i = 0; i < 3; ++i) {
        char name[24];
        std::snprintf(name, sizeof name, "optdiff%d", i);
        windowButtonDelete(name);
    }
    g_panel.open = -1;
    g_panel.buttons = 0;
    g_panel.difficultyButtons = 0;
}

int optionGroupCurrent()
{
    return g_panel.open;
}

// Releases what optionGroupClose leaves behind. The menu's options-close row calls it before it
// restores the previous page.
void optionGroupFreeLabels()
{
    for (int i = 0; i < g_panel.labelCount; ++i) {
        std::free(g_panel.labels[i]);
        g_panel.labels[i] = nullptr;
    }
    g_panel.labelCount = 0;
    // A joystick message still waiting is taken down too, so that neither its window nor its event
    // outlasts the option pages.
    if (g_message != nullptr) {
        eventQueueRemove(g_message);
        g_message = nullptr;
        windowDelete(kMessageWindow);
    }
}

// Button 0 switches the joystick; button 1 only clicks. Press and release are handled alike
// because the result is read from the joystick, not from the event.
int controlGroupDispatch(int position, int event)
{
    if (event != 0 && event != 1) {
        return 0;
    }
    switch (position) {
    case 0:
        if (joystickPresent(0) == 0) {
            const char* text = stringsGet("oxb_", 219);
            show_message(text != nullptr ? text : "No joystick");
            show_state(0, false);
        } else {
            // A joystick that is present but not calibrated is left off. The button is then set
            // from the actual state, so it comes back up instead of claiming a joystick that was
            // not switched on.
            if (mainJoystickEnabled() != 0) {
                mainJoystickOff();
            } else if (joystickCalibrated(0) != 0) {
                mainJoystickOn(0);
            }
            show_state(0, mainJoystickEnabled() != 0);
        }
        uiPlayClickSoundOptions();
        break;
    case 1:
        uiPlayClickSoundOptions();
        break;
    default:
        debug_print("Error:  invalid case (%d) for controlGroupDispatch", position);
        break;
    }
    return 0;
}

// Event 0 means the button went down and 1 that it came up. Only the sound switch takes its new
// state from the event; speech, subtitles and music flip their present bit. An unknown position
// returns before the click sound and any write.
int soundGroupDispatch(int position, int event)
{
    if (event != 0 && event != 1) {
        return 0;
    }
    const bool press = event == 0;
    switch (position) {
    case 0:
        if (press) {
            optionsFlagSet(kSoundBit);
            write_line("soundenable = %d", 1);
            mainInitSound(1);
        } else {
            optionsFlagClear(kSoundBit);
            write_line("soundenable = %d", 0);
            mainShutdownSound();
        }
        break;
    case 1:
        dialogToggleFlags(kSpeechOff);
        break;
    case 2:
        // The toggle comes first, then the check on speech. With flags 4 (speech off, subtitles
        // on), releasing the button gives 6, and the check clears 4 again, leaving 2: subtitles
        // off, speech on, with button 1 shown down.
        dialogToggleFlags(kSubtitlesOff);
        // Subtitles off want the speech on.
        if (!press && (dialogGetFlags() & kSpeechOff) != 0) {
            dialogToggleFlags(kSpeechOff);
            show_state(1, true);
        }
        break;
    case 3:
        // The bit is flipped before anything else because the config line, the music and the sound
        // setting below all read it back.
        if (optionsFlagIsSet(kMusicBit) != 0) {
            optionsFlagClear(kMusicBit);
        } else {
            optionsFlagSet(kMusicBit);
        }
        write_line("music = %d", optionsFlagIsSet(kMusicBit));
        musicSetEnabled(optionsFlagIsSet(kMusicBit));
        // The sound settings' music switch (options.kmf's MusicEnabled) follows.
        sfxSetSetting(kSfxMusicOn, optionsFlagIsSet(kMusicBit) != 0 ? 1 : 0);
        break;
    default:
        debug_print("Invalid case (%d) for soundGroupDispatch", position);
        return 0;
    }
    uiPlayClickSoundOptions();
    write_changed_sound();
    return 0;
}

// Press and release both flip the bit, and what is written and shown comes from the bit
// afterwards. The range check guards the table lookup below it.
int graphicsGroupDispatch(int position, int event)
{
    if (event != 0 && event != 1) {
        return 0;
    }
    if (position < 0 || position >= kGraphicsCount) {
        debug_print("warning: graphicsGroupDispatch generating invalid value (%d).", position);
        return 0;
    }
    const GraphicsButton& b = kGraphicsButtons[position];
    optionsFlagToggle(b.bit);
    const bool set = optionsFlagIsSet(b.bit) != 0;
    write_line(b.line, set ? 1 : 0);
    graphics_apply(position);
    // Sets the button from the bit, inverted where the table says so: after 0x4 becomes set,
    // "few_stars = 1" is written and the button stands up.
    show_state(position, b.downWhenClear ? !set : set);
    return 0;
}
