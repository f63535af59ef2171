// Buttons of managed windows: named, faces owned here, events turned into script procedures and
// native callbacks. The platform buttons never queue input codes.
#include "game/script/interpret.h"
#include "game/base/bmp.h"
#include "game/ui/window.h"
#include "game/ui/window_draw.h"
#include "game/ui/window_internal.h"
#include "game/ui/window_text.h"
#include "zwk/color.h"
#include "zwk/font.h"
#include "zwk/win.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace {

// Shared by the buttons of every window. They are read when a button with faces is added and when
// one is enabled or disabled, so changing them does not touch existing buttons by itself.
WindowButtonSoundFn g_press_sound = nullptr;
WindowButtonSoundFn g_release_sound = nullptr;
WindowButtonSoundFn g_inactive_sound = nullptr;

ManagedWindow* current()
{
    return windowGetRecord(windowGetCurrent());
}

// Names compare without regard to case. A null window or name gives -1, so callers can pass the
// result of current() straight in.
int find_index(const ManagedWindow* w, const char* name)
{
    if (w == nullptr || name == nullptr) {
        return -1;
    }
    for (int i = 0; i < w->buttonCount; ++i) {
        if (strcasecmp(w->buttons[i].name, name) == 0) {
            return i;
        }
    }
    return -1;
}

// The pixels start at 0, the index that counts as see-through in masks and labels. An empty size
// gives null just as a failed allocation does, so each caller has to cope with a missing face. The
// memory comes from calloc and must go back through free.
uint8_t* alloc_face(int width, int height)
{
    if (width <= 0 || height <= 0) {
        return nullptr;
    }
    return static_cast<uint8_t*>(std::calloc(static_cast<size_t>(width) * static_cast<size_t>(height), 1));
}

// Finds the managed button that produced the platform's last event: its window and entry.
WindowButton* event_button(int buttonId)
{
    // The platform reports the window separately from the button id, so this lookup is meaningful
    // only while one of its button callbacks is running. The event's window need not be the
    // current one.
    const int slot = windowFindById(win_last_button_window());
    ManagedWindow* w = windowGetRecord(slot);
    if (w == nullptr) {
        return nullptr;
    }
    for (int i = 0; i < w->buttonCount; ++i) {
        if (w->buttons[i].buttonId == buttonId) {
            return &w->buttons[i];
        }
    }
    return nullptr;
}

// Finds the entry, drops the event if the button is inactive, then runs the script procedure and
// after it the native callback. Both may run for one event. The result is the callback's, or 0
// when there is none.
int run_event(int buttonId, int event, bool right)
{
    WindowButton* b = event_button(buttonId);
    if (b == nullptr) {
        return 0;
    }
    if (b->state == kButtonInactive) {
        win_set_button_state(buttonId, 0, 0);
        return 0;
    }
    // Copied first: the procedure may delete the button.
    const WindowButtonCallback callback = right ? b->rightCallback : b->callback;
    const int value = right ? b->rightValue : b->value;
    ScriptProgram* program = b->program;
    int32_t proc = 0;
    if (right) {
        // The right button knows press and release only; any other event selects no procedure.
        proc = event == kEventPress ? b->rightPressProc : event == kEventRelease ? b->rightReleaseProc : 0;
    } else {
        // The event code is the index, so this order has to match the numeric values of the kEvent
        // constants. Adding or reordering events means changing this array too.
        const int32_t procs[4] = {b->pressProc, b->releaseProc, b->enterProc, b->leaveProc};
        proc = event >= 0 && event < 4 ? procs[event] : 0;
    }
    // A procedure number of 0 means none is set. From this call on b may dangle, so only the
    // copied locals are used.
    if (program != nullptr && proc != 0) {
        interpretInterruptCall(program, proc);
    }
    return callback != nullptr ? callback(value, event) : 0;
}

// The six handlers from here on adapt the platform's separate callbacks to run_event. Their second
// argument is not used.
void on_enter(int id, int)
{
    run_event(id, kEventEnter, false);
}

void on_leave(int id, int)
{
    run_event(id, kEventLeave, false);
}

void on_press(int id, int)
{
    run_event(id, kEventPress, false);
}

void on_release(int id, int)
{
    run_event(id, kEventRelease, false);
}

void on_right_press(int id, int)
{
    run_event(id, kEventPress, true);
}

void on_right_release(int id, int)
{
    run_event(id, kEventRelease, true);
}

// Must run after a face's pixels or pointer change, as faces can be allocated long after the
// button was created. A shaped button takes its up face as mask again here, so a mask meant to
// differ from that face has to be set afterwards.
void hand_faces(const WindowButton& b)
{
    if ((b.platformFlags & kButtonShaped) != 0 && b.up != nullptr) {
        win_set_button_mask(b.buttonId, b.up);
    }
    win_set_button_images(b.buttonId, b.up, b.down, b.hover, 1);
}

// Creates a button in the current window, or rebuilds the one that already has this name in the
// same slot. Position and size arrive in script units and are stored in scaled window pixels, and
// the faces are allocated at the scaled size. Returns 0 only without a window or name, or when the
// array cannot grow.
int add(const char* name, int x, int y, int width, int height, int flags, bool faces)
{
    ManagedWindow* w = current();
    if (w == nullptr || name == nullptr) {
        return 0;
    }
    int index = find_index(w, name);
    if (index >= 0) {
        // The platform button goes first because it was handed these face buffers; freeing them
        // earlier would leave it with dead pointers.
        win_delete_button(w->buttons[index].buttonId);
        windowFreeButtonFaces(w->buttons[index]);
    } else {
        // Growing may move the array, which invalidates any WindowButton pointer obtained before.
        // On failure the old array and its count stay as they were.
        void* grown = std::realloc(w->buttons, sizeof(WindowButton) * static_cast<size_t>(w->buttonCount + 1));
        if (grown == nullptr) {
            return 0;
        }
        w->buttons = static_cast<WindowButton*>(grown);
        index = w->buttonCount++;
    }
    WindowButton& b = w->buttons[index];
    // Wipes procedures, callbacks, state and face pointers, so a rebuilt button keeps nothing from
    // its predecessor. The old faces have to be freed before this.
    b = WindowButton{};
    std::snprintf(b.name, sizeof b.name, "%s", name);
    b.x = windowScaleX(*w, x);
    b.y = windowScaleY(*w, y);
    b.width = windowScaleX(*w, width);
    b.height = windowScaleY(*w, height);
    b.platformFlags = flags;
    if (faces) {
        b.up = alloc_face(b.width, b.height);
        b.down = alloc_face(b.width, b.height);
        // A shaped button keeps blank faces until art is set, since the default rectangle would
        // fill its outline.
        if ((flags & kButtonShaped) == 0) {
            windowDrawDefaultFaces(b.width, b.height, b.up, b.down, nullptr);
        }
    }
    // The four -1 values stand where input codes would go: events arrive through the hooked
    // callbacks instead.
    b.buttonId = win_create_image_button(w->id, b.x, b.y, b.width, b.height, -1, -1, -1, -1,
                                         static_cast<uint32_t>(flags), b.up, b.down, nullptr);
    if (faces && (g_press_sound != nullptr || g_release_sound != nullptr)) {
        win_set_button_sounds(b.buttonId, g_press_sound, g_release_sound);
    }
    windowHookButton(b.buttonId);
    if (faces && (flags & kButtonShaped) != 0 && b.up != nullptr) {
        win_set_button_mask(b.buttonId, b.up);
    }
    return 1;
}

// Renders a label into one face: the block under the text is taken from the face so that only
// the glyphs change it.
void label_face(uint8_t* face, int width, int height, const char* text, int tw, int th, int dx, int dy, uint8_t* block)
{
    if (face == nullptr) {
        return;
    }
    // The text is centred in the width left after dx, while dy shifts it in full. With width 100,
    // tw 40 and dx 2, x0 is 29 and the text starts at 31, one pixel right of where dx 0 puts it.
    int x0 = (width - tw - dx) / 2;
    int y0 = (height - th) / 2 + dy;
    int skipX = 0;
    int skipY = 0;
    // Text wider than the face loses pixels on both sides. With width 20, tw 30 and dx 0, x0 is
    // -5, so 5 columns are skipped and cols becomes 20, showing columns 5 to 24.
    if (x0 < 0) {
        skipX = -x0;
        x0 = 0;
    }
    if (y0 < 0) {
        skipY = -y0;
        y0 = 0;
    }
    const int col = x0 + dx;
    if (col >= width || y0 >= height) {
        return;
    }
    const int cols = std::min(tw - skipX, width - col);
    const int rows = std::min(th - skipY, height - y0);
    if (cols <= 0 || rows <= 0) {
        return;
    }
    // The whole block is rendered, then only the part that fits is copied back.
    std::memset(block, 0, static_cast<size_t>(tw) * static_cast<size_t>(th));
    for (int r = 0; r < rows; ++r) {
        std::memcpy(block + (r + skipY) * tw + skipX, face + (y0 + r) * width + col, static_cast<size_t>(cols));
    }
    font_draw_text(block, text, tw, tw, windowGetTextColorIndex() | windowGetTextFlags());
    // Pixels left at index 0 are not copied, so the see-through parts of a shaped face stay that
    // way.
    pixels_copy_transparent(block + skipY * tw + skipX, cols, rows, tw, face + y0 * width + col, width);
}

}  // namespace

void windowHookButton(int buttonId)
{
    win_set_button_callbacks(buttonId, on_enter, on_leave, on_press, on_release);
}

int windowButtonAdd(const char* name, int x, int y, int width, int height, int flags)
{
    return add(name, x, y, width, height, flags, true);
}

// A hotspot starts without faces and without sounds. It can still gain faces later, as
// windowButtonSetGfx and windowButtonSetPictures allocate missing ones.
int windowButtonAddHotspot(const char* name, int x, int y, int width, int height, int flags)
{
    return add(name, x, y, width, height, flags, false);
}

// The pointer leads into the window's button array and is valid only until a button is next added
// or deleted there. Searches the current window only.
WindowButton* windowButtonFind(const char* name)
{
    ManagedWindow* w = current();
    const int index = find_index(w, name);
    return index >= 0 ? &w->buttons[index] : nullptr;
}

// A null name deletes every button of the current window. Having no window or no buttons counts as
// success; only an unknown name gives 0.
int windowButtonDelete(const char* name)
{
    ManagedWindow* w = current();
    if (w == nullptr || w->buttonCount == 0) {
        return 1;
    }
    if (name == nullptr) {
        for (int i = 0; i < w->buttonCount; ++i) {
            win_delete_button(w->buttons[i].buttonId);
            windowFreeButtonFaces(w->buttons[i]);
        }
        std::free(w->buttons);
        w->buttons = nullptr;
        w->buttonCount = 0;
        return 1;
    }
    const int index = find_index(w, name);
    if (index < 0) {
        return 0;
    }
    win_delete_button(w->buttons[index].buttonId);
    windowFreeButtonFaces(w->buttons[index]);
    // Plain struct copies move the face pointers down with their entries. The last slot then
    // duplicates its neighbour and is dropped by the count, so its faces must not be freed.
    for (int i = index; i + 1 < w->buttonCount; ++i) {
        w->buttons[i] = w->buttons[i + 1];
    }
    if (--w->buttonCount == 0) {
        // Count 0 goes with a null array, which realloc in add accepts as a fresh start.
        std::free(w->buttons);
        w->buttons = nullptr;
    }
    return 1;
}

int windowButtonGetId(const char* name)
{
    const WindowButton* b = windowButtonFind(name);
    return b != nullptr ? b->buttonId : -1;
}

// The entry stays hooked either way; the inactive bit is what makes run_event swallow its events.
// Every entry with a matching name is changed, and the result tells whether there was one.
int windowButtonSetEnabled(const char* name, int on)
{
    ManagedWindow* w = current();
    if (w == nullptr || name == nullptr) {
        return 0;
    }
    int found = 0;
    for (int i = 0; i < w->buttonCount; ++i) {
        WindowButton& b = w->buttons[i];
        if (strcasecmp(b.name, name) != 0) {
            continue;
        }
        found = 1;
        if (on != 0) {
            if (g_press_sound != nullptr || g_release_sound != nullptr) {
                win_set_button_sounds(b.buttonId, g_press_sound, g_release_sound);
            }
            b.state &= ~kButtonInactive;
        } else {
            if (g_inactive_sound != nullptr) {
                // The inactive sound takes the press slot and the release slot is emptied, so a
                // disabled button sounds on press only.
                win_set_button_sounds(b.buttonId, g_inactive_sound, nullptr);
            }
            b.state |= kButtonInactive;
        }
    }
    return found;
}

// The bits go into state, the field that also holds kButtonInactive, and not into platformFlags.
// Sounds are not switched here as they are in windowButtonSetEnabled.
int windowButtonSetFlags(const char* name, int bits)
{
    WindowButton* b = windowButtonFind(name);
    if (b == nullptr) {
        return 0;
    }
    b->state |= bits;
    return 1;
}

int windowButtonClearFlags(const char* name, int bits)
{
    WindowButton* b = windowButtonFind(name);
    if (b == nullptr) {
        return 0;
    }
    b->state &= ~bits;
    return 1;
}

// A null file name, or a picture that fails to load, leaves that face as it was and the call still
// returns 1. Only an unknown button gives 0.
int windowButtonSetGfx(const char* name, const char* downFile, const char* upFile, const char* hoverFile)
{
    WindowButton* b = windowButtonFind(name);
    if (b == nullptr) {
        return 0;
    }
    const char* files[3] = {downFile, upFile, hoverFile};
    uint8_t** faces[3] = {&b->down, &b->up, &b->hover};
    for (int i = 0; i < 3; ++i) {
        if (files[i] == nullptr) {
            continue;
        }
        int pw = 0;
        int ph = 0;
        uint8_t* picture = imageLoadRemapped(files[i], &pw, &ph);
        if (picture == nullptr) {
            continue;
        }
        if (*faces[i] == nullptr) {
            *faces[i] = alloc_face(b->width, b->height);
        }
        if (*faces[i] != nullptr) {
            scaleBuffer(*faces[i], b->width, b->height, picture, pw, ph);
        }
        imageFree(picture);
    }
    // Handed over once after the loop, because any of the three pointers may have been allocated
    // in it.
    hand_faces(*b);
    return 1;
}

// The sources are scaled into faces owned by the button, so the caller keeps its own buffers and
// may release them afterwards.
int windowButtonSetPictures(const char* name, const uint8_t* down, const uint8_t* up, const uint8_t* hover,
                            int sourceWidth, int sourceHeight, int sourcePitch)
{
    WindowButton* b = windowButtonFind(name);
    if (b == nullptr) {
        return 0;
    }
    const uint8_t* sources[3] = {down, up, hover};
    uint8_t** faces[3] = {&b->down, &b->up, &b->hover};
    for (int i = 0; i < 3; ++i) {
        if (sources[i] == nullptr) {
            continue;
        }
        if (*faces[i] == nullptr) {
            *faces[i] = alloc_face(b->width, b->height);
        }
        if (*faces[i] == nullptr) {
            continue;
        }
        // scaleBufferPitch writes nothing when the source size is not positive; clearing first
        // leaves a blank face then, not the old picture.
        std::memset(*faces[i], 0, static_cast<size_t>(b->width) * static_cast<size_t>(b->height));
        scaleBufferPitch(*faces[i], b->width, b->height, b->width, sources[i], sourceWidth, sourceHeight, sourcePitch);
    }
    hand_faces(*b);
    return 1;
}

// The pixels must cover the button's scaled width times height, which can differ from the size
// passed when it was added. They are copied into a buffer that later calls reuse.
int windowButtonSetMask(const char* name, const uint8_t* pixels)
{
    WindowButton* b = windowButtonFind(name);
    if (b == nullptr || pixels == nullptr) {
        return 0;
    }
    if (b->mask == nullptr) {
        b->mask = alloc_face(b->width, b->height);
    }
    if (b->mask == nullptr) {
        return 0;
    }
    std::memcpy(b->mask, pixels, static_cast<size_t>(b->width) * static_cast<size_t>(b->height));
    win_set_button_mask(b->buttonId, b->mask);
    return 1;
}

// Replaces all four procedures at once; passing 0 for one removes it.
int windowButtonSetProcs(const char* name, ScriptProgram* program, int enter, int leave, int press, int release)
{
    WindowButton* b = windowButtonFind(name);
    if (b == nullptr) {
        return 0;
    }
    b->program = program;
    b->enterProc = enter;
    b->leaveProc = leave;
    b->pressProc = press;
    b->releaseProc = release;
    return 1;
}

int windowButtonSetRightProcs(const char* name, ScriptProgram* program, int rightPress, int rightRelease)
{
    WindowButton* b = windowButtonFind(name);
    if (b == nullptr) {
        return 0;
    }
    // There is one program per button, so this also changes the program that the left and hover
    // procedures run in.
    b->program = program;
    b->rightPressProc = rightPress;
    b->rightReleaseProc = rightRelease;
    return 1;
}

int windowButtonSetCallback(const char* name, WindowButtonCallback callback, int value)
{
    WindowButton* b = windowButtonFind(name);
    if (b == nullptr) {
        return 0;
    }
    b->callback = callback;
    b->value = value;
    return 1;
}

int windowButtonSetRightCallback(const char* name, WindowButtonCallback callback, int value)
{
    WindowButton* b = windowButtonFind(name);
    if (b == nullptr) {
        return 0;
    }
    b->rightCallback = callback;
    b->rightValue = value;
    // Right events are hooked here because windowHookButton covers just the other four. A null
    // callback still lets the stored right procedures run.
    win_set_button_right_events(b->buttonId, -1, -1, on_right_press, on_right_release);
    return 1;
}

// Draws the label into the face pixels themselves, so a second call paints over the first label
// without erasing it. Set the art again before changing a text.
int windowButtonSetText(const char* name, const char* text, int downDx, int downDy, int upDx, int upDy)
{
    WindowButton* b = windowButtonFind(name);
    if (b == nullptr || text == nullptr) {
        return 0;
    }
    const int font = font_get_current();
    // Steps to lower font numbers until the text fits beside upDx or the floor is reached. On a
    // button 80 wide with upDx 0, a text of 79 pixels is accepted and tw then becomes exactly 80.
    if (windowGetAutoFit() != 0) {
        int f = font;
        while (font_text_width(text) > b->width - upDx - 1 && f > windowGetAutoFitFloor()) {
            font_select(--f);
        }
    }
    const int tw = font_text_width(text) + 1;
    const int th = font_height() + 1;
    // One scratch block serves all three faces, as label_face clears it on each use.
    uint8_t* block = alloc_face(tw, th);
    if (block != nullptr) {
        label_face(b->up, b->width, b->height, text, tw, th, upDx, upDy, block);
        label_face(b->down, b->width, b->height, text, tw, th, downDx, downDy, block);
        label_face(b->hover, b->width, b->height, text, tw, th, downDx, downDy, block);
        std::free(block);
    }
    if (b->up != nullptr || b->down != nullptr) {
        hand_faces(*b);
    }
    // The caller's font comes back only after measuring and drawing, since both depend on the
    // selected one.
    font_select(font);
    return 1;
}

int windowButtonAddText(const char* name, const char* text)
{
    // The pressed label sits 2 pixels lower but only 1 further right, because label_face centres
    // within the width that dx leaves.
    return windowButtonSetText(name, text, 2, 2, 0, 0);
}

void windowSetButtonSounds(WindowButtonSoundFn press, WindowButtonSoundFn release, WindowButtonSoundFn inactivePress)
{
    g_press_sound = press;
    g_release_sound = release;
    g_inactive_sound = inactivePress;
}

// Up and hover get the same raised look, down a sunken one. Buffers are width * height with no
// padding, and a null face is skipped.
void windowDrawDefaultFaces(int width, int height, uint8_t* up, uint8_t* down, uint8_t* hover)
{
    if (width <= 0 || height <= 0) {
        return;
    }
    const int black = color_index_of_rgb555(0);
    const int light = win_color_index(kWinColorLight);
    const int shadow = win_color_index(kWinColorDark);
    const int face = win_color_index(kWinColorField);
    uint8_t* raised[2] = {up, hover};
    for (uint8_t* f : raised) {
        if (f == nullptr) {
            continue;
        }
        pixels_fill(f, width, height, width, black);
        if (width > 2 && height > 2) {
            pixels_fill(f + width + 1, width - 2, height - 2, width, face);
        }
        // A black border of 1 and a bevel of 2 on each side need 6 pixels. At width 6, columns 0
        // and 5 are black, 1 and 2 light, 3 and 4 shadow.
        if (width < 6 || height < 6) {
            continue;
        }
        pixels_draw_line(f, width, 1, 1, width - 2, 1, light);
        pixels_draw_line(f, width, 2, 2, width - 3, 2, light);
        pixels_draw_line(f, width, 1, 2, 1, height - 3, light);
        pixels_draw_line(f, width, 2, 3, 2, height - 4, light);
        pixels_draw_line(f, width, 1, height - 2, width - 2, height - 2, shadow);
        pixels_draw_line(f, width, 2, height - 3, width - 3, height - 3, shadow);
        pixels_draw_line(f, width, width - 2, 2, width - 2, height - 3, shadow);
        pixels_draw_line(f, width, width - 3, 3, width - 3, height - 4, shadow);
        // The two corners where light meets shadow are split by a diagonal in the face colour, so
        // these lines have to come after the bevel.
        pixels_draw_line(f, width, width - 2, 1, width - 3, 2, face);
        pixels_draw_line(f, width, 1, height - 2, 2, height - 3, face);
    }
    if (down != nullptr) {
        pixels_fill(down, width, height, width, black);
        if (width > 2 && height > 2) {
            pixels_fill(down + width + 1, width - 2, height - 2, width, face);
            pixels_draw_line(down, width, 1, 1, width - 2, 1, shadow);
            pixels_draw_line(down, width, 1, 1, 1, height - 2, shadow);
        }
    }
}
