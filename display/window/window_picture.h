// What the window shows: the last frame presented, kept as indexed pixels with
// its own palette, drawn scaled into the window's surface one to one, and the
// blinking text cursor over it. The cursor is drawn over the scaled picture, not
// into the screen's pixels, so snapshots and the recorded picture never contain it.
#pragma once

#include <SDL.h>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "services/frame.h"
#include "services/keyboard.h"

namespace pxm {

// Half a period of the text cursor's blink; the window's waits never sleep longer.
constexpr Uint64 kCursorBlinkMs = 270;
Uint64 MillisecondsToNextBlink();

class WindowPicture {
 public:
  // Keeps its own copy of the frame when its pixels are new: the frame's pixels
  // are valid only while it is presented.
  void Take(const Frame& frame);
  // The window must be drawn whole again: it was exposed, resized or switched
  // to or from full screen.
  void ShowAnew() { windowNeedsShow_ = true; }
  // A program waiting for typed input shows a blinking text cursor where the next
  // character goes, as a VGA text cursor does; polls and pauses show none.
  void WantCursor(bool wanted) { cursorWanted_ = wanted; }
  // Draws the whole window when needed, or only the cursor's cell when only its
  // blink changed.
  void ShowIfNeeded(SDL_Window* window);
  // Tests wait for a line on standard error telling that the first frame is on
  // the screen; normal runs stay quiet.
  void TraceFirstFrame(bool trace) { trace_ = trace; }
  void Free();
  // The frame pixel shown at a point of the window, none beside the picture or
  // before the first frame.
  std::optional<PointerPress> FramePixelAt(int windowX, int windowY) const;

 private:
  bool CursorPhaseOn() const;
  void Show(SDL_Window* window, bool whole);
  // Makes the picture for the window's surface, unless the one made is still good.
  bool PreparePicture(const SDL_Surface& window);
  SDL_Rect CursorRect() const;

  // The last frame presented, with its own copy of the pixels and palette.
  Frame frame_;
  std::vector<std::uint8_t> pixels_;
  std::array<Rgb, 256> palette_{};
  bool haveFrame_ = false;
  TextCursorBar cursor_;

  // The frame as shown, scaled and stretched, and where it stands in the window.
  SDL_Surface* picture_ = nullptr;
  SDL_Surface* smoothPicture_ = nullptr;
  SDL_Rect target_{};
  bool pictureSmooth_ = false;
  bool pictureStale_ = true;

  bool windowNeedsShow_ = true;
  bool cursorWanted_ = false;
  bool cursorShown_ = false;
  bool trace_ = false;
  bool firstFrameShown_ = false;
};

}  // namespace pxm
