// Field reading and writing. Past the inline way for the writer's own forms
// (field_reader.h), every field is read by the one grammar
// (services/field_grammar.h): it scans the field where it lies in the channel's
// block, and when the field runs on past the block's end the block is refilled
// and the scan goes on where it stopped.
#include "picture/fields.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "picture/field_reader.h"
#include "picture/number_field.h"
#include "services/errors.h"
#include "services/field_grammar.h"

namespace pxm {
namespace detail {
namespace {

// A text longer than this is refused as out of string space, also a quoted one
// that runs over several lines.
constexpr std::size_t kMaxTextLength = kMaxLineLength;
// Only the leading number of a number field counts; characters beyond this many
// are not kept (no number the programs read is anywhere near as long).
constexpr std::size_t kMaxNumberText = 4096;

// Counts the bytes [from, to) a field has just taken against the lines they
// belong to; false once a line is longer than any reader takes. Only the first
// and the last line can be: those between lie whole in the block. An LF right
// after a CR belongs to the line end, also when the CR ended the bytes before
// (afterCr).
bool CountLineBytes(Channel& channel, const char* from, const char* to, bool& afterCr) {
  if (from == to) return true;
  if (afterCr && *from == '\n') ++from;
  afterCr = false;
  const auto* firstCr = static_cast<const char*>(std::memchr(from, '\r', static_cast<std::size_t>(to - from)));
  if (firstCr == nullptr) return TakeLineBytes(channel, static_cast<std::size_t>(to - from));
  if (!TakeLineBytes(channel, static_cast<std::size_t>(firstCr - from))) return false;
  const char* rest = static_cast<const char*>(memrchr(firstCr, '\r', static_cast<std::size_t>(to - firstCr))) + 1;
  if (rest == to) afterCr = true;
  if (rest < to && *rest == '\n') ++rest;
  channel.lineRead = 0;
  return TakeLineBytes(channel, static_cast<std::size_t>(to - rest));
}

template <FieldForm kForm>
void ScanField(Channel& channel, std::string& text, std::size_t maxLength) {
  EnsureLookahead(channel);
  if (AtEnd(channel)) RaiseError(kInputPastEndOfFile);
  FieldScanner scanner(kForm, text, maxLength);
  bool afterCr = false;
  for (;;) {
    const char* from = channel.pos;
    channel.pos = scanner.ScanAs<kForm>(channel.pos, channel.end, channel.sourceDone);
    const bool lineFits = CountLineBytes(channel, from, channel.pos, afterCr);
    if (!lineFits || scanner.Overflowed()) {
      channel.line += scanner.LineEnds();
      RaiseError(kOutOfStringSpace);
    }
    if (scanner.Done()) break;
    FillBlock(channel);
  }
  channel.line += scanner.LineEnds();
  if (scanner.QuoteLeftOpen()) channel.quoteOpenAtEnd = true;
}

}  // namespace

float ScanNumberFrom(Channel& channel) {
  thread_local std::string field;
  ScanField<FieldForm::Number>(channel, field, kMaxNumberText);
  return ParseLeadingNumber(field);
}

void ScanTextInto(Channel& channel, std::string& text) { ScanField<FieldForm::Text>(channel, text, kMaxTextLength); }

void ReadLineInto(Channel& channel, std::string& text) { ScanField<FieldForm::Line>(channel, text, kMaxTextLength); }

// Sixteen bytes at a time, in the compiler's vector types: SSE2 or NEON where the
// machine has them, plain bytes elsewhere.
using Bytes16 = std::uint8_t __attribute__((vector_size(16)));

// The number of CRs in [begin, end) when every one of them is followed by an
// LF, -1 otherwise; the byte at end is readable. Such bytes are their own
// line-by-line copy.
long CountWholeLineEnds(const char* begin, const char* end) {
  long count = 0;
  const char* p = begin;
  while (end - p >= 16) {
    // Counted in bytes of the vector: each lane takes at most 255 CRs.
    Bytes16 crs{};
    Bytes16 lone{};
    const char* stop = p + 16 * std::min<std::ptrdiff_t>((end - p) / 16, 255);
    for (; p < stop; p += 16) {
      Bytes16 here;
      Bytes16 next;
      std::memcpy(&here, p, 16);
      std::memcpy(&next, p + 1, 16);
      Bytes16 isCr = reinterpret_cast<Bytes16>(here == '\r');
      lone |= isCr & reinterpret_cast<Bytes16>(next != '\n');
      crs -= isCr;
    }
    for (int lane = 0; lane < 16; ++lane) {
      if (lone[lane] != 0) return -1;
      count += crs[lane];
    }
  }
  for (; p < end; ++p) {
    if (p[0] != '\r') continue;
    if (p[1] != '\n') return -1;
    ++count;
  }
  return count;
}

// The number of lines in [begin, last], up to and including the first whose
// CR has no LF after it; last is a CR followed by an LF.
long LinesToFirstLoneCr(const char* begin, const char* last) {
  long lines = 0;
  for (const char* p = begin; p < last; ++p) {
    if (*p != '\r') continue;
    ++lines;
    if (p[1] != '\n') return lines;
  }
  return lines;
}

}  // namespace detail

void CopyWholeLines(int from, int to, std::string& lastLine) {
  detail::Channel& source = detail::InputChannel(from);
  detail::Channel& target = detail::WritingChannel(to);
  // A line running on past the end of a block is copied as far as it is read;
  // the channel counts how much of it, against the longest line a read takes.
  const auto copyOneLine = [&] {
    const bool goesOn = source.lineRead != 0;
    std::string line;
    detail::ReadLineInto(source, line);
    if (!goesOn) lastLine.clear();
    lastLine += line;
    detail::WriteLine(target, line);
  };
  lastLine.clear();
  while (!detail::AtEnd(source)) {
    detail::EnsureLookahead(source);
    const char* begin = source.pos;
    const char* end = source.end;
    // The block's whole lines, up to its last CR LF, go across in one piece when
    // they all end in CR LF, as the programs themselves write them.
    const char* lastCrLf = end;
    do {
      lastCrLf = static_cast<const char*>(memrchr(begin, '\r', static_cast<std::size_t>(lastCrLf - begin)));
    } while (lastCrLf && (lastCrLf + 1 == end || lastCrLf[1] != '\n'));
    if (lastCrLf) {
      const long lines = detail::CountWholeLineEnds(begin, lastCrLf + 1);
      if (lines < 0) {
        // A CR without an LF: the lines up to it go one at a time, as a read of
        // each line and a write of it take them.
        for (long slow = detail::LinesToFirstLoneCr(begin, lastCrLf); slow > 0; --slow) copyOneLine();
        continue;
      }
      const char* firstCr = static_cast<const char*>(std::memchr(begin, '\r', static_cast<std::size_t>(end - begin)));
      const bool goesOn = source.lineRead != 0;
      if (!detail::TakeLineBytes(source, static_cast<std::size_t>(firstCr - begin))) RaiseError(kOutOfStringSpace);
      const char* previousCr =
          lines > 1 ? static_cast<const char*>(memrchr(begin, '\r', static_cast<std::size_t>(lastCrLf - begin)))
                    : nullptr;
      if (previousCr) {
        lastLine.assign(previousCr + 2, lastCrLf);
      } else {
        if (!goesOn) lastLine.clear();
        lastLine.append(begin, lastCrLf);
      }
      source.pos = lastCrLf + 2;
      source.line += static_cast<int>(lines);
      source.lineRead = 0;
      detail::WriteBlock(target, {begin, static_cast<std::size_t>(source.pos - begin)}, static_cast<int>(lines));
      continue;
    }
    if (!std::memchr(begin, '\r', static_cast<std::size_t>(end - begin)) && !source.sourceDone) {
      // A line running on past the block goes across as far as it is read.
      if (source.lineRead == 0) lastLine.clear();
      if (!detail::TakeLineBytes(source, static_cast<std::size_t>(end - begin))) RaiseError(kOutOfStringSpace);
      lastLine.append(begin, end);
      detail::WriteBlock(target, {begin, static_cast<std::size_t>(end - begin)}, 0);
      source.pos = end;
      continue;
    }
    copyOneLine();
  }
}

void WriteTextLine(int channel, std::string_view text) { detail::WriteLine(detail::WritingChannel(channel), text); }

void WriteNumberLine(int channel, float value) {
  detail::Channel& target = detail::WritingChannel(channel);
  detail::WriteLine(target, NumberField(value));
}

void WriteLines(int channel, std::string_view lines) { detail::WriteBlock(detail::WritingChannel(channel), lines); }

std::string ReadTextField(int channel) {
  std::string text;
  detail::ReadTextInto(detail::InputChannel(channel), text);
  return text;
}

float ReadNumberField(int channel) { return detail::ReadNumberFrom(detail::InputChannel(channel)); }

std::string ReadWholeLine(int channel) {
  std::string text;
  detail::ReadLineInto(detail::InputChannel(channel), text);
  return text;
}

}  // namespace pxm
