#include "services/errors.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

namespace pxm {
namespace {

TEST(RuntimeError, CarriesItsCodeAndGermanName) {
  RuntimeError error(kFileNotFound);
  EXPECT_EQ(error.code(), 53);
  EXPECT_STREQ(error.what(), "Fehler 53: Datei nicht gefunden");
  EXPECT_STREQ(ErrorName(kOverflow), "Überlauf");
  EXPECT_STREQ(ErrorName(4711), "Unbekannter Fehler");
  for (int code : {5, 6, 7, 14, 52, 53, 54, 55, 57, 61, 62, 64, 67, 68, 70, 71, 72, 75, 76}) {
    EXPECT_STRNE(ErrorName(code), "Unbekannter Fehler") << code;
  }
  try {
    RaiseError(kDiskFull);
    ADD_FAILURE() << "RaiseError returned";
  } catch (const RuntimeError& raised) {
    EXPECT_EQ(raised.code(), 61);
  }
}

TEST(RuntimeError, FileSystemFailuresMapToTheTable) {
  struct Row {
    int errnoValue, code;
  } rows[] = {{ENOENT, 53},       {EACCES, 70}, {EPERM, 70},  {EROFS, 70},  {ENOSPC, 61},
              {EDQUOT, 61},       {EFBIG, 61},  {ENOTDIR, 76}, {ENAMETOOLONG, 64}, {EINVAL, 64}, {EILSEQ, 64},
              {EIO, 57},          {EMFILE, 67}, {ENFILE, 67}, {EISDIR, 75}, {EBUSY, 75},
              {ENXIO, 68},        {ENODEV, 68}, {EXDEV, 57},  {ELOOP, 75}};
  for (const Row& row : rows) EXPECT_EQ(ErrorCodeFromErrno(row.errnoValue), row.code) << "errno " << row.errnoValue;
}

TEST(RuntimeError, MissingFolderIsPathNotFound) {
  EXPECT_EQ(ErrorCodeForPath(ENOENT, "NOSUCH.PXM"), kFileNotFound);
  EXPECT_EQ(ErrorCodeForPath(ENOENT, "/tmp/NOSUCH.PXM"), kFileNotFound);
  EXPECT_EQ(ErrorCodeForPath(ENOENT, "/tmp/no-such-folder-pxm/NOSUCH.PXM"), kPathNotFound);
  EXPECT_EQ(ErrorCodeForPath(EACCES, "/tmp/no-such-folder-pxm/NOSUCH.PXM"), kPermissionDenied);
}

}  // namespace
}  // namespace pxm
