// A read of the work file that fails while the editor reads it back: a
// take-back looking for the last record, a bring-back's redraw, or any other
// replay. The preload shim fails each read of the step in turn; every one must
// end in the error report with the device's code and leave the work file as
// the failed call found it, which a second run stopped right before that call
// shows. A failed read is never the end of the records: the take-back it
// interrupts cuts nothing, least of all the picture's own records.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/faults.h"
#include "tests/support/files.h"
#include "tests/support/folders.h"
#include "tests/support/pictures.h"
#include "tests/support/programs.h"

namespace pxm::test {
namespace {

namespace fs = std::filesystem;

const std::string kPicture =
    PictureHeaderBytes("Bild") + CrLfLines({"L", " 10 ", " 10 ", " 200 ", " 120 ", " 4 ", "j", "n", "E", " 300 ",
                                            " 200 ", " 40 ", " 2 ", "set", " 9 ", " 9 ", " 4 "});
// The picture loaded and three points drawn after it.
const std::string kThreePoints = "xbild{Enter}xxx{Right 30}{Down 30} {Right 5} {Right 5} ";

struct RunOutcome {
  ProgramResult result;
  std::string work;       // NEWLINE.DAT afterwards
  std::string picture;    // BILD.PXM afterwards
  std::string errorFile;  // error.dat afterwards
  std::string log;        // the shim's counted calls, one a line
};

// Runs pxedit on the picture with the shim acting on call at (from 1; 0 none).
RunOutcome RunEditor(const std::string& script, long at, const char* mode) {
  ScratchDir dir("pxm-replay-fault");
  ScratchDir logDir("pxm-replay-fault-log");
  WriteFileBytes(dir / "BILD.PXM", kPicture);
  RunOutcome outcome;
  outcome.result = RunProgram(PXEDIT_PATH, script, dir.path(), {},
                              FaultShimEnv(dir.path(), {{"PXM_FAULT_AT", std::to_string(at)},
                                                        {"PXM_FAULT_MODE", mode},
                                                        {"PXM_FAULT_ERRNO", std::to_string(EIO)},
                                                        {"PXM_FAULT_LOG", (logDir / "calls").string()}}));
  outcome.work = ReadFileBytes(dir / "NEWLINE.DAT");
  outcome.picture = ReadFileBytes(dir / "BILD.PXM");
  outcome.errorFile = ReadFileBytes(dir / "error.dat");
  outcome.log = ReadFileBytes(logDir / "calls");
  return outcome;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

struct ReplayFault {
  const char* label;
  std::string before;  // the keys up to the step under test
  std::string step;
};

TEST(ReplayFaultTest, EveryFailedReadEndsInTheErrorReportWithTheWorkFileAsItWas) {
  const std::vector<ReplayFault> rows = {
      {"take-back", kThreePoints, "{Ctrl+Z}"},
      {"take-back into the loaded records", kThreePoints + "{Ctrl+Z}{Ctrl+Z}{Ctrl+Z}", "{Ctrl+Z}"},
      {"take-back after a quick save", kThreePoints + "{F5}", "{Ctrl+Z}"},
      {"bring-back", kThreePoints + "{Ctrl+Z}", "{Ctrl+Y}"},
      {"redraw", kThreePoints, "{F2}"},
      {"help", kThreePoints, "{F1}x"},
      {"fill", kThreePoints, "p"},
      {"settings menu", kThreePoints, "{F3}{Esc}"},
  };
  for (const ReplayFault& row : rows) {
    SCOPED_TRACE(row.label);
    const RunOutcome before = RunEditor(row.before, 0, "fail");
    const RunOutcome done = RunEditor(row.before + row.step, 0, "fail");
    ASSERT_FALSE(done.result.timedOut);
    const std::vector<std::string> calls = Lines(done.log);
    const std::size_t first = Lines(before.log).size();
    // Spare keys answer the error report's wait.
    const std::string session = row.before + row.step + "xx";
    int reads = 0;
    for (std::size_t at = first + 1; at <= calls.size(); ++at) {
      const std::string& call = calls[at - 1];
      if (call.find(" read ") == std::string::npos && call.find(" pread ") == std::string::npos) continue;
      SCOPED_TRACE("call " + call);
      ++reads;
      const RunOutcome stopped = RunEditor(session, static_cast<long>(at), "stop");
      ASSERT_EQ(stopped.result.exitStatus, 99);
      // Up to the failed call the step has either left the records alone or
      // done what was asked of it.
      EXPECT_TRUE(stopped.work == before.work || stopped.work == done.work) << stopped.work;
      const RunOutcome failed = RunEditor(session, static_cast<long>(at), "fail");
      EXPECT_EQ(failed.result.exitStatus, 1) << failed.result.stderrText;
      EXPECT_NE(failed.result.stderrText.find("pxedit: Fehler 57:"), std::string::npos) << failed.result.stderrText;
      EXPECT_EQ(failed.errorFile, ErrorFileBytes(57));
      EXPECT_EQ(failed.work, stopped.work) << "the work file changed after the failed read";
      EXPECT_EQ(failed.picture, stopped.picture);
    }
    EXPECT_GT(reads, 0) << "the step reads nothing:\n" << done.log;
  }
}

}  // namespace
}  // namespace pxm::test
