// The one temporary folder of the tests: ScratchDir for a folder of its own,
// PictureFolder for a fixture that makes it the current one (the channels only
// take names in the current folder).
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace pxm::test {

// A fresh, empty folder, removed again with the object, read-only parts and all.
class ScratchDir {
 public:
  explicit ScratchDir(const std::string& label);
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// A scratch folder as the current one for the test's life; whatever channels
// the test left open are closed before it goes.
class PictureFolder : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  const std::filesystem::path& Folder() const { return folder_.path(); }

 private:
  std::filesystem::path previous_;
  ScratchDir folder_{"picture"};
};

}  // namespace pxm::test
