/*
 * Keeps one global linked queue of crew reports and speaks them one at a time. A post picks a
 * random variant of a row, copies its texts and appends a record with an expiry. The serve pass
 * drops stale records and hands the most urgent one to the voice layer, whose callback retires it.
 * A record that has been posted therefore sits in the queue, then with the voice layer, then on
 * the spent list, whose memory is released at the end of a serve pass or a clear.
 */
#include "game/ship/report.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "game/script/dialog.h"
#include "game/base/clock.h"
#include "game/base/datafile.h"
#include "game/base/strings.h"
#include "game/ship/resource.h"
#include "game/ship/ship.h"
#include "game/ship/ship_services.h"
#include "game/sound/sound.h"
#include "game/sound/voice.h"
#include "zwk/debug.h"

namespace {

// Smaller numbers are more urgent. The table holds zeros until shipReportInit has run, and
// g_rowsLoaded guards against reading it before that.
int g_rowPriority[kReportRows];
int g_suppressed = 0;
CrewReport* g_head = nullptr;
CrewReport* g_tail = nullptr;
// Retired records, linked through next alone. Their texts are already gone, but the records stay
// allocated until free_spent.
CrewReport* g_spent = nullptr;
// The report last handed to the voice layer with success. It is no longer in the queue while it
// speaks.
CrewReport* g_current = nullptr;

// Every row 90, then the rows that matter more or less.
constexpr int kRowPriorityStart[][2] = {{0, 65536}, {5, 0}, {13, 1}, {3, 5}, {12, 10}, {11, 15}, {10, 20}, {2, 25}};
constexpr int kOtherRowPriority = 100;
constexpr uint32_t kReportLifeMs = 1000;

bool g_rowsLoaded = false;

// Allocates with malloc because the records release their texts with std::free. Gives null when
// the allocation fails.
char* copy_text(const std::string& text)
{
    auto* out = static_cast<char*>(std::malloc(text.size() + 1));
    if (out != nullptr) {
        std::memcpy(out, text.c_str(), text.size() + 1);
    }
    return out;
}

// A negative index means no text. The result is never null, so it can go straight into a
// std::string.
const char* pool_text(int index)
{
    const char* text = index >= 0 ? strmgrGetString(index) : nullptr;
    return text != nullptr ? text : "";
}

}  // namespace

void shipReportInit()
{
    for (int& p : g_rowPriority) {
        p = 90;
    }
    // Rows missing from the start table keep 90. Row 5 gets 0 and beats the others, while row 0
    // gets 65536 and yields to them.
    for (const auto& [row, priority] : kRowPriorityStart) {
        g_rowPriority[row] = priority;
    }
    g_rowsLoaded = true;
}

int shipReportRowPriority(int row)
{
    // Fills the table on first use, so a lookup that comes before shipReportInit still sees the
    // start values.
    if (!g_rowsLoaded) {
        shipReportInit();
    }
    return row >= 0 && row < kReportRows ? g_rowPriority[row] : kOtherRowPriority;
}

void shipSetReportSuppression(int on)
{
    g_suppressed = on;
}

int shipGetReportSuppression()
{
    return g_suppressed;
}

void reportSetFree(ReportSet* set)
{
    if (set == nullptr) {
        return;
    }
    for (int32_t r = 0; r < set->count && set->rows != nullptr; ++r) {
        ReportRow& row = set->rows[r];
        for (int32_t v = 0; v < row.count && row.lines != nullptr; ++v) {
            const ReportLine& line = row.lines[v];
            // Negative indices were never pool strings, so they are skipped. The others are given
            // back one by one for each variant.
            for (int16_t index : {line.speaker, line.line, line.voice}) {
                if (index >= 0) {
                    strmgrReleaseString(index);
                }
            }
        }
        std::free(row.lines);
    }
    std::free(set->rows);
    std::free(set);
}

ReportSet* resourceFindReportSet(Resource* system)
{
    for (Resource* r = system; r != nullptr; r = r->parent) {
        if (r->reports != nullptr) {
            return r->reports;
        }
    }
    // Ships other than the player's speak from the default set of the system's name.
    if (system != nullptr && system->ship != nullptr && system->ship != shipGetPlayer()) {
        return shipFindReportSet(nullptr, system->name);
    }
    // A system of the player's ship ends here when its tree holds no set. shipPostReport answers a
    // null set with 0, so callers need no test of their own.
    return nullptr;
}

int shipPostSystemMessage(Resource* system, int row)
{
    if (system == nullptr || system->ship == nullptr || shipGetPlayer() == nullptr) {
        return 0;
    }
    return shipPostReport(resourceFindReportSet(system), system->ship, system, row, nullptr, __FILE__, __LINE__);
}

namespace {

// Queues a report at the tail; it expires 1000 ms from now.
void appendReport(CrewReport* report)
{
    report->expiry = timeGetMs() + kReportLifeMs;
    report->prev = g_tail;
    if (g_tail != nullptr) {
        g_tail->next = report;
    } else {
        g_head = report;
    }
    g_tail = report;
}

}  // namespace

// The tests run from cheap to costly, and nothing is allocated until the report is certain to be
// queued. The message, file and line arguments are unnamed and have no effect.
int shipPostReport(ReportSet* set, Ship* ship, Resource* system, int row, const char*, const char*, int)
{
    if (g_suppressed != 0) {
        return 0;
    }
    // Only the player's ship and captured or friendly ships report (the player's target joins
    // them once targets exist).
    if (ship == nullptr || (ship != shipGetPlayer() && (ship->flags & kShipCaptured) == 0)) {
        return 0;
    }
    // A negative row would index before the rows.
    if (set == nullptr || set->rows == nullptr || row < 0 || row >= set->count || set->rows[row].count <= 0 ||
        set->rows[row].lines == nullptr) {
        return 0;
    }
    const ReportRow& variants = set->rows[row];
    // The count was checked to be above zero, so the remainder is defined. The variant is drawn
    // before the duplicate test, so a rejected post also uses up a random number.
    const ReportLine& v = variants.lines[std::rand() % variants.count];
    const std::string speaker = pool_text(v.speaker);
    std::string line = pool_text(v.line);
    // Here the line text is the name of a string table and not the words to show. An entry that is
    // not found leaves an empty line, and the report is still posted.
    if (v.stringNumber >= 0) {
        const char* entry = stringsGet(line.c_str(), v.stringNumber);
        line = entry != nullptr ? entry : "";
    }
    const std::string voice = pool_text(v.voice);

    const int rowPriority = shipReportRowPriority(row);
    // Looks at waiting reports only. A report being spoken has left the queue, so the same message
    // can be queued again behind it.
    for (const CrewReport* q = g_head; q != nullptr; q = q->next) {
        if (q->system == system && q->row == row) {
            return 0;
        }
        if (system != nullptr && q->system != nullptr) {
            // A waiting report about a system higher up the tree can silence this one. With an
            // ancestor of priority 20 whose waiting report has 21, a new row of priority 5 is
            // dropped because 21 < 25, while a row of priority 0 is posted because 21 is not below
            // 20.
            for (const Resource* a = system->parent; a != nullptr; a = a->parent) {
                if (q->system == a && q->priority < a->priority + rowPriority) {
                    return 0;
                }
            }
        }
    }

    // The zeroed record starts with no sound and null links, which appendReport and the serve pass
    // depend on.
    auto* report = static_cast<CrewReport*>(std::calloc(1, sizeof(CrewReport)));
    if (report == nullptr) {
        return 0;
    }
    report->system = system;
    report->row = row;
    report->priority = (system != nullptr ? system->priority : 100) + rowPriority;
    report->subtitle = copy_text(speaker + ":  " + line);
    report->voice = copy_text(voice + ".msf");
    appendReport(report);
    return 1;
}

// Unlike shipPostReport, this does not look at the suppression flag, the ship or waiting
// duplicates. Both strings are copied, so the caller keeps its own.
int crewReportPost(Resource* system, int kind, const char* voice, const char* subtitle)
{
    auto* report = static_cast<CrewReport*>(std::calloc(1, sizeof(CrewReport)));
    if (report == nullptr) {
        return 0;
    }
    report->system = system;
    report->row = kind;
    report->priority = shipReportRowPriority(kind) + (system != nullptr ? system->priority : 100);
    report->subtitle = subtitle != nullptr ? copy_text(subtitle) : nullptr;
    report->voice = voice != nullptr ? copy_text(voice) : nullptr;
    appendReport(report);
    return 1;
}

CrewReport* shipReportQueueHead()
{
    return g_head;
}

int shipReportQueueCount()
{
    int n = 0;
    for (const CrewReport* q = g_head; q != nullptr; q = q->next) {
        ++n;
    }
    return n;
}

namespace {

// The record must be in the queue. One with two null links is taken for the sole member, so
// calling this on a record outside the queue would clear both head and tail.
void take_out(CrewReport* report)
{
    if (report->prev != nullptr) {
        report->prev->next = report->next;
    } else {
        g_head = report->next;
    }
    if (report->next != nullptr) {
        report->next->prev = report->prev;
    } else {
        g_tail = report->prev;
    }
    report->next = nullptr;
    report->prev = nullptr;
}

// Frees the texts and parks the record on the spent list, freed at the end of the pass.
void spend(CrewReport* report)
{
    std::free(report->subtitle);
    std::free(report->voice);
    report->subtitle = nullptr;
    report->voice = nullptr;
    // The next link is reused here, so the record must have left the queue before it is spent.
    report->next = g_spent;
    g_spent = report;
}

void free_spent()
{
    while (g_spent != nullptr) {
        CrewReport* next = g_spent->next;
        std::free(g_spent);
        g_spent = next;
    }
}

// Gives shipReportDone the signature the voice layer calls. The value is the record passed to
// voicePlay.
void report_done(void* value, int code)
{
    shipReportDone(static_cast<CrewReport*>(value), code);
}

}  // namespace

// For waiting reports: it unlinks from the queue and frees at once, bypassing the spent list, and
// it leaves g_current as it is.
void shipReportRemove(CrewReport* report)
{
    if (report == nullptr) {
        return;
    }
    take_out(report);
    if (report->sound != nullptr) {
        soundDelete(report->sound);
    }
    std::free(report->subtitle);
    std::free(report->voice);
    std::free(report);
}

void shipReportDone(CrewReport* report, int code)
{
    if (report == nullptr || code != 1) {
        return;
    }
    // The voice layer frees the sound.
    report->sound = nullptr;
    spend(report);
    // A report cut off by a newer one may finish after g_current has moved on, so the pointer is
    // cleared only when it still names this report.
    if (g_current == report) {
        g_current = nullptr;
    }
}

CrewReport* shipReportCurrent()
{
    return g_current;
}

void shipReportQueueServe(uint32_t now)
{
    CrewReport* winner = nullptr;
    for (CrewReport* q = g_head; q != nullptr;) {
        // Read before the record is handled, because spend overwrites the next link.
        CrewReport* next = q->next;
        // A report posted at 5000 expires at 6000. It can still win at 6000 and is dropped from
        // 6001 on.
        if (q->expiry < now) {
            if (q->sound != nullptr) {
                debug_print("Message in queue that has sound playing, shouldn't happen\n");
                soundDelete(q->sound);
                // The record stays in the queue with its sound gone, so the next pass takes it out
                // as an ordinary expired report.
                q->sound = nullptr;
            } else {
                take_out(q);
                spend(q);
            }
        } else if (winner == nullptr || q->priority < winner->priority) {
            winner = q;
        }
        q = next;
    }
    // The comparison is strict, so a report of equal urgency waits for the current one to end and
    // may expire meanwhile.
    if (winner != nullptr && (g_current == nullptr || winner->priority < g_current->priority)) {
        const char* path = mainResolvePath(winner->voice);
        subtitleShow(winner->subtitle);
        // Leaves the queue before the voice starts, because both the completion callback and a
        // refusal go on to spend the record.
        take_out(winner);
        // The voice layer receives the record and the address of its sound field, so the record
        // must stay allocated until the callback has come.
        if (voicePlay(path != nullptr ? path : winner->voice, &winner->sound, 5, 8, winner->priority, report_done,
                      winner) != 0) {
            g_current = winner;
        } else {
            // A report that cannot be spoken at once is dropped, not kept.
            if (winner->sound != nullptr) {
                soundDelete(winner->sound);
                winner->sound = nullptr;
            }
            spend(winner);
        }
    }
    free_spent();
}

void shipReportQueueClear()
{
    // Each removal moves g_head on to the next record, which is what ends the loop.
    while (g_head != nullptr) {
        shipReportRemove(g_head);
    }
    // A report still speaking is finished by the voice layer's callback.
    free_spent();
}
