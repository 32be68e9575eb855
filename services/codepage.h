// Text inside the programs is code page 437, as in the picture files. These
// conversions are used only at the edges: keyboard text input, file names handed
// to the operating system, text dumps, and the program's own string literals.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pxm {

// Unicode code point shown for each code page 437 byte (0x00-0x1F and 0x7F as the
// VGA symbols, 0xE1 as ß).
extern const std::array<char32_t, 256> kCp437ToUnicode;

// The code page 437 byte for a code point, if it has one (β and ß both give 0xE1).
std::optional<std::uint8_t> Cp437FromCodePoint(char32_t codePoint);

// UTF-8 to code page 437; characters without a code page 437 form are dropped.
std::string Cp437FromUtf8(std::string_view utf8);
// Code page 437 to UTF-8.
std::string Utf8FromCp437(std::string_view cp437);

namespace detail {
template <std::size_t N>
struct Utf8Literal {
  char bytes[N];
  constexpr Utf8Literal(const char (&text)[N]) {
    for (std::size_t i = 0; i < N; ++i) bytes[i] = text[i];
  }
};

// The VGA symbols shown for the control codes 1-31 (code 0 is a blank cell).
constexpr char32_t kLowSymbols[32] = {0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
                                      0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
                                      0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
                                      0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC};
constexpr char32_t kHouse = 0x2302;  // shown for 0x7F

constexpr char32_t kHighHalf[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C,
    0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320,
    0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};

// Decodes the UTF-8 sequence at text[i] and moves i past it; a stray or broken
// sequence gives no code point (i still moves past its bytes).
constexpr std::optional<char32_t> DecodeUtf8(std::string_view text, std::size_t& i) {
  auto lead = static_cast<unsigned char>(text[i++]);
  char32_t cp = 0;
  int extra = 0;
  if (lead < 0x80) {
    return lead;
  } else if ((lead & 0xE0) == 0xC0) {
    cp = lead & 0x1F;
    extra = 1;
  } else if ((lead & 0xF0) == 0xE0) {
    cp = lead & 0x0F;
    extra = 2;
  } else if ((lead & 0xF8) == 0xF0) {
    cp = lead & 0x07;
    extra = 3;
  } else {
    return std::nullopt;
  }
  for (int k = 0; k < extra; ++k) {
    if (i >= text.size() || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) return std::nullopt;
    cp = (cp << 6) | (static_cast<unsigned char>(text[i++]) & 0x3F);
  }
  return cp;
}

// Converts a UTF-8 literal at compile time; a character without a code page 437
// form (or outside the printable range) stops the build.
template <Utf8Literal S>
struct Cp437Literal {
  static constexpr auto Convert() {
    struct Result {
      char bytes[sizeof(S.bytes)]{};
      std::size_t size = 0;
    } result;
    const std::string_view text(S.bytes, sizeof(S.bytes) - 1);
    std::size_t i = 0;
    while (i < text.size()) {
      std::optional<char32_t> decoded = DecodeUtf8(text, i);
      if (!decoded) throw "broken UTF-8 in a literal";
      char32_t cp = *decoded;
      if (cp < 0x80) {
        result.bytes[result.size++] = static_cast<char>(cp);
        continue;
      }
      bool found = false;
      for (int b = 0; b < 128; ++b) {
        if (kHighHalf[b] == cp) {
          result.bytes[result.size++] = static_cast<char>(0x80 + b);
          found = true;
          break;
        }
      }
      if (!found) throw "character without a code page 437 form";
    }
    return result;
  }
  static constexpr auto value = Convert();
};
}  // namespace detail

// "Drücken Sie"_cp is the code page 437 form of the UTF-8 literal, made at compile time.
template <detail::Utf8Literal S>
constexpr std::string_view operator""_cp() {
  return {detail::Cp437Literal<S>::value.bytes, detail::Cp437Literal<S>::value.size};
}

}  // namespace pxm
