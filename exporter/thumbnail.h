// A picture reduced for a file manager: fitted into a square at the shape a
// monitor shows it (4:3), each pixel the average of the screen pixels it covers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "exporter/picture_export.h"
#include "services/frame.h"

namespace pxm {

// The sizes a thumbnail may be asked for, in pixels of its longer side.
inline constexpr int kMinThumbnailSize = 1;
inline constexpr int kMaxThumbnailSize = 2048;

struct RgbPicture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;  // red, green, blue for each pixel, row after row
};

// The frame fitted into size x size pixels at its 4:3 shape (size wide).
RgbPicture ReduceFrame(const Frame& frame, int size);

// Checks and replays the picture as ExportPicturePng does and writes its
// reduction to pngPath ("-": standard output) as an RGB PNG; an existing
// pngPath is written into, keeping the file its caller made. The replay stops
// after a second and a half: a picture that takes longer shows what its first
// records drew, so the thumbnail is done within two seconds whatever the file.
ExportOutcome ExportThumbnail(const std::string& picturePath, const std::string& pngPath, int size);

// The middle square of the picture as a monitor shows it, reduced to size x
// size pixels as an RGBA PNG, colour 0 transparent: an application icon.
ExportOutcome ExportIcon(const std::string& picturePath, const std::string& pngPath, int size);

}  // namespace pxm
