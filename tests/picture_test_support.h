// Forwards to tests/support/ for tests written before it; new tests include the
// headers there. To go once no test includes it.
#pragma once

#include "picture/channels.h"
#include "tests/support/errors.h"
#include "tests/support/files.h"
#include "tests/support/folders.h"

namespace pxm::testing {

using test::ErrorOf;
using test::PictureFolder;
inline constexpr auto& ReadBytes = test::ReadFileBytes;
inline constexpr auto& WriteBytes = test::WriteFileBytes;

}  // namespace pxm::testing
