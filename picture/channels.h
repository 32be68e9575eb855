// Numbered text channels: the picture files, the work file and the error report
// are all read and written through them. Input is read in large blocks; output to
// a new or emptied file goes to a temporary file beside it that replaces the
// target only when the channel is closed, complete and flushed (or, where a
// rename would change what the file is, the target is written in place with its
// old bytes kept), so a failed write never loses the old file. Every failure
// raises the error table's code.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "files/file_replacement.h"

namespace pxm {

enum class ChannelMode { Input, Output, Append };

constexpr int kMaxChannel = 15;

// name is code page 437 and relative to the current directory; it reaches the
// operating system as UTF-8. A name with a directory part is error 64. from
// says who chose the name, which decides whether a link under it is followed.
// An output's role says what its replacement waits for (files/file_replacement.h).
void OpenChannel(int number, std::string_view name, ChannelMode mode, NameFrom from = NameFrom::kUser,
                 FileRole role = FileRole::kDocument);
// The operating system's path (UTF-8) of a name in the current folder, as
// OpenChannel takes it: error 64 for a name with a folder part.
std::string CurrentFolderPath(std::string_view name);
// For tools given a path on their command line: the path is the operating
// system's own (UTF-8) and may name any folder.
void OpenChannelAtPath(int number, const std::string& osPath, ChannelMode mode, NameFrom from = NameFrom::kUser,
                       FileRole role = FileRole::kDocument);
// Closing a channel that is not open does nothing.
void CloseChannel(int number);
// True when no byte is left before the end of the file or before a 0x1A byte.
bool AtEndOfFile(int number);
bool ChannelOpen(int number);
// The lowest channel number that is not open.
int LowestFreeChannel();
// Line number (from 1) of the line the next read starts in.
int ChannelLine(int number);
// The descriptor of an open channel: for an output, the new file that takes the
// name when the channel is closed, for a lock that must be on it first.
int ChannelDescriptor(int number);

// Which file a channel has open, as the system knows it now: its device and
// inode, its length and the time it was last written (nanoseconds).
struct FileIdentity {
  unsigned long long device = 0;
  unsigned long long inode = 0;
  long long size = 0;
  long long modifiedNs = 0;
  bool SameFile(const FileIdentity& other) const { return device == other.device && inode == other.inode; }
};
FileIdentity ChannelFileIdentity(int number);

// Input channels. The byte offset in the file where the next read starts.
long long ChannelOffset(int number);
// Goes on reading at offset, which must start a line, counting it as line.
void SeekChannel(int number, long long offset, int line);
// Up to count bytes of the file ending just before offset, read without moving
// the channel (fewer where the file begins or ends sooner).
std::string ChannelBytesBefore(int number, long long offset, std::size_t count);
// True when a quoted text ran into the end of the file unclosed: bytes added to
// the file later would belong to that text.
bool QuoteOpenAtEnd(int number);

// What this program has appended to a file through append channels: the bytes,
// and the file's modification time after the last of them.
struct Appended {
  long long bytes = 0;
  long long modifiedNs = 0;
};
Appended AppendedTo(const FileIdentity& file);

// Append channels. Cuts the file back to its first length bytes and syncs it to
// the disk, as the take-back of a record does: the system changes a file's
// length at once, so the file is at every moment as it was or cut.
void CutAppendedFile(int number, long long length);

// Copies the rest of channel from to channel to as it is, in the kernel where it
// can (copy_file_range). Only for a file the programs wrote themselves through
// the channels, all whole lines without a 0x1A byte: byte for byte, that is
// what copying it line by line writes.
void CopyChannelBytes(int from, int to);
// The same to two channels at once: in the kernel, the copy to alsoTo is made
// beside the one to to, on a thread of its own, and done when this returns.
void CopyChannelBytes(int from, int to, int alsoTo);

// Closes every channel, committing outputs (the normal end of a program).
void CloseAllChannels();
// Closes every channel, dropping the half-written replacement files of outputs so
// the files they would replace stay as they were.
void AbandonAllChannels();
// The same for one channel; one that is not open is left alone.
void AbandonChannel(int number);

}  // namespace pxm
