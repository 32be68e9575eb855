// The frame scaled for the window: the largest whole scale that fits, stretched
// to 4:3 by the same rows-and-columns mapping the PNG files use (services/frame.h),
// so the window and `pxrender --scale` show the very same pixels. Only a window
// smaller than the picture at scale 1 gets a smooth fit of it.
#pragma once

#include <SDL.h>

#include "services/frame.h"

namespace pxm {

struct PicturePlace {
  ShownSize size;   // the picture as made: the frame at the whole scale, 1 for a smooth fit
  SDL_Rect target;  // where it stands in the window, centred; the rest is black
  bool smooth;
};

// Where the complete frame's picture goes in a window of the given size.
PicturePlace PlacePicture(const Frame& frame, int windowWidth, int windowHeight);
// Paints the complete frame into picture, an ARGB8888 surface of a size
// ShownSizeAt gives for the frame.
void PaintPicture(const Frame& frame, SDL_Surface& picture);

}  // namespace pxm
