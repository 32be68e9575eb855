// Writes a frame as an indexed PNG with the exact palette, checking every write
// and the close.
#pragma once

#include <string>

#include "files/file_replacement.h"
#include "services/frame.h"

namespace pxm {

// kNativeSize writes the frame's own pixels; a scale of 1 or more writes the frame
// as a monitor shows it with each pixel that many wide (ShownSizeAt), modes 0 and
// 13 stretched to 4:3. Returns false, leaving an older file of that name as it
// was, when the file cannot be written completely.
bool WritePng(const std::string& path, const Frame& frame, int scale = kNativeSize);
// The same, telling why it failed: 0 when written, else the error table's code (a
// target that is not a plain file, such as a folder or a device, is 75). A batch
// passes FileRole::kBatchOutput and syncs once at its end.
int WritePngFile(const std::string& path, const Frame& frame, int scale = kNativeSize,
                 FileRole role = FileRole::kOutput);

}  // namespace pxm
