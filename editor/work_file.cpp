#include "editor/work_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <string_view>
#include <vector>

#include "editor/editor_state.h"
#include "editor/function_keys.h"
#include "editor/kept_screen.h"
#include "editor/key_loop.h"
#include "editor/own_files.h"
#include "editor/redraw.h"
#include "editor/undo_redo.h"
#include "files/file_backup.h"
#include "files/file_lock.h"
#include "files/temporary_names.h"
#include "picture/channels.h"
#include "picture/fields.h"
#include "picture/header.h"
#include "picture/renderer.h"
#include "services/codepage.h"
#include "services/errors.h"

namespace pxm {
namespace {

FileLock& WorkFileLock() {
  static FileLock lock;
  return lock;
}

ReadLock& PictureLock() {
  static ReadLock lock;
  return lock;
}

// A rename and the removal after it that both failed left a temporary of one
// of the editor's own files; a start removes them all, whichever it was.
void RemoveStaleTemporariesOfOwnFiles() {
  std::vector<std::string> names;
  for (std::string_view name : {kWorkFileName, kBackupFileName, kHeaderScratchName, kErrorReportName}) {
    names.emplace_back(name);
  }
  RemoveStaleTemporariesOf(".", names);
}

void RaiseIfFailed(int code) {
  if (code != 0) RaiseError(code);
}

// A start cut off between keeping the old work file and replacing it leaves the
// backup as a second name of the work file; it goes, so the work file has one
// name again when its replacement begins, and is linked anew below.
void DropBackupThatIsTheWorkFile(const FileLock& lock, const std::string& backup) {
  struct stat named {};
  struct stat locked {};
  if (::lstat(backup.c_str(), &named) == 0 && ::fstat(lock.descriptor(), &locked) == 0 &&
      named.st_dev == locked.st_dev && named.st_ino == locked.st_ino) {
    ::unlink(backup.c_str());
  }
}

bool HoldsRecords(int fd) {
  struct stat info {};
  return ::fstat(fd, &info) == 0 && info.st_size > 0;
}

struct OwnWorkFile {
  bool known = false;
  FileIdentity file;
  long long appendedMark = 0;  // AppendedTo(file).bytes at that time
};

OwnWorkFile& Own() {
  static OwnWorkFile own;
  return own;
}

void NoteOwn(const FileIdentity& file) { Own() = {true, file, AppendedTo(file).bytes}; }

// The file noted, grown only by what the editor appended since, and last
// written when the editor last wrote it.
bool OnlyOwnAdditions(const FileIdentity& now) {
  const OwnWorkFile& own = Own();
  if (!own.known || !now.SameFile(own.file)) return false;
  const Appended appended = AppendedTo(now);
  const long long added = appended.bytes - own.appendedMark;
  const long long lastWritten = added == 0 ? own.file.modifiedNs : appended.modifiedNs;
  return now.size == own.file.size + added && now.modifiedNs == lastWritten;
}

// Where the whole records of the picture end before line failedLine (from 1),
// which the copy could not take: where the record that line belongs to begins,
// or the line itself when a record begins there; 0 when the header is not whole
// before it. The records are read afresh on a channel of their own, as the
// replay reads them; an error there ends them where it struck.
long long WholeRecordsBefore(const ChannelFile& from, int failedLine) {
  const int channel = LowestFreeChannel();
  std::vector<long long> starts;
  long long end = 0;
  try {
    OpenChannel(channel, from.name, ChannelMode::Input, from.nameFrom);
    ReadPictureHeader(channel);
    if (ChannelLine(channel) <= failedLine) {
      end = ChannelOffset(channel);
      ReadRecordStartsBeforeLine(channel, starts, failedLine);
      // Stopped at the failing line or at the end of the file: every record
      // read is whole. Past it, the last one ran into it.
      end = ChannelLine(channel) <= failedLine || starts.empty() ? ChannelOffset(channel) : starts.back();
    }
  } catch (const RuntimeError&) {
    if (!starts.empty()) end = starts.back();
  }
  AbandonChannel(channel);
  return end;
}

// The copy on channel 1 to 2 failed reading line failedLine of the picture: the
// new work file is made again of the whole records before it, as a copy
// straight into the work file would have left them. False when that fails too.
bool CopyWholeRecordsAgain(const ChannelFile& from, int failedLine) {
  try {
    AbandonChannel(2);
    const long long end = WholeRecordsBefore(from, failedLine);
    SeekChannel(1, 0, 1);
    OpenChannel(2, editor.workFileName, ChannelMode::Output, NameFrom::kProgram);
    while (ChannelLine(1) < failedLine && ChannelOffset(1) < end) {
      editor.lineBuffer = ReadWholeLine(1);
      WriteTextLine(2, editor.lineBuffer);
    }
    return true;
  } catch (const RuntimeError&) {
    AbandonChannel(2);
    return false;
  }
}

void AssignStartingValues() {
  editor.toolMode = kNoTool;
  editor.statusDirty = 1;
  editor.isSaved = 1;
  editor.quickMoveLength = 5;
  editor.quickMoveOn = 0;
  editor.cursorX = 0;
  editor.cursorY = 0;
  editor.colour = 1;
  editor.boxFlag = "n";
  editor.fillFlag = "n";
  editor.statusLineOn = 1;
  editor.autoRedraw = 1;
  editor.drawModeOn = 0;
  editor.cursorMarkState = 0;
}

}  // namespace

void PrepareEditing() {
  CloseChannel(1);
  editor.workFileName = std::string(kWorkFileName);
  editor.extendedKeyPrefix = std::string(1, '\0');
  // The keys are armed before the work file exists; until it is open for
  // appending their commands wait.
  WorkFileBusy busy;
  BindFunctionKeys();
  AssignStartingValues();
  ForgetHistory();
  RecordsCopy copy;
  OpenChannel(1, editor.fileName, ChannelMode::Input);
  copy.from = ChannelFileIdentity(1);
  CloseChannel(1);
  RemoveStaleTemporariesOfOwnFiles();
  // The copy goes to a new file beside the old work file and replaces it only
  // once complete, so a run cut off here leaves the earlier work file whole.
  CopyOverWorkFile({editor.fileName, NameFrom::kUser}, OldWorkFile::kKeep);
  HoldPictureOpen();
  OpenChannel(1, editor.workFileName, ChannelMode::Append, NameFrom::kProgram);
  // The screen the load replayed stands for the work file's records too.
  copy.to = ChannelFileIdentity(1);
  NoteOwnWorkFile();
  KeepScreensAcrossCopy(copy);
  ReplayAheadForFirstRedraw();
}

void NoteOwnWorkFile() { NoteOwn(ChannelFileIdentity(1)); }

void ForgetOwnWorkFile() { Own() = {}; }

void KeepOwnWorkFileAcrossCut(const FileIdentity& before, const FileIdentity& after) {
  if (OnlyOwnAdditions(before)) {
    NoteOwn(after);
  } else {
    ForgetOwnWorkFile();
  }
}

bool IsOwnWorkFile(int channel) { return OnlyOwnAdditions(ChannelFileIdentity(channel)); }

bool KeepsLinesWhole(std::string_view line) { return line.find_first_of("\r\n\x1A") == std::string_view::npos; }

void ReleaseWorkFileLock() {
  WorkFileLock().Release();
  PictureLock().Release();
}

void HoldPictureOpen() { RaiseIfFailed(PictureLock().Take(CurrentFolderPath(editor.fileName))); }

void StartEditing() {
  PrepareEditing();
  RunKeyLoop();
}

void CopyLines() { CopyWholeLines(1, 2, editor.lineBuffer); }

void CopyFileLines(const ChannelFile& from, const ChannelFile& to) {
  OpenChannel(1, from.name, ChannelMode::Input, from.nameFrom);
  OpenChannel(2, to.name, ChannelMode::Output, to.nameFrom);
  if (IsOwnWorkFile(1)) {
    CopyChannelBytes(1, 2);
  } else {
    CopyLines();
  }
  CloseChannel(1);
  CloseChannel(2);
}

bool OpenNewWorkFile(int channel) {
  FileLock& lock = WorkFileLock();
  RaiseIfFailed(lock.Take(Utf8FromCp437(editor.workFileName)));
  OpenChannel(channel, editor.workFileName, ChannelMode::Output, NameFrom::kProgram);
  if (!lock.Holds(ChannelDescriptor(channel))) return true;
  AbandonChannel(channel);
  return false;
}

void PutNewWorkFileInPlace(int channel, OldWorkFile old) {
  FileLock& lock = WorkFileLock();
  const int newFile = ChannelDescriptor(channel);
  // Written in place (a folder that takes no new file), the new work file is
  // the old one: there is nothing left to keep, nor a new file to lock.
  const bool inPlace = lock.Holds(newFile);
  RaiseIfFailed(lock.Extend(newFile));
  // An empty old work file is only the name a cut-off start held: nothing to keep.
  if (old == OldWorkFile::kKeep && !inPlace && HoldsRecords(lock.descriptor())) {
    RaiseIfFailed(KeepAsBackup(Utf8FromCp437(editor.workFileName), std::string(kBackupFileName)));
  }
  CloseChannel(channel);
  lock.Settle();
}

// The lock is taken before anything changes. The new work file is locked before
// it takes the name and the old one given up only after, so the name denotes a
// locked file throughout; the old one is linked as the backup before the new one
// takes its name, so a crash at any moment leaves the drawing under one of them.
// The new work file's commit syncs the folder, and with it the backup's name.
void CopyOverWorkFile(const ChannelFile& from, OldWorkFile old, SourceLines lines) {
  FileLock& lock = WorkFileLock();
  const std::string workFile = Utf8FromCp437(editor.workFileName);
  const std::string backup(kBackupFileName);
  RaiseIfFailed(lock.Take(workFile));
  if (old == OldWorkFile::kKeep) DropBackupThatIsTheWorkFile(lock, backup);
  OpenChannel(1, from.name, ChannelMode::Input, from.nameFrom);
  OpenChannel(2, editor.workFileName, ChannelMode::Output, NameFrom::kProgram);
  std::optional<RuntimeError> failure;
  if (lines == SourceLines::kWrittenWhole) {
    CopyChannelBytes(1, 2);
  } else {
    try {
      CopyLines();
    } catch (const RuntimeError& error) {
      // A line of the picture that cannot be read ends the copy, and the work
      // file keeps the whole records before it, the old one kept all the same.
      // A new work file that cannot be written leaves the old one as it was.
      if (!ChannelOpen(2) || !CopyWholeRecordsAgain(from, ChannelLine(1))) throw;
      failure = error;
    }
  }
  try {
    CloseChannel(1);
    PutNewWorkFileInPlace(2, old);
  } catch (const RuntimeError&) {
    // The copy's own error is the one to report.
    if (!failure) throw;
  }
  if (failure) throw *failure;
}

}  // namespace pxm
