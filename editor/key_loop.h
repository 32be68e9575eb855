// The editor's main loop: refresh when asked, poll without waiting, dispatch one
// key or move to a pointer's pixel. Function keys never arrive here; their traps
// take them. A request to close the window arrives here as Esc.
#pragma once

namespace pxm {

// Runs until Esc leads to the exit dialogue, which ends the program.
[[noreturn]] void RunKeyLoop();
// Carries out the command of editor.key, as one pass of the loop does after its
// poll.
void DispatchKey();

}  // namespace pxm
