// Every input a fuzz target ever found a fault with is kept in
// tests/fixtures/fuzz-crashes/<target>/ (scripts/run-fuzz.sh copies each new
// find there), beside the targets' seed corpora in tests/fuzz/corpus/<target>/.
// Each picture input must end in the designed way when pxrender takes it: a PNG,
// or one message of pxrender and exit status 1; never a signal or a sanitizer
// report. Each key input is replayed as the key fuzz target runs it, in process,
// and must pass the checks after the session.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz/key_session.h"
#include "run_program.h"

namespace pxm {
namespace {

namespace fs = std::filesystem;

// The crash fixtures and the seed corpus of one target.
std::vector<fs::path> FuzzInputs(const std::string& target) {
  std::vector<fs::path> files;
  for (const std::string& folder : {"tests/fixtures/fuzz-crashes/" + target, "tests/fuzz/corpus/" + target}) {
    fs::path dir = fs::path(PIXMORA_SOURCE_DIR) / folder;
    if (!fs::is_directory(dir)) continue;
    for (const auto& entry : fs::directory_iterator(dir)) {
      if (entry.is_regular_file()) files.push_back(entry.path());
    }
  }
  return files;
}

TEST(FuzzFixturesTest, EveryPictureInputEndsInTheDesignedWay) {
  std::vector<fs::path> files = FuzzInputs("picture");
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

TEST(FuzzFixturesTest, EveryKeyInputPassesTheSessionChecks) {
  std::vector<fs::path> files = FuzzInputs("keys");
  ASSERT_FALSE(files.empty());
  for (const fs::path& file : files) {
    SCOPED_TRACE(file.string());
    std::string bytes = test::ReadFileBytes(file);
    test::ScratchDir dir("fuzz-keys");
    EXPECT_EQ(fuzz::RunKeySession(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(),
                                  dir.path().string()),
              "");
  }
}

}  // namespace
}  // namespace pxm
