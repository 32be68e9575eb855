/* A preload library for the fault tests: it counts the calls of a program that
 * read, write, copy, sync, truncate, link or rename files inside one folder, and at
 * the chosen call either fails it with an errno or ends the program just before
 * it, as a kill at that moment would. Calls on anything else (the terminal, the
 * pipes of the key script, fonts, the folder itself) are neither counted nor
 * touched, so the count is the same from run to run. A program may make two
 * copies at once on two threads: the count is kept for all threads together, a
 * signal goes to the process, and a cut-short write fails the same thread's
 * next one.
 *
 * PXM_FAULT_DIR    the folder, an absolute path without a trailing slash
 * PXM_FAULT_AT     the number (from 1) of the call to act on; none when unset
 * PXM_FAULT_MODE   "fail" (the default); "stop": _exit(99) before the call;
 *                  "run": run the shell command PXM_FAULT_RUN before the call
 *                  (without this library) and then make the call, as another
 *                  user acting at that moment would;
 *                  "signal": send PXM_FAULT_SIGNAL to the program before the
 *                  call; "short": the call, a write, writes only half its
 *                  bytes, and the next counted write fails, as a device that
 *                  fails mid-write
 * PXM_FAULT_SIGNAL the signal number of the "signal" mode
 * PXM_FAULT_NO_TMPFILE  when set, opens with O_TMPFILE fail with EOPNOTSUPP, as
 *                  on a file system that has no unnamed files
 * PXM_FAULT_ERRNO  the errno of a failed call, EIO when unset
 * PXM_FAULT_LOG    a file outside the folder to which every counted call is
 *                  appended as a line "number name path"
 * PXM_FAULT_FOLDER_SYNC  the number (from 1) of the sync of the folder itself
 *                  to fail with PXM_FAULT_ERRNO; these syncs are not counted
 *                  with the other calls
 * PXM_FAULT_TALLY  a file to which every call acted on is appended as a line
 *                  "mode name", so that a campaign of test runs can count its
 *                  faults; the tests pass it on from their own environment
 * PXM_FAULT_LOCK_ERRNO  when set, every lock call (fcntl F_OFD_SETLK) fails
 *                  with this errno; not counted
 * PXM_FAULT_KEEP_TEMPORARIES  when set, removing a ".pxm-" temporary in the
 *                  folder fails with EIO, so a failed rename is a second
 *                  failure's leftover; not counted
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

static const char* folder;
static size_t folderLength;
static long faultAt;
static int stopMode;
static int shortMode;
static __thread int failNextWrite;
static int signalNumber;
static const char* runCommand;
static int noTmpfile;
static int faultErrno = EIO;
static int logFd = -1;
static int tallyFd = -1;
static long calls;
static long folderSyncAt;
static long folderSyncs;
static int lockErrno;
static int keepTemporaries;

static ssize_t (*realRead)(int, void*, size_t);
static ssize_t (*realPread)(int, void*, size_t, off_t);
static ssize_t (*realWrite)(int, const void*, size_t);
static int (*realFsync)(int);
static int (*realFtruncate)(int, off_t);
static int (*realRename)(const char*, const char*);
static int (*realLinkat)(int, const char*, int, const char*, int);
static ssize_t (*realCopyFileRange)(int, off_t*, int, off_t*, size_t, unsigned);
static int (*realOpen)(const char*, int, ...);
static int (*realFcntl)(int, int, ...);
static int (*realUnlink)(const char*);

static int ready;

__attribute__((constructor)) static void SetUp(void) {
  if (ready) return;
  ready = 1;
  realRead = (ssize_t(*)(int, void*, size_t))dlsym(RTLD_NEXT, "read");
  realPread = (ssize_t(*)(int, void*, size_t, off_t))dlsym(RTLD_NEXT, "pread");
  realWrite = (ssize_t(*)(int, const void*, size_t))dlsym(RTLD_NEXT, "write");
  realFsync = (int (*)(int))dlsym(RTLD_NEXT, "fsync");
  realFtruncate = (int (*)(int, off_t))dlsym(RTLD_NEXT, "ftruncate");
  realRename = (int (*)(const char*, const char*))dlsym(RTLD_NEXT, "rename");
  realLinkat = (int (*)(int, const char*, int, const char*, int))dlsym(RTLD_NEXT, "linkat");
  realOpen = (int (*)(const char*, int, ...))dlsym(RTLD_NEXT, "open");
  realFcntl = (int (*)(int, int, ...))dlsym(RTLD_NEXT, "fcntl");
  realUnlink = (int (*)(const char*))dlsym(RTLD_NEXT, "unlink");
  realCopyFileRange = (ssize_t(*)(int, off_t*, int, off_t*, size_t, unsigned))dlsym(RTLD_NEXT, "copy_file_range");
  folder = getenv("PXM_FAULT_DIR");
  folderLength = folder ? strlen(folder) : 0;
  const char* at = getenv("PXM_FAULT_AT");
  faultAt = at ? atol(at) : 0;
  const char* mode = getenv("PXM_FAULT_MODE");
  stopMode = mode && strcmp(mode, "stop") == 0;
  shortMode = mode && strcmp(mode, "short") == 0;
  const char* signalText = getenv("PXM_FAULT_SIGNAL");
  if (mode && strcmp(mode, "signal") == 0 && signalText) signalNumber = atoi(signalText);
  if (mode && strcmp(mode, "run") == 0) runCommand = getenv("PXM_FAULT_RUN");
  noTmpfile = getenv("PXM_FAULT_NO_TMPFILE") != NULL;
  const char* number = getenv("PXM_FAULT_ERRNO");
  if (number) faultErrno = atoi(number);
  const char* log = getenv("PXM_FAULT_LOG");
  if (log) logFd = open(log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  const char* tally = getenv("PXM_FAULT_TALLY");
  if (tally) tallyFd = open(tally, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  const char* folderSync = getenv("PXM_FAULT_FOLDER_SYNC");
  folderSyncAt = folderSync ? atol(folderSync) : 0;
  const char* lock = getenv("PXM_FAULT_LOCK_ERRNO");
  lockErrno = lock ? atoi(lock) : 0;
  keepTemporaries = getenv("PXM_FAULT_KEEP_TEMPORARIES") != NULL;
}

/* A path through a folder the program holds open, /proc/self/fd/N/rest, as
 * the folder's own path with rest; any other path as it is. */
static const char* Unheld(const char* path) {
  static __thread char plain[4096];
  if (strncmp(path, "/proc/self/fd/", 14) != 0) return path;
  char* rest = NULL;
  long fd = strtol(path + 14, &rest, 10);
  if (rest == path + 14 || (*rest != '\0' && *rest != '/')) return path;
  char link[64];
  snprintf(link, sizeof link, "/proc/self/fd/%ld", fd);
  ssize_t length = readlink(link, plain, sizeof plain - 1);
  if (length <= 0 || plain[0] != '/') return path;
  /* "/." is how a path names the held folder itself. */
  if (strcmp(rest, "/.") == 0) rest += 2;
  snprintf(plain + length, sizeof plain - (size_t)length, "%s", rest);
  return plain;
}

static int InFolder(const char* path) {
  SetUp();
  path = Unheld(path);
  return folder && folderLength > 0 && strncmp(path, folder, folderLength) == 0 && path[folderLength] == '/';
}

static int DescriptorInFolder(int fd) {
  char link[64];
  char path[4096];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  ssize_t length = readlink(link, path, sizeof path - 1);
  if (length <= 0) return 0;
  path[length] = '\0';
  return InFolder(path);
}

static int PathInFolder(int dirFd, const char* path) {
  if (path[0] == '/') return InFolder(path);
  if (dirFd != AT_FDCWD) return DescriptorInFolder(dirFd);
  char here[4096];
  if (!getcwd(here, sizeof here)) return 0;
  return strcmp(here, folder ? folder : "") == 0 || InFolder(here);
}

static void Tally(const char* name) {
  if (tallyFd < 0) return;
  const char* mode = stopMode ? "stop" : shortMode ? "short" : signalNumber ? "signal" : runCommand ? "run" : "fail";
  char line[64];
  int length = snprintf(line, sizeof line, "%s %s\n", mode, name);
  if (length > 0) realWrite(tallyFd, line, (size_t)length);
}

/* Counts a call in the folder; returns 1 when it is to fail, 2 when it is to be
 * cut short. */
static int Counted(const char* name, const char* label) {
  const long call = __atomic_add_fetch(&calls, 1, __ATOMIC_SEQ_CST);
  if (logFd >= 0) {
    char line[4200];
    int length = snprintf(line, sizeof line, "%ld %s %s\n", call, name, label);
    if (length > 0) realWrite(logFd, line, (size_t)length);
  }
  if (call != faultAt) return 0;
  Tally(name);
  if (stopMode) _exit(99);
  if (runCommand) {
    pid_t child = fork();
    if (child == 0) {
      static char path[] = "PATH=/usr/sbin:/usr/bin:/sbin:/bin";
      char* const environment[] = {path, NULL};
      execle("/bin/sh", "sh", "-c", runCommand, (char*)NULL, environment);
      _exit(127);
    }
    int status = 0;
    if (child > 0) waitpid(child, &status, 0);
    return 0;
  }
  if (shortMode) return 2;
  if (signalNumber) {
    /* To the process, not the thread: a thread of the program's own that takes
     * no signal may make the call. */
    kill(getpid(), signalNumber);
    return 0;
  }
  return 1;
}

static const char* DescriptorLabel(int fd) {
  static __thread char path[4096];
  char link[64];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  ssize_t length = readlink(link, path, sizeof path - 1);
  path[length > 0 ? length : 0] = '\0';
  return path;
}

ssize_t read(int fd, void* buffer, size_t size) {
  if (DescriptorInFolder(fd) && Counted("read", DescriptorLabel(fd))) {
    errno = faultErrno;
    return -1;
  }
  return realRead(fd, buffer, size);
}

ssize_t pread(int fd, void* buffer, size_t size, off_t offset) {
  if (DescriptorInFolder(fd) && Counted("pread", DescriptorLabel(fd))) {
    errno = faultErrno;
    return -1;
  }
  return realPread(fd, buffer, size, offset);
}

ssize_t write(int fd, const void* buffer, size_t size) {
  if (!DescriptorInFolder(fd)) return realWrite(fd, buffer, size);
  int fault = Counted("write", DescriptorLabel(fd));
  if (fault == 2 && size > 1) {
    failNextWrite = 1;
    return realWrite(fd, buffer, size / 2);
  }
  if (fault || failNextWrite) {
    failNextWrite = 0;
    errno = faultErrno;
    return -1;
  }
  return realWrite(fd, buffer, size);
}

ssize_t copy_file_range(int fromFd, off_t* fromOffset, int toFd, off_t* toOffset, size_t size, unsigned flags) {
  if (!DescriptorInFolder(toFd)) return realCopyFileRange(fromFd, fromOffset, toFd, toOffset, size, flags);
  int fault = Counted("copy_file_range", DescriptorLabel(toFd));
  if (fault == 2 && size > 1) {
    failNextWrite = 1;
    return realCopyFileRange(fromFd, fromOffset, toFd, toOffset, 1, flags);
  }
  if (fault || failNextWrite) {
    failNextWrite = 0;
    errno = faultErrno;
    return -1;
  }
  return realCopyFileRange(fromFd, fromOffset, toFd, toOffset, size, flags);
}

int fsync(int fd) {
  if (folderSyncAt > 0 && folder && strcmp(DescriptorLabel(fd), folder) == 0 && ++folderSyncs == folderSyncAt) {
    Tally("folder-fsync");
    errno = faultErrno;
    return -1;
  }
  if (DescriptorInFolder(fd) && Counted("fsync", DescriptorLabel(fd))) {
    errno = faultErrno;
    return -1;
  }
  return realFsync(fd);
}

int ftruncate(int fd, off_t length) {
  if (DescriptorInFolder(fd) && Counted("ftruncate", DescriptorLabel(fd))) {
    errno = faultErrno;
    return -1;
  }
  return realFtruncate(fd, length);
}

int rename(const char* from, const char* to) {
  if (PathInFolder(AT_FDCWD, to) && Counted("rename", Unheld(to))) {
    errno = faultErrno;
    return -1;
  }
  return realRename(from, to);
}

int linkat(int fromDir, const char* from, int toDir, const char* to, int flags) {
  if (PathInFolder(toDir, to) && Counted("linkat", Unheld(to))) {
    errno = faultErrno;
    return -1;
  }
  return realLinkat(fromDir, from, toDir, to, flags);
}

static int OpenWith(const char* path, int flags, mode_t mode) {
  SetUp();
  if (noTmpfile && (flags & O_TMPFILE) == O_TMPFILE) {
    errno = EOPNOTSUPP;
    return -1;
  }
  return realOpen(path, flags, mode);
}

/* The mode argument is there only for a new file. */
#define OPEN_MODE(flags, mode)                                   \
  do {                                                           \
    if (((flags)&O_CREAT) || ((flags)&O_TMPFILE) == O_TMPFILE) { \
      va_list list;                                              \
      va_start(list, flags);                                     \
      (mode) = (mode_t)va_arg(list, int);                        \
      va_end(list);                                              \
    }                                                            \
  } while (0)

int open(const char* path, int flags, ...) {
  mode_t mode = 0;
  OPEN_MODE(flags, mode);
  return OpenWith(path, flags, mode);
}

int open64(const char* path, int flags, ...) {
  mode_t mode = 0;
  OPEN_MODE(flags, mode);
  return OpenWith(path, flags, mode);
}

/* Every command's argument is a pointer or an int; both travel as a pointer. */
int fcntl(int fd, int command, ...) {
  va_list list;
  va_start(list, command);
  void* argument = va_arg(list, void*);
  va_end(list);
  SetUp();
  if (lockErrno && command == F_OFD_SETLK) {
    errno = lockErrno;
    return -1;
  }
  return realFcntl(fd, command, argument);
}

/* The name glibc gives fcntl where files have 64-bit offsets by choice. */
int fcntl64(int fd, int command, ...) __attribute__((alias("fcntl")));

int unlink(const char* path) {
  SetUp();
  const char* name = strrchr(path, '/');
  name = name ? name + 1 : path;
  if (keepTemporaries && strncmp(name, ".pxm-", 5) == 0 && PathInFolder(AT_FDCWD, path)) {
    errno = EIO;
    return -1;
  }
  return realUnlink(path);
}
