#include "display/window/bell.h"

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <numbers>

namespace pxm {
namespace {

// A quarter second at 800 Hz, faded in and out so it does not click.
constexpr int kBellRate = 44100;
constexpr double kBellHz = 800.0;
constexpr double kBellSeconds = 0.25;
constexpr double kBellFadeSeconds = 0.005;
constexpr double kBellAmplitude = 0.3;
// Beeps typed ahead queue up one after the other, but never more than this many.
constexpr int kBellQueueLimit = 4;

// ALSA reports a missing sound card on standard error by itself, in lines of
// its own. No sound only silences the bell, so while the audio opens those lines
// go to /dev/null instead of the terminal.
class QuietStandardError {
 public:
  QuietStandardError() {
    std::fflush(stderr);
    saved_ = dup(STDERR_FILENO);
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved_ >= 0 && null >= 0) dup2(null, STDERR_FILENO);
    if (null >= 0) close(null);
  }
  ~QuietStandardError() {
    std::fflush(stderr);
    if (saved_ < 0) return;
    dup2(saved_, STDERR_FILENO);
    close(saved_);
  }
  QuietStandardError(const QuietStandardError&) = delete;
  QuietStandardError& operator=(const QuietStandardError&) = delete;

 private:
  int saved_ = -1;
};

std::vector<std::int16_t> MakeBellTone() {
  const int count = static_cast<int>(kBellRate * kBellSeconds);
  const int fadeCount = static_cast<int>(kBellRate * kBellFadeSeconds);
  std::vector<std::int16_t> samples(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    double envelope = 1.0;
    if (i < fadeCount) envelope = static_cast<double>(i) / fadeCount;
    if (count - 1 - i < fadeCount) envelope = static_cast<double>(count - 1 - i) / fadeCount;
    const double phase = 2.0 * std::numbers::pi * kBellHz * i / kBellRate;
    samples[static_cast<std::size_t>(i)] =
        static_cast<std::int16_t>(std::lround(32767.0 * kBellAmplitude * envelope * std::sin(phase)));
  }
  return samples;
}

}  // namespace

void Bell::Open() {
  QuietStandardError quiet;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;
  SDL_AudioSpec wanted{};
  wanted.freq = kBellRate;
  wanted.format = AUDIO_S16SYS;
  wanted.channels = 1;
  wanted.samples = 1024;
  SDL_AudioSpec obtained{};
  // No changes allowed: SDL converts, so the tone is made once in one format.
  device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
  if (device_ == 0) return;
  tone_ = MakeBellTone();
  SDL_PauseAudioDevice(device_, 0);
}

void Bell::Ring() {
  if (device_ == 0) return;
  const Uint32 toneBytes = static_cast<Uint32>(tone_.size() * sizeof(std::int16_t));
  if (SDL_GetQueuedAudioSize(device_) >= toneBytes * kBellQueueLimit) return;
  SDL_QueueAudio(device_, tone_.data(), toneBytes);
}

void Bell::Close() {
  if (device_ == 0) return;
  const Uint64 deadline = SDL_GetTicks64() + static_cast<Uint64>(kBellSeconds * 1000.0) * kBellQueueLimit;
  while (SDL_GetQueuedAudioSize(device_) > 0 && SDL_GetTicks64() < deadline) SDL_Delay(10);
  SDL_CloseAudioDevice(device_);
  device_ = 0;
}

}  // namespace pxm
