// Build-time tool: converts Debian's VGA console fonts into the code page 437
// glyph tables compiled into the programs.
//
// Both PSF1 fonts are read whole (through zlib) and every code page 437 character
// is looked up by its Unicode code point in the font's own Unicode table, never by
// glyph position. The Uni2 fonts stand in look-alikes for some characters (the
// arrow for the pointer, single box lines for double ones) and the 8x8 font has
// a few glyphs copied from others (alpha shows the sharp s), so a font glyph is
// taken only where it is the character's own and unlike every other code's.
// The box drawing characters are built here from their arms; the other gaps
// are filled from GNU Unifont (8x16) or from small glyphs drawn here (8x8).
// A character still without a glyph, or two codes that look the same, stop the
// build with their codes.
//
// Usage: pxm_fontgen VGA16.psf.gz VGA8.psf.gz unifont.hex out.cpp
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "services/codepage.h"

namespace {

using Glyph = std::vector<std::uint8_t>;

struct PsfEntry {
  Glyph rows;
  std::vector<char32_t> codePoints;  // every code point the font shows with this glyph
};

struct PsfFont {
  int height = 0;
  std::vector<PsfEntry> entries;
  std::map<char32_t, std::size_t> entryOf;  // code point -> entry
};

[[noreturn]] void Fail(const std::string& message) {
  std::fprintf(stderr, "pxm_fontgen: %s\n", message.c_str());
  std::exit(1);
}

std::vector<std::uint8_t> ReadGzip(const char* path) {
  gzFile file = gzopen(path, "rb");
  if (file == nullptr) Fail(std::string("cannot open ") + path);
  std::vector<std::uint8_t> data;
  std::uint8_t buffer[8192];
  for (;;) {
    int got = gzread(file, buffer, sizeof buffer);
    if (got < 0) Fail(std::string("cannot read ") + path);
    if (got == 0) break;
    data.insert(data.end(), buffer, buffer + got);
  }
  gzclose(file);
  return data;
}

// PSF1: two magic bytes, a mode byte (bit 0: 512 glyphs, bit 1: a Unicode table
// follows) and the glyph height; glyphs are 8 pixels wide, one byte per row. The
// table holds, per glyph, 16-bit code points up to 0xFFFF; 0xFFFE starts
// combining sequences, which a single cell cannot show and are skipped.
PsfFont ReadPsf1(const char* path) {
  std::vector<std::uint8_t> data = ReadGzip(path);
  if (data.size() < 4 || data[0] != 0x36 || data[1] != 0x04) Fail(std::string(path) + " is not a PSF1 font");
  int mode = data[2];
  PsfFont font;
  font.height = data[3];
  std::size_t count = (mode & 0x01) ? 512 : 256;
  if (!(mode & 0x02)) Fail(std::string(path) + " has no Unicode table");
  std::size_t tableStart = 4 + count * font.height;
  if (data.size() < tableStart) Fail(std::string(path) + " is cut short");
  std::size_t pos = tableStart;
  font.entries.resize(count);
  for (std::size_t glyph = 0; glyph < count; ++glyph) {
    const std::uint8_t* rows = &data[4 + glyph * font.height];
    font.entries[glyph].rows.assign(rows, rows + font.height);
    bool inSequence = false;
    for (;;) {
      if (pos + 1 >= data.size()) Fail(std::string(path) + ": Unicode table is cut short");
      unsigned value = data[pos] | (data[pos + 1] << 8);
      pos += 2;
      if (value == 0xFFFF) break;
      if (value == 0xFFFE) {
        inSequence = true;
        continue;
      }
      if (inSequence) continue;
      font.entries[glyph].codePoints.push_back(static_cast<char32_t>(value));
      font.entryOf.emplace(static_cast<char32_t>(value), glyph);
    }
  }
  return font;
}

// Unifont lines are "XXXX:" and the glyph in hex; 32 hex digits make an 8x16
// glyph, 64 a 16x16 one (of no use in an 8 pixel cell).
std::map<char32_t, Glyph> ReadUnifont(const char* path, const std::vector<char32_t>& wanted) {
  std::ifstream in(path);
  if (!in) Fail(std::string("cannot open ") + path);
  std::map<char32_t, Glyph> result;
  std::string line;
  while (std::getline(in, line)) {
    auto colon = line.find(':');
    if (colon == std::string::npos) continue;
    char32_t cp = static_cast<char32_t>(std::strtoul(line.substr(0, colon).c_str(), nullptr, 16));
    bool isWanted = false;
    for (char32_t w : wanted) isWanted = isWanted || w == cp;
    if (!isWanted) continue;
    std::string hex = line.substr(colon + 1);
    if (hex.size() != 32) continue;
    Glyph glyph(16);
    for (int row = 0; row < 16; ++row) {
      glyph[row] = static_cast<std::uint8_t>(std::strtoul(hex.substr(row * 2, 2).c_str(), nullptr, 16));
    }
    result.emplace(cp, glyph);
  }
  return result;
}

// 8x8 glyphs for characters the 8x8 console font lacks or shows wrongly, drawn
// here in the style of the VGA's 8x8 ROM font.
std::map<char32_t, Glyph> OwnGlyphs8x8() {
  return {
      {0x25BA, {0x80, 0xE0, 0xF8, 0xFE, 0xF8, 0xE0, 0x80, 0x00}},  // right pointer
      {0x25C4, {0x02, 0x0E, 0x3E, 0xFE, 0x3E, 0x0E, 0x02, 0x00}},  // left pointer
      {0x25B2, {0x18, 0x18, 0x3C, 0x3C, 0x7E, 0x7E, 0xFF, 0x00}},  // up pointer
      {0x25BC, {0xFF, 0x7E, 0x7E, 0x3C, 0x3C, 0x18, 0x18, 0x00}},  // down pointer
      {0x20A7, {0xF8, 0xCC, 0xCC, 0xFA, 0xC6, 0xCF, 0xC6, 0xC7}},  // peseta sign
      {0x2310, {0x00, 0x00, 0x00, 0xFC, 0xC0, 0xC0, 0x00, 0x00}},  // reversed not sign
      {0x03B1, {0x00, 0x00, 0x76, 0xDC, 0xC8, 0xDC, 0x76, 0x00}},  // alpha
      {0x0393, {0xFE, 0xC6, 0xC0, 0xC0, 0xC0, 0xC0, 0xC0, 0x00}},  // Gamma
      {0x03A3, {0xFC, 0xCC, 0x60, 0x30, 0x60, 0xCC, 0xFC, 0x00}},  // Sigma
      {0x03A6, {0xFC, 0x30, 0x78, 0xCC, 0xCC, 0x78, 0x30, 0xFC}},  // Phi
      {0x0398, {0x38, 0x6C, 0xC6, 0xFE, 0xC6, 0x6C, 0x38, 0x00}},  // Theta
      {0x03A9, {0x38, 0x6C, 0xC6, 0xC6, 0x6C, 0x6C, 0xEE, 0x00}},  // Omega
      {0x03C6, {0x06, 0x0C, 0x7E, 0xDB, 0xDB, 0x7E, 0x60, 0xC0}},  // phi
      {0x221E, {0x00, 0x00, 0x7E, 0xDB, 0xDB, 0x7E, 0x00, 0x00}},  // infinity
      {0x2229, {0x78, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0x00}},  // intersection
      {0x2261, {0x00, 0xFC, 0x00, 0xFC, 0x00, 0xFC, 0x00, 0x00}},  // identical to
  };
}

// The console fonts draw the double box lines as single ones, so the box
// drawing characters 179-218 are built here from their four arms (up, down,
// left, right; 0 none, 1 single, 2 double) with the VGA ROM's geometry: a
// single vertical line in columns 3-4, a double one in columns 2-3 and 5-6; a
// single horizontal line in row h, a double one in rows h-2 and h. Where double
// lines meet, each pair of neighbouring arms forms its own corner, leaving the
// gap between the two lines of the other arms open.
constexpr const char* kBoxArms[40] = {"1100", "1110", "1120", "2210", "0210", "0120", "2220", "2200", "0220", "2020",
                                      "2010", "1020", "0110", "1001", "1011", "0111", "1101", "0011", "1111", "1102",
                                      "2201", "2002", "0202", "2022", "0222", "2202", "0022", "2222", "1022", "2011",
                                      "0122", "0211", "2001", "1002", "0102", "0201", "2211", "1122", "1010", "0101"};

Glyph BoxGlyph(int code, int height) {
  const char* arms = kBoxArms[code - 179];
  const int up = arms[0] - '0', down = arms[1] - '0', left = arms[2] - '0', right = arms[3] - '0';
  const int h = height == 16 ? 7 : 4;
  const int bottom = height - 1;
  Glyph glyph(height, 0);
  auto across = [&](int row, int from, int to) {
    for (int x = from; x <= to; ++x) glyph[row] |= static_cast<std::uint8_t>(0x80 >> x);
  };
  auto downwards = [&](int column, int from, int to) {
    for (int y = from; y <= to; ++y) glyph[y] |= static_cast<std::uint8_t>(0xC0 >> column);
  };
  const int vertical = std::max(up, down), horizontal = std::max(left, right);
  const bool through = left && right;  // the horizontal line crosses the cell
  const bool upright = up && down;     // the vertical line crosses the cell
  if (vertical <= 1 && horizontal <= 1) {
    if (left) across(h, 0, vertical ? 4 : 7);
    if (right) across(h, vertical ? 3 : 0, 7);
    if (up) downwards(3, 0, horizontal ? h : bottom);
    if (down) downwards(3, horizontal ? h : 0, bottom);
  } else if (vertical == 1) {  // single vertical, double horizontal
    for (int row : {h - 2, h}) {
      if (left) across(row, 0, through ? 7 : 4);
      if (right) across(row, through ? 0 : 3, 7);
    }
    if (up) downwards(3, 0, through ? h - 2 : h);
    if (down) downwards(3, through ? h : h - 2, bottom);
  } else if (horizontal == 1 || horizontal == 0) {  // double vertical, single or no horizontal
    if (left) across(h, 0, through ? 7 : (upright ? 3 : 6));
    if (right) across(h, through ? 0 : (upright ? 5 : 2), 7);
    for (int column : {2, 5}) downwards(column, up ? 0 : h, down ? bottom : h);
  } else {  // double both ways
    for (auto [row, arm] : {std::pair{h - 2, up}, std::pair{h, down}}) {
      if (arm) {
        if (left) across(row, 0, 3);
        if (right) across(row, 5, 7);
      } else {
        across(row, left ? 0 : 2, right ? 7 : 6);
      }
    }
    for (auto [column, arm] : {std::pair{2, left}, std::pair{5, right}}) {
      if (arm) {
        if (up) downwards(column, 0, h - 2);
        if (down) downwards(column, h, bottom);
      } else {
        downwards(column, up ? 0 : h - 2, down ? bottom : h);
      }
    }
  }
  return glyph;
}

bool IsBoxCode(int code) { return code >= 179 && code <= 218; }

// The code point of a code page 437 byte, from the same tables the programs use.
char32_t CodePointOf(int code) {
  if (code < 32) return pxm::detail::kLowSymbols[code];
  if (code == 127) return pxm::detail::kHouse;
  if (code > 127) return pxm::detail::kHighHalf[code - 128];
  return static_cast<char32_t>(code);
}

bool IsBlankCode(int code) { return code == 0 || code == 32 || code == 255; }

std::string Hex(char32_t cp) {
  char text[16];
  std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(cp));
  return text;
}

void WriteTable(std::ostream& out, const char* name, int height, const std::array<Glyph, 256>& glyphs) {
  out << "extern const std::uint8_t " << name << "[256][" << height << "];\n";
  out << "const std::uint8_t " << name << "[256][" << height << "] = {\n";
  for (int code = 0; code < 256; ++code) {
    out << "    {";
    for (int row = 0; row < height; ++row) {
      char text[8];
      std::snprintf(text, sizeof text, "0x%02X", glyphs[code][row]);
      out << (row ? ", " : "") << text;
    }
    out << "},  // " << code << "\n";
  }
  out << "};\n\n";
}

// A font glyph counts for a character only if the font means it for that
// character: the Uni2 fonts lend one glyph to look-alikes (the arrow for the
// pointer, the single line for the double), which would leave two code page 437
// codes looking the same. The character listed first owns the glyph.
const Glyph* FontGlyph(const PsfFont& font, char32_t cp, const std::vector<char32_t>& codePage) {
  auto it = font.entryOf.find(cp);
  if (it == font.entryOf.end()) return nullptr;
  const PsfEntry& entry = font.entries[it->second];
  if (entry.codePoints.front() != cp) {
    for (char32_t other : entry.codePoints) {
      if (other == cp) continue;
      for (char32_t member : codePage) {
        if (member == other) return nullptr;
      }
    }
  }
  return &entry.rows;
}

// Fills one table: box drawing built here, the rest from the font, then from the
// fallback; a glyph that repeats another code's (the 8x8 font has some copied
// glyphs) goes to the fallback too, the lower code point keeping the original.
std::array<Glyph, 256> BuildTable(const PsfFont& font, const std::map<char32_t, Glyph>& fallback,
                                  const std::vector<char32_t>& codePage, std::string& failures) {
  std::array<Glyph, 256> glyphs;
  std::array<bool, 256> fromFont{};
  for (int code = 0; code < 256; ++code) {
    if (IsBlankCode(code)) {
      glyphs[code] = Glyph(font.height, 0);
    } else if (IsBoxCode(code)) {
      glyphs[code] = BoxGlyph(code, font.height);
    } else if (const Glyph* glyph = FontGlyph(font, codePage[code], codePage)) {
      glyphs[code] = *glyph;
      fromFont[code] = true;
    }
  }
  for (int a = 1; a < 255; ++a) {
    for (int b = 1; b < 255; ++b) {
      if (a == b || !fromFont[a] || glyphs[a] != glyphs[b]) continue;
      if (!fromFont[b] || codePage[b] < codePage[a]) {
        glyphs[a].clear();
        fromFont[a] = false;
      }
    }
  }
  const char* size = font.height == 16 ? "8x16" : "8x8";
  for (int code = 0; code < 256; ++code) {
    if (!glyphs[code].empty()) continue;
    if (auto it = fallback.find(codePage[code]); it != fallback.end()) {
      glyphs[code] = it->second;
    } else {
      failures += std::string(" ") + size + ":" + std::to_string(code) + "(" + Hex(codePage[code]) + ")";
    }
  }
  // Every printable code must look different from every other one.
  for (int a = 1; a < 255; ++a) {
    for (int b = a + 1; b < 255; ++b) {
      if (a != 32 && b != 32 && !glyphs[a].empty() && glyphs[a] == glyphs[b]) {
        failures += std::string(" ") + size + ":" + std::to_string(a) + "=" + std::to_string(b);
      }
    }
  }
  return glyphs;
}
}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) Fail("usage: pxm_fontgen VGA16.psf.gz VGA8.psf.gz unifont.hex out.cpp");
  PsfFont font16 = ReadPsf1(argv[1]);
  PsfFont font8 = ReadPsf1(argv[2]);
  if (font16.height != 16) Fail(std::string(argv[1]) + " is not 16 pixels high");
  if (font8.height != 8) Fail(std::string(argv[2]) + " is not 8 pixels high");
  std::vector<char32_t> codePage(256);
  for (int code = 0; code < 256; ++code) codePage[code] = CodePointOf(code);

  std::map<char32_t, Glyph> unifont = ReadUnifont(argv[3], codePage);
  std::string failures;
  std::array<Glyph, 256> glyphs16 = BuildTable(font16, unifont, codePage, failures);
  std::array<Glyph, 256> glyphs8 = BuildTable(font8, OwnGlyphs8x8(), codePage, failures);
  if (!failures.empty()) Fail("no proper glyph for code page 437 characters:" + failures);

  std::ostringstream out;
  out << "// Generated by pxm_fontgen from the VGA console fonts; do not edit.\n";
  out << "#include <cstdint>\n\nnamespace pxm {\n\n";
  WriteTable(out, "kFont8x16", 16, glyphs16);
  WriteTable(out, "kFont8x8", 8, glyphs8);
  out << "}  // namespace pxm\n";
  std::ofstream file(argv[4], std::ios::binary);
  file << out.str();
  file.close();
  if (!file) Fail(std::string("cannot write ") + argv[4]);
  return 0;
}
