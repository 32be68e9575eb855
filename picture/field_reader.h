// Field readers working on a channel already looked up, for callers that read
// many fields in a row (the renderer, the header reader); the public ones in
// fields.h look the channel up each time. Texts are assigned into the caller's
// strings so their capacity is reused from record to record.
//
// Every field is read by the one grammar (services/field_grammar.h) through
// ScanNumberFrom, ScanTextInto and ReadLineInto. The two fields every record is
// made of also have an inline way in here, for exactly the form the programs
// write them in: a keyword such as "set" followed by CR LF, and a whole number
// " 123 " CR LF. The number's digits are found and converted eight bytes at a
// time, without a branch per digit; a replay of a million points takes up to
// twice as long through the grammar alone, whose loops end at a different digit
// for every number. Whatever does not match exactly goes to the grammar, and
// the fuzz target checks that both ways read every input alike.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "picture/channel_state.h"

namespace pxm::detail {

float ScanNumberFrom(Channel& channel);
void ScanTextInto(Channel& channel, std::string& text);
void ReadLineInto(Channel& channel, std::string& text);

// The number of leading decimal digits in eight bytes (first byte lowest).
inline int LeadingDigits(std::uint64_t bytes) {
  std::uint64_t offsets = bytes ^ 0x3030303030303030ull;
  // A byte's high bit is set when it is no digit; a carry only runs from such a
  // byte into later ones, so the first non-digit is always found.
  std::uint64_t nonDigits = ((offsets + 0x7676767676767676ull) | offsets) & 0x8080808080808080ull;
  return nonDigits == 0 ? 8 : __builtin_ctzll(nonDigits) / 8;
}

// The value of count (1 to 8) leading digits of eight bytes.
inline std::uint32_t DigitsValue(std::uint64_t bytes, int count) {
  std::uint64_t digits = (bytes ^ 0x3030303030303030ull) << (8 * (8 - count));
  digits = digits * 10 + (digits >> 8);
  digits = (((digits & 0x000000FF000000FFull) * (100 + (1000000ull << 32))) +
            (((digits >> 16) & 0x000000FF000000FFull) * (1 + (10000ull << 32)))) >>
           32;
  return static_cast<std::uint32_t>(digits);
}

inline float ReadNumberFrom(Channel& channel) {
  EnsureLookahead(channel);
  const char* p = channel.pos;
  // " 123 " CR LF or "-5 " CR LF at the start of a line, with room to look at
  // sixteen bytes at once.
  if (channel.end - p >= 16 && (*p == ' ' || *p == '-') && channel.lineRead == 0) {
    std::uint64_t bytes;
    std::memcpy(&bytes, p + 1, sizeof bytes);
    int count = LeadingDigits(bytes);
    const char* after = p + 1 + count;
    if (count > 0 && count < 8 && after[0] == ' ' && after[1] == '\r' && after[2] == '\n') {
      channel.pos = after + 3;
      ++channel.line;
      // The integer converts exactly; negating keeps "-0" as -0.
      float magnitude = static_cast<float>(DigitsValue(bytes, count));
      return *p == '-' ? -magnitude : magnitude;
    }
  }
  return ScanNumberFrom(channel);
}

inline void ReadTextInto(Channel& channel, std::string& text) {
  EnsureLookahead(channel);
  const char* p = channel.pos;
  // A short word that fills its line, as keywords and flags are written.
  if (channel.end - p >= 16 && *p != ' ' && *p != '"' && *p != ',' && *p != '\r' && channel.lineRead == 0) {
    for (int length = 1; length < 14; ++length) {
      char c = p[length];
      if (c == '\r') {
        if (p[length - 1] == ' ' || p[length + 1] != '\n') break;
        text.assign(p, static_cast<std::size_t>(length));
        channel.pos = p + length + 2;
        ++channel.line;
        return;
      }
      if (c == ',') break;
    }
  }
  ScanTextInto(channel, text);
}

}  // namespace pxm::detail
