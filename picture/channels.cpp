// The channel table. Input channels read their file in large blocks (see
// channel_state.h). An output channel does not write into its target: it writes
// the FileReplacement of its target (files/file_replacement.h), which closing the
// channel syncs to the disk and puts in place, so the old file stays whole until
// the new one is complete; any failure drops the replacement and raises the
// error. An append channel writes every line through at once, so a record
// already written survives a crash or a power cut. Names that are no plain file
// (a folder, a FIFO, a socket, a device) are refused in every mode rather than
// waited on. A link under a name the programs chose is never followed: an
// output replaces the link itself, an input or an append refuses it with 75,
// since reading or growing a file someone else pointed the name at is no safer.
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

#include "files/file_replacement.h"
#include "files/written_files.h"
#include "picture/channel_state.h"
#include "program/program_end.h"
#include "services/codepage.h"
#include "services/errors.h"

namespace pxm {
namespace detail {
namespace {

constexpr std::size_t kOutputFlushSize = 64 * 1024;

void DropOutput(Channel& channel);

struct ChannelTable {
  std::array<Channel, kMaxChannel + 1> channels;  // index 0 unused
  bool endHookAdded = false;
  // What each file (device, inode) has been given through append channels.
  std::map<std::pair<unsigned long long, unsigned long long>, Appended> appended;

  // A program that ends without EndProgram must not leave temporary files
  // behind; the targets stay as they were.
  ~ChannelTable() {
    for (Channel& channel : channels) {
      if (channel.open && channel.mode == ChannelMode::Output) DropOutput(channel);
    }
  }
};

ChannelTable& Table() {
  static ChannelTable table;
  return table;
}

Channel& ChannelSlot(int number) {
  if (number < 1 || number > kMaxChannel) RaiseError(kBadFileNameOrNumber);
  return Table().channels[number];
}

Channel& OpenChannelSlot(int number) {
  Channel& channel = ChannelSlot(number);
  if (!channel.open) RaiseError(kBadFileNameOrNumber);
  return channel;
}

[[noreturn]] void RaiseErrno(int errnoValue) { RaiseError(ErrorCodeFromErrno(errnoValue)); }

long long ModifiedNs(const struct stat& status) {
  return static_cast<long long>(status.st_mtim.tv_sec) * 1000000000LL + status.st_mtim.tv_nsec;
}

void ResetChannel(Channel& channel) {
  channel.open = false;
  channel.fd = -1;
  channel.line = 1;
  channel.lineRead = 0;
  channel.targetPath.clear();
  channel.replacement.reset();
  channel.pos = nullptr;
  channel.end = nullptr;
  channel.sourceDone = false;
  channel.endOffset = 0;
  channel.quoteOpenAtEnd = false;
  channel.device = 0;
  channel.inode = 0;
  channel.pending.clear();
  // The block is kept for the next input on this channel; a very long line may
  // have grown the pending text, which is given back.
  if (channel.pending.capacity() > kOutputFlushSize * 2) std::string().swap(channel.pending);
}

// An output given up leaves its target as it was; the channel is closed.
void DropOutput(Channel& channel) {
  if (channel.replacement) channel.replacement->Abandon();
  ResetChannel(channel);
}

[[noreturn]] void FailOutput(Channel& channel, int errnoValue) {
  DropOutput(channel);
  RaiseErrno(errnoValue);
}

void FlushOutput(Channel& channel) {
  if (channel.pending.empty()) return;
  if (int failure = WriteAllBytes(channel.fd, channel.pending.data(), channel.pending.size())) {
    FailOutput(channel, failure);
  }
  channel.pending.clear();
}

// Names are plain DOS names in the current folder: no folder part, no NUL.
std::string OsPath(std::string_view name) {
  if (name.empty() || name.find('/') != std::string_view::npos || name.find('\0') != std::string_view::npos) {
    RaiseError(kBadFileName);
  }
  return Utf8FromCp437(name);
}

void OpenInput(Channel& channel, const std::string& path, NameFrom from) {
  int code = 0;
  int fd = OpenPlainFile(path, O_RDONLY, code, from);
  if (fd < 0) RaiseError(code);
// Not cleared: the readers see only bytes read into it, and a small file then
// touches one page of the block, not all sixteen.
#if __cpp_lib_smart_ptr_for_overwrite
  if (!channel.block) channel.block = std::make_unique_for_overwrite<char[]>(kInputBlockSize);
#else
  // A C++ library without it (Emscripten's) gets the same uncleared block.
  if (!channel.block) channel.block = std::unique_ptr<char[]>(new char[kInputBlockSize]);
#endif
  channel.fd = fd;
  channel.pos = channel.block.get();
  channel.end = channel.block.get();
  channel.sourceDone = false;
  channel.endOffset = 0;
}

// Returns the file the channel will replace: a link under a user's name is
// followed where the kernel's rule for shared folders allows, so the file it
// names gets the new contents and the link stays.
std::string OpenOutput(Channel& channel, const std::string& path, NameFrom from, FileRole role) {
  auto replacement = std::make_unique<FileReplacement>();
  if (int code = replacement->Begin(path, role, from)) RaiseError(code);
  channel.fd = replacement->descriptor();
  std::string target = replacement->target();
  channel.replacement = std::move(replacement);
  return target;
}

void OpenAppend(Channel& channel, const std::string& path, NameFrom from) {
  int code = 0;
  int fd = OpenPlainFile(path, O_WRONLY | O_APPEND | O_CREAT, code, from);
  if (fd < 0) RaiseError(code);
  channel.fd = fd;
  struct stat status {};
  if (::fstat(fd, &status) == 0) {
    channel.device = status.st_dev;
    channel.inode = status.st_ino;
  }
}

// Counts what an append channel has written, with the file's time after it, so
// that a reader can tell this program's additions from anyone else's.
void NoteAppended(const Channel& channel, std::size_t bytes) {
  Appended& appended = Table().appended[{channel.device, channel.inode}];
  appended.bytes += static_cast<long long>(bytes);
  struct stat status {};
  if (::fstat(channel.fd, &status) == 0) appended.modifiedNs = ModifiedNs(status);
}

void CommitOutput(Channel& channel) {
  FlushOutput(channel);
  channel.fd = -1;
  if (int code = channel.replacement->Commit()) {
    ResetChannel(channel);
    RaiseError(code);
  }
}

void AddEndHookOnce() {
  ChannelTable& table = Table();
  if (table.endHookAdded) return;
  table.endHookAdded = true;
  AddEndHook([](int status) {
    if (status != 0) {
      AbandonAllChannels();
      return;
    }
    try {
      CloseAllChannels();
    } catch (const RuntimeError& error) {
      std::fprintf(stderr, "Datei konnte nicht geschrieben werden: %s\n", error.what());
    }
  });
}

}  // namespace

Channel& InputChannel(int number) {
  Channel& channel = OpenChannelSlot(number);
  if (channel.mode != ChannelMode::Input) RaiseError(kBadFileMode);
  return channel;
}

Channel& WritingChannel(int number) {
  Channel& channel = OpenChannelSlot(number);
  if (channel.mode == ChannelMode::Input) RaiseError(kBadFileMode);
  return channel;
}

void FillBlock(Channel& channel) {
  char* block = channel.block.get();
  std::size_t rest = static_cast<std::size_t>(channel.end - channel.pos);
  std::memmove(block, channel.pos, rest);
  char* end = block + rest;
  char* const limit = block + channel.blockLimit;
  while (end < limit && !channel.sourceDone) {
    ssize_t got = ::read(channel.fd, end, static_cast<std::size_t>(limit - end));
    if (got < 0) {
      if (errno == EINTR) continue;
      int failure = errno;
      channel.pos = block;
      channel.end = block + rest;
      RaiseErrno(failure);
    }
    if (got == 0) {
      channel.sourceDone = true;
      break;
    }
    // Nothing after a 0x1A byte belongs to the file.
    if (auto* mark = static_cast<char*>(std::memchr(end, kEndOfFileByte, static_cast<std::size_t>(got)))) {
      end = mark;
      channel.sourceDone = true;
      break;
    }
    end += got;
  }
  channel.endOffset += end - (block + rest);
  channel.pos = block;
  channel.end = end;
}

namespace {

// Appends the pending text in one write. A write cut short (a full disk, the
// file-size limit, a failing device) would leave the file ending inside a
// record, which no reader can get past; the file is taken back to where the
// text began, the end of its last whole record, before the error is raised.
void AppendPending(Channel& channel) {
  const off_t start = ::lseek(channel.fd, 0, SEEK_END);
  const std::size_t size = channel.pending.size();
  int failure = WriteAllBytes(channel.fd, channel.pending.data(), size);
  channel.pending.clear();
  if (failure == 0) {
    NoteAppended(channel, size);
    NoteFilesWritten();
    return;
  }
  if (start >= 0 && ::lseek(channel.fd, 0, SEEK_END) != start && ::ftruncate(channel.fd, start) != 0) {
    // The device refuses even that: the error below is raised all the same.
  }
  RaiseErrno(failure);
}

// The pending text goes out: at once and in one write for append, so what was
// handed over together is on the disk whole or not begun; for output once
// enough has gathered.
void PassOn(Channel& channel, int lineCount) {
  channel.line += lineCount;
  if (channel.mode == ChannelMode::Append) {
    AppendPending(channel);
    return;
  }
  if (channel.pending.size() >= kOutputFlushSize) FlushOutput(channel);
}

}  // namespace

void WriteLine(Channel& channel, std::string_view text) {
  channel.pending.append(text);
  channel.pending.append("\r\n");
  PassOn(channel, 1);
}

void WriteBlock(Channel& channel, std::string_view lines) {
  int lineCount = 0;
  for (std::size_t at = lines.find("\r\n"); at != std::string_view::npos; at = lines.find("\r\n", at + 2)) {
    ++lineCount;
  }
  WriteBlock(channel, lines, lineCount);
}

void WriteBlock(Channel& channel, std::string_view lines, int lineCount) {
  // A block as large as a flush goes to the file as it is, without a copy.
  if (channel.mode == ChannelMode::Output && channel.pending.empty() && lines.size() >= kOutputFlushSize) {
    if (int failure = WriteAllBytes(channel.fd, lines.data(), lines.size())) FailOutput(channel, failure);
    channel.line += lineCount;
    return;
  }
  channel.pending.append(lines);
  PassOn(channel, lineCount);
}

}  // namespace detail

void OpenChannelAtPath(int number, const std::string& osPath, ChannelMode mode, NameFrom from, FileRole role) {
  detail::Channel& channel = detail::ChannelSlot(number);
  if (channel.open) RaiseError(kFileAlreadyOpen);
  if (osPath.empty() || osPath.find('\0') != std::string::npos) RaiseError(kBadFileName);
  detail::AddEndHookOnce();
  std::string target = osPath;
  switch (mode) {
    case ChannelMode::Input: detail::OpenInput(channel, osPath, from); break;
    case ChannelMode::Output: target = detail::OpenOutput(channel, osPath, from, role); break;
    case ChannelMode::Append: detail::OpenAppend(channel, osPath, from); break;
  }
  channel.open = true;
  channel.mode = mode;
  channel.line = 1;
  channel.targetPath = std::move(target);
}

std::string CurrentFolderPath(std::string_view name) { return detail::OsPath(name); }

void OpenChannel(int number, std::string_view name, ChannelMode mode, NameFrom from, FileRole role) {
  detail::ChannelSlot(number);
  OpenChannelAtPath(number, detail::OsPath(name), mode, from, role);
}

void CloseChannel(int number) {
  detail::Channel& channel = detail::ChannelSlot(number);
  if (!channel.open) return;
  if (channel.mode == ChannelMode::Output) {
    detail::CommitOutput(channel);
  } else if (::close(channel.fd) != 0 && channel.mode == ChannelMode::Append) {
    int failure = errno;
    detail::ResetChannel(channel);
    detail::RaiseErrno(failure);
  }
  detail::ResetChannel(channel);
}

bool AtEndOfFile(int number) { return detail::AtEnd(detail::InputChannel(number)); }

bool ChannelOpen(int number) { return detail::ChannelSlot(number).open; }

int LowestFreeChannel() {
  for (int number = 1; number <= kMaxChannel; ++number) {
    if (!detail::ChannelSlot(number).open) return number;
  }
  RaiseError(kTooManyFiles);
}

namespace {

// Copies up to 1 GiB from file to file in the kernel. The browser's file system
// has no such copy and says so as a kernel without it would.
// A file to be synced is copied a few megabytes at a time, each piece handed
// to the disk as soon as it is copied, so that the sync at its end waits only
// for the last ones.
constexpr std::size_t kKernelCopyPiece = std::size_t{8} << 20;

ssize_t KernelCopy(int from, int to, bool startWriting) {
#ifdef __EMSCRIPTEN__
  static_cast<void>(from);
  static_cast<void>(to);
  static_cast<void>(startWriting);
  errno = ENOSYS;
  return -1;
#else
  if (!startWriting) return ::copy_file_range(from, nullptr, to, nullptr, std::size_t{1} << 30, 0);
  const off_t at = ::lseek(to, 0, SEEK_CUR);
  const ssize_t copied = ::copy_file_range(from, nullptr, to, nullptr, kKernelCopyPiece, 0);
  // Only a hint: the sync at the end makes sure of every byte.
  if (copied > 0 && at >= 0) ::sync_file_range(to, at, copied, SYNC_FILE_RANGE_WRITE);
  return copied;
#endif
}

// A second kernel copy of a file, from offset to its end, onto the end of to,
// made on a thread of its own while the first is made: a copy into the page
// cache costs about as much processor time as the disk takes to write the
// first, so the two together take the time of one.
// The thread takes no signal, so that the end signals reach the program's own
// thread, which waits for the copy before it does anything else.
class SideCopy {
 public:
  SideCopy(int from, long long offset, int to) {
#ifndef __EMSCRIPTEN__
    sigset_t all;
    sigset_t previous;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &previous);
    try {
      thread_ = std::thread([this, from, offset, to] { failure_ = CopyToEnd(from, offset, to); });
    } catch (const std::system_error&) {
      // No thread to be had: the copy is made here, before the rest of the first.
      pthread_sigmask(SIG_SETMASK, &previous, nullptr);
      failure_ = CopyToEnd(from, offset, to);
      return;
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
#else
    // The browser's file system has no kernel copy, so none is begun there.
    failure_ = ENOSYS;
    static_cast<void>(from);
    static_cast<void>(offset);
    static_cast<void>(to);
#endif
  }
  SideCopy(const SideCopy&) = delete;
  SideCopy& operator=(const SideCopy&) = delete;
  ~SideCopy() { Wait(); }

  // 0 once the copy is done, or the errno it failed with.
  int Wait() {
    if (thread_.joinable()) thread_.join();
    return failure_;
  }

 private:
#ifndef __EMSCRIPTEN__
  static int CopyToEnd(int from, long long offset, int to) {
    auto at = static_cast<off_t>(offset);
    for (;;) {
      const ssize_t copied = ::copy_file_range(from, &at, to, nullptr, std::size_t{1} << 30, 0);
      if (copied < 0 && errno == EINTR) continue;
      if (copied <= 0) return copied < 0 ? errno : 0;
    }
  }
#endif

  int failure_ = 0;
  std::thread thread_;
};

void CopyBytes(int from, int to, int alsoTo) {
  detail::Channel& source = detail::InputChannel(from);
  detail::Channel& target = detail::WritingChannel(to);
  detail::Channel* second = alsoTo != 0 ? &detail::WritingChannel(alsoTo) : nullptr;
  const auto writeBlock = [&] {
    const std::string_view bytes{source.pos, static_cast<std::size_t>(source.end - source.pos)};
    detail::WriteBlock(target, bytes);
    detail::FlushOutput(target);
    if (second) {
      detail::WriteBlock(*second, bytes);
      detail::FlushOutput(*second);
    }
    source.pos = source.end;
  };
  // What the source's block already holds goes first, then the rest of the file
  // straight from file to file.
  writeBlock();
  bool kernelCopies = true;
  const bool startWriting = target.replacement != nullptr && target.replacement->role() != FileRole::kScratch;
  // The second target's copy begins once the kernel has copied a first piece.
  std::optional<SideCopy> side;
  while (!source.sourceDone) {
    ssize_t copied = -1;
    if (kernelCopies) {
      const long long pieceStart = source.endOffset;
      copied = KernelCopy(source.fd, target.fd, startWriting);
      // Files on two file systems, or a kernel or file system without it: the
      // bytes go through the block instead.
      if (copied < 0 && !side && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP)) {
        kernelCopies = false;
        continue;
      }
      if (copied < 0 && errno == EINTR) continue;
      if (copied < 0) detail::FailOutput(target, errno);
      if (copied == 0) source.sourceDone = true;
      if (second && !side && copied > 0) side.emplace(source.fd, pieceStart, second->fd);
      source.endOffset += copied;
      continue;
    }
    detail::FillBlock(source);
    writeBlock();
  }
  if (side) {
    if (const int failure = side->Wait()) detail::FailOutput(*second, failure);
  }
}

}  // namespace

void CopyChannelBytes(int from, int to) { CopyBytes(from, to, 0); }

void CopyChannelBytes(int from, int to, int alsoTo) { CopyBytes(from, to, alsoTo); }

void CutAppendedFile(int number, long long length) {
  detail::Channel& channel = detail::OpenChannelSlot(number);
  if (channel.mode != ChannelMode::Append) RaiseError(kBadFileMode);
  if (::ftruncate(channel.fd, length) != 0 || ::fsync(channel.fd) != 0) detail::RaiseErrno(errno);
}

int ChannelLine(int number) { return detail::OpenChannelSlot(number).line; }

int ChannelDescriptor(int number) { return detail::OpenChannelSlot(number).fd; }

FileIdentity ChannelFileIdentity(int number) {
  const detail::Channel& channel = detail::OpenChannelSlot(number);
  struct stat status {};
  if (::fstat(channel.fd, &status) != 0) detail::RaiseErrno(errno);
  return {status.st_dev, status.st_ino, status.st_size, detail::ModifiedNs(status)};
}

long long ChannelOffset(int number) {
  const detail::Channel& channel = detail::InputChannel(number);
  return channel.endOffset - (channel.end - channel.pos);
}

void SeekChannel(int number, long long offset, int line) {
  detail::Channel& channel = detail::InputChannel(number);
  if (::lseek(channel.fd, offset, SEEK_SET) < 0) detail::RaiseErrno(errno);
  channel.pos = channel.block.get();
  channel.end = channel.block.get();
  channel.sourceDone = false;
  channel.endOffset = offset;
  channel.quoteOpenAtEnd = false;
  channel.line = line;
  channel.lineRead = 0;
}

std::string ChannelBytesBefore(int number, long long offset, std::size_t count) {
  const detail::Channel& channel = detail::InputChannel(number);
  const long long start = std::max(0LL, offset - static_cast<long long>(count));
  std::string bytes(static_cast<std::size_t>(offset - start), '\0');
  std::size_t got = 0;
  while (got < bytes.size()) {
    ssize_t part = ::pread(channel.fd, bytes.data() + got, bytes.size() - got, start + static_cast<long long>(got));
    if (part < 0 && errno == EINTR) continue;
    if (part < 0) detail::RaiseErrno(errno);
    if (part == 0) break;
    got += static_cast<std::size_t>(part);
  }
  bytes.resize(got);
  return bytes;
}

bool QuoteOpenAtEnd(int number) { return detail::InputChannel(number).quoteOpenAtEnd; }

Appended AppendedTo(const FileIdentity& file) {
  const auto& appended = detail::Table().appended;
  auto found = appended.find({file.device, file.inode});
  return found == appended.end() ? Appended{} : found->second;
}

void CloseAllChannels() {
  // Every channel is closed even when one fails; the first failure is raised.
  int firstFailure = 0;
  for (int number = 1; number <= kMaxChannel; ++number) {
    try {
      CloseChannel(number);
    } catch (const RuntimeError& error) {
      if (firstFailure == 0) firstFailure = error.code();
    }
  }
  if (firstFailure != 0) RaiseError(firstFailure);
}

void AbandonAllChannels() {
  for (int number = 1; number <= kMaxChannel; ++number) AbandonChannel(number);
}

void AbandonChannel(int number) {
  detail::Channel& channel = detail::ChannelSlot(number);
  if (!channel.open) return;
  if (channel.mode == ChannelMode::Output) {
    detail::DropOutput(channel);
    return;
  }
  ::close(channel.fd);
  detail::ResetChannel(channel);
}

}  // namespace pxm
