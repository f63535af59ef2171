#include "host/host_sys.h"

#include <SDL.h>
#include <errno.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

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

namespace {

// The text broken at blanks into lines of at most columns characters (a longer word is cut).
std::string wrap_text(const char* text, int columns)
{
    const size_t limit = columns > 0 ? static_cast<size_t>(columns) : 1;
    std::string wrapped;
    size_t line = 0;  // characters on the line being filled
    const char* p = text != nullptr ? text : "";
    while (*p != '\0') {
        if (*p == '\n') {
            wrapped += '\n';
            line = 0;
            ++p;
            continue;
        }
        if (*p == ' ') {
            // Blanks are kept between words on a line; at a break they go.
            size_t blanks = 0;
            while (p[blanks] == ' ') {
                ++blanks;
            }
            size_t word = 0;
            while (p[blanks + word] != '\0' && p[blanks + word] != ' ' && p[blanks + word] != '\n') {
                ++word;
            }
            if (line > 0 && (word == 0 || line + blanks + std::min(word, limit) > limit)) {
                if (word > 0) {
                    wrapped += '\n';
                    line = 0;
                }
            } else if (line > 0) {
                wrapped.append(blanks, ' ');
                line += blanks;
            }
            p += blanks;
            continue;
        }
        if (line >= limit) {
            wrapped += '\n';
            line = 0;
        }
        wrapped += *p;
        ++line;
        ++p;
    }
    return wrapped;
}

}  // namespace

size_t host_message_box_wrap(const char* text, int columns, char* out, size_t size)
{
    const std::string wrapped = wrap_text(text, columns);
    if (size > 0 && out != nullptr) {
        const size_t n = std::min(wrapped.size(), size - 1);
        std::memcpy(out, wrapped.data(), n);
        out[n] = '\0';
    }
    return wrapped.size();
}

void host_message_box(const char* text, const char* title, int flags)
{
    if (title != nullptr && title[0] != '\0') {
        std::fprintf(stderr, "%s: %s\n", title, text);
    } else {
        std::fprintf(stderr, "%s\n", text);
    }
    // Headless runs have nothing to show a box on; the text is on stderr either way. A box asked
    // for before the video starts (a start-up that fails early) goes by the driver asked for: the
    // box needs no started video.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver == nullptr) {
        driver = SDL_getenv("SDL_VIDEODRIVER");
        if (driver == nullptr && SDL_getenv("DISPLAY") == nullptr && SDL_getenv("WAYLAND_DISPLAY") == nullptr) {
            return;
        }
    }
    if (driver != nullptr && (std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "offscreen") == 0)) {
        return;
    }
    const Uint32 kind = (flags & HOST_MB_ERROR) != 0 ? SDL_MESSAGEBOX_ERROR : SDL_MESSAGEBOX_INFORMATION;
    // The desktop's box makes itself as wide as the text's longest line: a long message would
    // reach past the screen's edges, so it is wrapped as the system's own boxes wrap theirs.
    SDL_ShowSimpleMessageBox(kind, title, wrap_text(text, kHostMessageBoxColumns).c_str(), nullptr);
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

// ---- Workers -------------------------------------------------------------------------------

namespace {

// More bands than this repeat too much of every triangle's set-up to pay.
constexpr int kMostThreads = 4;
// How long a worker spins for the next split before it sleeps on the condition: briefly after a
// split (the next band of a frame comes at once or not for a while), longer after an alert (a
// split is on its way). It never yields in a loop: an idle program costs no processor.
constexpr std::chrono::microseconds kAwake{300};
constexpr std::chrono::microseconds kSpin{40};
// How often the caller checks for the last parts of a split before it sleeps until they are done.
constexpr int kCallerSpins = 4096;

inline void cpu_relax()
{
#if defined(__x86_64__) || defined(__i386__)
    _mm_pause();
#endif
}

// A split is one word: its generation, its number of parts and the next part to claim. The
// caller and every worker claim parts from it until none is left, so a worker that is late (or
// not scheduled at all) leaves its parts to the others, and the caller returns as soon as every
// part is done, without waiting for workers to call in. The work's fields are written before
// the word is published (release) and read only after a part of that generation is claimed
// (acquire); they change again only after every claimed part is done. A worker spins a short
// while for the next split, then sleeps on the condition variable; a caller whose last parts are
// still being done by workers spins a little, then sleeps until the worker that finishes the last
// one wakes it.
class Workers {
public:
    ~Workers() { stop(); }

    int threads()
    {
        if (threads_ == 0) {
            threads_ = chosen_threads();
        }
        return threads_;
    }

    void set_threads(int n)
    {
        stop();
        forced_ = std::max(n, 0);
        threads_ = 0;
    }

    void run(int parts, void (*fn)(void*, int), void* context)
    {
        if (parts <= 0) {
            return;
        }
        if (parts == 1 || threads() <= 1) {
            for (int i = 0; i < parts; ++i) {
                fn(context, i);
            }
            return;
        }
        if (pool_.size() + 1 < static_cast<size_t>(threads_)) {
            start();
        }
        fn_ = fn;
        context_ = context;
        parts_ = std::min(parts, 0xFFFF);
        done_.store(0, std::memory_order_relaxed);
        const uint64_t generation = (work_.load(std::memory_order_relaxed) >> 32) + 1;
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            work_.store(generation << 32 | static_cast<uint64_t>(std::min(parts, 0xFFFF)) << 16,
                        std::memory_order_release);
        }
        wake_.notify_all();
        claim(static_cast<uint32_t>(generation));
        for (int spins = 0; done_.load(std::memory_order_acquire) != parts_; ++spins) {
            if (spins < kCallerSpins) {
                cpu_relax();
                continue;
            }
            std::unique_lock<std::mutex> lock(mutex_);
            finished_.wait(lock, [&] { return done_.load(std::memory_order_acquire) == parts_; });
            break;
        }
    }

    // Sleeping workers start spinning for a split soon to come. Only a hint: a split wakes them
    // in any case.
    void alert()
    {
        if (sleepers_.load(std::memory_order_relaxed) == 0) {
            return;
        }
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            alert_.fetch_add(1, std::memory_order_relaxed);
        }
        wake_.notify_all();
    }

    void stop()
    {
        if (pool_.empty()) {
            return;
        }
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            stopping_.store(true, std::memory_order_relaxed);
            // A generation with no parts.
            work_.store(((work_.load(std::memory_order_relaxed) >> 32) + 1) << 32, std::memory_order_release);
        }
        wake_.notify_all();
        for (std::thread& t : pool_) {
            t.join();
        }
        pool_.clear();
        stopping_.store(false, std::memory_order_relaxed);
    }

private:
    int chosen_threads()
    {
        if (forced_ == 0) {
            if (const char* env = std::getenv("VH_WORKER_THREADS"); env != nullptr && *env != '\0') {
                forced_ = std::max(std::atoi(env), 0);
            }
        }
        if (forced_ > 0) {
            return std::min(forced_, 64);
        }
        cpu_set_t set;
        CPU_ZERO(&set);
        if (sched_getaffinity(0, sizeof set, &set) != 0) {
            return 1;
        }
        return std::clamp(CPU_COUNT(&set), 1, kMostThreads);
    }

    void start()
    {
        stop();
        const auto now = static_cast<uint32_t>(work_.load(std::memory_order_relaxed) >> 32);
        pool_.reserve(static_cast<size_t>(threads_ - 1));
        for (int i = 1; i < threads_; ++i) {
            pool_.emplace_back([this, now] { work(now); });
        }
    }

    // Runs parts of the split of this generation until none is left to claim.
    void claim(uint32_t generation)
    {
        uint64_t w = work_.load(std::memory_order_acquire);
        for (;;) {
            const auto next = static_cast<uint32_t>(w & 0xFFFF);
            const auto parts = static_cast<uint32_t>(w >> 16 & 0xFFFF);
            if (static_cast<uint32_t>(w >> 32) != generation || next >= parts) {
                return;
            }
            if (work_.compare_exchange_weak(w, w + 1, std::memory_order_acq_rel, std::memory_order_acquire)) {
                fn_(context_, static_cast<int>(next));
                // The last part done wakes a caller asleep on it (taking the lock first, so that
                // the wake cannot fall between the caller's check and its sleep).
                if (done_.fetch_add(1, std::memory_order_acq_rel) + 1 == static_cast<int>(parts)) {
                    const std::lock_guard<std::mutex> lock(mutex_);
                    finished_.notify_all();
                }
                w = work_.load(std::memory_order_acquire);
            }
        }
    }

    uint32_t generation() const { return static_cast<uint32_t>(work_.load(std::memory_order_acquire) >> 32); }

    // The generation once it moves past seen, or seen after spinning for the given time.
    uint32_t wait_awake(uint32_t seen, std::chrono::microseconds awake)
    {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 1;; ++i) {
            const uint32_t g = generation();
            if (g != seen) {
                return g;
            }
            if ((i & 63) == 0 && std::chrono::steady_clock::now() - start > awake) {
                return g;
            }
            cpu_relax();
        }
    }

    void work(uint32_t seen)
    {
        uint32_t alerted = alert_.load(std::memory_order_relaxed);
        for (;;) {
            uint32_t g = wait_awake(seen, kSpin);
            while (g == seen) {
                {
                    std::unique_lock<std::mutex> lock(mutex_);
                    sleepers_.fetch_add(1, std::memory_order_relaxed);
                    wake_.wait(lock, [&] {
                        return generation() != seen || alert_.load(std::memory_order_relaxed) != alerted;
                    });
                    sleepers_.fetch_sub(1, std::memory_order_relaxed);
                    alerted = alert_.load(std::memory_order_relaxed);
                    g = generation();
                }
                if (g == seen) {
                    g = wait_awake(seen, kAwake);  // alerted: a split is on its way
                }
            }
            if (stopping_.load(std::memory_order_relaxed)) {
                return;
            }
            seen = g;
            claim(g);
        }
    }

    int forced_ = 0;
    int threads_ = 0;
    std::vector<std::thread> pool_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable finished_;  // the caller's: the last part of its split is done
    int parts_ = 0;
    // Generation (high 32 bits), parts (16 bits), next part to claim (low 16 bits).
    std::atomic<uint64_t> work_{0};
    std::atomic<int> done_{0};
    std::atomic<uint32_t> alert_{0};
    std::atomic<int> sleepers_{0};
    std::atomic<bool> stopping_{false};  // set before the generation moves on
    void (*fn_)(void*, int) = nullptr;
    void* context_ = nullptr;
};

// Never destroyed: a forked copy of the program (a test's death check, say) has no worker
// threads, yet its copy of the pool's condition still counts the parent's sleepers, and destroying
// it at that copy's exit would wait for them for ever. The threads sleep through the exit.
Workers& g_workers = *new Workers;

}  // namespace

int host_workers_threads()
{
    return g_workers.threads();
}

void host_workers_run(int parts, void (*fn)(void* context, int part), void* context)
{
    g_workers.run(parts, fn, context);
}

void host_workers_rows(int rows, int64_t work, int64_t least, void (*fn)(void* context, int first, int last),
                       void* context)
{
    if (rows <= 0) {
        return;
    }
    struct Rows {
        int rows;
        int bands;
        void (*fn)(void*, int, int);
        void* context;
    };
    Rows r{rows, 1, fn, context};
    if (work >= least) {
        r.bands = std::min(2 * g_workers.threads(), rows);
    }
    g_workers.run(
        r.bands,
        [](void* c, int part) {
            const auto* r = static_cast<const Rows*>(c);
            r->fn(r->context, r->rows * part / r->bands, r->rows * (part + 1) / r->bands);
        },
        &r);
}

void host_workers_alert()
{
    g_workers.alert();
}

void host_workers_stop()
{
    g_workers.stop();
}

void host_workers_set_threads(int threads)
{
    g_workers.set_threads(threads);
}
