// Real I/O errors at every file call of a session: the preload shim fails the
// chosen read, write, sync, truncate, link or rename in the session's folder with
// an errno. Each failure must end the program as designed (the error report with
// its code in pxedit, the error message and status in pxnew and pxrender), and
// leave every file in the folder byte for byte as it was just before the failed
// call, which a second run stopped right before that call shows. The stopped
// runs double as kills at every file call: the picture is then the old one or
// the new one, never a mix.
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "program/program_end.h"
#include "tests/support/faults.h"
#include "tests/support/files.h"
#include "tests/support/folders.h"
#include "tests/support/pictures.h"
#include "tests/support/programs.h"

namespace pxm::test {
namespace {

namespace fs = std::filesystem;
using Files = std::map<std::string, std::string>;

const std::string kLoadBild = "xbild{Enter}xxx";
const std::string kPicture = PictureHeaderBytes("Bild") + CrLfLines({"set", " 9 ", " 9 ", " 4 "});
// A work file and a "TEST.DAT" left by an earlier run, which a failure before
// they are replaced must leave alone.
const std::string kStaleWork = PictureHeaderBytes("Alt") + CrLfLines({"set", " 1 ", " 1 ", " 1 "});
const std::string kStaleTest = PictureHeaderBytes("Noch älter");

constexpr int kEndSignals[] = {SIGTERM, SIGINT, SIGHUP};

struct FaultScenario {
  const char* label = "";
  const char* program = "";
  std::vector<std::string> args = {};
  // The keys before the step under test, and the whole session; failures are
  // injected from the first file call after the prefix on. Spare keys at the end
  // answer the wait of the error report or of the creator's message.
  std::string prefix = {};
  std::string session = {};
  Files start = {};
  int failureStatus = 1;
  std::string message = {};  // on standard error after a failure
  bool errorFile = false;    // pxedit writes "error.dat"
  int faultErrno = EIO;
  int code = 57;
  // Run as nobody on a picture of root's, so it is written in place; in a
  // folder that takes no new files (0755) or in a shared one (01777), where
  // whole copies of the old files lie beside them while they are written.
  bool inPlace = false;
  mode_t inPlaceFolderMode = 0755;
};

std::ostream& operator<<(std::ostream& out, const FaultScenario& scenario) { return out << scenario.label; }

Files FolderFiles(const fs::path& dir) {
  Files files;
  for (const auto& entry : fs::directory_iterator(dir)) {
    files[entry.path().filename().string()] = ReadFileBytes(entry.path());
  }
  return files;
}

// The bytes with the date and time lines of a header blanked: pxnew takes them
// from the clock, which may tick between two runs.
std::string WithoutClock(const std::string& bytes) {
  std::string result;
  std::size_t at = 0;
  for (int line = 1; at < bytes.size(); ++line) {
    std::size_t end = bytes.find("\r\n", at);
    end = end == std::string::npos ? bytes.size() : end + 2;
    result += line == 4 || line == 5 ? "\r\n" : bytes.substr(at, end - at);
    at = end;
  }
  return result;
}

bool SameFiles(const Files& one, const Files& other) {
  if (one.size() != other.size()) return false;
  for (const auto& [name, bytes] : one) {
    if (!other.count(name) || WithoutClock(other.at(name)) != WithoutClock(bytes)) return false;
  }
  return true;
}

std::string Names(const Files& files) {
  std::string names;
  for (const auto& [name, bytes] : files) names += name + " ";
  return names;
}

class FaultInjectionTest : public ::testing::TestWithParam<FaultScenario> {
 protected:
  // Runs the scenario's program on a fresh folder with the start files; at
  // (from 1) names the call to act on, 0 none. Returns the result and sets
  // files to what the folder holds afterwards.
  ProgramResult Run(const std::string& script, long at, const char* mode, Files& files, std::string* log = nullptr) {
    const FaultScenario& scenario = GetParam();
    ScratchDir dir("pxm-fault");
    ScratchDir logDir("pxm-fault-log");
    for (const auto& [name, bytes] : scenario.start) WriteFileBytes(dir / name, bytes);
    std::string program = scenario.program;
    std::vector<std::string> args = scenario.args;
    if (scenario.inPlace) {
      // The picture is root's; the editor's own files are the running user's,
      // as a file of the programs' names of anyone else's is never written.
      for (const auto& [name, bytes] : scenario.start) {
        ::chmod((dir / name).c_str(), 0666);
        const passwd* nobody = ::getpwnam("nobody");
        if (name != "BILD.PXM" && (!nobody || ::chown((dir / name).c_str(), nobody->pw_uid, nobody->pw_gid) != 0)) {
          return {};
        }
      }
      ::chmod(dir.path().c_str(), scenario.inPlaceFolderMode);
      // The log is opened again by the program run as nobody.
      ::chmod(logDir.path().c_str(), 0755);
      WriteFileBytes(logDir / "calls", "");
      ::chmod((logDir / "calls").c_str(), 0666);
      args.insert(args.begin(), {"--reuid=nobody", "--regid=nogroup", "--clear-groups", program});
      program = "setpriv";
    }
    std::vector<std::pair<std::string, std::string>> env =
        FaultShimEnv(dir.path(), {{"PXM_FAULT_AT", std::to_string(at)},
                                  {"PXM_FAULT_MODE", mode},
                                  {"PXM_FAULT_ERRNO", std::to_string(scenario.faultErrno)},
                                  {"PXM_FAULT_LOG", (logDir / "calls").string()},
                                  {"PXM_FAULT_SIGNAL", std::to_string(kEndSignals[at % 3])}});
    if (namedTemporaries_) env.emplace_back("PXM_FAULT_NO_TMPFILE", "1");
    ProgramResult result = RunProgram(program, script, dir.path(), args, env);
    files = FolderFiles(dir.path());
    if (log) *log = ReadFileBytes(logDir / "calls");
    return result;
  }

  static long CallCount(const std::string& log) { return static_cast<long>(std::count(log.begin(), log.end(), '\n')); }
  static std::string CallLine(const std::string& log, long number) {
    std::istringstream in(log);
    std::string line;
    for (long i = 0; i < number && std::getline(in, line);) ++i;
    return line;
  }

  void CheckEveryFileCall();
  void CheckEveryCallInPlace();
  bool namedTemporaries_ = false;
};

// Drops the names of temporary files; returns how many there were.
int WithoutTemporaries(Files& files) {
  int count = 0;
  for (auto file = files.begin(); file != files.end();) {
    if (file->first.starts_with(".")) {
      file = files.erase(file);
      ++count;
    } else {
      ++file;
    }
  }
  return count;
}

// A read of the picture failing in the editor's start-up copy ends it as the
// copy into the work file would: the work file holds the whole records read
// before the failing line (none, the header, or all of the picture), and the
// earlier work file is kept as NEWLINE.BAK.
bool KeptByTheStartCopy(const FaultScenario& scenario, const std::string& call, const Files& before,
                        const Files& after) {
  if (std::string_view(scenario.program) != PXEDIT_PATH || call.find(" read ") == std::string::npos ||
      !call.ends_with("/BILD.PXM") || !before.count("NEWLINE.DAT") || !after.count("NEWLINE.DAT")) {
    return false;
  }
  const std::string& kept = after.at("NEWLINE.DAT");
  if (kept != "" && kept != PictureHeaderBytes("Bild") && kept != kPicture) return false;
  Files expected = before;
  expected["NEWLINE.DAT"] = kept;
  expected["NEWLINE.BAK"] = before.at("NEWLINE.DAT");
  return after == expected;
}

void FaultInjectionTest::CheckEveryFileCall() {
  const FaultScenario& scenario = GetParam();
  if (scenario.inPlace) {
    CheckEveryCallInPlace();
    return;
  }
  Files untouched;
  std::string prefixLog;
  if (!scenario.prefix.empty()) Run(scenario.prefix, 0, "fail", untouched, &prefixLog);
  Files finished;
  std::string log;
  ProgramResult whole = Run(scenario.session, 0, "fail", finished, &log);
  ASSERT_FALSE(whole.timedOut);
  const long first = CallCount(prefixLog) + 1;
  const long last = CallCount(log);
  ASSERT_GT(last, first) << log;

  // Every new file reaches the disk before it takes its name, but for the
  // header rewrite's scratch file TEST.DAT (only the work file copied from it
  // needs to outlive a power cut) and the backup of the work file, which is no
  // new file but a second name of the old one.
  bool synced = false;
  for (long at = 1; at <= last; ++at) {
    const std::string line = CallLine(log, at);
    if (line.find(" fsync ") != std::string::npos) synced = true;
    if (line.find(" rename ") != std::string::npos && !line.ends_with(" NEWLINE.BAK")) {
      const bool scratch = line.ends_with("/TEST.DAT") || line.ends_with(" TEST.DAT");
      EXPECT_TRUE(synced || scratch) << "not synced before " << line;
      synced = false;
    }
  }

  const std::string errorFile = CrLfLines({" " + std::to_string(scenario.code) + " ", " 0 ", "Pixmora", "1.0"});
  for (long at = first; at <= last; ++at) {
    SCOPED_TRACE("call " + CallLine(log, at));
    Files before;
    ASSERT_EQ(Run(scenario.session, at, "stop", before).exitStatus, 99);
    // A kill at this call: each file is whole, as it was or as it became. Only a
    // kill between a new file's two names leaves it under a temporary one (the
    // next write of that target removes it), and then it is the whole new file.
    const bool renaming = CallLine(log, at).find(" rename ") != std::string::npos;
    for (auto file = before.begin(); file != before.end();) {
      const auto& [name, bytes] = *file;
      if (name.starts_with(".") && !namedTemporaries_) {
        EXPECT_TRUE(renaming) << name << " left by a kill outside the rename";
        // The temporary's name does not tell its target; the rename cut off does.
        // The work file grows by records after it is made.
        const std::string target = fs::path(CallLine(log, at).substr(CallLine(log, at).rfind(' ') + 1)).filename();
        EXPECT_TRUE(finished.count(target) && WithoutClock(finished.at(target)).starts_with(WithoutClock(bytes)) &&
                    (target == "NEWLINE.DAT" || finished.at(target).size() == bytes.size()))
            << name << " is not whole";
      }
      if (name.starts_with(".")) {
        file = before.erase(file);
        continue;
      }
      const bool asAtStart = scenario.start.count(name) && scenario.start.at(name) == bytes;
      const bool asAtEnd = finished.count(name) && WithoutClock(finished.at(name)) == WithoutClock(bytes);
      if (name != "NEWLINE.DAT") {
        EXPECT_TRUE(asAtStart || asAtEnd) << name << " is a mix";
      }
      ++file;
    }

    Files after;
    ProgramResult failed = Run(scenario.session, at, "fail", after);
    EXPECT_EQ(failed.exitStatus, scenario.failureStatus) << failed.stderrText;
    EXPECT_NE(failed.stderrText.find(scenario.message), std::string::npos) << failed.stderrText;
    if (scenario.errorFile) {
      EXPECT_EQ(after["error.dat"], errorFile);
      after.erase("error.dat");
    }
    if (after != before && KeptByTheStartCopy(scenario, CallLine(log, at), before, after)) {
      // The one designed change: see KeptByTheStartCopy.
    } else {
      EXPECT_EQ(Names(after), Names(before));
      EXPECT_TRUE(after == before) << "a file changed by the failed call";
    }

    // A signal at this call ends the program like a power cut, its temporary
    // file removed. One that comes while a new file takes its names (the link
    // and the rename) waits until the file has its target's name.
    Files signalled;
    ProgramResult ended = Run(scenario.session, at, "signal", signalled);
    EXPECT_EQ(ended.exitStatus, kSwitchedOffStatus) << ended.stderrText;
    EXPECT_EQ(WithoutTemporaries(signalled), 0) << "temporary file left by the signal";
    const bool linking = CallLine(log, at).find(" linkat ") != std::string::npos;
    const long resumeAt = at + (linking ? 2 : renaming ? 1 : 0);
    Files next = before;
    if (resumeAt > last) {
      next = finished;
    } else if (resumeAt > at) {
      ASSERT_EQ(Run(scenario.session, resumeAt, "stop", next).exitStatus, 99);
    }
    WithoutTemporaries(next);
    EXPECT_TRUE(SameFiles(signalled, next)) << "files other than at the signal";
  }
}

// Written in place, a file is a mix while it is written; a failure or a signal
// puts its old bytes back, so each file afterwards is as it was at the start or
// as the whole session left it (the work file also as made at start-up).
void FaultInjectionTest::CheckEveryCallInPlace() {
  const FaultScenario& scenario = GetParam();
  if (!CanRunAsNobody()) GTEST_SKIP() << "needs root to run the editor as nobody";
  Files finished;
  std::string log;
  ASSERT_FALSE(Run(scenario.session, 0, "fail", finished, &log).timedOut);
  ASSERT_EQ(finished.at("BILD.PXM"), finished.at("NEWLINE.DAT")) << "the session saves in place";
  ASSERT_GT(CallCount(log), 10) << log;
  // Where the folder takes new files, the start keeps the old work file as the
  // backup, whole.
  auto whole = [&](const std::string& name, const std::string& bytes) {
    if (name == "NEWLINE.BAK") return bytes == scenario.start.at("NEWLINE.DAT");
    const std::string& end = finished.at(name);
    return bytes == scenario.start.at(name) || bytes == end ||
           (name == "NEWLINE.DAT" && bytes.size() >= kPicture.size() && end.starts_with(bytes) &&
            end.substr(bytes.size()).starts_with("set\r\n"));
  };
  const std::string errorFile = CrLfLines({" " + std::to_string(scenario.code) + " ", " 0 ", "Pixmora", "1.0"});
  for (long at = 1; at <= CallCount(log); ++at) {
    SCOPED_TRACE("call " + CallLine(log, at));
    // Where the folder takes the copies, a kill leaves each file whole, or a
    // whole copy of its old bytes beside it; a copy is never cut short, though
    // without unnamed files a kill may leave its temporary (mark '-'), which
    // the next save removes.
    Files killed;
    if ((scenario.inPlaceFolderMode & S_IWOTH) != 0) {
      ASSERT_EQ(Run(scenario.session, at, "stop", killed).exitStatus, 99);
    }
    std::vector<std::string> copies;
    for (const auto& [name, bytes] : killed) {
      if (name.starts_with(".pxm-") && name.size() == 20 && name[13] == '~') copies.push_back(bytes);
    }
    for (const auto& [name, bytes] : killed) {
      if (name.starts_with(".") || name == "error.dat") continue;
      EXPECT_TRUE(whole(name, bytes) || std::count(copies.begin(), copies.end(), scenario.start.at(name)) > 0)
          << name << " is a mix without a copy";
    }
    // The files the session writes in place all hold bytes, so an empty copy
    // is a cut one.
    for (const std::string& copy : copies) {
      EXPECT_TRUE(std::any_of(scenario.start.begin(), scenario.start.end(), [&](const auto& file) {
        return !file.second.empty() && file.second == copy;
      })) << "a copy that is no whole old file";
    }
    Files after;
    ProgramResult failed = Run(scenario.session, at, "fail", after);
    EXPECT_EQ(failed.exitStatus, scenario.failureStatus) << failed.stderrText;
    EXPECT_NE(failed.stderrText.find(scenario.message), std::string::npos) << failed.stderrText;
    EXPECT_EQ(after["error.dat"], errorFile);
    after.erase("error.dat");
    Files signalled;
    EXPECT_EQ(Run(scenario.session, at, "signal", signalled).exitStatus, kSwitchedOffStatus);
    signalled.erase("error.dat");
    // Written in place, the start-up copy keeps no backup; the whole records it
    // keeps after a failed read may be fewer than the picture's.
    const bool startCopyRead = std::string_view(scenario.program) == PXEDIT_PATH &&
                               CallLine(log, at).find(" read ") != std::string::npos &&
                               CallLine(log, at).ends_with("/BILD.PXM");
    for (const Files* files : {&after, &signalled}) {
      Files started = *files;
      started.erase("NEWLINE.BAK");
      EXPECT_EQ(started.size(), scenario.start.size() - 1) << Names(*files);
      for (const auto& [name, bytes] : *files) {
        const bool keptRecords = files == &after && startCopyRead && name == "NEWLINE.DAT" &&
                                 (bytes.empty() || bytes == PictureHeaderBytes("Bild"));
        EXPECT_TRUE(whole(name, bytes) || keptRecords) << name << " is a mix";
      }
    }
  }
}

TEST_P(FaultInjectionTest, EveryFailedFileCallEndsAsDesignedAndLeavesTheFilesAsTheyWere) { CheckEveryFileCall(); }

// Where the file system has no unnamed files the new file is written under a
// temporary name; failures and signals at every call remove it.
TEST_P(FaultInjectionTest, WithNamedTemporariesFailuresAndSignalsLeaveNoneBehind) {
  const FaultScenario& scenario = GetParam();
  if (scenario.inPlace && (scenario.inPlaceFolderMode & S_IWOTH) == 0) {
    GTEST_SKIP() << "a folder that takes no new files takes no temporaries either";
  }
  namedTemporaries_ = true;
  CheckEveryFileCall();
}

std::vector<FaultScenario> Scenarios() {
  // The old work file is longer than the new one, so that a copy cut short in
  // place would leave its tail behind.
  const Files kInPlaceStart = {
      {"BILD.PXM", kPicture},
      {"NEWLINE.DAT", kStaleWork + CrLfLines({"set", " 2 ", " 2 ", " 2 ", "set", " 3 ", " 3 ", " 3 "})},
      {"error.dat", ""}};
  const Files editorStart = {{"BILD.PXM", kPicture}, {"NEWLINE.DAT", kStaleWork}, {"TEST.DAT", kStaleTest}};
  const std::string editorMessage = "pxedit: Fehler 57:";
  const std::string newPicture = "xhaus{Enter}Haus{Enter}Ein Test{Enter}xx";
  auto editorRow = [&](const char* label, std::string prefix, std::string session) {
    return FaultScenario{.label = label,
                         .program = PXEDIT_PATH,
                         .prefix = std::move(prefix),
                         .session = std::move(session),
                         .start = editorStart,
                         .failureStatus = 1,
                         .message = editorMessage,
                         .errorFile = true,
                         .faultErrno = EIO,
                         .code = 57};
  };
  auto inPlaceRow = [&](const char* label, mode_t folderMode) {
    return FaultScenario{.label = label,
                         .program = PXEDIT_PATH,
                         .session = kLoadBild + " {F5}xx",
                         .start = kInPlaceStart,
                         .failureStatus = 1,
                         .message = editorMessage,
                         .errorFile = true,
                         .faultErrno = EIO,
                         .code = 57,
                         .inPlace = true,
                         .inPlaceFolderMode = folderMode};
  };
  auto pxnewRow = [&](const char* label, int faultErrno, int code) {
    return FaultScenario{.label = label,
                         .program = PXNEW_PATH,
                         .session = newPicture,
                         .start = {{"HAUS.PXM", kPicture}},
                         .failureStatus = 1,
                         .message = "pxnew: Fehler " + std::to_string(code) + ":",
                         .errorFile = false,
                         .faultErrno = faultErrno,
                         .code = code};
  };
  auto pxrenderRow = [&](const char* label, std::vector<std::string> args, const char* output) {
    return FaultScenario{.label = label,
                         .program = PXRENDER_PATH,
                         .args = std::move(args),
                         .start = {{"BILD.PXM", kPicture}, {output, "old"}},
                         .failureStatus = 1,
                         .message = "pxrender: Fehler 57 ",
                         .errorFile = false,
                         .faultErrno = EIO,
                         .code = 57};
  };
  FaultScenario largeRewrite =
      editorRow("header_rewrite_large", kLoadBild + " ", kLoadBild + " {F3}1Neu{Enter}{Esc}xx");
  for (int record = 0; record < 8000; ++record)
    largeRewrite.start["BILD.PXM"] += CrLfLines({"set", " 9 ", " 9 ", " 4 "});
  return {
      // The load, the work-file copy at start-up, a record, the quick save.
      editorRow("quick_save", "", kLoadBild + " {F5}xx"),
      editorRow("exit_j", kLoadBild + " ", kLoadBild + " {Esc}jxx"),
      editorRow("exit_u", kLoadBild + " ", kLoadBild + " {Esc}uneu{Enter}xx"),
      editorRow("menu_save_as", kLoadBild + " ", kLoadBild + " {F3}4neu{Enter}x{Esc}xx"),
      // Leaving the menu after a new title rewrites the header through TEST.DAT.
      editorRow("header_rewrite", kLoadBild + " ", kLoadBild + " {F3}1Neu{Enter}{Esc}xx"),
      // A work file longer than one read: the new work file and TEST.DAT are
      // copied in the kernel side by side, on two threads.
      largeRewrite,
      pxnewRow("pxnew", EIO, 57),
      pxnewRow("pxnew_disk_full", ENOSPC, 61),
      inPlaceRow("in_place_quick_save", 0755),
      inPlaceRow("in_place_shared_quick_save", 01777),
      pxrenderRow("pxrender_png", {"BILD.PXM", "out.png"}, "out.png"),
      pxrenderRow("pxrender_gif", {"--timelapse", "BILD.PXM", "out.gif"}, "out.gif"),
  };
}

INSTANTIATE_TEST_SUITE_P(Sessions, FaultInjectionTest, ::testing::ValuesIn(Scenarios()),
                         [](const ::testing::TestParamInfo<FaultScenario>& row) { return row.param.label; });

}  // namespace
}  // namespace pxm::test
