// The PNG files of pxrender and of the headless snapshots, decoded, against the
// references in tests/png-reference: however the files are encoded, every
// unscaled picture and every snapshot must decode to exactly the same pixels. On
// a difference the output is kept beside its reference as NAME-ACTUAL.png and
// the first differing pixel is named. scripts/make-png-references.sh writes the
// references anew (PXM_WRITE_PNG_REFERENCES=1), after a change meant to alter
// what the programs draw.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/folders.h"
#include "tests/support/images.h"
#include "tests/support/programs.h"

namespace pxm {
namespace {

namespace fs = std::filesystem;
using test::ProgramResult;
using test::RunProgram;
using test::ScratchDir;

fs::path Reference(const std::string& name) { return fs::path(PIXMORA_SOURCE_DIR) / "tests" / "png-reference" / name; }

fs::path Sample(const std::string& name) { return fs::path(PIXMORA_SOURCE_DIR) / "samples" / name; }

// Compares an output with the reference NAME.png; "" when they agree.
std::string Difference(const std::string& name, const fs::path& actualFile) {
  return test::DifferenceFromReference(Reference(name + ".png"), actualFile);
}

TEST(PngReferenceTest, UnscaledPicturesDecodeToTheReferencePixels) {
  const fs::path pictures[] = {Sample("HAUS.PXM"), Sample("REGENBOG.PXM"), Sample("FARBEN.PXM"),
                               Reference("ALLE16.PXM")};
  for (const fs::path& picture : pictures) {
    SCOPED_TRACE(picture.filename().string());
    ScratchDir dir("png-reference");
    ProgramResult result = RunProgram(PXRENDER_PATH, "", dir.path(), {picture.string(), "out.png"});
    ASSERT_EQ(result.exitStatus, 0) << result.stderrText;
    EXPECT_EQ(Difference(picture.stem().string(), dir / "out.png"), "");
  }
}

TEST(PngReferenceTest, SnapshotsDecodeToTheReferencePixels) {
  struct Row {
    const char* program;
    const char* script;
    std::vector<const char*> snapshots;
  } rows[] = {
      {PXEDIT_PATH,
       "{snap snap-banner}xhaus{Enter}{snap snap-prompt}x{snap snap-found}xx{snap snap-haus}x",
       {"snap-banner", "snap-prompt", "snap-found", "snap-haus"}},
      {PXEDIT_PATH, "xfarben{Enter}xxx{snap snap-farben}x", {"snap-farben"}},
      {PXEDIT_PATH, "xalle16{Enter}xxx{snap snap-alle16}x", {"snap-alle16"}},
      {PXNEW_PATH, "{snap snap-creator}xbild{Enter}Titel{snap snap-typed}{Enter}", {"snap-creator", "snap-typed"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.script);
    ScratchDir dir("png-reference-snap");
    for (const char* picture : {"HAUS.PXM", "FARBEN.PXM"}) fs::copy_file(Sample(picture), dir / picture);
    fs::copy_file(Reference("ALLE16.PXM"), dir / "ALLE16.PXM");
    ProgramResult result = RunProgram(row.program, row.script, dir.path());
    ASSERT_FALSE(result.timedOut);
    for (const char* snapshot : row.snapshots) {
      EXPECT_EQ(Difference(snapshot, dir / (std::string(snapshot) + ".png")), "") << snapshot;
    }
  }
}

// Two equal references would test one thing twice (or hide a snapshot taken at
// the wrong moment).
TEST(PngReferenceTest, NoTwoReferencesAreTheSame) {
  std::vector<std::pair<fs::path, std::string>> seen;
  for (const auto& entry : fs::directory_iterator(Reference(""))) {
    if (entry.path().extension() != ".png" || entry.path().stem().string().ends_with("-ACTUAL")) continue;
    std::string bytes = test::ReadFileBytes(entry.path());
    for (const auto& [other, otherBytes] : seen) {
      EXPECT_TRUE(bytes != otherBytes) << entry.path().filename() << " equals " << other.filename();
    }
    seen.emplace_back(entry.path(), std::move(bytes));
  }
  EXPECT_GE(seen.size(), 12u);
}

}  // namespace
}  // namespace pxm
