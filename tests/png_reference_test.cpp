// The PNG files of pxrender and of the headless snapshots, decoded, against
// references written by the first PNG writer (24-bit RGB) in tests/png-reference:
// however the files are encoded, every unscaled picture and every snapshot must
// decode to exactly the same pixels.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "program_test_support.h"
#include "run_program.h"

namespace pxm {
namespace {

namespace fs = std::filesystem;
using test::ProgramResult;
using test::ReadPng;
using test::RgbImage;
using test::RunProgram;
using test::ScratchDir;

fs::path Reference(const std::string& name) {
  return fs::path(PIXMORA_SOURCE_DIR) / "tests" / "png-reference" / name;
}

fs::path Sample(const std::string& name) { return fs::path(PIXMORA_SOURCE_DIR) / "samples" / name; }

// Rows of the image a comparison passes over, [first, last).
struct RowBand {
  int first, last;
};

// The first differing pixel, or "" when both decode to the same image (outside the
// given bands of rows and the top-left pixel, when asked to skip them).
std::string Difference(const fs::path& expectedFile, const fs::path& actualFile,
                       const std::vector<RowBand>& skipped = {}, bool skipTopLeft = false) {
  std::optional<RgbImage> expected = ReadPng(expectedFile);
  std::optional<RgbImage> actual = ReadPng(actualFile);
  if (!expected) return "reference unreadable: " + expectedFile.string();
  if (!actual) return "output unreadable: " + actualFile.string();
  if (expected->width != actual->width || expected->height != actual->height) {
    return "size " + std::to_string(actual->width) + "x" + std::to_string(actual->height) + ", expected " +
           std::to_string(expected->width) + "x" + std::to_string(expected->height);
  }
  for (int y = 0; y < expected->height; ++y) {
    bool skip = false;
    for (const RowBand& band : skipped) skip = skip || (y >= band.first && y < band.last);
    if (skip) continue;
    for (int x = 0; x < expected->width; ++x) {
      if (skipTopLeft && x == 0 && y == 0) continue;
      if (expected->At(x, y) != actual->At(x, y)) {
        return "pixel " + std::to_string(x) + "," + std::to_string(y) + " is " +
               std::to_string(actual->At(x, y)) + ", expected " + std::to_string(expected->At(x, y));
      }
    }
  }
  return "";
}

TEST(PngReferenceTest, UnscaledPicturesDecodeToTheReferencePixels) {
  const fs::path pictures[] = {Sample("HAUS.PXM"), Sample("REGENBOG.PXM"), Sample("FARBEN.PXM"),
                               Reference("ALLE16.PXM")};
  for (const fs::path& picture : pictures) {
    SCOPED_TRACE(picture.filename().string());
    ScratchDir dir("png-reference");
    ProgramResult result = RunProgram(PXRENDER_PATH, "", dir.path(), {picture.string(), "out.png"});
    ASSERT_EQ(result.exitStatus, 0) << result.stderrText;
    EXPECT_EQ(Difference(Reference(picture.stem().string() + ".png"), dir / "out.png"), "");
  }
}

TEST(PngReferenceTest, SnapshotsDecodeToTheReferencePixels) {
  // The references of the pictures were taken when the editor showed a loaded
  // picture alone; it now adds the status line (text row 23), the soft-key line
  // and the cursor marker at (0, 0), which the comparison passes over.
  const std::vector<RowBand> mode12Overlays{{352, 368}, {464, 480}};
  const std::vector<RowBand> mode13Overlays{{176, 184}, {192, 200}};
  struct Snapshot {
    const char* name;
    std::vector<RowBand> skipped;
    bool skipTopLeft;
  };
  struct Row {
    const char* program;
    const char* script;
    std::vector<Snapshot> snapshots;
  } rows[] = {
      {PXEDIT_PATH, "{snap snap-banner}xhaus{Enter}{snap snap-prompt}x{snap snap-found}xx{snap snap-haus}x",
       {{"snap-banner", {}, false},
        {"snap-prompt", {}, false},
        {"snap-found", {}, false},
        {"snap-haus", mode12Overlays, true}}},
      {PXEDIT_PATH, "xfarben{Enter}xxx{snap snap-farben}x", {{"snap-farben", mode13Overlays, true}}},
      {PXEDIT_PATH, "xalle16{Enter}xxx{snap snap-alle16}x", {{"snap-alle16", mode12Overlays, true}}},
      {PXNEW_PATH, "{snap snap-creator}xbild{Enter}Titel{snap snap-typed}{Enter}",
       {{"snap-creator", {}, false}, {"snap-typed", {}, false}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.script);
    ScratchDir dir("png-reference-snap");
    for (const char* picture : {"HAUS.PXM", "FARBEN.PXM"}) fs::copy_file(Sample(picture), dir / picture);
    fs::copy_file(Reference("ALLE16.PXM"), dir / "ALLE16.PXM");
    ProgramResult result = RunProgram(row.program, row.script, dir.path());
    ASSERT_FALSE(result.timedOut);
    for (const Snapshot& snapshot : row.snapshots) {
      const std::string file = std::string(snapshot.name) + ".png";
      EXPECT_EQ(Difference(Reference(file), dir / file, snapshot.skipped, snapshot.skipTopLeft), "") << file;
    }
  }
}

}  // namespace
}  // namespace pxm
