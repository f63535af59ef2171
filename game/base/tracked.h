// Small shell services used all over the game: tracked open and close of files (through the file
// database or the C library) with the source file and line that opened them, sorted folder and
// file lists, the queue of texts drawn over the next rendered frame, the one-line prompt that
// scripts request, and the game's debug message entry points (which show nothing).
#pragma once

#include <cstdio>

struct DbFile;

DbFile* trackedDbOpen(const char* name, const char* mode, const char* sourceFile, int sourceLine);
int trackedDbClose(DbFile* file);
// Plain disk files (logs, dumps) outside the file database; names stay inside the game folder.
std::FILE* trackedFopen(const char* name, const char* mode, const char* sourceFile, int sourceLine);
int trackedFclose(std::FILE* file);
// Open files that were opened through the tracked wrappers; for diagnosis.
int trackedOpenCount();
// Closes whatever tracked files are still open and forgets them.
void trackedCloseAll();

// Lists sorted by plain byte order ("B" before "a"); null with a count of 0 when empty.
char** fileListDirs(const char* pattern, int* count);
char** fileListFiles(const char* pattern, int* count);
void fileFreeDirList(char** list);
void fileFreeFileList(char** list);
void fileListsInit();
void fileListsShutdown();

// Texts for the next rendered frame, kept in order of arrival (at most 255 characters each).
void textOverlayPrintf(int x, int y, int colour, float translucency, const char* format, ...)
    __attribute__((format(printf, 5, 6)));
int textOverlayCount();
void textOverlayClear();
// The queued text at index with its place and colour; null past the end.
const char* textOverlayAt(int index, int* x, int* y, int* colour, float* translucency);

// At most one question is pending; a new request replaces it. Returns the stored copy.
const char* promptRequestString(const char* question, int maxLength);
const char* promptPendingQuestion();
int promptPendingLength();
void promptClear();

// The game's debug lines: written to the target chosen with -d (file, mono screen, window,
// debugger); silent when none was chosen. Both return 1.
int debugPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
int debugLog(int categoryMask, const char* format, ...) __attribute__((format(printf, 2, 3)));
int mainDebuggerWrite(const char* text);
