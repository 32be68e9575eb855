/*
 * Checks the conversions between UTF-8 and code page 437 in both directions: the literal operator,
 * a round trip over the 256 byte values, a sample of symbols, and UTF-8 that has no code page
 * form.
 */
#include "services/codepage.h"

#include <gtest/gtest.h>

#include <string>

namespace pxm {
namespace {

TEST(CodePage, LiteralOperatorGivesCodePageBytes) {
  // The expected string is split after \x81 because a hex escape takes in every hex digit that
  // follows; unsplit, the c of "cken" would join it as \x81c.
  EXPECT_EQ("Drücken Sie"_cp, std::string_view("Dr\x81"
                                               "cken Sie"));
  EXPECT_EQ("äöüßÄÖÜ─"_cp, std::string_view("\x84\x94\x81\xE1\x8E\x99\x9A\xC4"));
  EXPECT_EQ(""_cp, std::string_view());
}

TEST(CodePage, EveryByteSurvivesTheTripThroughUtf8) {
  for (int code = 0; code < 256; ++code) {
    // The count of 1 makes code 0 a one-byte string, not an empty one.
    std::string byte(1, static_cast<char>(code));
    std::string utf8 = Utf8FromCp437(byte);
    EXPECT_EQ(Cp437FromUtf8(utf8), byte) << code;
    // The table is indexed by the byte, so entry 0x84 must lead back to 0x84.
    EXPECT_EQ(Cp437FromCodePoint(kCp437ToUnicode[code]), code) << code;
  }
}

TEST(CodePage, ShowsTheVgaSymbols) {
  struct Row {
    int code;
    const char* utf8;
  } rows[] = {{1, "☺"},    {3, "♥"},    {16, "►"},   {31, "▼"},   {65, "A"},   {127, "⌂"},
              {0x84, "ä"}, {0x94, "ö"}, {0x81, "ü"}, {0xE1, "ß"}, {0xC4, "─"}, {0xFF, "\u00A0"}};
  for (const Row& row : rows) {
    EXPECT_EQ(Utf8FromCp437(std::string(1, static_cast<char>(row.code))), row.utf8) << row.code;
  }
}

TEST(CodePage, Utf8WithoutACodePageFormIsDropped) {
  struct Row {
    const char* utf8;
    std::string cp437;
  } rows[] = {
      {"Häus", "H\x84us"}, {"β", "\xE1"},  // beta stands for the sharp s
      {"a€b", "ab"},                       // no euro sign in code page 437
      {"x😀y", "xy"},                       // four-byte form
      {"a\xC3", "a"},                      // cut-off sequence
      {"\x80z", "z"},                      // stray continuation byte
      {"\xE2\x94q", "q"},                  // sequence broken by an ASCII byte
  };
  for (const Row& row : rows) EXPECT_EQ(Cp437FromUtf8(row.utf8), row.cp437) << row.utf8;
}

}  // namespace
}  // namespace pxm
