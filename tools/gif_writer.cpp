/*
 * Streams an animated GIF into a stdio file through giflib. Begin writes the screen, palette and
 * loop extension, AddFrame appends one rectangle per call, and End closes the encoder. They share
 * gif_, which is null before Begin and after End, so AddFrame fails then. The file stays the
 * caller's to close, after the encoder has finished with it.
 */
#include "tools/gif_writer.h"

#include <gif_lib.h>

#include <vector>

namespace pxm {
namespace {

GifFileType* Gif(void* gif) { return static_cast<GifFileType*>(gif); }

// giflib hands every piece of the file to this function; a short write fails the
// call that made it.
int WriteToFile(GifFileType* gif, const GifByteType* bytes, int length) {
  auto* file = static_cast<std::FILE*>(gif->UserData);
  return static_cast<int>(std::fwrite(bytes, 1, static_cast<std::size_t>(length), file));
}

// Smallest width, at least 1, that can index colourCount colours: 16 gives 4, 17 gives 5.
int BitsFor(int colourCount) {
  int bits = 1;
  while ((1 << bits) < colourCount) ++bits;
  return bits;
}

// The application extension that makes viewers loop the animation for ever.
bool PutLoopForever(GifFileType* gif) {
  static const GifByteType kApplication[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
  static const GifByteType kLoopCount[] = {1, 0, 0};
  return EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
         EGifPutExtensionBlock(gif, sizeof kApplication, kApplication) == GIF_OK &&
         EGifPutExtensionBlock(gif, sizeof kLoopCount, kLoopCount) == GIF_OK &&
         EGifPutExtensionTrailer(gif) == GIF_OK;
}

}  // namespace

// Covers an animation dropped without End, which clears gif_ and so prevents a second close.
GifAnimation::~GifAnimation() {
  if (gif_ != nullptr) EGifCloseFile(Gif(gif_), nullptr);
}

bool GifAnimation::Begin(std::FILE* file, int width, int height, const std::array<Rgb, 256>& palette,
                         int colourCount) {
  int error = 0;
  GifFileType* gif = EGifOpen(file, WriteToFile, &error);
  if (gif == nullptr) return false;
  // Stored before the steps that can fail, so the encoder is still closed when Begin returns
  // false.
  gif_ = gif;
  width_ = width;
  height_ = height;
  // giflib accepts only power-of-two colour maps; entries past colourCount stay black.
  std::vector<GifColorType> colours(static_cast<std::size_t>(1) << BitsFor(colourCount));
  for (int i = 0; i < colourCount; ++i) {
    const Rgb& rgb = palette[static_cast<std::size_t>(i)];
    colours[static_cast<std::size_t>(i)] = {rgb.r, rgb.g, rgb.b};
  }
  ColorMapObject* map = GifMakeMapObject(static_cast<int>(colours.size()), colours.data());
  if (map == nullptr) return false;
  // Extensions need GIF89a, and the version goes out with the screen descriptor, so it is set
  // first.
  EGifSetGifVersion(gif, true);
  const bool ok = EGifPutScreenDesc(gif, width, height, BitsFor(colourCount), 0, map) == GIF_OK;
  GifFreeMapObject(map);
  return ok && PutLoopForever(gif);
}

bool GifAnimation::AddFrame(int left, int top, int width, int height, std::span<const std::uint8_t> pixels,
                            int delayCs) {
  GifFileType* gif = Gif(gif_);
  if (gif == nullptr || width <= 0 || height <= 0 || left < 0 || top < 0 || left + width > width_ ||
      top + height > height_ || pixels.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {
    return false;
  }
  // Each frame stays in place under the next, so a frame needs to hold only what
  // changed.
  GraphicsControlBlock control{};
  control.DisposalMode = DISPOSE_DO_NOT;
  control.UserInputFlag = false;
  control.DelayTime = delayCs;
  control.TransparentColor = NO_TRANSPARENT_COLOR;
  GifByteType extension[4];
  const auto length = EGifGCBToExtension(&control, extension);
  // A control block applies to the image that follows, so it must precede the descriptor.
  if (EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension) != GIF_OK) return false;
  // The null map makes the frame use the animation's palette.
  if (EGifPutImageDesc(gif, left, top, width, height, false, nullptr) != GIF_OK) return false;
  // giflib takes rows as writable pointers but does not change them.
  auto* row = const_cast<GifPixelType*>(pixels.data());
  // Rows are packed at the frame's own width, not the screen's.
  for (int y = 0; y < height; ++y, row += width) {
    if (EGifPutLine(gif, row, width) != GIF_OK) return false;
  }
  return true;
}

bool GifAnimation::End() {
  GifFileType* gif = Gif(gif_);
  // Cleared even if closing fails, so another End returns false.
  gif_ = nullptr;
  return gif != nullptr && EGifCloseFile(gif, nullptr) == GIF_OK;
}

}  // namespace pxm
