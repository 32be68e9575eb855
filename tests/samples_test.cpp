// The sample pictures in samples/ are exactly what pxsamples writes, so the
// repository never ships pictures its own generator would not make.
#include <gtest/gtest.h>

#include <string>

#include "exporter/sample_pictures.h"
#include "services/errors.h"
#include "tests/support/files.h"
#include "tests/support/folders.h"

namespace pxm::test {
namespace {

TEST(SamplePicturesTest, CommittedSamplesAreTheGeneratorsOutput) {
  ScratchDir dir{"samples"};
  std::string failedPath;
  ASSERT_EQ(WriteSamplePictures(dir.path().string(), failedPath), 0);
  for (const char* name : {"HAUS.PXM", "REGENBOG.PXM", "FARBEN.PXM"}) {
    SCOPED_TRACE(name);
    const std::string written = ReadFileBytes(dir / name);
    EXPECT_FALSE(written.empty());
    EXPECT_EQ(written, ReadFileBytes(std::filesystem::path(PIXMORA_SOURCE_DIR) / "samples" / name));
  }
}

// A folder that is missing, or is a file, is named with the reason.
TEST(SamplePicturesTest, AFolderThatTakesNoFilesIsNamedWithItsError) {
  ScratchDir dir{"samples-missing"};
  WriteFileBytes(dir / "file", "x");
  struct Row {
    std::string folder;
    int code;
  } rows[] = {{(dir / "missing").string(), kPathNotFound}, {(dir / "file").string(), kPathNotFound}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.folder);
    std::string failedPath;
    EXPECT_EQ(WriteSamplePictures(row.folder, failedPath), row.code);
    EXPECT_EQ(failedPath, row.folder + "/HAUS.PXM");
  }
}

}  // namespace
}  // namespace pxm::test
