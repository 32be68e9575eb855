// Every input the fuzzer ever found a fault with is kept in fixtures/fuzz-crashes,
// and the seed corpus beside the fuzz target holds the kinds of input it starts
// from. Each must end in the designed way when pxrender takes it: a PNG, or one
// message of pxrender and exit status 1; never a signal or a sanitizer report.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "run_program.h"

namespace pxm {
namespace {

namespace fs = std::filesystem;

std::vector<fs::path> FixtureFiles() {
  std::vector<fs::path> files;
  for (const char* folder : {"/tests/fixtures/fuzz-crashes", "/tests/fuzz/corpus"}) {
    fs::path dir = fs::path(PIXMORA_SOURCE_DIR) / (folder + 1);
    if (!fs::is_directory(dir)) continue;
    for (const auto& entry : fs::directory_iterator(dir)) {
      if (entry.is_regular_file()) files.push_back(entry.path());
    }
  }
  return files;
}

TEST(FuzzFixturesTest, EveryFixtureEndsInTheDesignedWay) {
  std::vector<fs::path> files = FixtureFiles();
  ASSERT_FALSE(files.empty());
  for (const fs::path& file : files) {
    SCOPED_TRACE(file.string());
    test::ScratchDir dir("fuzz-fixture");
    fs::copy_file(file, dir / "FUZZ.PXM");
    test::ProgramResult result = test::RunProgram(PXRENDER_PATH, "", dir.path(), {"FUZZ.PXM", "out.png"});
    ASSERT_FALSE(result.timedOut);
    if (result.exitStatus == 0) {
      EXPECT_EQ(result.stderrText, "");
      EXPECT_TRUE(fs::exists(dir / "out.png"));
      continue;
    }
    EXPECT_EQ(result.exitStatus, 1);
    // One line of pxrender's own, and nothing from a sanitizer.
    const std::string& message = result.stderrText;
    EXPECT_EQ(message.rfind("pxrender: ", 0), 0u) << message;
    EXPECT_EQ(message.find('\n'), message.size() - 1) << message;
    EXPECT_FALSE(fs::exists(dir / "out.png"));
  }
}

}  // namespace
}  // namespace pxm
