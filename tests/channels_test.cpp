#include "picture/channels.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "files/file_replacement_testing.h"
#include "files/temporary_names.h"
#include "picture/fields.h"
#include "picture/record_writer.h"
#include "program/program_end.h"
#include "services/codepage.h"
#include "tests/support/errors.h"
#include "tests/support/faults.h"
#include "tests/support/files.h"
#include "tests/support/folders.h"

namespace pxm {
namespace {

namespace fs = std::filesystem;
using test::BecomeNobody;
using test::ErrorOf;
using test::InChild;
using test::ReadFileBytes;
using test::WriteFileBytes;

// The names of the temporaries in the folder, and the copies among them.
std::vector<std::string> HiddenNames(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().filename().string().starts_with(".")) names.push_back(entry.path().filename());
  }
  return names;
}

class ChannelsTest : public test::PictureFolder {
 protected:
  // Files in the folder other than the ones named: a temporary file left behind
  // shows here.
  int OtherFiles(std::initializer_list<std::string> known) {
    int count = 0;
    for (const auto& entry : fs::directory_iterator(Folder())) {
      bool listed = false;
      for (const std::string& name : known) listed = listed || entry.path().filename() == name;
      if (!listed) ++count;
    }
    return count;
  }
};

TEST_F(ChannelsTest, ChannelNumbersAndModesAreChecked) {
  WriteFileBytes("IN.DAT", "a\r\n");
  struct Row {
    const char* name;
    std::function<void()> operation;
    int code;
  };
  const Row rows[] = {
      {"number 0", [] { OpenChannel(0, "IN.DAT", ChannelMode::Input); }, kBadFileNameOrNumber},
      {"number 16", [] { OpenChannel(kMaxChannel + 1, "IN.DAT", ChannelMode::Input); }, kBadFileNameOrNumber},
      {"open twice",
       [] {
         OpenChannel(1, "IN.DAT", ChannelMode::Input);
         OpenChannel(1, "IN.DAT", ChannelMode::Input);
       },
       kFileAlreadyOpen},
      {"write to input",
       [] {
         OpenChannel(1, "IN.DAT", ChannelMode::Input);
         WriteTextLine(1, "x");
       },
       kBadFileMode},
      {"read from output",
       [] {
         OpenChannel(1, "OUT.DAT", ChannelMode::Output);
         ReadTextField(1);
       },
       kBadFileMode},
      {"read from append",
       [] {
         OpenChannel(1, "OUT.DAT", ChannelMode::Append);
         ReadWholeLine(1);
       },
       kBadFileMode},
      {"end test on output",
       [] {
         OpenChannel(1, "OUT.DAT", ChannelMode::Output);
         AtEndOfFile(1);
       },
       kBadFileMode},
      {"read unopened", [] { ReadNumberField(2); }, kBadFileNameOrNumber},
      {"write unopened", [] { WriteNumberLine(2, 1); }, kBadFileNameOrNumber},
      {"end test unopened", [] { AtEndOfFile(2); }, kBadFileNameOrNumber},
      {"close unopened", [] { CloseChannel(2); }, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(ErrorOf(row.operation), row.code);
    AbandonAllChannels();
  }
}

TEST_F(ChannelsTest, BadNamesAndMissingFilesAreRefused) {
  fs::create_directory("FOLDER");
  WriteFileBytes("FOLDER/INSIDE.DAT", "a\r\n");
  struct Row {
    std::string name;
    ChannelMode mode;
    int code;
  };
  const Row rows[] = {
      {"", ChannelMode::Input, kBadFileName},
      {"", ChannelMode::Output, kBadFileName},
      {"FOLDER/INSIDE.DAT", ChannelMode::Input, kBadFileName},
      {"../X.DAT", ChannelMode::Output, kBadFileName},
      {"/etc/passwd", ChannelMode::Input, kBadFileName},
      {std::string("A\0B", 3), ChannelMode::Append, kBadFileName},
      {"MISSING.PXM", ChannelMode::Input, kFileNotFound},
      {"FOLDER", ChannelMode::Input, kPathFileAccessError},
      {"FOLDER", ChannelMode::Output, kPathFileAccessError},
      {"FOLDER", ChannelMode::Append, kPathFileAccessError},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(ErrorOf([&] { OpenChannel(1, row.name, row.mode); }), row.code);
    EXPECT_FALSE(ChannelOpen(1));
  }
  EXPECT_EQ(OtherFiles({"FOLDER"}), 0);
}

TEST_F(ChannelsTest, NamesReachTheSystemInUtf8) {
  OpenChannel(1, "H\x84US.PXM", ChannelMode::Output);
  WriteTextLine(1, "x");
  CloseChannel(1);
  EXPECT_EQ(ReadFileBytes("H\xC3\xA4US.PXM"), "x\r\n");
  OpenChannel(1, "H\x84US.PXM", ChannelMode::Input);
  EXPECT_EQ(ReadWholeLine(1), "x");
}

TEST_F(ChannelsTest, OutputReplacesTheTargetOnlyWhenClosed) {
  WriteFileBytes("HAUS.PXM", "old\r\n");
  ::chmod("HAUS.PXM", 0640);
  OpenChannel(1, "HAUS.PXM", ChannelMode::Output);
  WriteTextLine(1, "new");
  EXPECT_EQ(ReadFileBytes("HAUS.PXM"), "old\r\n");
  // The new file has no name until it is complete, so nothing half-written is
  // ever seen, nor left by a kill.
  EXPECT_EQ(OtherFiles({"HAUS.PXM"}), 0);
  CloseChannel(1);
  EXPECT_EQ(ReadFileBytes("HAUS.PXM"), "new\r\n");
  EXPECT_EQ(OtherFiles({"HAUS.PXM"}), 0);
  EXPECT_EQ(fs::status("HAUS.PXM").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

// A run cut off while it writes target with named temporaries leaves one behind.
void LeaveTemporary(const char* target) {
  InChild([&] {
    UseNamedTemporariesOnly(true);
    OpenChannel(1, target, ChannelMode::Output);
    WriteTextLine(1, "cut off");
    ::_exit(0);
    return 0;
  });
}

// A kill between a new file's two names leaves it as ".NAME.XXXXXX"; the next
// replacement of that target removes it, and nothing of other targets.
TEST_F(ChannelsTest, NextReplacementRemovesStaleTemporariesOfItsTarget) {
  const std::vector<std::string> kept = {".BILD.PXM.a1B2c3", ".HAUS.PXM.a1B2c", ".HAUS.PXM.a1-2c3", "HAUS.PXM.a1B2c3"};
  for (const std::string& name : kept) WriteFileBytes(name, "other\r\n");
  WriteFileBytes(".HAUS.PXM.a1B2c3", "stale\r\n");
  WriteFileBytes(".HAUS.PXM.ZZZZZZ", "stale\r\n");
  OpenChannel(1, "HAUS.PXM", ChannelMode::Output);
  WriteTextLine(1, "new");
  CloseChannel(1);
  EXPECT_EQ(ReadFileBytes("HAUS.PXM"), "new\r\n");
  EXPECT_FALSE(fs::exists(".HAUS.PXM.a1B2c3"));
  EXPECT_FALSE(fs::exists(".HAUS.PXM.ZZZZZZ"));
  for (const std::string& name : kept) EXPECT_EQ(ReadFileBytes(name), "other\r\n") << name;
}

// The temporaries a killed run leaves are named alike whatever the target's
// name; the next replacement of their target removes them where they are the
// user's own plain files, and never a copy kept beside a file written in place.
TEST_F(ChannelsTest, NextReplacementRemovesOnlyTheUsersOwnStaleTemporaries) {
  LeaveTemporary("HAUS.PXM");
  ASSERT_EQ(HiddenNames(".").size(), 1u);
  const std::string stale = HiddenNames(".")[0];
  EXPECT_EQ(stale.size(), 20u);
  EXPECT_TRUE(stale.starts_with(".pxm-")) << stale;
  LeaveTemporary("BILD.PXM");
  std::vector<std::string> kept;
  for (const std::string& name : HiddenNames(".")) {
    if (name != stale) kept.push_back(name);
  }
  std::string copy = stale;
  copy[13] = '~';
  WriteFileBytes(copy, "old\r\n");
  kept.push_back(copy);
  // Names of the same target's pattern, each other than the stale one.
  auto sibling = [&](char last) {
    std::string name = stale;
    name.back() = name.back() == last ? static_cast<char>(last + 1) : last;
    return name;
  };
  const std::string linked = sibling('a');
  fs::create_symlink("HAUS.PXM", linked);
  kept.push_back(linked);
  if (::geteuid() == 0) {
    const std::string others = sibling('c');
    WriteFileBytes(others, "theirs\r\n");
    ASSERT_EQ(::chown(others.c_str(), 4242, 4242), 0);
    kept.push_back(others);
  }
  OpenChannel(1, "HAUS.PXM", ChannelMode::Output);
  WriteTextLine(1, "new");
  CloseChannel(1);
  EXPECT_EQ(ReadFileBytes("HAUS.PXM"), "new\r\n");
  EXPECT_FALSE(fs::exists(stale));
  for (const std::string& name : kept) EXPECT_TRUE(fs::exists(fs::symlink_status(name))) << name;
}

// A batch's outputs look for no stale temporaries one by one: the batch removes
// those of all its targets in one look at its start, and nothing else.
TEST_F(ChannelsTest, BatchRemovesTheStaleTemporariesOfAllItsOutputsAtOnce) {
  for (const char* target : {"A.png", "B.png", "C.png"}) LeaveTemporary(target);
  const std::vector<std::string> left = HiddenNames(".");
  ASSERT_EQ(left.size(), 3u);
  WriteFileBytes(".A.png.a1B2c3", "stale\r\n");
  OpenChannel(1, "A.png", ChannelMode::Output, NameFrom::kUser, FileRole::kBatchOutput);
  WriteTextLine(1, "new");
  CloseChannel(1);
  EXPECT_EQ(HiddenNames(".").size(), 4u) << "a batch output looked for stale temporaries";
  RemoveStaleTemporariesOf(".", {"A.png", "B.png"});
  // C.png is no output of this batch: its temporary stays.
  const std::vector<std::string> kept = HiddenNames(".");
  ASSERT_EQ(kept.size(), 1u);
  OpenChannel(1, "C.png", ChannelMode::Output);
  WriteTextLine(1, "new");
  CloseChannel(1);
  EXPECT_TRUE(HiddenNames(".").empty()) << kept[0] << " was not C.png's";
}

TEST_F(ChannelsTest, OutputThroughALinkReplacesTheFileItNames) {
  fs::create_directory("real");
  WriteFileBytes("real/BILD.PXM", "old\r\n");
  fs::create_symlink("real/BILD.PXM", "HAUS.PXM");
  OpenChannel(1, "HAUS.PXM", ChannelMode::Output);
  WriteTextLine(1, "new");
  CloseChannel(1);
  EXPECT_TRUE(fs::is_symlink("HAUS.PXM"));
  EXPECT_EQ(ReadFileBytes("real/BILD.PXM"), "new\r\n");
  EXPECT_EQ(OtherFiles({"HAUS.PXM", "real"}), 0);
  EXPECT_EQ(fs::directory_iterator("real")->path().filename(), "BILD.PXM");
}

// A name that is no plain file is refused in every mode with 75, at once: a FIFO
// without a writer would otherwise hold a reader for ever, and one without a
// reader an append.
TEST_F(ChannelsTest, NamesThatAreNoPlainFilesAreRefusedInEveryModeAtOnce) {
  ASSERT_EQ(::mkfifo("PIPE.PXM", 0644), 0);
  fs::create_symlink("/dev/null", "NULL.PXM");
  fs::create_symlink("LOOP2.PXM", "LOOP1.PXM");
  fs::create_symlink("LOOP1.PXM", "LOOP2.PXM");
  fs::create_directory("FOLDER.PXM");
  int socketFd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socketPath = (Folder() / "SOCKET.PXM").string();
  ASSERT_LT(socketPath.size(), sizeof address.sun_path);
  std::strcpy(address.sun_path, socketPath.c_str());
  ASSERT_EQ(::bind(socketFd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  for (const char* name : {"PIPE.PXM", "NULL.PXM", "LOOP1.PXM", "FOLDER.PXM", "SOCKET.PXM"}) {
    for (ChannelMode mode : {ChannelMode::Input, ChannelMode::Output, ChannelMode::Append}) {
      SCOPED_TRACE(std::string(name) + " mode " + std::to_string(static_cast<int>(mode)));
      // In a child with an alarm, so a wait for ever fails the row instead of
      // hanging the suite.
      int result = InChild([&] {
        ::alarm(5);
        int code = ErrorOf([&] { OpenChannel(1, name, mode); });
        return ChannelOpen(1) ? 200 : code;
      });
      EXPECT_EQ(result, kPathFileAccessError);
    }
  }
  ::close(socketFd);
  EXPECT_TRUE(fs::is_fifo("PIPE.PXM"));
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
  EXPECT_EQ(OtherFiles({"PIPE.PXM", "NULL.PXM", "LOOP1.PXM", "LOOP2.PXM", "FOLDER.PXM", "SOCKET.PXM"}), 0);
}

TEST_F(ChannelsTest, AbandonedOutputLeavesTheTargetAsItWas) {
  WriteFileBytes("HAUS.PXM", "old\r\n");
  OpenChannel(1, "HAUS.PXM", ChannelMode::Output);
  OpenChannel(2, "NEW.PXM", ChannelMode::Output);
  WriteTextLine(1, "new");
  WriteTextLine(2, "new");
  AbandonAllChannels();
  EXPECT_EQ(ReadFileBytes("HAUS.PXM"), "old\r\n");
  EXPECT_EQ(OtherFiles({"HAUS.PXM"}), 0);
  EXPECT_FALSE(ChannelOpen(1));
  EXPECT_FALSE(ChannelOpen(2));
}

TEST_F(ChannelsTest, AppendWritesEveryLineThrough) {
  WriteFileBytes("WORK.DAT", "PXM10\r\n");
  OpenChannel(1, "WORK.DAT", ChannelMode::Append);
  WriteTextLine(1, "set");
  WriteNumberLine(1, 3);
  EXPECT_EQ(ReadFileBytes("WORK.DAT"), "PXM10\r\nset\r\n 3 \r\n");
  AbandonAllChannels();  // appended lines stay even when the program is cut off
  EXPECT_EQ(ReadFileBytes("WORK.DAT"), "PXM10\r\nset\r\n 3 \r\n");
  OpenChannel(1, "NEWFILE.DAT", ChannelMode::Append);
  WriteTextLine(1, "a");
  CloseChannel(1);
  EXPECT_EQ(ReadFileBytes("NEWFILE.DAT"), "a\r\n");
}

// The byte copy takes what the block already read and the rest of the file
// alike, for files smaller and larger than a block: for whole lines without a
// 0x1A byte it writes what the line copy writes.
TEST_F(ChannelsTest, ByteCopyWritesTheRestOfTheSourceAsItIs) {
  std::string records;
  for (int i = 0; i < 20000; ++i) records += "set\r\n " + std::to_string(i) + " \r\n 7 \r\n 2 \r\n";
  for (const std::string& rest : {std::string("set\r\n 1 \r\n"), records}) {
    SCOPED_TRACE(rest.size());
    WriteFileBytes("FROM.DAT", "PXM10\r\nkopf\r\n" + rest);
    OpenChannel(1, "FROM.DAT", ChannelMode::Input);
    OpenChannel(2, "TO.DAT", ChannelMode::Output);
    EXPECT_EQ(ReadWholeLine(1), "PXM10");
    WriteTextLine(2, "neu");
    EXPECT_EQ(ReadWholeLine(1), "kopf");
    CopyChannelBytes(1, 2);
    EXPECT_TRUE(AtEndOfFile(1));
    CloseChannel(1);
    CloseChannel(2);
    const std::string copied = ReadFileBytes("TO.DAT");
    EXPECT_EQ(copied.size(), 5 + rest.size());
    EXPECT_TRUE(copied == "neu\r\n" + rest);
  }
}

TEST_F(ChannelsTest, LowestFreeChannel) {
  WriteFileBytes("A.DAT", "");
  EXPECT_EQ(LowestFreeChannel(), 1);
  OpenChannel(1, "A.DAT", ChannelMode::Input);
  OpenChannel(3, "A.DAT", ChannelMode::Input);
  EXPECT_EQ(LowestFreeChannel(), 2);
  OpenChannel(2, "A.DAT", ChannelMode::Input);
  EXPECT_EQ(LowestFreeChannel(), 4);
  for (int number = 4; number <= kMaxChannel; ++number) OpenChannel(number, "A.DAT", ChannelMode::Input);
  EXPECT_EQ(ErrorOf([] { LowestFreeChannel(); }), kTooManyFiles);
}

TEST_F(ChannelsTest, AtEndOfFileStopsAt0x1A) {
  WriteFileBytes("A.DAT",
                 "a\r\n\x1A"
                 "b\r\n");
  OpenChannel(1, "A.DAT", ChannelMode::Input);
  EXPECT_FALSE(AtEndOfFile(1));
  ReadWholeLine(1);
  EXPECT_TRUE(AtEndOfFile(1));
}

// An append cut short, by a full disk or by the file-size limit of the process,
// takes the file back to its last whole record: a reader then reaches its end
// without meeting half a record. Both raise 61.
TEST_F(ChannelsTest, AppendCutShortEndsTheFileOnItsLastWholeRecord) {
  const std::string header = "PXM10\r\n";
  std::string record;
  AppendRecord(record, PointRecord{100, 100, 5});
  struct Row {
    const char* label;
    bool smallDisk;
  };
  for (const Row& row : {Row{"full disk", true}, Row{"file-size limit", false}}) {
    SCOPED_TRACE(row.label);
    int result = InChild([&] {
      if (row.smallDisk && !test::MountSmallDisk(Folder())) return 255;
      WriteFileBytes("WORK.DAT", header);
      if (row.smallDisk) {
        test::FillDiskLeaving(0);
      } else {
        // The programs ignore SIGXFSZ (EndOnSignals); the write then fails with EFBIG.
        EndOnSignals();
        const rlimit limit{header.size() + 1000, header.size() + 1000};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 254;
      }
      OpenChannel(1, "WORK.DAT", ChannelMode::Append);
      int code = ErrorOf([] {
        for (int i = 0; i < 10000; ++i) WriteRecord(1, PointRecord{100, 100, 5});
      });
      const std::string bytes = ReadFileBytes("WORK.DAT");
      const std::size_t records = (bytes.size() - header.size()) / record.size();
      if (records == 0) return 250;
      std::string whole = header;
      for (std::size_t i = 0; i < records; ++i) whole += record;
      return bytes == whole ? code : 251;
    });
    if (result == 255) GTEST_SKIP() << "no private mount available";
    EXPECT_EQ(result, kDiskFull) << "250: nothing appended, 251: the file ends inside a record";
  }
}

// A small file system that fills up: a record that does not fit fails at its
// own write, not at a later close, and leaves the channel open; a failed output
// leaves the old target whole and no temporary file behind. Both raise 61.
TEST_F(ChannelsTest, FullDiskRaises61AtTheWriteAndKeepsTheOldFile) {
  struct Row {
    const char* label;
    // Returns the error raised, or a number from 250 for a file left wrong.
    std::function<int()> onFullDisk;
  };
  const Row rows[] = {
      {"append",
       [] {
         WriteFileBytes("WORK.DAT", "PXM10\r\n");
         test::FillDiskLeaving(0);
         OpenChannel(1, "WORK.DAT", ChannelMode::Append);
         int code = ErrorOf([] { WriteTextLine(1, std::string(8192, 's')); });
         return ChannelOpen(1) ? code : 250;
       }},
      {"output",
       [] {
         WriteFileBytes("HAUS.PXM", "old\r\n");
         int code = ErrorOf([] {
           OpenChannel(1, "HAUS.PXM", ChannelMode::Output);
           for (int i = 0; i < 20000; ++i) WriteTextLine(1, "0123456789");
           CloseChannel(1);
         });
         if (ReadFileBytes("HAUS.PXM") != "old\r\n") return 251;
         if (std::distance(fs::directory_iterator("."), fs::directory_iterator()) != 1) return 252;
         if (ChannelOpen(1)) return 253;
         return code;
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    int result = InChild([&] { return test::MountSmallDisk(Folder()) ? row.onFullDisk() : 255; });
    if (result == 255) GTEST_SKIP() << "no private mount available";
    EXPECT_EQ(result, kDiskFull) << "250: channel closed, 251: old target changed, 252: files left, 253: still open";
  }
}

TEST_F(ChannelsTest, PermissionsAreRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to change to another user";
  ::chmod(Folder().c_str(), 0755);
  WriteFileBytes("LOCKED.PXM", "old\r\n");
  ::chmod("LOCKED.PXM", 0600);
  WriteFileBytes("READONLY.PXM", "old\r\n");
  ::chmod("READONLY.PXM", 0644);
  struct Row {
    const char* name;
    ChannelMode mode;
  };
  const Row rows[] = {
      {"LOCKED.PXM", ChannelMode::Input},
      {"READONLY.PXM", ChannelMode::Output},
      {"READONLY.PXM", ChannelMode::Append},
      {"NEW.PXM", ChannelMode::Output},  // the folder is not writable
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    int result = InChild([&] {
      if (!BecomeNobody()) return 255;
      return ErrorOf([&] { OpenChannel(1, row.name, row.mode); });
    });
    EXPECT_EQ(result, kPermissionDenied);
  }
  EXPECT_EQ(ReadFileBytes("READONLY.PXM"), "old\r\n");
}

TEST_F(ChannelsTest, ReplacementKeepsPermissionBitsAndOwner) {
  // Root may give the file back to its owner; any process keeps the bits.
  const bool root = ::geteuid() == 0;
  for (mode_t mode : {0644, 0600, 0640, 04755, 02775, 0444 | 0200}) {
    SCOPED_TRACE(std::to_string(mode));
    WriteFileBytes("BILD.PXM", "old\r\n");
    if (root && ::chown("BILD.PXM", 65534, 65534) != 0) FAIL() << "chown";
    ::chmod("BILD.PXM", mode);
    OpenChannel(1, "BILD.PXM", ChannelMode::Output);
    WriteTextLine(1, "new");
    CloseChannel(1);
    struct stat info {};
    ASSERT_EQ(::stat("BILD.PXM", &info), 0);
    EXPECT_EQ(info.st_mode & 07777, mode);
    if (root) {
      EXPECT_EQ(info.st_uid, 65534u);
      EXPECT_EQ(info.st_gid, 65534u);
    }
    EXPECT_EQ(ReadFileBytes("BILD.PXM"), "new\r\n");
  }
}

// A folder that takes no new files, holding a picture its user may write: the
// picture is written in place, its old bytes come back when the write fails or
// is given up, and nothing else appears in the folder.
TEST_F(ChannelsTest, FolderThatTakesNoNewFilesIsWrittenInPlace) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to change to another user";
  struct Row {
    const char* label;
    bool smallDisk;
    std::function<void()> write;
    std::string expected;
    int code;
  };
  const std::string old = "old picture\r\n" + std::string(3000, 'o') + "\r\n";
  const Row rows[] = {
      {"complete", false,
       [] {
         WriteTextLine(1, "new");
         CloseChannel(1);
       },
       "new\r\n", 0},
      {"given up", false,
       [] {
         WriteTextLine(1, "new");
         AbandonAllChannels();
       },
       old, 0},
      {"disk full", true,
       [] {
         for (int i = 0; i < 20000; ++i) WriteTextLine(1, "0123456789");
         CloseChannel(1);
       },
       old, kDiskFull},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    int result = InChild([&] {
      if (row.smallDisk && !test::MountSmallDisk(Folder())) return 255;
      ::chmod(".", 0755);
      WriteFileBytes("BILD.PXM", old);
      ::chown("BILD.PXM", 65534, 65534);
      struct stat before {};
      ::stat("BILD.PXM", &before);
      if (row.smallDisk) test::FillDiskLeaving(0);
      if (!BecomeNobody()) return 255;
      int code = ErrorOf([&] {
        OpenChannel(1, "BILD.PXM", ChannelMode::Output);
        row.write();
      });
      struct stat after {};
      ::stat("BILD.PXM", &after);
      if (after.st_ino != before.st_ino) return 249;
      if (ReadFileBytes("BILD.PXM") != row.expected) return 250;
      if (OtherFiles({"BILD.PXM", "FILL"}) != 0) return 251;
      return code;
    });
    if (result == 255) GTEST_SKIP() << "no private mount or no user nobody here";
    EXPECT_EQ(result, row.code);
  }
  // A new file still needs a folder that takes it.
  EXPECT_EQ(InChild([] {
              if (!BecomeNobody()) return 255;
              return ErrorOf([] { OpenChannel(1, "NEU.PXM", ChannelMode::Output); });
            }),
            kPermissionDenied);
}

TEST_F(ChannelsTest, ProgramEndCommitsOrAbandonsOutputs) {
  WriteFileBytes("KEEP.PXM", "old\r\n");
  WriteFileBytes("DONE.PXM", "old\r\n");
  for (int status : {0, 3}) {
    SCOPED_TRACE(status);
    const char* name = status == 0 ? "DONE.PXM" : "KEEP.PXM";
    InChild([&]() -> int {
      OpenChannel(1, name, ChannelMode::Output);
      OpenChannel(2, "WORK.DAT", ChannelMode::Append);
      WriteTextLine(1, "new");
      WriteTextLine(2, "record");
      EndProgram(status);
    });
  }
  EXPECT_EQ(ReadFileBytes("DONE.PXM"), "new\r\n");
  EXPECT_EQ(ReadFileBytes("KEEP.PXM"), "old\r\n");
  EXPECT_EQ(ReadFileBytes("WORK.DAT"), "record\r\nrecord\r\n");
  EXPECT_EQ(OtherFiles({"DONE.PXM", "KEEP.PXM", "WORK.DAT"}), 0);
}

constexpr uid_t kOtherUser = 4242;

// A shared folder as /tmp is (1777, root's), and another user's file outside it
// that a link planted there names.
class SharedFolderTest : public ChannelsTest {
 protected:
  void SetUp() override {
    ChannelsTest::SetUp();
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to own files as other users";
    fs::create_directory("shared");
    ::chmod("shared", 01777);
    fs::create_directory("victim");
    WriteFileBytes("victim/notes.txt", "notes\r\n");
    // The victim's own file under a temporary name of ours: no clean-up of
    // ours may take it.
    WriteFileBytes("victim/.notes.txt.a1B2c3", "mine\r\n");
    ASSERT_EQ(::chown("victim/.notes.txt.a1B2c3", kOtherUser, kOtherUser), 0);
  }
  void Plant(const std::string& name, uid_t owner, const std::string& target = "../victim/notes.txt") {
    fs::create_symlink(target, "shared/" + name);
    ASSERT_EQ(::lchown(("shared/" + name).c_str(), owner, owner), 0);
  }
  void ExpectVictimUntouched() {
    EXPECT_EQ(ReadFileBytes("victim/notes.txt"), "notes\r\n");
    EXPECT_EQ(ReadFileBytes("victim/.notes.txt.a1B2c3"), "mine\r\n");
    EXPECT_FALSE(fs::exists("victim/new.txt"));
  }
};

// A link under a name the programs chose is replaced itself on output and
// refused on input and append, whoever planted it and wherever.
TEST_F(SharedFolderTest, LinksUnderTheProgramsNamesAreNeverFollowed) {
  struct Row {
    const char* label;
    const char* target;
    ChannelMode mode;
    int code;
  };
  const Row rows[] = {
      {"output", "../victim/notes.txt", ChannelMode::Output, 0},
      {"output to a file not made yet", "../victim/new.txt", ChannelMode::Output, 0},
      {"input", "../victim/notes.txt", ChannelMode::Input, kPathFileAccessError},
      {"append", "../victim/notes.txt", ChannelMode::Append, kPathFileAccessError},
      {"append to a file not made yet", "../victim/new.txt", ChannelMode::Append, kPathFileAccessError},
  };
  for (uid_t owner : {kOtherUser, ::geteuid()}) {
    for (const Row& row : rows) {
      SCOPED_TRACE(std::string(row.label) + " owner " + std::to_string(owner));
      Plant("NEWLINE.DAT", owner, row.target);
      int code = ErrorOf([&] {
        OpenChannelAtPath(1, "shared/NEWLINE.DAT", row.mode, NameFrom::kProgram);
        if (row.mode != ChannelMode::Input) WriteTextLine(1, "work");
        CloseChannel(1);
      });
      EXPECT_EQ(code, row.code);
      EXPECT_EQ(fs::is_symlink("shared/NEWLINE.DAT"), row.code != 0);
      if (row.code == 0) {
        EXPECT_EQ(ReadFileBytes("shared/NEWLINE.DAT"), "work\r\n");
      }
      ExpectVictimUntouched();
      EXPECT_TRUE(HiddenNames("shared").empty());
      fs::remove("shared/NEWLINE.DAT");
    }
  }
}

// A link under a user's name in a shared folder is followed only when it is the
// user's own or the folder owner's, as the kernel's protected links are.
TEST_F(SharedFolderTest, UserLinksInASharedFolderAreFollowedByTheKernelsRule) {
  struct Row {
    const char* label;
    uid_t linkOwner;
    uid_t folderOwner;
    bool followed;
  };
  const Row rows[] = {
      {"another user's link", kOtherUser, 0, false},
      {"the user's own link", 0, 0, true},
      {"the folder owner's link", kOtherUser, kOtherUser, true},
  };
  for (const Row& row : rows) {
    for (ChannelMode mode : {ChannelMode::Input, ChannelMode::Output, ChannelMode::Append}) {
      SCOPED_TRACE(std::string(row.label) + " mode " + std::to_string(static_cast<int>(mode)));
      ASSERT_EQ(::chown("shared", row.folderOwner, row.folderOwner), 0);
      WriteFileBytes("victim/notes.txt", "notes\r\n");
      Plant("BILD.PXM", row.linkOwner);
      int code = ErrorOf([&] {
        OpenChannelAtPath(1, "shared/BILD.PXM", mode);
        if (mode != ChannelMode::Input) WriteTextLine(1, "new");
        CloseChannel(1);
      });
      EXPECT_EQ(code, row.followed ? 0 : kPermissionDenied);
      EXPECT_TRUE(fs::is_symlink("shared/BILD.PXM"));
      if (!row.followed || mode == ChannelMode::Input) {
        ExpectVictimUntouched();
      } else {
        EXPECT_EQ(ReadFileBytes("victim/notes.txt"), mode == ChannelMode::Output ? "new\r\n" : "notes\r\nnew\r\n");
        EXPECT_EQ(ReadFileBytes("victim/.notes.txt.a1B2c3"), "mine\r\n");
      }
      EXPECT_TRUE(HiddenNames("shared").empty());
      EXPECT_EQ(HiddenNames("victim").size(), 1u);
      fs::remove("shared/BILD.PXM");
    }
  }
}

// A save keeps the file's inode, owner and links wherever a rename would lose
// one of them: it writes in place, with a whole copy of the old bytes beside it
// while it writes where the folder takes one, and the old bytes come back when
// the write is given up.
TEST_F(ChannelsTest, SavesKeepWhatTheFileWas) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to change to another user";
  struct Row {
    const char* label;
    mode_t folderMode;
    bool asNobody;
    bool secondLink;
    bool copyBeside;  // the folder takes the copy
  };
  const Row rows[] = {
      {"another user's picture in a sticky folder", 01777, true, false, true},
      {"another user's picture in a folder the writer may write", 0777, true, false, true},
      {"a picture with a second link", 0755, false, true, true},
      {"a second link in a folder that takes no new files", 0755, true, true, false},
  };
  const std::string old = "old picture\r\n" + std::string(3000, 'o') + "\r\n";
  for (const Row& row : rows) {
    for (bool giveUp : {false, true}) {
      SCOPED_TRACE(std::string(row.label) + (giveUp ? ", given up" : ""));
      ::chmod(".", row.folderMode);
      WriteFileBytes("BILD.PXM", old);
      ::chmod("BILD.PXM", 0666);
      if (row.secondLink) fs::create_hard_link("BILD.PXM", "LINK.PXM");
      struct stat before {};
      ::stat("BILD.PXM", &before);
      int result = InChild([&] {
        if (row.asNobody && !BecomeNobody()) return 255;
        int code = ErrorOf([&] {
          OpenChannel(1, "BILD.PXM", ChannelMode::Output);
          WriteTextLine(1, "new");
          std::vector<std::string> copies = HiddenNames(".");
          if (copies.size() != (row.copyBeside ? 1u : 0u)) RaiseError(240);
          if (row.copyBeside && ReadFileBytes(copies[0]) != old) RaiseError(241);
          if (giveUp) {
            AbandonAllChannels();
          } else {
            CloseChannel(1);
          }
        });
        return code;
      });
      EXPECT_EQ(result, 0);
      struct stat after {};
      ASSERT_EQ(::stat("BILD.PXM", &after), 0);
      EXPECT_EQ(after.st_ino, before.st_ino);
      EXPECT_EQ(after.st_uid, 0u);
      EXPECT_EQ(after.st_mode & 07777, 0666u);
      EXPECT_EQ(ReadFileBytes("BILD.PXM"), giveUp ? old : "new\r\n");
      if (row.secondLink) {
        EXPECT_EQ(ReadFileBytes("LINK.PXM"), giveUp ? old : "new\r\n");
      }
      EXPECT_EQ(OtherFiles({"BILD.PXM", "LINK.PXM"}), 0);
      ::chmod(".", 0700);
      fs::remove("BILD.PXM");
      fs::remove("LINK.PXM");
    }
  }
}

// The temporaries' names do not grow with the target's, so every name the file
// system takes can be written, by either way of making the new file.
TEST_F(ChannelsTest, EveryNameUpTo255BytesCanBeWritten) {
  for (bool namedOnly : {false, true}) {
    UseNamedTemporariesOnly(namedOnly);
    for (std::size_t size : {248u, 251u, 255u, 256u}) {
      SCOPED_TRACE(std::to_string(size) + (namedOnly ? " named temporaries" : ""));
      const std::string name = std::string(size - 4, 'L') + ".PXM";
      for (int round = 0; round < 2; ++round) {  // made, then replaced
        int code = ErrorOf([&] {
          OpenChannel(1, name, ChannelMode::Output);
          WriteTextLine(1, std::to_string(round));
          CloseChannel(1);
        });
        EXPECT_EQ(code, size <= 255 ? 0 : kBadFileName);
        if (size <= 255) {
          EXPECT_EQ(ReadFileBytes(name), std::to_string(round) + "\r\n");
        }
      }
      EXPECT_EQ(OtherFiles({name}), 0);
      std::error_code ignored;
      fs::remove(name, ignored);
    }
  }
  UseNamedTemporariesOnly(false);
}

// A folder removed while its new file was written is a path not found, as it
// is when it is gone before.
TEST_F(ChannelsTest, FolderRemovedDuringTheWriteIsPathNotFound) {
  fs::create_directory("gone");
  int code = ErrorOf([] {
    OpenChannelAtPath(1, "gone/out.png", ChannelMode::Output);
    WriteTextLine(1, "new");
    fs::remove("gone");
    CloseChannel(1);
  });
  EXPECT_EQ(code, kPathNotFound);
  // The same for an output of pxrender's.
  fs::create_directory("gone");
  EXPECT_EQ(WriteFileReplacing(
                "gone/out.png", [](std::FILE* file) { return std::fputs("png", file) >= 0 && fs::remove("gone"); },
                FileRole::kOutput),
            kPathNotFound);
  EXPECT_EQ(OtherFiles({}), 0);
}

}  // namespace
}  // namespace pxm
