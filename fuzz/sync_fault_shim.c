/* LD_PRELOAD shim for fuzz/kill_campaign.py: the Nth fsync or fdatasync of the
 * card image (ZELTO_SHIM_IMAGE) fails with EIO and forgets what was written to
 * the image since the last good one, as Linux does after a write-back error: the
 * old bytes are put back and later syncs succeed. N is ZELTO_SHIM_FAIL_SYNC.
 * Build: cc -shared -fPIC -O2 -o sync_fault_shim.so sync_fault_shim.c -ldl */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

struct saved {
  off_t at;
  size_t n;
  unsigned char *old;
};

static struct saved *log_entries;
static size_t log_count, log_room;
static int syncs;

static ssize_t (*real_pwrite)(int, const void *, size_t, off_t);
static int (*real_fsync)(int);
static int (*real_fdatasync)(int);

static void init(void) {
  if (!real_pwrite) {
    real_pwrite = (ssize_t(*)(int, const void *, size_t, off_t))dlsym(RTLD_NEXT, "pwrite64");
    real_fsync = (int (*)(int))dlsym(RTLD_NEXT, "fsync");
    real_fdatasync = (int (*)(int))dlsym(RTLD_NEXT, "fdatasync");
  }
}

static int is_image(int fd) {
  const char *path = getenv("ZELTO_SHIM_IMAGE");
  struct stat a, b;
  return path && fstat(fd, &a) == 0 && stat(path, &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

static void remember(int fd, size_t n, off_t at) {
  if (log_count == log_room) {
    log_room = log_room ? 2 * log_room : 64;
    log_entries = realloc(log_entries, log_room * sizeof *log_entries);
  }
  struct saved *s = &log_entries[log_count++];
  s->at = at;
  s->n = n;
  s->old = calloc(1, n ? n : 1);
  ssize_t got = pread(fd, s->old, n, at);
  if (got < 0) got = 0;
  s->n = (size_t)got; /* bytes behind the end of the file are not put back */
}

static void forget_log(void) {
  for (size_t i = 0; i < log_count; ++i) free(log_entries[i].old);
  log_count = 0;
}

ssize_t pwrite64(int fd, const void *buf, size_t n, off_t at) {
  init();
  if (is_image(fd)) remember(fd, n, at);
  return real_pwrite(fd, buf, n, at);
}

ssize_t pwrite(int fd, const void *buf, size_t n, off_t at) { return pwrite64(fd, buf, n, at); }

static int sync_with(int fd, int (*real)(int)) {
  if (!is_image(fd)) return real(fd);
  const char *fail = getenv("ZELTO_SHIM_FAIL_SYNC");
  if (fail && ++syncs == atoi(fail)) {
    for (size_t i = log_count; i-- > 0;) real_pwrite(fd, log_entries[i].old, log_entries[i].n, log_entries[i].at);
    real(fd);
    forget_log();
    errno = EIO;
    return -1;
  }
  int result = real(fd);
  if (result == 0) forget_log();
  return result;
}

int fsync(int fd) {
  init();
  return sync_with(fd, real_fsync);
}

int fdatasync(int fd) {
  init();
  return sync_with(fd, real_fdatasync);
}
