/*
 * Starts programs under the headless display, in two ways. RunProgram feeds the script and
 * collects both outputs in one poll loop, then reaps the child, with a single deadline covering
 * both phases. StartHeadless returns as soon as it has forked, with the keys coming from a file,
 * and leaves stopping and reaping to the caller.
 */
#include "tests/support/programs.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace pxm::test {

// Runs `path` with `args` in `workDir`. `path` without a slash is looked up on
// PATH (so "/usr/bin/setpriv" or "unshare" can wrap a program).
ProgramResult RunProgram(const std::string& path, const std::string& script, const std::filesystem::path& workDir,
                         std::vector<std::string> args, std::vector<std::pair<std::string, std::string>> env,
                         std::chrono::milliseconds timeLimit) {
  ProgramResult result;
  int inPipe[2], outPipe[2], errPipe[2];
  if (pipe(inPipe) != 0 || pipe(outPipe) != 0 || pipe(errPipe) != 0) {
    result.stderrText = "RunProgram: pipe failed";
    return result;
  }
  std::vector<std::string> argvText{path};
  argvText.insert(argvText.end(), args.begin(), args.end());

  pid_t pid = fork();
  if (pid == 0) {
    dup2(inPipe[0], 0);
    dup2(outPipe[1], 1);
    dup2(errPipe[1], 2);
    // The originals must go after the dup2 calls: a child still holding the write end of its own
    // input pipe would never see the end of the script.
    for (int fd : {inPipe[0], inPipe[1], outPipe[0], outPipe[1], errPipe[0], errPipe[1]}) close(fd);
    // Status 126 means the folder could not be entered, 127 below that the program could not be
    // started.
    if (chdir(workDir.c_str()) != 0) _exit(126);
    unsetenv("PXM_SNAPSHOT");
    setenv("PXM_DISPLAY", "headless", 1);
    // The caller's variables come after the defaults, so they can replace PXM_DISPLAY or bring
    // PXM_SNAPSHOT back.
    for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
    std::vector<char*> argv;
    for (auto& text : argvText) argv.push_back(text.data());
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  // The parent gives up the child's ends; if it kept the write ends of the output pipes, read
  // would never return 0 and the loop would last until the deadline.
  close(inPipe[0]);
  close(outPipe[1]);
  close(errPipe[1]);
  if (pid < 0) {
    close(inPipe[1]);
    close(outPipe[0]);
    close(errPipe[0]);
    result.stderrText = "RunProgram: fork failed";
    return result;
  }
  // A program that ends before reading its whole script must not kill the test.
  signal(SIGPIPE, SIG_IGN);
  // A blocking write of a script larger than the pipe could deadlock: the parent stuck writing
  // while the child is stuck on a full output pipe nobody reads.
  fcntl(inPipe[1], F_SETFL, O_NONBLOCK);

  int inFd = inPipe[1], outFd = outPipe[0], errFd = errPipe[0];
  std::size_t written = 0;
  // With nothing to type, the child gets the end of its input at once.
  if (script.empty()) {
    close(inFd);
    inFd = -1;
  }
  const auto deadline = std::chrono::steady_clock::now() + timeLimit;
  char buffer[65536];
  // The outputs alone decide when this ends; a program may close them with part of the script
  // unread.
  while (outFd >= 0 || errFd >= 0) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      kill(pid, SIGKILL);
      result.timedOut = true;
      break;
    }
    pollfd fds[3];
    int count = 0;
    if (inFd >= 0) fds[count++] = {inFd, POLLOUT, 0};
    if (outFd >= 0) fds[count++] = {outFd, POLLIN, 0};
    if (errFd >= 0) fds[count++] = {errFd, POLLIN, 0};
    // Waits no longer than the time left; a result of 0 leads back to the deadline check above.
    int ready = poll(fds, static_cast<nfds_t>(count), static_cast<int>(left.count()));
    if (ready < 0 && errno != EINTR) break;
    for (int i = 0; i < count && ready > 0; ++i) {
      if (fds[i].revents == 0) continue;
      if (fds[i].fd == inFd) {
        ssize_t n = write(inFd, script.data() + written, script.size() - written);
        if (n > 0) written += static_cast<std::size_t>(n);
        // EAGAIN just means the pipe is full for now. After an error such as EPIPE the rest of the
        // script is given up, which closes the input below.
        if (n < 0 && errno != EAGAIN) written = script.size();
        if (written == script.size()) {
          close(inFd);
          inFd = -1;
        }
        continue;
      }
      ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        (fds[i].fd == outFd ? result.stdoutText : result.stderrText).append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        close(fds[i].fd);
        (fds[i].fd == outFd ? outFd : errFd) = -1;
      }
    }
  }
  for (int fd : {inFd, outFd, errFd}) {
    if (fd >= 0) close(fd);
  }
  int status = 0;
  rusage usage{};
  // The pipes close a moment before the program has ended; one that closed them
  // and goes on running is still held to the time limit.
  for (;;) {
    // After a kill the wait may block, since SIGKILL cannot be caught; otherwise it polls, so that
    // the deadline still counts.
    pid_t done = wait4(pid, &status, result.timedOut ? 0 : WNOHANG, &usage);
    if (done == pid || (done < 0 && errno != EINTR)) break;
    if (done == 0) {
      if (std::chrono::steady_clock::now() >= deadline) {
        kill(pid, SIGKILL);
        result.timedOut = true;
      } else {
        usleep(1000);
      }
    }
  }
  result.peakRssKb = usage.ru_maxrss;
  // Tested first, because the kill would otherwise show as 128 + 9 = 137 and look like a signal
  // from elsewhere.
  if (result.timedOut) {
    result.exitStatus = -1;
  } else if (WIFEXITED(status)) {
    result.exitStatus = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    result.exitStatus = 128 + WTERMSIG(status);
  }
  return result;
}

pid_t StartHeadless(const std::string& path, const std::filesystem::path& workDir, const std::string& keysFile,
                    const std::vector<std::pair<std::string, std::string>>& env) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    // The chdir comes first, so relative names for the keys file and the program are taken from
    // workDir. Unlike in RunProgram, the program is not looked up on PATH.
    if (::chdir(workDir.c_str()) != 0 || !std::freopen(keysFile.c_str(), "r", stdin) ||
        !std::freopen("/dev/null", "w", stdout) || !std::freopen("/dev/null", "w", stderr)) {
      ::_exit(126);
    }
    ::setenv("PXM_DISPLAY", "headless", 1);
    for (const auto& [name, value] : env) ::setenv(name.c_str(), value.c_str(), 1);
    ::execl(path.c_str(), path.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  return pid > 0 ? pid : -1;
}

}  // namespace pxm::test
