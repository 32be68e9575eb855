/*
 * Turns the last frame taken into what the window shows. Take stores the frame and marks what is
 * out of date; ShowIfNeeded then chooses between a whole redraw and a repaint of the cursor's
 * cell. A whole redraw goes through PreparePicture, which repaints the scaled surface only when
 * its size or content changed and sets target_, the place in the window that CursorRect and
 * FramePixelAt reckon from.
 */
#include "display/window/window_picture.h"

#include <cstddef>
#include <cstdio>

#include "display/window/scaled_picture.h"

namespace pxm {

// The result runs from 1 to 270 and is never 0: at tick 600 it is 270 - 60 = 210.
Uint64 MillisecondsToNextBlink() { return kCursorBlinkMs - SDL_GetTicks64() % kCursorBlinkMs; }

void WindowPicture::Take(const Frame& frame) {
  if (!FrameComplete(frame)) return;
  const bool sameSize = frame.width == frame_.width && frame.height == frame_.height;
  if (!haveFrame_ || frame.version != frame_.version || !sameSize) {
    const std::size_t count = static_cast<std::size_t>(frame.width) * static_cast<std::size_t>(frame.height);
    pixels_.assign(frame.pixels.begin(), frame.pixels.begin() + static_cast<std::ptrdiff_t>(count));
    palette_ = *frame.palette;
    frame_ = frame;
    frame_.pixels = pixels_;
    // This points into the object itself, so a copied WindowPicture would still refer to the first
    // one's palette.
    frame_.palette = &palette_;
    haveFrame_ = true;
    pictureStale_ = true;
    windowNeedsShow_ = true;
  }
  const TextCursorBar& bar = frame.textCursor;
  // A blink repaints only the cell where the bar is now, so a visible bar that moves needs a whole
  // redraw to vanish from its old place.
  if (bar.x != cursor_.x || bar.y != cursor_.y || bar.colour != cursor_.colour || bar.height != cursor_.height) {
    windowNeedsShow_ = windowNeedsShow_ || cursorShown_;
  }
  cursor_ = bar;
}

// Even half periods show the bar: tick 600 gives 600 / 270 = 2, on; tick 300 gives 1, off.
bool WindowPicture::CursorPhaseOn() const { return cursorWanted_ && (SDL_GetTicks64() / kCursorBlinkMs) % 2 == 0; }

void WindowPicture::ShowIfNeeded(SDL_Window* window) {
  if (window == nullptr) return;
  if (windowNeedsShow_) {
    Show(window, true);
  } else if (CursorPhaseOn() != cursorShown_) {
    Show(window, false);
  }
}

void WindowPicture::Free() {
  if (picture_ != nullptr) SDL_FreeSurface(picture_);
  if (smoothPicture_ != nullptr) SDL_FreeSurface(smoothPicture_);
  picture_ = nullptr;
  smoothPicture_ = nullptr;
}

bool WindowPicture::PreparePicture(const SDL_Surface& window) {
  const PicturePlace place = PlacePicture(frame_, window.w, window.h);
  target_ = place.target;
  if (picture_ == nullptr || picture_->w != place.size.width || picture_->h != place.size.height) {
    Free();
    picture_ = SDL_CreateRGBSurfaceWithFormat(0, place.size.width, place.size.height, 32, SDL_PIXELFORMAT_ARGB8888);
    pictureStale_ = true;
  }
  if (picture_ == nullptr) return false;
  if (pictureStale_) {
    PaintPicture(frame_, *picture_);
    pictureStale_ = false;
    // The smooth copy was converted from the old content; Show converts it again when it needs
    // one.
    if (smoothPicture_ != nullptr) SDL_FreeSurface(smoothPicture_);
    smoothPicture_ = nullptr;
  }
  pictureSmooth_ = place.smooth;
  return true;
}

std::optional<PointerPress> WindowPicture::FramePixelAt(int windowX, int windowY) const {
  // target_ is empty until a whole redraw has placed a frame, so this also keeps the divisions
  // below from dividing by 0.
  if (!haveFrame_ || target_.w <= 0 || target_.h <= 0) return std::nullopt;
  const int x = windowX - target_.x;
  const int y = windowY - target_.y;
  if (x < 0 || y < 0 || x >= target_.w || y >= target_.h) return std::nullopt;
  // The inverse of the stretch: window columns and rows back to the frame's.
  return PointerPress{x * frame_.width / target_.w, y * frame_.height / target_.h};
}

// Sizes are differences of scaled edges, so neighbouring cells meet without gaps. With 320 columns
// stretched to 800, column 1 covers 2 to 4 and column 2 covers 5 and 6.
SDL_Rect WindowPicture::CursorRect() const {
  auto toX = [&](int x) { return target_.x + x * target_.w / frame_.width; };
  auto toY = [&](int y) { return target_.y + y * target_.h / frame_.height; };
  return SDL_Rect{toX(cursor_.x), toY(cursor_.y), toX(cursor_.x + cursor_.width) - toX(cursor_.x),
                  toY(cursor_.y + cursor_.height) - toY(cursor_.y)};
}

void WindowPicture::Show(SDL_Window* window, bool whole) {
  SDL_Surface* surface = SDL_GetWindowSurface(window);
  if (surface == nullptr) return;
  const bool cursorOn = CursorPhaseOn() && haveFrame_;
  const Rgb& colour = palette_[cursor_.colour];
  const Uint32 cursorColour = SDL_MapRGB(surface->format, colour.r, colour.g, colour.b);
  // A smooth picture is stretched again on its way to the window, so picture_ cannot restore a
  // single cell and the blink redraws everything.
  if (!whole && picture_ != nullptr && !pictureSmooth_) {
    // A blink: the cursor's cell alone, drawn or taken back from the picture.
    SDL_Rect bar = CursorRect();
    // SDL_BlitSurface writes the clipped rectangle back into bar; the copy keeps the cell for the
    // update.
    SDL_Rect update = bar;
    if (cursorOn) {
      SDL_FillRect(surface, &bar, cursorColour);
    } else {
      SDL_Rect source{bar.x - target_.x, bar.y - target_.y, bar.w, bar.h};
      SDL_BlitSurface(picture_, &source, surface, &bar);
    }
    cursorShown_ = cursorOn;
    SDL_UpdateWindowSurfaceRects(window, &update, 1);
    return;
  }
  SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
  cursorShown_ = false;
  if (haveFrame_ && PreparePicture(*surface)) {
    SDL_Rect target = target_;
    if (!pictureSmooth_) {
      SDL_BlitSurface(picture_, nullptr, surface, &target);
    } else {
      // The linear stretch wants the window's own pixel format.
      if (smoothPicture_ == nullptr) smoothPicture_ = SDL_ConvertSurface(picture_, surface->format, 0);
      if (smoothPicture_ != nullptr) SDL_SoftStretchLinear(smoothPicture_, nullptr, surface, &target);
    }
    if (cursorOn) {
      SDL_Rect bar = CursorRect();
      SDL_FillRect(surface, &bar, cursorColour);
      cursorShown_ = true;
    }
  }
  SDL_UpdateWindowSurface(window);
  // Cleared only here, so a window without a surface is tried again at the next call.
  windowNeedsShow_ = false;
  if (haveFrame_ && !firstFrameShown_) {
    firstFrameShown_ = true;
    if (trace_) std::fprintf(stderr, "pixmora: first frame presented\n");
  }
}

}  // namespace pxm
