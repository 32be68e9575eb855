// What the file system may do to a write, set up for a test: a child process to
// fail in, a user without root's rights, and a small disk that fills up, either
// for the test's own process or for a program it starts.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/programs.h"

namespace pxm::test {

// Runs the body in a child process and returns its exit status (the body's
// result, or 0); 254 when the child did not exit by itself.
int InChild(const std::function<int()>& body);

// In a child: drop root, so permissions count.
bool BecomeNobody();

// In a child run as root: a private 64 KiB file system mounted over the folder,
// which becomes the current one again. False where no private mount can be made.
bool MountSmallDisk(const std::filesystem::path& folder);

// Fills the current file system with the file FILL, then gives back the given
// number of bytes, so that exactly that much room is left.
void FillDiskLeaving(std::size_t bytesLeft);

// A program run in a folder that is a small disk of its own: the files put on
// it, the disk filled up to the room left, then the program started there.
struct SmallDiskRun {
  std::string program;
  std::vector<std::string> args;
  std::string script;
  std::vector<std::pair<std::string, std::string>> files;  // name, bytes
  std::size_t bytesLeft = 0;
};

struct SmallDiskResult {
  bool mounted = false;  // false where no private mount can be made (then nothing ran)
  ProgramResult program;
  // Every file on the disk after the run but FILL, by name.
  std::map<std::string, std::string> files;
};

SmallDiskResult RunOnSmallDisk(const SmallDiskRun& run);

// The environment of a program run with the fault shim preloaded, acting on the
// file calls in folder, with the shim's own settings added (PXM_FAULT_AT,
// PXM_FAULT_MODE, ...). The sanitizers' runtime wants to come first; the shim
// comes before it, so that check is off.
std::vector<std::pair<std::string, std::string>> FaultShimEnv(
    const std::filesystem::path& folder, std::vector<std::pair<std::string, std::string>> settings = {});

}  // namespace pxm::test
