// A slow disk for end-to-end scripts: loaded with LD_PRELOAD, every fsync and
// fdatasync takes SLOW_FSYNC_MS milliseconds more (1500 when unset), also
// when a signal arrives meanwhile.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stdlib.h>
#include <time.h>

static void Wait(void) {
    const char* text = getenv("SLOW_FSYNC_MS");
    const long ms = text ? atol(text) : 1500;
    struct timespec left = {ms / 1000, (ms % 1000) * 1000000L};
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

typedef int (*SyncCall)(int);

static int Slowed(const char* name, int fd) {
    const SyncCall real = (SyncCall)dlsym(RTLD_NEXT, name);
    const int saved = errno;
    Wait();
    errno = saved;
    return real(fd);
}

int fsync(int fd) { return Slowed("fsync", fd); }
int fdatasync(int fd) { return Slowed("fdatasync", fd); }
