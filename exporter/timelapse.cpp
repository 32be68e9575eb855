// The timelapse keeps two frames: the screen, on which the replay goes on, and a
// copy of the screen as the last frame showed it. Each frame is the rectangle
// around every pixel that differs between them, scaled as the PNG output is, laid
// over the frames before; so memory stays the same whatever the picture's size,
// and a frame that changes a few pixels costs a few pixels.
#include "exporter/timelapse.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <span>
#include <utility>
#include <vector>

#include "files/file_replacement.h"
#include "images/gif_writer.h"
#include "images/png_writer.h"
#include "picture/channels.h"
#include "picture/picture_loader.h"
#include "services/errors.h"
#include "services/frame.h"
#include "services/screen.h"

namespace pxm {
namespace {

constexpr int kFastestDelayCs = 4;  // 25 frames a second

struct Rectangle {
  int left = 0, top = 0, right = 0, bottom = 0;  // right and bottom exclusive
  bool Empty() const { return right <= left || bottom <= top; }
};

// Output size and the nearest-neighbour mapping back to the screen, the same as
// the PNG output's: the native size, or every mode at 4:3 with whole pixels.
struct Scaling {
  int sourceWidth, sourceHeight, width, height;
  explicit Scaling(const Frame& frame, int scale)
      : sourceWidth(frame.width),
        sourceHeight(frame.height),
        width(OutputSize(frame, scale).width),
        height(OutputSize(frame, scale).height),
        frame_(frame) {}
  int SourceColumn(int x) const { return static_cast<int>(static_cast<long>(x) * sourceWidth / width); }
  int SourceRow(int y) const { return pxm::SourceRow(frame_, y, height); }
  // The first output column (row) whose source is at or beyond s.
  int FirstColumnOf(int s) const {
    return static_cast<int>((static_cast<long>(s) * width + sourceWidth - 1) / sourceWidth);
  }
  int FirstRowOf(int s) const {
    return static_cast<int>((static_cast<long>(s) * height + sourceHeight - 1) / sourceHeight);
  }

 private:
  Frame frame_;
};

Rectangle ChangedArea(std::span<const std::uint8_t> now, std::span<const std::uint8_t> before, int width, int height) {
  Rectangle area{width, height, 0, 0};
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* a = now.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
    const std::uint8_t* b = before.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
    // Most rows of most frames are unchanged: memcmp tells so many bytes at a time.
    if (std::memcmp(a, b, static_cast<std::size_t>(width)) == 0) continue;
    int first = 0;
    while (a[first] == b[first]) ++first;
    int last = width - 1;
    while (a[last] == b[last]) --last;
    area.left = std::min(area.left, first);
    area.right = std::max(area.right, last + 1);
    area.top = std::min(area.top, y);
    area.bottom = y + 1;
  }
  return area;
}

class FrameWriter {
 public:
  FrameWriter(GifAnimation& gif, const Scaling& scaling) : gif_(gif), scaling_(scaling) {}

  // The screen's part inside area (screen pixels), scaled, as one frame.
  bool Write(const Rectangle& area, int delayCs) {
    Rectangle out{scaling_.FirstColumnOf(area.left), scaling_.FirstRowOf(area.top), scaling_.FirstColumnOf(area.right),
                  scaling_.FirstRowOf(area.bottom)};
    const int width = out.right - out.left;
    const int height = out.bottom - out.top;
    // The pixels go to the GIF writer, which codes them while the next frame is
    // drawn.
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    std::span<const std::uint8_t> screen = ScreenPixels();
    columns_.resize(static_cast<std::size_t>(width));
    for (int x = 0; x < width; ++x) columns_[static_cast<std::size_t>(x)] = scaling_.SourceColumn(out.left + x);
    std::uint8_t* row = pixels.data();
    for (int y = out.top; y < out.bottom; ++y, row += width) {
      const std::uint8_t* source = screen.data() + static_cast<std::size_t>(scaling_.SourceRow(y)) *
                                                       static_cast<std::size_t>(scaling_.sourceWidth);
      if (scaling_.width == scaling_.sourceWidth) {
        std::copy(source + out.left, source + out.right, row);
      } else {
        for (int x = 0; x < width; ++x) row[x] = source[columns_[static_cast<std::size_t>(x)]];
      }
    }
    return gif_.AddFrame(out.left, out.top, width, height, std::move(pixels), delayCs);
  }

 private:
  GifAnimation& gif_;
  const Scaling& scaling_;
  std::vector<int> columns_;
};

long long CountRecords(int channel, const std::string& picturePath, RecordVariables& record) {
  EnterPictureMode(OpenPicture(channel, {picturePath}).screenMode);
  long long records = 0;
  while (!AtEndOfFile(channel)) {
    ++records;
    if (!RenderSomeRecords(channel, record, 1)) break;
  }
  CloseChannel(channel);
  return records;
}

}  // namespace

TimelapsePlan PlanTimelapse(long long records, const TimelapseOptions& options) {
  const double seconds = std::max(options.seconds, 0.01);
  const long long fastest = std::max(1LL, static_cast<long long>(std::floor(seconds * 100 / kFastestDelayCs)));
  long long frames = std::clamp<long long>(options.frames, 1, fastest);
  // The empty screen and one frame a record at most.
  frames = std::min(frames, records + 1);
  TimelapsePlan plan;
  plan.frames = static_cast<int>(frames);
  plan.delayCs = std::max(kFastestDelayCs, static_cast<int>(std::lround(seconds * 100 / static_cast<double>(frames))));
  return plan;
}

int WriteTimelapse(int channel, const std::string& picturePath, const std::string& gifPath,
                   const TimelapseOptions& options, RecordVariables& record) {
  const long long records = CountRecords(channel, picturePath, record);
  const TimelapsePlan plan = PlanTimelapse(records, options);

  EnterPictureMode(OpenPicture(channel, {picturePath}).screenMode);
  const ModeGeometry& geometry = CurrentGeometry();
  const Scaling scaling(CurrentFrame(), options.scale);
  std::vector<std::uint8_t> shown(ScreenPixels().begin(), ScreenPixels().end());

  // The replay runs inside the writer, so an error while drawing leaves no GIF.
  int code = WriteFileReplacing(
      gifPath,
      [&](std::FILE* file) {
        GifAnimation gif(options.threads);
        if (!gif.Begin(file, scaling.width, scaling.height, ScreenPalette(), geometry.colourCount)) return false;
        FrameWriter frames(gif, scaling);
        const Rectangle whole{0, 0, geometry.width, geometry.height};
        long long drawn = 0;
        for (int frame = 0; frame < plan.frames; ++frame) {
          const bool last = frame == plan.frames - 1;
          // With one frame only, it shows the finished picture.
          const long long target = plan.frames == 1 ? records : records * frame / (plan.frames - 1);
          RenderSomeRecords(channel, record, target - drawn);
          drawn = target;
          Rectangle area = frame == 0 ? whole : ChangedArea(ScreenPixels(), shown, geometry.width, geometry.height);
          // A frame that changes nothing still takes its time: one pixel, unchanged.
          if (area.Empty()) area = {0, 0, 1, 1};
          const int delay = last ? kFinalHoldCs : plan.delayCs;
          if (!frames.Write(area, delay)) return false;
          // Outside the area the screen is as the last frame showed it already.
          for (int y = area.top; y < area.bottom; ++y) {
            const std::size_t at = static_cast<std::size_t>(y) * static_cast<std::size_t>(geometry.width);
            std::copy(ScreenPixels().begin() + static_cast<std::ptrdiff_t>(at + static_cast<std::size_t>(area.left)),
                      ScreenPixels().begin() + static_cast<std::ptrdiff_t>(at + static_cast<std::size_t>(area.right)),
                      shown.begin() + static_cast<std::ptrdiff_t>(at + static_cast<std::size_t>(area.left)));
          }
        }
        return gif.End();
      },
      FileRole::kOutput);
  CloseChannel(channel);
  return code;
}

ExportOutcome ExportTimelapse(const std::string& picturePath, const std::string& gifPath,
                              const TimelapseOptions& options) {
  RecordVariables record;
  try {
    ExportOutcome checked = CheckPictureVersion(picturePath);
    if (checked.result != ExportResult::kWritten) return checked;
    const int code = WriteTimelapse(kPictureChannel, picturePath, gifPath, options, record);
    CloseAllChannels();
    if (code != 0) return {ExportResult::kWriteFailed, code};
    return {};
  } catch (const RuntimeError& error) {
    ExportOutcome failure = PictureFailure(error.code(), record);
    AbandonAllChannels();
    return failure;
  }
}

}  // namespace pxm
