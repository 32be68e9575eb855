// The headless display: keys from a key script, snapshots on request, no window
// and no real time. Used by the tests and by anyone automating the programs.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "display/key_script.h"
#include "services/display_backend.h"

namespace pxm {

// The display types the script's keys one at a time as the program asks for them.
// A {snap NAME} is written when the program next asks for a key or pauses (one
// that cannot be written is a Failed end); a request for a key after the last
// one finds none, and the display has Ended as switched off. Pauses
// return at once, and every Beep writes the line "BEEP" to standard error.
std::unique_ptr<DisplayBackend> MakeHeadlessDisplay(std::vector<ScriptStep> script);
// The same with the whole key script read from standard input at once, so that a
// fault in it stops the program before it has done anything: null, with the
// fault on standard error. The title is not shown anywhere.
std::unique_ptr<DisplayBackend> MakeHeadlessDisplayFromStandardInput(std::string_view title);

}  // namespace pxm
