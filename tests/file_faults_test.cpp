// Real file-system failures that the three programs meet by name: something other
// than a plain file under a picture's name (a FIFO, a socket, a device, a loop of
// links), a user without the right to read or write, and a full disk. Each ends
// in the program's own error (the report and "error.dat" in pxedit, the message
// in pxnew and pxrender) at once, and leaves the files as they were.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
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

const std::string kPicture = PictureHeaderBytes("Bild") + CrLfLines({"set", " 9 ", " 9 ", " 4 "});
const std::string kPointRecord = CrLfLines({"set", " 0 ", " 0 ", " 1 "});

// Makes the thing named under the given name in dir; the socket stays bound
// for the test's life.
struct NoPlainFile {
  const char* label;
  std::function<void(const fs::path&)> make;
};

void MakeSocket(const fs::path& path) {
  int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
}

const NoPlainFile kNoPlainFiles[] = {
    {"FIFO", [](const fs::path& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0); }},
    {"socket", MakeSocket},
    // Reading /dev/zero would never reach the end.
    {"device", [](const fs::path& path) { fs::create_symlink("/dev/zero", path); }},
    {"loop of links",
     [](const fs::path& path) {
       fs::create_symlink(path.filename().string() + ".2", path);
       fs::create_symlink(path.filename(), path.string() + ".2");
     }},
};

constexpr auto kTimeLimit = std::chrono::seconds(10);

TEST(FileFaultsTest, NoPlainFileUnderAPicturesNameEndsInError75WithoutWaiting) {
  for (const NoPlainFile& kind : kNoPlainFiles) {
    SCOPED_TRACE(kind.label);
    {
      ScratchDir dir("faults-edit");
      kind.make(dir / "FIFO.PXM");
      ProgramResult result = RunProgram(PXEDIT_PATH, "xfifo{Enter}x", dir.path(), {}, {}, kTimeLimit);
      EXPECT_EQ(result.exitStatus, 1) << "pxedit " << result.stderrText;
      EXPECT_EQ(ReadFileBytes(dir / "error.dat"), ErrorFileBytes(75));
      EXPECT_FALSE(fs::exists(dir / "NEWLINE.DAT"));
    }
    {
      ScratchDir dir("faults-render");
      kind.make(dir / "FIFO.PXM");
      ProgramResult result = RunProgram(PXRENDER_PATH, "", dir.path(), {"FIFO.PXM", "out.png"}, {}, kTimeLimit);
      EXPECT_EQ(result.exitStatus, 1);
      EXPECT_EQ(result.stderrText,
                "pxrender: Fehler 75 (Fehler beim Pfad- oder Dateizugriff) beim Öffnen von FIFO.PXM\n");
      EXPECT_FALSE(fs::exists(dir / "out.png"));
    }
    {
      ScratchDir dir("faults-new");
      kind.make(dir / "FIFO.PXM");
      ProgramResult result = RunProgram(PXNEW_PATH, "xfifo{Enter}T{Enter}D{Enter}xx", dir.path(), {}, {}, kTimeLimit);
      EXPECT_EQ(result.exitStatus, 1);
      EXPECT_NE(result.stderrText.find("pxnew: Fehler 75: Fehler beim Pfad- oder Dateizugriff (FIFO.PXM)"),
                std::string::npos)
          << result.stderrText;
      EXPECT_FALSE(fs::is_regular_file(fs::symlink_status(dir / "FIFO.PXM")));
    }
  }
}

// A program working in a folder that was removed meets a missing path, 76, for
// the picture it reads and the one it writes alike.
TEST(FileFaultsTest, RemovedWorkingFolderEndsInError76) {
  struct Row {
    const char* program;
    std::vector<std::string> args;
    std::string script;
    int exitStatus;  // pxedit's report cannot write "error.dat" there: 2
    std::string message;
  };
  const Row rows[] = {
      {PXEDIT_PATH, {}, "xbild{Enter}x", 2, "pxedit: Fehler 76: Pfad nicht gefunden"},
      {PXNEW_PATH, {}, "xhaus{Enter}T{Enter}D{Enter}xx", 1, "pxnew: Fehler 76: Pfad nicht gefunden (HAUS.PXM)"},
      {PXRENDER_PATH,
       {"BILD.PXM", "out.png"},
       "",
       1,
       "pxrender: Fehler 76 (Pfad nicht gefunden) beim Öffnen von BILD.PXM\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.program);
    ScratchDir dir("faults-gone");
    std::vector<std::string> args = {"-c", "mkdir gone && cd gone && rmdir ../gone && exec \"$0\" \"$@\"", row.program};
    args.insert(args.end(), row.args.begin(), row.args.end());
    ProgramResult result = RunProgram("sh", row.script, dir.path(), args);
    EXPECT_EQ(result.exitStatus, row.exitStatus) << result.stderrText;
    EXPECT_NE(result.stderrText.find(row.message), std::string::npos) << result.stderrText;
    EXPECT_TRUE(fs::is_empty(dir.path()));
  }
}

// As the user nobody, who may neither read nor write what root made private.
ProgramResult RunAsNobody(const char* program, const std::string& script, const fs::path& dir,
                          std::vector<std::string> args = {}) {
  std::vector<std::string> wrapped = {"--reuid=nobody", "--regid=nogroup", "--clear-groups", program};
  wrapped.insert(wrapped.end(), args.begin(), args.end());
  return RunProgram("setpriv", script, dir, wrapped);
}

TEST(FileFaultsTest, WithoutTheRightToReadOrWriteEachProgramEndsInError70) {
  if (!CanRunAsNobody()) GTEST_SKIP() << "needs root to run the programs as nobody";
  struct Row {
    const char* label;
    mode_t folderMode;
    mode_t pictureMode;
    bool oldPng;  // an older out.png, mode 0444, in the folder
    const char* program;
    std::vector<std::string> args;
    std::string script;
    std::string message;        // expected on standard error
    std::string workFileAfter;  // "" when no work file may be made
    int exitStatus;             // 2: pxedit's report could not write "error.dat"
  };
  const std::string load = "xbild{Enter}xxx";
  const Row rows[] = {
      {"pxedit, a read-only picture saved with F5",
       0777,
       0444,
       false,
       PXEDIT_PATH,
       {},
       load + " {F5}x",
       "pxedit: Fehler 70: Zugriff verweigert",
       kPicture + kPointRecord,
       1},
      {"pxedit, a folder that takes no work file",
       0755,
       0644,
       false,
       PXEDIT_PATH,
       {},
       load + "x",
       "pxedit: Fehler 70: Zugriff verweigert",
       "",
       2},
      {"pxrender, an unreadable picture",
       0777,
       0600,
       false,
       PXRENDER_PATH,
       {"BILD.PXM", "out.png"},
       "",
       "pxrender: Fehler 70 (Zugriff verweigert) beim Öffnen von BILD.PXM\n",
       "",
       1},
      {"pxrender, a folder that takes no PNG",
       0755,
       0644,
       false,
       PXRENDER_PATH,
       {"BILD.PXM", "out.png"},
       "",
       "pxrender: Fehler 70 (Zugriff verweigert) beim Schreiben von out.png\n",
       "",
       1},
      // The rename would replace a PNG its user may not write.
      {"pxrender, a read-only older PNG",
       0777,
       0644,
       true,
       PXRENDER_PATH,
       {"BILD.PXM", "out.png"},
       "",
       "pxrender: Fehler 70 (Zugriff verweigert) beim Schreiben von out.png\n",
       "",
       1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    ScratchDir dir("faults-rights");
    WriteFileBytes(dir / "BILD.PXM", kPicture);
    ::chmod((dir / "BILD.PXM").c_str(), row.pictureMode);
    if (row.oldPng) {
      WriteFileBytes(dir / "out.png", "older");
      ::chmod((dir / "out.png").c_str(), 0444);
    }
    ::chmod(dir.path().c_str(), row.folderMode);
    ProgramResult result = RunAsNobody(row.program, row.script, dir.path(), row.args);
    EXPECT_EQ(result.exitStatus, row.exitStatus) << result.stderrText;
    EXPECT_NE(result.stderrText.find(row.message), std::string::npos) << result.stderrText;
    EXPECT_EQ(ReadFileBytes(dir / "BILD.PXM"), kPicture);
    if (row.program == std::string(PXEDIT_PATH) && row.folderMode == 0777) {
      EXPECT_EQ(ReadFileBytes(dir / "error.dat"), ErrorFileBytes(70));
    }
    EXPECT_EQ(ReadFileBytes(dir / "NEWLINE.DAT"), row.workFileAfter);
    EXPECT_EQ(ReadFileBytes(dir / "out.png"), row.oldPng ? "older" : "");
    for (const std::string& name : FileNames(dir.path())) EXPECT_FALSE(name.starts_with(".")) << name;
  }
}

// A shared folder as /tmp is (1777, root's) where another user planted links
// under the names the programs write, all naming a file of a third folder. The
// names the programs choose get a file of their own in place of the link; the
// names a user typed are not followed, so the write ends in 70. The linked file
// and the temporary-looking file beside it stay as they were.
TEST(FileFaultsTest, LinksPlantedInASharedFolderLeaveTheFileTheyNameAlone) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to plant links as another user";
  struct Row {
    const char* link;
    const char* program;
    std::vector<std::string> args;
    std::string script;
    std::string message;  // "" for a session without an error
    bool programsName;    // else a name the user typed
  };
  const std::string load = "xbild{Enter}xxx";
  const Row rows[] = {
      {"NEWLINE.DAT", PXEDIT_PATH, {}, load + " {F5}xx", "", true},
      {"TEST.DAT", PXEDIT_PATH, {}, load + " {F3}1Neu{Enter}{Esc}xx", "", true},
      {"error.dat", PXEDIT_PATH, {}, "xfehlt{Enter}xx", "pxedit: Fehler 53", true},
      {"NEU.PXM", PXEDIT_PATH, {}, load + " {F3}4neu{Enter}x{Esc}xx", "pxedit: Fehler 70", false},
      {"out.png",
       PXRENDER_PATH,
       {"BILD.PXM", "out.png"},
       "",
       "pxrender: Fehler 70 (Zugriff verweigert) beim Schreiben von out.png\n",
       false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.link);
    ScratchDir dir("faults-shared");
    fs::create_directory(dir / "shared");
    ::chmod((dir / "shared").c_str(), 01777);
    fs::create_directory(dir / "victim");
    WriteFileBytes(dir / "victim/notes.txt", "notes");
    WriteFileBytes(dir / "victim/.notes.txt.a1B2c3", "mine");
    WriteFileBytes(dir / "shared/BILD.PXM", kPicture);
    const fs::path link = dir / "shared" / row.link;
    fs::create_symlink("../victim/notes.txt", link);
    ASSERT_EQ(::lchown(link.c_str(), 4242, 4242), 0);
    ASSERT_EQ(::lchown((dir / "victim/.notes.txt.a1B2c3").c_str(), 4242, 4242), 0);
    ProgramResult result = RunProgram(row.program, row.script, dir / "shared", row.args, {}, kTimeLimit);
    if (row.message.empty()) {
      EXPECT_EQ(result.stderrText.find("Fehler"), std::string::npos) << result.stderrText;
    } else {
      EXPECT_NE(result.stderrText.find(row.message), std::string::npos) << result.stderrText;
    }
    EXPECT_EQ(fs::is_symlink(link), !row.programsName);
    EXPECT_EQ(ReadFileBytes(dir / "victim/notes.txt"), "notes");
    EXPECT_EQ(ReadFileBytes(dir / "victim/.notes.txt.a1B2c3"), "mine");
    EXPECT_EQ(FileNames(dir / "victim").size(), 2u);
  }
}

// Another user's link as a folder of a path in a shared folder (sticky/out ->
// ../rootdir) leads no output of pxrender and no picture of pxedit anywhere:
// the rule for links holds at every step of the path, not only the last. The
// same link of the user's own is followed.
TEST(FileFaultsTest, AnotherUsersFolderLinkOnAnyStepOfAPathIsRefusedWith70) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to plant links as another user";
  struct Row {
    const char* label;
    const char* program;
    std::vector<std::string> args;
    std::string script;
    std::string message;
    int refusedStatus;
    std::vector<std::string> writtenByOwnLink;  // in rootdir, beside HAUS.PXM
  };
  const Row rows[] = {
      {"pxrender FILE",
       PXRENDER_PATH,
       {"HAUS.PXM", "sticky/out/HAUS.png"},
       "",
       "pxrender: Fehler 70 (Zugriff verweigert) beim Schreiben von sticky/out/HAUS.png\n",
       1,
       {"HAUS.png"}},
      {"pxrender --outdir",
       PXRENDER_PATH,
       {"--outdir", "sticky/out", "HAUS.PXM"},
       "",
       "pxrender: Fehler 70 (Zugriff verweigert) beim Öffnen von sticky/out\n",
       1,
       {"HAUS.png"}},
      {"pxrender --thumbnail",
       PXRENDER_PATH,
       {"--thumbnail", "64", "HAUS.PXM", "sticky/out/T.png"},
       "",
       "pxrender: Fehler 70 (Zugriff verweigert) beim Schreiben von sticky/out/T.png\n",
       1,
       {"T.png"}},
      {"pxedit PICTURE and F5",
       PXEDIT_PATH,
       {"sticky/out/HAUS.PXM"},
       "xxx {F5}{Esc}x",
       "pxedit: sticky/out/: Fehler 70: Zugriff verweigert\n",
       2,
       {"NEWLINE.DAT"}},
  };
  for (const Row& row : rows) {
    for (uid_t linkOwner : {4242u, 0u}) {
      SCOPED_TRACE(std::string(row.label) + (linkOwner == 0 ? ", the user's own link" : ", another user's link"));
      ScratchDir dir("faults-folder-link");
      fs::create_directory(dir / "sticky");
      ::chmod((dir / "sticky").c_str(), 01777);
      fs::create_directory(dir / "rootdir");
      WriteFileBytes(dir / "HAUS.PXM", kPicture);
      WriteFileBytes(dir / "rootdir/HAUS.PXM", kPicture);
      fs::create_symlink("../rootdir", dir / "sticky/out");
      ASSERT_EQ(::lchown((dir / "sticky/out").c_str(), linkOwner, linkOwner), 0);
      ProgramResult result = RunProgram(row.program, row.script, dir.path(), row.args, {}, kTimeLimit);
      std::vector<std::string> expected = {"HAUS.PXM"};
      if (linkOwner == 0) {
        EXPECT_EQ(result.exitStatus, 0) << result.stderrText;
        expected.insert(expected.end(), row.writtenByOwnLink.begin(), row.writtenByOwnLink.end());
      } else {
        EXPECT_EQ(result.exitStatus, row.refusedStatus);
        EXPECT_EQ(result.stderrText, row.message);
      }
      EXPECT_EQ(FileNames(dir / "rootdir"), expected);
      if (linkOwner != 0) {
        EXPECT_EQ(ReadFileBytes(dir / "rootdir/HAUS.PXM"), kPicture);
      }
    }
  }
}

// Another user's folder on the path (sticky/evil/out, evil being theirs) that
// they rename away and replace by a link to a folder of root's after the rule
// was applied, while the program writes, leads nothing there: every later call
// goes through the folder the rule was applied to, so the output lands in it.
TEST(FileFaultsTest, AFolderSwappedForALinkWhileWritingLeadsNoWriteThroughIt) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to plant links as another user";
  struct Row {
    const char* label;
    const char* program;
    std::vector<std::string> args;
    std::string script;
    std::string written;  // in the folder renamed away
  };
  const Row rows[] = {
      {"pxrender FILE", PXRENDER_PATH, {"HAUS.PXM", "sticky/evil/out/HAUS.png"}, "", "HAUS.png"},
      {"pxrender --outdir", PXRENDER_PATH, {"--outdir", "sticky/evil/out", "HAUS.PXM"}, "", "HAUS.png"},
      {"pxrender --thumbnail", PXRENDER_PATH, {"--thumbnail", "64", "HAUS.PXM", "sticky/evil/out/T.png"}, "", "T.png"},
      {"pxedit PICTURE and F5", PXEDIT_PATH, {"sticky/evil/out/HAUS.PXM"}, "xxx {F5}{Esc}x", "NEWLINE.DAT"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    ScratchDir dir("faults-folder-swap");
    const fs::path root = fs::canonical(dir.path());
    fs::create_directories(root / "sticky/evil/out");
    ::chmod((root / "sticky").c_str(), 01777);
    fs::create_directory(root / "rootdir");
    WriteFileBytes(root / "HAUS.PXM", kPicture);
    WriteFileBytes(root / "sticky/evil/out/HAUS.PXM", kPicture);
    WriteFileBytes(root / "rootdir/HAUS.PXM", kPicture);
    ASSERT_EQ(::chown((root / "sticky/evil").c_str(), 4242, 4242), 0);
    ASSERT_EQ(::chown((root / "sticky/evil/out").c_str(), 4242, 4242), 0);
    // At the first read or write in out, after every check of the path.
    const std::string evil = (root / "sticky/evil").string();
    const std::string swap = "mv " + evil + "/out " + evil + "/away && ln -s " + (root / "rootdir").string() + " " +
                             evil + "/out && chown -h 4242:4242 " + evil + "/out";
    ProgramResult result = RunProgram(
        row.program, row.script, root, row.args,
        FaultShimEnv(evil + "/out", {{"PXM_FAULT_AT", "1"}, {"PXM_FAULT_MODE", "run"}, {"PXM_FAULT_RUN", swap}}),
        kTimeLimit);
    ASSERT_TRUE(fs::is_symlink(root / "sticky/evil/out")) << "the folder was not swapped";
    EXPECT_EQ(result.exitStatus, 0) << result.stderrText;
    EXPECT_EQ(FileNames(root / "rootdir"), std::vector<std::string>{"HAUS.PXM"});
    EXPECT_EQ(ReadFileBytes(root / "rootdir/HAUS.PXM"), kPicture);
    EXPECT_TRUE(fs::exists(root / "sticky/evil/away" / row.written));
  }
}

// Another user's file, or a second name of a file, planted under a name the
// programs choose (NEWLINE.DAT, NEWLINE.BAK, TEST.DAT, error.dat) is never
// written, and never lends its owner or mode: it is replaced by a new file of
// the running user's, with the user's own mode. What a hard link names stays
// as it was. Where the folder keeps another's file (a sticky folder, run as
// nobody), the start ends in the error report with nothing else written.
TEST(FileFaultsTest, TheProgramsOwnNamesAreAlwaysTheUsersOwnNewFiles) {
  if (!CanRunAsNobody()) GTEST_SKIP() << "needs root to own files as other users";
  struct Row {
    const char* name;
    std::string script;
    bool hardLink;  // else another user's file
  };
  const std::string load = "xbild{Enter}xxx";
  const Row rows[] = {
      {"NEWLINE.DAT", load + " {F5}{Esc}x", false},
      {"NEWLINE.DAT", load + " {F5}{Esc}x", true},
      {"NEWLINE.BAK", load + " {F5}{Esc}x", false},
      {"TEST.DAT", load + " {F3}1Neu{Enter}{Esc}{F5}{Esc}x", false},
      {"TEST.DAT", load + " {F3}1Neu{Enter}{Esc}{F5}{Esc}x", true},
      {"error.dat", "xfehlt{Enter}xx", false},
      {"error.dat", "xfehlt{Enter}xx", true},
  };
  const mode_t mask = ::umask(022);
  ::umask(mask);
  const std::string planted = PictureHeaderBytes("Fremd") + kPointRecord;
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.name) + (row.hardLink ? ", a hard link" : ", another user's file"));
    ScratchDir dir("faults-own-names");
    fs::create_directory(dir / "shared");
    ::chmod((dir / "shared").c_str(), 01777);
    WriteFileBytes(dir / "shared/BILD.PXM", kPicture);
    WriteFileBytes(dir / "notes.txt", planted);
    const fs::path name = dir / "shared" / row.name;
    if (row.hardLink) {
      fs::create_hard_link(dir / "notes.txt", name);
    } else {
      WriteFileBytes(name, planted);
      ASSERT_EQ(::chown(name.c_str(), 4242, 4242), 0);
      ASSERT_EQ(::chmod(name.c_str(), 0666), 0);
    }
    // A work file of the other user's is not kept as the backup either; the
    // user's own is, in place of another's backup.
    if (std::string(row.name) == "NEWLINE.BAK") {
      WriteFileBytes(dir / "shared/NEWLINE.DAT", kPicture + kPointRecord);
    } else {
      WriteFileBytes(dir / "shared/NEWLINE.BAK", "alt");
    }
    ProgramResult result = RunProgram(PXEDIT_PATH, row.script, dir / "shared", {}, {}, kTimeLimit);
    EXPECT_EQ(result.exitStatus, std::string(row.name) == "error.dat" ? 1 : 0) << result.stderrText;
    EXPECT_EQ(ReadFileBytes(dir / "notes.txt"), planted);
    for (const char* own : {"NEWLINE.DAT", "NEWLINE.BAK", "TEST.DAT", "error.dat"}) {
      struct stat info {};
      if (::lstat((dir / "shared" / own).c_str(), &info) != 0) continue;
      SCOPED_TRACE(own);
      EXPECT_EQ(info.st_uid, 0u);
      EXPECT_EQ(info.st_nlink, 1u);
      EXPECT_EQ(info.st_mode & 07777, 0666 & ~mask);
      EXPECT_NE(ReadFileBytes(dir / "shared" / own), planted);
    }
  }

  // Run as nobody, who may not replace root's file in the sticky folder.
  ScratchDir dir("faults-own-names-kept");
  ::chmod(dir.path().c_str(), 01777);
  WriteFileBytes(dir / "BILD.PXM", kPicture);
  WriteFileBytes(dir / "NEWLINE.DAT", planted);
  ::chmod((dir / "NEWLINE.DAT").c_str(), 0666);
  ::chmod((dir / "BILD.PXM").c_str(), 0666);
  ProgramResult result =
      RunProgram("setpriv", load + " {F5}{Esc}xx", dir.path(),
                 {"--reuid=nobody", "--regid=nogroup", "--clear-groups", PXEDIT_PATH}, {}, kTimeLimit);
  EXPECT_EQ(result.exitStatus, 1) << result.stderrText;
  EXPECT_NE(result.stderrText.find("pxedit: Fehler 70: Zugriff verweigert"), std::string::npos) << result.stderrText;
  EXPECT_EQ(ReadFileBytes(dir / "NEWLINE.DAT"), planted);
  EXPECT_EQ(ReadFileBytes(dir / "BILD.PXM"), kPicture);
  EXPECT_EQ(ReadFileBytes(dir / "error.dat"), ErrorFileBytes(70));
  EXPECT_EQ(FileNames(dir.path()), (std::vector<std::string>{"BILD.PXM", "NEWLINE.DAT", "error.dat"}));
}

// A rename that fails and the removal of its temporary after it failing too
// leave a temporary; a later run of the same program removes it, from the
// editor's own folder and from a batch's output folder.
TEST(FileFaultsTest, TemporaryLeftByTwoFailuresIsRemovedByALaterRun) {
  struct Row {
    const char* label;
    const char* program;
    std::vector<std::string> args;
    std::string script;       // the failing run's
    std::string laterScript;  // the later run's
    const char* renamed;      // the target of the rename to fail
    const char* folder;       // where the temporary is left
  };
  const std::string load = "xbild{Enter}xxx";
  const Row rows[] = {
      {"the header rewrite's TEST.DAT",
       PXEDIT_PATH,
       {},
       load + " {F3}1Neu{Enter}{Esc}{Esc}nxx",
       load + "{Esc}x",
       "TEST.DAT",
       "."},
      {"a batch output", PXRENDER_PATH, {"--outdir", "out", "BILD.PXM"}, "", "", "out/BILD.png", "out"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    ScratchDir dir("faults-two-failures");
    ScratchDir logDir("faults-two-failures-log");
    // The failing run starts from the files the counted one started from.
    auto startFiles = [&] {
      for (const auto& entry : fs::directory_iterator(dir.path())) fs::remove_all(entry.path());
      WriteFileBytes(dir / "BILD.PXM", kPicture);
      fs::create_directory(dir / "out");
    };
    startFiles();
    std::vector<std::pair<std::string, std::string>> env =
        FaultShimEnv(dir.path(), {{"PXM_FAULT_LOG", (logDir / "calls").string()}});
    ASSERT_EQ(RunProgram(row.program, row.script, dir.path(), row.args, env, kTimeLimit).exitStatus, 0);
    long renameAt = 0;
    std::istringstream log(ReadFileBytes(logDir / "calls"));
    for (std::string line; renameAt == 0 && std::getline(log, line);) {
      const bool target =
          line.ends_with(std::string(" ") + row.renamed) || line.ends_with(std::string("/") + row.renamed);
      if (line.find(" rename ") != std::string::npos && target) renameAt = std::stol(line);
    }
    ASSERT_GT(renameAt, 0);
    auto temporaries = [&] {
      std::vector<std::string> names;
      for (const std::string& name : FileNames(dir / row.folder)) {
        if (name.starts_with(".pxm-")) names.push_back(name);
      }
      return names;
    };
    startFiles();
    env.emplace_back("PXM_FAULT_AT", std::to_string(renameAt));
    env.emplace_back("PXM_FAULT_KEEP_TEMPORARIES", "1");
    EXPECT_NE(RunProgram(row.program, row.script, dir.path(), row.args, env, kTimeLimit).exitStatus, 0);
    ASSERT_EQ(temporaries().size(), 1u) << "the two failures leave one";
    EXPECT_EQ(RunProgram(row.program, row.laterScript, dir.path(), row.args, {}, kTimeLimit).exitStatus, 0);
    EXPECT_EQ(temporaries(), std::vector<std::string>{});
  }
}

// The sync of a document's folder after its new file took its name is checked
// like every write: the name may not outlive a power cut otherwise. Outputs are
// not synced there at all.
TEST(FileFaultsTest, FailedSyncOfADocumentsFolderIsReported) {
  struct Row {
    const char* label;
    const char* program;
    std::vector<std::string> args;
    std::string script;
    int failingSync;  // from 1, of the syncs of the folder itself
    std::string message;
  };
  const Row rows[] = {
      {"pxedit, the work file at start", PXEDIT_PATH, {}, "xbild{Enter}xxx {F5}xx", 1, "pxedit: Fehler 57"},
      {"pxedit, the quick save", PXEDIT_PATH, {}, "xbild{Enter}xxx {F5}xx", 2, "pxedit: Fehler 57"},
      {"pxnew", PXNEW_PATH, {}, "xhaus{Enter}Haus{Enter}Ein Test{Enter}xx", 1, "pxnew: Fehler 57:"},
      {"pxrender", PXRENDER_PATH, {"BILD.PXM", "out.png"}, "", 1, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    ScratchDir dir("faults-folder-sync");
    WriteFileBytes(dir / "BILD.PXM", kPicture);
    ProgramResult result =
        RunProgram(row.program, row.script, dir.path(), row.args,
                   FaultShimEnv(dir.path(), {{"PXM_FAULT_FOLDER_SYNC", std::to_string(row.failingSync)}}), kTimeLimit);
    if (row.message.empty()) {
      EXPECT_EQ(result.exitStatus, 0) << result.stderrText;
      EXPECT_TRUE(fs::exists(dir / "out.png"));
    } else {
      EXPECT_EQ(result.exitStatus, 1) << result.stderrText;
      EXPECT_NE(result.stderrText.find(row.message), std::string::npos) << result.stderrText;
    }
    if (row.program == std::string(PXEDIT_PATH)) {
      EXPECT_EQ(ReadFileBytes(dir / "error.dat"), ErrorFileBytes(57));
    }
  }
}

// A work file that a failed write left: copied to a picture name, it must open
// in the editor and render in pxrender without an error, as the README's
// troubleshooting promises.
void ExpectWorkFileOpensAsAPicture(const std::string& workFile) {
  ScratchDir dir("faults-rescue");
  WriteFileBytes(dir / "REST.PXM", workFile);
  ProgramResult rendered = RunProgram(PXRENDER_PATH, "", dir.path(), {"REST.PXM", "rest.png"});
  EXPECT_EQ(rendered.exitStatus, 0) << rendered.stderrText;
  ProgramResult opened = RunProgram(PXEDIT_PATH, "xrest{Enter}xxx{Esc}x", dir.path());
  EXPECT_EQ(opened.exitStatus, 0) << opened.stderrText;
  EXPECT_FALSE(fs::exists(dir / "error.dat"));
}

// Points drawn in draw mode until the file they go to can take no more.
const std::string kDrawLong = "{Tab}" + std::string("{Right 639}{Down}{Left 639}{Down}");

// Under a file-size limit (ulimit -f) each program ends in its own error, 61, as
// on a full disk, instead of being killed by SIGXFSZ; the editor's work file ends
// on a whole record.
TEST(FileFaultsTest, FileSizeLimitEndsEachProgramInError61) {
  struct Row {
    const char* program;
    std::vector<std::string> args;
    std::string script;
    std::size_t limit;
    std::string message;
  };
  const Row rows[] = {
      {PXEDIT_PATH, {}, "xbild{Enter}xxx" + kDrawLong + "xx", 4096, "pxedit: Fehler 61: Datenträger voll"},
      {PXNEW_PATH, {}, "xhaus{Enter}Haus{Enter}Ein Test{Enter}xx", 50, "pxnew: Fehler 61: Datenträger voll (HAUS.PXM)"},
      {PXRENDER_PATH,
       {"BILD.PXM", "out.png"},
       "",
       100,
       "pxrender: Fehler 61 (Datenträger voll) beim Schreiben von out.png\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.program);
    ScratchDir dir("faults-fsize");
    WriteFileBytes(dir / "BILD.PXM", kPicture);
    WriteFileBytes(dir / "out.png", "older");
    std::vector<std::string> args = {"--fsize=" + std::to_string(row.limit) + ":" + std::to_string(row.limit),
                                     row.program};
    args.insert(args.end(), row.args.begin(), row.args.end());
    ProgramResult result = RunProgram("prlimit", row.script, dir.path(), args, {}, kTimeLimit);
    EXPECT_EQ(result.exitStatus, 1) << result.stderrText;
    EXPECT_NE(result.stderrText.find(row.message), std::string::npos) << result.stderrText;
    EXPECT_EQ(ReadFileBytes(dir / "BILD.PXM"), kPicture);
    EXPECT_EQ(ReadFileBytes(dir / "out.png"), "older");
    EXPECT_FALSE(fs::exists(dir / "HAUS.PXM"));
    for (const std::string& name : FileNames(dir.path())) EXPECT_FALSE(name.starts_with(".")) << name;
    if (row.program == std::string(PXEDIT_PATH)) {
      EXPECT_EQ(ReadFileBytes(dir / "error.dat"), ErrorFileBytes(61));
      EXPECT_GT(fs::file_size(dir / "NEWLINE.DAT"), row.limit - 100) << "drawn up to the limit";
      ExpectWorkFileOpensAsAPicture(ReadFileBytes(dir / "NEWLINE.DAT"));
    }
  }
}

// A full disk, in each program: pxrender keeps the older PNG, pxnew the older
// picture, a quick save both the picture and the work file; when the disk fills
// while the user draws, the record that does not fit is taken back, the editor
// reports 61 (and, with no room left for "error.dat", ends with status 2), and
// the work file holds every whole record drawn before. No temporary file is left
// on the disk in any case.
TEST(FileFaultsTest, FullDiskEndsEachProgramInError61AndLeavesEveryFileWhole) {
  constexpr std::size_t kPage = 4096;
  const std::string olderPicture = CrLfLines({"PXM10", "alt"});
  struct Row {
    const char* label;
    SmallDiskRun run;
    int exitStatus;
    std::string stderrStart;
    // Exactly the files on the disk afterwards (but the filler), with their
    // bytes; a file whose bytes are not known here is checked by the next.
    std::map<std::string, std::optional<std::string>> files;
    std::function<void(const SmallDiskResult&)> check;
  };
  const Row rows[] = {
      {"pxrender",
       {PXRENDER_PATH, {"--scale", "4", "BILD.PXM", "out.png"}, "", {{"BILD.PXM", kPicture}, {"out.png", "older"}}, 0},
       1,
       "pxrender: Fehler 61 (Datenträger voll) beim Schreiben von out.png\n",
       {{"BILD.PXM", kPicture}, {"out.png", "older"}},
       {}},
      {"pxnew",
       {PXNEW_PATH, {}, "xhaus{Enter}Mein Haus{Enter}Ein Test{Enter}", {{"HAUS.PXM", olderPicture}}, 0},
       1,
       "pxnew: Fehler 61: Datenträger voll",
       {{"HAUS.PXM", olderPicture}},
       {}},
      // Five free pages: the work file takes four, the save needs four more.
      {"pxedit quick save",
       {PXEDIT_PATH, {}, "xbild{Enter}xxx {F5}x", {{"BILD.PXM", LargePicture()}}, 5 * kPage},
       1,
       "pxedit: Fehler 61: Datenträger voll\n",
       {{"BILD.PXM", LargePicture()},
        {"NEWLINE.DAT", LargePicture() + kPointRecord},
        {"error.dat", ErrorFileBytes(61)}},
       {}},
      // Two free pages: one for the work file made at start, one more to draw into.
      {"pxedit drawing",
       {PXEDIT_PATH, {}, "xbild{Enter}xxx" + kDrawLong + kDrawLong + "xx", {{"BILD.PXM", kPicture}}, 2 * kPage},
       2,
       "pxedit: Fehler 61: Datenträger voll\n",
       {{"BILD.PXM", kPicture}, {"NEWLINE.DAT", std::nullopt}},
       [](const SmallDiskResult& result) {
         const std::string& work = result.files.at("NEWLINE.DAT");
         EXPECT_GT(work.size(), 4096u) << "drawn into the second page";
         ExpectWorkFileOpensAsAPicture(work);
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    SmallDiskResult result = RunOnSmallDisk(row.run);
    if (!result.mounted) GTEST_SKIP() << "needs root and a private mount namespace";
    EXPECT_EQ(result.program.exitStatus, row.exitStatus) << result.program.stderrText;
    EXPECT_TRUE(result.program.stderrText.starts_with(row.stderrStart)) << result.program.stderrText;
    std::vector<std::string> names, expectedNames;
    for (const auto& [name, bytes] : result.files) names.push_back(name);
    for (const auto& [name, bytes] : row.files) {
      expectedNames.push_back(name);
      if (bytes && result.files.contains(name)) {
        EXPECT_EQ(result.files.at(name), *bytes) << name;
      }
    }
    ASSERT_EQ(names, expectedNames);
    if (row.check) row.check(result);
  }
}

// A device that fails in the middle of a record (the preload shim writes half of
// the second point's record, then fails the rest with EIO): the work file is
// taken back to the first point's record before the report, 57, runs.
TEST(FileFaultsTest, DeviceFailingInTheMiddleOfARecordLeavesTheWorkFileOnItsLastWholeRecord) {
  ScratchDir rehearsal("faults-mid-record-rehearsal");
  ScratchDir dir("faults-mid-record");
  ScratchDir logDir("faults-mid-record-log");
  const std::string script = "xbild{Enter}xxx {Right} {Right} xx";
  auto run = [&](const ScratchDir& folder, long at) {
    WriteFileBytes(folder / "BILD.PXM", kPicture);
    return RunProgram(PXEDIT_PATH, script, folder.path(), {},
                      FaultShimEnv(folder.path(), {{"PXM_FAULT_AT", std::to_string(at)},
                                                   {"PXM_FAULT_MODE", "short"},
                                                   {"PXM_FAULT_LOG", (logDir / "calls").string()}}),
                      kTimeLimit);
  };
  ASSERT_EQ(run(rehearsal, 0).exitStatus, 3);
  // The calls that append a record are the writes to the work file by its name.
  std::vector<long> appends;
  std::istringstream log(ReadFileBytes(logDir / "calls"));
  for (std::string line; std::getline(log, line);) {
    if (line.ends_with(" write " + fs::canonical(rehearsal.path()).string() + "/NEWLINE.DAT")) {
      appends.push_back(std::stol(line));
    }
  }
  ASSERT_EQ(appends.size(), 3u) << ReadFileBytes(logDir / "calls");

  ProgramResult result = run(dir, appends[1]);
  EXPECT_EQ(result.exitStatus, 1) << result.stderrText;
  EXPECT_NE(result.stderrText.find("pxedit: Fehler 57:"), std::string::npos) << result.stderrText;
  EXPECT_EQ(ReadFileBytes(dir / "error.dat"), ErrorFileBytes(57));
  EXPECT_EQ(ReadFileBytes(dir / "NEWLINE.DAT"), kPicture + kPointRecord);
  ExpectWorkFileOpensAsAPicture(ReadFileBytes(dir / "NEWLINE.DAT"));
}

}  // namespace
}  // namespace pxm::test
