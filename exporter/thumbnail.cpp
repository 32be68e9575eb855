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
  // A file manager waits for its thumbnails: a picture that takes long to draw
  // shows what its first records drew.
  constexpr std::chrono::milliseconds kReplayBudget{1500};
  ExportOutcome replayed = ReplayPictureWithin(picturePath, kReplayBudget);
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

// The icon is the middle square of the screen as a monitor shows it (4:3), each
// pixel the mean of the pixels it covers as in a thumbnail; colour 0, the
// screen's background, is transparent, so an edge between the picture and the
// background is partly covered and the colours under it are those of the
// picture alone.
ExportOutcome ExportIcon(const std::string& picturePath, const std::string& pngPath, int size) {
  ExportOutcome replayed = ReplayPicture(picturePath);
  if (replayed.result != ExportResult::kWritten) return replayed;
  const Frame& frame = CurrentFrame();
  const int squareWidth = frame.width * 3 / 4;
  const int left = (frame.width - squareWidth) / 2;
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(size) * static_cast<std::size_t>(size) * 4);
  std::uint8_t* out = rgba.data();
  for (int y = 0; y < size; ++y) {
    const Run rows = SourceRun(y, size, frame.height);
    for (int x = 0; x < size; ++x) {
      const Run columns = SourceRun(x, size, squareWidth);
      unsigned long red = 0, green = 0, blue = 0, covered = 0;
      for (int row = rows.first; row < rows.last; ++row) {
        const std::uint8_t* pixels = frame.pixels.data() + static_cast<std::size_t>(row) * frame.width + left;
        for (int column = columns.first; column < columns.last; ++column) {
          if (pixels[column] == 0) continue;
          const Rgb& colour = (*frame.palette)[pixels[column]];
          red += colour.r;
          green += colour.g;
          blue += colour.b;
          ++covered;
        }
      }
      const unsigned long count =
          static_cast<unsigned long>(rows.last - rows.first) * static_cast<unsigned long>(columns.last - columns.first);
      const unsigned long share = std::max(covered, 1ul);
      *out++ = static_cast<std::uint8_t>((red + share / 2) / share);
      *out++ = static_cast<std::uint8_t>((green + share / 2) / share);
      *out++ = static_cast<std::uint8_t>((blue + share / 2) / share);
      *out++ = static_cast<std::uint8_t>((covered * 255 + count / 2) / count);
    }
  }
  if (int code = WriteRgbPngFile(pngPath, size, size, rgba, FileRole::kOutput, PixelLayout::kRgba)) {
    return {ExportResult::kWriteFailed, code};
  }
  return {};
}

}  // namespace pxm
