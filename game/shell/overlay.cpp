// Drawing the queued overlay texts and asking the pending prompt question: the parts of the
// overlay and prompt services that need the fonts, the window system and the scripts.
#include "game/shell/bmp.h"
#include "game/shell/fontmgr.h"
#include "game/shell/tracked.h"
#include "zwk/screen.h"
#include "zwk/win.h"

void textOverlayDraw()
{
    const int count = textOverlayCount();
    for (int i = 0; i < count; ++i) {
        int x = 0;
        int y = 0;
        int colour = 0;
        float translucency = 0.0f;
        const char* text = textOverlayAt(i, &x, &y, &colour, &translucency);
        fontDrawStringBlended(text, x, y, static_cast<uint32_t>(colour), translucency);
    }
    textOverlayClear();
}

void promptRun()
{
    const char* question = promptPendingQuestion();
    if (question == nullptr) {
        return;
    }
    char answer[64] = {};
    const int length = promptPendingLength();
    const int x = (screen_rect.right + 1) / 4;
    const int y = (screen_rect.bottom + 1) / 3;
    if (length > 0 && win_input_box(answer, length, question, x, y) == 0) {
        promptNotifyScript(answer);
    }
    promptClear();
}
