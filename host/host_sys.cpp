#include "host/host_sys.h"

#include <SDL.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

struct HostLock {
    int fd;
};

namespace {

// Locks live in the user's run-time folder so they vanish with the session, like named mutexes.
std::string lock_path(const char* name)
{
    const char* dir = std::getenv("XDG_RUNTIME_DIR");
    std::string path = (dir != nullptr && *dir != '\0') ? dir : "/tmp";
    path += "/vornhall-";
    for (const char* p = name; *p != '\0'; ++p) {
        const char c = *p;
        const bool plain =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
        path += plain ? c : '_';
    }
    path += ".lock";
    return path;
}

}  // namespace

int host_lock_create(const char* name, HostLock** lock)
{
    *lock = nullptr;
    const std::string path = lock_path(name);
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        return HOST_LOCK_FAILED;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const bool held = errno == EWOULDBLOCK;
        close(fd);
        return held ? HOST_LOCK_EXISTS : HOST_LOCK_FAILED;
    }
    *lock = new HostLock{fd};
    return HOST_LOCK_CREATED;
}

void host_lock_close(HostLock* lock)
{
    if (lock == nullptr) {
        return;
    }
    flock(lock->fd, LOCK_UN);
    close(lock->fd);
    delete lock;
}

void host_message_box(const char* text, const char* title, int flags)
{
    std::fprintf(stderr, "%s: %s\n", title, text);
    // Headless runs have nothing to show a box on; the text is on stderr either way.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver == nullptr || std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "offscreen") == 0) {
        return;
    }
    const Uint32 kind = (flags & HOST_MB_ERROR) != 0 ? SDL_MESSAGEBOX_ERROR : SDL_MESSAGEBOX_INFORMATION;
    SDL_ShowSimpleMessageBox(kind, title, text, nullptr);
}

int host_disk_free(const char* path, uint64_t* bytes)
{
    struct statvfs info {};
    if (statvfs(path, &info) != 0) {
        return -1;
    }
    *bytes = static_cast<uint64_t>(info.f_bavail) * static_cast<uint64_t>(info.f_frsize);
    return 0;
}

int host_program_path(char* buffer, size_t size)
{
    if (size == 0) {
        return -1;
    }
    const ssize_t n = readlink("/proc/self/exe", buffer, size - 1);
    if (n <= 0) {
        return -1;
    }
    buffer[n] = '\0';
    return 0;
}

int host_get_cwd(char* buffer, size_t size)
{
    return getcwd(buffer, size) != nullptr ? 0 : -1;
}

int host_set_cwd(const char* path)
{
    return chdir(path) == 0 ? 0 : -1;
}

int host_make_dir(const char* path)
{
    if (mkdir(path, 0755) == 0 || errno == EEXIST) {
        return 0;
    }
    return -1;
}
