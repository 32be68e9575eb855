// The work file a user can trust: one editor per folder, held by a lock on
// NEWLINE.DAT that follows the work file through every replacement, and the work
// file a start finds kept as NEWLINE.BAK. In process where the lock of another
// program can be stood in for by a lock of the test's own (open file description
// locks conflict within one process too), end to end for two real editors.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "editor/editor_state.h"
#include "editor/rewrite_header.h"
#include "editor/work_file.h"
#include "picture/record_writer.h"
#include "services/errors.h"
#include "tests/support/editor.h"
#include "tests/support/faults.h"
#include "tests/support/files.h"
#include "tests/support/folders.h"
#include "tests/support/pictures.h"
#include "tests/support/programs.h"

namespace pxm::test {
namespace {

namespace fs = std::filesystem;
using pxm::test::ErrorOf;
using pxm::test::ReadFileBytes;
using pxm::test::WriteFileBytes;

std::string PointRecords(std::initializer_list<PointRecord> points) {
  std::string bytes;
  for (const PointRecord& point : points) AppendRecord(bytes, point);
  return bytes;
}

const std::string kPicture = PictureHeaderBytes("Bild") + PointRecords({{9, 9, 4}});
const std::string kEarlierWork = PictureHeaderBytes("Früher") + PointRecords({{1, 1, 1}, {2, 2, 2}});
const std::string kOlderBackup = PictureHeaderBytes("Älter");

// A lock of another program on the file, stood in for by one of the test's own;
// -1 when it could not be taken.
int LockAsAnother(const char* name) {
  int fd = ::open(name, O_RDWR | O_CLOEXEC);
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  if (fd < 0 || ::fcntl(fd, F_OFD_SETLK, &lock) != 0) {
    if (fd >= 0) ::close(fd);
    return -1;
  }
  return fd;
}

bool LockedByTheEditor(const char* name) {
  int fd = LockAsAnother(name);
  if (fd >= 0) ::close(fd);
  return fd < 0 && fs::exists(name);
}

class WorkFileTest : public EditorFixture {};

TEST_F(WorkFileTest, StartKeepsTheWorkFileItFindsAsTheBackup) {
  struct Row {
    const char* label;
    const char* workFile;  // before the start; nullptr for none
    const char* backup;    // before the start; nullptr for none
    const char* backupAfter;
  };
  const std::string empty;
  const Row rows[] = {
      {"an earlier work file replaces the older backup", kEarlierWork.c_str(), kOlderBackup.c_str(),
       kEarlierWork.c_str()},
      {"an earlier work file, no backup yet", kEarlierWork.c_str(), nullptr, kEarlierWork.c_str()},
      {"no work file: the backup stays", nullptr, kOlderBackup.c_str(), kOlderBackup.c_str()},
      // The name a start cut off before its copy held: nothing in it to keep.
      {"an empty work file: the backup stays", empty.c_str(), kOlderBackup.c_str(), kOlderBackup.c_str()},
      {"nothing at all", nullptr, nullptr, nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    fs::remove("NEWLINE.DAT");
    fs::remove("NEWLINE.BAK");
    if (row.workFile) WriteFileBytes("NEWLINE.DAT", row.workFile);
    if (row.backup) WriteFileBytes("NEWLINE.BAK", row.backup);
    Load(kPicture);
    EXPECT_EQ(ReadFileBytes("NEWLINE.DAT"), kPicture);
    EXPECT_EQ(fs::exists("NEWLINE.BAK"), row.backupAfter != nullptr);
    if (row.backupAfter) {
      EXPECT_EQ(ReadFileBytes("NEWLINE.BAK"), row.backupAfter);
    }
    EXPECT_EQ(fs::hard_link_count("NEWLINE.DAT"), 1u);
    EXPECT_TRUE(LockedByTheEditor("NEWLINE.DAT"));
    // No temporary name is left beside the backup.
    EXPECT_EQ(FileNames(".").size(), row.backupAfter ? 3u : 2u);
  }
}

// A line of the picture the start's copy cannot read (here one too long, behind
// an "end" record, where the load's replay does not read) ends the start with
// its error; the work file keeps the whole records before that line, the line
// ends made CR LF as the copy makes them, and the earlier work file is kept as
// the backup. A picture the replay refuses is never copied.
TEST_F(WorkFileTest, AFailedStartCopyKeepsTheWholeRecordsBeforeTheFailingLine) {
  const std::string header = PictureHeaderBytes("Bild");
  const std::string tooLong(2 << 20, ' ');
  const std::string points = PointRecords({{5, 5, 2}});
  const std::string end = CrLfLines({"end"});
  struct Row {
    const char* label;
    std::string picture;
    std::string workFile;  // after the start
    bool backup;
  };
  const Row rows[] = {
      {"a long line after a record", header + points + end + PointRecords({{6, 6, 2}}) + tooLong + "\r\n",
       header + points + end + PointRecords({{6, 6, 2}}), true},
      {"a long line inside a record", header + end + "set\r\n 6 \r\n" + tooLong + "\r\n 2 \r\n", header + end, true},
      {"a long last line without a line end", header + end + tooLong, header + end, true},
      {"a keyword of its own before it", header + end + "x\r\n" + tooLong, header + end + "x\r\n", true},
      {"a quoted keyword over two lines before it", header + end + "\"a\r\nb\"\r\n" + tooLong,
       header + end + "\"a\r\nb\"\r\n", true},
      {"lone CRs before it", header + end + "set\r 6 \r 6 \r\n 2 \r\n" + tooLong,
       header + end + CrLfLines({"set", " 6 ", " 6 ", " 2 "}), true},
      {"the replay refuses it before the copy", header + points + tooLong, kEarlierWork, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    fs::remove("NEWLINE.DAT");
    fs::remove("NEWLINE.BAK");
    WriteFileBytes("NEWLINE.DAT", kEarlierWork);
    EXPECT_EQ(ErrorOf([&] { Load(row.picture); }), kOutOfStringSpace);
    EXPECT_EQ(ReadFileBytes("NEWLINE.DAT"), row.workFile);
    EXPECT_EQ(fs::exists("NEWLINE.BAK"), row.backup);
    if (row.backup) {
      EXPECT_EQ(ReadFileBytes("NEWLINE.BAK"), kEarlierWork);
    }
    EXPECT_EQ(FileNames(".").size(), row.backup ? 3u : 2u) << "no temporary left";
  }
}

// A start cut off between its backup link and the new work file leaves one file
// under both names; the next start keeps it once, as a file of its own.
TEST_F(WorkFileTest, BackupThatIsASecondNameOfTheWorkFileIsKeptApart) {
  WriteFileBytes("NEWLINE.DAT", kEarlierWork);
  fs::create_hard_link("NEWLINE.DAT", "NEWLINE.BAK");
  Load(kPicture);
  EXPECT_EQ(ReadFileBytes("NEWLINE.BAK"), kEarlierWork);
  EXPECT_EQ(ReadFileBytes("NEWLINE.DAT"), kPicture);
  EXPECT_EQ(fs::hard_link_count("NEWLINE.BAK"), 1u);
  EXPECT_EQ(FileNames("."), (std::vector<std::string>{"BILD.PXM", "NEWLINE.BAK", "NEWLINE.DAT"}));
}

// Another editor's lock, on the work file or on the new one it has just put in
// its place, ends the start with 55 before anything changes.
TEST_F(WorkFileTest, WorkFileLockedByAnotherEndsTheStartWith55AndChangesNothing) {
  WriteFileBytes("NEWLINE.DAT", kEarlierWork);
  WriteFileBytes("NEWLINE.BAK", kOlderBackup);
  WriteFileBytes("BILD.PXM", kPicture);
  int other = LockAsAnother("NEWLINE.DAT");
  ASSERT_GE(other, 0);
  editor.fileName = "BILD.PXM";
  EXPECT_EQ(ErrorOf([] { PrepareEditing(); }), kFileAlreadyOpen);
  AbandonAllChannels();
  ::close(other);
  EXPECT_EQ(ReadFileBytes("NEWLINE.DAT"), kEarlierWork);
  EXPECT_EQ(ReadFileBytes("NEWLINE.BAK"), kOlderBackup);
  EXPECT_EQ(FileNames("."), (std::vector<std::string>{"BILD.PXM", "NEWLINE.BAK", "NEWLINE.DAT"}));
}

// The header rewrite puts a new file under the work file's name; the lock is on
// it before and after, and the work file a second editor would see is held.
TEST_F(WorkFileTest, LockFollowsTheWorkFileThroughTheHeaderRewrite) {
  Load(kPicture);
  struct stat before {};
  ASSERT_EQ(::stat("NEWLINE.DAT", &before), 0);
  editor.title = "Neu";
  During("", [] { RewriteHeader(); });
  struct stat after {};
  ASSERT_EQ(::stat("NEWLINE.DAT", &after), 0);
  EXPECT_NE(after.st_ino, before.st_ino) << "the rewrite makes a new file";
  EXPECT_EQ(FileLine("NEWLINE.DAT", 6), "Neu");
  EXPECT_TRUE(LockedByTheEditor("NEWLINE.DAT"));
  // A second start in the same folder by the same editor keeps its own lock.
  Load(kPicture);
  EXPECT_TRUE(LockedByTheEditor("NEWLINE.DAT"));
}

// A link planted under the work file's name is replaced itself; what it names
// stays as it was.
TEST_F(WorkFileTest, LinkUnderTheWorkFilesNameIsReplacedNotFollowed) {
  WriteFileBytes("notes.txt", "meine Notizen\r\n");
  fs::create_symlink("notes.txt", "NEWLINE.DAT");
  Load(kPicture);
  EXPECT_EQ(ReadFileBytes("notes.txt"), "meine Notizen\r\n");
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status("NEWLINE.DAT")));
  EXPECT_EQ(ReadFileBytes("NEWLINE.DAT"), kPicture);
  EXPECT_FALSE(fs::exists("NEWLINE.BAK"));
}

using Env = std::vector<std::pair<std::string, std::string>>;

// The preload shim set to stop a program (SIGSTOP) at file call at (from 1; 0
// for none) in folder, each call logged to log.
Env HoldingShim(const fs::path& folder, long at, const fs::path& log) {
  return FaultShimEnv(folder, {{"PXM_FAULT_AT", std::to_string(at)},
                               {"PXM_FAULT_MODE", "signal"},
                               {"PXM_FAULT_SIGNAL", std::to_string(SIGSTOP)},
                               {"PXM_FAULT_LOG", log.string()}});
}

// How many file calls pxedit makes on keys (which end without ending it), in a
// folder of their own holding copies of the named files of folder.
long RehearsedFileCalls(const std::string& keys, const fs::path& folder, std::initializer_list<const char*> names,
                        const fs::path& log) {
  ScratchDir rehearsal("pxedit-rehearsal");
  for (const char* name : names) fs::copy_file(folder / name, rehearsal / name);
  EXPECT_EQ(RunProgram(PXEDIT_PATH, keys, rehearsal.path(), {}, HoldingShim(rehearsal.path(), 0, log)).exitStatus, 3);
  const std::string calls = ReadFileBytes(log);
  fs::remove(log);
  return static_cast<long>(std::count(calls.begin(), calls.end(), '\n'));
}

// Starts pxedit in folder on keys, held at file call at; returns its pid once
// it is stopped there, or -1 when it ended before.
pid_t StartEditorHeldAt(const fs::path& folder, const std::string& keys, long at, const fs::path& log) {
  WriteFileBytes(folder / "keys.txt", keys);
  const Env shim = HoldingShim(folder, at, log);
  const pid_t editor = StartHeadless(PXEDIT_PATH, folder, "keys.txt", shim);
  int status = 0;
  const bool held = editor > 0 && ::waitpid(editor, &status, WUNTRACED) == editor && WIFSTOPPED(status);
  fs::remove(folder / "keys.txt");
  return held ? editor : -1;
}

// Two editors in one folder, end to end: A draws on a large HAUS and is held
// just before its quick save (the preload shim stops it at that file call); B
// starts on FARBEN meanwhile and must end with 55 through the error report,
// having changed none of A's files. A then goes on, and its save writes HAUS
// exactly as A drew it.
TEST(TwoEditorsTest, SecondEditorInTheFolderEndsWith55AndTheFirstSavesItsOwnDrawing) {
  ScratchDir dir("pxedit-two");
  ScratchDir logDir("pxedit-two-log");
  std::string haus = PictureHeaderBytes("Haus");
  for (int i = 0; i < 30000; ++i) {
    AppendRecord(haus,
                 PointRecord{static_cast<float>(i % 640), static_cast<float>(i / 640), static_cast<float>(i % 15 + 1)});
  }
  const std::string farben = PictureHeaderBytes("Farben") + PointRecords({{5, 5, 5}});
  WriteFileBytes(dir / "HAUS.PXM", haus);
  WriteFileBytes(dir / "FARBEN.PXM", farben);
  WriteFileBytes(dir / "NEWLINE.DAT", kEarlierWork);
  const std::string load = "xhaus{Enter}xxx";
  const std::string drawing = " {Right} ";
  const std::string drawn = haus + PointRecords({{0, 0, 1}, {1, 0, 1}});
  // The file calls of the start and the drawing, in a folder of their own: A is
  // held at the one after them, the first of the save.
  const long drawingCalls =
      RehearsedFileCalls(load + drawing, dir.path(), {"HAUS.PXM", "NEWLINE.DAT"}, logDir / "calls");
  ASSERT_GT(drawingCalls, 0);
  const pid_t first = StartEditorHeldAt(dir.path(), load + drawing + "{F5}x{Esc}x", drawingCalls + 1, logDir / "calls");
  ASSERT_GT(first, 0) << "A ended before its save";
  int status = 0;
  const std::string backupOfA = ReadFileBytes(dir / "NEWLINE.BAK");
  EXPECT_EQ(backupOfA, kEarlierWork);
  EXPECT_EQ(ReadFileBytes(dir / "NEWLINE.DAT"), drawn);

  ProgramResult second = RunProgram(PXEDIT_PATH, "xfarben{Enter}xxx {Right}xx", dir.path());
  ::kill(first, SIGCONT);
  ASSERT_EQ(::waitpid(first, &status, 0), first);

  EXPECT_EQ(second.exitStatus, 1) << second.stderrText;
  EXPECT_NE(second.stderrText.find("pxedit: Fehler 55: Datei bereits geöffnet"), std::string::npos)
      << second.stderrText;
  EXPECT_EQ(ReadFileBytes(dir / "error.dat"), CrLfLines({" 55 ", " 0 ", "Pixmora", "1.0"}));
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(ReadFileBytes(dir / "HAUS.PXM"), drawn) << "HAUS holds what A drew";
  EXPECT_EQ(ReadFileBytes(dir / "NEWLINE.DAT"), drawn);
  EXPECT_EQ(ReadFileBytes(dir / "NEWLINE.BAK"), backupOfA);
  EXPECT_EQ(ReadFileBytes(dir / "FARBEN.PXM"), farben);
  EXPECT_EQ(FileNames(dir.path()),
            (std::vector<std::string>{"FARBEN.PXM", "HAUS.PXM", "NEWLINE.BAK", "NEWLINE.DAT", "error.dat"}));
}

// A picture a running editor has open is not replaced by pxnew: it ends with
// 55, and the picture and the work file stay as they were, also after a save
// of the editor's has put a new file under the picture's name. The editor is
// held (the preload shim stops it) at its first file call after the keys
// before the hold: before its quick save, and after it.
TEST(TwoEditorsTest, PxnewRefusesAPictureARunningEditorHasOpenWith55) {
  const std::string load = "xhaus{Enter}xxx";
  const std::string newPicture = "xhaus{Enter}Neu{Enter}Leer{Enter}xx";
  const std::string drawn = kPicture + PointRecords({{0, 0, 1}});
  struct Row {
    const char* label;
    std::string beforeHold;
    std::string picture;  // HAUS.PXM while the editor is held
  };
  const Row rows[] = {{"as loaded", load + " ", kPicture}, {"after a quick save", load + " {F5}", drawn}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    ScratchDir dir("pxnew-editor");
    ScratchDir logDir("pxnew-editor-log");
    WriteFileBytes(dir / "HAUS.PXM", kPicture);
    const long calls = RehearsedFileCalls(row.beforeHold, dir.path(), {"HAUS.PXM"}, logDir / "calls");
    ASSERT_GT(calls, 0);
    const pid_t running = StartEditorHeldAt(dir.path(), row.beforeHold + " {Esc}jx", calls + 1, logDir / "calls");
    ASSERT_GT(running, 0) << "the editor ended before its hold";
    int status = 0;
    const std::string workFile = ReadFileBytes(dir / "NEWLINE.DAT");
    EXPECT_EQ(workFile, drawn);

    ProgramResult creator = RunProgram(PXNEW_PATH, newPicture, dir.path());
    EXPECT_EQ(ReadFileBytes(dir / "HAUS.PXM"), row.picture);
    EXPECT_EQ(ReadFileBytes(dir / "NEWLINE.DAT"), workFile);
    ::kill(running, SIGCONT);
    ASSERT_EQ(::waitpid(running, &status, 0), running);
    EXPECT_EQ(creator.exitStatus, 1);
    EXPECT_NE(creator.stderrText.find("pxnew: Fehler 55: Datei bereits geöffnet (HAUS.PXM)"), std::string::npos)
        << creator.stderrText;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    // The editor went on from where it was held and saved what it drew.
    const std::string saved = ReadFileBytes(dir / "HAUS.PXM");
    EXPECT_TRUE(saved.starts_with(drawn) && saved != kPicture) << saved;
    EXPECT_TRUE(ReadFileBytes(dir / "NEWLINE.DAT").starts_with(workFile));
    // Once the editor has ended, the picture is pxnew's to replace.
    EXPECT_EQ(RunProgram(PXNEW_PATH, newPicture, dir.path()).exitStatus, 0);
    EXPECT_TRUE(ReadFileBytes(dir / "HAUS.PXM").ends_with("\r\nNeu\r\nLeer\r\n12\r\n"));
  }
}

// Only a file system without locks (EINVAL, ENOLCK, ENOSYS, EOPNOTSUPP) lets
// the editor run unguarded; any other failure of the lock call ends the start
// in the error report, the picture as it was.
TEST(WorkFileLockTest, OnlyAFileSystemWithoutLocksRunsUnguarded) {
  struct Row {
    int failure;
    int code;  // 0: the session runs and saves
  };
  const Row rows[] = {{EINVAL, 0}, {ENOLCK, 0}, {ENOSYS, 0}, {EOPNOTSUPP, 0},
                      {EIO, 57},   {EBADF, 57}, {EINTR, 57}, {ENOMEM, 7}};
  for (const Row& row : rows) {
    SCOPED_TRACE("errno " + std::to_string(row.failure));
    ScratchDir dir("pxedit-lock-fails");
    WriteFileBytes(dir / "HAUS.PXM", kPicture);
    ProgramResult result =
        RunProgram(PXEDIT_PATH, "xhaus{Enter}xxx {F5}{Esc}xx", dir.path(), {},
                   FaultShimEnv(dir.path(), {{"PXM_FAULT_LOCK_ERRNO", std::to_string(row.failure)}}));
    if (row.code == 0) {
      EXPECT_EQ(result.exitStatus, 0) << result.stderrText;
      EXPECT_EQ(ReadFileBytes(dir / "HAUS.PXM"), kPicture + PointRecords({{0, 0, 1}}));
    } else {
      EXPECT_EQ(result.exitStatus, 1) << result.stderrText;
      EXPECT_NE(result.stderrText.find("pxedit: Fehler " + std::to_string(row.code) + ":"), std::string::npos)
          << result.stderrText;
      EXPECT_EQ(ReadFileBytes(dir / "error.dat"),
                CrLfLines({" " + std::to_string(row.code) + " ", " 0 ", "Pixmora", "1.0"}));
      EXPECT_EQ(ReadFileBytes(dir / "HAUS.PXM"), kPicture);
    }
  }
}

}  // namespace
}  // namespace pxm::test
