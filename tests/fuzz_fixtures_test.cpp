// Every input a fuzz target ever found a fault with is kept in
// tests/fixtures/fuzz-crashes/<target>/ (scripts/run-fuzz.sh copies each new
// find there), beside the targets' seed corpora in tests/fuzz/corpus/<target>/.
// Each picture find, and each seed of the picture corpus written by hand (named
// for what it holds, where the fuzzer names its own by their hash), must end in
// the designed way when pxrender takes it: a PNG, or one message of pxrender and
// exit status 1; never a signal or a sanitizer report. The whole picture corpus,
// some two thousand files, is replayed in process the way pxrender replays a
// file, where an error of the error table is the designed end. Each key input is replayed as the key fuzz target runs
// it, in process, and must pass the checks after the session.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz/key_session.h"
#include "picture/channels.h"
#include "picture/picture_loader.h"
#include "services/errors.h"
#include "tests/support/files.h"
#include "tests/support/folders.h"
#include "tests/support/programs.h"

namespace pxm {
namespace {

namespace fs = std::filesystem;

// The inputs in one folder of the repository. A missing folder is a fault of the
// checkout (its finds would go unreplayed), not an empty set; the folder's own
// README.md is no input.
std::vector<fs::path> FilesIn(const std::string& folder) {
  std::vector<fs::path> files;
  fs::path dir = fs::path(PIXMORA_SOURCE_DIR) / folder;
  EXPECT_TRUE(fs::is_directory(dir)) << dir << " is missing";
  if (!fs::is_directory(dir)) return files;
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (entry.is_regular_file() && entry.path().filename() != "README.md") files.push_back(entry.path());
  }
  return files;
}

// The crash fixtures and the seed corpus of one target.
std::vector<fs::path> FuzzInputs(const std::string& target) {
  std::vector<fs::path> files = FilesIn("tests/fixtures/fuzz-crashes/" + target);
  std::vector<fs::path> corpus = FilesIn("tests/fuzz/corpus/" + target);
  files.insert(files.end(), corpus.begin(), corpus.end());
  return files;
}

// A name of 40 hexadecimal digits is the fuzzer's own.
bool NamedByHand(const fs::path& file) {
  std::string name = file.filename().string();
  return name.size() != 40 || name.find_first_not_of("0123456789abcdef") != std::string::npos;
}

TEST(FuzzFixturesTest, EveryPictureFindAndSeedEndsInTheDesignedWayInPxrender) {
  std::vector<fs::path> files = FilesIn("tests/fixtures/fuzz-crashes/picture");
  for (const fs::path& file : FilesIn("tests/fuzz/corpus/picture")) {
    if (NamedByHand(file)) files.push_back(file);
  }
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

TEST(FuzzFixturesTest, EveryPictureInputReplaysOrEndsInAnError) {
  std::vector<fs::path> files = FuzzInputs("picture");
  ASSERT_FALSE(files.empty());
  for (const fs::path& file : files) {
    SCOPED_TRACE(file.string());
    try {
      if (CheckPictureFile(1, {file.string()}) == PictureKind::Pixmora10) {
        RecordVariables record;
        ReplayPictureFile(1, {file.string()}, record);
      }
    } catch (const RuntimeError&) {
      // The designed end of a file the programs cannot take.
    }
    AbandonAllChannels();
  }
}

TEST(FuzzFixturesTest, EveryKeyInputPassesTheSessionChecks) {
  std::vector<fs::path> files = FuzzInputs("keys");
  ASSERT_FALSE(files.empty());
  for (const fs::path& file : files) {
    SCOPED_TRACE(file.string());
    std::string bytes = test::ReadFileBytes(file);
    test::ScratchDir dir("fuzz-keys");
    EXPECT_EQ(
        fuzz::RunKeySession(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), dir.path().string()),
        "");
  }
}

// An input names the alphabet it was written with; one of no known version would
// be read with keys it never meant, so it is refused before any key is typed.
TEST(FuzzFixturesTest, AKeyInputOfNoKnownVersionIsRefused) {
  test::ScratchDir dir("fuzz-keys-version");
  for (std::uint8_t version : {std::uint8_t{0}, static_cast<std::uint8_t>(fuzz::kKeyInputVersion + 1)}) {
    const std::uint8_t input[] = {version, 0, 0, 1, 2, 3};
    EXPECT_EQ(fuzz::RunKeySession(input, sizeof input, dir.path().string()),
              "no key alphabet has the version " + std::to_string(version));
  }
  const std::uint8_t current[] = {fuzz::kKeyInputVersion, 0, 0, 1, 2, 3};
  EXPECT_EQ(fuzz::RunKeySession(current, sizeof current, dir.path().string()), "");
}

}  // namespace
}  // namespace pxm
