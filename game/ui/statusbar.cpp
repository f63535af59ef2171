#include "game/ui/statusbar.h"

namespace {

bool g_active = false;
int g_position = 0;
int g_low = 0;
int g_high = 0;

} // namespace

void win_status_bar_set(float fraction, const char* file, int line, int word)
{
    (void)file;
    (void)line;
    (void)word;
    if (g_active) {
        g_position = g_low + static_cast<int>(static_cast<float>(g_high - g_low) * fraction);
    }
}

void win_status_bar_get(int* position, int* low, int* high)
{
    if (position != nullptr) {
        *position = g_position;
    }
    if (low != nullptr) {
        *low = g_low;
    }
    if (high != nullptr) {
        *high = g_high;
    }
}

void win_status_bar_set_range(int low, int high)
{
    g_low = low;
    g_high = high;
}

void win_status_bar_restore(int position, int low, int high)
{
    g_position = position;
    g_low = low;
    g_high = high;
}

int win_status_bar_active()
{
    return g_active ? 1 : 0;
}
