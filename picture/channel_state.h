// The inside of a channel, shared by the channel table, the field readers and the
// renderer. An input channel holds one block of the file; the readers work on it
// in place through the inline accessors below, so reading a byte costs a pointer
// compare, and a field is scanned straight out of the block. The block is refilled by moving the unread rest to its
// front, so the readers can always ask for a short stretch of lookahead in one piece.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "files/file_replacement.h"
#include "picture/channels.h"

namespace pxm::detail {

constexpr std::size_t kInputBlockSize = 64 * 1024;
// The longest line any reader takes, without its line end. Every reader of a
// file (the replay, the header reader, the line-by-line copies) counts every
// byte of a line it reads against it, blanks and all, and refuses a longer line
// with error 14 (out of string space) as soon as it reads into it: so a file
// without line ends cannot fill the memory, and every reader takes the same
// files. A line the block holds whole is always shorter.
constexpr std::size_t kMaxLineLength = 1 << 20;
static_assert(kInputBlockSize < kMaxLineLength);
// Every field the programs write is far shorter than this, so the readers see a
// field and its line end in one piece of the block.
constexpr std::size_t kLookahead = 256;
constexpr char kEndOfFileByte = 0x1A;

struct Channel {
  bool open = false;
  ChannelMode mode = ChannelMode::Input;
  int fd = -1;
  int line = 1;
  // Input: the bytes of the current line read so far. The inline readers take
  // only fields that begin their line, so they need not count.
  std::size_t lineRead = 0;
  // The file the channel stands for, in UTF-8.
  std::string targetPath;
  // Output: the new file that replaces the target when the channel is closed.
  std::unique_ptr<FileReplacement> replacement;

  // Input: the unread bytes are [pos, end). sourceDone is set once the file has
  // no more bytes for the block, at its real end or at a 0x1A byte.
  std::unique_ptr<char[]> block;
  const char* pos = nullptr;
  const char* end = nullptr;
  bool sourceDone = false;
  // The file offset of end, so that offsets of what has been read can be told.
  long long endOffset = 0;
  // Set when a quoted text ran into the end of the file unclosed.
  bool quoteOpenAtEnd = false;
  // How much of the block a refill may use. The programs keep the whole block;
  // the fuzz target shrinks it so that fields cross block ends and a scan that
  // goes on after a refill is compared with one over a whole field.
  std::size_t blockLimit = kInputBlockSize;

  // Append: the file written to, for the count of what this program appended.
  unsigned long long device = 0;
  unsigned long long inode = 0;

  // Output: lines not yet written; append: the line being written.
  std::string pending;
};

// The channel for reading or writing; error 52 for a number outside 1 to 15 or a
// channel that is not open, error 54 for a channel opened in another mode.
Channel& InputChannel(int number);
Channel& WritingChannel(int number);

// Moves the unread rest to the front of the block and reads on from the file.
void FillBlock(Channel& channel);
// Writes text and CR LF: buffered for output, written through at once for append.
void WriteLine(Channel& channel, std::string_view text);
// Writes lines that already end in CR LF: buffered for output, in one write for
// append.
void WriteBlock(Channel& channel, std::string_view lines);
// The same for lines already counted.
void WriteBlock(Channel& channel, std::string_view lines, int lineCount);

inline void EnsureLookahead(Channel& channel) {
  if (static_cast<std::size_t>(channel.end - channel.pos) < kLookahead && !channel.sourceDone) {
    FillBlock(channel);
  }
}

// True when no byte is left before the end of the file.
inline bool AtEnd(Channel& channel) {
  if (channel.pos != channel.end) return false;
  if (channel.sourceDone) return true;
  FillBlock(channel);
  return channel.pos == channel.end;
}

// The next byte, or -1 at the end of the file.
inline int PeekByte(Channel& channel) {
  if (AtEnd(channel)) return -1;
  return static_cast<unsigned char>(*channel.pos);
}

// Counts count more bytes of the current line; false once the line is longer
// than any reader takes.
inline bool TakeLineBytes(Channel& channel, std::size_t count) {
  channel.lineRead += count;
  return channel.lineRead <= kMaxLineLength;
}

}  // namespace pxm::detail
