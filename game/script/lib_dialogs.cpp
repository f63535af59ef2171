// The scripts' functions that feed conversations with scored and multimedia options and replies,
// show and queue multimedia messages, keep the message history, queue scripted speech with HUD
// text, drive the letterbox and play a captain's log entry.
// Each function that adds to a dialog holds its program busy while it works and lets go before
// it returns or reports an error.
#include "game/script/lib_game.h"

#include "game/script/dialog.h"
#include "game/script/handles.h"
#include "game/script/interpret_args.h"
#include "game/script/interpret_ui.h"
#include "game/script/lib_args.h"
#include "game/script/lib_ships.h"
#include "game/script/shipops.h"
#include "game/base/history.h"
#include "game/ship/ship.h"
#include "game/station/hud.h"
#include "game/station/letterbox.h"

namespace {

// An option's target: a reply name (string) or a procedure (int); anything else is neither.
struct OptionTarget {
    const char* reply;
    int32_t procedure;
    bool valid;
};

OptionTarget option_target(ScriptProgram* p, const ScriptArg& a)
{
    if (scriptArgIsString(a)) {
        return OptionTarget{interpretArgString(p, a), 0, true};
    }
    if (scriptArgIsInt(a)) {
        return OptionTarget{nullptr, scriptArgInt(a), true};
    }
    return OptionTarget{nullptr, 0, false};
}

// Adds an option (scored when score is given) with media (or none); the conversation engine's
// answer: 0 added, anything else refused.
int add_option(const char* text, const OptionTarget& target, const int32_t* score, const char* media, bool withMedia)
{
    const bool toReply = target.reply != nullptr;
    if (score != nullptr && withMedia) {
        return toReply ? dialogAddScoredOptionGotoMedia(text, target.reply, *score, media)
                       : dialogAddScoredOptionProcMedia(text, target.procedure, *score, media);
    }
    if (score != nullptr) {
        return toReply ? dialogAddScoredOptionGoto(text, target.reply, *score)
                       : dialogAddScoredOptionProc(text, target.procedure, *score);
    }
    return toReply ? dialogAddOptionGotoMedia(text, target.reply, media)
                   : dialogAddOptionProcMedia(text, target.procedure, media);
}

// The shared body of the option functions: args are text, target[, score][, media].
void option(ScriptProgram* p, bool scored, bool withMedia, const char* scoreMessage, const char* targetMessage,
            const char* refusal)
{
    const int count = 2 + (scored ? 1 : 0) + (withMedia ? 1 : 0);
    ScriptArg a[4];
    interpretPopArgs(p, a, count);
    interpretSetBusy(p, true);
    const char* media = withMedia ? interpretArgOptionalString(p, a[count - 1]) : nullptr;
    int32_t score = 0;
    if (scored) {
        if (!scriptArgIsInt(a[2])) {
            interpretSetBusy(p, false);
            interpretError("%s", scoreMessage);
        }
        score = scriptArgInt(a[2]);
    }
    const OptionTarget target = option_target(p, a[1]);
    if (!target.valid) {
        interpretSetBusy(p, false);
        interpretError("%s", targetMessage);
    }
    const int refused = add_option(interpretArgOptionalString(p, a[0]), target, scored ? &score : nullptr, media,
                                   withMedia);
    interpretSetBusy(p, false);
    if (refused != 0) {
        interpretError("%s", refusal);
    }
}

void op_sayOptScored(ScriptProgram* p)
{
    option(p, true, false, "Error in sayOptScored: non-integer score.", "Invalid arg 2 to sayOptScored",
           "Error setting option (in sayOptScored).");
}

void op_mmsayOption(ScriptProgram* p)
{
    option(p, false, true, "", "Invalid arg 2 to mmsayOption", "Error setting option.");
}

void op_mmsayOptScored(ScriptProgram* p)
{
    option(p, true, true, "Error in mmsayOptScored: non-integer score.", "Invalid arg 2 to mmsayOptScored",
           "Error setting option (mmsayOptScored).");
}

void op_mmsayReply(ScriptProgram* p)
{
    ScriptArg a[3];
    interpretPopArgs(p, a, 3);
    interpretSetBusy(p, true);
    const int refused = dialogAddReplyMedia(interpretArgOptionalString(p, a[0]), interpretArgOptionalString(p, a[1]),
                                            interpretArgOptionalString(p, a[2]));
    interpretSetBusy(p, false);
    if (refused != 0) {
        interpretError("Error setting option.");
    }
}

void op_mmSayMessage(ScriptProgram* p)
{
    ScriptArg a[3];
    interpretPopArgs(p, a, 3);
    interpretSetBusy(p, true);
    // The worker answers how the message ended; it has no refusal of its own.
    dialogMultimediaMessage(interpretArgOptionalString(p, a[0]), interpretArgOptionalString(p, a[1]),
                            interpretArgOptionalString(p, a[2]), interpretGetMessageTimeout());
    interpretSetBusy(p, false);
}

void op_mmqmessage(ScriptProgram* p)
{
    ScriptArg a[3];
    interpretPopArgs(p, a, 3);
    const char* media = libNeedString(p, a[2], "Invalid arg 3 passed to mmqmessage.");
    const char* text = libNeedString(p, a[1], "Invalid arg 2 passed to mmqmessage.");
    const char* speaker = libNeedString(p, a[0], "Invalid arg 1 passed to mmqmessage.");
    dialogQueueLine(speaker, text, media);
}

void op_mmqflush(ScriptProgram*)
{
    dialogClearQueue();
}

void op_history(ScriptProgram* p)
{
    ScriptArg a[1];
    interpretPopArgs(p, a, 1);
    // Any value but -1 makes the engine active with its voice layer; -1 stops it and empties the
    // crew-line queue.
    dialogSetLineText(libLooseInt(a[0]));
}

void op_clearhistory(ScriptProgram*)
{
    historyClear();
}

void op_setDiaMediaCallback(ScriptProgram* p)
{
    ScriptArg a[1];
    interpretPopArgs(p, a, 1);
    dialogSetMediaCallback(p, libNeedInt(a[0], "Invalid arg1 to setDiaMediaCallback"));
}

// ---- Scripted speech and the letterbox ----

void op_scriptAddHudDialog(ScriptProgram* p)
{
    ScriptArg a[6];
    interpretPopArgs(p, a, 6);
    const float duration = interpretArgNumber(a[3], "scriptAddHudDialog");
    const char* message = "Invalid arg to scriptAddHudDialog";
    const int32_t procedure = libNeedInt(a[5], message);
    const int32_t value = libNeedInt(a[4], message);
    const char* sound = libNeedString(p, a[2], message);
    const char* body = libNeedString(p, a[1], message);
    const char* title = libNeedString(p, a[0], message);
    hudMessageQueueSpeech(title, body, sound, duration, value, p, procedure);
}

void op_addlbxdialog(ScriptProgram* p)
{
    ScriptArg a[4];
    interpretPopArgs(p, a, 4);
    const float duration = interpretArgNumber(a[2], "addlbxdialog");
    const int32_t procedure = libNeedInt(a[3], "Invalid arg to addlbxdialog");
    const char* text = libNeedString(p, a[1], "Invalid arg to addlbxdialog");
    // The speaker's line is spoken from "<speaker>.scd" while the text shows.
    const char* speaker = libNeedString(p, a[0], "Invalid arg to addlbxdialog");
    letterboxSetDialog(text, speaker, duration, p, procedure);
}

// text, duration, procedure: the letterbox title or stardate line.
void letterbox_line(ScriptProgram* p, const char* name, void (*set)(const char*, ScriptProgram*, double, int))
{
    ScriptArg a[3];
    interpretPopArgs(p, a, 3);
    const float duration = interpretArgNumber(a[1], name);
    if (!scriptArgIsInt(a[2])) {
        interpretError("Invalid arg to %s", name);
    }
    const char* text = interpretArgString(p, a[0]);
    if (text == nullptr) {
        interpretError("Invalid arg to %s", name);
    }
    set(text, p, duration, scriptArgInt(a[2]));
}

void op_addLBXTitle(ScriptProgram* p)
{
    letterbox_line(p, "op_addLBXTitle", letterboxSetTitle);
}

void op_addLBXStardate(ScriptProgram* p)
{
    letterbox_line(p, "op_addLBXStardate", letterboxSetStardate);
}

void op_startLBX(ScriptProgram*)
{
    letterboxStart();
}

void op_endLBX(ScriptProgram*)
{
    letterboxStop();
}

void op_docaptainslog(ScriptProgram* p)
{
    ScriptArg a[7];
    interpretPopArgs(p, a, 7);
    const float distance = interpretArgNumber(a[6], "docaptainslog");
    const uint32_t other = libNeedHandle(a[5], "docaptainslog: invalid arg 6");
    const int32_t seconds = libNeedInt(a[4], "docaptainslog: invalid arg 5");
    if (!scriptArgIsString(a[3])) {
        interpretError("docaptainslog: invalid arg 4");
    }
    if (!scriptArgIsString(a[2])) {
        interpretError("docaptainslog: invalid arg 3");
    }
    if (!scriptArgIsString(a[1])) {
        interpretError("docaptainslog: invalid arg 2");
    }
    const uint32_t handle = libNeedHandle(a[0], "docaptainslog: invalid arg 1");
    Ship* ship = interpretGetShip(handle);
    if (ship == nullptr) {
        interpretError("docaptainslog: couldn't find player ship");
    }
    const char* name = interpretArgString(p, a[1]);
    if (name == nullptr) {
        interpretError("docaptainslog: no name given");
    }
    const char* text = interpretArgString(p, a[2]);
    if (text == nullptr) {
        interpretError("docaptainslog: no text given");
    }
    const char* voice = interpretArgString(p, a[3]);
    if (voice == nullptr) {
        interpretError("docaptainslog: no voice over given");
    }
    // A log lasts at least 20 seconds (the count is compared unsigned: a negative one has no end).
    const uint32_t limit = static_cast<uint32_t>(seconds) < 20u ? 20u : static_cast<uint32_t>(seconds);
    interpretSetBusy(p, true);
    interpretDoCaptainsLog(ship, name, text, voice, limit, other != 0 ? interpretGetShip(other) : nullptr, distance);
    interpretSetBusy(p, false);
}

constexpr ShipLibEntry kDialogFunctions[] = {
    {0x80C0, op_sayOptScored},   {0x80DD, op_mmsayReply},      {0x80DE, op_mmsayOption},
    {0x80DF, op_mmsayOptScored}, {0x80DC, op_mmSayMessage},    {0x8169, op_mmqmessage},
    {0x816B, op_mmqflush},       {0x80FE, op_history},         {0x80FF, op_clearhistory},
    {0x8163, op_setDiaMediaCallback}, {0x8154, op_docaptainslog}, {0x81F3, op_scriptAddHudDialog},
    {0x8215, op_addlbxdialog},   {0x8216, op_addLBXTitle},     {0x8217, op_addLBXStardate},
    {0x8218, op_startLBX},       {0x8219, op_endLBX},
};

}  // namespace

ScriptOpHandler dialogFunctionsHandler(uint16_t code)
{
    return libFindHandler(kDialogFunctions, code);
}
