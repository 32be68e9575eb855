#include "tests/support/children.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <sstream>
#include <thread>

namespace pxm::test {

bool OnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::istringstream folders(path ? path : "/usr/bin:/bin");
  for (std::string folder; std::getline(folders, folder, ':');) {
    if (!folder.empty() && access((fs::path(folder) / program).c_str(), X_OK) == 0) return true;
  }
  return false;
}

Child::Child(const ChildOptions& options) {
  pid_ = fork();
  if (pid_ != 0) return;
  int in = open("/dev/null", O_RDONLY);
  int out = open(options.outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  int err = open(options.errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (in < 0 || out < 0 || err < 0) _exit(126);
  dup2(in, 0);
  dup2(out, 1);
  dup2(err, 2);
  if (options.passAsFd3 >= 0) dup2(options.passAsFd3, 3);
  for (int fd = options.passAsFd3 >= 0 ? 4 : 3; fd < 1024; ++fd) close(fd);
  if (chdir(options.workDir.c_str()) != 0) _exit(126);
  for (const auto& [name, value] : options.env) {
    if (value) {
      setenv(name.c_str(), value->c_str(), 1);
    } else {
      unsetenv(name.c_str());
    }
  }
  std::vector<std::string> argvText = options.argv;
  std::vector<char*> argv;
  for (auto& text : argvText) argv.push_back(text.data());
  argv.push_back(nullptr);
  execvp(argv[0], argv.data());
  _exit(127);
}

std::optional<int> Child::Wait(Clock::duration limit) {
  if (status_) return status_;
  if (pid_ <= 0) return std::nullopt;
  const auto deadline = Clock::now() + limit;
  for (;;) {
    int status = 0;
    pid_t done = waitpid(pid_, &status, WNOHANG);
    if (done == pid_) {
      status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      return status_;
    }
    if (done < 0 && errno != EINTR) return std::nullopt;
    if (Clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(10ms);
  }
}

void Child::Stop() {
  if (pid_ <= 0 || status_) return;
  kill(pid_, SIGTERM);
  if (Wait(2s)) return;
  kill(pid_, SIGKILL);
  Wait(5s);
}

VirtualScreen::VirtualScreen(const fs::path& logFile, const std::string& size) {
  int fds[2];
  if (pipe(fds) != 0) return;
  ChildOptions options;
  // No key repeat within five seconds: a slow test must not type a key twice.
  // No reset when the last client leaves: the reset loads the default layout
  // again, so a setxkbmap run before any program connects would be undone the
  // moment it ends, and xdotool would type every umlaut through a spare key it
  // maps for a moment, lost when the program reads the key after the unmapping.
  options.argv = {"Xvfb",     "-displayfd", "3",        "-screen",   "0",  size + "x24",
                  "-ardelay", "5000",       "-noreset", "-nolisten", "tcp"};
  options.errFile = logFile;
  options.passAsFd3 = fds[1];
  server_ = std::make_unique<Child>(options);
  close(fds[1]);
  std::string number;
  const auto deadline = Clock::now() + 10s;
  while (number.find('\n') == std::string::npos && Clock::now() < deadline) {
    pollfd ready{fds[0], POLLIN, 0};
    if (poll(&ready, 1, 100) <= 0) continue;
    char buffer[32];
    ssize_t n = read(fds[0], buffer, sizeof buffer);
    if (n <= 0) break;
    number.append(buffer, static_cast<std::size_t>(n));
  }
  close(fds[0]);
  if (number.find('\n') != std::string::npos) name_ = ":" + number.substr(0, number.find('\n'));
}

}  // namespace pxm::test
