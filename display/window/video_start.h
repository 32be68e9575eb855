// Starting SDL's video on a display that exists: the driver is chosen from the
// environment, never left to SDL, which would fall back to an offscreen driver
// when no display exists and run the program in an invisible window.
#pragma once

#include <string>

namespace pxm {

// Chooses the driver, sets SDL's hints and starts its video. False, with the
// reason on standard error, when there is no display or SDL cannot start on it;
// SDL is then quit again.
bool StartVideo();
// Tells on standard error that the window cannot be had, and how to do without.
void SayNoWindow(const std::string& why);

}  // namespace pxm
