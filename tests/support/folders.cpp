/*
 * Gives each test a folder under the system's temporary directory and makes sure it can be deleted
 * afterwards. The fixture enters it in SetUp and must leave it again in TearDown, because the
 * folder member is destroyed only after that.
 */
#include "tests/support/folders.h"

#include <stdlib.h>

#include "picture/channels.h"

namespace pxm::test {

ScratchDir::ScratchDir(const std::string& label) {
  std::string pattern = (std::filesystem::temp_directory_path() / ("pxm-" + label + "-XXXXXX")).string();
  // mkdtemp writes the unique name over the X's; on failure the path stays empty, which SetUp
  // checks.
  if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
}

ScratchDir::~ScratchDir() {
  std::error_code ignored;
  // Tests may leave read-only folders behind; make them removable first.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ignored);
  // A folder is entered only on increment, so its permissions are widened just before its contents
  // are listed.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
    std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                 ignored);
  }
  std::filesystem::remove_all(path_, ignored);
}

void PictureFolder::SetUp() {
  ASSERT_FALSE(folder_.path().empty()) << "no temporary folder";
  previous_ = std::filesystem::current_path();
  std::filesystem::current_path(folder_.path());
}

void PictureFolder::TearDown() {
  AbandonAllChannels();
  std::filesystem::current_path(previous_);
}

}  // namespace pxm::test
