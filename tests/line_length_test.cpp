// One rule for the longest line, whichever reader meets it: a line of more than
// 1 MiB is error 14 (out of string space), counted over every byte of the line,
// blanks before and after a field included, and over fields sharing the line.
// pxrender, the editor's start (its replay, then its copy of the picture into
// the work file) and its redraw of the work file must agree on every file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "editor/redraw.h"
#include "services/errors.h"
#include "tests/support/editor.h"
#include "tests/support/errors.h"
#include "tests/support/files.h"
#include "tests/support/pictures.h"
#include "tests/support/programs.h"

namespace pxm::test {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kLongest = 1 << 20;

// The error pxrender reports for the picture, 0 when it renders it.
int PxrenderError(const std::string& bytes) {
  WriteFileBytes("LANG.PXM", bytes);
  const ProgramResult result = RunProgram(PXRENDER_PATH, "", fs::current_path(), {"LANG.PXM", "lang.png"});
  if (result.exitStatus == 0) return 0;
  const std::size_t at = result.stderrText.find("Fehler ");
  return at == std::string::npos ? -1 : std::stoi(result.stderrText.substr(at + 7));
}

class LineLengthTest : public EditorFixture {};

TEST_F(LineLengthTest, EveryReaderRefusesTheSameLines) {
  const std::string header = PictureHeaderBytes("Bild");
  const std::string point = CrLfLines({" 5 ", " 5 ", " 2 "});
  const std::string blanks(2 * kLongest, ' ');
  std::string sharedLine;
  while (sharedLine.size() <= kLongest) sharedLine += "set,5,5,2,";
  struct Row {
    const char* name;
    std::string bytes;
    int pxrender;
    int start;
    int redraw;
  };
  const Row rows[] = {
      {"blanks before a number", header + "set\r\n" + blanks + "5\r\n 5 \r\n 2 \r\n", 14, 14, 14},
      {"blanks after a number", header + "set\r\n 5" + blanks + "\r\n 5 \r\n 2 \r\n", 14, 14, 14},
      {"blanks before a keyword", header + blanks + "set\r\n" + point, 14, 14, 14},
      {"blanks after a keyword", header + "set" + blanks + "\r\n" + point, 14, 14, 14},
      {"a number of many digits", header + "set\r\n " + std::string(2 * kLongest, '5') + "\r\n 5 \r\n 2 \r\n", 14, 14,
       14},
      {"a long text", header + CrLfLines({"t", " 2 ", " 2 ", " 14 ", std::string(kLongest + 1, 'x')}), 14, 14, 14},
      {"a long title", PictureHeaderBytes(std::string(kLongest + 1, 'T')), 14, 14, 14},
      {"records sharing one long line", header + sharedLine + "\r\n", 14, 14, 14},
      {"the longest line", header + std::string(kLongest - 3, ' ') + "set\r\n" + point, 0, 0, 0},
      {"one byte more", header + std::string(kLongest - 2, ' ') + "set\r\n" + point, 14, 14, 14},
      {"the longest line without a line end", header + "set\r\n" + point + std::string(kLongest, ' '), 0, 0, 0},
      // The replay reads nothing after "end"; the start's copy reads every line.
      {"a long line after an end record", header + "end\r\n" + blanks + "\r\n", 0, 14, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(PxrenderError(row.bytes), row.pxrender);
    EXPECT_EQ(ErrorOf([&] { Load(row.bytes); }), row.start);
    LoadEmpty();
    WriteFileBytes("NEWLINE.DAT", row.bytes);
    EXPECT_EQ(ErrorOf([] { RedrawPicture(); }), row.redraw);
  }
}

}  // namespace
}  // namespace pxm::test
