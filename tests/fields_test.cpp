/*
 * Tests reading and writing of fields and lines through numbered channels, on real files. The
 * tests write bytes to a file, open it on a channel, read it field by field and compare the
 * values, the line number and the end of the file. Others write through a channel and look at the
 * bytes, or read them back. The last test runs two ways of copying over the same inputs and
 * demands equal results. A channel keeps its place from one read to the next, so the order of the
 * reads is part of what each test checks.
 */
#include "picture/fields.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "picture/channels.h"
#include "picture/header.h"
#include "picture/number_field.h"
#include "tests/support/errors.h"
#include "tests/support/files.h"
#include "tests/support/folders.h"

namespace pxm {
namespace {

using test::ErrorOf;
using test::ReadFileBytes;
using test::WriteFileBytes;

class FieldsTest : public test::PictureFolder {};

// One row: the file's bytes, then the reads in order (T text field, N number
// field, L whole line) with what each must give; "#62" expects that error. After
// the reads the file must be at its end.
struct ReadRow {
  const char* name;
  std::string bytes;
  std::string reads;
  // Holds one entry for each letter of reads. An error entry must be the last, because the loop
  // stops there, and no expected text may begin with '#'. The number 1D3 is expected as "1000",
  // since strtof does not know the exponent letter D.
  std::vector<std::string> results;
};

TEST_F(FieldsTest, ReadsFieldsByTheLineRules) {
  const std::vector<ReadRow> rows = {
      {"plain text", "PXM10\r\n", "T", {"PXM10"}},
      {"blanks around text", "  PXM10  \r\n", "T", {"PXM10"}},
      {"comma ends text", "PXM10,anything\r\n", "TT", {"PXM10", "anything"}},
      {"quoted text", "\"PXM10\"\r\n", "T", {"PXM10"}},
      {"quotes keep commas and line ends", "\"a, b\r\nc\" , next\r\n", "TT", {"a, b\r\nc", "next"}},
      {"text after closing quote", "\"abc\"def\r\n", "TT", {"abc", "def"}},
      {"quote inside unquoted text", "ab\"c\r\n", "T", {"ab\"c"}},
      {"unclosed quote runs to the end", "\"abc\r\n", "T", {"abc\r\n"}},
      {"empty line is empty text", "\r\nX\r\n", "TT", {"", "X"}},
      {"text keeps inner blanks", "  hello  world   \r\n", "T", {"hello  world"}},
      {"whole line keeps everything", "  \"Haus\", am See  \r\n", "L", {"  \"Haus\", am See  "}},
      {"mode line plain", "12\r\n", "N", {"12"}},
      {"mode line as field", " 13 \r\n", "N", {"13"}},
      {"mode line with comma", "13,xyz\r\n", "NT", {"13", "xyz"}},
      {"number then text on one line", " 13 xyz\r\n", "NT", {"13", "xyz"}},
      {"number with trailing letters", "12abc\r\n", "N", {"12"}},
      {"no number reads as zero", "abc\r\n", "N", {"0"}},
      {"empty line reads as zero", "\r\n5\r\n", "NN", {"0", "5"}},
      {"blank line reads as zero", "   \r\n", "N", {"0"}},
      {"empty field before comma", ",5\r\n", "NN", {"0", "5"}},
      {"one line record", "l,10,20,30,40,1,n,n", "TNNNNNTT", {"l", "10", "20", "30", "40", "1", "n", "n"}},
      {"fraction and exponent forms",
       " .5 \r\n-.25 \r\n 1.234567E-03 \r\n 1E+07 \r\n1D3\r\n",
       "NNNNN",
       {".5", "-.25", "1.234567E-03", "1E+07", "1000"}},
      {"whole numbers of every width",
       " 0 \r\n-7 \r\n 12 \r\n 123 \r\n 4096 \r\n 54321 \r\n-654321 \r\n 9999999 \r\n 12345678 \r\n",
       "NNNNNNNNN",
       {"0", "-7", "12", "123", "4096", "54321", "-654321", "9999999", "12345678"}},
      {"words of every length",
       "ab \r\nSet,x\r\nabcdefghijklmnopqrstuvwxyz\r\n",
       "TTTT",
       {"ab", "Set", "x", "abcdefghijklmnopqrstuvwxyz"}},
      {"lone LF does not end a line", "12\n13\r\n", "N", {"12"}},
      {"lone LF inside whole line", "ab\ncd\r\nx", "LL", {"ab\ncd", "x"}},
      {"CR alone ends a line", "A\rB\r", "TT", {"A", "B"}},
      {"CR CR LF is an empty line", "A\r\r\nB", "LLL", {"A", "", "B"}},
      {"last line without line end", "A\r\nB", "TT", {"A", "B"}},
      {"0x1A ends the file",
       "A\r\n\x1A"
       "B\r\n",
       "T",
       {"A"}},
      {"0x1A inside a line",
       "AB\x1A"
       "CD\r\n",
       "L",
       {"AB"}},
      {"past the end is an error", "A\r\n", "TT", {"A", "#62"}},
      {"empty file, text", "", "T", {"#62"}},
      {"empty file, number", "", "N", {"#62"}},
      {"empty file, line", "", "L", {"#62"}},
      {"only 0x1A", "\x1A", "L", {"#62"}},
      {"number too large", "1E+39\r\n", "N", {"#6"}},
  };
  for (const ReadRow& row : rows) {
    SCOPED_TRACE(row.name);
    WriteFileBytes("ROW.DAT", row.bytes);
    OpenChannel(1, "ROW.DAT", ChannelMode::Input);
    for (std::size_t i = 0; i < row.reads.size(); ++i) {
      SCOPED_TRACE("read " + std::to_string(i + 1));
      const std::string& expected = row.results[i];
      if (expected[0] == '#') {
        int code = ErrorOf([&] {
          if (row.reads[i] == 'T') ReadTextField(1);
          if (row.reads[i] == 'N') ReadNumberField(1);
          if (row.reads[i] == 'L') ReadWholeLine(1);
        });
        // Skips the '#', so "#62" is compared as 62.
        EXPECT_EQ(code, std::atoi(expected.c_str() + 1));
        break;
      }
      if (row.reads[i] == 'T') {
        EXPECT_EQ(ReadTextField(1), expected);
      } else if (row.reads[i] == 'L') {
        EXPECT_EQ(ReadWholeLine(1), expected);
      } else {
        // The C library's reading of the expected digits, not the reader's own.
        EXPECT_EQ(ReadNumberField(1), std::strtof(expected.c_str(), nullptr));
      }
    }
    // Shows what a read leaves behind: for "12\n13\r\n" one number read gives 12 and must also use
    // up the "13", as a lone LF does not start a new line. Rows that end in an error skip this
    // check.
    if (row.results.back()[0] != '#') {
      EXPECT_TRUE(AtEndOfFile(1));
    }
    CloseChannel(1);
  }
}

// A number gets a blank in place of a plus sign, a blank after it and no zero before the point:
// 100 gives " 100 " and -0.25 gives "-.25 ". Text goes out as it stands, without added quotes, and
// an empty text leaves just the CR LF.
TEST_F(FieldsTest, WritesLinesWithCrLf) {
  OpenChannel(1, "OUT.DAT", ChannelMode::Output);
  WriteTextLine(1, "L");
  WriteNumberLine(1, 100);
  WriteNumberLine(1, -0.25f);
  WriteTextLine(1, "");
  WriteTextLine(1, "a, \"b\"");
  CloseChannel(1);
  EXPECT_EQ(ReadFileBytes("OUT.DAT"), "L\r\n 100 \r\n-.25 \r\n\r\na, \"b\"\r\n");
}

// The line number starts at 1 and grows with each line end passed. The comma after "a" leaves it
// at 1, the end of "b" makes it 2, and the quoted field adds two, one inside the quotes and one
// after them. "last" has no line end, so the number stays 6.
TEST_F(FieldsTest, CountsLines) {
  WriteFileBytes("LINES.DAT", "a,b\r\n\"x\r\ny\"\r\n 5 \r\n6\n7\r\nlast");
  OpenChannel(1, "LINES.DAT", ChannelMode::Input);
  EXPECT_EQ(ChannelLine(1), 1);
  ReadTextField(1);
  EXPECT_EQ(ChannelLine(1), 1);
  ReadTextField(1);
  EXPECT_EQ(ChannelLine(1), 2);
  ReadTextField(1);  // the quoted field spans a line end
  EXPECT_EQ(ChannelLine(1), 4);
  ReadNumberField(1);
  EXPECT_EQ(ChannelLine(1), 5);
  ReadWholeLine(1);  // a lone LF is no line end
  EXPECT_EQ(ChannelLine(1), 6);
  ReadWholeLine(1);
  EXPECT_EQ(ChannelLine(1), 6);
}

// Every read path across the ends of the input blocks: fields of many widths, so
// that each kind of field and each line end (CR | LF) falls on a block boundary
// somewhere in the file.
TEST_F(FieldsTest, ReadsBackWhatWasWrittenAcrossBlocks) {
  struct Written {
    float number;
    std::string text;
  };
  std::vector<Written> written;
  std::uint32_t state = 12345;
  OpenChannel(1, "BIG.DAT", ChannelMode::Output);
  for (int i = 0; i < 40000; ++i) {
    state = state * 1103515245u + 12345u;
    // Gives either quarters from 0 to 2499.75 or whole numbers from -10000 to 9999. A float holds
    // all of these exactly, so the values read back can be compared with plain equality.
    float number = (state >> 16) % 3 == 0 ? static_cast<float>(state % 10000) / 4.0f
                                          : static_cast<float>(static_cast<int>(state % 20000) - 10000);
    // Lengths run from 1 to 13, which keeps shifting the line ends against the blocks.
    std::string text(1 + (state >> 20) % 13, static_cast<char>('a' + i % 26));
    written.push_back({number, text});
    WriteNumberLine(1, number);
    WriteTextLine(1, text);
  }
  CloseChannel(1);
  OpenChannel(1, "BIG.DAT", ChannelMode::Input);
  for (std::size_t i = 0; i < written.size(); ++i) {
    // An assertion that ends the test, as after one wrong read all later records would be out of
    // step.
    ASSERT_EQ(ReadNumberField(1), written[i].number) << "record " << i;
    ASSERT_EQ(i % 2 == 0 ? ReadTextField(1) : ReadWholeLine(1), written[i].text) << "record " << i;
  }
  EXPECT_TRUE(AtEndOfFile(1));
  EXPECT_EQ(ChannelLine(1), 80001);
}

TEST_F(FieldsTest, ReadsLinesLongerThanABlock) {
  std::string longText(200000, 'x');
  // The comma parts the text into 100000 and 99999 letters. The whole line and the quoted field
  // must keep it, while the unquoted text field ends at it, so the second line takes two reads.
  longText[100000] = ',';
  WriteFileBytes("LONG.DAT", longText + "\r\n" + longText + "\r\n\"" + longText + "\"\r\n");
  OpenChannel(1, "LONG.DAT", ChannelMode::Input);
  EXPECT_EQ(ReadWholeLine(1), longText);
  EXPECT_EQ(ReadTextField(1), longText.substr(0, 100000));
  EXPECT_EQ(ReadTextField(1), longText.substr(100001));
  EXPECT_EQ(ReadTextField(1), longText);
  EXPECT_TRUE(AtEndOfFile(1));
}

// Nothing bounds a line but the file; a line beyond any text the programs hold
// is refused instead of filling the memory.
TEST_F(FieldsTest, RefusesAnEndlessLine) {
  WriteFileBytes("ENDLESS.DAT", std::string(3 << 20, 'x'));
  OpenChannel(1, "ENDLESS.DAT", ChannelMode::Input);
  EXPECT_EQ(ErrorOf([] { ReadWholeLine(1); }), kOutOfStringSpace);
}

struct HeaderRow {
  const char* name;
  // Its last byte also steers the test: with a line end, a "set" line follows as the first record;
  // without one, the file stops after the mode.
  std::string modeLine;
  float mode;
};

// The title and description are read as whole lines, so quotes, the comma and leading blanks
// survive. The mode is read as a number field, which accepts it with or without blanks and leaves
// what follows a comma for the next read.
TEST_F(FieldsTest, ReadsThePictureHeader) {
  const HeaderRow rows[] = {
      {"text form", "12\r\n", 12},
      {"field form", " 13 \r\n", 13},
      {"with comma", "13,xyz\r\n", 13},
      {"last line without line end", "13", 13},
  };
  for (const HeaderRow& row : rows) {
    SCOPED_TRACE(row.name);
    const bool withRecord = row.modeLine.back() == '\n';
    WriteFileBytes("HAUS.PXM",
                   "PXM10\r\nPixmora File by Tarnwick\r\nHAUS.PXM\r\n03-15-1995\r\n14:05:09\r\n"
                   "Das \"Haus\", am See\r\n  mit Garten\r\n" +
                       row.modeLine + (withRecord ? "set\r\n" : ""));
    OpenChannel(1, "HAUS.PXM", ChannelMode::Input);
    PictureHeader header = ReadPictureHeader(1);
    EXPECT_EQ(header.creationDate, "03-15-1995");
    EXPECT_EQ(header.creationTime, "14:05:09");
    EXPECT_EQ(header.title, "Das \"Haus\", am See");
    EXPECT_EQ(header.description, "  mit Garten");
    EXPECT_EQ(header.screenMode, row.mode);
    if (row.modeLine.find(',') != std::string::npos) {
      EXPECT_EQ(ReadTextField(1), "xyz");
    }
    if (withRecord) {
      EXPECT_EQ(ReadTextField(1), "set");
    }
    EXPECT_TRUE(AtEndOfFile(1));
    CloseChannel(1);
  }
}

TEST_F(FieldsTest, ShortHeaderIsPastTheEnd) {
  WriteFileBytes("SHORT.PXM", "PXM10\r\nPixmora File by Tarnwick\r\nSHORT.PXM\r\n");
  OpenChannel(1, "SHORT.PXM", ChannelMode::Input);
  // The file has just three lines, so the header runs out before the creation date.
  EXPECT_EQ(ErrorOf([] { ReadPictureHeader(1); }), kInputPastEndOfFile);
}

// What a copy leaves: the target's bytes (or the error raised), the last line
// copied and the line the source stands at.
struct CopyOutcome {
  int error = 0;
  // Stays empty when the copy raised an error.
  std::string bytes;
  std::string lastLine;
  int sourceLine = 0;
  bool operator==(const CopyOutcome&) const = default;
};

template <typename Copy>
CopyOutcome CopyFile(const std::string& bytes, Copy copy) {
  WriteFileBytes("SOURCE.DAT", bytes);
  CopyOutcome outcome;
  OpenChannel(1, "SOURCE.DAT", ChannelMode::Input);
  OpenChannel(2, "TARGET.DAT", ChannelMode::Output);
  outcome.error = ErrorOf([&] { copy(outcome.lastLine); });
  // Must be asked while the source is still open, and before the error branch gives up the
  // channels.
  outcome.sourceLine = ChannelLine(1);
  if (outcome.error != 0) {
    // Frees channels 1 and 2 for the next case, which opens both again.
    AbandonAllChannels();
    return outcome;
  }
  CloseChannel(1);
  CloseChannel(2);
  // Read after the target is closed, so that the finished file is compared.
  outcome.bytes = ReadFileBytes("TARGET.DAT");
  return outcome;
}

// The block copy must write what reading every line whole and writing it back
// writes, wherever lines, odd line ends and the end of a 64 KiB block fall.
TEST_F(FieldsTest, BlockCopyWritesWhatTheLineCopyWrites) {
  const std::string block(64 * 1024, 'x');
  const std::string records = [] {
    std::string text;
    // The changing number makes records of 21, 22 or 23 bytes, so line ends fall at shifting
    // places in the blocks. All 9000 come to 205410 bytes, a little over three blocks of 65536.
    for (int i = 0; i < 9000; ++i) text += "set\r\n " + std::to_string(i % 640) + " \r\n 20 \r\n 1 \r\n";
    return text;
  }();
  // The sizes sit on the edges. 65535 letters before "\r\n" put the CR on the last byte of the
  // first block and the LF on the first byte of the second. Lines of 1048576 letters and of one
  // more stand on both sides of the length limit.
  std::vector<std::pair<std::string, std::string>> cases = {
      {"empty file", ""},
      {"no line end at the end", "PXM10\r\nabc"},
      {"lone CR", "ab\rcd\r\nef\r\n"},
      {"lone CR in a short file", "a\rb\r\n"},
      {"lone CR just before the block's last line end", records.substr(0, 65500) + "ab\rc\r\n" + records},
      {"CR at the very end", "ab\r\ncd\r"},
      {"lone LFs stay in their line", "a\nb\r\n\n\r\n"},
      {"empty lines", "\r\n\r\n\r\n"},
      {"0x1A ends the file", "ab\r\ncd\x1a\r\nef\r\n"},
      {"records over several blocks", records},
      {"records with a lone CR deep inside", records.substr(0, 100000) + "\r" + records.substr(100000)},
      {"records with a trailing unended line", records + "end"},
      {"CR LF split by a block end", block.substr(0, block.size() - 1) + "\r\nnext\r\n"},
      {"line over several blocks", block + block + block + "\r\n" + records.substr(0, 5000)},
      {"longest line", std::string(1 << 20, 'y') + "\r\nz\r\n"},
      {"line one byte too long", std::string((1 << 20) + 1, 'y') + "\r\n"},
      {"line too long without CR", std::string((1 << 20) + 5, 'y')},
      {"long line after records", records + std::string((1 << 20) + 1, 'y') + "\r\n"},
  };
  // Seeded soups of the bytes that matter, in lines of every length.
  std::mt19937 random(20261224);
  for (int soup = 0; soup < 40; ++soup) {
    std::string bytes;
    const std::size_t size = std::uniform_int_distribution<std::size_t>(0, 300000)(random);
    const char alphabet[] = {'\r', '\n', 'a', ' ', '\r', '\n'};
    // Sets the mix of a soup: 80 of 100 picks add a plain record, rare * 5 add a single odd byte
    // and the rest add a long line. With rare at 3 that is 80, 15 and 5; with 0 there are no odd
    // bytes and 20 long lines.
    const int rare = soup % 4;
    while (bytes.size() < size) {
      int pick = std::uniform_int_distribution<int>(0, 99)(random);
      if (pick < 80) {
        bytes += "set\r\n 12 \r\n";
      } else if (pick < 80 + rare * 5) {
        bytes += alphabet[std::uniform_int_distribution<int>(0, 5)(random)];
      } else {
        // Up to 70000 letters, so one line can be longer than a block; a length of 0 adds an empty
        // line. A soup stays below 400000 bytes and so cannot reach the limit of 1048576.
        bytes += std::string(std::uniform_int_distribution<std::size_t>(0, 70000)(random), 'q') + "\r\n";
      }
    }
    cases.emplace_back("soup " + std::to_string(soup), bytes);
  }
  for (const auto& [name, bytes] : cases) {
    SCOPED_TRACE(name);
    // The reference result. Each line is written back with CR LF whatever ended it, so a lone CR
    // becomes CR LF and an unended last line gains one: "PXM10\r\nabc" is copied as
    // "PXM10\r\nabc\r\n". The block copy must make the same changes and not just pass the bytes
    // through.
    CopyOutcome byLines = CopyFile(bytes, [](std::string& lastLine) {
      while (!AtEndOfFile(1)) {
        lastLine = ReadWholeLine(1);
        WriteTextLine(2, lastLine);
      }
    });
    CopyOutcome byBlocks = CopyFile(bytes, [](std::string& lastLine) { CopyWholeLines(1, 2, lastLine); });
    EXPECT_EQ(byBlocks.error, byLines.error);
    // After an error just the code has to agree; how far each copy had come may differ.
    if (byLines.error == 0) {
      EXPECT_EQ(byBlocks.bytes.size(), byLines.bytes.size());
      // Compared as a truth value, so a mismatch does not print hundreds of kilobytes; the size
      // check above gives the first hint.
      EXPECT_TRUE(byBlocks.bytes == byLines.bytes);
      EXPECT_EQ(byBlocks.lastLine.size(), byLines.lastLine.size());
      EXPECT_TRUE(byBlocks.lastLine == byLines.lastLine);
      EXPECT_EQ(byBlocks.sourceLine, byLines.sourceLine);
    }
  }
}

}  // namespace
}  // namespace pxm
