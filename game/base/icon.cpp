/*
 * Keeps two copies of each icon's pixels, so that the picture can follow a changing game palette
 * without loss. iconLoad reads the picture, saves its bytes and palette and creates a sprite with
 * refresh as its callback; refresh then rebuilds the visible copy from the saved one. The icons
 * hang on one doubly linked list, which iconFree searches by sprite and which iconMgrClose and
 * iconCount walk.
 */
#include "game/base/icon.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/sprite.h"
#include "game/base/bmp.h"
#include "game/base/imageseq.h"
#include "zwk/debug.h"

namespace {

// Added to whatever flags the caller passes, since the remapping depends on the sprite's callback.
constexpr uint32_t kIconFlags = kSpriteCallback | kSpriteAdvanceOnDraw;

struct Icon {
    SpriteAnim* sprite;
    uint8_t* pixels;  // the sprite frame's, remapped
    uint8_t* saved;   // as loaded
    int width;
    int height;
    // At most 15 characters of the file name, for iconMgrClose to print; the zeroes from calloc
    // end a longer name that was cut.
    char name[16];
    uint8_t palette[768];
    Icon* prev;
    Icon* next;
};

Icon* g_icons = nullptr;

int refresh(SpriteAnim*, void* data)
{
    auto* icon = static_cast<Icon*>(data);
    const size_t size = static_cast<size_t>(icon->width) * static_cast<size_t>(icon->height);
    // imageRemapToPalette works in place, so the original indices must be restored first. A second
    // remap of already remapped pixels would look up the wrong entries of icon->palette.
    std::memcpy(icon->pixels, icon->saved, size);
    imageRemapToPalette(icon->pixels, icon->palette, icon->width, icon->height);
    return 1;
}

}  // namespace

SpriteAnim* iconLoad(uint32_t spriteFlags, const char* nameFormat, const float* position, float frameValue)
{
    if (nameFormat == nullptr) {
        return nullptr;
    }
    char name[260];
    // A minimum of 0 conversions lets a plain file name through as well as a numbered pattern.
    if (!imageNameFormatIsSafe(nameFormat, 0) || std::snprintf(name, sizeof name, nameFormat, 0) <= 0) {
        debug_print("iconLoad: bad name pattern %s\n", nameFormat);
        return nullptr;
    }
    int width = 0;
    int height = 0;
    uint8_t* pixels = imageLoad(name, &width, &height);
    if (pixels == nullptr) {
        return nullptr;
    }
    // Only 8-bit pictures carry a palette; a texel picture cannot be an icon.
    if (imageGetLastPalettePointer() == nullptr || width <= 0 || height <= 0) {
        debug_print("iconLoad: %s is not an 8-bit picture\n", name);
        imageFree(pixels);
        return nullptr;
    }
    auto* icon = static_cast<Icon*>(std::calloc(1, sizeof(Icon)));
    const size_t size = static_cast<size_t>(width) * static_cast<size_t>(height);
    uint8_t* saved = static_cast<uint8_t*>(std::malloc(size));
    if (icon == nullptr || saved == nullptr) {
        debug_print("iconLoad: out of memory for %s\n", name);
        std::free(icon);
        std::free(saved);
        imageFree(pixels);
        return nullptr;
    }
    std::memcpy(icon->palette, imageGetLastPalette(), sizeof icon->palette);
    std::memcpy(icon->name, name, std::min(std::strlen(name), sizeof icon->name - 1));
    icon->width = width;
    icon->height = height;
    icon->pixels = pixels;
    icon->saved = saved;
    std::memcpy(saved, pixels, size);
    // The icon goes to refresh as its data, so its fields are filled in before the sprite exists.
    // It joins the list only after this succeeds, which lets the failure path free it without
    // unlinking.
    icon->sprite = spriteNew(spriteFlags | kIconFlags, refresh, icon, position, 1);
    if (icon->sprite == nullptr) {
        std::free(saved);
        std::free(icon);
        imageFree(pixels);
        return nullptr;
    }
    spriteAddFrame(icon->sprite, pixels, width, height, frameValue);
    icon->next = g_icons;
    if (g_icons != nullptr) {
        g_icons->prev = icon;
    }
    g_icons = icon;
    return icon->sprite;
}

void iconFree(SpriteAnim* sprite)
{
    Icon* icon = g_icons;
    while (icon != nullptr && icon->sprite != sprite) {
        icon = icon->next;
    }
    if (icon == nullptr) {
        if (sprite != nullptr) {
            debug_print("iconFree: sprite is not an icon\n");
        }
        return;
    }
    // The sprite goes first, while the buffers its callback uses still exist. The pixels were
    // handed over as its frame and are not freed here.
    spriteFree(icon->sprite);
    // An icon without a predecessor is the head of the list, so g_icons itself has to move on.
    if (icon->prev != nullptr) {
        icon->prev->next = icon->next;
    } else {
        g_icons = icon->next;
    }
    if (icon->next != nullptr) {
        icon->next->prev = icon->prev;
    }
    std::free(icon->saved);
    std::free(icon);
}

void iconMgrClose()
{
    if (g_icons == nullptr) {
        return;
    }
    debug_print("iconMgrClose: data still in icon heap!!! this shouldn't happen\n");
    for (const Icon* icon = g_icons; icon != nullptr; icon = icon->next) {
        debug_print("%s\n", icon->name);
    }
}

int iconCount()
{
    int n = 0;
    for (const Icon* icon = g_icons; icon != nullptr; icon = icon->next) {
        ++n;
    }
    return n;
}
