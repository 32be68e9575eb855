// The command-line conventions of the three programs, end to end: --help, -h and
// --version print and end with 0 before any display starts; pxedit and pxnew
// refuse every other argument (pxedit takes one picture) with the usage line
// and 2, and run nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "program/version.h"
#include "tests/support/folders.h"
#include "tests/support/programs.h"

namespace pxm {
namespace {

namespace fs = std::filesystem;

struct Program {
  std::string name;
  std::string path;
};

const Program kPrograms[] = {{"pxedit", PXEDIT_PATH}, {"pxnew", PXNEW_PATH}, {"pxrender", PXRENDER_PATH}};

TEST(CommandLineTest, HelpAndVersionPrintAndEndWithZero) {
  for (const Program& program : kPrograms) {
    for (const std::string option : {"--help", "-h", "--version"}) {
      SCOPED_TRACE(program.name + " " + option);
      test::ScratchDir dir("command-line");
      // No key script: a program that started its display would end with 3.
      test::ProgramResult result = test::RunProgram(program.path, "", dir.path(), {option});
      EXPECT_EQ(result.exitStatus, 0);
      EXPECT_EQ(result.stderrText, "");
      if (option == "--version") {
        EXPECT_EQ(result.stdoutText, program.name + " (Pixmora) " + PIXMORA_VERSION + "\n");
      } else {
        EXPECT_NE(result.stdoutText.find("Aufruf: " + program.name + " "), std::string::npos) << result.stdoutText;
        EXPECT_NE(result.stdoutText.find("--version"), std::string::npos) << result.stdoutText;
      }
      EXPECT_TRUE(fs::is_empty(dir.path()));
    }
  }
}

// pxedit takes one picture besides; a row it takes has no problem for it.
TEST(CommandLineTest, DialogueProgramsRefuseEveryOtherArgument) {
  struct Row {
    std::vector<std::string> args;
    std::string problem;
    std::string pxeditProblem;
  } rows[] = {
      {{"haus"}, "unbekanntes Argument haus", ""},
      {{"HAUS.PXM"}, "unbekanntes Argument HAUS.PXM", ""},
      {{"-"}, "unbekanntes Argument -", "unbekanntes Argument -"},
      {{""}, "unbekanntes Argument ", "unbekanntes Argument "},
      {{"--farbe"}, "unbekannte Option --farbe", "unbekannte Option --farbe"},
      {{"-v"}, "unbekannte Option -v", "unbekannte Option -v"},
      {{"--HELP"}, "unbekannte Option --HELP", "unbekannte Option --HELP"},
      {{"--help", "haus"}, "unbekanntes Argument haus", "zu viele Argumente"},
      {{"A.PXM", "B.PXM"}, "unbekanntes Argument A.PXM", "zu viele Argumente"},
      {{"A.PXM", "--farbe"}, "unbekanntes Argument A.PXM", "unbekannte Option --farbe"},
      {{"--version", "--help"}, "zu viele Argumente", "zu viele Argumente"},
  };
  for (const Program& program : kPrograms) {
    if (program.name == "pxrender") continue;  // takes arguments; its own test covers them
    const bool editor = program.name == "pxedit";
    for (const Row& row : rows) {
      const std::string& problem = editor ? row.pxeditProblem : row.problem;
      if (problem.empty()) continue;  // a picture: the editor's start-up tests open it
      std::string label = program.name;
      for (const auto& arg : row.args) label += " [" + arg + "]";
      SCOPED_TRACE(label);
      test::ScratchDir dir("command-line");
      // A key script that would make a picture, so a program that ran anyway shows.
      test::ProgramResult result =
          test::RunProgram(program.path, "xhaus{Enter}Titel{Enter}Text{Enter}x", dir.path(), row.args);
      EXPECT_EQ(result.exitStatus, 2);
      EXPECT_EQ(result.stderrText, program.name + ": " + problem + "\nAufruf: " + program.name +
                                       (editor ? " [BILD.PXM | --help | --version]\n" : " [--help | --version]\n"));
      EXPECT_EQ(result.stdoutText, "");
      EXPECT_TRUE(fs::is_empty(dir.path()));
    }
  }
}

}  // namespace
}  // namespace pxm
