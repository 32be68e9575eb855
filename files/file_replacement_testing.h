// The test seam of the file replacement: the way taken on file systems without
// unnamed temporary files, made to run on one that has them.
#pragma once

namespace pxm {

// Switches unnamed temporaries off (true) or back on where the system has them.
void UseNamedTemporariesOnly(bool namedOnly);

}  // namespace pxm
