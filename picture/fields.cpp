// Field reading and writing. Past the inline fast paths (field_reader.h), each
// reader still tries its field straight out of the channel's block: when the
// field and whatever ends it lie inside the block, it is parsed in place. Anything
// else, a field running across the end of the block or an unusual form, goes
// through the byte-by-byte reader, which follows the same rules.
#include <cstdint>
#include <cstring>

#include "picture/field_reader.h"
#include "picture/fields.h"
#include "picture/number_field.h"
#include "services/errors.h"

namespace pxm {
namespace detail {
namespace {

// A text or line longer than this is refused as out of string space rather than
// letting a file without line ends fill the memory.
constexpr std::size_t kMaxTextLength = 1 << 20;
// Only the leading number of a number field counts; characters beyond this many
// are not kept (no number the programs read is anywhere near as long).
constexpr std::size_t kMaxNumberText = 4096;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

void RaiseIfAtEnd(Channel& channel) {
  if (AtEnd(channel)) RaiseError(kInputPastEndOfFile);
}

void AppendLimited(std::string& text, char c) {
  if (text.size() >= kMaxTextLength) RaiseError(kOutOfStringSpace);
  text.push_back(c);
}

void SkipBlanks(Channel& channel) {
  while (PeekByte(channel) == ' ') ++channel.pos;
}

// After a field: one comma or one line end is consumed, anything else stays.
void ConsumeFieldEnd(Channel& channel) {
  int next = PeekByte(channel);
  if (next == ',') {
    ++channel.pos;
  } else if (next == '\r') {
    ConsumeLineEnd(channel);
  }
}

// Consumes the line end at p (a CR) if the block shows what follows it; false
// when the LF question must wait for the next block.
bool ConsumeLineEndAt(Channel& channel, const char* p) {
  if (p + 1 < channel.end) {
    channel.pos = p + 1 + (p[1] == '\n' ? 1 : 0);
  } else if (channel.sourceDone) {
    channel.pos = p + 1;
  } else {
    return false;
  }
  ++channel.line;
  return true;
}

// " 123 ", "-5", "640," and the like, parsed in the block. False when the field
// is not such a whole number or does not end inside the block.
bool ReadWholeNumberInPlace(Channel& channel, float& value) {
  const char* p = channel.pos;
  const char* const end = channel.end;
  while (p < end && *p == ' ') ++p;
  bool negative = false;
  if (p < end && *p == '-') {
    negative = true;
    ++p;
  }
  const char* digits = p;
  std::uint32_t whole = 0;
  // Nine digits always fit; longer numbers take the general way.
  while (p < end && IsDigit(*p) && p - digits < 9) {
    whole = whole * 10 + static_cast<std::uint32_t>(*p - '0');
    ++p;
  }
  if (p == digits || p == end) return false;
  if (*p != ' ' && *p != ',' && *p != '\r') return false;
  while (p < end && *p == ' ') ++p;
  if (p == end) return false;
  if (*p == ',') {
    channel.pos = p + 1;
  } else if (*p == '\r') {
    if (!ConsumeLineEndAt(channel, p)) return false;
  } else {
    channel.pos = p;
  }
  // The integer converts correctly rounded; negating keeps "-0" as -0.
  float magnitude = static_cast<float>(whole);
  value = negative ? -magnitude : magnitude;
  return true;
}

// An unquoted text field ending inside the block.
bool ReadTextInPlace(Channel& channel, std::string& text) {
  const char* p = channel.pos;
  const char* const end = channel.end;
  while (p < end && *p == ' ') ++p;
  if (p == end || *p == '"') return false;
  const char* start = p;
  while (p < end && *p != ',' && *p != '\r') ++p;
  const char* stop = p;
  if (p == end) {
    if (!channel.sourceDone) return false;
    channel.pos = p;
  } else if (*p == ',') {
    channel.pos = p + 1;
  } else if (!ConsumeLineEndAt(channel, p)) {
    return false;
  }
  while (stop > start && stop[-1] == ' ') --stop;
  text.assign(start, static_cast<std::size_t>(stop - start));
  return true;
}

bool ReadLineInPlace(Channel& channel, std::string& text) {
  const char* start = channel.pos;
  const char* const end = channel.end;
  auto* cr = static_cast<const char*>(std::memchr(start, '\r', static_cast<std::size_t>(end - start)));
  if (cr == nullptr) {
    if (!channel.sourceDone) return false;
    text.assign(start, static_cast<std::size_t>(end - start));
    channel.pos = end;
    return true;
  }
  if (!ConsumeLineEndAt(channel, cr)) return false;
  text.assign(start, static_cast<std::size_t>(cr - start));
  return true;
}

}  // namespace

float ReadNumberGeneral(Channel& channel) {
  EnsureLookahead(channel);
  RaiseIfAtEnd(channel);
  float value = 0;
  if (ReadWholeNumberInPlace(channel, value)) return value;

  // The field runs to a blank, a comma or a line end; its leading number counts.
  SkipBlanks(channel);
  thread_local std::string field;
  field.clear();
  for (int next = PeekByte(channel); next != -1 && next != ' ' && next != ',' && next != '\r';
       next = PeekByte(channel)) {
    if (field.size() < kMaxNumberText) field.push_back(static_cast<char>(next));
    ++channel.pos;
  }
  value = ParseLeadingNumber(field);
  SkipBlanks(channel);
  ConsumeFieldEnd(channel);
  return value;
}

void ReadTextGeneral(Channel& channel, std::string& text) {
  EnsureLookahead(channel);
  RaiseIfAtEnd(channel);
  if (ReadTextInPlace(channel, text)) return;

  text.clear();
  SkipBlanks(channel);
  int next = PeekByte(channel);
  if (next == '"') {
    // Quoted: everything up to the closing quote, commas and line ends included.
    ++channel.pos;
    for (next = PeekByte(channel); next != -1 && next != '"'; next = PeekByte(channel)) {
      if (next == '\r') ++channel.line;
      AppendLimited(text, static_cast<char>(next));
      ++channel.pos;
    }
    if (next == '"') {
      ++channel.pos;
    } else {
      channel.quoteOpenAtEnd = true;
    }
    SkipBlanks(channel);
    ConsumeFieldEnd(channel);
    return;
  }
  for (; next != -1 && next != ',' && next != '\r'; next = PeekByte(channel)) {
    AppendLimited(text, static_cast<char>(next));
    ++channel.pos;
  }
  ConsumeFieldEnd(channel);
  while (!text.empty() && text.back() == ' ') text.pop_back();
}

void ReadLineInto(Channel& channel, std::string& text) {
  EnsureLookahead(channel);
  RaiseIfAtEnd(channel);
  if (ReadLineInPlace(channel, text)) return;

  text.clear();
  for (int next = PeekByte(channel); next != -1 && next != '\r'; next = PeekByte(channel)) {
    AppendLimited(text, static_cast<char>(next));
    ++channel.pos;
  }
  if (PeekByte(channel) == '\r') ConsumeLineEnd(channel);
}

}  // namespace detail

void WriteTextLine(int channel, std::string_view text) {
  detail::WriteLine(detail::WritingChannel(channel), text);
}

void WriteNumberLine(int channel, float value) {
  detail::Channel& target = detail::WritingChannel(channel);
  detail::WriteLine(target, NumberField(value));
}

void WriteLines(int channel, std::string_view lines) {
  detail::WriteBlock(detail::WritingChannel(channel), lines);
}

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
