// The real SDL2 window under test: child processes that are stopped when they
// go, a virtual X server (Xvfb) on a display of its own, and a fixture that
// starts the programs in it, finds their window, types into it with xdotool and
// takes screenshots with ImageMagick's import.
//
// Every child process (the X server, the program, each xdotool call) belongs to
// an object that stops it when it goes, and every wait has a time limit, so no
// failing step can leave a test hanging or a server running.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/folders.h"
#include "tests/support/images.h"
#include "tests/support/programs.h"

namespace pxm::test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

inline bool OnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::istringstream folders(path ? path : "/usr/bin:/bin");
  for (std::string folder; std::getline(folders, folder, ':');) {
    if (!folder.empty() && access((fs::path(folder) / program).c_str(), X_OK) == 0) return true;
  }
  return false;
}

// An environment change for a child: a value to set, or nullopt to remove the name.
using EnvChange = std::pair<std::string, std::optional<std::string>>;

struct ChildOptions {
  std::vector<std::string> argv;
  fs::path workDir = fs::current_path();
  std::vector<EnvChange> env;
  fs::path outFile = "/dev/null";
  fs::path errFile = "/dev/null";
  // This descriptor is handed to the child as descriptor 3 (Xvfb's -displayfd).
  int passAsFd3 = -1;
};

// A child process that is stopped and reaped when the object goes.
class Child {
 public:
  explicit Child(const ChildOptions& options) {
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
  ~Child() { Stop(); }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  pid_t pid() const { return pid_; }
  bool Started() const { return pid_ > 0; }

  // The exit status (128 + the signal for a killed child), or nullopt while it
  // still runs after the limit.
  std::optional<int> Wait(Clock::duration limit) {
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

  // Asks the child to end, and kills it when it does not within two seconds.
  // The X server needs the polite way to remove its lock file and socket.
  void Stop() {
    if (pid_ <= 0 || status_) return;
    kill(pid_, SIGTERM);
    if (Wait(2s)) return;
    kill(pid_, SIGKILL);
    Wait(5s);
  }

 private:
  pid_t pid_ = -1;
  std::optional<int> status_;
};

// Xvfb on a display number it picks itself, so parallel runs never collide.
class VirtualScreen {
 public:
  explicit VirtualScreen(const fs::path& logFile, const std::string& size = "1024x768") {
    int fds[2];
    if (pipe(fds) != 0) return;
    ChildOptions options;
    // No key repeat within five seconds: a slow test must not type a key twice.
    // No reset when the last client leaves: the reset loads the default layout
    // again, so a setxkbmap run before any program connects would be undone the
    // moment it ends, and xdotool would type every umlaut through a spare key it
    // maps for a moment, lost when the program reads the key after the unmapping.
    options.argv = {"Xvfb", "-displayfd", "3", "-screen", "0", size + "x24", "-ardelay", "5000",
                    "-noreset", "-nolisten", "tcp"};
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

  bool Ready() const { return !name_.empty(); }
  const std::string& Name() const { return name_; }

  // The server goes away under its clients, as when it crashes.
  void Stop() {
    if (server_) server_->Stop();
    name_.clear();
  }

 private:
  std::unique_ptr<Child> server_;
  std::string name_;
};

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!OnPath("Xvfb") || !OnPath("xdotool")) GTEST_SKIP() << "Xvfb or xdotool is not installed";
    screen_ = std::make_unique<VirtualScreen>(dir_ / "xvfb.log");
    ASSERT_TRUE(screen_->Ready()) << "Xvfb did not start: " << ReadFileBytes(dir_ / "xvfb.log");
  }

  // Starts pxnew (or another program) in the window, in the test's folder; its
  // output goes to LOG.out and LOG.err there.
  std::unique_ptr<Child> StartCreator(std::vector<EnvChange> extraEnv = {}, const char* program = PXNEW_PATH,
                                      const std::string& log = "pxnew") {
    ChildOptions options;
    options.argv = {program};
    options.workDir = dir_.path();
    options.outFile = dir_ / (log + ".out");
    options.errFile = dir_ / (log + ".err");
    options.env = {{"DISPLAY", screen_->Name()},
                   {"PXM_DISPLAY", std::nullopt},
                   {"PXM_SNAPSHOT", std::nullopt},
                   {"SDL_VIDEODRIVER", std::nullopt},
                   {"WAYLAND_DISPLAY", std::nullopt},
                   {"PXM_WINDOW_TRACE", "1"},
                   {"SDL_AUDIODRIVER", "dummy"},
                   // Mesa and D-Bus keep memory to the end; the program's own leaks are
                   // found by the headless tests.
                   {"ASAN_OPTIONS", "detect_leaks=0"}};
    options.env.insert(options.env.end(), extraEnv.begin(), extraEnv.end());
    return std::make_unique<Child>(options);
  }

  // Openbox on the virtual screen, given a moment to take it over.
  std::unique_ptr<Child> StartWindowManager() {
    ChildOptions manager;
    manager.argv = {"openbox"};
    manager.workDir = dir_.path();
    manager.env = {{"DISPLAY", screen_->Name()}};
    manager.errFile = dir_ / "openbox.log";
    auto child = std::make_unique<Child>(manager);
    std::this_thread::sleep_for(500ms);
    return child;
  }

  // The window maps before anything is drawn; keys and screenshots wait for the
  // line the window writes when its first frame is on the screen.
  bool WaitForFirstFrame(Child& program, const std::string& log = "pxnew") {
    const auto deadline = Clock::now() + 30s;
    while (Clock::now() < deadline) {
      if (ReadFileBytes(dir_ / (log + ".err")).find("pixmora: first frame presented") != std::string::npos) {
        return true;
      }
      if (program.Wait(0s)) return false;
      std::this_thread::sleep_for(20ms);
    }
    return false;
  }

  // Runs a tool on the virtual screen; its standard output, or nullopt when it failed.
  std::optional<std::string> Tool(std::vector<std::string> argv) {
    ChildOptions options;
    options.argv = std::move(argv);
    options.workDir = dir_.path();
    options.outFile = dir_ / "tool.out";
    options.errFile = dir_ / "tool.err";
    options.env = {{"DISPLAY", screen_->Name()}};
    Child tool(options);
    std::optional<int> status = tool.Wait(15s);
    if (status != 0) return std::nullopt;
    return ReadFileBytes(dir_ / "tool.out");
  }

  // The creator's window, given the keyboard focus: without a window manager
  // keys would otherwise go to whatever window the pointer is over. It is found
  // by its class: xdotool cannot read a title in UTF-8.
  std::string FocusCreatorWindow(const std::string& program = "pxnew") {
    std::optional<std::string> found = Tool({"xdotool", "search", "--sync", "--class", program});
    if (!found || found->empty()) return "";
    std::string window = found->substr(0, found->find('\n'));
    if (!Tool({"xdotool", "windowfocus", window})) return "";
    return window;
  }

  // 12 ms between keys is reliable. Only characters on the keyboard map are
  // typed: for any other xdotool maps a spare key for a moment and unmaps it
  // again before a program still busy echoing the last key has read it.
  bool Type(const std::string& text) { return Tool({"xdotool", "type", "--delay", "12", text}).has_value(); }
  bool Keys(std::vector<std::string> names) {
    names.insert(names.begin(), {"xdotool", "key", "--delay", "12"});
    return Tool(std::move(names)).has_value();
  }

  // The whole desktop, or one window by its id; kept as NAME.png in the test's folder.
  std::optional<RgbImage> Screenshot(const std::string& name, const std::string& window = "root") {
    const fs::path file = dir_ / (name + ".png");
    if (!Tool({"import", "-window", window, file.string()})) return std::nullopt;
    return ReadPng(file);
  }

  ScratchDir dir_{"window"};
  std::unique_ptr<VirtualScreen> screen_;
};

}  // namespace pxm::test
