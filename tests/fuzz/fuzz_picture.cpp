// libFuzzer target for reading and replaying picture files. Each input becomes
// the bytes of a picture file, which goes through the editor's loading path:
// the check of the first field, the header reader, the switch to the header's
// screen mode and the replay of every record. Errors of the error table are the
// designed outcome of bad input and are caught; anything else (a crash, a
// sanitizer report, a leak, a hang) is a fault the fuzzer reports.
//
// Before the replay the same bytes are read field by field on three channels,
// which must agree on every value, text, error, line count and position: the
// renderer's inline way for whole numbers and short words filling their line,
// and the field grammar alone, both on a full block, where the fields are
// scanned where they lie; and the grammar on a block of a few bytes, where
// almost every field crosses the block's end and its scan goes on after a
// refill. Any difference aborts with all the results printed.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "fuzz_folder.h"
#include "picture/channel_state.h"
#include "picture/channels.h"
#include "picture/field_reader.h"
#include "picture/picture_loader.h"
#include "services/errors.h"

namespace {

constexpr int kChannel = 1;

// The input file lives in a folder of its own and is opened by its full path:
// the fuzzer's own current folder is never changed, so its relative corpus
// paths keep working.
std::string picturePath;

void WritePictureFile(const std::uint8_t* data, std::size_t size) {
  int fd = open(picturePath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) std::abort();
  while (size > 0) {
    ssize_t written = write(fd, data, size);
    if (written <= 0) std::abort();
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  close(fd);
}

// One way of reading the file: a channel of its own on its own descriptor.
struct ReaderView {
  bool grammarOnly = false;
  const char* name = "";
  pxm::detail::Channel channel;
};

enum class Op { Number, Text, Line };

struct Outcome {
  bool atEnd = false;
  int error = 0;
  std::uint32_t numberBits = 0;
  std::string text;
  long offset = 0;
  int line = 0;
};

constexpr int kViews = 3;
ReaderView views[kViews];
// Where the file ends for the readers: its first 0x1A byte, or its size.
long logicalEnd = 0;

void OpenView(ReaderView& view, std::size_t blockLimit) {
  pxm::detail::Channel& channel = view.channel;
  if (channel.fd >= 0) close(channel.fd);
  channel.fd = open(picturePath.c_str(), O_RDONLY | O_CLOEXEC);
  if (channel.fd < 0) std::abort();
  if (!channel.block) channel.block = std::make_unique<char[]>(pxm::detail::kInputBlockSize);
  channel.open = true;
  channel.mode = pxm::ChannelMode::Input;
  channel.line = 1;
  channel.lineRead = 0;
  channel.pos = channel.block.get();
  channel.end = channel.block.get();
  channel.sourceDone = false;
  channel.blockLimit = blockLimit;
}

Outcome Read(ReaderView& view, Op op) {
  pxm::detail::Channel& channel = view.channel;
  Outcome outcome;
  try {
    outcome.atEnd = pxm::detail::AtEnd(channel);
    float number = 0;
    switch (op) {
      case Op::Number:
        number = view.grammarOnly ? pxm::detail::ScanNumberFrom(channel) : pxm::detail::ReadNumberFrom(channel);
        break;
      case Op::Text:
        if (view.grammarOnly) {
          pxm::detail::ScanTextInto(channel, outcome.text);
        } else {
          pxm::detail::ReadTextInto(channel, outcome.text);
        }
        break;
      case Op::Line: pxm::detail::ReadLineInto(channel, outcome.text); break;
    }
    std::memcpy(&outcome.numberBits, &number, sizeof number);
  } catch (const pxm::RuntimeError& error) {
    outcome.error = error.code();
    outcome.text.clear();
  }
  // Once the block holds the rest of the file, the descriptor may stand past a
  // 0x1A byte, so the position is counted from the file's logical end instead.
  long blockEnd = channel.sourceDone ? logicalEnd : static_cast<long>(lseek(channel.fd, 0, SEEK_CUR));
  outcome.offset = blockEnd - (channel.end - channel.pos);
  outcome.line = channel.line;
  return outcome;
}

bool Same(const Outcome& a, const Outcome& b) {
  return a.atEnd == b.atEnd && a.error == b.error && a.numberBits == b.numberBits && a.text == b.text &&
         a.offset == b.offset && a.line == b.line;
}

void PrintOutcome(const char* name, const Outcome& outcome) {
  float number;
  std::memcpy(&number, &outcome.numberBits, sizeof number);
  std::fprintf(stderr, "  %-12s atEnd %d error %d number %g (0x%08x) offset %ld line %d text \"%s\"\n", name,
               outcome.atEnd, outcome.error, static_cast<double>(number), outcome.numberBits, outcome.offset,
               outcome.line, outcome.text.c_str());
}

// Reads one field on every channel; false once they have reached an error
// (every later read would fail the same way).
bool ReadAll(Op op, int step, Outcome& first) {
  Outcome outcomes[kViews];
  for (int i = 0; i < kViews; ++i) outcomes[i] = Read(views[i], op);
  for (int i = 1; i < kViews; ++i) {
    if (!Same(outcomes[0], outcomes[i])) {
      static const char* const kOpNames[] = {"number", "text", "line"};
      std::fprintf(stderr, "fuzz_picture: the field reads disagree at read %d (%s field), block of %zu bytes:\n", step,
                   kOpNames[static_cast<int>(op)], views[2].channel.blockLimit);
      for (int j = 0; j < kViews; ++j) PrintOutcome(views[j].name, outcomes[j]);
      std::abort();
    }
  }
  first = outcomes[0];
  return first.error == 0;
}

std::string Lowered(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

void OpenViews(std::size_t blockLimit) {
  OpenView(views[0], pxm::detail::kInputBlockSize);
  OpenView(views[1], pxm::detail::kInputBlockSize);
  OpenView(views[2], blockLimit);
}

// The fields in the order the header reader and the renderer ask for them,
// driven by what the inline way read (the others agree or the run has ended).
void CompareInRecordOrder(std::size_t blockLimit) {
  OpenViews(blockLimit);
  int step = 0;
  Outcome outcome;
  for (int line = 0; line < 7; ++line) {
    if (!ReadAll(Op::Line, step++, outcome)) return;
  }
  if (!ReadAll(Op::Number, step++, outcome)) return;
  while (!pxm::detail::AtEnd(views[0].channel)) {
    if (!ReadAll(Op::Text, step++, outcome)) return;
    std::string keyword = Lowered(outcome.text);
    int numbers = 0;
    int texts = 0;
    int lines = 0;
    if (keyword == "l") {
      numbers = 5;
      texts = 2;
    } else if (keyword == "p" || keyword == "set") {
      numbers = 3;
    } else if (keyword == "e") {
      numbers = 4;
    } else if (keyword == "t") {
      numbers = 3;
      lines = 1;
    }
    for (int i = 0; i < numbers; ++i) {
      if (!ReadAll(Op::Number, step++, outcome)) return;
    }
    for (int i = 0; i < texts; ++i) {
      if (!ReadAll(Op::Text, step++, outcome)) return;
    }
    for (int i = 0; i < lines; ++i) {
      if (!ReadAll(Op::Line, step++, outcome)) return;
    }
  }
}

// Every kind of field at every kind of place: the next reader is picked from
// the input's own bytes, so the fuzzer steers the order too.
void CompareInAnyOrder(const std::uint8_t* data, std::size_t size, std::size_t blockLimit) {
  OpenViews(blockLimit);
  Outcome outcome;
  for (std::size_t step = 0; step <= size; ++step) {
    Op op = static_cast<Op>((data[step % size] + step) % 3);
    if (!ReadAll(op, static_cast<int>(step), outcome)) return;
  }
}

void CompareFieldReaders(const std::uint8_t* data, std::size_t size) {
  static const bool named = [] {
    views[0] = {false, "inline", {}};
    views[1] = {true, "grammar", {}};
    views[2] = {true, "small block", {}};
    for (ReaderView& view : views) view.channel.fd = -1;
    return true;
  }();
  (void)named;
  if (size == 0) return;
  const void* mark = std::memchr(data, pxm::detail::kEndOfFileByte, size);
  logicalEnd = mark == nullptr ? static_cast<long>(size) : static_cast<const std::uint8_t*>(mark) - data;
  // A block of 1 to 7 bytes, from the input's length so that a reproducer
  // always reads the same way.
  std::size_t blockLimit = 1 + size % 7;
  CompareInRecordOrder(blockLimit);
  CompareInAnyOrder(data, size, blockLimit);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool made = (picturePath = pxm::fuzz::FuzzFolder("pxm-fuzz") + "/FUZZ.PXM", true);
  (void)made;
  WritePictureFile(data, size);
  CompareFieldReaders(data, size);
  try {
    if (pxm::CheckPictureFile(kChannel, {picturePath}) == pxm::PictureKind::Pixmora10) {
      pxm::RecordVariables record;
      pxm::ReplayPictureFile(kChannel, {picturePath}, record);
    }
  } catch (const pxm::RuntimeError&) {
    // The designed end of a file the programs cannot take.
  }
  pxm::CloseAllChannels();
  return 0;
}
