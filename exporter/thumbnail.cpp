// The reduction is a box filter over whole pixels: the output's columns and rows
// each take a run of the frame's own columns and rows, the runs side by side
// without a gap or an overlap, and an output pixel is the rounded mean of the
// colours in its rectangle. So every screen pixel counts once, a one-pixel line
// still tints every output pixel it passes through, and a single-colour area
// keeps exactly its colour: no colour appears that the area does not hold.
// Enlarging (a size above the frame's) repeats pixels instead.
#include "exporter/thumbnail.h"

#include <algorithm>

#include "images/png_writer.h"

namespace pxm {
namespace {

// The frame's columns (or rows) [first, last) that output column (or row) i of
// outputCount shows; never empty.
struct Run {
  int first;
  int last;
};

Run SourceRun(int i, int outputCount, int sourceCount) {
  const int first = static_cast<int>(static_cast<long>(i) * sourceCount / outputCount);
  const int last = static_cast<int>(static_cast<long>(i + 1) * sourceCount / outputCount);
  return {first, std::max(last, first + 1)};
}

}  // namespace

RgbPicture ReduceFrame(const Frame& frame, int size) {
  RgbPicture picture;
  picture.width = size;
  // The monitor's shape: shownHeight rows for the frame's width.
  picture.height =
      std::max(1, static_cast<int>((static_cast<long>(size) * frame.shownHeight + frame.width / 2) / frame.width));
  picture.rgb.resize(static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height) * 3);
  std::vector<Run> columns(static_cast<std::size_t>(picture.width));
  for (int x = 0; x < picture.width; ++x)
    columns[static_cast<std::size_t>(x)] = SourceRun(x, picture.width, frame.width);
  std::uint8_t* out = picture.rgb.data();
  for (int y = 0; y < picture.height; ++y) {
    const Run rows = SourceRun(y, picture.height, frame.height);
    for (const Run& column : columns) {
      unsigned long red = 0, green = 0, blue = 0;
      for (int row = rows.first; row < rows.last; ++row) {
        const std::uint8_t* pixels = frame.pixels.data() + static_cast<std::size_t>(row) * frame.width;
        for (int x = column.first; x < column.last; ++x) {
          const Rgb& colour = (*frame.palette)[pixels[x]];
          red += colour.r;
          green += colour.g;
          blue += colour.b;
        }
      }
      const unsigned long count =
          static_cast<unsigned long>(rows.last - rows.first) * static_cast<unsigned long>(column.last - column.first);
      *out++ = static_cast<std::uint8_t>((red + count / 2) / count);
      *out++ = static_cast<std::uint8_t>((green + count / 2) / count);
      *out++ = static_cast<std::uint8_t>((blue + count / 2) / count);
    }
  }
  return picture;
}

ExportOutcome ExportThumbnail(const std::string& picturePath, const std::string& pngPath, int size) {
  ExportOutcome replayed = ReplayPicture(picturePath);
  if (replayed.result != ExportResult::kWritten) return replayed;
  const RgbPicture thumbnail = ReduceFrame(CurrentFrame(), size);
  // A file manager makes the output file itself and reads the thumbnail from
  // that very file (tumbler through the descriptor it holds), so an existing
  // one is written into, never renamed over.
  if (int code = WriteRgbPngFile(pngPath, thumbnail.width, thumbnail.height, thumbnail.rgb, FileRole::kCallersOutput)) {
    return {ExportResult::kWriteFailed, code};
  }
  return {};
}

ExportOutcome ExportIcon(const std::string& picturePath, const std::string& pngPath, int size) {
  ExportOutcome replayed = ReplayPicture(picturePath);
  if (replayed.result != ExportResult::kWritten) return replayed;
  const RgbPicture thumbnail = ReduceFrame(CurrentFrame(), size);
  const int height = std::min(thumbnail.height, size);
  const int top = (size - height) / 2;
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(size) * static_cast<std::size_t>(size) * 4, 0);
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* from = thumbnail.rgb.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(size) * 3;
    std::uint8_t* to = rgba.data() + static_cast<std::size_t>(top + y) * static_cast<std::size_t>(size) * 4;
    for (int x = 0; x < size; ++x, from += 3, to += 4) {
      to[0] = from[0];
      to[1] = from[1];
      to[2] = from[2];
      to[3] = 255;
    }
  }
  if (int code = WriteRgbPngFile(pngPath, size, size, rgba, FileRole::kOutput, PixelLayout::kRgba)) {
    return {ExportResult::kWriteFailed, code};
  }
  return {};
}

}  // namespace pxm
