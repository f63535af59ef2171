// The crew speech queue: scripted speech, crew reports and verbal-order acknowledgements wait in
// one pending queue and play one after another under the interruption rules of the per-frame
// scheduler. Also the system reports of "rsrcstat.dat" and the casualty report.
#include "game/sound/soundfx.h"
#include "game/sound/soundfx_internal.h"
#include "game/sound/soundfx_parse.h"

#include "game/script/interpret.h"
#include "game/base/clock.h"
#include "game/base/datafile.h"
#include "game/base/eventq.h"
#include "game/base/random.h"
#include "game/base/tracked.h"
#include "game/ship/resource.h"
#include "game/ship/ship.h"
#include "game/sound/sound.h"
#include "game/station/hud.h"
#include "zwk/db.h"
#include "zwk/debug.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Single bits, so that sfxStopQueued can take several types in one mask: 6 means reports and
// orders.
enum : int { kSpeechScripted = 1, kSpeechReport = 2, kSpeechOrder = 4 };
// The silent bit marks a line whose sound did not load and which is ended by the clock; the other
// two tell which texts were given.
enum : int { kLineSilent = 1, kLineTitle = 2, kLineBody = 4 };

// Where a report is said from, and how long it may wait before it is stale.
constexpr float kReportWait = 5.0f;
constexpr double kReportRepeatSeconds = 20.0;

// The station voice-name table: every crew report waits 5 s; sci01 is the more urgent.
constexpr SfxStationVoice kStationVoices[] = {
    {"eng00", kReportWait, 5},  {"eng01", kReportWait, 5},  {"eng02", kReportWait, 5},  {"eng03", kReportWait, 5},
    {"eng04", kReportWait, 5},  {"helm00", kReportWait, 5}, {"helm01", kReportWait, 5}, {"helm02", kReportWait, 5},
    {"helm03", kReportWait, 5}, {"helm04", kReportWait, 5}, {"helm05", kReportWait, 5}, {"helm06", kReportWait, 5},
    {"comm00", kReportWait, 5}, {"secu00", kReportWait, 5}, {"secu01", kReportWait, 5}, {"secu02", kReportWait, 5},
    {"secu03", kReportWait, 5}, {"secu04", kReportWait, 5}, {"secu05", kReportWait, 5}, {"secu06", kReportWait, 5},
    {"secu07", kReportWait, 5}, {"secu08", kReportWait, 5}, {"secu09", kReportWait, 5}, {"secu10", kReportWait, 5},
    {"secu11", kReportWait, 5}, {"secu12", kReportWait, 5}, {"secu13", kReportWait, 5}, {"secu14", kReportWait, 5},
    {"secu15", kReportWait, 5}, {"secu20", kReportWait, 5}, {"secu21", kReportWait, 5}, {"secu22", kReportWait, 5},
    {"secu23", kReportWait, 5}, {"secu24", kReportWait, 5}, {"secu25", kReportWait, 5}, {"secu26", kReportWait, 5},
    {"secu27", kReportWait, 5}, {"secu28", kReportWait, 5}, {"secu29", kReportWait, 5}, {"med00", kReportWait, 5},
    {"med01", kReportWait, 5},  {"med02", kReportWait, 5},  {"med03", kReportWait, 5},  {"med04", kReportWait, 5},
    {"sci00", kReportWait, 5},  {"sci01", kReportWait, 6},  {"sci02", kReportWait, 5},  {"weap00", kReportWait, 5},
    {"weap01", kReportWait, 5}, {"weap02", kReportWait, 5}, {"weap03", kReportWait, 5}, {"comp00", kReportWait, 5},
    {"comp01", kReportWait, 5}, {"comp02", kReportWait, 5}, {"comp03", kReportWait, 5},
};
static_assert(std::size(kStationVoices) == 55);

// Allocated on its own and kept by pointer, since its sound holds the address of the sound field.
// A queued record sits on one of the two lists, and speechFinish deletes it.
struct SpeechRecord {
    int type;
    int positions;
    // A report's name is stored with its prefix: med00 becomes cmed00, which leaves 14 characters
    // for the name itself. sfxSpeechPlayingClip returns this stored form.
    char clip[kSfxClipChars + 1];
    int flags;
    Sound* sound;  // cleared by the sound's delete callback
    double time;   // seconds of the frame clock: queued, then started
    // Used only for a silent line; a line with a sound lasts as long as the sound plays.
    float duration;
    float wait;
    int priority;
    std::string title;
    std::string body;
    // Zero while no message is shown, which is the case until startLine runs and for lines without
    // text.
    int messageId;
    ScriptProgram* program;
    int procedure;
};

struct SpeechState {
    std::vector<SpeechRecord*> pending;  // arrival order
    std::vector<SpeechRecord*> playing;
    std::vector<ResourceReport> reports;
    bool casualtyKnown = false;
    // Three numbers each of quadrant, sector and system, in that order, for the attacker of the
    // last casualty report.
    int casualtyLocation[9] = {};
    // Counts the games (entries into space): a follow-up report that comes due in a later game
    // than the one whose event asked for it is not said.
    uint32_t game = 0;
};

// The timed event's data of a follow-up report: the event and the game it was asked for in.
struct FollowUp {
    // A full copy, because the report records may be cleared or loaded again before the delay is
    // over.
    ResourceEvent event;
    uint32_t game;
};

SpeechState& sstate()
{
    static SpeechState s;
    return s;
}

double now()
{
    return timeGetSeconds();
}

bool hasText(const SpeechRecord* r)
{
    return (r->flags & (kLineTitle | kLineBody)) != 0;
}

// Moves a line from pending to playing. It must still be pending, and a caller walking the pending
// list needs a copy of it.
void startLine(SpeechRecord* r)
{
    // Restarted here so that a silent line's duration counts from its start and not from when it
    // was queued.
    r->time = now();
    if (r->sound != nullptr) {
        soundRewind(r->sound);
        soundPlay(r->sound, 0, sfxGetSetting(kSfxVoiceVolume));
    }
    if (hasText(r)) {
        r->messageId = hudMessageAdd((r->flags & kLineTitle) != 0 ? r->title.c_str() : nullptr,
                                     (r->flags & kLineBody) != 0 ? r->body.c_str() : nullptr, -1.0f, 1);
    }
    auto& pending = sstate().pending;
    pending.erase(std::remove(pending.begin(), pending.end(), r), pending.end());
    sstate().playing.push_back(r);
}

// Ends a line already taken off its list.
void speechFinish(SpeechRecord* r, bool callbacks, int value)
{
    // The caller must have taken the line off its list, since the record is deleted below and a
    // list would keep a dead pointer.
    if (r->sound != nullptr) {
        Sound* sound = r->sound;
        soundStop(sound, 0);
        soundDelete(sound);
        r->sound = nullptr;
    }
    if (r->messageId != 0) {
        hudMessageExpire(r->messageId);
    }
    // Copied out because the record is gone by the time the procedure is called.
    ScriptProgram* program = r->program;
    const int procedure = r->procedure;
    // Procedure 0 is the table's empty first entry: a line queued with it wants no callback.
    const bool call = hasText(r) && program != nullptr && procedure != 0 && callbacks;
    delete r;
    // Last: the procedure may queue or stop other lines.
    if (call) {
        const ScriptCallArg arg{3, nullptr, 0.0f, value};
        interpretCallWithArgs(program, procedure, &arg, 1);
    }
}

// Only unlinks the record; the caller still has to finish or start it.
bool take(std::vector<SpeechRecord*>& list, SpeechRecord* r)
{
    const auto it = std::find(list.begin(), list.end(), r);
    if (it == list.end()) {
        return false;
    }
    list.erase(it);
    return true;
}

// The first playing line of the type; lines without a type or a speaker do not count.
SpeechRecord* playingOfType(int type)
{
    for (SpeechRecord* r : sstate().playing) {
        if (r->type == type && r->positions != 0) {
            return r;
        }
    }
    return nullptr;
}

// Uses the same exclusion as playingOfType: a playing line with no speaker does not hold the
// others back, so it may overlap with them.
bool nothingPlays()
{
    for (const SpeechRecord* r : sstate().playing) {
        if (r->type != 0 && r->positions != 0) {
            return false;
        }
    }
    return true;
}

// The cut line's procedure is not called, so no script code runs between taking the old line off
// and starting the new one.
void interrupt(SpeechRecord* r)
{
    take(sstate().playing, r);
    speechFinish(r, false, 0);
}

// The line takes the place of the playing one.
bool replaceLine(SpeechRecord* playing, SpeechRecord* r)
{
    interrupt(playing);
    startLine(r);
    return true;
}

bool lineEnded(const SpeechRecord* r)
{
    // A silent line of 2 s ends on the first update more than 2 s after its start.
    if ((r->flags & kLineSilent) != 0) {
        return now() - r->time > r->duration;
    }
    // A sound deleted elsewhere leaves a null pointer, which counts as ended, so the line cannot
    // stay on the playing list for good.
    return r->sound == nullptr || soundIsPlaying(r->sound) == 0;
}

// One queued line's turn: true when it started, was dropped or expired.
bool schedule(SpeechRecord* r)
{
    switch (r->type) {
    case kSpeechScripted:
        if (nothingPlays()) {
            startLine(r);
            return true;
        }
        // Scripted lines do not cut each other off; the later one stays pending until the earlier
        // has ended.
        if (playingOfType(kSpeechScripted) != nullptr) {
            return false;
        }
        // Any report or order gives way to scripted speech, whatever its priority.
        if (SpeechRecord* other = playingOfType(kSpeechReport); other != nullptr) {
            return replaceLine(other, r);
        }
        if (SpeechRecord* other = playingOfType(kSpeechOrder); other != nullptr) {
            return replaceLine(other, r);
        }
        return false;
    case kSpeechReport:
        // The time still holds the moment of queueing. Tested before anything else, so a stale
        // report is dropped even when nobody is speaking.
        if (now() - r->time > r->wait) {
            take(sstate().pending, r);
            speechFinish(r, true, 0);
            return true;
        }
        if (nothingPlays()) {
            startLine(r);
            return true;
        }
        if (playingOfType(kSpeechScripted) != nullptr) {
            return false;
        }
        // Only a strictly higher priority interrupts: a 6 cuts off a 5, while a 5 waits behind
        // another 5 and is dropped if its wait runs out first.
        if (SpeechRecord* report = playingOfType(kSpeechReport); report != nullptr && r->priority > report->priority) {
            return replaceLine(report, r);
        }
        if (SpeechRecord* order = playingOfType(kSpeechOrder); order != nullptr) {
            return replaceLine(order, r);
        }
        return false;
    case kSpeechOrder:
        if (nothingPlays()) {
            startLine(r);
            return true;
        }
        // The newest order replaces the one being said, so a quick run of orders is answered by
        // the last and not one after another.
        if (SpeechRecord* order = playingOfType(kSpeechOrder); order != nullptr) {
            return replaceLine(order, r);
        }
        // An acknowledgement that cannot be said at once is not said at all.
        take(sstate().pending, r);
        speechFinish(r, true, 0);
        return true;
    default:
        return false;
    }
}

// Ends every line that fits, the playing ones first. The pending snapshot is taken after the
// playing pass, so lines that callbacks queue during that pass are tested too, while those queued
// during the pending pass are not.
template <typename Match>
void stopMatching(Match match, bool callbacks, int value)
{
    // Callbacks may queue or stop lines: each line is looked for again before it is read.
    for (auto* list : {&sstate().playing, &sstate().pending}) {
        const std::vector<SpeechRecord*> snapshot = *list;
        for (SpeechRecord* r : snapshot) {
            if (std::find(list->begin(), list->end(), r) != list->end() && match(r)) {
                take(*list, r);
                speechFinish(r, callbacks, value);
            }
        }
    }
}

// Reports carry no text and no program, and the duration of -1 lets sfxQueueSpeech choose one if
// the clip does not load.
void queueReport(int speaker, const char* clip, float wait, int priority)
{
    sfxQueueSpeech(kSpeechReport, speaker, clip, nullptr, nullptr, -1.0f, wait, priority, nullptr, 0);
}

// The follow-up clip of a report, due after the event's delay.
void secondReport(void* data)
{
    const auto* f = static_cast<const FollowUp*>(data);
    const ResourceEvent* e = &f->event;
    // Checked when the event comes due, since the layer may have been unloaded or a new game begun
    // during the delay.
    if (sfxIsLoaded() && f->game == sstate().game) {
        queueReport(e->secondSpeaker, e->secondClip, e->secondWait, e->secondPriority);
    }
}

// Each kind tests a step over its limit and not the level itself. With a threshold of 0.5 a fall
// from 0.6 to 0.5 counts, and a further fall from 0.5 to 0.4 does not.
bool crossed(const ResourceEvent& e, float oldE, float newE)
{
    switch (e.kind) {
    case kReportDestroyed:
        return oldE > 0.0f && newE <= 0.0f;
    case kReportEfficiency:
        return oldE > e.threshold && newE <= e.threshold;
    case kReportBackOnline:
        // Works upwards only: 0.1 to 0.3 counts as back online, 0.3 to 0.1 does not.
        return oldE < 0.25f && newE >= 0.25f;
    case kReportRepaired:
        return oldE < 1.0f && newE >= 1.0f;
    default:
        return false;
    }
}

void printReport(const Resource* resource, const ResourceEvent& e)
{
    switch (e.kind) {
    case kReportDestroyed:
        debug_print("Resource %s destroyed!  Playing %s\n", resource->name, e.clip);
        break;
    case kReportEfficiency:
        debug_print("Resource %s crossed %f efficiency threshold!  Playing %s\n", resource->name,
                    static_cast<double>(e.threshold), e.clip);
        break;
    case kReportBackOnline:
        debug_print("Resource %s back online!  Playing %s\n", resource->name, e.clip);
        break;
    default:
        debug_print("Resource %s repaired!  Playing %s\n", resource->name, e.clip);
        break;
    }
}

// Goes down through all subresources, as any of them may hold a pointer of its own to a record.
void forgetReports(Resource* resource)
{
    if (resource == nullptr) {
        return;
    }
    resource->reportRecord = nullptr;
    resource->reportEvent = nullptr;
    for (int32_t i = 0; i < resource->numResources; ++i) {
        forgetReports(resource->subresources[i]);
    }
}

// Queued lines hold a pointer to their program, so they must go before it does. Callbacks are off
// because the program they would call is being freed.
void programFreed(ScriptProgram* program)
{
    sfxStopSpeechOfProgram(program, 0, 0);
}

}  // namespace

int sfxQueueSpeech(int type, int speaker, const char* clip, const char* title, const char* body, float duration,
                   float wait, int priority, ScriptProgram* program, int procedure)
{
    // Refused before a record exists, so with reports or orders switched off the caller gets -1
    // and the line's procedure is not called.
    if (!sfxIsLoaded() || (type == kSpeechReport && sfxGetSetting(kSfxCrewReports) == 0) ||
        (type == kSpeechOrder && sfxGetSetting(kSfxVerbalOrders) == 0)) {
        return -1;
    }
    auto* r = new SpeechRecord{};
    r->type = type;
    r->positions = speaker;
    // A prefixed name longer than the record holds is cut; one that cannot be formatted is empty.
    if (std::snprintf(r->clip, sizeof r->clip, "%s%s", type == kSpeechReport ? "c" : "", clip != nullptr ? clip : "") < 0) {
        r->clip[0] = '\0';
    }
    r->time = now();
    r->duration = duration;
    r->wait = wait;
    r->priority = priority;
    if (title != nullptr) {
        r->title = title;
        r->flags |= kLineTitle;
    }
    if (body != nullptr) {
        r->body = body;
        r->flags |= kLineBody;
    }
    r->program = program;
    r->procedure = procedure;
    // Selects which kind of file the clip is looked up as; any type other than scripted or report
    // is loaded as an order.
    const int kind = type == kSpeechScripted ? kSfxFileSpeech : type == kSpeechReport ? kSfxFileReport : kSfxFileOrder;
    if (sfxLoadSound(&r->sound, r->clip, SOUND_TYPE_STREAMED, SOUND_MODE_16BIT, kind) != 1) {
        // A silent line still takes its turn, so texts and callbacks keep their timing.
        r->sound = nullptr;
        r->flags |= kLineSilent;
        // A duration given by the caller is kept. A negative one becomes 1.5 s plus a random part,
        // so a missing clip still holds its turn for a moment.
        if (r->duration < 0.0f) {
            r->duration = 1.5f + randomFloat(3.0f);
        }
    }
    // Nothing is heard yet: the line starts at the earliest in the next sfxUpdateSpeech.
    sstate().pending.push_back(r);
    return 0;
}

// Runs once per frame and ends at most one line, then starts or drops at most one. Ending comes
// first, so a waiting line can follow in the same call.
void sfxUpdateSpeech()
{
    auto& playing = sstate().playing;
    for (SpeechRecord* r : playing) {
        if (lineEnded(r)) {
            take(playing, r);
            speechFinish(r, true, 0);
            // The walk must stop here: the line was erased from the list being walked, and its
            // procedure may have changed that list further.
            break;
        }
    }
    // Starting or interrupting changes the lists: walk a copy, each line checked still pending.
    const std::vector<SpeechRecord*> pending = sstate().pending;
    for (SpeechRecord* r : pending) {
        if (std::find(sstate().pending.begin(), sstate().pending.end(), r) == sstate().pending.end()) {
            continue;
        }
        // A line that has to wait does not block those behind it, so a later one may go first if
        // the rules let it.
        if (schedule(r)) {
            break;
        }
    }
}

void sfxStopQueued(int typeMask, int runCallbacks, int value)
{
    // The types are bits, so a line whose type is 0 matches no mask.
    stopMatching([typeMask](const SpeechRecord* r) { return (r->type & typeMask) != 0; }, runCallbacks != 0, value);
}

void sfxStopCrewLines()
{
    // Leaves only scripted lines that have no speaker; reports and orders go whether they have one
    // or not. No procedure is called.
    stopMatching([](const SpeechRecord* r) { return r->type != kSpeechScripted || r->positions != 0; }, false, 0);
}

void sfxStopSpeechOfProgram(ScriptProgram* program, int runCallbacks, int value)
{
    // Compares pointers only, so a null program matches every line queued without one, crew
    // reports included.
    stopMatching([program](const SpeechRecord* r) { return r->program == program; }, runCallbacks != 0, value);
}

void sfxStopSpeechOfMessage(int messageId, int runCallbacks, int value)
{
    for (SpeechRecord* r : sstate().playing) {
        // The text test keeps an id of 0 from matching lines that show no message. Only the
        // playing list is searched, as a line gets its message when it starts.
        if (r->messageId == messageId && hasText(r)) {
            take(sstate().playing, r);
            speechFinish(r, runCallbacks != 0, value);
            return;
        }
    }
}

int sfxSpeechPendingCount()
{
    return static_cast<int>(sstate().pending.size());
}

int sfxSpeechPlayingCount()
{
    return static_cast<int>(sstate().playing.size());
}

const char* sfxSpeechPlayingClip(int index)
{
    const auto& playing = sstate().playing;
    // The text belongs to the line's record, so the pointer is good only until that line ends; an
    // index outside the list gives null.
    return index >= 0 && index < static_cast<int>(playing.size()) ? playing[static_cast<size_t>(index)]->clip : nullptr;
}

// Returns 1 when the text was read and 2 when it could not be opened. Resources still point at the
// old records afterwards, so sfxAttachResourceReports has to run for a ship before its reports are
// used.
int sfxLoadResourceReports()
{
    sstate().reports.clear();
    // Removed before it is added, so loading again does not register the hook twice.
    interpretRemoveCleanupHook(programFreed);
    interpretAddCleanupHook(programFreed);
    const char* path = mainResolvePath("rsrcstat.dat");
    DbFile* file = path[0] != '\0' ? trackedDbOpen(path, "r", __FILE__, __LINE__) : nullptr;
    if (file == nullptr) {
        std::printf("Unable to open rsrcstat.dat.\n");
        return 2;
    }
    std::string text;
    char chunk[1024];
    size_t n = 0;
    // Reads until a chunk comes back empty, so the size need not be known beforehand.
    while ((n = db_fread(chunk, 1, sizeof chunk, file)) > 0) {
        text.append(chunk, n);
    }
    trackedDbClose(file);
    sstate().reports = sfxParseReports(text.data(), text.size());
    return 1;
}

void sfxFreeReportRecords()
{
    // Resources keep pointing at the records; reports are made only while loaded, and a load binds
    // them again.
    sstate().reports.clear();
}

void sfxAttachResourceReports(Ship* ship)
{
    if (ship == nullptr) {
        return;
    }
    // A record of an earlier load is gone: no resource may keep pointing at it.
    for (int32_t i = 0; i < ship->resourceCount; ++i) {
        // Clears the whole tree before binding, so a resource that the new records do not name
        // ends up with no record.
        forgetReports(ship->resources[i]);
    }
    // When two records lead to the same resource, the later one in the list is kept.
    for (const ResourceReport& record : sstate().reports) {
        Resource* r = record.parent.empty()
                          ? shipFindResource(ship, record.name.c_str())
                          : shipFindResourceWithParent(ship, record.name.c_str(), record.parent.c_str());
        if (r != nullptr) {
            // Points into the reports vector, so the vector must not grow or be replaced while
            // resources are bound to it.
            r->reportRecord = &record;
        }
    }
}

// Says at most one event per change, the first in record order that was crossed. With thresholds
// 0.5 and 0.25 listed in that order, a drop from 0.6 to 0.2 reports only the 0.5 one.
void sfxResourceReport(Resource* resource, float oldEfficiency, float newEfficiency)
{
    if (resource == nullptr || !sfxIsLoaded() || resource->reportRecord == nullptr || resource->ship == nullptr ||
        resource->ship != shipGetPlayer()) {
        return;
    }
    const double t = now();
    for (const ResourceEvent& e : resource->reportRecord->events) {
        // Only the last event said is remembered, so the limit of 20 s stops one event from
        // repeating but not two events from alternating. A skipped event leaves the later ones in
        // the list their chance.
        if (resource->reportEvent == &e && t - resource->reportTime < kReportRepeatSeconds) {
            continue;
        }
        if (!crossed(e, oldEfficiency, newEfficiency)) {
            continue;
        }
        printReport(resource, e);
        queueReport(e.speaker, e.clip, e.wait, e.priority);
        if (e.hasSecond != 0) {
            auto* copy = static_cast<FollowUp*>(std::malloc(sizeof(FollowUp)));
            if (copy != nullptr) {
                copy->event = e;
                copy->game = sstate().game;
                // The queue takes whole milliseconds: a delay of 1.5 s becomes 1500, and a
                // negative one becomes 0 before the unsigned cast.
                eventQueueAdd(secondReport, copy, static_cast<uint32_t>(std::max(e.delay, 0.0f) * 1000.0f), __FILE__,
                              __LINE__);
            }
        }
        // Noted whether or not the queue accepted the report, so a refused one also starts the 20
        // s.
        resource->reportTime = t;
        resource->reportEvent = &e;
        return;
    }
}

// Queues a medical report when the player's ship is hit by an attacker at another place than the
// last time, so a long fight in one system does not repeat it with every hit.
void sfxCasualtyReport(Ship* hit, Ship* attacker)
{
    if (hit == nullptr || attacker == nullptr || hit != shipGetPlayer()) {
        return;
    }
    int location[9];
    for (int i = 0; i < 3; ++i) {
        location[i] = attacker->quadrant[i];
        location[3 + i] = attacker->sector[i];
        location[6 + i] = attacker->system[i];
    }
    SpeechState& s = sstate();
    // The flag is needed beside the numbers, because a first attacker at nine zeros would
    // otherwise look already reported.
    if (s.casualtyKnown && std::equal(location, location + 9, s.casualtyLocation)) {
        return;
    }
    s.casualtyKnown = true;
    std::copy(location, location + 9, s.casualtyLocation);
    sfxQueueStationVoice(sfxPositionFromName("MEDICAL"), "med00");
}

void sfxForgetGame()
{
    SpeechState& s = sstate();
    // Follow-ups already in the event queue carry the old number, so secondReport lets them pass
    // in silence.
    ++s.game;
    s.casualtyKnown = false;
    std::fill(std::begin(s.casualtyLocation), std::end(s.casualtyLocation), 0);
}

// An exact, case-sensitive search of the table; a null or unknown name gives null.
const SfxStationVoice* sfxStationVoice(const char* clip)
{
    for (const SfxStationVoice& v : kStationVoices) {
        if (clip != nullptr && std::strcmp(v.clip, clip) == 0) {
            return &v;
        }
    }
    return nullptr;
}

// Takes wait and priority from the table, so sci01 with its 6 can cut off a report of priority 5.
// The -1 means an unknown clip or a line that sfxQueueSpeech refused.
int sfxQueueStationVoice(int speaker, const char* clip)
{
    const SfxStationVoice* v = sfxStationVoice(clip);
    if (v == nullptr) {
        return -1;
    }
    return sfxQueueSpeech(kSpeechReport, speaker, v->clip, nullptr, nullptr, -1.0f, v->wait, v->priority, nullptr, 0);
}
