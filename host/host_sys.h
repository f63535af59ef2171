// Process services: named single-instance locks, message boxes, free disk space, the program's
// path and the current folder.
#pragma once

#include <cstddef>
#include <cstdint>

struct HostLock;

enum HostLockResult : int {
    HOST_LOCK_CREATED = 0,
    HOST_LOCK_EXISTS = 1,
    HOST_LOCK_FAILED = -1,
};

// Creates and holds the named lock; another holder in any process gives HOST_LOCK_EXISTS.
int host_lock_create(const char* name, HostLock** lock);
void host_lock_close(HostLock* lock);

enum HostMessageBoxFlags : int {
    HOST_MB_ERROR = 1,
    HOST_MB_TOPMOST = 2,
};
// A box over the desktop with the text and one button; the text also goes to standard error.
// Long lines are wrapped (host_message_box_wrap), so the box stays narrower than the screen.
void host_message_box(const char* text, const char* title, int flags);
// The characters a line of a message box holds before it wraps.
constexpr int kHostMessageBoxColumns = 60;
// The text as a message box shows it: each line broken at blanks into lines of at most columns
// characters (the blank where it breaks dropped; a word longer than a line, a path say, broken
// inside), line breaks of its own kept. Writes at most size - 1 characters and the terminator to
// out; returns the length of the whole wrapped text, so a return of size or more means it was cut.
size_t host_message_box_wrap(const char* text, int columns, char* out, size_t size);

// Free bytes for the caller on the file system holding path; 0 on success.
int host_disk_free(const char* path, uint64_t* bytes);

// The program file's full path; 0 on success.
int host_program_path(char* buffer, size_t size);
int host_get_cwd(char* buffer, size_t size);
int host_set_cwd(const char* path);
// Creates a folder; an existing one is no error. 0 on success.
int host_make_dir(const char* path);

// Workers beside the calling thread, for work cut into parts that touch disjoint memory. They are
// made at the first split that can use them and joined by host_workers_stop(), which host
// shutdown calls (a later split makes them again). Where the process may run on one processor
// only, a split runs wholly on the caller.
// The threads a split may use: the caller and its workers; 1 means the caller alone.
int host_workers_threads();
// Runs fn(context, part) once for every part in [0, parts): the caller and the workers each take
// the next part left until none is; returns when every part is done. Parts must touch disjoint
// memory; which thread runs which part is not fixed. Not re-entrant.
void host_workers_run(int parts, void (*fn)(void* context, int part), void* context);
// Runs fn(context, first, last) over rows [0, rows) cut evenly into bands, two for each thread,
// where the work (in any unit) is at least least; otherwise once over every row on the caller.
void host_workers_rows(int rows, int64_t work, int64_t least, void (*fn)(void* context, int first, int last),
                       void* context);
// Says a split is near: sleeping workers wake and spin for it, so that it starts sooner.
void host_workers_alert();
void host_workers_stop();
// For tests and measurements: the threads a split uses from now on (0: as the processor allows).
// The environment variable VH_WORKER_THREADS sets the same at start.
void host_workers_set_threads(int threads);
