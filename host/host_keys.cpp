/*
 * Turns SDL's current modifier state into a lock-key mask; Num and Scroll Lock on together give 5.
 */
#include "host/host_keys.h"

#include <SDL.h>

uint32_t host_lock_key_state()
{
    const SDL_Keymod mod = SDL_GetModState();
    uint32_t state = 0;
    if ((mod & KMOD_NUM) != 0) {
        state |= kHostNumLock;
    }
    if ((mod & KMOD_CAPS) != 0) {
        state |= kHostCapsLock;
    }
    if ((mod & KMOD_SCROLL) != 0) {
        state |= kHostScrollLock;
    }
    return state;
}
