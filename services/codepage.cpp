/*
 * Converts between code page 437 and Unicode through one table of 256 code points. Towards UTF-8 a
 * byte indexes it directly; the other way the table is searched. The directions are not exact
 * inverses: byte 0x0A becomes U+25D9, which maps back to 0x0A, but a plain line feed also gives
 * 0x0A.
 */
#include "services/codepage.h"

namespace pxm {
namespace {

constexpr std::array<char32_t, 256> MakeTable() {
  std::array<char32_t, 256> table{};
  for (int i = 0; i < 32; ++i) table[i] = detail::kLowSymbols[i];
  for (int i = 32; i < 127; ++i) table[i] = static_cast<char32_t>(i);
  table[127] = detail::kHouse;
  for (int i = 0; i < 128; ++i) table[128 + i] = detail::kHighHalf[i];
  return table;
}

// ü, U+00FC, takes two bytes: 0xC0 | 3 gives 0xC3 and 0x80 | 0x3C gives 0xBC.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace

const std::array<char32_t, 256> kCp437ToUnicode = MakeTable();

std::optional<std::uint8_t> Cp437FromCodePoint(char32_t codePoint) {
  if (codePoint < 0x80) return static_cast<std::uint8_t>(codePoint);
  // Greek beta is what many keyboards and fonts use for the sharp s of code 0xE1.
  if (codePoint == 0x03B2) return std::uint8_t{0xE1};
  // Entry 0 and the printable ASCII codes were answered by the first test; 0x7F stays in the
  // search for the house symbol.
  for (int i = 1; i < 256; ++i) {
    if (i >= 0x20 && i < 0x7F) continue;
    if (kCp437ToUnicode[i] == codePoint) return static_cast<std::uint8_t>(i);
  }
  return std::nullopt;
}

std::string Cp437FromUtf8(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  std::size_t i = 0;
  while (i < utf8.size()) {
    // Broken sequences and characters without a code page 437 form are dropped.
    std::optional<char32_t> cp = detail::DecodeUtf8(utf8, i);
    if (!cp) continue;
    if (auto byte = Cp437FromCodePoint(*cp)) out += static_cast<char>(*byte);
  }
  return out;
}

std::string Utf8FromCp437(std::string_view cp437) {
  std::string out;
  // Two bytes per character is an estimate: line-drawing characters take three, and the string
  // then grows.
  out.reserve(cp437.size() * 2);
  // Without the cast, bytes from 0x80 up would give a wrong index where char is signed.
  for (char c : cp437) AppendUtf8(out, kCp437ToUnicode[static_cast<unsigned char>(c)]);
  return out;
}

}  // namespace pxm
