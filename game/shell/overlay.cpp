// Drawing the queued overlay texts and asking the pending prompt question: the parts of the
// overlay and prompt services that need the fonts, the window system and the scripts.
#include "game/shell/overlay.h"

#include "game/base/fontmgr.h"
#include "game/base/tracked.h"
#include "game/script/interpret.h"
#include "zwk/screen.h"
#include "zwk/win.h"

// Emptying the queue after drawing gives each text a life of one drawn frame, so a lasting text
// has to be queued again.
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
    // The rectangle's edges are inclusive, hence the + 1: on a 640 x 480 screen the box opens at
    // 160, 160.
    const int x = (screen_rect.right + 1) / 4;
    const int y = (screen_rect.bottom + 1) / 3;
    // A result other than 0 counts as no answer, and a length of 0 or less skips the box; the
    // question is cleared in either case.
    if (length > 0 && win_input_box(answer, length, question, x, y) == 0) {
        promptNotifyScript(answer);
    }
    promptClear();
}

namespace {

ScriptProgram* g_prompt_program = nullptr;
int32_t g_prompt_procedure = 0;

}  // namespace

void promptSetScriptProcedure(ScriptProgram* program, int32_t procedure)
{
    g_prompt_program = program;
    g_prompt_procedure = procedure;
}

void promptNotifyScript(const char* answer)
{
    // The pointer was stored by an earlier call and the program may have ended since, so it is
    // looked up in the interpreter's list before use.
    if (g_prompt_program == nullptr || !interpretProgramIsListed(g_prompt_program)) {
        return;
    }
    ScriptCallArg arg{};
    arg.kind = 1;
    // From promptRun this is a local buffer, valid only during the call.
    arg.text = answer;
    interpretCallWithArgs(g_prompt_program, g_prompt_procedure, &arg, 1);
}
