// The sample pictures shipped in samples/: a house (mode 12), a rainbow and the
// 256 colours (mode 13), made of the records a user of the editor would draw.
#pragma once

#include <string>

namespace pxm {

// Writes HAUS.PXM, REGENBOG.PXM and FARBEN.PXM into the folder: 0, or the error
// table's code of the first file that could not be written, named in failedPath.
int WriteSamplePictures(const std::string& folder, std::string& failedPath);

}  // namespace pxm
