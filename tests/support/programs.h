// Starts one of the toolkit's programs for an end-to-end test: headless display
// (PXM_DISPLAY=headless), a key script on standard input, a working folder of
// the test's own, standard output and standard error captured, and a time limit.
//
// The child gets the parent's environment plus PXM_DISPLAY=headless plus the given
// pairs; PXM_SNAPSHOT is removed unless a test sets it. Standard input, output and
// error are pipes served from one poll loop, so a chatty program never blocks on a
// full pipe while the test is still feeding its script.
#pragma once

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace pxm::test {

struct ProgramResult {
  // The exit status; 128 + the signal number when a signal ended the program,
  // -1 when it had to be killed after the time limit (then timedOut is set).
  int exitStatus = -1;
  bool timedOut = false;
  std::string stdoutText;
  std::string stderrText;
  // The largest resident set the program reached, in KiB (0 when it was not waited for).
  long peakRssKb = 0;
};

// Runs `path` with `args` in `workDir`. `path` without a slash is looked up on
// PATH (so "/usr/bin/setpriv" or "unshare" can wrap a program).
ProgramResult RunProgram(const std::string& path, const std::string& script, const std::filesystem::path& workDir,
                         std::vector<std::string> args = {}, std::vector<std::pair<std::string, std::string>> env = {},
                         std::chrono::milliseconds timeLimit = std::chrono::seconds(30));

// Starts `path` headless in `workDir` with the file `keysFile` there as standard
// input, output and errors dropped, and `env` added, without waiting: for a test
// that stops or kills the program itself. The child's pid, or -1.
pid_t StartHeadless(const std::string& path, const std::filesystem::path& workDir, const std::string& keysFile,
                    const std::vector<std::pair<std::string, std::string>>& env = {});

// Whether a program that must switch users can be tested here: only root can.
inline bool CanRunAsNobody() { return ::geteuid() == 0; }

}  // namespace pxm::test
