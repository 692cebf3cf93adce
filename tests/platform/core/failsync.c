/* Preloaded by tests (never by the programs): makes fsync and fdatasync fail with EIO while the
 * environment says so, as a failing disk would.
 *   VORN_FAIL_SYNC=files    flushes of files fail
 *   VORN_FAIL_SYNC=folders  flushes of folders fail
 *   VORN_FAIL_SYNC=all      both
 *   VORN_FAIL_SYNC_UNDER=/some/folder  (optional) only what lies under that folder
 *   VORN_FAIL_SYNC_TIMES=n  (optional) only the first n of those flushes fail, as a disk whose
 *                           failed writeback the kernel reports to one flush alone
 * Every flush of a file is counted (vorn_failsync_file_flushes), failed or not.
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

/* Tests look this up to tell that the failures can be injected. */
int vorn_failsync_loaded = 1;

/* Flushes of files so far; the chosen flushes so far while VORN_FAIL_SYNC_TIMES is set (a test
 * sets it back to 0 when it sets the variable). */
long vorn_failsync_file_flushes = 0;
long vorn_failsync_chosen = 0;

static int under(int fd, const char *folder)
{
    char link[64];
    char path[PATH_MAX];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = readlink(link, path, sizeof path - 1);
    if (n < 0)
        return 0;
    path[n] = '\0';
    const size_t length = strlen(folder);
    return strncmp(path, folder, length) == 0 && (path[length] == '/' || path[length] == '\0');
}

static int failing(int fd)
{
    const char *what = getenv("VORN_FAIL_SYNC");
    if (!what || !*what)
        return 0;
    struct stat st;
    if (fstat(fd, &st) != 0)
        return 0;
    const int folder = S_ISDIR(st.st_mode);
    const int chosen = strcmp(what, "all") == 0 || (strcmp(what, "files") == 0 && !folder)
        || (strcmp(what, "folders") == 0 && folder);
    if (!chosen)
        return 0;
    const char *scope = getenv("VORN_FAIL_SYNC_UNDER");
    if (scope && *scope && !under(fd, scope))
        return 0;
    const char *times = getenv("VORN_FAIL_SYNC_TIMES");
    if (times && *times && __atomic_fetch_add(&vorn_failsync_chosen, 1, __ATOMIC_SEQ_CST) >= atol(times))
        return 0;
    return 1;
}

/* The flush of libc itself, unless it is to fail. */
static int flush(const char *name, int fd)
{
    struct stat st;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
        __atomic_fetch_add(&vorn_failsync_file_flushes, 1, __ATOMIC_SEQ_CST);
    if (failing(fd)) {
        errno = EIO;
        return -1;
    }
    int (*real)(int) = (int (*)(int))dlsym(RTLD_NEXT, name);
    return real(fd);
}

int fsync(int fd)
{
    return flush("fsync", fd);
}

int fdatasync(int fd)
{
    return flush("fdatasync", fd);
}
