// A picture's timelapse: the records replayed in steps into an animated GIF, from
// the empty screen to the finished picture.
#pragma once

#include <string>

#include "exporter/picture_export.h"
#include "picture/renderer.h"
#include "services/frame.h"

namespace pxm {

struct TimelapseOptions {
  // Frames in all, the empty screen first and the finished picture last; a
  // picture of fewer records shows one record a frame.
  int frames = 250;
  // How long the drawing lasts; the finished picture then holds two seconds.
  // Never faster than 25 frames a second: more frames than that are cut down.
  double seconds = 10;
  // 0: the mode's own size; 1 or more: shown at 4:3, each pixel that wide.
  int scale = kNativeSize;
  // Frames coded at once, each on a core of its own.
  int threads = 1;
};

// The frame count and the delay of each frame but the last, in hundredths of a
// second, for a picture of the given number of records.
struct TimelapsePlan {
  int frames = 1;
  int delayCs = 4;
};
TimelapsePlan PlanTimelapse(long long records, const TimelapseOptions& options);
inline constexpr int kFinalHoldCs = 200;

// Replays the picture file on the channel twice: once to count its records (an
// error there raises it, before any output exists), then in steps into the GIF.
// Returns 0 when the GIF is written, else the error table's code of the write;
// the GIF is replaced only once complete.
int WriteTimelapse(int channel, const std::string& picturePath, const std::string& gifPath,
                   const TimelapseOptions& options, RecordVariables& record);

// The picture's version checked, then its timelapse written to gifPath; every
// channel is closed again, whatever happened.
ExportOutcome ExportTimelapse(const std::string& picturePath, const std::string& gifPath,
                              const TimelapseOptions& options);

}  // namespace pxm
