// Crew reports: each ship system may hold a report set of numbered rows ("message kinds"), each
// row a list of spoken variants. Posting a row puts a report in one global queue ordered by
// nothing but posting time; the ship pass speaks the most urgent (smallest priority) one and
// drops those that waited 1000 ms.
#pragma once

#include <cstdint>

struct Resource;
struct Ship;
struct Sound;

// A spoken variant: texts are string-pool indices; a non-negative string number names the entry
// of the string table named by the line text.
struct ReportLine {
    int16_t speaker;
    int16_t line;
    int32_t stringNumber;
    int16_t voice;
};

struct ReportRow {
    int32_t count;
    ReportLine* lines;  // std::malloc'd
};

struct ReportSet {
    int32_t count;
    ReportRow* rows;  // std::malloc'd
};

struct CrewReport {
    Resource* system;  // none for ship-level posts
    int32_t row;
    int32_t priority;  // smaller is more urgent
    uint32_t expiry;   // frame clock ms
    char* subtitle;
    char* voice;
    Sound* sound;
    CrewReport* next;
    CrewReport* prev;
};

constexpr int kReportRows = 18;

// Frees a set, releasing the string-pool texts of every variant.
void reportSetFree(ReportSet* set);
// The priority of a row: the module table for 0..17, 100 for any other row.
int shipReportRowPriority(int row);
// Row priorities back to their start values.
void shipReportInit();
// While set (a ship loading, a dying crew's systems winding down) nothing is posted.
void shipSetReportSuppression(int on);
int shipGetReportSuppression();
// Posts a report of row r from set T about system R of ship S; 1 when it was queued.
int shipPostReport(ReportSet* set, Ship* ship, Resource* system, int row, const char* message, const char* file,
                   int line);
// Queues a report of a message kind with its own voice file and subtitle (either may be null):
// priority = the kind's row priority + the system's priority (+100 without a system). 1 when queued.
int crewReportPost(Resource* system, int kind, const char* voice, const char* subtitle);
// A system's message of a row, only while a player's ship exists: to the nearest set up the tree,
// else (a ship other than the player's) to the registry set of the system's name. 1 when queued.
int shipPostSystemMessage(Resource* system, int row);
// The nearest set up the tree from the system (its own first); when no system up the tree has
// one and the ship is not the player's, the default set of the system's name (made on first use).
ReportSet* resourceFindReportSet(Resource* system);
CrewReport* shipReportQueueHead();
int shipReportQueueCount();
// The ship pass's service of the queue at the frame clock's now: drops expired reports, starts
// the most urgent waiting one (the earliest on a tie) when it beats the one speaking, and drops
// it when the voice layer refuses it.
void shipReportQueueServe(uint32_t now);
// The voice layer's completion callback: code 1 (ended or cut) retires the report.
void shipReportDone(CrewReport* report, int code);
// The report whose voice line was started last and has not ended; null when none.
CrewReport* shipReportCurrent();
// Takes a report out of the queue and frees it.
void shipReportRemove(CrewReport* report);
void shipReportQueueClear();
