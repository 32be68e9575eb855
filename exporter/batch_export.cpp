// The picture replay draws on one screen and reads through one table of
// channels, both global to the process. So a batch keeps that design and runs a
// pool of worker processes, forked once each: every worker takes the next
// picture from a counter they share, renders it exactly as a single run does and
// tells the parent the outcome in one small fixed-size message on a pipe (a
// write that small is never mixed with another's). The parent alone writes to
// standard error: failures as they come and, on a terminal, the progress line.
// No PNG is synced by itself; one syncfs at the end puts them all on the disk.
#include "exporter/batch_export.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <utility>

#include "exporter/picture_export.h"
#include "files/link_rule.h"
#include "files/temporary_names.h"
#include "services/errors.h"

namespace pxm {
namespace {

namespace fs = std::filesystem;

// What a worker sends the parent after each picture.
struct Report {
  int index;
  ExportResult result;
  int code;
  int line;
};
static_assert(sizeof(Report) <= PIPE_BUF);

class Progress {
 public:
  explicit Progress(int total) : total_(total), shown_(::isatty(STDERR_FILENO) == 1) {}

  void Failure(const std::string& message) {
    Clear();
    std::cerr << message << std::flush;
    Show(true);
  }
  void Done() {
    ++done_;
    Show(done_ == total_);
  }
  void Clear() {
    if (shown_ && drawn_) std::cerr << "\r\033[K";
    drawn_ = false;
  }
  void Finish() {
    if (shown_ && drawn_) std::cerr << "\n" << std::flush;
  }

 private:
  // At most ten updates a second: a terminal that redraws a line for each of
  // thousands of pictures would slow the batch down.
  void Show(bool now) {
    if (!shown_) return;
    auto time = std::chrono::steady_clock::now();
    if (!now && drawn_ && time - lastShown_ < std::chrono::milliseconds(100)) return;
    lastShown_ = time;
    std::cerr << "\r" << done_ << " von " << total_ << " Bildern" << std::flush;
    drawn_ = true;
  }

  int total_;
  int done_ = 0;
  bool shown_;
  bool drawn_ = false;
  std::chrono::steady_clock::time_point lastShown_;
};

std::string OutputPathFor(const std::string& folder, const std::string& picture) {
  return (fs::path(folder) / fs::path(picture).stem()).string() + ".png";
}

int RefusedCall(const std::string& problem) {
  std::cerr << "pxrender: " << problem << "\n";
  return 2;
}

// Two pictures of one base name would write the same PNG, and an output that is
// one of the pictures would replace it: both are refused before anything is
// drawn.
int CheckNames(const std::vector<std::string>& pictures, const std::vector<std::string>& outputs) {
  std::map<std::string, std::size_t> firstOfOutput;
  std::set<std::pair<dev_t, ino_t>> pictureFiles;
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    auto [at, added] = firstOfOutput.emplace(outputs[i], i);
    if (!added) {
      return RefusedCall(pictures[at->second] + " und " + pictures[i] + " ergäben beide " + outputs[i]);
    }
    struct stat info {};
    if (::stat(pictures[i].c_str(), &info) == 0) pictureFiles.emplace(info.st_dev, info.st_ino);
  }
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    struct stat info {};
    if (::stat(outputs[i].c_str(), &info) == 0 && pictureFiles.contains({info.st_dev, info.st_ino})) {
      return RefusedCall("die PNG-Datei " + outputs[i] + " würde eine Bilddatei überschreiben");
    }
  }
  return 0;
}

Report ExportOne(const std::vector<std::string>& pictures, const std::vector<std::string>& outputs, int index,
                 int scale) {
  ExportOutcome outcome = ExportPicturePng(pictures[static_cast<std::size_t>(index)],
                                           outputs[static_cast<std::size_t>(index)], scale, FileRole::kBatchOutput);
  return {index, outcome.result, outcome.code, outcome.line};
}

[[noreturn]] void RunWorker(const std::vector<std::string>& pictures, const std::vector<std::string>& outputs,
                            int scale, std::atomic<int>& next, int reportFd, pid_t parent) {
  // A parent that ends, however, takes its workers with it (also one that ended
  // before this line).
  ::prctl(PR_SET_PDEATHSIG, SIGTERM);
  if (::getppid() != parent) ::_exit(1);
  const int count = static_cast<int>(pictures.size());
  for (int index = next.fetch_add(1); index < count; index = next.fetch_add(1)) {
    Report report{};
    try {
      report = ExportOne(pictures, outputs, index, scale);
    } catch (const std::bad_alloc&) {
      report = {index, ExportResult::kOutOfMemory, kOutOfMemory, 0};
    }
    const char* bytes = reinterpret_cast<const char*>(&report);
    std::size_t left = sizeof report;
    while (left > 0) {
      ssize_t wrote = ::write(reportFd, bytes, left);
      if (wrote < 0 && errno == EINTR) continue;
      if (wrote <= 0) ::_exit(1);
      bytes += wrote;
      left -= static_cast<std::size_t>(wrote);
    }
  }
  // No destructors and no flush of buffers the parent also holds.
  ::_exit(0);
}

// Reads whole reports; false at the end of the pipe.
bool ReadReport(int fd, Report& report) {
  char* bytes = reinterpret_cast<char*>(&report);
  std::size_t got = 0;
  while (got < sizeof report) {
    ssize_t n = ::read(fd, bytes + got, sizeof report - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    got += static_cast<std::size_t>(n);
  }
  return true;
}

// The parent's side of the reports: each picture counted once, a failure told
// as it comes, the progress line kept.
class Reports {
 public:
  Reports(const std::vector<std::string>& pictures, const std::vector<std::string>& outputs)
      : pictures_(pictures),
        outputs_(outputs),
        progress_(static_cast<int>(pictures.size())),
        reported_(pictures.size(), false) {}

  void Take(const Report& report) {
    const std::size_t i = static_cast<std::size_t>(report.index);
    if (report.index < 0 || i >= reported_.size() || reported_[i]) return;
    reported_[i] = true;
    if (report.result != ExportResult::kWritten) {
      Fail(OutcomeMessage({report.result, report.code, report.line}, pictures_[i], outputs_[i]));
    }
    progress_.Done();
  }

  // A worker that died took the picture it was drawing with it.
  void FailUnreported() {
    for (std::size_t i = 0; i < reported_.size(); ++i) {
      if (!reported_[i]) Fail("pxrender: " + pictures_[i] + ": nicht gezeichnet, der Vorgang wurde abgebrochen\n");
    }
  }

  void Fail(const std::string& message) {
    ++failures_;
    progress_.Failure(message);
  }

  // The batch's exit status.
  int Finish() {
    progress_.Finish();
    return failures_ == 0 ? 0 : 1;
  }

 private:
  const std::vector<std::string>& pictures_;
  const std::vector<std::string>& outputs_;
  Progress progress_;
  std::vector<bool> reported_;
  int failures_ = 0;
};

// Draws the pictures in jobs worker processes and takes their reports until the
// last worker has ended. False, said on standard error, when the workers'
// counter or pipe could not be made.
bool ExportInWorkers(const std::vector<std::string>& pictures, const std::vector<std::string>& outputs, int scale,
                     int jobs, Reports& reports) {
  // The counter lives in memory the workers share with each other.
  void* shared = ::mmap(nullptr, sizeof(std::atomic<int>), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  int reportPipe[2];
  if (shared == MAP_FAILED || ::pipe2(reportPipe, O_CLOEXEC) != 0) {
    std::cerr << "pxrender: " << ErrorText(ErrorCodeFromErrno(errno)) << "\n";
    return false;
  }
  auto* next = new (shared) std::atomic<int>(0);
  std::cout.flush();
  std::cerr.flush();
  std::vector<pid_t> workers;
  const pid_t parent = ::getpid();
  for (int w = 0; w < jobs; ++w) {
    pid_t pid = ::fork();
    if (pid == 0) {
      ::close(reportPipe[0]);
      RunWorker(pictures, outputs, scale, *next, reportPipe[1], parent);
    }
    if (pid < 0) break;
    workers.push_back(pid);
  }
  ::close(reportPipe[1]);
  if (workers.empty()) {
    // No worker could be started: the pictures are drawn here instead.
    const int count = static_cast<int>(pictures.size());
    for (int index = next->fetch_add(1); index < count; index = next->fetch_add(1)) {
      reports.Take(ExportOne(pictures, outputs, index, scale));
    }
  }
  Report report{};
  while (ReadReport(reportPipe[0], report)) reports.Take(report);
  ::close(reportPipe[0]);
  for (pid_t pid : workers) {
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  ::munmap(shared, sizeof(std::atomic<int>));
  return true;
}

// One syncfs puts every PNG of the batch on the disk; reached is the folder
// held open, folder the user's name of it.
void SyncFolder(const std::string& reached, const std::string& folder, Reports& reports) {
  int folderFd = ::open(reached.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folderFd < 0 || ::syncfs(folderFd) != 0) {
    reports.Fail("pxrender: " + ErrorText(ErrorCodeFromErrno(errno)) + " beim Schreiben nach " + folder + "\n");
  }
  if (folderFd >= 0) ::close(folderFd);
}

}  // namespace

int DefaultJobs() {
  cpu_set_t cpus;
  CPU_ZERO(&cpus);
  if (::sched_getaffinity(0, sizeof cpus, &cpus) == 0) return std::max(1, CPU_COUNT(&cpus));
  return static_cast<int>(std::max(1L, ::sysconf(_SC_NPROCESSORS_ONLN)));
}

int ExportBatch(const std::vector<std::string>& pictures, const std::string& folder, int scale, int jobs) {
  // The folder is reached by the links the rule for the user's names follows
  // (each output is checked so again as it is written).
  HeldPath held;
  int code = FollowUserLinks(folder, held);
  const std::string& reached = held.path();
  struct stat folderInfo {};
  if (code == 0 && ::stat(reached.c_str(), &folderInfo) != 0) {
    code = errno == ENOENT ? kPathNotFound : ErrorCodeFromErrno(errno);
  } else if (code == 0 && !S_ISDIR(folderInfo.st_mode)) {
    // Anything else there is no folder.
    code = kPathFileAccessError;
  }
  if (code != 0) {
    std::cerr << "pxrender: " << ErrorText(code) << " beim Öffnen von " << folder << "\n";
    return 1;
  }
  std::vector<std::string> outputs;
  outputs.reserve(pictures.size());
  for (const std::string& picture : pictures) outputs.push_back(OutputPathFor(folder, picture));
  if (int status = CheckNames(pictures, outputs)) return status;
  // Temporaries an earlier batch could not remove go in one look at the folder.
  std::vector<std::string> outputNames;
  outputNames.reserve(outputs.size());
  for (const std::string& output : outputs) outputNames.push_back(fs::path(output).filename().string());
  RemoveStaleTemporariesOf(reached, outputNames);

  const int count = static_cast<int>(pictures.size());
  jobs = std::clamp(jobs, 1, count);
  Reports reports(pictures, outputs);
  if (jobs == 1) {
    for (int index = 0; index < count; ++index) reports.Take(ExportOne(pictures, outputs, index, scale));
  } else if (!ExportInWorkers(pictures, outputs, scale, jobs, reports)) {
    return 1;
  }
  reports.FailUnreported();
  SyncFolder(reached, folder, reports);
  return reports.Finish();
}

}  // namespace pxm
