// Animated GIF files of indexed frames: one palette for the whole animation,
// each frame a rectangle of pixels laid over the frames before it, with its own
// delay, looping for ever. The frames are coded by an LZW coder of our own, on
// several threads when asked; the bytes are those giflib writes for the same
// frames.
#pragma once

#include <array>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <future>
#include <memory>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

#include "services/screen.h"

namespace pxm {

// Codes pixels of bits bits each (2 to 8) as the LZW data of a GIF image: the
// minimum code size, the sub-blocks and their terminator. Its table of codes
// lives on between calls, so a coder used for many frames allocates it once.
class LzwCoder {
 public:
  explicit LzwCoder(int bits);
  void Code(std::span<const std::uint8_t> pixels, std::vector<std::uint8_t>& out);

 private:
  void Reset();

  int bits_;
  // A dense table instead of a hash: child_[code << bits_ | pixel] is the code
  // of that string extended by the pixel, 0 for none (no string has code 0 as
  // its extension). slotOf_[code] is where each new code was entered, so a
  // clear empties only what was filled: 4,000 stores, not a table of 2 MiB.
  std::vector<std::uint16_t> child_;
  std::vector<std::uint32_t> slotOf_;
  // The codes of a frame as bits, before they are cut into sub-blocks.
  std::vector<std::uint8_t> codes_;
  // The codes below this one were entered since the last clear.
  unsigned entered_ = 0;
};

class GifAnimation {
 public:
  // threads frames are coded at a time, on threads of their own while the caller
  // makes the next; 1 codes each frame in AddFrame.
  explicit GifAnimation(int threads = 1);
  ~GifAnimation();
  GifAnimation(const GifAnimation&) = delete;
  GifAnimation& operator=(const GifAnimation&) = delete;

  // Starts the animation in an open file: the logical screen's size and the
  // first colourCount colours of the palette (16 or 256).
  bool Begin(std::FILE* file, int width, int height, const std::array<Rgb, 256>& palette, int colourCount);
  // One frame: a rectangle of the screen, row by row, shown for delay hundredths
  // of a second; the pixels outside it stay as the frames before left them.
  bool AddFrame(int left, int top, int width, int height, std::span<const std::uint8_t> pixels, int delayCs);
  // The same, the pixels handed over instead of copied.
  bool AddFrame(int left, int top, int width, int height, std::vector<std::uint8_t>&& pixels, int delayCs);
  // Writes the frames still being coded and the trailer; false when any write
  // failed.
  bool End();

 private:
  bool WriteOldest();

  std::FILE* file_ = nullptr;
  int width_ = 0;
  int height_ = 0;
  int bits_ = 8;
  int threads_ = 1;
  bool failed_ = false;
  // One coder a thread: a frame takes coder n % threads_, and frame n + threads_
  // is started only once frame n is written.
  std::vector<std::unique_ptr<LzwCoder>> coders_;
  std::deque<std::future<std::vector<std::uint8_t>>> inFlight_;
  long long frames_ = 0;
  // The coding threads, started once, and the frames waiting for one.
  void CodeFrames();
  std::vector<std::thread> workers_;
  std::mutex mutex_;
  std::condition_variable jobReady_;
  std::deque<std::packaged_task<std::vector<std::uint8_t>()>> jobs_;
  bool stopping_ = false;
};

}  // namespace pxm
