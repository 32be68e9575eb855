/*
 * Puts a process where its writes fail for real, by changing a forked child instead of the test's
 * own process. RunOnSmallDisk joins the steps: inside InChild it mounts the disk, writes the
 * files, fills the rest, runs the program and copies the outcome to a second folder, from which
 * the parent builds the result. The order matters, because the mount ends with the child and the
 * files need their room before FILL takes it.
 */
#include "tests/support/faults.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/files.h"
#include "tests/support/folders.h"

namespace pxm::test {

int InChild(const std::function<int()>& body) {
  pid_t child = ::fork();
  // _exit runs no destructors of the parent's objects copied by the fork, so the child does not
  // remove the ScratchDirs that RunOnSmallDisk still needs.
  if (child == 0) ::_exit(body());
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 254;
}

// The group goes first: once setuid has given up root, setgid to another group would be refused.
bool BecomeNobody() { return ::setgid(65534) == 0 && ::setuid(65534) == 0; }

bool MountSmallDisk(const std::filesystem::path& folder) {
  if (::unshare(CLONE_NEWNS) != 0) return false;
  // Where "/" is a shared mount, the new one would otherwise spread back to the namespace the
  // child came from.
  if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
  if (::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=64k") != 0) return false;
  // The mount hides the folder's old contents; the current folder must be
  // entered again to be the new file system.
  return ::chdir(folder.c_str()) == 0;
}

void FillDiskLeaving(std::size_t bytesLeft) {
  int fd = ::open("FILL", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const std::string block(4096, 'x');
  off_t size = 0;
  for (ssize_t written; (written = ::write(fd, block.data(), block.size())) > 0;) size += written;
  // With 61440 bytes written and 8192 to leave, FILL shrinks to 53248; a FILL no larger than
  // bytesLeft is emptied.
  if (::ftruncate(fd, size > static_cast<off_t>(bytesLeft) ? size - static_cast<off_t>(bytesLeft) : 0) != 0) {
    size = 0;
  }
  ::close(fd);
}

namespace {

// What the child hands back: the program's status and output, beside the
// files it left, in a folder the private mount does not hide.
constexpr const char* kStatusName = "status";
constexpr const char* kStdoutName = "stdout";
constexpr const char* kStderrName = "stderr";
// Distinct from the body's 0 and from InChild's 254 for a child ended by a signal.
constexpr int kNoMount = 255;

}  // namespace

SmallDiskResult RunOnSmallDisk(const SmallDiskRun& run) {
  ScratchDir disk("small-disk");
  ScratchDir report("small-disk-report");
  std::filesystem::create_directory(report / "files");
  const int status = InChild([&] {
    if (!MountSmallDisk(disk.path())) return kNoMount;
    for (const auto& [name, bytes] : run.files) WriteFileBytes(name, bytes);
    FillDiskLeaving(run.bytesLeft);
    ProgramResult result = RunProgram(run.program, run.script, disk.path(), run.args);
    WriteFileBytes(report / kStatusName, std::to_string(result.exitStatus));
    WriteFileBytes(report / kStdoutName, result.stdoutText);
    WriteFileBytes(report / kStderrName, result.stderrText);
    for (const std::string& name : FileNames(".")) {
      if (name != "FILL") WriteFileBytes(report.path() / "files" / name, ReadFileBytes(name));
    }
    return 0;
  });
  SmallDiskResult result;
  if (status == kNoMount) return result;
  result.mounted = true;
  const std::string exitStatus = ReadFileBytes(report / kStatusName);
  // The time-out flag is not carried over by itself: RunProgram's -1 stands for it, and so does a
  // status file that is missing or empty.
  result.program.exitStatus = exitStatus.empty() ? -1 : std::stoi(exitStatus);
  result.program.timedOut = result.program.exitStatus == -1;
  result.program.stdoutText = ReadFileBytes(report / kStdoutName);
  result.program.stderrText = ReadFileBytes(report / kStderrName);
  for (const std::string& name : FileNames(report.path() / "files")) {
    result.files[name] = ReadFileBytes(report.path() / "files" / name);
  }
  return result;
}

std::vector<std::pair<std::string, std::string>> FaultShimEnv(
    const std::filesystem::path& folder, std::vector<std::pair<std::string, std::string>> settings) {
  // The shim's entries go in front because RunProgram sets the variables in order, so a caller's
  // setting of the same name wins.
  settings.insert(settings.begin(), {{"LD_PRELOAD", FAULT_SHIM_PATH},
                                     {"PXM_FAULT_DIR", std::filesystem::canonical(folder).string()},
                                     {"ASAN_OPTIONS", "verify_asan_link_order=0"}});
  return settings;
}

}  // namespace pxm::test
