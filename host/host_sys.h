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
void host_message_box(const char* text, const char* title, int flags);

// Free bytes for the caller on the file system holding path; 0 on success.
int host_disk_free(const char* path, uint64_t* bytes);

// The program file's full path; 0 on success.
int host_program_path(char* buffer, size_t size);
int host_get_cwd(char* buffer, size_t size);
int host_set_cwd(const char* path);
// Creates a folder; an existing one is no error. 0 on success.
int host_make_dir(const char* path);
