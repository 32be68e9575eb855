// The sample pictures in samples/ are exactly what pxsamples writes, so the
// repository never ships pictures its own generator would not make.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/files.h"
#include "tests/support/folders.h"
#include "exporter/sample_pictures.h"

namespace pxm::test {
namespace {

TEST(SamplePicturesTest, CommittedSamplesAreTheGeneratorsOutput) {
  ScratchDir dir{"samples"};
  ASSERT_TRUE(WriteSamplePictures(dir.path().string()));
  for (const char* name : {"HAUS.PXM", "REGENBOG.PXM", "FARBEN.PXM"}) {
    SCOPED_TRACE(name);
    const std::string written = ReadFileBytes(dir / name);
    EXPECT_FALSE(written.empty());
    EXPECT_EQ(written, ReadFileBytes(std::filesystem::path(PIXMORA_SOURCE_DIR) / "samples" / name));
  }
}

}  // namespace
}  // namespace pxm::test
