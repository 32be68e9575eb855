// Child processes that are stopped and reaped when they go, and a virtual X
// server (Xvfb) on a display of its own, for the window tests. Every wait has a
// time limit, so no failing step can leave a test hanging or a server running.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace pxm::test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Whether the program is an executable file in a folder of PATH.
bool OnPath(const std::string& program);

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
  explicit Child(const ChildOptions& options);

  ~Child() { Stop(); }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  pid_t pid() const { return pid_; }
  bool Started() const { return pid_ > 0; }

  // The exit status (128 + the signal for a killed child), or nullopt while it
  // still runs after the limit.
  std::optional<int> Wait(Clock::duration limit);

  // Asks the child to end, and kills it when it does not within two seconds.
  // The X server needs the polite way to remove its lock file and socket.
  void Stop();

 private:
  pid_t pid_ = -1;
  std::optional<int> status_;
};

// Xvfb on a display number it picks itself, so parallel runs never collide.
class VirtualScreen {
 public:
  explicit VirtualScreen(const fs::path& logFile, const std::string& size = "1024x768");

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

}  // namespace pxm::test
