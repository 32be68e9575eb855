// The sample pictures shipped in samples/: a house (mode 12), a rainbow and the
// 256 colours (mode 13), made of the records a user of the editor would draw.
#pragma once

#include <string>

namespace pxm {

// Writes HAUS.PXM, REGENBOG.PXM and FARBEN.PXM into the folder; false when a
// file cannot be written.
bool WriteSamplePictures(const std::string& folder);

}  // namespace pxm
