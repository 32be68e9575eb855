// The window's bell: a short tone on the default sound device. Beeps typed ahead
// queue up one after the other; without a sound device the bell is silent.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <vector>

namespace pxm {

class Bell {
 public:
  // Starts SDL's audio and opens the device; with no sound the bell stays silent.
  void Open();
  void Ring();
  // A tone still queued (a refused name just before the end) is heard in full
  // before the device closes.
  void Close();

 private:
  SDL_AudioDeviceID device_ = 0;
  std::vector<std::int16_t> tone_;
};

}  // namespace pxm
